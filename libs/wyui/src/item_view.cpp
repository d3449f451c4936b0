/*
 * Shows the rows of a model, tracks one current and one hovered row, and scrolls with two bars
 * that the view places itself. Model changes set rowsDirty; the next geometry, paint or input call
 * goes through syncPending, which finds currentRow again from currentId and refits the bars.
 * scrollX and scrollY are the offsets used for painting and hit testing, and the bars'
 * valueChanged handlers copy user scrolling into them. Signal handlers may change or release the
 * view, so state is stored before a signal goes out. ListView adds role names, and ListWidget a
 * list model of its own.
 */
#include "wyui/item_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "layout_util.h"
#include "skin_internal.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"
#include "wyui/style.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::scaledRound;

constexpr int kFrame = 1;        // style units
constexpr int kBarHalf = 6;      // style units; the bar is two halves, each rounded on its own
constexpr int kNoSkinBar = 12;   // pixels
constexpr int kPolicyHidden = 1; // vScrollPolicy, hScrollPolicy
constexpr int kPolicyShown = 2;  // vScrollPolicy, hScrollPolicy
constexpr int kNavigateUp = 1;   // NavigationEvent direction
constexpr int kNavigateDown = 2; // NavigationEvent direction
constexpr int kLeftButton = 0;   // MouseEvent button

} // namespace

// ---- construction -------------------------------------------------------------------------------------

AbstractItemView::AbstractItemView() {
    vScrollBar = std::make_shared<ScrollBar>(Orientation::Vertical);
    hScrollBar = std::make_shared<ScrollBar>(Orientation::Horizontal);
    adoptChild(*vScrollBar);
    adoptChild(*hScrollBar);
    // Untracked (a weak pointer to the view does not exist yet while it is made): the destructor cuts
    // them, as a bar handed out may outlive the view.
    vBarConnection_ = vScrollBar->valueChanged.connect([this](int v) {
        // Code that stores scrollY before calling setValue ends here without a repaint; wheel and
        // a dragged bar depend on the lines below to move the rows.
        if (v == scrollY) return;
        scrollY = v;
        update();
    });
    hBarConnection_ = hScrollBar->valueChanged.connect([this](int v) {
        if (v == scrollX) return;
        scrollX = v;
        update();
    });
}

AbstractItemView::~AbstractItemView() {
    // The slots capture a bare this and the model is shared, so it may outlive the view and emit
    // later.
    for (const Connection& c : connections) c.disconnect();
    connections.clear();
    vBarConnection_.disconnect();
    hBarConnection_.disconnect();
    releaseChild(*vScrollBar);
    releaseChild(*hScrollBar);
}

std::shared_ptr<Widget> AbstractItemView::keepAlive() {
    // Held as a local by methods that emit, so a handler dropping the last outside reference
    // cannot destroy the view before the method is done. It is null if no shared_ptr owns the
    // view, and then the caller has to keep the view alive.
    return weak_from_this().lock();
}

// ---- measures -----------------------------------------------------------------------------------------

float AbstractItemView::scale() const {
    return detail::scaleOf(skin);
}

int AbstractItemView::rowHeightPixels() const {
    return scaledRound(rowHeight, scale());
}

int AbstractItemView::frameWidth() const {
    return skin == nullptr ? kFrame : scaledRound(kFrame, scale());
}

int AbstractItemView::barThickness() const {
    if (skin == nullptr) return kNoSkinBar;
    // Doubling the rounded half can differ from rounding the whole: at scale 1.1 a half is 6.6,
    // rounded to 7, so the bar is 14 pixels, while 12 * 1.1 would round to 13.
    const int half = scaledRound(kBarHalf, scale());
    return clampToInt(std::int64_t{half} + half);
}

// The area left for rows inside the frame, below the header and beside the shown bars. A 200 by
// 100 view with frame 1, no header and a 12 pixel vertical bar leaves 186 by 98. It reads
// vScrollVisible and hScrollVisible, so it is only current after updateScrollBars; a view too
// small for its frame gets 0, not a negative size.
Rect AbstractItemView::viewportRect() const {
    const std::int64_t f = frameWidth();
    const std::int64_t t = barThickness();
    const std::int64_t h = headerHeight();
    const std::int64_t w = std::int64_t{size.width} - 2 * f - (vScrollVisible ? t : 0);
    const std::int64_t ht = std::int64_t{size.height} - 2 * f - (hScrollVisible ? t : 0) - h;
    return {clampToInt(pos.x + f), clampToInt(pos.y + f + h), clampToInt(std::max<std::int64_t>(0, w)),
            clampToInt(std::max<std::int64_t>(0, ht))};
}

