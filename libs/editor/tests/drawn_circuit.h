// What a netlist means and what a drawing means, each read by code of its own, and the two compared by
// simulation. The netlist's cells are expanded by name; the drawing's nets are flooded over its wires,
// across group pins into every level below, with its rail symbols, pull resistors and port markers.
// Nothing here calls the import, its checks, the flattening or the document's circuit build.
#pragma once

#include "editor/netlist_import_options.h"
#include "editor/workspace.h"

#include "morl/circuit_builder.h"
#include "morl/netlist/netlist.h"
#include "morl/proxy.h"

#include "switch_table.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace drawncircuit {

using editor::ComponentType;
using morl::netlist::Pull;

// One transistor between named nets.
struct Switch {
    bool p = false;
    std::string gate;
    std::string c1;
    std::string c2;
};

// A flat circuit: switches, the pulls by net and the ports. The rails are "gnd" and "vcc".
struct FlatCircuit {
    std::vector<Switch> switches;
    std::map<std::string, Pull> pulls;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> io;
    // Every signal net a name was found for (the drawing: on its top level).
    std::set<std::string> named;
    // The netlist: every name of a net that instances joined at the positions of one port, by the name
    // the net goes by here (a rail when one of them is).
    std::map<std::string, std::string> joined;
    // The netlist: instances join the ground and the supply rail (which no import draws).
    bool railsJoined = false;

    // The name the net of a port or net goes by.
    std::string netOf(const std::string& name) const {
        const auto to = joined.find(name);
        return to == joined.end() ? name : to->second;
    }
};

inline const char* const gnd = "gnd";
inline const char* const vcc = "vcc";

// ---- the netlist --------------------------------------------------------------------------------------

namespace detail {

// Net names joined into classes; a rail stays the name of its class.
class NameJoins {
public:
    void join(const std::string& a, const std::string& b) {
        std::string ra = of(a);
        std::string rb = of(b);
        if (ra == rb) return;
        if (ra == gnd || (ra == vcc && rb != gnd)) std::swap(ra, rb);
        parent_[ra] = rb;
    }
    std::string of(std::string name) const {
        for (auto up = parent_.find(name); up != parent_.end(); up = parent_.find(name)) name = up->second;
        return name;
    }
    bool empty() const { return parent_.empty(); }
    const std::map<std::string, std::string>& links() const { return parent_; }

private:
    std::map<std::string, std::string> parent_;
};

// Which expansions of the cells compose one name for a net of their own: the first pass counts, the
// second names. A name composed for nets of several expansions belongs to none of them but the top
// level's own; the others are named apart with a '#', which no drawing's name holds, so they are
// compared by what they do only.
struct Composed {
    std::map<std::string, std::set<std::uint32_t>> expansions;
    std::uint32_t next = 0;
    bool counting = true;
};

inline void expand(const morl::netlist::Netlist& netlist, const morl::netlist::Definition& body,
                   const std::string& prefix, const std::map<std::string, std::string>& ports,
                   const morl::netlist::RailNames& rails, std::uint32_t depth, NameJoins& joins,
                   Composed& composed, FlatCircuit& out) {
    constexpr std::uint32_t deepest = 64;
    if (depth > deepest) throw std::logic_error("cells nested deeper than " + std::to_string(deepest));
    const std::uint32_t expansion = composed.next++;
    const auto net = [&](const std::string& name) -> std::string {
        if (rails.isRail(name)) return rails.isVcc(name) ? vcc : gnd;
        const auto port = ports.find(name);
        if (port != ports.end()) return port->second;
        std::set<std::uint32_t>& by = composed.expansions[prefix + name];
        if (composed.counting)
            by.insert(expansion);
        else if (by.size() > 1 && expansion != 0)
            return prefix + name + "#" + std::to_string(expansion);
        return prefix + name;
    };
    for (const morl::netlist::Transistor& t : body.transistors) {
        if (t.ignore) continue;
        out.switches.push_back({t.isP(), net(t.gate), net(t.c1), net(t.c2)});
        for (const std::string* n : {&t.gate, &t.c1, &t.c2})
            if (!rails.isRail(*n)) out.named.insert(net(*n));
    }
    // A net pulled at several levels has every pull.
    for (const auto& [name, pull] : body.pulls) {
        Pull& into = out.pulls[net(name)];
        into.pullup = into.pullup || pull.pullup;
        into.pulldown = into.pulldown || pull.pulldown;
    }
    for (const morl::netlist::Instance& instance : body.instances) {
        const morl::netlist::NamedDefinition* cell = netlist.findDefinition(instance.definition);
        if (!cell) throw std::logic_error("instance '" + instance.name + "' of an undefined cell");
        const std::vector<std::string> cellPorts = cell->body.ports();
        if (cellPorts.size() != instance.nets.size())
            throw std::logic_error("instance '" + instance.name + "' binds another number of nets");
        // A port listed at several positions is one net inside, so the nets bound there are one; a port
        // named like a rail is that rail inside.
        std::map<std::string, std::string> bound;
        for (std::size_t k = 0; k < cellPorts.size(); ++k) {
            if (rails.isRail(cellPorts[k])) {
                joins.join(rails.isVcc(cellPorts[k]) ? vcc : gnd, net(instance.nets[k]));
                continue;
            }
            const auto [at, added] = bound.try_emplace(cellPorts[k], net(instance.nets[k]));
            if (!added) joins.join(at->second, net(instance.nets[k]));
        }
        expand(netlist, cell->body, prefix + instance.name + "/", bound, rails, depth + 1, joins, composed,
               out);
    }
}

// Every net of `out` by the name of its class; the pulls of a class add up, and a rail has none.
inline void rename(const NameJoins& joins, FlatCircuit& out) {
    if (joins.empty()) return;
    for (const auto& [name, link] : joins.links()) {
        out.joined[name] = joins.of(name);
        out.joined[joins.of(name)] = joins.of(name);
    }
    for (Switch& s : out.switches)
        for (std::string* n : {&s.gate, &s.c1, &s.c2}) *n = joins.of(*n);
    std::map<std::string, Pull> pulls;
    for (const auto& [name, pull] : out.pulls) {
        Pull& into = pulls[joins.of(name)];
        into.pullup = into.pullup || pull.pullup;
        into.pulldown = into.pulldown || pull.pulldown;
    }
    pulls.erase(gnd);
    pulls.erase(vcc);
    out.pulls = std::move(pulls);
    std::set<std::string> named;
    for (const std::string& n : out.named)
        if (const std::string to = joins.of(n); to != gnd && to != vcc) named.insert(to);
    out.named = std::move(named);
}

} // namespace detail

