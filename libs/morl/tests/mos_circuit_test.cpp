// Cross-referencing a circuit: gates and channels lists, dependent lists, records' defaults.
#include "morl/mos.h"
#include "test_circuits.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using morl::mos::Circuit;
using morl_test::CircuitSketch;
using morl_test::GroundNode;
using morl_test::SupplyNode;
using List = std::vector<std::uint32_t>;

// A default terminal is unconnected, not node 0, which matters because low numbers are the rails.
TEST(CircuitTest, RecordDefaults) {
    const morl::mos::Transistor t;
    EXPECT_EQ(t.gate, InvalidIndex);
    EXPECT_EQ(t.c1, InvalidIndex);
    EXPECT_EQ(t.c2, InvalidIndex);
    EXPECT_FALSE(t.pmos || t.on || t.ignore);
    const morl::mos::Node n;
    EXPECT_EQ(n.index, InvalidIndex);
    EXPECT_FALSE(n.pulldown || n.pullup || n.value);
    EXPECT_TRUE(n.gates.empty() && n.channels.empty() && n.dependent.empty() && n.left_dependent.empty());
}

// The ignored transistor has the same terminals as transistor 0, so any trace of it would show as
// an extra 1 in these lists. It still takes up a number, which is why the later ones stay 2 and 3.
TEST(CircuitTest, CrossReferenceListsEveryTransistorNotIgnored) {
    CircuitSketch s;
    const auto g = s.node();
    const auto a = s.node();
    const auto b = s.node();
    s.nmos(g, a, b);                       // 0
    s.transistor(false, g, a, b, true);    // 1: ignored
    s.pmos(a, b, b);                       // 2: both ends on b
    s.nmos(InvalidIndex, InvalidIndex, a); // 3: unconnected gate and c1
    // Copied without finish(), so the call below is the first to fill the lists.
    Circuit c = s.c;
    c.crossReferenceTransistors();
    EXPECT_EQ(c.nodes[g].gates, (List{0}));
    EXPECT_EQ(c.nodes[a].gates, (List{2}));
    // Node a is c1 of transistor 0 and c2 of transistor 3. Gating transistor 2 adds nothing here.
    EXPECT_EQ(c.nodes[a].channels, (List{0, 3}));
    // One entry per end, so transistor 2 appears twice.
    EXPECT_EQ(c.nodes[b].channels, (List{0, 2, 2}));

    // A second call does not empty the lists first.
    c.crossReferenceTransistors();
    EXPECT_EQ(c.nodes[a].channels, (List{0, 3, 0, 3}));
    EXPECT_EQ(c.nodes[g].gates, (List{0, 0}));

    // Must run before the clear, since the dependent lists are derived from the gates lists.
    c.setupNodesDependent();
    const List dependent = c.nodes[g].dependent;
    c.clearReferenceTransistors();
    for (const auto& n : c.nodes) EXPECT_TRUE(n.gates.empty() && n.channels.empty());
    EXPECT_EQ(c.nodes[g].dependent, dependent); // the dependent lists stay
}

TEST(CircuitTest, CrossReferenceRejectsNodesOutsideTheCircuit) {
    struct Case {
        const char* name;
        std::uint32_t gate, c1, c2;
    };
    // The circuit has nodes 0 to 2, so 9 is outside and 2 is valid. Each case spoils one terminal,
    // so each must be checked by itself. InvalidIndex, by contrast, is accepted as unconnected.
    for (const Case& tc : {Case{"gate", 9, 2, 2}, Case{"c1", 2, 9, 2}, Case{"c2", 2, 2, 9}}) {
        SCOPED_TRACE(tc.name);
        CircuitSketch s;
        s.node();
        s.nmos(tc.gate, tc.c1, tc.c2);
        EXPECT_THROW(s.c.crossReferenceTransistors(), std::out_of_range);
    }
}