int AbstractItemView::rowAt(const Pos& p) const {
    const Rect v = viewportRect();
    const std::int64_t rowH = rowHeightPixels();
    // Guards the division below; a row height that scales to 0 hits no row.
    if (rowH < 1) return -1;
    if (p.x < v.x || p.y < v.y || p.x >= std::int64_t{v.x} + v.width || p.y >= std::int64_t{v.y} + v.height)
        return -1;
    // With v.y 10, scrollY 30 and 20 pixel rows, a point at y 25 gives (25 - 10 + 30) / 20 = row
    // 2.
    const std::int64_t r = (std::int64_t{p.y} - v.y + scrollY) / rowH;
    return r >= 0 && r < rowCount() ? static_cast<int>(r) : -1;
}

// ---- own virtual operations ---------------------------------------------------------------------------

int AbstractItemView::idAtRow(int row) const {
    // The default mapping shows only the root's direct children, row for row. An override has to
    // keep idAtRow, rowOfId and rowCount in agreement, since syncCurrent and hit testing combine
    // them.
    if (!model || row < 0 || row >= rowCount()) return -1;
    return model->idAt(-1, row);
}

int AbstractItemView::rowOfId(int id) const {
    if (!model || !model->contains(id)) return -1;
    return model->rowOf(id);
}

int AbstractItemView::rowCount() const {
    return model ? model->rowCount(-1) : 0;
}

bool AbstractItemView::isRowEnabled(int row) const {
    // Without a model item behind it a row counts as enabled; only flags lacking kItemEnabled
    // disable it.
    if (!model || row < 0 || row >= rowCount()) return true;
    const int id = idAtRow(row);
    if (id == -1) return true;
    return (model->flags(id) & AbstractItemModel::kItemEnabled) != 0;
}

// Lets a subclass name the id that becomes current when the current item is about to go. False
// leaves the choice to onRowsRemoved, which picks by row position.
bool AbstractItemView::currentAfterRemoval(int, int, int&) {
    return false;
}

// Called by setModel once the new model is connected and before the rows are marked dirty, so a
// subclass can rebuild its own row tables here.
void AbstractItemView::modelChanged() {}

int AbstractItemView::contentWidth() const {
    return 0;
}

int AbstractItemView::headerHeight() const {
    return 0;
}

// Returning true means the press is used up: mousePress then neither selects nor activates the
// row.
bool AbstractItemView::itemPressed(int, const Pos&) {
    return false;
}

void AbstractItemView::drawItem(IRenderer& renderer, int row, const Rect& rect, int styleState,
                                int widgetState) {
    const int id = idAtRow(row);
    if (id == -1) return;
    // Made on first use, so a delegate set earlier is kept and a view that draws no item creates
    // none.
    if (!delegate) delegate = std::make_shared<TextItemDelegate>();
    ItemStyleOption option;
    option.rect = rect;
    option.styleState = styleState;
    option.widgetState = widgetState;
    option.role = itemRole();
    option.styleKey = styleKey(option.role);
    option.alignment = 0;
    // Negative, so TextItemDelegate applies its own scaled default.
    option.padding = -1;
    option.skin = skin;
    delegate->paint(renderer, option, model.get(), id, 0);
}

// ---- model and current row ----------------------------------------------------------------------------

void AbstractItemView::markRowsDirty() {
    // Only notes the change, so a burst of model signals costs one synchronisation at the next
    // syncPending instead of one each.
    rowsDirty = true;
    invalidateLayout();
    update();
}

void AbstractItemView::syncPending() {
    if (!rowsDirty) return;
    // Cleared before the work: syncCurrent emits, and a handler that calls back into the view
    // would otherwise start it again. Rows dirtied by such a handler stay marked for the next
    // call.
    rowsDirty = false;
    syncCurrent();
}

