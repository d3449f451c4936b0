// The analysis behind the Verilog writer: node numbering, source and drain of each switch, distances
// from the rails, port order and gate depths.
#include "verilog_analysis.h"

#include "verilog_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace editor {
namespace {

using detail::analyzeVerilogCircuit;
using detail::VerilogCircuitState;
using verilog_test::Drawing;
using Ports = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST(VerilogAnalysis, Inverter) {
    Drawing d;
    d.inverter();
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    EXPECT_TRUE(s.hasVcc);
    EXPECT_TRUE(s.hasGnd);
    EXPECT_EQ(s.nodeCount, 4u);
    EXPECT_EQ(s.inputs, (Ports{{2, 4}}));
    EXPECT_EQ(s.outputs, (Ports{{3, 5}}));
    EXPECT_TRUE(s.wires.empty());
    EXPECT_EQ(s.vertexNode[d.pin(0, 0)], 1u);
    EXPECT_EQ(s.vertexNode[d.pin(1, 0)], 0u);
    EXPECT_EQ(s.vertexNode[d.pin(2, 0)], 2u);
    EXPECT_EQ(s.vertexNode[d.pin(3, 2)], 3u);
    for (const std::uint32_t k : {2u, 3u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.sourcePin[k], 1u);
        EXPECT_EQ(s.drainPin[k], 2u);
    }
    EXPECT_EQ(s.sourcePin[4], InvalidIndex) << "not a transistor";
    EXPECT_EQ(s.depths[3], 1u);
    EXPECT_EQ(s.depths[2], 0u);
    EXPECT_EQ(s.gndDistance[3], 1u);
    EXPECT_EQ(s.vccDistance[3], 1u);
    EXPECT_EQ(s.gndDistance[2], InvalidIndex) << "the input is reached through no channel";
    EXPECT_EQ(s.nodeFlags, std::vector<std::uint64_t>(4, 0));
    for (const Vertex& v : d.ctx().vertices) EXPECT_TRUE(v.visited) << "the fills mark what they reach";
}

TEST(VerilogAnalysis, NodeNumbering) {
    Drawing d;
    Context& c = d.ctx();
    // Ports take nodes in component order after the rails, also when their fill reaches nothing; inner
    // nets follow in waves, each wave in ascending vertex order.
    const std::uint32_t out = d.add(ComponentType::Output, {0, 0});    // 0
    const std::uint32_t in = d.add(ComponentType::Input, {0, 64});     // 1
    const std::uint32_t in2 = d.add(ComponentType::Input, {0, 128});   // 2: on the net of 1
    const std::uint32_t vccIn = d.add(ComponentType::Input, {0, 192}); // 3: on the supply net
    const std::uint32_t n = d.add(ComponentType::Nmos, {128, 0});      // 4
    const std::uint32_t n2 = d.add(ComponentType::Nmos, {256, 0});     // 5
    const std::uint32_t vcc = d.add(ComponentType::Vcc, {512, 0});     // 6
    const std::uint32_t gnd = d.add(ComponentType::Gnd, {512, 512});   // 7
    d.chain({d.pin(in, 0), d.pin(in2, 0), d.pin(n, 0)});
    d.chain({d.pin(vccIn, 0), d.pin(vcc, 0)});
    d.chain({d.pin(n, 1), d.pin(out, 0)});
    // n's pin 2 and n2's gate are one inner net, n2's pin 2 another.
    const std::uint32_t inner = d.hub({d.pin(n, 2), d.pin(n2, 0)});
    d.chain({d.pin(n2, 1), d.pin(gnd, 0)});
    const std::uint32_t lonely = c.addVertex(); // joined to nothing: no node
    const VerilogCircuitState s = analyzeVerilogCircuit(c, false);

    EXPECT_EQ(s.outputs, (Ports{{2, out}}));
    EXPECT_EQ(s.inputs, (Ports{{3, in}, {4, in2}, {5, vccIn}}));
    EXPECT_EQ(s.vertexNode[d.pin(in2, 0)], 3u) << "the first Input takes the net";
    EXPECT_EQ(s.vertexNode[d.pin(vccIn, 0)], 1u) << "the supply net stays node 1";
    EXPECT_EQ(std::count(s.vertexNode.begin(), s.vertexNode.end(), 4u), 0) << "node 4 has no vertices";
    EXPECT_EQ(std::count(s.vertexNode.begin(), s.vertexNode.end(), 5u), 0);
    EXPECT_EQ(s.vertexNode[inner], 6u);
    EXPECT_EQ(s.vertexNode[d.pin(n2, 2)], 7u);
    EXPECT_EQ(s.wires, (std::vector<std::uint32_t>{6, 7}));
    EXPECT_EQ(s.vertexNode[lonely], InvalidIndex);
    EXPECT_EQ(s.nodeCount, 8u);
}

TEST(VerilogAnalysis, NoRails) {
    Drawing d;
    const std::uint32_t in = d.add(ComponentType::Input);
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    EXPECT_FALSE(s.hasVcc);
    EXPECT_FALSE(s.hasGnd);
    EXPECT_EQ(s.nodeCount, 3u) << "nodes 0 and 1 exist without rails";
    EXPECT_EQ(s.inputs, (Ports{{2, in}}));
    EXPECT_EQ(s.gndDistance[0], 0u);
    EXPECT_EQ(s.vccDistance[1], 0u);
}

TEST(VerilogAnalysis, RailPass) {
    // One transistor with pin 1 on net `a` and pin 2 on net `b` (the gate on an Input).
    enum Net { Gnd, Vcc, Up, Down, Both, Plain };
    struct Case {
        ComponentType type;
        Net a;
        Net b;
        std::uint32_t source; // InvalidIndex: left to the distance pass (undecided here)
    };
    const Case cases[] = {
        {ComponentType::Nmos, Gnd, Plain, 1},
        {ComponentType::Nmos, Plain, Gnd, 2},
        {ComponentType::Nmos, Vcc, Plain, 2},  // the opposite rail is the drain
        {ComponentType::Nmos, Gnd, Gnd, 2},    // pin 2's verdict replaces pin 1's
        {ComponentType::Nmos, Up, Up, 1},      // both drains: pin 2's verdict again
        {ComponentType::Nmos, Down, Plain, 1}, // pulled toward the own rail
        {ComponentType::Nmos, Up, Plain, 2},
        {ComponentType::Nmos, Both, Plain, 1}, // pulled both ways counts as pulled toward the own rail
        {ComponentType::Pmos, Both, Plain, 1},
        {ComponentType::Pmos, Gnd, Plain, 2},
        {ComponentType::Pmos, Plain, Vcc, 2},
        {ComponentType::Pmos, Up, Down, 1},
        {ComponentType::Nmos, Plain, Plain, InvalidIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.a << " " << c.b);
        Drawing d;
        const std::uint32_t t = d.add(c.type, {128, 128});
        const std::uint32_t in = d.add(ComponentType::Input, {0, 0});
        d.chain({d.pin(in, 0), d.pin(t, 0)});
        const auto place = [&](Net net, std::uint32_t vertex) {
            switch (net) {
            case Gnd:
                d.chain({d.pin(d.add(ComponentType::Gnd), 0), vertex});
                break;
            case Vcc:
                d.chain({d.pin(d.add(ComponentType::Vcc), 0), vertex});
                break;
            case Up:
                d.chain({d.pin(d.add(ComponentType::VccR), 0), vertex});
                break;
            case Down:
                d.chain({d.pin(d.add(ComponentType::GndR), 0), vertex});
                break;
            case Both:
                d.chain({d.pin(d.add(ComponentType::VccR), 0), vertex});
                d.chain({d.pin(d.add(ComponentType::GndR), 0), vertex});
                break;
            case Plain:
                break;
            }
        };
        place(c.a, d.pin(t, 1));
        place(c.b, d.pin(t, 2));
        const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
        EXPECT_EQ(s.sourcePin[t], c.source);
        EXPECT_EQ(s.drainPin[t], c.source == InvalidIndex ? InvalidIndex : 3 - c.source);
    }
}

// gnd - a - X, gnd - d - Z - b - X, X - c - out: b's channel nets are both one hop from ground.
struct TieGate {
    explicit TieGate(Drawing& d) {
        gnd = d.add(ComponentType::Gnd, {0, 512});
        out = d.add(ComponentType::Output, {512, 0});
        std::uint32_t* const transistors[] = {&a, &b, &c, &dd};
        for (int i = 0; i < 4; ++i) {
            *transistors[i] = d.add(ComponentType::Nmos, {128.0f * float(i), 256});
            d.chain(
                {d.pin(d.add(ComponentType::Input, {-64, 64.0f * float(i)}), 0), d.pin(*transistors[i], 0)});
        }
        d.hub({d.pin(gnd, 0), d.pin(a, 2), d.pin(dd, 2)});
        x = d.hub({d.pin(a, 1), d.pin(b, 1), d.pin(c, 2)});
        d.hub({d.pin(b, 2), d.pin(dd, 1)});
        d.chain({d.pin(c, 1), d.pin(out, 0)});
    }
    std::uint32_t gnd = 0, out = 0, a = 0, b = 0, c = 0, dd = 0, x = 0;
};

TEST(VerilogAnalysis, DistancePass) {
    Drawing d;
    TieGate g(d);
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    EXPECT_EQ(s.sourcePin[g.a], 2u) << "on ground";
    EXPECT_EQ(s.sourcePin[g.c], 2u) << "X is one hop from ground, the output two";
    EXPECT_EQ(s.drainPin[g.c], 1u);
    EXPECT_EQ(s.gndDistance[s.vertexNode[g.x]], 1u);
    EXPECT_EQ(s.gndDistance[s.vertexNode[d.pin(g.b, 2)]], 1u);
    EXPECT_EQ(s.sourcePin[g.b], InvalidIndex) << "a tie no output breaks, and no mark";
    EXPECT_EQ(s.drainPin[g.b], InvalidIndex);
}

TEST(VerilogAnalysis, MarksDecideWhatTheRailPassLeavesOpen) {
    Drawing d;
    TieGate g(d);
    for (const std::uint8_t mark : {1, 2}) {
        SCOPED_TRACE(int(mark));
        d.ctx().components[g.b].source_pin = mark;
        d.ctx().components[g.c].source_pin = 3 - mark;
        d.ctx().components[g.a].source_pin = 1;
        const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
        EXPECT_EQ(s.sourcePin[g.b], mark) << "the tie";
        EXPECT_EQ(s.drainPin[g.b], 3u - mark);
        EXPECT_EQ(s.sourcePin[g.c], 3u - mark) << "the mark, whatever the distances say";
        EXPECT_EQ(s.sourcePin[g.a], 2u) << "the rail pass, whatever the mark says";
        EXPECT_EQ(s.drainPin[g.a], 1u);
    }
    d.ctx().components[g.b].source_pin = 3; // no pin: the netlist export's own value
    d.ctx().components[g.c].source_pin = 0;
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    EXPECT_EQ(s.sourcePin[g.b], InvalidIndex);
    EXPECT_EQ(s.sourcePin[g.c], 2u);
}

TEST(VerilogAnalysis, MarksOrientAShorterParallelBranch) {
    // y = !(a.b.c + d): y - a - M1 - b - M2 - c - gnd beside y - d - gnd. Through d the output is one
    // hop from ground and M1 two, so nearness alone would make y the source of a, and a one-way switch
    // from y to M1 never pulls y low through the stack. Marked as an import marks it (pin 2 toward
    // ground), every switch points from ground to y.
    Drawing d;
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t out = d.add(ComponentType::Output);
    std::uint32_t t[4];
    for (std::uint32_t& k : t) {
        k = d.add(ComponentType::Nmos);
        d.ctx().components[k].source_pin = 2;
        d.chain({d.pin(d.add(ComponentType::Input), 0), d.pin(k, 0)});
    }
    d.hub({d.pin(out, 0), d.pin(t[0], 1), d.pin(t[3], 1)});
    d.hub({d.pin(t[0], 2), d.pin(t[1], 1)});
    d.hub({d.pin(t[1], 2), d.pin(t[2], 1)});
    d.hub({d.pin(gnd, 0), d.pin(t[2], 2), d.pin(t[3], 2)});
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    EXPECT_EQ(s.gndDistance[s.vertexNode[d.pin(out, 0)]], 1u);
    EXPECT_EQ(s.gndDistance[s.vertexNode[d.pin(t[0], 2)]], 2u);
    for (const std::uint32_t k : t) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.sourcePin[k], 2u);
        EXPECT_EQ(s.drainPin[k], 1u);
    }
}

