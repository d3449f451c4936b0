// The trace layers of what the import drew. Its wires lie on the first trace layer, which the import
// makes when the document has none. Two of its wires that cross, or where one ends on the other or
// their ends meet on separate vertices, look joined while they are not; every such pair is put on two
// layers: one side of each group of meeting wires moves to the second layer (made when missing), and a
// vertex where wires of both layers meet becomes a via. Nets ignore layers, so nothing is joined or
// parted.
#include "netlist_importer.h"

#include "editor/junction_check.h"
#include "editor/workspace.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <vector>

namespace editor::detail {

namespace {

constexpr std::uint32_t wireLayer = 0;
constexpr std::uint32_t crossingLayer = 1;

// Groups of wires that must lie on two layers, with the side of each wire within its group: a
// union-find whose links carry whether the two ends of the link are on the same side.
class Sides {
public:
    explicit Sides(std::size_t n) : parent_(n), flip_(n, 0) { std::iota(parent_.begin(), parent_.end(), 0u); }

    // The group's root, and whether `i` is on the other side than the root.
    std::pair<std::uint32_t, std::uint8_t> find(std::uint32_t i) {
        std::uint8_t flip = 0;
        std::uint32_t root = i;
        while (parent_[root] != root) {
            flip ^= flip_[root];
            root = parent_[root];
        }
        // Path compression, keeping every node's side relative to the root.
        std::uint8_t rest = flip;
        while (parent_[i] != root) {
            const std::uint32_t next = parent_[i];
            const std::uint8_t own = flip_[i];
            parent_[i] = root;
            flip_[i] = rest;
            rest ^= own;
            i = next;
        }
        return {root, flip};
    }

