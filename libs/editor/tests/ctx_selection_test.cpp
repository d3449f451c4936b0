// Selection flags, flood fills, layer moves and the circuit-path walk of a drawing level.
#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using core::Vec2;
using editor::ComponentType;
using editor::Vertex;

// Exercises selection flags, connectivity walks and layer moves on small drawings, each built
// afresh by the fixture for its test. Wires and components are added first, then layers and flags
// are written straight into the stored elements to reach states the selecting calls would refuse,
// and the results are read back from the same vectors. Three vertex flags carry the state:
// selected for wire vertices, selected_component for the pins of a selected component, and
// visited, which a flood fill leaves set, so a second walk needs a clear first. The path
// collecting tests at the end share one small circuit and combine walking with selecting.
struct SelectionTest : editor::testing::DrawingTest {};

TEST_F(SelectionTest, SelectAllSkipsWhatIsNotEditableButDeselectsIt) {
    const std::uint32_t free = vertexAt({0, 0});
    const std::uint32_t a = vertexAt({16, 0}), b = vertexAt({32, 0});
    // The lock sits on the wire, not on its ends: a and b count as locked because the wire that
    // joins them is. The lone vertex has no wire and so stays selectable.
    wire(a, b, locked);
    const std::uint32_t nmos = ctx.addComponent(ComponentType::Nmos, {100, 0}, 0, true);
    const std::uint32_t lockedGnd = ctx.addComponent(ComponentType::Gnd, {200, 0}, 0, true);
    ctx.components[lockedGnd].layer = locked;

    ctx.verticesSelectAll(true);
    EXPECT_EQ(selectedVertices(), (std::vector<std::uint32_t>{free}))
        << "wire vertices on a locked layer and pins stay unselected";
    // Set by hand, since selecting would refuse a vertex on a locked wire. Deselecting must still
    // clear it, or the flag would be stuck for as long as the layer stays locked.
    ctx.vertices[a].selected = true;
    ctx.verticesSelectAll(false);
    EXPECT_TRUE(selectedVertices().empty());

    ctx.componentsSelectAll(true);
    EXPECT_TRUE(ctx.components[nmos].selected);
    EXPECT_FALSE(ctx.components[lockedGnd].selected);
    for (std::uint32_t p : ctx.components[nmos].connected) {
        EXPECT_TRUE(ctx.vertices[p].selected_component);
        EXPECT_FALSE(ctx.vertices[p].selected) << "pins are never selected as wire vertices";
    }
    EXPECT_FALSE(ctx.vertices[pin(lockedGnd, 0)].selected_component);

    // Selecting skips this Gnd, so the flag is forced to show that deselecting ignores the layer.
    ctx.components[lockedGnd].selected = true; // selected before its layer was locked
    ctx.componentsSelectAll(false);
    EXPECT_FALSE(ctx.components[nmos].selected);
    EXPECT_FALSE(ctx.components[lockedGnd].selected);
    EXPECT_FALSE(ctx.vertices[pin(nmos, 2)].selected_component);
}

// The four vertices cover each case: a is free and on, b is free and off, c is locked and on, d is
// locked and off. The toggle turns a and c off and b on, while d may not be turned on, which
// leaves b alone.
TEST_F(SelectionTest, TogglesFlipEditableElementsOnly) {
    const std::uint32_t a = vertexAt({0, 0}), b = vertexAt({16, 0}), c = vertexAt({32, 0}),
                        d = vertexAt({48, 0});
    wire(c, d, locked);
    ctx.vertices[a].selected = true;
    ctx.vertices[c].selected = true; // locked, but deselecting is always allowed
    ctx.verticesToggleSelection();
    EXPECT_EQ(selectedVertices(), (std::vector<std::uint32_t>{b}));

    const std::uint32_t on = ctx.addComponent(ComponentType::Gnd, {0, 64}, 0, true);
    const std::uint32_t off = ctx.addComponent(ComponentType::Vcc, {64, 64}, 0, true);
    const std::uint32_t lockedRail = ctx.addComponent(ComponentType::Vcc, {128, 64}, 0, true);
    ctx.components[lockedRail].layer = locked;
    ctx.selectComponent(ctx.components[on], true);
    ctx.vertices[pin(off, 0)].selected = true; // a stray flag the toggle clears
    ctx.componentsToggleSelection();
    EXPECT_FALSE(ctx.components[on].selected);
    // The pins must follow their component both ways, because code that looks only at vertices
    // reads selected_component.
    EXPECT_FALSE(ctx.vertices[pin(on, 0)].selected_component);
    EXPECT_TRUE(ctx.components[off].selected);
    EXPECT_TRUE(ctx.vertices[pin(off, 0)].selected_component);
    EXPECT_FALSE(ctx.vertices[pin(off, 0)].selected);
    EXPECT_FALSE(ctx.components[lockedRail].selected);
}

