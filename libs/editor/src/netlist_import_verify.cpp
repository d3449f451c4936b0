// The check that closes every import of a definition: the nets of what was drawn, read from the wires,
// must join the transistors, the port markers and the pull resistors exactly as the netlist does.
#include "netlist_importer.h"

#include "editor/net.h"
#include "editor/netlist_import_prepare.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace editor::detail {

namespace {

constexpr std::uint8_t gndRow = 1;
constexpr std::uint8_t vccRow = 2;
constexpr std::uint8_t pulledUp = 1;
constexpr std::uint8_t pulledDown = 2;

std::uint8_t pullFlags(const morl::netlist::Pull& pull) {
    return static_cast<std::uint8_t>((pull.pullup ? pulledUp : 0) | (pull.pulldown ? pulledDown : 0));
}

// A one-to-one map between the netlist's signal nets and the drawing's nets; the rails map to every
// drawing net that holds their symbol and nothing else. Nets joined at an instance pin are one net.
class NetBinding {
public:
    NetBinding(const morl::netlist::RailNames& rails, std::vector<std::uint8_t> railOf,
               std::unordered_map<std::string, std::string> joins)
        : rails_(rails), railOf_(std::move(railOf)), nameOf_(railOf_.size(), nullptr),
          joins_(std::move(joins)) {}

    // The name the binding uses for a netlist net.
    std::string canonical(const std::string& net) const {
        if (joins_.empty()) return morl::netlist::canonicalNetName(net, rails_);
        const auto joined = joins_.find(net);
        return morl::netlist::canonicalNetName(joined == joins_.end() ? net : joined->second, rails_);
    }

    // Whether the net may lie on the row given what is bound so far.
    bool fits(const std::string& net, std::uint32_t row) const {
        if (row >= railOf_.size()) return false;
        if (rails_.isRail(net)) return railOf_[row] == (rails_.isVcc(net) ? vccRow : gndRow);
        if (railOf_[row] != 0) return false;
        const auto bound = rowOf_.find(net);
        if (bound != rowOf_.end()) return bound->second == row;
        return nameOf_[row] == nullptr;
    }

    // Binds the net to the row; false when that contradicts what is bound.
    bool bind(const std::string& net, std::uint32_t row) {
        if (!fits(net, row)) return false;
        if (rails_.isRail(net)) return true;
        const auto [at, added] = rowOf_.try_emplace(net, row);
        if (added) nameOf_[row] = &at->first;
        return true;
    }

