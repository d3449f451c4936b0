// A drawing with groups, exported as cells, means the drawing's circuit again: the file read back and
// flattened, and the file imported into a new drawing (as cells, and flattened), give the drawing's
// truth table. Where a line runs through a group, two pins of the group lie on one inner net and the
// cell lists that port name at several positions; every position is then one net. Where a rail line
// runs through, the port is named like the rail, and the net bound there is the rail.
//
// The property test groups regions of generated drawings (laid out by the import, or drawn as stars
// of wires from one hub per net), nested and with lines running through, and holds the export against
// the drawing by switch_table.h's truth tables, which share no code with the export, the flattening or
// the import. The normal run takes 200 drawings from seed 1; QUORREL_HIERARCHY_ROUND_TRIPS=<count>
// takes any number and QUORREL_HIERARCHY_ROUND_TRIP_SEED=<seed> another first seed; a failure names
// its seed.
#include "document_fixture.h"
#include "netlist_drawing.h"
#include "nets_apart.h"
#include "quiet_output.h"
#include "switch_table.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <random>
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
    const testquiet::QuietOutput quiet;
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
        {"a cell of a port and its pull",
         ".circuit c\n.def pu\n.io p\n.node p pullup\n.end\n.inputs i\n.outputs o\npu u o\nnmos t1 i o gnd\n",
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

// ---- generated drawings ------------------------------------------------------------------------------

constexpr std::uint32_t defaultDrawings = 200;

struct Tally {
    std::uint32_t drawings = 0;
    std::uint32_t groupings = 0;
    std::uint32_t nested = 0;        // groupings inside a group's contents, or taking a placement along
    std::uint32_t repeatedPorts = 0; // exports with a cell that lists a port name twice
    std::uint32_t railPorts = 0;     // exports with a cell port named like a rail
};

class GeneratedHierarchies : public HierarchyRoundTrip {
protected:
    std::uint32_t below(std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
    }

    // A random netlist laid out by the import (cells drawn as groups), or drawn as stars: every pin of
    // a net wired to a hub vertex of its own, the hubs strewn over the drawing, one Gnd and one Vcc
    // for all rail pins.
    void drawAny(std::uint32_t seed) {
        const std::string text = verilog_test::randomImportNetlist(seed);
        if (below(3) != 0) {
            draw(text);
            return;
        }
        const morl::netlist::Netlist netlist = morl::netlist::readText(text);
        std::vector<std::string> messages;
        const morl::netlist::Netlist flat = editor::flattenNetlist(netlist, {}, messages);
        const verilog_test::NetHubs hubs = verilog_test::drawNetlist(ctx(), flat.top);
        // The markers go by their nets' names, as an import names them.
        for (Component& c : ctx().components)
            if (c.type == ComponentType::Input || c.type == ComponentType::Output)
                c.name = ctx().vertices[c.connected.at(0)].name;
        const float wide = 256.0f + 96.0f * static_cast<float>(flat.top.transistors.size());
        for (const auto& [net, v] : hubs)
            if (!ctx().vertices[v].component())
                ctx().vertices[v].pos = {static_cast<float>(below(static_cast<std::uint32_t>(wide))),
                                         static_cast<float>(below(512))};
    }

    // Groups a random region of the current level: its components (not its ports) and wire vertices
    // within a random box, and now and then every wire vertex of one net besides, so that lines run
    // through the group.
    bool groupRegion() {
        Context& level = ctx();
        core::Vec2 low{1e9f, 1e9f};
        core::Vec2 high{-1e9f, -1e9f};
        for (const editor::Vertex& v : level.vertices) {
            if (v.invalid()) continue;
            low = {std::min(low.x, v.pos.x), std::min(low.y, v.pos.y)};
            high = {std::max(high.x, v.pos.x), std::max(high.y, v.pos.y)};
        }
        if (low.x > high.x) return false;
        const auto span = [&](float from, float to) {
            const float a = from + (to - from) * static_cast<float>(below(100)) / 100.0f;
            const float b = a + (to - from) * static_cast<float>(1 + below(60)) / 100.0f;
            return std::pair{a, b};
        };
        const auto [x0, x1] = span(low.x, high.x);
        const auto [y0, y1] = span(low.y, high.y);
        const auto inside = [&](core::Vec2 p) { return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1; };
        std::vector<std::uint32_t> components;
        std::vector<std::uint32_t> wires;
        for (const Component& c : level.components) {
            const bool port = c.type == ComponentType::Input || c.type == ComponentType::Output ||
                              c.type == ComponentType::IO;
            if (c.valid() && !port && inside(c.pos)) components.push_back(c._index);
        }
        for (const editor::Vertex& v : level.vertices)
            if (v.valid() && !v.component() && inside(v.pos)) wires.push_back(v._index);
        if (below(3) == 0 && !level.vertices.empty()) {
            const std::uint32_t start = below(static_cast<std::uint32_t>(level.vertices.size()));
            if (level.vertices[start].valid()) {
                for (const std::uint32_t v : level.net(start, editor::NetMerge::Separate).vertices)
                    if (!level.vertices[v].component()) wires.push_back(v);
            }
        }
        for (const std::uint32_t c : components)
            if (level.components[c].type == ComponentType::Group) ++tally.nested;
        return group(components, wires) != InvalidIndex;
    }

    // One to three regions grouped, now and then inside a group placed before. Each grouping keeps the
    // nets of a drawing that showed them apart apart (`groupingClash` says where it did not).
    void groupRegions() {
        groupingClash.clear();
        for (std::uint32_t round = 0, rounds = 1 + below(3); round < rounds; ++round) {
            std::vector<std::uint32_t> placements;
            for (const Component& c : ctx().components)
                if (c.valid() && c.type == ComponentType::Group) placements.push_back(c._index);
            const bool enter = !placements.empty() && below(3) == 0;
            if (enter) {
                const std::uint32_t p = placements[below(static_cast<std::uint32_t>(placements.size()))];
                ASSERT_TRUE(doc->enterGroup(ctx().components[p]));
                ++tally.nested;
            }
            const std::string before = netsapart::firstClash(*doc);
            if (groupRegion()) ++tally.groupings;
            if (groupingClash.empty()) {
                if (const std::string clash = netsapart::clashAfterGrouping(before, *doc); !clash.empty())
                    groupingClash = "grouping round " + std::to_string(round) + ": " + clash;
            }
            if (enter) {
                ASSERT_TRUE(doc->leaveGroup());
            }
        }
    }

    // The first way the drawing's export does not mean the drawing, or an empty text.
    std::string check(const std::string& table) {
        const std::string text = exportText();
        const morl::netlist::Netlist netlist = morl::netlist::readText(text);
        for (const morl::netlist::NamedDefinition& cell : netlist.definitions) {
            const std::vector<std::string> ports = cell.body.ports();
            tally.railPorts += std::any_of(ports.begin(), ports.end(), [](const std::string& p) {
                return morl::netlist::RailNames{}.isRail(p);
            });
        }
        tally.repeatedPorts += repeatsAPort(netlist);

        std::vector<std::string> messages;
        const morl::netlist::Netlist flat = editor::flattenNetlist(netlist, {}, messages);
        if (!messages.empty()) return "the flattening says: " + messages.front() + "\n" + text;
        if (const std::string got = switchtable::truthTable(switchtable::fromNetlist(flat.top)); got != table)
            return "read back and flattened, the file means another circuit:\n" + got + "in place of\n" +
                   table + text;

        // Every fourth file is imported flattened too.
        for (const bool flatten : {false, true}) {
            if (flatten && below(4) != 0) continue;
            editor::NetlistImportOptions options = importChoices();
            options.flatten_subcircuits = flatten;
            const char* how = flatten ? "imported flattened" : "imported";
            imported->clear();
            const editor::NetlistImportResult drawn =
                editor::importNetlist(*imported->current, netlist, options);
            if (!drawn.errors.empty())
                return std::string(how) + ", the file is refused: " + drawn.errors.front() + "\n" + text;
            if (const std::string clash = netsapart::firstClash(*imported); !clash.empty())
                return std::string(how) + ", the drawing joins two nets to the eye: " + clash + "\n" + text;
            if (switchtable::truthTable(switchtable::fromDrawing(*imported)) != table) {
                std::string warnings;
                for (const std::string& w : drawn.warnings) warnings += "  " + w + "\n";
                return std::string(how) + ", the file is drawn as another circuit; the import warns\n" +
                       warnings + text;
            }
        }
        return {};
    }

    // The drawing of the seed grouped, its circuit kept, and its exports imported: the first failure,
    // or an empty text.
    std::string roundTrip(std::uint32_t seed) {
        rng.seed(seed);
        doc->clear();
        drawAny(seed);
        if (::testing::Test::HasFatalFailure()) return "drawing failed";
        const std::string table = switchtable::truthTable(switchtable::fromDrawing(*doc));
        if (table.empty()) return "the drawing has no truth table";
        groupRegions();
        if (::testing::Test::HasFatalFailure()) return "grouping failed";
        if (switchtable::truthTable(switchtable::fromDrawing(*doc)) != table)
            return "grouping changed the circuit";
        ++tally.drawings;
        return groupingClash.empty() ? check(table) : groupingClash;
    }

    std::mt19937 rng;
    Tally tally;
    std::string groupingClash;
    std::unique_ptr<editor::Document> imported = base.open(); // cleared for every file
};

TEST_F(GeneratedHierarchies, ExportsOfGroupedRegionsMeanTheDrawing) {
    const testquiet::QuietOutput quiet;
    const test_support::Seeds seeds = test_support::seedsFromEnvironment(
        "QUORREL_HIERARCHY_ROUND_TRIP_SEED", 1, "QUORREL_HIERARCHY_ROUND_TRIPS", defaultDrawings);
    std::uint32_t failures = 0;
    for (const std::uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string failure = roundTrip(seed);
        if (HasFatalFailure()) return;
        if (failure.empty()) continue;
        ADD_FAILURE() << failure;
        // A broken rule fails many seeds alike; the first few say enough.
        constexpr std::uint32_t enough = 5;
        if (++failures == enough) break;
    }
    std::cerr << tally.drawings << " drawings, " << tally.groupings << " regions grouped (" << tally.nested
              << " nested), " << tally.repeatedPorts << " exports repeating a port, " << tally.railPorts
              << " cells with a rail port\n";
}

// Regions so crowded that the placement finds no spot whose pins are clear within 16 grid steps of
// where it would stand: it looks further, rather than stand with a pin on another net's wire.
TEST_F(GeneratedHierarchies, APlacementInACrowdedRegionLooksFurtherForClearPins) {
    const testquiet::QuietOutput quiet;
    for (const std::uint32_t seed : {1500001349u, 2200001384u, 2200001961u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(roundTrip(seed), "");
    }
}

// A region whose border wire leaves across a stack of buses two grid steps apart, all taken into the
// group: the IO marker finds no place four grid steps apart that keeps its pin off them, and stands
// between two of them, not on one.
TEST_F(GeneratedHierarchies, AMarkerWhoseWayOutCrossesStackedBusesStandsBetweenThem) {
    const testquiet::QuietOutput quiet;
    EXPECT_EQ(roundTrip(2200000058u), "");
}

// A placement with pins a grid step apart on its top side, each wired out to an end along that side's
// row: an early wire ran across the first step out of a later pin, whose neighbours and points of other
// nets above and below left it no other bend. The later pin is wired clear, not straight over them.
TEST_F(GeneratedHierarchies, APinBoxedInByAnEarlierPinsWireStillFindsAClearWayOut) {
    const testquiet::QuietOutput quiet;
    EXPECT_EQ(roundTrip(4000000070u), "");
}

} // namespace

namespace {

// Groups the components (not the ports) and wire vertices of the level left of a fraction of its width.
std::uint32_t groupLeftOf(HierarchyRoundTrip& t, float fraction) {
    Context& level = t.ctx();
    float low = 1e9f;
    float high = -1e9f;
    for (const editor::Vertex& v : level.vertices)
        if (v.valid()) {
            low = std::min(low, v.pos.x);
            high = std::max(high, v.pos.x);
        }
    const float edge = low + (high - low) * fraction;
    std::vector<std::uint32_t> components;
    std::vector<std::uint32_t> wires;
    for (const Component& c : level.components) {
        const bool port =
            c.type == ComponentType::Input || c.type == ComponentType::Output || c.type == ComponentType::IO;
        if (c.valid() && !port && c.pos.x <= edge) components.push_back(c._index);
    }
    for (const editor::Vertex& v : level.vertices)
        if (v.valid() && !v.component() && v.pos.x <= edge) wires.push_back(v._index);
    return t.group(components, wires);
}

struct GroupedPorts : HierarchyRoundTrip {
    void TestBody() override {}
};

} // namespace

TEST(HierarchyPortNames, AnOutputJoinedToAnInputThroughGroupsKeepsItsName) {
    const testquiet::QuietOutput quiet;
    GroupedPorts t;
    t.draw(".circuit c\n.inputs a\n.outputs y a\n.node y pullup\nnmos t1 a y gnd\n");
    const std::string table = switchtable::truthTable(switchtable::fromDrawing(*t.doc));
    ASSERT_EQ(table, "a=0 -> a=0 y=1\na=1 -> a=1 y=0\n");
    ASSERT_NE(groupLeftOf(t, 0.4f), InvalidIndex);
    ASSERT_NE(groupLeftOf(t, 0.7f), InvalidIndex);
    ASSERT_EQ(switchtable::truthTable(switchtable::fromDrawing(*t.doc)), table)
        << "grouping kept the circuit";
    const std::string text = t.exportText();
    const morl::netlist::Netlist netlist = morl::netlist::readText(text);
    EXPECT_EQ(netlist.top.inputs, std::vector<std::string>{"a"}) << text;
    EXPECT_EQ(std::set<std::string>(netlist.top.outputs.begin(), netlist.top.outputs.end()),
              (std::set<std::string>{"a", "y"}))
        << text;

    docfix::Base again;
    std::unique_ptr<editor::Document> imported = again.open();
    const editor::NetlistImportResult drawn =
        editor::importNetlist(*imported->current, netlist, importChoices());
    ASSERT_EQ(drawn.errors, std::vector<std::string>{}) << text;
    EXPECT_EQ(switchtable::truthTable(switchtable::fromDrawing(*imported)), table) << text;
}
