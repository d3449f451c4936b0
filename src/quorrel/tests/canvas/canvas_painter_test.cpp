// The canvas painter without GL: the view rectangle, the layer filter and boundary marks, the wires'
// colour records, and what the immediate passes queue in the 2D renderer's open batch (before
// initRenderer a flush discards the batch, so the open batch is what the last primitive kind queued).
#include "canvas_painter.h"
#include "quorrel_test/editor_driver.h"

#include "platform/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using editor::CanvasPainter;
using editor::Component;
using editor::ComponentType;
using editor::Context;
using editor::GroupDef;
using editor::IoEntry;
using editor::WorldViewRect;
using quorrel_test::EditorDriver;

// Packs red into the lowest byte and alpha into the highest: `rgba(0, 255, 0)` is 0xff00ff00.
constexpr std::uint32_t rgba(int r, int g, int b, int a = 255) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}
constexpr std::uint32_t kBlue = rgba(0, 0, 255);
constexpr std::uint32_t kGreen = rgba(0, 255, 0);

// An axis-aligned box around queued vertices, used to recover the size and place of a line, point
// or rectangle from its triangles.
struct Extent {
    float minX, minY, maxX, maxY;
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
};

// Covers `count` vertices from `first`. A line, point or filled rectangle takes six, so
// `extentOf(v, 6, 6)` is the second one queued. `at` throws when the batch is shorter than
// expected, instead of reading past its end.
Extent extentOf(const std::vector<render::Vertex>& v, std::size_t first, std::size_t count) {
    Extent e{v.at(first).x, v.at(first).y, v.at(first).x, v.at(first).y};
    for (std::size_t i = first; i < first + count; ++i) {
        e.minX = std::min(e.minX, v.at(i).x);
        e.minY = std::min(e.minY, v.at(i).y);
        e.maxX = std::max(e.maxX, v.at(i).x);
        e.maxY = std::max(e.maxY, v.at(i).y);
    }
    return e;
}

// Renderer state is global and outlives a test, so the fixture calls this on both sides of each
// test. The flush goes first and empties the open batch, so nothing left over is counted later.
void resetRenderer() {
    render::flush();
    render::setColor(0xffffffffu);
    render::setPointSize(1);
    render::setLineWidth(1);
    render::setSmooth(false);
    render::setBlendMode(render::kBlendAlpha);
    render::setTexture(nullptr);
}

// Returns a copy, which stays usable after the next flush. It holds only the open batch:
// primitives of an earlier kind are already gone.
std::vector<render::Vertex> queued() {
    return render::probe::openBatch().vertices;
}

// Each test gets its own editor with two layers, blue at 0 and green at 1, an 800 × 600 view at
// zoom 1, and a renderer reset to known state. Tests write straight into the level and then
// inspect what a painter pass queued.
class PainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetRenderer();
        ed().trace_layers.clear();
        ed().addTraceLayer("blue", kBlue);
        ed().addTraceLayer("green", kGreen);
        ed().currentLayer = 0;
        ed().viewport = {800, 600};
        ed().pos = {0, 0};
        ed().zoom = 1;
    }
    void TearDown() override { resetRenderer(); }

    editor::Editor& ed() { return driver.ed(); }
    Context& ctx() { return *ed().current; }
    CanvasPainter& painter() { return ed().painter; }

    std::uint32_t point(core::Vec2 p) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        return v;
    }
    std::uint32_t wire(std::uint32_t a, std::uint32_t b, std::uint32_t layer = 0) {
        const std::uint32_t s = ctx().connectVertices(a, b);
        ctx().segments[s].layer = layer;
        return s;
    }
    std::uint32_t wire(core::Vec2 a, core::Vec2 b, std::uint32_t layer = 0) {
        return wire(point(a), point(b), layer);
    }
    // A component without pins, written straight into the level.
    std::uint32_t component(ComponentType type, core::Vec2 pos, std::uint8_t transfo = 0,
                            std::uint32_t layer = 0) {
        Component c;
        c.type = type;
        c.pos = pos;
        c.transfo = transfo;
        c.layer = layer;
        // Taken before the push, when the list's size is the position the component is about to
        // get.
        c._index = static_cast<std::uint32_t>(ctx().components.size());
        ctx().components.push_back(c);
        return c._index;
    }
    // The four values are distances from the origin to the left, top, right and bottom sides in
    // units of 32 pixels, so (1, 1, 1, 1) is a 64 × 64 box. Colour 255 lies outside the palette
    // and gives a plain group. The index is returned, not a reference, because a later push may
    // move the definitions.
    std::uint32_t groupDef(float x1, float y1, float x2, float y2, std::uint8_t color = 255) {
        GroupDef def;
        def.x1 = x1;
        def.y1 = y1;
        def.x2 = x2;
        def.y2 = y2;
        def.color = color;
        def.index = static_cast<std::uint32_t>(ed().group_defs.size());
        ed().group_defs.push_back(def);
        return def.index;
    }
    std::uint32_t group(std::uint32_t def, core::Vec2 pos, std::uint8_t transfo = 0) {
        const std::uint32_t c = component(ComponentType::Group, pos, transfo);
        ctx().components[c].group_index = def;
        return c;
    }

    EditorDriver driver;
};

// --- View rectangle and layer filter ---------------------------------------------------------------

