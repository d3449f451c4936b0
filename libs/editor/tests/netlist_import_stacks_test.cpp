// The gate stacks of a netlist import: measuring parts, series-parallel and unstructured drawing,
// placing single transistors.
#include "netlist_importer.h"

#include "importer_fixture.h"

#include "editor/document.h"

#include "morl/netlist/network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

// The fields are set by name, so the members not listed here keep their defaults. The order of c1
// and c2 matters in the unstructured tests, where c1 lands on pin 1 and c2 on pin 2 of the drawn
// device.
Transistor device(const std::string& name, TransistorKind kind, const std::string& gate,
                  const std::string& c1, const std::string& c2) {
    Transistor t;
    t.name = name;
    t.kind = kind;
    t.gate = gate;
    t.c1 = c1;
    t.c2 = c2;
    return t;
}

// The number is a transistor's index in definition.transistors, not an index into the node list; a
// leaf has no children.
SpNode leaf(std::uint64_t t) {
    return {SpKind::Leaf, t, {}};
}
// Children are indices into the node list that holds this node, and their order is the drawing
// order from top to bottom. The 0 is only a filler for the transistor index, which belongs to
// leaves.
SpNode series(std::vector<std::uint32_t> children) {
    return {SpKind::Series, 0, std::move(children)};
}
// Children are node list indices again, drawn side by side from left to right.
SpNode parallel(std::vector<std::uint32_t> children) {
    return {SpKind::Parallel, 0, std::move(children)};
}

// Adds the gate analysis and component look-ups to the importer fixture. A test fills definition
// and options first, then asks for an importer and calls single drawing steps on it, so no step of
// a whole import runs unless the test calls it.
class StacksTest : public importfix::ImporterTest {
protected:
    // The gate networks of the definition as the import analyses them.
    std::vector<morl::netlist::GateNetworks> networks() const {
        // The rail names come from the import options, so the analysis and the drawing agree on
        // which nets are supplies.
        morl::netlist::NetworkOptions o;
        o.gnd = options.rails.gnd;
        o.vcc = options.rails.vcc;
        return morl::netlist::analyzeGates(definition, o);
    }

    // The checked access makes a stale or invalid index throw instead of reading past the list.
    const Component& component(std::uint32_t c) const { return ctx.components.at(c); }
    // The transistor component named `name`.
    const Component& named(const std::string& name) const {
        // Removed components leave invalid slots behind, which are skipped. With repeated names
        // the first slot wins, so tests that draw one transistor twice look it up through the
        // importer's own component list instead. The reference points into ctx.components; the
        // tests take it after the drawing calls.
        for (const Component& c : ctx.components)
            if (c.valid() && c.name == name) return c;
        // Throwing ends the test with the missing name in the message, where a placeholder
        // component would lead to misleading position failures.
        throw std::out_of_range("no component " + name);
    }
    std::uint32_t countOf(ComponentType type) const {
        // The validity check keeps removed slots, which may still carry a type, out of the count.
        return static_cast<std::uint32_t>(
            std::count_if(ctx.components.begin(), ctx.components.end(),
                          [&](const Component& c) { return c.valid() && c.type == type; }));
    }
};

// ---- measuring -----------------------------------------------------------------------------------------

TEST_F(StacksTest, SizeOfNodeAddsSeriesHeightsAndParallelWidths) {
    // Three devices are enough for a series pair beside a single one: t0 and t1 form the chain y,
    // m, gnd, and t2 bridges y to gnd directly.
    definition.transistors = {device("t0", TransistorKind::nmos, "a", "y", "m"),
                              device("t1", TransistorKind::nmos, "b", "m", "gnd"),
                              device("t2", TransistorKind::nmos, "c", "y", "gnd")};
    // 0, 1, 2 leaves; 3 series(0, 1); 4 parallel(3, 2); 5 series(); 6 parallel()
    const std::vector<SpNode> nodes = {leaf(0),          leaf(1),    leaf(2),     series({0, 1}),
                                       parallel({3, 2}), series({}), parallel({})};
    // gateRows is the extra height below each transistor, in rows; size is in columns and rows,
    // not in drawing units.
    struct Case {
        float gateRows;
        std::uint32_t node;
        BoxSize size;
    };
    // With 0.5 gate rows a leaf is 1 by 1.5. Series node 3 stacks two of them to 1 by 3. Parallel
    // node 4 puts that beside a leaf: width 1 + 1 = 2, height max(3, 1.5) = 3. With 0.25 the pair
    // is 2 * 1.25 = 2.5 high. Nodes without children measure 0 by 0, not one column.
    const Case cases[] = {
        {0, 0, {1, 1}},        {0.5f, 0, {1, 1.5f}}, {0.5f, 3, {1, 3}}, {0.5f, 4, {2, 3}},
        {0.25f, 4, {2, 2.5f}}, {0.5f, 5, {0, 0}},    {0.5f, 6, {0, 0}},
    };
    // One importer serves every case, which works because sizeOfNode reads gate_track_rows at each
    // call and keeps no sizes from an earlier one.
    auto im = importer();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << c.node << ", gate rows " << c.gateRows);
        im->gate_track_rows = c.gateRows;
        const BoxSize size = im->sizeOfNode(nodes, c.node);
        // Exact comparison is fine here: 0.25, 0.5 and their small sums have exact float values.
        EXPECT_EQ(size.width, c.size.width);
        EXPECT_EQ(size.height, c.size.height);
    }
    // The list has indices 0 to 6, so 7 is the first one beyond it.
    EXPECT_THROW(im->sizeOfNode(nodes, 7), std::out_of_range);
    // The root's own child exists; the bad index 5 sits one level lower. The bounds check
    // therefore has to cover children met during the walk, not just the node passed in.
    const std::vector<SpNode> broken = {series({1}), parallel({5})};
    EXPECT_THROW(im->sizeOfNode(broken, 0), std::out_of_range) << "a child beyond the list";
    // Node 0 leads to 1 and 1 back to 0. Both indices are in range, so only cycle detection can
    // end this walk, and it reports a different exception type from the range error.
    const std::vector<SpNode> cyclic = {series({1}), parallel({0})};
    EXPECT_THROW(im->sizeOfNode(cyclic, 0), std::invalid_argument);
}

