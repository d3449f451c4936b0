// The edit operations driven through the editor's frame: grabs and drags with their axis keys, commit
// and cancel with the button flags, duplicate, the selection keys with their history entries, the
// linked selections, and moves cut short by undo, the simulation mode or a new drawing.
#include "tool_fixture.h"

#include "component_tool.h"
#include "edit_ops.h"

#include "editor/record_delta.h"

#include <string>
#include <vector>

namespace {

using namespace tool_test;
using editor::ComponentType;
using editor::EditOps;

// Drives the edit operations by queuing input on the driver, running editor frames, and then
// checking positions, selection flags, history entries and the operation's own state. The helpers
// build the drawing by writing straight into the context, so setup leaves no history entry and a
// test can count entries from zero. A grab takes the cursor position at the frame that starts it
// as its anchor, so tests first place the cursor with at() and then press the key. With snapping
// on, an element lands on the 16-unit grid point nearest to its start plus the cursor's travel.
class EditOpsTest : public ToolTest {
protected:
    EditOps& ops() { return ed().editOps; }
    // Returns an index rather than a reference, because the vertices live in a vector and a later
    // addVertex may reallocate it. Selection goes through selectVertex, not through a bare write
    // to the flag.
    std::uint32_t vertexAt(core::Vec2 p, bool selected = false) {
        const std::uint32_t v = ctx().addVertex();
        ctx().vertices[v].pos = p;
        if (selected) ctx().selectVertex(ctx().vertices[v], true);
        return v;
    }
    core::Vec2 pos(std::uint32_t v) { return ctx().vertices[v].pos; }
    // The tap is only queued input; the frame that follows is what lets the editor act on it, so
    // checks may come right after press().
    void press(int key) {
        driver.tap(key);
        driver.frame();
    }
    void at(core::Vec2 p) {
        driver.moveTo(p);
        driver.frame();
    }
    std::vector<std::string> entryNames() {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < entries(); ++i) names.push_back(ed().history.entryName(i));
        return names;
    }
    // Looks at the walk's scratch marks on every vertex slot. A selection walk has to leave them
    // all cleared, whether or not it selected something.
    bool anyVisited() {
        for (const editor::Vertex& v : ctx().vertices)
            if (v.visited) return true;
        return false;
    }
};

// A grab started by G commits on the press of the left button, not on its release. The release
// still belongs to the move, so it is reported as consumed for exactly the frame in which it
// arrives.
TEST_F(EditOpsTest, AGrabFollowsTheCursorAndALeftPressCommitsOneMove) {
    const std::uint32_t a = vertexAt({0, 0}, true);
    const std::uint32_t b = vertexAt({16, 0}, true);
    at({0, 0});
    press('G');
    EXPECT_EQ(ops().state, 1);
    EXPECT_TRUE(ed().history.open) << "the move's record is open while it runs";
    at({33, 7});
    // The cursor travelled (33, 7). Vertex a snaps from (33, 7) to (32, 0) and b from (49, 7) to
    // (48, 0), since 7 is less than half a grid step.
    EXPECT_EQ(pos(a), core::Vec2(32, 0));
    EXPECT_EQ(pos(b), core::Vec2(48, 0));

    driver.holdButton(kLeft, {33, 7});
    driver.frame();
    EXPECT_EQ(ops().state, 0);
    EXPECT_FALSE(ed().history.open);
    EXPECT_EQ(entryNames(), std::vector<std::string>{"move"});
    EXPECT_FALSE(ops().leftReleaseConsumed) << "the press frame";
    driver.releaseButton(kLeft, {33, 7});
    driver.frame();
    EXPECT_TRUE(ops().leftReleaseConsumed) << "the release frame";
    driver.frame();
    EXPECT_FALSE(ops().leftReleaseConsumed) << "one frame only";
    EXPECT_EQ(pos(a), core::Vec2(32, 0));

    // One undo has to bring both vertices back, because the whole grab is a single entry however
    // many frames and elements it involved.
    undo();
    EXPECT_EQ(pos(a), core::Vec2(0, 0));
    EXPECT_EQ(pos(b), core::Vec2(16, 0));
    quorrel_test::expectConsistent(ed());
}

