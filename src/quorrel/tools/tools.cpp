// The tool base and its queries, the input aids, and the edit operations and image
// placement as far as the editor's frame needs them.
#include "tools.h"

#include "editor.h"

#include "editor/selection_records.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace editor {

ToolBase::ToolBase(Editor& editor)
    : editor(&editor), leftHeldAtCreation(editor.input->mouseDown(0)),
      rightHeldAtCreation(editor.input->mouseDown(1)) {}

ToolBase::~ToolBase() = default;

void ToolBase::verticesSelectAll(bool select) {
    editor->current->verticesSelectAll(select);
}

void ToolBase::verticesToggleSelection() {
    editor->current->verticesToggleSelection();
}

void ToolBase::componentsSelectAll(bool select) {
    editor->current->componentsSelectAll(select);
}

void ToolBase::componentsToggleSelection() {
    editor->current->componentsToggleSelection();
}

std::uint32_t ToolBase::wireVertexUnderCursor() const {
    const Vertex* v = editor->pickVertex(editor->cursor_pos, hitRadius);
    if (v == nullptr) return InvalidIndex;
    const bool wiresOnly = std::all_of(v->connected.begin(), v->connected.end(),
                                       [](const NodeRef& r) { return r.type == ComponentType::Wire; });
    return wiresOnly ? v->_index : InvalidIndex;
}

std::uint32_t ToolBase::componentUnderCursor() const {
    try {
        return editor->componentAt(editor->cursor_pos);
    } catch (const std::exception&) {
        // A component the lookup cannot measure (a bad type or definition index) is under nothing.
        return InvalidIndex;
    }
}

std::string layerDisplayName(const Document& document, std::uint32_t layer) {
    const std::string& name = document.traceLayer(layer).name;
    if (!name.empty()) return name;
    return "layer " + std::to_string(static_cast<std::uint64_t>(layer) + 1);
}

void recordSelectionChange(Editor& editor, const SelectionSnapshot& before) {
    if (editor.current == nullptr) return;
    const Context& ctx = *editor.current;
    const auto was = [](const std::vector<std::uint8_t>& flags, std::size_t i) {
        return i < flags.size() && flags[i] != 0;
    };
    std::vector<std::uint32_t> gainedVertices;
    std::vector<std::uint32_t> lostVertices;
    for (std::uint32_t i = 0; i < ctx.vertices.size(); ++i) {
        const Vertex& v = ctx.vertices[i];
        if (v.invalid() || v.selected == was(before.vertexSelected, i)) continue;
        (v.selected ? gainedVertices : lostVertices).push_back(i);
    }
    std::vector<std::uint32_t> gainedComponents;
    std::vector<std::uint32_t> lostComponents;
    for (std::uint32_t i = 0; i < ctx.components.size(); ++i) {
        const Component& c = ctx.components[i];
        if (c.invalid()) continue;
        if (c.selected != was(before.componentSelected, i)) {
            (c.selected ? gainedComponents : lostComponents).push_back(i);
            continue;
        }
        // Selected again: selecting wrote the pins' flags, which may have been clear.
        if (!c.selected) continue;
        const bool pinsGained = std::any_of(c.connected.begin(), c.connected.end(), [&](std::uint32_t pin) {
            return pin < ctx.vertices.size() && ctx.vertices[pin].selected_component &&
                   !was(before.vertexComponentSelected, pin);
        });
        if (pinsGained) gainedComponents.push_back(i);
    }
    History& history = editor.history;
    const bool gained = !gainedVertices.empty() || !gainedComponents.empty();
    const bool lost = !lostVertices.empty() || !lostComponents.empty();
    if (gained) {
        history.pushSelection(std::make_unique<RecordSelection>(
            std::move(gainedVertices), std::move(gainedComponents), RecordSelection::Select, before));
    }
    if (lost) {
        history.pushSelection(std::make_unique<RecordSelection>(
            std::move(lostVertices), std::move(lostComponents), RecordSelection::Deselect, before));
    }
    // Without steps of their own, the last two steps may be earlier, separate changes.
    if (gained && lost && !history.disabled && !history.open) history.mergeSelectionSteps();
}

int KeyRepeat::update(bool held, double now, double initialDelay, double rate) {
    if (!held) {
        active = false;
        return 0;
    }
    if (!active) {
        active = true;
        nextTime = now + initialDelay;
        return 1;
    }
    if (!(rate > 0.0) || now < nextTime) return 0;
    const double interval = 1.0 / rate;
    const double first = nextTime;
    int due = 0;
    while (due < maxRepeatsPerCall && now >= first + due * interval) ++due;
    nextTime = first + due * interval;
    // More were due than one call reports: the backlog is dropped, not caught up later.
    if (now >= nextTime) nextTime = now + interval;
    return due;
}

bool DoubleClickDetector::click(core::Vec2 position, double time) {
    if (armed && time - lastTime <= maxInterval &&
        core::distanceSquared(position, lastPosition) <= maxDistanceSquared) {
        // The pair is complete; the stored click stays, so only a fresh first click arms again.
        armed = false;
        return true;
    }
    lastPosition = position;
    lastTime = time;
    armed = true;
    return false;
}

} // namespace editor
