// Where the program may draw a new point or wire of one net: the level's spatial index names the
// candidates, each tested exactly.
#include "net_clearance.h"

#include "editor/workspace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace editor {

namespace {

// Under this distance a point lies on a point or a wire, and two wires along one line overlap: on a long
// slanted wire a point on the grid may miss the exact line by more than rounding.
constexpr float kTouch = 1.0f / 64;

// The side of the cells that hold what a held clearance was told was drawn.
constexpr float kAddedCell = 64.0f;

// How many questions a level without an index answers by scanning it before one is built: a scan
// costs about a third of a build.
constexpr std::uint32_t kScans = 4;

std::int64_t addedCell(float c) {
    // Clamped in floating point: no coordinate, however large, reaches an integer conversion out of range.
    return static_cast<std::int64_t>(
        std::clamp(std::floor(static_cast<double>(c) / kAddedCell), -2147483648.0, 2147483647.0));
}

std::uint64_t cellKey(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 | static_cast<std::uint32_t>(y);
}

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

NetClearance::NetClearance(Context& k, std::vector<std::uint32_t> seeds, bool flood) : k_(k) {
    drawNet(std::move(seeds), flood);
}

void NetClearance::drawNet(std::vector<std::uint32_t> seeds, bool flood) {
    seeds_ = std::move(seeds);
    extra_.clear();
    flood_ = flood;
    flooded_ = false;
}

void NetClearance::own(std::uint32_t v) {
    extra_.push_back(v);
    if (flooded_) {
        if (v >= stamp_.size()) stamp_.resize(v + 1, 0);
        stamp_[v] = generation_;
    }
}

void NetClearance::hold(std::vector<float> heights) {
    held_ = true;
    heights_ = std::move(heights);
}

void NetClearance::expect(const std::vector<std::pair<core::Vec2, core::Vec2>>& boxes) {
    // Widened a little beyond a touch: a question computes its corners as the caller did, but not
    // always in the same order of operations.
    expected_.set(boxes, 4 * kTouch);
}

inline std::int64_t NetClearance::Expected::column(double x) const {
    // Truncation is the floor where the quotient is positive.
    const double q = (x - originX_) / cellWidth_;
    return !(q > 0.0)                               ? 0
           : q >= static_cast<double>(columns_ - 1) ? columns_ - 1
                                                    : static_cast<std::int64_t>(q);
}

inline std::int64_t NetClearance::Expected::row(double y) const {
    const double q = (y - originY_) / cellHeight_;
    return !(q > 0.0) ? 0 : q >= static_cast<double>(rows_ - 1) ? rows_ - 1 : static_cast<std::int64_t>(q);
}

void NetClearance::Expected::set(const std::vector<std::pair<core::Vec2, core::Vec2>>& boxes, float margin) {
    *this = Expected();
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    double widest = 0.0, tallest = 0.0;
    for (const auto& [a, b] : boxes) {
        const core::Vec2 lo{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin};
        const core::Vec2 hi{std::max(a.x, b.x) + margin, std::max(a.y, b.y) + margin};
        if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y))
            continue;
        boxes_.emplace_back(lo, hi);
        left = std::min(left, static_cast<double>(lo.x));
        top = std::min(top, static_cast<double>(lo.y));
        right = std::max(right, static_cast<double>(hi.x));
        bottom = std::max(bottom, static_cast<double>(hi.y));
        widest = std::max(widest, static_cast<double>(hi.x) - lo.x);
        tallest = std::max(tallest, static_cast<double>(hi.y) - lo.y);
    }
    if (boxes_.empty()) return;
    originX_ = left;
    originY_ = top;
    right_ = right;
    bottom_ = bottom;
    cellWidth_ = std::max(widest, 1.0);
    cellHeight_ = std::max(tallest, 1.0);
    // No more cells than a few per rectangle: where they lie far apart, coarser cells.
    const double most = 4.0 * static_cast<double>(boxes_.size()) + 4096.0;
    while (true) {
        const double columns = std::floor((right - left) / cellWidth_) + 1.0;
        const double rows = std::floor((bottom - top) / cellHeight_) + 1.0;
        if (columns * rows <= most) {
            columns_ = static_cast<std::int64_t>(columns);
            rows_ = static_cast<std::int64_t>(rows);
            break;
        }
        cellWidth_ *= 2.0;
        cellHeight_ *= 2.0;
    }
    const auto cellsOf = [&](std::uint32_t b, const auto& f) {
        const auto& [lo, hi] = boxes_[b];
        for (std::int64_t r = row(lo.y); r <= row(hi.y); ++r)
            for (std::int64_t c = column(lo.x); c <= column(hi.x); ++c)
                f(static_cast<std::size_t>(r * columns_ + c));
    };
    cellStart_.assign(static_cast<std::size_t>(columns_ * rows_) + 1, 0);
    firstCell_.resize(boxes_.size());
    for (std::uint32_t b = 0; b < boxes_.size(); ++b) {
        firstCell_[b] = {column(boxes_[b].first.x), row(boxes_[b].first.y)};
        cellsOf(b, [&](std::size_t cell) { ++cellStart_[cell + 1]; });
    }
    for (std::size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
    cellBoxes_.resize(cellStart_.back());
    std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (std::uint32_t b = 0; b < boxes_.size(); ++b)
        cellsOf(b, [&](std::size_t cell) { cellBoxes_[next[cell]++] = b; });
}

