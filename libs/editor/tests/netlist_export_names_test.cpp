// Every name the drawing gives a net, a device, a port or a group survives each export (flat with
// positions, flat, and as cells), or a note names it together with what it becomes; a name the export
// makes never takes one the drawing gives another element.
//
// The reproductions are drawings imported from small files (tests/data/names_kept/), exported the three
// ways, each file imported again with every choice. The property runs the same oracle over
// shaped netlists (netlist_shapes.h: cells bound every way) given names of every legal shape: holding
// '=', '.', '/', quotes and bytes above ASCII, spelt like numbers, like the names the exports make
// (t0, n3, cell1, buf2) and like the rails in another letter case. The oracle reads the drawing through
// the model and the circuit build only and the files through the reader: it shares no code with the
// exports' naming. The normal run takes 12 netlists from seed 1; QUORREL_EXPORT_NAMES=<count> takes any
// number and QUORREL_EXPORT_NAMES_SEED=<seed> another first seed.
#include "document_fixture.h"
#include "every_choice.h"
#include "import_choices.h"
#include "netlist_shapes.h"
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
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;
using S = std::vector<std::string>;
using importchoices::chosen;

std::string fixture(const std::string& name) {
    return core::readFile(std::string(QUORREL_REPO_ROOT) + "libs/editor/tests/data/names_kept/" + name);
}

std::string joined(const S& list) {
    std::string text;
    for (const std::string& s : list) text += (text.empty() ? "" : "\n  ") + s;
    return text;
}

bool isTransistor(const Component& c) {
    return c.valid() && (c.type == ComponentType::Nmos || c.type == ComponentType::Pmos);
}
bool isMarker(const Component& c) {
    return c.valid() && !c.connected.empty() &&
           (c.type == ComponentType::Input || c.type == ComponentType::Output || c.type == ComponentType::IO);
}

// ---- the three exports --------------------------------------------------------------------------

enum class Way { Positions, Flat, Cells };
const char* describe(Way way) {
    return way == Way::Positions ? "flat with positions" : way == Way::Flat ? "flat" : "as cells";
}
editor::NetlistExportOptions optionsOf(Way way) {
    editor::NetlistExportOptions o;
    o.expandGroups = way != Way::Cells;
    o.layout = way == Way::Positions ? 2 : 0;
    return o;
}

struct Written {
    editor::NetlistExportResult result;
    std::string text;               // empty when the writer refused the netlist
    std::string refusal;            // the writer's reason
    morl::netlist::Netlist netlist; // the text read back
};

Written exportAs(const editor::Document& doc, Way way) {
    Written w;
    w.result = editor::buildNetlist(doc, optionsOf(way));
    try {
        w.text = morl::netlist::writeText(w.result.netlist);
        w.netlist = morl::netlist::readText(w.text);
    } catch (const std::exception& e) {
        w.refusal = e.what();
    }
    return w;
}

// ---- the notes ----------------------------------------------------------------------------------

// What the notes of one export say became of names: per kind of element, a name the drawing gives to
// the names it is written as.
struct Notes {
    std::multimap<std::string, std::string> nets; // nets and ports
    std::multimap<std::string, std::string> devices;
    std::multimap<std::string, std::string> cells;
    std::set<std::string> twice; // device names a note says two devices have

    // Every name `from` became, following one note after another (a second name of a net, then that
    // net's rename).
    static std::set<std::string> became(const std::multimap<std::string, std::string>& map,
                                        const std::string& from) {
        std::set<std::string> reached;
        std::vector<std::string> next{from};
        while (!next.empty()) {
            const std::string name = next.back();
            next.pop_back();
            for (auto [at, end] = map.equal_range(name); at != end; ++at)
                if (reached.insert(at->second).second) next.push_back(at->second);
        }
        return reached;
    }
    static bool has(const std::multimap<std::string, std::string>& map, const std::string& from,
                    const std::string& to) {
        return became(map, from).count(to) != 0;
    }
};

Notes readNotes(const S& messages) {
    enum Kind { Net, Device, Cell, Group }; // a group's name is a cell's or a placement's
    // Each form with the group of the name given and of the name written; the first that matches counts.
    static const struct {
        std::regex form;
        Kind kind;
        std::size_t from;
        std::size_t to;
        bool twice;
    } forms[] = {
        {std::regex("^net '(.*)' is the (ground|supply) rail and is exported as '(.*)'$"), Net, 1, 3, false},
        {std::regex("^net '(.*)' also carries the name '(.*)'; using the first$"), Net, 2, 1, false},
        {std::regex("^net name '(.*)' cannot be written down and is replaced by '(.*)'$"), Net, 1, 2, false},
        {std::regex("^two nets are named '(.*)'; the second is numbered instead, as '(.*)'$"), Net, 1, 2,
         false},
        {std::regex("^(in cell '.*': )?port '(.*)' lies on net '(.*)' and is written under that name$"), Net,
         2, 3, false},
        {std::regex(
             "^net '(.*)' has more than one \\w+ component; it is listed once, and port '(.*)' is written "
             "as '(.*)'$"),
         Net, 2, 3, false},
        {std::regex("^net '(.*)' is written as '(.*?)'(: .*)?$"), Net, 1, 2, false},
        {std::regex("^transistor name '(.*)' cannot be written down and is replaced by '(.*)'$"), Device, 1,
         2, false},
        {std::regex("^device '(.*)' is written as '(.*?)': .*$"), Device, 1, 2, false},
        {std::regex("^two devices are named '(.*)'; the second is written as '(.*)'$"), Device, 1, 2, true},
        {std::regex("^two groups are named '(.*)'; the second definition is written as '(.*)'$"), Cell, 1, 2,
         false},
        {std::regex("^group name '(.*)' cannot be written down and is replaced by '(.*)'$"), Group, 1, 2,
         false},
    };
    Notes notes;
    for (const std::string& m : messages) {
        for (const auto& f : forms) {
            std::smatch match;
            if (!std::regex_match(m, match, f.form)) continue;
            const std::string from = match[f.from];
            const std::string to = match[f.to];
            if (f.kind == Net) notes.nets.emplace(from, to);
            if (f.kind == Device || f.kind == Group) notes.devices.emplace(from, to);
            if (f.kind == Cell || f.kind == Group) notes.cells.emplace(from, to);
            if (f.twice) notes.twice.insert(from);
            break;
        }
    }
    return notes;
}

