// Cells whose ports repeat, crowd, are both inputs and outputs or are named like rails, placed once or
// side by side: imported with every choice of the dialog, every level shows its nets apart and the
// drawing means the netlist (its markers and circuit as the tests read them, and, where the choices keep
// the markers, names and gate wires, its truth table against the netlist's flattened).
//
// The property test draws such netlists from a seed: QUORREL_CELL_PORT_CASES=<count> takes any number
// and QUORREL_CELL_PORT_SEED=<seed> another first seed. A failing netlist is written as
// cell-ports-<seed>.netlist into the folder the failure names.
#include "document_fixture.h"
#include "drawn_circuit.h"
#include "every_choice.h"
#include "import_choices.h"
#include "nets_apart.h"
#include "quiet_output.h"
#include "switch_table.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "core/files.h"
#include "morl/netlist/reader.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The netlist's circuit flattened, each port on the net it lies on: a cell that lists a port twice
// joins the nets bound at its positions, and a port may so land on another net or a rail.
switchtable::Flat flatTable(const morl::netlist::Netlist& netlist,
                            const editor::NetlistImportOptions& options) {
    std::vector<std::string> messages;
    editor::PortNets portNets;
    const morl::netlist::Netlist flat = editor::flattenNetlist(netlist, options.rails, messages, &portNets);
    morl::netlist::Definition onNets = flat.top;
    editor::renamePortsToNets(onNets, portNets);
    switchtable::Flat table = switchtable::fromNetlist(onNets);
    const auto byPort = [](const std::vector<std::string>& ports, const std::vector<std::string>& nets,
                           const std::map<std::string, std::uint32_t>& ids) {
        std::map<std::string, std::uint32_t> out;
        for (std::size_t k = 0; k < ports.size(); ++k) out.emplace(ports[k], ids.at(nets[k]));
        return out;
    };
    table.inputs = byPort(flat.top.inputs, onNets.inputs, table.inputs);
    table.outputs = byPort(flat.top.outputs, onNets.outputs, table.outputs);
    return table;
}

// The first combination whose import is refused, draws two nets joined or another circuit, described
// with its fault; empty when none does. Where the drawing's truth table can be read (ports by their
// markers' names, gates by their wires), it is also the netlist's flattened.
std::string everyChoiceDiffers(editor::Document& doc, const morl::netlist::Netlist& netlist) {
    return everychoice::firstDiffering(
        doc, netlist,
        [&](editor::Document& drawn, const editor::NetlistImportOptions& options) -> std::string {
            if (options.pack_in_group || !options.keep_names || !options.place_inputs || !options.route_gates)
                return {};
            if (drawncircuit::nothingToDraw(netlist, drawncircuit::flatten(netlist, options.rails), options))
                return {};
            const std::string want = switchtable::truthTable(flatTable(netlist, options));
            const std::string got = switchtable::truthTable(switchtable::fromDrawing(drawn));
            if (got != want) return "the truth table drawn:\n" + got + "differs from the netlist's:\n" + want;
            return {};
        });
}

// The netlist of a file under the test data.
morl::netlist::Netlist fixture(const std::string& file) {
    return morl::netlist::readText(core::readFile(std::string(QUORREL_TEST_DATA) + "/" + file));
}

// everyChoiceDiffers for the netlist of a file under the test data.
std::string fileDiffers(const std::string& file) {
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    return everyChoiceDiffers(*doc, fixture(file));
}

TEST(CellPortImports, CellsWithRepeatedOrCrowdedPortsAreDrawnApartWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    for (const char* name : {"repeated-port-gnd", "crowded-ports", "repeated-ports-vcc"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fileDiffers(std::string("drawn_apart/") + name + ".netlist"), "");
    }
}

// A transistor whose channel runs from a rail to a rail belongs to no network: the import left it out,
// and with it the only use of its gate's net, so that without port markers an output that is nothing
// but such a gate was not drawn at all. At the top level, and (flattened) where binding a cell's port
// to a rail puts both channel ends on rails.
TEST(CellPortImports, TransistorsBetweenRailsAreDrawnWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    EXPECT_EQ(fileDiffers("cell_ports/gates-between-rails.netlist"), "");
}

