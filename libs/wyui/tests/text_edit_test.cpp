// The multi-line text edit: row layout and wrapping, the caret's row, its own UTF-8 and word erases with
// undo, read-only mode, mouse word selection, appended text and a long random editing run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wyui/skin.h"
#include "wyui/text_edit.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using ui::Key;

// An editor at (0, 0), 112 × 100 (wrap width 100) on the styled test skin, focused for editing.
struct Editor {
    // Declared before edit on purpose: members are destroyed in reverse order, so the editor that
    // points at this skin goes first.
    TestSkin skin;
    std::shared_ptr<ui::TextEdit> edit;
    // Collects the text carried by each textChanged emission, so a test can check both how often
    // the editor announced and what it announced.
    std::vector<std::string> changed;
    // The layout pass would grow the editor to its 120-pixel hint: tests place it directly.
    void place(Size size) {
        // Assigning size alone leaves the old rows in place, so updateLayout must follow. The text
        // area is 12 pixels smaller than the widget: 112 gives the wrap width 100 and 13 gives 1.
        edit->size = size;
        edit->updateLayout();
    }
    // The signal is connected last, so the initial text and the focus set-up leave nothing in
    // changed. The handler captures this and the editor points at the skin member, so an Editor
    // must stay where it was built.
    explicit Editor(const std::string& text = "") : edit(std::make_shared<ui::TextEdit>(text)) {
        skin.loadStyledSkin("", "");
        edit->skin = &skin;
        place({112, 100});
        // No UiRoot manages the focus here, so the state is set by hand before focusIn is called.
        edit->focusState = 1;
        edit->focusIn();
        edit->textChanged.connect([this](const std::string& t) { changed.push_back(t); });
    }
    void key(Key k, bool ctrl = false, bool shift = false) {
        ui::KeyEvent e;
        e.key = k;
        e.ctrl = ctrl;
        e.shift = shift;
        edit->keyPress(e);
    }
    // Sends one text event per character, and each becomes its own undo step, which the undo test
    // counts on. The cast through unsigned char keeps a byte above 0x7F from turning into a huge
    // code point by sign extension.
    void type(const std::string& ascii) {
        for (const char c : ascii)
            edit->textInput({static_cast<std::uint32_t>(static_cast<unsigned char>(c))});
    }
    // Press and release share one position and time. The time is in seconds and decides, together
    // with the distance, whether a second click makes a double click.
    void click(int x, int y, double time, bool shift = false) {
        ui::MouseEvent e;
        e.pos = {x, y};
        e.time = time;
        e.shift = shift;
        edit->mousePress(e);
        edit->mouseRelease(e);
    }
    // Row starts, byte counts and widths from byte 0.
    std::vector<std::string> rows() {
        // Each row tells where the next one starts, so the walk must begin at byte 0. The empty
        // row after a final line feed does not show up, because the loop ends at the text size.
        std::vector<std::string> out;
        for (int start = 0; start < static_cast<int>(edit->text.size());) {
            const ui::TextEdit::Row r = edit->layoutRow(start);
            out.push_back(
                edit->text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(r.bytes)) + "|" +
                std::to_string(r.width));
            // Steps at least one byte, so a row of zero bytes could not hang the test.
            start += std::max(1, r.bytes);
        }
        return out;
    }
};

TEST(TextEdit, WrapsAfterTheLastSpaceAndBreaksLongWords) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> rows;
    };
    // A letter is 10 pixels wide and a space 5. In the first case "abcd efgh " takes 40 + 5 + 40 +
    // 5 = 90; "i" would still fit at 100 but "j" would not, so the row falls back to the last
    // space. Ten letters fill exactly 100 and still fit. The stray byte literal is split in two
    // because "\x80b" would be read as one longer hex escape.
    const Case cases[] = {
        {"words wrap after the last space", "abcd efgh ijkl", {"abcd efgh |90", "ijkl|40"}},
        {"a long word breaks at the last fitting character", "abcdefghijkl", {"abcdefghij|100", "kl|20"}},
        {"a line feed ends its row", "ab\ncd", {"ab\n|20", "cd|20"}},
        {"stray bytes are zero-width characters",
         "a\x80"
         "b",
         {"a\x80"
          "b|20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.text);
        EXPECT_EQ(e.rows(), c.rows);
    }
    // The first character of a row stays even when wider than the wrap.
    Editor narrow("abc");
    narrow.place({13, 100}); // wrap width 1
    EXPECT_EQ(narrow.rows(), (std::vector<std::string>{"a|10", "b|10", "c|10"}));
}

// The text ends in a line feed, so the caret stands on a second, empty row that holds no bytes.
// One step left puts it before the line feed, at the end of row 0: two letters, x = 20.
TEST(TextEdit, CaretRowAfterAFinalLineFeed) {
    Editor e;
    e.edit->setText("ab\n");
    const ui::TextEdit::CaretPlace place = e.edit->caretPosition();
    EXPECT_EQ(place.row, 1);
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.rows, 2);
    e.key(Key::Left);
    EXPECT_EQ(e.edit->caretPosition().row, 0);
    EXPECT_EQ(e.edit->caretPosition().x, 20);
}

