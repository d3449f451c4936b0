// The settling against a reference kept in its simplest form: a recursive group walk over the
// nodes' own lists, everything read from and written to the records.
// Both run the same steps on their own copies of a circuit; after every step every node value and
// every conduction flag must agree.
#include "cpu6502_bus.h"
#include "morl/circuit_builder.h"
#include "morl/netlist/reader.h"
#include "morl/proxy.h"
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

// The settling as first written, with driven inputs as sources or pins that outrank pulls, and
// taking their values first: the reference every faster form must match.
class ReferenceSimulation {
public:
    explicit ReferenceSimulation(Circuit& c)
        : c_(c), queued_(c.nodes.size(), 0), inGroup_(c.nodes.size(), 0), reached_(c.nodes.size(), 0) {}

    void queueNode(std::uint32_t n) {
        if (queued_.at(n)) return;
        queued_[n] = 1;
        next_.push_back(n);
    }

    // Passes until quiet; from the watched pass on, Brent's cycle search over whole states (values,
    // conduction and the queue), each compared in full, cuts a settle that comes back to a state it
    // was in; the pass bound cuts any other.
    void settle() {
        classifyPins();
        const std::size_t watched = std::max(Simulation::MinWatchedPass, c_.nodes.size());
        const std::size_t limit = Simulation::PassesPerNode * watched;
        std::size_t pass = 0;
        const auto runPass = [&] {
            std::swap(current_, next_);
            next_.clear();
            std::fill(queued_.begin(), queued_.end(), 0);
            if (pass == 0) takeDrives();
            for (std::uint32_t n : current_) recompute(n);
            ++pass;
        };
        while (pass < watched && !next_.empty()) runPass();
        oscillates = false;
        if (!next_.empty() && pass < limit) {
            State kept = state();
            std::size_t power = 1;
            std::size_t since = 0;
            while (pass < limit) {
                runPass();
                if (next_.empty()) break;
                State now = state();
                if (now == kept) {
                    oscillates = true;
                    break;
                }
                if (++since == power) {
                    kept = std::move(now);
                    power *= 2;
                    since = 0;
                }
            }
        }
        // Nodes still queued after the last pass stay queued for the next settle.
        quiet = next_.empty();
    }

    void stabilize() {
        for (std::uint32_t n = 0; n < c_.nodes.size(); ++n) queueNode(n);
        settle();
    }

    // Forgets the pins found, as Simulation::rewire does (after a hand edit of the conduction).
    void rewire() { pinsStamp_ = 0; }

    bool quiet = true;
    bool oscillates = false;
    const std::vector<std::uint32_t>& pending() const { return next_; }

private:
    struct State {
        std::vector<bool> values, conduction;
        std::vector<std::uint32_t> queue;
        bool operator==(const State&) const = default;
    };
    State state() const {
        State s;
        for (const auto& node : c_.nodes) s.values.push_back(node.value);
        for (const auto& t : c_.transistors) s.conduction.push_back(t.on);
        s.queue = next_;
        return s;
    }

    // Which inputs are pins, found again whenever the circuit's stamp changes.
    void classifyPins() {
        if (pinsStamp_ == c_.changeStamp() && pinsInputs_ == c_.inputs &&
            pinsTransistors_ == c_.transistors.size())
            return;
        pinsStamp_ = c_.changeStamp();
        pinsInputs_ = c_.inputs;
        pinsTransistors_ = c_.transistors.size();
        railPin_ = morl_test::drivenPins(c_);
    }

