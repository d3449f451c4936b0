// The instance columns of a netlist import: depth and cycles, rows, column size, channel ranks and the
// column x, and how the pin hookups and the wiring tracks take them up.
#include "netlist_importer.h"

#include "importer_fixture.h"

#include "editor/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace editor::detail {
namespace {

using morl::netlist::Definition;
using morl::netlist::Instance;
using Channel = std::map<std::string, std::uint32_t>;

// The tests fill cells and definition, make an importer over them and call assignColumns. The
// importer is handed a pointer to cells, so a test sets up its cells, nets and options first.
// Tests that run several layouts clear definition.instances in between and make a new importer for
// each.
class ColumnsTest : public importfix::ImporterTest {
protected:
    // Keyed by the cell name that an instance gives. An entry made by cell() points into bodies
    // and names its group by index.
    CellTable cells;
    std::deque<Definition> bodies; // the cells' bodies, at stable addresses

    // A group definition with the box extents in box units and pins at offsets in drawing units.
    std::uint32_t group(float x1, float y1, float x2, float y2, const std::vector<core::Vec2>& pins) {
        // The definition is added first and then fetched by its index, so the reference below is
        // taken after group_defs has grown.
        const std::uint32_t g = doc->addGroupDef();
        GroupDef& def = doc->group_defs[g];
        def.index = g;
        def.x1 = x1;
        def.y1 = y1;
        def.x2 = x2;
        def.y2 = y2;
        for (const core::Vec2 p : pins) {
            IoEntry e;
            e.x1 = p.x;
            e.y1 = p.y;
            def.io.push_back(e);
        }
        return g;
    }

    // A cell with `inputs` then `outputs` ports, drawn by group g with port k on the group's pin k.
    void cell(const std::string& name, std::size_t inputs, std::size_t outputs, std::uint32_t g) {
        // The entry stored below keeps the address of this body. A deque leaves earlier elements
        // where they are on emplace_back, which a vector would not.
        Definition& body = bodies.emplace_back();
        for (std::size_t k = 0; k < inputs; ++k) body.inputs.push_back("i" + std::to_string(k));
        for (std::size_t k = 0; k < outputs; ++k) body.outputs.push_back("o" + std::to_string(k));
        CellEntry entry{g, InvalidIndex, InvalidIndex, &ctx, false, {}, &body};
        // The pin list counts the ports, not the group's pins. A group with fewer pins than ports
        // therefore gets an index past its IO list, which the "short" cell relies on.
        for (std::size_t k = 0; k < inputs + outputs; ++k) entry.pins.push_back(k);
        // Assigning through the name replaces an earlier entry, so a loop can define the same cell
        // anew. The old body and group stay behind unused.
        cells[name] = entry;
    }

    // "gate": inputs left at y -32 and 32, output right at y 0, box 1 unit each way.
    void gateCell() { cell("gate", 2, 1, group(1, 1, 1, 1, {{-64, -32}, {-64, 32}, {64, 0}})); }
    // "inv": one input left and one output right, both at y 0.
    void invCell() { cell("inv", 1, 1, group(1, 1, 1, 1, {{-64, 0}, {64, 0}})); }

    // Nets come in port order, inputs before outputs. The instance name is taken from the current
    // count, so numbering starts again at u0 once the instances are cleared.
    void place(std::vector<std::string> nets, const std::string& cellName = "inv") {
        definition.instances.push_back(
            Instance{"u" + std::to_string(definition.instances.size()), cellName, std::move(nets), false});
    }

    std::unique_ptr<Importer> importer(bool withCells = true) {
        // The base class must be named here. This method hides the base's, and a pointer converts
        // to bool, so an unqualified call would compile and call itself without end.
        return ImporterTest::importer(withCells ? &cells : nullptr);
    }

    // Keeps instance order, so entry i is the column of instance i and can be compared with a
    // plain list of numbers.
    static std::vector<std::uint32_t> columnsOf(const std::vector<InstanceSlot>& slots) {
        std::vector<std::uint32_t> out;
        for (const InstanceSlot& s : slots) out.push_back(s.column);
        return out;
    }
};

// Compares field by field so that a failure names the field. Exact float comparison works because
// the expected positions and reaches are whole numbers that a float holds exactly.
void expectSlot(const InstanceSlot& got, const InstanceSlot& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.column, want.column);
    EXPECT_EQ(got.left_extent, want.left_extent);
    EXPECT_EQ(got.right_extent, want.right_extent);
}

