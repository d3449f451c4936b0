// The console lines and box texts of the netlist and Verilog commands and of the check reports.
#include "conversion_reports.h"

#include "core/files.h"
#include "core/invalid_index.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace editor {

namespace {

// The nouns bring their own leading blank: n = 1 with " wire" and " wires" gives "1 wire", while 0
// and 2 take the plural.
std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

// Truncated toward zero; a value beyond the 64-bit range (or not a number) is clamped rather than
// converted, which would be undefined.
std::string truncatedText(float value) {
    // Lies a little under 2^63 (about 9.223e18), so whatever passes both comparisons below fits
    // the cast. Values between this limit and 2^63 are shown as the extreme too.
    constexpr double kLimit = 9.2e18;
    // Must come first: a NaN fails both comparisons below and would reach the cast.
    if (std::isnan(value)) return "0";
    const double t = std::trunc(static_cast<double>(value));
    if (t >= kLimit) return std::to_string(std::numeric_limits<std::int64_t>::max());
    if (t <= -kLimit) return std::to_string(std::numeric_limits<std::int64_t>::min());
    return std::to_string(static_cast<std::int64_t>(t));
}

// The report list of `count` entries appended to `lines`; only the entries shown are built.
template <class EntryAt>
void appendList(std::vector<std::string>& lines, std::size_t count, const EntryAt& entryAt) {
    // Seven entries give five lines and then "  ... and 2 more"; exactly five give no closing
    // line.
    for (std::size_t i = 0; i < count && i < kReportListLimit; ++i) lines.push_back("  " + entryAt(i));
    // The test also keeps the unsigned subtraction from wrapping for short lists.
    if (count > kReportListLimit)
        lines.push_back("  ... and " + std::to_string(count - kReportListLimit) + " more");
}

} // namespace

// The entries are captured by reference, which is enough because appendList calls the lambda
// before it returns and keeps nothing of it.
std::vector<std::string> reportListLines(const std::vector<std::string>& entries) {
    std::vector<std::string> lines;
    appendList(lines, entries.size(), [&](std::size_t i) { return entries[i]; });
    return lines;
}

// Starts from a default-constructed options object, so a field not assigned here keeps its
// default. A new check box needs a line here as well, or its choice never reaches the import.
NetlistImportOptions importOptionsFrom(const NetlistImportUiOptions& choices) {
    NetlistImportOptions options;
    options.route_gates = choices.route_gates;
    // The dialog has one choice for both directions, so inputs and outputs are placed together or
    // not at all.
    options.place_inputs = choices.place_io;
    options.place_outputs = choices.place_io;
    options.keep_names = choices.keep_names;
    options.split_power_lines = choices.split_power_lines;
    options.pack_in_group = choices.pack_in_group;
    options.flatten_subcircuits = choices.flatten_subcircuits;
    options.select_placed = choices.select_placed;
    // Every netlist the simulator takes is drawn; a part without a stack form is drawn unstructured
    // with a warning, and the import's own check refuses a drawing that does not mean the netlist.
    options.allow_unstructured = true;
    return options;
}

// Only the choice between singular and plural depends on the count: 1 gives "a transistor
// network", any other number "transistor networks".
std::string importRefusedText(std::size_t problemCount) {
    std::string text = "This netlist contains ";
    text += problemCount == 1 ? "a transistor network that is not series-parallel.\n"
                              : "transistor networks that are not series-parallel.\n";
    return text + "Nothing was imported.";
}

// Only three fields follow the dialog; the names and prefixes are fixed, so two exports with the
// same choices get the same ones.
NetlistExportOptions exportOptionsFrom(const NetlistExportUiOptions& choices) {
    constexpr std::uint32_t kWithWires = 2; // placements, port markers, wires and vias
    NetlistExportOptions options;
    options.circuitName = "cell";
    options.selectionOnly = choices.selectionOnly;
    options.expandGroups = choices.expandGroups;
    options.gndName = "gnd";
    options.vccName = "vcc";
    options.netPrefix = "n";
    options.devicePrefix = "t";
    // The same value can go to netlistExportSummary as its layout mode: 0 leaves out the placement
    // part there, 2 shows it.
    options.layout = choices.withLayout ? kWithWires : 0;
    return options;
}

