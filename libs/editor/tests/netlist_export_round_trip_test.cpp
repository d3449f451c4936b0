// Every file the export writes of a drawing (flat with positions, flat, and as cells) imports again,
// with every choice of the dialog, as the drawing's circuit: no refusal, every level's nets apart, and
// the drawing's own truth table and port markers (switch_table.h, which shares no code with the export
// or the import), or, where the choices leave out markers or names, the file's meaning as the tests
// read it (drawn_circuit.h).
//
// The drawings are imports of random shaped netlists (netlist_shapes.h: flat ones, cells nested deep,
// pulls at every level; every fourth imported flattened; every third with its left part grouped, and
// that group now and then with more), now and then with an input that is also an output and a rail
// declared as an output. The normal run takes 40 netlists from seed 1, each file drawn with
// the defaults and three other combinations, every 30th with all 128; QUORREL_EXPORT_ROUND_TRIPS=<count>
// takes any number and QUORREL_EXPORT_ROUND_TRIP_SEED=<seed> another first seed. A failing netlist is written
// as export-round-trip-<seed>.netlist into the folder the failure names.
#include "document_fixture.h"
#include "drawn_circuit.h"
#include "every_choice.h"
#include "import_choices.h"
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
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;

constexpr std::uint32_t defaultNetlists = 40;
constexpr std::uint32_t everyCombinationEvery = 30;
constexpr std::uint32_t randomCombinations = 3;
using importchoices::chosen;
using importchoices::combinations;
using importchoices::describe;

// Imports `netlist` with every combination of the dialog's choices: each must draw it without refusal,
// with its nets apart and as its circuit. The first fault says enough.
void expectDrawnWithEveryChoice(editor::Document& doc, const morl::netlist::Netlist& netlist) {
    EXPECT_EQ(everychoice::firstDiffering(doc, netlist), "");
}

// The top level's port markers, as "I name" and "O name", sorted, of a drawing whose circuit is built.
// A flat file has one name for a net: a circuit node with several markers counts by the first in
// component order, and one on a rail by the rail's name; a file of cells keeps the top level's nets
// apart where only cells join them (`byNode` false: by the level's own nets), but for those on a rail.
// Two of the level's nets that one placement joins inside count as one: its cell then lists that port
// twice, and the import draws it as one pin that joins them on the level.
std::vector<std::string> markersOf(const editor::Document& doc, bool byNode) {
    const editor::Context& level = *doc.current;
    const auto nodeOf = [&](std::uint32_t vertex) { return doc.circuitIndex.vertexNode(0, vertex); };
    std::map<std::uint32_t, std::uint32_t> idOf; // the lowest vertex of a level net, and its id
    switchtable::UnionFind nets;
    const auto netId = [&](std::uint32_t vertex) {
        const std::vector<std::uint32_t> net = level.net(vertex, editor::NetMerge::Separate).vertices;
        const auto [at, added] = idOf.try_emplace(*std::min_element(net.begin(), net.end()), 0);
        if (added) at->second = nets.add();
        return at->second;
    };
    if (!byNode) {
        for (const editor::Component& g : level.components) {
            if (g.invalid() || g.type != ComponentType::Group) continue;
            std::map<std::uint32_t, std::uint32_t> pinNet; // by circuit node, a level net a pin is on
            for (const std::uint32_t pin : g.connected) {
                const std::uint32_t node = nodeOf(pin);
                if (node < 2 || node == InvalidIndex) continue;
                const std::uint32_t id = netId(pin);
                if (const auto [at, added] = pinNet.try_emplace(node, id); !added) nets.join(at->second, id);
            }
        }
    }
    std::map<std::uint32_t, std::string> firstName; // by circuit node or level net
    std::set<std::string> markers;
    for (const editor::Component& c : level.components) {
        if (c.invalid() || c.connected.empty()) continue;
        if (c.type != ComponentType::Input && c.type != ComponentType::Output) continue;
        const std::uint32_t node = nodeOf(c.connected[0]);
        std::string name = node == 0 ? "gnd" : node == 1 ? "vcc" : c.name;
        std::uint32_t key = node;
        if (!byNode && node >= 2 && node != InvalidIndex) key = 2 + nets.root(netId(c.connected[0]));
        if (node != InvalidIndex) name = firstName.try_emplace(key, name).first->second;
        markers.insert((c.type == ComponentType::Input ? "I " : "O ") + name);
    }
    return {markers.begin(), markers.end()};
}

