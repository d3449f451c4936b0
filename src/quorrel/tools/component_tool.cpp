// The component tool's input and ghost.
#include "component_tool.h"

#include "editor.h"

#include "platform/key_codes.h"
#include "platform/render.h"

#include <array>

namespace editor {

namespace keys = input::keys;

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr unsigned kOutlineAndFill = 3; // the painter's pass bits: 1 outlines, 2 fills

struct PaletteEntry {
    ComponentType type;
    std::uint8_t baseRotation; // quarter turns
};

constexpr std::array<PaletteEntry, ComponentTool::paletteSize> kPalette{{
    {ComponentType::Pmos, 0},
    {ComponentType::Nmos, 0},
    {ComponentType::Vcc, 1},
    {ComponentType::VccR, 1},
    {ComponentType::Gnd, 3},
    {ComponentType::GndR, 3},
    {ComponentType::Input, 0},
    {ComponentType::Output, 2},
    {ComponentType::IO, 0},
    {ComponentType::Group, 0},
}};

} // namespace

ComponentTool::ComponentTool(Editor& editor) : ToolBase(editor) {}

const std::vector<ComponentType>& ComponentTool::palette() {
    static const std::vector<ComponentType> types = [] {
        std::vector<ComponentType> list;
        for (const PaletteEntry& e : kPalette) list.push_back(e.type);
        return list;
    }();
    return types;
}

std::uint8_t ComponentTool::baseRotation(std::uint32_t i) {
    return i < paletteSize ? kPalette[i].baseRotation : 0;
}

std::uint32_t ComponentTool::entry() const {
    return editor->paletteIndex % paletteSize;
}

std::uint8_t ComponentTool::placementTransfo() const {
    return static_cast<std::uint8_t>((baseRotation(entry()) + rotation) % 4);
}

void ComponentTool::update() {
    Editor& ed = *editor;
    input::Source& in = *ed.input;

    // One step per frame, whatever the wheel distance.
    const double wheel = in.wheel();
    if (wheel != 0.0) {
        if (in.keyDown(keys::Shift)) {
            const std::uint32_t step = wheel > 0.0 ? 1 : paletteSize - 1;
            ed.paletteIndex = (entry() + step) % paletteSize;
        } else {
            rotation = static_cast<std::uint8_t>((rotation + (wheel > 0.0 ? 1 : 3)) % 4);
        }
    }

    position = ed.snapToGrid(ed.cursor_pos);

    if (in.mousePressed(kRight)) {
        // The editor replaces this tool later in the same frame.
        ed.swapEditTool();
        return;
    }

    if (in.mousePressed(kLeft)) {
        const ComponentType type = kPalette[entry()].type;
        // A placed group brings a new definition and contents level, which only the workspace-wide
        // record takes back on undo.
        RecordedEdit edit(ed, "place component", type == ComponentType::Group ? 1 : 0);
        const std::uint32_t c = ed.addComponent(type, position, placementTransfo());
        Context& context = *ed.current;
        if (c < context.components.size() && context.components[c].valid())
            context.components[c].layer = ed.currentLayer;
    }
}

void ComponentTool::drawOverlay() {
    Editor& ed = *editor;
    render::setColor(ed.traceLayer(ed.currentLayer).color);
    const ComponentType type = kPalette[entry()].type;
    if (type == ComponentType::Group) {
        // What a placement's new definition looks like: one unit out on every side, nothing inside.
        GroupDef fresh;
        fresh.x1 = fresh.y1 = fresh.x2 = fresh.y2 = 1.0f;
        ed.painter.drawGroup(*ed.current, fresh, placementTransfo(), false, kOutlineAndFill, position);
        return;
    }
    const core::Vec2 at = (position + ed.pos) * ed.zoom;
    drawShape(ed.componentTable.shape(type, placementTransfo()), 0, kOutlineAndFill, at, ed.zoom * ed.unit);
}

} // namespace editor
