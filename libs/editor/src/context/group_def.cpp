// Group definitions and pins: the pin layout of a group's contents, rebuilding one placement's pins,
// bringing every placement of a definition up to date, and scaling a placement's box.
#include "editor/group_def.h"

#include "editor/workspace.h"

#include "checked_access.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace editor {

namespace {

struct Candidate {
    std::uint32_t component;
    core::Vec2 pos;
    bool out;
};

// Positions along a side of k pins, in half units: one pin in the middle, else 0.5, 1.0, 1.5, ...
float sidePosition(std::size_t i, std::size_t k) {
    if (k == 1) return 1.0f;
    if (k == 2) return i == 0 ? 0.5f : 1.5f;
    return 0.5f * static_cast<float>(i + 1);
}

// The extent towards the side that takes the larger half of count pins, and towards the other.
float lowExtent(std::size_t count) {
    return std::max(1.0f, 0.5f * static_cast<float>((count + 1) / 2));
}
float highExtent(std::size_t count) {
    return std::max(1.0f, 0.5f * static_cast<float>(count / 2) + 0.5f);
}

void movePins(Context& context, const Component& placement, const std::vector<IoEntry>& io) {
    for (std::size_t i = 0; i < io.size(); ++i) {
        Vertex& v = checkedAt(context.vertices, placement.connected[i], "group pin: vertex");
        v.pos = {placement.pos.x + io[i].x1, placement.pos.y + io[i].y1};
    }
}

// Removes a pin vertex whose placement let go of it, with its wires. A vertex another component still
// uses stays; so does one that a wire on a hidden or locked layer ends on, a wire vertex now, with its
// wires: the edit leaves that layer as it was.
void dropPinVertex(Context& context, std::uint32_t v) {
    Vertex& vertex = context.vertices[v];
    if (!vertex.component() && context.holdsUneditableWire(vertex)) {
        vertex.selected_component = false;
        return;
    }
    context.removeVertex(v);
}

// The definitions that placements name together with context k, ascending; free ones left out.
std::vector<std::uint32_t> definitionsShownBy(const Workspace& ws, std::uint32_t k) {
    std::vector<std::uint32_t> defs;
    for (const auto& slot : ws.contexts) {
        if (!slot) continue;
        for (const Component& c : slot->components) {
            if (c.invalid() || c.type != ComponentType::Group || c.context_index != k) continue;
            if (c.group_index >= ws.group_defs.size() || ws.group_defs[c.group_index].index == InvalidIndex)
                continue;
            defs.push_back(c.group_index);
        }
    }
    std::sort(defs.begin(), defs.end());
    defs.erase(std::unique(defs.begin(), defs.end()), defs.end());
    return defs;
}

// Some placement of definition d shows another context than k.
bool shownElsewhere(const Workspace& ws, std::uint32_t d, std::uint32_t k) {
    for (const auto& slot : ws.contexts) {
        if (!slot) continue;
        for (const Component& c : slot->components) {
            if (c.valid() && c.type == ComponentType::Group && c.group_index == d && c.context_index != k)
                return true;
        }
    }
    return false;
}

// The box and pins `def` should have for the ports among `components`; false when it has them.
// Pins whose port survives keep their geometry when nothing was added: a layout made in the group
// editor stays.
bool wantedPorts(const GroupDef& def, const std::vector<Component>& components, float unit,
                 GroupDef& wanted) {
    core::Vec2 low;
    core::Vec2 high;
    std::vector<IoEntry> io;
    layoutGroupIo(components, low, high, io, unit);
    const auto samePort = [](const IoEntry& a, const IoEntry& b) {
        return a.component == b.component && a.out == b.out;
    };
    if (std::equal(io.begin(), io.end(), def.io.begin(), def.io.end(), samePort)) return false;

    wanted = def;
    std::unordered_map<std::uint32_t, bool> ports; // component -> out
    for (const IoEntry& e : io) ports.emplace(e.component, e.out);
    std::vector<IoEntry> kept;
    for (const IoEntry& e : def.io) {
        const auto it = ports.find(e.component);
        if (it == ports.end() || it->second != e.out) continue;
        const bool twice = std::any_of(kept.begin(), kept.end(),
                                       [&e](const IoEntry& k) { return k.component == e.component; });
        if (!twice) kept.push_back(e);
    }
    if (kept.size() == io.size()) {
        wanted.io = std::move(kept);
        return true;
    }
    wanted.io = std::move(io);
    wanted.x1 = low.x;
    wanted.y1 = low.y;
    wanted.x2 = high.x;
    wanted.y2 = high.y;
    return true;
}

} // namespace