template <typename F>
void NetClearance::Expected::near(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1,
                                  const F& f) const {
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t c = c0; c <= c1; ++c) {
            const auto cell = static_cast<std::size_t>(r * columns_ + c);
            for (std::uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
                const std::uint32_t b = cellBoxes_[i];
                const auto& [bc, br] = firstCell_[b];
                if (c == std::max(c0, bc) && r == std::max(r0, br)) f(b);
            }
        }
    }
}

void NetClearance::Expected::sweep(const Context& k) {
    swept_ = true;
    // (rectangle, element) for every element whose box meets a rectangle; then by rectangle.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> metVertices, metWires;
    metVertices.reserve(4 * boxes_.size());
    metWires.reserve(8 * boxes_.size());
    const auto finite = [](core::Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    for (std::uint32_t i = 0; i < k.vertices.size(); ++i) {
        const Vertex& v = k.vertices[i];
        if (!v.valid() || !finite(v.pos)) continue;
        if (v.pos.x < originX_ || v.pos.x > right_ || v.pos.y < originY_ || v.pos.y > bottom_) continue;
        const std::int64_t c = column(v.pos.x), r = row(v.pos.y);
        near(c, c, r, r, [&](std::uint32_t b) {
            const auto& [lo, hi] = boxes_[b];
            if (v.pos.x >= lo.x && v.pos.x <= hi.x && v.pos.y >= lo.y && v.pos.y <= hi.y)
                metVertices.emplace_back(b, i);
        });
    }
    for (std::uint32_t i = 0; i < k.segments.size(); ++i) {
        const Segment& s = k.segments[i];
        if (s.invalid() || s.a >= k.vertices.size() || s.b >= k.vertices.size()) continue;
        const core::Vec2 a = k.vertices[s.a].pos;
        const core::Vec2 b = k.vertices[s.b].pos;
        if (!finite(a) || !finite(b)) continue;
        const double lowX = std::min(a.x, b.x), highX = std::max(a.x, b.x);
        const double lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
        if (highX < originX_ || lowX > right_ || highY < originY_ || lowY > bottom_) continue;
        near(column(lowX), column(highX), row(lowY), row(highY), [&](std::uint32_t box) {
            const auto& [lo, hi] = boxes_[box];
            if (highX < lo.x || lowX > hi.x || highY < lo.y || lowY > hi.y) return;
            if (a.x != b.x && a.y != b.y) {
                // Slanted: whether its line within the rectangle's columns reaches its rows.
                const double slope = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
                const double x0 = std::max(lowX, static_cast<double>(lo.x));
                const double x1 = std::min(highX, static_cast<double>(hi.x));
                const double y0 = a.y + (x0 - a.x) * slope, y1 = a.y + (x1 - a.x) * slope;
                const double margin = kTouch * (1.0 + std::fabs(slope));
                if (std::max(y0, y1) + margin < lo.y || std::min(y0, y1) - margin > hi.y) return;
            }
            metWires.emplace_back(box, i);
        });
    }
    const auto byBox = [&](std::vector<std::pair<std::uint32_t, std::uint32_t>>& met,
                           std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& items) {
        start.assign(boxes_.size() + 1, 0);
        for (const auto& m : met) ++start[m.first + 1];
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        items.resize(met.size());
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (const auto& [box, element] : met) items[next[box]++] = element;
    };
    byBox(metVertices, vertexStart_, vertices_);
    byBox(metWires, wireStart_, wires_);
}

const std::uint32_t* NetClearance::Expected::find(const Context& k, bool wires, core::Vec2 min,
                                                  core::Vec2 max, const std::uint32_t*& end) {
    if (boxes_.empty()) return nullptr;
    std::int64_t holder = -1;
    const std::int64_t c = column(min.x), r = row(min.y);
    near(c, c, r, r, [&](std::uint32_t b) {
        const auto& [lo, hi] = boxes_[b];
        if (holder < 0 && lo.x <= min.x && lo.y <= min.y && hi.x >= max.x && hi.y >= max.y) holder = b;
    });
    if (holder < 0) return nullptr;
    if (!swept_) sweep(k);
    const std::vector<std::uint32_t>& start = wires ? wireStart_ : vertexStart_;
    const std::vector<std::uint32_t>& items = wires ? wires_ : vertices_;
    const auto b = static_cast<std::size_t>(holder);
    end = items.data() + start[b + 1];
    return items.data() + start[b];
}

void NetClearance::settled() {
    // What stays where it is goes into cells of its own; the level's index is left as it was held. A
    // wire over more than a few dozen cells stays among those looked at one by one.
    constexpr std::int64_t mostCells = 64;
    const auto file = [&](std::uint32_t element, bool wire, core::Vec2 lo, core::Vec2 hi) {
        if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y))
            return true;
        const std::int64_t x0 = addedCell(lo.x), x1 = addedCell(hi.x), y0 = addedCell(lo.y),
                           y1 = addedCell(hi.y);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > mostCells) return false;
        auto& cells = wire ? addedWireCells_ : addedVertexCells_;
        for (std::int64_t y = y0; y <= y1; ++y)
            for (std::int64_t x = x0; x <= x1; ++x) cells.add(cellKey(x, y), element);
        return true;
    };
    for (const std::uint32_t v : addedVertices_) {
        if (v < k_.vertices.size()) file(v, false, k_.vertices[v].pos, k_.vertices[v].pos);
    }
    addedVertices_.clear();
    std::size_t kept = 0;
    for (const std::uint32_t w : addedWires_) {
        if (w >= k_.segments.size()) continue;
        const Segment& s = k_.segments[w];
        if (s.a >= k_.vertices.size() || s.b >= k_.vertices.size()) continue;
        const core::Vec2 a = k_.vertices[s.a].pos;
        const core::Vec2 b = k_.vertices[s.b].pos;
        if (!file(w, true, {std::min(a.x, b.x), std::min(a.y, b.y)},
                  {std::max(a.x, b.x), std::max(a.y, b.y)}))
            addedWires_[kept++] = w;
    }
    addedWires_.resize(kept);
}

