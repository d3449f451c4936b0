// The edit-mode tool's transform gizmo driven through the editor's frame: the selection's centre, the
// handles under the cursor, the presses that start moves and quarter turns, the cached pivot, and the
// geometry the drawing hands the renderer, read through the gizmo capture.
#include "tool_fixture.h"

#include "edit_mode_gizmo.h"
#include "edit_mode_tool.h"

#include "editor/record_delta.h"
#include "platform/render.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tool_test;
using editor::ComponentType;
using editor::GizmoCapture;
using editor::GizmoPrimitive;
using editor::ToolEditMode;
using Handle = ToolEditMode::GizmoHandle;

// Packed with alpha in the top byte and red in the lowest: 0xff4a5ae2 is red 226, green 90, blue
// 74, opaque.
constexpr std::uint32_t kXColour = 0xff4a5ae2u;
constexpr std::uint32_t kYColour = 0xff4abf6fu;
constexpr std::uint32_t kCentreColour = 0xffe8904au;
constexpr std::uint32_t kHoverColour = 0xff80e8ffu;
constexpr std::uint32_t kOutlineColour = 0xbeffffffu;

class GizmoTest : public ToolTest {
protected:
    // The first frame gives the editor its current tool, which em() needs.
    void SetUp() override { driver.frame(); }
    void TearDown() override {
        // Nothing the drawing queued reaches a later test.
        render::flush();
        // The line width is state shared by the whole process, and one of the tests sets it to 3.
        render::setLineWidth(1.0f);
    }
    ToolEditMode& em() {
        ToolEditMode* t = tool<ToolEditMode>();
        EXPECT_NE(t, nullptr);
        return *t;
    }
    std::uint32_t vertexAt(core::Vec2 p, bool selected = true) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        if (selected) ctx().selectVertex(ctx().vertices[v], true);
        return v;
    }
    // The cursor at p for one frame; the handle the gizmo found there.
    Handle hoverAt(core::Vec2 p) {
        driver.moveTo(p);
        driver.frame();
        return em().gizmo.handle;
    }
    // The capture lives just for this one draw, so the result holds that draw's primitives in the
    // order they were handed over. Call hoverAt first when the handle's colour matters, since no
    // frame is run here.
    std::vector<GizmoPrimitive> drawn() {
        GizmoCapture capture;
        em().drawGizmo();
        return capture.primitives;
    }
    static void expectNear(core::Vec2 actual, core::Vec2 expected, const char* what) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    }
};

TEST_F(GizmoTest, TheCentreIsThatOfTheBoxAroundSelectedElementsOnly) {
    vertexAt({0, 0});
    vertexAt({100, 50});
    vertexAt({500, 500}, false);
    // Selected when it is removed, so its slot must be skipped for being freed. Counting it would
    // pull the box's corner out to (-300, -300).
    const std::uint32_t freed = vertexAt({-300, -300});
    ctx().removeVertex(freed);
    // The transistor stretches the box down to y = 80, giving the centre (50, 40). The two
    // vertices alone would give (50, 25).
    const std::uint32_t n = ed().addComponent(ComponentType::Nmos, {40, 80}, 0);
    ctx().selectComponent(ctx().components[n], true);
    core::Vec2 centre;
    ASSERT_TRUE(em().selectionCentre(centre));
    EXPECT_EQ(centre, core::Vec2(50, 40));

    // A pin counts only when itself selected: the transistor alone is its own centre.
    ctx().verticesSelectAll(false);
    ASSERT_TRUE(em().selectionCentre(centre));
    EXPECT_EQ(centre, core::Vec2(40, 80));
}

TEST_F(GizmoTest, WithoutASelectionThereIsNoGizmoAndClicksReachTheTool) {
    const std::uint32_t v = vertexAt({100, 100}, false);
    ed().setEditTool(1);
    core::Vec2 centre;
    EXPECT_FALSE(em().selectionCentre(centre));
    EXPECT_FALSE(em().gizmoCentre());
    EXPECT_EQ(hoverAt({100, 100}), Handle::None);
    EXPECT_TRUE(drawn().empty());
    // The same spot would start a move if the vertex were selected. With no gizmo the click goes
    // on to ordinary selection, and editOps stays idle.
    driver.click(kLeft, {100, 100});
    driver.frame();
    EXPECT_TRUE(ctx().vertices[v].selected) << "the click selected the vertex under the cursor";
    EXPECT_EQ(ed().editOps.state, 0);
}

