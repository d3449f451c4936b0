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
    frame();                                // lays out
    p.waveGrid->view->scrollTo(0, 1 << 20); // down to the output row
    const core::Image image = frame();

    ASSERT_TRUE(p.isPanelShown(SimPanel::Output));
    EXPECT_EQ(p.outputEdit->text.substr(0, 16), "0000 - 0\n1000 - ");
    const editor::WaveView& view = *p.waveGrid->view;
    ASSERT_GT(view.size.width, 200);
    const editor::WaveMetrics m = view.metrics();
    // The output row's wave at a step's centre column: high at odd steps, low at even ones.
    const int outputTop = view.pos.y + m.rowTop(4);
    ASSERT_GE(outputTop, view.pos.y + m.rulerHeight);
    ASSERT_LE(outputTop + m.rowHeight, view.pos.y + view.size.height);
    const auto levelRows = [&](int step, bool upperHalf) {
        const int x = view.pos.x + m.columnLeft(step) + m.cellWidth / 2;
        int found = 0;
        for (int y = 0; y < m.rowHeight / 2; ++y) {
            const int row = outputTop + (upperHalf ? y : m.rowHeight / 2 + y);
            if (pixelNear(image, x, row, gltest::rgba(96, 208, 255), 2)) ++found;
        }
        return found;
    };
    EXPECT_GT(levelRows(1, true), 0) << "step 1 high";
    EXPECT_EQ(levelRows(1, false), 0);
    EXPECT_EQ(levelRows(2, true), 0);
    EXPECT_GT(levelRows(2, false), 0) << "step 2 low";
}

} // namespace
