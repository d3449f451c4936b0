// Random netlists imported as the import command imports them, in two tests.
//
// The families a traced chip is made of (static CMOS gates chained 2 to 4 deep, n-channel gates with
// pull-ups, transmission-gate and pass-transistor trees fed by inputs and by inner gates, `.def` cells,
// a cell placed several times with gates between its places and now and then nested in another cell,
// n-channel gates whose outputs pass onto pulled-down nets), each imported with the defaults and with one
// other choice of the dialog that the seed takes: the pre-check passes, the import draws it and its own
// connectivity check agrees, every level of the drawing shows its nets apart (no point of two nets, no
// vertex of one net on another's wire, no two nets' wires over each other on one layer), the drawn
// circuit read by the tests' own code has the netlist's port markers and computes what the netlist does
// (drawn_circuit.h), the export of the drawing has the netlist's devices joined by the netlist's nets
// (matched through the transistor names), and the document's own circuit of the drawing settles as the
// netlist's at power-on and through every input combination, on every net that the netlist's own
// evaluation determines. The normal run takes 300 circuits from seed 1. QUORREL_RANDOM_IMPORTS=<count>
// takes any number and QUORREL_RANDOM_IMPORT_SEED=<seed> another first seed. A failing circuit is named
// by its seed and written as random-import-<seed>.netlist into the folder the test prints.
//
// The shapes people write around them (netlist_shapes.h), each with several combinations of the
// dialog's choices: see EveryShapeIsDrawnAsItsNetlistWithEveryChoice below.
#include "document_fixture.h"
#include "drawn_circuit.h"
#include "drawn_nodes.h"
#include "every_choice.h"
#include "import_choices.h"
#include "netlist_drawing.h"
#include "netlist_shapes.h"
#include "nets_apart.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "core/files.h"
#include "morl/circuit_builder.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"
#include "morl/proxy.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;

constexpr std::uint32_t defaultCircuits = 300;

// The import command's choices: a part without a stack form is drawn unstructured.
editor::NetlistImportOptions importChoices() {
    editor::NetlistImportOptions options;
    options.allow_unstructured = true;
    return options;
}

// A one-to-one naming of the source's nets by the export's, grown transistor by transistor; the
// rails only on themselves.
class NetMatch {
public:
    bool match(const std::string& source, const std::string& drawn) {
        const bool sourceRail = rails_.isRail(source);
        if (sourceRail || rails_.isRail(drawn))
            return sourceRail && rails_.isRail(drawn) && rails_.isVcc(source) == rails_.isVcc(drawn);
        const auto [to, addedTo] = to_.try_emplace(source, drawn);
        const auto [from, addedFrom] = from_.try_emplace(drawn, source);
        return to->second == drawn && from->second == source;
    }
    std::string of(const std::string& source) const {
        const auto found = to_.find(source);
        return found == to_.end() ? std::string() : found->second;
    }

private:
    morl::netlist::RailNames rails_;
    std::map<std::string, std::string> to_;
    std::map<std::string, std::string> from_;
};

