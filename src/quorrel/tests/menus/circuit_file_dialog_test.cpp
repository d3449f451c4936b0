// The editor's file picker answers Enter, Escape and the style role as the toolkit's file dialog does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "circuit_file_dialog.h"
#include "test_support/temp_dir.h"
#include "wyui/box_layout.h"
#include "wyui/line_edit.h"
#include "wyui/ui_root.h"

namespace {

using ::testing::ElementsAre;

// Shows the picker in a UI root without a window, sends it synthetic events and records the
// signals it emits. Each block builds a fresh instance, so no dialog state or log entry carries
// over from Enter to Escape.
struct Shown {
    test_support::TempDir dir;
    wy::ui::UiRoot ui;
    std::shared_ptr<editor::CircuitFileDialog> picker =
        std::make_shared<editor::CircuitFileDialog>("Open circuit");
    std::vector<std::string> log;

    Shown() {
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the picker enters the directory.
        std::ofstream(dir.path() / "adder.netlist") << "x";
        ui.setRoot(std::make_shared<wy::ui::VBoxLayout>());
        ui.setSize(800, 600);
        picker->setFilters({"Netlists|*.netlist"});
        picker->setDirectory(dir.path().string());
        picker->build();
        picker->goToInitialDirectory();
        picker->overlayHost = &ui;
        ui.addWindow(picker, picker->modal);
        // Both signals append to one log, so the tests check their order as well as their
        // arguments.
        picker->fileSelected.connect([this](const std::string& p) { log.push_back("fileSelected " + p); });
        picker->finished.connect([this](int r) { log.push_back("finished " + std::to_string(r)); });
    }
    void send(wy::ui::Event e) { ui.handleEvent(e); }
};

TEST(CircuitFileDialog, EnterAcceptsEscapeRejectsAndItIsPaintedAsADialog) {
    {
        Shown s;
        EXPECT_STREQ(s.picker->styleRole(), "Dialog");
        EXPECT_TRUE(s.picker->modal);
        s.picker->setFileName("adder.netlist");
        wy::ui::Event enter;
        enter.type = wy::ui::EventType::Navigate;
        enter.nav.action = 1; // keyboard activation
        s.send(enter);
        // The path must arrive before the result code, and accepting also takes the picker off the
        // root.
        EXPECT_THAT(s.log, ElementsAre("fileSelected " + s.dir.file("adder.netlist"), "finished 1"));
        EXPECT_TRUE(s.ui.items.empty());
    }
    {
        Shown s;
        wy::ui::Event escape;
        escape.type = wy::ui::EventType::KeyPress;
        escape.key.key = wy::ui::Key::Escape;
        s.send(escape);
        // Rejecting reports 0 and must not emit a path.
        EXPECT_THAT(s.log, ElementsAre("finished 0"));
        EXPECT_TRUE(s.ui.items.empty());
    }
}

} // namespace
