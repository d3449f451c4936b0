/*
 * Sizes and paints a push button through the skin attached to it. The size hint is built from the
 * text, the effective icon and the skin's own hint, and resize stores it as the preferred size
 * before handing over to the base class. Painting asks the skin for the face first, lays icon and
 * text over it, and finishes with the focus frame. Measuring and painting both go through
 * effectiveIcon and use equal icon gaps, so the two must change together. Without a skin the hint
 * is empty and nothing is painted.
 */
#include "wyui/push_button.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "skin_internal.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr const char* kRole = "PushButton";

using detail::clampToInt;
using detail::scaledRound;

// The widget state handed to the skin and the style state of the text.
struct Look {
    int widgetState;
    int styleState;
};

// State 1 selects hover and 2 pressed. Disabled outranks both, and keyboard focus shows only where
// the look would otherwise be normal, so a focused button still reacts to the pointer.
Look lookOf(const AbstractButton& b) {
    if (b.disabled) return {WidgetState::Disabled, StyleState::Disabled};
    if (b.keyboardFocused()) {
        if (b.state == 1) return {WidgetState::Hover, StyleState::Hover};
        if (b.state == 2) return {WidgetState::Pressed, StyleState::Pressed};
        return {WidgetState::Focused, StyleState::Focus};
    }
    if (b.state == 1) return {WidgetState::Hover, StyleState::Hover};
    if (b.state == 2) return {WidgetState::Pressed, StyleState::Pressed};
    return {WidgetState::Normal, StyleState::Normal};
}

} // namespace

PushButton::PushButton(const std::string& text_) : text(text_) {
    horizontalPolicy = SizePolicy::Preferred;
    verticalPolicy = SizePolicy::Fixed;
}

PushButton::~PushButton() = default;

void PushButton::setText(const std::string& newText) {
    if (newText == text) return;
    // Measured before the text changes: an equal hint needs just a repaint, a different one a new
    // layout. Without a skin both hints are empty, so their equality proves nothing and the layout
    // is invalidated.
    const Size before = sizeHint();
    text = newText;
    if (skin != nullptr && sizeHint() == before)
        update();
    else
        invalidateLayout();
}

std::string PushButton::effectiveIcon() const {
    // A name set on the button outranks the style's icon. From the style come the normal, hover
    // and pressed icons; a disabled button takes the normal one.
    if (!iconName.empty()) return iconName;
    if (skin == nullptr) return {};
    int styleState = StyleState::Normal;
    if (!disabled && state == 1) styleState = StyleState::Hover;
    if (!disabled && state == 2) styleState = StyleState::Pressed;
    return skin->styles.resolve(kRole, styleKey(kRole))[static_cast<std::size_t>(styleState)].icon;
}

Size PushButton::sizeHint() {
    if (skin == nullptr) return {};
    const Size base = skin->pushButtonSizeHint();
    const float s = skin->uiScale;
    const std::int64_t line = skin->lineHeight();
    const bool icon = !effectiveIcon().empty();
    std::int64_t width = 0;
    if (!text.empty()) {
        constexpr int kTextMargin = 24; // style units, both sides together
        constexpr int kIconGap = 6;     // style units
        // At scale 1, text 50 wide asks for 50 + 24 = 74, and an icon with a line height of 16
        // adds 16 + 6, giving 96. The sum stays 64-bit until the clamp at the end.
        width = std::int64_t{skin->textWidth(text)} + scaledRound(kTextMargin, s);
        if (icon) width += line + scaledRound(kIconGap, s);
        width = std::max<std::int64_t>(width, base.width);
    } else if (icon) {
        // Never narrower than high.
        constexpr int kIconMargin = 10; // style units
        width = std::max<std::int64_t>(line + scaledRound(kIconMargin, s), base.height);
    } else {
        constexpr int kEmptyWidth = 24; // style units
        width = std::max<std::int64_t>(scaledRound(kEmptyWidth, s), base.width);
    }
    return {clampToInt(width), base.height};
}

void PushButton::resize(const Size& offered) {
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void PushButton::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    const std::string key = styleKey(kRole);
    const Look look = lookOf(*this);
    skin->drawPushButton(renderer, pos, size, look.widgetState, key);

    const float s = skin->uiScale;
    const std::int64_t x = pos.x, y = pos.y, w = size.width, h = size.height;
    const std::int64_t line = skin->lineHeight();
    const std::int64_t cy = y + h / 2;
    const std::string icon = effectiveIcon();
    const bool drawsIcon = !icon.empty() && skin->iconLibrary().contains(icon);
    const Color iconColor = skin->textColor(kRole, look.widgetState, key);
    const auto iconRect = [&](std::int64_t left) {
        return Rect{clampToInt(left), clampToInt(cy - line / 2), clampToInt(line), clampToInt(line)};
    };

    Pos anchor;
    int hAlign = 0;
    if (!icon.empty() && !text.empty()) {
        constexpr int kIconGap = 6; // style units
        const std::int64_t gap = scaledRound(kIconGap, s);
        const std::int64_t x0 = x + (w - (std::int64_t{skin->textWidth(text)} + line + gap)) / 2;
        // The text keeps its place when the library lacks the icon.
        if (drawsIcon) skin->drawIcon(renderer, icon, iconRect(x0), iconColor);
        anchor = {clampToInt(x0 + line + gap), clampToInt(cy)};
    } else if (!icon.empty()) {
        if (drawsIcon) skin->drawIcon(renderer, icon, iconRect(x + (w - line) / 2), iconColor);
    } else {
        anchor = {clampToInt(x + w / 2), clampToInt(cy)};
        hAlign = 1;
    }

    if (!text.empty()) {
        constexpr int kMiddle = 1;
        const StateStyle& style = skin->styles.resolve(kRole, key)[static_cast<std::size_t>(look.styleState)];
        const int outline = std::min(scaledRound(style.textOutlineWidth, s), kMaxTextOutline);
        // The outline is made of shifted copies drawn under the real text: width 1 takes 8 copies,
        // width 2 takes 20. The cost grows with the square of the width, which kMaxTextOutline
        // limits.
        if (outline > 0 && style.textOutlineColor.a != 0) {
            for (int dy = -outline; dy <= outline; ++dy) {
                for (int dx = -outline; dx <= outline; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    // Wider outlines leave the four corners out.
                    if (outline > 1 && std::abs(dx) == outline && std::abs(dy) == outline) continue;
                    skin->drawText(
                        renderer,
                        {clampToInt(std::int64_t{anchor.x} + dx), clampToInt(std::int64_t{anchor.y} + dy)},
                        text, hAlign, kMiddle, style.textOutlineColor);
                }
            }
        }
        skin->drawText(renderer, anchor, text, hAlign, kMiddle, style.textColor);
    }

    if (keyboardFocused()) drawFrame(renderer, skin, pos, size);
}

} // namespace wy::ui