// The first difference between a definition and its export (transistors by name with their gate and
// channel nets, either channel order; pulls; ports), or an empty text.
std::string compareDefinitions(const morl::netlist::Definition& source,
                               const morl::netlist::Definition& drawn) {
    std::map<std::string, const morl::netlist::Transistor*> byName;
    for (const morl::netlist::Transistor& t : drawn.transistors) byName[t.name] = &t;
    if (drawn.transistors.size() != source.transistors.size())
        return std::to_string(drawn.transistors.size()) + " transistors exported of " +
               std::to_string(source.transistors.size());
    NetMatch nets;
    for (const morl::netlist::Transistor& t : source.transistors) {
        const auto found = byName.find(t.name);
        if (found == byName.end()) return "transistor '" + t.name + "' is not exported";
        const morl::netlist::Transistor& e = *found->second;
        if (e.isP() != t.isP() || !nets.match(t.gate, e.gate))
            return "transistor '" + t.name + "' is exported with another kind or gate";
        // A try on copies: the order of the channel ends is free.
        NetMatch straight = nets;
        if (straight.match(t.c1, e.c1) && straight.match(t.c2, e.c2)) {
            nets = straight;
        } else if (!nets.match(t.c1, e.c2) || !nets.match(t.c2, e.c1)) {
            return "transistor '" + t.name + "' is exported between other nets";
        }
    }
    for (const auto* list : {&source.inputs, &source.outputs}) {
        const auto& exported = list == &source.inputs ? drawn.inputs : drawn.outputs;
        std::set<std::string> want;
        for (const std::string& port : *list) want.insert(port);
        const std::set<std::string> have(exported.begin(), exported.end());
        if (want != have) return "the exported ports differ";
    }
    for (const auto& [net, pull] : source.pulls) {
        if (!pull.any()) continue;
        const std::string name = nets.of(net).empty() ? net : nets.of(net);
        const morl::netlist::Pull p = drawn.pullOf(name);
        if (p.pullup != pull.pullup || p.pulldown != pull.pulldown)
            return "the pull of '" + net + "' is exported as another";
    }
    return {};
}

struct Outcome {
    std::string failure; // empty when every property holds
};

// The dialog's other choices, one per seed beside the defaults: each drawing must show its nets apart
// with them too.
struct Choice {
    const char* what;
    void (*choose)(editor::NetlistImportOptions&);
};
const Choice otherChoices[] = {
    {"no gate routing", [](editor::NetlistImportOptions& o) { o.route_gates = false; }},
    {"no port markers", [](editor::NetlistImportOptions& o) { o.place_inputs = o.place_outputs = false; }},
    {"power lines kept", [](editor::NetlistImportOptions& o) { o.split_power_lines = false; }},
    {"flattened", [](editor::NetlistImportOptions& o) { o.flatten_subcircuits = true; }},
    {"packed in a group", [](editor::NetlistImportOptions& o) { o.pack_in_group = true; }},
    {"names dropped", [](editor::NetlistImportOptions& o) { o.keep_names = false; }},
};

