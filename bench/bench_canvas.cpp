// The canvas frame on a 1280 × 720 target: a drawing of 100,000 wires on two layers, 10,000
// transistors and a ground rail crossing every row, drawn whole, at zoom 1 over its middle, and right
// after an edit; the hovered net with its cache, the cursor picks and the rail net's flood fill; and the
// small test drawing. Needs a display (tools/bench.sh runs it under tools/run-with-display.sh).
#include "quorrel_test/canvas_fixture.h"
#include "quorrel_test/editor_driver.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"

#include <glad/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using editor::ComponentType;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRows = 100;
constexpr int kSegmentsPerRow = 1000;   // 100,000 wires
constexpr int kTransistorsPerRow = 100; // 10,000 transistors
constexpr float kPitch = 32.0f;         // wire vertex spacing along a row
constexpr float kRowPitch = 64.0f;
constexpr float kRailX = -64.0f;

struct Drawing {
    Drawing() {
        std::string error;
        if (!gltest::openContext(&error)) {
            std::fprintf(stderr, "bench_canvas: %s\n", error.c_str());
            std::exit(1);
        }
        target = render::RenderTarget(kWidth, kHeight);
        driver = std::make_unique<quorrel_test::EditorDriver>();
        driver->viewport = {float(kWidth), float(kHeight)};
        driver->frame();
        editor::Editor& ed = driver->ed();
        ed.addTraceLayer("metal", 0xffffa040u);
        ed.addTraceLayer("poly", 0xff3c3cdcu);
        editor::Context& ctx = *ed.current;
        // The ground rail: a Gnd at the top and a vertical wire meeting the first vertex of every row.
        const std::uint32_t gnd =
            ctx.addComponent(ComponentType::Gnd, {kRailX - 32.0f, -kRowPitch}, 0, false);
        std::uint32_t railTop = ctx.components[gnd].connected.at(0);
        for (int r = 0; r < kRows; ++r) {
            const float y = float(r) * kRowPitch;
            const std::uint32_t railVertex = point(ctx, kRailX, y);
            ctx.connectVertices(railTop, railVertex);
            railTop = railVertex;
            std::uint32_t previous = railVertex;
            for (int k = 0; k <= kSegmentsPerRow - 1; ++k) {
                const std::uint32_t v = point(ctx, float(k) * kPitch, y);
                const std::uint32_t s = ctx.connectVertices(previous, v);
                ctx.segments[s].layer = std::uint32_t(r & 1);
                previous = v;
                if (k == kSegmentsPerRow / 2 && r == kRows / 2) hoverVertex = v;
            }
            for (int t = 0; t < kTransistorsPerRow; ++t)
                ctx.addComponent(ComponentType::Nmos, {float(t) * 320.0f + 16.0f, y + kRowPitch * 0.5f},
                                 std::uint8_t(t & 3), false);
        }
        segments = ctx.countSegments();
    }
    static std::uint32_t point(editor::Context& ctx, float x, float y) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {x, y};
        return v;
    }
    editor::Editor& ed() { return driver->ed(); }
    // The whole drawing in view.
    void showAll() {
        ed().zoom = 0.038f;
        ed().pos = {-kRailX + 200.0f, kRowPitch + 200.0f};
    }
    // Zoom 1 over the middle of the drawing.
    void showMiddle() {
        ed().zoom = 1.0f;
        ed().pos = {-(kSegmentsPerRow * kPitch * 0.5f) + kWidth * 0.5f,
                    -(kRows * kRowPitch * 0.5f) + kHeight * 0.5f};
    }

    render::RenderTarget target;
    std::unique_ptr<quorrel_test::EditorDriver> driver;
    std::uint32_t hoverVertex = 0;
    std::uint32_t segments = 0;
};

Drawing& drawing() {
    static Drawing d;
    return d;
}

void frame(Drawing& d) {
    d.target.begin();
    render::clearWithColor(0);
    d.ed().render();
    render::flush();
    glFinish();
    d.target.end();
}

// The colour records one frame's wire pass writes: 8 bytes per wire of the tiles in view.
std::uint64_t colourBytes(Drawing& d) {
    std::uint64_t instances = 0;
    d.ed().wireBatch.forEachRun(
        d.ed().painter.viewRect(64.0f), [](std::uint32_t) { return render::SegmentColors{}; },
        [&](std::uint64_t first, std::uint64_t end) { instances += end - first; });
    return instances * sizeof(render::SegmentColors);
}

void reportStats(benchmark::State& state, const render::Stats& stats) {
    const double n = double(state.iterations());
    state.counters["drawCalls/frame"] = benchmark::Counter(double(stats.drawCalls) / n);
    state.counters["vertices/frame"] = benchmark::Counter(double(stats.vertices) / n);
}

void runFrames(benchmark::State& state, void (Drawing::*view)()) {
    Drawing& d = drawing();
    (d.*view)();
    d.ed().cursor_pos = {-1e6f, -1e6f}; // nothing hovered
    frame(d);                           // the wire batch is built before timing
    render::resetStats();
    const std::uint64_t rebuilds = d.ed().wireBatch.rebuilds;
    for (auto _ : state) frame(d);
    reportStats(state, render::stats());
    state.counters["colourBytes/frame"] = benchmark::Counter(double(colourBytes(d)));
    state.counters["rebuilds"] = benchmark::Counter(double(d.ed().wireBatch.rebuilds - rebuilds));
    state.counters["segments"] = benchmark::Counter(double(d.segments));
}

