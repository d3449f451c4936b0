// Channel-connected groups, terminals and gate networks of a definition.
#include "morl/netlist/network.h"

#include "network_internal.h"

#include <algorithm>
#include <unordered_map>

namespace morl::netlist {

namespace {

// Disjoint sets over net numbers: path halving, union by rank, ties keep the first argument's root.
class NetSets {
public:
    std::uint32_t add() {
        auto id = static_cast<std::uint32_t>(parent_.size());
        parent_.push_back(id);
        rank_.push_back(0);
        return id;
    }

    std::uint32_t find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }

    void unite(std::uint32_t first, std::uint32_t second) {
        std::uint32_t a = find(first);
        std::uint32_t b = find(second);
        if (a == b) return;
        if (rank_[a] < rank_[b]) {
            parent_[a] = b;
        } else {
            parent_[b] = a;
            if (rank_[a] == rank_[b]) ++rank_[a];
        }
    }

    std::size_t size() const { return parent_.size(); }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> rank_;
};

bool selected(const Transistor& t, bool pType, const NetworkOptions& options) {
    return (!t.ignore || options.includeIgnored) && t.isP() == pType && !t.c1.empty() && !t.c2.empty();
}

std::vector<std::string> sortedUnique(std::vector<std::string_view> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return {names.begin(), names.end()};
}

// Takes the group's lists over; the caller's group is left empty.
PullNetwork pullNetworkOf(detail::Reduction& graph, const Definition& definition, ChannelGroup&& group,
                          std::int32_t side, const std::string& rail, const RailNames& rails,
                          const std::unordered_set<std::string_view>& boundary) {
    PullNetwork network;
    network.side = side;
    network.rail = rail;
    SpResult sp =
        detail::decompose(graph, definition, group, detail::terminalsOf(group, boundary, rails), rails);
    network.nodes = std::move(sp.nodes);
    network.root = sp.root;
    network.seriesParallel = sp.seriesParallel;
    auto firstSignal = [&](const std::vector<std::string>& names) -> const std::string* {
        for (const std::string& n : names)
            if (!rails.isRail(n)) return &n;
        return nullptr;
    };
    const std::string* output = firstSignal(sp.terminals);
    if (!output) output = firstSignal(group.nets);
    if (output) network.output = *output;
    network.transistors = std::move(group.transistors);
    network.nets = std::move(group.nets);
    return network;
}

} // namespace

std::string canonicalNetName(std::string_view name, const RailNames& rails) {
    return std::string(detail::canonicalView(name, rails));
}

std::vector<ChannelGroup> partitionChannelGroups(const Definition& definition, int polarity,
                                                 const NetworkOptions& options) {
    const bool pType = polarity == 1;
    const std::vector<Transistor>& all = definition.transistors;

    // The taken transistors with their rail ends, tested once.
    struct Taken {
        std::size_t index;
        bool rail1;
        bool rail2;
    };
    std::vector<Taken> taken;
    taken.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (selected(all[i], pType, options))
            taken.push_back({i, options.isRail(all[i].c1), options.isRail(all[i].c2)});

    // Number the non-rail channel nets and join the two ends of every transistor between two of them.
    std::unordered_map<std::string_view, std::uint32_t> netNumbers;
    netNumbers.reserve(taken.size());
    NetSets sets;
    auto number = [&](const std::string& net) {
        auto [it, added] = netNumbers.try_emplace(net, 0);
        if (added) it->second = sets.add();
        return it->second;
    };
    for (const Taken& t : taken) {
        const Transistor& tr = all[t.index];
        std::uint32_t n1 = t.rail1 ? 0 : number(tr.c1);
        std::uint32_t n2 = t.rail2 ? 0 : number(tr.c2);
        if (!t.rail1 && !t.rail2) sets.unite(n1, n2);
    }

    // Walking in index order creates each group at its smallest transistor, which is the result's order.
    constexpr std::uint32_t none = 0xffffffffu;
    std::vector<std::uint32_t> groupOfRoot(sets.size(), none);
    std::vector<ChannelGroup> groups;
    std::vector<std::vector<std::string_view>> groupNets;
    for (const Taken& t : taken) {
        const Transistor& tr = all[t.index];
        std::uint32_t g;
        const std::string* anchor = !t.rail1 ? &tr.c1 : !t.rail2 ? &tr.c2 : nullptr;
        if (anchor) {
            std::uint32_t root = sets.find(netNumbers.find(*anchor)->second);
            if (groupOfRoot[root] == none) {
                groupOfRoot[root] = static_cast<std::uint32_t>(groups.size());
                groups.emplace_back();
                groupNets.emplace_back();
            }
            g = groupOfRoot[root];
        } else {
            g = static_cast<std::uint32_t>(groups.size());
            groups.emplace_back();
            groupNets.emplace_back();
        }
        groups[g].transistors.push_back(t.index);
        groupNets[g].push_back(t.rail1 ? detail::canonicalView(tr.c1, options) : tr.c1);
        groupNets[g].push_back(t.rail2 ? detail::canonicalView(tr.c2, options) : tr.c2);
    }
    for (std::size_t g = 0; g < groups.size(); ++g) groups[g].nets = sortedUnique(std::move(groupNets[g]));
    return groups;
}

