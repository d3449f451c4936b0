/*
 * Lays out and paints a strip of buttons, separators and stretches along one axis, and defines the
 * icon-and-text button that goes into it. The bar keeps an ordered item list; adding an item or
 * changing the skin marks the layout invalid, and resize then has layoutItems give each item a
 * rectangle in absolute coordinates. Rendering and moving work from those rectangles, so they hold
 * good once resize has run. sizeHint and layoutItems walk the list by the same rules for gaps and
 * separators and must be changed together. Pixel sums are made in 64 bits and clamped to int at
 * the end.
 */
#include "wyui/tool_bar.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "layout_util.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"
#include "wyui/style.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::styleToPixels;

constexpr const char* kButtonRole = "ToolButton";
constexpr const char* kBarRole = "ToolBar";
constexpr int kButtonPadding = 16; // style units, both sides together
constexpr int kIconGap = 6;        // style units

} // namespace

// ---- ToolButton ---------------------------------------------------------------------------------------

ToolButton::ToolButton(const std::string& text_, const std::string& iconName_)
    : text(text_), iconName(iconName_) {
    horizontalPolicy = SizePolicy::Fixed;
    verticalPolicy = SizePolicy::Fixed;
}

ToolButton::~ToolButton() = default;

// Zero stands for "no icon": no skin, an empty name, or a name the skin's library lacks. sizeHint
// and paint both branch on this result, so an unknown name gives a plain text button in both, with
// no gap kept for the icon.
int ToolButton::iconPixels() const {
    if (skin == nullptr || iconName.empty() || !skin->iconLibrary().contains(iconName)) return 0;
    return std::max(0, styleToPixels(iconSize, skin->uiScale));
}

int ToolButton::textPixels() const {
    if (skin == nullptr || text.empty()) return 0;
    return skin->textWidth(text);
}

// At one pixel per style unit, a 24 pixel icon with a 40 pixel text gives 16 + 40 + 24 + 6 = 86
// wide and 24 + 6 = 30 high, each raised to the skin's least size if that is larger.
Size ToolButton::sizeHint() {
    if (skin == nullptr) return {};
    const float s = skin->uiScale;
    const std::int64_t pad = styleToPixels(kButtonPadding, s);
    const std::int64_t gap = styleToPixels(kIconGap, s);
    const std::int64_t icon = iconPixels();
    const std::int64_t textW = textPixels();
    std::int64_t width = pad + textW;
    if (icon > 0) width += icon;
    // The gap belongs between two parts, so a button with just an icon or just a text leaves it
    // out, as paint does.
    if (icon > 0 && textW > 0) width += gap;
    // The text takes no part in the height; for a button without an icon this is just the gap, and
    // the skin's least height has to make room for the text.
    const std::int64_t height = icon + gap;
    const Size least = skin->toolButtonSizeHint();
    return {clampToInt(std::max<std::int64_t>(width, least.width)),
            clampToInt(std::max<std::int64_t>(height, least.height))};
}

