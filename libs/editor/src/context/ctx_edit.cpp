// Geometric edits of a drawing level: distances to wires, the nearest and the picked wire, splitting
// wires, merging vertices, removing duplicated vertices, wires and components, joining vertices onto
// wires, deleting the selection, and turning, mirroring and scaling it.
#include "editor/context.h"

#include "editor/position_order.h"
#include "editor/workspace.h"

#include "checked_access.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace editor {

namespace {

// Below this squared length a segment counts as a point: the smallest normal float.
constexpr float minSegmentLengthSquared = std::numeric_limits<float>::min();
// A selected vertex is joined to a wire closer than this.
constexpr float joinDistance = 0.01f;

bool isWire(const NodeRef& r) {
    return r.type == ComponentType::Wire;
}

std::uint32_t farEnd(const Segment& s, std::uint32_t u) {
    return s.a == u ? s.b : s.a;
}

bool joins(const Segment& s, std::uint32_t a, std::uint32_t b) {
    return (s.a == a && s.b == b) || (s.a == b && s.b == a);
}

// Moves the wire reference r of vertex from to vertex to: the reference, and the one end of the wire
// that it stands for.
void moveWireEnd(Context& ctx, std::uint32_t w, std::uint32_t from, std::uint32_t to) {
    Segment& s = ctx.segments[w];
    ctx.vertices[from].removeWireReference(w);
    if (s.a == from) {
        s.a = to;
    } else if (s.b == from) {
        s.b = to;
    }
    ctx.vertices[to].addWireReference(w);
}

void checkPins(const Context& ctx, const Component& c, const char* what) {
    for (const std::uint32_t v : c.connected) checkedAt(ctx.vertices, v, what);
}

bool selectedEditableVertex(const Context& ctx, const Vertex& v) {
    return v.valid() && v.selected && ctx.isEditable(v);
}

bool selectedEditableComponent(const Context& ctx, const Component& c) {
    return c.valid() && c.selected && ctx.isEditable(c);
}

std::vector<std::uint32_t> selectedEditableVertices(const Context& ctx) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < ctx.vertices.size(); ++i) {
        if (selectedEditableVertex(ctx, ctx.vertices[i])) out.push_back(i);
    }
    return out;
}

// The selected editable vertices whose wires a merge or a join may move: a pin is editable through its
// component, yet a wire on a hidden or locked layer at it keeps its end there.
std::vector<std::uint32_t> movableSelectedVertices(const Context& ctx) {
    std::vector<std::uint32_t> out = selectedEditableVertices(ctx);
    std::erase_if(out, [&](std::uint32_t v) { return ctx.holdsUneditableWire(ctx.vertices[v]); });
    return out;
}

// Whether both ends of s are slots of the level. A script may write any index into a segment; a search
// skips such a wire rather than fail on it.
bool endsExist(const Context& ctx, const Segment& s) {
    return s.a < ctx.vertices.size() && s.b < ctx.vertices.size();
}

// The nearest valid segment among the candidates that does not end at v; ties go to the lower index,
// whatever order the candidates come in. Candidates may repeat. With `editableOnly`, wires on a hidden
// or locked layer are passed over.
template <typename Candidates>
Context::SegmentDistance nearestAmong(Context& ctx, std::uint32_t v, float limit,
                                      const Candidates& candidates, bool editableOnly) {
    const core::Vec2 p = ctx.vertices[v].pos;
    float best = std::numeric_limits<float>::infinity();
    std::uint32_t bestIndex = InvalidIndex;
    for (const std::uint32_t i : candidates) {
        const Segment& s = ctx.segments[i];
        if (s.invalid() || s.a == v || s.b == v || !endsExist(ctx, s)) continue;
        if (editableOnly && !ctx.workspace->isEditable(s)) continue;
        const float d = ctx.distanceToSegment(s, p);
        if (d < best || (d == best && i < bestIndex)) {
            best = d;
            bestIndex = i;
        }
    }
    if (bestIndex == InvalidIndex || !(best < limit)) return {};
    return {&ctx.segments[bestIndex], best};
}