std::unordered_set<std::string_view> detail::boundaryNets(const Definition& definition) {
    std::unordered_set<std::string_view> boundary;
    for (const Transistor& t : definition.transistors) boundary.insert(t.gate);
    for (const std::string& n : definition.inputs) boundary.insert(n);
    for (const std::string& n : definition.outputs) boundary.insert(n);
    return boundary;
}

std::vector<std::string> detail::terminalsOf(const ChannelGroup& group,
                                             const std::unordered_set<std::string_view>& boundary,
                                             const RailNames& rails) {
    std::vector<std::string_view> kept;
    for (const std::string& net : group.nets)
        if (rails.isRail(net) || boundary.count(net)) kept.push_back(canonicalView(net, rails));
    return sortedUnique(std::move(kept));
}

std::vector<std::string> networkTerminals(const Definition& definition, const ChannelGroup& group,
                                          const RailNames& rails) {
    return detail::terminalsOf(group, detail::boundaryNets(definition), rails);
}

SpResult analyzeSeriesParallel(const Definition& definition, const ChannelGroup& group,
                               const RailNames& rails) {
    return decomposeSeriesParallel(definition, group, networkTerminals(definition, group, rails), rails);
}

PullNetwork buildPullNetwork(const Definition& definition, const ChannelGroup& group, std::int32_t side,
                             const std::string& rail, const RailNames& rails) {
    detail::Reduction graph;
    return pullNetworkOf(graph, definition, ChannelGroup(group), side, rail, rails,
                         detail::boundaryNets(definition));
}

std::vector<GateNetworks> analyzeGates(const Definition& definition, const NetworkOptions& options) {
    const auto boundary = detail::boundaryNets(definition);
    detail::Reduction graph;
    std::vector<ChannelGroup> groups[2] = {partitionChannelGroups(definition, 1, options),
                                           partitionChannelGroups(definition, 0, options)};
    std::vector<GateNetworks> gates;
    gates.reserve(groups[0].size() + groups[1].size());
    std::unordered_map<std::string, std::size_t> gateOf;
    gateOf.reserve(gates.capacity());
    for (std::int32_t side : {1, 0}) {
        const std::string& rail = side == 1 ? options.vcc : options.gnd;
        for (ChannelGroup& group : groups[side == 1 ? 0 : 1]) {
            PullNetwork network =
                pullNetworkOf(graph, definition, std::move(group), side, rail, options, boundary);
            if (network.output.empty()) continue;
            auto [it, added] = gateOf.try_emplace(network.output, gates.size());
            if (added) {
                gates.emplace_back();
                gates.back().output = network.output;
            }
            GateNetworks& gate = gates[it->second];
            if (side == 1) {
                gate.pullUp = std::move(network);
                gate.hasPullUp = true;
            } else {
                gate.pullDown = std::move(network);
                gate.hasPullDown = true;
            }
        }
    }

    // Listed outputs first, in their order, each once; then the rest by name.
    std::vector<std::size_t> order;
    order.reserve(gates.size());
    std::vector<char> taken(gates.size(), 0);
    for (const std::string& name : definition.outputs) {
        auto it = gateOf.find(name);
        if (it == gateOf.end() || taken[it->second]) continue;
        taken[it->second] = 1;
        order.push_back(it->second);
    }
    const std::size_t listed = order.size();
    for (std::size_t i = 0; i < gates.size(); ++i)
        if (!taken[i]) order.push_back(i);
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(listed), order.end(),
              [&](std::size_t l, std::size_t r) { return gates[l].output < gates[r].output; });

    std::vector<GateNetworks> ordered;
    ordered.reserve(gates.size());
    for (std::size_t i : order) ordered.push_back(std::move(gates[i]));
    return ordered;
}

} // namespace morl::netlist
