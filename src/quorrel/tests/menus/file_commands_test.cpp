// The file commands on the editor under synthetic input: pickers and questions answered through their
// own signals, files checked byte for byte, the console lines and the recent files.
#include "file_commands.h"

#include "editor.h"
#include "file_picker.h"
#include "headless.h"
#include "message_dialog.h"
#include "quorrel_test/scoped_catalog.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/picker_options.h"
#include "test_support/file_size_limit.h"

#include "core/files.h"
#include "core/i18n.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/verilog.h"
#include "platform/key_codes.h"
#include "test_support/temp_dir.h"
#include "wyui/check_box.h"
#include "wyui/line_edit.h"
#include "wyui/ui_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using editor::FileCommands;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Mode = wy::ui::FileDialog::Mode;
namespace keys = input::keys;
namespace fs = std::filesystem;

// Runs the editor's file commands against a real temporary folder, with a test kit supplying the
// UI, the editor and the key input. A command opens a picker or a question, the test answers it
// through the dialog's own completion call, and the outcome is read from the disk, the log, the
// recent files and the completion callbacks. A question about replacing a file is not opened while
// the picker is finishing: it waits in pendingAction until the next update(), so those tests must
// call update() before they reply. Failed saves are provoked with a small file-size limit. The
// strings compared are English, which is why the catalogue folder is fixed here.
const std::string kCatalog = std::string(QUORREL_SOURCE_DIR) + "/assets/lang";

using quorrel_test::optionBox;
using quorrel_test::OptionRow;
using quorrel_test::optionRows;
using quorrel_test::optionsTitle;
using test_support::FileSizeLimit;

// The member order matters: commands is built from the kit's UI and editor and is declared after
// the kit, so it is destroyed while both still exist. The catalogue scope comes first and
// therefore outlives them all.
class FileCommandsTest : public ::testing::Test {
protected:
    FileCommandsTest() {
        // The catalogue is chosen before the commands exist, because the tests compare titles,
        // messages and button labels with their English texts.
        EXPECT_TRUE(quorrel_test::ScopedCatalog::use(kCatalog, "en"));
        commands = std::make_unique<FileCommands>(kit.ui(), kit.ed());
        // Counts the change notifications, so a test can tell a list that was really changed from
        // a call that left it alone.
        commands->recentFilesChanged = [this] { ++notifications; };
        kit.driver.frame();
    }

    editor::Editor& ed() { return kit.ed(); }
    quorrel_test::LineLog& log() { return kit.driver.log; }
    std::string file(const std::string& name) const { return dir.file(name); }

    // The picker opened last answers with the path ("" cancels).
    void answer(const std::string& path) {
        ASSERT_NE(commands->picker, nullptr);
        // The local copy shares ownership of the dialog, which keeps it alive until done() returns
        // even if a handler replaces or clears commands->picker.
        const auto picker = commands->picker;
        if (path.empty()) return picker->done(0);
        // The path must be set before done(1), since the handlers run inside that call and read
        // the choice there.
        picker->selectedPath = path;
        picker->done(1);
    }
    // The question opened last answers: 1 accepts, 0 cancels.
    void reply(int result) {
        ASSERT_NE(commands->confirmation, nullptr);
        commands->confirmation->done(result);
    }
    // One frame with Control (and Shift) held and the key pressed, then the file commands' update.
    void shortcut(int key, bool shift = false) {
        kit.driver.hold(keys::Control);
        if (shift) kit.driver.hold(keys::Shift);
        kit.driver.tap(key);
        kit.driver.frame();
        commands->update();
        kit.driver.release(keys::Control);
        if (shift) kit.driver.release(keys::Shift);
        kit.driver.frame();
    }
    // Looks for a message dialog of either sort among the root's items, so an open failure report
    // counts as well as a confirmation.
    bool questionOpen() const {
        for (const auto& item : kit.runtime->uiRoot().items)
            if (std::dynamic_pointer_cast<editor::MessageDialog>(item.widget)) return true;
        return false;
    }
    bool pickerOpen() const {
        for (const auto& item : kit.runtime->uiRoot().items)
            if (std::dynamic_pointer_cast<wy::ui::FileDialog>(item.widget)) return true;
        return false;
    }
    // A drawing with one component and unsaved changes.
    void draw() {
        ed().addComponent(editor::ComponentType::Nmos, {16.0f, 16.0f}, 0);
        ed().markModified();
    }
    std::size_t componentCount() { return ed().current->components.size(); }
    // The epoch value stands for "nothing reported". Tests that check a second failure assign an
    // empty time first, otherwise the earlier report would satisfy them.
    bool reported() { return ed().lastReportTime != std::chrono::system_clock::time_point{}; }

    quorrel_test::ScopedCatalog scope;
    quorrel_test::PanelKit kit;
    test_support::TempDir dir;
    std::unique_ptr<FileCommands> commands;
    int notifications = 0;
    std::vector<bool> completions;
    // Passed as the completion callback. The results pile up in call order, so a list such as
    // false, true shows that each command reported exactly once.
    std::function<void(bool)> record = [this](bool ok) { completions.push_back(ok); };
};