// Counts 0, 1, ..., n - 1 without storing them.
struct IndexRange {
    std::uint32_t n;
    struct Iterator {
        std::uint32_t i;
        std::uint32_t operator*() const { return i; }
        Iterator& operator++() {
            ++i;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return i != o.i; }
    };
    Iterator begin() const { return {0}; }
    Iterator end() const { return {n}; }
};

float magnitude(core::Vec2 p) {
    return std::max(std::fabs(p.x), std::fabs(p.y));
}

// Applies a point transform to the selected editable vertices and components, snapping every result,
// and updates the components' orientations. A vertex moves once even when it is the pin of several
// selected components, or selected itself.
template <typename Transform>
void transformSelection(Context& ctx, Transform transform, std::uint8_t (*orientation)(std::uint8_t)) {
    const Workspace& ws = *ctx.workspace;
    std::vector<bool> moved(ctx.vertices.size(), false);
    const auto move = [&](std::uint32_t v) {
        if (moved[v]) return;
        moved[v] = true;
        ctx.vertices[v].pos = ws.snapToGrid(transform(ctx.vertices[v].pos));
    };
    for (std::uint32_t i = 0; i < ctx.vertices.size(); ++i) {
        if (selectedEditableVertex(ctx, ctx.vertices[i])) move(i);
    }
    for (Component& c : ctx.components) {
        if (!selectedEditableComponent(ctx, c)) continue;
        checkPins(ctx, c, "transform: pin vertex");
        c.pos = ws.snapToGrid(transform(c.pos));
        c.transfo = orientation(c.transfo);
        for (const std::uint32_t v : c.connected) move(v);
    }
}

} // namespace

core::Vec2 Context::closestPointOnSegment(const Segment& s, core::Vec2 p) const {
    const core::Vec2 a = checkedAt(vertices, s.a, "closestPointOnSegment: vertex").pos;
    const core::Vec2 b = checkedAt(vertices, s.b, "closestPointOnSegment: vertex").pos;
    const float lengthSquared = core::distanceSquared(a, b);
    if (!(lengthSquared >= minSegmentLengthSquared)) return a;
    const core::Vec2 d = b - a;
    float t = (p - a).dot(d) / lengthSquared;
    // Written out rather than std::clamp: a NaN stays NaN instead of depending on argument order.
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return a + d * t;
}

float Context::distanceToSegment(const Segment& s, core::Vec2 p) const {
    return core::distance(p, closestPointOnSegment(s, p));
}

Context::SegmentDistance Context::nearestSegment(std::uint32_t v, float limit) {
    checkedAt(vertices, v, "nearestSegment: vertex");
    return nearestAmong(*this, v, limit, IndexRange{static_cast<std::uint32_t>(segments.size())}, false);
}

Segment* Context::pickSegment(core::Vec2 p, float radius) {
    spatial.update(*this, revision);
    std::vector<std::uint32_t> candidates;
    if (spatial.hasSegmentGrid()) {
        // A little wider than the radius: the cells are tested exactly afterwards, and rounding must
        // not leave out a wire just inside it.
        const float r = radius + 1e-5f * (1.0f + magnitude(p));
        spatial.querySegments(candidates, {p.x - r, p.y - r}, {p.x + r, p.y + r});
    } else {
        candidates.resize(segments.size());
        for (std::uint32_t i = 0; i < segments.size(); ++i) candidates[i] = i;
    }
    float best = std::numeric_limits<float>::infinity();
    Segment* found = nullptr;
    for (const std::uint32_t i : candidates) {
        Segment& s = segments[i];
        if (s.invalid() || !endsExist(*this, s) || !workspace->isEditable(s)) continue;
        const float d = distanceToSegment(s, p);
        if (d < best) {
            best = d;
            found = &s;
        }
    }
    return best < radius ? found : nullptr;
}