// ---- one level as the drawing has it and as a file writes it --------------------------------------

struct NetView {
    std::set<std::string> names;   // given at this level by markers and vertices
    std::set<std::string> markers; // given by markers
    std::string rail;              // the rail's name, or empty
    std::set<std::string> written; // the file's names for it at the device pins it reaches
    bool reached = false;          // a device pin or a declared port is on it: the file has it
    bool bindsFirst = false;       // an instance's first net whose cell the file cannot bind by name
};
struct PortView {
    std::string name;
    ComponentType type;
    std::uint32_t net;
};
struct DeviceView {
    std::string name;      // the drawing's
    std::string written;   // the file's
    bool carriable = true; // a file can carry its name where this one puts it
    bool inside = false;   // a flat file's device from inside a placement
};

struct LevelView {
    std::string where;
    std::vector<NetView> nets;
    std::vector<PortView> ports;
    std::vector<DeviceView> devices;
    std::multiset<std::string> deviceNames; // every name the drawing gives a device here
    const morl::netlist::Definition* file = nullptr;
    bool flat = false; // IO markers only name nets; the flat file declares no io
};

// The file's net of a transistor pin: c2 is the source, so source pin 1 puts pin 1 in c2.
const std::string& terminal(const morl::netlist::Transistor& t, const Component& c, std::size_t pin) {
    if (pin == 0) return t.gate;
    const bool swapped = c.source_pin == 1;
    return (pin == 1) != swapped ? t.c1 : t.c2;
}

bool rail(const std::string& name) {
    return name == "gnd" || name == "vcc";
}

bool readsAsNumber(const std::string& device) {
    for (std::uint32_t pin = 0; pin < 3; ++pin)
        if (morl::netlist::looksLikeNumber(morl::netlist::pinRefText(device, pin))) return true;
    return false;
}

std::set<std::string> fileNets(const morl::netlist::Definition& d) {
    std::set<std::string> nets;
    for (const auto* list : {&d.inputs, &d.outputs, &d.io}) nets.insert(list->begin(), list->end());
    for (const morl::netlist::Transistor& t : d.transistors) nets.insert({t.gate, t.c1, t.c2});
    for (const morl::netlist::Instance& i : d.instances) nets.insert(i.nets.begin(), i.nets.end());
    for (const auto& [net, pull] : d.pulls) nets.insert(net);
    return nets;
}

// A name a file can write for the net: a valid one, not a rail's, and, holding '=', not an instance's
// first net that its cell cannot bind by name.
bool carriable(const NetView& net, const std::string& name) {
    return morl::netlist::isValidName(name) && !rail(name) &&
           !(net.bindsFirst && name.find('=') != std::string::npos);
}

// The first way the level's names are lost or taken, or empty.
std::string judge(const LevelView& level, const Notes& notes) {
    const std::string& at = level.where;
    std::multiset<std::string> given; // net names, once per net that has them
    for (const NetView& net : level.nets) given.insert(net.names.begin(), net.names.end());
    const std::set<std::string> inFile = fileNets(*level.file);
    const auto noted = [&](const std::string& name, const std::string& to) {
        return Notes::has(notes.nets, name, to);
    };
    const auto notedAnywhere = [&](const std::string& name, const std::set<std::string>& targets) {
        for (const std::string& to : Notes::became(notes.nets, name))
            if (targets.count(to) != 0) return true;
        return false;
    };

    for (const NetView& net : level.nets) {
        if (net.written.size() > 1) {
            std::string names;
            for (const std::string& w : net.written) names += " '" + w + "'";
            return at + ": one net is written under the names" + names;
        }
        if (net.written.empty()) {
            if (!net.reached) continue;
            if (net.names.size() == 1 && net.rail.empty()) {
                const std::string& name = *net.names.begin();
                if (given.count(name) == 1 && carriable(net, name) && inFile.count(name) == 0)
                    return at + ": net '" + name +
                           "' is not written under its name, though a file can carry it";
            }
            // Only its name can say where it went; a marker's name in the file wins over the vertices'.
            const bool markerKept = std::any_of(net.markers.begin(), net.markers.end(),
                                                [&](const std::string& m) { return inFile.count(m) != 0; });
            for (const std::string& name : net.names)
                if (inFile.count(name) == 0 && !notedAnywhere(name, inFile) &&
                    !(markerKept && net.markers.count(name) == 0))
                    return at + ": net '" + name + "' is not in the file and no note says what it became";
            continue;
        }
        const std::string& w = *net.written.begin();
        if (!net.rail.empty()) {
            if (w != net.rail) return at + ": the " + net.rail + " rail is written as '" + w + "'";
        } else if (net.names.empty()) {
            if (given.count(w) != 0)
                return at + ": an unnamed net is written as '" + w +
                       "', a name the drawing gives another net";
            continue;
        } else if (net.names.count(w) == 0 && given.count(w) != 0) {
            return at + ": a net named '" + *net.names.begin() + "' is written as '" + w +
                   "', a name the drawing gives another net";
        }
        for (const std::string& name : net.names) {
            if (name == w) continue;
            const bool alone = net.names.size() == 1 && given.count(name) == 1 && net.rail.empty();
            if (alone && carriable(net, name))
                return at + ": net '" + name + "' is written as '" + w +
                       "', though a file can carry its name";
            // A marker's name wins over the vertices' without a word, as the drawing shows it.
            if (net.markers.count(name) == 0 && net.markers.count(w) != 0) continue;
            if (!noted(name, w))
                return at + ": net '" + name + "' is written as '" + w + "' and no note says so";
        }
    }

    std::multiset<std::string> markerNames;
    for (const PortView& p : level.ports) markerNames.insert(p.name);
    for (const PortView& p : level.ports) {
        if (p.name.empty()) continue;
        const NetView& net = level.nets[p.net];
        const std::string* w = net.written.empty() ? nullptr : &*net.written.begin();
        if (level.flat && p.type == ComponentType::IO) {
            if (w != nullptr && *w != p.name && !noted(p.name, *w))
                return at + ": IO marker '" + p.name + "' is on a net written as '" + *w + "' without a note";
            continue;
        }
        const S& list = p.type == ComponentType::Input    ? level.file->inputs
                        : p.type == ComponentType::Output ? level.file->outputs
                                                          : level.file->io;
        const auto listed = [&](const std::string& name) {
            return std::find(list.begin(), list.end(), name) != list.end();
        };
        std::size_t sharing = 0; // markers of the same kind on its net
        for (const PortView& q : level.ports) sharing += q.net == p.net && q.type == p.type;
        // A file names a port by its net: one with two markers' names can carry only one.
        const bool alone = net.rail.empty() && sharing == 1 && net.markers.size() == 1 &&
                           markerNames.count(p.name) == 1 && given.count(p.name) == 1 &&
                           carriable(net, p.name);
        if (alone && (!listed(p.name) || (w != nullptr && *w != p.name)))
            return at + ": port '" + p.name + "' is not written under its name, though a file can carry it";
        if (w != nullptr) {
            if (!listed(*w))
                return at + ": port '" + p.name + "' is dropped: its net '" + *w + "' is not a port";
            if (*w != p.name && !noted(p.name, *w))
                return at + ": port '" + p.name + "' is written as '" + *w + "' and no note says so";
        } else if (!listed(p.name)) {
            bool found = false;
            for (const std::string& to : Notes::became(notes.nets, p.name)) found = found || listed(to);
            if (!found)
                return at + ": port '" + p.name + "' is not in the file and no note says what it became";
        }
    }

    for (const DeviceView& d : level.devices) {
        if (d.inside) {
            // The level's own names come first.
            if (level.deviceNames.count(d.written) != 0)
                return at + ": a device inside a placement is written as '" + d.written +
                       "', a name the level gives another";
            if (d.written != d.name && !d.name.empty() && !Notes::has(notes.devices, d.name, d.written))
                return at + ": device '" + d.name + "' is written as '" + d.written + "' and no note says so";
            continue;
        }
        if (d.name.empty()) {
            if (level.deviceNames.count(d.written) != 0)
                return at + ": an unnamed device is written as '" + d.written +
                       "', a name the drawing gives another";
            continue;
        }
        if (d.written == d.name) continue;
        if (level.deviceNames.count(d.written) != 0)
            return at + ": device '" + d.name + "' is written as '" + d.written +
                   "', a name the drawing gives another device";
        if (d.carriable && level.deviceNames.count(d.name) == 1 && morl::netlist::isValidName(d.name))
            return at + ": device '" + d.name + "' is written as '" + d.written +
                   "', though a file can carry it";
        if (!Notes::has(notes.devices, d.name, d.written))
            return at + ": device '" + d.name + "' is written as '" + d.written + "' and no note says so";
    }
    return {};
}

