/*
 * Edits one line of UTF-8 text: keys, typed characters, mouse and clipboard change the text, the
 * cursor and the selection, and paint shows the result. cursorPosition and selectionAnchor are
 * byte offsets into text; the selection lies between them in either order, and an anchor of -1
 * means there is none. Edits are reported through textChanged, commits through editingFinished.
 * scrollOffset is the pixel shift that keeps the cursor between the margins, and it has to be
 * recomputed by ensureCursorVisible after the cursor moves. Positions map to pixels by measuring
 * text prefixes with the skin, so without a skin widths are 0 and nothing is painted.
 */
#include "wyui/line_edit.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "text_util.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr const char* kRole = "LineEdit";
constexpr double kDoubleClickSeconds = 0.4;
constexpr int kDoubleClickDistance = 3; // pixels, horizontal only
constexpr int kHintWidth = 120;
constexpr int kHintHeightWithoutSkin = 21;
constexpr std::uint8_t kPlaceholderAlpha = 128;
constexpr std::uint8_t kHoverAlpha = 110;

// Bytes from 0x80 up count as word bytes, so word movement does not stop inside a multi-byte UTF-8
// character.
bool isWordByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
           b == '_';
}

float scaleOf(const Skin* skin) {
    return skin != nullptr ? skin->uiScale : 1.0f;
}

} // namespace

LineEdit::LineEdit() {
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Fixed;
}

LineEdit::~LineEdit() = default;

// One getter shared by the fields that have none of their own. The reference is writable, so
// assigning to it installs the default; the local static exists from the first call on.
std::function<std::string()>& LineEdit::defaultClipboardGetter() {
    static std::function<std::string()> getter;
    return getter;
}

std::function<void(const std::string&)>& LineEdit::defaultClipboardSetter() {
    static std::function<void(const std::string&)> setter;
    return setter;
}

// The field's own getter wins over the shared default. The pointer refers to the stored function,
// not to a copy, and is null when neither is set.
const std::function<std::string()>* LineEdit::reader() const {
    if (clipboardGetter) return &clipboardGetter;
    if (defaultClipboardGetter()) return &defaultClipboardGetter();
    return nullptr;
}

const std::function<void(const std::string&)>* LineEdit::writer() const {
    if (clipboardSetter) return &clipboardSetter;
    if (defaultClipboardSetter()) return &defaultClipboardSetter();
    return nullptr;
}

void LineEdit::setText(const std::string& s) {
    // A cut inside a multi-byte character would leave broken text behind.
    text = s.substr(0, detail::boundaryAtOrBelow(s, maxLength));
    selectionAnchor = -1;
    // The cursor keeps its offset where it can: 8 stays 8 in a longer text and becomes 3 when the
    // new text is "abc".
    cursorPosition = std::min(cursorPosition, static_cast<std::int32_t>(text.size()));
    ensureCursorVisible();
    textChanged.emit(text);
    update();
}

void LineEdit::selectAll() {
    if (text.empty()) {
        cursorPosition = 0;
        selectionAnchor = -1;
        return;
    }
    selectionAnchor = 0;
    cursorPosition = static_cast<std::int32_t>(text.size());
    ensureCursorVisible();
}

bool LineEdit::hasSelection() const {
    // An anchor equal to the cursor is an empty selection: extending from 3 to 4 and back leaves
    // both at 3, and nothing counts as selected.
    return selectionAnchor != -1 && selectionAnchor != cursorPosition;
}

// Start and length in bytes, whichever way the selection was made: anchor 7 and cursor 2 give {2,
// 5}. A start of -1 means no selection.
std::pair<int, int> LineEdit::selection() const {
    if (!hasSelection()) return {-1, 0};
    const int start = std::min(selectionAnchor, cursorPosition);
    return {start, std::max(selectionAnchor, cursorPosition) - start};
}

