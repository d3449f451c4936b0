// The trace layer list: new layers' names and colours, removing and moving with the renumbering of
// every element, and the completion of a drawing read without layers.
#include "editor/workspace.h"

#include "drawing_fixture.h"

#include <gtest/gtest.h>

namespace {

using editor::ComponentType;
using editor::Context;
using editor::Workspace;

// Red sits in the lowest byte and alpha, always full, in the highest: rgba(255, 128, 0) is
// 0xff0080ff, the form in which layer colours are compared below.
std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xff000000u | b << 16 | g << 8 | r;
}

// Layers named after their original position: "L0", "L1", ...
void addLayers(Workspace& ws, std::uint32_t count) {
    // The second argument is the colour; the small numbers only fill the field. The name keeps the
    // starting position, so a test can still tell which layer is which after the ids are
    // renumbered.
    for (std::uint32_t i = 0; i < count; ++i) ws.addTraceLayer("L" + std::to_string(i), i);
}

// One wire per given layer value in the context, between two fresh vertices.
std::vector<std::uint32_t> addWires(Context& ctx, const std::vector<std::uint32_t>& layers) {
    std::vector<std::uint32_t> out;
    // The layer values need not name an existing layer: tests pass 7 or 9 to see how stale values
    // are treated. The two addVertex calls may run in either order, so which end is which is not
    // fixed.
    for (const std::uint32_t layer : layers)
        out.push_back(drawing::addWire(ctx, ctx.addVertex(), ctx.addVertex(), layer));
    return out;
}

std::vector<std::uint32_t> wireLayers(const Context& ctx, const std::vector<std::uint32_t>& wires) {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t s : wires) out.push_back(ctx.segments[s].layer);
    return out;
}

// A layer's id must equal its index, because wires and components refer to layers by that number.
// Adding, removing and moving all have to keep this.
void expectIdsArePositions(const Workspace& ws) {
    for (std::uint32_t i = 0; i < ws.trace_layers.size(); ++i) EXPECT_EQ(ws.trace_layers[i].id, i);
}

TEST(TraceLayers, PaletteColours) {
    EXPECT_EQ(editor::layerPalette[0], rgba(255, 128, 0));
    EXPECT_EQ(editor::layerPalette[2], rgba(0, 255, 255));
    EXPECT_EQ(editor::layerPalette[7], rgba(160, 64, 255));
    EXPECT_EQ(editor::layerPalette[8], rgba(235, 235, 235));
}

TEST(TraceLayers, NewLayerNamesAndColours) {
    Workspace ws(QUORREL_REPO_ROOT);
    EXPECT_EQ(ws.newTraceLayer(), 0u);
    EXPECT_EQ(ws.newTraceLayer(), 1u);
    EXPECT_EQ(ws.trace_layers[0].name, "layer 1");
    EXPECT_EQ(ws.trace_layers[0].color, rgba(255, 128, 0));
    EXPECT_EQ(ws.trace_layers[1].name, "layer 2");
    EXPECT_EQ(ws.trace_layers[1].color, rgba(128, 128, 128));
    EXPECT_TRUE(ws.trace_layers[1].visible);
    EXPECT_FALSE(ws.trace_layers[1].locked);
    expectIdsArePositions(ws);

    // Only "layer 2" left: the free number 1 comes back; colours compare without alpha.
    ws.trace_layers = {{"layer 2", 0x100080ffu, true, false, 0}};
    ws.newTraceLayer();
    EXPECT_EQ(ws.trace_layers[1].name, "layer 1");
    // 0x100080ff and palette entry 0, 0xff0080ff, share the low 24 bits 0x0080ff, so entry 0
    // counts as used and the next colour is given out.
    EXPECT_EQ(ws.trace_layers[1].color, rgba(128, 128, 128)) << "(255, 128, 0) is taken at another alpha";
}

TEST(TraceLayers, AllPaletteColoursInUse) {
    Workspace ws(QUORREL_REPO_ROOT);
    // Nine layers use up the palette and the names "layer 1" to "layer 9". "extra" takes position
    // 9 but no number, so the next layer sits at position 10 yet is called "layer 10", and its
    // colour wraps round to entry 10 % 9 = 1.
    for (int i = 0; i < 9; ++i) ws.newTraceLayer();
    ws.addTraceLayer("extra", 0xff000000u);
    ws.newTraceLayer();
    EXPECT_EQ(ws.trace_layers[10].name, "layer 10");
    EXPECT_EQ(ws.trace_layers[10].color, editor::layerPalette[10 % 9]);
}

