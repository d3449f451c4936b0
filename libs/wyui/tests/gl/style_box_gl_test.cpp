// A styled box from the box cache drawn through the toolkit's GL renderer: the nine-patch keeps the
// rounded corners and the 2-pixel border of a scale-2 box, checked by reading pixels back.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"
#include "wyui/style_box_cache.h"

#include <gtest/gtest.h>

namespace {

using gltest::pixelNear;
using gltest::rgba;

constexpr std::uint32_t kClear = rgba(0, 0, 64);
constexpr wy::Color kFill{30, 60, 90, 255};
constexpr wy::Color kBorder{200, 100, 50, 255};

class StyleBoxGl : public gltest::GlTest {
protected:
    void TearDown() override {
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    render::RenderTarget target{120, 50};
    uikit::WyuiRenderer renderer;
};

TEST_F(StyleBoxGl, ScaleTwoBoxKeepsItsCornersAndBorder) {
    ASSERT_FALSE(target.empty());
    target.begin();
    renderer.beginFrame(target.width(), target.height());
    render::clearWithColor(kClear);

    wy::ui::StateStyle style;
    style.background = style.background2 = kFill;
    style.borderColor = kBorder;
    style.borderWidth = 1;
    style.radiusTopLeft = style.radiusTopRight = style.radiusBottomRight = style.radiusBottomLeft = 4;
    wy::ui::StyleBoxCache cache(2.0f);
    cache.drawBox(renderer, style, 10, 10, 100, 30);
    renderer.flush();
    const core::Image frame = gltest::finishFrame(target);

    const std::uint32_t border = wy::packColor(kBorder);
    const std::uint32_t fill = wy::packColor(kFill);
    EXPECT_TRUE(pixelNear(frame, 10, 10, kClear)); // cut off by the 8-pixel corner
    EXPECT_TRUE(pixelNear(frame, 10, 25, border));
    EXPECT_TRUE(pixelNear(frame, 11, 25, border));
    EXPECT_TRUE(pixelNear(frame, 12, 25, fill));
    EXPECT_TRUE(pixelNear(frame, 60, 25, fill));
    EXPECT_TRUE(pixelNear(frame, 60, 10, border));
    EXPECT_TRUE(pixelNear(frame, 60, 11, border));
    EXPECT_TRUE(pixelNear(frame, 60, 12, fill));
    EXPECT_TRUE(pixelNear(frame, 109, 39, kClear));
    EXPECT_TRUE(pixelNear(frame, 108, 25, border));
    EXPECT_TRUE(pixelNear(frame, 60, 9, kClear)); // outside the box
    EXPECT_TRUE(pixelNear(frame, 110, 25, kClear));
}

} // namespace
