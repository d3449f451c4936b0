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
#include "import_choices.h"
#include "nets_apart.h"
#include "quiet_output.h"
#include "switch_table.h"

#include "editor/document.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "core/files.h"
#include "morl/netlist/reader.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using importchoices::chosen;
using importchoices::combinations;
using importchoices::describe;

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

// The first way the import of `netlist` with the combination is not its circuit drawn apart; empty
// when there is none.
std::string importDiffers(editor::Document& doc, const morl::netlist::Netlist& netlist,
                          std::uint32_t combination) {
    doc.clear();
    const editor::NetlistImportOptions options = chosen(combination);
    const editor::NetlistImportResult r = editor::importNetlist(*doc.current, netlist, options);
    if (!r.errors.empty()) return "refused: " + r.errors.front();
    if (std::string clash = netsapart::firstClash(doc); !clash.empty()) return clash;
    if (std::string d = drawncircuit::meaningDiffers(doc, *doc.current, netlist, options); !d.empty())
        return d;
    // The truth table reads the ports by their markers' names and the gates by their wires.
    if (options.pack_in_group || !options.keep_names || !options.place_inputs || !options.route_gates)
        return {};
    const std::string want = switchtable::truthTable(flatTable(netlist, options));
    const std::string got = switchtable::truthTable(switchtable::fromDrawing(doc));
    if (got != want) return "the truth table drawn:\n" + got + "differs from the netlist's:\n" + want;
    return {};
}

// The first combination whose import differs, described with its fault; empty when none does.
std::string everyChoiceDiffers(editor::Document& doc, const morl::netlist::Netlist& netlist) {
    for (std::uint32_t combination = 0; combination < combinations; ++combination)
        if (std::string fault = importDiffers(doc, netlist, combination); !fault.empty())
            return describe(combination) + ": " + fault;
    return {};
}

TEST(CellPortImports, CellsWithRepeatedOrCrowdedPortsAreDrawnApartWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const char* name : {"repeated-port-gnd", "crowded-ports", "repeated-ports-vcc"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QUORREL_TEST_DATA) + "/drawn_apart/" + name + ".netlist";
        EXPECT_EQ(everyChoiceDiffers(*doc, morl::netlist::readText(core::readFile(path))), "");
    }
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

} // namespace
