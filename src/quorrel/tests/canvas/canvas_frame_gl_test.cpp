// The canvas frame on a real GL context: the background grid and axes, the reference images, the pass
// order and the traced circuit as the editor draws it, checked by reading pixels back.
#include "quorrel_test/canvas_fixture.h"
#include "quorrel_test/editor_driver.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using editor::Editor;
using gltest::pixelNear;
using gltest::rgba;
using quorrel_test::CanvasFixture;
using quorrel_test::EditorDriver;

// The grey that the grid pass lays under its lines; tests use it to show that nothing else reached
// a pixel.
constexpr std::uint32_t kBackground = rgba(63, 63, 63);
constexpr std::uint32_t kMetal = rgba(64, 160, 255);
constexpr std::uint32_t kDot = rgba(255, 224, 64);
constexpr std::uint32_t kWhite = rgba(255, 255, 255);

// Every channel at least `least`.
::testing::AssertionResult bright(const core::Image& frame, int x, int y, int least = 230) {
    // Alpha is left out: only the three colour channels count, and the first one below the limit
    // ends the check with the whole pixel in the message.
    for (int c = 0; c < 3; ++c)
        if (gltest::channel(frame, x, y, c) < least)
            return ::testing::AssertionFailure()
                   << "(" << x << "," << y << ") is " << gltest::describe(frame.pixel(x, y, 0));
    return ::testing::AssertionSuccess();
}

// Shared base of the canvas tests: an editor driver plus an offscreen target of the same size. A
// test calls open() once, sets editor state, then calls draw() as often as it likes; each draw()
// renders a fresh frame, so state changed in between shows up in the next image.
class CanvasGl : public gltest::GlTest {
protected:
    // Must run before draw(), because it creates the target. A failed ASSERT leaves only this
    // function, but when open() was called from SetUp, GoogleTest then skips the test body.
    void open(int width, int height) {
        target = render::RenderTarget(float(width), float(height));
        ASSERT_FALSE(target.empty());
        // The viewport matches the target, so one view unit is one pixel of the image read back.
        driver.viewport = {float(width), float(height)};
        // For a 320 by 240 canvas this is (317.5, 237.5), still inside the viewport. A cursor near
        // a wire would add a net highlight to the pixels under test.
        driver.moveTo({float(width) - 2.5f, float(height) - 2.5f}); // away from everything
        driver.frame();
    }
    void TearDown() override {
        // A target still active at this point is ended before the base class tears down.
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    Editor& ed() { return driver.ed(); }
    core::Image draw() {
        driver.renderFrame(target);
        return gltest::finishFrame(target);
    }

    EditorDriver driver;
    render::RenderTarget target;
};

// --- grid ------------------------------------------------------------------------------------------

class CanvasGridGl : public CanvasGl {
protected:
    void SetUp() override {
        CanvasGl::SetUp();
        open(320, 240);
        ed().zoom = 1.0f;
        // A world point w lands at (w + pos) * zoom. The half puts the axes on pixel centres: x =
        // 0 falls at 40.5, in pixel column 40, and y = 0 at 30.5, in row 30.
        ed().pos = {40.5f, 30.5f};
        ed().grid = 16;
    }
};

// Each probe follows from the camera. World x = -32 lies at 40.5 - 32 = 8.5, so column 8 holds a
// 16-unit line; x = 160 lies at 200.5, column 200; y = 160 lies at 190.5, row 190. The
// neighbouring lines at 24.5 and 14.5 leave pixel (12, 12) clear.
TEST_F(CanvasGridGl, ThreeLevelsAndTheAxes) {
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 12, 12, kBackground));
    EXPECT_TRUE(pixelNear(frame, 8, 12, rgba(69, 69, 69))) << "a 16-unit line 16 px apart";
    EXPECT_TRUE(pixelNear(frame, 200, 12, rgba(81, 81, 81))) << "a 160-unit line over a 16-unit one";
    EXPECT_TRUE(pixelNear(frame, 12, 190, rgba(81, 81, 81))) << "y = 160";
    EXPECT_TRUE(pixelNear(frame, 40, 12, rgba(89, 118, 49))) << "x = 0";
    EXPECT_TRUE(pixelNear(frame, 12, 30, rgba(154, 61, 74))) << "y = 0";
    // On the crossing pixel the later pass wins, so swapping the two axes would turn it red.
    EXPECT_TRUE(pixelNear(frame, 40, 30, rgba(89, 118, 49))) << "x = 0 is drawn after y = 0";
}

