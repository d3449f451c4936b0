// The options of a netlist import; the member defaults are the choices of a headless conversion, which
// are also the import dialog's defaults.
#pragma once

#include "core/geometry.h"
#include "morl/netlist/netlist.h"

#include <cstdint>

namespace editor {

struct NetlistImportOptions {
    morl::netlist::RailNames rails;   // ground and supply nets, matched ignoring case
    core::Vec2 origin{0, 0};          // x of the first column, y of the Vcc row
    core::Vec2 pitch{128, 128};       // column width and row height of the layout grid
    float gate_gap = 128;             // least room between two gate stacks and between instance columns
    float rail_offset = 96;           // rail symbol or pull resistor to its node; margin between bands
    bool route_gates = true;          // route the gate nets of the stacks and reserve room for it
    float track_spacing = 32;         // between neighbouring tracks, and from a pin to its first track
    bool place_inputs = true;         // an Input marker per input port
    bool place_outputs = true;        // an Output or IO marker per output and io port
    bool keep_names = true;           // device, instance and net names onto the drawing
    bool split_power_lines = true;    // finishing step: split the power lines
    bool pack_in_group = false;       // finishing step: pack the drawing into a group
    std::uint32_t layout_mode = 2;    // 2: replay a positional block that places every device
    bool allow_unstructured = false;  // draw networks without series-parallel form as a plain row
    bool flatten_subcircuits = false; // flatten cells into the top level first
    bool select_placed = true;        // finishing step: select what was placed
};

} // namespace editor
