// The placement dialog of a reference image: its fields, edits that write only their own value, Apply
// and its log line, Cancel and the revert buttons restoring exactly, and value drags that take the
// dialog and the panel off the screen until the drag ends.
#include "image_placement_dialog.h"

#include "image_transform.h"
#include "layer_panel_fixture.h"

#include "wyui/spin_box.h"
#include "wyui_test/widget_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor::ImageTransform;

// Checks the dialog through its widgets: SetUp opens it for one image and finds its spin boxes and
// icon buttons by walking the widget tree, then the dialog's tests set values, emit clicks or call
// done and compare the image's stored floats exactly. The three vectors run in step, index 0 for
// x, 1 for y and 2 for the scale in percent. The shared pointer keeps the dialog alive off the
// screen, so its fields can still be used after it is hidden.
class PlacementDialog : public quorrel_test::LayerPanelFixture {
protected:
    void SetUp() override {
        addImage("die_top.png", 40, 30);
        // None of the three is whole in its field's unit, so a field that wrote its rounded value
        // back would show: 10.4 would become 10, -3.6 would become -4 and 0.8333 would become
        // 0.83.
        image().pos = {10.4f, -3.6f};
        image().scale = 0.8333f;
        panel->askImagePlacement(0);
        dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        std::vector<wy::ui::Widget*> all;
        wy::test::collectWidgets(*dialog, all);
        for (wy::ui::Widget* w : all) {
            if (auto* box = dynamic_cast<wy::ui::SpinBox*>(w)) boxes.push_back(box);
            if (auto* button = dynamic_cast<wy::ui::PushButton*>(w)) {
                if (button->iconName == "move") drags.push_back(button);
                if (button->iconName == "revert") reverts.push_back(button);
            }
        }
        // The tests index these vectors without checks, so a wrong count must stop here; a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_EQ(boxes.size(), 3u);
        ASSERT_EQ(drags.size(), 3u);
        ASSERT_EQ(reverts.size(), 3u);
        // Adding the image counts as a change, so the mark is cleared here and isModified answers
        // only for what a test does.
        ed().markSaved();
    }
    editor::ImageLayer& image() { return ed().imageLayers[0]; }
    std::vector<int> fields() const { return {boxes[0]->value, boxes[1]->value, boxes[2]->value}; }
    void expectPlacement(float x, float y, float scale) {
        EXPECT_EQ(image().pos.x, x);
        EXPECT_EQ(image().pos.y, y);
        EXPECT_EQ(image().scale, scale);
    }
    bool dialogShown() {
        for (const auto& item : root().items)
            if (item.widget == dialog) return true;
        return false;
    }
    ImageTransform& placer() { return ed().imageTransform; }

    std::shared_ptr<editor::FormDialog> dialog;
    std::vector<wy::ui::SpinBox*> boxes;
    std::vector<wy::ui::PushButton*> drags;
    std::vector<wy::ui::PushButton*> reverts;
};

TEST_F(PlacementDialog, FieldsShowTheRoundedValues) {
    EXPECT_EQ(dialog->title, "Placement of die_top");
    ASSERT_EQ(dialog->form->rows.size(), 3u);
    EXPECT_EQ(fields(), (std::vector<int>{10, -4, 83}));
    EXPECT_EQ(boxes[2]->suffix, "%");
    EXPECT_EQ(boxes[0]->minimum, -1000000);
    EXPECT_EQ(boxes[1]->maximum, 1000000);
    EXPECT_EQ(boxes[2]->minimum, 1);
    EXPECT_EQ(boxes[2]->maximum, 100000);
    EXPECT_TRUE(placer().onChanged);

    // The fields follow the tool's changes, clamped.
    image().pos = {5.0e6f, -0.5f};
    image().scale = 1.0f;
    placer().onChanged();
    // 5000000 stops at the field's maximum, and -0.5 rounds away from zero to -1.
    EXPECT_EQ(fields(), (std::vector<int>{1000000, -1, 100}));
    expectPlacement(5.0e6f, -0.5f, 1.0f); // the refresh writes nothing back
    EXPECT_FALSE(ed().isModified());
}

TEST_F(PlacementDialog, EachFieldWritesOnlyItsOwnValue) {
    boxes[0]->setValue(20);
    expectPlacement(20.0f, -3.6f, 0.8333f);
    EXPECT_TRUE(ed().isModified());
    boxes[2]->setValue(150);
    expectPlacement(20.0f, -3.6f, 1.5f);
    // Setting the 83 that stood there at first now stores 83 / 100 = 0.83, not 0.8333, since the
    // field holds whole percents.
    boxes[2]->setValue(83);
    boxes[1]->setValue(7);
    expectPlacement(20.0f, 7.0f, 0.83f);
    EXPECT_TRUE(ed().history.entries.empty());
}

