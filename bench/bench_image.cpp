// Benchmarks of the raster image: the preview resampling the canvas does for reference photographs.
#include "core/image.h"

#include <benchmark/benchmark.h>

namespace {

// A large die photograph stand-in: a deterministic pattern with varying alpha.
const core::Image& photograph() {
    static const core::Image image = [] {
        constexpr int kSide = 8192;
        core::Image made(core::SizeT<int>{kSide, kSide});
        std::uint32_t state = 12345;
        for (auto& p : made.pixels) {
            state = state * 1664525u + 1013904223u;
            p = state | 0x80000000u;
        }
        return made;
    }();
    return image;
}

void BM_ResampleLanczosPreview(benchmark::State& state) {
    const core::Image& source = photograph();
    const bool premultiplied = state.range(0) != 0;
    for (auto _ : state) {
        core::Image preview =
            source.resampled({128, 128}, core::ResampleFilter::Lanczos, premultiplied, 3.0f);
        benchmark::DoNotOptimize(preview.pixels.data());
    }
}
BENCHMARK(BM_ResampleLanczosPreview)->ArgName("premultiplied")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
