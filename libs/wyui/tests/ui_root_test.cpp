/*
 * Drives a UiRoot with hand-made events and checks which widgets hear of them, and in which order.
 * Probe widgets write their calls to one shared log, while the root keeps the overlay stack, the
 * focus, hover and pressed widgets and the repaint flags. An event first meets the overlays from
 * the top down, where a modal window or an open popup may stop it, and then the root tree. Tests
 * put windows and popups straight into the stack, so they must clear the log and flags after their
 * set-up if they want to see the effect of one event alone.
 */
#include "wyui/ui_root.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

TEST(TranslateKey, MapsTheKeysTheToolkitUses) {
    struct Case {
        int program;
        int toolkit;
    };
    // Upper and lower case letter codes give the same toolkit key, as 65 and 97 both give 270. Two
    // program codes, 273 and 302, share 266, the Enter key. Codes without a counterpart, such as
    // 66 or -1, give 0, which is Key::None.
    const Case cases[] = {
        {278, 256}, {279, 257}, {280, 258}, {281, 259}, {284, 260}, {285, 261}, {282, 262},
        {283, 263}, {275, 264}, {277, 265}, {273, 266}, {302, 266}, {274, 267}, {272, 268},
        {32, 269},  {65, 270},  {97, 270},  {67, 271},  {99, 271},  {86, 272},  {118, 272},
        {88, 273},  {120, 273}, {90, 274},  {122, 274}, {89, 275},  {121, 275}, {66, 0},
        {48, 0},    {256, 0},   {276, 0},   {286, 0},   {-1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(static_cast<int>(translateKey(c.program)), c.toolkit);
    }
}

TEST(TranslateKey, ReadsTheModifierBits) {
    // The modifiers are separate bits: 2 alone means Ctrl, and 7 sets all three flags.
    const KeyEvent ctrlA = translateKeyEvent(65, 2);
    EXPECT_EQ(ctrlA.key, Key::KeyA);
    EXPECT_TRUE(ctrlA.ctrl);
    EXPECT_FALSE(ctrlA.shift);
    EXPECT_FALSE(ctrlA.alt);
    const KeyEvent all = translateKeyEvent(97, 7);
    EXPECT_TRUE(all.ctrl && all.shift && all.alt);
    EXPECT_EQ(translateKeyEvent(66, 0).key, Key::None);
}

// A root of 400 by 300 whose root widget is a container; windows and popups are stacked directly.
class UiRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_shared<ProbeContainer>("root", log);
        tree->size = {400, 300};
        ui.setRoot(tree);
        ui.setSize(400, 300);
    }

    // Probes write to the fixture's log, so calls to different widgets can be compared in order. A
    // probe refuses the focus when asked unless a test sets acceptsFocusAnswer.
    std::shared_ptr<ProbeWidget> probe(const std::string& name, Rect r) {
        auto p = std::make_shared<ProbeWidget>(name, log);
        p->pos = {r.x, r.y};
        p->size = {r.width, r.height};
        return p;
    }

    std::shared_ptr<ProbeContainer> container(const std::string& name, Rect r) {
        auto c = std::make_shared<ProbeContainer>(name, log);
        c->pos = {r.x, r.y};
        c->size = {r.width, r.height};
        return c;
    }

    // Appends at the end of the list, which is the top of the stack. Nothing is raised, focused or
    // repainted, and the two host pointers are set by hand because no opening call does it. A
    // window is its own owner.
    void stackWindow(const std::shared_ptr<Widget>& window, bool modal = false) {
        OverlayItem item;
        item.widget = window;
        item.setOwner(window.get());
        item.window = true;
        item.modal = modal;
        window->host = &ui;
        window->popupHost = &ui;
        ui.items.push_back(std::move(item));
    }

    // The owner is the widget the popup belongs to: clicking it is not a click outside, and
    // closePopup finds the popup by it. It may be null.
    void stackPopup(const std::shared_ptr<Widget>& popup, Widget* owner) {
        OverlayItem item;
        item.widget = popup;
        item.setOwner(owner);
        item.popup = true;
        popup->host = &ui;
        popup->popupHost = &ui;
        ui.items.push_back(std::move(item));
    }

    // Goes through handleEvent like real input, so hit testing, blocking and focus rules all
    // apply.
    void send(EventType type, Pos p, int button = 0) {
        Event e;
        e.type = type;
        e.mouse.pos = p;
        e.mouse.button = button;
        ui.handleEvent(e);
    }

    void press(Pos p) { send(EventType::MousePress, p); }
    void release(Pos p) { send(EventType::MouseRelease, p); }
    void move(Pos p) { send(EventType::MouseMove, p); }

    void key(Key k, bool shift = false) {
        Event e;
        e.type = EventType::KeyPress;
        e.key.key = k;
        e.key.shift = shift;
        ui.handleEvent(e);
    }

    // Lists the overlay widgets from bottom to top.
    std::vector<Widget*> stackWidgets() const { return test::overlayStack(ui); }

    std::shared_ptr<ProbeLog> log = std::make_shared<ProbeLog>();
    UiRoot ui;
    std::shared_ptr<ProbeContainer> tree;
};

