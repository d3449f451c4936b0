// The dock tree and the dock area's operations: registering, docking at sides, tabs and splits,
// hiding, raising, closing, removing, the central widget, and the tree surgery they share.
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"
#include "wyui_test/probe_widget.h"

namespace wy::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tree in one line: H[...] and V[...] splits with each child's weight after a colon, T(a,b*) panes
// with the current dock starred, C the central node.
std::string describe(const DockNode& node) {
    // Each kind reads only its own fields, so the central node returns before docks or children
    // are touched. A split recurses into its children, and the text nests as the tree does.
    if (node.kind == DockNode::Central) return "C";
    if (node.kind == DockNode::Tabs) {
        std::string out = "T(";
        for (std::size_t i = 0; i < node.docks.size(); ++i) {
            if (i != 0) out += ",";
            out += node.docks[i]->objectName;
            // current is signed and is -1 in an empty pane, so the index is cast to match it.
            if (static_cast<std::int32_t>(i) == node.current) out += "*";
        }
        return out + ")";
    }
    std::string out = node.orientation != 0 ? "V[" : "H[";
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i != 0) out += ",";
        char weight[32];
        // Four significant digits hide float rounding: 0.7f prints as 0.7 and 0.3 / 0.7 as 0.4286,
        // so the tests can compare whole strings.
        std::snprintf(weight, sizeof weight, "%.4g", static_cast<double>(node.weights[i]));
        out += describe(*node.children[i]) + ":" + weight;
    }
    return out + "]";
}

// Checks the tree's invariants everywhere below a node.
void expectInvariants(const DockNode& node, const DockNode* parent) {
    // The back link must name the node the walk came from, and null for the root. Tree surgery
    // that moves a child without resetting its parent fails here.
    EXPECT_EQ(node.parent, parent);
    if (node.kind == DockNode::Split) {
        EXPECT_EQ(node.weights.size(), node.children.size());
        // A split left with a single child should have been collapsed into that child, so two is
        // the least.
        EXPECT_GE(node.children.size(), 2u) << describe(node);
        for (const auto& child : node.children) expectInvariants(*child, &node);
    } else if (node.kind == DockNode::Tabs && !node.docks.empty()) {
        // An empty pane is skipped by the condition above, because its current is -1.
        EXPECT_GE(node.current, 0);
        EXPECT_LT(node.current, static_cast<std::int32_t>(node.docks.size()));
    }
}

// Every signal of an area and its docks, as lines in order.
struct SignalLog {
    std::vector<std::string> lines;

    void watch(DockArea& area) {
        area.layoutChanged.connect([this] { lines.push_back("layoutChanged"); });
        area.currentDockChanged.connect(
            [this](DockWidget* d) { lines.push_back("current:" + (d ? d->objectName : "null")); });
        area.dockClosed.connect([this](DockWidget* d) { lines.push_back("dockClosed:" + d->objectName); });
    }
    void watch(DockWidget& dock) {
        // The name is copied into the handlers, so the lines keep the name the dock had when it
        // was watched.
        const std::string name = dock.objectName;
        dock.visibilityChanged.connect(
            [this, name](bool v) { lines.push_back(name + ".visible:" + (v ? "1" : "0")); });
        dock.closed.connect([this, name] { lines.push_back(name + ".closed"); });
    }
};

class DockAreaTest : public ::testing::Test {
protected:
    // Docks made here write to the same log as the area, so a test can check the order of signals
    // across both.
    std::shared_ptr<DockWidget> dock(const std::string& name) {
        auto d = std::make_shared<DockWidget>(name);
        signals.watch(*d);
        return d;
    }
    std::string tree() const { return describe(*area.root); }
    void SetUp() override {
        signals.watch(area);
        area.resize({800, 600});
    }
    // Checks whatever tree the test body left behind. The checks compare links, counts and
    // indexes, since docks that a test kept on its stack are gone by now.
    void TearDown() override { expectInvariants(*area.root, nullptr); }

    DockArea area;
    SignalLog signals;
};

TEST_F(DockAreaTest, ANewAreaIsOneEmptyPane) {
    ASSERT_NE(area.root, nullptr);
    EXPECT_EQ(area.root->kind, DockNode::Tabs);
    EXPECT_EQ(area.root->current, -1);
    EXPECT_THAT(area.root->docks, IsEmpty());
    EXPECT_EQ(area.centralNode, nullptr);
    EXPECT_EQ(area.horizontalPolicy, SizePolicy::Expanding);
    EXPECT_EQ(area.verticalPolicy, SizePolicy::Expanding);
}

