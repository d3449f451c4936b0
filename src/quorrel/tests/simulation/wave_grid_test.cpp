// The wave grid: when its bars show and where they lie, how it sizes itself and the view, and how bars and
// view offsets stay equal without a notification loop.
#include "wave_grid.h"

#include "morl/signals.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The grid sits away from the origin, so a child placed relative to the grid instead of in the
// grid's own coordinate space fails the position checks.
constexpr int kX = 30;
constexpr int kY = 40;

// Counts the layout passes by overriding the virtual relayout, and still runs the real one so that
// bars and view stay consistent while a test counts.
class CountingGrid : public editor::WaveGrid {
public:
    int relayouts = 0;
    void relayout() override {
        ++relayouts;
        editor::WaveGrid::relayout();
    }
};

// The 10-step table of 2 inputs (a, b) and 1 output (y), whose rows and steps fill 252 × 93 exactly.
struct Fixture {
    // The skin, sink and table are declared before the grid, which is handed their addresses.
    // Members are destroyed in reverse order, so the fixture lets go of its grid before they
    // disappear.
    wy::test::TestSkin skin;
    wy::test::RecordingRepaintSink sink;
    morl::SignalTable table;
    std::shared_ptr<CountingGrid> grid = std::make_shared<CountingGrid>();
    int thickness = 0;

    // The default size leaves no spare pixel: 72 for the labels + 10 steps × 18 = 252 wide, and 20
    // for the ruler + 3 rows × 22 + a gap of 7 = 93 high.
    explicit Fixture(wy::Size offered = {252, 93}, std::uint32_t steps = 10) {
        table.reset(2, 1);
        table.resize(steps);
        grid->host = &sink;
        grid->setSkin(&skin);
        grid->pos = {kX, kY};
        grid->view->setTable(&table);
        grid->view->setRowNames({"a", "b"}, {"y"});
        grid->resize(offered);
        thickness = grid->vbar->thickness();
    }

    wy::Rect rectOf(const wy::ui::Widget& w) const { return {w.pos.x, w.pos.y, w.size.width, w.size.height}; }
};

TEST(WaveGrid, ConstructionState) {
    editor::WaveGrid grid;
    EXPECT_EQ(grid.view->parent, &grid);
    EXPECT_EQ(grid.hbar->parent, &grid);
    EXPECT_EQ(grid.vbar->parent, &grid);
    EXPECT_EQ(grid.hbar->orientation(), wy::ui::Orientation::Horizontal);
    EXPECT_EQ(grid.vbar->orientation(), wy::ui::Orientation::Vertical);
    EXPECT_FALSE(grid.hbarShown);
    EXPECT_FALSE(grid.vbarShown);
    EXPECT_FALSE(grid.syncing);
    EXPECT_EQ(grid.sizeHint(), (wy::Size{240, 120}));
    EXPECT_EQ(grid.minimumSizeHint(), (wy::Size{120, 60}));
    EXPECT_EQ(grid.horizontalPolicy, wy::ui::SizePolicy::Expanding);
    EXPECT_EQ(grid.verticalPolicy, wy::ui::SizePolicy::Expanding);

    wy::test::TestSkin skin;
    // The skin has to reach the bars as well, though both are still hidden here.
    grid.setSkin(&skin);
    EXPECT_EQ(grid.view->skin, &skin);
    EXPECT_EQ(grid.hbar->skin, &skin);
    EXPECT_EQ(grid.vbar->skin, &skin);
}

TEST(WaveGrid, ChildrenOutliveTheGridSafely) {
    std::shared_ptr<editor::WaveView> view;
    std::shared_ptr<wy::ui::ScrollBar> bar;
    {
        editor::WaveGrid grid;
        view = grid.view;
        bar = grid.hbar;
    }
    // Destroying the grid must clear these back pointers, because a child kept alive by another
    // owner would otherwise point at a dead parent.
    EXPECT_EQ(view->parent, nullptr);
    EXPECT_EQ(bar->parent, nullptr);
    view->scrollTo(10, 10); // its scrolled no longer reaches the grid
    bar->setRange(0, 100);
    bar->setValue(50);
}