std::size_t NetClearance::SettledCells::slot(std::uint64_t key) const {
    const std::size_t mask = heads_.size() - 1;
    std::size_t at = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 32) & mask;
    while (heads_[at] != kNone && keys_[at] != key) at = (at + 1) & mask;
    return at;
}

void NetClearance::SettledCells::add(std::uint64_t key, std::uint32_t element) {
    // At most half full: a miss ends after a few slots.
    if (2 * (filled_ + 1) > heads_.size()) {
        std::vector<std::uint64_t> keys = std::move(keys_);
        std::vector<std::uint32_t> heads = std::move(heads_);
        keys_.assign(std::max<std::size_t>(64, 2 * heads.size()), 0);
        heads_.assign(keys_.size(), kNone);
        for (std::size_t i = 0; i < heads.size(); ++i) {
            if (heads[i] == kNone) continue;
            const std::size_t at = slot(keys[i]);
            keys_[at] = keys[i];
            heads_[at] = heads[i];
        }
    }
    const std::size_t at = slot(key);
    if (heads_[at] == kNone) {
        keys_[at] = key;
        ++filled_;
    }
    entries_.push_back({element, heads_[at]});
    heads_[at] = static_cast<std::uint32_t>(entries_.size() - 1);
}

void NetClearance::added(std::uint32_t v) {
    if (held_) addedVertices_.push_back(v);
}

void NetClearance::addedWire(std::uint32_t w) {
    if (held_) addedWires_.push_back(w);
}

void NetClearance::touched(std::uint32_t v) {
    if (!held_ || v >= k_.vertices.size()) return;
    added(v);
    for (const NodeRef& r : k_.vertices[v].connected)
        if (r.type == ComponentType::Wire) addedWire(r.index);
}

bool NetClearance::named(std::uint32_t v) const {
    return std::find(seeds_.begin(), seeds_.end(), v) != seeds_.end() ||
           std::find(extra_.begin(), extra_.end(), v) != extra_.end();
}

bool NetClearance::ownWire(const Segment& s) {
    // Where the net is flooded, a wire at a named vertex is the net's without the flood. Unflooded, a
    // wire is the net's by its first end, as it always was.
    if (flood_ && (named(s.a) || named(s.b))) return true;
    return ownVertex(s.a);
}

bool NetClearance::ownVertex(std::uint32_t v) {
    if (named(v)) return true;
    if (!flood_) return false;
    if (!flooded_) {
        // Flooded only when a candidate of another place needs it: most placements never ask. Marks
        // carry a generation, so that a new net costs its own size, not the level's.
        flooded_ = true;
        ++generation_;
        if (stamp_.size() < k_.vertices.size()) stamp_.resize(k_.vertices.size(), 0);
        // Over the wires, as the level's nets are flooded, without a table of the whole level.
        std::vector<std::uint32_t>& stack = floodStack_;
        stack.assign(seeds_.begin(), seeds_.end());
        stack.insert(stack.end(), extra_.begin(), extra_.end());
        while (!stack.empty()) {
            const std::uint32_t u = stack.back();
            stack.pop_back();
            if (u >= stamp_.size() || stamp_[u] == generation_ || k_.vertices[u].invalid()) continue;
            stamp_[u] = generation_;
            for (const NodeRef& r : k_.vertices[u].connected) {
                if (r.type != ComponentType::Wire || r.index >= k_.segments.size()) continue;
                const Segment& w = k_.segments[r.index];
                if (w.valid()) stack.push_back(w.a == u ? w.b : w.a);
            }
        }
    }
    return v < stamp_.size() && stamp_[v] == generation_;
}

void NetClearance::scan(std::vector<std::uint32_t>& out, bool segments, core::Vec2 min,
                        core::Vec2 max) const {
    const auto meets = [&](core::Vec2 lo, core::Vec2 hi) {
        return lo.x <= max.x && hi.x >= min.x && lo.y <= max.y && hi.y >= min.y;
    };
    if (!segments) {
        for (std::uint32_t i = 0; i < k_.vertices.size(); ++i) {
            const Vertex& v = k_.vertices[i];
            if (v.valid() && meets(v.pos, v.pos)) out.push_back(i);
        }
        return;
    }
    for (std::uint32_t i = 0; i < k_.segments.size(); ++i) {
        const Segment& s = k_.segments[i];
        if (s.invalid() || s.a >= k_.vertices.size() || s.b >= k_.vertices.size()) continue;
        const core::Vec2 a = k_.vertices[s.a].pos;
        const core::Vec2 b = k_.vertices[s.b].pos;
        if (meets({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}))
            out.push_back(i);
    }
}

std::int64_t NetClearance::Cells::cell(double v, double origin, double side) {
    // Clamped in floating point, so that no coordinate reaches an integer conversion out of range; a
    // query clamps alike, so what lies beyond is still found. Truncation is the floor here: the
    // quotient is not negative.
    const double q = (v - origin) / side;
    if (!(q > 0.0)) return 0;
    return q < 2147483647.0 ? static_cast<std::int64_t>(q) : 2147483647;
}

