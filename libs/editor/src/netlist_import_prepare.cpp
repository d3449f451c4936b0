// Flattening, isolation and the pre-check of a netlist import.
#include "editor/netlist_import_prepare.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace editor {

using morl::netlist::Definition;
using morl::netlist::GateNetworks;
using morl::netlist::NamedDefinition;
using morl::netlist::Netlist;
using morl::netlist::PullNetwork;
using morl::netlist::RailNames;

namespace {

constexpr std::size_t noCell = std::numeric_limits<std::size_t>::max();

// Cells by name, the first of several with one name winning as in Netlist::findDefinition.
class CellIndex {
public:
    explicit CellIndex(const Netlist& netlist) : netlist_(netlist) {
        for (std::size_t i = 0; i < netlist.definitions.size(); ++i)
            byName_.try_emplace(netlist.definitions[i].name, i);
    }

    std::size_t find(std::string_view name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? noCell : it->second;
    }

    // The cell whose body `definition` is, or noCell.
    std::size_t owning(const Definition& definition) const {
        for (std::size_t i = 0; i < netlist_.definitions.size(); ++i)
            if (&netlist_.definitions[i].body == &definition) return i;
        return noCell;
    }

    static std::size_t portCount(const Definition& d) {
        return d.inputs.size() + d.outputs.size() + d.io.size();
    }

    // The cell an instance expands into, or noCell when the flattening skips it for any reason other
    // than a cycle.
    std::size_t target(const morl::netlist::Instance& instance) const {
        std::size_t c = find(instance.definition);
        if (c == noCell || instance.nets.size() != portCount(netlist_.definitions[c].body)) return noCell;
        return c;
    }

private:
    const Netlist& netlist_;
    std::unordered_map<std::string_view, std::size_t> byName_;
};

// Cells that can reach themselves through instances the flattening follows (Tarjan's strongly
// connected components, on an explicit stack).
std::vector<char> cyclicCells(const Netlist& netlist, const CellIndex& cells) {
    const std::size_t n = netlist.definitions.size();
    constexpr std::size_t unvisited = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> order(n, unvisited), low(n, 0);
    std::vector<char> onStack(n, 0), cyclic(n, 0);
    std::vector<std::size_t> sccStack;
    struct Frame {
        std::size_t cell;
        std::size_t next;
    };
    std::size_t counter = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (order[start] != unvisited) continue;
        std::vector<Frame> stack{{start, 0}};
        order[start] = low[start] = counter++;
        sccStack.push_back(start);
        onStack[start] = 1;
        while (!stack.empty()) {
            Frame& f = stack.back();
            const auto& instances = netlist.definitions[f.cell].body.instances;
            if (f.next < instances.size()) {
                std::size_t c = cells.target(instances[f.next++]);
                if (c == noCell) continue;
                if (c == f.cell) cyclic[c] = 1;
                if (order[c] == unvisited) {
                    order[c] = low[c] = counter++;
                    sccStack.push_back(c);
                    onStack[c] = 1;
                    stack.push_back({c, 0});
                } else if (onStack[c]) {
                    low[f.cell] = std::min(low[f.cell], order[c]);
                }
                continue;
            }
            std::size_t v = f.cell;
            stack.pop_back();
            if (!stack.empty()) low[stack.back().cell] = std::min(low[stack.back().cell], low[v]);
            if (low[v] != order[v]) continue;
            std::size_t size = 0;
            std::size_t first = sccStack.size();
            while (true) {
                std::size_t w = sccStack[--first];
                onStack[w] = 0;
                ++size;
                if (w == v) break;
            }
            if (size > 1)
                for (std::size_t i = first; i < sccStack.size(); ++i) cyclic[sccStack[i]] = 1;
            sccStack.resize(first);
        }
    }
    return cyclic;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t cap = std::uint64_t{1} << 62;
    return std::min(cap, std::min(a, cap) + std::min(b, cap));
}

