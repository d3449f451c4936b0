// Every file the export writes of a drawing (flat with positions, flat, and as cells) imports again,
// with every choice of the dialog, as the drawing's circuit: no refusal, every level's nets apart, and
// the drawing's own truth table and port markers (switch_table.h, which shares no code with the export
// or the import), or, where the choices leave out markers or names, the file's meaning as the tests
// read it (drawn_circuit.h).
//
// The drawings are imports of random shaped netlists (netlist_shapes.h: flat ones, cells nested deep,
// pulls at every level), now and then with an input that is also an output and a rail declared as an
// output. The normal run takes 120 netlists from seed 1, each file drawn with the defaults and three
// other combinations, every 30th with all 128; QUORREL_EXPORT_ROUND_TRIPS=<count> takes any number and
// QUORREL_EXPORT_ROUND_TRIP_SEED=<seed> another first seed. A failing netlist is written as
// export-round-trip-<seed>.netlist into the folder the failure names.
#include "document_fixture.h"
#include "drawn_circuit.h"
#include "netlist_shapes.h"
#include "nets_apart.h"
#include "quiet_output.h"
#include "switch_table.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"

#include "core/files.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;

constexpr std::uint32_t defaultNetlists = 120;
constexpr std::uint32_t everyCombinationEvery = 30;
constexpr std::uint32_t combinations = 128;
constexpr std::uint32_t randomCombinations = 3;

const char* const choiceNames[] = {"power lines kept", "packed in a group", "flattened",
                                   "no gate routing",  "no port markers",   "names dropped",
                                   "nothing selected"};

editor::NetlistImportOptions chosen(std::uint32_t combination) {
    editor::NetlistImportOptions o;
    o.allow_unstructured = true;
    const auto on = [&](std::uint32_t k) { return (combination >> k & 1) != 0; };
    o.split_power_lines = !on(0);
    o.pack_in_group = on(1);
    o.flatten_subcircuits = on(2);
    o.route_gates = !on(3);
    o.place_inputs = o.place_outputs = !on(4);
    o.keep_names = !on(5);
    o.select_placed = !on(6);
    return o;
}

std::string describe(std::uint32_t combination) {
    std::string text;
    for (std::uint32_t k = 0; k < std::size(choiceNames); ++k)
        if (combination >> k & 1) text += (text.empty() ? "" : ", ") + std::string(choiceNames[k]);
    return text.empty() ? "defaults" : text;
}

// The top level's port markers, as "I name" and "O name", sorted.
std::vector<std::string> markersOf(const editor::Context& level) {
    std::vector<std::string> markers;
    for (const editor::Component& c : level.components) {
        if (c.invalid()) continue;
        if (c.type == ComponentType::Input) markers.push_back("I " + c.name);
        if (c.type == ComponentType::Output) markers.push_back("O " + c.name);
    }
    std::sort(markers.begin(), markers.end());
    return markers;
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& s : list) text += (text.empty() ? "" : ", ") + s;
    return text;
}

// A shaped netlist, now and then with an input declared an output too and a rail declared an output.
std::string writeNetlist(std::uint32_t seed) {
    morl::netlist::Netlist netlist = morl::netlist::readText(shapes::randomShapedNetlist(seed));
    std::mt19937 rng(seed ^ 0x5eedu);
    const auto chance = [&](std::uint32_t in) {
        return std::uniform_int_distribution<std::uint32_t>(0, in - 1)(rng) == 0;
    };
    morl::netlist::Definition& top = netlist.top;
    const bool drawsSomething = !top.transistors.empty() || !top.instances.empty();
    if (drawsSomething && !top.inputs.empty() && chance(3)) {
        const std::string& input = top.inputs[rng() % top.inputs.size()];
        if (std::find(top.outputs.begin(), top.outputs.end(), input) == top.outputs.end())
            top.outputs.push_back(input);
    }
    if (drawsSomething && chance(3)) top.outputs.push_back(chance(2) ? "vcc" : "gnd");
    return morl::netlist::writeText(netlist);
}

class ExportRoundTrip {
public:
    // The first way a file written of the drawing of `text` is not drawn as that drawing, or empty.
    std::string check(const std::string& text, std::uint32_t seed) {
        std::mt19937 rng(seed);
        const morl::netlist::Netlist netlist = morl::netlist::readText(text);
        editor::Document& doc = emptied(first_);
        const editor::NetlistImportResult drawn = editor::importNetlist(*doc.current, netlist, chosen(0));
        if (!drawn.errors.empty()) return {}; // the import tests hold these
        if (doc.current->countComponents() == 0) return {};
        doc.buildCircuit(false);
        const std::string table = switchtable::truthTable(switchtable::fromDrawing(doc));
        const std::vector<std::string> markers = markersOf(*doc.current);
        bool groups = false;
        for (const editor::Component& c : doc.current->components)
            groups = groups || (c.valid() && c.type == ComponentType::Group);

        struct Way {
            const char* what;
            editor::NetlistExportOptions options;
        };
        std::vector<Way> ways;
        Way positions{"flat with positions", {}};
        positions.options.expandGroups = true;
        positions.options.layout = 2;
        ways.push_back(positions);
        Way flat{"flat", {}};
        flat.options.expandGroups = true;
        ways.push_back(flat);
        if (groups) ways.push_back({"as cells", {}});

        std::vector<std::uint32_t> drawings{0};
        if (seed % everyCombinationEvery == 0) {
            for (std::uint32_t c = 1; c < combinations; ++c) drawings.push_back(c);
        } else {
            for (std::uint32_t k = 0; k < randomCombinations; ++k)
                drawings.push_back(std::uniform_int_distribution<std::uint32_t>(1, combinations - 1)(rng));
        }
        for (const Way& way : ways) {
            const editor::NetlistExportResult exported = editor::buildNetlist(doc, way.options);
            if (!exported.exported) return std::string(way.what) + ": the drawing is not exported";
            const std::string file = morl::netlist::writeText(exported.netlist);
            const morl::netlist::Netlist again = morl::netlist::readText(file);
            for (const std::uint32_t combination : drawings) {
                const editor::NetlistImportOptions options = chosen(combination);
                const std::string fault = drawnAgain(again, options, table, markers);
                if (!fault.empty())
                    return std::string(way.what) + ", " + describe(combination) + ": " + fault + "\n" + file;
            }
            ++files;
        }
        ++netlists;
        return {};
    }

