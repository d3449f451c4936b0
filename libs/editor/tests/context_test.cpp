// Drawing levels: element records, slot reuse, vertex and wire removal, connecting, editability.
#include "editor/context.h"
#include "editor/workspace.h"

#include "core/contract.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using editor::ComponentType;
using editor::Context;
using editor::NodeRef;
using editor::Vertex;
using editor::Workspace;

// Components are added by hand, with their pins on chosen vertices.
struct ContextTest : ::testing::Test {
    // Has to stay declared before ctx: members are initialised in declaration order, and ctx binds
    // to *ws.current. The reference is bound once, so it goes on naming the context that was
    // current at construction.
    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    // n new vertices at (16·i, 0).
    void addVertices(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t v = ctx.addVertex();
            // The place follows the slot returned, not the loop counter, so a second call, or one
            // that fills a freed slot, still puts vertex v at x = 16·v. Slot 3 lies at x = 48.
            ctx.vertices[v].pos = {16.0f * static_cast<float>(v), 0.0f};
        }
    }
    // A component of the type with its pins on the given (existing) vertices.
    std::uint32_t addComponentOn(ComponentType type, std::vector<std::uint32_t> pins,
                                 std::uint32_t layer = 0) {
        editor::Component c;
        // The record goes to the end of the list and never into a free slot, so the size before
        // the push is its index. The revision is not raised here.
        c._index = static_cast<std::uint32_t>(ctx.components.size());
        c.type = type;
        c.layer = layer;
        c.connected = pins;
        // The link is kept on both sides: the component lists its pin vertices, and each of those
        // vertices lists the component with its type. The vertices are indexed unchecked, so they
        // must exist already.
        for (std::uint32_t v : pins) ctx.vertices[v].connected.push_back({c._index, type});
        ctx.components.push_back(c);
        return c._index;
    }
    std::vector<NodeRef> refs(std::uint32_t v) const { return ctx.vertices[v].connected; }
};

NodeRef wire(std::uint32_t s) {
    return {s, ComponentType::Wire};
}

TEST(ComponentTypeName, NamesEveryKindAndRefusesOthers) {
    const std::pair<ComponentType, const char*> names[] = {
        {ComponentType::Wire, "wire"},   {ComponentType::Input, "input"},   {ComponentType::Output, "output"},
        {ComponentType::Nmos, "nmos"},   {ComponentType::Pmos, "pmos"},     {ComponentType::Gnd, "gnd"},
        {ComponentType::Vcc, "vcc"},     {ComponentType::GndR, "pulldown"}, {ComponentType::VccR, "pullup"},
        {ComponentType::Group, "group"}, {ComponentType::IO, "io"}};
    for (const auto& [type, name] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(editor::componentTypeName(type), name);
    }
    // Eleven kinds are named above; a value that is none of them must throw rather than yield a
    // fallback name.
    EXPECT_THROW(editor::componentTypeName(static_cast<ComponentType>(11)), std::out_of_range);
    EXPECT_THROW(editor::componentTypeName(static_cast<ComponentType>(255)), std::out_of_range);
}

TEST(Elements, FreshRecordsAreFreeSlots) {
    const Vertex v;
    // Since a default record counts as free, assigning Vertex{} to a slot is enough to free it,
    // which the random-edit test below relies on.
    EXPECT_TRUE(v.invalid());
    EXPECT_EQ(v.node, InvalidIndex);
    EXPECT_EQ(v.boundaryMark, 255);
    const editor::Component c;
    EXPECT_TRUE(c.invalid());
    EXPECT_EQ(c.type, ComponentType::Wire);
    EXPECT_EQ(c.source_pin, 0);
    EXPECT_EQ(c.group_index, InvalidIndex);
    EXPECT_EQ(c.context_index, InvalidIndex);
    EXPECT_EQ(c.t_index, InvalidIndex);
    EXPECT_TRUE(editor::Segment{}.invalid());
}

