// The drawing's undo record: which field changes count as changes, recording inside the current
// context (one slot, growing vectors, freed slots, random edits undone and redone exactly), recording
// the whole workspace (contexts freed and recreated, definitions, layer colours under the user's
// visibility and lock), and the current context kept valid when undo deletes it.
#include "editor/record_delta.h"

#include "document_fixture.h"
#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;
using editor::ContextSnapshot;
using editor::Document;
using editor::GroupDef;
using editor::historyEqual;
using editor::HistoryScope;
using editor::RecordDelta;
using editor::Segment;
using editor::snapshotContext;
using editor::TraceLayer;
using editor::Vertex;

// One row of a comparison table: change alters a single field of a copy, and stillEqual says
// whether the history should overlook that. Rows with true name the fields that undo does not
// track.
template <typename T>
struct FieldCase {
    const char* field;
    std::function<void(T&)> change;
    bool stillEqual;
};

template <typename T>
void checkFields(const T& base, const std::vector<FieldCase<T>>& cases) {
    // A value that was not equal to itself would let every row expecting a difference pass for the
    // wrong reason, so this is settled first.
    ASSERT_TRUE(historyEqual(base, base));
    for (const FieldCase<T>& c : cases) {
        SCOPED_TRACE(c.field);
        // Starting from base in each round keeps the rows independent; otherwise one tracked
        // change would make all later rows unequal.
        T changed = base;
        c.change(changed);
        EXPECT_EQ(historyEqual(base, changed), c.stillEqual);
        // The comparison is checked both ways round, so a field read from only one side would
        // show.
        EXPECT_EQ(historyEqual(changed, base), c.stillEqual);
    }
}

TEST(HistoryEqual, VertexFields) {
    Vertex v;
    v.pos = {1, 2};
    // Two references of different types, so that the index and the type of one can be altered
    // separately while the other stays the same.
    v.connected = {{3, ComponentType::Wire}, {4, ComponentType::Nmos}};
    v.name = "clk";
    v._index = 7;
    // The rows expecting true, pos_t, visited, node and boundaryMark, are fields an edit may leave
    // changed without making an undo step. Both selection flags are tracked, so undo brings the
    // selection back too.
    checkFields<Vertex>(
        v, {
               {"pos", [](Vertex& x) { x.pos.y = 2.5f; }, false},
               {"reference index", [](Vertex& x) { x.connected[1].index = 5; }, false},
               {"reference type", [](Vertex& x) { x.connected[1].type = ComponentType::Pmos; }, false},
               {"reference added",
                [](Vertex& x) {
                    x.connected.push_back({9, ComponentType::Wire});
                },
                false},
               {"name", [](Vertex& x) { x.name = "clk2"; }, false},
               {"via", [](Vertex& x) { x.via = true; }, false},
               {"selected", [](Vertex& x) { x.selected = true; }, false},
               {"selected_component", [](Vertex& x) { x.selected_component = true; }, false},
               {"_index (freed)", [](Vertex& x) { x._index = InvalidIndex; }, false},
               {"pos_t",
                [](Vertex& x) {
                    x.pos_t = {9, 9};
                },
                true},
               {"visited", [](Vertex& x) { x.visited = true; }, true},
               {"node", [](Vertex& x) { x.node = 12; }, true},
               {"boundaryMark", [](Vertex& x) { x.boundaryMark = 0; }, true},
           });
    // Positions compare exactly: a NaN equals nothing, not even itself, and -0 equals 0.
    Vertex nan = v;
    nan.pos.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(historyEqual(nan, nan));
    Vertex negativeZero = v;
    negativeZero.pos = {-0.0f, 2};
    Vertex zero = v;
    zero.pos = {0.0f, 2};
    EXPECT_TRUE(historyEqual(negativeZero, zero));
}

TEST(HistoryEqual, SegmentAndComponentFields) {
    // None of these values is 9, so each row below really changes its field.
    Segment s{1, 2, 3, 1, 5};
    checkFields<Segment>(s, {
                                {"a", [](Segment& x) { x.a = 9; }, false},
                                {"b", [](Segment& x) { x.b = 9; }, false},
                                {"color_index", [](Segment& x) { x.color_index = 9; }, false},
                                {"layer", [](Segment& x) { x.layer = 9; }, false},
                                {"_index", [](Segment& x) { x._index = InvalidIndex; }, false},
                            });

    Component c;
    c.pos = {32, 64};
    c.type = ComponentType::Nmos;
    c.connected = {1, 2, 3};
    c.name = "q1";
    c._index = 0;
    // Fields not set above start from their defaults, and the rows give them other values. Only
    // pos_t and t_index are overlooked; source_pin is tracked because marking a transistor's
    // source has to be undoable.
    checkFields<Component>(c, {
                                  {"pos", [](Component& x) { x.pos.x = 0; }, false},
                                  {"type", [](Component& x) { x.type = ComponentType::Pmos; }, false},
                                  {"transfo", [](Component& x) { x.transfo = 4; }, false},
                                  {"color_index", [](Component& x) { x.color_index = 2; }, false},
                                  {"source_pin", [](Component& x) { x.source_pin = 2; }, false},
                                  {"layer", [](Component& x) { x.layer = 1; }, false},
                                  {"connected", [](Component& x) { x.connected[2] = 7; }, false},
                                  {"name", [](Component& x) { x.name.clear(); }, false},
                                  {"selected", [](Component& x) { x.selected = true; }, false},
                                  {"group_index", [](Component& x) { x.group_index = 0; }, false},
                                  {"context_index", [](Component& x) { x.context_index = 0; }, false},
                                  {"_index", [](Component& x) { x._index = 1; }, false},
                                  {"pos_t",
                                   [](Component& x) {
                                       x.pos_t = {1, 1};
                                   },
                                   true},
                                  {"t_index", [](Component& x) { x.t_index = 3; }, true},
                              });
}