TEST_F(UiRootTest, StartsWithTheDocumentedValues) {
    UiRoot fresh;
    EXPECT_EQ(fresh.root, nullptr);
    // A new root starts with both flags raised. Tests that want to see a call raise them have to
    // lower them first.
    EXPECT_TRUE(fresh.layoutPending);
    EXPECT_TRUE(fresh.fullRepaint);
    EXPECT_EQ(fresh.size, (Size{0, 0}));
    EXPECT_EQ(fresh.background, packColor({160, 122, 84, 255}));
    EXPECT_EQ(fresh.modalDim, packColor({0, 0, 0, 110}));
    EXPECT_FALSE(fresh.clearWholeTarget);
    EXPECT_EQ(fresh.targetFramebuffer, 0u);
    // The navigator works through its host, which is the very root that contains it.
    EXPECT_EQ(fresh.navigator.host, &fresh);
    EXPECT_EQ(fresh.navigator.separateWeight, 2.0f);
    EXPECT_EQ(fresh.navigator.overlapWeight, 0.2f);
}

TEST_F(UiRootTest, SetRootAttachesTheWidgetAndAsksForAFullPass) {
    test::FakeSkin skin;
    UiRoot other;
    // The skin is set before the root widget, so setRoot has one to hand on.
    other.skin = &skin;
    other.layoutPending = other.fullRepaint = false;
    auto widget = probe("w", {0, 0, 10, 10});
    other.setRoot(widget);
    // The casts pick the matching base of UiRoot, because the widget stores pointers to two
    // different interfaces of the same object.
    EXPECT_EQ(widget->host, static_cast<RepaintSink*>(&other));
    EXPECT_EQ(widget->popupHost, static_cast<PopupHost*>(&other));
    EXPECT_EQ(widget->skin, &skin);
    EXPECT_TRUE(other.layoutPending);
    EXPECT_TRUE(other.fullRepaint);
}

TEST_F(UiRootTest, SetSizeRaisesTheFlagsOnlyForANewSize) {
    ui.layoutPending = ui.fullRepaint = false;
    // Same size as in SetUp, so no layout or repaint may be requested.
    ui.setSize(400, 300);
    EXPECT_FALSE(ui.layoutPending);
    EXPECT_FALSE(ui.fullRepaint);
    ui.setSize(401, 300);
    EXPECT_TRUE(ui.layoutPending);
    EXPECT_TRUE(ui.fullRepaint);
    EXPECT_EQ(ui.size, (Size{401, 300}));
    ui.layoutPending = ui.fullRepaint = false;
    ui.invalidateAll();
    EXPECT_TRUE(ui.layoutPending && ui.fullRepaint);
}

TEST_F(UiRootTest, EventsGoNowhereWithoutARootOrWithAnUnknownType) {
    auto a = probe("a", {0, 0, 50, 50});
    tree->addChild(a);
    Event unknown;
    // A value outside the handled types. The probe in the tree would log a call if the event were
    // taken for a press or a key.
    unknown.type = static_cast<EventType>(9);
    ui.handleEvent(unknown);
    UiRoot empty;
    Event e;
    e.type = EventType::MousePress;
    empty.handleEvent(e);
    EXPECT_THAT(log->lines({"mousePress", "keyPress"}), IsEmpty());
}

TEST_F(UiRootTest, APressInALowerWindowRaisesItAndFocusesTheProbeByMouse) {
    auto lower = container("lower", {0, 0, 200, 200});
    auto button = probe("button", {10, 10, 50, 20}); // does not accept focus
    lower->addChild(button);
    auto upper = container("upper", {150, 150, 100, 100});
    auto popup = probe("popup", {300, 0, 50, 50});
    // From bottom to top: lower, upper, popup. The press at (20, 20) lies in the lowest window
    // alone.
    stackWindow(lower);
    stackWindow(upper);
    stackPopup(popup, nullptr);
    log->clear();
    press({20, 20});
    // The window goes to the very end of the stack, even above the popup. That popup also stays
    // open: a press in a window is not treated as a click outside.
    EXPECT_THAT(stackWidgets(), ElementsAre(upper.get(), popup.get(), lower.get()));
    // The other items are told they are inactive before the raised one becomes active.
    EXPECT_THAT(log->lines({"setActive"}),
                ElementsAre("upper.setActive(0)", "popup.setActive(0)", "lower.setActive(1)"));
    // State 1 is the focus by pointer. A press gives it to the widget that was hit without asking
    // whether it accepts the focus.
    EXPECT_EQ(button->focusState, 1);
    EXPECT_TRUE(button->hasFocus);
    EXPECT_EQ(ui.focus.lock(), button);
    EXPECT_EQ(ui.pressed.lock(), button);
    EXPECT_THAT(log->lines({"mousePress"}), ElementsAre("button.mousePress(20,20,0)"));
    EXPECT_TRUE(ui.fullRepaint);
}

