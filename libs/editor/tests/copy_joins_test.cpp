// Copies of pins that share a point: a paste, a duplicate and a grouping give every copied pin the point
// and the partners it had, and grouping turns a point shared across the selection's border into a pin.
#include "editor/document.h"

#include "copy_check.h"
#include "verilog_fixture.h"

#include "core/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;

// The inverter of a user's report: Vcc and Gnd sit on the transistors' source points.
constexpr const char* kInverter =
    R"({"contexts":[{"context":0,"indexes_vertices":[8,9],"indexes_segments":[0,1,2,3,4,5],"vertices":[)"
    R"({"id":0,"x":272,"y":208,"connected":[{"idx":0,"type":4},{"idx":2,"type":0}]},)"
    R"({"id":1,"x":336,"y":176,"connected":[{"idx":0,"type":4},{"idx":2,"type":6}]},)"
    R"({"id":2,"x":336,"y":240,"connected":[{"idx":0,"type":4},{"idx":0,"type":0}]},)"
    R"({"id":3,"x":272,"y":336,"connected":[{"idx":1,"type":3},{"idx":3,"type":0}]},)"
    R"({"id":4,"x":336,"y":304,"connected":[{"idx":1,"type":3},{"idx":1,"type":0}]},)"
    R"({"id":5,"x":336,"y":368,"connected":[{"idx":1,"type":3},{"idx":3,"type":5}]},)"
    R"({"id":6,"x":176,"y":272,"connected":[{"idx":4,"type":1},{"idx":4,"type":0}]},)"
    R"({"id":7,"x":432,"y":272,"connected":[{"idx":5,"type":2},{"idx":5,"type":0}]},)"
    R"({"id":8,"x":336,"y":272,"connected":[{"idx":0,"type":0},{"idx":1,"type":0},{"idx":5,"type":0}]},)"
    R"({"id":9,"x":272,"y":272,"connected":[{"idx":2,"type":0},{"idx":3,"type":0},{"idx":4,"type":0}]}],)"
    R"("segments":[{"id":0,"a":2,"b":8},{"id":1,"a":8,"b":4},{"id":2,"a":0,"b":9},{"id":3,"a":9,"b":3},)"
    R"({"id":4,"a":6,"b":9},{"id":5,"a":8,"b":7}],"components":[)"
    R"({"id":0,"x":304,"y":208,"type":4,"t":0,"connected":[0,1,2]},)"
    R"({"id":1,"x":304,"y":336,"type":3,"t":0,"connected":[3,4,5]},)"
    R"({"id":2,"x":336,"y":144,"type":6,"t":1,"connected":[1]},)"
    R"({"id":3,"x":336,"y":400,"type":5,"t":3,"connected":[5]},)"
    R"({"id":4,"x":144,"y":272,"type":1,"t":0,"connected":[6],"name":"a"},)"
    R"({"id":5,"x":464,"y":272,"type":2,"t":2,"connected":[7],"name":"y"}]}],)"
    R"("trace_layers":[{"id":0,"name":"metal"}]})";

class CopyJoins : public ::testing::Test, public verilog_test::ClipboardDrawing {
protected:
    void selectAll() {
        ctx().verticesSelectAll(true);
        ctx().componentsSelectAll(true);
    }
    void select(const std::vector<std::uint32_t>& components) {
        for (const std::uint32_t k : components) ctx().selectComponent(ctx().components.at(k), true);
    }
    std::string joins(const Context& c) {
        return copycheck::pinJoins(c, copycheck::allComponents(c), copycheck::allWireVertices(c));
    }

    // A NAND gate whose points hold up to three pins: the supply and both p-channel sources; the
    // output with both p-channel drains and the upper n-channel drain; the series point of the two
    // n-channel transistors; Gnd on the lower source; each Input on a p-channel gate, wired on to its
    // n-channel gate. Components: 0 Vcc, 1 and 2 Pmos, 3 and 4 Nmos, 5 Gnd, 6 and 7 Input, 8 Output.
    std::string nand() {
        doc->clear();
        Context& c = ctx();
        using copycheck::putPinOn;
        const std::uint32_t vcc = add(ComponentType::Vcc, {336, 144}, 1);
        const std::uint32_t pa = add(ComponentType::Pmos, {304, 208});
        putPinOn(c, pa, 1, pin(vcc, 0));
        const std::uint32_t pb = add(ComponentType::Pmos, {400, 208}, 4); // mirrored: channel on the left
        putPinOn(c, pb, 1, pin(vcc, 0));
        EXPECT_EQ(c.vertices[pin(pb, 2)].pos, c.vertices[pin(pa, 2)].pos) << "the mirror's drain";
        putPinOn(c, pb, 2, pin(pa, 2));
        const std::uint32_t na = add(ComponentType::Nmos, {304, 304});
        putPinOn(c, na, 1, pin(pa, 2));
        const std::uint32_t nb = add(ComponentType::Nmos, {304, 400});
        putPinOn(c, nb, 1, pin(na, 2));
        const std::uint32_t gnd = add(ComponentType::Gnd, {336, 480}, 3);
        putPinOn(c, gnd, 0, pin(nb, 2));
        const std::uint32_t a = add(ComponentType::Input, {176, 208});
        putPinOn(c, a, 0, pin(pa, 0));
        chain({pin(pa, 0), pin(na, 0)});
        const std::uint32_t b = add(ComponentType::Input, {480, 208}, 2);
        putPinOn(c, b, 0, pin(pb, 0));
        const std::uint32_t corner = hub({pin(pb, 0)});
        c.vertices[corner].pos = {c.vertices[pin(pb, 0)].pos.x, c.vertices[pin(nb, 0)].pos.y + 64};
        chain({corner, hub({pin(nb, 0)})});
        const std::uint32_t y = add(ComponentType::Output, {560, 272}, 2);
        chain({pin(y, 0), pin(pa, 2)});
        c.components[a].name = "a";
        c.components[b].name = "b";
        c.components[y].name = "y";
        return doc->documentText("");
    }
};

