// Settling of the switch-level circuit: group values, the pass loop and its limit, group walk order.
#include "morl/mos.h"
#include "test_circuits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using morl::mos::Circuit;
using morl::mos::GroupLevel;
using morl::mos::Simulation;
using morl_test::CircuitSketch;
using morl_test::drive;

struct Expect {
    std::uint32_t node;
    bool value;
};

struct SettleCase {
    const char* name;
    // Builds the circuit and says which node values stabilize must give.
    std::function<Circuit(std::vector<Expect>&)> build;
};

TEST(SettleTest, GroupValuesAfterStabilize) {
    const std::vector<SettleCase> cases = {
        {"inverter with its input high gives low",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto in = s.node(true);
             const auto out = s.inverter(in);
             e = {{in, true}, {out, false}};
             return s.finish();
         }},
        {"inverter with its input low gives high",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto in = s.node(false, true);
             const auto out = s.inverter(in);
             e = {{in, false}, {out, true}};
             return s.finish();
         }},
        {"a node pulled both up and down is low",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto n = s.node(true, true, true);
             e = {{n, false}};
             return s.finish();
         }},
        {"ground beats a pull-up through a conducting transistor",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(true);
             const auto in = s.node(true);
             s.nmos(gate, in, morl_test::GroundNode);
             e = {{gate, true}, {in, false}};
             return s.finish();
         }},
        {"supply beats a pull-down through a conducting transistor",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(true);
             const auto n = s.node(false, true);
             s.nmos(gate, morl_test::SupplyNode, n);
             e = {{n, true}};
             return s.finish();
         }},
        {"ground beats supply in one group",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(true);
             const auto n = s.node(true);
             s.nmos(gate, n, morl_test::SupplyNode);
             s.nmos(gate, morl_test::GroundNode, n);
             e = {{n, false}};
             return s.finish();
         }},
        {"a pull-down beats a pull-up elsewhere in the group",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(true);
             const auto a = s.node(true);
             const auto b = s.node(false, true);
             s.nmos(gate, a, b);
             e = {{a, false}, {b, false}};
             return s.finish();
         }},
        {"a floating group keeps high when one member was high",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(true, false, true);
             const auto a = s.node(false, false, false);
             const auto b = s.node(false, false, true);
             s.c.transistors[s.nmos(gate, a, b)].on = true; // consistent with the high gate
             e = {{a, true}, {b, true}};
             return s.finish();
         }},
        {"a floating group with no high member is low",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(true, false, true);
             const auto a = s.node();
             const auto b = s.node();
             s.c.transistors[s.nmos(gate, a, b)].on = true;
             e = {{a, false}, {b, false}};
             return s.finish();
         }},
        {"a lone node keeps its value",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto high = s.node(false, false, true);
             const auto low = s.node();
             e = {{high, true}, {low, false}};
             return s.finish();
         }},
        {"a p-channel transistor with a low gate conducts",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(false, true);
             const auto out = s.node(false, true);
             s.pmos(gate, out, morl_test::SupplyNode);
             e = {{out, true}};
             return s.finish();
         }},
        {"an ignored p-channel transistor does not conduct",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(false, true);
             const auto out = s.node(false, true);
             s.transistor(true, gate, out, morl_test::SupplyNode, true);
             e = {{out, false}};
             return s.finish();
         }},
        {"an n-channel transistor without a gate never conducts",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto out = s.node(true);
             s.nmos(InvalidIndex, out, morl_test::GroundNode);
             e = {{out, true}};
             return s.finish();
         }},
        {"a p-channel transistor without a gate always conducts",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto out = s.node(false, true);
             s.pmos(InvalidIndex, out, morl_test::SupplyNode);
             e = {{out, true}};
             return s.finish();
         }},
        {"an unconnected channel end joins nothing",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto gate = s.node(true);
             const auto out = s.node(true);
             s.nmos(gate, InvalidIndex, out);
             s.nmos(gate, out, InvalidIndex);
             e = {{out, true}};
             return s.finish();
         }},
        {"two inverters in a row",
         [](std::vector<Expect>& e) {
             CircuitSketch s;
             const auto in = s.node(true);
             const auto mid = s.inverter(in);
             const auto out = s.inverter(mid);
             e = {{mid, false}, {out, true}};
             return s.finish();
         }},
    };
    for (const SettleCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::vector<Expect> expects;
        Circuit c = tc.build(expects);
        Simulation sim(c);
        sim.stabilize();
        for (const Expect& e : expects) {
            SCOPED_TRACE("node " + std::to_string(e.node));
            EXPECT_EQ(c.nodes[e.node].value, e.value);
        }
        EXPECT_TRUE(sim.next.empty());
        // Every gated transistor conducts exactly as its gate says.
        for (const auto& t : c.transistors) {
            if (t.gate != InvalidIndex && !t.ignore) {
                EXPECT_EQ(t.on, c.nodes[t.gate].value != t.pmos);
            }
        }
    }
}

