// Replaying a netlist's positional block: devices, markers, wires, layers, vias, rail symbols, pulls,
// source marks, the messages for what cannot be drawn, refused coordinates, and a drawing exported with
// its block and replayed.
#include "netlist_importer.h"

#include "editor/netlist_export.h"

#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include "circuit_fixture.h"
#include "nets_apart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace editor::detail {
namespace {

using S = std::vector<std::string>;

// Without the power-line split, which redraws the rail symbols: the replay hangs them the usual way.
NetlistImportOptions unsplit() {
    NetlistImportOptions options;
    options.split_power_lines = false;
    return options;
}

class ReplayTest : public circuitfix::CircuitTest {
protected:
    NetlistImportOptions options = unsplit();
    morl::netlist::Netlist netlist;
    std::unique_ptr<Document> target = fresh();
    std::unique_ptr<Importer> im;

    std::unique_ptr<Document> fresh() {
        return std::make_unique<Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
    }
    Context& ctx() { return *target->current; }

    // Replays the text into a new target document.
    bool replay(const std::string& text) {
        target = fresh();
        netlist = morl::netlist::readText(text);
        im = std::make_unique<Importer>(ctx(), netlist.top, options, nullptr);
        return im->replayLayout();
    }

    std::uint32_t component(const std::string& device) const { return im->device_components.at(device); }
    std::uint32_t pinOf(std::uint32_t comp, std::size_t k) {
        return ctx().components.at(comp).connected.at(k);
    }
    // The live components of a type.
    std::vector<std::uint32_t> ofType(ComponentType type) {
        std::vector<std::uint32_t> out;
        for (const Component& c : ctx().components)
            if (c.valid() && c.type == type) out.push_back(c.index());
        return out;
    }
    // The vertex at exactly that point, or InvalidIndex.
    std::uint32_t vertexAt(core::Vec2 p) {
        for (const Vertex& v : ctx().vertices)
            if (v.valid() && v.pos == p) return v.index();
        return InvalidIndex;
    }
    // The pins of the transistor wired to a rail symbol of the type, straight or round a bend.
    std::vector<std::size_t> railPins(const std::string& device, ComponentType rail) {
        std::vector<std::size_t> out;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::vector<std::uint32_t> on =
                ctx().net(pinOf(component(device), k), NetMerge::Separate).components;
            for (const std::uint32_t r : ofType(rail))
                if (std::find(on.begin(), on.end(), r) != on.end()) out.push_back(k);
        }
        return out;
    }
};

const std::string inverterHead = ".circuit c\n.inputs a\n.outputs y\nnmos t1 a y gnd\n.at t1 0 0\n";

