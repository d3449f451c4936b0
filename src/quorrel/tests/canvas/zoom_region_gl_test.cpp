// The zoom region's overlay on a real GL context, checked by reading pixels back.
#include "quorrel_test/editor_driver.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"

#include <gtest/gtest.h>

namespace {

using gltest::pixelNear;
using gltest::rgba;

// One unit of the projection in draw() is one pixel of this target, so the coordinates the tests
// sample are the editor's own.
constexpr int kWidth = 200;
constexpr int kHeight = 120;
// Red and green are zero here, so an untouched pixel can't pass bright().
constexpr std::uint32_t kClear = rgba(0, 0, 64);

// Bright: every colour channel at least 200 (white at alpha 220 over the dark clear colour).
::testing::AssertionResult bright(const core::Image& frame, int x, int y) {
    // Over kClear the blend gives about 220 in red and green and 229 in blue, so 200 leaves a
    // margin; alpha is not looked at.
    for (int c = 0; c < 3; ++c)
        if (gltest::channel(frame, x, y, c) < 200)
            return ::testing::AssertionFailure() << "(" << x << "," << y << ") is not bright";
    return ::testing::AssertionSuccess();
}

class ZoomRegionGl : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_FALSE(target.empty());
        driver.viewport = {float(kWidth), float(kHeight)};
        // The half-pixel position puts the pointer at the centre of pixel (100, 60), so one-pixel
        // lines through it fill column 100 and row 60.
        driver.moveTo({100.5f, 60.5f});
        driver.frame();
    }
    void TearDown() override {
        // An assertion that fails inside draw() can leave the target active, and it has to end
        // before the base class tears down.
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    core::Image draw() {
        target.begin();
        render::clearWithColor(kClear);
        // The height comes before the 0, so y grows downwards as in the editor's viewport.
        render::setOrtho(0, float(kWidth), float(kHeight), 0);
        driver.ed().drawZoomRegion();
        // Pending geometry has to reach the target before finishFrame reads it.
        render::flush();
        return gltest::finishFrame(target);
    }

    quorrel_test::EditorDriver driver;
    render::RenderTarget target{kWidth, kHeight};
};

TEST_F(ZoomRegionGl, WaitingForThePressDrawsDashedCrossHairs) {
    // The state is set directly, so only the drawing is tested and not the input that leads to it.
    driver.ed().zoomRegionState = 1;
    const core::Image frame = draw();
    EXPECT_TRUE(bright(frame, 3, 60));  // the horizontal line's first dash
    EXPECT_TRUE(bright(frame, 100, 3)); // the vertical line's first dash
    EXPECT_TRUE(pixelNear(frame, 8, 60, kClear)) << "a gap between dashes";
    EXPECT_TRUE(pixelNear(frame, 50, 30, kClear));
    EXPECT_EQ(render::lineWidth(), 1.0f) << "the harness's width is put back";
}

TEST_F(ZoomRegionGl, DraggingDrawsADashedRectangleFromThePressPoint) {
    driver.ed().zoomRegionState = 2;
    driver.ed().zoomRegionStart = {20.5f, 20.5f};
    const core::Image frame = draw();
    // The top edge runs from x = 20.5 to the pointer at 100.5, so x = 23 lies in its first dash.
    EXPECT_TRUE(bright(frame, 23, 20));
    EXPECT_TRUE(pixelNear(frame, 60, 40, kClear)) << "the inside stays clear";
    EXPECT_TRUE(pixelNear(frame, 3, 60, kClear)) << "no cross-hairs while dragging";
}

TEST_F(ZoomRegionGl, NoRegionDrawsNothingAndKeepsTheLineWidth) {
    // 3 differs from the width of 1 seen in the first test, so a reset to that width would show.
    render::setLineWidth(3.0f);
    const core::Image frame = draw();
    EXPECT_TRUE(pixelNear(frame, 100, 60, kClear));
    EXPECT_EQ(render::lineWidth(), 3.0f);
}

} // namespace