std::uint32_t Context::splitSegment(std::uint32_t s, core::Vec2 p) {
    // Checked before anything is added: a free slot would leave references to a wire that is not there.
    if (checkedAt(segments, s, "splitSegment: segment").invalid()) {
        throw std::out_of_range("splitSegment: segment " + std::to_string(s) + " is a free slot");
    }
    const std::uint32_t old = segments[s].b;
    checkedAt(vertices, old, "splitSegment: segment end");

    const std::uint32_t v = addVertex();
    vertices[v].pos = p;
    segments[s].b = v;
    const std::uint32_t m = addSegment();
    segments[m].a = v;
    segments[m].b = old;
    segments[m].color_index = segments[s].color_index;
    segments[m].layer = segments[s].layer;
    vertices[old].removeWireReference(s);
    vertices[old].addWireReference(m);
    vertices[v].addWireReference(m);
    vertices[v].addWireReference(s);
    return v;
}

std::uint32_t Context::splitSegmentInHalf(std::uint32_t s) {
    const Segment& segment = checkedAt(segments, s, "splitSegmentInHalf: segment");
    const core::Vec2 a = checkedAt(vertices, segment.a, "splitSegmentInHalf: vertex").pos;
    const core::Vec2 b = checkedAt(vertices, segment.b, "splitSegmentInHalf: vertex").pos;
    return splitSegment(s, (a + b) * 0.5f);
}

bool Context::mergeVertex(std::uint32_t keep, std::uint32_t drop) {
    raiseRevision();
    checkedAt(vertices, keep, "mergeVertex: vertex");
    checkedAt(vertices, drop, "mergeVertex: vertex");
    // Into itself every wire would "move" and the vertex then go with all of them.
    if (keep == drop) return false;
    for (const NodeRef& r : vertices[drop].connected) {
        if (isWire(r)) checkedAt(segments, r.index, "mergeVertex: segment");
    }
    // The walk edits drop's list: walk a copy.
    const std::vector<NodeRef> refs = vertices[drop].connected;
    for (const NodeRef& r : refs) {
        if (!isWire(r) || joins(segments[r.index], keep, drop)) continue;
        moveWireEnd(*this, r.index, drop, keep);
    }
    return removeVertex(drop);
}

void Context::mergeSelectedVertices() {
    const std::vector<std::uint32_t> selected = movableSelectedVertices(*this);
    for (std::size_t i = 1; i < selected.size(); ++i) mergeVertex(selected[0], selected[i]);
}

void Context::mergeDuplicateVertices() {
    // Sorting by (position key, index) finds, for each vertex, the first one at its position; merging
    // in index order then does what a walk with an ordered map would, without a million map nodes.
    // Merges never change which later vertices qualify: they only move wires onto earlier vertices.
    struct Entry {
        PositionKey key;
        std::uint32_t index;
    };
    std::vector<Entry> entries;
    for (const std::uint32_t v : movableSelectedVertices(*this)) {
        const PositionKey key(vertices[v].pos);
        if (key.comparable()) entries.push_back({key, v});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.key < b.key || (a.key == b.key && a.index < b.index);
    });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> merges; // (drop, keep)
    for (std::size_t i = 0, first = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].key == entries[first].key) {
            merges.emplace_back(entries[i].index, entries[first].index);
        } else {
            first = i;
        }
    }
    std::sort(merges.begin(), merges.end());
    for (const auto& [drop, keep] : merges) mergeVertex(keep, drop);
}

void Context::mergeDuplicateSegments() {
    struct Entry {
        std::uint32_t low, high, index;
        bool operator<(const Entry& o) const {
            return std::tie(low, high, index) < std::tie(o.low, o.high, o.index);
        }
    };
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        if (s.invalid()) continue;
        if (!checkedAt(vertices, s.a, "mergeDuplicateSegments: vertex").selected ||
            !checkedAt(vertices, s.b, "mergeDuplicateSegments: vertex").selected ||
            !workspace->isEditable(s)) {
            continue;
        }
        entries.push_back({std::min(s.a, s.b), std::max(s.a, s.b), i});
    }
    std::sort(entries.begin(), entries.end());
    std::vector<std::uint32_t> duplicates;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].low == entries[i - 1].low && entries[i].high == entries[i - 1].high) {
            duplicates.push_back(entries[i].index);
        }
    }
    std::sort(duplicates.begin(), duplicates.end());
    for (const std::uint32_t s : duplicates) {
        std::cout << s << '\n';
        removeSegment(s);
    }
}