void NetClearance::Cells::file(std::vector<std::pair<std::uint64_t, std::uint32_t>>& listed, Filed& filed,
                               std::vector<std::pair<std::uint64_t, std::uint32_t>>& sorted) {
    if (listed.size() < 256) {
        // Few: a plain sort. Each cell's elements come out ascending, as they were listed.
        std::sort(listed.begin(), listed.end());
    } else {
        radix(listed, sorted);
    }
    filed.keys.resize(listed.size());
    filed.start.resize(listed.size() + 1);
    filed.items.resize(listed.size());
    std::size_t cells = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const auto& [key, element] = listed[i];
        if (cells == 0 || filed.keys[cells - 1] != key) {
            filed.keys[cells] = key;
            filed.start[cells] = static_cast<std::uint32_t>(i);
            ++cells;
        }
        filed.items[i] = element;
    }
    filed.keys.resize(cells);
    filed.start[cells] = static_cast<std::uint32_t>(listed.size());
    filed.start.resize(cells + 1);
}

void NetClearance::Cells::radix(std::vector<std::pair<std::uint64_t, std::uint32_t>>& listed,
                                std::vector<std::pair<std::uint64_t, std::uint32_t>>& sorted) {
    // By key, 16 bits a pass from the lowest, passing over the digits no key uses: rows and columns
    // rarely reach 2^16, so two passes. Stable, so each cell's elements keep their ascending order.
    std::uint64_t rowMost = 0, columnMost = 0;
    for (const auto& entry : listed) {
        rowMost = std::max(rowMost, entry.first & 0xffffffffu);
        columnMost = std::max(columnMost, entry.first >> 32);
    }
    // The greatest digit each pass can meet.
    const std::uint64_t tops[4] = {std::min<std::uint64_t>(rowMost, 0xffffu), rowMost >> 16,
                                   std::min<std::uint64_t>(columnMost, 0xffffu), columnMost >> 16};
    sorted.resize(listed.size());
    std::vector<std::uint32_t> count;
    for (int pass = 0; pass < 4; ++pass) {
        const int shift = 16 * pass;
        const std::uint64_t top = tops[pass];
        if (top == 0) continue;
        count.assign(top + 2, 0);
        for (const auto& entry : listed) ++count[((entry.first >> shift) & 0xffffu) + 1];
        for (std::size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
        for (const auto& entry : listed) sorted[count[(entry.first >> shift) & 0xffffu]++] = entry;
        listed.swap(sorted);
    }
}

bool NetClearance::Cells::rowsFiled(std::int64_t r0, std::int64_t r1, bool all) const {
    if (rows.empty() || r1 < rows.front().first || r0 > rows.back().second) return false;
    if (!rowsBefore.empty()) {
        const std::int64_t first = rows.front().first;
        const std::int64_t lo = std::max(r0, first) - first;
        const std::int64_t hi = std::min(r1, rows.back().second) - first;
        const std::int64_t filed = static_cast<std::int64_t>(rowsBefore[static_cast<std::size_t>(hi) + 1]) -
                                   rowsBefore[static_cast<std::size_t>(lo)];
        return all ? filed == r1 - r0 + 1 : filed > 0;
    }
    // The first run that ends at r0 or later: the runs are apart, so every row lies in it or none does.
    const auto at = std::lower_bound(rows.begin(), rows.end(), r0,
                                     [](const auto& run, std::int64_t r) { return run.second < r; });
    if (at == rows.end()) return false;
    return all ? at->first <= r0 && at->second >= r1 : at->first <= r1;
}

bool NetClearance::Cells::covers(core::Vec2 min, core::Vec2 max) const {
    if (!any || !partial) return true;
    const double side = files[0].sideY;
    return rowsFiled(cell(min.y, originY, side), cell(max.y, originY, side), true);
}

void NetClearance::Cells::build(const Context& k, const std::vector<float>& heights) {
    any = false;
    files.clear();
    rows.clear();
    rowsBefore.clear();
    partial = !heights.empty();
    const auto finite = [](core::Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    const auto wireEnds = [&](const Segment& s, core::Vec2& a, core::Vec2& b) {
        if (s.invalid() || s.a >= k.vertices.size() || s.b >= k.vertices.size()) return false;
        a = k.vertices[s.a].pos;
        b = k.vertices[s.b].pos;
        return finite(a) && finite(b);
    };
    // The origin below and left of the points: a wire's ends are points of the level, and what lies
    // beyond the origin all the same (an end no longer valid) falls in the first column or row, where a
    // question clamped alike finds it.
    double minX = INFINITY, minY = INFINITY;
    for (const Vertex& v : k.vertices) {
        if (!v.valid() || !finite(v.pos)) continue;
        minX = std::min(minX, static_cast<double>(v.pos.x));
        minY = std::min(minY, static_cast<double>(v.pos.y));
    }
    if (!std::isfinite(minX) || !std::isfinite(minY)) {
        // No valid point: the wires' ends, if any.
        for (const Segment& s : k.segments) {
            core::Vec2 a, b;
            if (!wireEnds(s, a, b)) continue;
            minX = std::min({minX, static_cast<double>(a.x), static_cast<double>(b.x)});
            minY = std::min({minY, static_cast<double>(a.y), static_cast<double>(b.y)});
        }
    }
    if (!std::isfinite(minX) || !std::isfinite(minY)) return;
    any = true;
    originX = minX - kTouch;
    originY = minY - kTouch;
    // A few grid steps a cell: a pin or a rail's leg asks one or two. Only cells that hold something
    // are kept, however far apart. A short wire goes in such cells. A longer upright wire goes in cells
    // as narrow and 64 or 64 * 64 ... times as long, a level one likewise, so that it is listed a dozen
    // times or so at most and a question meets only the long wires of its own column or row. A longer
    // slanted one goes in square cells coarse enough, listed in those its line passes.
    const double side = 4.0 * std::max(1, k.workspace ? k.workspace->grid : 16);
    constexpr double stretch = 64.0;
    constexpr std::int64_t mostCells = 64;
    // Along the grid, a wire over more cells than this goes into the next coarser: routing tracks
    // thousands long filled dozens each.
    constexpr std::int64_t alongCells = 16;
    files.emplace_back(side, side); // vertices
    files.emplace_back(side, side); // short wires
    for (const float h : heights) {
        if (std::isfinite(h))
            rows.emplace_back(cell(h - kTouch, originY, side), cell(h + kTouch, originY, side));
    }
    std::sort(rows.begin(), rows.end());
    std::size_t runs = 0;
    for (const auto& run : rows) {
        if (runs > 0 && run.first <= rows[runs - 1].second + 1)
            rows[runs - 1].second = std::max(rows[runs - 1].second, run.second);
        else
            rows[runs++] = run;
    }
    rows.resize(runs);
    if (!rows.empty()) {
        // A table by row where it is no larger than the level; else the search.
        const std::uint64_t span = static_cast<std::uint64_t>(rows.back().second - rows.front().first) + 1;
        if (span <= 1024 + k.vertices.size() + k.segments.size()) {
            rowsBefore.assign(span + 1, 0);
            for (const auto& [first, last] : rows)
                for (std::int64_t r = first; r <= last; ++r)
                    rowsBefore[static_cast<std::size_t>(r - rows.front().first) + 1] = 1;
            for (std::size_t i = 1; i < rowsBefore.size(); ++i) rowsBefore[i] += rowsBefore[i - 1];
        }
    }
    // Whether something from row r0 to r1 is filed: all, or what meets a row asked along. Asked once an
    // element: the table inline.
    const std::int64_t firstRow = rows.empty() ? 0 : rows.front().first;
    const std::int64_t lastRow = rows.empty() ? -1 : rows.back().second;
    const auto wanted = [&](std::int64_t r0, std::int64_t r1) {
        if (!partial) return true;
        if (rowsBefore.empty()) return rowsFiled(r0, r1, false);
        if (r1 < firstRow || r0 > lastRow) return false;
        const std::size_t lo = static_cast<std::size_t>(std::max(r0, firstRow) - firstRow);
        const std::size_t hi = static_cast<std::size_t>(std::min(r1, lastRow) - firstRow);
        return rowsBefore[hi + 1] != rowsBefore[lo];
    };
    std::vector<std::vector<std::pair<std::uint64_t, std::uint32_t>>> listed(files.size());
    listed[0].reserve(k.vertices.size());
    for (std::uint32_t i = 0; i < k.vertices.size(); ++i) {
        const Vertex& v = k.vertices[i];
        if (!v.valid() || !finite(v.pos)) continue;
        const std::int64_t r = cell(v.pos.y, originY, side);
        if (wanted(r, r)) listed[0].emplace_back(key(cell(v.pos.x, originX, side), r), i);
    }
    listed[1].reserve(k.segments.size() + k.segments.size() / 2);
    // The file of each kind of long wire (upright, level, slanted) and coarseness, made when first used:
    // cells 64 times coarser each time outgrow any float coordinate within 40 steps.
    constexpr int coarsest = 40;
    std::array<std::array<std::size_t, coarsest + 1>, 3> fileOf{};
    for (std::uint32_t i = 0; i < k.segments.size(); ++i) {
        core::Vec2 a, b;
        if (!wireEnds(k.segments[i], a, b)) continue;
        const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
        const double lowX = std::min(ax, bx) - kTouch, highX = std::max(ax, bx) + kTouch;
        const double lowY = std::min(ay, by) - kTouch, highY = std::max(ay, by) + kTouch;
        std::int64_t r0 = cell(lowY, originY, side), r1 = cell(highY, originY, side);
        if (!wanted(r0, r1)) continue;
        std::int64_t c0 = cell(lowX, originX, side), c1 = cell(highX, originX, side);
        const auto span = [&](const Filed& f) {
            c0 = cell(lowX, originX, f.sideX);
            c1 = cell(highX, originX, f.sideX);
            r0 = cell(lowY, originY, f.sideY);
            r1 = cell(highY, originY, f.sideY);
            return (c1 - c0 + 1) * (r1 - r0 + 1);
        };
        std::size_t at = 1;
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > 4) {
            const int kind = ax == bx ? 0 : ay == by ? 1 : 2;
            double size = side;
            for (int coarse = 1; coarse <= coarsest; ++coarse) {
                size *= stretch;
                std::size_t& found = fileOf[static_cast<std::size_t>(kind)][static_cast<std::size_t>(coarse)];
                if (found == 0) {
                    found = files.size();
                    // Upright: narrow and long; level: wide and low; slanted: square, coarser each time.
                    const double across = kind == 2 ? size / stretch : side;
                    const double along = kind == 2 ? size / stretch : size;
                    files.emplace_back(kind == 0 ? across : along, kind == 0 ? along : across);
                    listed.emplace_back();
                }
                at = found;
                // Along the grid, a dozen cells or so in all; slanted, a few dozen columns and rows,
                // of which its line passes about as many.
                const std::int64_t cells = span(files[at]);
                if (kind == 2 ? std::max(c1 - c0, r1 - r0) < mostCells : cells <= alongCells) break;
            }
        }
        auto& into = listed[at];
        if (ax == bx || ay == by || c0 == c1) {
            for (std::int64_t c = c0; c <= c1; ++c)
                for (std::int64_t r = r0; r <= r1; ++r) into.emplace_back(key(c, r), i);
            continue;
        }
        const double size = files[at].sideX;
        const double slope = (by - ay) / (bx - ax);
        const double margin = kTouch * (1.0 + std::fabs(slope));
        for (std::int64_t c = c0; c <= c1; ++c) {
            const double x0 = std::max(lowX, originX + static_cast<double>(c) * size);
            const double x1 = std::min(highX, originX + static_cast<double>(c + 1) * size);
            const double y0 = ay + (x0 - ax) * slope;
            const double y1 = ay + (x1 - ax) * slope;
            const std::int64_t from = cell(std::max(lowY, std::min(y0, y1) - margin), originY, size);
            const std::int64_t to = cell(std::min(highY, std::max(y0, y1) + margin), originY, size);
            for (std::int64_t r = from; r <= to; ++r) into.emplace_back(key(c, r), i);
        }
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted;
    for (std::size_t f = 0; f < files.size(); ++f) file(listed[f], files[f], sorted);
}

void NetClearance::Cells::query(std::vector<std::uint32_t>& out, bool wires, core::Vec2 min,
                                core::Vec2 max) const {
    if (!any) return;
    const auto ask = [&](const Filed& filed) {
        if (filed.keys.empty()) return;
        const std::int64_t c0 = cell(min.x, originX, filed.sideX), c1 = cell(max.x, originX, filed.sideX);
        const std::int64_t r0 = cell(min.y, originY, filed.sideY), r1 = cell(max.y, originY, filed.sideY);
        // Keys run by column, rows ascending within one: a search, then a sweep over the columns that
        // searches again past rows outside the rectangle.
        auto at = std::lower_bound(filed.keys.begin(), filed.keys.end(), key(c0, r0));
        const std::uint64_t last = key(c1, r1);
        while (at != filed.keys.end() && *at <= last) {
            const auto c = static_cast<std::int64_t>(*at >> 32);
            const auto r = static_cast<std::int64_t>(*at & 0xffffffffu);
            if (r < r0) {
                at = std::lower_bound(at, filed.keys.end(), key(c, r0));
            } else if (r > r1) {
                at = std::lower_bound(at, filed.keys.end(), key(c + 1, r0));
            } else {
                const auto k = static_cast<std::size_t>(at - filed.keys.begin());
                out.insert(out.end(), filed.items.begin() + filed.start[k],
                           filed.items.begin() + filed.start[k + 1]);
                ++at;
            }
        }
    };
    if (!wires) {
        ask(files[0]);
        return;
    }
    for (std::size_t f = 1; f < files.size(); ++f) ask(files[f]);
}

void NetClearance::gather(std::vector<std::uint32_t>& out, bool segments, core::Vec2 lo, core::Vec2 hi) {
    out.clear();
    const core::Vec2 min{lo.x - kTouch, lo.y - kTouch};
    const core::Vec2 max{hi.x + kTouch, hi.y + kTouch};
    if (!held_) {
        // A level never indexed answers its first few questions by a scan: a placer that asks once or
        // twice should not pay for an index of the whole level.
        if (!k_.spatial.computed && k_.spatial.scans < kScans) {
            ++k_.spatial.scans;
            scan(out, segments, min, max);
            return;
        }
        k_.spatial.update(k_, k_.revision);
        if (segments ? !k_.spatial.hasSegmentGrid() : !k_.spatial.hasVertexGrid())
            scan(out, segments, min, max);
        else if (segments)
            k_.spatial.segmentOverlaps(out, min, max);
        else
            k_.spatial.vertexOverlaps(out, min, max);
        return;
    }
    if (index_ == Index::None) {
        // Held, what was drawn since is named: the level's index when it is up to date, else what meets
        // the rectangles expected, or cells of the vertices and wires alone, each taken once.
        index_ =
            k_.spatial.computed && k_.spatial.builtRevision == k_.revision ? Index::Level : Index::Snapshot;
    }
    const std::uint32_t* metEnd = nullptr;
    const std::uint32_t* met =
        index_ == Index::Snapshot ? expected_.find(k_, segments, min, max, metEnd) : nullptr;
    if (met) {
        out.insert(out.end(), met, metEnd);
    } else if (index_ == Index::Snapshot) {
        if (!snapshotTaken_) snapshot_.build(k_, heights_);
        snapshotTaken_ = true;
        // A question off the lines the cells were taken along takes the whole level.
        if (!snapshot_.covers(min, max)) snapshot_.build(k_);
        snapshot_.query(out, segments, min, max);
    } else if (segments ? !k_.spatial.hasSegmentGrid() : !k_.spatial.hasVertexGrid()) {
        // Small enough to scan, named elements and all.
        scan(out, segments, min, max);
        return;
    } else if (segments) {
        k_.spatial.segmentOverlaps(out, min, max);
    } else {
        k_.spatial.vertexOverlaps(out, min, max);
    }
    if (segments)
        out.insert(out.end(), addedWires_.begin(), addedWires_.end());
    else
        out.insert(out.end(), addedVertices_.begin(), addedVertices_.end());
    const auto& cells = segments ? addedWireCells_ : addedVertexCells_;
    if (cells.empty()) return;
    // An element filed in several cells is listed once.
    std::vector<std::uint32_t>& seen = segments ? seenWire_ : seenVertex_;
    ++query_;
    const auto take = [&](std::uint32_t e) {
        if (e >= seen.size()) seen.resize(e + 1, 0);
        if (seen[e] == query_) return;
        seen[e] = query_;
        out.push_back(e);
    };
    const std::int64_t x0 = addedCell(min.x), x1 = addedCell(max.x), y0 = addedCell(min.y),
                       y1 = addedCell(max.y);
    // A rectangle over more cells than were filled asks each filled cell instead.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<std::int64_t>(cells.cells())) {
        cells.eachCell([&](std::uint64_t key, const auto& visit) {
            const auto x = static_cast<std::int32_t>(key >> 32);
            const auto y = static_cast<std::int32_t>(key & 0xffffffffu);
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) visit(take);
        });
        return;
    }
    for (std::int64_t y = y0; y <= y1; ++y)
        for (std::int64_t x = x0; x <= x1; ++x) cells.each(cellKey(x, y), take);
}

