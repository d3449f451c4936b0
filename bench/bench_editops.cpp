// The edit operations on large drawings: one frame of a move of 10,000 wire vertices and 1,000
// transistors (with their pins), and the linked selection of one net of 100,000 vertices.
#include "quorrel_test/editor_driver.h"

#include "edit_ops.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

using editor::ComponentType;

constexpr int kMovedVertices = 10000;
constexpr int kMovedTransistors = 1000;
constexpr int kNetVertices = 100000;
constexpr float kPitch = 16.0f;

void BM_UpdateMove(benchmark::State& state) {
    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    editor::Context& ctx = *ed.current;
    for (int i = 0; i < kMovedVertices; ++i) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {float(i % 100) * kPitch, float(i / 100) * kPitch};
        // Skipping each multiple of 100 keeps the rows apart: 100 separate chains of 99 segments.
        // Linking to v - 1 relies on addVertex handing out consecutive indices.
        if (i > 0 && i % 100 != 0) ctx.connectVertices(v - 1, v);
    }
    // Twenty rows of 50, starting at y = 2000, clear of the last wire row at 99 * 16 = 1584.
    for (int i = 0; i < kMovedTransistors; ++i)
        ctx.addComponent(ComponentType::Nmos, {float(i % 50) * 64.0f, 2000.0f + float(i / 50) * 64.0f}, 0,
                         false);
    ctx.verticesSelectAll(true);
    ctx.componentsSelectAll(true);
    driver.frame();
    editor::EditOps& ops = ed.editOps;
    ops.beginMove(0, 0);
    if (ops.state != 1) state.SkipWithError("the move did not start");
    float step = 0.0f;
    for (auto _ : state) {
        // The cursor advances on every pass, to (1, 0.5), then (2, 1), so no update repeats the
        // previous position.
        step += 1.0f;
        ed.cursor_pos = {step, step * 0.5f};
        ops.updateMove();
    }
    ops.reset();
    state.counters["elements"] = double(ops.movedVertices.size() + ops.movedComponents.size());
}
BENCHMARK(BM_UpdateMove)->Unit(benchmark::kMillisecond);

void BM_SelectLinkedNet(benchmark::State& state) {
    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    editor::Context& ctx = *ed.current;
    // A comb: one long spine with a tooth every tenth vertex, all one net.
    std::uint32_t previous = ctx.addVertex();
    for (int i = 1; i < kNetVertices; ++i) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {float(i) * kPitch, (i % 10 == 0) ? kPitch : 0.0f};
        ctx.connectVertices(previous, v);
        // A tooth never becomes previous, so the spine runs past it: vertex 10 hangs off 9, and 11
        // joins 9 as well.
        if (i % 10 != 0) previous = v;
    }
    for (auto _ : state) {
        ed.editOps.selectLinked(0, InvalidIndex);
        // Untimed cleanup: the check expects exactly one history entry per call, so the history
        // must be emptied each pass, and deselecting makes the next call select the whole net
        // again.
        state.PauseTiming();
        if (ed.history.entries.size() != 1) state.SkipWithError("no select entry");
        ed.history.clear();
        ctx.verticesSelectAll(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectLinkedNet)->Unit(benchmark::kMillisecond);

} // namespace
