// The menu bar's construction and its changing menus, the netlist and Verilog commands, their message
// boxes, and the check, compute source/drain and paste actions.
#include "main_menu_bar.h"

#include "about_dialog.h"
#include "chrome_row.h"
#include "component_tool.h"
#include "conversion_reports.h"
#include "editor.h"
#include "file_commands.h"
#include "keymap_dialog.h"
#include "message_dialog.h"
#include "recorded_edit.h"
#include "settings_dialog.h"

#include "core/files.h"
#include "core/i18n.h"
#include "editor/elements.h"
#include "editor/history.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"
#include "editor/verilog.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"
#include "uikit/wyui_runtime.h"
#include "wyui/combo_box.h"
#include "wyui/menu.h"
#include "wyui/menu_bar.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace editor {

namespace {

// Covers every context, the group definitions and the trace layers.
constexpr std::uint32_t kWholeWorkspace = 1;
constexpr const char* kReportButton = "OK";

// The editor may have no log. This helper and the next then drop the line, so the commands below
// write their outcomes without checking.
void event(Editor& editor, const std::string& line) {
    if (editor.log) editor.log->event(line);
}

void error(Editor& editor, const std::string& line) {
    if (editor.log) editor.log->error(line);
}

void events(Editor& editor, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) event(editor, line);
}

// The edit-mode tool holds its hover read-out back for a while, so the report stays the last line.
void reportNow(Editor& editor) {
    editor.lastReportTime = std::chrono::system_clock::now();
}

// Runs the body; a standard exception becomes "<what> failed: <text>" and a report.
void guarded(Editor& editor, const std::string& what, const std::function<void()>& body) {
    // Catches only std::exception and what derives from it; anything else passes on to the caller.
    // Changes the body made before it threw stay, unless the body itself takes them back.
    try {
        body();
    } catch (const std::exception& e) {
        error(editor, what + " failed: " + e.what());
        reportNow(editor);
    }
}

// The product name the About entry carries.
constexpr const char* kProductName = "Quorrel";
// Marks the current language in the language menu; the others get blanks of about its width.
constexpr const char* kCurrentLanguageMark = "\xE2\x80\xA2 ";
constexpr const char* kOtherLanguageMark = "   ";
// The component sub-tool of the edit mode.
constexpr int kComponentSubTool = 4;

// The selector's items in order: the editor mode, the catalog key and the icon.
struct ModeItem {
    int mode;
    const char* key;
    const char* icon;
};
// The activated handler goes from index to mode through this table, but updateModeSelector uses
// the mode as the index directly. Each mode therefore has to equal its position: mode 1 must stay
// in slot 1. A new mode goes at the end with the next number.
constexpr std::array<ModeItem, 3> kModes{{
    {0, "mode.edit", "mode_edit"},
    {1, "mode.simulate", "mode_simulate"},
    {2, "mode.lua_sim", "mode_lua_sim"},
}};

std::string text(const std::string& key) {
    return core::I18n::instance().lookup(key);
}

std::string aboutText() {
    return core::tr("help.about", kProductName);
}

// The part after the last '/' or '\\'; the whole text when it has neither.
std::string lastPart(const std::string& path) {
    // "/home/chips/inv.json" gives "inv.json". A path that ends in a slash, such as "a/b/", gives
    // an empty string.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of the folder that holds the file; empty for a bare name and for a file in the root ("/a").
std::string folderHint(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    // "/home/chips/inv.json" is cut to "/home/chips" and gives "chips"; "chips/inv.json" gives
    // "chips" too. For "/a" the slash is at 0 and nothing would be left to name.
    if (slash == std::string::npos || slash == 0) return {};
    return lastPart(path.substr(0, slash));
}

// The file commands hold this listener; the destructor recognises its own by type and owner.
struct RecentListener {
    // A named type instead of a lambda, because std::function::target finds a stored callable only
    // by its exact type. The pointer is borrowed, so the bar has to take the listener away before
    // it goes.
    MainMenuBar* owner;
    void operator()() const { owner->rebuildRecentMenu(); }
};

} // namespace

void recordedStep(Editor& editor, const std::string& name, const std::function<void()>& operation) {
    // The record opens only when the history may record and none is open, and closes what it opened
    // when it leaves, also by an exception; a group level's ports changed by the step (a paste or an
    // import inside a group) take every placement's pins along in the same step.
    const RecordedEdit edit(editor, name, kWholeWorkspace);
    // Runs while the record above is alive. The record closes when the function is left, so
    // whatever the operation changes falls into one undo step.
    operation();
}

// ---- the actions

std::function<void()> checkLayersAction(Editor& editor, LayerCheck check) {
    // The returned action keeps a reference to the editor, which therefore has to outlive every
    // menu entry made from it. The check is moved in and used again at each click.
    return [&editor, check = std::move(check)] {
        guarded(editor, "check layers", [&] {
            // A check passed in replaces the editor's own; an empty one falls back to
            // editor.checkLayers().
            const std::vector<LayerIssue> issues = check ? check(editor) : editor.checkLayers();
            // Without issues the action ends after one line and leaves the report time alone, so
            // the hover read-out is not held back for it.
            if (issues.empty()) return event(editor, "Layers: nothing to report");
            events(editor, layerReportLines(issues));
            reportNow(editor);
        });
    };
}

