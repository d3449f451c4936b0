// The placement driver: the bands of a drawn definition, the instances and their templates, what a
// drawing means when built and simulated, refused netlists, and the check of every drawing against
// its netlist.
#include "editor/netlist_import.h"

#include "../../morl/tests/cpu6502_bus.h"

#include "importer_fixture.h"
#include "netlist_drawing.h"
#include "nets_apart.h"

#include "editor/netlist_export.h"
#include "editor/netlist_import_prepare.h"

#include "core/files.h"
#include "morl/headless.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"
#include "morl/truth_table_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace editor::detail {
namespace {

using Lines = std::vector<std::string>;

const std::string inverterText = ".circuit inv\n.inputs a\n.outputs y\npmos p1 a y vcc\nnmos n1 a y gnd\n";

std::string exampleText(const std::string& name) {
    return core::readFile(std::string(QUORREL_REPO_ROOT) + "examples/" + name);
}

class PlaceTest : public importfix::ImporterTest {
protected:
    std::vector<std::uint32_t> ofType(ComponentType type) const {
        std::vector<std::uint32_t> out;
        for (const Component& c : ctx.components)
            if (c.valid() && c.type == type) out.push_back(c.index());
        return out;
    }
    core::Vec2 pinAt(std::uint32_t component, std::size_t k = 0) const {
        return at(ctx.components.at(component).connected.at(k));
    }
    const Component* named(const std::string& name) const {
        for (const Component& c : ctx.components)
            if (c.valid() && c.name == name) return &c;
        return nullptr;
    }
    // Places the text's top level with the fixture's options; the importer stays for inspection.
    bool placeText(const std::string& text) {
        netlist = morl::netlist::readText(text);
        definition = netlist.top;
        im = importer();
        const bool placed = im->place();
        if (placed) {
            EXPECT_TRUE(im->verifyDrawing()) << im->errors.front();
        }
        return placed;
    }
    NetlistImportResult importText(const std::string& text) {
        netlist = morl::netlist::readText(text);
        return importNetlist(ctx, netlist, options);
    }

