// The tool base, the key repeat, and the edit operations and image placement as far as the editor's
// frame needs them.
#include "tools.h"

#include "editor.h"

namespace editor {

ToolBase::ToolBase(Editor& editor)
    : editor(&editor), leftHeldAtCreation(editor.input->mouseDown(0)),
      rightHeldAtCreation(editor.input->mouseDown(1)) {}

ToolBase::~ToolBase() = default;

void EditOps::update() {}

void EditOps::reset() {
    state = 0;
    constraint = 0;
    commitMode = 0;
    movedVertices.clear();
    movedComponents.clear();
}

void EditOps::beginMove(int newConstraint, int newCommitMode) {
    constraint = newConstraint;
    commitMode = newCommitMode;
}

void EditOps::drawAxisGuide() {}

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

} // namespace editor