TEST_F(CopyJoins, PasteDuplicateAndGroupKeepPinsThatShareAPoint) {
    struct Case {
        const char* what;
        std::string text;
        const char* table;
    };
    const Case cases[] = {
        {"the reported inverter", kInverter, "0:1\n1:0"},
        {"a nand with three pins on a point", nand(), "00:1\n01:1\n10:1\n11:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.text);
        const std::string original = joins(ctx());
        ASSERT_EQ(copycheck::truthTable(*doc), c.table);
        {
            SCOPED_TRACE("pasted into a new drawing");
            selectAll();
            doc->copyToClipboard({64, 64});
            open(R"({"contexts":[{"context":0}],"trace_layers":[{"id":0,"name":"metal"}]})");
            ASSERT_TRUE(doc->pasteFromClipboard({512, 256}));
            EXPECT_EQ(joins(ctx()), original);
            EXPECT_EQ(copycheck::truthTable(*doc), c.table);
            expectSavesAsItLoads();
        }
        {
            SCOPED_TRACE("duplicated");
            open(c.text);
            selectAll();
            ctx().duplicateSelection();
            EXPECT_EQ(copycheck::pinJoins(ctx(), copycheck::selectedComponents(ctx()),
                                          copycheck::selectedWireVertices(ctx())),
                      original);
            // Without the originals, the copies are the circuit.
            ctx().verticesToggleSelection();
            ctx().componentsToggleSelection();
            ctx().deleteSelection();
            EXPECT_EQ(joins(ctx()), original);
            EXPECT_EQ(copycheck::truthTable(*doc), c.table);
            expectSavesAsItLoads();
        }
        {
            SCOPED_TRACE("grouped");
            open(c.text);
            selectAll();
            const std::uint32_t n = doc->groupFromSelection();
            ASSERT_NE(n, InvalidIndex);
            const Context& inside = *doc->contexts.at(ctx().components[n].context_index);
            EXPECT_EQ(joins(inside), original);
            expectSavesAsItLoads();
            ASSERT_TRUE(doc->enterGroup(ctx().components[n]));
            EXPECT_EQ(copycheck::truthTable(*doc), c.table);
        }
    }
}

// A point shared by a selected and an unselected component becomes a pin of the group, as a wire
// crossing the border does: the outside component stays on its point, which is wired to the
// placement's pin, and the circuit stays what it was.
TEST_F(CopyJoins, GroupingTurnsAPointSharedAcrossTheBorderIntoAPin) {
    const std::string text = nand();
    struct Case {
        const char* what;
        std::vector<std::uint32_t> selected;
        std::size_t pins; // of the new group
    };
    const Case cases[] = {
        // The Inputs on the p-channel gates and the Vcc on their sources stay outside.
        // Four shared points (the supply, two gates, ground) and three crossing wires.
        {"the transistors", {1, 2, 3, 4}, 7},
        {"transistors and rails, the Inputs outside", {0, 1, 2, 3, 4, 5}, 5},
        // The supply, its gate and its drain are shared; its gate and drain are also wired out.
        {"one p-channel transistor", {1}, 5},
        {"the lower n-channel transistor and its Gnd", {4, 5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(text);
        const std::string table = copycheck::truthTable(*doc);
        select(c.selected);
        const std::uint32_t n = doc->groupFromSelection();
        ASSERT_NE(n, InvalidIndex);
        EXPECT_EQ(ctx().components[n].connected.size(), c.pins);
        EXPECT_EQ(copycheck::truthTable(*doc), table);
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        expectSavesAsItLoads();
    }
}

// A wire whose two ends are points the selection shares with outside components goes into the group
// with the selection; the points stay outside, each wired to its pin, and the pin inside faces the
// outside component.
TEST_F(CopyJoins, GroupingTakesAWireBetweenTwoSharedPointsAlong) {
    open(nand());
    const std::uint32_t gateA = pin(1, 0);     // Input a sits on it
    const std::uint32_t lowerGate = pin(3, 0); // wired to gateA
    const std::uint32_t pull = add(ComponentType::VccR, {0, 0});
    copycheck::putPinOn(ctx(), pull, 0, lowerGate);
    ASSERT_TRUE(ctx().hasWireBetween(gateA, lowerGate));
    const std::string table = copycheck::truthTable(*doc);
    select({1, 3});
    const std::uint32_t n = doc->groupFromSelection();
    ASSERT_NE(n, InvalidIndex);
    EXPECT_FALSE(ctx().hasWireBetween(gateA, lowerGate));
    for (const std::uint32_t point : {gateA, lowerGate}) {
        ASSERT_TRUE(ctx().vertices[point].valid());
        bool wiredToAPin = false;
        for (const std::uint32_t p : ctx().components[n].connected)
            wiredToAPin |= ctx().hasWireBetween(p, point);
        EXPECT_TRUE(wiredToAPin) << "vertex " << point;
    }
    EXPECT_EQ(copycheck::truthTable(*doc), table);
    // Input a lies left of its point: the IO inside sits left of the gate, its pin facing left.
    const Context& inside = *doc->contexts.at(ctx().components[n].context_index);
    bool facesLeft = false;
    for (const Component& c : inside.components)
        facesLeft |= c.valid() && c.type == ComponentType::IO && c.transfo == 0;
    EXPECT_TRUE(facesLeft);
    expectSavesAsItLoads();
}

} // namespace
