// Plane geometry.
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using core::Vec2;

// Pins the numbers the vector, angle, distance, curve and colour helpers must return, with weight
// on zero input, range ends and the point where angles wrap. The tests share no state, so their
// order does not matter. Where many inputs follow one rule, a local table of cases feeds a loop
// and SCOPED_TRACE shows which row failed.
TEST(Vec2, NormalizeAndIsNormalized) {
    EXPECT_EQ(Vec2(0, 0).normalized(), Vec2(0, 0));
    // A length of 1e-7 counts as zero, so the result is the zero vector and not (1, 0).
    EXPECT_EQ(Vec2(1e-7f, 0).normalized(), Vec2(0, 0));
    Vec2 v(3, 4);
    Vec2& same = v.normalize();
    EXPECT_EQ(&same, &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    struct Case {
        Vec2 v;
        bool normalized;
    };
    // Unit length has a tolerance: being short by 0.00004 passes, by 0.0001 does not.
    const Case cases[] = {{{1, 0}, true}, {{0.99996f, 0}, true}, {{0.9999f, 0}, false}, {{0, 0}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.x);
        EXPECT_EQ(c.v.isNormalized(), c.normalized);
    }
}

TEST(Vec2, ProductsAndProjections) {
    const Vec2 a(2, 3), b(4, -1);
    EXPECT_FLOAT_EQ(a.dot(b), 5);
    EXPECT_FLOAT_EQ(a.cross(b), -14);
    EXPECT_EQ(a.crossf(2), Vec2(6, -4));
    EXPECT_FLOAT_EQ(a.lengthSquared(), 13);
    EXPECT_FLOAT_EQ(Vec2(3, 4).scalar(Vec2(1, 0)), 3);
    // The axis length cancels out: dot 6 over squared length 4 is 1.5, times (2, 0) gives (3, 0).
    // A zero axis would mean dividing by zero, so 0 and the zero vector are required there.
    EXPECT_EQ(Vec2(3, 4).project(Vec2(2, 0)), Vec2(3, 0));
    EXPECT_EQ(a.scalar(Vec2()), 0.0f);
    EXPECT_EQ(a.project(Vec2()), Vec2());
    EXPECT_EQ(Vec2::lerp({0, 0}, {10, 20}, 0.25f), Vec2(2.5f, 5));
}

TEST(Vec2, DirectionsAndRotation) {
    Vec2 v;
    v.lendir(2, 90);
    // The cosine of a rounded right angle need not be exactly 0, and EXPECT_FLOAT_EQ leaves almost
    // no slack around zero, hence the absolute bound.
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(v.y, 2);
    const Vec2 r = Vec2::lendirRad(static_cast<float>(M_PI));
    EXPECT_FLOAT_EQ(r.x, -1);
    EXPECT_NEAR(r.y, 0, 1e-6);

    const Vec2 p(1, 0);
    const Vec2 q = p.rotated(90);
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(q.y, 1);
    EXPECT_EQ(p, Vec2(1, 0)) << "rotated leaves the original";
    // The offset from the centre, (1, 0), turns to (-1, 0); adding the centre back gives (0, 1).
    const Vec2 around = Vec2(2, 1).rotated(Vec2(1, 1), 180);
    EXPECT_FLOAT_EQ(around.x, 0);
    EXPECT_NEAR(around.y, 1, 1e-6);

    EXPECT_FLOAT_EQ(Vec2(0, 1).angle(), 90);
    EXPECT_FLOAT_EQ(Vec2(1, 1).angle(Vec2(1, 3)), 90);
}

TEST(Vec2, AngleBetweenTwoPointsIsWrapped) {
    const Vec2 origin;
    EXPECT_FLOAT_EQ(origin.angle(Vec2(1, 0), Vec2(0, 1)), -90);
    // The directions are about 179.943 and -179.943 degrees. First minus second is 359.885, and
    // less a full turn that is -0.115.
    const float a = origin.angle(Vec2(-1, 0.001f), Vec2(-1, -0.001f));
    EXPECT_NEAR(a, -0.1146, 1e-3);
}

TEST(Angles, DifferenceAndLerp) {
    struct Case {
        int from, to, expected;
    };
    // The result is to - from, brought above -180 and up to 180 inclusive, so both half turns give
    // 180. From -1000 to 1000 the 2000 leaves 200 after whole turns, which becomes -160.
    const Case cases[] = {{170, -170, 20}, {-170, 170, -20},   {0, 180, 180},  {0, -180, 180},
                          {0, 540, 180},   {10, 10, 0},        {0, 181, -179}, {0, -181, 179},
                          {0, 720, 0},     {-1000, 1000, -160}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(core::angleDifference(c.from, c.to), c.expected);
        EXPECT_FLOAT_EQ(core::angleDifference(static_cast<float>(c.from), static_cast<float>(c.to)),
                        static_cast<float>(c.expected));
    }
    // The true difference, 4294967295, does not fit an int. It leaves 255 after whole turns, so
    // -105 is expected.
    EXPECT_EQ(core::angleDifference(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
              static_cast<int>((2LL * std::numeric_limits<int>::max() + 1) % 360 - 360));
    // Takes the short way, 350 + 0.5 * 20, and does not wrap the sum back to 0.
    EXPECT_FLOAT_EQ(core::lerpAngle(350, 10, 0.5f), 360);
}

TEST(Geometry, NextPowerOfTwo) {
    struct Case {
        std::uint32_t n, expected;
    };
    // Above 0x80000000 the next power would need 33 bits, so the result stays at the highest one
    // that fits.
    const Case cases[] = {{0, 1},
                          {1, 1},
                          {2, 2},
                          {5, 8},
                          {64, 64},
                          {65, 128},
                          {0x80000000u, 0x80000000u},
                          {0x80000001u, 0x80000000u},
                          {0xFFFFFFFFu, 0x80000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(core::nextPowerOfTwo(c.n), c.expected);
    }
}

TEST(Geometry, Distances) {
    EXPECT_FLOAT_EQ(core::distance({0, 0}, {3, 4}), 5);
    EXPECT_FLOAT_EQ(core::distanceSquared({1, 1}, {4, 5}), 25);
    EXPECT_FLOAT_EQ(core::pointDistance(1, 1, 4, 5), 5);
    EXPECT_FLOAT_EQ(core::pointDirection(0, 0, 0, -1), -90);
    // Beside the segment, beyond each end, and a degenerate segment.
    EXPECT_FLOAT_EQ(core::pointDistanceToLine(5, 3, 0, 0, 10, 0), 3);
    // The nearest point is the end (0, 0), hence 5; an endless line would give 4.
    EXPECT_FLOAT_EQ(core::pointDistanceToLine(-3, 4, 0, 0, 10, 0), 5);
    EXPECT_FLOAT_EQ(core::pointDistanceToLine(13, 4, 0, 0, 10, 0), 5);
    EXPECT_FLOAT_EQ(core::pointDistanceToLine(4, 5, 1, 1, 1, 1), 5);
}

TEST(Geometry, PiecewiseLinear) {
    EXPECT_EQ(core::PiecewiseLinear().evaluate(3), 0);
    EXPECT_EQ(core::PiecewiseLinear({{1, 7}}).evaluate(-5), 7);
    const core::PiecewiseLinear pace{{0, 0}, {0.95f, 0.95f}, {1, 1}};
    // Outside the points the nearest end value holds; the slope is not continued.
    EXPECT_EQ(pace.evaluate(-1), 0);
    EXPECT_EQ(pace.evaluate(2), 1);
    EXPECT_FLOAT_EQ(pace.evaluate(0.95f), 0.95f);
    EXPECT_FLOAT_EQ(pace.evaluate(0.5f), 0.5f);
    const core::PiecewiseLinear steps{{0, 0}, {1, 10}, {2, 0}, {4, 4}};
    EXPECT_FLOAT_EQ(steps.evaluate(0.5f), 5);
    EXPECT_FLOAT_EQ(steps.evaluate(1.5f), 5);
    EXPECT_FLOAT_EQ(steps.evaluate(3), 2);
    EXPECT_FLOAT_EQ(steps.evaluate(2), 0);
}

TEST(Geometry, LerpColor) {
    // Each byte is blended by itself, and 127.5 rounds up to 0x80.
    EXPECT_EQ(core::lerpColor(0x00000000u, 0xFFFFFFFFu, 0.5f), 0x80808080u);
    EXPECT_EQ(core::lerpColor(0x000000FFu, 0x00000000u, 0.5f), 0x00000080u) << "falling channel";
    EXPECT_EQ(core::lerpColor(0x00000000u, 0xC8C8C8C8u, 2.0f), 0xFFFFFFFFu) << "clamped above";
    // At -1 the blend runs backwards: 0x10 - 0x10 is 0, 0xFF + 0xFF is cut to 0xFF, and 0x20 +
    // 0x20 is 0x40.
    EXPECT_EQ(core::lerpColor(0x10FF2000u, 0x20000000u, -1.0f), 0x00FF4000u) << "clamped below";
    EXPECT_EQ(core::lerpColor(0xFF102030u, 0x00405060u, 0.0f), 0xFF102030u);
    EXPECT_EQ(core::lerpColor(0xFF102030u, 0x00405060u, 1.0f), 0x00405060u);

    // Factors no arithmetic gives a colour for: a NaN is the colour at 0; an infinity drives each
    // changing channel to its bound and leaves an unchanged one as it is.
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float t;
        std::uint32_t expected;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0xFF102030u},
        {-std::numeric_limits<float>::quiet_NaN(), 0xFF102030u},
        {inf, 0x00FF2000u},
        {-inf, 0xFF0020FFu},
        {std::numeric_limits<float>::max(), 0x00FF2000u},
    };
    // The equal byte 0x20 is the delicate one: its difference is 0, and zero times infinity is
    // NaN.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(core::lerpColor(0xFF102030u, 0x00402000u, c.t), c.expected);
    }
}

} // namespace
