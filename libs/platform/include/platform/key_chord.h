// Chords read from the press itself: the modifiers recorded with a key's press this frame, so a chord
// typed faster than a frame (both keys down and up before the frame runs) is still recognised.
#pragma once

#include "core/input_source.h"
#include "platform/key_codes.h"

namespace input {

// The key went down this frame with the modifier bit (or any of the bits) held.
inline bool pressedWith(Source& in, int key, int mods) {
    return in.keyPressed(key) && (in.pressMods(key) & mods) != 0;
}

// The key went down this frame with none of the modifier bits held.
inline bool pressedWithout(Source& in, int key, int mods) {
    return in.keyPressed(key) && (in.pressMods(key) & mods) == 0;
}

// A key that acts while held: held now, or went down and up again between two frames (it takes one
// step then, however long the frame).
inline bool heldOrTapped(Source& in, int key) {
    return in.keyDown(key) || in.keyPressed(key);
}

} // namespace input
