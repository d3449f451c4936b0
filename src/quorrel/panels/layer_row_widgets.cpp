// The layer panel's row widgets.
#include "layer_row_widgets.h"

#include "wyui/renderer.h"
#include "wyui/skin.h"
#include "wyui/style.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace editor {

namespace {

constexpr const char* kEllipsis = "...";
constexpr const char* kButtonRole = "PushButton";

// Whether byte i of the text starts a code point (it is not a UTF-8 continuation byte). Malformed
// bytes count as starts, so a broken text still shrinks one byte at a time.
bool startsCodePoint(const std::string& text, std::size_t i) {
    // The end of the text counts as a start too, so a cut there is allowed. For the bytes C3 A9 of
    // one accented letter, C3 masks to C0 and is a start, while A9 masks to 80 and is not.
    return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xc0u) != 0x80u;
}

// The interface font's line height, or 16 without a skin.
int fontLineHeight(const wy::ui::Skin* skin) {
    constexpr int kNoSkinHeight = 16;
    return skin != nullptr ? skin->lineHeight() : kNoSkinHeight;
}

// `units` style units at scale s as the integer part of units·s + 0.5; `units` for s of 0 or less.
int padPixels(int units, float s) {
    // For example, 8 units at scale 1.5 give 12 pixels, and at scale 1.3 the sum 10.9 is cut to
    // 10.
    return s > 0.0f ? static_cast<int>(static_cast<float>(units) * s + 0.5f) : units;
}

} // namespace

// ---- LayerRowLayout

LayerRowLayout::LayerRowLayout() = default;

LayerRowLayout::~LayerRowLayout() = default;

void LayerRowLayout::setActive(bool value) {
    // Setting the same value again returns here, so update() runs only when the highlight really
    // changes.
    if (active == value) return;
    active = value;
    update();
}

void LayerRowLayout::draw(const wy::ui::PaintContext& context) {
    wy::ui::HBoxLayout::draw(context);
    if (!active || skin == nullptr || context.renderer == nullptr) return;
    constexpr float kInset = 2.0f;
    constexpr float kRadius = 4.0f;
    const float s = skin->uiScale;
    // The inset applies to the left and right sides only; the highlight keeps the full row height.
    // At scale 1.5 a row 200 wide gets a fill 194 wide with a radius of 6.
    const float m = s > 0.0f ? kInset * s : kInset;
    const float r = s > 0.0f ? kRadius * s : kRadius;
    const wy::Color fill = skin->backgroundColor("LayerRowActive", wy::ui::WidgetState::Normal, "");
    context.renderer->fillRoundedRect(wy::packColor(fill), static_cast<float>(pos.x) + m,
                                      static_cast<float>(pos.y), static_cast<float>(size.width) - 2.0f * m,
                                      static_cast<float>(size.height), r);
}

void LayerRowLayout::mousePress(const wy::ui::MouseEvent&) {
    if (onPressed) onPressed();
}

// ---- ElidedLabel

ElidedLabel::ElidedLabel() : wy::ui::Label(std::string()) {
    horizontalPolicy = wy::ui::SizePolicy::Expanding;
    verticalPolicy = wy::ui::SizePolicy::Fixed;
}

ElidedLabel::~ElidedLabel() = default;

// This only stores the parts; the visible string is composed in resize, once a width is known,
// which is why the layout is invalidated. Unchanged values return early, so repeated calls cost no
// new layout.
void ElidedLabel::setFullText(const std::string& newText, const std::string& newSuffix, int height) {
    if (newText == fullText && newSuffix == suffix && height == fixedHeight) return;
    fullText = newText;
    suffix = newSuffix;
    fixedHeight = height;
    invalidateLayout();
}

// The width asks for just the ellipsis and the suffix, not the full text, so a long name cannot
// force its row wider. The Expanding policy lets the label take spare room beyond that.
wy::Size ElidedLabel::sizeHint() {
    if (skin == nullptr) return {0, fixedHeight > 0 ? fixedHeight : 16};
    return {skin->textWidth(kEllipsis + suffix), fixedHeight > 0 ? fixedHeight : fontLineHeight(skin)};
}

wy::Size ElidedLabel::minimumSizeHint() {
    return sizeHint();
}

void ElidedLabel::resize(const wy::Size& offered) {
    preferredSize = sizeHint();
    // Past Label::resize, which would put its own hint in place of this one.
    wy::ui::Widget::resize(offered);
    if (skin == nullptr) return;
    // The width is read back from the widget after the base resize instead of being taken from the
    // offered size.
    const int width = size.width;
    std::string shown;
    if (suffix.empty()) {
        shown = elideText(*skin, fullText, width);
    } else {
        // The suffix is kept whole and the text gets the rest: in 100 pixels with a suffix of 30,
        // the text has 70. Without room the suffix stands alone, because elideText returns its
        // text uncut for a width of 0 or less.
        const int room = width - skin->textWidth(suffix);
        shown = room < 1 ? suffix : elideText(*skin, fullText, room) + suffix;
    }
    setText(shown);
}

void ElidedLabel::mousePress(const wy::ui::MouseEvent&) {
    if (onPressed) onPressed();
}

// Tries ever shorter prefixes and returns the first that fits together with the ellipsis. If each
// letter is 10 wide and the ellipsis 30, "abcdef" in 50 becomes "ab...", as 20 + 30 just fits. The
// loop tests n before decrementing it, so the empty prefix is tried as well and n does not wrap.
std::string elideText(const wy::ui::Skin& skin, const std::string& text, int width) {
    if (width <= 0 || skin.textWidth(text) <= width) return text;
    const int ellipsis = skin.textWidth(kEllipsis);
    // Prefixes shrink by whole code points: a cut inside a sequence would show a broken character.
    for (std::size_t n = text.size(); n-- > 0;) {
        if (!startsCodePoint(text, n)) continue;
        const std::string prefix = text.substr(0, n);
        if (width >= skin.textWidth(prefix) + ellipsis) return prefix + kEllipsis;
    }
    // Reached when even the ellipsis is wider than the space; it is returned all the same, so the
    // result can exceed the width.
    return kEllipsis;
}