TEST(WaveGrid, ContentThatFitsShowsNoBar) {
    Fixture f;
    EXPECT_EQ(f.grid->size, (wy::Size{252, 93}));
    EXPECT_FALSE(f.grid->hbarShown);
    EXPECT_FALSE(f.grid->vbarShown);
    EXPECT_EQ(f.rectOf(*f.grid->view), (wy::Rect{kX, kY, 252, 93}));
    EXPECT_EQ(f.grid->hbar->maximum(), 0);
    EXPECT_EQ(f.grid->vbar->maximum(), 0);
    std::vector<wy::ui::Widget*> chain;
    f.grid->collectFocusChain(chain);
    EXPECT_THAT(chain, IsEmpty());
    // Nothing but the view under the bars' places.
    EXPECT_EQ(f.grid->childAt({kX + 250, kY + 50}), f.grid->view);
    EXPECT_EQ(f.grid->childAt({kX + 100, kY + 91}), f.grid->view);
}

TEST(WaveGrid, OnePixelShortShowsBothBarsBesideTheRowsAndUnderTheWaves) {
    // One missing pixel of height brings both bars: the vertical bar takes T from the width, the
    // waves then have 180 - T for 180 pixels of steps, and so the horizontal bar is needed too.
    Fixture f({252, 92});
    const int T = f.thickness;
    ASSERT_GT(T, 0);
    EXPECT_TRUE(f.grid->hbarShown);
    EXPECT_TRUE(f.grid->vbarShown);
    EXPECT_EQ(f.rectOf(*f.grid->view), (wy::Rect{kX, kY, 252 - T, 92 - T}));
    // The vertical bar starts below the 20 pixel ruler and the horizontal one right of the 72
    // pixel label column, since neither the ruler nor the labels scroll in that bar's direction.
    EXPECT_EQ(f.rectOf(*f.grid->vbar), (wy::Rect{kX + 252 - T, kY + 20, T, 72 - T}));
    EXPECT_EQ(f.rectOf(*f.grid->hbar), (wy::Rect{kX + 72, kY + 92 - T, 180 - T, T}));
    // Ranges, pages and single steps from the view's metrics.
    EXPECT_EQ(f.grid->hbar->maximum(), 180 - (180 - T));
    EXPECT_EQ(f.grid->hbar->pageStep(), 180 - T);
    EXPECT_EQ(f.grid->hbar->singleStep(), 18);
    // The maximum is content minus page. The rows take 3 × 22 + 7 = 73, of which 72 - T are
    // visible, so T + 1 remains to scroll.
    EXPECT_EQ(f.grid->vbar->maximum(), 73 - (72 - T));
    EXPECT_EQ(f.grid->vbar->pageStep(), 72 - T);
    EXPECT_EQ(f.grid->vbar->singleStep(), 22);
    // The strips behind the bars, corners included.
    wy::test::RecordingRenderer r;
    f.grid->render(r, {0, 0, 1000, 1000});
    std::vector<wy::Rect> strips;
    for (const auto& c : r.only("fillRect"))
        if (c.color == wy::packColor(editor::WaveGrid::kBarBackground)) strips.push_back(c.rect());
    ASSERT_GE(strips.size(), 2u);
    // Each strip runs the full length of its side, so they overlap in the bottom right corner and
    // also cover the stretches beside the ruler and under the labels.
    EXPECT_EQ(strips[0], (wy::Rect{kX, kY + 92 - T, 252, T}));
    EXPECT_EQ(strips[1], (wy::Rect{kX + 252 - T, kY, T, 92}));
    // Render order: the grid's own clip, then the view, then the horizontal and the vertical bar.
    const std::vector<wy::test::RendererCall> clips = r.only("pushClip");
    ASSERT_GE(clips.size(), 4u);
    EXPECT_EQ(clips[0].clip, (wy::Rect{kX, kY, 252, 92}));
    EXPECT_EQ(clips[1].clip, f.rectOf(*f.grid->view));
    // The bars are drawn last, so their clips are looked up from the end; the view pushes several
    // clips of its own in between. The bounds below allow a clip to reach up to 8 pixels beyond
    // its bar.
    const wy::Rect hbarClip = clips[clips.size() - 2].clip;
    const wy::Rect vbarClip = clips.back().clip;
    EXPECT_LE(hbarClip.x, f.grid->hbar->pos.x);
    EXPECT_GE(hbarClip.y, kY + 92 - T - 8);
    EXPECT_GE(vbarClip.x, kX + 252 - T - 8);
    // Both bars take the focus, the vertical one first; hits go to the bars before the view.
    std::vector<wy::ui::Widget*> chain;
    f.grid->collectFocusChain(chain);
    EXPECT_THAT(chain, ElementsAre(f.grid->vbar.get(), f.grid->hbar.get()));
    EXPECT_EQ(f.grid->childAt({kX + 250, kY + 50}), f.grid->vbar);
    EXPECT_EQ(f.grid->childAt({kX + 100, kY + 90}), f.grid->hbar);
    EXPECT_EQ(f.grid->childAt({kX + 100, kY + 50}), f.grid->view);
    EXPECT_EQ(f.grid->childAt({kX + 250, kY + 90}), f.grid); // the corner
    EXPECT_EQ(f.grid->childAt({kX + 253, kY + 50}), nullptr);
}