// Makes currentRow follow currentId, which is the lasting reference while a model is set. If id 7
// was at row 3 and two rows were inserted above it, rowOfId now gives 5 and currentRowChanged
// reports 5. Without a model the stored row is kept as long as it lies below rowCount.
void AbstractItemView::syncCurrent() {
    const auto alive = keepAlive();
    const int n = rowCount();
    const int oldRow = currentRow;
    if (model) {
        int row = -1;
        if (currentId != -1) {
            if (!model->contains(currentId))
                currentId = -1;
            else
                row = rowOfId(currentId);
        }
        currentRow = row;
    }
    if (currentRow >= n) currentRow = -1;
    if (hoverRow >= n) hoverRow = -1;
    if (currentRow != oldRow) currentRowChanged.emit(currentRow);
    // Before the first layout there is no size to fit the bars to; resize does it then.
    if (size.width >= 1 && size.height >= 1) updateScrollBars();
}

void AbstractItemView::setModel(std::shared_ptr<AbstractItemModel> newModel) {
    // The old model may live on elsewhere, so its signals have to be cut before the pointer is
    // replaced.
    for (const Connection& c : connections) c.disconnect();
    connections.clear();
    model = std::move(newModel);
    // Cleared without a signal. As currentRow is already -1 when the next syncCurrent compares,
    // that call does not report the loss either.
    currentId = -1;
    currentRow = -1;
    hoverRow = -1;
    if (model) {
        connections.push_back(model->modelReset.connect([this] { onModelReset(); }));
        connections.push_back(
            model->rowsInserted.connect([this](int p, int f, int l) { onRowsInserted(p, f, l); }));
        connections.push_back(model->rowsAboutToBeRemoved.connect(
            [this](int p, int f, int l) { onRowsAboutToBeRemoved(p, f, l); }));
        connections.push_back(
            model->rowsRemoved.connect([this](int p, int f, int l) { onRowsRemoved(p, f, l); }));
        connections.push_back(
            model->dataChanged.connect([this](int a, int b, int c) { onDataChanged(a, b, c); }));
        connections.push_back(model->layoutChanged.connect([this] { onLayoutChanged(); }));
    }
    modelChanged();
    markRowsDirty();
}

void AbstractItemView::onModelReset() {
    const auto alive = keepAlive();
    hoverRow = -1;
    // Nothing was current, so no change is reported.
    if (currentRow == -1 && currentId == -1) {
        markRowsDirty();
        return;
    }
    // Ids from before a reset may name nothing, or something else, so the current item is dropped
    // rather than looked up again. Both fields are cleared before either signal, so a handler sees
    // them agree.
    currentRow = -1;
    currentId = -1;
    markRowsDirty();
    currentRowChanged.emit(-1);
    currentIdChanged.emit(-1);
}

void AbstractItemView::onRowsInserted(int, int, int) {
    markRowsDirty();
}

void AbstractItemView::onDataChanged(int, int, int) {
    markRowsDirty();
}

void AbstractItemView::onLayoutChanged() {
    markRowsDirty();
}

// Runs while the doomed rows still exist, because parentOf and rowOf have to answer for the old
// structure. It decides whether the current item goes with them and, if so, either takes the
// replacement from currentAfterRemoval or leaves its row in pendingRow for onRowsRemoved.
void AbstractItemView::onRowsAboutToBeRemoved(int parent, int first, int last) {
    const auto alive = keepAlive();
    pendingRow = -1;
    if (!model || currentId == -1) return;
    // The current item or its ancestor under `parent`; a model whose parent chain loops is cut off after
    // as many steps as it could hold distinct ids.
    int item = currentId;
    std::int64_t steps = 0;
    // Climbs to the ancestor directly under `parent`, whose row can be compared with first and
    // last. If current item 9 sits under 4 and 4 under the root, removing root rows 1 to 2 tests
    // the row of 4. Reaching -1 means the item lies outside that branch and stays.
    while (item != -1 && model->parentOf(item) != parent) {
        item = model->parentOf(item);
        if (++steps > std::int64_t{1} << 31) return;
    }
    if (item == -1) return;
    const int row = model->rowOf(item);
    // An item that survives needs nothing here: its row may shift, but the later syncCurrent finds
    // it by id.
    if (row < first || row > last) return;

    int newId = -1;
    if (currentAfterRemoval(currentId, parent, newId)) {
        // The subclass's choice is checked against the model, since an id it no longer holds would
        // not survive the next synchronisation.
        if (!model->contains(newId)) newId = -1;
        if (newId == currentId) return;
        currentId = newId;
        markRowsDirty();
        currentIdChanged.emit(newId);
        return;
    }
    // The position is all that remains once the id is gone. It is -1 if the current item had no
    // visible row, and onRowsRemoved then selects nothing.
    pendingRow = currentRow;
    currentRow = -1;
    if (currentId == -1) return;
    currentId = -1;
    markRowsDirty();
    currentIdChanged.emit(-1);
}