TEST(TextEdit, OwnErasesByCodePointAndWord) {
    struct Case {
        const char* name;
        std::string text;
        Key key;
        bool ctrl, shift;
        int caret; // -1: the end
        std::string expected;
    };
    // Expected remainders show where an erase stops. "foo bar  " loses both trailing spaces and
    // "bar" but keeps the space before it; "foo, bar" loses "foo", the comma and the space.
    // Shift+Backspace works on bytes, so two of the euro sign's three bytes stay behind as an
    // incomplete sequence.
    const Case cases[] = {
        {"backspace erases a whole euro sign", "a\xE2\x82\xAC", Key::Backspace, false, false, -1, "a"},
        {"shift+backspace erases one byte", "a\xE2\x82\xAC", Key::Backspace, false, true, -1, "a\xE2\x82"},
        {"ctrl+backspace erases a word and its spaces", "foo bar  ", Key::Backspace, true, false, -1, "foo "},
        {"ctrl+backspace after a line feed erases only it", "ab a\n", Key::Backspace, true, false, -1,
         "ab a"},
        {"delete erases a whole code point", "\xC3\xA9z", Key::Delete, false, false, 0, "z"},
        {"ctrl+delete erases a word and its separators", "foo, bar", Key::Delete, true, false, 0, "bar"},
        {"ctrl+delete at a line feed erases only it", "\nab", Key::Delete, true, false, 0, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.text);
        // setText leaves the caret at the end of the text, which the cases with caret -1 rely on.
        e.edit->setText(c.text);
        // Ctrl+Home goes to the start of the text, so 0 is the one non-negative caret value this
        // table can express.
        if (c.caret >= 0) e.key(Key::Home, true);
        // Drops what setText announced, so that the count below covers the erase alone.
        e.changed.clear();
        e.key(c.key, c.ctrl, c.shift);
        EXPECT_EQ(e.edit->text, c.expected);
        // One key press announces once, however many bytes it removes.
        EXPECT_EQ(e.changed.size(), 1u);
        EXPECT_EQ(e.edit->cursor(), e.edit->selectionStart());
        EXPECT_EQ(e.edit->cursor(), e.edit->selectionEnd());
    }
}

// Typing "abc" and erasing once makes four undo steps. The first undo brings back "abc", three
// more empty the text, and a single redo returns the "a".
TEST(TextEdit, UndoRestoresTheWidgetsOwnErases) {
    Editor e;
    e.type("abc");
    e.key(Key::Backspace);
    EXPECT_EQ(e.edit->text, "ab");
    e.key(Key::KeyZ, true);
    EXPECT_EQ(e.edit->text, "abc");
    e.key(Key::KeyZ, true);
    e.key(Key::KeyZ, true);
    e.key(Key::KeyZ, true);
    EXPECT_EQ(e.edit->text, "");
    e.key(Key::KeyY, true);
    EXPECT_EQ(e.edit->text, "a");
    // Undo and redo always announce, even when nothing is left to undo.
    e.changed.clear();
    // Three steps are left to redo: "ab", "abc" and the erase back to "ab". The fourth press finds
    // nothing and still has to announce, hence four entries.
    e.key(Key::KeyY, true);
    e.key(Key::KeyY, true);
    e.key(Key::KeyY, true);
    e.key(Key::KeyY, true);
    EXPECT_EQ(e.changed.size(), 4u);

    // A word erase in the middle, then more typing: undo walks back through both.
    Editor w;
    w.type("one two");
    // The whole word "two" goes as a single undo step, so one undo removes the "x" and the next
    // restores all three letters at once.
    w.key(Key::Backspace, true);
    w.type("x");
    w.key(Key::KeyZ, true);
    EXPECT_EQ(w.edit->text, "one ");
    w.key(Key::KeyZ, true);
    EXPECT_EQ(w.edit->text, "one two");
}

