// The parts of an input event that the widget operations receive.
#pragma once

#include <cstdint>

#include "wyui/geometry.h"

namespace wy::ui {

// Toolkit key codes. Program key codes are plain ints and overlap these numbers: translateKey maps them.
enum class Key : std::int32_t {
    None = 0,
    Left = 256,
    Right = 257,
    Up = 258,
    Down = 259,
    Home = 260,
    End = 261,
    PageUp = 262,
    PageDown = 263,
    Backspace = 264,
    Delete = 265,
    Enter = 266,
    Tab = 267,
    Escape = 268,
    Space = 269,
    KeyA = 270,
    KeyC = 271,
    KeyV = 272,
    KeyX = 273,
    KeyZ = 274,
    KeyY = 275,
};

struct KeyEvent {
    Key key = Key::None;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

struct MouseEvent {
    Pos pos;                 // root coordinates
    std::int32_t button = 0; // 0 left, 1 right, 2 middle
    float wheelDelta = 0.0f; // the window system's vertical scroll offset
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    double time = 0.0; // seconds since the input layer started; set on presses only
};

struct TextInputEvent {
    std::uint32_t codepoint = 0;
};

struct NavigationEvent {
    std::int32_t direction = 0; // 0 none, 1 up, 2 down, 3 left, 4 right
    std::int32_t action = 0;    // 0 none, 1 activate, 2 cancel, 3 step back, 4 step forward
};

// The input layer's event record: only the part of its type is meaningful.
enum class EventType : std::int32_t {
    KeyPress = 1,
    KeyRelease = 2,
    MousePress = 3,
    MouseRelease = 4,
    MouseMove = 5,
    Wheel = 6,
    TextInput = 7,
    Navigate = 8,
};

struct Event {
    EventType type = EventType::KeyPress;
    KeyEvent key;
    MouseEvent mouse;
    TextInputEvent text;
    NavigationEvent nav;
};

// A program key code to a toolkit key; Key::None for every key the toolkit does not use.
Key translateKey(int programKey);
// Modifier bits: shift 1, control 2, alt 4.
KeyEvent translateKeyEvent(int programKey, int modifiers);

} // namespace wy::ui
