// WrappingRow: a row whose buttons stay in sight in a narrow column.
#include "wyui/wrapping_row.h"

#include <algorithm>

#include "layout_util.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

std::int32_t pixels(std::int32_t styleUnits, const Skin* skin) {
    return detail::styleToPixels(styleUnits, detail::scaleOf(skin));
}

} // namespace

// Looks the child up by position, so the answer dates from the last resize. Before the first
// layout, or for a widget that is not a child, it is false. The second bound matters when children
// were added since dropped_ was filled.
bool WrappingRow::isDropped(const Widget* child) const {
    for (std::size_t i = 0; i < children.size() && i < dropped_.size(); ++i)
        if (children[i].get() == child) return dropped_[i];
    return false;
}

bool WrappingRow::droppableChild(std::size_t i) const {
    return std::find(droppable.begin(), droppable.end(), children[i].get()) != droppable.end();
}

// The preferred width is raised to at least the minimum, so pref - min is never negative where
// layoutRow sums and shares out the growth.
std::vector<WrappingRow::Item> WrappingRow::measureItems() {
    std::vector<Item> items(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        Widget& c = *children[i];
        const Size m = detail::minOf(c);
        const Size p = detail::prefOf(c);
        items[i].min = m.width;
        items[i].pref = std::max(p.width, m.width);
        // A stretch has no width but shares the spare room; a hidden button has none and no gap.
        items[i].present = p.width > 0 || c.horizontalPolicy == SizePolicy::Expanding;
    }
    return items;
}

// Covers the half-open range [from, to) and counts gaps between present items only: minimums of 50
// and 30 with a gap of 4 give 84. With othersAtPreferred the droppable items still count at their
// minimum. An empty range gives 0, because the gap count is held at 0 or more.
std::int64_t WrappingRow::rowMinimum(const std::vector<Item>& items, std::size_t from, std::size_t to,
                                     bool withDroppable, bool othersAtPreferred) const {
    const std::int64_t gap = pixels(spacing, skin);
    std::int64_t width = 0;
    int count = 0;
    for (std::size_t i = from; i < to; ++i) {
        const bool drops = droppableChild(i);
        if (!items[i].present || (!withDroppable && drops)) continue;
        width += othersAtPreferred && !drops ? items[i].pref : items[i].min;
        ++count;
    }
    return width + gap * std::max(count - 1, 0);
}

// Takes the tallest preferred height of all children, dropped ones included, so both rows are
// equally high and dropping a child does not change the height.
std::int64_t WrappingRow::rowHeight() {
    std::int64_t height = 0;
    for (const auto& child : children) height = std::max<std::int64_t>(height, detail::prefOf(*child).height);
    return height;
}

// The height depends on rows_, which resize sets, so it describes the latest layout; the width is
// still that of the box layout's single row.
Size WrappingRow::sizeHint() {
    Size hint = HBoxLayout::sizeHint();
    const std::int64_t rowsHeight = rowHeight() * rows_ + std::int64_t{pixels(spacing, skin)} * (rows_ - 1);
    hint.height = detail::clampToInt(rowsHeight + pixels(margins.top, skin) + pixels(margins.bottom, skin));
    return hint;
}

// The width is that of the wider row after wrapping, without droppable children. A wrapAt of 0 or
// past the last child means no split: the second range is then empty and adds nothing.
Size WrappingRow::minimumSizeHint() {
    const std::vector<Item> items = measureItems();
    const std::size_t split = wrapAt == 0 || wrapAt >= children.size() ? children.size() : wrapAt;
    const std::int64_t width =
        std::max(rowMinimum(items, 0, split, false), rowMinimum(items, split, children.size(), false));
    return {detail::clampToInt(width + pixels(margins.left, skin) + pixels(margins.right, skin)),
            sizeHint().height};
}

