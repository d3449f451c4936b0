// Flattening, isolation and the pre-check of a netlist import.
#include "editor/netlist_import_prepare.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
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

// One definition being expanded: the prefix of the names it brings in, the nets its ports stand for,
// the cell it is the body of (noCell for none), the next instance to expand, and its place in the order
// the frames are entered.
struct ExpansionFrame {
    const Definition* definition;
    std::string prefix;
    std::map<std::string, std::string> netMap;
    std::size_t cell;
    std::size_t next = 0;
    std::size_t serial = 0;
};

// Expands cells depth first on an explicit stack, as the flattening does: an instance of an undefined
// cell, with the wrong number of nets, or of a cell already being expanded around it is skipped, with a
// message when `messages` is given. `bind(parent, instance, ports, child)` fills the child's netMap;
// `enter(frame)` sees every frame once, `top` first.
template <class Bind, class Enter>
void expandCells(const Netlist& netlist, const CellIndex& cells, ExpansionFrame top, Bind&& bind,
                 Enter&& enter, std::vector<std::string>* messages) {
    std::vector<char> inChain(netlist.definitions.size(), 0);
    std::size_t serial = 0;
    top.serial = serial++;
    std::vector<ExpansionFrame> stack;
    stack.push_back(std::move(top));
    if (stack.back().cell != noCell) inChain[stack.back().cell] = 1;
    enter(stack.back());
    while (!stack.empty()) {
        ExpansionFrame& f = stack.back();
        if (f.next >= f.definition->instances.size()) {
            if (f.cell != noCell) inChain[f.cell] = 0;
            stack.pop_back();
            continue;
        }
        const morl::netlist::Instance& instance = f.definition->instances[f.next++];
        std::size_t c = cells.find(instance.definition);
        if (c == noCell) {
            if (messages)
                messages->push_back("instance '" + instance.name + "' places '" + instance.definition +
                                    "', which is not defined");
            continue;
        }
        const Definition& body = netlist.definitions[c].body;
        const std::vector<std::string> ports = body.ports();
        if (instance.nets.size() != ports.size()) {
            if (messages)
                messages->push_back("instance '" + instance.name + "' binds " +
                                    std::to_string(instance.nets.size()) + " net(s) to a definition with " +
                                    std::to_string(ports.size()) + " port(s), and is skipped");
            continue;
        }
        if (inChain[c]) {
            if (messages)
                messages->push_back("instance '" + instance.name + "' places '" + instance.definition +
                                    "', which is already being flattened around it, and is skipped");
            continue;
        }
        ExpansionFrame child{&body, f.prefix + instance.name + "/", {}, c, 0, serial++};
        bind(f, instance, ports, child);
        inChain[c] = 1;
        stack.push_back(std::move(child));
        enter(stack.back());
    }
}

// Whether composing prefix + name could give two nets, or two devices, of an expansion one name: only
// when a name holds a '/' or a definition names two instances alike. Otherwise a composed name spells
// out one path of instances and one name at its end.
bool flatNamesMayCollide(const Netlist& netlist, const Definition& definition) {
    const auto slashed = [](const std::string& name) { return name.find('/') != std::string::npos; };
    const auto mayCollide = [&](const Definition& d) {
        for (const auto* list : {&d.inputs, &d.outputs, &d.io})
            if (std::any_of(list->begin(), list->end(), slashed)) return true;
        for (const morl::netlist::Transistor& t : d.transistors)
            if (slashed(t.name) || slashed(t.gate) || slashed(t.c1) || slashed(t.c2)) return true;
        for (const auto& [net, pull] : d.pulls)
            if (slashed(net)) return true;
        std::unordered_set<std::string_view> instances;
        for (const morl::netlist::Instance& instance : d.instances) {
            if (slashed(instance.name) || !instances.insert(instance.name).second) return true;
            if (std::any_of(instance.nets.begin(), instance.nets.end(), slashed)) return true;
        }
        return false;
    };
    if (mayCollide(definition)) return true;
    return std::any_of(netlist.definitions.begin(), netlist.definitions.end(),
                       [&](const NamedDefinition& cell) { return mayCollide(cell.body); });
}

