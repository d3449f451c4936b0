// The undo record of every edit of the drawing, and the equality it finds changes with.
//
// Contents
//   historyEqual     element, snapshot, definition and layer equality as the history sees it
//   VertexChange, SegmentChange, ComponentChange   one changed slot of the current context
//   ContextSnapshot, ContextChange                 one context slot, whole
//   RecordDelta      the record: scope 0 keeps the changed slots of the current context, scope 1 the
//                    changed contexts, group definitions and trace layers of the whole workspace
//
// A record copies what it may need at capture and turns the copy into a difference at finish, keeping
// only what changed. Between calls it holds no pointer into the document: it finds the context again
// by the index and path it remembered.
#pragma once

#include "editor/elements.h"
#include "editor/group_def.h"
#include "editor/history.h"
#include "editor/workspace.h"

#include "core/invalid_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

class Context;
class Document;

// --- Equality as the history sees it -------------------------------------------------------------
// What an edit can change and a user can see; scratch and cache fields are ignored, so an edit that
// only touches them records nothing. Floats compare exactly (a NaN equals nothing). A free slot is an
// element like any other.
//   Vertex     pos, connected (index and type of each), name, via, selected, selected_component,
//              _index; not pos_t, visited, node, boundaryMark
//   Segment    every field
//   Component  every field but pos_t and t_index (source_pin included: marking a source is an edit)
//   GroupDef   every field, each IO entry whole
//   TraceLayer name, color, id; not visible and locked, which undo never touches
bool historyEqual(const Vertex& a, const Vertex& b);
bool historyEqual(const Segment& a, const Segment& b);
bool historyEqual(const Component& a, const Component& b);
bool historyEqual(const GroupDef& a, const GroupDef& b);
bool historyEqual(const TraceLayer& a, const TraceLayer& b);

// One changed element slot; `before` and `after` are meaningful when the slot existed on that side.
struct VertexChange {
    std::uint32_t index = 0;
    Vertex before;
    Vertex after;
    bool hasBefore = false; // the slot existed before the edit
    bool hasAfter = false;  // the slot exists after it
};

struct SegmentChange {
    std::uint32_t index = 0;
    Segment before;
    Segment after;
    bool hasBefore = false;
    bool hasAfter = false;
};

struct ComponentChange {
    std::uint32_t index = 0;
    Component before;
    Component after;
    bool hasBefore = false;
    bool hasAfter = false;
};

// One context slot of the workspace. A null slot is `exists` false with empty vectors.
struct ContextSnapshot {
    bool exists = false;
    std::uint32_t parent = InvalidIndex;
    std::vector<Vertex> vertices;
    std::vector<Segment> segments;
    std::vector<Component> components;
};

// The slot copied whole; a null pointer gives the null snapshot.
ContextSnapshot snapshotContext(const Context* context);
// Equal when `exists` and `parent` match and, when both exist, the three vectors have equal lengths
// and equal elements slot by slot.
bool historyEqual(const ContextSnapshot& a, const ContextSnapshot& b);
// The same test against a live slot (null: the slot is empty), without copying it.
bool historyEqual(const ContextSnapshot& a, const Context* b);

struct ContextChange {
    std::uint32_t index = 0; // the context slot
    ContextSnapshot snapshot;
};

class RecordDelta : public RecordBase {
public:
    // Scope 0: the edit stays inside the current context. Any other scope: the edit may create or
    // delete contexts, or change group definitions or trace layers.
    RecordDelta(std::string name, std::uint32_t scope);

    // Remembers the current context and path and copies the current context's vectors (scope 0) or
    // every context slot, the group definitions and the trace layers (scope 1).
    void capture(Document& document) override;
    // Compares the copy with the document now and keeps only the differences; the copy is released.
    // Scope 0 records nothing when the context slot was emptied meanwhile. A second call does nothing.
    void finish(Document& document) override;
    // Scope 0: returns to the context of the edit and writes back the slots as they were (vectors
    // resized to the counts then), raising its revision; nothing when that context slot is empty.
    // Scope 1: apply.
    void undo(Document& document) override;
    void redo(Document& document) override;
    // Scope 1: puts back the recorded contexts, definitions and layers of one side (before: the state
    // at capture; otherwise the state at finish), keeping each layer's visibility and lock, then
    // returns to the context of the edit. Slots are appended as needed, never removed. The current
    // context is never left pointing at a deleted one: before deleting it, the view moves to the root.
    void apply(Document& document, bool before);
    std::string name() const override { return recordName; }
    bool isEmpty() const override;
    // Estimated heap bytes, computed when the record is finished (the record no longer changes then).
    std::uint64_t memorySize() const override { return bytes_; }
    // False when the edit changed selection flags only (found when the record is finished).
    bool changesSaved() const override { return changesSaved_; }

    // Fields in this order (scripts and tests read them).
    std::vector<VertexChange> vertexChanges;
    std::vector<SegmentChange> segmentChanges;
    std::vector<ComponentChange> componentChanges;
    std::uint64_t vertexCountBefore = 0;
    std::uint64_t vertexCountAfter = 0;
    std::uint64_t segmentCountBefore = 0;
    std::uint64_t segmentCountAfter = 0;
    std::uint64_t componentCountBefore = 0;
    std::uint64_t componentCountAfter = 0;
    std::vector<Vertex> beforeVertices; // scope 0: the copy taken by capture, released by finish
    std::vector<Segment> beforeSegments;
    std::vector<Component> beforeComponents;
    bool captured = false;                     // capture ran and finish has not yet
    std::string recordName;                    // returned by name()
    std::vector<ContextChange> contextsBefore; // scope 1: the changed slots as they were
    std::vector<ContextChange> contextsAfter;  // the same slots as they became
    std::uint64_t contextCountBefore = 0;
    std::uint64_t contextCountAfter = 0;
    // Scope 1: the definition slots that changed (at capture: those not free), each with its value
    // before and after, and the slot counts; the slots between kept their values. A table's free
    // slots cost nothing here, however far a file numbered its definitions.
    std::vector<GroupDef> groupDefsBefore;
    std::vector<GroupDef> groupDefsAfter;
    bool groupDefsChanged = false;
    std::vector<std::uint32_t> groupDefSlots;
    std::uint64_t groupDefCountBefore = 0;
    std::uint64_t groupDefCountAfter = 0;
    std::vector<TraceLayer> traceLayersBefore; // kept only when traceLayersChanged
    std::vector<TraceLayer> traceLayersAfter;
    bool traceLayersChanged = false;
    std::uint32_t scope = 0;
    std::vector<ContextChange> snapshot; // scope 1: every live slot as captured, released by finish
    std::uint32_t contextIndex = InvalidIndex;
    std::vector<std::uint32_t> contextPath;

private:
    void finishContext(Workspace& ws);
    void finishWorkspace(Workspace& ws);
    void finishDefinitions(Workspace& ws);
    void restoreContext(Workspace& ws, bool before);
    std::uint64_t measure() const;

    bool savedChange() const;
    std::uint64_t bytes_;
    bool changesSaved_ = true;
};

} // namespace editor