// ---- the flat exports ---------------------------------------------------------------------------

// The top level of a drawing whose circuit is built, as its flat files have it: one net per circuit node
// named by the level's markers and vertices, every transistor of the circuit (the top level's by name),
// identified in a file without positions by its place in circuit order and with positions by its
// placement.
std::string checkFlat(const editor::Document& doc, const Written& w, bool positions) {
    const editor::CircuitIndex& index = doc.circuitIndex;
    const Context& level = *doc.current;
    LevelView view;
    view.where = positions ? "flat with positions" : "flat";
    view.flat = true;
    view.file = &w.netlist.top;
    const std::size_t nodes = doc.circuit.nodes.size();
    view.nets.resize(nodes);
    if (nodes > 0) view.nets[0].rail = "gnd";
    if (nodes > 1) view.nets[1].rail = "vcc";
    for (const editor::Vertex& v : level.vertices) {
        const std::uint32_t node = index.vertexNode(0, v.index());
        if (v.valid() && !v.name.empty() && node < nodes) view.nets[node].names.insert(v.name);
    }
    for (const Component& c : level.components) {
        if (!isMarker(c)) continue;
        const std::uint32_t node = index.vertexNode(0, c.connected[0]);
        if (node >= nodes) continue;
        view.ports.push_back({c.name, c.type, node});
        view.nets[node].reached = view.nets[node].reached || c.type != ComponentType::IO;
        if (c.name.empty()) continue;
        view.nets[node].names.insert(c.name);
        view.nets[node].markers.insert(c.name);
    }

    // Owners of the circuit's transistors, and the names the drawing gives devices: a placement's once
    // for each time it is placed, so that two of them are two devices.
    struct Owner {
        std::uint32_t row = InvalidIndex;
        std::uint32_t component = InvalidIndex;
    };
    std::vector<Owner> owners(doc.circuit.transistors.size());
    for (std::uint32_t r = 0; r < index.transistorIndex.size(); ++r)
        for (std::uint32_t k = 0; k < index.transistorIndex[r].size(); ++k)
            if (index.transistorIndex[r][k] < owners.size()) owners[index.transistorIndex[r][k]] = {r, k};
    std::multiset<std::string> everyName;
    const auto componentOf = [&](const Owner& o) -> const Component& {
        return doc.contexts[index.instances.rows[o.row].context]->components[o.component];
    };
    for (const Owner& o : owners) {
        if (o.row == InvalidIndex) return "a circuit transistor has no component";
        const Component& c = componentOf(o);
        if (c.name.empty()) continue;
        everyName.insert(c.name);
        if (o.row == 0) view.deviceNames.insert(c.name);
    }
    const Notes notes = readNotes(w.result.messages);
    for (const std::string& name : notes.twice)
        if (everyName.count(name) < 2)
            return view.where + ": a note says two devices are named '" + name + "'";

    const auto see = [&](const Owner& o, const morl::netlist::Transistor& t) {
        const Component& c = componentOf(o);
        for (std::size_t pin = 0; pin < 3; ++pin) {
            const std::uint32_t node = index.vertexNode(o.row, c.connected[pin]);
            if (node >= nodes) continue;
            view.nets[node].written.insert(terminal(t, c, pin));
            view.nets[node].reached = true;
        }
    };
    const std::vector<morl::netlist::Transistor>& records = w.netlist.top.transistors;
    if (records.size() != owners.size())
        return view.where + ": " + std::to_string(records.size()) + " transistors written of " +
               std::to_string(owners.size());
    if (!positions) {
        // Every transistor, those inside placements too: none may take a name the level gives.
        for (std::size_t t = 0; t < records.size(); ++t) {
            see(owners[t], records[t]);
            view.devices.push_back({componentOf(owners[t]).name, records[t].name, true, owners[t].row != 0});
        }
    } else {
        // The block is moved so that its smallest coordinates are 0: find the move that puts the most
        // placements on the top level's transistors.
        const std::vector<morl::netlist::Placement>& placements = w.netlist.top.layout.placements;
        std::vector<std::uint32_t> top;
        for (std::uint32_t t = 0; t < owners.size(); ++t)
            if (owners[t].row == 0) top.push_back(t);
        if (placements.size() != top.size())
            return view.where + ": " + std::to_string(placements.size()) + " placements for " +
                   std::to_string(top.size()) + " devices of the level";
        const auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
        std::size_t best = 0;
        std::map<std::uint32_t, std::size_t> bestMatch; // transistor to placement
        for (const std::uint32_t t0 : top) {
            for (const morl::netlist::Placement& p0 : placements) {
                const core::Vec2 at = componentOf(owners[t0]).pos;
                const float dx = at.x - p0.x;
                const float dy = at.y - p0.y;
                std::map<std::uint32_t, std::size_t> match;
                for (const std::uint32_t t : top) {
                    const core::Vec2 pos = componentOf(owners[t]).pos;
                    for (std::size_t k = 0; k < placements.size(); ++k)
                        if (near(placements[k].x + dx, pos.x) && near(placements[k].y + dy, pos.y))
                            match[t] = k;
                }
                if (match.size() > best) {
                    best = match.size();
                    bestMatch = match;
                }
            }
        }
        std::set<std::size_t> used;
        for (const auto& [t, k] : bestMatch) used.insert(k);
        if (bestMatch.size() != top.size() || used.size() != top.size())
            return view.where + ": the placements do not stand where the level's devices are";
        for (const auto& [t, k] : bestMatch) {
            const std::string& name = placements[k].device;
            const auto record =
                std::find_if(records.begin(), records.end(),
                             [&](const morl::netlist::Transistor& r) { return r.name == name; });
            if (record == records.end())
                return view.where + ": device '" + name + "' is placed but not written";
            see(owners[t], *record);
            const std::string& own = componentOf(owners[t]).name;
            view.devices.push_back({own, name, !readsAsNumber(own)});
        }
    }
    return judge(view, notes);
}