// The io ports that are neither inputs nor outputs: one that is has the marker of its other kind alone
// (the import warns that it is drawn once).
inline std::vector<std::string> ioOnly(const morl::netlist::Definition& d) {
    std::vector<std::string> only;
    for (const std::string& n : d.io)
        if (std::find(d.inputs.begin(), d.inputs.end(), n) == d.inputs.end() &&
            std::find(d.outputs.begin(), d.outputs.end(), n) == d.outputs.end())
            only.push_back(n);
    return only;
}

// The netlist's circuit with every instance replaced by its cell's contents: a cell's net x inside
// instance u of instance v is "v/u/x", a port is the net it is bound to, the rails are global.
inline FlatCircuit flatten(const morl::netlist::Netlist& netlist,
                           const morl::netlist::RailNames& rails = {}) {
    detail::Composed composed;
    {
        FlatCircuit counted;
        detail::NameJoins ignored;
        detail::expand(netlist, netlist.top, "", {}, rails, 0, ignored, composed, counted);
    }
    composed.counting = false;
    composed.next = 0;
    FlatCircuit out;
    detail::NameJoins joins;
    detail::expand(netlist, netlist.top, "", {}, rails, 0, joins, composed, out);
    out.railsJoined = joins.of(vcc) == gnd;
    detail::rename(joins, out);
    // The ports keep their own names (their markers carry them), each port once.
    const auto signals = [&](const std::vector<std::string>& names) {
        std::vector<std::string> kept;
        for (const std::string& n : names)
            if (!rails.isRail(n) && std::find(kept.begin(), kept.end(), n) == kept.end()) kept.push_back(n);
        return kept;
    };
    out.inputs = signals(netlist.top.inputs);
    out.outputs = signals(netlist.top.outputs);
    out.io = signals(ioOnly(netlist.top));
    for (const auto* list : {&out.inputs, &out.outputs, &out.io})
        out.named.insert(list->begin(), list->end());
    for (const auto& [name, pull] : out.pulls) out.named.insert(name);
    return out;
}

// ---- the drawing --------------------------------------------------------------------------------------

// Reads the circuit a drawing level shows with every level below it. With `gatesByName`, a gate pin
// that nothing joins takes its net from the transistor's name after a ':' (a drawing made without gate
// routing), looked up among the names of its level.
class DrawingReader {
public:
    explicit DrawingReader(const editor::Workspace& ws) : ws_(ws) {}

