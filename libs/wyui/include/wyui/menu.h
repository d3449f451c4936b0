// A menu: a title and a list of actions, separators and submenus. It is a plain shared object, not a
// widget; a MenuPopup shows it, opened from a menu bar title, a submenu item or at any position.
//
// Titles and texts come already translated. The popup operations close and report: `finished` carries
// the chosen item's index, or -1 when the popup was dismissed, and fires only from finish() and
// submenuFinished(), never when something else closes the popup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/signal.h"

namespace wy::ui {

class MenuPopup;
class PopupHost;
class Skin;
class Widget;

class Menu : public std::enable_shared_from_this<Menu> {
public:
    struct Item {
        // A submenu item shows the submenu's title.
        std::string text;
        // Shown right-aligned, display only: no key binding is made.
        std::string shortcut;
        // An icon of the skin's icon library; empty for none.
        std::string icon;
        bool separator = false;
        // The item can be highlighted and chosen.
        bool enabled = true;
        // Emitted when the item is chosen; null for separators and submenu items.
        std::shared_ptr<Signal<>> triggered;
        std::shared_ptr<Menu> submenu;
    };

    // Create with std::make_shared: the popups and the parent's handler reach the menu through it.
    explicit Menu(const std::string& title);
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    Signal<int> finished;
    std::string title;
    std::vector<Item> items;
    // The popup currently showing the menu; expires when the host drops it.
    std::weak_ptr<MenuPopup> shownPopup;
    // The widget the popup was last opened for: a menu bar, the parent's popup, or null. Not owned.
    Widget* owner = nullptr;
    // The host the popup was last shown through. Not owned.
    PopupHost* host = nullptr;
    // The parent of a submenu; null for a top-level menu. Not owned.
    Menu* parent = nullptr;

    // Appends an action and returns its triggered signal; an empty callback connects nothing.
    std::shared_ptr<Signal<>> addAction(const std::string& text, std::function<void()> callback = {},
                                        const std::string& shortcut = {});
    void addSeparator();
    // Appends a submenu item; the submenu's `finished` reaches submenuFinished of this menu.
    std::shared_ptr<Menu> addMenu(const std::string& title);

    // Shows a popup at a position through the host (nothing without one); a popup shown before is not
    // closed here.
    void popup(Pos at, PopupHost* popupHost, Widget* ownerWidget, Skin* skin, int minimumWidth);
    // Shows this submenu's popup beside the anchor, the parent popup's rectangle.
    void popupSubmenu(Pos at, PopupHost* popupHost, MenuPopup* parentPopup, const Rect& anchor, Skin* skin);
    // Closes the popups of the open submenus, then this menu's own; null means the stored host. No signal.
    void closePopup(PopupHost* popupHost = nullptr);
    // Closes the popups of the open submenus, deepest first.
    void closeSubmenus(PopupHost* popupHost);
    // Closes the popup, then emits the chosen item's triggered (when it has one) and finished with the
    // index; -1 dismisses. Null means the stored host. A slot may destroy the menu.
    void finish(int index, PopupHost* popupHost = nullptr);
    // A submenu's finished: a dismissal leaves this popup open, a choice closes it and reports the
    // submenu's item index.
    void submenuFinished(int itemIndex, int value);
};

} // namespace wy::ui
