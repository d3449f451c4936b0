// The main menu bar on the panel test kit with the test catalogs "en" and "de": the menus with their
// entries, hints and icons, the entries left out with their callbacks, the recent-files, language and
// Add menus that follow their sources, the mode selector, hiding the row, and what the entries do.
#include "main_menu_bar.h"

#include "chrome_row.h"
#include "component_tool.h"
#include "dock_host.h"
#include "editor.h"
#include "file_commands.h"
#include "form_dialog.h"
#include "message_dialog.h"
#include "quorrel_test/memory_clipboard.h"
#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"
#include "sim_panel.h"
#include "test_support/temp_dir.h"

#include "core/files.h"
#include "core/i18n.h"
#include "editor/record_delta.h"
#include "wyui/combo_box.h"
#include "wyui/form_layout.h"
#include "wyui/label.h"
#include "wyui/menu.h"
#include "wyui/menu_bar.h"
#include "wyui/menu_popup.h"
#include "wyui/push_button.h"
#include "wyui/spin_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using editor::FileCommands;
using editor::MainMenuBar;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using MenuPtr = std::shared_ptr<wy::ui::Menu>;

// Folder with the two small catalogs, "en.csv" and "de.csv". Tests that need a catalog to go
// missing copy these to a temporary folder first, so the shared files stay as they are.
const std::string kTestCatalogs = std::string(QUORREL_TEST_DATA) + "/lang";
// Ends in a slash because the shape file names are appended to it directly.
const std::string kShapes = std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Icons/";
// Stands in front of the language in use in the Language menu. The other languages have three
// spaces there instead, so a test that picks one by its text must include them.
constexpr const char* kBullet = "\xE2\x80\xA2 ";

// The eleven callbacks in parameter order, by the entry each belongs to.
enum Callback : int {
    // The value of an entry is at once its bit in the mask for make(), its slot in the array of
    // callbacks and its index in the counts. A new callback has to be put where the MainMenuBar
    // constructor takes it, or the tests would check the wrong entry.
    Quit,
    ToggleFullscreen,
    ToggleNets,
    ToggleLayers,
    ToggleHistory,
    ToggleConsole,
    ToggleAnalyzer,
    ToggleSignals,
    ToggleOutput,
    AnalyzerFullscreen,
    SimulationFullscreen,
    CallbackCount
};
// One bit per callback: with eleven of them this is (1 << 11) - 1 = 2047, bits 0 to 10 set.
constexpr unsigned kAll = (1u << CallbackCount) - 1;

// One line per entry: "-" for a separator, else the text with the hint in brackets, "(off)" after a
// disabled entry and "›" after a submenu.
std::vector<std::string> rows(const wy::ui::Menu& menu) {
    // Separators keep their line, so a position in the result is also the position in menu.items.
    // The parts are added in a fixed order, hint, submenu sign, then "(off)", and the expected
    // strings have to follow it.
    std::vector<std::string> out;
    for (const wy::ui::Menu::Item& item : menu.items) {
        if (item.separator) {
            out.push_back("-");
            continue;
        }
        std::string line = item.text;
        if (!item.shortcut.empty()) line += " [" + item.shortcut + "]";
        if (item.submenu) line += " ›";
        if (!item.enabled) line += " (off)";
        out.push_back(line);
    }
    return out;
}

// Titles from left to right, in the order of the bar's menus.
std::vector<std::string> titles(const wy::ui::MenuBar& bar) {
    std::vector<std::string> out;
    for (const MenuPtr& menu : bar.menus) out.push_back(menu->title);
    return out;
}

// Separators are left out here, unlike in rows(), while an entry without an icon gives an empty
// string. The positions therefore differ from those in menu.items: the File menu has 14 items, 4
// of them separators, and gives 10 names.
std::vector<std::string> icons(const wy::ui::Menu& menu) {
    std::vector<std::string> out;
    for (const wy::ui::Menu::Item& item : menu.items)
        if (!item.separator) out.push_back(item.icon);
    return out;
}

// Compares the bare text, without the hint that rows() adds. With equal texts the first one wins,
// as with two recent files of the same name; -1 means no such entry.
int indexOf(const wy::ui::Menu& menu, const std::string& text) {
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].text == text) return static_cast<int>(i);
    return -1;
}

// Every icon name the menus use, submenus included.
void collectIcons(const wy::ui::Menu& menu, std::set<std::string>& out) {
    // Goes down into submenus by calling itself. The set keeps a name used by several entries
    // once, and entries without an icon add nothing.
    for (const wy::ui::Menu::Item& item : menu.items) {
        if (!item.icon.empty()) out.insert(item.icon);
        if (item.submenu) collectIcons(*item.submenu, out);
    }
}

// Sets up the catalog, the panel kit and the file commands, but leaves building the bar to the
// test, which calls make() once its own preparations are done. Most checks read the menus' data or
// finish an entry directly, so no popup has to be opened and no mouse moved.
class MenuBarTest : public ::testing::Test {
protected:
    MenuBarTest() {
        // The catalog is chosen before a bar exists, since the menus take their texts when they
        // are built. This is an EXPECT because gtest's fatal assertions can't be used in a
        // constructor.
        EXPECT_TRUE(quorrel_test::ScopedCatalog::use(kTestCatalogs, "en"));
        files = std::make_unique<FileCommands>(kit.ui(), kit.ed());
    }
    ~MenuBarTest() override {
        // The listener captures this fixture and uses its menu, so it has to go before the members
        // are destroyed; I18n is shared by the whole process and would otherwise keep calling it
        // in later tests. 0 means none was added.
        if (listener != 0) core::I18n::instance().removeListener(listener);
    }