TEST(WaveGrid, ShrinksToTheOfferDownToItsMinimum) {
    Fixture f({50, 30});
    EXPECT_EQ(f.grid->size, (wy::Size{120, 60}));
    const int T = f.thickness;
    // At the minimum size both bars show: only 120 - 72 = 48 pixels are left for 180 of steps, and
    // 60 - 20 = 40 for 73 of rows.
    EXPECT_EQ(f.grid->view->size, (wy::Size{120 - T, 60 - T}));
    f.grid->resize({200, 100});
    EXPECT_EQ(f.grid->size, (wy::Size{200, 100}));
    // At 200 × 100 the steps do not fit, but whether the rows still do depends on the height the
    // horizontal bar takes, so the expectation follows the flags.
    EXPECT_EQ(f.grid->view->size.width, 200 - (f.grid->vbarShown ? T : 0));
    EXPECT_EQ(f.grid->view->size.height, 100 - (f.grid->hbarShown ? T : 0));
    // Larger than the hint: grows (expanding); the minimum size stays a floor.
    f.grid->resize({800, 400});
    EXPECT_EQ(f.grid->size, (wy::Size{800, 400}));
    // An explicit minimum above the hint of 120 × 60 takes over as the floor.
    f.grid->minimumSize = {300, 200};
    f.grid->resize({100, 100});
    EXPECT_EQ(f.grid->size, (wy::Size{300, 200}));
    EXPECT_FALSE(f.grid->layoutDirty);
}

TEST(WaveGrid, WheelMovesTheThumbWithOneRelayout) {
    Fixture f({252, 60}, 100);
    ASSERT_TRUE(f.grid->vbarShown);
    // Building the fixture has already laid the grid out, so the count restarts before the action
    // under test.
    f.grid->relayouts = 0;
    wy::ui::MouseEvent e;
    e.pos = {kX + 150, kY + 30};
    e.wheelDelta = -1.0f;
    EXPECT_TRUE(f.grid->view->wheel(e));
    // The exact offset is left open: a notch asks for three rows, 66 pixels, but only 33 + T can
    // be scrolled here.
    EXPECT_GT(f.grid->view->scrollY, 0);
    EXPECT_EQ(f.grid->vbar->value(), f.grid->view->scrollY);
    // A second pass would mean that the bar's own change notification had come back to the grid
    // while it was copying the view's offset into the bar.
    EXPECT_EQ(f.grid->relayouts, 1);
    e.shift = true;
    f.grid->relayouts = 0;
    EXPECT_TRUE(f.grid->view->wheel(e));
    EXPECT_EQ(f.grid->hbar->value(), f.grid->view->scrollX);
    // With Shift, one notch moves six columns: 6 × 18 = 108.
    EXPECT_EQ(f.grid->hbar->value(), 108);
    EXPECT_EQ(f.grid->relayouts, 1);
}

