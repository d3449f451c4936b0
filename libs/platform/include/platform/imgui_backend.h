// Dear ImGui for the panels that Lua scripts draw: its context with the GLFW and OpenGL 3 back ends, the
// input layer that hides events from the application while Dear ImGui wants them, and the mapping of
// its cursors to the window's shapes.
//
// Dear ImGui works in logical units (window coordinates divided by the UI scale), as the canvas does.
#pragma once

#include "core/geometry.h"
#include "platform/input_router.h"

#include <string>

struct ImGuiContext;

namespace platform {

class Window;

class ImGuiBackend {
public:
    // Creates and activates a context that never changes the mouse cursor (the application sets it), in
    // the dark style, then the GLFW back end (chaining the callbacks installed before it, so create it
    // after GlfwInput) and the OpenGL 3 back end with "#version 330 core". A UI scale that is not above
    // 0 counts as 1. Throws std::runtime_error "cannot initialize the ImGui GLFW backend" or "cannot
    // initialize the ImGui OpenGL 3 backend", leaving nothing behind.
    ImGuiBackend(Window& window, float uiScale);
    // Shuts the OpenGL 3 back end down, then the GLFW back end (which puts the callbacks it chained
    // back), then destroys the context.
    ~ImGuiBackend();
    ImGuiBackend(const ImGuiBackend&) = delete;
    ImGuiBackend& operator=(const ImGuiBackend&) = delete;

    // Starts a Dear ImGui frame with the display size and the mouse position in logical units.
    void newFrame();
    // Ends the frame and draws it into the current framebuffer.
    void render();

    float scale() const { return scale_; }

    // Draws with the TrueType face in `path` at `size` logical units: rasterised at size × scale pixels
    // and shown at 1 / scale, so the text is as crisp as the interface's at any scale. False when the file
    // cannot be read or holds no TrueType or OpenType face (the font in use stays) or the face does not
    // build (Dear ImGui's built-in font takes its place). Rebuilds the font texture when frames were
    // drawn with the old font.
    bool useFace(const std::string& path, float size);

    // A point in the framebuffer's pixels (where the toolkit places the canvas) in Dear ImGui's logical
    // units; as it is when the window or its framebuffer has no size.
    core::Vec2 framebufferToLogical(float x, float y) const;

private:
    Window& window_;
    float scale_ = 1.0f;
    // The factor from window coordinates to Dear ImGui's: 1 / scale, never 0 or below.
    float factor_ = 1.0f;
    ImGuiContext* context_ = nullptr;
    // Set by the first newFrame, which makes the OpenGL 3 back end's objects, the font texture among
    // them.
    bool framed_ = false;
};

// Hides keys and characters while Dear ImGui wants the keyboard, and buttons and the wheel while it wants
// the mouse, as the last Dear ImGui frame decided. Cursor motion is never hidden. Answers false while no
// Dear ImGui context exists (the layer is created before the back end).
class ImGuiInputLayer : public input::Layer {
public:
    explicit ImGuiInputLayer(input::Router& router);
    ~ImGuiInputLayer() override;
    ImGuiInputLayer(const ImGuiInputLayer&) = delete;
    ImGuiInputLayer& operator=(const ImGuiInputLayer&) = delete;

    bool onKey(int key, bool down, int mods) override;
    bool onChar(unsigned codepoint) override;
    bool onMouseButton(int button, bool down) override;
    bool onScroll(double dx, double dy) override;
    bool capturesKeyboard() override;
    bool capturesMouse() override;

private:
    input::Router& router_;
};

// The window cursor shape (see platform/window.h) for Dear ImGui's cursor: 1 → 1, 2 → 7, 3 → 4, 4 → 3,
// 5 → 6, 6 → 5, 7 → 2, 8 → 8, anything else 0 (arrow).
int cursorShapeFromImGui(int imguiCursor);

} // namespace platform
