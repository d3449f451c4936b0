// The dock area's geometry, hit tests, splitter drags, close buttons, hover tracking and painting.
#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using test::ProbeLog;
using test::ProbeWidget;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets just the position; the button and other fields keep MouseEvent's defaults, so presses and
// releases in these tests act with the default button.
MouseEvent at(int x, int y) {
    MouseEvent e;
    e.pos = {x, y};
    return e;
}

TEST(DockDivisionTest, WeightsShareTheLengthAndMinimumsArePinned) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int length;
        std::vector<float> weights;
        std::vector<int> minimums;
        std::vector<int> expected;
    };
    // Weight 1 of 10 gives 10 of 100 pixels, below its minimum of 40, so that child is fixed at 40
    // and the other takes 60. For weights 1, 2, 4 over 10 the exact shares are 1.43, 2.86 and
    // 5.71; rounded down they sum to 8, and the two missing pixels go to the fractions .86 and
    // .71. With weights 5, 1, 1, fixing the second child at 30 leaves 70, of which the third would
    // get 11.7, so it is fixed too and the first keeps 40. Minimums that do not fit are returned
    // whole, so the result may exceed the length.
    const Case cases[] = {
        {"even halves", 296, {1, 1}, {68, 68}, {148, 148}},
        {"a small share is pinned", 100, {1, 9}, {40, 40}, {40, 60}},
        {"the leftover pixel goes to the first tie", 100, {1, 1, 1}, {0, 0, 0}, {34, 33, 33}},
        {"largest lost fraction first", 10, {1, 2, 4}, {0, 0, 0}, {1, 3, 6}},
        {"minimums that do not fit", 50, {1, 1}, {40, 40}, {40, 40}},
        {"pinning restarts at the first child", 100, {5, 1, 1}, {0, 30, 30}, {40, 30, 30}},
        {"no positive weight: equal shares", 90, {0, -2, 0}, {0, 0, 0}, {30, 30, 30}},
        {"not finite counts as 0", 90, {nan, inf, 1}, {0, 0, 0}, {0, 0, 90}},
        {"negative length", -5, {1, 1}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockArea::divideLength(c.length, c.weights, c.minimums), c.expected);
    }
    // Shares of huge weights are computed without overflow and stay within the length.
    const std::vector<int> huge = DockArea::divideLength(1000, {3e38f, 3e38f}, {0, 0});
    // The sum 6e38 lies beyond the float range, so adding the weights as floats would give
    // infinity and shares of 0.
    EXPECT_EQ(huge, (std::vector<int>{500, 500}));
}

class DockLayoutTest : public ::testing::Test {
protected:
    // The one name serves both as the tab title and as objectName; the paint tests look for it as
    // drawn text, the close test as objectName.
    std::shared_ptr<DockWidget> dock(const std::string& name, bool closable = true) {
        auto d = std::make_shared<DockWidget>(name);
        d->closable = closable;
        return d;
    }

    // Two panes stacked: a above b, handle 4, minimum pane 40 (a pane with docks: 28 + 40 = 68 high).
    void stack(int height) {
        area->setHandleWidth(4);
        area->setMinimumPaneSize(40);
        area->addDock(a, DockSide::Right);
        area->addDock(b, DockSide::Bottom);
        // Replaces the shares that addDock assigned, so 300 pixels divide into 300 - 4 = 296, or
        // 148 for each pane. This has to come before resize, which turns weights into rectangles.
        area->root->weights = {1, 1};
        area->resize({200, height});
    }

    // The pane is looked up on every call instead of being stored, because docking and closing can
    // replace or delete nodes of the tree.
    DockNode* paneA() { return area->paneOf(a.get()); }
    DockNode* paneB() { return area->paneOf(b.get()); }

    std::shared_ptr<DockArea> area = std::make_shared<DockArea>();
    std::shared_ptr<DockWidget> a = dock("a"), b = dock("b");
};

