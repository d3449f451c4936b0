// The positional block of the flat netlist export: placements, port markers, wires traced between their
// end points with their layer names, vias, the shift to the origin and the written layer names.
#include "editor/netlist_export.h"

#include "morl/netlist/canonical.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include "circuit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using circuitfix::CircuitTest;
using editor::ComponentType;
using editor::Context;
using editor::NetlistExportOptions;
using editor::NetlistExportResult;
using morl::netlist::Layout;
using morl::netlist::Wire;
using morl::netlist::WirePoint;
using S = std::vector<std::string>;

struct ExportLayoutTest : CircuitTest {
    std::uint32_t place(ComponentType type, core::Vec2 pos, std::uint8_t transfo = 0,
                        const std::string& text = "") {
        const std::uint32_t c = root.addComponent(type, pos, transfo, false);
        root.components[c].name = text;
        return c;
    }
    std::uint32_t vertexAt(core::Vec2 pos) {
        const std::uint32_t v = root.addVertex();
        root.vertices[v].pos = pos;
        return v;
    }
    std::uint32_t link(std::uint32_t a, std::uint32_t b, std::uint32_t layer = 0) {
        const std::uint32_t s = root.connectVertices(a, b);
        root.segments[s].layer = layer;
        return s;
    }
    core::Vec2 posOf(std::uint32_t vertex) const { return root.vertices[vertex].pos; }
    // Ties every pin of the transistor that has no wire to its own rail symbol, so it is exported.
    void ground(std::uint32_t transistor) {
        for (const std::uint32_t p : root.components[transistor].connected) {
            if (root.vertices[p].connected.size() == 1)
                wire(root, p, pin(root, add(root, ComponentType::Gnd)));
        }
    }
    NetlistExportResult exportLayout(std::uint32_t layout) {
        doc->buildCircuit(false);
        NetlistExportOptions options;
        options.layout = layout;
        return editor::buildNetlist(*doc, options);
    }
    static bool has(const S& messages, const std::string& line) {
        return std::find(messages.begin(), messages.end(), line) != messages.end();
    }
    static std::vector<Wire> wiresOf(const Layout& layout, const std::string& net) {
        std::vector<Wire> out;
        for (const Wire& w : layout.wires)
            if (w.net == net) out.push_back(w);
        return out;
    }
    static bool endsAt(const Wire& w, const WirePoint& p) {
        return w.points.front() == p || w.points.back() == p;
    }
};

TEST_F(ExportLayoutTest, TheBlockIsShiftedSoThatItsLowestLeftPointIsTheOrigin) {
    const std::uint32_t t = place(ComponentType::Nmos, {-40, 200}, 1, "t1");
    const std::uint32_t in = place(ComponentType::Input, {300, 0}, 2, "a");
    // The Input's pin is the lowest point: at y 12 (the component still stands at y 0).
    root.moveComponent(in, {300, 12 - posOf(pin(root, in)).y});
    ASSERT_EQ(posOf(pin(root, in)).y, 12.0f);
    const std::uint32_t corner = vertexAt({-100, 500}); // a wire point, but layout 1 writes no wires
    link(pin(root, in), corner);
    link(corner, pin(root, t, 0));
    ground(t);

    const NetlistExportResult r = exportLayout(1);
    const Layout& l = r.netlist.top.layout;
    ASSERT_EQ(l.placements.size(), 1u);
    EXPECT_EQ(l.placements[0], (morl::netlist::Placement{"t1", 0, 200 - 12, 1}));
    ASSERT_EQ(l.pins.size(), 1u);
    const core::Vec2 p = posOf(pin(root, in));
    EXPECT_EQ(l.pins[0], (morl::netlist::PinPlacement{"a", p.x + 40, 0, 2}));
    EXPECT_TRUE(l.wires.empty());
    EXPECT_TRUE(l.vias.empty());
    EXPECT_EQ(r.messages, S{});

    // At level 2 the wire's corner is the lowest left point.
    const Layout l2 = exportLayout(2).netlist.top.layout;
    EXPECT_EQ(l2.placements[0], (morl::netlist::Placement{"t1", 60, 200 - 12, 1}));
    EXPECT_EQ(l2.pins[0].x, p.x + 100);
    ASSERT_EQ(l2.wires.size(), 1u);
    EXPECT_EQ(l2.wires[0].points, (std::vector<WirePoint>{{p.x + 100, 0}, {0, 500 - 12}, {"t1", 0}}));
}

