/*
 * Places child widgets in a grid of rows and columns, where a child may cover several cells, and
 * derives the grid's own size from them. Adding a child, or setting a stretch or minimum, enlarges
 * the grid as needed and invalidates the layout. sizeHint solves the two axes separately for a
 * pixel length per row and column; resize solves them again, shares out the spare length and hands
 * every child its cell. Minimums, margins and spacings are stored in style units and turned into
 * pixels at the skin's scale while solving. Child positions are absolute, so moving the grid moves
 * its children too.
 */
#include "wyui/grid_layout.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "layout_util.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

// Shares `available` over the entries: the spare length goes by stretch, or evenly when no entry has one.
// Never below pref.
std::vector<std::int64_t> distribute(std::int64_t available, const std::vector<std::int64_t>& pref,
                                     const std::vector<int>& stretch) {
    // Entries start at their preferred length and can only gain, so when space is short they stay
    // as they are and together run past `available`. `stretch` must have an entry for each one in
    // `pref`; growTo keeps the two the same length.
    std::vector<std::int64_t> result = pref;
    const std::int64_t extra = available - std::accumulate(pref.begin(), pref.end(), std::int64_t{0});
    if (extra <= 0 || result.empty()) return result;
    const std::int64_t total = std::accumulate(stretch.begin(), stretch.end(), std::int64_t{0});
    // Even split, with the units left over going one each to the first entries: lengths 10 and 20
    // in 37 leave 7 spare and become 14 and 23.
    if (total <= 0) {
        const auto n = static_cast<std::int64_t>(result.size());
        for (std::int64_t i = 0; i < n; ++i)
            result[static_cast<std::size_t>(i)] += extra / n + (i < extra % n ? 1 : 0);
        return result;
    }
    // Each share is cut to a whole unit, so the sum can fall short of `extra` and the last
    // stretched entry takes the rest. With 10 spare and stretches 1, 1, 1 the shares are 3, 3 and
    // 4.
    std::int64_t handed = 0;
    // Starts as an index past the end; a total above 0 means at least one stretch is positive, so
    // the loop replaces it before it is used.
    std::size_t last = result.size();
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (stretch[i] <= 0) continue;
        const std::int64_t add = std::int64_t{stretch[i]} * extra / total;
        result[i] += add;
        handed += add;
        last = i;
    }
    result[last] += extra - handed;
    return result;
}

// Raises the entries from `first` on, k of them, by `deficit` handed out one unit at a time from the first.
void spread(std::vector<std::int64_t>& values, std::size_t first, std::size_t k, std::int64_t deficit) {
    // k must not be 0, as it divides; solveAxis passes spans of 2 or more. A deficit of 5 over
    // three entries raises them by 2, 2 and 1.
    const auto kk = static_cast<std::int64_t>(k);
    for (std::size_t j = 0; j < k; ++j)
        values[first + j] += deficit / kk + (static_cast<std::int64_t>(j) < deficit % kk ? 1 : 0);
}

} // namespace

GridLayout::GridLayout() {
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Expanding;
}

// Children are held by shared_ptr and may outlive the grid, so each is released while `items`
// still holds it.
GridLayout::~GridLayout() {
    for (const GridItem& item : items) releaseChild(*item.widget);
}

// Enlarges the grid to at least the given counts and never shrinks it; passing 0 leaves that axis
// alone. The stretch and minimum vectors are resized together with the count, which is what lets
// solveAxis and distribute index them by row or column. New entries are 0.
void GridLayout::growTo(std::int64_t rows, std::int64_t columns) {
    if (rows > rowCount) {
        rowCount = detail::clampToInt(rows);
        rowStretch.resize(static_cast<std::size_t>(rowCount), 0);
        rowMinimumHeight.resize(static_cast<std::size_t>(rowCount), 0);
    }
    if (columns > columnCount) {
        columnCount = detail::clampToInt(columns);
        columnStretch.resize(static_cast<std::size_t>(columnCount), 0);
        columnMinimumWidth.resize(static_cast<std::size_t>(columnCount), 0);
    }
}