TEST_F(SelectionTest, SingleAndListForms) {
    // The literal indices 1, 2 and 3 used below stand for these wire vertices, so they have to be
    // added before the Gnd, whose pin takes the next index.
    for (int i = 0; i < 10; ++i) vertexAt({16.0f * i, 0});
    const std::uint32_t gnd = ctx.addComponent(ComponentType::Gnd, {0, 64}, 0, true);
    const std::uint32_t p = pin(gnd, 0);

    ctx.selectVertex(ctx.vertices[p], true);
    EXPECT_FALSE(ctx.vertices[p].selected) << "a pin vertex is not a wire vertex";
    // Forced on so that the following deselect has something it could wrongly clear; line by line
    // the pin's flag is then put back by hand to keep it out of the later checks.
    ctx.vertices[p].selected = true;
    ctx.selectVertex(ctx.vertices[p], false);
    EXPECT_TRUE(ctx.vertices[p].selected) << "a pin vertex is untouched either way";
    ctx.vertices[p].selected = false;

    ctx.selectVertices({1, 2, p}, true);
    EXPECT_EQ(selectedVertices(), (std::vector<std::uint32_t>{1, 2}));
    // Vertex 3 may or may not be selected once this has thrown; the check after the next selecting
    // call holds either way, as that call asks for 3 itself.
    EXPECT_THROW(ctx.selectVertices({3, 1000}, true), std::out_of_range);

    ctx.selectComponent(ctx.components[gnd], true);
    // Replaces the whole selection: vertices 1 and 2 and the Gnd drop out. Unlike selectVertices,
    // it passes over an index out of range instead of throwing.
    ctx.selectVerticesOnly({3, 1000});
    EXPECT_EQ(selectedVertices(), (std::vector<std::uint32_t>{3})) << "1000 lies past ten vertices: skipped";
    EXPECT_FALSE(ctx.components[gnd].selected);
    EXPECT_FALSE(ctx.vertices[p].selected_component);

    ctx.selectComponents({gnd}, true);
    EXPECT_TRUE(ctx.vertices[p].selected_component);
    // The Gnd is the last component added, so the index after it is the first one out of range.
    EXPECT_THROW(ctx.selectComponents({gnd + 1}, true), std::out_of_range);
    ctx.components[gnd].layer = hidden;
    ctx.selectComponents({gnd}, false);
    EXPECT_FALSE(ctx.components[gnd].selected) << "deselecting works on a hidden layer";
    ctx.selectComponent(ctx.components[gnd], true);
    EXPECT_FALSE(ctx.components[gnd].selected);
}

TEST_F(SelectionTest, HasSelectedGroupLooksAtValidGroupsOnly) {
    const std::uint32_t g = ctx.addComponent(ComponentType::Group, {0, 0}, 0, false);
    EXPECT_FALSE(ctx.hasSelectedGroup());
    ctx.components[g].selected = true;
    EXPECT_TRUE(ctx.hasSelectedGroup());
    // The slot stays in the vector after removal, so index g can still be read, and validity has
    // to be tested along with the flag.
    ctx.removeComponent(g);
    ctx.components[g].selected = true; // stray flag on a free slot
    EXPECT_FALSE(ctx.hasSelectedGroup());
}

TEST_F(SelectionTest, MoveSelectionToLayerNeedsBothEndsSelected) {
    const std::uint32_t a = vertexAt({0, 0}), b = vertexAt({16, 0}), c = vertexAt({32, 0});
    const std::uint32_t ab = wire(a, b), bc = wire(b, c);
    const std::uint32_t gnd = ctx.addComponent(ComponentType::Gnd, {0, 64}, 0, true);
    const std::uint32_t toPin = wire(c, pin(gnd, 0));
    ctx.vertices[a].selected = true;
    ctx.vertices[b].selected = true;
    ctx.segments[ab].layer = 3;

    // The counts cover only what changes layer, so a wire already on the target layer adds nothing
    // even with both ends selected.
    auto moved = ctx.moveSelectionToLayer(3);
    EXPECT_EQ(moved.wires, 0u) << "ab is already there, bc is half selected";
    EXPECT_EQ(moved.components, 0u);
    EXPECT_EQ(ctx.segments[bc].layer, 0u);

    ctx.vertices[c].selected = true;
    ctx.selectComponent(ctx.components[gnd], true);
    // Moving between layers leaves the revision as it was, although wires and a component change.
    const std::uint64_t revision = ctx.revision;
    moved = ctx.moveSelectionToLayer(3);
    // The wire from c to the Gnd qualifies because its pin end counts as selected through
    // selected_component, not through selected.
    EXPECT_EQ(moved.wires, 2u) << "bc, and the wire to a selected pin";
    EXPECT_EQ(moved.components, 1u);
    EXPECT_EQ(ctx.segments[toPin].layer, 3u);
    EXPECT_EQ(ctx.components[gnd].layer, 3u);
    EXPECT_EQ(ctx.revision, revision);

    ctx.segments[bc].layer = locked;
    ctx.components[gnd].layer = locked;
    // The wire to the pin still moves with the Gnd locked: its own layer is 3, and the pin keeps
    // its selected_component flag.
    moved = ctx.moveSelectionToLayer(0);
    EXPECT_EQ(moved.wires, 2u) << "ab and the wire to the pin; bc is locked";
    EXPECT_EQ(moved.components, 0u);
    EXPECT_EQ(ctx.segments[bc].layer, locked);
}

