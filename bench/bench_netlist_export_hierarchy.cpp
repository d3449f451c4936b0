// The hierarchical netlist export: a top level of 1M wires and 100k transistors beside one group
// placement (most of the work is naming the nets of one big context), and a top level of 20k
// placements of one inverter cell chained output to input (the instance loop). No circuit build is
// needed or timed.
#include "editor/document.h"
#include "editor/netlist_export.h"

#include "core/log.h"

#include "named_level.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using bench::pin;
using editor::ComponentType;
using editor::Context;

editor::Document* newDocument() {
    return new editor::Document(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{}, &core::NullLog::shared());
}

// An inverter between an Input and an Output component, as a group's contents.
void inverterCell(Context& in) {
    const std::uint32_t a = in.addComponent(ComponentType::Input, {0, 0}, 0, false);
    const std::uint32_t y = in.addComponent(ComponentType::Output, {256, 0}, 0, false);
    const std::uint32_t p = in.addComponent(ComponentType::Pmos, {128, -64}, 0, false);
    const std::uint32_t n = in.addComponent(ComponentType::Nmos, {128, 64}, 0, false);
    in.connectVertices(pin(in, a), pin(in, p, 0));
    in.connectVertices(pin(in, a), pin(in, n, 0));
    in.connectVertices(pin(in, p, 1), pin(in, n, 2));
    in.connectVertices(pin(in, y), pin(in, p, 1));
    in.connectVertices(pin(in, p, 2), pin(in, in.addComponent(ComponentType::Vcc, {128, -128}, 0, false)));
    in.connectVertices(pin(in, n, 1), pin(in, in.addComponent(ComponentType::Gnd, {128, 128}, 0, false)));
}

// One new group placed in ctx with inverter contents; its component index.
std::uint32_t placeInverter(editor::Document& doc, Context& ctx) {
    const std::uint32_t g = ctx.addComponent(ComponentType::Group, {-4096, -4096}, 0, true);
    inverterCell(*doc.contexts[ctx.components[g].context_index]);
    doc.rebuildGroupIo(ctx, g);
    return g;
}

// The named level beside one inverter placement.
editor::Document& bigLevel() {
    static editor::Document* doc = [] {
        editor::Document* d = newDocument();
        Context& ctx = *d->current;
        bench::fillNamedLevel(ctx);
        placeInverter(*d, ctx);
        return d;
    }();
    return *doc;
}

editor::Document& manyPlacements() {
    static editor::Document* doc = [] {
        constexpr std::uint32_t placements = 20'000;
        editor::Document* d = newDocument();
        Context& ctx = *d->current;
        const std::uint32_t first = placeInverter(*d, ctx);
        std::uint32_t previous = first;
        for (std::uint32_t i = 1; i < placements; ++i) {
            const std::uint32_t g = ctx.duplicateLinked(first, ctx);
            ctx.connectVertices(pin(ctx, previous, 1), pin(ctx, g, 0));
            previous = g;
        }
        return d;
    }();
    return *doc;
}

void run(benchmark::State& state, editor::Document& doc) {
    std::size_t messages = 0;
    std::size_t devices = 0;
    for (auto _ : state) {
        const editor::NetlistExportResult r = editor::buildHierarchicalNetlist(doc, {});
        messages = r.messages.size();
        devices = r.netlist.top.transistors.size() + r.netlist.top.instances.size();
        benchmark::DoNotOptimize(r.netlist.top.transistors.data());
    }
    state.counters["segments"] = static_cast<double>(doc.current->segments.size());
    state.counters["devices"] = static_cast<double>(devices);
    state.counters["messages"] = static_cast<double>(messages);
}

void BM_ExportHierarchy1MWires(benchmark::State& state) {
    run(state, bigLevel());
}
BENCHMARK(BM_ExportHierarchy1MWires)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportHierarchy20kInstances(benchmark::State& state) {
    run(state, manyPlacements());
}
BENCHMARK(BM_ExportHierarchy20kInstances)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
