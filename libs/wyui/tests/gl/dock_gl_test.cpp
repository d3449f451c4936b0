// The dock drop indicator drawn through the GL renderer during a drag, checked by reading pixels back.
#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "uikit/wyui_renderer.h"
#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"
#include "wyui/ui_root.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using gltest::blend;
using gltest::pixelNear;
using wy::packColor;

class DockGl : public gltest::GlTest {
protected:
    // As a fixture member it outlives the skin and the UI, which are locals of the test body.
    uikit::WyuiRenderer renderer;
};

TEST_F(DockGl, TheIndicatorIsATranslucentFillInAnOpaqueFrame) {
    // Declared before the UI, which keeps a plain pointer to it, so it is destroyed after the UI.
    wy::test::FakeSkin skin;
    wy::ui::UiRoot ui;
    ui.skin = &skin;
    auto area = std::make_shared<wy::ui::DockArea>();
    ui.setRoot(area);
    ui.setSize(300, 200);
    auto canvas = std::make_shared<wy::test::ProbeWidget>("canvas");
    area->setCentralWidget(canvas);
    auto dock = std::make_shared<wy::ui::DockWidget>("a");
    area->addDock(dock, wy::ui::DockSide::Left);
    // With its only dock hidden, the central node takes the whole area, so the indicator is
    // measured from the full 300 pixels.
    area->hideDock(dock.get());
    ui.updateLayout();
    ASSERT_EQ(area->centralNode->rect, (wy::Rect{0, 0, 300, 200}));

    // Dragged to the right edge: the right 30 % of the area.
    area->beginDockDrag(dock.get(), nullptr, {295, 100});
    // 30 % of 300 is 90, so the indicator starts at 300 - 90 = 210. The drag is not ended, which
    // keeps it up for the frame below.
    ASSERT_EQ(area->dropTarget.indicator, (wy::Rect{210, 0, 90, 200}));
    const core::Image image = gltest::renderUiFrame(renderer, ui);
    ASSERT_EQ(image.width, 300);
    wy::Color selection = skin.styles.palette.selection;
    selection.a = 90;
    wy::Color frame = selection;
    frame.a = 255;
    // Nothing is blended here, so the match must be exact; the blended pixels get a tolerance of
    // 2.
    EXPECT_TRUE(pixelNear(image, 100, 100, packColor(canvas->color), 0)) << "outside the indicator";
    EXPECT_TRUE(pixelNear(image, 250, 100, blend(canvas->color, selection), 2)) << "inside";
    // Strips of two pixels: the fill lies under them.
    for (const auto& [x, y] :
         {std::pair{210, 100}, std::pair{211, 100}, std::pair{298, 100}, std::pair{299, 100},
          std::pair{250, 0}, std::pair{250, 1}, std::pair{250, 198}, std::pair{250, 199}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(pixelNear(image, x, y, packColor(frame), 2));
    }
    // Column 212 is the first past the left strip (210 and 211), so a frame three pixels thick
    // would fail here.
    EXPECT_TRUE(pixelNear(image, 212, 100, blend(canvas->color, selection), 2));
}

} // namespace
