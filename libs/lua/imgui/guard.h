// The checks the binding makes before ImGui would abort on a misplaced call, and the recovery that
// closes what a script left open.
#pragma once

#include "lua/imgui_bindings.h"

#include <imgui.h>

#include <string>

namespace lua::imgui {

using Mark = ImGuiScriptScope::Mark;
using Level = ImGuiScriptScope::Level;

// Throws std::runtime_error "ImGui.<fn>: no ImGui frame is open" without a context or an open frame.
void requireFrame(const char* fn);

// The sizes of ImGui's stacks now.
Mark currentMark();
// What a pop may not go below: the per-window stacks (IDs, groups, tree levels, item widths, wrap
// positions, clip rectangles) at the current window's innermost mark (the innermost open level's, if
// any), the shared ones (colours, style variables,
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

// Throws "ImGui.<fn>: ..." when a colour editor or picker of the identifier ImGui makes of `label` was
// already drawn in the current window in this frame: ImGui's pickers of one identifier share their
// state, and abort while one of them is being dragged.
void requireFirstColorWidget(const char* fn, const char* label);

// Throws "ImGui.<fn>: ..." when the window that Begin (name), BeginChild (parent-qualified name and
// identifier) or BeginChildFrame (childName null) would open is already open: ImGui cannot end a
// window nested in itself. Also when it was begun in this frame as another kind of window than
// `kindFlags` tells (its ChildWindow, Popup, Modal, ChildMenu and Tooltip bits): ImGui appends to a
// window with the flags it first had, and aborts later on the wrong kind; and when it is the window
// of an open popup and would be begun as no popup.
void requireWindowNotOpen(const char* fn, const char* name, int kindFlags);
void requireChildNotOpen(const char* fn, const char* childName, ImGuiID id);
// The same for the windows ImGui names itself: the popup of identifier `id`, the menu BeginMenu would
// open, the tooltip of BeginTooltip (override false) or SetTooltip (override true), and the main menu
// bar (which must also have kept its menu bar flag).
void requirePopupNotOpen(const char* fn, ImGuiID id);
void requireMenuNotOpen(const char* fn);
void requireTooltipNotOpen(const char* fn, bool override);
void requireMainMenuBarNotOpen(const char* fn);
void requireComboNotOpen(const char* fn);
// Throws "ImGui.<fn>: ..." for a name ImGui gives its own windows ("##Popup_…", "##Menu_…",
// "##Tooltip_…", "##Combo_…"): ImGui opens those itself, also from inside widgets.
void requireScriptWindowName(const char* fn, const char* name);

// Records the window that was just opened (the current window) in the current scope; `listBox` for the
// frame of a list box, which ListBoxFooter alone ends.
void windowOpened(bool listBox = false);
// Throws "ImGui.<fn>: not available outside a script scope" unless a scope is active: the levels inside
// windows (menu bars, tab bars, tab items, columns) are known only to it.
void requireScope(const char* fn);
// Records a level just opened in the current window in the current scope.
void levelOpened(Level level, bool pushedId = false);
// Whether the innermost level of the current window is the script's and of kind `level`.
bool innermostLevelIs(Level level);
// Ends the script's innermost level of kind `level` in the current window, first closing what is open
// inside it; throws "ImGui.<fn>: <missing>" when there is none.
void endLevel(const char* fn, Level level, const std::string& missing);
// Checks that the current window may be ended by End (child false; not a popup, tooltip or main menu
// bar) or EndChild (child true), throwing "ImGui.<fn>: ..." otherwise; then closes the levels and pops
// what was left open in it, and ends it.
void endWindow(const char* fn, bool child);
// The same for the combo box popup of BeginCombo (ended by EndCombo) and the list box of ListBoxHeader
// (ended by ListBoxFooter, which also ends the group around it); for popups (EndPopup, not menus),
// menus (EndMenu), tooltips (EndTooltip) and the main menu bar (EndMainMenuBar, with its menu bar).
void endCombo(const char* fn);
void endListBox(const char* fn);
void endPopup(const char* fn);
void endMenu(const char* fn);
void endTooltip(const char* fn);
void endMainMenuBar(const char* fn);
// ImGui places a window that appears behind the top-most open modal popup it finds among those active
// in the frame before, and aborts when the top-most one was not (it opened in this frame, or was not
// drawn in the last one): every open modal counts as active. Run before each call and after a modal
// begins.
void keepOpenModalsBlocking();
// Records the main menu bar just begun: its window, then its menu bar.
void mainMenuBarOpened();
// Whether a menu bar is open in the current window.
bool menuBarOpen();

// The identifier of the last item (0 when it has none).
ImGuiID lastItemId();
// Where the mouse was when the current popup opened (the mouse now outside popups). Unlike ImGui's own
// function, safe in a popup closed while it is being drawn.
ImVec2 mousePosOnOpeningCurrentPopup();

// Columns(count, id, border) as ImGui does it, with the script's columns recorded as a level: ending
// columns needs them to be the script's, beginning needs a scope.
void columns(const char* fn, int count, const char* id, bool border);
// Whether columns are active in the current window.
bool columnsActive();

// LogToFile as ImGui does it, but a file that cannot be opened raises "ImGui.<fn>: cannot open the log
// file '<name>': <reason>" where ImGui aborts; filename null takes ImGui's default log file.
void logToFile(const char* fn, int depth, const char* filename);
// ImGui's LogButtons, with its file button logging through logToFile.
void logButtons(const char* fn);

// Throws unless an ID that is not a tree level's was pushed in the current window: each open tree level
// holds one ID, which its own pop needs.
void requireOwnId(const char* fn);
// Throws "ImGui.<fn>: ..." unless the current window's draw list holds a font texture to pop: a font
// pushes its texture on the draw list of the window it was pushed in, and pops it from the current
// one, which aborts when there is none left.
void requireFontTexture(const char* fn);
// Throws "ImGui.<fn>: <what>" unless `count` entries of the stack named by `member` lie above the floor.
void requirePushed(const char* fn, int Mark::*member, int count, const std::string& what);

} // namespace lua::imgui
