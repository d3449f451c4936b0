// The document's forwarders to the current context and its queries: picks, rectangle selections and
// circuit nodes looked up by component name.
#include "editor/document.h"

#include <limits>
#include <stdexcept>

namespace editor {

std::uint32_t Document::addVertex() {
    return current->addVertex();
}

bool Document::removeVertex(std::uint32_t v) {
    return current->removeVertex(v);
}

std::uint32_t Document::addSegment() {
    return current->addSegment();
}

bool Document::removeSegment(std::uint32_t s) {
    return current->removeSegment(s);
}

std::uint32_t Document::addComponent(ComponentType type, core::Vec2 pos, std::uint8_t transfo) {
    return current->addComponent(type, pos, transfo, true);
}

bool Document::removeComponent(std::uint32_t n) {
    return current->removeComponent(n);
}

std::uint32_t Document::floodfillLayer(std::uint32_t start, std::uint32_t layer) {
    return current->floodfillLayer(start, layer);
}

Segment* Document::pickSegment(core::Vec2 p, float radius) {
    return current->pickSegment(p, radius);
}

core::Vec2 Document::closestPointOnSegment(const Segment& s, core::Vec2 p) const {
    return current->closestPointOnSegment(s, p);
}

namespace {

// Both bounds are inclusive, so a point lying exactly on an edge counts as inside. The corners
// must arrive ordered: with lo.x = 5 and hi.x = 2 no x can satisfy both tests, and nothing
// matches.
bool inRect(core::Vec2 p, core::Vec2 lo, core::Vec2 hi) {
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y;
}

} // namespace

// Returns the nearest valid, editable vertex strictly closer than radius, or nullptr. The pointer
// refers to the element inside the current context, not to a copy.
Vertex* Document::pickVertex(core::Vec2 p, float radius) {
    Context& ctx = *current;
    // The index is brought up to the context's revision before it is asked anything, since the
    // choice of branch and the candidates below both depend on it.
    ctx.spatial.update(ctx, ctx.revision);
    std::vector<std::uint32_t> candidates;
    if (ctx.spatial.hasVertexGrid()) {
        ctx.spatial.queryVertices(candidates, {p.x - radius, p.y - radius}, {p.x + radius, p.y + radius});
    } else {
        // Without a vertex grid every index becomes a candidate, so the loop below serves both
        // cases unchanged.
        candidates.resize(ctx.vertices.size());
        for (std::uint32_t i = 0; i < candidates.size(); ++i) candidates[i] = i;
    }
    Vertex* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const std::uint32_t i : candidates) {
        if (i >= ctx.vertices.size()) continue;
        Vertex& v = ctx.vertices[i];
        if (v.invalid() || !isEditable(ctx, v)) continue;
        const float dx = v.pos.x - p.x;
        const float dy = v.pos.y - p.y;
        const float d = dx * dx + dy * dy;
        // Strict comparison means that of two equally distant vertices, the one earlier in the
        // candidate list wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = &v;
        }
    }
    // Distances stay squared to avoid a square root, so the radius is squared too: with radius 5,
    // an offset of (3, 3) gives 18 < 25 and hits, while (3, 4) gives 25 and misses.
    if (best && bestDistance < radius * radius) return best;
    return nullptr;
}

// Tests only the component's pos, not its extent. Indices come back in ascending order.
std::vector<std::uint32_t> Document::componentsInRect(core::Vec2 lo, core::Vec2 hi) const {
    std::vector<std::uint32_t> out;
    const Context& ctx = *current;
    for (std::uint32_t i = 0; i < ctx.components.size(); ++i) {
        const Component& c = ctx.components[i];
        if (c.valid() && isEditable(c) && inRect(c.pos, lo, hi)) out.push_back(i);
    }
    return out;
}

std::vector<std::uint32_t> Document::wireVerticesInRect(core::Vec2 lo, core::Vec2 hi) const {
    std::vector<std::uint32_t> out;
    const Context& ctx = *current;
    for (std::uint32_t i = 0; i < ctx.vertices.size(); ++i) {
        const Vertex& v = ctx.vertices[i];
        // Vertices that belong to a component are left out, so a selection built from this and
        // componentsInRect does not cover a component twice through its pins.
        if (v.valid() && !v.component() && isEditable(ctx, v) && inRect(v.pos, lo, hi)) out.push_back(i);
    }
    return out;
}

// Scans linearly for a valid component matching both type and name. No match yields InvalidIndex,
// whereas a match without a usable pin throws, so callers must handle both outcomes.
std::uint32_t Document::findNode(const Context& context, const std::string& name, ComponentType type,
                                 std::uint32_t pin) const {
    for (const Component& c : context.components) {
        // The type is part of the key: an Input and an Output may share a name without hiding each
        // other.
        if (c.invalid() || c.type != type || c.name != name) continue;
        // Only the first match answers, even when it lacks the pin.
        if (pin >= c.connected.size() || c.connected[pin] >= context.vertices.size())
            throw std::out_of_range("findNode: component '" + name + "' has no pin " + std::to_string(pin));
        return context.vertices[c.connected[pin]].node;
    }
    return InvalidIndex;
}

std::uint32_t Document::findNodeInput(const std::string& name) const {
    return findNodeInput(*current, name);
}

// Looks at pin 0 only, and passes on findNode's exception if that pin has no vertex in the
// context.
std::uint32_t Document::findNodeInput(const Context& context, const std::string& name) const {
    return findNode(context, name, ComponentType::Input, 0);
}

std::uint32_t Document::findNodeOutput(const std::string& name) const {
    return findNodeOutput(*current, name);
}

std::uint32_t Document::findNodeOutput(const Context& context, const std::string& name) const {
    return findNode(context, name, ComponentType::Output, 0);
}

} // namespace editor