    // The menu bar with the callbacks whose bits are set; each counts its calls.
    void make(unsigned given = kAll) {
        // A slot whose bit is clear stays an empty std::function, which is how a callback counts
        // as not given. For example make(1u << ToggleConsole) fills slot 5 and leaves the other
        // ten empty. The lambda takes i by value because it outlives the loop.
        std::array<std::function<void()>, CallbackCount> callbacks;
        for (int i = 0; i < CallbackCount; ++i)
            if ((given & (1u << i)) != 0) callbacks[static_cast<std::size_t>(i)] = [this, i] { ++calls[i]; };
        // The new bar is built before the assignment destroys the old one. A test that builds a
        // second bar resets menu first, so that two never exist at the same time.
        menu = std::make_unique<MainMenuBar>(
            kit.ui(), kit.ed(), *files, callbacks[0], callbacks[1], callbacks[2], callbacks[3], callbacks[4],
            callbacks[5], callbacks[6], callbacks[7], callbacks[8], callbacks[9], callbacks[10]);
    }
    // The shell's language listener.
    void listenAsTheShell() {
        // Reads menu at the time of the call, so it also reaches a bar made later, but there must
        // be one whenever the language changes.
        listener = core::I18n::instance().addListener([this] { menu->retranslate(); });
    }

    // These look the menu up at the time of the call rather than keeping a pointer, so they hold
    // after a new make(). at() throws if the bar has fewer menus than expected.
    MenuPtr fileMenu() { return menu->leftBar->menus.at(0); }
    MenuPtr editMenu() { return menu->leftBar->menus.at(1); }
    MenuPtr toolsMenu() { return menu->leftBar->menus.at(2); }
    MenuPtr viewMenu() { return menu->leftBar->menus.at(3); }
    MenuPtr selectMenu() { return menu->rightBar->menus.at(0); }
    // Chooses the entry with this text as a click would.
    void choose(const MenuPtr& m, const std::string& text) {
        // Finishes the entry without showing a popup first. The text must match in full, without
        // the hint. A missing entry fails the test, but the ASSERT leaves just this function and
        // the caller goes on.
        const int index = indexOf(*m, text);
        ASSERT_GE(index, 0) << text;
        m->finish(index);
    }
    // The editor's report time is still the default time point, the clock's epoch, as long as
    // nothing has been reported.
    bool reported() { return ed().lastReportTime != std::chrono::system_clock::time_point{}; }
    editor::Editor& ed() { return kit.ed(); }
    // The modal window opened last.
    template <typename T>
    std::shared_ptr<T> topWindow() {
        // Looks at the last item alone: null if no window is open or if the last one isn't a T,
        // even when a T lies further down.
        const auto& items = kit.ui().uiRoot().items;
        return items.empty() ? nullptr : std::dynamic_pointer_cast<T>(items.back().widget);
    }

    // The order of the members matters, as they are destroyed from the bottom up: the bar goes
    // before the FileCommands it was built on, and those go before the kit that holds the editor
    // and the ui.
    quorrel_test::ScopedCatalog scope;
    quorrel_test::PanelKit kit;
    test_support::TempDir dir;
    std::unique_ptr<FileCommands> files;
    // Number of calls per callback, indexed by Callback. It runs on over several bars in one test,
    // as make() doesn't clear it.
    std::array<int, CallbackCount> calls{};
    std::unique_ptr<MainMenuBar> menu;
    // Id from addListener, or 0 while listenAsTheShell() hasn't been called.
    int listener = 0;
};

// ---- the menus

// The transport's step label grows from "9" to "10" during playback and the panels relay out: a File
// menu opened by a click stays open through it, its bar being where it was.
TEST_F(MenuBarTest, AnOpenMenuStaysOpenThroughAHundredPlaybackSteps) {
    make();
    editor::DockHost host(kit.ui());
    host.attachToRoot();
    editor::SimPanel panel(kit.ui(), host);
    panel.setCircuit(1, 1, {}, {});
    // More than the 100 frames below, so playback doesn't run out of steps within the loop.
    panel.setStepCount(120);
    panel.showPanel(editor::SimPanel::Analyzer);
    auto now = editor::SimPanel::Clock::time_point{} + std::chrono::seconds(1);
    // Playback reads this clock instead of the real one. It holds a reference to now, so time
    // passes just where the loop adds to it and the test doesn't depend on how fast it runs.
    panel.clock = [&now] { return now; };
    // The click position below is worked out from the bar's place and size, which are known only
    // after a layout.
    kit.layout();

    input::Router& router = kit.driver.router;
    // Eight pixels in from the bar's left edge and halfway down, which falls on the first title.
    const wy::Pos file{menu->leftBar->pos.x + 8, menu->leftBar->pos.y + menu->leftBar->size.height / 2};
    // A real click through the router instead of choose(), because the open popup itself is what
    // is being tested. The cursor has to be moved there before the press.
    router.handleCursor(file.x, file.y);
    router.handleMouseButton(0, true);
    router.handleMouseButton(0, false);
    const auto popup = kit.ui().uiRoot().topPopup();
    ASSERT_NE(popup, nullptr) << "the click opened the File menu";

    panel.playButton->clicked.emit();
    for (int frame = 0; frame < 100; ++frame) {
        // 100 frames of 250 ms make 25 seconds of playback, enough for the step to reach 99 and so
        // for the label to pass from one digit to two.
        now += std::chrono::milliseconds(250);
        panel.updatePlayback();
        // Laid out in each frame, so a layout asked for by the changed label takes place while the
        // menu is open.
        kit.ui().uiRoot().updateLayout();
    }
    // Makes sure that playback really ran; otherwise the popup would have stayed open for lack of
    // any change.
    EXPECT_GE(panel.currentStep, 99);
    // Compares with the popup of the click, so a menu that was closed and opened again would fail
    // too.
    EXPECT_EQ(kit.ui().uiRoot().topPopup(), popup);
}

