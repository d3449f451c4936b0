// Grouping the selection: the selection moves into a new group's contents through its own export and
// import, and the wires that crossed its border become the group's pins.
#include "editor/document.h"

#include "net_clearance.h"
#include "selection_exchange.h"

#include "core/contract.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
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

// The unit step out of the box from the placement's pin p.
core::Vec2 pinLead(const IoEntry& pin) {
    const core::Vec2 out{pin.x1 - pin.x2, pin.y1 - pin.y2};
    const float length = std::hypot(out.x, out.y);
    return length > 0.0f ? core::Vec2{out.x / length, out.y / length} : core::Vec2{};
}

// Whether the placement's pins lie clear of the level's other points and wires, and, with `exits`, the
// first grid step out of the box from each as well: a wire must be able to leave it.
bool pinsClear(Context& k, NetClearance& clearance, std::uint32_t n, const std::vector<IoEntry>& io, float g,
               bool exits) {
    const Component& c = k.components[n];
    clearance.drawNet(c.connected);
    for (std::size_t p = 0; p < c.connected.size(); ++p) {
        const core::Vec2 at = k.vertices[c.connected[p]].pos;
        if (!clearance.pointFree(at)) return false;
        if (!exits || p >= io.size()) continue;
        const core::Vec2 lead = pinLead(io[p]);
        if (!clearance.pointFree({at.x + lead.x * g, at.y + lead.y * g})) return false;
    }
    return true;
}

// The placement stands where the selection was; a pin of it on a point or wire left on the level would
// seem joined to that net. It moves by grid steps, nearest first, to where its pins touch nothing and
// each has a free step out; failing that, to the nearest place where its pins touch nothing.
void keepPinsClear(Context& k, NetClearance& clearance, std::uint32_t n, const std::vector<IoEntry>& io,
                   float g) {
    const core::Vec2 start = k.components[n].pos;
    // Up to 32 steps out: in a crowded region the nearest such place can lie beyond 16.
    constexpr int reach = 32;
    for (const bool exits : {true, false}) {
        if (pinsClear(k, clearance, n, io, g, exits)) return;
        for (int r = 1; r <= reach; ++r) {
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                    k.moveComponent(
                        n, {start.x + static_cast<float>(dx) * g, start.y + static_cast<float>(dy) * g});
                    if (pinsClear(k, clearance, n, io, g, exits)) return;
                }
            }
        }
        k.moveComponent(n, start);
    }
}

// A new wire from a to b, registered at both ends.
std::uint32_t wire(Context& k, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t w = k.addSegment();
    k.segments[w].a = a;
    k.segments[w].b = b;
    k.vertices[a].addWireReference(w);
    k.vertices[b].addWireReference(w);
    return w;
}

// The vertices and wires a step drew, to take back.
struct Drawn {
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> wires;
};

// Draws the wire from `from` to `to` through new wire vertices at the bends, selected as `selected`.
void drawPath(Context& k, NetClearance& clearance, std::uint32_t from, std::uint32_t to,
              const std::vector<core::Vec2>& bends, bool selected, Drawn* drawn = nullptr) {
    std::uint32_t last = from;
    const auto join = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t w = wire(k, a, b);
        clearance.addedWire(w);
        if (drawn) drawn->wires.push_back(w);
    };
    for (const core::Vec2 p : bends) {
        const std::uint32_t v = k.addVertex();
        k.vertices[v].pos = p;
        k.vertices[v].selected = selected;
        k.bumpRevision();
        clearance.own(v);
        clearance.added(v);
        if (drawn) drawn->vertices.push_back(v);
        join(last, v);
        last = v;
    }
    join(last, to);
}

// Wires `from` to `to` around the points and wires of other nets; a straight wire where no path keeps
// clear (the nets stay as they are either way). Whether the wire keeps clear.
bool wireApart(Context& k, NetClearance& clearance, std::uint32_t from, std::uint32_t to, float g,
               bool selected, core::Vec2 lead = {}, Drawn* drawn = nullptr) {
    constexpr int nearReach = 16;
    constexpr int farReach = 64;
    const core::Vec2 a = k.vertices[from].pos;
    const core::Vec2 b = k.vertices[to].pos;
    std::optional<std::vector<core::Vec2>> bends = clearance.route(a, b, 0, g, nearReach, lead);
    if (!bends) bends = clearance.route(a, b, 0, g, farReach, lead);
    constexpr int mazeMargin = 16;
    if (!bends) bends = clearance.maze(a, b, 0, g, mazeMargin);
    drawPath(k, clearance, from, to, bends.value_or(std::vector<core::Vec2>{}), selected, drawn);
    return bends.has_value();
}

// A pin of the placement and the outside end it is wired to.
struct PinWire {
    std::uint32_t pin = 0;
    std::uint32_t outer = 0;
    core::Vec2 lead; // the unit step out of the box
};

// Wires each pin to its outside end, in order; with `keepExits`, no wire passes the first grid step out
// of a pin wired after it. Whether every wire keeps clear.
bool wirePins(Context& k, NetClearance& clearance, const std::vector<PinWire>& wires, float g, bool keepExits,
              Drawn& drawn) {
    bool clear = true;
    for (std::size_t i = 0; i < wires.size(); ++i) {
        if (keepExits) {
            std::vector<core::Vec2> exits;
            for (std::size_t j = i + 1; j < wires.size(); ++j) {
                const core::Vec2 at = k.vertices[wires[j].pin].pos;
                exits.push_back({at.x + wires[j].lead.x * g, at.y + wires[j].lead.y * g});
            }
            clearance.keepOff(std::move(exits));
        }
        clearance.drawNet({wires[i].pin, wires[i].outer});
        // Out of the box first: the pins of a side stand a grid step apart.
        clear =
            wireApart(k, clearance, wires[i].pin, wires[i].outer, g, false, wires[i].lead, &drawn) && clear;
        clearance.settled();
    }
    clearance.keepOff({});
    return clear;
}

