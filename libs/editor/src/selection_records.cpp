// The selection records: the flag snapshot of a context, "select all" / "select none", and the
// records of listed vertices and components.
#include "editor/selection_records.h"

#include "editor/document.h"

#include "memory_estimate.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace editor {

namespace {

// Makes the context of the change current again; null, and the view left alone, when its slot is
// empty now.
Context* returnTo(Workspace& ws, std::uint32_t index, const std::vector<std::uint32_t>& path) {
    if (index >= ws.contexts.size() || !ws.contexts[index]) return nullptr;
    ws.setCurrentContext(index, path);
    return ws.contexts[index].get();
}

std::uint8_t flagAt(const std::vector<std::uint8_t>& flags, std::uint32_t i) {
    return i < flags.size() ? flags[i] : 0;
}

} // namespace

SelectionSnapshot snapshotSelection(const Context& context) {
    SelectionSnapshot s;
    s.vertexSelected.reserve(context.vertices.size());
    s.vertexComponentSelected.reserve(context.vertices.size());
    s.componentSelected.reserve(context.components.size());
    for (const Vertex& v : context.vertices) {
        s.vertexSelected.push_back(v.selected ? 1 : 0);
        s.vertexComponentSelected.push_back(v.selected_component ? 1 : 0);
    }
    for (const Component& c : context.components) s.componentSelected.push_back(c.selected ? 1 : 0);
    return s;
}

// --- RecordSelectAll -------------------------------------------------------------------------------

RecordSelectAll::RecordSelectAll(bool select_) : select(select_) {}

void RecordSelectAll::capture(Document& document) {
    Workspace& ws = document;
    contextIndex = ws.current->index;
    contextPath = ws.contextPath;
    selectedVertices.clear();
    selectedComponents.clear();
    somethingToSelect = false;
    const Context& ctx = *ws.current;
    for (const Vertex& v : ctx.vertices) {
        if (v.invalid()) continue;
        if (v.selected) {
            selectedVertices.push_back(v._index);
        } else if (!v.component() && ws.isEditable(ctx, v)) {
            // Only what select all would take counts: an element on a locked or hidden layer stays.
            somethingToSelect = true;
        }
    }
    for (const Component& c : ctx.components) {
        if (c.invalid()) continue;
        if (c.selected) {
            selectedComponents.push_back(c._index);
        } else if (ws.isEditable(c)) {
            somethingToSelect = true;
        }
    }
}

void RecordSelectAll::undo(Document& document) {
    Context* ctx = returnTo(document, contextIndex, contextPath);
    if (ctx == nullptr) return;
    ctx->verticesSelectAll(false);
    ctx->componentsSelectAll(false);
    for (const std::uint32_t v : selectedVertices) {
        if (v < ctx->vertices.size()) ctx->vertices[v].selected = true;
    }
    for (const std::uint32_t k : selectedComponents) {
        if (k >= ctx->components.size()) continue;
        Component& c = ctx->components[k];
        c.selected = true;
        for (const std::uint32_t pin : c.connected) {
            if (pin < ctx->vertices.size()) ctx->vertices[pin].selected_component = true;
        }
    }
    ctx->bumpRevision();
}

void RecordSelectAll::redo(Document& document) {
    Context* ctx = returnTo(document, contextIndex, contextPath);
    if (ctx == nullptr) return;
    ctx->verticesSelectAll(select);
    ctx->componentsSelectAll(select);
    ctx->bumpRevision();
}

std::string RecordSelectAll::name() const {
    return select ? "select all" : "select none";
}

bool RecordSelectAll::isEmpty() const {
    if (select) return !somethingToSelect;
    return selectedVertices.empty() && selectedComponents.empty();
}

std::uint64_t RecordSelectAll::memorySize() const {
    return sizeof(RecordSelectAll) + memory::vectorBytes(selectedVertices) +
           memory::vectorBytes(selectedComponents) + memory::vectorBytes(contextPath);
}

// --- RecordSelection -------------------------------------------------------------------------------

RecordSelection::RecordSelection(std::vector<std::uint32_t> vertices_, std::vector<std::uint32_t> components_,
                                 std::uint32_t mode_)
    : vertices(std::move(vertices_)), components(std::move(components_)), mode(mode_) {}

RecordSelection::RecordSelection(std::vector<std::uint32_t> vertices_, std::vector<std::uint32_t> components_,
                                 std::uint32_t mode_, SelectionSnapshot before_)
    : vertices(std::move(vertices_)), components(std::move(components_)), mode(mode_),
      before(std::move(before_)), hasBefore(true) {}

