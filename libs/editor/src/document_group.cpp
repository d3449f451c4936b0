// Grouping the selection: the selection moves into a new group's contents through its own export and
// import, and the wires that crossed its border become the group's pins.
#include "editor/document.h"

#include "selection_exchange.h"

#include "core/contract.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace editor {

namespace {

// The IO components sit this many grid steps from the inner end, towards the outer one; the contents
// keep this many grid steps of margin above and left of the selection.
constexpr float kIoDistance = 4.0f;
constexpr float kContentsMargin = 10.0f;

// Where the group gets a pin: a wire crossing the selection's border, or a point the selection shares
// with a component outside it (outer and inner are then that point, which the outside keeps). The IO
// component inside faces `towards`: the wire's outer end, or the outside component.
struct BorderWire {
    std::uint32_t segment = InvalidIndex;
    std::uint32_t outer = 0;
    std::uint32_t inner = 0;
    core::Vec2 towards;
};

bool layerEditable(const TraceLayer& layer) {
    return layer.visible && !layer.locked;
}

// "<name>, which is locked" (or hidden; locked wins), naming an unnamed layer by its place, from 1.
std::string layerState(const Workspace& workspace, std::uint32_t position) {
    if (position >= workspace.trace_layers.size()) position = 0; // where traceLayer looks
    const TraceLayer& layer = workspace.traceLayer(position);
    return (layer.name.empty() ? "layer " + std::to_string(position + 1) : layer.name) + ", which is " +
           (layer.locked ? "locked" : "hidden");
}

// Per vertex slot: inside the selection (a selected wire vertex or a pin of a selected component).
std::vector<bool> insideOf(const Context& k, const Selection& selection) {
    std::vector<bool> inside(k.vertices.size(), false);
    for (const std::uint32_t v : selection.vertices) inside[v] = true;
    for (const std::uint32_t n : selection.components) {
        for (const std::uint32_t pin : k.components[n].connected) {
            if (pin < inside.size()) inside[pin] = true;
        }
    }
    return inside;
}

// The lowest wire on a hidden or locked layer that joins two points of the selection: it can neither
// go into the group (its layer is not to change) nor stay outside (the group's contents would lose the
// join). Null when there is none.
const Segment* uneditableInnerWire(const Workspace& workspace, const Context& k,
                                   const std::vector<bool>& inside) {
    for (const Segment& s : k.segments) {
        if (s.invalid() || s.a == s.b || s.a >= inside.size() || s.b >= inside.size()) continue;
        if (inside[s.a] && inside[s.b] && !workspace.isEditable(s)) return &s;
    }
    return nullptr;
}

std::vector<BorderWire> borderWires(const Workspace& workspace, const Context& k,
                                    const std::vector<bool>& inside) {
    std::vector<BorderWire> out;
    for (const Segment& s : k.segments) {
        if (s.invalid() || s.a >= inside.size() || s.b >= inside.size() || inside[s.a] == inside[s.b])
            continue;
        if (!workspace.isEditable(s)) continue;
        const std::uint32_t outer = inside[s.a] ? s.b : s.a;
        out.push_back({s._index, outer, inside[s.a] ? s.a : s.b, k.vertices[outer].pos});
    }
    return out;
}

// The pin points of selected components that stay outside, ascending: those that are also pins of
// components the selection leaves out, and those that a wire on a hidden or locked layer ends on. Each
// is joined across the border as a crossing wire is; the pin inside faces the outside component, or
// the wire's other end.
std::vector<BorderWire> pointsLeftOutside(const Workspace& workspace, const Context& k,
                                          const Selection& selection) {
    std::vector<bool> taken(k.components.size(), false);
    for (const std::uint32_t n : selection.components) taken[n] = true;
    const auto towards = [&](std::uint32_t pin) -> const core::Vec2* {
        for (const NodeRef& r : k.vertices[pin].connected) {
            if (r.type == ComponentType::Wire || r.index >= taken.size() || taken[r.index] ||
                k.components[r.index].invalid())
                continue;
            return &k.components[r.index].pos;
        }
        for (const NodeRef& r : k.vertices[pin].connected) {
            if (r.type != ComponentType::Wire || r.index >= k.segments.size()) continue;
            const Segment& s = k.segments[r.index];
            if (s.invalid() || workspace.isEditable(s)) continue;
            const std::uint32_t far = s.a == pin ? s.b : s.a;
            if (far < k.vertices.size()) return &k.vertices[far].pos;
        }
        return nullptr;
    };
    std::vector<bool> seen(k.vertices.size(), false);
    std::vector<BorderWire> out;
    for (const std::uint32_t n : selection.components) {
        for (const std::uint32_t pin : k.components[n].connected) {
            if (pin >= seen.size() || seen[pin]) continue;
            seen[pin] = true;
            if (const core::Vec2* to = towards(pin)) out.push_back({InvalidIndex, pin, pin, *to});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const BorderWire& a, const BorderWire& b) { return a.inner < b.inner; });
    return out;
}

// The selected components that are ports of the level: an Input, Output or IO that the pin layout
// takes and a pin of a definition that a placement shows the level with names. Grouping leaves them on
// their level, so that the placements keep their pins; each becomes a point the new group's pin is
// wired back to. A marker no pin names yet (placed by an import that packs it into a group) goes in.
std::vector<std::uint32_t> selectedPorts(const Workspace& workspace, const Context& k,
                                         const Selection& selection) {
    constexpr std::uint8_t mirrored = 4;
    std::vector<bool> pinned(k.components.size(), false);
    for (const auto& level : workspace.contexts) {
        if (!level) continue;
        for (const Component& p : level->components) {
            if (p.invalid() || p.type != ComponentType::Group || p.context_index != k.index ||
                p.group_index >= workspace.group_defs.size())
                continue;
            for (const IoEntry& e : workspace.group_defs[p.group_index].io)
                if (e.component < pinned.size()) pinned[e.component] = true;
        }
    }
    std::vector<std::uint32_t> out;
    for (const std::uint32_t n : selection.components) {
        const Component& c = k.components[n];
        const bool marker =
            c.type == ComponentType::Input || c.type == ComponentType::Output || c.type == ComponentType::IO;
        if (marker && (c.transfo & mirrored) == 0 && pinned[n]) out.push_back(n);
    }
    return out;
}

// `Input "a"`, or `Input #4` without a name.
std::string markerName(const Component& c) {
    std::string kind = componentTypeName(c.type);
    if (kind == "io") {
        kind = "IO";
    } else {
        kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
    }
    return kind + (c.name.empty() ? " #" + std::to_string(c._index) : " \"" + c.name + "\"");
}

// The selection without the listed components.
Selection without(const Context& k, Selection selection, const std::vector<std::uint32_t>& left) {
    std::erase_if(selection.components,
                  [&](std::uint32_t n) { return std::find(left.begin(), left.end(), n) != left.end(); });
    std::vector<bool> inside = insideOf(k, selection);
    std::erase_if(selection.segments, [&](std::uint32_t w) {
        const Segment& s = k.segments[w];
        return !inside[s.a] || !inside[s.b];
    });
    return selection;
}

// Clears the selection flags of the listed components; a pin another selected component shares stays
// marked.
void deselect(Context& k, const std::vector<std::uint32_t>& components) {
    for (const std::uint32_t n : components) {
        Component& c = k.components[n];
        c.selected = false;
        for (const std::uint32_t pin : c.connected) {
            if (pin >= k.vertices.size()) continue;
            Vertex& v = k.vertices[pin];
            v.selected_component = false;
            for (const NodeRef& r : v.connected) {
                if (r.type != ComponentType::Wire && r.index < k.components.size() &&
                    k.components[r.index].valid() && k.components[r.index].selected)
                    v.selected_component = true;
            }
        }
    }
}

// Whether a point of the level other than the component's own pins and `ignored` lies at p, or a wire
// that does not end at them runs through it.
bool touchesLevel(Context& k, const Component& placement, core::Vec2 p, std::uint32_t ignored) {
    constexpr float eps = 1e-3f;
    const core::Vec2 lo{p.x - eps, p.y - eps};
    const core::Vec2 hi{p.x + eps, p.y + eps};
    k.spatial.update(k, k.revision);
    std::vector<std::uint32_t> found;
    const auto each = [&](bool built, std::size_t size, auto query, auto test) {
        found.clear();
        if (built) {
            query(found);
        } else {
            for (std::uint32_t i = 0; i < size; ++i) found.push_back(i);
        }
        return std::any_of(found.begin(), found.end(), test);
    };
    const auto own = [&](std::uint32_t v) {
        return v == ignored || std::find(placement.connected.begin(), placement.connected.end(), v) !=
                                   placement.connected.end();
    };
    const bool onPoint = each(
        k.spatial.hasVertexGrid(), k.vertices.size(),
        [&](std::vector<std::uint32_t>& out) { k.spatial.queryVertices(out, lo, hi); },
        [&](std::uint32_t v) {
            const Vertex& x = k.vertices[v];
            return x.valid() && !own(v) && std::fabs(x.pos.x - p.x) < eps && std::fabs(x.pos.y - p.y) < eps;
        });
    if (onPoint) return true;
    return each(
        k.spatial.hasSegmentGrid(), k.segments.size(),
        [&](std::vector<std::uint32_t>& out) { k.spatial.querySegments(out, lo, hi); },
        [&](std::uint32_t w) {
            const Segment& s = k.segments[w];
            return s.valid() && !own(s.a) && !own(s.b) && k.distanceToSegment(s, p) < eps;
        });
}

// Whether a pin of the component touches a point or wire of the level other than its own and those of
// the point `ignored`.
bool pinTouchesLevel(Context& k, std::uint32_t n, std::uint32_t ignored = InvalidIndex) {
    const Component& c = k.components[n];
    return std::any_of(c.connected.begin(), c.connected.end(),
                       [&](std::uint32_t v) { return touchesLevel(k, c, k.vertices[v].pos, ignored); });
}

// The placement stands where the selection was; a pin of it on a point or wire left on the level would
// seem joined to that net. It moves by grid steps, nearest first, to where its pins touch nothing.
void keepPinsClear(Context& k, std::uint32_t n, float g) {
    const auto clear = [&] { return !pinTouchesLevel(k, n); };
    if (clear()) return;
    const core::Vec2 start = k.components[n].pos;
    constexpr int reach = 16;
    for (int r = 1; r <= reach; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                k.moveComponent(n,
                                {start.x + static_cast<float>(dx) * g, start.y + static_cast<float>(dy) * g});
                if (clear()) return;
            }
        }
    }
    k.moveComponent(n, start);
}

