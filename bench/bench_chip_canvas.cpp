// The canvas frame on a real chip: the 6502 netlist beside the repository imported into a drawing once,
// then drawn into a target of the default window's size (1280 × 738) as the main loop draws it, each
// frame waited for: edit mode at the whole view and zoomed to one gate, simulate mode at the whole view
// after a step and zoomed in, and the first frame after an edit at the whole view. The net names are
// written with the program's face. Skipped with a message when the netlist is absent; needs a display
// (tools/bench.sh runs it under tools/run-with-display.sh).
#include "cpu6502_bus.h"
#include "quorrel_test/editor_driver.h"

#include "editor/netlist_import.h"
#include "gl_test/harness.h"
#include "morl/netlist/reader.h"
#include "platform/gpu.h"
#include "platform/key_codes.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"

#include <glad/gl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <streambuf>
#include <string>

namespace {

constexpr int kWidth = 1280; // the default window
constexpr int kHeight = 738;
constexpr float kFitMargin = 0.95f;
constexpr float kGateZoom = 1.0f;
constexpr int kSceneFontPixels = 16;

struct Chip {
    Chip() {
        std::string error;
        if (!gltest::openContext(&error)) {
            std::fprintf(stderr, "bench_chip_canvas: %s\n", error.c_str());
            std::exit(1);
        }
        const std::string path = morl_test::cpu6502NetlistPath(QUORREL_REPO_ROOT);
        const std::string text = morl_test::readWholeFile(path);
        if (text.empty()) {
            problem =
                "the 6502 netlist " + path +
                " is absent (it stays outside the project; QUORREL_CPU6502_NETLIST names another place)";
            return;
        }
        target = render::RenderTarget(kWidth, kHeight);
        driver = std::make_unique<quorrel_test::EditorDriver>();
        driver->viewport = {float(kWidth), float(kHeight)};
        driver->frame();
        editor::Editor& ed = driver->ed();
        editor::NetlistImportOptions options;
        // The 6502 has networks without series-parallel form; they are drawn as plain rows.
        options.allow_unstructured = true;
        options.select_placed = false;
        try {
            const editor::NetlistImportResult r =
                editor::importNetlist(*ed.current, morl::netlist::readText(text), options);
            if (!r.errors.empty()) problem = path + ": " + r.errors.front();
            std::fprintf(stderr, "bench_chip_canvas: %u devices in %u gates, %u unstructured\n", r.devices,
                         r.gates, r.unstructured);
            const editor::Context& ctx = *ed.current;
            std::fprintf(stderr, "bench_chip_canvas: %zu vertices, %zu wires, %zu components\n",
                         ctx.vertices.size(), ctx.segments.size(), ctx.components.size());
        } catch (const std::exception& e) {
            problem = path + ": " + e.what();
        }
        ed.sceneText.setRenderer(&renderer);
        if (!ed.sceneText.loadFreetype(std::string(QUORREL_REPO_ROOT) + "assets/ui_skin/Fonts/DejaVuSans.ttf",
                                       kSceneFontPixels, 1.0f))
            std::fprintf(stderr, "bench_chip_canvas: no scene font; net names are not drawn\n");
        bounds();
    }
    ~Chip() {
        if (driver) driver->ed().sceneText.setRenderer(nullptr);
    }

    editor::Editor& ed() { return driver->ed(); }

    void bounds() {
        const editor::Context& ctx = *ed().current;
        lo = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        hi = {-lo.x, -lo.y};
        for (const editor::Vertex& v : ctx.vertices) {
            if (v.invalid()) continue;
            lo = {std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y)};
            hi = {std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y)};
        }
        // The transistor nearest the middle, and a wire vertex to move for the edit.
        const core::Vec2 middle = (lo + hi) * 0.5f;
        float best = std::numeric_limits<float>::max();
        for (const editor::Component& c : ctx.components) {
            if (c.invalid() || c.type != editor::ComponentType::Nmos) continue;
            const core::Vec2 d = c.pos - middle;
            if (d.x * d.x + d.y * d.y < best) {
                best = d.x * d.x + d.y * d.y;
                gate = c.pos;
                if (!c.connected.empty()) edited = c.connected.front();
            }
        }
    }
    void showAll() {
        const float z = std::min(float(kWidth) / (hi.x - lo.x), float(kHeight) / (hi.y - lo.y)) * kFitMargin;
        ed().zoom = z;
        ed().pos = {float(kWidth) * 0.5f / z - (lo.x + hi.x) * 0.5f,
                    float(kHeight) * 0.5f / z - (lo.y + hi.y) * 0.5f};
    }
    void showGate() {
        ed().zoom = kGateZoom;
        ed().pos = {float(kWidth) * 0.5f / kGateZoom - gate.x, float(kHeight) * 0.5f / kGateZoom - gate.y};
    }
    // Simulation mode with its circuit built, after one step. The step's I/O state line goes to
    // standard error: standard output carries the report, which must stay JSON with
    // --benchmark_format=json.
    void simulate() {
        if (ed().simulationMode != 0) return;
        driver->tap(input::keys::F1);
        driver->frame();
        driver->tap(input::keys::Space);
        std::cout.flush();
        std::streambuf* const report = std::cout.rdbuf(std::cerr.rdbuf());
        driver->frame();
        std::cout.rdbuf(report);
    }
    void edit() {
        if (ed().simulationMode == 0) return;
        driver->tap(input::keys::F1);
        driver->frame();
    }

    std::string problem;
    render::RenderTarget target;
    uikit::WyuiRenderer renderer;
    std::unique_ptr<quorrel_test::EditorDriver> driver;
    core::Vec2 lo, hi, gate;
    std::uint32_t edited = 0;
};

