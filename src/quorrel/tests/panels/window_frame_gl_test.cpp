// The editor window's frame on a real GL context with the sample document: the dock host with the
// panels of the edit layout around the canvas hole, the tool shelf over it and the status row below,
// then the simulate frame without the shelf.
#include "dock_host.h"
#include "status_row.h"
#include "tool_shelf.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/panel_screen_gl.h"

#include "wyui/skin.h"
#include "wyui_test/probe_widget.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using editor::DockHost;
using gltest::pixelNear;

// Renders whole editor frames and checks pixels at places worked out from the laid-out widgets.
// SetUp puts the dock host, its panels, the shelf and the status row on one runtime and enters a
// group of the sample document. Each step() passes the editor's mode to the host, refreshes the
// shelf and the row, and returns the drawn image. After a change the tests step twice, the first
// time to settle the layout and the second for the image they examine.
class WindowFrameGl : public quorrel_test::PanelScreenGl {
protected:
    void SetUp() override {
        PanelScreenGl::SetUp();
        sample = quorrel_test::makeTracedSample(ed());
        host = std::make_unique<DockHost>(*runtime);
        for (const char* id :
             {"layers", "nets", "history", "sim_analyzer", "sim_signals", "sim_output", "console"})
            host->addPanel(id, id, std::make_shared<wy::test::ProbeWidget>(id));
        host->attachToRoot();
        shelf = std::make_unique<editor::ToolShelf>(*runtime, ed(), *host);
        host->setLayoutMode(ed().simulationMode);
        row = std::make_unique<editor::StatusRow>(runtime.get(), &ed());
        // With a group entered, the row's left field has a path to show, which EditFrame compares.
        ASSERT_TRUE(ed().enterGroup(ed().current->components.at(sample.buf)));
    }
    // The shelf was built on the host, so it goes before it, and all three go before the base
    // class takes down what they were built on.
    void TearDown() override {
        row.reset();
        shelf.reset();
        host.reset();
        PanelScreenGl::TearDown();
    }
    // The application's per-frame calls, then the frame.
    core::Image step() {
        host->setLayoutMode(ed().simulationMode);
        shelf->update();
        row->update();
        return frame();
    }

    quorrel_test::TracedSample sample;
    std::unique_ptr<DockHost> host;
    std::unique_ptr<editor::ToolShelf> shelf;
    std::unique_ptr<editor::StatusRow> row;
};

TEST_F(WindowFrameGl, EditFrame) {
    shelf->setButtonSize(144);
    step(); // lays out; the row measures its fields on the laid-out skin
    const core::Image image = step();
    EXPECT_EQ(row->left()->text, "/ buf   [shared: 2 placements]");

    const wy::Rect canvas = host->canvasRect();
    // These minimum sizes keep the sample point, 20 pixels in from the bottom right corner, well
    // inside the hole.
    ASSERT_GT(canvas.width, 300);
    ASSERT_GT(canvas.height, 200);
    EXPECT_TRUE(pixelNear(image, canvas.x + canvas.width - 20, canvas.y + canvas.height - 20, kClear))
        << "the canvas shows through the hole";

    const wy::ui::Label& middle = *row->middle();
    const wy::ui::Label& right = *row->right();
    // Halfway between the end of the middle label and the start of the right one. The assertion
    // below requires a gap of more than 4 pixels, so the point lies on neither label.
    const int stretchX = (middle.pos.x + middle.size.width + right.pos.x) / 2;
    const int rowY = row->row()->pos.y + row->row()->size.height / 2;
    ASSERT_LT(middle.pos.x + middle.size.width + 4, right.pos.x);
    const wy::Color panel = runtime->skin().backgroundColor("Panel", 0, "");
    EXPECT_TRUE(pixelNear(image, stretchX, rowY, gltest::rgba(panel.r, panel.g, panel.b), 2))
        << "the row's stretch shows the panel";

    const auto& active = *shelf->buttons().at(0);
    const auto& idle = *shelf->buttons().at(1);
    ASSERT_TRUE(active.active);
    // Both buttons are sampled at the same offset from their own corner, so they must be equally
    // large for the comparison to mean anything.
    ASSERT_EQ(active.size, idle.size);
    ASSERT_EQ(active.pos.x, canvas.x + 3);
    const wy::Pos spot{3, active.size.height / 2};
    const auto at = [&](const wy::ui::Widget& w) {
        return image.pixel(w.pos.x + spot.x, w.pos.y + spot.y, 0);
    };
    EXPECT_NE(at(active), at(idle)) << "the active button looks pressed";
}

TEST_F(WindowFrameGl, SimulateFrame) {
    shelf->setButtonSize(144);
    step();
    const auto& button = *shelf->buttons().at(0);
    // Copied by value before the mode changes, so the later check looks where the button was while
    // the shelf was still showing.
    const wy::Pos shelfSpot{button.pos.x + 10, button.pos.y + button.size.height / 2};
    ASSERT_TRUE(ed().leaveGroup());
    ed().setSimulationMode(1);
    // This frame applies the new mode and lays it out; the next one is examined.
    step();
    const core::Image image = step();
    EXPECT_FALSE(host->canvasHole().overlayVisible);
    EXPECT_TRUE(pixelNear(image, shelfSpot.x, shelfSpot.y, kClear)) << "no shelf while simulating";
    const wy::Rect canvas = host->canvasRect();
    EXPECT_TRUE(pixelNear(image, canvas.x + canvas.width / 2, canvas.y + canvas.height / 2, kClear));
}

} // namespace