void AbstractItemView::onRowsRemoved(int, int, int) {
    const auto alive = keepAlive();
    markRowsDirty();
    if (pendingRow < 0) return;
    const int p = pendingRow;
    pendingRow = -1;
    // Settles rows and bars on the shrunken model first, so the new current row is stored last and
    // not overwritten.
    syncPending();
    const int n = rowCount();
    // Keeps the position, so the row that moved up becomes current. Removing row 4 of five leaves
    // n = 4 and min(4, 3) = 3, the new last row; an empty model gives -1.
    const int row = n == 0 ? -1 : std::min(p, n - 1);
    const int id = idAtRow(row);
    storeCurrent(row, id, false);
}

// The common end of current row changes made by the user, setCurrentRow or a removal. An unchanged
// pair is silent; currentRowChanged also goes out when only the id differs, because another item
// now occupies the row.
void AbstractItemView::storeCurrent(int row, int id, bool ensureVisible) {
    if (row == currentRow && id == currentId) return;
    // Compared before currentId is overwritten below.
    const bool idChanged = id != currentId;
    currentRow = row;
    currentId = id;
    if (ensureVisible) scrollToRow(row);
    update();
    const auto alive = keepAlive();
    currentRowChanged.emit(row);
    if (idChanged) currentIdChanged.emit(id);
}

void AbstractItemView::setCurrentRow(int row, bool ensureVisible) {
    // A negative row clears the current item. A row past the end is stored with id -1, and the
    // next syncCurrent drops it.
    const int id = row >= 0 ? idAtRow(row) : -1;
    storeCurrent(row, id, ensureVisible);
}

void AbstractItemView::activateRow(int row) {
    // A current row stored past the end names no row to activate.
    if (row < 0 || row >= rowCount()) return;
    const auto alive = keepAlive();
    // Read before rowActivated, whose handler may change the model; idActivated thus reports the
    // item that was activated.
    const int id = idAtRow(row);
    rowActivated.emit(row);
    if (id != -1) idActivated.emit(id);
}

void AbstractItemView::moveCurrent(int delta) {
    const int n = rowCount();
    if (n == 0) return;
    int target = 0;
    // The step is clamped to the ends, so PageDown by 10 from row 3 of 8 lands on row 7. With no
    // current row, moving down starts at the first row and moving up at the last.
    if (currentRow >= 0)
        target = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{currentRow} + delta, 0, n - 1));
    else
        target = delta > 0 ? 0 : n - 1;
    // Disabled rows are passed over in the direction of travel. If none is enabled before the end,
    // the current row stays where it is.
    const int stepDir = delta < 0 ? -1 : 1;
    while (target >= 0 && target < n && !isRowEnabled(target)) target += stepDir;
    if (target < 0 || target >= n) return;
    syncPending();
    if (selectionMode == 0) return;
    // The synchronisation above can run handlers that shrink the model, so the target is checked
    // again.
    if (target >= rowCount()) target = -1;
    setCurrentRow(target, true);
}

void AbstractItemView::setRowHeight(int height) {
    rowHeight = height;
    invalidateLayout();
    update();
}

// ---- scrolling ----------------------------------------------------------------------------------------

