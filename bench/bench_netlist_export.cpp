// The flat netlist export of the named level of named_level.h (1M wires, 100k transistors), built as a
// circuit first, without and with its positional block, and the replay of that block into an empty
// document. The circuit build, the writing and reading of the block and new documents are not timed.
#include "editor/document.h"
#include "editor/netlist_export.h"

#include "core/log.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include "netlist_importer.h"

#include "named_level.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// The named level, built once.
editor::Document& namedLevel() {
    // Filled by the first call and kept for the rest of the process, so the benchmarks below share
    // one document. Each of them calls this before its loop, which keeps the build out of the
    // measured time.
    static editor::Document* doc = [] {
        auto* d = new editor::Document(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                       &core::NullLog::shared());
        bench::fillNamedLevel(*d->current);
        d->buildCircuit(false);
        return d;
    }();
    return *doc;
}

// Runs with default options. The result lives inside the loop body, so freeing the netlist is
// timed along with building it, and the counts are copied out because they are reported after the
// loop.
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
// A fixed count of three turns off the library's own search for an iteration count, which would
// repeat this long run more often.
BENCHMARK(BM_ExportFlat1MWires)->Unit(benchmark::kMillisecond)->Iterations(3);

// Layout setting shared by the two benchmarks below, so the block that is replayed is made with
// the same option as the export that is timed.
constexpr std::uint32_t withWires = 2;

void BM_ExportLayout1MWires(benchmark::State& state) {
    editor::Document& doc = namedLevel();
    editor::NetlistExportOptions options;
    options.layout = withWires;
    std::size_t wires = 0;
    std::size_t placements = 0;
    for (auto _ : state) {
        const editor::NetlistExportResult r = editor::buildNetlist(doc, options);
        wires = r.netlist.top.layout.wires.size();
        placements = r.netlist.top.layout.placements.size();
        benchmark::DoNotOptimize(r.netlist.top.layout.wires.data());
    }
    state.counters["wires"] = static_cast<double>(wires);
    state.counters["placements"] = static_cast<double>(placements);
}
BENCHMARK(BM_ExportLayout1MWires)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplayLayout1MWires(benchmark::State& state) {
    editor::NetlistExportOptions exportOptions;
    exportOptions.layout = withWires;
    // The block as a file carries it.
    static const morl::netlist::Netlist netlist = morl::netlist::readText(
        morl::netlist::writeText(editor::buildNetlist(namedLevel(), exportOptions).netlist));
    const editor::NetlistImportOptions options;
    std::size_t segments = 0;
    std::size_t warnings = 0;
    // Each iteration gets a new document, so no replay starts on the wires of the one before. The
    // timed part is the importer's construction, replayLayout() and, at the end of the body, the
    // importer's destruction.
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<editor::Document>(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                                      &core::NullLog::shared());
        state.ResumeTiming();
        editor::detail::Importer importer(*doc->current, netlist.top, options, nullptr);
        benchmark::DoNotOptimize(importer.replayLayout());
        state.PauseTiming();
        // Must come before doc.reset(), which destroys the document being counted. That teardown
        // is kept out of the timing too.
        segments = doc->current->countSegments();
        warnings = importer.warnings.size();
        doc.reset();
        // The timer has to run again before the body ends, because the next iteration opens with
        // PauseTiming(), which expects a running timer.
        state.ResumeTiming();
    }
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["warnings"] = static_cast<double>(warnings);
}
BENCHMARK(BM_ReplayLayout1MWires)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
