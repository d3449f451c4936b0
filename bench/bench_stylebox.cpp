// The styled-box cache: a cached box draw (one lookup and a nine-patch of nine quads) and the cost of
// rasterising a box and an outer shadow on a miss, up to the capped blur.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "wyui/style_box_cache.h"
#include "wyui_test/counting_renderer.h"

namespace {

wy::ui::StateStyle buttonStyle() {
    wy::ui::StateStyle s;
    s.background = s.background2 = {49, 54, 59, 255};
    s.borderColor = {0, 230, 118, 255};
    s.borderWidth = 1;
    s.radiusTopLeft = s.radiusTopRight = s.radiusBottomRight = s.radiusBottomLeft = 4;
    return s;
}

void BM_CachedDrawBox(benchmark::State& state) {
    wy::test::CountingRenderer renderer;
    wy::ui::StyleBoxCache cache(2.0f);
    const wy::ui::StateStyle style = buttonStyle();
    cache.drawBox(renderer, style, 10, 10, 100, 30); // the miss, outside the loop
    for (auto _ : state) cache.drawBox(renderer, style, 10, 10, 100, 30);
    benchmark::DoNotOptimize(renderer.quads);
}
BENCHMARK(BM_CachedDrawBox);

void BM_RasterizeBox(benchmark::State& state) {
    wy::test::CountingRenderer renderer;
    wy::ui::StyleBoxCache cache(2.0f);
    const wy::ui::StateStyle style = buttonStyle();
    for (auto _ : state) benchmark::DoNotOptimize(cache.rasterizeBox(renderer, style, 0, 15));
}
BENCHMARK(BM_RasterizeBox)->Unit(benchmark::kMicrosecond);

// Arguments: the blur in style units and the scale in tenths.
void BM_RasterizeBoxShadow(benchmark::State& state) {
    wy::test::CountingRenderer renderer;
    wy::ui::StyleBoxCache cache(static_cast<float>(state.range(1)) / 10.0f);
    wy::ui::StateStyle style = buttonStyle();
    style.boxShadow = {true, 0, 2, static_cast<std::int32_t>(state.range(0)), {0, 0, 0, 96}};
    for (auto _ : state) benchmark::DoNotOptimize(cache.rasterizeBoxShadow(renderer, style));
}
BENCHMARK(BM_RasterizeBoxShadow)
    ->Args({8, 10})
    ->Args({8, 20})
    ->Args({256, 10})
    ->Unit(benchmark::kMicrosecond);

} // namespace
