// Circuit state classification: channel groups, feedback cycles, charge storage and their limits.
#include "morl/classify.h"
#include "test_circuits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using morl::mos::CircuitState;
using morl::mos::classifyCircuit;
using morl::mos::ClassifyOptions;
using morl::mos::ClassifyResult;
using morl_test::CircuitSketch;
using morl_test::GroundNode;
using morl_test::SupplyNode;
using Nodes = std::vector<std::uint32_t>;

constexpr std::uint32_t none = InvalidIndex;

ClassifyOptions panelOptions() {
    ClassifyOptions o;
    o.includeIgnored = false;
    o.maxCycles = 32;
    o.checkStorage = true;
    o.maxStorageReports = 32;
    o.maxGroupInputs = 12;
    return o;
}

// Two inverters, each gated by the other's output. Nodes: q 2, qn 3.
CircuitSketch crossCoupled() {
    CircuitSketch s;
    const auto q = s.node(true);
    const auto qn = s.node(true);
    s.nmos(qn, q, GroundNode);
    s.nmos(q, qn, GroundNode);
    s.output(q);
    s.output(qn);
    return s;
}

// Input a reaches x only through a pass transistor gated by input b; x gates an inverter.
// Nodes: a 2, b 3, x 4, y 5.
CircuitSketch passStorage() {
    CircuitSketch s;
    const auto a = s.input();
    const auto b = s.input();
    const auto x = s.node();
    s.nmos(b, a, x);
    s.output(s.inverter(x));
    return s;
}

// One pulled-up output with `inputs` parallel pull-down transistors, each gated by its own input.
CircuitSketch wideNor(std::uint32_t inputs) {
    CircuitSketch s;
    const auto y = s.node(true);
    for (std::uint32_t i = 0; i < inputs; ++i) s.nmos(s.input(), y, GroundNode);
    s.output(y);
    return s;
}

TEST(ClassifyTest, EmptyCircuits) {
    morl::mos::Circuit empty;
    const ClassifyResult r = classifyCircuit(empty, panelOptions());
    EXPECT_EQ(r.state, CircuitState::Combinational);
    EXPECT_TRUE(r.groupOf.empty());
    EXPECT_EQ(r.groupCount, 0u);

    CircuitSketch rails;
    rails.nmos(SupplyNode, GroundNode, SupplyNode);
    const ClassifyResult railsOnly = classifyCircuit(rails.c, panelOptions());
    EXPECT_EQ(railsOnly.state, CircuitState::Combinational);
    EXPECT_EQ(railsOnly.groupOf, (Nodes{none, none}));
    EXPECT_EQ(railsOnly.groupCount, 0u);
    EXPECT_TRUE(railsOnly.cycles.empty());
    EXPECT_TRUE(railsOnly.storage.empty());
}

TEST(ClassifyTest, ChannelGroups) {
    // Nodes 2..7: 2-3 joined, 4 alone, 5-7 joined through 6, and 3-5 only through a rail.
    CircuitSketch s;
    for (int i = 0; i < 6; ++i) s.node();
    s.nmos(4, 3, 2);
    s.nmos(4, 7, 6);
    s.nmos(2, 6, 5);
    s.nmos(2, 3, GroundNode);
    s.nmos(2, GroundNode, 5);
    s.nmos(2, 4, 4);                    // both ends on one node join nothing
    s.nmos(2, 7, none);                 // an unconnected end joins nothing
    s.nmos(2, 4, 99);                   // nor does a number beyond the nodes
    s.transistor(false, 2, 4, 5, true); // ignored unless asked for
    const morl::mos::ChannelGroups g = morl::mos::channelGroups(s.c, false);
    EXPECT_EQ(g.groupOf, (Nodes{none, none, 0, 0, 1, 2, 2, 2}));
    ASSERT_EQ(g.groups.size(), 3u);
    EXPECT_EQ(g.groups[0], (Nodes{2, 3}));
    EXPECT_EQ(g.groups[1], (Nodes{4}));
    EXPECT_EQ(g.groups[2], (Nodes{5, 6, 7}));

    const morl::mos::ChannelGroups withIgnored = morl::mos::channelGroups(s.c, true);
    EXPECT_EQ(withIgnored.groupOf, (Nodes{none, none, 0, 0, 1, 1, 1, 1}));
}