std::function<void()> checkJunctionsAction(Editor& editor, JunctionCheck check) {
    return [&editor, check = std::move(check)] {
        guarded(editor, "check junctions", [&] {
            const std::vector<JunctionIssue> issues = check ? check(editor) : editor.checkJunctions();
            // There is no early return for an empty list here: the lines come from
            // junctionReportLines in either case, and the report time is always set.
            events(editor, junctionReportLines(issues));
            reportNow(editor);
        });
    };
}

std::function<void()> computeSourceDrainAction(Editor& editor) {
    return [&editor] {
        // The guard lies outside the step, so when the computation throws, the record is closed
        // first on the way out and the error line is written after that.
        guarded(editor, "compute source/drain",
                [&] { recordedStep(editor, "compute source/drain", [&] { editor.computeSourceDrain(); }); });
    };
}

std::function<void()> pasteAction(Editor& editor) {
    return [&editor] {
        guarded(editor, "paste", [&] {
            // Outside the step: undoing the paste leaves nothing selected.
            if (editor.currentTool) {
                editor.currentTool->verticesSelectAll(false);
                editor.currentTool->componentsSelectAll(false);
            }
            // The cursor is read when the action runs, not when the menu is built, and is snapped
            // to the grid first. If the paste throws, the guard takes over and the move below is
            // not started.
            recordedStep(editor, "paste",
                         [&] { editor.pasteFromClipboard(editor.snapToGrid(editor.cursor_pos)); });
            // A grab after the paste's step, so that the drop is a step ("move") of its own, as with
            // Ctrl+V: the pasted elements follow the cursor until the edit tool ends the move.
            editor.editOps.beginMove(0, 0);
        });
    };
}

// ---- the menu bar

MainMenuBar::MainMenuBar(uikit::WyuiRuntime& runtime_, Editor& editor_, FileCommands& fileCommands_,
                         Callback onQuit, Callback onToggleFullscreen, Callback onToggleNets,
                         Callback onToggleLayers, Callback onToggleHistory, Callback onToggleConsole,
                         Callback onToggleAnalyzer, Callback onToggleSignals, Callback onToggleOutput,
                         Callback onAnalyzerFullscreen, Callback onSimulationFullscreen)
    : leftBar(std::make_shared<wy::ui::MenuBar>()), rightBar(std::make_shared<wy::ui::MenuBar>()),
      modeSelector(std::make_shared<wy::ui::ComboBox>()), editor(&editor_), fileCommands(&fileCommands_),
      runtime(&runtime_) {
    // The order of the calls is the order of the menus: file, edit, tools and view on the left
    // bar, select, add and help on the right. The add menu has to be made before buildAddMenu,
    // which returns at once without it. Callbacks are moved on, so they are no longer usable in
    // this constructor afterwards.
    buildFileMenu(std::move(onQuit));
    buildEditMenu();
    buildSelectMenu();
    addMenu = addTopMenu(*rightBar, "menu.add");
    buildAddMenu();
    buildToolsMenu();
    buildViewMenu(std::move(onToggleFullscreen), std::move(onToggleNets), std::move(onToggleLayers),
                  std::move(onToggleHistory), std::move(onToggleConsole), std::move(onToggleAnalyzer),
                  std::move(onToggleSignals), std::move(onToggleOutput), std::move(onAnalyzerFullscreen),
                  std::move(onSimulationFullscreen));
    buildHelpMenu();
    buildModeSelector();
    buildRow();
    // Comes last because buildModeSelector starts at index 0; this lets the selector follow an
    // editor that is already in another mode.
    updateModeSelector();
}

MainMenuBar::~MainMenuBar() {
    // The file commands may outlive the menu: a listener left behind would call into a freed object.
    if (fileCommands == nullptr) return;
    // target returns null for an empty callback and for one of another type, so a listener set by
    // somebody else stays in place. The owner test does the same for one that belongs to another
    // menu bar.
    const RecentListener* listener = fileCommands->recentFilesChanged.target<RecentListener>();
    if (listener != nullptr && listener->owner == this) fileCommands->recentFilesChanged = nullptr;
}

// ---- construction

std::shared_ptr<wy::ui::Menu> MainMenuBar::addTopMenu(wy::ui::MenuBar& bar, const std::string& key) {
    std::shared_ptr<wy::ui::Menu> menu = bar.addMenu(text(key));
    // The record ties the menu to its catalog key. A top menu added without one would keep the
    // title of the language it was built in.
    menuRecords.push_back({menu, key});
    return menu;
}

std::shared_ptr<wy::ui::Menu> MainMenuBar::addSubmenu(const std::shared_ptr<wy::ui::Menu>& parent,
                                                      const std::string& key, const std::string& icon) {
    // Read before the entry is added, so it is the position the entry gets: with three items
    // present the index is 3. retranslate finds entries by this position alone, so a menu with
    // recorded entries may grow at its end, but nothing may be inserted before them or removed.
    const int index = static_cast<int>(parent->items.size());
    std::shared_ptr<wy::ui::Menu> submenu = parent->addMenu(text(key));
    if (!icon.empty()) parent->items.back().icon = icon;
    // A submenu needs two records, since its key is shown twice: as the text of the parent's entry
    // and as the submenu's own title.
    itemRecords.push_back({parent, index, key});
    menuRecords.push_back({submenu, key});
    return submenu;
}

