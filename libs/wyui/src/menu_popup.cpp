/*
 * Lays out, paints and drives one open level of a menu. Rows are stacked downward from the inner
 * edge of the frame and shifted up by scrollOffset, and painting, hit testing and scrolling each
 * walk that same stack. Mouse, key and navigation events come down to moving highlightIndex,
 * opening or closing the submenu at openSubmenuIndex, or passing an index to Menu::finish, with -1
 * for a dismissal. A submenu is shown through its own Menu, whose weak shownPopup link tells this
 * popup whether the child still exists. The size must be set by resize before scroll limits and
 * hit tests are meaningful.
 */
#include "wyui/menu_popup.h"

#include <algorithm>
#include <cstdint>

#include "layout_util.h"
#include "skin_internal.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::scaledRound;

constexpr int kItemPadding = 10; // style units added to the line height; also padX
constexpr int kNoSkinItemHeight = 22;
constexpr int kSeparatorHeight = 9; // style units
constexpr int kIconSize = 16;       // style units
constexpr int kIconGap = 8;         // style units
constexpr int kArrowSize = 14;      // style units
constexpr int kShortcutGap = 24;    // style units between a text and its shortcut, and before the arrow
constexpr int kSubmenuOverlap = 3;  // style units the submenu reaches over its parent

// canNavigate tests these as one range, so they must stay contiguous, with up lowest and right
// highest.
constexpr int kDirectionUp = 1, kDirectionDown = 2, kDirectionLeft = 3, kDirectionRight = 4;

} // namespace

MenuPopup::MenuPopup(Menu* shown, Skin* skin_, Pos at, std::int32_t minimumWidth_)
    : menu(shown), minimumWidth(minimumWidth_) {
    // For a Menu that no shared_ptr owns the lock gives null, and the popup then works through the
    // raw pointer alone.
    if (shown != nullptr) menuRef = shown->weak_from_this().lock();
    skin = skin_;
    pos = at;
    horizontalPolicy = SizePolicy::Fixed;
    verticalPolicy = SizePolicy::Fixed;
    if (skin != nullptr) {
        // Only the padding is scaled here; the line height is added as the skin reports it. The
        // sum is made in 64 bits and clamped.
        itemHeight = clampToInt(std::int64_t{skin->lineHeight()} + scaledRound(kItemPadding, skin->uiScale));
        separatorHeight = scaledRound(kSeparatorHeight, skin->uiScale);
    } else {
        itemHeight = kNoSkinItemHeight;
        separatorHeight = kSeparatorHeight;
    }
}

MenuPopup::~MenuPopup() = default;

// ---- queries ------------------------------------------------------------------------------------------

int MenuPopup::itemCount() const {
    return menu == nullptr ? 0 : static_cast<int>(menu->items.size());
}

// Out-of-range indices give null, so callers can pass a highlight of -1 unchecked. The pointer
// leads into menu->items and dies when that vector is edited.
const Menu::Item* MenuPopup::item(int index) const {
    if (index < 0 || index >= itemCount()) return nullptr;
    return &menu->items[static_cast<std::size_t>(index)];
}

// A missing row counts as not selectable, which lets the -1 of itemAt go straight in.
bool MenuPopup::selectable(int index) const {
    const Menu::Item* it = item(index);
    return it != nullptr && !it->separator && it->enabled;
}

// The out parameter is optional and receives -1 when no row has a submenu.
bool MenuPopup::firstSubmenuItem(int* index) const {
    for (int i = 0; i < itemCount(); ++i) {
        if (item(i)->submenu) {
            if (index != nullptr) *index = i;
            return true;
        }
    }
    if (index != nullptr) *index = -1;
    return false;
}

bool MenuPopup::firstIconItem(int* index) const {
    for (int i = 0; i < itemCount(); ++i) {
        if (!item(i)->separator && !item(i)->icon.empty()) {
            if (index != nullptr) *index = i;
            return true;
        }
    }
    if (index != nullptr) *index = -1;
    return false;
}

int MenuPopup::firstSelectable() const {
    for (int i = 0; i < itemCount(); ++i)
        if (selectable(i)) return i;
    return -1;
}

