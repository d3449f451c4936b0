// The flat netlist export of a built level of 1M wires and 100k transistors, one vertex in ten named
// from a pool of 1,000 names, so most nets need a numbered suffix. The circuit build before it is not
// timed.
#include "editor/document.h"
#include "editor/netlist_export.h"

#include "core/log.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using editor::ComponentType;
using editor::Context;

std::uint32_t pin(const Context& ctx, std::uint32_t component, std::size_t k = 0) {
    return ctx.components[component].connected[k];
}

// Each transistor gated by the previous one's pin 1, with a chain of nine wires on its pin 2 and
// its pin 1 on ground every other time.
editor::Document& namedLevel() {
    static editor::Document* doc = [] {
        constexpr std::uint32_t transistors = 100'000;
        constexpr int chain = 9;
        constexpr std::uint32_t namePool = 1000;
        constexpr std::uint32_t namedEvery = 10;
        auto* d = new editor::Document(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                       &core::NullLog::shared());
        Context& ctx = *d->current;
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
        d->buildCircuit(false);
        return d;
    }();
    return *doc;
}

void BM_ExportFlat1MWires(benchmark::State& state) {
    editor::Document& doc = namedLevel();
    std::size_t messages = 0;
    std::size_t devices = 0;
    for (auto _ : state) {
        const editor::NetlistExportResult r = editor::buildNetlist(doc, {});
        messages = r.messages.size();
        devices = r.netlist.top.transistors.size();
        benchmark::DoNotOptimize(r.netlist.top.transistors.data());
    }
    state.counters["segments"] = static_cast<double>(doc.current->segments.size());
    state.counters["transistors"] = static_cast<double>(devices);
    state.counters["nodes"] = static_cast<double>(doc.circuit.nodes.size());
    state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_ExportFlat1MWires)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
