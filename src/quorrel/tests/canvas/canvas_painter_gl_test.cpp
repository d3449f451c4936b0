// The canvas painter on a real GL context: wires from the tiled batch, the layer filter, vias, group
// boxes and pictures, checked by reading pixels back (160 × 120 targets, smoothing off).
#include "quorrel_test/editor_driver.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using editor::ComponentType;
using editor::Context;
using gltest::channel;
using gltest::pixelNear;
using gltest::rgba;

// The target's pixel size, also used as the editor's viewport, so at zoom 1 and position 0 a world
// coordinate is the pixel it lands on.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr std::uint32_t kClear = rgba(0, 0, 64);
constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kGreen = rgba(0, 255, 0);
constexpr std::uint32_t kBlue = rgba(0, 0, 255);

// Gives each test its own editor and render target, with layers 0, 1 and 2 in red, green and blue
// and a view that maps world units to pixels one to one. Tests move the view through `pos`, where
// screen = (world + pos) × zoom.
class CanvasPainterGl : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test draws into a target
        // that could not be created.
        ASSERT_FALSE(target.empty());
        // The editor's own layers go first, so the indexes the tests pass to `wire` are exactly
        // the three added here.
        ed().trace_layers.clear();
        ed().addTraceLayer("red", kRed);
        ed().addTraceLayer("green", kGreen);
        ed().addTraceLayer("blue", kBlue);
        ed().currentLayer = 0;
        ed().viewport = {float(kWidth), float(kHeight)};
        ed().pos = {0, 0};
        ed().zoom = 1;
    }
    void TearDown() override {
        // An ASSERT that fails between `target.begin()` and `finishFrame` leaves the target
        // active, so it is ended here before the base class tears down.
        if (target.active()) target.end();
        GlTest::TearDown();
    }

    editor::Editor& ed() { return driver.ed(); }
    Context& ctx() { return *ed().current; }
    editor::CanvasPainter& painter() { return ed().painter; }

    std::uint32_t point(core::Vec2 p) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        return v;
    }
    std::uint32_t wire(std::uint32_t a, std::uint32_t b, std::uint32_t layer) {
        const std::uint32_t s = ctx().connectVertices(a, b);
        ctx().segments[s].layer = layer;
        return s;
    }
    // Makes two new vertices per call, so wires built this way never share an end. Tests that need
    // a joint create the vertex with `point` and use the index overload.
    std::uint32_t wire(core::Vec2 a, core::Vec2 b, std::uint32_t layer) {
        return wire(point(a), point(b), layer);
    }

    // One canvas frame: cleared, the frame's wire width and dot size (zoom 1), smoothing off.
    core::Image draw(const std::function<void()>& passes) {
        target.begin();
        render::clearWithColor(kClear);
        // Bottom is the height and top is 0, so y grows downwards and a wire at y 20 is read back
        // at pixel row 20.
        render::setOrtho(0, float(kWidth), float(kHeight), 0);
        render::setSmooth(false);
        render::setLineWidth(2);
        render::setPointSize(8);
        passes();
        // Primitives queued by the passes must reach the target before `finishFrame` reads it
        // back.
        render::flush();
        return gltest::finishFrame(target);
    }

    quorrel_test::EditorDriver driver;
    render::RenderTarget target{kWidth, kHeight};
};

TEST_F(CanvasPainterGl, WiresAreDrawnInTheirLayerColours) {
    wire({10, 20}, {150, 20}, 0);
    wire({10, 40}, {150, 40}, 1);
    wire({10, 60}, {150, 60}, 2);
    // Reset just before the frame, so the draw call count below covers this one pass and nothing
    // from the setup.
    render::resetStats();
    const core::Image frame = draw([&] { painter().drawWiresPlain(ctx()); });
    EXPECT_TRUE(pixelNear(frame, 80, 20, kRed));
    EXPECT_TRUE(pixelNear(frame, 80, 40, kGreen));
    EXPECT_TRUE(pixelNear(frame, 80, 60, kBlue));
    EXPECT_TRUE(pixelNear(frame, 80, 30, kClear));
    EXPECT_TRUE(pixelNear(frame, 80, 90, kClear));
    EXPECT_EQ(render::stats().drawCalls, 1u) << "one tile, one run, one instanced call";
}

