// The flat netlist export of a built drawing: net names and their repair, transistor kinds, terminals
// and names, ports, the selection boundary, pulls, bad drawings, and exports that read back and
// simulate like the drawing.
#include "editor/netlist_export.h"

#include "morl/headless.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"
#include "morl/signals.h"

#include "circuit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using circuitfix::CircuitTest;
using circuitfix::Inverter;
using editor::ComponentType;
using editor::Context;
using editor::NetlistExporter;
using editor::NetlistExportOptions;
using editor::NetlistExportResult;
using morl::netlist::TransistorKind;
using S = std::vector<std::string>;

// Fixture for the export tests. A test draws into root with the inherited helpers, calls
// doc->buildCircuit, and then either runs the whole export through buildNetlist or steps a
// NetlistExporter by hand to look at its intermediate fields. The export reads both the built
// circuit index and the live drawing, so a test that selects or damages components after the build
// shows how the two are reconciled.
struct NetlistExportTest : CircuitTest {
    NetlistExportResult exportNetlist(const NetlistExportOptions& options = {}) {
        return editor::buildNetlist(*doc, options);
    }
    // Net naming alone, for the names of nets that no record shows.
    NetlistExporter nameOnly(const NetlistExportOptions& options = {}) {
        // The order matters: nameNets picks a candidate name for each net, and legalizeNetNames
        // then repairs and deduplicates those candidates. Messages from the first step therefore
        // come before messages from the second, and the expected lists rely on that order.
        NetlistExporter ex(*doc, options);
        ex.nameNets();
        ex.legalizeNetNames();
        return ex;
    }
    static void name(Context& ctx, std::uint32_t vertex, const std::string& text) {
        ctx.vertices[vertex].name = text;
    }
    static bool has(const S& messages, const std::string& line) {
        return std::find(messages.begin(), messages.end(), line) != messages.end();
    }

    // NAND of the vertices a and b; its output vertex.
    static std::uint32_t nand(Context& ctx, std::uint32_t a, std::uint32_t b) {
        // Pin 0 is the gate and pins 1 and 2 are the channel ends. The pmos pair is parallel from
        // vcc to the output and the nmos pair is in series from the output to gnd. With a = b = 1
        // both nmos conduct and the output is 0; if either input is 0, its pmos pulls the output
        // to 1 and the series path is broken.
        const std::uint32_t p1 = add(ctx, ComponentType::Pmos);
        const std::uint32_t p2 = add(ctx, ComponentType::Pmos);
        const std::uint32_t n1 = add(ctx, ComponentType::Nmos);
        const std::uint32_t n2 = add(ctx, ComponentType::Nmos);
        // Every call draws its own Vcc and Gnd components. That is harmless, because separate
        // supply components still land on the one rail net, so gates drawn by several calls share
        // their supplies.
        const std::uint32_t vcc = pin(ctx, add(ctx, ComponentType::Vcc));
        wire(ctx, a, pin(ctx, p1, 0));
        wire(ctx, a, pin(ctx, n1, 0));
        wire(ctx, b, pin(ctx, p2, 0));
        wire(ctx, b, pin(ctx, n2, 0));
        wire(ctx, pin(ctx, p1, 2), vcc);
        wire(ctx, pin(ctx, p2, 2), vcc);
        wire(ctx, pin(ctx, p1, 1), pin(ctx, p2, 1));
        wire(ctx, pin(ctx, p1, 1), pin(ctx, n1, 2));
        wire(ctx, pin(ctx, n1, 1), pin(ctx, n2, 2));
        wire(ctx, pin(ctx, n2, 1), pin(ctx, add(ctx, ComponentType::Gnd)));
        return pin(ctx, p1, 1);
    }
    // A named Input component; its pin vertex.
    static std::uint32_t input(Context& ctx, const std::string& text) {
        const std::uint32_t c = add(ctx, ComponentType::Input);
        ctx.components[c].name = text;
        return pin(ctx, c);
    }
    static void output(Context& ctx, std::uint32_t from, const std::string& text) {
        const std::uint32_t c = add(ctx, ComponentType::Output);
        ctx.components[c].name = text;
        wire(ctx, from, pin(ctx, c));
    }
    // An nmos between two named lone nets, gated by a third: pins 0, 1, 2 on "g", "p1", "p2".
    std::uint32_t namedNmos(Context& ctx) {
        const std::uint32_t n = add(ctx, ComponentType::Nmos);
        name(ctx, pin(ctx, n, 0), "g");
        name(ctx, pin(ctx, n, 1), "p1");
        name(ctx, pin(ctx, n, 2), "p2");
        return n;
    }
};