    void addToGroup(std::uint32_t n) {
        if (n == morl::mos::GroundNode) {
            level_ = GroupLevel::Ground;
            return;
        }
        if (n == morl::mos::SupplyNode) {
            level_ = std::max(level_, GroupLevel::Supply);
            return;
        }
        if (n >= c_.nodes.size() || inGroup_[n]) return;
        if (const GroupLevel driven = sourceLevel(n); driven != GroupLevel::Nothing) {
            level_ = std::max(level_, driven);
            return;
        }
        group_.push_back(n);
        inGroup_[n] = 1;
        const morl::mos::Node& node = c_.nodes[n];
        const GroupLevel own = node.pulldown ? GroupLevel::PulledDown
                               : node.pullup ? GroupLevel::PulledUp
                               : node.value  ? GroupLevel::WasHigh
                                             : GroupLevel::Nothing;
        level_ = std::max({level_, own, drivenLevel(n)});
        for (std::uint32_t ti : node.channels) {
            const morl::mos::Transistor& t = c_.transistors[ti];
            if (t.on) addToGroup(t.c1 == n ? t.c2 : t.c1);
        }
    }

    bool isInput(std::uint32_t n) const {
        return n > morl::mos::SupplyNode && n < c_.nodes.size() &&
               std::find(c_.inputs.begin(), c_.inputs.end(), n) != c_.inputs.end();
    }

    // An input with a channel to another signal node that no rail reaches as its own driver.
    bool sourcePin(std::uint32_t n) const { return !railPin_[n] && toSignal(n); }
    // An input with no channel to another signal node and no rail reaching it: it only gates.
    bool gateOnly(std::uint32_t n) const { return !railPin_[n] && !toSignal(n); }
    bool toSignal(std::uint32_t n) const {
        if (!isInput(n)) return false;
        for (std::uint32_t ti : c_.nodes[n].channels) {
            const morl::mos::Transistor& t = c_.transistors[ti];
            const std::uint32_t other = t.c1 == n ? t.c2 : t.c1;
            if (other > morl::mos::SupplyNode && other < c_.nodes.size() && other != n) return true;
        }
        return false;
    }

    // An input driven with a pull set: DrivenLow or DrivenHigh; Nothing for every other node.
    GroupLevel drivenLevel(std::uint32_t n) const {
        const morl::mos::Node& node = c_.nodes[n];
        if (!node.driven || (!node.pulldown && !node.pullup) || !isInput(n)) return GroupLevel::Nothing;
        return node.pulldown ? GroupLevel::DrivenLow : GroupLevel::DrivenHigh;
    }

    // A source pin driven holds its node; Nothing for every other node.
    GroupLevel sourceLevel(std::uint32_t n) const {
        return sourcePin(n) ? drivenLevel(n) : GroupLevel::Nothing;
    }

    // Before any group of the first pass is walked, the driven inputs among its nodes take their
    // values, in input order (without sources in the order in which they are queued: a pin left
    // queued by a cut settle comes before the inputs queued since): first the sources and the inputs
    // that only gate their drives, then the pins their groups' values, all of which are found before
    // any is given.
    void takeDrives() {
        std::vector<std::uint32_t> driven;
        for (std::size_t i = 0; i < c_.inputs.size(); ++i) {
            const std::uint32_t n = c_.inputs[i];
            const bool listedBefore =
                std::find(c_.inputs.begin(), c_.inputs.begin() + i, n) != c_.inputs.begin() + i;
            if (listedBefore || std::find(current_.begin(), current_.end(), n) == current_.end()) continue;
            if (c_.nodes[n].driven) driven.push_back(n);
        }
        const bool sources =
            std::any_of(c_.inputs.begin(), c_.inputs.end(), [&](std::uint32_t n) { return sourcePin(n); });
        if (!sources) {
            std::stable_sort(driven.begin(), driven.end(), [&](std::uint32_t a, std::uint32_t b) {
                return std::find(current_.begin(), current_.end(), a) <
                       std::find(current_.begin(), current_.end(), b);
            });
            // Without sources, an input alone in its group as the step starts needs no
            // recomputation in the first pass.
            for (std::uint32_t n : driven) {
                collectGroup(n);
                if (group_.size() == 1) current_.erase(std::find(current_.begin(), current_.end(), n));
            }
        }
        std::vector<std::uint32_t> pins;
        for (std::uint32_t n : driven) {
            if (const GroupLevel level = sourceLevel(n); level != GroupLevel::Nothing) {
                setValue(n, level == GroupLevel::DrivenHigh);
            } else if (gateOnly(n)) {
                collectGroup(n);
                setValue(n, highLevel());
            } else if (!sourcePin(n)) {
                pins.push_back(n);
            }
        }
        std::vector<bool> values;
        for (std::uint32_t n : pins) {
            collectGroup(n);
            values.push_back(highLevel());
        }
        for (std::size_t k = 0; k < pins.size(); ++k) setValue(pins[k], values[k]);
    }

