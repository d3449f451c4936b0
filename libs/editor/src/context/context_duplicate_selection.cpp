// Copies inside the drawing: the selection snapshot, duplicating the selection, linked and
// independent duplicates of a component, cloning group definitions and contents, and dissolving
// selected corner vertices of wires.
#include "editor/context.h"

#include "editor/mapped_indexes.h"
#include "editor/workspace.h"

#include "checked_access.h"

#include "core/contract.h"

#include <algorithm>
#include <stdexcept>

namespace editor {

namespace {

constexpr const char* invalidContextSource = "Context::cloneContext: invalid source";

bool layerEditable(const TraceLayer& layer) {
    return layer.visible && !layer.locked;
}

// The contents of a placement, as a clone needs it: an index past the table throws
// std::out_of_range, an empty slot std::runtime_error.
Context& placedContext(Workspace& ws, std::uint32_t contextIndex) {
    const auto& slot = checkedAt(ws.contexts, contextIndex, "cloneContext: context");
    if (!slot) throw std::runtime_error(invalidContextSource);
    return *slot;
}

// Throws as a clone of context `root` would, before anything is added: for a nested placement of a
// missing context, and for one that leads back to a level already on the way down, which would be
// cloned without end. Depth-first with colours, so a level placed many times is walked once.
void checkCloneable(Workspace& ws, std::uint32_t root) {
    enum : std::uint8_t { unseen, onPath, done };
    std::vector<std::uint8_t> state(ws.contexts.size(), unseen);
    struct Frame {
        std::uint32_t context;
        std::size_t next; // the component to look at next
    };
    placedContext(ws, root);
    std::vector<Frame> stack{{root, 0}};
    state[root] = onPath;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const std::vector<Component>& components = ws.contexts[top.context]->components;
        if (top.next == components.size()) {
            state[top.context] = done;
            stack.pop_back();
            continue;
        }
        const Component& c = components[top.next++];
        if (c.invalid() || c.type != ComponentType::Group) continue;
        placedContext(ws, c.context_index);
        if (state[c.context_index] == onPath) throw std::runtime_error(invalidContextSource);
        if (state[c.context_index] == done) continue;
        state[c.context_index] = onPath;
        stack.push_back({c.context_index, 0}); // `top` dies here
    }
}

// The definition a clone copies: InvalidIndex throws std::runtime_error, an index past the table
// std::out_of_range.
void checkGroupSource(const Workspace& ws, std::uint32_t d) {
    if (d == InvalidIndex) throw std::runtime_error("Context::cloneGroup: invalid source");
    checkedAt(ws.group_defs, d, "cloneGroup: group definition");
}

// Every pin vertex of a placement being duplicated must be a live slot.
void checkPinSlots(const Context& context, const Component& c) {
    for (const std::uint32_t v : c.connected) {
        const Vertex& vtx1 = checkedAt(context.vertices, v, "duplicate: pin vertex");
        CORE_ASSERTION(!vtx1.invalid());
    }
}

// Everything a copy of component c reads, checked before the first addition: its pin indices, and
// for a placement, which becomes a new cell, its contents, definition and pin slots.
void checkCopySource(const Context& context, const Component& c) {
    if (c.type != ComponentType::Group) {
        for (const std::uint32_t v : c.connected) checkedAt(context.vertices, v, "duplicate: pin vertex");
        return;
    }
    checkCloneable(*context.workspace, c.context_index);
    checkGroupSource(*context.workspace, c.group_index);
    checkPinSlots(context, c);
}

// The deep copy of an already checked context under parent.
std::uint32_t cloneChecked(Workspace& ws, std::uint32_t source, std::uint32_t parent) {
    const std::uint32_t n = ws.addContext(parent);
    Context* copy = ws.contexts[n].get();
    CORE_ASSERTION(copy);
    const Context& from = *ws.contexts[source];
    copy->vertices = from.vertices;
    copy->segments = from.segments;
    copy->components = from.components;
    for (Component& c : copy->components) {
        if (c.invalid() || c.type != ComponentType::Group) continue;
        // `copy` stays valid while the table grows: the table holds owning pointers.
        c.context_index = cloneChecked(ws, c.context_index, n);
    }
    return n;
}

// Gives new placement n of target one new pin vertex per source pin, each holding (n, Group).
void copyPlacementPins(const std::vector<std::uint32_t>& sourcePins, Context& target, std::uint32_t n) {
    for (std::size_t i = 0; i < sourcePins.size(); ++i) {
        const std::uint32_t w = target.addVertex();
        target.vertices[w].connected.push_back({n, ComponentType::Group});
        target.components[n].connected.push_back(w);
    }
}

// Component c of source copied into target: type, place, orientation, colour, layer and source pin,
// not the name; a placement becomes a new cell with its own pins. Records c -> n and the pins.
std::uint32_t copyComponent(Context& source, std::uint32_t c, Context& target, MappedIndexes& map) {
    const Component from = source.components[c]; // target may be source: its vector can move
    const bool group = from.type == ComponentType::Group;
    const std::uint32_t n = target.addComponent(from.type, from.pos, from.transfo, !group);
    map.components[c] = n;
    {
        Component& to = target.components[n];
        to.color_index = from.color_index;
        to.layer = from.layer;
        to.source_pin = from.source_pin;
    }
    if (group) {
        const std::uint32_t contents = cloneChecked(*source.workspace, from.context_index, target.index);
        target.components[n].context_index = contents;
        target.components[n].group_index = source.cloneGroup(from.group_index);
        copyPlacementPins(from.connected, target, n);
    }
    // A point several copied pins shared (of this component or of one copied before) stays one vertex.
    target.mapCopiedPins(n, from.connected, map.vertices);
    return n;
}

// The mapped target vertex takes the source's selection flags (cleared on the source), position,
// name and via flag.
void moveVertexState(Vertex& from, Vertex& to) {
    to.selected = from.selected;
    to.selected_component = from.selected_component;
    from.selected = false;
    from.selected_component = false;
    to.pos = from.pos;
    to.name = from.name;
    to.via = from.via;
}

} // namespace