TEST(SettleTest, IgnoredTransistorIsNeverSwitched) {
    CircuitSketch s;
    const auto gate = s.node(true);
    const auto out = s.node(false, true);
    const auto t = s.transistor(true, gate, out, morl_test::SupplyNode, true);
    Circuit c = s.finish();
    Simulation sim(c);
    sim.stabilize();
    EXPECT_TRUE(c.nodes[gate].value);
    EXPECT_TRUE(c.transistors[t].on); // a high gate would have switched a listed one off
    EXPECT_FALSE(c.nodes[out].value);
}

TEST(SettleTest, InverterFollowsItsInput) {
    CircuitSketch s;
    const auto in = s.node(false, true);
    const auto out = s.inverter(in);
    Circuit c = s.finish();
    Simulation sim(c);
    sim.stabilize();
    for (bool high : {true, false, true, true, false}) {
        SCOPED_TRACE(high);
        drive(c, in, high);
        sim.queueNode(in);
        sim.settle();
        EXPECT_EQ(c.nodes[in].value, high);
        EXPECT_EQ(c.nodes[out].value, !high);
    }
}

// A p-channel transistor that turns off must let its far side take the value of its own group.
// Listing only one channel end for a rising gate left that side low here.
TEST(SettleTest, PChannelTurningOffRecomputesBothSides) {
    struct Orientation {
        const char* name;
        bool pulledDownFirst; // which end is c1
    };
    for (const Orientation o : {Orientation{"pulled-down end is c1", true}, {"pulled-up end is c1", false}}) {
        SCOPED_TRACE(o.name);
        CircuitSketch s;
        const auto gate = s.node(false, true);
        const auto low = s.node(false, true);
        const auto high = s.node(true);
        if (o.pulledDownFirst)
            s.pmos(gate, low, high);
        else
            s.pmos(gate, high, low);
        Circuit c = s.finish();
        Simulation sim(c);
        sim.stabilize();
        ASSERT_FALSE(c.nodes[high].value); // held low through the conducting transistor

        drive(c, gate, true);
        sim.queueNode(gate);
        sim.settle();
        EXPECT_FALSE(c.nodes[low].value);
        EXPECT_TRUE(c.nodes[high].value);

        drive(c, gate, false);
        sim.queueNode(gate);
        sim.settle();
        EXPECT_FALSE(c.nodes[high].value);
    }
}

// One stage of an inverter chain changes per pass, so a chain deeper than the old fixed limit of
// 100 passes needs its own: the input changes in pass 1 and stage k in pass k + 1. Numbered against
// the chain, even the stabilize from power-on needs a pass per stage.
TEST(SettleTest, ChainsOfAnyDepthSettleFully) {
    for (const std::uint32_t stages : {99u, 100u, 150u, 1000u}) {
        for (const bool backwards : {false, true}) {
            SCOPED_TRACE(std::to_string(stages) + " stages" + (backwards ? ", numbered backwards" : ""));
            CircuitSketch s;
            std::vector<std::uint32_t> chain(stages + 1);
            if (backwards) {
                for (std::uint32_t k = stages; k > 0; --k) chain[k] = s.node(true);
                chain[0] = s.input();
                for (std::uint32_t k = 1; k <= stages; ++k)
                    s.nmos(chain[k - 1], chain[k], morl_test::GroundNode);
            } else {
                chain[0] = s.input();
                for (std::uint32_t k = 1; k <= stages; ++k) chain[k] = s.inverter(chain[k - 1]);
            }
            Circuit c = s.finish();
            Simulation sim(c);
            EXPECT_EQ(sim.watchedPass(), std::max<std::size_t>(Simulation::MinWatchedPass, stages + 3));
            EXPECT_EQ(sim.passLimit(), 100 * sim.watchedPass());
            const auto expectChain = [&](bool in) {
                for (std::uint32_t k = 0; k <= stages; ++k)
                    ASSERT_EQ(c.nodes[chain[k]].value, (k % 2 == 0) == in) << "stage " << k;
            };
            drive(c, chain[0], false);
            sim.stabilize();
            EXPECT_TRUE(sim.quiet);
            expectChain(false);
            for (const bool high : {true, false, true}) {
                drive(c, chain[0], high);
                sim.queueNode(chain[0]);
                sim.settle();
                EXPECT_TRUE(sim.quiet);
                expectChain(high);
            }
            EXPECT_TRUE(sim.next.empty());
            EXPECT_EQ(sim.cutSettles, 0u);
        }
    }
}

