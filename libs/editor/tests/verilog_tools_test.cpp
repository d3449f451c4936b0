// Exported Verilog read by the outside tools: every module compiles with Icarus Verilog (-g2005), every
// delay-free one synthesises with yosys against black-box switch cells, and a combinational circuit
// simulated by vvp through every input combination gives the truth table of its netlist.
#include "editor/verilog.h"

#include "verilog_analysis.h"
#include "verilog_fixture.h"

#include "editor/netlist_import.h"
#include "editor/netlist_to_verilog.h"

#include "morl/netlist/reader.h"
#include "morl/signals.h"
#include "morl/truth_table_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace editor {
namespace {

using verilog_test::Drawing;
using verilog_test::findTool;
using verilog_test::runTool;
using verilog_test::ToolRun;

class VerilogTools : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        for (const auto& [name, path] :
             {std::pair{"iverilog", &iverilog_}, std::pair{"vvp", &vvp_}, std::pair{"yosys", &yosys_}}) {
            *path = findTool(name);
            if (path->empty()) missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
        if (!missing.empty()) {
            GTEST_SKIP() << "the Verilog tool checks need " << missing
                         << ", which is not installed; tools/install-deps.sh installs it";
        }
    }

    std::string file(const std::string& name, const std::string& text) {
        const std::string path = dir_.file(name);
        core::writeFile(path, text);
        return path;
    }

    // Compiles the text with iverilog and synthesises it with yosys (delays written "#(1)" too).
    void expectToolsAccept(const std::string& text) {
        SCOPED_TRACE(text);
        const std::string module = file("module.v", text);
        const ToolRun compiled =
            runTool({iverilog_, "-g2005", "-o", dir_.file("module.vvp"), module}, dir_.path());
        EXPECT_EQ(compiled.status, 0) << compiled.out << compiled.err;
        const std::string script = "read_verilog " + std::string(QUORREL_TEST_DATA) + "/verilog_cells.v " +
                                   module + "; synth -top main";
        const ToolRun synthesised = runTool({yosys_, "-q", "-p", script}, dir_.path());
        EXPECT_EQ(synthesised.status, 0) << synthesised.out << synthesised.err;
        EXPECT_EQ(synthesised.err.find("ERROR"), std::string::npos) << synthesised.err;
    }