// Walks the expansion the flattening would make, with the same rules for skipped instances, and stops
// at the first limit passed. A cell that is on no cycle expands the same way under any chain of cells
// around it (a cell of its expansion around it would close a cycle through it), so its counts are
// computed once; cells on cycles are walked each time, and the instance limit bounds that walk.
std::string countFlattening(const Netlist& netlist) {
    const CellIndex cells(netlist);
    const std::vector<char> cyclic = cyclicCells(netlist, cells);
    struct Counts {
        std::uint64_t transistors = 0;
        std::uint64_t instances = 0;
        std::uint32_t depth = 0; // levels of instances below
    };
    struct Frame {
        std::size_t cell; // noCell for the top level
        std::size_t next;
        Counts counts;
    };
    std::vector<char> known(netlist.definitions.size(), 0), inChain(netlist.definitions.size(), 0);
    std::vector<Counts> memo(netlist.definitions.size());
    std::uint64_t transistors = netlist.top.transistors.size();
    std::uint64_t instances = 0;
    const std::string tooMany = "flattening would give more than " + std::to_string(maxFlatTransistors) +
                                " transistors; the netlist is not flattened";
    const std::string tooDeep =
        "cells are nested more than " + std::to_string(maxFlatDepth) + " deep; the netlist is not flattened";
    const std::string tooManyInstances = "flattening would place more than " +
                                         std::to_string(maxFlatInstances) +
                                         " instances; the netlist is not flattened";
    auto limitPassed = [&]() -> const std::string* {
        if (transistors > maxFlatTransistors) return &tooMany;
        if (instances > maxFlatInstances) return &tooManyInstances;
        return nullptr;
    };
    if (const std::string* why = limitPassed()) return *why;

    std::vector<Frame> stack{{noCell, 0, {transistors, 0, 0}}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        const Definition& d = f.cell == noCell ? netlist.top : netlist.definitions[f.cell].body;
        if (f.next < d.instances.size()) {
            std::size_t c = cells.target(d.instances[f.next++]);
            if (c == noCell || inChain[c]) continue;
            // The instance sits one level below this frame; the top level's frame is level 0.
            const std::size_t level = stack.size();
            if (known[c]) {
                const Counts& m = memo[c];
                if (level + m.depth > maxFlatDepth) return tooDeep;
                f.counts.transistors = saturatingAdd(f.counts.transistors, m.transistors);
                f.counts.instances = saturatingAdd(f.counts.instances, saturatingAdd(1, m.instances));
                f.counts.depth = std::max<std::uint32_t>(f.counts.depth, 1 + m.depth);
                transistors = saturatingAdd(transistors, m.transistors);
                instances = saturatingAdd(instances, saturatingAdd(1, m.instances));
                if (const std::string* why = limitPassed()) return *why;
                continue;
            }
            if (level > maxFlatDepth) return tooDeep;
            const std::uint64_t own = netlist.definitions[c].body.transistors.size();
            transistors = saturatingAdd(transistors, own);
            instances = saturatingAdd(instances, 1);
            if (const std::string* why = limitPassed()) return *why;
            inChain[c] = 1;
            stack.push_back({c, 0, {own, 0, 0}});
            continue;
        }
        Frame done = stack.back();
        stack.pop_back();
        if (done.cell == noCell) break;
        inChain[done.cell] = 0;
        if (!cyclic[done.cell]) {
            memo[done.cell] = done.counts;
            known[done.cell] = 1;
        }
        Counts& parent = stack.back().counts;
        parent.transistors = saturatingAdd(parent.transistors, done.counts.transistors);
        parent.instances = saturatingAdd(parent.instances, saturatingAdd(1, done.counts.instances));
        parent.depth = std::max<std::uint32_t>(parent.depth, 1 + done.counts.depth);
    }
    return {};
}

// Nets that instances join (those bound at the positions of one port, and a net bound to a port
// named like a rail with that rail), as pairs of flattened names. Applied once the whole definition
// is flattened, as the joins may name nets already written.
class NetJoins {
public:
    explicit NetJoins(const RailNames& rails) : rails_(rails) {}

    void add(const std::string& a, const std::string& b) {
        const bool sameRail = rails_.isRail(a) && rails_.isRail(b) && rails_.isVcc(a) == rails_.isVcc(b);
        if (a != b && !sameRail) pairs_.emplace_back(a, b);
    }