TEST(ClassifyTest, InverterIsCombinational) {
    CircuitSketch s;
    const auto a = s.input();
    s.output(s.inverter(a));
    const ClassifyResult r = classifyCircuit(s.c, panelOptions());
    EXPECT_EQ(r.state, CircuitState::Combinational);
    EXPECT_EQ(r.groupOf, (Nodes{none, none, 0, 1}));
    EXPECT_EQ(r.groupCount, 2u);
    EXPECT_EQ(r.feedbackComponents, 0u);
    EXPECT_EQ(r.storageGroups, 0u);
    EXPECT_EQ(r.skippedGroups, 0u);
}

TEST(ClassifyTest, CrossCoupledInvertersAreSequential) {
    const CircuitSketch s = crossCoupled();
    const ClassifyResult r = classifyCircuit(s.c, panelOptions());
    EXPECT_EQ(r.state, CircuitState::Sequential);
    EXPECT_EQ(r.feedbackComponents, 1u);
    EXPECT_EQ(r.feedbackNodes, (Nodes{2, 3}));
    ASSERT_EQ(r.cycles.size(), 1u);
    EXPECT_EQ(r.cycles[0], (Nodes{2, 3}));
    // Feedback decides even without the storage search.
    ClassifyOptions o = panelOptions();
    o.checkStorage = false;
    EXPECT_EQ(classifyCircuit(s.c, o).state, CircuitState::Sequential);
}

TEST(ClassifyTest, CyclesRunFromTheSmallestGroup) {
    // A ring of three inverters written backwards, plus a node gating a transistor on its own
    // channel group: two cyclic components.
    CircuitSketch s;
    const auto n2 = s.node(true);
    const auto n3 = s.node(true);
    const auto n4 = s.node(true);
    s.nmos(n3, n4, GroundNode); // n3 -> n4
    s.nmos(n2, n3, GroundNode); // n2 -> n3
    s.nmos(n4, n2, GroundNode); // n4 -> n2
    const auto self = s.node(true);
    const auto other = s.node();
    s.nmos(other, self, other); // gated by a member of its own group
    const ClassifyResult r = classifyCircuit(s.c, panelOptions());
    EXPECT_EQ(r.state, CircuitState::Sequential);
    EXPECT_EQ(r.feedbackComponents, 2u);
    EXPECT_EQ(r.feedbackNodes, (Nodes{2, 3, 4, 5, 6}));
    ASSERT_EQ(r.cycles.size(), 2u);
    EXPECT_EQ(r.cycles[0], (Nodes{2, 3, 4}));
    EXPECT_EQ(r.cycles[1], (Nodes{5})); // the group {5, 6}, by its smallest member
}

TEST(ClassifyTest, CycleLimitKeepsCountsWhole) {
    CircuitSketch s;
    for (int i = 0; i < 40; ++i) {
        const auto q = s.node(true);
        const auto qn = s.node(true);
        s.nmos(qn, q, GroundNode);
        s.nmos(q, qn, GroundNode);
    }
    ClassifyOptions o = panelOptions();
    const ClassifyResult r = classifyCircuit(s.c, o);
    EXPECT_EQ(r.feedbackComponents, 40u);
    ASSERT_EQ(r.cycles.size(), 32u);
    EXPECT_EQ(r.cycles[31], (Nodes{64, 65}));
    EXPECT_EQ(r.feedbackNodes.size(), 80u);
    EXPECT_EQ(r.feedbackNodes.back(), 81u);

    o.maxCycles = 0;
    EXPECT_EQ(classifyCircuit(s.c, o).cycles.size(), 40u);
}