TEST_F(GizmoTest, HandlesUnderTheCursorBySubTool) {
    vertexAt({100, 100});
    struct Case {
        int subTool;
        core::Vec2 cursor;
        Handle handle;
    };
    // Offsets from the centre (100, 100) show the limits. The square still answers at 7 and no
    // longer at 8, and it wins over the x arrow at (107, 100). An arrow takes a cursor 5 off its
    // axis. The ring answers at radius 25 but not at 24 or 44. The vertical through the centre
    // counts as clockwise, and one pixel to its left is counter-clockwise. The top of the ring
    // answers as well, although no arc is drawn there.
    const Case cases[] = {
        {1, {105, 95}, Handle::Move},      {1, {107, 100}, Handle::Move},
        {1, {130, 103}, Handle::AxisX},    {1, {101, 60}, Handle::AxisY},
        {1, {130, 130}, Handle::None},     {1, {108, 108}, Handle::None},
        {1, {108, 100}, Handle::AxisX},    {1, {107, 107}, Handle::Move},
        {1, {112, 105}, Handle::AxisX},    {1, {100, 86}, Handle::AxisY},
        {2, {130, 100}, Handle::RotateCw}, {2, {100, 134}, Handle::RotateCw},
        {2, {100, 66}, Handle::RotateCw},  {2, {125, 100}, Handle::RotateCw},
        {2, {70, 100}, Handle::RotateCcw}, {2, {124, 100}, Handle::None},
        {2, {100, 144}, Handle::None},     {2, {100, 100}, Handle::None},
        {2, {99, 134}, Handle::RotateCcw}, {0, {105, 95}, Handle::None},
        {0, {130, 100}, Handle::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "sub-tool " << c.subTool << " at " << c.cursor.x << "," << c.cursor.y);
        ed().setEditTool(c.subTool);
        EXPECT_EQ(hoverAt(c.cursor), c.handle);
    }
    EXPECT_TRUE(ed().history.entries.empty()) << "hovering changes nothing";
    EXPECT_EQ(ctx().vertices[0].pos, core::Vec2(100, 100));

    // The wire and component sub-tools and the simulation mode show no gizmo.
    for (int subTool : {3, 4}) {
        SCOPED_TRACE(subTool);
        // The field is written directly and updateGizmo called without a frame, so the tool
        // already in place gives the answer.
        ed().editTool = subTool;
        EXPECT_FALSE(em().updateGizmo());
        EXPECT_EQ(em().gizmo.handle, Handle::None);
    }
    ed().editTool = 1;
    ed().simulationMode = 1;
    EXPECT_FALSE(em().gizmoCentre());
    EXPECT_FALSE(em().updateGizmo());
    ed().simulationMode = 0;
}

TEST_F(GizmoTest, AHandlePressStartsAMoveHeldByThePress) {
    const std::uint32_t v = vertexAt({96, 96});
    ed().setEditTool(1);
    struct Case {
        core::Vec2 press;
        int constraint;
    };
    // Indexed by constraint: 0 moves freely from the square, 1 along x from a press 40 to the
    // right, 2 along y from a press 46 up.
    const Case cases[] = {{{96, 96}, 0}, {{136, 97}, 1}, {{95, 50}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constraint);
        // Puts the vertex back without a history step, so the three drags alone account for the
        // three entries counted at the end.
        ctx().vertices[v].pos = {96, 96};
        driver.holdButton(kLeft, c.press);
        driver.frame();
        EXPECT_EQ(ed().editOps.state, 1);
        EXPECT_EQ(ed().editOps.constraint, c.constraint);
        EXPECT_EQ(ed().editOps.commitMode, 1) << "the release of this press ends the move";
        EXPECT_FALSE(em().boxActive) << "the press began no box";
        // The drag is diagonal so that the constraint shows in the result: from (96, 96) the free
        // move ends at (128, 128), the x move at (128, 96) and the y move at (96, 128).
        driver.moveTo(c.press + core::Vec2(32, 32));
        driver.frame();
        driver.releaseButton(kLeft, c.press + core::Vec2(32, 32));
        driver.frame();
        EXPECT_EQ(ed().editOps.state, 0);
        const core::Vec2 moved[] = {{128, 128}, {128, 96}, {96, 128}};
        EXPECT_EQ(ctx().vertices[v].pos, moved[c.constraint]);
        EXPECT_TRUE(ctx().vertices[v].selected) << "the release selected nothing";
        EXPECT_EQ(lastEntryName(), "move");
    }
    EXPECT_EQ(entries(), 3u);
}