TEST_F(DockAreaTest, DockingAtTheSidesBuildsWeightedSplits) {
    auto a = dock("a"), b = dock("b"), c = dock("c"), d = dock("d");
    // The first dock goes into the empty root pane, so no split arises and the side has no effect.
    area.addDock(a, DockSide::Right);
    EXPECT_EQ(tree(), "T(a*)");
    EXPECT_EQ(a->parent, &area);
    EXPECT_EQ(a->area, &area);
    // The root pane is wrapped in a horizontal split: the newcomer gets 0.3 and the old content
    // keeps 0.7.
    area.addDock(b, DockSide::Right);
    EXPECT_EQ(tree(), "H[T(a*):0.7,T(b*):0.3]");
    area.addDock(c, DockSide::Right);
    ASSERT_EQ(area.root->weights.size(), 3u);
    // Right runs along the root's axis, so c joins the existing split and the other weights stay.
    // To own 0.3 of the new total it needs w / (1 + w) = 0.3, which gives w = 0.3 / 0.7, about
    // 0.4286.
    EXPECT_NEAR(area.root->weights[2], 0.3 / 0.7, 1e-5);
    area.addDock(d, DockSide::Bottom);
    // Bottom runs across the horizontal root, so the whole root becomes the first child of a new
    // vertical split.
    EXPECT_EQ(tree(), "V[H[T(a*):0.7,T(b*):0.3,T(c*):0.4286]:0.7,T(d*):0.3]");
    EXPECT_THAT(area.docks(), ElementsAre(a.get(), b.get(), c.get(), d.get()));

    // "Before" sides go first; an area of the side's axis gets a new first child.
    auto e = dock("e"), f = dock("f");
    area.addDock(e, DockSide::Top);
    EXPECT_EQ(describe(*area.root->children[0]), "T(e*)");
    area.addDock(f, DockSide::Left);
    // The root is vertical by now, so Left wraps it once more. Twelve characters are enough to see
    // f first with weight 0.3.
    EXPECT_EQ(tree().substr(0, 12), "H[T(f*):0.3,");
}

TEST_F(DockAreaTest, TabifyAndSplitPlaceBesideAnotherDock) {
    auto a = dock("a"), b = dock("b"), c = dock("c"), d = dock("d"), e = dock("e");
    area.addDock(a, DockSide::Right);
    area.tabifyDock(b, a.get());
    EXPECT_EQ(tree(), "T(a,b*)");
    // Only the current dock of a pane is shown, so tabbing b in front hides a.
    EXPECT_FALSE(a->shown);
    EXPECT_TRUE(b->shown);
    area.splitDock(a.get(), c, DockSide::Center); // Center reads as Right
    // The split is made beside the whole pane that holds a, so b stays tabbed with it.
    EXPECT_EQ(tree(), "H[T(a,b*):0.7,T(c*):0.3]");
    area.tabifyDock(d, DockSide::Top, c.get());
    // Top runs across the horizontal parent, so c's pane is replaced by a vertical split that
    // takes over its weight of 0.3. Inside it d comes first with 0.3 and c keeps 0.7.
    EXPECT_EQ(tree(), "H[T(a,b*):0.7,V[T(d*):0.3,T(c*):0.7]:0.3]");
    // `other` not docked: as addDock.
    area.tabifyDock(e, DockSide::Bottom, nullptr);
    EXPECT_EQ(describe(*area.root->children[1]), "T(e*)");
}

TEST_F(DockAreaTest, SplittingAPaneSharesItsWeight) {
    struct Case {
        float weight;
        float kept;
        float given;
    };
    // A positive weight is shared 0.7 to 0.3: 0.02 becomes 0.014 and 0.006, and 2 becomes 1.4 and
    // 0.6. Zero has nothing to share, so the old pane ends at 0.01 and the new one at 1.
    for (const Case c : {Case{0.02f, 0.014f, 0.006f}, Case{0.0f, 0.01f, 1.0f}, Case{2.0f, 1.4f, 0.6f}}) {
        SCOPED_TRACE(c.weight);
        DockArea local;
        DockWidget x("x"), y("y"), n("n");
        local.root = DockArea::makeSplit(0);
        DockArea::insertChild(*local.root, 0, DockArea::makeTabPane(&x), 1.0f);
        DockArea::insertChild(*local.root, 1, DockArea::makeTabPane(&y), 1.0f);
        // Written directly after the inserts, so that splitPane meets exactly this weight, zero
        // included.
        local.root->weights[0] = c.weight;
        local.splitPane(*local.root->children[0], &n, DockSide::Right);
        // The parent split and the side are both horizontal, so n becomes a sibling between x and
        // y instead of starting a nested split.
        ASSERT_EQ(local.root->children.size(), 3u);
        EXPECT_EQ(local.root->children[1]->docks, std::vector<DockWidget*>{&n});
        EXPECT_NEAR(local.root->weights[0], c.kept, 1e-6);
        EXPECT_NEAR(local.root->weights[1], c.given, 1e-6);
    }
}