TEST_F(UiRootTest, AModalWindowBlocksClicksAndHoverBelowIt) {
    auto inRoot = probe("inRoot", {0, 0, 100, 100});
    tree->addChild(inRoot);
    auto lower = container("lower", {200, 0, 100, 100});
    auto lowerButton = probe("lowerButton", {210, 10, 20, 20});
    lower->addChild(lowerButton);
    auto dialog = container("dialog", {100, 150, 100, 100});
    auto focused = probe("focused", {110, 160, 20, 20});
    dialog->addChild(focused);
    stackWindow(lower);
    stackWindow(dialog, true);
    // Gives the dialog's widget the keyboard focus up front, so the test can see that blocked
    // clicks do not take it away.
    ui.setFocus(focused, 2, false);
    log->clear();
    // One point on a widget in the root tree, one in the lower window and one on bare root ground.
    // None lies in the dialog, so none may change anything.
    for (Pos p : {Pos{10, 10}, Pos{215, 15}, Pos{390, 290}}) {
        SCOPED_TRACE(p.x);
        move(p);
        press(p);
        release(p);
    }
    EXPECT_THAT(stackWidgets(), ElementsAre(lower.get(), dialog.get()));
    EXPECT_EQ(ui.focus.lock(), focused);
    EXPECT_EQ(ui.hover.lock(), nullptr);
    EXPECT_THAT(log->lines({"mousePress", "enter", "setActive", "focusIn", "focusOut"}), IsEmpty());
}

TEST_F(UiRootTest, AClickOutsideClosesEveryPopupAndClearsTheFocus) {
    auto owner = probe("owner", {0, 0, 50, 20});
    auto other = probe("other", {100, 100, 50, 50});
    tree->addChild(owner);
    tree->addChild(other);
    auto list = probe("list", {0, 20, 50, 100});
    auto submenu = probe("submenu", {50, 20, 50, 100});
    stackPopup(list, owner.get());
    // A popup of a popup: its owner is the list and not a widget in the tree.
    stackPopup(submenu, list.get());
    ui.setFocus(owner, 1, false);
    ui.fullRepaint = false;
    log->clear();
    // The press lands on "other", which nevertheless hears nothing: the click is used up by
    // closing both popups and dropping the focus.
    press({120, 120});
    EXPECT_THAT(ui.items, IsEmpty());
    EXPECT_TRUE(ui.fullRepaint);
    EXPECT_EQ(ui.focus.lock(), nullptr);
    EXPECT_EQ(owner->focusState, 0);
    EXPECT_EQ(ui.pressed.lock(), nullptr);
    EXPECT_THAT(log->lines({"mousePress"}), IsEmpty());
}

TEST_F(UiRootTest, AClickOnThePopupsOwnerReachesItAndLeavesThePopupOpen) {
    auto owner = probe("owner", {0, 0, 50, 20});
    tree->addChild(owner);
    auto list = probe("list", {0, 20, 50, 100});
    stackPopup(list, owner.get());
    // The owner does not count as outside, so the press takes its normal way and gives the owner
    // the focus, while its list stays in the stack.
    press({10, 10});
    EXPECT_EQ(ui.items.size(), 1u);
    EXPECT_THAT(log->lines({"mousePress"}), ElementsAre("owner.mousePress(10,10,0)"));
    EXPECT_EQ(ui.focus.lock(), owner);
}

TEST_F(UiRootTest, APopupWhoseOwnerWasDestroyedClosesOnAnOutsideClick) {
    auto list = probe("list", {0, 20, 50, 100});
    auto dialog = container("dialog", {0, 0, 100, 20});
    {
        // Lives in this inner block, so that after the braces nothing holds the combo box any more
        // and it is destroyed while its list is still open.
        auto combo = probe("combo", {0, 0, 50, 20});
        dialog->addChild(combo);
        stackWindow(dialog);
        stackPopup(list, combo.get());
        // The dialog holding the combo box goes while its list is open.
        dialog->removeChild(combo.get());
        // The dialog was stacked first, so this removes it and leaves the list as the single item.
        ui.items.erase(ui.items.begin());
    }
    // The popup's owner no longer exists, so the root must treat this as a click outside without
    // touching the old owner.
    press({200, 200});
    EXPECT_THAT(ui.items, IsEmpty());
}