    // Nothing in the circuit changes a source, so none is queued.
    void queueUnlessSource(std::uint32_t n) {
        if (n >= c_.nodes.size() || sourceLevel(n) == GroupLevel::Nothing) queueNode(n);
    }

    void setValue(std::uint32_t m, bool v) {
        morl::mos::Node& member = c_.nodes[m];
        if (member.value == v) return;
        member.value = v;
        for (std::uint32_t ti : member.gates) c_.transistors[ti].on = v != c_.transistors[ti].pmos;
        if (!v) {
            for (std::uint32_t d : member.dependent) queueUnlessSource(d);
            return;
        }
        for (std::uint32_t d : member.left_dependent) {
            queueUnlessSource(d);
            if (!sourcePin(d)) continue;
            // A rising gate names only c1; where that is a source pin, the other sides follow it.
            for (std::uint32_t ti : member.gates) {
                const morl::mos::Transistor& t = c_.transistors[ti];
                if (t.c1 == d && t.c2 > morl::mos::SupplyNode && t.c2 < c_.nodes.size() && t.c2 != d)
                    queueUnlessSource(t.c2);
            }
        }
    }

    void collectGroup(std::uint32_t n) {
        for (std::uint32_t m : group_) inGroup_[m] = 0;
        group_.clear();
        level_ = GroupLevel::Nothing;
        addToGroup(n);
    }

    bool highLevel() const {
        return level_ == GroupLevel::WasHigh || level_ == GroupLevel::PulledUp ||
               level_ == GroupLevel::DrivenHigh || level_ == GroupLevel::Supply;
    }

    // The group of n (no source) takes its value.
    void recomputeGroup(std::uint32_t n) {
        collectGroup(n);
        const bool v = highLevel();
        for (std::uint32_t m : group_) setValue(m, v);
    }

    void recompute(std::uint32_t n) {
        if (n <= morl::mos::SupplyNode) return;
        const GroupLevel driven = sourceLevel(n);
        if (driven == GroupLevel::Nothing) {
            recomputeGroup(n);
            return;
        }
        // A source takes its drive, and every group it conducts to is recomputed at once, once.
        setValue(n, driven == GroupLevel::DrivenHigh);
        std::fill(reached_.begin(), reached_.end(), 0);
        for (std::uint32_t ti : c_.nodes[n].channels) {
            const morl::mos::Transistor& t = c_.transistors[ti];
            const std::uint32_t other = t.c1 == n ? t.c2 : t.c1;
            if (!t.on || other <= morl::mos::SupplyNode || other >= c_.nodes.size() || other == n) continue;
            if (reached_[other] || sourceLevel(other) != GroupLevel::Nothing) continue;
            recomputeGroup(other);
            for (std::uint32_t m : group_) reached_[m] = 1;
        }
    }

    Circuit& c_;
    std::uint64_t pinsStamp_ = 0;
    std::vector<std::uint32_t> pinsInputs_;
    std::size_t pinsTransistors_ = 0;
    std::vector<std::uint8_t> railPin_;
    std::vector<std::uint32_t> current_, next_, group_;
    std::vector<std::uint8_t> queued_, inGroup_, reached_;
    GroupLevel level_ = GroupLevel::Nothing;
};

// The proxy operations the tests use, over the reference.
class ReferenceProxy : public morl::SimulatorProxy {
public:
    explicit ReferenceProxy(Circuit& c) : c_(c), sim_(c) {}