// The top level's markers as they are named.
std::vector<std::string> ownMarkers(const editor::Context& level) {
    std::set<std::string> markers;
    for (const editor::Component& c : level.components) {
        if (c.valid() && c.type == ComponentType::Input) markers.insert("I " + c.name);
        if (c.valid() && c.type == ComponentType::Output) markers.insert("O " + c.name);
    }
    return {markers.begin(), markers.end()};
}

// Nets the export renamed with a note because the format could not carry their names, old to new.
using Renames = std::map<std::string, std::string>;

Renames renamesOf(const std::vector<std::string>& messages, const morl::netlist::Definition& top) {
    const std::string head = "net '";
    const std::string middle = "' is written as '";
    const std::string tail = "': as the first net of an instance it would read back as a named binding";
    Renames renames;
    for (const std::string& m : messages) {
        const std::size_t at = m.find(middle);
        if (m.rfind(head, 0) != 0 || at == std::string::npos || m.size() < tail.size() ||
            m.compare(m.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        std::string to = m.substr(at + middle.size(), m.size() - tail.size() - at - middle.size());
        // The note may be of a cell's net: only a port of the top level has a marker.
        const std::vector<std::string> ports = top.ports();
        if (std::find(ports.begin(), ports.end(), to) == ports.end()) continue;
        renames[m.substr(head.size(), at - head.size())] = std::move(to);
    }
    return renames;
}

// Markers ("I name", "O name") under the names the export gave their nets, sorted.
std::vector<std::string> renamed(const std::vector<std::string>& markers, const Renames& renames) {
    std::vector<std::string> out;
    for (const std::string& m : markers) {
        const auto to = renames.find(m.substr(2));
        out.push_back(to == renames.end() ? m : m.substr(0, 2) + to->second);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The truth table with only the ports that `markers` names, each port under its name in `renames`.
std::string tableOf(const editor::Document& doc, const std::vector<std::string>& markers,
                    const Renames& renames = {}) {
    switchtable::Flat flat = switchtable::fromDrawing(doc);
    const auto keep = [&](std::map<std::string, std::uint32_t>& ports, const char* kind) {
        for (auto it = ports.begin(); it != ports.end();)
            it = std::binary_search(markers.begin(), markers.end(), kind + it->first) ? std::next(it)
                                                                                      : ports.erase(it);
        std::map<std::string, std::uint32_t> named;
        for (const auto& [name, node] : ports) {
            const auto to = renames.find(name);
            named.emplace(to == renames.end() ? name : to->second, node);
        }
        ports = std::move(named);
    };
    keep(flat.inputs, "I ");
    keep(flat.outputs, "O ");
    return switchtable::truthTable(flat);
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& s : list) text += (text.empty() ? "" : ", ") + s;
    return text;
}

// Names the reader takes that the writers may not carry everywhere: a device named like a number, a
// net whose name holds '=' (not where it would start an instance's nets: the source text could not
// say so by position).
void giveOddNames(morl::netlist::Definition& d, std::mt19937& rng) {
    const auto chance = [&](std::uint32_t in) {
        return std::uniform_int_distribution<std::uint32_t>(0, in - 1)(rng) == 0;
    };
    const morl::netlist::RailNames rails;
    const auto taken = [&](const std::string& name) {
        for (const morl::netlist::Transistor& t : d.transistors)
            if (t.name == name || t.gate == name || t.c1 == name || t.c2 == name) return true;
        for (const morl::netlist::Instance& instance : d.instances)
            if (instance.name == name) return true;
        return false;
    };
    if (!d.transistors.empty() && chance(2)) {
        const std::string number = std::to_string(rng() % 40);
        if (!taken(number)) d.transistors[rng() % d.transistors.size()].name = number;
    }
    if (chance(2)) {
        std::vector<std::string> nets;
        for (const auto* list : {&d.inputs, &d.outputs, &d.io})
            nets.insert(nets.end(), list->begin(), list->end());
        for (const morl::netlist::Transistor& t : d.transistors)
            nets.insert(nets.end(), {t.gate, t.c1, t.c2});
        const auto first = [&](const std::string& net) {
            for (const morl::netlist::Instance& instance : d.instances)
                if (!instance.nets.empty() && instance.nets.front() == net) return true;
            return false;
        };
        nets.erase(std::remove_if(nets.begin(), nets.end(),
                                  [&](const std::string& n) { return rails.isRail(n) || first(n); }),
                   nets.end());
        if (!nets.empty()) {
            const std::string net = nets[rng() % nets.size()];
            if (!taken(net + "=q")) shapes::renameNet(d, net, net + "=q");
        }
    }
}

// A shaped netlist, now and then with an input declared an output too, a rail declared an output and
// odd names.
std::string writeNetlist(std::uint32_t seed) {
    morl::netlist::Netlist netlist = morl::netlist::readText(shapes::randomShapedNetlist(seed));
    std::mt19937 rng(seed ^ 0x5eedu);
    const auto chance = [&](std::uint32_t in) {
        return std::uniform_int_distribution<std::uint32_t>(0, in - 1)(rng) == 0;
    };
    std::mt19937 odd(seed ^ 0x0ddu);
    giveOddNames(netlist.top, odd);
    for (morl::netlist::NamedDefinition& cell : netlist.definitions) giveOddNames(cell.body, odd);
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

// Groups the components (not the ports) and wire vertices of the top level left of a fraction of its
// width.
void groupLeftOf(editor::Document& doc, float fraction) {
    editor::Context& level = *doc.current;
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (const editor::Vertex& v : level.vertices)
        if (v.valid()) {
            low = std::min(low, v.pos.x);
            high = std::max(high, v.pos.x);
        }
    const float edge = low + (high - low) * fraction;
    level.componentsSelectAll(false);
    level.verticesSelectAll(false);
    for (editor::Component& c : level.components) {
        const bool port =
            c.type == ComponentType::Input || c.type == ComponentType::Output || c.type == ComponentType::IO;
        if (c.valid() && !port && c.pos.x <= edge) level.selectComponent(c, true);
    }
    for (editor::Vertex& v : level.vertices)
        if (v.valid() && !v.component() && v.pos.x <= edge) level.selectVertex(v, true);
    doc.groupFromSelection();
    level.componentsSelectAll(false);
    level.verticesSelectAll(false);
}

class ExportRoundTrip {
public:
    // The first way a file written of the drawing of `text` is not drawn as that drawing, or empty.
    std::string check(const std::string& text, std::uint32_t seed) {
        std::mt19937 rng(seed);
        const morl::netlist::Netlist netlist = morl::netlist::readText(text);
        editor::Document& doc = base_.emptied(first_);
        // Every fourth drawing is a flattened import.
        constexpr std::uint32_t flattened = 1u << 2;
        const editor::NetlistImportResult drawn =
            editor::importNetlist(*doc.current, netlist, chosen(seed % 4 == 3 ? flattened : 0));
        if (!drawn.errors.empty()) return {}; // the import tests hold these
        if (doc.current->countComponents() == 0) return {};
        if (std::string clash = netsapart::firstClash(doc); !clash.empty()) return "imported: " + clash;
        // Every third drawing has its left part grouped, and now and then that group with more, so that
        // lines run through groups. Every grouping keeps the nets apart.
        const bool grouped = seed % 3 == 1;
        if (grouped) {
            const float fraction = 0.2f + 0.1f * static_cast<float>(rng() % 5);
            std::vector<float> fractions{fraction};
            if (rng() % 2 == 0) fractions.push_back(fraction + 0.3f);
            for (const float f : fractions) {
                // Points of one net the import put on one another, joined only outside the region, end
                // in two nets inside: only nets the circuit keeps apart count.
                const std::string before = netsapart::firstClash(doc);
                groupLeftOf(doc, f);
                if (std::string clash = netsapart::clashAfterGrouping(before, doc); !clash.empty())
                    return "grouped left of " + std::to_string(f) + ": " + clash;
            }
        }
        doc.buildCircuit(false);
        const std::vector<std::string> markers = markersOf(doc, true);
        const std::vector<std::string> cellMarkers = markersOf(doc, false);
        // The truth tables compare the ports that keep their names.
        const std::vector<std::string> own = ownMarkers(*doc.current);
        std::vector<std::string> kept;
        std::set_intersection(markers.begin(), markers.end(), own.begin(), own.end(),
                              std::back_inserter(kept));
        std::vector<std::string> cellKept;
        std::set_intersection(cellMarkers.begin(), cellMarkers.end(), own.begin(), own.end(),
                              std::back_inserter(cellKept));
        const std::string table = tableOf(doc, kept);
        const std::string cellTable = tableOf(doc, cellKept);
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
            // A net renamed with a note comes back under its new name.
            const Renames renames = renamesOf(exported.messages, exported.netlist.top);
            const bool cells = way.options.layout == 0 && !way.options.expandGroups;
            const std::vector<std::string> wayMarkers = renamed(cells ? cellMarkers : markers, renames);
            const std::vector<std::string> wayKept = renamed(cells ? cellKept : kept, renames);
            const std::string wayTable = renames.empty() ? (cells ? cellTable : table)
                                                         : tableOf(doc, cells ? cellKept : kept, renames);
            for (const std::uint32_t combination : drawings) {
                const editor::NetlistImportOptions options = chosen(combination);
                const std::string fault = drawnAgain(again, options, wayMarkers, wayKept, wayTable, !cells);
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
                           const std::vector<std::string>& markers, const std::vector<std::string>& kept,
                           const std::string& table, bool byNode) {
        editor::Document& doc = base_.emptied(second_);
        const editor::NetlistImportResult r = editor::importNetlist(*doc.current, file, options);
        if (!r.errors.empty()) return "the import refuses it: " + r.errors.front();
        if (std::string clash = netsapart::firstClash(doc); !clash.empty()) return clash;
        // Flattened, a file of cells joins the top level's nets that only cells joined, each under the
        // first of its ports (drawncircuit::meaningDiffers knows which).
        const bool cellsJoined = !byNode && options.flatten_subcircuits;
        if (options.keep_names && options.place_inputs && options.route_gates && !options.pack_in_group &&
            !cellsJoined) {
            doc.buildCircuit(false);
            if (const std::vector<std::string> got = markersOf(doc, byNode); got != markers)
                return "the markers are " + joined(got) + " in place of " + joined(markers);
            if (const std::string got = tableOf(doc, kept); got != table)
                return "the drawing means\n" + got + "in place of\n" + table;
        }
        return drawncircuit::meaningDiffers(doc, *doc.current, file, options);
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

// A file of cells the export wrote: the Output marker of i2, which is an input too, stands right of the
// Input's line, where the track of g2 runs up to its instance pin.
TEST(ExportRoundTrips, AnOutputMarkerBesideItsInputStandsOffOtherNets) {
    const testquiet::QuietOutput quiet;
    const morl::netlist::Netlist netlist = morl::netlist::readText(R"(.circuit cell
.def ga
.inputs a b
.outputs g0
.node g0 pullup
nmos t0 a g0 m0
nmos t1 b m0 gnd
.end
.def gb
.inputs a b c
.outputs g1
pmos t2 c g1 vcc
nmos t3 c g1 gnd
.end
.inputs i0 i1 i2 i3 i4
.outputs g2 g9 i2 gnd
pmos t4 g4 g6 vcc
nmos t5 g4 g6 gnd
ga u3 i2 i3 g2
gb u5 g2 i1 i2 g4
gb u8 g4 g2 g4 g7
ga u10 g7 g4 g9
)");
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    expectDrawnWithEveryChoice(*doc, netlist);
}

// Files of cells the export wrote, drawn as their circuit with every choice: the Output marker of an
// input keeps off the upright wires left of the Input column or beyond its own spot, and without gate
// routing a transistor names its gate net by the name the drawing shows where a cell's repeated port
// joined that net to another or to a rail.
TEST(ExportRoundTrips, FilesOfCellsImportAsTheirCircuit) {
    const testquiet::QuietOutput quiet;
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"an output marker left of its Input marker, where a channel track runs up", R"(.circuit cell
.def nand
.inputs a b
.outputs g0
nmos t0 a g0 gnd
nmos t1 a g0 gnd
pmos t2 a g0 m0
pmos t3 a m0 vcc
.end
.def thru
.inputs a b
.outputs a g1
nmos t4 a g1 gnd
nmos t5 b g1 gnd
pmos t6 a g1 m1
pmos t7 b m1 vcc
.end
.def dup
.inputs a b
.outputs g2
nmos t8 a g2 gnd
pmos t9 a g2 vcc
.end
.def cell3
.io 0 1 1 gnd 1 0 0
.end
.inputs i0 i1 i2
.outputs g3 g8 i2
nand u4 i1 gnd g3
thru u6 n1 n2 gnd g5
dup u9 n3 n4 g8
cell3 cell31 n2 n3 n4 n1 i0 i2 i2
)"},
        {"an output marker left of its Input marker, and a port list naming nets by numbers", R"(.circuit cell
.def tg
.inputs a b
.outputs p3
pmos t6 a g2 vcc
nmos t7 a g2 gnd
npass t8 a b p3
ppass t9 g2 b p3
.end
.def cell0
.io 0 1 2 3 3 2 3 3 gnd 3
pmos t12 2 1 0
.end
.inputs i0 i1
.outputs g4 g6 g8 i0 gnd
nmos t10 n3 g8 m0
nmos t11 n4 m0 gnd
pmos t13 n5 g8 vcc
tg u5 n2 i0 g4
tg u7 g4 n1 g6
cell0 cell01 vcc g8 g6 n1 n2 n3 n4 n5 gnd i1
)"},
        {"an input that is also an output, both markers right of their net, an upright wire beyond",
         R"(.circuit cell
.def cell0
.io 0 gnd 2
nmos t15 0 2 m3
nmos t16 0 m3 gnd
pmos t17 0 2 vcc
pmos t18 0 2 vcc
.end
.inputs i0 i1 i2
.outputs g6 i0 gnd
.node g4 pulldown
.node p5 pulldown
nmos t6 i2 g3 m2
nmos t7 i1 m2 m1
nmos t8 i2 m1 gnd
pmos t9 i2 g3 vcc
pmos t10 i1 g3 vcc
pmos t11 i2 g3 vcc
npass t12 i1 vcc g4
npass t13 i1 i0 p5
ppass t14 i0 i0 p5
cell0 cell01 p5 gnd g6
)"},
        {"a gate net that a repeated port joins to an input", R"(.circuit c
.def c
.io p p
.end
.inputs a
.outputs y
pmos t1 n y vcc
nmos t2 n y gnd
c u1 a n
)"},
        {"a gate net that a repeated port joins to a rail", R"(.circuit c
.def c
.io p p
.end
.inputs a
.outputs y
pmos t1 n y vcc
nmos t2 n y gnd
nmos t3 a y gnd
c u1 gnd n
)"},
        {"a gate net bound to a port named like a rail, and a port joined to it", R"(.circuit c
.def tie
.io GND
.end
.def c
.io p p
.end
.inputs a
.outputs y w
pmos t1 n y vcc
nmos t2 n y gnd
nmos t3 a y gnd
tie u1 n
c u2 w n
)"},
        {"gate nets joined to ports inside a cell", R"(.circuit c
.def pair
.io p p q q
.end
.def inner
.inputs a b
.outputs y
pmos t1 n y vcc
nmos t2 n y gnd
pair u1 a n b m
nmos t3 m y gnd
.end
.inputs a b
.outputs y
inner u2 a b y
)"},
    };
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const morl::netlist::Netlist netlist = morl::netlist::readText(c.text);
        expectDrawnWithEveryChoice(*doc, netlist);
    }
}

// A top-level port that a cell joins to a rail, an input or another port keeps its marker and its name
// when the import flattens, as it does without: with every choice, and the names by default.
TEST(ExportRoundTrips, FlatteningKeepsEveryPortACellJoins) {
    const testquiet::QuietOutput quiet;
    const struct {
        const char* what;
        const char* text;
        std::vector<std::string> markers;
        std::string note; // of the flat export
    } cases[] = {
        {"ports tied to ground and to an output by cells",
         R"(.circuit c
.def tie
.io a a
.end
.inputs i
.outputs y w x
pmos t1 i vcc y
nmos t2 i y gnd
tie u1 w gnd
tie u2 x y
)",
         {"I i", "O w", "O x", "O y"},
         "port 'w' lies on net 'gnd' and is written under that name"},
        {"an output a cell's repeated port joins to ground",
         R"(.circuit c
.def thru
.inputs a b
.outputs a g1
nmos t4 a g1 gnd
nmos t5 b g1 gnd
pmos t6 a g1 m1
pmos t7 b m1 vcc
.end
.inputs i0
.outputs w4 g3
thru u5 w4 i0 gnd g3
)",
         {"I i0", "O g3", "O w4"},
         "port 'w4' lies on net 'gnd' and is written under that name"},
        {"an input a cell joins to an output and to another input",
         R"(.circuit c
.def tie
.io a a
.end
.inputs a b
.outputs y z
pmos t1 a vcc y
nmos t2 a y gnd
tie u1 a z
tie u2 b a
)",
         {"I a", "I b", "O y", "O z"},
         "port 'z' lies on net 'a' and is written under that name"},
    };
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const morl::netlist::Netlist netlist = morl::netlist::readText(c.text);
        expectDrawnWithEveryChoice(*doc, netlist);
        doc->clear();
        constexpr std::uint32_t flattened = 1u << 2;
        ASSERT_EQ(editor::importNetlist(*doc->current, netlist, chosen(flattened)).errors,
                  std::vector<std::string>{});
        EXPECT_EQ(ownMarkers(*doc->current), c.markers);
        // A flat file names a port by its net: the one on the rail says so.
        doc->buildCircuit(false);
        editor::NetlistExportOptions flat;
        flat.expandGroups = true;
        const std::vector<std::string> messages = editor::buildNetlist(*doc, flat).messages;
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.note), messages.end()) << joined(messages);
        ExportRoundTrip trip;
        EXPECT_EQ(trip.check(c.text, 0), "");
    }
}