void Context::mergeDuplicateComponents() {
    // Groups also compare their definition and contents: placements of two groups on one spot are
    // not duplicates.
    using Key = std::tuple<ComponentType, std::uint8_t, std::uint32_t, std::uint32_t, PositionKey>;
    std::map<Key, std::uint32_t> seen;
    for (std::uint32_t d = 0; d < components.size(); ++d) {
        const Component& dup = components[d];
        if (!selectedEditableComponent(*this, dup)) continue;
        const PositionKey pos(dup.pos);
        if (!pos.comparable()) continue;
        const bool group = dup.type == ComponentType::Group;
        const Key key{dup.type, dup.transfo, group ? dup.group_index : InvalidIndex,
                      group ? dup.context_index : InvalidIndex, pos};
        const auto [it, added] = seen.emplace(key, d);
        if (added) continue;

        const std::uint32_t k = it->second;
        checkPins(*this, components[d], "mergeDuplicateComponents: pin vertex");
        checkPins(*this, components[k], "mergeDuplicateComponents: pin vertex");
        if (components[k].connected.size() < components[d].connected.size()) {
            throw std::out_of_range("mergeDuplicateComponents: component " + std::to_string(k) +
                                    " has fewer pins than " + std::to_string(d));
        }
        // A wire on a hidden or locked layer keeps its ends: the duplicate it ends on stays, joined as
        // it was.
        const auto pinHoldsFixedWire = [&](std::uint32_t p) { return holdsUneditableWire(vertices[p]); };
        if (std::any_of(components[d].connected.begin(), components[d].connected.end(), pinHoldsFixedWire))
            continue;
        for (std::size_t i = 0; i < components[d].connected.size(); ++i) {
            const std::uint32_t p = components[d].connected[i];
            const std::uint32_t q = components[k].connected[i];
            const std::vector<NodeRef> refs = vertices[p].connected; // edited below
            for (const NodeRef& r : refs) {
                if (!isWire(r)) continue;
                const std::uint32_t f =
                    farEnd(checkedAt(segments, r.index, "mergeDuplicateComponents: segment"), p);
                checkedAt(vertices, f, "mergeDuplicateComponents: vertex");
                // A wire straight to the kept pin would become a loop there; it goes with the duplicate.
                if (f == q || hasWireBetween(f, q)) continue;
                moveWireEnd(*this, r.index, p, q);
            }
        }
        removeComponent(d);
    }
}