// A crafted netlist can nest series and parallel nodes arbitrarily deep; measuring walks it without
// recursion.
TEST_F(StacksTest, DeepTreesAreMeasuredWithoutRecursion) {
    // One transistor serves all the leaves, since measuring does not mind the same transistor
    // appearing many times.
    definition.transistors = {device("t0", TransistorKind::nmos, "a", "y", "gnd")};
    constexpr std::uint32_t depth = 20000;
    std::vector<SpNode> nodes = {leaf(0)};
    // Each round wraps the tree so far and a new leaf in one more node, series on even rounds and
    // parallel on odd ones. The list ends with 1 + 2 * 20000 = 40001 nodes and the root last.
    for (std::uint32_t i = 0; i < depth; ++i) {
        // The index of the previous root must be taken before the new leaf is pushed, because the
        // root is found as the last node.
        const auto below = static_cast<std::uint32_t>(nodes.size() - 1);
        nodes.push_back(leaf(0));
        const auto sibling = static_cast<std::uint32_t>(nodes.size() - 1);
        nodes.push_back(i % 2 ? parallel({below, sibling}) : series({below, sibling}));
    }
    auto im = importer();
    const BoxSize size = im->sizeOfNode(nodes, static_cast<std::uint32_t>(nodes.size() - 1));
    // A leaf is 1 by 1 here, as no gate rows are set. Round 0 (series) gives 1 by 2, round 1
    // (parallel) 2 by 2, round 2 gives 2 by 3, round 3 gives 3 by 3. Of 20000 rounds half add a
    // row and half a column, so both sides end at 10001.
    EXPECT_EQ(size.width, depth / 2 + 1);
    EXPECT_EQ(size.height, depth / 2 + 1);
    // gateNetRows walks the same tree and must survive the same depth; it gives one entry for each
    // of the 10001 stacked rows.
    EXPECT_EQ(im->gateNetRows(nodes, static_cast<std::uint32_t>(nodes.size() - 1)).size(), depth / 2 + 1);
}

TEST_F(StacksTest, MeasurePartWithoutSeriesParallelFormCountsTransistorsAndNetLines) {
    auto im = importer();
    im->gate_track_rows = 0.5f;
    // A part without the series-parallel flag is measured as one row of transistors with
    // horizontal net lines below it, so its width is the transistor count.
    PullNetwork part;
    part.transistors = {0, 1, 2};
    part.nets = {"GND", "x", "y", "vcc"}; // rails in any case take no line
    BoxSize size = im->measurePart(part);
    EXPECT_EQ(size.width, 3);
    // One device row, 0.5 gate rows and two lines, for x and y, of 32 units each with 128 units to
    // a row: 1 + 0.5 + 0.5 = 2. Counting the rails as well would give 2.5.
    EXPECT_EQ(size.height, 1 + 0.5f + 2 * 32.0f / 128);

    part.transistors.clear();
    part.nets.clear();
    size = im->measurePart(part);
    EXPECT_EQ(size.width, 1) << "at least one column";
    // Without nets the line term vanishes and 1 + 0.5 remains; the device row is kept even without
    // devices.
    EXPECT_EQ(size.height, 1.5f);

    // A series-parallel flag without nodes is measured as a row too.
    part.seriesParallel = true;
    EXPECT_EQ(im->measurePart(part).width, 1);

    // The part's transistor list is still empty, so the width of 2 can come from the tree only.
    // Once nodes exist the flag takes effect and the height is that of the taller child, 1.5, with
    // no net lines added.
    part.nodes = {leaf(0), leaf(1), parallel({0, 1})};
    part.root = 2;
    size = im->measurePart(part);
    EXPECT_EQ(size.width, 2);
    EXPECT_EQ(size.height, 1.5f);
}

