// The component tool's ghost and the wire tool's marks in the canvas frame on a real GL context,
// checked by reading pixels back. The camera shows the drawing at zoom 2, without the background grid.
#include "quorrel_test/canvas_gl.h"

#include "component_tool.h"
#include "wire_tool.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/key_codes.h"
#include "platform/render.h"

#include <gtest/gtest.h>

namespace {

using gltest::pixelNear;
using gltest::rgba;

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr float kZoom = 2.0f;
constexpr std::uint32_t kClear = rgba(0, 0, 0, 0); // what the frame clears to
constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kYellow = rgba(255, 224, 64);
constexpr std::uint32_t kOrange = rgba(255, 128, 0);
constexpr int kLeft = 0;

class ToolOverlayGl : public quorrel_test::CanvasGlTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        CanvasGlTest::SetUp();
        ed().zoom = kZoom;
        ed().settings.background_grid = false;
    }
    // A view point of the drawing point.
    static core::Vec2 view(core::Vec2 p) { return p * kZoom; }
};

class ComponentToolGl : public ToolOverlayGl {
protected:
    void SetUp() override {
        ToolOverlayGl::SetUp();
        ed().addTraceLayer("", rgba(0, 255, 0));
        driver.tap('C');
        driver.frame();
        ASSERT_NE(dynamic_cast<editor::ComponentTool*>(ed().currentTool.get()), nullptr);
    }
};

TEST_F(ComponentToolGl, TheGhostIsDrawnAtTheSnappedCursorInTheLayerColour) {
    ed().paletteIndex = 1; // Nmos
    driver.moveTo(view({50, 38}));
    driver.frame();
    const core::Image frame = draw();
    const std::uint32_t green = rgba(0, 255, 0);
    // Snapped to (48, 32): the symbol lies around view point (96, 64), one unit being 64 pixels.
    EXPECT_GT(count(frame, 96 - 64, 64 - 64, 96 + 64, 64 + 64, green), 50);
    EXPECT_EQ(count(frame, 0, 140, kWidth, kHeight, green), 0) << "nothing far below";
}

TEST_F(ComponentToolGl, AGroupGhostIsTheBoxOfANewDefinition) {
    ed().paletteIndex = 9;
    driver.moveTo(view({48, 32}));
    driver.frame();
    const core::Image frame = draw();
    const std::uint32_t green = rgba(0, 255, 0);
    // One unit (32 drawing units, 64 pixels) out from view point (96, 64) on every side.
    EXPECT_GT(count(frame, 30, 40, 36, 90, green), 0) << "the left side";
    EXPECT_GT(count(frame, 157, 40, 163, 90, green), 0) << "the right side";
    EXPECT_TRUE(pixelNear(frame, 96, 64, kClear)) << "the box is not filled";
}

class WireToolGl : public ToolOverlayGl {
protected:
    void SetUp() override {
        ToolOverlayGl::SetUp();
        driver.tap('W');
        driver.frame();
        ASSERT_NE(dynamic_cast<editor::WireTool*>(ed().currentTool.get()), nullptr);
    }
};

TEST_F(WireToolGl, TheIdleMarkerIsAYellowSquareInARedOne) {
    ed().current->connectPoints({48, 32}, {112, 32});
    driver.moveTo(view({49, 33}));
    driver.frame();
    const core::Image frame = draw();
    // The vertex shows at (96, 64); the pixels whose centres lie 2.5 px away are in the red rim.
    EXPECT_TRUE(pixelNear(frame, 96, 64, kYellow, 2));
    EXPECT_TRUE(pixelNear(frame, 98, 64, kRed, 2));
    EXPECT_TRUE(pixelNear(frame, 96, 66, kRed, 2));
    EXPECT_FALSE(pixelNear(frame, 101, 64, kRed, 40)) << "the wire and its dot beyond the marker";
    EXPECT_TRUE(pixelNear(frame, 96, 80, kClear));
}

TEST_F(WireToolGl, TheIdleWireUnderTheCursorIsYellow) {
    ed().current->connectPoints({16, 32}, {80, 32});
    driver.moveTo(view({48, 36}));
    driver.frame();
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 96, 64, kYellow, 2));
    EXPECT_TRUE(pixelNear(frame, 96, 80, kClear));
}

TEST_F(WireToolGl, TheRubberBandIsOrangeFromTheStartToTheCursor) {
    driver.holdButton(kLeft, view({16, 16}));
    driver.frame();
    driver.moveTo(view({80, 16}));
    driver.frame();
    const core::Image frame = draw();
    // From view (32, 32) to (160, 32): orange in the middle; no end marker over empty ground.
    EXPECT_TRUE(pixelNear(frame, 96, 32, kOrange, 2));
    EXPECT_TRUE(pixelNear(frame, 96, 48, kClear));
}

} // namespace