// A name the reader takes but a written file could not carry where the export puts it (a placed
// device named like a number, whose pin references read as coordinates) is renamed with a note; one
// it can carry (a net holding '=' as an instance's first net, written as the named binding the reader
// takes it for) is kept without one. Every file reads back as the drawing with every choice.
TEST(ExportRoundTrips, NamesAreRenamedWithANoteOnlyWhereAFileCannotCarryThem) {
    const testquiet::QuietOutput quiet;
    const struct {
        const char* what;
        const char* text;
        editor::NetlistExportOptions options;
        const char* note; // null: no note, and the name is written as the drawing has it
        const char* kept;
    } cases[] = {
        {"a device named like a number, with positions",
         ".circuit c\n.inputs a\n.outputs y\npmos 12 a vcc y\nnmos t2 a y gnd\n",
         [] {
             editor::NetlistExportOptions o;
             o.expandGroups = true;
             o.layout = 2;
             return o;
         }(),
         "device '12' is written as 't", nullptr},
        {"a net holding '=' bound first, as cells",
         ".circuit c\n.def c\n.inputs a\n.outputs y\npmos p a y vcc\nnmos n a y gnd\n.end\n"
         ".inputs p=q\n.outputs o\nc u a=p=q y=o\n",
         {},
         nullptr,
         "c u a=p=q y=o\n"},
    };
    docfix::Base base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<editor::Document> doc = base.open();
        ASSERT_EQ(editor::importNetlist(*doc->current, morl::netlist::readText(c.text), chosen(0)).errors,
                  std::vector<std::string>{});
        doc->buildCircuit(false);
        const editor::NetlistExportResult exported = editor::buildNetlist(*doc, c.options);
        ASSERT_TRUE(exported.exported);
        if (c.note != nullptr) {
            EXPECT_TRUE(std::any_of(exported.messages.begin(), exported.messages.end(),
                                    [&](const std::string& m) { return m.rfind(c.note, 0) == 0; }))
                << joined(exported.messages);
        } else {
            EXPECT_EQ(exported.messages, std::vector<std::string>{});
        }
        std::string file;
        ASSERT_NO_THROW(file = morl::netlist::writeText(exported.netlist));
        if (c.kept != nullptr) {
            EXPECT_NE(file.find(c.kept), std::string::npos) << file;
        }
        expectDrawnWithEveryChoice(*doc, morl::netlist::readText(file));
        ExportRoundTrip trip;
        EXPECT_EQ(trip.check(c.text, 0), "");
    }
}