    // Steps a testbench around `main` through every input combination (input j is bit j of the row, as
    // in the truth table) and compares each output, by port name, with the netlist's truth table.
    void expectTruthTable(const std::string& text, const std::string& netlistText) {
        SCOPED_TRACE(text);
        const morl::TruthTableRun table = morl::generateTruthTable(netlistText);
        ASSERT_TRUE(table.ok) << table.message;
        std::ostringstream tb;
        tb << "module tb;\n";
        for (const std::string& in : table.inputNames) tb << "  reg s_" << in << ";\n";
        for (const std::string& out : table.outputNames) tb << "  wire s_" << out << ";\n";
        tb << "  main dut(";
        bool first = true;
        for (const auto* names : {&table.inputNames, &table.outputNames}) {
            for (const std::string& name : *names) {
                tb << (first ? "" : ", ") << '.' << name << "(s_" << name << ')';
                first = false;
            }
        }
        tb << ");\n  integer i;\n  initial begin\n    for (i = 0; i < " << table.table.steps
           << "; i = i + 1) begin\n";
        for (std::size_t j = 0; j < table.inputNames.size(); ++j) {
            tb << "      s_" << table.inputNames[j] << " = (i >> " << j << ") & 1;\n";
        }
        tb << "      #100;\n      $display(\"row %0d ";
        for (std::size_t o = 0; o < table.outputNames.size(); ++o) tb << "%b";
        tb << "\", i";
        for (const std::string& out : table.outputNames) tb << ", s_" << out;
        tb << ");\n    end\n    $finish;\n  end\nendmodule\n";

        const std::string sim = dir_.file("tb.vvp");
        const ToolRun compiled = runTool(
            {iverilog_, "-g2005", "-o", sim, file("module.v", text), file("tb.v", tb.str())}, dir_.path());
        ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err << tb.str();
        const ToolRun run = runTool({vvp_, "-n", sim}, dir_.path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;

        std::istringstream lines(run.out);
        std::string line;
        std::uint32_t rows = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("row ", 0) != 0) continue;
            std::istringstream fields(line.substr(4));
            std::uint32_t step = 0;
            std::string values;
            fields >> step >> values;
            ASSERT_LT(step, table.table.steps);
            ASSERT_EQ(values.size(), table.outputNames.size()) << line;
            for (std::uint32_t o = 0; o < values.size(); ++o) {
                const std::uint8_t expected = table.table.expected(step, o);
                const bool same = expected == morl::SignalUndriven
                                      ? (values[o] == 'x' || values[o] == 'z')
                                      : values[o] == morl::signalValueChar(expected);
                EXPECT_TRUE(same) << "row " << step << " output " << table.outputNames[o] << ": " << values[o]
                                  << " but the netlist gives " << morl::signalValueChar(expected);
            }
            ++rows;
        }
        EXPECT_EQ(rows, table.table.steps) << run.out;
    }

    // Both texts (without and with delays) through the tools, and through the truth table when the
    // netlist is given.
    void expectExportWorks(Document& doc, const std::string& netlistText = "") {
        for (const bool delays : {false, true}) {
            SCOPED_TRACE(delays ? "with delays" : "without delays");
            VerilogExportUiOptions options;
            options.delays = delays;
            const VerilogExportResult result = exportVerilog(doc, options);
            EXPECT_EQ(result.omitted, 0) << result.text;
            expectToolsAccept(result.text);
            // vvp 11 lets a delayed switch keep a z that its data net held for no time at all (a
            // source net handed over between two switches in one step), so delays are simulated
            // nowhere here: the two texts differ only in "#1" and comments.
            if (!netlistText.empty() && !delays) expectTruthTable(result.text, netlistText);
        }
    }

    test_support::TempDir dir_;
    std::string iverilog_;
    std::string vvp_;
    std::string yosys_;
};

// A CMOS inverter with its own rails whose gate joins `in`; returns its output vertex.
std::uint32_t inverterOn(Drawing& d, Context& c, std::uint32_t in, core::Vec2 at) {
    const std::uint32_t vcc = d.add(c, ComponentType::Vcc, at);
    const std::uint32_t gnd = d.add(c, ComponentType::Gnd, at + core::Vec2(0, 256));
    const std::uint32_t p = d.add(c, ComponentType::Pmos, at + core::Vec2(64, 64));
    const std::uint32_t n = d.add(c, ComponentType::Nmos, at + core::Vec2(64, 192));
    Drawing::chain(c, {Drawing::pin(c, vcc, 0), Drawing::pin(c, p, 1)});
    Drawing::chain(c, {Drawing::pin(c, gnd, 0), Drawing::pin(c, n, 1)});
    Drawing::chain(c, {Drawing::pin(c, p, 2), Drawing::pin(c, n, 2)});
    Drawing::chain(c, {in, Drawing::pin(c, p, 0), Drawing::pin(c, n, 0)});
    return Drawing::pin(c, n, 2);
}

std::uint32_t marker(Drawing& d, Context& c, ComponentType type, core::Vec2 at,
                     const std::string& name = "") {
    const std::uint32_t v = Drawing::pin(c, d.add(c, type, at), 0);
    c.vertices[v].name = name;
    return v;
}

TEST_F(VerilogTools, Inverter) {
    Drawing d;
    d.inverter();
    expectExportWorks(
        *d.doc,
        ".circuit inverter\n.inputs in_1\n.outputs out_1\npmos p in_1 out_1 vcc\nnmos n in_1 out_1 gnd\n");
}

TEST_F(VerilogTools, EmptyContext) {
    Drawing d;
    expectExportWorks(*d.doc);
}