TEST_F(UiRootTest, AClickInAPopupPressesWithoutFocusOrReordering) {
    auto window = container("window", {0, 0, 100, 100});
    stackWindow(window);
    auto menu = container("menu", {200, 0, 100, 100});
    auto entry = probe("entry", {200, 0, 100, 20});
    menu->addChild(entry);
    stackPopup(menu, nullptr);
    // A window above the menu shows that the press leaves the order alone: a raised menu would no
    // longer be at index 1.
    stackWindow(container("top", {0, 200, 50, 50}));
    press({210, 10});
    EXPECT_EQ(ui.pressed.lock(), entry);
    // The entry is pressed without getting the focus, so a click in a menu takes the focus from
    // nobody.
    EXPECT_EQ(ui.focus.lock(), nullptr);
    EXPECT_EQ(ui.items[1].widget, menu);
    EXPECT_THAT(log->lines({"setActive"}), IsEmpty());
}

TEST_F(UiRootTest, EscapeClosesOnlyTheTopmostPopup) {
    auto owner = probe("owner", {0, 0, 50, 20});
    tree->addChild(owner);
    auto menu = probe("menu", {0, 20, 50, 100});
    auto submenu = probe("submenu", {50, 20, 50, 100});
    stackPopup(menu, owner.get());
    stackPopup(submenu, menu.get());
    ui.setFocus(owner, 1, false);
    log->clear();
    // Escape ends with the submenu. The owner has the focus but sees no key press, and the parent
    // menu stays open.
    key(Key::Escape);
    ASSERT_EQ(ui.items.size(), 1u);
    EXPECT_EQ(ui.items[0].widget, menu);
    EXPECT_THAT(log->lines({"keyPress", "cancel"}), IsEmpty());
}

