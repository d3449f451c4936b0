// Bitmap export of a drawing level of about 100k elements, and import of a 2048 × 2048 picture dense
// with transistors and wires.
#include "editor/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr float step = 16.0f; // the workspace's grid step: one exported pixel
constexpr int cellSize = 8;   // grid steps per cell on each side

// A grid of cells, each an Nmos at the cell's centre whose gate is wired to the cell's left edge, whose
// pin 2 runs up and right into the next cell's gate wire, and whose pin 1 runs down into the pin 2 of
// the cell below: 12 elements per cell (1 component, 6 vertices, 5 wires).
void addCells(editor::Context& ctx, int columns, int rows) {
    auto vertexAt = [&](int x, int y) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = core::Vec2{static_cast<float>(x), static_cast<float>(y)} * step;
        return v;
    };
    // The left-edge vertex of each cell and one past the last column; the top vertex above pin 2 of each
    // cell and one below the last row.
    std::vector<std::uint32_t> left(static_cast<std::size_t>((columns + 1) * rows));
    std::vector<std::uint32_t> top(static_cast<std::size_t>(columns * (rows + 1)));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c <= columns; ++c)
            left[r * (columns + 1) + c] = vertexAt(c * cellSize, r * cellSize + 4);
    }
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c) top[r * columns + c] = vertexAt(c * cellSize + 6, r * cellSize);
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int x = c * cellSize;
            const int y = r * cellSize;
            const std::uint32_t t = ctx.addComponent(editor::ComponentType::Nmos,
                                                     core::Vec2{x + 4.0f, y + 4.0f} * step, 0, false);
            const std::vector<std::uint32_t> pins = ctx.components[t].connected;
            const std::uint32_t corner = vertexAt(x + 8, y + 2);
            ctx.connectVertices(pins[0], left[r * (columns + 1) + c]);
            ctx.connectVertices(pins[2], corner);
            ctx.connectVertices(corner, left[r * (columns + 1) + c + 1]);
            ctx.connectVertices(top[r * columns + c], pins[2]);
            ctx.connectVertices(pins[1], top[(r + 1) * columns + c]);
        }
    }
}

std::size_t elementCount(const editor::Context& ctx) {
    return ctx.countVertices() + ctx.countSegments() + ctx.countComponents();
}

editor::Workspace& exportDrawing() {
    static editor::Workspace* ws = [] {
        auto* w = new editor::Workspace(QUORREL_REPO_ROOT);
        addCells(*w->current, 92, 92);
        return w;
    }();
    return *ws;
}

void BM_Export(benchmark::State& state) {
    const editor::Context& ctx = *exportDrawing().current;
    int width = 0;
    for (auto _ : state) {
        const core::Image picture = ctx.toBitmap();
        width = picture.width;
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.counters["elements"] = static_cast<double>(elementCount(ctx));
    state.counters["width"] = width;
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

// The export of 255 × 255 cells on a 2048 × 2048 black picture.
const core::Image& importPicture() {
    static const core::Image picture = [] {
        editor::Workspace ws(QUORREL_REPO_ROOT);
        addCells(*ws.current, 255, 255);
        const core::Image drawn = ws.current->toBitmap();
        core::Image result(core::SizeT<int>{2048, 2048});
        for (int r = 0; r < drawn.height && r < result.height; ++r) {
            for (int c = 0; c < drawn.width && c < result.width; ++c)
                result.setPixel(c, r, drawn.pixel(c, r, 0));
        }
        return result;
    }();
    return picture;
}

void BM_Import(benchmark::State& state) {
    const core::Image& picture = importPicture();
    std::size_t elements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<editor::Workspace>(QUORREL_REPO_ROOT);
        state.ResumeTiming();
        ws->current->fromBitmap(picture);
        state.PauseTiming();
        elements = elementCount(*ws->current);
        ws.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["pixels"] = static_cast<double>(picture.width) * picture.height;
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

} // namespace