// A right press cancels a grab: positions return to their starts and the open record is dropped
// without an entry. As with a commit, the button's later release is swallowed for one frame.
TEST_F(EditOpsTest, ARightPressPutsEverythingBackAndSwallowsItsRelease) {
    const std::uint32_t a = vertexAt({0, 0}, true);
    const std::uint32_t b = vertexAt({16, 0}, true);
    // A component moves with its pins, which are never listed themselves.
    const std::uint32_t n = ctx().addComponent(ComponentType::Nmos, {64, 64}, 0, false);
    ctx().selectComponent(ctx().components[n], true);
    // A copy of every vertex, the component's pins included, so the comparison after the cancel
    // also proves that the pins followed their component back.
    const std::vector<editor::Vertex> before = ctx().vertices;
    at({3, 5});
    press('G');
    EXPECT_EQ(ops().movedVertices, (std::vector<std::uint32_t>{a, b}));
    EXPECT_EQ(ops().movedComponents, std::vector<std::uint32_t>{n});
    at({100, 37});
    // The travel from (3, 5) to (100, 37) is (97, 32), which takes the component from (64, 64) to
    // (161, 96), and snapping then gives (160, 96).
    EXPECT_EQ(ctx().components[n].pos, core::Vec2(160, 96));

    driver.holdButton(kRight, {100, 37});
    driver.frame();
    EXPECT_EQ(ops().state, 0);
    EXPECT_EQ(entries(), 0u);
    EXPECT_FALSE(ed().history.open);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(ctx().vertices[i].pos, before[i].pos) << i;
    EXPECT_EQ(ctx().components[n].pos, core::Vec2(64, 64));
    EXPECT_FALSE(ops().rightReleaseConsumed);
    driver.releaseButton(kRight, {100, 37});
    driver.frame();
    EXPECT_TRUE(ops().rightReleaseConsumed);
    driver.frame();
    EXPECT_FALSE(ops().rightReleaseConsumed);
    quorrel_test::expectConsistent(ed());
}

// A cancel has to write back stored start positions. Subtracting the travel again would leave
// small rounding errors, so the comparison here is exact, with no tolerance.
TEST_F(EditOpsTest, ACancelRestoresPositionsBitForBit) {
    // Anchored at a fractional cursor, start + (pos - start) is not always pos in floating point.
    at({0.3f, 0.7f});
    const core::Vec2 anchor = ed().cursor_pos;
    const std::vector<core::Vec2> starts{{304, -112}, {160, -128}, {224, -96}, {0.1f, 1e6f}};
    // Confirms beforehand that at least one start fails to survive subtracting and re-adding the
    // anchor. Without such a value the test would pass for the arithmetic way of cancelling too.
    bool naiveDiffers = false;
    for (const core::Vec2 p : starts) naiveDiffers = naiveDiffers || (p - anchor) + anchor != p;
    ASSERT_TRUE(naiveDiffers) << "the case must show the rounding";
    for (const core::Vec2 p : starts) vertexAt(p, true);
    press('G');
    at({40, 40});
    press(keys::Escape);
    // Vertex i is taken to be the i-th start, which holds because the drawing was empty before the
    // starts were added in order.
    for (std::uint32_t i = 0; i < starts.size(); ++i) EXPECT_EQ(pos(i), starts[i]) << i;
}

