/*
 * Holds menus as lists of items and shows them as popups through a PopupHost. popup and
 * popupSubmenu remember the host, the owner and a weak reference to the shown popup, which closing
 * later relies on. finish closes the popup with its submenus, then emits the chosen item's
 * triggered and the menu's finished. A submenu's finished is connected to its parent's
 * submenuFinished, so a choice climbs menu by menu and closes each on the way.
 */
#include "wyui/menu.h"

#include <utility>

#include "wyui/menu_popup.h"
#include "wyui/widget.h"

namespace wy::ui {

Menu::Menu(const std::string& title_) : title(title_) {}

Menu::~Menu() = default;

std::shared_ptr<Signal<>> Menu::addAction(const std::string& text, std::function<void()> callback,
                                          const std::string& shortcut) {
    auto triggered = std::make_shared<Signal<>>();
    if (callback) triggered->connect(std::move(callback));
    Item item;
    item.text = text;
    item.shortcut = shortcut;
    item.triggered = triggered;
    items.push_back(std::move(item));
    // The same signal the item holds, so a caller can connect further slots after the item was
    // added.
    return triggered;
}

void Menu::addSeparator() {
    Item item;
    item.separator = true;
    item.enabled = false;
    items.push_back(std::move(item));
}

std::shared_ptr<Menu> Menu::addMenu(const std::string& title_) {
    auto submenu = std::make_shared<Menu>(title_);
    submenu->parent = this;
    // Taken before the push below, so it is the new item's own position: 2 when two items exist.
    const int index = static_cast<int>(items.size());
    // Weak: the parent owns the submenu through its item, so a strong reference here would be a cycle.
    std::weak_ptr<Menu> self = weak_from_this();
    submenu->finished.connect([self, index](int value) {
        if (const std::shared_ptr<Menu> menu = self.lock()) menu->submenuFinished(index, value);
    });
    Item item;
    item.text = title_;
    item.submenu = submenu;
    items.push_back(std::move(item));
    return submenu;
}

void Menu::popup(Pos at, PopupHost* popupHost, Widget* ownerWidget, Skin* skin, int minimumWidth) {
    if (popupHost == nullptr) return;
    host = popupHost;
    owner = ownerWidget;
    auto shown = std::make_shared<MenuPopup>(this, skin, at, minimumWidth);
    shownPopup = shown;
    // The strong reference moves into the host. If the popup is already gone when showPopup
    // returns, the lock fails and the highlight is not touched.
    const std::weak_ptr<MenuPopup> watch = shown;
    popupHost->showPopup(std::move(shown), ownerWidget, Rect{});
    if (const std::shared_ptr<MenuPopup> p = watch.lock()) p->highlightIndex = -1;
}

void Menu::popupSubmenu(Pos at, PopupHost* popupHost, MenuPopup* parentPopup, const Rect& anchor,
                        Skin* skin) {
    if (popupHost == nullptr) return;
    host = popupHost;
    owner = parentPopup;
    auto shown = std::make_shared<MenuPopup>(this, skin, at, 0);
    shown->parentPopup = parentPopup;
    shownPopup = shown;
    const std::weak_ptr<MenuPopup> watch = shown;
    popupHost->showSubPopup(std::move(shown), parentPopup, anchor);
    if (const std::shared_ptr<MenuPopup> p = watch.lock()) p->highlightIndex = -1;
}

void Menu::closePopup(PopupHost* popupHost) {
    PopupHost* h = popupHost != nullptr ? popupHost : host;
    // Submenus go first, while this menu's popup is still there to drop its link to the open one.
    closeSubmenus(h);
    // Only a popup that is still shown: the host closes by owner, and once this menu's popup is gone the
    // owner's topmost popup may be another menu's.
    if (h != nullptr && !shownPopup.expired()) h->closePopup(owner);
    shownPopup.reset();
}

void Menu::closeSubmenus(PopupHost* popupHost) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Held: closing may run code that edits the items.
        const std::shared_ptr<Menu> submenu = items[i].submenu;
        if (!submenu || submenu->shownPopup.expired()) continue;
        submenu->closeSubmenus(popupHost);
        submenu->closePopup(popupHost);
    }
    if (const std::shared_ptr<MenuPopup> p = shownPopup.lock()) p->closeOpenSubmenu();
}

void Menu::finish(int index, PopupHost* popupHost) {
    const std::shared_ptr<Menu> keep = weak_from_this().lock();
    // Closed before the emissions, so slots run with the menu gone from the screen.
    closePopup(popupHost != nullptr ? popupHost : host);
    std::shared_ptr<Signal<>> triggered;
    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
        const Item& chosen = items[static_cast<std::size_t>(index)];
        // Copied out of the item because a slot may edit the items. A separator, a disabled item,
        // a submenu or an index out of range triggers nothing, but finished is still emitted.
        if (!chosen.separator && chosen.enabled && !chosen.submenu) triggered = chosen.triggered;
    }
    // The emissions hold the signals' cores; `keep` holds the menu when a shared pointer owns it.
    Signal<int> done = finished;
    if (triggered) triggered->emit();
    done.emit(index);
}

void Menu::submenuFinished(int itemIndex, int value) {
    // A negative value means the submenu ended without a choice: this menu stays open and only
    // brings its popup up to date.
    if (value < 0) {
        if (const std::shared_ptr<MenuPopup> p = shownPopup.lock()) p->syncOpenSubmenu();
        return;
    }
    const std::shared_ptr<Menu> keep = weak_from_this().lock();
    closePopup(host);
    Signal<int> done = finished;
    // Passes on its own item's index, not the submenu's value: choosing entry 1 in the submenu at
    // item 3 gives finished(1) there and finished(3) here.
    done.emit(itemIndex);
}

} // namespace wy::ui
