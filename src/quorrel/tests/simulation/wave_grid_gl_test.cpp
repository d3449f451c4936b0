// The wave grid drawn through the toolkit's GL renderer: background, label column, a wave level, the
// cursor column and a hatching dot land on the screen in their colours.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"
#include "wave_grid.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gltest::pixelNear;
using gltest::rgba;

constexpr int kWidth = 252;
constexpr int kHeight = 92;

class WaveGridGl : public gltest::GlTest {
protected:
    void TearDown() override {
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    render::RenderTarget target{kWidth, kHeight};
    uikit::WyuiRenderer renderer;
};

TEST_F(WaveGridGl, FramePixels) {
    wy::test::TestSkin skin;
    morl::SignalTable table;
    table.reset(2, 1);
    table.resize(10);
    table.setInput(0, 0, 1);    // input a high at step 0
    table.setExpected(6, 0, 1); // output y recorded 0: step 6 mismatches
    auto grid = std::make_shared<editor::WaveGrid>();
    grid->setSkin(&skin);
    grid->view->setTable(&table);
    grid->view->setRowNames({"a", "b"}, {"y"});
    grid->view->setCursor(4);
    grid->resize({kWidth, kHeight}); // one pixel short of the rows: both bars show
    ASSERT_TRUE(grid->vbarShown);
    ASSERT_TRUE(grid->hbarShown);

    ASSERT_FALSE(target.empty());
    target.begin();
    renderer.beginFrame(kWidth, kHeight);
    render::clearWithColor(rgba(0, 0, 0));
    grid->render(renderer, {0, 0, kWidth, kHeight});
    renderer.flush();
    const core::Image frame = gltest::finishFrame(target);

    constexpr int kTolerance = 2;
    EXPECT_TRUE(pixelNear(frame, 99, 28, rgba(20, 20, 22), kTolerance));   // wave area, between levels
    EXPECT_TRUE(pixelNear(frame, 4, 40, rgba(30, 30, 33), kTolerance));    // label column, left of the text
    EXPECT_TRUE(pixelNear(frame, 80, 24, rgba(255, 176, 64), kTolerance)); // input a at level 1 (T + 4)
    EXPECT_TRUE(pixelNear(frame, 153, 28, rgba(57, 57, 58), kTolerance));  // the cursor column at step 4
    EXPECT_TRUE(pixelNear(frame, 185, 73, rgba(174, 53, 53), kTolerance)); // a hatching dot of step 6
    EXPECT_TRUE(pixelNear(frame, 186, 73, rgba(20, 20, 22), kTolerance));  // beside it: background
    // The corners beside the bars: the bars' background.
    EXPECT_TRUE(pixelNear(frame, 30, 89, rgba(30, 30, 33), kTolerance));  // under the label column
    EXPECT_TRUE(pixelNear(frame, 249, 89, rgba(30, 30, 33), kTolerance)); // between the two bars
    EXPECT_TRUE(pixelNear(frame, 249, 10, rgba(30, 30, 33), kTolerance)); // beside the ruler
}

} // namespace
