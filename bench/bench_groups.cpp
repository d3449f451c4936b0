// Copies and group pins on large drawing levels: duplicating a selection of 100k elements (wire
// vertices, wires and transistors with their pins), and bringing 10,000 placements of one definition
// up to date after its pin list changed.
#include "editor/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr float spacing = 32.0f;

// 40k selected wire vertices in chains of ten joined by 36k wires, and 24k selected transistors whose
// first pin is wired to a vertex: about 100k selected elements.
std::unique_ptr<editor::Workspace> selectedDrawing() {
    auto ws = std::make_unique<editor::Workspace>(QUORREL_REPO_ROOT);
    editor::Context& ctx = *ws->current;
    constexpr std::uint32_t vertexCount = 40'000;
    constexpr std::uint32_t chain = 10;
    constexpr std::uint32_t transistorCount = 24'000;
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        editor::Vertex& v = ctx.vertices[ctx.addVertex()];
        v.pos = {static_cast<float>(i % 200) * spacing, static_cast<float>(i / 200) * spacing};
        v.selected = true;
    }
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        if (i % chain != chain - 1) ctx.connectVertices(i, i + 1);
    }
    for (std::uint32_t i = 0; i < transistorCount; ++i) {
        const std::uint32_t t = ctx.addComponent(editor::ComponentType::Nmos,
                                                 {static_cast<float>(i % 200) * spacing * 3.0f,
                                                  -1000.0f - static_cast<float>(i / 200) * spacing * 3.0f},
                                                 0, false);
        ctx.components[t].selected = true;
        ctx.connectVertices(ctx.components[t].connected[0], i % vertexCount);
    }
    return ws;
}

void BM_DuplicateSelection100k(benchmark::State& state) {
    std::size_t elements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = selectedDrawing();
        const editor::Selection s = ws->current->selection();
        elements = s.vertices.size() + s.components.size() + s.segments.size();
        state.ResumeTiming();
        ws->current->duplicateSelection();
        state.PauseTiming();
        ws.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_DuplicateSelection100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10,000 placements of one definition with four pins, each pin wired to a vertex outside.
editor::Workspace& placements() {
    static editor::Workspace* ws = [] {
        auto* w = new editor::Workspace(QUORREL_REPO_ROOT);
        editor::Context& ctx = *w->current;
        const std::uint32_t first = ctx.addComponent(editor::ComponentType::Group, {0, 0}, 0, true);
        editor::Context& contents = *w->contexts[ctx.components[first].context_index];
        for (int i = 0; i < 4; ++i) {
            contents.addComponent(editor::ComponentType::Input, {0, static_cast<float>(i) * spacing}, 0,
                                  false);
        }
        w->rebuildGroupIo(ctx, first);
        for (std::uint32_t i = 1; i < 10'000; ++i) {
            const std::uint32_t p = ctx.duplicateLinked(first, ctx);
            ctx.moveComponent(p,
                              {static_cast<float>(i % 100) * 256.0f, static_cast<float>(i / 100) * 256.0f});
        }
        w->repositionPlacementPins(ctx.components[first].group_index);
        for (std::uint32_t n = 0; n < ctx.components.size(); ++n) {
            for (const std::uint32_t pin : ctx.components[n].connected) {
                const std::uint32_t v = ctx.addVertex();
                ctx.vertices[v].pos = ctx.vertices[pin].pos + core::Vec2(-spacing, 0);
                ctx.connectVertices(pin, v);
            }
        }
        return w;
    }();
    return *ws;
}

// Alternates between dropping the second pin and restoring it, so each call removes or adds 10,000
// pin vertices while the other pins keep theirs.
void BM_SyncPlacementPins10k(benchmark::State& state) {
    editor::Workspace& ws = placements();
    const std::uint32_t d = ws.current->components[0].group_index;
    const std::vector<editor::IoEntry> full = ws.group_defs[d].io;
    std::vector<editor::IoEntry> dropped = full;
    dropped.erase(dropped.begin() + 1);
    bool drop = true;
    std::uint32_t count = 0;
    for (auto _ : state) {
        count = ws.syncPlacementPins(d, drop ? dropped : full);
        drop = !drop;
        benchmark::DoNotOptimize(count);
    }
    ws.syncPlacementPins(d, full);
    state.counters["placements"] = count;
}
BENCHMARK(BM_SyncPlacementPins10k)->Unit(benchmark::kMillisecond);

void BM_SyncPlacementPinsUnchanged10k(benchmark::State& state) {
    editor::Workspace& ws = placements();
    const std::uint32_t d = ws.current->components[0].group_index;
    const std::vector<editor::IoEntry> full = ws.group_defs[d].io;
    std::uint32_t count = 0;
    for (auto _ : state) {
        count = ws.syncPlacementPins(d, full);
        benchmark::DoNotOptimize(count);
    }
    state.counters["placements"] = count;
}
BENCHMARK(BM_SyncPlacementPinsUnchanged10k)->Unit(benchmark::kMillisecond);

} // namespace