// A replayed block that declares a port without a '.pin' line: the marker hangs from the port's net,
// drawn by a wire or only at a device pin, so that the input no longer floats.
TEST(ExportRoundTrips, AReplayedPortWithoutItsPinLineIsNotLost) {
    const testquiet::QuietOutput quiet;
    const std::string head = ".circuit c\n.inputs a\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n"
                             ".at t1 0 0\n.pin y 100 0\n";
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const char* wires : {".wire a -100 0 t1.0\n.wire y t1.2 100 0\n", ".wire y t1.2 100 0\n"}) {
        SCOPED_TRACE(wires);
        const morl::netlist::Netlist netlist = morl::netlist::readText(head + wires);
        expectDrawnWithEveryChoice(*doc, netlist);
        doc->clear();
        ASSERT_EQ(editor::importNetlist(*doc->current, netlist, chosen(0)).errors,
                  std::vector<std::string>{});
        EXPECT_EQ(ownMarkers(*doc->current), (std::vector<std::string>{"I a", "O y"}));
    }
    // An input nothing uses gets a marker of its own, with a warning, as without positions.
    const morl::netlist::Netlist unused = morl::netlist::readText(
        ".circuit c\n.inputs a b\n.outputs y\n.node y pullup\nnmos t1 a y gnd\n.at t1 0 0\n.pin y 100 0\n"
        ".wire y t1.2 100 0\n");
    expectDrawnWithEveryChoice(*doc, unused);
    doc->clear();
    const editor::NetlistImportResult r = editor::importNetlist(*doc->current, unused, chosen(0));
    ASSERT_EQ(r.errors, std::vector<std::string>{});
    EXPECT_EQ(ownMarkers(*doc->current), (std::vector<std::string>{"I a", "I b", "O y"}));
    EXPECT_NE(std::find(r.warnings.begin(), r.warnings.end(),
                        "port 'b' is declared but nothing in the cell is connected to it"),
              r.warnings.end());
}