TEST_F(ExportLayoutTest, AStraightWireRunsFromTheTransistorPinToTheInputPin) {
    const std::uint32_t t = place(ComponentType::Nmos, {0, 0}, 0, "t1");
    const std::uint32_t in = place(ComponentType::Input, {-200, 0}, 0, "a");
    link(pin(root, t, 0), pin(root, in));
    ground(t);
    doc->buildCircuit(false);

    // Traced from the transistor's pin, as the lower vertex of the two.
    editor::NetlistExporter ex(*doc, {});
    const std::unordered_map<std::uint32_t, std::string> deviceOf{{t, "t1"}};
    editor::WireTracer tracer(ex, root, deviceOf);
    Layout traced;
    tracer.traceNet("a", {root.vertices[pin(root, in)].connected[1].index}, traced);
    const core::Vec2 p = posOf(pin(root, in));
    ASSERT_EQ(traced.wires.size(), 1u);
    EXPECT_EQ(traced.wires[0].points, (std::vector<WirePoint>{{"t1", 0}, {p.x, p.y}}));

    // Written, the canonical order puts the coordinate first.
    const Layout l = exportLayout(2).netlist.top.layout;
    ASSERT_EQ(wiresOf(l, "a").size(), 1u);
    const Wire w = wiresOf(l, "a")[0];
    EXPECT_EQ(w.layer, "");
    ASSERT_EQ(l.pins.size(), 1u);
    EXPECT_EQ(w.points, (std::vector<WirePoint>{{l.pins[0].x, l.pins[0].y}, {"t1", 0}}));
}

TEST_F(ExportLayoutTest, WiresEndAtJunctionsPinsAndLayerChangesButPassInnerPoints) {
    editor::Document& d = *doc;
    const std::uint32_t poly = d.addTraceLayer("poly", 0xff00ff00u);
    const std::uint32_t metal = d.addTraceLayer("metal", 0xff0000ffu);
    const std::uint32_t t1 = place(ComponentType::Nmos, {400, 0}, 0, "t1");
    const std::uint32_t t2 = place(ComponentType::Nmos, {400, 400}, 0, "t2");
    const std::uint32_t in = place(ComponentType::Input, {0, 200}, 0, "a");
    const std::uint32_t bend = vertexAt({100, 200});
    const std::uint32_t junction = vertexAt({200, 200});
    const std::uint32_t via = vertexAt({300, 0});
    root.vertices[via].via = true;
    link(pin(root, in), bend, poly);
    link(bend, junction, poly);
    link(junction, via, poly);
    link(via, pin(root, t1, 0), metal); // the layer changes at the via
    link(junction, pin(root, t2, 0), poly);
    ground(t1);
    ground(t2);

    const NetlistExportResult r = exportLayout(2);
    const Layout& l = r.netlist.top.layout;
    const std::vector<Wire> wires = wiresOf(l, "a");
    const float minX = std::min({posOf(pin(root, in)).x, 100.0f});
    const float minY = std::min({posOf(pin(root, in)).y, 0.0f});
    const auto shifted = [&](std::uint32_t v) { return WirePoint(posOf(v).x - minX, posOf(v).y - minY); };
    ASSERT_EQ(wires.size(), 4u);
    std::size_t atJunction = 0;
    for (const Wire& w : wires) atJunction += endsAt(w, shifted(junction)) ? 1 : 0;
    EXPECT_EQ(atJunction, 3u);
    // The bend is an inner point: one wire of three points from the Input to the junction.
    const auto three =
        std::find_if(wires.begin(), wires.end(), [](const Wire& w) { return w.points.size() == 3; });
    ASSERT_NE(three, wires.end());
    EXPECT_EQ(three->points[1], shifted(bend));
    EXPECT_EQ(three->layer, "poly");
    // Two wires meet at the via, one per layer; the via itself is one record.
    std::vector<std::string> layersAtVia;
    for (const Wire& w : wires)
        if (endsAt(w, shifted(via))) layersAtVia.push_back(w.layer);
    std::sort(layersAtVia.begin(), layersAtVia.end());
    EXPECT_EQ(layersAtVia, (S{"metal", "poly"}));
    ASSERT_EQ(l.vias.size(), 1u);
    EXPECT_EQ(l.vias[0].net, "a");
    EXPECT_EQ(l.vias[0].point, shifted(via));
    EXPECT_EQ(r.messages, S{});

    // Level 1 keeps placements and markers only, still shifted.
    const Layout l1 = exportLayout(1).netlist.top.layout;
    EXPECT_TRUE(l1.wires.empty());
    EXPECT_TRUE(l1.vias.empty());
    EXPECT_EQ(l1.placements.size(), 2u);
    ASSERT_EQ(l1.pins.size(), 1u);
    EXPECT_EQ(l1.pins[0].x, 0.0f); // no wire point lies further left now
}