TEST(HistoryEqual, DefinitionLayerAndSnapshotFields) {
    GroupDef d;
    d.x1 = d.y1 = d.x2 = d.y2 = 2.0f;
    // Two ports, so removing the last leaves a list that matches as far as it goes: the lengths
    // must be compared as well as the entries.
    d.io = {{4, 0.5f, false, -1, 0, 0, 0}, {5, 1.5f, true, 3, 0, 2, 0}};
    d.name = "nand";
    d.index = 0;
    checkFields<GroupDef>(d, {
                                 {"x2", [](GroupDef& x) { x.x2 = 3; }, false},
                                 {"io component", [](GroupDef& x) { x.io[0].component = 6; }, false},
                                 {"io pos", [](GroupDef& x) { x.io[1].pos = 1; }, false},
                                 {"io out", [](GroupDef& x) { x.io[0].out = true; }, false},
                                 {"io y2", [](GroupDef& x) { x.io[1].y2 = 1; }, false},
                                 {"io removed", [](GroupDef& x) { x.io.pop_back(); }, false},
                                 {"name", [](GroupDef& x) { x.name = "nor"; }, false},
                                 {"thumb_lib", [](GroupDef& x) { x.thumb_lib = 1; }, false},
                                 {"thumb", [](GroupDef& x) { x.thumb = 2; }, false},
                                 {"color", [](GroupDef& x) { x.color = 3; }, false},
                                 {"index (freed)", [](GroupDef& x) { x.index = InvalidIndex; }, false},
                             });

    const TraceLayer layer{"metal", 0xff00ff00u, true, false, 1};
    // Visibility and lock do not count as differences, so showing or locking a layer makes no undo
    // step. The layer tests further down check what undo then does with these flags.
    checkFields<TraceLayer>(layer, {
                                       {"name", [](TraceLayer& x) { x.name = "poly"; }, false},
                                       {"color", [](TraceLayer& x) { x.color = 0xff0000ffu; }, false},
                                       {"id", [](TraceLayer& x) { x.id = 2; }, false},
                                       {"visible", [](TraceLayer& x) { x.visible = false; }, true},
                                       {"locked", [](TraceLayer& x) { x.locked = true; }, true},
                                   });

    // The snapshot stands for an existing context with parent 0, two vertices, one segment and no
    // components.
    ContextSnapshot snap{true, 0, {Vertex{}, Vertex{}}, {Segment{}}, {}};
    snap.vertices[1]._index = 1;
    // Snapshots apply the same rules to the elements they hold: a changed via makes them differ, a
    // changed node does not. The number of slots matters too.
    checkFields<ContextSnapshot>(
        snap, {
                  {"exists", [](ContextSnapshot& x) { x.exists = false; }, false},
                  {"parent", [](ContextSnapshot& x) { x.parent = 3; }, false},
                  {"a slot more", [](ContextSnapshot& x) { x.segments.emplace_back(); }, false},
                  {"a slot less", [](ContextSnapshot& x) { x.vertices.pop_back(); }, false},
                  {"an element", [](ContextSnapshot& x) { x.vertices[1].via = true; }, false},
                  {"an ignored field", [](ContextSnapshot& x) { x.vertices[1].node = 4; }, true},
              });
    // Two empty slots are equal whatever they held.
    EXPECT_TRUE(historyEqual(ContextSnapshot{}, ContextSnapshot{false, InvalidIndex, {Vertex{}}, {}, {}}));
}

struct RecordDeltaTest : testing::Test {
    // The members depend on each other in this order: base opens the document, and history is a
    // reference into it. Moving a declaration would use a member before it is built.
    docfix::Base base;
    std::unique_ptr<Document> doc = base.open();
    editor::History& history = doc->history;

    RecordDeltaTest() {
        // The layers are written directly and not through a record, so the history is still empty
        // when a test begins. All three start visible and unlocked.
        doc->trace_layers = {{"open", 0xff0000ffu, true, false, 0},
                             {"second", 0xff00ff00u, true, false, 1},
                             {"third", 0xffff0000u, true, false, 2}};
    }

    Context& root() { return *doc->contexts[0]; }

    // One command recorded through the guard; the record when it was kept, else null.
    RecordDelta* record(const std::string& name, std::uint32_t scope, const std::function<void()>& edit) {
        // The position tells afterwards whether the edit was kept: a record found to be empty is
        // discarded and the position stays where it was.
        const std::uint32_t position = history.position;
        {
            // The inner block matters: the guard finishes the record and hands it to the history
            // when it is destroyed, which must happen before the position is read again.
            HistoryScope guard(history, std::make_unique<RecordDelta>(name, scope));
            edit();
        }
        if (history.position == position) return nullptr;
        // Position counts the entries that are done, so the newest is at position - 1. The history
        // owns the record; the returned pointer is only borrowed.
        return dynamic_cast<RecordDelta*>(history.entries.at(history.position - 1).record.get());
    }

