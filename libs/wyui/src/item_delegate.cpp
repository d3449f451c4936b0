/*
 * Draws one model item as an optional icon followed by a line of text, and reports the width this
 * takes. Both paint and sizeHint take their strings, padding and icon size from contentOf, so the
 * measured width follows the drawn layout. Positions are summed in 64 bits and narrowed with
 * clampToInt when handed on, so extreme rectangles do not overflow on the way.
 */
#include "wyui/item_delegate.h"

#include <cstdint>

#include "skin_internal.h"
#include "wyui/item_model.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::scaledRound;

constexpr int kDefaultPadding = 8; // style units
constexpr int kIconInset = 8;      // style units, top and bottom together
constexpr int kIconGap = 6;        // style units

struct Content {
    std::string icon;
    std::string text;
    int pad = 0;
    // 0 when no icon is drawn.
    int iconSize = 0;
};

// What paint and sizeHint share: the padding, the item's strings and the icon it draws.
Content contentOf(const ItemStyleOption& option, const Skin& skin, AbstractItemModel* model, int id,
                  int column) {
    Content c;
    const float s = skin.uiScale;
    // A negative option.padding asks for the default; 0 really means no padding.
    c.pad = option.padding >= 0 ? option.padding : scaledRound(kDefaultPadding, s);
    if (model != nullptr) {
        c.icon = model->iconName(id, column);
        c.text = model->text(id, column);
    }
    if (!c.icon.empty()) {
        // The icon is a square cut from the row height: height 24 at scale 1 gives 24 - 8 = 16. A
        // name the icon library lacks leaves iconSize at 0, and then no room is kept for it.
        const std::int64_t size = std::int64_t{option.rect.height} - scaledRound(kIconInset, s);
        if (size > 0 && skin.iconLibrary().contains(c.icon)) c.iconSize = clampToInt(size);
    }
    return c;
}

} // namespace

AbstractItemDelegate::~AbstractItemDelegate() = default;

TextItemDelegate::~TextItemDelegate() = default;

void TextItemDelegate::paint(IRenderer& renderer, const ItemStyleOption& option, AbstractItemModel* model,
                             int id, int column) {
    if (option.skin == nullptr) return;
    const Skin& skin = *option.skin;
    const Color color = skin.styleStateTextColor(option.role, option.styleState, option.styleKey);
    const Content c = contentOf(option, skin, model, id, column);
    const Rect& r = option.rect;
    std::int64_t x = std::int64_t{r.x} + c.pad;
    if (c.iconSize > 0) {
        const std::int64_t top = std::int64_t{r.y} + (std::int64_t{r.height} - c.iconSize) / 2;
        skin.drawIcon(renderer, c.icon, Rect{clampToInt(x), clampToInt(top), c.iconSize, c.iconSize}, color);
        x += std::int64_t{c.iconSize} + scaledRound(kIconGap, skin.uiScale);
    }
    // With r.x 0, width 100, padding 8, icon 16 and gap 6, the text has 30 to 92 to itself and
    // centres on 30 + 62 / 2 = 61.
    const std::int64_t right = std::int64_t{r.x} + r.width - c.pad;
    if (option.alignment == 2)
        x = right;
    else if (option.alignment == 1)
        x += (right - x) / 2;
    if (c.text.empty()) return;
    constexpr int kMiddle = 1;
    skin.drawText(renderer, {clampToInt(x), clampToInt(std::int64_t{r.y} + r.height / 2)}, c.text,
                  option.alignment, kMiddle, color);
}

int TextItemDelegate::sizeHint(const ItemStyleOption& option, AbstractItemModel* model, int id, int column) {
    if (option.skin == nullptr) return 0;
    const Skin& skin = *option.skin;
    const Content c = contentOf(option, skin, model, id, column);
    std::int64_t extra = c.pad;
    // The icon size comes from option.rect.height, so the caller has to set it for measuring too.
    // Padding 8, text 50, icon 16 and gap 6 give 8 + 50 + (16 + 6 + 8) = 88.
    if (c.iconSize > 0) extra = std::int64_t{c.iconSize} + scaledRound(kIconGap, skin.uiScale) + c.pad;
    const std::int64_t textWidth = c.text.empty() ? 0 : skin.textWidth(c.text);
    return clampToInt(c.pad + textWidth + extra);
}

} // namespace wy::ui