TEST_F(DockAreaTest, DetachingTheLastDockOfAPaneCollapsesAndMergesSplits) {
    DockWidget a("a"), x("x"), b("b"), c("c");
    // H[a:1, V[x, H[b:1, c:3]]:2]: taking x out leaves V with one child, whose H merges into the root.
    area.root = DockArea::makeSplit(0);
    DockArea::insertChild(*area.root, 0, DockArea::makeTabPane(&a), 1.0f);
    // The tree is built from the inside out: a subtree is filled first, then std::move hands it to
    // its parent.
    auto v = DockArea::makeSplit(1);
    DockArea::insertChild(*v, 0, DockArea::makeTabPane(&x), 1.0f);
    auto h = DockArea::makeSplit(0);
    DockArea::insertChild(*h, 0, DockArea::makeTabPane(&b), 1.0f);
    DockArea::insertChild(*h, 1, DockArea::makeTabPane(&c), 3.0f);
    DockArea::insertChild(*v, 1, std::move(h), 1.0f);
    DockArea::insertChild(*area.root, 1, std::move(v), 2.0f);
    area.detachDock(&x);
    // V weighed 2 and its H held 1 and 3 out of 4, so b gets 2 * 1/4 = 0.5 and c gets 2 * 3/4 =
    // 1.5. Their shares of the root are the same as before the merge.
    EXPECT_EQ(tree(), "H[T(a*):1,T(b*):0.5,T(c*):1.5]");

    // Across orientations the sibling only takes the split's place and weight.
    DockWidget d("d"), e("e");
    auto inner = DockArea::makeSplit(1);
    DockArea::insertChild(*inner, 0, DockArea::makeTabPane(&d), 1.0f);
    DockArea::insertChild(*inner, 1, DockArea::makeTabPane(&e), 1.0f);
    DockArea::insertChild(*area.root, 3, std::move(inner), 4.0f);
    area.detachDock(&d);
    EXPECT_EQ(tree(), "H[T(a*):1,T(b*):0.5,T(c*):1.5,T(e*):4]");

    // The last dock of the root pane leaves an empty pane.
    for (DockWidget* w : {&a, &b, &c, &e}) area.detachDock(w);
    // On the way the root split collapses to a single pane, and that pane outlives its last dock,
    // so the root is not left null.
    EXPECT_EQ(tree(), "T()");
}

TEST_F(DockAreaTest, DetachingKeepsOrMovesTheCurrentDock) {
    DockWidget a("a"), b("b"), c("c");
    area.root = DockArea::makeTabPane(&a);
    area.root->docks = {&a, &b, &c};
    area.root->current = 2;
    signals.lines.clear();
    area.detachDock(&c); // the current one, at the last index: the previous becomes current
    EXPECT_EQ(tree(), "T(a,b*)");
    // These docks are not watched, so only the area's own lines can appear. detachDock by itself
    // emits no layoutChanged.
    EXPECT_THAT(signals.lines, ElementsAre("current:b"));
    EXPECT_TRUE(b.shown);
    EXPECT_FALSE(a.shown);

    area.root->docks = {&a, &b, &c};
    area.root->current = 1;
    area.detachDock(&a); // before the current one: the same dock stays current
    // With a gone the later tabs move down by one, so current has to drop from 1 to 0 to stay on
    // b.
    EXPECT_EQ(tree(), "T(b*,c)");
}

TEST_F(DockAreaTest, OperationsThatChangeNothingEmitNothing) {
    auto a = dock("a"), b = dock("b");
    area.addDock(a, DockSide::Right);
    area.tabifyDock(b, a.get());
    area.hideDock(a.get());
    DockNode* pane = area.paneOf(b.get());
    ASSERT_NE(pane, nullptr);
    signals.lines.clear();
    area.hideDock(a.get());
    area.raiseDock(b.get());
    // Insert positions are counted with the dock still in place: 0 is just before b and 1 just
    // after it, and both leave it where it was.
    area.moveToPane(pane, b.get(), 0);
    area.moveToPane(pane, b.get(), 1);
    area.showDock(nullptr, DockSide::Right);
    area.closeDock(nullptr);
    EXPECT_THAT(signals.lines, IsEmpty());
}

