// The circuit file picker: runDialog on a UI root, reporting once per picker, its dressing, the filter
// lists, the translated labels and the options panel.
#include "file_picker.h"

#include "circuit_file_dialog.h"
#include "core/files.h"
#include "core/i18n.h"
#include "quorrel_test/scoped_catalog.h"
#include "test_support/temp_dir.h"
#include "wyui/box_layout.h"
#include "wyui/check_box.h"
#include "wyui/combo_box.h"
#include "wyui/form_layout.h"
#include "wyui/group_box.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"
#include "wyui/ui_root.h"
#include "wyui_test/widget_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using Mode = wy::ui::FileDialog::Mode;
namespace fs = std::filesystem;

// The real disk, with a home folder of the test's choosing.
class HomeModel : public wy::ui::RealFileSystemModel {
public:
    explicit HomeModel(std::string home) : home_(std::move(home)) {}
    // This is the one override, so listing and opening still go to the real disk. Without it, the
    // empty start folder test would depend on the home folder of whoever runs it.
    std::string homePath() const override { return home_; }

private:
    std::string home_;
};

// Walks the picker's widget tree and keeps the text of labels and push buttons, duplicates
// included. The name field's placeholder belongs to neither type, so it is added last, and the
// null check covers Choose pickers, which have no name field.
std::vector<std::string> texts(wy::ui::FileDialog& picker) {
    std::vector<std::string> out;
    std::vector<wy::ui::Widget*> all;
    wy::test::collectWidgets(picker, all);
    for (wy::ui::Widget* w : all) {
        if (auto* label = dynamic_cast<wy::ui::Label*>(w)) out.push_back(label->text);
        if (auto* button = dynamic_cast<wy::ui::PushButton*>(w)) out.push_back(button->text);
    }
    if (picker.fileNameEdit) out.push_back(picker.fileNameEdit->placeholderText);
    return out;
}

// Compares whole strings, so "Dateiname:" does not count as a match for "Dateiname".
bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Each test gets its own temporary folder, UI root and report list. Tests open pickers through
// run(), drive them with events sent to the root, then look at the reports or at the returned
// picker.
class FilePicker : public ::testing::Test {
protected:
    FilePicker() {
        // This file and the folder below are the whole content of dir, and FilterLists expects
        // exactly these two names. Another entry here would change that list.
        std::ofstream(dir.path() / "adder.json") << "{}";
        fs::create_directory(dir.path() / "home");
        ui.setRoot(std::make_shared<wy::ui::VBoxLayout>());
        ui.setSize(1024, 768);
    }

    // Opens a picker on the fixture's root and model, and appends whatever it reports to reports.
    // The title is "Open circuit" in every mode, Save and Choose included. Pickers that a test
    // does not close stay on the root, so a later call adds one on top of them.
    std::shared_ptr<wy::ui::FileDialog> run(Mode mode, const std::string& folder,
                                            const std::string& name = {},
                                            const std::vector<std::string>& filters = editor::circuitFilters,
                                            const std::shared_ptr<wy::ui::Widget>& extra = nullptr) {
        return editor::detail::runDialog(
            ui, mode, "Open circuit", model, folder, filters, name,
            [this](const std::string& path) { reports.push_back(path); }, extra);
    }
    void key(wy::ui::Key k) {
        wy::ui::Event e;
        e.type = wy::ui::EventType::KeyPress;
        e.key.key = k;
        ui.handleEvent(e);
    }
    // Accepting goes in as a Navigate event, not as a KeyPress like the one key() sends.
    void enter() {
        wy::ui::Event e;
        e.type = wy::ui::EventType::Navigate;
        e.nav.action = 1; // keyboard activation
        ui.handleEvent(e);
    }

    // Members are initialised in the order they are declared: home needs dir, and model needs
    // home. Moving dir below them would make home read a folder object that is not yet
    // constructed.
    test_support::TempDir dir;
    std::string home = dir.file("home");
    std::shared_ptr<wy::ui::FileSystemModel> model = std::make_shared<HomeModel>(home);
    wy::ui::UiRoot ui;
    // One entry per callback. A cancelled picker adds an empty string, so a list holding "" means
    // it reported a cancel, while an empty list means it has not reported at all.
    std::vector<std::string> reports;
};

