// Components of a drawing level: adding one with its pin vertices, moving and removing it (with its
// group's contents and definition when it was their last placement), and the two type inversions.
#include "editor/context.h"

#include "editor/drawing_check.h"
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

// The live contexts reached from `start` through Group placements, `start` included (explicit stack:
// nesting depth is the user's to choose).
std::vector<bool> reachedFrom(const Workspace& ws, std::uint32_t start) {
    std::vector<bool> seen(ws.contexts.size(), false);
    if (start >= ws.contexts.size() || !ws.contexts[start]) return seen;
    std::vector<std::uint32_t> stack{start};
    seen[start] = true;
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        stack.pop_back();
        for (const Component& g : ws.contexts[i]->components) {
            const std::uint32_t child = g.context_index;
            if (g.invalid() || g.type != ComponentType::Group || child >= ws.contexts.size()) continue;
            if (seen[child] || !ws.contexts[child]) continue;
            seen[child] = true;
            stack.push_back(child);
        }
    }
    return seen;
}

// A level whose parent was freed takes the lowest other level still placing it as parent, and the root
// none, as a load repairs them: an edited drawing saves as it loads.
void adoptOrphans(Workspace& ws) {
    const auto live = [&](std::uint32_t i) { return i < ws.contexts.size() && ws.contexts[i]; };
    const std::vector<std::uint32_t> holder = lowestPlacingLevels(ws.contexts);
    for (std::uint32_t i = 0; i < ws.contexts.size(); ++i) {
        Context* level = ws.contexts[i].get();
        if (level && level->parent != InvalidIndex && !live(level->parent))
            level->parent = i == 0 ? InvalidIndex : holder[i];
    }
}

// Frees the contexts reachable only through placement n of `self` (nested contents included):
// whatever the order of edits, no context outlives the placements that lead to it. Returns the
// definitions those placements and the freed contents named, for freeUnplaced.
std::vector<std::uint32_t> freeContents(Workspace& ws, const Context& self, std::uint32_t n) {
    const Component& group = self.components[n];
    std::vector<std::uint32_t> definitions{group.group_index};
    // The candidates: everything below the placement, never the root nor the level this runs on (a
    // group placed inside its own contents).
    std::vector<bool> freed = reachedFrom(ws, group.context_index);
    if (freed.empty()) return definitions;
    freed[0] = false;
    if (self.index < freed.size()) freed[self.index] = false;
    // A candidate placed from outside the candidates (by another placement than this one) stays, with
    // everything below it.
    std::vector<std::uint32_t> kept;
    for (std::uint32_t i = 0; i < ws.contexts.size(); ++i) {
        if (!ws.contexts[i] || freed[i]) continue;
        const Context& holder = *ws.contexts[i];
        for (const Component& g : holder.components) {
            if (g.invalid() || g.type != ComponentType::Group || (&holder == &self && g._index == n))
                continue;
            if (g.context_index < freed.size() && freed[g.context_index]) kept.push_back(g.context_index);
        }
    }
    for (const std::uint32_t k : kept) {
        if (!freed[k]) continue;
        const std::vector<bool> below = reachedFrom(ws, k);
        for (std::size_t i = 0; i < below.size(); ++i)
            if (below[i]) freed[i] = false;
    }
    bool currentFreed = false;
    bool anyFreed = false;
    for (std::uint32_t i = 0; i < freed.size(); ++i) {
        if (!freed[i]) continue;
        for (const Component& g : ws.contexts[i]->components)
            if (g.valid() && g.type == ComponentType::Group) definitions.push_back(g.group_index);
        currentFreed = currentFreed || ws.contexts[i].get() == ws.current;
        ws.contexts[i].reset();
        anyFreed = true;
    }
    if (anyFreed) adoptOrphans(ws);
    // Whoever looked at a freed level now looks at the root.
    if (currentFreed) ws.setCurrentContext(0, {});
    return definitions;
}

// Frees each listed definition that no placement names any more, with its own thumbnail.
void freeUnplaced(Workspace& ws, const std::vector<std::uint32_t>& definitions) {
    for (const std::uint32_t gi : definitions) {
        if (gi >= ws.group_defs.size() || ws.countGroupDefPlacements(gi) != 0) continue;
        GroupDef& def = ws.group_defs[gi];
        if (def.thumb_lib == 0 && def.thumb < ws.thumbnails.size() &&
            ws.thumbnails[def.thumb].index != InvalidIndex) {
            ws.thumbnails[def.thumb] = Thumbnail{};
        }
        def = GroupDef{};
    }
    // Free slots at the end are not kept: a file cannot say they exist, so the drawing saves as it loads.
    while (!ws.group_defs.empty() && ws.group_defs.back().index == InvalidIndex) ws.group_defs.pop_back();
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

void Context::sharePin(std::uint32_t n, std::size_t pin, std::uint32_t v) {
    raiseRevision();
    Component& c = checkedComponent(components, n, "sharePin");
    if (pin >= c.connected.size()) {
        throw std::out_of_range("sharePin: pin " + std::to_string(pin) + " out of range (size " +
                                std::to_string(c.connected.size()) + ")");
    }
    checkPins(*this, c, "sharePin");
    if (v >= vertices.size()) {
        throw std::out_of_range("sharePin: vertex " + std::to_string(v) + " out of range (size " +
                                std::to_string(vertices.size()) + ")");
    }
    const std::uint32_t own = c.connected[pin];
    if (own == v) return;
    const NodeRef reference{n, c.type};
    vertices[v].connected.push_back(reference);
    c.connected[pin] = v;
    Vertex& left = vertices[own];
    left.removeReference(reference);
    if (left.connected.empty()) {
        left = Vertex{};
        noteFreedVertex(own);
    }
}

void Context::mapCopiedPins(std::uint32_t n, const std::vector<std::uint32_t>& oldPins,
                            std::map<std::uint32_t, std::uint32_t>& vertexMap) {
    const std::size_t count =
        std::min(oldPins.size(), checkedComponent(components, n, "mapCopiedPins").connected.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto [at, isNew] = vertexMap.try_emplace(oldPins[i], components[n].connected[i]);
        if (!isNew) sharePin(n, i, at->second);
    }
}

bool Context::removeComponent(std::uint32_t n) {
    return removeComponent(n, false);
}

bool Context::removeComponent(std::uint32_t n, bool keepUneditableWires) {
    raiseRevision();
    if (checkedComponent(components, n, "removeComponent").invalid()) return false;
    checkPins(*this, components[n], "removeComponent");
    const Component c = components[n];
    Workspace& ws = *workspace;

    std::vector<std::uint32_t> definitions;
    if (c.type == ComponentType::Group) definitions = freeContents(ws, *this, n);

    for (const std::uint32_t v : c.connected) vertices[v].removeReference({n, c.type});
    for (const std::uint32_t v : c.connected) {
        Vertex& pin = vertices[v];
        if (keepUneditableWires && pin.valid() && !pin.component() && holdsUneditableWire(pin)) {
            pin.selected_component = false;
            continue;
        }
        removeVertex(v);
    }
    components[n] = Component{};
    noteFreedComponent(n);
    freeUnplaced(ws, definitions);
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