void layoutGroupIo(const std::vector<Component>& components, core::Vec2& low, core::Vec2& high,
                   std::vector<IoEntry>& io, float s) {
    constexpr std::uint8_t mirrored = 4;
    std::vector<Candidate> sides[4]; // left, top, right, bottom, as the orientation numbers them
    for (std::uint32_t i = 0; i < components.size(); ++i) {
        const Component& c = components[i];
        if (c.invalid()) continue;
        if (c.type != ComponentType::Input && c.type != ComponentType::Output &&
            c.type != ComponentType::IO) {
            continue;
        }
        if (c.transfo & mirrored) continue;
        sides[c.transfo & 3].push_back({i, c.pos, c.type == ComponentType::Output});
    }
    std::vector<Candidate>& left = sides[0];
    std::vector<Candidate>& top = sides[1];
    std::vector<Candidate>& right = sides[2];
    std::vector<Candidate>& bottom = sides[3];
    const auto byY = [](const Candidate& a, const Candidate& b) { return a.pos.y < b.pos.y; };
    const auto byX = [](const Candidate& a, const Candidate& b) { return a.pos.x < b.pos.x; };
    std::sort(left.begin(), left.end(), byY);
    std::sort(right.begin(), right.end(), byY);
    std::sort(top.begin(), top.end(), byX);
    std::sort(bottom.begin(), bottom.end(), byX);

    const std::size_t n = std::max(top.size(), bottom.size());
    const std::size_t m = std::max(left.size(), right.size());
    const float X1 = lowExtent(n);
    const float X2 = highExtent(n);
    const float Y1 = lowExtent(m);
    const float Y2 = highExtent(m);
    low = {X1, Y1};
    high = {X2, Y2};

    io.clear();
    const auto emit = [&](const std::vector<Candidate>& side, auto geometry) {
        for (std::size_t i = 0; i < side.size(); ++i) {
            IoEntry e;
            e.component = side[i].component;
            e.pos = sidePosition(i, side.size());
            e.out = side[i].out;
            geometry(e);
            io.push_back(e);
        }
    };
    emit(left, [&](IoEntry& e) {
        e.x1 = -(X1 + 0.5f) * s;
        e.x2 = -X1 * s;
        e.y1 = e.y2 = (e.pos - Y1) * s;
    });
    emit(right, [&](IoEntry& e) {
        e.x1 = (X2 + 0.5f) * s;
        e.x2 = X2 * s;
        e.y1 = e.y2 = (e.pos - Y1) * s;
    });
    emit(top, [&](IoEntry& e) {
        e.x1 = e.x2 = (e.pos - X1) * s;
        e.y1 = -(Y1 + 0.5f) * s;
        e.y2 = -Y1 * s;
    });
    emit(bottom, [&](IoEntry& e) {
        e.x1 = e.x2 = (e.pos - X1) * s;
        e.y1 = (Y2 + 0.5f) * s;
        e.y2 = Y2 * s;
    });
    std::sort(io.begin(), io.end(),
              [](const IoEntry& a, const IoEntry& b) { return a.component < b.component; });
}

bool Workspace::generateGroupIo(std::uint32_t c, core::Vec2& low, core::Vec2& high,
                                std::vector<IoEntry>& io) {
    if (!current || c >= current->components.size()) return false;
    const Component& placement = current->components[c];
    if (placement.group_index == InvalidIndex || placement.context_index == InvalidIndex) return false;
    if (placement.context_index >= contexts.size() || !contexts[placement.context_index]) return false;
    const GroupDef& def = checkedAt(group_defs, placement.group_index, "generateGroupIo: group definition");
    low = {def.x1, def.y1};
    high = {def.x2, def.y2};
    layoutGroupIo(contexts[placement.context_index]->components, low, high, io, unit);
    return true;
}