TEST_F(VerilogTools, NamesAndReservedWords) {
    // Nets named with reserved words, rail names and illegal text; switches and pulls whose names
    // collide with nets and with each other.
    Drawing d;
    Context& c = d.ctx();
    const std::uint32_t in = marker(d, c, ComponentType::Input, {-128, 0}, "logic");
    const std::uint32_t w = inverterOn(d, c, in, {0, 0});
    c.vertices[w].name = "wire";
    Drawing::chain(c, {inverterOn(d, c, w, {256, 0}), marker(d, c, ComponentType::Output, {1024, 0}, "gnd")});
    Drawing::chain(
        c, {inverterOn(d, c, in, {0, 512}), marker(d, c, ComponentType::Output, {1024, 64}, "endgenerate")});
    // An n-channel inverter with a pull-up load; a second pull-up and a pull-down on an unused net
    // named like their instances.
    const std::uint32_t gnd = d.add(ComponentType::Gnd, {0, 1024});
    const std::uint32_t n = d.add(ComponentType::Nmos, {64, 1024});
    const std::uint32_t up = d.add(ComponentType::VccR, {64, 960});
    Drawing::chain(c, {Drawing::pin(c, gnd, 0), Drawing::pin(c, n, 1)});
    Drawing::chain(c, {in, Drawing::pin(c, n, 0)});
    const std::uint32_t bool_ = marker(d, c, ComponentType::Output, {1024, 128}, "bool");
    d.hub({Drawing::pin(c, n, 2), Drawing::pin(c, up, 0), bool_});
    // An inner net pulled both ways, drained to ground by one more switch.
    const std::uint32_t spare = c.addVertex();
    for (const ComponentType pull : {ComponentType::VccR, ComponentType::GndR}) {
        d.chain({Drawing::pin(c, d.add(pull), 0), spare});
    }
    const std::uint32_t drain = d.add(ComponentType::Nmos, {128, 1024});
    Drawing::chain(c, {Drawing::pin(c, gnd, 0), Drawing::pin(c, drain, 1)});
    Drawing::chain(c, {in, Drawing::pin(c, drain, 0)});
    Drawing::chain(c, {spare, Drawing::pin(c, drain, 2)});
    // The spare net takes the name of its pull-down's instance.
    c.vertices[spare].name = "pld_" + toDecimal(detail::analyzeVerilogCircuit(c).vertexNode[spare]);
    const char* names[] = {"module", "module", "logic_", "wire", "gnd_2", "x", "x"};
    std::size_t named = 0;
    for (Component& k : c.components) {
        if (named < std::size(names) && (k.type == ComponentType::Nmos || k.type == ComponentType::Pmos)) {
            k.name = names[named++];
        }
    }

    const VerilogExportResult result = exportVerilog(*d.doc, VerilogExportUiOptions{});
    EXPECT_NE(result.text.find("module main(gnd_2, endgenerate_, bool_, logic_);"), std::string::npos)
        << result.text;
    EXPECT_FALSE(d.log.lines.empty());
    expectExportWorks(
        *d.doc, ".circuit names\n.inputs logic_\n.outputs gnd_2 endgenerate_ bool_\n.node bool_ pullup\n"
                "pmos p1 logic_ w vcc\nnmos n1 logic_ w gnd\n"
                "pmos p2 w gnd_2 vcc\nnmos n2 w gnd_2 gnd\n"
                "pmos p3 logic_ endgenerate_ vcc\nnmos n3 logic_ endgenerate_ gnd\n"
                "nmos n4 logic_ bool_ gnd\n");
}

