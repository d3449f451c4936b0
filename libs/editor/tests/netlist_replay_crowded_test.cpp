// A drawing exported with positions and replayed keeps its nets apart where the replay draws on its own:
// the wires joining the pieces of a net the file draws apart, and the pull resistors, rail symbols and
// port markers it hangs. The files are exports of imported random shaped netlists (netlist_shapes.h),
// crowded before the replay: wires between two bends of a signal net are dropped, so that the replay
// joins the pieces across the other nets, and signal nets are pulled up, down or both ways, so that the
// pulls hang among them; its ports are declared as hand-written files declare them around the markers
// (an input also an output, a marker gone, a port also in the io list or listed twice). Each file is
// replayed with every choice of the dialog and checked by the nets-apart rule, by its meaning and its
// markers (drawn_circuit.h, every_choice.h), none of which shares code with the replay.
//
// The normal run takes a few netlists from seed 1; QUORREL_REPLAY_CROWDED=<count> takes any number and
// QUORREL_REPLAY_CROWDED_SEED=<seed> another first seed. A failing file is written as
// replay-crowded-<seed>.netlist into the folder the failure names.
#include "document_fixture.h"
#include "drawn_circuit.h"
#include "every_choice.h"
#include "import_choices.h"
#include "netlist_shapes.h"
#include "nets_apart.h"
#include "quiet_output.h"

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
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using importchoices::chosen;
using importchoices::combinations;

constexpr std::uint32_t defaultNetlists = 4;

// Declares ports the way hand-written files do around the markers the block gives: an input also an
// output (one '.pin' line for both), a port whose '.pin' line is gone, a port also in the io list or
// twice in its list, a net of the circuit declared an output without a marker. False when nothing was
// changed.
bool crowdPorts(morl::netlist::Definition& top, std::mt19937& rng) {
    const morl::netlist::RailNames rails;
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    const auto chance = [&](std::uint32_t in) { return below(in) == 0; };
    const auto listed = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool changed = false;
    if (!top.inputs.empty() && chance(3)) {
        const std::string& input = top.inputs[below(top.inputs.size())];
        if (!listed(top.outputs, input)) {
            top.outputs.push_back(input);
            changed = true;
        }
    }
    std::vector<morl::netlist::PinPlacement>& pins = top.layout.pins;
    if (!pins.empty() && chance(4)) {
        pins.erase(pins.begin() + static_cast<std::ptrdiff_t>(below(pins.size())));
        changed = true;
    }
    for (std::vector<std::string>* list : {&top.inputs, &top.outputs}) {
        if (list->empty()) continue;
        const std::string name = (*list)[below(list->size())];
        if (chance(5) && !listed(top.io, name)) {
            top.io.push_back(name);
            changed = true;
        }
        if (chance(6)) {
            list->push_back(name);
            changed = true;
        }
    }
    if (!top.transistors.empty() && chance(4)) {
        const morl::netlist::Transistor& t = top.transistors[below(top.transistors.size())];
        const std::string& net = chance(2) ? t.gate : t.c1;
        if (!rails.isRail(net) && !listed(top.inputs, net) && !listed(top.outputs, net)) {
            top.outputs.push_back(net);
            changed = true;
        }
    }
    return changed;
}

// Drops about a third of the wires of signal nets that reach no device pin, each net keeping a wire (a
// pull hangs from a wire), and pulls about a third of the signal nets. False when nothing was changed.
bool crowd(morl::netlist::Definition& top, std::mt19937& rng) {
    const morl::netlist::RailNames rails;
    const auto chance = [&](std::uint32_t in) {
        return std::uniform_int_distribution<std::uint32_t>(0, in - 1)(rng) == 0;
    };
    std::vector<morl::netlist::Wire>& wires = top.layout.wires;
    std::map<std::string, std::size_t> left;
    for (const morl::netlist::Wire& w : wires) ++left[w.net];
    std::vector<morl::netlist::Wire> kept;
    for (morl::netlist::Wire& w : wires) {
        const bool bare = std::none_of(w.points.begin(), w.points.end(),
                                       [](const morl::netlist::WirePoint& p) { return p.isPinRef(); });
        if (bare && !rails.isRail(w.net) && left[w.net] > 1 && chance(3)) {
            --left[w.net];
            continue;
        }
        kept.push_back(std::move(w));
    }
    bool changed = kept.size() != wires.size();
    wires = std::move(kept);
    std::set<std::string> drawn;
    for (const morl::netlist::Wire& w : wires)
        if (!rails.isRail(w.net)) drawn.insert(w.net);
    for (const std::string& net : drawn) {
        if (!chance(3)) continue;
        morl::netlist::Pull& pull = top.pulls[net];
        const std::uint32_t way = rng() % 3;
        pull.pullup = pull.pullup || way != 1;
        pull.pulldown = pull.pulldown || way != 0;
        changed = true;
    }
    return crowdPorts(top, rng) || changed;
}

