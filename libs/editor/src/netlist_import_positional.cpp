// Replaying a definition's positional block: devices, port markers, wires, vias, rail symbols, pulls
// and source marks where the block puts them.
#include "netlist_importer.h"

#include "net_clearance.h"

#include "editor/workspace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace editor::detail {

namespace {

using morl::netlist::Layout;
using morl::netlist::WirePoint;

// Beyond this a drawing is not usable, and float positions have lost their fraction long before.
constexpr float maxCoordinate = 1e7f;
constexpr std::uint32_t defaultLayerColor = 0xff0080ffu;

std::uint8_t orientationOf(morl::netlist::Rotation rotation) {
    return rotation <= 3 ? static_cast<std::uint8_t>(rotation) : 0;
}

// The declared ports of a definition, for the marker lookups.
struct Ports {
    std::unordered_set<std::string> inputs, outputs, io;

    explicit Ports(const morl::netlist::Definition& d)
        : inputs(d.inputs.begin(), d.inputs.end()), outputs(d.outputs.begin(), d.outputs.end()),
          io(d.io.begin(), d.io.end()) {}

    // The marker type a port gets, or nothing when the options leave it out; `declared` tells whether
    // the name is a port at all. An input or output that is also in the io list is drawn as the input
    // or output, as the stack layout draws it: an IO marker is no port of the circuit. A port that is an
    // input and an output has a marker of each kind, the input's first: `again` tells that an earlier
    // one of the name was met.
    std::optional<ComponentType> markerType(const Importer& im, const std::string& name, bool& declared,
                                            bool again = false) const {
        const bool input = inputs.count(name) != 0;
        const bool output = outputs.count(name) != 0;
        const bool inout = io.count(name) != 0;
        declared = input || output || inout;
        if (input && output && again) {
            if (!im.place_outputs) return std::nullopt;
            return ComponentType::Output;
        }
        if (input) {
            if (!im.place_inputs || (output && !im.place_outputs)) return std::nullopt;
            return ComponentType::Input;
        }
        if (output) {
            if (!im.place_outputs) return std::nullopt;
            return ComponentType::Output;
        }
        if (inout) return ComponentType::IO;
        return std::nullopt;
    }
};

} // namespace