// ---- the export as cells ------------------------------------------------------------------------

// Group definition names a file of cells can carry: the reader takes a line starting with '.' for a
// directive and refuses a definition named after a transistor kind.
bool cellNameCarriable(const std::string& name) {
    morl::netlist::TransistorKind kind;
    return morl::netlist::isValidName(name) && name.front() != '.' &&
           !morl::netlist::parseTransistorKind(name, kind);
}

class CellsCheck {
public:
    CellsCheck(const editor::Document& doc, const Written& w)
        : doc_(doc), w_(w), notes_(readNotes(w.result.messages)) {}

    std::string run() {
        for (const std::string& name : notes_.twice)
            if (!twiceSomewhere(name)) return "as cells: a note says two devices are named '" + name + "'";
        return level(*doc_.current, w_.netlist.top, "as cells, top level", nullptr);
    }

private:
    bool twiceSomewhere(const std::string& name) const {
        for (const std::unique_ptr<Context>& ctx : doc_.contexts) {
            if (ctx == nullptr) continue;
            std::size_t n = 0;
            for (const Component& c : ctx->components)
                n += c.valid() && (isTransistor(c) || c.type == ComponentType::Group) && c.name == name;
            if (n > 1) return true;
        }
        return false;
    }

    // The level `ctx` written as `file`; `pins`, for a cell, its group definition's pin list.
    std::string level(const Context& ctx, const morl::netlist::Definition& file, const std::string& where,
                      const std::vector<editor::IoEntry>* pins) {
        LevelView view;
        view.where = where;
        view.file = &file;
        const std::vector<editor::Net> nets = ctx.nets();
        std::map<std::uint32_t, std::uint32_t> netOf; // vertex to net
        view.nets.resize(nets.size());
        for (std::uint32_t n = 0; n < nets.size(); ++n) {
            NetView& net = view.nets[n];
            for (const std::uint32_t v : nets[n].vertices) {
                netOf[v] = n;
                if (!ctx.vertices[v].name.empty()) net.names.insert(ctx.vertices[v].name);
            }
            for (const std::uint32_t k : nets[n].components) {
                const ComponentType type = ctx.components[k].type;
                if (type == ComponentType::Gnd) net.rail = "gnd";
                if (type == ComponentType::Vcc && net.rail.empty()) net.rail = "vcc";
            }
        }
        const auto net = [&](const Component& c, std::size_t pin) -> std::optional<std::uint32_t> {
            if (pin >= c.connected.size()) return std::nullopt;
            const auto at = netOf.find(c.connected[pin]);
            return at == netOf.end() ? std::nullopt : std::optional<std::uint32_t>(at->second);
        };
        std::set<std::uint32_t> pinComponents;
        if (pins != nullptr)
            for (const editor::IoEntry& e : *pins) pinComponents.insert(e.component);
        for (std::uint32_t k = 0; k < ctx.components.size(); ++k) {
            const Component& c = ctx.components[k];
            if (!isMarker(c) || !net(c, 0)) continue;
            if (!c.name.empty()) {
                view.nets[*net(c, 0)].names.insert(c.name);
                view.nets[*net(c, 0)].markers.insert(c.name);
            }
            // A cell's ports are its group's pins: Input, Output, and any other kind as io.
            if (pins == nullptr || pinComponents.count(k) != 0) {
                view.ports.push_back({c.name, c.type, *net(c, 0)});
                view.nets[*net(c, 0)].reached = true;
            }
        }

        std::vector<const Component*> transistors;
        std::vector<const Component*> groups;
        for (const Component& c : ctx.components) {
            if (isTransistor(c)) transistors.push_back(&c);
            if (c.valid() && c.type == ComponentType::Group) groups.push_back(&c);
            if ((isTransistor(c) || (c.valid() && c.type == ComponentType::Group)) && !c.name.empty())
                view.deviceNames.insert(c.name);
        }
        if (transistors.size() != file.transistors.size() || groups.size() != file.instances.size())
            return where + ": " + std::to_string(file.transistors.size()) + " transistors and " +
                   std::to_string(file.instances.size()) + " instances written of " +
                   std::to_string(transistors.size()) + " and " + std::to_string(groups.size());
        for (std::size_t k = 0; k < transistors.size(); ++k) {
            const Component& c = *transistors[k];
            for (std::size_t pin = 0; pin < 3; ++pin)
                if (const auto n = net(c, pin)) {
                    view.nets[*n].written.insert(terminal(file.transistors[k], c, pin));
                    view.nets[*n].reached = true;
                }
            view.devices.push_back({c.name, file.transistors[k].name, true});
        }
        std::vector<std::pair<const Component*, const morl::netlist::Instance*>> placed;
        for (std::size_t k = 0; k < groups.size(); ++k) {
            const Component& g = *groups[k];
            const morl::netlist::Instance& instance = file.instances[k];
            view.devices.push_back({g.name, instance.name, true});
            placed.emplace_back(&g, &instance);
            for (std::size_t pin = 0; pin < g.connected.size(); ++pin)
                if (const auto n = net(g, pin)) view.nets[*n].reached = true;
            // A first net holding '=' can be bound by name unless the cell's ports hold '=' or repeat.
            const morl::netlist::NamedDefinition* cell = w_.netlist.findDefinition(instance.definition);
            if (cell == nullptr) return where + ": instance '" + instance.name + "' places no written cell";
            const S ports = cell->body.ports();
            const std::set<std::string> distinct(ports.begin(), ports.end());
            const bool byName = distinct.size() == ports.size() &&
                                std::none_of(ports.begin(), ports.end(), [](const std::string& p) {
                                    return p.find('=') != std::string::npos;
                                });
            if (!byName)
                if (const auto n = net(g, firstPin(g))) view.nets[*n].bindsFirst = true;
        }
        if (std::string fault = judge(view, notes_); !fault.empty()) return fault;

        // The cells the level places, each once.
        for (const auto& [g, instance] : placed) {
            if (!checked_.insert(g->group_index).second) continue;
            const editor::GroupDef& def = doc_.group_defs.at(g->group_index);
            const std::string& cell = instance->definition;
            std::set<std::string> groupNames;
            std::size_t same = 0;
            for (const editor::GroupDef& other : doc_.group_defs) {
                if (other.index == InvalidIndex || other.name.empty()) continue;
                groupNames.insert(other.name);
                same += other.name == def.name;
            }
            if (def.name.empty() || !cellNameCarriable(def.name)) {
                if (cell != def.name && groupNames.count(cell) != 0)
                    return where + ": a group is written as cell '" + cell + "', a name another group has";
                if (!def.name.empty() && !Notes::has(notes_.cells, def.name, cell))
                    return where + ": group '" + def.name + "' is written as '" + cell + "' without a note";
            } else if (cell != def.name && (same == 1 || !Notes::has(notes_.cells, def.name, cell))) {
                return where + ": group '" + def.name + "' is written as cell '" + cell + "'";
            }
            if (g->context_index >= doc_.contexts.size() || doc_.contexts[g->context_index] == nullptr)
                continue;
            const morl::netlist::NamedDefinition* body = w_.netlist.findDefinition(cell);
            if (body == nullptr) return where + ": cell '" + cell + "' is placed but not written";
            if (std::string fault = level(*doc_.contexts[g->context_index], body->body,
                                          "as cells, in cell '" + cell + "'", &def.io);
                !fault.empty())
                return fault;
        }
        return {};
    }