    void apply(Definition& into) const {
        const std::unordered_map<std::string, std::string> renamed = joinedNetNames(pairs_, into, rails_);
        if (renamed.empty()) return;
        const auto rename = [&](std::string& net) {
            const auto found = renamed.find(net);
            if (found != renamed.end()) net = found->second;
        };
        for (morl::netlist::Transistor& t : into.transistors) {
            rename(t.gate);
            rename(t.c1);
            rename(t.c2);
        }
        for (auto* list : {&into.inputs, &into.outputs, &into.io})
            for (std::string& port : *list) rename(port);
        // Joined nets keep every pull they had; a net that became a rail has none.
        std::map<std::string, morl::netlist::Pull> pulls;
        for (const auto& [net, pull] : into.pulls) {
            std::string to = net;
            rename(to);
            if (to != net && rails_.isRail(to)) continue;
            morl::netlist::Pull& merged = pulls[to];
            merged.pullup = merged.pullup || pull.pullup;
            merged.pulldown = merged.pulldown || pull.pulldown;
        }
        into.pulls = std::move(pulls);
    }

private:
    const RailNames& rails_;
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// Every transistor of the definition has a placement (vacuously true without transistors).
bool everyTransistorPlaced(const Definition& d) {
    std::unordered_set<std::string_view> placed;
    placed.reserve(d.layout.placements.size());
    for (const morl::netlist::Placement& p : d.layout.placements) placed.insert(p.device);
    return std::all_of(d.transistors.begin(), d.transistors.end(),
                       [&](const morl::netlist::Transistor& t) { return placed.count(t.name) > 0; });
}

Netlist flattenUnchecked(const Netlist& netlist, const RailNames& rails, std::vector<std::string>& messages) {
    Netlist flat;
    flat.circuitName = netlist.circuitName;
    flat.top.inputs = netlist.top.inputs;
    flat.top.outputs = netlist.top.outputs;
    flat.top.io = netlist.top.io;
    flattenDefinition(netlist, netlist.top, "", {}, rails, flat.top, messages);
    flat.indexTransistors();
    return flat;
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += "'" + names[i] + "'";
    }
    return text;
}

} // namespace

// ---- flattening ------------------------------------------------------------------------------------

std::string flatteningRefusal(const Netlist& netlist) {
    return countFlattening(netlist);
}

Netlist flattenNetlist(const Netlist& netlist, const RailNames& rails, std::vector<std::string>& messages) {
    std::string refusal = flatteningRefusal(netlist);
    if (!refusal.empty()) {
        messages.push_back(std::move(refusal));
        Netlist empty;
        empty.circuitName = netlist.circuitName;
        return empty;
    }
    return flattenUnchecked(netlist, rails, messages);
}

