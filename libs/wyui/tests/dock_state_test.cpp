// The dock layout string: what the writer produces, what the reader accepts and how it places docks,
// and the texts it rejects without changing anything.
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/dock_area.h"
#include "wyui/dock_float_window.h"
#include "wyui/dock_widget.h"
#include "wyui/ui_root.h"
#include "wyui_test/probe_widget.h"

namespace wy::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An area over the whole of an 800 x 600 root, so that docks can float.
class DockStateTest : public ::testing::Test {
protected:
    // The area has to be in the root before a dock floats, as floating windows are shown as items
    // of that root.
    void SetUp() override {
        ui.setRoot(area);
        ui.setSize(800, 600);
        ui.updateLayout();
    }

    // Registered and hidden, as the editor's dock host registers its panels.
    std::shared_ptr<DockWidget> hidden(const std::string& name) {
        // addDock makes the dock known to the area and hideDock takes it out of the tree again.
        // restoreState finds docks by name among the known ones, so a test must register them
        // before it restores.
        auto d = std::make_shared<DockWidget>(name);
        area->addDock(d, DockSide::Right);
        area->hideDock(d.get());
        return d;
    }
    void registerAbc() {
        a = hidden("a");
        b = hidden("b");
        c = hidden("c");
    }
    // Every signal of the area and the registered docks, in order.
    void watch() {
        area->layoutChanged.connect([this] { log.push_back("layoutChanged"); });
        area->currentDockChanged.connect([this](DockWidget*) { log.push_back("currentDockChanged"); });
        area->dockClosed.connect([this](DockWidget*) { log.push_back("dockClosed"); });
        // Connects to the docks known at this moment, so it has to run after they are registered.
        for (DockWidget* d : area->docks()) {
            // A copy for the lambdas, which outlive this loop.
            const std::string name = d->objectName;
            d->visibilityChanged.connect(
                [this, name](bool v) { log.push_back(name + ".visible:" + (v ? "1" : "0")); });
            d->floatingChanged.connect(
                [this, name](bool v) { log.push_back(name + ".floating:" + (v ? "1" : "0")); });
        }
    }
    // Floating windows are the only items these tests put into the root, so their number is the
    // number of windows.
    std::size_t windowsShown() const { return ui.items.size(); }

    UiRoot ui;
    std::shared_ptr<DockArea> area = std::make_shared<DockArea>();
    std::shared_ptr<DockWidget> a, b, c;
    std::vector<std::string> log;
};

TEST_F(DockStateTest, TheWriterGivesTheDocumentedText) {
    // An area without docks is one empty pane, whose current index is -1.
    EXPECT_EQ(area->saveState(), "wyui.dock/1;T[;-1]");

    auto a1 = std::make_shared<DockWidget>("a");
    auto b1 = std::make_shared<DockWidget>("b");
    area->addDock(a1, DockSide::Left);
    area->tabifyDock(b1, a1.get());
    area->setCentralWidget(std::make_shared<test::ProbeWidget>("canvas"));
    // b was tabified last and is therefore current, index 1. The central widget is written as C,
    // without a name.
    EXPECT_EQ(area->saveState(), "wyui.dock/1;H(0.30000:T[a,b;1],0.70000:C)");

    DockArea other;
    for (const char* name : {"a", "b", "c"})
        other.addDock(std::make_shared<DockWidget>(name), DockSide::Right);
    // A new dock takes 0.3 and those before it keep 0.7 of their shares: 1 becomes 0.7 and 0.3,
    // then 0.7 × 0.7 = 0.49, 0.3 × 0.7 = 0.21 and 0.3.
    EXPECT_EQ(other.saveState(), "wyui.dock/1;H(0.49000:T[a;0],0.21000:T[b;0],0.30000:T[c;0])");

    // Weights that are all zero write 0 for every child; they read back as 0.01 each.
    other.root->weights = {0, 0, 0};
    EXPECT_EQ(other.saveState(), "wyui.dock/1;H(0.00000:T[a;0],0.00000:T[b;0],0.00000:T[c;0])");
    ASSERT_TRUE(other.restoreState(other.saveState()));
    EXPECT_THAT(other.root->weights, ElementsAre(0.01f, 0.01f, 0.01f));
}