    // Every slot of the workspace, for comparing whole states.
    std::vector<ContextSnapshot> workspaceState() const {
        std::vector<ContextSnapshot> out;
        // A freed context is a null pointer and still gets an entry, with exists false, so the
        // place in the list stays equal to the context index.
        for (const auto& c : doc->contexts) out.push_back(snapshotContext(c.get()));
        return out;
    }
    static bool sameState(const std::vector<ContextSnapshot>& a, const std::vector<ContextSnapshot>& b) {
        // Given both ends of both ranges, std::equal returns false for different lengths, so a
        // workspace with an extra slot is not the same state, even if that slot is empty.
        return std::equal(
            a.begin(), a.end(), b.begin(), b.end(),
            [](const ContextSnapshot& x, const ContextSnapshot& y) { return historyEqual(x, y); });
    }
};

TEST_F(RecordDeltaTest, OneVertexMovedInAThousandIsOneChangeAndUndoReturnsTheView) {
    // The edit happens inside a group; undo is asked for from the root.
    const std::uint32_t placement = root().addComponent(ComponentType::Group, {0, 0}, 0, true);
    // Entering makes the group's contents the current context, which is the one a record of scope
    // 0 watches.
    ASSERT_TRUE(doc->enterGroup(root().components[placement]));
    Context& inner = *doc->current;
    for (int i = 0; i < 1000; ++i) drawing::addVertexAt(inner, {static_cast<float>(i), 0});

    // Vertex 500 was placed at x 500, y 0, so only y changes, to 32. The other 999 vertices must
    // leave no trace in the record.
    RecordDelta* r = record("move", 0, [&] { inner.vertices[500].pos = {500, 32}; });
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->vertexChanges.size(), 1u);
    const editor::VertexChange& change = r->vertexChanges[0];
    EXPECT_EQ(change.index, 500u);
    EXPECT_TRUE(change.hasBefore && change.hasAfter);
    EXPECT_EQ(change.before.pos, (core::Vec2{500, 0}));
    EXPECT_EQ(change.after.pos, (core::Vec2{500, 32}));
    EXPECT_TRUE(r->segmentChanges.empty() && r->componentChanges.empty());
    // The capacity is checked as well because a vector that was only cleared is empty but still
    // holds its memory.
    EXPECT_TRUE(r->beforeVertices.empty() && r->beforeVertices.capacity() == 0) << "copy kept after finish";
    EXPECT_EQ(r->name(), "move");

    // Going back to the root first means that undo has to change the view itself to show what it
    // alters.
    ASSERT_TRUE(doc->leaveGroup());
    const std::uint64_t revision = inner.revision;
    history.undo();
    EXPECT_EQ(doc->current, &inner);
    EXPECT_EQ(doc->contextPath, std::vector<std::uint32_t>{placement});
    EXPECT_EQ(inner.vertices[500].pos, (core::Vec2{500, 0}));
    // Undo restores the contents but not the old revision: it counts as a further change, so
    // whoever compares revisions notices it.
    EXPECT_GT(inner.revision, revision);
    history.redo();
    EXPECT_EQ(inner.vertices[500].pos, (core::Vec2{500, 32}));
}

TEST_F(RecordDeltaTest, AComponentAddedAtTheEndIsRemovedByUndoAndWrittenAgainByRedo) {
    drawing::addComponent(root(), ComponentType::Nmos, {0, 0});
    const std::size_t vertices = root().vertices.size();
    std::uint32_t added = InvalidIndex;
    // The slot is new, so the change has an after and no before: undo has to shorten the vector,
    // and redo has to lengthen it before writing the component. The transistor's three pins
    // account for the vertex count.
    RecordDelta* r = record("add", 0, [&] {
        added = drawing::addComponent(root(), ComponentType::Pmos, {64, 0});
    });
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->componentCountBefore, 1u);
    EXPECT_EQ(r->componentCountAfter, 2u);
    EXPECT_EQ(r->vertexCountAfter, vertices + 3);
    ASSERT_EQ(r->componentChanges.size(), 1u);
    EXPECT_FALSE(r->componentChanges[0].hasBefore);
    EXPECT_TRUE(r->componentChanges[0].hasAfter);
    // Copied by value, because undo removes the slot and a reference into the vector would dangle.
    const Component after = root().components[added];

    history.undo();
    EXPECT_EQ(root().components.size(), 1u);
    EXPECT_EQ(root().vertices.size(), vertices);
    history.redo();
    ASSERT_EQ(root().components.size(), 2u);
    EXPECT_TRUE(historyEqual(root().components[added], after));
    // Restoring the component alone is not enough: each of its pins must exist again and refer
    // back to it, with the right type, or the drawing would be inconsistent.
    for (const std::uint32_t pin : after.connected) {
        ASSERT_LT(pin, root().vertices.size());
        EXPECT_EQ(root().vertices[pin].connected,
                  (std::vector<editor::NodeRef>{{added, ComponentType::Pmos}}));
    }
}

