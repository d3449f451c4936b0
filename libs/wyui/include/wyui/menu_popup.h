// The popup widget that shows one Menu: a column of items the user highlights with the pointer or the
// arrow keys and chooses with a click or Enter. Submenus open as further popups beside their item.
#pragma once

#include <cstdint>
#include <memory>

#include "wyui/menu.h"
#include "wyui/widget.h"

namespace wy::ui {

class MenuPopup : public Widget {
public:
    // Fixed size policies. The skin gives the item heights; the host gives the popup its skin later.
    MenuPopup(Menu* shown, Skin* skin, Pos at, std::int32_t minimumWidth);
    ~MenuPopup() override;

    // The menu shown. Not owned through this pointer: menuRef keeps it alive while the popup exists, so
    // a context menu the application dropped right after showing it still works.
    Menu* menu = nullptr;
    std::int32_t itemHeight = 22;     // pixels, non-separator items
    std::int32_t separatorHeight = 9; // pixels
    std::int32_t highlightIndex = -1;
    // The popup is never narrower; 0 for submenus.
    std::int32_t minimumWidth = 0;
    // Inset of the items from the edges, pixels at every scale.
    std::int32_t frameWidth = 1;
    // The parent menu's popup of a submenu popup; null otherwise. Not owned.
    MenuPopup* parentPopup = nullptr;
    // The item whose submenu popup is open; -1 none.
    std::int32_t openSubmenuIndex = -1;
    std::shared_ptr<Menu> menuRef;
    // Pixels the items are scrolled up by, when the menu is taller than the root and was cut to it.
    std::int32_t scrollOffset = 0;

    void moveHighlight(int step);
    void openSubmenu(int index);
    // Opens the highlighted item's submenu with its first selectable item highlighted; false when the
    // highlighted item has no usable submenu.
    bool openHighlightedSubmenu();
    void closeOpenSubmenu();
    // The items' width without the frame.
    std::int32_t contentWidth();

    // ---- queries
    int itemCount() const;
    // Null for an index out of range.
    const Menu::Item* item(int index) const;
    // Whether an item with a submenu exists, and the first index (-1 for none).
    bool firstSubmenuItem(int* index = nullptr) const;
    // Whether a non-separator item with an icon name exists, and the first index (-1 for none).
    bool firstIconItem(int* index = nullptr) const;
    int firstSelectable() const;
    // The search of moveHighlight: from `from` by `step` with wrap-around, at most once per item; `from`
    // when nothing is selectable, -1 for an empty menu.
    int nextSelectable(int from, int step) const;
    // Forgets the open submenu when its popup is gone (or its item has no submenu), with a repaint.
    void syncOpenSubmenu();
    // The item under a point, -1 for none.
    int itemAt(const Pos& p) const;
    // The top of an item, in root coordinates (scrolled).
    std::int64_t itemTop(int index) const;
    // The items' total height and the largest scroll offset the popup's height allows.
    std::int64_t itemsHeight() const;
    std::int32_t maxScroll() const;
    // Scrolls the least that shows the whole item.
    void scrollToItem(int index);

    void paint(IRenderer& renderer) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    // The hint, whatever size is offered, but never taller than the root: the items then scroll.
    void resize(const Size& offered) override;
    // Scrolls a cut menu by three items a notch; false at either end.
    bool wheel(const MouseEvent& event) override;
    Size sizeHint() override;
    void mousePress(const MouseEvent& event) override;
    void mouseRelease(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;
    void keyPress(const KeyEvent& event) override;
    bool canNavigate(int direction) override;
    bool navigate(const NavigationEvent& event) override;
    bool activate() override;
    bool cancel() override;

private:
    bool selectable(int index) const;
    // Pointer over an item: highlight and open or close submenus.
    void hoverItem(const Pos& p);
    void activateHighlight();
    void dismiss();
    void closeChildSubmenu();
    // The padding, icon column and arrow measures of the popup's skin.
    std::int32_t padX() const;
    std::int32_t iconColumnWidth() const;
};

} // namespace wy::ui
