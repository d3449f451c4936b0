// Plane geometry in single precision.
#include "core/geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace core {

namespace {

constexpr float lengthEpsilon = 1e-6f;
constexpr float normalizedTolerance = 1e-4f;
// Compared with a squared length, so 1e-12 cuts off at the same length, 1e-6, as lengthEpsilon
// does.
constexpr float projectEpsilon = 1e-12f;

// One combined call, as the results must match that call bit for bit.
void sinCos(float radians, float& s, float& c) {
    ::sincosf(radians, &s, &c);
}

} // namespace

float Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

// The signed length of this vector's shadow on v: (3, 4) on (2, 0) gives 6 / 2 = 3. A v too short
// to have a direction gives 0 instead of a division by nearly zero.
float Vec2::scalar(const Vec2& v) const {
    float len = v.length();
    return len > lengthEpsilon ? dot(v) / len : 0.0f;
}

// Dividing by the squared length needs no square root: (3, 4) on (2, 0) scales v by 6 / 4 = 1.5,
// giving (3, 0).
Vec2 Vec2::project(const Vec2& v) const {
    float len2 = v.lengthSquared();
    return len2 > projectEpsilon ? v * (dot(v) / len2) : Vec2();
}

// A vector no longer than lengthEpsilon becomes exactly zero, so the result need not have length
// 1; isNormalized() is false for it.
Vec2& Vec2::normalize() {
    float len = length();
    if (len > lengthEpsilon) {
        x /= len;
        y /= len;
    } else {
        x = y = 0.0f;
    }
    return *this;
}

Vec2 Vec2::normalized() const {
    Vec2 v = *this;
    return v.normalize();
}

// The tolerance applies to the squared length, so the length itself may be off by only about half
// of it: 1.00004 passes, 1.0001 does not.
bool Vec2::isNormalized() const {
    return std::fabs(x * x + y * y - 1.0f) < normalizedTolerance;
}

Vec2& Vec2::lendir(float angle) {
    return lendir(1.0f, angle);
}

// Overwrites this vector and takes degrees, whereas lendirRad takes radians, leaves the vector
// alone and returns a new one.
Vec2& Vec2::lendir(float length, float angle) {
    float s, c;
    sinCos(angle * degToRad, s, c);
    x = length * c;
    y = length * s;
    return *this;
}

Vec2 Vec2::lendirRad(float angle) {
    return lendirRad(1.0f, angle);
}

Vec2 Vec2::lendirRad(float length, float angle) {
    float s, c;
    sinCos(angle, s, c);
    return {length * c, length * s};
}

Vec2& Vec2::rotate(float angle) {
    float s, c;
    sinCos(angle * degToRad, s, c);
    // Both results are computed before either is stored, as ny still needs the old x.
    float nx = x * c - y * s;
    float ny = x * s + y * c;
    x = nx;
    y = ny;
    return *this;
}

Vec2& Vec2::rotate(const Vec2& centre, float angle) {
    Vec2 offset = *this - centre;
    offset.rotate(angle);
    *this = offset + centre;
    return *this;
}

const Vec2 Vec2::rotated(float angle) const {
    Vec2 v = *this;
    return v.rotate(angle);
}

const Vec2 Vec2::rotated(const Vec2& centre, float angle) const {
    Vec2 v = *this;
    return v.rotate(centre, angle);
}

float Vec2::angle() const {
    return std::atan2(y, x) * radToDeg;
}

float Vec2::angle(const Vec2& a) const {
    return std::atan2(a.y - y, a.x - x) * radToDeg;
}

// The turn from the direction of b to that of a, seen from this point: from (0, 0) with a = (0, 1)
// and b = (1, 0) it is 90, and -90 with a and b swapped.
float Vec2::angle(const Vec2& a, const Vec2& b) const {
    return angleDifference(angle(b), angle(a));
}

float distance(const Vec2& a, const Vec2& b) {
    return (b - a).length();
}

float distanceSquared(const Vec2& a, const Vec2& b) {
    return (b - a).lengthSquared();
}

