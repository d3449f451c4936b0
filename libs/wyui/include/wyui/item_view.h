// Item views: the top-level rows of a model as one vertical list of equal-height rows inside a skinned
// frame, with one current item followed by id across model changes, two scroll bars of the view's own,
// mouse, wheel, keys and directional navigation, and every visible row painted through a delegate.
//
// Model signals only mark the rows dirty; every entry point that reads rows (render, resize, the size
// hints, childAt, pointer, wheel, keys, navigation, activation, scrollToRow, moveCurrent) first re-derives
// the current row. So currentRowChanged may fire while the view paints or is laid out.
//
// Index: AbstractItemView (signals, fields, operations, own virtual operations) · ListView · ListWidget.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/item_delegate.h"
#include "wyui/item_model.h"
#include "wyui/scroll_bar.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

class AbstractItemView : public Widget {
public:
    // ---- signals: emitted after the fields are stored
    // The current row changed or was re-announced; row or -1.
    Signal<int> currentRowChanged;
    // Double click or Enter; the row.
    Signal<int> rowActivated;
    // The current item's id, or -1.
    Signal<int> currentIdChanged;
    // Right after rowActivated, with the row's id, when it has one.
    Signal<int> idActivated;

    // ---- fields
    // Children of the view, placed only by updateScrollBars.
    std::shared_ptr<ScrollBar> vScrollBar;
    std::shared_ptr<ScrollBar> hScrollBar;
    std::shared_ptr<AbstractItemModel> model;
    // The six model connections.
    std::vector<Connection> connections;
    // Made on the first row painted when empty.
    std::shared_ptr<AbstractItemDelegate> delegate;
    std::int32_t currentId = -1;
    // The row the current item had when it was removed.
    std::int32_t pendingRow = -1;
    std::int32_t currentRow = -1;
    // The enabled row under the pointer.
    std::int32_t hoverRow = -1;
    // Offsets in pixels.
    std::int32_t scrollY = 0;
    std::int32_t scrollX = 0;
    bool vScrollVisible = false;
    bool hScrollVisible = false;
    // The model changed: the current row and the bars must be derived again.
    bool rowsDirty = false;
    // 0 as needed, 1 always hidden, 2 always shown.
    std::int32_t vScrollPolicy = 0;
    std::int32_t hScrollPolicy = 0;
    // 0: the user cannot make a row current (activation still works); otherwise one current row.
    std::int32_t selectionMode = 1;
    // Style units.
    std::int32_t rowHeight = 24;
    // Rows in the size hint and in the minimum size hint.
    std::int32_t visibleRows = 8;
    std::int32_t minimumVisibleRows = 2;
    // Pixels, not scaled.
    std::int32_t preferredWidth = 200;
    // Double-click memory.
    std::int32_t lastClickRow = -1;
    double lastClickTime = -1.0;

    // Two left presses on one row less than this apart activate it.
    static constexpr double kDoubleClickSeconds = 0.4;
    // Rows one wheel notch scrolls.
    static constexpr int kWheelRows = 3;

    // Makes the vertical bar, then the horizontal one.
    AbstractItemView();
    // Disconnects the model and the bars.
    ~AbstractItemView() override;

    // ---- operations
    // Drops the old model's connections and the current item (no signal), connects the new one.
    void setModel(std::shared_ptr<AbstractItemModel> newModel);
    // -1: none. A row past the end is stored with id -1.
    void setCurrentRow(int row, bool ensureVisible);
    // The least scrolling that shows the whole row.
    void scrollToRow(int row);
    // Keyboard-style move, skipping disabled rows.
    void moveCurrent(int delta);
    // rowActivated, then idActivated; nothing for a row outside 0 .. rowCount() - 1.
    void activateRow(int row);
    // Where the rows are drawn, root coordinates.
    Rect viewportRect() const;
    void updateScrollBars();
    // Style units; then invalidateLayout and update.
    void setRowHeight(int height);
    // Row height in pixels, at the skin's scale.
    int rowHeightPixels() const;
    // The row under a root point inside the viewport; -1 for none.
    int rowAt(const Pos& p) const;

    // ---- widget operations
    void paint(IRenderer& renderer) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    void resize(const Size& offered) override;
    Size sizeHint() override;
    Size minimumSizeHint() override;
    // Stores the skin in the bars too, without calling their setSkin.
    void setSkin(Skin* newSkin) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void mousePress(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;
    void leave(const Pos& p) override;
    // Not consumed while the vertical bar is hidden or the offset did not move.
    bool wheel(const MouseEvent& event) override;
    void keyPress(const KeyEvent& event) override;
    void focusIn() override;
    void focusOut() override;
    // Up and down only.
    bool canNavigate(int direction) override;
    bool navigate(const NavigationEvent& event) override;
    bool activate() override;
    bool acceptsFocus() override;

    // ---- own virtual operations
    virtual int idAtRow(int row) const;
    virtual int rowOfId(int id) const;
    virtual std::string viewRole() const = 0;
    virtual std::string itemRole() const = 0;
    // The model's top-level rows; 0 without a model.
    virtual int rowCount() const;
    // True without a model, for a row out of range and for a row without id.
    virtual bool isRowEnabled(int row) const;
    // A subclass that picks the new current item when the current one is removed returns true with
    // its id in newId.
    virtual bool currentAfterRemoval(int currentItemId, int parent, int& newId);
    // Called at the end of setModel.
    virtual void modelChanged();
    // Width of the row content for horizontal scrolling; 0.
    virtual int contentWidth() const;
    // A strip above the rows; 0.
    virtual int headerHeight() const;
    // One row's content through the delegate.
    virtual void drawItem(IRenderer& renderer, int row, const Rect& rect, int styleState, int widgetState);
    // True consumes a left press on that row.
    virtual bool itemPressed(int row, const Pos& p);
    // Derives the current row from the current id after model changes.
    virtual void syncCurrent();
    virtual void onModelReset();
    virtual void onRowsInserted(int parent, int first, int last);
    virtual void onRowsAboutToBeRemoved(int parent, int first, int last);
    virtual void onRowsRemoved(int parent, int first, int last);
    virtual void onDataChanged(int a, int b, int c);

protected:
    // syncCurrent once when the rows are dirty.
    void syncPending();
    // The slot of layoutChanged.
    void onLayoutChanged();
    // Keeps the view alive across an emission whose slot may release it; null when not shared.
    std::shared_ptr<Widget> keepAlive();

private:
    // Marks the rows dirty and asks for a new layout and a repaint.
    void markRowsDirty();
    // setCurrentRow's storing and signalling, without the scrolling.
    void storeCurrent(int row, int id, bool ensureVisible);
    // The scrolling step of scrollToRow, without the synchronisation.
    void scrollRowIntoView(int row);
    float scale() const;
    int frameWidth() const;
    int barThickness() const;

    Connection vBarConnection_;
    Connection hBarConnection_;
};

class ListView : public AbstractItemView {
public:
    ~ListView() override;
    // "ListView".
    std::string viewRole() const override;
    // "ListViewItem".
    std::string itemRole() const override;
};

// A list view with its own list model, installed at construction.
class ListWidget : public ListView {
public:
    ListWidget();
    ~ListWidget() override;

    std::shared_ptr<ListModel> listModel;
};

} // namespace wy::ui
