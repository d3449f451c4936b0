// What a copy of a drawing's components must keep, read straight from the elements and sharing no code
// with the copy paths (export and import, duplicating, grouping): per pin its place relative to its
// component, the pins that share its vertex and the pins its net reaches through the copied wires; the
// wires on hidden and locked layers, which copies leave as they are; and the truth table of a drawing.
#pragma once

#include "editor/document.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace copycheck {

using editor::Component;
using editor::ComponentType;
using editor::Context;

// The components in the order of their places (top to bottom, left to right, then kind and
// orientation): a copy moved as a whole keeps that order whatever slots it took.
inline std::vector<std::uint32_t> byPlace(const Context& ctx, std::vector<std::uint32_t> components) {
    std::sort(components.begin(), components.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Component& x = ctx.components[a];
        const Component& y = ctx.components[b];
        return std::make_tuple(x.pos.y, x.pos.x, x.type, x.transfo) <
               std::make_tuple(y.pos.y, y.pos.x, y.type, y.transfo);
    });
    return components;
}

// Whether a copy takes the wire: its trace layer (the first for a place past the list) is shown and
// not locked.
inline bool takenByCopies(const Context& ctx, const editor::Segment& s) {
    const std::vector<editor::TraceLayer>& layers = ctx.workspace->trace_layers;
    if (layers.empty()) return true;
    const editor::TraceLayer& layer = layers[s.layer < layers.size() ? s.layer : 0];
    return layer.visible && !layer.locked;
}

// A wire as its layer's owner sees it: its slot, its ends and where they lie.
using WireRecord = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, float, float, float, float>;
inline std::vector<WireRecord> wires(const Context& ctx,
                                     const std::function<bool(const editor::Segment&)>& which) {
    std::vector<WireRecord> out;
    for (const editor::Segment& s : ctx.segments) {
        if (s.invalid() || !which(s)) continue;
        const core::Vec2 a = ctx.vertices.at(s.a).pos;
        const core::Vec2 b = ctx.vertices.at(s.b).pos;
        out.emplace_back(s._index, s.a, s.b, a.x, a.y, b.x, b.y);
    }
    return out;
}
// The wires copies leave where they are.
inline std::vector<WireRecord> wiresLeftByCopies(const Context& ctx) {
    return wires(ctx, [&](const editor::Segment& s) { return !takenByCopies(ctx, s); });
}

// One pin as a copy must keep it: its place relative to its component, and the pins on its vertex and
// on its net (each as the component's position in the list given, and the pin's number).
struct PinJoin {
    core::Vec2 at;
    std::set<std::pair<std::size_t, std::size_t>> vertex;
    std::set<std::pair<std::size_t, std::size_t>> net;
    bool operator==(const PinJoin&) const = default;
};
using PinJoins = std::vector<std::vector<PinJoin>>; // per listed component, per pin

// The pins of the listed components, in the order given. Their nets run over the wires whose two ends
// are copied: pins of the listed components and the listed wire vertices; with `takenOnly`, only over
// those of them a copy takes.
inline PinJoins pinJoinsInOrder(const Context& ctx, const std::vector<std::uint32_t>& components,
                                const std::vector<std::uint32_t>& wireVertices, bool takenOnly) {
    std::vector<std::uint32_t> parent(ctx.vertices.size());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&](std::uint32_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    std::vector<bool> inside(ctx.vertices.size(), false);
    for (const std::uint32_t v : wireVertices) inside.at(v) = true;
    for (const std::uint32_t k : components)
        for (const std::uint32_t v : ctx.components.at(k).connected) inside.at(v) = true;
    for (const editor::Segment& s : ctx.segments) {
        if (s.invalid() || !inside.at(s.a) || !inside.at(s.b)) continue;
        if (!takenOnly || takenByCopies(ctx, s)) parent[root(s.a)] = root(s.b);
    }
    std::map<std::uint32_t, std::set<std::pair<std::size_t, std::size_t>>> onVertex, onNet;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::vector<std::uint32_t>& pins = ctx.components[components[i]].connected;
        for (std::size_t p = 0; p < pins.size(); ++p) {
            onVertex[pins[p]].insert({i, p});
            onNet[root(pins[p])].insert({i, p});
        }
    }
    PinJoins out;
    for (const std::uint32_t k : components) {
        const Component& c = ctx.components[k];
        std::vector<PinJoin>& pins = out.emplace_back();
        for (const std::uint32_t v : c.connected)
            pins.push_back({ctx.vertices.at(v).pos - c.pos, onVertex[v], onNet[root(v)]});
    }
    return out;
}

