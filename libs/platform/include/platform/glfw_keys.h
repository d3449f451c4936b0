// GLFW key, button and modifier values to the program's own (see platform/key_codes.h), and the steps
// of the GLFW key callback over a router. No GLFW header here: callers pass GLFW's plain ints.
#pragma once

#include <array>

namespace input {
class Router;
}

namespace platform {

// The layout name of a key, as glfwGetKeyName gives it: null for none.
using KeyNameFunction = const char* (*)(int key, int scancode);

// Replaces the function translateGlfwKey asks for layout names (glfwGetKeyName by default) and returns
// the previous one; null restores the default. Tests name keys with it without a display.
KeyNameFunction setKeyNameFunction(KeyNameFunction function);

// The program key code of a GLFW key and scancode, 0 when there is none. Letters follow the keyboard
// layout: a key whose layout name is one letter gives that letter in upper case.
int translateGlfwKey(int key, int scancode);

// GLFW buttons 0, 1, 2 (left, right, middle) unchanged; any other -1.
int mouseButtonFromGlfw(int button);

// The GLFW modifier bits masked to Shift 1, Control 2, Alt 4, Super 8.
int modsFromGlfw(int mods);

// Which side of each modifier is held, indexed Left/Right Shift 0/1, Control 2/3, Alt 4/5, Super 6/7:
// the two sides of one modifier differ only in the lowest bit.
using ModifierSides = std::array<bool, 8>;

// One GLFW key event into the router, as the key callback does it: repeats (action 2) and untranslatable
// keys are dropped; the left and right keys of a modifier fold into one key that goes down with the
// first of them and up with the last; then Router::handleKey with the mods masked to four bits.
void routeGlfwKey(input::Router& router, ModifierSides& sides, int key, int scancode, int action, int mods);

} // namespace platform
