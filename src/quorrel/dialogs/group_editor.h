// The group editor: a modal dialog that edits one group definition (name, colour, icon, box and pins)
// through one of its placements, and writes it back as one undo step when saved.
#pragma once

#include <array>
#include <string_view>

namespace editor {

class Editor;

// The icon choices after the catalog text of "group.icon_none": item i > 0 stands for icon library
// entry i - 1. Not translated.
inline constexpr std::array<std::string_view, 8> groupIconNames = {"Not", "Buffer", "Nand", "And",
                                                                   "Nor", "Or",     "Xnor", "Xor"};

// Opens the dialog on the Group placement `component` of the current context. Nothing without a UI
// runtime, a current context or for an index out of range; the error line "Edit group: not a group"
// for anything but a placement of a live definition. The document changes only when the dialog is
// saved.
void showGroupEditorDialog(Editor& editor, unsigned int component);

} // namespace editor