TEST_F(ExportLayoutTest, AClosedRingIsOneWireBackToItsStart) {
    const core::Vec2 corners[] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    std::vector<std::uint32_t> ring;
    for (const core::Vec2 c : corners) ring.push_back(vertexAt(c));
    std::vector<std::uint32_t> segments;
    // Collected from the second segment on: the wire starts at that segment's vertex a.
    for (std::size_t k = 1; k <= 4; ++k) segments.push_back(link(ring[k % 4], ring[(k + 1) % 4]));
    editor::NetlistExporter ex(*doc, {});
    const std::unordered_map<std::uint32_t, std::string> none;
    editor::WireTracer tracer(ex, root, none);
    Layout out;
    tracer.traceNet("r", segments, out);
    ASSERT_EQ(out.wires.size(), 1u);
    EXPECT_EQ(out.wires[0].points, (std::vector<WirePoint>{{64, 0}, {64, 64}, {0, 64}, {0, 0}, {64, 0}}));
}

TEST_F(ExportLayoutTest, MirroredPartsAreWrittenUnturned) {
    const std::uint32_t t = place(ComponentType::Nmos, {0, 0}, 5, "t1"); // mirrored, one quarter turn
    const std::uint32_t in = place(ComponentType::Input, {-200, 0}, 6, "a");
    link(pin(root, in), pin(root, t, 0));
    ground(t);
    const NetlistExportResult r = exportLayout(1);
    ASSERT_EQ(r.netlist.top.layout.placements.size(), 1u);
    EXPECT_EQ(r.netlist.top.layout.placements[0].rotation, 0u);
    ASSERT_EQ(r.netlist.top.layout.pins.size(), 1u);
    EXPECT_EQ(r.netlist.top.layout.pins[0].rotation, 0u);
    EXPECT_EQ(r.messages, S{"device 't1' has a mirrored transform, which the netlist format cannot write "
                            "down; its rotation is exported as r0"});
}

