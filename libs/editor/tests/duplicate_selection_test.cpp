// Copies inside the drawing: the selection snapshot, the index maps, duplicating the selection,
// linked and independent duplicates, cloning definitions and contents, dissolving corner vertices.
#include "editor/mapped_indexes.h"

#include "drawing_fixture.h"

#include "core/contract.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace editor::testing {
namespace {

// Returns the what() text of whatever std::exception the callable throws, so a single EXPECT_EQ
// checks both that a call throws and which message it carries. The exception's type is not
// compared; tests that care about the type use EXPECT_THROW instead. A normal return gives
// "nothing thrown", which matches none of the messages expected here, so a call that wrongly
// succeeds fails the comparison.
template <typename F>
std::string thrownText(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

TEST(MappedIndexesTest, LookupsAndMissingEntries) {
    MappedIndexes m;
    m.vertices[3] = 7;
    m.vertices[3] = 9; // a later write wins
    m.segments[0] = 1;
    m.components[5] = 2;
    EXPECT_EQ(m.vertex(3), 9u);
    EXPECT_EQ(m.segment(0), 1u);
    EXPECT_EQ(m.component(5), 2u);
    // Key 3 exists among the vertices only, so looking it up as a segment or a component must fail
    // too: the three maps are separate, and the message tells which lookup missed.
    EXPECT_EQ(thrownText([&] { m.vertex(4); }), "MappedIndexes::vertex");
    EXPECT_EQ(thrownText([&] { m.segment(3); }), "MappedIndexes::segment");
    EXPECT_EQ(thrownText([&] { m.component(3); }), "MappedIndexes::component");
}

// Adds live counts, a ready-made cell and a content comparison to the drawing fixture. The counts
// are taken before and after a call to show what it added, above all that a refused copy left
// nothing behind.
struct CopyTest : DrawingTest {
    // Slots can be null, as after a reset(), so the container's size would overstate the number of
    // levels that exist.
    std::size_t contextCount() const {
        return static_cast<std::size_t>(std::count_if(ws.contexts.begin(), ws.contexts.end(),
                                                      [](const auto& c) { return c != nullptr; }));
    }
    // A definition whose index is InvalidIndex counts as a free slot, so this can differ from
    // ws.group_defs.size().
    std::size_t defCount() const {
        return static_cast<std::size_t>(
            std::count_if(ws.group_defs.begin(), ws.group_defs.end(),
                          [](const GroupDef& d) { return d.index != InvalidIndex; }));
    }
    // A placement with a new definition whose contents hold an Input and a wire, its pins built.
    std::uint32_t cell(core::Vec2 pos) {
        const std::uint32_t p = ctx.addComponent(ComponentType::Group, pos, 0, true);
        // The reference is to the level itself and not to its slot, so it stays good when more
        // contexts are added later.
        Context& contents = *ws.contexts[ctx.components[p].context_index];
        const std::uint32_t in = contents.addComponent(ComponentType::Input, {0, 0}, 0, false);
        const std::uint32_t v = drawing::addVertexAt(contents, {50, 0});
        drawing::addWire(contents, contents.components[in].connected[0], v);
        // Has to run after the Input is in place, since the placement's pins are built from the
        // contents. The one Input gives one pin, which the tests rely on when they use pin(p, 0)
        // or expect connected.size() to be 1.
        EXPECT_TRUE(ws.rebuildGroupIo(ctx, p));
        // Definitions are stored by value, so this reference is taken last and used at once;
        // adding another definition could move the storage under it.
        GroupDef& d = ws.group_defs[ctx.components[p].group_index];
        d.name = "adder";
        d.color = 4;
        return p;
    }
    // Compares slot by slot, free slots included, so a clone must keep every element at its old
    // index and the references between elements hold unchanged. Context and definition indexes of
    // placements are left out, because a nested placement in a clone is expected to point at other
    // contents. The sizes are asserted first because the loops index both sides by the length of
    // a.
    void expectSameContent(const Context& a, const Context& b) {
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        ASSERT_EQ(a.segments.size(), b.segments.size());
        ASSERT_EQ(a.components.size(), b.components.size());
        for (std::size_t i = 0; i < a.vertices.size(); ++i) {
            EXPECT_EQ(a.vertices[i].pos, b.vertices[i].pos);
            EXPECT_EQ(a.vertices[i].connected, b.vertices[i].connected);
            EXPECT_EQ(a.vertices[i]._index, b.vertices[i]._index);
        }
        for (std::size_t i = 0; i < a.segments.size(); ++i) {
            EXPECT_EQ(a.segments[i].a, b.segments[i].a);
            EXPECT_EQ(a.segments[i].b, b.segments[i].b);
            EXPECT_EQ(a.segments[i]._index, b.segments[i]._index);
        }
        for (std::size_t i = 0; i < a.components.size(); ++i) {
            EXPECT_EQ(a.components[i].type, b.components[i].type);
            EXPECT_EQ(a.components[i].connected, b.components[i].connected);
        }
    }
};

TEST_F(CopyTest, SelectionTakesEditableElementsAndWiresInside) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({10, 0});
    const std::uint32_t nmos = drawing::addComponent(ctx, ComponentType::Nmos);
    const std::uint32_t hiddenRail = drawing::addComponent(ctx, ComponentType::Gnd);
    // The rail is marked selected further down, yet its layer keeps it out of the snapshot.
    ctx.components[hiddenRail].layer = hidden;
    const std::uint32_t openWire = wire(a, b);
    const std::uint32_t toPin = wire(b, pin(nmos, 0));
    wire(b, pin(hiddenRail, 0));              // its far end is not inside
    wire(pin(nmos, 1), pin(nmos, 2), locked); // both ends inside, but locked
    for (const std::uint32_t v : {a, b, pin(nmos, 1)}) ctx.vertices[v].selected = true; // a pin: not taken
    ctx.components[nmos].selected = true;
    ctx.components[hiddenRail].selected = true;

    const Selection s = ctx.selection();
    EXPECT_EQ(s.vertices, (std::vector<std::uint32_t>{a, b}));
    EXPECT_EQ(s.components, (std::vector<std::uint32_t>{nmos}));
    // Two of the four wires qualify. The wire a-b joins two taken vertices; the wire from b to pin
    // 0 counts because the pin belongs to the taken transistor, although that pin vertex is not
    // itself selected.
    EXPECT_EQ(s.segments, (std::set<std::uint32_t>{openWire, toPin}));
}

TEST_F(CopyTest, DuplicatingWiredVerticesMovesTheSelectionOntoTheCopies) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({10, 0});
    const std::uint32_t c = vertexAt({20, 0}); // unselected
    const std::uint32_t ab = wire(a, b);
    ctx.segments[ab].color_index = 3;
    wire(b, c);
    ctx.vertices[a].selected = ctx.vertices[b].selected = true;
    ctx.vertices[a].name = "clk";
    ctx.vertices[b].via = true;

