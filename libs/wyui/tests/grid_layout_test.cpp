/*
 * Exercises the grid layout by filling small grids with probe widgets, resizing them and comparing
 * positions, sizes and size hints with hand-worked numbers. The probes stand in for real widgets:
 * their preferred size, hint, minimum, maximum and policies are set directly, and a shared log
 * records the calls the grid makes on them. Column widths are read back from the probes placed in
 * them, so a resize has to come before those checks. Several tests resize to zero on purpose,
 * since a grid never shrinks below its hint and so lands on its natural size.
 */
#include "wyui/grid_layout.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using test::FakeSkin;
using test::ProbeLog;
using test::ProbeWidget;
using ::testing::ElementsAre;

// The size goes into the stored preferredSize; tests that want the widget's own size hint to drive
// the layout set `hint` on the returned probe instead.
std::shared_ptr<ProbeWidget> cell(const std::string& name, Size pref, const std::shared_ptr<ProbeLog>& log) {
    auto p = std::make_shared<ProbeWidget>(name, log);
    p->preferredSize = pref;
    return p;
}

// A grid without margins or spacing.
std::shared_ptr<GridLayout> bareGrid() {
    auto grid = std::make_shared<GridLayout>();
    // A new grid starts with 4 pixels for each of these; zeroing them lets the expected column
    // widths add up to the grid's width with nothing in between.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    return grid;
}

TEST(GridLayout, StartsWithTheDocumentedValues) {
    auto grid = std::make_shared<GridLayout>();
    EXPECT_EQ(grid->rowCount, 0);
    EXPECT_EQ(grid->columnCount, 0);
    EXPECT_EQ(grid->margins, (Margins{4, 4, 4, 4}));
    EXPECT_EQ(grid->horizontalSpacing, 4);
    EXPECT_EQ(grid->verticalSpacing, 4);
    EXPECT_TRUE(grid->isPanel());
    EXPECT_EQ(grid->verticalPolicy, SizePolicy::Expanding);
    // With no rows or columns only the margins count, 4 + 4 each way; spacing would appear only
    // between columns or rows.
    EXPECT_EQ(grid->sizeHint(), (Size{8, 8}));
}

