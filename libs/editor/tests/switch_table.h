// The truth table of a drawing (its shown level with every group placement below it) or of a flat
// netlist, by a connectivity walk and an evaluation of its own: nothing here shares code with the
// circuit build, the netlist export, the flattening or the import, so a test can hold each of them
// against the drawing.
//
// The evaluation is three-valued and order-free: a net is 0 or 1 only when a conducting path surely
// joins it to a source of that value (a rail or an input; a pull resistor when no rail or input can
// reach it) and no path that might conduct joins it to the other value; every other net is x. It
// starts from x everywhere and only ever settles nets, so it ends, and its answer for static gates is
// the circuit's.
#pragma once

#include "editor/document.h"

#include "morl/netlist/netlist.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace switchtable {

using editor::Component;
using editor::ComponentType;
using editor::Context;

constexpr std::uint32_t groundNet = 0;
constexpr std::uint32_t supplyNet = 1;

struct Switch {
    bool p = false;
    std::uint32_t gate = 0;
    std::uint32_t c1 = 0;
    std::uint32_t c2 = 0;
};

// A circuit as nets numbered from 2 (0 and 1 are the rails), its switches, its pulls and its ports.
struct Flat {
    std::uint32_t nets = 2;
    std::vector<Switch> switches;
    std::vector<std::uint32_t> pullUps;
    std::vector<std::uint32_t> pullDowns;
    std::map<std::string, std::uint32_t> inputs; // by name
    std::map<std::string, std::uint32_t> outputs;
};

class UnionFind {
public:
    std::uint32_t add() {
        parent_.push_back(static_cast<std::uint32_t>(parent_.size()));
        return parent_.back();
    }
    std::uint32_t root(std::uint32_t a) {
        while (parent_[a] != a) a = parent_[a] = parent_[parent_[a]];
        return a;
    }
    // The lower root stays, so that the rails (ids 0 and 1) keep theirs.
    void join(std::uint32_t a, std::uint32_t b) {
        a = root(a);
        b = root(b);
        if (a != b) parent_[std::max(a, b)] = std::min(a, b);
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(parent_.size()); }

private:
    std::vector<std::uint32_t> parent_;
};

// Renumbers the ids of the flat circuit by their roots: the rails keep 0 and 1, the others count on.
inline void numberNets(Flat& flat, UnionFind& ids) {
    std::vector<std::uint32_t> netOf(ids.size(), UINT32_MAX);
    netOf[ids.root(groundNet)] = groundNet;
    if (netOf[ids.root(supplyNet)] == UINT32_MAX) netOf[ids.root(supplyNet)] = supplyNet;
    flat.nets = 2;
    const auto net = [&](std::uint32_t id) {
        std::uint32_t& n = netOf[ids.root(id)];
        if (n == UINT32_MAX) n = flat.nets++;
        return n;
    };
    for (Switch& s : flat.switches) s = {s.p, net(s.gate), net(s.c1), net(s.c2)};
    for (std::vector<std::uint32_t>* pulls : {&flat.pullUps, &flat.pullDowns})
        for (std::uint32_t& n : *pulls) n = net(n);
    for (auto* ports : {&flat.inputs, &flat.outputs})
        for (auto& [name, n] : *ports) n = net(n);
}