void flattenDefinition(const Netlist& netlist, const Definition& definition, const std::string& prefix,
                       const std::map<std::string, std::string>& netMap, const RailNames& rails,
                       Definition& into, std::vector<std::string>& messages) {
    const CellIndex cells(netlist);
    // Cells are expanded depth first on an explicit stack; a cell already on it is not expanded again.
    struct Frame {
        const Definition* definition;
        std::string prefix;
        std::map<std::string, std::string> netMap;
        std::size_t cell;
        std::size_t next = 0;
    };
    std::vector<char> inChain(netlist.definitions.size(), 0);
    auto resolve = [&](const Frame& f, const std::string& name) -> std::string {
        if (rails.isRail(name)) return name;
        auto it = f.netMap.find(name);
        if (it != f.netMap.end()) return it->second;
        return f.prefix + name;
    };
    auto enter = [&](const Frame& f) {
        for (const morl::netlist::Transistor& t : f.definition->transistors) {
            morl::netlist::Transistor copy = t;
            copy.name = f.prefix + t.name;
            copy.gate = resolve(f, t.gate);
            copy.c1 = resolve(f, t.c1);
            copy.c2 = resolve(f, t.c2);
            into.transistors.push_back(std::move(copy));
        }
        for (const auto& [net, pull] : f.definition->pulls) into.pulls[resolve(f, net)] = pull;
    };

    NetJoins joins(rails);
    std::vector<Frame> stack;
    stack.push_back({&definition, prefix, netMap, cells.owning(definition)});
    if (stack.back().cell != noCell) inChain[stack.back().cell] = 1;
    enter(stack.back());
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.definition->instances.size()) {
            if (f.cell != noCell) inChain[f.cell] = 0;
            stack.pop_back();
            continue;
        }
        const morl::netlist::Instance& instance = f.definition->instances[f.next++];
        std::size_t c = cells.find(instance.definition);
        if (c == noCell) {
            messages.push_back("instance '" + instance.name + "' places '" + instance.definition +
                               "', which is not defined");
            continue;
        }
        const Definition& body = netlist.definitions[c].body;
        const std::vector<std::string> ports = body.ports();
        if (instance.nets.size() != ports.size()) {
            messages.push_back("instance '" + instance.name + "' binds " +
                               std::to_string(instance.nets.size()) + " net(s) to a definition with " +
                               std::to_string(ports.size()) + " port(s), and is skipped");
            continue;
        }
        if (inChain[c]) {
            messages.push_back("instance '" + instance.name + "' places '" + instance.definition +
                               "', which is already being flattened around it, and is skipped");
            continue;
        }
        Frame child{&body, f.prefix + instance.name + "/", {}, c};
        // A port is one net of the cell however often the cell lists it, and a port named like a rail
        // is that rail: the nets bound at its positions are one net.
        for (std::size_t k = 0; k < ports.size(); ++k) {
            std::string net = resolve(f, instance.nets[k]);
            if (rails.isRail(ports[k])) {
                joins.add(ports[k], net);
                continue;
            }
            const auto [bound, added] = child.netMap.try_emplace(ports[k], net);
            if (!added) joins.add(bound->second, net);
        }
        inChain[c] = 1;
        stack.push_back(std::move(child));
        enter(stack.back());
    }
    joins.apply(into);
}

std::unordered_map<std::string, std::string>
joinedNetNames(const std::vector<std::pair<std::string, std::string>>& joins, const Definition& definition,
               const RailNames& rails) {
    if (joins.empty()) return {};
    // A rail in any spelling is one net, keyed by the rail's own name.
    std::unordered_map<std::string, std::size_t> id;
    std::vector<std::string> names;
    std::vector<std::size_t> parent;
    const auto idOf = [&](const std::string& name) {
        const std::string key = rails.isRail(name) ? (rails.isVcc(name) ? rails.vcc : rails.gnd) : name;
        const auto [at, added] = id.try_emplace(key, names.size());
        if (added) {
            names.push_back(key);
            parent.push_back(parent.size());
        }
        return at->second;
    };
    const auto root = [&](std::size_t a) {
        while (parent[a] != a) a = parent[a] = parent[parent[a]];
        return a;
    };
    for (const auto& [a, b] : joins) {
        const std::size_t ra = root(idOf(a));
        parent[ra] = root(idOf(b));
    }

    std::unordered_map<std::string_view, std::size_t> portRank;
    for (const auto* list : {&definition.inputs, &definition.outputs, &definition.io})
        for (const std::string& port : *list) portRank.try_emplace(port, portRank.size());
    const auto key = [&](const std::string& name) {
        std::size_t rank = std::numeric_limits<std::size_t>::max();
        if (name == rails.gnd) {
            rank = 0;
        } else if (name == rails.vcc) {
            rank = 1;
        } else if (const auto port = portRank.find(name); port != portRank.end()) {
            rank = 2 + port->second;
        }
        return std::make_tuple(rank, std::count(name.begin(), name.end(), '/'), std::string_view(name));
    };
    std::vector<std::size_t> chosen(names.size());
    std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    for (std::size_t n = 0; n < names.size(); ++n) {
        std::size_t& best = chosen[root(n)];
        if (key(names[n]) < key(names[best])) best = n;
    }
    std::unordered_map<std::string, std::string> renamed;
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string& to = names[chosen[root(n)]];
        if (!rails.isRail(names[n]) && to != names[n]) renamed.emplace(names[n], to);
    }
    return renamed;
}

bool listsAPortTwice(const Definition& definition) {
    std::unordered_set<std::string_view> seen;
    for (const auto* list : {&definition.inputs, &definition.outputs, &definition.io})
        for (const std::string& port : *list)
            if (!seen.insert(port).second) return true;
    return false;
}