void AbstractItemView::updateScrollBars() {
    // Works in three steps: choose which bars show, fit each shown bar's place and range, then
    // clamp the offsets to those ranges. viewportRect, and with it painting and hit testing,
    // depends on the flags set here.
    const std::int64_t rowH = rowHeightPixels();
    const std::int64_t contentH = model ? std::int64_t{rowCount()} * rowH : 0;
    const std::int64_t contentW = contentWidth();
    // A disabled view shows its rows from the top without bars.
    if (disabled) {
        vScrollVisible = false;
        hScrollVisible = false;
        scrollY = 0;
        scrollX = 0;
        return;
    }
    const std::int64_t f = frameWidth();
    const std::int64_t t = barThickness();
    const std::int64_t availW = std::max<std::int64_t>(0, std::int64_t{size.width} - 2 * f);
    const std::int64_t availH = std::max<std::int64_t>(0, std::int64_t{size.height} - 2 * f - headerHeight());

    // A fixed policy decides alone; an as-needed bar then loses T of its room to a shown fixed one.
    const bool vFixed = vScrollPolicy == kPolicyHidden || vScrollPolicy == kPolicyShown;
    const bool hFixed = hScrollPolicy == kPolicyHidden || hScrollPolicy == kPolicyShown;
    bool v = vScrollPolicy == kPolicyShown;
    bool h = hScrollPolicy == kPolicyShown;
    if (!vFixed && !hFixed) {
        // Each bar takes room from the other, so one can force the second. With room 200 by 100,
        // 12 pixel bars and content 210 by 95, the width overflows, the horizontal bar cuts the
        // height to 88, and 95 no longer fits: both show.
        v = contentH > availH - (contentW > availW ? t : 0);
        h = contentW > availW - (contentH > availH ? t : 0);
    } else if (!vFixed) {
        v = contentH > availH - (h ? t : 0);
    } else if (!hFixed) {
        h = contentW > availW - (v ? t : 0);
    }
    vScrollVisible = v;
    hScrollVisible = h;
    if (!v && !h) {
        scrollY = 0;
        scrollX = 0;
    }

    // The bars' setters invalidate the layout; the view places its bars itself, so that stops here
    // rather than making the window lay out again at every scroll step.
    const bool wasDirty = layoutDirty;
    layoutDirty = true;
    const std::int32_t step = clampToInt(std::max<std::int64_t>(1, rowH));
    if (v) {
        const std::int64_t barH = std::max<std::int64_t>(0, availH - (h ? t : 0));
        // The furthest offset puts the last row at the bottom edge: content 400 in a bar area of
        // 150 gives 250. Content that fits gives 0.
        const std::int32_t maxY = clampToInt(std::max<std::int64_t>(0, contentH - barH));
        // Taken before the bar is touched, because the calls below can emit valueChanged and
        // overwrite scrollY.
        const std::int32_t y = std::clamp(scrollY, 0, maxY);
        const Rect r{clampToInt(pos.x + std::int64_t{size.width} - f - t),
                     clampToInt(pos.y + f + headerHeight()), clampToInt(t), clampToInt(barH)};
        detail::moveTo(*vScrollBar, {r.x, r.y});
        vScrollBar->resize({r.width, r.height});
        // The bar's own hint may differ from the strip the viewport leaves it.
        vScrollBar->size = {r.width, r.height};
        vScrollBar->setRange(0, maxY);
        vScrollBar->setPageStep(clampToInt(std::max<std::int64_t>(1, barH)));
        vScrollBar->setSingleStep(step);
        // setRange may have clamped the bar's stale value into scrollY.
        scrollY = y;
        vScrollBar->setValue(y);
    } else {
        scrollY = 0;
    }
    if (h) {
        // Same steps as for the vertical bar, with its strip left free so the two do not overlap
        // in the corner.
        const std::int64_t barW = std::max<std::int64_t>(0, availW - (v ? t : 0));
        const std::int32_t maxX = clampToInt(std::max<std::int64_t>(0, contentW - barW));
        const std::int32_t x = std::clamp(scrollX, 0, maxX);
        const Rect r{clampToInt(pos.x + f), clampToInt(pos.y + std::int64_t{size.height} - f - t),
                     clampToInt(barW), clampToInt(t)};
        detail::moveTo(*hScrollBar, {r.x, r.y});
        hScrollBar->resize({r.width, r.height});
        hScrollBar->size = {r.width, r.height};
        hScrollBar->setRange(0, maxX);
        hScrollBar->setPageStep(clampToInt(std::max<std::int64_t>(1, barW)));
        hScrollBar->setSingleStep(step);
        // Stored before setValue, so the handler finds nothing new and asks for no repaint.
        scrollX = x;
        hScrollBar->setValue(x);
    } else {
        scrollX = 0;
    }
    // Puts back the real state, so an invalidation that was pending before is neither lost nor
    // invented.
    layoutDirty = wasDirty;
}