TEST_F(ReplayTest, DevicesMarkersAndWiresLandWhereTheBlockSays) {
    options.origin = {1000, 2000};
    ASSERT_TRUE(replay(".circuit c\n.inputs a\n.outputs y\nnmos t1 a y gnd\n"
                       ".at t1 100 50 r90\n.pin a 0 50\n.wire a 0 50 40 50 t1.0\n"));
    EXPECT_EQ(im->warnings, S{});
    EXPECT_EQ(im->errors, S{});
    EXPECT_EQ(im->devices, 1u);
    const Component& t = ctx().components[component("t1")];
    EXPECT_EQ(t.type, ComponentType::Nmos);
    EXPECT_EQ(t.pos, (core::Vec2{1100, 2050}));
    EXPECT_EQ(t.transfo, 1);
    EXPECT_EQ(t.name, "t1");

    // The marker's pin lies exactly on its point and the wire starts there.
    ASSERT_EQ(ofType(ComponentType::Input).size(), 1u);
    const std::uint32_t marker = pinOf(ofType(ComponentType::Input)[0], 0);
    EXPECT_EQ(ctx().vertices[marker].pos, (core::Vec2{1000, 2050}));
    EXPECT_EQ(ctx().components[ofType(ComponentType::Input)[0]].name, "a");
    const std::uint32_t bend = vertexAt({1040, 2050});
    ASSERT_NE(bend, InvalidIndex);
    EXPECT_TRUE(ctx().hasWireBetween(marker, bend));
    EXPECT_TRUE(ctx().hasWireBetween(bend, pinOf(component("t1"), 0)));
    EXPECT_EQ(im->net_anchors.at("a"), marker);
    EXPECT_EQ(ctx().vertices[marker].name, "a");
    EXPECT_EQ(im->pin_nets.at({"t1", 0}), "a");
    EXPECT_EQ(im->pinNet("t1", 0), "a");
    EXPECT_EQ(im->pinNet("t1", 1), "");

    // Nothing reached the channel: c1 at pin 1, the ground c2 at pin 2 with its symbol, marked source.
    EXPECT_EQ(railPins("t1", ComponentType::Gnd), (std::vector<std::size_t>{2}));
    const std::uint32_t gnd = ofType(ComponentType::Gnd).at(0);
    EXPECT_EQ(ctx().components[gnd].transfo, 3);
    const core::Vec2 p2 = ctx().vertices[pinOf(component("t1"), 2)].pos;
    EXPECT_EQ(ctx().vertices[pinOf(gnd, 0)].pos, (core::Vec2{p2.x, p2.y + options.rail_offset}));
    EXPECT_EQ(t.source_pin, 2);
    EXPECT_TRUE(im->bounds_valid);
}

