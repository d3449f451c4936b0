/*
 * A multi-line text editor in which stb_textedit keeps the caret, selection and undo records while
 * the widget holds the bytes, wraps them into rows, turns events into library calls and paints.
 * The library works on the widget through the STB_TEXTEDIT macros, which lead to insertBytes,
 * eraseBytes, layoutRow and charWidth. Changes to the text are reported to textEditedAt, which
 * only notes where they begin; rows() measures again from there when rows are next needed.
 * Positions are byte offsets into UTF-8 text. updateLayout has to run before the library or the
 * painter asks for rows, and normalizeState after the library has acted.
 */
#include "wyui/text_edit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "text_util.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

// The library, configured for the widget's byte buffer. Its implementation lives in this translation unit
// only: its functions are static and the widget's own erases record undo steps through them.
#define STB_TEXTEDIT_CHARTYPE char
// These settings shape the library's state struct, so they must come before its first inclusion,
// which only declares the types.
#define STB_TEXTEDIT_POSITIONTYPE int
#define STB_TEXTEDIT_UNDOSTATECOUNT 99
// Room for the bytes that undo must bring back. A single deletion longer than this cannot be
// stored, and the library then drops its undo history.
#define STB_TEXTEDIT_UNDOCHARCOUNT 999
#include <stb/stb_textedit.h>

namespace wy::ui {

// Holds the library's state by value, undo buffers included.
struct TextEditState {
    STB_TexteditState stb;
};

namespace {

// The key codes begin above every byte value, so keyToText refuses them and the library cannot
// mistake a command for a character. They must differ from one another because the library uses
// them as case labels.
constexpr int kLibLeft = 65536;
constexpr int kLibRight = 65537;
constexpr int kLibUp = 65538;
constexpr int kLibDown = 65539;
constexpr int kLibLineStart = 65540;
constexpr int kLibLineEnd = 65541;
constexpr int kLibTextStart = 65542;
constexpr int kLibTextEnd = 65543;
constexpr int kLibDelete = 65544;
constexpr int kLibBackspace = 65545;
constexpr int kLibUndo = 65546;
constexpr int kLibRedo = 65547;
constexpr int kLibWordLeft = 65548;
constexpr int kLibWordRight = 65549;
constexpr int kLibPageUp = 65550;
constexpr int kLibPageDown = 65551;
// A bit of its own, clear of all the codes above, so it can be joined to any of them with "or".
constexpr int kLibShift = 1 << 30;
// Below 256 on purpose of the mapping: the library receives it as text and inserts a line feed.
// With the shift bit added it would no longer count as text.
constexpr int kLibNewline = 10;

} // namespace

} // namespace wy::ui

namespace {

// Describes the row from start to the library, which stacks rows by baseline_y_delta to find the
// one under a point. The height is read from lineHeight, so updateLayout must have run.
void layoutRowForLibrary(StbTexteditRow* row, wy::ui::TextEdit* edit, int start) {
    const wy::ui::TextEdit::Row r = edit->layoutRow(start);
    const auto height = static_cast<float>(edit->lineHeight);
    row->x0 = 0.0f;
    row->x1 = static_cast<float>(r.width);
    row->baseline_y_delta = height;
    row->ymin = 0.0f;
    row->ymax = height;
    row->num_chars = r.bytes;
}

// The library inserts what this returns when it is positive; -1 says that the key is not text.
int keyToText(int key) {
    return key >= 0 && key < 256 ? key : -1;
}

// Nonzero tells the library that the insertion took place, so it records the undo step and moves
// the caret.
int insertForLibrary(wy::ui::TextEdit* edit, int at, const char* bytes, int n) {
    edit->insertBytes(at, bytes, n);
    return 1;
}

} // namespace