// A replayed pass device whose channel nets nothing else decides (no markers drawn, no other device):
// its first channel net is drawn on pin 1, and the pull of the second stays on the second.
TEST(ExportRoundTrips, AReplayedPassDeviceIsCheckedTheWayItsChannelIsDrawn) {
    const testquiet::QuietOutput quiet;
    const morl::netlist::Netlist netlist = morl::netlist::readText(R"(.circuit c
.inputs a b
.outputs y
.node y pulldown
npass t1 a b y
.at t1 0 0
.pin a -200 0
.pin b 0 200 r90
.pin y 0 -200 r270
.wire a -200 0 t1.0
.wire b 0 200 t1.1
.wire y 0 -200 t1.2
)");
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    expectDrawnWithEveryChoice(*doc, netlist);
}

// Files written of drawings whose groups held only wires (the block has the top level's wires, so a
// net comes in pieces that end where the group's pins were), and of a pulled net that only its markers
// reach: each imports as its netlist with every choice.
TEST(ExportRoundTrips, ReplayedBlocksImportAsTheirNetlists) {
    const testquiet::QuietOutput quiet;
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"a gate net in two pieces", R"(.circuit c
nmos t6 0 m3 m5
nmos t7 0 m5 gnd
.at t6 64 160
.at t7 64 320
.wire 0 layer_1 0 272 t6.0
.wire 0 layer_1 48 320 t7.0
.wire m3 layer_1 96 0 t6.2
.wire m5 layer_1 t6.1 t7.2
)"},
        {"a gate net and a channel net in pieces", R"(.circuit c
pmos t15 0 g0 m7
pmos t16 0 m7 vcc
.at t15 64 160
.at t16 64 0
.wire 0 layer_1 0 144 t16.0
.wire 0 layer_1 0 176 t15.0
.wire g0 layer_1 96 352 t15.1
.wire m7 layer_1 t15.2 96 96
.wire m7 layer_1 96 128 t16.1
)"},
        {"pieces whose ends have another net's point between them", R"(.circuit c
nmos t6 0 m3 m5
nmos t7 0 m5 gnd
.at t6 64 160
.at t7 64 320
.wire 0 layer_1 0 224 t6.0
.wire 0 layer_1 0 288 t7.0
.wire m3 layer_1 0 256 160 256 160 0 t6.2
.wire m5 layer_1 t6.1 t7.2
)"},
        {"a pulled output that only its marker reaches", R"(.circuit c
.outputs w4
.node w4 pullup
pmos u10/t7 i0 g8 vcc
.at u10/t7 128 0
.pin w4 128 448 r180
.wire w4 layer_1 0 352 0 448 128 448
.wire i0 layer_1 0 320 0 0 u10/t7.0
.wire g8 layer_1 160 192 u10/t7.1
)"},
    };
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const morl::netlist::Netlist netlist = morl::netlist::readText(c.text);
        expectDrawnWithEveryChoice(*doc, netlist);
    }
}

