// The analysis behind the Verilog writer, opened for tests: numbered nets, ports in order, oriented
// switches, distances from the rails and gate depths of one drawing level.
#pragma once

#include "editor/context.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace editor::detail {

// What the analysis found, copied out of it. Nodes: 0 ground, 1 supply, then the ports in component
// order, then the inner nets; InvalidIndex for "none" everywhere.
struct VerilogCircuitState {
    std::vector<std::uint32_t> vertexNode;                        // per vertex slot
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inputs;  // (node, component)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> outputs; // (node, component)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inouts;  // IO components: (node, component)
    std::vector<std::uint32_t> wires;                             // inner nets in creation order
    std::vector<std::uint32_t> sourcePin;                         // per component slot: 1, 2 or none
    std::vector<std::uint32_t> drainPin;                          // per component slot
    std::vector<std::uint32_t> dataPin; // per component slot: the one-way switch's input pin, or none
    bool hasVcc = false;
    bool hasGnd = false;
    std::vector<std::uint64_t> nodeFlags; // bit 0 pulled up, bit 1 pulled down
    std::vector<std::uint32_t> gndDistance;
    std::vector<std::uint32_t> vccDistance;
    std::vector<std::uint32_t> depths; // gate stages behind each node
    std::uint32_t nodeCount = 0;
};

// Clears the level's visited flags and runs the analysis as the writer does: the nets, the source and
// drain of every switch, then (with orderPorts) the port order, then the depths.
VerilogCircuitState analyzeVerilogCircuit(Context& context, bool orderPorts = true);

} // namespace editor::detail
