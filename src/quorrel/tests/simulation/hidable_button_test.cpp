// The hidable push button: hidden, it keeps its place in its layout at 0 × 0, paints nothing and is
// never hit; shown, it is a push button.
#include "hidable_button.h"

#include "wyui/box_layout.h"
#include "wyui/ui_root.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testing::IsEmpty;

// Two buttons followed by a stretch that takes the spare width, so both sit at the left and the
// second moves when the first gives up its room. The layout holds a plain pointer to the skin,
// which is declared first and so destroyed last.
struct Row {
    wy::test::TestSkin skin;
    std::shared_ptr<wy::ui::HBoxLayout> layout = std::make_shared<wy::ui::HBoxLayout>();
    std::shared_ptr<editor::HidableButton> button = std::make_shared<editor::HidableButton>("Cancel");
    std::shared_ptr<wy::ui::PushButton> other = std::make_shared<wy::ui::PushButton>("OK");

    Row() {
        skin.loadStyledSkin("", "");
        layout->setSkin(&skin);
        layout->addWidget(button, 0);
        layout->addWidget(other, 0);
        layout->addStretch(1);
    }
};

TEST(HidableButton, ShownItIsAPushButton) {
    wy::test::RecordingRenderer renderer;
    Row row;
    EXPECT_TRUE(row.button->shown);
    EXPECT_EQ(row.button->sizeHint(), (wy::Size{84, 28}));
    EXPECT_EQ(row.button->minimumSizeHint(), (wy::Size{84, 28}));
    row.layout->resize({400, 40});
    // childAt is asked in the same coordinates as pos, not relative to the button: 5 in from its
    // corner hits, 1 to the left of it misses.
    const wy::Pos inside{row.button->pos.x + 5, row.button->pos.y + 5};
    EXPECT_EQ(row.button->childAt(inside), row.button);
    EXPECT_EQ(row.button->childAt({row.button->pos.x - 1, row.button->pos.y}), nullptr);
    row.button->render(renderer, {0, 0, 400, 40});
    EXPECT_FALSE(row.skin.draws.empty());
}

TEST(HidableButton, HiddenItKeepsItsPlaceAtZeroSizePaintsNothingAndIsNeverHit) {
    wy::test::RecordingRenderer renderer;
    Row row;
    row.layout->resize({400, 40});
    const wy::Pos otherBefore = row.other->pos;
    row.button->setShown(false);
    EXPECT_FALSE(row.button->shown);
    // Hiding only marks the layout as dirty; the neighbour moves at the next pass.
    EXPECT_TRUE(row.layout->layoutDirty);
    EXPECT_EQ(row.button->sizeHint(), (wy::Size{0, 0}));
    EXPECT_EQ(row.button->minimumSizeHint(), (wy::Size{0, 0}));
    // The size is the same as before, so this pass must take effect because of the button's change
    // and not because of a new size.
    row.layout->resize({400, 40});
    // Still a child of the layout; its neighbour moves into the room it gave up in this very pass.
    EXPECT_EQ(row.button->parent, row.layout.get());
    EXPECT_LT(row.other->pos.x, otherBefore.x);
    // Shown again, it takes its room back.
    row.button->setShown(true);
    row.layout->resize({400, 40});
    EXPECT_EQ(row.other->pos, otherBefore);
    row.button->setShown(false);
    row.layout->resize({400, 40});
    // Even the button's own corner must miss, which is the edge case of a 0 × 0 area.
    EXPECT_EQ(row.button->childAt(row.button->pos), nullptr);
    EXPECT_EQ(row.button->childAt({row.button->pos.x + 1, row.button->pos.y + 1}), nullptr);
    // Clears what was recorded earlier, so the check below sees this render alone.
    row.skin.draws.clear();
    row.button->render(renderer, {0, 0, 400, 40});
    EXPECT_THAT(renderer.calls, IsEmpty());
    EXPECT_THAT(row.skin.draws, IsEmpty());
}

TEST(HidableButton, AHiddenButtonGetsNoPointerEventsFromTheRoot) {
    Row row;
    wy::ui::UiRoot ui;
    ui.setRoot(row.layout);
    ui.setSize(400, 40);
    ui.updateLayout();
    int presses = 0;
    row.button->pressed.connect([&] { ++presses; });
    // Taken while the button is shown, so the first press lands where it used to be.
    const wy::Pos at{row.button->pos.x + 4, row.button->pos.y + 4};
    row.button->setShown(false);
    wy::ui::Event e;
    e.type = wy::ui::EventType::MousePress;
    e.mouse.pos = at;
    ui.handleEvent(e);
    EXPECT_EQ(presses, 0);
    // Ends the first press before the second one begins, so the root does not get two presses in a
    // row.
    e.type = wy::ui::EventType::MouseRelease;
    ui.handleEvent(e);
    // Shown again, the same place reaches it.
    row.button->setShown(true);
    // The button gets its size back only in a layout pass, so this has to come before its position
    // is read again and pressed.
    ui.updateLayout();
    e.type = wy::ui::EventType::MousePress;
    e.mouse.pos = {row.button->pos.x + 4, row.button->pos.y + 4};
    ui.handleEvent(e);
    EXPECT_EQ(presses, 1);
}

} // namespace