TEST(VerilogAnalysis, DistanceTieBrokenByTheOutput) {
    // gnd - a - X, gnd - b - out, c between X and out: both one hop from ground; the output is the drain.
    Drawing d;
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t out = d.add(ComponentType::Output);
    const std::uint32_t a = d.add(ComponentType::Nmos);
    const std::uint32_t b = d.add(ComponentType::Nmos);
    const std::uint32_t c = d.add(ComponentType::Nmos);
    d.hub({d.pin(gnd, 0), d.pin(a, 1), d.pin(b, 1)});
    d.hub({d.pin(a, 2), d.pin(c, 2)});
    d.hub({d.pin(b, 2), d.pin(c, 1), d.pin(out, 0)});
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    EXPECT_EQ(s.sourcePin[c], 2u);
    EXPECT_EQ(s.drainPin[c], 1u);
}

TEST(VerilogAnalysis, UnreachedChannel) {
    // Both channel nets are reached from no rail: only a mark decides.
    Drawing d;
    const std::uint32_t t = d.add(ComponentType::Nmos);
    const std::uint32_t in = d.add(ComponentType::Input);
    const std::uint32_t out = d.add(ComponentType::Output);
    d.chain({d.pin(in, 0), d.pin(t, 1)});
    d.chain({d.pin(out, 0), d.pin(t, 2)});
    EXPECT_EQ(analyzeVerilogCircuit(d.ctx()).sourcePin[t], InvalidIndex);
    d.ctx().components[t].source_pin = 1;
    EXPECT_EQ(analyzeVerilogCircuit(d.ctx()).sourcePin[t], 1u);
}

