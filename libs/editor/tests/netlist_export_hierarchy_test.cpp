// The hierarchical netlist export: the order and names of cells, pin orders, the conversion of a
// context (net names, ports, pulls, transistors, instances), cycles, groups without contents,
// hand-edited documents, the hand-over from the flat export, and exports that write and read back.
#include "editor/netlist_export_hierarchy.h"

#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include "circuit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using circuitfix::CircuitTest;
using circuitfix::Inverter;
using editor::CellExporter;
using editor::ComponentType;
using editor::Context;
using editor::NetlistExportOptions;
using editor::NetlistExportResult;
using morl::netlist::Definition;
using morl::netlist::Instance;
using morl::netlist::TransistorKind;
using S = std::vector<std::string>;

// The tests draw small circuits through the fixture's helpers and compare the exported cells,
// nets, devices and messages exactly, in order. Most run the whole export through
// exportHierarchy(); the ones about a single context hand it to a CellExporter, usually through
// convert(). Both routes end in expectWritesAndReadsBack(), so a test about naming also shows that
// the result can be written as text and parsed back equal. Groups nest by placing a group inside
// the contents of another, and duplicateLinked() adds a further placement of the same definition.
// Expected numbers such as t4 or cell3 depend on the order in which components and groups are
// added, so reordering the setup lines changes the results.
const std::string cycleLine = "a group contains itself; the inner placement is not exported";

// Holds the exporter state that convert() passes on, plus helpers that reduce a netlist to lists
// of strings. Those lists keep the order of the netlist, so comparing them also checks the order
// of cells and instances.
struct HierarchyTest : CircuitTest {
    // The export, which must write, read back equal and carry no positional block.
    NetlistExportResult exportHierarchy(const NetlistExportOptions& options = {}) {
        // The export starts from the document's current context, which becomes the top level.
        // Tests that swap in a new document therefore build in its first context and call this
        // without further setup.
        NetlistExportResult r = editor::buildHierarchicalNetlist(*doc, options);
        expectWritesAndReadsBack(r.netlist);
        return r;
    }
    // Checks the top level and each definition for positional data, then does the round trip.
    // Write and parse errors are turned into test failures here, so the caller still gets its
    // netlist and its own expectations still run.
    static void expectWritesAndReadsBack(const morl::netlist::Netlist& netlist) {
        EXPECT_TRUE(netlist.top.layout.empty());
        for (const morl::netlist::NamedDefinition& d : netlist.definitions)
            EXPECT_TRUE(d.body.layout.empty());
        std::string text;
        try {
            text = morl::netlist::writeText(netlist);
        } catch (const morl::netlist::WriteError& e) {
            ADD_FAILURE() << e.what();
            // Without text there is nothing to read back, so the second half is skipped.
            return;
        }
        try {
            EXPECT_EQ(morl::netlist::readText(text), netlist) << text;
        } catch (const morl::netlist::ParseError& e) {
            ADD_FAILURE() << e.what() << "\n" << text;
        }
    }

    // One context converted alone as a top level.
    std::vector<std::string> messages;
    // No context converted through these two members places a group, so they can stay as
    // constructed. The whole export is the route to use for a context with group placements.
    editor::CellNames cellNames;
    editor::PinOrders pinOrders;
    // Runs the exporter without group pins, so ports come from the context's own Input, Output and
    // IO components. Notes are added to the messages member and are not cleared here; a test that
    // converts more than once has to clear them itself.
    Definition convert(const Context& ctx) {
        CellExporter ex(*doc, ctx, {}, messages, cellNames, pinOrders);
        Definition body;
        ex.convert(body);
        morl::netlist::Netlist netlist;
        netlist.circuitName = "cell";
        netlist.top = body;
        expectWritesAndReadsBack(netlist);
        return body;
    }

    static std::uint32_t named(Context& ctx, ComponentType type, const std::string& text) {
        const std::uint32_t c = add(ctx, type);
        ctx.components[c].name = text;
        return c;
    }
    static std::vector<std::string> cellNamesOf(const morl::netlist::Netlist& n) {
        std::vector<std::string> names;
        for (const auto& d : n.definitions) names.push_back(d.name);
        return names;
    }
    // Gives each instance as its name and its cell, so the first placement of B reads "b1:B".
    static std::vector<std::string> instancesOf(const Definition& body) {
        std::vector<std::string> out;
        for (const Instance& i : body.instances) out.push_back(i.name + ":" + i.definition);
        return out;
    }
};

