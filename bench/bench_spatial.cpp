// The spatial index on a large drawing level: a full rebuild over 1M vertices and 1M wires, and 100k
// hit-test sized queries (64 × 64 units) against the vertex and the wire grid.
//
// The level is a 1000 × 1000 lattice of vertices 32 units apart (about one per 32 × 32 units, so a
// query meets a handful of cells), joined by horizontal wires and one vertical column.
#include "editor/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t side = 1000;
constexpr float spacing = 32.0f;
constexpr int queryCount = 100000;
constexpr float querySize = 64.0f;

editor::Workspace& drawing() {
    static editor::Workspace* ws = [] {
        auto* w = new editor::Workspace(QUORREL_REPO_ROOT);
        editor::Context& ctx = *w->current;
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x < side; ++x) {
                const std::uint32_t v = ctx.addVertex();
                ctx.vertices[v].pos = {static_cast<float>(x) * spacing, static_cast<float>(y) * spacing};
            }
        }
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x + 1 < side; ++x) ctx.connectVertices(y * side + x, y * side + x + 1);
        }
        for (std::uint32_t y = 0; y < side; ++y) ctx.connectVertices(y * side, ((y + 1) % side) * side);
        return w;
    }();
    return *ws;
}

void BM_Update(benchmark::State& state) {
    editor::Context& ctx = *drawing().current;
    for (auto _ : state) {
        ctx.spatial.invalidate();
        ctx.spatial.update(ctx, ctx.revision);
        benchmark::DoNotOptimize(ctx.spatial.segmentGrid.items.data());
    }
    state.counters["vertices"] = static_cast<double>(ctx.vertices.size());
    state.counters["segments"] = static_cast<double>(ctx.segments.size());
    state.counters["cells"] =
        static_cast<double>(ctx.spatial.vertexGrid.columns) * ctx.spatial.vertexGrid.rows;
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond);

// 100k queries per iteration at random places inside the drawing.
template <bool segments>
void BM_Query(benchmark::State& state) {
    editor::Context& ctx = *drawing().current;
    ctx.spatial.update(ctx, ctx.revision);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(0.0f, static_cast<float>(side) * spacing - querySize);
    std::vector<core::Vec2> corners(queryCount);
    for (auto& c : corners) c = {coord(rng), coord(rng)};
    std::vector<std::uint32_t> out;
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const core::Vec2& c : corners) {
            out.clear();
            if (segments) {
                ctx.spatial.querySegments(out, c, {c.x + querySize, c.y + querySize});
            } else {
                ctx.spatial.queryVertices(out, c, {c.x + querySize, c.y + querySize});
            }
            found += out.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["candidates_per_query"] = static_cast<double>(found) / queryCount;
}
BENCHMARK(BM_Query<false>)->Name("BM_QueryVertices100k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query<true>)->Name("BM_QuerySegments100k")->Unit(benchmark::kMillisecond);

} // namespace