void MainMenuBar::addTranslatedAction(const std::shared_ptr<wy::ui::Menu>& menu, const std::string& key,
                                      Callback callback, const std::string& shortcut) {
    // Taken from the list itself instead of being counted along, so it is right whether or not a
    // separator takes up a slot.
    const int index = static_cast<int>(menu->items.size());
    menu->addAction(text(key), std::move(callback), shortcut);
    itemRecords.push_back({menu, index, key});
}

void MainMenuBar::addTranslatedAction(const std::shared_ptr<wy::ui::Menu>& menu, const std::string& icon,
                                      const std::string& key, Callback callback,
                                      const std::string& shortcut) {
    // The icon is put on the last item, so nothing may be added to the menu between these two
    // lines. The calls in this class pass four arguments without an icon and five with one, which
    // picks the overload.
    addTranslatedAction(menu, key, std::move(callback), shortcut);
    menu->items.back().icon = icon;
}

void MainMenuBar::buildFileMenu(Callback onQuit) {
    // The entries copy this plain pointer, so the file commands have to live for as long as an
    // entry can be clicked.
    FileCommands* files = fileCommands;
    const std::shared_ptr<wy::ui::Menu> file = addTopMenu(*leftBar, "menu.file");
    // Ctrl+N, Ctrl+O, Ctrl+S and Ctrl+Shift+S are the keys FileCommands::update answers to, so the
    // hints given here have to change together with the handling there.
    addTranslatedAction(
        file, "file_new", "file.new", [files] { files->newDocument(); }, "Ctrl+N");
    addTranslatedAction(
        file, "folder", "file.open", [files] { files->open(); }, "Ctrl+O");
    recentMenu = addSubmenu(file, "file.open_recent", "");
    // The field holds one callable, so this replaces a listener set before. The first fill below
    // is called directly, as installing the listener does not run it.
    files->recentFilesChanged = RecentListener{this};
    rebuildRecentMenu();
    file->addSeparator();
    // Save, save as and save copy pass an empty completion: the file commands report the outcome
    // themselves and the menu has nothing to do afterwards.
    addTranslatedAction(
        file, "file_save", "file.save", [files] { files->save({}); }, "Ctrl+S");
    addTranslatedAction(
        file, "file.save_as", [files] { files->saveAs({}); }, "Ctrl+Shift+S");
    addTranslatedAction(
        file, "file.save_copy", [files] { files->saveCopy({}); }, "");
    file->addSeparator();
    const std::shared_ptr<wy::ui::Menu> import = addSubmenu(file, "file.import", "file_import");
    // The import and export entries capture the bar itself, because the commands are its members
    // and keep their message box in it. The other file entries need only the file commands or the
    // editor.
    addTranslatedAction(
        import, "file.import_netlist", [this] { importNetlistCommand(*editor, *fileCommands); }, "");
    const std::shared_ptr<wy::ui::Menu> exports = addSubmenu(file, "file.export", "file_export");
    addTranslatedAction(
        exports, "file.export_netlist", [this] { exportNetlistCommand(*editor, *fileCommands); }, "");
    addTranslatedAction(
        exports, "file.export_verilog", [this] { exportVerilogCommand(*editor, *fileCommands); }, "");
    file->addSeparator();
    Editor* ed = editor;
    addTranslatedAction(
        file, "file.choose_sim_script", [ed] { ed->askScriptFile({}); }, "");
    // Without a quit callback the menu ends here, so no separator is left hanging at its end.
    if (!onQuit) return;
    file->addSeparator();
    addTranslatedAction(file, "quit", "file.quit", std::move(onQuit), "Ctrl+Q");
}

void MainMenuBar::buildEditMenu() {
    Editor* ed = editor;
    const std::shared_ptr<wy::ui::Menu> edit = addTopMenu(*leftBar, "menu.edit");
    // The edit operation in flight is dropped before the history steps, as the keys do.
    addTranslatedAction(
        edit, "edit.undo",
        [ed] {
            guarded(*ed, "undo", [ed] {
                ed->editOps.reset();
                ed->history.undo();
            });
        },
        "Ctrl Z");
    addTranslatedAction(
        edit, "edit.redo",
        [ed] {
            guarded(*ed, "redo", [ed] {
                ed->editOps.reset();
                ed->history.redo();
            });
        },
        "Ctrl Shift Z");
    edit->addSeparator();
    addTranslatedAction(
        edit, "edit.copy", [ed] { ed->copyToClipboard(ed->snapToGrid(ed->cursor_pos)); }, "Ctrl C");
    addTranslatedAction(edit, "edit.paste", pasteAction(*ed), "Ctrl V");
    edit->addSeparator();
    // The edit sub-tool takes over on the next frame; until then the current tool groups, and only the
    // edit-mode tool does anything.
    addTranslatedAction(
        edit, "edit.group_selection",
        [ed] {
            guarded(*ed, "group selection", [ed] {
                ed->setEditTool(0);
                if (ed->currentTool) ed->currentTool->groupSelection();
            });
        },
        "N");
    edit->addSeparator();
    languageMenu = addSubmenu(edit, "edit.language", "");
    // The language entries get no item records. retranslate fills the whole submenu anew, which
    // also moves the mark to the current language.
    rebuildLanguageMenu();
    edit->addSeparator();
    addTranslatedAction(
        edit, "edit.preferences", [this] { openPreferences(); }, "Ctrl ,");
}