// Grouping the left part of a drawing puts the placement where the selection was: its pins keep off
// the wires left on the level (here the line of an Input marker that runs down through the region).
TEST(ExportRoundTrips, AGroupsPinsKeepOffTheWiresLeftOnItsLevel) {
    const morl::netlist::Netlist netlist = morl::netlist::readText(R"(.circuit shaped
.inputs  i0 i1 i2 i3 i4
.outputs g0

nmos t0  i4 g0 m0
nmos t1  i0 m0 m1
nmos t2  i1 m1 gnd
nmos t3  i2 g0 gnd
nmos t4  i4 g0 gnd
nmos t5  i3 g0 m2
nmos t6  i0 m2 m3
nmos t7  i3 m3 gnd
nmos t8  i1 m3 gnd
pmos t9  i4 g0 m4
pmos t10 i0 g0 m4
pmos t11 i1 g0 m4
pmos t12 i2 m4 m5
pmos t13 i4 m5 m6
pmos t14 i3 m6 vcc
pmos t15 i0 m6 vcc
pmos t16 i3 m6 m7
pmos t17 i1 m7 vcc
)");
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    ASSERT_EQ(editor::importNetlist(*doc->current, netlist, chosen(0)).errors, std::vector<std::string>{});
    doc->buildCircuit(false);
    const std::string before = switchtable::truthTable(switchtable::fromDrawing(*doc));
    groupLeftOf(*doc, 0.2f);
    EXPECT_EQ(netsapart::firstClash(*doc), "");
    doc->buildCircuit(false);
    EXPECT_EQ(switchtable::truthTable(switchtable::fromDrawing(*doc)), before);
}

