// The undo records of selection changes. They store flags instead of elements, and are pushed complete
// through History::pushSelection (captured there, never opened, so finish is never called).
//
// Contents
//   SelectionSnapshot, snapshotSelection   every selection flag of a context, taken before a change
//   RecordSelectAll                        "select all" and "select none" in the current context
//   RecordSelection                        select, deselect or toggle listed vertices and components
//
// Undo writes the saved flags back; redo runs the selection operations again, so it obeys the layers'
// visibility and locking as they are then. Both return to the context of the change first, and do
// nothing when that context slot has been emptied meanwhile: the saved indices belong to it alone.
#pragma once

#include "editor/history.h"

#include "core/invalid_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

class Context;
class Document;

// One byte per slot, free slots included.
struct SelectionSnapshot {
    std::vector<std::uint8_t> vertexSelected;          // per vertex: `selected`
    std::vector<std::uint8_t> vertexComponentSelected; // per vertex: `selected_component`
    std::vector<std::uint8_t> componentSelected;       // per component: `selected`
};

SelectionSnapshot snapshotSelection(const Context& context);

class RecordSelectAll : public RecordBase {
public:
    // select: "select all"; otherwise "select none".
    explicit RecordSelectAll(bool select);

    // Remembers the selected vertices and components of the current context, and whether some valid
    // editable wire vertex or component is not selected.
    void capture(Document& document) override;
    // Deselects everything, then selects exactly what was selected at capture (components with their
    // pins' `selected_component`); saved indices outside the vectors are skipped.
    void undo(Document& document) override;
    // Selects (editable elements only) or deselects everything again.
    void redo(Document& document) override;
    std::string name() const override;
    // "select all" with nothing left to select, "select none" with nothing selected.
    bool isEmpty() const override;
    bool changesSaved() const override { return false; }
    std::uint64_t memorySize() const override;

    bool select;
    bool somethingToSelect = false;
    std::vector<std::uint32_t> selectedVertices;   // own indices
    std::vector<std::uint32_t> selectedComponents; // own indices
    std::uint32_t contextIndex = InvalidIndex;
    std::vector<std::uint32_t> contextPath;
};

class RecordSelection : public RecordBase {
public:
    enum Mode : std::uint32_t { Select = 0, Deselect = 1, Toggle = 2 };

    RecordSelection(std::vector<std::uint32_t> vertices, std::vector<std::uint32_t> components,
                    std::uint32_t mode);
    // The same with the flags as they were before the command changed them (a drag rectangle
    // selects while it is dragged); capture reads them from the snapshot and then releases it.
    RecordSelection(std::vector<std::uint32_t> vertices, std::vector<std::uint32_t> components,
                    std::uint32_t mode, SelectionSnapshot before);

    // Saves the previous flags of the listed elements and of the listed components' pins; an index
    // outside the vectors (or the snapshot) is saved as 0.
    void capture(Document& document) override;
    // Writes the saved flags back; indices outside the vectors are skipped.
    void undo(Document& document) override;
    // Selects, deselects or toggles the listed elements through the context's selection operations;
    // indices outside the vectors are skipped.
    void redo(Document& document) override;
    std::string name() const override;
    // Nothing listed, or (select and deselect) every saved flag already at the target.
    bool isEmpty() const override { return empty; }
    bool changesSaved() const override { return false; }
    std::uint64_t memorySize() const override;

    struct PinFlag {
        std::uint32_t vertex = InvalidIndex;
        std::uint8_t flag = 0; // `selected_component` before
    };

    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> components;
    std::vector<std::uint8_t> prevVertexSelected;    // per listed vertex
    std::vector<std::uint8_t> prevComponentSelected; // per listed component
    std::vector<PinFlag> prevPinFlags;               // per pin of each listed component inside the vectors
    std::uint32_t mode;
    SelectionSnapshot before; // released by capture
    bool hasBefore = false;
    bool empty = false;
    std::uint32_t contextIndex = InvalidIndex;
    std::vector<std::uint32_t> contextPath;
};

} // namespace editor