// ---- series-parallel drawing ---------------------------------------------------------------------------

// A two-input NAND whose pull-down transistors are listed ground side first, so that the analysis's
// smallest-index order is the reverse of the chain from the output.
class NandTest : public StacksTest {
protected:
    // The analysis runs once here. The pull-down devices have indices 0 (nb, at ground) and 1 (na,
    // at the output), so a drawing that followed the indices would put the ground side on top.
    NandTest() {
        definition.inputs = {"a", "b"};
        definition.outputs = {"y"};
        definition.transistors = {device("nb", TransistorKind::nmos, "b", "m", "gnd"),
                                  device("na", TransistorKind::nmos, "a", "y", "m"),
                                  device("pa", TransistorKind::pmos, "a", "y", "vcc"),
                                  device("pb", TransistorKind::pmos, "b", "y", "vcc")};
        const auto gates = networks();
        // An ASSERT cannot be used in a constructor because it returns a value-less return
        // statement's worth of control only from void functions; at(0) below therefore stops the
        // test if the analysis finds no gate.
        EXPECT_EQ(gates.size(), 1u);
        pullUp = gates.at(0).pullUp;
        pullDown = gates.at(0).pullDown;
    }
    // Copies, because the list of gates they come from ends with the constructor. A test that
    // replaces the definition must analyse again instead of using them.
    PullNetwork pullUp;
    PullNetwork pullDown;
};

TEST_F(NandTest, SeriesPullDownStacksItsTransistorsFromTheOutputDown) {
    // Column and row offsets differ from zero and from each other, so a dropped or swapped offset
    // shows in the positions.
    constexpr float gateRows = 0.5f;
    constexpr float a = 2;
    constexpr float b = 3;
    auto im = importer();
    im->gate_track_rows = gateRows;
    // gate_track_rows has to be set before measuring, since the height depends on it: two boxes of
    // 1.5 rows make 3. The box is then an exact fit, with no spare height to shift the
    // transistors.
    const BoxSize size = im->measurePart(pullDown);
    ASSERT_EQ(size.width, 1);
    ASSERT_EQ(size.height, 2 + 2 * gateRows);

    // The reordered list keeps its node indices usable, so pullDown.root is still the root to draw
    // from.
    const std::vector<SpNode> nodes = im->nodesInDrawingOrder(pullDown);
    const Terminals ends = im->drawSeriesParallel(nodes, pullDown.root, a, b, size.width, size.height);

    // The transistor at the output comes first, though the analysis lists it second.
    const Component& top = named("na");
    const Component& bottom = named("nb");
    // In numbers, x is 2.5 * 128 = 320, the upper device is centred at 3.5 * 128 = 448 and the
    // lower one at 5 * 128 = 640.
    const float x = (a + 0.5f) * 128;
    EXPECT_EQ(top.pos.y, (b + 0.5f) * 128) << "the first box starts at the part's top row";
    EXPECT_EQ(bottom.pos.y, (b + 1 + gateRows + 0.5f) * 128) << "the second one row and the gate rows lower";
    EXPECT_EQ(at(top.connected[1]).x, x);
    EXPECT_EQ(at(bottom.connected[1]).x, x);
    // Pin 2 is the upper channel end and pin 1 the lower one, so a chain joins pin 1 of one device
    // to pin 2 of the next. The two free ends become the terminals of the whole stack.
    EXPECT_TRUE(ctx.hasWireBetween(top.connected[1], bottom.connected[2]));
    EXPECT_EQ(ends.top, top.connected[2]);
    EXPECT_EQ(ends.bottom, bottom.connected[1]);

    // Gate inputs are recorded in drawing order. Their y is the lower edge of the device row,
    // where the gate rows begin: 4 * 128 = 512 for the first and 5.5 * 128 = 704 for the second.
    ASSERT_EQ(im->gate_inputs.size(), 2u);
    EXPECT_EQ(im->gate_inputs[0].net, "a");
    EXPECT_EQ(im->gate_inputs[0].y, (b + 1) * 128);
    EXPECT_EQ(im->gate_inputs[1].net, "b");
    EXPECT_EQ(im->gate_inputs[1].y, (b + 1 + gateRows + 1) * 128);
    EXPECT_EQ(im->devices, 2u);
}

