// The netlist Importer's drawing primitives, pin hookups, port collection and finishing steps.
#include "netlist_importer.h"

#include "importer_fixture.h"
#include "nets_apart.h"

#include "editor/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace editor::detail {
namespace {

using morl::netlist::Definition;
using morl::netlist::Instance;

// The tests call the importer's steps one at a time and then look at the context itself, so that
// they check the drawing and not just the importer's own lists.
class ImporterTest : public importfix::ImporterTest {
protected:
    std::uint32_t liveSegments() const { return ctx.countSegments(); }

    // The index of the segment joining a and b, or InvalidIndex.
    std::uint32_t segmentBetween(std::uint32_t a, std::uint32_t b) const {
        // A wire may be stored in either direction, so both orders of the ends are compared.
        for (const Segment& s : ctx.segments)
            if (s.valid() && ((s.a == a && s.b == b) || (s.a == b && s.b == a))) return s._index;
        return InvalidIndex;
    }
};

// ---- primitives ----------------------------------------------------------------------------------------

TEST_F(ImporterTest, WireJoinsEachPairOnce) {
    auto im = importer();
    const std::uint32_t a = im->addVertex({0, 0});
    const std::uint32_t b = im->addVertex({64, 0});
    im->wire(a, b);
    im->wire(b, a);
    im->wire(a, b);
    EXPECT_EQ(liveSegments(), 1u);
    EXPECT_NE(segmentBetween(a, b), InvalidIndex);
    // The pair is kept with the smaller index first, which is how wire(b, a) is recognised as the
    // wire already drawn by wire(a, b).
    EXPECT_EQ(im->wired.size(), 1u);
    EXPECT_EQ(*im->wired.begin(), std::make_pair(std::min(a, b), std::max(a, b)));

    // A wire from a vertex to itself or to a missing vertex is dropped without an error, so
    // callers may pass on an InvalidIndex.
    im->wire(a, a);
    im->wire(a, InvalidIndex);
    im->wire(InvalidIndex, b);
    EXPECT_EQ(liveSegments(), 1u);
    EXPECT_TRUE(ctx.vertices[a].connected.size() == 1);
}

TEST_F(ImporterTest, ConnectLPlacesTheCornerByTheFlag) {
    struct Case {
        const char* name;
        core::Vec2 from;
        core::Vec2 to;
        // Horizontal first puts the corner at the x of the target and the y of the start; vertical
        // first swaps the two. From (128, 96) to (-32, 16) that gives (-32, 96) or (128, 16).
        bool horizontalFirst;
        // False where the ends share a coordinate: one straight wire is enough and the flag has no
        // effect.
        bool corner;
        core::Vec2 cornerAt;
    };
    const Case cases[] = {
        {"one horizontal line", {0, 32}, {256, 32}, true, false, {}},
        {"one horizontal line, vertical first", {0, 32}, {256, 32}, false, false, {}},
        {"one vertical line", {64, 0}, {64, -96}, true, false, {}},
        {"one vertical line, vertical first", {64, 0}, {64, -96}, false, false, {}},
        {"horizontal first", {0, 0}, {128, 96}, true, true, {128, 0}},
        {"vertical first", {0, 0}, {128, 96}, false, true, {0, 96}},
        {"up and left, horizontal first", {128, 96}, {-32, 16}, true, true, {-32, 96}},
        {"up and left, vertical first", {128, 96}, {-32, 16}, false, true, {128, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto im = importer();
        const std::uint32_t from = im->addVertex(c.from);
        const std::uint32_t to = im->addVertex(c.to);
        // The cases draw into the same context, so the counts are compared with those taken just
        // before the call.
        const std::uint32_t vertices = ctx.countVertices();
        const std::uint32_t segments = ctx.countSegments();
        im->connectL(from, to, c.horizontalFirst);
        if (!c.corner) {
            EXPECT_EQ(ctx.countVertices(), vertices);
            EXPECT_EQ(ctx.countSegments(), segments + 1);
            EXPECT_TRUE(ctx.hasWireBetween(from, to));
            continue;
        }
        ASSERT_EQ(ctx.countVertices(), vertices + 1);
        EXPECT_EQ(ctx.countSegments(), segments + 2);
        // The corner is the vertex the importer added last, so it stands at the end of its list.
        const std::uint32_t corner = im->vertices.back();
        EXPECT_EQ(ctx.vertices[corner].pos, c.cornerAt);
        EXPECT_TRUE(ctx.hasWireBetween(from, corner));
        EXPECT_TRUE(ctx.hasWireBetween(corner, to));
        EXPECT_FALSE(ctx.hasWireBetween(from, to));
    }
}

TEST_F(ImporterTest, ConnectLIgnoresMissingAndEqualEnds) {
    auto im = importer();
    const std::uint32_t a = im->addVertex({0, 0});
    const std::uint32_t b = im->addVertex({128, 96});
    // Joining a vertex to itself must not leave a corner behind either, hence the check of the
    // vertex count below.
    im->connectL(a, a, true);
    im->connectL(InvalidIndex, b, true);
    im->connectL(a, InvalidIndex, false);
    EXPECT_EQ(ctx.countVertices(), 2u);
    EXPECT_EQ(liveSegments(), 0u);
}

TEST_F(ImporterTest, TieToRailPutsTheSymbolOneRailOffsetAway) {
    auto im = importer();
    const std::uint32_t v = im->addVertex({160, 320});
    for (const bool supply : {true, false}) {
        SCOPED_TRACE(supply ? "supply" : "ground");
        // This only notes the symbol; hangAll places it, when the other wires are known and can be
        // avoided.
        im->tieToRail(v, supply);
        // In the second round the supply symbol of the first is already there, so the count stays
        // at 1 until hangAll runs.
        EXPECT_EQ(ctx.countComponents(), supply ? 0u : 1u) << "hung once everything else is drawn";
        im->hangAll();
        const Component& rail = ctx.components.at(im->components.back());
        EXPECT_EQ(rail.type, supply ? ComponentType::Vcc : ComponentType::Gnd);
        EXPECT_EQ(rail.transfo, supply ? 1 : 3);
        const std::uint32_t pin = rail.connected.at(0);
        // y grows downwards: the supply symbol hangs above the vertex at 224 and the ground symbol
        // below it at 416.
        EXPECT_EQ(ctx.vertices[pin].pos, (core::Vec2{160, supply ? 320.0f - 96 : 320.0f + 96}));
        EXPECT_TRUE(ctx.hasWireBetween(pin, v));
    }
    EXPECT_EQ(liveSegments(), 2u);

    const std::uint32_t before = ctx.countComponents();
    // A missing vertex leaves nothing to hang, so the following hangAll adds no component.
    im->tieToRail(InvalidIndex, true);
    im->hangAll();
    EXPECT_EQ(ctx.countComponents(), before);

    // A second importer with another offset shows that the distance comes from the options: 320 -
    // 40 = 280. Its vertex lies at x 480, away from the first drawing.
    options.rail_offset = 40;
    auto other = importer();
    other->tieToRail(other->addVertex({480, 320}), true);
    other->hangAll();
    EXPECT_EQ(ctx.vertices[ctx.components[other->components.back()].connected[0]].pos,
              (core::Vec2{480, 280}));
}

TEST_F(ImporterTest, ARailSymbolOrPullHangsWhereItsWireTouchesNoOtherNet) {
    // Another net's wire runs where the symbol would go, or through its way there.
    struct Case {
        const char* what;
        core::Vec2 a, b; // the other net's wire
        ComponentType type;
        // The usual place is 96 above or below the vertex at (160, 320). In the second case the
        // level wire covers x 100 to 220 at that height, so stepping aside by 16 does not help and
        // the symbol goes 96 to the left, to (64, 320).
        core::Vec2 pin; // where the symbol's pin lands
        // The step aside is 16, half the track spacing of 32, so the pin lands at x 144 instead of
        // 160.
        bool bent;      // its wire leaves from half a track spacing beside the vertex
    } cases[] = {
        {"nothing in the way", {0, 0}, {0, 32}, ComponentType::Gnd, {160, 416}, false},
        {"a level wire through the usual pin and beside it",
         {100, 416},
         {220, 416},
         ComponentType::Gnd,
         {64, 320},
         false},
        {"a vertex on the way up", {160, 260}, {300, 260}, ComponentType::VccR, {144, 224}, true},
        {"an upright wire along the way down", {160, 350}, {160, 500}, ComponentType::GndR, {144, 416}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh document for each case, or the wires and symbols of the earlier ones would stand
        // in the way as well.
        doc = base.open();
        Context& target = *doc->current;
        Importer im(target, definition, options, nullptr);
        const std::uint32_t v = im.addVertex({160, 320});
        // The other net has to be drawn before hangAll, which chooses the place by what is already
        // there.
        const std::uint32_t a = im.addVertex(c.a);
        im.wire(a, im.addVertex(c.b));
        im.hang(v, c.type);
        im.hangAll();
        const Component& symbol = target.components.at(im.components.back());
        EXPECT_EQ(symbol.type, c.type);
        const std::uint32_t pin = symbol.connected.at(0);
        EXPECT_EQ(target.vertices[pin].pos, c.pin);
        // A bent way has a vertex between the pin and v, so the two are not joined directly.
        EXPECT_EQ(target.hasWireBetween(pin, v), !c.bent);
        // The expected places could still hide a touching wire elsewhere, so the whole context is
        // searched for two nets that meet.
        EXPECT_EQ(netsapart::firstClash(target), "");
    }
}

TEST_F(ImporterTest, AddComponentPutsPinZeroExactlyOnThePoint) {
    auto im = importer();
    const ComponentType types[] = {ComponentType::Nmos,   ComponentType::Pmos, ComponentType::Input,
                                   ComponentType::Output, ComponentType::IO,   ComponentType::Vcc,
                                   ComponentType::Gnd,    ComponentType::VccR, ComponentType::GndR};
    // Points whose differences to a pin offset do not round back exactly.
    const core::Vec2 points[] = {{0, 0}, {100.1f, -33.3f}, {1e6f + 0.5f, 0.7f}};
    for (const ComponentType type : types) {
        // Steps of three give orientations 0, 3 and 6, a sample of the eight.
        for (std::uint8_t orientation = 0; orientation < 8; orientation += 3) {
            for (const core::Vec2 p : points) {
                SCOPED_TRACE(componentTypeName(type) + " orientation " + std::to_string(orientation) +
                             " at " + std::to_string(p.x) + "," + std::to_string(p.y));
                const std::uint32_t pin = im->addComponent(type, orientation, p);
                const std::uint32_t c = im->components.back();
                const Component& component = ctx.components.at(c);
                EXPECT_EQ(component.type, type);
                EXPECT_EQ(component.transfo, orientation);
                ASSERT_FALSE(component.connected.empty());
                EXPECT_EQ(component.connected[0], pin);
                // Compared exactly, without a tolerance: wires are joined to this point, and a
                // rounding error would leave them slightly skewed.
                EXPECT_EQ(ctx.vertices[pin].pos, p);
                // The other pins keep their offsets from pin 0 (to rounding).
                for (std::size_t k = 1; k < component.connected.size(); ++k) {
                    const core::Vec2 d = ctx.vertices[component.connected[k]].pos - component.pos;
                    EXPECT_LE(std::abs(d.x), 4 * doc->unit) << k;
                    EXPECT_LE(std::abs(d.y), 4 * doc->unit) << k;
                }
            }
        }
    }
    // A transistor's gate is not its placement point: the component moved.
    const std::uint32_t gate = im->addComponent(ComponentType::Nmos, 0, {512, 512});
    EXPECT_NE(ctx.components[im->components.back()].pos, ctx.vertices[gate].pos);
}

TEST_F(ImporterTest, AddComponentOfATypeWithoutPinsIsARangeError) {
    auto im = importer();
    // The call needs pin 0 to place the component by, and a Group has none to look up.
    EXPECT_THROW(im->addComponent(ComponentType::Group, 0, {0, 0}), std::out_of_range);
}

TEST_F(ImporterTest, BoundsCoverEveryPlacedPoint) {
    auto im = importer();
    // The flag tells an empty drawing from one whose points lie at the origin; without a point the
    // result reports zero for both corners.
    EXPECT_FALSE(im->bounds_valid);
    NetlistImportResult nothing = im->takeResult();
    EXPECT_EQ(nothing.bounds_min, (core::Vec2{0, 0}));
    EXPECT_EQ(nothing.bounds_max, (core::Vec2{0, 0}));

    auto positive = importer();
    // Corners that started at zero and merely grew would give a minimum of (0, 0) here instead of
    // (50, 60).
    positive->addVertex({50, 60});
    EXPECT_EQ(positive->bounds_min, (core::Vec2{50, 60})) << "the first point sets both corners";
    EXPECT_EQ(positive->bounds_max, (core::Vec2{50, 60}));
    positive->addVertex({20, 90});
    // After (20, 90) and (70, -10) the minimum takes x from one point and y from the other, and so
    // does the maximum.
    positive->extendBounds({70, -10});
    EXPECT_EQ(positive->bounds_min, (core::Vec2{20, -10}));
    EXPECT_EQ(positive->bounds_max, (core::Vec2{70, 90}));

    // A component's pins and its placement point count, also where they lie after the move.
    auto parts = importer();
    // Pin 0 lands on (1000, 1000) while the other pins and the placement point lie around it, so
    // covering the requested point alone would not be enough.
    parts->addComponent(ComponentType::Nmos, 0, {1000, 1000});
    const Component& n = ctx.components[parts->components.back()];
    for (const std::uint32_t v : n.connected) {
        const core::Vec2 p = ctx.vertices[v].pos;
        EXPECT_TRUE(p.x >= parts->bounds_min.x && p.x <= parts->bounds_max.x && p.y >= parts->bounds_min.y &&
                    p.y <= parts->bounds_max.y);
    }
    EXPECT_TRUE(n.pos.x >= parts->bounds_min.x && n.pos.x <= parts->bounds_max.x);
}

TEST_F(ImporterTest, MovePinToMovesTheComponentWithAllItsPins) {
    auto im = importer();
    const std::uint32_t c = ctx.addComponent(ComponentType::Nmos, {0, 0}, 0, false);
    // A copy, because the moves below change the component and the old position is still needed
    // for comparison.
    const Component before = ctx.components[c];
    std::vector<core::Vec2> pins;
    for (const std::uint32_t v : before.connected) pins.push_back(ctx.vertices[v].pos);

    // With the flag set just the x of the target counts; the 999 must have no effect.
    im->movePinTo(c, 1, true, {300, 999});
    const core::Vec2 d{300 - pins[1].x, 0};
    EXPECT_EQ(ctx.vertices[before.connected[1]].pos, (core::Vec2{300, pins[1].y}))
        << "horizontal only keeps y";
    // The component and its other pins shift by the same d, so its shape is kept.
    EXPECT_EQ(ctx.components[c].pos, before.pos + d);
    EXPECT_EQ(ctx.vertices[before.connected[0]].pos, pins[0] + d);
    EXPECT_EQ(ctx.vertices[before.connected[2]].pos, pins[2] + d);

    im->movePinTo(c, 2, false, {-64, 64});
    EXPECT_EQ(ctx.vertices[before.connected[2]].pos, (core::Vec2{-64, 64}));

    // The revision must not change in calls that move nothing, since a change would mark the
    // context as edited.
    const std::uint64_t revision = ctx.revision;
    const core::Vec2 kept = ctx.components[c].pos;
    // An Nmos has pins 0 to 2, so pin 3 is passed over quietly, whereas a component index past the
    // end, below, throws.
    im->movePinTo(c, 3, false, {5, 5});                               // no such pin
    im->movePinTo(c, 2, false, {-64, 64});                            // already there
    im->movePinTo(c, 2, true, ctx.vertices[before.connected[2]].pos); // nothing along x
    EXPECT_EQ(ctx.components[c].pos, kept);
    EXPECT_EQ(ctx.revision, revision);
    EXPECT_THROW(im->movePinTo(static_cast<std::uint32_t>(ctx.components.size()), 0, false, {}),
                 std::out_of_range);
}

TEST_F(ImporterTest, LessComparesOneCoordinate) {
    auto im = importer();
    const std::uint32_t a = im->addVertex({0, 100});
    const std::uint32_t b = im->addVertex({10, 50});
    const std::uint32_t c = im->addVertex({0, 50});
    EXPECT_TRUE(im->lessX(a, b));
    EXPECT_FALSE(im->lessX(b, a));
    // a and c share x 0, so neither is less than the other although their y differ.
    EXPECT_FALSE(im->lessX(a, c));
    EXPECT_FALSE(im->lessX(c, a));
    EXPECT_TRUE(im->lessY(b, a));
    EXPECT_FALSE(im->lessY(b, c));
    // Equal coordinates keep their order in a stable sort.
    std::vector<std::uint32_t> order{a, b, c};
    // The y values are 100, 50 and 50: b and c tie and stay in their given order, and a moves to
    // the end.
    std::stable_sort(order.begin(), order.end(), [&](auto l, auto r) { return im->lessY(l, r); });
    EXPECT_EQ(order, (std::vector<std::uint32_t>{b, c, a}));
}

// ---- port markers --------------------------------------------------------------------------------------

TEST_F(ImporterTest, CollectPortFindsAnchorsOutputsAndTrackHeads) {
    auto im = importer();
    const std::uint32_t out = im->addVertex({320, 320});
    const std::uint32_t head = im->addVertex({32, 800});
    const std::uint32_t anchored = im->addVertex({0, 0});
    im->outputs["y"] = {out, 0};
    im->track_heads["t"] = head;
    // "y" now has both a stack output and a track head, so the marker shows which of them is
    // looked up first.
    im->track_heads["y"] = head; // the stack output wins
    // An anchor brings its own vertex, marker position and orientation, which are taken over as
    // they are.
    im->anchors["a"] = {anchored, {-128, 0}, 0};

    PortCollection ports;
    im->collectPort("a", ComponentType::Input, ports);
    im->collectPort("t", ComponentType::Input, ports);
    im->collectPort("y", ComponentType::Output, ports);
    // The name is in the seen set by now, so this fourth call adds a warning in place of a marker.
    im->collectPort("t", ComponentType::IO, ports); // already collected as an input
    ASSERT_EQ(ports.markers.size(), 3u);
    EXPECT_EQ(im->warnings,
              (std::vector<std::string>{"port 't' is declared more than once; it is drawn once"}));

    const PortMarker& a = ports.markers[0];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.type, ComponentType::Input);
    EXPECT_EQ(a.vertex, anchored);
    EXPECT_EQ(a.position, (core::Vec2{-128, 0}));
    EXPECT_EQ(a.orientation, 0);

    const PortMarker& t = ports.markers[1];
    EXPECT_EQ(t.vertex, head);
    // A port found by its track head is marked one pitch to the left of it: from (32, 800) to
    // (-96, 800).
    EXPECT_EQ(t.position, (core::Vec2{32 - 128, 800}));
    EXPECT_EQ(t.orientation, 0);

    const PortMarker& y = ports.markers[2];
    EXPECT_EQ(y.type, ComponentType::Output);
    EXPECT_EQ(y.vertex, out);
    // An output is marked one pitch to the right of its vertex, at (448, 320), and turned the
    // other way with orientation 2.
    EXPECT_EQ(y.position, (core::Vec2{320 + 128, 320}));
    EXPECT_EQ(y.orientation, 2);
    EXPECT_EQ(ports.seen, (std::set<std::string>{"a", "t", "y"}));
}

TEST_F(ImporterTest, CollectPortSkipsSwitchedOffKinds) {
    // A declared input keeps its marker on a net that something also drives: only the marker makes it
    // an input of the drawing.
    struct Case {
        const char* name;
        std::string port;
        ComponentType type;
        bool place_inputs;
        bool place_outputs;
        bool marker;
    };
    const Case cases[] = {
        {"ground rail in another case", "GnD", ComponentType::Input, true, true, true},
        {"supply rail as an output", "VCC", ComponentType::Output, true, true, true},
        {"empty name", "", ComponentType::IO, true, true, false},
        {"input on a driven net", "d", ComponentType::Input, true, true, true},
        {"driven net as an output", "d", ComponentType::Output, true, true, true},
        {"input without place_inputs", "n", ComponentType::Input, false, true, false},
        {"output without place_outputs", "n", ComponentType::Output, true, false, false},
        {"io without place_outputs", "n", ComponentType::IO, true, false, false},
        {"io with place_outputs only", "n", ComponentType::IO, false, true, true},
        {"undriven input", "n", ComponentType::Input, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.place_inputs = c.place_inputs;
        options.place_outputs = c.place_outputs;
        auto im = importer();
        const std::uint32_t v = im->addVertex({0, 0});
        // The four nets all have a track head, so a marker that stays away is due to the option or
        // the empty name and not to a missing connection.
        for (const char* net : {"gnd", "vcc", "d", "n"}) im->track_heads[net] = v;
        im->driven_nets.insert("d");
        PortCollection ports;
        im->collectPort(c.port, c.type, ports);
        EXPECT_EQ(ports.markers.size(), c.marker ? 1u : 0u);
        // The set holds the name as it was declared, so "GnD" is found under that spelling
        // although the track head is called "gnd".
        EXPECT_EQ(ports.seen.count(c.port), c.marker ? 1u : 0u);
        // A switched-off kind is passed over silently, and a rail in another case still finds its
        // net; otherwise it would be reported as unconnected.
        EXPECT_TRUE(im->warnings.empty());
    }
}

TEST_F(ImporterTest, CollectPortMarksAnUnconnectedPortAlone) {
    // Still a port, so that an instance binds as many nets as its cell declares: a marker on a vertex of
    // its own below the drawing, one warning.
    auto im = importer();
    // These two vertices give the drawing a lower edge at y 512 and a left edge at x 0. The first
    // lone port goes one pitch below, to (0, 640).
    im->addVertex({0, 0});
    im->addVertex({256, 512});
    // A net that is listed without a vertex counts as unconnected, just like "p", which is not
    // listed at all.
    im->track_heads["q"] = InvalidIndex;
    PortCollection ports;
    im->collectPort("p", ComponentType::Input, ports);
    // An input declared again as an output gets a second marker; it is not treated as the repeated
    // declaration that collectPort warns about.
    im->collectPort("p", ComponentType::Output, ports);
    im->collectPort("q", ComponentType::IO, ports);
    // The output that is also an input sits on the input's vertex, to the right of it.
    ASSERT_EQ(ports.markers.size(), 3u);
    EXPECT_EQ(ports.seen, (std::set<std::string>{"p", "q"}));
    EXPECT_EQ(ports.markers[1].type, ComponentType::Output);
    EXPECT_EQ(ports.markers[1].vertex, ports.markers[0].vertex);
    EXPECT_EQ(ports.markers[1].position, (core::Vec2{128, 640}));
    EXPECT_NE(ports.markers[0].vertex, ports.markers[2].vertex);
    EXPECT_EQ(ctx.vertices.at(ports.markers[0].vertex).pos, (core::Vec2{0, 640}));
    EXPECT_EQ(ports.markers[0].position, (core::Vec2{-128, 640}));
    // The vertex of "p" has moved the lower edge to 640, so the next lone port lands another 128
    // below and does not touch it.
    EXPECT_EQ(ctx.vertices.at(ports.markers[2].vertex).pos.y, 768);
    // One warning for each name, although "p" has two markers.
    EXPECT_EQ(im->warnings,
              (std::vector<std::string>{"port 'p' is declared but nothing in the cell is connected to it",
                                        "port 'q' is declared but nothing in the cell is connected to it"}));
}

// ---- pin hookups ---------------------------------------------------------------------------------------

class PinHookupTest : public ImporterTest {
protected:
    // A group definition with pins at the given horizontal offsets (all at y 0).
    std::uint32_t groupWithPins(const std::vector<float>& offsets) {
        // The position of a pin in the IO list follows the order of the offsets, and this is the
        // index that a cell entry maps its ports to.
        const std::uint32_t g = doc->addGroupDef();
        GroupDef& def = doc->group_defs[g];
        def.index = g;
        for (const float x : offsets) {
            IoEntry e;
            e.x1 = x;
            def.io.push_back(e);
        }
        return g;
    }

    Instance instance(std::string name, std::string cell, std::vector<std::string> nets) {
        return Instance{std::move(name), std::move(cell), std::move(nets), false};
    }

    Definition cellBody; // inputs a, b; output y
    // The importer gets a pointer to this table, and entries point to cellBody, so both are kept
    // in the fixture for as long as the test runs.
    CellTable cells;

    void SetUp() override {
        // Ports are counted through the inputs, then the outputs, then the io names: a is 0, b is
        // 1 and y is 2.
        cellBody.inputs = {"a", "b"};
        cellBody.outputs = {"y"};
    }
};

TEST_F(PinHookupTest, SkipsInstancesItCannotPlace) {
    const std::uint32_t g = groupWithPins({-80, 80});
    // The list {0, 1} gives the IO index for each port, and its length is the number of nets an
    // instance has to bind.
    cells["two"] = CellEntry{g, InvalidIndex, InvalidIndex, &ctx, false, {0, 1}, nullptr};
    cells["broken"] = CellEntry{InvalidIndex, InvalidIndex, InvalidIndex, &ctx, false, {0}, nullptr};
    // One past the last group definition: an index that looks valid but leads to nothing.
    cells["gone"] =
        CellEntry{static_cast<std::uint32_t>(doc->group_defs.size()), 0, 0, &ctx, false, {0}, nullptr};
    definition.instances = {instance("u1", "c", {"a", "b"}), instance("u2", "two", {"a", "b", "c"}),
                            instance("u3", "broken", {"a"}), instance("u4", "gone", {"a"}),
                            instance("u5", "two", {"gnd", "VCC"})};
    auto im = importer(&cells);
    // One slot for each instance, since the pass reads the slot of an instance by the same index.
    im->instance_slots.resize(definition.instances.size());
    const std::uint32_t componentsBefore = ctx.countComponents();
    im->collectPinHookups();

    // u3 and u4 have an entry without a usable definition and are skipped without a message; just
    // the unknown cell and the wrong number of nets are reported.
    EXPECT_EQ(im->warnings,
              (std::vector<std::string>{
                  "instance 'u1' places 'c', which was not drawn, and is skipped",
                  "instance 'u2' binds 3 net(s) to a definition with 2 port(s), and is skipped"}));
    EXPECT_EQ(im->placeable, (std::vector<bool>{false, false, false, false, true}));
    // Collecting decides what can be placed but places nothing yet.
    EXPECT_EQ(ctx.countComponents(), componentsBefore);
    ASSERT_EQ(im->pin_hookups.size(), 2u);
    for (const PinHookup& h : im->pin_hookups) {
        EXPECT_EQ(h.instance, 4u);
        EXPECT_TRUE(h.rail);
        // A rail needs no track, so its hookup has no net name and carries the vcc flag in its
        // place. "VCC" and "gnd" are recognised in either case.
        EXPECT_TRUE(h.net.empty());
    }
    EXPECT_FALSE(im->pin_hookups[0].vcc);
    EXPECT_EQ(im->pin_hookups[0].io, 0u);
    EXPECT_TRUE(im->pin_hookups[1].vcc);
    EXPECT_EQ(im->pin_hookups[1].io, 1u);
}

TEST_F(PinHookupTest, WithoutACellTableNothingIsPlaceable) {
    definition.instances = {instance("u1", "c", {"a"}), instance("u2", "c", {"a"})};
    auto im = importer();
    im->collectPinHookups();
    EXPECT_EQ(im->placeable, (std::vector<bool>{false, false}));
    EXPECT_TRUE(im->pin_hookups.empty());
    // Without a table no cell can be looked up, and this is not reported for each instance as a
    // single unknown cell would be.
    EXPECT_TRUE(im->warnings.empty());
}

TEST_F(PinHookupTest, ChannelTracksLieOutsideTheColumnByRank) {
    // Pins: a left, b left, y at offset 0 (the right side); the IO list holds them as y, a, b.
    const std::uint32_t g = groupWithPins({0, -80, -80});
    // Port a maps to IO 1, b to IO 2 and y to IO 0, so port order and IO order differ and a mix-up
    // of the two shows.
    cells["cell"] = CellEntry{g, InvalidIndex, InvalidIndex, &ctx, false, {1, 2, 0}, &cellBody};
    definition.instances = {instance("u1", "cell", {"p", "q", "r"}), instance("u2", "cell", {"q", "s", "t"})};
    auto im = importer(&cells);
    // A slot holds the centre, the column and the extents of that column to the left and right of
    // the centre: 80 and 80 for column 0, 100 and 60 for column 1.
    im->instance_slots = {{144, 128, 0, 80, 80}, {600, 128, 1, 100, 60}};
    // Each column maps the nets of its left and right channels to a rank; rank 0 lies nearest to
    // the column.
    im->left_channels[0] = {{"p", 0}, {"q", 1}};
    im->right_channels[0] = {{"r", 0}};
    im->left_channels[1] = {{"q", 2}};            // "s" has no rank: no hookup
    im->right_channels[1] = {{"t", 1}, {"r", 0}}; // ranks are per column
    im->collectPinHookups();

    EXPECT_TRUE(im->warnings.empty());
    EXPECT_EQ(im->placeable, (std::vector<bool>{true, true}));
    struct Want {
        std::uint32_t instance;
        std::uint32_t io;
        std::string net;
        float x;
    };
    // The channel x is the centre, minus or plus the extent and rank + 1 spacings of 32. That
    // gives 32 and 0 for p and q, 256 for r, 600 - 196 = 404 for the second q and 600 + 124 = 724
    // for t.
    const std::vector<Want> want = {{0, 1, "p", 144 - (80 + 1 * 32)},
                                    {0, 2, "q", 144 - (80 + 2 * 32)},
                                    {0, 0, "r", 144 + (80 + 1 * 32)},
                                    {1, 1, "q", 600 - (100 + 3 * 32)},
                                    {1, 0, "t", 600 + (60 + 2 * 32)}};
    // Six nets are bound but five hookups result, since "s" has no rank.
    ASSERT_EQ(im->pin_hookups.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        const PinHookup& h = im->pin_hookups[k];
        EXPECT_EQ(h.instance, want[k].instance);
        EXPECT_EQ(h.io, want[k].io);
        EXPECT_EQ(h.net, want[k].net);
        EXPECT_FALSE(h.rail);
        EXPECT_FALSE(h.vcc);
        EXPECT_EQ(h.x, want[k].x);
    }
    // Port position 2 is the cell's output: its nets are driven.
    EXPECT_EQ(im->driven_nets, (std::set<std::string>{"r", "t"}));
}

TEST_F(PinHookupTest, OutputsAreDrivenOnlyWhenTheEntryHasABody) {
    const std::uint32_t g = groupWithPins({-80, -80, 80, 80});
    // Without a body nobody knows which ports are outputs, so "c" at position 2 is not taken as
    // driven.
    cells["bodiless"] = CellEntry{g, InvalidIndex, InvalidIndex, &ctx, false, {0, 1, 2, 3}, nullptr};
    cellBody.io = {"z"};
    // The last port maps to IO 9 in a list of four; such a pin is passed over and its instance
    // stays placeable.
    cells["cell"] = CellEntry{g, InvalidIndex, InvalidIndex, &ctx, false, {0, 1, 2, 3, 9}, &cellBody};
    definition.instances = {instance("u1", "bodiless", {"a", "b", "c", "d"}),
                            instance("u2", "cell", {"e", "f", "g", "h", "i"})};
    auto im = importer(&cells);
    im->instance_slots.resize(2);
    im->collectPinHookups();
    // Output position 2 only; the io position and a pin past the IO list are not outputs.
    EXPECT_EQ(im->driven_nets, (std::set<std::string>{"g"}));
    EXPECT_EQ(im->placeable, (std::vector<bool>{true, true}));
    // Driven nets are recorded even though the missing ranks leave no hookups, so the two results
    // do not depend on each other.
    EXPECT_TRUE(im->pin_hookups.empty()) << "no channel ranks were given";
}

// ---- finishing steps -----------------------------------------------------------------------------------

class FinishingTest : public ImporterTest {
protected:
    // Something of the user's, selected: a component and a wire vertex.
    std::uint32_t userComponent = InvalidIndex;
    std::uint32_t userVertex = InvalidIndex;
    // An unselected ground symbol of the user's. It would be caught up by a step that handles all
    // rails of the context instead of the placed ones.
    std::uint32_t userIdle = InvalidIndex;

    // These elements are added through the context and not through an importer, so they are
    // missing from its lists and the finishing steps must leave them out.
    void SetUp() override {
        userComponent = ctx.addComponent(ComponentType::Pmos, {-1000, 0}, 0, false);
        userIdle = ctx.addComponent(ComponentType::Gnd, {-1000, 500}, 0, false);
        userVertex = ctx.addVertex();
        ctx.vertices[userVertex].pos = {-2000, 0};
        ctx.selectComponent(ctx.components[userComponent], true);
        ctx.selectVertex(ctx.vertices[userVertex], true);
    }

    // A transistor whose channel is tied to both rails and whose gate has a wire vertex.
    void drawInverterHalf(Importer& im, core::Vec2 at) {
        const std::uint32_t gate = im.addComponent(ComponentType::Nmos, 0, at);
        const Component& n = ctx.components[im.components.back()];
        // The channel pins are read before the rails are added, so n is not used after the
        // context's components have grown.
        const std::uint32_t low = n.connected[1];
        const std::uint32_t high = n.connected[2];
        im.tieToRail(low, false);
        im.tieToRail(high, true);
        // The rails have to be drawn here, because several tests look at the components without
        // going through run.
        im.hangAll();
        // The one loose wire vertex of a half, 128 left of the gate. A half thus adds three
        // components and one listed vertex.
        const std::uint32_t in = im.addVertex({at.x - 128, at.y});
        im.wire(in, gate);
    }

    // Walks the context by index, so the result is in ascending order and the expected lists have
    // to be sorted before the comparison.
    std::vector<std::uint32_t> selectedComponents() const {
        std::vector<std::uint32_t> out;
        for (const Component& c : ctx.components)
            if (c.valid() && c.selected) out.push_back(c._index);
        return out;
    }
    std::vector<std::uint32_t> selectedVertices() const {
        std::vector<std::uint32_t> out;
        for (const Vertex& v : ctx.vertices)
            if (v.valid() && v.selected) out.push_back(v._index);
        return out;
    }
};

TEST_F(FinishingTest, SelectPlacedSelectsExactlyTheLivePlacedElements) {
    auto im = importer();
    drawInverterHalf(*im, {0, 0});
    const std::uint32_t dead = im->addVertex({5, 5});
    // The importer's list still holds the removed vertex, so selectPlaced has to skip entries that
    // are no longer valid.
    ctx.removeVertex(dead);
    im->selectPlaced();

    std::vector<std::uint32_t> wantVertices;
    for (const std::uint32_t v : im->vertices)
        if (ctx.vertices[v].valid()) wantVertices.push_back(v);
    std::vector<std::uint32_t> wantComponents = im->components;
    std::sort(wantComponents.begin(), wantComponents.end());
    std::sort(wantVertices.begin(), wantVertices.end());
    // The user's elements were selected before and are not in the expected lists: the new
    // selection replaces the old one.
    EXPECT_EQ(selectedComponents(), wantComponents);
    EXPECT_EQ(selectedVertices(), wantVertices);

    options.select_placed = false;
    auto off = importer();
    // Entering the user's idle symbol as placed would get it selected if the option were not
    // respected.
    off->components = {userIdle};
    off->selectPlaced();
    EXPECT_EQ(selectedComponents(), wantComponents) << "without select_placed nothing changes";
}

TEST_F(FinishingTest, SplitPowerLinesListsTheNewAndPlacedElementsAndKeepsTheSelection) {
    auto im = importer();
    drawInverterHalf(*im, {0, 0});
    drawInverterHalf(*im, {512, 0});
    // Noted before the split, which may add components; indices from here on cannot be the user's.
    const std::size_t oldComponents = ctx.components.size();
    std::vector<bool> userOwned(ctx.components.size());
    for (std::uint32_t c = 0; c < ctx.components.size(); ++c)
        userOwned[c] = c == userComponent || c == userIdle;

    im->splitPowerLines();

    // The split may use the selection for its work, but the user's component and vertex must be
    // the ones selected afterwards.
    EXPECT_EQ(selectedComponents(), (std::vector<std::uint32_t>{userComponent}));
    EXPECT_EQ(selectedVertices(), (std::vector<std::uint32_t>{userVertex}));
    // Every live component is the user's or listed, never both.
    std::vector<std::uint32_t> expected;
    for (std::uint32_t c = 0; c < ctx.components.size(); ++c) {
        if (ctx.components[c].invalid()) continue;
        // The size is tested first because userOwned has no entry for components added by the
        // split.
        const bool users = c < oldComponents && userOwned[c];
        if (!users) expected.push_back(c);
    }
    // The list is compared in order, so it has to be rebuilt by ascending index and must not keep
    // rails that were replaced.
    EXPECT_EQ(im->components, expected);
    std::size_t transistors = 0;
    for (const std::uint32_t c : im->components) transistors += ctx.components[c].type == ComponentType::Nmos;
    EXPECT_EQ(transistors, 2u);
    for (const std::uint32_t v : im->vertices) {
        EXPECT_TRUE(ctx.vertices[v].valid());
        // Pins belong to their component and are not listed; the list is for loose wire vertices.
        EXPECT_FALSE(ctx.vertices[v].component()) << v;
        EXPECT_NE(v, userVertex);
    }
    // Each rail pin got its own rail: four rails, each wired to a transistor.
    std::size_t rails = 0;
    for (const std::uint32_t c : im->components) {
        const ComponentType t = ctx.components[c].type;
        rails += t == ComponentType::Gnd || t == ComponentType::Vcc;
    }
    // Two halves with two rail pins each make four rails.
    EXPECT_EQ(rails, 4u);
    EXPECT_TRUE(ctx.components[userIdle].valid()) << "the user's rail is left alone";
}

TEST_F(FinishingTest, SplitPowerLinesOffChangesNothing) {
    options.split_power_lines = false;
    auto im = importer();
    drawInverterHalf(*im, {0, 0});
    const std::vector<std::uint32_t> components = im->components;
    const std::vector<std::uint32_t> vertices = im->vertices;
    const std::uint64_t revision = ctx.revision;
    im->splitPowerLines();
    EXPECT_EQ(im->components, components);
    EXPECT_EQ(im->vertices, vertices);
    // An unchanged revision shows that the context was not touched at all, not even changed and
    // put back.
    EXPECT_EQ(ctx.revision, revision);
}

TEST_F(FinishingTest, RunFinishesOnlyWhatWasDrawn) {
    // Without the split the count of components stays at the three that were drawn.
    options.split_power_lines = false;
    auto drawn = importer();
    // run calls the function to draw, does the finishing steps if it returned true, and hands back
    // the counters, warnings and lists as the result.
    const NetlistImportResult result = drawn->run([&](Importer& im) {
        drawInverterHalf(im, {0, 0});
        im.gates = 1;
        im.devices = 1;
        im.warnings.push_back("w");
        return true;
    });
    EXPECT_EQ(result.gates, 1u);
    EXPECT_EQ(result.devices, 1u);
    EXPECT_EQ(result.cells, 0u);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"w"}));
    EXPECT_EQ(result.components.size(), 3u);
    // Just the loose vertex at the gate; the pins of the three components are not reported.
    EXPECT_EQ(result.vertices.size(), 1u);
    EXPECT_EQ(selectedComponents().size(), 3u) << "selectPlaced ran";

    // Clears what the first run selected, so that a selected component after the refusal could
    // come only from a finishing step.
    ctx.componentsSelectAll(false);
    auto refused = importer();
    refused->run([&](Importer& im) {
        drawInverterHalf(im, {800, 0});
        return false;
    });
    EXPECT_TRUE(selectedComponents().empty()) << "no finishing step after a refusal";
}

TEST_F(FinishingTest, PackInGroupLeavesOneSelectedGroup) {
    options.pack_in_group = true;
    auto im = importer();
    const NetlistImportResult r = im->run([&](Importer& i) {
        drawInverterHalf(i, {0, 0});
        drawInverterHalf(i, {512, 0});
        return true;
    });
    EXPECT_TRUE(r.warnings.empty());
    ASSERT_EQ(r.components.size(), 1u);
    EXPECT_TRUE(r.vertices.empty());
    const Component& group = ctx.components.at(r.components[0]);
    EXPECT_EQ(group.type, ComponentType::Group);
    // The drawing moved into the group; the user's elements stayed outside.
    EXPECT_EQ(ctx.countComponents(), 3u);
    EXPECT_TRUE(ctx.components[userComponent].valid());
    EXPECT_TRUE(ctx.components[userIdle].valid());
    const Context& contents = *doc->contexts.at(group.context_index);
    std::size_t transistors = 0;
    for (const Component& c : contents.components) transistors += c.valid() && c.type == ComponentType::Nmos;
    EXPECT_EQ(transistors, 2u);
    // Grouping must not leave the user inside the new group or in another context.
    EXPECT_EQ(doc->current, &ctx);
    // With select_placed the group is the only selected element.
    EXPECT_EQ(selectedComponents(), (std::vector<std::uint32_t>{r.components[0]}));
    // The user's vertex was selected at the start and has lost its selection to the group as well.
    EXPECT_TRUE(selectedVertices().empty());
}

TEST_F(FinishingTest, PackInGroupWorksOnAContextThatIsNotShown) {
    const std::uint32_t other = doc->addContext(0);
    // The importer is given this context directly while the document keeps showing another one, so
    // grouping has to work on the target and not on the current view.
    Context& target = *doc->contexts[other];
    options.pack_in_group = true;
    Importer im(target, definition, options, nullptr);
    const NetlistImportResult r = im.run([&](Importer& i) {
        i.addComponent(ComponentType::Nmos, 0, {0, 0});
        i.addVertex({-128, 0});
        return true;
    });
    EXPECT_TRUE(r.warnings.empty());
    ASSERT_EQ(r.components.size(), 1u);
    EXPECT_EQ(target.components.at(r.components[0]).type, ComponentType::Group);
    EXPECT_EQ(target.countComponents(), 1u);
    EXPECT_EQ(doc->current, &ctx) << "the view is where it was";
    // An empty path means that the view has not been left one level deep in a group.
    EXPECT_TRUE(doc->contextPath.empty());
}

TEST_F(FinishingTest, PackInGroupWarnsWhenItCannotGroup) {
    options.pack_in_group = true;
    options.split_power_lines = false;
    // packInGroup is called directly below, so the other finishing steps are switched off to keep
    // them out of the picture.
    options.select_placed = false;

    // Nothing placed: nothing to do, no warning.
    auto empty = importer();
    empty->packInGroup();
    EXPECT_TRUE(empty->warnings.empty());

    // Placed on a locked layer: nothing can be selected, so nothing is grouped, and the lists go.
    doc->addTraceLayer("only", 0xff0080ffu);
    doc->trace_layers[0].locked = true;
    auto locked = importer();
    drawInverterHalf(*locked, {0, 0});
    locked->packInGroup();
    EXPECT_EQ(locked->warnings, (std::vector<std::string>{"pack in group: nothing was grouped"}));
    // The lists are cleared although the drawing was not grouped, so the result of such an import
    // names no elements.
    EXPECT_TRUE(locked->components.empty());
    EXPECT_TRUE(locked->vertices.empty());
    // Unlocked again so that the layer does not affect the last part.
    doc->trace_layers[0].locked = false;

    // A workspace that is not a document: the lists stay.
    Workspace plain(QUORREL_REPO_ROOT);
    // This importer targets a context of the plain workspace, where there is no document to hold a
    // group definition.
    Importer outside(*plain.current, definition, options, nullptr);
    outside.addComponent(ComponentType::Nmos, 0, {0, 0});
    outside.packInGroup();
    EXPECT_EQ(outside.warnings,
              (std::vector<std::string>{"pack in group: not available without a document"}));
    // Here grouping is given up before anything is touched, so the component stays both in the
    // list and in the context.
    EXPECT_EQ(outside.components.size(), 1u);
    EXPECT_EQ(plain.current->countComponents(), 1u);
}

} // namespace
} // namespace editor::detail
