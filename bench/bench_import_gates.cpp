// The gate stacks of a netlist import on large definitions: one wide parallel part drawn with its buses,
// and the gate routing of a row of stacks whose gate nets run on into the next stacks.
#include "netlist_importer.h"

#include "editor/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor::detail::Importer;
using morl::netlist::SpKind;
using morl::netlist::SpNode;

// N transistors in parallel: N + 1 bus columns on each bus.
void BM_DrawParallelPart(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    morl::netlist::Definition definition;
    std::vector<SpNode> nodes;
    SpNode all{SpKind::Parallel, 0, {}};
    for (std::uint32_t i = 0; i < n; ++i) {
        definition.transistors.push_back({"t" + std::to_string(i), morl::netlist::TransistorKind::nmos,
                                          "g" + std::to_string(i), "y", "gnd", false});
        nodes.push_back({SpKind::Leaf, i, {}});
        all.children.push_back(i);
    }
    nodes.push_back(all);
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<editor::Workspace>(QUORREL_REPO_ROOT);
        Importer im(*ws->current, definition, editor::NetlistImportOptions{}, nullptr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(im.drawSeriesParallel(nodes, n, 0, 0, static_cast<float>(n), 1));
        im.joinBuses();
        state.PauseTiming();
        ws.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrawParallelPart)->Arg(1'000)->Arg(4'000)->Unit(benchmark::kMillisecond);

// N stacks of four gates on two rows; stack s has gates on nets s and s + 1 (so every net spans two
// stacks) and feeds net s + 2 from its output.
void BM_RouteGates(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const morl::netlist::Definition definition;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<editor::Workspace>(QUORREL_REPO_ROOT);
        Importer im(*ws->current, definition, editor::NetlistImportOptions{}, nullptr);
        im.gnd_y = 1024;
        for (std::uint32_t s = 0; s < n; ++s) {
            const float left = static_cast<float>(s) * 640;
            im.gate_extents.push_back({left, left + 128, left + 256});
            for (std::uint32_t g = 0; g < 4; ++g) {
                const float x = left + 40 + static_cast<float>(g % 2) * 128;
                const float y = 64 + static_cast<float>(g / 2) * 256;
                const std::uint32_t v = im.addVertex({x, y});
                im.gate_inputs.push_back({y + 64, v, "n" + std::to_string(s + g % 2), s});
            }
            const std::string out = "n" + std::to_string(s + 2);
            im.outputs[out] = {im.addVertex({left + 128, 512}), s};
            im.driven_nets.insert(out);
        }
        state.ResumeTiming();
        im.routeGates();
        state.PauseTiming();
        ws.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RouteGates)->Arg(1'000)->Arg(4'000)->Arg(16'000)->Unit(benchmark::kMillisecond);

} // namespace
