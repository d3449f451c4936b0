// Refactoring power lines: selected ground and supply nets become one short rail per fed pin; what lies
// on a hidden or locked layer keeps its circuit.
#include "copy_check.h"
#include "drawing_fixture.h"
#include "nets_apart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using core::Vec2;
using editor::ComponentType;

// A selected Gnd at the right, joined by selected wire vertices to pin 1 of a selected Nmos (transfo 0)
// whose pin 1 lies at (100, 100).
struct PowerLineTest : editor::testing::DrawingTest {
    std::uint32_t nmos = 0, gnd = 0, w1 = 0, w2 = 0;
    PowerLineTest() {
        nmos = ctx.addComponent(ComponentType::Nmos, {68, 68}, 0, true);
        gnd = ctx.addComponent(ComponentType::Gnd, {300, 100}, 0, true);
        w1 = selectedAt({200, 100});
        w2 = selectedAt({250, 100});
        wire(pin(nmos, 1), w1);
        wire(w1, w2);
        wire(w2, pin(gnd, 0));
        ctx.selectComponents({nmos, gnd}, true);
    }
    std::uint32_t selectedAt(Vec2 p) {
        const std::uint32_t v = vertexAt(p);
        ctx.vertices[v].selected = true;
        return v;
    }
    // The valid components of a type, in index order.
    std::vector<std::uint32_t> ofType(ComponentType t) const {
        std::vector<std::uint32_t> out;
        for (const auto& c : ctx.components) {
            if (c.valid() && c.type == t) out.push_back(c._index);
        }
        return out;
    }
    // The Gnd of the fixture is still there (a new rail may take its slot).
    bool oldGndStays() const {
        const auto& c = ctx.components[gnd];
        return c.valid() && c.type == ComponentType::Gnd && c.pos == Vec2(300, 100);
    }
    // The wire vertices' far ends seen from a pin.
    std::vector<Vec2> wiredTo(std::uint32_t v) const {
        std::vector<Vec2> out;
        for (const auto& r : ctx.vertices[v].connected) {
            if (r.type != ComponentType::Wire) continue;
            const auto& s = ctx.segments[r.index];
            out.push_back(ctx.vertices[s.a == v ? s.b : s.a].pos);
        }
        return out;
    }
};

TEST_F(PowerLineTest, ANetBecomesARailNextToThePin) {
    const std::uint32_t p1 = pin(nmos, 1);
    ASSERT_EQ(ctx.vertices[p1].pos, Vec2(100, 100));
    ctx.refactorGndLines();
    EXPECT_EQ(ctx.countVertices(), 4u) << "the Nmos's pins and the new rail's";
    EXPECT_EQ(ctx.countSegments(), 1u);
    EXPECT_TRUE(ctx.components[nmos].valid());

    const auto rails = ofType(ComponentType::Gnd);
    ASSERT_EQ(rails.size(), 1u);
    const auto& rail = ctx.components[rails[0]];
    EXPECT_EQ(rail.pos, Vec2(100, 148));
    EXPECT_EQ(rail.transfo, 3);
    EXPECT_FALSE(rail.selected);
    EXPECT_EQ(rail.layer, 0u);
    const std::uint32_t railPin = rail.connected.at(0);
    EXPECT_EQ(ctx.vertices[railPin].pos, Vec2(100, 116));
    ASSERT_EQ(refs(p1).size(), 2u);
    const auto& s = ctx.segments[refs(p1)[1].index];
    EXPECT_EQ(s.a, railPin);
    EXPECT_EQ(s.b, p1);
    EXPECT_EQ(wiredTo(railPin), (std::vector<Vec2>{{100, 100}}));
}

// Where the new rail's pin or its wire would lie on another net's point or wire, the rail stands
// further out or beside, still wired to the pin it feeds.
struct ObstacleCase {
    const char* what;
    Vec2 from, to; // another net's wire; equal ends: a lone point
};