TEST(VerilogAnalysis, PortOrder) {
    Drawing d;
    // Lists by orientation 0, 2, 1, 3; 0 and 2 by y, 1 and 3 by x, equal coordinates by component index.
    // A mirrored marker is ordered with its unmirrored twin and stays a port.
    struct Marker {
        ComponentType type;
        std::uint8_t transfo;
        core::Vec2 pos;
    };
    const Marker markers[] = {
        {ComponentType::Input, 1, {10, 0}},  // 0
        {ComponentType::Input, 0, {0, 50}},  // 1
        {ComponentType::Input, 2, {0, 0}},   // 2
        {ComponentType::Input, 3, {-5, 0}},  // 3
        {ComponentType::Input, 4, {0, 20}},  // 4: mirrored 0
        {ComponentType::Output, 5, {3, 0}},  // 5: mirrored 1
        {ComponentType::Output, 0, {0, 7}},  // 6
        {ComponentType::IO, 2, {0, 1}},      // 7
        {ComponentType::Input, 0, {99, 50}}, // 8: ties with 1 on y
        {ComponentType::IO, 7, {0, 0}},      // 9: mirrored 3
        {ComponentType::Input, 1, {-20, 0}}, // 10
    };
    for (const Marker& m : markers) d.add(m.type, m.pos, m.transfo);
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    std::vector<std::uint32_t> inputs, outputs, inouts;
    for (const auto& p : s.inputs) inputs.push_back(p.second);
    for (const auto& p : s.outputs) outputs.push_back(p.second);
    for (const auto& p : s.inouts) inouts.push_back(p.second);
    EXPECT_EQ(inputs, (std::vector<std::uint32_t>{4, 1, 8, 2, 10, 0, 3}));
    EXPECT_EQ(outputs, (std::vector<std::uint32_t>{6, 5}));
    EXPECT_EQ(inouts, (std::vector<std::uint32_t>{7, 9}));
    // Each port keeps its node.
    for (const auto& [node, k] : s.inputs) EXPECT_EQ(s.vertexNode[d.pin(k, 0)], node);

    const VerilogCircuitState unordered = analyzeVerilogCircuit(d.ctx(), false);
    EXPECT_EQ(unordered.inputs.front().second, 0u) << "component order before orderPorts";
}

