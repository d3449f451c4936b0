// The dock host on a window-less runtime: default layouts per mode, layouts kept across modes and
// upgraded from older settings, the focus modes, the dock area's bands around the canvas and the hole
// that lets the pointer through.
#include "dock_host.h"

#include "quorrel_test/panel_kit.h"

#include "wyui/dock_float_window.h"
#include "wyui/ui_root.h"
#include "wyui_test/probe_widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using editor::CanvasDockArea;
using editor::CanvasHole;
using editor::DockHost;
using wy::ui::DockNode;
using wy::ui::DockSide;

// The seven panels in the order the program registers them.
constexpr std::array<const char*, 7> kPanelIds{"layers",      "nets",       "history", "sim_analyzer",
                                               "sim_signals", "sim_output", "console"};

// The tree as text: splits "S<orientation>(child:weight, ...)", panes "T[dock,dock*]" (* the current
// tab), the central node "C"; weights to four decimals.
std::string describe(const DockNode& node) {
    // The walk is recursive and ends at the central node or at a pane; just splits go deeper. A
    // whole layout can thus be compared as one string, nesting included.
    if (node.kind == DockNode::Central) return "C";
    if (node.kind == DockNode::Tabs) {
        std::string out = "T[";
        for (std::size_t i = 0; i < node.docks.size(); ++i) {
            if (i > 0) out += ",";
            out += node.docks[i]->objectName;
            // The cast makes this a signed comparison, so a negative current index would mark no
            // tab instead of matching a huge unsigned value.
            if (static_cast<int>(i) == node.current) out += "*";
        }
        return out + "]";
    }
    // Orientation 0 sets the children side by side and 1 stacks them: the stored form "V(" comes
    // back as "S1" further down.
    std::string out = "S" + std::to_string(node.orientation) + "(";
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i > 0) out += ", ";
        char weight[32];
        // Four fixed decimals hide float rounding, so a weight of 0.7f prints as 0.7000. Weights
        // are relative and need not add up to 1; the bottom band uses pixel widths such as
        // 420.0000.
        std::snprintf(weight, sizeof weight, "%.4f", static_cast<double>(node.weights[i]));
        out += describe(*node.children[i]) + ":" + weight;
    }
    return out + ")";
}

// The kit is declared before the host because the host is built from the kit's ui, and members are
// initialised in order of declaration. No layout mode is set here, so a test starts with the bare
// central node until it calls setLayoutMode.
class DockHostTest : public ::testing::Test {
protected:
    DockHostTest() {
        for (const char* id : kPanelIds)
            host.addPanel(std::string("Title of ") + id, id, std::make_shared<wy::test::ProbeWidget>(id));
        host.attachToRoot();
        // The callback logs the value of each notification, so a test can check how many came and
        // in which order, not just the last state.
        host.onCanvasOnlyChanged = [this](bool on) { notified.push_back(on); };
    }

    // The root is read afresh on each call, so the text describes the tree as it is at that
    // moment, also after a mode change has rearranged it.
    std::string tree() { return describe(*host.dockArea().root); }
    // Returns a plain pointer for the calls that take one. An id that was not registered gives
    // null, which showPanel, raisePanel and hidePanel ignore.
    wy::ui::DockWidget* panel(const char* id) { return host.findPanel(id).get(); }
    wy::ui::UiRoot& root() { return kit.ui().uiRoot(); }
    // Lowers both flags so that a later check sees just what the call under test raised, not what
    // building the host or entering a mode left behind.
    void clearRootFlags() { root().layoutPending = root().fullRepaint = false; }

    quorrel_test::PanelKit kit;
    DockHost host{kit.ui()};
    std::vector<bool> notified;
};

// Weights are shares of the enclosing split. In the Edit layout the side column has 0.3 of the
// width, and the tabs of nets and history have 0.3 of that column's height, which is 0.09 of the
// whole area.
TEST_F(DockHostTest, DefaultLayoutsPerMode) {
    const struct {
        int mode;
        const char* tree;
    } cases[] = {
        {DockHost::Edit, "S0(C:0.7000, S1(T[layers*]:0.7000, T[nets,history*]:0.3000):0.3000)"},
        {DockHost::Simulate, "S1(C:0.7000, T[sim_analyzer*]:0.3000)"},
        {DockHost::Lua, "S1(C:0.7000, S0(T[sim_analyzer*]:0.7000, T[console*]:0.3000):0.3000)"},
    };
    EXPECT_EQ(tree(), "C") << "before the first mode only the hole shows";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        host.setLayoutMode(c.mode);
        EXPECT_EQ(tree(), c.tree);
        // For the mode that is active, layoutForMode must agree with the live dock area, so
        // settings written at this moment hold what the user sees.
        EXPECT_EQ(host.layoutForMode(c.mode), host.dockArea().saveState());
    }
}