TEST_F(FilePicker, ReportsOncePerPicker) {
    // Escape.
    auto picker = run(Mode::Open, dir.path().string());
    ASSERT_EQ(ui.items.size(), 1u);
    key(wy::ui::Key::Escape);
    EXPECT_THAT(reports, ElementsAre(""));
    EXPECT_TRUE(ui.items.empty());

    // The cancel button.
    reports.clear();
    picker = run(Mode::Save, dir.path().string());
    auto* cancel = wy::test::findWidget<wy::ui::PushButton>(*picker, "cancel");
    ASSERT_NE(cancel, nullptr);
    // Emitting the signal directly needs no layout or pointer position, unlike a click sent
    // through the root.
    cancel->clicked.emit();
    EXPECT_THAT(reports, ElementsAre(""));

    // Accepting gives the full path; a second finished reports nothing more.
    reports.clear();
    // No chip.json exists in the folder, so this also shows that a Save picker accepts the name of
    // a new file and puts the start folder in front of it.
    picker = run(Mode::Save, dir.path().string(), "chip.json");
    enter();
    EXPECT_THAT(reports, ElementsAre(dir.file("chip.json")));
    // The shared pointer keeps the picker usable after it has reported. Both result values are
    // tried, since a repeat of either one would show up as a second entry in reports.
    picker->finished.emit(1);
    picker->finished.emit(0);
    EXPECT_THAT(reports, ElementsAre(dir.file("chip.json")));

    // The outcome arrives while the picker is still on screen.
    bool onScreenInCallback = false;
    // Called directly instead of through run(), because the callback has to look at the root at
    // the moment of the report. The flag starts false, so the check also fails if the callback
    // never runs. It counts on the earlier pickers having left the root, as one left behind would
    // keep items filled.
    editor::detail::runDialog(
        ui, Mode::Open, "t", model, dir.path().string(), editor::circuitFilters, "adder.json",
        [&](const std::string&) { onScreenInCallback = !ui.items.empty(); }, nullptr);
    enter();
    EXPECT_TRUE(onScreenInCallback);
}

TEST_F(FilePicker, IsDressedAsTheEditorsPicker) {
    auto picker = run(Mode::Save, dir.path().string(), "chip.json");
    // run() returns the base dialog type, so the cast is what shows that the editor's own subclass
    // was built.
    EXPECT_NE(std::dynamic_pointer_cast<editor::CircuitFileDialog>(picker), nullptr);
    EXPECT_EQ(picker->objectName, "file_picker");
    EXPECT_EQ(picker->title, "Open circuit");
    EXPECT_EQ(picker->contentMargin, 12);
    EXPECT_EQ(picker->contentSize.width, 700);
    EXPECT_EQ(picker->contentSize.height, 480);
    EXPECT_TRUE(picker->modal);
    EXPECT_EQ(picker->mode, Mode::Save);
    // Compares pointers: the picker must use the very model it was handed, not another one for the
    // same disk.
    EXPECT_EQ(picker->fileSystemModel, model);
    ASSERT_EQ(ui.items.size(), 1u);
    EXPECT_EQ(ui.items.back().widget, picker);
    EXPECT_TRUE(ui.items.back().modal);
    // The folder is held twice, as the picker's state and as the text in the path field, and the
    // two must agree from the start.
    EXPECT_EQ(picker->currentDirectory, dir.path().string());
    EXPECT_EQ(picker->pathEdit->text, dir.path().string());
}