// Grouping draws the IO markers inside, the placement's pins outside and the wires from the border to
// each apart from every other net, also where the region holds a group already: a full adder imported
// with the defaults, its left part grouped and then a wider left part with that group in it.
TEST(ExportRoundTrips, GroupingTwiceDrawsEveryNetApart) {
    const testquiet::QuietOutput quiet;
    const morl::netlist::Netlist netlist = morl::netlist::readText(
        core::readFile(std::string(QUORREL_REPO_ROOT) + "examples/full_adder.netlist"));
    const struct {
        float first;
        float second;
    } cases[] = {{0.5f, 0.8f}, {0.2f, 0.5f}, {0.3f, 0.6f}, {0.4f, 0.7f}, {0.6f, 0.9f}, {0.5f, 1.0f}};
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    for (const auto& c : cases) {
        SCOPED_TRACE("left of " + std::to_string(c.first) + ", then of " + std::to_string(c.second));
        doc->clear();
        ASSERT_EQ(editor::importNetlist(*doc->current, netlist, chosen(0)).errors,
                  std::vector<std::string>{});
        doc->buildCircuit(false);
        const std::string before = switchtable::truthTable(switchtable::fromDrawing(*doc));
        for (const float fraction : {c.first, c.second}) {
            groupLeftOf(*doc, fraction);
            EXPECT_EQ(netsapart::firstClash(*doc), "") << "grouped left of " << fraction;
            doc->buildCircuit(false);
            EXPECT_EQ(switchtable::truthTable(switchtable::fromDrawing(*doc)), before);
        }
    }
}

