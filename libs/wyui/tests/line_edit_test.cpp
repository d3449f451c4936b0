// The line edit: code-point and word editing, the byte limit, clipboard, mouse selection, focus and the
// signals, and what it paints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wyui/line_edit.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using ui::Key;

// Kept as a base class so that the skin is loaded before the members of a derived fixture are
// built and is destroyed after them.
struct StyledSkin {
    TestSkin skin;
    StyledSkin() { skin.loadStyledSkin("", ""); }
};

// A field at (10, 10), 200 × 26, on the styled test skin, whose signals are logged.
struct Field : StyledSkin {
    std::shared_ptr<ui::LineEdit> edit = std::make_shared<ui::LineEdit>();
    std::vector<std::string> changed;
    std::vector<std::string> finished;
    // The slots capture this and the edit holds the address of the skin inside this object, so a
    // Field must stay where it was built and not be copied or moved.
    Field() {
        edit->skin = &skin;
        edit->pos = {10, 10};
        edit->size = {200, 26};
        edit->textChanged.connect([this](const std::string& t) { changed.push_back(t); });
        edit->editingFinished.connect([this](const std::string& t) { finished.push_back(t); });
    }
    // Goes straight to the widget, without a UiRoot, so no focus handling takes part. Tests that
    // need focus send events through a root instead.
    void key(Key k, bool ctrl = false, bool shift = false) {
        ui::KeyEvent e;
        e.key = k;
        e.ctrl = ctrl;
        e.shift = shift;
        edit->keyPress(e);
    }
    void type(std::uint32_t u) { edit->textInput({u}); }
    // A whole click: the release ends any drag the press began. Here x is in the same coordinates
    // as the widget's position, unlike positionAt, which counts from the widget's left edge. The
    // time decides whether two presses make a double click.
    void press(int x, double time, bool shift = false) {
        ui::MouseEvent e;
        e.pos = {x, 20};
        e.time = time;
        e.shift = shift;
        edit->mousePress(e);
        edit->mouseRelease(e);
    }
    // Puts text and caret in place without a signal.
    void given(const std::string& text, int caret) {
        // Writing the fields directly skips setText, so the signal log stays as it was. The caret
        // is a byte offset, and an anchor of -1 means no selection.
        edit->text = text;
        edit->cursorPosition = caret;
        edit->selectionAnchor = -1;
    }
};

TEST(LineEdit, SizeHintAndDefaults) {
    Field f;
    EXPECT_EQ(f.edit->sizeHint(), (Size{120, 26}));
    ui::LineEdit bare;
    EXPECT_EQ(bare.sizeHint(), (Size{120, 21}));
    EXPECT_EQ(bare.maxLength, 1024u);
    EXPECT_EQ(bare.textMargin, 6);
    // Far from any likely click position, so a first press finds no earlier click near enough to
    // pair with.
    EXPECT_EQ(bare.lastClickX, -10000);
    EXPECT_EQ(bare.horizontalPolicy, ui::SizePolicy::Expanding);
    EXPECT_EQ(bare.verticalPolicy, ui::SizePolicy::Fixed);
}

