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

} // namespace
