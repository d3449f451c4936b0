// Nets and the junction check on large drawing levels: the whole net table over 1M vertices and 1M
// wires, apart and with the rails merged, one merged rail net, and the junction check over 100k wires
// of one layer of which 2,000 are long.
#include "editor/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

// 100k rings of 10 vertices and 10 wires; the first vertex of every 50th ring is the pin of a ground
// rail, of every 50th ring from the 25th that of a supply rail.
constexpr std::uint32_t ringCount = 100000;
constexpr std::uint32_t ringSize = 10;
constexpr std::uint32_t railEvery = 50;

std::uint32_t railPin(editor::Context& ctx, editor::ComponentType type) {
    return ctx.components[ctx.addComponent(type, {}, 0, false)].connected[0];
}

editor::Context& rings() {
    static editor::Workspace* ws = [] {
        auto* w = new editor::Workspace(QUORREL_REPO_ROOT);
        editor::Context& ctx = *w->current;
        ctx.vertices.reserve(ringCount * ringSize);
        ctx.segments.reserve(ringCount * ringSize);
        for (std::uint32_t r = 0; r < ringCount; ++r) {
            std::uint32_t first;
            if (r % railEvery == 0) {
                first = railPin(ctx, editor::ComponentType::Gnd);
            } else if (r % railEvery == railEvery / 2) {
                first = railPin(ctx, editor::ComponentType::Vcc);
            } else {
                first = ctx.addVertex();
            }
            std::uint32_t previous = first;
            for (std::uint32_t i = 1; i < ringSize; ++i) {
                const std::uint32_t v = ctx.addVertex();
                ctx.connectVertices(previous, v);
                previous = v;
            }
            ctx.connectVertices(previous, first);
        }
        return w;
    }();
    return *ws->current;
}

template <editor::NetMerge merge>
void BM_NetTable(benchmark::State& state) {
    const editor::Context& ctx = rings();
    std::size_t rows = 0;
    for (auto _ : state) {
        const editor::NetTable table = ctx.netTable(merge);
        rows = table.rows.size();
        benchmark::DoNotOptimize(table.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(ctx.vertices.size());
    state.counters["segments"] = static_cast<double>(ctx.segments.size());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_NetTable<editor::NetMerge::Separate>)
    ->Name("BM_NetTableSeparate")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetTable<editor::NetMerge::MergeRails>)
    ->Name("BM_NetTableMergeRails")
    ->Unit(benchmark::kMillisecond);

// The merged ground net as the canvas asks for it when a rail is highlighted.
void BM_MergedRailNet(benchmark::State& state) {
    const editor::Context& ctx = rings();
    std::size_t size = 0;
    for (auto _ : state) {
        const editor::Net net = ctx.net(0, editor::NetMerge::MergeRails);
        size = net.vertices.size();
        benchmark::DoNotOptimize(net.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(size);
}
BENCHMARK(BM_MergedRailNet)->Unit(benchmark::kMillisecond);

// 98,000 short wires (8 to 48 units, any direction) and 2,000 long horizontal and vertical wires (2,000
// to 10,000 units) on one layer over 10,000 × 10,000 units.
constexpr std::uint32_t shortWires = 98000;
constexpr std::uint32_t longWires = 2000;
constexpr float side = 10000.0f;

editor::Workspace& junctionDrawing() {
    static editor::Workspace* ws = [] {
        auto* w = new editor::Workspace(QUORREL_REPO_ROOT);
        editor::Context& ctx = *w->current;
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> coord(0.0f, side);
        std::uniform_real_distribution<float> shortLength(8.0f, 48.0f);
        std::uniform_real_distribution<float> longLength(2000.0f, side);
        std::uniform_real_distribution<float> angle(0.0f, 360.0f);
        auto wire = [&](core::Vec2 p, core::Vec2 q) {
            const std::uint32_t a = ctx.addVertex();
            ctx.vertices[a].pos = p;
            const std::uint32_t b = ctx.addVertex();
            ctx.vertices[b].pos = q;
            ctx.connectVertices(a, b);
        };
        for (std::uint32_t i = 0; i < shortWires; ++i) {
            const core::Vec2 p{coord(rng), coord(rng)};
            wire(p, p + core::Vec2().lendir(shortLength(rng), angle(rng)));
        }
        for (std::uint32_t i = 0; i < longWires; ++i) {
            const core::Vec2 p{coord(rng), coord(rng)};
            const float length = longLength(rng);
            wire(p, i % 2 ? core::Vec2{p.x + length, p.y} : core::Vec2{p.x, p.y + length});
        }
        return w;
    }();
    return *ws;
}

void BM_JunctionCheck(benchmark::State& state) {
    const editor::Workspace& ws = junctionDrawing();
    std::uint64_t pairs = 0;
    std::size_t issues = 0;
    for (auto _ : state) {
        issues = ws.checkJunctions(&pairs).size();
        benchmark::DoNotOptimize(issues);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["issues"] = static_cast<double>(issues);
}
BENCHMARK(BM_JunctionCheck)->Unit(benchmark::kMillisecond);

} // namespace
