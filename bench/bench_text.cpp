// Text: measuring and drawing a cached 100-character line, the first use of a new pixel size, and a
// frame of 200 such lines through the GL toolkit renderer (needs a display; tools/bench.sh runs every
// benchmark under tools/run-with-display.sh).
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"
#include "wyui/font.h"
#include "wyui_test/counting_renderer.h"

#include <glad/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kFace = std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/DejaVuSans.ttf";
const wy::Color kWhite{255, 255, 255, 255};

std::string line() {
    std::string s;
    const char* words[] = {"Quorrel ", "traces ", "silicon ", "chips ", "from ", "die ", "photographs, "};
    for (int i = 0; s.size() < 100; ++i) s += words[i % 7];
    return s.substr(0, 100);
}

wy::test::CountingRenderer& nullRenderer() {
    static wy::test::CountingRenderer renderer;
    return renderer;
}

wy::FreetypeFont& loadedFont() {
    nullRenderer(); // made first, so that it outlives the font, which leaves it at exit
    static wy::FreetypeFont font;
    if (!font.hasFace() && !font.load(kFace, 16, 1.0f)) {
        std::fprintf(stderr, "bench_text: cannot load %s\n", kFace.c_str());
        std::exit(1);
    }
    return font;
}

void BM_TextWidthCached(benchmark::State& state) {
    wy::FreetypeFont& font = loadedFont();
    const std::string text = line();
    font.textWidth(text);
    for (auto _ : state) benchmark::DoNotOptimize(font.textWidth(text));
}
BENCHMARK(BM_TextWidthCached)->Unit(benchmark::kMicrosecond);

void BM_DrawTextCachedNullRenderer(benchmark::State& state) {
    wy::FreetypeFont& font = loadedFont();
    wy::test::CountingRenderer& renderer = nullRenderer();
    const std::string text = line();
    font.drawText(renderer, {0, 20}, text, 0, 0, kWhite);
    for (auto _ : state) font.drawText(renderer, {0, 20}, text, 0, 0, kWhite);
}
BENCHMARK(BM_DrawTextCachedNullRenderer)->Unit(benchmark::kMicrosecond);

// A fresh face each time, then one 100-character line at a size it has not seen.
void BM_FirstUseOfAPixelSize(benchmark::State& state) {
    const std::string text = line();
    wy::FreetypeFont font;
    for (auto _ : state) {
        state.PauseTiming();
        font.load(kFace, 16, 1.0f);
        state.ResumeTiming();
        font.setPixelSize(21, 1.0f);
        benchmark::DoNotOptimize(font.textWidth(text));
    }
}
BENCHMARK(BM_FirstUseOfAPixelSize)->Unit(benchmark::kMillisecond);

// 200 lines of 100 characters into a 1280 × 720 target through the GL toolkit renderer, waited for.
void BM_Frame200Lines(benchmark::State& state) {
    std::string error;
    if (!gltest::openContext(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        uikit::WyuiRenderer renderer;
        wy::FreetypeFont font;
        font.load(kFace, 16, 1.0f);
        render::RenderTarget target(1280, 720);
        const std::string text = line();
        target.begin();
        for (auto _ : state) {
            renderer.beginFrame(1280, 720);
            render::clearWithColor(0xff000000u);
            for (int i = 0; i < 200; ++i)
                font.drawText(renderer, {4, 4 + (i * 36) % 700}, text, 0, 0, kWhite);
            renderer.flush();
            glFinish();
        }
        state.counters["drawCalls"] =
            benchmark::Counter(double(render::stats().drawCalls) / double(state.iterations()));
        render::resetStats();
        target.end();
    }
    gltest::closeContext();
}
BENCHMARK(BM_Frame200Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