// A ring never becomes quiet: each settle comes back to a state it was in soon after its watched
// pass, is cut there and says it oscillates, and leaves queued exactly what its last pass queued.
TEST(SettleTest, RingOfThreeInvertersIsCutAsOscillating) {
    CircuitSketch s;
    const auto a = s.node(true);
    const auto b = s.inverter(a);
    const auto c3 = s.inverter(b);
    s.nmos(c3, a, morl_test::GroundNode);
    Circuit c = s.finish();
    Simulation sim(c);
    EXPECT_EQ(sim.watchedPass(), Simulation::MinWatchedPass);
    for (std::uint32_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        sim.stabilize();
        EXPECT_FALSE(sim.quiet);
        EXPECT_TRUE(sim.oscillates);
        EXPECT_EQ(sim.cutSettles, round);
        ASSERT_FALSE(sim.next.empty());
        for (std::uint32_t n = 0; n < c.nodes.size(); ++n)
            EXPECT_EQ(sim.queued[n], std::count(sim.next.begin(), sim.next.end(), n)) << "node " << n;
        // It stopped without becoming quiet: a queued node disagrees with its own group.
        Circuit copy = c;
        Simulation probe(copy);
        bool unsettled = false;
        for (const std::uint32_t n : sim.next) {
            probe.recomputeNode(n);
            unsettled = unsettled || copy.nodes[n].value != c.nodes[n].value;
        }
        EXPECT_TRUE(unsettled);
    }
    // A settle that becomes quiet says so; the count of cut settles is the reader's to clear.
    sim.cutSettles = 0;
    c.nodes[a].pulldown = true;
    sim.queueNode(a);
    sim.settle();
    EXPECT_TRUE(sim.quiet);
    EXPECT_FALSE(sim.oscillates);
    EXPECT_EQ(sim.cutSettles, 0u);
    EXPECT_TRUE(sim.next.empty());
}

// Rings whose common period is far beyond the pass bound: the settle runs the whole bound, is cut
// there, and is not called an oscillation; stopped, the circuit settles again.
TEST(SettleTest, RingsWithoutARepeatWithinTheBoundAreCutThere) {
    CircuitSketch s;
    const auto enable = s.input();
    for (const std::uint32_t length : {3u, 5u, 7u, 11u, 13u}) {
        std::vector<std::uint32_t> ring;
        for (std::uint32_t k = 0; k < length; ++k) ring.push_back(s.node(true));
        for (std::uint32_t k = 1; k < length; ++k) s.nmos(ring[k - 1], ring[k], morl_test::GroundNode);
        const auto middle = s.node();
        s.nmos(enable, ring[0], middle);
        s.nmos(ring[length - 1], middle, morl_test::GroundNode);
    }
    Circuit c = s.finish();
    Simulation sim(c);
    drive(c, enable, false);
    sim.stabilize();
    ASSERT_TRUE(sim.quiet);
    drive(c, enable, true);
    sim.queueNode(enable);
    sim.settle();
    EXPECT_FALSE(sim.quiet);
    EXPECT_FALSE(sim.oscillates);
    EXPECT_EQ(sim.cutSettles, 1u);
    EXPECT_FALSE(sim.next.empty());
    drive(c, enable, false);
    sim.queueNode(enable);
    sim.settle();
    EXPECT_TRUE(sim.quiet);
}