// Panels are registered with null content here, which is enough for layout work. A split that
// would be left with one child must collapse into that child: without layers, the nets and history
// pane takes the whole 0.3 column.
TEST_F(DockHostTest, AMissingPanelIsSkippedByTheDefault) {
    quorrel_test::PanelKit other;
    DockHost sparse(other.ui());
    sparse.addPanel("N", "nets", nullptr);
    sparse.addPanel("H", "history", nullptr);
    sparse.addPanel("C", "console", nullptr);
    sparse.setLayoutMode(DockHost::Edit);
    EXPECT_EQ(describe(*sparse.dockArea().root), "S0(C:0.7000, T[nets,history*]:0.3000)");
    sparse.setLayoutMode(DockHost::Lua);
    // Without sim_analyzer the console has no neighbour in the bottom band, so the inner
    // side-by-side split disappears and the console takes the band's full 0.3.
    EXPECT_EQ(describe(*sparse.dockArea().root), "S1(C:0.7000, T[console*]:0.3000)");
}

// Leaving a mode stores its current arrangement, and entering it again restores that instead of
// the default. Moving console and hiding nets makes the arrangement differ from the default, so a
// fallback to the default would be noticed.
TEST_F(DockHostTest, ARearrangedLayoutSurvivesAModeChange) {
    host.setLayoutMode(DockHost::Edit);
    host.showPanel(panel("console"), DockSide::Left);
    host.hidePanel(panel("nets"));
    const std::string arranged = host.dockArea().saveState();
    host.setLayoutMode(DockHost::Simulate);
    // Proves that the mode change really replaced the tree; without it the comparison after the
    // return could pass with nothing having been restored.
    EXPECT_NE(host.dockArea().saveState(), arranged);
    EXPECT_EQ(host.layoutForMode(DockHost::Edit), arranged);
    host.setLayoutMode(DockHost::Edit);
    EXPECT_EQ(host.dockArea().saveState(), arranged);
}

TEST_F(DockHostTest, SettingsStringsAreUsedOnlyWhenTheyParse) {
    // The strings are given in the order Edit, Simulate, Lua, followed by the version they were
    // stored with. They are not checked here: the Lua text comes back word for word as long as
    // that mode has not been entered.
    host.setSavedLayouts("", "not a layout", "kept;as;given", 1);
    host.setLayoutMode(DockHost::Edit);
    EXPECT_EQ(host.layoutForMode(DockHost::Lua), "kept;as;given") << "a mode never entered";
    // Entering the mode is when its string is parsed. This one fails, so the default is built, and
    // from then on the live state is reported instead of the bad text.
    host.setLayoutMode(DockHost::Simulate);
    EXPECT_EQ(tree(), "S1(C:0.7000, T[sim_analyzer*]:0.3000)");
    EXPECT_EQ(host.layoutForMode(DockHost::Simulate), host.dockArea().saveState());
    // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
    // prefix test for the format tag.
    EXPECT_EQ(host.layoutForMode(DockHost::Simulate).rfind("wyui.dock/1;", 0), 0u);

    quorrel_test::PanelKit other;
    DockHost fresh(other.ui());
    fresh.setSavedLayouts("", "", "", 0);
    EXPECT_EQ(fresh.layoutForMode(DockHost::Edit), "") << "an empty string stays empty";
    EXPECT_EQ(DockHost::layoutVersion(), 1);
}