    // The pin a placement binds first: its group's first Input pin, else its first Output pin, else its
    // first other pin.
    std::uint32_t firstPin(const Component& g) const {
        const editor::GroupDef& def = doc_.group_defs.at(g.group_index);
        if (g.context_index >= doc_.contexts.size() || doc_.contexts[g.context_index] == nullptr)
            return InvalidIndex;
        const Context& inner = *doc_.contexts[g.context_index];
        for (const ComponentType type : {ComponentType::Input, ComponentType::Output, ComponentType::IO}) {
            for (std::uint32_t k = 0; k < def.io.size(); ++k) {
                const std::uint32_t c = def.io[k].component;
                if (c >= inner.components.size() || !inner.components[c].valid()) continue;
                const ComponentType own = inner.components[c].type;
                const bool other = own != ComponentType::Input && own != ComponentType::Output;
                if (own == type || (type == ComponentType::IO && other)) return k;
            }
        }
        return InvalidIndex;
    }

    const editor::Document& doc_;
    const Written& w_;
    const Notes notes_;
    std::set<std::uint32_t> checked_;
};

// ---- netlists with names of every legal shape ---------------------------------------------------

class OddNames {
public:
    explicit OddNames(std::uint32_t seed) : rng_(seed ^ 0x0dd5eedu) {}

