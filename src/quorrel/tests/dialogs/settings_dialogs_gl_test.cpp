// The settings, keymap and about dialogs drawn as the program draws them (styled skin, TrueType font,
// the shipped English catalog): their style rules colour the labels they name.
#include "about_dialog.h"
#include "form_dialog.h"
#include "keymap_dialog.h"
#include "quorrel_test/scoped_catalog.h"
#include "settings_dialog.h"

#include "quorrel_test/panel_screen_gl.h"

#include "wyui/group_box.h"
#include "wyui/label.h"
#include "wyui/scroll_area.h"
#include "wyui/spin_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Draws three dialogs through the runtime and reads the pixels back, to show which colour the
// style rules give a label. Each test opens a dialog, calls frame() twice and checks the second
// picture, since the first frame does the layout that fixes the widget rectangles. It then walks
// from the form's rows down to a label by position and type and searches that label's rectangle
// for a colour. White text is matched exactly, orange and grey within 2 on each channel. Some
// checks also search for the colour of another style, which must be absent.
class SettingsDialogsGl : public quorrel_test::PanelScreenGl {
protected:
    // Whether a pixel of the widget's rectangle is within `tolerance` of the colour on every channel.
    static ::testing::AssertionResult hasColour(const core::Image& image, const wy::ui::Widget& w, int r,
                                                int g, int b, int tolerance) {
        // The rectangle is cut to the image, so a widget partly outside is searched in its visible
        // part, and one wholly outside or without a size fails.
        for (int y = std::max(0, w.pos.y); y < std::min(image.height, w.pos.y + w.size.height); ++y)
            for (int x = std::max(0, w.pos.x); x < std::min(image.width, w.pos.x + w.size.width); ++x)
                if (std::abs(gltest::channel(image, x, y, 0) - r) <= tolerance &&
                    std::abs(gltest::channel(image, x, y, 1) - g) <= tolerance &&
                    std::abs(gltest::channel(image, x, y, 2) - b) <= tolerance)
                    return ::testing::AssertionSuccess();
        // The message names the colour and the rectangle, which a plain bool could not do;
        // EXPECT_FALSE accepts the result as well.
        return ::testing::AssertionFailure()
               << "no pixel near " << r << "," << g << "," << b << " in " << w.pos.x << "," << w.pos.y << " "
               << w.size.width << "x" << w.size.height;
    }
};

TEST_F(SettingsDialogsGl, Keymap) {
    auto dialog = editor::showKeymapDialog(*runtime);
    frame(); // lays out
    const core::Image image = frame();
    auto column = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(dialog->form->rows.at(1).field);
    ASSERT_TRUE(column);
    auto scroll = std::dynamic_pointer_cast<wy::ui::ScrollArea>(column->children.at(0));
    ASSERT_TRUE(scroll);
    auto list = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(scroll->widget());
    ASSERT_TRUE(list);

    auto heading = std::dynamic_pointer_cast<wy::ui::Label>(list->children.at(0));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text, "File");
    EXPECT_TRUE(hasColour(image, *heading, 255, 255, 255, 0)) << "headings are white";
    // This orange is the one expected for the key_hidden tag below; a heading must not have it.
    EXPECT_FALSE(hasColour(image, *heading, 217, 139, 106, 2));

    // The first command outside every menu: "Delete" of the wire tool, the tenth row.
    std::shared_ptr<wy::ui::Label> hidden;
    // Finds the label by its object name, not by a row number; once a row has given one, the later
    // rows are passed over.
    for (const auto& child : list->children)
        if (auto row = std::dynamic_pointer_cast<wy::ui::HBoxLayout>(child); row && !hidden)
            for (const auto& cell : row->children)
                if (auto label = std::dynamic_pointer_cast<wy::ui::Label>(cell);
                    label && label->objectName == "key_hidden")
                    hidden = label;
    ASSERT_TRUE(hidden);
    // A label below the visible part of the scroll area would not be drawn, and the colour search
    // would then fail for a reason that has nothing to do with style.
    ASSERT_LT(hidden->pos.y + hidden->size.height, scroll->pos.y + scroll->size.height) << "in view";
    EXPECT_TRUE(hasColour(image, *hidden, 217, 139, 106, 2)) << "the tag of a command outside every menu";
    EXPECT_FALSE(hasColour(image, *hidden, 255, 255, 255, 2));
    EXPECT_LE(scroll->contentSize().width, scroll->viewport().width) << "the English rows fit across";
}