void MainMenuBar::buildSelectMenu() {
    Editor* ed = editor;
    const std::shared_ptr<wy::ui::Menu> select = addTopMenu(*rightBar, "menu.select");
    // Each change of the selection is a step of its own, as the keys named in the hints make it.
    addTranslatedAction(
        select, "select.all",
        [ed] {
            // The tool is looked up at each click, since it can change after the menu was built.
            // Without one the three selection entries do nothing.
            if (ed->currentTool) ed->editOps.selectAll(true);
        },
        "A");
    addTranslatedAction(
        select, "select.none",
        [ed] {
            if (ed->currentTool) ed->editOps.selectAll(false);
        },
        "Alt A");
    addTranslatedAction(
        select, "select.invert",
        [ed] {
            if (ed->currentTool) ed->editOps.invertSelection();
        },
        "Ctrl I");
}

void MainMenuBar::buildToolsMenu() {
    Editor* ed = editor;
    const std::shared_ptr<wy::ui::Menu> tools = addTopMenu(*leftBar, "menu.tools");
    addTranslatedAction(
        tools, "tools.find_by_id", [ed] { ed->askFindComponentByID(); }, "");
    addTranslatedAction(
        tools, "tools.find_by_name", [ed] { ed->askFindComponentByName(""); }, "");
    tools->addSeparator();
    addTranslatedAction(tools, "tools.compute_source_drain", computeSourceDrainAction(*ed), "");
    addTranslatedAction(tools, "tools.check_layers", checkLayersAction(*ed), "");
    addTranslatedAction(tools, "tools.check_junctions", checkJunctionsAction(*ed), "");
}

void MainMenuBar::buildViewMenu(Callback onToggleFullscreen, Callback onToggleNets, Callback onToggleLayers,
                                Callback onToggleHistory, Callback onToggleConsole, Callback onToggleAnalyzer,
                                Callback onToggleSignals, Callback onToggleOutput,
                                Callback onAnalyzerFullscreen, Callback onSimulationFullscreen) {
    Editor* ed = editor;
    const std::shared_ptr<wy::ui::Menu> view = addTopMenu(*leftBar, "menu.view");

    const std::shared_ptr<wy::ui::Menu> navigation = addSubmenu(view, "view.navigation", "view_navigation");
    addTranslatedAction(
        navigation, "view.fit_to_view", [ed] { ed->fitToView(); }, "Num /");
    addTranslatedAction(
        navigation, "view.centre_on_origin", [ed] { ed->centreOnOrigin(); }, "Shift+C");
    navigation->addSeparator();
    addTranslatedAction(
        navigation, "view.zoom_in", [ed] { ed->zoomStep(true); }, "Num +");
    addTranslatedAction(
        navigation, "view.zoom_out", [ed] { ed->zoomStep(false); }, "Num -");
    addTranslatedAction(
        navigation, "view.zoom_region", [ed] { ed->beginZoomRegion(); }, "Shift+B");
    navigation->addSeparator();
    // The arguments are directions, not distances: -1 and 1 in x are left and right, and -1 in y
    // is up. The length of a step is left to panStep.
    addTranslatedAction(
        navigation, "view.pan_left", [ed] { ed->panStep(-1, 0); }, "Left");
    addTranslatedAction(
        navigation, "view.pan_right", [ed] { ed->panStep(1, 0); }, "Right");
    addTranslatedAction(
        navigation, "view.pan_up", [ed] { ed->panStep(0, -1); }, "Up");
    addTranslatedAction(
        navigation, "view.pan_down", [ed] { ed->panStep(0, 1); }, "Down");

    view->addSeparator();
    // The grid flag belongs to the settings, so it is kept with the copy the shell saves at exit.
    // The text, id and net text flags below are fields of the editor itself.
    addTranslatedAction(
        view, "grid", "view.toggle_background_grid",
        [ed] { ed->settings.background_grid = !ed->settings.background_grid; }, "");
    view->addSeparator();
    addTranslatedAction(
        view, "text", "view.toggle_component_text", [ed] { ed->showComponentText = !ed->showComponentText; },
        "Num .");
    addTranslatedAction(
        view, "view.toggle_component_id", [ed] { ed->showComponentIds = !ed->showComponentIds; }, "Num *");
    addTranslatedAction(
        view, "view.toggle_net_text", [ed] { ed->showNetText = !ed->showNetText; }, "");

    // A callback the shell does not give leaves its entry out, and a separator goes with its group.
    const auto optional = [this, &view](const char* icon, const char* key, Callback& callback,
                                        const char* shortcut) {
        if (!callback) return;
        // An empty icon string picks the overload without an icon, so the entry's icon is left
        // untouched.
        if (*icon != '\0') {
            addTranslatedAction(view, icon, key, std::move(callback), shortcut);
        } else {
            addTranslatedAction(view, key, std::move(callback), shortcut);
        }
    };
    // The test has to come before the calls it stands for: optional moves a callback out, and a
    // moved-from std::function can no longer be relied on to tell whether one was given. The same
    // holds for the analyzer group below.
    if (onToggleLayers || onToggleNets || onToggleHistory || onToggleConsole) view->addSeparator();
    optional("layers", "view.layers", onToggleLayers, "");
    optional("nets", "view.nets", onToggleNets, "");
    optional("history", "view.history", onToggleHistory, "");
    optional("console", "view.console", onToggleConsole, "`");
    if (onToggleAnalyzer || onToggleSignals || onToggleOutput) view->addSeparator();
    optional("analyzer", "view.analyzer", onToggleAnalyzer, "");
    optional("", "view.signals", onToggleSignals, "");
    optional("", "view.output", onToggleOutput, "");
    optional("", "view.analyzer_fullscreen", onAnalyzerFullscreen, "F10");
    optional("", "view.simulation_fullscreen", onSimulationFullscreen, "F12");
    addTranslatedAction(
        view, "view.toggle_net_highlight",
        [ed] {
            ed->netHover = !ed->netHover;
            // The highlight shown now; the next frame's hover logic fills it again.
            ed->netSegments.clear();
            // The six cleared fields describe one highlighted net, so they go together, and they
            // are cleared when the highlight is switched on as well as when it is switched off.
            ed->netComponents.clear();
            ed->netName.clear();
            ed->netSegmentCount = 0;
            ed->netComponentCount = 0;
            ed->netValid = false;
        },
        "");
    // Full screen has a separator of its own, so a missing callback leaves out both.
    if (!onToggleFullscreen) return;
    view->addSeparator();
    addTranslatedAction(view, "fullscreen", "view.toggle_fullscreen", std::move(onToggleFullscreen), "F11");
}

