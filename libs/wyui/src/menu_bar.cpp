/*
 * Shows a row of menu titles and opens the menu of the pressed title as a popup below it. menus
 * and titleRects share their indices, and openIndex and hoverIndex refer to both, with -1 for
 * none. resize computes the title rectangles, moveBy shifts them, and mouse handling and drawing
 * read them. A popup can close without the bar taking part, so mouse presses, mouse moves and
 * painting first call checkOpenState, which drops an openIndex whose popup has expired.
 */
#include "wyui/menu_bar.h"

#include <algorithm>
#include <cstdint>

#include "layout_util.h"
#include "skin_internal.h"
#include "wyui/menu_popup.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::scaledRound;

constexpr int kNoSkinCharWidth = 7; // pixels per byte of a title
constexpr int kNoSkinLineHeight = 14;

} // namespace

MenuBar::MenuBar() {
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Fixed;
}

MenuBar::~MenuBar() = default;

std::shared_ptr<Menu> MenuBar::addMenu(const std::string& title) {
    auto menu = std::make_shared<Menu>(title);
    // Weak: the bar owns the menu, and an application may keep the menu longer than the bar.
    const std::weak_ptr<Widget> self = weak_from_this();
    MenuBar* bar = this;
    menu->finished.connect([self, bar](int) {
        const std::shared_ptr<Widget> alive = self.lock();
        // The raw `bar` is used only after the lock has shown that the widget still exists. With
        // nothing open there is no state to reset and no repaint to ask for.
        if (!alive || bar->openIndex == -1) return;
        bar->openIndex = -1;
        bar->update();
    });
    menus.push_back(menu);
    invalidateLayout();
    return menu;
}

std::int32_t MenuBar::titleTextWidth(const std::string& text) const {
    if (skin == nullptr) return clampToInt(static_cast<std::int64_t>(text.size()) * kNoSkinCharWidth);
    return skin->textWidth(text);
}

Size MenuBar::sizeHint() {
    const float s = detail::scaleOf(skin);
    // One rounding of the whole product: rounded(2 × paddingX × s), not twice rounded(paddingX × s).
    std::int64_t width = scaledRound(2 * std::int64_t{paddingX}, s);
    for (const std::shared_ptr<Menu>& menu : menus)
        width += std::int64_t{titleTextWidth(menu->title)} + scaledRound(2 * std::int64_t{itemPaddingX}, s);
    // Spacing lies between titles, so three titles have two gaps. The test for an empty bar also
    // keeps the unsigned size() - 1 from wrapping.
    if (!menus.empty()) width += static_cast<std::int64_t>(menus.size() - 1) * scaledRound(spacing, s);
    const std::int64_t line = skin == nullptr ? kNoSkinLineHeight : skin->lineHeight();
    const std::int64_t height =
        line + scaledRound(2 * std::int64_t{itemPaddingY}, s) + scaledRound(2 * std::int64_t{paddingY}, s);
    return {clampToInt(width), clampToInt(height)};
}

// Uses the same widths, padding and spacing as sizeHint, so the two must change together. With the
// bar at x 0, a left padding of 4, a first title 50 wide and spacing 2, the titles start at 4 and
// 56.
void MenuBar::layoutTitles() {
    const float s = detail::scaleOf(skin);
    titleRects.clear();
    // Kept in 64 bits across the loop and clamped only when stored, so a long row cannot overflow.
    std::int64_t x = std::int64_t{pos.x} + scaledRound(paddingX, s);
    const std::int64_t padY = scaledRound(paddingY, s);
    for (const std::shared_ptr<Menu>& menu : menus) {
        const std::int64_t w =
            std::int64_t{titleTextWidth(menu->title)} + scaledRound(2 * std::int64_t{itemPaddingX}, s);
        titleRects.push_back({clampToInt(x), clampToInt(pos.y + padY), clampToInt(w),
                              clampToInt(std::int64_t{size.height} - 2 * padY)});
        x += w + scaledRound(spacing, s);
    }
}

void MenuBar::resize(const Size& offered) {
    const Size hint = sizeHint();
    preferredSize = hint;
    std::int32_t width = hint.width;
    // An offer below the hint is ignored, a larger one is taken up to the maximum: hint 200, offer
    // 800 and maximum 600 give 600. The height stays at the hint whatever is offered.
    if (detail::grows(horizontalPolicy) && offered.width > width)
        width = std::min(offered.width, maximumSize.width);
    size = {width, hint.height};
    // After size is set, because the title heights come from size.height.
    layoutTitles();
    layoutDirty = false;
}

void MenuBar::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    // The rectangles are in the same coordinates as pos, so a moved bar would otherwise be hit and
    // drawn at its old place.
    for (Rect& r : titleRects) {
        r.x = clampToInt(std::int64_t{r.x} + delta.x);
        r.y = clampToInt(std::int64_t{r.y} + delta.y);
    }
}

