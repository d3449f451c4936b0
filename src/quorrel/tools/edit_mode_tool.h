// The edit-mode tool: the tool current while the editor edits with the select, move or rotate sub-tool.
// Every frame it finds the wire vertex and the component under the cursor, highlights and describes
// them, turns left clicks and drags into selections (click, Shift toggle, box with replace, Shift add
// and Ctrl remove), enters a group on a double click and leaves it on Backspace, opens the context
// menu on a right click, and hands the keyboard to its key actions.
//
// Contents
//   ToolEditMode               fields, the frame (update), the overlay
//   clearHover ... leaveGroup  the hover and the level changes the menu shares
//   selectionCentre ...        the transform gizmo and its quarter turns (edit_mode_gizmo.cpp)
//   openContextMenu ...        the right-click menu and its actions (edit_mode_menu.cpp)
//   askSetGroupName ...        the name, colour and placement-file dialogs (edit_mode_dialogs.cpp)
//   describeVertex/Component   the console's status line
//   handleKeys                 Ctrl+C, Ctrl+V, N, Delete, the digits
//   toggleVertex ...           the selection operations, each with its history step
//   moveSelectionToLayer ...   the layer and geometry operations, each a recorded edit
//
// Indices are positions in the vectors of the editor's current context. Kept hover indices are read
// with a range test: one that no longer names a live element counts as none.
#pragma once

#include "tools.h"

#include "core/geometry.h"
#include "core/invalid_index.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace wy::ui {
class Menu;
}

namespace editor {

class Context;

class ToolEditMode : public ToolBase {
public:
    // The parts of the transform gizmo a press can take.
    enum class GizmoHandle : int { None = 0, Move = 1, AxisX = 2, AxisY = 3, RotateCcw = 4, RotateCw = 5 };
    // What the transform gizmo of the move and rotate sub-tools keeps between frames.
    struct GizmoState {
        core::Vec2 centre;                      // of the selection, world units
        GizmoHandle handle = GizmoHandle::None; // under the cursor in this frame
        core::Vec2 pivot;                       // cached snapped pivot of the gizmo's quarter turns
        bool pivotValid = false;                // `pivot` holds a value; never cleared
    };

    // The wait flags start as the buttons were when the tool was made: a click that made the tool is
    // not taken as a click on the canvas.
    explicit ToolEditMode(Editor& editor);
    // Releases only the tool's share of the menu; a menu still shown stays the toolkit's.
    ~ToolEditMode() override;

    ToolKind kind() const override { return ToolKind::EditMode; }
    // The pointer belongs to the interface in this frame.
    bool isBusy() const override { return pointerOverUi; }
    void update() override;
    // In screen pixels: the gizmo, the hovered vertex and component, the selection box.
    void drawOverlay() override;
    // "group selection" (scope 1) around the workspace's grouping of the selection.
    void groupSelection() override;

    // --- Shared with the context menu -----------------------------------------------------------
    // The hovered vertex and component become none (the hovered group stays).
    void clearHover();
    // Enters a usable group placement of the current context; on success the right button is waited
    // for and the hover cleared. False for anything else, an index out of range included.
    bool enterGroup(std::uint32_t component);
    // Back to the parent level; false at the root. On success the hover is cleared.
    bool leaveGroup();
    // The menu made by the last openContextMenu is still shown.
    bool isContextMenuOpen() const;