    // The circuit of `top`; `fault` tells why there is none (a name on two nets, two names on one).
    // The names a netlist joined (FlatCircuit::joined) count as the name of their class.
    FlatCircuit read(const editor::Context& top, std::string& fault,
                     const std::map<std::string, std::string>& joined = {}, bool gatesByName = true) {
        gatesByName_ = gatesByName;
        ids_ = {};
        ids_.add(); // ground
        ids_.add(); // supply
        switches_.clear();
        pulls_.clear();
        ports_.clear();
        names_.clear();
        level(top, {}, nullptr, true, 0);
        for (auto& [name, id] : names_)
            if (const auto to = joined.find(name); to != joined.end()) name = to->second;

        std::map<std::uint32_t, std::set<std::string>> namesOf;
        for (const auto& [name, id] : names_) namesOf[ids_.root(id)].insert(name);
        std::map<std::uint32_t, std::string> nameOf;
        FlatCircuit out;
        for (const auto& [root, names] : namesOf) {
            if (root <= 1) {
                for (const std::string& n : names)
                    if (!rails_.isRail(n)) {
                        fault =
                            "net '" + n + "' is drawn on the " + (root == 0 ? "ground" : "supply") + " rail";
                        return {};
                    }
                continue;
            }
            if (names.size() > 1) {
                fault = "nets '" + *names.begin() + "' and '" + *std::next(names.begin()) +
                        "' are one net in the drawing";
                return {};
            }
            nameOf[root] = *names.begin();
            out.named.insert(*names.begin());
        }
        std::map<std::string, std::uint32_t> rootOfName;
        for (const auto& [name, id] : names_) {
            const auto [at, added] = rootOfName.try_emplace(name, ids_.root(id));
            if (!added && at->second != ids_.root(id)) {
                fault = "the name '" + name + "' is on two nets";
                return {};
            }
        }
        const auto named = [&](std::uint32_t id) { return nameOfRoot(nameOf, ids_.root(id)); };
        for (const auto& [p, g, c1, c2] : switches_)
            out.switches.push_back({p, named(g), named(c1), named(c2)});
        for (const auto& [id, pull] : pulls_) {
            Pull& into = out.pulls[named(id)];
            into.pullup = into.pullup || pull.pullup;
            into.pulldown = into.pulldown || pull.pulldown;
        }
        for (const Port& port : ports_) {
            std::vector<std::string>& list = port.type == ComponentType::Input    ? out.inputs
                                             : port.type == ComponentType::Output ? out.outputs
                                                                                  : out.io;
            list.push_back(named(port.id));
        }
        fault.clear();
        return out;
    }

    // The port markers of the top level read last, by kind, with their own names (empty when unnamed).
    std::vector<std::string> markerNames(ComponentType type) const {
        std::vector<std::string> out;
        for (const Port& port : ports_)
            if (port.type == type) out.push_back(port.name);
        return out;
    }

private:
    struct Port {
        ComponentType type;
        std::string name;
        std::uint32_t id;
    };

    static std::string nameOfRoot(const std::map<std::uint32_t, std::string>& nameOf, std::uint32_t root) {
        if (root == 0) return gnd;
        if (root == 1) return vcc;
        const auto found = nameOf.find(root);
        return found != nameOf.end() ? found->second : "~" + std::to_string(root);
    }