TEST_F(VerilogTools, GroupsPlacedTwiceAndNested) {
    // a -> inv -> inv (a second placement) -> pair (an inv placed inside it, then a drawn inverter) -> y,
    // and z = not a from the first placement; a group with an IO pin drives the bus.
    Drawing d;
    Context& root = d.ctx();
    const Drawing::Group inv = d.newGroup("inv");
    d.inverter(*inv.contents);
    d.rebuildPins(root, inv.component);
    const std::uint32_t inv2 = root.duplicateLinked(inv.component, root);

    const Drawing::Group pair = d.newGroup("pair", {0, 512});
    Context& inPair = *pair.contents;
    const std::uint32_t pairIn = marker(d, inPair, ComponentType::Input, {-256, 0});
    const std::uint32_t pairOut = marker(d, inPair, ComponentType::Output, {1024, 0});
    const std::uint32_t nested = root.duplicateLinked(inv.component, inPair);
    Drawing::chain(inPair, {pairIn, Drawing::pin(inPair, nested, 0)});
    Drawing::chain(inPair, {inverterOn(d, inPair, Drawing::pin(inPair, nested, 1), {256, 0}), pairOut});
    d.rebuildPins(root, pair.component);

    const Drawing::Group drv = d.newGroup("drv", {0, 1024});
    Context& inDrv = *drv.contents;
    const std::uint32_t drvGnd = d.add(inDrv, ComponentType::Gnd);
    const std::uint32_t drvN = d.add(inDrv, ComponentType::Nmos);
    Drawing::chain(inDrv, {Drawing::pin(inDrv, drvGnd, 0), Drawing::pin(inDrv, drvN, 1)});
    Drawing::chain(inDrv, {marker(d, inDrv, ComponentType::Input, {-128, 0}), Drawing::pin(inDrv, drvN, 0)});
    Drawing::chain(inDrv, {marker(d, inDrv, ComponentType::IO, {128, 0}), Drawing::pin(inDrv, drvN, 2)});
    d.rebuildPins(root, drv.component);

    const std::uint32_t a = marker(d, root, ComponentType::Input, {-512, 0}, "a");
    d.chain({a, d.pin(inv.component, 0), d.pin(drv.component, 0)});
    d.chain({d.pin(inv.component, 1), d.pin(inv2, 0)});
    d.chain({d.pin(inv.component, 1), marker(d, root, ComponentType::Output, {2048, 64}, "z")});
    d.chain({d.pin(inv2, 1), d.pin(pair.component, 0)});
    d.chain({d.pin(pair.component, 1), marker(d, root, ComponentType::Output, {2048, 0}, "y")});
    d.chain({d.pin(drv.component, 1), marker(d, root, ComponentType::IO, {2048, 128}, "bus")});

    const VerilogExportResult result = exportVerilog(*d.doc, VerilogExportUiOptions{});
    EXPECT_TRUE(result.messages.empty()) << result.messages.front();
    EXPECT_NE(result.text.find("module morl_drv("), std::string::npos);
    EXPECT_NE(result.text.find("module morl_inv("), std::string::npos);
    EXPECT_NE(result.text.find("module morl_pair("), std::string::npos);
    EXPECT_EQ(result.text.find("BY POSITION"), std::string::npos);
    expectExportWorks(*d.doc, ".circuit groups\n.inputs a\n.outputs y z\n"
                              "pmos p1 a z vcc\nnmos n1 a z gnd\n"
                              "pmos p2 z m vcc\nnmos n2 z m gnd\n"
                              "pmos p3 m k vcc\nnmos n3 m k gnd\n"
                              "pmos p4 k y vcc\nnmos n4 k y gnd\n");
}

// How a netlist reaches the drawing: drawn net by net here, or laid out by the import.
using Place = std::function<void(Context&, const morl::netlist::Netlist&)>;

class VerilogNetlists : public VerilogTools {
public:
    // The netlist placed into a new document, oriented as the headless conversion does (the source
    // marks, then computeSourceDrain), exported and checked by the tools; a combinational one also by
    // its truth table.
    void check(const std::string& netlistText, const Place& place, bool combinational) {
        Drawing d;
        place(d.ctx(), morl::netlist::readText(netlistText));
        testing::internal::CaptureStdout(); // "No VCC component" for the n-channel examples
        d.doc->computeSourceDrain();
        testing::internal::GetCapturedStdout();
        expectExportWorks(*d.doc, combinational ? netlistText : "");
        if (!combinational) {
            EXPECT_FALSE(morl::generateTruthTable(netlistText).ok);
        }
    }

    static void drawn(Context& c, const morl::netlist::Netlist& netlist) {
        verilog_test::drawNetlist(c, netlist.top);
    }
};

struct Example {
    const char* name;
    bool combinational;
};
constexpr Example examples[] = {
    {"inverter", true}, {"nand", true}, {"full_adder", true}, {"sr_latch", false}};

