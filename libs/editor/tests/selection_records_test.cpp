// The selection records: when "select all", "select none" and the listed selections record nothing,
// what undo restores (saved flags, a drag's snapshot, the pins of components), redo under the layer
// locks of the moment, and indices that no longer exist.
#include "editor/selection_records.h"

#include "document_fixture.h"
#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;
using editor::Context;
using editor::Document;
using editor::RecordSelectAll;
using editor::RecordSelection;
using editor::SelectionSnapshot;
using editor::snapshotSelection;

// The constants serve both as the last field of the entries in trace_layers and as the layer value
// given to wires and components. Each also equals its entry's position in that list.
constexpr std::uint32_t openLayer = 0;
constexpr std::uint32_t lockedLayer = 1;

// The root holds: a wire from vertex w0 to w1, a wire vertex w2 alone, and two transistors t0 (open
// layer) and t1 with their pins.
struct SelectionRecordsTest : testing::Test {
    // The declaration order matters: doc is opened from base, and history and ctx are references
    // bound through doc, so each member needs the ones above it to be initialized first.
    docfix::Base base;
    std::unique_ptr<Document> doc = base.open();
    editor::History& history = doc->history;
    // This binds to the context that is current when the fixture is built, the root. It keeps
    // naming the root after a test enters a group and doc->current moves on.
    Context& ctx = *doc->current;
    std::uint32_t w0, w1, w2, t0, t1;

    SelectionRecordsTest() {
        // The two entries differ in the second flag, which is what marks a layer as locked. Tests
        // lock a component simply by setting its layer to lockedLayer.
        doc->trace_layers = {{"open", 0xff0000ffu, true, false, openLayer},
                             {"locked", 0xff00ff00u, true, true, lockedLayer}};
        // The wire vertices come first, so their slots lie before the pins that the transistors
        // add. The tests rely on this order when they shorten the vectors, and on t0 and t1 being
        // components 0 and 1.
        w0 = drawing::addVertexAt(ctx, {0, 0});
        w1 = drawing::addVertexAt(ctx, {64, 0});
        w2 = drawing::addVertexAt(ctx, {128, 0});
        drawing::addWire(ctx, w0, w1, openLayer);
        t0 = drawing::addComponent(ctx, ComponentType::Nmos, {0, 128});
        t1 = drawing::addComponent(ctx, ComponentType::Pmos, {128, 128});
    }

    // Pushes the record as the selection commands do; true when it was kept.
    bool push(std::unique_ptr<editor::RecordBase> record) {
        // An empty record is dropped by the history, so growth of the entry list tells whether it
        // was kept. Pushing does not apply the record: a test sets the flags itself, and does so
        // afterwards, because the record reads the previous state when it is pushed. Only a record
        // given a snapshot can be pushed after the change.
        const std::size_t count = history.entries.size();
        history.pushSelection(std::move(record));
        return history.entries.size() > count;
    }
    template <typename Record>
    Record& last() {
        // Casting to a reference throws std::bad_cast when the newest record is of another type,
        // which fails the test. The history must hold at least one entry.
        return dynamic_cast<Record&>(*history.entries.back().record);
    }
    // Reads the component flag of each pin in the order of the connected list. Both transistors
    // have three pins, so the tests compare against three equal values.
    std::vector<bool> pinFlags(std::uint32_t component) const {
        std::vector<bool> out;
        for (const std::uint32_t v : ctx.components[component].connected)
            out.push_back(ctx.vertices[v].selected_component);
        return out;
    }
    void selectEverything() {
        ctx.verticesSelectAll(true);
        ctx.componentsSelectAll(true);
    }
};

TEST_F(SelectionRecordsTest, SnapshotHoldsEverySlotsFlags) {
    // Removing w2 frees its slot without shortening the vector, so the indices of the snapshot
    // still match those of ctx.vertices.
    ctx.removeVertex(w2); // a free slot is listed too
    ctx.vertices[w1].selected = true;
    ctx.selectComponent(ctx.components[t1], true);
    const SelectionSnapshot s = snapshotSelection(ctx);
    ASSERT_EQ(s.vertexSelected.size(), ctx.vertices.size());
    ASSERT_EQ(s.vertexComponentSelected.size(), ctx.vertices.size());
    ASSERT_EQ(s.componentSelected.size(), ctx.components.size());
    for (std::uint32_t v = 0; v < ctx.vertices.size(); ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(s.vertexSelected[v], v == w1 ? 1 : 0);
        // Pins carry selected_component instead of selected, so t1's pins show up in this list
        // while the loop's other check expects 0 for them.
        EXPECT_EQ(s.vertexComponentSelected[v], ctx.vertices[v].selected_component ? 1 : 0);
    }
    EXPECT_EQ(s.componentSelected, (std::vector<std::uint8_t>{0, 1}));
}

