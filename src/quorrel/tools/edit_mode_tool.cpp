// The edit-mode tool: its frame, overlay, descriptions, keys and selection operations.
#include "edit_mode_tool.h"

#include "editor.h"

#include "editor/record_delta.h"
#include "editor/selection_records.h"

#include "platform/key_chord.h"
#include "platform/key_codes.h"
#include "platform/render.h"
#include "wyui/geometry.h"
#include "wyui/menu.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace editor {

namespace keys = input::keys;

namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr unsigned kOutlineAndFill = 3; // the painter's pass bits
// Half sides of the hovered vertex's squares, in pixels.
constexpr float kVertexRim = 3.0f;
constexpr float kVertexCentre = 2.0f;
constexpr std::uint32_t kHoverRed = wy::packColor({255, 0, 0, 255});
constexpr std::uint32_t kHoverYellow = wy::packColor({255, 224, 64, 255});
constexpr std::uint32_t kBoxColour = wy::packColor({255, 255, 255, 179});
// The digit keys that pick a trace layer, in layer order.
constexpr const char* kLayerDigits = "123456789";
// Must equal the length of kLayerDigits, because handleKeys uses it as the upper limit when it
// indexes that string.
constexpr std::uint32_t kLayerDigitCount = 9;
// The highest component kind that has a name. kindName prints a greater value as a number, and
// setComponentLayer refuses to touch such a component.
constexpr std::uint32_t kLastComponentType = 10;

// The range test runs before the element is read, so an index kept from an earlier frame or
// another level counts as none instead of reading past the vector.
bool liveVertex(const Context& ctx, std::uint32_t v) {
    return v < ctx.vertices.size() && ctx.vertices[v].valid();
}

bool liveComponent(const Context& ctx, std::uint32_t c) {
    return c < ctx.components.size() && ctx.components[c].valid();
}

// The kind's name; a script may write any byte as a kind, which the status line shows as its number.
std::string kindName(ComponentType type) {
    // The test comes before the name lookup, so componentTypeName is asked only about kinds up to
    // 10. A kind of 200 gives "type 200".
    if (static_cast<std::uint32_t>(type) > kLastComponentType)
        return "type " + std::to_string(static_cast<unsigned>(type));
    return componentTypeName(type);
}

// The definition a placement names, null for a free slot or an index past the table.
const GroupDef* definitionOf(const Workspace& ws, const Component& c) {
    // The returned pointer points into ws.group_defs, so it must not be kept across a change that
    // may grow or reorder that table.
    if (c.group_index >= ws.group_defs.size()) return nullptr;
    const GroupDef& def = ws.group_defs[c.group_index];
    return def.index == InvalidIndex ? nullptr : &def;
}

// The contents of a placement, null when they do not exist.
const Context* contentsOf(const Workspace& ws, const Component& c) {
    // The result is null both for an index past the table and for a slot that holds no context.
    // The workspace keeps ownership, so callers just look through the pointer.
    if (c.context_index >= ws.contexts.size()) return nullptr;
    return ws.contexts[c.context_index].get();
}

bool mouseOverImGuiWindow() {
    // IsWindowHovered needs a current ImGui context, so the null test has to stay on the left of
    // the &&.
    return ImGui::GetCurrentContext() != nullptr && ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow);
}

// As a stream prints a double with its default settings.
std::string number(float value) {
    std::ostringstream out;
    // The stream's default is six significant digits: 12.5 gives "12.5", while 1234567 gives
    // "1.23457e+06".
    out << static_cast<double>(value);
    return out.str();
}

std::string plural(std::uint32_t count, const char* word) {
    std::string text = std::to_string(count) + " " + word;
    // Zero takes the plural too: 0 gives "0 wires", 1 gives "1 wire", 2 gives "2 wires".
    if (count != 1) text += "s";
    return text;
}

} // namespace

