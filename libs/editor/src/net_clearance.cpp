// Where the program may draw a new point or wire of one net: the level's spatial index names the
// candidates, each tested exactly.
#include "net_clearance.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace editor {

namespace {

// Under this distance a point lies on a point or a wire, and two wires along one line overlap: on a long
// slanted wire a point on the grid may miss the exact line by more than rounding.
constexpr float kTouch = 1.0f / 64;

// Whether p lies within a touch of the wire a-b. In doubles: along a wire some hundred thousand long, the
// rounding of floats is more than a touch.
bool onWire(core::Vec2 p, core::Vec2 a, core::Vec2 b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double px = static_cast<double>(p.x) - a.x;
    const double py = static_cast<double>(p.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = 0.0;
    if (length2 > 0.0) t = std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
    const double ex = px - t * dx;
    const double ey = py - t * dy;
    return ex * ex + ey * ey < static_cast<double>(kTouch) * kTouch;
}

// Whether the wire c-d runs along a-b for more than a touch. Distances are kept scaled by the length of
// a-b, so that no square root is taken; in doubles, as above.
bool runsAlong(core::Vec2 a, core::Vec2 b, core::Vec2 c, core::Vec2 d) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    const double touch = kTouch;
    const double touch2 = touch * touch * length2;
    if (length2 <= touch * touch) return false;
    const auto off = [&](core::Vec2 p) {
        const double cross = (static_cast<double>(p.x) - a.x) * dy - (static_cast<double>(p.y) - a.y) * dx;
        return cross * cross > touch2;
    };
    if (off(c) || off(d)) return false;
    const auto along = [&](core::Vec2 p) {
        return (static_cast<double>(p.x) - a.x) * dx + (static_cast<double>(p.y) - a.y) * dy;
    };
    const double lo = std::max(0.0, std::min(along(c), along(d)));
    const double hi = std::min(length2, std::max(along(c), along(d)));
    return hi > lo && (hi - lo) * (hi - lo) > touch2;
}

bool same(core::Vec2 a, core::Vec2 b) {
    return std::fabs(a.x - b.x) < kTouch && std::fabs(a.y - b.y) < kTouch;
}

} // namespace

DrawnSince::DrawnSince(Context& k) : k_(k) {
    k_.spatial.update(k_, k_.revision);
}

void DrawnSince::touched(std::uint32_t vertex) {
    // Past this many the index is brought up to date: each question tests every one of them, and an
    // update costs the whole level.
    const std::size_t most = std::max<std::size_t>(256, (k_.vertices.size() + k_.segments.size()) / 64);
    if (vertices_.size() + segments_.size() > most) {
        k_.spatial.update(k_, k_.revision);
        vertices_.clear();
        segments_.clear();
        return;
    }
    if (vertex >= k_.vertices.size()) return;
    vertices_.push_back(vertex);
    for (const NodeRef& r : k_.vertices[vertex].connected)
        if (r.type == ComponentType::Wire) segments_.push_back(r.index);
}

NetClearance::NetClearance(Context& k, std::vector<std::uint32_t> seeds, bool flood)
    : k_(k), seeds_(std::move(seeds)), flooded_(!flood) {}

NetClearance::NetClearance(Context& k, std::vector<std::uint32_t> seeds, const DrawnSince& since)
    : k_(k), seeds_(std::move(seeds)), since_(&since) {}

void NetClearance::own(std::uint32_t v) {
    extra_.push_back(v);
    if (v < net_.size()) net_[v] = true;
    if (flooded_ && since_ != nullptr) members_.insert(v);
}

bool NetClearance::ownVertex(std::uint32_t v) {
    if (std::find(seeds_.begin(), seeds_.end(), v) != seeds_.end() ||
        std::find(extra_.begin(), extra_.end(), v) != extra_.end())
        return true;
    if (!flooded_ && since_ != nullptr) {
        // Many small things drawn one after another: a table of the whole level for each would cost
        // more than their nets, flooded over the wires into a set.
        flooded_ = true;
        std::vector<std::uint32_t> stack(seeds_.begin(), seeds_.end());
        stack.insert(stack.end(), extra_.begin(), extra_.end());
        while (!stack.empty()) {
            const std::uint32_t u = stack.back();
            stack.pop_back();
            if (u >= k_.vertices.size() || k_.vertices[u].invalid() || !members_.insert(u).second) continue;
            for (const NodeRef& r : k_.vertices[u].connected) {
                if (r.type != ComponentType::Wire || r.index >= k_.segments.size()) continue;
                const Segment& s = k_.segments[r.index];
                if (s.valid()) stack.push_back(s.a == u ? s.b : s.a);
            }
        }
    }
    if (since_ != nullptr) return members_.count(v) != 0;
    if (!flooded_) {
        // Flooded only when a candidate of another place needs it: most placements never ask.
        flooded_ = true;
        net_.assign(k_.vertices.size(), false);
        const auto mark = [&](std::uint32_t start) {
            if (start >= net_.size() || net_[start]) return;
            for (const std::uint32_t x : k_.net(start, NetMerge::Separate).vertices) net_[x] = true;
        };
        for (const std::uint32_t s : seeds_) mark(s);
        for (const std::uint32_t s : extra_) mark(s);
    }
    return v < net_.size() && net_[v];
}

