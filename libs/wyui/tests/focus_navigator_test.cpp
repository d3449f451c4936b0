/*
 * Sends directions and actions to the focus navigator of a UiRoot and checks which probe widget
 * ends up with the focus and which calls the probes logged. The fixture holds a root container; a
 * test usually places widgets in it, gives one the focus and then navigates, either directly or
 * with an event through the root. Arrow tests cover geometry, neighbour links, linear scopes and
 * widgets that use the arrow themselves; the others cover overlays, activation, cancel and steps.
 * A probe's answer fields must be set before the navigation that is meant to see them.
 */
#include "wyui/focus_navigator.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/ui_root.h"
#include "wyui_test/probe_widget.h"

namespace wy::ui {
namespace {

using test::ProbeContainer;
using test::ProbeLog;
using test::ProbeWidget;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Directions go in the first field of a navigation, where 0 stands for none.
constexpr int up = 1, down = 2, left = 3, right = 4;

// Arrow navigation over a root tree of probes; the root is the navigator's host.
class FocusNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_shared<ProbeContainer>("root", log);
        tree->size = {1000, 1000};
        ui.setRoot(tree);
        ui.setSize(1000, 1000);
    }

    // Adds the widget at the end of the given container, or of the root without one. The order of
    // calls therefore sets the chain order that ties and Tab follow.
    std::shared_ptr<ProbeWidget> focusable(const std::string& name, Rect r,
                                           const std::shared_ptr<ProbeContainer>& parent = nullptr) {
        auto p = std::make_shared<ProbeWidget>(name, log);
        p->pos = {r.x, r.y};
        p->size = {r.width, r.height};
        p->acceptsFocusAnswer = true;
        (parent ? parent : tree)->addChild(p);
        return p;
    }

    // A navigation carries a direction and an action; each of these helpers fills one and leaves
    // the other 0.
    void arrow(int direction) { ui.navigator.navigate({direction, 0}); }
    void action(int a) { ui.navigator.navigate({0, a}); }
    std::string focused() { return test::probeName(ui.focus.lock().get()); }

    std::shared_ptr<ProbeLog> log = std::make_shared<ProbeLog>();
    UiRoot ui;
    std::shared_ptr<ProbeContainer> tree;
};

TEST_F(FocusNavigatorTest, AnOverlappingCandidateBeatsANearerOneThatDoesNot) {
    // Its centre is (150, 110) and it spans x 100 to 200. Distances run between centres: far is
    // centred on (110, 410), so main is 300, cross is 40, and 300 + 40 / 5 = 308. near starts at x
    // 230, outside the span, and loses despite its 210.
    auto from = focusable("from", {100, 100, 100, 20});
    focusable("near", {230, 130, 20, 20}); // main 30, cross 90: score 210 without overlap
    focusable("far", {100, 400, 20, 20});  // main 300, cross 40: overlaps, score 308
    ui.setFocus(from, 3, false);
    arrow(down);
    EXPECT_EQ(focused(), "far");
}

TEST_F(FocusNavigatorTest, BetweenOverlappingCandidatesTheLowerScoreWinsAndTiesKeepChainOrder) {
    auto from = focusable("from", {100, 100, 100, 20});
    focusable("straight", {140, 200, 20, 20}); // main 100, cross 0: 100
    // The centre is (120, 200), so 90 + 30 / 5 = 96 beats the 100 of the widget exactly below the
    // focus.
    focusable("slanted", {110, 190, 20, 20});  // main 90, cross 30: 96
    ui.setFocus(from, 3, false);
    arrow(down);
    EXPECT_EQ(focused(), "slanted");

    auto tree2 = std::make_shared<ProbeContainer>("root2", log);
    tree2->size = {1000, 1000};
    ui.setRoot(tree2);
    // focusable() adds to tree, so this must name the new root before more widgets are made.
    tree = tree2;
    auto again = focusable("again", {100, 100, 100, 20});
    // The centres are at x 120 and 180, both 30 away from 150, so the scores tie and the widget
    // added first wins.
    focusable("first", {110, 200, 20, 20});  // main 100, cross 30
    focusable("second", {170, 200, 20, 20}); // main 100, cross 30
    ui.setFocus(again, 3, false);
    arrow(down);
    EXPECT_EQ(focused(), "first");
}

