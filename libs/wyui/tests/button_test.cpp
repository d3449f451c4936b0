// Buttons: the pointer and keyboard paths of the clickable base with their signal order, the push
// button's size hint, text changes, icon choice and painting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wyui/push_button.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using ui::Key;
using ui::rgba;
using S = ui::StyleState;

// A push button that also logs its beforeClick hook.
class LoggedButton : public ui::PushButton {
public:
    // Keeps a reference to the caller's vector, so the hook and the signal slots write into one
    // list and their relative order can be compared. The vector has to outlive the button.
    explicit LoggedButton(std::vector<std::string>& log_) : ui::PushButton("OK"), log(log_) {}
    // Replaces the base hook with a log entry. The expected lists show when the base calls it:
    // before "clicked" on key clicks and on activate(), and not at all on pointer clicks.
    void beforeClick() override { log.push_back("beforeClick"); }
    std::vector<std::string>& log;
};

// One button at (10, 10), 80 × 28, in a root that delivers the events.
class ButtonTest : public testing::Test {
protected:
    // Places the button by hand and runs a layout before any event is sent. The three slots write
    // plain names into log, so one ElementsAre checks both which signals came and in what order.
    void SetUp() override {
        container = std::make_shared<ProbeContainer>("root");
        ui.setRoot(container);
        ui.setSize(200, 100);
        button = std::make_shared<LoggedButton>(log);
        button->pos = {10, 10};
        button->size = {80, 28};
        container->addChild(button);
        ui.updateLayout();
        button->clicked.connect([this] { log.push_back("clicked"); });
        button->pressed.connect([this] { log.push_back("pressed"); });
        button->released.connect([this] { log.push_back("released"); });
    }

    // Sends the event through the root, so finding the target, taking the focus and holding a
    // press are part of what is tested. Button 0 is the left one; the cases below use 1 for right
    // and 2 for middle.
    void mouse(ui::EventType type, Pos p, int buttonNumber = 0) {
        ui::Event e;
        e.type = type;
        e.mouse.pos = p;
        e.mouse.button = buttonNumber;
        ui.handleEvent(e);
    }
    // Goes through the root as well, so the button must have the focus for the key to reach it.
    // Tests that need a key without focus call keyPress or keyRelease on the button itself.
    void key(ui::EventType type, Key k) {
        ui::Event e;
        e.type = type;
        e.key.key = k;
        ui.handleEvent(e);
    }
    // Reason 2 stands for keyboard focus, as the paint cases below name it. A press through the
    // root gives the button the focus too, but with no key involved.
    void focusByTab() { ui.setFocus(button, 2, false); }

    // Declared before the button, which refers to it: members are destroyed in reverse order, so
    // the log is still there when the button goes.
    std::vector<std::string> log;
    ui::UiRoot ui;
    std::shared_ptr<ProbeContainer> container;
    std::shared_ptr<LoggedButton> button;
};

// The button covers x 10 to 90 and y 10 to 38. kOutside misses it on both axes yet lies within the
// 200 × 100 root, so the root still handles the event.
constexpr Pos kInside{20, 20};
constexpr Pos kOutside{150, 80};
using ui::EventType;

TEST_F(ButtonTest, APressMovedOutAndBackInStillClicksOnRelease) {
    mouse(EventType::MousePress, kInside);
    // States as these tests use them: 0 normal, 1 hover, 2 pressed. The field down is separate: it
    // says that a press is being held, whereas state 2 can also come from an activation flash.
    EXPECT_EQ(button->state, 2);
    EXPECT_TRUE(button->down);
    // The root keeps a held press on its widget; the slots alone keep the pressed look too.
    mouse(EventType::MouseMove, kOutside);
    // Calls the slot itself, because the move through the root does not show what leave() would do
    // during a press. A leave() that reset the state here would lose the pressed look while the
    // button is still held.
    button->leave(kOutside);
    EXPECT_EQ(button->state, 2);
    mouse(EventType::MouseMove, kInside);
    button->enter(kInside);
    EXPECT_EQ(button->state, 2);
    mouse(EventType::MouseRelease, kInside);
    EXPECT_THAT(log, ElementsAre("pressed", "clicked", "released"));
    // Ends in hover and not in normal, since the release came while the pointer was over the
    // button.
    EXPECT_EQ(button->state, 1);
    EXPECT_FALSE(button->down);
}

