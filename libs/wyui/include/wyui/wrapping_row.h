// A row of a panel that gives way before its buttons do: in a narrow column the items marked to drop
// leave the row (before any other child goes below its preferred width), eliding labels shorten (they grow
// back towards their text when there is room), and when the rest still does not fit, the items from `wrapAt`
// on move to a second row, right-aligned, so that the panel's column never has to scroll sideways to reach a
// button.
#pragma once

#include "wyui/box_layout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wy::ui {

class WrappingRow : public HBoxLayout {
public:
    // Children from this index on form the second row when the row wraps; 0 or past the end: never.
    std::size_t wrapAt = 0;
    // Children that leave the row, all together, when it is too narrow for them at their minimum.
    std::vector<const Widget*> droppable;

    // Rows the last layout used: 1 or 2.
    int rows() const { return rows_; }
    // True when the last layout left the child out of the row.
    bool isDropped(const Widget* child) const;

    void resize(const Size& offered) override;
    // One row at every child's preferred width; as high as the rows the last layout used.
    Size sizeHint() override;
    // The width of the wrapped rows with the droppable children left out.
    Size minimumSizeHint() override;
    void render(IRenderer& renderer, const Rect& clip) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;

private:
    struct Item {
        std::int64_t min = 0;
        std::int64_t pref = 0;
        bool present = false; // takes part in the row (a hidden button takes no room and no gap)
    };
    std::vector<Item> measureItems();
    bool droppableChild(std::size_t i) const;
    // The least width of the children [from, to) in a row, without the droppable ones when asked; with
    // every child but the droppable ones at its preferred width when asked.
    std::int64_t rowMinimum(const std::vector<Item>& items, std::size_t from, std::size_t to,
                            bool withDroppable, bool othersAtPreferred = false) const;
    std::int64_t rowHeight();
    // Lays the children [from, to) out in a row of `width` at `x`, `y`; right-aligned when asked and
    // there is room to spare with nothing to take it.
    void layoutRow(const std::vector<Item>& items, std::size_t from, std::size_t to, bool withDroppable,
                   std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);

    int rows_ = 1;
    std::vector<bool> dropped_;
};

} // namespace wy::ui