// The flattened names of an expansion where composing prefix + name gives two nets, or two devices, one
// name. Every name is claimed in the order the flattening meets it (each frame before those inside it;
// in a frame its ports, transistors, pulls and instance nets), the first claimant keeps it, and a later
// one takes that name with the smallest suffix "_2", "_3"... that no other name is composed to and none
// took before. Names that collide with nothing are composed as usual.
class FlatNames {
public:
    FlatNames(const Netlist& netlist, const CellIndex& cells, const Definition& definition,
              const std::string& prefix, const std::map<std::string, std::string>& netMap,
              const RailNames& rails) {
        Claims nets;
        Claims devices;
        const auto enter = [&](const ExpansionFrame& f) {
            const Definition& d = *f.definition;
            std::unordered_set<std::string_view> seen;
            const auto net = [&](const std::string& name) {
                if (!rails.isRail(name) && !f.netMap.count(name) && seen.insert(name).second)
                    nets.claim(f, name);
            };
            for (const auto* list : {&d.inputs, &d.outputs, &d.io})
                for (const std::string& port : *list) net(port);
            for (const morl::netlist::Transistor& t : d.transistors) {
                net(t.gate);
                net(t.c1);
                net(t.c2);
            }
            for (const auto& [name, pull] : d.pulls) net(name);
            for (const morl::netlist::Instance& instance : d.instances)
                for (const std::string& name : instance.nets) net(name);
            std::unordered_set<std::string_view> seenDevices;
            for (const morl::netlist::Transistor& t : d.transistors)
                if (seenDevices.insert(t.name).second) devices.claim(f, t.name);
        };
        // Only which names are ports matters here, not the nets bound to them.
        const auto bind = [&](const ExpansionFrame&, const morl::netlist::Instance&,
                              const std::vector<std::string>& ports, ExpansionFrame& child) {
            for (const std::string& port : ports)
                if (!rails.isRail(port)) child.netMap.try_emplace(port);
        };
        expandCells(netlist, cells, {&definition, prefix, netMap, cells.owning(definition)}, bind, enter,
                    nullptr);
        netNames_ = nets.renames();
        deviceNames_ = devices.renames();
    }

    std::string net(const ExpansionFrame& f, const std::string& name) const {
        return lookUp(netNames_, f, name);
    }
    std::string device(const ExpansionFrame& f, const std::string& name) const {
        return lookUp(deviceNames_, f, name);
    }

private:
    // Per frame (by serial): the local names given another name than prefix + name.
    using Renames = std::unordered_map<std::size_t, std::unordered_map<std::string, std::string>>;

    class Claims {
    public:
        void claim(const ExpansionFrame& f, const std::string& name) {
            std::string composed = f.prefix + name;
            const auto [first, added] = claimant_.try_emplace(composed, f.serial);
            if (!added && first->second != f.serial) later_.push_back({f.serial, name, std::move(composed)});
        }
        Renames renames() const {
            Renames out;
            std::unordered_set<std::string> taken;
            std::unordered_map<std::string_view, std::size_t> nextSuffix;
            for (const Later& l : later_) {
                std::size_t& k = nextSuffix.try_emplace(l.composed, 2).first->second;
                std::string name = l.composed + "_" + std::to_string(k++);
                while (claimant_.count(name) || taken.count(name))
                    name = l.composed + "_" + std::to_string(k++);
                taken.insert(name);
                out[l.serial].emplace(l.name, std::move(name));
            }
            return out;
        }

    private:
        struct Later {
            std::size_t serial;
            std::string name;
            std::string composed;
        };
        std::unordered_map<std::string, std::size_t> claimant_; // composed name to the first frame's serial
        std::vector<Later> later_;
    };

    static std::string lookUp(const Renames& renames, const ExpansionFrame& f, const std::string& name) {
        if (const auto frame = renames.find(f.serial); frame != renames.end())
            if (const auto to = frame->second.find(name); to != frame->second.end()) return to->second;
        return f.prefix + name;
    }