ToolEditMode::ToolEditMode(Editor& editor)
    : ToolBase(editor), waitLeftRelease(leftHeldAtCreation), waitRightRelease(rightHeldAtCreation) {}

ToolEditMode::~ToolEditMode() = default;

// --- The frame ---------------------------------------------------------------------------------------

void ToolEditMode::update() {
    // The stages run in a fixed order, and each may end the frame: the button waits, the context
    // menu, modal dialogs and ImGui windows, a swallowed click, the gizmo, and last the canvas. A
    // stage placed earlier takes the input away from those after it, so moving one changes who
    // receives a click.
    Editor& ed = *editor;
    input::Source& in = *ed.input;
    if (waitLeftRelease) {
        // The frame that finds the button up returns as well, so the release belonging to the
        // awaited press does not reach the menu or the canvas.
        waitLeftRelease = in.mouseDown(kLeft);
        return;
    }
    if (waitRightRelease) {
        waitRightRelease = in.mouseDown(kRight);
        return;
    }
    // Sampled before openContextMenu can run below, so the frame that opens the menu still counts
    // as one without a menu. The left press and the early return below apply from the next frame
    // on.
    const bool menuOpen = isContextMenuOpen();
    // While a left press on the canvas is in progress, the right button neither moves the anchor
    // nor opens a menu.
    if (!boxActive) {
        // The anchor is taken at the press and the menu opens at the release, so a cursor that
        // drifts in between does not shift the centre of a later flip or turn.
        if (in.mousePressed(kRight)) menuAnchor = ed.cursor_pos;
        // A release that ended a cancel of a move or of an image placement opens no menu.
        if (in.mouseReleased(kRight) && !ed.editOps.rightReleaseConsumed &&
            !ed.imageTransform.rightReleaseConsumed)
            openContextMenu();
        // The left press made while the menu is up belongs to the menu. Without this flag, a
        // button still held after the menu has gone could go on to act on the canvas.
        if (menuOpen && in.mousePressed(kLeft)) swallowLeftClick = true;
    }
    // This returns before any hover field is reset, so the menu's actions still find the vertex,
    // component and group that were under the cursor when it opened.
    if (ed.modalDialogOpen() || menuOpen) {
        pointerOverUi = true;
        return;
    }
    hoverGroup = InvalidIndex;
    if (mouseOverImGuiWindow()) {
        pointerOverUi = true;
        return;
    }
    pointerOverUi = false;
    if (swallowLeftClick) {
        // The flag stays up while the button is held, and the frame that sees it released is
        // skipped too, so the whole click is used up.
        swallowLeftClick = in.mouseDown(kLeft);
        return;
    }
    // The gizmo is asked before the canvas, so a press it takes starts no selection box and does
    // not clear the selection it is about to move or turn.
    if (updateGizmo()) return;
    handleCanvasInput();
}

