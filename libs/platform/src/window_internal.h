// The GLFW calls of the window and clipboard that tests replace to count or fake them. Each entry starts
// as the GLFW function of its name.
#pragma once

#ifndef GLFW_INCLUDE_NONE
#define GLFW_INCLUDE_NONE
#endif
#include <GLFW/glfw3.h>

namespace platform::detail {

struct GlfwCalls {
    GLFWcursor* (*createStandardCursor)(int shape);
    GLFWcursor* (*createCursor)(const GLFWimage* image, int xhot, int yhot);
    void (*setCursor)(GLFWwindow* window, GLFWcursor* cursor);
    void (*setWindowMonitor)(GLFWwindow* window, GLFWmonitor* monitor, int x, int y, int width, int height,
                             int refreshRate);
    const char* (*getClipboardString)(GLFWwindow* window);
};

// The calls in use; assign entries to replace them and defaultGlfwCalls() to restore.
GlfwCalls& glfwCalls();
GlfwCalls defaultGlfwCalls();

} // namespace platform::detail
