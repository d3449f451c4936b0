// The texts of the netlist and Verilog commands and of the check reports, from plain results.
#include "conversion_reports.h"

#include "file_commands.h"

#include "core/invalid_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Compares the text that the editor's conversion and check commands show with exact expected
// strings, built from plain result structs. No editor, file or window takes part: each test fills
// a result, calls one formatting function and checks the wording, the singular and plural forms,
// and which parts vanish at zero. The list reports share one length rule, five entries and then a
// line counting the rest, so several tests probe both sides of that limit.
std::vector<std::string> numbered(std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back("note " + std::to_string(i));
    return out;
}

TEST(ConversionReports, ReportList) {
    EXPECT_THAT(editor::reportListLines({}), IsEmpty());
    EXPECT_THAT(editor::reportListLines({"a"}), ElementsAre("  a"));
    // Five is the longest list shown whole. With seven, five entries stay and the sixth line
    // counts the remaining 7 - 5 = 2.
    const std::vector<std::string> five = editor::reportListLines(numbered(5));
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five.back(), "  note 4");
    const std::vector<std::string> seven = editor::reportListLines(numbered(7));
    ASSERT_EQ(seven.size(), 6u);
    EXPECT_EQ(seven[4], "  note 4");
    EXPECT_EQ(seven[5], "  ... and 2 more");
}