Outcome checkCircuit(const std::string& text, std::uint32_t seed) {
    auto fail = [](const std::string& why) { return Outcome{why}; };
    const morl::netlist::Netlist netlist = morl::netlist::readText(text);
    const editor::NetlistImportOptions options = importChoices();
    {
        const Choice& other = otherChoices[seed % std::size(otherChoices)];
        editor::NetlistImportOptions chosen = options;
        other.choose(chosen);
        docfix::Base base;
        std::unique_ptr<editor::Document> doc = base.open();
        const editor::NetlistImportResult result = editor::importNetlist(*doc->current, netlist, chosen);
        if (!result.errors.empty()) return fail(std::string(other.what) + ": the import refuses it");
        if (std::string clash = netsapart::firstClash(*doc); !clash.empty())
            return fail(std::string(other.what) + ": the drawing joins two nets to the eye: " + clash);
        if (std::string d = drawncircuit::meaningDiffers(*doc, *doc->current, netlist, chosen); !d.empty())
            return fail(std::string(other.what) + ": " + d);
    }
    std::vector<std::string> messages;
    const morl::netlist::Netlist flat = editor::flattenNetlist(netlist, options.rails, messages);
    morl::mos::BuildResult source = morl::mos::circuitFromNetlist(flat.top, {"gnd", "vcc"});
    if (!source.ok()) return fail("the simulator does not take the netlist");

    const std::vector<std::string> problems = editor::checkNetlistImport(netlist, options);
    if (!problems.empty()) return fail("the pre-check refuses it: " + problems.front());
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    const editor::NetlistImportResult result = editor::importNetlist(*doc->current, netlist, options);
    if (!result.errors.empty()) return fail("the import refuses it: " + result.errors.front());
    if (std::string clash = netsapart::firstClash(*doc); !clash.empty())
        return fail("the drawing joins two nets to the eye: " + clash);
    if (std::string d = drawncircuit::meaningDiffers(*doc, *doc->current, netlist, options); !d.empty())
        return fail(d);
    doc->buildCircuit(false);

    // The export: flat when the netlist is, else per cell and the top level, as the drawing holds them.
    const editor::NetlistExportResult exported = editor::buildNetlist(*doc, editor::NetlistExportOptions{});
    if (!exported.exported) return fail("the drawing is not exported");
    if (std::string d = compareDefinitions(netlist.top, exported.netlist.top); !d.empty())
        return fail("the export differs: " + d);
    for (const morl::netlist::NamedDefinition& cell : netlist.definitions) {
        const morl::netlist::NamedDefinition* drawnCell = exported.netlist.findDefinition(cell.name);
        if (!drawnCell) return fail("cell '" + cell.name + "' is not exported");
        if (std::string d = compareDefinitions(cell.body, drawnCell->body); !d.empty())
            return fail("the export of cell '" + cell.name + "' differs: " + d);
    }

    // The simulation: every top-level net compared after power-on and after each input combination.
    const std::vector<std::uint32_t> drawn = docfix::drawnNodes(*doc, source);
    for (std::uint32_t n = 2; n < drawn.size(); ++n) {
        if (source.nodeName(n).find('/') != std::string::npos) continue;
        if (drawn[n] >= doc->circuit.nodes.size())
            return fail("net '" + source.nodeName(n) + "' has no name in the drawing");
    }
    if (source.circuit.inputs.size() != doc->circuit.inputs.size()) return fail("the inputs differ");
    // Every named net of the top level, each step (drawncircuit::runsDiffer).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> compared;
    for (std::uint32_t n = 2; n < drawn.size(); ++n)
        if (drawn[n] < doc->circuit.nodes.size()) compared.emplace_back(n, drawn[n]);
    // The settle flags are compared where each circuit settles alike in other orders of its devices: the
    // netlist's, and the drawing's as the tests read it.
    drawncircuit::OtherOrders orders(flat.top);
    std::string unread;
    const drawncircuit::FlatCircuit drawnCircuit =
        drawncircuit::DrawingReader(*doc).read(*doc->current, unread);
    drawncircuit::OtherOrders drawnOrders(
        drawncircuit::drivenLike(drawnCircuit, drawncircuit::flatten(netlist, options.rails)));
    morl::mos::Simulation sourceSim(source.circuit);
    if (std::string d = drawncircuit::runsDiffer(sourceSim, orders.simulations(), doc->simulation,
                                                 drawnOrders.simulations(), compared,
                                                 [&](std::uint32_t n) { return source.nodeName(n); });
        !d.empty())
        return fail(d);
    return {};
}

// Runs `check` on the netlist `write` makes of each seed. A failing one is named by its seed and written
// as <stem>-<seed>.netlist into the folder the failure names; a broken rule fails many seeds alike, so
// the first few say enough.
void checkSeeds(const std::vector<std::uint32_t>& seeds, const std::string& stem,
                std::string (*write)(std::uint32_t), Outcome (*check)(const std::string&, std::uint32_t)) {
    const std::filesystem::path kept = std::filesystem::temp_directory_path() / "quorrel-random-imports";
    constexpr std::uint32_t enough = 5;
    std::uint32_t failures = 0;
    for (const std::uint32_t seed : seeds) {
        const std::string text = write(seed);
        const Outcome outcome = check(text, seed);
        if (outcome.failure.empty()) continue;
        std::filesystem::create_directories(kept);
        const std::filesystem::path file = kept / (stem + "-" + std::to_string(seed) + ".netlist");
        core::writeFile(file.string(), text);
        ADD_FAILURE() << "seed " << seed << ": " << outcome.failure << " (netlist written to "
                      << file.string() << ")";
        if (++failures == enough) break;
    }
}