TEST_F(GizmoTest, ARotatePressTurnsTheSelectionOnceAndSwallowsItsRelease) {
    // A transistor and a wire vertex, centre (96, 96) on the grid.
    const std::uint32_t n = ed().addComponent(ComponentType::Nmos, {64, 96}, 0);
    ctx().selectComponent(ctx().components[n], true);
    const std::uint32_t v = vertexAt({128, 96});
    ed().setEditTool(2);
    // 30 to the right of the centre, inside the ring's reach and on its clockwise half.
    driver.moveTo({96 + 30, 96});
    driver.frame();
    ASSERT_EQ(em().gizmo.handle, Handle::RotateCw);
    driver.holdButton(kLeft, {96 + 30, 96});
    driver.frame();
    ASSERT_EQ(entries(), 1u);
    EXPECT_EQ(lastEntryName(), "rotate cw");
    // The turn is done at the press. This flag holds back the matching release, which would
    // otherwise count as a selection click on the canvas.
    EXPECT_TRUE(ed().editOps.awaitLeftRelease);
    // With y pointing down, a clockwise quarter turn takes the offset (x, y) to (-y, x). The
    // transistor's (-32, 0) becomes (0, -32), and the vertex's (32, 0) becomes (0, 32).
    EXPECT_EQ(ctx().components[n].pos, core::Vec2(96, 64));
    EXPECT_EQ(ctx().components[n].transfo, 1);
    EXPECT_EQ(ctx().vertices[v].pos, core::Vec2(96, 128));
    driver.releaseButton(kLeft, {96 + 30, 96});
    driver.frame();
    EXPECT_EQ(entries(), 1u) << "the release recorded no selection";
    EXPECT_TRUE(ctx().components[n].selected);
    EXPECT_TRUE(ctx().vertices[v].selected);

    // Counter-clockwise on the left of the ring: back where it started.
    driver.holdButton(kLeft, {96 - 30, 96});
    driver.frame();
    driver.releaseButton(kLeft, {96 - 30, 96});
    driver.frame();
    EXPECT_EQ(lastEntryName(), "rotate ccw");
    EXPECT_EQ(entries(), 2u);
    EXPECT_EQ(ctx().components[n].pos, core::Vec2(64, 96));
    EXPECT_EQ(ctx().components[n].transfo, 0);

    // Takes back the second turn alone, so the transistor is again where the first one put it.
    undo();
    EXPECT_EQ(ctx().components[n].pos, core::Vec2(96, 64));
}

TEST_F(GizmoTest, ARotateClickReleasedInItsOwnFrameLeavesTheNextClickAlone) {
    const std::uint32_t v = vertexAt({64, 96});
    vertexAt({128, 96});
    const std::uint32_t other = vertexAt({300, 300}, false);
    ed().setEditTool(2);
    // Press and release arrive in the same frame here. If the wait for the release outlived that
    // frame, the next click's release would be swallowed and the vertex at (300, 300) would stay
    // unselected.
    driver.click(kLeft, {126, 96});
    driver.frame();
    EXPECT_EQ(lastEntryName(), "rotate cw");
    EXPECT_FALSE(ed().editOps.awaitLeftRelease);
    driver.click(kLeft, {300, 300});
    driver.frame();
    EXPECT_TRUE(ctx().vertices[other].selected);
    EXPECT_FALSE(ctx().vertices[v].selected);
}

TEST_F(GizmoTest, ThePivotIsSnappedOnceAndKeptWhileTheCentreStaysNear) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({20, 6});
    ASSERT_EQ(ed().grid, 16);
    EXPECT_EQ(em().rotationPivot(), core::Vec2(16, 0)) << "centre (10, 3) snapped";
    // Centre (26, 13): within one grid step of (16, 0) on both axes.
    ctx().vertices[a].pos = {16, 10};
    ctx().vertices[b].pos = {36, 16};
    EXPECT_EQ(em().rotationPivot(), core::Vec2(16, 0));
    // Centre (32, 16): exactly one step away on both axes still counts as near.
    ctx().vertices[a].pos = {22, 13};
    ctx().vertices[b].pos = {42, 19};
    EXPECT_EQ(em().rotationPivot(), core::Vec2(16, 0));
    // Moved by 40: (50, 43) gives a fresh snapped pivot.
    ctx().vertices[a].pos = {40, 40};
    ctx().vertices[b].pos = {60, 46};
    EXPECT_EQ(em().rotationPivot(), core::Vec2(48, 48));

    // Without snapping a new tool takes the exact centre.
    ed().snap = false;
    ctx().vertices[a].pos = {0, 0};
    ctx().vertices[b].pos = {20, 6};
    // The pivot is cached in the tool, and a new one starts without it.
    ToolEditMode fresh(ed());
    EXPECT_EQ(fresh.rotationPivot(), core::Vec2(10, 3));
}