// With the switch off the pixels stay fully transparent, which shows that the grey belongs to the
// grid pass and not to the clear.
TEST_F(CanvasGridGl, TheGridSwitchLeavesTheCanvasClear) {
    ed().settings.background_grid = false;
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 12, 12, rgba(0, 0, 0, 0)));
    EXPECT_TRUE(pixelNear(frame, 40, 12, rgba(0, 0, 0, 0))) << "no axes either";
}

// The expected alpha is 255, so this black is painted; a frame that was merely cleared would read
// alpha 0, as in the test above.
TEST_F(CanvasGridGl, SimulationModesAreBlackEvenWithoutTheGrid) {
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid);
        ed().settings.background_grid = grid;
        ed().simulationMode = 1;
        ed().requestedToolKind = static_cast<int>(editor::ToolKind::Simulation);
        const core::Image frame = draw();
        // Every third pixel in both directions is enough to catch a stray line or fill, and ASSERT
        // stops at the first wrong one instead of reporting thousands.
        for (int y = 0; y < frame.height; y += 3)
            for (int x = 0; x < frame.width; x += 3) ASSERT_TRUE(pixelNear(frame, x, y, rgba(0, 0, 0, 255)));
    }
}

// The offset grows as the zoom shrinks: 40.5e9 * 1e-9 is 40.5 again, so the axes stay in column 40
// and row 30. The 16-unit step would have to grow past a billion to be wide enough, so the lines
// drop out while the fill and the axes remain.
TEST_F(CanvasGridGl, AStepPastABillionStillDrawsTheAxes) {
    ed().zoom = 1e-9f;
    ed().pos = {40.5e9f, 30.5e9f};
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 12, 12, kBackground));
    EXPECT_TRUE(pixelNear(frame, 40, 12, rgba(89, 118, 49)));
    EXPECT_TRUE(pixelNear(frame, 12, 30, rgba(154, 61, 74)));
}

// --- reference images ----------------------------------------------------------------------------------

class CanvasImagesGl : public CanvasGl {
protected:
    void SetUp() override {
        CanvasGl::SetUp();
        open(320, 240);
        // Sixteen slots give the layers indices 0 to 15, one more than the frame draws;
        // ALayerPastFifteenIsNeverDrawn fills the last one.
        ed().imageLayers.resize(16);
        editor::ImageLayer& red = ed().imageLayers[14];
        red.image = core::Image({8, 8}, rgba(255, 0, 0));
        // With 8 pixels at scale 4 the image covers 100 to 132 both ways, so 130 is inside and 134
        // is outside.
        red.pos = {100, 100};
        red.scale = 4.0f; // 32 px at zoom 1
        red.generation = 1;
        // Layer i is shown by mask bit i + 1, so index 14 needs bit 15. Bit 0 stands for the
        // drawing itself. The one is widened to 64 bits before the shift to match the mask.
        ed().layerMask |= std::uint64_t{1} << 15;
    }
};

TEST_F(CanvasImagesGl, TheLastShownLayerIsDrawnWithItsAlpha) {
    ed().imageLayers[14].alpha = 1.0f;
    core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 110, 110, rgba(255, 0, 0)));
    EXPECT_TRUE(pixelNear(frame, 130, 130, rgba(255, 0, 0)));
    EXPECT_TRUE(pixelNear(frame, 134, 110, kBackground)) << "32 px wide";

    ed().imageLayers[14].alpha = 0.5f;
    frame = draw();
    // The expected red fits the alpha weighting the image twice: 255 * 0.5 * 0.5 is about 64, and
    // half of the grey 63 adds 31.5, giving about 96. Green and blue hold just the grey's half,
    // 31.
    EXPECT_TRUE(pixelNear(frame, 110, 110, rgba(96, 31, 31), 2)) << "half over the grid's grey";

    ed().layerMask &= ~(std::uint64_t{1} << 15);
    frame = draw();
    EXPECT_TRUE(pixelNear(frame, 110, 110, kBackground)) << "its bit is clear";
}

TEST_F(CanvasImagesGl, ALayerPastFifteenIsNeverDrawn) {
    // The red layer covers the same square, so it is switched off first; otherwise it would hide
    // the result.
    ed().layerMask &= ~(std::uint64_t{1} << 15);
    editor::ImageLayer& extra = ed().imageLayers[15];
    extra.image = core::Image({8, 8}, rgba(0, 255, 0));
    extra.pos = {100, 100};
    extra.scale = 4.0f;
    extra.generation = 1;
    // Index 15 would use bit 16 by the rule of the other layers. Setting it shows that the layer
    // is skipped for its index and not for a clear bit.
    ed().layerMask |= std::uint64_t{1} << 16;
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 110, 110, kBackground));
}