// Cells holding nothing but their ports, or whose only pull lands on a rail through a cell, leave a
// flattened level with nothing of its own: it was left undrawn, ports and all ("the netlist has no
// transistor networks to place"), while without flattening the level is drawn with its port markers.
// Every choice draws the ports, flattened or not (firstDiffering compares the markers).
TEST(CellPortImports, AFlattenedLevelKeepsThePortsOfCellsThatLeaveNothing) {
    const testquiet::QuietOutput quiet;
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const char* file : {"ports-alone-when-flattened", "pull-joined-to-vcc"}) {
        SCOPED_TRACE(file);
        const morl::netlist::Netlist netlist = fixture(std::string("cell_ports/") + file + ".netlist");
        EXPECT_EQ(everyChoiceDiffers(*doc, netlist), "");
        doc->clear();
        editor::NetlistImportOptions options;
        options.flatten_subcircuits = true;
        const editor::NetlistImportResult r = editor::importNetlist(*doc->current, netlist, options);
        EXPECT_EQ(everychoice::portMarkers(*doc, options),
                  (std::vector<std::string>{"input:i0", "output:o0"}));
        EXPECT_EQ(std::count(r.warnings.begin(), r.warnings.end(),
                             "the netlist has no transistor networks to place"),
                  0);
    }
}

// What a drawing leaves out, said. A pull on a net that a cell's ports join to a rail (a cell listing
// its port twice ties the top level's pulled input to ground, an inner net to the supply, a stack's
// pulled output to ground): every choice without flattening refused the file ("the pulled net 'a' is not
// drawn apart", or the pull resistors of the rail differing); now each draws it without the pull, as the
// flattening does, and both say why. Transistors drawn in a group without pins, which the circuit build
// leaves out (a cell without ports placed once, an import packed in a group without port markers): the
// import said it placed them, and the circuit and the flat exports lacked them without a word; now the
// import warns and both flat exports note it, naming the group.
TEST(CellPortImports, WhatTheDrawingLeavesOutIsSaidWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    constexpr std::uint32_t flattened = importchoices::flattened;
    constexpr std::uint32_t packedWithoutMarkers = 2 | 16;
    const std::string tied = "pulls a net that a cell's ports join to the rail";
    const std::string pinless =
        "has no pins: the 2 transistor(s) of its 1 placement(s) take no part in the circuit";
    const struct {
        const char* file;
        std::uint32_t combination;
        std::string warning;
        std::string note; // of the flat exports
    } cases[] = {
        {"port-pulled-tied", 0, "'.node a' " + tied + " 'gnd', and is ignored", ""},
        {"port-pulled-tied", flattened, "'.node a' " + tied + " 'gnd', and is ignored", ""},
        {"inner-pull-tied", 0, "in 'c': '.node m' " + tied + " 'vcc', and is ignored", ""},
        // Flattened, the cell's port goes by the net it is bound to.
        {"inner-pull-tied", flattened, "'.node y' " + tied + " 'vcc', and is ignored", ""},
        {"output-pull-tied", 0, "'.node y' " + tied + " 'gnd', and is ignored", ""},
        {"output-pull-tied", flattened, "'.node y' " + tied + " 'gnd', and is ignored", ""},
        {"portless-cell", 0, "group 'keeper' " + pinless,
         "group 'keeper' " + pinless + " and are not exported"},
        {"pack-no-markers", packedWithoutMarkers, "an unnamed group " + pinless,
         "an unnamed group " + pinless + " and are not exported"},
    };
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + importchoices::describe(c.combination));
        const morl::netlist::Netlist netlist = fixture(std::string("cell_ports/") + c.file + ".netlist");
        const editor::NetlistImportOptions options = importchoices::chosen(c.combination);
        if (c.combination == 0) {
            EXPECT_EQ(everyChoiceDiffers(*doc, netlist), "");
        }
        EXPECT_TRUE(editor::checkNetlistImport(netlist, options).empty());
        doc->clear();
        const editor::NetlistImportResult r = editor::importNetlist(*doc->current, netlist, options);
        EXPECT_EQ(std::count(r.warnings.begin(), r.warnings.end(), c.warning), 1);
        if (c.note.empty()) continue;
        doc->buildCircuit(false);
        for (const std::uint32_t layout : {0u, 2u}) {
            editor::NetlistExportOptions flat;
            flat.expandGroups = true;
            flat.layout = layout;
            const std::vector<std::string> notes = editor::buildNetlist(*doc, flat).messages;
            EXPECT_EQ(std::count(notes.begin(), notes.end(), c.note), 1) << layout;
        }
        // A selection export notes the placements selected, as the import left them, and no other.
        editor::NetlistExportOptions selected;
        selected.selectionOnly = true;
        for (const bool any : {true, false}) {
            if (!any) doc->current->componentsSelectAll(false);
            const std::vector<std::string> notes = editor::buildNetlist(*doc, selected).messages;
            EXPECT_EQ(std::count(notes.begin(), notes.end(), c.note), any ? 1 : 0) << any;
        }
    }
}