class CrowdedReplay {
public:
    // The file written of the drawing of seed's netlist, crowded; empty when there is none.
    std::string fileOf(std::uint32_t seed) {
        std::mt19937 rng(seed ^ 0xc20bdu);
        const morl::netlist::Netlist netlist = morl::netlist::readText(shapes::randomShapedNetlist(seed));
        editor::Document& doc = base_.emptied(first_);
        const std::uint32_t first = std::uniform_int_distribution<std::uint32_t>(0, combinations - 1)(rng);
        if (!editor::importNetlist(*doc.current, netlist, chosen(first)).errors.empty()) return {};
        if (doc.current->countComponents() == 0) return {};
        doc.buildCircuit(false);
        editor::NetlistExportOptions positions;
        positions.expandGroups = true;
        positions.layout = 2;
        editor::NetlistExportResult exported = editor::buildNetlist(doc, positions);
        if (!exported.exported) return {};
        if (!crowd(exported.netlist.top, rng)) return {};
        return morl::netlist::writeText(exported.netlist);
    }

    // The first choice whose replay of the file draws two nets joined or another circuit, described.
    std::string check(const std::string& text) {
        return everychoice::firstDiffering(base_.emptied(second_), morl::netlist::readText(text));
    }

private:
    docfix::Base base_;
    std::unique_ptr<editor::Document> first_;
    std::unique_ptr<editor::Document> second_;
};

// A port both input and output with one '.pin' line, or none: the replay drew only its Input marker,
// with every choice and no word, and the flat export then had no output of it.
TEST(CrowdedReplays, AnInputThatIsAlsoAnOutputKeepsBothMarkersWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    docfix::Base base;
    std::unique_ptr<editor::Document> doc;
    for (const char* file : {"in-out", "in-out-without-pin"}) {
        SCOPED_TRACE(file);
        const morl::netlist::Netlist netlist = morl::netlist::readText(
            core::readFile(std::string(QUORREL_TEST_DATA) + "/replay/" + file + ".netlist"));
        EXPECT_EQ(everychoice::firstDiffering(base.emptied(doc), netlist), "");
        editor::Document& drawn = base.emptied(doc);
        ASSERT_TRUE(editor::importNetlist(*drawn.current, netlist, chosen(0)).errors.empty());
        drawn.buildCircuit(false);
        const editor::NetlistExportResult exported = editor::buildNetlist(drawn, {});
        EXPECT_EQ(exported.netlist.top.inputs, std::vector<std::string>{"a"});
        EXPECT_EQ(
            std::set<std::string>(exported.netlist.top.outputs.begin(), exported.netlist.top.outputs.end()),
            (std::set<std::string>{"a", "y"}));
    }
}

TEST(CrowdedReplays, EveryChoiceDrawsTheJoinsAndPullsOfACrowdedFileApart) {
    const testquiet::QuietOutput quiet;
    const test_support::Seeds seeds = test_support::seedsFromEnvironment(
        "QUORREL_REPLAY_CROWDED_SEED", 1, "QUORREL_REPLAY_CROWDED", defaultNetlists);
    const std::filesystem::path kept = std::filesystem::temp_directory_path() / "quorrel-replay-crowded";
    CrowdedReplay replay;
    std::uint32_t files = 0;
    std::uint32_t failures = 0;
    // Seeds that once failed, run every time: a file exported from a drawing without gate routing, whose
    // device names carry gate nets its lone gate pins no longer have (4294966598).
    std::vector<std::uint32_t> run{4294966598u};
    run.insert(run.end(), seeds.begin(), seeds.end());
    for (const std::uint32_t seed : run) {
        const std::string text = replay.fileOf(seed);
        if (text.empty()) continue;
        ++files;
        const std::string failure = replay.check(text);
        if (failure.empty()) continue;
        std::filesystem::create_directories(kept);
        const std::filesystem::path file = kept / ("replay-crowded-" + std::to_string(seed) + ".netlist");
        core::writeFile(file.string(), text);
        ADD_FAILURE() << "seed " << seed << ": " << failure << " (file written to " << file.string() << ")";
        if (++failures == 5) break;
    }
    std::cerr << files << " crowded files replayed with every choice\n";
}

} // namespace
