// A small traced drawing for the canvas's tests and benchmark, built with the model's own operations:
// an inverter and a NAND gate traced as wires, wire vertices, a via and transistors with their rails
// and ports on two trace layers, and a group definition "nand" (colour 7, no picture) placed twice.
//
// Everything lies in the root context between world (0, 0) and (480, 320), so at zoom 1 and camera
// position (0, 0) it fills a 480 × 320 canvas. Wire coordinates avoid multiples of 16, so pixels
// beside them are off the background grid's lines.
#pragma once

#include "editor/document.h"

#include <cstdint>

namespace quorrel_test {

struct CanvasFixture {
    static constexpr std::uint32_t kMetal = 0; // trace layer positions
    static constexpr std::uint32_t kPoly = 1;

    // Inverter.
    std::uint32_t inverterPmos = 0;
    std::uint32_t inverterNmos = 0;
    std::uint32_t inverterOut = 0;       // wire vertex of the output net, at (132, 105)
    std::uint32_t inverterOutWire = 0;   // segment (132, 105)-(158, 105) on metal
    std::uint32_t inverterGnd = 0;       // the Gnd component
    std::uint32_t via = 0;               // wire vertex at (68, 105) joining metal and poly
    std::uint32_t inverterInputWire = 0; // segment from the input pin to the via, metal
    // NAND.
    std::uint32_t nandOutWire = 0; // segment (302, 105)-(382, 105) on metal
    std::uint32_t nandGnd = 0;     // the Gnd component
    // Group placements of the definition "nand".
    std::uint32_t groupA = 0;
    std::uint32_t groupB = 0;
    std::uint32_t nandDef = 0;
};

// Adds the trace layers "metal" (64, 160, 255) and "poly" (220, 60, 60) and draws into the document's
// root context, which should be empty.
CanvasFixture buildCanvasFixture(editor::Document& doc);

} // namespace quorrel_test