TEST_F(ExportLayoutTest, ANetHasOneMarkerAndAnInputThatIsAnOutputOneOfEachKind) {
    const std::uint32_t t = place(ComponentType::Nmos, {0, 0}, 0, "t1");
    const std::uint32_t out = place(ComponentType::Output, {-200, 300}, 0, "a");
    const std::uint32_t in = place(ComponentType::Input, {-200, 0}, 0, "a");
    const std::uint32_t again = place(ComponentType::Input, {-200, -300}, 0, "a");
    const std::uint32_t io = place(ComponentType::IO, {-200, 600}, 0, "b"); // names its net, declares none
    link(pin(root, in), pin(root, t, 0));
    link(pin(root, out), pin(root, t, 0));
    link(pin(root, again), pin(root, t, 0));
    link(pin(root, io), pin(root, t, 1));
    ground(t);
    const NetlistExportResult r = exportLayout(1);
    // The input's marker first, whatever the order of the components: the replay takes them so.
    ASSERT_EQ(r.netlist.top.layout.pins.size(), 2u);
    EXPECT_EQ(r.netlist.top.layout.pins[0].node, "a");
    EXPECT_EQ(r.netlist.top.layout.pins[1].node, "a");
    EXPECT_LT(r.netlist.top.layout.pins[0].y, r.netlist.top.layout.pins[1].y)
        << "the input's, then the output's";
    EXPECT_TRUE(has(r.messages, "net 'a' carries more than one port marker; only the first is placed"));

    // A net that is only an input keeps one marker.
    root.removeComponent(out);
    const NetlistExportResult single = exportLayout(1);
    ASSERT_EQ(single.netlist.top.layout.pins.size(), 1u);
    EXPECT_TRUE(has(single.messages, "net 'a' carries more than one port marker; only the first is placed"));
}

TEST_F(ExportLayoutTest, DevicesInsideGroupsGetNoPlacement) {
    group(root, inverterContents);
    const std::uint32_t t = place(ComponentType::Nmos, {0, 0}, 0, "top");
    ground(t);
    doc->buildCircuit(false);
    NetlistExportOptions options;
    options.layout = 2;
    options.expandGroups = true;
    const NetlistExportResult r = editor::buildNetlist(*doc, options);
    EXPECT_EQ(r.netlist.top.transistors.size(), 3u);
    ASSERT_EQ(r.netlist.top.layout.placements.size(), 1u);
    EXPECT_EQ(r.netlist.top.layout.placements[0].device, "top");
    EXPECT_TRUE(has(r.messages, "some exported devices are inside groups, whose positions are in another "
                                "context; the positional block covers the top level only"));
}

TEST_F(ExportLayoutTest, WithTheSelectionOnlySelectedPartsArePlaced) {
    const std::uint32_t t1 = place(ComponentType::Nmos, {0, 0}, 0, "t1");
    const std::uint32_t t2 = place(ComponentType::Nmos, {300, 0}, 0, "t2");
    const std::uint32_t a = place(ComponentType::Input, {-200, 0}, 0, "a");
    const std::uint32_t b = place(ComponentType::Input, {-200, 300}, 0, "b");
    const std::uint32_t junction = vertexAt({150, 200});
    link(pin(root, a), junction);
    link(junction, pin(root, t1, 0));
    link(junction, pin(root, t2, 0));
    link(pin(root, b), pin(root, t1, 1));
    ground(t1);
    ground(t2);
    root.components[t1].selected = true;
    root.components[a].selected = true;
    doc->buildCircuit(false);
    NetlistExportOptions options;
    options.layout = 2;
    options.selectionOnly = true;
    const NetlistExportResult r = editor::buildNetlist(*doc, options);
    const Layout& l = r.netlist.top.layout;
    ASSERT_EQ(l.placements.size(), 1u);
    EXPECT_EQ(l.placements[0].device, "t1");
    // "b" crosses the selection and is declared, but its Input is not selected.
    ASSERT_EQ(l.pins.size(), 1u);
    EXPECT_EQ(l.pins[0].node, "a");
    std::set<std::string> devices;
    for (const Wire& w : l.wires)
        for (const WirePoint& p : w.points)
            if (p.isPinRef()) devices.insert(p.device);
    // t2's pin is not a placed device's: it is written as a coordinate.
    EXPECT_EQ(devices, (std::set<std::string>{"t1"}));
    EXPECT_EQ(wiresOf(l, "a").size(), 3u);
}

