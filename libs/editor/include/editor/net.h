// Nets: what one wire-connected piece of a drawing level carries (its vertices, its wires and the
// components with a pin on it), computed on demand by flooding over the wires. Nothing here is
// stored in the drawing; the only thing a net keeps in the model is its name, on one of its vertices.
//
// Contents
//   NetMerge    whether the ground and the supply rails join their nets
//   Net         one net, owned by value by whoever asked
//   NetRow      one net of a table: ranges into the table's three lists
//   NetTable    every net of a context at once
//   RailFlags   which kinds of rail and pull resistor a list of components holds
//
// Connectivity is topological only: trace layers and vias play no part, and a flood never passes
// through a component (the pins of one transistor lie on different nets unless wires join them).
#pragma once

#include "core/invalid_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

enum class NetMerge : std::uint32_t {
    Separate = 0, // every wire-connected piece is its own net
    // Every net touching a Gnd component becomes one net, every net touching a Vcc one net, and a net
    // touching both joins all of them. Pull resistors (GndR, VccR) merge nothing.
    MergeRails = 1,
};

// One net. The three lists are ascending and free of repeats. The default value is the empty net,
// which every query answers for a start vertex out of range or free.
struct Net {
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> segments;     // valid segments referenced by those vertices
    std::vector<std::uint32_t> components;   // valid components with a pin on one of those vertices
    std::uint32_t nameVertex = InvalidIndex; // the lowest-index vertex with a name; InvalidIndex if none
    std::string name;                        // that vertex's name; empty when there is none
};

// One net of a NetTable: half-open ranges into the table's lists.
struct NetRow {
    std::uint32_t firstVertex = 0;
    std::uint32_t endVertex = 0;
    std::uint32_t firstSegment = 0;
    std::uint32_t endSegment = 0;
    std::uint32_t firstComponent = 0;
    std::uint32_t endComponent = 0;
    std::uint32_t nameVertex = InvalidIndex;
    std::string name;
};

// All nets of a context. The rows' ranges are adjacent and cover each list exactly; within a row the
// indices ascend without repeats; every valid vertex is in exactly one row (an unwired pin is a net of
// its own); rows are ordered by the lowest vertex index of their net.
struct NetTable {
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> segments;
    std::vector<std::uint32_t> components;
    std::vector<NetRow> rows;

    // Copies of one row's lists, name vertex and name; the empty net for a row out of range.
    Net net(std::uint32_t row) const;
};

// What a list of components holds. The net list panel reads vcc and gnd without pull as a short.
struct RailFlags {
    bool vcc = false;  // a Vcc or a VccR
    bool gnd = false;  // a Gnd or a GndR
    bool pull = false; // a GndR or a VccR
};

} // namespace editor