// Moves the offset by the least that shows the whole row. With 20 pixel rows and a height of 100
// at offset 0, row 6 ends at 140, so the offset becomes 40; a row above the viewport is put at its
// top, and a visible one moves nothing. Callers need synchronised rows.
void AbstractItemView::scrollRowIntoView(int row) {
    const Rect v = viewportRect();
    const std::int64_t vh = v.height;
    if (row < 0 || row >= rowCount() || vh < 1) return;
    const std::int64_t rowH = rowHeightPixels();
    const std::int64_t top = std::int64_t{row} * rowH;
    std::int64_t next = scrollY;
    if (top < scrollY)
        next = top;
    else if (top + rowH > scrollY + vh)
        next = top + rowH - vh;
    next = std::clamp<std::int64_t>(next, 0, std::max<std::int64_t>(0, std::int64_t{rowCount()} * rowH - vh));
    if (next == scrollY) return;
    scrollY = clampToInt(next);
    if (vScrollVisible) {
        // Marked dirty for the moment as in updateScrollBars, so the bar's setter does not cause a
        // new layout for a mere scroll.
        const bool wasDirty = layoutDirty;
        layoutDirty = true;
        vScrollBar->setValue(scrollY);
        layoutDirty = wasDirty;
    }
    update();
}

void AbstractItemView::scrollToRow(int row) {
    syncPending();
    scrollRowIntoView(row);
}

// ---- geometry -----------------------------------------------------------------------------------------

Size AbstractItemView::sizeHint() {
    syncPending();
    // At least one row is counted even for visibleRows of 0 or less. Five 20 pixel rows with frame
    // 1 and no header give 5 * 20 + 2 = 102.
    const std::int64_t rows = std::max(1, visibleRows);
    const std::int64_t h =
        rows * rowHeightPixels() + 2 * std::int64_t{frameWidth()} + std::int64_t{headerHeight()};
    return {preferredWidth, clampToInt(h)};
}

Size AbstractItemView::minimumSizeHint() {
    syncPending();
    // The smaller count wins, so the minimum never exceeds the hint.
    const std::int64_t rows = std::max(1, std::min(visibleRows, minimumVisibleRows));
    const std::int64_t h =
        rows * rowHeightPixels() + 2 * std::int64_t{frameWidth()} + std::int64_t{headerHeight()};
    return {preferredWidth, clampToInt(h)};
}

void AbstractItemView::resize(const Size& offered) {
    // Order matters: rows first, then the size, then bars fitted to both. The second syncPending
    // picks up rows dirtied meanwhile, and the current row is scrolled in last, since it needs the
    // final viewport height.
    syncPending();
    Widget::resize(offered);
    updateScrollBars();
    syncPending();
    if (currentRow >= 0 && currentRow < rowCount()) scrollRowIntoView(currentRow);
}

void AbstractItemView::setSkin(Skin* newSkin) {
    skin = newSkin;
    invalidateLayout();
    // Both bars get the skin even while hidden, so one that appears later is drawn and scaled like
    // the view.
    vScrollBar->skin = newSkin;
    vScrollBar->invalidateLayout();
    hScrollBar->skin = newSkin;
    hScrollBar->invalidateLayout();
}

std::shared_ptr<Widget> AbstractItemView::childAt(const Pos& p) {
    syncPending();
    // The bars lie within the view's rectangle and have to be asked first. A hidden bar keeps its
    // last rectangle, so it has to be skipped or it would catch clicks meant for rows.
    if (vScrollVisible)
        if (std::shared_ptr<Widget> hit = vScrollBar->childAt(p)) return hit;
    if (hScrollVisible)
        if (std::shared_ptr<Widget> hit = hScrollBar->childAt(p)) return hit;
    return Widget::childAt(p);
}

void AbstractItemView::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    // The bars hold absolute positions derived from pos, so they have to move along with the view.
    vScrollBar->moveBy(delta);
    hScrollBar->moveBy(delta);
}