// The hint is taken anew before the base class runs, so that preferredSize fits the present text,
// icon and skin.
void ToolButton::resize(const Size& offered) {
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void ToolButton::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    // The first match decides: disabled outranks state values 1 and 2, which are handed on
    // unchanged, and these outrank the keyboard focus.
    int widgetState = WidgetState::Normal;
    if (disabled)
        widgetState = WidgetState::Disabled;
    else if (state == 1 || state == 2)
        widgetState = state;
    else if (keyboardFocused())
        widgetState = WidgetState::Focused;
    const std::string key = styleKey(kButtonRole);
    skin->drawToolButton(renderer, pos, size, widgetState, key);
    const Color color = skin->textColor(kButtonRole, widgetState, key);

    const std::int64_t icon = iconPixels();
    const std::int64_t textW = textPixels();
    const std::int64_t gap = styleToPixels(kIconGap, skin->uiScale);
    // Widened to 64 bits so that the centring sums below cannot overflow for extreme positions;
    // the results are clamped when the rectangles are built.
    const std::int64_t left = pos.x, top = pos.y, w = size.width, h = size.height;
    const auto iconAt = [&](std::int64_t x) {
        const Rect r{clampToInt(x), clampToInt(top + (h - icon) / 2), clampToInt(icon), clampToInt(icon)};
        skin->drawIcon(renderer, iconName, r, color);
    };
    // Text is anchored at its left edge and vertical middle, so y is half the height and the
    // text's own height is not needed.
    const auto textAt = [&](std::int64_t x) {
        constexpr int kLeft = 0;
        constexpr int kMiddle = 1;
        skin->drawText(renderer, {clampToInt(x), clampToInt(top + h / 2)}, text, kLeft, kMiddle, color);
    };
    // Icon, gap and text are centred as one block. In a button 100 wide with a 24 icon, a 6 gap
    // and a 40 text, the icon starts at (100 - 70) / 2 = 15 and the text at 15 + 24 + 6 = 45.
    if (icon > 0 && textW > 0) {
        const std::int64_t x = left + (w - icon - gap - textW) / 2;
        iconAt(x);
        textAt(x + icon + gap);
    } else if (icon > 0) {
        iconAt(left + (w - icon) / 2);
    } else if (textW > 0) {
        textAt(left + (w - textW) / 2);
    }
}

// ---- ToolBar ------------------------------------------------------------------------------------------

ToolBar::ToolBar() {
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Fixed;
}

// The buttons are shared, and a caller that kept the pointer from addButton can hold one longer
// than the bar lives, so each child is released before the bar goes.
ToolBar::~ToolBar() {
    for (Item& item : items)
        if (item.widget) releaseChild(*item.widget);
}

// An empty handler is not connected. The returned pointer shares ownership with the item list, and
// the button has no place in the bar until the next layout.
std::shared_ptr<ToolButton> ToolBar::addButton(const std::string& iconName, const std::string& text,
                                               std::function<void()> onClicked) {
    auto button = std::make_shared<ToolButton>(text, iconName);
    if (onClicked) button->clicked.connect(std::move(onClicked));
    adoptChild(*button);
    if (button->skin == nullptr) button->skin = skin;
    // Without a skin yet, the button gets one later, when ToolBar::setSkin passes it to the items.
    if (skin != nullptr) button->setSkin(skin);
    items.push_back(Item{Item::kButton, button, 0, {}});
    invalidateLayout();
    return button;
}

void ToolBar::addSeparator() {
    items.push_back(Item{Item::kSeparator, nullptr, 0, {}});
    invalidateLayout();
}

// The value is a weight, not a length: layoutItems divides the free space in proportion to it, and
// a stretch of 0 takes none.
void ToolBar::addStretch(int stretch) {
    items.push_back(Item{Item::kStretch, nullptr, stretch, {}});
    invalidateLayout();
}

// Lengths add up along the bar, while across it the largest widget counts. At one pixel per unit,
// three buttons 30 wide, a separator of 8, spacing 4 and side margins of 2 give 90 + 8 + 3 * 4 + 4
// = 114.
Size ToolBar::sizeHint() {
    const float s = detail::scaleOf(skin);
    const bool across = horizontal();
    const std::int64_t sep = styleToPixels(separatorSize, s);
    std::int64_t main = 0, cross = 0, k = 0;
    for (const Item& item : items) {
        // A stretch has no length of its own and is left out of k, so it adds no spacing either.
        if (item.kind == Item::kStretch) continue;
        ++k;
        if (item.kind == Item::kSeparator) {
            main += sep;
        } else if (item.widget) {
            const Size hint = item.widget->sizeHint();
            main += across ? hint.width : hint.height;
            cross = std::max<std::int64_t>(cross, across ? hint.height : hint.width);
        }
    }
    if (k > 1) main += std::int64_t{styleToPixels(spacing, s)} * (k - 1);
    // The sums of opposite margins are scaled, not each margin.
    const std::int64_t lr = styleToPixels(clampToInt(std::int64_t{marginLeft} + marginRight), s);
    const std::int64_t tb = styleToPixels(clampToInt(std::int64_t{marginTop} + marginBottom), s);
    std::int64_t w = across ? main + lr : cross + lr;
    std::int64_t h = across ? cross + tb : main + tb;
    // Even an empty bar keeps the thickness of one tool button; the same height serves as the
    // least width of a vertical bar.
    if (skin != nullptr) {
        const std::int64_t least = skin->toolButtonSizeHint().height;
        if (across)
            h = std::max(h, least + tb);
        else
            w = std::max(w, least + lr);
    }
    return {clampToInt(w), clampToInt(h)};
}