// After a settle ends at the pass limit, an input that is itself a node of the oscillating ring
// is driven low: the drive has to take effect whichever ring node it is and wherever the
// oscillation stopped, also when that node is still queued.
TEST(SettleTest, InputChangeAfterOscillationIsSettled) {
    int changedDrives = 0;
    for (int inputStage = 0; inputStage < 3; ++inputStage) {
        CircuitSketch s;
        const auto a = s.node(true);
        const auto b = s.inverter(a);
        const auto c3 = s.inverter(b);
        s.nmos(c3, a, morl_test::GroundNode);
        Circuit c = s.finish();
        const std::vector<std::uint32_t> ring = {a, b, c3};
        const std::uint32_t in = ring[inputStage];
        Simulation sim(c);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("input at ring stage " + std::to_string(inputStage) + ", round " +
                         std::to_string(round));
            // Released, the ring oscillates until the pass limit.
            c.nodes[in].pulldown = false;
            sim.stabilize();
            ASSERT_FALSE(sim.quiet);
            const bool wasHigh = c.nodes[in].value;
            c.nodes[in].pulldown = true;
            sim.queueNode(in);
            sim.settle();
            EXPECT_TRUE(sim.quiet);
            EXPECT_FALSE(c.nodes[in].value);
            if (wasHigh) {
                // The fall travels round the ring and stops it.
                ++changedDrives;
                EXPECT_TRUE(c.nodes[ring[(inputStage + 1) % 3]].value);
                EXPECT_FALSE(c.nodes[ring[(inputStage + 2) % 3]].value);
            }
            // Releasing it again and waking the ring only through the input restarts the oscillation.
            c.nodes[in].pulldown = false;
            sim.queueNode(in);
            sim.settle();
        }
    }
    EXPECT_GT(changedDrives, 0);
}

TEST(SettleTest, NodeNumbersOutsideTheCircuitThrow) {
    CircuitSketch s;
    s.node();
    Circuit c = s.finish();
    Simulation sim(c);
    for (std::uint32_t bad : {3u, 1000u, InvalidIndex}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(sim.queueNode(bad), std::out_of_range);
        EXPECT_THROW(sim.recomputeNode(bad), std::out_of_range);
        EXPECT_THROW(sim.computeGroup(bad), std::out_of_range);
        EXPECT_THROW(sim.addToGroup(bad), std::out_of_range);
    }
    EXPECT_TRUE(sim.next.empty());
    EXPECT_NO_THROW(sim.queueNode(2));
    EXPECT_EQ(sim.next, std::vector<std::uint32_t>{2});
}

// `next` is public; what settle cannot hold is refused before it touches anything.
TEST(SettleTest, AQueueFilledByHandOutsideTheCircuitIsRefused) {
    CircuitSketch s;
    const auto n = s.node(true);
    Circuit c = s.finish();
    Simulation sim(c);
    const std::vector<std::vector<std::uint32_t>> bad = {{n, 3}, {InvalidIndex}, {n, n, n, n}};
    for (const auto& queue : bad) {
        sim.next = queue;
        EXPECT_THROW(sim.settle(), std::out_of_range);
        EXPECT_EQ(sim.next, queue);
        EXPECT_FALSE(c.nodes[n].value);
    }
    sim.next = {n, n}; // repeats within the node count are only recomputed twice
    sim.settle();
    EXPECT_TRUE(c.nodes[n].value);
    EXPECT_TRUE(sim.next.empty());
}

TEST(SettleTest, SettleRefusesACircuitThatChangedSize) {
    CircuitSketch s;
    const auto n = s.node(true);
    Circuit c = s.finish();
    Simulation sim(c);
    sim.queueNode(n);
    c.nodes.pop_back();
    EXPECT_THROW(sim.settle(), std::logic_error);
}