std::string exampleText(const char* name) {
    return core::readFile(std::string(QUORREL_REPO_ROOT) + "examples/" + name + ".netlist");
}

TEST_F(VerilogNetlists, DrawnExamples) {
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        check(exampleText(e.name), drawn, e.combinational);
    }
}

TEST_F(VerilogNetlists, DrawnRandomCmosGates) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        check(verilog_test::randomCmosGates(seed, 30, 6), drawn, true);
    }
}

void imported(Context& c, const morl::netlist::Netlist& netlist) {
    const NetlistImportResult result = importNetlist(c, netlist, NetlistImportOptions{});
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
}

TEST_F(VerilogNetlists, ImportedExamples) {
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        check(exampleText(e.name), imported, e.combinational);
    }
    check(verilog_test::randomCmosGates(1, 30, 6), imported, true);
}

} // namespace
} // namespace editor

namespace editor {
namespace {

// The netlists of chips as a tracer draws them, converted as `quorrel --to-verilog` does: every switch
// in the module, and the module simulating to the netlist's truth table.
struct Conversion {
    const char* name;
    std::string netlist;
    std::string flat = {}; // the same circuit without cells, for the truth table; empty when it has none
};

const Conversion conversions[] = {
    {"n-channel source follower", ".circuit f\n.inputs a\n.outputs y\n.node y pulldown\nnmos t1 a vcc y\n"},
    {"p-channel source follower", ".circuit f\n.inputs a\n.outputs y\n.node y pullup\npmos t1 a gnd y\n"},
    {"push-pull pad", ".circuit pad\n.inputs a\n.outputs y\n.node an pullup\nnmos i1 a an gnd\n"
                      "nmos t1 a vcc y\nnmos t2 an y gnd\n"},
    {"spare inverter beside a used one",
     ".circuit spare\n.inputs a b\n.outputs y\npmos p1 a y vcc\nnmos n1 a y gnd\n"
     "pmos p2 b spare vcc\nnmos n2 b spare gnd\n"},
    {"pass-transistor mux with a restoring inverter",
     ".circuit mux\n.inputs a b s\n.outputs y\npmos ps s sn vcc\nnmos ns s sn gnd\n"
     "nmos t1 s a m\nnmos t2 sn b m\npmos p1 m y vcc\nnmos n1 m y gnd\n"},
    {"two pulled nets joined by a switch",
     ".circuit joined\n.inputs a b c\n.outputs x z\n.node x pullup\n.node z pullup\n"
     "nmos t1 a x gnd\nnmos t2 b z gnd\nnmos t3 c x z\n"},
    {"a bridge", ".circuit bridge\n.inputs a b c d e\n.outputs y\n.node y pullup\n"
                 "nmos t1 a y m1\nnmos t2 b y m2\nnmos t3 c m1 m2\nnmos t4 d m1 gnd\nnmos t5 e m2 gnd\n"},
    {"a cell with an unused input",
     ".circuit top\n.inputs a b\n.outputs y\n.def inv\n.inputs x unused\n.outputs y\n"
     "pmos p x y vcc\nnmos n x y gnd\n.end\ninv u1 a b y\n",
     ".circuit top\n.inputs a b\n.outputs y\npmos p a y vcc\nnmos n a y gnd\n"},
    {"a cell with a port named like a rail",
     ".circuit top\n.inputs a\n.outputs y\n.def inv\n.inputs x VCC\n.outputs y\n"
     "pmos p x y VCC\nnmos n x y gnd\n.end\ninv u1 a vcc y\n",
     ".circuit top\n.inputs a\n.outputs y\npmos p a y vcc\nnmos n a y gnd\n"},
    {"two cells whose names clash",
     ".circuit top\n.inputs x\n.outputs y z\n.def inv-1\n.inputs a\n.outputs b\npmos p a b vcc\n"
     "nmos n a b gnd\n.end\n.def inv_1\n.inputs a\n.outputs b\nnmos n a b gnd\n.end\n.node z pullup\n"
     "inv-1 u1 x y\ninv_1 u2 y z\n",
     ".circuit top\n.inputs x\n.outputs y z\n.node z pullup\npmos p x y vcc\nnmos n x y gnd\nnmos n2 y z "
     "gnd\n"},
    {"a cell that lists its input twice",
     ".circuit top\n.inputs a\n.outputs y\n.def inv\n.inputs x x\n.outputs z\npmos p x z vcc\nnmos n x z "
     "gnd\n.end\ninv u1 a m z\npmos p2 m y vcc\nnmos n2 m y gnd\n",
     ".circuit top\n.inputs a\n.outputs y\npmos p a z vcc\nnmos n a z gnd\npmos p2 a y vcc\nnmos n2 a y "
     "gnd\n"},
    {"a cell of ports alone that a line runs through",
     ".circuit top\n.inputs a\n.outputs y\n.def feed\n.io p p\n.end\nfeed f a m\npmos p m y vcc\nnmos n m y "
     "gnd\n",
     ".circuit top\n.inputs a\n.outputs y\npmos p a y vcc\nnmos n a y gnd\n"},
};

class VerilogConversion : public VerilogTools {
public:
    NetlistToVerilogResult convert(const std::string& netlist) {
        VerilogExportUiOptions options;
        options.submodules = true;
        options.delays = false;
        NetlistToVerilogResult result = netlistToVerilog(netlist, QUORREL_REPO_ROOT, options);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.transistorsSkipped, 0u) << result.verilog;
        return result;
    }
};

TEST_F(VerilogConversion, ModulesSimulateToTheNetlistsTruthTable) {
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.name);
        const NetlistToVerilogResult result = convert(c.netlist);
        expectToolsAccept(result.verilog);
        expectTruthTable(result.verilog, c.flat.empty() ? c.netlist : c.flat);
    }
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        const std::string text = exampleText(e.name);
        const NetlistToVerilogResult result = convert(text);
        expectToolsAccept(result.verilog);
        if (e.combinational) expectTruthTable(result.verilog, text);
    }
}