TEST_F(PlacementDialog, ApplyLogsOnlyAChange) {
    boxes[0]->setValue(20);
    dialog->done(1);
    EXPECT_EQ(events(), std::vector<std::string>{"reference image placed: die_top at 20, -3.6 scale 0.8333"});
    EXPECT_FALSE(placer().onChanged) << "released when the dialog closed";
    expectPlacement(20.0f, -3.6f, 0.8333f);

    kit.driver.log.events.clear();
    // Opened and applied with no edit, so the values equal those at opening and no line is due.
    panel->askImagePlacement(0);
    openDialog()->done(1);
    EXPECT_TRUE(events().empty());
}

TEST_F(PlacementDialog, CancelRestoresAllThreeExactly) {
    boxes[0]->setValue(-50);
    boxes[1]->setValue(12);
    boxes[2]->setValue(400);
    dialog->done(0);
    // 0.8333 cannot be rebuilt from the field's 83, so the restore needs the floats kept from
    // before the edits.
    expectPlacement(10.4f, -3.6f, 0.8333f);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(dialogShown());
}

TEST_F(PlacementDialog, ARevertRestoresOnlyItsValue) {
    boxes[0]->setValue(20);
    boxes[2]->setValue(200);
    reverts[0]->clicked.emit();
    expectPlacement(10.4f, -3.6f, 2.0f);
    EXPECT_EQ(fields(), (std::vector<int>{10, -4, 200}));
    reverts[2]->clicked.emit();
    expectPlacement(10.4f, -3.6f, 0.8333f);
    EXPECT_EQ(fields(), (std::vector<int>{10, -4, 83}));
}

TEST_F(PlacementDialog, ARemovedImageMakesTheFieldsInert) {
    // The image goes while the dialog still refers to it, so edits, reverts, drags and both ways
    // of closing must cope with an index that has no image.
    ed().removeImageLayer(0);
    boxes[0]->setValue(99);
    reverts[1]->clicked.emit();
    drags[1]->clicked.emit();
    EXPECT_TRUE(dialogShown());
    dialog->done(0);
    dialog->done(1);
    EXPECT_TRUE(ed().imageLayers.empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(PlacementDialog, ADragHidesDialogAndPanelUntilItEnds) {
    panel->show();
    ASSERT_TRUE(panel->isShown());
    const struct {
        const char* how;
        bool confirmed;
        float y;
    } ends[] = {{"confirmed", true, 25.0f}, {"cancelled", false, -3.6f}, {"leaving edit mode", false, -3.6f}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        image().pos.y = -3.6f;
        drags[1]->clicked.emit();
        EXPECT_EQ(placer().valueAxis, ImageTransform::Y);
        EXPECT_FALSE(dialogShown());
        EXPECT_FALSE(panel->isShown());
        image().pos.y = 25.0f; // the drag's change
        if (std::string(end.how) == "leaving edit mode") {
            // Entering simulation ends the drag like a cancel; the return to mode 0 lets the test
            // go on in edit mode.
            ed().setSimulationMode(1);
            ed().setSimulationMode(0);
        } else {
            placer().endAxis(end.confirmed);
        }
        EXPECT_EQ(placer().valueAxis, ImageTransform::None);
        EXPECT_TRUE(dialogShown());
        EXPECT_TRUE(panel->isShown());
        EXPECT_EQ(image().pos.y, end.y);
        EXPECT_EQ(boxes[1]->value, static_cast<int>(std::lround(end.y)));
    }

    // The hook went with its drag: a later drag's end brings nothing back.
    dialog->done(1);
    ASSERT_FALSE(dialogShown());
    // Started on the tool itself, not by the dialog's button, so only a leftover hook could show
    // the dialog again.
    placer().beginAxis(0, ImageTransform::X);
    placer().endAxis(false);
    EXPECT_FALSE(dialogShown());
    EXPECT_TRUE(root().items.empty());
}

// The drag's end may only bring back what the drag took away, and this panel was never shown.
TEST_F(PlacementDialog, AHiddenPanelStaysHidden) {
    ASSERT_FALSE(panel->isShown());
    drags[2]->clicked.emit();
    EXPECT_EQ(placer().valueAxis, ImageTransform::Scale);
    EXPECT_FALSE(dialogShown());
    placer().endAxis(true);
    EXPECT_TRUE(dialogShown());
    EXPECT_FALSE(panel->isShown());
}

// Six significant digits with trailing zeros dropped: 1234567 turns into 1.23457e+06, and the
// float nearest to 0.8333 prints as 0.8333 without its binary tail.
TEST(PlacementNumbers, AsADefaultStream) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {20.0f, "20"}, {-3.6f, "-3.6"}, {0.8333f, "0.8333"}, {1234567.0f, "1.23457e+06"}, {0.0f, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(editor::placementNumber(c.value), c.text);
    }
}

} // namespace