TEST_F(PainterTest, ViewRectangleIsTheViewWidenedByTheMargin) {
    ed().zoom = 2;
    ed().pos = {10, 20};
    const WorldViewRect r = painter().viewRect(64);
    EXPECT_TRUE(r.valid);
    // The left edge is 0 / 2 − 10 = −10, less the margin of 64 pixels, which is 32 world units at
    // zoom 2. The right edge is 800 / 2 − 10 + 32 = 422; y works the same way with 600 and 20.
    EXPECT_FLOAT_EQ(r.x0, -42);
    EXPECT_FLOAT_EQ(r.y0, -52);
    EXPECT_FLOAT_EQ(r.x1, 422);
    EXPECT_FLOAT_EQ(r.y1, 312);

    // Each row breaks one precondition: zoom zero, zoom negative, no width, no height. None of
    // these has a usable mapping to the world.
    const struct {
        float zoom;
        core::Vec2 viewport;
    } invalid[] = {{0, {800, 600}}, {-1, {800, 600}}, {1, {0, 600}}, {1, {800, 0}}};
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.zoom);
        ed().zoom = c.zoom;
        ed().viewport = c.viewport;
        const WorldViewRect none = painter().viewRect(64);
        EXPECT_FALSE(none.valid);
        EXPECT_TRUE(none.contains({1e30f, -1e30f})) << "an invalid rectangle culls nothing";
        EXPECT_TRUE(none.overlaps(1e30f, 1e30f, 2e30f, 2e30f));
    }
}

TEST_F(PainterTest, LayerFilterAndShownLayers) {
    EXPECT_FALSE(painter().layerFilterActive());
    EXPECT_TRUE(painter().layerShown(0));
    EXPECT_TRUE(painter().layerShown(1));

    // Layer 0 is the current layer, so it alone stays shown and layer 1 is filtered out.
    ed().hide_other_colors = true;
    EXPECT_TRUE(painter().layerFilterActive());
    EXPECT_TRUE(painter().layerShown(0));
    EXPECT_FALSE(painter().layerShown(1));
    EXPECT_TRUE(painter().layerShown(7)) << "a layer out of range reads as the first";

    ed().hide_other_colors = false;
    // A single hidden layer also switches the filter on, even with `hide_other_colors` off. In
    // that case being the current layer does not help: layer 0 is hidden and layer 1 is shown.
    ed().trace_layers[0].visible = false;
    EXPECT_TRUE(painter().layerFilterActive());
    EXPECT_FALSE(painter().layerShown(0));
    EXPECT_TRUE(painter().layerShown(1));
}

TEST_F(PainterTest, BoundaryMarksWhereAShownAndAHiddenLayerMeet) {
    const std::uint32_t via = point({100, 100});
    const std::uint32_t plain = point({200, 100});
    // This vertex also joins both layers and would get mark 0 if it were in view, so an unchanged
    // mark proves that it was skipped.
    const std::uint32_t far = point({5000, 5000});
    const std::uint32_t lonely = point({300, 300});
    const std::uint32_t greenOnly = point({400, 300});
    wire(via, plain, 0);
    wire(via, point({100, 200}), 1);
    wire(far, point({5000, 5100}), 1);
    wire(far, point({5100, 5000}), 0);
    wire(greenOnly, point({450, 300}), 1);
    // 7 is neither of the values the pass writes, 0 and 255, so a vertex still holding 7 was not
    // touched.
    for (editor::Vertex& v : ctx().vertices) v.boundaryMark = 7;

    painter().prepareVertices(ctx());
    EXPECT_EQ(ctx().vertices[via].boundaryMark, 7) << "an inactive filter touches no mark";

    ed().hide_other_colors = true;
    painter().prepareVertices(ctx());
    EXPECT_EQ(ctx().vertices[via].boundaryMark, 0) << "joins layer 0 and layer 1";
    EXPECT_EQ(ctx().vertices[plain].boundaryMark, 255) << "only layer-0 wires";
    EXPECT_EQ(ctx().vertices[far].boundaryMark, 7) << "out of view: kept";
    EXPECT_EQ(ctx().vertices[lonely].boundaryMark, 255);
    EXPECT_EQ(ctx().vertices[greenOnly].boundaryMark, 255) << "only one side of the boundary";

    EXPECT_TRUE(painter().vertexShown(ctx(), ctx().vertices[lonely])) << "no references: always shown";
    // One shown wire is enough for the via, although its other wire is on a hidden layer.
    EXPECT_TRUE(painter().vertexShown(ctx(), ctx().vertices[via]));
    EXPECT_FALSE(painter().vertexShown(ctx(), ctx().vertices[greenOnly]));
    // Now no layer is shown: layer 0 is hidden and layer 1 is not current. A vertex without wires
    // still shows, while one with only layer 0 wires does not.
    ed().trace_layers[0].visible = false;
    EXPECT_TRUE(painter().vertexShown(ctx(), ctx().vertices[lonely]));
    EXPECT_FALSE(painter().vertexShown(ctx(), ctx().vertices[plain]));

    // A reference to a freed segment is ignored: the via then only has its layer-0 wire.
    ed().trace_layers[0].visible = true;
    // Segment 1 is the via's layer 1 wire, the second one made above. Only its index is cleared;
    // the via still lists it, so the pass has to check the segment itself.
    ctx().segments[1]._index = InvalidIndex;
    painter().prepareVertices(ctx());
    EXPECT_EQ(ctx().vertices[via].boundaryMark, 255);
}

// --- Wire colours ----------------------------------------------------------------------------------

