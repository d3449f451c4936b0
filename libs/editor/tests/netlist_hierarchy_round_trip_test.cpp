// A drawing with groups, exported as cells, means the drawing's circuit again: the file read back and
// flattened, and the file imported into a new drawing (as cells, and flattened), give the drawing's
// truth table. Where a line runs through a group, two pins of the group lie on one inner net and the
// cell lists that port name at several positions; every position is then one net. Where a rail line
// runs through, the port is named like the rail, and the net bound there is the rail.
#include "document_fixture.h"
#include "switch_table.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;

const std::string twoInverters = R"(.circuit two
.inputs a
.outputs y
pmos t1 a vcc m
nmos t2 a m gnd
pmos t3 m vcc y
nmos t4 m y gnd
)";

// The import command's choices.
editor::NetlistImportOptions importChoices() {
    editor::NetlistImportOptions options;
    options.allow_unstructured = true;
    return options;
}

struct HierarchyRoundTrip : ::testing::Test {
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    Context& ctx() { return *doc->current; }

    void draw(const std::string& text) {
        const editor::NetlistImportResult drawn =
            editor::importNetlist(ctx(), morl::netlist::readText(text), importChoices());
        ASSERT_TRUE(drawn.errors.empty()) << drawn.errors.front();
        ctx().componentsSelectAll(false);
        ctx().verticesSelectAll(false);
    }

    std::uint32_t component(const std::string& name) {
        for (const Component& c : ctx().components)
            if (c.valid() && c.name == name) return c._index;
        ADD_FAILURE() << "no component named " << name;
        return 0;
    }

    // The wire vertices (no pins) of the net that the named component's first pin lies on.
    std::vector<std::uint32_t> lineOf(const std::string& name) {
        std::vector<std::uint32_t> line;
        const editor::Net net =
            ctx().net(ctx().components[component(name)].connected.at(0), editor::NetMerge::Separate);
        for (const std::uint32_t v : net.vertices)
            if (!ctx().vertices[v].component()) line.push_back(v);
        return line;
    }

    std::uint32_t group(const std::vector<std::uint32_t>& components,
                        const std::vector<std::uint32_t>& wires) {
        ctx().componentsSelectAll(false);
        ctx().verticesSelectAll(false);
        for (const std::uint32_t c : components) ctx().selectComponent(ctx().components[c], true);
        for (const std::uint32_t v : wires) ctx().selectVertex(ctx().vertices[v], true);
        return doc->groupFromSelection();
    }

    std::string exportText() {
        doc->buildCircuit(false);
        const editor::NetlistExportResult exported =
            editor::buildNetlist(*doc, editor::NetlistExportOptions{});
        EXPECT_TRUE(exported.exported);
        return morl::netlist::writeText(exported.netlist);
    }
};

// Whether some cell lists one port name at several positions.
bool repeatsAPort(const morl::netlist::Netlist& netlist) {
    for (const morl::netlist::NamedDefinition& cell : netlist.definitions) {
        const std::vector<std::string> ports = cell.body.ports();
        if (std::set<std::string>(ports.begin(), ports.end()).size() != ports.size()) return true;
    }
    return false;
}

TEST_F(HierarchyRoundTrip, AGroupALineRunsThroughReadsBackAndImportsAsTheDrawing) {
    draw(twoInverters);
    const std::string table = switchtable::truthTable(switchtable::fromDrawing(*doc));
    ASSERT_EQ(table, "a=0 -> y=0\na=1 -> y=1\n");

    // The second inverter, then that group with the line of a.
    const std::uint32_t second = group({component("t3"), component("t4")}, {});
    ASSERT_NE(second, InvalidIndex);
    ASSERT_NE(group({second}, lineOf("a")), InvalidIndex);
    ASSERT_EQ(switchtable::truthTable(switchtable::fromDrawing(*doc)), table) << "grouping kept the circuit";

    const std::string text = exportText();
    const morl::netlist::Netlist netlist = morl::netlist::readText(text);
    ASSERT_TRUE(repeatsAPort(netlist)) << text;

    std::vector<std::string> messages;
    const morl::netlist::Netlist flat = editor::flattenNetlist(netlist, {}, messages);
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(switchtable::truthTable(switchtable::fromNetlist(flat.top)), table) << text;

    docfix::Base again;
    std::unique_ptr<editor::Document> imported = again.open();
    const editor::NetlistImportResult drawn =
        editor::importNetlist(*imported->current, netlist, importChoices());
    ASSERT_EQ(drawn.errors, std::vector<std::string>{}) << text;
    EXPECT_EQ(switchtable::truthTable(switchtable::fromDrawing(*imported)), table) << text;
}

} // namespace

