// The canvas frame on a 1280 × 720 target: a drawing of 100,000 wires on two layers, 10,000
// transistors and a ground rail crossing every row, drawn whole, at zoom 1 over its middle, and right
// after an edit in both views; the hovered net with its cache, the cursor picks and the rail net's flood
// fill; and the small test drawing. Needs a display (tools/bench.sh runs it under tools/run-with-display.sh).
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
#include <vector>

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

// One painter pass of the whole-drawing frame alone, waited for: where the frame's time goes.
// Argument: 0 the wires, 1 the component fills and outlines, 2 the vias and vertex dots.
void BM_WholeDrawingPass(benchmark::State& state) {
    Drawing& d = drawing();
    d.showAll();
    d.ed().cursor_pos = {-1e6f, -1e6f};
    frame(d);
    editor::Editor& ed = d.ed();
    editor::Context& ctx = *ed.current;
    d.target.begin();
    render::setPointSize(2.0f);
    render::setLineWidth(2.0f);
    render::resetStats();
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            ed.painter.drawWiresPlain(ctx);
            break;
        case 1:
            ed.painter.drawComponents(ctx, 2);
            ed.painter.drawComponents(ctx, 1);
            break;
        default:
            ed.painter.drawVertices(ctx);
            break;
        }
        render::flush();
        glFinish();
    }
    reportStats(state, render::stats());
    d.target.end();
}
BENCHMARK(BM_WholeDrawingPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame after one edit: the wire batch is brought up to the new revision. `rebuilds` counts
// every update for a new revision, `patches` those done in place; fullRebuilds/frame is the rest.
void runAfterEdit(benchmark::State& state, void (Drawing::*view)()) {
    Drawing& d = drawing();
    (d.*view)();
    d.ed().cursor_pos = {-1e6f, -1e6f};
    frame(d);
    float shift = 1.0f;
    const std::uint64_t rebuilds = d.ed().wireBatch.rebuilds;
    const std::uint64_t patches = d.ed().wireBatch.patches;
    for (auto _ : state) {
        // An edit of the drawing: one vertex moves, and the revision rises as a command's would.
        d.ed().current->vertices[d.hoverVertex].pos.y += shift;
        shift = -shift;
        d.ed().current->bumpRevision();
        frame(d);
    }
    const double n = double(state.iterations());
    const std::uint64_t updated = d.ed().wireBatch.rebuilds - rebuilds;
    const std::uint64_t patched = d.ed().wireBatch.patches - patches;
    state.counters["rebuilds/frame"] = benchmark::Counter(double(updated) / n);
    state.counters["patches/frame"] = benchmark::Counter(double(patched) / n);
    state.counters["fullRebuilds/frame"] = benchmark::Counter(double(updated - patched) / n);
    // After an odd count the vertex is still moved: put it back for the benchmarks that follow.
    if (shift < 0.0f) {
        d.ed().current->vertices[d.hoverVertex].pos.y += shift;
        d.ed().current->bumpRevision();
    }
}

// With the whole drawing in view.
void BM_FrameAfterEdit(benchmark::State& state) {
    runAfterEdit(state, &Drawing::showAll);
}
BENCHMARK(BM_FrameAfterEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

// At zoom 1 over the middle, the view one edits in; the edited vertex is in it.
void BM_FrameAfterEditZoomedIn(benchmark::State& state) {
    runAfterEdit(state, &Drawing::showMiddle);
}
BENCHMARK(BM_FrameAfterEditZoomedIn)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the first hover after an edit pays before its picks: the cursor picks bring the context's
// spatial index up to the new revision (here nothing moved: the comparison of every box).
void BM_SpatialIndexAfterEdit(benchmark::State& state) {
    Drawing& d = drawing();
    editor::Context& ctx = *d.ed().current;
    for (auto _ : state) {
        ctx.bumpRevision();
        ctx.spatial.update(ctx, ctx.revision);
        benchmark::DoNotOptimize(ctx.spatial.anyGrid);
    }
}
BENCHMARK(BM_SpatialIndexAfterEdit)->Unit(benchmark::kMillisecond);

std::uint64_t indexBuilds(const editor::SpatialIndex& index) {
    return index.vertexGrid.builds + index.segmentGrid.builds + index.componentGrid.builds;
}

// The spatial index after one vertex moved (with its two wires), as the frame after an edit needs it.
void BM_SpatialIndexAfterMove(benchmark::State& state) {
    Drawing& d = drawing();
    editor::Context& ctx = *d.ed().current;
    ctx.spatial.update(ctx, ctx.revision);
    const std::uint64_t builds = indexBuilds(ctx.spatial);
    float shift = 1.0f;
    for (auto _ : state) {
        ctx.vertices[d.hoverVertex].pos.y += shift;
        shift = -shift;
        ctx.bumpRevision();
        ctx.spatial.update(ctx, ctx.revision);
        benchmark::DoNotOptimize(ctx.spatial.anyGrid);
    }
    if (shift < 0.0f) {
        ctx.vertices[d.hoverVertex].pos.y += shift;
        ctx.bumpRevision();
    }
    state.counters["builds/update"] =
        benchmark::Counter(double(indexBuilds(ctx.spatial) - builds) / double(state.iterations()));
}
BENCHMARK(BM_SpatialIndexAfterMove)->Unit(benchmark::kMillisecond);

// A wire to a new vertex added and undone (the vectors shortened again): two updates per iteration.
void BM_SpatialIndexAddAndUndoWire(benchmark::State& state) {
    Drawing& d = drawing();
    editor::Context& ctx = *d.ed().current;
    ctx.spatial.update(ctx, ctx.revision);
    const std::uint64_t builds = indexBuilds(ctx.spatial);
    const core::Vec2 at = ctx.vertices[d.hoverVertex].pos + core::Vec2(5.0f, 7.0f);
    for (auto _ : state) {
        const std::uint32_t v = Drawing::point(ctx, at.x, at.y);
        const std::uint32_t s = ctx.connectVertices(d.hoverVertex, v);
        ctx.spatial.update(ctx, ctx.revision);
        ctx.vertices[d.hoverVertex].removeWireReference(s);
        ctx.segments.pop_back();
        ctx.vertices.pop_back();
        ctx.bumpRevision();
        ctx.spatial.update(ctx, ctx.revision);
        benchmark::DoNotOptimize(ctx.spatial.anyGrid);
    }
    state.counters["builds/update"] =
        benchmark::Counter(double(indexBuilds(ctx.spatial) - builds) / double(2 * state.iterations()));
}
BENCHMARK(BM_SpatialIndexAddAndUndoWire)->Unit(benchmark::kMillisecond);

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

// With QUORREL_CANVAS_DUMP set to a folder, writes the raw RGBA frames of a set of views and states
// there (one file each), so that two builds can be compared byte for byte; otherwise does nothing.
void BM_DumpFrames(benchmark::State& state) {
    const char* dir = std::getenv("QUORREL_CANVAS_DUMP");
    Drawing& d = drawing();
    editor::Editor& ed = d.ed();
    editor::Context& ctx = *ed.current;
    auto dump = [&](const char* name) {
        if (dir == nullptr) return;
        frame(d);
        const core::Image image = d.target.readPixels();
        const std::string path = std::string(dir) + "/" + name + ".rgba";
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(image.pixels.data(), sizeof(std::uint32_t), image.pixels.size(), f);
            std::fclose(f);
        }
    };
    auto zoomTo = [&](float z) {
        const core::Vec2 c{kSegmentsPerRow * kPitch * 0.5f, kRows * kRowPitch * 0.5f};
        ed.zoom = z;
        ed.pos = {kWidth * 0.5f / z - c.x, kHeight * 0.5f / z - c.y};
    };
    for (auto _ : state) {
        ed.cursor_pos = {-1e6f, -1e6f};
        d.showAll();
        dump("whole");
        d.showMiddle();
        dump("middle");
        for (const float z : {0.06f, 0.12f, 0.25f, 0.5f, 2.0f, 6.0f}) {
            zoomTo(z);
            dump(("zoom" + std::to_string(int(z * 100))).c_str());
        }
        ed.smooth = true;
        d.showAll();
        dump("whole-smooth");
        zoomTo(0.25f);
        dump("zoom25-smooth");
        ed.smooth = false;
        // The rail net hovered: its halo covers every row.
        ed.cursor_pos = ctx.vertices[d.hoverVertex].pos;
        zoomTo(0.25f);
        dump("zoom25-hover");
        d.showAll();
        dump("whole-hover");
        ed.cursor_pos = {-1e6f, -1e6f};
        // A selection: one row's vertices and every tenth component, tinted.
        std::vector<std::uint32_t> vertices, components;
        for (std::uint32_t v = 0; v < ctx.vertices.size(); v += 7) vertices.push_back(v);
        for (std::uint32_t c = 0; c < ctx.components.size(); c += 10) components.push_back(c);
        ctx.selectVertices(vertices, true);
        ctx.selectComponents(components, true);
        zoomTo(0.25f);
        dump("zoom25-selected");
        d.showAll();
        dump("whole-selected");
        ctx.selectVertices(vertices, false);
        ctx.selectComponents(components, false);
        // A hidden layer: the layer filter's boundary marks and blending.
        ed.trace_layers[1].visible = false;
        zoomTo(0.25f);
        dump("zoom25-hidden");
        ed.trace_layers[1].visible = true;
        ed.hide_other_colors = true;
        d.showMiddle();
        dump("middle-others");
        ed.hide_other_colors = false;
        // An edit, then its undo.
        ctx.vertices[d.hoverVertex].pos.y += 5.0f;
        ctx.bumpRevision();
        d.showMiddle();
        dump("middle-edited");
        d.showAll();
        dump("whole-edited");
        ctx.vertices[d.hoverVertex].pos.y -= 5.0f;
        ctx.bumpRevision();
        dump("whole-undone");
        d.showMiddle();
        dump("middle-undone");
    }
}
BENCHMARK(BM_DumpFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