TEST_F(EditOpsTest, EscapeCancelsAndAClickWithinOneFrameLeavesNothingAwaited) {
    const std::uint32_t a = vertexAt({0, 0}, true);
    at({0, 0});
    press('G');
    at({40, 0});
    press(keys::Escape);
    EXPECT_EQ(ops().state, 0);
    EXPECT_EQ(pos(a), core::Vec2(0, 0));
    EXPECT_EQ(entries(), 0u);

    press('G'); // anchored at (40, 0)
    // Press and release both arrive before the next frame. The move commits and consumes the
    // release in that same frame, so it must not go on waiting for another one. The travel of 72 -
    // 40 = 32 puts the vertex at (32, 0).
    driver.click(kLeft, {72, 0});
    driver.frame();
    EXPECT_EQ(pos(a), core::Vec2(32, 0));
    EXPECT_TRUE(ops().leftReleaseConsumed) << "the release came in the commit frame";
    EXPECT_FALSE(ops().awaitLeftRelease) << "else a later click's release would be swallowed";
}

// Constraint 0 is a free move, 1 keeps only the horizontal travel and 2 only the vertical.
// Pressing the active axis key again frees the move, while the other key replaces the axis
// directly.
TEST_F(EditOpsTest, AxisKeysConstrainTheMoveAndToggleBack) {
    const struct {
        std::vector<int> keys;
        int constraint;
    } cases[] = {{{'X'}, 1}, {{'X', 'X'}, 0}, {{'X', 'Y'}, 2}, {{'Y'}, 2}, {{'Y', 'Y'}, 0}, {{'Y', 'X'}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        SCOPED_TRACE(c.keys.front());
        // Each case starts from an empty drawing, so the index, selection and constraint checks do
        // not depend on the case before.
        ed().clear();
        driver.frame();
        const std::uint32_t a = vertexAt({0, 0}, true);
        at({0, 0});
        press('G');
        for (const int k : c.keys) press(k);
        EXPECT_EQ(ops().constraint, c.constraint);
        at({33, 40});
        // The free result is (32, 48): 33 snaps down to 32, while 40 lies halfway between 32 and
        // 48 and goes up. A constrained axis stays at its start, 0.
        const core::Vec2 expected = c.constraint == 1   ? core::Vec2(32, 0)
                                    : c.constraint == 2 ? core::Vec2(0, 48)
                                                        : core::Vec2(32, 48);
        EXPECT_EQ(pos(a), expected);
        press(keys::Escape);
    }
}

// Snapping applies to each element's own position, not to the shared travel. With no travel at
// all, (5, 3) goes to (0, 0) and (21, 3) to (16, 0) as soon as the move runs.
TEST_F(EditOpsTest, EachElementSnapsByItselfInTheFirstFrame) {
    const std::uint32_t a = vertexAt({5, 3}, true);
    const std::uint32_t b = vertexAt({21, 3}, true);
    at({0, 0});
    press('G');
    driver.frame();
    EXPECT_EQ(pos(a), core::Vec2(0, 0)) << "off the grid: on it before the cursor moves";
    EXPECT_EQ(pos(b), core::Vec2(16, 0));
    press(keys::Escape);
    EXPECT_EQ(pos(a), core::Vec2(5, 3)) << "a cancel restores the unsnapped start";

    ed().snap = false;
    press('G');
    at({2.5f, 1});
    // The travel is (2.5, 1), so the start (5, 3) becomes exactly (7.5, 4).
    EXPECT_EQ(pos(a), core::Vec2(7.5f, 4)) << "without snapping the offset is kept exactly";
    press(keys::Escape);
}

// The first argument of beginMove is the constraint and the second the commit mode. Mode 1 is a
// drag, which ends when the left button is released instead of when it is pressed.
TEST_F(EditOpsTest, ADragCommitsOnTheReleaseAndStoresItsModeEvenWithNothingToMove) {
    // Constraint and mode are stored even when the empty selection keeps the move from starting,
    // and no history entry results.
    ops().beginMove(2, 1);
    EXPECT_EQ(ops().state, 0) << "nothing selected";
    EXPECT_EQ(ops().constraint, 2);
    EXPECT_EQ(ops().commitMode, 1);
    EXPECT_EQ(entries(), 0u);

    const std::uint32_t a = vertexAt({0, 0}, true);
    // The button is already down when the drag begins, so the frames that follow see it held, and
    // only its release may commit.
    driver.holdButton(kLeft, {0, 0});
    driver.frame();
    ops().beginMove(0, 1);
    EXPECT_EQ(ops().state, 1);
    at({32, 16});
    EXPECT_EQ(ops().state, 1) << "a held button does not end a drag";
    driver.releaseButton(kLeft, {32, 16});
    driver.frame();
    EXPECT_EQ(ops().state, 0);
    EXPECT_TRUE(ops().leftReleaseConsumed);
    EXPECT_EQ(pos(a), core::Vec2(32, 16));
    EXPECT_EQ(entryNames(), std::vector<std::string>{"move"});
}

// A grab without a selection must leave neither a running state nor an open record behind. The A
// key afterwards shows that the other keys still work and record their own entry.
TEST_F(EditOpsTest, GWithNothingSelectedStartsNothingAndKeysStillAct) {
    vertexAt({0, 0});
    press('G');
    EXPECT_EQ(ops().state, 0);
    EXPECT_EQ(entries(), 0u);
    EXPECT_FALSE(ed().history.open);
    press('A');
    EXPECT_TRUE(ctx().vertices[0].selected);
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select all"});
}

TEST_F(EditOpsTest, SelectAllTakesOnlyEditableElementsAndRecordsOnlyChanges) {
    ed().addTraceLayer("", 0xff0080ffu);
    ed().addTraceLayer("locked", 0xff808080u);
    ed().trace_layers[1].locked = true;
    const std::uint32_t free = vertexAt({0, 0});
    const std::uint32_t l1 = vertexAt({32, 0});
    const std::uint32_t l2 = vertexAt({64, 0});
    // A vertex has no layer of its own here; putting its wire on locked layer 1 is what makes l1
    // uneditable, while the unconnected vertex stays selectable.
    ctx().segments[ctx().connectVertices(l1, l2)].layer = 1;

    press('A');
    EXPECT_TRUE(ctx().vertices[free].selected);
    EXPECT_FALSE(ctx().vertices[l1].selected) << "its wire is on a locked layer";
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select all"});
    // Repeating the key changes no flag, so it must not add an entry that would make an undo
    // appear to do nothing.
    press('A');
    EXPECT_EQ(entries(), 1u) << "nothing left to select";

    tapWith(keys::Shift, 'A');
    EXPECT_TRUE(ctx().vertices[free].selected) << "Shift+A does nothing";
    EXPECT_EQ(entries(), 1u);

    tapWith(keys::Alt, 'A');
    EXPECT_FALSE(ctx().vertices[free].selected);
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"select all", "select none"}));
    undo();
    EXPECT_TRUE(ctx().vertices[free].selected);
}