TEST_F(ReplayTest, ProblemsOfTheBlockAreWarningsAndTheRestIsDrawn) {
    struct Case {
        std::string lines;
        S warnings;
    };
    const Case cases[] = {
        {".wire a 0 100 t1.5 100 100\n",
         {"a wire reaches pin 5 of 't1', which has only 3 pins; that end of the wire is dropped"}},
        {".pin q 0 0\n",
         {"'.pin q' names a node the circuit does not declare as a port; the marker is not placed"}},
        {".wire q 0 0 10 0\n", {"'.wire q' names a net the circuit does not have, and is not drawn"}},
        {".wire a 0 0 10 0\n.via a 10 0\n.via n1 5 5\n",
         {"'.via n1' is at a point no wire reaches, and is not placed"}},
        {".node gnd pulldown\n", {"'.node gnd' pulls a rail, and is ignored"}},
        {".node y pullup\n", {"'.node y' names a net no wire draws; its pull resistor is not placed"}},
        {".via a q9.0\n",
         {"a wire reaches pin 0 of 'q9', which the netlist does not place; that end of the wire is dropped",
          "'.via a' is at a point no wire reaches, and is not placed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_TRUE(replay(inverterHead + c.lines));
        EXPECT_EQ(im->warnings, c.warnings);
        EXPECT_EQ(im->errors, S{});
    }
    ASSERT_TRUE(replay(inverterHead + ".wire a 0 0 10 0\n.via a 10 0\n.via a t1.0\n"));
    EXPECT_TRUE(ctx().vertices[vertexAt({10, 0})].via);
    EXPECT_FALSE(ctx().vertices[vertexAt({0, 0})].via);
    EXPECT_TRUE(ctx().vertices[pinOf(component("t1"), 0)].via);
    // The wire's two, t1's pins, the ground symbol's pin and its bend: ground is t1's upper channel end,
    // and straight below it the symbol's wire would run through the lower one. The ports the block
    // gives no '.pin' line hang their markers from their nets: a's pin, and y's pin round a bend.
    EXPECT_EQ(ctx().countVertices(), 2u + 3u + 2u + 3u);
}

TEST_F(ReplayTest, APointOnAnUnplacedDeviceSplitsTheWire) {
    ASSERT_TRUE(replay(inverterHead + ".wire a 0 100 50 100 q9.1 100 100 150 100\n"));
    EXPECT_EQ(im->warnings, S{"a wire reaches pin 1 of 'q9', which the netlist does not place; that end of "
                              "the wire is dropped"});
    const std::uint32_t v[] = {vertexAt({0, 100}), vertexAt({50, 100}), vertexAt({100, 100}),
                               vertexAt({150, 100})};
    EXPECT_TRUE(ctx().hasWireBetween(v[0], v[1]));
    EXPECT_FALSE(ctx().hasWireBetween(v[1], v[2]));
    EXPECT_TRUE(ctx().hasWireBetween(v[2], v[3]));
}

TEST_F(ReplayTest, APullHangsAtItsNetsFirstVertex) {
    ASSERT_TRUE(replay(inverterHead + ".node y pullup pulldown\n.wire y 200 0 t1.1\n"));
    EXPECT_EQ(im->warnings, S{});
    const std::uint32_t anchor = vertexAt({200, 0});
    EXPECT_EQ(im->net_anchors.at("y"), anchor);
    const core::Vec2 at = ctx().vertices[anchor].pos;
    ASSERT_EQ(ofType(ComponentType::VccR).size(), 1u);
    ASSERT_EQ(ofType(ComponentType::GndR).size(), 1u);
    const Component& up = ctx().components[ofType(ComponentType::VccR)[0]];
    const Component& down = ctx().components[ofType(ComponentType::GndR)[0]];
    EXPECT_EQ(up.transfo, 1);
    EXPECT_EQ(down.transfo, 3);
    EXPECT_EQ(ctx().vertices[up.connected[0]].pos, (core::Vec2{at.x, at.y - options.rail_offset}));
    EXPECT_EQ(ctx().vertices[down.connected[0]].pos, (core::Vec2{at.x, at.y + options.rail_offset}));
    EXPECT_TRUE(ctx().hasWireBetween(up.connected[0], anchor));
    EXPECT_TRUE(ctx().hasWireBetween(down.connected[0], anchor));
}

TEST_F(ReplayTest, APullWhoseWireWouldMeetAnotherNetHangsBesideIt) {
    // y's first vertex is t1's lower channel end: straight up, the pull-up's wire would run through the
    // upper one, which is ground.
    ASSERT_TRUE(replay(inverterHead + ".node y pullup\n.wire y t1.1 0 -100\n"));
    const std::uint32_t anchor = pinOf(component("t1"), 1);
    EXPECT_EQ(im->net_anchors.at("y"), anchor);
    ASSERT_EQ(ofType(ComponentType::VccR).size(), 1u);
    const std::uint32_t pull = ofType(ComponentType::VccR)[0];
    const std::vector<std::uint32_t> net = ctx().net(anchor, NetMerge::Separate).components;
    EXPECT_NE(std::find(net.begin(), net.end(), pull), net.end());
    EXPECT_EQ(netsapart::firstClash(ctx()), "");
}

TEST_F(ReplayTest, LayersAreFoundByNameOrAddedOnce) {
    target = fresh();
    const std::string text =
        inverterHead + ".wire a poly 0 0 10 0\n.wire a m2 10 0 20 0\n.wire a m2 20 0 30 0\n";
    // The document the replay draws into already has "poly".
    netlist = morl::netlist::readText(text);
    const std::uint32_t poly = target->addTraceLayer("poly", 0xff00ff00u);
    const std::size_t before = target->trace_layers.size();
    im = std::make_unique<Importer>(ctx(), netlist.top, options, nullptr);
    ASSERT_TRUE(im->replayLayout());
    EXPECT_EQ(im->warnings,
              S{"the file draws on a layer named 'm2', which this document did not have; it has "
                "been added"});
    ASSERT_EQ(target->trace_layers.size(), before + 1);
    const TraceLayer& m2 = target->trace_layers.back();
    EXPECT_EQ(m2.name, "m2");
    EXPECT_EQ(m2.color, 0xff0080ffu);
    EXPECT_EQ(im->layer_ids.at("m2"), m2.id);
    const auto layerBetween = [&](core::Vec2 a, core::Vec2 b) {
        const std::uint32_t va = vertexAt(a);
        for (const NodeRef& r : ctx().vertices.at(va).connected) {
            const Segment& s = ctx().segments[r.index];
            if (r.type == ComponentType::Wire && (s.a == vertexAt(b) || s.b == vertexAt(b))) return s.layer;
        }
        return InvalidIndex;
    };
    EXPECT_EQ(layerBetween({0, 0}, {10, 0}), poly);
    EXPECT_EQ(layerBetween({10, 0}, {20, 0}), m2.id);
    EXPECT_EQ(layerBetween({20, 0}, {30, 0}), m2.id);
}

TEST_F(ReplayTest, ASecondWireThroughTheSameVerticesKeepsTheFirstSegment) {
    ASSERT_TRUE(replay(inverterHead + ".wire a m1 0 0 10 0\n.wire a m2 10 0 0 0\n"));
    // The wire, t1's ground symbol round its bend, and the markers of the ports without a '.pin' line.
    EXPECT_EQ(ctx().countSegments(), 1u + 2u + 3u);
    const std::uint32_t a = vertexAt({0, 0});
    std::uint32_t layer = InvalidIndex;
    for (const NodeRef& r : ctx().vertices[a].connected)
        if (r.type == ComponentType::Wire) layer = ctx().segments[r.index].layer;
    EXPECT_EQ(layer, im->layer_ids.at("m1"));
}

// The marker at the '.pin' point has the kind of the first list naming the port, inputs first: an IO
// marker is no port of the circuit, so an input or output also in the io list drew as IO was an input
// or output lost. An input that is also an output gets its Output marker beside the Input's, wired to
// its pin (the block has one '.pin' line for both).
TEST_F(ReplayTest, MarkersFollowThePortListsAndTheOptions) {
    struct Case {
        std::string ports;
        bool inputs, outputs;
        std::optional<ComponentType> type;
        std::optional<ComponentType> beside;
        S warnings;
    };
    const S once{"port 'p' is declared more than once; it is drawn once"};
    const Case cases[] = {
        {".inputs p\n.outputs p\n", true, false, std::nullopt, std::nullopt, {}},
        {".inputs p\n.outputs p\n", true, true, ComponentType::Input, ComponentType::Output, {}},
        {".inputs p\n", false, true, std::nullopt, std::nullopt, {}},
        {".inputs p\n.io p\n", true, true, ComponentType::Input, std::nullopt, once},
        {".outputs p\n", true, true, ComponentType::Output, std::nullopt, {}},
        {".outputs p\n", true, false, std::nullopt, std::nullopt, {}},
        {".outputs p\n.io p\n", false, true, ComponentType::Output, std::nullopt, once},
        {".io p\n", false, false, ComponentType::IO, std::nullopt, {}},
        {".inputs p p\n", true, true, ComponentType::Input, std::nullopt, once},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ports + std::to_string(c.inputs) + std::to_string(c.outputs));
        options.place_inputs = c.inputs;
        options.place_outputs = c.outputs;
        ASSERT_TRUE(replay(".circuit c\n" + c.ports + "nmos t1 p gnd gnd\n.at t1 0 0\n.pin p 64 32 r180\n"));
        EXPECT_EQ(im->warnings, c.warnings);
        std::vector<std::uint32_t> markers;
        for (const ComponentType t : {ComponentType::Input, ComponentType::Output, ComponentType::IO})
            for (const std::uint32_t k : ofType(t)) markers.push_back(k);
        if (!c.type) {
            EXPECT_TRUE(markers.empty());
            EXPECT_TRUE(im->replay_points.empty());
            continue;
        }
        ASSERT_EQ(markers.size(), c.beside ? 2u : 1u);
        const Component& m = ctx().components[ofType(*c.type).at(0)];
        EXPECT_EQ(m.transfo, 2);
        EXPECT_EQ(ctx().vertices[m.connected[0]].pos, (core::Vec2{64, 32}));
        EXPECT_EQ(im->replay_points.at({64.0f, 32.0f}), m.connected[0]);
        if (!c.beside) continue;
        const std::vector<std::uint32_t> beside = ofType(*c.beside);
        ASSERT_EQ(beside.size(), 1u);
        const std::vector<std::uint32_t> onPin = ctx().net(m.connected[0], NetMerge::Separate).components;
        EXPECT_NE(std::find(onPin.begin(), onPin.end(), beside[0]), onPin.end());
    }
}

TEST_F(ReplayTest, RailSymbolsGoToUnwiredPinsAndTheSourceMarkNamesTheRailPin) {
    struct Case {
        std::string device;
        std::string wires;
        ComponentType rail;
        std::vector<std::size_t> railPins;
        std::uint8_t mark;
    };
    const Case cases[] = {
        // The drain wired at pin 1: ground and source at pin 2 (marking pin 1 swapped the terminals).
        {"nmos t1 a y gnd", ".wire y t1.1 0 -100\n", ComponentType::Gnd, {2}, 2},
        {"nmos t1 a y gnd", ".wire y t1.2 0 -100\n", ComponentType::Gnd, {1}, 1},
        {"nmos t1 a y gnd", "", ComponentType::Gnd, {2}, 2},
        {"pmos t1 a y vcc", ".wire y t1.1 0 -100\n", ComponentType::Vcc, {2}, 2},
        // A supply c1 of an unwired device goes to pin 2.
        {"pmos t1 a vcc y", "", ComponentType::Vcc, {2}, 1},
        {"nmos t1 gnd y y", ".wire y t1.1 0 -100\n.wire y t1.2 0 100\n", ComponentType::Gnd, {0}, 1},
        {"npass t1 a y gnd", ".wire y t1.1 0 -100\n", ComponentType::Gnd, {2}, 0},
        {"nmos t1 a y n", ".wire y t1.1 0 -100\n.wire n t1.2 0 100\n", ComponentType::Gnd, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device + " / " + c.wires);
        ASSERT_TRUE(replay(".circuit c\n.inputs a\n.outputs y\n" + c.device + "\n.at t1 0 0\n" + c.wires));
        EXPECT_EQ(railPins("t1", c.rail), c.railPins);
        EXPECT_EQ(ctx().components[component("t1")].source_pin, c.mark);
    }
}

TEST_F(ReplayTest, AnUnusableCoordinateLeavesTheDocumentUnchanged) {
    struct Case {
        std::string lines;
        std::string statement;
    };
    const Case cases[] = {
        {".at t1 -inf 0\n", ".at t1"},
        {".at t1 0 0\n.pin a +nan 0\n", ".pin a"},
        {".at t1 0 0\n.wire a m9 0 0 1e8 0\n", ".wire a"},
        {".at t1 0 0\n.wire a 0 0 1 1\n.via a 0 -inf\n", ".via a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_FALSE(replay(".circuit c\n.inputs a\n.outputs y\nnmos t1 a y gnd\n" + c.lines));
        EXPECT_EQ(im->errors,
                  S{"'" + c.statement +
                    "' has a coordinate that is not a usable number; the positional block is not replayed"});
        EXPECT_EQ(ctx().countComponents(), 0u);
        EXPECT_EQ(ctx().countVertices(), 0u);
        EXPECT_EQ(fresh()->trace_layers.size(), target->trace_layers.size());
        EXPECT_EQ(im->devices, 0u);
    }
    // The origin counts: a point that is fine alone is too far once moved.
    options.origin = {9.99e6f, 0};
    EXPECT_FALSE(replay(inverterHead + ".pin a 1e5 0\n"));
    // A statement the replay does not draw is not checked.
    options.origin = {};
    EXPECT_TRUE(replay(inverterHead + ".wire q 0 0 +inf 0\n.pin q -inf 0\n"));
}

// ---- a drawing exported with its block and replayed ---------------------------------------------------

TEST_F(ReplayTest, AnExportedDrawingComesBackWithItsDevicesWiresAndTerminals) {
    const auto at = [&](ComponentType type, core::Vec2 pos, std::uint8_t transfo, const std::string& name) {
        const std::uint32_t c = root.addComponent(type, pos, transfo, false);
        root.components[c].name = name;
        return c;
    };
    const auto corner = [&](core::Vec2 pos) {
        const std::uint32_t v = root.addVertex();
        root.vertices[v].pos = pos;
        return v;
    };
    const std::uint32_t a = pin(root, at(ComponentType::Input, {-300, 200}, 0, "a"));
    const std::uint32_t y = pin(root, at(ComponentType::Output, {600, 200}, 0, "y"));
    const std::uint32_t p = at(ComponentType::Pmos, {200, 0}, 1, "p");
    const std::uint32_t n = at(ComponentType::Nmos, {200, 400}, 2, "n");
    const std::uint32_t m = at(ComponentType::Nmos, {400, 400}, 3, "m");
    root.components[p].source_pin = 2;
    root.components[n].source_pin = 2; // source drawn at pin 2, drain wired at pin 1
    root.components[m].source_pin = 1;
    const std::uint32_t split = corner({0, 200});
    wire(root, a, split);
    for (const std::uint32_t t : {p, n, m}) wire(root, split, pin(root, t, 0));
    const std::uint32_t out = corner({500, 200});
    wire(root, out, y);
    wire(root, pin(root, p, 1), out);
    wire(root, pin(root, n, 1), out);
    wire(root, pin(root, m, 2), out);
    wire(root, pin(root, p, 2), pin(root, add(root, ComponentType::Vcc)));
    wire(root, pin(root, n, 2), pin(root, add(root, ComponentType::Gnd)));
    wire(root, pin(root, m, 1), pin(root, add(root, ComponentType::Gnd)));
    wire(root, out, pin(root, add(root, ComponentType::VccR)));
    doc->buildCircuit(false);
    NetlistExportOptions exportOptions;
    exportOptions.layout = 2;
    const NetlistExportResult first = buildNetlist(*doc, exportOptions);
    ASSERT_EQ(first.messages, S{});
    ASSERT_EQ(first.netlist.top.transistors.size(), 3u);

    options.origin = {1000, 1000};
    ASSERT_TRUE(replay(morl::netlist::writeText(first.netlist)));
    EXPECT_EQ(im->warnings, S{});
    EXPECT_EQ(im->devices, 3u);
    for (const std::uint32_t t : {p, n, m}) {
        const std::string& name = root.components[t].name;
        SCOPED_TRACE(name);
        const Component& now = ctx().components[component(name)];
        EXPECT_EQ(now.transfo, root.components[t].transfo);
        const core::Vec2 moved = now.pos - ctx().components[component("p")].pos;
        const core::Vec2 was = root.components[t].pos - root.components[p].pos;
        EXPECT_EQ(moved, was);
    }
    // The rail wires are not in the file: each rail pin got its symbol.
    EXPECT_EQ(railPins("p", ComponentType::Vcc), (std::vector<std::size_t>{2}));
    EXPECT_EQ(railPins("n", ComponentType::Gnd), (std::vector<std::size_t>{2}));
    EXPECT_EQ(railPins("m", ComponentType::Gnd), (std::vector<std::size_t>{1}));
    EXPECT_EQ(ofType(ComponentType::VccR).size(), 1u);

    // Exported again, the replayed drawing gives the same lines.
    target->buildCircuit(false);
    const NetlistExportResult second = buildNetlist(*target, exportOptions);
    EXPECT_EQ(second.messages, S{});
    EXPECT_EQ(second.netlist.top.transistors, first.netlist.top.transistors);
    EXPECT_EQ(second.netlist.top.inputs, first.netlist.top.inputs);
    EXPECT_EQ(second.netlist.top.outputs, first.netlist.top.outputs);
    EXPECT_EQ(second.netlist.top.pulls, first.netlist.top.pulls);
}

} // namespace
} // namespace editor::detail