TEST_F(SelectionRecordsTest, SelectAllAndSelectNoneRecordOnlyWhatWouldChange) {
    EXPECT_FALSE(push(std::make_unique<RecordSelectAll>(false))) << "nothing selected";
    // The record is kept but nothing becomes selected by it; the flags change only in
    // selectEverything below.
    EXPECT_TRUE(push(std::make_unique<RecordSelectAll>(true)));
    EXPECT_EQ(last<RecordSelectAll>().name(), "select all");
    // Everything selected; only the pins are left unselected (as wire vertices they never are).
    selectEverything();
    for (std::uint32_t v = 0; v < ctx.vertices.size(); ++v) {
        ASSERT_EQ(ctx.vertices[v].selected, !ctx.vertices[v].component());
    }
    EXPECT_FALSE(push(std::make_unique<RecordSelectAll>(true))) << "nothing left to select";

    EXPECT_TRUE(push(std::make_unique<RecordSelectAll>(false)));
    EXPECT_EQ(last<RecordSelectAll>().name(), "select none");
    // A locked component is not something to select: select all leaves it, so the step would be empty.
    ctx.components[t1].layer = lockedLayer;
    // The "select none" record above was pushed without clearing the flags, so everything is still
    // selected and t1 becomes the single exception. Whether the next record is empty therefore
    // depends on t1's lock alone.
    ctx.selectComponent(ctx.components[t1], false);
    EXPECT_FALSE(push(std::make_unique<RecordSelectAll>(true)));
    ctx.components[t1].layer = 0;
    EXPECT_TRUE(push(std::make_unique<RecordSelectAll>(true))) << "unlocked again";
}

TEST_F(SelectionRecordsTest, UndoOfSelectNoneRestoresTheSelectionAndItsPins) {
    ctx.vertices[w0].selected = true;
    ctx.selectComponent(ctx.components[t1], true);
    // The push must come before the two clearing calls, since the record lists what is selected at
    // that moment: w0 and t1.
    ASSERT_TRUE(push(std::make_unique<RecordSelectAll>(false)));
    ctx.verticesSelectAll(false);
    ctx.componentsSelectAll(false);
    // Read after the clearing, so that the later comparison measures a change of revision made by
    // undo itself.
    const std::uint64_t revision = ctx.revision;

    history.undo();
    EXPECT_TRUE(ctx.vertices[w0].selected);
    EXPECT_FALSE(ctx.vertices[w1].selected);
    EXPECT_FALSE(ctx.vertices[w2].selected);
    EXPECT_FALSE(ctx.components[t0].selected);
    EXPECT_TRUE(ctx.components[t1].selected);
    EXPECT_EQ(pinFlags(t0), std::vector<bool>(3, false));
    EXPECT_EQ(pinFlags(t1), std::vector<bool>(3, true));
    EXPECT_GT(ctx.revision, revision);

    history.redo();
    EXPECT_FALSE(ctx.vertices[w0].selected);
    EXPECT_FALSE(ctx.components[t1].selected);
    EXPECT_EQ(pinFlags(t1), std::vector<bool>(3, false));
}

TEST_F(SelectionRecordsTest, UndoOfSelectAllDropsWhatItAdded) {
    // w2 is selected beforehand, so undo has to tell it apart from what "select all" added: w0
    // goes back to unselected while w2 stays.
    ctx.vertices[w2].selected = true;
    ASSERT_TRUE(push(std::make_unique<RecordSelectAll>(true)));
    selectEverything();
    history.undo();
    EXPECT_EQ(ctx.vertices[w0].selected, false);
    EXPECT_EQ(ctx.vertices[w2].selected, true);
    EXPECT_FALSE(ctx.components[t0].selected || ctx.components[t1].selected);
    history.redo();
    EXPECT_TRUE(ctx.vertices[w0].selected && ctx.components[t0].selected && ctx.components[t1].selected);
}

