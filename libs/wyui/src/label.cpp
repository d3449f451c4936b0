#include "wyui/label.h"

#include <cmath>
#include <utility>

#include "layout_util.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr int disabledWidgetState = 4;
constexpr int middleAlignment = 1;

} // namespace

Label::Label(std::string text_) : text(std::move(text_)) {
    horizontalPolicy = SizePolicy::Maximum;
    verticalPolicy = SizePolicy::Maximum;
}

Label::~Label() = default;

Size Label::sizeHint() {
    if (skin == nullptr) return {};
    std::int32_t width = skin->textWidth(text);
    if (fixedWidth > 0) {
        // Halves away from zero.
        width = detail::clampToInt(std::llround(static_cast<double>(fixedWidth) * skin->uiScale));
    }
    return {width, skin->lineHeight()};
}

void Label::resize(const Size& offered) {
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void Label::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    const Color color = skin->textColor("Label", disabled ? disabledWidgetState : 0, styleKey("Label"));
    Pos anchor = pos;
    if (alignment == 1) anchor.x += size.width / 2;
    if (alignment == 2) anchor.x += size.width;
    anchor.y += size.height / 2;
    skin->drawText(renderer, anchor, text, alignment, middleAlignment, color);
}

void Label::setText(const std::string& newText) {
    if (newText == text) return;
    const bool sameWidth =
        fixedWidth > 0 || (skin != nullptr && skin->textWidth(text) == skin->textWidth(newText));
    text = newText;
    if (sameWidth)
        update();
    else
        invalidateLayout();
}

} // namespace wy::ui
