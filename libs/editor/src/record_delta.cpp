// The drawing's undo record: the equality that finds changes, capture, the difference taken at finish,
// and undo and redo of both scopes.
#include "editor/record_delta.h"

#include "editor/document.h"

#include "memory_estimate.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace editor {

namespace {

template <typename T>
bool sameSlots(const std::vector<T>& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const T& x, const T& y) { return historyEqual(x, y); });
}

bool sameIo(const IoEntry& a, const IoEntry& b) {
    return a.component == b.component && a.pos == b.pos && a.out == b.out && a.x1 == b.x1 && a.y1 == b.y1 &&
           a.x2 == b.x2 && a.y2 == b.y2;
}

// Walks every slot present on either side and records those that differ, moving the before side out
// of `before` (its copy is released afterwards anyway).
template <typename T, typename Change>
void diffSlots(std::vector<T>& before, const std::vector<T>& after, std::vector<Change>& out) {
    const std::size_t count = std::max(before.size(), after.size());
    for (std::size_t i = 0; i < count; ++i) {
        const bool hasBefore = i < before.size();
        const bool hasAfter = i < after.size();
        if (hasBefore && hasAfter && historyEqual(before[i], after[i])) continue;
        Change& change = out.emplace_back();
        change.index = static_cast<std::uint32_t>(i);
        change.hasBefore = hasBefore;
        change.hasAfter = hasAfter;
        if (hasBefore) change.before = std::move(before[i]);
        if (hasAfter) change.after = after[i];
    }
    // The record lives on in the history: no spare capacity.
    out.shrink_to_fit();
}

// Resizes the vector to the side's count (new slots default, surplus destroyed), then writes that
// side's value into every recorded slot that exists on it.
template <typename T, typename Change>
void restoreSlots(std::vector<T>& items, std::uint64_t count, const std::vector<Change>& changes,
                  bool before) {
    items.resize(static_cast<std::size_t>(count));
    for (const Change& change : changes) {
        if (change.index >= items.size()) continue;
        if (before && change.hasBefore) items[change.index] = change.before;
        if (!before && change.hasAfter) items[change.index] = change.after;
    }
}

// Gives every layer not yet known to the history its serial, unique in the process.
void nameLayers(std::vector<TraceLayer>& layers) {
    static std::uint64_t lastSerial = 0;
    for (TraceLayer& layer : layers)
        if (layer.serial == 0) layer.serial = ++lastSerial;
}

// A slot as freeing leaves it (and as a file's gaps read).
bool freeDefinition(const GroupDef& def) {
    return def.index == InvalidIndex && historyEqual(def, GroupDef{});
}

template <typename T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

std::uint64_t ownBytes(const VertexChange& c) {
    return memory::ownBytes(c.before) + memory::ownBytes(c.after);
}
std::uint64_t ownBytes(const SegmentChange&) {
    return 0;
}
std::uint64_t ownBytes(const ComponentChange& c) {
    return memory::ownBytes(c.before) + memory::ownBytes(c.after);
}
std::uint64_t ownBytes(const ContextSnapshot& s) {
    return memory::deepBytes(s.vertices) + memory::deepBytes(s.segments) + memory::deepBytes(s.components);
}
std::uint64_t ownBytes(const ContextChange& c) {
    return ownBytes(c.snapshot);
}

template <typename T>
std::uint64_t listBytes(const std::vector<T>& v) {
    std::uint64_t sum = memory::vectorBytes(v);
    for (const T& item : v) sum += ownBytes(item);
    return sum;
}

} // namespace

bool historyEqual(const Vertex& a, const Vertex& b) {
    return a.pos == b.pos && a.connected == b.connected && a.name == b.name && a.via == b.via &&
           a.selected == b.selected && a.selected_component == b.selected_component && a._index == b._index;
}

bool historyEqual(const Segment& a, const Segment& b) {
    return a.a == b.a && a.b == b.b && a.color_index == b.color_index && a.layer == b.layer &&
           a._index == b._index;
}

bool historyEqual(const Component& a, const Component& b) {
    return a.pos == b.pos && a.type == b.type && a.transfo == b.transfo && a.color_index == b.color_index &&
           a.source_pin == b.source_pin && a.layer == b.layer && a.connected == b.connected &&
           a.name == b.name && a.selected == b.selected && a.group_index == b.group_index &&
           a.context_index == b.context_index && a._index == b._index;
}