TEST_F(NandTest, DrawingOrderRunsFromTheSupplyInAPullUpPart) {
    // This replaces the NAND by a NOR. Its pull-up chain lists the output-side device first (index
    // 0) and the supply-side one second (index 1), so the order from the supply down must come out
    // as 1, 0.
    definition.transistors = {device("p2", TransistorKind::pmos, "b", "y", "m"),
                              device("p1", TransistorKind::pmos, "a", "m", "vcc"),
                              device("n1", TransistorKind::nmos, "a", "y", "gnd"),
                              device("n2", TransistorKind::nmos, "b", "y", "gnd")};
    const auto gates = networks();
    ASSERT_EQ(gates.size(), 1u);
    const PullNetwork& up = gates[0].pullUp;
    auto im = importer();
    const std::vector<SpNode> nodes = im->nodesInDrawingOrder(up);
    EXPECT_EQ(morl::netlist::leafTransistors(nodes, up.root), (std::vector<std::uint64_t>{1, 0}));

    // A tree that does not run between the part's ends keeps the analysis's order.
    PullNetwork stray = up;
    // With an output net that no transistor touches, the chain cannot be matched to the part's
    // ends, and the nodes must come back unchanged, neither reordered nor dropped.
    stray.output = "elsewhere";
    EXPECT_EQ(im->nodesInDrawingOrder(stray), up.nodes);
}

TEST_F(NandTest, ParallelPullUpJoinsThreeBusPointsPerBus) {
    constexpr float a = 1;
    constexpr float b = 0;
    auto im = importer();
    // Side 1 is the pull-up side; the source pins checked at the end depend on it.
    im->current_side = 1;
    const BoxSize size = im->measurePart(pullUp);
    ASSERT_EQ(size.width, 2);
    const Terminals ends = im->drawSeriesParallel(pullUp.nodes, pullUp.root, a, b, size.width, size.height);
    // Drawing only records the buses and joinBuses wires them, so counting in between isolates the
    // bus wires: two buses with three points each need 2 * 2 = 4.
    const std::uint32_t segmentsBefore = ctx.countSegments();
    im->joinBuses();
    EXPECT_EQ(ctx.countSegments(), segmentsBefore + 4) << "two wires on each bus";
    EXPECT_TRUE(im->buses.empty());

    const float topY = b * 128;
    const float bottomY = (b + size.height) * 128;
    // Left column, centre and right column: 192, 256 and 320 for a part starting at column 1. The
    // centre point is needed because the part's terminal hangs there.
    const float xs[] = {(a + 0.5f) * 128, (a + 1) * 128, (a + 1.5f) * 128};
    for (const float y : {topY, bottomY}) {
        SCOPED_TRACE(y);
        std::uint32_t line[3];
        for (int i = 0; i < 3; ++i) {
            // Points are registered by position, so the look-up also shows that the vertices lie
            // exactly where the columns meet the bus.
            const auto found = im->points.find(Importer::pointKey({xs[i], y}));
            ASSERT_NE(found, im->points.end()) << xs[i];
            line[i] = found->second;
        }
        EXPECT_TRUE(ctx.hasWireBetween(line[0], line[1]));
        EXPECT_TRUE(ctx.hasWireBetween(line[1], line[2]));
        // Wires run between neighbours. A direct wire from end to end would lie on top of the
        // other two and pass the centre without joining it.
        EXPECT_FALSE(ctx.hasWireBetween(line[0], line[2]));
        if (y == topY)
            EXPECT_EQ(ends.top, line[1]) << "the top terminal is the middle point";
        else
            EXPECT_EQ(ends.bottom, line[1]);
    }
    // Two buses of three points each; a duplicate or a stray point would change the count.
    EXPECT_EQ(im->points.size(), 6u);
    for (const char* name : {"pa", "pb"}) {
        SCOPED_TRACE(name);
        const Component& p = named(name);
        EXPECT_EQ(p.type, ComponentType::Pmos);
        // In a pull-up part the source faces the supply at the top, which is pin 2.
        EXPECT_EQ(p.source_pin, 2);
        // Both channel pins share the column's centre line, so one x serves for the bus points
        // above and below.
        const float x = at(p.connected[1]).x;
        EXPECT_TRUE(ctx.hasWireBetween(p.connected[2], im->points.at(Importer::pointKey({x, topY}))));
        EXPECT_TRUE(ctx.hasWireBetween(p.connected[1], im->points.at(Importer::pointKey({x, bottomY}))));
    }
}

TEST_F(StacksTest, SeriesNodeGivesItsSpareHeightToTheFirstAndLastChild) {
    definition.transistors = {device("t0", TransistorKind::nmos, "a", "y", "m"),
                              device("t1", TransistorKind::nmos, "b", "m", "n"),
                              device("t2", TransistorKind::nmos, "c", "n", "gnd")};
    const std::vector<SpNode> nodes = {leaf(0), leaf(1), leaf(2), series({0, 1, 2})};
    auto im = importer();
    // Each child is 1 row; 2 rows spare.
    im->drawSeriesParallel(nodes, 3, 0, 0, 1, 5);
    // Box heights 2, 1, 2: the transistor sits in the middle of its box.
    EXPECT_EQ(named("t0").pos.y, 1 * 128);
    EXPECT_EQ(named("t1").pos.y, 2.5f * 128) << "an inner child keeps its own height";
    EXPECT_EQ(named("t2").pos.y, 4 * 128);
    // The first gate lies at the bottom of its enlarged box, row 2, not one row below the top.
    EXPECT_EQ(im->gate_inputs[0].y, 2 * 128);

    // A single child gets the whole box.
    const std::vector<SpNode> single = {leaf(0), series({0})};
    // A fresh importer starts with empty lists, but it draws into the same context.
    auto again = importer();
    again->drawSeriesParallel(single, 1, 0, 0, 1, 3);
    // The context now holds two devices named t0, so this one is found through the new importer's
    // list. In a box 3 rows high its centre is at 1.5.
    EXPECT_EQ(component(again->components.at(0)).pos.y, 1.5f * 128);
}

