/*
 * Turns mouse, keyboard and programmatic input into the pressed, clicked and released signals and
 * a three-valued look kept in `state`. A press sets `down`; the matching release emits clicked,
 * then released, and clears it. `heldKey` marks a press held by a key, so losing the focus can
 * abandon it. activate clicks at once and leaves a timed pressed look that tick ends.
 */
#include "wyui/abstract_button.h"

#include <memory>

namespace wy::ui {

namespace {

constexpr std::int32_t kNormal = 0;
constexpr std::int32_t kHover = 1;
constexpr std::int32_t kPressed = 2;
constexpr std::int32_t kLeftButton = 0;

bool clickKey(Key key) {
    return key == Key::Space || key == Key::Enter;
}

} // namespace

AbstractButton::AbstractButton() = default;
AbstractButton::~AbstractButton() = default;

// A focus gained by the mouse (focusState 1) gives false; Tab and arrows or program give true.
bool AbstractButton::keyboardFocused() const {
    return hasFocus && (focusState == 2 || focusState == 3);
}

void AbstractButton::mousePress(const MouseEvent& event) {
    if (event.button != kLeftButton || disabled) return;
    down = true;
    state = kPressed;
    pressed.emit();
}

void AbstractButton::mouseRelease(const MouseEvent& event) {
    if (event.button != kLeftButton || disabled) return;
    // A slot may close the window that owns the button.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    // The qualified call tests the plain rectangle, even where a derived class overrides contains.
    if (Widget::contains(event.pos)) {
        state = kHover;
        // Without a press that began here, a release over the button emits only released.
        if (down) clicked.emit();
    } else {
        state = kNormal;
    }
    released.emit();
    // Cleared after the signals, so their slots still see the press.
    down = false;
}

void AbstractButton::enter(const Pos&) {
    if (state != kPressed) state = kHover;
}

void AbstractButton::leave(const Pos&) {
    // A held press keeps its look while the pointer is outside.
    state = down ? kPressed : kNormal;
}

void AbstractButton::keyPress(const KeyEvent& event) {
    if (disabled || !clickKey(event.key)) return;
    // Only this key's release clicks: after Space goes down, releasing Enter does nothing.
    heldKey = static_cast<std::uint32_t>(event.key);
    down = true;
    state = kPressed;
    pressed.emit();
}

void AbstractButton::keyRelease(const KeyEvent& event) {
    if (disabled || !down || !clickKey(event.key) || static_cast<std::uint32_t>(event.key) != heldKey) return;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    state = hasFocus ? kHover : kNormal;
    beforeClick();
    clicked.emit();
    released.emit();
    down = false;
    heldKey = 0;
}

void AbstractButton::focusIn() {
    Widget::focusIn();
}

void AbstractButton::focusOut() {
    Widget::focusOut();
    if (heldKey != 0) {
        // A key press is abandoned without a signal.
        down = false;
        heldKey = 0;
        state = kNormal;
    } else if (!down) {
        state = kNormal;
    }
}

bool AbstractButton::activate() {
    if (disabled) return false;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    state = kPressed;
    flashTime = kFlashSeconds;
    // The frame loop ends the pressed look through tick.
    requestTick();
    beforeClick();
    clicked.emit();
    return true;
}

bool AbstractButton::acceptsFocus() {
    return !disabled;
}

void AbstractButton::tick(float seconds) {
    if (flashTime <= 0) return;
    flashTime -= seconds;
    // With 0.10 s left, a frame of 0.04 s leaves 0.06 s and asks for another tick.
    if (flashTime > 0) {
        requestTick();
        return;
    }
    flashTime = 0;
    // A real press begun during the flash keeps the pressed look.
    if (!down) state = hasFocus ? kHover : kNormal;
    update();
}

void AbstractButton::beforeClick() {}

} // namespace wy::ui
