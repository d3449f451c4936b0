// Small circuits built by hand for the simulator tests.
#pragma once

#include "morl/mos.h"

#include <cstdint>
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

    std::uint32_t input() {
        const std::uint32_t n = node();
        c.inputs.push_back(n);
        return n;
    }
    void output(std::uint32_t n) { c.outputs.push_back(n); }

    Circuit finish() {
        c.crossReferenceTransistors();
        c.setupNodesDependent();
        return c;
    }

    Circuit c;
};

// Drives a node as an input: pulled up for high, down for low.
inline void drive(Circuit& c, std::uint32_t node, bool high) {
    c.nodes.at(node).pullup = high;
    c.nodes.at(node).pulldown = !high;
}

} // namespace morl_test