    // One level: `pinNets` are the nets of the placing group's pins, in the order of `def`'s IO list.
    void level(const editor::Context& ctx, const std::vector<std::uint32_t>& pinNets,
               const editor::GroupDef* def, bool top, std::uint32_t depth) {
        constexpr std::uint32_t deepest = 64;
        if (depth > deepest) throw std::logic_error("groups nested deeper than " + std::to_string(deepest));
        // The vertices' nets over the wires.
        std::vector<std::uint32_t> local(ctx.vertices.size());
        std::iota(local.begin(), local.end(), 0u);
        const auto root = [&](std::uint32_t v) {
            while (local[v] != v) v = local[v] = local[local[v]];
            return v;
        };
        for (const editor::Segment& s : ctx.segments)
            if (s.valid()) local[root(s.a)] = root(s.b);
        std::map<std::uint32_t, std::uint32_t> idOf;
        const auto netOf = [&](std::uint32_t v) {
            const auto [at, added] = idOf.try_emplace(root(v), 0);
            if (added) at->second = ids_.add();
            return at->second;
        };
        // Names of the level, for gates that carry their net in their name.
        std::map<std::string, std::uint32_t> byName;
        for (const editor::Vertex& v : ctx.vertices)
            if (v.valid() && !v.name.empty()) {
                byName.try_emplace(v.name, netOf(v.index()));
                if (top) names_.emplace_back(v.name, netOf(v.index()));
            }
        for (const editor::Component& c : ctx.components)
            if (c.valid() && !c.name.empty() && !c.connected.empty() &&
                (c.type == ComponentType::Input || c.type == ComponentType::Output ||
                 c.type == ComponentType::IO))
                byName.try_emplace(c.name, netOf(c.connected[0]));
        const auto gateByName = [&](const std::string& name) {
            if (rails_.isRail(name)) return rails_.isVcc(name) ? 1u : 0u;
            if (const auto found = byName.find(name); found != byName.end()) return found->second;
            // A net nothing else draws: the names alone make it one.
            const auto [at, added] = byName.try_emplace(name, 0);
            if (added) {
                at->second = ids_.add();
                if (top) names_.emplace_back(name, at->second);
            }
            return at->second;
        };

        for (const editor::Component& c : ctx.components) {
            if (!c.valid()) continue;
            // A group without pins still holds what is drawn in it.
            if (c.type == ComponentType::Group) {
                if (c.context_index >= ws_.contexts.size() || !ws_.contexts[c.context_index] ||
                    c.group_index >= ws_.group_defs.size())
                    throw std::logic_error("a group placement without its contents");
                std::vector<std::uint32_t> pins;
                for (const std::uint32_t v : c.connected) pins.push_back(netOf(v));
                level(*ws_.contexts[c.context_index], pins, &ws_.group_defs[c.group_index], false, depth + 1);
                continue;
            }
            if (c.connected.empty()) continue;
            const std::uint32_t pin0 = netOf(c.connected[0]);
            switch (c.type) {
            case ComponentType::Gnd:
                ids_.join(pin0, 0);
                break;
            case ComponentType::Vcc:
                ids_.join(pin0, 1);
                break;
            case ComponentType::GndR:
                pulls_.push_back({pin0, Pull{false, true}});
                break;
            case ComponentType::VccR:
                pulls_.push_back({pin0, Pull{true, false}});
                break;
            case ComponentType::Nmos:
            case ComponentType::Pmos: {
                if (c.connected.size() < 3) throw std::logic_error("a transistor without three pins");
                std::uint32_t gate = pin0;
                const std::size_t colon = c.name.rfind(':');
                if (gatesByName_ && ctx.vertices[c.connected[0]].connected.size() == 1 &&
                    colon != std::string::npos)
                    gate = gateByName(c.name.substr(colon + 1));
                switches_.push_back(
                    {c.type == ComponentType::Pmos, gate, netOf(c.connected[1]), netOf(c.connected[2])});
                break;
            }
            case ComponentType::Input:
            case ComponentType::Output:
            case ComponentType::IO:
                if (top) {
                    ports_.push_back({c.type, c.name, pin0});
                    if (!c.name.empty()) names_.emplace_back(c.name, pin0);
                } else if (def) {
                    for (std::size_t k = 0; k < def->io.size() && k < pinNets.size(); ++k)
                        if (def->io[k].component == c.index()) ids_.join(pin0, pinNets[k]);
                }
                break;
            default:
                break;
            }
        }
    }

    const editor::Workspace& ws_;
    bool gatesByName_ = true;
    morl::netlist::RailNames rails_;
    switchtable::UnionFind ids_; // the rails are 0 and 1 and stay roots
    std::vector<std::tuple<bool, std::uint32_t, std::uint32_t, std::uint32_t>> switches_;
    std::vector<std::pair<std::uint32_t, Pull>> pulls_;
    std::vector<Port> ports_;
    std::vector<std::pair<std::string, std::uint32_t>> names_;
};