TEST_F(FilePicker, StartFolderAndSuggestedName) {
    {
        SCOPED_TRACE("an empty start folder shows the model's home");
        auto picker = run(Mode::Open, "");
        EXPECT_EQ(picker->currentDirectory, home);
        EXPECT_EQ(picker->pathEdit->text, home);
    }
    for (Mode mode : {Mode::Open, Mode::Save}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto picker = run(mode, dir.path().string(), "adder.json");
        ASSERT_NE(picker->fileNameEdit, nullptr);
        EXPECT_EQ(picker->fileNameEdit->text, "adder.json");
        // No name is passed here, so run()'s empty default applies and the field must start blank
        // in both modes.
        auto blank = run(mode, dir.path().string());
        EXPECT_EQ(blank->fileNameEdit->text, "");
    }
    {
        SCOPED_TRACE("a Choose picker has no name field and ignores the name");
        auto picker = run(Mode::Choose, dir.path().string(), "adder.json");
        EXPECT_EQ(picker->fileNameEdit, nullptr);
        EXPECT_EQ(picker->currentDirectory, dir.path().string());
    }
}

// In each entry the label stands before the bar and the patterns after it, with semicolons between
// several patterns, as in "*.png;*.jpg;*.jpeg".
TEST_F(FilePicker, FilterLists) {
    EXPECT_THAT(editor::circuitFilters, ElementsAre("Circuit (*.json)|*.json", "All files|*"));
    EXPECT_THAT(editor::signalsFilters, ElementsAre("Signals (*.txt)|*.txt", "All files|*"));
    EXPECT_THAT(editor::netlistFilters, ElementsAre("Netlist (*.netlist)|*.netlist", "All files|*"));
    EXPECT_THAT(editor::verilogFilters, ElementsAre("Verilog (*.v)|*.v", "All files|*"));
    EXPECT_THAT(editor::imageFilters, ElementsAre("Reference image (*.png *.jpg *.jpeg)|*.png;*.jpg;*.jpeg"));

    // What the picker offers: the image picker one filter, the others also every file.
    auto image = run(Mode::Open, dir.path().string(), {}, editor::imageFilters);
    ASSERT_NE(image->filterCombo, nullptr);
    EXPECT_EQ(image->filterCombo->count(), 1);
    EXPECT_EQ(image->filters, editor::imageFilters);
    auto circuit = run(Mode::Open, dir.path().string(), {}, editor::circuitFilters);
    EXPECT_EQ(circuit->filterCombo->count(), 2);
    EXPECT_EQ(circuit->filters, editor::circuitFilters);
    // Only the circuit is listed under the circuit filter; the image filter shows none of the folder.
    std::vector<std::string> listed;
    for (const auto& entry : circuit->visibleEntries) listed.push_back(entry.name);
    // The folder passes although it does not match *.json, and it comes before adder.json although
    // "a" sorts before "h": folders are listed first and are not filtered.
    EXPECT_THAT(listed, ElementsAre("home", "adder.json"));
    listed.clear();
    for (const auto& entry : image->visibleEntries) listed.push_back(entry.name);
    // adder.json matches none of the three image patterns, so the folder is all that remains.
    EXPECT_THAT(listed, ElementsAre("home"));
}

