// The drawing's undo record on large documents: a one-vertex move recorded in the current context of
// 100k elements (capture + finish), and a whole-workspace record of an edit that adds 100k elements
// to a workspace of 100 contexts, as a paste does (capture + finish, undo, redo). Each reports the
// memory the finished record holds.
#include "editor/document.h"
#include "editor/record_delta.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t transistorCount = 10000; // with their 30k pin vertices
constexpr std::uint32_t wireVertexCount = 30000;
constexpr std::uint32_t wireCount = 30000; // 100k elements in all
constexpr std::uint32_t contextCount = 100;

std::unique_ptr<editor::Document> newDocument() {
    return std::make_unique<editor::Document>(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                              &core::NullLog::shared());
}

// Transistors in a row, a chain of wire vertices beneath them joined by wires, each pin named now and
// then: 100k elements, the vertices holding references as in a traced drawing.
void fill(editor::Context& ctx, float y0) {
    for (std::uint32_t i = 0; i < transistorCount; ++i) {
        ctx.addComponent(editor::ComponentType::Nmos, {static_cast<float>(i) * 64.0f, y0}, 0, false);
    }
    const auto first = static_cast<std::uint32_t>(ctx.vertices.size());
    for (std::uint32_t i = 0; i < wireVertexCount; ++i) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {static_cast<float>(i) * 16.0f, y0 + 256.0f};
        if (i % 16 == 0) ctx.vertices[v].name = "net" + std::to_string(i);
    }
    for (std::uint32_t i = 0; i < wireCount; ++i) {
        ctx.connectVertices(first + i % wireVertexCount, first + (i + 1) % wireVertexCount);
    }
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_Scope0MoveOneVertex100k(benchmark::State& state) {
    const auto doc = newDocument();
    fill(*doc->current, 0.0f);
    editor::Context& ctx = *doc->current;
    const auto v = static_cast<std::uint32_t>(ctx.vertices.size() / 2);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        editor::RecordDelta record("move", 0);
        record.capture(*doc);
        ctx.vertices[v].pos.x += 1.0f;
        record.finish(*doc);
        if (record.vertexChanges.size() != 1) state.SkipWithError("not one vertex change");
        bytes = record.memorySize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Scope0MoveOneVertex100k)->Unit(benchmark::kMillisecond);

// The root and 99 contexts under it, each of 1,000 elements (100 transistors with their 300 pins, 300
// wire vertices in a ring of 300 wires); the edit appends 100k elements to the root.
struct PasteWorkspace {
    std::unique_ptr<editor::Document> doc = newDocument();
    editor::Context pasted{*doc, 0, InvalidIndex}; // the elements the edit adds

    PasteWorkspace() {
        for (std::uint32_t i = 0; i < contextCount; ++i) {
            editor::Context& ctx = *doc->contexts[i == 0 ? 0 : doc->addContext(0)];
            for (std::uint32_t k = 0; k < 100; ++k) {
                ctx.addComponent(editor::ComponentType::Pmos, {static_cast<float>(k) * 64.0f, 0.0f}, 0,
                                 false);
            }
            for (std::uint32_t k = 0; k < 300; ++k) {
                const std::uint32_t a = ctx.addVertex();
                ctx.vertices[a].pos = {static_cast<float>(k), 100.0f};
            }
            for (std::uint32_t k = 0; k < 300; ++k) ctx.connectVertices(300 + k, 300 + (k + 1) % 300);
        }
        fill(pasted, 1000.0f);
    }
    // Appends the pasted elements to the root (the untimed edit).
    void paste() {
        editor::Context& root = *doc->contexts[0];
        root.vertices.insert(root.vertices.end(), pasted.vertices.begin(), pasted.vertices.end());
        root.segments.insert(root.segments.end(), pasted.segments.begin(), pasted.segments.end());
        root.components.insert(root.components.end(), pasted.components.begin(), pasted.components.end());
        root.bumpRevision();
    }
};

void BM_Scope1Paste100k_CaptureFinish(benchmark::State& state) {
    PasteWorkspace w;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        editor::RecordDelta record("paste", 1);
        const Clock::time_point t0 = Clock::now();
        record.capture(*w.doc);
        const Clock::time_point t1 = Clock::now();
        w.paste();
        const Clock::time_point t2 = Clock::now();
        record.finish(*w.doc);
        const Clock::time_point t3 = Clock::now();
        state.SetIterationTime(seconds((t1 - t0) + (t3 - t2)));
        bytes = record.memorySize();
        record.undo(*w.doc); // back to the start for the next round
    }
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Scope1Paste100k_CaptureFinish)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Scope1Paste100k_UndoRedo(benchmark::State& state) {
    PasteWorkspace w;
    editor::RecordDelta record("paste", 1);
    record.capture(*w.doc);
    w.paste();
    record.finish(*w.doc);
    const bool undo = state.range(0) != 0;
    if (undo) record.redo(*w.doc);
    for (auto _ : state) {
        // Undo is timed from the pasted state, redo from the state before it.
        if (!undo) record.undo(*w.doc);
        const Clock::time_point t0 = Clock::now();
        if (undo) {
            record.undo(*w.doc);
        } else {
            record.redo(*w.doc);
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
        if (undo) record.redo(*w.doc);
    }
    state.counters["record_bytes"] = static_cast<double>(record.memorySize());
}
BENCHMARK(BM_Scope1Paste100k_UndoRedo)
    ->Name("BM_Scope1Paste100k_Undo")
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scope1Paste100k_UndoRedo)
    ->Name("BM_Scope1Paste100k_Redo")
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