TEST(TextEdit, ReadOnlyChangesNothingButNavigatesAndCopies) {
    Editor e("abc def");
    e.edit->setReadOnly(true);
    std::vector<std::string> copied;
    // The clipboard holds text that does not occur in the editor, so a paste that got through
    // would show in the comparison below.
    e.edit->clipboardGetter = [] { return std::string("zz"); };
    e.edit->clipboardSetter = [&](const std::string& s) { copied.push_back(s); };
    e.changed.clear();
    e.type("x");
    e.key(Key::Enter);
    for (const bool shift : {false, true}) {
        e.key(Key::Backspace, false, shift);
        e.key(Key::Delete, false, shift);
    }
    e.key(Key::Left);
    e.key(Key::KeyV, true);
    e.key(Key::KeyZ, true);
    e.key(Key::KeyY, true);
    e.key(Key::KeyA, true);
    // Everything is selected at this point, yet a cut must not even copy: the list of copied texts
    // holds one entry later, and that comes from Ctrl+C.
    e.key(Key::KeyX, true);
    EXPECT_EQ(e.edit->text, "abc def");
    EXPECT_TRUE(e.changed.empty());
    e.key(Key::KeyC, true);
    EXPECT_THAT(copied, ElementsAre("abc def"));
    e.key(Key::End, true);
    // Steps from the end at 7 to 6, which shows that the caret still moves in read-only mode.
    e.key(Key::Left);
    EXPECT_EQ(e.edit->cursor(), 6);

    RecordingRenderer r;
    e.edit->paint(r);
    // A caret is recognised in the recorded calls as a filled rectangle one pixel wide; the editor
    // has the focus, so read-only mode is what suppresses it.
    for (const RendererCall& c : r.calls) EXPECT_FALSE(c.op == "fillRect" && c.width == 1.0f) << "a caret";
}

TEST(TextEdit, DoubleClickSelectsTheWord) {
    // "hello world": "world" spans x 55..105 from the text start at 6.
    Editor e("hello world");
    e.click(6 + 70, 10, 1.0);
    // Three pixels away in both directions and 0.3 seconds later still counts as a double click.
    // The selection then covers bytes 6 to 11, without the space before the word.
    e.click(6 + 73, 13, 1.3);
    EXPECT_EQ(e.edit->selectionStart(), 6);
    EXPECT_EQ(e.edit->selectionEnd(), 11);
    EXPECT_FALSE(e.edit->dragging);

    Editor slow("hello world");
    slow.click(6 + 70, 10, 1.0);
    // Same spot, but half a second later is too slow, so the selection stays empty.
    slow.click(6 + 70, 10, 1.5);
    EXPECT_EQ(slow.edit->selectionStart(), slow.edit->selectionEnd());

    Editor shifted("hello world");
    shifted.click(6 + 70, 10, 1.0);
    // Quick and close enough, but Shift turns the second click into something other than a word
    // selection.
    shifted.click(6 + 70, 10, 1.2, true);
    EXPECT_EQ(shifted.edit->selectionStart(), shifted.edit->selectionEnd());

    Editor far("hello world");
    far.click(6 + 70, 10, 1.0);
    far.click(6 + 70, 15, 1.2); // 5 px lower
    EXPECT_EQ(far.edit->selectionStart(), far.edit->selectionEnd());
}

TEST(TextEdit, ScrollFollowsTheCaretButNotSelectAll) {
    Editor e;
    e.place({112, 40}); // 28 px of text area, two rows of 14
    // Five rows of 14 pixels make 70, which is 42 more than the 28 visible ones. That difference
    // is the scroll position expected at the end of the text.
    e.edit->setText("1\n2\n3\n4\n5");
    e.key(Key::Home, true);
    EXPECT_EQ(e.edit->scrollY, 0);
    // Select all must leave the view at the top, although the selection reaches the last row.
    e.key(Key::KeyA, true);
    EXPECT_EQ(e.edit->scrollY, 0);
    e.key(Key::End, true);
    EXPECT_EQ(e.edit->scrollY, 5 * 14 - 28);
    // The text is taller than the area, and still the editor answers false, which leaves the wheel
    // event unhandled.
    ui::MouseEvent wheel;
    wheel.wheelDelta = 1.0f;
    EXPECT_FALSE(e.edit->wheel(wheel));
}