void MainMenuBar::buildHelpMenu() {
    uikit::WyuiRuntime* ui = runtime;
    helpMenu = addTopMenu(*rightBar, "menu.help");
    addTranslatedAction(
        helpMenu, "help.shortcuts", [ui] { showKeymapDialog(*ui); }, "");
    // No record: the text carries the product name, so retranslate patches it by position.
    aboutIndex = static_cast<int>(helpMenu->items.size());
    helpMenu->addAction(aboutText(), [ui] { showAboutDialog(*ui); });
}

void MainMenuBar::buildModeSelector() {
    for (const ModeItem& item : kModes) modeSelector->addItem(item.icon, text(item.key));
    // Set before activated is connected, so filling the selector cannot send a mode to the editor.
    modeSelector->setCurrentIndex(0);
    Editor* ed = editor;
    // Picking the current mode again runs it again: for a simulation that rebuilds the circuit.
    modeSelector->activated.connect([ed](int index) {
        // With three modes only 0 to 2 pass; any other index, such as -1, is ignored before it can
        // reach the array.
        if (index < 0 || index >= static_cast<int>(kModes.size())) return;
        // shownMode is left to updateModeSelector. Picking index 1 from the edit mode passes mode
        // 1; once the editor reports 1, the next update finds it different from the 0 shown and
        // takes it over.
        ed->setSimulationMode(kModes[static_cast<std::size_t>(index)].mode);
    });
}

void MainMenuBar::buildRow() {
    row = std::make_shared<ChromeRow>();
    row->panel = true;
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    // Only the stretch takes spare width.
    row->verticalPolicy = wy::ui::SizePolicy::Fixed;
    leftBar->horizontalPolicy = wy::ui::SizePolicy::Maximum;
    rightBar->horizontalPolicy = wy::ui::SizePolicy::Maximum;
    modeSelector->horizontalPolicy = wy::ui::SizePolicy::Maximum;
    // The policies and the panel flag are written as plain fields, so the row and each of the
    // three widgets are invalidated by hand before they are put together.
    row->invalidateLayout();
    leftBar->invalidateLayout();
    rightBar->invalidateLayout();
    modeSelector->invalidateLayout();
    // From left to right: the left bar, the mode selector, the right bar and then the empty
    // stretch. The widgets have factor 0 and the stretch 1, which keeps the three together at the
    // left.
    row->addWidget(leftBar, 0);
    row->addWidget(modeSelector, 0);
    row->addWidget(rightBar, 0);
    row->addStretch(1);
    runtime->rootWidget().addWidget(row, 0);
    // New content needs both a layout pass and a repaint of the whole window; setVisible and
    // retranslate set the same pair.
    runtime->uiRoot().layoutPending = true;
    runtime->uiRoot().fullRepaint = true;
}

void MainMenuBar::openPreferences() {
    Editor* ed = editor;
    // The context is a snapshot. The dialog works on these copies, and the editor's settings
    // change only when the callback below delivers values. The history's entry count and memory
    // use are the figures at the moment of opening.
    SettingsContext context;
    context.ui_scale = ed->settings.ui_scale;
    context.ui_font_size = ed->settings.ui_font_size;
    context.undo_enabled = ed->settings.undo_enabled;
    context.undo_history_limit = ed->settings.undo_history_limit;
    context.undo_memory_limit_mb = ed->settings.undo_memory_limit_mb;
    context.beautify_json = ed->settings.beautify_json;
    context.ui_scale_in_effect = uiScaleInEffect;
    context.ui_scale_from_command_line = uiScaleFromCommandLine;
    context.undo_forced_off = ed->disable_recording;
    context.undo_entries = ed->history.entries.size();
    context.undo_bytes = ed->history.memoryUsage();
    // The shell saves the copy at exit; only the history limits take effect now.
    showSettingsDialog(*runtime, context, [ed](const SettingsValues& values) {
        ed->settings.ui_scale = values.ui_scale;
        ed->settings.ui_font_size = values.ui_font_size;
        ed->settings.undo_enabled = values.undo_enabled;
        ed->settings.undo_history_limit = values.undo_history_limit;
        ed->settings.undo_memory_limit_mb = values.undo_memory_limit_mb;
        ed->settings.beautify_json = values.beautify_json;
        // Has to follow the assignments: it takes no arguments, so the new undo values reach it
        // only through the editor's settings.
        ed->applyUndoSettings();
    });
}

