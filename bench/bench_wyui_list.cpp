// The list widget on long lists: a replacement of 100,000 items followed by one paint, the paint of a
// 100,000-row list against a 100-row one (only the visible rows may cost), and PageDown and a wheel
// notch on the long list. Painting goes through the styled skin into the recording renderer.
#include "wyui/item_view.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"
#include "wyui_test/recording_renderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Measures a list widget without a window: each benchmark builds its own scene, which fills, sizes
// and paints the list once before timing starts. The replacement and paint loops then draw again
// on every iteration, while the key and wheel loops time input handling alone and read the scroll
// offset afterwards.
constexpr int kLongList = 100000;

// Contents depend only on the index, so runs compare: row 0 is a "folder" with a true flag, row 5
// a "file" with a false one.
std::vector<wy::ui::ListModel::Item> makeItems(int n) {
    std::vector<wy::ui::ListModel::Item> items;
    items.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        items.push_back({"entry_" + std::to_string(i) + ".txt", i % 7 == 0 ? "folder" : "file", i % 13 != 5});
    return items;
}

// The list is given a raw pointer to the skin, so the skin is declared first and destroyed last.
struct Scene {
    wy::ui::Skin skin;
    std::shared_ptr<wy::ui::ListWidget> list = std::make_shared<wy::ui::ListWidget>();
    wy::test::RecordingRenderer renderer;

    explicit Scene(int rows) {
        skin.loadStyledSkin("", "");
        list->setSkin(&skin);
        list->listModel->setItems(makeItems(rows));
        list->resize({400, 600});
        list->setCurrentRow(rows / 2, true);
        paint();
    }
    void paint() {
        // Without this the recorded calls would pile up from one iteration to the next.
        renderer.calls.clear();
        list->render(renderer, {0, 0, 400, 600});
    }
};

void BM_SetItemsThenPaint(benchmark::State& state) {
    Scene scene(10);
    for (auto _ : state) {
        // Building 100,000 strings stays off the clock; the vector is moved from below, so each
        // iteration needs a fresh one.
        state.PauseTiming();
        std::vector<wy::ui::ListModel::Item> items = makeItems(kLongList);
        state.ResumeTiming();
        scene.list->listModel->setItems(std::move(items));
        scene.paint();
        benchmark::DoNotOptimize(scene.renderer.calls.data());
    }
}
BENCHMARK(BM_SetItemsThenPaint)->Unit(benchmark::kMillisecond);

void BM_Paint(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.paint();
        benchmark::DoNotOptimize(scene.renderer.calls.data());
    }
}
BENCHMARK(BM_Paint)->Arg(100)->Arg(kLongList)->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state) {
    Scene scene(kLongList);
    scene.list->setCurrentRow(0, true);
    for (auto _ : state) {
        // At row 99,999 PageDown would have nowhere to go, so Home is pressed first, inside the
        // timed loop.
        if (scene.list->currentRow >= kLongList - 1)
            scene.list->keyPress({wy::ui::Key::Home, false, false, false});
        scene.list->keyPress({wy::ui::Key::PageDown, false, false, false});
        benchmark::DoNotOptimize(scene.list->scrollY);
    }
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

void BM_WheelNotch(benchmark::State& state) {
    Scene scene(kLongList);
    wy::ui::MouseEvent e;
    e.pos = {50, 50};
    float dy = -1.0f;
    for (auto _ : state) {
        e.wheelDelta = dy;
        // An unhandled notch flips the direction, from -1 to 1 or back, for the next iteration.
        if (!scene.list->wheel(e)) dy = -dy;
        benchmark::DoNotOptimize(scene.list->scrollY);
    }
}
BENCHMARK(BM_WheelNotch)->Unit(benchmark::kMicrosecond);

} // namespace