// The document's shown level: its wires, and every group placement joined to its contents through the
// pins (placement pin k to the first pin of the contents' component that entry k of the definition's
// pin list names), each placement a copy of its own. Only the shown level's Inputs and Outputs are
// ports, by their names.
inline Flat fromDrawing(const editor::Document& doc) {
    Flat flat;
    UnionFind ids;
    ids.add(); // ground
    ids.add(); // supply
    struct Placement {
        const Context* ctx;
        std::uint32_t first; // the id of its vertex 0
        std::uint32_t depth;
    };
    const auto enter = [&](const Context* ctx, std::uint32_t depth) {
        const std::uint32_t first = ids.size();
        for (std::size_t v = 0; v < ctx->vertices.size(); ++v) ids.add();
        return Placement{ctx, first, depth};
    };
    constexpr std::uint32_t deepest = 64; // a group that contains itself is not followed for ever
    std::vector<Placement> open{enter(doc.current, 0)};
    while (!open.empty()) {
        const Placement at = open.back();
        open.pop_back();
        const Context& ctx = *at.ctx;
        for (const editor::Segment& s : ctx.segments)
            if (s.valid()) ids.join(at.first + s.a, at.first + s.b);
        for (const Component& c : ctx.components) {
            if (c.invalid()) continue;
            const auto pin = [&](std::size_t k) { return at.first + c.connected.at(k); };
            switch (c.type) {
            case ComponentType::Gnd:
                for (std::size_t k = 0; k < c.connected.size(); ++k) ids.join(pin(k), groundNet);
                break;
            case ComponentType::Vcc:
                for (std::size_t k = 0; k < c.connected.size(); ++k) ids.join(pin(k), supplyNet);
                break;
            case ComponentType::GndR:
                flat.pullDowns.push_back(pin(0));
                break;
            case ComponentType::VccR:
                flat.pullUps.push_back(pin(0));
                break;
            case ComponentType::Nmos:
            case ComponentType::Pmos:
                flat.switches.push_back({c.type == ComponentType::Pmos, pin(0), pin(1), pin(2)});
                break;
            case ComponentType::Input:
                if (at.depth == 0) flat.inputs.emplace(c.name, pin(0));
                break;
            case ComponentType::Output:
                if (at.depth == 0) flat.outputs.emplace(c.name, pin(0));
                break;
            case ComponentType::Group: {
                if (at.depth == deepest || c.group_index >= doc.group_defs.size() ||
                    c.context_index >= doc.contexts.size() || !doc.contexts[c.context_index])
                    break;
                const Placement inner = enter(doc.contexts[c.context_index].get(), at.depth + 1);
                const std::vector<editor::IoEntry>& io = doc.group_defs[c.group_index].io;
                for (std::size_t k = 0; k < io.size() && k < c.connected.size(); ++k) {
                    if (io[k].component >= inner.ctx->components.size()) continue;
                    const Component& port = inner.ctx->components[io[k].component];
                    if (port.valid() && !port.connected.empty())
                        ids.join(pin(k), inner.first + port.connected[0]);
                }
                open.push_back(inner);
                break;
            }
            default:
                break;
            }
        }
    }
    numberNets(flat, ids);
    return flat;
}

// A flat netlist definition: nets by name, the rails by the names given in any letter case.
inline Flat fromNetlist(const morl::netlist::Definition& body, const std::string& gnd = "gnd",
                        const std::string& vcc = "vcc") {
    Flat flat;
    UnionFind ids;
    ids.add();
    ids.add();
    std::map<std::string, std::uint32_t> byName;
    const auto lower = [](std::string s) {
        for (char& ch : s) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        return s;
    };
    const auto id = [&](const std::string& name) {
        if (lower(name) == lower(gnd)) return groundNet;
        if (lower(name) == lower(vcc)) return supplyNet;
        const auto [at, added] = byName.try_emplace(name, 0);
        if (added) at->second = ids.add();
        return at->second;
    };
    for (const morl::netlist::Transistor& t : body.transistors)
        if (!t.ignore) flat.switches.push_back({t.isP(), id(t.gate), id(t.c1), id(t.c2)});
    for (const auto& [net, pull] : body.pulls) {
        if (pull.pullup) flat.pullUps.push_back(id(net));
        if (pull.pulldown) flat.pullDowns.push_back(id(net));
    }
    for (const std::string& name : body.inputs) flat.inputs.emplace(name, id(name));
    for (const std::string& name : body.outputs) flat.outputs.emplace(name, id(name));
    numberNets(flat, ids);
    return flat;
}