TEST(FileNames, Rules) {
    // The suggestion is the document name cut at its last dot plus the new ending, so "a.b.json"
    // gives "a.b.netlist". With nothing before the dot, "cell" or "signals" is used instead.
    const struct {
        const char* documentFile;
        const char* netlist;
        const char* signals;
    } suggested[] = {
        {"chip.json", "chip.netlist", "chip.txt"},
        {"untitled", "untitled.netlist", "untitled.txt"},
        {".json", "cell.netlist", "signals.txt"},
        {"a.b.json", "a.b.netlist", "a.b.txt"},
    };
    for (const auto& c : suggested) {
        SCOPED_TRACE(c.documentFile);
        EXPECT_EQ(editor::defaultNetlistName(c.documentFile), c.netlist);
        EXPECT_EQ(editor::defaultSignalsName(c.documentFile), c.signals);
    }
    // An ending is added only when the last path component has no dot. "/a.b/chip" gains one
    // because its dot belongs to the folder, while "chip.old" keeps the ending the user typed.
    // Backslash separates folders too, whatever the platform.
    const struct {
        const char* chosen;
        const char* json;
        const char* netlist;
        const char* txt;
    } extended[] = {
        {"chip", "chip.json", "chip.netlist", "chip.txt"},
        {"chip.old", "chip.old", "chip.old", "chip.old"},
        {"/a.b/chip", "/a.b/chip.json", "/a.b/chip.netlist", "/a.b/chip.txt"},
        {"C:\\a.b\\chip", "C:\\a.b\\chip.json", "C:\\a.b\\chip.netlist", "C:\\a.b\\chip.txt"},
        {"out", "out.json", "out.netlist", "out.txt"},
        {"out.txt", "out.txt", "out.txt", "out.txt"},
    };
    for (const auto& c : extended) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(editor::withJsonExtension(c.chosen), c.json);
        EXPECT_EQ(editor::withNetlistExtension(c.chosen), c.netlist);
        EXPECT_EQ(editor::withExtension(c.chosen, ".txt"), c.txt);
    }
    EXPECT_EQ(editor::withExtension("design", ".v"), "design.v");
    EXPECT_EQ(editor::documentNameOf("/srv/u/adder.json"), "adder.json");
    EXPECT_EQ(editor::documentNameOf("D:\\work\\adder.json"), "adder.json");
    EXPECT_EQ(editor::documentNameOf("adder.json"), "adder.json");
    // An empty path means a document that has not been saved yet, which the questions to the user
    // also call "untitled".
    EXPECT_EQ(editor::documentNameOf(""), "untitled");
}

TEST(FileTexts, EveryKeyHasAnEnglishText) {
    std::map<std::string, std::string> table;
    std::string error;
    // Reads the table directly from the file, so a missing key is reported by its own name here
    // instead of as a wrong title in some dialog test.
    ASSERT_TRUE(core::readCatalogCsv(kCatalog + "/en.csv", table, &error)) << error;
    for (const char* key : {"common.cancel",
                            "common.open_short",
                            "common.replace",
                            "dialog.add_reference_image",
                            "dialog.discard_message",
                            "dialog.discard_title",
                            "dialog.export_netlist_as",
                            "dialog.import_netlist_file",
                            "dialog.open_circuit",
                            "dialog.open_signals",
                            "dialog.overwrite_message",
                            "dialog.overwrite_title",
                            "dialog.save_circuit_as",
                            "dialog.save_copy_as",
                            "dialog.save_failed",
                            "dialog.save_signals_as",
                            "file.could_not_read",
                            "file.new_short",
                            "file.quit_short",
                            "picker.choose",
                            "picker.file_name",
                            "picker.files_of_type",
                            "picker.filename_placeholder",
                            "picker.open",
                            "picker.save"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(table.count(key));
        EXPECT_FALSE(table[key].empty());
    }
    // These messages are filled in with a file or document name, so a translation without the
    // placeholder would ask about nothing in particular.
    for (const char* key : {"dialog.discard_message", "dialog.overwrite_message", "file.could_not_read"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(table[key].find("%1"), std::string::npos);
    }
}

TEST_F(FileCommandsTest, RecentFiles) {
    commands->addRecentFile("/a.json");
    EXPECT_THAT(commands->recentFiles(), ElementsAre("/a.json"));
    EXPECT_EQ(notifications, 1);
    // Adding the path that is already newest, or an empty one, changes nothing and so must not
    // notify.
    commands->addRecentFile("/a.json"); // the newest again
    commands->addRecentFile("");
    EXPECT_EQ(notifications, 1);
    // "/a.json" and these ten make eleven, one more than the list holds, so "/a.json" falls off
    // the end. Ten additions on top of the first notification make 11.
    for (int i = 1; i <= 10; ++i) commands->addRecentFile("/f" + std::to_string(i) + ".json");
    EXPECT_EQ(notifications, 11);
    ASSERT_EQ(commands->recentFiles().size(), 10u);
    EXPECT_EQ(commands->recentFiles().front(), "/f10.json");
    EXPECT_EQ(commands->recentFiles().back(), "/f1.json") << "the eleventh dropped the oldest";
    // A path already in the list moves to the front rather than being added again, so the size
    // stays 10, but the new order still notifies once.
    commands->addRecentFile("/f4.json");
    EXPECT_EQ(commands->recentFiles().front(), "/f4.json");
    EXPECT_EQ(commands->recentFiles().size(), 10u);
    EXPECT_EQ(std::count(commands->recentFiles().begin(), commands->recentFiles().end(), "/f4.json"), 1);
    EXPECT_EQ(notifications, 12);

    // Removing an unknown path and clearing an empty list are both silent; the counter rises only
    // when the list changes.
    commands->removeRecentFile("/absent.json");
    EXPECT_EQ(notifications, 12);
    commands->removeRecentFile("/f5.json");
    EXPECT_EQ(commands->recentFiles().size(), 9u);
    EXPECT_EQ(notifications, 13);
    commands->clearRecentFiles();
    EXPECT_THAT(commands->recentFiles(), IsEmpty());
    EXPECT_EQ(notifications, 14);
    commands->clearRecentFiles();
    EXPECT_EQ(notifications, 14);
    EXPECT_THAT(ed().settings.recent_files, IsEmpty()) << "the list is the editor's settings copy";
}

TEST_F(FileCommandsTest, CtrlSOnANewDocumentSavesAs) {
    draw();
    // The document has no path yet, so a plain save turns into Save As, with a fixed suggestion
    // for the name.
    shortcut('S');
    ASSERT_TRUE(pickerOpen());
    EXPECT_EQ(commands->picker->mode, Mode::Save);
    EXPECT_EQ(commands->picker->title, "Save circuit as");
    EXPECT_EQ(commands->picker->fileNameEdit->text, "circuit.json");
    EXPECT_EQ(commands->picker->filters, editor::circuitFilters);

    answer(file("chip")); // gets ".json"
    const std::string path = file("chip.json");
    EXPECT_TRUE(fs::exists(path));
    // The file must match the editor's own text for that folder byte for byte, so the save may not
    // add or convert anything on the way to the disk.
    EXPECT_EQ(core::readFile(path), ed().documentText(dir.path().string() + "/"));
    EXPECT_THAT(log().events, ElementsAre("saved " + path));
    EXPECT_THAT(commands->recentFiles(), ElementsAre(path));
    EXPECT_EQ(ed().documentPath, path);
    EXPECT_FALSE(ed().isModified());
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirCircuit), dir.path().string());

    // Ctrl+Shift+S always asks, suggesting the document's own name.
    shortcut('S', true);
    EXPECT_EQ(commands->picker->fileNameEdit->text, "chip.json");
    answer("");
    // Ctrl+S with a path saves there without a question, although the file exists.
    draw();
    // The commands keep the pointer to an answered picker. Clearing it first makes the null check
    // below proof that no new picker was opened.
    commands->picker.reset();
    shortcut('S');
    EXPECT_EQ(commands->picker, nullptr);
    EXPECT_FALSE(questionOpen());
    // The overwrite question would wait here, so an empty slot shows that none was merely
    // postponed.
    EXPECT_FALSE(commands->pendingAction);
    EXPECT_FALSE(ed().isModified());
    EXPECT_THAT(log().events, ElementsAre("saved " + path, "saved " + path));
}

