// The selection flags of a drawing level, the flood fills over its wires, moving the selection to
// another trace layer, and the walk that selects a circuit path through transistor channels.
#include "editor/context.h"

#include "editor/workspace.h"

#include "checked_access.h"

#include <set>
#include <vector>

namespace editor {

namespace {

bool isWire(const NodeRef& r) {
    return r.type == ComponentType::Wire;
}

bool isTransistor(ComponentType t) {
    return t == ComponentType::Nmos || t == ComponentType::Pmos;
}

bool isRail(ComponentType t) {
    return t == ComponentType::Gnd || t == ComponentType::Vcc || t == ComponentType::GndR ||
           t == ComponentType::VccR;
}

// Sets a component's flag and its pins' `selected_component` (and, for the toggle, clears their
// `selected`). Every pin is checked before any flag changes.
void setComponentSelected(Context& ctx, Component& c, bool select, bool clearPinSelected) {
    for (const std::uint32_t v : c.connected) checkedAt(ctx.vertices, v, "select: pin vertex");
    c.selected = select;
    for (const std::uint32_t v : c.connected) {
        ctx.vertices[v].selected_component = select;
        if (clearPinSelected) ctx.vertices[v].selected = false;
    }
}

// The end of s that is not u; u itself for a wire with both ends at u.
std::uint32_t farEnd(const Segment& s, std::uint32_t u) {
    return s.a == u ? s.b : s.a;
}

// The walk shared by the flood fills. The visitor returns false to end the walk. The stack is a
// vector: a walk over a large piece must not reach the call stack.
template <typename Visit>
void walk(Context& ctx, std::uint32_t start, Visit&& visit) {
    std::vector<std::uint32_t> stack{start};
    while (!stack.empty()) {
        const std::uint32_t u = stack.back();
        stack.pop_back();
        {
            Vertex& vertex = checkedAt(ctx.vertices, u, "floodfill: vertex");
            if (vertex.visited || vertex.invalid()) continue;
            vertex.visited = true;
            // The visitor may append to the vectors, so nothing is held across the call.
            if (!visit(vertex)) return;
        }
        if (u >= ctx.vertices.size() || ctx.vertices[u].invalid()) continue;
        for (const NodeRef& r : ctx.vertices[u].connected) {
            if (!isWire(r) || r.index >= ctx.segments.size()) continue;
            const Segment& s = ctx.segments[r.index];
            if (s.valid()) stack.push_back(farEnd(s, u));
        }
    }
}

} // namespace

void Context::verticesSelectAll(bool select) {
    for (Vertex& v : vertices) {
        if (v.valid()) selectVertex(v, select);
    }
}

void Context::verticesToggleSelection() {
    for (Vertex& v : vertices) {
        if (v.invalid() || v.component()) continue;
        if (v.selected) {
            v.selected = false;
        } else if (isEditable(v)) {
            v.selected = true;
        }
    }
}

void Context::componentsSelectAll(bool select) {
    for (Component& c : components) {
        if (c.invalid()) continue;
        if (!select) {
            setComponentSelected(*this, c, false, false);
        } else if (isEditable(c)) {
            setComponentSelected(*this, c, true, false);
        }
    }
}

void Context::componentsToggleSelection() {
    for (Component& c : components) {
        if (c.invalid()) continue;
        if (c.selected) {
            setComponentSelected(*this, c, false, true);
        } else if (isEditable(c)) {
            setComponentSelected(*this, c, true, true);
        }
    }
}

void Context::selectVertices(const std::vector<std::uint32_t>& list, bool select) {
    for (const std::uint32_t i : list) selectVertex(checkedAt(vertices, i, "selectVertices: vertex"), select);
}

void Context::selectVertex(Vertex& v, bool select) {
    if (v.invalid() || v.component()) return;
    if (!select) {
        v.selected = false;
    } else if (isEditable(v)) {
        v.selected = true;
    }
}

void Context::selectVerticesOnly(const std::vector<std::uint32_t>& list) {
    for (Vertex& v : vertices) {
        if (v.valid() && !v.component()) v.selected = false;
    }
    for (Component& c : components) {
        if (c.valid()) setComponentSelected(*this, c, false, false);
    }
    for (const std::uint32_t i : list) {
        if (i < vertices.size()) selectVertex(vertices[i], true);
    }
}

void Context::selectComponents(const std::vector<std::uint32_t>& list, bool select) {
    for (const std::uint32_t i : list) {
        selectComponent(checkedAt(components, i, "selectComponents: component"), select);
    }
}

void Context::selectComponent(Component& c, bool select) {
    if (select && !isEditable(c)) return;
    setComponentSelected(*this, c, select, false);
}

bool Context::hasSelectedGroup() const {
    for (const Component& c : components) {
        if (c.valid() && c.selected && c.type == ComponentType::Group) return true;
    }
    return false;
}

void Context::clearVisitedFlag() {
    for (Vertex& v : vertices) v.visited = false;
}

Context::LayerMoveCount Context::moveSelectionToLayer(std::uint32_t layer) {
    LayerMoveCount count;
    const auto inSelection = [&](std::uint32_t v) {
        return v < vertices.size() && (vertices[v].selected || vertices[v].selected_component);
    };
    for (Segment& s : segments) {
        if (s.invalid() || !inSelection(s.a) || !inSelection(s.b)) continue;
        if (!workspace->isEditable(s) || s.layer == layer) continue;
        s.layer = layer;
        ++count.wires;
    }
    for (Component& c : components) {
        if (c.invalid() || !c.selected || !isEditable(c) || c.layer == layer) continue;
        c.layer = layer;
        ++count.components;
    }
    if (count.wires + count.components > 0) ++workspace->unrevisedChanges;
    return count;
}

void Context::floodfill(std::uint32_t start, const std::function<void(Vertex&)>& visitor) {
    walk(*this, start, [&](Vertex& v) {
        visitor(v);
        return true;
    });
}

void Context::floodfillWhile(std::uint32_t start, const std::function<bool(Vertex&)>& visitor) {
    walk(*this, start, [&](Vertex& v) { return visitor(v); });
}

std::uint32_t Context::floodfillLayer(std::uint32_t start, std::uint32_t layer) {
    clearVisitedFlag();
    std::uint32_t count = 0;
    walk(*this, start, [&](Vertex& v) {
        for (const NodeRef& r : v.connected) {
            if (!isWire(r)) continue;
            Segment& s = checkedAt(segments, r.index, "floodfillLayer: segment");
            // A free slot keeps its layer for the wire that reuses it: never write one.
            if (s.invalid() || !workspace->isEditable(s) || s.layer == layer) continue;
            s.layer = layer;
            ++count;
        }
        return true;
    });
    if (count > 0) ++workspace->unrevisedChanges;
    return count;
}

void Context::collectConnected(std::uint32_t c, std::vector<std::uint32_t>& verticesOut,
                               std::vector<std::uint32_t>& componentsOut) {
    clearVisitedFlag();
    std::set<std::uint32_t> selectedVertices;
    std::set<std::uint32_t> selectedComponents;
    std::vector<std::uint32_t> stack;

    // Pushes the pins a walk leaves a component by and selects it; other kinds stop the walk.
    const auto enter = [&](std::uint32_t k) {
        Component& comp = checkedAt(components, k, "collectConnected: component");
        if (isTransistor(comp.type)) {
            checkedAt(comp.connected, 2, "collectConnected: transistor pin");
            stack.push_back(comp.connected[1]);
            stack.push_back(comp.connected[2]);
        } else if (isRail(comp.type)) {
            stack.push_back(checkedAt(comp.connected, 0, "collectConnected: rail pin"));
        } else {
            return;
        }
        if (isEditable(comp)) {
            setComponentSelected(*this, comp, true, false);
            selectedComponents.insert(k);
        } else if (comp.selected) {
            selectedComponents.insert(k);
        }
    };
    enter(c);

    while (!stack.empty()) {
        const std::uint32_t u = stack.back();
        stack.pop_back();
        if (checkedAt(vertices, u, "collectConnected: vertex").visited || vertices[u].invalid()) continue;
        vertices[u].visited = true;
        const std::vector<NodeRef> refs = vertices[u].connected;
        bool pin = false;
        for (const NodeRef& r : refs) {
            if (isWire(r)) {
                const Segment& s = checkedAt(segments, r.index, "collectConnected: segment");
                if (s.valid()) stack.push_back(farEnd(s, u));
                continue;
            }
            pin = true;
            if (isTransistor(r.type)) {
                const Component& k = checkedAt(components, r.index, "collectConnected: component");
                if (!k.connected.empty() && k.connected[0] == u) continue; // never through the gate
            }
            enter(r.index);
        }
        if (pin) continue;
        if (isEditable(vertices[u])) {
            vertices[u].selected = true;
            selectedVertices.insert(u);
        } else if (vertices[u].selected) {
            selectedVertices.insert(u);
        }
    }

    // Trim dangling stubs: a wire vertex with exactly one selected neighbour is deselected, and its
    // neighbour looked at again, back to a junction or a pin.
    const auto inSelection = [&](std::uint32_t v) {
        const Vertex& vertex = checkedAt(vertices, v, "collectConnected: vertex");
        return vertex.selected || vertex.selected_component;
    };
    // The number of wires of u whose far end is selected, and the far end of the first such wire.
    const auto selectedNeighbours = [&](std::uint32_t u, std::uint32_t& first) {
        std::uint32_t count = 0;
        for (const NodeRef& r : vertices[u].connected) {
            const std::uint32_t f = farEnd(checkedAt(segments, r.index, "collectConnected: segment"), u);
            if (!inSelection(f)) continue;
            if (count++ == 0) first = f;
        }
        return count;
    };
    const auto onlyWires = [](const Vertex& v) { return !v.connected.empty() && !v.component(); };
    std::uint32_t first = 0;
    for (std::uint32_t u = 0; u < vertices.size(); ++u) {
        if (vertices[u].valid() && onlyWires(vertices[u]) && selectedNeighbours(u, first) == 1) {
            stack.push_back(u);
        }
    }
    while (!stack.empty()) {
        const std::uint32_t u = stack.back();
        stack.pop_back();
        if (!onlyWires(checkedAt(vertices, u, "collectConnected: vertex"))) continue;
        if (selectedNeighbours(u, first) != 1) continue;
        vertices[u].selected = false;
        selectedVertices.erase(u);
        stack.push_back(first);
    }

    verticesOut.insert(verticesOut.end(), selectedVertices.begin(), selectedVertices.end());
    componentsOut.insert(componentsOut.end(), selectedComponents.begin(), selectedComponents.end());
}

} // namespace editor