TEST_F(PainterTest, WireColoursFollowSelectionLayerAndView) {
    const std::uint32_t a = point({100, 100}), b = point({300, 100});
    const std::uint32_t s = wire(a, b, 0);
    // A reference into the segment list, which stays good because no wire is added after this
    // point.
    const editor::Segment& seg = ctx().segments[s];
    const WorldViewRect view = painter().viewRect(64);
    auto colours = [&](bool selectionAware, const WorldViewRect& r) {
        const render::SegmentColors c = painter().wireColors(ctx(), seg, r, selectionAware);
        return std::pair{c.a, c.b};
    };

    ctx().vertices[a].selected = true;
    // The tint fits half the layer colour plus 128 red and 32 green: blue 255 halves to 128,
    // giving (128, 32, 128). Only the selected end takes it, so the colour runs along the wire.
    EXPECT_EQ(colours(true, view), std::pair(rgba(128, 32, 128), kBlue)) << "the edit pass tints end a";
    EXPECT_EQ(colours(false, view), std::pair(kBlue, kBlue)) << "the plain pass never tints";
    ctx().vertices[a].selected = false;
    ctx().vertices[b].selected_component = true;
    EXPECT_EQ(colours(true, view), std::pair(kBlue, rgba(128, 32, 128))) << "a pin of a selected component";
    ctx().vertices[b].selected_component = false;

    // The wire spans x 100 to 300 and this rectangle starts at 400. Both colours are 0, which is
    // fully transparent, so a culled wire keeps its record but leaves no pixels.
    EXPECT_EQ(colours(true, WorldViewRect{400, 0, 500, 500, true}), std::pair(0u, 0u)) << "out of view";
    // The rectangle's corner is exactly end b, so the overlap test has to include its edges.
    EXPECT_EQ(colours(true, WorldViewRect{300, 100, 500, 500, true}), std::pair(kBlue, kBlue))
        << "edges touch";

    ctx().vertices[a].boundaryMark = 0;
    EXPECT_EQ(colours(true, view), std::pair(kBlue, kBlue)) << "marks count only under the filter";
    // Hiding the other layer turns the filter on without hiding this wire. End a then takes its
    // mark 0 as alpha and end b keeps 255.
    ed().trace_layers[1].visible = false;
    EXPECT_EQ(colours(true, view), std::pair(rgba(0, 0, 255, 0), kBlue)) << "alpha from each end's mark";
    ed().trace_layers[0].visible = false;
    EXPECT_EQ(colours(true, view), std::pair(0u, 0u)) << "hidden layer";
    ed().trace_layers[0].visible = true;
    ed().trace_layers[1].visible = true;
    // Both layers are visible again, but with green as the current layer the blue wire is filtered
    // out by `hide_other_colors` alone.
    ed().hide_other_colors = true;
    ed().currentLayer = 1;
    EXPECT_EQ(colours(true, view), std::pair(0u, 0u)) << "not the current layer";
}

// One walk serves the frame's wire pass and vertex pass: what it records per vertex for the wire
// colours, and the same vias, dots and net name candidates as the vertex pass's own walk.
TEST_F(PainterTest, OneVertexScanServesTheWireAndVertexPasses) {
    const std::uint32_t a = point({100, 100}), b = point({300, 100}), c = point({500, 100});
    wire(a, b, 0);
    wire(b, c, 1);
    ctx().vertices[b].via = true;
    ctx().vertices[c].name = "clk";
    // Set by hand, as `prepareVertices` is not run here. The scan only reads the marks: b joins
    // both layers yet keeps 255 in the filtered cases.
    ctx().vertices[a].boundaryMark = 0;
    // One scan object serves all cases, so each call must replace what the previous one left,
    // including per-vertex ends that are no longer wanted.
    CanvasPainter::VertexScan scan;

    // The low eight bits of an end are the boundary mark and bit 8 says selected, so 0x1ff is a
    // selected vertex with mark 255. Without the filter the mark counts as 255, which is why a's 0
    // appears only in the filtered rows. An empty list means that no end differs from its layer
    // colour.
    const struct {
        const char* state;
        bool selectionAware, select, filter;
        bool tinted;
        std::vector<std::uint16_t> ends;
    } cases[] = {
        {"plain pass, no filter: nothing per vertex", false, true, false, false, {}},
        {"edit pass, nothing selected: nothing per vertex", true, false, false, false, {}},
        {"edit pass, b selected", true, true, false, true, {255, 0x1ff, 255}},
        {"plain pass under the filter: marks only", false, true, true, false, {0, 255, 255}},
        {"edit pass under the filter", true, true, true, true, {0, 0x1ff, 255}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.state);
        ctx().vertices[b].selected = k.select;
        // Hiding layer 1 is what switches the filter on; with it visible no filter applies.
        ed().trace_layers[1].visible = !k.filter;
        painter().scanVertices(ctx(), k.selectionAware, true, scan);
        EXPECT_EQ(scan.filter, k.filter);
        EXPECT_EQ(scan.tinted, k.tinted);
        EXPECT_EQ(scan.ends, k.ends);

        // The vertex pass from the scan queues what its own walk queues.
        resetRenderer();
        std::vector<std::uint32_t> named;
        painter().drawVertices(ctx(), named);
        const std::vector<render::Vertex> own = queued();
        resetRenderer();
        painter().drawVertices(scan);
        const std::vector<render::Vertex> fromScan = queued();
        // Fatal on a mismatch, so the loop below cannot index past the shorter list.
        ASSERT_EQ(fromScan.size(), own.size());
        for (std::size_t i = 0; i < own.size(); ++i) {
            EXPECT_EQ(fromScan[i].x, own[i].x) << i;
            EXPECT_EQ(fromScan[i].color, own[i].color) << i;
        }
        EXPECT_EQ(scan.named, named);
        // c has only a layer 1 wire. Under the filter it is hidden, and its name drops out of the
        // candidates with it.
        EXPECT_EQ(scan.named, (k.filter ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{c}));
    }
}

// --- Net highlight ------------------------------------------------------------------------------------