bool historyEqual(const GroupDef& a, const GroupDef& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 &&
           std::equal(a.io.begin(), a.io.end(), b.io.begin(), b.io.end(), sameIo) && a.name == b.name &&
           a.thumb_lib == b.thumb_lib && a.thumb == b.thumb && a.color == b.color && a.index == b.index;
}

bool historyEqual(const TraceLayer& a, const TraceLayer& b) {
    return a.name == b.name && a.color == b.color && a.id == b.id;
}

ContextSnapshot snapshotContext(const Context* context) {
    if (context == nullptr) return {};
    return {true, context->parent, context->vertices, context->segments, context->components};
}

bool historyEqual(const ContextSnapshot& a, const ContextSnapshot& b) {
    if (a.exists != b.exists || a.parent != b.parent) return false;
    if (!a.exists) return true;
    return sameSlots(a.vertices, b.vertices) && sameSlots(a.segments, b.segments) &&
           sameSlots(a.components, b.components);
}

bool historyEqual(const ContextSnapshot& a, const Context* b) {
    const bool exists = b != nullptr;
    const std::uint32_t parent = exists ? b->parent : InvalidIndex;
    if (a.exists != exists || a.parent != parent) return false;
    if (!exists) return true;
    return sameSlots(a.vertices, b->vertices) && sameSlots(a.segments, b->segments) &&
           sameSlots(a.components, b->components);
}

RecordDelta::RecordDelta(std::string name, std::uint32_t scope_)
    : recordName(std::move(name)), scope(scope_), bytes_(measure()) {}

void RecordDelta::capture(Document& document) {
    Workspace& ws = document;
    contextIndex = ws.current ? ws.current->index : InvalidIndex;
    contextPath = ws.contextPath;
    if (scope == 0) {
        if (ws.current) {
            beforeVertices = ws.current->vertices;
            beforeSegments = ws.current->segments;
            beforeComponents = ws.current->components;
        }
    } else {
        // Only the live slots: a file may name a level far past the others, and the null slots
        // between would cost a snapshot each on every edit.
        snapshot.clear();
        contextCountBefore = ws.contexts.size();
        for (std::size_t i = 0; i < ws.contexts.size(); ++i) {
            if (ws.contexts[i])
                snapshot.push_back({static_cast<std::uint32_t>(i), snapshotContext(ws.contexts[i].get())});
        }
        // Only the slots that are not free: a file may name a definition far past the others.
        groupDefCountBefore = ws.group_defs.size();
        groupDefSlots.clear();
        groupDefsBefore.clear();
        for (std::size_t i = 0; i < ws.group_defs.size(); ++i) {
            if (freeDefinition(ws.group_defs[i])) continue;
            groupDefSlots.push_back(static_cast<std::uint32_t>(i));
            groupDefsBefore.push_back(ws.group_defs[i]);
        }
        nameLayers(ws.trace_layers);
        traceLayersBefore = ws.trace_layers;
    }
    captured = true;
}

void RecordDelta::finish(Document& document) {
    if (!captured) return;
    Workspace& ws = document;
    if (scope == 0) {
        finishContext(ws);
    } else {
        finishWorkspace(ws);
    }
    captured = false;
    bytes_ = measure();
    changesSaved_ = savedChange();
}

void RecordDelta::finishContext(Workspace& ws) {
    const bool alive = contextIndex < ws.contexts.size() && ws.contexts[contextIndex];
    if (alive) {
        const Context& ctx = *ws.contexts[contextIndex];
        vertexCountBefore = beforeVertices.size();
        segmentCountBefore = beforeSegments.size();
        componentCountBefore = beforeComponents.size();
        vertexCountAfter = ctx.vertices.size();
        segmentCountAfter = ctx.segments.size();
        componentCountAfter = ctx.components.size();
        diffSlots(beforeVertices, ctx.vertices, vertexChanges);
        diffSlots(beforeSegments, ctx.segments, segmentChanges);
        diffSlots(beforeComponents, ctx.components, componentChanges);
    }
    release(beforeVertices);
    release(beforeSegments);
    release(beforeComponents);
}

