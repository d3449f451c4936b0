// A workspace on the shipped component library with three trace layers (open, locked, hidden), and
// shorthands for drawing vertices and wires at chosen places.
#pragma once

#include "editor/context.h"
#include "editor/workspace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

    std::uint32_t vertexAt(core::Vec2 p) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = p;
        return v;
    }
    // A wire between two existing vertices on the layer.
    std::uint32_t wire(std::uint32_t a, std::uint32_t b, std::uint32_t layer = open) {
        const std::uint32_t s = ctx.connectVertices(a, b);
        ctx.segments[s].layer = layer;
        return s;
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
