// The file dialog over a real temporary folder: listing and filters, the three modes' acceptance rules,
// the path field, Home and Up, the row actions, the signals, the labels, and the folders and names the
// real disk can hold (unreadable folders, link loops, links to ancestors, names that are not UTF-8).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "test_support/temp_dir.h"
#include "wyui/box_layout.h"
#include "wyui/combo_box.h"
#include "wyui/file_dialog.h"
#include "wyui/form_layout.h"
#include "wyui/item_view.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"
#include "wyui/tool_bar.h"
#include "wyui/ui_root.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/test_skin.h"
#include "wyui_test/unprivileged.h"
#include "wyui_test/widget_tree.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using wy::Pos;
using wy::ui::EventType;
using wy::ui::FileDialog;
using wy::ui::Key;
using wy::ui::Widget;
using Mode = FileDialog::Mode;

// The stream is a temporary that closes at the end of the statement, so the one-byte file is
// complete on disk when this returns.
void touch(const fs::path& path) {
    std::ofstream(path, std::ios::binary) << "x";
}

// T = {b.txt, .hidden, A.txt, notes.txt, zeta/, Alpha/, sub/}.
struct Tree {
    // Must stay declared above t, whose initializer reads the folder's path; members are
    // initialized in declaration order.
    test_support::TempDir dir;
    std::string t = dir.path().string();

    // Names are created unsorted and in mixed case, so a sorted listing has to come from the
    // dialog side and not from the order of creation.
    Tree() {
        for (const char* f : {"b.txt", ".hidden", "A.txt", "notes.txt"}) touch(dir.path() / f);
        for (const char* d : {"zeta", "Alpha", "sub"}) fs::create_directory(dir.path() / d);
    }
    // Joins as plain text, without normalizing, so the result can be compared byte for byte with
    // the paths the dialog reports.
    std::string operator/(const std::string& name) const { return t + "/" + name; }
};

// Finds the button by its objectName in the widget tree. The result is null when no widget has
// that name or when the one found is not a PushButton, so check it before use.
wy::ui::PushButton* cancelButton(FileDialog& d) {
    std::vector<Widget*> all;
    wy::test::collectWidgets(d, all);
    for (Widget* w : all)
        if (w->objectName == "cancel") return dynamic_cast<wy::ui::PushButton*>(w);
    return nullptr;
}

// The texts come in the order in which the tree walk meets the labels, which the label test relies
// on.
std::vector<std::string> labelTexts(FileDialog& d) {
    std::vector<std::string> out;
    std::vector<Widget*> all;
    wy::test::collectWidgets(d, all);
    for (Widget* w : all)
        if (auto* label = dynamic_cast<wy::ui::Label*>(w)) out.push_back(label->text);
    return out;
}

// Records the dialog's signals in order.
struct Log {
    std::vector<std::string> events;
    // The handlers capture this, so a Log must stay at its address and outlive every later signal
    // of the dialog.
    void attach(FileDialog& d) {
        d.fileSelected.connect([this](const std::string& p) { events.push_back("fileSelected " + p); });
        d.accepted.connect([this] { events.push_back("accepted"); });
        d.rejected.connect([this] { events.push_back("rejected"); });
        d.finished.connect([this](int r) { events.push_back("finished " + std::to_string(r)); });
        d.closed.connect([this] { events.push_back("closed"); });
    }
};

// Handled through a unique_ptr so that the log keeps its address when makeDialog returns it; the
// connected handlers point into it.
struct Made {
    std::shared_ptr<FileDialog> dialog;
    Log log;
};

// Mode, filters and folder are set before build, and the log is attached last, so nothing emitted
// during the setup shows up in a test's events. Without filters the dialog falls back to its own
// "All files|*".
std::unique_ptr<Made> makeDialog(Mode mode, const std::string& folder,
                                 std::vector<std::string> filters = {}) {
    auto made = std::make_unique<Made>();
    made->dialog = std::make_shared<FileDialog>("Open file");
    made->dialog->setMode(mode);
    made->dialog->setFilters(std::move(filters));
    made->dialog->setDirectory(folder);
    made->dialog->build();
    made->dialog->goToInitialDirectory();
    made->log.attach(*made->dialog);
    return made;
}

// Reads the texts of the list model, that is, what the user sees, while rowOf searches the
// dialog's visibleEntries. Both use the same row numbers.
std::vector<std::string> rows(const FileDialog& d) {
    std::vector<std::string> out;
    for (const auto& item : d.listWidget->listModel->items) out.push_back(item.text);
    return out;
}

// Gives -1 for a name that is not listed. Passing that on to openRow does nothing, so tests that
// need the row to exist assert on it first or check the outcome.
int rowOf(const FileDialog& d, const std::string& name) {
    for (std::size_t i = 0; i < d.visibleEntries.size(); ++i)
        if (d.visibleEntries[i].name == name) return static_cast<int>(i);
    return -1;
}

