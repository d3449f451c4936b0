// Icons drawn by the skin through its icon atlas on a real GL context, checked by reading pixels back.
#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "uikit/wyui_renderer.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using gltest::pixelNear;
using gltest::rgba;
using wy::packColor;

constexpr wy::Color kBackdrop{0x20, 0x24, 0x28, 0xff};

class Painted : public wy::ui::Widget {
public:
    explicit Painted(std::function<void(wy::IRenderer&)> f) : paintWith(std::move(f)) {}
    void paint(wy::IRenderer& renderer) override { paintWith(renderer); }
    std::function<void(wy::IRenderer&)> paintWith;
};

class IconGl : public gltest::GlTest {
protected:
    core::Image frame(std::function<void(wy::IRenderer&)> paint) {
        ui.skin = &skin;
        ui.setRoot(std::make_shared<Painted>([paint](wy::IRenderer& r) {
            r.fillRect(packColor(kBackdrop), 0, 0, 160, 100);
            paint(r);
        }));
        ui.setSize(160, 100);
        ui.updateLayout();
        return gltest::renderUiFrame(renderer, ui);
    }

    // Declared first: the skin's atlas keeps its page on the renderer until the skin goes.
    uikit::WyuiRenderer renderer;
    wy::ui::Skin skin;
    wy::ui::UiRoot ui;
};

TEST_F(IconGl, BuiltInMarksShowInTheirColours) {
    ASSERT_TRUE(skin.loadStyledSkin("", ""));
    const core::Image image = frame([&](wy::IRenderer& r) {
        skin.drawIcon(r, wy::ui::kCheckmarkIcon, {10, 10, 24, 24}, {255, 255, 255, 255});
        skin.drawIcon(r, wy::ui::kRadioDotIcon, {50, 10, 24, 24}, {255, 0, 0, 255});
        // Twice the size: rasterized again for the new size, from the same page.
        skin.drawIcon(r, wy::ui::kCheckmarkIcon, {90, 10, 48, 48}, {0, 255, 0, 255});
    });
    ASSERT_EQ(image.width, 160);
    // The middle of the mark's first stroke, (5, 12) to (10, 18), is white; its empty corner is not.
    EXPECT_TRUE(pixelNear(image, 10 + 7, 10 + 15, rgba(255, 255, 255), 40));
    EXPECT_TRUE(pixelNear(image, 10 + 20, 10 + 20, packColor(kBackdrop), 2));
    // The dot's centre and a corner of its box.
    EXPECT_TRUE(pixelNear(image, 50 + 12, 10 + 12, rgba(255, 0, 0), 2));
    EXPECT_TRUE(pixelNear(image, 50 + 2, 10 + 2, packColor(kBackdrop), 2));
    // The large mark, on its second stroke, (10, 18) to (19, 6), at (14.5, 12) × 2.
    EXPECT_TRUE(pixelNear(image, 90 + 29, 10 + 24, rgba(0, 255, 0), 40));
    EXPECT_TRUE(pixelNear(image, 90 + 4, 10 + 44, packColor(kBackdrop), 2));
}

TEST_F(IconGl, LayersBlendInOrderWithTheirOpacity) {
    ASSERT_TRUE(skin.loadStyledSkin("", ""));
    skin.icons.loadText("icon badge { layer: fill currentColor opacity 0.5; shape: rect 0 0 24 24;"
                        " layer: stroke 2 #0000ff; shape: rect 4 4 16 16; }",
                        {24, 24});
    ASSERT_TRUE(skin.icons.messages().empty());
    const core::Image image = frame([&](wy::IRenderer& r) {
        skin.drawIcon(r, "badge", {20, 20, 48, 48}, {255, 255, 255, 255});
    });
    // Half white over the backdrop inside, the blue frame on top of it, the backdrop outside.
    EXPECT_TRUE(pixelNear(image, 20 + 24, 20 + 24, gltest::blend(kBackdrop, {255, 255, 255, 128}), 3));
    EXPECT_TRUE(pixelNear(image, 20 + 8, 20 + 24, rgba(0, 0, 255), 3));
    EXPECT_TRUE(pixelNear(image, 20 + 24, 20 + 8, rgba(0, 0, 255), 3));
    EXPECT_TRUE(pixelNear(image, 20 - 2, 20 + 24, packColor(kBackdrop), 2));
}

} // namespace