    Renames netNames_;
    Renames deviceNames_;
};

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

    void apply(Definition& into, PortNets* portNets, std::vector<std::string>& messages) const {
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
        // The ports keep their names; the caller learns which net each joined one lies on.
        if (portNets)
            for (const auto* list : {&into.inputs, &into.outputs, &into.io})
                for (const std::string& port : *list)
                    if (const auto found = renamed.find(port); found != renamed.end())
                        portNets->emplace(port, found->second);
        // Joined nets keep every pull they had; a net that became a rail has none.
        std::map<std::string, morl::netlist::Pull> pulls;
        for (const auto& [net, pull] : into.pulls) {
            std::string to = net;
            rename(to);
            if (to != net && rails_.isRail(to)) {
                if (pull.any()) messages.push_back(railPullWarning(net, to));
                continue;
            }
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

Netlist flattenUnchecked(const Netlist& netlist, const RailNames& rails, std::vector<std::string>& messages,
                         PortNets* portNets = nullptr) {
    Netlist flat;
    flat.circuitName = netlist.circuitName;
    flat.top.inputs = netlist.top.inputs;
    flat.top.outputs = netlist.top.outputs;
    flat.top.io = netlist.top.io;
    flattenDefinition(netlist, netlist.top, "", {}, rails, flat.top, messages, portNets);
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

// What a definition's ports join, as an instance sees it: per port position, the class of the nets
// its positions are one net with, and per class the rail it is (railGnd, railVcc or 0).
struct PortClasses {
    std::vector<std::uint32_t> classOf;
    std::vector<std::uint8_t> railOf;
};

constexpr std::uint8_t railGnd = 1;
constexpr std::uint8_t railVcc = 2;

// The nets of one definition joined through its instances' ports, the rails kept apart: a join that
// would make them one is reported instead of made.
class PortJoins {
public:
    explicit PortJoins(const RailNames& rails) : rails_(rails), parent_{0, 1}, rail_{railGnd, railVcc} {}

    std::uint32_t node(const std::string& name) {
        if (rails_.isRail(name)) return rails_.isVcc(name) ? 1 : 0;
        const auto [at, added] = id_.try_emplace(name, static_cast<std::uint32_t>(parent_.size()));
        if (added) {
            parent_.push_back(at->second);
            rail_.push_back(0);
        }
        return at->second;
    }
    std::uint32_t root(std::uint32_t a) {
        while (parent_[a] != a) a = parent_[a] = parent_[parent_[a]];
        return a;
    }
    // Joins the nodes unless that joins both rails; false then, and nothing is joined.
    bool join(const std::vector<std::uint32_t>& nodes) {
        std::uint8_t rails = 0;
        for (const std::uint32_t n : nodes) rails |= rail_[root(n)];
        if (rails == (railGnd | railVcc)) return false;
        const std::uint32_t b = root(nodes.front());
        for (const std::uint32_t n : nodes) {
            const std::uint32_t a = root(n);
            if (a == b) continue;
            parent_[a] = b;
            rail_[b] |= rail_[a];
        }
        return true;
    }
    std::uint8_t railOf(std::uint32_t n) { return rail_[root(n)]; }

private:
    const RailNames& rails_;
    std::unordered_map<std::string, std::uint32_t> id_;
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint8_t> rail_;
};

// The port classes of `d`, given those of the cells its instances place (null where the instance is
// left out), with a line for each instance that would join the rails.
PortClasses portClasses(const Definition& d, const CellIndex& cells,
                        const std::vector<const PortClasses*>& placed, const RailNames& rails,
                        const Netlist& netlist, std::vector<std::string>& lines) {
    PortJoins joins(rails);
    for (std::size_t i = 0; i < d.instances.size(); ++i) {
        const PortClasses* inner = placed[i];
        if (!inner) continue;
        const morl::netlist::Instance& instance = d.instances[i];
        const std::vector<std::string> ports =
            netlist.definitions[cells.find(instance.definition)].body.ports();
        std::map<std::uint32_t, std::vector<std::uint32_t>> members; // by class of the cell
        for (std::size_t k = 0; k < ports.size(); ++k)
            members[inner->classOf[k]].push_back(joins.node(instance.nets[k]));
        for (auto& [cls, nodes] : members) {
            if (inner->railOf[cls] != 0) nodes.push_back(inner->railOf[cls] == railVcc ? 1 : 0);
            if (joins.join(nodes)) continue;
            std::vector<std::string> named;
            for (std::size_t k = 0; k < ports.size(); ++k)
                if (inner->classOf[k] == cls &&
                    std::find(named.begin(), named.end(), ports[k]) == named.end())
                    named.push_back(ports[k]);
            lines.push_back("instance '" + instance.name + "' joins the rails '" + rails.gnd + "' and '" +
                            rails.vcc + "' at " + (named.size() == 1 ? "port " : "ports ") +
                            quotedList(named) + " of '" + instance.definition + "'");
        }
    }
    PortClasses out;
    std::map<std::uint32_t, std::uint32_t> classOfRoot;
    for (const auto* list : {&d.inputs, &d.outputs, &d.io}) {
        for (const std::string& port : *list) {
            const std::uint32_t r = joins.root(joins.node(port));
            const auto [at, added] =
                classOfRoot.try_emplace(r, static_cast<std::uint32_t>(out.railOf.size()));
            if (added) out.railOf.push_back(joins.railOf(r));
            out.classOf.push_back(at->second);
        }
    }
    return out;
}

} // namespace

// ---- flattening ------------------------------------------------------------------------------------

std::string flatteningRefusal(const Netlist& netlist) {
    return countFlattening(netlist);
}

Netlist flattenNetlist(const Netlist& netlist, const RailNames& rails, std::vector<std::string>& messages,
                       PortNets* portNets) {
    std::string refusal = flatteningRefusal(netlist);
    if (!refusal.empty()) {
        messages.push_back(std::move(refusal));
        Netlist empty;
        empty.circuitName = netlist.circuitName;
        return empty;
    }
    return flattenUnchecked(netlist, rails, messages, portNets);
}

void flattenDefinition(const Netlist& netlist, const Definition& definition, const std::string& prefix,
                       const std::map<std::string, std::string>& netMap, const RailNames& rails,
                       Definition& into, std::vector<std::string>& messages, PortNets* portNets) {
    const CellIndex cells(netlist);
    std::optional<FlatNames> names;
    if (flatNamesMayCollide(netlist, definition))
        names.emplace(netlist, cells, definition, prefix, netMap, rails);
    auto resolve = [&](const ExpansionFrame& f, const std::string& name) -> std::string {
        if (rails.isRail(name)) return name;
        auto it = f.netMap.find(name);
        if (it != f.netMap.end()) return it->second;
        if (names) return names->net(f, name);
        return f.prefix + name;
    };
    auto enter = [&](const ExpansionFrame& f) {
        for (const morl::netlist::Transistor& t : f.definition->transistors) {
            morl::netlist::Transistor copy = t;
            copy.name = names ? names->device(f, t.name) : f.prefix + t.name;
            copy.gate = resolve(f, t.gate);
            copy.c1 = resolve(f, t.c1);
            copy.c2 = resolve(f, t.c2);
            into.transistors.push_back(std::move(copy));
        }
        // A net pulled at several levels keeps every pull.
        for (const auto& [net, pull] : f.definition->pulls) {
            morl::netlist::Pull& held = into.pulls[resolve(f, net)];
            held.pullup = held.pullup || pull.pullup;
            held.pulldown = held.pulldown || pull.pulldown;
        }
    };

    NetJoins joins(rails);
    // A port is one net of the cell however often the cell lists it, and a port named like a rail is
    // that rail: the nets bound at its positions are one net.
    auto bind = [&](const ExpansionFrame& f, const morl::netlist::Instance& instance,
                    const std::vector<std::string>& ports, ExpansionFrame& child) {
        for (std::size_t k = 0; k < ports.size(); ++k) {
            std::string net = resolve(f, instance.nets[k]);
            if (rails.isRail(ports[k])) {
                joins.add(ports[k], net);
                continue;
            }
            const auto [bound, added] = child.netMap.try_emplace(ports[k], net);
            if (!added) joins.add(bound->second, net);
        }
    };
    expandCells(netlist, cells, {&definition, prefix, netMap, cells.owning(definition)}, bind, enter,
                &messages);
    joins.apply(into, portNets, messages);
}

void renamePortsToNets(Definition& definition, const PortNets& portNets) {
    for (auto* list : {&definition.inputs, &definition.outputs, &definition.io})
        for (std::string& port : *list)
            if (const auto found = portNets.find(port); found != portNets.end()) port = found->second;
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

std::string railPullWarning(const std::string& net, const std::string& rail) {
    return "'.node " + net + "' pulls a net that a cell's ports join to the rail '" + rail +
           "', and is ignored";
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

std::vector<std::string> railJoins(const Netlist& netlist, const RailNames& rails) {
    // Only instances join nets: a flat netlist has nothing to look at.
    const auto placesCells = [](const Definition& d) { return !d.instances.empty(); };
    if (!placesCells(netlist.top) &&
        std::none_of(netlist.definitions.begin(), netlist.definitions.end(),
                     [&](const NamedDefinition& cell) { return placesCells(cell.body); }))
        return {};
    const CellIndex cells(netlist);
    const std::size_t n = netlist.definitions.size();
    std::vector<std::optional<PortClasses>> classes(n);
    std::vector<std::vector<std::string>> lines(n + 1);
    std::vector<char> inProgress(n, 0);
    // Cells below first, on an explicit stack: a chain of cells may be as long as the file. An instance
    // of a cell still in progress (a cycle, which nothing expands) is left out.
    const auto summarize = [&](std::size_t index, const Definition& d) {
        std::vector<const PortClasses*> placed;
        for (const morl::netlist::Instance& instance : d.instances) {
            const std::size_t c = cells.target(instance);
            placed.push_back(c != noCell && classes[c] ? &*classes[c] : nullptr);
        }
        return portClasses(d, cells, placed, rails, netlist, lines[index]);
    };
    struct Frame {
        std::size_t cell;
        std::size_t next;
    };
    for (std::size_t start = 0; start <= n; ++start) {
        if (start < n && (classes[start] || inProgress[start])) continue;
        std::vector<Frame> stack{{start, 0}};
        if (start < n) inProgress[start] = 1;
        while (!stack.empty()) {
            Frame& f = stack.back();
            const Definition& d = f.cell == n ? netlist.top : netlist.definitions[f.cell].body;
            if (f.next < d.instances.size()) {
                const std::size_t c = cells.target(d.instances[f.next++]);
                if (c == noCell || classes[c] || inProgress[c]) continue;
                inProgress[c] = 1;
                stack.push_back({c, 0});
                continue;
            }
            if (f.cell < n) {
                classes[f.cell] = summarize(f.cell, d);
                inProgress[f.cell] = 0;
            } else {
                summarize(n, d);
            }
            stack.pop_back();
        }
    }
    std::vector<std::string> all;
    for (std::size_t i = 0; i < n; ++i)
        for (const std::string& line : lines[i])
            all.push_back("in '" + netlist.definitions[i].name + "': " + line);
    all.insert(all.end(), lines[n].begin(), lines[n].end());
    return all;
}

std::vector<std::string> checkNetlistImport(const Netlist& netlist, const NetlistImportOptions& options) {
    // Rails that a port joins are refused alike with and without flattening, named by the hierarchy.
    std::vector<std::string> problems = railJoins(netlist, options.rails);
    if (options.flatten_subcircuits) {
        // The flattening's own messages are reported by the import when it flattens again; a refusal,
        // though, leaves nothing to import.
        std::string refusal = flatteningRefusal(netlist);
        if (!refusal.empty()) {
            problems.push_back(std::move(refusal));
            return problems;
        }
        std::vector<std::string> ignored;
        PortNets portNets;
        Netlist flat = flattenUnchecked(netlist, options.rails, ignored, &portNets);
        renamePortsToNets(flat.top, portNets);
        std::vector<std::string> top =
            checkDefinition(flat.top, options.rails, "", options.allow_unstructured, options.layout_mode);
        problems.insert(problems.end(), top.begin(), top.end());
        return problems;
    }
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
