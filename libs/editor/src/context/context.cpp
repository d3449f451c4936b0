// A drawing level's vertices and wires, its editability, and the workspace's placement counts.
#include "editor/context.h"

#include "editor/workspace.h"

#include "checked_access.h"

#include "core/contract.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace editor {

namespace {

// Incremented before each construction, so the first context of the process gets 1.
std::uint64_t lastSerial = 0;

// The lowest free slot at or above `from`, or the size when there is none.
template <typename T>
std::uint32_t lowestFree(const std::vector<T>& items, std::uint32_t from) {
    // A result equal to the size tells the caller to append. That is also the answer when from is
    // already at the end, as after an append.
    for (std::size_t i = from; i < items.size(); ++i) {
        if (items[i]._index == InvalidIndex) return static_cast<std::uint32_t>(i);
    }
    return static_cast<std::uint32_t>(items.size());
}

// Hiding a layer blocks editing just as locking it does.
bool layerEditable(const TraceLayer& layer) {
    return layer.visible && !layer.locked;
}

} // namespace

// The workspace is held by address, so it must stay in place for as long as the context is used.
// Serials only rise, so a new context at a reused index still gets its own number.
Context::Context(Workspace& owner, std::uint32_t index_, std::uint32_t parent_)
    : serial(++lastSerial), workspace(&owner), index(index_), parent(parent_) {}

// Removal empties a slot without shrinking the vector, so the number of elements is the number of
// valid slots and not the size. The same holds for segments and components.
std::uint32_t Context::countVertices() const {
    return static_cast<std::uint32_t>(
        std::count_if(vertices.begin(), vertices.end(), [](const Vertex& v) { return v.valid(); }));
}

std::uint32_t Context::countSegments() const {
    return static_cast<std::uint32_t>(
        std::count_if(segments.begin(), segments.end(), [](const Segment& s) { return s.valid(); }));
}

std::uint32_t Context::countComponents() const {
    return static_cast<std::uint32_t>(
        std::count_if(components.begin(), components.end(), [](const Component& c) { return c.valid(); }));
}

// A hint's bound says that no slot below it is free. Hints that were current move on with the
// revision; one that was already stale stays so. With revision 7 and hints at 7 and 5, the first
// becomes 8 and the second remains 5.
void Context::raiseRevision() {
    const std::uint64_t before = revision++;
    for (SlotHint* hint : {&vertexHint_, &segmentHint_, &componentHint_}) {
        if (hint->revision == before) hint->revision = revision;
    }
}

// Keeps the bound true after a slot is emptied: with bound 6, freeing slot 2 lowers it to 2, while
// freeing slot 9 leaves it at 6. A stale hint needs no care, as the next search starts from 0.
void Context::noteFreedVertex(std::uint32_t v) {
    if (trusted(vertexHint_, revision, vertices.size())) vertexHint_.bound = std::min(vertexHint_.bound, v);
}

void Context::noteFreedSegment(std::uint32_t s) {
    if (trusted(segmentHint_, revision, segments.size())) {
        segmentHint_.bound = std::min(segmentHint_.bound, s);
    }
}

// Fills the lowest free slot before growing the vector, so existing indices never change. Growing
// may move the elements, so references to vertices must not be held across this call.
std::uint32_t Context::addVertex() {
    const bool hinted = trusted(vertexHint_, revision, vertices.size());
    raiseRevision();
    const std::uint32_t slot = lowestFree(vertices, hinted ? vertexHint_.bound : 0);
    if (slot == vertices.size()) {
        vertices.emplace_back();
    }
    vertices[slot]._index = slot;
    // Everything up to slot is now taken. With 0, 1 and 3 in use, slot 2 is filled and the bound
    // becomes 3, so the next search starts there and appends 4.
    vertexHint_ = {revision, vertices.size(), slot + 1};
    return slot;
}

// Works as addVertex does. The ends are not set here; connectVertices fills them in and registers
// the segment with both vertices.
std::uint32_t Context::addSegment() {
    const bool hinted = trusted(segmentHint_, revision, segments.size());
    raiseRevision();
    const std::uint32_t slot = lowestFree(segments, hinted ? segmentHint_.bound : 0);
    if (slot == segments.size()) {
        segments.emplace_back();
    }
    segments[slot]._index = slot;
    segmentHint_ = {revision, segments.size(), slot + 1};
    return slot;
}

