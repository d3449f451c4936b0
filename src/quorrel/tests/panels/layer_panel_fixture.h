// The layer panel on the panel test kit, for the panel's, its actions' and its placement dialog's tests:
// a catalog of the panel's texts, a document with one trace layer, and helpers that add images, layers,
// wires and components and find rows, action buttons and the open dialog.
#pragma once

#include "dock_host.h"
#include "form_dialog.h"
#include "layer_panel.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"

#include "core/image.h"
#include "editor/elements.h"
#include "editor/history.h"
#include "wyui/push_button.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorrel_test {

inline constexpr const char* kLayerPanelCatalog = "color.azure,azure\n"
                                                  "color.cyan,cyan\n"
                                                  "color.orange,orange\n"
                                                  "common.apply,Apply\n"
                                                  "common.cancel,Cancel\n"
                                                  "layers.cannot_read,cannot read %1\n"
                                                  "layers.circuit,Circuit\n"
                                                  "layers.color_layer,Colour of layer %1\n"
                                                  "layers.color_named,Colour of %1\n"
                                                  "layers.image_count_many,%1 images\n"
                                                  "layers.image_count_one,%1 image\n"
                                                  "layers.no_images,No images\n"
                                                  "layers.opacity,Opacity\n"
                                                  "layers.properties,Placement of %1\n"
                                                  "layers.scale,Scale\n"
                                                  "layers.wire_many,%1 wires\n"
                                                  "layers.wire_one,%1 wire\n"
                                                  "panel.layers,Layers\n"
                                                  "popup.component_many,%1 components\n"
                                                  "popup.component_one,%1 component\n"
                                                  "status.layer_n,layer %1\n";

class LayerPanelFixture : public ::testing::Test {
protected:
    using LayerPanel = editor::LayerPanel;

    editor::Editor& ed() { return kit.ed(); }
    wy::ui::UiRoot& root() { return kit.ui().uiRoot(); }
    const std::vector<std::string>& events() const { return kit.driver.log.events; }
    const std::vector<std::string>& errors() const { return kit.driver.log.errors; }
    std::unique_ptr<LayerPanel> makePanel() { return std::make_unique<LayerPanel>(kit.ui(), ed(), host); }
    // An image of that size in memory, inserted at index 0.
    void addImage(const std::string& name, int width = 8, int height = 6) {
        ASSERT_NE(ed().addImageLayer(name, core::Image({width, height}, 0xff808080u), {0, 0}, 1.0f),
                  InvalidIndex);
    }
    std::vector<int> kinds() const {
        std::vector<int> out;
        for (const LayerPanel::Row& row : panel->rows) out.push_back(row.kind);
        return out;
    }
    std::vector<LayerPanel::Row*> rowsOf(int kind) {
        std::vector<LayerPanel::Row*> out;
        for (LayerPanel::Row& row : panel->rows)
            if (row.kind == kind) out.push_back(&row);
        return out;
    }
    // Two named layers, metal current, and the rows rebuilt for them.
    void metalAndPoly() {
        ed().trace_layers.clear();
        ed().addTraceLayer("metal", 0xff0080ffu);
        ed().addTraceLayer("poly", 0xffffff00u);
        ed().currentLayer = 0;
        if (panel) panel->rebuild();
    }
    // A wire of one segment on `layer` in the current context.
    void wireOn(std::uint32_t layer) {
        editor::Context& c = *ed().current;
        const std::uint32_t a = c.addVertex();
        const std::uint32_t b = c.addVertex();
        const std::uint32_t s = c.connectVertices(a, b);
        c.segments[s].layer = layer;
    }
    void componentOn(std::uint32_t layer) {
        editor::Context& c = *ed().current;
        const std::uint32_t k = c.addComponent(editor::ComponentType::Input, {0, 0}, 0, false);
        c.components[k].layer = layer;
    }
    // The action button with that icon.
    wy::ui::PushButton& action(const std::string& icon) {
        const auto& line = dynamic_cast<wy::ui::BoxLayout&>(*panel->actionsBox->children.at(0));
        for (const auto& child : line.children)
            if (auto* button = dynamic_cast<wy::ui::PushButton*>(child.get());
                button && button->iconName == icon)
                return *button;
        throw std::runtime_error("no action " + icon);
    }
    void press(const std::string& icon) { action(icon).clicked.emit(); }
    // The topmost window of the root as a form dialog; null when none.
    std::shared_ptr<editor::FormDialog> openDialog() {
        if (root().items.empty()) return nullptr;
        return std::dynamic_pointer_cast<editor::FormDialog>(root().items.back().widget);
    }
    std::vector<std::string> entryNames() {
        std::vector<std::string> out;
        const editor::History& history = ed().history;
        for (std::uint32_t i = 0; i < history.entries.size(); ++i) out.push_back(history.entryName(i));
        return out;
    }

    ScopedCatalog catalog{kLayerPanelCatalog};
    PanelKit kit;
    editor::DockHost host{kit.ui()};
    // A new document has one trace layer before the panel lists it.
    bool newDocument_ = (kit.ed().ensureTraceLayers(), true);
    std::unique_ptr<LayerPanel> panel = makePanel();
};

} // namespace quorrel_test