void ToolEditMode::handleCanvasInput() {
    Editor& ed = *editor;
    input::Source& in = *ed.input;
    if (in.keyDown(keys::Space)) {
        // Space pans: a box in progress is dropped, the selection stays.
        boxActive = false;
        clearHover();
        return;
    }
    // Remembered because boxActive may change further down. The release test needs to know whether
    // the press came in an earlier frame, and Backspace is ignored while one is in progress.
    const bool boxAtStart = boxActive;
    bool click = false;
    bool realBox = false;
    if (boxActive) {
        // boxEnd as an earlier frame left it: this frame's cursor is not taken yet.
        click = core::distanceSquared(boxStart, boxEnd) <= clickDistanceSquared;
        realBox = !click;
    }
    // The hover is looked up again only while the drag is no more than a click. Once it is a real
    // box, the last hover found stays as it is and nothing is described.
    if (!realBox) {
        hoverVertex = wireVertexUnderCursor();
        hoverComponent = componentUnderCursor();
        hoverGroup = InvalidIndex;
        if (liveComponent(*ed.current, hoverComponent) &&
            ed.current->components[hoverComponent].type == ComponentType::Group)
            hoverGroup = hoverComponent;
        // The component is described after the vertex, so with both under the cursor its line is
        // the one written last.
        if (!statusHoldsLine()) {
            describeVertex(hoverVertex);
            describeComponent(hoverComponent);
        }
        // A successful leave ends the frame, because ed.current is now another context and the
        // rest of the frame would work with positions from the level just left.
        if (!boxAtStart && in.keyPressed(keys::Backspace) && leaveGroup()) return;
    }
    if (ed.editOps.leftReleaseConsumed) {
        // The release ended a move: the press that began it started no selection.
        boxActive = false;
        return;
    }
    const bool pressed = in.mousePressed(kLeft);
    if (pressed) {
        boxActive = true;
        boxStart = ed.cursor_pos;
    }
    // Runs in the press frame too, so boxEnd starts at the press position and the next frame's
    // click test does not measure against the end of an earlier box.
    if (in.mouseDown(kLeft)) boxEnd = ed.cursor_pos;
    // A release counts only for a press this tool saw: one whose press went elsewhere (a dropped box,
    // the interface, a wait flag) selects nothing.
    if (in.mouseReleased(kLeft) && (boxAtStart || pressed)) {
        // A press and release in one frame is a click, not a box of no size.
        if (!boxAtStart) click = true;
        boxEnd = ed.cursor_pos;
        boxActive = false;
        // Sorts the corners so that boxStart holds the smaller coordinates whichever way the drag
        // went: (10,2) to (4,8) becomes (4,2) to (10,8). The click or box decision was made above
        // and does not depend on this.
        if (boxStart.x > boxEnd.x) std::swap(boxStart.x, boxEnd.x);
        if (boxStart.y > boxEnd.y) std::swap(boxStart.y, boxEnd.y);
        if (click) {
            // clickSelection enters a group on a double click, which replaces ed.current;
            // comparing the pointer before and after detects that.
            const Context* before = ed.current;
            clickSelection();
            // A group entered: the pins of the level left behind are not marked.
            if (ed.current != before) return;
        } else {
            boxSelection();
        }
        markPins();
        return;
    }
    // Keys wait until the left press is over, so Delete, paste or a layer digit cannot change the
    // drawing in the middle of a drag.
    if (boxActive) return;
    handleKeys();
}

void ToolEditMode::clickSelection() {
    Editor& ed = *editor;
    const bool shift = ed.input->keyDown(keys::Shift);
    // The detector is fed on every click, Shift clicks included, before it is known whether
    // anything was hit. The editor's own clock is preferred when one is set.
    const bool dbl = doubleClick.click(ed.cursor_pos_screen, ed.clock ? ed.clock() : secondsSinceStart());
    const Context& ctx = *ed.current;
    // The hover is tested again here and reduced to InvalidIndex when it is not live. Below, a
    // component wins over a vertex when both are under the cursor.
    const std::uint32_t component = liveComponent(ctx, hoverComponent) ? hoverComponent : InvalidIndex;
    const std::uint32_t vertex = liveVertex(ctx, hoverVertex) ? hoverVertex : InvalidIndex;
    if (shift) {
        if (component != InvalidIndex)
            toggleComponent(component);
        else if (vertex != InvalidIndex)
            toggleVertex(vertex);
    } else {
        if (component != InvalidIndex)
            selectOnlyComponent(component);
        else if (vertex != InvalidIndex)
            selectOnlyVertex(vertex);
        else
            selectNone();
    }
    // The group is selected first and entered last, because the selection calls work on ed.current
    // and the index names a component of the outer level. For a component that is not a usable
    // group, enterGroup returns false and the click stays a plain selection.
    if (dbl && !shift && component != InvalidIndex) enterGroup(component);
}