TEST_F(FileCommandsTest, ShortcutsNeedControlAndRunOnePerFrame) {
    kit.driver.tap('S');
    kit.driver.frame();
    commands->update();
    EXPECT_EQ(commands->picker, nullptr) << "S alone";

    // S and O in one frame: only the save.
    kit.driver.hold(keys::Control);
    // O is tapped first and the save still wins, so the choice follows the commands' own order and
    // not the order of the taps.
    kit.driver.tap('O');
    kit.driver.tap('S');
    kit.driver.frame();
    commands->update();
    kit.driver.release(keys::Control);
    ASSERT_NE(commands->picker, nullptr);
    EXPECT_EQ(commands->picker->mode, Mode::Save);
    // A single item on the root shows that the open picker was not added beneath the save picker.
    EXPECT_EQ(kit.runtime->uiRoot().items.size(), 1u);
    answer("");

    shortcut('O');
    ASSERT_NE(commands->picker, nullptr);
    EXPECT_EQ(commands->picker->mode, Mode::Open);
    EXPECT_EQ(commands->picker->title, "Open circuit");
    answer("");

    draw();
    const std::size_t drawn = componentCount();
    shortcut('N');
    EXPECT_TRUE(questionOpen());
    reply(1);
    // Compares with the drawn count instead of zero, because a new document need not be empty of
    // components.
    EXPECT_LT(componentCount(), drawn);
    EXPECT_THAT(log().events, ElementsAre("new document"));
}

TEST_F(FileCommandsTest, ReplacingAFileIsAskedOnTheNextFrame) {
    const std::string path = file("chip.json");
    core::writeFile(path, "the user's old work");
    draw();
    commands->saveAs(record);
    answer(path);
    // The picker's handler only stores the question in pendingAction. The next update() opens it,
    // once the picker has finished closing.
    EXPECT_FALSE(questionOpen()) << "not while the picker finishes";
    EXPECT_TRUE(commands->pendingAction);
    commands->update();
    ASSERT_TRUE(questionOpen());
    EXPECT_EQ(commands->confirmation->title, "Replace file");
    EXPECT_EQ(commands->confirmation->message, "chip.json already exists. Replace it?");
    EXPECT_EQ(commands->confirmation->acceptLabel, "Replace");
    EXPECT_EQ(commands->confirmation->cancelLabel, "Cancel");
    reply(0);
    // Declining completes with false, leaves the old bytes in place and gives the document no
    // path. The second round accepts the same question and adds true to the list.
    EXPECT_THAT(completions, ElementsAre(false));
    EXPECT_EQ(core::readFile(path), "the user's old work");
    EXPECT_TRUE(ed().documentPath.empty());

    commands->saveAs(record);
    answer(path);
    commands->update();
    reply(1);
    EXPECT_THAT(completions, ElementsAre(false, true));
    EXPECT_NE(core::readFile(path), "the user's old work");
    EXPECT_EQ(ed().documentPath, path);

    // Cancelling the picker reports false.
    commands->saveAs(record);
    answer("");
    EXPECT_THAT(completions, ElementsAre(false, true, false));
}

TEST_F(FileCommandsTest, ReplacingAnythingAtThePathIsAsked) {
    // A link to a missing file does not open for reading, yet saving would create its target.
    const std::string link = file("link.json");
    // A test that tries to open the path would see nothing here, because the link points nowhere.
    // The question must therefore depend on whether the path itself is occupied.
    fs::create_symlink(file("missing-target.json"), link);
    bool replaced = false, kept = false;
    commands->confirmOverwrite(
        link, [&] { replaced = true; }, [&] { kept = true; });
    EXPECT_FALSE(replaced);
    commands->update();
    ASSERT_TRUE(questionOpen());
    reply(0);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(replaced);
    // Keeping the link must not create its target either.
    EXPECT_FALSE(fs::exists(file("missing-target.json")));

    // Nothing there: onReplace at once, onKeep never.
    kept = false;
    // For a free path the callback runs inside this call, so callers must be ready for it before
    // confirmOverwrite returns.
    commands->confirmOverwrite(
        file("new.json"), [&] { replaced = true; }, [&] { kept = true; });
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(commands->pendingAction);
}