bool Workspace::rebuildGroupIo(Context& context, std::uint32_t c) {
    Component& placement = checkedAt(context.components, c, "rebuildGroupIo: component");
    if (placement.group_index == InvalidIndex) return false;
    const Context* contents = checkedAt(contexts, placement.context_index, "rebuildGroupIo: context").get();
    if (!contents) return false;
    GroupDef& def = checkedAt(group_defs, placement.group_index, "rebuildGroupIo: group definition");

    core::Vec2 low;
    core::Vec2 high;
    layoutGroupIo(contents->components, low, high, def.io, unit);
    def.x1 = low.x;
    def.y1 = low.y;
    def.x2 = high.x;
    def.y2 = high.y;

    const NodeRef ref{c, ComponentType::Group};
    for (const std::uint32_t v : placement.connected) {
        checkedAt(context.vertices, v, "rebuildGroupIo: pin vertex").removeReference(ref);
        dropPinVertex(context, v);
    }
    placement.connected.clear();
    for (const IoEntry& e : def.io) {
        const std::uint32_t v = context.addVertex();
        placement.connected.push_back(v);
        Vertex& vertex = context.vertices[v];
        vertex.connected.push_back(ref);
        vertex.pos = {placement.pos.x + e.x1, placement.pos.y + e.y1};
    }
    return true;
}

std::uint32_t Workspace::syncPlacementPins(std::uint32_t d, const std::vector<IoEntry>& io) {
    if (d >= group_defs.size()) return 0;
    // The new list is stored first and read from the definition, so io may be the definition's own.
    std::vector<IoEntry> old = group_defs[d].io;
    group_defs[d].io = io;
    const std::vector<IoEntry>& pins = group_defs[d].io;

    std::unordered_map<std::uint32_t, std::size_t> oldPosition; // component -> first position in old
    for (std::size_t j = 0; j < old.size(); ++j) {
        if (old[j].component != InvalidIndex) oldPosition.emplace(old[j].component, j);
    }

    std::uint32_t count = 0;
    std::vector<std::uint32_t> next;
    std::vector<bool> taken;
    for (const auto& slot : contexts) {
        if (!slot) continue;
        Context& context = *slot;
        bool touched = false;
        for (std::uint32_t n = 0; n < context.components.size(); ++n) {
            {
                const Component& c = context.components[n];
                if (c.invalid() || c.type != ComponentType::Group || c.group_index != d) continue;
            }
            const std::vector<std::uint32_t> previous = context.components[n].connected;
            const NodeRef ref{n, ComponentType::Group};
            next.assign(pins.size(), InvalidIndex);
            taken.assign(previous.size(), false);
            const auto live = [&](std::uint32_t v) {
                return v < context.vertices.size() && context.vertices[v].valid();
            };
            // Old vertices are kept only when the old pins were this placement's pins.
            if (old.size() == previous.size()) {
                for (std::size_t i = 0; i < pins.size(); ++i) {
                    const auto found = oldPosition.find(pins[i].component);
                    if (found == oldPosition.end()) continue;
                    const std::size_t f = found->second;
                    if (taken[f] || !live(previous[f])) continue;
                    next[i] = previous[f];
                    taken[f] = true;
                }
            }
            for (std::size_t j = 0; j < previous.size(); ++j) {
                if (taken[j] || !live(previous[j])) continue;
                context.vertices[previous[j]].removeReference(ref);
                dropPinVertex(context, previous[j]);
            }
            for (std::uint32_t& v : next) {
                if (v != InvalidIndex) continue;
                v = context.addVertex();
                context.vertices[v].connected.push_back(ref);
                // A new pin of a selected placement is marked as every other pin of it.
                context.vertices[v].selected_component = context.components[n].selected;
            }
            Component& placement = context.components[n];
            placement.connected = next;
            movePins(context, placement, pins);
            touched = true;
            ++count;
        }
        // Kept vertices moved without a revision rise.
        if (touched) context.spatial.invalidate();
    }
    return count;
}

