// Working parts shared by the network analysis units: canonical names without copies, the numbered nets
// of a definition, flat channel groups, and the reduction graph.
#pragma once

#include "morl/netlist/netlist.h"
#include "morl/netlist/network.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morl::netlist::detail {

constexpr std::uint32_t noIndex = 0xffffffffu;

// canonicalNetName as a view into `name` or into `rails`.
inline std::string_view canonicalView(std::string_view name, const RailNames& rails) {
    if (equalsIgnoreCase(name, rails.gnd)) return rails.gnd;
    if (equalsIgnoreCase(name, rails.vcc)) return rails.vcc;
    return name;
}

// Every net name of a definition (channel and gate nets of all transistors, inputs, outputs) numbered
// once, rails under their canonical spelling, with what the analyses need of each transistor. It reads
// the definition once; whole-chip analyses then work on compact arrays indexed by net or transistor
// number instead of maps keyed by strings or the definition's large records, so their cost stays
// proportional to the chip's size however little of it fits in the caches.
class NetTable {
public:
    NetTable(const Definition& definition, const RailNames& rails);

    std::uint32_t size() const { return static_cast<std::uint32_t>(spans_.size()); }
    std::string_view name(std::uint32_t net) const {
        return {text_.data() + spans_[net].offset, spans_[net].length};
    }
    bool rail(std::uint32_t net) const { return (netFlags_[net] & railNet) != 0; }
    // A gate net of any transistor (ignored ones too), an input or an output.
    bool boundary(std::uint32_t net) const { return (netFlags_[net] & boundaryNet) != 0; }
    bool empty(std::uint32_t net) const { return spans_[net].length == 0; }

    std::size_t transistors() const { return transistorFlags_.size(); }
    std::uint32_t c1(std::size_t transistor) const { return ends_[2 * transistor]; }
    std::uint32_t c2(std::size_t transistor) const { return ends_[2 * transistor + 1]; }
    bool pType(std::size_t transistor) const { return (transistorFlags_[transistor] & pTransistor) != 0; }
    bool ignored(std::size_t transistor) const {
        return (transistorFlags_[transistor] & ignoredTransistor) != 0;
    }
    // The nets of the definition's outputs, in their order.
    const std::vector<std::uint32_t>& outputs() const { return outputs_; }

private:
    static constexpr std::uint8_t railNet = 1;
    static constexpr std::uint8_t boundaryNet = 2;
    static constexpr std::uint8_t pTransistor = 1;
    static constexpr std::uint8_t ignoredTransistor = 2;

    // Where a name's bytes lie in text_.
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };

    // A name about to be numbered: canonical, hashed, its flags.
    struct Lookup {
        std::string_view name;
        std::uint64_t hash;
        std::uint8_t flags;
    };

    // Canonicalizes and hashes a name and starts fetching its slot.
    Lookup prepare(std::string_view name, std::uint8_t flags) const;
    std::uint32_t intern(const Lookup& lookup);
    void grow();

    const RailNames& rails_;
    std::string text_; // the names, one after the other
    std::vector<Span> spans_;
    std::vector<std::uint8_t> netFlags_;
    std::vector<std::uint32_t> ends_; // c1 and c2 of each transistor
    std::vector<std::uint8_t> transistorFlags_;
    std::vector<std::uint32_t> outputs_;
    // Open addressing: the upper 32 bits of a name's hash (which also pick the first slot) above the
    // net number + 1; 0 is an empty slot. At most half full.
    std::vector<std::uint64_t> slots_;
    // The same entries for the names met last, by the lower bits of their hash: most names of a netlist
    // recur within a few transistors, and this small table answers them without a random access into
    // the large one.
    static constexpr std::size_t recentSize = 4096;
    std::vector<std::uint64_t> recent_;
};

// The channel groups of one polarity as flat lists, in order of their smallest transistor: group g holds
// the transistors [transistorStart[g], transistorStart[g + 1]) of `transistors`, ascending, and the nets
// [netStart[g], netStart[g + 1]) of `nets`, in byte order of their canonical names.
struct FlatGroups {
    std::vector<std::uint32_t> transistorStart{0};
    std::vector<std::uint32_t> transistors;
    std::vector<std::uint32_t> netStart{0};
    std::vector<std::uint32_t> nets;

    std::size_t size() const { return transistorStart.size() - 1; }
};

// partitionChannelGroups over numbered nets.
FlatGroups flatGroups(const NetTable& nets, bool pType, bool includeIgnored);

// The reduction graph of one decomposition over nets numbered 0, 1, ... by the caller, with at most one
// edge between two nets: an edge that arrives beside an existing one is merged with it in parallel at
// once, and a work list holds the nets that may be merged in series. Series and parallel reductions end
// in the same reduced graph whatever their order, so this gives the result of restarting a full scan
// after every merge, at about n log n instead of n squared. Child lists of the work tree are linked
// lists, so a merge costs the same however long the lists it joins. One object serves many
// decompositions in turn, which saves the allocations of the many tiny groups of a real chip.
class Reduction {
public:
    // Starts an empty graph for a group of about `transistors` devices.
    void reset(std::size_t transistors);
    // A new net; terminal nets are never merged away.
    std::uint32_t addNet(bool terminal);
    // A new leaf work node.
    std::uint32_t addLeaf(std::uint64_t transistor);
    // Nothing when a equals b.
    void addEdge(std::uint32_t a, std::uint32_t b, std::uint32_t node);
    void reduce();
    std::uint64_t edgesLeft() const { return live_; }
    // The one live edge's node and nets, when exactly one is left.
    bool lastEdge(std::uint32_t& node, std::uint32_t& a, std::uint32_t& b) const;
    // copyCanonical of the work tree below `root` into `target`, without recursion.
    std::uint32_t copyTree(std::uint32_t root, std::vector<SpNode>& target);

private:
    struct Edge {
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t node;
        bool live;
    };
    // A work node; a composite one lists its children from `first` to `last` through their `next`. A
    // composite node flattened into a new one of its kind hands its list over and keeps none.
    struct WorkNode {
        SpKind kind;
        std::uint32_t first;
        std::uint32_t last;
        std::uint32_t next;
        std::uint64_t transistor;
    };

    static std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
        if (a > b) std::swap(a, b);
        return (static_cast<std::uint64_t>(a) << 32) | b;
    }
    bool seriesCandidate(std::uint32_t n) const { return !terminal_[n] && degree_[n] == 2; }
    std::uint32_t other(std::uint32_t e, std::uint32_t n) const {
        return edges_[e].a == n ? edges_[e].b : edges_[e].a;
    }
    // The live edge between a and b, or noIndex.
    std::uint32_t findEdge(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t remove(std::uint32_t id);
    // combineNodes on the work tree, taking over the lists of the nodes it flattens.
    std::uint32_t combine(SpKind kind, std::uint32_t x, std::uint32_t y);

    bool hashed_ = false; // edges looked up by hash rather than by scanning
    std::vector<WorkNode> work_;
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
    // copyTree's scratch: sorted children of each work node at pool_[childStart_[n]...], in post order.
    struct Frame {
        std::uint32_t node;
        std::uint32_t next;
        std::size_t firstCopied;
    };
    std::vector<std::uint64_t> smallest_;
    std::vector<std::uint32_t> childStart_;
    std::vector<std::uint32_t> childCount_;
    std::vector<std::uint32_t> pool_;
    std::vector<Frame> frames_;
    std::vector<std::uint32_t> copied_;
};

} // namespace morl::netlist::detail