void NetClearance::gather(std::vector<std::uint32_t>& out, bool segments, core::Vec2 lo, core::Vec2 hi) {
    out.clear();
    if (since_ == nullptr) k_.spatial.update(k_, k_.revision);
    const bool built = segments ? k_.spatial.hasSegmentGrid() : k_.spatial.hasVertexGrid();
    if (built) {
        const core::Vec2 min{lo.x - kTouch, lo.y - kTouch};
        const core::Vec2 max{hi.x + kTouch, hi.y + kTouch};
        if (segments) {
            k_.spatial.segmentOverlaps(out, min, max);
        } else {
            k_.spatial.vertexOverlaps(out, min, max);
        }
        if (since_ != nullptr) {
            const std::vector<std::uint32_t>& drawn = segments ? since_->segments_ : since_->vertices_;
            out.insert(out.end(), drawn.begin(), drawn.end());
        }
        return;
    }
    const std::size_t size = segments ? k_.segments.size() : k_.vertices.size();
    for (std::uint32_t i = 0; i < size; ++i) out.push_back(i);
}

bool NetClearance::pointFree(core::Vec2 p) {
    gather(found_, false, p, p);
    for (const std::uint32_t v : found_) {
        const Vertex& x = k_.vertices[v];
        if (x.valid() && same(x.pos, p) && !ownVertex(v)) return false;
    }
    gather(found_, true, p, p);
    for (const std::uint32_t w : found_) {
        const Segment& s = k_.segments[w];
        if (s.valid() && s.a < k_.vertices.size() && s.b < k_.vertices.size() &&
            onWire(p, k_.vertices[s.a].pos, k_.vertices[s.b].pos) && !ownVertex(s.a))
            return false;
    }
    return true;
}

bool NetClearance::wireFree(core::Vec2 a, core::Vec2 b, std::uint32_t layer) {
    return pointFree(a) && pointFree(b) && legFree(a, b, layer);
}

bool NetClearance::legFree(core::Vec2 a, core::Vec2 b, std::uint32_t layer) {
    const core::Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    const core::Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    gather(found_, false, lo, hi);
    for (const std::uint32_t v : found_) {
        const Vertex& x = k_.vertices[v];
        if (x.valid() && !same(x.pos, a) && !same(x.pos, b) && onWire(x.pos, a, b) && !ownVertex(v))
            return false;
    }
    gather(found_, true, lo, hi);
    for (const std::uint32_t w : found_) {
        const Segment& s = k_.segments[w];
        if (s.invalid() || s.layer != layer || s.a >= k_.vertices.size() || s.b >= k_.vertices.size())
            continue;
        if (runsAlong(a, b, k_.vertices[s.a].pos, k_.vertices[s.b].pos) && !ownVertex(s.a)) return false;
    }
    return true;
}

std::optional<std::vector<core::Vec2>> NetClearance::route(core::Vec2 a, core::Vec2 b, std::uint32_t layer,
                                                           float grid, int reach) {
    if (legFree(a, b, layer)) return std::vector<core::Vec2>{};
    struct Path {
        float length;
        std::vector<core::Vec2> bends;
    };
    std::vector<Path> paths;
    const auto add = [&](std::vector<core::Vec2> bends) {
        float length = 0.0f;
        core::Vec2 from = a;
        bends.push_back(b);
        for (const core::Vec2 p : bends) {
            length += std::fabs(p.x - from.x) + std::fabs(p.y - from.y);
            from = p;
        }
        bends.pop_back();
        paths.push_back({length, std::move(bends)});
    };
    add({{b.x, a.y}});
    add({{a.x, b.y}});
    // Three legs: across at a column or a row between the ends or up to `reach` steps beyond them.
    const float g = std::max(grid, 1.0f);
    const auto steps = [&](float from, float to, float origin) {
        std::vector<float> out;
        const float lo = std::min(from, to) - static_cast<float>(reach) * g;
        const float hi = std::max(from, to) + static_cast<float>(reach) * g;
        for (float x = origin + std::ceil((lo - origin) / g) * g; x <= hi; x += g) out.push_back(x);
        return out;
    };
    // Across at a column when the ends share a row runs along the straight wire again; so for rows.
    if (a.y != b.y)
        for (const float x : steps(a.x, b.x, a.x)) add({{x, a.y}, {x, b.y}});
    if (a.x != b.x)
        for (const float y : steps(a.y, b.y, a.y)) add({{a.x, y}, {b.x, y}});
    std::stable_sort(paths.begin(), paths.end(),
                     [](const Path& l, const Path& r) { return l.length < r.length; });
    for (Path& path : paths) {
        // Bends on an end or on each other fall away.
        std::vector<core::Vec2> bends;
        core::Vec2 from = a;
        for (const core::Vec2 p : path.bends) {
            if (same(p, from) || same(p, b)) continue;
            bends.push_back(p);
            from = p;
        }
        bool free = std::all_of(bends.begin(), bends.end(), [&](core::Vec2 p) { return pointFree(p); });
        from = a;
        for (std::size_t i = 0; i <= bends.size() && free; ++i) {
            const core::Vec2 to = i < bends.size() ? bends[i] : b;
            free = legFree(from, to, layer);
            from = to;
        }
        if (free) return bends;
    }
    return std::nullopt;
}

} // namespace editor