TEST_F(CanvasPainterGl, HidingALayerRemovesItsWireWithoutARebuild) {
    wire({10, 20}, {150, 20}, 0);
    wire({10, 40}, {150, 40}, 1);
    // The first frame builds the wire batch, which sets the baseline of one rebuild that the
    // hidden-layer frame must not raise.
    draw([&] { painter().drawWiresPlain(ctx()); });
    ASSERT_EQ(ed().wireBatch.rebuilds, 1u);

    // Only the flag changes and the revision stays the same, so the batch keeps its geometry and
    // the wire has to vanish through its colour.
    ed().trace_layers[1].visible = false;
    core::Image frame = draw([&] { painter().drawWiresPlain(ctx()); });
    EXPECT_TRUE(pixelNear(frame, 80, 20, kRed));
    EXPECT_TRUE(pixelNear(frame, 80, 40, kClear));
    EXPECT_EQ(ed().wireBatch.rebuilds, 1u);

    // Moving a vertex raises the revision: the next pass rebuilds and draws the wire where it went.
    ed().trace_layers[1].visible = true;
    // Vertices 0 and 1 are the ends of the red wire, because `wire` adds its points in call order.
    // Writing `pos` directly does not tell the batch anything, hence the explicit `bumpRevision`.
    ctx().vertices[0].pos.y = 100;
    ctx().vertices[1].pos.y = 100;
    ctx().bumpRevision();
    frame = draw([&] { painter().drawWiresPlain(ctx()); });
    EXPECT_EQ(ed().wireBatch.rebuilds, 2u);
    EXPECT_TRUE(pixelNear(frame, 80, 100, kRed));
    EXPECT_TRUE(pixelNear(frame, 80, 20, kClear));
}

TEST_F(CanvasPainterGl, ASelectedEndTintsItsEndOfTheWireInTheEditPass) {
    const std::uint32_t a = point({10, 60});
    wire(a, point({150, 60}), 2);
    ctx().vertices[a].selected = true;
    const core::Image edit = draw([&] { painter().drawWires(ctx()); });
    EXPECT_NE(channel(edit, 12, 60, 0), channel(edit, 148, 60, 0)) << "red rises towards the selected end";
    // The tint has red 128 and the far end has red 0. Pixel 12 is about 2.5 of 140 units along the
    // wire, so red is near 128 × 0.98 ≈ 126, inside the tolerance of 4.
    EXPECT_NEAR(channel(edit, 12, 60, 0), 128, 4);
    EXPECT_TRUE(pixelNear(edit, 148, 60, kBlue, 4));

    const core::Image plain = draw([&] { painter().drawWiresPlain(ctx()); });
    EXPECT_TRUE(pixelNear(plain, 12, 60, kBlue)) << "the wire and component tools keep the layer colour";
}

