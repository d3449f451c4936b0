// Dragging docks by their tabs and floating windows by their title bars: the threshold, the drop
// targets and their indicator, floating a dock, closing its window, and the area's end while docks float.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/dock_area.h"
#include "wyui/dock_float_window.h"
#include "wyui/dock_widget.h"
#include "wyui/ui_root.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int cursorMove = 7;

// A 1000 x 800 root holding a 600 x 400 area at (100, 50), so that points beside the area exist and
// floating windows fit on the root. No skin: tab bars are 28 high, a tab of a one-letter title is 42 wide.
class DockDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui.setRoot(container);
        ui.setSize(1000, 800);
        container->addChild(area);
        area->pos = {100, 50};
        area->resize({600, 400});
        ui.updateLayout();
    }
    // Signals are logged from the start. The name is captured by value, so the handlers do not
    // depend on the parameter after the return.
    std::shared_ptr<DockWidget> dock(const std::string& name) {
        auto d = std::make_shared<DockWidget>(name);
        const std::string n = name;
        d->visibilityChanged.connect([this, n](bool v) { log.push_back(n + ".visible:" + (v ? "1" : "0")); });
        d->floatingChanged.connect([this, n](bool v) { log.push_back(n + ".floating:" + (v ? "1" : "0")); });
        d->closed.connect([this, n] { log.push_back(n + ".closed"); });
        return d;
    }
    // Pane [a, b] (b current) at the left, the central probe beside it.
    void paneAndCentral() {
        area->addDock(a, DockSide::Left);
        area->tabifyDock(b, a.get());
        area->setCentralWidget(central);
        layout();
    }
    // Resizing to the unchanged size runs the layout again, which brings pane and tab rects up to
    // date after the tree was changed.
    void layout() { area->resize(area->size); }
    // Events enter through the root in root coordinates, so they are routed to the area or to a
    // floating window as real input would be.
    void mouse(EventType type, Pos p) {
        Event e;
        e.type = type;
        e.mouse.pos = p;
        ui.handleEvent(e);
    }
    // Press at `from`, move to each point in turn, release at the last.
    void drag(Pos from, const std::vector<Pos>& path) {
        // With an empty path this is a plain click: press and release at the same point.
        mouse(EventType::MousePress, from);
        for (const Pos& p : path) mouse(EventType::MouseMove, p);
        mouse(EventType::MouseRelease, path.empty() ? from : path.back());
    }
    // Needs a dock that sits in a pane and a layout that is up to date: tabRects runs parallel to
    // docks, so the dock's index finds its tab.
    Pos tabCentre(DockWidget* d) const {
        const DockNode* pane = area->paneOf(d);
        const auto it = std::find(pane->docks.begin(), pane->docks.end(), d);
        const Rect& r = pane->tabRects[static_cast<std::size_t>(it - pane->docks.begin())];
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    static Pos centreOf(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    // A floating window is open as long as the root's overlay items hold it.
    bool shownOnRoot(const Widget* w) const {
        for (const OverlayItem& item : ui.items)
            if (item.widget.get() == w) return true;
        return false;
    }

    UiRoot ui;
    std::shared_ptr<test::ProbeContainer> container = std::make_shared<test::ProbeContainer>("root");
    std::shared_ptr<DockArea> area = std::make_shared<DockArea>();
    std::vector<std::string> log;
    std::shared_ptr<DockWidget> a = dock("a"), b = dock("b"), c = dock("c"), d = dock("d");
    std::shared_ptr<test::ProbeWidget> central = std::make_shared<test::ProbeWidget>("canvas");
};

TEST_F(DockDragTest, FourPixelsOnlyRaiseTheTabFiveStartADrag) {
    paneAndCentral();
    const std::string before = "wyui.dock/1;H(0.30000:T[a,b;0],0.70000:C)";
    const Pos t = tabCentre(a.get());
    // The distance is the sum of both axes: (2, 1) makes 3 and (3, 1) makes 4, so no drag starts.
    // Below, (4, 0) is still 4, while (3, 2) makes 5 and crosses the threshold.
    drag(t, {{t.x + 2, t.y + 1}, {t.x + 3, t.y + 1}});
    // The number after the semicolon is the index of the current dock. The press moved it from b
    // to a.
    EXPECT_EQ(area->saveState(), before) << "raised only";
    EXPECT_FALSE(area->dockDrag.dragging);
    EXPECT_FALSE(area->dockDrag.pending);

    // Escape before the threshold is crossed does nothing.
    mouse(EventType::MousePress, t);
    EXPECT_TRUE(area->dockDrag.pending);
    area->keyPress(KeyEvent{Key::Escape});
    EXPECT_TRUE(area->dockDrag.pending);
    mouse(EventType::MouseMove, {t.x + 4, t.y});
    EXPECT_FALSE(area->dockDrag.dragging);
    mouse(EventType::MouseMove, {t.x + 3, t.y + 2});
    EXPECT_TRUE(area->dockDrag.dragging);
    EXPECT_EQ(area->cursorAt({t.x + 3, t.y + 2}), cursorMove);

    // Escape while dragging ends the drag where it is: nothing moves, the indicator goes.
    mouse(EventType::MouseMove, {105, 250});
    EXPECT_TRUE(area->dropTarget.valid);
    area->keyPress(KeyEvent{Key::Escape});
    EXPECT_FALSE(area->dockDrag.dragging);
    EXPECT_FALSE(area->dropTarget.valid);
    mouse(EventType::MouseRelease, {105, 250});
    // The release after Escape must not drop at the last point, so the state is still the one from
    // before the press.
    EXPECT_EQ(area->saveState(), before);
    EXPECT_NE(area->cursorAt({105, 250}), cursorMove);
}

TEST_F(DockDragTest, DroppingOnTheOwnPaneSplitsItOnlyAtASideWithTwoDocks) {
    paneAndCentral();
    drag(tabCentre(a.get()), {}); // raised first, so that pressing its tab changes nothing more
    const Rect pane = area->paneOf(a.get())->rect;
    const std::string before = area->saveState();
    // The first move crosses the threshold and the second goes to the drop point. A dock dropped
    // on its own pane's centre would only be tabbed where it already is.
    drag(tabCentre(a.get()), {{tabCentre(a.get()).x + 10, 60}, centreOf(pane)});
    EXPECT_EQ(area->saveState(), before) << "the own pane's centre";

    // Forty pixels above the bottom keeps clear of the 22 pixel outer zone, so this hits the
    // pane's own bottom side and not the area's.
    const Pos bottom{pane.x + pane.width / 2, pane.y + pane.height - 40};
    drag(tabCentre(a.get()), {{tabCentre(a.get()).x + 10, 60}, bottom});
    // Only the pane is split: its 0.3 of the area goes to the new vertical split, where b keeps
    // 0.7 and a takes 0.3.
    EXPECT_EQ(area->saveState(), "wyui.dock/1;H(0.30000:V(0.70000:T[b;0],0.30000:T[a;0]),0.70000:C)");

    layout();
    const Rect alone = area->paneOf(a.get())->rect;
    const std::string split = area->saveState();
    drag(tabCentre(a.get()), {{tabCentre(a.get()).x + 10, alone.y + 40},
                              {alone.x + alone.width - 30, alone.y + alone.height / 2}});
    // Splitting a pane with its only dock would leave nothing on the other side, so the drop
    // changes nothing.
    EXPECT_EQ(area->saveState(), split) << "a pane of one dock";
}

TEST_F(DockDragTest, DroppingBetweenTabsInsertsTheDockThere) {
    area->addDock(a, DockSide::Left);
    area->tabifyDock(b, a.get());
    area->addDock(c, DockSide::Right);
    area->tabifyDock(d, c.get());
    layout();
    const DockNode* target = area->paneOf(c.get());
    const Rect first = target->tabRects[0];
    // The right edge of the first tab is the border between c and d, which stands for insert
    // position 1.
    const Pos between{first.x + first.width, first.y + first.height / 2};
    drag(tabCentre(a.get()), {{tabCentre(a.get()).x + 20, 200}, between});
    // a lands between c and d and becomes current at index 1, while its old pane keeps b.
    EXPECT_EQ(area->saveState(), "wyui.dock/1;H(0.70000:T[b;0],0.30000:T[c,a,d;1])");
    EXPECT_EQ(area->paneOf(a.get())->current, 1);
    EXPECT_TRUE(a->shown);
}

TEST_F(DockDragTest, TheOuterEdgesTakeTheDockFractionOfTheArea) {
    paneAndCentral();
    const Pos start = tabCentre(b.get());
    mouse(EventType::MousePress, start);
    mouse(EventType::MouseMove, {start.x + 30, 300});
    // The left zone is 22 pixels deep, so an offset of 21 is the last one inside it.
    mouse(EventType::MouseMove, {100 + 21, 250});
    EXPECT_TRUE(area->dropTarget.outer);
    EXPECT_EQ(area->dropTarget.side, DockSide::Left);
    // The indicator previews the result: 0.3 of the 600 wide area is 180, at full height.
    EXPECT_EQ(area->dropTarget.indicator, (Rect{100, 50, 180, 400}));
    mouse(EventType::MouseRelease, {100 + 21, 250});
    // The new pane takes 0.3 of the area, and the old shares shrink by 0.7: 0.3 becomes 0.21 and
    // 0.7 becomes 0.49.
    EXPECT_EQ(area->saveState(), "wyui.dock/1;H(0.30000:T[b;0],0.21000:T[a;0],0.49000:C)");

    // The right edge zone begins e pixels before the right edge.
    EXPECT_EQ(area->dropTargetAt({700 - 22, 250}).side, DockSide::Right);
    EXPECT_TRUE(area->dropTargetAt({700 - 22, 250}).outer);
    EXPECT_FALSE(area->dropTargetAt({700 - 23, 250}).outer);
    // Over the central node, which has no tab bar.
    EXPECT_EQ(area->dropTargetAt({600, 50 + 21}).side, DockSide::Top);
    EXPECT_EQ(area->dropTargetAt({600, 50 + 22}).outer, false);
    EXPECT_EQ(area->dropTargetAt({600, 450 - 22}).side, DockSide::Bottom);
    // The right edge is exclusive: 700 is the first x that no longer belongs to the area.
    EXPECT_FALSE(area->dropTargetAt({700, 250}).valid) << "outside";
}

TEST_F(DockDragTest, TheCentralNodeOffersNoCentreDrop) {
    paneAndCentral();
    const Rect r = area->centralNode->rect;
    const DockDropTarget t = area->dropTargetAt(centreOf(r));
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(t.node, area->centralNode);
    // The central node takes no tabs, so even its exact centre has to resolve to one of the four
    // sides.
    EXPECT_NE(t.side, DockSide::Center);
    // A tab pane's centre zone is a fixed 0.3 of its size.
    const Rect p = area->paneOf(a.get())->rect;
    const DockDropTarget inPane = area->dropTargetAt(centreOf(p));
    EXPECT_EQ(inPane.side, DockSide::Center);
    // A centre drop adds a tab and splits nothing, so the indicator covers the whole pane.
    EXPECT_EQ(inPane.indicator, p);
}

TEST_F(DockDragTest, ATabDroppedOutsideFloatsAtThePointer) {
    paneAndCentral();
    // Read before the drag, because the window is expected to take the size the dock had in its
    // pane.
    const Size size = b->size;
    const Pos outside{760, 120};
    drag(tabCentre(b.get()), {{tabCentre(b.get()).x + 40, 100}, outside});
    DockFloatWindow* window = area->floatWindowOf(b.get());
    ASSERT_NE(window, nullptr);
    // The window is placed so that the pointer sits 40 pixels in and 10 down: 760 - 40 = 720 and
    // 120 - 10 = 110.
    EXPECT_EQ(window->pos, (Pos{720, 110}));
    EXPECT_EQ(window->size, size);
    EXPECT_TRUE(shownOnRoot(window));
    EXPECT_TRUE(b->floating);
    EXPECT_EQ(b->parent, window);
    // Floating docks follow the tree after a bar, each with its window's position and size.
    EXPECT_EQ(area->saveState(), "wyui.dock/1;H(0.30000:T[a;0],0.70000:C)|F[b@720,110," +
                                     std::to_string(size.width) + "," + std::to_string(size.height) + "]");

    a->floatable = false;
    const std::string before = area->saveState();
    drag(tabCentre(a.get()), {{tabCentre(a.get()).x + 40, 100}, outside});
    // A dock that may not float stays in its pane, and the drop outside has no other effect.
    EXPECT_EQ(area->saveState(), before);
}

TEST_F(DockDragTest, ADockNeverLaidOutFloatsAtTheDefaultPlace) {
    area->addDock(a, DockSide::Right);
    auto fresh = dock("fresh");
    area->tabifyDock(fresh, a.get());
    area->hideDock(fresh.get());
    fresh->size = {}; // as if never laid out
    log.clear();
    // A position of -1, -1 and an empty size ask for the defaults, and the dock has no size of its
    // own to fall back on.
    area->floatDock(fresh.get(), {-1, -1}, {0, 0});
    DockFloatWindow* window = area->floatWindowOf(fresh.get());
    ASSERT_NE(window, nullptr);
    // The default place is 48 pixels in from the area's corner both ways: 100 + 48 = 148 and 50 +
    // 48 = 98.
    EXPECT_EQ(window->pos, (Pos{148, 98}));
    EXPECT_EQ(window->size, (Size{280, 320}));
    EXPECT_STREQ(window->styleRole(), "DockFloatWindow");
    EXPECT_EQ(window->title, "fresh");
    // The dock was hidden, so it also reports becoming visible, after the floating flag has
    // changed.
    EXPECT_THAT(log, ElementsAre("fresh.floating:1", "fresh.visible:1"));
    EXPECT_EQ(fresh->parent, window);
    test::FakeSkin skin;
    area->setSkin(&skin);
    EXPECT_EQ(window->skin, &skin) << "the area's skin reaches its windows";
    EXPECT_EQ(fresh->skin, &skin);
    // The skin is local to this test while the area outlives it, so it is taken off before the
    // test ends.
    area->setSkin(nullptr);

    // The origin is a place like any other: the window is not centred there.
    area->hideDock(fresh.get());
    // Hiding closed the first window, so this call opens a new one and the pointer has to be
    // fetched again.
    area->floatDock(fresh.get(), {0, 0}, {200, 150});
    window = area->floatWindowOf(fresh.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos, (Pos{0, 0}));
    EXPECT_EQ(area->saveState().substr(area->saveState().find('|')), "|F[fresh@0,0,200,150]");

    // Floating twice, unregistered docks and docks that may not float change nothing.
    area->floatDock(fresh.get(), {5, 5}, {100, 100});
    // fresh is already floating, so its window is neither duplicated nor replaced.
    EXPECT_EQ(area->floatWindows.size(), 1u);
    area->floatDock(d.get(), {5, 5}, {100, 100});
    a->floatable = false;
    area->floatDock(a.get(), {5, 5}, {100, 100});
    EXPECT_EQ(area->floatWindows.size(), 1u);
    EXPECT_TRUE(area->isDocked(a.get()));
}

TEST_F(DockDragTest, AWindowDraggedOverAPaneDocksItsDock) {
    paneAndCentral();
    area->addDock(c, DockSide::Right);
    layout();
    area->floatDock(c.get(), {300, 500}, {200, 150});
    DockFloatWindow* window = area->floatWindowOf(c.get());
    ASSERT_NE(window, nullptr);
    // The area lets go of the window once its dock is docked, and the raw pointer is still read
    // after that, so the test holds a reference.
    const std::shared_ptr<Widget> keep = window->shared_from_this();
    const Pos grab{window->titleBarRect.x + 20, window->titleBarRect.y + 5};

    // Released beside the area: the window only moves.
    drag(grab, {{grab.x + 300, grab.y + 50}});
    // The window moves by the same distance as the pointer: 300 + 300 = 600 and 500 + 50 = 550.
    // The release point lies below the area, which ends at y 450.
    EXPECT_EQ(window->pos, (Pos{600, 550}));
    EXPECT_TRUE(shownOnRoot(window));
    EXPECT_TRUE(c->floating);
    EXPECT_FALSE(area->dockDrag.dragging);

    // Over the central node the indicator shows; released there the dock docks and the window closes.
    const Pos grab2{window->titleBarRect.x + 20, window->titleBarRect.y + 5};
    const Rect centralRect = area->centralNode->rect;
    // Thirty pixels below the top is past the 22 pixel outer zone, so the target is the central
    // node's own top side.
    const Pos over{centralRect.x + centralRect.width / 2, centralRect.y + 30};
    mouse(EventType::MousePress, grab2);
    mouse(EventType::MouseMove, over);
    EXPECT_TRUE(area->dockDrag.dragging);
    // A drag that starts at a window has no source pane, unlike one that starts at a tab.
    EXPECT_EQ(area->dockDrag.source, nullptr);
    EXPECT_TRUE(area->dropTarget.valid);
    EXPECT_EQ(area->dropTarget.side, DockSide::Top);
    EXPECT_FALSE(area->dropTarget.indicator.width == 0);
    log.clear();
    mouse(EventType::MouseRelease, over);
    EXPECT_FALSE(shownOnRoot(window));
    EXPECT_EQ(area->floatWindowOf(c.get()), nullptr);
    EXPECT_FALSE(c->floating);
    EXPECT_TRUE(area->isDocked(c.get()));
    EXPECT_EQ(c->parent, area.get());
    // The window has to let go of the dock, or both it and the area would claim the same widget.
    EXPECT_EQ(window->dock, nullptr);
    EXPECT_EQ(window->content, nullptr);
    // The dock was visible in the window and stays visible in its pane, so only the floating flag
    // is reported.
    EXPECT_THAT(log, ElementsAre("c.floating:0"));
    // The central node's place and its weight of 0.7 go to a vertical split with c on top at 0.3.
    EXPECT_EQ(area->saveState(), "wyui.dock/1;H(0.30000:T[a,b;1],0.70000:V(0.30000:T[c;0],0.70000:C))");
}

TEST_F(DockDragTest, TheCloseButtonHidesTheDockAndReportsItClosed) {
    area->addDock(a, DockSide::Right);
    area->addDock(c, DockSide::Right);
    area->floatDock(c.get(), {300, 500}, {200, 150});
    DockFloatWindow* window = area->floatWindowOf(c.get());
    ASSERT_NE(window, nullptr);
    std::vector<std::string> areaLog;
    area->dockClosed.connect([&](DockWidget* w) { log.push_back("dockClosed:" + w->objectName); });
    log.clear();
    // A weak pointer shows when the window is freed without keeping it alive.
    const std::weak_ptr<Widget> weak = window->weak_from_this();
    const Pos button = centreOf(window->closeButtonRect);
    drag(button, {});
    // The window is given up first, then the dock is hidden, and the two close signals come last,
    // the dock's before the area's.
    EXPECT_THAT(log, ElementsAre("c.floating:0", "c.visible:0", "c.closed", "dockClosed:c"));
    EXPECT_FALSE(shownOnRoot(window));
    EXPECT_FALSE(area->isDocked(c.get()));
    EXPECT_EQ(area->floatWindowOf(c.get()), nullptr);
    // Closing does not unregister the dock: the area becomes its parent again although no pane
    // holds it.
    EXPECT_EQ(c->parent, area.get());
    EXPECT_EQ(area->saveState(), "wyui.dock/1;T[a;0]");
    // Kept until the next resize: the close ran inside the window's own handler.
    EXPECT_FALSE(weak.expired());
    // This layout drops the closed window, by which time its handler has long returned.
    layout();
    EXPECT_TRUE(weak.expired());
}

TEST_F(DockDragTest, HidingRemovingOrDockingAFloatingDockClosesItsWindow) {
    area->addDock(a, DockSide::Right);
    // Four ways to end floating, one for each step: hide, remove, tabify, and dock beside another
    // dock. The window has to be gone after each of them.
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        // Needed in the first step and again after step 1, which unregistered the dock; floatDock
        // ignores a dock the area does not know.
        if (!area->hasDock(c.get())) area->addDock(c, DockSide::Right);
        area->floatDock(c.get(), {300, 500}, {200, 150});
        DockFloatWindow* window = area->floatWindowOf(c.get());
        ASSERT_NE(window, nullptr);
        log.clear();
        if (step == 0) {
            area->hideDock(c.get());
            EXPECT_THAT(log, ElementsAre("c.floating:0", "c.visible:0"));
            EXPECT_EQ(c->parent, area.get());
        } else if (step == 1) {
            EXPECT_EQ(area->removeDock(c.get()), c);
            EXPECT_EQ(c->parent, nullptr);
            EXPECT_EQ(c->area, nullptr);
        } else if (step == 2) {
            area->tabifyDock(c, a.get());
            EXPECT_EQ(area->paneOf(c.get()), area->paneOf(a.get()));
        } else {
            area->dockFloating(c.get(), DockSide::Bottom, a.get());
            // a's pane is the whole tree, so docking c at its bottom wraps it in a vertical split
            // at 0.7 to 0.3.
            EXPECT_EQ(area->saveState(), "wyui.dock/1;V(0.70000:T[a;0],0.30000:T[c;0])");
        }
        EXPECT_FALSE(c->floating);
        EXPECT_FALSE(shownOnRoot(window));
        EXPECT_EQ(area->floatWindowOf(c.get()), nullptr);
        // Steps 2 and 3 leave c docked. Hiding it returns the tree to a alone, so the next step
        // starts from the same state.
        if (area->hasDock(c.get()) && area->isDocked(c.get())) area->hideDock(c.get());
    }
}