TEST_F(GizmoTest, RotationsAboutTheCachedPivotAndWithRecordingOff) {
    vertexAt({0, 0});
    vertexAt({32, 0});
    em().rotateSelection(true);
    ASSERT_EQ(entries(), 1u);
    EXPECT_EQ(lastEntryName(), "rotate cw");
    const auto* record = dynamic_cast<const editor::RecordDelta*>(ed().history.entries[0].record.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->scope, 0u);
    // About (16, 0): the two ends now lie on the vertical through it.
    EXPECT_EQ(ctx().vertices[0].pos, core::Vec2(16, -16));
    EXPECT_EQ(ctx().vertices[1].pos, core::Vec2(16, 16));
    // The centre is still (16, 0): a second turn finishes the half turn about the same point.
    em().rotateSelection(true);
    EXPECT_EQ(ctx().vertices[0].pos, core::Vec2(32, 0));
    EXPECT_EQ(ctx().vertices[1].pos, core::Vec2(0, 0));

    ed().history.disabled = true;
    em().rotateSelection(false);
    EXPECT_EQ(entries(), 2u) << "no step with recording off";
    EXPECT_EQ(ctx().vertices[0].pos, core::Vec2(16, -16)) << "but the selection turned";

    // Recording is switched on again before the call, so an unchanged count can only come from the
    // empty selection.
    ctx().verticesSelectAll(false);
    ed().history.disabled = false;
    em().rotateSelection(true);
    EXPECT_EQ(entries(), 2u) << "nothing selected: no turn, no step";
}

TEST_F(GizmoTest, TheMoveGizmoHandsTheRendererItsArrowsAndSquare) {
    vertexAt({100, 100});
    ed().setEditTool(1);
    hoverAt({300, 300});
    // A width the gizmo uses nowhere, so the widths below must be its own: 2.5 for the shafts and
    // 1 for the outline. The drawing leaves the width at 1 and doesn't put back the caller's
    // value.
    const float width = 3.0f;
    render::setLineWidth(width);
    const std::vector<GizmoPrimitive> p = drawn();
    ASSERT_EQ(p.size(), 6u);
    // The x arrow: shaft, then head.
    EXPECT_EQ(p[0].mode, render::kLines);
    EXPECT_EQ(p[0].color, kXColour);
    EXPECT_EQ(p[0].lineWidth, 2.5f);
    // The shaft runs from 14 to 60 from the centre, clear of the square's edge at 7. The head
    // continues from 60 to its tip at 69. None of these lengths depends on the zoom.
    EXPECT_EQ(p[0].points, (std::vector<core::Vec2>{{114, 100}, {160, 100}}));
    EXPECT_EQ(p[1].mode, render::kTriangles);
    EXPECT_EQ(p[1].color, kXColour);
    EXPECT_EQ(p[1].points, (std::vector<core::Vec2>{{169, 100}, {160, 100 - 4.95f}, {160, 100 + 4.95f}}));
    // The y arrow points up the screen.
    EXPECT_EQ(p[2].color, kYColour);
    EXPECT_EQ(p[2].points, (std::vector<core::Vec2>{{100, 86}, {100, 40}}));
    EXPECT_EQ(p[3].points, (std::vector<core::Vec2>{{100, 31}, {100 - 4.95f, 40}, {100 + 4.95f, 40}}));
    // The square, filled then outlined, at width 1.
    EXPECT_EQ(p[4].mode, render::kQuads);
    EXPECT_EQ(p[4].color, kCentreColour);
    EXPECT_EQ(p[4].points, (std::vector<core::Vec2>{{93, 93}, {107, 93}, {107, 107}, {93, 107}}));
    EXPECT_EQ(p[5].mode, render::kLineLoop);
    EXPECT_EQ(p[5].color, kOutlineColour);
    EXPECT_EQ(p[5].lineWidth, 1.0f);
    EXPECT_EQ(p[5].points, p[4].points);
    EXPECT_EQ(render::lineWidth(), 1.0f);

    // Hovered handles take the hover colour, one at a time.
    struct Case {
        core::Vec2 cursor;
        std::size_t primitive;
    };
    for (const Case c : {Case{{130, 100}, 0}, Case{{100, 70}, 2}, Case{{103, 103}, 4}}) {
        SCOPED_TRACE(c.primitive);
        hoverAt(c.cursor);
        const std::vector<GizmoPrimitive> hovered = drawn();
        for (std::size_t i = 0; i < 5; ++i) {
            // An arrow is two primitives, shaft and head, which light together: primitive 2 also
            // lights 3. The square lights just its fill, primitive 4, and the outline after it
            // keeps its colour.
            const bool lit = i == c.primitive || (c.primitive < 4 && i == c.primitive + 1);
            EXPECT_EQ(hovered[i].color == kHoverColour, lit) << "primitive " << i;
        }
        EXPECT_EQ(hovered[5].color, kOutlineColour);
    }

    // The camera moves and scales the gizmo's place, not its size.
    ed().pos = {10, -20};
    ed().zoom = 2;
    hoverAt({0, 0});
    EXPECT_EQ(em().toScreen({100, 100}), core::Vec2(220, 160));
    EXPECT_EQ(drawn()[0].points, (std::vector<core::Vec2>{{234, 160}, {280, 160}}));
}