void NetClearance::keepOff(std::vector<core::Vec2> points) {
    keptOff_ = std::move(points);
}

bool NetClearance::vertexFree(core::Vec2 p) {
    for (const core::Vec2 q : keptOff_)
        if (same(q, p)) return false;
    gather(found_, false, p, p);
    for (const std::uint32_t v : found_) {
        const Vertex& x = k_.vertices[v];
        if (x.valid() && same(x.pos, p) && !ownVertex(v)) return false;
    }
    return true;
}

bool NetClearance::pointFree(core::Vec2 p) {
    if (!vertexFree(p)) return false;
    gather(found_, true, p, p);
    for (const std::uint32_t w : found_) {
        const Segment& s = k_.segments[w];
        if (s.valid() && s.a < k_.vertices.size() && s.b < k_.vertices.size() &&
            onWire(p, k_.vertices[s.a].pos, k_.vertices[s.b].pos) && !ownWire(s))
            return false;
    }
    return true;
}

bool NetClearance::bare(core::Vec2 p) {
    gather(found_, false, p, p);
    for (const std::uint32_t v : found_)
        if (k_.vertices[v].valid() && same(k_.vertices[v].pos, p)) return false;
    gather(found_, true, p, p);
    for (const std::uint32_t w : found_) {
        const Segment& s = k_.segments[w];
        if (s.valid() && s.a < k_.vertices.size() && s.b < k_.vertices.size() &&
            onWire(p, k_.vertices[s.a].pos, k_.vertices[s.b].pos))
            return false;
    }
    return true;
}