// Three recorded steps are undone in turn and compared with copies taken before the first,
// covering positions, selection flags and the component's orientation.
TEST_F(EditOpsTest, InvertAndQuarterTurnsAreRecordedSoUndoGivesThemBack) {
    const std::uint32_t a = vertexAt({0, 0}, true);
    const std::uint32_t b = vertexAt({32, 0});
    const std::uint32_t n = ctx().addComponent(ComponentType::Nmos, {64, 32}, 0, false);
    const std::vector<editor::Vertex> vertices = ctx().vertices;
    const std::vector<editor::Component> components = ctx().components;

    tapWith(keys::Control, 'I');
    EXPECT_FALSE(ctx().vertices[a].selected);
    EXPECT_TRUE(ctx().vertices[b].selected);
    EXPECT_TRUE(ctx().components[n].selected);
    EXPECT_EQ(entryNames(), std::vector<std::string>{"invert selection"});

    // About the snapped cursor (16, 0): b at (32, 0) goes to (16, -16) turning counter-clockwise.
    driver.moveTo({18, 3});
    tapWith(keys::Shift, keys::Left);
    EXPECT_EQ(pos(b), core::Vec2(16, -16));
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"invert selection", "rotate ccw"}));
    // The clockwise turn about the same snapped cursor is the exact inverse, so b goes from (16,
    // -16) back to (32, 0).
    tapWith(keys::Shift, keys::Right);
    EXPECT_EQ(pos(b), core::Vec2(32, 0));
    EXPECT_EQ(lastEntryName(), "rotate cw");

    // An older record's undo writes its snapshot: unrecorded changes would be overwritten or survive.
    undo();
    undo();
    undo();
    EXPECT_EQ(ed().history.position, 0u);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ctx().vertices[i].pos, vertices[i].pos);
        EXPECT_EQ(ctx().vertices[i].selected, vertices[i].selected);
        EXPECT_EQ(ctx().vertices[i].selected_component, vertices[i].selected_component);
    }
    EXPECT_EQ(ctx().components[n].selected, components[n].selected);
    EXPECT_EQ(ctx().components[n].transfo, components[n].transfo);
    EXPECT_TRUE(ed().isModified() == false) << "back at the saved position";
}