TEST_F(DockLayoutTest, ASplitDividesItsLengthAfterTheHandles) {
    stack(300);
    EXPECT_EQ(paneA()->rect, (Rect{0, 0, 200, 148}));
    EXPECT_EQ(paneB()->rect, (Rect{0, 152, 200, 148}));
    EXPECT_EQ(area->handleRect(area->root.get(), 0), (Rect{0, 148, 200, 4}));
    // Two children have one gap, index 0; an index without a gap gives an empty rectangle.
    EXPECT_EQ(area->handleRect(area->root.get(), 1), Rect{});
    // Along the split the minimums and the handle add up to 140; across it the width is that of
    // one minimum pane.
    EXPECT_EQ(area->minimumSizeHint(), (Size{40, 68 + 4 + 68}));

    // Too small for the minimums: they share the length in their proportion, both inside the area.
    area->resize({200, 100});
    // 100 - 4 = 96 pixels are left for minimums of 68 + 68, so the equal minimums get 48 each and
    // b starts at 48 + 4 = 52.
    EXPECT_EQ(paneA()->rect.height, 48);
    EXPECT_EQ(paneB()->rect, (Rect{0, 52, 200, 48}));
}

TEST_F(DockLayoutTest, TabPanesWithoutASkin) {
    // Two docks carry the same title, so the difference in their tab widths comes from the close
    // button alone.
    auto nets = dock("Nets"), fixed = dock("Nets", false), empty = dock("x");
    area->addDock(nets, DockSide::Right);
    area->tabifyDock(fixed, nets.get());
    area->resize({400, 300});
    DockNode* pane = area->paneOf(nets.get());
    EXPECT_EQ(pane->tabBarRect, (Rect{0, 0, 400, 28}));
    // The closable tab is 14 pixels wider than the other: 12 for the button and 2 for the gap
    // before it.
    EXPECT_THAT(pane->tabRects, ElementsAre(Rect{0, 0, 66, 28}, Rect{66, 0, 52, 28}));
    // The 12 pixel square is centred in the 28 pixel bar, (28 - 12) / 2 = 8, and ends 5 pixels
    // before the tab's right edge at 66.
    EXPECT_EQ(area->closeButtonRect(pane, 0), (Rect{49, 8, 12, 12}));
    EXPECT_EQ(area->closeButtonRect(pane, 1), Rect{}); // not closable
    // Index 2 is past the last tab and answers like a tab without a button.
    EXPECT_EQ(area->closeButtonRect(pane, 2), Rect{});
    // Only the current dock is placed, inside the pane border, below the bar.
    EXPECT_EQ(fixed->pos, (Pos{1, 29}));
    // The border takes a pixel on every side: 400 - 2 wide and 300 - 28 - 2 high. Tabifying made
    // this dock the current one, which is why the other is not shown.
    EXPECT_EQ(fixed->size, (Size{398, 270}));
    EXPECT_FALSE(nets->shown);

    // A narrow bar shrinks the tabs in proportion, never below close button plus two insets.
    area->resize({100, 300});
    // The tabs want 66 + 52 = 118 pixels but have 100: 66 × 100 / 118 = 55.9 and 52 × 100 / 118 =
    // 44.07, both truncated.
    EXPECT_THAT(pane->tabRects, ElementsAre(Rect{0, 0, 55, 28}, Rect{55, 0, 44, 28}));
    area->resize({40, 300});
    // The floor is 12 + 2 × 10 = 32 and holds for the tab without a close button as well, so the
    // second tab runs past the 40 pixel bar.
    EXPECT_THAT(pane->tabRects, ElementsAre(Rect{0, 0, 32, 28}, Rect{32, 0, 32, 28}));

    // An empty pane has no bar.
    DockArea bare;
    bare.resize({100, 100});
    EXPECT_EQ(bare.root->tabBarRect, (Rect{0, 0, 100, 0}));
}

TEST_F(DockLayoutTest, TheAreaHintIsAtLeastItsDefaultSize) {
    EXPECT_EQ(area->sizeHint(), (Size{640, 400}));
    test::FakeSkin skin;
    // The scale is changed on the skin itself, here and below, without another setSkin: the hint
    // reads it at each call.
    skin.uiScale = 1.5f;
    area->setSkin(&skin);
    EXPECT_EQ(area->sizeHint(), (Size{960, 600}));
    skin.uiScale = 1.1f; // 704 and 440 truncated, without the half
    EXPECT_EQ(area->sizeHint(), (Size{704, 440}));
    skin.uiScale = 1.0f;
    area->setMinimumPaneSize(500);
    // The minimum pane of 500 exceeds the default height of 400 but not the default width of 640,
    // so one dimension changes.
    EXPECT_EQ(area->sizeHint(), (Size{640, 500}));

    // With a skin: line height plus 12 × scale rounded, and the skin's text widths.
    skin.uiScale = 1.25f;
    skin.lineHeightPx = 20;
    area->setMinimumPaneSize(10);
    area->addDock(a, DockSide::Right);
    area->resize({300, 200});
    // 20 + 12 × 1.25 = 35.
    EXPECT_EQ(area->tabBarPixels(), 35);
    // Each part is scaled and rounded on its own: text 8, two insets of 10 × 1.25 = 12.5 rounded
    // to 13, a gap of 2.5 rounded to 3, and the button at 15. Scaling the sum instead could be off
    // by a pixel.
    EXPECT_EQ(paneA()->tabRects[0].width, 8 + 2 * 13 + 3 + 15);
}