TEST_F(FileCommandsTest, PendingActions) {
    std::vector<std::string> ran;
    // The action stores a new one while it runs. update() must therefore empty the slot before
    // calling, because clearing it afterwards would erase "second". The new action waits for the
    // following update() instead of running in the same one.
    commands->pendingAction = [&] {
        ran.push_back("first");
        commands->pendingAction = [&] { ran.push_back("second"); };
    };
    commands->update();
    EXPECT_THAT(ran, ElementsAre("first"));
    commands->update();
    EXPECT_THAT(ran, ElementsAre("first", "second"));
    commands->update();
    EXPECT_THAT(ran, ElementsAre("first", "second"));

    // A new question replaces an action still pending, which never runs.
    core::writeFile(file("a.txt"), "a");
    commands->pendingAction = [&] { ran.push_back("dropped"); };
    // The slot holds one action, so the question overwrites "dropped". Both callbacks may be null
    // as long as the question is merely shown, as here.
    commands->confirmOverwrite(file("a.txt"), nullptr, nullptr);
    commands->update();
    EXPECT_THAT(ran, ElementsAre("first", "second"));
    EXPECT_TRUE(questionOpen());
}

TEST_F(FileCommandsTest, FailedOpensKeepTheDrawing) {
    draw();
    // Counted before the direct load below, so the checks in the loop also prove that the failing
    // load left the drawing alone.
    const std::size_t before = componentCount();
    const std::string notJson = file("notes.json");
    core::writeFile(notJson, "this is not JSON");
    std::string readerMessage;
    // Loads once directly to capture the parser's own wording. The first case then expects that
    // text inside the command's message without fixing the JSON reader's phrasing here.
    try {
        ed().load(notJson);
    } catch (const std::exception& e) {
        readerMessage = e.what();
    }
    ASSERT_FALSE(readerMessage.empty());
    const std::string empty = file("empty.json");
    core::writeFile(empty, "{}");
    const std::string noRoot = file("noroot.json");
    core::writeFile(noRoot, "{\"contexts\":[]}");
    const std::string pipe = file("pipe.json");
    // Opening a pipe for reading normally waits until someone opens it for writing. No one does
    // here, so an ordinary open would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {notJson, readerMessage},
        {empty, "Failed to load json: key contexts not exists"},
        {noRoot, "Failed to load json: no root context"},
        {file("missing.json"), "cannot read JSON file: cannot open file for reading: " +
                                   file("missing.json") + " (No such file or directory)"},
        // A device or a pipe is refused at once instead of being read without end or waited on.
        {"/dev/zero", "cannot read JSON file: cannot open file for reading: /dev/zero (not a regular file)"},
        {pipe, "cannot read JSON file: cannot open file for reading: " + pipe + " (not a regular file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The log and the report time are emptied for each case, so that every file has to produce
        // its own error line and report.
        log().errors.clear();
        ed().lastReportTime = {};
        EXPECT_FALSE(commands->openPath(c.path));
        EXPECT_THAT(log().errors,
                    ElementsAre("open failed: " + c.reason + " (the open document is unchanged)"));
        EXPECT_TRUE(reported());
        // Shown where the user looks, not only in the console.
        ASSERT_NE(commands->failureReport, nullptr);
        EXPECT_TRUE(questionOpen());
        EXPECT_EQ(commands->failureReport->title, "Open failed");
        EXPECT_NE(commands->failureReport->message.find(c.reason), std::string::npos)
            << commands->failureReport->message;
        EXPECT_NE(commands->failureReport->message.find(c.path), std::string::npos);
        commands->failureReport->done(1);
        // The report is closed and forgotten before the next case, so the null check there cannot
        // be met by an old dialog.
        commands->failureReport = nullptr;
        EXPECT_EQ(componentCount(), before);
        EXPECT_TRUE(ed().documentPath.empty());
        EXPECT_TRUE(ed().isModified());
    }
    // A file that failed to open must not enter the recent list, not even briefly, as the
    // notification count shows.
    EXPECT_THAT(commands->recentFiles(), IsEmpty());
    EXPECT_EQ(notifications, 0);
}

// A drawing away from the view is brought into it; one the view already shows keeps the camera.
TEST_F(FileCommandsTest, OpeningADrawingOutOfViewFitsTheCamera) {
    const struct {
        core::Vec2 a, b;
        bool fits;
    } cases[] = {{{20000.0f, 20000.0f}, {20100.0f, 20050.0f}, true},
                 {{16.0f, 16.0f}, {200.0f, 120.0f}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fits);
        // Each drawing is written through a copy and the editor emptied again, so the file alone
        // supplies what is opened.
        ed().clear();
        ed().current->connectPoints(c.a, c.b);
        const std::string path = file("far.json");
        ed().saveCopy(path);
        ed().clear();
        ed().markSaved();
        // Both cases start from the same camera at zoom 1. A running camera animation is the sign
        // of a fit: the wire near (20000, 20000) must start one, the wire from (16, 16) to (200,
        // 120) must not.
        ed().pos = {0.0f, 0.0f};
        ed().zoom = 1.0f;
        ed().cameraAnimating = false;
        ASSERT_TRUE(commands->openPath(path));
        EXPECT_EQ(ed().cameraAnimating, c.fits);
    }
}

TEST_F(FileCommandsTest, OpenLoadsAndRemembers) {
    draw();
    const std::string path = file("chip.json");
    ed().saveCopy(path);
    ed().clear();
    ed().markSaved();
    // The count of a cleared document is the baseline, since it may already hold components.
    const std::size_t empty = componentCount();
    commands->open();
    ASSERT_TRUE(pickerOpen()) << "nothing unsaved: the picker at once";
    EXPECT_EQ(commands->picker->title, "Open circuit");
    answer(path);
    EXPECT_EQ(ed().documentPath, path);
    EXPECT_GT(componentCount(), empty);
    EXPECT_THAT(log().events, ElementsAre("opened " + path));
    EXPECT_THAT(commands->recentFiles(), ElementsAre(path));
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirCircuit), dir.path().string());

    // A cancelled open picker calls nothing and remembers nothing new.
    ed().settings.dialog_dirs.remember(editor::DirCircuit, "/elsewhere/x");
    commands->openPicker();
    answer("");
    EXPECT_THAT(log().events, ElementsAre("opened " + path));
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirCircuit), "/elsewhere");
}