// The expected order is that of a walk that finishes a cell's contents before the cell itself. The
// top reaches B first, B reaches A, so A is done first and then B. The two later placements of A
// find it already written and add only instances.
TEST_F(HierarchyTest, CellsComeBeforeTheCellsThatPlaceThem) {
    // B holds A; A is also placed twice at the top, after B.
    const std::uint32_t b = group(root, inverterContents);
    def(root, b).name = "B";
    Context& bIn = contents(root, b);
    const std::uint32_t aInB = group(bIn, inverterContents);
    def(bIn, aInB).name = "A";
    // Places A's definition in the root as well. The index passed in belongs to bIn, the context
    // the call is made on, while the new component lands in the context given as the second
    // argument.
    bIn.duplicateLinked(aInB, root);
    bIn.duplicateLinked(aInB, root);

    const NetlistExportResult r = exportHierarchy();
    EXPECT_TRUE(r.exported);
    EXPECT_EQ(r.messages, S{});
    EXPECT_EQ(r.netlist.circuitName, "cell");
    ASSERT_EQ(cellNamesOf(r.netlist), (S{"A", "B"}));
    EXPECT_EQ(instancesOf(r.netlist.definitions[1].body), S{"a1:A"});
    // Instances keep the order of their components even though the cells are sorted differently: B
    // was placed first, so b1 leads although cell A comes before cell B.
    EXPECT_EQ(instancesOf(r.netlist.top), (S{"b1:B", "a1:A", "a2:A"}));
    // Each cell is an inverter with its ports.
    const Definition& a = r.netlist.definitions[0].body;
    EXPECT_EQ(a.transistors.size(), 2u);
    EXPECT_EQ(a.inputs.size(), 1u);
    EXPECT_EQ(a.outputs.size(), 1u);
    // Index 1 is a1, the first top-level placement of A. It has one net for the inverter's input
    // and one for its output.
    EXPECT_EQ(r.netlist.top.instances[1].nets.size(), 2u);
}

TEST_F(HierarchyTest, DeepNestingOrdersInnermostFirst) {
    // D in C in B in A, with a second D beside C in B, and A at the top.
    const std::uint32_t a = group(root, inverterContents);
    def(root, a).name = "A";
    Context& aIn = contents(root, a);
    const std::uint32_t b = group(aIn, inverterContents);
    def(aIn, b).name = "B";
    Context& bIn = contents(aIn, b);
    const std::uint32_t c = group(bIn, inverterContents);
    def(bIn, c).name = "C";
    Context& cIn = contents(bIn, c);
    const std::uint32_t d = group(cIn, inverterContents);
    def(cIn, d).name = "D";
    // The second placement of D sits after C in B. D is already written when the walk gets there,
    // so it must not appear a second time among the cells.
    cIn.duplicateLinked(d, bIn);
    const NetlistExportResult r = exportHierarchy();
    EXPECT_EQ(r.messages, S{});
    ASSERT_EQ(cellNamesOf(r.netlist), (S{"D", "C", "B", "A"}));
    EXPECT_EQ(instancesOf(r.netlist.definitions[1].body), S{"d1:D"});
    // Numbers restart in each cell: D is d1 inside C and d1 again inside B.
    EXPECT_EQ(instancesOf(r.netlist.definitions[2].body), (S{"c1:C", "d1:D"}));
    EXPECT_EQ(instancesOf(r.netlist.definitions[3].body), S{"b1:B"});
    EXPECT_EQ(instancesOf(r.netlist.top), S{"a1:A"});
}