TEST(Elements, ReferenceMethods) {
    const NodeRef a{3, ComponentType::Nmos};
    EXPECT_TRUE(a.eq({3, ComponentType::Nmos}));
    EXPECT_TRUE(a.neq({3, ComponentType::Pmos}));
    EXPECT_TRUE(a.neq({4, ComponentType::Nmos}));

    Vertex v;
    // The list may hold the same wire twice, as it does for a wire whose two ends are this vertex.
    // Each removal takes one entry, so both ends can be unregistered one after the other.
    v.addWireReference(2);
    v.addWireReference(2);
    EXPECT_FALSE(v.component()) << "wire references only";
    v.connected.push_back({2, ComponentType::Gnd});
    EXPECT_TRUE(v.component());
    v.removeWireReference(2);
    EXPECT_EQ(v.connected, (std::vector<NodeRef>{wire(2), {2, ComponentType::Gnd}})) << "only the first";
    v.removeReference({2, ComponentType::Vcc});
    EXPECT_EQ(v.connected.size(), 2u) << "the type must match too";
    v.removeReference({2, ComponentType::Gnd});
    // Removing a reference that is not there, here wire 7, does nothing and does not throw.
    v.removeWireReference(7);
    EXPECT_EQ(v.connected, std::vector<NodeRef>{wire(2)});
}

TEST_F(ContextTest, ConstructionState) {
    EXPECT_EQ(ctx.index, 0u);
    EXPECT_EQ(ctx.parent, InvalidIndex);
    EXPECT_EQ(ctx.workspace, &ws);
    EXPECT_EQ(ctx.revision, 1u);
    EXPECT_EQ(ctx.zoom, 1.0f);
    EXPECT_EQ(ctx.view_pos, core::Vec2(0, 0));
    EXPECT_FALSE(ctx.spatial.computed);
    Workspace other{QUORREL_REPO_ROOT};
    EXPECT_GT(other.current->serial, ctx.serial) << "serials count up across workspaces";
    // The child joins the first workspace but is created after the second one, so its serial must
    // exceed the second's too: the count is shared and follows creation order, not the workspace.
    const std::uint32_t child = ws.addContext(0);
    EXPECT_GT(ws.contexts[child]->serial, other.current->serial);
}

TEST_F(ContextTest, VerticesReuseTheLowestFreeSlot) {
    addVertices(3);
    ASSERT_TRUE(ctx.removeVertex(1));
    EXPECT_EQ(ctx.addVertex(), 1u);
    EXPECT_EQ(ctx.vertices.size(), 3u);
    EXPECT_EQ(ctx.countVertices(), 3u);

    addVertices(2); // five now
    // Slots 3 and 1 are freed in that order, yet 1 is handed out before 3: the lowest index wins,
    // not the first or last one freed. With both filled again, the next vertex is appended as slot
    // 5.
    ASSERT_TRUE(ctx.removeVertex(3));
    ASSERT_TRUE(ctx.removeVertex(1));
    // The count covers valid records only: five slots less two free ones. The vector itself does
    // not shrink, so indices held elsewhere stay right.
    EXPECT_EQ(ctx.countVertices(), 3u);
    EXPECT_EQ(ctx.addVertex(), 1u);
    EXPECT_EQ(ctx.addVertex(), 3u);
    EXPECT_EQ(ctx.addVertex(), 5u);
    EXPECT_EQ(ctx.vertices.size(), 6u);
}

TEST_F(ContextTest, AReusedSlotKeepsWhatItHeldAndEachAddRaisesTheRevision) {
    addVertices(2);
    ctx.removeVertex(0);
    ctx.vertices[0].pos = {5, 6}; // a direct write into the free slot
    ctx.vertices[0].name = "kept";
    const std::uint64_t before = ctx.revision;
    EXPECT_EQ(ctx.addVertex(), 0u);
    EXPECT_EQ(ctx.revision, before + 1);
    EXPECT_EQ(ctx.vertices[0].pos, core::Vec2(5, 6));
    EXPECT_EQ(ctx.vertices[0].name, "kept");
    EXPECT_EQ(ctx.vertices[0]._index, 0u);

    EXPECT_EQ(ctx.addSegment(), 0u);
    EXPECT_EQ(ctx.revision, before + 2);
    // A new segment has both ends on vertex 0 until they are set. That vertex must exist for the
    // removal below, which checks the ends; it holds no reference to this segment, and the removal
    // still succeeds.
    EXPECT_EQ(ctx.segments[0].a, 0u);
    EXPECT_EQ(ctx.segments[0].b, 0u);
    EXPECT_TRUE(ctx.removeSegment(0));
    ctx.segments[0].color_index = 7;
    EXPECT_EQ(ctx.addSegment(), 0u);
    EXPECT_EQ(ctx.segments[0].color_index, 7);
}