TEST_F(FocusNavigatorTest, ACandidateOnTheSameCentreLineIsNeverUpOrDown) {
    auto from = focusable("from", {100, 100, 20, 20});
    // Both centres lie at y 110, so there is no distance up or down, only 200 to the right.
    focusable("beside", {300, 100, 20, 20});
    ui.setFocus(from, 3, false);
    arrow(up);
    arrow(down);
    EXPECT_EQ(focused(), "from");
    arrow(right);
    EXPECT_EQ(focused(), "beside");
    EXPECT_EQ(ui.focus.lock()->focusState, 3);
}

TEST_F(FocusNavigatorTest, TouchingEdgesDoNotOverlap) {
    auto from = focusable("from", {100, 100, 100, 20});
    focusable("touching", {200, 150, 20, 20}); // starts at the focus's right edge: main 50, cross 110
    // Spans x 190 to 210 and shares 10 units with the focus, which ends at 200. That is enough to
    // win from much further down.
    focusable("overlapping", {190, 400, 20, 20});
    ui.setFocus(from, 3, false);
    arrow(down);
    EXPECT_EQ(focused(), "overlapping");
}

TEST_F(FocusNavigatorTest, ArrowsSkipWhatTabReaches) {
    auto from = focusable("from", {100, 100, 20, 20});
    // Each widget is unfit for arrows in its own way: no width, disabled, refusing the focus, or
    // inside a container that denies it to its children. All lie straight below, so position rules
    // none of them out.
    auto flat = focusable("flat", {100, 150, 0, 20});
    auto off = focusable("off", {100, 200, 20, 20});
    off->disabled = true;
    auto refusing = focusable("refusing", {100, 250, 20, 20});
    refusing->canTakeFocusAnswer = false;
    auto box = std::make_shared<ProbeContainer>("box", log);
    box->childrenCanTakeFocusAnswer = false;
    tree->addChild(box);
    focusable("hidden", {100, 300, 20, 20}, box);
    ui.setFocus(from, 3, false);
    arrow(down);
    EXPECT_EQ(focused(), "from");

    // Tab walks the chain instead, where neither a zero width nor being disabled excludes a
    // widget.
    Event tab;
    tab.type = EventType::KeyPress;
    tab.key.key = Key::Tab;
    ui.handleEvent(tab);
    EXPECT_EQ(focused(), "flat");
    ui.handleEvent(tab);
    EXPECT_EQ(focused(), "off");
}

TEST_F(FocusNavigatorTest, FocusMovesToAFoundWidgetAndItsAncestorsScrollItIntoView) {
    auto from = focusable("from", {100, 100, 20, 20});
    auto outer = std::make_shared<ProbeContainer>("outer", log);
    auto inner = std::make_shared<ProbeContainer>("inner", log);
    outer->addChild(inner);
    tree->addChild(outer);
    focusable("target", {100, 200, 30, 40}, inner);
    ui.setFocus(from, 1, false);
    log->clear();
    arrow(down);
    EXPECT_EQ(focused(), "target");
    // The request climbs from the nearest container to the root, with the target's rectangle at
    // each step.
    EXPECT_THAT(log->lines({"ensureVisible"}),
                ElementsAre("inner.ensureVisible(100,200,30,40)", "outer.ensureVisible(100,200,30,40)",
                            "root.ensureVisible(100,200,30,40)"));
}

TEST_F(FocusNavigatorTest, TheFocusWidgetUsesTheArrowFirstWhenItCan) {
    auto from = focusable("from", {100, 100, 20, 20});
    focusable("below", {100, 200, 20, 20});
    // Indexed by the direction itself, whereas neighbours is indexed by direction - 1.
    from->canNavigateAnswer[down] = true;
    from->navigateAnswer = true;
    ui.setFocus(from, 3, false);
    arrow(down);
    EXPECT_EQ(focused(), "from");
    from->navigateAnswer = false; // it can but does not: the search goes on
    arrow(down);
    EXPECT_EQ(focused(), "below");
}

