// The edit operations the editor runs itself, whichever editing tool is current: moving the selection
// with the cursor (a grab that ends with a click, a drag that ends with the release), its axis
// constraint and guide line, duplicating the selection into a grab, and the selection keys (select all
// or none, invert, select linked, extend along wires, quarter turns).
//
// Contents
//   EditOps                 the fields read by the editor, the edit-mode tool and the panels
//   EditOps::PendingRecord  the history record of the move in flight
//   update                  the keys, once per frame in edit mode
//   beginMove ... reset     the move
//   selectLinked ...        the linked selections
//
// A move keeps its per-element data in the elements (`pos_t` = position − anchor) and sets every
// position afresh each frame; a cancel puts everything back exactly where it stood. While a move is in flight
// its "move" record is the history's open record: whoever steps the history (undo, redo, a jump) or replaces
// the document calls `reset` first.
#pragma once

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace editor {

class Editor;
class History;

class EditOps {
public:
    // The record a move opened. Ending it closes the history's open record when this holder opened it.
    struct PendingRecord {
        explicit PendingRecord(History& history) : history(history) {}

        History& history;
        bool active = false; // this holder opened the history's open record
        bool commit = true;  // a cancel clears it

        // endRecord(commit) when active; the record stays only when committed and not empty.
        void end();
    };

    explicit EditOps(Editor& editor);
    ~EditOps();
    EditOps(const EditOps&) = delete;
    EditOps& operator=(const EditOps&) = delete;

    // Fields in this order.
    int state = 0; // 0 idle, 1 moving
    Editor& editor;
    core::Vec2 anchor;                          // cursor_pos when the move began
    int constraint = 0;                         // 0 free, 1 horizontal (y stays at the anchor's), 2 vertical
    std::vector<std::uint32_t> movedVertices;   // wire vertices; pins move with their component
    std::vector<std::uint32_t> movedComponents; // kept after the move until the next beginMove
    bool awaitRightRelease = false;             // the right button that cancelled a move is still down
    bool rightReleaseConsumed = false;          // its release happened this frame: no context menu
    bool awaitLeftRelease = false;              // the left button that ended a grab (or was held at a cancel)
    bool leftReleaseConsumed = false;           // a left release belonged to a move this frame: no click
    int commitMode = 0; // 1 drag: ends on the left release; else grab: on the next press
    std::unique_ptr<PendingRecord> pendingRecord; // the record of the move in flight

    // Once per frame in edit mode, in frames no placement, zoom region or panning took: the button
    // flags, the move in flight, else the first matching key (A, Ctrl+I, L, G, Shift+Left/Right,
    // Shift+D).
    void update();

    // Starts a move of the selected editable elements of the current context from cursor_pos. The
    // constraint and mode are stored even when nothing is collected; then nothing else happens.
    void beginMove(int constraint, int commitMode);
    // Opens the "move" record (scope 0) when the history is enabled and has no open record.
    void openMoveRecord();
    // One frame of the move: X and Y keys, positions from the cursor, commit or cancel.
    void updateMove();
    // Cancels the move in flight and its record: every moved element back where the move began. Called
    // before any history step and whenever the document or the tool is replaced under a move.
    void reset();
    // The mean position of the moved vertices and components (pins not counted); the anchor when
    // nothing was moved or there is no current context.
    core::Vec2 movedCentroid() const;
    // The constraint's guide line through the moved elements' centroid, in screen pixels; nothing during
    // a free move or while idle. Leaves the line width at 1.
    void drawAxisGuide();

    // Shift+D: "duplicate selection" (scope 1 with a selected group, else 0), then a grab of the copies.
    void duplicate();
    // A / Alt+A: "select all" or "select none", recorded before the change.
    void selectAll(bool select);
    // Ctrl+I: "invert selection" as a recorded edit.
    void invertSelection();
    // Shift+Right (cw) and Shift+Left: a quarter turn about the snapped cursor, recorded as "rotate cw"
    // or "rotate ccw".
    void rotateSelection(bool clockwise);

    // Selects everything reached from the vertex or component over wires and pins ("select"); both
    // InvalidIndex does nothing. Elements that refuse selection are walked through, not selected.
    void selectLinked(std::uint32_t vertex, std::uint32_t component);
    // The L key: selectLinked from the editable vertex, wire or component under the cursor.
    void selectLinkedAtCursor();
    // Ctrl+L: extends the selection along the wires of the selected elements, taking in rails, never
    // entering another component.
    void selectLinkedWire();

private:
    // Puts every moved element at target + its offset, snapped by itself.
    void placeMoved(core::Vec2 target);

    // Where each moved element, pins included, stood when the move began: a cancel puts it back bit
    // for bit, which anchor + pos_t does not always give in floating point.
    std::vector<std::pair<std::uint32_t, core::Vec2>> startVertices_;
    std::vector<std::pair<std::uint32_t, core::Vec2>> startComponents_;
};

} // namespace editor