// --- the frame's order ------------------------------------------------------------------------------------

// A tool that counts the overlays the frame asks of it.
class OverlayProbe : public editor::ToolBase {
public:
    explicit OverlayProbe(Editor& editor) : ToolBase(editor) {}
    editor::ToolKind kind() const override { return editor::ToolKind::EditMode; }
    void update() override {}
    // Draws nothing, so the probe leaves the frame's pixels as they are and the count is its only
    // trace.
    void drawOverlay() override { ++overlays; }
    int overlays = 0;
};

class CanvasFrameGl : public CanvasGl {
protected:
    void SetUp() override {
        CanvasGl::SetUp();
        open(200, 120);
        auto probe = std::make_unique<OverlayProbe>(ed());
        // The raw pointer is taken before the move because the editor owns the probe afterwards.
        // It is usable only while the probe remains the current tool, so a test that requests
        // another kind should not read it.
        tool = probe.get();
        ed().currentTool = std::move(probe);
    }
    OverlayProbe* tool = nullptr;
};

// Clearing bit 0 of the layer mask hides the drawing, and the frame then stops before the tool's
// overlay and the zoom region. The counter is cumulative, so it must read 1 after both frames.
TEST_F(CanvasFrameGl, AHiddenDrawingEndsTheFrameBeforeTheOverlays) {
    ed().zoomRegionState = 1; // its cross-hairs run through the cursor
    // Screen y = 60.5 is the centre of row 60, so the horizontal cross-hair runs through that row.
    // The probe at x = 3 is far from the cursor itself and can only meet the line.
    ed().cursor_pos_screen = {100.5f, 60.5f};
    core::Image frame = draw();
    EXPECT_EQ(tool->overlays, 1);
    EXPECT_TRUE(bright(frame, 3, 60, 200)) << "the zoom region's first dash";

    ed().layerMask &= ~std::uint64_t{1};
    frame = draw();
    EXPECT_EQ(tool->overlays, 1) << "not reached";
    EXPECT_TRUE(pixelNear(frame, 3, 60, kBackground)) << "no zoom region";
}

// The point size is 8 * zoom and the line width 2 * zoom, neither below 2. Zoom 0.5 gives 4 and 1,
// the width being raised to 2; zoom 3 gives 24 and 6; zoom 0.1 gives 0.8 and 0.2, both raised to
// 2.
TEST_F(CanvasFrameGl, TheFrameLeavesPointSizeAndLineWidthFromTheZoom) {
    struct Case {
        float zoom;
        float point;
        float width;
    };
    for (const Case c : {Case{0.5f, 4.0f, 2.0f}, Case{3.0f, 24.0f, 6.0f}, Case{0.1f, 2.0f, 2.0f}}) {
        SCOPED_TRACE(c.zoom);
        ed().zoom = c.zoom;
        // The image is dropped: what matters is the render state that the finished frame leaves
        // behind.
        draw();
        EXPECT_FLOAT_EQ(render::pointSize(), c.point);
        EXPECT_FLOAT_EQ(render::lineWidth(), c.width);
    }
}

// The rebuild counter is not reset between the two frames, so the simulation frame has to come
// first. The edit frame then proves that the fixture does hold wires to build.
TEST_F(CanvasFrameGl, SimulationKindsRunNoPainterPass) {
    quorrel_test::buildCanvasFixture(ed());
    ed().requestedToolKind = static_cast<int>(editor::ToolKind::Simulation);
    draw();
    EXPECT_EQ(ed().wireBatch.rebuilds, 0u);
    ed().requestedToolKind = static_cast<int>(editor::ToolKind::EditMode);
    draw();
    EXPECT_EQ(ed().wireBatch.rebuilds, 1u) << "the same editor builds it in an edit kind";
}

// --- the traced circuit -----------------------------------------------------------------------------------