void pressEnter(Widget& w) {
    w.keyPress({Key::Enter, false, false, false});
}

// Enter in the path field, as the user types it.
void enterInPathField(FileDialog& d, const std::string& text) {
    d.pathEdit->setText(text);
    pressEnter(*d.pathEdit);
}

TEST(FileDialog, BuildsModalWithItsChildrenAndListsFoldersThenFilesWithoutHiddenOnes) {
    Tree tree;
    auto m = makeDialog(Mode::Open, tree.t);
    FileDialog& d = *m->dialog;
    EXPECT_TRUE(d.modal);
    EXPECT_EQ(d.contentSize, (wy::Size{460, 340}));
    EXPECT_STREQ(d.styleRole(), "Dialog");
    EXPECT_TRUE(d.built);
    ASSERT_TRUE(d.fileSystemModel) << "build installs the real model";
    EXPECT_EQ(d.pathEdit->placeholderText, "path");
    EXPECT_EQ(d.pathEdit->text, tree.t);
    EXPECT_EQ(d.listWidget->rowHeight, 24);
    EXPECT_EQ(d.homeButton->iconName, "home");
    EXPECT_EQ(d.upButton->iconName, "up");
    EXPECT_TRUE(d.homeButton->text.empty());
    EXPECT_EQ(d.currentDirectory, tree.t);
    // Folders come first, then files, each group sorted without regard to case. The tree has 3
    // folders and 4 files; the hidden one is left out here, which makes 6 rows against 7 entries.
    EXPECT_THAT(rows(d), ElementsAre("Alpha", "sub", "zeta", "A.txt", "b.txt", "notes.txt"));
    EXPECT_EQ(d.listWidget->listModel->items[0].iconName, "folder");
    EXPECT_EQ(d.listWidget->listModel->items[3].iconName, "file");
    EXPECT_EQ(d.entries.size(), 7u) << "the complete listing keeps the hidden file";
    EXPECT_EQ(d.filters, std::vector<std::string>{"All files|*"});

    d.showHidden = true;
    d.refreshListing();
    // ".hidden" leads the files because the dot sorts before the letters; it does not move ahead
    // of the folders.
    EXPECT_THAT(rows(d), ElementsAre("Alpha", "sub", "zeta", ".hidden", "A.txt", "b.txt", "notes.txt"));
    d.build(); // a second build changes nothing
    EXPECT_EQ(d.filterCombo->count(), 1);
}

TEST(FileDialog, FiltersFillTheBoxAndTheFirstOneFiltersTheFiles) {
    test_support::TempDir dir;
    touch(dir.path() / "A.NETLIST");
    touch(dir.path() / "a.txt");
    auto m = makeDialog(Mode::Open, dir.path().string(), {"Netlists|*.netlist", "All files|*"});
    FileDialog& d = *m->dialog;
    ASSERT_EQ(d.filterCombo->count(), 2);
    EXPECT_EQ(d.filterCombo->itemText(0), "Netlists");
    EXPECT_EQ(d.filterCombo->itemText(1), "All files");
    EXPECT_EQ(d.filterCombo->currentIndex(), 0);
    // The first filter is active from the start, and its lower-case pattern still matches the
    // upper-case extension.
    EXPECT_THAT(rows(d), ElementsAre("A.NETLIST"));
    d.filterCombo->setCurrentIndex(1);
    EXPECT_THAT(rows(d), ElementsAre("A.NETLIST", "a.txt"));

    // Setting filters on a built dialog refills the box, selects by the new first filter and lists
    // again. Text without a "|" serves as both the shown name and the pattern.
    d.setFilters({"*.v"});
    EXPECT_EQ(d.filterCombo->count(), 1);
    EXPECT_EQ(d.filterCombo->itemText(0), "*.v");
    EXPECT_THAT(rows(d), IsEmpty());
}

// The text after the first "|" is split at ";", spaces around each part are trimmed and empty
// parts are dropped. So " *.png ;*.jpg;" gives two patterns, not three. When nothing remains, as
// with "Any|", the result is "*", so a filter does not end up matching no file at all.
TEST(FileDialog, FilterPatternsAreParsedFromTheFilterText) {
    struct Case {
        std::string filter;
        std::vector<std::string> patterns;
    };
    const std::vector<Case> cases = {
        {"*.v", {"*.v"}},
        {"Images| *.png ;*.jpg;", {"*.png", "*.jpg"}},
        {"Any|", {"*"}},
        {"Any| ; ", {"*"}},
        {"Tabs|\t*.a\t", {"\t*.a\t"}}, // tabs are not trimmed
        {"Two|a|b", {"a|b"}},          // only the first "|" separates the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(wy::ui::parseFilterPatterns(c.filter), c.patterns);
    }
}