// Out-of-range input is corrected rather than refused: negative positions become 0 and spans below
// 1 become 1. A widget at row 2, column 0 spanning 1 by 3 needs a grid of at least 3 rows and 3
// columns. Cells are not checked for being taken, so items may overlap.
void GridLayout::addWidget(std::shared_ptr<Widget> widget, int row, int column, int rowSpan, int columnSpan) {
    if (!widget) return;
    row = std::max(row, 0);
    column = std::max(column, 0);
    rowSpan = std::max(rowSpan, 1);
    columnSpan = std::max(columnSpan, 1);
    // The sums are made in 64 bits, because a large row plus its span could overflow int.
    growTo(std::int64_t{row} + rowSpan, std::int64_t{column} + columnSpan);
    adoptChild(*widget);
    // Must come before the push below, which moves the pointer out of `widget`. Without a skin of
    // its own the grid leaves the child's skin as it is.
    if (skin != nullptr) widget->setSkin(skin);
    items.push_back({std::move(widget), row, column, rowSpan, columnSpan});
    invalidateLayout();
}

// Naming a column past the end creates it and those before it, even with no widget inside; their
// gaps then count in sizeHint. Negative stretches become 0, so distribute never sees one.
// setRowStretch does the same for rows.
void GridLayout::setColumnStretch(int column, int value) {
    column = std::max(column, 0);
    growTo(0, std::int64_t{column} + 1);
    columnStretch[static_cast<std::size_t>(column)] = std::max(value, 0);
    invalidateLayout();
}

void GridLayout::setRowStretch(int row, int value) {
    row = std::max(row, 0);
    growTo(std::int64_t{row} + 1, 0);
    rowStretch[static_cast<std::size_t>(row)] = std::max(value, 0);
    invalidateLayout();
}

// A floor in style units, applied by solveAxis even to a column without widgets. Like the stretch
// setters it can enlarge the grid.
void GridLayout::setColumnMinimumWidth(int column, int width) {
    column = std::max(column, 0);
    growTo(0, std::int64_t{column} + 1);
    columnMinimumWidth[static_cast<std::size_t>(column)] = std::max(width, 0);
    invalidateLayout();
}

void GridLayout::setRowMinimumHeight(int row, int height) {
    row = std::max(row, 0);
    growTo(std::int64_t{row} + 1, 0);
    rowMinimumHeight[static_cast<std::size_t>(row)] = std::max(height, 0);
    invalidateLayout();
}

void GridLayout::setContentsMargins(int left, int top, int right, int bottom) {
    margins = {left, top, right, bottom};
    invalidateLayout();
}

void GridLayout::setHorizontalSpacing(int value) {
    horizontalSpacing = value;
    invalidateLayout();
}

void GridLayout::setVerticalSpacing(int value) {
    verticalSpacing = value;
    invalidateLayout();
}

void GridLayout::draw(const PaintContext& context) {
    if (panel && skin != nullptr) skin->drawPanel(*context.renderer, pos, size);
}

// Children are drawn after the grid and in the order they were added, so a later one covers an
// earlier one. childAt walks the other way to match. When renderOwnRect declines, the children are
// skipped as well.
void GridLayout::render(IRenderer& renderer, const Rect& clip) {
    if (!detail::renderOwnRect(*this, renderer, clip)) return;
    for (const GridItem& item : items) item.widget->render(renderer, clip);
}

bool GridLayout::isPanel() {
    return panel;
}

