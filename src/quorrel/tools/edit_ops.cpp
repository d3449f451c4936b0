// The edit operations: moves of the selection, duplicate, and the selection keys.
#include "edit_ops.h"

#include "editor.h"

#include "editor/record_delta.h"
#include "editor/selection_records.h"

#include "platform/key_chord.h"
#include "platform/key_codes.h"
#include "platform/render.h"
#include "wyui/geometry.h"

#include <exception>
#include <string>
#include <utility>

namespace editor {

namespace keys = input::keys;

namespace {

// Mouse button indices, as passed to the input source's pressed, released and down queries.
constexpr int kLeft = 0;
constexpr int kRight = 1;
// Drawing units: how near the cursor must come to a vertex or wire for L.
constexpr float kPickRadius = 8.0f;
// The guide line reaches this far each way from the centroid, in pixels: past any window.
constexpr float kGuideReach = 100000.0f;
constexpr float kGuideWidth = 1.5f;

// Picked by drawAxisGuide: the horizontal colour for constraint 1, the vertical one for constraint
// 2.
constexpr std::uint32_t kHorizontalGuide = wy::packColor({226, 90, 74, 200});
constexpr std::uint32_t kVerticalGuide = wy::packColor({111, 191, 74, 200});

// Decides in selectLinkedWire which components the wire walk may select: supply and ground
// symbols, in both variants.
bool isRail(ComponentType type) {
    return type == ComponentType::Gnd || type == ComponentType::Vcc || type == ComponentType::GndR ||
           type == ComponentType::VccR;
}

// The moved and start lists hold plain indices across frames, so an element may have gone since it
// was collected. The bound is tested first because valid() reads the element.
bool liveVertex(const Context& ctx, std::uint32_t v) {
    return v < ctx.vertices.size() && ctx.vertices[v].valid();
}

bool liveComponent(const Context& ctx, std::uint32_t c) {
    return c < ctx.components.size() && ctx.components[c].valid();
}

} // namespace

// A second call does nothing, since `active` is cleared before endRecord runs. A holder that
// opened no record also does nothing here, so a record opened elsewhere stays open.
void EditOps::PendingRecord::end() {
    if (!active) return;
    active = false;
    history.endRecord(commit);
}

EditOps::EditOps(Editor& editor_) : editor(editor_) {}

// The history dies with the document right after: an open record needs no closing.
EditOps::~EditOps() = default;

// Settles the button flags first, then gives the frame to the move in flight or to at most one
// key. The flags come first because updateMove may set them again in the same frame.
void EditOps::update() {
    Context* ctx = editor.current;
    if (ctx == nullptr) return;
    input::Source& in = *editor.input;
    // Both consumed flags hold for one update: they are cleared here and set again when the
    // awaited release arrives or a move ends.
    rightReleaseConsumed = false;
    if (awaitRightRelease && in.mouseReleased(kRight)) {
        awaitRightRelease = false;
        rightReleaseConsumed = true;
    }
    leftReleaseConsumed = false;
    if (awaitLeftRelease && in.mouseReleased(kLeft)) {
        awaitLeftRelease = false;
        leftReleaseConsumed = true;
    }
    try {
        // A move in flight takes the whole frame, so a key such as A or G cannot change the
        // selection or restart the move under it.
        if (state == 1) {
            updateMove();
            return;
        }
        // Each key with the modifiers of its own press: a quick chord is up again when the frame runs.
        if (in.keyPressed('A')) {
            // Shift+A does nothing but still uses up the branch, so no later key is looked at in
            // that frame. Alt turns the call into "select none".
            const int mods = in.pressMods('A');
            if ((mods & keys::ModShift) == 0) selectAll((mods & keys::ModAlt) == 0);
        } else if (input::pressedWith(in, 'I', keys::ModControl)) {
            invertSelection();
        } else if (in.keyPressed('L')) {
            if ((in.pressMods('L') & keys::ModControl) != 0)
                selectLinkedWire();
            else
                selectLinkedAtCursor();
        } else if (in.keyPressed('G')) {
            // Mode 0 with no constraint: the elements follow the cursor until the next left press.
            beginMove(0, 0);
        } else if (input::pressedWith(in, keys::Left, keys::ModShift)) {
            rotateSelection(false);
        } else if (input::pressedWith(in, keys::Right, keys::ModShift)) {
            rotateSelection(true);
        } else if (input::pressedWith(in, 'D', keys::ModShift)) {
            duplicate();
        }
    } catch (const std::exception& e) {
        // A script can leave elements the operations cannot read; the frame goes on.
        if (editor.log != nullptr) editor.log->error(std::string("edit: ") + e.what());
    }
}

void EditOps::selectAll(bool select) {
    Context* ctx = editor.current;
    if (ctx == nullptr) return;
    // Captured before the change; the selection changes also when no record could be taken.
    editor.history.pushSelection(std::make_unique<RecordSelectAll>(select));
    ctx->verticesSelectAll(select);
    ctx->componentsSelectAll(select);
}

void EditOps::invertSelection() {
    Context* ctx = editor.current;
    if (ctx == nullptr) return;
    // Recorded: a later undo of an older record would otherwise write its snapshot over the change.
    RecordedEdit edit(editor, "invert selection");
    ctx->verticesToggleSelection();
    ctx->componentsToggleSelection();
}

void EditOps::rotateSelection(bool clockwise) {
    Context* ctx = editor.current;
    if (ctx == nullptr) return;
    // A quarter turn about a grid point takes points of a square grid to points of the same grid,
    // so the cursor is snapped before it serves as the centre.
    const core::Vec2 centre = editor.snapToGrid(editor.cursor_pos);
    RecordedEdit edit(editor, clockwise ? "rotate cw" : "rotate ccw");
    if (clockwise)
        ctx->rotateSelectionCw(centre);
    else
        ctx->rotateSelectionCcw(centre);
}

// Leaves two history steps, the duplication and the move that follows. Cancelling the grab undoes
// just the move: the copies stay where duplicateSelection put them.
void EditOps::duplicate() {
    Context* ctx = editor.current;
    if (ctx == nullptr) return;
    // Copies of placements clone their definitions, so a group in the selection needs the wide scope.
    const std::uint32_t scope = ctx->hasSelectedGroup() ? 1 : 0;
    {
        // The inner block ends this edit before beginMove runs, because openMoveRecord takes no
        // record of its own while the history has one open.
        RecordedEdit edit(editor, "duplicate selection", scope);
        ctx->duplicateSelection();
    }
    beginMove(0, 0);
}

void EditOps::beginMove(int newConstraint, int newCommitMode) {
    constraint = newConstraint;
    commitMode = newCommitMode;
    Context* ctx = editor.current;
    if (ctx == nullptr) return;
    // Offsets are measured from the raw cursor, not the snapped one. With the anchor at (10, 10),
    // a vertex at (13, 10) gets pos_t (3, 0); once the cursor is at (20, 10) the vertex goes to
    // the snapped (23, 10).
    anchor = editor.cursor_pos;
    movedVertices.clear();
    movedComponents.clear();
    startVertices_.clear();
    startComponents_.clear();
    for (std::uint32_t i = 0; i < ctx->vertices.size(); ++i) {
        Vertex& v = ctx->vertices[i];
        if (!v.valid() || !v.selected || !editor.isEditable(*ctx, v)) continue;
        v.pos_t = v.pos - anchor;
        movedVertices.push_back(i);
        startVertices_.emplace_back(i, v.pos);
    }
    for (std::uint32_t i = 0; i < ctx->components.size(); ++i) {
        Component& c = ctx->components[i];
        if (!c.valid() || !c.selected || !editor.isEditable(c)) continue;
        c.pos_t = c.pos - anchor;
        movedComponents.push_back(i);
        startComponents_.emplace_back(i, c.pos);
        // Pins get offsets and start positions but stay out of movedVertices. A pin shared by two
        // selected components, or selected itself, is listed more than once in startVertices_,
        // each time with the same position, since nothing has moved yet.
        for (const std::uint32_t pin : c.connected) {
            if (pin >= ctx->vertices.size()) continue;
            ctx->vertices[pin].pos_t = ctx->vertices[pin].pos - anchor;
            startVertices_.emplace_back(pin, ctx->vertices[pin].pos);
        }
    }
    // With nothing to move, no record is opened and the state is left alone, so an empty grab adds
    // no history step.
    if (movedVertices.empty() && movedComponents.empty()) return;
    // The record must capture the elements before updateMove first places them. The state is set
    // last, so a throw while capturing does not leave a move running.
    openMoveRecord();
    state = 1;
}

void EditOps::openMoveRecord() {
    // A holder still here from an earlier move is ended by its own commit flag before it is
    // replaced; otherwise the history's record would stay open with no one to close it.
    if (pendingRecord) {
        std::unique_ptr<PendingRecord> left = std::move(pendingRecord);
        left->end();
    }
    // The holder is made even when the history is disabled or already has an open record. It then
    // stays inactive, and ending it leaves the history untouched.
    auto holder = std::make_unique<PendingRecord>(editor.history);
    History& history = editor.history;
    if (!history.disabled && !history.open) {
        // The capture comes before the push, so a throw leaves neither an entry without its
        // snapshot nor `open` set. `position` advances together with the new entry.
        history.truncate();
        auto record = std::make_unique<RecordDelta>("move", 0);
        record->capture(editor);
        history.entries.push_back({std::move(record), false, false});
        ++history.position;
        history.open = true;
        holder->active = true;
    }
    pendingRecord = std::move(holder);
}

// Works from the stored offsets, so rounding does not add up over frames. As each element is
// snapped separately, elements that began off the grid can change their spacing.
void EditOps::placeMoved(core::Vec2 target) {
    Context& ctx = *editor.current;
    const auto at = [&](core::Vec2 offset) { return editor.snapToGrid(target + offset); };
    // An index that names no live element (a script or an undo removed it) is skipped.
    for (const std::uint32_t v : movedVertices)
        if (liveVertex(ctx, v)) ctx.vertices[v].pos = at(ctx.vertices[v].pos_t);
    for (const std::uint32_t n : movedComponents) {
        if (!liveComponent(ctx, n)) continue;
        Component& c = ctx.components[n];
        // A pin that is also in movedVertices is written twice with the same result, as a vertex
        // has a single pos_t.
        c.pos = at(c.pos_t);
        for (const std::uint32_t pin : c.connected)
            if (liveVertex(ctx, pin)) ctx.vertices[pin].pos = at(ctx.vertices[pin].pos_t);
    }
}

// Places the elements before it looks at the buttons, so a commit keeps the positions of the very
// frame in which the button changed.
void EditOps::updateMove() {
    Context* ctx = editor.current;
    if (ctx == nullptr) return;
    input::Source& in = *editor.input;
    // A key switches its own axis on or off and replaces the other: X takes constraint 1 to 0, and
    // 0 or 2 to 1. The new axis applies in this same frame.
    if (in.keyPressed('X'))
        constraint = constraint == 1 ? 0 : 1;
    else if (in.keyPressed('Y'))
        constraint = constraint == 2 ? 0 : 2;
    core::Vec2 t = editor.cursor_pos;
    // Holding one coordinate at the anchor cancels the movement on that axis. With the anchor at
    // (10, 10), the cursor at (25, 18) and constraint 1, the target is (25, 10), so an offset of
    // (3, 0) lands on the snapped (28, 10).
    if (constraint == 1) t.y = anchor.y;
    if (constraint == 2) t.x = anchor.x;
    placeMoved(t);
    // placeMoved writes the positions straight into the elements, so the revision is bumped here
    // in each frame of the move, even when the cursor stood still.
    ctx->bumpRevision();

    // Tested before the cancel inputs: if a commit and a right press or Escape fall in one frame,
    // the move is committed.
    const bool commit = commitMode == 1 ? in.mouseReleased(kLeft) : in.mousePressed(kLeft);
    if (commit) {
        state = 0;
        // A grab ends on the press, so its release is still to come and update must catch it
        // later, or it would pass for a click.
        if (commitMode != 1 && in.mouseDown(kLeft))
            awaitLeftRelease = true;
        else
            leftReleaseConsumed = true; // a drag's release, or a click released within this frame
        std::unique_ptr<PendingRecord> record = std::move(pendingRecord);
        if (record) {
            // Looked up before end(), which clears `active`. It stays null when this move opened
            // no record.
            const History& history = editor.history;
            const RecordBase* made =
                record->active && !history.entries.empty() ? history.entries.back().record.get() : nullptr;
            record->end();
            // A port deleted while the move was in flight takes its pins along in the move's step.
            followGroupPorts(editor, ctx->index, made);
        }
    } else if (in.mousePressed(kRight)) {
        reset();
        // A click released within this frame leaves no release to wait for.
        if (in.mouseDown(kRight))
            awaitRightRelease = true;
        else
            rightReleaseConsumed = true;
    } else if (in.keyPressed(keys::Escape)) {
        reset();
    }
}

// Closes the record as not committed, then restores the start positions. It may be called while
// idle: the state stays 0 and no element is moved.
void EditOps::reset() {
    if (pendingRecord) {
        std::unique_ptr<PendingRecord> record = std::move(pendingRecord);
        record->commit = false;
        record->end();
        if (editor.current != nullptr) followGroupPorts(editor, editor.current->index, nullptr);
    }
    if (editor.input->mouseDown(kLeft)) awaitLeftRelease = true;
    // The start lists are not cleared by a commit. Without the test for state 1, a reset while
    // idle would throw elements back to where an already finished move began.
    if (state == 1 && editor.current != nullptr) {
        // An index that names no live element any more is skipped.
        Context& ctx = *editor.current;
        for (const auto& [v, at] : startVertices_)
            if (liveVertex(ctx, v)) ctx.vertices[v].pos = at;
        for (const auto& [n, at] : startComponents_)
            if (liveComponent(ctx, n)) ctx.components[n].pos = at;
        ctx.bumpRevision();
    }
    state = 0;
}

core::Vec2 EditOps::movedCentroid() const {
    const Context* ctx = editor.current;
    if (ctx == nullptr) return anchor;
    // A plain mean over vertices and components alike: vertices at (0, 0) and (10, 0) with a
    // component at (20, 30) give (30, 30) / 3 = (10, 10).
    core::Vec2 sum;
    std::uint32_t count = 0;
    for (const std::uint32_t v : movedVertices) {
        if (!liveVertex(*ctx, v)) continue;
        sum += ctx->vertices[v].pos;
        ++count;
    }
    for (const std::uint32_t n : movedComponents) {
        if (!liveComponent(*ctx, n)) continue;
        sum += ctx->components[n].pos;
        ++count;
    }
    // Reached with zero also when the moved elements have all been removed since; the anchor then
    // stands in and the division is avoided.
    if (count == 0) return anchor;
    return sum * (1.0f / static_cast<float>(count));
}

void EditOps::drawAxisGuide() {
    if (state != 1 || constraint == 0) return;
    const core::Vec2 c = movedCentroid();
    // The pan is in drawing units and is added before scaling: a centroid at (10, 20) with pan (5,
    // 0) and zoom 2 is drawn at (30, 40).
    const core::Vec2 p = (c + editor.pos) * editor.zoom;
    render::setColor(constraint == 1 ? kHorizontalGuide : kVerticalGuide);
    render::setLineWidth(kGuideWidth);
    if (constraint == 1)
        render::drawLine(p.x - kGuideReach, p.y, p.x + kGuideReach, p.y);
    else
        render::drawLine(p.x, p.y - kGuideReach, p.x, p.y + kGuideReach);
    render::setLineWidth(1.0f);
}

// Walks the circuit with two stacks, one of vertices and one of components, so a long chain of
// wires costs no call depth.
void EditOps::selectLinked(std::uint32_t vertex, std::uint32_t component) {
    if (vertex == InvalidIndex && component == InvalidIndex) return;
    Context* ctxp = editor.current;
    if (ctxp == nullptr) return;
    Context& ctx = *ctxp;
    const std::size_t vertexCount = ctx.vertices.size();
    const std::size_t componentCount = ctx.components.size();
    // Progress is kept in these local flags, not in `selected`: elements selected beforehand must
    // not stop the walk, and ones that refuse selection would otherwise be visited again and
    // again.
    std::vector<bool> vertexSeen(vertexCount);
    std::vector<bool> componentSeen(componentCount);
    const SelectionSnapshot before = snapshotSelection(ctx);
    std::vector<std::uint32_t> vertexStack;
    std::vector<std::uint32_t> componentStack;
    if (vertex < vertexCount) vertexStack.push_back(vertex);
    if (component < componentCount) componentStack.push_back(component);

    // Draining one stack can refill the other, so the loop ends when both are empty. Say vertex 3
    // is wired to 5, and 5 and 6 are pins of component 2: starting at 3, the walk takes 5, then
    // component 2, then 6.
    while (!vertexStack.empty() || !componentStack.empty()) {
        while (!vertexStack.empty()) {
            const std::uint32_t v = vertexStack.back();
            vertexStack.pop_back();
            // Duplicates may be pushed freely, as they are dropped here when popped; this is also
            // what ends the walk on a loop of wires.
            if (v >= vertexCount || vertexSeen[v] || ctx.vertices[v].invalid()) continue;
            vertexSeen[v] = true;
            Vertex& vx = ctx.vertices[v];
            ctx.selectVertex(vx, true);
            for (const NodeRef& r : vx.connected) {
                // The type tells what the index refers to: a segment for Wire, a component for
                // anything else.
                if (r.type != ComponentType::Wire) {
                    componentStack.push_back(r.index);
                    continue;
                }
                if (r.index >= ctx.segments.size() || ctx.segments[r.index].invalid()) continue;
                const Segment& s = ctx.segments[r.index];
                // Goes on to the far end of the wire: for a segment from 3 to 7, arriving at 3
                // pushes 7.
                vertexStack.push_back(s.a == v ? s.b : s.a);
            }
        }
        while (!componentStack.empty()) {
            const std::uint32_t n = componentStack.back();
            componentStack.pop_back();
            if (n >= componentCount || componentSeen[n] || ctx.components[n].invalid()) continue;
            componentSeen[n] = true;
            Component& c = ctx.components[n];
            ctx.selectComponent(c, true);
            for (const std::uint32_t pin : c.connected) vertexStack.push_back(pin);
        }
    }
    recordSelectionChange(editor, before);
}

// Tries vertex, wire, then component, and the first hit wins, so a pin or wire lying over a
// component takes precedence over its body.
void EditOps::selectLinkedAtCursor() {
    if (editor.current == nullptr) return;
    const core::Vec2 at = editor.cursor_pos;
    if (const Vertex* v = editor.pickVertex(at, kPickRadius)) {
        selectLinked(v->_index, InvalidIndex);
        return;
    }
    if (const Segment* s = editor.pickSegment(at, kPickRadius)) {
        // Either end would do, as the walk crosses the wire to the other one.
        selectLinked(s->a, InvalidIndex);
        return;
    }
    std::uint32_t component = InvalidIndex;
    try {
        component = editor.componentAt(at);
    } catch (const std::exception&) {
        // A component the lookup cannot measure (a bad type or definition) is under nothing.
    }
    if (component != InvalidIndex) selectLinked(InvalidIndex, component);
}

void EditOps::selectLinkedWire() {
    Context* ctxp = editor.current;
    if (ctxp == nullptr) return;
    Context& ctx = *ctxp;
    ctx.clearVisitedFlag();
    const SelectionSnapshot before = snapshotSelection(ctx);
    // Declared before clearOnExit, which refers to it, so that it still exists when that
    // destructor runs.
    std::vector<std::uint32_t> reached;
    // The walk marks `visited`; the marks go also when a selection throws halfway.
    struct ClearVisited {
        Context& ctx;
        const std::vector<std::uint32_t>& reached;
        ~ClearVisited() {
            for (const std::uint32_t v : reached)
                if (v < ctx.vertices.size()) ctx.vertices[v].visited = false;
        }
    } clearOnExit{ctx, reached};

    const auto visit = [&](Vertex& w) {
        const std::uint32_t index = w._index;
        // Noted before the early returns below, so the mark is cleared for skipped vertices too.
        reached.push_back(index);
        if (w.selected) return;
        // Three cases: a vertex with wires alone is selected itself, one that touches just rails
        // has those rails selected as components, and one that touches any other component is left
        // as it is.
        bool hasComponent = false;
        for (const NodeRef& r : w.connected) {
            if (r.type == ComponentType::Wire) continue;
            hasComponent = true;
            // A pin of anything but a rail stays unselected: the walk never enters a component.
            if (!isRail(r.type)) return;
        }
        if (hasComponent) {
            // Copied first: selecting a component writes the pin flags of this very vertex.
            const std::vector<NodeRef> refs = w.connected;
            for (const NodeRef& r : refs) {
                if (r.type == ComponentType::Wire || !liveComponent(ctx, r.index)) continue;
                Component& c = ctx.components[r.index];
                ctx.selectComponent(c, true);
            }
            return;
        }
        ctx.selectVertex(w, true);
    };
    for (std::uint32_t i = 0; i < ctx.vertices.size(); ++i) {
        const Vertex& v = ctx.vertices[i];
        // A start may be a selected vertex or one flagged through its component. The flags are
        // read as the loop goes, so a vertex selected by an earlier fill can be a start too; the
        // visited marks are kept between fills.
        if (!v.valid() || !(v.selected || v.selected_component)) continue;
        ctx.floodfill(i, visit);
    }
    recordSelectionChange(editor, before);
}

} // namespace editor
