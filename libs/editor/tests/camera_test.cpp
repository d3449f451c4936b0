// The camera: the zoom clamp, centring, fitting a box, zooming about a point, panning and the view
// animation's interpolation.
#include "editor/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using editor::Camera;
using editor::ViewRect;
using editor::WorldBox;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

Camera camera(core::Vec2 pos, float zoom) {
    Camera c;
    c.pos = pos;
    c.zoom = zoom;
    return c;
}

// The world point shown at the view position s.
core::Vec2 worldAt(const Camera& c, core::Vec2 s) {
    return {s.x / c.zoom - c.pos.x, s.y / c.zoom - c.pos.y};
}

void expectNear(core::Vec2 actual, core::Vec2 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(Camera, StartsAtTheOriginUnzoomed) {
    const Camera c;
    EXPECT_EQ(c.pos, core::Vec2(0, 0));
    EXPECT_EQ(c.zoom, 1.0f);
}

TEST(Camera, ZoomClamp) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {
        {1.0f, 1.0f},         {255.5f, 255.5f},    {256.0f, 256.0f},     {1000.0f, 256.0f},
        {inf, 256.0f},        {nan, 256.0f},       {0.01f, 0.01f},       {1.0f / 1024, 1.0f / 1024},
        {1e-6f, 1.0f / 1024}, {0.0f, 1.0f / 1024}, {-5.0f, 1.0f / 1024}, {-inf, 1.0f / 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Camera::clampZoom(c.in), c.out);
    }
}

TEST(Camera, CenteredOnShowsThePointAtTheRectangleCentre) {
    const ViewRect rect{100, 50, 400, 200};
    const Camera c = camera({7, 7}, 1000).centeredOn({10, -20}, rect);
    EXPECT_EQ(c.zoom, 256.0f);
    expectNear(worldAt(c, {300, 150}), {10, -20});

    const Camera small = camera({0, 0}, 2).centeredOn({10, -20}, ViewRect{0, 0, 0, 0});
    EXPECT_EQ(small.zoom, 2.0f);
    expectNear(small.pos, {-10, 20}); // an empty rectangle centres on its corner
}

TEST(Camera, FitRectFitsTheLimitingSideWithTheMargin) {
    const WorldBox box{0, 0, 100, 50};
    const Camera rectForm = Camera().fitRect(box, ViewRect{0, 0, 1100, 550}, 0.05f);
    EXPECT_NEAR(rectForm.zoom, 10.0f, 1e-4f);
    expectNear(rectForm.pos, {5, 2.5f});
    const Camera sizeForm = Camera().fitRect(box, core::SizeT<float>{1100, 550}, 0.05f);
    EXPECT_EQ(sizeForm.zoom, rectForm.zoom);
    EXPECT_EQ(sizeForm.pos, rectForm.pos);

    // A wide view: the height limits; the box centre sits at the centre of an offset rectangle.
    const ViewRect wide{200, 100, 1000, 100};
    const Camera c = Camera().fitRect({-10, -10, 30, 10}, wide, 0.0f);
    EXPECT_NEAR(c.zoom, 5.0f, 1e-5f);
    expectNear(worldAt(c, {700, 150}), {10, 0});
    // A margin of zero or below fits edge to edge.
    EXPECT_EQ(Camera().fitRect({-10, -10, 30, 10}, wide, -1.0f).zoom, c.zoom);
}

TEST(Camera, FitRectOfADegenerateBox) {
    // Zero height: the width alone decides.
    const Camera flat = Camera().fitRect({0, 10, 100, 10}, ViewRect{0, 0, 1000, 100}, 0.0f);
    EXPECT_NEAR(flat.zoom, 10.0f, 1e-5f);
    expectNear(worldAt(flat, {500, 50}), {50, 10});
    // Zero width: the height alone.
    EXPECT_NEAR(Camera().fitRect({5, 0, 5, 20}, ViewRect{0, 0, 100, 1000}, 0.0f).zoom, 50.0f, 1e-4f);
    // A point: the current zoom, clamped, with the point centred.
    const Camera point = camera({0, 0}, 1000).fitRect({3, 4, 3, 4}, ViewRect{0, 0, 512, 256}, 0.05f);
    EXPECT_EQ(point.zoom, 256.0f);
    expectNear(worldAt(point, {256, 128}), {3, 4});
    // A tiny box would need a zoom past the limit.
    EXPECT_EQ(Camera().fitRect({0, 0, 1e-3f, 1e-3f}, ViewRect{0, 0, 1000, 1000}, 0.0f).zoom, 256.0f);
}