TEST_F(FileCommandsTest, UnsavedChangesAreAskedFirst) {
    const std::string path = file("chip.json");
    draw();
    // A copy does not give the document a path, which is why the questions below still call it
    // "untitled".
    ed().saveCopy(path);
    std::vector<bool> opened;
    const auto recordOpen = [&](bool ok) { opened.push_back(ok); };

    // Nothing unsaved: each acts at once.
    ed().markSaved();
    commands->openPathConfirmed(path, recordOpen);
    EXPECT_THAT(opened, ElementsAre(true));
    EXPECT_FALSE(questionOpen());
    commands->newDocument();
    EXPECT_TRUE(ed().documentPath.empty());
    EXPECT_FALSE(questionOpen());

    // Unsaved: New, Open and a recent file ask; Cancel changes nothing and calls nothing.
    draw();
    const std::size_t drawn = componentCount();
    // The three commands share one question and differ in the accept label: "New" for the first,
    // "Open" for the other two. Cancelling leaves the components, the modified flag and the
    // callback list as they were.
    for (int command = 0; command < 3; ++command) {
        SCOPED_TRACE(command);
        // Cleared so that the null check after Cancel shows that open() did not go on to its
        // picker.
        commands->picker.reset();
        if (command == 0) commands->newDocument();
        if (command == 1) commands->open();
        if (command == 2) commands->openPathConfirmed(path, recordOpen);
        ASSERT_TRUE(questionOpen());
        EXPECT_EQ(commands->confirmation->title, "Discard changes");
        EXPECT_EQ(commands->confirmation->message, "untitled has unsaved changes. Discard them?");
        EXPECT_EQ(commands->confirmation->acceptLabel, command == 0 ? "New" : "Open");
        reply(0);
        EXPECT_FALSE(questionOpen());
        EXPECT_EQ(commands->picker, nullptr);
        EXPECT_EQ(componentCount(), drawn);
        EXPECT_TRUE(ed().isModified());
        EXPECT_THAT(opened, ElementsAre(true));
    }
    // Accepting leads straight to the load, since the path is already known and no picker is
    // needed.
    commands->openPathConfirmed(path, recordOpen);
    reply(1);
    EXPECT_THAT(opened, ElementsAre(true, true));
    EXPECT_EQ(ed().documentPath, path);
}

TEST_F(FileCommandsTest, AFailedSaveKeepsTheFileAndSaysWhy) {
    const std::string path = file("chip.json");
    draw();
    commands->savePath(path, record);
    const std::string saved = core::readFile(path);
    // Changes the drawing again, so the failing save has something new to write and the unchanged
    // file below means something.
    draw();
    completions.clear();
    log().errors.clear();
    {
        // Sixteen bytes are less than the document needs, so the write breaks off part-way. The
        // block confines the limit to the save itself.
        FileSizeLimit limit(16);
        commands->save(record);
    }
    EXPECT_EQ(core::readFile(path), saved);
    EXPECT_THAT(log().errors,
                ElementsAre("save failed: error while writing file: " + path + " (File too large)"));
    EXPECT_THAT(completions, ElementsAre(false));
    // A failed save must not mark the document saved, or the user could later close it without
    // being asked about the lost changes.
    EXPECT_TRUE(ed().isModified());
    EXPECT_EQ(ed().documentPath, path);
    EXPECT_THAT(commands->recentFiles(), ElementsAre(path));
    EXPECT_TRUE(reported());
    ASSERT_NE(commands->failureReport, nullptr);
    EXPECT_TRUE(questionOpen());
    EXPECT_EQ(commands->failureReport->title, "Save failed");
    EXPECT_EQ(commands->failureReport->message,
              "The document was not saved.\n\nerror while writing file: " + path +
                  " (File too large)\n\nThe file on disk is unchanged and the drawing is still open.");
    EXPECT_EQ(commands->failureReport->acceptLabel, "OK");
    // An empty cancel label leaves a single button, because there is nothing to decide.
    EXPECT_TRUE(commands->failureReport->cancelLabel.empty());

    // The same for a copy.
    const std::string copy = file("copy.json");
    core::writeFile(copy, "an older copy");
    {
        FileSizeLimit limit(16);
        commands->saveCopyPath(copy, record);
    }
    EXPECT_EQ(core::readFile(copy), "an older copy");
    EXPECT_EQ(log().errors.back(),
              "save copy failed: error while writing file: " + copy + " (File too large)");
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins.
    EXPECT_EQ(commands->failureReport->message.rfind("The copy was not written.\n\n", 0), 0u);
    EXPECT_THAT(completions, ElementsAre(false, false));
}

// Under a file-size limit the system ends a process that writes past it, unless the signal is ignored,
// as the program does first thing: the save then fails with its message box and nothing is lost. Run in
// a child process, so that neither the limit nor the signal reaches the other tests.
TEST_F(FileCommandsTest, ASaveUnderAFileSizeLimitFailsInsteadOfEndingTheProgram) {
    const std::string path = file("chip.json");
    draw();
    commands->savePath(path, record);
    const std::string saved = core::readFile(path);
    draw();
    // The child inherits any buffered output, which could otherwise be printed a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default the signal for exceeding the size limit ends the process. Ignored, the write
        // returns an error that the save can report, so this must come before the save.
        ignoreWriteSignals();
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Lowers the soft limit alone and keeps the hard one as it was read.
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        commands->save(record);
        // Test assertions made in the child would not reach the parent's results, so the failures
        // are packed into the exit status. Each check owns one bit: a status of 6, for instance,
        // means 2 + 4, a changed drawing and a changed file. The largest sum, 31, fits the eight
        // bits an exit status carries.
        int problems = 0;
        if (commands->failureReport == nullptr || commands->failureReport->title != "Save failed")
            problems |= 1;
        if (!ed().isModified() || ed().documentPath != path) problems |= 2;
        if (core::readFile(path) != saved) problems |= 4;
        // The folder must hold the document and nothing else, so a save that first writes
        // elsewhere in the folder has to remove that file when it fails.
        if (core::listFiles(dir.path().string(), {}, false) != std::vector<std::string>{"chip.json"})
            problems |= 8;
        if (log().errors.empty() || log().errors.back().find("(File too large)") == std::string::npos)
            problems |= 16;
        ::_exit(problems);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A death by signal is checked first, since the exit status has a meaning only after a normal
    // exit.
    ASSERT_FALSE(WIFSIGNALED(status)) << "the save ended the process with signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no message box, 2 the drawing changed, 4 the file changed, "
                                         "8 a file left beside it, 16 no reason logged";
}

