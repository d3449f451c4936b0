// Wires on a hidden or locked trace layer under the commands that take the selection: grouping keeps
// them and the circuit through them, or refuses and changes nothing; deleting leaves them and the
// points they end on; copies leave them out and leave them be.
#include "editor/document.h"

#include "copy_check.h"
#include "verilog_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;

constexpr std::uint32_t kMetal = 1;
constexpr const char* kInverterTable = "0:1\n1:0";

using copycheck::WireRecord;

class LockedLayerWires : public ::testing::Test, public verilog_test::ClipboardDrawing {
protected:
    enum Layer : std::uint8_t { editable, locked, hidden, hiddenAndLocked };

    // An nMOS inverter: Gnd, the pull-up and the Output on the transistor's channel points, and the
    // Input wired to the gate by a wire on the second layer, "metal". Components: 0 Nmos, 1 Gnd,
    // 2 pull-up, 3 Output, 4 Input.
    void inverter(Layer layer) {
        doc->clear();
        doc->addTraceLayer("poly", 0xff0000ffu);
        doc->addTraceLayer("metal", 0xff3060a0u);
        Context& c = ctx();
        const std::uint32_t t = add(ComponentType::Nmos, {320, 320});
        copycheck::putPinOn(c, add(ComponentType::Gnd, {400, 400}, 3), 0, pin(t, 1));
        copycheck::putPinOn(c, add(ComponentType::VccR, {400, 240}, 1), 0, pin(t, 2));
        const std::uint32_t out = add(ComponentType::Output, {480, 288}, 2);
        copycheck::putPinOn(c, out, 0, pin(t, 2));
        const std::uint32_t in = add(ComponentType::Input, {160, 320});
        c.components[out].name = "y";
        c.components[in].name = "a";
        gateWire = c.connectVertices(pin(in, 0), pin(t, 0));
        c.segments[gateWire].layer = kMetal;
        doc->trace_layers[kMetal].locked = layer == locked || layer == hiddenAndLocked;
        doc->trace_layers[kMetal].visible = layer == editable || layer == locked;
        ASSERT_EQ(copycheck::truthTable(*doc), kInverterTable);
    }

    void select(const std::vector<std::uint32_t>& components) {
        for (const std::uint32_t k : components) ctx().selectComponent(ctx().components.at(k), true);
    }

    // The wires of the level on that layer.
    static std::vector<WireRecord> wiresOn(const Context& c, std::uint32_t layer) {
        return copycheck::wires(c, [&](const editor::Segment& s) { return s.layer == layer; });
    }

    std::uint32_t gateWire = InvalidIndex;
};

const char* layerName(std::uint8_t layer) {
    static const char* const names[] = {"editable", "locked", "hidden", "hidden and locked"};
    return names[layer];
}

// Grouping the transistor alone keeps the metal wire where it is, its inner end now a point wired to
// the group's pin; grouping the transistor with the Input, which the wire joins, is refused. With the
// layer editable the wire goes with the selection as before.
TEST_F(LockedLayerWires, GroupingKeepsTheCircuitAndEveryWireOfTheLayer) {
    struct Case {
        Layer layer;
        std::vector<std::uint32_t> selected;
        const char* refusedAs; // the layer's state in the refusal; null: grouped
        std::size_t metalOutside;
        std::size_t metalInside;
    };
    const std::vector<std::uint32_t> all{0, 1, 2, 3, 4};
    const Case cases[] = {
        {editable, {0}, nullptr, 0, 0},        {editable, all, nullptr, 0, 1},
        {locked, {0}, nullptr, 1, 0},          {locked, {0, 1, 2}, nullptr, 1, 0},
        {locked, all, "locked", 1, 0},         {locked, {0, 4}, "locked", 1, 0},
        {hidden, {0}, nullptr, 1, 0},          {hidden, all, "hidden", 1, 0},
        {hiddenAndLocked, {0}, nullptr, 1, 0}, {hiddenAndLocked, all, "locked", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(layerName(c.layer)) + ", " +
                     (c.selected == all ? std::string("everything") : std::to_string(c.selected.size())) +
                     " selected");
        inverter(c.layer);
        const std::vector<WireRecord> metal = wiresOn(ctx(), kMetal);
        select(c.selected);
        const std::string before = doc->documentText("");
        log.lines.clear();
        const std::uint32_t n = doc->groupFromSelection();
        if (c.refusedAs) {
            EXPECT_EQ(n, InvalidIndex);
            EXPECT_EQ(log.lines, std::vector<std::string>{"event: cannot group: a wire on metal, which is " +
                                                          std::string(c.refusedAs) +
                                                          ", joins two points of the selection"});
            EXPECT_EQ(doc->documentText(""), before);
            continue;
        }
        ASSERT_NE(n, InvalidIndex);
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        EXPECT_EQ(wiresOn(ctx(), kMetal).size(), c.metalOutside);
        if (c.layer != editable) {
            EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
        }
        const Context& inside = *doc->contexts.at(ctx().components[n].context_index);
        EXPECT_EQ(wiresOn(inside, kMetal).size(), c.metalInside);
        expectSavesAsItLoads();
        // The truth table where the Input is.
        if (c.selected == all) {
            ASSERT_TRUE(doc->enterGroup(ctx().components[n]));
        }
        EXPECT_EQ(copycheck::truthTable(*doc), kInverterTable);
    }
}

// Deleting a component leaves a point that a wire on a hidden or locked layer ends on, with its wires,
// as it leaves a point another component shares; the point is a plain wire vertex after.
TEST_F(LockedLayerWires, DeletingLeavesTheWiresOfTheLayerAndTheirPoints) {
    struct Case {
        Layer layer;
        std::vector<std::uint32_t> selected;
    };
    const Case cases[] = {
        {editable, {0}},  {editable, {0, 4}}, {locked, {0}},
        {locked, {0, 4}}, {hidden, {0, 4}},   {hiddenAndLocked, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(layerName(c.layer)) + ", " + std::to_string(c.selected.size()) +
                     " selected");
        inverter(c.layer);
        const std::vector<WireRecord> metal = wiresOn(ctx(), kMetal);
        const editor::Segment wire = ctx().segments[gateWire];
        select(c.selected);
        ctx().deleteSelection();
        for (const std::uint32_t k : c.selected) EXPECT_TRUE(ctx().components[k].invalid()) << k;
        if (c.layer == editable) {
            EXPECT_TRUE(wiresOn(ctx(), kMetal).empty());
            continue;
        }
        EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
        for (const std::uint32_t end : {wire.a, wire.b}) {
            const editor::Vertex& v = ctx().vertices[end];
            if (!v.component()) {
                EXPECT_FALSE(v.selected || v.selected_component) << "vertex " << end;
            }
        }
        expectSavesAsItLoads();
    }
}

// Copies take the editable wires between what they copy and nothing on the layer, which stays as it
// was.
TEST_F(LockedLayerWires, CopiesLeaveTheLayerAsItWas) {
    for (const Layer layer : {locked, hidden}) {
        SCOPED_TRACE(layerName(layer));
        inverter(layer);
        const std::vector<WireRecord> metal = wiresOn(ctx(), kMetal);
        select({0, 1, 2, 3, 4});
        log.lines.clear();
        doc->copyToClipboard({0, 0});
        ctx().duplicateSelection();
        EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
        ASSERT_TRUE(doc->pasteFromClipboard({640, 0}));
        EXPECT_EQ(wiresOn(ctx(), kMetal), metal);
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        expectSavesAsItLoads();
    }
}

} // namespace
