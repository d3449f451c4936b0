// Settling cost on generated circuits: inverter chains, a ripple-carry adder, a ring oscillator, and
// random circuits from the generator the equivalence tests use.
//
// Every benchmark reports `changes` (node value changes per iteration, counted once before timing
// by a pass loop that mirrors settle) and `per_change` (time per node change). A per-change cost
// that stays flat from 10k to 1M nodes shows that a settle costs O(changed nodes), not O(nodes).
#include "morl/mos.h"
#include "test_circuits.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using morl::mos::Circuit;
using morl::mos::GroundNode;
using morl::mos::Simulation;
using morl::mos::SupplyNode;

using Generator = morl_test::CircuitSketch;

// One input driving `stages` inverters in a row; nodes are numbered along the chain.
Circuit inverterChain(std::uint32_t stages) {
    Generator g;
    g.c.nodes.reserve(stages + 3);
    g.c.transistors.reserve(stages);
    std::uint32_t prev = g.input();
    for (std::uint32_t i = 0; i < stages; ++i) prev = g.inverter(prev);
    g.c.outputs.push_back(prev);
    return g.finish();
}

constexpr int AdderBits = 64;

// A 64-bit ripple-carry adder of n-channel gates with pull-ups. Inputs a0..a63, b0..b63, carry in;
// outputs s0..s63, carry out. Odd bits work on inverted signals (majority and sum are self-dual), so
// the carry passes one gate per bit and a full ripple fits well inside the pass limit.
Circuit rippleCarryAdder() {
    Generator g;
    std::vector<std::uint32_t> a(AdderBits), b(AdderBits);
    for (auto& n : a) n = g.input();
    for (auto& n : b) n = g.input();
    std::uint32_t carry = g.input(); // true polarity into even bits, inverted into odd bits
    std::vector<std::uint32_t> sums(AdderBits);
    for (int i = 0; i < AdderBits; ++i) {
        const bool odd = i % 2 == 1;
        const std::uint32_t x = odd ? g.inverter(a[i]) : a[i];
        const std::uint32_t y = odd ? g.inverter(b[i]) : b[i];
        const std::uint32_t nextCarry = g.invertedMajority(x, y, carry);
        const std::uint32_t sum = g.invertedSum(x, y, carry, nextCarry);
        sums[i] = odd ? sum : g.inverter(sum);
        carry = nextCarry;
    }
    g.c.outputs = sums;
    g.c.outputs.push_back(carry); // after an odd bit: true polarity
    return g.finish();
}

// Three inverters in a ring: never quiet, so every settle runs until it comes back to a state it was
// in, just past its watched pass.
Circuit ringOscillator() {
    Generator g;
    const std::uint32_t first = g.node(true);
    const std::uint32_t last = g.inverter(g.inverter(first));
    g.nmos(last, first, GroundNode);
    return g.finish();
}

// settle as a loop over the public steps, counting node value changes; passes beyond the watched pass
// (only an oscillating circuit's here) are not counted.
std::uint64_t countingSettle(Simulation& sim) {
    std::uint64_t changes = 0;
    std::vector<std::uint32_t> members;
    std::vector<bool> before;
    for (std::size_t pass = 0; pass < sim.watchedPass() && !sim.next.empty(); ++pass) {
        sim.current.swap(sim.next);
        sim.next.clear();
        for (std::uint32_t n : sim.current) sim.queued[n] = 0;
        if (pass == 0) sim.takeDrives(sim.current);
        for (std::size_t i = 0; i < sim.current.size(); ++i) {
            const std::uint32_t n = sim.current[i];
            sim.computeGroup(n);
            members = sim.group;
            before.clear();
            for (std::uint32_t m : members) before.push_back(sim.circuit->nodes[m].value);
            sim.recomputeNode(n);
            for (std::size_t k = 0; k < members.size(); ++k)
                changes += sim.circuit->nodes[members[k]].value != before[k];
        }
    }
    // What a cut settle leaves queued stays queued, as settle leaves it.
    return changes;
}

struct Scenario {
    Circuit circuit;
    std::function<void(Circuit&, Simulation&)> reset;                // untimed, before each iteration
    std::function<void(Circuit&, Simulation&, std::uint64_t)> drive; // timed: drive and queue
    std::function<bool(Circuit&, Simulation&)> check = [](Circuit&, Simulation&) { return true; };
};

