// The dock widget: its margins, hints, content geometry, rendering and its tab raised on ensureVisible.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using test::ProbeLog;
using test::ProbeWidget;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The one-argument constructor uses the title as objectName too, so two docks made with the same
// title and no name of their own share an objectName.
TEST(DockWidgetTest, NamesFallBackToTheTitle) {
    DockWidget named("Nets", "nets");
    EXPECT_EQ(named.title, "Nets");
    EXPECT_EQ(named.objectName, "nets");
    DockWidget plain("Layers");
    EXPECT_EQ(plain.objectName, "Layers");
    EXPECT_EQ(plain.horizontalPolicy, SizePolicy::Expanding);
    EXPECT_TRUE(plain.shown);
    EXPECT_TRUE(plain.closable);
}

TEST(DockWidgetTest, WithoutContentItIsJustItsMargins) {
    auto dock = std::make_shared<DockWidget>("Nets");
    // An unscaled margin of 2 on each side gives 2 + 2 = 4 per axis.
    EXPECT_EQ(dock->sizeHint(), (Size{4, 4}));
    EXPECT_EQ(dock->minimumSizeHint(), (Size{4, 4}));
    dock->minimumSize = {30, 2};
    // The minimum is applied per axis as a maximum: the width is max(4, 30) = 30, and the height
    // is max(4, 2) = 4.
    EXPECT_EQ(dock->sizeHint(), (Size{30, 4}));
    EXPECT_EQ(dock->minimumSizeHint(), (Size{4, 4})); // its own minimum is not applied here
    dock->pos = {10, 10};
    dock->resize({50, 40});
    EXPECT_EQ(dock->childAt({10, 10}), dock);
    // The far corner is 10 + 50 = 60 and 10 + 40 = 50, and it still belongs to the dock, so x = 61
    // is the first miss.
    EXPECT_EQ(dock->childAt({60, 50}), dock); // edges count as inside
    EXPECT_EQ(dock->childAt({61, 20}), nullptr);
    test::RecordingRenderer renderer;
    dock->render(renderer, {0, 0, 100, 100});
    EXPECT_THAT(renderer.calls, IsEmpty());
}

TEST(DockWidgetTest, ContentSitsInsideTheScaledMargins) {
    auto log = std::make_shared<ProbeLog>();
    test::FakeSkin skin;
    skin.uiScale = 1.5f;
    auto dock = std::make_shared<DockWidget>("Nets");
    auto content = std::make_shared<ProbeWidget>("content", log);
    content->preferredSize = {20, 10};
    content->minimumHint = Size{5, 6};
    dock->setWidget(content);
    dock->setSkin(&skin);
    EXPECT_EQ(content->parent, dock.get());
    EXPECT_EQ(content->skin, &skin);
    EXPECT_EQ(dock->sizeHint(), (Size{26, 16})); // each margin of 2 is 3 pixels
    // Built from the content's minimum hint plus 3 pixels per side: 5 + 6 = 11 and 6 + 6 = 12.
    EXPECT_EQ(dock->minimumSizeHint(), (Size{11, 12}));
    dock->pos = {100, 50};
    dock->resize({80, 60});
    // The content starts one scaled margin in from the dock and loses two per axis: 80 - 6 = 74
    // and 60 - 6 = 54.
    EXPECT_EQ(content->pos, (Pos{103, 53}));
    EXPECT_EQ(content->size, (Size{74, 54}));
    // After the resize preferredSize holds the minimum hint, not the larger size hint of 26 by 16.
    EXPECT_EQ(dock->preferredSize, (Size{11, 12}));
    EXPECT_FALSE(dock->layoutDirty);

    log->clear();
    dock->resize({4, 5}); // smaller than its margins
    // 4 - 6 and 5 - 6 would be negative, so the content's size stops at zero on both axes.
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("content.resize(0,0)"));

    // Moving the dock has to carry the content along, since positions are not relative to the
    // parent: 103 - 100 = 3 and 53 - 50 = 3.
    dock->moveBy({-100, -50});
    EXPECT_EQ(content->pos, (Pos{3, 3}));
    EXPECT_EQ(dock->pos, (Pos{0, 0}));

    // The content answers inside, the frame around it answers itself.
    dock->resize({80, 60});
    EXPECT_EQ(dock->childAt({10, 10}), content);
    EXPECT_EQ(dock->childAt({1, 1}), dock);

    // Rendering clips to the dock and passes the visible part to the content.
    test::RecordingRenderer renderer;
    log->clear();
    dock->render(renderer, {40, 40, 100, 100});
    EXPECT_THAT(renderer.ops(), ElementsAre("pushClip", "pushClip", "fillRect", "popClip", "popClip"));
    // The dock covers 0..80 by 0..60, so the asked rectangle starting at 40,40 is cut to 40 by 20.
    // The content receives this same rectangle, not one narrowed to its own 74 by 54 area.
    EXPECT_EQ(renderer.calls.front().clip, (Rect{40, 40, 40, 20}));
    EXPECT_THAT(log->lines({"render"}), ElementsAre("content.render(40,40,40,20)"));

    // The focus chain is the content's; the frame never takes the focus.
    content->acceptsFocusAnswer = true;
    std::vector<Widget*> chain;
    dock->collectFocusChain(chain);
    EXPECT_THAT(chain, ElementsAre(content.get()));

    auto other = std::make_shared<ProbeWidget>("other", log);
    // Replacing the content detaches the old one and hands the new one the skin set earlier,
    // without another setSkin call.
    dock->setWidget(other);
    EXPECT_EQ(content->parent, nullptr);
    EXPECT_EQ(other->skin, &skin);
}

TEST(DockWidgetTest, EnsureVisibleRaisesAHiddenTabAndPassesTheRectangleOn) {
    auto log = std::make_shared<ProbeLog>();
    auto holder = std::make_shared<test::ProbeContainer>("holder", log);
    auto area = std::make_shared<DockArea>();
    holder->addChild(area);
    area->resize({400, 300});
    auto first = std::make_shared<DockWidget>("first");
    auto second = std::make_shared<DockWidget>("second");
    area->addDock(first, DockSide::Right);
    area->tabifyDock(second, first.get());
    // Raising the first tab hides the second, which is the state ensureVisible has to change. The
    // assertion after it stops the test if that state was not reached.
    area->raiseDock(first.get());
    ASSERT_FALSE(second->shown);

    std::vector<std::string> events;
    // Connected after the setup, so the events hold just what ensureVisible causes.
    first->visibilityChanged.connect(
        [&](bool v) { events.push_back(std::string("first:") + (v ? "1" : "0")); });
    second->visibilityChanged.connect(
        [&](bool v) { events.push_back(std::string("second:") + (v ? "1" : "0")); });
    log->clear();
    second->ensureVisible({5, 6, 7, 8});
    EXPECT_EQ(area->paneOf(second.get())->current, 1);
    // The tab that goes away reports first, then the one that appears, so a listener does not hear
    // of two shown tabs at once.
    EXPECT_THAT(events, ElementsAre("first:0", "second:1"));
    // The request climbs past the area to the holder with its rectangle unchanged.
    EXPECT_THAT(log->lines({"ensureVisible"}), ElementsAre("holder.ensureVisible(5,6,7,8)"));
}

} // namespace
} // namespace wy::ui
