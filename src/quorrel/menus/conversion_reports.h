// The texts the netlist and Verilog commands and the check reports write: console lines and message box
// texts, built from plain results so each can be checked alone, and the conversion options the commands
// fill from their dialogs.
//
// Index: report list · import (options, refusal box) · netlist export (options, summary) · Verilog
// (summary, failure box, omissions box) · checks (layers, junctions).
#pragma once

#include "editor/junction_check.h"
#include "editor/layer_check.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/verilog.h"
#include "morl/netlist/netlist.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace editor {

// ---- report list
// How many entries a report lists before it says how many more there are.
inline constexpr std::size_t kReportListLimit = 5;
// The first five entries after two blanks each, then "  ... and N more" when there are more; an empty
// list gives no line.
std::vector<std::string> reportListLines(const std::vector<std::string>& entries);

// ---- import
// The import's options from the dialog's: the rails, lengths, layout mode and refusal of unstructured
// networks stay the shared defaults of every import (the headless conversion uses them too).
NetlistImportOptions importOptionsFrom(const NetlistImportUiOptions& choices);
// The box text when the pre-check refused; the problems themselves go to the console.
std::string importRefusedText(std::size_t problemCount);

// ---- netlist export
NetlistExportOptions exportOptionsFrom(const NetlistExportUiOptions& choices);
// "Netlist: 12 devices, 3 in, 1 out (whole context); 12 placed, 1 wire": the top-level definition's
// counts; the placement part only for a non-zero layout mode.
std::string netlistExportSummary(const morl::netlist::Netlist& netlist, bool selectionOnly,
                                 std::uint32_t layoutMode);

// ---- Verilog
// "Verilog: N transistors[, O omitted][, logic depth D][, deepest stack S]; written to <path>" and
// " (and copied to the clipboard)" when copied; zero counts are left out.
std::string verilogSummary(const VerilogExportResult& result, const std::string& path, bool copied);
std::string verilogFailedText(const std::string& reason);
// What was left out, the first note and how many more modules, and the file-name part of the path.
std::string verilogOmissionsText(const VerilogExportResult& result, const std::string& path);

// ---- checks
// "Layers: N issue(s)", then the report list of "ctx C[ vertex V| wire W]: message"; nothing for none
// (the caller logs "Layers: nothing to report").
std::vector<std::string> layerReportLines(const std::vector<LayerIssue>& issues);
// "check junctions: N found", then the report list of "ctx C wires A+B at (x, y): message" with the
// coordinates truncated toward zero; "check junctions: nothing found" alone for none.
std::vector<std::string> junctionReportLines(const std::vector<JunctionIssue>& issues);

} // namespace editor