TEST_F(ColumnsTest, WorkedExampleThroughHookupsAndTracks) {
    // The box reaches 2 * 32 = 64 on either side but the pins lie at 80, so the pins set the
    // column's reach.
    cell("buf", 1, 1, group(2, 1, 2, 1, {{-80, 0}, {80, 0}}));
    place({"a", "y"}, "buf");
    auto im = importer();
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(slots.size(), 1u);
    // One left net takes one track plus a spare one, so x = (1 + 1) * 32 + 80 = 144. The first row
    // lies at y 128.
    expectSlot(slots[0], {144, 128, 0, 80, 80});
    EXPECT_EQ(im->left_channels, (std::map<std::uint32_t, Channel>{{0, {{"a", 0}}}}));
    EXPECT_EQ(im->right_channels, (std::map<std::uint32_t, Channel>{{0, {{"y", 0}}}}));

    // assignColumns returns the slots, so the test stores them in the importer itself before the
    // hookups are collected. The channels are already there from the call.
    im->instance_slots = slots;
    im->collectPinHookups();
    ASSERT_EQ(im->pin_hookups.size(), 2u);
    EXPECT_EQ(im->pin_hookups[0].net, "a");
    // Rank 0 of the left channel lies one track spacing outside the reach: 144 - 80 - 32 = 32.
    EXPECT_EQ(im->pin_hookups[0].x, 32.0f);
    EXPECT_EQ(im->pin_hookups[1].net, "y");
    // The right channel mirrors this: 144 + 80 + 32 = 256.
    EXPECT_EQ(im->pin_hookups[1].x, 256.0f);
    // Only the net on the output port counts as driven; "a" is merely read.
    EXPECT_EQ(im->driven_nets, std::set<std::string>{"y"});
    EXPECT_EQ(im->assignTracks(), 1u);
    // Each net has a single hookup, so its track holds just that hookup's x.
    EXPECT_EQ(im->tracks.at("a").xs, std::vector<float>{32});
    EXPECT_EQ(im->tracks.at("y").xs, std::vector<float>{256});
}

TEST_F(ColumnsTest, NoInstancesGiveNothingAndClearTheChannels) {
    invCell();
    for (const bool withCells : {true, false}) {
        SCOPED_TRACE(withCells);
        auto im = importer(withCells);
        // The leftovers sit at an index in use by a normal layout and at one far beyond, so
        // overwriting column 0 alone would not pass.
        im->left_channels[3] = {{"old", 0}};
        im->right_channels[0] = {{"old", 1}};
        EXPECT_TRUE(im->assignColumns().empty());
        EXPECT_TRUE(im->left_channels.empty());
        EXPECT_TRUE(im->right_channels.empty());
    }
}

TEST_F(ColumnsTest, WithoutACellTableEveryInstanceSitsAtTheOrigin) {
    invCell();
    place({"a", "b"});
    place({"b", "c"});
    // An origin away from zero tells a slot put at the origin from one left at its initial values.
    options.origin = {40, -20};
    auto im = importer(false);
    im->left_channels[0] = {{"old", 0}};
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(slots.size(), 2u);
    // Both instances share one position and have no reach, and "b" feeding the second one does not
    // move it to column 1. Here the origin's y is used, unlike in a layout with cells.
    for (const InstanceSlot& s : slots) expectSlot(s, {40, -20, 0, 0, 0});
    EXPECT_TRUE(im->left_channels.empty());
    EXPECT_TRUE(im->right_channels.empty());
}