// The inverter is drawn but buildCircuit is never called. The result must be a default netlist,
// without even a circuit name, so that a caller can tell this case from an empty selection, which
// does count as exported.
TEST_F(NetlistExportTest, WithoutABuiltCircuitNothingIsExported) {
    inverter(root);
    const NetlistExportResult r = exportNetlist();
    EXPECT_FALSE(r.exported);
    EXPECT_EQ(r.netlist, morl::netlist::Netlist{});
    EXPECT_EQ(r.messages, S{"the document has no built circuit; nothing was exported"});
}

// The drawing holds an input, an output, an inverter and a pull-up, but nothing is selected. The
// export still succeeds and names the circuit, while the top definition equals a default one: no
// port, transistor or pull slips in from outside the selection.
TEST_F(NetlistExportTest, AnEmptySelectionGivesANamedNetlistWithoutRecords) {
    const std::uint32_t a = input(root, "a");
    const Inverter inv = inverter(root);
    wire(root, a, inv.in);
    output(root, inv.out, "y");
    wire(root, inv.out, pin(root, add(root, ComponentType::VccR)));
    doc->buildCircuit(false);
    NetlistExportOptions options;
    options.selectionOnly = true;
    const NetlistExportResult r = exportNetlist(options);
    EXPECT_TRUE(r.exported);
    EXPECT_EQ(r.netlist.circuitName, "cell");
    EXPECT_EQ(r.netlist.top, morl::netlist::Definition{});
}

TEST_F(NetlistExportTest, TheSourceMarkChoosesKindAndTerminalOrder) {
    const std::string both =
        "a transistor has both channels marked as the source; exported with no source designated";
    struct Case {
        ComponentType type;
        // Two bits: bit 0 marks pin 1 as the source and bit 1 marks pin 2. The values 0 and 3
        // single out neither end.
        std::uint8_t mark;
        TransistorKind kind;
        std::string c1, c2;
        bool bothMessage;
    };
    // A single marked source gives the plain kind and puts the source in c2. Mark 1 makes pin 1
    // the source, so c1 is "p2" and c2 is "p1"; mark 2 leaves the pins in drawn order. With no
    // mark or both marks the kind is the pass variant in drawn order, and only the double mark is
    // reported.
    const std::vector<Case> cases = {
        {ComponentType::Nmos, 0, TransistorKind::npass, "p1", "p2", false},
        {ComponentType::Nmos, 1, TransistorKind::nmos, "p2", "p1", false},
        {ComponentType::Nmos, 2, TransistorKind::nmos, "p1", "p2", false},
        {ComponentType::Nmos, 3, TransistorKind::npass, "p1", "p2", true},
        {ComponentType::Pmos, 0, TransistorKind::ppass, "p1", "p2", false},
        {ComponentType::Pmos, 1, TransistorKind::pmos, "p2", "p1", false},
        {ComponentType::Pmos, 3, TransistorKind::ppass, "p1", "p2", true},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int(c.mark));
        SCOPED_TRACE(int(c.type));
        // Each case gets a fresh document, so transistors[0] is sure to be the case's own device.
        // The drawing then goes through the new document's contexts[0] instead of root.
        doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
        Context& ctx = *doc->contexts[0];
        const std::uint32_t t = add(ctx, c.type);
        name(ctx, pin(ctx, t, 0), "g");
        name(ctx, pin(ctx, t, 1), "p1");
        name(ctx, pin(ctx, t, 2), "p2");
        ctx.components[t].source_pin = c.mark;
        doc->buildCircuit(false);
        const NetlistExportResult r = exportNetlist();
        ASSERT_EQ(r.netlist.top.transistors.size(), 1u);
        const morl::netlist::Transistor& x = r.netlist.top.transistors[0];
        EXPECT_EQ(x.kind, c.kind);
        EXPECT_EQ(x.gate, "g");
        EXPECT_EQ(x.c1, c.c1);
        EXPECT_EQ(x.c2, c.c2);
        EXPECT_FALSE(x.ignore);
        EXPECT_EQ(r.messages, c.bothMessage ? S{both} : S{});
    }
}

