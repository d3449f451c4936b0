// The hierarchical netlist export: a top level of 1M wires and 100k transistors beside one group
// placement (most of the work is naming the nets of one big context), and a top level of 20k
// placements of one inverter cell chained output to input (the instance loop). No circuit build is
// needed or timed.
#include "editor/document.h"
#include "editor/netlist_export.h"

#include "core/log.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using editor::ComponentType;
using editor::Context;

std::uint32_t pin(const Context& ctx, std::uint32_t component, std::size_t k = 0) {
    return ctx.components[component].connected[k];
}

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

// Each transistor gated by the previous one's pin 1, with a chain of nine wires on its pin 2 and its
// pin 1 on ground every other time; one vertex in ten named from a pool of 1,000 names.
editor::Document& bigLevel() {
    static editor::Document* doc = [] {
        constexpr std::uint32_t transistors = 100'000;
        constexpr int chain = 9;
        constexpr std::uint32_t namePool = 1000;
        constexpr std::uint32_t namedEvery = 10;
        editor::Document* d = newDocument();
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