float pointDistance(float x1, float y1, float x2, float y2) {
    return distance({x1, y1}, {x2, y2});
}

float pointDirection(float x1, float y1, float x2, float y2) {
    return std::atan2(y2 - y1, x2 - x1) * radToDeg;
}

float pointDistanceToLine(float px, float py, float ax, float ay, float bx, float by) {
    float ex = bx - ax, ey = by - ay;
    float g = ex * ex + ey * ey;
    // Both ends coincide: there is no direction to project on, and the division by g below would
    // fail.
    if (g <= 0.0f) return pointDistance(px, py, ax, ay);
    float t = ((px - ax) * ex + (py - ay) * ey) / g;
    // The clamp makes this the distance to the segment, not to the endless line: for (5, 3) and
    // the segment (0, 0) to (4, 0), t = 20 / 16 becomes 1, so the distance is measured to the end
    // (4, 0).
    t = std::clamp(t, 0.0f, 1.0f);
    return pointDistance(px, py, ax + ex * t, ay + ey * t);
}

float angleDifference(float from, float to) {
    // The remainder keeps its sign and stays within a full turn, so one correction brings it into
    // (-180, 180]: from 350 to 10 gives -340, then 20. A half turn comes out as +180 either way.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) return d - 360.0f;
    if (d <= -180.0f) return d + 360.0f;
    return d;
}

int angleDifference(int from, int to) {
    // In 64 bits, so that extreme arguments cannot overflow the subtraction.
    auto d = static_cast<int>((static_cast<long long>(to) - from) % 360);
    if (d > 180) return d - 360;
    // For whole degrees this is the same bound as in the float version: -180 becomes 180, -179
    // stays.
    if (d < -179) return d + 360;
    return d;
}

// Takes the shorter way round but does not wrap the result: halfway from 350 to 10 is 360, not 0.
float lerpAngle(float from, float to, float t) {
    return from + angleDifference(from, to) * t;
}

std::uint32_t nextPowerOfTwo(std::uint32_t n) {
    constexpr std::uint32_t top = 0x80000000u;
    if (n < 2) return 1;
    // The next power would not fit in 32 bits, and std::bit_ceil is undefined there.
    if (n > top) return top;
    return std::bit_ceil(n);
}

std::uint32_t lerpColor(std::uint32_t a, std::uint32_t b, float t) {
    // A NaN would pass the clamp below and reach the integer conversion, whose result is then undefined;
    // an infinity would make an unchanged channel 0 * inf = NaN. The largest finite factors still drive
    // every changing channel to its bound.
    if (std::isnan(t)) t = 0.0f;
    t = std::clamp(t, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = static_cast<float>((a >> shift) & 0xFFu);
        float cb = static_cast<float>((b >> shift) & 0xFFu);
        // Adding 0.5 makes the truncating cast round: 10 to 20 at t = 0.25 gives 12.5, stored as
        // 13. The clamp must come before the cast, as t beyond 0..1 can leave the channel's range.
        float c = std::clamp(ca + (cb - ca) * t + 0.5f, 0.0f, 255.0f);
        out |= static_cast<std::uint32_t>(c) << shift;
    }
    return out;
}

float PiecewiseLinear::evaluate(float x) const {
    if (points_.empty()) return 0.0f;
    if (points_.size() == 1) return points_.front().y;
    if (points_.front().x > x) return points_.front().y;
    if (x > points_.back().x) return points_.back().y;
    // x strictly increases, so the first point from p1 on whose x is not below the argument is found by
    // binary search.
    auto it = std::lower_bound(points_.begin() + 1, points_.end(), x,
                               [](const Vec2& p, float value) { return p.x < value; });
    // The checks above leave x within the end points, so the search finds a point, and starting it
    // at the second one keeps it - 1 valid.
    const Vec2& hi = *it;
    const Vec2& lo = *(it - 1);
    return (x - lo.x) / (hi.x - lo.x) * (hi.y - lo.y) + lo.y;
}

} // namespace core