TEST(Camera, FitRectWithoutAViewKeepsTheCamera) {
    const Camera start = camera({1, 2}, 1000); // out of range, and stays so
    const ViewRect views[] = {{0, 0, 0, 100}, {0, 0, 100, 0}, {0, 0, -5, 100}, {0, 0, nan, 100}};
    for (const ViewRect& view : views) {
        SCOPED_TRACE(testing::Message() << view.width << " x " << view.height);
        const Camera c = start.fitRect({0, 0, 10, 10}, view, 0.05f);
        EXPECT_EQ(c.zoom, 1000.0f);
        EXPECT_EQ(c.pos, start.pos);
    }
}

TEST(Camera, ZoomedAtKeepsThePointUnderTheCursor) {
    const core::Vec2 s{300, 200};
    struct Case {
        float zoom, factor, expectedZoom;
    };
    const Case cases[] = {
        {1, 1.21f, 1.21f}, {2, 1 / 1.21f, 2 / 1.21f}, {200, 2, 256}, {0.002f, 0.25f, 1.0f / 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " x " << c.factor);
        const Camera before = camera({-40, 25}, c.zoom);
        const Camera after = before.zoomedAt(c.factor, s);
        EXPECT_FLOAT_EQ(after.zoom, c.expectedZoom);
        // World coordinates grow as the zoom shrinks, and float rounding with them.
        const float tolerance = 1e-3f * std::max(1.0f, 1.0f / std::min(c.zoom, c.expectedZoom));
        expectNear(worldAt(after, s), worldAt(before, s), tolerance);
    }
    // The old zoom is taken as it was, also when it lay out of range.
    const Camera wild = camera({0, 0}, 1000).zoomedAt(1.0f, {512, 0});
    EXPECT_EQ(wild.zoom, 256.0f);
    EXPECT_FLOAT_EQ(wild.pos.x, 2.0f - 0.512f);
}

TEST(Camera, PannedMovesByViewUnitsWithoutClamping) {
    const Camera c = camera({10, 10}, 1000).panned({500, -1000});
    EXPECT_EQ(c.zoom, 1000.0f);
    expectNear(c.pos, {9.5f, 11});
    expectNear(camera({0, 0}, 4).panned({8, 4}).pos, {-2, -1});
}

TEST(Camera, InterpolatedMovesTheCentreStraightAndTheZoomGeometrically) {
    const core::SizeT<float> size{800, 600};
    const core::Vec2 centre{400, 300};
    const Camera from = camera({10, 20}, 1);
    const Camera to = camera({-500, 80}, 4);

    struct Case {
        float t, expectedZoom, share; // share: how far the view centre has moved towards the target's
    };
    const Case cases[] = {{0, 1, 0}, {0.5f, 2, 0.5f}, {1, 4, 1}, {-3, 1, 0}, {7, 4, 1}, {nan, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const Camera mid = from.interpolated(to, size, c.t);
        EXPECT_NEAR(mid.zoom, c.expectedZoom, 1e-5f);
        expectNear(worldAt(mid, centre),
                   core::Vec2::lerp(worldAt(from, centre), worldAt(to, centre), c.share), 1e-3f);
    }
}

TEST(Camera, InterpolatedClampsTheZooms) {
    const core::SizeT<float> size{800, 600};
    // At t = 0 this view's centre stays, with the zoom clamped.
    const Camera wild = camera({3, 4}, 1000);
    const Camera start = wild.interpolated(camera({0, 0}, 1), size, 0.0f);
    EXPECT_EQ(start.zoom, 256.0f);
    expectNear(worldAt(start, {400, 300}), worldAt(wild, {400, 300}));
    // At t = 1 the target's centre with its zoom clamped.
    const Camera tiny = camera({-7, 9}, 1e-7f);
    const Camera end = camera({0, 0}, 1).interpolated(camera({-7, 9}, 500), size, 1.0f);
    EXPECT_EQ(end.zoom, 256.0f);
    expectNear(worldAt(end, {400, 300}), worldAt(camera({-7, 9}, 500), {400, 300}));
    // Both zooms at or below the lower limit.
    EXPECT_EQ(camera({0, 0}, 0).interpolated(tiny, size, 0.5f).zoom, 1.0f / 1024);
    // Without a view size the position stays, only the zoom moves.
    const Camera flat = camera({3, 4}, 1).interpolated(camera({50, 50}, 4), core::SizeT<float>{0, 600}, 0.5f);
    EXPECT_EQ(flat.pos, core::Vec2(3, 4));
    EXPECT_NEAR(flat.zoom, 2.0f, 1e-5f);
}

} // namespace