TEST_F(FileCommandsTest, ASavedCopyLeavesTheDocumentAsItWas) {
    const std::string path = file("chip.json");
    draw();
    commands->savePath(path, nullptr);
    // Leaves unsaved changes behind, so that the modified flag can be seen to survive the copy.
    draw();
    // The first save has already notified. Comparing with this value shows that the copy adds
    // nothing to the recent files.
    const int notified = notifications;
    commands->saveCopy(record);
    EXPECT_EQ(commands->picker->title, "Save a copy as");
    EXPECT_EQ(commands->picker->fileNameEdit->text, "chip.json");
    answer(file("backup"));
    const std::string copy = file("backup.json");
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(log().events.back(), "copy written to " + copy + "; still editing chip.json");
    EXPECT_EQ(ed().documentPath, path);
    EXPECT_TRUE(ed().isModified());
    EXPECT_THAT(commands->recentFiles(), ElementsAre(path));
    EXPECT_EQ(notifications, notified);
    EXPECT_THAT(completions, ElementsAre(true));
}

TEST_F(FileCommandsTest, StartFolder) {
    const std::string remembered = file("remembered");
    const std::string documents = file("documents");
    fs::create_directory(remembered);
    fs::create_directory(documents);
    // The folder is looked up in steps: the one remembered for this kind of file, then the
    // document's own folder, then the editor's base folder. A step is skipped when its folder is
    // unknown or no longer exists.
    EXPECT_EQ(commands->startFolder(editor::DirCircuit), ed().baseFolder) << "nothing known";
    draw();
    commands->savePath(documents + "/chip.json", nullptr);
    EXPECT_EQ(commands->startFolder(editor::DirCircuit), documents);
    commands->rememberFolder(editor::DirCircuit, remembered + "/other.json");
    // An empty path, as a cancelled picker gives, must not wipe out the folder just remembered.
    commands->rememberFolder(editor::DirCircuit, "");
    EXPECT_EQ(commands->startFolder(editor::DirCircuit), remembered);
    EXPECT_EQ(commands->startFolder(editor::DirNetlist), documents) << "each kind its own folder";
    commands->saveAs(nullptr);
    EXPECT_EQ(commands->picker->currentDirectory, remembered);
    answer("");
    fs::remove(remembered);
    // The remembered folder is gone from the disk, so the document's folder takes over; once that
    // is removed as well, the base folder is what remains.
    EXPECT_EQ(commands->startFolder(editor::DirCircuit), documents);
    fs::remove_all(documents);
    EXPECT_EQ(commands->startFolder(editor::DirCircuit), ed().baseFolder);
}

TEST_F(FileCommandsTest, SignalsFiles) {
    const std::string path = file("run.txt");
    // The length is given because the text contains a zero byte, where a plain string constructor
    // would stop: 8 bytes for the first line with its CR and LF, 7 for the second and 2 for the
    // tail make 17.
    const std::string bytes("01 - 1\r\n10 - 0\n\0x", 17);
    core::writeFile(path, bytes);
    std::vector<std::string> received;
    commands->openScript([&](const std::string& text) { received.push_back(text); });
    EXPECT_EQ(commands->picker->title, "Open signals");
    EXPECT_EQ(commands->picker->fileNameEdit->text, "untitled.txt");
    EXPECT_EQ(commands->picker->filters, editor::signalsFilters);
    answer(path);
    // The text must arrive exactly as stored, with the CR, the zero byte and what follows it
    // intact.
    EXPECT_THAT(received, ElementsAre(bytes));
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirSignals), dir.path().string());

    // An unreadable file is reported; a cancelled picker calls nothing.
    commands->openScript([&](const std::string& text) { received.push_back(text); });
    // A picker can hand back a name that does not exist. The receiver is then not called, and the
    // reason appears in the log.
    answer(file("gone.txt"));
    EXPECT_THAT(log().errors,
                ElementsAre("could not read " + file("gone.txt") + " (No such file or directory)"));
    EXPECT_TRUE(reported());
    commands->openScript([&](const std::string& text) { received.push_back(text); });
    answer("");
    EXPECT_EQ(received.size(), 1u);

    // Saving: ".txt" added, silent on success.
    commands->saveScript("1 - 0\n", record);
    EXPECT_EQ(commands->picker->title, "Save signals as");
    answer(file("steps"));
    EXPECT_EQ(core::readFile(file("steps.txt")), "1 - 0\n");
    EXPECT_THAT(completions, ElementsAre(true));
    EXPECT_THAT(log().events, IsEmpty());

    // Into a missing folder: an error line and false.
    ed().lastReportTime = {};
    commands->saveScript("x", record);
    // The file does not exist, so no question comes up and the write fails within this call.
    answer(file("nowhere/steps.txt"));
    EXPECT_EQ(log().errors.back(), "could not write " + file("nowhere/steps.txt"));
    EXPECT_TRUE(reported());
    EXPECT_THAT(completions, ElementsAre(true, false));

    // A write that fails half-way keeps the old file.
    commands->saveScript(std::string(4096, '1'), record);
    answer(file("steps.txt"));
    // "steps.txt" exists by now, so the question has to be opened first. The write itself happens
    // inside the reply, which is why the size limit surrounds only that.
    commands->update();
    {
        FileSizeLimit limit(16);
        reply(1);
    }
    EXPECT_EQ(core::readFile(file("steps.txt")), "1 - 0\n");
    EXPECT_THAT(completions, ElementsAre(true, false, false));
}