TEST(SettleTest, ComputeGroupOfRailsAndLevels) {
    CircuitSketch s;
    const auto gate = s.node(true, false, true);
    const auto a = s.node(true);
    const auto b = s.node(false, false, true);
    const auto weak = s.node();
    s.c.transistors[s.nmos(gate, a, b)].on = true;
    Circuit c = s.finish();
    Simulation sim(c);

    sim.computeGroup(morl_test::GroundNode);
    EXPECT_TRUE(sim.group.empty());
    EXPECT_EQ(sim.level, GroupLevel::Ground);
    EXPECT_FALSE(sim.groupValue());
    sim.computeGroup(morl_test::SupplyNode);
    EXPECT_EQ(sim.level, GroupLevel::Supply);
    EXPECT_TRUE(sim.groupValue());

    sim.computeGroup(b);
    EXPECT_EQ(sim.group, (std::vector<std::uint32_t>{b, a}));
    EXPECT_EQ(sim.level, GroupLevel::PulledUp);
    // Only the members are marked.
    for (std::uint32_t n = 0; n < c.nodes.size(); ++n) EXPECT_EQ(sim.inGroup[n], n == a || n == b) << n;

    // addToGroup extends the group; a rail raises the level but never joins.
    sim.addToGroup(gate);
    sim.addToGroup(morl_test::SupplyNode);
    EXPECT_EQ(sim.group, (std::vector<std::uint32_t>{b, a, gate}));
    EXPECT_EQ(sim.level, GroupLevel::Supply);
    sim.addToGroup(morl_test::GroundNode);
    sim.addToGroup(morl_test::SupplyNode);
    EXPECT_EQ(sim.level, GroupLevel::Ground);

    // A weaker node added to a group keeps the group's level.
    sim.computeGroup(b);
    sim.addToGroup(weak);
    EXPECT_EQ(sim.group, (std::vector<std::uint32_t>{b, a, weak}));
    EXPECT_EQ(sim.level, GroupLevel::PulledUp);

    // Recomputing a rail changes nothing.
    sim.recomputeNode(morl_test::GroundNode);
    sim.recomputeNode(morl_test::SupplyNode);
    EXPECT_TRUE(sim.next.empty());
}

TEST(SettleTest, GroupValueOfEveryLevel) {
    CircuitSketch s;
    Circuit c = s.finish();
    Simulation sim(c);
    const std::pair<GroupLevel, bool> levels[] = {
        {GroupLevel::Nothing, false},    {GroupLevel::WasHigh, true}, {GroupLevel::PulledUp, true},
        {GroupLevel::PulledDown, false}, {GroupLevel::Supply, true},  {GroupLevel::Ground, false},
    };
    for (const auto& [level, value] : levels) {
        SCOPED_TRACE(static_cast<int>(level));
        sim.level = level;
        EXPECT_EQ(sim.groupValue(), value);
    }
}

// A driven input with a channel to another signal node that no rail reaches as its own driver.
bool isSource(const Circuit& c, std::uint32_t n) {
    const auto& node = c.nodes[n];
    const auto isInput = [&](std::uint32_t m) {
        return std::find(c.inputs.begin(), c.inputs.end(), m) != c.inputs.end();
    };
    if (!node.driven || (!node.pullup && !node.pulldown) || !isInput(n)) return false;
    bool toSignal = false;
    for (std::uint32_t ti : node.channels) {
        const auto& t = c.transistors[ti];
        const std::uint32_t other = t.c1 == n ? t.c2 : t.c1;
        toSignal = toSignal || (other > 1 && other < c.nodes.size() && other != n);
    }
    return toSignal && !morl_test::drivenPins(c)[n];
}

// The reference: the recursive walk that the explicit stack replaces. A source is not entered,
// and one at the start is its group alone.
void recursiveWalk(const Circuit& c, std::uint32_t n, std::vector<std::uint32_t>& order,
                   std::vector<bool>& seen) {
    if (n <= 1 || n >= seen.size() || seen[n]) return;
    if (!order.empty() && isSource(c, n)) return;
    seen[n] = true;
    order.push_back(n);
    if (isSource(c, n)) return;
    for (std::uint32_t ti : c.nodes[n].channels) {
        const auto& t = c.transistors[ti];
        if (t.on) recursiveWalk(c, t.c1 == n ? t.c2 : t.c1, order, seen);
    }
}

TEST(SettleTest, GroupWalkVisitsInRecursiveDepthFirstOrder) {
    std::mt19937 random(7);
    for (std::uint32_t trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        morl_test::RandomCircuitShape shape;
        shape.nodes = 1 + random() % 30;
        shape.transistors = random() % 80;
        Circuit c = morl_test::randomCircuit(trial, shape);
        // Inputs driven in every other trial, so that sources stop the walk; else their pulls are
        // their own.
        if (trial % 2)
            for (std::uint32_t in : c.inputs) drive(c, in, random() % 2 != 0);
        Circuit walked = c;
        Simulation sim(walked);
        const auto total = static_cast<std::uint32_t>(c.nodes.size());
        for (std::uint32_t start = 2; start < total; ++start) {
            std::vector<std::uint32_t> expected;
            std::vector<bool> seen(total, false);
            recursiveWalk(c, start, expected, seen);
            sim.computeGroup(start);
            ASSERT_EQ(sim.group, expected) << "from node " << start;
        }
    }
}