// ---- LayerNameEdit

LayerNameEdit::LayerNameEdit() = default;

LayerNameEdit::~LayerNameEdit() = default;

void LayerNameEdit::setFixedWidth(int width) {
    fixedWidth = width;
    invalidateLayout();
}

wy::Size LayerNameEdit::sizeHint() {
    wy::Size hint = wy::ui::LineEdit::sizeHint();
    // A width of 0 or less leaves the line edit's own hint in force.
    if (fixedWidth > 0) hint.width = fixedWidth;
    return hint;
}

wy::Size LayerNameEdit::minimumSizeHint() {
    return sizeHint();
}

void LayerNameEdit::focusIn() {
    // The base class goes first, so its focus handling is done when onFocused runs.
    wy::ui::LineEdit::focusIn();
    if (onFocused) onFocused();
}

// ---- ColorChoiceButton

ColorChoiceButton::ColorChoiceButton(const std::string& text_, wy::Color color_)
    : wy::ui::PushButton(text_), color(color_) {
    horizontalPolicy = wy::ui::SizePolicy::Expanding;
    verticalPolicy = wy::ui::SizePolicy::Fixed;
}

ColorChoiceButton::~ColorChoiceButton() = default;

namespace {

constexpr int kMinSwatchSide = 8;
constexpr int kSwatchPad = 8; // style units

int swatchSide(const wy::ui::Skin& skin) {
    return std::max(fontLineHeight(&skin) - 2, kMinSwatchSide);
}

} // namespace

wy::Size ColorChoiceButton::sizeHint() {
    if (skin == nullptr) return {};
    wy::Size hint = wy::ui::PushButton::sizeHint();
    // Room for a swatch twice as wide as high and a pad on either side of it. With a line height
    // of 16 at scale 1 the side is 14, which adds 28 + 16 = 44 pixels. paint places the swatch and
    // the text with the same figures, so both must change together.
    hint.width += 2 * swatchSide(*skin) + 2 * padPixels(kSwatchPad, skin->uiScale);
    return hint;
}

void ColorChoiceButton::paint(wy::IRenderer& renderer) {
    if (skin == nullptr) return;
    using wy::ui::StyleState;
    using wy::ui::WidgetState;
    int widgetState = WidgetState::Normal;
    int styleState = StyleState::Normal;
    // Hover and press take precedence over the focus look, and a disabled button does not show it.
    // The two state values below are set in step: one picks the button's drawing, the other the
    // text style.
    const bool focusLook = !disabled && keyboardFocused() && state != 1 && state != 2;
    if (disabled) {
        widgetState = WidgetState::Disabled;
        styleState = StyleState::Disabled;
    } else if (focusLook) {
        widgetState = WidgetState::Focused;
        styleState = StyleState::Focus;
    } else if (state == 1) {
        widgetState = WidgetState::Hover;
        styleState = StyleState::Hover;
    } else if (state == 2) {
        widgetState = WidgetState::Pressed;
        styleState = StyleState::Pressed;
    }
    const std::string key = styleKey(kButtonRole);
    skin->drawPushButton(renderer, pos, size, widgetState, key);

    const int side = swatchSide(*skin);
    const int pad = padPixels(kSwatchPad, skin->uiScale);
    const int cy = pos.y + size.height / 2;
    const int top = cy - side / 2;
    constexpr float kRadius = 3.0f;
    wy::Color opaque = color;
    // The swatch is painted fully opaque, whatever alpha the colour carries.
    opaque.a = 255;
    const float sx = static_cast<float>(pos.x + pad);
    renderer.fillRoundedRect(wy::packColor(opaque), sx, static_cast<float>(top), static_cast<float>(2 * side),
                             static_cast<float>(side), kRadius);
    renderer.strokeRoundedRect(wy::packColor({0, 0, 0, 120}), sx, static_cast<float>(top),
                               static_cast<float>(2 * side), static_cast<float>(side), kRadius, 1.0f);

    const wy::ui::StateStyle& look =
        skin->styles.resolve(kButtonRole, key)[static_cast<std::size_t>(styleState)];
    const wy::Pos anchor{pos.x + pad + 2 * side + pad, cy};
    constexpr int kLeft = 0;
    constexpr int kMiddle = 1;
    // The cap bounds the cost, since the text is drawn once per offset: 8 extra times for an
    // outline of 1, and 20 for an outline of 2, where the four corners are skipped.
    const int outline =
        std::min(static_cast<int>(std::lround(static_cast<float>(look.textOutlineWidth) * skin->uiScale)),
                 kMaxTextOutline);
    if (outline > 0 && look.textOutlineColor.a != 0) {
        for (int dy = -outline; dy <= outline; ++dy) {
            for (int dx = -outline; dx <= outline; ++dx) {
                if (dx == 0 && dy == 0) continue;
                if (outline > 1 && std::abs(dx) == outline && std::abs(dy) == outline) continue;
                skin->drawText(renderer, {anchor.x + dx, anchor.y + dy}, text, kLeft, kMiddle,
                               look.textOutlineColor);
            }
        }
    }
    // Drawn after the outline copies so that the text itself lies on top of them.
    skin->drawText(renderer, anchor, text, kLeft, kMiddle, look.textColor);

    if (focusLook) wy::ui::drawFrame(renderer, skin, pos, size);
}

} // namespace editor
