// The editor's chrome row: shown it is a box layout; hidden it takes no room, paints nothing, is never hit
// and holds no focus stop, and its siblings take its place.
#include "chrome_row.h"

#include "wyui/box_layout.h"
#include "wyui/push_button.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A column holding the row (a focusable probe and a push button) above a probe that takes the rest.
struct Column {
    wy::test::RecordingRenderer renderer;
    wy::test::TestSkin skin;
    std::shared_ptr<wy::ui::VBoxLayout> column = std::make_shared<wy::ui::VBoxLayout>();
    std::shared_ptr<editor::ChromeRow> row = std::make_shared<editor::ChromeRow>();
    std::shared_ptr<wy::test::ProbeWidget> stop = std::make_shared<wy::test::ProbeWidget>("stop");
    std::shared_ptr<wy::ui::PushButton> button = std::make_shared<wy::ui::PushButton>("Mode");
    std::shared_ptr<wy::test::ProbeWidget> below = std::make_shared<wy::test::ProbeWidget>("below");

    Column() {
        column->setSkin(&skin);
        stop->hint = wy::Size{40, 20};
        stop->acceptsFocusAnswer = true;
        row->addWidget(stop);
        row->addWidget(button);
        below->horizontalPolicy = wy::ui::SizePolicy::Expanding;
        below->verticalPolicy = wy::ui::SizePolicy::Expanding;
        column->addWidget(row);
        column->addWidget(below, 1);
        column->resize({400, 300});
    }
};

TEST(ChromeRow, ShownItIsAnHBoxLayout) {
    Column c;
    auto plain = std::make_shared<wy::ui::HBoxLayout>();
    plain->setSkin(&c.skin);
    auto probe = std::make_shared<wy::test::ProbeWidget>("p");
    probe->hint = wy::Size{40, 20};
    plain->addWidget(probe);
    plain->addWidget(std::make_shared<wy::ui::PushButton>("Mode"));
    EXPECT_TRUE(c.row->shown);
    EXPECT_EQ(c.row->sizeHint(), plain->sizeHint());
    EXPECT_EQ(c.row->minimumSizeHint(), plain->minimumSizeHint());
    EXPECT_TRUE(c.row->isPanel());
    EXPECT_GT(c.row->size.height, 0);
    EXPECT_EQ(c.row->childAt({c.stop->pos.x + 1, c.stop->pos.y + 1}), c.stop);
    std::vector<wy::ui::Widget*> chain;
    c.row->collectFocusChain(chain);
    EXPECT_THAT(chain, testing::Contains(c.stop.get()));
    c.row->render(c.renderer, {0, 0, 400, 300});
    EXPECT_FALSE(c.renderer.calls.empty());
}

TEST(ChromeRow, HiddenItTakesNoRoomPaintsNothingIsNeverHitAndHoldsNoFocusStop) {
    Column c;
    const int rowHeight = c.row->size.height;
    c.row->setShown(false);
    EXPECT_TRUE(c.column->layoutDirty);
    EXPECT_EQ(c.row->sizeHint(), (wy::Size{0, 0}));
    EXPECT_EQ(c.row->minimumSizeHint(), (wy::Size{0, 0}));
    EXPECT_FALSE(c.row->isPanel());
    c.column->resize({400, 300});
    EXPECT_EQ(c.row->size, (wy::Size{0, 0}));
    EXPECT_FALSE(c.row->layoutDirty);
    // The sibling moves up into the row's place.
    EXPECT_LT(c.below->pos.y, rowHeight);

    c.row->resize({400, 50});
    EXPECT_EQ(c.row->size, (wy::Size{0, 0}));
    EXPECT_EQ(c.row->childAt(c.row->pos), nullptr);
    EXPECT_EQ(c.row->childAt({c.stop->pos.x + 1, c.stop->pos.y + 1}), nullptr);
    std::vector<wy::ui::Widget*> chain;
    c.row->collectFocusChain(chain);
    EXPECT_THAT(chain, IsEmpty());
    c.renderer.calls.clear();
    c.row->render(c.renderer, {0, 0, 400, 300});
    EXPECT_THAT(c.renderer.calls, IsEmpty());

    // Shown again, it takes its room back.
    c.row->setShown(true);
    c.column->resize({400, 300});
    EXPECT_EQ(c.row->size.height, rowHeight);
    EXPECT_GE(c.below->pos.y, rowHeight);
}

} // namespace