bool portsJoinNets(const Definition& definition, const RailNames& rails) {
    const std::vector<std::string> ports = definition.ports();
    return listsAPortTwice(definition) ||
           std::any_of(ports.begin(), ports.end(),
                       [&](const std::string& port) { return rails.isRail(port); });
}

// ---- isolation -------------------------------------------------------------------------------------

Netlist isolateDefinition(const Definition& definition, const RailNames& rails) {
    Netlist isolated;
    isolated.top = definition;
    for (const morl::netlist::Instance& instance : definition.instances)
        for (const std::string& net : instance.nets)
            if (!rails.isRail(net)) isolated.top.inputs.push_back(net);
    isolated.indexTransistors();
    return isolated;
}

std::vector<std::string> sharedChannelNets(const Definition& definition, const RailNames& rails) {
    // Most chips of one technology have channels of one type only: nothing to look up then.
    const auto& all = definition.transistors;
    const bool anyP = std::any_of(all.begin(), all.end(), [](const auto& t) { return t.isP(); });
    const bool anyN = std::any_of(all.begin(), all.end(), [](const auto& t) { return !t.isP(); });
    if (!anyP || !anyN) return {};
    constexpr std::uint8_t pType = 1;
    constexpr std::uint8_t nType = 2;
    std::unordered_map<std::string_view, std::uint8_t> sides;
    sides.reserve(2 * all.size());
    std::vector<std::string> shared;
    for (const morl::netlist::Transistor& t : all) {
        if (t.ignore || t.c1.empty() || t.c2.empty()) continue;
        const std::uint8_t side = t.isP() ? pType : nType;
        for (const std::string* net : {&t.c1, &t.c2}) {
            if (rails.isRail(*net)) continue;
            std::uint8_t& seen = sides[*net];
            // Listed once, when the second type first meets it.
            if (seen != 0 && (seen | side) != seen) shared.push_back(*net);
            seen |= side;
        }
    }
    std::sort(shared.begin(), shared.end());
    return shared;
}

Netlist analysisNetlist(const Definition& definition, const RailNames& rails) {
    Netlist isolated = isolateDefinition(definition, rails);
    std::vector<std::string> shared = sharedChannelNets(definition, rails);
    isolated.top.inputs.insert(isolated.top.inputs.end(), std::make_move_iterator(shared.begin()),
                               std::make_move_iterator(shared.end()));
    return isolated;
}

// ---- pre-check -------------------------------------------------------------------------------------

bool replaysPositionalBlock(const Definition& definition, std::uint32_t layout_mode) {
    constexpr std::uint32_t replayMode = 2;
    return layout_mode == replayMode && !definition.transistors.empty() && definition.instances.empty() &&
           !definition.layout.wires.empty() && everyTransistorPlaced(definition);
}

std::vector<std::string> checkNetlistImport(const Netlist& netlist, const NetlistImportOptions& options) {
    if (options.flatten_subcircuits) {
        // The flattening's own messages are reported by the import when it flattens again; a refusal,
        // though, leaves nothing to import.
        std::string refusal = flatteningRefusal(netlist);
        if (!refusal.empty()) return {refusal};
        std::vector<std::string> ignored;
        Netlist flat = flattenUnchecked(netlist, options.rails, ignored);
        return checkDefinition(flat.top, options.rails, "", options.allow_unstructured, options.layout_mode);
    }
    std::vector<std::string> problems;
    for (const NamedDefinition& cell : netlist.definitions) {
        std::vector<std::string> lines = checkDefinition(cell.body, options.rails, cell.name,
                                                         options.allow_unstructured, options.layout_mode);
        problems.insert(problems.end(), lines.begin(), lines.end());
    }
    std::vector<std::string> top =
        checkDefinition(netlist.top, options.rails, "", options.allow_unstructured, options.layout_mode);
    problems.insert(problems.end(), top.begin(), top.end());
    return problems;
}

