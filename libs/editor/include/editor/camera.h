// The view of the canvas: where the world (the drawing's coordinates) lies on the screen and at which
// scale. A world point w is drawn at the view position (w + pos) × zoom; a view position s shows the
// world point s / zoom − pos. View positions are in the canvas's view units.
//
// Every operation is const and returns the new camera; the caller assigns it. Each one that computes a
// zoom keeps it within [minZoom, maxZoom]; `panned`, and `fitRect` when it has no view to fit into,
// leave the zoom as it was.
#pragma once

#include "core/geometry.h"

namespace editor {

// A rectangle of the view: corner and size, in view units.
struct ViewRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A box in world coordinates, from (x1, y1) to (x2, y2).
struct WorldBox {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

class Camera {
public:
    static constexpr float minZoom = 1.0f / 1024.0f;
    static constexpr float maxZoom = 256.0f;

    core::Vec2 pos;    // world offset
    float zoom = 1.0f; // view units per world unit

    // The zoom within [minZoom, maxZoom]; NaN gives maxZoom.
    static float clampZoom(float z);

    // The world point shown at the view position s.
    core::Vec2 worldAt(core::Vec2 s) const { return core::Vec2(s.x / zoom, s.y / zoom) - pos; }

    // Shows p at the centre of the rectangle (of any size) with the clamped current zoom.
    Camera centeredOn(core::Vec2 p, const ViewRect& rect) const;
    // Shows the whole box centred in the rectangle, leaving margin × the fitted extent free on each
    // side (0.05: 5 %). A side of zero length is not fitted; with neither fitted the (clamped) zoom
    // stays. A rectangle without area returns this camera unchanged.
    Camera fitRect(const WorldBox& box, const ViewRect& rect, float margin) const;
    // The same with the rectangle at the view's origin.
    Camera fitRect(const WorldBox& box, core::SizeT<float> size, float margin) const;
    // Zoomed by factor about the view point s, which keeps showing the same world point.
    Camera zoomedAt(float factor, core::Vec2 s) const;
    // Moved by d view units; the zoom is not clamped.
    Camera panned(core::Vec2 d) const;
    // A fraction t (clamped to [0, 1]) of the way to target: the view centre moves on a straight line
    // through the world while the zoom changes geometrically. A view size without area keeps this pos.
    Camera interpolated(const Camera& target, core::SizeT<float> size, float t) const;
};

} // namespace editor