TEST_F(NetlistExportTest, DeviceNamesAreNumberedRepairedAndMadeUnique) {
    // The transistors get the circuit numbers 0 to 5 in drawing order, and the fallback name is
    // "t" plus that number. Number 1 has an unusable name and becomes t1. Number 2 is unnamed, but
    // t2 is drawn on number 3, so it becomes t2_2. In the group, number 4 is unnamed and becomes
    // t4, and number 5 repeats M1 and becomes M1_2.
    const std::uint32_t named = namedNmos(root);
    root.components[named].name = "M1";
    const std::uint32_t bad = add(root, ComponentType::Nmos);
    root.components[bad].name = "x y";
    add(root, ComponentType::Nmos); // unnamed
    const std::uint32_t clash = add(root, ComponentType::Nmos);
    root.components[clash].name = "t2"; // the unnamed one's number, which it does not take
    group(root, [](Context& in) {
        inverterContents(in);
        in.components[3].name = "M1"; // its nmos
    });
    doc->buildCircuit(false);

    NetlistExporter ex(*doc, {});
    // Running the steps by hand means preparing selectedRows as well, with one entry for each
    // instance row. With the default options the zeros keep nothing out: all six transistors are
    // exported. The nets must be named before exportTransistors, since each record carries the
    // names of its gate and channel nets.
    ex.selectedRows.assign(doc->circuitIndex.instances.rows.size(), 0);
    ex.nameNets();
    ex.legalizeNetNames();
    ex.exportTransistors();
    S names;
    for (const auto& t : ex.netlist.top.transistors) names.push_back(t.name);
    // The unnamed one's number gives way, silently, to the name the drawing gives another device.
    EXPECT_EQ(names, (S{"M1", "t1", "t2_2", "t2", "t4", "M1_2"}));
    EXPECT_EQ(ex.messages, (S{"transistor name 'x y' cannot be written down and is replaced by 't1'",
                              "two devices are named 'M1'; the second is written as 'M1_2'"}));
    // Maps the written name back to the component index in the drawing. The unnamed device is bad
    // + 1 because add hands out consecutive indexes. The group's two transistors are missing here
    // and show up only through nestedDevices.
    const std::map<std::string, std::uint32_t> placed = {
        {"M1", named}, {"t1", bad}, {"t2_2", bad + 1}, {"t2", clash}};
    EXPECT_EQ(ex.placedDevices, placed) << "the group's transistor is nested, not placed";
    EXPECT_TRUE(ex.nestedDevices);
}