// The colour buffer is rewritten only where colours change: every change of what they depend on
// (selection, layer colour, layer filter, view) still reaches the screen, and a still frame writes none.
TEST_F(CanvasPainterGl, EveryChangeOfAWiresColourReachesTheScreen) {
    const std::uint32_t a = point({10, 60});
    wire(a, point({150, 60}), 2);
    // A second wire on layer 0, so hiding that layer later turns the filter on while the wire
    // under test stays visible.
    wire({10, 20}, {150, 20}, 0);
    const std::uint32_t kTint = rgba(128, 32, 128);
    const std::uint32_t kYellow = rgba(255, 255, 0);
    // The steps are cumulative: each one changes the state left by the step before, so their order
    // matters. A null `apply` marks the still frame, the one step where the colour write count
    // must not move; the first frame has an empty function instead because it does write.
    const struct {
        const char* change;
        std::function<void()> apply;
        int y;
        std::uint32_t atA; // the pixel at x 12 on row y
        std::uint32_t far; // the pixel at x 148
    } cases[] = {
        {"first frame", [] {}, 60, kBlue, kBlue},
        {"a still frame", nullptr, 60, kBlue, kBlue},
        {"end a selected", [&] { ctx().vertices[a].selected = true; }, 60, kTint, kBlue},
        {"deselected", [&] { ctx().vertices[a].selected = false; }, 60, kBlue, kBlue},
        {"the layer's colour", [&] { ed().trace_layers[2].color = kYellow; }, 60, kYellow, kYellow},
        {"the layer hidden", [&] { ed().trace_layers[2].visible = false; }, 60, kClear, kClear},
        {"shown again", [&] { ed().trace_layers[2].visible = true; }, 60, kYellow, kYellow},
        {"another layer hidden: the filter's marks", [&] { ed().trace_layers[0].visible = false; }, 60,
         kYellow, kYellow},
        {"shown again, the view moved down 10",
         [&] {
             ed().trace_layers[0].visible = true;
             // Moving the view by 10 puts the wire at world y 60 on pixel row 70, which is the row
             // this step reads.
             ed().pos.y = 10;
         },
         70, kYellow, kYellow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        if (c.apply != nullptr) c.apply();
        // Taken after the change and before the frame, so the difference is what this one frame
        // wrote.
        const std::uint64_t writes = ed().wireBatch.colourWrites;
        const core::Image frame = draw([&] { painter().drawWires(ctx()); });
        EXPECT_TRUE(pixelNear(frame, 12, c.y, c.atA, 4));
        EXPECT_TRUE(pixelNear(frame, 148, c.y, c.far, 4));
        if (c.apply == nullptr) {
            EXPECT_EQ(ed().wireBatch.colourWrites, writes) << "nothing changed";
        }
    }
    EXPECT_EQ(ed().wireBatch.rebuilds, 1u) << "colours only: the batch was never rebuilt";
}

TEST_F(CanvasPainterGl, ALongWireStartingLeftOfTheViewStillDraws) {
    wire({0, 0}, {3000, 0}, 0);
    // The view covers world x 2100 to 2260, so the wire's start is 2100 units outside it. Pixel 80
    // is world x 2180, and a lookup by start point alone would miss the wire.
    ed().pos = {-2100, 60}; // the view's left edge is x 2100
    const core::Image frame = draw([&] { painter().drawWiresPlain(ctx()); });
    EXPECT_TRUE(pixelNear(frame, 80, 60, kRed));
}

TEST_F(CanvasPainterGl, FarApartWiresBothDrawFromABoundedGrid) {
    wire({0, 0}, {100, 0}, 0);
    // At 1e7 neighbouring floats are 1 apart, so these coordinates are still exact. The distance
    // between the two wires would need a huge grid if the tiles kept a fixed small size.
    wire({1e7f, 1e7f}, {1e7f + 100, 1e7f}, 1);
    ed().pos = {20, 60};
    core::Image frame = draw([&] { painter().drawWiresPlain(ctx()); });
    // One factor is widened to 64 bits first, so an oversized grid cannot wrap round to a small
    // product and pass.
    EXPECT_LE(std::uint64_t{ed().wireBatch.columns} * ed().wireBatch.rows, 65536u);
    EXPECT_TRUE(pixelNear(frame, 70, 60, kRed));
    // Brings the far wire to the same screen place as the near one: world 1e7 + 50 plus 20 − 1e7
    // is pixel 70.
    ed().pos = {-1e7f + 20, -1e7f + 60};
    frame = draw([&] { painter().drawWiresPlain(ctx()); });
    EXPECT_TRUE(pixelNear(frame, 70, 60, kGreen));
}

TEST_F(CanvasPainterGl, AViaToAHiddenLayerVanishesUnderHideOtherColors) {
    const std::uint32_t via = point({80, 60});
    ctx().vertices[via].via = true;
    wire(point({10, 60}), via, 0);
    wire(via, point({80, 110}), 1);
    // `prepareVertices` has to come first, since it writes the boundary marks that the wire and
    // vertex passes turn into alpha.
    auto passes = [&] {
        painter().prepareVertices(ctx());
        painter().drawWiresPlain(ctx());
        painter().drawVertices(ctx());
    };
    core::Image frame = draw(passes);
    // With point size 8 the via is 16 wide and covers x 72 to 88, while its dot ends at 84 and the
    // wires stay near x 80 or to its left. Pixel 87 therefore shows the via alone.
    EXPECT_TRUE(pixelNear(frame, 87, 60, rgba(255, 255, 255))) << "without the filter the via shows";

    ed().hide_other_colors = true;
    frame = draw(passes);
    EXPECT_TRUE(pixelNear(frame, 87, 60, kClear)) << "the via's mark is 0";
    EXPECT_TRUE(pixelNear(frame, 80, 100, kClear)) << "the other layer's wire is hidden";
    EXPECT_GT(channel(frame, 20, 60, 0), 150) << "the current layer's wire, far from the via";
    // Alpha runs from 1 at x 10 to 0 at the via at x 80: about 0.85 at pixel 20 and 0.14 at pixel
    // 70.
    EXPECT_LT(channel(frame, 70, 60, 0), channel(frame, 20, 60, 0)) << "it fades towards the via";
}

TEST_F(CanvasPainterGl, APaletteGroupBoxIsItsColourAtAlpha102) {
    editor::GroupDef def;
    def.x1 = def.y1 = def.x2 = def.y2 = 1;
    def.color = 7;
    def.index = 0;
    ed().group_defs = {def};
    const std::uint32_t g = ctx().addComponent(ComponentType::Group, {80, 60}, 0, false);
    ctx().components[g].group_index = 0;
    const core::Image frame = draw([&] { painter().drawComponents(ctx(), 2); });
    // 255, 0, 106 at 0.4 over 0, 0, 64.
    EXPECT_NEAR(channel(frame, 80, 60, 0), 102, 2);
    EXPECT_NEAR(channel(frame, 80, 60, 1), 0, 2);
    // Blue is 106 × 0.4 + 64 × 0.6 = 80.8, so this channel checks both the fill's alpha and the
    // clear colour beneath it.
    EXPECT_NEAR(channel(frame, 80, 60, 2), 81, 2);
    EXPECT_TRUE(pixelNear(frame, 40, 20, kClear)) << "the box is 64 × 64";
}

TEST_F(CanvasPainterGl, GroupPicturesFillTheBoxOrAnIconSquare) {
    editor::GroupDef def;
    def.x1 = def.x2 = 2; // 128 × 64
    def.y1 = def.y2 = 1;
    def.index = 0;
    editor::Thumbnail picture;
    picture.image = core::Image(core::SizeT<int>{8, 8}, kRed);
    picture.generation = 1;
    // The list takes a copy, so setting `index` on `picture` afterwards affects only the thumbnail
    // entry.
    ed().icons = {picture};
    picture.index = 0;
    ed().thumbnails = {picture};
    // The box is centred on (80, 60) and spans x 16 to 144 and y 28 to 92. Library 1 gives the
    // icon, a 64 × 64 square in the middle; library 0 gives the thumbnail, stretched over the
    // whole box.
    const struct {
        std::int32_t lib;
        float x0, x1; // the picture's screen extent in x
    } cases[] = {{1, 48, 112}, {0, 16, 144}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lib);
        def.thumb_lib = c.lib;
        def.thumb = 0;
        ed().group_defs = {def};
        // A colour other than white, so the later check can tell that `drawGroup` put the caller's
        // colour back.
        render::setColor(kBlue);
        target.begin();
        render::clearWithColor(kClear);
        render::setOrtho(0, float(kWidth), float(kHeight), 0);
        painter().drawGroup(ctx(), ed().group_defs[0], 0, true, 2, {80, 60});
        // Read before any flush, while the picture's quad is still queued: two triangles, six
        // vertices.
        const render::probe::Batch quad = render::probe::openBatch();
        ASSERT_NE(quad.texture, nullptr);
        ASSERT_EQ(quad.vertices.size(), 6u);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const render::Vertex& v : quad.vertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        EXPECT_FLOAT_EQ(minX, c.x0);
        EXPECT_FLOAT_EQ(maxX, c.x1);
        EXPECT_FLOAT_EQ(minY, 28);
        EXPECT_FLOAT_EQ(maxY, 92);
        EXPECT_EQ(quad.vertices[0].color, 0xffffffffu) << "pictures are drawn in white";
        EXPECT_EQ(render::color(), kBlue);
        // An untextured rectangle makes the renderer open a new batch with the current state,
        // which shows whether the picture's texture was cleared. It sits in the corner, away from
        // the pixels read below.
        render::drawRect(false, 0, 0, 1, 1);
        EXPECT_EQ(render::probe::openBatch().texture, nullptr) << "no texture is left selected";
        render::flush();
        const core::Image frame = gltest::finishFrame(target);
        EXPECT_TRUE(pixelNear(frame, 80, 60, kRed, 1));
        // Pixel 30 is inside the box but left of the icon square, which starts at 48.
        EXPECT_EQ(channel(frame, 30, 60, 0) > 200, c.lib == 0) << "only the thumbnail spans the whole box";
    }
    // Each cache is asked for its picture in one of the two cases, so one build each.
    EXPECT_EQ(ed().iconCache.builds, 1u);
    EXPECT_EQ(ed().thumbnailCache.builds, 1u);
}

} // namespace