void ToolEditMode::boxSelection() {
    Editor& ed = *editor;
    const std::vector<std::uint32_t> vertices = ed.wireVerticesInRect(boxStart, boxEnd);
    const std::vector<std::uint32_t> components = ed.componentsInRect(boxStart, boxEnd);
    // Shift is tested before Control, so holding both adds to the selection.
    if (ed.input->keyDown(keys::Shift))
        addToSelection(vertices, components);
    else if (ed.input->keyDown(keys::Control))
        removeFromSelection(vertices, components);
    else
        replaceSelection(vertices, components);
}

void ToolEditMode::markPins() {
    Context& ctx = *editor->current;
    // Raises marks and clears none. moveSelectionToLayer reads them to decide whether a wire's
    // ends belong to the selection, so a wire between two pins of selected components can count
    // without its vertices being selected. A pin index past the vertices is skipped.
    for (const Component& c : ctx.components) {
        if (c.invalid() || !c.selected) continue;
        for (std::uint32_t pin : c.connected)
            if (pin < ctx.vertices.size()) ctx.vertices[pin].selected_component = true;
    }
}

bool ToolEditMode::statusHoldsLine() const {
    const Editor& ed = *editor;
    const double now = ed.clock ? ed.clock() : secondsSinceStart();
    // With a 3 second hold, a message shown at 10.0 keeps its line at 12.9 and gives it up at
    // 13.0.
    if (ed.statusMessage.shown && now - ed.statusMessage.startTime < statusHoldSeconds) return true;
    // File commands stamp their reports on the system clock.
    if (ed.lastReportTime != std::chrono::system_clock::time_point{}) {
        const auto age = std::chrono::system_clock::now() - ed.lastReportTime;
        if (age < std::chrono::duration<double>(statusHoldSeconds)) return true;
    }
    return false;
}

// --- Overlay -----------------------------------------------------------------------------------------

void ToolEditMode::drawOverlay() {
    Editor& ed = *editor;
    drawGizmo();
    const Context& ctx = *ed.current;
    // The camera offset is added in drawing units before scaling: with an offset of (10,0) and a
    // zoom of 2, the point (5,5) lands at (30,10).
    const auto screen = [&ed](core::Vec2 p) { return (p + ed.pos) * ed.zoom; };
    if (liveVertex(ctx, hoverVertex)) {
        const Vertex& v = ctx.vertices[hoverVertex];
        const core::Vec2 s = screen(v.pos);
        render::setColor(kHoverRed);
        render::drawRect(false, s.x - kVertexRim, s.y - kVertexRim, s.x + kVertexRim, s.y + kVertexRim);
        // The yellow square has a half side of 2 against the red one's 3, so it leaves a red rim
        // of one pixel. A selected vertex is left without the yellow centre, which tells the two
        // states apart under the cursor.
        if (!v.selected) {
            render::setColor(kHoverYellow);
            render::drawRect(false, s.x - kVertexCentre, s.y - kVertexCentre, s.x + kVertexCentre,
                             s.y + kVertexCentre);
        }
    }
    if (liveComponent(ctx, hoverComponent)) {
        render::setColor(kHoverRed);
        ed.painter.drawComponent(ctx, ctx.components[hoverComponent], kOutlineAndFill);
    }
    if (boxActive && ed.input->mouseDown(kLeft)) {
        render::setColor(kBoxColour);
        // The line width is shared render state, so it is saved here and put back after the box is
        // drawn.
        const float width = render::lineWidth();
        render::setLineWidth(1.0f);
        const core::Vec2 a = screen(boxStart);
        const core::Vec2 b = screen(boxEnd);
        render::begin(render::kLines);
        render::drawDashedRect(a.x, a.y, b.x, b.y);
        render::end();
        render::setLineWidth(width);
    }
}

// --- Shared with the menu --------------------------------------------------------------------------

void ToolEditMode::clearHover() {
    hoverVertex = InvalidIndex;
    hoverComponent = InvalidIndex;
}

bool ToolEditMode::enterGroup(std::uint32_t component) {
    Editor& ed = *editor;
    if (!liveComponent(*ed.current, component)) return false;
    if (!ed.enterGroup(ed.current->components[component])) return false;
    // update then skips frames until the right button is up. If it is not held, the wait costs a
    // single frame.
    waitRightRelease = true;
    clearHover();
    return true;
}