Chip& chip() {
    static Chip c;
    return c;
}

void frame(Chip& c) {
    c.target.begin();
    render::clearWithColor(0);
    c.ed().render();
    render::flush();
    glFinish();
    c.target.end();
}

void runFrames(benchmark::State& state, void (Chip::*view)(), bool simulate) {
    Chip& c = chip();
    if (!c.problem.empty()) {
        state.SkipWithError(c.problem.c_str());
        return;
    }
    if (simulate)
        c.simulate();
    else
        c.edit();
    (c.*view)();
    c.ed().cursor_pos = {-1e9f, -1e9f}; // nothing hovered
    frame(c);                           // the wire batch and the glyphs are made before timing
    render::resetStats();
    for (auto _ : state) frame(c);
    const double n = double(state.iterations());
    state.counters["drawCalls/frame"] = benchmark::Counter(double(render::stats().drawCalls) / n);
    state.counters["flushes/frame"] = benchmark::Counter(double(render::stats().flushes) / n);
}

void BM_EditWholeView(benchmark::State& state) {
    runFrames(state, &Chip::showAll, false);
}
BENCHMARK(BM_EditWholeView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditOneGate(benchmark::State& state) {
    runFrames(state, &Chip::showGate, false);
}
BENCHMARK(BM_EditOneGate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimulateWholeView(benchmark::State& state) {
    runFrames(state, &Chip::showAll, true);
}
BENCHMARK(BM_SimulateWholeView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimulateOneGate(benchmark::State& state) {
    runFrames(state, &Chip::showGate, true);
}
BENCHMARK(BM_SimulateOneGate)->Unit(benchmark::kMillisecond)->UseRealTime();

// One wire vertex moves and the revision rises, as an edit command's would, before every frame.
void BM_FirstFrameAfterEditWholeView(benchmark::State& state) {
    Chip& c = chip();
    if (!c.problem.empty()) {
        state.SkipWithError(c.problem.c_str());
        return;
    }
    c.edit();
    c.showAll();
    c.ed().cursor_pos = {-1e9f, -1e9f};
    frame(c);
    editor::Context& ctx = *c.ed().current;
    float shift = 1.0f;
    for (auto _ : state) {
        ctx.vertices[c.edited].pos.y += shift;
        shift = -shift;
        ctx.bumpRevision();
        frame(c);
    }
    if (shift < 0.0f) {
        ctx.vertices[c.edited].pos.y += shift;
        ctx.bumpRevision();
    }
}
BENCHMARK(BM_FirstFrameAfterEditWholeView)->Unit(benchmark::kMillisecond)->UseRealTime();

// With QUORREL_CHIP_SCREENS set to a folder, writes the whole view in edit and simulate mode there as
// PNG files, for a person to look at; otherwise does nothing.
void BM_WriteWholeViewFrames(benchmark::State& state) {
    const char* dir = std::getenv("QUORREL_CHIP_SCREENS");
    Chip& c = chip();
    for (auto _ : state) {
        if (dir == nullptr || !c.problem.empty()) continue;
        for (const bool simulate : {false, true}) {
            if (simulate)
                c.simulate();
            else
                c.edit();
            c.showAll();
            c.ed().cursor_pos = {-1e9f, -1e9f};
            frame(c);
            const std::string path =
                std::string(dir) + (simulate ? "/ChipCanvas.simulate.png" : "/ChipCanvas.edit.png");
            if (!c.target.readPixels().savePng(path))
                std::fprintf(stderr, "could not write %s\n", path.c_str());
        }
    }
}
BENCHMARK(BM_WriteWholeViewFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