// The slot search remembers where free slots can be; whatever sequence of adds, removals and direct
// writes (with the revision raised, as the history does) happens, it must answer as a scan would.
TEST_F(ContextTest, SlotSearchAgreesWithAScanUnderRandomEdits) {
    // The seed is fixed, so the same build repeats the same edits and a failing step number can be
    // reached again.
    std::mt19937 rng(7);
    auto lowestFreeVertex = [&] {
        for (std::uint32_t i = 0; i < ctx.vertices.size(); ++i) {
            if (ctx.vertices[i].invalid()) return i;
        }
        // With no free slot the answer is the size, the index an append would give. The cast also
        // keeps both returns of one type, which the deduced return type of the lambda needs.
        return static_cast<std::uint32_t>(ctx.vertices.size());
    };
    auto lowestFreeSegment = [&] {
        for (std::uint32_t i = 0; i < ctx.segments.size(); ++i) {
            if (ctx.segments[i].invalid()) return i;
        }
        return static_cast<std::uint32_t>(ctx.segments.size());
    };
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const int op = static_cast<int>(rng() % 10);
        const auto nv = static_cast<std::uint32_t>(ctx.vertices.size());
        // Adding is also forced while there are fewer than two slots, so the remainders by nv
        // below never divide by zero. The size counts free slots too, so later picks can land on
        // one.
        if (op < 4 || nv < 2) {
            const std::uint32_t expected = lowestFreeVertex();
            ASSERT_EQ(ctx.addVertex(), expected);
        } else if (op < 6) {
            ctx.removeVertex(rng() % nv);
        } else if (op < 8) {
            // The scan has to run before the call, which fills the slot it finds. The two ends are
            // drawn independently, so they may be the same vertex and make a self-loop.
            const std::uint32_t expected = lowestFreeSegment();
            ASSERT_EQ(ctx.connectVertices(rng() % nv, rng() % nv), expected);
        } else if (op < 9 && !ctx.segments.empty()) {
            ctx.removeSegment(static_cast<std::uint32_t>(rng() % ctx.segments.size()));
        } else {
            // A restore that frees a slot by writing the vector, then raises the revision.
            const std::uint32_t v = rng() % nv;
            // Only a vertex without references is wiped; otherwise wires would remain whose end no
            // longer lists them. This branch also takes the removal case when there are no
            // segments to pick from.
            if (ctx.vertices[v].connected.empty()) ctx.vertices[v] = Vertex{};
            ++ctx.revision;
        }
    }
}

TEST_F(ContextTest, RemovingAWireVertexTakesItsWiresAndLeavesTheFarEnds) {
    addVertices(3);
    const std::uint32_t s0 = ctx.connectVertices(0, 1);
    // Vertex 0 is end a of the first wire and end b of the second, so removal has to find the far
    // end on either side. The revision rises once for the whole removal, not once per wire.
    const std::uint32_t s1 = ctx.connectVertices(2, 0);
    const std::uint64_t before = ctx.revision;
    ASSERT_TRUE(ctx.removeVertex(0));
    EXPECT_EQ(ctx.revision, before + 1);
    EXPECT_TRUE(ctx.vertices[0].invalid());
    EXPECT_TRUE(ctx.segments[s0].invalid());
    EXPECT_TRUE(ctx.segments[s1].invalid());
    EXPECT_TRUE(ctx.vertices[1].valid());
    EXPECT_TRUE(ctx.vertices[2].valid());
    EXPECT_TRUE(refs(1).empty());
    EXPECT_TRUE(refs(2).empty());
    EXPECT_EQ(ctx.countSegments(), 0u);
}

TEST_F(ContextTest, RemovingAVertexWithASelfLoopLeavesNoReference) {
    addVertices(3);
    ctx.connectVertices(1, 0); // segment 0: occupied, so the loop gets another index
    // The loop is segment 1 and stands twice in the vertex's list, so a removal working entry by
    // entry would meet its record again after freeing it. Vertex 0 must come out with its one
    // reference to segment 0 untouched.
    const std::uint32_t loop = ctx.connectVertices(2, 2);
    EXPECT_EQ(refs(2), (std::vector<NodeRef>{wire(loop), wire(loop)}));
    ASSERT_TRUE(ctx.removeVertex(2));
    EXPECT_TRUE(ctx.segments[loop].invalid());
    for (std::uint32_t v = 0; v < 2; ++v) {
        for (const NodeRef& r : refs(v)) EXPECT_NE(r.index, loop) << "vertex " << v;
    }
    EXPECT_EQ(refs(0), std::vector<NodeRef>{wire(0)});
}