// An instance sits one column after the deepest instance driving its inputs, or in column 0 if
// nothing drives them. In a cycle, an instance still being worked out counts as 0. For two feeding
// each other, u0 asks u1, u1 finds u0 unfinished and gets 0 + 1 = 1, and u0 gets 1 + 1 = 2.
TEST_F(ColumnsTest, ColumnIsTheLogicDepth) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::string>>> instances; // cell, nets
        // The expected column of each instance, in the order the instances are listed.
        std::vector<std::uint32_t> columns;
    };
    const Case cases[] = {
        {"chain", {{"inv", {"a", "b"}}, {"inv", {"b", "c"}}, {"inv", {"c", "d"}}}, {0, 1, 2}},
        {"chain listed backwards",
         {{"inv", {"c", "d"}}, {"inv", {"b", "c"}}, {"inv", {"a", "b"}}},
         {2, 1, 0}},
        {"two feeding each other", {{"inv", {"p", "q"}}, {"inv", {"q", "p"}}}, {2, 1}},
        {"three in a ring", {{"inv", {"r", "p"}}, {"inv", {"p", "q"}}, {"inv", {"q", "r"}}}, {3, 1, 2}},
        {"own output on own input", {{"gate", {"a", "y", "y"}}}, {0}},
        {"deepest input counts",
         {{"inv", {"a", "b"}}, {"inv", {"b", "c"}}, {"gate", {"a", "c", "y"}}},
         {0, 1, 2}},
        // u2 drives "n" after u1 did: u3 follows u2 (depth 0), not u1 (depth 1).
        {"the later driver counts",
         {{"inv", {"a", "m"}}, {"inv", {"m", "n"}}, {"inv", {"z", "n"}}, {"inv", {"n", "out"}}},
         {0, 1, 0, 1}},
        {"cell not in the table",
         {{"inv", {"a", "b"}}, {"nowhere", {"b", "c"}}, {"inv", {"c", "d"}}},
         {0, 0, 0}},
        {"entry without a body",
         {{"inv", {"a", "b"}}, {"bodiless", {"b", "c"}}, {"inv", {"c", "d"}}},
         {0, 0, 0}},
        {"cell without inputs", {{"inv", {"a", "b"}}, {"source", {"b"}}, {"inv", {"b", "c"}}}, {0, 0, 1}},
        // The first net is the input; the missing output drives nothing.
        {"fewer nets than ports", {{"inv", {"a"}}, {"inv", {"a", "b"}}, {"gate", {"b"}}}, {0, 0, 1}},
    };
    invCell();
    gateCell();
    cell("source", 0, 1, group(1, 1, 1, 1, {{64, 0}}));
    // The copy keeps the inv's group and pins, so the missing body is the only difference from a
    // normal cell. Without a body no port is known as input or output, and the instance neither
    // follows nor drives another.
    cells["bodiless"] = cells["inv"];
    cells["bodiless"].definition = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        definition.instances.clear();
        for (const auto& [cellName, nets] : c.instances) place(nets, cellName);
        auto im = importer();
        const std::vector<InstanceSlot> slots = im->assignColumns();
        EXPECT_EQ(columnsOf(slots), c.columns);
        // Both channel maps hold an entry for each column up to the deepest, even one without
        // instances. The pair feeding each other uses columns 2 and 1 and still gives 3 entries.
        const std::uint32_t columns = *std::max_element(c.columns.begin(), c.columns.end()) + 1;
        EXPECT_EQ(im->left_channels.size(), columns);
        EXPECT_EQ(im->right_channels.size(), columns);
    }
}

// Both instances are in a cycle, which pushes them to columns 1 and 2 and leaves nothing at depth
// 0.
TEST_F(ColumnsTest, AnEmptyColumnStillTakesItsPlace) {
    invCell();
    place({"p", "q"});
    place({"q", "p"});
    auto im = importer();
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(columnsOf(slots), (std::vector<std::uint32_t>{2, 1}));
    // The lookup with at() needs the key to exist, so column 0 must have an empty channel rather
    // than none.
    EXPECT_EQ(im->left_channels.at(0), Channel{});
    EXPECT_EQ(im->right_channels.at(0), Channel{});
    // Column 0 keeps the starting reach of 64 and its spare tracks: x(0) = 32 + 64.
    // x(1) = 96 + 64 + 32 + 128 + (1 + 1) * 32 + 64 = 448; x(2) = 448 + 64 + 64 + 128 + 64 + 64 = 832.
    EXPECT_EQ(slots[1].x, 448.0f);
    EXPECT_EQ(slots[0].x, 832.0f);
}

