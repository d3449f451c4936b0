// The simulator proxies, the recorder and the replay of signals tables.
#include "morl/headless.h"
#include "morl/proxy.h"
#include "test_circuits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using morl::RecordingProxy;
using morl::SignalRecorder;
using morl::SignalTable;
using morl::mos::Circuit;
using morl::mos::Simulation;
using morl_test::CircuitSketch;
using Cells = std::vector<std::uint8_t>;

// Input 0 feeds an inverter (output 0); input 1 is also output 1 and is held low while input 2 is
// high. Node numbers: in0 2, out0 3, in1 4, in2 5.
struct Bench {
    Bench() {
        CircuitSketch s;
        const auto in0 = s.input();
        s.output(s.inverter(in0));
        const auto in1 = s.input();
        const auto in2 = s.input();
        s.nmos(in2, in1, morl_test::GroundNode);
        s.output(in1);
        circuit = s.finish();
        sim = std::make_unique<Simulation>(circuit);
        proxy = std::make_unique<morl::mos::Proxy>(*sim);
    }
    Circuit circuit;
    std::unique_ptr<Simulation> sim;
    std::unique_ptr<morl::mos::Proxy> proxy;
};

TEST(ProxyTest, DrivingAndReading) {
    Bench b;
    morl::SimulatorProxy& p = *b.proxy;
    EXPECT_EQ(p.inputsCount(), 3u);
    EXPECT_EQ(p.outputsCount(), 2u);
    p.stabilize();
    EXPECT_TRUE(p.readOutput(0));

    // A written input takes effect only when the circuit settles.
    p.writeInput(0, true);
    EXPECT_FALSE(p.readInput(0));
    EXPECT_TRUE(b.circuit.nodes[2].pullup);
    EXPECT_FALSE(b.circuit.nodes[2].pulldown);
    p.simulate();
    EXPECT_TRUE(p.readInput(0));
    EXPECT_FALSE(p.readOutput(0));
    EXPECT_TRUE(p.read(2));
    EXPECT_FALSE(p.read(3));

    p.clearInput(0);
    EXPECT_FALSE(b.circuit.nodes[2].pullup || b.circuit.nodes[2].pulldown);
    p.write(2, false);
    EXPECT_TRUE(b.circuit.nodes[2].pulldown);
    p.clear(2);
    EXPECT_FALSE(b.circuit.nodes[2].pullup || b.circuit.nodes[2].pulldown);

    p.writeInput(1, true);
    p.writeInput(2, true);
    p.simulate();
    EXPECT_FALSE(p.readInput(1)); // held low through the transistor: rails beat pulls
    p.clearInputs();
    for (std::uint32_t n : b.circuit.inputs)
        EXPECT_FALSE(b.circuit.nodes[n].pullup || b.circuit.nodes[n].pulldown);
}