// Spare width is the grid's width less the preferred widths. At 250 with prefs 100 and 50 it is
// 100: without stretch each column gets 50, while stretches 1 and 2 give 100 / 3 = 33 to the first
// and the remaining 67 to the second. Rounding leftovers are handled differently in the two modes:
// one pixel each to the first columns in an even split, all to the last stretched column
// otherwise.
TEST(GridLayout, DistributesSpareWidthEvenlyOrByStretch) {
    struct Case {
        const char* name;
        std::vector<int> prefs;
        std::vector<int> stretches;
        int width;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"even split", {100, 50}, {0, 0}, 250, {150, 100}},
        {"the first entries take the odd pixels", {100, 50}, {0, 0}, 251, {151, 100}},
        {"stretch on the second only", {100, 50}, {0, 1}, 250, {100, 150}},
        {"stretches 1 and 2, the rest to the last stretched", {100, 50}, {1, 2}, 250, {133, 117}},
        {"the rest goes to the last stretched entry, not the last entry",
         {0, 0, 0},
         {1, 1, 0},
         101,
         {50, 51, 0}},
        {"empty columns share the even split", {0, 0, 0}, {0, 0, 0}, 10, {4, 3, 3}},
        {"never below the prefs", {100, 50}, {1, 1}, 120, {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<ProbeLog>();
        auto grid = bareGrid();
        for (std::size_t i = 0; i < c.prefs.size(); ++i) {
            grid->setColumnStretch(static_cast<int>(i), c.stretches[i]);
            // A pref of 0 leaves the column without a widget in row 0, which is how the
            // empty-column cases arise.
            if (c.prefs[i] > 0)
                grid->addWidget(cell("c" + std::to_string(i), {c.prefs[i], 10}, log), 0, static_cast<int>(i));
        }
        // A probe in every column: an empty one to measure the offered width without changing the prefs.
        std::vector<std::shared_ptr<ProbeWidget>> probes;
        for (std::size_t i = 0; i < c.prefs.size(); ++i) {
            probes.push_back(cell("p" + std::to_string(i), {0, 0}, log));
            grid->addWidget(probes.back(), 1, static_cast<int>(i));
        }
        // In the last case 120 is less than the prefs' sum of 150, so the columns stay at 100 and
        // 50 instead of shrinking.
        grid->resize({c.width, 20});
        for (std::size_t i = 0; i < c.prefs.size(); ++i) EXPECT_EQ(probes[i]->size.width, c.widths[i]) << i;
    }
}

// The two columns and the 4-pixel gap give 204, so the hint of 250 is short by 46 and each column
// grows by 23 to 123. The second column then starts at 123 + 4 = 127.
TEST(GridLayout, ASpanningWidgetSpreadsItsDeficitOverItsColumns) {
    auto log = std::make_shared<ProbeLog>();
    auto grid = std::make_shared<GridLayout>();
    grid->setContentsMargins(0, 0, 0, 0);
    auto a = cell("a", {100, 10}, log);
    auto b = cell("b", {100, 10}, log);
    auto wide = cell("wide", {0, 10}, log);
    wide->hint = Size{250, 10};
    grid->addWidget(a, 0, 0);
    grid->addWidget(b, 0, 1);
    grid->addWidget(wide, 1, 0, 1, 2);
    EXPECT_EQ(grid->sizeHint().width, 250);
    grid->resize({0, 0});
    EXPECT_EQ(a->size.width, 123);
    EXPECT_EQ(b->size.width, 123);
    EXPECT_EQ(b->pos.x, 127);
    EXPECT_EQ(wide->size.width, 250);                                   // the cell covers the gap
    EXPECT_THAT(log->lines({"minimumSizeHint"}), ::testing::IsEmpty()); // never consulted by a grid
}

// A deficit of 5 over three empty columns is 1 each with 2 left over, and the leftover goes one
// unit at a time from the left: 2, 2, 1.
TEST(GridLayout, AnOddDeficitGivesTheFirstSpannedColumnTheExtraUnit) {
    auto log = std::make_shared<ProbeLog>();
    auto grid = bareGrid();
    auto wide = cell("wide", {0, 10}, log);
    wide->hint = Size{5, 10};
    auto a = cell("a", {0, 0}, log);
    auto b = cell("b", {0, 0}, log);
    auto c = cell("c", {0, 0}, log);
    grid->addWidget(wide, 0, 0, 1, 3);
    grid->addWidget(a, 1, 0);
    grid->addWidget(b, 1, 1);
    grid->addWidget(c, 1, 2);
    grid->resize({0, 0});
    EXPECT_EQ(a->size.width, 2);
    EXPECT_EQ(b->size.width, 2);
    EXPECT_EQ(c->size.width, 1);
}

// Preferred and minimum widths are spread separately and each column takes the larger. The minimum
// of 100 becomes 50 and 50, the prefs are 200 and 0, so the columns end up 200 and 50.
TEST(GridLayout, ASpanningMinimumRaisesTheColumnsItCovers) {
    auto log = std::make_shared<ProbeLog>();
    auto grid = bareGrid();
    auto tall = cell("tall", {0, 10}, log);
    tall->hint = Size{200, 10};
    auto spanning = cell("spanning", {0, 10}, log);
    spanning->minimumSize = {100, 0};
    grid->addWidget(tall, 0, 0);
    grid->addWidget(spanning, 1, 0, 1, 2);
    // The preferred widths already cover the span; its minimum still raises the second column.
    EXPECT_EQ(grid->sizeHint().width, 250);
}

// The fixed widget is centred in its 120 by 40 cell, (120 - 80) / 2 = 20 and (40 - 20) / 2 = 10.
// The one limited by its maximum also ends up smaller than its cell but stays at the top-left
// corner.
TEST(GridLayout, CentresOnlyWidgetsThatKeepTheirSize) {
    auto log = std::make_shared<ProbeLog>();
    auto grid = bareGrid();
    grid->setColumnMinimumWidth(0, 120);
    grid->setRowMinimumHeight(0, 40);
    grid->setRowMinimumHeight(1, 40);
    auto fixed = cell("fixed", {80, 20}, log);
    fixed->horizontalPolicy = fixed->verticalPolicy = SizePolicy::Fixed;
    auto capped = cell("capped", {0, 0}, log);
    capped->maximumSize = {80, 20};
    grid->addWidget(fixed, 0, 0);
    grid->addWidget(capped, 1, 0);
    grid->pos = {5, 5};
    grid->resize({0, 0});
    EXPECT_EQ(fixed->pos, (Pos{5 + 20, 5 + 10}));
    EXPECT_EQ(capped->size, (Size{80, 20}));
    EXPECT_EQ(capped->pos, (Pos{5, 5 + 40}));
}

TEST(GridLayout, SettersGrowTheGridAndRaiseNegativeValues) {
    auto grid = bareGrid();
    grid->setColumnMinimumWidth(2, 30);
    // Setting index 2 makes three columns and fills the skipped ones with zeros in both column
    // arrays; the rows are untouched.
    EXPECT_EQ(grid->columnCount, 3);
    EXPECT_EQ(grid->rowCount, 0);
    EXPECT_THAT(grid->columnMinimumWidth, ElementsAre(0, 0, 30));
    EXPECT_THAT(grid->columnStretch, ElementsAre(0, 0, 0));
    EXPECT_EQ(grid->sizeHint().width, 30);
    grid->setRowStretch(1, -4);
    EXPECT_THAT(grid->rowStretch, ElementsAre(0, 0));
    EXPECT_THAT(grid->rowMinimumHeight, ElementsAre(0, 0));

    auto log = std::make_shared<ProbeLog>();
    auto w = cell("w", {}, log);
    // Negative positions become 0 and spans below 1 become 1. The null widget is ignored before it
    // can grow the grid, so rowCount stays at the 2 made by setRowStretch instead of reaching 10.
    grid->addWidget(w, -3, -1, 0, -2);
    grid->addWidget(nullptr, 9, 9);
    ASSERT_EQ(grid->items.size(), 1u);
    EXPECT_EQ(grid->items[0].row, 0);
    EXPECT_EQ(grid->items[0].column, 0);
    EXPECT_EQ(grid->items[0].rowSpan, 1);
    EXPECT_EQ(grid->items[0].columnSpan, 1);
    EXPECT_EQ(grid->rowCount, 2);
    EXPECT_EQ(w->parent, grid.get());
}

// The scale applies to the grid's own values, 4 to 6 and 10 to 15, but not to the child's
// preferred 20. Row 0 is empty and has no height, yet the spacing after it still counts.
TEST(GridLayout, ScalesMarginsSpacingsAndMinimums) {
    FakeSkin skin;
    skin.uiScale = 1.5f;
    auto log = std::make_shared<ProbeLog>();
    auto grid = std::make_shared<GridLayout>();
    grid->setSkin(&skin);
    grid->setColumnMinimumWidth(0, 10);
    auto b = cell("b", {20, 20}, log);
    grid->addWidget(b, 1, 1);
    EXPECT_EQ(b->skin, &skin);
    // Margins 6, spacing 6, column 0 at least 15 wide.
    EXPECT_EQ(grid->sizeHint(), (Size{6 + 15 + 6 + 20 + 6, 6 + 0 + 6 + 20 + 6}));
    grid->resize({0, 0});
    EXPECT_EQ(b->pos, (Pos{6 + 15 + 6, 6 + 0 + 6}));
}

// The order follows row, then column, whatever the order of adding; widgets in the same cell keep
// the order in which they were added.
TEST(GridLayout, FocusMovesRowByRowLeftToRight) {
    auto log = std::make_shared<ProbeLog>();
    auto grid = bareGrid();
    auto a = cell("a", {}, log);
    auto b = cell("b", {}, log);
    auto c = cell("c", {}, log);
    auto d = cell("d", {}, log);
    for (auto& p : {a, b, c, d}) p->acceptsFocusAnswer = true;
    grid->addWidget(a, 1, 0);
    grid->addWidget(b, 0, 1);
    grid->addWidget(c, 0, 0);
    grid->addWidget(d, 0, 1); // shares b's cell: after it
    std::vector<Widget*> chain;
    grid->collectFocusChain(chain);
    EXPECT_THAT(chain, ElementsAre(c.get(), b.get(), d.get(), a.get()));
}

TEST(GridLayout, AGridOfferedLessThanItsHintKeepsTheHint) {
    auto log = std::make_shared<ProbeLog>();
    auto grid = std::make_shared<GridLayout>();
    grid->addWidget(cell("a", {100, 30}, log), 0, 0);
    grid->addWidget(cell("b", {50, 30}, log), 1, 1);
    const Size hint = grid->sizeHint();
    grid->resize({10, 10});
    EXPECT_EQ(grid->size, hint);
}

TEST(GridLayout, HitTestsTheLastAddedFirstAndMovesEveryChild) {
    auto log = std::make_shared<ProbeLog>();
    auto grid = bareGrid();
    auto a = cell("a", {}, log);
    auto b = cell("b", {}, log);
    grid->addWidget(a, 0, 0);
    grid->addWidget(b, 0, 0);
    // Sizes are written directly, without a layout pass, so both children overlap at the origin
    // and the grid reaches beyond them. A point on both goes to b, added last; a point past them
    // goes to the grid itself.
    grid->size = {100, 100};
    a->size = b->size = {50, 50};
    EXPECT_EQ(grid->childAt({10, 10}), b);
    EXPECT_EQ(grid->childAt({70, 70}), grid);
    grid->moveBy({2, 3});
    EXPECT_EQ(a->pos, (Pos{2, 3}));
}

} // namespace
} // namespace wy::ui