struct NewRailApart : PowerLineTest, ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(NewRailApart, KeepsOffOtherNets) {
    const ObstacleCase& c = GetParam();
    if (c.from == c.to) {
        vertexAt(c.from);
    } else {
        wire(vertexAt(c.from), vertexAt(c.to));
    }
    ASSERT_EQ(netsapart::firstClash(ctx), "");
    const std::uint32_t p1 = pin(nmos, 1);
    ctx.refactorGndLines();
    EXPECT_EQ(netsapart::firstClash(ctx), "");
    const auto rails = ofType(ComponentType::Gnd);
    ASSERT_EQ(rails.size(), 1u);
    const auto& rail = ctx.components[rails[0]];
    EXPECT_NE(rail.pos, Vec2(100, 148)) << "the rule's place is taken";
    const std::uint32_t railPin = rail.connected.at(0);
    EXPECT_EQ(wiredTo(railPin), (std::vector<Vec2>{{100, 100}}));
    EXPECT_EQ(wiredTo(p1), (std::vector<Vec2>{ctx.vertices[railPin].pos}));
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, NewRailApart,
    ::testing::Values(ObstacleCase{"a wire across the rail's pin", {60, 116}, {140, 116}},
                      ObstacleCase{"a point on the rail's wire", {100, 108}, {100, 108}},
                      ObstacleCase{"a wire along the rail's wire", {100, 104}, {100, 140}}));

TEST_F(PowerLineTest, OnlySelectedPinsGetRailsAndUnselectedVerticesStay) {
    // The net also passes an unselected wire vertex to a second, unselected, Nmos gate, a selected
    // pull-down turned once, a selected Vcc and a selected Pmos whose pin 2 it feeds.
    const std::uint32_t middle = vertexAt({250, 200});
    const std::uint32_t other = ctx.addComponent(ComponentType::Nmos, {400, 200}, 0, true);
    const std::uint32_t pull = ctx.addComponent(ComponentType::GndR, {250, 300}, 1, true);
    const std::uint32_t vcc = ctx.addComponent(ComponentType::Vcc, {150, 200}, 0, true);
    const std::uint32_t pmos = ctx.addComponent(ComponentType::Pmos, {400, 400}, 1, true);
    const std::uint32_t stays = vertexAt({250, 250});
    wire(w2, middle);
    wire(middle, pin(other, 0));
    const std::uint32_t kept = wire(middle, stays);
    wire(stays, pin(pull, 0));
    wire(middle, pin(vcc, 0));
    wire(middle, pin(pmos, 2));
    ctx.selectComponents({pull, vcc, pmos}, true);

    ctx.refactorGndLines();
    EXPECT_TRUE(ctx.vertices[middle].valid());
    EXPECT_TRUE(ctx.segments[kept].valid()) << "between two unselected vertices";
    EXPECT_EQ(wiredTo(pin(other, 0)), (std::vector<Vec2>{{250, 200}}))
        << "unselected: no rail, its wire stays";
    EXPECT_TRUE(ctx.components[vcc].valid());

    std::vector<std::pair<Vec2, int>> rails;
    for (std::uint32_t r : ofType(ComponentType::Gnd))
        rails.emplace_back(ctx.components[r].pos, ctx.components[r].transfo);
    const Vec2 pullPin = ctx.vertices[pin(pull, 0)].pos;
    const Vec2 pmosPin = ctx.vertices[pin(pmos, 2)].pos;
    // Pin 1 of the Nmos (direction 3, down), the pull-down ((1 + 2) & 3 = 3), the Pmos pin 2
    // ((1 + 1) & 3 = 2, right); no rail for the Vcc or the unselected Nmos.
    const std::vector<std::pair<Vec2, int>> expected{
        {{100, 148}, 3}, {pullPin + Vec2(0, 48), 3}, {pmosPin + Vec2(48, 0), 2}};
    EXPECT_EQ(rails.size(), expected.size());
    for (const auto& e : expected) {
        EXPECT_NE(std::find(rails.begin(), rails.end(), e), rails.end()) << e.first.x << "," << e.first.y;
    }
}

