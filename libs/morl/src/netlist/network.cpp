// Channel-connected groups, terminals and gate networks of a definition.
#include "morl/netlist/network.h"

#include "network_internal.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <unordered_set>

namespace morl::netlist {

namespace detail {

NetTable::NetTable(const Definition& definition, const RailNames& rails) : rails_(rails) {
    const std::vector<Transistor>& all = definition.transistors;
    const std::size_t channelAndGate = 3 * all.size();
    const std::size_t inputsEnd = channelAndGate + definition.inputs.size();
    const std::size_t outputsEnd = inputsEnd + definition.outputs.size();
    const std::size_t total = outputsEnd + definition.io.size();
    // A chip has about one net per transistor.
    const std::size_t expected = all.size() + total - channelAndGate + 8;
    slots_.assign(std::bit_ceil(2 * expected), 0);
    recent_.assign(recentSize, 0);
    spans_.reserve(expected);
    netFlags_.reserve(expected);
    text_.reserve(8 * expected);
    ends_.resize(2 * all.size());
    transistorFlags_.resize(all.size());
    outputs_.reserve(definition.outputs.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        transistorFlags_[i] = static_cast<std::uint8_t>((all[i].isP() ? pTransistor : 0) |
                                                        (all[i].ignore ? ignoredTransistor : 0));

    // The k-th name of the definition: c1, c2 and gate of each transistor, then inputs, outputs and io
    // (a driver of an io net drives it for the world outside, as one of an output does).
    auto lookupAt = [&](std::size_t k) {
        if (k < channelAndGate) {
            const Transistor& t = all[k / 3];
            if (k % 3 == 2) return prepare(t.gate, boundaryNet);
            return prepare(k % 3 == 0 ? t.c1 : t.c2, 0);
        }
        if (k < inputsEnd) return prepare(definition.inputs[k - channelAndGate], boundaryNet);
        if (k < outputsEnd) return prepare(definition.outputs[k - inputsEnd], boundaryNet);
        return prepare(definition.io[k - outputsEnd], boundaryNet);
    };
    // Names are prepared a few ahead of their lookup, so that the random accesses of names met for the
    // first time overlap instead of waiting one after the other.
    constexpr std::size_t ahead = 16;
    Lookup queue[ahead];
    for (std::size_t k = 0; k < std::min(ahead, total); ++k) queue[k] = lookupAt(k);
    for (std::size_t k = 0; k < total; ++k) {
        const Lookup lookup = queue[k % ahead];
        if (k + ahead < total) queue[k % ahead] = lookupAt(k + ahead);
        const std::uint32_t net = intern(lookup);
        if (k < channelAndGate) {
            if (k % 3 != 2) ends_[2 * (k / 3) + k % 3] = net;
        } else if (k >= inputsEnd && k < outputsEnd) {
            outputs_.push_back(net);
        }
    }
}

NetTable::Lookup NetTable::prepare(std::string_view name, std::uint8_t flags) const {
    if (equalsIgnoreCase(name, rails_.gnd)) {
        name = rails_.gnd;
        flags |= railNet;
    } else if (equalsIgnoreCase(name, rails_.vcc)) {
        name = rails_.vcc;
        flags |= railNet;
    }
    const std::uint64_t hash = std::hash<std::string_view>{}(name);
    const std::uint64_t recent = recent_[hash & (recentSize - 1)];
    if (static_cast<std::uint32_t>(recent >> 32) != static_cast<std::uint32_t>(hash >> 32))
        __builtin_prefetch(&slots_[(hash >> 32) & (slots_.size() - 1)]);
    return {name, hash, flags};
}

std::uint32_t NetTable::intern(const Lookup& lookup) {
    const std::string_view name = lookup.name;
    const auto tag = static_cast<std::uint32_t>(lookup.hash >> 32);
    std::uint64_t& recent = recent_[lookup.hash & (recentSize - 1)];
    if (recent != 0 && static_cast<std::uint32_t>(recent >> 32) == tag) {
        const auto net = static_cast<std::uint32_t>(recent) - 1;
        if (this->name(net) == name) {
            netFlags_[net] |= lookup.flags;
            return net;
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = tag & mask;
    for (;; at = (at + 1) & mask) {
        const std::uint64_t slot = slots_[at];
        if (slot == 0) break;
        const auto net = static_cast<std::uint32_t>(slot) - 1;
        if (static_cast<std::uint32_t>(slot >> 32) == tag && this->name(net) == name) {
            netFlags_[net] |= lookup.flags;
            recent = slot;
            return net;
        }
    }
    const auto net = static_cast<std::uint32_t>(spans_.size());
    slots_[at] = (static_cast<std::uint64_t>(tag) << 32) | (net + 1);
    recent = slots_[at];
    spans_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())});
    text_ += name;
    netFlags_.push_back(lookup.flags);
    if (2 * spans_.size() > slots_.size()) grow();
    return net;
}

void NetTable::grow() {
    std::vector<std::uint64_t> old(2 * slots_.size(), 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t slot : old) {
        if (slot == 0) continue;
        std::size_t i = static_cast<std::uint32_t>(slot >> 32) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

FlatGroups flatGroups(const NetTable& nets, bool pType, bool includeIgnored) {
    auto selected = [&](std::size_t t) {
        return (!nets.ignored(t) || includeIgnored) && nets.pType(t) == pType && !nets.empty(nets.c1(t)) &&
               !nets.empty(nets.c2(t));
    };

    // Disjoint sets over the net numbers with path halving; rails join nothing.
    std::vector<std::uint32_t> parent(nets.size());
    for (std::uint32_t n = 0; n < nets.size(); ++n) parent[n] = n;
    auto find = [&](std::uint32_t x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    };
    std::vector<std::uint32_t> taken;
    for (std::size_t i = 0; i < nets.transistors(); ++i) {
        if (!selected(i)) continue;
        taken.push_back(static_cast<std::uint32_t>(i));
        std::uint32_t a = nets.c1(i);
        std::uint32_t b = nets.c2(i);
        if (nets.rail(a) || nets.rail(b)) continue;
        a = find(a);
        b = find(b);
        // The larger root joins the smaller: any choice gives the same sets.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }

    // Walking in index order creates each group at its smallest transistor, which is the result's order.
    FlatGroups groups;
    std::vector<std::uint32_t> groupOfRoot(nets.size(), noIndex);
    std::vector<std::uint32_t> groupOf(taken.size());
    std::vector<std::uint32_t> counts;
    for (std::size_t k = 0; k < taken.size(); ++k) {
        std::uint32_t i = taken[k];
        std::uint32_t anchor = !nets.rail(nets.c1(i))   ? nets.c1(i)
                               : !nets.rail(nets.c2(i)) ? nets.c2(i)
                                                        : noIndex;
        std::uint32_t g;
        if (anchor == noIndex) {
            g = static_cast<std::uint32_t>(counts.size());
            counts.push_back(0);
        } else {
            std::uint32_t& slot = groupOfRoot[find(anchor)];
            if (slot == noIndex) {
                slot = static_cast<std::uint32_t>(counts.size());
                counts.push_back(0);
            }
            g = slot;
        }
        groupOf[k] = g;
        ++counts[g];
    }

    // Transistors by group, each list ascending; then each group's nets once, sorted by name.
    groups.transistorStart.resize(counts.size() + 1);
    groups.transistorStart[0] = 0;
    for (std::size_t g = 0; g < counts.size(); ++g)
        groups.transistorStart[g + 1] = groups.transistorStart[g] + counts[g];
    groups.transistors.resize(taken.size());
    for (std::size_t g = 0; g < counts.size(); ++g) counts[g] = groups.transistorStart[g];
    for (std::size_t k = 0; k < taken.size(); ++k) groups.transistors[counts[groupOf[k]]++] = taken[k];

    std::vector<std::uint32_t>& seen = groupOfRoot; // reused: the group + 1 that last listed a net
    std::fill(seen.begin(), seen.end(), 0);
    groups.netStart.resize(counts.size() + 1);
    groups.netStart[0] = 0;
    groups.nets.reserve(2 * taken.size());
    for (std::size_t g = 0; g < counts.size(); ++g) {
        const auto mark = static_cast<std::uint32_t>(g + 1);
        const std::size_t first = groups.nets.size();
        for (std::uint32_t k = groups.transistorStart[g]; k < groups.transistorStart[g + 1]; ++k) {
            for (std::uint32_t n : {nets.c1(groups.transistors[k]), nets.c2(groups.transistors[k])}) {
                if (seen[n] == mark) continue;
                seen[n] = mark;
                groups.nets.push_back(n);
            }
        }
        std::sort(groups.nets.begin() + static_cast<std::ptrdiff_t>(first), groups.nets.end(),
                  [&](std::uint32_t l, std::uint32_t r) { return nets.name(l) < nets.name(r); });
        groups.netStart[g + 1] = static_cast<std::uint32_t>(groups.nets.size());
    }
    return groups;
}

} // namespace detail

namespace {

using detail::noIndex;

std::vector<std::string> sortedUnique(std::vector<std::string_view> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return {names.begin(), names.end()};
}

// Gate nets of every transistor (ignored ones too), inputs and outputs, as written; views into the
// definition, which must outlive the set.
// The output net of a flat group: its first non-rail terminal, else its first non-rail net, else noIndex.
std::uint32_t outputOf(const detail::FlatGroups& groups, std::size_t g, const detail::NetTable& nets) {
    const std::uint32_t* begin = groups.nets.data() + groups.netStart[g];
    const std::uint32_t* end = groups.nets.data() + groups.netStart[g + 1];
    for (const std::uint32_t* n = begin; n != end; ++n)
        if (!nets.rail(*n) && nets.boundary(*n)) return *n;
    for (const std::uint32_t* n = begin; n != end; ++n)
        if (!nets.rail(*n)) return *n;
    return noIndex;
}

// The far end of a group that meets the rest of the circuit only at its rail (a gate whose output
// drives nothing): the first net by name that, with the rail, makes the group series-parallel; noIndex
// when none does. Each net is tried in turn (a reduction with the rail alone could merge across the
// far end), so only groups of up to danglingSearchNets nets are searched. `local` as for
// fillPullNetwork.
std::uint32_t danglingEnd(detail::Reduction& graph, const detail::NetTable& nets,
                          const detail::FlatGroups& groups, std::size_t g,
                          std::vector<std::uint32_t>& local) {
    const std::uint32_t netBegin = groups.netStart[g];
    const std::uint32_t netEnd = groups.netStart[g + 1];
    if (netEnd - netBegin > danglingSearchNets) return noIndex;
    std::uint32_t rails = 0;
    for (std::uint32_t k = netBegin; k < netEnd; ++k) {
        const std::uint32_t n = groups.nets[k];
        if (nets.boundary(n) && !nets.rail(n)) return noIndex;
        rails += nets.rail(n) ? 1 : 0;
    }
    if (rails != 1) return noIndex;
    for (std::uint32_t candidate = netBegin; candidate < netEnd; ++candidate) {
        if (nets.rail(groups.nets[candidate])) continue;
        graph.reset(groups.transistorStart[g + 1] - groups.transistorStart[g]);
        std::uint32_t rail = noIndex;
        for (std::uint32_t k = netBegin; k < netEnd; ++k) {
            const std::uint32_t n = groups.nets[k];
            local[n] = graph.addNet(nets.rail(n) || k == candidate);
            if (nets.rail(n)) rail = local[n];
        }
        for (std::uint32_t k = groups.transistorStart[g]; k < groups.transistorStart[g + 1]; ++k) {
            const std::uint32_t t = groups.transistors[k];
            graph.addEdge(local[nets.c1(t)], local[nets.c2(t)], graph.addLeaf(t));
        }
        graph.reduce();
        std::uint32_t node, a, b;
        const std::uint32_t end = local[groups.nets[candidate]];
        if (graph.lastEdge(node, a, b) && std::min(a, b) == std::min(rail, end) &&
            std::max(a, b) == std::max(rail, end))
            return groups.nets[candidate];
    }
    return noIndex;
}

// buildPullNetwork of a flat group, into `network`. `local` maps net numbers to the group's own and is
// only written at the group's nets. The output net is a terminal also where nothing but the rail is one.
void fillPullNetwork(detail::Reduction& graph, const detail::NetTable& nets, const detail::FlatGroups& groups,
                     std::size_t g, std::uint32_t output, std::vector<std::uint32_t>& local,
                     PullNetwork& network) {
    const std::uint32_t netBegin = groups.netStart[g];
    const std::uint32_t netEnd = groups.netStart[g + 1];
    const std::uint32_t transistorBegin = groups.transistorStart[g];
    const std::uint32_t transistorEnd = groups.transistorStart[g + 1];

    // The group's nets are numbered in name order, so the two terminals' numbers are in name order too.
    graph.reset(transistorEnd - transistorBegin);
    std::uint32_t terminals = 0;
    for (std::uint32_t k = netBegin; k < netEnd; ++k)
        terminals += nets.rail(groups.nets[k]) || nets.boundary(groups.nets[k]) ? 1 : 0;
    const bool outputEnd = terminals == 1;
    terminals = 0;
    std::uint32_t ends[2] = {noIndex, noIndex};
    network.nets.reserve(netEnd - netBegin);
    for (std::uint32_t k = netBegin; k < netEnd; ++k) {
        const std::uint32_t n = groups.nets[k];
        const bool terminal = nets.rail(n) || nets.boundary(n) || (outputEnd && n == output);
        local[n] = graph.addNet(terminal);
        if (terminal && terminals < 2) ends[terminals] = local[n];
        terminals += terminal ? 1 : 0;
        network.nets.emplace_back(nets.name(n));
    }
    network.transistors.reserve(transistorEnd - transistorBegin);
    for (std::uint32_t k = transistorBegin; k < transistorEnd; ++k) {
        const std::uint32_t t = groups.transistors[k];
        network.transistors.push_back(t);
        graph.addEdge(local[nets.c1(t)], local[nets.c2(t)], graph.addLeaf(t));
    }
    graph.reduce();
    std::uint32_t node, a, b;
    if (terminals == 2 && graph.lastEdge(node, a, b) && std::min(a, b) == ends[0] &&
        std::max(a, b) == ends[1]) {
        network.root = graph.copyTree(node, network.nodes);
        network.seriesParallel = true;
    }
}

} // namespace

std::string canonicalNetName(std::string_view name, const RailNames& rails) {
    return std::string(detail::canonicalView(name, rails));
}

std::vector<ChannelGroup> partitionChannelGroups(const Definition& definition, int polarity,
                                                 const NetworkOptions& options) {
    const detail::NetTable nets(definition, options);
    const detail::FlatGroups flat = detail::flatGroups(nets, polarity == 1, options.includeIgnored);
    std::vector<ChannelGroup> groups(flat.size());
    for (std::size_t g = 0; g < flat.size(); ++g) {
        groups[g].transistors.assign(flat.transistors.begin() + flat.transistorStart[g],
                                     flat.transistors.begin() + flat.transistorStart[g + 1]);
        groups[g].nets.reserve(flat.netStart[g + 1] - flat.netStart[g]);
        for (std::uint32_t k = flat.netStart[g]; k < flat.netStart[g + 1]; ++k)
            groups[g].nets.emplace_back(nets.name(flat.nets[k]));
    }
    return groups;
}

std::unordered_set<std::string_view> boundaryNets(const Definition& definition) {
    std::unordered_set<std::string_view> boundary;
    for (const Transistor& t : definition.transistors) boundary.insert(t.gate);
    for (const std::string& n : definition.inputs) boundary.insert(n);
    for (const std::string& n : definition.outputs) boundary.insert(n);
    for (const std::string& n : definition.io) boundary.insert(n);
    return boundary;
}

std::vector<std::string> networkTerminals(const Definition& definition, const ChannelGroup& group,
                                          const RailNames& rails) {
    return networkTerminals(boundaryNets(definition), group, rails);
}

std::vector<std::string> networkTerminals(const std::unordered_set<std::string_view>& boundary,
                                          const ChannelGroup& group, const RailNames& rails) {
    std::vector<std::string_view> kept;
    for (const std::string& net : group.nets)
        if (rails.isRail(net) || boundary.count(net)) kept.push_back(detail::canonicalView(net, rails));
    return sortedUnique(std::move(kept));
}

SpResult analyzeSeriesParallel(const Definition& definition, const ChannelGroup& group,
                               const RailNames& rails) {
    return decomposeSeriesParallel(definition, group, networkTerminals(definition, group, rails), rails);
}

PullNetwork buildPullNetwork(const Definition& definition, const ChannelGroup& group, std::int32_t side,
                             const std::string& rail, const RailNames& rails) {
    PullNetwork network;
    network.side = side;
    network.rail = rail;
    SpResult sp = analyzeSeriesParallel(definition, group, rails);
    auto firstSignal = [&](const std::vector<std::string>& names) -> const std::string* {
        for (const std::string& n : names)
            if (!rails.isRail(n)) return &n;
        return nullptr;
    };
    const std::string* first = firstSignal(sp.terminals);
    std::string output = first ? *first : std::string();
    if (output.empty() && sp.terminals.size() == 1 && group.nets.size() <= danglingSearchNets) {
        // Met only at its rail: a gate whose output drives nothing has that output as its far end.
        for (const std::string& net : group.nets) {
            if (rails.isRail(net)) continue;
            SpResult candidate =
                decomposeSeriesParallel(definition, group, {sp.terminals.front(), net}, rails);
            if (!candidate.seriesParallel) continue;
            sp = std::move(candidate);
            output = net;
            break;
        }
    }
    if (output.empty()) {
        first = firstSignal(group.nets);
        if (first) output = *first;
        // The output is a terminal even when nothing else makes it one.
        if (first && sp.terminals.size() == 1)
            sp = decomposeSeriesParallel(definition, group, {sp.terminals.front(), output}, rails);
    }
    network.output = output;
    network.nodes = std::move(sp.nodes);
    network.root = sp.root;
    network.seriesParallel = sp.seriesParallel;
    network.transistors = group.transistors;
    network.nets = group.nets;
    return network;
}

std::vector<GateNetworks> analyzeGates(const Definition& definition, const NetworkOptions& options) {
    // Everything runs on net numbers and flat lists; the result is written once, in its final order.
    const detail::NetTable nets(definition, options);
    const detail::FlatGroups groups[2] = {detail::flatGroups(nets, true, options.includeIgnored),
                                          detail::flatGroups(nets, false, options.includeIgnored)};

    // Gates numbered as their outputs first appear, pull-ups before pull-downs.
    std::vector<std::uint32_t> gateOfNet(nets.size(), noIndex);
    std::vector<std::uint32_t> outputNet;
    std::vector<std::uint32_t> gateOfGroup[2];
    // Per group with a gate, its output net, in group order.
    std::vector<std::uint32_t> outputOfGroup[2];
    detail::Reduction scratch;
    std::vector<std::uint32_t> local(nets.size());
    for (int s = 0; s < 2; ++s) {
        gateOfGroup[s].assign(groups[s].size(), noIndex);
        outputOfGroup[s].assign(groups[s].size(), noIndex);
        for (std::size_t g = 0; g < groups[s].size(); ++g) {
            std::uint32_t out = outputOf(groups[s], g, nets);
            if (out == noIndex) continue;
            if (!nets.boundary(out)) {
                const std::uint32_t end = danglingEnd(scratch, nets, groups[s], g, local);
                if (end != noIndex) out = end;
            }
            outputOfGroup[s][g] = out;
            if (gateOfNet[out] == noIndex) {
                gateOfNet[out] = static_cast<std::uint32_t>(outputNet.size());
                outputNet.push_back(out);
            }
            gateOfGroup[s][g] = gateOfNet[out];
        }
    }

    // Listed outputs first, in their order, each once; then the rest by name.
    const std::size_t count = outputNet.size();
    std::vector<std::uint32_t> order;
    order.reserve(count);
    std::vector<char> placed(count, 0);
    for (std::uint32_t net : nets.outputs()) {
        if (gateOfNet[net] == noIndex || placed[gateOfNet[net]]) continue;
        placed[gateOfNet[net]] = 1;
        order.push_back(gateOfNet[net]);
    }
    const std::size_t listed = order.size();
    for (std::uint32_t i = 0; i < count; ++i)
        if (!placed[i]) order.push_back(i);
    std::sort(
        order.begin() + static_cast<std::ptrdiff_t>(listed), order.end(),
        [&](std::uint32_t l, std::uint32_t r) { return nets.name(outputNet[l]) < nets.name(outputNet[r]); });
    std::vector<std::uint32_t> position(count);
    for (std::size_t p = 0; p < count; ++p) position[order[p]] = static_cast<std::uint32_t>(p);

    std::vector<GateNetworks> gates(count);
    for (std::size_t p = 0; p < count; ++p) gates[p].output = nets.name(outputNet[order[p]]);
    detail::Reduction& graph = scratch;
    for (int s = 0; s < 2; ++s) {
        const std::int32_t side = s == 0 ? 1 : 0;
        for (std::size_t g = 0; g < groups[s].size(); ++g) {
            if (gateOfGroup[s][g] == noIndex) continue;
            GateNetworks& gate = gates[position[gateOfGroup[s][g]]];
            PullNetwork& network = side == 1 ? gate.pullUp : gate.pullDown;
            (side == 1 ? gate.hasPullUp : gate.hasPullDown) = true;
            network.side = side;
            network.rail = side == 1 ? options.vcc : options.gnd;
            network.output = gate.output;
            fillPullNetwork(graph, nets, groups[s], g, outputOfGroup[s][g], local, network);
        }
    }
    return gates;
}

} // namespace morl::netlist
