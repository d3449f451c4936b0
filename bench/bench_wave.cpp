// The analyzer's wave grid on a 1600 × 900 view at UI scale 2: 32 inputs and 32 outputs changing every step,
// every output cell mismatching, scrolled to the middle. Drawing into a renderer that only counts calls
// (the cost must follow the view's size, not the recording's length), a wheel scroll and a Ctrl zoom with
// the grid's relayout, and whole frames through the GL renderer (needs a display: tools/bench.sh runs it
// under tools/run-with-display.sh).
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"
#include "wave_grid.h"
#include "wyui_test/counting_renderer.h"
#include "wyui_test/test_skin.h"

#include <glad/gl.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr std::uint32_t kInputs = 32;
constexpr std::uint32_t kOutputs = 32;
constexpr float kScale = 2.0f;

// One table per length, built once: a million steps of 96 cells each take a moment.
morl::SignalTable& tableOf(std::uint32_t steps) {
    static std::map<std::uint32_t, morl::SignalTable> tables;
    auto [it, made] = tables.try_emplace(steps);
    morl::SignalTable& t = it->second;
    if (made) {
        t.reset(kInputs, kOutputs);
        t.resize(steps);
        for (std::uint32_t s = 0; s < steps; ++s) {
            for (std::uint32_t i = 0; i < kInputs; ++i)
                t.inputCells[s * kInputs + i] = std::uint8_t((s + i) & 1);
            for (std::uint32_t o = 0; o < kOutputs; ++o) {
                const std::uint8_t v = std::uint8_t((s + o) & 1);
                t.outputCells[s * kOutputs + o] = v;
                t.expectedCells[s * kOutputs + o] = std::uint8_t(v ^ 1);
            }
        }
    }
    return t;
}

struct Scene {
    wy::test::TestSkin skin;
    std::shared_ptr<editor::WaveGrid> grid = std::make_shared<editor::WaveGrid>();

    Scene(std::uint32_t steps, int zoom) {
        skin.uiScale = kScale;
        grid->setSkin(&skin);
        std::vector<std::string> in, out;
        for (std::uint32_t i = 0; i < kInputs; ++i) in.push_back("in" + std::to_string(i));
        for (std::uint32_t o = 0; o < kOutputs; ++o) out.push_back("out" + std::to_string(o));
        grid->view->setTable(&tableOf(steps));
        grid->view->setRowNames(std::move(in), std::move(out));
        grid->view->setCellWidth(zoom);
        grid->resize({kWidth, kHeight});
        const editor::WaveMetrics m = grid->view->metrics();
        grid->view->scrollTo(m.maxScrollX() / 2, m.maxScrollY() / 2);
    }
};

// draw() of the whole grid into the counting renderer.
void BM_DrawCounting(benchmark::State& state) {
    Scene scene(static_cast<std::uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    wy::test::CountingRenderer renderer;
    const wy::Rect all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        scene.grid->render(renderer, all);
        scene.skin.draws.clear(); // the test skin records every text
    }
    const double frames = double(state.iterations());
    state.counters["fills/frame"] = benchmark::Counter(double(renderer.fills) / frames);
    state.counters["quads/frame"] = benchmark::Counter(double(renderer.quads) / frames);
}
BENCHMARK(BM_DrawCounting)
    ->ArgsProduct({{1000, 1000000}, {4, 18, 96}})
    ->ArgNames({"steps", "zoom"})
    ->Unit(benchmark::kMicrosecond);

// One wheel notch (alternating, so the view keeps moving) with the relayout its scrolled causes.
void BM_WheelScroll(benchmark::State& state) {
    Scene scene(1000000, 18);
    wy::ui::MouseEvent e;
    e.pos = {kWidth / 2, kHeight / 2};
    float delta = 1.0f;
    for (auto _ : state) {
        e.wheelDelta = delta;
        benchmark::DoNotOptimize(scene.grid->view->wheel(e));
        delta = -delta;
    }
}
BENCHMARK(BM_WheelScroll)->Unit(benchmark::kMicrosecond);

// One Ctrl zoom notch (alternating in and out) with the relayout.
void BM_CtrlZoom(benchmark::State& state) {
    Scene scene(1000000, 18);
    wy::ui::MouseEvent e;
    e.pos = {kWidth / 2, kHeight / 2};
    e.ctrl = true;
    float delta = 1.0f;
    for (auto _ : state) {
        e.wheelDelta = delta;
        benchmark::DoNotOptimize(scene.grid->view->wheel(e));
        delta = -delta;
    }
}
BENCHMARK(BM_CtrlZoom)->Unit(benchmark::kMicrosecond);

bool glContext() {
    static const bool open = [] {
        std::string error;
        if (gltest::openContext(&error)) return true;
        std::fprintf(stderr, "bench_wave: %s\n", error.c_str());
        return false;
    }();
    return open;
}

// The whole frame through the GL renderer into a 1600 × 900 target, finished on the GPU (llvmpipe under
// Xvfb).
void BM_FrameGl(benchmark::State& state) {
    if (!glContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Scene scene(1000000, static_cast<int>(state.range(0)));
    uikit::WyuiRenderer renderer;
    render::RenderTarget target(kWidth, kHeight);
    target.begin();
    const wy::Rect all{0, 0, kWidth, kHeight};
    render::resetStats();
    for (auto _ : state) {
        renderer.beginFrame(kWidth, kHeight);
        render::clearWithColor(0xff000000u);
        scene.grid->render(renderer, all);
        renderer.flush();
        glFinish();
        scene.skin.draws.clear();
    }
    state.counters["drawCalls/frame"] =
        benchmark::Counter(double(render::stats().drawCalls) / double(state.iterations()));
    target.end();
}
BENCHMARK(BM_FrameGl)
    ->Arg(4)
    ->Arg(18)
    ->Arg(96)
    ->ArgName("zoom")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of any such frame on this GL: clear and one opaque fill of the whole target, finished.
void BM_FrameGlFloor(benchmark::State& state) {
    if (!glContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    uikit::WyuiRenderer renderer;
    render::RenderTarget target(kWidth, kHeight);
    target.begin();
    for (auto _ : state) {
        renderer.beginFrame(kWidth, kHeight);
        render::clearWithColor(0xff000000u);
        renderer.fillRect(wy::packColor(editor::wave_palette::background), 0, 0, kWidth, kHeight);
        renderer.flush();
        glFinish();
    }
    target.end();
}
BENCHMARK(BM_FrameGlFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
