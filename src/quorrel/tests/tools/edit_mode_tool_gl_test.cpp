// The edit-mode tool's overlay in the canvas frame on a real GL context: the hovered vertex and
// component and the selection box, checked by reading pixels back. Zoom 1 without the background grid.
#include "quorrel_test/canvas_gl.h"

#include "edit_mode_tool.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using gltest::channel;
using gltest::pixelNear;
using gltest::rgba;

// At zoom 1 the world positions used below double as pixel coordinates, so each one has to stay
// inside this 200 by 150 canvas.
constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kYellow = rgba(255, 224, 64);
constexpr int kBoxAlpha = 179;
constexpr int kLeft = 0;

class EditModeToolGl : public quorrel_test::CanvasGlTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        CanvasGlTest::SetUp();
        ed().settings.background_grid = false;
    }
    // The reference cast throws std::bad_cast when another tool is current, so a test cannot go on
    // with the wrong type.
    editor::ToolEditMode& tool() { return dynamic_cast<editor::ToolEditMode&>(*ed().currentTool); }
};

TEST_F(EditModeToolGl, AHoveredVertexIsAYellowSquareWithARedRim) {
    const std::uint32_t v = ed().current->addVertex();
    ed().current->vertices[v].pos = {50, 40};
    // The pointer sits one unit beside the vertex, so hovering must work by distance and not by an
    // exact match.
    driver.moveTo({51, 40});
    driver.frame();
    ASSERT_EQ(tool().hoverVertex, v);
    const core::Image frame = draw();
    // The rim spans pixels 47 to 52, the centre 48 to 51.
    EXPECT_TRUE(pixelNear(frame, 49, 39, kYellow, 2));
    EXPECT_TRUE(pixelNear(frame, 50, 40, kYellow, 2));
    EXPECT_TRUE(pixelNear(frame, 47, 40, kRed, 2));
    EXPECT_TRUE(pixelNear(frame, 52, 40, kRed, 2));
    EXPECT_TRUE(pixelNear(frame, 50, 37, kRed, 2));
    EXPECT_FALSE(pixelNear(frame, 50, 35, kRed, 2)) << "the rim is 3 pixels from the centre";

    // The pointer has not moved, so selection alone must turn the same centre pixel from yellow to
    // red.
    ed().current->selectVertex(ed().current->vertices[v], true);
    const core::Image selected = draw();
    EXPECT_TRUE(pixelNear(selected, 50, 40, kRed, 2)) << "a selected vertex is solid red";
}

TEST_F(EditModeToolGl, AHoveredTransistorIsDrawnInRed) {
    ed().addComponent(editor::ComponentType::Nmos, {100, 75}, 0);
    // This point lies outside the counted rectangle. The zero count taken here shows that red
    // found later comes from hovering.
    driver.moveTo({150, 20});
    driver.frame();
    EXPECT_EQ(count(draw(), 60, 35, 140, 115, kRed), 0);
    driver.moveTo({100, 75});
    driver.frame();
    ASSERT_NE(tool().hoverComponent, InvalidIndex);
    EXPECT_GT(count(draw(), 60, 35, 140, 115, kRed), 30);
}

TEST_F(EditModeToolGl, TheBoxIsADashedWhiteOutlineAtAlpha179) {
    driver.moveTo({20, 30});
    driver.frame();
    // Taken before the button goes down, this image supplies the unblended colour under each pixel
    // compared later.
    const core::Image background = draw();
    driver.holdButton(kLeft, {20, 30});
    // A frame runs between press and move so that the drag starts at (20, 30).
    driver.frame();
    driver.moveTo({150, 110});
    driver.frame();
    ASSERT_TRUE(tool().boxActive);
    const float width = render::lineWidth();
    const core::Image frame = draw();
    EXPECT_EQ(render::lineWidth(), width) << "the line width is put back";
    // The top edge runs through pixel row 30; count the pixels of the blended colour along it.
    int dashed = 0;
    for (int x = 20; x <= 150; ++x) {
        bool match = true;
        for (int c = 0; c < 3; ++c) {
            const int under = channel(background, x, 30, c);
            // Blends white over the background: a channel of 51 gives 51 + 204 * 179 / 255 = 194
            // in integer arithmetic.
            const int expected = under + (255 - under) * kBoxAlpha / 255;
            if (std::abs(channel(frame, x, 30, c) - expected) > 2) match = false;
        }
        if (match) ++dashed;
    }
    // The loop samples 131 pixels, and 6 in every 11 gives about 71. A solid line would come near
    // 131 and break the upper bound.
    EXPECT_GT(dashed, 50) << "dashes 6 long every 11 pixels";
    EXPECT_LT(dashed, 110) << "gaps between the dashes";
    // (85, 70) is the middle of the box, and tolerance 0 rejects even a faint fill.
    EXPECT_TRUE(pixelNear(frame, 85, 70,
                          gltest::rgba(channel(background, 85, 70, 0), channel(background, 85, 70, 1),
                                       channel(background, 85, 70, 2), channel(background, 85, 70, 3)),
                          0))
        << "the inside is not filled";
    driver.releaseButton(kLeft, {150, 110});
    driver.frame();
}

} // namespace
