// The parts of an input event that the widget operations receive.
#pragma once

#include <cstdint>

#include "wyui/geometry.h"

namespace wy::ui {

struct KeyEvent {
    std::int32_t key = 0; // a toolkit key code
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

} // namespace wy::ui
