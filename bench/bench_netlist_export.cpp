// The flat netlist export of the named level of named_level.h (1M wires, 100k transistors), built as a
// circuit first. The circuit build is not timed.
#include "editor/document.h"
#include "editor/netlist_export.h"

#include "core/log.h"

#include "named_level.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// The named level, built once.
editor::Document& namedLevel() {
    static editor::Document* doc = [] {
        auto* d = new editor::Document(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                       &core::NullLog::shared());
        bench::fillNamedLevel(*d->current);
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
