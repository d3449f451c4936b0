// The edit-mode tool's transform gizmo: the selection's centre, the move and rotate handles with their
// hit areas and press actions, the quarter turn about a cached snapped pivot, and their drawing.
#include "edit_mode_gizmo.h"

#include "edit_mode_tool.h"
#include "editor.h"

#include "core/geometry.h"

#include <cmath>
#include <utility>

namespace editor {

namespace {

constexpr int kLeft = 0;
constexpr int kMoveTool = 1;
constexpr int kRotateTool = 2;

// Canvas pixels from the gizmo's centre S. The arrows start outside the centre square.
constexpr float kSquareHalf = 7.0f;
constexpr float kArrowStart = 14.0f;
constexpr float kArrowEnd = 60.0f; // where the head's base lies
constexpr float kArrowTip = 69.0f;
constexpr float kHeadHalf = 4.95f;  // half the head's base
constexpr float kArrowReach = 7.0f; // a press this near an arrow's shaft takes it
constexpr float kArrowWidth = 2.5f;
// The rotate handles: a ring of this radius, taken by a press within kRingReach of it.
constexpr float kRingRadius = 34.0f;
constexpr float kRingReach = 9.0f;
constexpr int kArcPieces = 20;
constexpr float kArcHead = 7.0f;     // the head's length along the tangent
constexpr float kArcHeadHalf = 4.2f; // half its base, across the arc
// Radians, y down: the left arc runs from 1.35 pi down to 0.65 pi, the right one from -0.35 pi to 0.35 pi.
constexpr float kLeftArcFrom = 4.2411504f;
constexpr float kLeftArcTo = 2.0420351f;
constexpr float kRightArcFrom = -1.0995574f;
constexpr float kRightArcTo = 1.0995574f;

GizmoCapture* gActiveCapture = nullptr;

// Hands the points to the renderer as one primitive and to the capture in force.
void emit(render::PrimitiveMode mode, wy::Color color, std::vector<core::Vec2> points) {
    const std::uint32_t packed = wy::packColor(color);
    render::setColor(packed);
    render::begin(mode);
    for (const core::Vec2& p : points) render::vertex(p.x, p.y);
    render::end();
    if (gActiveCapture != nullptr)
        gActiveCapture->primitives.push_back({mode, packed, render::lineWidth(), std::move(points)});
}

float segmentDistance(core::Vec2 p, core::Vec2 a, core::Vec2 b) {
    return core::pointDistanceToLine(p.x, p.y, a.x, a.y, b.x, b.y);
}

} // namespace

GizmoCapture::GizmoCapture() {
    gActiveCapture = this;
}

GizmoCapture::~GizmoCapture() {
    if (gActiveCapture == this) gActiveCapture = nullptr;
}

GizmoCapture* GizmoCapture::active() {
    return gActiveCapture;
}

void drawRotateArc(wy::Color color, core::Vec2 centre, float a0, float a1) {
    render::setLineWidth(kArrowWidth);
    std::vector<core::Vec2> pieces;
    pieces.reserve(2 * kArcPieces);
    const auto onArc = [&](int i) {
        const float t = a0 + (static_cast<float>(i) / kArcPieces) * (a1 - a0);
        return centre + kRingRadius * core::Vec2(std::cos(t), std::sin(t));
    };
    for (int i = 1; i <= kArcPieces; ++i) {
        pieces.push_back(onArc(i - 1));
        pieces.push_back(onArc(i));
    }
    emit(render::kLines, color, std::move(pieces));
    render::setLineWidth(1.0f);
    const float d = a1 > a0 ? 1.0f : -1.0f;
    const core::Vec2 radial(std::cos(a1), std::sin(a1));
    const core::Vec2 end = centre + kRingRadius * radial;
    const core::Vec2 tangent(-radial.y, radial.x);
    emit(render::kTriangles, color,
         {end + kArcHead * d * tangent, end - kArcHeadHalf * radial, end + kArcHeadHalf * radial});
}

bool ToolEditMode::selectionCentre(core::Vec2& centre) const {
    const Context* ctx = editor->current;
    if (ctx == nullptr) return false;
    bool any = false;
    core::Vec2 low, high;
    const auto take = [&](core::Vec2 p) {
        if (!any) {
            low = high = p;
            any = true;
            return;
        }
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y)};
    };
    for (const Vertex& v : ctx->vertices)
        if (v.valid() && v.selected) take(v.pos);
    for (const Component& c : ctx->components)
        if (c.valid() && c.selected) take(c.pos);
    if (!any) return false;
    centre = {(low.x + high.x) / 2, (low.y + high.y) / 2};
    return true;
}

bool ToolEditMode::gizmoCentre() {
    const Editor& ed = *editor;
    if (ed.simulationMode != 0 || (ed.editTool != kMoveTool && ed.editTool != kRotateTool)) return false;
    return selectionCentre(gizmo.centre);
}

core::Vec2 ToolEditMode::toScreen(core::Vec2 world) const {
    return (world + editor->pos) * editor->zoom;
}