TEST_F(SelectionTest, FloodfillVisitsEachVertexOfThePieceOnce) {
    // A piece of four vertices and three wires (with a loop back), and a vertex apart.
    const std::uint32_t a = vertexAt({0, 0}), b = vertexAt({16, 0}), c = vertexAt({32, 0}),
                        d = vertexAt({48, 0});
    const std::uint32_t apart = vertexAt({64, 0});
    wire(a, b);
    wire(b, c, hidden); // layers do not stop the walk
    wire(c, d);
    wire(d, b);
    // A wire from a vertex to itself, on top of the loop b, c, d: neither may bring a vertex up
    // twice or keep the walk from ending.
    wire(d, d);
    std::vector<std::uint32_t> seen;
    ctx.floodfill(c, [&](Vertex& v) { seen.push_back(v._index); });
    // Sorted because the test fixes which vertices are visited, not in what order.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{a, b, c, d}));
    EXPECT_FALSE(ctx.vertices[apart].visited);

    int calls = 0;
    // The start vertex is already marked, so the walk ends before its first call.
    ctx.floodfill(c, [&](Vertex&) { ++calls; });
    EXPECT_EQ(calls, 0) << "visited is not cleared";

    ctx.clearVisitedFlag();
    calls = 0;
    // The visitor returns true at the first vertex (1 < 2) and false at the second (2 < 2), so two
    // of the four vertices are seen.
    ctx.floodfillWhile(a, [&](Vertex&) { return ++calls < 2; });
    EXPECT_EQ(calls, 2) << "false ends the walk";

    EXPECT_THROW(ctx.floodfill(99, [](Vertex&) {}), std::out_of_range);
}

TEST_F(SelectionTest, FloodfillSurvivesAVisitorThatGrowsTheVectors) {
    std::uint32_t prev = vertexAt({0, 0});
    const std::uint32_t start = prev;
    for (int i = 1; i < 20; ++i) {
        const std::uint32_t v = vertexAt({16.0f * i, 0});
        wire(prev, v);
        prev = v;
    }
    int visits = 0;
    ctx.floodfill(start, [&](Vertex&) {
        ++visits;
        // With 20 visits this adds 1000 vertices, so a reference or pointer the walk kept across
        // the call would dangle; it has to go on by index. The new vertices have no wires and are
        // therefore not visited themselves.
        for (int i = 0; i < 50; ++i) ctx.addVertex(); // reallocates the vertex vector
    });
    EXPECT_EQ(visits, 20);
}

TEST_F(SelectionTest, FloodfillDoesNotCrossATransistor) {
    const std::uint32_t nmos = ctx.addComponent(ComponentType::Nmos, {100, 100}, 0, true);
    const std::uint32_t gateFar = vertexAt({0, 100});
    const std::uint32_t sourceFar = vertexAt({200, 132});
    wire(gateFar, pin(nmos, 0));
    wire(pin(nmos, 1), sourceFar);
    std::vector<std::uint32_t> seen;
    // The walk follows wires, not components: it ends at the gate pin, and pin 1 with the far
    // vertex behind it stays out although it belongs to the same transistor.
    ctx.floodfill(gateFar, [&](Vertex& v) { seen.push_back(v._index); });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{pin(nmos, 0), gateFar}));
}