TEST_F(PainterTest, HaloLinesAreWiderThanTheWiresAndTranslucent) {
    wire({100, 100}, {300, 100});
    ed().netValid = true;
    ed().netSegments = {true};
    // The expected widths fit the larger of width + 4 and 2.5 × width: 2 gives 6, 4 gives 10 and 8
    // gives 20. Thin wires thus still get a visible rim.
    const struct { float width, halo; } cases[] = {{2, 6}, {4, 10}, {8, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        render::flush();
        render::setLineWidth(c.width);
        render::setColor(kGreen);
        // Blending is off for the caller, so the test can see both that the halo is queued with
        // alpha blending and that the caller's mode returns afterwards.
        render::setBlendMode(render::kBlendNone);
        painter().drawNetHighlight(ctx());
        const std::vector<render::Vertex> v = queued();
        ASSERT_EQ(v.size(), 6u);
        // The wire is horizontal, so the height of its quad is the line width that was used.
        EXPECT_FLOAT_EQ(extentOf(v, 0, 6).height(), c.halo);
        for (const render::Vertex& x : v) EXPECT_EQ(x.color, rgba(255, 255, 255, 90));
        EXPECT_EQ(render::probe::openBatch().blend, render::kBlendAlpha);
        EXPECT_EQ(render::lineWidth(), c.width);
        EXPECT_EQ(render::color(), kGreen);
        EXPECT_EQ(render::blendMode(), render::kBlendNone);
    }
}

TEST_F(PainterTest, HaloSkipsWhatItCannotOrNeedNotDraw) {
    const std::uint32_t s0 = wire({100, 100}, {300, 100});
    wire({100, 200}, {300, 200}, 1);
    wire({100, 300}, {300, 300});
    const std::uint32_t s3 = wire({100, 400}, {300, 400});
    wire({5000, 100}, {5300, 100});
    // Simulates a broken level: the segment is in the net, but one end names a vertex that does
    // not exist. It has to be skipped before its position is read.
    ctx().segments[s3].b = 999; // a vertex beyond the list
    ed().netValid = true;
    // One bit per segment in index order. Segment 2 has a cleared bit; the others have to be
    // dropped for their own reasons.
    ed().netSegments = {true, true, false, true, true};
    ed().hide_other_colors = true;
    painter().drawNetHighlight(ctx());
    const std::vector<render::Vertex> v = queued();
    ASSERT_EQ(v.size(), 6u) << "only segment 0: layer 1 hidden, 2 not in the net, 3 broken, 4 out of view";
    // The middle of the quad is at y 100, which identifies segment 0; the other wires in view lie
    // at 200, 300 and 400.
    EXPECT_NEAR(extentOf(v, 0, 6).minY + extentOf(v, 0, 6).height() / 2, 100, 1e-3);
    (void)s0;

    render::flush();
    ed().netValid = false;
    painter().drawNetHighlight(ctx());
    EXPECT_TRUE(queued().empty()) << "no net";
    ed().netValid = true;
    ed().netSegments.clear();
    // The rail's bit is set and the component is in view, so only the empty segment list can be
    // what stops the drawing.
    ed().netComponents = {true};
    component(ComponentType::Gnd, {400, 300});
    painter().drawNetHighlight(ctx());
    EXPECT_TRUE(queued().empty()) << "no segment bits: nothing, not even rails";
}

TEST_F(PainterTest, RailComponentsGetPaddedQuads) {
    const std::uint32_t gnd = component(ComponentType::Gnd, {400, 300});
    component(ComponentType::Vcc, {2000, 300}); // out of view
    ed().netValid = true;
    // A single cleared bit keeps the list from being empty, so the pass runs but draws no wire.
    // What remains in the batch is the rail quads.
    ed().netSegments = {false};
    // Both components are in the net, so the second one is missing from the batch only because it
    // is out of view.
    ed().netComponents = {true, true};
    const editor::ComponentShape& shape = ed().componentTable.shape(ComponentType::Gnd, 0);
    // The padding fits the larger of 3 and 1.5 × the line width: widths 1 and 2 give 3, and 4
    // gives 6.
    const struct { float width, pad; } cases[] = {{1, 3}, {2, 3}, {4, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        render::flush();
        render::setLineWidth(c.width);
        painter().drawNetHighlight(ctx());
        const std::vector<render::Vertex> v = queued();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(render::probe::openBatch().coverage, 0) << "filled";
        const Extent e = extentOf(v, 0, 6);
        // The table's box is in shape units: times 32 pixels per unit, plus the component's
        // position, then widened by the padding on each side.
        EXPECT_FLOAT_EQ(e.minX, shape.boxMin.x * 32 + 400 - c.pad);
        EXPECT_FLOAT_EQ(e.maxX, shape.boxMax.x * 32 + 400 + c.pad);
        EXPECT_FLOAT_EQ(e.minY, shape.boxMin.y * 32 + 300 - c.pad);
        EXPECT_FLOAT_EQ(e.maxY, shape.boxMax.y * 32 + 300 + c.pad);
        EXPECT_EQ(v[0].color, rgba(255, 255, 255, 90));
    }
    // Changing the orientation to one without a table entry must end the lookup there, although
    // the component is still marked as part of the net.
    ctx().components[gnd].transfo = 9; // outside the table
    render::flush();
    painter().drawNetHighlight(ctx());
    EXPECT_TRUE(queued().empty());
}

// --- Vias and vertex dots -----------------------------------------------------------------------------

TEST_F(PainterTest, ViasAreLargerWhitePointsAndRestoreTheState) {
    const std::uint32_t v = point({100, 100});
    ctx().vertices[v].via = true;
    point({200, 100}); // not a via
    render::setPointSize(8);
    render::setColor(kGreen);
    painter().drawVias(ctx());
    const std::vector<render::Vertex> q = queued();
    ASSERT_EQ(q.size(), 6u);
    // The via's size is the larger of size + 5 and twice the size. For 8 that is 16, from the
    // doubling; the small size below takes the other branch.
    EXPECT_FLOAT_EQ(extentOf(q, 0, 6).width(), 16);
    EXPECT_EQ(q[0].color, 0xffffffffu);
    EXPECT_EQ(render::pointSize(), 8);
    EXPECT_EQ(render::color(), kGreen);

    render::flush();
    render::setPointSize(2);
    painter().drawVias(ctx());
    EXPECT_FLOAT_EQ(extentOf(queued(), 0, 6).width(), 7) << "max(2 + 5, 2 × 2)";
}

TEST_F(PainterTest, VertexDotsNeedGridCellsOfThreePixels) {
    const std::uint32_t via = point({100, 100});
    ctx().vertices[via].via = true;
    const std::uint32_t selected = point({200, 100});
    ctx().vertices[selected].selected = true;
    point({300, 100});
    // The test is on grid × zoom: 16 × 0.15 = 2.4 pixels is too tight and leaves only the via,
    // while 16 × 0.2 = 3.2 adds the three dots. 16 × 0.1875 is exactly 3 and still counts as
    // enough. A grid of zero or below must not break the rule: dots are dropped at 0.15 and drawn
    // at 0.3.
    const struct {
        float zoom;
        std::int32_t grid;
        std::size_t points;
    } cases[] = {{0.15f, 16, 1}, {0.2f, 16, 4}, {0.15f, 0, 1}, {0.3f, -5, 4}, {0.1875f, 16, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        render::flush();
        ed().zoom = c.zoom;
        ed().grid = c.grid;
        painter().drawVertices(ctx());
        EXPECT_EQ(queued().size(), 6 * c.points);
    }
    // Dots follow the via in the same batch: via, then the three vertices in index order.
    const std::vector<render::Vertex> q = queued();
    // The last case above drew all four points, so the open batch has six vertices for each,
    // starting at 0, 6, 12 and 18.
    EXPECT_EQ(q[0].color, 0xffffffffu);
    EXPECT_EQ(q[6].color, rgba(255, 224, 64)) << "the via's own dot";
    EXPECT_EQ(q[12].color, rgba(255, 64, 0)) << "selected";
    EXPECT_EQ(q[18].color, rgba(255, 224, 64));
}

// Vias outlast the vertex dots (at 2.4 pixels a grid cell they stay) but not a far view, where a wire
// tile is a few pixels and every via's dot would cover the wires around it.
TEST_F(PainterTest, ViasGoOnlyInAFarView) {
    const std::uint32_t via = point({100, 100});
    ctx().vertices[via].via = true;
    // The zoom at which a wire tile is kFarTilePixels wide on the screen.
    const float farZoom = CanvasPainter::kFarTilePixels / float(painter().wires->tileSide);
    // The limit itself already counts as far, and twice that zoom does not. A count of one is the
    // via alone, since the vertex dots are gone at all of these zooms.
    const struct {
        float zoom;
        std::size_t points;
    } cases[] = {{0.15f, 1}, {2 * farZoom, 1}, {farZoom, 0}, {farZoom / 8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        render::flush();
        ed().zoom = c.zoom;
        painter().drawVertices(ctx());
        EXPECT_EQ(queued().size(), 6 * c.points);
        // `farView` has to agree with what was drawn, so other code can ask it instead of
        // repeating the limit.
        EXPECT_EQ(painter().farView(), c.points == 0);
    }
}

TEST_F(PainterTest, FilteredVerticesTakeTheirMarkAsAlpha) {
    const std::uint32_t a = point({100, 100}), b = point({200, 100}), c = point({300, 100});
    wire(a, b, 0);
    wire(b, c, 1);
    ctx().vertices[b].via = true;
    ed().hide_other_colors = true;
    // Writes the marks that `drawVertices` uses as alpha: b joins a shown and a hidden layer and
    // gets 0, a gets 255.
    painter().prepareVertices(ctx());
    render::setBlendMode(render::kBlendNone);
    painter().drawVertices(ctx());
    const std::vector<render::Vertex> q = queued();
    ASSERT_EQ(q.size(), 18u) << "the via, then a and b; c has only a hidden wire";
    // A mark of 0 does not skip the vertex: the via and b's dot are still queued, but fully
    // transparent. Only c is left out, because none of its wires is shown.
    EXPECT_EQ(q[0].color, rgba(255, 255, 255, 0));
    EXPECT_EQ(q[6].color, rgba(255, 224, 64, 255));
    EXPECT_EQ(q[12].color, rgba(255, 224, 64, 0));
    EXPECT_EQ(render::probe::openBatch().blend, render::kBlendAlpha);
    EXPECT_EQ(render::blendMode(), render::kBlendNone);
}

// --- Symbols ------------------------------------------------------------------------------------------

TEST_F(PainterTest, LevelOfDetailFollowsPixelsPerShapeUnit) {
    const std::uint32_t p = component(ComponentType::Pmos, {100, 100});
    const editor::LodShape& lods = ed().componentTable.shape(ComponentType::Pmos, 0).shapes.at(0);
    // The checks below recognise a level by its line count, so neighbouring levels must differ in
    // it.
    ASSERT_NE(lods[0].lines.size(), lods[1].lines.size());
    ASSERT_NE(lods[1].lines.size(), lods[2].lines.size());
    // At unit 32 the size of a shape unit on screen is 32 × zoom. 12.8 pixels selects level 2, 14
    // and 16 select level 1, and 25 or more selects level 0, the most detailed.
    const struct {
        float zoom;
        std::size_t level;
    } cases[] = {{0.4f, 2}, {0.4375f, 1}, {0.5f, 1}, {0.78125f, 0}, {1.0f, 0}, {4.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        render::flush();
        ed().zoom = c.zoom;
        painter().drawComponent(ctx(), ctx().components[p], 1);
        EXPECT_EQ(queued().size(), 6 * lods[c.level].lines.size());
    }
    // Half the unit at zoom 1 gives the same 16 pixels as unit 32 at zoom 0.5, so the level must
    // come from the product and not from the zoom alone.
    ed().unit = 16;
    ed().zoom = 1;
    render::flush();
    painter().drawComponent(ctx(), ctx().components[p], 1);
    EXPECT_EQ(queued().size(), 6 * lods[1].lines.size()) << "unit 16 × zoom 1 = 16 px: medium";
}

TEST_F(PainterTest, ShapesPlaceTheirPointsAndDrawTrianglesFirst) {
    const editor::ComponentShape& shape = ed().componentTable.shape(ComponentType::Pmos, 0);
    const editor::ShapeMesh& mesh = shape.shapes.at(1)[0];
    ASSERT_FALSE(mesh.triangles.empty());
    // The pass number is a set of bits: 1 draws lines, 2 draws triangles and 3 draws both. Here
    // variant 1 is drawn at 32 pixels per unit, which selects level 0.
    editor::drawShape(shape, 1, 3, {50, 60}, 32);
    const render::probe::Batch lines = render::probe::openBatch();
    EXPECT_EQ(lines.coverage, 2) << "the lines came last";
    ASSERT_EQ(lines.vertices.size(), 6 * mesh.lines.size());

    render::flush();
    // With triangles alone nothing replaces their batch, so their vertices can be read directly.
    editor::drawShape(shape, 1, 2, {50, 60}, 32);
    const std::vector<render::Vertex> t = queued();
    ASSERT_EQ(t.size(), 3 * mesh.triangles.size());
    // Triangles hold indexes into the mesh's point list, so the expected corner is looked up
    // through the first index.
    const core::Vec2 p = mesh.points[mesh.triangles[0][0]];
    EXPECT_FLOAT_EQ(t[0].x, p.x * 32 + 50);
    EXPECT_FLOAT_EQ(t[0].y, p.y * 32 + 60);
}

TEST_F(PainterTest, SourceSideChoosesTheVariant) {
    const editor::ComponentShape& shape = ed().componentTable.shape(ComponentType::Pmos, 0);
    const std::uint32_t p = component(ComponentType::Pmos, {100, 100});
    // The third side is one past the last variant and must draw nothing instead of falling back to
    // another one.
    const struct {
        std::uint8_t side;
        std::size_t lines;
    } cases[] = {{0, shape.shapes[0][0].lines.size()},
                 {1, shape.shapes[1][0].lines.size()},
                 {std::uint8_t(shape.shapes.size()), 0}};
    ASSERT_NE(cases[0].lines, cases[1].lines);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.side));
        render::flush();
        ctx().components[p].source_pin = c.side;
        // Pass 3 queues the triangles before the lines, so the open batch holds just the lines,
        // whose count tells the variants apart.
        painter().drawComponent(ctx(), ctx().components[p], 3);
        EXPECT_EQ(queued().size(), 6 * c.lines);
    }
}

TEST_F(PainterTest, ComponentsOutsideTheTablesDrawNothing) {
    const std::uint32_t badType = component(ComponentType(42), {100, 100});
    // The type is valid here and only the orientation is wrong: 8 is the first value past the
    // range 0 to 7.
    const std::uint32_t badTransfo = component(ComponentType::Nmos, {100, 100}, 8);
    // No group definition exists in this test, so index 17 points at nothing.
    const std::uint32_t badGroup = group(17, {100, 100});
    for (const std::uint32_t c : {badType, badTransfo, badGroup}) {
        SCOPED_TRACE(c);
        for (const unsigned pass : {1u, 2u, 3u}) {
            render::flush();
            painter().drawComponent(ctx(), ctx().components[c], pass);
            EXPECT_TRUE(queued().empty());
        }
    }
    // Tiny symbols: no box either.
    ed().zoom = 0.01f;
    // Below 6 pixels components are drawn as boxes from a separate table. That path looks up type
    // and orientation too, so it needs the same range checks.
    ASSERT_LT(painter().maxSymbolExtent(), 6);
    render::flush();
    painter().drawComponents(ctx(), 1);
    EXPECT_TRUE(queued().empty());
}

TEST_F(PainterTest, TinySymbolsBecomeBoxes) {
    const std::uint32_t n = component(ComponentType::Nmos, {100, 100});
    // Orientation 3 on layer 1, so the box lookup and the layer colour both differ from the first
    // component's.
    component(ComponentType::Gnd, {200, 100}, 3, 1);
    // The longest side of any shape box in the table, over all types and orientations, worked out
    // here independently of the painter.
    float m = 0;
    for (const auto& kind : ed().componentTable.entries)
        for (const editor::ComponentShape& s : kind)
            m = std::max({m, s.boxMax.x - s.boxMin.x, s.boxMax.y - s.boxMin.y});
    ed().zoom = 0.02f;
    render::setLineWidth(1);
    // The longest side in shape units times 32 pixels times the zoom, plus the line width of 1.
    // One figure for the whole table lets the painter choose between symbols and boxes once for
    // all components.
    EXPECT_FLOAT_EQ(painter().maxSymbolExtent(), m * 32 * 0.02f + 1);
    ASSERT_LT(painter().maxSymbolExtent(), 6);

    const std::vector<editor::SymbolBox> boxes = painter().symbolBoxes();
    ASSERT_EQ(boxes.size(), editor::componentTypeCount * editor::orientationCount);
    for (const editor::SymbolBox& b : boxes) {
        // However small the symbol, its box stays at least 2 pixels wide and high, so it does not
        // vanish. The tiny allowance is for float rounding.
        EXPECT_GE(b.x1 - b.x0, 2 - 1e-5f);
        EXPECT_GE(b.y1 - b.y0, 2 - 1e-5f);
    }

    ctx().components[n].selected = true;
    painter().drawComponents(ctx(), 2);
    EXPECT_TRUE(queued().empty()) << "the fill pass draws only groups";
    painter().drawComponents(ctx(), 1);
    const std::vector<render::Vertex> q = queued();
    ASSERT_EQ(q.size(), 12u) << "one quad per component";
    EXPECT_EQ(render::probe::openBatch().coverage, 0);
    // The boxes are stored by type, eight orientations each, so an entry is type × 8 +
    // orientation.
    const editor::SymbolBox& nb = boxes[std::size_t(ComponentType::Nmos) * 8];
    const editor::SymbolBox& gb = boxes[std::size_t(ComponentType::Gnd) * 8 + 3];
    const Extent e0 = extentOf(q, 0, 6), e1 = extentOf(q, 6, 6);
    // Boxes are screen pixels relative to the component's place on the screen, so the box edge is
    // added after the zoom: 100 × 0.02 = 2 here and 200 × 0.02 = 4 for the second component.
    EXPECT_FLOAT_EQ(e0.minX, 2 + nb.x0) << "the screen position is (100 + 0) × 0.02";
    EXPECT_FLOAT_EQ(e0.maxY, 2 + nb.y1);
    EXPECT_FLOAT_EQ(e1.minX, 4 + gb.x0);
    EXPECT_EQ(q[0].color, rgba(128, 32, 128)) << "selected: the tint";
    EXPECT_EQ(q[6].color, kGreen) << "its layer's colour";
}

TEST_F(PainterTest, ComponentsAreCulledOutsideTheirMarginGroupsNever) {
    // The view ends at x 800 and the margin is 128. Position 920 is inside 928 and kept; 940 is
    // not, and y −140 lies above −128.
    component(ComponentType::Nmos, {800 + 120, 300});
    component(ComponentType::Nmos, {800 + 140, 300});
    component(ComponentType::Nmos, {300, -140});
    painter().drawComponents(ctx(), 1);
    const std::size_t one = 6 * ed().componentTable.shape(ComponentType::Nmos, 0).shapes[0][0].lines.size();
    EXPECT_EQ(queued().size(), one) << "only the one within 128 px";

    render::flush();
    const std::uint32_t def = groupDef(1, 1, 1, 1, 7);
    // A group's size comes from its definition, so the fixed symbol margin cannot tell whether it
    // reaches into the view; it is drawn even a million units away.
    group(def, {1e6f, 1e6f});
    painter().drawComponents(ctx(), 2);
    EXPECT_EQ(queued().size(), 6u) << "the group's box, however far";
}

// --- Groups -------------------------------------------------------------------------------------------

TEST_F(PainterTest, GroupColours) {
    const std::uint32_t paletteDef = groupDef(1, 1, 1, 1, 7);
    const std::uint32_t plainDef = groupDef(1, 1, 1, 1, 255);
    // The palette has 23 entries, 0 to 22, so 23 is the first index outside it and must behave
    // like a plain group.
    const std::uint32_t outOfPalette = groupDef(1, 1, 1, 1, 23);
    const std::uint32_t g = group(paletteDef, {100, 100});
    // Plain groups take the blue of layer 0. Selection fits half the base colour plus 128 red and
    // 32 green, capped at 255: the palette's (255, 0, 106) becomes (255, 32, 53). The fill's alpha
    // is 102 in all cases.
    const struct {
        std::uint32_t def;
        bool selected;
        std::uint32_t fill;
    } cases[] = {
        {paletteDef, false, rgba(255, 0, 106, 102)}, {paletteDef, true, rgba(255, 32, 53, 102)},
        {plainDef, false, rgba(0, 0, 255, 102)},     {outOfPalette, false, rgba(0, 0, 255, 102)},
        {plainDef, true, rgba(128, 32, 128, 102)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.def);
        render::flush();
        ctx().components[g].group_index = c.def;
        ctx().components[g].selected = c.selected;
        render::setColor(kGreen);
        painter().drawComponents(ctx(), 2);
        const std::vector<render::Vertex> q = queued();
        ASSERT_EQ(q.size(), 6u);
        EXPECT_EQ(q[0].color, c.fill);
        EXPECT_EQ(render::color(), kGreen) << "the colour is restored";
    }
    EXPECT_EQ(editor::groupPalette.size(), 23u);
    EXPECT_EQ(editor::groupPalette[0], rgba(0, 255, 255));
    EXPECT_EQ(editor::groupPalette[22], rgba(207, 255, 140));
}

TEST_F(PainterTest, PinStubsJoinOutsidePinsToTheBox) {
    const std::uint32_t def = groupDef(2, 1, 2, 1); // box −64 .. 64 by −32 .. 32
    auto pin = [](float x, float y) {
        IoEntry e;
        e.x1 = x;
        e.y1 = y;
        return e;
    };
    // Pins are in pixels relative to the group's centre. A pin on the edge, or less than about a
    // thousandth outside it, gets no stub, so rounding does not leave specks. A pin at x 96 gets a
    // stub from 64 to 96, which the caps of half a line width extend to 63.5 and 96.5. Under
    // orientation 5 it mirrors to (−96, 0) and then turns to (0, −96).
    const struct {
        IoEntry pin;
        std::uint8_t transfo;
        bool stub;
        Extent extent; // of the stub, line width 1 with square caps
    } cases[] = {
        {pin(64, 0), 0, false, {}},
        {pin(64.0005f, 10), 0, false, {}},
        {pin(-64, -32.0009f), 0, false, {}},
        {pin(96, 0), 0, true, {63.5f, -0.5f, 96.5f, 0.5f}},
        {pin(96, 20), 0, true, {63.5f, 19.5f, 96.5f, 20.5f}},
        {pin(10, 50), 0, true, {9.5f, 31.5f, 10.5f, 50.5f}},
        {pin(96, 0), 5, true, {-0.5f, -96.5f, 0.5f, -63.5f}}, // mirrored, then a quarter turn
        {pin(96, 0), 1, true, {-0.5f, 63.5f, 0.5f, 96.5f}},
    };
    const core::Vec2 at{300, 200};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pin.x1 << "," << c.pin.y1 << " transfo " << int(c.transfo));
        render::flush();
        ed().group_defs[def].io = {c.pin};
        painter().drawGroup(ctx(), ed().group_defs[def], c.transfo, true, 1, at);
        const std::vector<render::Vertex> q = queued();
        // Each outline side is a line of six vertices, so four sides make 24 and a stub raises it
        // to 30.
        ASSERT_EQ(q.size(), c.stub ? 30u : 24u) << "the outline's four sides, then the stub";
        if (!c.stub) continue;
        // Starts at vertex 24 to skip the outline and measure the stub alone.
        const Extent e = extentOf(q, 24, 6);
        EXPECT_FLOAT_EQ(e.minX, c.extent.minX + at.x);
        EXPECT_FLOAT_EQ(e.minY, c.extent.minY + at.y);
        EXPECT_FLOAT_EQ(e.maxX, c.extent.maxX + at.x);
        EXPECT_FLOAT_EQ(e.maxY, c.extent.maxY + at.y);
    }
}

