// Components of a drawing level: adding one with its pin vertices, moving and removing it (with its
// group's contents and definition when it was their last placement), and the two type inversions.
#include "editor/context.h"

#include "editor/workspace.h"

#include "core/contract.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace editor {

namespace {

void checkPins(const Context& context, const Component& c, const char* operation) {
    for (const std::uint32_t v : c.connected) {
        if (v >= context.vertices.size()) {
            throw std::out_of_range(std::string(operation) + ": pin vertex " + std::to_string(v) +
                                    " out of range (size " + std::to_string(context.vertices.size()) + ")");
        }
    }
}

Component& checkedComponent(std::vector<Component>& components, std::uint32_t n, const char* operation) {
    if (n >= components.size()) {
        throw std::out_of_range(std::string(operation) + ": component " + std::to_string(n) +
                                " out of range (size " + std::to_string(components.size()) + ")");
    }
    return components[n];
}

} // namespace

void Context::noteFreedComponent(std::uint32_t n) {
    if (trusted(componentHint_, revision, components.size())) {
        componentHint_.bound = std::max(componentHint_.bound, n + 1);
    }
}

std::uint32_t Context::addComponent(ComponentType type, core::Vec2 pos, std::uint8_t transfo, bool newGroup) {
    const bool hinted = trusted(componentHint_, revision, components.size());
    raiseRevision();
    // Looked up before a slot is taken, so a bad type or orientation leaves the level as it was.
    const ComponentShape& shape = workspace->componentTable.shape(type, transfo);

    // The highest free slot. Slots at or above the hint's bound are known to be taken.
    std::uint32_t slot = static_cast<std::uint32_t>(components.size());
    for (std::size_t i = hinted ? componentHint_.bound : components.size(); i > 0; --i) {
        if (components[i - 1].invalid()) {
            slot = static_cast<std::uint32_t>(i - 1);
            break;
        }
    }
    const bool appended = slot == components.size();
    if (appended) components.emplace_back();
    components[slot]._index = slot;
    componentHint_ = {revision, components.size(), appended ? 0u : slot};

    if (type != ComponentType::Group) {
        const float unit = workspace->unit;
        for (const ComponentPin& pin : shape.pins) {
            const std::uint32_t v = addVertex();
            vertices[v].pos = {pin.pos.x * unit + pos.x, pin.pos.y * unit + pos.y};
            vertices[v].connected.push_back({slot, type});
            components[slot].connected.push_back(v);
        }
    } else if (newGroup) {
        const std::uint32_t def = workspace->addGroupDef();
        GroupDef& d = workspace->group_defs[def];
        d.x1 = d.y1 = d.x2 = d.y2 = 1.0f;
        components[slot].group_index = def;
        components[slot].context_index = workspace->addContext(workspace->current->index);
    }

    Component& c = components[slot];
    c.type = type;
    c.pos = pos;
    c.transfo = transfo;
    CORE_POSTCONDITION(c._index != InvalidIndex);
    return slot;
}

void Context::moveComponent(std::uint32_t n, core::Vec2 pos) {
    raiseRevision();
    Component& c = checkedComponent(components, n, "moveComponent");
    if (c.invalid()) return;
    checkPins(*this, c, "moveComponent");
    const core::Vec2 d = pos - c.pos;
    c.pos = pos;
    for (const std::uint32_t v : c.connected) vertices[v].pos += d;
}

bool Context::removeComponent(std::uint32_t n) {
    raiseRevision();
    if (checkedComponent(components, n, "removeComponent").invalid()) return false;
    checkPins(*this, components[n], "removeComponent");
    const Component c = components[n];
    Workspace& ws = *workspace;

    if (c.type == ComponentType::Group) {
        // Its contents go with the last placement (this one is still counted). Never the root, nor the
        // level this runs on (a group placed inside its own contents).
        const std::uint32_t ci = c.context_index;
        if (ci != InvalidIndex && ci != 0 && ci < ws.contexts.size() && ws.contexts[ci] &&
            ws.contexts[ci].get() != this && ws.countPlacements(ci) <= 1) {
            const bool wasCurrent = ws.contexts[ci].get() == ws.current;
            ws.contexts[ci].reset();
            // Whoever looked at the freed level now looks at the root.
            if (wasCurrent) ws.setCurrentContext(0, {});
        }
        const std::uint32_t gi = c.group_index;
        if (gi != InvalidIndex && gi < ws.group_defs.size() && ws.countGroupDefPlacements(gi) <= 1) {
            GroupDef& def = ws.group_defs[gi];
            if (def.thumb_lib == 0 && def.thumb < ws.thumbnails.size() &&
                ws.thumbnails[def.thumb].index != InvalidIndex) {
                ws.thumbnails[def.thumb] = Thumbnail{};
            }
            def = GroupDef{};
        }
    }

    for (const std::uint32_t v : c.connected) vertices[v].removeReference({n, c.type});
    for (const std::uint32_t v : c.connected) removeVertex(v);
    components[n] = Component{};
    noteFreedComponent(n);
    return true;
}

namespace {

void invertSelected(Context& context, ComponentType a, ComponentType b) {
    for (std::uint32_t n = 0; n < context.components.size(); ++n) {
        Component& c = context.components[n];
        if (!c.selected || !context.isEditable(c)) continue;
        checkPins(context, c, "invert");
        const ComponentType old = c.type;
        ++context.workspace->unrevisedChanges;
        if (old == a) {
            c.type = b;
        } else if (old == b) {
            c.type = a;
        }
        // Every selected editable component's references move to the end, changed or not.
        for (const std::uint32_t v : c.connected) {
            context.vertices[v].removeReference({n, old});
            context.vertices[v].connected.push_back({n, c.type});
        }
    }
}

} // namespace

void Context::invertSelectedPowerLines() {
    invertSelected(*this, ComponentType::Gnd, ComponentType::Vcc);
}

void Context::invertSelectedTransistors() {
    invertSelected(*this, ComponentType::Nmos, ComponentType::Pmos);
}

} // namespace editor