bool ToolEditMode::leaveGroup() {
    if (!editor->leaveGroup()) return false;
    // The hover indices are positions in the level just left and could name unrelated elements in
    // the parent.
    clearHover();
    return true;
}

bool ToolEditMode::isContextMenuOpen() const {
    // The menu object is kept after its popup has gone, so a non-null contextMenu is not enough;
    // the expired popup reference tells that it was closed.
    return contextMenu && !contextMenu->shownPopup.expired();
}

// --- Descriptions ------------------------------------------------------------------------------------

void ToolEditMode::describeVertex(std::uint32_t v) {
    const Context& ctx = *editor->current;
    if (!liveVertex(ctx, v)) return;
    const Vertex& vertex = ctx.vertices[v];
    // Builds a line such as "vertex: 7 {3, 12} at (1.5,2)", where 3 and 12 are the vertices at the
    // far ends of its wires. A connected component appears in the braces as its kind and index
    // instead.
    std::string text = "vertex: " + std::to_string(v) + " {";
    bool first = true;
    for (const NodeRef& ref : vertex.connected) {
        if (!first) text += ", ";
        first = false;
        if (ref.type != ComponentType::Wire) {
            text += kindName(ref.type) + " " + std::to_string(ref.index);
        } else if (ref.index < ctx.segments.size()) {
            const Segment& s = ctx.segments[ref.index];
            // Picks the end that is not v: for a wire with a = 7 and b = 3, vertex 7 prints 3 and
            // vertex 3 prints 7.
            text += std::to_string(s.a == v ? s.b : s.a);
        } else {
            // A reference past the wires (only a script writes one) names no far end.
            text += "?";
        }
    }
    text += "} at (" + number(vertex.pos.x) + "," + number(vertex.pos.y) + ")";
    if (editor->log != nullptr) editor->log->info(text, true);
}

void ToolEditMode::describeComponent(std::uint32_t c) {
    const Editor& ed = *editor;
    const Context& ctx = *ed.current;
    if (!liveComponent(ctx, c)) return;
    const Component& component = ctx.components[c];
    std::string text = kindName(component.type) + ": ";
    if (component.type == ComponentType::Group) {
        // A group placement shows the name of its definition, not its own name field. A group
        // "adder" at index 5 with pins 2 and 9 ends in "adder 5 {2, 9}"; without a name or a live
        // definition, just the index and pins follow the kind.
        const GroupDef* def = definitionOf(ed, component);
        if (def != nullptr && !def->name.empty()) text += def->name + " ";
    } else if (!component.name.empty()) {
        text += component.name + " ";
    }
    text += std::to_string(c) + " {";
    for (std::size_t i = 0; i < component.connected.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(component.connected[i]);
    }
    text += "}";
    if (editor->log != nullptr) editor->log->info(text, true);
}

// --- Keys --------------------------------------------------------------------------------------------

void ToolEditMode::handleKeys() {
    Editor& ed = *editor;
    input::Source& in = *ed.input;
    if (input::pressedWith(in, 'C', keys::ModControl)) {
        ed.copyToClipboard(ed.snapToGrid(ed.cursor_pos));
    } else if (input::pressedWith(in, 'V', keys::ModControl)) {
        paste();
    } else if (input::pressedWithout(in, 'N', keys::ModControl)) {
        // Ctrl+N is the file command's new document: grouping first would leave it a change to ask about.
        groupSelection();
    }
    if (in.keyPressed(keys::Delete)) deleteSelection();
    const std::uint32_t count =
        std::min<std::uint32_t>(kLayerDigitCount, static_cast<std::uint32_t>(ed.trace_layers.size()));
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!input::pressedWithout(in, kLayerDigits[i], keys::ModShift | keys::ModControl)) continue;
        // The current layer changes even when the selection is empty or already there. The return
        // lets one digit act per frame, the lowest if several are pressed together.
        ed.currentLayer = i;
        moveSelectionToLayer(i);
        return;
    }
}