// A pattern must cover the whole name: "*.txt" refuses "a.txtx". "?" stands for exactly one
// character, so "a?c" refuses "ac", while "*" may stand for none, as "ab" against "a**" shows.
// "*.*" also takes a name without a dot. Bytes that are not valid UTF-8 are compared as they are.
TEST(FileDialog, WildcardsMatchCaseInsensitively) {
    struct Case {
        std::string name;
        std::string pattern;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"abc", "a?c", true},           {"ABC", "a?c", true},         {"ac", "a?c", false},
        {"x.TAR.GZ", "*.tar.gz", true}, {"x.tar", "*.tar.gz", false}, {"axb", "*x*", true},
        {"noDot", "*.*", true},         {"anything", "*", true},      {"", "*", true},
        {"a.txt", "*.txt", true},       {"a.txtx", "*.txt", false},   {"aXbXc", "a*b*c", true},
        {"a*b", "a*b", true},           {"ab", "a**", true},          {"abd", "a*c", false},
        {"\xff", "\xff", true},         {"a\xff.txt", "*.TXT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " ~ " + c.pattern);
        EXPECT_EQ(wy::ui::matchesFilterPattern(c.name, c.pattern), c.matches);
    }
}

TEST(FileDialog, OpenAcceptsOnlyAFileOfTheFolderByItsExactName) {
    Tree tree;
    auto m = makeDialog(Mode::Open, tree.t, {"Netlists|*.netlist"});
    FileDialog& d = *m->dialog;
    // The filter matches none of the files, yet the folders stay listed, since filters do not
    // apply to them.
    EXPECT_THAT(rows(d), ElementsAre("Alpha", "sub", "zeta"));
    d.setFileName("Notes.txt");
    d.accept();
    EXPECT_THAT(m->log.events, IsEmpty()) << "the case differs";
    d.setFileName("sub/../notes.txt");
    d.accept();
    EXPECT_THAT(m->log.events, IsEmpty()) << "a name holding / is never a file of the folder";
    d.setFileName("notes.txt"); // filtered out of the list, still a file of the folder
    d.accept();
    // The order is fixed: the path is delivered first, then accepted, then finished with the
    // result, and closed comes last. A listener of accepted or closed can therefore rely on
    // fileSelected having been emitted.
    EXPECT_THAT(m->log.events,
                ElementsAre("fileSelected " + (tree / "notes.txt"), "accepted", "finished 1", "closed"));
    EXPECT_EQ(d.selectedPath, tree / "notes.txt");
    EXPECT_EQ(d.result, 1);
}

// A folder's name takes precedence over accepting, even in Save, where it could otherwise pass for
// the name of a new file. The dialog moves there and stays open without a signal.
TEST(FileDialog, ANameOfASubFolderEntersIt) {
    Tree tree;
    for (Mode mode : {Mode::Open, Mode::Save}) {
        auto m = makeDialog(mode, tree.t);
        m->dialog->setFileName("sub");
        m->dialog->accept();
        EXPECT_EQ(m->dialog->currentDirectory, tree / "sub");
        EXPECT_THAT(m->log.events, IsEmpty());
    }
}