TEST_F(FocusNavigatorTest, AWidgetThatCapturesNavigationKeepsEveryArrow) {
    auto from = focusable("from", {100, 100, 20, 20});
    focusable("below", {100, 200, 20, 20});
    from->capturesNavigationAnswer = true;
    ui.setFocus(from, 3, false);
    log->clear();
    arrow(down);
    EXPECT_EQ(focused(), "from");
    // A capturing widget gets navigate without being asked canNavigate first, and no search
    // follows.
    EXPECT_THAT(log->lines({"navigate", "canNavigate"}), ElementsAre("from.navigate(2,0)"));
}

TEST_F(FocusNavigatorTest, ANeighbourLinkWinsOverTheGeometry) {
    auto from = focusable("from", {100, 100, 20, 20});
    focusable("below", {100, 200, 20, 20});
    auto linked = focusable("linked", {900, 900, 20, 20});
    // By geometry the arrow would pick below, which lies straight under the focus, so reaching
    // linked proves the link came first.
    from->neighbours[down - 1] = linked;
    ui.setFocus(from, 3, false);
    arrow(down);
    EXPECT_EQ(focused(), "linked");
    // A disabled link is passed over.
    auto back = focusable("back", {0, 0, 20, 20});
    back->disabled = true;
    linked->neighbours[up - 1] = back;
    arrow(up);
    EXPECT_NE(focused(), "back");
}

TEST_F(FocusNavigatorTest, LinearNavigationInAScopeWalksTheChainWithoutWrapping) {
    auto scope = std::make_shared<ProbeContainer>("scope", log);
    scope->navigationScope = true;
    scope->linearNavigation = true;
    tree->addChild(scope);
    auto a = focusable("a", {0, 0, 20, 20}, scope);
    // Shares its place with a, so position cannot explain the result: right steps forward in the
    // chain past disabled entries, left steps back.
    auto skipped = focusable("skipped", {0, 0, 20, 20}, scope);
    skipped->disabled = true;
    auto c = focusable("c", {500, 500, 20, 20}, scope);
    focusable("outside", {600, 500, 20, 20});
    ui.setFocus(a, 3, false);
    arrow(right);
    EXPECT_EQ(focused(), "c");
    arrow(right);
    EXPECT_EQ(focused(), "c"); // the last entry stays; the widget outside the scope is not reached
    arrow(left);
    EXPECT_EQ(focused(), "a");
    arrow(left);
    EXPECT_EQ(focused(), "a");
}