TEST_F(DockLayoutTest, HitTestsFindPanesHandlesTabsAndContent) {
    auto content = std::make_shared<ProbeWidget>("content");
    // A value that differs from the area's own answers 0, 3 and 4, so the content's cursor can be
    // recognised.
    content->cursor = 1;
    b->setWidget(content);
    stack(300);
    area->addDock(dock("c"), DockSide::Right); // H[V[a, b], c] after the wrap
    // The new dock changed the tree; this resize computes the rectangles that the rest of the test
    // reads.
    area->resize({300, 300});
    DockNode* outer = area->root.get();
    ASSERT_EQ(outer->kind, DockNode::Split);
    DockNode* inner = outer->children[0].get();
    const Rect hv = area->handleRect(outer, 0);
    const Rect hh = area->handleRect(inner, 0);

    // handleAt answers through these two references: the split that owns the gap and the gap's
    // index in it.
    DockNode* split = nullptr;
    int index = -1;
    // Grab margin 2 on both sides of the gap; half-open at the far side.
    EXPECT_TRUE(area->handleAt({10, hh.y - 2}, split, index));
    // The grab zone is 8 rows for a 4 pixel handle, from hh.y - 2 to hh.y + 5. Checking the split
    // matters because handles of nested splits are searched as well as those of the root.
    EXPECT_EQ(split, inner);
    EXPECT_FALSE(area->handleAt({10, hh.y - 3}, split, index));
    EXPECT_TRUE(area->handleAt({10, hh.y + hh.height + 1}, split, index));
    EXPECT_FALSE(area->handleAt({10, hh.y + hh.height + 2}, split, index));
    EXPECT_TRUE(area->handleAt({hv.x + 1, 10}, split, index));
    EXPECT_EQ(split, outer);

    // Cursor 4 belongs to a divider that moves up and down, 3 to one that moves sideways.
    EXPECT_EQ(area->cursorAt({10, hh.y + 1}), 4);
    EXPECT_EQ(area->cursorAt({hv.x + 1, 10}), 3);
    EXPECT_EQ(area->cursorAt({10, 5}), 0); // a tab bar
    // 60 pixels below the top of the pane is clear of its 28 pixel tab bar, so the point lies on
    // the content.
    EXPECT_EQ(area->cursorAt({10, paneB()->rect.y + 60}), 1);

    // On a handle, paneAt descends into the nearest child.
    EXPECT_EQ(area->paneAt({10, hh.y + 1}), paneA());
    // Row 1 of the 4 pixel gap is nearer to a, row 3 nearer to b.
    EXPECT_EQ(area->paneAt({10, hh.y + 3}), paneB());

    // Tab bars and handles have no widgets of their own; the area returns itself there and so
    // receives their mouse events.
    EXPECT_EQ(area->childAt({10, 5}), area);
    EXPECT_EQ(area->childAt({10, hh.y + 1}), area);
    EXPECT_EQ(area->childAt({10, paneB()->rect.y + 60}), content);
    EXPECT_EQ(area->childAt({300, 300}), area); // the area's own edges count
    EXPECT_EQ(area->childAt({301, 10}), nullptr);
    EXPECT_EQ(area->tabAt(paneA(), {0, 0}), 0);
    // Tab rectangles are half-open: x = 0 hits the tab, x = width is already outside it.
    EXPECT_EQ(area->tabAt(paneA(), {paneA()->tabRects[0].width, 0}), -1);
}

