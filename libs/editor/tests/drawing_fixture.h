// Small drawings for the model's tests: components with their pin vertices, wires, group placements,
// a random drawing generator with free slots, rails and pulls, and a workspace fixture on the shipped
// component library with three trace layers (open, locked, hidden).
#pragma once

#include "editor/context.h"
#include "editor/workspace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace drawing {

using editor::ComponentType;
using editor::Context;

// A component of the type at pos with the pin vertices of its library entry (a Group gets none, and
// no definition or context).
inline std::uint32_t addComponent(Context& ctx, ComponentType type, core::Vec2 pos = {}) {
    return ctx.addComponent(type, pos, 0, false);
}

// The pin vertex of a new one-pin component (rails, pulls, inputs).
inline std::uint32_t addPin(Context& ctx, ComponentType type, core::Vec2 pos = {}) {
    return ctx.components[addComponent(ctx, type, pos)].connected[0];
}

// A Group component placing the context (no definition, no pins).
inline std::uint32_t addPlacement(Context& ctx, std::uint32_t contextIndex) {
    const std::uint32_t k = addComponent(ctx, ComponentType::Group);
    ctx.components[k].context_index = contextIndex;
    return k;
}

inline std::uint32_t addVertexAt(Context& ctx, core::Vec2 pos) {
    const std::uint32_t v = ctx.addVertex();
    ctx.vertices[v].pos = pos;
    return v;
}

// A wire from a to b on the layer.
inline std::uint32_t addWire(Context& ctx, std::uint32_t a, std::uint32_t b, std::uint32_t layer = 0) {
    const std::uint32_t s = ctx.connectVertices(a, b);
    ctx.segments[s].layer = layer;
    return s;
}

// A consistent random drawing: wire vertices, one-pin rails and pulls, three-pin transistors, wires
// between random vertices (self-loops and parallel wires included), named vertices, then some
// vertices and wires removed so that free slots sit among the valid ones.
inline void addRandomDrawing(Context& ctx, std::mt19937& rng, std::uint32_t vertexCount,
                             std::uint32_t wireCount, std::uint32_t componentCount) {
    auto below = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); };
    for (std::uint32_t i = 0; i < vertexCount; ++i) ctx.addVertex();
    const ComponentType kinds[] = {ComponentType::Gnd,  ComponentType::Vcc,  ComponentType::GndR,
                                   ComponentType::VccR, ComponentType::Nmos, ComponentType::Pmos};
    for (std::uint32_t i = 0; i < componentCount; ++i) {
        addComponent(ctx, kinds[below(6)]);
    }
    const auto total = static_cast<std::uint32_t>(ctx.vertices.size());
    for (std::uint32_t i = 0; i < wireCount; ++i) addWire(ctx, below(total), below(total), below(3));
    for (std::uint32_t i = 0; i < total / 8; ++i) ctx.vertices[below(total)].name = "n" + std::to_string(i);
    for (std::uint32_t i = 0; i < total / 10; ++i) ctx.removeVertex(below(total)); // pins refuse
    for (std::uint32_t i = 0; i < wireCount / 10; ++i) ctx.removeSegment(below(wireCount));
}

} // namespace drawing

namespace editor::testing {

struct DrawingTest : ::testing::Test {
    static constexpr std::uint32_t open = 0;
    static constexpr std::uint32_t locked = 1;
    static constexpr std::uint32_t hidden = 2;

    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    DrawingTest() {
        ws.trace_layers = {{"open", 0, true, false, open},
                           {"locked", 0, true, true, locked},
                           {"hidden", 0, false, false, hidden}};
    }

    std::uint32_t vertexAt(core::Vec2 p) { return drawing::addVertexAt(ctx, p); }
    // A wire between two existing vertices on the layer.
    std::uint32_t wire(std::uint32_t a, std::uint32_t b, std::uint32_t layer = open) {
        return drawing::addWire(ctx, a, b, layer);
    }
    std::uint32_t pin(std::uint32_t component, std::size_t i) const {
        return ctx.components[component].connected.at(i);
    }
    std::vector<NodeRef> refs(std::uint32_t v) const { return ctx.vertices[v].connected; }
    std::vector<std::uint32_t> selectedVertices() const {
        std::vector<std::uint32_t> out;
        for (const Vertex& v : ctx.vertices) {
            if (v.valid() && v.selected) out.push_back(v._index);
        }
        return out;
    }
};

inline NodeRef wireRef(std::uint32_t s) {
    return {s, ComponentType::Wire};
}

} // namespace editor::testing
