// The simulation panel's three docks on a real GL context after a run of a 16-step program: the output
// row of the analyzer's waves lands on the screen in its colour, and the run text fills the output dock.
#include "dock_host.h"
#include "sim_panel.h"

#include "quorrel_test/panel_screen_gl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using editor::DockHost;
using editor::SimPanel;
using gltest::pixelNear;

class SimPanelGl : public quorrel_test::PanelScreenGl {
protected:
    void SetUp() override {
        PanelScreenGl::SetUp();
        host = std::make_unique<DockHost>(*runtime);
        host->attachToRoot();
        panel = std::make_unique<SimPanel>(*runtime, *host);
    }
    void TearDown() override {
        panel.reset();
        host.reset();
        PanelScreenGl::TearDown();
    }

    std::unique_ptr<DockHost> host;
    std::unique_ptr<SimPanel> panel;
};

TEST_F(SimPanelGl, ThreeDocksAfterARun) {
    SimPanel& p = *panel;
    p.setCircuit(4, 1, {"a", "b", "c", "d"}, {"y"});
    p.generateTruthTable();
    ASSERT_EQ(p.table.steps, 16u);
    p.onRun = [&p] {
        for (std::uint32_t s = 0; s < p.table.steps; ++s) p.table.setOutput(s, 0, std::uint8_t(s & 1));
        return true;
    };
    p.showAllPanels();
    p.run();
    p.setCurrentStep(4);
    frame(); // lays out
    const core::Image image = frame();

    ASSERT_TRUE(p.isPanelShown(SimPanel::Output));
    EXPECT_EQ(p.outputEdit->text.substr(0, 16), "0000 - 0\n1000 - ");
    const editor::WaveView& view = *p.waveGrid->view;
    ASSERT_GT(view.size.width, 200);
    ASSERT_GT(view.size.height, 100);
    const editor::WaveMetrics m = view.metrics();
    // Step 1's output is high: its level line runs 4 pixels below the row's top at 22-pixel rows.
    ASSERT_EQ(m.rowHeight, 22);
    const int x = view.pos.x + m.columnLeft(1) + m.cellWidth / 2;
    const int y = view.pos.y + m.rowTop(4) + 4;
    EXPECT_TRUE(pixelNear(image, x, y, gltest::rgba(96, 208, 255), 2)) << x << ", " << y;
    EXPECT_TRUE(pixelNear(image, x, y + 2, gltest::rgba(20, 20, 22), 2)) << "the background below the line";
}

} // namespace