    ctx.duplicateSelection();
    // Three vertices plus the copies of a and b make 5; two wires plus the copy of a-b make 3.
    EXPECT_EQ(ctx.countVertices(), 5u);
    EXPECT_EQ(ctx.countSegments(), 3u);
    // The selection now sits on the copies, which is how the test finds them. Reading copies[0] as
    // the copy of a assumes that the copies keep the order of their sources; the position checks
    // below confirm it.
    const std::vector<std::uint32_t> copies = selectedVertices();
    ASSERT_EQ(copies.size(), 2u);
    const Vertex& a2 = ctx.vertices[copies[0]];
    const Vertex& b2 = ctx.vertices[copies[1]];
    EXPECT_EQ(a2.pos, ctx.vertices[a].pos);
    EXPECT_EQ(b2.pos, ctx.vertices[b].pos);
    EXPECT_EQ(a2.name, "clk");
    EXPECT_TRUE(b2.via);
    ASSERT_EQ(a2.connected.size(), 1u);
    ASSERT_EQ(b2.connected.size(), 1u); // the wire to c is not copied
    // The copied wire is reached through the only reference of a2. Both ends must hold that same
    // reference, and the wire must keep its direction, end a at the copy of a.
    const Segment& copy = ctx.segments[a2.connected[0].index];
    EXPECT_EQ(b2.connected[0], a2.connected[0]);
    EXPECT_EQ(copy.a, copies[0]);
    EXPECT_EQ(copy.b, copies[1]);
    EXPECT_EQ(copy.color_index, 3);
    // The unselected neighbour keeps its one original wire and gains none from the copy.
    EXPECT_EQ(refs(c).size(), 1u);
}