Selection Context::selection() const {
    Selection out;
    std::vector<bool> inside(vertices.size(), false);
    for (const Vertex& v : vertices) {
        if (v.invalid() || v.component() || !v.selected || !isEditable(v)) continue;
        out.vertices.push_back(v._index);
        inside[v._index] = true;
    }
    for (std::uint32_t n = 0; n < components.size(); ++n) {
        const Component& c = components[n];
        if (c.invalid() || !c.selected || !isEditable(c)) continue;
        out.components.push_back(n);
        for (const std::uint32_t v : c.connected) {
            if (v < vertices.size()) inside[v] = true;
        }
    }
    for (std::uint32_t s = 0; s < segments.size(); ++s) {
        const Segment& w = segments[s];
        if (w.invalid() || w.a >= vertices.size() || w.b >= vertices.size()) continue;
        if (!inside[w.a] || !inside[w.b] || !layerEditable(workspace->traceLayer(w.layer))) continue;
        out.segments.insert(out.segments.end(), s);
    }
    return out;
}

std::uint32_t Context::cloneGroup(std::uint32_t d) {
    Workspace& ws = *workspace;
    // The source is checked before a slot is taken, so a bad index adds no definition.
    checkGroupSource(ws, d);
    const std::uint32_t r = ws.addGroupDef();
    const GroupDef& from = ws.group_defs[d];
    GroupDef& to = ws.group_defs[r];
    to.name = from.name;
    to.x1 = from.x1;
    to.y1 = from.y1;
    to.x2 = from.x2;
    to.y2 = from.y2;
    to.io = from.io;
    to.color = from.color;
    // An icon of the library is shared; a generated picture belongs to one definition.
    constexpr std::int32_t iconLibrary = 1;
    if (from.thumb_lib == iconLibrary) {
        to.thumb_lib = from.thumb_lib;
        to.thumb = from.thumb;
    }
    return r;
}

std::uint32_t Context::cloneContext(std::uint32_t parent) {
    checkCloneable(*workspace, index);
    return cloneChecked(*workspace, index, parent);
}