class CanvasCircuitGl : public CanvasGl {
protected:
    void SetUp() override {
        CanvasGl::SetUp();
        open(480, 320);
        fixture = quorrel_test::buildCanvasFixture(ed());
        // Set after the fixture is built, so the camera is known whatever the builder did. World
        // coordinates now equal pixels.
        ed().zoom = 1.0f;
        ed().pos = {0, 0};
    }
    editor::Context& ctx() { return *ed().current; }
    // The cursor at a world point (= view point at zoom 1, position 0), stored by one frame.
    void cursorAt(core::Vec2 at) {
        driver.moveTo(at);
        driver.frame();
    }
    // The box of placement g in screen pixels.
    std::array<float, 4> groupBox(std::uint32_t g) {
        // The extents x1, y1, x2 and y2 are distances from the placement's position in component
        // units. With a unit of 16, x1 = 2 and x2 = 3, a placement at x = 100 spans 68 to 148. The
        // result is left, top, right, bottom, and it is in pixels only under this fixture's
        // camera.
        const editor::Component& c = ctx().components[g];
        const editor::GroupDef& d = ed().group_defs[c.group_index];
        const float u = ed().unit;
        return {c.pos.x - d.x1 * u, c.pos.y - d.y1 * u, c.pos.x + d.x2 * u, c.pos.y + d.y2 * u};
    }

    CanvasFixture fixture;
};

// A 2 px wire centred on y = 105 fills rows 104 and 105. The ring probe (72, 100) has its pixel
// centre 4.5 px right of and 4.5 px above the via's centre, about 6.4 px away; (77, 95) is more
// than 13 px away.
TEST_F(CanvasCircuitGl, WiresDotsAndTheVia) {
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 141, 104, kMetal)) << "mid-wire";
    EXPECT_TRUE(pixelNear(frame, 141, 105, kMetal));
    EXPECT_TRUE(pixelNear(frame, 141, 107, kBackground)) << "nothing hovered";
    EXPECT_TRUE(pixelNear(frame, 132, 105, kDot)) << "a wire vertex";
    EXPECT_TRUE(pixelNear(frame, 68, 105, kDot)) << "the via's centre";
    EXPECT_TRUE(pixelNear(frame, 72, 100, kWhite)) << "the via's ring, 6 px out";
    EXPECT_TRUE(pixelNear(frame, 77, 95, kBackground)) << "outside the ring";
}

TEST_F(CanvasCircuitGl, TheNmosSymbolIsDrawnInItsLayerColour) {
    const editor::Component& n = ctx().components[fixture.inverterNmos];
    const editor::ShapeMesh& mesh =
        ed().componentTable.shape(editor::ComponentType::Nmos, n.transfo).shapes.at(0)[0];
    // Guards the access to the first line just below.
    ASSERT_FALSE(mesh.lines.empty());
    // A line is a pair of indices into the mesh's points, which are in component units relative to
    // the component. Its middle is scaled by the unit and moved to the component's position.
    const auto [i, j] = mesh.lines[0];
    const core::Vec2 mid = (mesh.points.at(i) + mesh.points.at(j)) * 0.5f;
    const float x = n.pos.x + mid.x * ed().unit;
    const float y = n.pos.y + mid.y * ed().unit;
    const core::Image frame = draw();
    // The line is 2 px wide: one of the pixels around the exact point carries the colour.
    bool found = false;
    for (int dy = -1; dy <= 0 && !found; ++dy)
        for (int dx = -1; dx <= 0 && !found; ++dx)
            found = pixelNear(frame, int(x) + dx, int(y) + dy, kMetal, 2);
    EXPECT_TRUE(found) << "near (" << x << "," << y << ")";
}

// Both placements share one definition, so they must share its colour. The probe lies 5 px in from
// the top left corner, well away from the placement's centre.
TEST_F(CanvasCircuitGl, AGroupBoxIsFilledInItsPaletteColour) {
    const core::Image frame = draw();
    for (const std::uint32_t g : {fixture.groupA, fixture.groupB}) {
        const auto box = groupBox(g);
        SCOPED_TRACE(g);
        EXPECT_TRUE(pixelNear(frame, int(box[0]) + 5, int(box[1]) + 5, rgba(140, 38, 80), 2));
    }
}

// The halo reaches row 107, two rows below the wire, where WiresDotsAndTheVia finds plain
// background. Row 104 keeping the metal colour shows that the halo is drawn first. The last probe
// sits beside a wire of another net.
TEST_F(CanvasCircuitGl, HoveringTheInverterOutputHighlightsItsNetOnly) {
    cursorAt({141, 105});
    const core::Image frame = draw();
    ASSERT_TRUE(ed().netValid) << "the frame hovered the net";
    EXPECT_TRUE(pixelNear(frame, 141, 107, rgba(131, 131, 131), 2)) << "2 px beside the wire";
    EXPECT_TRUE(pixelNear(frame, 141, 104, kMetal)) << "the wire lies over its halo";
    EXPECT_TRUE(pixelNear(frame, 340, 107, kBackground)) << "beside a NAND wire";
}