TEST_F(StacksTest, ParallelNodeNarrowerThanItsBoxIsCentred) {
    definition.transistors = {device("t0", TransistorKind::nmos, "a", "y", "gnd"),
                              device("t1", TransistorKind::nmos, "b", "y", "gnd")};
    const std::vector<SpNode> nodes = {leaf(0), leaf(1), parallel({0, 1})};
    auto im = importer();
    // The children need 2 of the 4 columns, so the group starts at column (4 - 2) / 2 = 1 and its
    // devices are centred at 1.5 and 2.5. Terminals stay at the box centre, column 2.
    const Terminals ends = im->drawSeriesParallel(nodes, 2, 0, 0, 4, 1);
    EXPECT_EQ(at(named("t0").connected[1]).x, 1.5f * 128);
    EXPECT_EQ(at(named("t1").connected[1]).x, 2.5f * 128);
    EXPECT_EQ(at(ends.top), (core::Vec2{2 * 128, 0}));
    EXPECT_EQ(at(ends.bottom), (core::Vec2{2 * 128, 128}));
    // joinBuses has not run yet, so the recorded buses can still be read. Each spans from the
    // first child's centre to the last one's, not the full width of the box.
    ASSERT_EQ(im->buses.size(), 2u);
    EXPECT_EQ(im->buses[0].left, 1.5f * 128);
    EXPECT_EQ(im->buses[0].right, 2.5f * 128);
}

TEST_F(StacksTest, NestedParallelBusesOnOneLineShareTheirPoints) {
    // parallel(series(parallel(t0, t1), t2), t3): the inner parallel's top bus lies on the outer one's.
    definition.transistors = {device("t0", TransistorKind::nmos, "a", "y", "m"),
                              device("t1", TransistorKind::nmos, "b", "y", "m"),
                              device("t2", TransistorKind::nmos, "c", "m", "gnd"),
                              device("t3", TransistorKind::nmos, "d", "y", "gnd")};
    // Node 4 is the inner parallel, 5 the series holding it above t2, and 6 the root. The widths
    // are 2 for node 4, 2 for node 5 and 2 + 1 = 3 for the root.
    const std::vector<SpNode> nodes = {leaf(0),          leaf(1),        leaf(2),         leaf(3),
                                       parallel({0, 1}), series({4, 2}), parallel({5, 3})};
    auto im = importer();
    const BoxSize size = im->sizeOfNode(nodes, 6);
    ASSERT_EQ(size.width, 3);
    const Terminals ends = im->drawSeriesParallel(nodes, 6, 0, 0, size.width, size.height);
    // The wires may be drawn only once both buses are known. The inner one covers columns 0.5 to
    // 1.5 and the outer one 1 to 2.5, so wiring each on its own would lay wires over each other
    // between 1 and 1.5.
    im->joinBuses();

    // Top line: inner columns 0.5, 1, 1.5 (its centre is the series child's centre), outer 1, 1.5, 2.5.
    std::vector<std::uint32_t> top;
    for (const float column : {0.5f, 1.0f, 1.5f, 2.5f}) {
        const auto found = im->points.find(Importer::pointKey({column * 128, 0}));
        ASSERT_NE(found, im->points.end()) << column;
        top.push_back(found->second);
    }
    // Column 1.5 is both the inner bus's right end and the outer bus's centre; both must resolve
    // to one vertex.
    EXPECT_EQ(ends.top, im->points.at(Importer::pointKey({1.5f * 128, 0})));
    for (std::size_t i = 1; i < top.size(); ++i) EXPECT_TRUE(ctx.hasWireBetween(top[i - 1], top[i])) << i;
    // A wire from 0.5 to 1.5 would skip the point at column 1.
    EXPECT_FALSE(ctx.hasWireBetween(top[0], top[2]));
}

// ---- single transistors --------------------------------------------------------------------------------