// A row number is counted per column, while the tallest cell sets the distance between rows for
// the small cells too. Row 1 lies at 128 + 288 = 416 and row 3 at 128 + 3 * 288 = 992.
TEST_F(ColumnsTest, RowsStackDownEachColumnInInstanceOrder) {
    // "tall" is 3 + 3 units high: 192, above the starting 128.
    cell("tall", 1, 1, group(1, 3, 1, 3, {{-64, 0}, {64, 0}}));
    invCell();
    place({"a", "b"}, "inv");     // column 0, row 0
    place({"b", "c"}, "inv");     // column 1, row 0
    place({"x", "y"}, "nowhere"); // column 0, row 1: takes a row though not drawn
    place({"d", "e"}, "tall");    // column 0, row 2
    place({"b", "f"}, "tall");    // column 1, row 1
    place({"g", "h"}, "inv");     // column 0, row 3
    auto im = importer();
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(columnsOf(slots), (std::vector<std::uint32_t>{0, 1, 0, 0, 1, 0}));
    const float pitch = 128;
    const float rowStep = 192 + 96;
    const std::vector<float> ys = {
        pitch, pitch, pitch + rowStep, pitch + 2 * rowStep, pitch + rowStep, pitch + 3 * rowStep};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i].y, ys[i]);
        // Instances 0 and 1 are the first of columns 0 and 1, so their x stands for the whole
        // column.
        EXPECT_EQ(slots[i].x, slots[i].column == 0 ? slots[0].x : slots[1].x);
    }

    // With the starting height the rows lie 128 + 96 apart, whatever the origin's y.
    definition.instances.clear();
    place({"a", "b"});
    place({"c", "d"});
    options.origin = {0, 5000};
    const std::vector<InstanceSlot> small = importer()->assignColumns();
    EXPECT_EQ(small[0].y, 128.0f);
    EXPECT_EQ(small[1].y, 128.0f + 224.0f);
}

// Each side's reach is the largest of 64, the box extent times 32 and the farthest pin on that
// side. Height is the larger of 128 and (y1 + y2) * 32, so 4 + 3 units give 224 while 2 + 1 units
// stay at 128.
TEST_F(ColumnsTest, ColumnReachComesFromBoxesAndPins) {
    struct Case {
        const char* name;
        // Box extents are in box units of 32, whereas the pins and the expected sizes are in
        // drawing units.
        float x1, y1, x2, y2;
        std::vector<core::Vec2> pins;
        float left, right, height;
    };
    const Case cases[] = {
        {"small box: the starting size", 1, 1, 1, 1, {{-64, 0}, {64, 0}}, 64, 64, 128},
        {"box wider than the start", 3, 2, 5, 1, {{-64, 0}, {64, 0}}, 96, 160, 128},
        {"box taller than the start", 1, 4, 1, 3, {{-64, 0}, {64, 0}}, 64, 64, 224},
        {"pins beyond the box", 2, 1, 2, 1, {{-100, 0}, {90, 0}}, 100, 90, 128},
    };
    invCell();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Redefines "probe" for this case; the groups of earlier cases remain in the document but
        // no instance uses them.
        cell("probe", 1, 1, group(c.x1, c.y1, c.x2, c.y2, c.pins));
        definition.instances.clear();
        place({"a", "b"}); // the inv keeps the column's start
        place({"c", "d"}, "probe");
        const std::vector<InstanceSlot> slots = importer()->assignColumns();
        // The inv is checked as well: its slot carries the reach of the whole column, not that of
        // its own box.
        for (const InstanceSlot& s : slots) {
            EXPECT_EQ(s.left_extent, c.left);
            EXPECT_EQ(s.right_extent, c.right);
        }
        // The second row starts one height and a gap of 96 below the first. The taller box gives
        // 224 + 96 + 128 = 448.
        EXPECT_EQ(slots[1].y, c.height + 96 + 128);
    }
}