TEST(SettleTest, LongPassTransistorChainIsOneGroup) {
    // Deep enough that a walk recursing once per member would exhaust the stack.
    constexpr std::uint32_t length = 100000;
    CircuitSketch s;
    const auto gate = s.node(true, false, true);
    std::uint32_t prev = s.node(false, true);
    const std::uint32_t first = prev;
    for (std::uint32_t i = 1; i < length; ++i) {
        const auto n = s.node(false, false, true);
        s.c.transistors[s.nmos(gate, prev, n)].on = true;
        prev = n;
    }
    Circuit c = s.finish();
    Simulation sim(c);
    sim.recomputeNode(prev);
    EXPECT_EQ(sim.group.size(), length);
    EXPECT_EQ(sim.group.front(), prev);
    EXPECT_EQ(sim.group.back(), first);
    EXPECT_FALSE(c.nodes[prev].value); // the pull-down at the far end wins
}

TEST(SettleTest, SettlingReusesItsVectors) {
    CircuitSketch s;
    const auto in = s.node(false, true);
    std::uint32_t prev = in;
    for (int i = 0; i < 50; ++i) prev = s.inverter(prev);
    Circuit c = s.finish();
    Simulation sim(c);
    sim.stabilize();
    const std::vector<const void*> queues = {sim.current.data(), sim.next.data()};
    const void* group = sim.group.data();
    for (bool high : {true, false, true}) {
        drive(c, in, high);
        sim.queueNode(in);
        sim.settle();
        std::vector<const void*> now = {sim.current.data(), sim.next.data()};
        EXPECT_TRUE(std::is_permutation(now.begin(), now.end(), queues.begin()));
        EXPECT_EQ(sim.group.data(), group);
    }
}

} // namespace

namespace {

// Every node agrees with its group: recomputing any of them changes nothing.
std::string firstUnsettledNode(Circuit c) {
    Simulation probe(c);
    for (std::uint32_t n = 2; n < c.nodes.size(); ++n) {
        const bool before = c.nodes[n].value;
        probe.recomputeNode(n);
        if (c.nodes[n].value != before) return "node " + std::to_string(n);
    }
    return {};
}

// A ring of three inverters that an input holds still. While it runs, every settle is cut; the node
// whose input changed in the last pass is still to be recomputed, and when the hold does not change
// the node it acts on, nothing else queues that node again. Unconnected nodes move the pass limit,
// and so the phase at which the ring is cut.
TEST(SettleTest, NodesLeftQueuedByACutSettleAreRecomputedByTheNext) {
    for (std::uint32_t padding : {0u, 96u, 97u, 98u, 99u, 100u}) {
        for (int held = 0; held < 3; ++held) {
            SCOPED_TRACE("padding " + std::to_string(padding) + ", held at ring stage " +
                         std::to_string(held));
            CircuitSketch s;
            const auto hold = s.input();
            const auto a = s.node(true);
            const auto b = s.inverter(a);
            const auto c3 = s.inverter(b);
            s.nmos(c3, a, morl_test::GroundNode);
            const std::uint32_t ring[] = {a, b, c3};
            s.nmos(hold, ring[held], morl_test::GroundNode);
            for (std::uint32_t i = 0; i < padding; ++i) s.node();
            Circuit c = s.finish();
            Simulation sim(c);
            drive(c, hold, false);
            sim.stabilize();
            for (int round = 0; round < 2; ++round) {
                drive(c, hold, false);
                sim.queueNode(hold);
                sim.settle();
                EXPECT_FALSE(sim.quiet);
                drive(c, hold, true);
                sim.queueNode(hold);
                sim.settle();
                EXPECT_TRUE(sim.quiet);
                ASSERT_EQ(firstUnsettledNode(c), "") << "round " << round;
            }
        }
    }
}

} // namespace