// Shift+D makes two steps: a recorded duplicate, then a grab of the copy. Cancelling the grab
// undoes only the second step, so the copy stays selected on top of the original and the
// duplicate's entry remains.
TEST_F(EditOpsTest, DuplicateGrabsTheCopyAndARightClickLeavesItOnTheOriginal) {
    const std::uint32_t a = vertexAt({16, 16}, true);
    at({16, 16});
    tapWith(keys::Shift, 'D');
    EXPECT_EQ(ops().state, 1);
    ASSERT_EQ(ctx().countVertices(), 2u);
    ASSERT_GE(entries(), 1u);
    EXPECT_EQ(ed().history.entryName(0), "duplicate selection");
    const auto* record = dynamic_cast<const editor::RecordDelta*>(ed().history.entries[0].record.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->scope, 0u);
    // The moved list holds the copy and not the original, which shows that the selection passed to
    // the copy before the grab started.
    const std::uint32_t copy = ops().movedVertices.at(0);
    EXPECT_NE(copy, a);

    at({64, 48});
    EXPECT_EQ(pos(copy), core::Vec2(64, 48));
    driver.click(kRight, {64, 48});
    driver.frame();
    EXPECT_EQ(ops().state, 0);
    EXPECT_EQ(pos(copy), core::Vec2(16, 16));
    EXPECT_TRUE(ctx().vertices[copy].selected);
    EXPECT_FALSE(ctx().vertices[a].selected);
    EXPECT_EQ(entryNames(), std::vector<std::string>{"duplicate selection"});
    EXPECT_FALSE(ed().history.open);
    quorrel_test::expectConsistent(ed());
}

// Duplicating a group also clones its definition, which lies outside the current context. The
// record therefore has scope 1, where a plain vertex duplicate has scope 0.
TEST_F(EditOpsTest, DuplicatingAGroupRecordsEveryContextAndUndoRemovesTheClone) {
    const std::uint32_t g = ctx().addComponent(ComponentType::Group, {32, 32}, 0, true);
    ctx().selectComponent(ctx().components[g], true);
    const std::string before = ed().documentText("");
    const std::size_t definitions = ed().group_defs.size();
    at({32, 32});
    tapWith(keys::Shift, 'D');
    ASSERT_GE(entries(), 1u);
    const auto* record = dynamic_cast<const editor::RecordDelta*>(ed().history.entries[0].record.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->scope, 1u);
    EXPECT_GT(ed().group_defs.size(), definitions);
    // Escape ends the grab that follows the duplicate, so the undo after it meets only the
    // duplicate's entry.
    press(keys::Escape);
    undo();
    EXPECT_EQ(ed().documentText(""), before) << "the cloned definition and level go too";
    quorrel_test::expectConsistent(ed());
}