TEST_F(StacksTest, PlaceTransistorMarksSourcesAndNamesByTheOptions) {
    // source is the expected source pin, with 0 for a pass transistor, which has no fixed source.
    struct Case {
        const char* name;
        TransistorKind kind;
        std::uint32_t side;
        bool routeGates;
        bool keepNames;
        ComponentType type;
        std::uint8_t source;
        const char* componentName;
    };
    const Case cases[] = {
        {"pmos on the pull-up side", TransistorKind::pmos, 1, true, true, ComponentType::Pmos, 2, "t1"},
        {"nmos on the pull-down side", TransistorKind::nmos, 0, true, true, ComponentType::Nmos, 1, "t1"},
        {"npass", TransistorKind::npass, 0, true, true, ComponentType::Nmos, 0, "t1"},
        {"ppass", TransistorKind::ppass, 1, true, true, ComponentType::Pmos, 0, "t1"},
        {"gate net in the name", TransistorKind::nmos, 0, false, true, ComponentType::Nmos, 1, "t1:a"},
        {"no names", TransistorKind::nmos, 0, false, false, ComponentType::Nmos, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device under test has index 1, so using index 0 by mistake would show as gate net z
        // in place of a.
        definition.transistors = {device("t0", TransistorKind::nmos, "z", "y", "gnd"),
                                  device("t1", c.kind, "a", "y", "gnd")};
        options.route_gates = c.routeGates;
        options.keep_names = c.keepNames;
        // The options are set before the importer is made. Each case draws another t1 into the
        // same context, so the checks go through this importer's component list, not through the
        // name.
        auto im = importer();
        im->current_side = c.side;
        // An arbitrary non-zero number, which must reappear in the recorded gate input.
        im->gate_index = 4;
        im->gate_track_rows = 0.5f;
        // Box: column 2, row 1, 2 wide, 2.5 tall: the device fills 2 rows above 0.5 gate rows.
        const Terminals ends = im->placeTransistor(1, 2, 1, 2, 2.5f);
        ASSERT_EQ(im->components.size(), 1u);
        const Component& t = component(im->components[0]);
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.source_pin, c.source);
        EXPECT_EQ(t.name, c.componentName);
        EXPECT_EQ(t.transfo, 0);
        EXPECT_EQ(t.pos.y, 2 * 128) << "the centre of the rows above the gate rows";
        // Horizontally it is the channel pin that must be centred, at column 2 + 2 / 2 = 3, so the
        // test checks the pin's x and not the component's.
        EXPECT_EQ(at(t.connected[1]).x, 3 * 128) << "pin 1 on the centre line";
        EXPECT_EQ(ends.top, t.connected[2]);
        EXPECT_EQ(ends.bottom, t.connected[1]);
        EXPECT_EQ(im->devices, 1u);
        ASSERT_EQ(im->gate_inputs.size(), 1u);
        // The device fills rows 1 to 3, and its gate is recorded at the lower edge, row 3, where
        // the remaining half row for gate tracks starts.
        EXPECT_EQ(im->gate_inputs[0].y, 3 * 128);
        EXPECT_EQ(im->gate_inputs[0].vertex, t.connected[0]);
        EXPECT_EQ(im->gate_inputs[0].net, "a");
        EXPECT_EQ(im->gate_inputs[0].gate, 4u);
        EXPECT_TRUE(im->bounds_valid);
        // The bounds must cover the pins, which reach further up and down than the placement
        // point.
        for (const std::uint32_t pin : {ends.top, ends.bottom}) {
            EXPECT_LE(im->bounds_min.y, at(pin).y);
            EXPECT_GE(im->bounds_max.y, at(pin).y);
        }
    }
}

TEST_F(StacksTest, PlaceTransistorKeepsAtLeastOneRowAboveTheGateRows) {
    definition.transistors = {device("t0", TransistorKind::nmos, "a", "y", "gnd")};
    auto im = importer();
    im->gate_track_rows = 2;
    // The box leaves 2.5 - 2 = 0.5 rows for the device, which is raised to 1. Its centre is then
    // at 0.5 * 128 = 64 and its gate at 128.
    im->placeTransistor(0, 0, 0, 1, 2.5f);
    EXPECT_EQ(component(im->components[0]).pos.y, 64);
    EXPECT_EQ(im->gate_inputs[0].y, 128);
    // The definition has a single transistor, so index 1 must throw instead of reading past it.
    EXPECT_THROW(im->placeTransistor(1, 0, 0, 1, 1), std::out_of_range);
}

// ---- unstructured parts --------------------------------------------------------------------------------