bool NetClearance::wayFree(core::Vec2 a, core::Vec2 b, std::uint32_t layer) {
    return clearAlong(a, b, layer, true);
}

bool NetClearance::legFree(core::Vec2 a, core::Vec2 b, std::uint32_t layer) {
    return clearAlong(a, b, layer, false);
}

bool NetClearance::clearAlong(core::Vec2 a, core::Vec2 b, std::uint32_t layer, bool newEnd) {
    // With `newEnd`, pointFree(b) too, in the same look at what lies around the wire.
    const core::Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    const core::Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    for (const core::Vec2 q : keptOff_) {
        const bool atB = same(q, b);
        if ((newEnd && atB) || (!atB && !same(q, a) && onWire(q, a, b))) return false;
    }
    gather(found_, false, lo, hi);
    for (const std::uint32_t v : found_) {
        const Vertex& x = k_.vertices[v];
        if (x.invalid()) continue;
        const bool atB = same(x.pos, b);
        const bool between = !atB && !same(x.pos, a) && onWire(x.pos, a, b);
        if (((newEnd && atB) || between) && !ownVertex(v)) return false;
    }
    gather(found_, true, lo, hi);
    for (const std::uint32_t w : found_) {
        const Segment& s = k_.segments[w];
        if (s.invalid() || s.a >= k_.vertices.size() || s.b >= k_.vertices.size()) continue;
        const core::Vec2 c = k_.vertices[s.a].pos;
        const core::Vec2 d = k_.vertices[s.b].pos;
        const bool throughB = newEnd && onWire(b, c, d);
        if ((throughB || (s.layer == layer && runsAlong(a, b, c, d))) && !ownWire(s)) return false;
    }
    return true;
}