std::uint32_t Workspace::repositionPlacementPins(std::uint32_t d) {
    if (d >= group_defs.size()) return 0;
    const std::vector<IoEntry>& io = group_defs[d].io;
    std::uint32_t count = 0;
    for (const auto& slot : contexts) {
        if (!slot) continue;
        Context& context = *slot;
        bool touched = false;
        for (const Component& c : context.components) {
            if (c.invalid() || c.type != ComponentType::Group || c.group_index != d) continue;
            if (c.connected.size() != io.size()) continue;
            movePins(context, c, io);
            touched = true;
            ++count;
        }
        if (touched) context.spatial.invalidate();
    }
    return count;
}

void Workspace::scaleGroupPlacement(std::uint32_t c, core::Vec2 factor) {
    Context& context = *current;
    const Component& placement = checkedAt(context.components, c, "scaleGroupPlacement: component");
    const std::uint32_t d = placement.group_index;
    GroupDef& def = checkedAt(group_defs, d, "scaleGroupPlacement: group definition");
    if (placement.connected.size() != def.io.size()) return;

    def.x1 *= factor.x;
    def.x2 *= factor.x;
    def.y1 *= factor.y;
    def.y2 *= factor.y;
    for (std::size_t i = 0; i < def.io.size(); ++i) {
        IoEntry& e = def.io[i];
        const float dx = e.x1 - e.x2;
        const float dy = e.y1 - e.y2;
        // A signed comparison: left and bottom pins take fy, right and top pins fx. Nothing reads
        // `pos` for geometry.
        e.pos *= dx > dy ? factor.x : factor.y;
        e.x2 *= factor.x;
        e.y2 *= factor.y;
        e.x1 = e.x2 + dx;
        e.y1 = e.y2 + dy;
        Vertex& v = checkedAt(context.vertices, placement.connected[i], "scaleGroupPlacement: pin vertex");
        v.pos = {placement.pos.x + e.x1, placement.pos.y + e.y1};
    }
    context.spatial.invalidate();
    repositionPlacementPins(d);
}

bool Workspace::groupPortsChanged(std::uint32_t k) const {
    // A level without a parent (the root) is nobody's contents: no walk over the placements.
    if (k >= contexts.size() || !contexts[k] || contexts[k]->parent == InvalidIndex) return false;
    const std::vector<Component>& components = contexts[k]->components;
    GroupDef wanted;
    for (const std::uint32_t d : definitionsShownBy(*this, k))
        if (wantedPorts(group_defs[d], components, unit, wanted)) return true;
    return false;
}

std::uint32_t Workspace::syncGroupPorts(std::uint32_t k) {
    if (k >= contexts.size() || !contexts[k] || contexts[k]->parent == InvalidIndex) return 0;
    std::uint32_t changed = 0;
    GroupDef wanted;
    for (std::uint32_t d : definitionsShownBy(*this, k)) {
        if (!wantedPorts(group_defs[d], contexts[k]->components, unit, wanted)) continue;
        // Contents copied with their nested placements share those placements' definitions: the
        // placements that show k take a definition of their own, the others keep d as it was.
        if (shownElsewhere(*this, d, k)) {
            const std::uint32_t own = addGroupDef();
            GroupDef copy = group_defs[d];
            // As a cloned cell: a generated picture belongs to one definition, a library icon is shared.
            if (copy.thumb_lib != 1) {
                copy.thumb_lib = 0;
                copy.thumb = InvalidIndex;
            }
            copy.index = own;
            group_defs[own] = std::move(copy);
            for (const auto& slot : contexts) {
                if (!slot) continue;
                for (Component& c : slot->components) {
                    if (c.valid() && c.type == ComponentType::Group && c.group_index == d &&
                        c.context_index == k)
                        c.group_index = own;
                }
            }
            d = own;
        }
        GroupDef& def = group_defs[d];
        def.x1 = wanted.x1;
        def.y1 = wanted.y1;
        def.x2 = wanted.x2;
        def.y2 = wanted.y2;
        syncPlacementPins(d, wanted.io);
        ++changed;
    }
    return changed;
}

} // namespace editor