// The second inclusion below compiles the library's functions against these macros, so the helpers
// they name must already be defined above it.
#define STB_TEXTEDIT_STRING wy::ui::TextEdit
#define STB_TEXTEDIT_STRINGLEN(obj) static_cast<int>((obj)->text.size())
#define STB_TEXTEDIT_LAYOUTROW(r, obj, n) layoutRowForLibrary(r, obj, n)
// n is the start of a row and i an offset within it; continuation bytes report 0, so the library's
// sums over bytes give text widths.
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) static_cast<float>((obj)->charWidth((n) + (i)))
#define STB_TEXTEDIT_KEYTOTEXT(k) keyToText(k)
#define STB_TEXTEDIT_GETCHAR(obj, i) ((obj)->text[static_cast<std::size_t>(i)])
#define STB_TEXTEDIT_NEWLINE '\n'
// The cast matters: std::isspace is undefined for the negative values that non-ASCII bytes have
// where char is signed.
#define STB_TEXTEDIT_IS_SPACE(ch) std::isspace(static_cast<unsigned char>(ch))
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) (obj)->eraseBytes(i, n)
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) insertForLibrary(obj, i, c, n)
#define STB_TEXTEDIT_K_SHIFT wy::ui::kLibShift
#define STB_TEXTEDIT_K_LEFT wy::ui::kLibLeft
#define STB_TEXTEDIT_K_RIGHT wy::ui::kLibRight
#define STB_TEXTEDIT_K_UP wy::ui::kLibUp
#define STB_TEXTEDIT_K_DOWN wy::ui::kLibDown
#define STB_TEXTEDIT_K_LINESTART wy::ui::kLibLineStart
#define STB_TEXTEDIT_K_LINEEND wy::ui::kLibLineEnd
#define STB_TEXTEDIT_K_TEXTSTART wy::ui::kLibTextStart
#define STB_TEXTEDIT_K_TEXTEND wy::ui::kLibTextEnd
#define STB_TEXTEDIT_K_DELETE wy::ui::kLibDelete
#define STB_TEXTEDIT_K_BACKSPACE wy::ui::kLibBackspace
#define STB_TEXTEDIT_K_UNDO wy::ui::kLibUndo
#define STB_TEXTEDIT_K_REDO wy::ui::kLibRedo
#define STB_TEXTEDIT_K_WORDLEFT wy::ui::kLibWordLeft
#define STB_TEXTEDIT_K_WORDRIGHT wy::ui::kLibWordRight
#define STB_TEXTEDIT_K_PGUP wy::ui::kLibPageUp
#define STB_TEXTEDIT_K_PGDOWN wy::ui::kLibPageDown
#define STB_TEXTEDIT_IMPLEMENTATION
#include <cctype>
#include <stb/stb_textedit.h>

namespace wy::ui {

namespace {

constexpr double kDoubleClickSeconds = 0.4;
constexpr int kDoubleClickDistance = 4; // pixels, in x and in y
constexpr int kLineHeightWithoutSkin = 16;
// Opacity of the hover outline, out of 255.
constexpr std::uint8_t kHoverAlpha = 110;
// The value of dirtyFrom_ when the cached rows match the text; no real offset reaches it.
constexpr std::size_t kClean = std::numeric_limits<std::size_t>::max();
// Measured in place of a byte that begins no valid sequence, so that such a byte still takes up
// width.
const char kReplacement[] = "\xEF\xBF\xBD";

// ASCII letters, digits and the underscore; the double-click selection uses this narrower test.
bool isWordByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
}

// Word bytes of the widget's own word erases: every non-ASCII byte counts too.
bool isEraseWordByte(char c) {
    return isWordByte(c) || static_cast<unsigned char>(c) >= 0x80;
}

// With isEraseWordByte this sorts the bytes three ways: word, separator and line feed. The line
// feed belongs to neither, which stops the Ctrl erases at the end of a line.
bool isSeparatorByte(char c) {
    return static_cast<unsigned char>(c) < 0x80 && !isWordByte(c) && c != '\n';
}

} // namespace

TextEdit::TextEdit(const std::string& initialText)
    : text(initialText), editState(std::make_unique<TextEditState>()) {
    // The 0 selects multi-line mode. The caret starts at the beginning here, whereas setText puts
    // it at the end.
    stb_textedit_initialize_state(&editState->stb, 0);
    preferredSize = {120, 80};
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Expanding;
    // Marks the whole text as not yet laid out.
    textEditedAt(0, false);
}

// Defined here because unique_ptr needs the complete TextEditState to delete it.
TextEdit::~TextEdit() = default;

// One getter shared by all editors that have none of their own; the reference lets a caller assign
// it.
std::function<std::string()>& TextEdit::defaultClipboardGetter() {
    static std::function<std::string()> getter;
    return getter;
}

std::function<void(const std::string&)>& TextEdit::defaultClipboardSetter() {
    static std::function<void(const std::string&)> setter;
    return setter;
}

// The widget's own function wins over the shared default; nullptr means that there is no clipboard
// to read. The pointer refers to the stored function, not to a copy.
const std::function<std::string()>* TextEdit::reader() const {
    if (clipboardGetter) return &clipboardGetter;
    if (defaultClipboardGetter()) return &defaultClipboardGetter();
    return nullptr;
}

const std::function<void(const std::string&)>* TextEdit::writer() const {
    if (clipboardSetter) return &clipboardSetter;
    if (defaultClipboardSetter()) return &defaultClipboardSetter();
    return nullptr;
}

int TextEdit::cursor() const {
    return editState->stb.cursor;
}

// May be greater than selectionEnd() when the selection was made backwards, so users of the pair
// take the minimum and maximum.
int TextEdit::selectionStart() const {
    return editState->stb.select_start;
}

int TextEdit::selectionEnd() const {
    return editState->stb.select_end;
}

// Drops the undo history, whose offsets refer to the old text, and puts the caret at the end. Call
// it after text has changed, since it reads the new size.
void TextEdit::resetState() {
    stb_textedit_initialize_state(&editState->stb, 0);
    const int end = static_cast<int>(text.size());
    editState->stb.cursor = end;
    editState->stb.select_start = end;
    editState->stb.select_end = end;
}