// Undo during the grab first cancels the running move and then undoes the entry before it. The
// drawing must match its text from before the duplicate, with no record left open.
TEST_F(EditOpsTest, UndoDuringTheGrabUndoesExactlyTheDuplicate) {
    vertexAt({16, 16}, true);
    const std::string before = ed().documentText("");
    at({16, 16});
    tapWith(keys::Shift, 'D');
    at({80, 80});
    undo();
    EXPECT_EQ(ops().state, 0);
    EXPECT_FALSE(ed().history.open);
    EXPECT_EQ(ed().history.position, 0u);
    EXPECT_EQ(ctx().countVertices(), 1u);
    EXPECT_EQ(ed().documentText(""), before);

    // The entry before the move was undone once, not twice: one redo brings exactly one copy back.
    driver.hold(keys::Shift);
    // Shift is held separately around this tap, which makes the chord Ctrl+Shift+Z, the redo.
    tapWith(keys::Control, 'Z');
    driver.release(keys::Shift);
    driver.frame();
    EXPECT_EQ(ed().history.position, 1u);
    EXPECT_EQ(ctx().countVertices(), 2u);
    // The copy comes back at (16, 16), where the duplicate put it, and not at the cursor position
    // (80, 80) of the cancelled grab.
    for (const editor::Vertex& v : ctx().vertices) EXPECT_EQ(v.pos, core::Vec2(16, 16));
    quorrel_test::expectConsistent(ed());
}

// Entering simulation mode and clearing the drawing both have to end a running move. The first
// restores the positions; the second must also forget the stored indices, since new elements can
// reuse them.
TEST_F(EditOpsTest, LeavingEditModeOrReplacingTheDrawingCancelsTheMove) {
    const std::uint32_t a = vertexAt({0, 0}, true);
    at({0, 0});
    press('G');
    at({48, 0});
    press(keys::F1);
    EXPECT_EQ(ed().simulationMode, 1);
    EXPECT_EQ(ops().state, 0);
    EXPECT_EQ(pos(a), core::Vec2(0, 0));
    EXPECT_FALSE(ed().history.open) << "an open move would absorb every later edit";
    EXPECT_EQ(entries(), 0u);
    press(keys::F1);
    EXPECT_EQ(ed().simulationMode, 0);

    press('G');
    at({48, 0});
    ed().clear();
    EXPECT_EQ(ops().state, 0);
    EXPECT_FALSE(ed().history.open);
    const std::uint32_t b = vertexAt({96, 96});
    // Were the move still running, this cursor travel would drag whichever vertex now holds the
    // old index.
    at({64, 0});
    EXPECT_EQ(pos(b), core::Vec2(96, 96)) << "the old indices do not reach the new drawing";
    press('A');
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select all"});
}

// The move keeps indices, so an element can vanish while it is being moved. Frames, centroid and
// cancel each have to pass over the freed slots and must not revive them.
TEST_F(EditOpsTest, AMovedElementRemovedUnderTheMoveIsSkipped) {
    const std::uint32_t a = vertexAt({0, 0}, true);
    const std::uint32_t b = vertexAt({16, 0}, true);
    const std::uint32_t n = ctx().addComponent(ComponentType::Nmos, {64, 64}, 0, false);
    ctx().selectComponent(ctx().components[n], true);
    at({0, 0});
    press('G');
    // A script's change behind the history's back: slots freed under the move.
    ctx().removeVertex(a);
    ctx().removeComponent(n);
    at({32, 0});
    EXPECT_EQ(pos(b), core::Vec2(48, 0));
    EXPECT_TRUE(ctx().vertices[a].invalid());
    // Only b is left to count, so the centroid is its own position, 16 + 32 = 48, and not an
    // average that includes freed slots.
    EXPECT_EQ(ops().movedCentroid(), core::Vec2(48, 0));
    press(keys::Escape);
    EXPECT_EQ(pos(b), core::Vec2(16, 0));
    EXPECT_TRUE(ctx().vertices[a].invalid());
    quorrel_test::expectConsistent(ed());
}