TEST_F(DockAreaTest, RaisingShowingAndMovingDocks) {
    auto a = dock("a"), b = dock("b"), c = dock("c");
    area.addDock(a, DockSide::Right);
    area.tabifyDock(b, a.get());
    area.tabifyDock(c, a.get());
    signals.lines.clear();
    area.raiseDock(a.get()); // the flags change in tab order
    // b was hidden before and stays hidden, so it has no line. The current signal follows once the
    // flags are settled.
    EXPECT_THAT(signals.lines, ElementsAre("a.visible:1", "c.visible:0", "current:a"));
    EXPECT_EQ(tree(), "T(a*,b,c)");

    DockNode* pane = area.paneOf(a.get());
    signals.lines.clear();
    // Position 3 still counts a itself; with a taken out of the front the insert lands at 2,
    // behind c. a stays current, so no visibility line is expected.
    area.moveToPane(pane, a.get(), 3); // to the end
    EXPECT_EQ(tree(), "T(b,c,a*)");
    EXPECT_THAT(signals.lines, ElementsAre("layoutChanged"));

    // Hidden first, so that showDock has to dock b anew and the side matters.
    area.hideDock(b.get());
    area.showDock(b.get(), DockSide::Bottom);
    EXPECT_EQ(tree(), "V[T(c,a*):0.7,T(b*):0.3]");
    signals.lines.clear();
    area.showDock(c.get(), DockSide::Left); // docked: raised where it is
    EXPECT_EQ(tree(), "V[T(c*,a):0.7,T(b*):0.3]");
    EXPECT_THAT(signals.lines, ElementsAre("c.visible:1", "a.visible:0", "current:c"));

    // Onto another pane's tab bar.
    area.moveToPane(area.paneOf(b.get()), c.get(), 0);
    // The moved dock becomes current in its new pane, and a, left alone, becomes current in the
    // old one.
    EXPECT_EQ(tree(), "V[T(a*):0.7,T(c*,b):0.3]");
}

TEST_F(DockAreaTest, TheCentralWidgetTakesItsOwnNode) {
    auto a = dock("a");
    auto canvas = std::make_shared<test::ProbeWidget>("canvas");
    area.setCentralWidget(canvas);
    // An empty root pane is replaced outright rather than split, so no empty pane stays beside the
    // canvas.
    EXPECT_EQ(tree(), "C");
    EXPECT_EQ(canvas->parent, &area);
    area.setCentralWidget(nullptr);
    EXPECT_EQ(tree(), "T()");
    EXPECT_EQ(canvas->parent, nullptr);

    area.addDock(a, DockSide::Right);
    signals.lines.clear();
    area.setCentralWidget(canvas);
    // With docks present the root is wrapped instead. Here the newcomer takes the larger share,
    // 0.7, the reverse of docking at a side.
    EXPECT_EQ(tree(), "H[T(a*):0.3,C:0.7]");
    EXPECT_THAT(signals.lines, ElementsAre("layoutChanged"));
    EXPECT_EQ(area.centralNode, area.root->children[1].get());
    area.setCentralWidget(nullptr);
    EXPECT_EQ(tree(), "T(a*)");
    EXPECT_EQ(area.centralNode, nullptr);

    // A split root of four children gets the central node in the middle, half of the total.
    for (const char* name : {"b", "c", "d"}) area.addDock(dock(name), DockSide::Right);
    ASSERT_EQ(area.root->children.size(), 4u);
    area.setCentralWidget(canvas);
    ASSERT_EQ(area.root->children.size(), 5u);
    // The middle of four children is index 4 / 2 = 2, with two panes on either side.
    EXPECT_EQ(area.root->children[2].get(), area.centralNode);
    double sum = 0;
    for (std::size_t i = 0; i < 5; ++i)
        if (i != 2) sum += area.root->weights[i];
    // Half of the new total means a weight equal to the sum of the other four.
    EXPECT_NEAR(area.root->weights[2], sum, 1e-5);
    // A tab onto the central node splits beside it instead.
    auto e = dock("e");
    // addDock would set the parent; this dock goes straight to addTab, so the test sets it first.
    e->parent = &area;
    area.addTab(*area.centralNode, e.get(), -1);
    EXPECT_EQ(describe(*area.root->children[3]), "T(e*)");
}