void WrappingRow::layoutRow(const std::vector<Item>& items, std::size_t from, std::size_t to,
                            bool withDroppable, std::int64_t x, std::int64_t y, std::int64_t width,
                            std::int64_t height) {
    std::vector<std::int64_t> allotted(children.size(), 0);
    // This can be negative when the row is too narrow; both sharing steps are then skipped and
    // each item in the row keeps its minimum.
    std::int64_t surplus = width - rowMinimum(items, from, to, withDroppable);
    std::int64_t want = 0;
    std::int64_t stretchTotal = 0;
    const auto inRow = [&](std::size_t i) {
        return items[i].present && (withDroppable || !droppableChild(i));
    };
    for (std::size_t i = from; i < to; ++i) {
        if (!inRow(i)) continue;
        allotted[i] = items[i].min;
        want += items[i].pref - items[i].min;
        if (children[i]->horizontalPolicy == SizePolicy::Expanding)
            stretchTotal += std::max<std::int64_t>(children[i]->stretch, 1);
    }
    // Towards the preferred widths first (labels show more of their text), then to what expands.
    if (surplus > 0 && want > 0) {
        // With minimums of 50, preferred widths of 100, no gap and a width of 150, surplus is 50
        // and want is 100, so each of the two items grows by 50 * 50 / 100 = 25 to 75.
        const std::int64_t give = std::min(surplus, want);
        std::int64_t handed = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (!inRow(i) || items[i].pref <= items[i].min) continue;
            const std::int64_t add = (items[i].pref - items[i].min) * give / want;
            allotted[i] += add;
            handed += add;
        }
        // The division rounds down, so a few pixels can be left. They go to items from the left,
        // none past its preferred width: growths of 51 and 52 sharing 102 first get 50 and 51,
        // then the first item gets the last pixel.
        for (std::size_t i = from; i < to && handed < give; ++i) {
            if (!inRow(i) || allotted[i] >= items[i].pref) continue;
            const std::int64_t add = std::min(give - handed, items[i].pref - allotted[i]);
            allotted[i] += add;
            handed += add;
        }
        surplus -= give;
    }
    if (surplus > 0 && stretchTotal > 0) {
        std::int64_t handed = 0;
        std::size_t last = to;
        for (std::size_t i = from; i < to; ++i) {
            if (!inRow(i) || children[i]->horizontalPolicy != SizePolicy::Expanding) continue;
            const std::int64_t add = std::max<std::int64_t>(children[i]->stretch, 1) * surplus / stretchTotal;
            allotted[i] += add;
            handed += add;
            last = i;
        }
        // The last expanding child takes the rounding rest, so the shares add up to the whole
        // surplus.
        if (last != to) allotted[last] += surplus - handed;
    }

    const std::int64_t gap = pixels(spacing, skin);
    std::int64_t cursor = x;
    for (std::size_t i = from; i < to; ++i) {
        Widget& c = *children[i];
        if (!inRow(i)) {
            // An item that was not present to begin with is laid out at zero size too, but does
            // not count as dropped.
            dropped_[i] = items[i].present;
            c.pos = {detail::clampToInt(x), detail::clampToInt(y)};
            c.resize({0, 0});
            // Set after resize because a widget may answer an offer of 0 with a size of its own,
            // as a box layout does by keeping its hint.
            c.size = {0, 0};
            continue;
        }
        const Size p = detail::prefOf(c);
        const std::int64_t cross =
            c.verticalPolicy == SizePolicy::Expanding ? height : std::min<std::int64_t>(p.height, height);
        // The position is set before resize because a nested layout places its children from it.
        // The child may then settle on a smaller size, so the centring offset is applied
        // afterwards as a move.
        c.pos = {detail::clampToInt(cursor), detail::clampToInt(y)};
        c.resize({detail::clampToInt(allotted[i]), detail::clampToInt(cross)});
        const std::int64_t mainOffset = std::max<std::int64_t>(0, (allotted[i] - c.size.width) / 2);
        const std::int64_t crossOffset = std::max<std::int64_t>(0, (height - c.size.height) / 2);
        detail::moveTo(c, {detail::clampToInt(cursor + mainOffset), detail::clampToInt(y + crossOffset)});
        cursor += allotted[i] + gap;
    }
}

void WrappingRow::resize(const Size& offered) {
    const std::vector<Item> items = measureItems();
    dropped_.assign(children.size(), false);
    const std::int64_t left = pixels(margins.left, skin);
    const std::int64_t right = pixels(margins.right, skin);
    const std::int64_t top = pixels(margins.top, skin);
    const Size least = minimumSizeHint();
    const std::int64_t width = std::max<std::int64_t>(offered.width > 0 ? offered.width : sizeHint().width,
                                                      std::max(least.width, minimumSize.width));
    const std::int64_t inner = width - left - right;
    const std::size_t n = children.size();
    const std::size_t split = wrapAt == 0 || wrapAt >= n ? n : wrapAt;

    // The droppable children stay only while everything else keeps its preferred width beside them:
    // the slider goes before a label elides.
    int rows = 1;
    // With no gap, a label preferring 100 and a droppable slider with a minimum of 40 need an
    // inner width of 140; at 139 the slider goes.
    bool firstWithDroppable = rowMinimum(items, 0, n, true, true) <= inner;
    // A second row is the last resort: it is used when the minimums do not fit even without the
    // droppable children, and there is a split point.
    if (!firstWithDroppable && rowMinimum(items, 0, n, false) > inner && split < n) rows = 2;
    if (rows == 2) firstWithDroppable = rowMinimum(items, 0, split, true, true) <= inner;
    // Must be stored before sizeHint is called below, which derives the height from it.
    rows_ = rows;

    const std::int64_t rowH = rowHeight();
    size = {detail::clampToInt(width),
            detail::clampToInt(std::max<std::int64_t>(sizeHint().height, minimumSize.height))};
    if (rows == 1) {
        layoutRow(items, 0, n, firstWithDroppable, pos.x + left, pos.y + top, inner, rowH);
    } else {
        layoutRow(items, 0, split, firstWithDroppable, pos.x + left, pos.y + top, inner, rowH);
        layoutRow(items, split, n, true, pos.x + left, pos.y + top + rowH + pixels(spacing, skin), inner,
                  rowH);
    }
    layoutDirty = false;
}

void WrappingRow::render(IRenderer& renderer, const Rect& clip) {
    if (!detail::renderOwnRect(*this, renderer, clip)) return;
    // Children get the incoming clip, as in any box layout; the dropped ones are not drawn.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (i >= dropped_.size() || !dropped_[i]) children[i]->render(renderer, clip);
}

// Walks backwards so that a later child wins where two overlap. Dropped children are skipped, and
// a point that hits no child belongs to the row itself.
std::shared_ptr<Widget> WrappingRow::childAt(const Pos& p) {
    if (!Widget::contains(p)) return nullptr;
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i < dropped_.size() && dropped_[i]) continue;
        if (!children[i]->contains(p)) continue;
        if (auto hit = children[i]->childAt(p)) return hit;
    }
    return shared_from_this();
}

// Uses the same test as render, so focus cannot land on a child that is not drawn; children added
// since the last resize still count as shown.
void WrappingRow::collectFocusChain(std::vector<Widget*>& chain) {
    for (std::size_t i = 0; i < children.size(); ++i)
        if (i >= dropped_.size() || !dropped_[i]) children[i]->collectFocusChain(chain);
}

} // namespace wy::ui
