// Network analysis of one netlist definition: channel-connected groups, their series-parallel
// decomposition, and the gates (pull-up and pull-down networks per output net) that placement draws.
//
// Index:
//   - options and groups: NetworkOptions, ChannelGroup, canonicalNetName, partitionChannelGroups
//   - series-parallel trees: SpKind, SpNode, SpResult, networkTerminals, boundaryNets,
//     decomposeSeriesParallel, analyzeSeriesParallel, leafTransistors, conductionExpression, orientSeries
//   - the reduction's working parts: SpEdge, SpGraph, combineNodes, copyCanonical, smallestTransistor
//   - gates: PullNetwork, GateNetworks, buildPullNetwork, analyzeGates
//
// Everything here is a pure function of its arguments. A transistor is named by its index in the
// definition's `transistors`. Rail names match ignoring letter case and are stored under the spelling the
// RailNames record holds; every other net name compares byte for byte. No function recurses along the
// netlist's structure, so a crafted netlist cannot exhaust the stack.
#pragma once

#include "morl/netlist/netlist.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace morl::netlist {

// ---- options and groups ----------------------------------------------------------------------------

struct NetworkOptions : RailNames {
    bool includeIgnored = false; // transistors marked ignore take part as well
};

// Transistors of one polarity joined through their channel nets; the rails join nothing.
struct ChannelGroup {
    std::vector<std::uint64_t> transistors; // ascending, never empty
    std::vector<std::string> nets;          // canonical c1/c2 names, byte order, rails included
};

// The gnd rail name as `rails` holds it for any spelling of it, else the vcc rail name likewise, else
// the name unchanged. The gnd test comes first.
std::string canonicalNetName(std::string_view name, const RailNames& rails);

// Groups of the p-type transistors (polarity 1) or the n-type ones (any other value), in order of their
// smallest transistor index. Transistors with an empty channel net are in no group; ignored ones only
// with includeIgnored. A transistor between two rails is a group of its own.
std::vector<ChannelGroup> partitionChannelGroups(const Definition& definition, int polarity,
                                                 const NetworkOptions& options);

// ---- series-parallel trees -------------------------------------------------------------------------

enum class SpKind : std::int32_t { Leaf = 0, Series = 1, Parallel = 2 };

// A tree node, referred to by its index in a node vector. A composite node never has a child of its own
// kind.
struct SpNode {
    SpKind kind = SpKind::Leaf;
    std::uint64_t transistor = 0;        // Leaf only; 0 in a composite node
    std::vector<std::uint32_t> children; // composite only, two or more

    friend bool operator==(const SpNode&, const SpNode&) = default;
};

struct SpResult {
    bool seriesParallel = false;
    // The tree when seriesParallel holds, else empty: children before parents, the root last, the
    // children of each node ascending by the smallest transistor below them (not along the chain: see
    // orientSeries).
    std::vector<SpNode> nodes;
    std::uint32_t root = 0;             // 0 unless seriesParallel
    std::vector<std::string> terminals; // canonical, byte order, each once
    std::uint64_t edgesLeft = 0;        // edges of the reduced graph; 0 when the group had no usable edge
};

// The group's nets that are rails, gate nets of any transistor of the definition (ignored ones too), or
// inputs or outputs of it; canonical, sorted, each once. The io list is not a boundary.
std::vector<std::string> networkTerminals(const Definition& definition, const ChannelGroup& group,
                                          const RailNames& rails);

// The boundary nets of networkTerminals: every gate net of the definition, its inputs and its outputs,
// as views into it. Build it once for many groups of one definition.
std::unordered_set<std::string_view> boundaryNets(const Definition& definition);

// networkTerminals with the definition's boundaryNets already at hand.
std::vector<std::string> networkTerminals(const std::unordered_set<std::string_view>& boundary,
                                          const ChannelGroup& group, const RailNames& rails);

// Reduces the group by series and parallel merges, keeping the given terminals; it is series-parallel
// when exactly two terminals remain joined by one edge. About n log n for a group of n transistors.
// Throws std::out_of_range for a transistor index beyond the definition.
SpResult decomposeSeriesParallel(const Definition& definition, const ChannelGroup& group,
                                 const std::vector<std::string>& terminals, const RailNames& rails);

// decomposeSeriesParallel with the terminals of networkTerminals.
SpResult analyzeSeriesParallel(const Definition& definition, const ChannelGroup& group,
                               const RailNames& rails);

// The transistors of the leaves below `node`, depth first, children in stored order.
std::vector<std::uint64_t> leafTransistors(const std::vector<SpNode>& nodes, std::uint32_t node);