TEST_F(ExportLayoutTest, TheBlockIsInCanonicalOrder) {
    // Placed in reverse name order; the block follows the transistor lines.
    const std::uint32_t b = place(ComponentType::Nmos, {0, 0}, 0, "b");
    const std::uint32_t a = place(ComponentType::Nmos, {200, 0}, 0, "a");
    ground(b);
    ground(a);
    const NetlistExportResult r = exportLayout(1);
    morl::netlist::Definition again = r.netlist.top;
    morl::netlist::canonicalize(again);
    EXPECT_EQ(again.layout, r.netlist.top.layout);
    ASSERT_EQ(r.netlist.top.layout.placements.size(), 2u);
    EXPECT_EQ(r.netlist.top.layout.placements[0].device, r.netlist.top.transistors[0].name);
}

// Each layer's name is repaired once; a repaired or made name never takes one another layer is given
// or was written as, which the replay would take for that layer.
TEST_F(ExportLayoutTest, LayerNamesAreRepairedOnceEach) {
    editor::Document& d = *doc;
    d.trace_layers.clear();
    d.addTraceLayer("poly", 0xff00ff00u);
    d.addTraceLayer("metal 1", 0xff00ff00u);
    d.addTraceLayer("1.5", 0xff00ff00u);
    d.addTraceLayer("a//b", 0xff00ff00u);
    d.addTraceLayer("", 0xff00ff00u);
    d.addTraceLayer("-7", 0xff00ff00u);
    d.addTraceLayer("layer_2", 0xff00ff00u); // 6: the name made for 1.5 is this layer's
    d.addTraceLayer("metal#1", 0xff00ff00u); // 7: repaired as metal 1 is
    struct Case {
        std::uint32_t position;
        std::string written;
        std::string message; // empty: none
    };
    const Case cases[] = {
        {0, "poly", ""},
        {1, "metal_1", "layer 'metal 1' is written as 'metal_1'"},
        {2, "layer_2_2", "layer '1.5' is written as 'layer_2_2'"},
        {3, "layer_3", "layer 'a//b' is written as 'layer_3'"},
        {4, "", ""},
        {5, "layer_5", "layer '-7' is written as 'layer_5'"},
        {6, "layer_2", ""},
        {7, "metal_1_2", "layer 'metal#1' is written as 'metal_1_2'"},
        {99, "poly", ""}, // out of range: the first layer
    };
    editor::NetlistExporter ex(d, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ex.messages.clear();
        EXPECT_EQ(ex.layerName(c.position), c.written);
        EXPECT_EQ(ex.layerName(c.position), c.written);
        EXPECT_EQ(ex.messages, c.message.empty() ? S{} : S{c.message});
    }
}

TEST_F(ExportLayoutTest, AWireOnALayerNamedWithDoubleSlashesIsWritten) {
    editor::Document& d = *doc;
    d.trace_layers.clear();
    d.addTraceLayer("poly", 0xff00ff00u);
    const std::uint32_t odd = d.addTraceLayer("m//2", 0xff00ff00u);
    const std::uint32_t t = place(ComponentType::Nmos, {0, 0}, 0, "t1");
    const std::uint32_t in = place(ComponentType::Input, {-200, 0}, 0, "a");
    link(pin(root, in), pin(root, t, 0), odd);
    ground(t);
    const NetlistExportResult r = exportLayout(2);
    ASSERT_EQ(r.netlist.top.layout.wires.size(), 1u);
    EXPECT_EQ(r.netlist.top.layout.wires[0].layer, "layer_1");
    std::string text;
    ASSERT_NO_THROW(text = morl::netlist::writeText(r.netlist));
    EXPECT_EQ(morl::netlist::readText(text).top.layout, r.netlist.top.layout);
}

} // namespace