TEST(TraceLayers, RemoveRenumbersEveryContext) {
    Workspace ws(QUORREL_REPO_ROOT);
    addLayers(ws, 3);
    Context& root = *ws.current;
    // The list holds contexts by pointer, so the reference to the root stays good when another
    // context is added.
    const std::uint32_t inner = ws.addContext(0);
    Context& other = *ws.contexts[inner];
    const auto rootWires = addWires(root, {0, 1, 2, 1, 7});
    const auto otherWires = addWires(other, {2, 1});
    const std::uint32_t c = drawing::addComponent(root, ComponentType::Gnd);
    root.components[c].layer = 2;
    const std::uint32_t d = drawing::addComponent(other, ComponentType::Vcc);
    other.components[d].layer = 1;

    // Nonzero starting values show that the counters are set rather than added to.
    std::uint32_t wires = 99;
    std::uint32_t components = 99;
    ws.currentLayer = 2;
    ASSERT_TRUE(ws.removeTraceLayer(1, &wires, &components));
    // The counts cover both contexts: two wires on layer 1 in the root and one in the other. Only
    // the Vcc component was on that layer.
    EXPECT_EQ(wires, 3u);
    EXPECT_EQ(components, 1u);
    ASSERT_EQ(ws.trace_layers.size(), 2u);
    EXPECT_EQ(ws.trace_layers[1].name, "L2");
    expectIdsArePositions(ws);
    // Wires on the removed layer 1 drop to layer 0 and those on 2 follow their layer down to 1.
    EXPECT_EQ(wireLayers(root, rootWires), (std::vector<std::uint32_t>{0, 0, 1, 0, 7}))
        << "7 stays out of range";
    EXPECT_EQ(wireLayers(other, otherWires), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(root.components[c].layer, 1u);
    EXPECT_EQ(other.components[d].layer, 0u);
    EXPECT_EQ(ws.currentLayer, 1u);
}

TEST(TraceLayers, RemoveMapsTheCurrentLayer) {
    struct Case {
        std::uint32_t current, removed, after;
    };
    // A current layer above the removed one falls by one, one below it stays, and the removed one
    // gives way to the layer beneath, or to 0 when there is none. The out-of-range 9 becomes 0,
    // unlike a wire's stale layer, which is kept.
    const Case cases[] = {{2, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 1}, {9, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " remove " << c.removed);
        Workspace ws(QUORREL_REPO_ROOT);
        addLayers(ws, 3);
        ws.currentLayer = c.current;
        ASSERT_TRUE(ws.removeTraceLayer(c.removed));
        EXPECT_EQ(ws.currentLayer, c.after);
    }
}

TEST(TraceLayers, RemoveRefusesButZeroesTheCounters) {
    Workspace ws(QUORREL_REPO_ROOT);
    addLayers(ws, 1);
    addWires(*ws.current, {0});
    std::uint32_t wires = 5;
    std::uint32_t components = 5;
    EXPECT_FALSE(ws.removeTraceLayer(0, &wires, &components)) << "the only layer";
    EXPECT_EQ(wires, 0u);
    EXPECT_EQ(components, 0u);
    addLayers(ws, 1);
    wires = 5;
    // Position 2 is one past the end of two layers. Either counter may be null, and the other is
    // still zeroed.
    EXPECT_FALSE(ws.removeTraceLayer(2, &wires, nullptr));
    EXPECT_EQ(wires, 0u);
    EXPECT_EQ(ws.trace_layers.size(), 2u);
    EXPECT_FALSE(Workspace(QUORREL_REPO_ROOT).removeTraceLayer(0)) << "an empty list";
}

TEST(TraceLayers, Move) {
    struct Case {
        std::uint32_t a, b;
        std::vector<std::uint32_t> after; // the layers of wires on 0, 1, 2, 3 and 9
        std::vector<std::string> names;
    };
    // The second number is the layer's final position, and the layers between shift by one to
    // close the gap. Moving 0 to 2 sends wires on 0 to 2, on 1 to 0 and on 2 to 1; 3 and the
    // out-of-range 9 stay. Moving a layer onto itself succeeds and changes nothing.
    const Case cases[] = {
        {0, 2, {2, 0, 1, 3, 9}, {"L1", "L2", "L0", "L3"}},
        {3, 1, {0, 2, 3, 1, 9}, {"L0", "L3", "L1", "L2"}},
        {1, 1, {0, 1, 2, 3, 9}, {"L0", "L1", "L2", "L3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " to " << c.b);
        Workspace ws(QUORREL_REPO_ROOT);
        addLayers(ws, 4);
        const auto wires = addWires(*ws.current, {0, 1, 2, 3, 9});
        const std::uint32_t n = drawing::addComponent(*ws.current, ComponentType::Gnd);
        ws.current->components[n].layer = c.a;
        ws.currentLayer = c.a;
        EXPECT_TRUE(ws.moveTraceLayer(c.a, c.b));
        EXPECT_EQ(wireLayers(*ws.current, wires), c.after);
        EXPECT_EQ(ws.current->components[n].layer, c.b);
        EXPECT_EQ(ws.currentLayer, c.b);
        std::vector<std::string> names;
        for (const auto& l : ws.trace_layers) names.push_back(l.name);
        EXPECT_EQ(names, c.names);
        expectIdsArePositions(ws);
    }
    Workspace ws(QUORREL_REPO_ROOT);
    addLayers(ws, 2);
    // Both positions must name an existing layer; the end of the list is not accepted as a target.
    EXPECT_FALSE(ws.moveTraceLayer(0, 2));
    EXPECT_FALSE(ws.moveTraceLayer(2, 0));
}

TEST(TraceLayers, EnsureFromWireColours) {
    Workspace ws(QUORREL_REPO_ROOT);
    Context& ctx = *ws.current;
    // Layer 5 is a placeholder that the call must overwrite from the colour indices. They are met
    // in the order 3, 0, 3, so index 3 makes the first layer, 0 the second, and the third wire
    // reuses the first.
    const auto wires = addWires(ctx, {5, 5, 5});
    const std::uint8_t colours[] = {3, 0, 3};
    for (int i = 0; i < 3; ++i) ctx.segments[wires[i]].color_index = colours[i];
    const std::uint32_t n = drawing::addComponent(ctx, ComponentType::Gnd);
    ctx.components[n].layer = 4;
    const std::uint32_t inner = ws.addContext(0);
    const auto innerWires = addWires(*ws.contexts[inner], {0});
    ws.contexts[inner]->segments[innerWires[0]].color_index = 12;

    ws.ensureTraceLayers();
    ASSERT_EQ(ws.trace_layers.size(), 3u);
    EXPECT_EQ(ws.trace_layers[0].name, "layer 1");
    EXPECT_EQ(ws.trace_layers[0].color, editor::layerPalette[3]);
    EXPECT_EQ(ws.trace_layers[1].name, "layer 2");
    EXPECT_EQ(ws.trace_layers[1].color, editor::layerPalette[0]);
    // This is the same colour as palette entry 0, yet index 12 gets a layer of its own: layers are
    // told apart by colour index, not by the resulting colour.
    EXPECT_EQ(ws.trace_layers[2].color, 0xff0080ffu) << "colour index above 8";
    expectIdsArePositions(ws);
    EXPECT_EQ(wireLayers(ctx, wires), (std::vector<std::uint32_t>{0, 1, 0}));
    EXPECT_EQ(ws.contexts[inner]->segments[innerWires[0]].layer, 2u);
    EXPECT_EQ(ctx.components[n].layer, 4u) << "components keep their layer";

    // A new colour index would call for a fourth layer if the wires were looked at again; the wire
    // also keeps its layer 0.
    ctx.segments[wires[0]].color_index = 7;
    ws.ensureTraceLayers();
    EXPECT_EQ(ws.trace_layers.size(), 3u) << "nothing when layers exist";
    EXPECT_EQ(ctx.segments[wires[0]].layer, 0u);
}

// A drawing with no wires still gets one layer, in keeping with removal, which refuses to take the
// last one.
TEST(TraceLayers, EnsureWithoutWires) {
    Workspace ws(QUORREL_REPO_ROOT);
    ws.ensureTraceLayers();
    ASSERT_EQ(ws.trace_layers.size(), 1u);
    EXPECT_EQ(ws.trace_layers[0].name, "layer 1");
    EXPECT_EQ(ws.trace_layers[0].color, editor::layerPalette[0]);
}

} // namespace
