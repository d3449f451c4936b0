// The simulation panel's per-frame work on large tables: a Lua Sim recording of 32 inputs and 32
// outputs that grows from a million steps by a thousand a frame, shown in the analyzer with the output
// dock hidden (the run text only marked stale) and shown (the new lines appended); the one full rebuild
// of the run text when the dock comes into view; and updateStatus on a 2^20-step truth table after its
// first call.
#include "dock_host.h"
#include "sim_panel.h"

#include "quorrel_test/panel_kit.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr std::uint32_t kInputs = 32;
constexpr std::uint32_t kOutputs = 32;
constexpr std::uint32_t kStartSteps = 1000000;
constexpr std::uint32_t kGrowth = 1000;
constexpr int kFrames = 200;

void grow(morl::SignalTable& t, std::uint32_t by) {
    const std::uint32_t from = t.steps;
    t.resize(from + by);
    for (std::uint32_t s = from; s < t.steps; ++s) {
        for (std::uint32_t i = 0; i < kInputs; ++i)
            t.inputCells[std::size_t{s} * kInputs + i] = std::uint8_t((s >> i) & 1);
        for (std::uint32_t o = 0; o < kOutputs; ++o)
            t.outputCells[std::size_t{s} * kOutputs + o] = std::uint8_t(((s + o) >> 1) & 1);
    }
}

struct Scene {
    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    editor::SimPanel panel{kit.ui(), host};
    morl::SignalTable recording;

    explicit Scene(bool outputShown) {
        host.attachToRoot();
        panel.showPanel(editor::SimPanel::Analyzer);
        if (outputShown) panel.showPanel(editor::SimPanel::Output);
        recording.reset(kInputs, kOutputs);
        const std::size_t capacity = std::size_t{kStartSteps} + std::size_t{kGrowth} * (kFrames + 10);
        recording.inputCells.reserve(capacity * kInputs);
        recording.outputCells.reserve(capacity * kOutputs);
        recording.expectedCells.reserve(capacity * kOutputs);
        grow(recording, kStartSteps);
        panel.setShownTable(&recording);
    }
};

void growingRecording(benchmark::State& state, bool outputShown, bool layOutRows) {
    Scene scene(outputShown);
    scene.panel.refreshRecording(false);
    for (auto _ : state) {
        state.PauseTiming();
        grow(scene.recording, kGrowth);
        state.ResumeTiming();
        scene.panel.refreshRecording(true);
        // What the next paint of the output would lay out: the appended rows.
        // What the next paint of the output lays out: the appended rows (the text edit's own cost).
        if (layOutRows) benchmark::DoNotOptimize(scene.panel.outputEdit->caretPosition());
    }
    state.counters["steps"] = scene.recording.steps;
    state.counters["text_MB"] = double(scene.panel.outputEdit->text.size()) / 1e6;
}

void BM_RecordingGrowsOutputHidden(benchmark::State& state) {
    growingRecording(state, false, false);
}
BENCHMARK(BM_RecordingGrowsOutputHidden)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_RecordingGrowsOutputShown(benchmark::State& state) {
    growingRecording(state, true, false);
}
BENCHMARK(BM_RecordingGrowsOutputShown)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_RecordingGrowsOutputShownWithRowLayout(benchmark::State& state) {
    growingRecording(state, true, true);
}
BENCHMARK(BM_RecordingGrowsOutputShownWithRowLayout)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// The output dock coming into view over a million-step recording: the whole run text is built once.
void BM_RecordingFullRebuild(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        scene.panel.showPanel(editor::SimPanel::Output);
        state.PauseTiming();
        state.counters["text_MB"] = double(scene.panel.outputEdit->text.size()) / 1e6;
        scene.panel.hidePanel(editor::SimPanel::Output);
        scene.panel.refreshRecording(false); // stale again
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordingFullRebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

// The per-frame status refresh of a 2^20-step truth table with a step selected.
void BM_UpdateStatusTruthTable(benchmark::State& state) {
    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    editor::SimPanel panel{kit.ui(), host};
    panel.setCircuit(20, 4, {}, {});
    panel.generateTruthTable();
    panel.setCurrentStep(12345);
    panel.updateStatus(); // the first call counts the expectations
    for (auto _ : state) panel.updateStatus();
    state.counters["steps"] = panel.table.steps;
}
BENCHMARK(BM_UpdateStatusTruthTable)->Unit(benchmark::kMicrosecond);

} // namespace