// The positions of everything drawn on every level, names left out: two imports that differ only in
// the names they give must draw the same.
inline std::string layoutText(const editor::Workspace& ws) {
    std::ostringstream text;
    for (const auto& ctx : ws.contexts) {
        if (!ctx) continue;
        std::vector<std::tuple<int, float, float, int>> components;
        for (const editor::Component& c : ctx->components)
            if (c.valid()) components.emplace_back(static_cast<int>(c.type), c.pos.x, c.pos.y, c.transfo);
        std::vector<std::tuple<float, float, float, float>> wires;
        for (const editor::Segment& s : ctx->segments) {
            if (!s.valid()) continue;
            core::Vec2 a = ctx->vertices.at(s.a).pos;
            core::Vec2 b = ctx->vertices.at(s.b).pos;
            if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
            wires.emplace_back(a.x, a.y, b.x, b.y);
        }
        std::sort(components.begin(), components.end());
        std::sort(wires.begin(), wires.end());
        text << "level " << ctx->index << "\n";
        for (const auto& [type, x, y, t] : components)
            text << "  c " << type << " " << x << "," << y << " " << t << "\n";
        for (const auto& [ax, ay, bx, by] : wires)
            text << "  w " << ax << "," << ay << " " << bx << "," << by << "\n";
    }
    return text.str();
}

// ---- the comparison -----------------------------------------------------------------------------------

namespace detail {

inline morl::netlist::Definition definitionOf(const FlatCircuit& circuit,
                                              const std::vector<std::string>& inputs) {
    morl::netlist::Definition d;
    d.inputs = inputs;
    std::size_t k = 0;
    for (const Switch& s : circuit.switches) {
        morl::netlist::Transistor t;
        t.name = "s" + std::to_string(k++);
        t.kind = s.p ? morl::netlist::TransistorKind::ppass : morl::netlist::TransistorKind::npass;
        t.gate = s.gate;
        t.c1 = s.c1;
        t.c2 = s.c2;
        d.transistors.push_back(std::move(t));
    }
    for (const auto& [net, pull] : circuit.pulls)
        if (net != gnd && net != vcc) d.pulls[net] = pull;
    return d;
}

} // namespace detail

// The drawing's circuit as a definition driven like the netlist's: its inputs are the netlist's, by
// name and in the netlist's order (an input the drawing does not name drives a net of its own).
inline morl::netlist::Definition drivenLike(const FlatCircuit& got, const FlatCircuit& want) {
    std::vector<std::string> inputs;
    for (const std::string& in : want.inputs) inputs.push_back(got.named.count(in) ? in : "~absent " + in);
    return detail::definitionOf(got, inputs);
}

// The circuit of a definition with its transistors in other orders, ready to run beside it: the list
// reversed, every transistor's channel ends swapped, both, and a few shuffles. Where they settle
// otherwise than the definition as written, the settle follows the order it visits the devices in (an
// undriven input's charge at power-on, a race between a switch and the gate that drives it), not the
// circuit.
class OtherOrders {
public:
    explicit OtherOrders(const morl::netlist::Definition& definition,
                         const morl::netlist::RailNames& rails = {}) {
        constexpr std::uint32_t shuffles = 3;
        std::mt19937 rng(static_cast<std::uint32_t>(definition.transistors.size()));
        for (std::uint32_t k = 0; k < 3 + shuffles; ++k) {
            morl::netlist::Definition order = definition;
            std::vector<morl::netlist::Transistor>& list = order.transistors;
            if (k == 0 || k == 2) std::reverse(list.begin(), list.end());
            if (k >= 3) std::shuffle(list.begin(), list.end(), rng);
            for (morl::netlist::Transistor& t : list)
                if (k == 1 || k == 2 || (k >= 3 && rng() % 2 == 0)) std::swap(t.c1, t.c2);
            builds_.push_back(morl::mos::circuitFromNetlist(order, rails));
        }
        // The simulations borrow the circuits, which stay where they are from here on.
        simulations_.reserve(builds_.size());
        for (morl::mos::BuildResult& build : builds_) simulations_.emplace_back(build.circuit);
    }
    OtherOrders(const OtherOrders&) = delete;
    OtherOrders& operator=(const OtherOrders&) = delete;

    std::vector<morl::mos::Simulation*> simulations() {
        std::vector<morl::mos::Simulation*> out;
        for (morl::mos::Simulation& sim : simulations_) out.push_back(&sim);
        return out;
    }

private:
    std::vector<morl::mos::BuildResult> builds_;
    std::vector<morl::mos::Simulation> simulations_;
};