std::optional<std::vector<core::Vec2>> NetClearance::route(core::Vec2 a, core::Vec2 b, std::uint32_t layer,
                                                           float grid, int reach, core::Vec2 lead) {
    if (std::optional<std::vector<core::Vec2>> bends = shortPath(a, b, layer, grid, reach)) return bends;
    if (lead.x == 0.0f && lead.y == 0.0f) return std::nullopt;
    // Out along the lead first: a pin among neighbours in a row has no other way out.
    constexpr int leadSteps = 4;
    const float g = std::max(grid, 1.0f);
    for (int step = 1; step <= leadSteps; ++step) {
        const core::Vec2 p{a.x + lead.x * g * static_cast<float>(step),
                           a.y + lead.y * g * static_cast<float>(step)};
        // A lead blocked here stays blocked further out.
        if (!wayFree(a, p, layer)) break;
        if (std::optional<std::vector<core::Vec2>> bends = shortPath(p, b, layer, grid, reach)) {
            bends->insert(bends->begin(), p);
            return bends;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<core::Vec2>> NetClearance::shortPath(core::Vec2 a, core::Vec2 b,
                                                               std::uint32_t layer, float grid, int reach) {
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

std::optional<std::vector<core::Vec2>> NetClearance::maze(core::Vec2 a, core::Vec2 b, std::uint32_t layer,
                                                          float grid, int margin) {
    const float g = std::max(grid, 1.0f);
    const float stepsX = (b.x - a.x) / g;
    const float stepsY = (b.y - a.y) / g;
    if (std::fabs(stepsX - std::round(stepsX)) * g > kTouch ||
        std::fabs(stepsY - std::round(stepsY)) * g > kTouch)
        return std::nullopt;
    // The window, in grid steps from its lower corner, and the cells of the two ends.
    const int dx = static_cast<int>(std::lround(stepsX));
    const int dy = static_cast<int>(std::lround(stepsY));
    const int x0 = std::min(0, dx) - margin;
    const int y0 = std::min(0, dy) - margin;
    const int columns = std::abs(dx) + 2 * margin + 1;
    const int rows = std::abs(dy) + 2 * margin + 1;
    constexpr long long maxCells = 1 << 16; // a window this large is searched in no reasonable time
    if (static_cast<long long>(columns) * rows > maxCells) return std::nullopt;
    const auto at = [&](int cell) {
        return core::Vec2{a.x + static_cast<float>(cell % columns + x0) * g,
                          a.y + static_cast<float>(cell / columns + y0) * g};
    };
    const int start = (0 - y0) * columns + (0 - x0);
    const int goal = (dy - y0) * columns + (dx - x0);

    // What is known of each cell and step, found once: 0 unknown, 1 free, 2 blocked. A wire may go
    // straight over a cell where another net's wire crosses it, but may bend only where nothing of
    // another net is; b is the caller's.
    const std::size_t cells = static_cast<std::size_t>(columns) * rows;
    std::vector<std::uint8_t> stepState(cells * 2, 0);
    std::vector<std::uint8_t> passState(cells, 0);
    std::vector<std::uint8_t> bendState(cells, 0);
    const auto known = [](std::uint8_t& state, const auto& test) {
        if (state == 0) state = test() ? 1 : 2;
        return state == 1;
    };
    const auto stepFree = [&](int from, int to) {
        const int low = std::min(from, to);
        const int axis = std::abs(to - from) == 1 ? 0 : 1;
        return (to == goal || known(passState[to], [&] { return vertexFree(at(to)); })) &&
               known(stepState[static_cast<std::size_t>(low) * 2 + axis],
                     [&] { return legFree(at(from), at(to), layer); });
    };
    const auto bendFree = [&](int cell) {
        return cell == start || known(bendState[cell], [&] { return pointFree(at(cell)); });
    };

    // Dijkstra over (cell, heading): a step costs one, a turn as much as a few steps, so that the path
    // keeps to few bends.
    constexpr int turnCost = 4;
    constexpr int offsetsX[4] = {1, 0, -1, 0};
    constexpr int offsetsY[4] = {0, 1, 0, -1};
    const std::size_t states = static_cast<std::size_t>(columns) * rows * 4;
    std::vector<int> cost(states, std::numeric_limits<int>::max());
    std::vector<int> from(states, -1);
    using Item = std::pair<int, int>; // cost, state
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    const int startX = start % columns;
    const int startY = start / columns;
    for (int h = 0; h < 4; ++h) {
        const int x = startX + offsetsX[h];
        const int y = startY + offsetsY[h];
        if (x < 0 || y < 0 || x >= columns || y >= rows) continue;
        const int next = y * columns + x;
        if (!stepFree(start, next)) continue;
        const int state = next * 4 + h;
        cost[state] = 1;
        open.push({1, state});
    }
    int reached = -1;
    while (!open.empty()) {
        const auto [c, state] = open.top();
        open.pop();
        if (c != cost[state]) continue;
        const int cell = state / 4;
        if (cell == goal) {
            reached = state;
            break;
        }
        const int heading = state % 4;
        for (int h = 0; h < 4; ++h) {
            if (h == (heading + 2) % 4) continue;
            const int x = cell % columns + offsetsX[h];
            const int y = cell / columns + offsetsY[h];
            if (x < 0 || y < 0 || x >= columns || y >= rows) continue;
            const int next = y * columns + x;
            if (next == start || !stepFree(cell, next)) continue;
            if (h != heading && !bendFree(cell)) continue;
            const int nextCost = c + 1 + (h == heading ? 0 : turnCost);
            const int nextState = next * 4 + h;
            if (nextCost >= cost[nextState]) continue;
            cost[nextState] = nextCost;
            from[nextState] = state;
            open.push({nextCost, nextState});
        }
    }
    if (reached < 0) return std::nullopt;
    // Back from b: a bend wherever the heading changes.
    std::vector<core::Vec2> bends;
    for (int state = reached; from[state] >= 0; state = from[state]) {
        if (from[state] % 4 != state % 4) bends.push_back(at(from[state] / 4));
    }
    std::reverse(bends.begin(), bends.end());
    return bends;
}

} // namespace editor