// The same stored layout, with history hidden, is loaded once as version 0 and once as version 1.
// Only the version tells the two apart: a missing history panel means "not known yet" in the first
// and "hidden by the user" in the second.
TEST_F(DockHostTest, OldEditLayoutsGainTheHistoryPanel) {
    host.setLayoutMode(DockHost::Edit);
    host.hidePanel(panel("history"));
    const std::string withoutHistory = host.dockArea().saveState();
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        quorrel_test::PanelKit other;
        DockHost later(other.ui());
        for (const char* id : kPanelIds) later.addPanel(id, id, nullptr);
        later.setSavedLayouts(withoutHistory, "", "", version);
        later.setLayoutMode(DockHost::Edit);
        const auto history = later.findPanel("history");
        // The upgrade puts history into the pane that holds nets, as a further tab, so the
        // proportions of the old layout need not change.
        if (version == 0) {
            ASSERT_TRUE(later.isPanelShown(history.get()));
            EXPECT_EQ(later.dockArea().paneOf(history.get()),
                      later.dockArea().paneOf(later.findPanel("nets").get()));
        } else {
            EXPECT_FALSE(later.isPanelShown(history.get())) << "a current layout is left as stored";
        }
    }
}

TEST_F(DockHostTest, PanelsAreRegisteredHiddenAndFoundByName) {
    // With an empty id the title serves as the object name as well, which is why the panel is
    // found as "T" below.
    const auto t = host.addPanel("T", "", std::make_shared<wy::test::ProbeWidget>("t"));
    EXPECT_EQ(t->objectName, "T");
    EXPECT_EQ(t->title, "T");
    EXPECT_TRUE(host.dockArea().hasDock(t.get()));
    EXPECT_FALSE(host.isPanelShown(t.get()));
    EXPECT_EQ(host.findPanel("T"), t);
    EXPECT_EQ(host.findPanel("nothing"), nullptr);
    ASSERT_NE(t->content, nullptr);
    EXPECT_EQ(t->content->parent, t.get());
    // The seven panels of the fixture and the one added here. Registration alone makes a panel
    // known to the dock area without giving it a place in the tree.
    EXPECT_EQ(host.panels().size(), 8u);

    clearRootFlags();
    // Raising a hidden panel has to show it first, at the given side, and must ask the root for
    // both a new layout and a full repaint.
    host.raisePanel(t.get(), DockSide::Bottom);
    EXPECT_TRUE(host.isPanelShown(t.get()));
    EXPECT_TRUE(root().layoutPending && root().fullRepaint);
    host.showPanel(nullptr, DockSide::Left);
    host.raisePanel(nullptr, DockSide::Left);
    host.hidePanel(nullptr);
    EXPECT_FALSE(host.isPanelShown(nullptr));
}

// Requesting the mode that is already on switches it off, and another one replaces it directly.
// With mode 1 on, a request of 1 gives 0 and a request of 2 gives 2; a request of 0 ends in 0 from
// every row.
TEST_F(DockHostTest, ToggleFocusModeFollowsItsTable) {
    // Rows: the requested mode before; columns: the toggle's argument 0, 1, 2.
    const int table[3][3] = {{0, 1, 2}, {0, 0, 2}, {0, 1, 0}};
    host.setLayoutMode(DockHost::Edit);
    for (int from = 0; from < 3; ++from) {
        for (int request = 0; request < 3; ++request) {
            SCOPED_TRACE(testing::Message() << from << " toggled by " << request);
            // Setting the starting mode outright makes each cell of the table independent of the
            // result the previous cell left.
            host.setFocusMode(from);
            host.toggleFocusMode(request);
            EXPECT_EQ(host.requestedFocusMode(), table[from][request]);
            EXPECT_EQ(host.appliedFocusMode(), table[from][request]);
        }
    }
}

TEST_F(DockHostTest, ARequestOfNothingAtNothingDoesNothing) {
    host.setLayoutMode(DockHost::Edit);
    // Entering the mode may have raised the flags itself, so they are lowered before the two calls
    // that must leave them alone.
    clearRootFlags();
    host.toggleFocusMode(DockHost::None);
    host.setFocusMode(DockHost::None);
    EXPECT_FALSE(root().layoutPending);
    EXPECT_FALSE(root().fullRepaint);
    EXPECT_TRUE(notified.empty());
}