// The first difference between two circuits run side by side from power-on through every input
// combination twice, their inputs driven alike by position: `compared` pairs a node of `want` with the
// node of `got` that must follow it; `wantElsewise` and `gotElsewise` run alongside as each in other
// orders (OtherOrders). A step where either does not settle is compared by its settle flag alone, an
// oscillating circuit's values following the order the settle visits it in, and only where each
// circuit settles alike in all its orders; power-on, where the undriven inputs' charge decides races,
// is compared only where both settle. A node whose value `want`'s own evaluation leaves to
// stored charge (a floating group, or one that a floating node may join or part) is not compared at
// that step: what settled into it last follows the order of the devices.
inline std::string runsDiffer(morl::mos::Simulation& want,
                              const std::vector<morl::mos::Simulation*>& wantElsewise,
                              morl::mos::Simulation& got,
                              const std::vector<morl::mos::Simulation*>& gotElsewise,
                              const std::vector<std::pair<std::uint32_t, std::uint32_t>>& compared,
                              const std::function<std::string(std::uint32_t)>& nameOf) {
    morl::mos::Proxy wantProxy(want);
    morl::mos::Proxy gotProxy(got);
    const morl::mos::Circuit& c = *want.circuit;
    std::vector<std::uint8_t> undetermined;
    const auto findUndetermined = [&] {
        undetermined.assign(c.nodes.size(), 0);
        std::vector<std::uint32_t> work;
        const auto markGroupOf = [&](std::uint32_t n) {
            want.computeGroup(n);
            for (const std::uint32_t m : want.group)
                if (m > 1 && !undetermined[m]) {
                    undetermined[m] = 1;
                    work.push_back(m);
                }
        };
        for (std::uint32_t n = 2; n < c.nodes.size(); ++n) {
            if (undetermined[n]) continue;
            want.computeGroup(n);
            if (want.level <= morl::mos::GroupLevel::WasHigh) markGroupOf(n);
        }
        while (!work.empty()) {
            const std::uint32_t m = work.back();
            work.pop_back();
            for (const std::uint32_t t : c.nodes[m].gates)
                for (const std::uint32_t end : {c.transistors[t].c1, c.transistors[t].c2})
                    if (end > 1 && end < c.nodes.size() && !undetermined[end]) markGroupOf(end);
        }
    };
    std::vector<morl::mos::Proxy> elsewise; // want's orders, then got's
    for (morl::mos::Simulation* sim : wantElsewise) elsewise.emplace_back(*sim);
    for (morl::mos::Simulation* sim : gotElsewise) elsewise.emplace_back(*sim);
    const std::size_t wantOrders = wantElsewise.size();
    // `driven`: the inputs are driven; before that their charge alone decides whether a race settles.
    const auto differs = [&](const std::string& when, bool driven) -> std::string {
        for (std::size_t k = 0; k < elsewise.size(); ++k)
            if (elsewise[k].settled() != (k < wantOrders ? wantProxy : gotProxy).settled()) return {};
        if (!wantProxy.settled() || !gotProxy.settled()) {
            if (!driven || wantProxy.settled() == gotProxy.settled()) return {};
            return when + ": " + (wantProxy.settled() ? "only the drawing" : "only the netlist") +
                   " oscillates";
        }
        findUndetermined();
        for (const auto& [n, m] : compared) {
            if (undetermined[n]) continue;
            const bool a = c.nodes[n].value;
            const bool b = got.circuit->nodes.at(m).value;
            if (a != b)
                return when + ": net '" + nameOf(n) + "' is " + std::to_string(a) + " from the netlist, " +
                       std::to_string(b) + " from the drawing";
        }
        return {};
    };
    std::vector<morl::SimulatorProxy*> all{&wantProxy, &gotProxy};
    for (morl::mos::Proxy& other : elsewise) all.push_back(&other);
    for (morl::SimulatorProxy* p : all) {
        p->coldReset();
        p->stabilize();
    }
    if (std::string d = differs("power-on", false); !d.empty()) return d;
    constexpr std::size_t mostInputs = 16;
    if (c.inputs.size() > mostInputs) throw std::logic_error("too many inputs to sweep");
    const std::uint64_t combinations = std::uint64_t{1} << c.inputs.size();
    for (const char* sweep : {"first", "second"}) {
        for (std::uint64_t bits = 0; bits < combinations; ++bits) {
            for (morl::SimulatorProxy* p : all) p->simulateInputs(bits);
            if (std::string d = differs(std::string(sweep) + " sweep, inputs " + std::to_string(bits), true);
                !d.empty())
                return d;
        }
    }
    return {};
}

