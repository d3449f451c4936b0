// The round trip of a real chip: the 6502 netlist imported into a drawing (laid out, verified, put in
// the netlist's order and named), the drawing's circuit built, and the flat netlist exported again.
// Needs ../shared/bench/cpu6502.netlist (or QUORREL_CPU6502_NETLIST); skipped with a message without it.
#include "cpu6502_bus.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"

#include "core/log.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The file is read once, on the first call, and the static string lives until the program exits,
// so the returned reference stays good. An empty string is how an absent netlist shows.
const std::string& chipText() {
    static const std::string text =
        morl_test::readWholeFile(morl_test::cpu6502NetlistPath(QUORREL_REPO_ROOT));
    return text;
}

std::unique_ptr<editor::Document> emptyDocument() {
    return std::make_unique<editor::Document>(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                              &core::NullLog::shared());
}

editor::NetlistImportOptions chipOptions() {
    editor::NetlistImportOptions options;
    // The 6502 has networks with no series-parallel form, so the import has to accept them. Both
    // benchmarks take their options here and so import the chip in the same way.
    options.allow_unstructured = true;
    return options;
}

// True means the state is already marked as skipped: the caller must return at once, before it
// parses the empty text.
bool skipWithoutChip(benchmark::State& state) {
    if (!chipText().empty()) return false;
    state.SkipWithError("no 6502 netlist: set QUORREL_CPU6502_NETLIST or put it in ../shared/bench/");
    return true;
}

void BM_ChipImport(benchmark::State& state) {
    if (skipWithoutChip(state)) return;
    // Parsed once ahead of the loop, so the measured time is the import without the reader.
    const morl::netlist::Netlist netlist = morl::netlist::readText(chipText());
    for (auto _ : state) {
        // Each iteration imports into a fresh document; making it and, below, destroying it happen
        // with the timer paused.
        state.PauseTiming();
        std::unique_ptr<editor::Document> doc = emptyDocument();
        state.ResumeTiming();
        const editor::NetlistImportResult result =
            editor::importNetlist(*doc->current, netlist, chipOptions());
        if (!result.errors.empty()) state.SkipWithError(result.errors.front().c_str());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChipImport)->Unit(benchmark::kMillisecond);

// One imported drawing serves all iterations. Arg 0 times the build alone and Arg 1 adds the
// export, so the difference between the two is the cost of building and writing the netlist.
void BM_ChipBuildAndExport(benchmark::State& state) {
    if (skipWithoutChip(state)) return;
    std::unique_ptr<editor::Document> doc = emptyDocument();
    editor::importNetlist(*doc->current, morl::netlist::readText(chipText()), chipOptions());
    const bool exportToo = state.range(0) != 0;
    for (auto _ : state) {
        doc->buildCircuit(false);
        if (exportToo) {
            const std::string text =
                morl::netlist::writeText(editor::buildNetlist(*doc, editor::NetlistExportOptions{}).netlist);
            // Marks the text as used, so the optimizer cannot discard it as a dead result.
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetLabel(exportToo ? "build and export" : "build");
}
BENCHMARK(BM_ChipBuildAndExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