// Undo rewrites the vectors behind the slot search's back: what it learned must not survive, or a slot
// freed by undo below the learned bound would be skipped.
TEST_F(RecordDeltaTest, TheSlotSearchFindsSlotsThatUndoFreed) {
    for (int i = 0; i < 5; ++i) drawing::addVertexAt(root(), {static_cast<float>(i), 0});
    root().removeVertex(2);
    // Vertex 2 fills the only gap, so 0 to 4 are all in use afterwards. If the search kept what it
    // learned here, the addVertex after the undo would append slot 5 instead of giving back 2.
    ASSERT_NE(record("add vertex", 0, [&] { EXPECT_EQ(root().addVertex(), 2u); }), nullptr);
    history.undo();
    ASSERT_TRUE(root().vertices[2].invalid());
    EXPECT_EQ(root().addVertex(), 2u);
}

TEST_F(RecordDeltaTest, EditsOfIgnoredFieldsAreEmptyAndDiscarded) {
    // The transistor's pins become vertices 0 to 2 and the loose vertex becomes 3, which is what
    // the indices in the cases refer to.
    drawing::addComponent(root(), ComponentType::Nmos, {0, 0});
    drawing::addVertexAt(root(), {5, 5});
    // Starting from the saved state lets isModified show whether a discarded record still marked
    // the document as changed.
    doc->markSaved();
    // Scope 0 records the current context and scope 1 the whole workspace; both must throw away a
    // record with nothing in it. The edits are not taken back between cases, which does no harm as
    // the fields are overlooked.
    const struct {
        const char* what;
        std::uint32_t scope;
        std::function<void(Document&)> edit;
    } cases[] = {
        {"vertex pos_t", 0,
         [](Document& d) {
             d.current->vertices[0].pos_t = {3, 3};
         }},
        {"vertex node", 0, [](Document& d) { d.current->vertices[1].node = 4; }},
        {"vertex visited", 0, [](Document& d) { d.current->vertices[3].visited = true; }},
        {"component pos_t and t_index", 0,
         [](Document& d) {
             d.current->components[0].pos_t = {1, 1};
             d.current->components[0].t_index = 2;
         }},
        {"nothing, whole workspace", 1, [](Document&) {}},
        {"layer visibility and lock, whole workspace", 1,
         [](Document& d) {
             d.trace_layers[1].visible = false;
             d.trace_layers[2].locked = true;
         }},
        {"vertex node, whole workspace", 1, [](Document& d) { d.current->vertices[2].node = 9; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(record(c.what, c.scope, [&] { c.edit(*doc); }), nullptr);
        EXPECT_TRUE(history.entries.empty());
        EXPECT_FALSE(doc->isModified());
    }
    // The same guard keeps a real edit.
    EXPECT_NE(record("rename", 0, [&] { root().vertices[3].name = "a"; }), nullptr);
}

TEST_F(RecordDeltaTest, FreedSlotsAndTheSourceMarkAreChanges) {
    const std::uint32_t t = drawing::addComponent(root(), ComponentType::Nmos, {0, 0});
    const std::uint32_t a = drawing::addVertexAt(root(), {0, 64});
    const std::uint32_t b = drawing::addVertexAt(root(), {64, 64});
    root().connectVertices(a, b);
    // A snapshot is a copy, so it can be compared with the live context after the edit and its
    // undo.
    const ContextSnapshot start = snapshotContext(&root());

    RecordDelta* r = record("delete", 0, [&] { root().removeVertex(a); });
    ASSERT_NE(r, nullptr);
    // a freed, its wire freed, and b lost the reference; no slot count changed.
    EXPECT_EQ(r->vertexChanges.size(), 2u);
    // Nothing but the wire between a and b is affected; the transistor is not connected to either.
    EXPECT_EQ(r->segmentChanges.size(), 1u);
    // Removing a vertex frees its slot and does not shorten the vector, so the indices of the
    // others stay valid.
    EXPECT_EQ(r->vertexCountBefore, r->vertexCountAfter);
    history.undo();
    EXPECT_TRUE(historyEqual(start, &root()));

    // Marking a transistor's source must be undoable.
    ASSERT_NE(record("set transistor source", 0, [&] { root().components[t].source_pin = 2; }), nullptr);
    history.undo();
    EXPECT_EQ(root().components[t].source_pin, 0);
}

// Random edits on a random drawing: undo gives back exactly the state before, redo the state after,
// and the record holds no more slots than changed.
TEST_F(RecordDeltaTest, RandomEditsUndoAndRedoExactly) {
    // A fixed seed makes each run repeat the same drawing and edits, so a failing round can be
    // reproduced.
    std::mt19937 rng(20240611);
    drawing::addRandomDrawing(root(), rng, 300, 400, 60);
    // Six edits over twelve rounds: each is used twice, the second time on a drawing the others
    // have already altered.
    const std::vector<std::function<void(Context&)>> edits = {
        [](Context& c) { c.deleteSelection(); },
        [](Context& c) {
            c.rotateSelectionCw({100, 100});
        },
        [](Context& c) { c.mergeSelectedVertices(); },
        [](Context& c) { c.duplicateSelection(); },
        [](Context& c) {
            c.addComponent(ComponentType::Vcc, {7, 7}, 0, false);
        },
        [](Context& c) { c.vertices.resize(c.vertices.size() + 3); }, // a script growing the raw vectors
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Context& ctx = root();
        // Only loose wire vertices are marked directly. Pins belong to components and are left to
        // selectComponent below, which also clears the components that are not drawn this time.
        for (Vertex& v : ctx.vertices) v.selected = v.valid() && !v.component() && rng() % 4 == 0;
        for (Component& c : ctx.components) {
            if (c.valid()) ctx.selectComponent(c, rng() % 5 == 0);
        }
        // Taken after the selection is made, since the selection is part of the compared state; an
        // earlier copy would differ from what undo restores.
        const std::vector<ContextSnapshot> before = workspaceState();
        RecordDelta* r = record("edit", 0, [&] { edits[round % edits.size()](ctx); });
        const std::vector<ContextSnapshot> after = workspaceState();
        // An edit may find nothing to do, such as a merge without suitable vertices. No record is
        // then right only if the state really is unchanged.
        if (r == nullptr) {
            EXPECT_TRUE(sameState(before, after));
            continue;
        }
        std::size_t differing = 0;
        // The loop runs to the longer of the two lengths, and a slot present on one side only
        // counts as different. Growing the vectors by three must therefore give three changes.
        for (std::size_t i = 0; i < std::max(before[0].vertices.size(), after[0].vertices.size()); ++i) {
            if (i >= before[0].vertices.size() || i >= after[0].vertices.size() ||
                !historyEqual(before[0].vertices[i], after[0].vertices[i]))
                ++differing;
        }
        EXPECT_EQ(r->vertexChanges.size(), differing);
        history.undo();
        EXPECT_TRUE(sameState(workspaceState(), before));
        // Redo also leaves the edit in place, so the next round starts from the altered drawing.
        history.redo();
        EXPECT_TRUE(sameState(workspaceState(), after));
    }
}

TEST_F(RecordDeltaTest, ADeletedGroupComesBackInItsSlotAndGoesAgainOnRedo) {
    drawing::addComponent(root(), ComponentType::Nmos, {0, 0});
    const std::uint32_t placement = root().addComponent(ComponentType::Group, {128, 0}, 0, true);
    // Both indices are read while the placement exists, because its removal frees the component
    // they are stored in.
    const std::uint32_t ci = root().components[placement].context_index;
    const std::uint32_t gi = root().components[placement].group_index;
    Context& contents = *doc->contexts[ci];
    drawing::addComponent(contents, ComponentType::Input, {0, 0});
    drawing::addComponent(contents, ComponentType::Pmos, {64, 0});
    doc->group_defs[gi].name = "cell";
    // The contents are copied because the Context itself is destroyed with the placement; the
    // reference above must not be used after that, and the test looks the level up again by its
    // index.
    const ContextSnapshot contentsBefore = snapshotContext(&contents);
    const std::vector<GroupDef> defsBefore = doc->group_defs;

    // Scope 1 is needed because the edit reaches beyond the current context: it also frees the
    // group's contents and its definition.
    RecordDelta* r = record("delete selection", 1, [&] { root().removeComponent(placement); });
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(doc->contexts[ci], nullptr);
    // A definition may disappear by the table getting shorter or by its slot being marked free,
    // and either is accepted. The length is tested first, so the index is not read past the end.
    EXPECT_TRUE(gi >= doc->group_defs.size() || doc->group_defs[gi].index == InvalidIndex);
    EXPECT_TRUE(r->groupDefsChanged);
    EXPECT_FALSE(r->traceLayersChanged);
    // Layers that did not change are not stored at all, neither before nor after.
    EXPECT_TRUE(r->traceLayersBefore.empty() && r->traceLayersAfter.empty());
    EXPECT_EQ(r->contextsBefore.size(), 2u); // the root and the freed contents
    EXPECT_TRUE(r->snapshot.empty());

    history.undo();
    ASSERT_NE(doc->contexts[ci], nullptr);
    // The contents must return to the same slot, as the restored placement finds them by number
    // through its context_index.
    EXPECT_EQ(doc->contexts[ci]->index, ci);
    EXPECT_EQ(doc->contexts[ci]->parent, 0u);
    EXPECT_TRUE(historyEqual(contentsBefore, doc->contexts[ci].get()));
    ASSERT_EQ(doc->group_defs.size(), defsBefore.size());
    EXPECT_TRUE(historyEqual(doc->group_defs[gi], defsBefore[gi]));
    EXPECT_TRUE(root().components[placement].valid());
    // The restored placement leads into the restored contents.
    ASSERT_TRUE(doc->enterGroup(root().components[placement]));
    EXPECT_EQ(doc->current, doc->contexts[ci].get());
    // Back to the root, so that redo deletes a level that is not being viewed. The case where it
    // is has tests of its own.
    doc->leaveGroup();

    history.redo();
    EXPECT_EQ(doc->contexts[ci], nullptr);
    EXPECT_TRUE(gi >= doc->group_defs.size() || doc->group_defs[gi].index == InvalidIndex);
    EXPECT_EQ(doc->current, &root());
}

// A file may number a level or a definition far past the others (the slots between are free): a
// record of the whole workspace costs what changed, not those free slots, and still puts the
// tables back as they were.
TEST_F(RecordDeltaTest, FreeSlotsOfFarLevelsAndDefinitionsCostNothing) {
    constexpr std::uint32_t far = 100000;
    // The resize leaves null contexts in slots 1 to 99999, with the one real level at 100000 and
    // the root as its parent.
    doc->contexts.resize(far + 1);
    doc->contexts[far] = std::make_unique<Context>(*doc, far, 0);
    drawing::addComponent(*doc->contexts[far], ComponentType::Input, {0, 0});
    doc->group_defs.resize(far + 1);
    doc->group_defs[far].index = far;
    doc->group_defs[far].name = "far";
    const std::vector<ContextSnapshot> before = workspaceState();

    RecordDelta* r = record("rename", 1, [&] {
        doc->group_defs[far].name = "renamed";
        drawing::addComponent(*doc->contexts[far], ComponentType::Output, {64, 0});
        // Two more free slots at the end change the length of the table but no definition, so the
        // record must keep the count without listing those slots.
        doc->group_defs.resize(far + 3);
    });
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->groupDefsChanged);
    // Of more than 100000 definition slots only the renamed one is stored.
    EXPECT_EQ(r->groupDefSlots, std::vector<std::uint32_t>{far});
    // The root was not edited, so only the far level is kept.
    EXPECT_EQ(r->contextsBefore.size(), 1u);
    // The limit is 16384 bytes, so even a single byte for each of the free slots would exceed it.
    EXPECT_LT(r->memorySize(), 16u * 1024u);

    history.undo();
    EXPECT_TRUE(sameState(workspaceState(), before));
    // The definition table returns to its old length, so the two slots added by the edit are gone
    // again.
    ASSERT_EQ(doc->group_defs.size(), far + 1u);
    EXPECT_EQ(doc->group_defs[far].name, "far");
    history.redo();
    ASSERT_EQ(doc->group_defs.size(), far + 3u);
    EXPECT_EQ(doc->group_defs[far].name, "renamed");
    EXPECT_EQ(doc->contexts[far]->countComponents(), 2u);
}

TEST_F(RecordDeltaTest, UndoOfALayerColourKeepsTheUsersVisibilityAndLock) {
    // Layers belong to the workspace and not to a context, so the edit needs scope 1. No context
    // changes with it, and none is kept.
    RecordDelta* r = record("recolour layer", 1, [&] { doc->trace_layers[1].color = 0xff123456u; });
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->traceLayersChanged);
    EXPECT_FALSE(r->groupDefsChanged);
    EXPECT_TRUE(r->contextsBefore.empty());
    // Shown and locked state changes after the edit, outside the history.
    doc->trace_layers[1].visible = false;
    // One flag is changed on the recoloured layer and one on another, so undo must leave both
    // alone: neither was part of the recorded edit.
    doc->trace_layers[0].locked = true;

    history.undo();
    EXPECT_EQ(doc->trace_layers[1].color, 0xff00ff00u);
    EXPECT_FALSE(doc->trace_layers[1].visible);
    EXPECT_TRUE(doc->trace_layers[0].locked);
    EXPECT_TRUE(doc->trace_layers[2].visible && !doc->trace_layers[2].locked);
    history.redo();
    EXPECT_EQ(doc->trace_layers[1].color, 0xff123456u);
    EXPECT_FALSE(doc->trace_layers[1].visible);
    EXPECT_TRUE(doc->trace_layers[0].locked);

    // A removed layer comes back with its recorded flags: no layer stood at its position.
    ASSERT_NE(record("delete layer", 1, [&] { doc->removeTraceLayer(2); }), nullptr);
    history.undo();
    // The layer was the last of three and has to come back at the end of the list, under its own
    // name.
    ASSERT_EQ(doc->trace_layers.size(), 3u);
    EXPECT_EQ(doc->trace_layers[2].name, "third");
}

