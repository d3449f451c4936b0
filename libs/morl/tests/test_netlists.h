// Netlist texts of generated circuits for the simulator's, the editor's and the program's tests:
// an inverter chain of any depth, a ripple from an input, a ring oscillator behind an enable, and
// small pass-logic circuits.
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

// A ripple fed from input a: stage k (pulled down) conducts from a to gk once stage k-1 is high,
// stage 0 being input b, so the output g<stages> is a AND b. `reversed` writes each channel's ends
// the other way round, which must not change anything.
inline std::string sourceRippleNetlist(std::uint32_t stages, bool reversed) {
    std::string text = ".circuit ripple\n.inputs a b\n.outputs g" + std::to_string(stages) + "\n";
    std::string previous = "b";
    for (std::uint32_t k = 1; k <= stages; ++k) {
        const std::string stage = "g" + std::to_string(k);
        text += ".node " + stage + " pulldown\nnmos t" + std::to_string(k) + " " + previous + " " +
                (reversed ? stage + " a" : "a " + stage) + "\n";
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

// y = a AND b through two pass transistors: a=0 joins y to input a, a=1 joins it to input b.
inline const std::string passAndNetlist = ".circuit and_pass\n.inputs a b\n.outputs y\n"
                                          "nmos t1 a inv gnd\npmos t2 a vcc inv\n"
                                          "nmos t3 inv a y\nnmos t4 a y b\n";

// A transmission-gate multiplexer whose select is also one of its data: y = s ? s : a.
inline const std::string selectAsDataMuxNetlist = ".circuit tg_mux\n.inputs s a\n.outputs y\n"
                                                  "nmos i1 s sb gnd\npmos i2 s vcc sb\n"
                                                  "nmos t1 sb a y\npmos t2 s a y\n"
                                                  "nmos t3 s s y\npmos t4 sb s y\n";

// An n-pass tree in which input a drives gates and a channel: m = b ? a : c, y = a ? m : b.
inline const std::string nPassTreeNetlist = ".circuit npass_tree\n.inputs a b c\n.outputs y\n"
                                            "nmos i1 a an gnd\npmos i2 a vcc an\n"
                                            "nmos i3 b bn gnd\npmos i4 b vcc bn\n"
                                            "nmos t1 b a m\nnmos t2 bn c m\n"
                                            "nmos t3 a m y\nnmos t4 an b y\n";

} // namespace morl_test