TEST_F(CopyTest, DuplicatingATransistorCopiesItsWiresToSelectedVertices) {
    const std::uint32_t t = ctx.addComponent(ComponentType::Pmos, {100, 100}, 1, false);
    ctx.components[t].name = "m1";
    ctx.components[t].source_pin = 2;
    ctx.components[t].color_index = 7;
    const std::uint32_t v = vertexAt({0, 0});
    wire(v, pin(t, 0));
    wire(v, pin(t, 2));
    ctx.vertices[v].selected = true;
    ctx.components[t].selected = true;
    // The mark sits on a pin rather than on the component, and has to move to the matching pin of
    // the copy.
    ctx.vertices[pin(t, 0)].selected_component = true;

    ctx.duplicateSelection();
    const Selection s = ctx.selection();
    ASSERT_EQ(s.components.size(), 1u);
    const std::uint32_t t2 = s.components[0];
    EXPECT_NE(t2, t);
    EXPECT_FALSE(ctx.components[t].selected);
    const Component& copy = ctx.components[t2];
    EXPECT_EQ(copy.type, ComponentType::Pmos);
    EXPECT_EQ(copy.transfo, 1);
    EXPECT_EQ(copy.source_pin, 2);
    EXPECT_EQ(copy.color_index, 7);
    // A transistor's name is not carried over, unlike the name of a plain vertex such as "clk"
    // above.
    EXPECT_EQ(copy.name, "");
    EXPECT_TRUE(ctx.vertices[copy.connected[0]].selected_component);
    EXPECT_FALSE(ctx.vertices[pin(t, 0)].selected_component);
    ASSERT_EQ(s.vertices.size(), 1u);
    const std::uint32_t v2 = s.vertices[0];
    // Both ends of each wire are mapped: v becomes v2, and pin 0 of the source becomes pin 0 of
    // the copy. The same holds for pin 2, and pin 1, which had no wire, is only checked for its
    // position.
    EXPECT_TRUE(ctx.hasWireBetween(v2, copy.connected[0]));
    EXPECT_TRUE(ctx.hasWireBetween(v2, copy.connected[2]));
    EXPECT_EQ(s.segments.size(), 2u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ctx.vertices[copy.connected[i]].pos, ctx.vertices[pin(t, i)].pos);
}

TEST_F(CopyTest, ADuplicatedPlacementIsANewCell) {
    const std::uint32_t p = cell({200, 200});
    ws.group_defs[ctx.components[p].group_index].thumb = 0; // a generated picture: not shared
    ctx.components[p].selected = true;
    ctx.duplicateSelection();
    const Selection s = ctx.selection();
    ASSERT_EQ(s.components.size(), 1u);
    // Both references are taken after the duplication, since adding a component can move the
    // storage of ctx.components.
    const Component& src = ctx.components[p];
    const Component& copy = ctx.components[s.components[0]];
    // The copy gets its own definition and its own contents, so editing one cell leaves the other
    // as it was.
    EXPECT_NE(copy.group_index, src.group_index);
    EXPECT_NE(copy.context_index, src.context_index);
    const GroupDef& d1 = ws.group_defs[src.group_index];
    const GroupDef& d2 = ws.group_defs[copy.group_index];
    EXPECT_EQ(d2.name, "adder");
    EXPECT_EQ(d2.color, 4);
    EXPECT_EQ(d2.x1, d1.x1);
    EXPECT_EQ(d2.io.size(), 1u);
    EXPECT_EQ(d2.io[0].x1, d1.io[0].x1);
    EXPECT_EQ(d2.thumb, InvalidIndex);
    // A definition records its own slot, so this field must be set anew and not copied from the
    // source.
    EXPECT_EQ(d2.index, copy.group_index);
    const Context& c1 = *ws.contexts[src.context_index];
    const Context& c2 = *ws.contexts[copy.context_index];
    expectSameContent(c1, c2);
    EXPECT_EQ(c2.parent, ctx.index);
    // The contents are equal element by element, but the new level must have a serial of its own.
    EXPECT_NE(c2.serial, c1.serial);
    ASSERT_EQ(copy.connected.size(), 1u);
    EXPECT_EQ(ctx.vertices[copy.connected[0]].pos, ctx.vertices[src.connected[0]].pos);
    // The new pin refers to the new placement alone; a reference to the source here would tie the
    // two cells together.
    EXPECT_EQ(ctx.vertices[copy.connected[0]].connected,
              (std::vector<NodeRef>{{s.components[0], ComponentType::Group}}));
}