void RecordDelta::finishWorkspace(Workspace& ws) {
    contextCountAfter = ws.contexts.size();
    const std::size_t count = std::max<std::size_t>(contextCountBefore, ws.contexts.size());
    std::size_t next = 0; // the next live slot of the snapshot
    for (std::size_t i = 0; i < count; ++i) {
        const Context* now = i < ws.contexts.size() ? ws.contexts[i].get() : nullptr;
        ContextSnapshot was;
        if (next < snapshot.size() && snapshot[next].index == i) {
            // Compared against the live slot: only a changed context is copied.
            ContextSnapshot& then = snapshot[next++].snapshot;
            if (historyEqual(then, now)) continue;
            was = std::move(then);
        } else if (now == nullptr) {
            continue; // empty before and after
        }
        const auto index = static_cast<std::uint32_t>(i);
        contextsBefore.push_back({index, std::move(was)});
        contextsAfter.push_back({index, snapshotContext(now)});
    }
    contextsBefore.shrink_to_fit();
    contextsAfter.shrink_to_fit();
    release(snapshot);

    finishDefinitions(ws);
    nameLayers(ws.trace_layers);
    traceLayersChanged = !sameSlots(traceLayersBefore, ws.trace_layers);
    if (traceLayersChanged) {
        traceLayersAfter = ws.trace_layers;
    } else {
        release(traceLayersBefore);
    }
}

// The captured slots that are not free, and every slot now, give the changed slots: each with its
// definition before and after (a free one where the slot was free or absent).
void RecordDelta::finishDefinitions(Workspace& ws) {
    std::vector<std::uint32_t> slots;
    std::vector<GroupDef> before;
    std::vector<GroupDef> after;
    const std::size_t count = std::max<std::size_t>(groupDefCountBefore, ws.group_defs.size());
    const GroupDef free;
    std::size_t next = 0; // the next captured slot
    for (std::size_t i = 0; i < count; ++i) {
        const bool held = next < groupDefSlots.size() && groupDefSlots[next] == i;
        const GroupDef& was = held ? groupDefsBefore[next++] : free;
        const GroupDef& now = i < ws.group_defs.size() ? ws.group_defs[i] : free;
        if (historyEqual(was, now)) continue;
        slots.push_back(static_cast<std::uint32_t>(i));
        before.push_back(was);
        after.push_back(now);
    }
    groupDefCountAfter = ws.group_defs.size();
    groupDefsChanged = !slots.empty() || groupDefCountBefore != groupDefCountAfter;
    groupDefSlots = std::move(slots);
    groupDefsBefore = std::move(before);
    groupDefsAfter = std::move(after);
}

void RecordDelta::undo(Document& document) {
    if (scope == 0) {
        restoreContext(document, true);
    } else {
        apply(document, true);
    }
}

void RecordDelta::redo(Document& document) {
    if (scope == 0) {
        restoreContext(document, false);
    } else {
        apply(document, false);
    }
}

void RecordDelta::restoreContext(Workspace& ws, bool before) {
    // Another context now standing at the current place must not receive these slots.
    if (contextIndex >= ws.contexts.size() || !ws.contexts[contextIndex]) return;
    ws.setCurrentContext(contextIndex, contextPath);
    Context& ctx = *ws.contexts[contextIndex];
    restoreSlots(ctx.vertices, before ? vertexCountBefore : vertexCountAfter, vertexChanges, before);
    restoreSlots(ctx.segments, before ? segmentCountBefore : segmentCountAfter, segmentChanges, before);
    restoreSlots(ctx.components, before ? componentCountBefore : componentCountAfter, componentChanges,
                 before);
    ctx.bumpRevision();
}