TEST_F(ContextTest, APinVertexIsNotRemovedButTheRevisionRises) {
    addVertices(4);
    addComponentOn(ComponentType::Nmos, {0, 1, 2});
    ctx.connectVertices(0, 3);
    const std::uint64_t before = ctx.revision;
    EXPECT_FALSE(ctx.removeVertex(0));
    // A refused removal still counts as a revision, so a higher number does not prove that the
    // drawing changed.
    EXPECT_EQ(ctx.revision, before + 1);
    EXPECT_TRUE(ctx.vertices[0].valid());
    // Component 0 and wire 0 share the index and differ only by type. The component comes first
    // because its pin was registered before the wire was connected.
    EXPECT_EQ(refs(0), (std::vector<NodeRef>{{0, ComponentType::Nmos}, wire(0)}));
    EXPECT_TRUE(ctx.segments[0].valid());
}

TEST_F(ContextTest, RemovalChecksEveryIndexBeforeChangingAnything) {
    addVertices(3);
    ctx.connectVertices(0, 1);
    // Wire 0 is listed before the missing wire 9. A removal that freed wires while walking the
    // list would have lost wire 0 by the time it threw.
    ctx.vertices[0].addWireReference(9); // a script left a reference to a missing wire
    EXPECT_THROW(ctx.removeVertex(0), std::out_of_range);
    EXPECT_TRUE(ctx.vertices[0].valid());
    EXPECT_TRUE(ctx.segments[0].valid());
    EXPECT_EQ(refs(1), std::vector<NodeRef>{wire(0)});

    // The stray reference is taken out so that the bad wire end is the only thing left that can
    // cause the next throw.
    ctx.vertices[0].removeWireReference(9);
    ctx.segments[0].b = 40; // a wire end outside the vertices
    EXPECT_THROW(ctx.removeVertex(0), std::out_of_range);
    EXPECT_TRUE(ctx.segments[0].valid());
    EXPECT_THROW(ctx.removeSegment(0), std::out_of_range);
    EXPECT_EQ(refs(0), std::vector<NodeRef>{wire(0)});
    EXPECT_THROW(ctx.removeVertex(3), std::out_of_range);
}

TEST_F(ContextTest, RemovingASegmentUnregistersItOnce) {
    addVertices(2);
    const std::uint32_t s = ctx.connectVertices(0, 1);
    const std::uint64_t before = ctx.revision;
    EXPECT_TRUE(ctx.removeSegment(s));
    // A slot that is already free gives false, while an index past the end, such as 5 at the end
    // of this test, throws.
    EXPECT_FALSE(ctx.removeSegment(s));
    EXPECT_EQ(ctx.revision, before + 2) << "a refusal raises it too";
    EXPECT_TRUE(refs(0).empty());
    EXPECT_TRUE(refs(1).empty());
    EXPECT_TRUE(ctx.vertices[0].valid()) << "ends stay without references";
    EXPECT_TRUE(ctx.vertices[1].valid());
    EXPECT_THROW(ctx.removeSegment(5), std::out_of_range);
}

TEST_F(ContextTest, ConnectingRegistersBothEnds) {
    addVertices(10);
    const std::uint32_t s = ctx.connectVertices(4, 7);
    EXPECT_EQ(ctx.segments[s].a, 4u);
    EXPECT_EQ(ctx.segments[s].b, 7u);
    EXPECT_EQ(refs(4), std::vector<NodeRef>{wire(s)});
    EXPECT_EQ(refs(7), std::vector<NodeRef>{wire(s)});
    EXPECT_EQ(ctx.connectVertices(4, 7), s + 1) << "connecting twice is allowed";
    // The question ignores direction: a wire from 4 to 7 also answers for 7 and 4. Vertex 4 having
    // wires is not enough, as the pair 4 and 5 shows.
    EXPECT_TRUE(ctx.hasWireBetween(4, 7));
    EXPECT_TRUE(ctx.hasWireBetween(7, 4));
    EXPECT_FALSE(ctx.hasWireBetween(4, 5));
    EXPECT_FALSE(ctx.hasWireBetween(5, 4));
}

