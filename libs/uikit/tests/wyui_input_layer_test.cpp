// The toolkit's input layer on a real root: what it consumes, what it delivers to the toolkit (and how:
// key, navigation, text, mouse and wheel events), the interface hit test, and its place in the router.
#include "uikit/wyui_input_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "wyui/box_layout.h"
#include "wyui/check_box.h"
#include "wyui/dialog.h"
#include "wyui/dock_widget.h"
#include "wyui/line_edit.h"
#include "wyui/menu.h"
#include "wyui/menu_popup.h"
#include "wyui/push_button.h"
#include "wyui/spin_box.h"
#include "wyui/text_edit.h"
#include "wyui/ui_root.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"

namespace uikit {
namespace {

namespace keys = input::keys;
using testing::ElementsAre;
using testing::IsEmpty;
using wy::Pos;
namespace ui = wy::ui;

// The canvas placeholder: no panel, takes no focus, in no dock widget. Keeps every mouse event.
class CanvasStandIn : public ui::Widget {
public:
    std::vector<ui::MouseEvent> presses, releases, moves, wheels;
    void mousePress(const ui::MouseEvent& e) override { presses.push_back(e); }
    void mouseRelease(const ui::MouseEvent& e) override { releases.push_back(e); }
    void mouseMove(const ui::MouseEvent& e) override { moves.push_back(e); }
    bool wheel(const ui::MouseEvent& e) override {
        wheels.push_back(e);
        // Refusing the wheel would let it go on to the parent widget; the event is kept all the
        // same.
        return false;
    }
};

// The same as a panel: the pointer over it is over the interface.
class PanelStandIn : public CanvasStandIn {
public:
    bool isPanel() override { return true; }
    bool wheel(const ui::MouseEvent& e) override {
        CanvasStandIn::wheel(e);
        return true;
    }
};

// A line edit that also keeps the key events it gets.
class RecordingLineEdit : public ui::LineEdit {
public:
    std::vector<ui::KeyEvent> keyEvents;
    void keyPress(const ui::KeyEvent& e) override {
        // Kept before it is passed on, so the edit still behaves as a real one while the test sees
        // what arrived.
        keyEvents.push_back(e);
        ui::LineEdit::keyPress(e);
    }
};

// A layer behind the toolkit's that logs what reaches it.
class BehindLayer : public input::Layer {
public:
    std::vector<std::string> log;
    // The log does not tell a press from a release: both give the same "key" entry.
    bool onKey(int key, bool, int) override { return add("key " + std::to_string(key)); }
    bool onChar(unsigned c) override { return add("char " + std::to_string(c)); }
    bool onMouseButton(int button, bool down) override {
        return add("button " + std::to_string(button) + (down ? " down" : " up"));
    }
    bool onScroll(double, double) override { return add("scroll"); }

private:
    bool add(const std::string& s) {
        log.push_back(s);
        // False means not consumed, so this layer watches without keeping any event from the
        // router's own state.
        return false;
    }
};

// The window: a canvas stand-in over the whole top (so (0, 0) lies on it), and below it a panel with a
// push button and a line edit. The toolkit's layer is in front of `behind`.
struct Window {
    // The router, the layer behind and the root are declared before the toolkit's layer, which
    // refers to them and so must not outlive them.
    input::Router router;
    BehindLayer behind;
    wy::test::FakeSkin skin;
    ui::UiRoot ui;
    std::shared_ptr<ui::VBoxLayout> top = std::make_shared<ui::VBoxLayout>();
    std::shared_ptr<CanvasStandIn> canvas = std::make_shared<CanvasStandIn>();
    std::shared_ptr<ui::VBoxLayout> panel = std::make_shared<ui::VBoxLayout>();
    std::shared_ptr<ui::PushButton> button = std::make_shared<ui::PushButton>("OK");
    std::shared_ptr<RecordingLineEdit> edit = std::make_shared<RecordingLineEdit>();
    std::unique_ptr<WyuiInputLayer> layer;
    int clicks = 0;

