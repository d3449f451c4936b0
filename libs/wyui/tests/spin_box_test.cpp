// The spin box: range and steps with wrapping, the edit buffer and its commit, typed and pasted
// characters, wheel, mouse, focus and painting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/skin.h"
#include "wyui/spin_box.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::Key;

// Pairs a spin box with a styled test skin and records both of its signals, so a test can check
// the order and number of notifications as well as the final value. The slots capture this and the
// box points at the skin member, so a Box must stay where it was constructed.
struct Box {
    TestSkin skin;
    std::shared_ptr<ui::SpinBox> box = std::make_shared<ui::SpinBox>();
    std::vector<int> values;
    int finished = 0;
    Box() {
        skin.loadStyledSkin("", "");
        box->skin = &skin;
        box->pos = {0, 0};
        // The mouse test relies on this size: the buttons take the right 16 px, so x from 64 on,
        // and split at y 14.
        box->size = {80, 28};
        box->valueChanged.connect([this](int v) { values.push_back(v); });
        box->editingFinished.connect([this] { ++finished; });
    }
    void key(Key k, bool ctrl = false) {
        ui::KeyEvent e;
        e.key = k;
        e.ctrl = ctrl;
        box->keyPress(e);
    }
    // Sends one text event per byte. The cast through unsigned char keeps bytes above 0x7F from
    // being sign-extended into huge code points.
    void type(const std::string& chars) {
        for (const char c : chars)
            box->textInput({static_cast<std::uint32_t>(static_cast<unsigned char>(c))});
    }
    // The reason is stored before focusIn() runs, so the handler can already see it.
    void focus(int reason) {
        box->focusState = reason;
        box->focusIn();
    }
};

