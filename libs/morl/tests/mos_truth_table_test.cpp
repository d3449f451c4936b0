// Truth tables of circuits: rows, the text form, the state check and its limits.
#include "morl/mos.h"
#include "test_circuits.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using morl::mos::Circuit;
using morl::mos::computeTruthTable;
using morl::mos::TruthTable;
using morl_test::CircuitSketch;
using morl_test::GroundNode;

std::string text(const TruthTable& t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

// n-channel NAND: output pulled up, two transistors in series to ground.
Circuit nand() {
    CircuitSketch s;
    const auto a = s.input();
    const auto b = s.input();
    const auto out = s.node(true);
    const auto mid = s.node();
    s.nmos(a, out, mid);
    s.nmos(b, mid, GroundNode);
    s.output(out);
    s.output(s.inverter(out));
    return s.finish();
}

// Its output goes high when any input is high and stays high: a latch set by any input.
Circuit stickyLatch(int inputs) {
    CircuitSketch s;
    const auto q = s.node(false, false); // floating: keeps its charge
    const auto nq = s.inverter(q);
    for (int i = 0; i < inputs; ++i) s.nmos(s.input(), morl_test::SupplyNode, q);
    s.output(s.inverter(nq));
    return s.finish();
}

TEST(TruthTableTest, CombinationalCircuits) {
    struct Case {
        const char* name;
        Circuit (*build)();
        std::string expected;
    };
    const Case cases[] = {
        {"inverter",
         [] {
             CircuitSketch s;
             s.output(s.inverter(s.input()));
             return s.finish();
         },
         "0:1\n1:0"},
        {"nand and its inverse", nand, "00:10\n01:10\n10:10\n11:01"},
        {"no inputs",
         [] {
             CircuitSketch s;
             s.output(s.inverter(s.node(true)));
             s.output(s.node(true));
             return s.finish();
         },
         ":01"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        for (std::uint32_t seed : {1u, 2u, 12345u}) {
            Circuit c = tc.build();
            const TruthTable t = computeTruthTable(c, seed);
            EXPECT_EQ(text(t), tc.expected);
            EXPECT_EQ(t.inputs, c.inputs.size());
            EXPECT_EQ(t.outputs, c.outputs.size());
        }
    }
}

TEST(TruthTableTest, CircuitWithStateHasNoTable) {
    // Row 0 is recorded before any input was high; afterwards the latch is set for good, so a check
    // that lands on row 0 disagrees. With 4 inputs the 256 checks miss row 0 with a chance of 1e-7.
    for (std::uint32_t seed : {1u, 99u, 2024u}) {
        SCOPED_TRACE(seed);
        Circuit c = stickyLatch(4);
        const TruthTable t = computeTruthTable(c, seed);
        EXPECT_TRUE(t.empty());
        EXPECT_EQ(t, TruthTable());
    }
    // The clock seed works as well.
    Circuit c = stickyLatch(4);
    EXPECT_TRUE(computeTruthTable(c).empty());
}

TEST(TruthTableTest, LeavesTheCircuitInItsLastState) {
    Circuit c = nand();
    computeTruthTable(c, 3);
    // Every input is driven one way or the other, and the outputs agree with the inputs.
    bool a = false;
    bool b = false;
    for (int i = 0; i < 2; ++i) {
        const auto& in = c.nodes[c.inputs[i]];
        EXPECT_NE(in.pullup, in.pulldown);
        (i == 0 ? a : b) = in.pullup;
    }
    EXPECT_EQ(c.nodes[c.outputs[0]].value, !(a && b));
}

TEST(TruthTableTest, Limits) {
    EXPECT_NO_THROW(TruthTable(3, 32));
    try {
        TruthTable(1, 33);
        FAIL() << "33 outputs accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ThruthTable is limited to 32 outputs");
    }
    EXPECT_THROW(TruthTable(TruthTable::MaxInputs + 1, 1), std::runtime_error);

    CircuitSketch s;
    for (int i = 0; i < 33; ++i) s.output(s.node());
    Circuit tooWide = s.finish();
    EXPECT_THROW(computeTruthTable(tooWide, 1), std::runtime_error);

    Circuit badInput = nand();
    badInput.inputs[1] = 1000;
    EXPECT_THROW(computeTruthTable(badInput, 1), std::out_of_range);
    Circuit badOutput = nand();
    badOutput.outputs[0] = InvalidIndex;
    EXPECT_THROW(computeTruthTable(badOutput, 1), std::out_of_range);
}

TEST(TruthTableTest, ConstructionEqualityAndText) {
    TruthTable t(2, 3);
    EXPECT_EQ(t.rows, (std::vector<std::uint32_t>(4, 0)));
    t.rows = {0b001, 0b010, 0b100, 0b111};
    EXPECT_EQ(text(t), "00:100\n01:010\n10:001\n11:111");
    TruthTable u(2, 3);
    EXPECT_NE(t, u);
    u.rows = t.rows;
    EXPECT_EQ(t, u);
    EXPECT_NE(t, TruthTable(2, 2));
    EXPECT_EQ(text(TruthTable()), "");
    EXPECT_TRUE(TruthTable().empty());
    EXPECT_FALSE(TruthTable(0, 0).empty()); // one row
}

TEST(TruthTableTest, ClockSeedIsAValidGeneratorSeed) {
    const std::uint32_t seed = morl::mos::truthTableClockSeed();
    EXPECT_GE(seed, 1u);
    EXPECT_LT(seed, 2147483647u);
}

} // namespace
