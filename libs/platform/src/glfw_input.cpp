/*
 * Receives GLFW's window events and passes them to the input router that this object serves as.
 * Each static callback finds its object through the window's user pointer and runs the matching
 * handler inside guarded(), which reports an exception on stderr instead of letting it pass into
 * C. The constructor installs the callbacks and the destructor removes them, so the window must
 * outlive the object, and the object must stay at its address because the window holds a raw
 * pointer to it.
 */
#include "platform/glfw_input.h"

#include "platform/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <exception>

namespace platform {

namespace {

// GLFW numbers left 0, right 1 and middle 2; the extra buttons start at 3 and are dropped.
constexpr int kLastMouseButton = 2;

// Null once the destructor has cleared the user pointer, which makes the callbacks do nothing.
GlfwInput* inputOf(GLFWwindow* window) {
    return window != nullptr ? static_cast<GlfwInput*>(glfwGetWindowUserPointer(window)) : nullptr;
}

// GLFW calls back from C: nothing may leave a callback by an exception, least of all a drop handler's.
template <typename Step>
void guarded(const char* callback, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "platform: the %s callback failed: %s\n", callback, e.what());
    } catch (...) {
        std::fprintf(stderr, "platform: the %s callback failed\n", callback);
    }
}

} // namespace

GlfwInput::GlfwInput(Window& window) : window_(window.handle()) {
    if (window_ == nullptr) return;
    // The callbacks find this object through the user pointer, so it is set before they are installed.
    glfwSetWindowUserPointer(window_, this);
    glfwSetKeyCallback(window_, &GlfwInput::keyCallback);
    glfwSetCharCallback(window_, &GlfwInput::charCallback);
    glfwSetMouseButtonCallback(window_, &GlfwInput::mouseButtonCallback);
    glfwSetScrollCallback(window_, &GlfwInput::scrollCallback);
    glfwSetCursorPosCallback(window_, &GlfwInput::cursorPosCallback);
    glfwSetWindowFocusCallback(window_, &GlfwInput::focusCallback);
    glfwSetDropCallback(window_, &GlfwInput::dropCallback);
    // GLFW reports the cursor only when it moves, so the starting position is asked for here.
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(window_, &x, &y);
    handleCursor(x, y);
}

GlfwInput::~GlfwInput() {
    if (window_ == nullptr) return;
    glfwSetKeyCallback(window_, nullptr);
    glfwSetCharCallback(window_, nullptr);
    glfwSetMouseButtonCallback(window_, nullptr);
    glfwSetScrollCallback(window_, nullptr);
    glfwSetCursorPosCallback(window_, nullptr);
    glfwSetWindowFocusCallback(window_, nullptr);
    glfwSetDropCallback(window_, nullptr);
    glfwSetWindowUserPointer(window_, nullptr);
}

void GlfwInput::onGlfwKey(int key, int scancode, int action, int mods) {
    // modifierSides_ remembers the left and right key of each modifier apart, so letting go of one
    // Shift while the other is held sends no release.
    routeGlfwKey(*this, modifierSides_, key, scancode, action, mods);
}

void GlfwInput::onGlfwMouseButton(int button, int action) {
    if (button > kLastMouseButton) return;
    handleMouseButton(button, action == GLFW_PRESS);
}

void GlfwInput::onGlfwFocus(bool focused) {
    if (focused) return;
    // A side left marked as down would swallow the next release of its twin, because
    // routeGlfwKey() returns early while the opposite flag is set.
    modifierSides_.fill(false);
    releaseAll();
}

void GlfwInput::onGlfwDrop(int count, const char** paths) {
    if (!onFilesDropped || paths == nullptr) return;
    // GLFW owns the path strings and frees them after the callback, so the handler gets copies.
    std::vector<std::string> kept;
    for (int i = 0; i < count; ++i)
        if (paths[i] != nullptr) kept.emplace_back(paths[i]);
    if (!kept.empty()) onFilesDropped(kept);
}

void GlfwInput::keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) {
    if (GlfwInput* input = inputOf(window))
        guarded("key", [&] { input->onGlfwKey(key, scancode, action, mods); });
}

void GlfwInput::charCallback(GLFWwindow* window, unsigned codepoint) {
    if (GlfwInput* input = inputOf(window)) guarded("character", [&] { input->handleChar(codepoint); });
}

void GlfwInput::mouseButtonCallback(GLFWwindow* window, int button, int action, int /*mods*/) {
    if (GlfwInput* input = inputOf(window))
        guarded("mouse button", [&] { input->onGlfwMouseButton(button, action); });
}

void GlfwInput::scrollCallback(GLFWwindow* window, double xoffset, double yoffset) {
    if (GlfwInput* input = inputOf(window)) guarded("scroll", [&] { input->handleScroll(xoffset, yoffset); });
}

void GlfwInput::cursorPosCallback(GLFWwindow* window, double x, double y) {
    if (GlfwInput* input = inputOf(window)) guarded("cursor position", [&] { input->handleCursor(x, y); });
}

void GlfwInput::focusCallback(GLFWwindow* window, int focused) {
    if (GlfwInput* input = inputOf(window)) guarded("focus", [&] { input->onGlfwFocus(focused != 0); });
}

void GlfwInput::dropCallback(GLFWwindow* window, int count, const char** paths) {
    if (GlfwInput* input = inputOf(window)) guarded("drop", [&] { input->onGlfwDrop(count, paths); });
}

} // namespace platform