    std::uint32_t netlists = 0;
    std::uint32_t files = 0;

private:
    std::string drawnAgain(const morl::netlist::Netlist& file, const editor::NetlistImportOptions& options,
                           const std::string& table, const std::vector<std::string>& markers) {
        editor::Document& doc = emptied(second_);
        const editor::NetlistImportResult r = editor::importNetlist(*doc.current, file, options);
        if (!r.errors.empty()) return "the import refuses it: " + r.errors.front();
        if (std::string clash = netsapart::firstClash(doc); !clash.empty()) return clash;
        if (options.keep_names && options.place_inputs && options.route_gates && !options.pack_in_group) {
            if (const std::vector<std::string> got = markersOf(*doc.current); got != markers)
                return "the markers are " + joined(got) + " in place of " + joined(markers);
            if (const std::string got = switchtable::truthTable(switchtable::fromDrawing(doc)); got != table)
                return "the drawing means\n" + got + "in place of\n" + table;
        }
        return drawncircuit::meaningDiffers(doc, *doc.current, file, options);
    }

    editor::Document& emptied(std::unique_ptr<editor::Document>& doc) {
        if (!doc) doc = base_.open();
        doc->clear();
        return *doc;
    }

    docfix::Base base_;
    std::unique_ptr<editor::Document> first_;
    std::unique_ptr<editor::Document> second_;
};

// Drawings whose files were drawn as another circuit, each file with all 128 combinations.
TEST(ExportRoundTrips, FilesOfTheseDrawingsImportAsTheDrawing) {
    const testquiet::QuietOutput quiet;
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"a pull-down beside a ground symbol", ".circuit c\n.inputs i0 i2\n.outputs p5\n.node p5 pulldown\n"
                                               "nmos t1 i0 i0 m1\nnmos t6 i2 i0 gnd\nnmos t9 i2 m1 p5\n"},
        {"a net pulled both ways with three switches on it",
         ".circuit c\n.inputs a b c\n.outputs bus0\n.node bus0 pullup pulldown\n"
         "nmos t1 a bus0 gnd\nnmos t2 b bus0 gnd\npmos t3 c bus0 vcc\n"},
        {"a rail declared as an output",
         ".circuit c\n.inputs a\n.outputs y vcc\npmos t1 a y vcc\nnmos t2 a y gnd\n"},
        {"an input that is also an output",
         ".circuit c\n.inputs a\n.outputs a y\npmos t1 a y vcc\nnmos t2 a y gnd\n"},
    };
    ExportRoundTrip trip;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Seed 0 draws every combination.
        EXPECT_EQ(trip.check(c.text, 0), "");
    }
    EXPECT_EQ(trip.files, 2 * std::size(cases)) << "each drawing written flat with positions and flat";
}

TEST(ExportRoundTrips, EveryFileWrittenOfADrawingImportsAsTheDrawingWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    const std::uint32_t first = test_support::numberFromEnvironment("QUORREL_EXPORT_ROUND_TRIP_SEED", 1);
    const std::uint32_t count =
        test_support::numberFromEnvironment("QUORREL_EXPORT_ROUND_TRIPS", defaultNetlists);
    const std::filesystem::path kept = std::filesystem::temp_directory_path() / "quorrel-export-round-trips";
    ExportRoundTrip trip;
    std::uint32_t failures = 0;
    for (std::uint32_t seed = first; seed - first < count; ++seed) {
        const std::string text = writeNetlist(seed);
        const std::string failure = trip.check(text, seed);
        if (failure.empty()) continue;
        std::filesystem::create_directories(kept);
        const std::filesystem::path file = kept / ("export-round-trip-" + std::to_string(seed) + ".netlist");
        core::writeFile(file.string(), text);
        ADD_FAILURE() << "seed " << seed << ": " << failure << "(netlist written to " << file.string() << ")";
        // A broken rule fails many seeds alike; the first few say enough.
        if (++failures == 5) break;
    }
    std::cerr << trip.netlists << " drawings, " << trip.files << " files imported again\n";
}

} // namespace
