// The nearly-equal test, the position order and the exact position key.
#include "editor/position_order.h"

#include <cmath>
#include <limits>

namespace editor {

bool nearlyEqual(float x, float y) {
    const float diff = std::fabs(x - y);
    return diff <= 4.0f * std::numeric_limits<float>::epsilon() * std::fabs(x + y) ||
           diff < std::numeric_limits<float>::min();
}

bool positionBefore(core::Vec2 p, core::Vec2 q) {
    return p.x < q.x || (nearlyEqual(p.x, q.x) && p.y < q.y);
}

namespace {

// Steps of a key: 1/1024 unit. Rounding happens in double, where x·1024 and its rounding are exact for
// every float; the result k/1024 fits a float again (|k| < 2^23 below 8192, and above that every float
// is already a multiple of 1/1024).
constexpr double keySteps = 1024.0;

float quantise(float x) {
    return static_cast<float>(std::round(static_cast<double>(x) * keySteps) / keySteps);
}

} // namespace

PositionKey::PositionKey(core::Vec2 p) : x(quantise(p.x)), y(quantise(p.y)) {}

} // namespace editor
