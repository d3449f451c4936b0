// The tool base and its queries, the input aids, and the edit operations and image
// placement as far as the editor's frame needs them.
#include "tools.h"

#include "editor.h"

#include <algorithm>
#include <exception>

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