// `seeds`, after `always`.
std::vector<std::uint32_t> seedsAfter(const test_support::Seeds& seeds,
                                      std::vector<std::uint32_t> always = {}) {
    always.insert(always.end(), seeds.begin(), seeds.end());
    return always;
}

TEST(RandomImports, EveryFamilyIsDrawnAsItsNetlistMeansIt) {
    const test_support::Seeds seeds = test_support::seedsFromEnvironment(
        "QUORREL_RANDOM_IMPORT_SEED", 1, "QUORREL_RANDOM_IMPORTS", defaultCircuits);
    // Seeds that once failed, run every time: an oscillating circuit whose values follow the order the
    // settle visits it in (51197).
    checkSeeds(seedsAfter(seeds, {51197}), "random-import", verilog_test::randomImportNetlist, checkCircuit);
}

// ---- the shapes around them, with every choice of the dialog --------------------------------------------

constexpr std::uint32_t defaultShapes = 200;
// Every so many seeds, a netlist is drawn with all 128 combinations of the dialog's choices.
constexpr std::uint32_t everyCombinationEvery = 40;
constexpr std::uint32_t randomCombinations = 3;
using importchoices::chosen;
using importchoices::combinations;
using importchoices::describe;
using importchoices::namesDropped;

// What one drawing of the netlist must be: no refusal, every level's nets apart, the netlist's circuit
// (drawncircuit::meaningDiffers), every declared port marked or named by a warning, every drawn
// transistor in the document's circuit or the import and the flat exports saying why not
// (every_choice.h), and with names dropped the same layout as with them kept. A top level
// with nothing of its own draws nothing. The drawings go into one document, emptied before each.
class ShapeCheck {
public:
    explicit ShapeCheck(const morl::netlist::Netlist& netlist)
        : netlist_(netlist), railsJoined_(drawncircuit::flatten(netlist).railsJoined) {}

    // Rails that instances join are refused by the pre-check and by the import, with and without
    // flattening, on the same line.
    std::string railsDiffer() const {
        const std::vector<std::string> lines = editor::railJoins(netlist_, {});
        if (lines.empty() == railsJoined_)
            return railsJoined_ ? "the rails are joined, and nothing says so" : "rails apart are refused";
        return {};
    }

    std::string drawingDiffers(std::uint32_t combination) {
        const editor::NetlistImportOptions options = chosen(combination);
        editor::Document& doc = emptied();
        const editor::NetlistImportResult r = editor::importNetlist(*doc.current, netlist_, options);
        if (railsJoined_) {
            const std::vector<std::string> problems = editor::checkNetlistImport(netlist_, options);
            const std::string first = editor::railJoins(netlist_, {}).front();
            if (problems.empty() || problems.front() != first)
                return "the pre-check does not refuse the rails";
            if (r.errors.empty() || r.errors.front() != first) return "the import does not refuse the rails";
            if (doc.current->countComponents() != 0) return "a refused import leaves a drawing";
            return {};
        }
        if (!r.errors.empty()) return "the import refuses it: " + r.errors.front();
        if (netlist_.top.transistors.empty() && netlist_.top.instances.empty()) {
            if (doc.current->countComponents() != 0)
                return "a top level with nothing of its own draws something";
            return netsapart::firstClash(doc);
        }
        if (std::string clash = netsapart::firstClash(doc); !clash.empty()) return clash;
        if (std::string d = drawncircuit::meaningDiffers(doc, *doc.current, netlist_, options); !d.empty())
            return d;
        if (std::string d = everychoice::portDropped(doc, netlist_, options, r.warnings); !d.empty())
            return d;
        const std::string layout = drawncircuit::layoutText(doc);
        if (std::string d = everychoice::transistorsLeftOutUnsaid(doc, r.warnings); !d.empty()) return d;
        if (combination & namesDropped) {
            if (layout != namedLayout(combination & ~namesDropped))
                return "dropping the names changes the layout";
        } else {
            named_.emplace(combination, layout);
        }
        return {};
    }

