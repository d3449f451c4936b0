// Group definitions and pins: the pin layout, generating and rebuilding a placement's pins, bringing
// every placement of a definition up to date, moving and scaling placements.
#include "editor/group_def.h"

#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace editor::testing {
namespace {

constexpr float s = 32.0f;

Component port(std::uint32_t index, ComponentType type, std::uint8_t transfo, core::Vec2 pos) {
    Component c;
    c._index = index;
    c.type = type;
    c.transfo = transfo;
    c.pos = pos;
    return c;
}

void expectIo(const std::vector<IoEntry>& io, const std::vector<IoEntry>& expected) {
    ASSERT_EQ(io.size(), expected.size());
    for (std::size_t i = 0; i < io.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(io[i].component, expected[i].component);
        EXPECT_FLOAT_EQ(io[i].pos, expected[i].pos);
        EXPECT_EQ(io[i].out, expected[i].out);
        EXPECT_FLOAT_EQ(io[i].x1, expected[i].x1);
        EXPECT_FLOAT_EQ(io[i].y1, expected[i].y1);
        EXPECT_FLOAT_EQ(io[i].x2, expected[i].x2);
        EXPECT_FLOAT_EQ(io[i].y2, expected[i].y2);
    }
}

TEST(GroupLayout, SidesSortedAlongTheSideAndPinsByComponentIndex) {
    // The Output on the right has a lower index than the Inputs on the left: it comes first.
    std::vector<Component> cs(7);
    cs[4] = port(4, ComponentType::Input, 0, {0, 10});
    cs[5] = port(5, ComponentType::Input, 0, {0, 30});
    cs[6] = port(6, ComponentType::Input, 0, {0, 20});
    cs[2] = port(2, ComponentType::Output, 2, {0, 0});
    cs[1] = port(1, ComponentType::Nmos, 0, {0, 0}); // not a port
    core::Vec2 low{9, 9};
    core::Vec2 high{9, 9};
    std::vector<IoEntry> io(3); // replaced, not appended to
    layoutGroupIo(cs, low, high, io, s);
    EXPECT_EQ(low, core::Vec2(1, 1));
    EXPECT_EQ(high, core::Vec2(1, 1));
    expectIo(io, {{2, 1.0f, true, 48, 0, 32, 0},
                  {4, 0.5f, false, -48, -16, -32, -16},
                  {5, 1.5f, false, -48, 16, -32, 16},
                  {6, 1.0f, false, -48, 0, -32, 0}});
}

TEST(GroupLayout, BoxAndPositionsByPinCount) {
    struct Case {
        std::uint32_t leftPins;
        core::Vec2 low;
        core::Vec2 high;
        std::vector<float> positions;
    };
    const Case cases[] = {
        {0, {1, 1}, {1, 1}, {}},
        {1, {1, 1}, {1, 1}, {1.0f}},
        {2, {1, 1}, {1, 1}, {0.5f, 1.5f}},
        {3, {1, 1}, {1, 1}, {0.5f, 1.0f, 1.5f}},
        {5, {1, 1.5f}, {1, 1.5f}, {0.5f, 1.0f, 1.5f, 2.0f, 2.5f}},
        {6, {1, 1.5f}, {1, 2.0f}, {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftPins);
        std::vector<Component> cs;
        for (std::uint32_t i = 0; i < c.leftPins; ++i) {
            cs.push_back(port(i, i % 2 ? ComponentType::IO : ComponentType::Input, 0, {0, float(i)}));
        }
        cs.emplace_back(); // a free slot
        core::Vec2 low;
        core::Vec2 high;
        std::vector<IoEntry> io;
        layoutGroupIo(cs, low, high, io, s);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        ASSERT_EQ(io.size(), c.positions.size());
        for (std::size_t i = 0; i < io.size(); ++i) {
            EXPECT_FLOAT_EQ(io[i].pos, c.positions[i]);
            EXPECT_FLOAT_EQ(io[i].y1, (c.positions[i] - c.low.y) * s);
            EXPECT_FLOAT_EQ(io[i].x1, -(c.low.x + 0.5f) * s);
        }
    }
}

TEST(GroupLayout, MirroredPortsAreNoPinsAndTopAndBottomSides) {
    std::vector<Component> cs = {port(0, ComponentType::Input, 4, {0, 0}),  // mirrored
                                 port(1, ComponentType::Input, 1, {5, 0}),  // top
                                 port(2, ComponentType::Output, 3, {9, 0}), // bottom, second by x
                                 port(3, ComponentType::IO, 3, {1, 0})};    // bottom, first by x
    core::Vec2 low;
    core::Vec2 high;
    std::vector<IoEntry> io;
    layoutGroupIo(cs, low, high, io, s);
    // n = 2: x1 = max(1, 0.5) = 1, x2 = max(1, 1) = 1.
    EXPECT_EQ(low, core::Vec2(1, 1));
    EXPECT_EQ(high, core::Vec2(1, 1));
    expectIo(io, {{1, 1.0f, false, 0, -48, 0, -32},
                  {2, 1.5f, true, 16, 48, 16, 32},
                  {3, 0.5f, false, -16, 48, -16, 32}});
}

struct GroupTest : DrawingTest {
    // A placement in the root with a new definition and contents holding Inputs on the left at the
    // given heights, its pins built.
    std::uint32_t placement(core::Vec2 pos, std::vector<float> inputYs) {
        const std::uint32_t p = ctx.addComponent(ComponentType::Group, pos, 0, true);
        Context& contents = *ws.contexts[ctx.components[p].context_index];
        for (const float y : inputYs) contents.addComponent(ComponentType::Input, {0, y}, 0, false);
        EXPECT_TRUE(ws.rebuildGroupIo(ctx, p));
        return p;
    }
    const GroupDef& def(std::uint32_t p) const { return ws.group_defs[ctx.components[p].group_index]; }
    void expectPinsInPlace(const Context& context, std::uint32_t p) const {
        const Component& c = context.components[p];
        const GroupDef& d = ws.group_defs[c.group_index];
        ASSERT_EQ(c.connected.size(), d.io.size());
        for (std::size_t i = 0; i < d.io.size(); ++i) {
            const Vertex& v = context.vertices[c.connected[i]];
            EXPECT_EQ(v.pos, core::Vec2(c.pos.x + d.io[i].x1, c.pos.y + d.io[i].y1)) << "pin " << i;
            EXPECT_NE(std::find(v.connected.begin(), v.connected.end(), NodeRef{p, ComponentType::Group}),
                      v.connected.end());
        }
    }
};

TEST_F(GroupTest, GenerateWritesOnlyItsOutputs) {
    const std::uint32_t p = ctx.addComponent(ComponentType::Group, {100, 100}, 0, true);
    Context& contents = *ws.contexts[ctx.components[p].context_index];
    for (float y : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f})
        contents.addComponent(ComponentType::Input, {0, y}, 0, false);

    core::Vec2 low;
    core::Vec2 high;
    std::vector<IoEntry> io;
    ASSERT_TRUE(ws.generateGroupIo(p, low, high, io));
    EXPECT_EQ(low, core::Vec2(1, 1.5f));
    EXPECT_EQ(high, core::Vec2(1, 1.5f));
    EXPECT_EQ(io.size(), 5u);
    EXPECT_TRUE(def(p).io.empty());
    EXPECT_EQ(def(p).y1, 1.0f);
    EXPECT_TRUE(ctx.components[p].connected.empty());

    // Not a usable placement: outputs untouched.
    const std::uint32_t nmos = drawing::addComponent(ctx, ComponentType::Nmos);
    const std::uint32_t noContents = drawing::addPlacement(ctx, 7);
    ctx.components[noContents].group_index = ctx.components[p].group_index;
    const std::uint32_t emptySlot = drawing::addPlacement(ctx, ws.addContext(0));
    ctx.components[emptySlot].group_index = ctx.components[p].group_index;
    ws.contexts[ctx.components[emptySlot].context_index].reset();
    for (const std::uint32_t c : {nmos, noContents, emptySlot, 999u}) {
        SCOPED_TRACE(c);
        low = high = {-3, -3};
        io.assign(1, IoEntry{});
        EXPECT_FALSE(ws.generateGroupIo(c, low, high, io));
        EXPECT_EQ(low, core::Vec2(-3, -3));
        EXPECT_EQ(high, core::Vec2(-3, -3));
        EXPECT_EQ(io.size(), 1u);
    }
}

TEST_F(GroupTest, RebuildReplacesThisPlacementsPins) {
    const std::uint32_t p = placement({100, 100}, {0, 10});
    EXPECT_EQ(def(p).io.size(), 2u);
    expectPinsInPlace(ctx, p);
    const std::uint32_t outside = vertexAt({0, 0});
    const std::uint32_t oldPin0 = pin(p, 0);
    const std::uint32_t oldPin1 = pin(p, 1);
    wire(oldPin0, outside);
    // Pin 1 is also a pin of a rail: it stays with that reference alone.
    const std::uint32_t rail = drawing::addComponent(ctx, ComponentType::Gnd);
    ctx.components[rail].connected.push_back(oldPin1);
    ctx.vertices[oldPin1].connected.push_back({rail, ComponentType::Gnd});

    Context& contents = *ws.contexts[ctx.components[p].context_index];
    contents.addComponent(ComponentType::Output, {0, 0}, 2, false);
    ASSERT_TRUE(ws.rebuildGroupIo(ctx, p));
    EXPECT_EQ(def(p).io.size(), 3u);
    expectPinsInPlace(ctx, p);
    EXPECT_TRUE(refs(outside).empty()); // the wire on the old pin went
    EXPECT_EQ(ctx.countSegments(), 0u);
    EXPECT_EQ(refs(oldPin1), (std::vector<NodeRef>{{rail, ComponentType::Gnd}}));

    // Not usable: no definition, an empty contents slot; a context past the table throws.
    const std::uint32_t nmos = drawing::addComponent(ctx, ComponentType::Nmos);
    EXPECT_FALSE(ws.rebuildGroupIo(ctx, nmos));
    const std::uint32_t q = placement({0, 0}, {});
    ws.contexts[ctx.components[q].context_index].reset();
    EXPECT_FALSE(ws.rebuildGroupIo(ctx, q));
    ctx.components[q].context_index = 999;
    EXPECT_THROW(ws.rebuildGroupIo(ctx, q), std::out_of_range);
}

struct SyncTest : GroupTest {
    std::uint32_t p = 0;                // placement in the root
    Context* other = nullptr;           // a second level with a linked placement
    std::uint32_t q = 0;                // that placement
    std::uint32_t d = 0;                // their definition
    std::vector<std::uint32_t> outside; // one wired vertex per pin of p

