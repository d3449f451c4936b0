// The net list and the history panel docked beside the canvas on a real GL context with the sample
// document: the current row and the row under the pointer each look different from an idle row.
#include "dock_host.h"
#include "history_panel.h"
#include "net_list_panel.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/panel_screen_gl.h"
#include "quorrel_test/scoped_catalog.h"

#include "core/files.h"

#include "editor/history.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using editor::DockHost;

// A pixel near the right end of a row, where no text reaches.
std::uint32_t rowPixel(const core::Image& image, const wy::ui::AbstractItemView& list, int row) {
    // The height taken is the middle of the row: for rows 24 pixels high in an unscrolled list,
    // row 2 is read 2 * 24 + 12 = 60 pixels below the viewport's top. A scrolled list moves its
    // rows up, hence the subtraction.
    const wy::Rect v = list.viewportRect();
    const int h = list.rowHeightPixels();
    return image.pixel(v.x + v.width - 6, v.y + row * h + h / 2 - list.scrollY, 0);
}

// Puts the pointer over a row of the laid-out list.
void pointAt(wy::ui::AbstractItemView& list, int row) {
    const wy::Rect v = list.viewportRect();
    wy::ui::MouseEvent event;
    // Two pixels below the row's upper edge is enough to land inside it, and the horizontal middle
    // keeps clear of both sides.
    event.pos = {v.x + v.width / 2, v.y + row * list.rowHeightPixels() + 2 - list.scrollY};
    list.mouseMove(event);
}

class ListPanelGl : public quorrel_test::PanelScreenGl {
protected:
    void SetUp() override {
        PanelScreenGl::SetUp();
        // The sample has to exist before a test builds its panel, because the expected row counts
        // come from this document.
        sample = quorrel_test::makeTracedSample(ed());
        host = std::make_unique<DockHost>(*runtime);
        host->attachToRoot();
    }
    void TearDown() override {
        // Teardown runs against the order of construction: the panels were built on the host, and
        // the host on the runtime that the base class tears down last.
        nets.reset();
        history.reset();
        host.reset();
        PanelScreenGl::TearDown();
    }

    quorrel_test::TracedSample sample;
    std::unique_ptr<DockHost> host;
    std::unique_ptr<editor::NetListPanel> nets;
    std::unique_ptr<editor::HistoryPanel> history;
};

class NetListGl : public ListPanelGl {};
class HistoryGl : public ListPanelGl {};

TEST_F(NetListGl, HoveredAndCurrentRows) {
    nets = std::make_unique<editor::NetListPanel>(*runtime, ed(), *host);
    nets->toggle();
    ASSERT_TRUE(host->isPanelShown(nets->dock.get()));
    ASSERT_EQ(nets->rows.size(), 4u);
    // Without this frame the list would have no laid-out viewport, and pointAt() and rowPixel()
    // both compute from that rectangle.
    frame(); // lays out
    nets->list->setCurrentRow(1, true);
    pointAt(*nets->list, 2);
    ASSERT_EQ(nets->list->hoverRow, 2);
    // The pointer event has passed through the list to the panel, which pinned the net of the row.
    EXPECT_EQ(ed().highlightedNet, nets->rows[2].vertex);
    const core::Image image = frame();

    const std::uint32_t idle = rowPixel(image, *nets->list, 3);
    EXPECT_NE(rowPixel(image, *nets->list, 1), idle) << "the current row";
    EXPECT_NE(rowPixel(image, *nets->list, 2), idle) << "the hovered row";
    // Rows 0 and 3 stay idle and differ in parity, so equal pixels also rule out striped rows as
    // the cause of the differences above.
    EXPECT_EQ(rowPixel(image, *nets->list, 0), idle) << "another idle row";
    const wy::Rect v = nets->list->viewportRect();
    EXPECT_FALSE(gltest::pixelNear(image, v.x + 4, v.y + 4, kClear)) << "the panel covers the canvas there";
}

TEST_F(HistoryGl, TwoStepsUndone) {
    // The sample's last two entries are joined, so the first undo takes back "select none" and
    // "select" together and the second the "select" before them. That leaves "place buf again" as
    // the last applied step.
    ed().history.undo();
    ed().history.undo();
    history = std::make_unique<editor::HistoryPanel>(*runtime, ed(), *host);
    history->show();
    ASSERT_TRUE(history->isShown());
    frame();
    ASSERT_EQ(history->rows.size(), 8u);
    ASSERT_EQ(history->list->currentRow, 5) << "at \"place buf again\"";
    pointAt(*history->list, 2);
    ASSERT_EQ(history->list->hoverRow, 2);
    const core::Image image = frame();

    const std::uint32_t idle = rowPixel(image, *history->list, 3);
    EXPECT_NE(rowPixel(image, *history->list, 5), idle) << "the current row";
    EXPECT_NE(rowPixel(image, *history->list, 2), idle) << "the hovered row";
    EXPECT_EQ(rowPixel(image, *history->list, 4), idle) << "another idle row";
    // The undone steps can still be redone, so there is something to drop.
    EXPECT_FALSE(history->dropRedoButton->disabled);
}

} // namespace
