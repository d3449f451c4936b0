// The layout steps of a netlist import on large definitions: packing the wiring tracks of 20,000 nets,
// and the instance columns of a chain of 100,000 instances (one column each).
#include "netlist_importer.h"

#include "editor/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using editor::detail::CellEntry;
using editor::detail::CellTable;
using editor::detail::Importer;
using editor::detail::PinHookup;

constexpr std::uint32_t netCount = 20'000;

// Nets of two to four hookups around a random centre in a band 2,000,000 wide; `maxWidth` bounds how far
// a net's hookups spread. Every other net is driven.
void randomNets(Importer& im, float maxWidth) {
    std::mt19937 random(131);
    std::uniform_real_distribution<float> centre(0.0f, 2'000'000.0f);
    std::uniform_real_distribution<float> spread(0.0f, maxWidth / 2);
    for (std::uint32_t k = 0; k < netCount; ++k) {
        const std::string net = "n" + std::to_string(k);
        const float c = centre(random);
        const std::uint32_t hookups = 2 + random() % 3;
        for (std::uint32_t h = 0; h < hookups; ++h) {
            const float x = c + (h % 2 ? spread(random) : -spread(random));
            im.pin_hookups.push_back(PinHookup{0, h, net, false, false, x});
        }
        if (k % 2) im.driven_nets.insert(net);
    }
}

void assignTracks(benchmark::State& state, float maxWidth) {
    editor::Workspace ws(QUORREL_REPO_ROOT);
    const morl::netlist::Definition definition;
    Importer im(*ws.current, definition, editor::NetlistImportOptions{}, nullptr);
    randomNets(im, maxWidth);
    std::uint32_t tracks = 0;
    for (auto _ : state) {
        tracks = im.assignTracks();
        benchmark::DoNotOptimize(tracks);
    }
    state.counters["tracks"] = tracks;
}

// Nets spread over up to 40,000 (about 300 columns of instances), and over up to the whole band.
void BM_AssignTracks20kNets(benchmark::State& state) {
    assignTracks(state, 40'000.0f);
}
BENCHMARK(BM_AssignTracks20kNets)->Unit(benchmark::kMillisecond);

void BM_AssignTracks20kWideNets(benchmark::State& state) {
    assignTracks(state, 2'000'000.0f);
}
BENCHMARK(BM_AssignTracks20kWideNets)->Unit(benchmark::kMillisecond);

void BM_AssignColumns100kChain(benchmark::State& state) {
    editor::Workspace ws(QUORREL_REPO_ROOT);
    const std::uint32_t g = ws.addGroupDef();
    ws.group_defs[g].index = g;
    ws.group_defs[g].x1 = ws.group_defs[g].x2 = ws.group_defs[g].y1 = ws.group_defs[g].y2 = 1;
    for (const float x : {-64.0f, 64.0f}) {
        editor::IoEntry io;
        io.x1 = x;
        ws.group_defs[g].io.push_back(io);
    }
    morl::netlist::Definition body;
    body.inputs = {"a"};
    body.outputs = {"y"};
    CellTable cells;
    cells["inv"] = CellEntry{g, InvalidIndex, InvalidIndex, ws.current, false, {0, 1}, &body};

    constexpr std::uint32_t chain = 100'000;
    morl::netlist::Definition definition;
    for (std::uint32_t i = 0; i < chain; ++i) {
        definition.instances.push_back(morl::netlist::Instance{
            "u" + std::to_string(i), "inv", {"n" + std::to_string(i), "n" + std::to_string(i + 1)}, false});
    }
    Importer im(*ws.current, definition, editor::NetlistImportOptions{}, &cells);
    for (auto _ : state) benchmark::DoNotOptimize(im.assignColumns());
    state.counters["instances"] = chain;
}
BENCHMARK(BM_AssignColumns100kChain)->Unit(benchmark::kMillisecond);

} // namespace