// Each case replays pointer steps through the root and compares the signals, the final look and
// the held flag. A click needs a left press and a left release inside; a release outside still
// says "released" but ends in the normal look.
TEST_F(ButtonTest, PointerPaths) {
    struct Step {
        EventType type;
        Pos at;
        int button = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> signals;
        int state;
    };
    const Case cases[] = {
        {"release outside",
         {{EventType::MousePress, kInside}, {EventType::MouseRelease, kOutside}},
         {"pressed", "released"},
         0},
        // The bottom-right corner counts as inside.
        {"release on the far corner",
         {{EventType::MousePress, kInside}, {EventType::MouseRelease, {90, 38}}},
         {"pressed", "clicked", "released"},
         1},
        {"right button", {{EventType::MousePress, kInside, 1}, {EventType::MouseRelease, kInside, 1}}, {}, 0},
        {"middle button",
         {{EventType::MousePress, kInside, 2}, {EventType::MouseRelease, kInside, 2}},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's button, so what the last one left is cleared by hand. The
        // far-corner case, for example, ends in state 1, which would spoil the expected 0 of the
        // right-button case.
        log.clear();
        button->state = 0;
        button->down = false;
        for (const Step& s : c.steps) mouse(s.type, s.at, s.button);
        EXPECT_THAT(log, ElementsAreArray(c.signals));
        EXPECT_EQ(button->state, c.state);
        EXPECT_FALSE(button->down);
    }
    // Every left release says released, pressed or not (the root sends releases only after its press,
    // other callers may not); no click without a press.
    log.clear();
    button->state = 0;
    // Called on the button itself, as the root would not deliver a release that had no press. The
    // position is inside, so the missing press alone is what holds back "clicked".
    button->mouseRelease({kInside});
    EXPECT_THAT(log, ElementsAre("released"));
    EXPECT_EQ(button->state, 1);
    // Hovering shows the hover look, unless a press is showing.
    button->enter(kInside);
    EXPECT_EQ(button->state, 1);
    button->leave(kOutside);
    EXPECT_EQ(button->state, 0);
}

// Tries each way in: pointer, keys and activate(). The keys are handed straight to the button
// because it refuses the focus, and activate() reports the refusal by returning false.
TEST_F(ButtonTest, ADisabledButtonIgnoresEverythingAndRefusesTheFocus) {
    EXPECT_TRUE(button->acceptsFocus());
    button->disabled = true;
    EXPECT_FALSE(button->acceptsFocus());
    mouse(EventType::MousePress, kInside);
    mouse(EventType::MouseRelease, kInside);
    button->keyPress({Key::Space});
    button->keyRelease({Key::Space});
    EXPECT_FALSE(button->activate());
    EXPECT_THAT(log, IsEmpty());
    EXPECT_FALSE(button->down);
}

// Follows key presses on a focused button. The button remembers which key went down, and the same
// key has to come up to complete the click; losing the focus in between drops the press without
// "released".
TEST_F(ButtonTest, KeyboardPaths) {
    struct Step {
        EventType type; // KeyPress, KeyRelease, or Navigate for a focus loss
        Key key = Key::None;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> signals;
        // Checked apart from the signals, because an ignored release leaves the same log as an
        // abandoned press: both show just "pressed", but the first is still down in state 2 and
        // the second is up in state 0.
        bool down;
        int state;
    };
    const Case cases[] = {
        {"Space",
         {{EventType::KeyPress, Key::Space}, {EventType::KeyRelease, Key::Space}},
         {"pressed", "beforeClick", "clicked", "released"},
         false,
         1},
        {"Enter",
         {{EventType::KeyPress, Key::Enter}, {EventType::KeyRelease, Key::Enter}},
         {"pressed", "beforeClick", "clicked", "released"},
         false,
         1},
        {"another key", {{EventType::KeyPress, Key::KeyA}, {EventType::KeyRelease, Key::KeyA}}, {}, false, 0},
        // Released as another click key: ignored, still down until Space comes up.
        {"Space pressed, Enter released",
         {{EventType::KeyPress, Key::Space}, {EventType::KeyRelease, Key::Enter}},
         {"pressed"},
         true,
         2},
        // The focus moves away: the key press is abandoned silently, its release does nothing.
        {"focus lost during Space",
         {{EventType::KeyPress, Key::Space}, {EventType::Navigate}, {EventType::KeyRelease, Key::Space}},
         {"pressed"},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Focus by itself does not change the look: the case with another key is focused
        // throughout and ends in state 0. The 1 after Space or Enter therefore comes from the
        // completed click.
        focusByTab();
        ASSERT_TRUE(button->hasFocus);
        for (const Step& s : c.steps) {
            // Navigate is just a marker in the table. No such event is sent; the step takes the
            // focus away instead.
            if (s.type == EventType::Navigate)
                ui.setFocus(nullptr, 0, false);
            else if (s.type == EventType::KeyRelease)
                button->keyRelease({s.key}); // delivered even after the focus left
            else
                key(s.type, s.key);
        }
        EXPECT_THAT(log, ElementsAreArray(c.signals));
        EXPECT_EQ(button->down, c.down);
        EXPECT_EQ(button->state, c.state);
        // Also cleans up for the next case. "Space pressed, Enter released" leaves the button
        // down, and dropping the focus abandons that key press, so the following case starts with
        // nothing held.
        ui.setFocus(nullptr, 0, false);
    }
    // A key click on a button without the focus ends in the normal look.
    log.clear();
    // Both calls bypass the root, since the focus was given up at the end of the loop. The signals
    // match those of a focused button; the final look differs, 0 instead of 1.
    button->keyPress({Key::Enter});
    button->keyRelease({Key::Enter});
    EXPECT_EQ(button->state, 0);
    EXPECT_THAT(log, ElementsAre("pressed", "beforeClick", "clicked", "released"));
}

// The counterpart of the key case "focus lost during Space": a pointer press belongs to the
// pointer, so it survives the loss of focus and still clicks when released inside.
TEST_F(ButtonTest, FocusLossKeepsAPointerPress) {
    mouse(EventType::MousePress, kInside);
    ASSERT_TRUE(button->hasFocus);
    ui.setFocus(nullptr, 0, false);
    EXPECT_TRUE(button->down);
    EXPECT_EQ(button->state, 2);
    mouse(EventType::MouseRelease, kInside);
    EXPECT_THAT(log, ElementsAre("pressed", "clicked", "released"));
    // Without a press, losing the focus ends the hover look.
    button->enter(kInside);
    // The button has no focus by now, so the handler is called directly. It takes the hover look
    // from 1 to 0 because nothing is held.
    button->focusOut();
    EXPECT_EQ(button->state, 0);
}

// Drives the flash by calling tick() directly. activate() emits neither "pressed" nor "released";
// it sets state 2 and a time of 0.12, and ticks count that down until the look has to be put back.
TEST_F(ButtonTest, ActivationFlashesThePressedLookUntilTicksUseItUp) {
    focusByTab();
    RecordingRepaintSink sink;
    // The root's own sink is kept aside so that it can be put back at the end; until then the
    // button's repaint requests, which travel up through the container, land in the recording
    // sink.
    ui::RepaintSink* const rootSink = container->host;
    container->host = &sink;
    EXPECT_TRUE(button->activate());
    EXPECT_THAT(log, ElementsAre("beforeClick", "clicked"));
    EXPECT_EQ(button->state, 2);
    EXPECT_FLOAT_EQ(button->flashTime, 0.12f);
    // Leaves 0.12 − 0.1 = 0.02, so the pressed look stays and nothing has asked for a repaint yet.
    // The next tick of 0.1 is longer than what is left, and the time stops at exactly 0 instead of
    // going negative.
    button->tick(0.1f);
    EXPECT_EQ(button->state, 2);
    EXPECT_THAT(sink.requests, IsEmpty());
    button->tick(0.1f);
    EXPECT_EQ(button->state, 1); // focused: back to the hover look
    EXPECT_EQ(button->flashTime, 0);
    // One request for the button's own rectangle, sent when the look changes back.
    EXPECT_THAT(sink.requests, ElementsAre(Rect{10, 10, 80, 28}));
    // Without the focus it ends in the normal look; a press being held keeps its look.
    button->hasFocus = false;
    button->activate();
    button->tick(1);
    EXPECT_EQ(button->state, 0);
    button->activate();
    // Simulates a press that begins during the flash. The time still runs out, but putting the
    // look back would show a held button as released, so the state stays 2.
    button->down = true;
    button->tick(1);
    EXPECT_EQ(button->state, 2);
    EXPECT_EQ(button->flashTime, 0);
    // The container belongs to the fixture and outlives the local sink, so its pointer has to be
    // put back before the sink goes. An ASSERT that returned early would skip this line, which is
    // why the checks above use EXPECT.
    container->host = rootSink;
}

// The same flash, now driven by the root: activate() queues the button in tickRequests and
// tickWidgets() works the queue off. Of the 0.12, a tick of 0.05 leaves 0.07, and the next one of
// 0.1 ends it.
TEST_F(ButtonTest, TheRootsFrameTicksEndTheFlashOfAnActivation) {
    focusByTab();
    ASSERT_TRUE(button->activate());
    ASSERT_EQ(ui.tickRequests.size(), 1u);
    button->activate(); // asked once, however often activated
    EXPECT_EQ(ui.tickRequests.size(), 1u);

    // A tick that leaves time asks for the next one; the one that uses it up does not.
    ui.tickWidgets(0.05f);
    EXPECT_EQ(button->state, 2);
    ASSERT_EQ(ui.tickRequests.size(), 1u);
    ui.tickWidgets(0.1f);
    EXPECT_EQ(button->state, 1);
    EXPECT_TRUE(ui.tickRequests.empty());

    // A button destroyed while queued is skipped.
    button->activate();
    // Both owners have to let go, the container's child list and the fixture's pointer. The queue
    // must not keep the button alive, nor may tickWidgets() touch it once it is gone.
    container->children.clear();
    button.reset();
    ui.tickWidgets(1);
    EXPECT_TRUE(ui.tickRequests.empty());
}

// A release has to keep the button alive until its last signal is out. Here the slot of "clicked"
// drops the sole shared pointer, yet "released" follows and must still find the object; it may go
// once mouseRelease() returns.
TEST_F(ButtonTest, ASlotMayDropTheLastReferenceToTheButton) {
    // As a dialog's Cancel button does when its click closes the dialog.
    std::vector<std::string> signals;
    auto doomed = std::make_shared<ui::PushButton>("Cancel");
    doomed->size = {80, 28};
    std::weak_ptr<ui::Widget> watch = doomed;
    // Needed because doomed is empty after the click. The weak pointer watches the lifetime
    // without extending it.
    ui::PushButton* raw = doomed.get();
    raw->clicked.connect([&] { doomed.reset(); });
    raw->released.connect([&] { signals.push_back(watch.expired() ? "gone" : "alive"); });
    raw->mousePress({{5, 5}});
    raw->mouseRelease({{5, 5}});
    EXPECT_THAT(signals, ElementsAre("alive"));
    EXPECT_TRUE(watch.expired());
}

// ---- PushButton
// -----------------------------------------------------------------------------------------------

struct StyledSkin {
    TestSkin skin;
    // Switches the test skin to styled mode; a bare TestSkin, as used further down, works in
    // sprite mode. The tests build a fresh one wherever they edit styles, so that no edit leaks
    // into another case.
    StyledSkin() { skin.loadStyledSkin("", ""); }
};

// Widths add up from the text, the icon and the space around them. "Cancel" is 60 wide and gets 24
// around it, hence 84; an icon adds its 14 and a gap of 6, hence 104. "OK" would need 20 + 24 = 44
// and is raised to the minimum of 48.
TEST(PushButton, SizeHintGrowsTheSkinsMinimumByTextAndIcon) {
    struct Case {
        const char* name;
        std::string text;
        std::string icon;
        // Scales the space but not the measured text: at 1.5 the 24 around "Cancel" becomes 36,
        // and 60 + 36 gives 96.
        float scale;
        Size hint;
    };
    const Case cases[] = {
        {"text", "Cancel", "", 1, {84, 28}},
        {"short text keeps the minimum width", "OK", "", 1, {48, 28}},
        {"text and icon", "Cancel", "gear", 1, {104, 28}},
        {"nothing", "", "", 1, {48, 28}},
        {"icon only, as wide as the minimum height", "", "gear", 1, {28, 28}},
        {"text at 1.5", "Cancel", "", 1.5f, {96, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyledSkin s;
        s.skin.uiScale = c.scale;
        auto b = std::make_shared<ui::PushButton>(c.text);
        EXPECT_EQ(b->sizeHint(), (Size{0, 0})); // no skin yet
        b->iconName = c.icon;
        b->setSkin(&s.skin);
        EXPECT_EQ(b->sizeHint(), c.hint);
        EXPECT_EQ(b->minimumSizeHint(), c.hint);
    }
    // Paddings of 4 at top and bottom make the minimum 48 × 24: an icon-only button is 24 × 24.
    StyledSkin s;
    // Written into every state's record, so the result does not depend on which of them the hint
    // reads.
    for (int st = 0; st < ui::kStyleStateCount; ++st) {
        s.skin.styles["PushButton"][static_cast<std::size_t>(st)].paddingTop = 4;
        s.skin.styles["PushButton"][static_cast<std::size_t>(st)].paddingBottom = 4;
    }
    auto icon = std::make_shared<ui::PushButton>("");
    icon->iconName = "gear";
    icon->setSkin(&s.skin);
    EXPECT_EQ(s.skin.pushButtonSizeHint(), (Size{48, 24}));
    EXPECT_EQ(icon->sizeHint(), (Size{24, 24}));
    // In sprite mode the minimum is the default button size.
    TestSkin sprite;
    auto ok = std::make_shared<ui::PushButton>("OK");
    ok->setSkin(&sprite);
    EXPECT_EQ(ok->sizeHint(), (Size{44, 32}));
}

// The hint is 84 × 28. Offered 200 × 100, the button takes the full width but keeps the height of
// 28, stores the hint as preferredSize and counts as laid out.
TEST(PushButton, ResizeStoresTheHintAndGrowsOnlySideways) {
    StyledSkin s;
    auto b = std::make_shared<ui::PushButton>("Cancel");
    b->setSkin(&s.skin);
    b->resize({200, 100});
    EXPECT_EQ(b->preferredSize, (Size{84, 28}));
    EXPECT_EQ(b->size, (Size{200, 28}));
    EXPECT_FALSE(b->layoutDirty);
}

// Looks for the icon in a fixed order: the button's own iconName, the record keyed by role and
// object name, the role's record, then the fallback. Where two places could answer, the case fills
// both, so that a wrong order shows up as a wrong name.
TEST(PushButton, EffectiveIconComesFromTheNameElseTheStyleOfTheState) {
    struct Case {
        const char* name;
        // Runs after setSkin(), so the icon has to be looked up in the skin at the time of the
        // call and not remembered from when the skin was set.
        std::function<void(ui::PushButton&, ui::Skin&)> setUp;
        std::string icon;
    };
    const Case cases[] = {
        {"the name wins",
         [](auto& b, auto& k) {
             b.iconName = "own";
             k.styles["PushButton"][S::Normal].icon = "role";
         },
         "own"},
        {"the role's Normal record", [](auto&, auto& k) { k.styles["PushButton"][S::Normal].icon = "role"; },
         "role"},
        {"the object key's record",
         [](auto& b, auto& k) {
             b.objectName = "ok";
             k.styles["PushButton#ok"][S::Normal].icon = "keyed";
             k.styles["PushButton"][S::Normal].icon = "role";
         },
         "keyed"},
        {"hover reads Hover",
         [](auto& b, auto& k) {
             b.state = 1;
             k.styles["PushButton"][S::Hover].icon = "hover";
         },
         "hover"},
        {"pressed reads Pressed",
         [](auto& b, auto& k) {
             b.state = 2;
             k.styles["PushButton"][S::Pressed].icon = "pressed";
         },
         "pressed"},
        {"disabled reads Normal",
         [](auto& b, auto& k) {
             // State 1 would select the Hover record, which has an icon of its own here; being
             // disabled overrides that and the Normal record is read.
             b.state = 1;
             b.disabled = true;
             k.styles["PushButton"][S::Hover].icon = "hover";
             k.styles["PushButton"][S::Normal].icon = "role";
         },
         "role"},
        {"no role: the fallback",
         [](auto&, auto& k) {
             // The role has to be gone altogether for the fallback to be asked, so the entry is
             // erased instead of having its icon emptied.
             k.styles.styles.erase("PushButton");
             k.styles.fallback[S::Normal].icon = "fallback";
         },
         "fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyledSkin s;
        auto b = std::make_shared<ui::PushButton>("x");
        b->setSkin(&s.skin);
        c.setUp(*b, s.skin);
        EXPECT_EQ(b->effectiveIcon(), c.icon);
    }
    auto bare = std::make_shared<ui::PushButton>("x");
    EXPECT_EQ(bare->effectiveIcon(), "");
}

// setText() compares the size hint before and after. An equal hint needs just a repaint, whereas a
// changed one makes the layout stale and marks the button and its parent dirty; the same text does
// nothing at all.
TEST(PushButton, SetTextRepaintsWhenTheHintStaysAndRelaysOutOtherwise) {
    StyledSkin s;
    auto parent = std::make_shared<ProbeContainer>("parent");
    RecordingRepaintSink sink;
    parent->host = &sink;
    auto b = std::make_shared<ui::PushButton>("OK");
    parent->addChild(b);
    b->setSkin(&s.skin);
    // Stores the hint of "OK" and clears the button's dirty flag. The parent's flag is cleared by
    // hand next, so a flag set later must come from setText().
    b->resize({48, 28});
    parent->layoutDirty = false;

    b->setText("OK");
    EXPECT_THAT(sink.requests, IsEmpty());
    EXPECT_FALSE(b->layoutDirty);
    // "No" needs 20 + 24 = 44, as "OK" does, and both end at the minimum of 48 × 28. The "Cancel"
    // that follows needs 84 and cannot fit the old hint.
    b->setText("No"); // the minimum width holds both
    EXPECT_EQ(b->text, "No");
    EXPECT_EQ(sink.requests.size(), 1u);
    EXPECT_FALSE(b->layoutDirty);
    b->setText("Cancel");
    // Still the one request from before: a changed hint marks the layout and sends no repaint of
    // its own to this sink.
    EXPECT_EQ(sink.requests.size(), 1u);
    EXPECT_TRUE(b->layoutDirty);
    EXPECT_TRUE(parent->layoutDirty);

    // Without a skin every change relayouts.
    auto bare = std::make_shared<ui::PushButton>("a");
    bare->layoutDirty = false;
    bare->setText("b");
    EXPECT_TRUE(bare->layoutDirty);
}

// A styled skin whose PushButton text colours tell the states apart.
struct PaintSkin : StyledSkin {
    // Puts the number of the state into the red channel, so a recorded text colour tells which
    // style record it was read from.
    PaintSkin() {
        for (int st = 0; st < ui::kStyleStateCount; ++st)
            skin.styles["PushButton"][static_cast<std::size_t>(st)].textColor = {
                static_cast<std::uint8_t>(st), 1, 2, 255};
    }
};

// Keeps the order of drawing, which the outline test relies on when it takes the last entry for
// the text itself.
std::vector<SkinDrawCall> textsOf(const TestSkin& skin) {
    std::vector<SkinDrawCall> out;
    for (const SkinDrawCall& c : skin.draws)
        if (c.op == "drawText") out.push_back(c);
    return out;
}

// The box and the text use the same state, picked in this order: disabled, then pressed or hover,
// then keyboard focus, then normal. Focus gained by the pointer looks like no focus at all.
TEST(PushButton, PaintPicksTheWidgetAndTextStates) {
    struct Case {
        const char* name;
        bool disabled;
        int focusReason; // 0: not focused
        int state;
        int boxState;  // the style state drawRole receives
        int textState; // the style state of the text colour
    };
    const Case cases[] = {
        {"disabled beats everything", true, 2, 2, S::Disabled, S::Disabled},
        {"keyboard focus and hover", false, 2, 1, S::Hover, S::Hover},
        {"keyboard focus and pressed", false, 3, 2, S::Pressed, S::Pressed},
        {"keyboard focus", false, 2, 0, S::Focus, S::Focus},
        {"pointer focus", false, 1, 0, S::Normal, S::Normal},
        {"hover", false, 0, 1, S::Hover, S::Hover},
        {"pressed", false, 0, 2, S::Pressed, S::Pressed},
        {"normal", false, 0, 0, S::Normal, S::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r;
        PaintSkin p;
        auto b = std::make_shared<ui::PushButton>("Go");
        b->setSkin(&p.skin);
        b->objectName = "go";
        b->pos = {10, 20};
        b->size = {80, 28};
        b->disabled = c.disabled;
        // No root is involved, so both focus fields are set by hand as a focus change would leave
        // them.
        b->hasFocus = c.focusReason != 0;
        b->focusState = c.focusReason;
        b->state = c.state;
        b->paint(r);
        ASSERT_FALSE(p.skin.draws.empty());
        EXPECT_EQ(p.skin.draws[0].op, "drawRole");
        EXPECT_EQ(p.skin.draws[0].role, "PushButton");
        EXPECT_EQ(p.skin.draws[0].state, c.boxState);
        EXPECT_EQ(p.skin.draws[0].text, "PushButton#go");
        EXPECT_EQ(p.skin.draws[0].rect, (Rect{10, 20, 80, 28}));
        const std::vector<SkinDrawCall> texts = textsOf(p.skin);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].color.r, c.textState);
        // Centred both ways without an icon.
        EXPECT_EQ(texts[0].rect.x, 50);
        EXPECT_EQ(texts[0].rect.y, 34);
        EXPECT_EQ(texts[0].state, 1);
        EXPECT_EQ(texts[0].vAlign, 1);
        // Only keyboard focus draws the focus frame, last.
        const bool frame = c.focusReason >= 2;
        EXPECT_EQ(r.only("fillRect").size(), frame ? 4u : 0u);
        if (frame) {
            EXPECT_EQ(r.calls.back().op, "fillRect");
            EXPECT_EQ(r.calls.back().color, packColor(rgba(0x00e676ff)));
        }
    }
    auto bare = std::make_shared<ui::PushButton>("Go");
    bare->size = {80, 28};
    RecordingRenderer r;
    bare->paint(r);
    EXPECT_THAT(r.calls, IsEmpty());
}

// Icon and text are centred as one block. The icon is as high as the text line, so the block is 14
// + 6 + 60 = 80 wide; the icon starts at 10 and the text at 10 + 14 + 6 = 30, aligned left. Alone,
// an icon starts at (100 − 14) / 2 = 43, and a text is anchored at 50 and centred.
TEST(PushButton, IconAndTextShareTheCentre) {
    struct Case {
        const char* name;
        std::string text;
        std::string icon;
        bool known;
        std::vector<Rect> icons;
        std::vector<std::pair<Pos, int>> texts; // anchor and horizontal alignment
    };
    // 100 × 30 at (0, 0): line height 14, gap 6; "Cancel" is 60 wide, so x0 = (100 − 80) / 2 = 10.
    const Case cases[] = {
        {"icon and text", "Cancel", "gear", true, {{10, 8, 14, 14}}, {{{30, 15}, 0}}},
        {"an unknown icon keeps the text's place", "Cancel", "nope", false, {}, {{{30, 15}, 0}}},
        {"icon only", "", "gear", true, {{43, 8, 14, 14}}, {}},
        {"text only", "Cancel", "", false, {}, {{{50, 15}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r;
        StyledSkin s;
        // Makes "gear" the one icon loaded here, so "nope" has no shape to draw. Its place is
        // still reserved, and the text stays at 30.
        s.skin.icons.loadText("icon gear { }", {24, 24});
        auto b = std::make_shared<ui::PushButton>(c.text);
        b->iconName = c.icon;
        b->setSkin(&s.skin);
        b->size = {100, 30};
        b->paint(r);
        std::vector<Rect> icons;
        std::vector<std::pair<Pos, int>> texts;
        for (const SkinDrawCall& d : s.skin.draws) {
            if (d.op == "drawIcon") {
                icons.push_back(d.rect);
                // The icon takes the text colour of the normal state, so a change of the style's
                // text colour reaches both.
                EXPECT_EQ(d.color, s.skin.textColor("PushButton", 0, ""));
            }
            if (d.op == "drawText") texts.push_back({{d.rect.x, d.rect.y}, d.state});
        }
        EXPECT_THAT(icons, ElementsAreArray(c.icons));
        EXPECT_THAT(texts, ElementsAreArray(c.texts));
    }
}

// The outline is the same text drawn at each offset of a square around the anchor. A scaled width
// w gives (2w + 1)² − 1 passes, less the 4 corners from width 2 on: 9 − 1 = 8 for 1, and 25 − 1 −
// 4 = 20 for 2. The style's width is multiplied by the scale first, so 1 at scale 2 also gives 20.
TEST(PushButton, TextOutlineDrawsEveryOffsetFirst) {
    struct Case {
        const char* name;
        int width;
        float scale;
        Color color;
        std::size_t passes; // outline passes before the text itself
    };
    const Case cases[] = {
        {"width 1", 1, 1, rgba(0x000000ff), 8},
        {"width 2 leaves the corners out", 2, 1, rgba(0x000000ff), 20},
        {"width 1 at scale 2", 1, 2, rgba(0x000000ff), 20},
        {"a transparent outline", 1, 1, rgba(0x00000000), 0},
        {"no outline", 0, 1, rgba(0x000000ff), 0},
        // A sheet's absurd width is held at kMaxTextOutline: 33 × 33 − 1 − 4 passes, not billions.
        {"held at the largest width", 1000000, 1, rgba(0x000000ff), 1084},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r;
        PaintSkin p;
        p.skin.uiScale = c.scale;
        ui::StateStyle& n = p.skin.styles["PushButton"][S::Normal];
        n.textOutlineWidth = c.width;
        n.textOutlineColor = c.color;
        auto b = std::make_shared<ui::PushButton>("Go");
        b->setSkin(&p.skin);
        b->size = {80, 28};
        b->paint(r);
        const std::vector<SkinDrawCall> texts = textsOf(p.skin);
        // Has to be an ASSERT: the loop below indexes the list up to c.passes and would read past
        // its end if passes were missing.
        ASSERT_EQ(texts.size(), c.passes + 1);
        for (std::size_t i = 0; i < c.passes; ++i) EXPECT_EQ(texts[i].color, c.color);
        // The text itself comes last and at the exact centre, (40, 14), so that it covers the
        // outline copies beneath it.
        EXPECT_EQ(texts.back().color, n.textColor);
        EXPECT_EQ(texts.back().rect.x, 40);
        EXPECT_EQ(texts.back().rect.y, 14);
    }
    // Rows from the top, left to right in each row, the centre left out.
    RecordingRenderer r;
    PaintSkin p;
    p.skin.styles["PushButton"][S::Normal].textOutlineWidth = 1;
    auto b = std::make_shared<ui::PushButton>("Go");
    b->setSkin(&p.skin);
    b->size = {80, 28};
    b->paint(r);
    std::vector<Pos> offsets;
    // Subtracting the anchor turns each position into its offset. The final (0, 0) is the text and
    // not an outline pass.
    for (const SkinDrawCall& t : textsOf(p.skin)) offsets.push_back({t.rect.x - 40, t.rect.y - 14});
    EXPECT_THAT(offsets, ElementsAre(Pos{-1, -1}, Pos{0, -1}, Pos{1, -1}, Pos{-1, 0}, Pos{1, 0}, Pos{-1, 1},
                                     Pos{0, 1}, Pos{1, 1}, Pos{0, 0}));
}

} // namespace
} // namespace wy::test