// render + flush + glFinish with all 100,000 wires and 10,000 transistors in view.
void BM_FrameWholeDrawing(benchmark::State& state) {
    runFrames(state, &Drawing::showAll);
}
BENCHMARK(BM_FrameWholeDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Zoom 1 over the middle: tiles cull most of the wires, the symbols are at full detail.
void BM_FrameZoomedIn(benchmark::State& state) {
    runFrames(state, &Drawing::showMiddle);
}
BENCHMARK(BM_FrameZoomedIn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame after one edit: the wire batch is rebuilt and uploaded.
void BM_FrameAfterEdit(benchmark::State& state) {
    Drawing& d = drawing();
    d.showAll();
    d.ed().cursor_pos = {-1e6f, -1e6f};
    frame(d);
    float shift = 1.0f;
    const std::uint64_t rebuilds = d.ed().wireBatch.rebuilds;
    for (auto _ : state) {
        // An edit of the drawing: one vertex moves, and the revision rises as a command's would.
        d.ed().current->vertices[d.hoverVertex].pos.y += shift;
        shift = -shift;
        d.ed().current->bumpRevision();
        frame(d);
    }
    state.counters["rebuilds/frame"] =
        benchmark::Counter(double(d.ed().wireBatch.rebuilds - rebuilds) / double(state.iterations()));
}
BENCHMARK(BM_FrameAfterEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hover with the cursor moving along the rail net: every frame hits the cache.
void BM_HoverCacheHit(benchmark::State& state) {
    Drawing& d = drawing();
    editor::Editor& ed = d.ed();
    const core::Vec2 start = ed.current->vertices[d.hoverVertex].pos;
    ed.cursor_pos = start;
    ed.updateHoveredNet();
    const std::uint64_t fills = ed.hoverCache.floodFills;
    int step = 0;
    for (auto _ : state) {
        ed.cursor_pos = {start.x + float(step % 64) * 4.0f, start.y};
        ++step;
        ed.updateHoveredNet();
        benchmark::DoNotOptimize(ed.netSegmentCount);
    }
    state.counters["floodFills"] = benchmark::Counter(double(ed.hoverCache.floodFills - fills));
    state.counters["netSegments"] = benchmark::Counter(double(ed.netSegmentCount));
}
BENCHMARK(BM_HoverCacheHit)->Unit(benchmark::kMicrosecond);

// The cursor picks the hover makes on a miss: the vertex, then the segment.
void BM_PickVertexAndSegment(benchmark::State& state) {
    Drawing& d = drawing();
    editor::Editor& ed = d.ed();
    const core::Vec2 start = ed.current->vertices[d.hoverVertex].pos;
    int step = 0;
    for (auto _ : state) {
        const core::Vec2 at{start.x + float(step % 64) * 4.0f + 12.0f, start.y + 3.0f};
        ++step;
        benchmark::DoNotOptimize(ed.pickVertex(at, 8.0f));
        benchmark::DoNotOptimize(ed.pickSegment(at, 8.0f));
    }
}
BENCHMARK(BM_PickVertexAndSegment)->Unit(benchmark::kMicrosecond);

// The frame's own share of the whole-drawing frame without GL: the hover (nothing under the cursor)
// and the label lists, walked over every vertex and component and culled before any text is shaped.
void BM_HoverAndLabelLists(benchmark::State& state) {
    Drawing& d = drawing();
    editor::Editor& ed = d.ed();
    d.showAll();
    ed.cursor_pos = {-1e6f, -1e6f};
    ed.showComponentIds = true;
    std::size_t labels = 0;
    for (auto _ : state) {
        ed.updateHoveredNet();
        labels = ed.netNameLabels().size() + ed.placementCountLabels().size() + ed.componentLabels().size();
        benchmark::DoNotOptimize(labels);
    }
    ed.showComponentIds = false;
    state.counters["labels"] = benchmark::Counter(double(labels));
}
BENCHMARK(BM_HoverAndLabelLists)->Unit(benchmark::kMicrosecond);

// The flood fill of the rail net (every row joins it through the ground rail): what a cache miss costs.
void BM_RailNetFloodFill(benchmark::State& state) {
    Drawing& d = drawing();
    editor::Editor& ed = d.ed();
    std::size_t segments = 0;
    for (auto _ : state) {
        const editor::Net net = ed.current->net(d.hoverVertex, editor::NetMerge::MergeRails);
        segments = net.segments.size();
        benchmark::DoNotOptimize(segments);
    }
    state.counters["netSegments"] = benchmark::Counter(double(segments));
}
BENCHMARK(BM_RailNetFloodFill)->Unit(benchmark::kMillisecond);

// The tests' small drawing at 480 × 320, hovered: the frame's fixed costs.
void BM_FrameTestDrawing(benchmark::State& state) {
    drawing(); // the context
    quorrel_test::EditorDriver driver;
    driver.viewport = {480, 320};
    quorrel_test::buildCanvasFixture(driver.ed());
    driver.moveTo({141, 105});
    driver.frame();
    render::RenderTarget target(480, 320);
    render::resetStats();
    for (auto _ : state) {
        driver.renderFrame(target);
        glFinish();
    }
    reportStats(state, render::stats());
}
BENCHMARK(BM_FrameTestDrawing)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