TEST_F(FocusNavigatorTest, WithoutFocusAnArrowPicksTheFirstWidget) {
    struct Case {
        const char* name;
        bool preferSecond;
        bool firstRefuses;
        bool allRefuse;
        const char* expected;
    };
    // The flags are preferSecond, firstRefuses and allRefuse. When both widgets refuse, the first
    // still gets the focus.
    const Case cases[] = {{"preferred", true, false, false, "second"},
                          {"first that may take it", false, true, false, "second"},
                          {"else the first", false, false, true, "first"},
                          {"plain", false, false, false, "first"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, because a focus left by the previous one would turn the
        // arrow into a search from that widget.
        UiRoot root;
        auto localLog = std::make_shared<ProbeLog>();
        auto top = std::make_shared<ProbeContainer>("root", localLog);
        root.setRoot(top);
        auto first = std::make_shared<ProbeWidget>("first", localLog);
        auto second = std::make_shared<ProbeWidget>("second", localLog);
        first->acceptsFocusAnswer = second->acceptsFocusAnswer = true;
        second->preferredFocus = c.preferSecond;
        first->canTakeFocusAnswer = !(c.firstRefuses || c.allRefuse);
        second->canTakeFocusAnswer = !c.allRefuse;
        top->addChild(first);
        top->addChild(second);
        root.navigator.navigate({down, 0});
        EXPECT_EQ(test::probeName(root.focus.lock().get()), c.expected);
        EXPECT_EQ(root.focus.lock()->focusState, 3);
    }
}

TEST_F(FocusNavigatorTest, AnOpenOverlayTakesEveryNavigationEvent) {
    auto from = focusable("from", {100, 100, 20, 20});
    focusable("below", {100, 200, 20, 20});
    ui.setFocus(from, 3, false);
    auto dialog = std::make_shared<ProbeContainer>("dialog", log);
    OverlayItem item;
    item.widget = dialog;
    item.setOwner(dialog.get());
    item.window = true;
    ui.items.push_back(item);
    dialog->canNavigateAnswer[down] = true;
    dialog->activateAnswer = true;
    // If the activation reached the focus widget, it would show in the log, which must name only
    // the dialog.
    from->activateAnswer = true;
    log->clear();
    Event e;
    e.type = EventType::Navigate;
    e.nav = {down, 0};
    ui.handleEvent(e);
    e.nav = {0, 1};
    ui.handleEvent(e);
    EXPECT_EQ(focused(), "from");
    EXPECT_THAT(log->lines({"canNavigate", "navigate", "activate"}),
                ElementsAre("dialog.canNavigate(2)", "dialog.navigate(2,0)", "dialog.activate"));
}

TEST_F(FocusNavigatorTest, ActivateMovesTheFocusWhereTheWidgetSays) {
    auto from = focusable("from", {100, 100, 20, 20});
    auto next = focusable("next", {300, 300, 20, 20});
    from->activateAnswer = true;
    from->focusAfterActivateAnswer = next.get();
    // The focus starts in state 1, so the 3 checked below must come from the move.
    ui.setFocus(from, 1, false);
    action(1);
    EXPECT_EQ(focused(), "next");
    EXPECT_EQ(next->focusState, 3);
}

TEST_F(FocusNavigatorTest, CancelFallsBackThroughTheAncestorsToTheUnhandledSignal) {
    auto box = std::make_shared<ProbeContainer>("box", log);
    tree->addChild(box);
    auto field = focusable("field", {0, 0, 20, 20}, box);
    auto elsewhere = focusable("elsewhere", {100, 0, 20, 20});
    int unhandled = 0;
    ui.escapeUnhandled.connect([&] { ++unhandled; });

    action(2); // nothing has the focus
    EXPECT_EQ(unhandled, 1);

    ui.setFocus(field, 1, false);
    action(2);
    EXPECT_EQ(unhandled, 2);

    // The field has no target of its own, so its container is asked next; an answer there moves
    // the focus and keeps the signal quiet.
    box->focusAfterCancelAnswer = elsewhere.get();
    action(2);
    EXPECT_EQ(focused(), "elsewhere");
    EXPECT_EQ(unhandled, 2);

    elsewhere->cancelAnswer = true;
    log->clear();
    action(2);
    EXPECT_EQ(unhandled, 2);
    // A widget that handles the cancel ends it there, so focusAfterCancel is not asked.
    EXPECT_THAT(log->lines({"cancel", "focusAfterCancel"}), ElementsAre("elsewhere.cancel"));
}

TEST_F(FocusNavigatorTest, CancelInAnOverlayClosesTheTopPopupUnlessHandled) {
    auto owner = focusable("owner", {0, 0, 20, 20});
    auto popup = std::make_shared<ProbeWidget>("popup", log);
    OverlayItem item;
    item.widget = popup;
    item.setOwner(owner.get());
    item.popup = true;
    ui.items.push_back(item);
    // The popup is asked although it does not have the focus: a handled cancel leaves it open, an
    // unhandled one removes its item.
    popup->cancelAnswer = true;
    action(2);
    EXPECT_EQ(ui.items.size(), 1u);
    popup->cancelAnswer = false;
    action(2);
    EXPECT_THAT(ui.items, IsEmpty());
}

TEST_F(FocusNavigatorTest, StepsBubbleUpToTheFirstThatTakesThem) {
    auto box = std::make_shared<ProbeContainer>("box", log);
    tree->addChild(box);
    auto field = focusable("field", {0, 0, 20, 20}, box);
    box->stepAnswer = true;
    ui.setFocus(field, 1, false);
    log->clear();
    // Action 3 arrives as step(-1) and 4 as step(1), while 9 causes no step. The field is asked
    // first, then box takes it, so the root is not asked.
    action(3);
    action(4);
    action(9);
    EXPECT_THAT(log->lines({"step"}),
                ElementsAre("field.step(-1)", "box.step(-1)", "field.step(1)", "box.step(1)"));
}

} // namespace
} // namespace wy::ui
