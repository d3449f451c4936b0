// Circuits built by hand or generated for the simulator tests and the settle benchmarks: the sketch
// builder, a few gates, and the one random-circuit generator both use.
#pragma once

#include "morl/mos.h"

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace morl_test {

using morl::mos::Circuit;
using morl::mos::GroundNode;
using morl::mos::SupplyNode;

// Builds a circuit node by node; `finish` cross-references it as every circuit builder does.
class CircuitSketch {
public:
    CircuitSketch() {
        node(); // ground
        node(); // supply
    }

    std::uint32_t node(bool pullup = false, bool pulldown = false, bool value = false) {
        morl::mos::Node n;
        n.index = static_cast<std::uint32_t>(c.nodes.size());
        n.pullup = pullup;
        n.pulldown = pulldown;
        n.value = value;
        c.nodes.push_back(n);
        return n.index;
    }

    // A transistor in the fresh state: conducting as for a low gate.
    std::uint32_t transistor(bool pmos, std::uint32_t gate, std::uint32_t c1, std::uint32_t c2,
                             bool ignore = false) {
        morl::mos::Transistor t;
        t.gate = gate;
        t.c1 = c1;
        t.c2 = c2;
        t.pmos = pmos;
        t.on = pmos;
        t.ignore = ignore;
        c.transistors.push_back(t);
        return static_cast<std::uint32_t>(c.transistors.size() - 1);
    }
    std::uint32_t nmos(std::uint32_t gate, std::uint32_t c1, std::uint32_t c2) {
        return transistor(false, gate, c1, c2);
    }
    std::uint32_t pmos(std::uint32_t gate, std::uint32_t c1, std::uint32_t c2) {
        return transistor(true, gate, c1, c2);
    }

    // An n-channel inverter: output pulled up, pulled to ground through a transistor gated by `in`.
    std::uint32_t inverter(std::uint32_t in) {
        const std::uint32_t out = node(true);
        nmos(in, out, GroundNode);
        return out;
    }

    // not(x·y + z·(x + y)): the inverted majority, as one n-channel pull-down network.
    std::uint32_t invertedMajority(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        const std::uint32_t out = node(true);
        const std::uint32_t series = node();
        nmos(x, out, series);
        nmos(y, series, GroundNode);
        const std::uint32_t shared = node();
        nmos(z, out, shared);
        nmos(x, shared, GroundNode);
        nmos(y, shared, GroundNode);
        return out;
    }
    // not(x·y·z + m·(x + y + z)) with m = not majority(x, y, z): the inverted sum of x, y, z.
    std::uint32_t invertedSum(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t m) {
        const std::uint32_t out = node(true);
        const std::uint32_t s1 = node();
        const std::uint32_t s2 = node();
        nmos(x, out, s1);
        nmos(y, s1, s2);
        nmos(z, s2, GroundNode);
        const std::uint32_t shared = node();
        nmos(m, out, shared);
        nmos(x, shared, GroundNode);
        nmos(y, shared, GroundNode);
        nmos(z, shared, GroundNode);
        return out;
    }

    std::uint32_t input() {
        const std::uint32_t n = node();
        c.inputs.push_back(n);
        return n;
    }
    void output(std::uint32_t n) { c.outputs.push_back(n); }

    Circuit finish() {
        c.crossReferenceTransistors();
        c.setupNodesDependent();
        return std::move(c);
    }

    Circuit c;
};

// Drives a node as an input: pulled up for high, down for low.
inline void drive(Circuit& c, std::uint32_t node, bool high) {
    c.nodes.at(node).drive(high);
}

// The shape of a random circuit. The defaults mix everything the settling distinguishes: n- and
// p-channel transistors, rails as gates and channel ends, both ends on one node, unconnected ends,
// ignored transistors, pulls up, down and both, floating nodes with stored charge, and `on` flags
// that disagree with their gates.
struct RandomCircuitShape {
    std::uint32_t nodes = 30; // signal nodes, besides the two rails
    std::uint32_t transistors = 60;
    std::uint32_t inputs = 4; // the first signal nodes, driven through their pulls
    double pmos = 0.4;        // share of p-channel transistors
    double pulled = 0.3;      // share of signal nodes with a pull (a tenth of them both ways)
    double railEnd = 0.1;     // share of channel ends on a rail
    double oddEnd = 0.02;     // share of channel ends that are InvalidIndex or the other end
    double ignored = 0.03;    // share of ignored transistors
    bool consistent = false;  // `on` equal to the gate's value xor `pmos` (else random)
};

// A random circuit, cross-referenced; the same seed gives the same circuit on every platform
// (only std::mt19937 draws, no distributions).
inline Circuit randomCircuit(std::uint32_t seed, const RandomCircuitShape& shape = {}) {
    std::mt19937 random(seed);
    const auto chance = [&random](double p) { return random() < p * 4294967296.0; };
    CircuitSketch s;
    for (std::uint32_t i = 0; i < shape.nodes; ++i) {
        bool up = false;
        bool down = false;
        if (chance(shape.pulled)) {
            up = chance(0.5);
            down = !up || chance(0.1);
        }
        s.node(up, down, chance(0.5));
    }
    for (std::uint32_t i = 0; i < shape.inputs && i < shape.nodes; ++i) s.c.inputs.push_back(2 + i);
    const auto total = static_cast<std::uint32_t>(s.c.nodes.size());
    const auto anyNode = [&] { return static_cast<std::uint32_t>(random() % total); };
    const auto signalNode = [&] { return 2 + static_cast<std::uint32_t>(random() % (total - 2)); };
    const auto end = [&](std::uint32_t other) {
        if (chance(shape.oddEnd)) return chance(0.5) ? InvalidIndex : other;
        return chance(shape.railEnd) ? static_cast<std::uint32_t>(random() % 2) : signalNode();
    };
    for (std::uint32_t i = 0; i < shape.transistors && total > 2; ++i) {
        const std::uint32_t gate = chance(shape.oddEnd) ? InvalidIndex : anyNode();
        const std::uint32_t c1 = end(InvalidIndex);
        const std::uint32_t c2 = end(c1);
        const auto t = s.transistor(chance(shape.pmos), gate, c1, c2, chance(shape.ignored));
        auto& tr = s.c.transistors[t];
        tr.on = shape.consistent && gate != InvalidIndex ? s.c.nodes[gate].value != tr.pmos : chance(0.5);
    }
    for (std::uint32_t i = 0; i < 3 && total > 2; ++i) s.output(signalNode());
    return s.finish();
}

// Per node, 1 for an input that a rail reaches as its own driver: through a chain of switches that
// may conduct (gated by a signal node, or on now), channel to channel, over nodes that carry no pull,
// are no inputs and are not reached from both rails (each rail's reach taken over switches that may
// conduct, not through inputs). Searched afresh from each input, as a reference for the simulator.
inline std::vector<std::uint8_t> drivenPins(const Circuit& c) {
    const std::size_t count = c.nodes.size();
    std::vector<std::uint8_t> gated(c.transistors.size(), 0);
    for (std::size_t n = 2; n < count; ++n)
        for (const std::uint32_t ti : c.nodes[n].gates) gated.at(ti) = 1;
    const auto isInput = [&](std::uint32_t n) {
        for (const std::uint32_t i : c.inputs)
            if (i == n) return true;
        return false;
    };
    // Signal node ends of the switches that may conduct at n, rails as themselves.
    const auto neighbours = [&](std::uint32_t n) {
        std::vector<std::uint32_t> found;
        for (const std::uint32_t ti : c.nodes[n].channels) {
            const morl::mos::Transistor& t = c.transistors.at(ti);
            const std::uint32_t other = t.c1 == n ? t.c2 : t.c1;
            if ((gated[ti] || t.on) && other != n && other < count) found.push_back(other);
        }
        return found;
    };
    // Whether `rail` reaches n over nodes that are no inputs and that `through` admits.
    const auto reaches = [&](std::uint32_t rail, std::uint32_t n, auto through) {
        std::vector<std::uint8_t> seen(count, 0);
        std::vector<std::uint32_t> todo{n};
        seen[n] = 1;
        while (!todo.empty()) {
            const std::uint32_t m = todo.back();
            todo.pop_back();
            for (const std::uint32_t other : neighbours(m)) {
                if (other == rail) return true;
                if (other <= SupplyNode || seen[other] || isInput(other) || !through(other)) continue;
                seen[other] = 1;
                todo.push_back(other);
            }
        }
        return false;
    };
    const auto any = [](std::uint32_t) { return true; };
    std::vector<std::uint8_t> between(count, 0);
    for (std::uint32_t n = 2; n < count; ++n) {
        const morl::mos::Node& node = c.nodes[n];
        const bool pulled =
            node.driven || node.held ? node.ownPullup || node.ownPulldown : node.pullup || node.pulldown;
        between[n] = !isInput(n) && !pulled && !(reaches(GroundNode, n, any) && reaches(SupplyNode, n, any));
    }
    const auto admitted = [&](std::uint32_t n) { return between[n] != 0; };
    std::vector<std::uint8_t> pins(count, 0);
    for (const std::uint32_t i : c.inputs) {
        if (i <= SupplyNode || i >= count) continue;
        pins[i] = reaches(GroundNode, i, admitted) || reaches(SupplyNode, i, admitted);
    }
    return pins;
}

} // namespace morl_test
