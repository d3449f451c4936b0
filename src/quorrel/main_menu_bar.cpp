// The netlist and Verilog commands, their message boxes, and the check, compute source/drain and paste
// actions.
#include "main_menu_bar.h"

#include "conversion_reports.h"
#include "editor.h"
#include "file_commands.h"
#include "message_dialog.h"

#include "core/files.h"
#include "core/i18n.h"
#include "editor/history.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"
#include "editor/record_delta.h"
#include "editor/verilog.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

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
    try {
        body();
    } catch (const std::exception& e) {
        error(editor, what + " failed: " + e.what());
        reportNow(editor);
    }
}

} // namespace

void recordedStep(Editor& editor, const std::string& name, const std::function<void()>& operation) {
    // The scope opens the record only when the history may record and none is open, and closes what it
    // opened when it leaves, also by an exception.
    const HistoryScope scope(editor.history, std::make_unique<RecordDelta>(name, kWholeWorkspace));
    operation();
}

// ---- the actions

std::function<void()> checkLayersAction(Editor& editor, LayerCheck check) {
    return [&editor, check = std::move(check)] {
        guarded(editor, "check layers", [&] {
            const std::vector<LayerIssue> issues = check ? check(editor) : editor.checkLayers();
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
            events(editor, junctionReportLines(issues));
            reportNow(editor);
        });
    };
}

std::function<void()> computeSourceDrainAction(Editor& editor) {
    return [&editor] {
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
            recordedStep(editor, "paste", [&] {
                editor.pasteFromClipboard(editor.snapToGrid(editor.cursor_pos));
                // A grab: the pasted elements follow the cursor until the edit tool ends the move.
                editor.editOps.beginMove(0, 0);
            });
        });
    };
}

// ---- the menu bar

MainMenuBar::MainMenuBar(uikit::WyuiRuntime& runtime_, Editor& editor_, FileCommands& fileCommands_)
    : editor(&editor_), fileCommands(&fileCommands_), runtime(&runtime_) {}

MainMenuBar::~MainMenuBar() = default;

void MainMenuBar::importNetlistCommand(Editor& ed, FileCommands& files) {
    files.openNetlistWithOptions(NetlistImportUiOptions{},
                                 [this, &ed](const std::string& text, const NetlistImportUiOptions& choices) {
                                     guarded(ed, "netlist import",
                                             [&] { importNetlistText(ed, text, choices); });
                                 });
}

void MainMenuBar::importNetlistText(Editor& ed, const std::string& text,
                                    const NetlistImportUiOptions& choices) {
    const morl::netlist::Netlist netlist = morl::netlist::readText(text);
    const NetlistImportOptions options = importOptionsFrom(choices);
    const std::vector<std::string> problems = checkNetlistImport(netlist, options);
    if (!problems.empty()) {
        showImportRefused(problems);
        // Every problem: the box names none of them.
        for (const std::string& problem : problems) error(ed, "netlist import: " + problem);
        return reportNow(ed);
    }
    recordedStep(ed, "import netlist", [&] {
        const NetlistImportResult result = importNetlist(*ed.current, netlist, options);
        if (!result.errors.empty()) {
            // The import has put the drawing back; the record then holds no change and is dropped.
            error(ed, "netlist import failed: the netlist could not be drawn");
            for (const std::string& line : reportListLines(result.errors)) error(ed, line);
            return reportNow(ed);
        }
        events(ed, formatImportSummary(result));
        if (!result.warnings.empty()) reportNow(ed);
        ed.buildCircuit(false);
    });
}

void MainMenuBar::exportNetlistCommand(Editor& ed, FileCommands& files) {
    guarded(ed, "netlist export", [&] {
        // The export works from the built circuit.
        ed.buildCircuit(false);
        NetlistExportUiOptions defaults;
        // Components only: selected wires and vertices alone do not make a selection export.
        defaults.selectionOnly = ed.current && ed.current->countSelectedComponents() != 0;
        files.saveNetlistWithOptions(
            defaults, [this, &ed](const std::string& path, const NetlistExportUiOptions& choices) {
                guarded(ed, "netlist export", [&] { exportNetlistTo(ed, path, choices); });
            });
    });
}

void MainMenuBar::exportNetlistTo(Editor& ed, const std::string& path,
                                  const NetlistExportUiOptions& choices) {
    const NetlistExportOptions options = exportOptionsFrom(choices);
    const NetlistExportResult result = buildNetlist(ed, options);
    if (!result.exported) {
        error(ed, "netlist export: nothing to export");
        return reportNow(ed);
    }
    const std::string text = morl::netlist::writeText(result.netlist);
    event(ed, netlistExportSummary(result.netlist, choices.selectionOnly, options.layout));
    events(ed, reportListLines(result.messages));
    if (!result.messages.empty()) reportNow(ed);
    try {
        // Atomic: a failed write keeps the file that was there.
        core::writeFile(path, text);
    } catch (const std::exception&) {
        error(ed, "could not write " + path);
        return reportNow(ed);
    }
    event(ed, "netlist written to " + path);
}

void MainMenuBar::exportVerilogCommand(Editor& ed, FileCommands& files) {
    files.saveVerilogWithOptions(VerilogExportUiOptions{},
                                 [this, &ed](const std::string& path, const VerilogExportUiOptions& choices) {
                                     guarded(ed, "verilog export",
                                             [&] { exportVerilogTo(ed, path, choices); });
                                 });
}

void MainMenuBar::exportVerilogTo(Editor& ed, const std::string& path,
                                  const VerilogExportUiOptions& choices) {
    VerilogExportResult result;
    try {
        VerilogExportUiOptions writer;
        writer.submodules = choices.submodules;
        writer.delays = choices.delays;
        writer.toClipboard = false; // the command's own choice; the writer never reads it
        result = exportVerilog(ed, writer);
    } catch (const std::exception& e) {
        error(ed, std::string("verilog export failed: ") + e.what());
        reportNow(ed);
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
    const bool copied = choices.toClipboard && ed.clipboard != nullptr;
    if (copied) ed.clipboard->setText(result.text);
    event(ed, verilogSummary(result, path, copied));
    // The notes alone are no reason to hold the console.
    events(ed, reportListLines(result.messages));
    if (result.omitted != 0) {
        reportNow(ed);
        showVerilogOmissions(result, path);
    }
}

// ---- message boxes

void MainMenuBar::showReport(const char* titleKey, const std::string& text) {
    reportDialog = showMessage(core::I18n::instance().lookup(titleKey), text, *runtime, kReportButton);
}

void MainMenuBar::showImportRefused(const std::vector<std::string>& problems) {
    showReport("dialog.import_netlist", importRefusedText(problems.size()));
}

void MainMenuBar::showVerilogFailed(const std::string& reason) {
    showReport("dialog.export_verilog", verilogFailedText(reason));
}

void MainMenuBar::showVerilogOmissions(const VerilogExportResult& result, const std::string& path) {
    showReport("dialog.export_verilog", verilogOmissionsText(result, path));
}

} // namespace editor
