// Flat netlists as drawings, connected net by net as an import connects them but without its layout,
// and a generator of random series-parallel CMOS gates. Shared by the Verilog tests and its benchmark.
#pragma once

#include "editor/context.h"

#include "morl/netlist/netlist.h"

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace verilog_test {

using editor::ComponentType;
using editor::Context;

// The nets of a drawn netlist: the vertex every pin of a net is wired to.
using NetHubs = std::map<std::string, std::uint32_t>;

// Draws the body's connectivity the way an import connects it, without its layout: one Gnd and one Vcc
// component for the rails (when used), an Input, Output or IO marker per port in file order (inputs
// down the left, outputs and io down the right), one hub vertex per other net, and per transistor a
// component whose pin 0 is the gate, pin 1 c1 and pin 2 c2, every pin wired to its net's hub. An nmos
// or pmos line names its source, so the component gets source pin 2, as the import marks it; pass
// devices stay unmarked. Pulls become VccR and GndR components on their nets. Names are kept: the
// marker pins and hubs carry the net names, the components the device names.
inline NetHubs drawNetlist(Context& ctx, const morl::netlist::Definition& body,
                           const morl::netlist::RailNames& rails = {}) {
    NetHubs hubs;
    const auto marker = [&](ComponentType type, const std::string& net, core::Vec2 pos) {
        const std::uint32_t k = ctx.addComponent(type, pos, 0, false);
        const std::uint32_t v = ctx.components[k].connected.at(0);
        ctx.vertices[v].name = net;
        hubs.emplace(net, v);
    };
    for (std::size_t i = 0; i < body.inputs.size(); ++i) {
        marker(ComponentType::Input, body.inputs[i], {0, 64.0f * static_cast<float>(i)});
    }
    for (std::size_t i = 0; i < body.outputs.size(); ++i) {
        marker(ComponentType::Output, body.outputs[i], {4096, 64.0f * static_cast<float>(i)});
    }
    for (std::size_t i = 0; i < body.io.size(); ++i) {
        marker(ComponentType::IO, body.io[i], {4096, 64.0f * static_cast<float>(body.outputs.size() + i)});
    }
    const auto hubOf = [&](const std::string& net) {
        const std::string key = rails.isRail(net) ? (rails.isVcc(net) ? "\x01vcc" : "\x01gnd") : net;
        const auto it = hubs.find(key);
        if (it != hubs.end()) return it->second;
        std::uint32_t v = 0;
        if (key == "\x01vcc" || key == "\x01gnd") {
            const ComponentType rail = key == "\x01vcc" ? ComponentType::Vcc : ComponentType::Gnd;
            v = ctx.components[ctx.addComponent(rail, {2048, key == "\x01vcc" ? -512.0f : 8192.0f}, 0, false)]
                    .connected.at(0);
        } else {
            v = ctx.addVertex();
            ctx.vertices[v].name = net;
        }
        hubs.emplace(key, v);
        return v;
    };
    for (std::size_t i = 0; i < body.transistors.size(); ++i) {
        const morl::netlist::Transistor& t = body.transistors[i];
        const float x = 256.0f + 96.0f * static_cast<float>(i);
        const std::uint32_t k =
            ctx.addComponent(t.isP() ? ComponentType::Pmos : ComponentType::Nmos, {x, 256}, 0, false);
        ctx.components[k].name = t.name;
        if (t.isMos()) ctx.components[k].source_pin = 2;
        const std::string* nets[] = {&t.gate, &t.c1, &t.c2};
        for (std::size_t p = 0; p < 3; ++p) {
            const std::uint32_t h = hubOf(*nets[p]);
            ctx.connectVertices(ctx.components[k].connected.at(p), h);
        }
    }
    for (const auto& [net, pull] : body.pulls) {
        for (const bool up : {true, false}) {
            if (up ? !pull.pullup : !pull.pulldown) continue;
            const std::uint32_t h = hubOf(net);
            const std::uint32_t k =
                ctx.addComponent(up ? ComponentType::VccR : ComponentType::GndR, {}, 0, false);
            ctx.connectVertices(ctx.components[k].connected.at(0), h);
        }
    }
    return hubs;
}

// A netlist of `gates` static CMOS gates reading the shared inputs i0, i1, ...: gate g drives y<g> low
// through an n-channel series-parallel network of one to `maxSize` transistors and high through its
// p-channel dual. Every transistor's c2, its source, lies toward its rail.
inline std::string randomCmosGates(std::uint32_t seed, std::uint32_t gates, std::uint32_t inputs,
                                   std::uint32_t maxSize = 6) {
    std::mt19937 rng(seed);
    const auto below = [&](std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
    };
    struct Tree {
        bool leaf = true;
        bool series = false;
        std::uint32_t input = 0;
        std::vector<Tree> parts;
    };
    std::function<Tree(std::uint32_t)> grow = [&](std::uint32_t size) {
        Tree t;
        if (size == 1) {
            t.input = below(inputs);
            return t;
        }
        t.leaf = false;
        t.series = below(2) == 0;
        const std::uint32_t left = 1 + below(size - 1);
        t.parts.push_back(grow(left));
        t.parts.push_back(grow(size - left));
        return t;
    };
    // Names are built by appending: GCC 12 warns falsely about "literal" + string temporaries.
    const auto numbered = [](char prefix, std::uint32_t n) {
        std::string name(1, prefix);
        name += std::to_string(n);
        return name;
    };
    std::string text = ".circuit random_gates\n.inputs";
    for (std::uint32_t i = 0; i < inputs; ++i) (text += ' ') += numbered('i', i);
    text += "\n.outputs";
    for (std::uint32_t g = 0; g < gates; ++g) (text += ' ') += numbered('y', g);
    text += "\n";
    std::uint32_t devices = 0;
    std::uint32_t nets = 0;
    // The network between `drain` (toward the output) and `source` (toward the rail); the p-channel
    // network is the dual, series and parallel swapped.
    std::function<void(const Tree&, bool, const std::string&, const std::string&)> emit =
        [&](const Tree& t, bool p, const std::string& drain, const std::string& source) {
            if (t.leaf) {
                ((text += p ? "pmos " : "nmos ") += numbered('t', devices++)) += ' ';
                ((((text += numbered('i', t.input)) += ' ') += drain) += ' ') += source;
                text += '\n';
                return;
            }
            if (t.series != p) {
                const std::string mid = numbered('m', nets++);
                emit(t.parts[0], p, drain, mid);
                emit(t.parts[1], p, mid, source);
            } else {
                emit(t.parts[0], p, drain, source);
                emit(t.parts[1], p, drain, source);
            }
        };
    for (std::uint32_t g = 0; g < gates; ++g) {
        const Tree t = grow(1 + below(maxSize));
        const std::string y = numbered('y', g);
        emit(t, false, y, "gnd");
        emit(t, true, y, "vcc");
    }
    return text;
}

} // namespace verilog_test