TEST_F(NetlistExportTest, AGateNodeStopsBeingOneOnceAChannelUsesIt) {
    // t0 gates m, t1 later has a channel on m; t2 has a channel on k, t3 later gates k; only g is a
    // pure gate.
    const std::uint32_t t0 = add(root, ComponentType::Nmos);
    // The wiring covers both orders of discovery. Net m is seen first as a gate (t0) and then as a
    // channel (t1), so it has to be taken out of gateNodes; net k is seen first as a channel (t2)
    // and then as a gate (t3), so it must not be put in. The net joining the gates of t1 and t2
    // never meets a channel.
    const std::uint32_t t1 = add(root, ComponentType::Nmos);
    const std::uint32_t t2 = add(root, ComponentType::Nmos);
    const std::uint32_t t3 = add(root, ComponentType::Nmos);
    wire(root, pin(root, t0, 0), pin(root, t1, 1));
    wire(root, pin(root, t2, 1), pin(root, t3, 0));
    wire(root, pin(root, t1, 0), pin(root, t2, 0));
    doc->buildCircuit(false);
    NetlistExporter ex(*doc, {});
    ex.selectedRows.assign(doc->circuitIndex.instances.rows.size(), 0);
    ex.nameNets();
    ex.legalizeNetNames();
    ex.exportTransistors();
    // Row 0 of the instance table is the root drawing, so this gives the circuit node of pin k of
    // a root component.
    const auto node = [&](std::uint32_t c, std::size_t k) {
        return doc->circuitIndex.vertexNode(0, pin(root, c, k));
    };
    EXPECT_EQ(ex.gateNodes, std::set<std::uint32_t>{node(t1, 0)});
    EXPECT_TRUE(ex.channelNodes.count(node(t0, 0)) != 0);
    EXPECT_TRUE(ex.channelNodes.count(node(t3, 0)) != 0);
    // The exported nodes are the pure gates and the channel nodes, with no overlap. Four
    // transistors with two separate channel ends each give 8 channel nodes, and the one pure gate
    // makes 9.
    EXPECT_EQ(ex.exportedNodes.size(), 1u + ex.channelNodes.size());
}

TEST_F(NetlistExportTest, AMissingOwnerIsReportedAndNumbersKeepTheirGaps) {
    // Unselected transistors leave silent gaps; a transistor whose component lost a pin since the
    // build leaves a reported one.
    const std::uint32_t t0 = add(root, ComponentType::Nmos);
    add(root, ComponentType::Nmos);
    const std::uint32_t t2 = add(root, ComponentType::Nmos);
    const std::uint32_t t3 = add(root, ComponentType::Nmos);
    doc->buildCircuit(false);
    // The selection is read at export time, so marking components after the build needs no
    // rebuild.
    root.components[t0].selected = true;
    root.components[t3].selected = true;
    // The built circuit still has transistor 2, but its component now has two pins. It is reported
    // although it is not selected, whereas the intact unselected transistor 1 is skipped without a
    // word.
    root.components[t2].connected.pop_back();

    NetlistExportOptions options;
    options.selectionOnly = true;
    const NetlistExportResult r = exportNetlist(options);
    S names;
    for (const auto& t : r.netlist.top.transistors) names.push_back(t.name);
    // The names use the circuit's own numbers and not a running count of exported devices, so t3
    // stays t3 although it is only the second record.
    EXPECT_EQ(names, (S{"t0", "t3"}));
    EXPECT_TRUE(has(r.messages, "transistor 2 has no usable component in the drawing and is not exported"));
    // rfind with position 0 is a starts-with test. Lines about nets leaving the selection may also
    // be present, so only those starting with "transistor " are counted.
    EXPECT_EQ(std::count_if(r.messages.begin(), r.messages.end(),
                            [](const std::string& m) { return m.rfind("transistor ", 0) == 0; }),
              1);
}