// Enter in the File name field accepts as the button does; an absolute path typed there is taken as typed.
TEST(FileDialog, EnterInTheNameFieldAcceptsAndAPathThereIsTakenAsTyped) {
    Tree tree;
    struct Case {
        Mode mode;
        std::string typed;
        std::string selected; // empty: nothing accepted
    };
    // The absolute paths must not be joined to the shown folder. Open still wants an existing
    // file, so the missing one gives nothing, while Save takes a path whose file is yet to be
    // written.
    const Case cases[] = {
        {Mode::Open, "b.txt", tree / "b.txt"},
        {Mode::Open, tree / "missing.txt", ""},
        {Mode::Save, tree / "sub/new.json", tree / "sub/new.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto m = makeDialog(c.mode, tree.t);
        m->dialog->fileNameEdit->setText(c.typed);
        pressEnter(*m->dialog->fileNameEdit);
        if (c.selected.empty())
            EXPECT_THAT(m->log.events, IsEmpty());
        else
            EXPECT_THAT(m->log.events,
                        ElementsAre("fileSelected " + c.selected, "accepted", "finished 1", "closed"));
    }
}

TEST(FileDialog, AnEmptyNameUsesTheCurrentRow) {
    Tree tree;
    auto m = makeDialog(Mode::Open, tree.t);
    FileDialog& d = *m->dialog;
    // With the name field left empty, accept falls back to this row and enters the folder. The new
    // listing starts without a current row, so a second accept finds neither a name nor a row.
    d.listWidget->setCurrentRow(rowOf(d, "zeta"), false);
    EXPECT_TRUE(d.fileNameEdit->text.empty()) << "a folder row fills in nothing";
    d.accept();
    EXPECT_EQ(d.currentDirectory, tree / "zeta");
    EXPECT_THAT(m->log.events, IsEmpty());
    d.accept(); // no current row in the new folder: nothing
    EXPECT_THAT(m->log.events, IsEmpty());

    d.setDirectory(tree.t);
    d.listWidget->setCurrentRow(rowOf(d, "b.txt"), false);
    EXPECT_EQ(d.fileNameEdit->text, "b.txt") << "a file row fills in its name";
    // Selecting the row filled in the name; clearing it again makes accept take the path from the
    // row instead of from the field.
    d.fileNameEdit->setText("");
    d.accept();
    EXPECT_THAT(m->log.events,
                ElementsAre("fileSelected " + (tree / "b.txt"), "accepted", "finished 1", "closed"));
}

TEST(FileDialog, SaveAcceptsAnyPathUnderTheShownFolder) {
    Tree tree;
    auto m = makeDialog(Mode::Save, tree.t);
    FileDialog& d = *m->dialog;
    EXPECT_EQ(d.acceptButton->text, "Save");
    // Save joins the text to the shown folder, so a slash is allowed and the file need not exist.
    // Open refuses a name with a slash.
    d.setFileName("sub/new.txt");
    d.accept();
    EXPECT_THAT(m->log.events,
                ElementsAre("fileSelected " + (tree / "sub/new.txt"), "accepted", "finished 1", "closed"));
}

TEST(FileDialog, ChooseListsFoldersAndDeliversTheShownOrTheCurrentOne) {
    Tree tree;
    auto m = makeDialog(Mode::Choose, tree.t);
    FileDialog& d = *m->dialog;
    EXPECT_EQ(d.acceptButton->text, "Choose");
    // A dialog built in Choose mode has no name field, filter box or form, so these pointers are
    // null and need a check before use in code shared by the modes.
    EXPECT_FALSE(d.fileNameEdit);
    EXPECT_FALSE(d.filterCombo);
    EXPECT_FALSE(d.fileForm);
    EXPECT_THAT(rows(d), ElementsAre("Alpha", "sub", "zeta"));
    // Without a current row the shown folder itself is the answer.
    d.accept();
    EXPECT_THAT(m->log.events, ElementsAre("fileSelected " + tree.t, "accepted", "finished 1", "closed"));

    auto second = makeDialog(Mode::Choose, tree.t);
    second->dialog->listWidget->setCurrentRow(0, false);
    // Enter on the list and the dialog's activate differ here: Enter goes into the row's folder
    // and delivers nothing, while activate accepts and delivers the current folder row.
    pressEnter(*second->dialog->listWidget); // Enter on a folder row enters it
    EXPECT_EQ(second->dialog->currentDirectory, tree / "Alpha");
    second->dialog->setDirectory(tree.t);
    second->dialog->listWidget->setCurrentRow(1, false);
    EXPECT_TRUE(second->dialog->activate());
    EXPECT_THAT(second->log.events,
                ElementsAre("fileSelected " + (tree / "sub"), "accepted", "finished 1", "closed"));
}

// A mode set after build changes the button text and the listing but keeps the children. The name
// field is therefore still there in Choose mode, although a dialog built in that mode has none, so
// its presence does not tell the mode.
TEST(FileDialog, SetModeAfterBuildChangesTheAcceptTextAndRelists) {
    Tree tree;
    auto m = makeDialog(Mode::Open, tree.t);
    FileDialog& d = *m->dialog;
    d.setMode(Mode::Choose);
    EXPECT_EQ(d.acceptButton->text, "Choose");
    EXPECT_THAT(rows(d), ElementsAre("Alpha", "sub", "zeta"));
    EXPECT_TRUE(d.fileNameEdit) << "the children are not rebuilt";
}

TEST(FileDialog, ThePathFieldMovesFillsInAndAcceptsOnEnter) {
    Tree tree;
    {
        auto m = makeDialog(Mode::Open, tree / "sub");
        // Spaces and tabs around a typed path are trimmed, unlike in filter patterns, where tabs
        // stay. A folder path just moves the dialog there.
        enterInPathField(*m->dialog, "  " + tree.t + " \t ");
        EXPECT_EQ(m->dialog->currentDirectory, tree.t);
        EXPECT_EQ(m->dialog->pathEdit->text, tree.t);
        EXPECT_THAT(m->log.events, IsEmpty());
    }
    {
        auto m = makeDialog(Mode::Open, tree / "sub");
        // A file's path is taken apart: the dialog moves to the parent folder, the last part goes
        // into the name field, and then the dialog accepts.
        enterInPathField(*m->dialog, tree / "b.txt");
        EXPECT_EQ(m->dialog->currentDirectory, tree.t);
        EXPECT_EQ(m->dialog->fileNameEdit->text, "b.txt");
        EXPECT_THAT(m->log.events,
                    ElementsAre("fileSelected " + (tree / "b.txt"), "accepted", "finished 1", "closed"));
    }
    for (Mode mode : {Mode::Open, Mode::Save}) {
        auto m = makeDialog(mode, tree / "sub");
        // The file does not exist but its parent does, so both modes move and fill in the name.
        // The difference comes at the accept step: Open refuses a missing file, Save delivers it.
        enterInPathField(*m->dialog, tree / "none");
        EXPECT_EQ(m->dialog->currentDirectory, tree.t);
        EXPECT_EQ(m->dialog->fileNameEdit->text, "none");
        if (mode == Mode::Open)
            EXPECT_THAT(m->log.events, IsEmpty());
        else
            EXPECT_THAT(m->log.events,
                        ElementsAre("fileSelected " + (tree / "none"), "accepted", "finished 1", "closed"));
    }
    {
        auto m = makeDialog(Mode::Save, tree / "sub");
        // Three inputs that lead nowhere: a path whose parent folder is missing, one of blanks
        // only, and an empty one. Even Save does not accept them; the field goes back to the shown
        // folder, so it does not disagree with the listing.
        for (const std::string& bad : {tree / "missing/x", std::string("   "), std::string()}) {
            SCOPED_TRACE(bad);
            enterInPathField(*m->dialog, bad);
            EXPECT_EQ(m->dialog->pathEdit->text, tree / "sub") << "the shown folder is put back";
            EXPECT_EQ(m->dialog->currentDirectory, tree / "sub");
        }
        EXPECT_THAT(m->log.events, IsEmpty());
    }
}

TEST(FileDialog, UpGoesLexicallyAndStopsAtTheTop) {
    Tree tree;
    // The trailing separator is kept in the current folder. Up works on the text of the path, and
    // the parent of "/a/b/" is "/a/b", so the first press removes just the separator and the
    // second one really goes up.
    auto m = makeDialog(Mode::Open, tree.t + "/");
    FileDialog& d = *m->dialog;
    d.upButton->clicked.emit();
    EXPECT_EQ(d.currentDirectory, tree.t) << "first the same folder without its separator";
    d.upButton->clicked.emit();
    EXPECT_EQ(d.currentDirectory, fs::path(tree.t).parent_path().string());
    // The top folder is its own parent, so Up stays there and the field keeps "/".
    d.setDirectory("/");
    d.upButton->clicked.emit();
    EXPECT_EQ(d.currentDirectory, "/");
    EXPECT_EQ(d.pathEdit->text, "/");
}

TEST(FileDialog, HomeGoesToTheModelsHome) {
    Tree tree;
    auto m = makeDialog(Mode::Open, tree / "sub");
    m->dialog->homeButton->clicked.emit();
    // Compared with the model's answer, since the home folder depends on the environment the test
    // runs in.
    EXPECT_EQ(m->dialog->currentDirectory, m->dialog->fileSystemModel->homePath());
}

TEST(FileDialog, DoubleClickOrEnterOnARowEntersAFolderAndAcceptsAFile) {
    Tree tree;
    wy::test::TestSkin skin;
    auto m = makeDialog(Mode::Open, tree.t);
    FileDialog& d = *m->dialog;
    d.setSkin(&skin);
    // The list needs a skin and a finished layout before it has a viewport and row heights; the
    // click positions below are computed from both.
    d.resize({});
    d.layoutContent();
    ASSERT_GT(d.listWidget->size.height, 0);
    const auto clickRow = [&](int row, double time) {
        const wy::Rect view = d.listWidget->viewportRect();
        wy::ui::MouseEvent press;
        // A point 10 pixels in and 5 pixels below the top of the row. With rows 24 pixels high,
        // row 1 is hit 29 pixels below the top of the viewport. This assumes a list that is not
        // scrolled.
        press.pos = {view.x + 10, view.y + row * d.listWidget->rowHeightPixels() + 5};
        // The event carries its own time, so the double click does not depend on how fast the test
        // runs. Clicks at 1.0 and 1.1 on the same row count as one.
        press.time = time;
        d.listWidget->mousePress(press);
        d.listWidget->mouseRelease(press);
    };
    clickRow(rowOf(d, "sub"), 1.0);
    EXPECT_EQ(d.currentDirectory, tree.t) << "one click only makes the row current";
    clickRow(rowOf(d, "sub"), 1.1);
    EXPECT_EQ(d.currentDirectory, tree / "sub");

    d.setDirectory(tree.t);
    d.listWidget->setCurrentRow(rowOf(d, "A.txt"), false);
    pressEnter(*d.listWidget);
    EXPECT_THAT(m->log.events,
                ElementsAre("fileSelected " + (tree / "A.txt"), "accepted", "finished 1", "closed"));
}

// A device, a pipe or a link to one is listed but never delivered, in any mode and by any way of
// choosing it: reading it may never end, and opening a pipe waits for a writer.
TEST(FileDialog, DevicesAndPipesAreNeverChosen) {
    Tree tree;
    ASSERT_EQ(::mkfifo((tree / "pipe.json").c_str(), 0600), 0);
    // The dialog has to judge what the link points to, as the link itself is neither a device nor
    // a pipe.
    fs::create_symlink("/dev/zero", tree / "zero.json");
    for (const Mode mode : {Mode::Open, Mode::Save}) {
        for (const char* name : {"pipe.json", "zero.json"}) {
            SCOPED_TRACE(std::string(name) + (mode == Mode::Open ? " open" : " save"));
            // A new dialog for each case, because the accept at the end of the loop body closes
            // it.
            auto m = makeDialog(mode, tree.t);
            FileDialog& d = *m->dialog;
            ASSERT_GE(rowOf(d, name), 0) << "listed";
            // Each way of choosing is tried in turn on the same dialog: the name field, opening
            // the row, the path field, and the current row with an empty name.
            d.setFileName(name);
            d.accept();
            d.openRow(rowOf(d, name));
            d.enterPath(tree / name);
            // The name is cleared first, as accept would otherwise use the field and not look at
            // the current row.
            d.setFileName("");
            d.listWidget->setCurrentRow(rowOf(d, name), false);
            d.accept();
            EXPECT_THAT(m->log.events, IsEmpty());
            // Accepting an ordinary file afterwards shows that the dialog was still open and that
            // the refusals were about the kind of file.
            d.setFileName("notes.txt");
            d.accept();
            EXPECT_EQ(d.selectedPath, tree / "notes.txt") << "an ordinary file still is";
        }
    }
}

TEST(FileDialog, RowHandlersIgnoreRowsOutsideTheListing) {
    Tree tree;
    auto m = makeDialog(Mode::Open, tree.t);
    // The listing has 6 rows, 0 to 5, so 6 is the first one past its end and -1 is the value for
    // no row.
    for (int row : {-1, 6, 1000}) m->dialog->openRow(row);
    // Emitted directly, because the handler must check the row itself and not count on the list to
    // send valid ones.
    m->dialog->listWidget->currentRowChanged.emit(99);
    EXPECT_EQ(m->dialog->currentDirectory, tree.t);
    EXPECT_THAT(m->log.events, IsEmpty());
}

TEST(FileDialog, CancelAndEscapeRejectThroughTheRoot) {
    Tree tree;
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        auto m = makeDialog(Mode::Open, tree.t);
        FileDialog& d = *m->dialog;
        wy::test::RecordingPopupHost host;
        d.overlayHost = &host;
        host.addWindow(m->dialog, true);
        // A valid name is filled in, so a rejection that wrongly delivered it would show up as
        // fileSelected in the log.
        d.setFileName("b.txt");
        if (escape) {
            EXPECT_TRUE(d.cancel());
        } else {
            wy::ui::PushButton* cancel = cancelButton(d);
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text, "Cancel");
            cancel->clicked.emit();
        }
        // Rejecting has the same shape as accepting, with result 0 and without fileSelected.
        EXPECT_THAT(m->log.events, ElementsAre("rejected", "finished 0", "closed"));
        EXPECT_EQ(d.result, 0);
        EXPECT_THAT(host.windows, IsEmpty()) << "the host no longer shows it";
    }
}