void Context::joinSelectedVerticesToSegments() {
    raiseRevision();
    const std::vector<std::uint32_t> selected = movableSelectedVertices(*this);
    if (selected.empty()) return;
    // The search reads every wire's ends: check them all before anything changes.
    for (const Segment& s : segments) {
        if (s.invalid()) continue;
        checkedAt(vertices, s.a, "joinSelectedVerticesToSegments: segment end");
        checkedAt(vertices, s.b, "joinSelectedVerticesToSegments: segment end");
    }

    // Candidates come from a grid over the wires as they are now, each box widened by twice the join
    // distance. That stays exact while joins edit the level: a join moves a vertex by less than the join
    // distance (each vertex once), so every wire stays within its widened box; and the pieces a split
    // makes lie within the split wire's box, so they are looked at whenever the wire they came from is.
    Grid grid;
    {
        std::vector<Grid::Box> boxes;
        for (std::uint32_t i = 0; i < segments.size(); ++i) {
            const Segment& s = segments[i];
            if (s.invalid()) continue;
            const core::Vec2 a = vertices[s.a].pos;
            const core::Vec2 b = vertices[s.b].pos;
            const core::Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
            const core::Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
            const float pad = 2.0f * joinDistance + 1e-5f * (1.0f + std::max(magnitude(lo), magnitude(hi)));
            boxes.push_back({{lo.x - pad, lo.y - pad}, {hi.x + pad, hi.y + pad}, i});
        }
        grid.build(boxes);
    }
    std::unordered_map<std::uint32_t, std::uint32_t> rootOf;                // piece -> wire in the grid
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> piecesOf; // wire in the grid -> pieces
    std::vector<std::uint32_t> found;

    for (const std::uint32_t n : selected) {
        SegmentDistance nearest;
        if (grid.built) {
            const core::Vec2 p = vertices[n].pos;
            const float r = 1e-5f * (1.0f + magnitude(p));
            found.clear();
            grid.query(found, {p.x - r, p.y - r}, {p.x + r, p.y + r});
            const std::size_t roots = found.size();
            for (std::size_t i = 0; i < roots; ++i) {
                const auto pieces = piecesOf.find(found[i]);
                if (pieces != piecesOf.end())
                    found.insert(found.end(), pieces->second.begin(), pieces->second.end());
            }
            nearest = nearestAmong(*this, n, joinDistance, found, true);
        } else {
            // A wire on a hidden or locked layer is neither split nor joined through.
            nearest = nearestAmong(*this, n, joinDistance,
                                   IndexRange{static_cast<std::uint32_t>(segments.size())}, true);
        }
        if (!nearest.segment) continue;

        const std::uint32_t w = nearest.segment->index();
        std::cout << "log: join vertex " << n << " to segment " << w << '\n';
        const core::Vec2 q = closestPointOnSegment(*nearest.segment, vertices[n].pos);
        vertices[n].pos = q;
        const std::uint32_t v = splitSegment(w, q);
        const std::uint32_t piece = vertices[v].connected.front().index; // the new segment
        const auto root = rootOf.find(w);
        const std::uint32_t r = root == rootOf.end() ? w : root->second;
        rootOf[piece] = r;
        piecesOf[r].push_back(piece);
        mergeVertex(n, v);
    }
}

void Context::deleteSelection() {
    for (const std::uint32_t v : selectedEditableVertices(*this)) removeVertex(v);
    std::vector<std::uint32_t> selected;
    for (std::uint32_t i = 0; i < components.size(); ++i) {
        if (selectedEditableComponent(*this, components[i])) selected.push_back(i);
    }
    for (const std::uint32_t c : selected) removeComponent(c, true);
}

void Context::rotateSelectionCw(core::Vec2 c) {
    raiseRevision();
    transformSelection(
        *this,
        [c](core::Vec2 p) {
            return core::Vec2{c.x - (p.y - c.y), c.y + (p.x - c.x)};
        },
        transfoRotatedCw);
}

void Context::rotateSelectionCcw(core::Vec2 c) {
    raiseRevision();
    transformSelection(
        *this,
        [c](core::Vec2 p) {
            return core::Vec2{c.x + (p.y - c.y), c.y - (p.x - c.x)};
        },
        transfoRotatedCcw);
}

void Context::flipSelectionHorizontal(float x) {
    raiseRevision();
    transformSelection(
        *this,
        [x](core::Vec2 p) {
            return core::Vec2{2.0f * x - p.x, p.y};
        },
        transfoFlippedHorizontal);
}

void Context::flipSelectionVertical(core::Vec2 c) {
    raiseRevision();
    transformSelection(
        *this,
        [c](core::Vec2 p) {
            return core::Vec2{p.x, 2.0f * c.y - p.y};
        },
        transfoFlippedVertical);
}

void Context::scaleSelection(float factor) {
    raiseRevision();
    for (Vertex& v : vertices) {
        if (selectedEditableVertex(*this, v) && !v.component()) v.pos *= factor;
    }
    for (Component& c : components) {
        if (!selectedEditableComponent(*this, c)) continue;
        checkPins(*this, c, "scaleSelection: pin vertex");
        const core::Vec2 moved = c.pos * factor;
        const core::Vec2 d = moved - c.pos;
        c.pos = moved;
        for (const std::uint32_t v : c.connected) vertices[v].pos += d;
    }
}

} // namespace editor