TEST_F(PainterTest, GroupBoxesTurnWithTheirPlacement) {
    // All four distances differ, so a swapped axis or a missed mirror gives a different box.
    const std::uint32_t def = groupDef(1, 2, 3, 4); // −32 .. 96 by −64 .. 128
    // For orientation 5 the mirror turns x −32 .. 96 into −96 .. 32, and the turn then makes x =
    // −y, giving −128 .. 64, and y the mirrored x, −96 .. 32.
    const struct {
        std::uint8_t transfo;
        Extent box;
    } cases[] = {
        {0, {-32, -64, 96, 128}},
        {1, {-128, -32, 64, 96}}, // (x, y) → (−y, x)
        {4, {-96, -64, 32, 128}}, // mirrored
        {5, {-128, -96, 64, 32}}, // mirrored, then turned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.transfo));
        render::flush();
        painter().drawGroup(ctx(), ed().group_defs[def], c.transfo, true, 2, {0, 0});
        const Extent e = extentOf(queued(), 0, 6);
        EXPECT_FLOAT_EQ(e.minX, c.box.minX);
        EXPECT_FLOAT_EQ(e.minY, c.box.minY);
        EXPECT_FLOAT_EQ(e.maxX, c.box.maxX);
        EXPECT_FLOAT_EQ(e.maxY, c.box.maxY);
    }
    render::flush();
    // The definition has no picture, so with the box fill switched off the fill pass has nothing
    // left to queue.
    painter().drawGroup(ctx(), ed().group_defs[def], 0, false, 2, {0, 0});
    EXPECT_TRUE(queued().empty()) << "no box fill without fillBox, and no picture";
}