// The state is reset before the signal goes out, so listeners find a caret that fits the new text.
// The signal is sent even when the text is the same.
void TextEdit::setText(const std::string& s) {
    text = s;
    textEditedAt(0, false);
    resetState();
    textChanged.emit(text);
    update();
}

void TextEdit::appendText(const std::string& more) {
    const std::size_t at = text.size();
    text += more;
    // Reported as an append, so rows() measures only from the last row on instead of the whole
    // text. The undo history is cleared all the same.
    textEditedAt(static_cast<int>(at), true);
    resetState();
    textChanged.emit(text);
    update();
}

// Only the input handlers look at this flag; setText and appendText work regardless.
void TextEdit::setReadOnly(bool value) {
    readOnly = value;
}

// Raw removal for the library and eraseOwn: no signal, no undo record. A count that runs past the
// end is cut short by std::string::erase.
void TextEdit::eraseBytes(int at, int n) {
    if (at < 0 || n <= 0 || static_cast<std::size_t>(at) >= text.size()) return;
    text.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
    textEditedAt(at, false);
}

void TextEdit::insertBytes(int at, const char* bytes, int n) {
    if (n <= 0) return;
    // The position is brought into the text first; whether this is an append has to be decided
    // before the insertion changes the size.
    const auto where = std::min(static_cast<std::size_t>(std::max(at, 0)), text.size());
    const bool append = where == text.size();
    text.insert(where, bytes, static_cast<std::size_t>(n));
    textEditedAt(static_cast<int>(where), append);
}

// Merges edits until the next layout into the lowest offset touched. Appends at 100 and then 120
// stay an append from 100; a further edit at 40 makes it an ordinary change from 40.
void TextEdit::textEditedAt(int at, bool append) {
    const auto where = static_cast<std::size_t>(std::max(at, 0));
    if (dirtyFrom_ == kClean) {
        dirtyFrom_ = where;
        dirtyIsAppend_ = append;
    } else {
        dirtyIsAppend_ = dirtyIsAppend_ && append && where >= dirtyFrom_;
        dirtyFrom_ = std::min(dirtyFrom_, where);
    }
}

// Scaled and rounded to the nearest pixel: 5 at a scale of 1.5 is 7.5, hence 8.
int TextEdit::textMarginPixels() const {
    const float scale = skin != nullptr ? skin->uiScale : 1.0f;
    return static_cast<int>(static_cast<float>(textMargin) * scale + 0.5f);
}

// Fixes the skin, wrap width and row height that the measuring functions use. The width is kept at
// 1 or more because measureRow takes 0 to mean no wrapping.
void TextEdit::updateLayout() {
    layoutSkin = skin;
    wrapWidth = std::max(1, size.width - 2 * textMarginPixels());
    lineHeight = skin != nullptr ? skin->lineHeight() : kLineHeightWithoutSkin;
}

// Measures one row from start and returns its width and byte count. A row ends after a line feed,
// after the last space that fits, or before the character that overflows.
TextEdit::Row TextEdit::measureRow(int start) const {
    const int length = static_cast<int>(text.size());
    if (start < 0 || start >= length) return {};
    const detail::TextMeasurer measure(layoutSkin);
    int x = 0;
    int lastSpaceEnd = -1;
    int widthAtSpace = 0;
    int i = start;
    while (i < length) {
        const char byte = text[static_cast<std::size_t>(i)];
        // The line feed belongs to the row it ends but adds no width: "ab\ncd" gives a first row
        // of 3 bytes.
        if (byte == '\n') return {x, i + 1 - start};
        int n = 1;
        int w = 0;
        // Without a skin each byte has width 0, so only line feeds end a row. A stray continuation
        // byte also passes with width 0.
        if (layoutSkin != nullptr && !detail::isContinuation(static_cast<unsigned char>(byte))) {
            const int valid = detail::validSequenceLength(text, static_cast<std::size_t>(i));
            if (valid > 0) {
                n = valid;
                w = measure.charWidth(text.data() + i, static_cast<std::size_t>(n));
            } else {
                w = measure.charWidth(kReplacement, 3);
            }
        }
        // The test against start lets a character wider than the whole area still take a row, so
        // each row makes progress.
        if (wrapWidth > 0 && x + w > wrapWidth && i != start) {
            // With 10-pixel characters and a wrap width of 50, "aaa bbb" overflows at the second
            // "b"; the row goes back to the space and is 40 wide with 4 bytes.
            if (lastSpaceEnd >= 0) return {widthAtSpace, lastSpaceEnd - start};
            return {x, i - start};
        }
        x += w;
        i += n;
        if (byte == ' ') {
            lastSpaceEnd = i;
            widthAtSpace = x;
        }
    }
    return {x, i - start};
}