    void coldReset() override { c_.resetValues(); }
    void stabilize() override { sim_.stabilize(); }
    void simulate() override {
        for (std::uint32_t m : c_.inputs)
            if (m != InvalidIndex) sim_.queueNode(m);
        sim_.settle();
    }
    void simulateInputs(std::uint64_t bits) override { simulateInputs(bits, ~std::uint64_t{0}); }
    void simulateInputs(std::uint64_t bits, std::uint64_t mask) override {
        for (std::size_t i = 0; i < c_.inputs.size(); ++i) {
            morl::mos::Node& node = c_.nodes.at(c_.inputs[i]);
            if ((mask >> (i % 64)) & 1)
                node.drive((bits >> (i % 64)) & 1);
            else
                node.release();
            sim_.queueNode(c_.inputs[i]);
        }
        sim_.settle();
    }
    std::uint32_t inputsCount() const override { return static_cast<std::uint32_t>(c_.inputs.size()); }
    std::uint32_t outputsCount() const override { return static_cast<std::uint32_t>(c_.outputs.size()); }
    bool read(std::uint32_t node) const override { return node != InvalidIndex && c_.nodes.at(node).value; }
    void write(std::uint32_t node, bool value) override {
        morl::mos::Node& n = c_.nodes.at(node);
        if (std::find(c_.inputs.begin(), c_.inputs.end(), node) != c_.inputs.end())
            n.drive(value);
        else
            n.hold(value);
    }
    void clear(std::uint32_t node) override { c_.nodes.at(node).release(); }
    void writeInput(std::uint32_t input, bool value) override { write(c_.inputs.at(input), value); }
    void clearInput(std::uint32_t input) override { clear(c_.inputs.at(input)); }
    void clearInputs() override {
        for (std::uint32_t m : c_.inputs) clear(m);
    }
    bool readInput(std::uint32_t input) const override { return read(c_.inputs.at(input)); }
    bool readOutput(std::uint32_t output) const override { return read(c_.outputs.at(output)); }
    bool settled() const override { return sim_.quiet; }

    ReferenceSimulation& simulation() { return sim_; }
    const ReferenceSimulation& simulation() const { return sim_; }

private:
    Circuit& c_;
    ReferenceSimulation sim_;
};

// The same circuit twice: `fast` under Simulation and its proxy, `reference` under the reference.
struct Twins {
    explicit Twins(const Circuit& circuit)
        : fast(circuit), reference(circuit), simulation(fast), proxy(simulation), referenceProxy(reference) {}

    // Empty when both circuits hold the same values and conduction and both last settles ended
    // alike; else the first difference.
    std::string difference() const {
        if (proxy.settled() != referenceProxy.settled()) return "whether the last settle became quiet";
        if (simulation.next != referenceProxy.simulation().pending()) return "the queue left";
        if (simulation.oscillates != referenceProxy.simulation().oscillates)
            return "whether the last settle was found to oscillate";
        for (std::size_t n = 0; n < fast.nodes.size(); ++n)
            if (fast.nodes[n].value != reference.nodes[n].value) return "value of node " + std::to_string(n);
        for (std::size_t t = 0; t < fast.transistors.size(); ++t)
            if (fast.transistors[t].on != reference.transistors[t].on)
                return "on of transistor " + std::to_string(t);
        return {};
    }

    // Applies one change to both circuits (through the records, as a script would).
    void onBoth(const std::function<void(Circuit&)>& change) {
        change(fast);
        change(reference);
    }

    Circuit fast;
    Circuit reference;
    Simulation simulation;
    morl::mos::Proxy proxy;
    ReferenceProxy referenceProxy;
};