TEST_F(NetlistExportTest, NetNamesComeFromPortsVerticesOrNumbers) {
    // Lone vertices are nets of their own, numbered after the rails in vertex order: vertex k is node
    // k + 2.
    for (int k = 0; k < 8; ++k) root.addVertex();
    name(root, 0, "x");    // node 2
    name(root, 1, "x");    // node 3: second of two
    name(root, 2, "a b");  // node 4
    name(root, 4, "p//q"); // node 6
    name(root, 5, "a#");   // node 7
    name(root, 7, "n5");   // node 9: node 5's number is drawn elsewhere, so node 5 gives way
    // Both Vcc components sit on the single supply node. The rail keeps the name vcc whatever the
    // drawing calls it, and the message comes once for each vertex named otherwise, hence twice
    // here.
    const std::uint32_t vdd1 = pin(root, add(root, ComponentType::Vcc));
    const std::uint32_t vdd2 = pin(root, add(root, ComponentType::Vcc));
    name(root, vdd1, "VDD");
    name(root, vdd2, "VDD");
    const std::uint32_t gnd = pin(root, add(root, ComponentType::Gnd));
    name(root, gnd, "gnd"); // the rail's own name: no message
    // An Input named data on a net whose vertices say bus.
    const std::uint32_t data = input(root, "data");
    const std::uint32_t busVertex = root.addVertex();
    wire(root, data, busVertex);
    name(root, busVertex, "bus");
    name(root, data, "bus");
    // A net named twice by its vertices.
    const std::uint32_t u = root.addVertex();
    const std::uint32_t w = root.addVertex();
    wire(root, u, w);
    name(root, u, "u");
    name(root, w, "w");
    doc->buildCircuit(false);

    const NetlistExporter ex = nameOnly();
    // Guards the begin() + 10 below, which would run past the end of a shorter vector.
    ASSERT_GE(ex.netNames.size(), 10u);
    // Nodes 0 and 1 are the rails and nodes 2 to 9 are the eight lone vertices. Unnamed vertex 6
    // is node 8 and becomes n8; unnamed vertex 3 is node 5, but n5 is drawn on vertex 7, so it
    // becomes n5_2. Neither gets a message, because no drawn name was changed. "p//q" falls back
    // to its number, n6, where "a b" and "a#" are repaired with an underscore.
    EXPECT_EQ((S(ex.netNames.begin(), ex.netNames.begin() + 10)),
              (S{"gnd", "vcc", "x", "x_2", "a_b", "n5_2", "n6", "a_", "n8", "n5"}));
    EXPECT_EQ(ex.netNames[doc->circuitIndex.vertexNode(0, data)], "data");
    EXPECT_EQ(ex.netNames[doc->circuitIndex.vertexNode(0, u)], "u");
    EXPECT_EQ(ex.messages, (S{"net 'VDD' is the supply rail and is exported as 'vcc'",
                              "net 'VDD' is the supply rail and is exported as 'vcc'",
                              "net 'u' also carries the name 'w'; using the first",
                              "net 'x' is written as 'x_2'", "net 'a b' is written as 'a_b'",
                              "net 'p//q' is written as 'n6'", "net 'a#' is written as 'a_'"}));
}

// Names of port components are taken as they are or not at all. A vertex named "a b" would become
// "a_b" with a message, but an Input with that name leaves its net to the numbered fallback. A
// repeated port name likewise gets no "_2" suffix; the net falls back to its vertex name, here
// "fallback".
TEST_F(NetlistExportTest, PortComponentNamesThatFailAreDroppedSilently) {
    const std::uint32_t bad = input(root, "a b");
    const std::uint32_t first = input(root, "dup");
    const std::uint32_t second = input(root, "dup");
    name(root, second, "fallback");
    doc->buildCircuit(false);
    const NetlistExporter ex = nameOnly();
    EXPECT_EQ(ex.netNames[doc->circuitIndex.vertexNode(0, bad)],
              "n" + std::to_string(doc->circuitIndex.vertexNode(0, bad)));
    EXPECT_EQ(ex.netNames[doc->circuitIndex.vertexNode(0, first)], "dup");
    EXPECT_EQ(ex.netNames[doc->circuitIndex.vertexNode(0, second)], "fallback");
    EXPECT_EQ(ex.messages, S{});
}

TEST_F(NetlistExportTest, NamesInsideAGroupApplyPerPlacement) {
    auto fill = [](Context& in) {
        inverterContents(in);
        in.vertices[pin(in, 1)].name = "q";
    };
    group(root, fill);
    group(root, fill);
    doc->buildCircuit(false);
    const NetlistExporter ex = nameOnly();
    // Rows 1 and 2 of the instance table are the two group placements. vertexNode takes the row,
    // while the vertex has to be looked up in the context that the row points to.
    const std::uint32_t q1 =
        doc->circuitIndex.vertexNode(1, pin(*doc->contexts[doc->circuitIndex.instances.rows[1].context], 1));
    const std::uint32_t q2 =
        doc->circuitIndex.vertexNode(2, pin(*doc->contexts[doc->circuitIndex.instances.rows[2].context], 1));
    ASSERT_NE(q1, q2);
    // Names are made unique in node order, so the lower node keeps "q". The test takes min and max
    // so as not to depend on which placement received the lower node.
    EXPECT_EQ(ex.netNames[std::min(q1, q2)], "q");
    EXPECT_EQ(ex.netNames[std::max(q1, q2)], "q_2");
    EXPECT_TRUE(has(ex.messages, "net 'q' is written as 'q_2'"));
}