// A cell whose only statement is a pull on its port named like the supply: flattened, the pull lands on
// the rail and pulls nothing, yet the file declares it, so the level is drawn with its port markers.
TEST(CellPortImports, APullOnARailPortKeepsTheLevelDrawn) {
    const testquiet::QuietOutput quiet;
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    const morl::netlist::Netlist netlist = fixture("cell_ports/pull-on-a-rail-port.netlist");
    EXPECT_EQ(everyChoiceDiffers(*doc, netlist), "");
    doc->clear();
    editor::NetlistImportOptions options;
    options.flatten_subcircuits = true;
    editor::importNetlist(*doc->current, netlist, options);
    EXPECT_TRUE(std::any_of(doc->current->components.begin(), doc->current->components.end(),
                            [](const editor::Component& c) {
                                return c.valid() && c.type == editor::ComponentType::Input && c.name == "i0";
                            }));
}

// Two transistors drawn without a stack, each gated by a net of the other's channel: one net's line runs
// left at its own height to the net's vertical track, drawn after the gate lines, and the other net's
// gate detour took that height (a cell of many ports, placed nowhere, widens the room below the rows):
// the line's junction stood on the detour, the two wires along each other.
TEST(CellPortImports, AGateDetourKeepsOffTheHeightOfAnotherNetsLine) {
    const testquiet::QuietOutput quiet;
    EXPECT_EQ(fileDiffers("drawn_apart/detour-on-a-laned-line.netlist"), "");
}

// A cell whose pins along one side are nearly all tied to rails, with the power lines kept: the symbols
// hung first took every step out of a pin between them, and that pin's symbol, finding no free spot,
// stood on a neighbouring pin of another net, its wire along the pins.
TEST(CellPortImports, ARailSymbolOfAPinBoxedInByOtherSymbolsStandsApart) {
    const testquiet::QuietOutput quiet;
    EXPECT_EQ(fileDiffers("drawn_apart/rail-pin-boxed-in.netlist"), "");
}

// Cells whose ports repeat so that most of their pins are tied to rails side by side: a rail symbol of
// one pin found no spot beside it and stood over the next pin, its wire across that pin's; a pin bound
// to ground at two positions got two symbols, which boxed its neighbour in.
TEST(CellPortImports, RailSymbolsOfCrowdedPinsAreHungApart) {
    const testquiet::QuietOutput quiet;
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const char* text : {R"(.circuit crowded
.def cell0
.inputs p1 p2 p3 p6 p7 p8 p9 p10
.outputs p0 p2 p4 p5 p7 p7
.io p2 p9 p9
pmos t0 p7 p6 p6
.end
cell0 x2 gnd gnd vcc vcc o3 i1 o3 i0 i0 i1 i0 i0 o0 gnd gnd gnd gnd
)",
                             R"(.circuit boxed
.def cell0
.outputs p0 p3 p3 vcc p5 p6 p11 p12
.io p8
pmos t0 gnd p3 p2
.end
cell0 x1 i3 gnd gnd vcc vcc vcc o3 vcc o0
)"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(everyChoiceDiffers(*doc, morl::netlist::readText(text)), "");
    }
}