// Finds the lengths of all columns, or all rows, in pixels and without gaps. The set minimums come
// first, then children in a single cell, then spanning children, which add only what the tracks
// under them still lack. `min` is built from the sizes set on the children and `pref` from their
// hints too; callers here read `pref`, which `min` reaches through the last step.
GridLayout::Solution GridLayout::solveAxis(bool horizontal) {
    const float s = detail::scaleOf(skin);
    const std::size_t count = static_cast<std::size_t>(horizontal ? columnCount : rowCount);
    const std::vector<int>& minimums = horizontal ? columnMinimumWidth : rowMinimumHeight;
    const std::int64_t g = detail::styleToPixels(horizontal ? horizontalSpacing : verticalSpacing, s);
    Solution out{std::vector<std::int64_t>(count, 0), std::vector<std::int64_t>(count, 0)};
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t m = detail::styleToPixels(minimums[i], s);
        out.pref[i] = std::max(out.pref[i], m);
        out.min[i] = std::max(out.min[i], m);
    }
    // Each child is measured once; minimumSizeHint plays no part in the grid.
    struct Measure {
        std::int64_t fieldLen;
        std::int64_t hintLen;
    };
    std::vector<Measure> measures(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        Widget& w = *items[k].widget;
        const Size hint = w.sizeHint();
        // fieldLen is the larger of the child's set minimum and preferred size. hintLen is never
        // below it, so a child with a small hint still gets the size set on it.
        const std::int64_t fieldLen = horizontal ? std::max(w.minimumSize.width, w.preferredSize.width)
                                                 : std::max(w.minimumSize.height, w.preferredSize.height);
        measures[k] = {fieldLen, std::max<std::int64_t>(fieldLen, horizontal ? hint.width : hint.height)};
    }
    const auto indexOf = [horizontal](const GridItem& item) {
        return static_cast<std::size_t>(horizontal ? item.column : item.row);
    };
    const auto spanOf = [horizontal](const GridItem& item) {
        return static_cast<std::size_t>(horizontal ? item.columnSpan : item.rowSpan);
    };
    // Single cells go before spans; otherwise a span would be spread over tracks that a single
    // cell fills anyway, and the grid would come out too large.
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (spanOf(items[k]) != 1) continue;
        const std::size_t i = indexOf(items[k]);
        out.pref[i] = std::max(out.pref[i], measures[k].hintLen);
        out.min[i] = std::max(out.min[i], measures[k].fieldLen);
    }
    // Spans are taken in the order they were added, and each sees the lengths already raised by
    // those before it. The gaps it covers count towards its length: tracks of 30 and 40 with a gap
    // of 5 give 75, so a hint of 100 leaves 25 to spread, making 43 and 52.
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::size_t span = spanOf(items[k]);
        if (span < 2) continue;
        const std::size_t i = indexOf(items[k]);
        const std::int64_t gaps = g * static_cast<std::int64_t>(span - 1);
        const std::int64_t havePref =
            std::accumulate(out.pref.begin() + static_cast<std::ptrdiff_t>(i),
                            out.pref.begin() + static_cast<std::ptrdiff_t>(i + span), std::int64_t{0}) +
            gaps;
        if (measures[k].hintLen > havePref) spread(out.pref, i, span, measures[k].hintLen - havePref);
        const std::int64_t haveMin =
            std::accumulate(out.min.begin() + static_cast<std::ptrdiff_t>(i),
                            out.min.begin() + static_cast<std::ptrdiff_t>(i + span), std::int64_t{0}) +
            gaps;
        if (measures[k].fieldLen > haveMin) spread(out.min, i, span, measures[k].fieldLen - haveMin);
    }
    // The two lists are spread separately, so `min` can end up above `pref` in one track. Take a
    // gap of 0, a single cell with hint 50 and no set size in column 0, and a child spanning both
    // columns with 60 for both lengths: `pref` becomes 55 and 5, `min` 30 and 30, and the result
    // is 55 and 30.
    for (std::size_t i = 0; i < count; ++i) out.pref[i] = std::max(out.pref[i], out.min[i]);
    return out;
}

Size GridLayout::sizeHint() {
    const float s = detail::scaleOf(skin);
    const Solution columns = solveAxis(true);
    const Solution rows = solveAxis(false);
    std::int64_t width = std::accumulate(columns.pref.begin(), columns.pref.end(), std::int64_t{0});
    std::int64_t height = std::accumulate(rows.pref.begin(), rows.pref.end(), std::int64_t{0});
    // The test keeps a grid without columns from adding minus one gap. The gap is turned into
    // pixels before it is multiplied, as in resize, so both count the same length.
    if (columnCount >= 2)
        width += std::int64_t{detail::styleToPixels(horizontalSpacing, s)} * (columnCount - 1);
    if (rowCount >= 2) height += std::int64_t{detail::styleToPixels(verticalSpacing, s)} * (rowCount - 1);
    return detail::withMargins(width, height, margins, s);
}