bool Importer::replayLayout() {
    const Layout& block = definition.layout;
    const Ports ports(definition);
    // Each transistor's placement, the first of its name, without a search per device.
    std::unordered_map<std::string_view, const morl::netlist::Placement*> placementOf;
    for (const morl::netlist::Placement& p : block.placements) placementOf.emplace(p.device, &p);
    std::vector<const morl::netlist::Placement*> placed(definition.transistors.size(), nullptr);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto found = placementOf.find(definition.transistors[i].name);
        if (found != placementOf.end()) placed[i] = found->second;
    }

    std::unordered_set<std::string> nets;
    for (const auto* list : {&definition.inputs, &definition.outputs, &definition.io})
        nets.insert(list->begin(), list->end());
    for (const morl::netlist::Transistor& t : definition.transistors) nets.insert({t.gate, t.c1, t.c2});
    for (const auto& entry : definition.pulls) nets.insert(entry.first);

    // Every coordinate the replay would use is checked first, so that a bad one leaves nothing drawn
    // (and no NaN reaches the point table, where it would never find itself again).
    const auto usable = [&](float x, float y) {
        const float ax = origin.x + x;
        const float ay = origin.y + y;
        return std::isfinite(ax) && std::isfinite(ay) && std::fabs(ax) <= maxCoordinate &&
               std::fabs(ay) <= maxCoordinate;
    };
    const auto refuse = [&](const std::string& statement) {
        errors.push_back("'" + statement +
                         "' has a coordinate that is not a usable number; the positional "
                         "block is not replayed");
        return false;
    };
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i] != nullptr && !usable(placed[i]->x, placed[i]->y))
            return refuse(".at " + definition.transistors[i].name);
    }
    for (const morl::netlist::PinPlacement& marker : block.pins) {
        bool declared = false;
        if (ports.markerType(*this, marker.node, declared) && !usable(marker.x, marker.y))
            return refuse(".pin " + marker.node);
    }
    for (const morl::netlist::Wire& w : block.wires) {
        if (nets.count(w.net) == 0) continue;
        for (const WirePoint& p : w.points)
            if (!p.isPinRef() && !usable(p.x, p.y)) return refuse(".wire " + w.net);
    }
    for (const morl::netlist::Via& via : block.vias) {
        if (!via.point.isPinRef() && !usable(via.point.x, via.point.y)) return refuse(".via " + via.net);
    }

    // Room for what the block draws (a hint: a device brings three pins and up to three rail symbols),
    // so that the element tables do not grow step by step.
    std::size_t points = 0;
    for (const morl::netlist::Wire& w : block.wires) points += w.points.size();
    context.vertices.reserve(context.vertices.size() + points + 6 * placed.size() + block.pins.size());
    context.segments.reserve(context.segments.size() + points + 3 * placed.size());
    context.components.reserve(context.components.size() + 4 * placed.size() + block.pins.size());
    replay_points.reserve(replay_points.size() + points + block.pins.size());

    // Devices.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const morl::netlist::Transistor& t = definition.transistors[i];
        const morl::netlist::Placement* p = placed[i];
        if (p == nullptr) continue;
        const core::Vec2 at{origin.x + p->x, origin.y + p->y};
        const std::uint32_t c = context.addComponent(t.isP() ? ComponentType::Pmos : ComponentType::Nmos, at,
                                                     orientationOf(p->rotation), false);
        components.push_back(c);
        extendBounds(at);
        if (keep_names) context.components[c].name = t.name;
        device_components[t.name] = c;
        placed_devices.emplace_back(i, c);
        ++devices;
    }

    // Port markers, each with its pin exactly on its point; one named like a rail is tied to it.
    std::unordered_map<std::string_view, std::uint32_t> met; // '.pin' lines by name
    for (const morl::netlist::PinPlacement& marker : block.pins) {
        bool declared = false;
        const bool again = met[marker.node]++ != 0;
        const std::optional<ComponentType> type = ports.markerType(*this, marker.node, declared, again);
        if (!declared) {
            warnings.push_back(
                "'.pin " + marker.node +
                "' names a node the circuit does not declare as a port; the marker is not placed");
        }
        if (!type) continue;
        const core::Vec2 at{origin.x + marker.x, origin.y + marker.y};
        const std::uint32_t pin = addComponent(*type, orientationOf(marker.rotation), at);
        if (keep_names) context.components[components.back()].name = marker.node;
        placed_markers.emplace_back(marker.node, components.back());
        replay_points[{at.x, at.y}] = pin;
        if (rails.isRail(marker.node)) tieToRail(pin, rails.isVcc(marker.node));
    }

    // The vertices drawn for each signal net, whose pieces are joined below.
    std::map<std::string, std::vector<std::uint32_t>> drawn;
    for (const auto& [name, c] : placed_markers)
        if (!rails.isRail(name)) drawn[name].push_back(context.components[c].connected.at(0));

    // Wires.
    for (const morl::netlist::Wire& w : block.wires) {
        if (nets.count(w.net) == 0) {
            warnings.push_back("'.wire " + w.net +
                               "' names a net the circuit does not have, and is not drawn");
            continue;
        }
        std::uint32_t layer = 0;
        if (!w.layer.empty()) {
            const auto known = layer_ids.find(w.layer);
            if (known != layer_ids.end()) {
                layer = known->second;
            } else {
                Workspace& ws = *context.workspace;
                const auto found =
                    std::find_if(ws.trace_layers.begin(), ws.trace_layers.end(), [&](const TraceLayer& l) {
                        return l.id != InvalidIndex && l.name == w.layer;
                    });
                if (found != ws.trace_layers.end()) {
                    layer = found->id;
                } else {
                    layer = ws.trace_layers[ws.addTraceLayer(w.layer, defaultLayerColor)].id;
                    warnings.push_back("the file draws on a layer named '" + w.layer +
                                       "', which this document did not have; it has been added");
                }
                layer_ids.emplace(w.layer, layer);
            }
        }
        bool anchored = rails.isRail(w.net) || net_anchors.count(w.net) != 0;
        std::vector<std::uint32_t>* netDrawn = rails.isRail(w.net) ? nullptr : &drawn[w.net];
        std::uint32_t previous = InvalidIndex;
        for (const WirePoint& p : w.points) {
            const std::uint32_t v = wirePointVertex(p);
            if (v == InvalidIndex) {
                previous = InvalidIndex;
                continue;
            }
            if (p.isPinRef()) pin_nets[{p.device, p.pin}] = w.net;
            if (netDrawn != nullptr) netDrawn->push_back(v);
            if (!anchored) {
                net_anchors.emplace(w.net, v);
                anchored = true;
            }
            if (previous != InvalidIndex && previous != v) {
                const bool fresh = wired.count(std::minmax(previous, v)) == 0;
                wire(previous, v);
                if (fresh && layer != 0) {
                    std::uint32_t first = InvalidIndex;
                    for (const NodeRef& r : context.vertices[previous].connected) {
                        if (r.type != ComponentType::Wire || r.index >= first) continue;
                        const Segment& s = context.segments[r.index];
                        if (s.valid() && ((s.a == previous && s.b == v) || (s.a == v && s.b == previous)))
                            first = r.index;
                    }
                    if (first != InvalidIndex) context.segments[first].layer = layer;
                }
            }
            previous = v;
        }
    }

    // Vias never add a vertex.
    for (const morl::netlist::Via& via : block.vias) {
        std::uint32_t v = InvalidIndex;
        if (via.point.isPinRef()) {
            v = wirePointVertex(via.point);
        } else {
            const auto found = replay_points.find({origin.x + via.point.x, origin.y + via.point.y});
            if (found != replay_points.end()) v = found->second;
        }
        if (v == InvalidIndex) {
            warnings.push_back("'.via " + via.net + "' is at a point no wire reaches, and is not placed");
        } else if (v < context.vertices.size() && context.vertices[v].valid()) {
            context.vertices[v].via = true;
        }
    }

    // Rail symbols on the channel and gate pins no wire reached. The nets meant for the channel pins
    // also decide the source marks below.
    struct Channel {
        bool known = false;
        std::string pin1;
        std::string pin2;
    };
    std::vector<Channel> channels(definition.transistors.size());
    for (std::size_t i = 0; i < definition.transistors.size(); ++i) {
        const morl::netlist::Transistor& t = definition.transistors[i];
        const auto placed = device_components.find(t.name);
        if (placed == device_components.end()) continue;
        const std::vector<std::uint32_t> pins = context.components.at(placed->second).connected;
        if (pins.size() < 3) continue;
        const bool reached[3] = {pin_nets.count({t.name, 0}) != 0, pin_nets.count({t.name, 1}) != 0,
                                 pin_nets.count({t.name, 2}) != 0};
        std::string pin1 = pinNet(t.name, 1);
        std::string pin2 = pinNet(t.name, 2);
        if (reached[1] && !reached[2]) {
            pin2 = pin1 == t.c1 ? t.c2 : t.c1;
        } else if (!reached[1] && reached[2]) {
            pin1 = pin2 == t.c1 ? t.c2 : t.c1;
        } else if (!reached[1] && !reached[2]) {
            const bool swap = rails.isVcc(t.c1);
            pin1 = swap ? t.c2 : t.c1;
            pin2 = swap ? t.c1 : t.c2;
        }
        const std::string* meant[3] = {&t.gate, &pin1, &pin2};
        for (std::size_t k = 0; k < 3; ++k) {
            if (!reached[k] && rails.isRail(*meant[k])) tieToRail(pins[k], rails.isVcc(*meant[k]));
        }
        // Where nothing else decides, the check of the drawing takes the channel the way it was drawn.
        if (pin1 == t.c1 && pin2 == t.c2) turned_devices.insert(placed->second);
        channels[i] = {true, std::move(pin1), std::move(pin2)};
    }

    // A declared port the block gives no marker hangs one from where its net is drawn (a wire, else a
    // device pin): without it an input would float. A port nothing uses gets a vertex of its own.
    std::unordered_set<std::string_view> marked;
    for (const auto& [name, lines] : met) marked.insert(name);
    std::vector<Hanging> markerHangings; // hung after the pulls, which keep their spots

    for (const auto* list : {&definition.inputs, &definition.outputs, &definition.io}) {
        for (const std::string& name : *list) {
            bool declared = false;
            if (!marked.insert(name).second) continue;
            const std::optional<ComponentType> type = ports.markerType(*this, name, declared);
            if (!type) continue;
            std::uint32_t v = InvalidIndex;
            if (rails.isRail(name)) {
                v = loneVertex();
                tieToRail(v, rails.isVcc(name));
            } else if (const auto anchor = net_anchors.find(name); anchor != net_anchors.end()) {
                v = anchor->second;
            } else if (!nets.count(name) || std::none_of(definition.transistors.begin(),
                                                         definition.transistors.end(), [&](const auto& t) {
                                                             return t.gate == name || t.c1 == name ||
                                                                    t.c2 == name;
                                                         })) {
                warnings.push_back("port '" + name +
                                   "' is declared but nothing in the cell is connected to it");
                v = loneVertex();
            } else {
                for (std::size_t i = 0; i < definition.transistors.size() && v == InvalidIndex; ++i) {
                    const auto device = device_components.find(definition.transistors[i].name);
                    if (device == device_components.end() || !channels[i].known) continue;
                    const std::vector<std::uint32_t>& pins = context.components.at(device->second).connected;
                    const std::string* on[3] = {&definition.transistors[i].gate, &channels[i].pin1,
                                                &channels[i].pin2};
                    for (std::size_t k = 0; k < 3 && k < pins.size() && v == InvalidIndex; ++k)
                        if (*on[k] == name) v = pins[k];
                }
            }
            if (v == InvalidIndex) {
                errors.push_back("port '" + name +
                                 "' has no '.pin' line and the block draws nothing of its net; the "
                                 "positional block is not replayed");
                return false;
            }
            markerHangings.push_back({v, *type, name});
        }
    }
    // An input that is also an output has a marker of each kind: the one the block leaves out stands
    // beside the other, hung from its pin (or from where the other hangs).
    std::unordered_set<std::string_view> paired;
    for (const std::string& name : definition.outputs) {
        const auto lines = met.find(name);
        if (!ports.inputs.count(name) || (lines != met.end() && lines->second > 1) ||
            !paired.insert(name).second)
            continue;
        bool declared = false;
        const std::optional<ComponentType> type = ports.markerType(*this, name, declared, true);
        if (!type) continue;
        std::uint32_t v = InvalidIndex;
        if (lines != met.end()) {
            const auto first = std::find_if(placed_markers.begin(), placed_markers.end(),
                                            [&](const auto& m) { return m.first == name; });
            if (first != placed_markers.end()) v = context.components.at(first->second).connected.at(0);
        } else {
            const auto first = std::find_if(markerHangings.begin(), markerHangings.end(),
                                            [&](const Hanging& h) { return h.port == name; });
            if (first != markerHangings.end()) v = first->vertex;
        }
        if (v != InvalidIndex) markerHangings.push_back({v, *type, name});
    }
    // A name declared beyond the markers it gets (twice in one list, or also in the io list) is drawn
    // once, or once of each kind: as the stack layout says so, so does the replay.
    std::unordered_map<std::string_view, std::uint32_t> declarations;
    for (const auto* list : {&definition.inputs, &definition.outputs, &definition.io})
        for (const std::string& name : *list) {
            const std::uint32_t times = ++declarations[name];
            bool declared = false;
            const std::uint32_t kinds = ports.inputs.count(name) && ports.outputs.count(name) ? 2 : 1;
            if (times == kinds + 1 && ports.markerType(*this, name, declared))
                warnings.push_back("port '" + name + "' is declared more than once; it is drawn once");
        }

    joinPieces(drawn);

    // Pulls hang at the first vertex drawn for their net.
    for (const auto& [net, pull] : definition.pulls) {
        if (!pull.any()) continue;
        if (rails.isRail(net)) {
            warnings.push_back("'.node " + net + "' pulls a rail, and is ignored");
            continue;
        }
        const auto anchor = net_anchors.find(net);
        if (anchor == net_anchors.end()) {
            warnings.push_back("'.node " + net +
                               "' names a net no wire draws; its pull resistor is not placed");
            continue;
        }
        if (pull.pullup) hang(anchor->second, ComponentType::VccR);
        if (pull.pulldown) hang(anchor->second, ComponentType::GndR);
    }
    hangings.insert(hangings.end(), markerHangings.begin(), markerHangings.end());
    // The rail symbols, pulls and markers asked for above, each where its wire touches no other net. The pins
    // face every way, so a rail symbol goes where the power-line split redraws it, or is kept from it.
    split_spots = true;
    hangAll();

    // Source marks: the channel pin whose net is c2. Only when both or neither carry it does the
    // recorded wiring decide, so that a source drawn at pin 2 stays at pin 2.
    for (std::size_t i = 0; i < definition.transistors.size(); ++i) {
        const morl::netlist::Transistor& t = definition.transistors[i];
        if (!t.isMos()) continue;
        const auto placed = device_components.find(t.name);
        if (placed == device_components.end()) continue;
        std::uint8_t mark = 0;
        const Channel& ch = channels[i];
        if (ch.known && (ch.pin1 == t.c2) != (ch.pin2 == t.c2)) {
            mark = ch.pin1 == t.c2 ? 1 : 2;
        } else {
            const auto pin1 = pin_nets.find({t.name, 1});
            if (pin1 != pin_nets.end() ? pin1->second == t.c2 : t.c2.empty()) {
                mark = 1;
            } else if (pinNet(t.name, 2) == t.c2) {
                mark = 2;
            } else {
                mark = rails.isVcc(t.c2) ? 2 : 1;
            }
        }
        context.components.at(placed->second).source_pin = mark;
    }

    if (keep_names) {
        for (const auto& [net, v] : net_anchors) {
            if (v < context.vertices.size() && context.vertices[v].valid() &&
                context.vertices[v].name.empty())
                context.vertices[v].name = net;
        }
    }
    return devices != 0;
}