TEST(VerilogAnalysis, PortOrderTiesFollowTheComponentIndex) {
    // Many markers on one spot: enough for an unstable sort to shuffle them.
    Drawing d;
    for (int i = 0; i < 40; ++i) d.add(i % 2 ? ComponentType::Input : ComponentType::Output, {0, 0}, 0);
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    ASSERT_EQ(s.inputs.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(s.inputs[i].second, 2 * i + 1);
        EXPECT_EQ(s.outputs[i].second, 2 * i);
    }
}

// An inverter between its own rails: (gate vertex, output vertex).
std::pair<std::uint32_t, std::uint32_t> bareInverter(Drawing& d, core::Vec2 at) {
    const std::uint32_t vcc = d.add(ComponentType::Vcc, at);
    const std::uint32_t gnd = d.add(ComponentType::Gnd, at + core::Vec2(0, 256));
    const std::uint32_t p = d.add(ComponentType::Pmos, at + core::Vec2(64, 64));
    const std::uint32_t n = d.add(ComponentType::Nmos, at + core::Vec2(64, 192));
    d.chain({d.pin(vcc, 0), d.pin(p, 1)});
    d.chain({d.pin(gnd, 0), d.pin(n, 1)});
    d.chain({d.pin(p, 2), d.pin(n, 2)});
    d.chain({d.pin(p, 0), d.pin(n, 0)});
    return {d.pin(n, 0), d.pin(n, 2)};
}

