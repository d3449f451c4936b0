// The drawing of the edit-mode tool's transform gizmo: its colours, the curved arrow of the rotate
// handles, and a capture of what the gizmo drew, for tests that check its geometry without GL.
#pragma once

#include "core/geometry.h"
#include "platform/render.h"
#include "wyui/geometry.h"

#include <cstdint>
#include <vector>

namespace editor {

namespace gizmo_colors {
inline constexpr wy::Color axisX{226, 90, 74, 255};  // the x arrow and the right (clockwise) arc
inline constexpr wy::Color axisY{111, 191, 74, 255}; // the y arrow and the left arc
inline constexpr wy::Color centre{74, 144, 232, 255};
inline constexpr wy::Color hovered{255, 232, 128, 255};
inline constexpr wy::Color outline{255, 255, 255, 190}; // of the centre square
} // namespace gizmo_colors

// One primitive the gizmo drew: a line list (two points a line), a triangle list (three a triangle) or
// a line loop, in one colour and, for lines, one width. Points in canvas pixels.
struct GizmoPrimitive {
    render::PrimitiveMode mode = render::kLines;
    std::uint32_t color = 0; // packed as wy::packColor
    float lineWidth = 1.0f;
    std::vector<core::Vec2> points;
};

// While one exists, the gizmo's drawing also appends each primitive it hands the renderer here. At most
// one at a time; main thread only.
class GizmoCapture {
public:
    GizmoCapture();
    ~GizmoCapture();
    GizmoCapture(const GizmoCapture&) = delete;
    GizmoCapture& operator=(const GizmoCapture&) = delete;

    // The capture in force, null when none.
    static GizmoCapture* active();

    std::vector<GizmoPrimitive> primitives;
};

// One curved arrow about the centre (canvas pixels): an arc of radius 34 in 20 straight pieces from
// angle a0 to a1 (radians, y down), width 2.5, and a filled head at the a1 end pointing along the sweep.
// Leaves the line width at 1.
void drawRotateArc(wy::Color color, core::Vec2 centre, float a0, float a1);

} // namespace editor