TEST(LineEdit, CodePointAndWordMoves) {
    struct Case {
        const char* name;
        std::string text;
        int caret;
        Key key;
        bool ctrl;
        int expected;
    };
    // Offsets count bytes: the caret passes a valid four-byte character in one step, from 1 to 5.
    // Malformed input, such as a lone lead byte, an overlong pair or an encoded surrogate, is
    // passed one byte at a time, so the caret still moves on. Word moves to the right also skip
    // the spaces after the word, which takes 0 to 5 in "foo  bar".
    const Case cases[] = {
        {"word right skips word and spaces", "foo  bar", 0, Key::Right, true, 5},
        {"word left back to the word start", "foo  bar", 5, Key::Left, true, 0},
        {"word right at end stays", "foo  bar", 8, Key::Right, true, 8},
        {"left over a 4-byte character", "a\xF0\x9F\x98\x80", 5, Key::Left, false, 1},
        {"right over a 4-byte character", "a\xF0\x9F\x98\x80", 1, Key::Right, false, 5},
        {"right at a lone lead byte moves one",
         "\xC3"
         "a",
         0, Key::Right, false, 1},
        {"right over an overlong pair moves one", "\xC0\x80", 0, Key::Right, false, 1},
        {"right over a surrogate moves one", "\xED\xA0\x80", 0, Key::Right, false, 1},
        {"non-ASCII bytes are word bytes", "x \xC3\xA9t\xC3\xA9 y", 2, Key::Right, true, 8},
        {"home", "abc", 2, Key::Home, false, 0},
        {"end", "abc", 1, Key::End, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.given(c.text, c.caret);
        f.key(c.key, c.ctrl);
        EXPECT_EQ(f.edit->cursorPosition, c.expected);
        EXPECT_EQ(f.edit->selectionAnchor, -1);
        EXPECT_TRUE(f.changed.empty());
    }
}

TEST(LineEdit, ErasesEmitOncePerRemoval) {
    struct Case {
        const char* name;
        std::string text;
        int caret;
        Key key;
        bool ctrl;
        std::string expected;
        int caretAfter;
        int signals;
    };
    // Backspace and Delete remove the bytes that the matching caret move would pass, so the euro
    // sign loses all three at once. When there is nothing to remove, the text stays and no signal
    // is sent.
    const Case cases[] = {
        {"ctrl+backspace erases the word and spaces", "foo  bar", 5, Key::Backspace, true, "bar", 0, 1},
        {"backspace erases a whole code point", "a\xE2\x82\xAC", 4, Key::Backspace, false, "a", 1, 1},
        {"backspace at 0 does nothing", "abc", 0, Key::Backspace, false, "abc", 0, 0},
        {"delete at the end does nothing", "abc", 3, Key::Delete, false, "abc", 3, 0},
        {"delete a whole code point", "\xC3\xA9x", 0, Key::Delete, false, "x", 0, 1},
        {"ctrl+delete to the next word", "foo  bar", 0, Key::Delete, true, "bar", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.given(c.text, c.caret);
        f.key(c.key, c.ctrl);
        EXPECT_EQ(f.edit->text, c.expected);
        EXPECT_EQ(f.edit->cursorPosition, c.caretAfter);
        EXPECT_EQ(static_cast<int>(f.changed.size()), c.signals);
    }
    // A selection is removed with one signal; an anchor equal to the caret is cleared by an erase.
    Field f;
    f.given("hello", 5);
    // Shift keeps the anchor at 5 while the caret walks back to 3, so Backspace removes bytes 3
    // and 4 as one selection.
    f.key(Key::Left, false, true);
    f.key(Key::Left, false, true);
    f.key(Key::Backspace);
    EXPECT_EQ(f.edit->text, "hel");
    EXPECT_THAT(f.changed, ElementsAre("hel"));
    // With the anchor on the caret the selection is empty. Backspace must then erase the character
    // before the caret rather than stop after removing nothing.
    f.edit->selectionAnchor = 3;
    f.key(Key::Backspace);
    EXPECT_EQ(f.edit->text, "he");
    EXPECT_EQ(f.edit->selectionAnchor, -1);
}

TEST(LineEdit, TypedTextRespectsTheByteLimit) {
    Field f;
    f.type('a');
    f.type(0xE9);
    f.type(10);  // control characters are ignored
    f.type(127); // and DEL
    // A surrogate is not a valid character and is stored as U+FFFD, three bytes. It counts as
    // typed text, so there are three signals in all, with none for the two control characters.
    f.type(0xD800);
    EXPECT_EQ(f.edit->text, "a\xC3\xA9\xEF\xBF\xBD");
    EXPECT_EQ(f.changed.size(), 3u);

    Field full;
    full.edit->maxLength = 5;
    full.given("abcde", 5);
    full.type('x');
    EXPECT_EQ(full.edit->text, "abcde");
    EXPECT_TRUE(full.changed.empty());
    // The limit counts bytes, not characters: 3 + 3 would exceed 5, and part of a character is
    // never inserted.
    full.given("abc", 3);
    full.type(0x20AC); // three bytes, two free: refused whole
    EXPECT_EQ(full.edit->text, "abc");
    EXPECT_TRUE(full.changed.empty());
    // A selection removed for a character that then does not fit is still announced once.
    full.given("abcde", 5);
    // Removing the selected "e" leaves four bytes and one free, too few for the three-byte euro
    // sign. The removal is kept and must be announced, although nothing is inserted.
    full.edit->selectionAnchor = 4;
    full.type(0x20AC);
    EXPECT_EQ(full.edit->text, "abcd");
    EXPECT_THAT(full.changed, ElementsAre("abcd"));
}

TEST(LineEdit, SetTextCutsAtACodePointBoundary) {
    Field f;
    f.edit->setText("same");
    // Setting the same text again still sends a signal, so listeners cannot take a signal as proof
    // of a change.
    f.edit->setText("same");
    EXPECT_EQ(f.changed.size(), 2u);
    f.edit->setText(std::string(2000, 'x'));
    EXPECT_EQ(f.edit->text.size(), 1024u);

    Field small;
    small.edit->maxLength = 4;
    small.edit->setText("a\xC3\xA9\xE2\x82\xAC"); // "aé€": a cut at 4 bytes would split the euro sign
    EXPECT_EQ(small.edit->text, "a\xC3\xA9");
    // Stray continuation bytes are characters of their own: the cut stays at the limit.
    small.edit->setText("ab\x80\x80\x80");
    EXPECT_EQ(small.edit->text, "ab\x80\x80");
}

TEST(LineEdit, ClipboardKeys) {
    Field f;
    std::string clipboard = "a\r\nb";
    std::vector<std::string> written;
    f.edit->clipboardGetter = [&] { return clipboard; };
    f.edit->clipboardSetter = [&](const std::string& s) { written.push_back(s); };
    // The carriage return and the line feed each become one space, so the pasted text keeps its
    // four bytes and the caret ends at 4.
    f.key(Key::KeyV, true);
    EXPECT_EQ(f.edit->text, "a  b");
    EXPECT_EQ(f.edit->cursorPosition, 4);

    f.key(Key::KeyA, true);
    // Drops the signal from the paste, so that the empty log below shows that copying sends none.
    f.changed.clear();
    f.key(Key::KeyC, true);
    EXPECT_THAT(written, ElementsAre("a  b"));
    EXPECT_TRUE(f.changed.empty());

    // The paste is cut to the room left, never inside a character.
    Field limited;
    limited.edit->maxLength = 5;
    limited.given("abc", 3);
    // Two bytes are free and the euro sign needs three, so nothing is inserted and no signal is
    // sent. With "x" in front, the part that fits whole goes in.
    limited.edit->clipboardGetter = [] { return std::string("\xE2\x82\xAC"); };
    limited.key(Key::KeyV, true);
    EXPECT_EQ(limited.edit->text, "abc");
    EXPECT_TRUE(limited.changed.empty());
    limited.edit->clipboardGetter = [] { return std::string("x\xE2\x82\xAC"); };
    limited.key(Key::KeyV, true);
    EXPECT_EQ(limited.edit->text, "abcx");

    // Without any writer a cut still removes and announces; without any reader a paste only drops the anchor.
    Field bare;
    bare.given("hello", 5);
    // Anchor 0 and caret 5 select all of "hello". With no text to paste the selection is dropped
    // but its characters stay, whereas the cut below removes bytes 2 to 4.
    bare.edit->selectionAnchor = 0;
    bare.key(Key::KeyV, true);
    EXPECT_EQ(bare.edit->text, "hello");
    EXPECT_EQ(bare.edit->selectionAnchor, -1);
    bare.edit->selectionAnchor = 2;
    bare.key(Key::KeyX, true);
    EXPECT_EQ(bare.edit->text, "he");
    EXPECT_THAT(bare.changed, ElementsAre("he"));
}

TEST(LineEdit, HitTestAndMouseSelection) {
    Field f;
    f.given("abc", 0);
    const int textStart = 10 + 6;                          // widget x + margin
    // A letter is 10 px wide. At 15 px the point lies midway through the second letter and
    // resolves to its left side, 1; one pixel more gives 2.
    EXPECT_EQ(f.edit->positionAt(textStart + 15 - 10), 1); // a tie goes left
    EXPECT_EQ(f.edit->positionAt(textStart + 16 - 10), 2);

    Field words;
    words.given("foo  bar", 0);
    // "foo" spans 0-30, the two spaces 30-40, "bar" 40-70 from the text start.
    words.press(textStart + 34, 1.0);
    words.press(textStart + 34, 1.2);
    EXPECT_EQ(words.edit->selectionAnchor, 3);
    EXPECT_EQ(words.edit->cursorPosition, 5);
    EXPECT_FALSE(words.edit->dragging);
    words.press(textStart + 34, 1.3); // a third quick press is a double click again
    // The pair is start and length, not start and end: two bytes from 3.
    EXPECT_EQ(words.edit->selection(), (std::pair<int, int>{3, 2}));
    words.press(textStart + 150, 5.0);
    words.press(textStart + 150, 5.1); // after the last character: the last word
    EXPECT_EQ(words.edit->selection(), (std::pair<int, int>{5, 3}));
    words.press(textStart + 150, 6.0);
    words.press(textStart + 146, 6.1); // 4 px away: a single click
    // The single click also clears the word selected by the earlier double click.
    EXPECT_EQ(words.edit->selectionAnchor, -1);

    // Drag from 1 to 3, and Shift+click extends from the caret.
    Field drag;
    drag.given("abcdef", 0);
    ui::MouseEvent e;
    // Offsets 10 and 30 land on positions 1 and 3, giving start 1 and length 2.
    e.pos = {textStart + 10, 20};
    drag.edit->mousePress(e);
    e.pos = {textStart + 30, 20};
    drag.edit->mouseMove(e);
    EXPECT_EQ(drag.edit->selection(), (std::pair<int, int>{1, 2}));
    drag.edit->mouseRelease(e);
    // The anchor left by the drag stays at 1 and only the caret moves, to 5, so the length becomes
    // 4. Starting from the old caret would give 3 to 5.
    drag.press(textStart + 50, 9.0, true);
    EXPECT_EQ(drag.edit->selection(), (std::pair<int, int>{1, 4}));
}

TEST(LineEdit, ScrollKeepsTheCaretVisible) {
    Field f;
    f.edit->size = {60, 26}; // 48 px of text area
    f.edit->setText("abcdefghij");
    f.key(Key::End);
    // Ten letters are 100 px wide, so the text scrolls by 52 and the caret sits at the right edge
    // of the area.
    EXPECT_EQ(f.edit->scrollOffset, 100 - 48);
    f.key(Key::Home);
    EXPECT_EQ(f.edit->scrollOffset, 0);

    Field narrow;
    // Two margins of 6 px need more than the 11 px given, so no text area is left. The scroll must
    // then stay at 0 instead of being worked out from a negative width.
    narrow.edit->size = {11, 26};
    narrow.edit->setText("abcdefghij");
    narrow.key(Key::End);
    EXPECT_EQ(narrow.edit->scrollOffset, 0);
}

TEST(LineEdit, FocusEnterEscapeAndActivation) {
    Field f;
    ui::UiRoot root;
    root.skin = &f.skin;
    root.setRoot(f.edit);
    // The widget is put at the origin only after it has become the root.
    f.edit->pos = {0, 0};
    // The second argument is how the focus arrived. With 2 editing starts at once; with 3, further
    // down, the field is only focused and waits for activate().
    root.setFocus(f.edit, 2, false);
    EXPECT_TRUE(f.edit->editing);
    f.type('x');
    ui::Event enter;
    enter.type = ui::EventType::KeyPress;
    enter.key.key = Key::Enter;
    // Sent through the root because Enter also gives up the focus. Losing focus can announce the
    // text too, so a single entry shows that Enter and the focus loss together report it once.
    root.handleEvent(enter);
    EXPECT_THAT(f.finished, ElementsAre("x"));
    EXPECT_FALSE(f.edit->hasFocus);
    EXPECT_EQ(root.focus.lock(), nullptr);

    root.setFocus(f.edit, 1, false);
    ui::Event escape = enter;
    escape.key.key = Key::Escape;
    // Escape ends editing without announcing the text, so the count stays at one.
    root.handleEvent(escape);
    EXPECT_EQ(f.finished.size(), 1u);
    EXPECT_FALSE(f.edit->editing);

    root.setFocus(f.edit, 3, false);
    EXPECT_FALSE(f.edit->editing);
    // Before activate() the field does not claim the direction, so navigation may leave it. Once
    // editing, it handles navigate itself, and a second activate() announces the text.
    EXPECT_FALSE(f.edit->canNavigate(3));
    EXPECT_TRUE(f.edit->activate());
    EXPECT_TRUE(f.edit->editing);
    EXPECT_TRUE(f.edit->navigate({1, 0}));
    EXPECT_TRUE(f.edit->activate());
    EXPECT_THAT(f.finished, ElementsAre("x", "x"));
    root.setFocus(nullptr, 0, false); // focus loss while pending
    EXPECT_THAT(f.finished, ElementsAre("x", "x", "x"));
}

TEST(LineEdit, PaintsPlaceholderCaretSelectionAndFocusRing) {
    Field f;
    RecordingRenderer r;
    f.edit->placeholderText = "hint";
    f.edit->paint(r);
    ASSERT_FALSE(f.skin.draws.empty());
    EXPECT_EQ(f.skin.draws.back().text, "hint");
    // The placeholder is drawn at about half opacity, 128 of 255, which sets it apart from real
    // text.
    EXPECT_EQ(f.skin.draws.back().color.a, 128);

    f.edit->editing = true;
    f.skin.draws.clear();
    r.calls.clear();
    f.edit->paint(r);
    EXPECT_EQ(f.skin.draws.back().text, ""); // no placeholder while editing
    // Points into the recorded calls, so it must be used before the list is cleared for the next
    // paint. The caret is recognised as the fill exactly 1 px wide.
    const RendererCall* caret = nullptr;
    for (const RendererCall& c : r.calls)
        if (c.op == "fillRect" && c.width == 1.0f) caret = &c;
    ASSERT_NE(caret, nullptr);
    // The caret is 2 px taller than the text height of 10. Its x is the field's 10 plus the margin
    // of 6, and it is centred on the middle of the field, 10 + 26 / 2 = 23.
    EXPECT_EQ(caret->height, 12.0f); // H = 10
    EXPECT_EQ(caret->x, 16.0f);
    EXPECT_EQ(caret->y, 23.0f - 6.0f);

    f.given("abc", 3);
    // Anchor 1 and caret 3 cover two letters: the fill starts one letter after the text start, 16
    // + 10 = 26, and is 20 px wide.
    f.edit->selectionAnchor = 1;
    r.calls.clear();
    f.edit->paint(r);
    // The flag is needed because the checks inside the loop would pass unnoticed if no call had
    // the selection colour.
    bool selection = false;
    for (const RendererCall& c : r.calls)
        if (c.op == "fillRect" && c.color == packColor(f.skin.colors.selection)) {
            selection = true;
            EXPECT_EQ(c.x, 26.0f);
            EXPECT_EQ(c.width, 20.0f);
            EXPECT_EQ(c.height, 14.0f);
        }
    EXPECT_TRUE(selection);

    // Focused by the keyboard and not editing: four opaque bars.
    f.edit->editing = false;
    f.edit->hasFocus = true;
    f.edit->focusState = 3;
    r.calls.clear();
    f.edit->paint(r);
    int bars = 0;
    Color opaque = f.skin.colors.selection;
    opaque.a = 255;
    for (const RendererCall& c : r.calls)
        if (c.op == "fillRect" && c.color == packColor(opaque)) ++bars;
    EXPECT_EQ(bars, 4);
    // Hovered: the outline at alpha 110.
    f.edit->hasFocus = false;
    f.edit->hovered = true;
    r.calls.clear();
    f.edit->paint(r);
    ASSERT_EQ(r.calls.back().op, "strokeRoundedRect");
    EXPECT_EQ(unpackColor(r.calls.back().color).a, 110);
}

} // namespace
} // namespace wy::test
