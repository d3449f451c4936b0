// The edit-mode tool on a large drawing: whole editor frames with the cursor moving over 100,000 wire
// vertices, 100,000 segments and 20,000 transistors, each frame finding and describing what lies under
// the cursor.
#include "quorrel_test/editor_driver.h"

#include "edit_mode_tool.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using editor::ComponentType;

constexpr int kRowLength = 400;  // vertices per wire row
constexpr int kVertexRows = 250; // 100,000 vertices, one segment joining each to the next
constexpr int kTransistors = 20000;
constexpr int kTransistorColumns = 200;
constexpr float kPitch = 16.0f;
constexpr float kTransistorPitch = 64.0f;

void BM_EditModeHoverFrame(benchmark::State& state) {
    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    editor::Context& ctx = *ed.current;
    std::uint32_t previous = InvalidIndex;
    int segments = 0;
    for (int i = 0; i < kRowLength * kVertexRows; ++i) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {float(i % kRowLength) * kPitch, float(i / kRowLength) * kPitch};
        // The rows run on into each other, so the segments number as the vertices.
        if (previous != InvalidIndex) {
            ctx.connectVertices(previous, v);
            ++segments;
        }
        previous = v;
    }
    const float below = float(kVertexRows) * kPitch + kTransistorPitch;
    for (int i = 0; i < kTransistors; ++i)
        ctx.addComponent(ComponentType::Nmos,
                         {float(i % kTransistorColumns) * kTransistorPitch,
                          below + float(i / kTransistorColumns) * kTransistorPitch},
                         0, false);
    // One closing segment brings the count to the vertex count.
    ctx.connectVertices(0, previous);
    ++segments;
    driver.frame();
    if (dynamic_cast<editor::ToolEditMode*>(ed.currentTool.get()) == nullptr)
        state.SkipWithError("the edit-mode tool is not current");
    // The cursor sweeps the wires and the transistors diagonally, a few units per frame.
    const float height = below + float(kTransistors / kTransistorColumns) * kTransistorPitch;
    float t = 0.0f;
    const auto* tool = dynamic_cast<const editor::ToolEditMode*>(ed.currentTool.get());
    double hovered = 0;
    double frames = 0;
    for (auto _ : state) {
        t += 7.0f;
        if (t > height) t = 0.0f;
        driver.moveTo({t * 0.9f, t});
        driver.frame();
        state.PauseTiming();
        frames += 1;
        if (tool != nullptr && (tool->hoverVertex != InvalidIndex || tool->hoverComponent != InvalidIndex))
            hovered += 1;
        driver.log.infos.clear();
        driver.log.lines.clear();
        state.ResumeTiming();
    }
    // The share of frames with something under the cursor: the sweep does find elements.
    state.counters["hovered"] = frames > 0 ? hovered / frames : 0.0;
    state.counters["vertices"] = double(kRowLength * kVertexRows);
    state.counters["segments"] = double(segments);
    state.counters["components"] = double(kTransistors);
}
BENCHMARK(BM_EditModeHoverFrame)->Unit(benchmark::kMillisecond);

} // namespace
