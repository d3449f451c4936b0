// Committing edits to the undo history under its limits: 10,000 commits per iteration of records that
// report 64 KiB each, against a 256 MiB byte limit (about 4,000 entries kept, so every commit walks
// them for the byte count and drops the oldest), and against the default settings (256 entries and
// 256 MiB). The history starts each run full, as after a long session.
#include "editor/history.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int commitsPerIteration = 10000;
constexpr std::uint64_t recordBytes = 64 * 1024;
constexpr std::uint64_t mebibyte = 1024 * 1024;

// The records never touch the document; no document type exists at this level.
editor::Document* fakeDocument() {
    static int storage = 0;
    return reinterpret_cast<editor::Document*>(&storage);
}

class SizedRecord : public editor::RecordBase {
public:
    void capture(editor::Document&) override {}
    void undo(editor::Document&) override {}
    void redo(editor::Document&) override {}
    std::uint64_t memorySize() const override { return recordBytes; }
};

void commit(editor::History& history) {
    editor::HistoryScope scope(history, std::make_unique<SizedRecord>());
}

void BM_Commit(benchmark::State& state) {
    editor::History history(fakeDocument());
    history.maxEntries = static_cast<std::uint64_t>(state.range(0));
    history.maxBytes = 256 * mebibyte;
    for (int i = 0; i < commitsPerIteration; ++i) commit(history);
    for (auto _ : state) {
        for (int i = 0; i < commitsPerIteration; ++i) commit(history);
        benchmark::DoNotOptimize(history.entries.data());
    }
    state.counters["entries"] = static_cast<double>(history.entries.size());
    state.counters["per_commit"] = benchmark::Counter(
        commitsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Commit)->Name("BM_Commit10k_ByteLimit")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commit)->Name("BM_Commit10k_DefaultLimits")->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