// One random step of a stimulus: mostly driven inputs, sometimes floating ones, now and then a
// stabilize, a pull flipped on an inner node, a forced value, a cold reset.
void randomStep(Twins& t, std::mt19937& random, std::uint32_t nodeCount) {
    switch (random() % 16) {
    case 0:
        t.proxy.stabilize();
        t.referenceProxy.stabilize();
        return;
    case 1: {
        // A script flips the pull of any node, then the inputs settle.
        const std::uint32_t n = 2 + random() % (nodeCount - 2);
        const bool up = random() % 2;
        const bool down = random() % 3 == 0;
        t.onBoth([&](Circuit& c) {
            c.nodes[n].pullup = up;
            c.nodes[n].pulldown = down;
        });
        t.proxy.simulate();
        t.referenceProxy.simulate();
        return;
    }
    case 2: {
        // A script forces a value, then a node is queued directly.
        const std::uint32_t n = 2 + random() % (nodeCount - 2);
        const std::uint32_t queued = 2 + random() % (nodeCount - 2);
        const bool high = random() % 2;
        t.onBoth([&](Circuit& c) { c.nodes[n].value = high; });
        t.simulation.queueNode(queued);
        t.simulation.settle();
        t.referenceProxy.simulation().queueNode(queued);
        t.referenceProxy.simulation().settle();
        return;
    }
    case 3:
        if (random() % 4 == 0) {
            t.proxy.coldReset();
            t.referenceProxy.coldReset();
        }
        return;
    default: {
        const std::uint64_t bits = random();
        const std::uint64_t mask = random() % 4 == 0 ? random() : ~std::uint64_t{0};
        t.proxy.simulateInputs(bits, mask);
        t.referenceProxy.simulateInputs(bits, mask);
    }
    }
}

TEST(SettleEquivalenceTest, RandomCircuits) {
    struct Shape {
        const char* name;
        morl_test::RandomCircuitShape shape;
    };
    morl_test::RandomCircuitShape sparse;
    sparse.nodes = 60;
    sparse.transistors = 50;
    morl_test::RandomCircuitShape dense;
    dense.nodes = 20;
    dense.transistors = 120;
    morl_test::RandomCircuitShape nChannel;
    nChannel.pmos = 0;
    nChannel.consistent = true;
    morl_test::RandomCircuitShape pChannel;
    pChannel.pmos = 1;
    morl_test::RandomCircuitShape floating;
    floating.pulled = 0;
    floating.railEnd = 0.02;
    const Shape shapes[] = {{"default", {}},
                            {"sparse", sparse},
                            {"dense", dense},
                            {"n-channel only", nChannel},
                            {"p-channel only", pChannel},
                            {"floating", floating}};
    for (const Shape& s : shapes) {
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            Twins t(morl_test::randomCircuit(seed, s.shape));
            std::mt19937 random(seed);
            const auto nodeCount = static_cast<std::uint32_t>(t.fast.nodes.size());
            t.proxy.stabilize();
            t.referenceProxy.stabilize();
            ASSERT_EQ(t.difference(), "") << "after the first stabilize";
            for (int step = 0; step < 60; ++step) {
                randomStep(t, random, nodeCount);
                ASSERT_EQ(t.difference(), "") << "after step " << step;
            }
        }
    }
}

// A ring of three inverters that an input can stop: every settle while it runs ends at the pass
// limit, with the nodes of the unfinished pass left queued; then the input changes.
TEST(SettleEquivalenceTest, RingOscillatorAtThePassLimitThenAnInputChange) {
    CircuitSketch s;
    const auto enable = s.input();
    const auto a = s.node(true);
    const auto b = s.inverter(a);
    const auto c = s.inverter(b);
    s.nmos(c, a, morl_test::GroundNode);
    s.nmos(enable, a, morl_test::GroundNode); // enable high holds the ring still
    s.output(a);
    Twins t(s.finish());
    for (const bool high : {false, false, true, false, true, true, false}) {
        SCOPED_TRACE(high);
        t.proxy.simulateInputs(high);
        t.referenceProxy.simulateInputs(high);
        ASSERT_EQ(t.difference(), "");
        t.proxy.stabilize();
        t.referenceProxy.stabilize();
        ASSERT_EQ(t.difference(), "");
    }
}