// The net goes on from the Gnd over a locked wire to a vertex left selected from before its layer was
// locked, and from there over a hidden wire to pin 1 of a second selected Nmos: both wires stay, with
// the Gnd's old point and that vertex, and both transistors get their rails.
TEST_F(PowerLineTest, WiresOnHiddenOrLockedLayersStayWithTheirPoints) {
    const std::uint32_t second = ctx.addComponent(ComponentType::Nmos, {68, 268}, 0, true);
    ctx.selectComponents({second}, true);
    const std::uint32_t gndPoint = pin(gnd, 0);
    const std::uint32_t between = selectedAt({300, 200});
    const std::uint32_t lockedWire = wire(gndPoint, between, locked);
    const std::uint32_t hiddenWire = wire(between, pin(second, 1), hidden);
    const editor::Segment lockedBefore = ctx.segments[lockedWire];
    const editor::Segment hiddenBefore = ctx.segments[hiddenWire];

    const Vec2 w1At = ctx.vertices[w1].pos;
    const Vec2 w2At = ctx.vertices[w2].pos;

    ctx.refactorGndLines();
    for (const auto& v : ctx.vertices) {
        EXPECT_FALSE(v.valid() && (v.pos == w1At || v.pos == w2At)) << "the editable line goes";
    }
    EXPECT_TRUE(ctx.segments[lockedWire] == lockedBefore && ctx.segments[lockedWire].valid());
    EXPECT_TRUE(ctx.segments[hiddenWire] == hiddenBefore && ctx.segments[hiddenWire].valid());
    for (const std::uint32_t v : {gndPoint, between}) {
        ASSERT_TRUE(ctx.vertices[v].valid()) << v;
        EXPECT_FALSE(ctx.vertices[v].component()) << v;
    }
    // The old Gnd goes; each transistor gets its own.
    std::vector<Vec2> rails;
    for (const std::uint32_t r : ofType(ComponentType::Gnd)) rails.push_back(ctx.components[r].pos);
    EXPECT_EQ(rails.size(), 2u);
    for (const std::uint32_t t : {nmos, second}) {
        const Vec2 at = ctx.vertices[pin(t, 1)].pos + Vec2(0, 48);
        EXPECT_NE(std::find(rails.begin(), rails.end(), at), rails.end()) << "Nmos " << t;
    }
}

// Components on hidden or locked layers that the line reaches keep their ground: a transistor whose
// pin shares the old Gnd's point, and one whose pin a script marked as a selected wire vertex, each get
// a rail of their own, and a Gnd there stays.
TEST_F(PowerLineTest, ComponentsOnHiddenOrLockedLayersKeepTheirRails) {
    const std::uint32_t onPoint = ctx.addComponent(ComponentType::Nmos, {300, 300}, 1, true);
    copycheck::putPinOn(ctx, onPoint, 1, pin(gnd, 0));
    const std::uint32_t marked = ctx.addComponent(ComponentType::Pmos, {200, 300}, 0, true);
    wire(pin(marked, 2), w1);
    ctx.vertices[pin(marked, 2)].selected = true;
    const std::uint32_t fixedGnd = ctx.addComponent(ComponentType::Gnd, {250, 300}, 0, true);
    wire(pin(fixedGnd, 0), w2);
    ctx.selectComponents({onPoint, fixedGnd}, true); // before their layers changed
    ctx.components[onPoint].layer = locked;
    ctx.components[marked].layer = hidden;
    ctx.components[fixedGnd].layer = locked;
    const editor::Component before[] = {ctx.components[onPoint], ctx.components[marked],
                                        ctx.components[fixedGnd]};

    ctx.refactorGndLines();
    EXPECT_FALSE(oldGndStays());
    EXPECT_FALSE(ctx.vertices[w1].valid() && ctx.vertices[w1].pos == Vec2(200, 100));
    const editor::Component after[] = {ctx.components[onPoint], ctx.components[marked],
                                       ctx.components[fixedGnd]};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(after[i].valid() && after[i] == before[i] && after[i].pos == before[i].pos) << i;
    }
    // Each fed pin's one wire leads to a new Gnd's pin; the Gnd on the layer is left alone.
    const auto newRailWired = [&](std::uint32_t v) {
        for (const auto& r : ctx.vertices[v].connected) {
            if (r.type != ComponentType::Wire) continue;
            const auto& s = ctx.segments[r.index];
            for (const auto& far : ctx.vertices[s.a == v ? s.b : s.a].connected)
                if (far.type == ComponentType::Gnd && far.index != fixedGnd) return true;
        }
        return false;
    };
    for (const std::uint32_t v : {pin(nmos, 1), pin(onPoint, 1), pin(marked, 2)}) {
        EXPECT_TRUE(newRailWired(v)) << "vertex " << v;
    }
    EXPECT_EQ(ofType(ComponentType::Gnd).size(), 4u);
}

