// A traced inverter for the simulation tools' tests: Input "a", an Nmos whose gate the input drives,
// a pull-up resistor (VccR) on the output net, Gnd under the Nmos and Output "y". One input, one
// output: the state line reads "1,0" with the input high and "0,1" with it low.
//
// Positions are world units at zoom 1 with the camera at the origin; the two long wires lie clear of
// every symbol, so their middles show the wire colour alone.
#pragma once

#include "editor/context.h"

#include <cstdint>

namespace quorrel_test {

struct InverterDrawing {
    // Components.
    std::uint32_t input = 0;  // at (20, 40)
    std::uint32_t nmos = 0;   // at (140, 40)
    std::uint32_t output = 0; // at (280, 40)
    std::uint32_t pullUp = 0; // VccR at (260, 260)
    std::uint32_t ground = 0; // at (140, 260)
    // Wire vertices and the wire between them, on the input net and on the output net.
    std::uint32_t inA = 0; // (40, 120)
    std::uint32_t inB = 0; // (100, 120)
    std::uint32_t inWire = 0;
    std::uint32_t outA = 0; // (180, 180)
    std::uint32_t outB = 0; // (260, 180)
    std::uint32_t outWire = 0;
};

// Draws the inverter into the context (which may hold other elements).
InverterDrawing drawInverter(editor::Context& ctx);

} // namespace quorrel_test