    // The signal net bound to the row; null for none.
    const std::string* netOn(std::uint32_t row) const {
        return row < nameOf_.size() ? nameOf_[row] : nullptr;
    }
    bool bound(const std::string& net) const { return rails_.isRail(net) || rowOf_.count(net) != 0; }
    // The row of a signal net; InvalidIndex when it is not bound.
    std::uint32_t rowOf(const std::string& net) const {
        const auto found = rowOf_.find(net);
        return found == rowOf_.end() ? InvalidIndex : found->second;
    }

private:
    const morl::netlist::RailNames& rails_;
    std::vector<std::uint8_t> railOf_;
    std::vector<const std::string*> nameOf_;
    std::unordered_map<std::string, std::uint32_t> rowOf_;
    std::unordered_map<std::string, std::string> joins_;
};

// The nets of what the import drew, bound one to one to the netlist's nets; `fault` says why they could
// not be, naming the first transistor, marker or pull that differs.
struct DrawnNets {
    NetTable table;
    std::vector<std::uint32_t> rowOf; // per vertex
    std::vector<std::uint8_t> pullOf; // per row: the pull resistors placed on it
    std::unique_ptr<NetBinding> binding;
    std::string fault; // empty when bound
};

DrawnNets bindDrawing(const Importer& im) {
    const Context& context = im.context;
    const morl::netlist::RailNames& rails = im.rails;
    DrawnNets drawn;
    auto fail = [&](const std::string& why) {
        drawn.fault = why;
        return std::move(drawn);
    };

    drawn.table = context.netTable(NetMerge::Separate);
    const NetTable& table = drawn.table;
    drawn.rowOf.assign(context.vertices.size(), InvalidIndex);
    std::vector<std::uint32_t>& rowOf = drawn.rowOf;
    for (std::uint32_t r = 0; r < table.rows.size(); ++r)
        for (std::uint32_t k = table.rows[r].firstVertex; k < table.rows[r].endVertex; ++k)
            rowOf.at(table.vertices[k]) = r;
    auto pinRow = [&](std::uint32_t component, std::uint32_t pin) {
        const std::vector<std::uint32_t>& pins = context.components.at(component).connected;
        return pin < pins.size() && pins[pin] < rowOf.size() ? rowOf[pins[pin]] : InvalidIndex;
    };

    // Only what this import placed marks a rail or a pull: the context may hold other drawings.
    std::vector<std::uint8_t> railOf(table.rows.size(), 0);
    drawn.pullOf.assign(table.rows.size(), 0);
    std::vector<std::uint8_t>& pullOf = drawn.pullOf;
    for (const std::uint32_t c : im.components) {
        const Component& component = context.components.at(c);
        if (!component.valid()) continue;
        const std::uint32_t row = pinRow(c, 0);
        if (row == InvalidIndex) continue;
        switch (component.type) {
        case ComponentType::Gnd:
            railOf[row] |= gndRow;
            break;
        case ComponentType::Vcc:
            railOf[row] |= vccRow;
            break;
        case ComponentType::VccR:
            pullOf[row] |= pulledUp;
            break;
        case ComponentType::GndR:
            pullOf[row] |= pulledDown;
            break;
        default:
            break;
        }
    }
    drawn.binding = std::make_unique<NetBinding>(rails, std::move(railOf), im.joinedNets());
    NetBinding& binding = *drawn.binding;

    const std::vector<morl::netlist::Transistor>& transistors = im.definition.transistors;
    std::vector<std::uint32_t> drawnTimes(transistors.size(), 0);
    for (const auto& [t, c] : im.placed_devices) ++drawnTimes.at(t);
    for (std::size_t t = 0; t < transistors.size(); ++t) {
        const morl::netlist::Transistor& transistor = transistors[t];
        const bool drawable = !transistor.ignore && !transistor.c1.empty() && !transistor.c2.empty();
        if (drawnTimes[t] > 1 || (drawable && drawnTimes[t] == 0))
            return fail("transistor '" + transistor.name + "' is drawn " + std::to_string(drawnTimes[t]) +
                        " times");
    }

    // Gates first: without gate routing the names carry them, and a replay draws them as the file does.
    const bool gatesDrawn = im.route_gates || !im.device_components.empty();
    auto transistorFault = [&](std::uint64_t t) {
        return fail("transistor '" + transistors.at(t).name + "' is not joined as the netlist joins it");
    };
    if (gatesDrawn) {
        for (const auto& [t, c] : im.placed_devices)
            if (!binding.bind(binding.canonical(transistors.at(t).gate), pinRow(c, 0)))
                return transistorFault(t);
    }
    for (const auto& [name, c] : im.placed_markers) {
        if (!binding.bind(binding.canonical(name), pinRow(c, 0)))
            return fail("the marker of port '" + name + "' is not on its net");
    }
    // Instance pins: the net an instance binds lies where the pin does.
    for (const PinHookup& h : im.pin_hookups) {
        const std::uint32_t c =
            h.instance < im.placed_instances.size() ? im.placed_instances[h.instance] : InvalidIndex;
        const std::uint32_t row = c == InvalidIndex ? InvalidIndex : pinRow(c, h.io);
        if (row == InvalidIndex) continue; // not placed, or a pin the drawing lacks (a warning said so)
        if (!binding.bind(binding.canonical(h.rail ? (h.vcc ? rails.vcc : rails.gnd) : h.net), row))
            return fail("instance '" + im.definition.instances.at(h.instance).name +
                        "' is not joined as the netlist joins it");
    }
    for (const auto& [name, v] : im.pull_only_nets) {
        if (!binding.bind(binding.canonical(name), v < rowOf.size() ? rowOf[v] : InvalidIndex))
            return fail("the pulled net '" + name + "' is not drawn apart");
    }
    // A replayed net lies where its wires were drawn, also when no device or marker tells (a pulled net
    // that reaches only markers left out).
    for (const auto& [name, v] : im.net_anchors) {
        if (!binding.bind(binding.canonical(name), v < rowOf.size() ? rowOf[v] : InvalidIndex))
            return fail("the net '" + name + "' is not drawn where its wires are");
    }

    // Channels: the two ends may be either way round. An entry whose choice is open waits until one of
    // its nets is bound; when every open entry waits, the first is bound the way it was drawn and the
    // rest follows.
    struct Channel {
        std::uint64_t t;
        std::string c1, c2;
        std::uint32_t pin1, pin2;
        bool turned; // drawn with c1 on pin 1
        bool done = false;
    };
    std::vector<Channel> channels;
    channels.reserve(im.placed_devices.size());
    std::unordered_map<std::string, std::vector<std::uint32_t>> users;
    for (const auto& [t, c] : im.placed_devices) {
        const auto e = static_cast<std::uint32_t>(channels.size());
        channels.push_back({t, binding.canonical(transistors[t].c1), binding.canonical(transistors[t].c2),
                            pinRow(c, 1), pinRow(c, 2), im.turned_devices.count(c) != 0});
        users[channels.back().c1].push_back(e);
        users[channels.back().c2].push_back(e);
    }
    std::deque<std::uint32_t> queue;
    for (std::uint32_t e = 0; e < channels.size(); ++e) queue.push_back(e);
    // Binds both ends; only a signal net bound just now can decide other entries, so only its users are
    // looked at again (a rail, bound from the start, would wake every transistor on it each time).
    auto settle = [&](Channel& ch, bool upright) {
        const bool fresh1 = !binding.bound(ch.c1);
        const bool fresh2 = !binding.bound(ch.c2);
        const bool ok = upright ? binding.bind(ch.c1, ch.pin2) && binding.bind(ch.c2, ch.pin1)
                                : binding.bind(ch.c1, ch.pin1) && binding.bind(ch.c2, ch.pin2);
        if (!ok) return false;
        ch.done = true;
        if (fresh1)
            for (const std::uint32_t u : users[ch.c1]) queue.push_back(u);
        if (fresh2 && ch.c2 != ch.c1)
            for (const std::uint32_t u : users[ch.c2]) queue.push_back(u);
        return true;
    };
    std::size_t nextOpen = 0;
    while (true) {
        if (queue.empty()) {
            while (nextOpen < channels.size() && channels[nextOpen].done) ++nextOpen;
            if (nextOpen == channels.size()) break;
            Channel& open = channels[nextOpen];
            if (!settle(open, !open.turned)) return transistorFault(open.t);
            continue;
        }
        Channel& ch = channels[queue.front()];
        queue.pop_front();
        if (ch.done) continue;
        // Upright: c1 at the upper terminal (pin 2); turned: c1 at pin 1.
        const bool upright = binding.fits(ch.c1, ch.pin2) && binding.fits(ch.c2, ch.pin1);
        const bool turned = binding.fits(ch.c1, ch.pin1) && binding.fits(ch.c2, ch.pin2);
        if (!upright && !turned) return transistorFault(ch.t);
        // With a net of the entry bound, at most one choice fits unless both are the same.
        const bool same = ch.c1 == ch.c2 || ch.pin1 == ch.pin2;
        if (upright && turned && !same) continue;
        if (!settle(ch, upright)) return transistorFault(ch.t);
    }
    return drawn;
}

} // namespace