std::uint32_t Importer::wirePointVertex(const WirePoint& point) {
    if (point.isPinRef()) {
        const std::string pin = std::to_string(point.pin);
        const auto placed = device_components.find(point.device);
        if (placed == device_components.end()) {
            warnings.push_back("a wire reaches pin " + pin + " of '" + point.device +
                               "', which the netlist does not place; that end of the wire is dropped");
            return InvalidIndex;
        }
        const std::vector<std::uint32_t>& pins = context.components.at(placed->second).connected;
        if (point.pin >= pins.size()) {
            warnings.push_back("a wire reaches pin " + pin + " of '" + point.device + "', which has only " +
                               std::to_string(pins.size()) + " pins; that end of the wire is dropped");
            return InvalidIndex;
        }
        const std::uint32_t v = pins[point.pin];
        const core::Vec2 at = context.vertices.at(v).pos;
        replay_points[{at.x, at.y}] = v;
        return v;
    }
    const core::Vec2 at{origin.x + point.x, origin.y + point.y};
    const auto [entry, added] = replay_points.try_emplace({at.x, at.y}, InvalidIndex);
    if (added) entry->second = addVertex(at);
    return entry->second;
}

void Importer::joinPieces(const std::map<std::string, std::vector<std::uint32_t>>& drawn) {
    // The piece of each vertex, flooded over the wires; pieces are numbered as they are met.
    std::vector<std::uint32_t> pieceOf(context.vertices.size(), InvalidIndex);
    std::optional<Clearance> clearance; // built when a net is in pieces
    std::optional<NetClearance> held;   // the level's index held; the joins drawn are named to it
    std::optional<std::pair<core::Vec2, core::Vec2>> extent; // of the level, when a join must go around it
    std::vector<std::uint32_t> stack;
    for (const auto& [net, vertices] : drawn) {
        std::vector<std::vector<std::uint32_t>> pieces;
        for (const std::uint32_t start : vertices) {
            if (start >= context.vertices.size() || !context.vertices[start].valid()) continue;
            if (pieceOf[start] != InvalidIndex) continue;
            const auto piece = static_cast<std::uint32_t>(pieces.size());
            pieces.emplace_back();
            stack.assign(1, start);
            pieceOf[start] = piece;
            while (!stack.empty()) {
                const std::uint32_t v = stack.back();
                stack.pop_back();
                pieces.back().push_back(v);
                for (const NodeRef& r : context.vertices[v].connected) {
                    if (r.type != ComponentType::Wire || r.index >= context.segments.size()) continue;
                    const Segment& s = context.segments[r.index];
                    if (!s.valid()) continue;
                    const std::uint32_t other = s.a == v ? s.b : s.a;
                    if (other < pieceOf.size() && pieceOf[other] == InvalidIndex) {
                        pieceOf[other] = piece;
                        stack.push_back(other);
                    }
                }
            }
        }
        if (pieces.size() < 2) continue;
        if (!clearance) clearance.emplace(context);
        if (!held) {
            held.emplace(context, std::vector<std::uint32_t>{});
            held->hold();
        }
        // The clearance holds no slanted wire and no layer: every way is asked of the level's index too.
        std::vector<std::uint32_t> own;
        for (const std::vector<std::uint32_t>& piece : pieces)
            own.insert(own.end(), piece.begin(), piece.end());
        NetClearance& exact = *held;
        exact.drawNet(std::move(own));
        // A wire from a to b through new points, each leg upright or level and clear of other nets: a
        // bend beside both, else a detour out to a line beside them.
        const auto joinClear = [&](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
            constexpr int detours = 8;
            const auto draw = [&](std::uint32_t from, const std::vector<core::Vec2>& via, std::uint32_t to) {
                std::uint32_t previous = from;
                for (const core::Vec2 at : via) {
                    const std::uint32_t v = addVertex(at);
                    exact.own(v);
                    wire(previous, v);
                    clearance->add(context.vertices[previous].pos, at);
                    exact.touched(previous);
                    previous = v;
                }
                wire(previous, to);
                clearance->add(context.vertices[previous].pos, context.vertices[to].pos);
                exact.touched(previous);
                exact.touched(to);
            };
            for (const auto& [a, b] : pairs) {
                const core::Vec2 from = context.vertices[a].pos;
                const core::Vec2 to = context.vertices[b].pos;
                for (const core::Vec2 bend : {core::Vec2{to.x, from.y}, core::Vec2{from.x, to.y}}) {
                    if (from.x == to.x || from.y == to.y) break;
                    if (clearance->clearFrom(from, bend) && clearance->clearFrom(to, bend) &&
                        exact.wayFree(from, bend, 0) && exact.legFree(bend, to, 0)) {
                        draw(a, {bend}, b);
                        return true;
                    }
                }
                for (int d = 1; d <= detours; ++d) {
                    const float step = static_cast<float>(d) * track_spacing;
                    // Out to a level line above or below both, or an upright one left or right of both.
                    const core::Vec2 outs[4][2] = {
                        {{from.x, std::min(from.y, to.y) - step}, {to.x, std::min(from.y, to.y) - step}},
                        {{from.x, std::max(from.y, to.y) + step}, {to.x, std::max(from.y, to.y) + step}},
                        {{std::min(from.x, to.x) - step, from.y}, {std::min(from.x, to.x) - step, to.y}},
                        {{std::max(from.x, to.x) + step, from.y}, {std::max(from.x, to.x) + step, to.y}}};
                    for (const auto& out : outs) {
                        if (out[0].x == out[1].x && out[0].y == out[1].y) continue;
                        if (clearance->clearFrom(from, out[0]) && clearance->clearFrom(to, out[1]) &&
                            clearance->clearFrom(out[0], out[1]) && exact.wayFree(from, out[0], 0) &&
                            exact.wayFree(out[0], out[1], 0) && exact.legFree(out[1], to, 0)) {
                            draw(a, {out[0], out[1]}, b);
                            return true;
                        }
                    }
                }
            }
            // Nothing so plain is clear: around the other nets, near first.
            for (const int reach : {detours, 4 * detours}) {
                for (const auto& [a, b] : pairs) {
                    const std::optional<std::vector<core::Vec2>> bends = exact.route(
                        context.vertices[a].pos, context.vertices[b].pos, 0, track_spacing, reach);
                    if (!bends) continue;
                    draw(a, *bends, b);
                    return true;
                }
            }
            // Far apart with other nets all along between them: out beyond everything the level holds.
            if (!extent) {
                extent.emplace(
                    core::Vec2{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
                    core::Vec2{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()});
                for (const Vertex& v : context.vertices)
                    if (v.valid()) {
                        extent->first = {std::min(extent->first.x, v.pos.x),
                                         std::min(extent->first.y, v.pos.y)};
                        extent->second = {std::max(extent->second.x, v.pos.x),
                                          std::max(extent->second.y, v.pos.y)};
                    }
            }
            for (int d = 1; d <= detours; ++d) {
                const float step = static_cast<float>(d) * track_spacing;
                const core::Vec2 lo = extent->first;
                const core::Vec2 hi = extent->second;
                for (const auto& [a, b] : pairs) {
                    const core::Vec2 from = context.vertices[a].pos;
                    const core::Vec2 to = context.vertices[b].pos;
                    const core::Vec2 outs[4][2] = {{{from.x, lo.y - step}, {to.x, lo.y - step}},
                                                   {{from.x, hi.y + step}, {to.x, hi.y + step}},
                                                   {{lo.x - step, from.y}, {lo.x - step, to.y}},
                                                   {{hi.x + step, from.y}, {hi.x + step, to.y}}};
                    for (const auto& out : outs) {
                        if (exact.wayFree(from, out[0], 0) && exact.wayFree(out[0], out[1], 0) &&
                            exact.legFree(out[1], to, 0)) {
                            draw(a, {out[0], out[1]}, b);
                            return true;
                        }
                    }
                }
            }
            return false;
        };
        // Each further piece joins the nearest point of those joined so far.
        std::vector<std::uint32_t> joined = pieces[0];
        for (std::size_t p = 1; p < pieces.size(); ++p) {
            // The nearest few pairs, nearest first, without listing every pair of a large net.
            constexpr std::size_t pairsTried = 16;
            std::vector<std::pair<float, std::pair<std::uint32_t, std::uint32_t>>> nearest;
            for (const std::uint32_t a : joined) {
                for (const std::uint32_t b : pieces[p]) {
                    const core::Vec2 d = context.vertices[a].pos - context.vertices[b].pos;
                    const float length = std::fabs(d.x) + std::fabs(d.y);
                    if (nearest.size() == pairsTried && length >= nearest.back().first) continue;
                    const auto at =
                        std::upper_bound(nearest.begin(), nearest.end(), length,
                                         [](float l, const auto& entry) { return l < entry.first; });
                    nearest.insert(at, {length, {a, b}});
                    if (nearest.size() > pairsTried) nearest.pop_back();
                }
            }
            std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
            for (const auto& entry : nearest) pairs.push_back(entry.second);
            if (!joinClear(pairs)) {
                // Nothing clear: a straight wire keeps the circuit what the netlist says.
                wire(pairs.front().first, pairs.front().second);
                exact.touched(pairs.front().first);
                exact.touched(pairs.front().second);
                clearance->add(context.vertices[pairs.front().first].pos,
                               context.vertices[pairs.front().second].pos);
            }
            joined.insert(joined.end(), pieces[p].begin(), pieces[p].end());
        }
        exact.settled();
    }
}

std::string Importer::pinNet(const std::string& device, std::uint32_t pin) const {
    const auto found = pin_nets.find({device, pin});
    return found != pin_nets.end() ? found->second : std::string();
}

} // namespace editor::detail
