// The main menu bar's commands so far: importing a netlist and exporting a netlist or Verilog through
// the pickers with options, the message boxes they open, and the actions of the checks, of compute
// source/drain and of paste, each reporting in the editor's console.
//
// Index: recordedStep · the actions (checks, compute source/drain, paste) · MainMenuBar (fields, the
// netlist and Verilog commands, their message boxes).
//
// Every command and action is a boundary: a standard exception from the model becomes an error line of
// the editor's log and sets the editor's report time, so nothing crosses the toolkit's event dispatch.
#pragma once

#include "editor/junction_check.h"
#include "editor/layer_check.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uikit {
class WyuiRuntime;
}

namespace editor {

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

class MainMenuBar {
public:
    // The references are borrowed for the object's life.
    MainMenuBar(uikit::WyuiRuntime& runtime, Editor& editor, FileCommands& fileCommands);
    ~MainMenuBar();
    MainMenuBar(const MainMenuBar&) = delete;
    MainMenuBar& operator=(const MainMenuBar&) = delete;

    // Fields in this order.
    Editor* editor;
    FileCommands* fileCommands;
    uikit::WyuiRuntime* runtime;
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
    // The accept actions, with the chosen file's text or path.
    void importNetlistText(Editor& editor, const std::string& text, const NetlistImportUiOptions& choices);
    void exportNetlistTo(Editor& editor, const std::string& path, const NetlistExportUiOptions& choices);
    void exportVerilogTo(Editor& editor, const std::string& path, const VerilogExportUiOptions& choices);
    void showReport(const char* titleKey, const std::string& text);
};

} // namespace editor