TEST(TextEdit, AppendTextMatchesSetTextOfTheJoinedText) {
    // The head ends in the middle of a row, so the appended words have to continue that row and
    // wrap with it, and the tail then adds a line feed of its own.
    const std::string head = "first line that wraps somewhere\nsecond ";
    const std::string tail = "words appended to the last row\nand more";
    Editor joined;
    Editor appended;
    joined.edit->setText(head + tail);
    appended.edit->setText(head);
    appended.rows(); // lay the head out first, so the append is incremental
    appended.changed.clear();
    joined.changed.clear();
    appended.edit->appendText(tail);
    // Sets the same text once more, so that each editor has made one call since the lists were
    // cleared and the announcements can be compared.
    joined.edit->setText(head + tail);
    EXPECT_EQ(appended.rows(), joined.rows());
    EXPECT_EQ(appended.edit->cursor(), joined.edit->cursor());
    EXPECT_EQ(appended.edit->caretPosition().row, joined.edit->caretPosition().row);
    EXPECT_EQ(appended.changed, joined.changed);
    // The history is cleared as by setText.
    appended.key(Key::KeyZ, true);
    EXPECT_EQ(appended.edit->text, head + tail);
}

TEST(TextEdit, EditsInsideTheTextKeepTheRowsOfAFreshLayout) {
    Editor e("abcd efgh ijkl mnop qrst");
    // Lays the old text out first, so that the deletes below work on existing rows and not on an
    // empty layout.
    e.rows();
    e.key(Key::Home, true);
    e.key(Key::Right);
    e.key(Key::Right);
    // The caret stands after "ab", so the three deletes take "c", "d" and the space. The first row
    // shrinks from 90 to 65 pixels, and the rows after it start three bytes earlier.
    e.key(Key::Delete);
    e.key(Key::Delete);
    e.key(Key::Delete); // "ab efgh ..." now lets "ijkl" move up
    Editor fresh(e.edit->text);
    EXPECT_EQ(e.rows(), fresh.rows());
}

TEST(TextEdit, RandomEditingRunStaysInBounds) {
    Editor e;
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(47);
    // Copy, cut and paste share this string, so the run pastes back pieces it took from its own
    // text.
    std::string clipboard;
    e.edit->clipboardGetter = [&] { return clipboard; };
    e.edit->clipboardSetter = [&](const std::string& s) { clipboard = s; };
    const Key keys[] = {Key::Left, Key::Right,     Key::Up,     Key::Down,  Key::Home,
                        Key::End,  Key::Backspace, Key::Delete, Key::Enter, Key::KeyA,
                        Key::KeyC, Key::KeyV,      Key::KeyX,   Key::KeyZ,  Key::KeyY};
    // Covers UTF-8 lengths from one to four bytes, so a caret that stepped by bytes would soon
    // land inside a character.
    const std::uint32_t chars[] = {'a', ' ', 'z', '_', 0xE9, 0x20AC, 0x1F600, '\t'};
    for (int i = 0; i < 5000; ++i) {
        // Values 2 and 3 both fall through to the last branch, so about half the steps are key
        // presses.
        const int kind = static_cast<int>(random() % 4);
        if (kind == 0) {
            e.edit->textInput({chars[random() % std::size(chars)]});
        } else if (kind == 1) {
            // x may reach 119, beyond the 112-pixel width. Clicks in neighbouring steps are 0.1
            // seconds apart, close enough in time to form double clicks.
            e.click(static_cast<int>(random() % 120), static_cast<int>(random() % 100), i * 0.1);
        } else {
            e.key(keys[random() % std::size(keys)], random() % 2 == 0, random() % 3 == 0);
        }
        // Read again in each step, because the limits below must match the text after the edit.
        // ASSERT stops at the first bad step, before later ones blur the cause.
        const int length = static_cast<int>(e.edit->text.size());
        ASSERT_GE(e.edit->cursor(), 0);
        ASSERT_LE(e.edit->cursor(), length);
        ASSERT_LE(e.edit->selectionStart(), length);
        ASSERT_LE(e.edit->selectionEnd(), length);
    }
    // After thousands of edits the rows kept up to date along the way must equal those of an
    // editor that lays out the final text from scratch.
    Editor fresh(e.edit->text);
    EXPECT_EQ(e.rows(), fresh.rows());
    RecordingRenderer r;
    e.edit->paint(r);
}

} // namespace
} // namespace wy::test