TEST(VerilogAnalysis, DepthsCountGateStagesAndFeedback) {
    Drawing d;
    // A chain in -> inv -> inv -> out, and a ring of three inverters driving a second output.
    const auto first = bareInverter(d, {0, 0});
    const auto second = bareInverter(d, {512, 0});
    d.chain({first.second, second.first});
    const std::uint32_t in = d.add(ComponentType::Input, {-64, 0});
    const std::uint32_t out = d.add(ComponentType::Output, {1024, 0});
    d.chain({d.pin(in, 0), first.first});
    d.chain({second.second, d.pin(out, 0)});
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ring;
    for (int i = 0; i < 3; ++i) ring.push_back(bareInverter(d, {512.0f * float(i), 1024}));
    for (int i = 0; i < 3; ++i) d.chain({ring[i].second, ring[(i + 1) % 3].first});
    const std::uint32_t ringOut = d.add(ComponentType::Output, {0, 2048});
    d.chain({ring[0].second, d.pin(ringOut, 0)});

    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    EXPECT_EQ(s.depths[s.vertexNode[d.pin(in, 0)]], 0u);
    EXPECT_EQ(s.depths[s.vertexNode[first.second]], 1u);
    EXPECT_EQ(s.depths[s.vertexNode[d.pin(out, 0)]], 2u);
    for (const auto& inverter : ring) EXPECT_EQ(s.depths[s.vertexNode[inverter.second]], InvalidIndex);
    EXPECT_EQ(s.depths[0], 0u) << "the rails are drained by nothing";
}

TEST(VerilogAnalysis, PullsStartTheDistances) {
    // An n-channel inverter with a pull-up load, and a pull-down on its input.
    Drawing d;
    const std::uint32_t gnd = d.add(ComponentType::Gnd);
    const std::uint32_t n = d.add(ComponentType::Nmos);
    const std::uint32_t up = d.add(ComponentType::VccR);
    const std::uint32_t down = d.add(ComponentType::GndR);
    const std::uint32_t in = d.add(ComponentType::Input);
    const std::uint32_t out = d.add(ComponentType::Output);
    d.chain({d.pin(gnd, 0), d.pin(n, 2)});
    d.hub({d.pin(n, 1), d.pin(up, 0), d.pin(out, 0)});
    d.hub({d.pin(n, 0), d.pin(down, 0), d.pin(in, 0)});
    const VerilogCircuitState s = analyzeVerilogCircuit(d.ctx());
    const std::uint32_t outNode = s.vertexNode[d.pin(out, 0)];
    const std::uint32_t inNode = s.vertexNode[d.pin(in, 0)];
    EXPECT_EQ(s.nodeFlags[outNode], 1u);
    EXPECT_EQ(s.nodeFlags[inNode], 2u);
    EXPECT_EQ(s.vccDistance[outNode], 0u);
    EXPECT_EQ(s.vccDistance[0], 1u);
    EXPECT_EQ(s.gndDistance[outNode], 1u);
    EXPECT_EQ(s.gndDistance[inNode], 0u);
    EXPECT_EQ(s.sourcePin[n], 2u);
}

TEST(VerilogAnalysis, BrokenDrawingsThrowOutOfRange) {
    {
        Drawing d;
        d.ctx().components[d.add(ComponentType::Output)].connected.clear();
        EXPECT_THROW(analyzeVerilogCircuit(d.ctx()), std::out_of_range);
    }
    {
        Drawing d;
        d.ctx().components[d.add(ComponentType::VccR)].connected.clear();
        EXPECT_THROW(analyzeVerilogCircuit(d.ctx()), std::out_of_range);
    }
    {
        Drawing d;
        d.ctx().components[d.add(ComponentType::Nmos)].connected.pop_back();
        EXPECT_THROW(analyzeVerilogCircuit(d.ctx()), std::out_of_range);
    }
    {
        Drawing d;
        d.ctx().components[d.add(ComponentType::Input)].connected[0] = 999;
        EXPECT_THROW(analyzeVerilogCircuit(d.ctx()), std::out_of_range);
    }
}

} // namespace
} // namespace editor