// Along its axis the bar takes the larger of hint and offer, across it the hint alone. The items
// are placed from pos as it is now, so a later move has to go through moveBy.
void ToolBar::resize(const Size& offered) {
    const Size hint = sizeHint();
    preferredSize = hint;
    if (horizontal())
        size = {std::max(hint.width, offered.width), hint.height};
    else
        size = {hint.width, std::max(hint.height, offered.height)};
    layoutItems();
    layoutDirty = false;
}

// Works in two passes: the first adds up the fixed lengths and the stretch weights, the second
// moves a cursor along the bar and places each item.
void ToolBar::layoutItems() {
    const float s = detail::scaleOf(skin);
    const bool across = horizontal();
    const std::int64_t l = styleToPixels(marginLeft, s), t = styleToPixels(marginTop, s);
    const std::int64_t r = styleToPixels(marginRight, s), b = styleToPixels(marginBottom, s);
    const std::int64_t gap = styleToPixels(spacing, s);
    const std::int64_t sep = styleToPixels(separatorSize, s);
    const std::int64_t available = across ? size.width - l - r : size.height - t - b;
    const std::int64_t crossSize =
        std::max<std::int64_t>(0, across ? size.height - t - b : size.width - l - r);

    // Hints are read once: a widget's hint may cost a text measurement.
    std::vector<Size> hints(items.size());
    std::int64_t total = 0, k = 0, stretchTotal = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.kind == Item::kStretch) {
            stretchTotal += item.stretch;
            continue;
        }
        ++k;
        if (item.kind == Item::kSeparator) {
            total += sep;
        } else if (item.widget) {
            hints[i] = item.widget->sizeHint();
            total += across ? hints[i].width : hints[i].height;
        }
    }
    // When the items need more than there is, the free space is 0 and they run past the end; they
    // are not shrunk.
    const std::int64_t free = std::max<std::int64_t>(0, available - total - (k > 1 ? gap * (k - 1) : 0));

    std::int64_t cursor = across ? std::int64_t{pos.x} + l : std::int64_t{pos.y} + t;
    const std::int64_t crossOrigin = across ? std::int64_t{pos.y} + t : std::int64_t{pos.x} + l;
    // Turns a position along and across the bar into x and y, so the loop below serves both
    // directions.
    const auto place = [&](std::int64_t along, std::int64_t alongLen, std::int64_t crossAt,
                           std::int64_t crossLen) {
        return across
                   ? Rect{clampToInt(along), clampToInt(crossAt), clampToInt(alongLen), clampToInt(crossLen)}
                   : Rect{clampToInt(crossAt), clampToInt(along), clampToInt(crossLen), clampToInt(alongLen)};
    };
    bool first = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (item.kind == Item::kStretch) {
            // With 80 free pixels, weights 1 and 3 move the cursor by 20 and 60. The division
            // rounds down, so three equal weights sharing 100 take 33 each and one pixel stays at
            // the end. The test keeps a weight sum of 0 from being a divisor.
            if (stretchTotal > 0) cursor += free * item.stretch / stretchTotal;
            item.rect = place(cursor, 0, crossOrigin, crossSize);
            continue;
        }
        // The gap goes before each item but the first, stretches not counted, which makes the k -
        // 1 gaps taken off the free space above.
        if (!first) cursor += gap;
        first = false;
        if (item.kind == Item::kSeparator) {
            item.rect = place(cursor, sep, crossOrigin, crossSize);
            cursor += sep;
            continue;
        }
        const std::int64_t len = across ? hints[i].width : hints[i].height;
        std::int64_t crossLen = across ? hints[i].height : hints[i].width;
        std::int64_t crossAt = crossOrigin;
        // A widget without a size across the bar fills it; others are limited to it and centred,
        // so 24 in a bar of 40 starts at offset 8.
        if (crossLen <= 0) {
            crossLen = crossSize;
        } else {
            crossLen = std::min(crossLen, crossSize);
            crossAt += (crossSize - crossLen) / 2;
        }
        item.rect = place(cursor, len, crossAt, crossLen);
        if (item.widget) {
            detail::moveTo(*item.widget, {item.rect.x, item.rect.y});
            item.widget->size = {item.rect.width, item.rect.height};
            item.widget->resize({item.rect.width, item.rect.height});
            // The widget may settle on another size than it was offered. The rectangle records the
            // real one, but the cursor goes on by the hint, so the items after it stay where the
            // first pass reckoned them.
            item.rect.width = item.widget->size.width;
            item.rect.height = item.widget->size.height;
        }
        cursor += len;
    }
}

