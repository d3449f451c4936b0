// The canvas's wire batch on a drawing of 100,000 wires: tiling and upload after an edit, and a frame of
// the wire pass (colour records of the tiles in view and their instanced draws) at three views. Needs a
// display (tools/bench.sh runs it under tools/run-with-display.sh).
#include "quorrel_test/editor_driver.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"

#include <glad/gl.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kWires = 100000;
constexpr int kLatticeColumns = 316; // wires start 64 units apart: a drawing about 20,000 units square
constexpr float kPitch = 64.0f;
constexpr float kWireLength = 48.0f;

struct Scene {
    Scene() {
        std::string error;
        if (!gltest::openContext(&error)) {
            std::fprintf(stderr, "bench_canvas_wires: %s\n", error.c_str());
            std::exit(1);
        }
        target = render::RenderTarget(kWidth, kHeight);
        driver = std::make_unique<quorrel_test::EditorDriver>();
        editor::Editor& ed = driver->ed();
        ed.trace_layers.clear();
        ed.addTraceLayer("metal", 0xffff8000u);
        ed.addTraceLayer("poly", 0xff00ff00u);
        ed.addTraceLayer("diffusion", 0xff0000ffu);
        ed.viewport = {float(kWidth), float(kHeight)};
        editor::Context& c = *ed.current;
        for (int i = 0; i < kWires; ++i) {
            const float x = float(i % kLatticeColumns) * kPitch, y = float(i / kLatticeColumns) * kPitch;
            const std::uint32_t a = c.addVertex(), b = c.addVertex();
            c.vertices[a].pos = {x, y};
            c.vertices[b].pos = {x + kWireLength, y + (i % 2 == 0 ? 0.0f : kWireLength)};
            c.segments[c.connectVertices(a, b)].layer = std::uint32_t(i % 3);
        }
    }
    editor::Editor& ed() { return driver->ed(); }
    editor::Context& ctx() { return *driver->ed().current; }

    render::RenderTarget target;
    std::unique_ptr<quorrel_test::EditorDriver> driver;
};

Scene& scene() {
    static Scene s;
    return s;
}

// Tiling and upload, as after every edit of the context.
void BM_WireBatchRebuild(benchmark::State& state) {
    Scene& s = scene();
    editor::WireBatch& wires = s.ed().wireBatch;
    for (auto _ : state) {
        wires.rebuild(s.ctx());
        glFinish();
    }
    state.counters["tiles"] = benchmark::Counter(double(wires.tiles.size()));
    state.counters["segments"] = benchmark::Counter(double(wires.segments.size()));
}
BENCHMARK(BM_WireBatchRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tiling alone: without the segment program the upload returns at once.
void BM_WireBatchTiling(benchmark::State& state) {
    Scene& s = scene();
    render::shutdownSegmentBatch();
    for (auto _ : state) s.ed().wireBatch.rebuild(s.ctx());
    render::initSegmentBatch();
    s.ed().wireBatch.rebuild(s.ctx()); // leaves an uploaded batch for the frames
}
BENCHMARK(BM_WireBatchTiling)->Unit(benchmark::kMillisecond);

// What an edit that moves one vertex costs the batch now: the walk that finds the moved wires and the
// upload of their instances, in place of a rebuild.
void BM_WireBatchPatchAfterAMove(benchmark::State& state) {
    Scene& s = scene();
    editor::WireBatch& wires = s.ed().wireBatch;
    editor::Context& c = s.ctx();
    wires.sync(c);
    const std::uint64_t patches = wires.patches, rebuilds = wires.rebuilds;
    float shift = 1.0f;
    for (auto _ : state) {
        c.vertices[1].pos.y += shift; // the first wire's far end, inside its tile
        shift = -shift;
        c.bumpRevision();
        wires.sync(c);
        glFinish();
    }
    if (shift < 0.0f) {
        c.vertices[1].pos.y += shift;
        c.bumpRevision();
    }
    state.counters["patches"] = benchmark::Counter(double(wires.patches - patches));
    state.counters["rebuilds"] = benchmark::Counter(double(wires.rebuilds - rebuilds));
}
BENCHMARK(BM_WireBatchPatchAfterAMove)->Unit(benchmark::kMillisecond)->UseRealTime();

// One wire pass of the edit tool. Argument: the zoom in 1/1000; 64 shows the whole drawing, 256 about a
// sixteenth, 4000 a few tiles.
void wireFrames(benchmark::State& state, bool finish) {
    Scene& s = scene();
    editor::Editor& ed = s.ed();
    ed.zoom = float(state.range(0)) / 1000.0f;
    ed.pos = {-5000.0f, -5000.0f};
    s.target.begin();
    render::setLineWidth(2);
    ed.painter.drawWires(s.ctx()); // builds the batch once
    const std::uint64_t rebuilds = ed.wireBatch.rebuilds;
    render::resetStats();
    for (auto _ : state) {
        ed.painter.drawWires(s.ctx());
        if (finish) glFinish();
    }
    state.counters["drawCalls/frame"] =
        benchmark::Counter(double(render::stats().drawCalls) / double(state.iterations()));
    state.counters["rebuilds"] = benchmark::Counter(double(ed.wireBatch.rebuilds - rebuilds));
    s.target.end();
}

// CPU time to compute and submit the colours and draws.
void BM_WirePass(benchmark::State& state) {
    wireFrames(state, false);
}
BENCHMARK(BM_WirePass)->Arg(64)->Arg(256)->Arg(4000)->Unit(benchmark::kMillisecond);

// The colour records and their upload alone: without the segment program the draws return at once.
void BM_WirePassNoDraw(benchmark::State& state) {
    render::shutdownSegmentBatch();
    wireFrames(state, false);
    render::initSegmentBatch();
}
BENCHMARK(BM_WirePassNoDraw)->Arg(64)->Arg(256)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same waited for on the GPU (llvmpipe rasterises on the CPU).
void BM_WirePassFinish(benchmark::State& state) {
    wireFrames(state, true);
}
BENCHMARK(BM_WirePassFinish)->Arg(64)->Arg(256)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
