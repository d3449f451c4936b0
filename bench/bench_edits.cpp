// Edits on large drawing levels: a flood fill over a connected piece of 1M vertices, merging 1M
// selected vertices of which half lie on another (as after pasting a copy onto itself), and joining
// 100k selected vertices to 100k nearby wires of which 1% are close enough to join.
#include "editor/workspace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr float spacing = 32.0f;

// side × side vertices 32 units apart, joined by horizontal wires and one vertical column: one piece.
editor::Workspace& lattice() {
    static editor::Workspace* ws = [] {
        constexpr std::uint32_t side = 1000;
        auto* w = new editor::Workspace(QUORREL_REPO_ROOT);
        editor::Context& ctx = *w->current;
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x < side; ++x) {
                ctx.vertices[ctx.addVertex()].pos = {static_cast<float>(x) * spacing,
                                                     static_cast<float>(y) * spacing};
            }
        }
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x + 1 < side; ++x) ctx.connectVertices(y * side + x, y * side + x + 1);
        }
        for (std::uint32_t y = 0; y + 1 < side; ++y) ctx.connectVertices(y * side, (y + 1) * side);
        return w;
    }();
    return *ws;
}

void BM_Floodfill1M(benchmark::State& state) {
    editor::Context& ctx = *lattice().current;
    std::uint64_t visited = 0;
    for (auto _ : state) {
        ctx.clearVisitedFlag();
        visited = 0;
        ctx.floodfill(0, [&](editor::Vertex&) { ++visited; });
        benchmark::DoNotOptimize(visited);
    }
    state.counters["visited"] = static_cast<double>(visited);
}
BENCHMARK(BM_Floodfill1M)->Unit(benchmark::kMillisecond);

// Two copies of a 1000 × 500 lattice with horizontal wires, one on the other, every vertex selected.
std::unique_ptr<editor::Workspace> pastedTwice() {
    constexpr std::uint32_t columns = 1000, rows = 500;
    auto ws = std::make_unique<editor::Workspace>(QUORREL_REPO_ROOT);
    editor::Context& ctx = *ws->current;
    for (int copy = 0; copy < 2; ++copy) {
        const std::uint32_t base = static_cast<std::uint32_t>(ctx.vertices.size());
        for (std::uint32_t y = 0; y < rows; ++y) {
            for (std::uint32_t x = 0; x < columns; ++x) {
                const std::uint32_t v = ctx.addVertex();
                ctx.vertices[v].pos = {static_cast<float>(x) * spacing, static_cast<float>(y) * spacing};
                ctx.vertices[v].selected = true;
            }
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            for (std::uint32_t x = 0; x + 1 < columns; ++x) {
                ctx.connectVertices(base + y * columns + x, base + y * columns + x + 1);
            }
        }
    }
    return ws;
}

void BM_MergeDuplicateVertices1M(benchmark::State& state) {
    std::uint32_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = pastedTwice();
        editor::Context& ctx = *ws->current;
        state.ResumeTiming();
        ctx.mergeDuplicateVertices();
        state.PauseTiming();
        left = ctx.countVertices();
        ws.reset();
        state.ResumeTiming();
    }
    state.counters["vertices_left"] = static_cast<double>(left);
}
BENCHMARK(BM_MergeDuplicateVertices1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100k short horizontal wires on a 32-unit lattice, and beside each a selected vertex: 5 units off the
// wire, or 0.005 for every hundredth.
std::unique_ptr<editor::Workspace> wiresAndNeighbours() {
    constexpr std::uint32_t side = 317; // 100489 wires
    auto ws = std::make_unique<editor::Workspace>(QUORREL_REPO_ROOT);
    editor::Context& ctx = *ws->current;
    std::uint32_t n = 0;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x, ++n) {
            const float px = static_cast<float>(x) * spacing, py = static_cast<float>(y) * spacing;
            const std::uint32_t a = ctx.addVertex(), b = ctx.addVertex(), v = ctx.addVertex();
            ctx.vertices[a].pos = {px, py};
            ctx.vertices[b].pos = {px + 20.0f, py};
            ctx.connectVertices(a, b);
            ctx.vertices[v].pos = {px + 10.0f, py + (n % 100 == 0 ? 0.005f : 5.0f)};
            ctx.vertices[v].selected = true;
        }
    }
    return ws;
}

void BM_JoinSelectedVertices100k(benchmark::State& state) {
    std::size_t joined = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = wiresAndNeighbours();
        editor::Context& ctx = *ws->current;
        std::ostringstream log;
        std::streambuf* const out = std::cout.rdbuf(log.rdbuf());
        state.ResumeTiming();
        ctx.joinSelectedVerticesToSegments();
        state.PauseTiming();
        std::cout.rdbuf(out);
        const std::string text = log.str();
        joined = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        ws.reset();
        state.ResumeTiming();
    }
    state.counters["joined"] = static_cast<double>(joined);
}
BENCHMARK(BM_JoinSelectedVertices100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