TEST_F(FileCommandsTest, NetlistFiles) {
    draw();
    commands->savePath(file("chip.json"), nullptr);
    // Drops the line about saving the document, so the log below holds netlist messages alone.
    log().events.clear();
    const std::string path = file("adder.netlist");
    core::writeFile(path, "t1 a b c\n");
    std::vector<std::string> received;
    commands->openNetlist([&](const std::string& text) { received.push_back(text); });
    EXPECT_EQ(commands->picker->title, "Import netlist file");
    // The suggestion comes from the document's name with the ending exchanged, not from a file in
    // the folder.
    EXPECT_EQ(commands->picker->fileNameEdit->text, "chip.netlist");
    EXPECT_EQ(commands->picker->filters, editor::netlistFilters);
    answer(path);
    EXPECT_THAT(received, ElementsAre("t1 a b c\n"));
    commands->openNetlist([&](const std::string& text) { received.push_back(text); });
    answer(file("gone.netlist"));
    EXPECT_THAT(log().errors,
                ElementsAre("could not read " + file("gone.netlist") + " (No such file or directory)"));
    EXPECT_EQ(received.size(), 1u);

    commands->saveNetlist("t2 x y z\n", record);
    EXPECT_EQ(commands->picker->title, "Export netlist as");
    answer(file("out"));
    EXPECT_EQ(core::readFile(file("out.netlist")), "t2 x y z\n");
    // A netlist export logs a line when it succeeds, whereas saving signals stays silent.
    EXPECT_THAT(log().events, ElementsAre("netlist written to " + file("out.netlist")));
    EXPECT_THAT(completions, ElementsAre(true));

    // Over the old file, a failed write keeps it and says so.
    ed().lastReportTime = {};
    commands->saveNetlist(std::string(4096, 't'), record);
    answer(file("out.netlist"));
    commands->update();
    {
        FileSizeLimit limit(16);
        reply(1);
    }
    EXPECT_EQ(core::readFile(file("out.netlist")), "t2 x y z\n");
    EXPECT_EQ(log().errors.back(), "could not write " + file("out.netlist"));
    EXPECT_TRUE(reported());
    EXPECT_THAT(completions, ElementsAre(true, false));
    // Netlists are imported and exported without entering the recent files; the entry here comes
    // from saving the document.
    EXPECT_THAT(commands->recentFiles(), ElementsAre(file("chip.json"))) << "only documents";
}

TEST_F(FileCommandsTest, ImagesHandBackThePath) {
    std::vector<std::string> received;
    commands->openImage([&](const std::string& path) { received.push_back(path); });
    EXPECT_EQ(commands->picker->title, "Add reference image");
    EXPECT_EQ(commands->picker->filters, editor::imageFilters);
    // No such image is on the disk, yet the path is handed over: the command does not read the
    // file and leaves that to the receiver.
    answer(file("die.png"));
    EXPECT_THAT(received, ElementsAre(file("die.png")));
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirImage), dir.path().string());
    commands->openImage([&](const std::string& path) { received.push_back(path); });
    answer("");
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(FileCommandsTest, PickersWithOptions) {
    draw();
    // The name has two dots, so the suggestions below show that only the last ending is exchanged:
    // "chip.v1.netlist" and "chip.v1.v".
    commands->savePath(file("chip.v1.json"), nullptr);

    // Import: seven boxes in field order, ticked as passed; the boxes are read when the file is chosen.
    const std::string netlist = file("adder.netlist");
    core::writeFile(netlist, "nmos t1 a y gnd\n");
    // The two values set here are reflected in the first two boxes; the remaining boxes show the
    // struct's defaults.
    editor::NetlistImportUiOptions import;
    import.split_power_lines = false;
    import.pack_in_group = true;
    std::vector<std::string> texts;
    editor::NetlistImportUiOptions received;
    commands->openNetlistWithOptions(import,
                                     [&](const std::string& text, const editor::NetlistImportUiOptions& o) {
                                         texts.push_back(text);
                                         received = o;
                                     });
    wy::ui::FileDialog& importPicker = *commands->picker;
    EXPECT_EQ(importPicker.title, "Import netlist file");
    EXPECT_EQ(importPicker.mode, Mode::Open);
    EXPECT_EQ(importPicker.filters, editor::netlistFilters);
    EXPECT_EQ(importPicker.fileNameEdit->text, "chip.v1.netlist");
    EXPECT_EQ(optionsTitle(importPicker), "Import options");
    EXPECT_THAT(optionRows(importPicker),
                ElementsAre(OptionRow{"Split power lines", false}, OptionRow{"Pack into a group", true},
                            OptionRow{"Flatten subcircuits", false}, OptionRow{"Route gate nets", true},
                            OptionRow{"Place inputs and outputs", true}, OptionRow{"Keep names", true},
                            OptionRow{"Select what was placed", true}));
    // Changed after the picker opened and before it is answered. The receiver must get this state,
    // not the options passed in, which still had the box ticked.
    optionBox(importPicker, "Place inputs and outputs")->setChecked(false);
    answer(netlist);
    EXPECT_THAT(texts, ElementsAre("nmos t1 a y gnd\n"));
    EXPECT_FALSE(received.split_power_lines);
    EXPECT_TRUE(received.pack_in_group);
    EXPECT_FALSE(received.place_io);
    EXPECT_TRUE(received.select_placed);

    // Netlist export: ".netlist" added.
    editor::NetlistExportUiOptions exportChoices;
    exportChoices.selectionOnly = true;
    std::vector<std::string> paths;
    editor::NetlistExportUiOptions exportReceived;
    commands->saveNetlistWithOptions(exportChoices,
                                     [&](const std::string& path, const editor::NetlistExportUiOptions& o) {
                                         paths.push_back(path);
                                         exportReceived = o;
                                     });
    wy::ui::FileDialog& exportPicker = *commands->picker;
    EXPECT_EQ(exportPicker.title, "Export netlist as");
    EXPECT_EQ(exportPicker.mode, Mode::Save);
    EXPECT_EQ(exportPicker.fileNameEdit->text, "chip.v1.netlist");
    EXPECT_EQ(optionsTitle(exportPicker), "Export options");
    EXPECT_THAT(optionRows(exportPicker),
                ElementsAre(OptionRow{"Expand groups into one flat netlist", false},
                            OptionRow{"Selection only", true}, OptionRow{"Write the layout", false}));
    // Ticked by hand, so exportReceived must combine a choice that was passed in, selectionOnly,
    // with one made in the dialog.
    optionBox(exportPicker, "Write the layout")->setChecked(true);
    answer(file("out"));
    EXPECT_THAT(paths, ElementsAre(file("out.netlist")));
    EXPECT_TRUE(exportReceived.selectionOnly);
    EXPECT_TRUE(exportReceived.withLayout);
    EXPECT_FALSE(exportReceived.expandGroups);

    // Verilog: the document name cut before its last '.', then ".v".
    std::vector<std::string> verilogPaths;
    commands->saveVerilogWithOptions(editor::VerilogExportUiOptions{},
                                     [&](const std::string& path, const editor::VerilogExportUiOptions& o) {
                                         verilogPaths.push_back(path);
                                         // This check counts only if the callback runs, which the
                                         // list of paths after the answer confirms.
                                         EXPECT_TRUE(o.toClipboard);
                                     });
    wy::ui::FileDialog& verilogPicker = *commands->picker;
    EXPECT_EQ(verilogPicker.title, "Export Verilog as");
    EXPECT_EQ(verilogPicker.mode, Mode::Save);
    EXPECT_EQ(verilogPicker.filters, editor::verilogFilters);
    EXPECT_EQ(verilogPicker.fileNameEdit->text, "chip.v1.v");
    EXPECT_EQ(optionsTitle(verilogPicker), "Verilog options");
    EXPECT_THAT(optionRows(verilogPicker),
                ElementsAre(OptionRow{"One module per group", true}, OptionRow{"Unit delays", false},
                            OptionRow{"Copy to the clipboard", false}));
    optionBox(verilogPicker, "Copy to the clipboard")->setChecked(true);
    // The dot in the folder name must not pass for an ending, so ".v" is still added. The folder
    // need not exist, because the command hands over the path without writing.
    answer(file("sub.d/m"));
    EXPECT_THAT(verilogPaths, ElementsAre(file("sub.d/m.v")));
}