// The pull of an inner node flipped through the records between steps, as a script does, on a
// node in the group of an input and on one elsewhere.
TEST(SettleEquivalenceTest, PullFlippedBetweenSteps) {
    CircuitSketch s;
    const auto in = s.input();
    const auto pass = s.input();
    const auto inner = s.node();
    const auto far = s.node();
    s.nmos(pass, in, inner); // inner joins the input's group while pass is high
    const auto out = s.inverter(inner);
    s.pmos(out, far, morl_test::SupplyNode);
    s.output(out);
    Twins t(s.finish());
    t.proxy.stabilize();
    t.referenceProxy.stabilize();
    std::mt19937 random(5);
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        const std::uint32_t node = random() % 2 ? inner : far;
        const int pull = static_cast<int>(random() % 4);
        t.onBoth([&](Circuit& c) {
            c.nodes[node].pullup = pull == 1 || pull == 3;
            c.nodes[node].pulldown = pull == 2 || pull == 3;
        });
        const std::uint64_t bits = random();
        t.proxy.simulateInputs(bits);
        t.referenceProxy.simulateInputs(bits);
        ASSERT_EQ(t.difference(), "");
    }
}

// The wiring changed through the circuit's methods, through assignment, and by hand followed by
// rewire(): each is seen at the next step.
TEST(SettleEquivalenceTest, RewiredCircuitsStayInStep) {
    Twins t(morl_test::randomCircuit(11));
    std::mt19937 random(11);
    const auto nodeCount = static_cast<std::uint32_t>(t.fast.nodes.size());
    const auto steps = [&](int count) {
        for (int step = 0; step < count; ++step) {
            randomStep(t, random, nodeCount);
            ASSERT_EQ(t.difference(), "") << "after step " << step;
        }
    };
    t.proxy.stabilize();
    t.referenceProxy.stabilize();
    steps(20);

    {
        SCOPED_TRACE("lists emptied, then listed twice by the circuit's methods");
        t.onBoth([](Circuit& c) { c.clearReferenceTransistors(); });
        steps(10);
        t.onBoth([](Circuit& c) {
            c.crossReferenceTransistors();
            c.crossReferenceTransistors();
            c.setupNodesDependent();
        });
        steps(20);
    }
    {
        SCOPED_TRACE("another circuit of the same size assigned in place, as a rebuild does");
        const Circuit other = morl_test::randomCircuit(12, [] {
            morl_test::RandomCircuitShape shape;
            shape.transistors = 90;
            return shape;
        }());
        t.onBoth([&](Circuit& c) { c = other; });
        steps(20);
    }
    {
        SCOPED_TRACE("ends and conduction changed by hand, then rewire()");
        t.onBoth([](Circuit& c) {
            for (auto& tr : c.transistors) std::swap(tr.c1, tr.c2);
            for (auto& tr : c.transistors) tr.on = !tr.on;
            std::reverse(c.nodes[2].channels.begin(), c.nodes[2].channels.end());
        });
        t.simulation.rewire();
        t.referenceProxy.simulation().rewire();
        steps(20);
    }
}

// A transistor listed in one end's `channels` only, as a hand edit may leave it: a walk from the
// listed end crosses it, one from the other end does not. Two nodes that each conduct through one
// transistor are then not necessarily a pair: here `mid` reaches `far` through a second one.
TEST(SettleEquivalenceTest, TransistorListedAtOneEndOnly) {
    CircuitSketch s;
    const auto near = s.node(true); // pulled up: the pair alone would be high
    const auto mid = s.node();
    const auto far = s.node(false, true); // pulled down, and stronger
    const auto first = s.input();
    const auto second = s.input();
    s.nmos(first, near, mid);
    s.nmos(second, mid, far);
    s.output(near);
    Twins t(s.finish());
    t.onBoth([&](Circuit& c) {
        auto& list = c.nodes[mid].channels;
        list.erase(list.begin()); // mid forgets the transistor to near
    });
    t.simulation.rewire();
    t.referenceProxy.simulation().rewire();
    for (const std::uint64_t bits : {0b11, 0b01, 0b10, 0b11, 0b00, 0b11}) {
        SCOPED_TRACE(bits);
        t.proxy.simulateInputs(bits);
        t.referenceProxy.simulateInputs(bits);
        ASSERT_EQ(t.difference(), "");
        // Recomputed from near, the group reaches far and is low.
        t.simulation.queueNode(near);
        t.simulation.settle();
        t.referenceProxy.simulation().queueNode(near);
        t.referenceProxy.simulation().settle();
        ASSERT_EQ(t.difference(), "");
    }
    EXPECT_FALSE(t.fast.nodes[near].value);

    // The same edit at random over random circuits.
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Twins r(morl_test::randomCircuit(seed));
        std::mt19937 random(seed);
        r.onBoth([&](Circuit& c) {
            std::mt19937 pick(seed);
            for (auto& node : c.nodes)
                if (!node.channels.empty() && pick() % 4 == 0)
                    node.channels.erase(node.channels.begin() +
                                        static_cast<std::ptrdiff_t>(pick() % node.channels.size()));
        });
        r.simulation.rewire();
        r.referenceProxy.simulation().rewire();
        const auto nodeCount = static_cast<std::uint32_t>(r.fast.nodes.size());
        r.proxy.stabilize();
        r.referenceProxy.stabilize();
        ASSERT_EQ(r.difference(), "");
        for (int step = 0; step < 60; ++step) {
            randomStep(r, random, nodeCount);
            ASSERT_EQ(r.difference(), "") << "after step " << step;
        }
    }
}

