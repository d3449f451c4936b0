// The consistency check of a drawing read from outside (a document file, the clipboard), run after
// parsing and before anything replaces the open document: what it passes, the model's operations can
// trust, and what they then save opens again.
//
// Wires and the references of vertices are repaired where the file leaves no doubt (a back-link is
// derived from the element it names); counts and placements are not, and refuse the drawing.
//   repaired  a level whose parent does not exist, is the level itself or leads back to it takes the
//             level placing it as parent, or goes when nothing places it (what removing a group's group
//             left before that freed nested levels);
//             a wire ending on a vertex that does not exist is dropped; a reference to an element that
//             does not exist, does not point back or is listed twice is dropped; a reference that a
//             wire end or a pin implies is added; a pin reference of the wrong type takes the type of
//             its component
//   refused   a pin vertex that does not exist; a pin count other than the component library's or the
//             group definition's; a group placement naming a context or definition that does not
//             exist; a group that contains itself, directly or through others
#pragma once

#include "editor/context.h"
#include "editor/group_def.h"
#include "editor/serialize_elements.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace editor {

class ComponentTable;

// What the drawing's numbers were in the file (or clipboard) it came from, where a reader changed them:
// the messages name levels, definitions and elements as the file does.
struct FileIds {
    std::map<std::uint32_t, DenseIds> elements; // by level: the levels whose element ids were made dense
    DenseTable contexts;                        // the file's number of each level, where they were renumbered
    DenseTable groupDefs;                       // likewise for the group definitions

    const DenseIds* of(std::uint32_t context) const;
    std::string context(std::uint32_t slot) const { return elementName(&contexts, slot); }
    std::string groupDef(std::uint32_t slot) const { return elementName(&groupDefs, slot); }
};

struct DrawingCheck {
    std::string problem;              // the first problem that refuses the drawing; empty when it passes
    std::vector<std::string> repairs; // one line per repair made, "repaired: context 0: ..."
};

// The repairs of a whole document before checkDrawing, file or live, or of what a paste brings (its
// root, slot 0, standing for the level pasted into). The element indices must be inside their tables.
//   a level that no placement reached from the root leads to goes, its parent missing or not (the
//   edits free a level with its last placement); a kept level whose parent does not exist, is itself
//   or leads back to it takes the lowest level placing it as parent; a root whose parent does not
//   exist, is itself or leads back to it then has none
//   a group pin that names no port (live Input, Output or IO component) of a level its definition's
//   placements show goes from
//   the definition and from each placement whose pin count is up to date, with its pin vertex and the
//   wires there unless another component has a pin on that vertex
// One line per repair goes to result.repairs; nothing is refused here.
void repairDocument(std::vector<std::unique_ptr<Context>>& contexts, std::vector<GroupDef>& defs,
                    DrawingCheck& result, const FileIds* fileIds = nullptr);

// Per level, the lowest other live level holding a Group placement of it (InvalidIndex where none
// does): the parent a level takes when its own is missing or leads back to it.
std::vector<std::uint32_t> lowestPlacingLevels(const std::vector<std::unique_ptr<Context>>& contexts);

// Checks and repairs the contexts in place (null slots are free). The element indices must already be
// inside their tables (checkContextIndices) and the root must have no parent. Stops at the first
// refusal.
// With libraryPins false, the pin counts of drawn kinds are not checked: the caller makes their pins
// anew from the library (a paste).
DrawingCheck checkDrawing(std::vector<std::unique_ptr<Context>>& contexts, const std::vector<GroupDef>& defs,
                          const ComponentTable& table, bool libraryPins = true,
                          const FileIds* fileIds = nullptr);

} // namespace editor
