// The GLFW input object: an input router fed by the window's GLFW callbacks, which find it through the
// window's user pointer.
#pragma once

#include "platform/glfw_keys.h"
#include "platform/input_router.h"

#include <functional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace platform {

class Window;

class GlfwInput : public input::Router {
public:
    // Sets the window's user pointer to this object, then installs the key, character, mouse button,
    // scroll, cursor position, focus and drop callbacks in that order, and reads the cursor position so
    // that it is valid before the first event. Dear ImGui's back end, created after this object, chains
    // these callbacks and must be destroyed before it.
    explicit GlfwInput(Window& window);
    // Removes the seven callbacks and the user pointer.
    ~GlfwInput() override;

    // Receives the non-null paths of a drop, in order; not called when none remains. Empty by default.
    std::function<void(const std::vector<std::string>&)> onFilesDropped;

    // The steps of the callbacks, on this object directly.
    void onGlfwKey(int key, int scancode, int action, int mods);
    // Buttons above 2 are dropped.
    void onGlfwMouseButton(int button, int action);
    // Losing the focus forgets every held key, button and modifier side without edges; gaining it does
    // nothing.
    void onGlfwFocus(bool focused);
    void onGlfwDrop(int count, const char** paths);

    // The callbacks installed on the window. Each does nothing when the window has no user pointer.
    static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void charCallback(GLFWwindow* window, unsigned codepoint);
    static void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
    static void scrollCallback(GLFWwindow* window, double xoffset, double yoffset);
    static void cursorPosCallback(GLFWwindow* window, double x, double y);
    static void focusCallback(GLFWwindow* window, int focused);
    static void dropCallback(GLFWwindow* window, int count, const char** paths);

    const ModifierSides& modifierSides() const { return modifierSides_; }

private:
    GLFWwindow* window_ = nullptr;
    ModifierSides modifierSides_{};
};

} // namespace platform
