// The layer panel docked beside the canvas on a real GL context with the sample document and its
// reference image selected: the selected row's highlight and a trace layer's colour swatch.
#include "dialog_widgets.h"
#include "dock_host.h"
#include "layer_panel.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/panel_screen_gl.h"
#include "quorrel_test/scoped_catalog.h"

#include "core/files.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using editor::LayerPanel;

class LayerPanelGl : public quorrel_test::PanelScreenGl {
protected:
    void SetUp() override {
        PanelScreenGl::SetUp();
        sample = quorrel_test::makeTracedSample(ed());
        host = std::make_unique<editor::DockHost>(*runtime);
        host->attachToRoot();
    }
    void TearDown() override {
        panel.reset();
        host.reset();
        PanelScreenGl::TearDown();
    }

    quorrel_test::TracedSample sample;
    std::unique_ptr<editor::DockHost> host;
    std::unique_ptr<LayerPanel> panel;
};

TEST_F(LayerPanelGl, TheSelectedImageAndTheLayerSwatches) {
    panel = std::make_unique<LayerPanel>(*runtime, ed(), *host);
    panel->toggle();
    ASSERT_TRUE(panel->isShown());
    panel->selectImage(0);
    panel->update();
    frame(); // lays out
    panel->update();
    const core::Image image = frame();

    const LayerPanel::Row* row = nullptr;
    for (const LayerPanel::Row& r : panel->rows)
        if (r.kind == LayerPanel::Image && r.index == 0) row = &r;
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->layout->active);
    ASSERT_GT(row->layout->size.width, 0);
    // In the gap between the label and the place toggle only the highlight shows.
    const int gapX = (row->label->pos.x + row->label->size.width + row->placeToggle->pos.x) / 2;
    const int midY = row->layout->pos.y + row->layout->size.height / 2;
    EXPECT_LT(row->label->pos.x + row->label->size.width, row->placeToggle->pos.x);
    EXPECT_TRUE(gltest::pixelNear(image, gapX, midY, gltest::rgba(14, 16, 18), 2));

    const LayerPanel::Row* metal = panel->findTraceRow(sample.metal);
    ASSERT_NE(metal, nullptr);
    const wy::ui::Widget& swatch = *metal->swatch;
    EXPECT_TRUE(gltest::pixelNear(image, swatch.pos.x + swatch.size.width / 2,
                                  swatch.pos.y + swatch.size.height / 2, gltest::rgba(255, 128, 0), 2));
    // The idle rows are not highlighted.
    const LayerPanel::Row* poly = panel->findTraceRow(sample.poly);
    ASSERT_NE(poly, nullptr);
    const int polyGapX = poly->positionLabel->pos.x - 3;
    EXPECT_FALSE(gltest::pixelNear(image, polyGapX, poly->layout->pos.y + poly->layout->size.height / 2,
                                   gltest::rgba(14, 16, 18), 2));
}

} // namespace