// Deleting, inserting and moving layers with mixed flags: undo and redo give back every layer's name,
// colour, visibility and lock, each flag staying with its layer.
TEST_F(RecordDeltaTest, LayerFlagsStayWithTheirLayerThroughDeleteInsertAndMove) {
    struct Layer {
        std::string name;
        std::uint32_t color;
        bool visible;
        bool locked;
        // The default comparison covers all four members, so whole lists of layers can be compared
        // with one check.
        bool operator==(const Layer&) const = default;
    };
    const auto layers = [&] {
        std::vector<Layer> out;
        for (const TraceLayer& l : doc->trace_layers) out.push_back({l.name, l.color, l.visible, l.locked});
        return out;
    };
    doc->trace_layers.clear();
    doc->addTraceLayer("metal", 0xff3060a0u);
    doc->addTraceLayer("poly", 0xff00ff00u);
    doc->addTraceLayer("diff", 0xffff0000u);
    // Metal is open, poly is locked and diff is hidden. No two layers share the same pair of
    // flags, so a flag that ends up on the wrong layer is noticed.
    doc->trace_layers[1].locked = true;
    doc->trace_layers[2].visible = false;

    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"delete layer", [&] { doc->removeTraceLayer(0); }},
        {"delete layer", [&] { doc->removeTraceLayer(1); }},
        {"new layer", [&] { doc->newTraceLayer(); }},
        {"move layer", [&] { doc->moveTraceLayer(0, 2); }},
        {"move layer", [&] { doc->moveTraceLayer(2, 0); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        const std::vector<Layer> before = layers();
        ASSERT_NE(record(name, 1, edit), nullptr);
        const std::vector<Layer> after = layers();
        history.undo();
        EXPECT_EQ(layers(), before);
        history.redo();
        EXPECT_EQ(layers(), after);
        // The second undo checks that the record can be used again after a redo, and returns to
        // the same three layers, so the positions in every edit mean what they say.
        history.undo();
        EXPECT_EQ(layers(), before);
    }
    // A flag changed after the edit, outside the history, stays with its layer through undo and redo.
    ASSERT_NE(record("move layer", 1, [&] { doc->moveTraceLayer(0, 2); }), nullptr);
    // Moving position 0 to 2 gives poly, diff, metal. The lock is set on metal at position 2, and
    // undo takes metal back to 0, so the lock has to move with it. Flags kept by position would
    // lock diff instead.
    ASSERT_EQ(doc->trace_layers[2].name, "metal");
    doc->trace_layers[2].locked = true;
    history.undo();
    EXPECT_EQ(doc->trace_layers[0].name, "metal");
    EXPECT_TRUE(doc->trace_layers[0].locked);
    EXPECT_TRUE(doc->trace_layers[1].locked) << "poly";
    EXPECT_FALSE(doc->trace_layers[2].visible) << "diff";
}