// A line shorted to a Vcc is left whole while a component on a hidden or locked layer lies on it: the
// short is what that component's circuit is. Without one the Vcc stays and loses the line.
TEST_F(PowerLineTest, AShortedLineHoldingAFixedComponentStaysWhole) {
    const std::uint32_t vcc = ctx.addComponent(ComponentType::Vcc, {250, 300}, 0, true);
    wire(pin(vcc, 0), w2);
    const std::uint32_t fixed = ctx.addComponent(ComponentType::Nmos, {200, 300}, 0, true);
    wire(pin(fixed, 2), w1);
    ctx.selectComponents({vcc}, true);
    for (const std::uint32_t layer : {locked, hidden, open}) {
        SCOPED_TRACE(layer);
        ctx.components[fixed].layer = layer;
        const auto segments = ctx.countSegments();
        const auto components = ctx.countComponents();
        ctx.refactorGndLines();
        if (layer != open) {
            EXPECT_EQ(ctx.countSegments(), segments);
            EXPECT_EQ(ctx.countComponents(), components);
            EXPECT_TRUE(oldGndStays() && ctx.vertices[w1].valid() && ctx.vertices[w2].valid());
            continue;
        }
        EXPECT_FALSE(oldGndStays());
        EXPECT_TRUE(ctx.components[vcc].valid());
        EXPECT_EQ(refs(pin(vcc, 0)).size(), 1u) << "no wire left at the Vcc";
        EXPECT_EQ(ofType(ComponentType::Gnd).size(), 1u) << "the selected Nmos's rail alone";
    }
}

// A selected transistor whose pin lies on the selected Gnd's own point keeps its ground whichever of
// the two the point lists first: the Gnd goes, the transistor gets a rail of its own.
TEST_F(PowerLineTest, APinOnTheRailsOwnPointKeepsItsGround) {
    ctx.selectComponents({nmos, gnd}, false);
    float y = 1000;
    for (const bool railFirst : {true, false}) {
        SCOPED_TRACE(railFirst ? "the Gnd listed first" : "the Nmos listed first");
        y += 1000;
        const std::uint32_t rail = ctx.addComponent(ComponentType::Gnd, {300, y}, 0, true);
        const std::uint32_t onPoint = ctx.addComponent(ComponentType::Nmos, {300, y + 200}, 1, true);
        copycheck::putPinOn(ctx, onPoint, 1, pin(rail, 0));
        auto& listed = ctx.vertices[pin(rail, 0)].connected;
        ASSERT_EQ(listed.size(), 2u);
        if ((listed[0].type == ComponentType::Gnd) != railFirst) std::swap(listed[0], listed[1]);
        ctx.selectComponents({rail, onPoint}, true);

        ctx.refactorGndLines();
        const std::uint32_t p = pin(onPoint, 1);
        bool grounded = false;
        for (const auto& r : refs(p)) {
            if (r.type == ComponentType::Gnd) grounded = true;
            if (r.type != ComponentType::Wire) continue;
            const auto& s = ctx.segments[r.index];
            for (const auto& far : refs(s.a == p ? s.b : s.a))
                grounded = grounded || far.type == ComponentType::Gnd;
        }
        EXPECT_TRUE(grounded);
        ctx.selectComponents({onPoint}, false);
    }
}

TEST_F(PowerLineTest, NothingChangesWithoutASelectedEditableRailOfTheKind) {
    const auto snapshot = [&] {
        return std::make_tuple(ctx.countVertices(), ctx.countSegments(), ctx.countComponents(), ctx.revision);
    };
    const auto before = snapshot();
    ctx.refactorVccLines();
    EXPECT_EQ(snapshot(), before) << "only a Gnd is selected";
    ctx.components[gnd].layer = locked;
    ctx.refactorGndLines();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PowerLineTest, ARailKindWithoutPinsIsRefusedBeforeAnyChange) {
    const std::uint32_t g = ctx.addComponent(ComponentType::Group, {0, 400}, 0, false);
    ctx.components[g].connected = {w1};
    ctx.vertices[w1].connected.push_back({g, ComponentType::Group});
    ctx.selectComponent(ctx.components[g], true);
    const auto segments = ctx.countSegments();
    EXPECT_THROW(ctx.refactorPowerLines(ComponentType::Group), std::out_of_range);
    EXPECT_EQ(ctx.countSegments(), segments);
    EXPECT_TRUE(ctx.components[gnd].valid());
}

} // namespace
