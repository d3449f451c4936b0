// The edit-mode tool's transform gizmo on a large drawing: every frame of the move sub-tool finds the
// centre of the selection twice (the handle test and the drawing) by walking every vertex and component.
// A whole editor frame plus the gizmo's drawing, with half of 100,000 wire vertices and of 20,000
// transistors selected and the cursor sweeping across the gizmo's handles.
#include "quorrel_test/editor_driver.h"

#include "edit_mode_tool.h"
#include "platform/render.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using editor::ComponentType;

constexpr int kVertices = 100000;
constexpr int kRowLength = 400;
constexpr int kTransistors = 20000;
constexpr int kTransistorColumns = 200;
constexpr float kPitch = 16.0f;
constexpr float kTransistorPitch = 64.0f;

void BM_GizmoFrame(benchmark::State& state) {
    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    editor::Context& ctx = *ed.current;
    for (int i = 0; i < kVertices; ++i) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {float(i % kRowLength) * kPitch, float(i / kRowLength) * kPitch};
        if (i % 2 == 0) ctx.selectVertex(ctx.vertices[v], true);
    }
    const float below = float(kVertices / kRowLength) * kPitch + kTransistorPitch;
    for (int i = 0; i < kTransistors; ++i) {
        const std::uint32_t c = ctx.addComponent(ComponentType::Nmos,
                                                 {float(i % kTransistorColumns) * kTransistorPitch,
                                                  below + float(i / kTransistorColumns) * kTransistorPitch},
                                                 0, false);
        if (i % 2 == 0) ctx.selectComponent(ctx.components[c], true);
    }
    ed.setEditTool(1);
    driver.frame();
    auto* tool = dynamic_cast<editor::ToolEditMode*>(ed.currentTool.get());
    if (tool == nullptr || !tool->gizmoCentre()) {
        state.SkipWithError("no gizmo");
        return;
    }
    const core::Vec2 s = tool->toScreen(tool->gizmo.centre);
    float t = 0.0f;
    double lit = 0;
    double frames = 0;
    for (auto _ : state) {
        // Across the square and along the x arrow, back and forth.
        t = t > 70.0f ? -10.0f : t + 3.0f;
        driver.moveTo(s + core::Vec2(t, 1.0f));
        driver.frame();
        tool->drawGizmo();
        state.PauseTiming();
        render::flush(); // no GL here: the queued primitives are dropped
        frames += 1;
        if (tool->gizmo.handle != editor::ToolEditMode::GizmoHandle::None) lit += 1;
        driver.log.infos.clear();
        driver.log.lines.clear();
        state.ResumeTiming();
    }
    // The share of frames with a handle under the cursor: the sweep does find them.
    state.counters["handle"] = frames > 0 ? lit / frames : 0.0;
    state.counters["elements"] = double(kVertices + kTransistors);
}
BENCHMARK(BM_GizmoFrame)->Unit(benchmark::kMillisecond);

} // namespace