TEST(SettleEquivalenceTest, ListsNamingMissingElementsAreRefused) {
    const struct {
        const char* name;
        std::function<void(Circuit&)> damage;
    } cases[] = {
        {"a channel entry beyond the transistors", [](Circuit& c) { c.nodes[2].channels.push_back(99); }},
        {"a gate entry beyond the transistors", [](Circuit& c) { c.nodes[2].gates.push_back(99); }},
        {"a dependent beyond the nodes", [](Circuit& c) { c.nodes[2].dependent.push_back(99); }},
        {"a rising dependent beyond the nodes", [](Circuit& c) { c.nodes[2].left_dependent.push_back(99); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CircuitSketch s;
        s.output(s.inverter(s.input()));
        Circuit c = s.finish();
        Circuit damaged = c;
        tc.damage(damaged);
        EXPECT_THROW(Simulation{damaged}, std::out_of_range);

        // Damaged after construction: refused at the next step, and again until mended.
        Simulation sim(c);
        tc.damage(c);
        EXPECT_THROW(sim.rewire(), std::out_of_range);
        EXPECT_THROW(sim.settle(), std::out_of_range);
        EXPECT_THROW(sim.recomputeNode(2), std::out_of_range);
        c.clearReferenceTransistors();
        c.nodes[2].dependent.clear();
        c.nodes[2].left_dependent.clear();
        c.crossReferenceTransistors();
        c.setupNodesDependent();
        EXPECT_NO_THROW(sim.stabilize());
    }
}

// settle spelled out with the public steps, as a tool stepping through the passes does: the passes
// over `current` and `next`, each node through recomputeNode, and from the watched pass on Brent's
// search for a state seen before, over whole states.
void settleByPublicSteps(Simulation& sim) {
    const Circuit& c = *sim.circuit;
    const auto state = [&] {
        std::vector<std::uint32_t> s = sim.next;
        for (const auto& node : c.nodes) s.push_back(node.value ? 3 : 2);
        for (const auto& t : c.transistors) s.push_back(t.on ? 5 : 4);
        return s;
    };
    std::size_t pass = 0;
    const auto runPass = [&] {
        sim.current.swap(sim.next);
        sim.next.clear();
        for (std::uint32_t n : sim.current) sim.queued[n] = 0;
        if (pass == 0) sim.takeDrives(sim.current);
        for (std::uint32_t n : sim.current) sim.recomputeNode(n);
        ++pass;
    };
    while (pass < sim.watchedPass() && !sim.next.empty()) runPass();
    if (sim.next.empty()) return;
    std::vector<std::uint32_t> kept = state();
    for (std::size_t power = 1, since = 0; pass < sim.passLimit();) {
        runPass();
        if (sim.next.empty()) return;
        std::vector<std::uint32_t> now = state();
        if (now == kept) return;
        if (++since == power) {
            kept = std::move(now);
            power *= 2;
            since = 0;
        }
    }
}

// The public steps walk and queue apart from settle's own scratch: both must give the same values
// step after step, and a settle leaves the group the steps last collected as it was.
TEST(SettleEquivalenceTest, PublicStepsMatchSettle) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        morl_test::RandomCircuitShape shape;
        shape.nodes = 12 + seed % 40;
        shape.transistors = 2 * shape.nodes;
        const Circuit circuit = morl_test::randomCircuit(seed, shape);
        Circuit bySettle = circuit;
        Circuit bySteps = circuit;
        Simulation settling(bySettle);
        Simulation stepping(bySteps);
        std::mt19937 random(seed);
        for (int step = 0; step < 40; ++step) {
            const std::uint64_t bits = random();
            for (Circuit* c : {&bySettle, &bySteps})
                for (std::size_t i = 0; i < c->inputs.size(); ++i)
                    c->nodes[c->inputs[i]].drive((bits >> i) & 1);
            for (std::uint32_t m : circuit.inputs) {
                settling.queueNode(m);
                stepping.queueNode(m);
            }
            // A group collected before the settle stays what it was.
            const std::uint32_t probe = 2 + static_cast<std::uint32_t>(random() % (circuit.nodes.size() - 2));
            settling.computeGroup(probe);
            const std::vector<std::uint32_t> group = settling.group;
            const GroupLevel level = settling.level;
            settling.settle();
            settleByPublicSteps(stepping);
            EXPECT_EQ(settling.group, group);
            EXPECT_EQ(settling.level, level);
            for (std::size_t n = 0; n < circuit.nodes.size(); ++n)
                ASSERT_EQ(bySettle.nodes[n].value, bySteps.nodes[n].value)
                    << "node " << n << ", step " << step;
            for (std::size_t t = 0; t < circuit.transistors.size(); ++t)
                ASSERT_EQ(bySettle.transistors[t].on, bySteps.transistors[t].on)
                    << "transistor " << t << ", step " << step;
            // A cut settle leaves the same nodes queued, in the same order.
            EXPECT_EQ(settling.next, stepping.next) << "step " << step;
            EXPECT_EQ(settling.queued, stepping.queued) << "step " << step;
            EXPECT_EQ(settling.quiet, stepping.next.empty()) << "step " << step;
        }
    }
}