TEST(FileDialog, ASecondDoneEmitsNothing) {
    Tree tree;
    auto m = makeDialog(Mode::Open, tree.t);
    wy::test::RecordingPopupHost host;
    m->dialog->overlayHost = &host;
    // The first done settles the outcome. The later done(1) and accept, even with a path set, must
    // not emit again, change the result or ask the host a second time to remove the window.
    m->dialog->done(0);
    m->dialog->selectedPath = "/x";
    m->dialog->done(1);
    m->dialog->accept();
    EXPECT_THAT(m->log.events, ElementsAre("rejected", "finished 0", "closed"));
    EXPECT_EQ(m->dialog->result, 0);
    EXPECT_THAT(host.ops(), ElementsAre("removeWindow"));
}

TEST(FileDialog, ShowsTheDefaultLabelsAsTheyStandWhenBuilt) {
    Tree tree;
    // The default labels are shared by all dialogs of the process and handed out by reference, so
    // they are saved here and put back below; otherwise later tests would see the replaced texts.
    const FileDialog::Labels saved = FileDialog::defaultLabels();
    FileDialog::defaultLabels() = {"Name:", "Type:", "name here", "Stop", "Load", "Store", "Pick"};
    auto open = makeDialog(Mode::Open, tree.t);
    auto save = makeDialog(Mode::Save, tree.t);
    // Restored before the checks on purpose: the dialogs copied the labels when they were built,
    // so they must still show the replaced ones.
    FileDialog::defaultLabels() = saved;
    EXPECT_EQ(open->dialog->acceptButton->text, "Load");
    EXPECT_EQ(save->dialog->acceptButton->text, "Store");
    EXPECT_EQ(cancelButton(*open->dialog)->text, "Stop");
    EXPECT_EQ(open->dialog->fileNameEdit->placeholderText, "name here");
    EXPECT_THAT(labelTexts(*open->dialog), ElementsAre("Name:", "Type:"));

    auto custom = std::make_shared<FileDialog>("x");
    // With this flag set, build keeps the dialog's own labels instead of taking the defaults.
    // Fields that were not assigned keep their initial text, which is why the other button still
    // says "Cancel".
    custom->customLabels = true;
    custom->labels.openText = "Mine";
    custom->build();
    EXPECT_EQ(custom->acceptButton->text, "Mine");
    EXPECT_EQ(cancelButton(*custom)->text, "Cancel");
}