    SyncTest() {
        p = placement({100, 100}, {0, 10, 20});
        d = ctx.components[p].group_index;
        other = ws.contexts[ws.addContext(0)].get();
        q = ctx.duplicateLinked(p, *other);
        for (std::size_t i = 0; i < 3; ++i) {
            outside.push_back(vertexAt({0, float(i)}));
            wire(pin(p, i), outside.back());
        }
    }
};

TEST_F(SyncTest, AnUnchangedListKeepsEveryPinAndWire) {
    // A placement of another definition is left alone.
    const std::uint32_t stranger = placement({300, 0}, {0});
    const std::vector<std::uint32_t> strangerPins = ctx.components[stranger].connected;
    const std::vector<std::uint32_t> pins = ctx.components[p].connected;
    const std::vector<std::uint32_t> otherPins = other->components[q].connected;
    EXPECT_EQ(ws.syncPlacementPins(d, def(p).io), 2u); // the definition's own list
    EXPECT_EQ(ctx.components[p].connected, pins);
    EXPECT_EQ(other->components[q].connected, otherPins);
    EXPECT_EQ(ctx.components[stranger].connected, strangerPins);
    EXPECT_EQ(ctx.countSegments(), 3u);
    expectPinsInPlace(ctx, p);
    expectPinsInPlace(*other, q);
}

TEST_F(SyncTest, ADroppedPinTakesOnlyItsVertexAndWires) {
    std::vector<IoEntry> io = def(p).io;
    const std::vector<std::uint32_t> pins = ctx.components[p].connected;
    io.erase(io.begin() + 1);
    EXPECT_EQ(ws.syncPlacementPins(d, io), 2u);
    EXPECT_EQ(ctx.components[p].connected, (std::vector<std::uint32_t>{pins[0], pins[2]}));
    EXPECT_TRUE(ctx.vertices[pins[1]].invalid());
    EXPECT_TRUE(refs(outside[1]).empty());
    EXPECT_EQ(refs(outside[0]).size(), 1u);
    EXPECT_EQ(refs(outside[2]).size(), 1u);
    EXPECT_EQ(other->components[q].connected.size(), 2u);
    expectPinsInPlace(*other, q);

    // Reordered: each pin keeps its vertex and moves to its new place.
    std::reverse(io.begin(), io.end());
    std::swap(io[0].y1, io[1].y1);
    EXPECT_EQ(ws.syncPlacementPins(d, io), 2u);
    EXPECT_EQ(ctx.components[p].connected, (std::vector<std::uint32_t>{pins[2], pins[0]}));
    expectPinsInPlace(ctx, p);
}

TEST_F(SyncTest, APlacementNotUpToDateGetsFreshPins) {
    const std::vector<std::uint32_t> pins = ctx.components[p].connected;
    ctx.components[p].connected.pop_back(); // two pins against three in the definition
    ctx.vertices[pins[2]].removeReference({p, ComponentType::Group});
    EXPECT_EQ(ws.syncPlacementPins(d, def(p).io), 2u);
    const std::vector<std::uint32_t>& fresh = ctx.components[p].connected;
    ASSERT_EQ(fresh.size(), 3u);
    for (const std::uint32_t v : {pins[0], pins[1]}) {
        EXPECT_TRUE(ctx.vertices[v].invalid() || std::find(fresh.begin(), fresh.end(), v) != fresh.end());
    }
    EXPECT_TRUE(refs(outside[0]).empty());
    EXPECT_TRUE(refs(outside[1]).empty());
    expectPinsInPlace(ctx, p);

    EXPECT_EQ(ws.syncPlacementPins(InvalidIndex, {}), 0u);
    EXPECT_EQ(ws.syncPlacementPins(99, {}), 0u);
}

// Ports deleted, mirrored, added and moved inside the contents: the definition and the linked
// placement in another level follow. A pin whose port survives keeps its vertex and wires, and its
// place while nothing was added; an added port lays the pins out anew.
TEST_F(SyncTest, PlacementsFollowThePortsOfTheirContents) {
    Context& contents = *ws.contexts[ctx.components[p].context_index];
    const std::uint32_t k = contents.index;
    const std::vector<std::uint32_t> pins = ctx.components[p].connected;
    const std::vector<IoEntry> io = def(p).io;
    EXPECT_FALSE(ws.groupPortsChanged(k));
    EXPECT_EQ(ws.syncGroupPorts(k), 0u);
    EXPECT_EQ(ws.syncGroupPorts(ctx.index), 0u) << "the root is nobody's contents";
    EXPECT_EQ(ws.syncGroupPorts(999), 0u);

    contents.components[1].pos.y = 99; // moved along its side: the group editor's to lay out
    EXPECT_FALSE(ws.groupPortsChanged(k));

    contents.selectComponent(contents.components[1], true);
    contents.deleteSelection();
    EXPECT_TRUE(ws.groupPortsChanged(k));
    EXPECT_EQ(ws.syncGroupPorts(k), 1u);
    EXPECT_FALSE(ws.groupPortsChanged(k));
    expectIo(def(p).io, {io[0], io[2]});
    EXPECT_EQ(ctx.components[p].connected, (std::vector<std::uint32_t>{pins[0], pins[2]}));
    EXPECT_TRUE(ctx.vertices[pins[1]].invalid());
    EXPECT_TRUE(refs(outside[1]).empty());
    EXPECT_EQ(refs(outside[2]).size(), 1u);
    expectPinsInPlace(ctx, p);
    expectPinsInPlace(*other, q);

    // A mirrored port is no pin.
    contents.components[0].transfo = 4;
    EXPECT_EQ(ws.syncGroupPorts(k), 1u);
    EXPECT_EQ(ctx.components[p].connected, (std::vector<std::uint32_t>{pins[2]}));
    EXPECT_EQ(other->components[q].connected.size(), 1u);

    // An added Output on the right: laid out anew, the surviving pin keeps its vertex and wire.
    const std::uint32_t out = contents.addComponent(ComponentType::Output, {0, 0}, 2, false);
    EXPECT_EQ(ws.syncGroupPorts(k), 1u);
    ASSERT_EQ(def(p).io.size(), 2u);
    EXPECT_EQ(def(p).io[out < 2 ? 0 : 1].component, out);
    EXPECT_TRUE(def(p).io[out < 2 ? 0 : 1].out);
    EXPECT_NE(std::find(ctx.components[p].connected.begin(), ctx.components[p].connected.end(), pins[2]),
              ctx.components[p].connected.end());
    EXPECT_EQ(refs(outside[2]).size(), 1u);
    expectPinsInPlace(ctx, p);
    expectPinsInPlace(*other, q);
}

// A pin laid out anew for a selected placement is marked as its other pins are, so that undoing a
// later selection step gives back exactly these flags.
TEST_F(SyncTest, NewPinsOfASelectedPlacementAreMarkedSelected) {
    Context& contents = *ws.contexts[ctx.components[p].context_index];
    ctx.selectComponent(ctx.components[p], true);
    contents.addComponent(ComponentType::Output, {0, 0}, 2, false);
    EXPECT_EQ(ws.syncGroupPorts(contents.index), 1u);
    ASSERT_EQ(ctx.components[p].connected.size(), 4u);
    for (const std::uint32_t v : ctx.components[p].connected)
        EXPECT_TRUE(ctx.vertices[v].selected_component) << v;
    for (const std::uint32_t v : other->components[q].connected)
        EXPECT_FALSE(other->vertices[v].selected_component) << v;
}

// Contents copied with a nested placement share its definition: when the ports of one copy change,
// its placements take a definition of their own and the other copy's keep theirs.
TEST_F(SyncTest, ADefinitionShownWithOtherContentsIsSplitOff) {
    const std::uint32_t k = ctx.components[p].context_index;
    const std::uint32_t copy = ws.contexts[k]->cloneContext(0);
    other->components[q].context_index = copy; // q now shows the copy, with p's definition
    Context& contents = *ws.contexts[k];
    contents.selectComponent(contents.components[0], true);
    contents.deleteSelection();
    EXPECT_EQ(ws.syncGroupPorts(k), 1u);
    const std::uint32_t own = ctx.components[p].group_index;
    EXPECT_NE(own, d);
    EXPECT_EQ(ws.group_defs[own].index, own);
    EXPECT_EQ(def(p).io.size(), 2u);
    EXPECT_EQ(ctx.components[p].connected.size(), 2u);
    EXPECT_EQ(other->components[q].group_index, d);
    EXPECT_EQ(ws.group_defs[d].io.size(), 3u);
    EXPECT_EQ(other->components[q].connected.size(), 3u);
    EXPECT_FALSE(ws.groupPortsChanged(copy));
}

TEST_F(SyncTest, RepositionMovesUpToDatePlacementsAndRefreshesTheGrid) {
    ctx.components[p].pos = {500, 500};
    other->components[q].pos = {-500, 0};
    other->components[q].connected.pop_back(); // not up to date: stays
    const core::Vec2 stale = other->vertices[other->components[q].connected[0]].pos;
    // Enough vertices for a grid, built before the move.
    for (int i = 0; i < 100; ++i) vertexAt({float(i * 10), float(i * 10)});
    ctx.spatial.update(ctx, ctx.revision);
    ASSERT_TRUE(ctx.spatial.hasVertexGrid());
    const std::uint64_t revision = ctx.revision;

    EXPECT_EQ(ws.repositionPlacementPins(d), 1u);
    EXPECT_EQ(ctx.revision, revision);
    expectPinsInPlace(ctx, p);
    EXPECT_EQ(other->vertices[other->components[q].connected[0]].pos, stale);

    ctx.spatial.update(ctx, ctx.revision);
    const core::Vec2 at = ctx.vertices[pin(p, 0)].pos;
    std::vector<std::uint32_t> found;
    ctx.spatial.queryVertices(found, at - core::Vec2(1, 1), at + core::Vec2(1, 1));
    EXPECT_NE(std::find(found.begin(), found.end(), pin(p, 0)), found.end());

    EXPECT_EQ(ws.repositionPlacementPins(InvalidIndex), 0u);
}

TEST_F(GroupTest, ScalingKeepsPinLengthsAndMovesEveryPlacement) {
    const std::uint32_t p = ctx.addComponent(ComponentType::Group, {100, 100}, 0, true);
    Context& contents = *ws.contexts[ctx.components[p].context_index];
    contents.addComponent(ComponentType::Input, {0, 0}, 0, false);
    contents.addComponent(ComponentType::Output, {0, 0}, 2, false);
    ASSERT_TRUE(ws.rebuildGroupIo(ctx, p));
    const std::uint32_t linked = ctx.duplicateLinked(p, ctx);
    ctx.moveComponent(linked, {400, 100});
    ws.repositionPlacementPins(def(p).index);

    ws.scaleGroupPlacement(p, {2, 1});
    const GroupDef& d = def(p);
    EXPECT_EQ(core::Vec2(d.x1, d.y1), core::Vec2(2, 1));
    EXPECT_EQ(core::Vec2(d.x2, d.y2), core::Vec2(2, 1));
    expectIo(d.io, {{0, 1.0f, false, -80, 0, -64, 0}, {1, 2.0f, true, 80, 0, 64, 0}});
    expectPinsInPlace(ctx, p);
    expectPinsInPlace(ctx, linked);

    // A placement not up to date: nothing changes.
    ctx.components[p].connected.pop_back();
    const GroupDef before = d;
    ws.scaleGroupPlacement(p, {3, 3});
    EXPECT_EQ(def(p).x1, before.x1);
    EXPECT_EQ(def(p).io[1].x1, before.io[1].x1);

    const std::uint32_t nmos = drawing::addComponent(ctx, ComponentType::Nmos);
    EXPECT_THROW(ws.scaleGroupPlacement(nmos, {2, 2}), std::out_of_range);
}

} // namespace
} // namespace editor::testing