TEST_F(CanvasCircuitGl, GroupNamesAreWrittenInWhite) {
    ed().showComponentText = true;
    uikit::WyuiRenderer renderer;
    ed().sceneText.setRenderer(&renderer);
    ASSERT_TRUE(ed().sceneText.loadFreetype(
        std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/DejaVuSans.ttf", 16, 1.0f));
    const core::Image frame = draw();
    const editor::Component& g = ctx().components[fixture.groupA];
    // The highest value of each pixel's weakest channel. White scores 255, while the metal blue
    // scores only 64 through its red and the dot yellow 64 through its blue, so wires and dots
    // cannot pass for text.
    int brightest = 0;
    for (int y = int(g.pos.y) - 8; y <= int(g.pos.y) + 8; ++y)
        for (int x = int(g.pos.x) - 20; x <= int(g.pos.x) + 20; ++x) {
            int least = 255;
            for (int c = 0; c < 3; ++c) least = std::min(least, gltest::channel(frame, x, y, c));
            brightest = std::max(brightest, least);
        }
    EXPECT_GE(brightest, 230) << "the label \"nand\" is white";
    // The renderer is local to this test and is destroyed before the driver, so the text must let
    // go of it first.
    ed().sceneText.setRenderer(nullptr);
}

// These are the wire pixels that WiresDotsAndTheVia finds coloured. Here the canvas passes leave
// them black.
TEST_F(CanvasCircuitGl, TheSimulationFrameIsBlackAwayFromTheCircuit) {
    ed().simulationMode = 1;
    ed().requestedToolKind = static_cast<int>(editor::ToolKind::Simulation);
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 141, 104, rgba(0, 0, 0))) << "the simulation tool draws the circuit";
    EXPECT_TRUE(pixelNear(frame, 141, 107, rgba(0, 0, 0)));
    EXPECT_TRUE(pixelNear(frame, 470, 10, rgba(0, 0, 0)));
    EXPECT_TRUE(pixelNear(frame, 40, 250, rgba(0, 0, 0))) << "no group box";
}

// --- net names ---------------------------------------------------------------------------------------

// Two named vertices 6 pixels apart: the second name would lie over the first, so only the first is
// written; a third far away is written too.
TEST_F(CanvasGl, ANetNameOverAnotherIsLeftOut) {
    open(320, 120);
    ed().zoom = 1.0f;
    ed().pos = {0.0f, 0.0f};
    // Without the grid the canvas stays clear, so only ink can count as bright.
    ed().settings.background_grid = false;
    editor::Context& ctx = *ed().current;
    auto named = [&](core::Vec2 at, const char* name) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = at;
        ctx.vertices[v].name = name;
    };
    // The order of creation matters: the earlier of two overlapping names is the one kept.
    named({100, 60}, "I");
    named({106, 60}, "WWWWWWWWWW");
    named({250, 60}, "WWWWWWWWWW");
    uikit::WyuiRenderer renderer;
    ed().sceneText.setRenderer(&renderer);
    ASSERT_TRUE(ed().sceneText.loadFreetype(
        std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/DejaVuSans.ttf", 16, 1.0f));
    const core::Image frame = draw();
    ed().sceneText.setRenderer(nullptr);
    // Ink of a row band 14 px above the vertices: the names' middle line.
    auto inked = [&](int x0, int x1) {
        // The band of rows 38 to 54 is centred on 60 - 14 = 46. The vertex dots could not count
        // even inside it, because their blue channel of 64 is below the limit of 200.
        int n = 0;
        for (int y = 38; y <= 54; ++y)
            for (int x = x0; x < x1; ++x) n += bright(frame, x, y, 200) ? 1 : 0;
        return n;
    };
    // The narrow "I" is centred on x = 100. Ten wide letters centred on 106 would reach well into
    // columns 120 to 160, where the "I" has no ink.
    EXPECT_GT(inked(96, 104), 0) << "the first name";
    EXPECT_EQ(inked(120, 160), 0) << "where only the second name's W would be";
    EXPECT_GT(inked(210, 290), 0) << "the name far away";
}

} // namespace
