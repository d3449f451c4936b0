#include "platform/glfw_keys.h"

#include "platform/input_router.h"
#include "platform/key_codes.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstddef>

namespace platform {

namespace {

KeyNameFunction keyNameFunction = &glfwGetKeyName;

// GLFW's function keys and keypad digits sit at fixed distances from the program's.
constexpr int functionKeyOffset = GLFW_KEY_F1 - input::keys::F1;
constexpr int keypadDigitOffset = GLFW_KEY_KP_0 - input::keys::Keypad0;
// The highest of GLFW's printable key values; the named keys start above it.
constexpr int lastPrintableGlfwKey = 255;

// Keys 256 to 347 besides the function keys and keypad digits; every other key of that range gives 0.
int namedKey(int key) {
    namespace k = input::keys;
    switch (key) {
    case GLFW_KEY_ESCAPE:
        return k::Escape;
    case GLFW_KEY_ENTER:
        return k::Enter;
    case GLFW_KEY_TAB:
        return k::Tab;
    case GLFW_KEY_BACKSPACE:
        return k::Backspace;
    case GLFW_KEY_INSERT:
        return k::Insert;
    case GLFW_KEY_DELETE:
        return k::Delete;
    // GLFW orders Right before Left and Down before Up; the program does not.
    case GLFW_KEY_RIGHT:
        return k::Right;
    case GLFW_KEY_LEFT:
        return k::Left;
    case GLFW_KEY_DOWN:
        return k::Down;
    case GLFW_KEY_UP:
        return k::Up;
    case GLFW_KEY_PAGE_UP:
        return k::PageUp;
    case GLFW_KEY_PAGE_DOWN:
        return k::PageDown;
    case GLFW_KEY_HOME:
        return k::Home;
    case GLFW_KEY_END:
        return k::End;
    case GLFW_KEY_KP_DECIMAL:
        return k::KeypadDecimal;
    case GLFW_KEY_KP_DIVIDE:
        return k::KeypadDivide;
    case GLFW_KEY_KP_MULTIPLY:
        return k::KeypadMultiply;
    case GLFW_KEY_KP_SUBTRACT:
        return k::KeypadSubtract;
    case GLFW_KEY_KP_ADD:
        return k::KeypadAdd;
    case GLFW_KEY_KP_ENTER:
        return k::KeypadEnter;
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT:
        return k::Shift;
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL:
        return k::Control;
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT:
        return k::Alt;
    case GLFW_KEY_LEFT_SUPER:
    case GLFW_KEY_RIGHT_SUPER:
        return k::Super;
    default:
        return k::None;
    }
}

// The side flag of a GLFW modifier key, or -1 for any other key.
int modifierSide(int key) {
    if (key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_LEFT_SUPER) return (key - GLFW_KEY_LEFT_SHIFT) * 2;
    if (key >= GLFW_KEY_RIGHT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER)
        return (key - GLFW_KEY_RIGHT_SHIFT) * 2 + 1;
    return -1;
}

} // namespace

KeyNameFunction setKeyNameFunction(KeyNameFunction function) {
    const KeyNameFunction previous = keyNameFunction;
    keyNameFunction = function != nullptr ? function : &glfwGetKeyName;
    return previous;
}

int translateGlfwKey(int key, int scancode) {
    namespace k = input::keys;
    // The layout wins for letters, also for keys GLFW cannot identify (it then names the scancode).
    if (const char* name = keyNameFunction(key, scancode);
        name != nullptr && name[0] != '\0' && name[1] == '\0') {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if (c >= 'A' && c <= 'Z') return c;
    }
    if ((key >= GLFW_KEY_A && key <= GLFW_KEY_Z) || (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)) return key;
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return key - functionKeyOffset;
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return key - keypadDigitOffset;
    if (key > GLFW_KEY_RIGHT_SUPER) return k::None;
    if (key <= lastPrintableGlfwKey) {
        switch (key) {
        case GLFW_KEY_SLASH:
            return k::Slash;
        case GLFW_KEY_GRAVE_ACCENT:
            return k::Console;
        case GLFW_KEY_SPACE:
            return k::Space;
        default:
            return k::None;
        }
    }
    return namedKey(key);
}

int mouseButtonFromGlfw(int button) {
    if (button == GLFW_MOUSE_BUTTON_LEFT || button == GLFW_MOUSE_BUTTON_RIGHT ||
        button == GLFW_MOUSE_BUTTON_MIDDLE)
        return button;
    return -1;
}

int modsFromGlfw(int mods) {
    return mods & input::keys::ModMask;
}

void routeGlfwKey(input::Router& router, ModifierSides& sides, int key, int scancode, int action, int mods) {
    // Repetition is left to the readers of the router: holding a key is one press and one release.
    if (action == GLFW_REPEAT) return;
    const int code = translateGlfwKey(key, scancode);
    if (code == input::keys::None) return;
    const bool down = action == GLFW_PRESS;
    if (const int side = modifierSide(key); side >= 0) {
        // This side is written before the other is read, so the last release of the two lets it up.
        sides[static_cast<std::size_t>(side)] = down;
        if (sides[static_cast<std::size_t>(side ^ 1)]) return;
    }
    router.handleKey(code, down, modsFromGlfw(mods));
}

} // namespace platform