// Removes the vertex together with all its wires, but refuses one that belongs to a component. The
// revision rises even when the removal is refused or throws.
bool Context::removeVertex(std::uint32_t v) {
    raiseRevision();
    const Vertex& vertex = checkedAt(vertices, v, "removeVertex: vertex");
    if (vertex.component()) return false;

    // Every index is checked before anything changes: a reference to a missing segment, or a segment
    // end outside the vertices, leaves the level as it was.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> farEnds; // (vertex, segment)
    for (const NodeRef& r : vertex.connected) {
        const Segment& s = checkedAt(segments, r.index, "removeVertex: segment");
        for (const std::uint32_t end : {s.a, s.b}) {
            // A segment's end on v itself needs no entry, because the whole vertex is cleared at
            // the end.
            if (end == v) continue;
            checkedAt(vertices, end, "removeVertex: segment end");
            farEnds.emplace_back(end, r.index);
        }
    }
    for (const NodeRef& r : vertex.connected) {
        segments[r.index] = Segment{};
        noteFreedSegment(r.index);
    }
    // Works from the collected pairs, since the segments have been reset and no longer know their
    // ends.
    for (const auto& [end, s] : farEnds) vertices[end].removeWireReference(s);
    // Has to come last: vertex refers to this slot, and its connected list drives the loops above.
    vertices[v] = Vertex{};
    noteFreedVertex(v);
    return true;
}

// Both ends are checked before either is changed. The vertices stay, even when this was their last
// wire.
bool Context::removeSegment(std::uint32_t s) {
    raiseRevision();
    const Segment segment = checkedAt(segments, s, "removeSegment: segment");
    if (segment.invalid()) return false;
    checkedAt(vertices, segment.a, "removeSegment: segment end");
    checkedAt(vertices, segment.b, "removeSegment: segment end");
    vertices[segment.a].removeWireReference(s);
    vertices[segment.b].removeWireReference(s);
    segments[s] = Segment{};
    noteFreedSegment(s);
    return true;
}

// A second wire between the same pair is not refused; hasWireBetween answers that question for a
// caller. When an end is out of range, the throw comes before addSegment, so the revision is
// unchanged too.
std::uint32_t Context::connectVertices(std::uint32_t v1_idx, std::uint32_t v2_idx) {
    CORE_PRECONDITION(v1_idx != InvalidIndex && v2_idx != InvalidIndex);
    // Both ends are checked first, so a bad second vertex leaves no half-registered segment behind.
    checkedAt(vertices, v1_idx, "connectVertices: vertex");
    checkedAt(vertices, v2_idx, "connectVertices: vertex");
    const std::uint32_t s = addSegment();
    segments[s].a = v1_idx;
    segments[s].b = v2_idx;
    vertices[v1_idx].addWireReference(s);
    vertices[v2_idx].addWireReference(s);
    return s;
}

// Looking at the wires of a is enough, because connectVertices registers a segment with both ends.
// The direction doesn't matter. Only a is range-checked; an unknown b just matches nothing.
bool Context::hasWireBetween(std::uint32_t a, std::uint32_t b) const {
    for (const NodeRef& r : checkedAt(vertices, a, "hasWireBetween: vertex").connected) {
        if (r.type != ComponentType::Wire) continue;
        const Segment& s = checkedAt(segments, r.index, "hasWireBetween: segment");
        if ((s.a == a && s.b == b) || (s.a == b && s.b == a)) return true;
    }
    return false;
}

bool Context::isEditable(const Vertex& v) const {
    return workspace->isEditable(*this, v);
}

bool Context::isEditable(const Component& c) const {
    return workspace->isEditable(c);
}

// Looks at the wires even when the vertex is a component's pin, where isEditable judges by the
// component alone. Such a pin can be editable and still hold a wire on a locked layer.
bool Context::holdsUneditableWire(const Vertex& v) const {
    for (const NodeRef& r : v.connected) {
        if (r.type != ComponentType::Wire || r.index >= segments.size()) continue;
        const Segment& s = segments[r.index];
        if (s.valid() && !workspace->isEditable(s)) return true;
    }
    return false;
}