// A saved index that no longer exists (the vectors shrank behind the history's back) is skipped.
TEST_F(SelectionRecordsTest, SelectNoneWithIndicesOutsideTheVectorsUndoesTheRest) {
    selectEverything();
    ASSERT_TRUE(push(std::make_unique<RecordSelectAll>(false)));
    ctx.verticesSelectAll(false);
    ctx.componentsSelectAll(false);
    ctx.components.resize(1); // t1 gone, its pins stay as plain slots
    // Keeps the slots up to t0's last pin, so the wire vertices and t0 remain whole. The record
    // still lists component 1, which is now outside a vector of size 1.
    ctx.vertices.resize(ctx.components[t0].connected.back() + 1);

    EXPECT_NO_THROW(history.undo());
    EXPECT_TRUE(ctx.vertices[w0].selected && ctx.vertices[w2].selected);
    EXPECT_TRUE(ctx.components[t0].selected);
    EXPECT_EQ(pinFlags(t0), std::vector<bool>(3, true));
}

TEST_F(SelectionRecordsTest, WhichListedSelectionsAreEmpty) {
    ctx.vertices[w0].selected = true;
    ctx.vertices[w1].selected = true;
    ctx.selectComponent(ctx.components[t0], true);
    // A select is empty when all it lists is selected already, a deselect when none of it is, and
    // a toggle only when its lists are empty. An index past the vectors counts as unselected:
    // deselecting 999 changes nothing, while selecting 999 is kept.
    const struct {
        const char* what;
        std::vector<std::uint32_t> vertices;
        std::vector<std::uint32_t> components;
        std::uint32_t mode;
        bool empty;
    } cases[] = {
        {"select of selected vertices", {w0, w1}, {}, RecordSelection::Select, true},
        {"toggle of the same", {w0, w1}, {}, RecordSelection::Toggle, false},
        {"select of a selected and an unselected", {w0, w2}, {}, RecordSelection::Select, false},
        {"deselect of unselected", {w2}, {t1}, RecordSelection::Deselect, true},
        {"deselect of a selected component", {}, {t0}, RecordSelection::Deselect, false},
        {"select of a selected component", {}, {t0}, RecordSelection::Select, true},
        {"nothing listed, toggle", {}, {}, RecordSelection::Toggle, true},
        {"indices past the vectors, deselect", {999}, {999}, RecordSelection::Deselect, true},
        {"indices past the vectors, select", {999}, {}, RecordSelection::Select, false},
    };
    // Since push leaves the flags alone, all cases see the same start: w0, w1 and t0 selected, w2
    // and t1 not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(push(std::make_unique<RecordSelection>(c.vertices, c.components, c.mode)), !c.empty);
    }
    // A component whose own flag is set but whose pins lost theirs is not fully selected yet.
    ctx.vertices[ctx.components[t0].connected[1]].selected_component = false;
    // The same select of t0 was empty in the table above. One cleared pin flag out of three is
    // enough to have it kept.
    EXPECT_TRUE(push(std::make_unique<RecordSelection>(
        std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{t0}, RecordSelection::Select)));
}

TEST_F(SelectionRecordsTest, NamesFollowTheMode) {
    const std::pair<std::uint32_t, const char*> names[] = {{RecordSelection::Select, "select"},
                                                           {RecordSelection::Deselect, "deselect"},
                                                           {RecordSelection::Toggle, "toggle selection"}};
    // These records are never pushed; the name depends on the mode, so empty lists will do.
    for (const auto& [mode, name] : names) EXPECT_EQ(RecordSelection({}, {}, mode).name(), name);
}

// A drag rectangle changes the selection while it is dragged and hands the flags from before it.
TEST_F(SelectionRecordsTest, UndoOfADragUsesTheSnapshot) {
    ctx.vertices[w2].selected = true;
    // Must be taken before the flags below change, because it is the only source of the earlier
    // state.
    SelectionSnapshot before = snapshotSelection(ctx);
    ctx.vertices[w0].selected = true;
    ctx.vertices[w1].selected = true;
    ctx.selectComponent(ctx.components[t0], true);

    // By now everything listed is selected, so without the snapshot this select would count as
    // empty. Judged against the snapshot, w0, w1 and t0 do change.
    ASSERT_TRUE(push(std::make_unique<RecordSelection>(std::vector<std::uint32_t>{w0, w1, w2},
                                                       std::vector<std::uint32_t>{t0},
                                                       RecordSelection::Select, std::move(before))));
    const RecordSelection& r = last<RecordSelection>();
    // Once pushed, the record has reduced the full snapshot to the flags of the listed items and
    // released the rest.
    EXPECT_FALSE(r.hasBefore);
    EXPECT_TRUE(r.before.vertexSelected.empty() && r.before.componentSelected.empty());
    // One entry per listed vertex, in list order: w0 and w1 were unselected, w2 was selected.
    EXPECT_EQ(r.prevVertexSelected, (std::vector<std::uint8_t>{0, 0, 1}));
    EXPECT_EQ(r.prevPinFlags.size(), 3u);

    history.undo();
    EXPECT_FALSE(ctx.vertices[w0].selected);
    EXPECT_FALSE(ctx.vertices[w1].selected);
    EXPECT_TRUE(ctx.vertices[w2].selected);
    EXPECT_FALSE(ctx.components[t0].selected);
    EXPECT_EQ(pinFlags(t0), std::vector<bool>(3, false));
    history.redo();
    EXPECT_TRUE(ctx.vertices[w0].selected && ctx.vertices[w1].selected && ctx.components[t0].selected);
    EXPECT_EQ(pinFlags(t0), std::vector<bool>(3, true));
}