// A new wire from a to b, registered at both ends.
void wire(Context& k, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t w = k.addSegment();
    k.segments[w].a = a;
    k.segments[w].b = b;
    k.vertices[a].addWireReference(w);
    k.vertices[b].addWireReference(w);
}

// Makes a context current for as long as it lives, then the one that was.
class CurrentContextGuard {
public:
    CurrentContextGuard(Workspace& workspace, std::uint32_t index, std::vector<std::uint32_t> path)
        : workspace_(workspace), saved_(workspace.current->index), savedPath_(workspace.contextPath) {
        workspace.setCurrentContext(index, path);
    }
    ~CurrentContextGuard() { workspace_.setCurrentContext(saved_, savedPath_); }
    CurrentContextGuard(const CurrentContextGuard&) = delete;
    CurrentContextGuard& operator=(const CurrentContextGuard&) = delete;

private:
    Workspace& workspace_;
    std::uint32_t saved_;
    std::vector<std::uint32_t> savedPath_;
};

} // namespace

std::uint32_t Document::groupFromSelection() {
    Context& k = *current;
    const auto g = static_cast<float>(grid);
    const Selection selected = k.selection();
    if (selected.vertices.empty() && selected.components.empty()) {
        if (log) log->event("nothing to group (the selection is empty, or on a hidden or locked layer)");
        return InvalidIndex;
    }
    if (!layerEditable(traceLayer(0))) {
        if (log) log->event("cannot group: new components are created on " + layerState(*this, 0));
        return InvalidIndex;
    }
    // The ports of the group being edited stay where they are: moved into the new group they would no
    // longer be its ports, and its placements would lose their pins.
    const std::vector<std::uint32_t> ports = selectedPorts(*this, k, selected);
    const Selection s1 = without(k, selected, ports);
    if (s1.vertices.empty() && s1.components.empty()) {
        if (log) {
            log->event("cannot group: " + markerName(k.components[ports.front()]) +
                       " is a port of the group being edited and stays on its level, and nothing else is "
                       "selected");
        }
        return InvalidIndex;
    }
    const std::vector<bool> inside = insideOf(k, s1);
    if (const Segment* fixed = uneditableInnerWire(*this, k, inside)) {
        if (log) {
            log->event("cannot group: a wire on " + layerState(*this, fixed->layer) +
                       ", joins two points of the selection");
        }
        return InvalidIndex;
    }

    deselect(k, ports);

    // The crossing wires first, then the points left outside: the ordinals of the wires stay what they
    // were.
    std::vector<BorderWire> border = borderWires(*this, k, inside);
    const std::vector<BorderWire> outside = pointsLeftOutside(*this, k, s1);
    border.insert(border.end(), outside.begin(), outside.end());
    std::vector<std::uint32_t> ioComponents; // per border wire, its IO component in k
    for (std::uint32_t ordinal = 0; ordinal < border.size(); ++ordinal) {
        const BorderWire& b = border[ordinal];
        const core::Vec2 in = k.vertices[b.inner].pos;
        const core::Vec2 out = b.towards;
        const float dx = in.x - out.x;
        const float dy = in.y - out.y;
        const float step = kIoDistance * g;
        core::Vec2 place;
        std::uint8_t side = 0; // the pin side the group layout gives it: 0 left, 1 top, 2 right, 3 bottom
        if (std::fabs(dx) >= std::fabs(dy)) {
            side = dx < 0 ? 2 : 0;
            place = {dx < 0 ? in.x + step : in.x - step, in.y};
        } else {
            side = dy < 0 ? 3 : 1;
            place = {in.x, dy < 0 ? in.y + step : in.y - step};
        }
        const std::uint32_t c = k.addComponent(ComponentType::IO, place, side, true);
        // Further out where its pin would seem joined to another net's point or wire (the border wire
        // it takes the place of runs there).
        const core::Vec2 outwards{place.x - in.x, place.y - in.y};
        for (int tries = 0; tries < 8 && pinTouchesLevel(k, c, b.inner); ++tries)
            k.moveComponent(c, k.components[c].pos + outwards);
        Component& io = k.components[c];
        io.selected = true;
        io.name = std::to_string(ordinal);
        for (const std::uint32_t pin : io.connected) k.vertices[pin].selected_component = true;
        wire(k, k.components[c].connected.at(0), b.inner);
        ioComponents.push_back(c);
    }

    const Selection s2 = k.selection();
    std::vector<core::Vec2> points;
    for (const std::uint32_t v : s2.vertices) {
        if (k.vertices[v].valid()) points.push_back(k.vertices[v].pos);
    }
    for (const std::uint32_t n : s2.components) {
        for (const std::uint32_t pin : k.components[n].connected) {
            if (pin < k.vertices.size() && k.vertices[pin].valid()) points.push_back(k.vertices[pin].pos);
        }
    }
    if (points.empty()) return InvalidIndex;
    core::Vec2 sum;
    core::Vec2 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    for (const core::Vec2 p : points) {
        sum = sum + p;
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    }
    const auto count = static_cast<float>(points.size());
    const core::Vec2 centre = snapToGrid({sum.x / count, sum.y / count});
    const core::Vec2 origin{low.x - kContentsMargin * g, low.y - kContentsMargin * g};

    const exchange::Exported exported = exchange::exportSelection(*this, origin);
    // The points left outside stay, with their wires: nothing on a hidden or locked layer goes.
    k.deleteSelection();
    // A wire between two points left outside outlives the points' selected components, which took it
    // along.
    for (const std::uint32_t w : s2.segments) {
        if (w < k.segments.size() && k.segments[w].valid()) k.removeSegment(w);
    }

    const std::uint32_t n = k.addComponent(ComponentType::Group, centre, 0, true);
    const std::uint32_t ctx_idx = k.components[n].context_index;
    CORE_ASSERTION(ctx_idx != InvalidIndex);
    const Context* group_ctx = contexts.at(ctx_idx).get();
    CORE_ASSERTION(group_ctx);

    MappedIndexes imported;
    {
        std::vector<std::uint32_t> childPath = contextPath;
        childPath.push_back(n);
        const CurrentContextGuard inChild(*this, ctx_idx, childPath);
        imported = exchange::importSelection(*this, exported.json, {});
    }

    rebuildGroupIo(k, n);
    const std::uint32_t group_idx = k.components[n].group_index;
    CORE_ASSERTION(group_idx != InvalidIndex);

    // Only the IO components made above are wired back: a user's own Input or Output named like an
    // ordinal becomes a pin, but no border wire belongs to it.
    std::map<std::uint32_t, std::uint32_t> ordinalOf; // child component to border wire
    for (std::uint32_t ordinal = 0; ordinal < ioComponents.size(); ++ordinal) {
        const auto file = exported.current.components.find(ioComponents[ordinal]);
        if (file == exported.current.components.end()) continue;
        const auto child = imported.components.find(file->second);
        if (child != imported.components.end()) ordinalOf[child->second] = ordinal;
    }
    keepPinsClear(k, n, g);
    const std::vector<IoEntry> pins = group_defs.at(group_idx).io;
    for (std::uint32_t p = 0; p < pins.size(); ++p) {
        const auto it = ordinalOf.find(pins[p].component);
        if (it == ordinalOf.end() || p >= k.components[n].connected.size()) continue;
        wire(k, k.components[n].connected[p], border[it->second].outer);
    }
    return n;
}

} // namespace editor