    morl::netlist::Netlist netlist;
    std::unique_ptr<Importer> im;
};

// ---- the bands of a definition -------------------------------------------------------------------------

TEST_F(PlaceTest, AnInverterStandsOnOneLine) {
    options.route_gates = false;
    ASSERT_TRUE(placeText(inverterText));
    ASSERT_EQ(ofType(ComponentType::Vcc).size(), 1u);
    ASSERT_EQ(ofType(ComponentType::Gnd).size(), 1u);
    EXPECT_EQ(pinAt(ofType(ComponentType::Vcc)[0]), core::Vec2(64, 0));
    EXPECT_EQ(at(im->outputs.at("y").vertex), core::Vec2(64, 320));
    EXPECT_EQ(pinAt(ofType(ComponentType::Gnd)[0]), core::Vec2(64, 640));
    const std::vector<std::uint32_t> out = ofType(ComponentType::Output);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(pinAt(out[0]), core::Vec2(192, 320));
    EXPECT_EQ(ctx.components[out[0]].transfo, 2);
    // Without gate routing nothing draws the gate net a: its marker stands alone below the stack.
    EXPECT_EQ(ofType(ComponentType::Input).size(), 1u);
    EXPECT_EQ(im->gates, 1u);
    EXPECT_EQ(im->devices, 2u);
    ASSERT_NE(named("p1:a"), nullptr);
    ASSERT_NE(named("n1:a"), nullptr);
    EXPECT_EQ(named("p1:a")->source_pin, 2);
    EXPECT_EQ(named("n1:a")->source_pin, 1);
    // Both channel pins of each transistor on x = 64.
    for (const char* name : {"p1:a", "n1:a"})
        for (const std::size_t k : {1u, 2u}) EXPECT_EQ(pinAt(named(name)->index(), k).x, 64) << name;
    EXPECT_EQ(im->warnings, (Lines{"port 'a' is declared but nothing in the cell is connected to it"}));

    const NetlistImportResult r = importText(inverterText);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(formatImportSummary(r).front(), "Netlist: placed 2 devices in 1 gate");
}

TEST_F(PlaceTest, InputMarkersShareTheSmallestX) {
    // With gate routing the inputs reach their gates; a is used only by the second stack, so its
    // marker would stand further right alone.
    ASSERT_TRUE(placeText(".circuit two\n.inputs b a\n.outputs y z\n"
                          "pmos p1 b y vcc\nnmos n1 b y gnd\npmos p2 a z vcc\nnmos n2 a z gnd\n"));
    const std::vector<std::uint32_t> inputs = ofType(ComponentType::Input);
    ASSERT_EQ(inputs.size(), 2u);
    const float x = pinAt(inputs[0]).x;
    EXPECT_EQ(pinAt(inputs[1]).x, x);
    for (const std::uint32_t c : inputs) EXPECT_EQ(ctx.components[c].transfo, 0);
    // Left of everything else drawn.
    for (const Vertex& v : ctx.vertices)
        if (v.valid()) {
            EXPECT_GE(v.pos.x, x);
        }
    EXPECT_NE(named("p1"), nullptr) << "with gate routing a transistor keeps its own name";
}

TEST_F(PlaceTest, TheGapBeforeAStackMakesRoomForItsGateNets) {
    // The second stack is a NAND of c and d: (2 + 2) * 32 + 128 = 256 units after the first.
    ASSERT_TRUE(placeText(".circuit g\n.inputs a c d\n.outputs y z\n"
                          "pmos p1 a y vcc\nnmos n1 a y gnd\n"
                          "pmos p2 c z vcc\npmos p3 d z vcc\nnmos n2 c z m\nnmos n3 d m gnd\n"));
    ASSERT_EQ(im->gate_extents.size(), 2u);
    EXPECT_EQ(im->gate_extents[0].left, 0);
    EXPECT_EQ(im->gate_extents[1].left - im->gate_extents[0].right, 256);
}

TEST_F(PlaceTest, OutputNodesFollowThePullUps) {
    struct Case {
        const char* what;
        std::string body;
        float outputY;   // relative to origin.y
        float pullUpPin; // the VccR's pin, relative to origin.y; NaN without one
    } cases[] = {
        {"no pull-up at all", "nmos t1 a y gnd\n", 0, NAN},
        {"a pull-up resistor only", ".node y pullup\nnmos t1 a y gnd\n", 192, 96},
        {"a pull-up network", "pmos p1 a y vcc\nnmos t1 a y gnd\n", 96 + 128 + 96, NAN},
    };
    options.origin = {40, 1000};
    options.route_gates = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = base.open();
        Context& target = *doc->current;
        netlist = morl::netlist::readText(".circuit c\n.inputs a\n.outputs y\n" + c.body);
        Importer placer(target, netlist.top, options, nullptr);
        ASSERT_TRUE(placer.place());
        EXPECT_TRUE(placer.verifyDrawing());
        EXPECT_EQ(target.vertices.at(placer.outputs.at("y").vertex).pos.y, 1000 + c.outputY);
        std::vector<float> pins;
        for (const Component& k : target.components)
            if (k.valid() && k.type == ComponentType::VccR)
                pins.push_back(target.vertices.at(k.connected[0]).pos.y);
        if (std::isnan(c.pullUpPin)) {
            EXPECT_TRUE(pins.empty());
        } else {
            EXPECT_EQ(pins, std::vector<float>{1000 + c.pullUpPin});
        }
    }
}

TEST_F(PlaceTest, PassNetworksAreDrawnUnstructuredAndKeepTheirInputs) {
    // A transmission gate from the input d onto x, read by an inverter.
    const NetlistImportResult r =
        importText(".circuit latch\n.inputs d clk clkn\n.outputs q\n"
                   "nmos t1 clk d x\npmos t2 clkn x d\npmos p1 x q vcc\nnmos n1 x q gnd\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_EQ(r.unstructured, 2u);
    EXPECT_EQ(
        r.warnings,
        (Lines{"the pull-up network of 'x' does not end on the supply rail (it joins 'd' and 'x'); drawn "
               "unstructured",
               "the pull-down network of 'x' does not end on the ground rail (it joins 'd' and 'x'); drawn "
               "unstructured"}));
    std::vector<std::string> inputs;
    for (const std::uint32_t c : ofType(ComponentType::Input)) inputs.push_back(ctx.components[c].name);
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(inputs, (Lines{"clk", "clkn", "d"}));
}

TEST_F(PlaceTest, ATransistorWithBothChannelEndsOnOneNetIsStillDrawn) {
    // n3 conducts nothing, so the pull-down's tree leaves it out; the drawing must not.
    const NetlistImportResult r =
        importText(".circuit t\n.inputs a b\n.outputs y\npmos p0 a m vcc\npmos p2 b y m\n"
                   "nmos n1 a y gnd\nnmos n2 b y gnd\nnmos n3 a y y\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_EQ(r.warnings, (Lines{"the pull-down network of 'y' holds a transistor whose channel ends are one "
                                 "net; drawn unstructured"}));
    std::vector<std::string> nmos;
    for (const std::uint32_t c : ofType(ComponentType::Nmos)) nmos.push_back(ctx.components[c].name);
    std::sort(nmos.begin(), nmos.end());
    EXPECT_EQ(nmos, (Lines{"n1", "n2", "n3"}));
    EXPECT_EQ(ofType(ComponentType::Pmos).size(), 2u);
}