// Returns the cached rows, measuring again only what edits may have changed. The reference shows
// new contents after a later call that lays out again, so don't keep it across edits.
const std::vector<TextEdit::CachedRow>& TextEdit::rows() const {
    const LayoutKey key{layoutSkin,
                        wrapWidth,
                        layoutSkin != nullptr ? layoutSkin->uiScale : 0.0f,
                        layoutSkin != nullptr ? layoutSkin->pixelSize : 0,
                        layoutSkin != nullptr ? static_cast<const void*>(layoutSkin->freetypeFont) : nullptr,
                        layoutSkin != nullptr && layoutSkin->styled};
    // Any change in what the widths depend on makes all the rows stale, whatever edits were noted.
    if (!(key == rowsKey_)) {
        rowsKey_ = key;
        dirtyFrom_ = 0;
        dirtyIsAppend_ = false;
    }
    if (dirtyFrom_ == kClean) return rows_;
    // A row's end can depend on bytes of the next row (the character that overflowed), so an edit inside
    // a row lays out the row before it again; an append can only change the last row.
    const auto after =
        std::upper_bound(rows_.begin(), rows_.end(), dirtyFrom_, [](std::size_t p, const CachedRow& r) {
            return p < static_cast<std::size_t>(r.start);
        });
    // after is the first row beyond the edit, so one step back is the row that holds it. With rows
    // at 0, 10, 20 and 30, an edit at 25 restarts from 10, an append at 35 from 30.
    auto keep = static_cast<std::size_t>(after - rows_.begin());
    if (keep > 0) --keep;
    if (!dirtyIsAppend_ && keep > 0) --keep;
    int start = keep < rows_.size() ? rows_[keep].start : 0;
    // Reached only when no rows were cached; layout then starts at the beginning.
    if (keep >= rows_.size()) keep = 0, start = 0;
    rows_.resize(keep);
    const int length = static_cast<int>(text.size());
    while (start < length) {
        const Row r = measureRow(start);
        // At least one byte per row, or the loop would never end.
        const int bytes = std::max(1, r.bytes);
        rows_.push_back({start, bytes, r.width});
        start += bytes;
    }
    dirtyFrom_ = kClean;
    dirtyIsAppend_ = false;
    return rows_;
}

// The row whose bytes include p; a position on a boundary belongs to the row that starts there,
// and one past the end to the last row. -1 only when there are no rows.
int TextEdit::rowIndexOf(int p) const {
    const std::vector<CachedRow>& all = rows();
    if (all.empty()) return -1;
    const auto after =
        std::upper_bound(all.begin(), all.end(), p, [](int q, const CachedRow& r) { return q < r.start; });
    return std::max(0, static_cast<int>(after - all.begin()) - 1);
}

TextEdit::Row TextEdit::layoutRow(int start) const {
    if (start < 0 || start >= static_cast<int>(text.size())) return {};
    const int index = rowIndexOf(start);
    if (index >= 0) {
        // rows_ can be read directly because rowIndexOf has just brought it up to date.
        const CachedRow& r = rows_[static_cast<std::size_t>(index)];
        if (r.start == start) return {r.width, r.bytes};
    }
    // start lies inside a row, so no cached entry fits and the stretch is measured by itself.
    return measureRow(start);
}

// The lead byte carries the width of the whole character and its continuation bytes 0. The rules
// must agree with those of measureRow, or clicks and wrapping would disagree about where
// characters stand.
int TextEdit::charWidth(int i) const {
    if (layoutSkin == nullptr || i < 0 || static_cast<std::size_t>(i) >= text.size()) return 0;
    const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if (detail::isContinuation(byte)) return 0;
    const detail::TextMeasurer measure(layoutSkin);
    const int valid = detail::validSequenceLength(text, static_cast<std::size_t>(i));
    if (valid > 0) return measure.charWidth(text.data() + i, static_cast<std::size_t>(valid));
    return measure.charWidth(kReplacement, 3);
}

// Counts the closing line feed too; 0 for a start outside the text.
int TextEdit::rowExtent(int start) const {
    return layoutRow(start).bytes;
}

TextEdit::CaretPlace TextEdit::caretPosition() {
    updateLayout();
    // Empty text has no cached rows, and the indexing below needs at least one.
    if (text.empty()) return {0, 0, 1};
    const std::vector<CachedRow>& all = rows();
    const int length = static_cast<int>(text.size());
    // A final line feed ends the last cached row, yet the caret can stand on the line after it.
    // "ab\n" has one cached row but counts two, and a caret at 3 is on row 1 at x 0.
    const bool finalLineFeed = text.back() == '\n';
    CaretPlace place;
    place.rows = std::max(1, static_cast<int>(all.size()) + (finalLineFeed ? 1 : 0));
    const int c = std::clamp(editState->stb.cursor, 0, length);
    if (c >= length && finalLineFeed) {
        place.row = static_cast<int>(all.size());
        place.x = 0;
        return place;
    }
    // At the end of text without a final line feed the caret stays behind the last character of
    // the last row.
    const int index = c >= length ? static_cast<int>(all.size()) - 1 : rowIndexOf(c);
    const CachedRow& row = all[static_cast<std::size_t>(index)];
    place.row = index;
    const detail::TextMeasurer measure(layoutSkin);
    place.x = measure.width(
        text.substr(static_cast<std::size_t>(row.start), static_cast<std::size_t>(c - row.start)));
    return place;
}