TEST_F(DockLayoutTest, DraggingAHandleStopsAtTheNeighboursMinimum) {
    stack(300);
    int changes = 0;
    area->layoutChanged.connect([&] { ++changes; });
    // The handle covers rows 148 to 151, so this press takes hold of it.
    area->mousePress(at(10, 149));
    EXPECT_TRUE(area->splitterDrag.active);
    EXPECT_EQ(area->cursorAt({10, 10}), 4); // kept during the drag
    area->mouseMove(at(10, 179));
    // A move changes the weights; a resize to the same size lays the tree out again, so the
    // rectangles below reflect the drag.
    area->resize(area->size);
    // The pointer moved 179 - 149 = 30 pixels, so a grows from 148 to 178 and b shrinks to 118.
    EXPECT_EQ(paneA()->rect.height, 178);
    EXPECT_EQ(paneB()->rect.height, 118);
    area->mouseMove(at(10, 290));
    area->resize(area->size);
    // Following the pointer would leave b 7 pixels; it stops at its minimum of 68 and a gets 296 -
    // 68 = 228. The move to -500 is the mirror case.
    EXPECT_EQ(paneB()->rect.height, 68);
    EXPECT_EQ(paneA()->rect.height, 228);
    area->mouseMove(at(10, -500));
    area->resize(area->size);
    EXPECT_EQ(paneA()->rect.height, 68);
    EXPECT_EQ(paneB()->rect.height, 228);
    area->mouseRelease(at(10, -500));
    EXPECT_FALSE(area->splitterDrag.active);
    // Dragging a divider does not emit layoutChanged, not even on release.
    EXPECT_EQ(changes, 0);

    // A minimum that grew since the layout leaves no room for both: they share the room, and the divider
    // still moves within it rather than sticking.
    a->minimumSize = {0, 250};
    const std::vector<float> before = area->root->weights;
    // The larger minimum has not been laid out yet, so the handle is still at row 68. The minimums
    // now need 250 + 28 + 68 = 346 of the 296 pixels.
    area->mousePress(at(10, 69));
    ASSERT_TRUE(area->splitterDrag.active);
    area->mouseMove(at(10, 90));
    EXPECT_NE(area->root->weights, before);
    ASSERT_EQ(area->root->weights.size(), 2u);
    // After a drag the weights of the two neighbours are their lengths in pixels, hence the sum
    // 300 - 4.
    EXPECT_FLOAT_EQ(area->root->weights[0] + area->root->weights[1], 296.0f)
        << "the two lengths keep their sum";
    EXPECT_GT(area->root->weights[0], area->root->weights[1]) << "the grown minimum gets the larger share";
}

TEST_F(DockLayoutTest, TheCentralNodeKeepsItsMinimumWhilePanesGiveWay) {
    auto canvas = std::make_shared<ProbeWidget>("canvas");
    area->setHandleWidth(4);
    area->setMinimumPaneSize(40);
    area->setCentralWidget(canvas);
    area->addDock(a, DockSide::Bottom);
    area->addDock(b, DockSide::Bottom);
    a->minimumSize = {0, 300};
    // Set before the first resize, since the minimum takes effect in the layout pass.
    area->centralMinimum = {0, 100};
    const DockNode* central = area->centralNode;
    ASSERT_NE(central, nullptr);

    // 292 free pixels for minimums of 100, 328 and 68: the central node keeps its 100, the panes share
    // the rest in the proportion of their minimums.
    area->resize({200, 300});
    EXPECT_EQ(central->rect.height, 100);
    // 292 - 100 = 192 pixels for minimums of 328 and 68: 192 × 328 / 396 = 159.03 and 192 × 68 /
    // 396 = 32.97.
    EXPECT_EQ(paneA()->rect.height, 159);
    EXPECT_EQ(paneB()->rect.height, 33);

    // Panes that scroll keep their floors (tab bar and minimum pane) as well.
    area->panesScroll = true;
    area->resize({200, 300});
    EXPECT_EQ(central->rect.height, 100);
    // With scrolling panes the floor of a is 68 rather than 328. b is held at 68, and a takes the
    // other 192 - 68 = 124.
    EXPECT_EQ(paneA()->rect.height, 124);
    EXPECT_EQ(paneB()->rect.height, 68);
    // The floor counts the tab bar and minimum pane for a pane and the full minimum for the
    // central node; the content minimum of 300 does not enter.
    EXPECT_EQ(area->nodeFloorSize(area->root.get()), (Size{40, 100 + 68 + 68 + 8}));

    // When not even the central node fits, every child stays inside the area.
    area->resize({200, 58});
    // The handles leave 58 - 8 = 50 pixels, less than the central 100. Just the lower edge is
    // checked, not how the room is divided.
    EXPECT_LE(paneB()->rect.y + paneB()->rect.height, 58);
}