// Typing a path and then pressing Cancel: the field's focus loss moves to the folder and fills in the
// name, but must not accept, or a Save would deliver a path the user cancelled.
TEST(FileDialog, AFocusLossOfThePathFieldNeverAccepts) {
    Tree tree;
    wy::test::TestSkin skin;
    // A real UiRoot is needed because the focus loss has to come from mouse events routed through
    // it, not from a direct call.
    wy::ui::UiRoot ui;
    ui.skin = &skin;
    ui.setRoot(std::make_shared<wy::ui::VBoxLayout>());
    ui.setSize(1000, 800);
    ui.updateLayout();
    auto m = makeDialog(Mode::Save, tree / "sub");
    FileDialog& d = *m->dialog;
    d.overlayHost = &ui;
    ui.addWindow(m->dialog, true);
    // Laid out again now that the dialog is a window of the root, because click aims at the
    // positions and sizes of its widgets.
    ui.updateLayout();
    // Sends a press and a release at the widget's center. The root finds the target itself, so
    // focus moves as it would for a user.
    const auto click = [&](const Widget& w) {
        for (EventType type : {EventType::MousePress, EventType::MouseRelease}) {
            wy::ui::Event e;
            e.type = type;
            e.mouse.pos = {w.pos.x + w.size.width / 2, w.pos.y + w.size.height / 2};
            ui.handleEvent(e);
        }
    };
    ASSERT_GT(d.pathEdit->size.width, 0);
    click(*d.pathEdit);
    ASSERT_TRUE(d.pathEdit->hasFocus);
    d.pathEdit->setText("");
    // Typed as one text event per character, so the field is edited by input. The cast keeps a
    // char from turning into a negative number; one byte per codepoint is right for ASCII paths
    // only.
    for (char c : tree / "typed.txt") {
        wy::ui::Event e;
        e.type = EventType::TextInput;
        e.text.codepoint = static_cast<unsigned char>(c);
        ui.handleEvent(e);
    }
    wy::ui::PushButton* cancel = cancelButton(d);
    ASSERT_NE(cancel, nullptr);
    // This one click does two things: it takes the focus from the path field, which fills in the
    // name, and it triggers Cancel. The log must show just the rejection.
    click(*cancel);
    EXPECT_THAT(m->log.events, ElementsAre("rejected", "finished 0", "closed"));
    EXPECT_EQ(d.fileNameEdit->text, "typed.txt") << "the focus loss still fills in the name";
    EXPECT_FALSE(fs::exists(tree / "typed.txt"));
}