// ---- per frame

void MainMenuBar::updateModeSelector() {
    if (editor == nullptr || !modeSelector) return;
    const int mode = editor->simulationMode;
    // A mode without an entry, such as 3 with three entries, leaves the selector on the last mode
    // it showed. An unchanged mode returns here as well, so the call costs next to nothing when
    // made each frame.
    if (mode < 0 || mode >= static_cast<int>(kModes.size()) || mode == shownMode) return;
    shownMode = mode;
    // Never emits activated, so the editor is not called back.
    modeSelector->setCurrentIndex(mode);
}

void MainMenuBar::popupAddMenu(const wy::Pos& at) {
    // Opens the same menu object that hangs in the right bar, so the entries and their actions are
    // the same in both places and a language change reaches both.
    if (!addMenu || runtime == nullptr) return;
    addMenu->popup(at, &runtime->uiRoot(), nullptr, &runtime->skin(), 0);
}

void MainMenuBar::setVisible(bool visible) {
    // Asking for the present state returns early and spares a layout pass and a full repaint.
    if (!row || row->shown == visible) return;
    row->shown = visible;
    row->invalidateLayout();
    if (runtime == nullptr) return;
    runtime->uiRoot().layoutPending = true;
    runtime->uiRoot().fullRepaint = true;
}

bool MainMenuBar::isVisible() const {
    return row && row->shown;
}

int MainMenuBar::height() const {
    // This is the left bar's own height, without the row's margins, and 0 when there is no bar. It
    // does not look at whether the row is shown, so a caller that hides the menu has to ask
    // isVisible as well.
    return leftBar ? leftBar->size.height : 0;
}

// ---- language and the changing menus

void MainMenuBar::retranslate() {
    // Fixed entries are patched in place, which keeps their callbacks, icons and shortcut texts.
    // The add, recent and language menus are emptied and filled again further down, as their
    // entries have no records.
    for (const TranslatedItem& record : itemRecords) {
        if (!record.menu) continue;
        // An index outside the menu is passed over. An entry that has merely moved would not be
        // noticed and would get its neighbour's text, which is why recorded positions have to stay
        // fixed.
        if (record.index < 0 || static_cast<std::size_t>(record.index) >= record.menu->items.size()) continue;
        record.menu->items[static_cast<std::size_t>(record.index)].text = text(record.key);
    }
    for (const TranslatedMenu& record : menuRecords)
        if (record.menu) record.menu->title = text(record.key);
    if (addMenu) {
        // buildAddMenu only appends, so without this each language change would add a second set
        // of entries. The menu object itself is kept, because the record of its title refers to
        // it.
        addMenu->items.clear();
        buildAddMenu();
    }
    rebuildRecentMenu();
    rebuildLanguageMenu();
    if (modeSelector)
        for (std::size_t i = 0; i < kModes.size(); ++i)
            modeSelector->setItemText(static_cast<int>(i), text(kModes[i].key));
    if (helpMenu && aboutIndex >= 0 && static_cast<std::size_t>(aboutIndex) < helpMenu->items.size())
        helpMenu->items[static_cast<std::size_t>(aboutIndex)].text = aboutText();
    if (runtime == nullptr) return;
    runtime->uiRoot().layoutPending = true;
    runtime->uiRoot().fullRepaint = true;
}

void MainMenuBar::rebuildRecentMenu() {
    if (!recentMenu || fileCommands == nullptr) return;
    recentMenu->items.clear();
    // A copy: opening or removing an entry changes the list.
    const std::vector<std::string> paths = fileCommands->recentFiles();
    // An empty list gives one disabled line, and neither the separator nor the entry that clears
    // the list.
    if (paths.empty()) {
        recentMenu->addAction(text("file.recent_empty"));
        recentMenu->items.back().enabled = false;
        return;
    }
    FileCommands* files = fileCommands;
    for (const std::string& path : paths) {
        // The folder's name takes the place where other entries show their shortcut:
        // "/home/chips/inv.json" appears as "inv.json" with "chips" beside it, which helps to tell
        // files of the same name apart.
        recentMenu->addAction(
            lastPart(path),
            [files, path] {
                // A declined discard question calls nothing, so the entry stays.
                files->openPathConfirmed(path, [files, path](bool opened) {
                    // Only a failed opening takes the path off the list. Both lambdas hold their
                    // own copy of the path, since the discard question may be answered after this
                    // menu has been filled again.
                    if (!opened) files->removeRecentFile(path);
                });
            },
            folderHint(path));
    }
    recentMenu->addSeparator();
    recentMenu->addAction(text("file.recent_clear"), [files] { files->clearRecentFiles(); });
}

