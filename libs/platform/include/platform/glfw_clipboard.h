// The system clipboard through GLFW.
#pragma once

#include "core/clipboard.h"

#include <string>

namespace platform {

class Window;

// Reads the window's handle at every call, so it must not outlive the window.
class GlfwClipboard : public Clipboard {
public:
    explicit GlfwClipboard(Window& window) : window_(window) {}

    void setText(const std::string& text) override;
    // "" when the clipboard holds no text.
    std::string getText() override;

private:
    Window& window_;
};

} // namespace platform
