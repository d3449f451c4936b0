// The layer check's records: wires naming a trace layer the document does not have, vias that join
// fewer than two layers, and vertices where wires of several layers meet without a via. Components and
// their layers are not examined. Workspace::checkLayers produces them.
#pragma once

#include "core/invalid_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

enum class LayerIssueKind : std::uint32_t {
    MeetWithoutVia = 0, // a vertex that is no via joins wires of two or more existing layers
    BadVia = 1,         // a via with no wires, or with wires of one layer only
    MissingLayer = 2,   // wires of a context name a layer index the document does not have
};

struct LayerIssue {
    LayerIssueKind kind = LayerIssueKind::MeetWithoutVia;
    std::uint32_t context = InvalidIndex; // the context's own index
    std::uint32_t vertex = InvalidIndex;  // InvalidIndex for MissingLayer
    std::uint32_t segment = InvalidIndex; // MissingLayer: the lowest-index wire on the layer; else none
    // MissingLayer: the missing layer; otherwise the distinct layers of the vertex's wires, ascending.
    std::vector<std::uint32_t> layers;
    std::string message; // the line shown to the user
};

} // namespace editor