// Scrolls by the least amount that shows the caret's row. With 16-pixel rows and 80 visible, row 7
// spans 112 to 128, so scrollY goes from 0 to 48.
void TextEdit::ensureCaretVisible() {
    const CaretPlace place = caretPosition();
    const int margin = textMarginPixels();
    const int visible = std::max(1, size.height - 2 * margin);
    const int top = place.row * lineHeight;
    if (top < scrollY)
        scrollY = top;
    else if (top + lineHeight - scrollY > visible)
        scrollY = top + lineHeight - visible;
    if (scrollY < 0) scrollY = 0;
}

// Finds the run around p as a half-open range: word bytes, or else non-word bytes within one line.
// In "foo  bar", p = 3 gives 3 to 5.
void TextEdit::wordRangeAt(int p, int& start, int& end) const {
    const int length = static_cast<int>(text.size());
    if (length == 0) {
        start = end = 0;
        return;
    }
    // A position behind the text counts as its last byte.
    const int b = std::clamp(p, 0, length - 1);
    const auto at = [&](int i) { return text[static_cast<std::size_t>(i)]; };
    if (isWordByte(at(b))) {
        start = b;
        while (start > 0 && isWordByte(at(start - 1))) --start;
        end = b + 1;
        while (end < length && isWordByte(at(end))) ++end;
        return;
    }
    // On a line feed the range may be empty, so the caller must compare start with end.
    start = b;
    while (start > 0 && !isWordByte(at(start - 1)) && at(start - 1) != '\n') --start;
    end = b;
    while (end < length && !isWordByte(at(end)) && at(end) != '\n') ++end;
}

// The order is the priority: disabled hides editing, and editing hides hover.
int TextEdit::widgetState() const {
    if (disabled) return WidgetState::Disabled;
    if (editing) return WidgetState::Focused;
    if (hovered) return WidgetState::Hover;
    return WidgetState::Normal;
}

Size TextEdit::sizeHint() {
    return preferredSize;
}

void TextEdit::resize(const Size& offered) {
    Widget::resize(offered);
    // Comes after the base call because the wrap width is worked out from size.
    updateLayout();
}

bool TextEdit::hasSelection() const {
    return editState->stb.select_start != editState->stb.select_end;
}

// The ends may be in either order and are held within the text before the copy.
std::string TextEdit::selectedBytes() const {
    const int length = static_cast<int>(text.size());
    const int lo = std::clamp(std::min(editState->stb.select_start, editState->stb.select_end), 0, length);
    const int hi = std::clamp(std::max(editState->stb.select_start, editState->stb.select_end), 0, length);
    return text.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
}

// Erases from start up to end, as one undo step, and sends textChanged itself. The undo record
// copies the bytes out of the text, so it must be made before eraseBytes.
void TextEdit::eraseOwn(int start, int end) {
    if (end <= start) return;
    STB_TexteditState& s = editState->stb;
    // Recorded as the library's own delete, so undo restores the bytes and every stored position stays
    // valid.
    stb_text_makeundo_delete(this, &s, start, end - start);
    eraseBytes(start, end - start);
    s.cursor = start;
    s.select_start = start;
    s.select_end = start;
    // Drops the column that the library remembers for Up and Down, which belonged to the old caret
    // position.
    s.has_preferred_x = 0;
    textChanged.emit(text);
}

// The signal goes out only if the length of the text changed, so plain caret moves stay silent.
void TextEdit::libraryKey(int key) {
    const std::size_t before = text.size();
    stb_textedit_key(this, &editState->stb, key);
    normalizeState();
    if (text.size() != before) textChanged.emit(text);
}

void TextEdit::normalizeState() {
    // The library leaves the ends of an empty selection where they were, even past a shortened text;
    // they mean nothing then, so they follow the caret.
    STB_TexteditState& s = editState->stb;
    const int length = static_cast<int>(text.size());
    s.cursor = std::clamp(s.cursor, 0, length);
    s.select_start = std::clamp(s.select_start, 0, length);
    s.select_end = std::clamp(s.select_end, 0, length);
    if (s.select_start == s.select_end) s.select_start = s.select_end = s.cursor;
}