TEST_F(GizmoTest, TheRotateGizmoDrawsTwoArcsWithHeadsAlongTheSweep) {
    vertexAt({100, 100});
    ed().setEditTool(2);
    hoverAt({300, 300});
    const std::vector<GizmoPrimitive> p = drawn();
    ASSERT_EQ(p.size(), 4u);
    const core::Vec2 s(100, 100);
    struct Arc {
        const char* what;
        float a0, a1;
        std::uint32_t color;
    };
    // Angles in radians, growing clockwise on screen because y points down. The right arc runs
    // from -63 to 63 degrees, the left one from 243 back to 117. That leaves gaps of 54 degrees at
    // the top and at the bottom.
    const Arc arcs[] = {{"left", 4.2411504f, 2.0420351f, kYColour},
                        {"right", -1.0995574f, 1.0995574f, kXColour}};
    for (int k = 0; k < 2; ++k) {
        const Arc& arc = arcs[k];
        SCOPED_TRACE(arc.what);
        const GizmoPrimitive& lines = p[2 * k];
        const GizmoPrimitive& head = p[2 * k + 1];
        EXPECT_EQ(lines.mode, render::kLines);
        EXPECT_EQ(lines.color, arc.color);
        EXPECT_EQ(lines.lineWidth, 2.5f);
        ASSERT_EQ(lines.points.size(), 40u) << "20 straight pieces";
        for (std::size_t i = 0; i < lines.points.size(); ++i)
            EXPECT_NEAR(core::distance(lines.points[i], s), 34.0f, 1e-3f);
        // The points come in pairs, start and end of a piece, so an even index must repeat the
        // point before it exactly. A gap would show as a break in the ring.
        for (std::size_t i = 2; i < lines.points.size(); i += 2)
            EXPECT_EQ(lines.points[i], lines.points[i - 1]) << "each piece starts where the last ended";
        const core::Vec2 start = s + 34.0f * core::Vec2(std::cos(arc.a0), std::sin(arc.a0));
        const core::Vec2 end = s + 34.0f * core::Vec2(std::cos(arc.a1), std::sin(arc.a1));
        expectNear(lines.points.front(), start, "start");
        expectNear(lines.points.back(), end, "end");

        EXPECT_EQ(head.mode, render::kTriangles);
        EXPECT_EQ(head.color, arc.color);
        EXPECT_EQ(head.lineWidth, 1.0f);
        ASSERT_EQ(head.points.size(), 3u);
        // The derivative (-sin, cos) points towards growing angles. The left arc runs towards
        // smaller ones, so its tangent is reversed to make the head point along the sweep.
        const float d = arc.a1 > arc.a0 ? 1.0f : -1.0f;
        const core::Vec2 tangent(-std::sin(arc.a1), std::cos(arc.a1));
        const core::Vec2 radial(std::cos(arc.a1), std::sin(arc.a1));
        expectNear(head.points[0], end + 7.0f * d * tangent, "tip");
        expectNear(head.points[1], end - 4.2f * radial, "inner corner");
        expectNear(head.points[2], end + 4.2f * radial, "outer corner");
    }
    // Both sweeps end below the centre: the left one, counter-clockwise on screen, heads down and to
    // the right; the right one, clockwise, down and to the left.
    EXPECT_GT(p[1].points[0].y, p[0].points.back().y);
    EXPECT_GT(p[1].points[0].x, p[0].points.back().x);
    EXPECT_GT(p[3].points[0].y, p[2].points.back().y);
    EXPECT_LT(p[3].points[0].x, p[2].points.back().x);

    // On the ring's left half: the counter-clockwise arc lights and the clockwise one keeps its
    // colour.
    hoverAt({70, 100});
    const std::vector<GizmoPrimitive> lit = drawn();
    EXPECT_EQ(lit[0].color, kHoverColour);
    EXPECT_EQ(lit[2].color, kXColour);
}

} // namespace