// A cell that lists a port twice and a port named like the supply: an instance binding one net at both
// joins it to the supply. Without gate routing a gate on that net carried the net's own name, which
// names no net of the drawing, in place of the supply's.
TEST(CellPortImports, AnUnroutedGateOnANetACellJoinsToARailShowsTheRail) {
    const testquiet::QuietOutput quiet;
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    EXPECT_EQ(everyChoiceDiffers(*doc, morl::netlist::readText(R"(.circuit joined
.def cell0
.inputs p1
.outputs vcc p1
.io vcc
.end
cell0 x2 n0 n0 i0 vcc
pmos g0 n0 n2 gnd
)")),
              "");
}

// Files of cells the export wrote of drawings whose cell lists a port several times, with an input that
// is also an output: the marker of another port whose track shares the input's line stood beyond it,
// its wire across the input's.
TEST(CellPortImports, FilesOfCellsWithRepeatedPortsAreDrawnApartWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const char* text : {R"(.circuit cell

.def cell0
    .io      0 0 2 gnd 2 0 6 6 8

    nmos u8/t8  2   6      gnd
    pmos u8/t9  2   6      vcc
    nmos u10/t4 2   8      u10/m1
    nmos u10/t5 vcc u10/m1 gnd
    pmos u10/t6 2   8      vcc
    pmos u10/t7 vcc 8      vcc
.end

.inputs  i0 i1
.outputs i0 g7 g6 g9 g11=q gnd

nmos  u5/t4  n3  g3     u5/m1
nmos  u5/t5  n3  u5/m1  gnd
pmos  u5/t6  n3  g3     vcc
pmos  u5/t7  n3  g3     vcc
nmos  u12/t4 n2  g11=q  u12/m1
nmos  u12/t5 vcc u12/m1 gnd
pmos  u12/t6 n1  g11=q  vcc
pmos  u12/t7 vcc g11=q  vcc
cell0 cell01 n1 n2 n3 gnd i0 i1 g7 g6 g9
)",
                             R"(.circuit cell

.def cell0
    .io      vcc 1 2 2 1

    nmos u5/t4 2 1     gnd
    nmos u5/t5 2 1     gnd
    pmos u5/t6 2 1     u5/m1
    pmos u5/23 2 u5/m1 vcc
.end

.inputs  i0 i1
.outputs i1 g3 w9 g11

nmos  u7/t4  i0  g6     gnd
nmos  u7/t5  n2  g6     gnd
pmos  u7/t6  i0  g6     u7/m1
pmos  u7/23  n2  u7/m1  vcc
nmos  u10/t4 n2  g8     gnd
nmos  u10/t5 vcc g8     gnd
pmos  u10/t6 n2  g8     u10/m1
pmos  u10/23 vcc u10/m1 vcc
nmos  u12/t4 n1  g11    gnd
nmos  u12/t5 n2  g11    gnd
pmos  u12/t6 n1  g11    u12/m1
pmos  u12/23 n2  u12/m1 vcc
cell0 cell01 w9 n1 n2 i1 g3
)"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(everyChoiceDiffers(*doc, morl::netlist::readText(text)), "");
    }
}