std::vector<std::string> checkDefinition(const Definition& definition, const RailNames& rails,
                                         const std::string& name, bool allow_unstructured,
                                         std::uint32_t layout_mode) {
    if (replaysPositionalBlock(definition, layout_mode)) return {};
    morl::netlist::NetworkOptions options;
    options.gnd = rails.gnd;
    options.vcc = rails.vcc;
    options.includeIgnored = false;
    const Netlist isolated = analysisNetlist(definition, rails);
    std::vector<std::string> problems =
        reportNonSeriesParallel(morl::netlist::analyzeGates(isolated.top, options), allow_unstructured);
    explainPlacedWithoutWires(definition, layout_mode, problems);
    if (!name.empty())
        for (std::string& line : problems) line = "in '" + name + "': " + line;
    return problems;
}

std::vector<std::string> reportNonSeriesParallel(const std::vector<GateNetworks>& networks,
                                                 bool allow_unstructured) {
    std::vector<std::string> lines;
    if (allow_unstructured) return lines;
    auto report = [&](const char* side, const GateNetworks& g, const PullNetwork& part) {
        lines.push_back(std::string("the ") + side + " network of '" + g.output +
                        "' is not series-parallel (" + std::to_string(part.transistors.size()) +
                        " transistors)");
    };
    for (const GateNetworks& g : networks) {
        if (g.hasPullUp && !g.pullUp.seriesParallel) report("pull-up", g, g.pullUp);
        if (g.hasPullDown && !g.pullDown.seriesParallel) report("pull-down", g, g.pullDown);
    }
    return lines;
}

void explainPlacedWithoutWires(const Definition& definition, std::uint32_t layout_mode,
                               std::vector<std::string>& problems) {
    const morl::netlist::Layout& layout = definition.layout;
    if (problems.empty() || layout_mode == 0 || layout.placements.empty() || !layout.wires.empty() ||
        !everyTransistorPlaced(definition))
        return;
    problems = {
        "the file places every device but carries no '.wire' lines, and routing between given positions "
        "is not implemented; export it again with wires, or import with layout disabled"};
}

// ---- parts a gate stack cannot draw ------------------------------------------------------------------

bool endsOnOwnRail(const Definition& definition, const PullNetwork& part, const RailNames& rails) {
    return endsOnOwnRail(morl::netlist::boundaryNets(definition), part, rails);
}

bool endsOnOwnRail(const std::unordered_set<std::string_view>& boundary, const PullNetwork& part,
                   const RailNames& rails) {
    if (part.output.empty()) return false;
    const morl::netlist::ChannelGroup group{part.transistors, part.nets};
    std::vector<std::string> ends{part.output, morl::netlist::canonicalNetName(part.rail, rails)};
    std::sort(ends.begin(), ends.end());
    // The output is an end even when it drives nothing (a spare gate), as the analysis takes it.
    std::vector<std::string> terminals = morl::netlist::networkTerminals(boundary, group, rails);
    if (!std::binary_search(terminals.begin(), terminals.end(), part.output))
        terminals.insert(std::lower_bound(terminals.begin(), terminals.end(), part.output), part.output);
    return terminals == ends;
}

std::string offRailWarning(const Definition& definition, const PullNetwork& part, const RailNames& rails) {
    return offRailWarning(morl::netlist::boundaryNets(definition), part, rails, {});
}

std::string drivenNet(const std::unordered_set<std::string_view>& boundary,
                      const std::set<std::string>& inputs, const PullNetwork& part, const RailNames& rails) {
    // The analysis names a part by its first terminal, which may well be an input it is driven from.
    if (!inputs.count(part.output)) return part.output;
    const std::string* fallback = nullptr;
    for (const std::string& net : part.nets) {
        if (rails.isRail(net) || inputs.count(net)) continue;
        if (boundary.count(net)) return net;
        if (!fallback) fallback = &net;
    }
    return fallback ? *fallback : part.output;
}

std::string offRailWarning(const std::unordered_set<std::string_view>& boundary, const PullNetwork& part,
                           const RailNames& rails, const std::string& output) {
    const bool up = part.side == 1;
    const morl::netlist::ChannelGroup group{part.transistors, part.nets};
    return std::string("the ") + (up ? "pull-up" : "pull-down") + " network of '" +
           (output.empty() ? part.output : output) + "' does not end on the " +
           (up ? "supply rail" : "ground rail") + " (it joins " +
           quotedList(morl::netlist::networkTerminals(boundary, group, rails)) + "); drawn unstructured";
}

} // namespace editor