// ---- painting -----------------------------------------------------------------------------------------

void AbstractItemView::render(IRenderer& renderer, const Rect& clip) {
    // Done before any drawing, because it may change the current row, the offsets and which bars
    // show.
    syncPending();
    Rect own;
    if (!detail::intersect({pos.x, pos.y, size.width, size.height}, clip, own)) return;
    renderer.pushClip(own.x, own.y, own.width, own.height);
    paint(renderer);
    renderer.popClip();
    // Drawn after the view's own clip is popped and on top of its frame.
    if (vScrollVisible) vScrollBar->render(renderer, clip);
    if (hScrollVisible) hScrollBar->render(renderer, clip);
}

void AbstractItemView::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    int frameState = StyleState::Normal;
    if (disabled)
        frameState = StyleState::Disabled;
    else if (hasFocus && (focusState == 2 || focusState == 3))
        frameState = StyleState::Focus;
    const std::string view = viewRole();
    skin->drawRole(renderer, view, frameState, pos, size, styleKey(view));

    const Rect v = viewportRect();
    if (v.width < 1 || v.height < 1) return;
    renderer.pushClip(v.x, v.y, v.width, v.height);
    const std::int64_t n = rowCount();
    const std::int64_t rowH = rowHeightPixels();
    std::int64_t first = 0, last = n - 1;
    if (rowH >= 1) {
        // Only rows touching the viewport are drawn: offset 30, height 100 and 20 pixel rows give
        // first 30 / 20 = 1 and last 130 / 20 = 6. A last row that starts exactly at the bottom
        // edge is cut by the clip.
        first = std::max<std::int64_t>(0, scrollY / rowH);
        last = std::min<std::int64_t>(n - 1, (std::int64_t{scrollY} + v.height) / rowH);
    }
    // Items start scrollX to the left of the viewport, so the width has to grow by as much to
    // reach its right edge.
    const std::int64_t itemWidth = std::max<std::int64_t>(std::int64_t{v.width} + scrollX, contentWidth());
    const std::string item = itemRole();
    const std::string itemKey = styleKey(item);
    for (std::int64_t r = first; r <= last; ++r) {
        const int row = static_cast<int>(r);
        const std::int32_t y = clampToInt(std::int64_t{v.y} + r * rowH - scrollY);
        int styleState = StyleState::Normal;
        int widgetState = WidgetState::Normal;
        // The first match wins: a disabled row shows neither selection nor hover, and the current
        // row keeps its look under the pointer.
        if (!isRowEnabled(row)) {
            styleState = StyleState::Disabled;
            widgetState = WidgetState::Disabled;
        } else if (row == currentRow) {
            styleState = StyleState::Checked;
            widgetState = WidgetState::Pressed;
        } else if (row == hoverRow) {
            styleState = StyleState::Hover;
            widgetState = WidgetState::Hover;
        }
        const std::int32_t h = clampToInt(rowH);
        // The background spans the visible width and ignores scrollX, while the item rectangle
        // below shifts with it.
        if (styleState != StyleState::Normal)
            skin->drawRole(renderer, item, styleState, {v.x, y}, {v.width, h}, itemKey);
        drawItem(renderer, row, Rect{clampToInt(std::int64_t{v.x} - scrollX), y, clampToInt(itemWidth), h},
                 styleState, widgetState);
    }
    renderer.popClip();
}

// ---- input --------------------------------------------------------------------------------------------

void AbstractItemView::mousePress(const MouseEvent& event) {
    // Rows have to be current before rowAt turns the point into one.
    syncPending();
    if (event.button != kLeftButton) return;
    const int row = rowAt(event.pos);
    if (row < 0) return;
    // Asked before the enabled test, so a subclass can react to a press on a disabled row too.
    if (itemPressed(row, event.pos)) return;
    if (!isRowEnabled(row)) return;
    const auto alive = keepAlive();
    // No scrolling here, so the row stays under the pointer for a second click.
    if (selectionMode != 0) setCurrentRow(row, false);
    // Two presses on one row within kDoubleClickSeconds activate it. Forgetting the row afterwards
    // makes a third quick press start a new pair instead of activating again.
    if (row == lastClickRow && event.time - lastClickTime < kDoubleClickSeconds) {
        lastClickRow = -1;
        activateRow(row);
    } else {
        lastClickRow = row;
        lastClickTime = event.time;
    }
}

