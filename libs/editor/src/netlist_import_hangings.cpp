// The rail symbols and pull resistors of a netlist import, hung from their vertices once everything
// else is drawn, each where its wire touches nothing of another net.
#include "netlist_importer.h"

#include "net_clearance.h"

#include "editor/workspace.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace editor::detail {

namespace {

constexpr std::uint8_t left = 0;
constexpr std::uint8_t up = 1;
constexpr std::uint8_t right = 2;
constexpr std::uint8_t down = 3;

core::Vec2 towards(std::uint8_t orientation, float distance) {
    switch (orientation) {
    case left:
        return {-distance, 0};
    case up:
        return {0, -distance};
    case right:
        return {distance, 0};
    default:
        return {0, distance};
    }
}

// Supply symbols hang above their vertex and ground symbols below; a port marker stands beside it, an
// input's to the left.
std::uint8_t usualWay(ComponentType type) {
    switch (type) {
    case ComponentType::Vcc:
    case ComponentType::VccR:
        return up;
    case ComponentType::Input:
        return left;
    case ComponentType::Output:
    case ComponentType::IO:
        return right;
    default:
        return down;
    }
}

// Whether a wire of the net from a (its point) to a new point b is free of every other net.
bool freeWay(NetClearance* exact, core::Vec2 a, core::Vec2 b) {
    return exact == nullptr || exact->wayFree(a, b, 0);
}

// Where nothing near is free: further out, and further aside, any way but the usual one last.
std::optional<HangSpot> farSpot(NetClearance& exact, core::Vec2 from, std::uint8_t usual, float offset,
                                float beside) {
    constexpr int steps = 16;
    const std::array<std::uint8_t, 4> ways{usual, left, right, static_cast<std::uint8_t>((usual + 2) & 3)};
    for (int out = 0; out <= steps; ++out) {
        const float distance = offset + static_cast<float>(out) * beside;
        for (int aside = 0; aside <= steps / 2; ++aside) {
            for (const std::uint8_t way : ways) {
                const bool upright = way == up || way == down;
                for (const std::uint8_t side : {upright ? left : up, upright ? right : down}) {
                    const core::Vec2 bend = from + towards(side, static_cast<float>(aside) * beside);
                    const core::Vec2 pin = bend + towards(way, distance);
                    if ((aside == 0 || freeWay(&exact, from, bend)) && freeWay(&exact, bend, pin))
                        return HangSpot{pin, aside == 0 ? std::nullopt : std::optional{bend}, way};
                    if (aside == 0) break;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace

void Importer::tieToRail(std::uint32_t vertex, bool supply) {
    hang(vertex, supply ? ComponentType::Vcc : ComponentType::Gnd);
}

void Importer::hang(std::uint32_t vertex, ComponentType type, const std::string& pulled) {
    if (vertex == InvalidIndex) return;
    // A pin bound to a rail at several positions of one port is tied once: a second symbol would only
    // crowd its neighbours.
    if (!hung_ties.emplace(vertex, type).second) return;
    hangings.push_back({vertex, type, {}, pulled});
}

HangSpot Importer::usualSpot(core::Vec2 from, ComponentType type) const {
    const std::uint8_t way = usualWay(type);
    return {from + towards(way, rail_offset), std::nullopt, way};
}

std::optional<HangSpot> Importer::hangSpot(const Clearance& clearance, core::Vec2 from, ComponentType type,
                                           bool wide, NetClearance* exact) const {
    const std::uint8_t usual = usualWay(type);
    const float beside = track_spacing / 2;
    const auto straight = [&](std::uint8_t way, float distance) -> std::optional<HangSpot> {
        const core::Vec2 pin = from + towards(way, distance);
        if (clearance.clearFrom(from, pin) && freeWay(exact, from, pin))
            return HangSpot{pin, std::nullopt, way};
        return std::nullopt;
    };
    // Half a track spacing to one side of the way out (left or up first), then out.
    const auto aside = [&](std::uint8_t way, float distance) -> std::optional<HangSpot> {
        const bool upright = way == up || way == down;
        for (const std::uint8_t side : {upright ? left : up, upright ? right : down}) {
            const core::Vec2 bend = from + towards(side, beside);
            const core::Vec2 pin = bend + towards(way, distance);
            if (clearance.clearFrom(from, bend) && clearance.clearFrom(bend, pin) &&
                freeWay(exact, from, bend) && freeWay(exact, bend, pin))
                return HangSpot{pin, bend, way};
        }
        return std::nullopt;
    };
    if (auto spot = straight(usual, rail_offset)) return spot;
    if (auto spot = aside(usual, rail_offset)) return spot;
    if (!wide) return std::nullopt;
    const std::array<std::uint8_t, 4> ways{usual, left, right, static_cast<std::uint8_t>((usual + 2) & 3)};
    const std::array<float, 7> distances{rail_offset,
                                         rail_offset + beside,
                                         rail_offset - beside,
                                         rail_offset + 2 * beside,
                                         rail_offset + 3 * beside,
                                         rail_offset / 2,
                                         2 * rail_offset};
    for (const float distance : distances) {
        for (const std::uint8_t way : ways) {
            if (auto spot = straight(way, distance)) return spot;
            if (auto spot = aside(way, distance)) return spot;
        }
    }
    return std::nullopt;
}

void Importer::hangAt(Clearance& clearance, std::uint32_t vertex, ComponentType type, const HangSpot& spot) {
    const core::Vec2 from = context.vertices.at(vertex).pos;
    std::uint32_t end = vertex;
    if (spot.bend) {
        end = addVertex(*spot.bend);
        wire(vertex, end);
        clearance.add(from, *spot.bend);
    }
    clearance.add(context.vertices.at(end).pos, spot.pin);
    wire(addComponent(type, spot.orientation, spot.pin), end);
}

void Importer::hangApart(Clearance& clearance, std::uint32_t vertex, ComponentType type) {
    // Crowded beyond the spots hangSpot tries: the level's index finds a pin further out that a short
    // path of the net's own reaches, the usual way first.
    const core::Vec2 from = context.vertices.at(vertex).pos;
    NetClearance net(context, {vertex});
    const float step = track_spacing / 2;
    const std::uint8_t usual = usualWay(type);
    const std::array<std::uint8_t, 4> ways{usual, left, right, static_cast<std::uint8_t>((usual + 2) & 3)};
    constexpr int farthest = 24;
    for (int k = 0; k <= farthest; ++k) {
        for (const std::uint8_t way : ways) {
            const core::Vec2 pin = from + towards(way, rail_offset + static_cast<float>(k) * step);
            if (!net.pointFree(pin)) continue;
            const std::optional<std::vector<core::Vec2>> path = net.route(from, pin, 0, step, 4);
            if (!path) continue;
            std::uint32_t end = vertex;
            core::Vec2 at = from;
            for (const core::Vec2 bend : *path) {
                const std::uint32_t b = addVertex(bend);
                wire(end, b);
                clearance.add(at, bend);
                end = b;
                at = bend;
            }
            clearance.add(at, pin);
            wire(addComponent(type, way, pin), end);
            return;
        }
    }
    // Boxed in on all four sides (a pin among pins whose symbols took the steps out of it): a slanted
    // wire between its neighbours, rather than a symbol on one of them.
    for (int k = 1; k <= farthest; ++k) {
        const float d = static_cast<float>(k) * step;
        for (const std::uint8_t way : ways) {
            const bool upright = way == up || way == down;
            for (const std::uint8_t side : {upright ? left : up, upright ? right : down}) {
                const core::Vec2 pin = from + towards(way, d) + towards(side, d);
                if (!net.pointFree(pin) || !net.wayFree(from, pin, 0)) continue;
                clearance.add(from, pin);
                wire(addComponent(type, way, pin), vertex);
                return;
            }
        }
    }
    hangAt(clearance, vertex, type, usualSpot(from, type));
}

void Importer::hangAll(const std::vector<PortMarker>& markers) {
    if (hangings.empty()) return;
    // A symbol goes at most twice the rail offset, or the offset and three half track spacings, from its
    // vertex (hangSpot's distances).
    std::vector<core::Vec2> points;
    points.reserve(hangings.size());
    for (const Hanging& h : hangings) points.push_back(context.vertices.at(h.vertex).pos);
    Clearance clearance(context, points, std::max(1.0f, 2 * (rail_offset + track_spacing)));
    // The lines the port markers will take: a symbol hung on one would stand on another net's wire.
    for (const PortMarker& marker : markers) {
        const core::Vec2 from = context.vertices.at(marker.vertex).pos;
        const core::Vec2 to = marker.column
                                  ? core::Vec2{std::numeric_limits<float>::lowest(), marker.position.y}
                                  : marker.position;
        clearance.add(from, to);
    }
    const bool splitting = split_spots && split_power_lines;
    std::optional<NetClearance> held;
    if (split_spots) {
        held.emplace(context, std::vector<std::uint32_t>{});
        held->hold();
    }
    for (const Hanging& h : hangings) {
        // A replay's wires may slant and lie on any layer, which the clearance does not hold: there every
        // spot is asked of the level's index too, and one is found further out where none is near. The
        // index is asked as it stood before the first symbol: the clearance holds every wire drawn since.
        if (held) held->drawNet({h.vertex});
        NetClearance* const exactly = held ? &*held : nullptr;
        const bool rail = h.type == ComponentType::Vcc || h.type == ComponentType::Gnd;
        if (splitting && rail && hangWhereSplit(clearance, h, exactly)) continue;
        const core::Vec2 from = context.vertices.at(h.vertex).pos;
        std::optional<HangSpot> spot = hangSpot(clearance, from, h.type, true, exactly);
        if (!spot && held) {
            // Rare: this one brings the index up to date and asks it alone, of its own net's wires too.
            NetClearance now(context, std::vector<std::uint32_t>{h.vertex});
            spot = farSpot(now, from, usualWay(h.type), rail_offset, track_spacing / 2);
        }
        const std::size_t vertexCount = vertices.size();
        if (spot) {
            hangAt(clearance, h.vertex, h.type, *spot);
        } else {
            hangApart(clearance, h.vertex, h.type);
        }
        if (!h.port.empty()) {
            const std::uint32_t c = components.back();
            if (keep_names) context.components[c].name = h.port;
            placed_markers.emplace_back(h.port, c);
        }
        if (splitting && rail) {
            // The split would move it onto what the spot kept clear of.
            unsplit_components.push_back(components.back());
            unsplit_vertices.insert(unsplit_vertices.end(),
                                    vertices.begin() + static_cast<std::ptrdiff_t>(vertexCount),
                                    vertices.end());
        }
    }
    hangings.clear();
    hung_ties.clear();
}

bool Importer::hangWhereSplit(Clearance& clearance, const Hanging& hanging, NetClearance* exact) {
    const Vertex& v = context.vertices.at(hanging.vertex);
    const Component* owner = nullptr;
    for (const NodeRef& r : v.connected)
        if (r.type != ComponentType::Wire && r.index < context.components.size()) {
            owner = &context.components[r.index];
            break;
        }
    core::Vec2 at;
    std::uint8_t way = 0;
    if (!owner || !context.refactoredRail(*owner, hanging.vertex, at, way)) return false;
    const ComponentShape& shape = context.workspace->componentTable.shape(hanging.type, way);
    if (shape.pins.empty()) return false;
    const float unit = context.workspace->unit;
    const core::Vec2 pin{shape.pins[0].pos.x * unit + at.x, shape.pins[0].pos.y * unit + at.y};
    const core::Vec2 from = v.pos;
    if ((pin.x != from.x && pin.y != from.y) || !clearance.clearFrom(from, pin) || !freeWay(exact, from, pin))
        return false;
    const std::uint32_t c = context.addComponent(hanging.type, at, way, true);
    components.push_back(c);
    extendBounds(at);
    extendBounds(pin);
    wire(context.components[c].connected.at(0), hanging.vertex);
    clearance.add(from, pin);
    return true;
}

} // namespace editor::detail