std::unordered_map<std::string, std::string> Importer::joinedNets() const {
    std::vector<std::pair<std::string, std::string>> joins;
    std::unordered_map<std::uint64_t, const std::string*> firstAt; // by instance and pin
    for (const PinHookup& h : pin_hookups) {
        const std::string& net = h.rail ? (h.vcc ? rails.vcc : rails.gnd) : h.net;
        const auto [at, added] = firstAt.try_emplace(std::uint64_t{h.instance} << 32 | h.io, &net);
        if (!added) joins.emplace_back(*at->second, net);
    }
    // A flattened cell's join of a port to an earlier port or a rail: the marker keeps the port's name.
    for (const auto& [port, net] : port_nets) joins.emplace_back(port, net);
    return joinedNetNames(joins, definition, rails);
}

void Importer::dropPullsOnRails() {
    const std::unordered_map<std::string, std::string> joined = joinedNets();
    if (joined.empty()) return;
    // placeMissingPulls says so for every such pull.
    hangings.erase(std::remove_if(hangings.begin(), hangings.end(),
                                  [&](const Hanging& h) {
                                      const auto to = joined.find(h.pulled);
                                      return !h.pulled.empty() && to != joined.end() &&
                                             rails.isRail(to->second);
                                  }),
                   hangings.end());
}

bool Importer::placeAndVerify() {
    return place() && verifyDrawing();
}