// Steps around the ring of rows for at most n tries. With row 1 a separator among three rows,
// going from 0 by +1 rejects 1 and returns 2; from 2 it wraps to 0.
int MenuPopup::nextSelectable(int from, int step) const {
    const int n = itemCount();
    if (n == 0) return -1;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i += step;
        if (i < 0) i = n - 1;
        if (i >= n) i = 0;
        if (selectable(i)) return i;
    }
    // With nothing selectable the start comes back, even if it is -1 or a separator, so the caller
    // has to test the result.
    return from;
}

// A child popup can vanish without closeOpenSubmenu having run here. This clears the stale index,
// so that openSubmenu does not take the row for already open.
void MenuPopup::syncOpenSubmenu() {
    if (openSubmenuIndex == -1) return;
    const Menu::Item* open = item(openSubmenuIndex);
    if (open == nullptr || !open->submenu || open->submenu->shownPopup.expired()) {
        openSubmenuIndex = -1;
        update();
    }
}

std::int64_t MenuPopup::itemsHeight() const {
    std::int64_t items = 0;
    for (int i = 0; i < itemCount(); ++i) items += item(i)->separator ? separatorHeight : itemHeight;
    return items;
}

// Rows of 250 in a popup 200 high with a frame of 1 leave room for 198, so the limit is 52. It is
// 0 when the rows fit.
std::int32_t MenuPopup::maxScroll() const {
    const std::int64_t room = std::int64_t{size.height} - 2 * std::int64_t{frameWidth};
    return clampToInt(std::max<std::int64_t>(0, itemsHeight() - room));
}

// Scrolls by the least amount that shows the whole row. With room for 198, a row at 190 that is 22
// high needs 190 + 22 - 198 = 14 more.
void MenuPopup::scrollToItem(int index) {
    const Menu::Item* it = item(index);
    if (it == nullptr) return;
    // itemTop already includes the current scroll, so the result is a distance to add to
    // scrollOffset, not a new offset.
    const std::int64_t top = itemTop(index) - pos.y - frameWidth; // relative to the visible top
    const std::int64_t height = it->separator ? separatorHeight : itemHeight;
    const std::int64_t room = std::int64_t{size.height} - 2 * std::int64_t{frameWidth};
    std::int64_t next = scrollOffset;
    if (top < 0)
        next += top;
    else if (top + height > room)
        next += top + height - room;
    next = std::clamp<std::int64_t>(next, 0, maxScroll());
    if (next == scrollOffset) return;
    scrollOffset = clampToInt(next);
    // The submenu was placed beside its row when it opened and would no longer line up after the
    // rows move.
    closeOpenSubmenu();
    update();
}

// The result may lie above the popup when the row is scrolled out.
std::int64_t MenuPopup::itemTop(int index) const {
    std::int64_t top = std::int64_t{pos.y} + frameWidth - scrollOffset;
    for (int i = 0; i < index && i < itemCount(); ++i)
        top += item(i)->separator ? separatorHeight : itemHeight;
    return top;
}

// The popup's rectangle is tested first, so rows scrolled beyond it cannot be hit. Right and
// bottom edges are exclusive. Separators and disabled rows are returned too; callers filter them
// with selectable.
int MenuPopup::itemAt(const Pos& p) const {
    if (p.x < pos.x || std::int64_t{p.x} >= std::int64_t{pos.x} + size.width) return -1;
    if (p.y < pos.y || std::int64_t{p.y} >= std::int64_t{pos.y} + size.height) return -1;
    std::int64_t top = std::int64_t{pos.y} + frameWidth - scrollOffset;
    for (int i = 0; i < itemCount(); ++i) {
        const std::int64_t bottom = top + (item(i)->separator ? separatorHeight : itemHeight);
        if (p.y >= top && p.y < bottom) return i;
        top = bottom;
    }
    return -1;
}

// ---- measures -----------------------------------------------------------------------------------------

std::int32_t MenuPopup::padX() const {
    return skin == nullptr ? kItemPadding : scaledRound(kItemPadding, skin->uiScale);
}

// One icon in the menu reserves the column for every row, which keeps the texts aligned.
std::int32_t MenuPopup::iconColumnWidth() const {
    if (!firstIconItem()) return 0;
    if (skin == nullptr) return kIconSize + kIconGap;
    return clampToInt(std::int64_t{scaledRound(kIconSize, skin->uiScale)} +
                      scaledRound(kIconGap, skin->uiScale));
}