// The same as a text, equal for a copy and its original, the components in place order and each pin's
// partners without itself.
inline std::string pinJoins(const Context& ctx, const std::vector<std::uint32_t>& components,
                            const std::vector<std::uint32_t>& wireVertices, bool takenOnly = false) {
    const std::vector<std::uint32_t> order = byPlace(ctx, components);
    const PinJoins joins = pinJoinsInOrder(ctx, order, wireVertices, takenOnly);
    const auto list = [](const std::set<std::pair<std::size_t, std::size_t>>& pins, std::size_t i,
                         std::size_t p) {
        std::string out;
        for (const auto& [j, q] : pins)
            if (j != i || q != p) out += " " + std::to_string(j) + "." + std::to_string(q);
        return out;
    };
    std::ostringstream text;
    const core::Vec2 first = order.empty() ? core::Vec2{} : ctx.components[order[0]].pos;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Component& c = ctx.components[order[i]];
        text << i << ": " << editor::componentTypeName(c.type) << " t" << int{c.transfo} << " at "
             << c.pos.x - first.x << "," << c.pos.y - first.y << "\n";
        for (std::size_t p = 0; p < joins[i].size(); ++p) {
            const PinJoin& pin = joins[i][p];
            text << "  pin " << p << " at " << pin.at.x << "," << pin.at.y << "; shares"
                 << list(pin.vertex, i, p) << "; net" << list(pin.net, i, p) << "\n";
        }
    }
    return text.str();
}

// Puts pin `pin` of component k on vertex v, as a file may put the pins of several components on one
// point: the component first moves so that the pin lies on v (unless it does already), then the pin's
// own vertex goes. Before k's other pins share a vertex or carry wires, since the move takes them along.
inline void putPinOn(Context& ctx, std::uint32_t k, std::size_t pin, std::uint32_t v) {
    const std::uint32_t own = ctx.components.at(k).connected.at(pin);
    const core::Vec2 by = ctx.vertices.at(v).pos - ctx.vertices.at(own).pos;
    if (by != core::Vec2{}) ctx.moveComponent(k, ctx.components[k].pos + by);
    ctx.components[k].connected[pin] = v;
    ctx.vertices[v].connected.push_back({k, ctx.components[k].type});
    ctx.vertices[own].connected.clear();
    ctx.removeVertex(own);
}

// The valid components and wire vertices of a context, ascending.
inline std::vector<std::uint32_t> allComponents(const Context& ctx) {
    std::vector<std::uint32_t> out;
    for (const Component& c : ctx.components)
        if (c.valid()) out.push_back(c._index);
    return out;
}
inline std::vector<std::uint32_t> allWireVertices(const Context& ctx) {
    std::vector<std::uint32_t> out;
    for (const editor::Vertex& v : ctx.vertices)
        if (v.valid() && !v.component()) out.push_back(v._index);
    return out;
}

// The selected components and wire vertices, ascending, as a copy takes them.
inline std::vector<std::uint32_t> selectedComponents(const Context& ctx) {
    std::vector<std::uint32_t> out;
    for (const Component& c : ctx.components)
        if (c.valid() && c.selected) out.push_back(c._index);
    return out;
}
inline std::vector<std::uint32_t> selectedWireVertices(const Context& ctx) {
    std::vector<std::uint32_t> out;
    for (const editor::Vertex& v : ctx.vertices)
        if (v.valid() && !v.component() && v.selected) out.push_back(v._index);
    return out;
}

// The truth table of the document's current level with every level below, as its lines; "none" when
// the level has no Input or more than the build tabulates.
inline std::string truthTable(editor::Document& doc) {
    constexpr std::uint32_t seed = 7;
    doc.buildCircuit(true, seed);
    if (doc.truthTable.empty()) return "none";
    std::ostringstream text;
    text << doc.truthTable;
    return text.str();
}

} // namespace copycheck