TEST_F(FileCommandsTest, OptionPickersOutcomes) {
    const std::string netlist = file("adder.netlist");
    core::writeFile(netlist, "t1 a b c\n");
    editor::NetlistImportUiOptions ticked;
    ticked.pack_in_group = true;
    int reads = 0;
    std::vector<std::string> imported;
    const auto importReceiver = [&](const std::string& text, const editor::NetlistImportUiOptions& options) {
        imported.push_back(text);
        EXPECT_TRUE(options.pack_in_group);
    };
    // Counting the reads shows when the boxes are consulted: not for a cancelled picker, nor for a
    // file that cannot be read, so the three calls below make one read.
    const auto readImport = [&] {
        ++reads;
        return ticked;
    };
    // An empty path is how a cancelled picker arrives here; it must add neither an error line nor
    // a call of the receiver.
    commands->netlistImportChosen("", readImport, importReceiver);
    commands->netlistImportChosen(file("gone.netlist"), readImport, importReceiver);
    EXPECT_THAT(log().errors,
                ElementsAre("could not read " + file("gone.netlist") + " (No such file or directory)"));
    commands->netlistImportChosen(netlist, readImport, importReceiver);
    EXPECT_THAT(imported, ElementsAre("t1 a b c\n"));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirNetlist), dir.path().string());

    std::vector<std::string> exported;
    editor::VerilogExportUiOptions verilog;
    verilog.delays = true;
    const auto verilogReceiver = [&](const std::string& path, const editor::VerilogExportUiOptions& options) {
        exported.push_back(path);
        EXPECT_TRUE(options.delays);
    };
    commands->verilogExportChosen(
        file("sub/design"), [&] { return verilog; }, verilogReceiver);
    EXPECT_THAT(exported, ElementsAre(file("sub/design.v")));
    // The folder is remembered from the chosen path, although "sub" was not created and nothing
    // has been written there.
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirVerilog), file("sub"));
    // An existing file is asked about; keeping it calls nothing.
    core::writeFile(file("old.netlist"), "old");
    std::vector<std::string> netlists;
    // "old" first becomes "old.netlist", and the check for an existing file applies to that
    // completed name. Testing the typed name would find nothing and skip the question.
    commands->netlistExportChosen(
        file("old"), [] { return editor::NetlistExportUiOptions{}; },
        [&](const std::string& path, const editor::NetlistExportUiOptions&) { netlists.push_back(path); });
    EXPECT_THAT(netlists, IsEmpty());
    commands->update();
    reply(0);
    EXPECT_THAT(netlists, IsEmpty());
    commands->netlistExportChosen(
        file("old"), [] { return editor::NetlistExportUiOptions{}; },
        [&](const std::string& path, const editor::NetlistExportUiOptions&) { netlists.push_back(path); });
    commands->update();
    // The receiver runs inside the reply and gets the completed path, once for the accepted round
    // and not for the declined one before.
    reply(1);
    EXPECT_THAT(netlists, ElementsAre(file("old.netlist")));
}

} // namespace
