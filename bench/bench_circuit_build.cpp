// Building the simulated circuit from the drawing: 1,000 placements of a 50-transistor group chained
// one after the other (50k transistors), a flat level of 1M wires and 100k transistors (one net flood
// runs over 200k vertices of a ground bus, the others over short chains), and the circuit view written
// into the elements after entering one instance. Each build includes the settle of the new circuit.
#include "editor/document.h"

#include "core/log.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

using editor::ComponentType;
using editor::Context;

std::unique_ptr<editor::Document> openDocument() {
    return std::make_unique<editor::Document>(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                              &core::NullLog::shared());
}

std::uint32_t add(Context& ctx, ComponentType type, float x = 0.0f, float y = 0.0f) {
    return ctx.addComponent(type, {x, y}, 0, false);
}

std::uint32_t pin(const Context& ctx, std::uint32_t component, std::size_t k = 0) {
    return ctx.components[component].connected[k];
}

// A chain of 25 inverters from an Input to an Output: 50 transistors.
void inverterChain(Context& ctx) {
    constexpr int stages = 25;
    std::uint32_t from = pin(ctx, add(ctx, ComponentType::Input));
    const std::uint32_t out = add(ctx, ComponentType::Output, 0.0f, 64.0f);
    for (int i = 0; i < stages; ++i) {
        const float x = 64.0f * static_cast<float>(i + 1);
        const std::uint32_t p = add(ctx, ComponentType::Pmos, x, -32.0f);
        const std::uint32_t n = add(ctx, ComponentType::Nmos, x, 32.0f);
        ctx.connectVertices(from, pin(ctx, p, 0));
        ctx.connectVertices(pin(ctx, p, 0), pin(ctx, n, 0));
        ctx.connectVertices(pin(ctx, p, 2), pin(ctx, add(ctx, ComponentType::Vcc, x, -96.0f)));
        ctx.connectVertices(pin(ctx, p, 1), pin(ctx, n, 2));
        ctx.connectVertices(pin(ctx, n, 1), pin(ctx, add(ctx, ComponentType::Gnd, x, 96.0f)));
        from = pin(ctx, p, 1);
    }
    ctx.connectVertices(from, pin(ctx, out));
}

// 1,000 placements of the chain in the root, each one's output wired to the next one's input.
editor::Document& placedGroups() {
    static editor::Document* doc = [] {
        constexpr std::uint32_t placements = 1000;
        editor::Document* d = openDocument().release();
        Context& root = *d->current;
        const std::uint32_t first = root.addComponent(ComponentType::Group, {0, 0}, 0, true);
        inverterChain(*d->contexts[root.components[first].context_index]);
        d->rebuildGroupIo(root, first);
        std::uint32_t previous = first;
        root.connectVertices(pin(root, add(root, ComponentType::Input, -64.0f, 0.0f)), pin(root, first, 0));
        for (std::uint32_t i = 1; i < placements; ++i) {
            const std::uint32_t p = root.duplicateLinked(first, root);
            root.moveComponent(p, {static_cast<float>(i % 40) * 256.0f, static_cast<float>(i / 40) * 256.0f});
            root.connectVertices(pin(root, previous, 1), pin(root, p, 0));
            previous = p;
        }
        root.connectVertices(pin(root, previous, 1),
                             pin(root, add(root, ComponentType::Output, -64.0f, 64.0f)));
        return d;
    }();
    return *doc;
}

// 100k transistors, half of them p-channel, each with its gate on its lower channel end, that end
// on a ground bus through all of them, and a dangling chain of eight wires on its upper end: 1M wires.
editor::Document& flatLevel() {
    static editor::Document* doc = [] {
        constexpr std::uint32_t transistors = 100'000;
        constexpr int chain = 8;
        editor::Document* d = openDocument().release();
        Context& ctx = *d->current;
        std::uint32_t bus = pin(ctx, add(ctx, ComponentType::Gnd));
        for (std::uint32_t i = 0; i < transistors; ++i) {
            const float x = static_cast<float>(i % 300) * 96.0f;
            const float y = static_cast<float>(i / 300) * 96.0f;
            const std::uint32_t t = add(ctx, i % 2 ? ComponentType::Pmos : ComponentType::Nmos, x, y);
            ctx.connectVertices(pin(ctx, t, 0), pin(ctx, t, 1));
            ctx.connectVertices(bus, pin(ctx, t, 1));
            bus = pin(ctx, t, 1);
            std::uint32_t end = pin(ctx, t, 2);
            for (int j = 0; j < chain; ++j) {
                const std::uint32_t v = ctx.addVertex();
                ctx.vertices[v].pos = {x + 8.0f * static_cast<float>(j + 1), y - 32.0f};
                ctx.connectVertices(end, v);
                end = v;
            }
        }
        return d;
    }();
    return *doc;
}

void BM_BuildPlacedGroups(benchmark::State& state) {
    editor::Document& doc = placedGroups();
    for (auto _ : state) doc.buildCircuit(false);
    state.counters["transistors"] = static_cast<double>(doc.circuit.transistors.size());
    state.counters["nodes"] = static_cast<double>(doc.circuit.nodes.size());
}
BENCHMARK(BM_BuildPlacedGroups)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuildFlat1MWires(benchmark::State& state) {
    editor::Document& doc = flatLevel();
    for (auto _ : state) doc.buildCircuit(false);
    state.counters["segments"] = static_cast<double>(doc.current->segments.size());
    state.counters["transistors"] = static_cast<double>(doc.circuit.transistors.size());
    state.counters["nodes"] = static_cast<double>(doc.circuit.nodes.size());
}
BENCHMARK(BM_BuildFlat1MWires)->Unit(benchmark::kMillisecond)->Iterations(3);

// The view of the 500th placement's instance, written into every element of every level.
void BM_RefreshAfterEnteringAnInstance(benchmark::State& state) {
    editor::Document& doc = placedGroups();
    doc.buildCircuit(false);
    Context& root = *doc.contexts[0];
    std::uint32_t placement = InvalidIndex;
    std::uint32_t seen = 0;
    for (const editor::Component& c : root.components) {
        if (c.type == ComponentType::Group && seen++ == 500) placement = c.index();
    }
    doc.enterGroup(root.components[placement]);
    const std::uint32_t row = doc.circuitViewRow;
    for (auto _ : state) doc.refreshCircuitView(row);
    doc.leaveGroup();
    state.counters["row"] = static_cast<double>(row);
}
BENCHMARK(BM_RefreshAfterEnteringAnInstance)->Unit(benchmark::kMicrosecond);

} // namespace
