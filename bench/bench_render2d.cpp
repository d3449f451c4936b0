// The GL 2D renderer on a 1280 × 720 frame: toolkit fills and textured quads, thin lines, and the
// segment batch. Needs a display (tools/bench.sh runs it under tools/run-with-display.sh).
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"

#include <glad/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRects = 10000;
constexpr int kQuads = 2000;
constexpr int kLines = 10000;
constexpr int kSegments = 100000;

struct Scene {
    Scene() {
        std::string error;
        if (!gltest::openContext(&error)) {
            std::fprintf(stderr, "bench_render2d: %s\n", error.c_str());
            std::exit(1);
        }
        target = render::RenderTarget(kWidth, kHeight);
        const std::vector<std::uint32_t> pixels(16 * 16, 0xffffffffu);
        texture = renderer.createTexture(16, 16, pixels.data(), false);
    }
    uikit::WyuiRenderer renderer;
    render::RenderTarget target;
    wy::TextureHandle texture = 0;
};

Scene& scene() {
    static Scene s;
    return s;
}

// One frame, each kind grouped: fills, then textured quads, then 1-px lines.
void drawFrame(Scene& s) {
    s.renderer.beginFrame(kWidth, kHeight);
    for (int i = 0; i < kRects; ++i)
        s.renderer.fillRect(0xff204080u + std::uint32_t(i & 0xff), float(i % 1270), float(i % 710), 10, 10);
    for (int i = 0; i < kQuads; ++i)
        s.renderer.drawTexture(s.texture, 0xffffffffu, float(i % 1264), float(i % 704), 16, 16, 0, 0, 1, 1);
    render::setLineWidth(1);
    render::setColor(0xff00ff00u);
    for (int i = 0; i < kLines; ++i)
        render::drawLine(float(i % 1280), 0, float((i * 7) % 1280), float(kHeight));
    render::flush();
}

void runFrames(benchmark::State& state, bool finish) {
    Scene& s = scene();
    s.target.begin();
    drawFrame(s); // frame 1 sizes the stream buffer
    const std::uint64_t capacity = render::probe::streamBufferBytes();
    std::uint64_t reallocations = 0;
    render::resetStats();
    for (auto _ : state) {
        drawFrame(s);
        if (finish) glFinish();
        if (render::probe::streamBufferBytes() != capacity) ++reallocations;
    }
    state.counters["drawCalls/frame"] =
        benchmark::Counter(double(render::stats().drawCalls) / double(state.iterations()));
    state.counters["reallocations"] = benchmark::Counter(double(reallocations));
    s.target.end();
}

// CPU time to build and submit the frame.
void BM_Frame2D(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_Frame2D)->Unit(benchmark::kMillisecond);

// The frame's CPU expansion alone: with the quad program shut down every flush discards its batch, so
// this is the part a hardware driver would not share (llvmpipe also shades vertices on this thread).
void BM_Frame2DBuildOnly(benchmark::State& state) {
    Scene& s = scene();
    render::shutdownRenderer();
    for (auto _ : state) drawFrame(s);
    render::initRenderer();
}
BENCHMARK(BM_Frame2DBuildOnly)->Unit(benchmark::kMillisecond);

// The same frame waited for on the GPU (llvmpipe rasterises on the CPU).
void BM_Frame2DFinish(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_Frame2DFinish)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Segments(benchmark::State& state) {
    Scene& s = scene();
    std::vector<render::Segment> segments(kSegments);
    std::vector<render::SegmentColors> colours(kSegments);
    for (int i = 0; i < kSegments; ++i) {
        const float x = float(i % 1280), y = float((i / 1280) * 9 % 720);
        segments[std::size_t(i)] = {x, y, x + 8, y + 5};
        colours[std::size_t(i)] = {0xff0000ffu, 0xffff0000u};
    }
    render::SegmentBatch batch;
    batch.upload(segments.data(), segments.size());
    batch.updateColors(colours.data(), 0, colours.size());
    s.target.begin();
    render::setLineWidth(2);
    for (auto _ : state) {
        batch.draw(0, batch.count());
        glFinish();
    }
    s.target.end();
}
BENCHMARK(BM_Segments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
