// Refactoring power lines: a selected ground or supply net drawn as long wires becomes one short rail
// per selected component pin it fed.
#include "editor/context.h"

#include "editor/workspace.h"

#include "checked_access.h"
#include "net_clearance.h"

#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace editor {

namespace {

// How many grid steps a new rail stands away from the pin it feeds, and how much further it may move
// where its pin or wire would seem joined to another net.
constexpr float railDistance = 3.0f;
constexpr int railFurther = 6;

// The direction (quarter turns: 0 left, 1 up, 2 right, 3 down) a new rail for pin vertex u of k takes,
// or -1 when k gets no rail there.
int railDirection(const Component& k, std::uint32_t u) {
    const int t = k.transfo;
    switch (k.type) {
    case ComponentType::Input:
    case ComponentType::Output:
    case ComponentType::GndR:
    case ComponentType::VccR:
    case ComponentType::IO:
        return (t + 2) & 3;
    case ComponentType::Nmos:
    case ComponentType::Pmos: {
        checkedAt(k.connected, 2, "refactorPowerLines: transistor pin");
        if (u == k.connected[0]) return t & 3;
        if (u == k.connected[1]) return (t + 3) & 3;
        if (u == k.connected[2]) return (t + 1) & 3;
        return -1;
    }
    default:
        return -1;
    }
}

// The other rail kind: a net holding both is shorted.
ComponentType otherRail(ComponentType rail) {
    if (rail == ComponentType::Gnd) return ComponentType::Vcc;
    if (rail == ComponentType::Vcc) return ComponentType::Gnd;
    return ComponentType::Wire; // no component has this type
}

// Where the pin of a rail standing at `at`, turned `way`, lies.
core::Vec2 railPin(const Context& k, ComponentType rail, core::Vec2 at, std::uint8_t way) {
    const core::Vec2 pin = k.workspace->componentTable.shape(rail, way).pins.at(0).pos;
    const float unit = k.workspace->unit;
    return {pin.x * unit + at.x, pin.y * unit + at.y};
}

// The wires the new rails will most likely take: from each pin on the net of a selected rail of the
// kinds to where the rule puts its rail, for the components the refactoring asks of (selected, or on a
// layer it may not edit). The clearance finds what lies along them in one look at the level. A wire
// missed here costs a look at the whole level, not a wrong answer; a component the rule cannot read
// is left to the refactoring to report.
std::vector<std::pair<core::Vec2, core::Vec2>> railWays(const Context& k,
                                                        std::initializer_list<ComponentType> rails) {
    std::vector<std::pair<core::Vec2, core::Vec2>> ways;
    std::vector<std::uint32_t> stack;
    std::vector<bool> seen;
    try {
        for (const ComponentType rail : rails) {
            if (k.workspace->componentTable.shape(rail, 0).pins.empty()) continue;
            seen.assign(k.vertices.size(), false);
            for (const Component& c : k.components)
                if (c.valid() && c.selected && c.type == rail)
                    stack.insert(stack.end(), c.connected.begin(), c.connected.end());
            while (!stack.empty()) {
                const std::uint32_t u = stack.back();
                stack.pop_back();
                if (u >= seen.size() || seen[u] || k.vertices[u].invalid()) continue;
                seen[u] = true;
                const Vertex& v = k.vertices[u];
                for (const NodeRef& r : v.connected) {
                    if (r.type == ComponentType::Wire) {
                        if (r.index < k.segments.size() && k.segments[r.index].valid())
                            stack.push_back(k.segments[r.index].a == u ? k.segments[r.index].b
                                                                       : k.segments[r.index].a);
                        continue;
                    }
                    if (r.index >= k.components.size()) continue;
                    const Component& c = k.components[r.index];
                    if (c.invalid() || c.type == rail || (!c.selected && k.isEditable(c))) continue;
                    core::Vec2 at;
                    std::uint8_t way = 0;
                    if (k.refactoredRail(c, u, at, way)) ways.emplace_back(v.pos, railPin(k, rail, at, way));
                }
            }
        }
    } catch (const std::out_of_range&) {
        return {};
    }
    return ways;
}

// Where the new rail fed to pin vertex u stands: at `at`, turned `way`, as the refactoring's rule puts
// it, unless its pin or its wire would lie on another net's point or wire; then further out the same
// way, or out to either side of the pin, the nearest place whose pin and wire are free. Where none is,
// it stands at `at`.
std::pair<core::Vec2, std::uint8_t> railPlaceApart(Context& k, NetClearance& clearance, ComponentType rail,
                                                   std::uint32_t u, core::Vec2 at, std::uint8_t way) {
    const core::Vec2 from = k.vertices[u].pos;
    clearance.drawNet({u});
    const auto free = [&](core::Vec2 pos, std::uint8_t turn) {
        return clearance.wayFree(from, railPin(k, rail, pos, turn), 0);
    };
    if (free(at, way)) return {at, way};
    const float g = static_cast<float>(k.workspace->grid);
    const core::Vec2 directions[4] = {{-g, 0.0f}, {0.0f, -g}, {g, 0.0f}, {0.0f, g}};
    for (int distance = static_cast<int>(railDistance);
         distance <= static_cast<int>(railDistance) + railFurther; ++distance) {
        // The way the rule gives first; the opposite way would run back over the component.
        for (const int side : {0, 1, 3}) {
            const auto turn = static_cast<std::uint8_t>((way + side) & 3);
            const core::Vec2 pos = from + directions[turn] * static_cast<float>(distance);
            if (free(pos, turn)) return {pos, turn};
        }
    }
    return {at, way};
}

} // namespace