// Files as people write them around those the export writes: each one, read back and flattened, and
// imported into a drawing, means the circuit its table gives.
TEST(CellPortJoins, FilesThatJoinNetsAtCellPortsAreReadAndDrawnAsOneCircuit) {
    const std::string inverterTable = "i=0 -> o=1\ni=1 -> o=0\n";
    struct Case {
        const char* what;
        std::string text;
        std::string table;
    } cases[] = {
        {"a cell lists its input twice",
         ".circuit c\n.def inv\n.inputs a a\n.outputs y\npmos t1 a y vcc\nnmos t2 a y gnd\n.end\n"
         ".inputs i\n.outputs o\ninv u i n y\npmos t3 n o vcc\nnmos t4 n o gnd\n",
         inverterTable},
        {"a cell lists an input again as io",
         ".circuit c\n.def inv\n.inputs a\n.outputs y\n.io a\npmos t1 a y vcc\nnmos t2 a y gnd\n.end\n"
         ".inputs i\n.outputs o\ninv u i y n\npmos t3 n o vcc\nnmos t4 n o gnd\n",
         inverterTable},
        {"a cell of ports alone joins what it binds",
         ".circuit c\n.def feed\n.io p p\n.end\n"
         ".inputs i\n.outputs o\nfeed f i n\npmos t1 n o vcc\nnmos t2 n o gnd\n",
         inverterTable},
        {"a cell's port named like a rail ties the net bound there to the rail",
         ".circuit c\n.def tie\n.io gnd\n.end\n"
         ".inputs i\n.outputs o\n.node o pullup\ntie u s\nnmos t1 i o s\n",
         inverterTable},
        {"a cell whose inner cell joins two of its ports",
         ".circuit c\n.def feed\n.io p p\n.end\n.def pair\n.io a b\nfeed f a b\n.end\n"
         ".inputs i\n.outputs o\npair u i n\npmos t1 n o vcc\nnmos t2 n o gnd\n",
         inverterTable},
        {"a pull on a net that only instance pins reach",
         ".circuit c\n.def pulldown\n.inputs a\n.outputs y\nnmos t1 a y gnd\n.end\n"
         ".def follow\n.inputs a\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n.end\n"
         ".inputs i\n.outputs o\n.node x pullup\npulldown u1 i x\nfollow u2 x o\n",
         "i=0 -> o=0\ni=1 -> o=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const morl::netlist::Netlist netlist = morl::netlist::readText(c.text);
        std::vector<std::string> messages;
        const morl::netlist::Netlist flat = editor::flattenNetlist(netlist, {}, messages);
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_EQ(switchtable::truthTable(switchtable::fromNetlist(flat.top)), c.table)
            << "read and flattened";

        docfix::Base base;
        std::unique_ptr<editor::Document> doc = base.open();
        const editor::NetlistImportResult drawn =
            editor::importNetlist(*doc->current, netlist, importChoices());
        ASSERT_EQ(drawn.errors, std::vector<std::string>{});
        for (const std::string& warning : drawn.warnings) {
            EXPECT_EQ(warning.find("skipped"), std::string::npos) << warning;
            EXPECT_EQ(warning.find("drawn with"), std::string::npos) << warning;
        }
        EXPECT_EQ(switchtable::truthTable(switchtable::fromDrawing(*doc)), c.table) << "drawn";
    }
}