TEST_F(SelectionRecordsTest, RedoObeysTheLocksOfTheMoment) {
    // Both transistors are on the open layer at this point, so the record lists t1 as well.
    ASSERT_TRUE(push(std::make_unique<RecordSelection>(
        std::vector<std::uint32_t>{w2}, std::vector<std::uint32_t>{t0, t1}, RecordSelection::Select)));
    ctx.vertices[w2].selected = true;
    ctx.selectComponent(ctx.components[t0], true);
    ctx.selectComponent(ctx.components[t1], true);
    history.undo();
    EXPECT_FALSE(ctx.components[t1].selected);

    // The lock is set between undo and redo. Redo checks the layer as it is now, so t1 and its
    // pins are passed over while w2 and t0 are selected again.
    ctx.components[t1].layer = lockedLayer;
    history.redo();
    EXPECT_TRUE(ctx.vertices[w2].selected);
    EXPECT_TRUE(ctx.components[t0].selected);
    EXPECT_FALSE(ctx.components[t1].selected);
    EXPECT_EQ(pinFlags(t1), std::vector<bool>(3, false));
}

TEST_F(SelectionRecordsTest, ToggleUndoAndRedo) {
    ctx.vertices[w0].selected = true;
    // w0 starts selected and w2 does not, so the toggle goes both ways: undo brings back on and
    // off, and redo flips them to off and on.
    ASSERT_TRUE(push(std::make_unique<RecordSelection>(
        std::vector<std::uint32_t>{w0, w2}, std::vector<std::uint32_t>{t0}, RecordSelection::Toggle)));
    ctx.vertices[w0].selected = false;
    ctx.vertices[w2].selected = true;
    ctx.selectComponent(ctx.components[t0], true);
    history.undo();
    EXPECT_TRUE(ctx.vertices[w0].selected);
    EXPECT_FALSE(ctx.vertices[w2].selected);
    EXPECT_FALSE(ctx.components[t0].selected);
    history.redo();
    EXPECT_FALSE(ctx.vertices[w0].selected);
    EXPECT_TRUE(ctx.vertices[w2].selected);
    EXPECT_TRUE(ctx.components[t0].selected);
    EXPECT_EQ(pinFlags(t0), std::vector<bool>(3, true));
}

