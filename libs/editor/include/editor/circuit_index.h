// The drawing-to-circuit maps of the last circuit build: which circuit node every vertex of every
// group instance became, and which circuit transistor every transistor component became. The netlist
// export names nets by these nodes; the circuit view copies one instance's maps into the elements.
#pragma once

#include "editor/instances.h"

#include "core/invalid_index.h"

#include <cstdint>
#include <vector>

namespace editor {

struct CircuitIndex {
    // The instance rows below the context current at the build (row 0), with the enumeration's
    // messages.
    Instances instances;
    // The workspace context path at the build.
    std::vector<std::uint32_t> buildPath;
    // Per row, per vertex slot of the row's context at the build: the circuit node, InvalidIndex for
    // none (a free slot, an instance left out of the circuit). Empty for a row whose context was
    // missing.
    std::vector<std::vector<std::uint32_t>> vertexNodes;
    // Per row, per component slot: the position in the circuit's transistor list for Nmos and Pmos,
    // InvalidIndex for every other component.
    std::vector<std::vector<std::uint32_t>> transistorIndex;
    // 0 before the first build, +1 per build.
    std::uint32_t generation = 0;

    // The tables' entries; InvalidIndex when the row or the element is out of range, so elements
    // added after the build read as not in the circuit.
    std::uint32_t vertexNode(std::uint32_t row, std::uint32_t vertex) const;
    std::uint32_t transistorOf(std::uint32_t row, std::uint32_t component) const;
    // The row shown for a workspace context path: InvalidIndex unless the path begins with
    // buildPath; the rest of the path goes to Instances::find (nothing more: row 0).
    std::uint32_t findInstance(const std::vector<std::uint32_t>& path) const;
};

} // namespace editor