void ToolEditMode::drawGizmo() {
    if (!gizmoCentre()) return;
    namespace colors = gizmo_colors;
    const core::Vec2 s = toScreen(gizmo.centre);
    const auto shown = [this](GizmoHandle handle, wy::Color normal) {
        return gizmo.handle == handle ? colors::hovered : normal;
    };
    if (editor->editTool == kRotateTool) {
        drawRotateArc(shown(GizmoHandle::RotateCcw, colors::axisY), s, kLeftArcFrom, kLeftArcTo);
        drawRotateArc(shown(GizmoHandle::RotateCw, colors::axisX), s, kRightArcFrom, kRightArcTo);
        return;
    }
    render::setLineWidth(kArrowWidth);
    const wy::Color x = shown(GizmoHandle::AxisX, colors::axisX);
    emit(render::kLines, x, {s + core::Vec2(kArrowStart, 0), s + core::Vec2(kArrowEnd, 0)});
    emit(render::kTriangles, x,
         {s + core::Vec2(kArrowTip, 0), s + core::Vec2(kArrowEnd, -kHeadHalf),
          s + core::Vec2(kArrowEnd, kHeadHalf)});
    // The y arrow points up the screen.
    const wy::Color y = shown(GizmoHandle::AxisY, colors::axisY);
    emit(render::kLines, y, {s + core::Vec2(0, -kArrowStart), s + core::Vec2(0, -kArrowEnd)});
    emit(render::kTriangles, y,
         {s + core::Vec2(0, -kArrowTip), s + core::Vec2(-kHeadHalf, -kArrowEnd),
          s + core::Vec2(kHeadHalf, -kArrowEnd)});
    render::setLineWidth(1.0f);
    const std::vector<core::Vec2> square = {
        s + core::Vec2(-kSquareHalf, -kSquareHalf), s + core::Vec2(kSquareHalf, -kSquareHalf),
        s + core::Vec2(kSquareHalf, kSquareHalf), s + core::Vec2(-kSquareHalf, kSquareHalf)};
    emit(render::kQuads, shown(GizmoHandle::Move, colors::centre), square);
    emit(render::kLineLoop, colors::outline, square);
}

bool ToolEditMode::updateGizmo() {
    gizmo.handle = GizmoHandle::None;
    if (!gizmoCentre()) return false;
    Editor& ed = *editor;
    const core::Vec2 s = toScreen(gizmo.centre);
    const core::Vec2 m = ed.cursor_pos_screen;
    GizmoHandle handle = GizmoHandle::None;
    if (ed.editTool == kMoveTool) {
        // The square wins over both arrows, the x arrow over the y arrow.
        if (std::fabs(m.x - s.x) <= kSquareHalf && std::fabs(m.y - s.y) <= kSquareHalf)
            handle = GizmoHandle::Move;
        else if (segmentDistance(m, s + core::Vec2(kArrowStart, 0), s + core::Vec2(kArrowEnd, 0)) <=
                 kArrowReach)
            handle = GizmoHandle::AxisX;
        else if (segmentDistance(m, s + core::Vec2(0, -kArrowStart), s + core::Vec2(0, -kArrowEnd)) <=
                 kArrowReach)
            handle = GizmoHandle::AxisY;
    } else if (std::fabs(core::distance(m, s) - kRingRadius) <= kRingReach) {
        // The whole ring counts, split by the vertical through S; on that line is the clockwise side.
        handle = m.x >= s.x ? GizmoHandle::RotateCw : GizmoHandle::RotateCcw;
    }
    gizmo.handle = handle;
    if (handle == GizmoHandle::None || !ed.input->mousePressed(kLeft)) return false;
    constexpr int kHeldByPress = 1; // the move ends with this press's release
    switch (handle) {
    case GizmoHandle::Move:
        ed.editOps.beginMove(0, kHeldByPress);
        break;
    case GizmoHandle::AxisX:
        ed.editOps.beginMove(1, kHeldByPress);
        break;
    case GizmoHandle::AxisY:
        ed.editOps.beginMove(2, kHeldByPress);
        break;
    default:
        rotateSelection(handle == GizmoHandle::RotateCw);
        // The release of this press is no selection click. A press released in its own frame has no
        // release left to swallow: a flag set then would eat the next, unrelated one.
        if (ed.input->mouseDown(kLeft)) ed.editOps.awaitLeftRelease = true;
        break;
    }
    return true;
}

core::Vec2 ToolEditMode::rotationPivot() {
    core::Vec2 c;
    selectionCentre(c);
    const float g = static_cast<float>(editor->grid);
    if (gizmo.pivotValid && std::fabs(c.x - gizmo.pivot.x) <= g && std::fabs(c.y - gizmo.pivot.y) <= g)
        return gizmo.pivot;
    gizmo.pivot = editor->snapToGrid(c);
    gizmo.pivotValid = true;
    return gizmo.pivot;
}

void ToolEditMode::rotateSelection(bool clockwise) {
    core::Vec2 centre;
    if (!selectionCentre(centre)) return;
    const core::Vec2 pivot = rotationPivot();
    RecordedEdit edit(*editor, clockwise ? "rotate cw" : "rotate ccw");
    if (clockwise)
        editor->current->rotateSelectionCw(pivot);
    else
        editor->current->rotateSelectionCcw(pivot);
}

} // namespace editor
