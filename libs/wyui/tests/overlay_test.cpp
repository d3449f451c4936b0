// The root's popup and window operations.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/ui_root.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/overlay_stack.h"
#include "wyui_test/probe_widget.h"

namespace wy::ui {
namespace {

using test::ProbeContainer;
using test::ProbeLog;
using test::ProbeWidget;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the popup and window stack of a UiRoot and checks the state it leaves in the items list,
// the focus, the repaint marks and the overlays themselves. SetUp gives a test a 400 by 300 root
// with a probe tree, overlay() builds the popups and windows to show, and stack() reads back their
// order, lowest first. The probes write into one shared log, so a test clears it, like the dirty
// rectangles and fullRepaint, just before the step it wants to observe.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_shared<ProbeContainer>("root", log);
        tree->size = {400, 300};
        ui.setRoot(tree);
        // The placement numbers in the tests are worked out against this size.
        ui.setSize(400, 300);
    }

    // A popup or window that sizes itself to `hint` and starts at `at`.
    std::shared_ptr<ProbeContainer> overlay(const std::string& name, Pos at, Size hint) {
        auto w = std::make_shared<ProbeContainer>(name, log);
        w->pos = at;
        // The size is left unset here: showing the overlay has to take it from preferredSize,
        // which the placement tests check.
        w->preferredSize = hint;
        return w;
    }

    std::vector<Widget*> stack() const { return test::overlayStack(ui); }

    // One log for the probes of a test, so calls on different widgets can be checked as a single
    // ordered sequence.
    std::shared_ptr<ProbeLog> log = std::make_shared<ProbeLog>();
    UiRoot ui;
    std::shared_ptr<ProbeContainer> tree;
};