TEST_F(DockLayoutTest, PanesThatScrollAreDraggedBelowTheirMinimumAndKeepTheSize) {
    stack(300);
    b->minimumSize = {0, 150}; // 178 with the tab bar
    area->resize({200, 300});
    // An equal share would be 148, so b is held at 178 and a gets 118, which puts the handle at
    // row 118.
    EXPECT_EQ(paneB()->rect.height, 178);
    // One whole drag followed by a new layout. fromY must lie on the handle as the previous step
    // left it, so the calls below depend on their order.
    const auto drag = [&](int fromY, int toY) {
        area->mousePress(at(10, fromY));
        EXPECT_TRUE(area->splitterDrag.active);
        area->mouseMove(at(10, toY));
        area->mouseRelease(at(10, toY));
        area->resize(area->size);
    };
    // Without scrolling panes the drag stops at the neighbour's minimum.
    drag(119, 219);
    EXPECT_EQ(paneB()->rect.height, 178);

    area->panesScroll = true;
    area->resize(area->size);
    // Starts at the same row as before: allowing panes to scroll does not shrink b by itself, it
    // takes a drag to do that.
    drag(119, 219);
    // 118 + 100 = 218, which leaves b 296 - 218 = 78.
    EXPECT_EQ(paneA()->rect.height, 218);
    EXPECT_EQ(paneB()->rect.height, 78) << "below its minimum, kept by the next layout";
    // This flag lets later layouts accept sizes below the minimums.
    EXPECT_TRUE(area->root->sizedByUser);
    drag(219, 300);
    // 81 pixels further down would leave b with -3, so it stops at its floor and the handle comes
    // to rest at row 228.
    EXPECT_EQ(paneB()->rect.height, 68) << "down to the tab bar and the minimum pane";
    drag(229, 100);
    // 228 - 129 = 99, where 129 is the way from row 229 to row 100.
    EXPECT_EQ(paneA()->rect.height, 99);

    // The shares stay when the window grows; a new pane in the split brings the minimums back.
    area->resize({200, 600});
    // The weights 99 and 197 are shares of 296: 596 × 99 / 296 = 199.3.
    EXPECT_EQ(paneA()->rect.height, 199);
    auto c = dock("c");
    area->addDock(c, DockSide::Bottom);
    EXPECT_FALSE(area->root->sizedByUser);
    // By weight b would get 0.1 / 2.1 of 392 pixels, about 19. Getting 178 shows that its content
    // minimum counts again, although panesScroll is still on.
    area->root->weights = {1.0f, 0.1f, 1.0f};
    area->resize({200, 400});
    EXPECT_EQ(paneB()->rect.height, 178);
}

TEST_F(DockLayoutTest, ACloseButtonClosesOnlyWhenReleasedOnItself) {
    auto c = dock("c");
    area->addDock(a, DockSide::Right);
    area->tabifyDock(c, a.get());
    area->resize({400, 300});
    std::vector<std::string> closed;
    area->dockClosed.connect([&](DockWidget* d) { closed.push_back(d->objectName); });
    DockNode* pane = paneA();
    // Both rectangles stay valid up to the first close, because nothing before it changes the
    // layout.
    const Rect first = area->closeButtonRect(pane, 0);
    const Rect second = area->closeButtonRect(pane, 1);

    area->mousePress(at(first.x + 1, first.y + 1));
    EXPECT_EQ(area->pressedCloseTab, 0);
    EXPECT_TRUE(c->shown); // a press on the close button does not raise the tab
    // Release on no button, then release on the other tab's button: neither closes a dock, since
    // press and release must meet the same button.
    area->mouseRelease(at(first.x + 40, first.y + 1));
    area->mousePress(at(first.x + 1, first.y + 1));
    area->mouseRelease(at(second.x + 1, second.y + 1));
    EXPECT_THAT(closed, IsEmpty());
    EXPECT_EQ(area->pressedClosePane, nullptr);

    area->mousePress(at(second.x + 1, second.y + 1));
    // The release may be a pixel away from the press as long as it is on the same button.
    area->mouseRelease(at(second.x + 2, second.y + 2));
    EXPECT_THAT(closed, ElementsAre("c"));
    EXPECT_FALSE(area->isDocked(c.get()));

    // A press on a tab elsewhere raises it.
    area->tabifyDock(c, a.get());
    // Tabifying c again put it in front, so a is hidden until this press at its tab.
    area->mousePress(at(2, 2));
    EXPECT_TRUE(a->shown);
}