TEST_F(DockDragTest, DestroyingTheAreaLeavesItsWindowsOpenAndHarmless) {
    area->addDock(a, DockSide::Right);
    area->addDock(c, DockSide::Right);
    area->floatDock(c.get(), {300, 500}, {200, 150});
    const std::shared_ptr<DockFloatWindow> window = area->floatWindows.front();
    // The container holds a reference as well, so the area is destroyed only when both this one
    // and the fixture's own are dropped.
    container->removeChild(area.get());
    area.reset();
    EXPECT_TRUE(shownOnRoot(window.get()));
    EXPECT_EQ(window->area, nullptr);
    EXPECT_EQ(c->area, nullptr);
    // The floating dock stays with its window; only the pointers to the area are cleared.
    EXPECT_EQ(c->parent, window.get());
    // The close handler reaches the area only through the window, whose area pointer is now null.
    log.clear();
    drag(centreOf(window->closeButtonRect), {});
    EXPECT_FALSE(shownOnRoot(window.get()));
    // The window still closes itself, but without an area there is nobody to take the dock back,
    // so no dock signal is emitted.
    EXPECT_THAT(log, IsEmpty());
}

class DockIndicatorTest : public DockDragTest {
protected:
    std::vector<test::RendererCall> indicatorFills(float scale) {
        // The scale is set before the area gets the skin, so layout and drop target both use it.
        skin.uiScale = scale;
        area->setSkin(&skin);
        paneAndCentral();
        // Starts the drag directly, without events or a threshold. The point is 10 pixels inside
        // the left edge, so an outer target and its indicator exist at once.
        area->beginDockDrag(a.get(), area->paneOf(a.get()), {110, 250});
        renderer.calls.clear();
        area->render(renderer, {0, 0, 1000, 800});
        // The indicator is drawn last, under a clip of its own.
        std::size_t last = 0;
        for (std::size_t i = 0; i < renderer.calls.size(); ++i)
            if (renderer.calls[i].op == "pushClip") last = i;
        std::vector<test::RendererCall> out;
        for (std::size_t i = last; i < renderer.calls.size(); ++i)
            if (renderer.calls[i].op == "fillRect") out.push_back(renderer.calls[i]);
        return out;
    }
    test::FakeSkin skin;
    test::RecordingRenderer renderer;
};