    bool chance(std::uint32_t in) {
        return std::uniform_int_distribution<std::uint32_t>(0, in - 1)(rng_) == 0;
    }
    std::uint32_t below(std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_);
    }

    // A net name: any byte a name may hold, spelt like a number, a made name, a keyword or a binding.
    std::string net(const std::string& was) {
        const std::string k = std::to_string(below(12));
        switch (below(16)) {
        case 0:
            return was + "=q";
        case 1:
            return "=" + was;
        case 2:
            return was + ".b";
        case 3:
            return "." + was;
        case 4:
            return "u" + k + "/" + was;
        case 5:
            return was + "[" + k + "]";
        case 6:
            return "$" + was;
        case 7:
            return "\xc3\xa9" + was + "\xe2\x82\xac"; // é, €
        case 8:
            return std::vector<std::string>{"12", "0", "-3", "1.5", "1e3", "+4", ".5", "0x1f"}[below(8)];
        case 9:
            return std::vector<std::string>{"n", "t", "in_", "out_", "wire_", "cell"}[below(6)] + k;
        case 10:
            return std::vector<std::string>{
                "nmos", "pmos", "ignore", "end", "module", "VSS", "vdd"}[below(7)];
        case 11:
            return was + "'" + k;
        case 12:
            return "\"" + was + "\"";
        case 13:
            return was + "\\" + k;
        case 14:
            return "(" + was + ")," + k;
        default:
            return "-" + was + "-";
        }
    }
    // A device name: spelt like a number or like a name an export makes, or a net's odd shape.
    std::string device(const std::string& was, const std::vector<std::string>& cells) {
        const std::string k = std::to_string(below(12));
        switch (below(5)) {
        case 0:
            return std::vector<std::string>{"7", "12", "3.5", "-2", "1e3", "+4", ".5"}[below(7)];
        case 1:
            return "t" + k;
        case 2:
            return cells.empty() ? "u" + k : morl::netlist::toLower(cells[below(cells.size())]) + k;
        case 3:
            return "n" + k;
        default:
            return net(was);
        }
    }
    // A cell name the reader takes: no leading '.', no transistor kind.
    std::string cell(const std::string& was) {
        std::string name;
        switch (below(5)) {
        case 0:
            name = "cell" + std::to_string(below(6));
            break;
        case 1:
            name =
                was.empty() ? "X" : std::string(1, static_cast<char>(std::toupper(was[0]))) + was.substr(1);
            break;
        case 2:
            name = was + "=1";
            break;
        case 3:
            name = was + "/" + std::to_string(below(3));
            break;
        default:
            name = "\xc3\xa9" + was;
            break;
        }
        return cellNameCarriable(name) ? name : was;
    }

    void rename(morl::netlist::Netlist& n) {
        const morl::netlist::RailNames rails;
        std::vector<std::string> cellNames;
        for (const morl::netlist::NamedDefinition& d : n.definitions) cellNames.push_back(d.name);
        for (morl::netlist::NamedDefinition& d : n.definitions) {
            if (!chance(3)) continue;
            const std::string to = cell(d.name);
            if (n.findDefinition(to) != nullptr) continue;
            for (morl::netlist::Definition* body : bodies(n))
                for (morl::netlist::Instance& i : body->instances)
                    if (i.definition == d.name) i.definition = to;
            d.name = to;
        }
        cellNames.clear();
        for (const morl::netlist::NamedDefinition& d : n.definitions) cellNames.push_back(d.name);
        for (morl::netlist::Definition* body : bodies(n)) {
            std::set<std::string> nets = fileNets(*body);
            for (const std::string& was : std::vector<std::string>(nets.begin(), nets.end())) {
                if (rails.isRail(was) || !chance(3)) continue;
                const std::string to = net(was);
                if (nets.count(to) != 0 || rails.isRail(to)) continue;
                shapes::renameNet(*body, was, to);
                nets.insert(to);
            }
            std::set<std::string> devices;
            for (const morl::netlist::Transistor& t : body->transistors) devices.insert(t.name);
            for (const morl::netlist::Instance& i : body->instances) devices.insert(i.name);
            const auto renameDevice = [&](std::string& name) {
                if (!chance(3)) return;
                const std::string to = device(name, cellNames);
                if (devices.insert(to).second) name = to;
            };
            for (morl::netlist::Transistor& t : body->transistors) renameDevice(t.name);
            for (morl::netlist::Instance& i : body->instances) renameDevice(i.name);
        }
        // Top ports spelt like a rail in another case, and an input that is also an output.
        morl::netlist::Definition& top = n.top;
        if (chance(3)) top.outputs.push_back(std::vector<std::string>{"Vcc", "GND", "VCC", "Gnd"}[below(4)]);
        if (!top.inputs.empty() && chance(4)) {
            const std::string& input = top.inputs[below(top.inputs.size())];
            if (std::find(top.outputs.begin(), top.outputs.end(), input) == top.outputs.end())
                top.outputs.push_back(input);
        }
    }

private:
    static std::vector<morl::netlist::Definition*> bodies(morl::netlist::Netlist& n) {
        std::vector<morl::netlist::Definition*> all{&n.top};
        for (morl::netlist::NamedDefinition& d : n.definitions) all.push_back(&d.body);
        return all;
    }

    std::mt19937 rng_;
};

// A shaped netlist with odd names, as text the reader takes back unchanged: names that make a text the
// format cannot write (a first net holding '=' bound to a cell port holding '=') are drawn again.
std::string oddNetlist(std::uint32_t seed) {
    const std::string shaped = shapes::randomShapedNetlist(seed);
    for (std::uint32_t attempt = 0; attempt < 8; ++attempt) {
        morl::netlist::Netlist n = morl::netlist::readText(shaped);
        OddNames(seed + attempt * 0x9e3779b9u).rename(n);
        try {
            std::string text = morl::netlist::writeText(n);
            if (morl::netlist::readText(text) == n) return text;
        } catch (const std::exception&) {}
    }
    return shaped;
}

// The first way a file written of the drawing loses or takes a name, or is refused; empty when none.
// What the files of a run held, to show that the odd shapes reach the exports.
struct Seen {
    std::uint32_t files = 0;
    std::uint32_t notes = 0;       // names the notes say were renamed or dropped
    std::uint32_t byName = 0;      // instances bound by name, their first net holding '='
    std::uint32_t likeNumbers = 0; // devices of a level named like a number
};

std::string namesDiffer(editor::Document& doc, Seen* seen = nullptr) {
    doc.buildCircuit(false);
    bool groups = false;
    for (const Component& c : doc.current->components) {
        groups = groups || (c.valid() && c.type == ComponentType::Group);
        if (seen != nullptr && isTransistor(c) && morl::netlist::looksLikeNumber(c.name)) ++seen->likeNumbers;
    }
    for (const Way way : {Way::Positions, Way::Flat, Way::Cells}) {
        if (way == Way::Cells && !groups) continue;
        const Written w = exportAs(doc, way);
        if (!w.result.exported) return std::string(describe(way)) + ": nothing is exported";
        if (!w.refusal.empty()) return std::string(describe(way)) + ": the writer refuses it: " + w.refusal;
        if (seen != nullptr) {
            ++seen->files;
            const Notes notes = readNotes(w.result.messages);
            seen->notes += static_cast<std::uint32_t>(notes.nets.size() + notes.devices.size());
            for (const morl::netlist::Instance& i : w.netlist.top.instances)
                seen->byName += !i.nets.empty() && i.nets.front().find('=') != std::string::npos;
        }
        const std::string fault =
            way == Way::Cells ? CellsCheck(doc, w).run() : checkFlat(doc, w, way == Way::Positions);
        if (!fault.empty()) return fault + "\nnotes:\n  " + joined(w.result.messages) + "\n" + w.text;
    }
    return {};
}