// Takes the widest text and shortcut pair, then adds the columns that rows share. With measures
// equal to their style units, text 60 and shortcut 30 give 60 + 24 + 30 = 114; an arrow adds 38,
// icons 24 and padding 20, making 196.
std::int32_t MenuPopup::contentWidth() {
    if (skin == nullptr) return minimumWidth;
    const float s = skin->uiScale;
    std::int64_t widest = 0;
    for (int i = 0; i < itemCount(); ++i) {
        const Menu::Item& it = *item(i);
        if (it.separator) continue;
        std::int64_t w = skin->textWidth(it.text);
        // A submenu item shows no shortcut, but its shortcut still counts.
        if (!it.shortcut.empty())
            w += std::int64_t{scaledRound(kShortcutGap, s)} + skin->textWidth(it.shortcut);
        widest = std::max(widest, w);
    }
    // Added even when the widest row has no submenu, so an arrow cannot run into a text.
    if (firstSubmenuItem()) widest += std::int64_t{scaledRound(kArrowSize, s)} + scaledRound(kShortcutGap, s);
    widest += iconColumnWidth();
    widest += 2 * std::int64_t{padX()};
    return clampToInt(widest);
}

Size MenuPopup::sizeHint() {
    const std::int64_t f = frameWidth;
    // minimumWidth bounds the outer width, frame included, not the content.
    const std::int64_t width = std::max<std::int64_t>(std::int64_t{contentWidth()} + 2 * f, minimumWidth);
    std::int64_t items = 0;
    for (int i = 0; i < itemCount(); ++i) items += item(i)->separator ? separatorHeight : itemHeight;
    // An empty menu is one item high.
    const std::int64_t height = 2 * f + std::max<std::int64_t>(items, itemHeight);
    return {clampToInt(width), clampToInt(height)};
}

// The requested size is ignored; the menu's content decides. preferredSize keeps the full height,
// while size may be cut to the overlay, which is what makes scrolling necessary.
void MenuPopup::resize(const Size&) {
    preferredSize = sizeHint();
    size = preferredSize;
    if (overlayLimit.height > 0) size.height = std::min(size.height, overlayLimit.height);
    // Must follow the height cut, because maxScroll reads size.height.
    scrollOffset = std::clamp(scrollOffset, 0, maxScroll());
    layoutDirty = false;
}

// Returns false when the offset does not change, as at either end of the list.
bool MenuPopup::wheel(const MouseEvent& event) {
    if (event.wheelDelta == 0.0f || maxScroll() == 0) return false;
    constexpr std::int64_t kItemsPerNotch = 3;
    // Only the sign of the delta counts. With rows 26 high one event moves 78, and a positive
    // delta moves back toward the first row.
    const std::int64_t step = kItemsPerNotch * itemHeight * (event.wheelDelta > 0.0f ? -1 : 1);
    const std::int32_t next = clampToInt(std::clamp<std::int64_t>(scrollOffset + step, 0, maxScroll()));
    if (next == scrollOffset) return false;
    scrollOffset = next;
    closeOpenSubmenu();
    update();
    return true;
}

// ---- painting -----------------------------------------------------------------------------------------

void MenuPopup::render(IRenderer& renderer, const Rect& clip) {
    detail::renderOwnRect(*this, renderer, clip);
}