// Places IO component c, whose pin `inner` is to be wired to, where its pin and that wire keep off
// other nets: from `place` outwards by `outwards`, then sideways by grid steps. Where every such place
// puts the pin on another net (wires stacked every few grid steps across the way out), the same is
// tried again by single grid steps, further aside. Where no wire of a few legs is clear, it stands at
// the first of those places its pin is free at (else at `place`) and its wire goes around as far as it
// must.
void placeIoApart(Context& k, NetClearance& clearance, std::uint32_t c, std::uint32_t inner, core::Vec2 place,
                  core::Vec2 outwards, float g) {
    constexpr int outwardSteps = 8;
    constexpr int sidewaysSteps = 6;
    constexpr int ioReach = 4;
    const std::uint32_t pin = k.components[c].connected.at(0);
    // Inside the group the net holds only what the selection takes of it: its other points at the level
    // count as another net's.
    clearance.drawNet({inner, pin}, false);
    clearance.added(pin);
    const float length = std::hypot(outwards.x, outwards.y);
    const core::Vec2 across =
        length > 0.0f ? core::Vec2{-outwards.y / length * g, outwards.x / length * g} : core::Vec2{g, 0.0f};
    std::optional<core::Vec2> pinFree; // the first place whose pin is free, wired around where it must
    const auto fits = [&](core::Vec2 at, std::optional<std::vector<core::Vec2>>& bends) {
        k.moveComponent(c, at);
        // Its pin on the point it is wired to would be a second vertex there, which nothing joins.
        const core::Vec2 d = k.vertices[pin].pos - k.vertices[inner].pos;
        if (std::hypot(d.x, d.y) < 0.5f || !clearance.pointFree(k.vertices[pin].pos)) return false;
        if (!pinFree) pinFree = at;
        bends = clearance.route(k.vertices[pin].pos, k.vertices[inner].pos, 0, g, ioReach);
        return bends.has_value();
    };
    // Whether a place `outSteps` steps out by `out` and up to `sideSteps` grid steps aside fits; the
    // marker is left there, wired.
    const auto search = [&](core::Vec2 out, int outSteps, int sideSteps) {
        std::optional<std::vector<core::Vec2>> bends;
        for (int side = 0; side <= sideSteps; ++side) {
            for (const int sign : {1, -1}) {
                if (side == 0 && sign < 0) continue;
                for (int step = 0; step < outSteps; ++step) {
                    const float s = static_cast<float>(side * sign);
                    const float o = static_cast<float>(step);
                    if (fits({place.x + out.x * o + across.x * s, place.y + out.y * o + across.y * s},
                             bends)) {
                        drawPath(k, clearance, pin, inner, *bends, true);
                        return true;
                    }
                }
            }
        }
        return false;
    };
    if (search(outwards, outwardSteps, sidewaysSteps)) return;
    if (!pinFree && length > 0.0f) {
        // As far out and twice as far aside, a grid step at a time: between wires two steps apart.
        const core::Vec2 step{outwards.x / length * g, outwards.y / length * g};
        const int fineSteps = static_cast<int>(std::lround(length / g)) * outwardSteps;
        if (search(step, fineSteps, 2 * sidewaysSteps)) return;
    }
    k.moveComponent(c, pinFree.value_or(place));
    wireApart(k, clearance, pin, inner, g, true);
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
    NetClearance markers(k, {});
    markers.hold();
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
        Component& io = k.components[c];
        io.selected = true;
        io.name = std::to_string(ordinal);
        for (const std::uint32_t pin : io.connected) k.vertices[pin].selected_component = true;
        // Further out or aside where its pin or wire would seem joined to another net's point or wire
        // (the border wire it takes the place of runs there, and so may its neighbours').
        placeIoApart(k, markers, c, b.inner, place, {place.x - in.x, place.y - in.y}, g);
        markers.settled();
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
    const std::vector<IoEntry> pins = group_defs.at(group_idx).io;
    NetClearance pinWires(k, {});
    pinWires.hold();
    for (const std::uint32_t pin : k.components[n].connected) pinWires.added(pin);
    keepPinsClear(k, pinWires, n, pins, g);
    pinWires.settled();
    std::vector<PinWire> wires;
    for (std::uint32_t p = 0; p < pins.size(); ++p) {
        const auto it = ordinalOf.find(pins[p].component);
        if (it == ordinalOf.end() || p >= k.components[n].connected.size()) continue;
        wires.push_back({k.components[n].connected[p], border[it->second].outer, pinLead(pins[p])});
    }
    Drawn drawn;
    if (!wirePins(k, pinWires, wires, g, false, drawn)) {
        // A wire drawn before took the only bend out of a pin between two others (it ran across the
        // pin's first step out, and points of other nets stand beyond): all are drawn again, each
        // keeping off the first steps out of those after it.
        for (const std::uint32_t w : drawn.wires) k.removeSegment(w);
        for (const std::uint32_t v : drawn.vertices) k.removeVertex(v);
        NetClearance again(k, {});
        again.hold();
        Drawn redrawn;
        wirePins(k, again, wires, g, true, redrawn);
    }
    return n;
}

} // namespace editor
