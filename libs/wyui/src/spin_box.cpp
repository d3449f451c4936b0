/*
 * Keeps an integer inside a range and lets the user change it by typing, arrow keys, wheel,
 * buttons or navigation events. Two states coexist: value, the committed number, and editText, the
 * typed digits, which run apart from it only while editing is set. ensureEditing() opens an edit,
 * key, text and mouse handlers change the buffer, and commitEdit() parses it back into value
 * through setValue(), which clamps and emits valueChanged. Stepping commits open text first. Caret
 * and selection are indexes into editText, without prefix or suffix, and the mouse code and
 * paint() share one text measurement, so clicks and drawing agree.
 */
#include "wyui/spin_box.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr const char* kRole = "SpinBox";
constexpr double kDoubleClickSeconds = 0.4;
constexpr int kDoubleClickDistance = 3; // pixels, horizontal only
constexpr int kDefaultButtonWidth = 16; // style units
constexpr int kMinimumButtonWidth = 14; // pixels
constexpr int kTextInset = 6;           // style units
constexpr int kHintPadding = 12;        // style units
// Inserting is allowed while the buffer holds at most this many characters, so typed or pasted
// text can reach 12.
constexpr std::size_t kMaxBufferBeforeInsert = 11;
// Parsed magnitudes stop here. The cap fits in an int with either sign, so the cast in
// commitEdit() loses nothing, and 10 times the cap plus a digit is far inside 64 bits.
constexpr std::int64_t kSaturation = 1000000000;
constexpr int kPageStep = 10;

// The right and bottom edges are outside, so rectangles that touch never both claim a point: the
// row where the two buttons meet belongs to the lower one.
bool inside(const Rect& r, Pos p) {
    return p.x >= r.x && p.y >= r.y && p.x - r.x < r.width && p.y - r.y < r.height;
}

// Rounds to the nearest pixel, halves away from zero: 6 units at scale 1.25 make 7.5 and give 8.
int scaled(int units, float scale) {
    return static_cast<int>(std::lroundf(static_cast<float>(units) * scale));
}

} // namespace

SpinBox::SpinBox() {
    horizontalPolicy = SizePolicy::Preferred;
    verticalPolicy = SizePolicy::Fixed;
}

SpinBox::~SpinBox() = default;

// One getter is shared by all spin boxes and created on first call. It is empty until assigned, so
// callers test it before calling.
std::function<std::string()>& SpinBox::defaultClipboardGetter() {
    static std::function<std::string()> getter;
    return getter;
}

std::function<void(const std::string&)>& SpinBox::defaultClipboardSetter() {
    static std::function<void(const std::string&)> setter;
    return setter;
}

// The signal goes out only on a real change, and last, so handlers already see the new value.
// During an edit the typed text is left alone.
void SpinBox::setValue(int v) {
    const int clamped = std::max(std::min(v, maximum), minimum);
    if (clamped == value) {
        if (!editing) syncEditText();
        return;
    }
    value = clamped;
    if (!editing) syncEditText();
    valueChanged.emit(value);
}

// The limits may come in either order. Setting the current value again pulls it into the new
// range, and the layout is invalidated because sizeHint() measures both limits.
void SpinBox::setRange(int a, int b) {
    minimum = std::min(a, b);
    maximum = std::max(a, b);
    setValue(value);
    invalidateLayout();
}

void SpinBox::setMinimum(int m) {
    minimum = m;
    // A minimum above the maximum drags the maximum along, which keeps the range ordered: 0 to 10
    // with a new minimum of 20 becomes 20 to 20, and value follows to 20.
    maximum = std::max(maximum, m);
    setValue(value);
    invalidateLayout();
}

void SpinBox::setMaximum(int m) {
    maximum = m;
    minimum = std::min(minimum, m);
    setValue(value);
    invalidateLayout();
}

void SpinBox::stepBy(int n) {
    // A zero step stops here because stepValue() would otherwise close an open edit.
    if (n == 0) return;
    stepValue(n);
}

void SpinBox::stepValue(int n) {
    // Typed text is committed first, so the step starts from what the user sees: with 42 typed and
    // not yet committed, one step up gives 43.
    if (editing) commitEdit();
    // 64 bits: n × singleStep and the wrap length both reach past int32.
    const std::int64_t t = std::int64_t{n} * singleStep + value;
    std::int64_t next = 0;
    if (wrapping) {
        const std::int64_t length = std::int64_t{maximum} - minimum + 1;
        // The remainder takes the sign of the dividend, so a step below the minimum needs the
        // length added back. With a range of 0 to 9, stepping down from 0 gives t = -1, r = -1,
        // then 9, and next is 9.
        std::int64_t r = (t - minimum) % length;
        if (r < 0) r += length;
        next = minimum + r;
    } else {
        next = std::clamp<std::int64_t>(t, minimum, maximum);
    }
    setValue(static_cast<int>(next));
}