TEST(WaveGrid, DraggingAThumbScrollsTheViewWithOneRelayout) {
    Fixture f({252, 93}, 100);
    ASSERT_TRUE(f.grid->hbarShown);
    f.grid->relayouts = 0;
    const wy::Rect thumb = f.grid->hbar->thumbRect();
    wy::ui::MouseEvent e;
    e.pos = {thumb.x + thumb.width / 2, thumb.y + thumb.height / 2};
    f.grid->hbar->mousePress(e);
    e.pos.x += 40;
    f.grid->hbar->mouseMove(e);
    f.grid->hbar->mouseRelease(e);
    EXPECT_GT(f.grid->view->scrollX, 0);
    EXPECT_EQ(f.grid->view->scrollX, f.grid->hbar->value());
    // The count spans press, move and release, so pressing the thumb and letting it go must not
    // cause a layout of their own.
    EXPECT_EQ(f.grid->relayouts, 1);
    // A value set by the program goes the same way.
    f.grid->relayouts = 0;
    f.grid->hbar->setValue(0);
    EXPECT_EQ(f.grid->view->scrollX, 0);
    EXPECT_EQ(f.grid->relayouts, 1);
}

TEST(WaveGrid, ZoomAndTableChangesShowAndHideTheBar) {
    Fixture f;
    ASSERT_FALSE(f.grid->hbarShown);
    wy::ui::MouseEvent e;
    e.pos = {kX + 150, kY + 30};
    e.wheelDelta = 1.0f;
    e.ctrl = true;
    EXPECT_TRUE(f.grid->view->wheel(e));
    EXPECT_EQ(f.grid->view->cellWidth, 22);
    // Ten steps now need 10 × 22 = 220 pixels where 180 are available.
    EXPECT_TRUE(f.grid->hbarShown);
    EXPECT_EQ(f.grid->hbar->maximum(), f.grid->view->metrics().maxScrollX());

    morl::SignalTable small;
    small.reset(1, 0);
    small.resize(2);
    f.grid->view->setTable(&small);
    // The view emits scrolled on a table change only when its offsets change, so the grid is told
    // explicitly to measure the new table.
    f.grid->refresh();
    EXPECT_FALSE(f.grid->hbarShown);
    EXPECT_FALSE(f.grid->vbarShown);
    EXPECT_EQ(f.grid->view->size, (wy::Size{252, 93}));
}

TEST(WaveGrid, RelayoutKeepsTheInvalidationInside) {
    Fixture f({252, 60}, 100);
    auto parent = std::make_shared<wy::ui::Widget>();
    // The parent is attached by hand and both flags are cleared, so a flag set afterwards can only
    // come from the scroll. A relayout moves and sizes children, and letting that travel upwards
    // would make each scroll invalidate the surrounding layout.
    f.grid->parent = parent.get();
    parent->layoutDirty = false;
    f.grid->layoutDirty = false;
    f.grid->view->scrollTo(50, 10);
    EXPECT_FALSE(parent->layoutDirty);
    EXPECT_FALSE(f.grid->layoutDirty);
    // The local parent is destroyed before the fixture, so the grid must drop its raw pointer
    // first.
    f.grid->parent = nullptr;
}

TEST(WaveGrid, MoveByMovesEveryChild) {
    Fixture f({252, 92});
    // Child positions are absolute, so moving the grid has to shift each child by the same offset;
    // the old ones are copied first for comparison.
    const wy::Pos view = f.grid->view->pos, h = f.grid->hbar->pos, v = f.grid->vbar->pos;
    f.grid->moveBy({5, -3});
    EXPECT_EQ(f.grid->pos, (wy::Pos{kX + 5, kY - 3}));
    EXPECT_EQ(f.grid->view->pos, (wy::Pos{view.x + 5, view.y - 3}));
    EXPECT_EQ(f.grid->hbar->pos, (wy::Pos{h.x + 5, h.y - 3}));
    EXPECT_EQ(f.grid->vbar->pos, (wy::Pos{v.x + 5, v.y - 3}));
}

} // namespace
