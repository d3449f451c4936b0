// The drawn level both netlist-export benchmarks time, so their figures compare: 100k transistors,
// each gated by the previous one's pin 1, with a chain of nine wires on its pin 2 and its pin 1 on
// ground every other time (about 1M wires); one vertex in ten named from a pool of 1,000 names, so
// most nets need a numbered suffix.
#pragma once

#include "editor/context.h"

#include <cstdint>
#include <string>

namespace bench {

inline std::uint32_t pin(const editor::Context& ctx, std::uint32_t component, std::size_t k = 0) {
    return ctx.components[component].connected[k];
}

inline void fillNamedLevel(editor::Context& ctx) {
    using editor::ComponentType;
    constexpr std::uint32_t transistors = 100'000;
    constexpr int chain = 9;
    constexpr std::uint32_t namePool = 1000;
    constexpr std::uint32_t namedEvery = 10;
    const std::uint32_t gnd = pin(ctx, ctx.addComponent(ComponentType::Gnd, {0, 0}, 0, false));
    std::uint32_t previous = gnd;
    for (std::uint32_t i = 0; i < transistors; ++i) {
        const float x = static_cast<float>(i % 300) * 96.0f;
        const float y = static_cast<float>(i / 300) * 96.0f;
        const std::uint32_t t =
            ctx.addComponent(i % 2 ? ComponentType::Pmos : ComponentType::Nmos, {x, y}, 0, false);
        ctx.components[t].source_pin = static_cast<std::uint8_t>(i % 3);
        ctx.connectVertices(previous, pin(ctx, t, 0));
        if (i % 2 == 0) ctx.connectVertices(gnd, pin(ctx, t, 1));
        previous = pin(ctx, t, 1);
        std::uint32_t end = pin(ctx, t, 2);
        for (int j = 0; j < chain; ++j) {
            const std::uint32_t v = ctx.addVertex();
            ctx.vertices[v].pos = {x + 8.0f * static_cast<float>(j + 1), y - 32.0f};
            ctx.connectVertices(end, v);
            end = v;
        }
    }
    for (editor::Vertex& v : ctx.vertices) {
        if (v.valid() && v.index() % namedEvery == 0)
            v.name = "s" + std::to_string(v.index() / namedEvery % namePool);
    }
}

} // namespace bench