// Undo of a paste while looking inside a pasted group deletes the context being looked at.
TEST_F(RecordDeltaTest, UndoThatDeletesTheCurrentContextLandsInTheRoot) {
    std::uint32_t placement = InvalidIndex;
    ASSERT_NE(record("paste", 1,
                     [&] {
                         placement = root().addComponent(ComponentType::Group, {0, 0}, 0, true);
                         // The new group's contents were appended as the last context, so back()
                         // is the level that belongs to this placement.
                         drawing::addVertexAt(*doc->contexts.back(), {1, 1});
                     }),
              nullptr);
    const std::uint32_t ci = root().components[placement].context_index;
    ASSERT_TRUE(doc->enterGroup(root().components[placement]));
    ASSERT_EQ(doc->current, doc->contexts[ci].get());

    // Undo frees the very context that doc->current points to, so the view has to move before
    // anything uses that pointer. The root is the one place sure to be there.
    history.undo();
    EXPECT_EQ(doc->contexts[ci], nullptr);
    EXPECT_EQ(doc->current, &root());
    // The path of entered groups is emptied along with the view, since its only step led through
    // the placement that is gone.
    EXPECT_TRUE(doc->contextPath.empty());
    // The view works on what it shows.
    EXPECT_EQ(doc->addVertex(), 0u);
}

