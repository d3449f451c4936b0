// The GLFW input object and the clipboard on a real window: callbacks and user pointer in and out, the
// callbacks' steps, focus loss and file drops.
#include "platform/glfw_clipboard.h"
#include "platform/glfw_input.h"
#include "platform/key_codes.h"
#include "window_fixture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace platform::test {
namespace {

using GlfwInputGl = WindowTest;
namespace keys = input::keys;

// Sets each of the seven callbacks to none and returns how many were installed.
int removeCallbacks(GLFWwindow* w) {
    return (glfwSetKeyCallback(w, nullptr) != nullptr) + (glfwSetCharCallback(w, nullptr) != nullptr) +
           (glfwSetMouseButtonCallback(w, nullptr) != nullptr) +
           (glfwSetScrollCallback(w, nullptr) != nullptr) +
           (glfwSetCursorPosCallback(w, nullptr) != nullptr) +
           (glfwSetWindowFocusCallback(w, nullptr) != nullptr) + (glfwSetDropCallback(w, nullptr) != nullptr);
}

TEST_F(GlfwInputGl, InstallsItselfAndReadsTheCursorThenLeavesNothingBehind) {
    GLFWwindow* w = window->handle();
    glfwSetCursorPos(w, 33, 44);
    {
        GlfwInput input(*window);
        EXPECT_EQ(glfwGetWindowUserPointer(w), &input);
        double x = 0, y = 0;
        input.cursorPos(x, y);
        EXPECT_EQ(x, 33);
        EXPECT_EQ(y, 44);
        // The installed callbacks are the object's own (put back after looking).
        const auto key = glfwSetKeyCallback(w, nullptr);
        EXPECT_EQ(key, &GlfwInput::keyCallback);
        glfwSetKeyCallback(w, key);
        const auto drop = glfwSetDropCallback(w, nullptr);
        EXPECT_EQ(drop, &GlfwInput::dropCallback);
        glfwSetDropCallback(w, drop);
    }
    EXPECT_EQ(glfwGetWindowUserPointer(w), nullptr);
    EXPECT_EQ(removeCallbacks(w), 0);
}

TEST_F(GlfwInputGl, CallbacksFeedTheRouter) {
    GlfwInput input(*window);
    GLFWwindow* w = window->handle();
    input.beginFrame();
    GlfwInput::keyCallback(w, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    GlfwInput::mouseButtonCallback(w, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    GlfwInput::mouseButtonCallback(w, 3, GLFW_PRESS, 0); // buttons above 2 are dropped
    GlfwInput::scrollCallback(w, 0, 2);
    GlfwInput::cursorPosCallback(w, 12.5, 7.25);
    EXPECT_TRUE(input.keyPressed(keys::Space));
    EXPECT_TRUE(input.mousePressed(1));
    EXPECT_FALSE(input.mousePressed(3));
    EXPECT_EQ(input.wheel(), 2.0);
    double x = 0, y = 0;
    input.cursorPos(x, y);
    EXPECT_EQ(x, 12.5);
    EXPECT_EQ(y, 7.25);

    // Without the user pointer the callbacks do nothing.
    glfwSetWindowUserPointer(w, nullptr);
    input.beginFrame();
    GlfwInput::keyCallback(w, GLFW_KEY_ENTER, 0, GLFW_PRESS, 0);
    GlfwInput::mouseButtonCallback(w, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    GlfwInput::cursorPosCallback(w, 1, 1);
    EXPECT_FALSE(input.keyPressed(keys::Enter));
    EXPECT_FALSE(input.mousePressed(0));
    input.cursorPos(x, y);
    EXPECT_EQ(x, 12.5);
    glfwSetWindowUserPointer(w, &input);
}

TEST_F(GlfwInputGl, LosingTheFocusForgetsHeldKeysButtonsAndModifierSides) {
    GlfwInput input(*window);
    input.beginFrame();
    input.onGlfwKey(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    input.onGlfwKey(GLFW_KEY_LEFT_SHIFT, 0, GLFW_PRESS, GLFW_MOD_SHIFT);
    input.onGlfwMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    ASSERT_TRUE(input.keyDown(keys::Space));
    ASSERT_TRUE(input.mouseDown(0));

    input.beginFrame();
    GlfwInput::focusCallback(window->handle(), GLFW_FALSE);
    EXPECT_FALSE(input.keyDown(keys::Space));
    EXPECT_FALSE(input.keyDown(keys::Shift));
    EXPECT_FALSE(input.mouseDown(0));
    EXPECT_FALSE(input.mouseReleased(0));
    EXPECT_EQ(input.modifierSides(), ModifierSides{});

    // The release that follows once the focus is back reports nothing; a shift from the other side is a
    // fresh press, because the left side was forgotten too.
    input.onGlfwFocus(true);
    input.beginFrame();
    input.onGlfwMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    input.onGlfwKey(GLFW_KEY_RIGHT_SHIFT, 0, GLFW_PRESS, GLFW_MOD_SHIFT);
    EXPECT_FALSE(input.mouseReleased(0));
    EXPECT_TRUE(input.keyPressed(keys::Shift));
}

TEST_F(GlfwInputGl, DropsPassOnlyTheirNonNullPaths) {
    GlfwInput input(*window);
    GLFWwindow* w = window->handle();
    const char* nulls[] = {nullptr, nullptr};
    const char* mixed[] = {nullptr, "a.png"};
    GlfwInput::dropCallback(w, 2, mixed); // no handler yet: nothing happens

    std::vector<std::vector<std::string>> calls;
    input.onFilesDropped = [&](const std::vector<std::string>& paths) { calls.push_back(paths); };
    GlfwInput::dropCallback(w, 2, nulls);
    GlfwInput::dropCallback(w, 0, mixed);
    EXPECT_TRUE(calls.empty());
    GlfwInput::dropCallback(w, 2, mixed);
    EXPECT_THAT(calls, testing::ElementsAre(testing::ElementsAre("a.png")));

    // A handler's failure stays inside the callback, reported.
    input.onFilesDropped = [](const std::vector<std::string>&) { throw std::runtime_error("cannot load"); };
    ::testing::internal::CaptureStderr();
    GlfwInput::dropCallback(w, 2, mixed);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), testing::HasSubstr("cannot load"));
}

// ---- clipboard ----

using GlfwClipboardGl = WindowTest;

TEST_F(GlfwClipboardGl, TextRoundTrips) {
    GlfwClipboard clipboard(*window);
    clipboard.setText("hello \xc3\xa4");
    EXPECT_EQ(clipboard.getText(), "hello \xc3\xa4");
    clipboard.setText("");
    EXPECT_EQ(clipboard.getText(), "");
}

const char* noClipboardText(GLFWwindow*) {
    return nullptr;
}

TEST_F(GlfwClipboardGl, NoTextReadsEmpty) {
    detail::glfwCalls().getClipboardString = &noClipboardText;
    GlfwClipboard clipboard(*window);
    EXPECT_EQ(clipboard.getText(), "");
}

} // namespace
} // namespace platform::test