void AbstractItemView::mouseMove(const MouseEvent& event) {
    syncPending();
    int row = rowAt(event.pos);
    // A disabled row counts as no row, so passing over it clears the highlight.
    if (row >= 0 && !isRowEnabled(row)) row = -1;
    if (row == hoverRow) return;
    hoverRow = row;
    update();
}

void AbstractItemView::leave(const Pos&) {
    if (hoverRow == -1) return;
    hoverRow = -1;
    update();
}

bool AbstractItemView::wheel(const MouseEvent& event) {
    syncPending();
    if (!vScrollVisible) return false;
    const std::int32_t before = scrollY;
    const float amount = static_cast<float>(kWheelRows * rowHeightPixels()) * event.wheelDelta;
    // A positive delta scrolls towards the top. A non-finite amount becomes 0, and the clamp keeps
    // the cast defined; its upper bound is the largest float below 2^31.
    const std::int64_t step =
        std::isfinite(amount) ? static_cast<std::int64_t>(std::clamp(amount, -2147483648.0f, 2147483520.0f))
                              : 0;
    const bool wasDirty = layoutDirty;
    layoutDirty = true;
    // scrollY is not written here: the bar's valueChanged handler does it, and the comparison
    // below depends on that to tell whether anything moved.
    vScrollBar->setValue(clampToInt(std::int64_t{scrollY} - step));
    layoutDirty = wasDirty;
    return scrollY != before;
}

void AbstractItemView::keyPress(const KeyEvent& event) {
    syncPending();
    const auto alive = keepAlive();
    const int n = rowCount();
    // The number of whole rows in the viewport: height 105 with 20 pixel rows gives 5. Both lower
    // bounds of 1 matter, one against division by 0 and one so that a page still moves.
    const auto page = [this] { return std::max(1, viewportRect().height / std::max(1, rowHeightPixels())); };
    switch (event.key) {
    case Key::Up:
        moveCurrent(-1);
        break;
    case Key::Down:
        moveCurrent(1);
        break;
    case Key::PageUp:
        moveCurrent(-page());
        break;
    case Key::PageDown:
        moveCurrent(page());
        break;
    case Key::Home:
        // Home and End bypass moveCurrent, so they test for an empty view and for selectionMode
        // themselves.
        if (n > 0 && selectionMode != 0) setCurrentRow(0, true);
        break;
    case Key::End:
        if (n > 0 && selectionMode != 0) setCurrentRow(std::max(0, n - 1), true);
        break;
    case Key::Enter:
        if (currentRow >= 0) activateRow(currentRow);
        break;
    default:
        break;
    }
}

void AbstractItemView::focusIn() {
    hasFocus = true;
    update();
}

void AbstractItemView::focusOut() {
    hasFocus = false;
    update();
}

bool AbstractItemView::canNavigate(int direction) {
    // Has to name the same directions that navigate handles.
    return direction == kNavigateUp || direction == kNavigateDown;
}

bool AbstractItemView::navigate(const NavigationEvent& event) {
    syncPending();
    if (event.direction == kNavigateUp) {
        moveCurrent(-1);
        // Reported as handled even if the current row is already at the end and stays put.
        return true;
    }
    if (event.direction == kNavigateDown) {
        moveCurrent(1);
        return true;
    }
    return false;
}

bool AbstractItemView::activate() {
    syncPending();
    // False tells the caller that nothing is current and the request was not used.
    if (currentRow == -1) return false;
    activateRow(currentRow);
    return true;
}

bool AbstractItemView::acceptsFocus() {
    return !disabled;
}

// ---- ListView, ListWidget -----------------------------------------------------------------------------

ListView::~ListView() = default;

std::string ListView::viewRole() const {
    return "ListView";
}

std::string ListView::itemRole() const {
    return "ListViewItem";
}

ListWidget::ListWidget() : listModel(std::make_shared<ListModel>()) {
    // The base keeps a second reference to the same model, so changes made through listModel reach
    // the view by signal.
    setModel(listModel);
}

ListWidget::~ListWidget() {
    listModel.reset();
}

} // namespace wy::ui