TEST(CircuitTest, DependentLists) {
    struct Case {
        const char* name;
        bool pmos;
        std::uint32_t c1, c2; // 2 and 3 are signal nodes; the gate is node 4
        List dependent, left_dependent;
    };
    // Rails never enter dependent. For an n-channel, left_dependent takes c1 alone, falling back
    // to c2 when c1 is a rail or unconnected, even if c2 is itself a rail. A p-channel lists both
    // signal ends.
    const Case cases[] = {
        {"n-channel between signal nodes", false, 2, 3, {2, 3}, {2}},
        {"n-channel from a rail", false, GroundNode, 3, {3}, {3}},
        {"n-channel to a rail", false, 2, SupplyNode, {2}, {2}},
        {"n-channel between rails lists c2", false, GroundNode, SupplyNode, {}, {SupplyNode}},
        {"n-channel with both ends on one node", false, 3, 3, {3}, {3}},
        {"n-channel with an unconnected c1", false, InvalidIndex, 3, {3}, {3}},
        {"n-channel with both ends unconnected", false, InvalidIndex, InvalidIndex, {}, {}},
        {"p-channel between signal nodes lists both", true, 2, 3, {2, 3}, {2, 3}},
        {"p-channel from a rail", true, SupplyNode, 3, {3}, {3}},
        {"p-channel between rails", true, SupplyNode, GroundNode, {}, {GroundNode}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        CircuitSketch s;
        s.node();
        s.node();
        const auto gate = s.node();
        s.transistor(tc.pmos, gate, tc.c1, tc.c2);
        // finish() has already built both lists, so the later call is a repeat.
        Circuit c = s.finish();
        EXPECT_EQ(c.nodes[gate].dependent, tc.dependent);
        EXPECT_EQ(c.nodes[gate].left_dependent, tc.left_dependent);
        // Running it again adds nothing.
        c.setupNodesDependent();
        EXPECT_EQ(c.nodes[gate].dependent, tc.dependent);
        EXPECT_EQ(c.nodes[gate].left_dependent, tc.left_dependent);
    }
}

TEST(CircuitTest, DependentListsHoldDistinctNodesInOrderOfFirstAppearance) {
    CircuitSketch s;
    const auto g = s.node();
    const auto a = s.node();
    const auto b = s.node();
    const auto d = s.node();
    s.nmos(g, b, a);
    s.nmos(g, a, GroundNode);
    s.nmos(g, d, b);
    s.pmos(g, SupplyNode, a);
    s.nmos(g, b, d);
    // Doubled gates lists (a second cross-reference) change nothing either.
    Circuit c = s.finish();
    // The gates list of g now reads 0 to 4 twice.
    c.crossReferenceTransistors();
    c.setupNodesDependent();
    EXPECT_EQ(c.nodes[g].dependent, (List{b, a, d}));
    // In turn the transistors offer b, a, d, a (c1 is the supply) and b, and repeats are dropped.
    EXPECT_EQ(c.nodes[g].left_dependent, (List{b, a, d}));
}

TEST(CircuitTest, SetupNodesDependentOnHandEditedListsDoesNotCrash) {
    // Scripts can fill the lists themselves; numbers outside the circuit must not be dereferenced.
    Circuit c;
    c.nodes.resize(3);
    morl::mos::Transistor t;
    t.gate = 2;
    t.c1 = 77;
    t.c2 = 2;
    c.transistors.push_back(t);
    // Filled by hand, so no cross-reference has range-checked the transistor's ends.
    c.nodes[2].gates = {0};
    c.nodes[2].dependent = {77, 5};
    c.setupNodesDependent();
    // Entries already present keep their place and new ones go behind them: 77 is not repeated,
    // and c2 adds 2.
    EXPECT_EQ(c.nodes[2].dependent, (List{77, 5, 2}));
    // 77 is neither a rail nor InvalidIndex, so c1 is listed as it stands.
    EXPECT_EQ(c.nodes[2].left_dependent, (List{77}));
    // Node numbers are only copied, but a gates entry must be looked up, and the only transistor
    // is 0.
    c.nodes[2].gates = {4};
    EXPECT_THROW(c.setupNodesDependent(), std::out_of_range);
}

} // namespace