TEST_F(MenuBarTest, BarsAndFileAndHelpMenus) {
    make();
    EXPECT_THAT(titles(*menu->leftBar), ElementsAre("File", "Edit", "Tools", "View"));
    EXPECT_THAT(titles(*menu->rightBar), ElementsAre("Select", "Add", "Help"));
    EXPECT_THAT(rows(*fileMenu()),
                ElementsAre("New [Ctrl+N]", "Open... [Ctrl+O]", "Open recent ›", "-", "Save [Ctrl+S]",
                            "Save as... [Ctrl+Shift+S]", "Save a copy...", "-", "Import ›", "Export ›", "-",
                            "Choose simulation script...", "-", "Quit [Ctrl+Q]"));
    // Ten names for the ten entries that aren't separators; the empty ones are entries without an
    // icon.
    EXPECT_THAT(icons(*fileMenu()), ElementsAre("file_new", "folder", "", "file_save", "", "", "file_import",
                                                "file_export", "", "quit"));
    // Positions in items count the separators: Import is the ninth line above and so has index 8,
    // Export has 9.
    EXPECT_THAT(rows(*fileMenu()->items.at(8).submenu), ElementsAre("Netlist..."));
    EXPECT_THAT(rows(*fileMenu()->items.at(9).submenu), ElementsAre("Netlist...", "Verilog..."));
    EXPECT_THAT(rows(*menu->helpMenu), ElementsAre("Keyboard shortcuts", "About Quorrel"));
    // The index has to point at "About Quorrel", the second line of the Help menu.
    EXPECT_EQ(menu->aboutIndex, 1);
    EXPECT_THAT(rows(*editMenu()),
                ElementsAre("Undo [Ctrl Z]", "Redo [Ctrl Shift Z]", "-", "Copy [Ctrl C]", "Paste [Ctrl V]",
                            "-", "Group selection [N]", "-", "Language ›", "-", "Preferences... [Ctrl ,]"));
    EXPECT_THAT(rows(*selectMenu()), ElementsAre("All [A]", "None [Alt A]", "Invert [Ctrl I]"));
    EXPECT_THAT(rows(*toolsMenu()),
                ElementsAre("Find component by index...", "Find component by name...", "-",
                            "Compute source/drain", "Check layers", "Check junctions"));

    // Goes through the entry, so it shows that the first callback is tied to Quit and is called
    // once.
    choose(fileMenu(), "Quit");
    EXPECT_EQ(calls[Quit], 1);
}

TEST_F(MenuBarTest, WithoutQuitTheFileMenuEndsWithTheScriptChoice) {
    // Clears bit 0 alone; the other ten callbacks are still given.
    make(kAll & ~(1u << Quit));
    const std::vector<std::string> file = rows(*fileMenu());
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), "Choose simulation script...");
    // The full menu has 14 lines. Quit goes and so does the separator above it, which leaves 12
    // and no separator at the end.
    EXPECT_EQ(file.size(), 12u);
}