bool SpinBox::hasSelection() const {
    // An anchor of -1 means no selection was started; an anchor equal to the caret is an empty
    // selection and counts as none.
    return selectionAnchor != -1 && selectionAnchor != cursorPosition;
}

void SpinBox::selectWholeBuffer() {
    cursorPosition = static_cast<std::int32_t>(editText.size());
    selectionAnchor = editText.empty() ? -1 : 0;
}

void SpinBox::selectAll() {
    ensureEditing();
    selectWholeBuffer();
}

std::pair<int, int> SpinBox::selection() const {
    // A start of -1 marks the absence of a selection. Otherwise the start is the smaller end,
    // whichever way the selection was made.
    if (!hasSelection()) return {-1, 0};
    const int start = std::min(selectionAnchor, cursorPosition);
    return {start, std::max(selectionAnchor, cursorPosition) - start};
}

std::string SpinBox::selectedText() const {
    const auto [start, length] = selection();
    if (start < 0 || static_cast<std::size_t>(start) >= editText.size()) return {};
    return editText.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

void SpinBox::setCursorPosition(int pos_, bool extend) {
    pos_ = std::clamp(pos_, 0, static_cast<int>(editText.size()));
    if (extend) {
        // The first extending move plants the anchor at the old caret, so this must happen before
        // the caret changes; later moves keep that anchor.
        if (selectionAnchor == -1) selectionAnchor = cursorPosition;
    } else {
        selectionAnchor = -1;
    }
    cursorPosition = pos_;
}

void SpinBox::moveCaret(int t, bool shift) {
    setCursorPosition(t, shift);
}

void SpinBox::removeSelectedText() {
    if (!hasSelection()) return;
    const auto [start, length] = selection();
    const auto from = std::min(static_cast<std::size_t>(start), editText.size());
    editText.erase(from, static_cast<std::size_t>(length));
    // The caret moves to where the removed text began, so an insertion that follows replaces the
    // selection in place.
    cursorPosition = static_cast<std::int32_t>(from);
    selectionAnchor = -1;
}

void SpinBox::syncEditText() {
    editText = std::to_string(value);
    selectionAnchor = -1;
    // The new text can be shorter than the old, so the caret is pulled back to stay inside it.
    cursorPosition = std::min(cursorPosition, static_cast<std::int32_t>(editText.size()));
}

void SpinBox::beginEdit() {
    editText = std::to_string(value);
    editing = true;
    selectionAnchor = -1;
    cursorPosition = static_cast<std::int32_t>(editText.size());
}

void SpinBox::ensureEditing() {
    // An edit already open is kept; calling beginEdit() again would overwrite the typed text with
    // the committed value.
    if (!editing) beginEdit();
}

// Closes the edit. Empty text, a lone sign or any character that is not a digit after the optional
// sign leaves value as it was; otherwise the number passes through setValue(), so 250 typed into a
// range of 0 to 100 commits as 100.
void SpinBox::commitEdit() {
    bool parsed = false;
    std::int64_t magnitude = 0;
    bool negative = false;
    if (!editText.empty() && editText != "+" && editText != "-") {
        std::size_t i = 0;
        if (editText[0] == '+' || editText[0] == '-') {
            negative = editText[0] == '-';
            i = 1;
        }
        parsed = true;
        for (; i < editText.size(); ++i) {
            const char c = editText[i];
            if (c < '0' || c > '9') {
                parsed = false;
                break;
            }
            magnitude = std::min(10 * magnitude + (c - '0'), kSaturation);
        }
    }
    // Cleared before setValue(), which refreshes the text only outside an edit and whose handlers
    // should find the edit closed.
    editing = false;
    if (parsed) setValue(static_cast<int>(negative ? -magnitude : magnitude));
    // Needed when parsing failed too: it replaces the rejected text with the current value.
    syncEditText();
    update();
}

std::string SpinBox::displayText() const {
    return prefix + std::to_string(value) + suffix;
}

int SpinBox::buttonWidth() const {
    if (skin == nullptr) return kDefaultButtonWidth;
    int width = kDefaultButtonWidth;
    if (skin->styled) {
        const int styled = skin->lookupStyle("SpinBoxUp", StyleState::Normal, std::string()).width;
        if (styled > 0) width = styled;
    }
    // The pixel minimum applies after scaling: 16 units at scale 0.5 make 8 pixels, which are
    // raised to 14.
    return std::max(kMinimumButtonWidth, scaled(width, skin->uiScale));
}

Rect SpinBox::fieldRect() const {
    return {pos.x, pos.y, std::max(0, size.width - buttonWidth()), size.height};
}

Rect SpinBox::upButtonRect() const {
    const int b = buttonWidth();
    return {pos.x + size.width - b, pos.y, b, size.height / 2};
}

Rect SpinBox::downButtonRect() const {
    const int b = buttonWidth();
    // The lower button takes the odd pixel, so no row is left uncovered: a height of 25 splits
    // into 12 and 13.
    return {pos.x + size.width - b, pos.y + size.height / 2, b, size.height - size.height / 2};
}

int SpinBox::textWidthUpTo(int n) const {
    if (skin == nullptr) return 0;
    // Position 0 lies after the prefix, not at the left edge of the shown text. Prefix and digits
    // are measured as one string, the way paint() draws them.
    if (n <= 0) return skin->textWidth(prefix);
    return skin->textWidth(prefix +
                           editText.substr(0, std::min(static_cast<std::size_t>(n), editText.size())));
}

int SpinBox::positionAt(int localX) const {
    if (skin == nullptr) return 0;
    // Removes the same scaled inset that paint() puts before the text, so measured widths and
    // click offsets have one origin.
    const int t = localX - scaled(kTextInset, skin->uiScale);
    const int length = static_cast<int>(editText.size());
    int previous = 0;
    for (int i = 0; i <= length; ++i) {
        const int d = textWidthUpTo(i);
        if (t < d) {
            if (i == 0) return 0;
            // The click goes to the nearer side of the character it hit. With offsets 0 and 8, t =
            // 5 passes the midpoint 4 and gives position 1, while t = 4 gives 0. Clicks in the
            // prefix give 0, and clicks past the digits give the length.
            return (d + previous) / 2 < t ? i : i - 1;
        }
        previous = d;
    }
    return length;
}

Size SpinBox::sizeHint() {
    if (skin == nullptr) return {};
    // Both limits are measured because either can be the wider text, as with -100 and 99. The hint
    // therefore doesn't change as value moves.
    const int text = std::max(skin->textWidth(prefix + std::to_string(minimum) + suffix),
                              skin->textWidth(prefix + std::to_string(maximum) + suffix));
    return {text + scaled(kHintPadding, skin->uiScale) + buttonWidth(),
            std::max(skin->lineEditHeight(), skin->pushButtonSizeHint().height)};
}

void SpinBox::resize(const Size& offered) {
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void SpinBox::paste() {
    const std::function<std::string()>& read = defaultClipboardGetter();
    if (!read) return;
    ensureEditing();
    removeSelectedText();
    const std::string s = read();
    for (const char c : s) {
        const bool digit = c >= '0' && c <= '9';
        // A minus is taken only into an empty buffer and only if the range has negative numbers.
        // Other characters are skipped one by one, so "1,234" pastes as 1234.
        const bool sign = c == '-' && minimum < 0 && editText.empty();
        if ((digit && editText.size() <= kMaxBufferBeforeInsert) || sign) {
            editText.insert(static_cast<std::size_t>(cursorPosition), 1, c);
            ++cursorPosition;
        }
    }
    selectionAnchor = -1;
}

// Cases that break go on to update(); those that return have changed nothing that is drawn. The
// step keys commit an open edit through stepValue(), while caret and deletion keys open one.
void SpinBox::keyPress(const KeyEvent& event) {
    if (disabled) return;
    const bool shift = event.shift;
    const bool ctrl = event.ctrl;
    switch (event.key) {
    case Key::Left:
        ensureEditing();
        moveCaret(cursorPosition - 1, shift);
        break;
    case Key::Right:
        ensureEditing();
        moveCaret(cursorPosition + 1, shift);
        break;
    case Key::Up:
        stepValue(1);
        break;
    case Key::Down:
        stepValue(-1);
        break;
    case Key::Home:
        if (ctrl) {
            setValue(minimum);
        } else {
            ensureEditing();
            moveCaret(0, shift);
        }
        break;
    case Key::End:
        if (ctrl) {
            setValue(maximum);
        } else {
            ensureEditing();
            moveCaret(static_cast<int>(editText.size()), shift);
        }
        break;
    case Key::PageUp:
        stepValue(kPageStep);
        break;
    case Key::PageDown:
        stepValue(-kPageStep);
        break;
    case Key::Backspace:
        ensureEditing();
        if (hasSelection()) {
            removeSelectedText();
        } else if (cursorPosition > 0 && static_cast<std::size_t>(cursorPosition) <= editText.size()) {
            editText.erase(static_cast<std::size_t>(cursorPosition - 1), 1);
            --cursorPosition;
        }
        selectionAnchor = -1;
        break;
    case Key::Delete:
        ensureEditing();
        if (hasSelection()) {
            removeSelectedText();
        } else if (cursorPosition >= 0 && static_cast<std::size_t>(cursorPosition) < editText.size()) {
            editText.erase(static_cast<std::size_t>(cursorPosition), 1);
        }
        selectionAnchor = -1;
        break;
    case Key::Enter: {
        const std::shared_ptr<Widget> keep = weak_from_this().lock();
        commitEdit();
        editingFinished.emit();
        break;
    }
    case Key::KeyA:
        if (!ctrl) return;
        ensureEditing();
        selectWholeBuffer();
        break;
    case Key::KeyC:
        if (ctrl && hasSelection() && defaultClipboardSetter()) defaultClipboardSetter()(selectedText());
        return;
    case Key::KeyV:
        if (!ctrl) return;
        paste();
        break;
    case Key::KeyX:
        if (!ctrl || !hasSelection()) return;
        // The copy comes first, because the removal below clears the selection that selectedText()
        // reads.
        if (defaultClipboardSetter()) defaultClipboardSetter()(selectedText());
        ensureEditing();
        removeSelectedText();
        break;
    default:
        return;
    }
    update();
}

void SpinBox::textInput(const TextInputEvent& event) {
    if (disabled) return;
    const std::uint32_t u = event.codepoint;
    const bool digit = u >= '0' && u <= '9';
    if (!digit && u != '-') return;
    // A minus needs a negative minimum, and either the caret at the very start or a selection to
    // replace.
    if (u == '-' && (minimum >= 0 || !(cursorPosition == 0 || hasSelection()))) return;
    ensureEditing();
    removeSelectedText();
    // Tested after the selection is gone, so replacing part of a full buffer still works.
    if (editText.size() > kMaxBufferBeforeInsert) return;
    const auto at = std::min(static_cast<std::size_t>(std::max(cursorPosition, 0)), editText.size());
    editText.insert(at, 1, static_cast<char>(u));
    cursorPosition = static_cast<std::int32_t>(at) + 1;
    selectionAnchor = -1;
    update();
}

bool SpinBox::wheel(const MouseEvent& event) {
    if (disabled || event.wheelDelta == 0.0f) return false;
    const int before = value;
    stepValue(event.wheelDelta > 0.0f ? 1 : -1);
    // Reports whether the value moved, so a box already at its limit returns false for the wheel
    // turn unless it wraps. Only the sign of the delta counts, not its size.
    return value != before;
}

void SpinBox::mousePress(const MouseEvent& event) {
    if (event.button != 0 || disabled) return;
    const Pos p = event.pos;
    if (inside(upButtonRect(), p)) {
        pressedButton = 1;
        stepValue(1);
    } else if (inside(downButtonRect(), p)) {
        pressedButton = 2;
        stepValue(-1);
    } else if (inside(fieldRect(), p)) {
        ensureEditing();
        const int c = positionAt(p.x - pos.x);
        // Time and position are compared with the last click in the field, whatever its kind, so
        // both must be read before they are overwritten below.
        const bool twice = event.time - lastClickTime < kDoubleClickSeconds &&
                           std::abs(p.x - lastClickX) <= kDoubleClickDistance;
        lastClickTime = event.time;
        lastClickX = p.x;
        if (event.shift) {
            // A click with shift extends the existing selection, or starts one at the old caret if
            // there is none.
            if (selectionAnchor == -1) selectionAnchor = cursorPosition;
            cursorPosition = c;
        } else if (twice) {
            selectWholeBuffer();
            // Ends the drag, so a small movement before release doesn't shrink the selection just
            // made.
            dragging = false;
        } else {
            cursorPosition = c;
            selectionAnchor = -1;
            // The click position is only remembered here; mouseMove() turns it into the selection
            // anchor once the pointer moves.
            dragAnchor = c;
            dragging = true;
        }
    } else {
        return;
    }
    update();
}

void SpinBox::mouseMove(const MouseEvent& event) {
    // A drag takes over the move completely, so button hover stays unchanged meanwhile. A pointer
    // beyond the text still works, since positionAt() keeps to the ends of the buffer.
    if (dragging) {
        if (selectionAnchor == -1) selectionAnchor = dragAnchor;
        cursorPosition = positionAt(event.pos.x - pos.x);
        update();
        return;
    }
    const int hovered = inside(upButtonRect(), event.pos) ? 1 : inside(downButtonRect(), event.pos) ? 2 : 0;
    if (hovered != hoveredButton) {
        hoveredButton = hovered;
        update();
    }
}

void SpinBox::mouseRelease(const MouseEvent& event) {
    if (event.button != 0) return;
    dragging = false;
    if (pressedButton != 0) {
        pressedButton = 0;
        update();
    }
}

void SpinBox::enter(const Pos&) {
    update();
}

void SpinBox::leave(const Pos&) {
    hoveredButton = 0;
    update();
}

void SpinBox::focusIn() {
    focused = true;
    hasFocus = true;
    if (focusState == 1 || focusState == 2) {
        ensureEditing();
        // With the whole text selected, the first typed digit replaces the old number.
        selectWholeBuffer();
    }
    update();
}

void SpinBox::focusOut() {
    // Holds a shared owner, if there is one, to the end of the function: handlers of valueChanged
    // or editingFinished may let go of the widget, and its members are still used afterwards.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    activated = false;
    focused = false;
    hasFocus = false;
    dragging = false;
    selectionAnchor = -1;
    // editingFinished is emitted here only if an edit was open, whereas Enter emits it each time.
    if (editing) {
        commitEdit();
        editingFinished.emit();
    }
    update();
}

bool SpinBox::canNavigate(int) {
    return activated;
}

bool SpinBox::navigate(const NavigationEvent& event) {
    if (!activated) return false;
    // While activated, every direction is consumed, but only 1 and 2 step the value.
    if (event.direction == 1) stepValue(1);
    if (event.direction == 2) stepValue(-1);
    return true;
}

bool SpinBox::activate() {
    if (disabled) return false;
    activated = !activated;
    update();
    return true;
}

bool SpinBox::cancel() {
    if (!activated) return false;
    activated = false;
    update();
    return true;
}

bool SpinBox::wantsTextInput() {
    return activated;
}

bool SpinBox::acceptsFocus() {
    return !disabled;
}

void SpinBox::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    const Rect field = fieldRect();
    skin->drawSpinBox(renderer, pos, {field.width, size.height}, focused ? 1 : 0);
    const int state = disabled ? WidgetState::Disabled : focused ? WidgetState::Focused : WidgetState::Normal;
    const Color color = skin->textColor(kRole, state, std::string());
    const std::string shown = editing ? prefix + editText + suffix : displayText();
    const int g = scaled(kTextInset, skin->uiScale);
    const int x0 = pos.x + g;
    const int yc = pos.y + size.height / 2;
    const int capital = skin->capitalBottom() - skin->capitalTop();
    renderer.pushClip(x0, pos.y, std::max(0, field.width - 2 * g), size.height);
    // Drawn before the text so that the digits stay visible on top of the highlight. The caret
    // further down appears only when there is no selection.
    if (focused && hasSelection()) {
        const auto [start, length] = selection();
        const int left = textWidthUpTo(start);
        const int right = textWidthUpTo(start + length);
        renderer.fillRect(packColor(skin->colors.selection), static_cast<float>(x0 + left),
                          static_cast<float>(yc - (capital + 4) / 2), static_cast<float>(right - left),
                          static_cast<float>(capital + 4));
    }
    constexpr int kLeft = 0;
    constexpr int kMiddle = 1;
    skin->drawText(renderer, {x0, yc}, shown, kLeft, kMiddle, color);
    if (focused && !hasSelection()) {
        renderer.fillRect(packColor(color), static_cast<float>(x0 + textWidthUpTo(cursorPosition)),
                          static_cast<float>(yc - (capital + 2) / 2), 1.0f, static_cast<float>(capital + 2));
    }
    renderer.popClip();
    const auto buttonState = [&](int button, bool atEnd) {
        // A button that can't move the value looks disabled even while pressed or hovered; with
        // wrapping there is no such end.
        if (!wrapping && atEnd) return static_cast<int>(WidgetState::Disabled);
        if (pressedButton == button) return static_cast<int>(WidgetState::Pressed);
        if (hoveredButton == button) return static_cast<int>(WidgetState::Hover);
        return static_cast<int>(WidgetState::Normal);
    };
    const Rect up = upButtonRect();
    const Rect down = downButtonRect();
    skin->drawSpinBoxButtons(renderer, {up.x, up.y}, {up.width, up.height}, true,
                             buttonState(1, value >= maximum));
    skin->drawSpinBoxButtons(renderer, {down.x, down.y}, {down.width, down.height}, false,
                             buttonState(2, value <= minimum));
}

} // namespace wy::ui