TEST_F(CopyTest, LinkedDuplicates) {
    const std::uint32_t t = drawing::addComponent(ctx, ComponentType::Nmos);
    const std::uint64_t revision = ctx.revision;
    // A transistor has no definition to share, so a linked copy is refused with InvalidIndex. The
    // component count and the revision must stay put, so the refusal does not register as an edit.
    EXPECT_EQ(ctx.duplicateLinked(t, ctx), InvalidIndex);
    EXPECT_EQ(ctx.countComponents(), 1u);
    EXPECT_EQ(ctx.revision, revision);

    const std::uint32_t p = cell({200, 200});
    ctx.components[p].name = "u1";
    // The wire on the source pin is there to show that it is not copied: the new pin holds only
    // its placement, and the other level ends up with no segments.
    wire(pin(p, 0), vertexAt({0, 0}));
    Context& other = *ws.contexts[ws.addContext(0)];
    const std::size_t defs = defCount();
    const std::size_t contexts = contextCount();
    // The linked copy reuses the source's definition and contents, even in another level, so
    // neither count may grow.
    const std::uint32_t q = ctx.duplicateLinked(p, other);
    ASSERT_NE(q, InvalidIndex);
    const Component& copy = other.components[q];
    EXPECT_EQ(copy.group_index, ctx.components[p].group_index);
    EXPECT_EQ(copy.context_index, ctx.components[p].context_index);
    EXPECT_EQ(copy.name, "u1");
    EXPECT_EQ(defCount(), defs);
    EXPECT_EQ(contextCount(), contexts);
    ASSERT_EQ(copy.connected.size(), 1u);
    const Vertex& w = other.vertices[copy.connected[0]];
    EXPECT_EQ(w.pos, ctx.vertices[pin(p, 0)].pos);
    EXPECT_EQ(w.connected, (std::vector<NodeRef>{{q, ComponentType::Group}}));
    EXPECT_EQ(other.countSegments(), 0u);
    EXPECT_THROW(ctx.duplicateLinked(99, other), std::out_of_range);
}

TEST_F(CopyTest, IndependentDuplicates) {
    const std::uint32_t t = drawing::addComponent(ctx, ComponentType::Nmos, {64, 0});
    ctx.components[t].name = "m1";
    // The transistor is named by index and not taken through the selection, so a locked layer does
    // not stop the copy, and the copy stays on that layer.
    ctx.components[t].layer = locked;
    ctx.vertices[pin(t, 1)].selected_component = true;
    Context& other = *ws.contexts[ws.addContext(0)];
    const std::uint32_t n = ctx.duplicateIndependent(t, other);
    const Component& copy = other.components[n];
    EXPECT_EQ(copy.name, "");
    EXPECT_EQ(copy.layer, locked);
    EXPECT_TRUE(other.vertices[copy.connected[1]].selected_component);
    // The mark is handed to the copy's pin and cleared on the source, even though the two lie in
    // different levels.
    EXPECT_FALSE(ctx.vertices[pin(t, 1)].selected_component);
    EXPECT_EQ(other.vertices[copy.connected[2]].pos, ctx.vertices[pin(t, 2)].pos);

    const std::uint32_t p = cell({200, 200});
    const std::uint32_t g = ctx.duplicateIndependent(p, other);
    EXPECT_NE(other.components[g].group_index, ctx.components[p].group_index);
    EXPECT_NE(other.components[g].context_index, ctx.components[p].context_index);
    // The cloned contents belong under the level that receives the placement, not under the one
    // that holds the source.
    EXPECT_EQ(ws.contexts[other.components[g].context_index]->parent, other.index);
    EXPECT_EQ(other.components[g].connected.size(), 1u);
}

