// Vector icons: reading shape text, rasterizing one layer through FreeType, a cached atlas draw (hash
// lookups and quads only) and a draw at a new size (rasterize, pack and upload every layer).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "wyui/icon_atlas.h"
#include "wyui/icon_library.h"
#include "wyui_test/counting_renderer.h"

namespace {

// Three layers: a filled rounded body, a round-capped stroke over it and an even-odd ring.
const std::string kIcon =
    "icon tool {\n"
    "  layer: fill currentColor opacity 0.6; shape: round-rect 3 3 18 18 3;\n"
    "  layer: stroke 2 round #ffffff; path: M 6 16 L 10 8 C 12 4 16 4 18 8 Q 19 11 17 14;\n"
    "  layer: fill #00e676 rule evenodd; shape: circle 12 12 5; shape: circle 12 12 3;\n"
    "}\n";

void BM_ParseShapeText(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "@define c" + std::to_string(i) + " #10203" + std::to_string(i % 10) + ";\n" + kIcon;
    for (auto _ : state) {
        wy::IconLibrary library;
        library.loadText(text, {24, 24});
        benchmark::DoNotOptimize(library.messages().size());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ParseShapeText)->Unit(benchmark::kMicrosecond);

// Argument: the layer (0 fill, 1 stroke, 2 even-odd fill); at 24 pixels.
void BM_RasterizeLayer(benchmark::State& state) {
    wy::IconLibrary library;
    library.loadText(kIcon, {24, 24});
    wy::IconLibrary::LayerBitmap bitmap;
    const int layer = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(library.rasterizeLayer("tool", layer, 24, 24, bitmap));
}
BENCHMARK(BM_RasterizeLayer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_RasterizeIcon24(benchmark::State& state) {
    wy::IconLibrary library;
    library.loadText(kIcon, {24, 24});
    wy::IconLibrary::LayerBitmap bitmap;
    for (auto _ : state)
        for (int layer = 0; layer < 3; ++layer)
            benchmark::DoNotOptimize(library.rasterizeLayer("tool", layer, 24, 24, bitmap));
}
BENCHMARK(BM_RasterizeIcon24)->Unit(benchmark::kMicrosecond);

void BM_CachedDrawIcon(benchmark::State& state) {
    wy::IconLibrary library;
    library.loadText(kIcon, {24, 24});
    wy::test::CountingRenderer renderer;
    wy::IconAtlas atlas(library);
    atlas.drawIcon(renderer, "tool", {0, 0, 24, 24}, {255, 255, 255, 255}); // the miss, outside the loop
    for (auto _ : state) atlas.drawIcon(renderer, "tool", {10, 10, 24, 24}, {255, 255, 255, 255});
    benchmark::DoNotOptimize(renderer.quads);
}
BENCHMARK(BM_CachedDrawIcon);

// Every draw at a size not seen before: three layers rasterized, packed and sent in one upload. A fresh
// atlas every 200 sizes keeps the page from filling up.
void BM_DrawIconAtNewSize(benchmark::State& state) {
    wy::IconLibrary library;
    library.loadText(kIcon, {24, 24});
    wy::test::CountingRenderer renderer;
    auto atlas = std::make_unique<wy::IconAtlas>(library);
    int size = 0;
    for (auto _ : state) {
        if (size == 200) {
            state.PauseTiming();
            atlas = std::make_unique<wy::IconAtlas>(library);
            size = 0;
            state.ResumeTiming();
        }
        atlas->drawIcon(renderer, "tool", {0, 0, 16 + size % 40, 16 + size / 40}, {255, 255, 255, 255});
        ++size;
    }
    benchmark::DoNotOptimize(renderer.uploads);
}
BENCHMARK(BM_DrawIconAtNewSize)->Unit(benchmark::kMicrosecond);

} // namespace
