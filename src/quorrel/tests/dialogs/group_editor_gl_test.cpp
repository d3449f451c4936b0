// The group editor dialog on a real GL context: a "buf" placement over the sample's reference image,
// pin names shown and an icon chosen; the preview's handles, pins and box outline read back.
#include "form_dialog.h"
#include "group_editor.h"
#include "group_preview.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/panel_screen_gl.h"

#include "wyui/check_box.h"
#include "wyui/combo_box.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gltest::pixelNear;

class GroupEditorGl : public quorrel_test::PanelScreenGl {};

TEST_F(GroupEditorGl, BufPlacementOverTheImage) {
    const quorrel_test::TracedSample s = quorrel_test::makeTracedSample(ed());
    editor::showGroupEditorDialog(ed(), s.bufOverImage);
    ASSERT_FALSE(runtime->uiRoot().items.empty());
    auto dialog = std::dynamic_pointer_cast<editor::FormDialog>(runtime->uiRoot().items.back().widget);
    ASSERT_NE(dialog, nullptr);
    auto preview = std::dynamic_pointer_cast<editor::GroupPreview>(dialog->form->rows.at(0).field);
    auto names = std::dynamic_pointer_cast<wy::ui::CheckBox>(dialog->form->rows.at(3).field);
    auto icons = std::dynamic_pointer_cast<wy::ui::ComboBox>(dialog->form->rows.at(5).field);
    ASSERT_TRUE(preview && names && icons);
    names->setChecked(true);
    icons->setCurrentIndex(3);
    ASSERT_EQ(icons->currentText(), "Nand");

    const core::Image image = frame();
    ASSERT_TRUE(preview->showIoNames);
    ASSERT_GT(preview->backdrop.width, 0) << "the sample image lies under the placement";

    const wy::Pos handle = preview->toWidget(preview->corners()[0]);
    EXPECT_TRUE(pixelNear(image, handle.x, handle.y, gltest::rgba(235, 235, 240)));

    const editor::GroupEditState& state = *preview->state;
    bool sawInput = false;
    for (const editor::IoEntry& pin : state.io) {
        if (pin.out) continue;
        const wy::Pos p = preview->toWidget({pin.x1 / preview->unitScale, pin.y1 / preview->unitScale});
        EXPECT_TRUE(pixelNear(image, p.x, p.y, gltest::rgba(120, 210, 255)));
        sawInput = true;
    }
    EXPECT_TRUE(sawInput);

    // The middle of the top outline, in the placement's layer colour.
    const wy::Pos g = preview->toWidget({-state.x1, -state.y1});
    const wy::Pos h = preview->toWidget({state.x2, state.y2});
    const wy::Color c = preview->color;
    EXPECT_TRUE(pixelNear(image, (g.x + h.x) / 2, g.y, gltest::rgba(c.r, c.g, c.b)));
    EXPECT_EQ(c, (wy::Color{255, 128, 0, 255})) << "metal";
    dialog->done(0);
}

} // namespace