void RecordDelta::apply(Document& document, bool before) {
    Workspace& ws = document;
    const std::vector<ContextChange>& changes = before ? contextsBefore : contextsAfter;
    const std::uint64_t count = before ? contextCountBefore : contextCountAfter;
    if (ws.contexts.size() < count) ws.contexts.resize(static_cast<std::size_t>(count));

    for (const ContextChange& change : changes) {
        if (change.index >= ws.contexts.size()) continue;
        std::unique_ptr<Context>& slot = ws.contexts[change.index];
        const ContextSnapshot& side = change.snapshot;
        if (!side.exists) {
            // The root is what every fallback lands in; no recorded state lacks it.
            if (change.index == 0 || !slot) continue;
            if (slot.get() == ws.current) {
                // Moved before the deletion, so no pointer to the deleted context survives even when
                // the context of the edit cannot be shown afterwards.
                ws.current = ws.contexts[0].get();
                ws.contextPath.clear();
            }
            slot.reset();
            continue;
        }
        if (!slot) slot = std::make_unique<Context>(ws, change.index, side.parent);
        slot->parent = side.parent;
        slot->vertices = side.vertices;
        slot->segments = side.segments;
        slot->components = side.components;
        slot->bumpRevision();
    }

    if (groupDefsChanged) {
        ws.group_defs.resize(static_cast<std::size_t>(before ? groupDefCountBefore : groupDefCountAfter));
        const std::vector<GroupDef>& side = before ? groupDefsBefore : groupDefsAfter;
        for (std::size_t i = 0; i < groupDefSlots.size(); ++i)
            if (groupDefSlots[i] < ws.group_defs.size()) ws.group_defs[groupDefSlots[i]] = side[i];
    }
    if (traceLayersChanged) {
        // Each layer keeps the flags it has now; one that is gone now comes back with its recorded flags.
        std::vector<TraceLayer> layers = before ? traceLayersBefore : traceLayersAfter;
        for (TraceLayer& layer : layers) {
            const auto now = std::find_if(ws.trace_layers.begin(), ws.trace_layers.end(),
                                          [&](const TraceLayer& l) { return l.serial == layer.serial; });
            if (now == ws.trace_layers.end()) continue;
            layer.visible = now->visible;
            layer.locked = now->locked;
        }
        ws.trace_layers = std::move(layers);
    }
    ws.setCurrentContext(contextIndex, contextPath);
}

namespace {

// The element as the file holds it: without its selection flags.
Vertex unselected(Vertex v) {
    v.selected = false;
    v.selected_component = false;
    return v;
}
Component unselected(Component c) {
    c.selected = false;
    return c;
}
Segment unselected(const Segment& s) {
    return s;
}

template <typename Change>
bool savedChanges(const std::vector<Change>& changes) {
    return std::any_of(changes.begin(), changes.end(), [](const Change& c) {
        return c.hasBefore != c.hasAfter || !historyEqual(unselected(c.before), unselected(c.after));
    });
}

template <typename T>
bool savedDifference(const std::vector<T>& a, const std::vector<T>& b) {
    return !std::equal(a.begin(), a.end(), b.begin(), b.end(),
                       [](const T& x, const T& y) { return historyEqual(unselected(x), unselected(y)); });
}

} // namespace

bool RecordDelta::savedChange() const {
    if (scope == 0) {
        return vertexCountBefore != vertexCountAfter || segmentCountBefore != segmentCountAfter ||
               componentCountBefore != componentCountAfter || savedChanges(vertexChanges) ||
               savedChanges(segmentChanges) || savedChanges(componentChanges);
    }
    if (groupDefsChanged || traceLayersChanged || contextCountBefore != contextCountAfter) return true;
    for (std::size_t i = 0; i < contextsBefore.size() && i < contextsAfter.size(); ++i) {
        const ContextSnapshot& a = contextsBefore[i].snapshot;
        const ContextSnapshot& b = contextsAfter[i].snapshot;
        if (a.exists != b.exists || a.parent != b.parent || savedDifference(a.vertices, b.vertices) ||
            savedDifference(a.segments, b.segments) || savedDifference(a.components, b.components))
            return true;
    }
    return false;
}

bool RecordDelta::isEmpty() const {
    if (scope == 0) {
        return vertexChanges.empty() && segmentChanges.empty() && componentChanges.empty() &&
               vertexCountBefore == vertexCountAfter && segmentCountBefore == segmentCountAfter &&
               componentCountBefore == componentCountAfter;
    }
    return contextsBefore.empty() && !groupDefsChanged && !traceLayersChanged &&
           contextCountBefore == contextCountAfter;
}

std::uint64_t RecordDelta::measure() const {
    return sizeof(RecordDelta) + listBytes(vertexChanges) + listBytes(segmentChanges) +
           listBytes(componentChanges) + memory::deepBytes(beforeVertices) +
           memory::deepBytes(beforeSegments) + memory::deepBytes(beforeComponents) +
           memory::stringBytes(recordName) + listBytes(contextsBefore) + listBytes(contextsAfter) +
           memory::deepBytes(groupDefsBefore) + memory::deepBytes(groupDefsAfter) +
           memory::vectorBytes(groupDefSlots) + memory::deepBytes(traceLayersBefore) +
           memory::deepBytes(traceLayersAfter) + listBytes(snapshot) + memory::vectorBytes(contextPath);
}

} // namespace editor
