// The toolkit's whole frame through the program's runtime: 400 widgets (buttons, labels, line edits and
// check boxes in nested boxes) at 1280 × 720, every frame cleared and repainted in full as the program
// does, on the GL context of the test harness's hidden window (tools/bench.sh gives it a display). Also
// one 24-pixel, three-layer icon rasterised.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/input_router.h"
#include "platform/render.h"
#include "uikit/wyui_runtime.h"
#include "wyui/box_layout.h"
#include "wyui/check_box.h"
#include "wyui/icon_library.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"

#include <glad/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kColumns = 5;
constexpr int kGroupsPerColumn = 4;
constexpr int kRowsPerGroup = 5;
// A button, a label, a line edit and a check box per row.
constexpr int kWidgetsPerRow = 4;
constexpr int kWidgets = kColumns * kGroupsPerColumn * kRowsPerGroup * kWidgetsPerRow;
static_assert(kWidgets == 400);

struct Scene {
    Scene() {
        std::string error;
        if (!gltest::openContext(&error)) {
            std::fprintf(stderr, "bench_ui_frame: %s\n", error.c_str());
            std::exit(1);
        }
        // The runtime reads its assets from the installation directory.
        std::filesystem::current_path(QUORREL_REPO_ROOT);
        runtime = std::make_unique<uikit::WyuiRuntime>(router, kWidth, kHeight,
                                                       "assets/ui_skin/Fonts/DejaVuSans.ttf", 16, 1.0f);
        if (!runtime->skinFontLoaded() || !runtime->freetypeLoaded()) {
            std::fprintf(stderr, "bench_ui_frame: the shipped fonts did not load\n");
            std::exit(1);
        }
        auto columns = std::make_shared<wy::ui::HBoxLayout>();
        int n = 0;
        for (int c = 0; c < kColumns; ++c) {
            auto column = std::make_shared<wy::ui::VBoxLayout>();
            for (int g = 0; g < kGroupsPerColumn; ++g) {
                auto group = std::make_shared<wy::ui::VBoxLayout>();
                for (int r = 0; r < kRowsPerGroup; ++r, ++n) {
                    auto row = std::make_shared<wy::ui::HBoxLayout>();
                    row->addWidget(std::make_shared<wy::ui::PushButton>("Run " + std::to_string(n)));
                    row->addWidget(std::make_shared<wy::ui::Label>("net" + std::to_string(n)));
                    auto edit = std::make_shared<wy::ui::LineEdit>();
                    edit->setText("vcc_" + std::to_string(n));
                    row->addWidget(edit, 1);
                    row->addWidget(std::make_shared<wy::ui::CheckBox>("on"));
                    group->addWidget(row);
                }
                column->addWidget(group);
            }
            column->addStretch(1);
            columns->addWidget(column, 1);
        }
        runtime->rootWidget().addWidget(columns, 1);
        screen = render::RenderTarget(kWidth, kHeight);
        if (screen.empty()) {
            std::fprintf(stderr, "bench_ui_frame: no %d x %d render target\n", kWidth, kHeight);
            std::exit(1);
        }
        runtime->uiRoot().targetFramebuffer = screen.framebuffer();
    }
    input::Router router;
    std::unique_ptr<uikit::WyuiRuntime> runtime;
    render::RenderTarget screen;
};

Scene& scene() {
    static Scene s;
    return s;
}

void runFrames(benchmark::State& state, bool finish) {
    Scene& s = scene();
    s.runtime->render(); // lays out, rasterises the glyphs and boxes, sizes the buffers
    render::resetStats();
    std::int64_t painted = 0;
    for (auto _ : state) {
        painted += s.runtime->render() ? 1 : 0;
        if (finish) glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    state.counters["widgets"] = kWidgets;
    state.counters["painted"] = benchmark::Counter(double(painted) / double(state.iterations()));
    state.counters["streamBufferBytes"] = double(render::probe::streamBufferBytes());
    state.counters["vertices/frame"] =
        benchmark::Counter(double(render::stats().vertices) / double(state.iterations()));
    state.counters["drawCalls/frame"] =
        benchmark::Counter(double(render::stats().drawCalls) / double(state.iterations()));
}

// CPU time to build and submit one frame.
void BM_UiFrame(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMillisecond);

// The same frame waited for on the GPU (llvmpipe rasterises on the CPU): what a frame costs on screen.
void BM_UiFrameFinish(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_UiFrameFinish)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 24-pixel icon of three layers (a filled body, a round stroke, an even-odd ring) rasterised.
void BM_Icon24Px3Layers(benchmark::State& state) {
    wy::IconLibrary library;
    library.loadText("icon tool {\n"
                     "  layer: fill currentColor opacity 0.6; shape: round-rect 3 3 18 18 3;\n"
                     "  layer: stroke 2 round #ffffff; path: M 6 16 L 10 8 C 12 4 16 4 18 8 Q 19 11 17 14;\n"
                     "  layer: fill #00e676 rule evenodd; shape: circle 12 12 5; shape: circle 12 12 3;\n"
                     "}\n",
                     {24, 24});
    wy::IconLibrary::LayerBitmap bitmap;
    for (auto _ : state)
        for (int layer = 0; layer < 3; ++layer)
            benchmark::DoNotOptimize(library.rasterizeLayer("tool", layer, 24, 24, bitmap));
}
BENCHMARK(BM_Icon24Px3Layers)->Unit(benchmark::kMicrosecond);

} // namespace