TEST_F(DockHostTest, CanvasOnlyHidesThePanelsAndPersistsTheLayoutFromBefore) {
    host.setLayoutMode(DockHost::Edit);
    const std::string before = host.dockArea().saveState();
    host.toggleFocusMode(DockHost::CanvasOnly);
    EXPECT_EQ(notified, std::vector<bool>{true});
    EXPECT_EQ(tree(), "C");
    // The live tree is just the canvas by now, yet the mode still reports the layout from before.
    // Reporting the live state here would store an empty arrangement as the user's own.
    EXPECT_EQ(host.layoutForMode(DockHost::Edit), before);
    host.setLayoutMode(DockHost::Simulate); // the focus mode carries over
    EXPECT_EQ(host.appliedFocusMode(), DockHost::CanvasOnly);
    EXPECT_EQ(tree(), "C");
    EXPECT_EQ(notified, std::vector<bool>{true}) << "still canvas-only: nobody is told again";
    EXPECT_EQ(host.layoutForMode(DockHost::Edit), before);
    host.toggleFocusMode(DockHost::CanvasOnly);
    EXPECT_EQ(notified, (std::vector<bool>{true, false}));
    EXPECT_EQ(tree(), "S1(C:0.7000, T[sim_analyzer*]:0.3000)") << "the new mode's layout comes back";
}

TEST_F(DockHostTest, PanelsOnlyTakesTheCanvasAwayAndLeavingBringsItBack) {
    host.setLayoutMode(DockHost::Edit);
    kit.layout();
    const wy::Rect canvas = host.canvasRect();
    // Guards the last comparison of the test: if the canvas were empty from the start, finding the
    // same rectangle again would prove nothing.
    ASSERT_GT(canvas.width, 0);
    host.setFocusMode(DockHost::PanelsOnly);
    kit.layout();
    EXPECT_EQ(host.canvasRect(), wy::Rect{});
    EXPECT_EQ(host.dockArea().centralWidget, nullptr);
    host.setFocusMode(DockHost::CanvasOnly); // 1 to 2 directly: restored, saved again, then hidden
    kit.layout();
    EXPECT_EQ(tree(), "C");
    host.setFocusMode(DockHost::None);
    kit.layout();
    EXPECT_EQ(host.canvasRect(), canvas);
    // The very same hole object has to return as the central widget, not a new one, so that
    // references to it and an overlay set on it stay valid.
    EXPECT_EQ(host.dockArea().centralWidget.get(), &host.canvasHole());
}

// ---- the dock area's bands and the hole -----------------------------------------------------------

TEST_F(DockHostTest, TheAreaFillsTheBandsAroundTheCanvasOnly) {
    CanvasDockArea& area = host.dockArea(); // with the host's sheet on the skin
    area.setSkin(&kit.skin);
    area.pos = {0, 0};
    area.size = {400, 300};
    ASSERT_NE(area.centralNode, nullptr);
    // The rectangle is set by hand, without a layout pass. It covers x 100 to 300 and y 50 to 200
    // of a 400 by 300 area, so the four bands have different sizes.
    area.centralNode->rect = {100, 50, 200, 150};
    EXPECT_EQ(area.centralRect(), (wy::Rect{100, 50, 200, 150}));
    const std::uint32_t background = wy::packColor(kit.skin.styles.palette.window);
    kit.renderer.calls.clear();
    area.draw(wy::ui::PaintContext{&kit.renderer, {0, 0, 400, 300}});
    std::vector<wy::Rect> filled;
    // Keeps the fills in the background colour and ignores others the drawing may make. The side
    // bands run the full height and the other two span just the canvas width, so they do not
    // overlap: 30000 + 30000 + 10000 + 20000 pixels are the 120000 of the area less the canvas's
    // 30000.
    for (const auto& call : kit.renderer.only("fillRect"))
        if (call.color == background) filled.push_back(call.rect());
    EXPECT_EQ(filled, (std::vector<wy::Rect>{
                          {0, 0, 100, 300}, {300, 0, 100, 300}, {100, 0, 200, 50}, {100, 200, 200, 100}}));

    kit.renderer.calls.clear();
    area.setSkin(nullptr);
    area.draw(wy::ui::PaintContext{&kit.renderer, {0, 0, 400, 300}});
    EXPECT_TRUE(kit.renderer.calls.empty());
}