    // --- Transform gizmo of the move (1) and rotate (2) sub-tools (edit_mode_gizmo.cpp) ----------
    // The centre of the box around the selected vertices and components of the current context (a pin
    // counts only when itself selected); false when nothing is selected.
    bool selectionCentre(core::Vec2& centre) const;
    // In edit mode with sub-tool 1 or 2: selectionCentre into gizmo.centre. False otherwise.
    bool gizmoCentre();
    // A world point in canvas pixels under the camera.
    core::Vec2 toScreen(core::Vec2 world) const;
    // The handles at the selection's centre, the hovered one highlighted; nothing without a gizmo.
    void drawGizmo();
    // Finds the handle under the cursor and acts on a left press over one: a move through the edit
    // operations held by the press, or a quarter turn. True when it took the press.
    bool updateGizmo();
    // A quarter turn of the selection about rotationPivot, recorded as "rotate cw" or "rotate ccw".
    void rotateSelection(bool clockwise);
    // The cached pivot while the selection's centre stays within one grid step of it on both axes,
    // else the snapped centre, which becomes the cached one.
    core::Vec2 rotationPivot();

    // --- Context menu and its actions (edit_mode_menu.cpp) --------------------------------------
    // Builds the menu for this frame's hover and pops it up at the cursor; nothing without a runtime.
    void openContextMenu();
    // The trace layer submenu of `menu`: for component `target`, or for the selection (InvalidIndex).
    void addLayerMenu(wy::ui::Menu& menu, std::uint32_t target);
    // A grab of the selection that follows the cursor until a click.
    void beginMoveSelection();
    // The menu's copy: the selection onto the clipboard relative to the snapped cursor; no record.
    void copyAtCursor();
    // The menu's paste: "select none" as its own step, "paste" (scope 1) at the snapped cursor, then a
    // grab of whatever is selected, whatever the paste did.
    void pasteAtCursor();
    // A linked placement of group g three group units to the right, recorded as "linked duplicate",
    // and the number of placements of the cell as an event line.
    void duplicateLinked(std::uint32_t g);
    // "set transistor source": component k's source marking becomes side (0 none, 1, 2).
    void setTransistorSource(std::uint32_t k, std::uint8_t side);

    // ---- dialogs (edit_mode_dialogs.cpp) ------------------------------------------------------------
    // Modal forms on the editor's runtime; none opens without one. Each copies its target index when it
    // opens and applies the change on accept inside one record, after testing that the index still
    // names a live element. The handlers hold the editor, never the tool, which may go first.
    // "rename group" (scope 1): the definition of the hovered group placement and those of the
    // selected placements take the text. No dialog without a hovered placement of a live definition.
    void askSetGroupName();
    // "rename component": the hovered component of any type. No dialog without one.
    void askRename();
    // "rename net": the whole net of `vertex`, with a row telling its wires and components. No dialog
    // for a vertex out of range or free.
    void askSetNetName(std::uint32_t vertex);
    // Nine swatches of the trace-layer palette and a cancel button; a click is one "set group colour"
    // that writes `color_index` of every selected placement (allSelected) or of the hovered one.
    void askSetGroupColor(bool allSelected);
    // File, group name, scale and copy kind for instantiateGroupFromFile on the hovered component. No
    // dialog without one.
    void askInstantiateGroup(const std::string& fileName, const std::string& groupName);
    // One copy of component `target` of the current context per position the placement file lists for
    // `groupName` (every entry when it is empty), moved to the position times `scale`, all in one
    // "instantiate group" (scope 1). An unreadable file, a position whose scaled coordinates are not
    // finite floats and a failed copy (which ends the loop) are reported on standard error and as
    // error lines of the log; nothing throws.
    static void instantiateGroupFromFile(ToolEditMode& tool, std::uint32_t target,
                                         const std::string& fileName, const std::string& groupName,
                                         bool linked, float scale);
    // ---- end of dialogs ------------------------------------------------------------------------------

    // --- Status line: an info line replacing the trailing status line; nothing for none ----------
    void describeVertex(std::uint32_t v);
    void describeComponent(std::uint32_t c);

    // --- Keyboard stage ---------------------------------------------------------------------------
    // Ctrl+C, Ctrl+V, N (not with Ctrl: that is the new document), Delete, then, without Shift and
    // Ctrl, the digits of the trace layers.
    void handleKeys();
    // Ctrl+V: "paste" (scope 1) at the snapped cursor with the old selection dropped, then a grab.
    void paste();