TEST_F(ColumnsTest, UnusableGroupsAndMissingCellsDoNotWidenTheColumn) {
    invCell();
    // Only a source for the copies below and never placed. Were its group used, the reach would be
    // 400 and the height 18 * 32 = 576.
    cell("huge", 1, 1, group(9, 9, 9, 9, {{-400, 0}, {400, 0}}));
    cells["lost"] = cells["huge"];
    cells["lost"].group_index = InvalidIndex;
    cells["gone"] = cells["huge"];
    // One past the last group. This has to follow the last call of group(), since another group
    // added later would make the index valid.
    cells["gone"].group_index = static_cast<std::uint32_t>(doc->group_defs.size());
    place({"a", "b"});
    place({"c", "d"}, "lost");
    place({"e", "f"}, "gone");
    place({"g", "h"}, "nowhere");
    auto im = importer();
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(columnsOf(slots), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i].left_extent, 64.0f);
        EXPECT_EQ(slots[i].right_extent, 64.0f);
        // Instances that are not drawn still use up a row, at the starting step of 128 + 96 = 224.
        EXPECT_EQ(slots[i].y, 128.0f + 224.0f * static_cast<float>(i));
    }
    // Only the inv's pins enter the channels.
    EXPECT_EQ(im->left_channels.at(0), (Channel{{"a", 0}}));
    EXPECT_EQ(im->right_channels.at(0), (Channel{{"b", 0}}));
}