TEST_F(SelectionTest, FloodfillLayerMovesEditableWiresOnce) {
    const std::uint32_t a = vertexAt({0, 0}), b = vertexAt({16, 0}), c = vertexAt({32, 0}),
                        d = vertexAt({48, 0});
    const std::uint32_t ab = wire(a, b), bc = wire(b, c, locked), cd = wire(c, d);
    // Without that clearing, the marked start would end the walk at once and no wire would move.
    ctx.vertices[a].visited = true; // cleared by the call itself
    const std::uint64_t revision = ctx.revision;
    // The locked wire bc keeps its layer but is still walked across, which is how cd beyond it is
    // reached: ab and cd make 2.
    EXPECT_EQ(ctx.floodfillLayer(a, 5), 2u);
    EXPECT_EQ(ctx.segments[ab].layer, 5u);
    EXPECT_EQ(ctx.segments[bc].layer, locked);
    EXPECT_EQ(ctx.segments[cd].layer, 5u);
    // Nothing is left to move: ab and cd are on layer 5 already and bc is locked.
    EXPECT_EQ(ctx.floodfillLayer(a, 5), 0u);
    EXPECT_EQ(ctx.revision, revision);
}

// An Nmos whose pin 1 is wired straight to a Gnd, and whose pin 2 is wired through one wire vertex W
// to the gate of a second Nmos.
struct CollectTest : SelectionTest {
    std::uint32_t first = 0, gnd = 0, second = 0, w = 0;
    CollectTest() {
        first = ctx.addComponent(ComponentType::Nmos, {100, 100}, 0, true);
        gnd = ctx.addComponent(ComponentType::Gnd, {100, 200}, 0, true);
        second = ctx.addComponent(ComponentType::Nmos, {300, 0}, 0, true);
        wire(pin(first, 1), pin(gnd, 0));
        w = vertexAt({200, 0});
        wire(pin(first, 2), w);
        wire(w, pin(second, 0));
    }
};

TEST_F(CollectTest, SelectsThePathAndTrimsTheStub) {
    // The made-up entries 77 and 88 are there to show that earlier contents survive the call.
    std::vector<std::uint32_t> vs{77}, cs{88};
    // The path runs over pin 1 to the Gnd and over pin 2 to W, then stops at the second gate. That
    // leaves W with one selected neighbour, the first transistor's pin 2, so it is trimmed as a
    // dead end.
    ctx.collectConnected(first, vs, cs);
    EXPECT_EQ(vs, (std::vector<std::uint32_t>{77})) << "W was trimmed; the lists are appended to";
    // The new components are expected in ascending index order, after the entry that was there
    // before.
    std::vector<std::uint32_t> expected{88, std::min(first, gnd), std::max(first, gnd)};
    EXPECT_EQ(cs, expected);
    EXPECT_FALSE(ctx.vertices[w].selected);
    EXPECT_FALSE(ctx.components[second].selected) << "not entered through its gate";
    for (std::uint32_t c : {first, gnd}) {
        EXPECT_TRUE(ctx.components[c].selected);
        for (std::uint32_t p : ctx.components[c].connected) EXPECT_TRUE(ctx.vertices[p].selected_component);
    }
}

TEST_F(CollectTest, KeepsWireVerticesBetweenSelectedEnds) {
    // A wire vertex between the Nmos and the Gnd has two selected neighbours: it stays.
    const std::uint32_t mid = vertexAt({100, 150});
    wire(pin(gnd, 0), mid);
    wire(mid, pin(first, 1));
    // An unselected wire vertex on a locked wire joins the Gnd: reached but not selectable.
    const std::uint32_t lockedEnd = vertexAt({150, 250});
    wire(pin(gnd, 0), lockedEnd, locked);
    std::vector<std::uint32_t> vs, cs;
    // Starting from the Gnd, the path enters the transistor through pin 1 and selects it, which
    // gives mid its second selected neighbour. W is reached through pin 2 and trimmed again, so
    // mid is the only vertex listed.
    ctx.collectConnected(gnd, vs, cs);
    EXPECT_EQ(vs, (std::vector<std::uint32_t>{mid}));
    EXPECT_TRUE(ctx.vertices[mid].selected);
    EXPECT_FALSE(ctx.vertices[lockedEnd].selected);
}

TEST_F(CollectTest, StartingOnAnInputOnlyTrimsTheExistingSelection) {
    const std::uint32_t input = ctx.addComponent(ComponentType::Input, {0, 0}, 0, true);
    ctx.selectComponent(ctx.components[first], true);
    ctx.vertices[w].selected = true; // a stub hanging off the selected Nmos
    std::vector<std::uint32_t> vs, cs;
    // An Input starts no path and is not selected itself, but the trimming still runs over what
    // was selected before: W has only the first transistor's pin as a selected neighbour and loses
    // its flag. The lists stay empty, since they report what was collected and not what was
    // trimmed.
    ctx.collectConnected(input, vs, cs);
    EXPECT_TRUE(vs.empty());
    EXPECT_TRUE(cs.empty());
    EXPECT_FALSE(ctx.components[input].selected);
    EXPECT_FALSE(ctx.vertices[w].selected);
    EXPECT_THROW(ctx.collectConnected(999, vs, cs), std::out_of_range);
}

} // namespace