TEST_F(NetlistExportTest, ASelectedInverterGetsPortsWhereItsNetsLeaveTheSelection) {
    // a -> inverter 1 -> y -> inverter 2 -> z; only inverter 1 is selected.
    const std::uint32_t a = input(root, "a");
    const Inverter one = inverter(root);
    const Inverter two = inverter(root);
    wire(root, a, one.in);
    wire(root, one.out, two.in);
    name(root, one.out, "y");
    output(root, two.out, "z");
    doc->buildCircuit(false);
    // Both transistors of the first inverter are selected, and nothing else. Net a touches only
    // gates inside the selection and so becomes an input; net y is on their channels and so
    // becomes an output. The rails cross the boundary too but give neither port nor message.
    root.components[one.pmos].selected = true;
    root.components[one.nmos].selected = true;

    NetlistExportOptions options;
    options.selectionOnly = true;
    const NetlistExportResult r = exportNetlist(options);
    EXPECT_EQ(r.netlist.top.transistors.size(), 2u);
    EXPECT_EQ(r.netlist.top.inputs, S{"a"}) << "the unselected Input component is no port of its own";
    EXPECT_EQ(r.netlist.top.outputs, S{"y"});
    EXPECT_TRUE(
        has(r.messages, "net 'a' leaves the selection and is only gated inside it; exported as an input"));
    EXPECT_TRUE(
        has(r.messages, "net 'y' leaves the selection and is driven inside it; exported as an output"));
    EXPECT_EQ(r.messages.size(), 2u) << "the rails are never ports";

    // Selecting the Input component as well makes it the port, with no boundary line for its net.
    root.components[0].selected = true;
    const NetlistExportResult withInput = exportNetlist(options);
    EXPECT_EQ(withInput.netlist.top.inputs, S{"a"});
    EXPECT_EQ(withInput.messages.size(), 1u);
}

TEST_F(NetlistExportTest, ASelectedGroupPlacementExportsItsTransistors) {
    const std::uint32_t a = input(root, "a");
    const std::uint32_t g = group(root, inverterContents);
    wire(root, a, pin(root, g, 0));
    output(root, pin(root, g, 1), "y");
    inverter(root); // outside the selection
    doc->buildCircuit(false);
    // Selecting the group's component is enough to take in the transistors nested below it. The
    // count of 2 shows that the unselected inverter beside it, which would make it 4, stays out.
    root.components[g].selected = true;

    NetlistExportOptions options;
    options.selectionOnly = true;
    const NetlistExportResult r = exportNetlist(options);
    ASSERT_EQ(r.netlist.top.transistors.size(), 2u);
    EXPECT_EQ(r.netlist.top.inputs, S{"a"});
    EXPECT_EQ(r.netlist.top.outputs, S{"y"});
}

TEST_F(NetlistExportTest, PullsAreExportedAlsoOnANetThatCarriesNothingElse) {
    const std::uint32_t a = input(root, "a");
    const Inverter inv = inverter(root);
    wire(root, a, inv.in);
    name(root, inv.out, "y");
    wire(root, inv.out, pin(root, add(root, ComponentType::VccR)));
    wire(root, a, pin(root, add(root, ComponentType::GndR)));
    const std::uint32_t spare = pin(root, add(root, ComponentType::VccR)); // on a net of its own
    name(root, spare, "spare");
    doc->buildCircuit(false);
    const NetlistExportResult r = exportNetlist();
    // The first flag of a Pull is the pull-up, from VccR, and the second the pull-down, from GndR.
    // In a full export "spare" is listed although no transistor or port touches it.
    const std::map<std::string, morl::netlist::Pull> pulls = {
        {"a", {false, true}}, {"spare", {true, false}}, {"y", {true, false}}};
    EXPECT_EQ(r.netlist.top.pulls, pulls);
    // front() would be invalid on an empty list, but the streamed text is evaluated only when the
    // check fails, and then the list has at least one entry.
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();

    // A partial export leaves out what its selection does not reach.
    root.components[inv.nmos].selected = true;
    NetlistExportOptions options;
    options.selectionOnly = true;
    const NetlistExportResult part = exportNetlist(options);
    EXPECT_EQ(part.netlist.top.pulls.count("spare"), 0u);
    EXPECT_EQ(part.messages.back(),
              "a pull-up or pull-down resistor is on a net that carries nothing else, and is not exported");
}