// Imports the text with the first combination, then checks the names of every file written of it; the
// files of the defaults' drawing are imported again with every combination.
std::string everyWay(const std::string& text, std::uint32_t first = 0) {
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    const editor::NetlistImportResult r =
        editor::importNetlist(*doc->current, morl::netlist::readText(text), chosen(first));
    if (!r.errors.empty()) return "the import refuses it: " + r.errors.front();
    return namesDiffer(*doc);
}

void expectReimportedWithEveryChoice(editor::Document& doc) {
    doc.buildCircuit(false);
    docfix::Base base;
    std::unique_ptr<editor::Document> again = base.open();
    for (const Way way : {Way::Positions, Way::Flat, Way::Cells}) {
        const Written w = exportAs(doc, way);
        ASSERT_TRUE(w.refusal.empty()) << describe(way) << ": " << w.refusal;
        EXPECT_EQ(everychoice::firstDiffering(*again, w.netlist), "") << describe(way) << "\n" << w.text;
    }
}

struct Imported {
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    explicit Imported(const std::string& text, std::uint32_t combination = 0) {
        const editor::NetlistImportResult r =
            editor::importNetlist(*doc->current, morl::netlist::readText(text), chosen(combination));
        EXPECT_EQ(r.errors, S{});
        doc->buildCircuit(false);
    }
};

bool hasNote(const Written& w, const std::string& note) {
    return std::find(w.result.messages.begin(), w.result.messages.end(), note) != w.result.messages.end();
}

std::string transistorLine(const morl::netlist::Definition& d, const std::string& name) {
    for (const morl::netlist::Transistor& t : d.transistors)
        if (t.name == name) return t.gate + " " + t.c1 + " " + t.c2;
    return "(not written)";
}

// A net of the level bound to a placement's port keeps the level's name in the flat files, whichever
// port it is bound to; a second placement on another net takes that net's name, and no note names the
// port's name as lost. Every file keeps every name with every first choice and imports again with every
// choice.
TEST(ExportNames, ANetBoundToAPlacementKeepsTheLevelsName) {
    const testquiet::QuietOutput quiet;
    const std::string bound = fixture("net_bound_to_cell.netlist");
    const std::string twice = bound + "pmos p3 i w2 vcc\nnmos n3 i w2 gnd\nbuf u2 w2 o2\n.outputs o2\n";
    for (const std::string& text : {bound, twice}) {
        SCOPED_TRACE(text);
        Imported imported(text);
        for (const Way way : {Way::Positions, Way::Flat}) {
            SCOPED_TRACE(describe(way));
            const Written w = exportAs(*imported.doc, way);
            EXPECT_EQ(transistorLine(w.netlist.top, "p2"), "i w vcc");
            EXPECT_EQ(transistorLine(w.netlist.top, "n1"), "w o gnd");
            for (const std::string& m : w.result.messages) EXPECT_EQ(m.find("'a"), std::string::npos) << m;
            if (text == twice) {
                EXPECT_EQ(transistorLine(w.netlist.top, "p3"), "i w2 vcc");
                EXPECT_EQ(transistorLine(w.netlist.top, "n1_2"), "w2 o2 gnd");
            }
        }
        expectReimportedWithEveryChoice(*imported.doc);
        for (std::uint32_t first = 0; first < importchoices::combinations; ++first)
            EXPECT_EQ(everyWay(text, first), "") << importchoices::describe(first);
    }
}

