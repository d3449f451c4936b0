// The window's top line: the File, Edit, Tools and View menus, the mode selector, the Select, Add and Help
// menus, and the commands behind their entries: importing a netlist and exporting a netlist or Verilog
// through the pickers with options, the message boxes they open, and the actions of the checks, of
// compute source/drain and of paste, each reporting in the editor's console.
//
// Index: recordedStep · the actions (checks, compute source/drain, paste) · TranslatedItem,
// TranslatedMenu · MainMenuBar (construction, per frame, the changing menus, the netlist and Verilog
// commands, their message boxes).
//
// Every text is a catalog key looked up in the current language; the hints beside the entries are
// display text only: no menu binds a key.
//
// Every command and action is a boundary: a standard exception from the model becomes an error line of
// the editor's log and sets the editor's report time, so nothing crosses the toolkit's event dispatch.
#pragma once

#include "editor/junction_check.h"
#include "editor/layer_check.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uikit {
class WyuiRuntime;
}

namespace wy {
struct Pos;
namespace ui {
class ComboBox;
class Menu;
class MenuBar;
} // namespace ui
} // namespace wy

namespace editor {

class ChromeRow;
class Editor;
class FileCommands;
class MessageDialog;
class Workspace;
struct NetlistExportUiOptions;
struct NetlistImportUiOptions;
struct VerilogExportUiOptions;
struct VerilogExportResult;

// Runs the operation as one undo step named `name` covering the whole workspace, unless the history is
// disabled or already has an open record (then the operation runs alone). The record is closed also
// when the operation throws, and dropped when it captured no change; the exception passes on.
void recordedStep(Editor& editor, const std::string& name, const std::function<void()>& operation);

// ---- the actions of "tools.check_layers", "tools.check_junctions", "tools.compute_source_drain" and
// "edit.paste"; each holds the editor, which must outlive it. A check may be replaced (tests); empty
// runs the workspace's own.
using LayerCheck = std::function<std::vector<LayerIssue>(const Workspace&)>;
using JunctionCheck = std::function<std::vector<JunctionIssue>(const Workspace&)>;
std::function<void()> checkLayersAction(Editor& editor, LayerCheck check = {});
std::function<void()> checkJunctionsAction(Editor& editor, JunctionCheck check = {});
// The step "compute source/drain".
std::function<void()> computeSourceDrainAction(Editor& editor);
// Deselects the current context's vertices and components (not recorded), then the step "paste": the
// clipboard merged at the snapped cursor and a grab of the pasted elements begun.
std::function<void()> pasteAction(Editor& editor);

// An entry whose text is re-read when the language changes: its position in the menu's item list.
struct TranslatedItem {
    std::shared_ptr<wy::ui::Menu> menu;
    int index = 0;
    std::string key;
};

// A menu whose title is re-read when the language changes.
struct TranslatedMenu {
    std::shared_ptr<wy::ui::Menu> menu;
    std::string key;
};

class MainMenuBar {
public:
    using Callback = std::function<void()>;

    // Builds the seven menus and the mode selector into a row appended to the runtime's root box. An
    // empty callback leaves its entry out. The references are borrowed for the object's life; the
    // recent-files listener set on the file commands is removed again by the destructor while it is
    // still this object's.
    MainMenuBar(uikit::WyuiRuntime& runtime, Editor& editor, FileCommands& fileCommands, Callback onQuit = {},
                Callback onToggleFullscreen = {}, Callback onToggleNets = {}, Callback onToggleLayers = {},
                Callback onToggleHistory = {}, Callback onToggleConsole = {}, Callback onToggleAnalyzer = {},
                Callback onToggleSignals = {}, Callback onToggleOutput = {},
                Callback onAnalyzerFullscreen = {}, Callback onSimulationFullscreen = {});
    ~MainMenuBar();
    MainMenuBar(const MainMenuBar&) = delete;
    MainMenuBar& operator=(const MainMenuBar&) = delete;

    // Edit → Preferences…, also Ctrl+, from the main loop.
    void openPreferences();

    // ---- per frame
    // Shows the editor's mode (0 to 2) when it changed since the last call; never calls back.
    void updateModeSelector();
    // The Add menu as a top-level popup at a position in window pixels.
    void popupAddMenu(const wy::Pos& at);
    // Collapses or shows the row; a change asks the root for one relayout.
    void setVisible(bool visible);
    bool isVisible() const;
    // The left bar's height in pixels.
    int height() const;