    Window() {
        // The order matters: the toolkit's layer joins at the front, so it sees each event before
        // this one, which gets what the toolkit lets through.
        router.addLayer(&behind);
        layer = std::make_unique<WyuiInputLayer>(router, &ui);
        // No panel and no margins, so the top container neither counts as interface nor pushes the
        // canvas away from (0, 0).
        top->panel = false;
        top->setContentsMargins(0, 0, 0, 0);
        canvas->verticalPolicy = ui::SizePolicy::Expanding;
        canvas->horizontalPolicy = ui::SizePolicy::Expanding;
        top->addWidget(canvas, 1);
        panel->panel = true;
        // The margin leaves a strip where the panel itself is hit; panelMargin() points 2 pixels
        // into it.
        panel->setContentsMargins(10, 10, 10, 10);
        panel->addWidget(button);
        panel->addWidget(edit);
        top->addWidget(panel);
        ui.skin = &skin;
        ui.setRoot(top);
        ui.setSize(800, 600);
        // The widgets need their places before the first event, since hits are found by position.
        ui.updateLayout();
        button->clicked.connect([this] { ++clicks; });
    }
    ~Window() { layer.reset(); }

    static Pos centre(const ui::Widget& w) {
        return {w.pos.x + w.size.width / 2, w.pos.y + w.size.height / 2};
    }
    void moveTo(Pos p) { router.handleCursor(p.x, p.y); }
    void click(Pos p, int button = 0) {
        moveTo(p);
        router.handleMouseButton(button, true);
        router.handleMouseButton(button, false);
    }
    void tap(int key, int mods = 0) {
        router.handleKey(key, true, mods);
        router.handleKey(key, false, mods);
    }
    // A point on the panel that no child covers: its top margin.
    Pos panelMargin() const { return {panel->pos.x + 2, panel->pos.y + 2}; }
};

// The other tests rely on these places. If the layout changes, this test fails first and says why:
// a canvas more than 200 high holds points such as (123, 45) and (50, 60), and the panel margin
// must hit the panel itself.
TEST(WyuiInputLayer, TheTreeIsLaidOutAsTheTestsAssume) {
    Window w;
    ASSERT_EQ(w.canvas->pos, (Pos{0, 0}));
    ASSERT_GT(w.canvas->size.height, 200);
    ASSERT_GT(w.button->size.width, 0);
    ASSERT_EQ(w.top->childAt(w.panelMargin()).get(), w.panel.get());
    ASSERT_EQ(w.router.layerList().front(), w.layer.get());
}

// Consumed means that the router reports neither the press nor the release and the layer behind
// hears nothing, while the button still gets its click. The direct call at the end reads the
// layer's answer without the router.
TEST(WyuiInputLayer, AClickOnAButtonIsConsumedAndClicksIt) {
    Window w;
    w.moveTo(Window::centre(*w.button));
    w.router.handleMouseButton(0, true);
    EXPECT_FALSE(w.router.mousePressed(0));
    w.router.handleMouseButton(0, false);
    EXPECT_FALSE(w.router.mouseReleased(0));
    EXPECT_EQ(w.clicks, 1);
    EXPECT_THAT(w.behind.log, IsEmpty());
    EXPECT_TRUE(w.layer->onMouseButton(0, true));
    w.layer->onMouseButton(0, false);
}

// The canvas is a widget, so the toolkit delivers the click to it, yet the layer answers false and
// the event goes on. The application thus sees the same press and release as the canvas.
TEST(WyuiInputLayer, AClickOnTheCanvasReachesBothTheToolkitAndTheApplication) {
    Window w;
    const Pos p{123, 45};
    w.moveTo(p);
    w.router.handleMouseButton(1, true);
    EXPECT_TRUE(w.router.mousePressed(1));
    EXPECT_TRUE(w.router.mouseDown(1));
    w.router.handleMouseButton(1, false);
    EXPECT_TRUE(w.router.mouseReleased(1));
    EXPECT_THAT(w.behind.log, ElementsAre("button 1 down", "button 1 up"));
    ASSERT_EQ(w.canvas->presses.size(), 1u);
    EXPECT_EQ(w.canvas->presses[0].pos, p);
    EXPECT_EQ(w.canvas->presses[0].button, 1);
    ASSERT_EQ(w.canvas->releases.size(), 1u);
    EXPECT_FALSE(w.layer->onMouseButton(0, true));
}

TEST(WyuiInputLayer, PressesCarryTheirTimeAndReleasesZeroAtTheTruncatedPosition) {
    Window w;
    // Before any motion: (0, 0), which lies on the canvas.
    w.router.handleMouseButton(0, true);
    w.router.handleMouseButton(0, false);
    ASSERT_EQ(w.canvas->presses.size(), 1u);
    EXPECT_EQ(w.canvas->presses[0].pos, (Pos{0, 0}));
    EXPECT_GT(w.canvas->presses[0].time, 0.0);
    // The time comes from the layer's own clock, so it cannot be later than a reading taken after
    // the press.
    EXPECT_LE(w.canvas->presses[0].time, w.layer->elapsedSeconds());
    ASSERT_EQ(w.canvas->releases.size(), 1u);
    EXPECT_EQ(w.canvas->releases[0].time, 0.0);
    // Truncated toward zero, not divided by any scale; the other fields stay zero.
    w.router.handleCursor(10.9, 20.99);
    w.router.handleMouseButton(2, true);
    ASSERT_EQ(w.canvas->presses.size(), 2u);
    const ui::MouseEvent& e = w.canvas->presses[1];
    EXPECT_EQ(e.pos, (Pos{10, 20}));
    EXPECT_EQ(e.button, 2);
    EXPECT_EQ(e.wheelDelta, 0.0f);
    EXPECT_FALSE(e.ctrl || e.shift || e.alt);
    w.router.handleCursor(-3.7, 5.0);
    // Truncation goes toward zero: -3.7 becomes -3, where rounding down would give -4.
    EXPECT_EQ(w.layer->lastX, -3);
    // Coordinates no int holds do not break the layer.
    w.router.handleCursor(1e300, std::numeric_limits<double>::quiet_NaN());
    // Converting a double that an int cannot hold is undefined in C++, so the layer has to limit
    // it first: 1e300 becomes the largest 32-bit value and NaN becomes 0.
    EXPECT_EQ(w.layer->lastX, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(w.layer->lastY, 0);
}

// The motion updates the toolkit's hover and is sent to the canvas, and the router keeps the
// position as well, because the layer answers false.
TEST(WyuiInputLayer, CursorMotionIsNeverConsumedAndReachesTheHoveredWidget) {
    Window w;
    w.moveTo({50, 60});
    double x = 0, y = 0;
    w.router.cursorPos(x, y);
    EXPECT_EQ(x, 50.0);
    ASSERT_EQ(w.canvas->moves.size(), 1u);
    EXPECT_EQ(w.canvas->moves[0].pos, (Pos{50, 60}));
    EXPECT_EQ(w.ui.hover.lock(), w.canvas);
    EXPECT_FALSE(w.layer->onCursor(51, 60));
}

TEST(WyuiInputLayer, AModalDialogTakesEverything) {
    Window w;
    // The key and the wheel come in before the dialog opens. Once it is open the router must hide
    // them too, so state that was already recorded reads as up and 0.
    w.router.handleKey('K', true, 0);
    w.router.handleScroll(0.0, 1.0);
    auto dialog = std::make_shared<ui::Dialog>("Ask");
    w.ui.addWindow(dialog, true);
    // Cleared so that the log holds just what leaks through after the dialog opened.
    w.behind.log.clear();
    EXPECT_TRUE(w.layer->capturesAll());
    EXPECT_FALSE(w.router.keyDown('K'));
    EXPECT_EQ(w.router.wheel(), 0.0);
    w.router.beginFrame();
    w.moveTo({5, 5}); // on the canvas, outside the dialog
    w.tap('W');
    w.router.handleChar('w');
    w.router.handleMouseButton(0, true);
    w.router.handleMouseButton(0, false);
    w.router.handleScroll(0.0, 2.0);
    EXPECT_THAT(w.behind.log, IsEmpty());
    EXPECT_FALSE(w.router.keyPressed('W'));
    EXPECT_FALSE(w.router.mousePressed(0));
    EXPECT_FALSE(w.router.mouseReleased(0));
    EXPECT_EQ(w.router.wheel(), 0.0);
    // The point lies on the bare canvas, but a modal dialog makes it count as interface.
    EXPECT_TRUE(w.layer->isOverUi(5, 5));
    // The press below the modal dialog never reached the canvas.
    EXPECT_THAT(w.canvas->presses, IsEmpty());
}

// With the focus in a text field, keys are kept from the application even if the toolkit has no
// use for them, so typing a W cannot also trigger a command. The console key is the exception.
TEST(WyuiInputLayer, ALineEditWithTheFocusKeepsTheKeysFromTheApplication) {
    Window w;
    w.ui.setFocus(w.edit);
    ASSERT_TRUE(w.layer->focusWantsText());
    EXPECT_TRUE(w.layer->capturesKeyboard());
    w.router.handleKey(keys::F11, true, 0);
    w.router.handleKey('W', true, 0);
    EXPECT_FALSE(w.router.keyPressed(keys::F11));
    EXPECT_FALSE(w.router.keyPressed('W'));
    EXPECT_FALSE(w.router.keyDown('W'));
    EXPECT_THAT(w.behind.log, IsEmpty());
    // Neither has a toolkit code: not delivered.
    EXPECT_THAT(w.edit->keyEvents, IsEmpty());
    // The console key goes on to the application from the text field.
    w.router.handleKey(keys::Console, true, 0);
    EXPECT_TRUE(w.router.keyPressed(keys::Console));
    EXPECT_THAT(w.behind.log, ElementsAre("key 286"));
    // Typed characters reach the field; Ctrl+A arrives as a toolkit shortcut.
    for (char c : std::string("hi")) w.router.handleChar(static_cast<unsigned char>(c));
    // Text arrives as characters, not as keys: the field fills although no key event was recorded.
    EXPECT_EQ(w.edit->text, "hi");
    // A letter becomes a key event here because Ctrl is held. The flags are taken from the
    // modifier bits passed with the key, so ctrl and shift are set and alt is not.
    w.router.handleKey('a', true, keys::ModControl | keys::ModShift);
    ASSERT_EQ(w.edit->keyEvents.size(), 1u);
    EXPECT_EQ(w.edit->keyEvents[0].key, ui::Key::KeyA);
    EXPECT_TRUE(w.edit->keyEvents[0].ctrl);
    EXPECT_TRUE(w.edit->keyEvents[0].shift);
    EXPECT_FALSE(w.edit->keyEvents[0].alt);
    EXPECT_THAT(w.behind.log, ElementsAre("key 286"));
}

TEST(WyuiInputLayer, OnlyTheTextWidgetsWantText) {
    struct Case {
        const char* what;
        std::shared_ptr<ui::Widget> widget;
        bool expected;
    };
    const Case cases[] = {
        {"line edit", std::make_shared<ui::LineEdit>(), true},
        {"text edit", std::make_shared<ui::TextEdit>(), true},
        {"spin box", std::make_shared<ui::SpinBox>(), true},
        {"push button", std::make_shared<ui::PushButton>("B"), false},
        {"check box", std::make_shared<ui::CheckBox>("C"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so no focus or key state carries over from the one before.
        Window w;
        w.panel->addWidget(c.widget);
        w.ui.setFocus(c.widget);
        EXPECT_EQ(w.layer->focusWantsText(), c.expected);
        EXPECT_EQ(w.layer->capturesKeyboard(), c.expected);
        w.router.handleKey('W', true, 0);
        // The router sees W exactly when the focused widget does not want text.
        EXPECT_EQ(w.router.keyPressed('W'), !c.expected);
    }
    // A focus widget that is gone wants nothing.
    Window w;
    auto loose = std::make_shared<ui::LineEdit>();
    w.ui.setFocus(loose);
    ASSERT_TRUE(w.layer->focusWantsText());
    // This drops the last owner. The root does not keep its focus widget alive, so the focus is
    // simply gone and the next character goes on to the application.
    loose.reset();
    EXPECT_FALSE(w.layer->focusWantsText());
    w.router.handleChar('x');
    EXPECT_THAT(w.behind.log, ElementsAre("char 120"));
}

// Having the focus is not enough to keep the keyboard: the button holds it but wants no text. The
// log shows the codes, 120 for x and 87 for W.
TEST(WyuiInputLayer, WithoutTextFocusCharactersAndKeysGoOn) {
    Window w;
    w.ui.setFocus(w.button);
    EXPECT_FALSE(w.layer->focusWantsText());
    w.router.handleChar('x');
    w.router.handleKey('W', true, 0);
    EXPECT_TRUE(w.router.keyPressed('W'));
    EXPECT_THAT(w.behind.log, ElementsAre("char 120", "key 87"));
    EXPECT_EQ(w.edit->text, "");
}

struct MenuWindow : Window {
    std::shared_ptr<ui::Menu> menu = std::make_shared<ui::Menu>("Edit");
    std::vector<std::string> chosen;
    MenuWindow() {
        menu->addAction("Cut", [this] { chosen.push_back("Cut"); });
        menu->addAction("Copy", [this] { chosen.push_back("Copy"); });
        menu->popup({200, 100}, &ui, nullptr, nullptr, 0);
    }
    // Null once the popup has closed, which is how the tests see that it did.
    std::shared_ptr<ui::MenuPopup> popup() const { return menu->shownPopup.lock(); }
};

TEST(WyuiInputLayer, AnOpenMenuGetsArrowsAndEnterAsNavigation) {
    MenuWindow w;
    ASSERT_TRUE(w.popup());
    // A menu is an overlay but not a modal one, so it takes some keys, not everything.
    EXPECT_FALSE(w.layer->capturesAll());
    w.router.handleKey(keys::Down, true, 0);
    // Nothing is highlighted at first, so the first Down lands on entry 0 and the second on entry
    // 1, which is Copy.
    EXPECT_EQ(w.popup()->highlightIndex, 0);
    w.router.handleKey(keys::Down, false, 0); // releases are no navigation
    w.router.handleKey(keys::Down, true, 0);
    EXPECT_EQ(w.popup()->highlightIndex, 1);
    w.router.handleKey(keys::KeypadEnter, true, 0);
    // Enter on the keypad works like the main one: it runs the highlighted entry and closes the
    // menu.
    EXPECT_THAT(w.chosen, ElementsAre("Copy"));
    EXPECT_FALSE(w.popup());
    EXPECT_FALSE(w.router.keyPressed(keys::Down));
    EXPECT_FALSE(w.router.keyPressed(keys::KeypadEnter));
    // Only the release of Down went on: releases are no navigation, and only Enter, Tab and Escape are
    // kept while an overlay is open.
    EXPECT_THAT(w.behind.log, ElementsAre("key 281"));
}

TEST(WyuiInputLayer, NavigationEventsCarryDirectionOrActivateOnly) {
    Window w;
    auto probe = std::make_shared<wy::test::ProbeWidget>("popup");
    // The answers are indexed by direction. Index 0 is no direction; 1 to 4 are up, down, left and
    // right, as the log below shows.
    probe->canNavigateAnswer = {false, true, true, true, true};
    probe->pos = {300, 100};
    probe->size = {50, 50};
    w.ui.showPopup(probe, nullptr, wy::Rect{300, 100, 0, 0});
    ASSERT_EQ(w.ui.topInputWidget(), probe);
    // Opening the popup may have logged calls of its own.
    probe->log->clear();
    for (int key : {keys::Up, keys::Down, keys::Left, keys::Right, keys::Enter})
        w.router.handleKey(key, true, 0);
    // Key presses are asked for too, so their absence is part of the check: the popup gets one
    // navigation step for each arrow and a lone activate for Enter, with no key event beside them.
    EXPECT_THAT(probe->log->lines({"navigate", "activate", "keyPress"}),
                ElementsAre("popup.navigate(1,0)", "popup.navigate(2,0)", "popup.navigate(3,0)",
                            "popup.navigate(4,0)", "popup.activate"));
    EXPECT_THAT(w.behind.log, IsEmpty());
}

// A popup leaves the letters to the application, so A is seen there and the menu stays open.
// Escape is judged by what was open when it came: it closes the menu and is kept, and just the
// next Escape goes on.
TEST(WyuiInputLayer, WithOnlyAPopupOpenEscapeIsConsumedAndLettersAreNot) {
    MenuWindow w;
    w.router.handleKey('A', true, 0);
    EXPECT_TRUE(w.router.keyPressed('A'));
    ASSERT_TRUE(w.popup());
    // Escape closes the only popup and is still kept from the application.
    w.router.handleKey(keys::Escape, true, 0);
    EXPECT_FALSE(w.popup());
    EXPECT_TRUE(w.ui.items.empty());
    EXPECT_FALSE(w.router.keyPressed(keys::Escape));
    EXPECT_THAT(w.behind.log, ElementsAre("key 65"));
    // Nothing open any more: Escape goes on.
    w.router.handleKey(keys::Escape, true, 0);
    EXPECT_TRUE(w.router.keyPressed(keys::Escape));
}

TEST(WyuiInputLayer, WithAnOverlayOpenTabAndEnterReleasesAreConsumedToo) {
    MenuWindow w;
    EXPECT_TRUE(w.layer->onKey(keys::Tab, true, 0));
    // Opened again so that the release of Enter meets an open overlay, whatever Tab did to the
    // first one.
    w.menu->popup({200, 100}, &w.ui, nullptr, nullptr, 0);
    EXPECT_TRUE(w.layer->onKey(keys::Enter, false, 0));
    EXPECT_FALSE(w.layer->onKey(keys::F5, true, 0));
    EXPECT_FALSE(w.layer->onKey('Q', false, 0));
}

TEST(WyuiInputLayer, MovingTheMouseDropsTheKeyboardFocusIndication) {
    Window w;
    // The focus state goes from 3 to 1 while hasFocus stays true: the mouse takes away the visible
    // mark, not the focus.
    w.ui.setFocus(w.button); // by keyboard: state 3
    ASSERT_EQ(w.button->focusState, 3);
    w.moveTo({7, 8});
    EXPECT_EQ(w.button->focusState, 1);
    EXPECT_TRUE(w.button->hasFocus);
}

TEST(WyuiInputLayer, TheWheelBelongsToTheCanvasUnlessThePointerIsOverTheInterface) {
    Window w;
    w.moveTo({40, 40});
    w.router.handleScroll(0.0, 1.0);
    w.router.handleScroll(3.0, 0.5);
    // The vertical amounts add up within a frame, 1.0 + 0.5 = 1.5; the sideways 3.0 does not
    // count. The canvas widget gets no wheel event, as the wheel over it is left to the
    // application.
    EXPECT_EQ(w.router.wheel(), 1.5);
    EXPECT_THAT(w.canvas->wheels, IsEmpty());
    EXPECT_THAT(w.behind.log, ElementsAre("scroll", "scroll"));
    // Over the panel nothing takes the wheel, and it is consumed all the same.
    w.router.beginFrame();
    w.moveTo(w.panelMargin());
    EXPECT_TRUE(w.layer->capturesMouse());
    w.router.handleScroll(0.0, 2.0);
    EXPECT_EQ(w.router.wheel(), 0.0);
    // Over the panel the layer captures the mouse, which could hide a recorded wheel. Back on the
    // canvas the router shows its real value.
    w.moveTo({40, 40});
    EXPECT_EQ(w.router.wheel(), 0.0); // the consumed scroll never counted
    EXPECT_THAT(w.behind.log, ElementsAre("scroll", "scroll"));
}

// The pointer at (50, 50) is inside all three nested widgets. The event starts at the leaf and
// climbs while the answer is false; outer answers true and ends it.
TEST(WyuiInputLayer, TheWheelGoesUpFromTheHoveredWidgetToTheFirstThatTakesIt) {
    input::Router router;
    ui::UiRoot root;
    auto log = std::make_shared<wy::test::ProbeLog>();
    auto outer = std::make_shared<wy::test::ProbeContainer>("outer", log);
    auto inner = std::make_shared<wy::test::ProbeContainer>("inner", log);
    auto leaf = std::make_shared<wy::test::ProbeWidget>("leaf", log);
    outer->size = {400, 400};
    inner->size = {200, 200};
    leaf->size = {100, 100};
    // This makes the point count as interface. Over a plain widget the wheel would be left to the
    // application and the leaf would not be asked.
    leaf->acceptsFocusAnswer = true;
    outer->wheelAnswer = true;
    inner->addChild(leaf);
    outer->addChild(inner);
    root.setRoot(outer);
    root.setSize(400, 400);
    WyuiInputLayer layer(router, &root);
    router.handleCursor(50, 50);
    log->clear();
    // The sideways 9.0 is dropped and the sign of the vertical amount is kept: each widget sees
    // -1.5.
    router.handleScroll(9.0, -1.5);
    EXPECT_THAT(log->lines({"wheel"}),
                ElementsAre("leaf.wheel(50,50,-1.5)", "inner.wheel(50,50,-1.5)", "outer.wheel(50,50,-1.5)"));
    EXPECT_EQ(router.wheel(), 0.0);
}

// The window system sends the wheel without modifiers: the toolkit's event carries those held as it turns.
TEST(WyuiInputLayer, TheWheelCarriesTheModifiersHeldAsItTurns) {
    input::Router router;
    ui::UiRoot root;
    auto top = std::make_shared<ui::VBoxLayout>();
    top->panel = false;
    top->setContentsMargins(0, 0, 0, 0);
    // A panel that takes the wheel: it counts as interface, so the layer delivers the event, and
    // it keeps a copy to look at.
    auto panel = std::make_shared<PanelStandIn>();
    panel->verticalPolicy = ui::SizePolicy::Expanding;
    panel->horizontalPolicy = ui::SizePolicy::Expanding;
    top->addWidget(panel, 1);
    root.setRoot(top);
    root.setSize(100, 100);
    root.updateLayout();
    WyuiInputLayer layer(router, &root);
    router.handleCursor(50, 50);
    struct Case {
        std::vector<int> held;
        bool ctrl, shift, alt;
    };
    const Case cases[] = {{{}, false, false, false},
                          {{keys::Control}, true, false, false},
                          {{keys::Shift}, false, true, false},
                          {{keys::Alt, keys::Control}, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held.size());
        // The keys go down with modifier bits of 0, so the flags in the wheel event must come from
        // which keys are held.
        for (int key : c.held) router.handleKey(key, true, 0);
        panel->wheels.clear();
        router.handleScroll(0.0, 1.0);
        ASSERT_EQ(panel->wheels.size(), 1u);
        EXPECT_EQ(panel->wheels[0].ctrl, c.ctrl);
        EXPECT_EQ(panel->wheels[0].shift, c.shift);
        EXPECT_EQ(panel->wheels[0].alt, c.alt);
        // Released again, otherwise the next case would start with these modifiers still held.
        for (int key : c.held) router.handleKey(key, false, 0);
    }
}

// isOverUi on a hand-placed tree: the root container with plain, panel, focus-taking and docked
// children at known places, and an overlay.
TEST(WyuiInputLayer, IsOverUi) {
    input::Router router;
    ui::UiRoot root;
    WyuiInputLayer layer(router, &root);
    // Without a root widget there is nothing to be over.
    EXPECT_FALSE(layer.isOverUi(10, 10)); // no root widget

    auto top = std::make_shared<wy::test::ProbeContainer>("top");
    top->size = {800, 600};
    auto plain = std::make_shared<wy::test::ProbeWidget>("plain");
    plain->pos = {0, 0};
    plain->size = {100, 100};
    auto panel = std::make_shared<wy::test::ProbeWidget>("panel");
    panel->panelAnswer = true;
    panel->pos = {200, 0};
    panel->size = {100, 100};
    auto focusable = std::make_shared<wy::test::ProbeWidget>("focusable");
    focusable->acceptsFocusAnswer = true;
    focusable->pos = {400, 0};
    focusable->size = {100, 100};
    auto dock = std::make_shared<ui::DockWidget>("Dock");
    // A plain widget, like the one at the top left. It counts as interface solely because it sits
    // in a dock widget.
    auto docked = std::make_shared<wy::test::ProbeWidget>("docked");
    dock->setWidget(docked);
    dock->pos = {0, 300};
    dock->size = {200, 200};
    docked->pos = {20, 320};
    docked->size = {100, 100};
    for (auto w : std::vector<std::shared_ptr<ui::Widget>>{plain, panel, focusable, dock}) top->addChild(w);
    root.setRoot(top);
    root.setSize(800, 600);
    // Makes sure the point hits the inner widget, so that the case below tests the way up to the
    // dock widget and not the dock itself.
    ASSERT_EQ(top->childAt({50, 350}).get(), docked.get());

    struct Case {
        Pos p;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {{50, 50}, false, "a plain widget (the canvas)"},
        {{700, 500}, false, "the root itself"},
        {{250, 50}, true, "a panel"},
        {{450, 50}, true, "a widget that takes the focus"},
        {{50, 350}, true, "inside a dock widget's content"},
        {{150, 450}, true, "the dock widget itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layer.isOverUi(c.p.x, c.p.y), c.expected);
    }

    // An overlay counts on all four edges, right and bottom included.
    auto popup = std::make_shared<wy::test::ProbeWidget>("popup");
    popup->pos = {600, 300};
    popup->size = {50, 40};
    root.showPopup(popup, nullptr, wy::Rect{600, 300, 0, 0});
    // The place and size are set again after showing, so that the edges tested below do not depend
    // on how the root placed the popup.
    popup->pos = {600, 300};
    popup->size = {50, 40};
    ASSERT_FALSE(root.items.empty());
    // The popup spans 600 to 600 + 50 = 650 and 300 to 300 + 40 = 340, both ends included: (650,
    // 340) is on it, while 651 or 341 is off.
    EXPECT_TRUE(layer.isOverUi(650, 340));
    EXPECT_TRUE(layer.isOverUi(600, 300));
    EXPECT_FALSE(layer.isOverUi(651, 340));
    EXPECT_FALSE(layer.isOverUi(650, 341));
    EXPECT_FALSE(layer.capturesAll());

    // A modal overlay anywhere makes every point interface.
    auto dialog = std::make_shared<ui::Dialog>("Modal");
    root.addWindow(dialog, true);
    EXPECT_TRUE(layer.isOverUi(50, 50));
    // This holds even outside the window, since no position is compared once a modal overlay is
    // open.
    EXPECT_TRUE(layer.isOverUi(-5, 9999));
    EXPECT_TRUE(layer.capturesAll());
}

// With no widget to deliver to, the layer must consume nothing: the release, the wheel and Enter
// all show up in the router.
TEST(WyuiInputLayer, WithoutARootWidgetEventsAreAnsweredAndNothingBreaks) {
    input::Router router;
    ui::UiRoot root;
    WyuiInputLayer layer(router, &root);
    router.handleCursor(5, 5);
    router.handleMouseButton(0, true);
    router.handleMouseButton(0, false);
    router.handleScroll(0, 1);
    router.handleChar('x');
    router.handleKey(keys::Enter, true, 0);
    EXPECT_TRUE(router.mouseReleased(0));
    EXPECT_EQ(router.wheel(), 1.0);
    EXPECT_TRUE(router.keyPressed(keys::Enter));
}

TEST(WyuiInputLayer, JoinsTheRouterAtTheFrontAndLeavesItWhenDestroyed) {
    input::Router router;
    ui::UiRoot root;
    BehindLayer other;
    router.addLayer(&other);
    {
        WyuiInputLayer layer(router, &root);
        // The other layer was there first, yet the new one is listed before it: constructing the
        // toolkit's layer adds it at the front.
        EXPECT_THAT(router.layerList(), ElementsAre(&layer, &other));
    }
    // The destructor takes the layer out, so the router is not left with a pointer to a dead
    // object.
    EXPECT_THAT(router.layerList(), ElementsAre(&other));
}

} // namespace
} // namespace uikit