// A pull on a net a cell's ports join to ground: the drawing refused the file ("the pulled net 'a' is
// not drawn apart"), so the conversion failed; the pull is left out with a note.
TEST_F(VerilogConversion, APullOnANetACellJoinsToARailIsLeftOutWithANote) {
    const NetlistToVerilogResult result =
        convert(".circuit a2\n.def tie\n.io a a\n.end\n.inputs a\n.node a pulldown\ntie u a gnd\n");
    EXPECT_EQ(std::count(result.notes.begin(), result.notes.end(),
                         "'.node a' pulls a net that a cell's ports join to the rail 'gnd', and is ignored"),
              1);
}

TEST_F(VerilogConversion, SwitchesAreOneWayOnlyWhereTheSignalIs) {
    // A switch to the opposite rail drives its output from that rail; a switch between two signal nets
    // conducts both ways unless it is fed by an input or sits in a gate stack.
    struct Case {
        const char* netlist;
        std::vector<std::string> lines;
    } cases[] = {
        {conversions[0].netlist.c_str(), {"  nmos t1(y, vcc, a);"}},
        {conversions[1].netlist.c_str(), {"  pmos t1(y, gnd, a);"}},
        {conversions[4].netlist.c_str(), {"  nmos t1(m, a, s);", "  nmos t2(m, b, sn);"}},
        {conversions[5].netlist.c_str(), {"  tranif1 t3(z, x, c);"}},
        {conversions[6].netlist.c_str(), {"  tranif1 t3(", "  nmos t4(m1, gnd, d);"}},
        {".circuit nand\n.inputs a b\n.outputs y\n.node y pullup\nnmos t1 a y n1\nnmos t2 b n1 gnd\n",
         {"  nmos t1(y, n1, a);", "  nmos t2(n1, gnd, b);"}},
        {conversions[2].netlist.c_str(), {"  nmos t1(y, vcc, a);", "  nmos t2(y, gnd, an);"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.netlist);
        const NetlistToVerilogResult result = convert(c.netlist);
        for (const std::string& line : c.lines) EXPECT_NE(result.verilog.find(line), std::string::npos);
    }
}

TEST_F(VerilogConversion, RenamesAreNotes) {
    const NetlistToVerilogResult rail = convert(conversions[8].netlist);
    EXPECT_NE(std::find(rail.notes.begin(), rail.notes.end(),
                        "verilog: port 'VCC' is on the vcc rail; it is joined to vcc"),
              rail.notes.end());
    EXPECT_NE(rail.verilog.find("module morl_inv(y, x, VCC);"), std::string::npos) << rail.verilog;
    const NetlistToVerilogResult reserved =
        convert(".circuit r\n.inputs wire\n.outputs y\n.node y pullup\nnmos t1 wire y gnd\n");
    EXPECT_NE(std::find(reserved.notes.begin(), reserved.notes.end(),
                        "verilog: net 'wire' is not a legal identifier; exported as 'wire_'"),
              reserved.notes.end());
    const NetlistToVerilogResult clash = convert(conversions[9].netlist);
    EXPECT_NE(std::find(clash.notes.begin(), clash.notes.end(),
                        "two groups share the exported module name 'morl_inv_1'; the second is written as "
                        "'morl_inv_1_2'"),
              clash.notes.end());
}

TEST_F(VerilogConversion, PassDevicesAfterInnerGates) {
    // A transmission gate or pass transistor whose data comes from an inner gate, the heart of every
    // latch, flip-flop and multiplexer: every switch written. Where every net is driven in every row,
    // the module also simulates to the netlist's truth table; a net the switches leave floating keeps
    // its charge in the simulator but is z in Verilog, so those and the latch are only compiled.
    struct Case {
        const char* name;
        const char* netlist;
        std::uint32_t transistors;
        bool alwaysDriven;
    };
    const Case cases[] = {
        {"inverter and transmission gate",
         ".circuit tg\n.inputs a s sn\n.outputs y\npmos t0 a n vcc\nnmos t1 a n gnd\nnmos t2 s n y\n"
         "pmos t3 sn n y\n",
         4, false},
        {"inverter and transmission gate with its select inverted inside",
         ".circuit tg\n.inputs a s\n.outputs y\npmos t0 a n vcc\nnmos t1 a n gnd\nnmos t2 s n y\n"
         "pmos t3 sn n y\npmos t4 s sn vcc\nnmos t5 s sn gnd\n.node y pulldown\n",
         6, false},
        {"inverter and two n-channel pass transistors",
         ".circuit tg\n.inputs a s r\n.outputs y\npmos t0 a n vcc\nnmos t1 a n gnd\nnmos t2 s n y\n"
         "nmos t3 r n y\n",
         4, false},
        {"a pass transistor to a net used nowhere else",
         ".circuit f\n.inputs a\n.outputs z\npmos p1 a y vcc\nnmos n0 a y gnd\nnmos n2 a y z\n", 3, false},
        {"multiplexer with inner inverted data and select",
         ".circuit mux\n.inputs a b s\n.outputs y\npmos ps s sn vcc\nnmos ns s sn gnd\n"
         "pmos pa a an vcc\nnmos na a an gnd\npmos pb b bn vcc\nnmos nb b bn gnd\n"
         "nmos t1 s an m\npmos t2 sn an m\nnmos t3 sn bn m\npmos t4 s bn m\n"
         "pmos po m y vcc\nnmos no m y gnd\n",
         12, true},
        {"D latch of two transmission gates",
         ".circuit dlatch\n.inputs d c cn\n.outputs q\nnmos t1 c d m\npmos t2 cn d m\n"
         "pmos p1 m qn vcc\nnmos n1 m qn gnd\npmos p2 qn q vcc\nnmos n2 qn q gnd\n"
         "nmos t3 cn q m\npmos t4 c q m\n",
         8, false},
        {"inverter, transmission gate, inverter",
         ".circuit buf\n.inputs a s sn\n.outputs y\npmos p1 a n vcc\nnmos n1 a n gnd\nnmos t1 s n m\n"
         "pmos t2 sn n m\npmos p2 m y vcc\nnmos n2 m y gnd\n",
         6, false},
        {"inverter, transmission gate always on, inverter",
         ".circuit on\n.inputs a\n.outputs y\npmos p1 a n vcc\nnmos n1 a n gnd\nnmos t1 vcc n m\n"
         "pmos t2 gnd n m\npmos p2 m y vcc\nnmos n2 m y gnd\n",
         6, true},
        {"a pass transistor between two gate outputs",
         ".circuit join\n.inputs a b s\n.outputs y\npmos p1 a x vcc\nnmos n1 a x gnd\npmos p2 b y vcc\n"
         "nmos n2 b y gnd\nnmos t s x y\n",
         5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NetlistToVerilogResult result = convert(c.netlist);
        EXPECT_EQ(result.transistorsWritten, c.transistors) << result.verilog;
        expectToolsAccept(result.verilog);
        if (c.alwaysDriven) expectTruthTable(result.verilog, c.netlist);
    }
    EXPECT_FALSE(morl::generateTruthTable(cases[5].netlist).ok) << "the latch holds its state";
}

TEST_F(VerilogConversion, EveryDeclaredOutputIsAPort) {
    // An output that is also an input keeps its port under a free name, joined to the input's net; a
    // name declared twice is drawn once, with a note.
    const char* both = ".circuit both\n.inputs a\n.outputs a y\npmos p a y vcc\nnmos n a y gnd\n";
    const NetlistToVerilogResult result = convert(both);
    EXPECT_NE(result.verilog.find("module main(y, a_2, a);"), std::string::npos) << result.verilog;
    EXPECT_NE(result.verilog.find("  output y;\n  output a_2;\n  input a;\n"), std::string::npos);
    EXPECT_NE(result.verilog.find("  tran join_"), std::string::npos);
    EXPECT_NE(
        std::find(result.notes.begin(), result.notes.end(),
                  "verilog: output 'a' shares its net with input 'a'; written as 'a_2' and joined to it"),
        result.notes.end());
    expectToolsAccept(result.verilog);
    // The test bench connects by port name: the renamed output follows the input.
    std::string renamed = both;
    renamed.replace(renamed.find(".outputs a y"), 12, ".outputs a_2 y\nnmos j vcc a a_2");
    expectTruthTable(result.verilog, renamed);

    const NetlistToVerilogResult twice =
        convert(".circuit twice\n.inputs a\n.outputs y y\npmos p a y vcc\nnmos n a y gnd\n");
    EXPECT_NE(twice.verilog.find("module main(y, a);"), std::string::npos) << twice.verilog;
    EXPECT_NE(std::find(twice.notes.begin(), twice.notes.end(),
                        "port 'y' is declared more than once; it is drawn once"),
              twice.notes.end());
}

TEST_F(VerilogConversion, TheChip) {
    // A real chip: NMOS push-pull pads, pass networks and bus drivers, every switch in the module.
    const std::string path = std::string(QUORREL_REPO_ROOT) + "../shared/bench/cpu6502.netlist";
    if (!core::fileExists(path)) GTEST_SKIP() << "the 6502 netlist is not at " << path;
    const std::string text = core::readFile(path);
    const NetlistToVerilogResult result = convert(text);
    EXPECT_EQ(result.transistorsWritten, 3239u);
    const std::string module = file("cpu.v", result.verilog);
    const ToolRun read = runTool({yosys_, "-q", "-p", "read_verilog " + module}, dir_.path());
    EXPECT_EQ(read.status, 0) << read.out << read.err;
    const ToolRun compiled = runTool({iverilog_, "-g2005", "-o", dir_.file("cpu.vvp"), module}, dir_.path());
    EXPECT_EQ(compiled.status, 0) << compiled.out << compiled.err;

    // The import of the menu draws it too, its own connectivity check passing.
    Drawing d;
    NetlistImportOptions options;
    options.allow_unstructured = true;
    const NetlistImportResult drawn = importNetlist(d.ctx(), morl::netlist::readText(text), options);
    EXPECT_TRUE(drawn.errors.empty()) << drawn.errors.front();
    EXPECT_EQ(drawn.devices, 3239u);
}

} // namespace
} // namespace editor
