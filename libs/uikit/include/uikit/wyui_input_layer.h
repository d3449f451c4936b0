// The input layer that feeds the widget toolkit's root and decides which events the toolkit keeps: a
// click on a panel does not reach the canvas, typing in a text field does not reach the editor's
// shortcuts, and a modal dialog takes all input. Added to the router last, it is offered events first.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/input_router.h"

namespace wy::ui {
class UiRoot;
}

namespace uikit {

class WyuiInputLayer : public input::Layer {
public:
    // Adds itself to the router; both must outlive the layer.
    WyuiInputLayer(input::Router& router, wy::ui::UiRoot* root);
    // Leaves the router.
    ~WyuiInputLayer() override;
    WyuiInputLayer(const WyuiInputLayer&) = delete;
    WyuiInputLayer& operator=(const WyuiInputLayer&) = delete;

    // Every key the toolkit has a code for reaches it; overlay navigation keys become navigation
    // events. Consumed while a text field has the focus (the console key excepted), and Enter, Tab and
    // Escape while any overlay is open.
    bool onKey(int key, bool down, int mods) override;
    // Consumed and delivered to the focus widget while it wants text.
    bool onChar(unsigned codepoint) override;
    // Every press and release reaches the toolkit; consumed when it lands on the interface.
    bool onMouseButton(int button, bool down) override;
    // Consumed over the interface, whether or not a widget takes the wheel.
    bool onScroll(double dx, double dy) override;
    // Never consumed.
    bool onCursor(double x, double y) override;
    bool capturesKeyboard() override;
    bool capturesMouse() override;
    // An open modal dialog takes every event.
    bool capturesAll() override;

    // Whether a point in window coordinates belongs to the interface rather than to the canvas.
    bool isOverUi(int x, int y);
    // The focus widget is a line edit, text edit or spin box.
    bool focusWantsText();
    // Seconds since the layer was created; the time of the presses it delivers.
    double elapsedSeconds() const;

    // The last cursor position, window coordinates truncated toward zero; (0, 0) before any motion.
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;

private:
    bool anyModalOverlay() const;

    input::Router* router;
    wy::ui::UiRoot* root;
    std::chrono::steady_clock::time_point created;
};

} // namespace uikit
