// Fuzz target: the dock layout string reader on any text, over an area with the docks "a", "b" and "c"
// (c may not float) and a central widget under a UI root. A rejected text leaves the written state
// unchanged; an accepted one survives its own round trip with the same tree and floating windows.
#include "fuzz_support.h"

#include "wyui/dock_area.h"
#include "wyui/dock_float_window.h"
#include "wyui/dock_widget.h"
#include "wyui/ui_root.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using wy::ui::DockArea;
using wy::ui::DockNode;

// A weight as the writer prints it and the reader takes it back.
float writtenRatio(const DockNode& split, std::size_t i) {
    float sum = 0.0f;
    for (const float w : split.weights) sum += std::isfinite(w) && w > 0.0f ? w : 0.0f;
    if (!(sum > 0.0f)) sum = static_cast<float>(split.children.size());
    const float w = split.weights[i];
    return (std::isfinite(w) && w > 0.0f ? w : 0.0f) / sum;
}

// The second tree was read from the text the first wrote: same kinds, orientations, docks, current
// tabs and parents; each weight the first's written ratio (0.01 for a ratio written as 0).
void checkSameTree(const DockNode& first, const DockNode& second, const DockNode* parent) {
    fuzz::check(second.parent == parent, "a wrong parent after the round trip");
    fuzz::check(first.kind == second.kind, "another node kind after the round trip");
    if (first.kind == DockNode::Tabs) {
        fuzz::check(first.docks == second.docks, "other docks after the round trip");
        fuzz::check(first.current == second.current, "another current tab after the round trip");
        return;
    }
    if (first.kind != DockNode::Split) return;
    fuzz::check((first.orientation != 0) == (second.orientation != 0),
                "another orientation after the round trip");
    fuzz::check(first.children.size() == second.children.size(), "another child count after the round trip");
    fuzz::check(second.weights.size() == second.children.size(), "weights do not match children");
    for (std::size_t i = 0; i < first.children.size(); ++i) {
        const float ratio = writtenRatio(first, i);
        const float expected = ratio < 0.000005f ? 0.01f : ratio;
        fuzz::check(std::fabs(second.weights[i] - expected) <= 1e-4f, "a ratio changed in the round trip");
        checkSameTree(*first.children[i], *second.children[i], &second);
    }
}

struct Floating {
    wy::ui::DockWidget* dock;
    wy::Rect geometry;
};

std::vector<Floating> floatingOf(const DockArea& area) {
    std::vector<Floating> out;
    for (const auto& w : area.floatWindows)
        out.push_back({w->dock, {w->pos.x, w->pos.y, w->size.width, w->size.height}});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text(data, size));

    wy::ui::UiRoot ui;
    auto area = std::make_shared<DockArea>();
    ui.setRoot(area);
    ui.setSize(800, 600);
    auto a = std::make_shared<wy::ui::DockWidget>("a");
    auto b = std::make_shared<wy::ui::DockWidget>("b");
    auto c = std::make_shared<wy::ui::DockWidget>("c");
    c->floatable = false;
    area->addDock(a, wy::ui::DockSide::Left);
    area->tabifyDock(b, a.get());
    area->addDock(c, wy::ui::DockSide::Bottom);
    area->setCentralWidget(std::make_shared<wy::ui::Widget>());
    area->floatDock(b.get(), {40, 30}, {200, 100});
    ui.updateLayout();

    const std::string before = area->saveState();
    int signals = 0;
    area->layoutChanged.connect([&signals] { ++signals; });
    area->currentDockChanged.connect([&signals](wy::ui::DockWidget*) { ++signals; });
    for (const auto& d : {a, b, c}) {
        d->visibilityChanged.connect([&signals](bool) { ++signals; });
        d->floatingChanged.connect([&signals](bool) { ++signals; });
    }

    if (!area->restoreState(text)) {
        fuzz::check(!area->lastRestoreError().empty(), "a rejection without a reason");
        fuzz::check(area->lastRestoreError().rfind("offset ", 0) == 0, "a reason without its offset");
        fuzz::check(area->saveState() == before, "a rejected text changed the arrangement");
        fuzz::check(signals == 0, "a rejected text emitted a signal");
        return 0;
    }
    ui.updateLayout();

    const std::string first = area->saveState();
    const std::unique_ptr<DockNode> firstTree = std::move(area->root);
    area->root = DockArea::makeTabPane(nullptr); // a stand-in while the first tree is compared
    const std::vector<Floating> firstFloating = floatingOf(*area);
    area->centralNode = nullptr;
    area->resetLayout();

    fuzz::check(area->restoreState(first), "the written text was rejected");
    ui.updateLayout();
    checkSameTree(*firstTree, *area->root, nullptr);
    const std::vector<Floating> second = floatingOf(*area);
    fuzz::check(second.size() == firstFloating.size(), "another number of floating windows");
    for (std::size_t i = 0; i < second.size(); ++i) {
        fuzz::check(second[i].dock == firstFloating[i].dock, "another floating dock");
        fuzz::check(second[i].geometry == firstFloating[i].geometry, "another floating geometry");
    }
    fuzz::check(area->saveState().rfind("wyui.dock/1;", 0) == 0, "a text without the prefix");
    return 0;
}