void RecordSelection::capture(Document& document) {
    Workspace& ws = document;
    contextIndex = ws.current->index;
    contextPath = ws.contextPath;
    const Context& ctx = *ws.current;

    prevVertexSelected.clear();
    for (const std::uint32_t v : vertices) {
        std::uint8_t flag = 0;
        if (hasBefore) {
            flag = flagAt(before.vertexSelected, v);
        } else if (v < ctx.vertices.size()) {
            flag = ctx.vertices[v].selected ? 1 : 0;
        }
        prevVertexSelected.push_back(flag);
    }

    prevComponentSelected.clear();
    prevPinFlags.clear();
    for (const std::uint32_t k : components) {
        if (k >= ctx.components.size()) {
            prevComponentSelected.push_back(0);
            continue;
        }
        const Component& c = ctx.components[k];
        prevComponentSelected.push_back(hasBefore ? flagAt(before.componentSelected, k)
                                                  : (c.selected ? 1 : 0));
        for (const std::uint32_t pin : c.connected) {
            if (pin >= ctx.vertices.size()) continue;
            const std::uint8_t flag = hasBefore ? flagAt(before.vertexComponentSelected, pin)
                                                : (ctx.vertices[pin].selected_component ? 1 : 0);
            prevPinFlags.push_back({pin, flag});
        }
    }

    if (vertices.empty() && components.empty()) {
        empty = true;
    } else if (mode == Toggle) {
        empty = false;
    } else {
        // Redo would change nothing when every saved flag already has the target value.
        const bool target = mode != Deselect;
        auto atTarget = [target](std::uint8_t flag) { return (flag != 0) == target; };
        empty = std::all_of(prevVertexSelected.begin(), prevVertexSelected.end(), atTarget) &&
                std::all_of(prevComponentSelected.begin(), prevComponentSelected.end(), atTarget) &&
                std::all_of(prevPinFlags.begin(), prevPinFlags.end(),
                            [&](const PinFlag& p) { return atTarget(p.flag); });
    }

    before = SelectionSnapshot{};
    hasBefore = false;
}

void RecordSelection::undo(Document& document) {
    Context* ctx = returnTo(document, contextIndex, contextPath);
    if (ctx == nullptr) return;
    for (std::size_t i = 0; i < vertices.size() && i < prevVertexSelected.size(); ++i) {
        if (vertices[i] < ctx->vertices.size())
            ctx->vertices[vertices[i]].selected = prevVertexSelected[i] != 0;
    }
    for (std::size_t i = 0; i < components.size() && i < prevComponentSelected.size(); ++i) {
        if (components[i] < ctx->components.size()) {
            ctx->components[components[i]].selected = prevComponentSelected[i] != 0;
        }
    }
    for (const PinFlag& p : prevPinFlags) {
        if (p.vertex < ctx->vertices.size()) ctx->vertices[p.vertex].selected_component = p.flag != 0;
    }
    ctx->bumpRevision();
}

void RecordSelection::redo(Document& document) {
    Context* ctx = returnTo(document, contextIndex, contextPath);
    if (ctx == nullptr) return;
    const bool toggle = mode == Toggle;
    const bool select = mode != Deselect;
    for (const std::uint32_t i : vertices) {
        if (i >= ctx->vertices.size()) continue;
        Vertex& v = ctx->vertices[i];
        ctx->selectVertex(v, toggle ? !v.selected : select);
    }
    for (const std::uint32_t i : components) {
        if (i >= ctx->components.size()) continue;
        Component& c = ctx->components[i];
        ctx->selectComponent(c, toggle ? !c.selected : select);
    }
    ctx->bumpRevision();
}

std::string RecordSelection::name() const {
    if (mode == Deselect) return "deselect";
    if (mode == Toggle) return "toggle selection";
    return "select";
}

std::uint64_t RecordSelection::memorySize() const {
    return sizeof(RecordSelection) + memory::vectorBytes(vertices) + memory::vectorBytes(components) +
           memory::vectorBytes(prevVertexSelected) + memory::vectorBytes(prevComponentSelected) +
           memory::vectorBytes(prevPinFlags) + memory::vectorBytes(before.vertexSelected) +
           memory::vectorBytes(before.vertexComponentSelected) +
           memory::vectorBytes(before.componentSelected) + memory::vectorBytes(contextPath);
}

void History::recordSelect(const std::vector<std::uint32_t>& vertices,
                           const std::vector<std::uint32_t>& components) {
    // Nothing to build when no step could be taken.
    if (disabled || open) return;
    pushSelection(std::make_unique<RecordSelection>(vertices, components, RecordSelection::Select));
}

} // namespace editor