// The first port component drawn gives the net its name and the port its entry; a later one is
// folded into it and reported. Listing the net twice would give the netlist two ports with the
// same name.
TEST_F(NetlistExportTest, ASecondPortComponentOnANetIsListedOnce) {
    const std::uint32_t a = input(root, "a");
    const std::uint32_t again = input(root, "other");
    wire(root, a, again);
    const Inverter inv = inverter(root);
    wire(root, a, inv.in);
    output(root, inv.out, "y");
    output(root, inv.out, "y2");
    doc->buildCircuit(false);
    const NetlistExportResult r = exportNetlist();
    EXPECT_EQ(r.netlist.top.inputs, S{"a"});
    EXPECT_EQ(r.netlist.top.outputs, S{"y"});
    EXPECT_EQ(
        r.messages,
        (S{"net 'a' has more than one Input component; it is listed once, and port 'other' is written as 'a'",
           "net 'y' has more than one Output component; it is listed once, and port 'y2' is written as "
           "'y'"}));
    // What is written reads back as a circuit the simulator accepts.
    const morl::HeadlessRun run = morl::simulateHeadless(morl::netlist::writeText(r.netlist), "0\n1\n");
    EXPECT_TRUE(run.succeeded) << run.error;
}

TEST_F(NetlistExportTest, HandEditedDrawingsGiveMessagesAndTheRestIsExported) {
    const std::uint32_t a = input(root, "a");
    const Inverter inv = inverter(root);
    wire(root, a, inv.in);
    output(root, inv.out, "y");
    const std::uint32_t twoPins = add(root, ComponentType::Nmos);
    const std::uint32_t missingVertex = add(root, ComponentType::Nmos);
    doc->buildCircuit(false);
    // All the damage is done after the build, so the circuit still has four transistors while
    // their components no longer match. Each edit takes a different route: a lost pin makes the
    // component unusable, and a vertex index beyond the drawing counts as an unconnected pin. The
    // inverter's two transistors and its ports must come through untouched.
    root.components[twoPins].connected.pop_back();
    root.components[missingVertex].connected[1] = 1000000;
    // The new pin has a vertex that the circuit index does not know, so it resolves to no net and
    // the component is reported instead of becoming an input.
    const std::uint32_t lateInput = add(root, ComponentType::Input); // its pin is newer than the build
    root.components[lateInput].name = "late";

    const NetlistExportResult r = exportNetlist();
    EXPECT_TRUE(r.exported);
    EXPECT_EQ(r.netlist.top.transistors.size(), 2u);
    EXPECT_EQ(r.netlist.top.inputs, S{"a"});
    EXPECT_EQ(r.netlist.top.outputs, S{"y"});
    EXPECT_EQ(r.messages, (S{"transistor 2 has no usable component in the drawing and is not exported",
                             "a transistor has an unconnected pin and is not exported",
                             "an I/O component is not connected to any net and is not exported"}));
}

// The drawing's own truth table as the expectations of a signals file.
std::string expectedSignals(const morl::mos::TruthTable& table) {
    // Row s of the truth table is matched with step s of the signal table, and bit o of the row is
    // output o. A row value of 2 with two outputs, for example, expects 0 on output 0 and 1 on
    // output 1.
    morl::SignalTable signals;
    EXPECT_TRUE(signals.setupTruthTable(table.inputs, table.outputs));
    for (std::uint32_t s = 0; s < signals.steps; ++s) {
        for (std::uint32_t o = 0; o < table.outputs; ++o)
            signals.setExpected(s, o, static_cast<std::uint8_t>((table.rows[s] >> o) & 1u));
    }
    return signals.toProgramText();
}