// Cells with more pins than a pitch holds above their middle: their box reached up among the wiring
// tracks, and a pin of one net lay on the track of another. The first is the export of a grouped drawing
// (a long port list repeating nets and rails, a cell of one device); the second has a pin per port and
// each net on two pins, so that every track crosses the box.
TEST(CellPortImports, TallCellsStandBelowTheWiringTracks) {
    const testquiet::QuietOutput quiet;
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    std::string wide = ".circuit wide\n.def cell0\n.inputs";
    std::string nets;
    constexpr int ports = 36;
    for (int k = 0; k < ports; ++k) wide += " a" + std::to_string(k);
    wide += "\n.outputs";
    for (int k = 0; k < ports; ++k) wide += " y" + std::to_string(k);
    for (int k = 0; k < ports; ++k) nets += " n" + std::to_string(k);
    wide += "\nnmos t0 a0 y0 gnd\n.end\n.inputs i0\n.outputs o0\ncell0 x0" + nets + nets + "\n";
    for (const std::string& text : {std::string(R"(.circuit cell

.def cell0
    .io      0 0 0 0 4 4 0 7 7 7 0 11 11 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62
    nmos t0 11 13 gnd
.end

.inputs  i0 i2
.outputs g8 g9

cell0 cell01 n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 n12 n13 n14 n15 g1 g4 i0 gnd g2 g5 gnd g2 g5 vcc g4 i2 gnd g4 vcc i2 vcc vcc g7 m10 i2 m10 gnd g7 vcc i2 g7 vcc g7 g8 gnd i2 g8 gnd g8 gnd g8 gnd g5 g9 gnd g9 gnd i0 g9 gnd g9 gnd
pmos t1 i0 g8 vcc
)"),
                                    wide}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(everyChoiceDiffers(*doc, morl::netlist::readText(text)), "");
    }
}

// ---- the family, from a seed ----------------------------------------------------------------------------

constexpr std::uint32_t defaultCases = 6;