TEST_F(CopyTest, CloningADefinitionSharesOnlyALibraryIcon) {
    const std::uint32_t p = cell({0, 0});
    const std::uint32_t d = ctx.components[p].group_index;
    ws.group_defs[d].thumb_lib = 1;
    ws.group_defs[d].thumb = 12;
    const std::uint32_t r = ctx.cloneGroup(d);
    EXPECT_EQ(ws.group_defs[r].thumb_lib, 1);
    EXPECT_EQ(ws.group_defs[r].thumb, 12u);
    EXPECT_EQ(ws.group_defs[r].name, "adder");
    EXPECT_EQ(ws.group_defs[r].index, r);
    ws.group_defs[d].thumb_lib = 0;
    // With thumb still 12 but thumb_lib now 0, the clone drops the picture index. In the first
    // clone thumb_lib was 1, and the pair 1 and 12 was kept.
    const std::uint32_t r2 = ctx.cloneGroup(d);
    EXPECT_EQ(ws.group_defs[r2].thumb_lib, 0);
    EXPECT_EQ(ws.group_defs[r2].thumb, InvalidIndex);

    const std::size_t defs = ws.group_defs.size();
    // InvalidIndex gets a message of its own, while 999, an ordinary index past the end, gives
    // std::out_of_range. The unchanged size shows that both are refused before a slot is added.
    EXPECT_EQ(thrownText([&] { ctx.cloneGroup(InvalidIndex); }), "Context::cloneGroup: invalid source");
    EXPECT_THROW(ctx.cloneGroup(999), std::out_of_range);
    EXPECT_EQ(ws.group_defs.size(), defs);
}

TEST_F(CopyTest, CloningContentsCopiesNestedLevels) {
    const std::uint32_t outer = cell({0, 0});
    Context& outerContents = *ws.contexts[ctx.components[outer].context_index];
    // A placement of another cell inside the outer contents, and a free vertex slot.
    const std::uint32_t innerPlacement = cell({500, 0});
    const std::uint32_t innerDef = ctx.components[innerPlacement].group_index;
    const std::uint32_t innerContext = ctx.components[innerPlacement].context_index;
    const std::uint32_t nested = drawing::addPlacement(outerContents, innerContext);
    // The helper is given only the contents to place, so the definition is filled in by hand; the
    // clone is later checked for keeping it.
    outerContents.components[nested].group_index = innerDef;
    const std::uint32_t gone = drawing::addVertexAt(outerContents, {1, 1});
    drawing::addVertexAt(outerContents, {2, 2});
    // Freeing this vertex while a later one stays leaves a hole in the middle. The clone must
    // repeat the hole, or the vertices after it would shift and the references to them would go
    // wrong.
    outerContents.removeVertex(gone);
    outerContents.zoom = 3.0f;

    // The parent is the argument as given, not the parent of the source. View and history start
    // afresh: zoom is 1 although the source has 3, and the revision is 1.
    const std::uint32_t n = outerContents.cloneContext(7);
    const Context& copy = *ws.contexts[n];
    EXPECT_EQ(copy.parent, 7u);
    EXPECT_EQ(copy.index, n);
    EXPECT_EQ(copy.zoom, 1.0f);
    EXPECT_EQ(copy.revision, 1u);
    expectSameContent(outerContents, copy);
    EXPECT_TRUE(copy.vertices[gone].invalid());
    const Component& inner = copy.components[nested];
    // Nested placements go on sharing their definition but get contents of their own, whose parent
    // is the new level n and not the source level.
    EXPECT_EQ(inner.group_index, innerDef);
    ASSERT_NE(inner.context_index, innerContext);
    EXPECT_EQ(ws.contexts[inner.context_index]->parent, n);
    expectSameContent(*ws.contexts[innerContext], *ws.contexts[inner.context_index]);
}