void Importer::placeMissingPulls() {
    std::vector<std::pair<std::string, morl::netlist::Pull>> missing;
    for (const auto& [net, pull] : definition.pulls)
        if (pull.any() && !rails.isRail(net)) missing.emplace_back(net, pull);
    if (missing.empty()) return;
    DrawnNets drawn = bindDrawing(*this);
    // A drawing that does not bind is refused by verifyDrawing, which says why.
    if (!drawn.fault.empty()) return;
    constexpr std::uint8_t vccOrientation = 1;
    constexpr std::uint8_t gndOrientation = 3;
    const float loneNetsY = bounds_max.y + 2 * rail_offset + 2 * pitch.y;
    std::optional<Clearance> clearance; // built when a drawn net lacks its pull
    for (const auto& [net, pull] : missing) {
        const std::string on = drawn.binding->canonical(net);
        if (rails.isRail(on)) {
            // An instance joins the net to a rail, which no resistor pulls.
            warnings.push_back(railPullWarning(net, on));
            continue;
        }
        const std::uint32_t row = drawn.binding->rowOf(on);
        if (row == InvalidIndex) {
            // A net that only carries its pull is traced data too: it gets a wire vertex of its own
            // below the drawing, named after it so that an export gives it back.
            const core::Vec2 below{bounds_min.x + static_cast<float>(pull_only_nets.size()) * 2 * pitch.x,
                                   loneNetsY};
            const std::uint32_t v = addVertex(below);
            context.vertices[v].name = net;
            pull_only_nets.emplace_back(net, v);
            if (pull.pullup)
                wire(addComponent(ComponentType::VccR, vccOrientation, {below.x, below.y - rail_offset}), v);
            if (pull.pulldown)
                wire(v, addComponent(ComponentType::GndR, gndOrientation, {below.x, below.y + rail_offset}));
            continue;
        }
        const std::uint8_t lacking = static_cast<std::uint8_t>(pullFlags(pull) & ~drawn.pullOf[row]);
        if (lacking == 0) continue;
        // Another name of the same net may ask for the same pull: it is hung once.
        drawn.pullOf[row] |= lacking;
        // From the first vertex of the net (a wire vertex before a pin) where the resistor's wire
        // touches no other net, straight or from beside it; else from the first vertex, anywhere clear.
        const NetRow& r = drawn.table.rows[row];
        if (!clearance) clearance.emplace(context);
        std::uint32_t first = InvalidIndex;
        for (const bool pins : {false, true})
            for (std::uint32_t k = r.firstVertex; k < r.endVertex && first == InvalidIndex; ++k)
                if (context.vertices[drawn.table.vertices[k]].component() == pins)
                    first = drawn.table.vertices[k];
        for (const ComponentType type : {ComponentType::VccR, ComponentType::GndR}) {
            if (!(lacking & (type == ComponentType::VccR ? pulledUp : pulledDown))) continue;
            std::optional<std::pair<std::uint32_t, HangSpot>> chosen;
            for (const bool pins : {false, true}) {
                for (std::uint32_t k = r.firstVertex; k < r.endVertex && !chosen; ++k) {
                    const std::uint32_t v = drawn.table.vertices[k];
                    if (context.vertices[v].component() != pins) continue;
                    if (auto spot = hangSpot(*clearance, context.vertices[v].pos, type, false))
                        chosen.emplace(v, *spot);
                }
            }
            if (!chosen) {
                const core::Vec2 from = context.vertices[first].pos;
                const std::optional<HangSpot> spot = hangSpot(*clearance, from, type, true);
                chosen.emplace(first, spot ? *spot : usualSpot(from, type));
            }
            hangAt(*clearance, chosen->first, type, chosen->second);
        }
    }
}

bool Importer::verifyDrawing() {
    const DrawnNets drawn = bindDrawing(*this);
    if (!drawn.fault.empty()) {
        errors.push_back("the drawing does not mean the netlist: " + drawn.fault);
        return false;
    }
    const NetBinding& binding = *drawn.binding;
    const std::vector<std::uint8_t>& pullOf = drawn.pullOf;
    // Pull resistors: each on a net the netlist pulls that way, and each pull of a drawn net drawn; the
    // pulls of nets joined into one add up.
    std::vector<std::uint8_t> expected(pullOf.size(), 0);
    for (const auto& [net, pull] : definition.pulls) {
        const std::string name = binding.canonical(net);
        if (!pull.any() || rails.isRail(name)) continue;
        const std::uint32_t r = binding.rowOf(name);
        if (r != InvalidIndex) expected[r] |= pullFlags(pull);
    }
    for (std::uint32_t r = 0; r < pullOf.size(); ++r) {
        if (pullOf[r] == expected[r]) continue;
        const std::string* on = binding.netOn(r);
        errors.push_back(std::string("the drawing does not mean the netlist: the pull resistors of ") +
                         (on ? "'" + *on + "'" : "an unnamed net") + " differ from the netlist's");
        return false;
    }
    verified_row_of = drawn.rowOf;
    verified_net_on.assign(pullOf.size(), std::string());
    for (std::uint32_t r = 0; r < pullOf.size(); ++r)
        if (const std::string* on = binding.netOn(r)) verified_net_on[r] = *on;
    return true;
}

} // namespace editor::detail
