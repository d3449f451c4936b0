// Whole toolkit frames: 5,000 leaf widgets in nested box and grid layouts rendered into the recording
// renderer, every frame from scratch and after one leaf asked for a new layout; pointer moves over a
// dock area of 20 panes, as the input layer delivers them; and a dock layout string written and read back.
#include "wyui/box_layout.h"
#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"
#include "wyui/grid_layout.h"
#include "wyui/renderer.h"
#include "wyui/ui_root.h"
#include "wyui_test/recording_renderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 50;
constexpr int kGridsPerRow = 2;
constexpr int kGridRows = 5;
constexpr int kGridColumns = 10; // 50 × 2 × 5 × 10 = 5,000 leaves

// A leaf that paints one rectangle; the test probes log every call, which would be measured instead.
class Leaf : public wy::ui::Widget {
public:
    void paint(wy::IRenderer& renderer) override {
        renderer.fillRect(0xff336699u, static_cast<float>(pos.x), static_cast<float>(pos.y),
                          static_cast<float>(size.width), static_cast<float>(size.height));
    }
};

struct Scene {
    wy::ui::UiRoot ui;
    std::vector<std::shared_ptr<Leaf>> leaves;
    wy::test::RecordingRenderer renderer;

    Scene() {
        auto column = std::make_shared<wy::ui::VBoxLayout>();
        for (int r = 0; r < kRows; ++r) {
            auto row = std::make_shared<wy::ui::HBoxLayout>();
            for (int g = 0; g < kGridsPerRow; ++g) {
                auto grid = std::make_shared<wy::ui::GridLayout>();
                for (int i = 0; i < kGridRows; ++i)
                    for (int j = 0; j < kGridColumns; ++j) {
                        auto leaf = std::make_shared<Leaf>();
                        leaf->preferredSize = {8, 4};
                        leaves.push_back(leaf);
                        grid->addWidget(leaf, i, j);
                    }
                row->addWidget(grid);
            }
            column->addWidget(row);
        }
        ui.setRoot(column);
        ui.setSize(1920, 4000); // tall enough that every leaf is painted
        ui.clearWholeTarget = true;
        frame();
    }

    // The leaves the last frame painted.
    std::size_t painted() const { return renderer.only("fillRect").size(); }

    bool frame() {
        renderer.calls.clear(); // keeps its capacity: the log costs the same every frame
        renderer.storeLog->clear();
        return ui.render(renderer);
    }
};

void BM_RenderWholeFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.frame());
    state.counters["leaves"] = static_cast<double>(scene.leaves.size());
    state.counters["fills"] = static_cast<double>(scene.painted());
}
BENCHMARK(BM_RenderWholeFrame)->Unit(benchmark::kMillisecond);

void BM_FrameAfterOneLeafInvalidated(benchmark::State& state) {
    Scene scene;
    std::size_t next = 0;
    for (auto _ : state) {
        scene.leaves[next]->invalidateLayout();
        next = (next + 997) % scene.leaves.size();
        benchmark::DoNotOptimize(scene.frame());
    }
}
BENCHMARK(BM_FrameAfterOneLeafInvalidated)->Unit(benchmark::kMillisecond);

// 10,000 pointer moves over a dock area of 20 panes (four columns of five), each as the input layer
// delivers it: the root's hover update, then the area's own move handling.
void BM_PointerMovesOverDockArea(benchmark::State& state) {
    constexpr int kColumns = 4, kPanesPerColumn = 5, kMoves = 10000;
    wy::ui::UiRoot ui;
    auto area = std::make_shared<wy::ui::DockArea>();
    ui.setRoot(area);
    ui.setSize(1600, 1000);
    std::vector<std::shared_ptr<wy::ui::DockWidget>> columnTops;
    for (int c = 0; c < kColumns; ++c) {
        auto top = std::make_shared<wy::ui::DockWidget>("dock" + std::to_string(c * kPanesPerColumn));
        area->addDock(top, wy::ui::DockSide::Right);
        columnTops.push_back(top);
    }
    for (int c = 0; c < kColumns; ++c)
        for (int p = 1; p < kPanesPerColumn; ++p) {
            auto dock =
                std::make_shared<wy::ui::DockWidget>("dock" + std::to_string(c * kPanesPerColumn + p));
            area->tabifyDock(dock, wy::ui::DockSide::Bottom, columnTops[static_cast<std::size_t>(c)].get());
        }
    ui.updateLayout();
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) {
            wy::ui::MouseEvent move;
            move.pos = {(i * 37) % 1600, (i * 53) % 1000};
            ui.updateHover(move.pos);
            area->mouseMove(move);
        }
        ui.dirtyRects.clear(); // the frame that would follow
        ui.dirtyBounds = {};
    }
    state.counters["moves"] = kMoves;
}
BENCHMARK(BM_PointerMovesOverDockArea)->Unit(benchmark::kMillisecond);

// saveState then restoreState of 200 registered docks in 20 panes of 10 tabs (four columns of five panes).
void BM_DockLayoutRoundTrip(benchmark::State& state) {
    constexpr int kColumns = 4, kPanesPerColumn = 5, kTabsPerPane = 10;
    wy::ui::UiRoot ui;
    auto area = std::make_shared<wy::ui::DockArea>();
    ui.setRoot(area);
    ui.setSize(1600, 1000);
    int next = 0;
    const auto make = [&next] {
        return std::make_shared<wy::ui::DockWidget>("dock" + std::to_string(next++));
    };
    std::vector<std::shared_ptr<wy::ui::DockWidget>> columnTops;
    for (int c = 0; c < kColumns; ++c) {
        columnTops.push_back(make());
        area->addDock(columnTops.back(), wy::ui::DockSide::Right);
    }
    for (int c = 0; c < kColumns; ++c) {
        std::vector<std::shared_ptr<wy::ui::DockWidget>> paneFirsts = {
            columnTops[static_cast<std::size_t>(c)]};
        for (int p = 1; p < kPanesPerColumn; ++p) {
            paneFirsts.push_back(make());
            area->tabifyDock(paneFirsts.back(), wy::ui::DockSide::Bottom, paneFirsts.front().get());
        }
        for (const auto& first : paneFirsts)
            for (int t = 1; t < kTabsPerPane; ++t) area->tabifyDock(make(), first.get());
    }
    ui.updateLayout();
    for (auto _ : state) {
        const std::string text = area->saveState();
        if (!area->restoreState(text)) state.SkipWithError("the written text was rejected");
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["docks"] = static_cast<double>(area->docks().size());
}
BENCHMARK(BM_DockLayoutRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
