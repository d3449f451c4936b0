// The Verilog export of a large flat drawing, and the source marks before it: random static CMOS gates
// drawn net by net as an import connects them (the drawing is built once, outside the timing).
#include "editor/document.h"
#include "editor/verilog.h"

#include "../libs/editor/tests/netlist_drawing.h"

#include "core/log.h"
#include "morl/netlist/reader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<editor::Document> gatesDocument(std::uint32_t gates) {
    auto doc = std::make_unique<editor::Document>(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                                  &core::NullLog::shared());
    const morl::netlist::Netlist netlist =
        morl::netlist::readText(verilog_test::randomCmosGates(2024, gates, 16));
    verilog_test::drawNetlist(*doc->current, netlist.top);
    return doc;
}

// The process's peak resident size so far, in MiB.
double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ExportVerilog(benchmark::State& state) {
    const auto doc = gatesDocument(static_cast<std::uint32_t>(state.range(0)));
    doc->computeSourceDrain();
    editor::VerilogExportUiOptions options;
    options.delays = state.range(1) != 0;
    std::size_t bytes = 0;
    std::int32_t devices = 0;
    for (auto _ : state) {
        const editor::VerilogExportResult result = editor::exportVerilog(*doc, options);
        bytes = result.text.size();
        devices = result.devices;
        benchmark::DoNotOptimize(result.text.data());
    }
    state.counters["devices"] = devices;
    state.counters["text_MiB"] = static_cast<double>(bytes) / 1048576.0;
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ExportVerilog)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

void BM_ComputeSourceDrain(benchmark::State& state) {
    const auto doc = gatesDocument(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (editor::Component& c : doc->current->components) c.source_pin = 0;
        state.ResumeTiming();
        doc->computeSourceDrain();
    }
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ComputeSourceDrain)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