void ToolEditMode::paste() {
    Editor& ed = *editor;
    bool pasted = false;
    {
        // The inner block ends this record before beginMove starts the grab, so the paste is
        // complete as a step of its own.
        RecordedEdit edit(ed, "paste", 1);
        // The pasted elements alone are the selection the grab takes; a refused paste keeps the
        // selection and leaves no step.
        pasted = ed.pasteFromClipboard(ed.snapToGrid(ed.cursor_pos), [&] {
            verticesSelectAll(false);
            componentsSelectAll(false);
        });
    }
    if (pasted) ed.editOps.beginMove(0, 0);
}

void ToolEditMode::groupSelection() {
    Editor& ed = *editor;
    // The new definition and contents level are only taken back by the workspace-wide record.
    RecordedEdit edit(ed, "group selection", 1);
    ed.groupFromSelection();
}

// --- Selection ---------------------------------------------------------------------------------------

void ToolEditMode::mergeSteps() {
    History& history = editor->history;
    // Without a step of their own, the last two steps may belong to earlier, separate changes.
    if (history.disabled || history.open) return;
    // This joins whichever two selection steps are newest, so callers must run it directly after
    // recording the "select none" and "select" pair, with no other step between.
    history.mergeSelectionSteps();
}

void ToolEditMode::toggleVertex(std::uint32_t v) {
    Context& ctx = *editor->current;
    // at() throws for a bad index before the step is pushed, so a failed call leaves both the
    // history and the selection untouched.
    Vertex& vertex = ctx.vertices.at(v);
    editor->history.pushSelection(std::make_unique<RecordSelection>(
        std::vector<std::uint32_t>{v}, std::vector<std::uint32_t>{}, RecordSelection::Toggle));
    ctx.selectVertex(vertex, !vertex.selected);
}

void ToolEditMode::toggleComponent(std::uint32_t c) {
    Context& ctx = *editor->current;
    Component& component = ctx.components.at(c);
    editor->history.pushSelection(std::make_unique<RecordSelection>(
        std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{c}, RecordSelection::Toggle));
    ctx.selectComponent(component, !component.selected);
}

void ToolEditMode::selectOnlyVertex(std::uint32_t v) {
    Context& ctx = *editor->current;
    // Called just for its range check: it must throw before selectNone drops the old selection.
    // The same check guards selectOnlyComponent.
    ctx.vertices.at(v);
    selectNone();
    editor->history.recordSelect({v}, {});
    mergeSteps();
    ctx.selectVertex(ctx.vertices[v], true);
}

void ToolEditMode::selectOnlyComponent(std::uint32_t c) {
    Context& ctx = *editor->current;
    ctx.components.at(c);
    selectNone();
    editor->history.recordSelect({}, {c});
    mergeSteps();
    ctx.selectComponent(ctx.components[c], true);
}

void ToolEditMode::selectAll() {
    editor->editOps.selectAll(true);
}

void ToolEditMode::selectNone() {
    editor->editOps.selectAll(false);
}

void ToolEditMode::addToSelection(const std::vector<std::uint32_t>& vertices,
                                  const std::vector<std::uint32_t>& components) {
    Context& ctx = *editor->current;
    editor->history.pushSelection(
        std::make_unique<RecordSelection>(vertices, components, RecordSelection::Select));
    ctx.selectVertices(vertices, true);
    ctx.selectComponents(components, true);
}

void ToolEditMode::removeFromSelection(const std::vector<std::uint32_t>& vertices,
                                       const std::vector<std::uint32_t>& components) {
    Context& ctx = *editor->current;
    editor->history.pushSelection(
        std::make_unique<RecordSelection>(vertices, components, RecordSelection::Deselect));
    ctx.selectVertices(vertices, false);
    ctx.selectComponents(components, false);
}