    // --- Selection: each change is a selection step; the change is made also without a step ------
    // Indices past the context's vectors throw std::out_of_range.
    void toggleVertex(std::uint32_t v);
    void toggleComponent(std::uint32_t c);
    // "select none" joined with a "select" of the element.
    void selectOnlyVertex(std::uint32_t v);
    void selectOnlyComponent(std::uint32_t c);
    void selectAll();
    void selectNone();
    void addToSelection(const std::vector<std::uint32_t>& vertices,
                        const std::vector<std::uint32_t>& components);
    void removeFromSelection(const std::vector<std::uint32_t>& vertices,
                             const std::vector<std::uint32_t>& components);
    // "select none" joined with a "select" of the lists.
    void replaceSelection(const std::vector<std::uint32_t>& vertices,
                          const std::vector<std::uint32_t>& components);
    // "invert selection", a recorded edit.
    void invertSelection();
    // What collectConnected selects from component c, one "select" step when it selected anything.
    void selectConnected(std::uint32_t c);
    // The valid placements whose definition has g's name (all unnamed ones match each other).
    void selectSameNamedGroups(std::uint32_t g);
    void selectUnnamedGroups();
    // The valid placements whose contents have g's topology; none when g's contents hold a group.
    void selectIdenticalGroups(std::uint32_t g);

    // --- Layers and geometry: recorded edits; layer results are event lines of the log ------------
    void moveSelectionToLayer(std::uint32_t layer);
    // Sets the component's layer without testing whether it is editable.
    void setComponentLayer(std::uint32_t component, std::uint32_t layer);
    void mergeVertices();
    void dissolveVertices();
    void deleteSelection();
    // About `menuAnchor`.
    void flipHorizontal();
    void flipVertical();
    void rotateCcw();
    void rotateCw();

    // Fields in this order.
    std::shared_ptr<wy::ui::Menu> contextMenu; // the last menu opened, to ask whether it is still shown
    GizmoState gizmo;
    bool waitLeftRelease = false;  // wait for the left button to go up, nothing else
    bool waitRightRelease = false; // the same for the right button
    bool swallowLeftClick = false; // a left press came while the menu was open
    bool pointerOverUi = false;    // a modal window, the open menu or an ImGui window has the pointer
    core::Vec2 menuAnchor;         // cursor_pos at the last right press: the centre of flips and turns
    bool boxActive = false;        // a left press on the canvas is in progress (a click or a box)
    core::Vec2 boxStart;           // cursor_pos at the press
    core::Vec2 boxEnd;             // cursor_pos while held and at the release
    std::uint32_t hoverVertex = InvalidIndex;
    std::uint32_t hoverComponent = InvalidIndex;
    std::uint32_t hoverGroup = InvalidIndex; // hoverComponent when it is a valid group placement
    DoubleClickDetector doubleClick;

    // Drawing units squared: a press and release at most this far apart are a click.
    static constexpr float clickDistanceSquared = 64.0f;
    // Seconds a status message keeps its line before hover descriptions overwrite it.
    static constexpr double statusHoldSeconds = 3.0;

private:
    // The canvas step of the frame: hover, descriptions, Backspace, the left button, the keys.
    void handleCanvasInput();
    void clickSelection();
    void boxSelection();
    // Every pin of a selected component carries `selected_component`.
    void markPins();
    // A status message or a command's report is younger than statusHoldSeconds.
    bool statusHoldsLine() const;
    // Merges the last two selection steps when the history could have recorded them.
    void mergeSteps();

    // --- Context menu (edit_mode_menu.cpp) ------------------------------------------------------
    // An entry's callback: runs the action on this tool while the tool lives (a shown menu can outlive
    // it) and turns what it throws into an error line of the log.
    std::function<void()> menuAction(std::function<void(ToolEditMode&)> action);
    // Expires with the tool; the menu's callbacks hold it weakly.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace editor