    // ---- language and the menus whose entries change
    // Every title, entry, selector text and the three rebuilt menus in the current language.
    void retranslate();
    void rebuildRecentMenu();
    void rebuildLanguageMenu();
    // Appends the palette's entries; the caller empties the menu first.
    void buildAddMenu();

    // Fields in this order.
    float uiScaleInEffect = 0.0f;        // this run's UI scale, set by the owner after construction
    bool uiScaleFromCommandLine = false; // whether that scale was given on the command line
    std::shared_ptr<ChromeRow> row;
    std::shared_ptr<wy::ui::MenuBar> leftBar;  // File, Edit, Tools, View
    std::shared_ptr<wy::ui::MenuBar> rightBar; // Select, Add, Help
    std::shared_ptr<wy::ui::ComboBox> modeSelector;
    std::shared_ptr<wy::ui::Menu> addMenu;
    std::shared_ptr<wy::ui::Menu> recentMenu;   // File's submenu
    std::shared_ptr<wy::ui::Menu> languageMenu; // Edit's submenu
    std::shared_ptr<wy::ui::Menu> helpMenu;
    int aboutIndex = -1; // the About entry's position in the Help menu
    std::vector<TranslatedItem> itemRecords;
    std::vector<TranslatedMenu> menuRecords;
    Editor* editor;
    FileCommands* fileCommands;
    uikit::WyuiRuntime* runtime;
    int shownMode = -1;                          // the mode the selector shows; -1 before the first update
    std::shared_ptr<MessageDialog> reportDialog; // the last message box; each new one replaces it

    // ---- the commands of the import and export entries: a picker with options, then the conversion
    // with its summary and notes in the console. The menu bar must outlive the picker.
    // Draws the chosen netlist into the current context as the step "import netlist"; a netlist the
    // pre-check refuses opens the refusal box and imports nothing.
    void importNetlistCommand(Editor& editor, FileCommands& files);
    // Rebuilds the circuit, then asks for the file; the selection is ticked when a component is selected.
    void exportNetlistCommand(Editor& editor, FileCommands& files);
    // The Verilog module; copied to the clipboard only after the file was written.
    void exportVerilogCommand(Editor& editor, FileCommands& files);

    // ---- message boxes with the single button "OK"
    void showImportRefused(const std::vector<std::string>& problems);
    void showVerilogFailed(const std::string& reason);
    void showVerilogOmissions(const VerilogExportResult& result, const std::string& path);

private:
    // ---- construction
    std::shared_ptr<wy::ui::Menu> addTopMenu(wy::ui::MenuBar& bar, const std::string& key);
    std::shared_ptr<wy::ui::Menu> addSubmenu(const std::shared_ptr<wy::ui::Menu>& parent,
                                             const std::string& key, const std::string& icon);
    void addTranslatedAction(const std::shared_ptr<wy::ui::Menu>& menu, const std::string& key,
                             Callback callback, const std::string& shortcut);
    void addTranslatedAction(const std::shared_ptr<wy::ui::Menu>& menu, const std::string& icon,
                             const std::string& key, Callback callback, const std::string& shortcut);
    void buildFileMenu(Callback onQuit);
    void buildEditMenu();
    void buildSelectMenu();
    void buildToolsMenu();
    void buildViewMenu(Callback onToggleFullscreen, Callback onToggleNets, Callback onToggleLayers,
                       Callback onToggleHistory, Callback onToggleConsole, Callback onToggleAnalyzer,
                       Callback onToggleSignals, Callback onToggleOutput, Callback onAnalyzerFullscreen,
                       Callback onSimulationFullscreen);
    void buildHelpMenu();
    void buildModeSelector();
    void buildRow();

    // The accept actions, with the chosen file's text or path.
    void importNetlistText(Editor& editor, const std::string& text, const NetlistImportUiOptions& choices);
    void exportNetlistTo(Editor& editor, const std::string& path, const NetlistExportUiOptions& choices);
    void exportVerilogTo(Editor& editor, const std::string& path, const VerilogExportUiOptions& choices);
    void showReport(const char* titleKey, const std::string& text);
    // As `guarded`, and a failure is also shown in a message box titled by the key.
    void guardedWithBox(Editor& ed, const char* titleKey, const std::string& what,
                        const std::function<void()>& body);
};

} // namespace editor
