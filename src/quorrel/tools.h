// The editor's tools as the editor's frame sees them: the tool kinds, the tool base with its virtual
// operations, the five tools, the edit operations, the reference-image placement and the key repeat.
//
// The editor only drives these through the operations below. The tools' own input handling and
// drawing, the moves of the edit operations and the interactive image placement are not here yet:
// their update and draw operations do nothing, so the editor's frame runs complete with idle tools.
//
// Contents
//   ToolKind, ToolBase                               the contract between the frame and the tool
//   ComponentTool, WireTool, ToolEditMode,
//   ToolSimulation, ToolLuaSim                       the five tools, answering their kind
//   EditOps                                          the edit operation in flight (0 none)
//   KeyRepeat                                        auto-repeat of a held key
#pragma once

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <vector>

namespace editor {

class Document;
class Editor;

enum class ToolKind : int { Component = 0, Wire = 1, EditMode = 2, Simulation = 3, LuaSim = 4 };

// The one current tool of the editor. Deleted through this base; the editor installs a successor
// before it deletes its predecessor, so a destructor sees the new tool current.
class ToolBase {
public:
    // Samples the left and right buttons: a press that began before the tool existed (the click that
    // switched tools) can be told apart.
    explicit ToolBase(Editor& editor);
    virtual ~ToolBase();
    ToolBase(const ToolBase&) = delete;
    ToolBase& operator=(const ToolBase&) = delete;

    virtual ToolKind kind() const = 0;
    // True: the editor deletes the tool after its update and returns to edit mode.
    virtual bool isFinished() const { return false; }
    // True: the editor ends its frame right after the tool's update.
    virtual bool isBusy() const { return false; }
    // False: the editor does not zoom with the wheel (the tool uses it).
    virtual bool allowsViewNavigation() const { return true; }
    virtual void update() = 0;
    // Called every drawn frame after the elements; leaves the renderer's primitive closed.
    virtual void drawOverlay() = 0;
    virtual void groupSelection() {}

    Editor* editor; // the owner, never changed
    bool leftHeldAtCreation = false;
    bool rightHeldAtCreation = false;
};

class ComponentTool : public ToolBase {
public:
    explicit ComponentTool(Editor& editor) : ToolBase(editor) {}
    ToolKind kind() const override { return ToolKind::Component; }
    bool allowsViewNavigation() const override { return false; }
    void update() override {}
    void drawOverlay() override {}
};

class WireTool : public ToolBase {
public:
    explicit WireTool(Editor& editor) : ToolBase(editor) {}
    ToolKind kind() const override { return ToolKind::Wire; }
    void update() override {}
    void drawOverlay() override {}
};

class ToolEditMode : public ToolBase {
public:
    explicit ToolEditMode(Editor& editor) : ToolBase(editor) {}
    ToolKind kind() const override { return ToolKind::EditMode; }
    bool isBusy() const override { return busy; }
    void update() override {}
    void drawOverlay() override {}

    bool busy = false; // a drag of the tool's own is under way
};

class ToolSimulation : public ToolBase {
public:
    explicit ToolSimulation(Editor& editor) : ToolBase(editor) {}
    ToolKind kind() const override { return ToolKind::Simulation; }
    void update() override {}
    void drawOverlay() override {}
};

class ToolLuaSim : public ToolSimulation {
public:
    explicit ToolLuaSim(Editor& editor) : ToolSimulation(editor) {}
    ToolKind kind() const override { return ToolKind::LuaSim; }
    bool isFinished() const override { return finished; }

    bool finished = false; // the script has failed
};

// The edit operation that runs over several frames (a move of the selection). While `state` is not 0
// the editor does not update the current tool.
class EditOps {
public:
    explicit EditOps(Editor& editor) : editor(editor) {}

    int state = 0; // 0 idle, 1 moving
    Editor& editor;
    core::Vec2 anchor;  // cursor_pos when the move began
    int constraint = 0; // 0 free, 1 x only, 2 y only
    std::vector<std::uint32_t> movedVertices;
    std::vector<std::uint32_t> movedComponents;
    bool awaitRightRelease = false;
    bool rightReleaseConsumed = false;
    bool awaitLeftRelease = false; // the next left release belongs to a move and is swallowed
    bool leftReleaseConsumed = false;
    int commitMode = 0; // 1: the move ends on the left release; else on the next left press

    // Once per frame in edit mode.
    void update();
    // Drops the operation in flight.
    void reset();
    // Starts moving the selection from the cursor.
    void beginMove(int constraint, int commitMode);
    // The axis line of a constrained move; called by the canvas after the tool's overlay.
    void drawAxisGuide();
};

// Auto-repeat of one held key or key pair. Times are seconds.
struct KeyRepeat {
    // Most actions one call reports: a long frame cannot produce an unbounded burst.
    static constexpr int maxRepeatsPerCall = 4;

    bool active = false; // the key was held at the last call
    double nextTime = 0; // when the next repeat falls due

    // The number of actions due in this frame: 1 on the first held frame, then one per 1 / rate
    // seconds after `initialDelay`, at most maxRepeatsPerCall (a larger backlog is dropped). 0 when
    // not held (which clears `active`); a rate that is not positive repeats nothing.
    int update(bool held, double now, double initialDelay, double rate);
};

} // namespace editor