void runScenario(benchmark::State& state, Scenario scenario) {
    Circuit& c = scenario.circuit;
    Simulation sim(c);
    sim.stabilize();
    if (!scenario.check(c, sim)) {
        state.SkipWithError("the generated circuit computes wrong values");
        return;
    }

    // Count the changes of a few iterations with the mirrored pass loop; the timed iterations
    // continue from the state this leaves.
    constexpr std::uint64_t counted = 4;
    std::uint64_t changes = 0;
    std::uint64_t iteration = 0;
    for (; iteration < counted; ++iteration) {
        if (scenario.reset) scenario.reset(c, sim);
        scenario.drive(c, sim, iteration);
        changes += countingSettle(sim);
    }
    const double perIteration = static_cast<double>(changes) / counted;

    for (auto _ : state) {
        if (scenario.reset) {
            state.PauseTiming();
            scenario.reset(c, sim);
            state.ResumeTiming();
        }
        scenario.drive(c, sim, iteration++);
        sim.settle();
    }
    state.counters["nodes"] = static_cast<double>(c.nodes.size());
    state.counters["changes"] = perIteration;
    state.counters["per_change"] = benchmark::Counter(
        perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every node low and every transistor as for a low gate; written through the records, so the
// simulation copies the conduction again (untimed).
void coldReset(Circuit& c, Simulation& sim) {
    for (auto& n : c.nodes) n.value = false;
    for (auto& t : c.transistors) t.on = t.pmos;
    sim.rewire();
}

void queueAll(Circuit& c, Simulation& sim, std::uint64_t) {
    for (std::uint32_t n = 0; n < c.nodes.size(); ++n) sim.queueNode(n);
}

void driveInput(Circuit& c, Simulation& sim, std::uint32_t input, bool high) {
    const std::uint32_t n = c.inputs[input];
    morl_test::drive(c, n, high);
    sim.queueNode(n);
}

void BM_ChainStabilize(benchmark::State& state) {
    runScenario(state, {inverterChain(static_cast<std::uint32_t>(state.range(0))), coldReset, queueAll});
}

// A step travels one stage per pass down the whole chain: one pass per stage, each changing one
// node, so per_change is the cost of a pass.
void BM_ChainInputStep(benchmark::State& state) {
    runScenario(state,
                {inverterChain(static_cast<std::uint32_t>(state.range(0))), nullptr,
                 [](Circuit& c, Simulation& sim, std::uint64_t i) { driveInput(c, sim, 0, i % 2 == 0); }});
}

void driveAdder(Circuit& c, Simulation& sim, std::uint64_t a, std::uint64_t b, bool carry) {
    for (int i = 0; i < AdderBits; ++i) {
        driveInput(c, sim, i, (a >> i) & 1);
        driveInput(c, sim, AdderBits + i, (b >> i) & 1);
    }
    driveInput(c, sim, 2 * AdderBits, carry);
}

bool adderAdds(Circuit& c, Simulation& sim) {
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> operands = {0, ~0ull, 1, 0x8000000000000000ull, 0x5555555555555555ull};
    for (int i = 0; i < 20; ++i) operands.push_back(random());
    for (std::uint64_t a : operands) {
        for (std::uint64_t b : {operands[0], operands[1], operands[2], operands[a % operands.size()]}) {
            for (bool carry : {false, true}) {
                driveAdder(c, sim, a, b, carry);
                sim.settle();
                std::uint64_t sum = 0;
                for (int i = 0; i < AdderBits; ++i) sum |= std::uint64_t{c.nodes[c.outputs[i]].value} << i;
                const unsigned __int128 expected = static_cast<unsigned __int128>(a) + b + carry;
                if (sum != static_cast<std::uint64_t>(expected) ||
                    c.nodes[c.outputs[AdderBits]].value != static_cast<bool>(expected >> 64))
                    return false;
            }
        }
    }
    return true;
}

void BM_AdderStabilize(benchmark::State& state) {
    runScenario(state, {rippleCarryAdder(), coldReset, queueAll});
}

// All ones plus zero with the carry in toggling: the carry ripples through all 64 bits.
void BM_AdderFullRipple(benchmark::State& state) {
    runScenario(state,
                {rippleCarryAdder(), nullptr,
                 [](Circuit& c, Simulation& sim, std::uint64_t i) { driveAdder(c, sim, ~0ull, 0, i % 2); },
                 adderAdds});
}

void BM_AdderRandomOperands(benchmark::State& state) {
    auto operands = std::make_shared<std::vector<std::uint64_t>>();
    std::mt19937_64 random(2);
    for (int i = 0; i < 1024; ++i) operands->push_back(random());
    runScenario(state, {rippleCarryAdder(), nullptr,
                        [operands](Circuit& c, Simulation& sim, std::uint64_t i) {
                            const auto& o = *operands;
                            driveAdder(c, sim, o[(2 * i) % o.size()], o[(2 * i + 1) % o.size()], false);
                        },
                        adderAdds});
}

// Every settle of an oscillating ring runs to its watched pass (64 for its five nodes) and on until
// it repeats a state.
void BM_RingOscillator(benchmark::State& state) {
    runScenario(state, {ringOscillator(), nullptr, queueAll});
}

// Random inputs into random circuits of n- and p-channel transistors, pulls and floating nodes:
// groups of every size, charge sharing, and settles cut as oscillating.
void BM_RandomCircuit(benchmark::State& state) {
    morl_test::RandomCircuitShape shape;
    shape.nodes = static_cast<std::uint32_t>(state.range(0));
    shape.transistors = shape.nodes; // sparse enough that groups stay small as the circuit grows
    shape.inputs = 16;
    shape.consistent = true;
    runScenario(state, {morl_test::randomCircuit(1, shape), nullptr,
                        [](Circuit& c, Simulation& sim, std::uint64_t i) {
                            std::mt19937 random(static_cast<std::uint32_t>(i));
                            for (std::uint32_t k = 0; k < c.inputs.size(); ++k)
                                driveInput(c, sim, k, random() % 2);
                        }});
}

} // namespace

BENCHMARK(BM_ChainStabilize)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainInputStep)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdderStabilize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdderFullRipple)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdderRandomOperands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingOscillator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RandomCircuit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
