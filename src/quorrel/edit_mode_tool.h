// The edit-mode tool: the tool current while the editor edits with the select, move or rotate sub-tool.
// Every frame it finds the wire vertex and the component under the cursor, highlights and describes
// them, turns left clicks and drags into selections (click, Shift toggle, box with replace, Shift add
// and Ctrl remove), enters a group on a double click and leaves it on Backspace, opens the context
// menu on a right click, and hands the keyboard to its key actions.
//
// Contents
//   ToolEditMode               fields, the frame (update), the overlay
//   clearHover ... leaveGroup  the hover and the level changes the menu shares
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
#include <memory>
#include <vector>

namespace wy::ui {
class Menu;
}

namespace editor {

class Context;

class ToolEditMode : public ToolBase {
public:
    // What the transform gizmo of the move and rotate sub-tools keeps between frames.
    struct GizmoState {
        core::Vec2 centre;       // of the selection
        int part = 0;            // the handle under the cursor, 0 for none
        core::Vec2 pivot;        // cached snapped pivot
        bool pivotValid = false; // `pivot` holds a value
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
    // The gizmo's press test: true when it took the left press. False until the gizmo exists.
    bool gizmoPress();
    // The move and rotate handles; nothing until the gizmo exists.
    void drawGizmo();
    // The right-click menu; nothing until the menu exists.
    void openContextMenu();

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
};

} // namespace editor
