// The spatial index on a large drawing level: a full rebuild over 1M vertices and 1M wires, the update
// after one vertex moved, and 100k hit-test sized queries (64 × 64 units) against the vertex and the
// wire grid, also while a moved vertex is pending.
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

// The update after one vertex of the lattice moved: its two wires change too.
void BM_UpdateAfterMove(benchmark::State& state) {
    editor::Context& ctx = *drawing().current;
    ctx.spatial.update(ctx, ctx.revision);
    const std::uint32_t v = (side / 2) * side + side / 2;
    float shift = 3.0f;
    const std::uint64_t builds = ctx.spatial.vertexGrid.builds + ctx.spatial.segmentGrid.builds;
    for (auto _ : state) {
        ctx.vertices[v].pos.x += shift;
        shift = -shift;
        ctx.bumpRevision();
        ctx.spatial.update(ctx, ctx.revision);
        benchmark::DoNotOptimize(ctx.spatial.segmentGrid.items.data());
    }
    if (shift < 0.0f) {
        ctx.vertices[v].pos.x += shift;
        ctx.bumpRevision();
    }
    state.counters["builds/update"] =
        static_cast<double>(ctx.spatial.vertexGrid.builds + ctx.spatial.segmentGrid.builds - builds) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateAfterMove)->Unit(benchmark::kMillisecond);

// 100k queries per iteration at random places inside the drawing; with `moved`, one vertex moved
// since the last build, so that every query merges the pending change.
template <bool segments, bool moved>
void BM_Query(benchmark::State& state) {
    editor::Context& ctx = *drawing().current;
    const std::uint32_t v = (side / 3) * side + side / 3;
    const core::Vec2 was = ctx.vertices[v].pos;
    if (moved) {
        ctx.spatial.update(ctx, ctx.revision);
        ctx.vertices[v].pos.y += 5.0f;
        ctx.bumpRevision();
    }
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
    state.counters["pending"] = ctx.spatial.vertexGrid.pending;
    if (moved) {
        ctx.vertices[v].pos = was;
        ctx.bumpRevision();
    }
}
BENCHMARK(BM_Query<false, false>)->Name("BM_QueryVertices100k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query<true, false>)->Name("BM_QuerySegments100k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query<false, true>)->Name("BM_QueryVertices100kPending")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query<true, true>)->Name("BM_QuerySegments100kPending")->Unit(benchmark::kMillisecond);

} // namespace