TEST_F(CopyTest, ALevelPlacedInsideItselfRefusesToCloneAndAddsNothing) {
    // Directly, and through a second level.
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct);
        const std::uint32_t p = cell({0, 0});
        const std::uint32_t ci = ctx.components[p].context_index;
        Context& contents = *ws.contexts[ci];
        if (direct) {
            drawing::addPlacement(contents, ci);
        } else {
            const std::uint32_t middle = ws.addContext(ci);
            drawing::addPlacement(contents, middle);
            // Closes the longer circle: ci holds middle, and middle holds ci. A check that only
            // compares a level with its direct placements would miss it.
            drawing::addPlacement(*ws.contexts[middle], ci);
        }
        ctx.components[p].selected = true;
        // Counts are taken once the circle is built and before any attempt. A clone that added
        // levels or definitions before noticing the circle would show up as a difference.
        const std::size_t contexts = contextCount();
        const std::size_t defs = defCount();
        const std::uint32_t vertices = ctx.countVertices();
        const std::uint32_t components = ctx.countComponents();
        const std::string text = "Context::cloneContext: invalid source";
        // The same refusal must come through all three entry points: cloning the level,
        // duplicating the placement and duplicating the selection.
        EXPECT_EQ(thrownText([&] { contents.cloneContext(0); }), text);
        EXPECT_EQ(thrownText([&] { ctx.duplicateIndependent(p, ctx); }), text);
        EXPECT_EQ(thrownText([&] { ctx.duplicateSelection(); }), text);
        EXPECT_EQ(contextCount(), contexts);
        EXPECT_EQ(defCount(), defs);
        EXPECT_EQ(ctx.countVertices(), vertices);
        EXPECT_EQ(ctx.countComponents(), components);
        // A failed duplication leaves the selection on the source and does not move it to copies
        // that were never made.
        EXPECT_TRUE(ctx.components[p].selected);
        // The next round builds another cell in the same drawing; left selected, this one would be
        // duplicated along with it.
        ctx.components[p].selected = false;
    }
}

TEST_F(CopyTest, BrokenPlacementsAreRefusedBeforeAnyAddition) {
    const std::uint32_t p = cell({0, 0});
    const std::uint32_t components = ctx.countComponents();
    const std::uint32_t ci = ctx.components[p].context_index;

    // The placement is broken in three ways in turn: a null contents slot, then an index past the
    // end, then valid contents with no definition. The contents are repaired before the last case,
    // so that its error can come only from the definition.
    ws.contexts[ci].reset();
    EXPECT_EQ(thrownText([&] { ctx.duplicateIndependent(p, ctx); }), "Context::cloneContext: invalid source");
    ctx.components[p].context_index = 999;
    EXPECT_THROW(ctx.duplicateIndependent(p, ctx), std::out_of_range);
    ctx.components[p].context_index = ws.addContext(0);
    ctx.components[p].group_index = InvalidIndex;
    EXPECT_EQ(thrownText([&] { ctx.duplicateIndependent(p, ctx); }), "Context::cloneGroup: invalid source");
    EXPECT_EQ(ctx.countComponents(), components);

    // A free pin slot breaks the pin assertion.
    const std::uint32_t q = cell({100, 0});
    // The slot becomes free while the placement still lists it as its pin.
    ctx.vertices[pin(q, 0)] = Vertex{};
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and could not share one braced list.
    for (const auto& duplicate : {+[](Context&c, std::uint32_t k) { c.duplicateLinked(k, c); },
                                  +[](Context&c, std::uint32_t k) { c.duplicateIndependent(k, c); }}) {
        const std::uint32_t before = ctx.countComponents();
        const std::string text = thrownText([&] { duplicate(ctx, q); });
        // rfind with position 0 is a prefix test, so whatever follows "at " in the message is left
        // open.
        EXPECT_EQ(text.rfind("assertion violated: !vtx1.invalid() at ", 0), 0u) << text;
        EXPECT_EQ(ctx.countComponents(), before);
    }

    // A transistor whose pin index lies past the vertices (scripts can write one).
    const std::uint32_t t = drawing::addComponent(ctx, ComponentType::Nmos);
    // Only the middle pin is bad. A copy made pin by pin would add one vertex before failing, so
    // the unchanged vertex count below shows that the indexes are checked first.
    ctx.components[t].connected[1] = 9999;
    ctx.components[t].selected = true;
    const std::uint32_t vertices = ctx.countVertices();
    EXPECT_THROW(ctx.duplicateIndependent(t, ctx), std::out_of_range);
    EXPECT_THROW(ctx.duplicateSelection(), std::out_of_range);
    EXPECT_EQ(ctx.countVertices(), vertices);
}