// The conduction condition below `node`: a leaf is its gate net ("~" before it for a p-type device),
// a composite node "(" + children joined by " & " (Series) or " | " (Parallel) + ")".
std::string conductionExpression(const std::vector<SpNode>& nodes, const std::vector<Transistor>& transistors,
                                 std::uint32_t node);

// A copy of `nodes` in which the children of every Series node reachable from `root` are listed along
// their chain: the tree below `root` runs between two nets, and the walk starts at `from`, one of them
// (for a stack drawn from the supply side, the supply rail of a pull-up and the output of a pull-down).
// A Parallel node passes its start net on to each child. Leaf order below `root` then follows the
// physical order of the stack, so the internal nets of a drawing match the netlist's. Throws
// std::invalid_argument when `from` is not an end of the tree or a Series node is not a chain, and
// std::out_of_range for a node or transistor index beyond its vector.
std::vector<SpNode> orientSeries(const std::vector<SpNode>& nodes, std::uint32_t root,
                                 const std::vector<Transistor>& transistors, std::string_view from,
                                 const RailNames& rails);

// ---- the reduction's working parts -----------------------------------------------------------------
//
// A plain form of the reduction graph: decomposeSeriesParallel works on its own compact graph, which ends
// in the same reduced graph.

struct SpEdge {
    std::uint32_t id = 0;
    std::string a; // canonical names of the two nets, never equal
    std::string b;
    std::uint32_t node = 0; // the work node the edge stands for

    friend bool operator==(const SpEdge&, const SpEdge&) = default;
};

// A multigraph over net names: every edge is one transistor or one composition of transistors.
struct SpGraph {
    explicit SpGraph(std::vector<SpNode>& workNodes) : nodes(workNodes) {}

    std::vector<SpNode>& nodes;
    std::map<std::uint32_t, SpEdge> edges;
    std::map<std::string, std::set<std::uint32_t>> incident; // an emptied set keeps its entry
    std::uint32_t nextId = 0;

    // Nothing (and no id used up) when a equals b. Throws std::out_of_range for a node beyond `nodes`.
    void addEdge(const std::string& a, const std::string& b, std::uint32_t node);
    // Throws std::out_of_range ("map::at") for an id that is not in `edges`.
    SpEdge removeEdge(std::uint32_t id);
};

// Appends a `kind` node over x and y, taking the children of either in its place when it has the same
// kind; returns the new node's index.
std::uint32_t combineNodes(std::vector<SpNode>& nodes, SpKind kind, std::uint32_t x, std::uint32_t y);
// Copies the tree below `node` into `target`, children before parents and each child list ascending by
// smallestTransistor; returns the index of the copied root.
std::uint32_t copyCanonical(const std::vector<SpNode>& source, std::uint32_t node,
                            std::vector<SpNode>& target);
// The smallest transistor below `node` (the largest 64-bit value for a composite node without children).
std::uint64_t smallestTransistor(const std::vector<SpNode>& nodes, std::uint32_t node);

// ---- gates -----------------------------------------------------------------------------------------

// The largest group whose far end is searched for when only its rail makes it a terminal.
inline constexpr std::size_t danglingSearchNets = 64;

// One pull-up (p-type, side 1) or pull-down (n-type, side 0) network.
struct PullNetwork {
    std::int32_t side = 0;
    std::string rail; // the vcc name (pull-up) or gnd name (pull-down) as the options hold it
    // The first non-rail terminal. A group that meets the circuit only at its rail (a gate whose output
    // drives nothing) takes the first net that makes it series-parallel with the rail, searched in
    // groups of up to danglingSearchNets nets, and that net is then its second terminal; else the
    // first non-rail net, also a terminal. Empty when there is none.
    std::string output;
    std::vector<SpNode> nodes;
    std::uint32_t root = 0;
    bool seriesParallel = false;
    std::vector<std::uint64_t> transistors;
    std::vector<std::string> nets;

    friend bool operator==(const PullNetwork&, const PullNetwork&) = default;
};

struct GateNetworks {
    std::string output;
    bool hasPullUp = false;
    bool hasPullDown = false;
    PullNetwork pullUp;   // a default record unless hasPullUp
    PullNetwork pullDown; // a default record unless hasPullDown

    friend bool operator==(const GateNetworks&, const GateNetworks&) = default;
};

PullNetwork buildPullNetwork(const Definition& definition, const ChannelGroup& group, std::int32_t side,
                             const std::string& rail, const RailNames& rails);

// The gates of the definition in placement order: those whose output is listed in `outputs` first, in
// that order, then the others by byte order of their output. Networks without an output net are dropped.
std::vector<GateNetworks> analyzeGates(const Definition& definition, const NetworkOptions& options);

} // namespace morl::netlist
