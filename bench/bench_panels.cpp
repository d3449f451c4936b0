// The net list and the history panel on long lists: 100,000 nets (200,000 vertices, 100,000 wires,
// one net in five named) and a history of 10,000 entries. Refreshing, the per-frame update with
// nothing changed and after a move that keeps the signature, a pointer move over the list, and the
// list's paint against a 100-row one. Widgets paint through the styled test skin into the recording
// renderer.
#include "dock_host.h"
#include "history_panel.h"
#include "net_list_panel.h"

#include "quorrel_test/panel_kit.h"

#include "editor/history.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kNets = 100000;
constexpr int kNamedEvery = 5;
constexpr int kHistoryEntries = 10000;

// Nets of two vertices and one wire each, one in five named.
void drawNets(editor::Context& c, int nets) {
    for (int i = 0; i < nets; ++i) {
        const std::uint32_t a = c.addVertex();
        const std::uint32_t b = c.addVertex();
        c.vertices[a].pos = {static_cast<float>(i % 1000) * 16.0f, static_cast<float>(i / 1000) * 16.0f};
        c.vertices[b].pos = c.vertices[a].pos + core::Vec2(8.0f, 0.0f);
        c.connectVertices(a, b);
        if (i % kNamedEvery == 0) c.vertices[a].name = "net_" + std::to_string(i);
    }
    c.bumpRevision();
}

struct NetScene {
    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    editor::NetListPanel panel{kit.ui(), kit.ed(), host};

    explicit NetScene(int nets) {
        drawNets(*kit.ed().current, nets);
        host.showPanel(panel.dock.get(), 1);
        panel.update(); // the first shown frame refreshes
        panel.update(); // and the next one remembers the revision
        // Not laid out in a window: the list gets its skin and size here.
        panel.list->setSkin(&kit.skin);
        panel.list->resize({400, 600});
    }
};

void BM_NetListRefresh(benchmark::State& state) {
    NetScene scene(kNets);
    for (auto _ : state) scene.panel.refresh();
}
BENCHMARK(BM_NetListRefresh)->Unit(benchmark::kMillisecond);

void BM_NetListUpdateUnchanged(benchmark::State& state) {
    NetScene scene(kNets);
    for (auto _ : state) scene.panel.update();
}
BENCHMARK(BM_NetListUpdateUnchanged);

void BM_NetListUpdateAfterMove(benchmark::State& state) {
    NetScene scene(kNets);
    editor::Context& c = *scene.kit.ed().current;
    const std::uint64_t ids = static_cast<std::uint64_t>(scene.panel.list->listModel->nextId);
    float x = 0.0f;
    for (auto _ : state) {
        c.vertices[7].pos.x = (x += 1.0f);
        c.bumpRevision();
        scene.panel.update();
    }
    if (static_cast<std::uint64_t>(scene.panel.list->listModel->nextId) != ids)
        state.SkipWithError("refreshed");
}
BENCHMARK(BM_NetListUpdateAfterMove)->Unit(benchmark::kMillisecond);

void BM_NetListPointerMove(benchmark::State& state) {
    NetScene scene(kNets);
    editor::HoverList& list = *scene.panel.list;
    const wy::Rect v = list.viewportRect();
    wy::ui::MouseEvent event;
    event.pos.x = v.x + 10;
    int step = 0;
    for (auto _ : state) {
        event.pos.y = v.y + (step++ % 20) * 13;
        list.mouseMove(event);
    }
}
BENCHMARK(BM_NetListPointerMove)->Unit(benchmark::kMicrosecond);

void BM_NetListPaint(benchmark::State& state) {
    NetScene scene(static_cast<int>(state.range(0)));
    editor::HoverList& list = *scene.panel.list;
    list.setCurrentRow(static_cast<int>(state.range(0)) / 2, true);
    for (auto _ : state) {
        scene.kit.renderer.calls.clear();
        list.render(scene.kit.renderer, {0, 0, 400, 600});
        benchmark::DoNotOptimize(scene.kit.renderer.calls.data());
    }
    state.counters["calls"] = static_cast<double>(scene.kit.renderer.calls.size());
}
BENCHMARK(BM_NetListPaint)->Arg(100)->Arg(kNets)->Unit(benchmark::kMicrosecond);

// A record that only names itself.
class Named : public editor::RecordBase {
public:
    explicit Named(std::string name) : name_(std::move(name)) {}
    void capture(editor::Document&) override {}
    void undo(editor::Document&) override {}
    void redo(editor::Document&) override {}
    std::string name() const override { return name_; }

private:
    std::string name_;
};

struct HistoryScene {
    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    editor::HistoryPanel panel{kit.ui(), kit.ed(), host};

    HistoryScene() {
        editor::History& history = kit.ed().history;
        static const char* const names[] = {"move", "select all", "wire", "add component",
                                            "delete selection"};
        for (int i = 0; i < kHistoryEntries; ++i) {
            history.entries.push_back({std::make_unique<Named>(names[i % 5])});
            if (i % 7 == 6) history.entries.back().joinedUndo = true;
        }
        history.position = kHistoryEntries / 2;
        panel.show();
    }
};

void BM_HistoryUpdateUnchanged(benchmark::State& state) {
    HistoryScene scene;
    for (auto _ : state) scene.panel.update();
}
BENCHMARK(BM_HistoryUpdateUnchanged)->Unit(benchmark::kMicrosecond);

void BM_HistoryRefresh(benchmark::State& state) {
    HistoryScene scene;
    for (auto _ : state) scene.panel.refresh();
}
BENCHMARK(BM_HistoryRefresh)->Unit(benchmark::kMillisecond);

} // namespace