TEST_F(DockStateTest, NamesWithDelimitersAreEscapedAndReadBack) {
    // The names hold the characters that separate parts of the text, and the backslash itself.
    // They are passed as the second constructor argument, objectName, which is what gets saved;
    // all titles are the same.
    const std::vector<std::string> names = {"a,b", "back\\slash", "[x]", "all():;@|", "plain"};
    DockArea writer;
    auto first = std::make_shared<DockWidget>("t", names.front());
    writer.addDock(first, DockSide::Right);
    for (std::size_t i = 1; i < names.size(); ++i)
        writer.tabifyDock(std::make_shared<DockWidget>("t", names[i]), first.get());
    const std::string text = writer.saveState();
    EXPECT_EQ(text, "wyui.dock/1;T[a\\,b,back\\\\slash,\\[x\\],all\\(\\)\\:\\;\\@\\|,plain;4]");

    // The reading area gets docks of its own with the same names: the text refers to docks and
    // does not create them.
    for (const auto& name : names) {
        auto d = std::make_shared<DockWidget>("t", name);
        area->addDock(d, DockSide::Right);
        area->hideDock(d.get());
    }
    ASSERT_TRUE(area->restoreState(text)) << area->lastRestoreError();
    EXPECT_EQ(area->saveState(), text);
    for (const auto& name : names) EXPECT_TRUE(area->isDocked(area->findDock(name))) << name;
}

TEST_F(DockStateTest, ARoundTripRebuildsTreeCurrentTabsAndFloatingWindows) {
    registerAbc();
    auto d = hidden("d");
    area->addDock(a, DockSide::Left);
    area->tabifyDock(b, a.get());
    // Makes the first tab current, so the saved index 0 differs from what tabifying alone would
    // leave.
    area->raiseDock(a.get());
    area->setCentralWidget(std::make_shared<test::ProbeWidget>("canvas"));
    area->addDock(d, DockSide::Bottom);
    // Position first, then size; both are written in this order after the @.
    area->floatDock(c.get(), {300, 200}, {150, 120});
    ui.updateLayout();
    const std::string text = area->saveState();
    EXPECT_EQ(text,
              "wyui.dock/1;V(0.70000:H(0.30000:T[a,b;0],0.70000:C),0.30000:T[d;0])|F[c@300,200,150,120]");

    ASSERT_TRUE(area->restoreState(text)) << area->lastRestoreError();
    EXPECT_EQ(area->saveState(), text);
    ASSERT_NE(area->centralNode, nullptr);
    EXPECT_EQ(area->centralNode->kind, DockNode::Central);
    // Looked up after the restore, because the window from before it has been closed.
    DockFloatWindow* window = area->floatWindowOf(c.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos, (Pos{300, 200}));
    EXPECT_EQ(window->size, (Size{150, 120}));
    EXPECT_TRUE(c->floating);
    EXPECT_EQ(windowsShown(), 1u) << "the old window closed, the new one shown";
}