TEST(ConversionReports, ImportRefusalBoxCarriesNoNumber) {
    EXPECT_EQ(
        editor::importRefusedText(1),
        "This netlist contains a transistor network that is not series-parallel.\nNothing was imported.");
    // The count selects the singular or plural sentence and does not appear in the text, so 2, 3
    // and 17 give the same string.
    for (std::size_t count : {2u, 3u, 17u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(editor::importRefusedText(count),
                  "This netlist contains transistor networks that are not series-parallel.\nNothing was "
                  "imported.");
    }
}

TEST(ConversionReports, ImportSummaryFollowsTheCounts) {
    // The rows vary one rule at a time. Gates, cells, times and networks switch between singular
    // and plural, while "devices" stays as it is even for 1. The cell clause appears with a
    // nonzero cell count and the bracketed note with a nonzero unstructured count.
    const struct {
        std::uint32_t gates, devices, cells, placements, unstructured;
        const char* line;
    } cases[] = {
        {1, 1, 0, 0, 0, "Netlist: placed 1 devices in 1 gate"},
        {2, 0, 0, 0, 0, "Netlist: placed 0 devices in 2 gates"},
        {1, 4, 3, 1, 0, "Netlist: placed 4 devices in 1 gate, as 3 cells placed 1 time"},
        {0, 0, 1, 2, 0, "Netlist: placed 0 devices in 0 gates, as 1 cell placed 2 times"},
        {1, 5, 0, 0, 1, "Netlist: placed 5 devices in 1 gate (1 network drawn without a stack)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        editor::NetlistImportResult result;
        result.gates = c.gates;
        result.devices = c.devices;
        result.cells = c.cells;
        result.placements = c.placements;
        result.unstructured = c.unstructured;
        EXPECT_THAT(editor::formatImportSummary(result), ElementsAre(c.line));
    }
}

TEST(ConversionReports, ImportOptionsKeepTheSharedDefaults) {
    // Five choices are set here. The other two, keep_names and split_power_lines, stay at their
    // defaults and must arrive as true.
    editor::NetlistImportUiOptions choices;
    choices.place_io = false;
    choices.route_gates = false;
    choices.pack_in_group = true;
    choices.flatten_subcircuits = true;
    choices.select_placed = false;
    const editor::NetlistImportOptions o = editor::importOptionsFrom(choices);
    EXPECT_EQ(o.rails.gnd, "gnd");
    EXPECT_EQ(o.rails.vcc, "vcc");
    EXPECT_EQ(o.origin.x, 0.0f);
    EXPECT_EQ(o.origin.y, 0.0f);
    EXPECT_EQ(o.pitch.x, 128.0f);
    EXPECT_EQ(o.pitch.y, 128.0f);
    EXPECT_EQ(o.gate_gap, 128.0f);
    EXPECT_EQ(o.rail_offset, 96.0f);
    EXPECT_EQ(o.track_spacing, 32.0f);
    EXPECT_EQ(o.layout_mode, 2u);
    // Every netlist the simulator takes is drawn; a part without a stack is drawn unstructured.
    EXPECT_TRUE(o.allow_unstructured);
    // place_io is both port choices; the rest come straight from the boxes.
    EXPECT_FALSE(o.place_inputs);
    EXPECT_FALSE(o.place_outputs);
    EXPECT_FALSE(o.route_gates);
    EXPECT_TRUE(o.pack_in_group);
    EXPECT_TRUE(o.flatten_subcircuits);
    EXPECT_FALSE(o.select_placed);
    EXPECT_TRUE(o.keep_names);
    EXPECT_TRUE(o.split_power_lines);
}

TEST(ConversionReports, ExportOptions) {
    editor::NetlistExportUiOptions choices;
    choices.selectionOnly = true;
    choices.withLayout = true;
    editor::NetlistExportOptions o = editor::exportOptionsFrom(choices);
    EXPECT_EQ(o.circuitName, "cell");
    EXPECT_EQ(o.gndName, "gnd");
    EXPECT_EQ(o.vccName, "vcc");
    EXPECT_EQ(o.netPrefix, "n");
    EXPECT_EQ(o.devicePrefix, "t");
    EXPECT_TRUE(o.selectionOnly);
    EXPECT_FALSE(o.expandGroups);
    // The layout tick becomes a number: 2 when ticked, 0 when not.
    EXPECT_EQ(o.layout, 2u);
    // The same choices object is reused, so selectionOnly is still set for the second conversion.
    choices.withLayout = false;
    choices.expandGroups = true;
    o = editor::exportOptionsFrom(choices);
    EXPECT_EQ(o.layout, 0u);
    EXPECT_TRUE(o.expandGroups);
}

TEST(ConversionReports, NetlistExportSummary) {
    morl::netlist::Netlist netlist;
    netlist.top.transistors.resize(12);
    netlist.top.inputs = {"a", "b", "c"};
    netlist.top.outputs = {"y"};
    netlist.top.layout.placements.resize(12);
    netlist.top.layout.wires.resize(1);
    // Transistors inside cells are not the top level's.
    netlist.definitions.push_back({"inv", {}});
    // Counting these four as well would give 16 devices instead of 12.
    netlist.definitions.back().body.transistors.resize(4);
    EXPECT_EQ(editor::netlistExportSummary(netlist, false, 2),
              "Netlist: 12 devices, 3 in, 1 out (whole context); 12 placed, 1 wire");
    // With a layout argument of 0 the placement part is left out, although the netlist still holds
    // 12 placements and a wire.
    EXPECT_EQ(editor::netlistExportSummary(netlist, true, 0), "Netlist: 12 devices, 3 in, 1 out (selection)");
    netlist.top.layout.wires.resize(3);
    EXPECT_EQ(editor::netlistExportSummary(netlist, true, 2),
              "Netlist: 12 devices, 3 in, 1 out (selection); 12 placed, 3 wires");
}

TEST(ConversionReports, VerilogSummaryLeavesZeroCountsOut) {
    editor::VerilogExportResult r;
    r.devices = 40;
    r.omitted = 1;
    r.logicDepth = 3;
    r.deepestStack = 2;
    EXPECT_EQ(editor::verilogSummary(r, "/p/m.v", true),
              "Verilog: 40 transistors, 1 omitted, logic depth 3, deepest stack 2; written to /p/m.v (and "
              "copied to the clipboard)");
    // A zero drops its whole clause, comma included, so the remaining clauses must still join up
    // correctly. The device count stays, and its noun is plural even for 1.
    r.omitted = 0;
    r.logicDepth = 0;
    EXPECT_EQ(editor::verilogSummary(r, "m.v", false),
              "Verilog: 40 transistors, deepest stack 2; written to m.v");
    r.devices = 1;
    r.deepestStack = 0;
    EXPECT_EQ(editor::verilogSummary(r, "m.v", false), "Verilog: 1 transistors; written to m.v");
}

TEST(ConversionReports, VerilogBoxes) {
    EXPECT_EQ(editor::verilogFailedText("index out of range"),
              "This circuit could not be exported to Verilog.\n\nindex out of range\n\nNothing was written.");

    // The tail names the file without its folder, so "/p/m.v", "C:\p\m.v" and "m.v" all lead to
    // this same text. Both slash and backslash therefore count as separators.
    const std::string tail =
        "The file was written to m.v and the rest of it is correct. Each omission is marked "
        "with a // morl: comment where the transistor would have been.";
    editor::VerilogExportResult r;
    r.omitted = 1;
    EXPECT_EQ(editor::verilogOmissionsText(r, "/p/m.v"),
              "1 transistor could not be placed and was left out of the export.\n\n" + tail);
    r.omitted = 2;
    r.messages = {"main: t3 omitted"};
    EXPECT_EQ(editor::verilogOmissionsText(r, "C:\\p\\m.v"),
              "2 transistors could not be placed and were left out of the export.\n\nmain: t3 omitted\n\n" +
                  tail);
    // The first message is shown and the other 3 - 1 = 2 are counted. That number comes from the
    // messages, not from the omitted transistors: the case above also omits two but has one
    // message and no such line.
    r.messages = {"main: t3 omitted", "morl_inv: t1 omitted", "morl_buf: t2 omitted"};
    EXPECT_EQ(
        editor::verilogOmissionsText(r, "m.v"),
        "2 transistors could not be placed and were left out of the export.\n\nmain: t3 omitted\n\n2 more "
        "module(s) affected; see the log.\n\n" +
            tail);
}

TEST(ConversionReports, VerilogSuggestedName) {
    // The name is cut at its last dot before ".v" is added, so "a.b.json" keeps "a.b". When
    // nothing is left, as with ".json" or an empty name, "circuit" stands in.
    const struct {
        const char* document;
        const char* suggested;
    } cases[] = {
        {"chip.json", "chip.v"}, {"untitled", "untitled.v"}, {".json", "circuit.v"},
        {"a.b.json", "a.b.v"},   {"", "circuit.v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(editor::defaultVerilogName(c.document), c.suggested);
    }
}

// Builds an issue in context 0. Passing InvalidIndex for the vertex or the segment marks that
// location as absent, which decides how the report line names the place.
editor::LayerIssue layerIssue(std::uint32_t vertex, std::uint32_t segment, const std::string& message) {
    editor::LayerIssue issue;
    issue.context = 0;
    issue.vertex = vertex;
    issue.segment = segment;
    issue.message = message;
    return issue;
}

TEST(ConversionReports, LayerReport) {
    EXPECT_THAT(editor::layerReportLines({}), IsEmpty());
    EXPECT_THAT(editor::layerReportLines({layerIssue(12, InvalidIndex, "wires meet without a via")}),
                ElementsAre("Layers: 1 issue", "  ctx 0 vertex 12: wires meet without a via"));
    // The vertex wins over the wire; neither gives the context alone.
    EXPECT_THAT(
        editor::layerReportLines({layerIssue(3, 7, "m"), layerIssue(InvalidIndex, 7, "layer 4 is missing"),
                                  layerIssue(InvalidIndex, InvalidIndex, "m")}),
        ElementsAre("Layers: 3 issues", "  ctx 0 vertex 3: m", "  ctx 0 wire 7: layer 4 is missing",
                    "  ctx 0: m"));
    std::vector<editor::LayerIssue> seven;
    for (std::uint32_t i = 0; i < 7; ++i) seven.push_back(layerIssue(i, InvalidIndex, "m"));
    const std::vector<std::string> lines = editor::layerReportLines(seven);
    // One heading, five issues and the count of the rest make seven lines, so index 5 holds the
    // fifth issue, vertex 4. Cut to five issues, the report is the heading plus five lines with no
    // closing count.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines.front(), "Layers: 7 issues");
    EXPECT_EQ(lines[5], "  ctx 0 vertex 4: m");
    EXPECT_EQ(lines.back(), "  ... and 2 more");
    seven.resize(5);
    EXPECT_EQ(editor::layerReportLines(seven).size(), 6u);
}

TEST(ConversionReports, JunctionReport) {
    // Unlike the layer report, which is empty without issues, this one answers with a line, so a
    // clean check is still visible.
    EXPECT_THAT(editor::junctionReportLines({}), ElementsAre("check junctions: nothing found"));
    editor::JunctionIssue issue;
    issue.context = 0;
    issue.segmentA = 3;
    issue.segmentB = 5;
    // The negative half tells truncation from rounding down: -63.5 must print as -63, where
    // flooring would give -64.
    issue.pos = {127.9f, -63.5f};
    issue.message = "wires cross with no vertex where they meet";
    EXPECT_THAT(editor::junctionReportLines({issue}),
                ElementsAre("check junctions: 1 found",
                            "  ctx 0 wires 3+5 at (127, -63): wires cross with no vertex where they meet"));
    // Truncation toward zero on both sides of it; a coordinate beyond any integer is clamped, not undefined.
    issue.context = 2;
    // Here -0.9 must print as 0 without a minus sign, and 1e30 as the largest signed 64-bit value.
    issue.pos = {-0.9f, 1e30f};
    // Seven identical issues must still count as seven, so the report may not merge duplicates.
    std::vector<editor::JunctionIssue> seven(7, issue);
    const std::vector<std::string> lines = editor::junctionReportLines(seven);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines.front(), "check junctions: 7 found");
    EXPECT_EQ(lines[1],
              "  ctx 2 wires 3+5 at (0, 9223372036854775807): wires cross with no vertex where they meet");
    EXPECT_EQ(lines.back(), "  ... and 2 more");
}

} // namespace