// An edit made inside a group that removes the group: redo deletes the context the edit was made in,
// which undo had shown again, so the final return to it finds nothing.
TEST_F(RecordDeltaTest, RedoThatDeletesTheContextOfTheEditLandsInTheRoot) {
    const std::uint32_t placement = root().addComponent(ComponentType::Group, {0, 0}, 0, true);
    const std::uint32_t ci = root().components[placement].context_index;
    ASSERT_TRUE(doc->enterGroup(root().components[placement]));
    // Recorded while the view is inside the group, so the record remembers that level as the place
    // of the edit. Removing the placement destroys the level and sends the view to the root at
    // once.
    ASSERT_NE(record("run script /ungroup", 1, [&] { root().removeComponent(placement); }), nullptr);
    ASSERT_EQ(doc->current, &root());

    history.undo();
    ASSERT_NE(doc->contexts[ci], nullptr);
    // Undo rebuilds the level and then shows it, with the path to match, because the edit was made
    // there.
    EXPECT_EQ(doc->current, doc->contexts[ci].get());
    EXPECT_EQ(doc->contextPath, std::vector<std::uint32_t>{placement});
    history.redo();
    EXPECT_EQ(doc->contexts[ci], nullptr);
    EXPECT_EQ(doc->current, &root());
    EXPECT_TRUE(doc->contextPath.empty());
}

TEST_F(RecordDeltaTest, ScopeZeroUndoOfAContextThatIsGoneDoesNothing) {
    const std::uint32_t placement = root().addComponent(ComponentType::Group, {0, 0}, 0, true);
    ASSERT_TRUE(doc->enterGroup(root().components[placement]));
    Context& inner = *doc->current;
    // This record is driven by hand and kept out of the history, so the context can be removed
    // afterwards with no entry to undo first. Capture takes the state before the edit and finish
    // works out the changes.
    RecordDelta r("add vertex", 0);
    r.capture(*doc);
    drawing::addVertexAt(inner, {1, 1});
    r.finish(*doc);
    ASSERT_FALSE(r.isEmpty());

    doc->leaveGroup();
    root().removeComponent(placement); // the contents go with the last placement
    // The root gets vertices of its own, so a record wrongly applied to the root instead of the
    // lost level would alter something visible.
    for (int i = 0; i < 3; ++i) drawing::addVertexAt(root(), {0, static_cast<float>(i)});
    const ContextSnapshot rootBefore = snapshotContext(&root());
    r.undo(*doc);
    EXPECT_TRUE(historyEqual(rootBefore, &root()));
    EXPECT_EQ(doc->current, &root());
    // Redo meets the same missing context as undo and must leave the root alone in the same way.
    r.redo(*doc);
    EXPECT_TRUE(historyEqual(rootBefore, &root()));
}