TEST_F(SelectionRecordsTest, IndicesOutsideTheVectorsAreSkipped) {
    ASSERT_TRUE(push(std::make_unique<RecordSelection>(
        std::vector<std::uint32_t>{w1, 500}, std::vector<std::uint32_t>{700, t1}, RecordSelection::Toggle)));
    const RecordSelection& r = last<RecordSelection>();
    // An index outside the vectors still gets an entry, a 0, which keeps this list parallel to the
    // listed indices: {w1, 500} gives {0, 0}.
    EXPECT_EQ(r.prevVertexSelected, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(r.prevComponentSelected, (std::vector<std::uint8_t>{0, 0}));
    // The flags were not touched after the push, so undo writes back the saved zeros and redo
    // toggles w1 and t1 on. t1 stands after the invalid 700, which shows that the walk goes on
    // past it.
    EXPECT_NO_THROW(history.undo());
    EXPECT_NO_THROW(history.redo());
    EXPECT_TRUE(ctx.vertices[w1].selected);
    EXPECT_TRUE(ctx.components[t1].selected);
}

// The records belong to the context they were made in: undo and redo return the view there, and do
// nothing once that context is gone rather than touch whichever context is shown.
TEST_F(SelectionRecordsTest, RecordsActInTheirOwnContext) {
    const std::uint32_t placement = ctx.addComponent(ComponentType::Group, {0, 256}, 0, true);
    ASSERT_TRUE(doc->enterGroup(ctx.components[placement]));
    Context& inner = *doc->current;
    const std::uint32_t v = drawing::addVertexAt(inner, {0, 0});
    ASSERT_TRUE(push(std::make_unique<RecordSelectAll>(true)));
    inner.verticesSelectAll(true);
    // v was selected in the line before, so this deselect has something to change and becomes the
    // second entry.
    ASSERT_TRUE(push(std::make_unique<RecordSelection>(
        std::vector<std::uint32_t>{v}, std::vector<std::uint32_t>{}, RecordSelection::Deselect)));
    inner.vertices[v].selected = false;

    // Leaves the group so that undo has to bring the view back into it. Undo then reverts the
    // deselect, the newest entry.
    doc->leaveGroup();
    history.undo();
    EXPECT_EQ(doc->current, &inner);
    EXPECT_EQ(doc->contextPath, std::vector<std::uint32_t>{placement});
    EXPECT_TRUE(inner.vertices[v].selected);

    // The root must be current again before the group's placement is removed from it. inner is not
    // used after that.
    doc->leaveGroup();
    ctx.removeComponent(placement);
    // A mixed selection in the root makes a stray step visible: a "select all" applied here would
    // change the other flags, and its undo could clear this one.
    ctx.vertices[0].selected = true;
    const SelectionSnapshot rootBefore = snapshotSelection(ctx);
    // One of the two entries is already undone, so one undo and two redos ask for both records
    // again.
    history.undo();
    history.redo();
    history.redo();
    const SelectionSnapshot rootAfter = snapshotSelection(ctx);
    EXPECT_EQ(rootAfter.vertexSelected, rootBefore.vertexSelected);
    EXPECT_EQ(rootAfter.componentSelected, rootBefore.componentSelected);
    EXPECT_EQ(doc->current, &ctx);
}

// A click that replaces the selection is one step: "select none", then the selection, joined.
TEST_F(SelectionRecordsTest, AClickSelectionUndoesAsOneStep) {
    ctx.vertices[w0].selected = true;
    ASSERT_TRUE(push(std::make_unique<RecordSelectAll>(false)));
    ctx.verticesSelectAll(false);
    // This is pushed after the first step has been applied, so each record holds the state just
    // before its own change.
    ASSERT_TRUE(push(std::make_unique<RecordSelection>(
        std::vector<std::uint32_t>{w2}, std::vector<std::uint32_t>{}, RecordSelection::Select)));
    ctx.vertices[w2].selected = true;
    // Joins the two newest steps. A single undo then reaches position 0, with w2 unselected and w0
    // selected again.
    history.mergeSelectionSteps();

    history.undo();
    EXPECT_EQ(history.position, 0u);
    EXPECT_TRUE(ctx.vertices[w0].selected);
    EXPECT_FALSE(ctx.vertices[w2].selected);
    history.redo();
    EXPECT_FALSE(ctx.vertices[w0].selected);
    EXPECT_TRUE(ctx.vertices[w2].selected);
}

TEST_F(SelectionRecordsTest, MemorySizeCountsTheLists) {
    const RecordSelectAll none(false);
    RecordSelectAll some(false);
    // The list is filled directly, without a push. 100 indices of 4 bytes must add at least 400
    // bytes; the checks are lower bounds because a vector may reserve more than it holds.
    some.selectedVertices.assign(100, 0);
    EXPECT_GE(none.memorySize(), sizeof(RecordSelectAll));
    EXPECT_GE(some.memorySize(), none.memorySize() + 100 * sizeof(std::uint32_t));

    const RecordSelection small({}, {}, RecordSelection::Select);
    // Never pushed, so the snapshot is still held in full. The bound counts 50 indices and the
    // snapshot's two flags per vertex slot: with nine slots, 200 + 18 bytes above the small
    // record.
    const RecordSelection big(std::vector<std::uint32_t>(50, 0), {}, RecordSelection::Select,
                              snapshotSelection(ctx));
    EXPECT_GE(small.memorySize(), sizeof(RecordSelection));
    EXPECT_GE(big.memorySize(), small.memorySize() + 50 * sizeof(std::uint32_t) + 2 * ctx.vertices.size());
}

} // namespace