TEST_F(FilePicker, LabelsFollowTheLanguageForNewPickersOnly) {
    quorrel_test::ScopedCatalog scope;
    // The catalogues get a folder of their own, apart from dir, which the pickers below list.
    test_support::TempDir folder;
    // Writes one catalogue, named after its language code, with the header line in front. Each row
    // in body ends with its own newline.
    const auto write = [&](const std::string& code, const std::string& body) {
        core::writeFile(folder.file(code + ".csv"), "key,text\n" + body);
    };
    write("en", "picker.file_name,File name:\npicker.files_of_type,Files of type:\n"
                "picker.filename_placeholder,filename\ncommon.cancel,Cancel\npicker.open,Open\n"
                "picker.save,Save\npicker.choose,Choose\n");
    write("de", "picker.file_name,Dateiname:\npicker.files_of_type,Dateityp:\n"
                "picker.filename_placeholder,Dateiname\ncommon.cancel,Abbrechen\npicker.open,Öffnen\n"
                "picker.save,Speichern\npicker.choose,Wählen\n");
    ASSERT_TRUE(scope.use(folder.path().string(), "en"));
    // Loading a catalogue and handing its texts to the dialog defaults are two steps, in that
    // order. The English picker has to be created before the German catalogue is applied, or there
    // would be no older picker to compare with.
    editor::applyPickerLabels();
    auto english = run(Mode::Open, dir.path().string());

    ASSERT_TRUE(scope.use(folder.path().string(), "de"));
    editor::applyPickerLabels();
    const wy::ui::FileDialog::Labels& labels = wy::ui::FileDialog::defaultLabels();
    EXPECT_EQ(labels.fileNameLabel, "Dateiname:");
    EXPECT_EQ(labels.fileTypeLabel, "Dateityp:");
    EXPECT_EQ(labels.fileNamePlaceholder, "Dateiname");
    EXPECT_EQ(labels.cancelText, "Abbrechen");
    EXPECT_EQ(labels.openText, "Öffnen");
    EXPECT_EQ(labels.saveText, "Speichern");
    EXPECT_EQ(labels.chooseText, "Wählen");

    // A Save picker shows "Speichern" but not the Open or Choose texts, which is why those two are
    // checked through the default labels above.
    auto german = run(Mode::Save, dir.path().string());
    const std::vector<std::string> shown = texts(*german);
    for (const char* t : {"Dateiname:", "Dateityp:", "Dateiname", "Abbrechen", "Speichern"}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(contains(shown, t));
    }
    EXPECT_FALSE(contains(shown, "Cancel"));
    // The picker already open keeps its own texts.
    const std::vector<std::string> kept = texts(*english);
    for (const char* t : {"File name:", "Files of type:", "filename", "Cancel", "Open"}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(contains(kept, t));
    }
    EXPECT_FALSE(contains(kept, "Abbrechen"));
    // The German texts came from the shared defaults, not from labels set on this one picker.
    EXPECT_EQ(german->customLabels, false);
}

TEST_F(FilePicker, OptionsPanelInsideThePicker) {
    auto box = std::make_shared<wy::ui::GroupBox>("netlist.import_options");
    auto layout = editor::makeOptionsLayout(box);
    EXPECT_EQ(box->content, layout);
    EXPECT_FALSE(layout->panel);
    EXPECT_EQ(layout->alignment, 0);
    EXPECT_EQ(layout->spacing, 4);
    EXPECT_EQ(layout->margins.left, 4);
    EXPECT_EQ(layout->margins.bottom, 4);
    EXPECT_EQ(layout->horizontalPolicy, wy::ui::SizePolicy::Maximum);
    EXPECT_EQ(box->horizontalPolicy, wy::ui::SizePolicy::Maximum);
    EXPECT_EQ(box->verticalPolicy, wy::ui::SizePolicy::Expanding);

    auto split = editor::addOptionCheckBox(layout, "netlist.split_power_lines", true);
    auto pack = editor::addOptionCheckBox(layout, "netlist.pack_in_group", false);
    // The expected text comes from the same lookup, so the check holds whichever catalogue is
    // loaded.
    EXPECT_EQ(split->text, core::I18n::instance().lookup("netlist.split_power_lines"));
    EXPECT_TRUE(split->checked);
    EXPECT_FALSE(pack->checked);
    EXPECT_EQ(split->horizontalPolicy, wy::ui::SizePolicy::Expanding);
    // The boxes appear in the order they were added, and the returned pointers are the layout's
    // own children, so a caller can read the ticks from them later.
    EXPECT_THAT(layout->children, ElementsAre(split, pack));

    auto picker = run(Mode::Open, dir.path().string(), {}, editor::netlistFilters, box);
    EXPECT_EQ(picker->extraWidget, box);
    std::vector<wy::ui::Widget*> all;
    wy::test::collectWidgets(*picker, all);
    // extraWidget alone would not prove that the panel is part of the dialog; finding a check box
    // in the widget tree does.
    EXPECT_NE(std::find(all.begin(), all.end(), split.get()), all.end());
    // The user's ticks stay until the picker reports.
    pack->setChecked(true);
    bool packWhenReported = false;
    // The tick is copied while finished is being emitted, the moment at which an importer would
    // need it. Escape is enough to trigger that, as a cancelled picker finishes too.
    picker->finished.connect([&](int) { packWhenReported = pack->checked; });
    key(wy::ui::Key::Escape);
    EXPECT_TRUE(packWhenReported);
}

} // namespace