// A netlist of one or two cells whose ports repeat (in one list or across the input and output lists),
// are named like rails or are many (up to the long lists the export writes of a grouped region, more
// ports than a pitch of the cell's box holds), placed one to four times side by side with nets bound at
// several positions, under a top level whose ports are inputs and outputs at once, named like rails or
// unused, with a few gates of its own between the instances. Now and then a cell that ties two nets into
// one (a port listed twice) joins nets of the top level, or an inner net of a cell to a rail; a cell
// without ports is placed at the top or in a cell; nets of the top level and inner nets are pulled; a
// top-level port is declared also in the io list or twice.
std::string cellPortNetlist(std::uint32_t seed) {
    std::mt19937 rng(seed);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    const auto chance = [&](std::uint32_t inN) { return below(inN) == 0; };
    const auto list = [](const char* head, const std::vector<std::string>& names) {
        std::string line = head;
        for (const std::string& n : names) line += " " + n;
        return names.empty() ? std::string() : line + "\n";
    };
    const auto isRail = [](const std::string& n) { return n == "gnd" || n == "vcc"; };
    // A channel between the two rails shorts the supply: one end at most is a rail.
    const auto device = [&](const std::string& name, const std::vector<std::string>& nets) {
        const auto net = [&] { return nets[below(static_cast<std::uint32_t>(nets.size()))]; };
        const std::string gate = net();
        const std::string c1 = net();
        std::string c2 = net();
        while (isRail(c1) && isRail(c2) && c1 != c2) c2 = net();
        return std::string(chance(2) ? "nmos " : "pmos ") + name + " " + gate + " " + c1 + " " + c2 + "\n";
    };
    // Whether a cell is tall is drawn apart, so that the other shapes stay those of the same seeds.
    std::mt19937 shapes(seed ^ 0x9e3779b9u);
    // The shapes added later are drawn apart too: a cell that ties two nets into one (a port listed
    // twice), a cell without ports, pulls on the top level's nets and on inner nets, ports declared in
    // two lists or twice in one.
    // A third of the seeds keep the shapes drawn before these were added (among them 4100000958, whose
    // ports were lost when flattened).
    std::mt19937 later(seed ^ 0x5bd1e995u);
    const bool extended = later() % 3 != 2;
    const auto laterChance = [&](std::uint32_t inN) { return extended && later() % inN == 0; };
    const bool ties = laterChance(2);
    const bool keeper = laterChance(4);
    std::string text = ".circuit ports" + std::to_string(seed) + "\n";
    if (ties) text += ".def tie\n.io a a\n.end\n";
    if (keeper) {
        // Its devices on nets of its own, which no pin brings out.
        text += ".def keeper\npmos k0 k vcc k\nnmos k1 k k gnd\n";
        if (laterChance(2)) text += "nmos k2 k k2 gnd\n";
        text += ".end\n";
    }
    const std::uint32_t cellCount = 1 + below(2);
    std::vector<std::vector<std::string>> positions; // per cell, its port at each position
    bool anyTall = false;
    for (std::uint32_t c = 0; c < cellCount; ++c) {
        // A tall cell is what the export writes of a grouped region: every net its few devices touch
        // is a port, some at many positions, often all in the io list; its box is taller than a pitch.
        const bool tall = shapes() % 4 == 0;
        anyTall = anyTall || tall;
        const bool allIo = tall && chance(2);
        const std::uint32_t portCount = tall ? 24 + below(40) : chance(5) ? 10 + below(4) : 1 + below(5);
        std::vector<std::string> ports;
        for (std::uint32_t k = 0; k < portCount; ++k)
            ports.push_back(chance(7) ? (chance(2) ? "vcc" : "gnd") : "p" + std::to_string(k));
        // Each port at one position or more, each position in one of the three lists.
        std::vector<std::string> lists[3];
        for (const std::string& port : ports) {
            const std::uint32_t times = chance(3) ? 2 + below(tall ? 5 : 2) : 1;
            for (std::uint32_t t = 0; t < times; ++t)
                lists[allIo || chance(4) ? 2 : below(2)].push_back(port);
        }
        positions.emplace_back();
        for (const std::vector<std::string>& l : lists)
            positions.back().insert(positions.back().end(), l.begin(), l.end());
        text += ".def cell" + std::to_string(c) + "\n" + list(".inputs", lists[0]) +
                list(".outputs", lists[1]) + list(".io", lists[2]);
        std::vector<std::string> nets = ports;
        nets.insert(nets.end(), {"m0", "m1", "gnd", "vcc"});
        const std::uint32_t devices = below(4);
        for (std::uint32_t d = 0; d < devices; ++d) text += device("t" + std::to_string(d), nets);
        if (chance(4)) text += ".node " + ports[below(portCount)] + (chance(2) ? " pullup\n" : " pulldown\n");
        if (laterChance(4)) text += std::string(".node m0") + (laterChance(2) ? " pullup\n" : " pulldown\n");
        if (ties && laterChance(3))
            text += std::string("tie u m0 ") + (laterChance(2) ? "gnd" : "vcc") + "\n";
        if (keeper && laterChance(3)) text += "keeper kept\n";
        text += ".end\n";
    }
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    const std::uint32_t inputCount = 1 + below(4);
    for (std::uint32_t k = 0; k < inputCount; ++k) inputs.push_back("i" + std::to_string(k));
    const std::uint32_t outputCount = 1 + below(4);
    for (std::uint32_t k = 0; k < outputCount; ++k) outputs.push_back("o" + std::to_string(k));
    for (const std::string& input : inputs)
        if (chance(3)) outputs.push_back(input);
    if (chance(6)) outputs.push_back(chance(2) ? "gnd" : "vcc");
    std::vector<std::string> io;
    if (laterChance(5))
        io.push_back(laterChance(2) ? inputs[later() % inputs.size()] : outputs[later() % outputs.size()]);
    if (laterChance(8)) io.push_back("b0");
    if (laterChance(8)) inputs.push_back(inputs.front());
    std::vector<std::string> nets = inputs;
    nets.insert(nets.end(), outputs.begin(), outputs.end());
    nets.insert(nets.end(), io.begin(), io.end());
    nets.insert(nets.end(), {"n0", "n1", "n2", "gnd", "vcc"});
    // A tall cell's instance binds many nets of the level, each at a few positions.
    if (anyTall) {
        const std::uint32_t more = 12 + below(24);
        for (std::uint32_t k = 0; k < more; ++k) nets.push_back("w" + std::to_string(k));
    }
    text += list(".inputs", inputs) + list(".outputs", outputs) + list(".io", io);
    // The nets the instances join (a port bound at several positions, one named like a rail), kept from
    // joining the two rails: such a file is refused, rightly.
    std::map<std::string, std::string> joinedTo;
    const std::function<std::string(const std::string&)> root = [&](const std::string& n) {
        const auto at = joinedTo.find(n);
        return at == joinedTo.end() || at->second == n ? n : root(at->second);
    };
    const auto railOf = [&](const std::string& n) {
        for (const char* rail : {"gnd", "vcc"})
            if (root(rail) == root(n)) return std::string(rail);
        return std::string();
    };
    const auto shorts = [&](const std::string& a, const std::string& b) {
        return !railOf(a).empty() && !railOf(b).empty() && railOf(a) != railOf(b);
    };
    std::uint32_t fresh = 0;
    const std::uint32_t instances = 1 + below(4);
    for (std::uint32_t k = 0; k < instances; ++k) {
        const std::uint32_t cell = below(cellCount);
        std::string line = "cell" + std::to_string(cell) + " x" + std::to_string(k);
        std::map<std::string, std::string> boundTo; // by port, the first net bound to it
        std::string last = nets[below(static_cast<std::uint32_t>(nets.size()))];
        for (const std::string& port : positions[cell]) {
            if (!chance(4)) last = nets[below(static_cast<std::uint32_t>(nets.size()))];
            const std::string with = isRail(port) ? port : boundTo.try_emplace(port, last).first->second;
            if (shorts(with, last)) last = "f" + std::to_string(fresh++);
            if (root(last) != root(with)) joinedTo[root(last)] = root(with);
            line += " " + last;
        }
        text += line + "\n";
    }
    if (ties && laterChance(2)) {
        const std::string a = nets[later() % nets.size()];
        std::string b = nets[later() % nets.size()];
        if (shorts(a, b)) b = "f" + std::to_string(fresh++);
        text += "tie t" + std::to_string(fresh++) + " " + a + " " + b + "\n";
    }
    if (keeper && laterChance(2)) text += "keeper k\n";
    const std::uint32_t devices = below(4);
    for (std::uint32_t d = 0; d < devices; ++d) text += device("g" + std::to_string(d), nets);
    for (std::uint32_t pulls = extended ? later() % 3 : 0; pulls > 0; --pulls)
        text += ".node " + nets[later() % nets.size()] + (laterChance(2) ? " pullup\n" : " pulldown\n");
    return text;
}

