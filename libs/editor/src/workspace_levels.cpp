// Moving between the workspace's levels: entering and leaving placed groups with each level's camera,
// resolving and naming the context path, showing a context, and hit testing components.
#include "editor/workspace.h"

#include <algorithm>
#include <stdexcept>

namespace editor {

namespace {

// Tells whether a component leads down to another context. It doesn't check that context_index
// lies inside the table or that the slot is filled, so callers test both before they follow it.
bool isPlacement(const Component& c) {
    return c.valid() && c.type == ComponentType::Group && c.context_index != InvalidIndex;
}

} // namespace

// Works on whichever context is current, so it has to run before current is switched; called
// afterwards it would overwrite the new level's camera with the old level's view.
void Workspace::storeCamera() {
    current->view_pos = pos;
    current->zoom = zoom;
}

// The counterpart of storeCamera, to be called once current already points to the level being
// shown.
void Workspace::takeCamera() {
    pos = current->view_pos;
    zoom = current->zoom;
}

// The path entry pushed is the component's index within the current context, which is how
// resolveContextPath later finds the same placement again from the root. Unlike that walk,
// entering also demands a group definition.
bool Workspace::enterGroup(const Component& c) {
    storeCamera();
    if (!isPlacement(c) || c.group_index == InvalidIndex) return false;
    // Checked before the path grows, so that a bad placement leaves path and level consistent.
    const std::uint32_t child = c.context_index;
    if (child >= contexts.size() || !contexts[child]) return false;
    contextPath.push_back(c._index);
    current = contexts[child].get();
    takeCamera();
    contextChanged();
    return true;
}

// Returns false at the root, where the path is empty. Otherwise it drops the last entry and walks
// the rest from the root: a path of {4, 2} becomes {4}, and the level shown is the context that
// component 4 of the root refers to.
bool Workspace::leaveGroup() {
    storeCamera();
    if (contextPath.empty()) return false;
    contextPath.pop_back();
    Context* above = resolveContextPath();
    if (above == nullptr) {
        // The placement above was removed meanwhile: the root is the one level certain to exist.
        contextPath.clear();
        if (contexts.empty() || !contexts[0]) return false;
        above = contexts[0].get();
    }
    current = above;
    takeCamera();
    contextChanged();
    return true;
}

// An empty path yields the root context. Any stale entry, such as an index past the end or a
// component that is no longer a placement, gives nullptr.
Context* Workspace::resolveContextPath() const {
    if (contexts.empty()) return nullptr;
    Context* at = contexts[0].get();
    for (const std::uint32_t a : contextPath) {
        // The null test catches an empty slot reached by the previous entry; one reached by the
        // last entry is returned as nullptr after the loop.
        if (at == nullptr || a >= at->components.size()) return nullptr;
        const Component& c = at->components[a];
        if (!isPlacement(c) || c.context_index >= contexts.size()) return nullptr;
        at = contexts[c.context_index].get();
    }
    return at;
}

// Gives one name per level and stops at the first entry that no longer resolves, keeping the names
// found so far.
std::vector<std::string> Workspace::contextPathNames() const {
    std::vector<std::string> names;
    if (contexts.empty() || contextPath.empty() || !contexts[0]) return names;
    const Context* at = contexts[0].get();
    for (std::size_t level = 0; level < contextPath.size(); ++level) {
        const std::uint32_t a = contextPath[level];
        if (a >= at->components.size()) break;
        const Component& c = at->components[a];
        if (c.invalid() || c.context_index == InvalidIndex) break;
        // A missing definition adds an empty string, so that each name's position still matches
        // its level.
        names.push_back(c.group_index == InvalidIndex ? std::string() : group_defs.at(c.group_index).name);
        // The last entry needs only its name, so its own context is not looked up.
        if (level + 1 == contextPath.size() || c.context_index >= contexts.size() ||
            !contexts[c.context_index]) {
            break;
        }
        at = contexts[c.context_index].get();
    }
    return names;
}

std::uint32_t Workspace::componentAt(core::Vec2 p) const {
    Context& ctx = *current;
    ctx.spatial.update(ctx, ctx.revision);

    auto matches = [&](const Component& c) {
        if (c.invalid() || !ctx.isEditable(c)) return false;
        if (c.type == ComponentType::Group) {
            if (c.group_index == InvalidIndex) return false; // no definition, no box
            const GroupDef& def = group_defs.at(c.group_index);
            // The extents are distances from the position in grid units, edges included: with unit
            // 10, x1 = 3, x2 = 5 and the group at x = 100, the box spans 70 to 150.
            return p.x >= c.pos.x - def.x1 * unit && p.x <= c.pos.x + def.x2 * unit &&
                   p.y >= c.pos.y - def.y1 * unit && p.y <= c.pos.y + def.y2 * unit;
        }
        const ComponentShape& shape = componentTable.shape(c.type, c.transfo);
        // Position minus point: the shape box is tested point-mirrored about the component.
        const float qx = (c.pos.x - p.x) / unit;
        const float qy = (c.pos.y - p.y) / unit;
        // With unit 10, a shape box from -1 to 3 and the component at x = 100, points from 70 to
        // 110 match.
        return qx >= shape.boxMin.x && qx <= shape.boxMax.x && qy >= shape.boxMin.y && qy <= shape.boxMax.y;
    };

    const auto count = static_cast<std::uint32_t>(ctx.components.size());
    if (!ctx.spatial.hasComponentGrid()) {
        // Ascending order makes the first match the lowest index, the same answer the grid branch
        // gives.
        for (std::uint32_t k = 0; k < count; ++k) {
            if (matches(ctx.components[k])) return k;
        }
        return InvalidIndex;
    }
    // Candidates come in cell order, with repeats: the lowest matching index wins.
    std::vector<std::uint32_t> candidates;
    ctx.spatial.queryComponents(candidates, p, p);
    std::uint32_t best = InvalidIndex;
    for (const std::uint32_t k : candidates) {
        // Testing k < best first spares repeats and higher indices the box test. It relies on
        // InvalidIndex being greater than every real index.
        if (k < best && k < count && matches(ctx.components[k])) best = k;
    }
    return best;
}

// A context may be placed several times; the path of its first instance is used, or an empty path
// when it has none.
void Workspace::showContext(Context* context) {
    if (context == nullptr) return;
    current = context;
    const Instances instances = enumerateInstances();
    const std::vector<std::uint32_t> rows = instances.ofContext(context->index);
    contextPath = rows.empty() ? std::vector<std::uint32_t>{} : instances.path(rows.front());
    contextChanged();
}

std::uint32_t Workspace::currentInstance() const {
    return enumerateInstances().find(contextPath);
}

} // namespace editor
