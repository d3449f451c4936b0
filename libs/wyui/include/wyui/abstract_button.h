// The clickable base of push buttons, check boxes and tool buttons: pointer and keyboard input become
// the signals pressed, clicked and released, and the button keeps its interaction state for painting.
//
// A handler only changes state and emits: the root repaints the widget it delivered an event to. A
// handler that emits holds a reference to the button, so a slot may close the window that owns it.
#pragma once

#include <cstdint>

#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

class AbstractButton : public Widget {
public:
    // A completed click: a pointer press and release on the button, a Space or Enter press and release
    // while it has the focus, or a keyboard activation.
    Signal<> clicked;
    // A left press, or a Space or Enter key press.
    Signal<> pressed;
    // The end of a pointer press (every left release, pressed or not), or of a key press that clicked.
    Signal<> released;
    // 0 normal, 1 hover, 2 pressed.
    std::int32_t state = 0;
    // A press is in progress, by pointer or key.
    bool down = false;
    // The key (Space or Enter) whose press is in progress; 0 for a pointer press or none.
    std::uint32_t heldKey = 0;
    // Seconds left of the pressed look after a keyboard activation.
    float flashTime = 0.0f;

    AbstractButton();
    ~AbstractButton() override;

    void mousePress(const MouseEvent& event) override;
    // Never calls beforeClick.
    void mouseRelease(const MouseEvent& event) override;
    void enter(const Pos& p) override;
    void leave(const Pos& p) override;
    void keyPress(const KeyEvent& event) override;
    // beforeClick, clicked and released, when the held key is released.
    void keyRelease(const KeyEvent& event) override;
    void focusIn() override;
    // Abandons a key press silently; keeps a pointer press.
    void focusOut() override;
    // beforeClick and clicked, and the pressed look for flashTime, asking the host for ticks; false while
    // disabled.
    bool activate() override;
    bool acceptsFocus() override;
    // Ends the pressed look of an activation once flashTime is used up (not while a press is down); asks
    // for another tick while time is left.
    void tick(float seconds) override;

    // Runs before clicked on the keyboard paths (key release and activation); empty here.
    virtual void beforeClick();

    // Focused in any way but by the pointer: the look of keyboard focus.
    bool keyboardFocused() const;

    // How long the pressed look of a keyboard activation lasts.
    static constexpr float kFlashSeconds = 0.12f;
};

} // namespace wy::ui
