// Comparing drawing positions: the nearly-equal test on floats, the position order built on it, and
// the exact key that ordered maps of positions use instead.
//
// The nearly-equal test is not transitive, so the order built on it is no strict weak order and must
// never drive a map or a sort. PositionKey rounds each coordinate to the nearest 1/1024 unit: on grid
// positions (and any position a drawing is likely to hold) two keys are equal exactly when the order
// calls the positions the same, and distinct vertices closer than a grid step stay distinct.
#pragma once

#include "core/geometry.h"

#include <compare>

namespace editor {

// |x - y| <= 4·ε·|x + y| (ε the single-precision machine epsilon), or |x - y| below the smallest normal
// float.
bool nearlyEqual(float x, float y);

// p before q: p.x < q.x, or p.x not less than but nearly equal to q.x and p.y < q.y.
bool positionBefore(core::Vec2 p, core::Vec2 q);

// A position rounded to 1/1024 unit per coordinate (exact in float; coordinates from 8192 up are
// multiples of 1/1024 already). Not meaningful for NaN coordinates: check `comparable` first.
struct PositionKey {
    float x = 0.0f;
    float y = 0.0f;

    explicit PositionKey(core::Vec2 p);
    // False when a coordinate is NaN: such a position equals nothing, itself included.
    bool comparable() const { return x == x && y == y; }
    friend std::partial_ordering operator<=>(const PositionKey&, const PositionKey&) = default;
    friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

} // namespace editor