TEST_F(ContextTest, ConnectingBadVerticesChangesNothing) {
    addVertices(10);
    const std::uint64_t before = ctx.revision;
    // The message quotes the condition as written in the source, so renaming those parameters
    // changes it. What follows "at" is left out of the comparison.
    const std::string prefix = "precondition violated: v1_idx != InvalidIndex && v2_idx != InvalidIndex at ";
    for (const auto& [a, b] : {std::pair{InvalidIndex, 0u}, std::pair{0u, InvalidIndex}}) {
        try {
            ctx.connectVertices(a, b);
            ADD_FAILURE() << "no contract violation";
        } catch (const core::contract_violation& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
        }
    }
    // Vertex 2 is good in both calls and stands once on each side, so registering one end before
    // checking the other would leave a reference on it. Unlike a refused removal, a failed
    // connection leaves the revision alone.
    EXPECT_THROW(ctx.connectVertices(2, 99), std::out_of_range);
    EXPECT_THROW(ctx.connectVertices(99, 2), std::out_of_range);
    EXPECT_TRUE(ctx.segments.empty());
    EXPECT_TRUE(refs(2).empty());
    EXPECT_EQ(ctx.revision, before);
}

// The two kinds of vertex follow opposite rules. A wire vertex is editable only if all its wires
// are: vertex 2 has one open and one hidden wire and fails. A pin vertex needs just one editable
// component: vertex 9 has one hidden and one open and passes.
TEST_F(ContextTest, EditabilityFollowsTheTraceLayers) {
    ws.trace_layers = {
        {"open", 0, true, false, 0}, {"locked", 0, true, true, 1}, {"hidden", 0, false, false, 2}};
    addVertices(10);
    const std::uint32_t onLocked = ctx.connectVertices(0, 1);
    ctx.segments[onLocked].layer = 1;
    const std::uint32_t onOpen = ctx.connectVertices(2, 3);
    ctx.segments[ctx.connectVertices(2, 4)].layer = 2;
    ctx.connectVertices(5, 6);
    ctx.segments[ctx.connectVertices(5, 7)].layer = 7; // past the end: reads as the first layer
    addComponentOn(ComponentType::Gnd, {8}, 2);
    addComponentOn(ComponentType::Vcc, {9}, 2);
    addComponentOn(ComponentType::Vcc, {9}, 0);

    struct Case {
        std::uint32_t vertex;
        bool editable;
        const char* why;
    };
    const Case cases[] = {
        {0, false, "its only wire is on a locked layer"},
        {3, true, "its only wire is on an open layer"},
        {2, false, "one of its wires is hidden"},
        {5, true, "a layer past the end reads as the first"},
        {8, false, "its only component is hidden"},
        {9, true, "one of its components is editable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ctx.isEditable(ctx.vertices[c.vertex]), c.editable);
    }
    // Vertex 3 loses its only wire but stays valid. The rule that all wires must be editable then
    // holds with nothing to check.
    ctx.removeSegment(onOpen);
    EXPECT_TRUE(ctx.isEditable(ctx.vertices[3])) << "a wire vertex without wires";

    Vertex stray; // judged by the context's own record, which does not exist
    stray._index = 50;
    stray.addWireReference(onLocked);
    EXPECT_TRUE(ctx.isEditable(stray));
    // The reference to component 40 makes this a pin vertex, and only three components exist. With
    // no editable component to be found the answer is no, the reverse of a wire vertex with no
    // wires.
    Vertex pinOfNothing;
    pinOfNothing.connected.push_back({40, ComponentType::Nmos});
    EXPECT_FALSE(ctx.isEditable(pinOfNothing));

    EXPECT_FALSE(ws.isEditable(ctx.segments[onLocked]));
    EXPECT_FALSE(ctx.isEditable(ctx.components[0]));
    EXPECT_TRUE(ctx.isEditable(ctx.components[2]));
    // Vertex 0 was refused above because its wire has layer 1. With the list empty that number is
    // past the end and no longer locks anything.
    ws.trace_layers.clear();
    EXPECT_TRUE(ctx.isEditable(ctx.vertices[0])) << "with no layers everything is on the default layer";
}

} // namespace