    // A flat netlist drawn with the defaults, exported with its positions and drawn again from them.
    std::string replayDiffers() {
        editor::Document& doc = emptied();
        if (!editor::importNetlist(*doc.current, netlist_, importChoices()).errors.empty())
            return "the import refuses it";
        doc.buildCircuit(false);
        editor::NetlistExportOptions withPositions;
        withPositions.layout = 2;
        const editor::NetlistExportResult exported = editor::buildNetlist(doc, withPositions);
        if (!exported.exported) return "the drawing is not exported";
        const morl::netlist::Netlist again =
            morl::netlist::readText(morl::netlist::writeText(exported.netlist));
        editor::Document& second = emptied();
        const editor::NetlistImportResult r = editor::importNetlist(*second.current, again, importChoices());
        if (!r.errors.empty()) return "the replay refuses it: " + r.errors.front();
        if (std::string clash = netsapart::firstClash(second); !clash.empty()) return clash;
        return drawncircuit::meaningDiffers(second, *second.current, netlist_, importChoices());
    }

private:
    editor::Document& emptied() {
        if (!doc_) doc_ = base_.open();
        doc_->clear();
        return *doc_;
    }
    std::string namedLayout(std::uint32_t combination) {
        if (!named_.count(combination)) {
            editor::Document& doc = emptied();
            editor::importNetlist(*doc.current, netlist_, chosen(combination));
            named_.emplace(combination, drawncircuit::layoutText(doc));
        }
        return named_.at(combination);
    }

    const morl::netlist::Netlist& netlist_;
    const bool railsJoined_;
    docfix::Base base_;
    std::unique_ptr<editor::Document> doc_;
    std::map<std::uint32_t, std::string> named_;
};

Outcome checkShape(const std::string& text, std::uint32_t seed) {
    const morl::netlist::Netlist netlist = morl::netlist::readText(text);
    std::vector<std::uint32_t> drawn{0};
    if (seed % everyCombinationEvery == 0) {
        for (std::uint32_t c = 1; c < combinations; ++c) drawn.push_back(c);
    } else {
        std::mt19937 rng(seed);
        for (std::uint32_t k = 0; k < randomCombinations; ++k)
            drawn.push_back(std::uniform_int_distribution<std::uint32_t>(1, combinations - 1)(rng));
    }
    ShapeCheck check(netlist);
    if (std::string d = check.railsDiffer(); !d.empty()) return {d};
    for (const std::uint32_t c : drawn)
        if (std::string d = check.drawingDiffers(c); !d.empty()) return {describe(c) + ": " + d};
    const bool flat = netlist.definitions.empty() && netlist.top.instances.empty();
    if (flat && !netlist.top.transistors.empty() && !netlist.top.pulls.empty())
        if (std::string d = check.replayDiffers(); !d.empty()) return {"drawn again from its export: " + d};
    return {};
}

// Random shaped netlists (netlist_shapes.h), each drawn with the defaults and three other combinations
// of the dialog's choices, every 40th with all 128, and the flat ones with pulls also exported with
// their positions and drawn again. The normal run takes 200 from seed 1; QUORREL_RANDOM_SHAPES=<count>
// takes any number and QUORREL_RANDOM_SHAPE_SEED=<seed> another first seed. A failing netlist is written
// as random-shape-<seed>.netlist into the folder the test prints.
TEST(RandomImports, EveryShapeIsDrawnAsItsNetlistWithEveryChoice) {
    const test_support::Seeds seeds = test_support::seedsFromEnvironment(
        "QUORREL_RANDOM_SHAPE_SEED", 1, "QUORREL_RANDOM_SHAPES", defaultShapes);
    checkSeeds(seedsAfter(seeds), "random-shape", shapes::randomShapedNetlist, checkShape);
}

} // namespace
