// Helpers shared by the network analysis units: canonical names without copies, the boundary nets.
#pragma once

#include "morl/netlist/netlist.h"
#include "morl/netlist/network.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace morl::netlist::detail {

// canonicalNetName as a view into `name` or into `rails`.
inline std::string_view canonicalView(std::string_view name, const RailNames& rails) {
    if (equalsIgnoreCase(name, rails.gnd)) return rails.gnd;
    if (equalsIgnoreCase(name, rails.vcc)) return rails.vcc;
    return name;
}

// Gate nets of every transistor (ignored ones too), inputs and outputs, as written; views into the
// definition, which must outlive the set.
std::unordered_set<std::string_view> boundaryNets(const Definition& definition);

// networkTerminals with the boundary set computed once for the whole definition.
std::vector<std::string> terminalsOf(const ChannelGroup& group,
                                     const std::unordered_set<std::string_view>& boundary,
                                     const RailNames& rails);

// The reduction graph of one decomposition, with nets numbered and at most one edge between two nets:
// an edge that arrives beside an existing one is merged with it in parallel at once, and a work list
// holds the nets that may be merged in series. Series and parallel reductions end in the same reduced
// graph whatever their order, so this gives the result of restarting a full scan after every merge, at
// about n log n instead of n squared. One object can serve many decompositions in turn, which saves
// the allocations of the many tiny groups of a real chip.
class Reduction {
public:
    // Starts an empty graph over `work` for a group of about `transistors` devices; `terminals`
    // (canonical, sorted) are never merged away. Both must outlive the use of the graph, as must the
    // names given to net().
    void reset(std::vector<SpNode>& work, const std::vector<std::string>& terminals, std::size_t transistors);
    std::uint32_t net(std::string_view name);
    void addEdge(std::uint32_t a, std::uint32_t b, std::uint32_t node);
    void reduce();
    std::uint64_t edgesLeft() const { return live_; }
    // The one live edge's node and its two net names, when exactly one is left.
    bool lastEdge(std::uint32_t& node, std::string_view& a, std::string_view& b) const;
    // copyCanonical of the work tree below `root`, without recursion or per-node allocations besides
    // the copies' child lists. Sorts the work nodes' child lists in place.
    std::uint32_t copyTree(std::uint32_t root, std::vector<SpNode>& target);

private:
    struct Edge {
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t node;
        bool live;
    };

    static std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
        if (a > b) std::swap(a, b);
        return (static_cast<std::uint64_t>(a) << 32) | b;
    }
    bool seriesCandidate(std::uint32_t n) const { return !terminal_[n] && degree_[n] == 2; }
    std::uint32_t other(std::uint32_t e, std::uint32_t n) const {
        return edges_[e].a == n ? edges_[e].b : edges_[e].a;
    }
    static constexpr std::uint32_t noEdge = 0xffffffffu;
    // The live edge between a and b, or noEdge.
    std::uint32_t findEdge(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t remove(std::uint32_t id);
    // combineNodes that takes over the child lists of the nodes it flattens instead of copying them:
    // such a node is referred to by nothing afterwards. Appending the shorter list to the longer keeps a
    // long chain from being copied over and over; copyCanonical restores the order.
    std::uint32_t combine(SpKind kind, std::uint32_t x, std::uint32_t y);

    std::vector<SpNode>* work_ = nullptr;
    const std::vector<std::string>* terminals_ = nullptr;
    bool hashed_ = false; // nets and edges looked up by hash rather than by scanning
    std::unordered_map<std::string_view, std::uint32_t> netIds_;
    std::vector<std::string_view> names_;
    std::vector<char> terminal_;
    // Edge lists per net, kept allocated between uses; the first nets_ are in use. A list may hold
    // removed edges, dropped when it is read.
    std::vector<std::vector<std::uint32_t>> incident_;
    std::size_t nets_ = 0;
    std::vector<std::uint32_t> degree_;
    std::vector<Edge> edges_;
    std::unordered_map<std::uint64_t, std::uint32_t> pairs_; // the live edge between two nets
    std::uint64_t live_ = 0;
    std::vector<std::uint32_t> pending_; // nets that may be merged in series
    struct Frame {
        std::uint32_t node;
        std::size_t next;
        std::size_t firstCopied;
    };
    std::vector<std::uint64_t> smallest_;
    std::vector<Frame> frames_;
    std::vector<std::uint32_t> copied_;
};

// decomposeSeriesParallel on a given scratch graph.
SpResult decompose(Reduction& graph, const Definition& definition, const ChannelGroup& group,
                   const std::vector<std::string>& terminals, const RailNames& rails);

} // namespace morl::netlist::detail