void GridLayout::resize(const Size& offered) {
    // Unlike a box, a grid never shrinks below its hint.
    const Size hint = sizeHint();
    size = detail::ownSizeNeverBelowHint(*this, hint, offered);
    // With nothing to place, the size set above is the whole layout.
    if (items.empty() || rowCount == 0 || columnCount == 0) {
        layoutDirty = false;
        return;
    }

    const float s = detail::scaleOf(skin);
    const std::int64_t qL = detail::styleToPixels(margins.left, s);
    const std::int64_t qT = detail::styleToPixels(margins.top, s);
    const std::int64_t qR = detail::styleToPixels(margins.right, s);
    const std::int64_t qB = detail::styleToPixels(margins.bottom, s);
    const std::int64_t hGap = detail::styleToPixels(horizontalSpacing, s);
    const std::int64_t vGap = detail::styleToPixels(verticalSpacing, s);
    const Solution columns = solveAxis(true);
    const Solution rows = solveAxis(false);
    // What is left for the tracks once margins and gaps are taken off; distribute adds the surplus
    // over the preferred lengths.
    const std::int64_t availW = size.width - qL - qR - hGap * (columnCount - 1);
    const std::int64_t availH = size.height - qT - qB - vGap * (rowCount - 1);
    const std::vector<std::int64_t> widths = distribute(availW, columns.pref, columnStretch);
    const std::vector<std::int64_t> heights = distribute(availH, rows.pref, rowStretch);

    // Track starts relative to the content corner, with one extra entry for the end. Each step
    // includes the gap after the track, so widths 40 and 60 with a gap of 5 give 0, 45 and 110. A
    // child over both columns is then 110 - 5 - 0 = 105 wide. A negative spacing could push a span
    // below zero, hence the floor at 0.
    std::vector<std::int64_t> x(widths.size() + 1, 0), y(heights.size() + 1, 0);
    for (std::size_t c = 0; c < widths.size(); ++c) x[c + 1] = x[c] + widths[c] + hGap;
    for (std::size_t r = 0; r < heights.size(); ++r) y[r + 1] = y[r] + heights[r] + vGap;

    for (const GridItem& item : items) {
        Widget& w = *item.widget;
        const auto column = static_cast<std::size_t>(item.column);
        const auto row = static_cast<std::size_t>(item.row);
        // A spanning cell includes the gaps it covers.
        const std::int64_t cellW = std::max<std::int64_t>(
            x[column + static_cast<std::size_t>(item.columnSpan)] - hGap - x[column], 0);
        const std::int64_t cellH =
            std::max<std::int64_t>(y[row + static_cast<std::size_t>(item.rowSpan)] - vGap - y[row], 0);
        const std::int64_t cellX = pos.x + qL + x[column];
        const std::int64_t cellY = pos.y + qT + y[row];
        // The position must be set before resize, because a child that is itself a layout places
        // its own children from `pos` while it is resized.
        w.pos = {detail::clampToInt(cellX), detail::clampToInt(cellY)};
        w.resize({detail::clampToInt(cellW), detail::clampToInt(cellH)});
        std::int64_t finalX = cellX, finalY = cellY;
        // The child's size is known only after its resize. One that stayed smaller than its cell
        // and whose policy keeps its size is centred: 60 in a cell of 100 moves by 20. Otherwise
        // it stays at the cell's start.
        if (w.size.width < cellW && detail::keepsSize(w.horizontalPolicy))
            finalX += (cellW - w.size.width) / 2;
        if (w.size.height < cellH && detail::keepsSize(w.verticalPolicy))
            finalY += (cellH - w.size.height) / 2;
        // Goes through moveTo rather than writing `pos`, since the child's own children have been
        // placed by now and have to move along.
        detail::moveTo(w, {detail::clampToInt(finalX), detail::clampToInt(finalY)});
    }
    layoutDirty = false;
}

void GridLayout::setSkin(Skin* newSkin) {
    Widget::setSkin(newSkin);
    for (const GridItem& item : items) item.widget->setSkin(newSkin);
}

// Tries the topmost child first. A child that contains the point but returns no hit lets the
// search go on to those below it, and the grid itself is the answer when none claims it.
// shared_from_this needs the grid to be held by a shared_ptr.
std::shared_ptr<Widget> GridLayout::childAt(const Pos& p) {
    if (!contains(p)) return nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->widget->contains(p)) continue;
        if (auto hit = it->widget->childAt(p)) return hit;
    }
    return shared_from_this();
}

// Positions are absolute, so the children take the same shift and no new layout is needed.
void GridLayout::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    for (const GridItem& item : items) item.widget->moveBy(delta);
}

void GridLayout::collectFocusChain(std::vector<Widget*>& chain) {
    // Row by row, left to right; equal cells keep the order they were added in.
    std::vector<const GridItem*> ordered;
    ordered.reserve(items.size());
    for (const GridItem& item : items) ordered.push_back(&item);
    // Sorts pointers, not `items`, whose order decides what is drawn on top. Items added at (1,0),
    // (0,1) and (0,0) are visited as (0,0), (0,1), (1,0); spans play no part.
    std::stable_sort(ordered.begin(), ordered.end(), [](const GridItem* a, const GridItem* b) {
        return a->row != b->row ? a->row < b->row : a->column < b->column;
    });
    for (const GridItem* item : ordered) item->widget->collectFocusChain(chain);
}

} // namespace wy::ui
