// The program's own key codes, independent of the window system: every key event the input router
// receives and every key query of the application names one of these. Letters are their upper-case
// character codes ('A' to 'Z', 65 to 90) and the main block's digits '0' to '9' (48 to 57); the queries
// also take 'a' to 'z' for the same keys.
#pragma once

namespace input::keys {

// Untranslatable: never reaches the router.
inline constexpr int None = 0;
inline constexpr int Space = 32;
inline constexpr int Comma = 44;
inline constexpr int Slash = 47;
inline constexpr int Digit0 = 48;
inline constexpr int Digit9 = 57;
inline constexpr int A = 65;
inline constexpr int Z = 90;
inline constexpr int F1 = 256;
inline constexpr int F2 = 257;
inline constexpr int F3 = 258;
inline constexpr int F4 = 259;
inline constexpr int F5 = 260;
inline constexpr int F6 = 261;
inline constexpr int F7 = 262;
inline constexpr int F8 = 263;
inline constexpr int F9 = 264;
inline constexpr int F10 = 265;
inline constexpr int F11 = 266;
inline constexpr int F12 = 267;
// Modifiers, either side: the key callback folds left and right into one key.
inline constexpr int Shift = 268;
inline constexpr int Control = 269;
inline constexpr int Alt = 270;
inline constexpr int Super = 271;
inline constexpr int Escape = 272;
inline constexpr int Enter = 273;
inline constexpr int Tab = 274;
inline constexpr int Backspace = 275;
inline constexpr int Insert = 276;
inline constexpr int Delete = 277;
inline constexpr int Left = 278;
inline constexpr int Right = 279;
inline constexpr int Up = 280;
inline constexpr int Down = 281;
inline constexpr int PageUp = 282;
inline constexpr int PageDown = 283;
inline constexpr int Home = 284;
inline constexpr int End = 285;
// The grave-accent key, left of '1' on a US layout: opens and closes the console.
inline constexpr int Console = 286;
inline constexpr int Keypad0 = 287;
inline constexpr int Keypad9 = 296;
inline constexpr int KeypadDecimal = 297;
inline constexpr int KeypadDivide = 298;
inline constexpr int KeypadMultiply = 299;
inline constexpr int KeypadSubtract = 300;
inline constexpr int KeypadAdd = 301;
inline constexpr int KeypadEnter = 302;

// The highest code, and the number of codes the router keeps state for.
inline constexpr int Last = KeypadEnter;
inline constexpr int Count = Last + 1;

// Modifier bits of key events: the window system's bits masked to these four.
inline constexpr int ModShift = 1;
inline constexpr int ModControl = 2;
inline constexpr int ModAlt = 4;
inline constexpr int ModSuper = 8;
inline constexpr int ModMask = 0xF;

} // namespace input::keys
