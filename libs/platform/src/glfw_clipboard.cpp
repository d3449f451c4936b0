/*
 * Moves text between the program and the system clipboard through GLFW; a null answer from GLFW
 * becomes an empty string.
 */
#include "platform/glfw_clipboard.h"

#include "platform/window.h"
#include "window_internal.h"

namespace platform {

void GlfwClipboard::setText(const std::string& text) {
    glfwSetClipboardString(window_.handle(), text.c_str());
}

std::string GlfwClipboard::getText() {
    const char* text = detail::glfwCalls().getClipboardString(window_.handle());
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace platform