TEST_F(OverlayTest, PlacesAPopupAgainstItsAnchorAndTheEdges) {
    struct Case {
        const char* name;
        bool sideways;
        Pos at;
        Size size;
        Rect anchor;
        Pos expected;
    };
    // First case: 270 + 80 passes the bottom at 300, so the popup flips above its anchor, 250 - 80
    // = 170. With height 280 that would give -30, so it rests on the bottom instead, 300 - 280 =
    // 20. Sideways popups do the same on the x axis: 300 - 80 = 220 left of the anchor, or 400 -
    // 80 = 320 at the right edge. A popup wider than the root ends at 0, not at 400 - 500.
    const Case cases[] = {
        {"below, past the bottom: above the anchor",
         false,
         {10, 270},
         {100, 80},
         {10, 250, 100, 20},
         {10, 170}},
        {"no room above either: touches the bottom",
         false,
         {10, 270},
         {100, 280},
         {10, 250, 100, 20},
         {10, 20}},
        {"beside, past the right: left of the anchor",
         true,
         {390, 50},
         {80, 40},
         {300, 50, 90, 20},
         {220, 50}},
        {"no room on the left either: at the right edge",
         true,
         {380, 50},
         {80, 40},
         {30, 50, 350, 20},
         {320, 50}},
        {"beside, past the bottom: touches it", true, {100, 280}, {80, 40}, {20, 280, 80, 20}, {100, 260}},
        {"below, past the right: keeps to the right edge",
         false,
         {350, 100},
         {100, 40},
         {350, 80, 40, 20},
         {300, 100}},
        {"wider than the root", false, {50, 0}, {500, 40}, {}, {0, 0}},
        {"no anchor: both clamps", false, {390, 290}, {20, 20}, {}, {380, 280}},
        {"a negative position stays", false, {-20, -10}, {20, 20}, {}, {-20, -10}},
        {"fits: stays", false, {10, 10}, {20, 20}, {0, 0, 5, 5}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the sub popups would pile up on the popup of the previous case, and
        // items[0] would be the wrong one.
        ui.items.clear();
        auto popup = overlay("popup", c.at, c.size);
        if (c.sideways)
            ui.showSubPopup(popup, nullptr, c.anchor);
        else
            ui.showPopup(popup, nullptr, c.anchor);
        EXPECT_EQ(popup->pos, c.expected);
        EXPECT_EQ(popup->size, c.size);
        // Fatal on failure, because the lines below index items[0].
        ASSERT_EQ(ui.items.size(), 1u);
        EXPECT_TRUE(ui.items[0].popup);
        EXPECT_FALSE(ui.items[0].window);
        EXPECT_EQ(ui.items[0].sideways, c.sideways);
        EXPECT_EQ(ui.items[0].anchor, c.anchor);
    }
}

TEST_F(OverlayTest, ShowingAPopupAttachesItAndRepaintsItsRectangle) {
    test::FakeSkin skin;
    ui.skin = &skin;
    auto owner = std::make_shared<ProbeWidget>("owner", log);
    auto popup = overlay("popup", {10, 20}, {30, 40});
    // Drops repaints requested during setup, so the exact match below sees the popup's own
    // rectangle alone.
    ui.dirtyRects.clear();
    ui.showPopup(popup, owner.get(), {});
    // The popup reaches the root through two separate interfaces; the casts compare each pointer
    // with the matching base of the same object.
    EXPECT_EQ(popup->host, static_cast<RepaintSink*>(&ui));
    EXPECT_EQ(popup->popupHost, static_cast<PopupHost*>(&ui));
    EXPECT_EQ(popup->skin, &skin);
    EXPECT_EQ(ui.items[0].owner, owner.get());
    EXPECT_THAT(ui.dirtyRects, ElementsAre(Rect{10, 20, 30, 40}));
}

TEST_F(OverlayTest, ShowPopupReplacesOnlyTheTopmostPopup) {
    auto menu = overlay("menu", {0, 0}, {50, 50});
    auto submenu = overlay("submenu", {50, 0}, {50, 50});
    auto other = overlay("other", {0, 100}, {50, 50});
    ui.showPopup(menu, nullptr, {});
    // A sub popup goes on top of its owner and leaves it on the stack, unlike a second showPopup.
    ui.showSubPopup(submenu, menu.get(), {});
    EXPECT_THAT(stack(), ElementsAre(menu.get(), submenu.get()));
    // The topmost item, submenu, is replaced; menu stays although it is a popup too, since the
    // replacement goes one level deep.
    ui.showPopup(other, nullptr, {});
    EXPECT_THAT(stack(), ElementsAre(menu.get(), other.get()));

    // A popup below a window is not replaced.
    auto window = overlay("window", {200, 0}, {50, 50});
    ui.addWindow(window, false);
    auto fresh = overlay("fresh", {0, 200}, {10, 10});
    ui.showPopup(fresh, nullptr, {});
    EXPECT_THAT(stack(), ElementsAre(menu.get(), other.get(), window.get(), fresh.get()));
}

TEST_F(OverlayTest, AddWindowCentresAWindowAtTheOriginAndClampsIt) {
    struct Case {
        const char* name;
        Pos at;
        Size hint;
        Pos expected;
    };
    // A window at exactly (0, 0) counts as not placed and is centred: (400 - 100) / 2 = 150 and
    // (300 - 50) / 2 = 125. Elsewhere the position is clamped to at most 400 - 100 = 300 and 300 -
    // 50 = 250, and then to at least 0, so a window taller than the root keeps its top visible.
    // Popups differ here: they keep negative positions.
    const Case cases[] = {
        {"at the origin: centred", {0, 0}, {100, 50}, {150, 125}},
        {"elsewhere: stays", {10, 10}, {100, 50}, {10, 10}},
        {"past the right and bottom: clamped", {350, 280}, {100, 50}, {300, 250}},
        {"taller than the root", {10, 10}, {100, 400}, {10, 0}},
        {"left of and above the root: inside", {-40, -500}, {100, 50}, {0, 0}},
        {"above the root only: its title bar inside", {200, -60}, {100, 50}, {200, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case keeps the window the only item on the stack.
        UiRoot root;
        root.setRoot(std::make_shared<ProbeContainer>("root", log));
        root.setSize(400, 300);
        // Cleared after the setup calls, so that the check at the end of the case can be met by
        // addWindow alone.
        root.fullRepaint = false;
        auto window = overlay("window", c.at, c.hint);
        root.addWindow(window, true);
        EXPECT_EQ(window->pos, c.expected);
        EXPECT_EQ(window->size, c.hint);
        ASSERT_EQ(root.items.size(), 1u);
        EXPECT_TRUE(root.items[0].window);
        EXPECT_TRUE(root.items[0].modal);
        // A window is recorded as its own owner, where a popup records the widget passed in.
        EXPECT_EQ(root.items[0].owner, window.get());
        EXPECT_TRUE(root.fullRepaint);
    }
}

TEST_F(OverlayTest, AddWindowFocusesItsFirstWidgetSilentlyAndRefreshesTheActiveFlags) {
    auto first = overlay("first", {10, 10}, {100, 100});
    ui.addWindow(first, false);
    auto dialog = overlay("dialog", {10, 10}, {100, 100});
    auto field = std::make_shared<ProbeWidget>("field", log);
    field->acceptsFocusAnswer = true;
    dialog->addChild(field);
    // Forgets the activation of the first window, leaving the calls caused by the dialog.
    log->clear();
    ui.addWindow(dialog, true);
    EXPECT_EQ(ui.focus.lock(), field);
    // Silent focus: the root's focus points at the field while the field's focus state stays 0.
    EXPECT_EQ(field->focusState, 0);
    // The flags are refreshed from the bottom of the stack up, so the old window is switched off
    // before the new one is switched on.
    EXPECT_THAT(log->lines({"setActive"}), ElementsAre("first.setActive(0)", "dialog.setActive(1)"));

    auto empty = overlay("empty", {10, 10}, {10, 10});
    ui.addWindow(empty, false);
    // A window with nothing to focus clears the focus instead of leaving it in the dialog below.
    EXPECT_EQ(ui.focus.lock(), nullptr);
}

TEST_F(OverlayTest, RemoveWindowFocusesTheNextWindowOrLeavesTheFocusWhenNoneIsLeft) {
    auto inTree = std::make_shared<ProbeWidget>("inTree", log);
    tree->addChild(inTree);
    auto lower = overlay("lower", {10, 10}, {100, 100});
    auto lowerField = std::make_shared<ProbeWidget>("lowerField", log);
    lowerField->acceptsFocusAnswer = true;
    lower->addChild(lowerField);
    auto upper = overlay("upper", {10, 10}, {100, 100});
    ui.addWindow(lower, false);
    ui.addWindow(upper, false);
    // Puts the focus outside both windows, so a later change of focus must come from removeWindow.
    ui.setFocus(inTree, 1, false);
    ui.fullRepaint = false;

    ui.removeWindow(upper.get());
    EXPECT_TRUE(ui.fullRepaint);
    // The new topmost window takes the focus even though the focus was not in the removed one.
    EXPECT_EQ(ui.focus.lock(), lowerField);

    ui.setFocus(inTree, 1, false);
    ui.removeWindow(lower.get());
    EXPECT_THAT(ui.items, IsEmpty());
    EXPECT_EQ(ui.focus.lock(), inTree); // the last item: the focus stays where it was

    ui.fullRepaint = false;
    ui.removeWindow(lower.get()); // not on the stack: nothing
    EXPECT_FALSE(ui.fullRepaint);
}

TEST_F(OverlayTest, RaiseWindowMovesALowerWindowUpAndFocusesIt) {
    auto lower = overlay("lower", {10, 10}, {100, 100});
    auto lowerField = std::make_shared<ProbeWidget>("lowerField", log);
    lowerField->acceptsFocusAnswer = true;
    lower->addChild(lowerField);
    auto upper = overlay("upper", {10, 10}, {100, 100});
    auto upperField = std::make_shared<ProbeWidget>("upperField", log);
    upperField->acceptsFocusAnswer = true;
    upper->addChild(upperField);
    ui.addWindow(lower, false);
    ui.addWindow(upper, false);
    // A state other than 0 shows whether the focus is touched: raising sets it silently with state
    // 0, so a 2 that survives means nothing happened.
    ui.setFocus(upperField, 2, false);
    ui.fullRepaint = false;
    log->clear();

    ui.raiseWindow(upper.get()); // already topmost: nothing
    EXPECT_THAT(stack(), ElementsAre(lower.get(), upper.get()));
    EXPECT_FALSE(ui.fullRepaint);
    EXPECT_EQ(upperField->focusState, 2);
    EXPECT_THAT(log->calls, IsEmpty());

    ui.raiseWindow(lower.get());
    EXPECT_THAT(stack(), ElementsAre(upper.get(), lower.get()));
    EXPECT_TRUE(ui.fullRepaint);
    EXPECT_EQ(ui.focus.lock(), lowerField);
    EXPECT_EQ(lowerField->focusState, 0);
    // The order follows the new stack, where upper is now the lower item and is told first.
    EXPECT_THAT(log->lines({"setActive"}), ElementsAre("upper.setActive(0)", "lower.setActive(1)"));
}

} // namespace
} // namespace wy::ui