TEST_F(DockStateTest, TheReaderPlacesDocksAsTheTextSays) {
    registerAbc();
    struct Case {
        std::string text;
        std::string saved; // saveState after the restore
    };
    // An index outside the docks that remain becomes 0, or -1 if none remain. In T[a,b;1] after an
    // earlier a, only b is left, so index 1 turns into 0. Unknown and empty names are skipped.
    // Weights 1 and 1 are written as 0.5 each because the writer divides by their sum. The cases
    // share one area, so each restore also replaces the result of the one before.
    const std::vector<Case> cases = {
        {"wyui.dock/1;T[a;7]", "wyui.dock/1;T[a;0]"},
        {"wyui.dock/1;T[a,b;-3]", "wyui.dock/1;T[a,b;0]"},
        {"wyui.dock/1;T[a,b;+]", "wyui.dock/1;T[a,b;0]"},
        {"wyui.dock/1;T[x,y;1]", "wyui.dock/1;T[;-1]"},
        {"wyui.dock/1;T[,a,;0]", "wyui.dock/1;T[a;0]"},
        // The first mention places a dock; later ones, in panes or the floating list, are dropped.
        {"wyui.dock/1;H(1:T[a;0],1:T[a,b;1])", "wyui.dock/1;H(0.50000:T[a;0],0.50000:T[b;0])"},
        {"wyui.dock/1;T[a;0]|F[a@1,2,100,100]", "wyui.dock/1;T[a;0]"},
        {"wyui.dock/1;H(1:C)", "wyui.dock/1;H(1.00000:C)"},
        {"wyui.dock/1;T[a;0]tail", "wyui.dock/1;T[a;0]"},
        {"wyui.dock/1;T[a;0]|F[]tail", "wyui.dock/1;T[a;0]"},
        {"wyui.dock/1;C|F[x@1,2,3,4,]", "wyui.dock/1;C"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(area->restoreState(k.text)) << area->lastRestoreError();
        EXPECT_EQ(area->saveState(), k.saved);
    }
}

TEST_F(DockStateTest, RatiosBecomeWeights) {
    registerAbc();
    struct Case {
        std::string ratio;
        float weight;
    };
    // 0.01 stands in for ratios that are not above zero; it is no lower limit, as 1e-3 stays
    // 0.001. 1e-50 is too small for a float, becomes 0 and so ends as 0.01. Of a malformed number
    // the readable beginning counts: 1e gives 1, 0.25.5 gives 0.25, and a lone sign gives 0.
    const std::vector<Case> cases = {
        {"0", 0.01f}, {"-0.5", 0.01f}, {"-", 0.01f},      {"1e-3", 0.001f}, {"2.5", 2.5f},
        {"+3", 3.0f}, {"1e", 1.0f},    {"0.25.5", 0.25f}, {"1e-50", 0.01f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ratio);
        ASSERT_TRUE(area->restoreState("wyui.dock/1;V(" + k.ratio + ":T[a;0],1:C)"))
            << area->lastRestoreError();
        ASSERT_EQ(area->root->weights.size(), 2u);
        // Ratios are stored as read, without being scaled to a sum of 1.
        EXPECT_FLOAT_EQ(area->root->weights[0], k.weight);
        EXPECT_EQ(area->root->orientation, 1u);
        // Layout and docking walk the tree upwards as well, so the reader must set the parent of
        // the nodes it builds.
        EXPECT_EQ(area->root->children[0]->parent, area->root.get());
    }
}

TEST_F(DockStateTest, ARejectedTextChangesNothingAndSaysWhy) {
    registerAbc();
    area->addDock(a, DockSide::Left);
    area->tabifyDock(b, a.get());
    area->setCentralWidget(std::make_shared<test::ProbeWidget>("canvas"));
    area->floatDock(c.get(), {10, 20}, {200, 150});
    const std::string before = area->saveState();
    // Connected after the set-up, so an entry in the log can come only from a restore.
    watch();

    // 257 nested splits. The prefix has 12 characters and every level 4, so the level that is one
    // too many starts at 12 + 256 × 4 = 1036, the offset expected below.
    const std::string deep = std::string("wyui.dock/1;") + [] {
        std::string s;
        for (int i = 0; i < 257; ++i) s += "H(1:";
        s += "C";
        for (int i = 0; i < 257; ++i) s += ")";
        return s;
    }();
    struct Case {
        std::string text;
        std::string error;
    };
    // Offsets count characters from 0, and the first node is at 12. In H(0.5C) the number fills 14
    // to 16, so the missing colon is reported at 17. Errors in the floating part come after a
    // complete tree has been read, and they too must leave the old layout in place.
    const std::vector<Case> cases = {
        {"", "offset 0: expected \"wyui.dock/1;\""},
        {"wyui.dock/2;T[;-1]", "offset 0: expected \"wyui.dock/1;\""},
        {"wyui.dock/1;", "offset 12: expected a node"},
        {"wyui.dock/1;X", "offset 12: expected 'C', 'T', 'H' or 'V'"},
        {"wyui.dock/1;H()", "offset 14: expected a number"},
        {"wyui.dock/1;H[1:C)", "offset 13: expected '('"},
        {"wyui.dock/1;T(a;0]", "offset 13: expected '['"},
        {"wyui.dock/1;T[a;0", "offset 17: expected ']'"},
        {"wyui.dock/1;T[a", "offset 15: expected ',' or ';'"},
        {"wyui.dock/1;T[a;]", "offset 16: expected an integer"},
        {"wyui.dock/1;H(0.5:C", "offset 19: expected ',' or ')'"},
        {"wyui.dock/1;H(0.5C)", "offset 17: expected ':'"},
        {"wyui.dock/1;C|X", "offset 14: expected 'F['"},
        {"wyui.dock/1;C|F[a]", "offset 17: expected '@'"},
        {"wyui.dock/1;C|F[a@1,2,3]", "offset 23: expected ','"},
        {"wyui.dock/1;C|F[a@1,2,3,4", "offset 25: expected ',' or ']'"},
        {"wyui.dock/1;C|F[", "offset 16: expected a floating entry or ']'"},
        {"wyui.dock/1;H(nan:C)", "offset 14: expected a number"},
        {"wyui.dock/1;H( 0.5:C)", "offset 14: expected a number"},
        // An infinite weight would give NaN lengths and an unreadable "nan" at the next save.
        {"wyui.dock/1;H(1e39:C)", "offset 14: a ratio beyond the float range"},
        {"wyui.dock/1;H(-1e39:C)", "offset 14: a ratio beyond the float range"},
        {"wyui.dock/1;H(1e400:C)", "offset 14: a ratio beyond the float range"},
        // Reading, layout, painting and deleting the tree recurse over its splits.
        {deep, "offset 1036: splits nested deeper than 256 levels"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.substr(0, 40));
        EXPECT_FALSE(area->restoreState(k.text));
        EXPECT_EQ(area->lastRestoreError(), k.error);
        // Tree, signals and windows are compared after every case, so the next one starts from the
        // same state.
        EXPECT_EQ(area->saveState(), before);
        EXPECT_THAT(log, IsEmpty());
        EXPECT_EQ(windowsShown(), 1u);
        EXPECT_TRUE(c->floating);
    }
    // One level less is accepted.
    const std::string allowed = deep.substr(0, deep.size() - 1).replace(12, 4, "");
    EXPECT_TRUE(area->restoreState(allowed)) << area->lastRestoreError();
    // A successful restore clears the error of the failed one before it.
    EXPECT_TRUE(area->lastRestoreError().empty());
}

TEST_F(DockStateTest, FloatingGeometryIsBoundedBeforeTheWindowOpens) {
    registerAbc();
    // Beyond 32 bits the integers saturate, then the geometry is limited to the toolkit's "no bound".
    ASSERT_TRUE(area->restoreState("wyui.dock/1;C|F[a@99999999999,-99999999999,5000000000,+7]"))
        << area->lastRestoreError();
    DockFloatWindow* window = area->floatWindowOf(a.get());
    ASSERT_NE(window, nullptr);
    // 5000000000 first becomes the largest 32-bit integer, then unboundedSize. The height +7 is
    // valid and kept as requested, however small.
    EXPECT_EQ(window->userSize, (Size{unboundedSize, 7}));
    // Shown, it comes inside the root with its title bar.
    EXPECT_EQ(window->pos.y, 0);
}

TEST_F(DockStateTest, ApplyingClosesWindowsAndShowsPanesAtTheNextLayoutPass) {
    registerAbc();
    area->floatDock(c.get(), {10, 20}, {200, 150});
    ASSERT_EQ(windowsShown(), 1u);
    watch();
    // x is not a registered name, so its floating entry opens no window.
    ASSERT_TRUE(area->restoreState("wyui.dock/1;T[a,b;1]|F[x@1,1,1,1]"));
    EXPECT_EQ(windowsShown(), 0u);
    EXPECT_FALSE(c->floating);
    // After its window is gone the dock belongs to the area again, hidden, although the new text
    // does not mention it.
    EXPECT_EQ(c->parent, area.get());
    // The dock reports its own changes before the area reports the layout. There is no entry for b
    // yet, as it is shown by the next layout pass.
    EXPECT_THAT(log, ElementsAre("c.floating:0", "c.visible:0", "layoutChanged"));
    // The tree is already the new one at this point; only showing the docks waits.
    EXPECT_EQ(area->saveState(), "wyui.dock/1;T[a,b;1]");
    EXPECT_FALSE(b->shown);
    log.clear();
    ui.updateLayout();
    EXPECT_TRUE(b->shown);
    EXPECT_FALSE(a->shown);
    // Just the current tab becomes visible; a lies behind it and emits nothing.
    EXPECT_THAT(log, ElementsAre("b.visible:1"));
}

TEST_F(DockStateTest, ANotFloatableEntryLeavesTheDockHidden) {
    registerAbc();
    c->floatable = false;
    ASSERT_TRUE(area->restoreState("wyui.dock/1;T[a;0]|F[c@5,5,100,100,]"));
    // The entry is read without an error but opens no window, and the dock is not put into a pane
    // instead.
    EXPECT_EQ(area->floatWindowOf(c.get()), nullptr);
    EXPECT_FALSE(area->isDocked(c.get()));
    EXPECT_FALSE(c->shown);
}

TEST_F(DockStateTest, NumbersIgnoreTheProcessLocale) {
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    // The same locale is spelled differently between systems, so both names are tried; a failed
    // call leaves the locale unchanged.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no decimal-comma locale installed";
    registerAbc();
    const bool read = area->restoreState("wyui.dock/1;H(0.25:T[a;0],0.75:C)");
    const std::string text = area->saveState();
    // Put back before the assertions: a failed ASSERT leaves the test at once and would pass the
    // decimal comma on to the tests that follow.
    std::setlocale(LC_NUMERIC, old.c_str());
    ASSERT_TRUE(read);
    EXPECT_FLOAT_EQ(area->root->weights[0], 0.25f);
    // With a decimal comma the ratio would read "0,25000", and the comma already separates the
    // children of a split.
    EXPECT_EQ(text, "wyui.dock/1;H(0.25000:T[a;0],0.75000:C)");
}

} // namespace
} // namespace wy::ui