TEST_F(RecordDeltaTest, FinishRunsOnceAndAContextGoneBeforeFinishRecordsNothing) {
    drawing::addVertexAt(root(), {0, 0});
    RecordDelta r("move", 0);
    r.capture(*doc);
    root().vertices[0].pos = {1, 1};
    r.finish(*doc);
    root().vertices[0].pos = {2, 2};
    // By now the vertex is at 2, 2. Were the second call to compare again, it would record that
    // position, or find nothing left to compare with.
    r.finish(*doc);
    ASSERT_EQ(r.vertexChanges.size(), 1u);
    EXPECT_EQ(r.vertexChanges[0].after.pos, (core::Vec2{1, 1}));

    const std::uint32_t placement = root().addComponent(ComponentType::Group, {0, 0}, 0, true);
    ASSERT_TRUE(doc->enterGroup(root().components[placement]));
    drawing::addVertexAt(*doc->current, {0, 0});
    RecordDelta gone("edit", 0);
    gone.capture(*doc);
    // The captured level is destroyed between capture and finish, so finish has no after state to
    // compare with. It must yield an empty record and still release the copy taken at the start.
    root().removeComponent(placement);
    gone.finish(*doc);
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_TRUE(gone.beforeVertices.empty());
}

// Contexts created and freed across the workspace, with slots appended: undo and redo give back
// every slot exactly, and slots are never removed again.
TEST_F(RecordDeltaTest, WholeWorkspaceRoundTrip) {
    std::mt19937 rng(7);
    std::vector<std::uint32_t> placements;
    for (int i = 0; i < 4; ++i) {
        placements.push_back(root().addComponent(ComponentType::Group, {64.0f * i, 0}, 0, true));
        // Each placement has just appended its contents, so back() is the level to fill. With the
        // root, this makes five contexts.
        drawing::addRandomDrawing(*doc->contexts.back(), rng, 30, 40, 6);
    }
    const std::vector<ContextSnapshot> before = workspaceState();
    const std::vector<GroupDef> defsBefore = doc->group_defs;
    // One record covers all three kinds of change to a context: one is freed, three are created
    // and one is edited in place.
    RecordDelta* r = record("group selection", 1, [&] {
        root().removeComponent(placements[1]);
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t p = root().addComponent(ComponentType::Group, {0, 256}, 0, true);
            // The level is found through the placement and not with back(), because a new group
            // may take the slot that was just freed in the middle of the list.
            drawing::addRandomDrawing(*doc->contexts[root().components[p].context_index], rng, 20, 20, 3);
        }
        drawing::addVertexAt(*doc->contexts[root().components[placements[2]].context_index], {5, 5});
    });
    ASSERT_NE(r, nullptr);
    const std::vector<ContextSnapshot> after = workspaceState();
    // One level goes and three arrive, so at least two slots are appended even if the freed one is
    // used again.
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(r->contextCountBefore, before.size());
    EXPECT_EQ(r->contextCountAfter, after.size());
    // Untouched contents are not kept.
    for (const editor::ContextChange& c : r->contextsBefore) {
        EXPECT_NE(c.index, root().components[placements[0]].context_index);
        EXPECT_NE(c.index, root().components[placements[3]].context_index);
    }

    history.undo();
    // The two lists behave differently on undo: contexts keep their added slots and only empty
    // them, while the definitions below return to their old count.
    ASSERT_EQ(doc->contexts.size(), after.size()); // never shrinks
    std::vector<ContextSnapshot> undone = workspaceState();
    // Only the slots that existed before are compared here; the added ones are checked separately
    // to be empty.
    EXPECT_TRUE(
        sameState({undone.begin(), undone.begin() + static_cast<std::ptrdiff_t>(before.size())}, before));
    for (std::size_t i = before.size(); i < undone.size(); ++i) EXPECT_FALSE(undone[i].exists) << i;
    ASSERT_EQ(doc->group_defs.size(), defsBefore.size());
    for (std::size_t i = 0; i < defsBefore.size(); ++i)
        EXPECT_TRUE(historyEqual(doc->group_defs[i], defsBefore[i]));
    history.redo();
    EXPECT_TRUE(sameState(workspaceState(), after));
}

TEST_F(RecordDeltaTest, MemorySizeGrowsWithWhatIsKeptAndIsFixedOnceFinished) {
    for (int i = 0; i < 200; ++i) drawing::addVertexAt(root(), {static_cast<float>(i), 0});
    RecordDelta* one = record("move", 0, [&] { root().vertices[0].pos.y = 1; });
    // This sets y to 2 on all 200 vertices, including the one already moved to 1, so every slot is
    // a change.
    RecordDelta* all = record("move", 0, [&] {
        for (Vertex& v : root().vertices) v.pos.y = 2;
    });
    ASSERT_NE(one, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_GE(one->memorySize(), sizeof(RecordDelta));
    // This record has 200 changes and the other has one. The 199 extra ones each hold a vertex
    // before and a vertex after, hence the factor of two.
    EXPECT_GT(all->memorySize(), one->memorySize() + 199 * 2 * sizeof(Vertex));
    const std::uint64_t bytes = all->memorySize();
    history.undo();
    history.redo();
    // Undo and redo must not store anything more in the record, or the memory counted for the
    // history would drift from what it holds.
    EXPECT_EQ(all->memorySize(), bytes);
    // The history's total is the sum of its records plus a fixed overhead for each of the two
    // entries.
    EXPECT_EQ(history.memoryUsage(), 2 * editor::History::entryOverhead + one->memorySize() + bytes);

    // A workspace record counts the contexts it keeps.
    RecordDelta* ws = record("paste", 1, [&] { drawing::addVertexAt(root(), {0, 9}); });
    ASSERT_NE(ws, nullptr);
    // Although one vertex was added, a workspace record keeps the changed context whole: 200
    // vertices before and 201 after, so more than 400 in all.
    EXPECT_GT(ws->memorySize(), 2 * 200 * sizeof(Vertex));
}

} // namespace