// The settled values (0, 1, or 2 for x) of every net with the inputs at `bits` (bit i for the i-th
// input in name order).
inline std::vector<std::uint8_t> settle(const Flat& flat, std::uint64_t bits) {
    constexpr std::uint8_t x = 2;
    std::vector<std::uint8_t> value(flat.nets, x);
    std::vector<std::uint8_t> source(flat.nets, 0); // bit 0: drives low, bit 1: drives high
    std::vector<std::uint8_t> pulled(flat.nets, 0);
    source[groundNet] = 1;
    source[supplyNet] = 2;
    std::size_t i = 0;
    for (const auto& [name, net] : flat.inputs) source[net] |= (bits >> i++ & 1) ? 2 : 1;
    for (const std::uint32_t n : flat.pullDowns) pulled[n] |= 1;
    for (const std::uint32_t n : flat.pullUps) pulled[n] |= 2;
    for (std::uint32_t n = 0; n < flat.nets; ++n)
        if (source[n] == 1 || source[n] == 2) value[n] = source[n] == 2 ? 1 : 0;

    // Sources hold their nets and are not passed through: what a switch joins to a source meets the
    // source, not what lies beyond it.
    for (std::uint32_t round = 0; round <= flat.nets; ++round) {
        UnionFind may;  // joined by switches that conduct or might
        UnionFind sure; // joined by switches that conduct
        for (std::uint32_t n = 0; n < flat.nets; ++n) {
            may.add();
            sure.add();
        }
        const auto reach = [&](UnionFind& sets, std::uint32_t a, std::uint32_t b) {
            if (source[a] == 0 && source[b] == 0) sets.join(a, b);
        };
        // Per set: the source values it meets, and the pull values.
        std::vector<std::uint8_t> mayMeets(flat.nets, 0), sureMeets(flat.nets, 0);
        std::vector<std::uint8_t> mayPulls(flat.nets, 0), surePulls(flat.nets, 0);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> mayTouch, sureTouch; // (net, source)
        for (const Switch& s : flat.switches) {
            const std::uint8_t g = value[s.gate];
            const bool on = g != x && (g == 1) != s.p;
            const bool maybe = g == x;
            if (!on && !maybe) continue;
            for (const auto& [a, b] : {std::pair{s.c1, s.c2}, std::pair{s.c2, s.c1}}) {
                if (source[b] != 0 && source[a] == 0) {
                    mayTouch.push_back({a, b});
                    if (on) sureTouch.push_back({a, b});
                }
            }
            reach(may, s.c1, s.c2);
            if (on) reach(sure, s.c1, s.c2);
        }
        for (const auto& [n, s] : mayTouch) mayMeets[may.root(n)] |= source[s];
        for (const auto& [n, s] : sureTouch) sureMeets[sure.root(n)] |= source[s];
        for (std::uint32_t n = 0; n < flat.nets; ++n) {
            mayPulls[may.root(n)] |= pulled[n];
            surePulls[sure.root(n)] |= pulled[n];
        }
        std::vector<std::uint8_t> next = value;
        for (std::uint32_t n = 0; n < flat.nets; ++n) {
            if (source[n] != 0) continue;
            const std::uint8_t meets = mayMeets[may.root(n)];
            const std::uint8_t surely = sureMeets[sure.root(n)];
            const std::uint8_t pulls = mayPulls[may.root(n)];
            const std::uint8_t surePull = surePulls[sure.root(n)];
            std::uint8_t v = x;
            if ((meets == 1 || meets == 2) && surely == meets) {
                v = meets == 2 ? 1 : 0;
            } else if (meets == 0 && (pulls == 1 || pulls == 2) && surePull == pulls) {
                v = pulls == 2 ? 1 : 0;
            }
            next[n] = v;
        }
        if (next == value) break;
        value = std::move(next);
    }
    return value;
}

// One line per input combination: the inputs' names and bits, then each output's name and value (0,
// 1 or x), names in byte order. Empty for a circuit without inputs or with more than `limit`.
inline std::string truthTable(const Flat& flat, std::uint32_t limit = 8) {
    if (flat.inputs.empty() || flat.inputs.size() > limit) return {};
    std::string table;
    const std::uint64_t combinations = std::uint64_t{1} << flat.inputs.size();
    for (std::uint64_t bits = 0; bits < combinations; ++bits) {
        const std::vector<std::uint8_t> value = settle(flat, bits);
        std::size_t i = 0;
        for (const auto& [name, net] : flat.inputs) table += name + "=" + ((bits >> i++ & 1) ? "1 " : "0 ");
        table += "->";
        for (const auto& [name, net] : flat.outputs) table += " " + name + "=" + "01x"[value[net]];
        table += "\n";
    }
    return table;
}

} // namespace switchtable
