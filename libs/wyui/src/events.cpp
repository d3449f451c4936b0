/*
 * Turns the program's integer key codes and modifier bits into the toolkit's own key events.
 * translateKeyEvent takes the key from translateKey and tests each modifier bit by itself. Both
 * are pure functions with no shared state, so they can be called in any order.
 */
#include "wyui/events.h"

namespace wy::ui {

namespace {

// Program key codes of the keys the toolkit uses.
constexpr int programSpace = 32;
constexpr int programEscape = 272;
constexpr int programEnter = 273;
constexpr int programTab = 274;
constexpr int programBackspace = 275;
constexpr int programDelete = 277;
constexpr int programLeft = 278;
constexpr int programRight = 279;
constexpr int programUp = 280;
constexpr int programDown = 281;
constexpr int programPageUp = 282;
constexpr int programPageDown = 283;
constexpr int programHome = 284;
constexpr int programEnd = 285;
constexpr int programKeypadEnter = 302;

// Separate bits, so they can be combined: 3 means Shift and Control together.
constexpr int shiftBit = 1;
constexpr int controlBit = 2;
constexpr int altBit = 4;

} // namespace

Key translateKey(int programKey) {
    switch (programKey) {
    case programLeft:
        return Key::Left;
    case programRight:
        return Key::Right;
    case programUp:
        return Key::Up;
    case programDown:
        return Key::Down;
    case programHome:
        return Key::Home;
    case programEnd:
        return Key::End;
    case programPageUp:
        return Key::PageUp;
    case programPageDown:
        return Key::PageDown;
    case programBackspace:
        return Key::Backspace;
    case programDelete:
        return Key::Delete;
    // Both Enter keys give the same Key, so widgets need not tell them apart.
    case programEnter:
    case programKeypadEnter:
        return Key::Enter;
    case programTab:
        return Key::Tab;
    case programEscape:
        return Key::Escape;
    case programSpace:
        return Key::Space;
    // The letters the text widgets use with Ctrl, in either case.
    case 'A':
    case 'a':
        return Key::KeyA;
    case 'C':
    case 'c':
        return Key::KeyC;
    case 'V':
    case 'v':
        return Key::KeyV;
    case 'X':
    case 'x':
        return Key::KeyX;
    case 'Z':
    case 'z':
        return Key::KeyZ;
    case 'Y':
    case 'y':
        return Key::KeyY;
    default:
        // Other codes are not an error; callers get Key::None and must be ready for it.
        return Key::None;
    }
}

KeyEvent translateKeyEvent(int programKey, int modifiers) {
    KeyEvent event;
    event.key = translateKey(programKey);
    // Modifiers are filled in even when the key is Key::None. With modifiers 6, ctrl and alt are
    // true and shift is false.
    event.ctrl = (modifiers & controlBit) != 0;
    event.shift = (modifiers & shiftBit) != 0;
    event.alt = (modifiers & altBit) != 0;
    return event;
}

} // namespace wy::ui