std::string LineEdit::selectedText() const {
    const auto [start, length] = selection();
    if (start < 0 || static_cast<std::size_t>(start) >= text.size()) return {};
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

void LineEdit::setCursorPosition(int pos, bool extend) {
    pos = std::clamp(pos, 0, static_cast<int>(text.size()));
    if (extend) {
        // The first extending move pins the anchor at the old cursor, so this must come before
        // cursorPosition is overwritten; later extending moves keep that anchor.
        if (selectionAnchor == -1) selectionAnchor = cursorPosition;
    } else {
        selectionAnchor = -1;
    }
    cursorPosition = pos;
}

// Emits nothing: callers that go on to insert can then report removal and insertion with one
// textChanged, and the others emit it themselves.
void LineEdit::removeSelectedText() {
    if (!hasSelection()) return;
    const auto [start, length] = selection();
    // std::string::erase throws when its start lies past the end, so the start is limited to the
    // text's size.
    const auto from = std::min(static_cast<std::size_t>(start), text.size());
    text.erase(from, static_cast<std::size_t>(length));
    cursorPosition = static_cast<std::int32_t>(from);
    selectionAnchor = -1;
    ensureCursorVisible();
}

void LineEdit::emitTextChanged() {
    textChanged.emit(text);
}

int LineEdit::textMarginPixels() const {
    // Rounded to the nearest pixel: a margin of 3 at scale 1.5 is 4.5, plus 0.5 gives 5.
    return static_cast<int>(static_cast<float>(textMargin) * scaleOf(skin) + 0.5f);
}

// Pixel width of the first n bytes; an n beyond the text measures the whole text.
int LineEdit::textWidth(int n) const {
    if (skin == nullptr || n <= 0) return 0;
    return skin->textWidth(text.substr(0, std::min(static_cast<std::size_t>(n), text.size())));
}

// Scrolls by the least amount that shows the cursor. With 100 pixels available and offset 0, a
// cursor at 130 sets the offset to 30, which puts it at the right edge; going back to 20 then sets
// it to 20, the left edge. A cursor already in view leaves the offset alone.
void LineEdit::ensureCursorVisible() {
    const int available = size.width - 2 * textMarginPixels();
    if (available <= 0) {
        scrollOffset = 0;
        return;
    }
    const int x = textWidth(cursorPosition);
    const int d = x - scrollOffset;
    if (d > available)
        scrollOffset = x - available;
    else if (d < 0)
        scrollOffset = x;
    if (scrollOffset < 0) scrollOffset = 0;
}

// Skips the gap to the left first, then the word before it, and so lands on a word's start: in
// "foo bar  " from 9 to 7 and on to 4.
int LineEdit::previousWordBoundary(int c) const {
    c = std::clamp(c, 0, static_cast<int>(text.size()));
    while (c > 0 && !isWordByte(text[static_cast<std::size_t>(c - 1)])) --c;
    while (c > 0 && isWordByte(text[static_cast<std::size_t>(c - 1)])) --c;
    return c;
}

// The loops run in the opposite order to previousWordBoundary, word first and gap second, so this
// too stops at a word's start: in "foo bar" from 1 to 3 and on to 4.
int LineEdit::nextWordBoundary(int c) const {
    const int length = static_cast<int>(text.size());
    c = std::clamp(c, 0, length);
    while (c < length && isWordByte(text[static_cast<std::size_t>(c)])) ++c;
    while (c < length && !isWordByte(text[static_cast<std::size_t>(c)])) ++c;
    return c;
}

// Finds the run of like bytes, word or non-word, around p; end is exclusive. In "ab  cd", p = 2
// gives the two spaces, 2 to 4.
void LineEdit::wordRangeAt(int p, int& start, int& end) const {
    const int length = static_cast<int>(text.size());
    if (length == 0) {
        start = end = 0;
        return;
    }
    p = std::clamp(p, 0, length);
    // At the end of the text there is no byte to the right, so the last one decides.
    const int probe = p < length ? p : p - 1;
    const bool word = isWordByte(text[static_cast<std::size_t>(probe)]);
    start = probe;
    while (start > 0 && isWordByte(text[static_cast<std::size_t>(start - 1)]) == word) --start;
    end = probe + 1;
    while (end < length && isWordByte(text[static_cast<std::size_t>(end)]) == word) ++end;
}

// Turns a widget-relative x into the nearest cursor offset by measuring the prefix at each step.
// For a target of 12 and prefix widths 0, 8 and 15 the distances are 12, 4 and 3, so the third
// wins.
int LineEdit::positionAt(int localX) const {
    if (skin == nullptr) return 0;
    // Undoes the shift paint applies when it places the text: add the scroll, take off the margin.
    const int target = localX + scrollOffset - textMarginPixels();
    const int length = static_cast<int>(text.size());
    const detail::TextMeasurer measure(skin);
    int best = 0;
    int bestDistance = std::abs(target);
    for (int c = 0; c < length;) {
        c = detail::stepRight(text, c);
        const int distance = std::abs(measure.width(text.substr(0, static_cast<std::size_t>(c))) - target);
        // Strictly smaller, so a tie keeps the earlier offset: halfway across an 8-pixel
        // character, the cursor goes in front of it.
        if (distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

// The order is the priority: a field being edited under the mouse pointer is drawn as focused, not
// as hovered.
int LineEdit::widgetState() const {
    if (disabled) return WidgetState::Disabled;
    if (editing) return WidgetState::Focused;
    if (hovered) return WidgetState::Hover;
    return WidgetState::Normal;
}

Size LineEdit::sizeHint() {
    return {kHintWidth, skin != nullptr ? skin->lineEditHeight() : kHintHeightWithoutSkin};
}

void LineEdit::resize(const Size& offered) {
    // Overwritten on each resize, so a preferredSize set from outside does not last; the height
    // follows the current skin.
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void LineEdit::moveTo(int t, bool shift) {
    setCursorPosition(t, shift);
}

// Needs 0 <= start <= end and start within the text. Unlike removeSelectedText it emits
// textChanged itself.
void LineEdit::eraseRange(int start, int end) {
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    cursorPosition = start;
    selectionAnchor = -1;
    textChanged.emit(text);
}

void LineEdit::paste() {
    const std::function<std::string()>* read = reader();
    if (read == nullptr) {
        selectionAnchor = -1;
        return;
    }
    std::string s = (*read)();
    // Line breaks become spaces to keep the text on one line; a "\r\n" pair turns into two spaces.
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    const bool removed = hasSelection();
    // Before the length check, so the replaced bytes make room for the pasted ones, and before the
    // insertion, which uses the cursor this leaves behind.
    removeSelectedText();
    if (text.size() + s.size() > maxLength) {
        // The inner min keeps the unsigned subtraction from wrapping when the text is already
        // longer than maxLength. With maxLength 10 and 8 bytes left in the text, a paste of 5 is
        // cut to at most 2.
        const std::size_t room = maxLength - std::min<std::size_t>(text.size(), maxLength);
        s.resize(detail::boundaryAtOrBelow(s, room));
    }
    if (!s.empty()) {
        text.insert(static_cast<std::size_t>(cursorPosition), s);
        cursorPosition += static_cast<std::int32_t>(s.size());
        textChanged.emit(text);
    } else if (removed) {
        // Owners mirror the text through the signal.
        textChanged.emit(text);
    }
    selectionAnchor = -1;
}

void LineEdit::keyPress(const KeyEvent& event) {
    const int length = static_cast<int>(text.size());
    // The offset the cases below work from; clamped because the step and erase calls index the
    // text with it.
    const int c = std::clamp(cursorPosition, 0, length);
    const bool shift = event.shift;
    switch (event.key) {
    case Key::Left:
        moveTo(event.ctrl ? previousWordBoundary(c) : detail::stepLeft(text, c), shift);
        break;
    case Key::Right:
        moveTo(event.ctrl ? nextWordBoundary(c) : detail::stepRight(text, c), shift);
        break;
    case Key::Home:
        moveTo(0, shift);
        break;
    case Key::End:
        moveTo(length, shift);
        break;
    case Key::Backspace:
        // A selection takes precedence over Ctrl: either way just the selected bytes go.
        if (hasSelection()) {
            removeSelectedText();
            textChanged.emit(text);
        } else if (event.ctrl) {
            const int start = previousWordBoundary(c);
            // At the start of the text there is nothing to erase, so no textChanged goes out.
            if (start < c) eraseRange(start, c);
        } else if (c > 0) {
            eraseRange(detail::stepLeft(text, c), c);
        }
        break;
    case Key::Delete:
        if (hasSelection()) {
            removeSelectedText();
            textChanged.emit(text);
        } else if (event.ctrl) {
            const int end = nextWordBoundary(c);
            if (end > c) eraseRange(c, end);
        } else if (c < length) {
            eraseRange(c, detail::stepRight(text, c));
        }
        break;
    case Key::Enter:
        editingFinished.emit(text);
        // Cleared before focusOut, which would otherwise emit editingFinished a second time.
        commitPending = false;
        focusOut();
        break;
    case Key::Escape:
        selectionAnchor = -1;
        // Makes focusOut leave without emitting editingFinished. The text itself is not rolled
        // back; edits made so far stay.
        commitPending = false;
        focusOut();
        break;
    case Key::KeyA:
        if (event.ctrl) {
            if (text.empty()) {
                cursorPosition = 0;
                selectionAnchor = -1;
            } else {
                selectionAnchor = 0;
                cursorPosition = length;
            }
        }
        break;
    case Key::KeyC:
        if (event.ctrl) {
            if (const auto* write = writer(); write != nullptr && hasSelection()) (*write)(selectedText());
            return; // the only key that leaves the scroll alone
        }
        break;
    case Key::KeyV:
        if (event.ctrl) paste();
        break;
    case Key::KeyX:
        if (event.ctrl && hasSelection()) {
            if (const auto* write = writer(); write != nullptr) (*write)(selectedText());
            removeSelectedText();
            textChanged.emit(text);
        }
        break;
    default:
        break;
    }
    ensureCursorVisible();
}

void LineEdit::textInput(const TextInputEvent& event) {
    const std::uint32_t u = event.codepoint;
    // Control codes are dropped before the selection is touched, so they cannot delete it.
    if (u < 32 || u == 127) return;
    const bool removed = hasSelection();
    removeSelectedText();
    const std::string bytes = detail::encodeUtf8(u);
    // Measured after the selection is gone: in a full field of 10 bytes with 3 selected, a 2-byte
    // character gives 7 + 2 = 9 and fits.
    if (text.size() + bytes.size() <= maxLength) {
        text.insert(static_cast<std::size_t>(cursorPosition), bytes);
        cursorPosition += static_cast<std::int32_t>(bytes.size());
        selectionAnchor = -1;
        ensureCursorVisible();
        textChanged.emit(text);
    } else if (removed) {
        // The character did not fit, but the selection was removed all the same, and listeners
        // have to learn of that.
        textChanged.emit(text);
    }
}

void LineEdit::mousePress(const MouseEvent& event) {
    if (event.button != 0) return;
    const int p = positionAt(event.pos.x - pos.x);
    // Must be worked out before the two fields below are overwritten, or the click would be
    // compared with itself. A second press 0.3 seconds later and 2 pixels away counts; one 4
    // pixels away does not.
    const bool twice = event.time - lastClickTime < kDoubleClickSeconds &&
                       std::abs(event.pos.x - lastClickX) <= kDoubleClickDistance;
    lastClickX = event.pos.x;
    lastClickTime = event.time;
    if (event.shift) {
        if (selectionAnchor == -1) selectionAnchor = cursorPosition;
        cursorPosition = p;
    } else if (twice) {
        int start = 0;
        int end = 0;
        wordRangeAt(p, start, end);
        cursorPosition = end;
        selectionAnchor = start;
        // Otherwise moving the mouse with the button still down would replace the word selection.
        dragging = false;
    } else {
        cursorPosition = p;
        // A plain click selects nothing. The press position waits in dragAnchor, and mouseMove
        // turns it into the anchor once the mouse moves.
        selectionAnchor = -1;
        dragAnchor = p;
        dragging = true;
    }
    ensureCursorVisible();
}

void LineEdit::mouseMove(const MouseEvent& event) {
    if (!dragging) return;
    if (selectionAnchor == -1) selectionAnchor = dragAnchor;
    cursorPosition = positionAt(event.pos.x - pos.x);
    ensureCursorVisible();
}

void LineEdit::mouseRelease(const MouseEvent&) {
    dragging = false;
}

void LineEdit::enter(const Pos&) {
    hovered = true;
    update();
}

void LineEdit::leave(const Pos&) {
    hovered = false;
    update();
}

void LineEdit::focusIn() {
    commitPending = true;
    hasFocus = true;
    // With other focusState values the field has focus but is not edited until activate switches
    // editing on.
    editing = focusState == 1 || focusState == 2;
}

// Emits just when a commit is pending: focusIn sets the flag, Enter and Escape clear it
// beforehand.
void LineEdit::focusOut() {
    if (commitPending) editingFinished.emit(text);
    commitPending = false;
    editing = false;
    hasFocus = false;
}

bool LineEdit::canNavigate(int) {
    return editing;
}

// While editing, directions 1 to 4 become Home, End, Left and Right and go through keyPress, so
// cursor and scroll follow the keyboard's rules. Other directions are consumed without effect.
bool LineEdit::navigate(const NavigationEvent& event) {
    if (!editing) return false;
    KeyEvent key;
    switch (event.direction) {
    case 1:
        key.key = Key::Home;
        break;
    case 2:
        key.key = Key::End;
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

// Toggles editing; switching it off commits the text through editingFinished.
bool LineEdit::activate() {
    if (disabled) return false;
    // Slots may destroy the field's owner.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    editing = !editing;
    if (!editing) editingFinished.emit(text);
    update();
    return true;
}

bool LineEdit::cancel() {
    if (!editing) return false;
    // Keeps the field alive through the emission, since update() runs after it. The pointer is
    // null, and holds nothing, when no shared pointer owns the field.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    editing = false;
    // Ends editing with the text as it stands: earlier edits are kept and reported.
    editingFinished.emit(text);
    update();
    return true;
}

bool LineEdit::wantsTextInput() {
    return editing;
}

bool LineEdit::acceptsFocus() {
    return !disabled;
}

void LineEdit::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    const int state = widgetState();
    skin->drawLineEdit(renderer, pos, size, state);
    const Color color = skin->textColor(kRole, state, styleKey(kRole));
    const int margin = textMarginPixels();
    // Where the text's first byte is drawn; cursor and selection offsets are added to it, so the
    // three scroll together.
    const int x0 = pos.x + margin - scrollOffset;
    const int yc = pos.y + size.height / 2;
    const int capital = skin->capitalBottom() - skin->capitalTop();
    // Scrolled text reaches beyond the field, so text, selection and cursor are clipped to the
    // space between the margins. The outlines further down need the full rectangle and are drawn
    // after popClip.
    renderer.pushClip(pos.x + margin, pos.y, size.width - 2 * margin, size.height);
    if (editing && hasSelection()) {
        const auto [start, length] = selection();
        const int left = textWidth(start);
        const int right = textWidth(start + length);
        // Filled before the text so that the text lies on top. The bar is 4 pixels taller than a
        // capital: with capital 10 it is 14 high and starts 7 above the centre.
        renderer.fillRect(packColor(skin->colors.selection), static_cast<float>(x0 + left),
                          static_cast<float>(yc - (capital + 4) / 2), static_cast<float>(right - left),
                          static_cast<float>(capital + 4));
    }
    constexpr int kLeft = 0;
    constexpr int kMiddle = 1;
    if (!editing && text.empty() && !placeholderText.empty()) {
        Color faded = color;
        faded.a = kPlaceholderAlpha;
        skin->drawText(renderer, {x0, yc}, placeholderText, kLeft, kMiddle, faded);
    } else {
        skin->drawText(renderer, {x0, yc}, text, kLeft, kMiddle, color);
    }
    // The cursor and the selection bar exclude each other: a selection shows no cursor line.
    if (editing && !hasSelection()) {
        renderer.fillRect(packColor(color), static_cast<float>(x0 + textWidth(cursorPosition)),
                          static_cast<float>(yc - (capital + 2) / 2), 1.0f, static_cast<float>(capital + 2));
    }
    renderer.popClip();
    if (editing) return;
    const float scale = skin->uiScale;
    if (hasFocus && (focusState == 2 || focusState == 3)) {
        drawFrame(renderer, skin, pos, size);
    } else if (hovered) {
        Color outline = skin->colors.selection;
        outline.a = kHoverAlpha;
        // The line scales with the skin but stays at least 1 pixel wide when the scale is below 1.
        renderer.strokeRoundedRect(packColor(outline), static_cast<float>(pos.x), static_cast<float>(pos.y),
                                   static_cast<float>(size.width), static_cast<float>(size.height),
                                   4.0f * scale, std::max(scale, 1.0f));
    }
}

} // namespace wy::ui