// The 6502 beside the repository, run as a computer by both for many half-cycles.
class Cpu6502EquivalenceTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string path = morl_test::cpu6502NetlistPath(QUORREL_TEST_DATA "/../../../..");
        const std::string text = morl_test::readWholeFile(path);
        if (text.empty()) GTEST_SKIP() << "the 6502 netlist " << path << " is absent";
        build_ = morl::mos::circuitFromNetlist(morl::netlist::readText(text).top, {"gnd", "vcc"});
        ASSERT_TRUE(build_.ok());
    }

    // Runs `halfCycles` half-cycles on both, comparing every node after each.
    void runBoth(bool program, int halfCycles) {
        Twins t(build_.circuit);
        morl_test::Cpu6502Bus fast(t.proxy);
        morl_test::Cpu6502Bus reference(t.referenceProxy);
        if (program) {
            morl_test::loadCpu6502Program(fast);
            morl_test::loadCpu6502Program(reference);
        }
        fast.powerOn();
        reference.powerOn();
        ASSERT_EQ(t.difference(), "") << "after power-on";
        for (int i = 0; i < halfCycles; ++i) {
            fast.halfCycle();
            reference.halfCycle();
            ASSERT_EQ(t.difference(), "") << "after half-cycle " << i;
        }
        EXPECT_TRUE(fast.memory == reference.memory);
        if (program) {
            EXPECT_EQ(morl_test::cpu6502ProgramMismatch(fast), "");
        }
    }

    morl::mos::BuildResult build_;
};

constexpr int ComparedHalfCycles = 20000;

TEST_F(Cpu6502EquivalenceTest, NopSled) {
    runBoth(false, ComparedHalfCycles);
}

TEST_F(Cpu6502EquivalenceTest, Program) {
    runBoth(true, ComparedHalfCycles);
}

} // namespace