TEST_F(StacksTest, UnstructuredRowTiesRailsAndJoinsTheNetLine) {
    // The first channel end goes on pin 1 (right of the column), the second on pin 2 (left of it).
    definition.transistors = {device("t0", TransistorKind::nmos, "a", "x", "VCC"),
                              device("t1", TransistorKind::nmos, "b", "gnd", "x"),
                              device("t2", TransistorKind::nmos, "c", "gnd", "x")};
    // The rails are spelled differently in the devices and in the net list, and y touches no
    // device. That leaves x as the one net with a line.
    PullNetwork part;
    part.side = 0;
    part.output = "y";
    part.transistors = {0, 1, 2};
    part.nets = {"gnd", "vcc", "x"};
    auto im = importer();
    im->gate_track_rows = 0.25f;
    EXPECT_EQ(im->measurePart(part).width, 3);
    const std::uint32_t a = 1;
    const std::uint32_t b = 2;
    // The columns are centred at 1.5, 2.5 and 3.5, in the order of part.transistors.
    const Terminals ends = im->drawUnstructured(part, a, b);
    im->hangAll(); // the rail symbols hang once everything else is drawn
    EXPECT_EQ(ends.top, InvalidIndex) << "the output net has no line";
    EXPECT_EQ(ends.bottom, InvalidIndex);

    // Each rail terminal gets a symbol of its own: t1 and t2 both end at gnd, which gives two
    // ground symbols, not one shared by a wire.
    EXPECT_EQ(countOf(ComponentType::Vcc), 1u);
    EXPECT_EQ(countOf(ComponentType::Gnd), 2u);
    const Component& t0 = named("t0");
    const Component& t1 = named("t1");
    const Component& t2 = named("t2");
    EXPECT_EQ(at(t0.connected[1]).x, 1.5f * 128);
    EXPECT_EQ(at(t2.connected[1]).x, 3.5f * 128);
    for (const Component& c : ctx.components) {
        if (!c.valid() || (c.type != ComponentType::Vcc && c.type != ComponentType::Gnd)) continue;
        const std::uint32_t pin = c.connected[0];
        ASSERT_EQ(ctx.vertices[pin].connected.size(), 2u) << "the symbol and one wire";
    }
    // The supply symbol's pin lies 96 units above the upper channel pin, y growing downwards. The
    // 0 is returned only if no supply symbol exists.
    EXPECT_EQ(at(t0.connected[2]).y - 96, [&] {
        for (const Component& c : ctx.components)
            if (c.valid() && c.type == ComponentType::Vcc) return at(c.connected[0]).y;
        return 0.0f;
    }());

    // The line of x: t0's pin 1 half a track spacing right of its column (a track spacing right is where
    // the next column's gate detour comes down), the others' pin 2 a track spacing left of theirs.
    const float lineY = (b + 0.25f + 1) * 128;
    // The track head is the line's leftmost vertex, here t0's drop at 192 + 16 = 208. Wiring from
    // outside the part joins the net there.
    const auto head = im->track_heads.find("x");
    ASSERT_NE(head, im->track_heads.end());
    EXPECT_EQ(at(head->second), (core::Vec2{1.5f * 128 + 16, lineY}));
    std::vector<std::uint32_t> line;
    // Component pins are left out, so what remains on this y are the vertices of the line itself.
    // Comparing floats exactly works because 0.25 * 128 is a whole number.
    for (std::uint32_t v = 0; v < ctx.vertices.size(); ++v)
        if (ctx.vertices[v].valid() && !ctx.vertices[v].component() && ctx.vertices[v].pos.y == lineY)
            line.push_back(v);
    ASSERT_EQ(line.size(), 3u);
    // Vertex numbers need not run from left to right, so the neighbours have to be found by x.
    std::sort(line.begin(), line.end(), [&](auto l, auto r) { return at(l).x < at(r).x; });
    EXPECT_EQ(at(line[1]).x, 2.5f * 128 - 32);
    EXPECT_EQ(at(line[2]).x, 3.5f * 128 - 32);
    EXPECT_TRUE(ctx.hasWireBetween(line[0], line[1]));
    EXPECT_TRUE(ctx.hasWireBetween(line[1], line[2]));
    EXPECT_FALSE(ctx.hasWireBetween(line[0], line[2]));
    // Each terminal reaches its line through one vertex beside it.
    const auto beside = std::find_if(ctx.vertices.begin(), ctx.vertices.end(), [&](const Vertex& v) {
        // The corner takes its x from the line and its y from the pin, so the path is one level
        // wire and one upright wire.
        return v.valid() && v.pos == core::Vec2{at(line[1]).x, at(t1.connected[2]).y};
    });
    ASSERT_NE(beside, ctx.vertices.end());
    EXPECT_TRUE(ctx.hasWireBetween(t1.connected[2], beside->_index));
    EXPECT_TRUE(ctx.hasWireBetween(beside->_index, line[1]));

    EXPECT_EQ(ctx.vertices[head->second].name, "x");
    // x is no input of the definition, so its line counts as driven from inside.
    EXPECT_TRUE(im->driven_nets.count("x"));
    EXPECT_EQ(im->unstructured, 1u);
    EXPECT_EQ(im->devices, 3u);
    ASSERT_EQ(im->warnings.size(), 1u);
    EXPECT_EQ(im->warnings[0],
              "the network on 'y' has no series-parallel form (3 transistors) and is drawn unstructured");
}