TEST_F(NetlistExportTest, DrawnGatesReadBackAndSimulateAsTheDrawing) {
    const std::vector<std::pair<std::string, std::function<void(Context&)>>> drawings = {
        {"inverter",
         [](Context& c) {
             const std::uint32_t a = input(c, "a");
             const Inverter inv = inverter(c);
             wire(c, a, inv.in);
             output(c, inv.out, "y");
         }},
        {"nand",
         [](Context& c) {
             const std::uint32_t a = input(c, "a");
             const std::uint32_t b = input(c, "b");
             output(c, nand(c, a, b), "y");
         }},
        {"full adder",
         [](Context& c) {
             const std::uint32_t a = input(c, "a");
             const std::uint32_t b = input(c, "b");
             const std::uint32_t cin = input(c, "cin");
             // Nine NANDs in all. The first four form half = a xor b, the next four form half xor
             // cin, and the last one gives the carry from n1 and n5. With all inputs 1: n1 = 0,
             // half = 0 and n5 = 1, so the sum is nand(1, 0) = 1 and cout is nand(0, 1) = 1, which
             // is binary 11 for three ones.
             const std::uint32_t n1 = nand(c, a, b);
             const std::uint32_t half = nand(c, nand(c, a, n1), nand(c, b, n1));
             const std::uint32_t n5 = nand(c, half, cin);
             output(c, nand(c, nand(c, half, n5), nand(c, cin, n5)), "sum");
             output(c, nand(c, n1, n5), "cout");
         }},
    };
    for (const auto& [title, draw] : drawings) {
        SCOPED_TRACE(title);
        doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
        draw(*doc->contexts[0]);
        // Built with true here, unlike in the other tests, because the drawing's own truth table
        // supplies the expected values.
        doc->buildCircuit(true);
        ASSERT_FALSE(doc->truthTable.empty());
        // The generation and a copy of the truth table are kept so that the checks at the end of
        // the loop can show that exporting neither rebuilds nor alters the document.
        const std::uint32_t generation = doc->circuitIndex.generation;
        const morl::mos::TruthTable before = doc->truthTable;

        const NetlistExportResult r = exportNetlist();
        EXPECT_EQ(r.messages, S{});
        const std::string text = morl::netlist::writeText(r.netlist);
        // The round trip compares whole netlists, so any record that is lost or changed in writing
        // or reading shows up here, before the simulation.
        EXPECT_EQ(morl::netlist::readText(text), r.netlist);
        const morl::HeadlessRun run = morl::simulateHeadless(text, expectedSignals(doc->truthTable));
        ASSERT_TRUE(run.succeeded) << run.error;
        // Without this count, zero mismatches could also mean that nothing was compared. The full
        // adder has 3 inputs and 2 outputs, so 8 * 2 = 16 values must be tested.
        EXPECT_EQ(run.testedValues, (1u << before.inputs) * before.outputs);
        EXPECT_EQ(run.mismatches, 0u);
        EXPECT_EQ(doc->circuitIndex.generation, generation);
        EXPECT_EQ(doc->truthTable, before);
    }
}

TEST_F(NetlistExportTest, GroupsAreFoundOnlyInTheCurrentContext) {
    EXPECT_FALSE(editor::currentContextHasGroups(*doc));
    const std::uint32_t g = group(root, inverterContents);
    EXPECT_TRUE(editor::currentContextHasGroups(*doc));
    // Entering the group makes its contents the current context. The inverter inside holds no
    // further group, so the answer turns false although the document as a whole still has one.
    ASSERT_TRUE(doc->enterGroup(root.components[g]));
    EXPECT_FALSE(editor::currentContextHasGroups(*doc));
}

} // namespace
