// Definitions built by hand for the network analysis tests.
#pragma once

#include "morl/netlist/netlist.h"

#include <string>
#include <utility>
#include <vector>

namespace network_test {

using morl::netlist::Definition;
using morl::netlist::Transistor;
using morl::netlist::TransistorKind;

inline Transistor device(TransistorKind kind, std::string gate, std::string c1, std::string c2,
                         bool ignore = false) {
    return {"t", kind, std::move(gate), std::move(c1), std::move(c2), ignore};
}
inline Transistor nmos(std::string gate, std::string c1, std::string c2) {
    return device(TransistorKind::nmos, std::move(gate), std::move(c1), std::move(c2));
}
inline Transistor pmos(std::string gate, std::string c1, std::string c2) {
    return device(TransistorKind::pmos, std::move(gate), std::move(c1), std::move(c2));
}

// A definition holding the transistors, named t0, t1, ... in order.
inline Definition withTransistors(std::vector<Transistor> transistors) {
    Definition d;
    for (std::size_t i = 0; i < transistors.size(); ++i) transistors[i].name = "t" + std::to_string(i);
    d.transistors = std::move(transistors);
    return d;
}

// A gate-less chain gnd - t0 - n1 - t1 - ... - n(count-1) - t(count-1) - out, with gates g0, g1, ...
// t0 sits at gnd; every inner net is a plain series net.
inline Definition chain(std::size_t count) {
    Definition d;
    d.transistors.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string below = i == 0 ? "gnd" : "n" + std::to_string(i);
        std::string above = i + 1 == count ? "out" : "n" + std::to_string(i + 1);
        d.transistors.push_back(nmos("g" + std::to_string(i), above, below));
    }
    d.outputs = {"out"};
    return d;
}

} // namespace network_test