// Every way of releasing a node gives it back the pulls the circuit gave it, however often and
// however it was driven before; a node without a pull of its own is left without one, as before.
TEST(ProxyTest, ReleasingReturnsANodeToItsOwnPull) {
    const struct {
        const char* name;
        void (*release)(morl::SimulatorProxy&, std::uint32_t node);
    } ways[] = {
        {"clear", [](morl::SimulatorProxy& p, std::uint32_t node) { p.clear(node); }},
        {"clearInput", [](morl::SimulatorProxy& p, std::uint32_t) { p.clearInput(1); }},
        {"clearInputs", [](morl::SimulatorProxy& p, std::uint32_t) { p.clearInputs(); }},
        {"a clear mask bit", [](morl::SimulatorProxy& p, std::uint32_t) { p.simulateInputs(0b01, 0b01); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        CircuitSketch s;
        const auto plain = s.input();
        const auto pulled = s.node(false, true); // an input pulled down by the circuit itself
        s.c.inputs.push_back(pulled);
        s.output(s.inverter(pulled));
        Circuit c = s.finish();
        Simulation sim(c);
        morl::mos::Proxy p(sim);
        p.stabilize();
        EXPECT_TRUE(p.readOutput(0));
        for (const bool high : {true, false, true}) {
            p.writeInput(0, true);
            p.writeInput(1, high);
            p.write(pulled, high); // driven twice: the own pull is still the circuit's
            p.simulate();
            EXPECT_EQ(p.readOutput(0), !high);
            way.release(p, pulled);
            p.simulate();
            EXPECT_TRUE(c.nodes[pulled].pulldown);
            EXPECT_FALSE(c.nodes[pulled].pullup);
            EXPECT_FALSE(c.nodes[pulled].driven);
            EXPECT_TRUE(p.readOutput(0)) << "the input's own pull-down holds it low";
        }
        // Released again, nothing changes.
        way.release(p, pulled);
        EXPECT_TRUE(c.nodes[pulled].pulldown);
        if (std::string(way.name) == "clearInputs") {
            EXPECT_FALSE(c.nodes[plain].pullup || c.nodes[plain].pulldown) << "no pull of its own";
        }
    }
}

// Only an input is driven above the pulls: a node that is not an input, written through the proxy
// (as a script may), keeps the strength of a pull, so a pull-down on its group wins over a high
// write, while the same node listed as an input wins over it. Released, either takes its own pull.
TEST(ProxyTest, AWriteOutsideTheInputsHasTheStrengthOfAPull) {
    for (const bool isInput : {false, true}) {
        SCOPED_TRACE(isInput ? "an input" : "not an input");
        CircuitSketch s;
        const auto gate = s.input();
        const auto written = s.node(true); // pulled up by the circuit itself
        const auto pulled = s.node(false, true);
        s.nmos(gate, written, pulled); // on: one group with the pull-down
        if (isInput) s.c.inputs.push_back(written);
        Circuit c = s.finish();
        Simulation sim(c);
        morl::mos::Proxy p(sim);
        p.writeInput(0, true);
        p.write(written, true);
        p.stabilize();
        EXPECT_EQ(p.read(written), isInput);
        EXPECT_EQ(p.read(pulled), isInput);
        EXPECT_EQ(c.nodes[written].driven, isInput);
        p.clear(written);
        EXPECT_TRUE(c.nodes[written].pullup) << "its own pull-up is back";
        EXPECT_FALSE(c.nodes[written].pulldown);
        EXPECT_FALSE(c.nodes[written].driven || c.nodes[written].held);
        p.stabilize();
        EXPECT_FALSE(p.read(written)) << "the pull-down outranks its own pull-up again";
    }
}

TEST(ProxyTest, SimulateQueuesOnlyInputNodes) {
    Bench b;
    b.proxy->stabilize();
    ASSERT_TRUE(b.proxy->read(3));
    b.proxy->write(3, false); // the inverter's output, not an input
    b.proxy->simulate();
    EXPECT_TRUE(b.proxy->read(3));
    b.proxy->stabilize();
    EXPECT_FALSE(b.proxy->read(3));
}

TEST(ProxyTest, SimulateInputs) {
    Bench b;
    auto& p = *b.proxy;
    p.stabilize();
    p.simulateInputs(0b001);
    EXPECT_TRUE(p.readInput(0));
    EXPECT_FALSE(p.readOutput(0));
    EXPECT_TRUE(b.circuit.nodes[5].pulldown);

    p.simulateInputs(0b010, 0b110);
    EXPECT_FALSE(b.circuit.nodes[2].pullup || b.circuit.nodes[2].pulldown); // released
    EXPECT_TRUE(p.readInput(0));                                            // floating: keeps its charge
    EXPECT_TRUE(p.readInput(1));
    EXPECT_TRUE(p.readOutput(1));

    // Mask 0: everything floats and keeps its value.
    p.simulateInputs(0, 0);
    EXPECT_EQ((std::vector<bool>{p.readInput(0), p.readInput(1), p.readInput(2)}),
              (std::vector<bool>{true, true, false}));
}

TEST(ProxyTest, InputsBeyondSixtyFourShareBits) {
    CircuitSketch s;
    std::vector<std::uint32_t> inputs;
    for (int i = 0; i < 66; ++i) inputs.push_back(s.input());
    Circuit c = s.finish();
    Simulation sim(c);
    morl::mos::Proxy p(sim);
    p.simulateInputs(0b10);
    EXPECT_FALSE(p.readInput(0));
    EXPECT_TRUE(p.readInput(1));
    EXPECT_FALSE(p.readInput(64));
    EXPECT_TRUE(p.readInput(65));
    p.simulateInputs(0b01, 0b01);
    EXPECT_TRUE(p.readInput(64));
    EXPECT_FALSE(c.nodes[inputs[65]].pullup || c.nodes[inputs[65]].pulldown);
}

TEST(ProxyTest, ColdReset) {
    Bench b;
    b.proxy->simulateInputs(0b101);
    b.proxy->writeInput(1, true);
    b.proxy->coldReset();
    for (const auto& n : b.circuit.nodes) EXPECT_EQ(n.value, n.index == morl::mos::SupplyNode) << n.index;
    for (const auto& t : b.circuit.transistors) EXPECT_EQ(t.on, (t.gate == morl::mos::SupplyNode) != t.pmos);
    EXPECT_TRUE(b.circuit.nodes[4].pullup); // pulls stay
}

TEST(ProxyTest, TheSupplyRailIsHigh) {
    // y = not a through an n-channel transistor that the supply holds on, beside a p-channel one that
    // the supply holds off; the second output is the supply itself.
    const morl::HeadlessRun run =
        morl::simulateHeadless(".circuit t\n.inputs a\n.outputs y vcc\n.node y pullup\n"
                               "nmos t1 vcc y n1\nnmos t2 a n1 gnd\npmos t3 vcc y gnd\n",
                               "0 - 11\n1 - 01\n");
    ASSERT_TRUE(run.succeeded) << run.error;
    EXPECT_EQ(run.mismatches, 0u) << run.table.toRunText();
}

TEST(ProxyTest, PositionsAndNodesOutOfRange) {
    Bench b;
    auto& p = *b.proxy;
    EXPECT_THROW(p.read(6), std::out_of_range);
    EXPECT_THROW(p.write(6, true), std::out_of_range);
    EXPECT_THROW(p.clear(100), std::out_of_range);
    EXPECT_THROW(p.writeInput(3, true), std::out_of_range);
    EXPECT_THROW(p.clearInput(3), std::out_of_range);
    EXPECT_THROW(p.readInput(3), std::out_of_range);
    EXPECT_THROW(p.readOutput(2), std::out_of_range);

    // An input whose node is beyond the circuit: the earlier inputs are driven, nothing settles.
    b.circuit.inputs[1] = 40;
    EXPECT_THROW(p.simulate(), std::out_of_range);
    EXPECT_THROW(p.simulateInputs(0b111), std::out_of_range);
    EXPECT_TRUE(b.circuit.nodes[2].pullup);
    EXPECT_FALSE(p.read(2));
    EXPECT_THROW(p.clearInputs(), std::out_of_range);
}

TEST(ProxyTest, InputsWithoutNode) {
    Bench b;
    b.circuit.inputs[1] = InvalidIndex;
    b.circuit.outputs[1] = InvalidIndex;
    auto& p = *b.proxy;
    EXPECT_FALSE(p.read(InvalidIndex));
    EXPECT_NO_THROW(p.write(InvalidIndex, true));
    EXPECT_NO_THROW(p.clear(InvalidIndex));
    EXPECT_NO_THROW(p.writeInput(1, true));
    EXPECT_NO_THROW(p.clearInput(1));
    EXPECT_FALSE(p.readInput(1));
    EXPECT_FALSE(p.readOutput(1));
    p.writeInput(0, true);
    EXPECT_NO_THROW(p.simulate());
    EXPECT_FALSE(p.readOutput(0));
    EXPECT_THROW(p.clearInputs(), std::out_of_range);
    EXPECT_THROW(p.simulateInputs(1), std::out_of_range);
}

TEST(ProxyTest, ProxyFollowsAReplacedSimulation) {
    Bench b;
    morl::mos::Proxy& p = *b.proxy;
    CircuitSketch s;
    s.output(s.inverter(s.input()));
    Circuit other = s.finish();
    *b.sim = Simulation(other);
    EXPECT_EQ(p.inputsCount(), 1u);
    EXPECT_EQ(p.outputsCount(), 1u);
    p.stabilize();
    p.simulateInputs(1);
    EXPECT_FALSE(p.readOutput(0));
    p.simulateInputs(0);
    EXPECT_TRUE(p.readOutput(0));
}

TEST(RecorderTest, BeginClearRecord) {
    Bench b;
    SignalRecorder r;
    EXPECT_TRUE(r.enabled);
    EXPECT_FALSE(r.active);
    EXPECT_EQ(r.revision, 0u);
    EXPECT_EQ(r.clears, 0u);

    r.record(*b.proxy); // not active
    EXPECT_EQ(r.table.steps, 0u);
    EXPECT_EQ(r.revision, 0u);

    r.begin(3, 2);
    EXPECT_TRUE(r.active);
    EXPECT_EQ(r.revision, 1u);
    EXPECT_EQ(r.clears, 1u);
    b.proxy->simulateInputs(0b001);
    r.record(*b.proxy);
    EXPECT_EQ(r.clears, 1u); // a recorded step only grows the table
    ASSERT_EQ(r.table.steps, 1u);
    EXPECT_EQ(r.table.inputCells, (Cells{1, 0, 0}));
    EXPECT_EQ(r.table.outputCells, (Cells{0, 0}));
    EXPECT_EQ(r.table.expectedCells, (Cells{2, 2}));
    EXPECT_EQ(r.revision, 2u);

    r.enabled = false;
    r.record(*b.proxy);
    EXPECT_EQ(r.table.steps, 1u);
    EXPECT_EQ(r.revision, 2u);

    r.clear();
    EXPECT_EQ(r.table.steps, 0u);
    EXPECT_EQ(r.table.inputs, 3u);
    EXPECT_EQ(r.revision, 3u);
    EXPECT_EQ(r.clears, 2u);
    r.clear(); // already empty: still a clear a view must not take for growth
    EXPECT_EQ(r.clears, 3u);

    r.begin(0, 0);
    EXPECT_FALSE(r.active);
    EXPECT_EQ(r.clears, 4u);
    r.begin(0xFFFFFFFFu, 1); // the sum wraps to 0
    EXPECT_FALSE(r.active);
}

TEST(RecorderTest, RecordOfAMismatchedProxyLeavesNoStep) {
    Bench b;
    SignalRecorder r;
    r.begin(5, 0); // more inputs than the circuit has
    EXPECT_THROW(r.record(*b.proxy), std::out_of_range);
    EXPECT_EQ(r.table.steps, 0u);
    EXPECT_EQ(r.revision, 1u);
}

TEST(RecordingProxyTest, RecordsAfterEverySettlingOperationOnly) {
    Bench b;
    SignalRecorder r;
    r.begin(b.proxy->inputsCount(), b.proxy->outputsCount());
    RecordingProxy rp(*b.proxy, r);
    morl::SimulatorProxy& p = rp;

    struct Step {
        const char* name;
        void (*run)(morl::SimulatorProxy&);
        std::uint32_t recorded; // steps added
    };
    const Step steps[] = {
        {"coldReset", [](morl::SimulatorProxy& q) { q.coldReset(); }, 0},
        {"stabilize", [](morl::SimulatorProxy& q) { q.stabilize(); }, 1},
        {"writeInput", [](morl::SimulatorProxy& q) { q.writeInput(0, true); }, 0},
        {"simulate", [](morl::SimulatorProxy& q) { q.simulate(); }, 1},
        {"simulateInputs", [](morl::SimulatorProxy& q) { q.simulateInputs(0b110); }, 1},
        {"simulateInputs with mask", [](morl::SimulatorProxy& q) { q.simulateInputs(0b1, 0b1); }, 1},
        {"write and clear", [](morl::SimulatorProxy& q) { q.write(2, true), q.clear(2); }, 0},
        {"clearInput and clearInputs", [](morl::SimulatorProxy& q) { q.clearInput(0), q.clearInputs(); }, 0},
        {"reads", [](morl::SimulatorProxy& q) { (void)(q.read(2) + q.readInput(0) + q.readOutput(0)); }, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::uint32_t before = r.table.steps;
        const std::uint32_t revision = r.revision;
        s.run(p);
        EXPECT_EQ(r.table.steps, before + s.recorded);
        EXPECT_EQ(r.revision, revision + s.recorded);
    }
    EXPECT_EQ(p.inputsCount(), 3u);
    EXPECT_EQ(p.outputsCount(), 2u);

    // Recorded inputs are settled values: input 1 was driven high but is held low by input 2.
    EXPECT_EQ(r.table.input(2, 1), 0);
    EXPECT_EQ(r.table.input(2, 2), 1);
    EXPECT_EQ(r.table.output(1, 0), 0); // after simulate with input 0 high
}

TEST(RecordingProxyTest, ReplayRecordsOneStepPerTableStep) {
    Bench b;
    SignalRecorder r;
    r.begin(3, 2);
    RecordingProxy inner(*b.proxy, r);
    SignalRecorder outer;
    RecordingProxy rp(inner, outer); // decorators stack
    outer.begin(3, 2);

    SignalTable t;
    std::vector<morl::SignalError> errors;
    ASSERT_TRUE(morl::parseSignals("000\n100\nz00\n011\n", 3, 2, t, errors));
    rp.coldReset();
    b.proxy->stabilize(); // past the recording proxies
    EXPECT_EQ(r.table.steps, 0u);
    ASSERT_TRUE(morl::runSignals(rp, t));
    EXPECT_EQ(r.table.steps, 4u);
    EXPECT_EQ(outer.table.steps, 4u);
    EXPECT_EQ(t.outputCells, (Cells{1, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(r.table.outputCells, t.outputCells);
    EXPECT_EQ(r.table.inputCells, (Cells{0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(RunSignalsTest, RefusalsAndEmptyTables) {
    Bench b;
    SignalRecorder r;
    r.begin(3, 2);
    RecordingProxy rp(*b.proxy, r);
    struct Case {
        const char* name;
        std::uint32_t inputs, outputs, steps;
        bool result;
    };
    for (const Case& tc : {Case{"wrong input count", 2, 2, 1, false},
                           Case{"wrong output count", 3, 1, 1, false}, Case{"no steps", 3, 2, 0, true}}) {
        SCOPED_TRACE(tc.name);
        SignalTable t;
        t.reset(tc.inputs, tc.outputs);
        t.resize(tc.steps);
        const SignalTable before = t;
        b.proxy->writeInput(0, true);
        EXPECT_EQ(morl::runSignals(rp, t), tc.result);
        EXPECT_EQ(t.outputCells, before.outputCells);
        EXPECT_EQ(r.table.steps, 0u);
        EXPECT_FALSE(b.proxy->readInput(0)); // nothing settled
    }

    CircuitSketch s;
    for (int i = 0; i < 65; ++i) s.input();
    Circuit wide = s.finish();
    Simulation sim(wide);
    morl::mos::Proxy p(sim);
    SignalTable t;
    t.reset(65, 0);
    t.resize(1);
    EXPECT_FALSE(morl::runSignals(p, t));
    EXPECT_FALSE(p.readInput(0));
}

} // namespace
