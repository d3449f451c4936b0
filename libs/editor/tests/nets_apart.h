// Whether a drawing shows every net apart: no point held by vertices of two nets, no vertex of one net
// on a wire of another (on any layer: a pin or a bend touching a wire reads as a joint), and no two
// wires of two nets on one trace layer running over each other along a line. Wires of two nets may
// cross at a point where neither has a vertex. The rails count as one net each (their symbols are split), and
// the nets are flooded over the wires alone, so the check shares nothing with how a drawing was made.
#pragma once

#include "editor/context.h"
#include "editor/workspace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace netsapart {

// Under this distance two points are one place, and two wires overlapping by less only touch.
inline constexpr float tolerance = 1.0f / 64;

inline std::string describePoint(core::Vec2 p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// The first place of the level where two nets look joined, described; empty when there is none. With
// `joined` (by vertex, a key per net), two of the level's nets with one key count as one.
inline std::string firstClash(const editor::Context& ctx,
                              const std::vector<std::uint32_t>* joined = nullptr) {
    const editor::NetTable table = ctx.netTable(editor::NetMerge::MergeRails);
    std::vector<std::uint32_t> rowOf(ctx.vertices.size(), InvalidIndex);
    for (std::uint32_t r = 0; r < table.rows.size(); ++r)
        for (std::uint32_t k = table.rows[r].firstVertex; k < table.rows[r].endVertex; ++k)
            rowOf[table.vertices[k]] = r;
    const std::vector<std::uint32_t> netRow = rowOf;
    const auto netOf = [&](std::uint32_t v) {
        const std::string& name = table.rows[netRow[v]].name;
        return "'" + (name.empty() ? "#" + std::to_string(netRow[v]) : name) + "'";
    };
    if (joined)
        for (std::uint32_t v = 0; v < rowOf.size() && v < joined->size(); ++v) rowOf[v] = (*joined)[v];
    const auto cell = [](float c) { return static_cast<long long>(std::llround(c / tolerance)); };

    // Points: one vertex per net and place.
    std::map<std::pair<long long, long long>, std::uint32_t> holder;
    for (const editor::Vertex& v : ctx.vertices) {
        if (!v.valid()) continue;
        const auto [at, added] = holder.try_emplace({cell(v.pos.x), cell(v.pos.y)}, v.index());
        if (!added && rowOf[at->second] != rowOf[v.index()])
            return "nets " + netOf(at->second) + " and " + netOf(v.index()) + " share the point " +
                   describePoint(v.pos);
    }

    // Wires: per layer and line, the intervals along it, swept from their lower end.
    struct Interval {
        float lo;
        float hi;
        std::uint32_t segment;
    };
    // (layer, direction, offset): direction 0 horizontal at y = offset, 1 vertical at x = offset, 2 any
    // other, compared pair by pair.
    std::map<std::tuple<std::uint32_t, int, long long>, std::vector<Interval>> lines;
    std::vector<std::uint32_t> slanted;
    for (const editor::Segment& s : ctx.segments) {
        if (!s.valid()) continue;
        const core::Vec2 a = ctx.vertices.at(s.a).pos;
        const core::Vec2 b = ctx.vertices.at(s.b).pos;
        if (cell(a.y) == cell(b.y)) {
            lines[{s.layer, 0, cell(a.y)}].push_back({std::min(a.x, b.x), std::max(a.x, b.x), s.index()});
        } else if (cell(a.x) == cell(b.x)) {
            lines[{s.layer, 1, cell(a.x)}].push_back({std::min(a.y, b.y), std::max(a.y, b.y), s.index()});
        } else {
            slanted.push_back(s.index());
        }
    }
    const auto overlapText = [&](std::uint32_t s, std::uint32_t t, float length) {
        const editor::Segment& a = ctx.segments[s];
        const editor::Segment& b = ctx.segments[t];
        return "wires of nets " + netOf(a.a) + " and " + netOf(b.a) + " run over each other for " +
               std::to_string(length) + " units on layer " + std::to_string(a.layer) + ", " +
               describePoint(ctx.vertices[a.a].pos) + "-" + describePoint(ctx.vertices[a.b].pos) + " and " +
               describePoint(ctx.vertices[b.a].pos) + "-" + describePoint(ctx.vertices[b.b].pos);
    };
    // A vertex of one net inside another net's wire, on any layer: the two look joined there.
    std::map<std::pair<int, long long>, std::vector<Interval>> anyLayer;
    for (const auto& [key, intervals] : lines)
        for (const Interval& i : intervals) anyLayer[{std::get<1>(key), std::get<2>(key)}].push_back(i);
    for (const editor::Vertex& v : ctx.vertices) {
        if (!v.valid()) continue;
        for (const auto& [direction, offset, along] :
             {std::tuple{0, cell(v.pos.y), v.pos.x}, std::tuple{1, cell(v.pos.x), v.pos.y}}) {
            const auto line = anyLayer.find({direction, offset});
            if (line == anyLayer.end()) continue;
            for (const Interval& i : line->second) {
                if (along <= i.lo + tolerance || along >= i.hi - tolerance) continue;
                if (rowOf[ctx.segments[i.segment].a] == rowOf[v.index()]) continue;
                const editor::Segment& s = ctx.segments[i.segment];
                return "a vertex of net " + netOf(v.index()) + " at " + describePoint(v.pos) +
                       " lies on a wire of net " + netOf(s.a) + ", " + describePoint(ctx.vertices[s.a].pos) +
                       "-" + describePoint(ctx.vertices[s.b].pos);
            }
        }
    }
    // The same for slanted wires: a vertex of another net strictly between a wire's ends, on its line.
    for (const std::uint32_t w : slanted) {
        const editor::Segment& s = ctx.segments[w];
        const core::Vec2 a = ctx.vertices[s.a].pos;
        const core::Vec2 b = ctx.vertices[s.b].pos;
        const core::Vec2 d = b - a;
        const float len = std::hypot(d.x, d.y);
        for (const editor::Vertex& v : ctx.vertices) {
            if (!v.valid() || rowOf[v.index()] == rowOf[s.a]) continue;
            if (v.pos.x < std::min(a.x, b.x) - tolerance || v.pos.x > std::max(a.x, b.x) + tolerance ||
                v.pos.y < std::min(a.y, b.y) - tolerance || v.pos.y > std::max(a.y, b.y) + tolerance)
                continue;
            const float off = ((v.pos.x - a.x) * d.y - (v.pos.y - a.y) * d.x) / len;
            const float along = ((v.pos.x - a.x) * d.x + (v.pos.y - a.y) * d.y) / len;
            if (std::abs(off) > tolerance || along <= tolerance || along >= len - tolerance) continue;
            return "a vertex of net " + netOf(v.index()) + " at " + describePoint(v.pos) +
                   " lies on a slanted wire of net " + netOf(s.a) + ", " + describePoint(a) + "-" +
                   describePoint(b);
        }
    }
    for (auto& [key, intervals] : lines) {
        std::sort(intervals.begin(), intervals.end(),
                  [](const Interval& l, const Interval& r) { return l.lo < r.lo; });
        std::vector<Interval> open;
        for (const Interval& i : intervals) {
            open.erase(std::remove_if(open.begin(), open.end(),
                                      [&](const Interval& o) { return o.hi <= i.lo + tolerance; }),
                       open.end());
            for (const Interval& o : open) {
                const float length = std::min(o.hi, i.hi) - i.lo;
                if (length > tolerance &&
                    rowOf[ctx.segments[o.segment].a] != rowOf[ctx.segments[i.segment].a])
                    return overlapText(o.segment, i.segment, length);
            }
            open.push_back(i);
        }
    }
    for (std::size_t p = 0; p < slanted.size(); ++p) {
        for (std::size_t q = p + 1; q < slanted.size(); ++q) {
            const editor::Segment& s = ctx.segments[slanted[p]];
            const editor::Segment& t = ctx.segments[slanted[q]];
            if (s.layer != t.layer || rowOf[s.a] == rowOf[t.a]) continue;
            const core::Vec2 a = ctx.vertices[s.a].pos;
            const core::Vec2 d = ctx.vertices[s.b].pos - a;
            const float len = std::hypot(d.x, d.y);
            // Both ends of t on s's line, then the overlap of their projections.
            const auto off = [&](core::Vec2 p2) { return ((p2.x - a.x) * d.y - (p2.y - a.y) * d.x) / len; };
            const auto along = [&](core::Vec2 p2) { return ((p2.x - a.x) * d.x + (p2.y - a.y) * d.y) / len; };
            const core::Vec2 c = ctx.vertices[t.a].pos;
            const core::Vec2 e = ctx.vertices[t.b].pos;
            if (std::abs(off(c)) > tolerance || std::abs(off(e)) > tolerance) continue;
            const float length =
                std::min(len, std::max(along(c), along(e))) - std::max(0.0f, std::min(along(c), along(e)));
            if (length > tolerance) return overlapText(slanted[p], slanted[q], length);
        }
    }
    return {};
}

// The same over every level of the workspace, the first clash named with its level.
inline std::string firstClash(const editor::Workspace& ws) {
    for (const auto& ctx : ws.contexts) {
        if (!ctx) continue;
        std::string clash = firstClash(*ctx);
        if (!clash.empty()) return "level " + std::to_string(ctx->index) + ": " + clash;
    }
    return {};
}

// Per level and vertex, a key of the net of the circuit the vertex lies on: the level's nets joined
// through every placement's pins to the markers inside, as the circuit joins them.
inline std::map<std::uint32_t, std::vector<std::uint32_t>> circuitNets(const editor::Workspace& ws) {
    std::vector<std::uint32_t> parent;
    std::map<std::uint32_t, std::vector<std::uint32_t>> keys;
    for (const auto& ctx : ws.contexts) {
        if (!ctx) continue;
        const editor::NetTable table = ctx->netTable(editor::NetMerge::MergeRails);
        std::vector<std::uint32_t>& key = keys[ctx->index];
        key.assign(ctx->vertices.size(), InvalidIndex);
        for (std::uint32_t r = 0; r < table.rows.size(); ++r) {
            const auto id = static_cast<std::uint32_t>(parent.size());
            parent.push_back(id);
            for (std::uint32_t k = table.rows[r].firstVertex; k < table.rows[r].endVertex; ++k)
                key[table.vertices[k]] = id;
        }
    }
    const auto find = [&](std::uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (const auto& ctx : ws.contexts) {
        if (!ctx) continue;
        for (const editor::Component& c : ctx->components) {
            if (!c.valid() || c.type != editor::ComponentType::Group ||
                c.group_index >= ws.group_defs.size() || c.context_index >= ws.contexts.size() ||
                !ws.contexts[c.context_index])
                continue;
            const editor::Context& inside = *ws.contexts[c.context_index];
            const std::vector<editor::IoEntry>& io = ws.group_defs[c.group_index].io;
            for (std::size_t p = 0; p < c.connected.size() && p < io.size(); ++p) {
                if (io[p].component >= inside.components.size()) continue;
                const editor::Component& marker = inside.components[io[p].component];
                if (!marker.valid() || marker.connected.empty()) continue;
                const std::uint32_t outer = keys[ctx->index].at(c.connected[p]);
                const std::uint32_t inner = keys[inside.index].at(marker.connected[0]);
                if (outer != InvalidIndex && inner != InvalidIndex) parent[find(outer)] = find(inner);
            }
        }
    }
    for (auto& [level, key] : keys)
        for (std::uint32_t& k : key)
            if (k != InvalidIndex) k = find(k);
    return keys;
}

// What a grouping broke: the first clash after it of a workspace whose nets were apart before it
// (`before` is firstClash then). Points of one net on one another or on its wires, joined only outside
// the region, end in two nets inside that look joined there: the grouping copies them, it does not draw
// them, so only nets the circuit keeps apart count.
inline std::string clashAfterGrouping(const std::string& before, const editor::Workspace& ws) {
    if (!before.empty()) return {};
    const std::map<std::uint32_t, std::vector<std::uint32_t>> joined = circuitNets(ws);
    for (const auto& ctx : ws.contexts) {
        if (!ctx) continue;
        std::string clash = firstClash(*ctx, &joined.at(ctx->index));
        if (!clash.empty()) return "level " + std::to_string(ctx->index) + ": " + clash;
    }
    return {};
}

// Where a wire of the level, or a point at one of its ends that the step drew (`drawnA`, `drawnB`), looks
// joined to another net: a point of another net on such an end or inside the wire, such an end inside
// another net's wire, or another net's wire on its layer along it. Empty when there is none. For checking
// what a step drew, wire by wire, where the rest of the drawing is the person's.
inline std::string wireClash(const editor::Context& ctx, std::uint32_t segment, bool drawnA, bool drawnB) {
    const editor::NetTable table = ctx.netTable(editor::NetMerge::MergeRails);
    std::vector<std::uint32_t> rowOf(ctx.vertices.size(), InvalidIndex);
    for (std::uint32_t r = 0; r < table.rows.size(); ++r)
        for (std::uint32_t k = table.rows[r].firstVertex; k < table.rows[r].endVertex; ++k)
            rowOf[table.vertices[k]] = r;
    const editor::Segment& w = ctx.segments.at(segment);
    const core::Vec2 a = ctx.vertices.at(w.a).pos;
    const core::Vec2 b = ctx.vertices.at(w.b).pos;
    const std::uint32_t net = rowOf[w.a];
    // How far p lies off the line through c-d, and where along it (in units, from c).
    const auto place = [](core::Vec2 p, core::Vec2 c, core::Vec2 d) {
        const core::Vec2 e = d - c;
        const float len = std::hypot(e.x, e.y);
        if (len <= tolerance) return std::pair{std::hypot(p.x - c.x, p.y - c.y), 0.0f};
        return std::pair{std::abs((p.x - c.x) * e.y - (p.y - c.y) * e.x) / len,
                         ((p.x - c.x) * e.x + (p.y - c.y) * e.y) / len};
    };
    const auto inside = [&](core::Vec2 p, core::Vec2 c, core::Vec2 d) {
        const auto [off, along] = place(p, c, d);
        return off <= tolerance && along > tolerance && along < std::hypot(d.x - c.x, d.y - c.y) - tolerance;
    };
    const auto same = [](core::Vec2 p, core::Vec2 q) {
        return std::abs(p.x - q.x) <= tolerance && std::abs(p.y - q.y) <= tolerance;
    };
    for (const editor::Vertex& v : ctx.vertices) {
        if (!v.valid() || rowOf[v.index()] == net) continue;
        if ((drawnA && same(v.pos, a)) || (drawnB && same(v.pos, b)) || inside(v.pos, a, b))
            return "a point " + describePoint(v.pos) + " of another net on the wire " + describePoint(a) +
                   "-" + describePoint(b);
    }
    for (const editor::Segment& s : ctx.segments) {
        if (!s.valid() || s.index() == segment || rowOf[s.a] == net) continue;
        const core::Vec2 c = ctx.vertices[s.a].pos;
        const core::Vec2 d = ctx.vertices[s.b].pos;
        if ((drawnA && inside(a, c, d)) || (drawnB && inside(b, c, d)))
            return "the wire " + describePoint(a) + "-" + describePoint(b) + " ends on another net's wire";
        if (s.layer != w.layer) continue;
        const auto [offC, alongC] = place(c, a, b);
        const auto [offD, alongD] = place(d, a, b);
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        if (offC <= tolerance && offD <= tolerance &&
            std::min(len, std::max(alongC, alongD)) - std::max(0.0f, std::min(alongC, alongD)) > tolerance)
            return "the wire " + describePoint(a) + "-" + describePoint(b) + " runs along another net's wire";
    }
    return {};
}

// What a step of the program broke: the first clash after it of a workspace whose nets were apart
// before it (`before` is firstClash then), empty otherwise. A drawing made by hand may show two nets
// joined; the program's own steps keep from adding such places, and that is checked where it is
// plain, on drawings that held none.
inline std::string clashAdded(const std::string& before, const editor::Workspace& ws) {
    return before.empty() ? firstClash(ws) : std::string();
}

} // namespace netsapart