void ToolBar::draw(const PaintContext& context) {
    if (skin != nullptr) skin->drawToolBar(*context.renderer, pos, size, styleKey(kBarRole));
}

// A bar wholly outside the clip draws nothing, its children included.
void ToolBar::render(IRenderer& renderer, const Rect& clip) {
    Rect own;
    if (!detail::intersect({pos.x, pos.y, size.width, size.height}, clip, own)) return;
    renderer.pushClip(own.x, own.y, own.width, own.height);
    draw(PaintContext{&renderer, own});
    if (skin != nullptr)
        for (const Item& item : items)
            if (item.kind == Item::kSeparator)
                skin->drawToolBarSeparator(renderer, {item.rect.x, item.rect.y},
                                           {item.rect.width, item.rect.height}, !horizontal());
    renderer.popClip();
    // The children come after popClip and get the caller's clip, so the bar's own rectangle does
    // not cut a button that reaches past it.
    for (const Item& item : items)
        if (item.widget) item.widget->render(renderer, clip);
}

bool ToolBar::isPanel() {
    return true;
}

void ToolBar::setSkin(Skin* newSkin) {
    skin = newSkin;
    invalidateLayout();
    for (const Item& item : items)
        if (item.widget) item.widget->setSkin(newSkin);
}

// A child is asked before the bar, in item order, and the bar itself answers for gaps, separators
// and stretches. A point outside the bar finds nothing, even where a child sticks out.
std::shared_ptr<Widget> ToolBar::childAt(const Pos& p) {
    if (!contains(p)) return nullptr;
    for (const Item& item : items)
        if (item.widget)
            if (std::shared_ptr<Widget> hit = item.widget->childAt(p)) return hit;
    return shared_from_this();
}

// The stored rectangles are absolute and must move along with the widgets, or the separators would
// be drawn at the old place.
void ToolBar::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    for (Item& item : items) {
        item.rect.x = clampToInt(std::int64_t{item.rect.x} + delta.x);
        item.rect.y = clampToInt(std::int64_t{item.rect.y} + delta.y);
        if (item.widget) item.widget->moveBy(delta);
    }
}

// Focus order is item order, which is the order of adding; the bar adds no entry for itself.
void ToolBar::collectFocusChain(std::vector<Widget*>& chain) {
    for (const Item& item : items)
        if (item.widget) item.widget->collectFocusChain(chain);
}

} // namespace wy::ui