TEST_F(StacksTest, UnstructuredLinesJoinOutputsAndTrackHeads) {
    definition.inputs = {"in"};
    definition.transistors = {device("t0", TransistorKind::pmos, "a", "y", "vcc"),
                              device("t1", TransistorKind::pmos, "b", "in", "y"),
                              device("t2", TransistorKind::pmos, "c", "w", "in")};
    // Lines follow the order of part.nets: y first, then in, then w. vcc takes none.
    PullNetwork part;
    part.side = 1;
    part.output = "y";
    part.transistors = {0, 1, 2};
    part.nets = {"y", "in", "w", "vcc"};
    // Switched off to show at the end that no vertex gets a net name.
    options.keep_names = false;
    auto im = importer();
    // The output node is placed at x 64, exactly on the first column's centre line, which is the
    // awkward spot: a straight riser from the line to the node would run through t0.
    const std::uint32_t output = im->addVertex({64, 600});
    im->outputs["y"] = {output, 0};
    // "in" reaches beyond the part, "w" too (a gate elsewhere, say): both leave through tracks of their own.
    im->laned_nets = {"in", "w"};
    const Terminals ends = im->drawUnstructured(part, 0, 0);

    EXPECT_EQ(ends.top, InvalidIndex);
    ASSERT_NE(ends.bottom, InvalidIndex) << "a pull-up part ends at its output line";
    const float yLine = 128;
    const float inLine = yLine + 32;
    // Returning InvalidIndex for an empty spot lets the same look-up prove that nothing was drawn
    // somewhere.
    const auto vertexAt = [&](core::Vec2 p) {
        const auto v = std::find_if(ctx.vertices.begin(), ctx.vertices.end(),
                                    [&](const Vertex& w) { return w.valid() && w.pos == p; });
        return v == ctx.vertices.end() ? InvalidIndex : v->_index;
    };
    // The node stands on the first column's line, which holds t0, its rail tie and its channel drops, and
    // whose gate pin lies on the column's left edge: the line runs on to between the gate pin and the
    // upper drop, rises there to the node's row and goes across to the node.
    const std::uint32_t pin1Drop = vertexAt({64 + 16, yLine});
    ASSERT_NE(pin1Drop, InvalidIndex);
    // The riser stands at 16, halfway between the gate pin at 0 and the upper drop's place at 64 -
    // 32 = 32. It therefore meets neither, nor the column line at 64.
    const std::uint32_t below = vertexAt({16, yLine});
    const std::uint32_t beside = vertexAt({16, 600});
    ASSERT_NE(below, InvalidIndex);
    ASSERT_NE(beside, InvalidIndex);
    EXPECT_EQ(ends.bottom, below) << "the line's first vertex";
    EXPECT_TRUE(ctx.hasWireBetween(below, pin1Drop));
    EXPECT_TRUE(ctx.hasWireBetween(below, beside));
    EXPECT_TRUE(ctx.hasWireBetween(beside, output));
    EXPECT_EQ(vertexAt({64, yLine}), InvalidIndex) << "nothing rises along the column line";
    EXPECT_EQ(vertexAt({0, yLine}), InvalidIndex) << "nor along the gate pins' edge";

    // The laned lines wait for the routing, with their y and leftmost vertex; none is a track head.
    ASSERT_EQ(im->line_inputs.size(), 2u);
    EXPECT_EQ(im->line_inputs[0].net, "in");
    EXPECT_EQ(im->line_inputs[0].y, inLine);
    EXPECT_EQ(at(im->line_inputs[0].vertex), (core::Vec2{128 + 64 + 16, inLine}));
    EXPECT_EQ(im->line_inputs[1].net, "w");
    EXPECT_EQ(im->line_inputs[1].y, inLine + 32);
    EXPECT_EQ(im->line_inputs[1].gate, 0u);
    EXPECT_TRUE(im->track_heads.empty());

    // An input is driven from outside, so drawing a line for it must not mark it as driven; the
    // other two nets are.
    EXPECT_FALSE(im->driven_nets.count("in")) << "an input of the definition";
    EXPECT_TRUE(im->driven_nets.count("w"));
    EXPECT_TRUE(im->driven_nets.count("y"));
    for (const Vertex& v : ctx.vertices) EXPECT_EQ(v.name, "");

    // An output node not drawn yet: the line becomes the net's track head.
    auto again = importer();
    // The net is known as an output but its node has no vertex yet, so there is nothing to wire to
    // and the line is left for a later step to join.
    again->outputs["y"] = {InvalidIndex, 0};
    const Terminals second = again->drawUnstructured(part, 0, 0);
    EXPECT_EQ(again->track_heads.at("y"), second.bottom);
}

TEST_F(StacksTest, UnstructuredNetWithoutALineIsAMapError) {
    definition.transistors = {device("t0", TransistorKind::nmos, "a", "y", "stray")};
    PullNetwork part;
    part.output = "y";
    part.transistors = {0};
    // Lines are laid out from this list, and stray is neither in it nor a rail. The terminal's
    // look-up must fail loudly and not leave the pin unconnected.
    part.nets = {"y"};
    auto im = importer();
    EXPECT_THROW(im->drawUnstructured(part, 0, 0), std::out_of_range);
}

} // namespace
} // namespace editor::detail
