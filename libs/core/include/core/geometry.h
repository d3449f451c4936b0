// Plane geometry in single precision: the Vec2 value type, integer and float sizes, angle helpers,
// distances, a piecewise-linear curve and the colour blend. Angles are in degrees, counter-clockwise
// from the positive x axis; only lendirRad takes radians.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace core {

inline constexpr float degToRad = 0.017453292f;
inline constexpr float radToDeg = 57.295776f;

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    float length() const;
    float lengthSquared() const { return x * x + y * y; }
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    Vec2 crossf(float s) const { return {y * s, -x * s}; }
    // The length of this vector's projection on v; 0 for a (near) zero v.
    float scalar(const Vec2& v) const;
    // The projection of this vector on v; (0, 0) for a (near) zero v.
    Vec2 project(const Vec2& v) const;
    // Unit length in place; (0, 0) when the length is not above 1e-6.
    Vec2& normalize();
    Vec2 normalized() const;
    bool isNormalized() const;

    Vec2& lendir(float angle);
    Vec2& lendir(float length, float angle);
    static Vec2 lendirRad(float angle);
    static Vec2 lendirRad(float length, float angle);

    // Rotation about the origin or about `centre`, in place or as a copy.
    Vec2& rotate(float angle);
    Vec2& rotate(const Vec2& centre, float angle);
    const Vec2 rotated(float angle) const;
    const Vec2 rotated(const Vec2& centre, float angle) const;

    // The direction of this vector; the direction from this point to a; the direction to a minus the
    // direction to b, wrapped into (-180, 180].
    float angle() const;
    float angle(const Vec2& a) const;
    float angle(const Vec2& a, const Vec2& b) const;

    static Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * t; }

    friend constexpr Vec2 operator+(const Vec2& a, const Vec2& b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(const Vec2& a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vec2 operator*(float s, const Vec2& a) { return {a.x * s, a.y * s}; }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

// A width and a height; SizeT<float> is the scripts' Size, SizeT<int32_t> integer sizes and points.
template <typename T>
struct SizeT {
    T wid{};
    T hei{};
    friend constexpr bool operator==(const SizeT&, const SizeT&) = default;
};

float distance(const Vec2& a, const Vec2& b);
float distanceSquared(const Vec2& a, const Vec2& b);
float pointDistance(float x1, float y1, float x2, float y2);
float pointDirection(float x1, float y1, float x2, float y2);
// Distance from p to the segment a-b (to a when a and b coincide).
float pointDistanceToLine(float px, float py, float ax, float ay, float bx, float by);

// to - from wrapped into (-180, 180]: a half turn is +180, never -180.
float angleDifference(float from, float to);
int angleDifference(int from, int to);
// from + angleDifference(from, to) * t; not wrapped.
float lerpAngle(float from, float to, float t);

// 1 for n below 2, 2^31 for n above 2^31, else the smallest power of two not below n.
std::uint32_t nextPowerOfTwo(std::uint32_t n);

// Blends each of the four 8-bit channels: ca + (cb - ca) * t + 0.5, clamped to 0..255 and truncated.
// t is not clamped, except that a NaN counts as 0 and an infinity as the largest finite float.
std::uint32_t lerpColor(std::uint32_t a, std::uint32_t b, float t);

// A curve through points with strictly increasing x, flat outside their range.
class PiecewiseLinear {
public:
    PiecewiseLinear() = default;
    PiecewiseLinear(std::initializer_list<Vec2> points) : points_(points) {}

    float evaluate(float x) const;

private:
    std::vector<Vec2> points_;
};

} // namespace core
