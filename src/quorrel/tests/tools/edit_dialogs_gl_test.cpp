// The edit-mode tool's colour and instantiate dialogs drawn as the program draws them (styled skin,
// TrueType font, the shipped English catalog): the swatches in their palette colours.
#include "dialog_widgets.h"
#include "edit_mode_tool.h"
#include "form_dialog.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/panel_screen_gl.h"

#include "editor/workspace.h"
#include "wyui/box_layout.h"
#include "wyui/combo_box.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gltest::pixelNear;

// Opens the edit-mode tool's dialogs on a real GL screen and compares pixels of the drawn frame
// with the widgets' laid-out positions. Each test calls the tool, takes the dialog from the top of
// the UI root, runs one frame for the layout and a second for the image, then closes the dialog
// with result 0.
class EditDialogsGl : public quorrel_test::PanelScreenGl {
protected:
    // The base goes first because the sample and the tool are built on its editor. Setting both
    // hover targets stands in for a cursor over the placement.
    void SetUp() override {
        PanelScreenGl::SetUp();
        sample = quorrel_test::makeTracedSample(ed());
        tool = std::make_unique<editor::ToolEditMode>(ed());
        tool->hoverGroup = tool->hoverComponent = sample.buf;
    }
    // The tool goes before the base, whose editor it was built on.
    void TearDown() override {
        tool.reset();
        PanelScreenGl::TearDown();
    }
    // Null when nothing is open or when the last item is not a form dialog.
    std::shared_ptr<editor::FormDialog> topDialog() {
        if (runtime->uiRoot().items.empty()) return nullptr;
        return std::dynamic_pointer_cast<editor::FormDialog>(runtime->uiRoot().items.back().widget);
    }

    quorrel_test::TracedSample sample;
    std::unique_ptr<editor::ToolEditMode> tool;
};

TEST_F(EditDialogsGl, ColourSwatches) {
    tool->askSetGroupColor(true);
    auto dialog = topDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, "Set group color");
    auto box = std::dynamic_pointer_cast<wy::ui::HBoxLayout>(dialog->form->rows.at(0).field);
    ASSERT_NE(box, nullptr);
    frame(); // lays out
    const core::Image image = frame();
    for (std::size_t i = 0; i < box->children.size(); ++i) {
        SCOPED_TRACE(i);
        const wy::ui::Widget& swatch = *box->children[i];
        EXPECT_EQ(swatch.size.width, editor::SwatchButton::kWidth);
        EXPECT_EQ(swatch.size.height, editor::SwatchButton::kHeight);
        // The palette holds red in the lowest byte, then green, then blue.
        const std::uint32_t c = editor::layerPalette[i];
        EXPECT_TRUE(pixelNear(image, swatch.pos.x + swatch.size.width / 2,
                              swatch.pos.y + swatch.size.height / 2,
                              gltest::rgba(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff), 2));
    }
    // Compares with a literal colour, so an error in the palette or in the unpacking above cannot
    // cancel itself out. The point is off centre, near the left edge.
    const wy::ui::Widget& first = *box->children.at(0);
    EXPECT_TRUE(pixelNear(image, first.pos.x + 6, first.pos.y + 10, gltest::rgba(255, 128, 0), 2));
    dialog->done(0);
}

TEST_F(EditDialogsGl, InstantiateFromAFile) {
    // The file need not exist: its name only fills the field, and the dialog is never accepted.
    tool->askInstantiateGroup("cells.json", "buf");
    auto dialog = topDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, "Instantiate group");
    frame(); // lays out
    const core::Image image = frame();
    auto kind = std::dynamic_pointer_cast<wy::ui::ComboBox>(dialog->form->rows.at(3).field);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->itemText(0), "Independent copies");
    // The dialog hides the canvas (the magenta clear, shaded behind a modal dialog) where its rows are.
    const std::uint32_t canvas = gltest::rgba(
        gltest::channel(image, 2, 2, 0), gltest::channel(image, 2, 2, 1), gltest::channel(image, 2, 2, 2));
    // Guards the loop below: if the corner were black, differing from it would say nothing about
    // the canvas.
    EXPECT_GT(gltest::channel(image, 2, 2, 0), 100) << "magenta shows around the dialog";
    for (std::size_t row = 0; row < dialog->form->rows.size(); ++row) {
        // Samples just inside the field's left edge at mid height.
        const wy::ui::Widget& field = *dialog->form->rows[row].field;
        EXPECT_FALSE(pixelNear(image, field.pos.x + 2, field.pos.y + field.size.height / 2, canvas, 40))
            << row;
    }
    dialog->done(0);
}

} // namespace
