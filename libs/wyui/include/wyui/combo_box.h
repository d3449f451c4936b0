// A box showing one current item out of a list of text items (each with an optional named icon), changed
// through a popup list, the wheel or the keys. currentIndexChanged reports every change of the index,
// activated every choice the user makes, even of the current item, always after currentIndexChanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

class ComboPopup;

class ComboBox : public Widget {
public:
    // Widens to what a layout offers; the height stays at the hint.
    ComboBox();
    // Closes an open list: the list names its box by plain pointer.
    ~ComboBox() override;

    // -1 when the box became empty.
    Signal<int> currentIndexChanged;
    Signal<int> activated;
    // The rows the list shows; the list never scrolls.
    const std::int32_t maxVisibleItems = 10;

    void addItem(const std::string& text);
    void addItem(const std::string& iconName, const std::string& text);
    void addItems(const std::vector<std::string>& texts);
    // The position is clamped to 0 .. count; the current index keeps naming the same item, silently.
    void insertItem(int index, const std::string& text);
    // Out of range: nothing.
    void removeItem(int index);
    // Silent: the index becomes -1 without a signal.
    void clear();
    int count() const { return static_cast<int>(items_.size()); }
    int currentIndex() const { return currentIndex_; }
    // "" out of range.
    std::string itemText(int index) const;
    std::string itemIcon(int index) const;
    // Repaints only: the hint is recomputed at the next layout pass.
    void setItemText(int index, const std::string& text);
    void setItemIcon(int index, const std::string& iconName);
    std::string currentText() const;
    // Clamped into the list; -1 for an empty box. Never emits activated.
    void setCurrentIndex(int index);
    // Closes the list, then for a row of the list makes it current and emits activated.
    void selectFromPopup(int index);
    // Nothing without items or without a popup host on the way up.
    void showPopup();
    void hidePopup();
    // The open list, or null.
    std::shared_ptr<ComboPopup> popup() const { return popup_.lock(); }
    bool popupOpen() const { return !popup_.expired(); }
    bool hovered() const { return hovered_; }

    // ---- measures, pixels
    int iconSize() const;
    int iconSpacing() const;
    bool hasIcons() const;
    // Icon and spacing when any item has an icon, else 0.
    int iconColumnWidth() const;
    // The row height of the list and the width of the arrow column.
    int itemHeight() const;

    void paint(IRenderer& renderer) override;
    void resize(const Size& offered) override;
    // As tall as a push button; 0 × 0 without a skin.
    Size sizeHint() override;
    void mousePress(const MouseEvent& event) override;
    void enter(const Pos& p) override;
    void leave(const Pos& p) override;
    bool wheel(const MouseEvent& event) override;
    // Reaches the box also while the list is open, and then steers the list.
    void keyPress(const KeyEvent& event) override;
    void focusIn() override;
    void focusOut() override;
    bool canNavigate(int direction) override;
    bool navigate(const NavigationEvent& event) override;
    bool activate() override;
    bool acceptsFocus() override;

private:
    // Makes `index` current (emitting when it moved), then emits activated.
    void choose(int index);
    // A target index clamped into the list, -1 for an empty box.
    int clampIndex(std::int64_t index) const;

    std::vector<std::string> items_;
    // One name per item, "" for none; as long as items_.
    std::vector<std::string> icons_;
    std::int32_t currentIndex_ = -1;
    bool hovered_ = false;
    // The list counts as open exactly while this is alive.
    std::weak_ptr<ComboPopup> popup_;
    // The host the open list was shown through: the box may have left its parents by the time it closes.
    PopupHost* shownBy_ = nullptr;
};

// The list a combo box opens, directly below it, shown through the root's popup host, which holds it.
class ComboPopup : public Widget {
public:
    ComboPopup();
    ~ComboPopup() override;

    // The box that opened the list; not owned. The box clears it when it goes first.
    ComboBox* owner = nullptr;
    std::int32_t itemHeight = 20;
    std::int32_t maxVisibleItems = 10;
    // The highlighted row; may lie past the shown rows, where keys and the wheel reach.
    std::int32_t highlighted = -1;
    // The list is at least as wide as the box was when it opened.
    std::int32_t boxWidth = 0;

    // The row under a point, -1 for none.
    int rowAt(const Pos& p) const;
    int count() const;

    void paint(IRenderer& renderer) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    void resize(const Size& offered) override;
    // Rows of up to maxVisibleItems plus a 2-pixel inset above and below.
    Size sizeHint() override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    void mousePress(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;
    bool canNavigate(int direction) override;
    bool navigate(const NavigationEvent& event) override;
    bool activate() override;
    bool cancel() override;
};

} // namespace wy::ui
