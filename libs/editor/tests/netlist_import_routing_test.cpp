// The gate routing of a netlist import: gate net rows and the lines from the gates to their gate tracks.
#include "netlist_importer.h"

#include "document_fixture.h"

#include "editor/document.h"

#include "morl/netlist/network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace editor::detail {
namespace {

using morl::netlist::Definition;
using morl::netlist::PullNetwork;
using morl::netlist::SpKind;
using morl::netlist::SpNode;
using morl::netlist::Transistor;
using morl::netlist::TransistorKind;
using Rows = std::vector<std::set<std::string>>;

// Fills in only the name, the gate net and the two channel ends; `kind` keeps its default, so a
// test that needs a pull-up device sets it to pmos afterwards. The order of c1 and c2 is the
// caller's: the tests here write the end nearer the output first.
Transistor nmos(const std::string& name, const std::string& gate, const std::string& c1,
                const std::string& c2) {
    Transistor t;
    t.name = name;
    t.gate = gate;
    t.c1 = c1;
    t.c2 = c2;
    return t;
}

// Drives one `Importer` by hand: tests fill `gate_extents`, `gate_inputs` and the net maps
// directly, call `routeGates()`, then look for vertices and wires at computed coordinates. One
// column is 128 drawing units, and tracks are 32 apart.
class RoutingTest : public ::testing::Test {
protected:
    docfix::Base base;
    // Tests fill this after `SetUp` has already built the importer and still expect its
    // transistors to be found, so the importer has to read this object and not a snapshot of it.
    Definition definition;
    NetlistImportOptions options;
    std::unique_ptr<Document> doc;
    // Not owned: points into `doc` and is renewed by `reset()`, so a value saved before a reset
    // must not be used after it.
    Context* cx = nullptr;
    // Declared after `doc` so that it is destroyed first; it was built on the context that `doc`
    // owns.
    std::unique_ptr<Importer> im;

    // gnd_y as a single inverter-sized stack row would give it; the gate tracks begin 96 below.
    static constexpr float gndY = 640;

    void SetUp() override { reset(); }
    // A new importer over an empty drawing.
    void reset() {
        // The old importer goes before its document is replaced, as it was built on that
        // document's context.
        im.reset();
        doc = base.open();
        cx = doc->current;
        im = std::make_unique<Importer>(*cx, definition, options, nullptr);
        im->gnd_y = gndY;
    }

    // A stack from column `left`, `width` columns wide (in drawing units).
    void stack(float left, float width) {
        // Left edge, centre and right edge in drawing units: stack(3, 1) gives 384, 448, 512. The
        // position in this list is the stack number that `gate()` and `outputs` refer to, so the
        // order of the calls matters.
        im->gate_extents.push_back({left * 128, (left + width / 2) * 128, (left + width) * 128});
    }
    // A gate pin of stack s at (x, y) whose routing rows begin at rowY.
    std::uint32_t gate(std::uint32_t s, const std::string& net, float x, float y, float rowY) {
        // Only a bare wire vertex stands in for the pin, with no transistor behind it. That is why
        // `vertexAt` can find it and why it counts in `countVertices()`.
        const std::uint32_t v = im->addVertex({x, y});
        im->gate_inputs.push_back({rowY, v, net, s});
        return v;
    }