TEST_F(DockLayoutTest, ClosingTheHoveredPaneLeavesNoStalePointers) {
    area->addDock(a, DockSide::Right);
    area->addDock(b, DockSide::Right);
    area->resize({400, 300});
    // This pointer dangles once the release below has closed b, so it must not be used after that.
    DockNode* pane = paneB();
    const Rect close = area->closeButtonRect(pane, 0);
    const Pos on{close.x + 2, close.y + 2};
    area->mouseMove(at(on.x, on.y));
    ASSERT_EQ(area->hoveredPane, pane);
    ASSERT_EQ(area->hoveredClose, 0);
    area->mousePress(at(on.x, on.y));
    area->mouseRelease(at(on.x, on.y)); // deletes the pane and the split
    EXPECT_EQ(area->hoveredPane, nullptr);
    // These events would read the deleted pane if the area still kept it as hovered. The last move
    // finds pane a, which is all that remains of the tree.
    area->mouseMove(at(on.x, on.y + 100));
    area->leave(on);
    area->mouseMove(at(5, 5));
    EXPECT_EQ(area->hoveredPane, paneA());
}

TEST_F(DockLayoutTest, HoverRepaintsOnlyTheStripsAndHandlesThatChange) {
    test::RecordingRepaintSink sink;
    area->host = &sink;
    area->addDock(a, DockSide::Right);
    area->addDock(b, DockSide::Right);
    area->resize({400, 300});
    const Rect barA = paneA()->tabBarRect, barB = paneB()->tabBarRect;
    const Rect handle = area->handleRect(area->root.get(), 0);
    // Docking and resizing ask for repaints too; they are dropped so that the lists below hold
    // hover changes alone.
    sink.requests.clear();

    area->mouseMove(at(2, 2));
    EXPECT_THAT(sink.requests, ElementsAre(barA));
    sink.requests.clear();
    area->mouseMove(at(3, 3)); // the same tab: nothing
    area->mouseMove(at(3, 100));
    area->mouseMove(at(3, 2)); // a tab strip again
    sink.requests.clear();
    area->mouseMove(at(handle.x + 1, 100));
    // The strip of a appears twice, first as the strip being left, then as that of the pane now
    // under the pointer: near its left edge a handle still counts as pane a. The new handle comes
    // last.
    EXPECT_THAT(sink.requests, ElementsAre(barA, barA, handle));
    sink.requests.clear();
    area->mouseMove(at(barB.x + 2, 2));
    // What is left comes first, strip and handle, then what is entered.
    EXPECT_THAT(sink.requests, ElementsAre(barA, handle, barB));
    sink.requests.clear();
    area->leave({0, 0});
    EXPECT_THAT(sink.requests, ElementsAre(barB));
    EXPECT_EQ(area->hoveredPane, nullptr);
    EXPECT_EQ(area->hoveredHandle, -1);
}

TEST_F(DockLayoutTest, MovingTheAreaMovesEveryDockAndTheCentralWidget) {
    auto hidden = dock("hidden");
    auto canvas = std::make_shared<ProbeWidget>("canvas");
    area->addDock(a, DockSide::Right);
    area->tabifyDock(hidden, a.get());
    // Leaves the other tab in the background, to show that docks out of sight are moved too.
    area->raiseDock(a.get());
    area->setCentralWidget(canvas);
    area->resize({400, 300});
    const Pos hiddenAt = hidden->pos, aAt = a->pos, canvasAt = canvas->pos;
    const Rect tab = paneA()->tabRects[1];
    // No resize follows, so moveBy itself has to shift the stored rectangles, which are not
    // relative to the area's own corner.
    area->moveBy({10, 20});
    EXPECT_EQ(area->pos, (Pos{10, 20}));
    EXPECT_EQ(hidden->pos, (Pos{hiddenAt.x + 10, hiddenAt.y + 20}));
    EXPECT_EQ(a->pos, (Pos{aAt.x + 10, aAt.y + 20}));
    EXPECT_EQ(canvas->pos, (Pos{canvasAt.x + 10, canvasAt.y + 20}));
    EXPECT_EQ(paneA()->tabRects[1], (Rect{tab.x + 10, tab.y + 20, tab.width, tab.height}));
    EXPECT_EQ(area->root->rect, (Rect{10, 20, 400, 300}));
}

