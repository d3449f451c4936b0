// The panel test kit and the traced sample document.
#include "quorrel_test/panel_kit.h"

#include "core/image.h"
#include "editor/elements.h"
#include "editor/history.h"
#include "editor/record_delta.h"
#include "editor/selection_records.h"
#include "wyui/ui_root.h"

#include <stdexcept>
#include <utility>

namespace quorrel_test {

// Joins a UI runtime to a driven editor for panel tests, and fills an editor with a sample
// document. The editor only holds a raw pointer to the runtime, so the kit sets it after
// construction and clears it before destruction. makeTracedSample() builds in dependent steps:
// trace layers, image, components, wires, then a group and its linked copy, ending with selection
// steps. The drawing steps run through recorded(), so the sample also comes with a history, and
// the returned indices name its parts.
PanelKit::PanelKit(int framebufferWidth, int framebufferHeight) {
    skin.loadStyledSkin("", "");
    runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, renderer, skin, framebufferWidth,
                                                   framebufferHeight);
    ed().uiRuntime = runtime.get();
}

PanelKit::~PanelKit() {
    // Cleared before the reset, so the editor is never left pointing at a destroyed runtime.
    ed().uiRuntime = nullptr;
    runtime.reset();
}

// Stretches the root widget over the whole framebuffer from the origin.
void PanelKit::layout() {
    wy::ui::VBoxLayout& root = runtime->rootWidget();
    root.pos = {0, 0};
    root.resize({runtime->framebufferWidth(), runtime->framebufferHeight()});
}

namespace {

using editor::ComponentType;

// Packed with alpha in the top byte, then blue, green and red: 0xff0080ff has red 0xff, green 0x80
// and blue 0x00.
constexpr std::uint32_t kOrange = 0xff0080ffu; // (255, 128, 0)
constexpr std::uint32_t kCyan = 0xffffff00u;   // (0, 255, 255)
constexpr int kImageWidth = 64;
constexpr int kImageHeight = 48;

std::uint32_t pin(const editor::Context& c, std::uint32_t component, std::size_t k) {
    return c.components.at(component).connected.at(k);
}

std::uint32_t vertexAt(editor::Context& c, core::Vec2 p) {
    const std::uint32_t v = c.addVertex();
    c.vertices[v].pos = p;
    return v;
}

std::uint32_t component(editor::Context& c, ComponentType type, core::Vec2 p, const std::string& name = {}) {
    const std::uint32_t i = c.addComponent(type, p, 0, false);
    c.components[i].name = name;
    return i;
}

// scope_ lives until change() has returned, so all edits made in the callback happen under one
// record. The callers pass 0 for drawing in the root context and 1 for trace layers and group
// placements.
template <typename F>
void recorded(editor::Editor& ed, const char* name, int scope, F&& change) {
    editor::HistoryScope scope_(ed.history, std::make_unique<editor::RecordDelta>(name, scope));
    change();
}

} // namespace

TracedSample makeTracedSample(editor::Editor& ed) {
    TracedSample s;
    recorded(ed, "add trace layers", 1, [&] {
        ed.trace_layers.clear();
        s.metal = ed.addTraceLayer("metal", kOrange);
        s.poly = ed.addTraceLayer("poly", kCyan);
        ed.currentLayer = s.metal;
    });

    const std::string picture = ed.baseFolder + "die_top.png";
    // The picture has to be on disk before addImageLayer() is given its path. A failure throws, so
    // no test goes on with half a sample.
    if (!core::Image({kImageWidth, kImageHeight}, 0xff406080u).savePng(picture))
        throw std::runtime_error("cannot write " + picture);
    if (ed.addImageLayer(picture, {-40, -30}, 1.0f) != 0) throw std::runtime_error("die_top.png refused");
    // Index 0 is the new image only if the editor had no image layers before; the function does
    // not clear them as it does the trace layers.
    ed.imageLayers[0].alpha = 0.5f;

    editor::Context& root = *ed.current;
    recorded(ed, "draw inverter", 0, [&] {
        s.input = component(root, ComponentType::Input, {64, 64}, "a");
        s.nmos = component(root, ComponentType::Nmos, {160, 64});
        s.output = component(root, ComponentType::Output, {288, 64}, "y");
        s.pullup = component(root, ComponentType::VccR, {224, -32});
        s.gnd = component(root, ComponentType::Gnd, {160, 160});
    });
    recorded(ed, "wire inverter", 0, [&] {
        // nmos pins: 0 gate, 1 source, 2 drain.
        s.netA = vertexAt(root, {112, 64});
        root.connectVertices(pin(root, s.input, 0), s.netA);
        root.connectVertices(s.netA, pin(root, s.nmos, 0));
        // netY is the output junction: drain, output pin and pull-up are all wired to this vertex.
        s.netY = vertexAt(root, {224, 64});
        root.connectVertices(pin(root, s.nmos, 2), s.netY);
        root.connectVertices(s.netY, pin(root, s.output, 0));
        root.connectVertices(pin(root, s.pullup, 0), s.netY);
        root.connectVertices(pin(root, s.nmos, 1), pin(root, s.gnd, 0));
        const std::uint32_t first = vertexAt(root, {64, 224});
        // The middle vertex of a row of three that touches no component; despite the name it is no
        // segment index. Only the segment to its left is put on the poly layer, so the row has two
        // separately layered halves.
        s.looseWire = vertexAt(root, {128, 224});
        const std::uint32_t last = vertexAt(root, {192, 224});
        const std::uint32_t w = root.connectVertices(first, s.looseWire);
        root.segments[w].layer = s.poly;
        root.connectVertices(s.looseWire, last);
        root.setNetName(s.netA, "a");
        root.setNetName(s.netY, "y");
    });
    recorded(ed, "place buf", 1, [&] {
        // The position is the image's own plus half its size: -40 + 32 = -8 and -30 + 24 = -6.
        s.bufOverImage = root.addComponent(ComponentType::Group, {-8, -6}, 0, true);
        s.bufContext = root.components[s.bufOverImage].context_index;
        s.bufDefinition = root.components[s.bufOverImage].group_index;
        editor::Context& inside = *ed.contexts.at(s.bufContext);
        component(inside, ComponentType::Input, {0, 0}, "in");
        component(inside, ComponentType::Output, {64, 0}, "out");
        // Has to follow the Input and Output placed inside, from which the group gets its pins.
        if (!ed.rebuildGroupIo(root, s.bufOverImage)) throw std::runtime_error("buf has no pins");
        ed.group_defs.at(s.bufDefinition).name = "buf";
    });
    recorded(ed, "place buf again", 1, [&] {
        // bufContext and bufDefinition were read from the first placement and are not read again
        // for this copy.
        s.buf = root.duplicateLinked(s.bufOverImage, root);
        root.moveComponent(s.buf, {352, 160});
    });

    // Pushing a record does not select anything here, so each push is paired with the call that
    // makes the change, and comes before it. The three steps select the nmos, clear everything,
    // then select the output, which alone stays selected.
    ed.history.pushSelection(std::make_unique<editor::RecordSelection>(
        std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{s.nmos}, editor::RecordSelection::Select));
    root.selectComponents({s.nmos}, true);
    ed.history.pushSelection(std::make_unique<editor::RecordSelectAll>(false));
    root.verticesSelectAll(false);
    root.componentsSelectAll(false);
    ed.history.pushSelection(std::make_unique<editor::RecordSelection>(
        std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{s.output}, editor::RecordSelection::Select));
    root.selectComponents({s.output}, true);
    ed.history.mergeSelectionSteps();
    return s;
}

} // namespace quorrel_test