bool MenuBar::isPanel() {
    return true;
}

bool MenuBar::acceptsFocus() {
    return false;
}

// Right and bottom edges are exclusive: a title at x 4 with width 50 takes 4 to 53. Padding and
// gaps between titles give -1.
int MenuBar::titleAt(const Pos& p) const {
    for (std::size_t i = 0; i < titleRects.size(); ++i) {
        const Rect& r = titleRects[i];
        if (p.x >= r.x && std::int64_t{p.x} < std::int64_t{r.x} + r.width && p.y >= r.y &&
            std::int64_t{p.y} < std::int64_t{r.y} + r.height)
            return static_cast<int>(i);
    }
    return -1;
}

void MenuBar::checkOpenState() {
    if (openIndex < 0 || static_cast<std::size_t>(openIndex) >= menus.size()) return;
    if (!menus[static_cast<std::size_t>(openIndex)]->shownPopup.expired()) return;
    openIndex = -1;
    update();
}

void MenuBar::openMenu(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= menus.size()) return;
    // A menu added since the last layout has no rectangle yet, and one is needed below to place
    // the popup.
    if (titleRects.size() <= static_cast<std::size_t>(index)) layoutTitles();
    PopupHost* popupHost = findPopupHost();
    if (popupHost == nullptr) return;
    // Held: closing and showing may run code that edits the menus.
    if (openIndex >= 0 && static_cast<std::size_t>(openIndex) < menus.size()) {
        const std::shared_ptr<Menu> open = menus[static_cast<std::size_t>(openIndex)];
        open->closePopup(popupHost);
    }
    openIndex = index;
    const std::shared_ptr<Menu> menu = menus[static_cast<std::size_t>(index)];
    // A copy, since showing the popup may run code that rebuilds titleRects.
    const Rect r = titleRects[static_cast<std::size_t>(index)];
    // Opens at the title's lower left corner. The bar is passed as owner, and the menu later
    // closes its popup through that owner.
    menu->popup({r.x, clampToInt(std::int64_t{r.y} + r.height)}, popupHost, this, skin, 0);
    update();
}

void MenuBar::closeMenu() {
    if (openIndex >= 0 && static_cast<std::size_t>(openIndex) < menus.size()) {
        const std::shared_ptr<Menu> open = menus[static_cast<std::size_t>(openIndex)];
        if (PopupHost* popupHost = findPopupHost()) open->closePopup(popupHost);
    }
    // Reset even when no host is found, so the title does not stay drawn as pressed.
    openIndex = -1;
    update();
}

void MenuBar::mousePress(const MouseEvent& event) {
    // Must come first: if the popup has closed by itself, a press on its title opens the menu
    // again instead of closing one that is gone.
    checkOpenState();
    const int index = titleAt(event.pos);
    if (index == -1) return;
    if (index == openIndex)
        closeMenu();
    else
        openMenu(index);
}

void MenuBar::mouseMove(const MouseEvent& event) {
    checkOpenState();
    const int index = titleAt(event.pos);
    if (index != hoverIndex) {
        hoverIndex = index;
        update();
    }
    // Once a menu is open, moving onto another title switches to it without a press; over a gap
    // the open menu stays.
    if (index != -1 && openIndex != -1 && index != openIndex) openMenu(index);
}

void MenuBar::leave(const Pos&) {
    if (hoverIndex == -1) return;
    hoverIndex = -1;
    update();
}

void MenuBar::draw(const PaintContext& context) {
    checkOpenState();
    if (skin == nullptr) return;
    IRenderer& renderer = *context.renderer;
    skin->drawMenuBar(renderer, pos, size);
    constexpr int kCentre = 1;
    // Menus added since the last layout have no rectangle yet, so the loop ends with the shorter
    // list.
    for (std::size_t i = 0; i < titleRects.size() && i < menus.size(); ++i) {
        const int index = static_cast<int>(i);
        // Open wins over hovered: the title of an open menu looks pressed even under the mouse
        // pointer.
        const int state = index == openIndex    ? WidgetState::Pressed
                          : index == hoverIndex ? WidgetState::Hover
                                                : WidgetState::Normal;
        const Rect& r = titleRects[i];
        skin->drawMenuBarItem(renderer, {r.x, r.y}, {r.width, r.height}, state);
        skin->drawText(
            renderer,
            {clampToInt(std::int64_t{r.x} + r.width / 2), clampToInt(std::int64_t{r.y} + r.height / 2)},
            menus[i]->title, kCentre, kCentre, skin->menuBarItemTextColor(state));
    }
}

void MenuBar::render(IRenderer& renderer, const Rect& clip) {
    // Repeated here because draw is not reached when the bar lies outside the clip.
    checkOpenState();
    detail::renderOwnRect(*this, renderer, clip);
}

} // namespace wy::ui