void ToolEditMode::replaceSelection(const std::vector<std::uint32_t>& vertices,
                                    const std::vector<std::uint32_t>& components) {
    Context& ctx = *editor->current;
    selectNone();
    editor->history.recordSelect(vertices, components);
    mergeSteps();
    ctx.selectVertices(vertices, true);
    ctx.selectComponents(components, true);
}

void ToolEditMode::invertSelection() {
    editor->editOps.invertSelection();
}

void ToolEditMode::selectConnected(std::uint32_t c) {
    Context& ctx = *editor->current;
    // The snapshot has to be taken before the walk, since the step is worked out by comparing it
    // with the selection afterwards. The two lists are there for collectConnected to fill and are
    // not read here.
    const SelectionSnapshot before = snapshotSelection(ctx);
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> components;
    // The walk also trims dangling ends of the selection it found, elements it did not list among
    // them: the step is what changed, not what it lists.
    ctx.collectConnected(c, vertices, components);
    recordSelectionChange(*editor, before);
}

namespace {

// Selects every valid placement of the context that `matches`, as one selection step.
template <class Matches>
void selectPlacements(Editor& ed, Matches matches) {
    Context& ctx = *ed.current;
    const SelectionSnapshot before = snapshotSelection(ctx);
    for (Component& c : ctx.components) {
        if (c.invalid() || c.type != ComponentType::Group || !matches(c)) continue;
        // Matches are added to what is already selected; nothing is deselected. The comparison
        // with the snapshot after the loop then records all of them together.
        ctx.selectComponent(c, true);
    }
    recordSelectionChange(ed, before);
}

} // namespace

void ToolEditMode::selectSameNamedGroups(std::uint32_t g) {
    Editor& ed = *editor;
    const Context& ctx = *ed.current;
    if (!liveComponent(ctx, g) || ctx.components[g].type != ComponentType::Group) return;
    const GroupDef* own = definitionOf(ed, ctx.components[g]);
    // A placement without a live definition has no name to compare, so the selection is left
    // alone. An existing but empty name does go on and matches the other unnamed groups.
    if (own == nullptr) return;
    const std::string name = own->name;
    selectPlacements(ed, [&ed, &name](const Component& c) {
        const GroupDef* def = definitionOf(ed, c);
        return def != nullptr && def->name == name;
    });
}

void ToolEditMode::selectUnnamedGroups() {
    Editor& ed = *editor;
    selectPlacements(ed, [&ed](const Component& c) {
        const GroupDef* def = definitionOf(ed, c);
        return def != nullptr && def->name.empty();
    });
}

void ToolEditMode::selectIdenticalGroups(std::uint32_t g) {
    Editor& ed = *editor;
    const Context& ctx = *ed.current;
    if (!liveComponent(ctx, g) || ctx.components[g].type != ComponentType::Group) return;
    const Context* own = contentsOf(ed, ctx.components[g]);
    if (own == nullptr) return;
    selectPlacements(ed, [&ed, own](const Component& c) {
        const Context* contents = contentsOf(ed, c);
        // The placement g passes through the same test as the others, so it is not selected on the
        // strength of being the pattern.
        return contents != nullptr && contents->sameTopology(*own);
    });
}

// --- Layers and geometry ----------------------------------------------------------------------------