// --- Texture cache ------------------------------------------------------------------------------------

TEST(TextureCacheTest, BuildsOncePerGeneration) {
    editor::TextureCache cache(true, 2, true);
    const core::Image image(core::SizeT<int>{4, 4});
    // Asking for entry 5 first makes the list grow to six. The skipped entries exist but stay
    // invalid until someone asks for them.
    cache.get(5, image, 1);
    EXPECT_EQ(cache.entries.size(), 6u);
    EXPECT_EQ(cache.builds, 1u);
    EXPECT_TRUE(cache.entries[5].valid);
    EXPECT_FALSE(cache.entries[4].valid);
    // The result points into the entry itself, so it has to be compared again after a call that
    // grows the list, which may move the entries.
    EXPECT_EQ(cache.get(5, image, 1), &cache.entries[5].texture);
    EXPECT_EQ(cache.builds, 1u) << "same generation: the same texture";
    // A new generation replaces the texture in the same entry, even though the image object is the
    // same: the number decides, not the pixels.
    cache.get(5, image, 2);
    EXPECT_EQ(cache.builds, 2u);
    EXPECT_EQ(cache.entries[5].generation, 2u);
    // Entry 1 already has a slot from the first call, so it is built in place and the list keeps
    // its size.
    cache.get(1, image, 2);
    EXPECT_EQ(cache.builds, 3u) << "another entry";
    EXPECT_EQ(cache.entries.size(), 6u);
}

TEST(TextureCacheTest, TheEditorsCachesUseTheirFilters) {
    EditorDriver driver;
    // The reference is valid only while `driver` lives, which is why the driver is a local of the
    // test.
    const editor::Editor& ed = driver.ed();
    EXPECT_FALSE(ed.imageCache.mipmaps);
    EXPECT_EQ(ed.imageCache.minFilter, 1);
    EXPECT_TRUE(ed.iconCache.mipmaps);
    EXPECT_EQ(ed.iconCache.minFilter, 2);
    EXPECT_TRUE(ed.thumbnailCache.mipmaps);
    EXPECT_EQ(ed.thumbnailCache.minFilter, 2);
    EXPECT_TRUE(ed.imageCache.linearMag && ed.iconCache.linearMag && ed.thumbnailCache.linearMag);
    // The painter holds pointers, so they must lead to this editor's own caches and wire batch.
    // The build counts that other tests read from the editor rely on that.
    EXPECT_EQ(ed.painter.iconCache, &ed.iconCache);
    EXPECT_EQ(ed.painter.thumbnailCache, &ed.thumbnailCache);
    EXPECT_EQ(ed.painter.wires, &ed.wireBatch);
}

} // namespace