TEST_F(UiRootTest, EscapeGoesToTheTopWindowsCancelBeforeTheFocusWidget) {
    struct Case {
        const char* name;
        bool modal;
        bool cancels;
        bool reachesFocus;
    };
    // The window is asked first in each case. If it declines, a modal window swallows the key,
    // while a non-modal one lets it go on to the focused field.
    const Case cases[] = {{"modal, not handled: dropped", true, false, false},
                          {"non-modal, not handled: passed on", false, false, true},
                          {"handled", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own root and log, so stack and focus from one case cannot leak into
        // the next.
        UiRoot root;
        auto localLog = std::make_shared<ProbeLog>();
        auto top = std::make_shared<ProbeContainer>("tree", localLog);
        root.setRoot(top);
        auto window = std::make_shared<ProbeContainer>("window", localLog);
        window->cancelAnswer = c.cancels;
        auto field = std::make_shared<ProbeWidget>("field", localLog);
        window->addChild(field);
        OverlayItem item;
        item.widget = window;
        item.setOwner(window.get());
        item.window = true;
        item.modal = c.modal;
        root.items.push_back(item);
        root.setFocus(field, 2, false);
        localLog->clear();
        Event e;
        e.type = EventType::KeyPress;
        e.key.key = Key::Escape;
        root.handleEvent(e);
        // Exactly one cancel call is expected, whether or not the window handles it.
        EXPECT_THAT(localLog->lines({"cancel"}), ElementsAre("window.cancel"));
        EXPECT_EQ(!localLog->lines({"keyPress"}).empty(), c.reachesFocus);
    }
}

TEST_F(UiRootTest, TabCyclesTheTopWindowsChainAndNeverReachesKeyPress) {
    auto window = container("window", {0, 0, 200, 200});
    auto first = probe("first", {0, 0, 10, 10});
    auto second = probe("second", {0, 20, 10, 10});
    auto last = probe("last", {0, 40, 10, 10});
    for (auto& p : {first, second, last}) {
        p->acceptsFocusAnswer = true;
        window->addChild(p);
    }
    // Accepts the focus but sits in the root tree, so Tab must leave it out while a window is
    // open.
    auto outside = probe("outside", {300, 0, 10, 10});
    outside->acceptsFocusAnswer = true;
    tree->addChild(outside);
    stackWindow(window);

    ui.setFocus(outside, 1, false);
    key(Key::Tab);
    EXPECT_EQ(ui.focus.lock(), first); // from outside the window: its first widget
    ui.setFocus(last, 1, false);
    // Tab on the last widget wraps round to the first, and Shift+Tab below wraps back the other
    // way. Both give state 2, the keyboard focus, though the widget before had it by pointer.
    key(Key::Tab);
    EXPECT_EQ(ui.focus.lock(), first);
    EXPECT_EQ(first->focusState, 2);
    key(Key::Tab, true);
    EXPECT_EQ(ui.focus.lock(), last);
    EXPECT_EQ(last->focusState, 2);
    // Clears the root's reference directly, without focusOut calls, to get a start without any
    // focus.
    ui.focus.reset();
    key(Key::Tab, true);
    EXPECT_EQ(ui.focus.lock(), last); // no focus: Shift+Tab starts at the end
    EXPECT_THAT(log->lines({"keyPress"}), IsEmpty());
}

TEST_F(UiRootTest, TabInAWindowWithAnEmptyChainClearsTheFocus) {
    auto focused = probe("focused", {0, 0, 10, 10});
    tree->addChild(focused);
    stackWindow(container("window", {0, 0, 100, 100}));
    ui.setFocus(focused, 1, false);
    log->clear();
    // The window has no widget to offer, so the focus is dropped and does not stay on a widget
    // behind the window.
    key(Key::Tab);
    EXPECT_EQ(ui.focus.lock(), nullptr);
    EXPECT_EQ(focused->focusState, 0);
    // The widget loses the focus first. Then it and its ancestors up to the root are told that the
    // focus is now nowhere.
    EXPECT_THAT(
        log->lines({"focusOut", "focusChangedWithin"}),
        ElementsAre("focused.focusOut", "focused.focusChangedWithin(null)", "root.focusChangedWithin(null)"));
}

TEST_F(UiRootTest, TabWithoutAWindowUsesTheRootTree) {
    auto a = probe("a", {0, 0, 10, 10});
    auto b = probe("b", {0, 20, 10, 10});
    a->acceptsFocusAnswer = b->acceptsFocusAnswer = true;
    b->disabled = true; // Tab does not filter the chain
    tree->addChild(a);
    tree->addChild(b);
    // The first Tab goes to "a" and the second to the disabled "b". The empty log below shows that
    // plain Tab order neither asks canTakeFocus nor scrolls a widget into view.
    key(Key::Tab);
    key(Key::Tab);
    EXPECT_EQ(ui.focus.lock(), b);
    EXPECT_THAT(log->lines({"canTakeFocus", "ensureVisible"}), IsEmpty());
}

TEST_F(UiRootTest, ADragKeepsThePressedWidgetAsHoverUntilTheRelease) {
    auto a = probe("a", {0, 0, 50, 50});
    auto b = probe("b", {100, 0, 50, 50});
    tree->addChild(a);
    tree->addChild(b);
    // The move makes "a" the hover widget before the press, so the drag below starts from a
    // settled state.
    move({10, 10});
    press({10, 10});
    log->clear();
    // The pointer is over "b" now, but the pressed widget goes on receiving the moves, and neither
    // widget hears of an enter or leave.
    move({120, 10});
    EXPECT_EQ(ui.hover.lock(), a);
    EXPECT_THAT(log->lines({"mouseMove", "enter", "leave"}), ElementsAre("a.mouseMove(120,10,0)"));
    log->clear();
    // The release goes to the pressed widget even though the pointer is elsewhere. Only then does
    // the hover catch up, with leave before enter.
    release({120, 10});
    EXPECT_THAT(log->lines({"mouseRelease", "enter", "leave"}),
                ElementsAre("a.mouseRelease(120,10,0)", "a.leave(120,10)", "b.enter(120,10)"));
    EXPECT_EQ(ui.pressed.lock(), nullptr);
    EXPECT_EQ(ui.hover.lock(), b);
}

TEST_F(UiRootTest, AMoveWithoutAPressGoesToTheHoverWidget) {
    auto a = probe("a", {0, 0, 50, 50});
    tree->addChild(a);
    move({10, 10});
    move({20, 20});
    // The first move brings enter and a mouseMove at once; the second stays on the same widget, so
    // enter does not come again.
    EXPECT_THAT(log->lines({"mouseMove", "enter"}),
                ElementsAre("a.enter(10,10)", "a.mouseMove(10,10,0)", "a.mouseMove(20,20,0)"));
}

TEST_F(UiRootTest, TheWheelBubblesToTheFirstAncestorThatTakesIt) {
    auto outer = container("outer", {0, 0, 200, 200});
    auto inner = container("inner", {0, 0, 100, 100});
    auto label = probe("label", {10, 10, 20, 20});
    inner->addChild(label);
    outer->addChild(inner);
    tree->addChild(outer);
    // The other probes answer false to the wheel, so the event climbs from the label through
    // "inner" and ends here. The root container is not asked.
    outer->wheelAnswer = true;
    move({15, 15});
    // Drops what the move may have marked, leaving the wheel's own repaint to be checked.
    ui.dirtyRects.clear();
    log->clear();
    Event e;
    e.type = EventType::Wheel;
    e.mouse.pos = {15, 15};
    e.mouse.wheelDelta = -1.0f;
    ui.handleEvent(e);
    EXPECT_THAT(log->lines({"wheel"}),
                ElementsAre("label.wheel(15,15,-1)", "inner.wheel(15,15,-1)", "outer.wheel(15,15,-1)"));
    // The area of the widget that took the wheel is repainted, not that of the label under the
    // pointer.
    EXPECT_THAT(ui.dirtyRects, ElementsAre(Rect{0, 0, 200, 200}));
}

TEST_F(UiRootTest, AWidgetThatClearsItsOwnFocusInKeyPressLosesIt) {
    auto box = container("box", {0, 0, 100, 100});
    auto field = probe("field", {0, 0, 10, 10});
    box->addChild(field);
    tree->addChild(box);
    ui.setFocus(field, 2, false);
    // Stands in for a field that gives up the focus while handling a key: it lowers its own flag
    // and tells the root nothing.
    field->onCall = [&](const std::string& op) {
        if (op == "keyPress") field->hasFocus = false;
    };
    log->clear();
    // The root has to notice the lowered flag after keyPress returns and then finish the job:
    // clear its reference, send focusOut once and tell the ancestors.
    key(Key::Enter);
    EXPECT_EQ(ui.focus.lock(), nullptr);
    EXPECT_EQ(field->focusState, 0);
    EXPECT_THAT(log->lines({"keyPress", "focusOut", "focusChangedWithin"}),
                ElementsAre("field.keyPress(266,0,0,0)", "field.focusOut", "field.focusChangedWithin(null)",
                            "box.focusChangedWithin(null)", "root.focusChangedWithin(null)"));
}

TEST_F(UiRootTest, KeysTextAndReleasesGoToTheFocusWidget) {
    auto field = probe("field", {0, 0, 10, 10});
    tree->addChild(field);
    Event e;
    e.type = EventType::TextInput;
    e.text.codepoint = 0x263a;
    // The log below holds one text event, so this one, sent before anybody had the focus, is lost
    // and not kept for later.
    ui.handleEvent(e); // nobody has the focus: nowhere
    ui.setFocus(field, 1, false);
    ui.handleEvent(e);
    e.type = EventType::KeyRelease;
    e.key = translateKeyEvent(65, 2);
    ui.handleEvent(e);
    // 9786 is 0x263a in decimal. In the release, 270 is the A key and the 1 after it is Ctrl.
    EXPECT_THAT(log->lines({"textInput", "keyRelease"}),
                ElementsAre("field.textInput(9786)", "field.keyRelease(270,1,0,0)"));
}

TEST_F(UiRootTest, AMouseMoveTurnsTheKeyboardFocusIndicationOff) {
    auto field = probe("field", {0, 0, 10, 10});
    tree->addChild(field);
    for (int reason : {2, 3}) {
        SCOPED_TRACE(reason);
        // In the second round the field already has the focus, with state 1 left by the move; this
        // call turns it back into a keyboard state.
        ui.setFocus(field, reason, true);
        // The point is not over the field: a move anywhere is enough. The field keeps the focus
        // and only loses the keyboard mark.
        move({200, 200});
        EXPECT_EQ(field->focusState, 1);
        EXPECT_TRUE(field->hasFocus);
        EXPECT_EQ(ui.focus.lock(), field);
    }
}

TEST_F(UiRootTest, APressOnNothingInTheRootTreeDropsTheFocus) {
    UiRoot bare;
    // A small plain widget as the root, because the fixture's container covers the whole area and
    // would itself be hit at (50, 50).
    auto top = std::make_shared<ProbeWidget>("top", log);
    top->size = {10, 10};
    bare.setRoot(top);
    auto field = std::make_shared<ProbeWidget>("field", log);
    bare.setFocus(field, 2, false);
    Event e;
    e.type = EventType::MousePress;
    e.mouse.pos = {50, 50};
    bare.handleEvent(e);
    EXPECT_EQ(bare.focus.lock(), nullptr);
    EXPECT_EQ(field->focusState, 0);
}

TEST_F(UiRootTest, CursorAtAsksThePressedWidgetThenTheTopmostItemThenTheTree) {
    auto a = probe("a", {0, 0, 100, 100});
    a->cursor = 3;
    tree->addChild(a);
    EXPECT_EQ(ui.cursorAt({10, 10}), 3);
    // No child lies under this point, so the root container answers with its own cursor.
    EXPECT_EQ(ui.cursorAt({390, 290}), 0); // the root container itself

    auto dialog = container("dialog", {0, 0, 50, 50});
    auto child = probe("child", {0, 0, 50, 50});
    child->cursor = 7;
    dialog->addChild(child);
    stackWindow(dialog, true);
    // The child would say 7, but for overlays the stacked widget itself is asked, and the dialog's
    // own value is 0.
    EXPECT_EQ(ui.cursorAt({10, 10}), 0); // the item widget answers, not its child
    EXPECT_EQ(ui.cursorAt({80, 80}), 3); // modal blocking does not apply

    // The pressed widget comes before any hit test, even with the pointer far outside it, so the
    // cursor does not change during a drag.
    ui.pressed = child;
    EXPECT_EQ(ui.cursorAt({300, 300}), 7);
}

TEST_F(UiRootTest, SetFocusToTheCurrentWidget) {
    auto a = probe("a", {0, 0, 10, 10});
    tree->addChild(a);
    ui.setFocus(a, 2, false);
    log->clear();
    // Same widget and same reason, so nothing is sent.
    ui.setFocus(a, 2, false);
    EXPECT_THAT(log->lines({"focusIn", "focusOut", "focusChangedWithin"}), IsEmpty());
    // The last argument forces a repeated focusIn. The next call needs no force because its reason
    // differs. In neither case does focusOut or focusChangedWithin follow, as the widget stays the
    // same.
    ui.setFocus(a, 2, true);
    ui.setFocus(a, 3, false);
    EXPECT_THAT(log->lines({"focusIn", "focusOut", "focusChangedWithin"}),
                ElementsAre("a.focusIn(2)", "a.focusIn(3)"));
}

TEST_F(UiRootTest, SetFocusFromOneWidgetToAnotherNotifiesBothPaths) {
    auto box = container("box", {0, 0, 100, 100});
    auto a = probe("a", {0, 0, 10, 10});
    auto b = probe("b", {0, 20, 10, 10});
    box->addChild(a);
    box->addChild(b);
    tree->addChild(box);
    ui.setFocus(a, 1, false);
    log->clear();
    ui.setFocus(b, 3, false);
    // The old widget's path is told first, then the new one's, each from the widget upwards. The
    // shared ancestors "box" and "root" therefore hear it twice, both times with "b" as the new
    // focus.
    EXPECT_THAT(log->lines({"focusIn", "focusOut", "focusChangedWithin"}),
                ElementsAre("a.focusOut", "b.focusIn(3)", "a.focusChangedWithin(b)",
                            "box.focusChangedWithin(b)", "root.focusChangedWithin(b)",
                            "b.focusChangedWithin(b)", "box.focusChangedWithin(b)",
                            "root.focusChangedWithin(b)"));
    EXPECT_EQ(a->focusState, 0);
    EXPECT_FALSE(a->hasFocus);
}

TEST_F(UiRootTest, AClickInTheRootTreeFocusesWhateverWasHit) {
    auto a = probe("a", {0, 0, 10, 10});
    auto b = probe("b", {0, 20, 10, 10});
    tree->addChild(a);
    tree->addChild(b);
    press({5, 5});
    release({5, 5});
    log->clear();
    // Even on the focused widget a press sends focusIn again, with no focusOut before it. The
    // missing acceptsFocus shows that the hit widget is not asked.
    press({5, 5}); // the focus widget again: only focusIn
    EXPECT_THAT(log->lines({"focusIn", "focusOut", "focusChangedWithin", "acceptsFocus"}),
                ElementsAre("a.focusIn(1)"));
    release({5, 5});
    log->clear();
    press({5, 25});
    // The focus has already moved when mousePress arrives, so a widget can rely on having it
    // there.
    EXPECT_THAT(log->lines({"focusIn", "focusOut", "mousePress"}),
                ElementsAre("a.focusOut", "b.focusIn(1)", "b.mousePress(5,25,0)"));
}

TEST_F(UiRootTest, ClosePopupAndTopPopup) {
    auto owner = probe("owner", {0, 0, 10, 10});
    auto first = probe("first", {0, 10, 10, 10});
    auto second = probe("second", {20, 10, 10, 10});
    stackPopup(first, owner.get());
    stackPopup(second, nullptr);
    EXPECT_EQ(ui.topPopup(), second);
    ui.fullRepaint = false;
    ui.dirtyRects.clear();
    // Closes the popup that belongs to this owner although another lies above it. Its own
    // rectangle is marked for repaint, not the whole target.
    ui.closePopup(owner.get());
    EXPECT_EQ(ui.topPopup(), second);
    EXPECT_THAT(ui.dirtyRects, ElementsAre(Rect{0, 10, 10, 10}));
    // The remaining popup was stacked without an owner, and a null argument closes it.
    ui.closePopup(nullptr);
    EXPECT_EQ(ui.topPopup(), nullptr);
    ui.closePopup(nullptr); // nothing left: nothing happens
    EXPECT_FALSE(ui.fullRepaint);
}

TEST_F(UiRootTest, RequestRepaintClipsToTheRootAndKeepsTheUnion) {
    ui.requestRepaint({0, 0, 10, 10});
    ui.requestRepaint({100, 100, 10, 10});
    // The bounds are the smallest rectangle around both requests, so they also cover the empty
    // space between them.
    EXPECT_EQ(ui.dirtyBounds, (Rect{0, 0, 110, 110}));
    ui.dirtyRects.clear();
    ui.dirtyBounds = {};
    // Starts outside the root, so the part inside is kept: 5 by 5 at the origin. The three
    // requests after it leave nothing: one is right of the 400-pixel root, one has no width, and
    // in the last x + width would exceed the largest int, so clipping must not wrap round.
    ui.requestRepaint({-5, -5, 10, 10});
    ui.requestRepaint({500, 0, 10, 10});
    ui.requestRepaint({10, 10, 0, 10});
    ui.requestRepaint({2147483000, 2147483000, 2000, 2000});
    EXPECT_THAT(ui.dirtyRects, ElementsAre(Rect{0, 0, 5, 5}));
}

TEST_F(UiRootTest, RaiseWindowMovesALowerWindowUpAndFocusesItsFirstWidget) {
    auto lower = container("lower", {0, 0, 100, 100});
    auto field = probe("field", {0, 0, 10, 10});
    field->acceptsFocusAnswer = true;
    lower->addChild(field);
    auto upper = container("upper", {200, 0, 100, 100});
    stackWindow(lower);
    stackWindow(upper);
    ui.fullRepaint = false;
    // Already on top, so there is no repaint and no change of the active window.
    ui.raiseWindow(upper.get());
    EXPECT_FALSE(ui.fullRepaint);
    EXPECT_THAT(log->lines({"setActive"}), IsEmpty());
    ui.raiseWindow(lower.get());
    EXPECT_THAT(stackWidgets(), ElementsAre(upper.get(), lower.get()));
    EXPECT_TRUE(ui.fullRepaint);
    EXPECT_EQ(ui.focus.lock(), field);
    // State 0 although the field holds the focus: raising a window from code is neither a click
    // nor a key, so no focus mark is set.
    EXPECT_EQ(field->focusState, 0);
    EXPECT_THAT(log->lines({"setActive"}), ElementsAre("upper.setActive(0)", "lower.setActive(1)"));
}

TEST_F(UiRootTest, HostOperationsForTheNavigator) {
    // Calls go through the navigator's interface, which shows that UiRoot can be used as its host.
    FocusNavigator::Host& host = ui;
    EXPECT_EQ(host.rootWidget(), tree.get());
    EXPECT_EQ(host.topInputWidget(), nullptr);
    auto a = probe("a", {0, 0, 10, 10});
    tree->addChild(a);
    // The navigator passes no reason. The root supplies 3 for it, a state that differs from the 2
    // set by Tab.
    host.setFocus(a);
    EXPECT_EQ(host.focusWidget(), a);
    EXPECT_EQ(a->focusState, 3);
    auto popup = probe("popup", {0, 0, 10, 10});
    stackPopup(popup, a.get());
    auto window = container("window", {0, 0, 10, 10});
    stackWindow(window);
    EXPECT_EQ(host.topInputWidget(), window);
    // The popup lies below the window here. The topmost popup is closed, not the topmost item, so
    // the window must survive.
    host.closeTopPopup();
    ASSERT_EQ(ui.items.size(), 1u);
    EXPECT_EQ(ui.items[0].widget, window);
    int unhandled = 0;
    ui.escapeUnhandled.connect([&] { ++unhandled; });
    // The root turns the navigator's report into its own signal, once per call.
    host.notifyEscapeUnhandled();
    EXPECT_EQ(unhandled, 1);
}

TEST_F(UiRootTest, DestroyedWidgetsDropOutOfHoverFocusAndPressed) {
    {
        // Owned by this block and the tree alone. Once it is removed and the block ends it is
        // destroyed, while hover, focus and pressed still refer to it.
        auto gone = probe("gone", {0, 0, 50, 50});
        tree->addChild(gone);
        move({10, 10});
        press({10, 10});
        tree->removeChild(gone.get());
    }
    // The pressed widget is gone, so nobody can receive the release, but the hover is worked out
    // afresh and falls to the root container beneath.
    release({10, 10});
    key(Key::Enter);
    EXPECT_EQ(ui.focus.lock(), nullptr);
    EXPECT_EQ(ui.hover.lock(), tree);
}

} // namespace
} // namespace wy::ui