// A pin goes to the left channel if its x offset is below 0 and to the right one otherwise. Within
// a channel, nets are ranked by the smallest y among their pins, and the supply nets get no rank
// whatever their letter case.
TEST_F(ColumnsTest, ChannelsRankNetsByTheirLowestPin) {
    // Ports: inputs left at y -32 and 32, an input at offset 0 (so right) and y 40, the output right at 0.
    cell("quad", 3, 1, group(1, 1, 1, 1, {{-64, -32}, {-64, 32}, {0, 40}, {64, 0}}));
    invCell();
    place({"m", "k", "gnd", "out1"}, "quad"); // row 0: m at 96, k at 160; gnd left out
    place({"k", "VCC", "t", "out2"}, "quad"); // row 1 (+224): k at 320, t at 392 right of the column
    place({"b", "m", "z", "out3"}, "quad");   // row 2 (+448): b at 544, m at 608
    place({"q", "r"});                        // row 3 (+672): q left at 800, r right at 800
    auto im = importer();
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(columnsOf(slots), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    // "m" has pins at 96 and 608 and takes rank 0 from the first. Ranked by the second it would
    // come after "b" at 544.
    EXPECT_EQ(im->left_channels.at(0), (Channel{{"m", 0}, {"k", 1}, {"b", 2}, {"q", 3}}));
    // Right: out1 at 128, gnd skipped, out2 at 352, t at 392, out3 at 576, z at 616, r at 800.
    EXPECT_EQ(im->right_channels.at(0),
              (Channel{{"out1", 0}, {"out2", 1}, {"t", 2}, {"out3", 3}, {"z", 4}, {"r", 5}}));
    // Four left nets and the spare track give 5 * 32 + 64 = 224.
    EXPECT_EQ(slots[0].x, (4 + 1) * 32.0f + 64);
}

// With equal heights the order is that of plain string comparison: capitals before small letters,
// and a name before a longer one that starts with it.
TEST_F(ColumnsTest, EqualLowestPinsAreRankedByName) {
    // Every pin of the cell lies at y 0; names differ in case and length.
    cell("wide", 3, 3, group(1, 1, 1, 1, {{-64, 0}, {-64, 0}, {-64, 0}, {64, 0}, {64, 0}, {64, 0}}));
    // The nets are listed out of order on both sides, so keeping port order would give other
    // ranks.
    place({"b", "B", "a", "yy", "y", "Y"}, "wide");
    auto im = importer();
    im->assignColumns();
    EXPECT_EQ(im->left_channels.at(0), (Channel{{"B", 0}, {"a", 1}, {"b", 2}}));
    EXPECT_EQ(im->right_channels.at(0), (Channel{{"Y", 0}, {"y", 1}, {"yy", 2}}));
}

TEST_F(ColumnsTest, MismatchedNetsAndPinsOutsideTheIoListStayOutOfTheChannels) {
    invCell();
    cell("short", 1, 1, group(1, 1, 1, 1, {{-64, 0}})); // the output's pin index is past the IO list
    // The counts differ, so none of this instance's nets enters a channel, not even "a" and "b",
    // which have a pin each. The instance keeps its row.
    place({"a", "b", "extra"});                         // three nets for two pins
    place({"c", "d"}, "short");
    auto im = importer();
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(columnsOf(slots), (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(slots[0].y, 128.0f);
    // For "short" the counts agree and pins are judged one by one: "c" has a usable pin and stays,
    // "d" points past the IO list and is dropped.
    EXPECT_EQ(im->left_channels.at(0), (Channel{{"c", 0}}));
    EXPECT_EQ(im->right_channels.at(0), Channel{});
}

TEST_F(ColumnsTest, ColumnXAddsChannelsGapsAndReach) {
    // Column 0: one inv (a -> b) and a gate reading c, d: left nets a, c, d; right nets b, y.
    // Column 1: a "tall" reading b (reach 96 left, 160 right), right net e.
    cell("wide", 1, 1, group(3, 1, 5, 1, {{-64, 0}, {64, 0}}));
    invCell();
    gateCell();
    place({"a", "b"});
    place({"c", "d", "y"}, "gate");
    place({"b", "e"}, "wide");
    options.origin = {1000, 0};
    // Spacing and gap differ from the 32 and 128 of the other tests, which shows that box extents
    // scale by a fixed 32 and not by the track spacing: 3 units still reach 96.
    options.track_spacing = 20;
    options.gate_gap = 50;
    auto im = importer();
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(columnsOf(slots), (std::vector<std::uint32_t>{0, 0, 1}));
    ASSERT_EQ(im->left_channels.at(0).size(), 3u);
    ASSERT_EQ(im->right_channels.at(0).size(), 2u);
    ASSERT_EQ(im->left_channels.at(1).size(), 1u);
    // This gives 80 + 64 + 1000 = 1144. The origin's x enters here once and reaches later columns
    // through x0.
    const float x0 = (3 + 1) * 20 + 64 + 1000;
    // From x0: right reach, right channel with its spare track, gap, left channel of column 1 with
    // its spare track, and left reach. That is 1144 + 64 + 60 + 50 + 40 + 96 = 1454. Net "b" takes
    // a track in both channels.
    const float x1 = x0 + 64 + (2 + 1) * 20 + 50 + (1 + 1) * 20 + 96;
    expectSlot(slots[0], {x0, 128, 0, 64, 64});
    expectSlot(slots[1], {x0, 128 + 224, 0, 64, 64});
    expectSlot(slots[2], {x1, 128, 1, 96, 160});
}

// The depth as a plain memoised recursion over the same drivers.
std::vector<std::uint32_t> recursiveDepths(const Definition& definition, const CellTable& cells) {
    const std::vector<Instance>& instances = definition.instances;
    // Gives null both for a cell missing from the table and for an entry without a body, so
    // callers treat the two alike.
    const auto bodyOf = [&](const Instance& inst) -> const Definition* {
        const auto found = cells.find(inst.definition);
        return found == cells.end() ? nullptr : found->second.definition;
    };
    // Maps a net to the last instance that drives it, as later assignments overwrite earlier ones.
    std::map<std::string, std::uint32_t> drivers;
    for (std::uint32_t i = 0; i < instances.size(); ++i) {
        const Definition* body = bodyOf(instances[i]);
        if (!body) continue;
        // Output nets follow the input nets in port order. The bound on nets.size() covers
        // instances listing fewer nets than the cell has ports.
        for (std::size_t p = body->inputs.size(); p < body->inputs.size() + body->outputs.size(); ++p)
            if (p < instances[i].nets.size()) drivers[instances[i].nets[p]] = i;
    }
    std::vector<std::uint32_t> depth(instances.size(), 0);
    // 0 is not visited, 1 is on the current path and 2 is finished with its depth stored.
    std::vector<int> state(instances.size(), 0);
    std::function<std::uint32_t(std::uint32_t)> visit = [&](std::uint32_t i) -> std::uint32_t {
        if (state[i] == 2) return depth[i];
        // Closes a cycle: the caller adds 1 to this 0, so the instance that meets the path again
        // gets at least depth 1.
        if (state[i] == 1) return 0;
        state[i] = 1;
        std::uint32_t d = 0;
        if (const Definition* body = bodyOf(instances[i])) {
            for (std::size_t k = 0; k < body->inputs.size() && k < instances[i].nets.size(); ++k) {
                const auto driver = drivers.find(instances[i].nets[k]);
                // An instance reading its own output is skipped here. Left to the cycle rule above
                // it would get depth 1 instead of 0.
                if (driver != drivers.end() && driver->second != i)
                    d = std::max(d, visit(driver->second) + 1);
            }
        }
        depth[i] = d;
        state[i] = 2;
        return d;
    };
    // In a cycle the result depends on where the walk starts, so index order is part of the rule.
    // The ring of three gives 3, 1, 2 from u0, but would give 2, 3, 1 from u1.
    for (std::uint32_t i = 0; i < instances.size(); ++i) visit(i);
    return depth;
}

// Compares assignColumns with recursiveDepths on small graphs of at most 40 instances, which also
// bounds how deep the recursion nests.
TEST_F(ColumnsTest, DepthsMatchTheRecursionOnRandomGraphs) {
    cell("c11", 1, 1, group(1, 1, 1, 1, {{-64, 0}, {64, 0}}));
    cell("c21", 2, 1, group(1, 1, 1, 1, {{-64, 0}, {-64, 32}, {64, 0}}));
    cell("c12", 1, 2, group(1, 1, 1, 1, {{-64, 0}, {64, 0}, {64, 32}}));
    cell("c31", 3, 1, group(1, 1, 1, 1, {{-64, 0}, {-64, 32}, {-64, 64}, {64, 0}}));
    cell("c01", 0, 1, group(1, 1, 1, 1, {{64, 0}}));
    cells["c20"] = cells["c21"];
    cells["c20"].definition = nullptr;
    const std::vector<std::string> cellNames = {"c11", "c21", "c12", "c31", "c01", "c20", "none"};
    // The seed is fixed and the standard defines this generator's numbers, so taking them with %
    // yields the same graphs on every run and platform.
    std::mt19937 random(32);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        definition.instances.clear();
        const int count = 1 + static_cast<int>(random() % 40);
        // At most 30 names for up to 40 instances makes shared nets, several drivers of one net
        // and cycles likely.
        const int netPool = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            const std::string& cellName = cellNames[random() % cellNames.size()];
            // Between 0 and 4 nets whatever the cell's port count, so lists too short and too long
            // both occur.
            std::vector<std::string> nets(random() % 5);
            for (std::string& net : nets) net = "n" + std::to_string(random() % netPool);
            place(nets, cellName);
        }
        const std::vector<std::uint32_t> want = recursiveDepths(definition, cells);
        EXPECT_EQ(columnsOf(importer()->assignColumns()), want);
    }
}

TEST_F(ColumnsTest, LongChainsAndRingsAreLaidOut) {
    invCell();
    // One instance per column makes 100,000 columns. Work that went through all instances for each
    // column would take 10^10 steps.
    constexpr std::uint32_t chain = 100'000;
    for (std::uint32_t i = 0; i < chain; ++i) place({"n" + std::to_string(i), "n" + std::to_string(i + 1)});
    auto im = importer();
    const std::vector<InstanceSlot> slots = im->assignColumns();
    ASSERT_EQ(slots.size(), chain);
    EXPECT_EQ(slots.back().column, chain - 1);
    EXPECT_EQ(im->left_channels.size(), chain);
    // Columns lie 384 apart, so the last x is about 38.4 million. Floats are 4 apart there, which
    // still keeps neighbouring columns distinct.
    EXPECT_LT(slots[chain - 2].x, slots.back().x);

    definition.instances.clear();
    place({"r", "p"});
    place({"p", "q"});
    place({"q", "r"});
    EXPECT_EQ(columnsOf(importer()->assignColumns()), (std::vector<std::uint32_t>{3, 1, 2}));
}

} // namespace
} // namespace editor::detail