TEST_F(SettingsDialogsGl, Settings) {
    editor::SettingsContext context;
    context.ui_scale = 1.5f;
    context.ui_scale_in_effect = 2.0f;
    context.ui_font_size = 13;
    context.undo_history_limit = 1000;
    context.undo_memory_limit_mb = 256;
    // Adds a warning row, but at index 5, below the rows 1 to 3 used here.
    context.undo_forced_off = true;
    context.undo_entries = 17;
    context.undo_bytes = 1536;
    auto dialog = editor::showSettingsDialog(*runtime, context, nullptr);
    // 14 differs from the saved 13, which brings up the restart warning before anything is drawn.
    std::dynamic_pointer_cast<wy::ui::SpinBox>(dialog->form->rows.at(2).field)->setValue(14);
    frame();
    const core::Image image = frame();
    auto scaleNote = std::dynamic_pointer_cast<wy::ui::Label>(dialog->form->rows.at(1).field);
    auto fontNote = std::dynamic_pointer_cast<wy::ui::Label>(dialog->form->rows.at(3).field);
    ASSERT_TRUE(scaleNote && fontNote);
    // No scale on the command line: the saved one was changed while this run kept its own.
    EXPECT_EQ(scaleNote->text, "This session keeps 200 % until a restart applies the saved scale");
    // The label gets at least the width its text asks for, and the next check keeps its right edge
    // inside the dialog; only both together show that the whole note is visible.
    EXPECT_GE(scaleNote->size.width, scaleNote->sizeHint().width) << "the note is not cut";
    EXPECT_LE(scaleNote->pos.x + scaleNote->size.width, dialog->pos.x + dialog->size.width);
    EXPECT_TRUE(hasColour(image, *scaleNote, 0x9a, 0xa0, 0xa6, 2)) << "the grey override note";
    EXPECT_FALSE(hasColour(image, *scaleNote, 0xd9, 0x8b, 0x6a, 2));
    EXPECT_TRUE(hasColour(image, *fontNote, 0xd9, 0x8b, 0x6a, 2)) << "the restart warning";
}

TEST_F(SettingsDialogsGl, About) {
    auto dialog = editor::showAboutDialog(*runtime);
    frame();
    const core::Image image = frame();
    auto main = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(dialog->form->rows.at(0).field);
    ASSERT_TRUE(main);
    auto name = std::dynamic_pointer_cast<wy::ui::Label>(main->children.at(0));
    ASSERT_TRUE(name);
    EXPECT_TRUE(hasColour(image, *name, 255, 255, 255, 0)) << "the product name is white";
    std::shared_ptr<wy::ui::GroupBox> frameBox;
    // Found by type and not by index, so other children around the box do not matter; with several
    // boxes the last one would be taken.
    for (const auto& child : main->children)
        if (auto box = std::dynamic_pointer_cast<wy::ui::GroupBox>(child)) frameBox = box;
    ASSERT_TRUE(frameBox);
    auto scroll = std::dynamic_pointer_cast<wy::ui::ScrollArea>(frameBox->content);
    ASSERT_TRUE(scroll);
    EXPECT_GE(scroll->size.width, 470);
    EXPECT_GE(scroll->size.height, 200);
    // The credits are taller than the area, so the vertical bar has to show, while their width
    // must fit without scrolling sideways.
    EXPECT_TRUE(scroll->verticalBarShown());
    EXPECT_LE(scroll->contentSize().width, scroll->viewport().width) << "the credits fit across";
}

} // namespace