TEST_F(PlaceTest, APassPartsLineOfAnInstanceNetIsJoinedToItsTrack) {
    // The pass transistor's line of 'b' and the instance's track of 'b' are drawn apart.
    const NetlistImportResult r = importText(".circuit d\n.def pass\n.inputs a b y\npmos p a b y\n.end\n"
                                             ".inputs b\nnmos t n a b\npass u a b y\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
}

TEST_F(PlaceTest, APassPartDrawnBeforeTheGateItFeedsIsJoinedToThatGatesNode) {
    // n1's part is named after 'b' and drawn first; its line of 'y' must reach y's node drawn later.
    const NetlistImportResult r = importText(".circuit c\n.inputs a y\npmos p2 b y vcc\nnmos n1 a b y\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    const Component* n1 = named("n1");
    const Component* p2 = named("p2");
    ASSERT_TRUE(n1 && p2);
    const Net y = ctx.net(p2->connected.at(1), NetMerge::Separate); // the channel end on y
    const bool reached = std::count(y.components.begin(), y.components.end(), n1->index()) > 0;
    EXPECT_TRUE(reached);
}

TEST_F(PlaceTest, PullsOffTheOutputsAreDrawnToo) {
    // n1 lies between the two transistors of the NAND's pull-down; q is pulled but carries nothing, so
    // it is drawn as a named vertex of its own with its resistor.
    const NetlistImportResult r =
        importText(exampleText("nand.netlist") + ".node n1 pulldown\n.node q pullup\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    std::uint32_t lone = InvalidIndex;
    for (const Vertex& v : ctx.vertices)
        if (v.valid() && v.name == "q") lone = v.index();
    ASSERT_NE(lone, InvalidIndex);
    const Net q = ctx.net(lone, NetMerge::Separate);
    ASSERT_EQ(q.components.size(), 1u);
    EXPECT_EQ(ctx.components[q.components[0]].type, ComponentType::VccR);
    const std::vector<std::uint32_t> down = ofType(ComponentType::GndR);
    ASSERT_EQ(down.size(), 1u);
    // On the net between t1 and t2.
    const Net net = ctx.net(ctx.components[down[0]].connected[0], NetMerge::Separate);
    std::vector<std::string> devices;
    for (const std::uint32_t c : net.components)
        if (ctx.components[c].type == ComponentType::Nmos) devices.push_back(ctx.components[c].name);
    std::sort(devices.begin(), devices.end());
    EXPECT_EQ(devices, (Lines{"t1", "t2"}));
}

// ---- cells and instances --------------------------------------------------------------------------------

TEST_F(PlaceTest, InstancesReuseTheirTemplateThenLinkCopies) {
    const NetlistImportResult r =
        importText(".circuit top\n"
                   ".def inv\n.inputs a\n.outputs y\npmos p a y vcc\nnmos n a y gnd\n.end\n"
                   ".def buf\n.inputs a\n.outputs y\ninv x1 a m\ninv x2 m y\n.end\n"
                   ".def lonely\n.inputs a\n.outputs y\npmos p a y vcc\nnmos n a y gnd\n.end\n"
                   ".inputs a\n.outputs y\nbuf u1 a m\nbuf u2 m y\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_EQ(r.gates, 2u) << "inv and lonely draw one stack each";
    EXPECT_EQ(r.placements, 4u);
    EXPECT_EQ(r.cells, 3u);
    EXPECT_EQ(r.warnings, (Lines{"'lonely' is defined but never placed, and is not drawn"}));
    // At the top level only the two buffers: u1 is buf's template, u2 a linked copy; inv lost its
    // template silently, lonely with its warning.
    std::vector<std::string> names;
    std::uint32_t context = InvalidIndex;
    for (const std::uint32_t g : ofType(ComponentType::Group)) {
        names.push_back(ctx.components[g].name);
        if (context != InvalidIndex) {
            EXPECT_EQ(ctx.components[g].context_index, context);
        }
        context = ctx.components[g].context_index;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"u1", "u2"}));
}

// The text read, then changed where the reader itself would refuse it.
morl::netlist::Netlist parsed(const std::string& text,
                              const std::function<void(morl::netlist::Netlist&)>& change = {}) {
    morl::netlist::Netlist n = morl::netlist::readText(text);
    if (change) change(n);
    return n;
}

const std::string invCell = ".def inv\n.inputs a\n.outputs y\npmos p a y vcc\nnmos n a y gnd\n.end\n";

// A NAND cell placed twice with an inverter between: the inverter's output reached the second cell's
// track straight down through its own pull-down, and the first cell's output came from its gate track
// along the track of input a.
const std::string cellInverterCell =
    ".circuit cmos3\n"
    ".def nand2\n.inputs a b\n.outputs y\n"
    "pmos p1 a vcc y\npmos p2 b vcc y\nnmos n1 a y m\nnmos n2 b m gnd\n.end\n"
    ".inputs a b c\n.outputs y\n"
    "nand2 u1 a b n1\npmos p1 n1 vcc n2\nnmos q1 n1 n2 gnd\nnand2 u2 n2 c y\n";

TEST_F(PlaceTest, CellMessages) {
    struct Case {
        const char* what;
        morl::netlist::Netlist netlist;
        Lines warnings;
        std::size_t groups; // live Group components at the top level
    } cases[] = {
        {"a port named like a rail",
         parsed(".circuit top\n.def c\n.inputs a\n.outputs y VCC\npmos p a y vcc\nnmos n a y gnd\n.end\n"
                ".inputs a\n.outputs y\nc u1 a y vcc\n"),
         {},
         1},
        {"a cell defined after its instance",
         parsed(".circuit top\n" + invCell +
                    ".def b\n.inputs a\n.outputs y\ninv u1 a y\n.end\n"
                    ".inputs a\n.outputs y\nb x a y\n",
                [](morl::netlist::Netlist& n) { std::swap(n.definitions[0], n.definitions[1]); }),
         {"in 'b': instance 'u1' places 'inv', which was not drawn, and is skipped",
          "in 'b': port 'a' is declared but nothing in the cell is connected to it",
          "in 'b': port 'y' is declared but nothing in the cell is connected to it",
          "'inv' is defined but never placed, and is not drawn"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = base.open();
        Context& target = *doc->current;
        const NetlistImportResult r = importNetlist(target, c.netlist, options);
        EXPECT_TRUE(r.errors.empty()) << r.errors.front();
        EXPECT_EQ(r.warnings, c.warnings);
        std::size_t groups = 0;
        for (const Component& k : target.components) groups += k.valid() && k.type == ComponentType::Group;
        EXPECT_EQ(groups, c.groups);
    }
}

TEST_F(PlaceTest, NothingToPlace) {
    const NetlistImportResult r = importText(".circuit empty\n.inputs a\n.outputs y\n");
    EXPECT_EQ(r.warnings, (Lines{"the netlist has no transistor networks to place"}));
    EXPECT_EQ(ctx.countComponents(), 0u);
    EXPECT_EQ(ctx.countVertices(), 0u);
}

// ---- what a drawing means -------------------------------------------------------------------------------

// The port values of a truth table by port name: per row of input values (by name), the outputs.
using Table = std::map<std::map<std::string, char>, std::map<std::string, char>>;

Table byName(const morl::TruthTableRun& run) {
    Table table;
    for (std::uint32_t step = 0; step < run.table.steps; ++step) {
        std::map<std::string, char> in;
        for (std::size_t j = 0; j < run.inputNames.size(); ++j)
            in[run.inputNames[j]] = (step >> j) & 1 ? '1' : '0';
        std::map<std::string, char>& out = table[in];
        for (std::uint32_t o = 0; o < run.outputNames.size(); ++o)
            out[run.outputNames[o]] = morl::signalValueChar(run.table.expected(step, o));
    }
    return table;
}

// The netlist the document's circuit build of its drawing gives, as text.
std::string builtNetlist(Document& doc) {
    doc.buildCircuit(false);
    NetlistExportOptions options;
    options.expandGroups = true;
    const NetlistExportResult exported = buildNetlist(doc, options);
    EXPECT_TRUE(exported.exported);
    return morl::netlist::writeText(exported.netlist);
}

TEST_F(PlaceTest, DrawingsComputeTheirNetlistsTruthTables) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"examples/inverter", exampleText("inverter.netlist")},
        {"examples/nand", exampleText("nand.netlist")},
        {"examples/full_adder", exampleText("full_adder.netlist")},
        {"CMOS inverter", inverterText},
        {"CMOS NAND", ".circuit nand\n.inputs a b\n.outputs y\npmos p1 a y vcc\npmos p2 b y vcc\n"
                      "nmos n1 a y m\nnmos n2 b m gnd\n"},
        {"CMOS NOR", ".circuit nor\n.inputs a b\n.outputs y\npmos p1 a m vcc\npmos p2 b y m\n"
                     "nmos n1 a y gnd\nnmos n2 b y gnd\n"},
        {"two cells", ".circuit and3\n" + invCell +
                          ".def nand\n.inputs a b\n.outputs y\npmos p1 a y vcc\npmos p2 b y vcc\n"
                          "nmos n1 a y m\nnmos n2 b m gnd\n.end\n"
                          ".inputs a b c\n.outputs y q\nnand u1 a b m\ninv u2 m k\n"
                          "nand u3 k c q\ninv u4 q y\n"},
        {"500 generated gates", verilog_test::randomCmosGates(7, 500, 6)},
        {"a cell, an inverter, the cell", cellInverterCell},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc = base.open();
        netlist = morl::netlist::readText(c.text);
        const NetlistImportResult r = importNetlist(*doc->current, netlist, NetlistImportOptions{});
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        // The simulator takes flat netlists only.
        std::vector<std::string> messages;
        const std::string flat =
            netlist.definitions.empty()
                ? c.text
                : morl::netlist::writeText(flattenNetlist(netlist, morl::netlist::RailNames{}, messages));
        const morl::TruthTableRun want = morl::generateTruthTable(flat);
        ASSERT_TRUE(want.ok) << want.message;
        const morl::TruthTableRun got = morl::generateTruthTable(builtNetlist(*doc));
        ASSERT_TRUE(got.ok) << got.message;
        EXPECT_EQ(byName(got), byName(want));
    }
}

TEST_F(PlaceTest, EveryLevelShowsItsNetsApartWithEveryChoice) {
    // Each drew two nets over each other or a vertex of one net on another's wire before its mend.
    const struct {
        const char* what;
        std::string text;
    } netlists[] = {
        {"a cell, an inverter, the cell", cellInverterCell},
        // Networks drawn without a stack whose lines reach other stacks, pass nets pulled down.
        {"pass networks drawn without a stack", verilog_test::randomImportNetlist(5)},
        // A pulled-up inner net of a series chain between an output and a pulled-down pass net.
        {"a pulled inner net under a pulled output", verilog_test::randomImportNetlist(1487)},
        // A parallel branch taller than its neighbour: pins and split rail pins at detour heights.
        {"parallel branches of unequal height", verilog_test::randomImportNetlist(18)},
        // A rail tie on the upper channel end of a row drawn without a stack.
        {"ground on an upper channel end", verilog_test::randomImportNetlist(2)},
        // A gate net's vertical track in the column where another net's join came down.
        {"a join in another net's column", verilog_test::randomImportNetlist(3052)},
    };
    const struct {
        const char* what;
        std::function<void(NetlistImportOptions&)> choose;
    } choices[] = {
        {"defaults", [](NetlistImportOptions&) {}},
        {"no gate routing", [](NetlistImportOptions& o) { o.route_gates = false; }},
        {"no port markers", [](NetlistImportOptions& o) { o.place_inputs = o.place_outputs = false; }},
        {"power lines kept", [](NetlistImportOptions& o) { o.split_power_lines = false; }},
        {"flattened", [](NetlistImportOptions& o) { o.flatten_subcircuits = true; }},
        {"packed in a group", [](NetlistImportOptions& o) { o.pack_in_group = true; }},
        {"names dropped", [](NetlistImportOptions& o) { o.keep_names = false; }},
    };
    for (const auto& n : netlists) {
        SCOPED_TRACE(n.what);
        for (const auto& c : choices) {
            SCOPED_TRACE(c.what);
            doc = base.open();
            NetlistImportOptions chosen;
            chosen.allow_unstructured = true;
            c.choose(chosen);
            netlist = morl::netlist::readText(n.text);
            const NetlistImportResult r = importNetlist(*doc->current, netlist, chosen);
            ASSERT_TRUE(r.errors.empty()) << r.errors.front();
            EXPECT_EQ(netsapart::firstClash(*doc), "");
        }
    }
}

TEST_F(PlaceTest, ALatchDrawnSimulatesAsItsNetlist) {
    const std::string text = exampleText("sr_latch.netlist");
    const std::string signals = exampleText("sr_latch.txt");
    netlist = morl::netlist::readText(text);
    const NetlistImportResult r = importNetlist(ctx, netlist, NetlistImportOptions{});
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    const morl::HeadlessRun want = morl::simulateHeadless(text, signals);
    const morl::HeadlessRun got = morl::simulateHeadless(builtNetlist(*doc), signals);
    ASSERT_TRUE(want.succeeded) << want.error;
    ASSERT_TRUE(got.succeeded) << got.error;
    EXPECT_EQ(got.mismatches, want.mismatches);
    EXPECT_EQ(got.testedValues, want.testedValues);
    // The recorded outputs, step by step, by name.
    ASSERT_EQ(got.table.steps, want.table.steps);
    for (std::size_t o = 0; o < want.outputNames.size(); ++o) {
        const auto g = std::find(got.outputNames.begin(), got.outputNames.end(), want.outputNames[o]);
        ASSERT_NE(g, got.outputNames.end()) << want.outputNames[o];
        const auto go = static_cast<std::uint32_t>(g - got.outputNames.begin());
        for (std::uint32_t s = 0; s < want.table.steps; ++s)
            EXPECT_EQ(got.table.output(s, go), want.table.output(s, static_cast<std::uint32_t>(o)))
                << want.outputNames[o] << " step " << s;
    }
}

// ---- refused and broken drawings -------------------------------------------------------------------------

TEST_F(PlaceTest, BadNetlistsAreReportedAndLeaveTheDocumentAsItWas) {
    using morl::netlist::Netlist;
    const std::string placesInv = ".circuit t\n" + invCell + ".inputs a\n.outputs y\ninv u1 a y\n";
    struct Case {
        const char* what;
        Netlist netlist;
        std::string message; // the first error, or one of the warnings when `refused` is false
        bool refused;
    } cases[] = {
        {"an undefined cell",
         parsed(placesInv, [](Netlist& n) { n.top.instances[0].definition = "nothing"; }),
         "instance 'u1' places 'nothing', which was not drawn, and is skipped", false},
        {"a wrong net count", parsed(placesInv, [](Netlist& n) { n.top.instances[0].nets.pop_back(); }),
         "instance 'u1' binds 1 net(s) to a definition with 2 port(s), and is skipped", false},
        {"a cell placing itself",
         parsed(".circuit t\n.def c\n.inputs a\n.outputs y\nc u0 a y\npmos p a y vcc\nnmos n a y gnd\n.end\n"
                ".inputs a\n.outputs y\nc u1 a y\n"),
         "in 'c': instance 'u0' places 'c', which was not drawn, and is skipped", false},
        {"a cell defined twice",
         parsed(placesInv, [](Netlist& n) { n.definitions.push_back(n.definitions[0]); }),
         "'inv' is defined twice; the second is ignored", false},
        {"ports named like rails",
         parsed(".circuit t\n.inputs a Gnd\n.outputs y VCC\npmos p a y vcc\nnmos n a y gnd\n"), "", false},
        {"a bridge in a cell",
         parsed(".circuit t\n.def br\n.inputs a b c d e\n.outputs y\n"
                "nmos t1 a y m1\nnmos t2 b y m2\nnmos t3 c m1 m2\nnmos t4 d m1 gnd\nnmos t5 e m2 gnd\n.end\n"
                ".inputs a b c d e\n.outputs y\nbr u1 a b c d e y\n"),
         "in 'br': the pull-down network of 'y' is not series-parallel (5 transistors)", true},
        {"a positional block at -inf",
         parsed(".circuit c\n.inputs a\n.outputs y\nnmos t1 a y gnd\n.at t1 -inf 0\n.wire a 0 0 10 0\n"),
         "'.at t1' has a coordinate that is not a usable number; the positional block is not replayed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = base.open();
        Context& target = *doc->current;
        target.addComponent(ComponentType::Nmos, {500, 500}, 0, false);
        const std::string before = doc->documentText("");
        const NetlistImportResult r = importNetlist(target, c.netlist, options);
        if (c.refused) {
            ASSERT_FALSE(r.errors.empty());
            EXPECT_EQ(r.errors.front(), c.message);
            EXPECT_EQ(doc->documentText(""), before);
        } else {
            EXPECT_TRUE(r.errors.empty()) << r.errors.front();
            if (!c.message.empty()) {
                EXPECT_NE(std::find(r.warnings.begin(), r.warnings.end(), c.message), r.warnings.end())
                    << ::testing::PrintToString(r.warnings);
            } else {
                EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
            }
        }
    }
}

// Removes every wire at pin k of the component.
void cutWires(Importer& im, std::uint32_t component, std::size_t k) {
    const std::uint32_t pin = im.context.components.at(component).connected.at(k);
    for (const NodeRef& ref : std::vector<NodeRef>(im.context.vertices.at(pin).connected))
        if (ref.type == ComponentType::Wire) im.context.removeSegment(ref.index);
}

TEST_F(PlaceTest, ADrawingThatDoesNotMeanItsNetlistIsRolledBack) {
    struct Case {
        const char* what;
        std::function<void(Importer&)> breakIt;
        std::string error;
    } cases[] = {
        {"a gate cut off", [](Importer& im) { cutWires(im, im.placed_devices.at(1).second, 0); },
         "the drawing does not mean the netlist: transistor 'n1' is not joined as the netlist joins it"},
        {"a channel end cut off the ground",
         [](Importer& im) { cutWires(im, im.placed_devices.at(1).second, 1); },
         "the drawing does not mean the netlist: transistor 'n1' is not joined as the netlist joins it"},
        {"the output shorted to ground",
         [](Importer& im) {
             im.wire(im.addComponent(ComponentType::Gnd, 3, {900, 900}), im.outputs.at("y").vertex);
         },
         "the drawing does not mean the netlist: the marker of port 'y' is not on its net"},
        {"a pull resistor too many",
         [](Importer& im) {
             im.wire(im.addComponent(ComponentType::VccR, 1, {900, 900}), im.outputs.at("y").vertex);
         },
         "the drawing does not mean the netlist: the pull resistors of 'y' differ from the netlist's"},
        {"a marker on the wrong net",
         [](Importer& im) {
             // An Output marker of y on the gate net a.
             const std::uint32_t gate = im.context.components.at(im.placed_devices.at(0).second).connected[0];
             im.wire(im.addComponent(ComponentType::Output, 2, {900, 900}), gate);
             im.placed_markers.emplace_back("y", im.components.back());
         },
         "the drawing does not mean the netlist: the marker of port 'y' is not on its net"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = base.open();
        Context& target = *doc->current;
        const std::string before = doc->documentText("");
        netlist = morl::netlist::readText(inverterText);
        const NetlistImportResult r = detail::importNetlist(target, netlist, options, [&](Importer& im) {
            if (!im.place()) return false;
            c.breakIt(im);
            return im.verifyDrawing();
        });
        EXPECT_EQ(r.errors, Lines{c.error});
        EXPECT_EQ(doc->documentText(""), before);
    }
}

TEST_F(PlaceTest, The6502IsDrawnAsItsNetlist) {
    // Found as every other 6502 test finds it, so the run does not depend on a variable being set.
    const std::string path = morl_test::cpu6502NetlistPath(QUORREL_REPO_ROOT "/.");
    const std::string text = morl_test::readWholeFile(path);
    if (text.empty()) GTEST_SKIP() << "no 6502 netlist at " << path << "; set QUORREL_CPU6502_NETLIST";
    netlist = morl::netlist::readText(text);
    options.allow_unstructured = true;
    const NetlistImportResult r = importNetlist(ctx, netlist, options);
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_GT(r.devices, 3000u);
}

} // namespace
} // namespace editor::detail