TEST_F(EditOpsTest, TheCentroidCountsVerticesAndComponentsButNotPins) {
    vertexAt({0, 0}, true);
    const std::uint32_t n = ctx().addComponent(ComponentType::Nmos, {64, 32}, 0, false);
    ctx().selectComponent(ctx().components[n], true);
    // With no moved elements there is nothing to average, and the anchor is returned instead.
    EXPECT_EQ(ops().movedCentroid(), ops().anchor) << "nothing moved";
    at({0, 0});
    press('G');
    // The mean of the vertex (0, 0) and the component (64, 32) is (32, 16). Counting the
    // transistor's pins as well would weight the result towards the component.
    EXPECT_EQ(ops().movedCentroid(), core::Vec2(32, 16));
    press(keys::Escape);
}

// A click that commits or cancels a move must not reach the active tool too, or one click would
// both end the move and place a component or leave the tool.
TEST_F(EditOpsTest, TheClickThatEndsAMoveIsNotAToolClick) {
    choose('C'); // the component tool places on a left press and leaves on a right one
    ASSERT_NE(tool<editor::ComponentTool>(), nullptr);
    const std::uint32_t a = vertexAt({0, 0}, true);
    at({0, 0});
    press('G');
    driver.click(kLeft, {32, 32});
    driver.frame();
    EXPECT_EQ(pos(a), core::Vec2(32, 32));
    EXPECT_EQ(ctx().countComponents(), 0u) << "the committing click placed nothing";
    EXPECT_EQ(entryNames(), std::vector<std::string>{"move"});

    press('G');
    // This grab is anchored at (32, 32), where the first one ended, so cancelling returns the
    // vertex there and not to its original (0, 0).
    driver.click(kRight, {64, 64});
    driver.frame();
    EXPECT_EQ(pos(a), core::Vec2(32, 32));
    EXPECT_NE(tool<editor::ComponentTool>(), nullptr) << "the cancelling click left the tool alone";
}

// --- Linked selections ------------------------------------------------------------------------------

// A wire from v to an nmos gate, a wire from its first channel pin to a far vertex, and an unrelated
// vertex.
class LinkedTest : public EditOpsTest {
protected:
    void SetUp() override {
        v = vertexAt({0, 0});
        nmos = ctx().addComponent(ComponentType::Nmos, {96, 96}, 0, false);
        // Copies the pin list before wires and vertices are added, so the two indices used below
        // do not depend on the component's storage staying in place.
        const std::vector<std::uint32_t> pins = ctx().components[nmos].connected;
        ctx().connectVertices(v, pins.at(0));
        far = vertexAt({200, 200});
        ctx().connectVertices(pins.at(1), far);
        lone = vertexAt({0, 300});
    }
    std::uint32_t v = 0, nmos = 0, far = 0, lone = 0;
};

// L starts from what lies under the cursor and crosses components: from v over the wire to the
// gate, through the transistor to its channel pin, and on to the far vertex. The lone vertex has
// no connection and stays out.
TEST_F(LinkedTest, LOverAWireSelectsTheWholeConnectedSetAsOneStep) {
    at({0, 0});
    press('L');
    EXPECT_TRUE(ctx().vertices[v].selected);
    EXPECT_TRUE(ctx().components[nmos].selected);
    EXPECT_TRUE(ctx().vertices[far].selected);
    EXPECT_FALSE(ctx().vertices[lone].selected);
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select"});
    undo();
    EXPECT_FALSE(ctx().vertices[v].selected);
    EXPECT_FALSE(ctx().components[nmos].selected);
    EXPECT_FALSE(ctx().vertices[far].selected);

    at({300, 10});
    press('L');
    // The position is still 0 from the undo above; a recorded selection would have advanced it.
    EXPECT_EQ(ed().history.position, 0u) << "empty space";
    for (const editor::Vertex& x : ctx().vertices) EXPECT_FALSE(x.selected);
}

