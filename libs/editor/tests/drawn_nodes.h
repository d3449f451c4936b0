// The node of a drawing's circuit that stands for each node of a netlist's circuit, found through the
// names the drawing carries. Shared by the tests that compare an imported drawing with its netlist.
#pragma once

#include "editor/document.h"

#include "morl/circuit_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace docfix {

// Per node of the source's circuit, the drawing's node through its named vertices and port markers at
// the current level; InvalidIndex where the drawing names none. The rails map to themselves.
inline std::vector<std::uint32_t> drawnNodes(const editor::Document& doc,
                                             const morl::mos::BuildResult& source) {
    std::vector<std::uint32_t> drawn(source.circuit.nodes.size(), InvalidIndex);
    drawn[0] = 0;
    drawn[1] = 1;
    const editor::Context& ctx = *doc.current;
    auto take = [&](const std::string& name, std::uint32_t vertex) {
        const std::uint32_t n = source.nodeIndex(name);
        if (n < drawn.size() && n > 1) drawn[n] = doc.circuitIndex.vertexNode(0, vertex);
    };
    for (const editor::Vertex& v : ctx.vertices)
        if (v.valid() && !v.name.empty()) take(v.name, v.index());
    for (const editor::Component& c : ctx.components)
        if (c.valid() && !c.name.empty() && !c.connected.empty() &&
            (c.type == editor::ComponentType::Input || c.type == editor::ComponentType::Output))
            take(c.name, c.connected[0]);
    return drawn;
}

} // namespace docfix
