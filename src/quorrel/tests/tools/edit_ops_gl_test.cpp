// The guide line of a constrained move and the marks of the reference-image placement in the canvas
// frame on a real GL context, checked by reading pixels back.
#include "quorrel_test/canvas_gl.h"

#include "core/image.h"
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/key_codes.h"
#include "platform/render.h"

#include <gtest/gtest.h>

namespace {

using gltest::channel;
using gltest::pixelNear;
using gltest::rgba;

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr int kLeft = 0;

class CanvasGl : public quorrel_test::CanvasGlTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        CanvasGlTest::SetUp();
        ed().settings.background_grid = false;
    }
};

class EditOpsGl : public CanvasGl {};

// The colour drawn at `alpha` over the background pixel, red, green and blue each within 2.
::testing::AssertionResult blendedNear(const core::Image& frame, const core::Image& background, int x, int y,
                                       int r, int g, int b, int alpha) {
    const int want[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        const int under = channel(background, x, y, c);
        const int expected = under + (want[c] - under) * alpha / 255;
        const int got = channel(frame, x, y, c);
        if (got < expected - 2 || got > expected + 2)
            return ::testing::AssertionFailure()
                   << "channel " << c << " at " << x << "," << y << ": " << got << ", expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(EditOpsGl, TheGuideLineRunsThroughTheCentroidInTheAxisColour) {
    // Off the grid and unsnapped, so the guide's centre falls on a pixel centre: zoom 2, (40.25, 30.25)
    // shows at (80.5, 60.5).
    ed().zoom = 2.0f;
    ed().snap = false;
    const std::uint32_t v = ed().current->addVertex();
    ed().current->vertices[v].pos = {40.25f, 30.25f};
    ed().current->selectVertex(ed().current->vertices[v], true);
    driver.moveTo({80.5f, 60.5f});
    driver.frame();
    driver.tap('G');
    driver.frame();
    ASSERT_EQ(ed().editOps.state, 1);
    const core::Image background = draw(); // a free move draws no guide

    driver.tap('Y');
    driver.frame();
    const core::Image vertical = draw();
    EXPECT_TRUE(blendedNear(vertical, background, 80, 10, 111, 191, 74, 200));
    EXPECT_TRUE(blendedNear(vertical, background, 80, 140, 111, 191, 74, 200));
    EXPECT_EQ(channel(vertical, 150, 60, 1), channel(background, 150, 60, 1)) << "no horizontal line";

    driver.tap('X');
    driver.frame();
    EXPECT_EQ(ed().editOps.constraint, 1);
    const core::Image horizontal = draw();
    EXPECT_TRUE(blendedNear(horizontal, background, 10, 60, 226, 90, 74, 200));
    EXPECT_TRUE(blendedNear(horizontal, background, 190, 60, 226, 90, 74, 200));
    EXPECT_EQ(channel(horizontal, 80, 10, 0), channel(background, 80, 10, 0)) << "no vertical line";
    EXPECT_FLOAT_EQ(render::lineWidth(), 1.0f);
}

class ImagePlacementGl : public CanvasGl {};

TEST_F(ImagePlacementGl, AWhiteOutlineAndTheActiveCornerInAmber) {
    // A dark 100 × 50 image whose edges, with the camera at (20.5, 20.5), lie on pixel centres.
    ASSERT_EQ(ed().addImageLayer("dark.png", core::Image({100, 50}, rgba(20, 20, 40)), {0, 0}, 1.0f), 0u);
    ed().pos = {20.5f, 20.5f};
    driver.moveTo({150, 120});
    driver.frame();
    ed().imageTransform.select(0);
    driver.holdButton(kLeft, {120.5f, 70.5f}); // corner 2
    driver.frame();
    ASSERT_EQ(ed().imageTransform.activeCorner, 2);
    const core::Image frame = draw();
    driver.releaseButton(kLeft, {120.5f, 70.5f});
    driver.frame();

    const auto whiteish = [&](int x, int y) {
        for (int c = 0; c < 3; ++c)
            if (channel(frame, x, y, c) < 220) return false;
        return true;
    };
    EXPECT_TRUE(whiteish(70, 20)) << "top edge";
    EXPECT_TRUE(whiteish(20, 45)) << "left edge";
    EXPECT_TRUE(whiteish(23, 23)) << "an idle corner handle is white";
    EXPECT_TRUE(pixelNear(frame, 123, 73, rgba(255, 200, 60), 2)) << "the active handle";
    EXPECT_TRUE(pixelNear(frame, 117, 67, rgba(255, 200, 60), 2));
    EXPECT_FALSE(whiteish(70, 45)) << "inside the image";
}

} // namespace