// Refusing selection does not stop the walk. The transistor on locked layer 1 stays unselected,
// yet the vertex behind it is still reached.
TEST_F(LinkedTest, TheWalkPassesThroughElementsThatRefuseSelection) {
    ed().addTraceLayer("", 0xff0080ffu);
    ed().addTraceLayer("locked", 0xff808080u);
    ed().trace_layers[1].locked = true;
    ctx().components[nmos].layer = 1;
    ops().selectLinked(v, InvalidIndex);
    EXPECT_FALSE(ctx().components[nmos].selected) << "on a locked layer";
    EXPECT_TRUE(ctx().vertices[far].selected) << "reached through it";
    // Neither invalid nor out-of-range start indices select or record anything, so the single
    // entry is the one from the first call.
    ops().selectLinked(InvalidIndex, InvalidIndex);
    ops().selectLinked(9999, 9999);
    EXPECT_EQ(entries(), 1u);
}

// Ctrl+L grows the existing selection along wires, unlike L, which crosses transistors. A rail
// component such as Gnd is taken when a wire reaches its pin, but a transistor's pin ends that
// branch.
TEST_F(EditOpsTest, CtrlLExtendsAlongWiresTakingRailsButNoOtherComponent) {
    // a - b - c, c on a Gnd pin; b also wired to a transistor gate.
    const std::uint32_t a = vertexAt({0, 0}, true);
    const std::uint32_t b = vertexAt({32, 0});
    const std::uint32_t gnd = ctx().addComponent(ComponentType::Gnd, {64, 0}, 0, false);
    const std::uint32_t nmos = ctx().addComponent(ComponentType::Nmos, {160, 160}, 0, false);
    const std::uint32_t gndPin = ctx().components[gnd].connected.at(0);
    const std::uint32_t gate = ctx().components[nmos].connected.at(0);
    ctx().connectVertices(a, b);
    ctx().connectVertices(b, gndPin);
    ctx().connectVertices(b, gate);
    const std::uint32_t channel = ctx().components[nmos].connected.at(1);
    const std::uint32_t beyond = vertexAt({300, 300});
    ctx().connectVertices(channel, beyond);

    tapWith(keys::Control, 'L');
    EXPECT_TRUE(ctx().vertices[b].selected);
    EXPECT_TRUE(ctx().components[gnd].selected);
    EXPECT_FALSE(ctx().vertices[gndPin].selected) << "a rail pin is selected through its component";
    EXPECT_FALSE(ctx().components[nmos].selected);
    EXPECT_FALSE(ctx().vertices[gate].selected);
    EXPECT_FALSE(ctx().vertices[beyond].selected) << "never through a transistor";
    EXPECT_FALSE(anyVisited());
    EXPECT_EQ(entryNames(), std::vector<std::string>{"select"});

    // The second walk finds nothing new, and even then it has to clear its visited marks and add
    // no entry.
    tapWith(keys::Control, 'L');
    EXPECT_EQ(entries(), 1u) << "nothing more to take";
    EXPECT_FALSE(anyVisited());
}

// With the history disabled, the move still creates its pending record, but an inactive one.
// Commit has to release it as usual, and neither the move nor the selection keys may leave an
// entry.
TEST_F(EditOpsTest, WithTheHistoryBusyOperationsStillActButRecordNothing) {
    const std::uint32_t a = vertexAt({0, 0}, true);
    ed().history.disabled = true;
    at({0, 0});
    press('G');
    EXPECT_EQ(ops().state, 1);
    ASSERT_NE(ops().pendingRecord, nullptr);
    EXPECT_FALSE(ops().pendingRecord->active);
    driver.click(kLeft, {32, 0});
    driver.frame();
    EXPECT_EQ(pos(a), core::Vec2(32, 0));
    EXPECT_EQ(ops().pendingRecord, nullptr);
    press('A');
    tapWith(keys::Alt, 'A');
    EXPECT_FALSE(ctx().vertices[a].selected);
    EXPECT_EQ(entries(), 0u);
}

} // namespace