// A port of the level on a rail or on another port's net, spelt like a rail, or beside another Output
// marker: the file of cells writes it under its net's name, and says so naming both, as the flat ones do.
TEST(ExportNames, APortTheFileCannotCarryIsNotedInEveryExport) {
    const testquiet::QuietOutput quiet;
    const struct {
        std::string text;
        S notes;
    } cases[] = {
        {fixture("port_tied_to_gnd.netlist"), {"port 'w' lies on net 'gnd' and is written under that name"}},
        {fixture("port_tied_to_input.netlist"), {"port 'x' lies on net 'i' and is written under that name"}},
        {".circuit c\n.def tie\n.io a a\n.end\n.inputs a\n.outputs y Vcc GND\npmos t1 a y vcc\nnmos t2 a y "
         "gnd\n"
         "tie u y y\n",
         {"port 'Vcc' lies on net 'vcc' and is written under that name",
          "port 'GND' lies on net 'gnd' and is written under that name"}},
        {".circuit c\n.def tie\n.io a a\n.end\n.inputs a\n.outputs y z\npmos t1 a y vcc\nnmos t2 a y gnd\n"
         "tie u y z\n",
         {"net 'y' has more than one Output component; it is listed once, and port 'z' is written as 'y'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Imported imported(c.text);
        for (const Way way : {Way::Positions, Way::Flat, Way::Cells}) {
            const Written w = exportAs(*imported.doc, way);
            for (const std::string& note : c.notes)
                EXPECT_TRUE(hasNote(w, note))
                    << describe(way) << ": " << note << "\nnotes:\n  " << joined(w.result.messages);
        }
        expectReimportedWithEveryChoice(*imported.doc);
        for (std::uint32_t first = 0; first < importchoices::combinations; ++first)
            EXPECT_EQ(everyWay(c.text, first), "") << importchoices::describe(first);
    }
}

// A top port holding '=' that an instance binds first is written as a named binding, as the file that
// was imported has it, without a note; only where the cell's own port holds '=' (which no binding can
// name) is it renamed, with a note naming both.
TEST(ExportNames, AFirstNetHoldingAnEqualsSignIsBoundByName) {
    const testquiet::QuietOutput quiet;
    const std::string text =
        ".circuit c\n.def c\n.inputs a\n.outputs y\npmos p a y vcc\nnmos n a y gnd\n.end\n"
        ".inputs p=q\n.outputs o\nc u a=p=q y=o\n";
    Imported imported(text);
    const Written cells = exportAs(*imported.doc, Way::Cells);
    EXPECT_NE(cells.text.find("c u a=p=q y=o\n"), std::string::npos) << cells.text;
    EXPECT_EQ(cells.netlist.top.inputs, S{"p=q"});
    EXPECT_EQ(cells.result.messages, S{});
    expectReimportedWithEveryChoice(*imported.doc);
    for (std::uint32_t first = 0; first < importchoices::combinations; ++first)
        EXPECT_EQ(everyWay(text, first), "") << importchoices::describe(first);

    // The cell's port renamed in the drawing to hold '=' too: the binding cannot name it.
    editor::Document& doc = *imported.doc;
    for (const Component& g : doc.current->components) {
        if (!g.valid() || g.type != ComponentType::Group) continue;
        Context& inner = *doc.contexts.at(g.context_index);
        for (Component& c : inner.components)
            if (c.valid() && c.type == ComponentType::Input) c.name = "a=b";
        for (editor::Vertex& v : inner.vertices)
            if (v.valid() && v.name == "a") v.name = "a=b";
    }
    doc.buildCircuit(false);
    const Written renamed = exportAs(doc, Way::Cells);
    ASSERT_EQ(renamed.refusal, "");
    EXPECT_EQ(renamed.netlist.top.inputs, S{"p_q"});
    EXPECT_TRUE(hasNote(renamed,
                        "net 'p=q' is written as 'p_q': as the first net of an instance it would read "
                        "back as a named binding"))
        << joined(renamed.result.messages);
    EXPECT_EQ(namesDiffer(doc), "");
}

// A device named like a number is renamed in the file with positions, to a name no device of the
// drawing has, and the device named like that name keeps it: its placement stands where it is drawn.
TEST(ExportNames, AMadeDeviceNameNeverTakesOneTheDrawingGives) {
    const testquiet::QuietOutput quiet;
    const std::string text = fixture("numeric_and_t0.netlist");
    Imported imported(text);
    const Written w = exportAs(*imported.doc, Way::Positions);
    const Component* t0 = nullptr;
    for (const Component& c : imported.doc->current->components)
        if (isTransistor(c) && c.name == "t0") t0 = &c;
    ASSERT_NE(t0, nullptr);
    const morl::netlist::Placement* placed = w.netlist.top.layout.findPlacement("t0");
    ASSERT_NE(placed, nullptr);
    const morl::netlist::Placement* other = nullptr;
    for (const morl::netlist::Placement& p : w.netlist.top.layout.placements)
        if (p.device != "t0") other = &p;
    ASSERT_NE(other, nullptr);
    const Component* seven = nullptr;
    for (const Component& c : imported.doc->current->components)
        if (isTransistor(c) && c.name == "7") seven = &c;
    ASSERT_NE(seven, nullptr);
    // The two placements differ where the two devices do.
    EXPECT_FLOAT_EQ(placed->x - other->x, t0->pos.x - seven->pos.x);
    EXPECT_FLOAT_EQ(placed->y - other->y, t0->pos.y - seven->pos.y);
    EXPECT_TRUE(hasNote(w, "device '7' is written as '" + other->device +
                               "': its pin references would read back as coordinates"))
        << joined(w.result.messages);
    for (const std::string& m : w.result.messages)
        EXPECT_EQ(m.rfind("two devices", 0), std::string::npos) << m;
    expectReimportedWithEveryChoice(*imported.doc);
    for (std::uint32_t first = 0; first < importchoices::combinations; ++first)
        EXPECT_EQ(everyWay(text, first), "") << importchoices::describe(first);
}

// A name the level gives a net that the flat file cannot write there (the net is joined to a port's
// by a cell) is no placement's to take, nor a number's: the file never writes it for another net.
TEST(ExportNames, ANameTheLevelDropsIsTakenByNoOtherNet) {
    const testquiet::QuietOutput quiet;
    const std::string text = ".circuit c\n.def j\n.io p p\n.end\n.def up\n.inputs a\n.outputs y\n"
                             "nmos t1 a y m\nnmos t2 a m gnd\n.end\n.inputs i\n.outputs o\n.node m pullup\n"
                             ".node g pullup\nnmos t0 i g gnd\nj u1 g m\nup u2 g o\n";
    Imported imported(text);
    for (const Way way : {Way::Positions, Way::Flat}) {
        const Written w = exportAs(*imported.doc, way);
        EXPECT_EQ(transistorLine(w.netlist.top, "t1"), "g o m_2") << describe(way);
        EXPECT_TRUE(hasNote(w, "net 'm' is written as 'm_2'")) << joined(w.result.messages);
    }
    EXPECT_EQ(namesDiffer(*imported.doc), "");
}

TEST(ExportNames, EveryNameSurvivesEachExportOrANoteSaysWhatItBecomes) {
    const testquiet::QuietOutput quiet;
    const test_support::Seeds seeds =
        test_support::seedsFromEnvironment("QUORREL_EXPORT_NAMES_SEED", 1, "QUORREL_EXPORT_NAMES", 12);
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    std::uint32_t drawings = 0;
    std::uint32_t refused = 0;
    Seen seen;
    std::uint32_t failures = 0;
    for (const std::uint32_t seed : seeds) {
        const std::string text = oddNetlist(seed);
        doc->clear();
        // Every third import flattened, so that the level holds the names composed of a cell's.
        const std::uint32_t combination = seed % 3 == 0 ? 1u << 2 : 0;
        const editor::NetlistImportResult r =
            editor::importNetlist(*doc->current, morl::netlist::readText(text), chosen(combination));
        if (!r.errors.empty()) {
            ++refused; // a cell port named like one rail and bound to the other
            continue;
        }
        ++drawings;
        if (const std::string fault = namesDiffer(*doc, &seen); !fault.empty()) {
            ADD_FAILURE() << "seed " << seed << ": " << fault << "\nimported from\n" << text;
            if (++failures == 5) break;
        }
    }
    std::cerr << drawings << " drawings exported (" << refused << " netlists the import refuses), "
              << seen.files << " files written, " << seen.notes << " names renamed or dropped with a note, "
              << seen.byName << " instances bound by name, " << seen.likeNumbers
              << " devices named like a number\n";
}

} // namespace