// A replay joins the pieces of a net its block draws apart (here the pieces of inputs whose markers are
// left out) with wires that go around other nets: the straight join of i3 would run over points of i0
// and i1.
TEST(ExportRoundTrips, AReplayJoinsANetsPiecesAroundOtherNets) {
    const testquiet::QuietOutput quiet;
    const morl::netlist::Netlist netlist = morl::netlist::readText(core::readFile(
        std::string(QUORREL_REPO_ROOT) + "libs/editor/tests/data/drawn_apart/replay-seed-93121.netlist"));
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    expectDrawnWithEveryChoice(*doc, netlist);
}

// A net pulled both ways hangs both pulls from its first drawn point when its file is replayed, each
// where its wire meets no other net: the drawing of every first choice, exported with positions, comes
// back with every choice apart and as its circuit.
TEST(ExportRoundTrips, AReplayedNetPulledBothWaysHangsItsPullsApart) {
    const testquiet::QuietOutput quiet;
    const morl::netlist::Netlist netlist = morl::netlist::readText(core::readFile(
        std::string(QUORREL_REPO_ROOT) + "libs/editor/tests/data/drawn_apart/pulled-both-ways.netlist"));
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    std::unique_ptr<editor::Document> again = base.open();
    editor::NetlistExportOptions positions;
    positions.expandGroups = true;
    positions.layout = 2;
    std::set<std::string> files; // first choices often draw the same file
    for (std::uint32_t first = 0; first < combinations; ++first) {
        doc->clear();
        ASSERT_EQ(editor::importNetlist(*doc->current, netlist, chosen(first)).errors,
                  std::vector<std::string>{});
        doc->buildCircuit(false);
        const editor::NetlistExportResult exported = editor::buildNetlist(*doc, positions);
        ASSERT_TRUE(exported.exported) << describe(first);
        const std::string file = morl::netlist::writeText(exported.netlist);
        if (!files.insert(file).second) continue;
        SCOPED_TRACE("first " + describe(first) + "\n" + file);
        expectDrawnWithEveryChoice(*again, morl::netlist::readText(file));
    }
}

TEST(ExportRoundTrips, EveryFileWrittenOfADrawingImportsAsTheDrawingWithEveryChoice) {
    const testquiet::QuietOutput quiet;
    const test_support::Seeds seeds = test_support::seedsFromEnvironment(
        "QUORREL_EXPORT_ROUND_TRIP_SEED", 1, "QUORREL_EXPORT_ROUND_TRIPS", defaultNetlists);
    const std::filesystem::path kept = std::filesystem::temp_directory_path() / "quorrel-export-round-trips";
    ExportRoundTrip trip;
    std::uint32_t failures = 0;
    for (const std::uint32_t seed : seeds) {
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