TEST(FileDialog, ThePathFieldShowsADeepFolderWhole) {
    test_support::TempDir dir;
    // Each round adds a 200-character name and a separator until the path reaches 2000 characters.
    // The depth is needed because common file systems limit a single name to 255 bytes.
    fs::path deep = dir.path();
    while (deep.string().size() < 2000) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    auto m = makeDialog(Mode::Open, deep.string());
    EXPECT_GE(m->dialog->pathEdit->text.size(), 2000u);
    EXPECT_EQ(m->dialog->pathEdit->text, deep.string());
    m->dialog->upButton->clicked.emit();
    EXPECT_EQ(m->dialog->pathEdit->text, deep.parent_path().string());
}

TEST(FileDialog, AnUnreadableFolderListsEmptyAndTheDialogStaysUsable) {
    Tree tree;
    // Opened to group and others so that the unprivileged part below can still enter and list the
    // tree; just the inner folder is meant to refuse.
    fs::permissions(tree.dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const fs::path locked = tree.dir.path() / "locked";
    fs::create_directory(locked);
    touch(locked / "secret.txt");
    fs::permissions(locked, fs::perms::none);
    // Root can read a folder whatever its permission bits say, so the checks run without
    // privileges. They report through a number, and a value other than 0 names the step that
    // failed.
    const int failed = wy::test::unprivileged([&] {
        auto m = makeDialog(Mode::Open, tree.t);
        FileDialog& d = *m->dialog;
        d.openRow(rowOf(d, "locked"));
        if (d.currentDirectory != locked.string() || d.pathEdit->text != locked.string()) return 1;
        if (!rows(d).empty()) return 2;
        d.upButton->clicked.emit();
        // Seven rows: the tree's usual six and the locked folder, which stays listed although its
        // contents cannot be read.
        if (d.currentDirectory != tree.t || rows(d).size() != 7u) return 3;
        d.setDirectory(locked.string());
        d.homeButton->clicked.emit();
        if (d.currentDirectory != d.fileSystemModel->homePath()) return 4;
        return m->log.events.empty() ? 0 : 5;
    });
    EXPECT_EQ(failed, 0);
    // Gives the owner access again, without which the folder's contents could not be deleted.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(FileDialog, LinkLoopsAreFilesAndNeverHang) {
    Tree tree;
    // One link points to itself and two point to each other, so following any of them ends in an
    // error and not in a file or folder. They are therefore listed among the files.
    fs::create_symlink(tree / "self", tree / "self");
    fs::create_symlink(tree / "loopB", tree / "loopA");
    fs::create_symlink(tree / "loopA", tree / "loopB");
    const auto start = std::chrono::steady_clock::now();
    auto m = makeDialog(Mode::Open, tree.t);
    FileDialog& d = *m->dialog;
    EXPECT_THAT(rows(d),
                ElementsAre("Alpha", "sub", "zeta", "A.txt", "b.txt", "loopA", "loopB", "notes.txt", "self"));
    // The parent part is a loop and not a folder, so the path leads nowhere and the field is put
    // back.
    enterInPathField(d, tree / "self/x");
    EXPECT_EQ(d.pathEdit->text, tree.t) << "no folder holds x";
    EXPECT_THAT(m->log.events, IsEmpty());
    // A looping link is a file of the folder, so Open takes it as the user typed it.
    enterInPathField(d, tree / "loopA");
    EXPECT_EQ(d.currentDirectory, tree.t);
    EXPECT_THAT(m->log.events,
                ElementsAre("fileSelected " + (tree / "loopA"), "accepted", "finished 1", "closed"));
    // The limit covers the listing and both path entries; a resolver that kept following the links
    // would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(FileDialog, ALinkToAnAncestorCanBeEnteredAgainAndUpWalksBack) {
    Tree tree;
    fs::create_directory_symlink(tree.t, tree / "back");
    auto m = makeDialog(Mode::Open, tree.t);
    FileDialog& d = *m->dialog;
    std::string expected = tree.t;
    for (int i = 0; i < 5; ++i) {
        d.openRow(rowOf(d, "back"));
        // The path grows by the link's name each time and is not resolved. Resolving it would give
        // the starting folder again, and Up would then leave the tree instead of undoing one step.
        expected += "/back";
        ASSERT_EQ(d.currentDirectory, expected);
        // The tree's six visible rows and the link itself, which is listed again at every depth.
        ASSERT_EQ(rows(d).size(), 7u);
    }
    for (int i = 0; i < 5; ++i) d.upButton->clicked.emit();
    EXPECT_EQ(d.currentDirectory, tree.t);
}

TEST(FileDialog, ANameThatIsNotUtf8IsListedMatchedAndDeliveredByteForByte) {
    Tree tree;
    // The byte 0xff does not occur in valid UTF-8. The escape ends before the dot, as a dot is not
    // a hexadecimal digit.
    const std::string name("a\xff.txt");
    touch(tree.dir.path() / name);
    auto m = makeDialog(Mode::Open, tree.t, {"Text|*.txt"});
    FileDialog& d = *m->dialog;
    const int row = rowOf(d, name);
    ASSERT_GE(row, 0);
    // The list, the name field and the delivered path must all hold the raw byte. A replacement
    // character in any of them would make the name point to a file that does not exist.
    EXPECT_EQ(rows(d)[static_cast<std::size_t>(row)], name);
    d.listWidget->setCurrentRow(row, false);
    EXPECT_EQ(d.fileNameEdit->text, name);
    d.accept();
    ASSERT_FALSE(m->log.events.empty());
    EXPECT_EQ(m->log.events[0], "fileSelected " + tree.t + "/" + name);
    EXPECT_EQ(d.selectedPath, tree.t + "/a\xff.txt");
}

} // namespace