    // Puts a and b on opposite sides; false when their group already has them on one side (an odd ring
    // of meeting wires, which two layers cannot part).
    bool part(std::uint32_t a, std::uint32_t b) {
        const auto [ra, fa] = find(a);
        const auto [rb, fb] = find(b);
        if (ra == rb) return fa != fb;
        parent_[rb] = ra;
        flip_[rb] = static_cast<std::uint8_t>(fa ^ fb ^ 1);
        return true;
    }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint8_t> flip_;
};

bool finite(core::Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool shareEnd(const JunctionWire& a, const JunctionWire& b) {
    return a.a == b.a || a.a == b.b || a.b == b.a || a.b == b.b;
}

// Parts every pair of wires the junction check reports, as positions in `wires`, except two parallel
// ones: those only meet end to end, which no choice of layer for a crossing can part. Returns whether
// any pair was found.
//
// A long wire of a real chip crosses hundreds of others, so the pairs are not walked one by one where
// that can be avoided: a vertical wire is parted from every horizontal wire passing through the inside
// of its span, and horizontal wires once found on one side next to each other stay joined in the sweep,
// so a later wire skips over them. Only the wires near its ends (which may share a vertex with it) and
// the slanted or very short ones are judged pair by pair, as the check judges them.
bool partMeetingWires(const std::vector<JunctionWire>& wires, Sides& sides) {
    constexpr float tol = static_cast<float>(junctionTolerance);
    bool found = false;
    auto part = [&](std::uint32_t a, std::uint32_t b) {
        sides.part(a, b);
        found = true;
    };
    auto judge = [&](std::uint32_t a, std::uint32_t b) {
        if (!shareEnd(wires[a], wires[b]) && classifyWirePair(wires[a], wires[b], nullptr)) part(a, b);
    };

    std::vector<std::uint32_t> horizontal;
    std::vector<std::uint32_t> vertical;
    std::vector<std::uint32_t> others; // slanted, or shorter than the tolerance
    for (std::uint32_t i = 0; i < wires.size(); ++i) {
        const JunctionWire& w = wires[i];
        const float dx = std::abs(w.posB.x - w.posA.x);
        const float dy = std::abs(w.posB.y - w.posA.y);
        if (w.posA.y == w.posB.y && dx >= tol)
            horizontal.push_back(i);
        else if (w.posA.x == w.posB.x && dy >= tol)
            vertical.push_back(i);
        else
            others.push_back(i);
    }

    // Horizontal against vertical: a sweep along x over the horizontal wires it is over, by y.
    struct Event {
        float x;
        std::uint8_t order; // 0 a horizontal wire begins, 1 a vertical wire, 2 a horizontal wire ends
        std::uint32_t wire;
        bool operator<(const Event& o) const { return x != o.x ? x < o.x : order < o.order; }
    };
    std::vector<Event> events;
    events.reserve(2 * horizontal.size() + vertical.size());
    for (const std::uint32_t h : horizontal) {
        const JunctionWire& w = wires[h];
        events.push_back({std::min(w.posA.x, w.posB.x) - tol, 0, h});
        events.push_back({std::max(w.posA.x, w.posB.x) + tol, 2, h});
    }
    for (const std::uint32_t v : vertical) events.push_back({wires[v].posA.x, 1, v});
    std::sort(events.begin(), events.end());

    using Key = std::pair<float, std::uint32_t>;
    std::set<Key> over;   // the horizontal wires the sweep is over, by y
    std::set<Key> unsure; // those not known to be on one side with the next one up in `over`
    auto judgeBetween = [&](std::uint32_t v, float low, float high) {
        for (auto it = over.lower_bound({low, 0}); it != over.end() && it->first <= high; ++it)
            judge(it->second, v);
    };
    for (const Event& e : events) {
        const JunctionWire& w = wires[e.wire];
        const Key key{w.posA.y, e.wire};
        if (e.order == 0) {
            const auto it = over.insert(key).first;
            if (it != over.begin()) unsure.insert(*std::prev(it));
            unsure.insert(key);
            continue;
        }
        if (e.order == 2) {
            const auto it = over.find(key);
            if (it != over.begin()) unsure.insert(*std::prev(it));
            unsure.erase(key);
            over.erase(it);
            continue;
        }
        // Near the ends: pair by pair.
        judgeBetween(e.wire, w.minY - tol, w.minY + tol);
        judgeBetween(e.wire, w.maxY - tol, w.maxY + tol);
        // Inside: every wire crosses it or ends on it.
        const float low = w.minY + tol;
        const float high = w.maxY - tol;
        auto first = over.upper_bound({low, ~std::uint32_t{0}});
        if (first == over.end() || first->first >= high) continue;
        part(first->second, e.wire);
        for (auto b = unsure.lower_bound(*first); b != unsure.end() && b->first < high;) {
            const auto next = std::next(over.find(*b));
            if (next == over.end() || next->first >= high) break;
            part(next->second, e.wire);
            b = unsure.erase(b);
        }
    }

    // The rest against every other wire.
    std::vector<bool> other(wires.size(), false);
    for (const std::uint32_t o : others) other[o] = true;
    for (const std::uint32_t o : others)
        for (std::uint32_t i = 0; i < wires.size(); ++i)
            if (i != o && (!other[i] || i > o)) judge(o, i);
    return found;
}

} // namespace

void Importer::layerWires() {
    // The wires this import drew: both ends its own vertices or pins.
    std::vector<bool> own(context.vertices.size(), false);
    for (const std::uint32_t v : vertices)
        if (v < own.size()) own[v] = true;
    for (const std::uint32_t c : components) {
        if (c >= context.components.size() || context.components[c].invalid()) continue;
        for (const std::uint32_t pin : context.components[c].connected)
            if (pin < own.size()) own[pin] = true;
    }
    std::vector<JunctionWire> wires;
    bool drewWires = false;
    for (std::uint32_t s = 0; s < context.segments.size(); ++s) {
        const Segment& seg = context.segments[s];
        if (seg.invalid() || seg.a >= own.size() || seg.b >= own.size() || !own[seg.a] || !own[seg.b])
            continue;
        drewWires = true;
        const core::Vec2 a = context.vertices[seg.a].pos;
        const core::Vec2 b = context.vertices[seg.b].pos;
        if (seg.layer == wireLayer && finite(a) && finite(b))
            wires.push_back(JunctionWire::of(s, seg.a, seg.b, a, b));
    }
    if (!drewWires) return;
    Workspace& ws = *context.workspace;
    if (ws.trace_layers.empty()) ws.newTraceLayer();
    // A redrawn positional block keeps the layers it names.
    if (replayed) return;

    Sides sides(wires.size());
    if (!partMeetingWires(wires, sides)) return;

    // In each group the side with fewer wires moves (on a tie, the side without the group's first wire).
    struct Count {
        std::uint32_t wires[2] = {0, 0};
        std::uint8_t firstSide = 2;
    };
    std::vector<Count> counts(wires.size());
    std::vector<std::uint32_t> rootOf(wires.size());
    std::vector<std::uint8_t> sideOf(wires.size());
    for (std::uint32_t i = 0; i < wires.size(); ++i) {
        const auto [root, side] = sides.find(i);
        rootOf[i] = root;
        sideOf[i] = side;
        Count& count = counts[root];
        ++count.wires[side];
        if (count.firstSide == 2) count.firstSide = side;
    }
    while (ws.trace_layers.size() <= crossingLayer) ws.newTraceLayer();
    std::vector<std::uint32_t> touched;
    for (std::uint32_t i = 0; i < wires.size(); ++i) {
        const Count& count = counts[rootOf[i]];
        if (count.wires[0] == 0 || count.wires[1] == 0) continue; // a wire that meets nothing
        const std::uint8_t moving = count.wires[0] != count.wires[1]
                                        ? (count.wires[0] < count.wires[1] ? 0 : 1)
                                        : static_cast<std::uint8_t>(count.firstSide ^ 1);
        if (sideOf[i] != moving) continue;
        context.segments[wires[i].segment].layer = crossingLayer;
        touched.push_back(wires[i].a);
        touched.push_back(wires[i].b);
    }

    for (const std::uint32_t v : touched) {
        Vertex& vertex = context.vertices[v];
        bool onWireLayer = false;
        bool onCrossingLayer = false;
        for (const NodeRef& r : vertex.connected) {
            if (r.type != ComponentType::Wire || r.index >= context.segments.size()) continue;
            const Segment& seg = context.segments[r.index];
            if (seg.invalid()) continue;
            onWireLayer |= seg.layer == wireLayer;
            onCrossingLayer |= seg.layer == crossingLayer;
        }
        if (onWireLayer && onCrossingLayer) vertex.via = true;
    }
    context.bumpRevision();
}

} // namespace editor::detail