void ToolEditMode::moveSelectionToLayer(std::uint32_t layer) {
    Editor& ed = *editor;
    if (ed.current == nullptr || layer >= ed.trace_layers.size()) return;
    const Context& ctx = *ed.current;
    // An end counts when its vertex is selected or is marked as a pin of a selected component. A
    // wire needs both: from a selected vertex 4 to an unselected, unmarked vertex 9, it is not
    // counted as work.
    const auto inSelection = [&ctx](std::uint32_t v) {
        return v < ctx.vertices.size() && (ctx.vertices[v].selected || ctx.vertices[v].selected_component);
    };
    bool work = std::any_of(ctx.components.begin(), ctx.components.end(), [layer](const Component& c) {
        return c.valid() && c.selected && c.layer != layer;
    });
    // Looks for work before opening a record, so that pressing the digit of the layer the
    // selection is already on logs a message and adds no step to the history.
    if (!work) {
        work = std::any_of(ctx.segments.begin(), ctx.segments.end(), [&](const Segment& s) {
            return s.valid() && inSelection(s.a) && inSelection(s.b) && s.layer != layer;
        });
    }
    const std::string layerName = layerDisplayName(ed, layer);
    if (!work) {
        if (ed.log != nullptr)
            ed.log->event("nothing moved to " + layerName + " (selection is empty or already there)");
        return;
    }
    RecordedEdit edit(ed, "set layer");
    const Context::LayerMoveCount moved = ed.current->moveSelectionToLayer(layer);
    // Written while the record is open; the counts can be 0 when the elements were not editable.
    if (ed.log != nullptr)
        ed.log->event("moved to " + layerName + ": " + plural(moved.wires, "wire") + ", " +
                      plural(moved.components, "component"));
}

void ToolEditMode::setComponentLayer(std::uint32_t component, std::uint32_t layer) {
    Editor& ed = *editor;
    if (ed.current == nullptr || layer >= ed.trace_layers.size()) return;
    Context& ctx = *ed.current;
    if (!liveComponent(ctx, component)) return;
    Component& c = ctx.components[component];
    // A type without a name (only a script writes one) is left alone.
    if (static_cast<std::uint32_t>(c.type) > kLastComponentType) return;
    const std::string layerName = layerDisplayName(ed, layer);
    // Reported before a record is opened, so choosing the present layer again leaves no step.
    if (c.layer == layer) {
        if (ed.log != nullptr) ed.log->event("already on " + layerName);
        return;
    }
    RecordedEdit edit(ed, "set component layer");
    c.layer = layer;
    // The layer is written straight into the component here, so the change counter is raised by
    // hand beside it.
    ++ed.unrevisedChanges;
    if (ed.log != nullptr)
        ed.log->event(kindName(c.type) + " #" + std::to_string(component) + " moved to " + layerName);
}

void ToolEditMode::mergeVertices() {
    // The record lives until the method returns, so the whole change falls inside it. The edits
    // below rely on the same scoping, which means the record must be a named local declared before
    // the change.
    RecordedEdit edit(*editor, "merge vertices");
    editor->current->mergeSelectedVertices();
}

void ToolEditMode::dissolveVertices() {
    // A dissolved wire inside a selected placement's reach is restored only by the wide record.
    RecordedEdit edit(*editor, "dissolve vertices", editor->current->hasSelectedGroup() ? 1 : 0);
    editor->current->dissolveSelectedVertices();
}

void ToolEditMode::deleteSelection() {
    // A deleted placement's definition and contents come back only with the wide record.
    RecordedEdit edit(*editor, "delete selection", editor->current->hasSelectedGroup() ? 1 : 0);
    editor->current->deleteSelection();
}

void ToolEditMode::flipHorizontal() {
    // Uses the position of the right press, not the present cursor, so moving the pointer on to a
    // menu entry does not shift the axis. The vertical flip and both turns take the same anchor.
    RecordedEdit edit(*editor, "flip horizontal");
    editor->current->flipSelectionHorizontal(menuAnchor.x);
}

void ToolEditMode::flipVertical() {
    RecordedEdit edit(*editor, "flip vertical");
    editor->current->flipSelectionVertical(menuAnchor);
}

void ToolEditMode::rotateCcw() {
    RecordedEdit edit(*editor, "rotate ccw");
    editor->current->rotateSelectionCcw(menuAnchor);
}

void ToolEditMode::rotateCw() {
    RecordedEdit edit(*editor, "rotate cw");
    editor->current->rotateSelectionCw(menuAnchor);
}

} // namespace editor
