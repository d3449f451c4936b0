// The layer check: wires on trace layers the document does not have, vias that join fewer than two
// layers, and vertices where layers meet without a via.
#include "editor/layer_check.h"

#include "editor/workspace.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace editor {

std::vector<LayerIssue> Workspace::checkLayers() const {
    std::vector<LayerIssue> issues;
    const auto layerCount = static_cast<std::uint32_t>(trace_layers.size());
    // A missing layer is named by its index: the lookup's fallback to the first layer would name a
    // layer the wire is not on.
    auto label = [&](std::uint32_t layer) {
        const std::string& name = layer < layerCount ? traceLayer(layer).name : std::string();
        return name.empty() ? "layer " + std::to_string(layer) : name;
    };

    struct Missing {
        std::uint32_t layer;
        std::uint32_t count;
        std::uint32_t firstSegment;
    };
    std::vector<Missing> missing; // in the order first met
    std::unordered_map<std::uint32_t, std::size_t> missingAt;
    std::vector<std::uint32_t> layers;

    for (const auto& slot : contexts) {
        if (!slot) continue;
        const Context& ctx = *slot;

        missing.clear();
        missingAt.clear();
        for (std::uint32_t s = 0; s < ctx.segments.size(); ++s) {
            const Segment& seg = ctx.segments[s];
            if (seg.invalid() || seg.layer < layerCount) continue;
            const auto [it, added] = missingAt.try_emplace(seg.layer, missing.size());
            if (added) {
                missing.push_back({seg.layer, 1, s});
            } else {
                ++missing[it->second].count;
            }
        }
        for (const Missing& m : missing) {
            LayerIssue issue;
            issue.kind = LayerIssueKind::MissingLayer;
            issue.context = ctx.index;
            issue.segment = m.firstSegment;
            issue.layers = {m.layer};
            issue.message = std::to_string(m.count) + (m.count == 1 ? " wire names" : " wires name") +
                            " layer " + std::to_string(m.layer) + ", which this document does not have";
            issues.push_back(std::move(issue));
        }

        for (std::uint32_t v = 0; v < ctx.vertices.size(); ++v) {
            const Vertex& vertex = ctx.vertices[v];
            if (vertex.invalid()) continue;
            layers.clear();
            for (const NodeRef& r : vertex.connected) {
                if (r.type != ComponentType::Wire || r.index >= ctx.segments.size()) continue;
                if (ctx.segments[r.index].valid()) layers.push_back(ctx.segments[r.index].layer);
            }
            std::sort(layers.begin(), layers.end());
            layers.erase(std::unique(layers.begin(), layers.end()), layers.end());

            LayerIssue issue;
            issue.context = ctx.index;
            issue.vertex = v;
            if (vertex.via) {
                if (layers.size() >= 2) continue;
                issue.kind = LayerIssueKind::BadVia;
                issue.message = layers.empty() ? std::string("via on a vertex with no wires")
                                               : "via where only " + label(layers[0]) + " is present";
            } else {
                // A vertex touching a missing layer is already reported through its wires.
                if (layers.size() < 2 || layers.back() >= layerCount) continue;
                issue.kind = LayerIssueKind::MeetWithoutVia;
                for (std::size_t i = 0; i < layers.size(); ++i) {
                    if (i > 0) issue.message += i + 1 == layers.size() ? " and " : ", ";
                    issue.message += label(layers[i]);
                }
                issue.message += " meet with no via";
            }
            issue.layers = layers;
            issues.push_back(std::move(issue));
        }
    }
    return issues;
}

} // namespace editor