std::uint32_t Context::duplicateLinked(std::uint32_t c, Context& target) {
    const Component from = checkedAt(components, c, "duplicateLinked: component");
    if (from.invalid() || from.type != ComponentType::Group || from.context_index == InvalidIndex ||
        from.group_index == InvalidIndex) {
        return InvalidIndex;
    }
    checkPinSlots(*this, from);
    const std::uint32_t n = target.addComponent(ComponentType::Group, from.pos, from.transfo, false);
    Component& to = target.components[n];
    to.color_index = from.color_index;
    to.layer = from.layer;
    to.name = from.name;
    to.group_index = from.group_index;
    to.context_index = from.context_index;
    copyPlacementPins(from.connected, target, n);
    const std::vector<std::uint32_t>& pins = target.components[n].connected;
    for (std::size_t i = 0; i < pins.size(); ++i)
        target.vertices[pins[i]].pos = vertices[from.connected[i]].pos;
    return n;
}

std::uint32_t Context::duplicateIndependent(std::uint32_t c, Context& target) {
    const Component& from = checkedAt(components, c, "duplicateIndependent: component");
    checkCopySource(*this, from);
    MappedIndexes map;
    const std::uint32_t n = copyComponent(*this, c, target, map);
    for (const auto& [v, t] : map.vertices) moveVertexState(vertices[v], target.vertices[t]);
    return n;
}

void Context::duplicateSelection() {
    const Selection s = selection();
    for (const std::uint32_t c : s.components) checkCopySource(*this, components[c]);

    MappedIndexes map;
    for (const std::uint32_t v : s.vertices) map.vertices[v] = addVertex();
    for (const std::uint32_t c : s.components) copyComponent(*this, c, *this, map);
    for (const std::uint32_t w : s.segments) {
        const auto a = map.vertices.find(segments[w].a);
        const auto b = map.vertices.find(segments[w].b);
        if (a == map.vertices.end() || b == map.vertices.end()) continue;
        const std::uint32_t copy = addSegment();
        map.segments[w] = copy;
        Segment& to = segments[copy];
        const Segment& from = segments[w];
        to.a = a->second;
        to.b = b->second;
        to.color_index = from.color_index;
        to.layer = from.layer;
    }
    for (const auto& [v, t] : map.vertices) {
        moveVertexState(vertices[v], vertices[t]);
        for (const NodeRef& r : vertices[v].connected) {
            if (r.type != ComponentType::Wire) continue;
            const auto copy = map.segments.find(r.index);
            if (copy != map.segments.end()) vertices[t].addWireReference(copy->second);
        }
    }
    for (const auto& [c, n] : map.components) {
        components[c].selected = false;
        components[n].selected = true;
    }
}

void Context::dissolveSelectedVertices() {
    std::vector<std::uint32_t> list;
    for (const Vertex& v : vertices) {
        if (v.valid() && !v.component() && v.selected && isEditable(v)) list.push_back(v._index);
    }
    for (const std::uint32_t v : list) {
        const Vertex& vertex = vertices[v];
        if (vertex.invalid() || vertex.component() || vertex.connected.size() != 2) continue;
        const NodeRef r1 = vertex.connected[0];
        const NodeRef r2 = vertex.connected[1];
        if (r1.type != ComponentType::Wire || r2.type != ComponentType::Wire) continue;
        // A wire from the vertex to itself: removing the vertex takes the wire, and no far end is left
        // to join.
        if (r1.index == r2.index) continue;
        const Segment w1 = checkedAt(segments, r1.index, "dissolveSelectedVertices: segment");
        const Segment w2 = checkedAt(segments, r2.index, "dissolveSelectedVertices: segment");
        const std::uint32_t f1 = w1.a == v ? w1.b : w1.a;
        const std::uint32_t f2 = w2.a == v ? w2.b : w2.a;
        checkedAt(vertices, f1, "dissolveSelectedVertices: far end");
        checkedAt(vertices, f2, "dissolveSelectedVertices: far end");
        removeVertex(v);
        const std::uint32_t s = addSegment();
        Segment& joined = segments[s];
        joined.a = f1;
        joined.b = f2;
        joined.color_index = std::max(w1.color_index, w2.color_index);
        joined.layer = w1.layer;
        vertices[f1].addWireReference(s);
        vertices[f2].addWireReference(s);
    }
}

} // namespace editor