TEST(CanvasHoleTest, TheOverlaySitsInsetAtItsHintClippedToTheHole) {
    auto hole = std::make_shared<CanvasHole>();
    auto overlay = std::make_shared<wy::test::ProbeWidget>("overlay");
    overlay->hint = wy::Size{50, 400};
    hole->setOverlay(overlay, 3);
    EXPECT_EQ(overlay->parent, hole.get());
    hole->pos = {10, 20};
    // The overlay starts at 10 + 3 and 20 + 3. Its hinted width of 50 fits, while its height of
    // 400 is cut to 200 less the inset at both ends, which leaves 194.
    hole->resize({300, 200});
    EXPECT_EQ(overlay->pos, (wy::Pos{13, 23}));
    EXPECT_EQ(overlay->size, (wy::Size{50, 194}));
    EXPECT_EQ(hole->size, (wy::Size{300, 200}));
    // Edges count; the overlay's answer first, else the hole.
    EXPECT_EQ(hole->childAt({20, 30}), overlay);
    // The hole reaches from 10 to 310 and from 20 to 220, and the far edge still counts, so x =
    // 310 hits and 311 misses.
    EXPECT_EQ(hole->childAt({310, 220}), hole);
    EXPECT_EQ(hole->childAt({311, 220}), nullptr);
    // Overlay positions are absolute, not relative to the hole, so moving the hole has to shift
    // the overlay by the same amount.
    hole->moveBy({5, 5});
    EXPECT_EQ(overlay->pos, (wy::Pos{18, 28}));
    hole->setOverlayVisible(false);
    EXPECT_EQ(hole->childAt({20, 30}), hole) << "a hidden overlay is never hit";
    std::vector<wy::ui::Widget*> chain;
    hole->collectFocusChain(chain);
    EXPECT_TRUE(chain.empty());
}

// The minimums the simulation panel and the console give their docks at scale 1.
class BottomBandTest : public DockHostTest {
protected:
    // The base constructor has already registered the panels, so they can be looked up here, and
    // no layout has run with other minimums yet.
    BottomBandTest() {
        panel("sim_analyzer")->minimumSize = {420, 220};
        panel("sim_signals")->minimumSize = {240, 140};
        panel("sim_output")->minimumSize = {240, 140};
        panel("console")->minimumSize = {280, 140};
    }

    // Multiplying by three avoids the rounding of an integer division: for a width of 1024, a
    // canvas of 341 fails with 1023, while 1024 / 3 would round down and accept it.
    void expectCanvasThird() {
        const wy::Rect canvas = host.canvasRect();
        EXPECT_GE(canvas.width * 3, quorrel_test::PanelKit::kWidth) << tree();
        EXPECT_GE(canvas.height * 3, quorrel_test::PanelKit::kHeight) << tree();
    }
};

TEST_F(BottomBandTest, PanelsShownAtTheBottomShareTheBandBelowTheCanvas) {
    host.setLayoutMode(DockHost::Simulate);
    kit.layout();
    host.showPanel(panel("sim_signals"), DockSide::Bottom);
    host.showPanel(panel("sim_output"), DockSide::Bottom);
    EXPECT_EQ(tree(), "S1(C:0.7000, S0(T[sim_analyzer*]:420.0000, T[sim_signals*]:240.0000, "
                      "T[sim_output*]:240.0000):0.3000)")
        << "columns in the proportion of their minimums";
    kit.layout();
    expectCanvasThird();

    // 908 of the 1024 pixels are taken: the console becomes a tab of the rightmost pane.
    host.raisePanel(panel("console"), DockSide::Bottom);
    // The minimums of the three columns alone are 900 wide, and the console's 280 would make 1180,
    // more than the window has. So it joins a pane as a tab and the columns keep their weights.
    EXPECT_EQ(tree(), "S1(C:0.7000, S0(T[sim_analyzer*]:420.0000, T[sim_signals*]:240.0000, "
                      "T[sim_output,console*]:240.0000):0.3000)");
    kit.layout();
    expectCanvasThird();

    // Elsewhere than at the bottom, and without panels below the canvas, the area's own rules hold.
    host.hidePanel(panel("console"));
    host.showPanel(panel("console"), DockSide::Right);
    // Shown at the right, the console's pane hangs directly from the root split, outside the band,
    // so it does not take part in the sharing.
    EXPECT_EQ(host.dockArea().paneOf(panel("console"))->parent, host.dockArea().root.get());
    host.setLayoutMode(DockHost::Edit);
    host.showPanel(panel("sim_analyzer"), DockSide::Bottom);
    // In Edit mode nothing lies below the canvas, so there is no band to join: the whole former
    // tree becomes the 0.7 child of a new stacked split.
    EXPECT_EQ(tree(), "S1(S0(C:0.7000, S1(T[layers*]:0.7000, T[nets,history*]:0.3000):0.3000):0.7000, "
                      "T[sim_analyzer*]:0.3000)");
}

