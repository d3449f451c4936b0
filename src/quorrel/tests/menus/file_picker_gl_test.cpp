// The circuit file picker with an options panel over the editor, drawn through the GL renderer: its
// own background rule shows in the margin round its content.
#include "file_commands.h"
#include "file_picker.h"

#include "quorrel_test/panel_screen_gl.h"
#include "quorrel_test/scoped_catalog.h"

#include "wyui/check_box.h"
#include "wyui/group_box.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using FilePickerGl = quorrel_test::PanelScreenGl;

TEST_F(FilePickerGl, PickerWithOptionsOverTheEditor) {
    // Dialogs without the picker's rule are painted otherwise, so the colour below is the rule's.
    const wy::Color plain = runtime->skin().backgroundColor("Dialog", 0, "");
    EXPECT_GT(std::abs(plain.r - 35) + std::abs(plain.g - 38) + std::abs(plain.b - 41), 6);

    editor::FileCommands commands(*runtime, ed());
    test_support::TempDir dir;
    auto box = std::make_shared<wy::ui::GroupBox>("Import options");
    auto layout = editor::makeOptionsLayout(box);
    editor::addOptionCheckBox(layout, "netlist.split_power_lines", true);
    editor::addOptionCheckBox(layout, "netlist.pack_in_group", false);
    const auto picker = editor::detail::runDialog(
        runtime->uiRoot(), wy::ui::FileDialog::Mode::Open, "Import netlist file", commands.fileSystemModel,
        dir.path().string(), editor::netlistFilters, "chip.netlist", [](const std::string&) {}, box);
    frame(); // lays out
    const core::Image image = frame();

    ASSERT_GT(picker->size.width, 700);
    ASSERT_GT(picker->size.height, 480);
    // The left margin, half-way down, and the bottom margin, half-way across: 12 px of the picker's own
    // background between its border and its content.
    const int left = picker->pos.x + picker->borderWidth + 6;
    const int middle = picker->pos.y + picker->size.height / 2;
    const int bottom = picker->pos.y + picker->size.height - picker->borderWidth - 6;
    const int across = picker->pos.x + picker->size.width / 2;
    EXPECT_TRUE(gltest::pixelNear(image, left, middle, gltest::rgba(35, 38, 41), 2));
    EXPECT_TRUE(gltest::pixelNear(image, across, bottom, gltest::rgba(35, 38, 41), 2));
}

} // namespace