void Context::refactorPowerLines(ComponentType rail) {
    refactorPowerLines({rail});
}

void Context::refactorPowerLines(std::initializer_list<ComponentType> rails) {
    // One look at the level serves every kind: each rail and wire drawn is named to the clearance.
    NetClearance clearance(*this, {});
    clearance.hold();
    clearance.expect(railWays(*this, rails));
    for (const ComponentType rail : rails) refactorRail(rail, clearance);
}

void Context::refactorRail(ComponentType rail, NetClearance& clearance) {
    clearVisitedFlag();
    std::set<std::uint32_t> wireVertices;                      // selected wire vertices of the nets
    std::set<std::pair<std::uint32_t, std::uint32_t>> fedPins; // (pin vertex, component)
    const ComponentType other = otherRail(rail);

    // One net at a time: what lies on a hidden or locked layer keeps its circuit, so a pin of such a
    // component gets a rail as a selected one does, a rail there stays, and a net that also holds the
    // other rail (a short the refactoring would part) is left whole when something on it is fixed.
    struct Net {
        std::set<std::uint32_t> wireVertices;
        std::set<std::pair<std::uint32_t, std::uint32_t>> fedPins;
        bool holdsUneditable = false;
        bool holdsOtherRail = false;
    };
    const auto visit = [&](Net& net, Vertex& u) {
        if (u.invalid()) return;
        // A pin marked as a selected wire vertex (as a script may mark one) is taken for one: no
        // component of it is fed.
        const bool marked = u.selected;
        if (marked) net.wireVertices.insert(u._index);
        if (!u.component()) return;
        std::uint32_t fed = InvalidIndex; // the first selected component here: it gets the rail
        // The first other one that must keep the rail: uneditable, or selected beside a selected rail
        // that goes (the fed one), so that it is not left without its ground or supply.
        std::uint32_t fixed = InvalidIndex;
        bool railStays = false; // a rail of the kind here that is not removed
        core::Vec2 at;
        std::uint8_t way = 0;
        for (const NodeRef& r : u.connected) {
            if (r.type == ComponentType::Wire) continue;
            const Component& k = checkedAt(components, r.index, "refactorPowerLines: component");
            const bool editable = isEditable(k);
            net.holdsUneditable = net.holdsUneditable || !editable;
            net.holdsOtherRail = net.holdsOtherRail || k.type == other;
            if (!marked && fed == InvalidIndex && k.selected) fed = r.index;
            // An unselected rail never becomes the fed one, so `fed` is settled for this test.
            if (k.type == rail) railStays = railStays || !editable || r.index != fed;
            const bool keeps = !editable || (k.selected && !marked);
            if (keeps && k.type != rail && fixed == InvalidIndex && refactoredRail(k, u._index, at, way))
                fixed = r.index;
        }
        if (fed == InvalidIndex) {
            if (fixed != InvalidIndex && !railStays) net.fedPins.emplace(u._index, fixed);
            return;
        }
        net.fedPins.emplace(u._index, fed);
        const Component& f = components[fed];
        const bool fedGetsRail = f.type != rail && refactoredRail(f, u._index, at, way);
        if (fixed != InvalidIndex && !railStays && !fedGetsRail) net.fedPins.emplace(u._index, fixed);
    };

    bool anyRail = false;
    for (std::uint32_t c = 0; c < components.size(); ++c) {
        {
            const Component& comp = components[c];
            if (comp.invalid() || !comp.selected || !isEditable(comp) || comp.type != rail) continue;
        }
        anyRail = true;
        // The pin list is copied: the flood reads the vectors while this loop holds no reference.
        const std::vector<std::uint32_t> pins = components[c].connected;
        for (const std::uint32_t pin : pins) {
            Net net;
            floodfill(pin, [&](Vertex& u) { visit(net, u); });
            if (net.holdsUneditable && net.holdsOtherRail) continue;
            wireVertices.insert(net.wireVertices.begin(), net.wireVertices.end());
            fedPins.insert(net.fedPins.begin(), net.fedPins.end());
        }
    }
    if (!anyRail) return;
    // Every fed pin gets a rail joined by its pin 0: a kind without pins is refused before anything goes.
    if (workspace->componentTable.shape(rail, 0).pins.empty()) {
        throw std::out_of_range("refactorPowerLines: " + componentTypeName(rail) + " has no pin");
    }

    // The old rails of the kind go, then the selected wire vertices with their wires. Nothing on a
    // hidden or locked layer goes: such a rail stays, as do a rail's point such a wire ends on and a
    // vertex on one (selected before its layer was locked), and the net still joins the fed pins
    // through them.
    for (auto it = fedPins.begin(); it != fedPins.end();) {
        if (components[it->second].type == rail) {
            if (isEditable(components[it->second])) removeComponent(it->second, true);
            it = fedPins.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::uint32_t v : wireVertices) {
        if (!vertices[v].component() && isEditable(vertices[v])) removeVertex(v);
    }

    for (const auto& [u, k] : fedPins) {
        core::Vec2 at;
        std::uint8_t way = 0;
        if (!refactoredRail(checkedAt(components, k, "refactorPowerLines: component"), u, at, way)) continue;
        std::tie(at, way) = railPlaceApart(*this, clearance, rail, u, at, way);
        const std::uint32_t n = addComponent(rail, at, way, true);
        const std::uint32_t pin = components[n].connected.at(0);
        const std::uint32_t s = addSegment();
        segments[s].a = pin;
        segments[s].b = u;
        vertices[pin].addWireReference(s);
        vertices[u].addWireReference(s);
        clearance.added(pin);
        clearance.addedWire(s);
        clearance.settled();
    }
}

bool Context::refactoredRail(const Component& k, std::uint32_t u, core::Vec2& position,
                             std::uint8_t& orientation) const {
    int i = railDirection(k, u);
    // A group's pin takes its rail on the side of the group it sits on; without one it would lose
    // the rail that the refactoring removes.
    if (i < 0 && k.type == ComponentType::Group)
        i = checkedAt(vertices, u, "refactorPowerLines: vertex").pos.x < k.pos.x ? 0 : 2;
    if (i < 0) return false;
    const float g = static_cast<float>(workspace->grid);
    const core::Vec2 directions[4] = {{-g, 0.0f}, {0.0f, -g}, {g, 0.0f}, {0.0f, g}};
    position = checkedAt(vertices, u, "refactorPowerLines: vertex").pos + directions[i] * railDistance;
    orientation = static_cast<std::uint8_t>(i);
    return true;
}

void Context::refactorGndLines() {
    refactorPowerLines(ComponentType::Gnd);
}

void Context::refactorVccLines() {
    refactorPowerLines(ComponentType::Vcc);
}

} // namespace editor
