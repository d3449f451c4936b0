/*
 * Draws a two-state box with a text label, as the skin's indicator or as a pair of icons, and
 * flips it on a click. A left release inside the box after a press reaches beforeClick, which
 * flips the state, asks for a repaint and emits toggled; setChecked does the same from code.
 * sizeHint and paint take the same gap and padding from the skin, so the reserved width matches
 * what is drawn.
 */
#include "wyui/check_box.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "skin_internal.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr const char* kRole = "CheckBox";

using detail::clampToInt;
using detail::scaledRound;

// The gap between indicator and text: the plain role's Normal spacing when set, else 6 style units.
std::int32_t gapOf(const Skin& skin) {
    constexpr int kDefaultGap = 6; // style units
    int units = kDefaultGap;
    if (skin.styled) {
        const int spacing = skin.lookupStyle(kRole, StyleState::Normal, std::string()).spacing;
        if (spacing >= 0) units = spacing;
    }
    return scaledRound(units, skin.uiScale);
}

// The label's padding: half the gap, rounded up, left and right of the text. The focus frame surrounds
// the label with it, clear of the indicator and of the last letter.
std::int32_t labelPadding(const Skin& skin) {
    return (gapOf(skin) + 1) / 2;
}

} // namespace

CheckBox::CheckBox(const std::string& text_) : text(text_) {
    horizontalPolicy = SizePolicy::Maximum;
    verticalPolicy = SizePolicy::Maximum;
}

CheckBox::~CheckBox() = default;

// Needs both names set and both icons in the skin's library. With one of them absent the skin's
// indicator is drawn for both states, so the look never changes kind on a toggle.
bool CheckBox::iconMode() const {
    if (skin == nullptr || uncheckedIcon.empty() || checkedIcon.empty()) return false;
    const IconLibrary& library = skin->iconLibrary();
    return library.contains(uncheckedIcon) && library.contains(checkedIcon);
}

// Setting the value it already has emits nothing, so a toggled slot may call back with the same
// value without looping.
void CheckBox::setChecked(bool value) {
    if (value == checked) return;
    checked = value;
    update();
    toggled.emit(value);
}

void CheckBox::beforeClick() {
    checked = !checked;
    update();
    toggled.emit(checked);
}

Size CheckBox::sizeHint() {
    if (skin == nullptr) return {};
    const Size indicator = skin->checkBoxIndicatorSize();
    const std::int32_t height = std::max(indicator.height, skin->lineHeight());
    // Only icon mode drops the gap when there is no text; the skin's indicator keeps it even
    // without a label.
    if (iconMode() && text.empty()) return {indicator.width, height};
    const std::int64_t trailing = text.empty() ? 0 : labelPadding(*skin);
    return {clampToInt(std::int64_t{indicator.width} + gapOf(*skin) + skin->textWidth(text) + trailing),
            height};
}

void CheckBox::resize(const Size& offered) {
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void CheckBox::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    // Frames 0 to 2 are the unchecked looks and 3 to 5 the checked ones: a checked box in state 1
    // uses frame 4. Other states count as 0.
    int frame = state == 1 ? 1 : state == 2 ? 2 : 0;
    if (checked) frame += 3;
    const Size indicator = skin->checkBoxIndicatorSize();
    const Pos at{pos.x, clampToInt(std::int64_t{pos.y} + (std::int64_t{size.height} - indicator.height) / 2)};
    const int widgetState = disabled ? WidgetState::Disabled : WidgetState::Normal;
    const bool focusLook = keyboardFocused();
    if (iconMode()) {
        skin->drawIcon(renderer, checked ? checkedIcon : uncheckedIcon,
                       {at.x, at.y, indicator.width, indicator.height},
                       skin->textColor(kRole, widgetState, std::string()));
    } else {
        skin->drawCheckBoxIndicator(renderer, at, frame, disabled, focusLook);
    }
    constexpr int kLeft = 0;
    constexpr int kMiddle = 1;
    const Pos anchor{clampToInt(std::int64_t{pos.x} + indicator.width + gapOf(*skin)),
                     clampToInt(std::int64_t{pos.y} + size.height / 2)};
    skin->drawText(renderer, anchor, text, kLeft, kMiddle,
                   skin->textColor(kRole, widgetState, std::string()));
    if (!focusLook) return;
    if (text.empty()) {
        drawFrame(renderer, skin, pos, size);
        return;
    }
    const std::int64_t pad = labelPadding(*skin);
    drawFrame(renderer, skin, {clampToInt(std::int64_t{anchor.x} - pad), pos.y},
              {clampToInt(std::int64_t{skin->textWidth(text)} + 2 * pad), size.height});
}

void CheckBox::mouseRelease(const MouseEvent& event) {
    if (disabled || event.button != 0) return;
    // Slots may close the window that owns the box.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    // Read before the slots run and before down is cleared, since the flip at the end depends on
    // it. The order is clicked, released, then toggled.
    const bool wasDown = down;
    const bool inside = Widget::contains(event.pos);
    if (inside) {
        state = 1;
        if (down) clicked.emit();
    } else {
        state = 0;
    }
    released.emit();
    down = false;
    if (wasDown && inside) beforeClick();
}

} // namespace wy::ui