TEST(ClassifyTest, PassTransistorStorage) {
    const CircuitSketch s = passStorage();
    const ClassifyResult r = classifyCircuit(s.c, panelOptions());
    EXPECT_EQ(r.state, CircuitState::PossiblySequential);
    EXPECT_EQ(r.feedbackComponents, 0u);
    EXPECT_EQ(r.storageGroups, 1u);
    ASSERT_EQ(r.storage.size(), 1u);
    EXPECT_EQ(r.storage[0].nodes, (Nodes{4}));  // x, not the driven input a
    EXPECT_EQ(r.storage[0].inputs, (Nodes{3})); // b

    ClassifyOptions o = panelOptions();
    o.checkStorage = false;
    const ClassifyResult unchecked = classifyCircuit(s.c, o);
    EXPECT_EQ(unchecked.state, CircuitState::Combinational);
    EXPECT_EQ(unchecked.storageGroups, 0u);

    // A node that nothing observes cannot store anything worth reporting.
    CircuitSketch unobserved;
    const auto a = unobserved.input();
    const auto b = unobserved.input();
    unobserved.nmos(b, a, unobserved.node());
    EXPECT_EQ(classifyCircuit(unobserved.c, panelOptions()).state, CircuitState::Combinational);
}

TEST(ClassifyTest, StorageReportLimit) {
    CircuitSketch s;
    for (int i = 0; i < 3; ++i) {
        const auto a = s.input();
        const auto b = s.input();
        const auto x = s.node();
        s.nmos(b, a, x);
        s.output(x);
    }
    ClassifyOptions o = panelOptions();
    o.maxStorageReports = 2;
    const ClassifyResult r = classifyCircuit(s.c, o);
    EXPECT_EQ(r.state, CircuitState::PossiblySequential);
    EXPECT_EQ(r.storageGroups, 3u);
    ASSERT_EQ(r.storage.size(), 2u);
    EXPECT_EQ(r.storage[1].nodes, (Nodes{7}));
    EXPECT_EQ(r.storage[1].inputs, (Nodes{6}));
}

