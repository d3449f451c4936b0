// Building a switch-level circuit from a netlist definition: node numbering, rails, flags and messages.
#include "morl/circuit_builder.h"
#include "morl/netlist/reader.h"
#include "morl/proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using morl::mos::BuildResult;
using morl::mos::circuitFromNetlist;
using morl::mos::MessageKind;
using morl::netlist::RailNames;

// Turns short netlist texts into switch-level circuits and checks the numbering, rails, flags and
// messages that come out. build puts a circuit header before each body, reads it and hands the top
// definition to circuitFromNetlist, while lines renders the messages with their error or warning
// prefix. Nodes 0 and 1 are the ground and supply rails, so other nets start at index 2. The last
// test also simulates a built circuit.
BuildResult build(const std::string& body, const RailNames& rails = {}) {
    return circuitFromNetlist(morl::netlist::readText(".circuit t\n" + body).top, rails);
}

std::vector<std::string> lines(const BuildResult& r) {
    std::vector<std::string> out;
    for (const auto& m : r.messages) out.push_back(morl::mos::messageLine(m));
    return out;
}

TEST(CircuitBuilderTest, NodesAreNumberedByFirstAppearance) {
    // Ports first, then each transistor's gate, c1, c2, then nets met only in pulls in name order.
    const BuildResult r = build(".inputs a b\n"
                                ".outputs y\n"
                                "nmos t1 g y mid\n"
                                "pmos t2 a mid vcc\n"
                                ".node zz pullup\n"
                                ".node m pulldown\n"
                                ".node y pullup\n");
    // The rails take 0 and 1 and the ports a, b and y take 2 to 4. Transistor t1 then adds g and
    // mid, as y is already known, and t2 adds nothing. The nets m and zz occur only in pulls, so
    // they come last by name, although zz is written first.
    const std::vector<std::string> expected = {"gnd", "vcc", "a", "b", "y", "g", "mid", "m", "zz"};
    EXPECT_EQ(r.names, expected);
    ASSERT_EQ(r.circuit.nodes.size(), expected.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(r.circuit.nodes[i].index, i);
        EXPECT_EQ(r.nodeIndex(expected[i]), i);
    }
    // Ports are stored as node indexes: a and b are 2 and 3, and y is 4.
    EXPECT_EQ(r.circuit.inputs, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(r.circuit.outputs, (std::vector<std::uint32_t>{4}));
    // Node 4 is y, whose pull line comes last in the text but applies to the index it got as a
    // port. Nodes 7 and 8 are m and zz.
    EXPECT_TRUE(r.circuit.nodes[4].pullup);
    EXPECT_TRUE(r.circuit.nodes[7].pulldown);
    EXPECT_FALSE(r.circuit.nodes[7].pullup);
    EXPECT_TRUE(r.circuit.nodes[8].pullup);

    // This has to be an ASSERT, since the lines below index the list and must not run when it is
    // shorter.
    ASSERT_EQ(r.circuit.transistors.size(), 2u);
    const auto& t1 = r.circuit.transistors[0];
    EXPECT_EQ(t1.gate, 5u);
    EXPECT_EQ(t1.c1, 4u);
    EXPECT_EQ(t1.c2, 6u);
    EXPECT_FALSE(t1.pmos);
    // An nmos with a low gate is off, the opposite of the pmos t2 below.
    EXPECT_FALSE(t1.on);
    const auto& t2 = r.circuit.transistors[1];
    EXPECT_EQ(t2.c2, morl::mos::SupplyNode);
    EXPECT_TRUE(t2.pmos);
    EXPECT_TRUE(t2.on); // the state of a low gate
    // Cross-referenced and ready to settle.
    EXPECT_EQ(r.circuit.nodes[5].gates, (std::vector<std::uint32_t>{0}));
    // The net mid is c2 of t1 and c1 of t2, so both transistors appear among its channels.
    EXPECT_EQ(r.circuit.nodes[6].channels, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_FALSE(r.circuit.nodes[5].dependent.empty());
    EXPECT_TRUE(r.ok());
}

TEST(CircuitBuilderTest, RailsMatchIgnoringCaseAndKeepEverySpelling) {
    const BuildResult r = build(".inputs a\n.outputs y\nnmos t1 a y GND\npmos t2 a y Vcc\n");
    EXPECT_EQ(r.names, (std::vector<std::string>{"gnd", "vcc", "a", "y"}));
    // The lookup map has six entries for four nodes: gnd, vcc, a and y, plus the spellings GND and
    // Vcc found in the text.
    EXPECT_EQ(r.nodeOfName.size(), 6u);
    EXPECT_EQ(r.nodeIndex("GND"), 0u);
    EXPECT_EQ(r.nodeIndex("Vcc"), 1u);
    EXPECT_EQ(r.nodeIndex("gnd"), 0u);
    EXPECT_EQ(r.nodeIndex("vcc"), 1u);
    EXPECT_EQ(r.nodeIndex("VCC"), InvalidIndex); // lookups do not fold case
    // Both transistors were written with other spellings, yet they end on the rail nodes 0 and 1
    // and create no nets of their own.
    EXPECT_EQ(r.circuit.transistors[0].c2, 0u);
    EXPECT_EQ(r.circuit.transistors[1].c2, 1u);

    // Other rail names: names 0 and 1 are kept as passed, and "gnd" is then an ordinary net.
    const BuildResult other = build(".inputs gnd\n.outputs y\nnmos t1 gnd y VSS\n", RailNames{"vss", "vdd"});
    // VSS in the text matches the rail passed as vss, and node 0 keeps the passed spelling. The
    // input gnd gets index 2 like any other net.
    EXPECT_EQ(other.names, (std::vector<std::string>{"vss", "vdd", "gnd", "y"}));
    EXPECT_EQ(other.circuit.transistors[0].c2, 0u);
    EXPECT_TRUE(other.ok());
}

TEST(CircuitBuilderTest, MessagesComeInTheirFixedOrder) {
    // The problems are written in the reverse of the order in which they are reported.
    const BuildResult r = build(".inputs vdd a a VCC Gnd b\n"
                                ".outputs y GND z\n"
                                "nmos t1 a y gnd\n"
                                "nmos t1 vdd y gnd\n"
                                "nmos t2 vdd y gnd\n"
                                "nmos t2 vdd y gnd\n"
                                "nmos t3 b z gnd ignore\n"
                                ".node vcc pullup\n"
                                ".node p pullup pulldown\n"
                                ".node gnd pulldown\n");
    // Repeated transistor names come first, then pull warnings in name order (gnd, p, vcc), then
    // input and output problems in port order, and last the unconnected ports. The input vdd draws
    // no message, because the default supply rail is called vcc. Both b and z touch only t3, which
    // is ignored and so does not count as a connection.
    const std::vector<std::string> expected = {
        "error: two transistors are named 't1'",
        "error: two transistors are named 't2'",
        "warning: 'gnd' is a rail, so its pull flags do nothing",
        "warning: 'p' is pulled both up and down",
        "warning: 'vcc' is a rail, so its pull flags do nothing",
        "error: node 'a' is listed as an input twice",
        "error: input 'VCC' is the supply rail, which cannot be driven",
        "error: input 'Gnd' is the ground rail, which cannot be driven",
        "warning: output 'GND' is a rail and will never change",
        "warning: input 'b' is not connected to any transistor",
        "warning: output 'z' is not driven by any transistor",
    };
    EXPECT_EQ(lines(r), expected);
    EXPECT_FALSE(r.ok());
    // The five errors are two repeated transistor names, one repeated input and two driven rails.
    EXPECT_EQ(r.countMessages(MessageKind::Error), 5u);
    EXPECT_EQ(r.countMessages(MessageKind::Warning), 6u);

    // Every transistor and every input is kept, rails and repeats included.
    EXPECT_EQ(r.circuit.transistors.size(), 5u);
    const std::uint32_t a = r.nodeIndex("a");
    // The input a keeps both of its places, and VCC and Gnd appear as nodes 1 and 0. Dropping an
    // entry would shift the position of each later input.
    EXPECT_EQ(r.circuit.inputs,
              (std::vector<std::uint32_t>{r.nodeIndex("vdd"), a, a, 1, 0, r.nodeIndex("b")}));
    EXPECT_EQ(r.circuit.outputs, (std::vector<std::uint32_t>{r.nodeIndex("y"), 0, r.nodeIndex("z")}));
    // Rail pulls are dropped; a node pulled both ways keeps both flags.
    EXPECT_FALSE(r.circuit.nodes[0].pulldown);
    EXPECT_FALSE(r.circuit.nodes[1].pullup);
    EXPECT_TRUE(r.circuit.nodes[r.nodeIndex("p")].pullup);
    EXPECT_TRUE(r.circuit.nodes[r.nodeIndex("p")].pulldown);
}

TEST(CircuitBuilderTest, IgnoredTransistorsStayButConnectNothing) {
    const BuildResult r = build(".inputs a\n.outputs y\nnmos t1 a y gnd ignore\n");
    ASSERT_EQ(r.circuit.transistors.size(), 1u);
    EXPECT_TRUE(r.circuit.transistors[0].ignore);
    // The transistor stays in the list, but no node refers to it, which is why both ports are
    // reported as unconnected below.
    for (const auto& node : r.circuit.nodes) {
        EXPECT_TRUE(node.gates.empty());
        EXPECT_TRUE(node.channels.empty());
    }
    EXPECT_EQ(lines(r), (std::vector<std::string>{"warning: input 'a' is not connected to any transistor",
                                                  "warning: output 'y' is not driven by any transistor"}));
    // Warnings alone do not make a build fail.
    EXPECT_TRUE(r.ok());
}

// An npass is flagged like an nmos and a ppass like a pmos, so the ppass starts switched on
// because its gate is low.
TEST(CircuitBuilderTest, PassDevicesSwitchLikeTheirKind) {
    const BuildResult r = build(".inputs a\n.outputs y\nnpass t1 a y gnd\nppass t2 a y vcc\n");
    EXPECT_FALSE(r.circuit.transistors[0].pmos);
    EXPECT_TRUE(r.circuit.transistors[1].pmos);
    EXPECT_TRUE(r.circuit.transistors[1].on);
}

TEST(CircuitBuilderTest, InstancesAreNotBuiltAndStopTheSimulation) {
    // Simulating without the instances' transistors would answer wrongly, so each instance that is
    // not ignored is an error that names it, its cell and the definition built.
    const std::string cell = ".def inv\n.inputs a\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n.end\n";
    const auto top = morl::netlist::readText(".circuit t\n" + cell +
                                             ".inputs x\n.outputs q\n.node m pullup\n"
                                             "inv u1 x m\ninv u2 m q\ninv u3 x q ignore\n")
                         .top;
    const BuildResult r = circuitFromNetlist(top, RailNames{}, "t");
    // The names a and y from inside the inv definition do not appear: only nets of the top
    // definition become nodes, and m is known from its pull line.
    EXPECT_EQ(r.names, (std::vector<std::string>{"gnd", "vcc", "x", "q", "m"}));
    EXPECT_TRUE(r.circuit.transistors.empty());
    const std::string tail =
        "' cannot be simulated: only the transistors of 't' are built; write the netlist flat";
    // The ignored instance u3 gets no message. With no transistors built, both ports are reported
    // as unconnected too.
    EXPECT_EQ(lines(r), (std::vector<std::string>{"error: instance 'u1' of 'inv" + tail,
                                                  "error: instance 'u2' of 'inv" + tail,
                                                  "warning: input 'x' is not connected to any transistor",
                                                  "warning: output 'q' is not driven by any transistor"}));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.countMessages(MessageKind::Error), 2u);

    // Without a name the message still reads; a definition whose only instance is ignored builds.
    const BuildResult unnamed = circuitFromNetlist(top, RailNames{});
    EXPECT_EQ(unnamed.messages.front().text,
              "instance 'u1' of 'inv' cannot be simulated: only the transistors of this definition are "
              "built; write the netlist flat");
    // A real transistor joins x and q here, so the port warnings cannot arise and an empty message
    // list shows that the ignored instance adds none.
    const BuildResult ignored = build(cell + ".inputs x\n.outputs q\n.node q pullup\nnmos t1 x q gnd\n"
                                             "inv u3 x q ignore\n");
    EXPECT_TRUE(ignored.ok());
    EXPECT_TRUE(ignored.messages.empty());
}

TEST(CircuitBuilderTest, NodeNames) {
    const BuildResult r = build(".inputs a\n.outputs y\nnmos t1 a y gnd\n");
    const struct {
        std::uint32_t node;
        // The circuit has four nodes, so index 12 is past the end and falls back to a name made
        // from the number. InvalidIndex takes the same path and prints as 4294967295.
        const char* name;
    } cases[] = {{0, "gnd"}, {1, "vcc"},      {2, "a"},
                 {3, "y"},   {12, "node_12"}, {InvalidIndex, "node_4294967295"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.nodeName(c.node), c.name);
    }
    // An empty name, which only a definition built in memory can hold, is shown by number too.
    morl::netlist::Definition def;
    // The single unnamed input follows the two rails, so it becomes node 2. It can still be looked
    // up by its empty name, although it is shown as node_2.
    def.inputs = {""};
    const BuildResult unnamed = circuitFromNetlist(def, RailNames{});
    EXPECT_EQ(unnamed.nodeName(2), "node_2");
    EXPECT_EQ(unnamed.nodeIndex(""), 2u);
}

TEST(CircuitBuilderTest, BuiltInverterSettles) {
    BuildResult r = build(".inputs a\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n");
    morl::mos::Simulation sim(r.circuit);
    morl::mos::Proxy proxy(sim);
    // The circuit is stabilized once before any input is driven, the same order that the
    // truth-table code uses.
    proxy.stabilize();
    // The argument is a bit mask with input 0 in bit 0. With a low the nmos is off and the pullup
    // makes y high; with a high the transistor connects y to ground, which wins over the pullup.
    proxy.simulateInputs(0);
    EXPECT_TRUE(proxy.readOutput(0));
    proxy.simulateInputs(1);
    EXPECT_FALSE(proxy.readOutput(0));
}

} // namespace
