/*
 * Shows a single line of text, optionally cut short with an ellipsis. Sizing comes first: resize
 * settles size.width from sizeHint and the offer, then paint asks shownText for what fits that
 * width. Without a skin nothing can be measured, so the hints are empty and nothing is drawn.
 */
#include "wyui/label.h"

#include <cmath>
#include <utility>

#include "layout_util.h"
#include "text_util.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr int disabledWidgetState = 4;
constexpr int middleAlignment = 1;
constexpr const char* kEllipsis = "...";

} // namespace

Label::Label(std::string text_) : text(std::move(text_)) {
    horizontalPolicy = SizePolicy::Maximum;
    verticalPolicy = SizePolicy::Maximum;
}

Label::~Label() = default;

Size Label::sizeHint() {
    if (skin == nullptr) return {};
    std::int32_t width = skin->textWidth(text);
    // fixedWidth is in style units and replaces the measured width: 50 at scale 1.5 gives 75.
    if (fixedWidth > 0) {
        // Halves away from zero.
        width = detail::clampToInt(std::llround(static_cast<double>(fixedWidth) * skin->uiScale));
    }
    return {width, skin->lineHeight()};
}

Size Label::minimumSizeHint() {
    const Size hint = sizeHint();
    if (!elide || skin == nullptr || fixedWidth > 0) return hint;
    // An eliding label may shrink to the bare ellipsis, but a shorter text is not widened to it.
    return {std::min(hint.width, skin->textWidth(kEllipsis)), hint.height};
}

void Label::resize(const Size& offered) {
    preferredSize = sizeHint();
    if (elide && offered.width > 0 && offered.width < preferredSize.width) {
        // Widget::resize never goes below the preferred size: an eliding label takes the offer.
        Widget::resize(offered);
        // With an ellipsis 12 wide and text 100 wide, an offer of 40 is taken as is, while an
        // offer of 5 becomes 12.
        size.width = std::max(offered.width, minimumSizeHint().width);
        return;
    }
    Widget::resize(offered);
}

std::string Label::shownText() const {
    if (!elide || skin == nullptr || skin->textWidth(text) <= size.width) return text;
    const std::int32_t room = size.width - skin->textWidth(kEllipsis);
    // The longest head of whole UTF-8 sequences that fits with the ellipsis after it.
    std::size_t lo = 0, hi = text.size();
    while (lo < hi) {
        // Rounding up is what ends the loop: with lo 4 and hi 5, mid is 5, so either branch
        // narrows the range. The search relies on a longer head not being narrower. If room is
        // negative, lo stays 0 and only the ellipsis remains.
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (skin->textWidth(text.substr(0, detail::boundaryAtOrBelow(text, mid))) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.substr(0, detail::boundaryAtOrBelow(text, lo)) + kEllipsis;
}

void Label::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    const Color color = skin->textColor("Label", disabled ? disabledWidgetState : 0, styleKey("Label"));
    Pos anchor = pos;
    // The anchor is the text's left end, middle or right end, matching the alignment passed to
    // drawText.
    if (alignment == 1) anchor.x += size.width / 2;
    if (alignment == 2) anchor.x += size.width;
    anchor.y += size.height / 2;
    skin->drawText(renderer, anchor, shownText(), alignment, middleAlignment, color);
}

void Label::setText(const std::string& newText) {
    if (newText == text) return;
    // A text of equal width leaves the hint as it was, so a repaint is enough; without a skin and
    // a fixed width this is unknown, and the layout is redone.
    const bool sameWidth =
        fixedWidth > 0 || (skin != nullptr && skin->textWidth(text) == skin->textWidth(newText));
    text = newText;
    if (sameWidth)
        update();
    else
        invalidateLayout();
}

} // namespace wy::ui