// Reads the top definition alone, so devices that sit inside other definitions of the netlist are
// not in the count.
std::string netlistExportSummary(const morl::netlist::Netlist& netlist, bool selectionOnly,
                                 std::uint32_t layoutMode) {
    const morl::netlist::Definition& top = netlist.top;
    std::string line = "Netlist: " + std::to_string(top.transistors.size()) + " devices, " +
                       std::to_string(top.inputs.size()) + " in, " + std::to_string(top.outputs.size()) +
                       " out" + (selectionOnly ? " (selection)" : " (whole context)");
    if (layoutMode != 0) {
        line += "; " + std::to_string(top.layout.placements.size()) + " placed, " +
                counted(top.layout.wires.size(), " wire", " wires");
    }
    return line;
}

// With 8 devices, nothing omitted, depth 3, stack 2 and no copy, the line reads "Verilog: 8
// transistors, logic depth 3, deepest stack 2; written to a.v".
std::string verilogSummary(const VerilogExportResult& result, const std::string& path, bool copied) {
    std::string line = "Verilog: " + std::to_string(result.devices) + " transistors";
    if (result.omitted != 0) line += ", " + std::to_string(result.omitted) + " omitted";
    if (result.logicDepth != 0) line += ", logic depth " + std::to_string(result.logicDepth);
    if (result.deepestStack != 0) line += ", deepest stack " + std::to_string(result.deepestStack);
    line += "; written to " + path;
    if (copied) line += " (and copied to the clipboard)";
    return line;
}

std::string verilogFailedText(const std::string& reason) {
    return "This circuit could not be exported to Verilog.\n\n" + reason + "\n\nNothing was written.";
}

// Meant for a result with omissions; the number picks the verb forms, so 1 gives "1 transistor
// could not be placed and was left out".
std::string verilogOmissionsText(const VerilogExportResult& result, const std::string& path) {
    const bool one = result.omitted == 1;
    std::string text = std::to_string(result.omitted) + (one ? " transistor could" : " transistors could") +
                       " not be placed and " + (one ? "was" : "were") + " left out of the export.\n\n";
    // Guards front(), which is undefined on an empty vector, and the subtraction below. Three
    // messages show the first and then "2 more module(s) affected".
    if (!result.messages.empty()) {
        text += result.messages.front() + "\n\n";
        if (result.messages.size() > 1)
            text += std::to_string(result.messages.size() - 1) + " more module(s) affected; see the log.\n\n";
    }
    return text + "The file was written to " + core::fileNamePart(path) +
           " and the rest of it is correct. Each omission is marked with a // morl: comment where the "
           "transistor would have been.";
}

// Unlike the junction report, an empty list gives no line at all, so the caller has to log its own
// text for that case.
std::vector<std::string> layerReportLines(const std::vector<LayerIssue>& issues) {
    if (issues.empty()) return {};
    std::vector<std::string> lines{"Layers: " + counted(issues.size(), " issue", " issues")};
    appendList(lines, issues.size(), [&](std::size_t i) {
        const LayerIssue& issue = issues[i];
        std::string entry = "ctx " + std::to_string(issue.context);
        // The vertex wins when both indices are set. With neither, the entry names the context
        // alone, as in "ctx 0: message".
        if (issue.vertex != InvalidIndex)
            entry += " vertex " + std::to_string(issue.vertex);
        else if (issue.segment != InvalidIndex)
            entry += " wire " + std::to_string(issue.segment);
        return entry + ": " + issue.message;
    });
    return lines;
}

// The result has at least one line, so a caller can log it without testing for an empty list.
std::vector<std::string> junctionReportLines(const std::vector<JunctionIssue>& issues) {
    if (issues.empty()) return {"check junctions: nothing found"};
    std::vector<std::string> lines{"check junctions: " + std::to_string(issues.size()) + " found"};
    appendList(lines, issues.size(), [&](std::size_t i) {
        const JunctionIssue& issue = issues[i];
        // A position of (12.9, -3.7) is printed as "(12, -3)"; truncatedText also keeps a NaN or
        // huge coordinate printable.
        return "ctx " + std::to_string(issue.context) + " wires " + std::to_string(issue.segmentA) + "+" +
               std::to_string(issue.segmentB) + " at (" + truncatedText(issue.pos.x) + ", " +
               truncatedText(issue.pos.y) + "): " + issue.message;
    });
    return lines;
}

} // namespace editor