TEST_F(HierarchyTest, CellNamesAreRepairedAndMadeUnique) {
    // Both name lists are in definition order, so cells[k] is what the group named defNames[k] is
    // written as.
    struct Case {
        S defNames;
        S cells;
        S messages;
    };
    // A made name is "cell" plus the definition's index. In the first case the definitions have
    // indexes 0 to 6: the unnamed one at 3 wants cell3, which the first group holds, and becomes
    // cell3_2, while "my alu" at 4 becomes cell4. The given names have to be reserved before any
    // name is made, or the third case would hand cell0 to the unnamed group and rename the one
    // that was really called that.
    const std::vector<Case> cases = {
        {{"cell3", "alu", "alu", "", "my alu", ".x", "NMOS"},
         {"cell3", "alu", "alu_2", "cell3_2", "cell4", "cell5", "cell6"},
         // The unnamed definition's made name gives way to the group named like it, silently.
         {"two groups are named 'alu'; the second definition is written as 'alu_2'",
          "group name 'my alu' cannot be written down and is replaced by 'cell4'",
          "group name '.x' cannot be written down and is replaced by 'cell5'",
          "group name 'NMOS' cannot be written down and is replaced by 'cell6'"}},
        {{"x", "y", "z", ""}, {"x", "y", "z", "cell3"}, {}},
        // Also when the made name comes first: the group keeps the name it is given.
        {{"", "cell0", "a b"},
         {"cell0_2", "cell0", "cell2"},
         {"group name 'a b' cannot be written down and is replaced by 'cell2'"}},
        // Names differing in letter case are different cells.
        {{"Alu", "alu"}, {"Alu", "alu"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells.front());
        // A new document for each case makes definition indexes start at 0 again, which the
        // expected cellN names rely on.
        doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
        Context& top = *doc->contexts[0];
        for (const std::string& name : c.defNames) def(top, group(top, inverterContents)).name = name;
        const NetlistExportResult r = exportHierarchy();
        EXPECT_EQ(cellNamesOf(r.netlist), c.cells);
        EXPECT_EQ(r.messages, c.messages);
    }
}

TEST_F(HierarchyTest, PortsAreInputsThenOutputsThenOthersAndInstancesFollow) {
    // Contents components Output y (0), IO z (1), Input a (2): the io list follows component order.
    const std::uint32_t p = group(root, [](Context& in) {
        named(in, ComponentType::Output, "y");
        named(in, ComponentType::IO, "z");
        named(in, ComponentType::Input, "a");
    });
    def(root, p).name = "pins";
    ASSERT_EQ(def(root, p).io.size(), 3u);
    // The result holds positions in the io list, not component indexes. The Input is entry 2, the
    // Output entry 0 and the IO entry 1, which gives 2, 0, 1.
    EXPECT_EQ(editor::groupPinOrder(contents(root, p), def(root, p).io),
              (std::vector<std::uint32_t>{2, 0, 1}));
    // The outer nets get names that differ from the inner ports, so the instance's net list shows
    // which pin each position was bound to. Pin 2 carries "aa" and has to come first, because port
    // "a" is the cell's first port.
    root.vertices[pin(root, p, 0)].name = "yy";
    root.vertices[pin(root, p, 1)].name = "zz";
    root.vertices[pin(root, p, 2)].name = "aa";

    const NetlistExportResult r = exportHierarchy();
    ASSERT_EQ(r.netlist.definitions.size(), 1u);
    const Definition& cell = r.netlist.definitions[0].body;
    EXPECT_EQ(cell.inputs, S{"a"});
    EXPECT_EQ(cell.outputs, S{"y"});
    EXPECT_EQ(cell.io, S{"z"});
    ASSERT_EQ(r.netlist.top.instances.size(), 1u);
    EXPECT_EQ(r.netlist.top.instances[0].nets, (S{"aa", "yy", "zz"}));
    EXPECT_EQ(r.messages, S{});
}

// An entry counts only if its component can still be found. Skipped entries keep their place in
// the numbering: the Input is at position 2, the Output at 5 and the IO at 0, so the answer is 2,
// 5, 0 and is not closed up to 0, 1, 2.
TEST_F(HierarchyTest, GroupPinOrderLeavesOutEntriesWithoutAComponent) {
    Context& in = root;
    const std::uint32_t io = add(in, ComponentType::IO);
    const std::uint32_t out = add(in, ComponentType::Output);
    const std::uint32_t gone = add(in, ComponentType::Input);
    const std::uint32_t inp = add(in, ComponentType::Input);
    // The component index stays inside the range of indexes handed out, unlike 999, so this entry
    // tests for a removed component and not for an index that is too large. The later Input must
    // still be found under its old index afterwards.
    in.removeComponent(gone);
    std::vector<editor::IoEntry> list(6);
    list[0].component = io;
    list[1].component = InvalidIndex;
    list[2].component = inp;
    list[3].component = 999; // past the component list
    list[4].component = gone;
    list[5].component = out;
    EXPECT_EQ(editor::groupPinOrder(in, list), (std::vector<std::uint32_t>{2, 5, 0}));
}

// A made instance name is the cell name in lower case plus a number. When the transistor holds
// adder2, the second placement becomes adder2_2 and the third is still adder3, so a clash does not
// shift the numbers that follow.
TEST_F(HierarchyTest, InstancesAreNumberedPerCellAndShareNamesWithTransistors) {
    for (const bool clash : {false, true}) {
        SCOPED_TRACE(clash);
        doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
        Context& top = *doc->contexts[0];
        const std::uint32_t p = group(top, inverterContents);
        def(top, p).name = "Adder";
        top.duplicateLinked(p, top);
        top.duplicateLinked(p, top);
        // The transistor is added after all three placements and still keeps its name, so given
        // names are collected before any instance is numbered.
        if (clash) named(top, ComponentType::Nmos, "adder2");
        const NetlistExportResult r = exportHierarchy();
        const S expected = clash ? S{"adder1:Adder", "adder2_2:Adder", "adder3:Adder"}
                                 : S{"adder1:Adder", "adder2:Adder", "adder3:Adder"};
        EXPECT_EQ(instancesOf(r.netlist.top), expected);
        // A made name gives way to the transistor's without a note: the drawing has one adder2.
        EXPECT_EQ(r.messages, S{});
    }
}

// Only placements that need a made name use up a number. The first placement keeps u1, so the one
// with the unusable name gets inv1 although it is the second placement of the cell. Transistors
// count differently, by their position among all transistors.
TEST_F(HierarchyTest, PlacementNamesAreKeptRepairedOrNumbered) {
    const std::uint32_t p = group(root, inverterContents);
    def(root, p).name = "inv";
    const std::uint32_t q = root.duplicateLinked(p, root);
    const std::uint32_t s = root.duplicateLinked(p, root);
    root.components[p].name = "u1";
    root.components[q].name = "bad name";
    root.components[s].name = "u1";
    const NetlistExportResult r = exportHierarchy();
    EXPECT_EQ(instancesOf(r.netlist.top), (S{"u1:inv", "inv1:inv", "u1_2:inv"}));
    EXPECT_EQ(r.messages, (S{"group name 'bad name' cannot be written down and is replaced by 'inv1'",
                             "two devices are named 'u1'; the second is written as 'u1_2'"}));
}

// Each vertex is a net of its own here, as nothing is wired. The first gets n1; the third would be
// next with n2, but the second vertex owns that name, so it moves on to n3 and the last gets n4.
TEST_F(HierarchyTest, NumberedNetsSkipNamesInUse) {
    const std::uint32_t v0 = root.addVertex();
    const std::uint32_t v1 = root.addVertex();
    const std::uint32_t v2 = root.addVertex();
    const std::uint32_t v3 = root.addVertex();
    root.vertices[v1].name = "n2";
    // The exporter is used directly because the test needs its vertexNet and netNames after the
    // conversion. vertexNet leads from a vertex to its net's number, which is the position of the
    // name in netNames.
    CellExporter ex(*doc, root, {}, messages, cellNames, pinOrders);
    Definition body;
    ex.convert(body);
    const auto netName = [&](std::uint32_t v) {
        return ex.netNames.at(static_cast<std::size_t>(ex.vertexNet.at(v)));
    };
    EXPECT_EQ(netName(v0), "n1");
    EXPECT_EQ(netName(v1), "n2");
    EXPECT_EQ(netName(v2), "n3");
    EXPECT_EQ(netName(v3), "n4");
    EXPECT_EQ(messages, S{});
}

// The Input's name and the label of an unrelated vertex are both "a". The port's net keeps the
// name and the labelled net takes n1. The label "x y" fails for its own reason and takes n2, so
// only nets in need of a number use one up.
TEST_F(HierarchyTest, OwnNetNamesThatClashOrFailAreNumbered) {
    const std::uint32_t a = named(root, ComponentType::Input, "a");
    const std::uint32_t clash = root.addVertex();
    const std::uint32_t bad = root.addVertex();
    root.vertices[clash].name = "a";
    root.vertices[bad].name = "x y";
    const std::uint32_t t = add(root, ComponentType::Nmos);
    wire(root, pin(root, a), pin(root, t, 0));
    wire(root, clash, pin(root, t, 1));
    wire(root, bad, pin(root, t, 2));
    const Definition body = convert(root);
    ASSERT_EQ(body.transistors.size(), 1u);
    // Pin 0 of a transistor is the gate and pins 1 and 2 are the channel ends. With no source
    // marked they stay in that order, so c1 and c2 show the names of the second and third net.
    EXPECT_EQ(body.transistors[0].gate, "a");
    EXPECT_EQ(body.transistors[0].c1, "n1");
    EXPECT_EQ(body.transistors[0].c2, "n2");
    EXPECT_EQ(messages, (S{"two nets are named 'a'; the second is numbered instead, as 'n1'",
                           "net name 'x y' cannot be written down and is replaced by 'n2'"}));
}

TEST_F(HierarchyTest, PortComponentNamesNameTheirNets) {
    // Input a on a net whose vertices say b; a second Input named a on another net; an Input named
    // like the ground rail; two Input components on one net.
    const std::uint32_t a = named(root, ComponentType::Input, "a");
    const std::uint32_t hub = root.addVertex();
    root.vertices[hub].name = "b";
    // The hub's label "b" loses to the port's name, and no message mentions it. The Output y joins
    // this same net later and is therefore written as "a".
    wire(root, pin(root, a), hub);
    const std::uint32_t a2 = named(root, ComponentType::Input, "a");
    const std::uint32_t g = named(root, ComponentType::Input, "gnd");
    // Puts a ground rail into the drawing. It is added after the Input named gnd, yet that Input
    // is the one to lose the name and end up on n2.
    wire(root, pin(root, add(root, ComponentType::Gnd)), pin(root, add(root, ComponentType::Nmos), 1));
    const std::uint32_t twice = named(root, ComponentType::Input, "d");
    wire(root, pin(root, twice), pin(root, named(root, ComponentType::Input, "e")));
    const std::uint32_t y = named(root, ComponentType::Output, "y");
    wire(root, pin(root, y), hub);
    const std::uint32_t z = named(root, ComponentType::IO, "z");
    wire(root, pin(root, z), pin(root, named(root, ComponentType::IO, "z2")));

    const Definition body = convert(root);
    // The second a and the gnd Input are numbered: a name cannot stand for two nets. Every port that
    // loses its name says what it is written as.
    EXPECT_EQ(body.inputs, (S{"a", "n1", "n2", "d"}));
    EXPECT_EQ(body.outputs, S{"a"});
    EXPECT_EQ(body.io, S{"z"});
    EXPECT_EQ(
        messages,
        (S{"port 'a' lies on net 'n1' and is written under that name",
           "port 'gnd' lies on net 'n2' and is written under that name",
           "net 'd' has more than one Input component; it is listed once, and port 'e' is written as 'd'",
           "port 'y' lies on net 'a' and is written under that name",
           "net 'z' has more than one IO component; it is listed once, and port 'z2' is written as 'z'"}));
    (void)a2;
    (void)g;
}

TEST_F(HierarchyTest, RailsPullsAndTheirMessages) {
    const std::uint32_t a = named(root, ComponentType::Input, "a");
    const Inverter inv = inverter(root);
    wire(root, pin(root, a), inv.in);
    wire(root, inv.out, pin(root, named(root, ComponentType::Output, "y")));
    // A VccR on a net becomes a pull-up entry under that net's name and a GndR a pull-down entry.
    // Neither makes the net a rail, so y and a stay ordinary ports.
    wire(root, inv.out, pin(root, add(root, ComponentType::VccR)));
    wire(root, inv.in, pin(root, add(root, ComponentType::GndR)));
    // A separate net holding both rails.
    wire(root, pin(root, add(root, ComponentType::Gnd)), pin(root, add(root, ComponentType::Vcc)));
    const Definition body = convert(root);
    EXPECT_EQ(messages, S{"a net reaches both rails and is written as ground"});
    EXPECT_EQ(body.inputs, S{"a"});
    EXPECT_EQ(body.outputs, S{"y"});
    ASSERT_EQ(body.pulls.size(), 2u);
    EXPECT_TRUE(body.pulls.at("y").pullup);
    EXPECT_FALSE(body.pulls.at("y").pulldown);
    EXPECT_TRUE(body.pulls.at("a").pulldown);
    // pmos from vcc to y, nmos from y to gnd, both unmarked.
    ASSERT_EQ(body.transistors.size(), 2u);
    EXPECT_EQ(body.transistors[0],
              (morl::netlist::Transistor{"t1", TransistorKind::ppass, "a", "y", "vcc", false}));
    EXPECT_EQ(body.transistors[1],
              (morl::netlist::Transistor{"t2", TransistorKind::npass, "a", "gnd", "y", false}));
}

// The channel end marked as the source is written as c2. Mark 1 names pin 1, so p1 moves to c2 and
// the pair becomes p2, p1; mark 2 names pin 2 and the pins stay in order. With no mark, or with
// both as in 3, there is no single source: the device gets the pass kind and keeps pin order, and
// only the double mark causes a message.
TEST_F(HierarchyTest, TheSourceMarkChoosesKindAndTerminals) {
    const std::string both =
        "a transistor has both channels marked as the source; exported with no source designated";
    struct Case {
        ComponentType type;
        std::uint8_t mark;
        TransistorKind kind;
        std::string c1, c2;
        S messages;
    };
    const std::vector<Case> cases = {
        {ComponentType::Nmos, 0, TransistorKind::npass, "p1", "p2", {}},
        {ComponentType::Nmos, 1, TransistorKind::nmos, "p2", "p1", {}},
        {ComponentType::Nmos, 2, TransistorKind::nmos, "p1", "p2", {}},
        {ComponentType::Pmos, 3, TransistorKind::ppass, "p1", "p2", {both}},
        {ComponentType::Pmos, 1, TransistorKind::pmos, "p2", "p1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mark));
        doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
        // The messages member outlives each round, so the note from the doubly marked transistor
        // would otherwise show up in the next case.
        messages.clear();
        Context& ctx = *doc->contexts[0];
        const std::uint32_t t = add(ctx, c.type);
        ctx.components[t].source_pin = c.mark;
        ctx.vertices[pin(ctx, t, 0)].name = "g";
        ctx.vertices[pin(ctx, t, 1)].name = "p1";
        ctx.vertices[pin(ctx, t, 2)].name = "p2";
        const Definition body = convert(ctx);
        ASSERT_EQ(body.transistors.size(), 1u);
        EXPECT_EQ(body.transistors[0], (morl::netlist::Transistor{"t1", c.kind, "g", c.c1, c.c2, false}));
        EXPECT_EQ(messages, c.messages);
    }
}

// A transistor's number is its place among all transistor components, including those that are
// left out or carry a name. The two damaged ones use up 2 and 3, the one with the unusable name is
// fourth and becomes t4, and the unnamed fifth wants t5. The sixth owns that name, so the fifth
// becomes t5_2.
TEST_F(HierarchyTest, TransistorNumbersCountEveryTransistorComponent) {
    const std::uint32_t first = named(root, ComponentType::Nmos, "keep");
    const std::uint32_t twoPins = add(root, ComponentType::Pmos);
    root.components[twoPins].connected.pop_back(); // hand-edited
    const std::uint32_t lost = add(root, ComponentType::Nmos);
    // The pin entry exists but leads to no vertex, which is reported as an unconnected pin. The
    // transistor above has too few entries and gets the other message.
    root.components[lost].connected[1] = 99999; // a pin vertex past the list
    named(root, ComponentType::Nmos, "bad name");
    add(root, ComponentType::Nmos);
    named(root, ComponentType::Nmos, "t5");
    (void)first;
    const Definition body = convert(root);
    S names;
    for (const auto& t : body.transistors) names.push_back(t.name);
    // The unnamed fifth transistor's number gives way to the name the sixth is given.
    EXPECT_EQ(names, (S{"keep", "t4", "t5_2", "t5"}));
    EXPECT_EQ(messages, (S{"a transistor has fewer than three pins and is not exported",
                           "a transistor has an unconnected pin and is not exported",
                           "transistor name 'bad name' cannot be written down and is replaced by 't4'"}));
}

TEST_F(HierarchyTest, AGroupThatContainsItselfIsWrittenOnce) {
    const std::uint32_t p = group(root, inverterContents);
    def(root, p).name = "loop";
    Context& in = contents(root, p);
    // Places the group inside its own contents. The call can report failure with InvalidIndex, and
    // without the inner placement the test would pass through no cycle at all, hence the assertion
    // that follows.
    const std::uint32_t inner = root.duplicateLinked(p, in);
    ASSERT_NE(inner, InvalidIndex);
    const NetlistExportResult r = exportHierarchy();
    EXPECT_EQ(r.messages, S{cycleLine});
    ASSERT_EQ(cellNamesOf(r.netlist), S{"loop"});
    // The inner placement is dropped, so the cell is written without instances and the file has no
    // definition that refers to itself.
    EXPECT_TRUE(r.netlist.definitions[0].body.instances.empty());
    EXPECT_EQ(instancesOf(r.netlist.top), S{"loop1:loop"});
}

// While A is still being walked, B's placement of A leads back to it and is dropped. B is then
// finished before A, which gives the order B, A, with one cycle message and a B that holds no
// instances.
TEST_F(HierarchyTest, TwoGroupsThatPlaceEachOtherEndTheWalk) {
    // A holds B and B holds A: A is entered from the top, so B's placement of A is the inner one.
    const std::uint32_t a = group(root, inverterContents);
    def(root, a).name = "A";
    Context& aIn = contents(root, a);
    const std::uint32_t b = group(aIn, inverterContents);
    def(aIn, b).name = "B";
    root.duplicateLinked(a, contents(aIn, b));
    const NetlistExportResult r = exportHierarchy();
    EXPECT_EQ(r.messages, S{cycleLine});
    ASSERT_EQ(cellNamesOf(r.netlist), (S{"B", "A"}));
    EXPECT_TRUE(r.netlist.definitions[0].body.instances.empty());
    EXPECT_EQ(instancesOf(r.netlist.definitions[1].body), S{"b1:B"});
    EXPECT_EQ(instancesOf(r.netlist.top), S{"a1:A"});
}

// Covers two ways for a definition to have no contents to read: a context index that leads to an
// emptied slot, and placements with no context index at all. The cell is still written, so that
// both instances have something to refer to, and since it has no ports their net lists are empty.
TEST_F(HierarchyTest, ADefinitionWithoutContentsIsAnEmptyCell) {
    for (const bool freeSlot : {false, true}) {
        SCOPED_TRACE(freeSlot);
        doc = std::make_unique<editor::Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
        Context& top = *doc->contexts[0];
        const std::uint32_t p = group(top, inverterContents);
        const std::uint32_t q = top.duplicateLinked(p, top);
        const std::uint32_t d = top.components[p].group_index;
        if (freeSlot) {
            // Hand-edited: the first placement's context slot is empty, which ends the search.
            doc->contexts[top.components[p].context_index].reset();
        } else {
            top.components[p].context_index = InvalidIndex;
            top.components[q].context_index = InvalidIndex;
        }
        const NetlistExportResult r = exportHierarchy();
        // The group was never named, so the cell name is made from its definition index, which is
        // why that index is read from the placement.
        const std::string cell = "cell" + std::to_string(d);
        EXPECT_EQ(r.messages,
                  S{"group '" + cell + "' has no contents and is written as an empty definition"});
        ASSERT_EQ(r.netlist.definitions.size(), 1u);
        EXPECT_EQ(r.netlist.definitions[0], (morl::netlist::NamedDefinition{cell, {}}));
        ASSERT_EQ(r.netlist.top.instances.size(), 2u);
        for (const Instance& i : r.netlist.top.instances) EXPECT_TRUE(i.nets.empty());
    }
}

TEST_F(HierarchyTest, InstancesBindOnlyThePortsTheirCellHas) {
    // Hand-edited contents: the Input component has lost its pin, and the IO component's pin vertex is
    // gone. Neither becomes a port, and no instance binds them.
    const std::uint32_t p = group(root, [](Context& in) {
        named(in, ComponentType::Input, "a");
        named(in, ComponentType::Input, "b");
        named(in, ComponentType::Output, "y");
        named(in, ComponentType::IO, "z");
    });
    def(root, p).name = "cut";
    const std::uint32_t q = root.duplicateLinked(p, root);
    // Only the contents reached through p are changed, yet q's instance loses the same two pins.
    // An instance binds the ports its cell ended up with, whatever pins the placement itself still
    // has.
    Context& in = contents(root, p);
    in.components[0].connected.clear();
    in.components[3].connected[0] = 99999;
    // Each outer net is named after its placement and pin number. Pins 0 and 3 belong to a and z,
    // which are no longer ports, so p1, p2 and q1, q2 must remain.
    for (std::size_t k = 0; k < 4; ++k) {
        root.vertices[pin(root, p, k)].name = "p" + std::to_string(k);
        root.vertices[pin(root, q, k)].name = "q" + std::to_string(k);
    }
    const NetlistExportResult r = exportHierarchy();
    ASSERT_EQ(r.netlist.definitions.size(), 1u);
    const Definition& cell = r.netlist.definitions[0].body;
    EXPECT_EQ(cell.inputs, S{"b"});
    EXPECT_EQ(cell.outputs, S{"y"});
    EXPECT_TRUE(cell.io.empty());
    ASSERT_EQ(r.netlist.top.instances.size(), 2u);
    EXPECT_EQ(r.netlist.top.instances[0].nets, (S{"p1", "p2"}));
    EXPECT_EQ(r.netlist.top.instances[1].nets, (S{"q1", "q2"}));
    // Only z is reported. The Input whose pin list was emptied is left out without a message.
    EXPECT_EQ(
        r.messages,
        S{"group pin 'z' of cell 'cut' is not connected to anything inside the group and is not exported"});
}

// At the top level two Inputs on one net are listed once, with a message. Inside a group each pin
// has to stay a port of its own, because instances bind nets by position: x and w are separate
// nets outside and need two places, even though both ports carry the inner net's name "a".
TEST_F(HierarchyTest, TwoPinsOnOneInnerNetAreTwoPorts) {
    const std::uint32_t p = group(root, [](Context& in) {
        const std::uint32_t a = named(in, ComponentType::Input, "a");
        const std::uint32_t b = named(in, ComponentType::Input, "b");
        wire(in, pin(in, a), pin(in, b));
    });
    root.vertices[pin(root, p, 0)].name = "x";
    root.vertices[pin(root, p, 1)].name = "w";
    const NetlistExportResult r = exportHierarchy();
    ASSERT_EQ(r.netlist.definitions.size(), 1u);
    EXPECT_EQ(r.netlist.definitions[0].body.inputs, (S{"a", "a"}));
    ASSERT_EQ(r.netlist.top.instances.size(), 1u);
    EXPECT_EQ(r.netlist.top.instances[0].nets, (S{"x", "w"}));
}

// The left-out placement has already taken inv2, and the message uses that name. The third
// placement stays inv3, so one damaged group does not rename the others.
TEST_F(HierarchyTest, APlacementWithAnUnconnectedPinIsLeftOutAndKeepsItsName) {
    const std::uint32_t p = group(root, inverterContents);
    def(root, p).name = "inv";
    const std::uint32_t q = root.duplicateLinked(p, root);
    root.duplicateLinked(p, root);
    root.components[q].connected.pop_back(); // hand-edited: one pin short
    const NetlistExportResult r = exportHierarchy();
    EXPECT_EQ(instancesOf(r.netlist.top), (S{"inv1:inv", "inv3:inv"}));
    EXPECT_EQ(r.messages, S{"group 'inv2' has an unconnected pin and is not exported"});
}

// An index beyond the definition table and an index that is not set at all end in the same
// message. It is given once per placement, and the intact placement is still exported.
TEST_F(HierarchyTest, HandEditedDocumentsGiveMessages) {
    const std::uint32_t p = group(root, inverterContents);
    const std::uint32_t q = root.duplicateLinked(p, root);
    root.components[q].group_index = 4000; // beyond the table
    const std::uint32_t r2 = root.duplicateLinked(p, root);
    root.components[r2].group_index = InvalidIndex;
    const NetlistExportResult r = exportHierarchy();
    EXPECT_EQ(r.messages, (S{"a group has no definition and is not exported",
                             "a group has no definition and is not exported"}));
    EXPECT_EQ(r.netlist.top.instances.size(), 1u);
}

TEST_F(HierarchyTest, APinNamingAComponentPastTheListThrows) {
    std::vector<editor::IoEntry> io(2);
    io[0].component = InvalidIndex;
    io[1].component = 77;
    CellExporter ex(*doc, root, {}, messages, cellNames, pinOrders, "adder");
    Definition body;
    // The order is written by hand because groupPinOrder() would drop the entry for component 77.
    // Entry 0 has no component and does not throw, so the error names pin 1, the position in the
    // io list.
    const std::vector<std::uint32_t> order{0, 1};
    try {
        ex.convert(body, &io, &order);
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "group pin 1 of 'adder' names component 77, which its context does not have");
    }
}

// The result is marked as not exported but still carries the default circuit name, so a caller has
// to look at the exported flag and not at the name. The context pointer is put back at the end,
// before the fixture is torn down.
TEST_F(HierarchyTest, NoCurrentContextExportsNothing) {
    doc->current = nullptr;
    const NetlistExportResult r = editor::buildHierarchicalNetlist(*doc, {});
    EXPECT_FALSE(r.exported);
    EXPECT_EQ(r.netlist.circuitName, "cell");
    EXPECT_TRUE(r.messages.empty());
    doc->current = &root;
}

TEST_F(HierarchyTest, TheFlatExportHandsOverOnlyWithoutItsFlags) {
    const std::uint32_t a = named(root, ComponentType::Input, "a");
    const std::uint32_t p = group(root, inverterContents);
    wire(root, pin(root, a), pin(root, p, 0));
    wire(root, pin(root, p, 1), pin(root, named(root, ComponentType::Output, "y")));
    const std::string positional = "positional data is not written for a hierarchical export; export with "
                                   "expand_groups to write it flat";

    NetlistExportOptions options;
    // Asking for positional data does not stop the hand-over. The hierarchical netlist is still
    // produced, without layout blocks, and the note about it is the last message. With layout set
    // to 0 the same call gives no messages.
    options.layout = 2;
    // No circuit was built: the hierarchical export does not need one.
    NetlistExportResult r = editor::buildNetlist(*doc, options);
    EXPECT_TRUE(r.exported);
    EXPECT_EQ(r.netlist.definitions.size(), 1u);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages.back(), positional);
    expectWritesAndReadsBack(r.netlist);
    options.layout = 0;
    EXPECT_EQ(editor::buildNetlist(*doc, options).messages, S{});

    doc->buildCircuit(false);
    for (const bool expand : {true, false}) {
        SCOPED_TRACE(expand);
        NetlistExportOptions flat;
        flat.layout = 2;
        (expand ? flat.expandGroups : flat.selectionOnly) = true;
        // The selection-only round needs something selected. Selecting the group alone brings in
        // the two transistors inside it, the same count as in the expanded round.
        root.components[p].selected = true;
        r = editor::buildNetlist(*doc, flat);
        EXPECT_TRUE(r.netlist.definitions.empty());
        EXPECT_TRUE(r.netlist.top.instances.empty());
        EXPECT_EQ(r.netlist.top.transistors.size(), 2u);
        EXPECT_TRUE(std::find(r.messages.begin(), r.messages.end(), positional) == r.messages.end());
    }
}

} // namespace