TEST_F(CopyTest, DissolvingCornerVertices) {
    constexpr std::uint32_t second = 3;
    ws.trace_layers.push_back({"second", 0, true, false, second});
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t v = vertexAt({10, 0});
    const std::uint32_t b = vertexAt({20, 0});
    const std::uint32_t w1 = wire(a, v, second);
    // The two wires differ in direction, colour and layer, so the checks can tell which one each
    // property of the joined wire comes from.
    const std::uint32_t w2 = wire(b, v); // v is this wire's end b
    ctx.segments[w1].color_index = 2;
    ctx.segments[w2].color_index = 5;
    ctx.vertices[v].selected = true;

    // A vertex with three wires, a pin, and a vertex whose two references are one self-loop stay.
    const std::uint32_t hub = vertexAt({0, 50});
    for (int i = 0; i < 3; ++i) wire(hub, vertexAt({float(i), 60}));
    const std::uint32_t railPin = drawing::addPin(ctx, ComponentType::Gnd, {0, 90});
    const std::uint32_t loop = vertexAt({0, 80});
    // A self-loop puts the same segment into the vertex's list twice. Counting references alone
    // would take this vertex for a corner between two wires.
    const std::uint32_t loopWire = wire(loop, loop);
    for (const std::uint32_t k : {hub, railPin, loop}) ctx.vertices[k].selected = true;

    ctx.dissolveSelectedVertices();
    EXPECT_TRUE(ctx.vertices[v].invalid());
    ASSERT_EQ(refs(a).size(), 1u);
    const Segment& joined = ctx.segments[refs(a)[0].index];
    EXPECT_EQ(joined.a, a);
    EXPECT_EQ(joined.b, b);
    // The joined wire takes its colour from w2, which is 5, and its layer from w1, which is
    // second.
    EXPECT_EQ(joined.color_index, 5);
    EXPECT_EQ(joined.layer, second);
    // Each end holds one reference and it is the same one, so nothing is left of the two old
    // wires.
    EXPECT_EQ(refs(b), refs(a));
    EXPECT_EQ(refs(hub).size(), 3u);
    EXPECT_TRUE(ctx.vertices[railPin].valid());
    EXPECT_TRUE(ctx.vertices[loop].valid()); // not freed and then wired
    EXPECT_EQ(refs(loop), (std::vector<NodeRef>{wireRef(loopWire), wireRef(loopWire)}));
}

TEST_F(CopyTest, DissolvingChainsAndLoops) {
    // a - v1 - v2 - b collapses into one wire; x - u - x leaves a wire from x to itself.
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t v1 = vertexAt({10, 0});
    const std::uint32_t v2 = vertexAt({20, 0});
    const std::uint32_t b = vertexAt({30, 0});
    wire(a, v1);
    wire(v1, v2);
    wire(v2, b);
    const std::uint32_t x = vertexAt({0, 40});
    const std::uint32_t u = vertexAt({10, 40});
    wire(x, u);
    wire(u, x);
    // v1 and v2 are neighbours, so dissolving one replaces a wire that the other refers to; the
    // second step must work on the new wire and not on the old one.
    for (const std::uint32_t k : {v1, v2, u}) ctx.vertices[k].selected = true;

    ctx.dissolveSelectedVertices();
    // Of six vertices v1, v2 and u go, leaving a, b and x. Of five wires, three become a-b and two
    // become the loop on x, which makes 2.
    EXPECT_EQ(ctx.countVertices(), 3u);
    EXPECT_EQ(ctx.countSegments(), 2u);
    EXPECT_TRUE(ctx.hasWireBetween(a, b));
    // Unlike a self-loop, the two wires at u are separate segments, so u is dissolved. The
    // resulting wire has both ends on x and is therefore listed there twice.
    ASSERT_EQ(refs(x).size(), 2u);
    EXPECT_EQ(refs(x)[0], refs(x)[1]);
    EXPECT_TRUE(ctx.hasWireBetween(x, x));
}

} // namespace
} // namespace editor::testing