TEST_F(MenuBarTest, ViewMenuWithEveryCallback) {
    make();
    EXPECT_THAT(rows(*viewMenu()),
                ElementsAre("Navigation ›", "-", "Background grid", "-", "Component text [Num .]",
                            "Component index [Num *]", "Net names", "-", "Layers", "Nets", "History",
                            "Console [`]", "-", "Analyzer", "Signals", "Output", "Analyzer full screen [F10]",
                            "Simulation full screen [F12]", "Net highlight", "-", "Full screen [F11]"));
    // Sixteen names for 21 lines, five of which are separators.
    EXPECT_THAT(icons(*viewMenu()),
                ElementsAre("view_navigation", "grid", "text", "", "", "layers", "nets", "history", "console",
                            "analyzer", "", "", "", "", "", "fullscreen"));
    EXPECT_THAT(rows(*viewMenu()->items.at(0).submenu),
                ElementsAre("Fit to view [Num /]", "Centre on origin [Shift+C]", "-", "Zoom in [Num +]",
                            "Zoom out [Num -]", "Zoom to region [Shift+B]", "-", "Pan left [Left]",
                            "Pan right [Right]", "Pan up [Up]", "Pan down [Down]"));

    // The parameter order is not the entry order: each entry calls its own callback.
    const std::vector<std::pair<std::string, Callback>> cases = {
        {"Layers", ToggleLayers},
        {"Nets", ToggleNets},
        {"History", ToggleHistory},
        {"Console", ToggleConsole},
        {"Analyzer", ToggleAnalyzer},
        {"Signals", ToggleSignals},
        {"Output", ToggleOutput},
        {"Analyzer full screen", AnalyzerFullscreen},
        {"Simulation full screen", SimulationFullscreen},
        {"Full screen", ToggleFullscreen},
    };
    // Runs on one bar, so the counts add up from case to case and each case compares with those
    // from just before.
    for (const auto& [text, callback] : cases) {
        SCOPED_TRACE(text);
        const std::array<int, CallbackCount> before = calls;
        choose(viewMenu(), text);
        std::array<int, CallbackCount> expected = before;
        ++expected[callback];
        // Compares the whole array, so an entry that calls a second callback besides its own fails
        // as well.
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(MenuBarTest, ViewMenuLeavesOutWhatIsNotGiven) {
    struct Case {
        const char* name;
        unsigned given;
        std::vector<std::string> tail; // after "Net names"
    };
    // The cases pin down where separators go. A panel toggle such as Console or Output brings the
    // separator above its group. The two full-screen entries for analyzer and simulation bring
    // none and follow "Net names" directly. "Full screen" brings its own at the end. "Net
    // highlight" needs no callback and is there in every case.
    const std::vector<Case> cases = {
        {"only the console", 1u << ToggleConsole, {"-", "Console [`]", "Net highlight"}},
        {"none", 0u, {"Net highlight"}},
        {"only the output", 1u << ToggleOutput, {"-", "Output", "Net highlight"}},
        {"only the full-screen entries",
         (1u << AnalyzerFullscreen) | (1u << SimulationFullscreen) | (1u << ToggleFullscreen),
         {"Analyzer full screen [F10]", "Simulation full screen [F12]", "Net highlight", "-",
          "Full screen [F11]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old bar goes before make() builds the next, which would otherwise be created beside
        // it.
        menu.reset();
        make(c.given);
        const std::vector<std::string> all = rows(*viewMenu());
        // The lines up to "Net names" are the same whatever is given, so the comparison starts
        // after it.
        const auto names = std::find(all.begin(), all.end(), "Net names");
        ASSERT_NE(names, all.end());
        EXPECT_EQ(std::vector<std::string>(names + 1, all.end()), c.tail);
    }
}

// ---- recent files

TEST_F(MenuBarTest, RecentFilesShowNameAndFolder) {
    make();
    // An empty list shows one disabled line, without a separator or the entry that clears it.
    EXPECT_THAT(rows(*menu->recentMenu), ElementsAre("No recent files (off)"));

    // Added oldest first: the list is newest first.
    for (const char* path : {"D:\\work\\adder.json", "/adder.json", "adder.json", "/srv/u/chips/adder.json"})
        files->addRecentFile(path);
    // The hint is the name of the last folder alone: "/srv/u/chips/adder.json" gives "chips" and
    // "D:\work\adder.json" gives "work", so both kinds of slash split a path. "/adder.json" and
    // the bare "adder.json" have no folder name and get no hint. The four stay separate entries
    // although their names are equal.
    EXPECT_THAT(rows(*menu->recentMenu), ElementsAre("adder.json [chips]", "adder.json", "adder.json",
                                                     "adder.json [work]", "-", "Clear recent files"));

    choose(menu->recentMenu, "Clear recent files");
    EXPECT_THAT(files->recentFiles(), IsEmpty());
    // The menu followed the list by itself; no retranslate() or new make() was needed.
    EXPECT_THAT(rows(*menu->recentMenu), ElementsAre("No recent files (off)"));
}

TEST_F(MenuBarTest, ARecentFileThatFailsToOpenLeavesTheList) {
    make();
    // One file is really written, the other is only a path in the same folder, so opening it must
    // fail. It is added first and therefore ends up second in the list.
    const std::string good = dir.file("good.json");
    ed().save(good);
    const std::string gone = dir.file("gone.json");
    files->addRecentFile(gone);
    files->addRecentFile(good);
    ASSERT_THAT(files->recentFiles(), ElementsAre(good, gone));

    // A declined discard question opens nothing and keeps the entry.
    ed().addComponent(editor::ComponentType::Nmos, {16.0f, 16.0f}, 0);
    // With unsaved changes, choosing a recent file asks before it opens anything.
    ed().markModified();
    choose(menu->recentMenu, "gone.json");
    ASSERT_NE(files->confirmation, nullptr);
    // done(0) declines the question and done(1), used below, accepts it.
    files->confirmation->done(0);
    EXPECT_THAT(files->recentFiles(), ElementsAre(good, gone));
    EXPECT_THAT(rows(*menu->recentMenu),
                ElementsAre("good.json [" + dir.path().filename().string() + "]",
                            "gone.json [" + dir.path().filename().string() + "]", "-", "Clear recent files"));

    // Accepted: the open fails and the entry goes, the menu with it.
    choose(menu->recentMenu, "gone.json");
    ASSERT_NE(files->confirmation, nullptr);
    files->confirmation->done(1);
    EXPECT_THAT(files->recentFiles(), ElementsAre(good));
    EXPECT_EQ(indexOf(*menu->recentMenu, "gone.json"), -1);
    // Left are "good.json", the separator and "Clear recent files".
    EXPECT_EQ(menu->recentMenu->items.size(), 3u);
}

// ---- languages

TEST_F(MenuBarTest, ChoosingALanguageRetranslatesEverything) {
    // Added before the bar is built, so this also shows that a new bar takes over a list that is
    // already there.
    files->addRecentFile("/srv/u/chips/adder.json");
    make();
    listenAsTheShell();
    // The name of a language comes from its own catalog, so "Deutsch" and "Test" read the same
    // whichever is in use; only the mark moves.
    EXPECT_THAT(rows(*menu->languageMenu), ElementsAre("   Deutsch", std::string(kBullet) + "Test"));
    // Hints and icons aren't translated, so they are kept here and compared after the change.
    const std::vector<std::string> hintsBefore = [&] {
        std::vector<std::string> out;
        for (const auto& item : editMenu()->items) out.push_back(item.shortcut);
        return out;
    }();
    const std::vector<std::string> viewIcons = icons(*viewMenu());

    // Nothing calls retranslate() directly here: the entry sets the language, I18n calls the
    // listener and the listener retranslates the bar.
    choose(menu->languageMenu, "   Deutsch");
    EXPECT_EQ(core::I18n::instance().language(), "de");
    EXPECT_THAT(titles(*menu->leftBar), ElementsAre("Datei", "Bearbeiten", "Werkzeuge", "Ansicht"));
    EXPECT_THAT(titles(*menu->rightBar), ElementsAre("Auswahl", "Hinzufügen", "Hilfe"));
    EXPECT_EQ(fileMenu()->items.at(0).text, "Neu");
    // A submenu's title and the text of the entry that opens it are stored separately, so both are
    // checked.
    EXPECT_EQ(fileMenu()->items.at(2).submenu->title, "Zuletzt geöffnet");
    EXPECT_EQ(fileMenu()->items.at(2).text, "Zuletzt geöffnet");
    EXPECT_EQ(viewMenu()->items.at(0).submenu->items.at(0).text, "Einpassen");
    EXPECT_THAT(rows(*menu->helpMenu), ElementsAre("Tastenkürzel", "Über Quorrel"));
    EXPECT_EQ(menu->modeSelector->itemText(0), "Bearbeiten");
    EXPECT_EQ(menu->modeSelector->itemText(1), "Simulieren");
    EXPECT_EQ(menu->modeSelector->itemText(2), "Lua-Simulation");
    // Renaming the selector's items must leave their icons in place.
    EXPECT_EQ(menu->modeSelector->itemIcon(2), "mode_lua_sim");
    EXPECT_EQ(menu->addMenu->items.size(), 10u) << "rebuilt, not appended";
    EXPECT_EQ(menu->addMenu->items.at(0).text, "PMOS-Transistor");
    EXPECT_THAT(rows(*menu->recentMenu), ElementsAre("adder.json [chips]", "-", "Liste leeren"));
    EXPECT_THAT(rows(*menu->languageMenu), ElementsAre(std::string(kBullet) + "Deutsch", "   Test"));
    std::vector<std::string> hintsAfter;
    for (const auto& item : editMenu()->items) hintsAfter.push_back(item.shortcut);
    EXPECT_EQ(hintsAfter, hintsBefore);
    EXPECT_EQ(icons(*viewMenu()), viewIcons);
}

TEST_F(MenuBarTest, ALanguageThatFailsToLoadKeepsTheMark) {
    // Works on copies, because "de.csv" is deleted below and the catalogs in the source tree must
    // stay.
    for (const char* code : {"en", "de"})
        core::writeFile(dir.file(std::string(code) + ".csv"),
                        core::readFile(kTestCatalogs + "/" + std::string(code) + ".csv"));
    ASSERT_TRUE(quorrel_test::ScopedCatalog::use(dir.path().string(), "en"));
    make();
    listenAsTheShell();
    // Deleted after the bar was built: the Language menu still lists German, and the failure comes
    // when it is chosen.
    std::filesystem::remove(dir.file("de.csv"));

    choose(menu->languageMenu, "   Deutsch");
    EXPECT_EQ(core::I18n::instance().language(), "en");
    EXPECT_THAT(kit.driver.log.errors, ElementsAre("could not load language de"));
    EXPECT_TRUE(reported());
    // The mark shows the language really in use, not the one picked last, so it stays on "Test".
    EXPECT_THAT(rows(*menu->languageMenu), ElementsAre("   Deutsch", std::string(kBullet) + "Test"));
    EXPECT_EQ(fileMenu()->title, "File");
}

TEST_F(MenuBarTest, NoCatalogsGiveOneDisabledEntry) {
    const test_support::TempDir empty;
    // Replaces the catalogs that the fixture's constructor loaded. It has to come before make(),
    // as the Language menu is filled when the bar is built.
    core::I18n::instance().loadFolder(empty.path().string());
    ASSERT_THAT(core::I18n::instance().languages(), IsEmpty());
    make();
    ASSERT_EQ(menu->languageMenu->items.size(), 1u);
    EXPECT_FALSE(menu->languageMenu->items[0].enabled);
    // Takes the expected text from the same lookup, so the test doesn't depend on what a key gives
    // without a catalog.
    EXPECT_EQ(menu->languageMenu->items[0].text, core::I18n::instance().lookup("edit.language_none"));
}

// ---- the Add menu

TEST_F(MenuBarTest, AddMenuListsThePaletteWithItsIcons) {
    make();
    EXPECT_THAT(rows(*menu->addMenu),
                ElementsAre("PMOS transistor", "NMOS transistor", "Vcc", "Pull-up", "Gnd", "Pull-down",
                            "Input", "Output", "Input/output", "Group"));
    EXPECT_THAT(icons(*menu->addMenu),
                ElementsAre("comp_pmos", "comp_nmos", "comp_vcc", "comp_pullup", "comp_gnd", "comp_pulldown",
                            "comp_input", "comp_output", "comp_io", "comp_group"));

    // The current catalog only: "de" has no text for nmos, "en" has.
    ASSERT_TRUE(core::I18n::instance().setLanguage("de"));
    // Called by hand, since this test adds no language listener.
    menu->retranslate();
    // With no German text the entry shows the plain name "nmos", not the "NMOS transistor" of the
    // English catalog.
    EXPECT_EQ(menu->addMenu->items.at(1).text, "nmos");
    EXPECT_EQ(menu->addMenu->items.at(0).text, "PMOS-Transistor");
}

TEST_F(MenuBarTest, AddingWhileSimulatingReturnsToEditingWithTheComponentTool) {
    make();
    ed().setSimulationMode(1);
    // The selector doesn't watch the editor; it takes over the mode when updateModeSelector() is
    // called.
    menu->updateModeSelector();
    ASSERT_EQ(menu->modeSelector->currentText(), "Simulate");
    // setSimulationMode() raises this number, as the selector test below shows. An unchanged value
    // after the choice means the mode was left without building the circuit again.
    const std::uint32_t generation = ed().circuitIndex.generation;

    choose(menu->addMenu, "NMOS transistor");
    EXPECT_EQ(ed().simulationMode, 0);
    // The palette has the order of the Add menu, so NMOS, its second entry, is index 1.
    EXPECT_EQ(ed().paletteIndex, 1u);
    EXPECT_EQ(ed().editTool, 4);
    EXPECT_EQ(ed().circuitIndex.generation, generation) << "no setSimulationMode";
    menu->updateModeSelector();
    EXPECT_EQ(menu->modeSelector->currentText(), "Edit");
    // The entry only records which tool is wanted; currentTool is exchanged in the next frame, so
    // its kind is checked after one.
    kit.driver.frame();
    ASSERT_NE(ed().currentTool, nullptr);
    EXPECT_EQ(ed().currentTool->kind(), editor::ToolKind::Component);
}

TEST_F(MenuBarTest, AddMenuPopsUpAtAPosition) {
    make();
    menu->popupAddMenu({120, 200});
    const auto popup = std::dynamic_pointer_cast<wy::ui::MenuPopup>(kit.ui().uiRoot().topPopup());
    ASSERT_NE(popup, nullptr);
    // The menu holds its popup weakly, so lock() gives the popup just while it exists. It must be
    // the very one on top of the root.
    EXPECT_EQ(menu->addMenu->shownPopup.lock(), popup);
    EXPECT_EQ(popup->pos, (wy::Pos{120, 200}));
}

// ---- the mode selector

TEST_F(MenuBarTest, SelectorCallsTheEditorOnlyOnAPick) {
    make();
    EXPECT_EQ(menu->modeSelector->count(), 3);
    EXPECT_EQ(menu->modeSelector->currentText(), "Edit");
    EXPECT_EQ(menu->modeSelector->itemIcon(0), "mode_edit");
    EXPECT_EQ(menu->modeSelector->itemIcon(1), "mode_simulate");
    EXPECT_EQ(menu->shownMode, 0);
    int activations = 0;
    // A second listener on the selector's signal, used to tell a pick by the user from a change
    // made by updateModeSelector().
    menu->modeSelector->activated.connect([&](int) { ++activations; });

    // A pick of the current mode runs it again: the circuit is built anew.
    menu->modeSelector->selectFromPopup(1);
    EXPECT_EQ(ed().simulationMode, 1);
    menu->updateModeSelector();
    const std::uint32_t generation = ed().circuitIndex.generation;
    menu->modeSelector->selectFromPopup(1);
    EXPECT_EQ(ed().circuitIndex.generation, generation + 1);
    EXPECT_EQ(activations, 2);

    // A mode changed elsewhere is shown without calling back.
    ed().setSimulationMode(2);
    const std::uint32_t afterKey = ed().circuitIndex.generation;
    menu->updateModeSelector();
    EXPECT_EQ(menu->modeSelector->currentIndex(), 2);
    EXPECT_EQ(menu->shownMode, 2);
    EXPECT_EQ(activations, 2);
    // Had the update gone back through setSimulationMode(), the circuit would have been built a
    // second time.
    EXPECT_EQ(ed().circuitIndex.generation, afterKey);

    // Outside 0 .. 2 the selector stays.
    ed().simulationMode = 7;
    menu->updateModeSelector();
    EXPECT_EQ(menu->modeSelector->currentIndex(), 2);
    EXPECT_EQ(menu->shownMode, 2);
}

// ---- the row

TEST_F(MenuBarTest, RowHoldsBarsSelectorAndStretch) {
    make();
    const auto& root = kit.ui().rootWidget();
    ASSERT_FALSE(root.children.empty());
    // The bar adds its row to the root widget's children when it is built, here as the last one.
    EXPECT_EQ(root.children.back(), menu->row);
    ASSERT_EQ(menu->row->children.size(), 4u);
    EXPECT_EQ(menu->row->children[0], menu->leftBar);
    EXPECT_EQ(menu->row->children[1], menu->modeSelector);
    EXPECT_EQ(menu->row->children[2], menu->rightBar);
    // Fixed height, so spare height in the window goes to the other widgets and not to the menu
    // row.
    EXPECT_EQ(menu->row->verticalPolicy, wy::ui::SizePolicy::Fixed);
    EXPECT_TRUE(menu->isVisible());

    kit.layout();
    EXPECT_GT(menu->height(), 0);
    EXPECT_EQ(menu->height(), menu->leftBar->size.height);
    EXPECT_EQ(menu->row->size.width, quorrel_test::PanelKit::kWidth);
    // Only the stretch takes spare width: the bars and the selector keep their hints.
    for (const auto& child : {menu->row->children[0], menu->row->children[1], menu->row->children[2]})
        EXPECT_EQ(child->size.width, child->sizeHint().width);
    // The fourth child is the stretch. Asking for more than a quarter of the window makes sure
    // there was spare width to hand out.
    EXPECT_GT(menu->row->children[3]->size.width, quorrel_test::PanelKit::kWidth / 4);
}

TEST_F(MenuBarTest, HidingTheRowCollapsesItOnce) {
    make();
    kit.layout();
    wy::ui::UiRoot& root = kit.ui().uiRoot();
    // Cleared by hand before each call, so that afterwards the flag tells whether this one call
    // asked for a layout.
    root.layoutPending = false;
    menu->setVisible(true);
    EXPECT_FALSE(root.layoutPending) << "no change";

    menu->setVisible(false);
    EXPECT_TRUE(root.layoutPending);
    root.layoutPending = false;
    menu->setVisible(false);
    EXPECT_FALSE(root.layoutPending) << "the second call changes nothing";
    EXPECT_FALSE(menu->isVisible());

    kit.layout();
    // The size drops to zero at the layout, not in setVisible(), hence the layout first.
    EXPECT_EQ(menu->row->size, (wy::Size{0, 0}));
    // A point that lies in the left bar while the row is shown; hidden, the row must catch no
    // mouse events.
    EXPECT_EQ(menu->row->childAt({10, 5}), nullptr);
    std::vector<wy::ui::Widget*> chain;
    // A hidden row must not be reached with the Tab key either.
    menu->row->collectFocusChain(chain);
    EXPECT_THAT(chain, IsEmpty());

    menu->setVisible(true);
    EXPECT_TRUE(root.layoutPending);
    kit.layout();
    EXPECT_GT(menu->row->size.height, 0);
}

// ---- what the entries do

TEST_F(MenuBarTest, UndoDropsTheMoveInFlightThenStepsBack) {
    make();
    // The document as text serves as a picture of the state, to be compared after the undo and the
    // redo.
    const std::string empty = ed().documentText("");
    // Leaves exactly one finished step in the history, the one that Undo is expected to take back.
    editor::recordedStep(ed(), "add", [&] { ed().addComponent(editor::ComponentType::Nmos, {16, 16}, 0); });
    const std::string drawn = ed().documentText("");
    ASSERT_NE(drawn, empty);
    // A move in flight holds an open record of its own.
    for (auto& c : ed().current->components) c.selected = c.valid();
    ed().editOps.beginMove(0, false);
    ASSERT_NE(ed().editOps.state, 0);

    choose(editMenu(), "Undo");
    EXPECT_EQ(ed().editOps.state, 0);
    // Dropping the move must also close its record; a history with an open record would mix the
    // move into what follows.
    EXPECT_FALSE(ed().history.open);
    EXPECT_EQ(ed().documentText(""), empty) << "the drawing's own step was undone, not the move";
    // Redo brings the component back, so the dropped move left nothing in the history that would
    // stand in the way.
    choose(editMenu(), "Redo");
    EXPECT_EQ(ed().documentText(""), drawn);
}

TEST_F(MenuBarTest, CopyUsesTheSnappedCursor) {
    quorrel_test::MemoryClipboard clipboard;
    ed().clipboard = &clipboard;
    make();
    ed().addComponent(editor::ComponentType::Nmos, {16, 16}, 0);
    for (auto& c : ed().current->components) c.selected = c.valid();
    // Off the grid on purpose: snapped to the nearest point, 21 goes down to 16 and 9 goes up to
    // 16, which gives the origin (16, 16).
    ed().cursor_pos = {21.0f, 9.0f};

    choose(editMenu(), "Copy");
    // Kept as a copy, because the two direct calls below write to the same clipboard.
    const std::string copied = clipboard.text;
    ASSERT_FALSE(copied.empty());
    ed().copyToClipboard({16.0f, 16.0f});
    EXPECT_EQ(copied, clipboard.text) << "the origin is the cursor snapped to the grid";
    // The cross-check: with the raw cursor as origin the text differs, so the match above really
    // depends on the snapping.
    ed().copyToClipboard({21.0f, 9.0f});
    EXPECT_NE(copied, clipboard.text);
    // The clipboard is a local of this test and is gone before the kit's editor, which must not
    // keep a pointer to it.
    ed().clipboard = nullptr;
}

TEST_F(MenuBarTest, SelectEntriesActOnTheCurrentTool) {
    make();
    ed().addComponent(editor::ComponentType::Nmos, {16, 16}, 0);
    ed().addComponent(editor::ComponentType::Pmos, {64, 16}, 0);
    // Counts valid components alone, since the list can hold slots that are no longer in use.
    const auto selected = [&] {
        int n = 0;
        for (const auto& c : ed().current->components) n += c.valid() && c.selected ? 1 : 0;
        return n;
    };
    // The first frame creates the current tool, and these entries act through it.
    kit.driver.frame();
    ASSERT_NE(ed().currentTool, nullptr);
    choose(selectMenu(), "All");
    EXPECT_EQ(selected(), 2);
    choose(selectMenu(), "None");
    EXPECT_EQ(selected(), 0);
    // Set directly and so not a step of its own. One of two selected makes the inversion visible:
    // the flag has to move from the first component to the second.
    ed().current->components.at(0).selected = true;
    choose(selectMenu(), "Invert");
    EXPECT_EQ(selected(), 1);
    EXPECT_TRUE(ed().current->components.at(1).selected);

    // Each a step of its own: undoing them all gives back the flags of the start.
    EXPECT_EQ(ed().history.entryName(0), "select all");
    EXPECT_EQ(ed().history.entryName(1), "select none");
    EXPECT_EQ(ed().history.entryName(2), "invert selection");
    while (ed().history.position > 0) ed().history.undo();
    EXPECT_EQ(selected(), 0);
    ed().history.redo();
    // One step forward is "select all", so both are selected; the loop below then goes to the end,
    // where the inversion left one.
    EXPECT_EQ(selected(), 2);
    while (ed().history.position < ed().history.entries.size()) ed().history.redo();
    EXPECT_EQ(selected(), 1);

    // Without a tool the three entries must do nothing, so the one selected component stays the
    // only one.
    ed().currentTool.reset();
    for (const char* entry : {"All", "None", "Invert"}) {
        choose(selectMenu(), entry);
        EXPECT_EQ(selected(), 1) << entry;
    }
}

TEST_F(MenuBarTest, GroupSelectionAsksForTheEditTool) {
    make();
    ed().setEditTool(3);
    // Lets the frame put the wire tool in place, so the entry starts from a tool other than the
    // edit tool.
    kit.driver.frame();
    ASSERT_EQ(ed().currentTool->kind(), editor::ToolKind::Wire);
    choose(editMenu(), "Group selection");
    // No frame runs after the choice, so this checks the request itself: tool 0 is asked for and 3
    // is remembered as the one before.
    EXPECT_EQ(ed().editTool, 0);
    EXPECT_EQ(ed().previousEditTool, 3);
}

TEST_F(MenuBarTest, ViewTogglesFlipTheirFlags) {
    make();
    struct Case {
        const char* entry;
        // Returns a reference, so reading it after a choice gives the editor's current value. The
        // lambdas spell out bool& because they would otherwise return a copy.
        std::function<bool&()> flag;
    };
    const std::vector<Case> cases = {
        {"Background grid", [&]() -> bool& { return ed().settings.background_grid; }},
        {"Component text", [&]() -> bool& { return ed().showComponentText; }},
        {"Component index", [&]() -> bool& { return ed().showComponentIds; }},
        {"Net names", [&]() -> bool& { return ed().showNetText; }},
        {"Net highlight", [&]() -> bool& { return ed().netHover; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const bool before = c.flag();
        choose(viewMenu(), c.entry);
        EXPECT_EQ(c.flag(), !before);
        // The second choice puts the flag back, so the cases don't affect one another or the part
        // below.
        choose(viewMenu(), c.entry);
        EXPECT_EQ(c.flag(), before);
    }

    // The highlight shown now goes with the switch.
    ed().netValid = true;
    ed().netName = "clk";
    ed().netSegments = {true, false};
    ed().netSegmentCount = 1;
    choose(viewMenu(), "Net highlight");
    EXPECT_FALSE(ed().netHover);
    EXPECT_FALSE(ed().netValid);
    EXPECT_EQ(ed().netName, "");
    EXPECT_THAT(ed().netSegments, IsEmpty());
    EXPECT_EQ(ed().netSegmentCount, 0u);
}

TEST_F(MenuBarTest, PreferencesWriteTheSettingsCopyAndApplyTheHistoryLimits) {
    make();
    // Differs from the saved setting on purpose: the field must start from the saved 1.0, shown as
    // 100 percent, and not from the 1.5 in effect.
    menu->uiScaleInEffect = 1.5f;
    ed().settings.ui_scale = 1.0f;
    choose(editMenu(), "Preferences...");
    const auto dialog = topWindow<editor::FormDialog>();
    ASSERT_NE(dialog, nullptr);
    // Finds a field by its row in the form: 0 is the scale, 1 the note below it, 5 the step limit.
    // A row added to the dialog shifts these numbers.
    const auto field = [&](std::size_t row) { return dialog->form->rows.at(row).field; };
    const auto scale = std::dynamic_pointer_cast<wy::ui::SpinBox>(field(0));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->value, 100);
    scale->setValue(125);
    // The step limit: 2 records.
    const auto steps = std::dynamic_pointer_cast<wy::ui::SpinBox>(field(5));
    ASSERT_NE(steps, nullptr);
    steps->setValue(2);
    // Four steps are recorded while the dialog is open. That all four are still there shows that
    // the limit typed in has no effect yet.
    for (int i = 0; i < 4; ++i)
        editor::recordedStep(ed(), "add", [&] {
            ed().addComponent(editor::ComponentType::Nmos, {16.0f * static_cast<float>(i), 0}, 0);
        });
    ASSERT_EQ(ed().history.entries.size(), 4u);

    // The first button of the row accepts the dialog. Only then are the fields written to the
    // settings, 125 percent as 1.25.
    std::dynamic_pointer_cast<wy::ui::PushButton>(dialog->buttons->children.at(0))->clicked.emit();
    EXPECT_FLOAT_EQ(ed().settings.ui_scale, 1.25f);
    EXPECT_EQ(ed().settings.undo_history_limit, 2u);
    // The limit works at once on what is already there: four steps are cut to two without waiting
    // for the next one.
    EXPECT_EQ(ed().history.entries.size(), 2u) << "the limits applied";
}

// A scale saved during the run applies at the next start; the note under the field says so and names
// no command line that was not given.
TEST_F(MenuBarTest, AScaleSavedDuringTheRunIsNotCalledACommandLineScale) {
    make();
    // Saves 150 percent, opens the dialog again and returns the note it then shows. The start
    // values are set on each run because the run before has saved 1.5.
    const auto noteAfterSaving = [&](bool fromCommandLine) {
        menu->uiScaleInEffect = 1.0f;
        menu->uiScaleFromCommandLine = fromCommandLine;
        ed().settings.ui_scale = 1.0f;
        choose(editMenu(), "Preferences...");
        auto dialog = topWindow<editor::FormDialog>();
        std::dynamic_pointer_cast<wy::ui::SpinBox>(dialog->form->rows.at(0).field)->setValue(150);
        std::dynamic_pointer_cast<wy::ui::PushButton>(dialog->buttons->children.at(0))->clicked.emit();
        EXPECT_FLOAT_EQ(ed().settings.ui_scale, 1.5f);
        choose(editMenu(), "Preferences...");
        dialog = topWindow<editor::FormDialog>();
        const auto note = std::dynamic_pointer_cast<wy::ui::Label>(dialog->form->rows.at(1).field);
        // Makes sure that row 1 really is the note, before its text is compared.
        EXPECT_EQ(note->objectName, "settings_note");
        const std::string text = note->text;
        // Closes the second dialog, so the next run starts without a window left over.
        dialog->done(0);
        return text;
    };
    // The note names the 100 percent in effect, not the 150 just saved. What differs between the
    // two runs is whether that scale came from the command line.
    EXPECT_EQ(noteAfterSaving(false), core::tr("settings.ui_scale_kept", "100 %"));
    EXPECT_EQ(noteAfterSaving(true), core::tr("settings.ui_scale_overridden", "100 %"));
}

TEST_F(MenuBarTest, EntriesThatOpenAWindow) {
    make();
    struct Case {
        const char* name;
        // A function rather than a pointer, so the menu is looked up when its case runs.
        std::function<MenuPtr()> menu;
        const char* entry;
    };
    const std::vector<Case> cases = {
        {"keyboard shortcuts", [&] { return menu->helpMenu; }, "Keyboard shortcuts"},
        {"about", [&] { return menu->helpMenu; }, "About Quorrel"},
        {"find by index", [&] { return toolsMenu(); }, "Find component by index..."},
        {"find by name", [&] { return toolsMenu(); }, "Find component by name..."},
        {"open", [&] { return fileMenu(); }, "Open..."},
        {"import", [&] { return fileMenu()->items.at(8).submenu; }, "Netlist..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = kit.ui().uiRoot().items.size();
        choose(c.menu(), c.entry);
        // One window more, no less and no more: the entry opened something and didn't open it
        // twice.
        EXPECT_EQ(kit.ui().uiRoot().items.size(), before + 1);
        const auto window = topWindow<wy::ui::Widget>();
        ASSERT_NE(window, nullptr);
        // Closed again, so the next case counts from the same number and finds its own window on
        // top.
        kit.ui().uiRoot().removeWindow(window.get());
    }
}

// ---- icons and lifetime

TEST_F(MenuBarTest, EveryIconNameIsInTheShippedShapes) {
    make();
    wy::IconLibrary& library = kit.ui().skin().icons;
    // Loads the shape files that the program ships with instead of test data, so a name missing
    // there is noticed here. No messages means that both were read without complaint.
    for (const char* file : {"tools.shape", "components.shape"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(library.loadFile(kShapes + file, {24, 24}));
        EXPECT_THAT(library.messages(), IsEmpty());
    }
    std::set<std::string> names;
    for (const MenuPtr& m : menu->leftBar->menus) collectIcons(*m, names);
    for (const MenuPtr& m : menu->rightBar->menus) collectIcons(*m, names);
    // The mode selector is a combo box and not a menu, so its icons are collected separately.
    for (int i = 0; i < menu->modeSelector->count(); ++i) names.insert(menu->modeSelector->itemIcon(i));
    // Different names: 6 from File, 9 from View, 10 from Add and 3 from the mode selector; the
    // other menus add no new one. The number also guards the loop below, which would pass on an
    // empty set. It changes when an entry gets a new icon.
    EXPECT_EQ(names.size(), 28u);
    for (const std::string& name : names) EXPECT_TRUE(library.contains(name)) << name;
}

TEST_F(MenuBarTest, DestructionUnhooksItsOwnRecentListenerOnly) {
    make();
    // The bar hooks itself into the file commands when it is built, to keep the recent-files menu
    // up to date.
    ASSERT_TRUE(files->recentFilesChanged);
    menu.reset();
    // FileCommands outlives the bar, so a hook left behind would call into a destroyed object at
    // the next change of the list.
    EXPECT_FALSE(files->recentFilesChanged);
    files->addRecentFile("/a/b.json"); // nothing to call

    make();
    int foreign = 0;
    // Takes the place of the bar's own hook. The destructor has to notice that the hook is no
    // longer its own and leave it, so the next added file still reaches it, once.
    files->recentFilesChanged = [&] { ++foreign; };
    menu.reset();
    ASSERT_TRUE(files->recentFilesChanged);
    files->addRecentFile("/a/c.json");
    EXPECT_EQ(foreign, 1);
}

} // namespace