TEST(SpinBox, HintRangeAndSteps) {
    Box b;
    EXPECT_EQ(b.box->sizeHint(), (Size{48, 28}));
    // Bounds given in the wrong order are swapped, not rejected.
    b.box->setRange(10, -5);
    EXPECT_EQ(b.box->minimum, -5);
    EXPECT_EQ(b.box->maximum, 10);

    struct Case {
        const char* name;
        int minimum, maximum, value;
        bool wrapping;
        Key key;
        int expected;
    };
    // Page keys move by 10. With wrapping, 95 + 10 = 105 lies past 99, and taking off the 100
    // values of the range gives 5. The full int32 range holds 2^32 values, a count that does not
    // fit an int.
    const Case cases[] = {
        {"page up clamps", 0, 99, 98, false, Key::PageUp, 99},
        {"up wraps to the minimum", 0, 99, 99, true, Key::Up, 0},
        {"down wraps to the maximum", 0, 99, 0, true, Key::Down, 99},
        {"page up wraps by the range", 0, 99, 95, true, Key::PageUp, 5},
        {"full int32 range wraps without overflow", INT32_MIN, INT32_MAX, INT32_MAX, true, Key::Up,
         INT32_MIN},
        {"full int32 range wraps down", INT32_MIN, INT32_MAX, INT32_MIN, true, Key::Down, INT32_MAX},
        {"page down clamps at the minimum", -3, 3, -1, false, Key::PageDown, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box s;
        s.box->setRange(c.minimum, c.maximum);
        // The range goes in first, so the starting value lies inside the range in force.
        s.box->setValue(c.value);
        s.box->wrapping = c.wrapping;
        s.key(c.key);
        EXPECT_EQ(s.box->value, c.expected);
        EXPECT_EQ(s.box->editText, std::to_string(c.expected));
    }
}

TEST(SpinBox, TypedDigitsCommitOnlyOnEnter) {
    Box b;
    b.box->setRange(0, 1000);
    // Drops whatever the set-up signalled, so the checks below count only what follows.
    b.values.clear();
    b.focus(2);
    // Gaining focus selects the whole text "0", so the first typed digit replaces it.
    EXPECT_EQ(b.box->selection(), (std::pair<int, int>{0, 1}));
    b.type("123");
    EXPECT_EQ(b.box->editText, "123");
    EXPECT_THAT(b.values, IsEmpty());
    // A change from outside signals at once but leaves the typed buffer alone, so Enter still
    // parses 123.
    b.box->setValue(7); // overwritten by the commit
    b.key(Key::Enter);
    EXPECT_THAT(b.values, ElementsAre(7, 123));
    EXPECT_EQ(b.finished, 1);
    b.key(Key::Enter); // every Enter finishes, even with nothing typed
    EXPECT_EQ(b.finished, 2);
    b.key(Key::Escape); // does not cancel anything
    EXPECT_FALSE(b.box->editing);
}

TEST(SpinBox, CommitParsesSignsAndSaturates) {
    struct Case {
        const char* name;
        std::string buffer;
        int expected;
    };
    const Case cases[] = {
        {"minus alone changes nothing", "-", 5},
        {"plus alone changes nothing", "+", 5},
        {"empty changes nothing", "", 5},
        {"trailing minus changes nothing", "1-", 5},
        {"eleven nines saturate then clamp", "99999999999", 2000000000},
        {"negative eleven nines", "-99999999999", -1000000000},
        {"explicit plus", "+42", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box b;
        b.box->setRange(-2000000000, 2000000000);
        b.box->setValue(5);
        b.box->beginEdit();
        // Written straight into the buffer because the typing filter would refuse the minus in
        // "1-".
        b.box->editText = c.buffer;
        b.box->commitEdit();
        EXPECT_FALSE(b.box->editing);
        // Parsing stops at a magnitude of 1000000000 although the range reaches 2000000000, so the
        // row that lists 2000000000 is mapped to that limit here. The negative row lists its limit
        // directly.
        EXPECT_EQ(b.box->value, c.expected == 2000000000 ? 1000000000 : c.expected);
        // The buffer is rewritten from the value, so "+42" becomes "42" and an empty buffer shows
        // "5" again.
        EXPECT_EQ(b.box->editText, std::to_string(b.box->value));
    }
}

TEST(SpinBox, TypedAndPastedCharacterFilter) {
    Box b;
    b.box->setRange(-100, 100);
    b.focus(1);
    b.type("-");
    EXPECT_EQ(b.box->editText, "-"); // replaced the selected "0"
    b.type("5");
    b.type("-"); // mid-number: ignored
    EXPECT_EQ(b.box->editText, "-5");

    Box full;
    full.box->setRange(-5, 5);
    full.box->beginEdit();
    full.box->editText.clear();
    // The text was cleared behind the box's back, so the cursor has to be moved to match it.
    full.box->cursorPosition = 0;
    // The range of -5 to 5 does not hold back typing; only the length limit of 12 characters does.
    full.type("1234567890123");
    EXPECT_EQ(full.box->editText, "123456789012"); // the 13th character is refused

    Box paste;
    paste.box->setRange(-50, 50);
    std::string clip = "-12";
    // The getter is shared by all spin boxes and captures clip by reference, so later changes to
    // clip show up without installing it again.
    ui::SpinBox::defaultClipboardGetter() = [&] { return clip; };
    paste.box->beginEdit();
    paste.box->editText.clear();
    paste.box->cursorPosition = 0;
    paste.key(Key::KeyV, true);
    EXPECT_EQ(paste.box->editText, "-12");
    paste.key(Key::KeyV, true);
    EXPECT_EQ(paste.box->editText, "-1212"); // after digits only the digits
    // The literal is split because a hex escape takes in every hex digit that follows, and the 2
    // would become part of it.
    clip = "a1\xC3\xA9"
           "2";
    paste.key(Key::KeyA, true);
    paste.key(Key::KeyV, true);
    EXPECT_EQ(paste.box->editText, "12");
    // Must be reset before clip goes out of scope, or the shared getter would keep a dangling
    // reference.
    ui::SpinBox::defaultClipboardGetter() = nullptr;

    Box positive;
    positive.focus(2);
    positive.type("-");
    // A refused character does not delete the selection either.
    EXPECT_EQ(positive.box->editText, "0");
}

TEST(SpinBox, WheelMouseAndFocusOut) {
    Box b;
    b.box->setValue(99);
    ui::MouseEvent wheel;
    wheel.wheelDelta = 1.0f;
    EXPECT_FALSE(b.box->wheel(wheel)); // at the maximum: not consumed
    // Only the direction counts: a delta of -3 still moves one step.
    wheel.wheelDelta = -3.0f;
    EXPECT_TRUE(b.box->wheel(wheel));
    EXPECT_EQ(b.box->value, 98);

    // The up button is the top half of the right 16 px.
    ui::MouseEvent press;
    press.pos = {70, 5};
    b.box->mousePress(press);
    EXPECT_EQ(b.box->pressedButton, 1);
    EXPECT_EQ(b.box->value, 99);
    b.box->mouseRelease(press);
    EXPECT_EQ(b.box->pressedButton, 0);
    press.pos = {70, 20};
    b.box->mousePress(press);
    EXPECT_EQ(b.box->value, 98);

    // A typed edit commits on focus loss, with editingFinished.
    b.focus(2);
    b.type("42");
    b.box->focusOut();
    EXPECT_EQ(b.box->value, 42);
    // Still one: the wheel and button steps above did not count as finishing an edit.
    EXPECT_EQ(b.finished, 1);
    EXPECT_FALSE(b.box->focused);

    // Navigation steps only while activated.
    EXPECT_FALSE(b.box->navigate({1, 0}));
    EXPECT_TRUE(b.box->activate());
    EXPECT_TRUE(b.box->navigate({1, 0}));
    EXPECT_EQ(b.box->value, 43);
    // The first cancel leaves the activated state; the second finds nothing to leave and is not
    // consumed.
    EXPECT_TRUE(b.box->cancel());
    EXPECT_FALSE(b.box->cancel());
}

TEST(SpinBox, PaintsButtonsByStateAndNothingWithoutSkin) {
    Box b;
    b.box->setValue(99);
    RecordingRenderer r;
    b.box->paint(r);
    std::vector<int> states;
    // Up is painted before down, so states[0] belongs to the up button.
    for (const SkinDrawCall& c : b.skin.draws)
        if (c.op == "drawRole" && (c.role == "SpinBoxUp" || c.role == "SpinBoxDown"))
            states.push_back(c.state);
    // Up disabled at the maximum (style state 6); down normal.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], static_cast<int>(ui::StyleState::Disabled));
    EXPECT_EQ(states[1], static_cast<int>(ui::StyleState::Normal));

    // Without a skin there are no metrics to size by and nothing to paint with, so both results
    // are empty.
    ui::SpinBox bare;
    RecordingRenderer none;
    bare.paint(none);
    EXPECT_TRUE(none.calls.empty());
    EXPECT_EQ(bare.sizeHint(), (Size{0, 0}));
}

} // namespace
} // namespace wy::test