TEST(ClassifyTest, FixedGatesAndRailDevices) {
    // The node x is observed (an output) and reached from the supply through one transistor whose
    // gate is a rail or unconnected: it stores charge exactly when that transistor is off for
    // some inputs and on for others, which a fixed gate never is.
    const struct {
        const char* name;
        bool pmos;
        std::uint32_t gate;
        bool driven; // the fixed device conducts, so x is always driven
    } cases[] = {
        {"n-channel gated by the supply", false, SupplyNode, true},
        {"n-channel gated by ground", false, GroundNode, false},
        {"n-channel with an unconnected gate", false, none, false},
        {"p-channel gated by ground", true, GroundNode, true},
        {"p-channel gated by the supply", true, SupplyNode, false},
        {"p-channel with an unconnected gate", true, none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // x is joined to a pulled-down node through a transistor gated by input b, and to the supply
        // through the fixed device: when the fixed device is off, x floats while b is low.
        CircuitSketch s;
        const auto b = s.input();
        const auto x = s.node();
        const auto p = s.node(false, true);
        s.nmos(b, x, p);
        s.transistor(c.pmos, c.gate, SupplyNode, x);
        s.output(x);
        const ClassifyResult r = classifyCircuit(s.c, panelOptions());
        EXPECT_EQ(r.state, c.driven ? CircuitState::Combinational : CircuitState::PossiblySequential);
    }
}

TEST(ClassifyTest, GroupSizeLimits) {
    const struct {
        const char* name;
        std::uint32_t inputs;
        std::uint32_t maxGroupInputs;
        CircuitState state;
        std::uint32_t skipped;
    } cases[] = {
        {"13 inputs over a limit of 12", 13, 12, CircuitState::Unknown, 1},
        {"12 inputs under a limit of 12", 12, 12, CircuitState::Combinational, 0},
        {"limit 0 admits no gate input", 1, 0, CircuitState::Unknown, 1},
        // (members + transistors + 1) * 2^k against 2^24: 19 * 2^17 fits, 22 * 2^20 does not.
        {"17 inputs within the work cap", 17, 32, CircuitState::Combinational, 0},
        {"20 inputs beyond the work cap", 20, 32, CircuitState::Unknown, 1},
        {"70 inputs under no input limit", 70, std::numeric_limits<std::uint32_t>::max(),
         CircuitState::Unknown, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClassifyOptions o = panelOptions();
        o.maxGroupInputs = c.maxGroupInputs;
        const ClassifyResult r = classifyCircuit(wideNor(c.inputs).c, o);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.skippedGroups, c.skipped);
    }

    // A group without gate inputs is enumerated once, even under a limit of 0.
    ClassifyOptions zero = panelOptions();
    zero.maxGroupInputs = 0;
    CircuitSketch fixed;
    const auto y = fixed.node(true);
    fixed.nmos(SupplyNode, y, GroundNode);
    fixed.output(y);
    EXPECT_EQ(classifyCircuit(fixed.c, zero).skippedGroups, 0u);

    // Feedback still wins over a skipped group.
    CircuitSketch both = wideNor(13);
    const auto q = both.node(true);
    const auto qn = both.node(true);
    both.nmos(qn, q, GroundNode);
    both.nmos(q, qn, GroundNode);
    const ClassifyResult r = classifyCircuit(both.c, panelOptions());
    EXPECT_EQ(r.state, CircuitState::Sequential);
    EXPECT_EQ(r.skippedGroups, 1u);
}

TEST(ClassifyTest, IgnoredTransistors) {
    CircuitSketch s = crossCoupled();
    s.c.transistors[1].ignore = true;
    ClassifyOptions o = panelOptions();
    EXPECT_EQ(classifyCircuit(s.c, o).state, CircuitState::Combinational);
    o.includeIgnored = true;
    EXPECT_EQ(classifyCircuit(s.c, o).state, CircuitState::Sequential);

    // An ignored pass transistor stores nothing either.
    CircuitSketch p = passStorage();
    p.c.transistors[0].ignore = true;
    EXPECT_EQ(classifyCircuit(p.c, panelOptions()).state, CircuitState::Combinational);
}

TEST(ClassifyTest, NodeNumbersOutOfRangeAreNeverFollowed) {
    CircuitSketch s = passStorage();
    s.nmos(none, none, none);
    s.nmos(1000, 2, 1001);
    s.nmos(4, none, 5000);
    s.transistor(true, 5000, 5000, 5000);
    s.c.inputs.push_back(none);
    s.c.inputs.push_back(77);
    s.c.outputs.push_back(none);
    s.c.outputs.push_back(88);
    const ClassifyResult r = classifyCircuit(s.c, panelOptions());
    EXPECT_EQ(r.state, CircuitState::PossiblySequential);
    EXPECT_EQ(r.groupOf, (Nodes{none, none, 0, 1, 0, 2}));
    EXPECT_EQ(r.storage[0].nodes, (Nodes{4}));
}

TEST(ClassifyTest, DeepCircuitsDoNotExhaustTheStack) {
    // A ring of 100,000 inverters: one component whose cycle runs through every group, found by a
    // search that must not recurse per group.
    constexpr std::uint32_t count = 100000;
    CircuitSketch s;
    s.c.nodes.reserve(count + 2);
    s.c.transistors.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) s.node(true);
    for (std::uint32_t i = 0; i < count; ++i) s.nmos(2 + i, 2 + (i + 1) % count, GroundNode);
    const ClassifyResult r = classifyCircuit(s.c, panelOptions());
    EXPECT_EQ(r.state, CircuitState::Sequential);
    EXPECT_EQ(r.feedbackComponents, 1u);
    EXPECT_EQ(r.feedbackNodes.size(), count);
    ASSERT_EQ(r.cycles.size(), 1u);
    ASSERT_EQ(r.cycles[0].size(), count);
    EXPECT_EQ(r.cycles[0][1], 3u);
    EXPECT_EQ(r.cycles[0].back(), count + 1);

    // Opened into a chain, it is combinational.
    s.c.transistors.back().c1 = none;
    EXPECT_EQ(classifyCircuit(s.c, panelOptions()).state, CircuitState::Combinational);
}

} // namespace