// The first difference in behaviour between the netlist's circuit `want` and the drawing's `got`,
// driven with the netlist's inputs by name: every net both name is compared (runsDiffer). Every output
// of the netlist that a transistor or pull touches must be named by the drawing.
inline std::string behaviourDiffers(const FlatCircuit& want, const FlatCircuit& got) {
    // The ports by the names of their nets: a net a port was joined to may go by another.
    const auto netsOf = [&](const std::vector<std::string>& ports) {
        std::vector<std::string> nets;
        for (const std::string& port : ports) {
            const std::string net = want.netOf(port);
            if (net != gnd && net != vcc && std::find(nets.begin(), nets.end(), net) == nets.end())
                nets.push_back(net);
        }
        return nets;
    };
    FlatCircuit driven = want;
    driven.inputs = netsOf(want.inputs);
    // An output whose net joins nothing but ports (a feed-through port flattened) is drawn only by its
    // marker, which meaningDiffers looks for.
    std::set<std::string> touched;
    for (const Switch& s : want.switches) touched.insert({s.gate, s.c1, s.c2});
    for (const auto& [net, pull] : want.pulls) touched.insert(net);
    for (const std::string& out : netsOf(want.outputs))
        if (touched.count(out) && !got.named.count(out)) return "output '" + out + "' is not in the drawing";
    const morl::netlist::RailNames rails;
    const morl::netlist::Definition wantDefinition = detail::definitionOf(want, driven.inputs);
    const morl::netlist::Definition gotDefinition = drivenLike(got, driven);
    morl::mos::BuildResult a = morl::mos::circuitFromNetlist(wantDefinition, rails);
    morl::mos::BuildResult b = morl::mos::circuitFromNetlist(gotDefinition, rails);
    if (!a.ok() || !b.ok())
        return "a circuit is not built: " + morl::mos::messageLine(a.ok() ? b.messages[0] : a.messages[0]);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> compared;
    for (const std::string& net : want.named) {
        const std::uint32_t na = a.nodeIndex(net);
        const std::uint32_t nb = b.nodeIndex(net);
        if (na > 1 && na != InvalidIndex && nb != InvalidIndex && got.named.count(net))
            compared.emplace_back(na, nb);
    }
    OtherOrders wantOrders(wantDefinition, rails);
    OtherOrders gotOrders(gotDefinition, rails);
    morl::mos::Simulation simA(a.circuit);
    morl::mos::Simulation simB(b.circuit);
    return runsDiffer(simA, wantOrders.simulations(), simB, gotOrders.simulations(), compared,
                      [&](std::uint32_t n) { return a.nodeName(n); });
}

// The level an import drew its top level into: the target, or the group a packing import made there.
inline const editor::Context& importedLevel(const editor::Workspace& ws, const editor::Context& target,
                                            const editor::NetlistImportOptions& options) {
    if (!options.pack_in_group) return target;
    const editor::Component* group = nullptr;
    for (const editor::Component& c : target.components) {
        if (!c.valid()) continue;
        if (c.type != ComponentType::Group || group) return target;
        group = &c;
    }
    if (!group || group->context_index >= ws.contexts.size() || !ws.contexts[group->context_index])
        return target;
    return *ws.contexts[group->context_index];
}

// Whether the netlist declares a pull at its top level or in a cell placed there, on whatever net: a
// pull on a rail pulls nothing, yet it is written in the file.
inline bool declaresPull(const morl::netlist::Netlist& netlist) {
    std::set<std::string> seen;
    std::vector<const morl::netlist::Definition*> bodies{&netlist.top};
    while (!bodies.empty()) {
        const morl::netlist::Definition* body = bodies.back();
        bodies.pop_back();
        for (const auto& [net, pull] : body->pulls)
            if (pull.any()) return true;
        for (const morl::netlist::Instance& instance : body->instances)
            if (!instance.ignore && seen.insert(instance.definition).second)
                if (const morl::netlist::NamedDefinition* cell = netlist.findDefinition(instance.definition))
                    bodies.push_back(&cell->body);
    }
    return false;
}

// Whether an import of `netlist` with `options` has nothing to place at its level, which it then leaves
// undrawn, ports and all (it warns instead): no device, no pull declared (also one on a rail) and no
// instance, and no port that joins anything (each declared once, none a rail, none on the net of another).
// So is a netlist of ports alone. A top level that places cells draws its ports with every choice, also
// where the cells, flattened, leave nothing but the ports. `want` is the netlist flattened.
inline bool nothingToDraw(const morl::netlist::Netlist& netlist, const FlatCircuit& want,
                          const editor::NetlistImportOptions& options) {
    if (!netlist.top.instances.empty()) return false;
    if (!want.switches.empty() || !want.pulls.empty() || declaresPull(netlist)) return false;
    std::map<std::string, std::uint32_t> declared;
    std::map<std::string, std::uint32_t> ports; // by net
    for (const auto* list : {&netlist.top.inputs, &netlist.top.outputs, &netlist.top.io})
        for (const std::string& n : *list) {
            if (options.rails.isRail(n)) return false;
            if (++declared[n] == 1) ++ports[want.netOf(n)];
        }
    return std::all_of(declared.begin(), declared.end(), [&](const auto& port) {
        const std::string net = want.netOf(port.first);
        return port.second == 1 && net != gnd && net != vcc && ports[net] == 1;
    });
}