TEST_F(BottomBandTest, AStoredLayoutThatSqueezesTheCanvasIsFitted) {
    const char* stored[] = {
        // The three simulation panels stacked under a strip of canvas, as older versions saved them.
        "wyui.dock/1;V(0.05000:C,0.35000:T[sim_analyzer;0],0.30000:T[sim_signals;0],0.30000:T[sim_output;0])",
        // A column wider than the window beside it.
        "wyui.dock/1;H(0.01000:C,0.99000:T[sim_analyzer;0])",
        // Nested: the canvas in a side-by-side split stacked over the console and the signals.
        "wyui.dock/"
        "1;V(0.10000:H(0.50000:C,0.50000:T[sim_output;0]),0.45000:T[console;0],0.45000:T[sim_signals;0])",
    };
    for (const char* layout : stored) {
        SCOPED_TRACE(layout);
        host.setSavedLayouts("", layout, "", 1);
        // On the second and third pass Simulate is still active from the pass before, so the
        // detour through Edit makes entering it a real change of mode.
        host.setLayoutMode(DockHost::Edit);
        host.setLayoutMode(DockHost::Simulate);
        ASSERT_NE(host.dockArea().centralNode, nullptr);
        // Compares the pointers, not the text, which is enough because the loop variable is copied
        // from this same array.
        if (layout == stored[0]) {
            // No layout pass has run yet and the outer weights are still the stored ones: 0.05
            // against 0.35 would give the canvas an eighth of the height. The third that is
            // checked next therefore has to come from the layout pass.
            EXPECT_EQ(tree(), "S1(C:0.0500, S0(T[sim_analyzer*]:420.0000, T[sim_signals*]:240.0000, "
                              "T[sim_output*]:240.0000):0.3500)")
                << "the stacked panels share the band";
        }
        kit.layout();
        expectCanvasThird();
        // Every pane stays inside the area, scrolling what it cannot show.
        const wy::ui::DockArea& area = host.dockArea();
        for (const auto& dock : host.panels()) {
            const DockNode* pane = host.dockArea().paneOf(dock.get());
            // A panel that the stored layout does not mention is hidden and has no pane, so there
            // is no rectangle to check.
            if (pane == nullptr) continue;
            EXPECT_GE(pane->rect.x, area.pos.x) << dock->objectName;
            EXPECT_GE(pane->rect.y, area.pos.y) << dock->objectName;
            EXPECT_LE(pane->rect.x + pane->rect.width, area.pos.x + area.size.width) << dock->objectName;
            EXPECT_LE(pane->rect.y + pane->rect.height, area.pos.y + area.size.height) << dock->objectName;
        }
    }
}

TEST_F(DockHostTest, AFloatingPanelRestoredAboveTheWindowComesBackInside) {
    // The part after the bar describes a floating panel by name, x, y, width and height. The y of
    // -500 puts a window 200 high completely above the visible area, where its title bar could not
    // be grabbed.
    host.setSavedLayouts("wyui.dock/1;C|F[history@300,-500,300,200]", "", "", DockHost::layoutVersion());
    host.setLayoutMode(DockHost::Edit);
    // The correction happens during the layout pass, so the window is looked up and measured after
    // it.
    root().updateLayout();
    std::shared_ptr<wy::ui::DockFloatWindow> window;
    for (const wy::ui::OverlayItem& item : root().items)
        if (auto w = std::dynamic_pointer_cast<wy::ui::DockFloatWindow>(item.widget))
            if (w->dock == panel("history")) window = w;
    ASSERT_NE(window, nullptr) << "history floats";
    EXPECT_EQ(window->pos, (wy::Pos{300, 0})) << "only as far as needed";
    EXPECT_GE(window->titleBarRect.y, 0);
    // The stored form must carry the corrected position too, or the next start would restore the
    // panel outside again. The search text stops before the size, which is not the point here.
    EXPECT_NE(host.currentLayout().find("F[history@300,0,"), std::string::npos) << host.currentLayout();

    // A smaller window keeps it inside on the other sides too.
    root().setSize(250, 150);
    root().updateLayout();
    EXPECT_GE(window->pos.x, 0);
    EXPECT_GE(window->pos.y, 0);
    EXPECT_LE(window->pos.x + window->size.width, 250);
    EXPECT_LE(window->pos.y + window->size.height, 150);
}

} // namespace