// Seeds from QUORREL_CELL_PORT_SEED (1 by default), QUORREL_CELL_PORT_CASES of them, each netlist drawn
// with all 128 combinations of the dialog's choices; the first QUORREL_CELL_PORT_FAILURES (5) failures
// are reported.
TEST(CellPortImports, EveryCellPortShapeIsDrawnApartAsItsNetlistWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    const test_support::Seeds seeds = test_support::seedsFromEnvironment(
        "QUORREL_CELL_PORT_SEED", 1, "QUORREL_CELL_PORT_CASES", defaultCases);
    const std::filesystem::path kept = std::filesystem::temp_directory_path() / "quorrel-cell-ports";
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    const std::uint32_t reported = test_support::numberFromEnvironment("QUORREL_CELL_PORT_FAILURES", 5);
    std::uint32_t failures = 0;
    for (const std::uint32_t seed : seeds) {
        if (failures >= reported) break;
        const std::string text = cellPortNetlist(seed);
        const std::string fault = everyChoiceDiffers(*doc, morl::netlist::readText(text));
        if (fault.empty()) continue;
        ++failures;
        std::filesystem::create_directories(kept);
        const std::filesystem::path file = kept / ("cell-ports-" + std::to_string(seed) + ".netlist");
        core::writeFile(file.string(), text);
        ADD_FAILURE() << "seed " << seed << ": " << fault << " (netlist written to " << file.string() << ")";
    }
}

} // namespace