void MainMenuBar::rebuildLanguageMenu() {
    if (!languageMenu) return;
    languageMenu->items.clear();
    core::I18n& catalog = core::I18n::instance();
    // Without a single language the submenu shows one disabled line instead of opening empty.
    if (catalog.languages().empty()) {
        languageMenu->addAction(text("edit.language_none"));
        languageMenu->items.back().enabled = false;
        return;
    }
    Editor* ed = editor;
    for (const core::I18n::LanguageInfo& language : catalog.languages()) {
        const char* mark = language.code == catalog.language() ? kCurrentLanguageMark : kOtherLanguageMark;
        // The listeners, the shell's retranslate among them, rebuild this menu on success.
        languageMenu->addAction(std::string(mark) + language.name, [ed, code = language.code] {
            // A successful switch ends here and writes nothing; only a failure reaches the
            // console. The code was copied into the entry because the loop's reference is gone by
            // the time of a click.
            if (core::I18n::instance().setLanguage(code)) return;
            error(*ed, "could not load language " + code);
            reportNow(*ed);
        });
    }
}

void MainMenuBar::buildAddMenu() {
    // Appends one entry for each palette type, in palette order, and clears nothing itself;
    // retranslate empties the menu before calling it again.
    if (!addMenu) return;
    core::I18n& catalog = core::I18n::instance();
    Editor* ed = editor;
    const std::vector<ComponentType>& palette = ComponentTool::palette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::string& name = componentTypeName(palette[i]);
        // The type's name serves both lookups: a type called "x" takes its label from
        // "component.x" and its icon from "comp_x".
        const std::string key = "component." + name;
        // The current language only: a missing text shows the type's own name, never the reference's.
        const std::string label = catalog.has(key) ? catalog.lookup(key) : name;
        // The slot is the position in the palette, not the type's own value, so paletteIndex has
        // to be read against the same palette.
        const auto slot = static_cast<std::uint32_t>(i);
        addMenu->addAction(label, [ed, slot] {
            ed->paletteIndex = slot;
            // Directly, not through setSimulationMode: the next frame makes the component tool.
            ed->simulationMode = 0;
            // The mode was changed without telling the selector. When this entry is used during a
            // simulation, updateModeSelector notices the 0 and moves the selector back to edit.
            ed->setEditTool(kComponentSubTool);
        });
        addMenu->items.back().icon = "comp_" + name;
    }
}

void MainMenuBar::importNetlistCommand(Editor& ed, FileCommands& files) {
    // Each import starts from default options. The callback runs after the picker has returned a
    // path and the file has been read, so it needs a guard of its own, which also covers parsing
    // the text.
    files.openNetlistWithOptions(NetlistImportUiOptions{},
                                 [this, &ed](const std::string& text, const NetlistImportUiOptions& choices) {
                                     guardedWithBox(ed, "dialog.import_netlist", "netlist import",
                                                    [&] { importNetlistText(ed, text, choices); });
                                 });
}

void MainMenuBar::importNetlistText(Editor& ed, const std::string& text,
                                    const NetlistImportUiOptions& choices) {
    // Parsing and checking come before the step is opened, so a refused netlist touches neither
    // the drawing nor the history. An exception from the reader goes to guardedWithBox in the
    // caller.
    const morl::netlist::Netlist netlist = morl::netlist::readText(text);
    const NetlistImportOptions options = importOptionsFrom(choices);
    const std::vector<std::string> problems = checkNetlistImport(netlist, options);
    if (!problems.empty()) {
        showImportRefused(problems);
        // Every problem: the box names none of them.
        for (const std::string& problem : problems) error(ed, "netlist import: " + problem);
        return reportNow(ed);
    }
    // The drawing and the circuit rebuild share one step, so a single undo takes the whole import
    // back.
    recordedStep(ed, "import netlist", [&] {
        const NetlistImportResult result = importNetlist(*ed.current, netlist, options);
        if (!result.errors.empty()) {
            // The import has put the drawing back; the record then holds no change and is dropped.
            error(ed, "netlist import failed: the netlist could not be drawn");
            for (const std::string& line : reportListLines(result.errors)) error(ed, line);
            reportNow(ed);
            // This leaves only the lambda: the summary and the circuit rebuild are skipped, and
            // recordedStep then closes the record as usual.
            return showReport(
                "dialog.import_netlist",
                "The netlist could not be drawn; the console lists why.\n\nNothing was imported.");
        }
        events(ed, formatImportSummary(result));
        // A summary alone does not hold the console; warnings do, so that the hover read-out does
        // not push them away at once.
        if (!result.warnings.empty()) reportNow(ed);
        // Comes after the import, since the circuit has to be built from the drawing with the new
        // elements in it.
        ed.buildCircuit(false);
    });
}

void MainMenuBar::exportNetlistCommand(Editor& ed, FileCommands& files) {
    // This guard covers building the circuit and opening the picker. The inner callback runs
    // later, when this call has long returned, so it brings its own guard, one that also shows a
    // box.
    guarded(ed, "netlist export", [&] {
        // The export works from the built circuit.
        ed.buildCircuit(false);
        NetlistExportUiOptions defaults;
        // Components only: selected wires and vertices alone do not make a selection export.
        defaults.selectionOnly = ed.current && ed.current->countSelectedComponents() != 0;
        // The defaults only decide which boxes are ticked at first. The export goes by the choices
        // handed back, so the user can still clear or set the selection box.
        files.saveNetlistWithOptions(
            defaults, [this, &ed](const std::string& path, const NetlistExportUiOptions& choices) {
                guardedWithBox(ed, "dialog.export_netlist", "netlist export",
                               [&] { exportNetlistTo(ed, path, choices); });
            });
    });
}

