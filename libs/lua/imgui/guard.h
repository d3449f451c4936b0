// The checks the binding makes before ImGui would abort on a misplaced call, and the recovery that
// closes what a script left open.
#pragma once

#include "lua/imgui_bindings.h"

#include <imgui.h>

#include <string>

namespace lua::imgui {

using Mark = ImGuiScriptScope::Mark;

// Throws std::runtime_error "ImGui.<fn>: no ImGui frame is open" without a context or an open frame.
void requireFrame(const char* fn);

// The sizes of ImGui's stacks now.
Mark currentMark();
// What a pop may not go below: the per-window stacks (IDs, groups, tree levels, item widths, wrap
// positions, clip rectangles) at the current window's mark, the shared ones (colours, style variables,
// fonts, item flags) at the scope's entry, since a script may push them before a Begin and pop them
// inside the window.
Mark floorMark();

// Marks the current window as written to. ImGui hides the frame's fallback window at the end of a
// frame when nothing wrote to it, and then aborts if a child window opened by identifier (which does
// not count as a write) is left without its parent.
void markWindowWritten();

// Throws "ImGui.<fn>: ..." when an item of identifier `id` would have the current window's own
// identifier (an empty label at the root of a window), on which ImGui aborts.
void requireItemId(const char* fn, ImGuiID id);
// The same for the identifier ImGui makes of `label` in the current window.
void requireItemLabel(const char* fn, const char* label);

// Throws "ImGui.<fn>: ..." when the window that Begin (name), BeginChild (parent-qualified name and
// identifier) or BeginChildFrame (childName null) would open is already open: ImGui cannot end a
// window nested in itself.
void requireWindowNotOpen(const char* fn, const char* name);
void requireChildNotOpen(const char* fn, const char* childName, ImGuiID id);

// Records the window that was just opened (the current window) in the current scope.
void windowOpened();
// Checks that the current window may be ended by End (child false) or EndChild (child true), throwing
// "ImGui.<fn>: ..." otherwise; then pops what was left open in it and ends it.
void endWindow(const char* fn, bool child);
// The same for the combo box popup of BeginCombo (ended by EndCombo) and the list box of ListBoxHeader
// (ended by ListBoxFooter, which also ends the group around it).
void endCombo(const char* fn);
void endListBox(const char* fn);
// Throws unless an ID that is not a tree level's was pushed in the current window: each open tree level
// holds one ID, which its own pop needs.
void requireOwnId(const char* fn);
// Throws "ImGui.<fn>: <what>" unless `count` entries of the stack named by `member` lie above the floor.
void requirePushed(const char* fn, int Mark::*member, int count, const std::string& what);

} // namespace lua::imgui