void MenuPopup::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    // Drawn before the menu test, so a popup without a menu still shows its background.
    skin->drawMenu(renderer, pos, size);
    if (menu == nullptr) return;
    const float s = skin->uiScale;
    const std::int64_t f = frameWidth;
    const std::int64_t x = pos.x, w = size.width;
    const std::int64_t pad = padX();
    const std::int64_t column = iconColumnWidth();
    const std::int64_t iconSide = scaledRound(kIconSize, s);
    const std::int64_t arrow = scaledRound(kArrowSize, s);
    const Size itemSize{clampToInt(std::max<std::int64_t>(0, w - 2 * f)), itemHeight};
    constexpr int kLeft = 0, kRight = 2, kMiddle = 1;
    std::int64_t top = std::int64_t{pos.y} + f - scrollOffset;
    const std::int64_t visibleTop = std::int64_t{pos.y} + f;
    const std::int64_t visibleBottom = std::int64_t{pos.y} + size.height - f;
    // A scrolled menu keeps its items inside its frame.
    renderer.pushClip(clampToInt(x + f), clampToInt(visibleTop),
                      clampToInt(std::max<std::int64_t>(0, w - 2 * f)),
                      clampToInt(std::max<std::int64_t>(0, visibleBottom - visibleTop)));
    for (int i = 0; i < itemCount(); ++i) {
        const Menu::Item& it = *item(i);
        if (top >= visibleBottom) break;
        // A row wholly above the view is not drawn, but its height must still be added or the
        // later rows would shift up.
        if (top + (it.separator ? separatorHeight : itemHeight) <= visibleTop) {
            top += it.separator ? separatorHeight : itemHeight;
            continue;
        }
        if (it.separator) {
            skin->drawMenuSeparator(renderer, {clampToInt(x + f), clampToInt(top)},
                                    {itemSize.width, separatorHeight});
            top += separatorHeight;
            continue;
        }
        int state = WidgetState::Normal;
        // The row of an open submenu stays lit even when the highlight is elsewhere. Disabled is
        // tested last and overrides both.
        if (i == highlightIndex || i == openSubmenuIndex) state = WidgetState::Hover;
        if (!it.enabled) state = WidgetState::Disabled;
        skin->drawMenuItem(renderer, {clampToInt(x + f), clampToInt(top)}, itemSize, state);
        const Color color = skin->menuItemTextColor(state);
        const std::int64_t middle = top + itemHeight / 2;
        // A name the icon library does not hold leaves the column blank, and the text keeps its
        // place.
        if (!it.icon.empty() && column > 0 && iconSide > 0 && skin->iconLibrary().contains(it.icon)) {
            skin->drawIcon(renderer, it.icon,
                           {clampToInt(x + f + pad), clampToInt(top + (itemHeight - iconSide) / 2),
                            clampToInt(iconSide), clampToInt(iconSide)},
                           color);
        }
        skin->drawText(renderer, {clampToInt(x + f + pad + column), clampToInt(middle)}, it.text, kLeft,
                       kMiddle, color);
        if (it.submenu) {
            skin->drawArrow(renderer,
                            {clampToInt(x + w - f - pad - arrow), clampToInt(top + (itemHeight - arrow) / 2)},
                            {clampToInt(arrow), clampToInt(arrow)}, true, false, color);
        } else if (!it.shortcut.empty()) {
            skin->drawText(renderer, {clampToInt(x + w - f - pad), clampToInt(middle)}, it.shortcut, kRight,
                           kMiddle, color);
        }
        top += itemHeight;
    }
    renderer.popClip();
}

// ---- highlight and submenus ---------------------------------------------------------------------------

void MenuPopup::moveHighlight(int step) {
    if (itemCount() == 0) return;
    // Without a highlight, down starts at -1 and reaches row 0 first, while up starts at 0 and
    // wraps to the last row.
    const int start = highlightIndex != -1 ? highlightIndex : (step > 0 ? -1 : 0);
    const int next = nextSelectable(start, step);
    // nextSelectable may hand back an unusable start, so the result is tested before it is stored.
    if (!selectable(next) || next == highlightIndex) return;
    highlightIndex = next;
    closeOpenSubmenu();
    scrollToItem(next);
    update();
}

void MenuPopup::openSubmenu(int index) {
    const Menu::Item* it = item(index);
    if (it == nullptr || !it->submenu || !it->enabled) return;
    // Has to come before the comparison below, or a row whose child has already gone could not be
    // opened again.
    syncOpenSubmenu();
    if (index == openSubmenuIndex) return;
    closeOpenSubmenu();
    PopupHost* popupHost = findPopupHost();
    if (popupHost == nullptr) return;
    const std::int64_t overlap =
        skin == nullptr ? kSubmenuOverlap : scaledRound(kSubmenuOverlap, skin->uiScale);
    // With x 100, width 200 and overlap 3 the child starts at 297. Taking off the frame width
    // lines up its first row with this one if both frames are equal.
    const Pos at{clampToInt(std::int64_t{pos.x} + size.width - overlap),
                 clampToInt(itemTop(index) - frameWidth)};
    // Set before the popup is shown, so code that calls back into this object already finds the
    // row marked as open.
    openSubmenuIndex = index;
    // Held: showing the submenu may run code that edits this menu's items.
    const std::shared_ptr<Menu> submenu = it->submenu;
    // Keeps this popup alive for the update call after the submenu is shown.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    submenu->popupSubmenu(at, popupHost, this, {pos.x, pos.y, size.width, size.height}, skin);
    update();
}