TEST_F(DockLayoutTest, TheFocusChainWalksCurrentDocksAndTheCentralWidget) {
    auto ca = std::make_shared<ProbeWidget>("ca"), cb = std::make_shared<ProbeWidget>("cb");
    auto canvas = std::make_shared<ProbeWidget>("canvas");
    // All three would accept focus, so the absence of ca below comes from its dock being behind c.
    for (const auto& p : {ca, cb, canvas}) p->acceptsFocusAnswer = true;
    a->setWidget(ca);
    b->setWidget(cb);
    auto c = dock("c");
    area->addDock(a, DockSide::Right);
    area->tabifyDock(c, a.get()); // a is behind c
    area->addDock(b, DockSide::Right);
    area->setCentralWidget(canvas);
    std::vector<Widget*> chain;
    area->collectFocusChain(chain);
    // The central node lies left of docks added at the right, so its widget comes first. c is
    // current but has no content to add.
    EXPECT_THAT(chain, ElementsAre(canvas.get(), cb.get()));
}

TEST_F(DockLayoutTest, RenderDrawsTheAreaThenTheVisibleContents) {
    // One log for both probes, so a render of either would show up in it.
    auto log = std::make_shared<ProbeLog>();
    auto ca = std::make_shared<ProbeWidget>("ca", log), cb = std::make_shared<ProbeWidget>("cb", log);
    a->setWidget(ca);
    b->setWidget(cb);
    area->addDock(a, DockSide::Right);
    area->addDock(b, DockSide::Right);
    area->resize({400, 300});
    test::RecordingRenderer renderer;
    area->render(renderer, {0, 0, 100, 100}); // pane b lies outside
    // The content starts at (1, 29) inside border and tab bar, and its clip is cut to the
    // requested 100 × 100: 99 wide and 71 high.
    EXPECT_THAT(log->lines({"render"}), ElementsAre("ca.render(1,29,99,71)"));
    EXPECT_EQ(renderer.calls.front().clip, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(renderer.popsWithoutPush, 0);
    // No clip is left pushed after rendering; a leftover would cut whatever is painted next.
    EXPECT_THAT(renderer.clips, IsEmpty());
    log->clear();
    // x = 500 is right of the 400 pixel area, so no content is rendered.
    area->render(renderer, {500, 0, 10, 10});
    EXPECT_THAT(log->lines({"render"}), IsEmpty());
}

class DockPaintTest : public DockLayoutTest {
protected:
    // Gives two panes and three tabs, a and c with c in front, then b. The expected lists in the
    // tests below follow this order.
    void SetUp() override {
        area->setSkin(&skin);
        area->addDock(a, DockSide::Right);
        area->tabifyDock(c, a.get());
        area->addDock(b, DockSide::Right);
        area->resize({400, 300});
    }
    // An empty role matches every draw of the operation. The result is a copy, so the next paint
    // can clear the records without affecting it.
    std::vector<test::SkinDrawCall> drawsOf(const std::string& op, const std::string& role = {}) const {
        std::vector<test::SkinDrawCall> out;
        for (const auto& d : skin.draws)
            if (d.op == op && (role.empty() || d.role == role)) out.push_back(d);
        return out;
    }
    // Clears the earlier draws and renderer calls first, so that counts refer to a single render.
    // The text colour queries are not cleared.
    void paint() {
        skin.draws.clear();
        renderer.calls.clear();
        area->render(renderer, {0, 0, 400, 300});
    }

    test::FakeSkin skin;
    test::RecordingRenderer renderer;
    std::shared_ptr<DockWidget> c = dock("c");
};

TEST_F(DockPaintTest, TabsUseTheDockTabRoleWhenTheSkinHasIt) {
    area->mouseMove(at(2, 2)); // hover the first tab of the pane whose current tab is the second
    paint();
    std::vector<int> states;
    for (const auto& d : drawsOf("drawTab")) states.push_back(d.state);
    // State 1 is the hovered tab, 2 a current one: a is hovered, c and b are current in their
    // panes.
    EXPECT_THAT(states, ElementsAre(1, 2, 2));
    EXPECT_THAT(drawsOf("drawRole", "DockTab"), IsEmpty());
    EXPECT_EQ(drawsOf("drawTabPane").size(), 2u);

    // An empty entry is enough for the fake skin to count as having the role.
    skin.roles["DockTab"] = {};
    skin.roles["DockPane"] = {};
    skin.roles["DockArea"] = {};
    paint();
    states.clear();
    for (const auto& d : drawsOf("drawRole", "DockTab")) states.push_back(d.state);
    EXPECT_THAT(states, ElementsAre(1, 2, 2));
    EXPECT_THAT(drawsOf("drawTab"), IsEmpty());
    EXPECT_EQ(drawsOf("drawRole", "DockPane").size(), 2u);
    EXPECT_EQ(drawsOf("drawRole", "DockArea").size(), 1u);
    EXPECT_THAT(drawsOf("drawTabPane"), IsEmpty());
    // The text colour is asked under the role drawn.
    EXPECT_EQ(skin.textColorQueries.back().role, "DockTab");
}

TEST_F(DockPaintTest, OnlyTheHoveredHandleIsFilledWithoutAHandleStyle) {
    const Rect handle = area->handleRect(area->root.get(), 0);
    // The fill is the palette's selection colour at alpha 120; the tests tell handle fills from
    // other rectangles by exactly this colour.
    Color selection = skin.styles.palette.selection;
    selection.a = 120;
    const auto handleFills = [&] {
        std::vector<Rect> out;
        for (const auto& call : renderer.only("fillRect"))
            if (call.color == packColor(selection)) out.push_back(call.rect());
        return out;
    };
    paint();
    EXPECT_THAT(handleFills(), IsEmpty());
    area->mouseMove(at(handle.x + 1, 100));
    paint();
    EXPECT_THAT(handleFills(), ElementsAre(handle));

    skin.roles["DockHandle"] = {};
    paint();
    ASSERT_EQ(drawsOf("drawRole", "DockHandle").size(), 1u);
    EXPECT_EQ(drawsOf("drawRole", "DockHandle")[0].state, 1);
    // Once the skin has the role, it draws the handle and the plain fill is dropped, so the two
    // never lie on top of each other.
    EXPECT_THAT(handleFills(), IsEmpty());
}

TEST_F(DockPaintTest, TheCloseGlyphIsFainterUnlessHovered) {
    const auto glyphAlphas = [&] {
        std::vector<int> out;
        for (const auto& d : drawsOf("drawText"))
            if (d.text == "x") out.push_back(d.color.a);
        return out;
    };
    paint();
    EXPECT_THAT(glyphAlphas(), ElementsAre(153, 153, 153)); // 255 × 3 / 5
    // Index 1 is c, the second of the three glyphs, which is why the middle value changes below.
    const Rect close = area->closeButtonRect(paneA(), 1);
    area->mouseMove(at(close.x + 1, close.y + 1));
    skin.roles["DockTabClose"] = {};
    paint();
    // The glyph is still drawn when the skin has a role for the button; the role comes in addition
    // to it.
    EXPECT_THAT(glyphAlphas(), ElementsAre(153, 255, 153));
    std::vector<int> states;
    for (const auto& d : drawsOf("drawRole", "DockTabClose")) states.push_back(d.state);
    EXPECT_THAT(states, ElementsAre(0, 1, 0));
    // Titles are drawn left-aligned, centred on the tab.
    const auto texts = drawsOf("drawText");
    EXPECT_THAT(texts, Contains(::testing::Field(&test::SkinDrawCall::text, "a")));
}

TEST_F(DockPaintTest, NothingIsDrawnWithoutASkin) {
    // A separate area, because the fixture's own has been given a skin in SetUp.
    DockArea bare;
    bare.addDock(dock("z"), DockSide::Right);
    bare.resize({100, 100});
    test::RecordingRenderer plain;
    bare.render(plain, {0, 0, 100, 100});
    EXPECT_THAT(plain.only("fillRect"), IsEmpty());
}

} // namespace
} // namespace wy::ui
