// The editor's tools as the editor's frame sees them: the tool kinds, the tool base with its virtual
// operations and the queries it offers every tool, and the input aids; the recorded edit every tool
// opens around its change is in recorded_edit.h.
//
// The edit-mode tool is in edit_mode_tool.h (included at the end, so that the editor sees every tool
// kind it makes from here), the component and wire tools in component_tool.h and wire_tool.h, the
// simulation tools in simulation_tool.h, the edit operations in edit_ops.h.
//
// Contents
//   ToolKind, ToolBase                               the contract between the frame and the tool
//   layerDisplayName                                 the name of a trace layer in messages
//   recordSelectionChange                            the selection step of a walk that selected
//   KeyRepeat                                        auto-repeat of a held key
//   DoubleClickDetector                              two clicks close in time and place
#pragma once

#include "recorded_edit.h"

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <string>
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

    // Selection of the current context; nothing is recorded here, the callers record.
    void verticesSelectAll(bool select);
    void verticesToggleSelection();
    void componentsSelectAll(bool select);
    void componentsToggleSelection();
    // The editable vertex nearest to the cursor within hitRadius when every reference it holds is a
    // wire (a bare vertex counts); never a component pin. InvalidIndex otherwise.
    std::uint32_t wireVertexUnderCursor() const;
    // The lowest-index editable component whose box holds the cursor; InvalidIndex also when the
    // context holds an element the lookup cannot read (a script can leave a bad type or definition).
    std::uint32_t componentUnderCursor() const;

    // Drawing units: how near the cursor must come to a vertex or wire to pick it.
    static constexpr float hitRadius = 8.0f;

    Editor* editor; // the owner, never changed
    bool leftHeldAtCreation = false;
    bool rightHeldAtCreation = false;
};

// The trace layer's name in messages: its own, else "layer " and its position counted from 1.
std::string layerDisplayName(const Document& document, std::uint32_t layer);

struct SelectionSnapshot;
class Editor;

// The selection step of a command that changed the selection of the current context since `before`:
// a "select" of the vertices and components that gained it (a component also when only its pins
// did), then a "deselect" of those that lost it, the two joined into one step; each records exactly
// the flags it changes, so undo and redo give back the selection before and after. Nothing when
// nothing changed.
void recordSelectionChange(Editor& editor, const SelectionSnapshot& before);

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

// Tells a double click from two single ones: the second of two clicks at most maxInterval seconds and
// maxDistance pixels apart. A completed pair starts over: a third quick click is a first one again.
struct DoubleClickDetector {
    static constexpr double maxInterval = 0.4;      // seconds
    static constexpr float maxDistanceSquared = 36; // 6 pixels

    bool armed = false; // a first click waits for its second
    core::Vec2 lastPosition;
    double lastTime = 0;

    // position in pixels (cursor_pos_screen), time in seconds; true when this click completes a pair.
    bool click(core::Vec2 position, double time);
};

} // namespace editor

// Needs everything above.
#include "edit_mode_tool.h" // IWYU pragma: export