// True means the row has an enabled submenu, even if no child popup came up. In a child without a
// highlight, the step of +1 lands on its first selectable row.
bool MenuPopup::openHighlightedSubmenu() {
    const Menu::Item* it = item(highlightIndex);
    if (it == nullptr || !it->submenu || !it->enabled) return false;
    // Copied first because the item pointer may dangle once openSubmenu has run.
    const std::shared_ptr<Menu> submenu = it->submenu;
    openSubmenu(highlightIndex);
    if (const std::shared_ptr<MenuPopup> child = submenu->shownPopup.lock()) child->moveHighlight(+1);
    return true;
}

void MenuPopup::closeOpenSubmenu() {
    if (openSubmenuIndex == -1) return;
    const Menu::Item* it = item(openSubmenuIndex);
    // Cleared before the calls below, so a nested call returns at once instead of closing the same
    // submenu twice.
    openSubmenuIndex = -1;
    if (it != nullptr && it->submenu) {
        const std::shared_ptr<Menu> submenu = it->submenu;
        PopupHost* popupHost = findPopupHost();
        // Deeper levels are closed before the submenu's own popup.
        submenu->closeSubmenus(popupHost);
        submenu->closePopup(popupHost);
    }
    update();
}

// ---- input --------------------------------------------------------------------------------------------

void MenuPopup::hoverItem(const Pos& p) {
    const int index = itemAt(p);
    // Over a separator, a disabled row or empty space, the highlight and any open submenu stay as
    // they were.
    if (!selectable(index)) return;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    if (index != highlightIndex) {
        highlightIndex = index;
        update();
    }
    if (item(index)->submenu)
        openSubmenu(index);
    else
        closeOpenSubmenu();
}

void MenuPopup::mouseMove(const MouseEvent& event) {
    hoverItem(event.pos);
}

// A press acts like a hover; the choice is made on release, so the pointer can still be dragged to
// another row.
void MenuPopup::mousePress(const MouseEvent& event) {
    if (event.button != 0) return;
    hoverItem(event.pos);
}

void MenuPopup::mouseRelease(const MouseEvent& event) {
    if (event.button != 0) return;
    const int index = itemAt(event.pos);
    if (!selectable(index)) return;
    if (item(index)->submenu) {
        openSubmenu(index);
        return;
    }
    // If finish drops this popup, menuRef goes with it; the local copy holds the Menu until the
    // call returns.
    const std::shared_ptr<Menu> keep = menuRef;
    menu->finish(index, findPopupHost());
}

// Does nothing without a highlight. A submenu row opens its child and does not finish the menu.
void MenuPopup::activateHighlight() {
    const Menu::Item* it = item(highlightIndex);
    if (it == nullptr) return;
    if (it->submenu) {
        openHighlightedSubmenu();
        return;
    }
    const std::shared_ptr<Menu> keep = menuRef;
    menu->finish(highlightIndex, findPopupHost());
}

void MenuPopup::dismiss() {
    if (menu == nullptr) return;
    const std::shared_ptr<Menu> keep = menuRef;
    menu->finish(-1, findPopupHost());
}

void MenuPopup::closeChildSubmenu() {
    // Left closes a submenu popup alone; a first-level popup stays.
    if (parentPopup != nullptr) dismiss();
}

void MenuPopup::keyPress(const KeyEvent& event) {
    switch (event.key) {
    case Key::Up:
        moveHighlight(-1);
        break;
    case Key::Down:
        moveHighlight(+1);
        break;
    case Key::Right:
        openHighlightedSubmenu();
        break;
    case Key::Left:
        closeChildSubmenu();
        break;
    case Key::Enter:
        activateHighlight();
        break;
    case Key::Escape:
        dismiss();
        break;
    default:
        break;
    }
}

bool MenuPopup::canNavigate(int direction) {
    return direction >= kDirectionUp && direction <= kDirectionRight;
}

// A known direction reports true even when the highlight could not move.
bool MenuPopup::navigate(const NavigationEvent& event) {
    switch (event.direction) {
    case kDirectionUp:
        moveHighlight(-1);
        return true;
    case kDirectionDown:
        moveHighlight(+1);
        return true;
    case kDirectionRight:
        openHighlightedSubmenu();
        return true;
    case kDirectionLeft:
        closeChildSubmenu();
        return true;
    default:
        return false;
    }
}

// Reports true even when no row is highlighted.
bool MenuPopup::activate() {
    activateHighlight();
    return true;
}

bool MenuPopup::cancel() {
    dismiss();
    return true;
}

} // namespace wy::ui