TEST_F(DockAreaTest, ResetLayoutHidesEveryDockOnceAndKeepsThemRegistered) {
    auto a = dock("a"), b = dock("b"), c = dock("c");
    area.addDock(a, DockSide::Right);
    area.tabifyDock(b, a.get());
    area.addDock(c, DockSide::Bottom);
    area.setCentralWidget(std::make_shared<test::ProbeWidget>("canvas"));
    signals.lines.clear();
    area.resetLayout();
    // a was already hidden behind b, so it has no line, and no layoutChanged is expected either.
    EXPECT_THAT(signals.lines, ElementsAre("b.visible:0", "c.visible:0"));
    EXPECT_EQ(tree(), "T()");
    EXPECT_EQ(area.centralNode, nullptr);
    for (auto* d : {a.get(), b.get(), c.get()}) {
        EXPECT_FALSE(d->shown);
        // Registered and docked are separate states: the area still knows the dock although no
        // pane holds it.
        EXPECT_TRUE(area.hasDock(d));
        EXPECT_FALSE(area.isDocked(d));
    }
}

TEST_F(DockAreaTest, ClosingAndRemovingDocks) {
    auto a = dock("a"), b = dock("b");
    area.addDock(a, DockSide::Right);
    area.addDock(b, DockSide::Right);
    signals.lines.clear();
    area.closeDock(a.get());
    // The dock is out of the tree before either close signal fires, and its own signal comes
    // before the area's.
    EXPECT_THAT(signals.lines, ElementsAre("a.visible:0", "layoutChanged", "a.closed", "dockClosed:a"));
    EXPECT_TRUE(area.hasDock(a.get()));
    EXPECT_EQ(tree(), "T(b*)");

    DockWidget* raw = b.get();
    // Drops the test's reference, so the area holds the dock alone and removeDock must hand that
    // ownership back for raw to stay valid.
    b.reset();
    std::shared_ptr<DockWidget> removed = area.removeDock(raw);
    ASSERT_EQ(removed.get(), raw);
    EXPECT_EQ(removed->parent, nullptr);
    EXPECT_EQ(removed->area, nullptr);
    EXPECT_FALSE(area.hasDock(raw));
    EXPECT_EQ(tree(), "T()");
    // The dock is still alive through removed, but no longer registered, so a second removal gives
    // null just as an unknown dock does.
    EXPECT_EQ(area.removeDock(raw), nullptr);
    DockWidget stranger("stranger");
    EXPECT_EQ(area.removeDock(&stranger), nullptr);
    EXPECT_EQ(area.findDock("a"), a.get());
    EXPECT_EQ(area.findDock("b"), nullptr);
    EXPECT_EQ(area.findDock("A"), nullptr);
}

TEST_F(DockAreaTest, SettingsKeepTheirLimits) {
    struct Case {
        float given;
        float expected;
    };
    // The range is 0.1 to 0.9. NaN compares false with every number, so a plain pair of
    // comparisons could let it through; it has to end at 0.1.
    for (const Case c : {Case{std::numeric_limits<float>::quiet_NaN(), 0.1f}, Case{0.05f, 0.1f},
                         Case{0.1f, 0.1f}, Case{0.5f, 0.5f}, Case{0.95f, 0.9f}, Case{-3.0f, 0.1f}}) {
        SCOPED_TRACE(c.given);
        area.setDockFraction(c.given);
        EXPECT_FLOAT_EQ(area.dockFraction, c.expected);
    }
    area.setHandleWidth(0);
    // A handle is at least one pixel wide, while the tab bar height and the minimum pane size may
    // go down to zero.
    EXPECT_EQ(area.handleWidth, 1);
    area.setTabBarHeight(-4);
    EXPECT_EQ(area.tabBarHeight, 0);
    area.setMinimumPaneSize(-1);
    EXPECT_EQ(area.minimumPaneSize, 0);
}

TEST(DockAreaLifetime, DestroyingTheAreaReleasesItsDocksAndCentralWidget) {
    auto a = std::make_shared<DockWidget>("a");
    auto hidden = std::make_shared<DockWidget>("hidden");
    auto canvas = std::make_shared<test::ProbeWidget>("canvas");
    {
        // The inner scope destroys the area while the test still holds both docks and the canvas,
        // so their back pointers can be read afterwards.
        DockArea area;
        area.addDock(a, DockSide::Right);
        area.addDock(hidden, DockSide::Right);
        // This dock is registered but in no pane, so clearing the parents through the tree alone
        // would miss it.
        area.hideDock(hidden.get());
        area.setCentralWidget(canvas);
        EXPECT_EQ(hidden->parent, &area);
    }
    for (const Widget* w : {static_cast<Widget*>(a.get()), static_cast<Widget*>(hidden.get())})
        EXPECT_EQ(w->parent, nullptr);
    EXPECT_EQ(a->area, nullptr);
    EXPECT_EQ(canvas->parent, nullptr);
}

} // namespace
} // namespace wy::ui