    core::Vec2 at(std::uint32_t v) const { return cx->vertices.at(v).pos; }
    // The live wire vertex at exactly p, if any.
    std::optional<std::uint32_t> vertexAt(core::Vec2 p) const {
        // Exact float comparison is fine here because the expected coordinates are small whole
        // numbers. Component vertices are skipped, and the first match wins if two vertices share
        // a point.
        for (const Vertex& v : cx->vertices)
            if (v.valid() && !v.component() && v.pos == p) return v._index;
        return std::nullopt;
    }
    // Asserts a wire between the vertices at p and q.
    void expectWire(core::Vec2 p, core::Vec2 q) const {
        // The ASSERTs guard the dereferences below, but they leave only this helper: the calling
        // test runs on after a failure.
        const auto a = vertexAt(p);
        const auto b = vertexAt(q);
        ASSERT_TRUE(a) << "no vertex at " << p.x << "," << p.y;
        ASSERT_TRUE(b) << "no vertex at " << q.x << "," << q.y;
        EXPECT_TRUE(cx->hasWireBetween(*a, *b)) << p.x << "," << p.y << " - " << q.x << "," << q.y;
    }
};

// ---- gate net rows -------------------------------------------------------------------------------------

TEST_F(RoutingTest, GateNetRowsFollowTheTreeShape) {
    // Node numbers in the tree are positions in its own list, while a leaf's second field is a
    // position in this one. t3 has a rail as its gate, and t0 and t4 share net a.
    definition.transistors = {nmos("t0", "a", "y", "m"), nmos("t1", "b", "m", "gnd"),
                              nmos("t2", "c", "y", "gnd"), nmos("t3", "GND", "y", "gnd"),
                              nmos("t4", "a", "y", "gnd")};
    // 0-4 leaves, 5 series(0, 1), 6 parallel(0, 2), 7 parallel(5, 2), 8 leaf beyond the list,
    // 9 series(7, 3), 10 parallel(), 11 parallel(0, 4)
    const std::vector<SpNode> nodes = {
        {SpKind::Leaf, 0, {}},         {SpKind::Leaf, 1, {}},         {SpKind::Leaf, 2, {}},
        {SpKind::Leaf, 3, {}},         {SpKind::Leaf, 4, {}},         {SpKind::Series, 0, {0, 1}},
        {SpKind::Parallel, 0, {0, 2}}, {SpKind::Parallel, 0, {5, 2}}, {SpKind::Leaf, 99, {}},
        {SpKind::Series, 0, {7, 3}},   {SpKind::Parallel, 0, {}},     {SpKind::Parallel, 0, {0, 4}},
    };
    struct Case {
        const char* name;
        std::uint32_t node;
        Rows rows;
    };
    // Series appends the rows of its children, parallel merges them row by row from the top. Node
    // 7 sets {a},{b} beside {c} and gives {a,c},{b}; node 9 then adds t3's row, which stays as an
    // empty set because the transistor still takes up a row. A parallel without children has no
    // rows at all.
    const Case cases[] = {
        {"one transistor", 0, {{"a"}}},
        {"a series pair", 5, {{"a"}, {"b"}}},
        {"a parallel pair", 6, {{"a", "c"}}},
        {"a series pair beside a transistor", 7, {{"a", "c"}, {"b"}}},
        {"a transistor index beyond the list", 8, {{}}},
        {"a rail gate is left out", 3, {{}}},
        {"rows of a series after a parallel", 9, {{"a", "c"}, {"b"}, {}}},
        {"no children", 10, {}},
        {"one net twice in a row", 11, {{"a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(im->gateNetRows(nodes, c.node), c.rows);
    }
    // The list holds nodes 0 to 11, so 12 is the first bad index. Unlike a bad transistor index,
    // which gives an empty row, a bad node index throws, whether it is the root or, as below, a
    // child.
    EXPECT_THROW(im->gateNetRows(nodes, 12), std::out_of_range);
    const std::vector<SpNode> broken = {{SpKind::Series, 0, {5}}};
    EXPECT_THROW(im->gateNetRows(broken, 0), std::out_of_range);
}

// The width is the largest number of distinct gate nets in one row, counted after the chains have
// been put in drawing order. Counting in the analysis order would give 2 here instead of 1.
TEST_F(RoutingTest, GateNetRowWidthIsTheWidestRowAsDrawn) {
    // Pull-down: (na over nb) beside (nc over nd), gates a over b in both. The analysis lists the first
    // chain ground side first, which would put a and b on both rows.
    definition.outputs = {"y"};
    definition.transistors = {nmos("nb", "b", "m", "gnd"), nmos("na", "a", "y", "m"),
                              nmos("nc", "a", "y", "k"), nmos("nd", "b", "k", "gnd")};
    morl::netlist::NetworkOptions o;
    const auto gates = morl::netlist::analyzeGates(definition, o);
    ASSERT_EQ(gates.size(), 1u);
    const PullNetwork& down = gates[0].pullDown;
    ASSERT_TRUE(down.seriesParallel);
    // Confirms the premise: the first chain reads b, a and the second a, b, so merging them
    // unsorted puts both nets on both rows. If the analysis order changed, this would fail before
    // the real checks lose their meaning.
    ASSERT_EQ(im->gateNetRows(down.nodes, down.root), (Rows{{"a", "b"}, {"a", "b"}}));
    // The same root index is used for the reordered list, so reordering must leave the root at its
    // place.
    EXPECT_EQ(im->gateNetRows(im->nodesInDrawingOrder(down), down.root), (Rows{{"a"}, {"b"}}));
    EXPECT_EQ(im->gateNetRowWidth(down), 1u);

    // A single transistor beside the two chains shares their top row: {a, e} over {b}, hence width
    // 2. The network has to be analysed again, since `gates` was computed before this device was
    // added.
    definition.transistors.push_back(nmos("ne", "e", "y", "gnd"));
    EXPECT_EQ(im->gateNetRowWidth(morl::netlist::analyzeGates(definition, o).at(0).pullDown), 2u);
    EXPECT_EQ(im->gateNetRowWidth(PullNetwork{}), 0u);
}

// ---- routing -------------------------------------------------------------------------------------------

TEST_F(RoutingTest, NothingToRouteDrawsNothing) {
    // Three cases in turn: neither stacks nor gates, a stack without gates, and a gate without
    // stacks.
    im->routeGates();
    stack(0, 1);
    im->routeGates();
    EXPECT_EQ(cx->countVertices(), 0u);
    im->gate_extents.clear();
    gate(0, "a", 40, 64, 128);
    im->routeGates();
    // The one vertex is the pin that `gate()` itself added. Its stack number 0 no longer refers to
    // anything, yet with no extents at all the routing draws nothing and does not throw.
    EXPECT_EQ(cx->countVertices(), 1u);
    EXPECT_EQ(cx->countSegments(), 0u);
}

// The simplest route, with one gate alone in its row: pin, straight left to the vertical track,
// then down to the gate track. The anchor sits 128 left of the foot.
TEST_F(RoutingTest, SingleGateRunsDirectlyToItsTrackAndGetsAnAnchor) {
    stack(0, 1);
    const std::uint32_t g = gate(0, "a", 40, 64, 128);
    im->routeGates();
    // The first vertical track lies 64 plus one pitch of 32 left of the stack's left edge, here at
    // -96. The first gate track lies 96 plus one pitch below `gnd_y`, here at 640 + 128 = 768.
    const float trackX = 0 - 64 - 32;
    const float trackY = gndY + 96 + 32;
    const auto junction = vertexAt({trackX, 64});
    ASSERT_TRUE(junction);
    EXPECT_TRUE(cx->hasWireBetween(g, *junction));
    expectWire({trackX, 64}, {trackX, trackY});
    const auto foot = vertexAt({trackX, trackY});
    ASSERT_TRUE(foot);
    ASSERT_TRUE(im->anchors.count("a"));
    const Anchor& anchor = im->anchors.at("a");
    EXPECT_EQ(anchor.vertex, *foot);
    EXPECT_EQ(anchor.position, (core::Vec2{trackX - 128, trackY}));
    EXPECT_EQ(anchor.orientation, 0);
    // Pin, junction and foot, joined by two segments; an extra vertex or a doubled wire would show
    // up here.
    EXPECT_EQ(cx->countVertices(), 3u);
    EXPECT_EQ(cx->countSegments(), 2u);
}

// A straight line left from b at y 64 would run through a's pin at x 40, so only the leftmost gate
// may go direct. The other steps 32 left of its pin, from 168 to 136, and drops to the row's
// routing line at 128.
TEST_F(RoutingTest, SecondGateOfARowIsDetoured) {
    stack(0, 2);
    const std::uint32_t ga = gate(0, "a", 40, 64, 128);
    const std::uint32_t gb = gate(0, "b", 168, 64, 128);
    im->routeGates();
    // Both begin at stack 0: their vertical tracks are in name order.
    const float ax = -96;
    const float bx = -128;
    const auto aJunction = vertexAt({ax, 64});
    ASSERT_TRUE(aJunction);
    EXPECT_TRUE(cx->hasWireBetween(ga, *aJunction)) << "a is direct";
    // b: to (136, 64), down to the detour line at the row's y, across to its track.
    const auto beside = vertexAt({136, 64});
    ASSERT_TRUE(beside);
    EXPECT_TRUE(cx->hasWireBetween(gb, *beside));
    expectWire({136, 64}, {136, 128});
    expectWire({136, 128}, {bx, 128});
    // A vertex here would mean that b was also drawn straight across.
    EXPECT_FALSE(vertexAt({bx, 64}));
    // Gate tracks in order of first appearance: a above b.
    expectWire({ax, 64}, {ax, gndY + 128});
    expectWire({bx, 128}, {bx, gndY + 160});
    EXPECT_EQ(im->anchors.at("b").position, (core::Vec2{bx - 128, gndY + 160}));
}

// When a net has several gates in a row, even the leftmost is detoured, so that one line at y 128
// serves them all.
TEST_F(RoutingTest, OneNetTwiceInARowSharesOneDetourLine) {
    stack(0, 2);
    const std::uint32_t left = gate(0, "a", 40, 64, 128);
    const std::uint32_t right = gate(0, "a", 168, 64, 128);
    im->routeGates();
    const auto leftFoot = vertexAt({8, 128});
    const auto rightFoot = vertexAt({136, 128});
    const auto junction = vertexAt({-96, 128});
    ASSERT_TRUE(leftFoot && rightFoot && junction);
    EXPECT_TRUE(cx->hasWireBetween(left, *vertexAt({8, 64})));
    EXPECT_TRUE(cx->hasWireBetween(right, *vertexAt({136, 64})));
    EXPECT_TRUE(cx->hasWireBetween(*junction, *leftFoot));
    EXPECT_TRUE(cx->hasWireBetween(*leftFoot, *rightFoot));
    // The line is chained from foot to foot; a direct wire to the right foot would lie on top of
    // the two shorter ones.
    EXPECT_FALSE(cx->hasWireBetween(*junction, *rightFoot));
    EXPECT_FALSE(vertexAt({-96, 64})) << "neither gate is direct";
    expectWire({-96, 128}, {-96, gndY + 128});
}

// Two different orders meet here: detour lines stack downwards by the position of the leftmost
// gate, while vertical tracks run outwards by net name. So z gets the upper line but the farthest
// track.
TEST_F(RoutingTest, DetourLinesOfARowAreOrderedByTheirLeftmostGate) {
    stack(0, 3);
    gate(0, "a", 40, 64, 128);
    gate(0, "z", 168, 64, 128);
    gate(0, "c", 296, 64, 128);
    gate(0, "z", 424, 64, 128);
    im->routeGates();
    // z (leftmost detoured gate at 168) takes the row's y, c the next line; a stays direct.
    expectWire({136, 128}, {392, 128});
    expectWire({264, 64}, {264, 160});
    // Tracks by name: a -96, c -128, z -160.
    expectWire({-160, 128}, {136, 128});
    expectWire({-128, 160}, {264, 160});
    expectWire({-96, 64}, {-96, gndY + 128});
}

// Each gate is alone in its own row, so both go direct and meet the same vertical track at 64 and
// 320.
TEST_F(RoutingTest, JunctionsOfAStackChainDownToTheGateTrack) {
    stack(0, 1);
    // Two rows of one stack with one net: two junctions on the vertical track.
    gate(0, "a", 40, 64, 128);
    gate(0, "a", 40, 320, 384);
    im->routeGates();
    expectWire({-96, 64}, {-96, 320});
    expectWire({-96, 320}, {-96, gndY + 128});
    // The upper junction reaches the foot through the lower one; a wire of its own would overlap
    // that chain.
    EXPECT_FALSE(cx->hasWireBetween(*vertexAt({-96, 64}), *vertexAt({-96, gndY + 128})));
}

// Gate tracks are sorted by the last stack a net reaches, ties by first appearance. Vertical
// tracks at a stack are sorted by where the net begins, the latest start nearest to the stack,
// ties by name. The stacks' left edges are 0, 384 and 768.
TEST_F(RoutingTest, NetsAreOrderedByTheirLastStackAndTrackedByWhereTheyBegin) {
    stack(0, 1);
    stack(3, 1);
    stack(6, 1);
    gate(0, "z", 40, 64, 128);
    gate(0, "q", 40, 320, 384);
    gate(1, "m", 424, 64, 128);
    gate(2, "b", 808, 64, 128);
    gate(2, "m", 808, 320, 384);
    gate(2, "z", 808, 576, 640);
    im->routeGates();
    // Net order: q (ends at stack 0), then z, m, b (all end at stack 2) in first-appearance order.
    const float y[] = {gndY + 128, gndY + 160, gndY + 192, gndY + 224};
    // Stack 2 (left 768): b begins here (nearest), m continues from stack 1, z also has stack 0.
    expectWire({768 - 64 - 32, 64}, {768 - 64 - 32, y[3]});  // b
    expectWire({768 - 64 - 64, 320}, {768 - 64 - 64, y[2]}); // m
    expectWire({768 - 64 - 96, 576}, {768 - 64 - 96, y[1]}); // z
    // Stack 0: q and z both start at 0, by name.
    expectWire({-96, 320}, {-96, y[0]});  // q
    expectWire({-128, 64}, {-128, y[1]}); // z
    // z's gate track joins its feet at both stacks.
    expectWire({-128, y[1]}, {768 - 64 - 96, y[1]});
    expectWire({384 - 96, 64}, {384 - 96, y[2]}); // m at stack 1
    expectWire({384 - 96, y[2]}, {768 - 128, y[2]});
}

// Outputs are given as vertex and stack number. Their stubs mirror the gate tracks on the right
// side: stack 0 ends at 128, so the first stub is at 128 + 64 + 32 = 224 and the next at 256. Both
// nets share one output vertex here, as only the geometry is checked.
TEST_F(RoutingTest, OutputStubsLeaveToTheRightAndMakeNoAnchor) {
    stack(0, 1);
    stack(6, 1);
    const std::uint32_t out = im->addVertex({64, 320});
    im->outputs["a"] = {out, 0};
    im->outputs["b"] = {out, 0};
    // Marking the nets as driven is what keeps them from getting an anchor.
    im->driven_nets = {"a", "b"};
    gate(1, "a", 808, 64, 128);
    gate(1, "b", 808, 320, 384);
    im->routeGates();
    const float aY = gndY + 128;
    const float bY = gndY + 160;
    const float first = 128 + 64 + 32;
    const float second = first + 32;
    EXPECT_TRUE(cx->hasWireBetween(out, *vertexAt({first, 320})));
    expectWire({first, 320}, {first, aY});
    EXPECT_TRUE(cx->hasWireBetween(out, *vertexAt({second, 320})));
    expectWire({second, 320}, {second, bY});
    // The stub's foot is the leftmost point of the gate track.
    expectWire({first, aY}, {768 - 64 - 32, aY});
    expectWire({second, bY}, {768 - 64 - 64, bY});
    EXPECT_TRUE(im->anchors.empty());
}

// The foot is at (-96, 768). A head that differs in both coordinates needs a corner below the foot
// at the head's height, while one that shares x or y is reached by a single wire.
TEST_F(RoutingTest, GateTrackJoinsTheWiringTrackHeadByOneCorner) {
    struct Case {
        const char* name;
        core::Vec2 head;
        std::optional<core::Vec2> corner;
    };
    const float trackY = gndY + 128;
    const Case cases[] = {
        {"down, then across", {500, 1000}, core::Vec2{-96, 1000}},
        {"straight down", {-96, 1000}, std::nullopt},
        {"straight across", {500, trackY}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty drawing, or the vertices of the last one would spoil both the
        // counts and the lookups.
        reset();
        stack(0, 1);
        gate(0, "a", 40, 64, 128);
        const std::uint32_t head = im->addVertex(c.head);
        im->track_heads["a"] = head;
        const std::uint32_t before = cx->countVertices();
        im->routeGates();
        const std::uint32_t foot = *vertexAt({-96, trackY});
        if (c.corner) {
            // `before` already includes the pin and the head, so the three new vertices are
            // junction, foot and corner; without a corner there are two.
            EXPECT_EQ(cx->countVertices(), before + 3);
            expectWire({-96, trackY}, *c.corner);
            expectWire(*c.corner, c.head);
        } else {
            EXPECT_EQ(cx->countVertices(), before + 2);
            EXPECT_TRUE(cx->hasWireBetween(foot, head));
        }
    }
}

TEST_F(RoutingTest, AnchorsAreMadeOnlyForUndrivenNetsWithoutOne) {
    stack(0, 2);
    gate(0, "a", 40, 64, 128);
    gate(0, "b", 40, 320, 384);
    gate(0, "c", 40, 576, 640);
    im->driven_nets = {"b"};
    // Arbitrary values unlike anything the routing would compute for c, so a replaced anchor would
    // show.
    const Anchor kept{7, {1, 2}, 2};
    im->anchors["c"] = kept;
    im->routeGates();
    EXPECT_TRUE(im->anchors.count("a"));
    EXPECT_FALSE(im->anchors.count("b"));
    EXPECT_EQ(im->anchors.at("c").vertex, kept.vertex);
    EXPECT_EQ(im->anchors.at("c").position, kept.position);
}

// A NAND stack drawn as the placement lays it out, then routed: every gate reaches its own net only.
TEST_F(RoutingTest, RoutedNandJoinsEachGateNetAcrossBothParts) {
    definition.inputs = {"a", "b"};
    definition.outputs = {"y"};
    Transistor pa = nmos("pa", "a", "y", "vcc");
    Transistor pb = nmos("pb", "b", "y", "vcc");
    pa.kind = pb.kind = TransistorKind::pmos;
    definition.transistors = {nmos("nb", "b", "m", "gnd"), nmos("na", "a", "y", "m"), pa, pb};
    // Builds the importer again now that the definition is complete.
    reset();
    morl::netlist::NetworkOptions o;
    const auto gates = morl::netlist::analyzeGates(definition, o);
    ASSERT_EQ(gates.size(), 1u);
    const PullNetwork& up = gates[0].pullUp;
    const PullNetwork& down = gates[0].pullDown;

    // The pull-up has both gates side by side in one row, width 2, the pull-down one gate in each
    // of two rows, width 1. Both parts share the stack, so the larger counts.
    const std::uint32_t rowWidth = std::max(im->gateNetRowWidth(up), im->gateNetRowWidth(down));
    ASSERT_EQ(rowWidth, 2u);
    // Room for the routing lines in units of 128: two lines of 32 make 0.5.
    im->gate_track_rows = static_cast<float>(rowWidth) * 32 / 128;
    const BoxSize upSize = im->measurePart(up);
    const BoxSize downSize = im->measurePart(down);
    const float w = std::max(upSize.width, downSize.width);
    im->gate_extents.push_back({0, w / 2 * 128, w * 128});
    // The output lies one unit below the pull-up and one above the pull-down, whose top is set at
    // height + 2 further down.
    const float outputY = (upSize.height + 1) * 128;
    const std::uint32_t output = im->addVertex({w / 2 * 128, outputY});
    im->outputs["y"] = {output, 0};
    im->driven_nets.insert("y");

    // The side is switched to 0 and `points` is emptied before the pull-down is drawn, so each
    // part is drawn and has its buses joined separately.
    im->current_side = 1;
    const Terminals upEnds =
        im->drawSeriesParallel(im->nodesInDrawingOrder(up), up.root, 0, 0, w, upSize.height);
    im->joinBuses();
    im->wire(upEnds.bottom, output);
    im->current_side = 0;
    im->points.clear();
    const float downTop = upSize.height + 2;
    const Terminals downEnds =
        im->drawSeriesParallel(im->nodesInDrawingOrder(down), down.root, 0, downTop, w, downSize.height);
    im->joinBuses();
    im->wire(output, downEnds.top);
    // Replaces the fixture's fixed value with one taken from the real layout, one unit below the
    // pull-down. It must be set before `routeGates()`, which places the gate tracks from it.
    im->gnd_y = (downTop + downSize.height + 1) * 128;
    im->routeGates();

    auto gateOf = [&](const std::string& name) {
        // Takes the first connection as the gate pin. A missing transistor throws, so the test
        // fails instead of comparing a made-up vertex.
        for (const Component& c : cx->components)
            if (c.valid() && c.name == name) return c.connected.at(0);
        throw std::out_of_range(name);
    };
    auto netOf = [&](std::uint32_t v) {
        const Net net = cx->net(v, NetMerge::Separate);
        return std::set<std::uint32_t>(net.vertices.begin(), net.vertices.end());
    };
    // Starts at the pull-down gates and expects to arrive at the pull-up ones, which only the
    // routed wires connect. The negative checks catch crossings that were joined by mistake,
    // between a and b or with the output.
    const auto aNet = netOf(gateOf("na"));
    const auto bNet = netOf(gateOf("nb"));
    EXPECT_TRUE(aNet.count(gateOf("pa")));
    EXPECT_TRUE(bNet.count(gateOf("pb")));
    EXPECT_FALSE(aNet.count(gateOf("nb")));
    EXPECT_FALSE(aNet.count(output));
    EXPECT_FALSE(bNet.count(output));
    ASSERT_TRUE(im->anchors.count("a") && im->anchors.count("b"));
    EXPECT_TRUE(aNet.count(im->anchors.at("a").vertex));
    EXPECT_TRUE(bNet.count(im->anchors.at("b").vertex));
    EXPECT_FALSE(im->anchors.count("y"));
}

// Bad references must throw and not be skipped: first a vertex that does not exist, then stack 5
// when there is only stack 0.
TEST_F(RoutingTest, LookupsThatMustSucceedThrow) {
    stack(0, 1);
    gate(0, "a", 40, 64, 128);
    im->outputs["a"] = {InvalidIndex, 0};
    EXPECT_THROW(im->routeGates(), std::out_of_range) << "an output node that is not a vertex";

    // Starts afresh so that the second case does not depend on what the first call drew before it
    // threw.
    reset();
    stack(0, 1);
    gate(0, "a", 40, 64, 128);
    im->outputs["a"] = {0, 5};
    EXPECT_THROW(im->routeGates(), std::out_of_range) << "an output of a stack that does not exist";
}

} // namespace
} // namespace editor::detail