TEST_F(DockIndicatorTest, WithoutARoleTheIndicatorIsAFillAndFourStrips) {
    const auto fills = indicatorFills(1.0f);
    const Rect r = area->dropTarget.indicator;
    ASSERT_EQ(fills.size(), 5u);
    // The fill is translucent, so the panes below stay visible, while the strips around it are
    // opaque.
    EXPECT_EQ(unpackColor(fills[0].color).a, 90);
    EXPECT_EQ(fills[0].rect(), r);
    std::vector<Rect> strips;
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(unpackColor(fills[i].color).a, 255);
        strips.push_back(fills[i].rect());
    }
    // The strips lie inside the indicator in the order top, bottom, left, right. The far ones
    // start at the edge minus their thickness of 2.
    EXPECT_THAT(strips, ElementsAre(Rect{r.x, r.y, r.width, 2}, Rect{r.x, r.y + r.height - 2, r.width, 2},
                                    Rect{r.x, r.y, 2, r.height}, Rect{r.x + r.width - 2, r.y, 2, r.height}));
}

TEST_F(DockIndicatorTest, StripsFollowTheScaleAndARoleReplacesThem) {
    const auto fills = indicatorFills(1.5f);
    ASSERT_EQ(fills.size(), 5u);
    // Two pixels at scale 1.5 make 3. Index 1 is the top strip, measured by height, and index 3
    // the left one, measured by width.
    EXPECT_FLOAT_EQ(fills[1].height, 3.0f);
    EXPECT_FLOAT_EQ(fills[3].width, 3.0f);

    // An empty entry is enough for the role to count as present. The drag is still running, so the
    // next render draws the indicator again.
    skin.roles["DockDropIndicator"] = {};
    skin.draws.clear();
    renderer.calls.clear();
    area->render(renderer, {0, 0, 1000, 800});
    int roles = 0;
    for (const auto& call : skin.draws)
        if (call.op == "drawRole" && call.role == "DockDropIndicator") ++roles;
    // The role is drawn once for the whole indicator, not once for each strip.
    EXPECT_EQ(roles, 1);
}

} // namespace
} // namespace wy::ui
