// Netlist texts of generated circuits for the simulator's, the editor's and the program's tests:
// an inverter chain of any depth and a ring oscillator behind an enable.
#pragma once

#include <cstdint>
#include <string>

namespace morl_test {

// Input a through `stages` n-channel inverters with pull-ups to output y (y = a for an even count).
inline std::string inverterChainNetlist(std::uint32_t stages) {
    std::string text = ".circuit chain" + std::to_string(stages) + "\n.inputs a\n.outputs y\n";
    std::string previous = "a";
    for (std::uint32_t k = 1; k <= stages; ++k) {
        const std::string stage = k == stages ? "y" : "s" + std::to_string(k);
        text += ".node " + stage + " pullup\nnmos t" + std::to_string(k) + " " + previous + " " + stage +
                " gnd\n";
        previous = stage;
    }
    return text;
}

// A ring of three inverting stages, the first a NAND with the input en: with en low it holds still
// (a high, b low, y high); with en high it oscillates.
inline const std::string gatedRingNetlist = ".circuit ring\n.inputs en\n.outputs y\n"
                                            ".node a pullup\n.node b pullup\n.node y pullup\n"
                                            "nmos t1 en a m\nnmos t2 y m gnd\n"
                                            "nmos t3 a b gnd\nnmos t4 b y gnd\n";

} // namespace morl_test