void MainMenuBar::exportNetlistTo(Editor& ed, const std::string& path,
                                  const NetlistExportUiOptions& choices) {
    const NetlistExportOptions options = exportOptionsFrom(choices);
    // Building the netlist and turning it into text both happen in memory before the path is
    // touched, so an exception from either reaches the guard with the file on disk as it was.
    const NetlistExportResult result = buildNetlist(ed, options);
    if (!result.exported) {
        error(ed, "netlist export: nothing to export");
        reportNow(ed);
        return showReport("dialog.export_netlist", "There is nothing to export.\n\nNothing was written.");
    }
    const std::string text = morl::netlist::writeText(result.netlist);
    // The summary and the messages describe the netlist, not the file, and are logged before the
    // write. The line that says it was written comes only after the write has returned, so after a
    // failure the error is the last line.
    event(ed, netlistExportSummary(result.netlist, choices.selectionOnly, options.layout));
    events(ed, reportListLines(result.messages));
    if (!result.messages.empty()) reportNow(ed);
    try {
        // Atomic: a failed write keeps the file that was there.
        core::writeFile(path, text);
    } catch (const std::exception& e) {
        // Caught here and not left to guardedWithBox, because this box names the path and tells
        // the user that the old file is still there.
        error(ed, "could not write " + path);
        reportNow(ed);
        return showReport("dialog.export_netlist", "Could not write " + path + ".\n\n" +
                                                       core::describeError(e) +
                                                       "\n\nThe file on disk is unchanged.");
    }
    event(ed, "netlist written to " + path);
}

void MainMenuBar::exportVerilogCommand(Editor& ed, FileCommands& files) {
    files.saveVerilogWithOptions(VerilogExportUiOptions{},
                                 [this, &ed](const std::string& path, const VerilogExportUiOptions& choices) {
                                     // The plain guard is enough: exportVerilogTo shows its own
                                     // box when the writer or the file write fails, and a second
                                     // box from here would replace that one.
                                     guarded(ed, "verilog export",
                                             [&] { exportVerilogTo(ed, path, choices); });
                                 });
}

void MainMenuBar::exportVerilogTo(Editor& ed, const std::string& path,
                                  const VerilogExportUiOptions& choices) {
    // Declared outside the first try because the text is needed for the file, the clipboard and
    // the summary. Each of the two catches returns, so those later steps see a finished result.
    VerilogExportResult result;
    try {
        // The options are copied one by one, so a new option for the writer has to be added here
        // too; otherwise the writer gets its default whatever the user ticked.
        VerilogExportUiOptions writer;
        writer.submodules = choices.submodules;
        writer.delays = choices.delays;
        writer.toClipboard = false; // the command's own choice; the writer never reads it
        result = exportVerilog(ed, writer);
    } catch (const std::exception& e) {
        error(ed, std::string("verilog export failed: ") + e.what());
        reportNow(ed);
        // The path has not been touched yet, so a failure in the writer leaves a file that was
        // there before.
        return showVerilogFailed(e.what());
    }
    try {
        // Atomic: a failed write keeps the file that was there.
        core::writeFile(path, result.text);
    } catch (const std::exception&) {
        const std::string message = core::tr("file.could_not_write", path);
        error(ed, message);
        reportNow(ed);
        return showVerilogFailed(message);
    }
    // The clipboard is filled only after the file was written. The flag is kept because a ticked
    // box without a clipboard copies nothing, and the summary has to know which of the two
    // happened.
    const bool copied = choices.toClipboard && ed.clipboard != nullptr;
    if (copied) ed.clipboard->setText(result.text);
    event(ed, verilogSummary(result, path, copied));
    // The notes alone are no reason to hold the console.
    events(ed, reportListLines(result.messages));
    // The file is already on disk here, so the box adds to a finished export and does not stop it.
    // With nothing omitted the outcome is told by the console alone.
    if (result.omitted != 0) {
        reportNow(ed);
        showVerilogOmissions(result, path);
    }
}

// ---- message boxes

void MainMenuBar::showReport(const char* titleKey, const std::string& text) {
    // The bar's message boxes all come through here. The field keeps the box opened last, so a new
    // report drops the bar's hold on the one before.
    reportDialog = showMessage(core::I18n::instance().lookup(titleKey), text, *runtime, kReportButton);
}

void MainMenuBar::guardedWithBox(Editor& ed, const char* titleKey, const std::string& what,
                                 const std::function<void()>& body) {
    // Works as guarded does and adds a box. With "netlist import" the console line starts "netlist
    // import failed: " and carries the exception's own text, while the box has the longer
    // description from describeError.
    try {
        body();
    } catch (const std::exception& e) {
        error(ed, what + " failed: " + e.what());
        reportNow(ed);
        showReport(titleKey, what + " failed.\n\n" + core::describeError(e));
    }
}

void MainMenuBar::showImportRefused(const std::vector<std::string>& problems) {
    // The box gets only the number of problems; importNetlistText writes the problems themselves
    // to the console.
    showReport("dialog.import_netlist", importRefusedText(problems.size()));
}

void MainMenuBar::showVerilogFailed(const std::string& reason) {
    // The reason is either the writer's exception text or the translated sentence about the file
    // that could not be written, the same text the console line carries.
    showReport("dialog.export_verilog", verilogFailedText(reason));
}

void MainMenuBar::showVerilogOmissions(const VerilogExportResult& result, const std::string& path) {
    showReport("dialog.export_verilog", verilogOmissionsText(result, path));
}

} // namespace editor