// Cases that end with break scroll to the caret and redraw; those that return skip both.
void TextEdit::keyPress(const KeyEvent& event) {
    if (!focused) return;
    // Up and Down make the library ask for rows, which need the current skin and width.
    updateLayout();
    STB_TexteditState& s = editState->stb;
    const int shift = event.shift ? kLibShift : 0;
    const int length = static_cast<int>(text.size());
    switch (event.key) {
    case Key::Left:
    case Key::Right: {
        const bool left = event.key == Key::Left;
        if (event.ctrl) {
            libraryKey((left ? kLibWordLeft : kLibWordRight) | shift);
            break;
        }
        const std::size_t before = text.size();
        // The library moves by one byte, which may land inside a character, so the loops below go
        // on in the same direction to a boundary. For a two-byte character at 0, Right goes to 1
        // and then to 2.
        stb_textedit_key(this, &s, (left ? kLibLeft : kLibRight) | shift);
        const auto continuation = [&](int i) {
            return detail::isContinuation(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
        };
        const int end = static_cast<int>(text.size());
        if (left) {
            while (s.cursor > 0 && s.cursor < end && continuation(s.cursor)) --s.cursor;
        } else {
            while (s.cursor < end && continuation(s.cursor)) ++s.cursor;
        }
        // The library set the end of the selection before the correction, so it has to follow the
        // caret.
        if (event.shift) s.select_end = s.cursor;
        normalizeState();
        if (text.size() != before) textChanged.emit(text);
        break;
    }
    case Key::Up:
        libraryKey(kLibUp | shift);
        break;
    case Key::Down:
        libraryKey(kLibDown | shift);
        break;
    case Key::Home:
        libraryKey((event.ctrl ? kLibTextStart : kLibLineStart) | shift);
        break;
    case Key::End:
        libraryKey((event.ctrl ? kLibTextEnd : kLibLineEnd) | shift);
        break;
    case Key::Backspace:
    case Key::Delete: {
        if (readOnly) return;
        const bool back = event.key == Key::Backspace;
        // The library handles these cases; otherwise the widget erases by itself, since the
        // library would remove a single byte and could split a character.
        if (event.shift || hasSelection()) {
            libraryKey((back ? kLibBackspace : kLibDelete) | shift);
            break;
        }
        const int c = std::clamp(s.cursor, 0, length);
        const auto at = [&](int i) { return text[static_cast<std::size_t>(i)]; };
        if (back && c > 0) {
            int start = c - 1;
            if (event.ctrl) {
                // Directly behind a line feed Ctrl+Backspace joins the two lines and takes nothing
                // more.
                if (at(c - 1) == '\n') {
                    eraseOwn(c - 1, c);
                    break;
                }
                // Separators go first and then the word before them: in "foo bar, " with the caret
                // at the end, start moves from 9 to 7 to 4, leaving "foo ".
                start = c;
                while (start > 0 && isSeparatorByte(at(start - 1))) --start;
                while (start > 0 && isEraseWordByte(at(start - 1))) --start;
            } else {
                // Steps back to the lead byte. A UTF-8 character has at most three continuation
                // bytes, so malformed text cannot carry the loop further.
                for (int i = 0;
                     i < 3 && start > 0 && detail::isContinuation(static_cast<unsigned char>(at(start))); ++i)
                    --start;
            }
            eraseOwn(start, c);
        } else if (!back && c < length) {
            int end = c;
            // The reverse order of Ctrl+Backspace: the word and then the separators after it, so
            // "foo, bar" at 0 loses "foo, ".
            if (event.ctrl) {
                if (at(c) == '\n') {
                    end = c + 1;
                } else {
                    while (end < length && isEraseWordByte(at(end))) ++end;
                    while (end < length && isSeparatorByte(at(end))) ++end;
                }
            } else {
                // At least one byte, so that an invalid one can be deleted too.
                end = c + std::max(1, detail::validSequenceLength(text, static_cast<std::size_t>(c)));
            }
            eraseOwn(c, end);
        }
        break;
    }
    case Key::Enter:
        if (readOnly) return;
        libraryKey(kLibNewline);
        break;
    case Key::Escape:
        focused = false;
        focusOut();
        return;
    // Returns without scrolling: the caret goes to the end, but the view stays where it is.
    case Key::KeyA:
        if (!event.ctrl) return;
        s.select_start = 0;
        s.select_end = length;
        s.cursor = length;
        update();
        return;
    // Copying is allowed in a read-only editor, and it changes nothing that needs a redraw.
    case Key::KeyC:
        if (event.ctrl && hasSelection()) {
            if (const auto* write = writer(); write != nullptr) (*write)(selectedBytes());
        }
        return;
    case Key::KeyV: {
        if (!event.ctrl || readOnly) return;
        const auto* read = reader();
        if (read == nullptr) break;
        const std::string pasted = (*read)();
        if (!pasted.empty()) {
            // Replaces the selection, if there is one, with the pasted bytes.
            stb_textedit_paste(this, &s, pasted.data(), static_cast<int>(pasted.size()));
            normalizeState();
            textChanged.emit(text);
        }
        break;
    }
    case Key::KeyX:
        if (!event.ctrl || readOnly || !hasSelection()) return;
        // The bytes must be copied first, because the cut removes them.
        if (const auto* write = writer(); write != nullptr) (*write)(selectedBytes());
        stb_textedit_cut(this, &s);
        normalizeState();
        textChanged.emit(text);
        break;
    case Key::KeyZ:
    case Key::KeyY:
        if (!event.ctrl || readOnly) return;
        stb_textedit_key(this, &s, event.key == Key::KeyZ ? kLibUndo : kLibRedo);
        normalizeState();
        // Sent even when there was nothing to undo or redo.
        textChanged.emit(text);
        break;
    default:
        return;
    }
    ensureCaretVisible();
    update();
}

void TextEdit::textInput(const TextInputEvent& event) {
    if (!focused || readOnly) return;
    const std::uint32_t u = event.codepoint;
    // Control characters are refused except the tab; line feeds arrive through Key::Enter instead.
    if ((u < 32 && u != '\t') || u == 127) return;
    updateLayout();
    // The library has no text-input call: a paste of the bytes is one undo step replacing the selection.
    const std::string bytes = detail::encodeUtf8(u);
    stb_textedit_paste(this, &editState->stb, bytes.data(), static_cast<int>(bytes.size()));
    normalizeState();
    textChanged.emit(text);
    ensureCaretVisible();
    update();
}

// Places the caret, or selects the run under it on a double click. Without a skin there are no
// character widths to test against.
void TextEdit::mousePress(const MouseEvent& event) {
    if (event.button != 0 || skin == nullptr) return;
    updateLayout();
    const bool twice = event.time - lastClickTime < kDoubleClickSeconds &&
                       std::abs(event.pos.x - lastClickX) <= kDoubleClickDistance;
    // Kept for the vertical check further down, since lastClickY is overwritten here.
    const int previousY = lastClickY;
    lastClickX = event.pos.x;
    lastClickY = event.pos.y;
    lastClickTime = event.time;
    const int margin = textMarginPixels();
    // Turns window coordinates into text coordinates. With the widget at y 100, a margin of 4 and
    // scrollY 32, a click at 120 becomes 48, the top of row 3 when rows are 16 high.
    stb_textedit_click(this, &editState->stb, static_cast<float>(event.pos.x - (pos.x + margin)),
                       static_cast<float>(event.pos.y - (pos.y + margin) + scrollY));
    normalizeState();
    if (twice && std::abs(event.pos.y - previousY) <= kDoubleClickDistance && !event.shift) {
        int start = 0;
        int end = 0;
        // The click above has already put the caret under the pointer, so its position names the
        // run.
        wordRangeAt(editState->stb.cursor, start, end);
        if (start < end) {
            editState->stb.select_start = start;
            editState->stb.select_end = end;
            editState->stb.cursor = end;
            // Otherwise a small movement before the button is released would replace the selected
            // run.
            dragging = false;
            update();
            return;
        }
    }
    dragging = true;
    ensureCaretVisible();
    update();
}

// Extends the selection while the button is held. A pointer outside the area scrolls the view,
// because the caret is kept visible.
void TextEdit::mouseMove(const MouseEvent& event) {
    if (!dragging || skin == nullptr) return;
    updateLayout();
    const int margin = textMarginPixels();
    stb_textedit_drag(this, &editState->stb, static_cast<float>(event.pos.x - (pos.x + margin)),
                      static_cast<float>(event.pos.y - (pos.y + margin) + scrollY));
    normalizeState();
    ensureCaretVisible();
    update();
}

void TextEdit::mouseRelease(const MouseEvent&) {
    dragging = false;
}

void TextEdit::enter(const Pos&) {
    hovered = true;
    update();
}

void TextEdit::leave(const Pos&) {
    hovered = false;
    update();
}

// focused lets keys through and hasFocus drives the frame in paint, but editing starts here only
// if focusState is 1 or 2; otherwise activate() has to switch it on.
void TextEdit::focusIn() {
    focused = true;
    hasFocus = true;
    editing = focusState == 1 || focusState == 2;
    update();
}

// Also called by keyPress for Escape. It ends a drag as well, so later mouse moves leave the
// selection alone.
void TextEdit::focusOut() {
    hasFocus = false;
    focused = false;
    editing = false;
    dragging = false;
    update();
}

bool TextEdit::canNavigate(int) {
    return editing;
}

// While editing, the directions 1 to 4 act as the arrow keys and move the caret. Others are
// reported as handled but do nothing; outside editing the event is refused.
bool TextEdit::navigate(const NavigationEvent& event) {
    if (!editing) return false;
    KeyEvent key;
    switch (event.direction) {
    case 1:
        key.key = Key::Up;
        break;
    case 2:
        key.key = Key::Down;
        break;
    case 3:
        key.key = Key::Left;
        break;
    case 4:
        key.key = Key::Right;
        break;
    default:
        return true;
    }
    keyPress(key);
    return true;
}

// Switches editing on and off, so a second call leaves the editor again.
bool TextEdit::activate() {
    if (disabled) return false;
    editing = !editing;
    update();
    return true;
}

// false tells the caller that there was no editing to end.
bool TextEdit::cancel() {
    if (!editing) return false;
    editing = false;
    update();
    return true;
}

bool TextEdit::wantsTextInput() {
    return editing;
}

bool TextEdit::acceptsFocus() {
    return !disabled;
}

// Draws from back to front: the background, then for each row its selection and text, then the
// caret, and last the frame or outline around the widget.
void TextEdit::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    updateLayout();
    const int state = widgetState();
    skin->drawTextEdit(renderer, pos, size, state);
    // A skin without a style for "TextEdit" falls back to the one for "LineEdit".
    const Color color =
        skin->textColor(skin->hasStyle("TextEdit") ? "TextEdit" : "LineEdit", state, std::string());
    const int margin = textMarginPixels();
    const int x0 = pos.x + margin;
    const int y0 = pos.y + margin;
    const int areaWidth = std::max(1, size.width - 2 * margin);
    const int visible = std::max(1, size.height - 2 * margin);
    renderer.pushClip(x0, y0, areaWidth, visible);
    const std::vector<CachedRow>& all = rows();
    // Kept at 1 or more because the scroll offset is divided by it.
    const int lh = std::max(1, lineHeight);
    const int lo = std::min(selectionStart(), selectionEnd());
    const int hi = std::max(selectionStart(), selectionEnd());
    const detail::TextMeasurer measure(skin);
    const auto widthOf = [&](int from, int to) {
        if (to <= from) return 0;
        return measure.width(
            text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    };
    constexpr int kLeft = 0;
    constexpr int kMiddle = 1;
    // Rows above the view are skipped by index: every row is lineHeight high.
    const std::size_t first = static_cast<std::size_t>(std::max(0, scrollY / lh - 1));
    for (std::size_t i = first; i < all.size(); ++i) {
        const CachedRow& row = all[i];
        // 64 bits, because the row index times the height can exceed an int in a very long text.
        const std::int64_t top = std::int64_t{y0} + static_cast<std::int64_t>(i) * lh - scrollY;
        if (top > y0 + visible) break;
        if (top + lh < y0) continue;
        const int rowEnd = row.start + row.bytes;
        // The line feed is neither drawn nor measured.
        const int visibleEnd = text[static_cast<std::size_t>(rowEnd - 1)] == '\n' ? rowEnd - 1 : rowEnd;
        const auto rowTop = static_cast<float>(top);
        if (editing && lo < hi) {
            // The part of the selection that falls in this row.
            const int a = std::max(lo, row.start);
            const int b = std::min(hi, rowEnd);
            if (a < b) {
                // At least 2 pixels wide, plus a third of the row height when the line feed is
                // selected, so a selected empty line can be seen: 2 + 6 = 8 for a height of 18.
                int w = std::max(2, widthOf(a, std::min(b, visibleEnd)));
                if (b > visibleEnd) w += lh / 3;
                renderer.fillRect(packColor(skin->colors.selection),
                                  static_cast<float>(x0 + widthOf(row.start, a)), rowTop,
                                  static_cast<float>(w), static_cast<float>(lh));
            }
        }
        if (visibleEnd > row.start) {
            skin->drawText(renderer, {x0, static_cast<int>(top + lh / 2)},
                           text.substr(static_cast<std::size_t>(row.start),
                                       static_cast<std::size_t>(visibleEnd - row.start)),
                           kLeft, kMiddle, color);
        }
    }
    if (editing && !readOnly) {
        // The layout has not changed since rows() was called above, so the caret matches the rows
        // just drawn.
        const CaretPlace place = caretPosition();
        // The caret is 2 pixels taller than a capital letter and centred in its row: a capital of
        // 10 in a row of 20 gives 12, starting 4 below the top.
        const int capital = skin->capitalBottom() - skin->capitalTop();
        renderer.fillRect(packColor(color), static_cast<float>(x0 + place.x),
                          static_cast<float>(y0 + place.row * lh + (lh - (capital + 2)) / 2 - scrollY), 1.0f,
                          static_cast<float>(capital + 2));
    }
    // Must come before the return below, or the clip would stay in force; the frame also lies
    // outside the clipped area.
    renderer.popClip();
    if (editing) return;
    const float scale = skin->uiScale;
    // The focus frame takes precedence over the hover outline, and neither is drawn while editing.
    if (hasFocus && (focusState == 2 || focusState == 3)) {
        drawFrame(renderer, skin, pos, size);
    } else if (hovered) {
        // A copy, so lowering the alpha leaves the skin's own colour as it is.
        Color outline = skin->colors.selection;
        outline.a = kHoverAlpha;
        renderer.strokeRoundedRect(packColor(outline), static_cast<float>(pos.x), static_cast<float>(pos.y),
                                   static_cast<float>(size.width), static_cast<float>(size.height),
                                   4.0f * scale, std::max(scale, 1.0f));
    }
}

} // namespace wy::ui