bool Workspace::isEditable(const Segment& s) const {
    return layerEditable(traceLayer(s.layer));
}

bool Workspace::isEditable(const Component& c) const {
    return layerEditable(traceLayer(c.layer));
}

// The two kinds follow opposite rules. A component's vertex is editable if at least one of its
// components is; a wire vertex only if none of its wires is on a hidden or locked layer. So a
// vertex without wires is editable, while a component vertex with no valid component is not.
bool Workspace::isEditable(const Context& context, const Vertex& v) const {
    if (v.component()) {
        for (const NodeRef& r : v.connected) {
            // The type of a reference selects the table its index belongs to: segments for Wire,
            // components for the rest.
            if (r.type == ComponentType::Wire || r.index >= context.components.size()) continue;
            const Component& c = context.components[r.index];
            if (c.valid() && isEditable(c)) return true;
        }
        return false;
    }
    // A wire vertex is judged by the context's own record of it; one that is not there is editable.
    if (v._index >= context.vertices.size() || context.vertices[v._index].invalid()) return true;
    for (const NodeRef& r : context.vertices[v._index].connected) {
        if (r.type != ComponentType::Wire || r.index >= context.segments.size()) continue;
        const Segment& s = context.segments[r.index];
        if (s.valid() && !isEditable(s)) return false;
    }
    return true;
}

namespace {

// Covers every existing context, including those that can't be reached from context 0, so
// placements there count as well.
template <typename Visit>
void forEachPlacement(const std::vector<std::unique_ptr<Context>>& contexts, Visit visit) {
    for (const auto& context : contexts) {
        if (!context) continue;
        for (const Component& c : context->components) {
            if (c.valid() && c.type == ComponentType::Group) visit(c);
        }
    }
}

} // namespace

std::uint32_t Workspace::countPlacements(std::uint32_t contextIndex) const {
    // A group whose own context_index is InvalidIndex would otherwise match and be counted.
    if (contextIndex == InvalidIndex) return 0;
    std::uint32_t count = 0;
    forEachPlacement(contexts, [&](const Component& c) { count += c.context_index == contextIndex; });
    return count;
}

std::uint32_t Workspace::countGroupDefPlacements(std::uint32_t groupIndex) const {
    if (groupIndex == InvalidIndex) return 0;
    std::uint32_t count = 0;
    forEachPlacement(contexts, [&](const Component& c) { count += c.group_index == groupIndex; });
    return count;
}

// Counts for all contexts in a single walk, where countPlacements walks the whole drawing for one.
// The result has an entry for each slot, empty ones included.
std::vector<std::uint32_t> Workspace::placementCounts() const {
    std::vector<std::uint32_t> counts(contexts.size(), 0);
    forEachPlacement(contexts, [&](const Component& c) {
        if (c.context_index < counts.size()) ++counts[c.context_index];
    });
    return counts;
}

// Starts at context 0 and follows placed groups, the last one found first: if 0 places 1 and then
// 2, and 2 places 3, the result is 0, 2, 3, 1.
std::vector<std::uint32_t> reachableContexts(const std::vector<std::unique_ptr<Context>>& contexts) {
    std::vector<std::uint32_t> result;
    if (contexts.empty() || !contexts[0]) return result;
    std::vector<bool> seen(contexts.size(), false);
    // An explicit stack: nesting depth is the user's to choose and must not reach the call stack.
    std::vector<std::uint32_t> stack{0};
    seen[0] = true;
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        stack.pop_back();
        result.push_back(i);
        for (const Component& c : contexts[i]->components) {
            if (c.invalid() || c.type != ComponentType::Group) continue;
            const std::uint32_t child = c.context_index;
            if (child >= contexts.size() || seen[child] || !contexts[child]) continue;
            // Marked when pushed and not when popped, so a context placed several times is stacked
            // once, and groups that contain each other can't keep the loop going.
            seen[child] = true;
            stack.push_back(child);
        }
    }
    return result;
}

} // namespace editor