// Whether the import redraws the top level from its positional block (layout mode 2, devices and wires
// in the block, every device placed, no instance, not flattened away), which draws every gate the file
// wires: a gate alone on its net there is that net, whatever the device's name says.
inline bool replayed(const morl::netlist::Netlist& netlist, const editor::NetlistImportOptions& options) {
    const morl::netlist::Definition& top = netlist.top;
    if (options.layout_mode != 2 || top.transistors.empty() || !top.instances.empty() ||
        top.layout.wires.empty() || (options.flatten_subcircuits && !netlist.definitions.empty()))
        return false;
    std::set<std::string> placed;
    for (const morl::netlist::Placement& p : top.layout.placements) placed.insert(p.device);
    return std::all_of(top.transistors.begin(), top.transistors.end(),
                       [&](const morl::netlist::Transistor& t) { return placed.count(t.name) != 0; });
}

// The first way the drawing that an import of `netlist` with `options` left in `target` differs from
// what the netlist means: the port markers the options ask for (by name when names are kept, else by
// count), and the behaviour. Needs the names a drawing keeps: with names dropped only the markers are
// compared.
inline std::string meaningDiffers(const editor::Workspace& ws, const editor::Context& target,
                                  const morl::netlist::Netlist& netlist,
                                  const editor::NetlistImportOptions& options) {
    const FlatCircuit want = flatten(netlist, options.rails);
    DrawingReader reader(ws);
    std::string fault;
    const FlatCircuit got = reader.read(importedLevel(ws, target, options), fault, want.joined,
                                        !options.route_gates && !replayed(netlist, options));
    if (!fault.empty()) return fault;
    const auto markers = [&](ComponentType type, const std::vector<std::string>& ports, bool placed,
                             const char* kind, const std::vector<std::string>& declared) -> std::string {
        std::vector<std::string> have;
        for (const std::string& n : reader.markerNames(type))
            if (!options.rails.isRail(n)) have.push_back(n);
        std::vector<std::string> expected;
        if (placed)
            for (const std::string& n : ports)
                if (!options.keep_names || !options.rails.isRail(n)) expected.push_back(n);
        if (!options.keep_names) {
            // Unnamed, a rail declared as a port is told from the others only by its marker's count.
            std::set<std::string> rails;
            if (placed)
                for (const std::string& n : declared)
                    if (options.rails.isRail(n)) rails.insert(n);
            expected.insert(expected.end(), rails.begin(), rails.end());
            if (have.size() == expected.size()) return {};
            return std::to_string(have.size()) + " " + kind + " markers for " +
                   std::to_string(expected.size()) + " ports";
        }
        std::sort(have.begin(), have.end());
        std::sort(expected.begin(), expected.end());
        if (have == expected) return {};
        std::string text = std::string(kind) + " markers";
        for (const std::string& n : have) text += " " + n;
        text += " for the ports";
        for (const std::string& n : expected) text += " " + n;
        return text;
    };
    const bool drawn = !nothingToDraw(netlist, want, options);
    // Flattened or not, every port keeps its marker and its name, also one a cell joins to another.
    if (std::string d = markers(ComponentType::Input, want.inputs, drawn && options.place_inputs, "input",
                                netlist.top.inputs);
        !d.empty())
        return d;
    if (std::string d = markers(ComponentType::Output, want.outputs, drawn && options.place_outputs, "output",
                                netlist.top.outputs);
        !d.empty())
        return d;
    if (std::string d =
            markers(ComponentType::IO, want.io, drawn && options.place_outputs, "io", ioOnly(netlist.top));
        !d.empty())
        return d;
    // Every device is drawn, also one whose channel runs from a rail to a rail and switches nothing.
    if (got.switches.size() != want.switches.size())
        return "the drawing holds " + std::to_string(got.switches.size()) + " transistors, the netlist " +
               std::to_string(want.switches.size());
    if (!options.keep_names) return {};
    return behaviourDiffers(want, got);
}

} // namespace drawncircuit
