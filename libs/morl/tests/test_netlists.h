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

// A change that crosses a chain twice: inb = NOT in, x0 = NOR(inb, m), `stages` inverters from x0 to
// x<stages>, and a latch m = NOR(rst, mn), mn = NOR(x<stages>, m). With rst low, the rise of in runs
// down the chain, sets the latch, and the head of the chain falls again, so that settling needs about
// twice as many passes as the chain has stages. Outputs m mn x0 x<stages>.
inline std::string twoWaveNetlist(std::uint32_t stages) {
    const std::string last = "x" + std::to_string(stages);
    std::string text = ".circuit two_wave\n.inputs in rst\n.outputs m mn x0 " + last + "\n";
    const auto nor = [&](const std::string& out, const std::string& a, const std::string& b) {
        text += ".node " + out + " pullup\nnmos " + out + "_a " + a + " " + out + " gnd\n";
        if (!b.empty()) text += "nmos " + out + "_b " + b + " " + out + " gnd\n";
    };
    nor("inb", "in", "");
    nor("x0", "inb", "m");
    for (std::uint32_t k = 1; k <= stages; ++k) nor("x" + std::to_string(k), "x" + std::to_string(k - 1), "");
    nor("m", "rst", "mn");
    nor("mn", last, "m");
    return text;
}

// Rings of 3, 5, 7, 11 and 13 inverting stages, each closed through a NAND with the input en: with
// en high each runs with its own period, and the circuit as a whole comes back to a state only after
// their least common multiple of passes, far beyond its pass bound. Output r0 of the first ring.
inline std::string coprimeRingsNetlist() {
    std::string text = ".circuit rings\n.inputs en\n.outputs r0_0\n";
    for (const std::uint32_t length : {3u, 5u, 7u, 11u, 13u}) {
        const std::string ring = "r" + std::to_string(length) + "_";
        const auto stage = [&](std::uint32_t k) {
            return k == 0 && length == 3 ? std::string("r0_0") : ring + std::to_string(k);
        };
        for (std::uint32_t k = 0; k < length; ++k) {
            const std::string out = stage(k);
            text += ".node " + out + " pullup\n";
            if (k == 0) {
                text += "nmos " + ring + "e en " + out + " " + ring + "m\nnmos " + ring + "l " +
                        stage(length - 1) + " " + ring + "m gnd\n";
            } else {
                text += "nmos " + out + "_t " + stage(k - 1) + " " + out + " gnd\n";
            }
        }
    }
    return text;
}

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
