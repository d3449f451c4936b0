// Settling a switch-level circuit: group collection, recomputation and the pass loop.
//
// The passes recompute exactly the nodes, in exactly the order, that the per-node lists of the
// circuit ask for; what is faster is how they get there. The lists are copied into flat arrays, a
// node's channel entries carry the other end and the conduction of their transistor, and each node
// counts its conducting entries to signal nodes and to each rail: so a group's rails are known
// without visiting its rail entries, and a node without a conducting signal entry is a group of its
// own without visiting any. Most recomputations in a real chip are of such nodes.
#include "morl/mos.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace morl::mos {

namespace {

constexpr int NothingRank = static_cast<int>(GroupLevel::Nothing);
constexpr int GroundRank = static_cast<int>(GroupLevel::Ground);
constexpr int SupplyRank = static_cast<int>(GroupLevel::Supply);

int ownRank(const Node& node) {
    if (node.pulldown) return static_cast<int>(GroupLevel::PulledDown);
    if (node.pullup) return static_cast<int>(GroupLevel::PulledUp);
    return node.value ? static_cast<int>(GroupLevel::WasHigh) : NothingRank;
}

int railRank(std::uint32_t rail) {
    return rail == GroundNode ? GroundRank : SupplyRank;
}

// Bit r is the value of a group of rank r: high for WasHigh, PulledUp and Supply.
constexpr unsigned HighRanks = (1u << static_cast<int>(GroupLevel::WasHigh)) |
                               (1u << static_cast<int>(GroupLevel::PulledUp)) | (1u << SupplyRank);

// The rank the conducting rail entries of a node give its group.
int railsRank(std::uint32_t groundOn, std::uint32_t supplyOn) {
    return groundOn ? GroundRank : supplyOn ? SupplyRank : NothingRank;
}

bool rankValue(int rank) {
    return rank >= 0 && rank < 32 && ((HighRanks >> rank) & 1u);
}

// Node numbers are stored doubled in the channel entries; list positions must stay below the
// rail marker of the endings.
constexpr std::size_t MaxNodes = 0x7FFFFFFF;
constexpr std::size_t MaxEntries = 0xFFFFFFEF;

std::uint32_t checkedCount(std::size_t value, const char* what) {
    if (value > MaxEntries) throw std::out_of_range(std::string("the circuit has too many ") + what);
    return static_cast<std::uint32_t>(value);
}

} // namespace

Simulation::Simulation(Circuit& c) : circuit(&c), queued(c.nodes.size(), 0), inGroup(c.nodes.size(), 0) {
    // Every node is in `next` at most once and in `group` at most once, so these capacities are
    // never exceeded and settling never allocates.
    const std::size_t n = c.nodes.size();
    current.reserve(n);
    next.reserve(n);
    group.reserve(n);
    walk_.reserve(n);
    rewire();
}

void Simulation::rewire() {
    // Until the copy is complete, every step copies again (and throws again for a broken list).
    changeStamp_ = ~circuit->changeStamp();
    const Circuit& c = *circuit;
    const std::size_t nodeCount = c.nodes.size();
    const std::size_t transistorCount = c.transistors.size();
    if (nodeCount > MaxNodes) throw std::out_of_range("the circuit has too many nodes to simulate");
    const auto checkTransistor = [&](std::uint32_t t) {
        if (t >= transistorCount)
            throw std::out_of_range("transistor " + std::to_string(t) +
                                    " is listed but not in the circuit (" + std::to_string(transistorCount) +
                                    " transistors)");
        return t;
    };
    const auto appendNodes = [&](const std::vector<std::uint32_t>& list) {
        for (std::uint32_t m : list) {
            if (m >= nodeCount)
                throw std::out_of_range("node " + std::to_string(m) +
                                        " is listed as a dependent but not in the " + "circuit (" +
                                        std::to_string(nodeCount) + " nodes)");
            lists_.push_back(m);
        }
    };
    // The end the walk takes from node n over transistor t: c2 when c1 is n, else c1; or
    // InvalidIndex when that end can never join anything.
    const auto otherEnd = [&](const Transistor& t, std::size_t n) {
        const std::uint32_t other = t.c1 == n ? t.c2 : t.c1;
        return other > SupplyNode && (other >= nodeCount || other == n) ? InvalidIndex : other;
    };

    // Reused, so that copying again after a cold reset allocates nothing.
    links_.clear();
    effects_.clear();
    channels_.clear();
    lists_.clear();
    endingStart_.assign(transistorCount + 1, 0);
    for (std::size_t n = 0; n < nodeCount; ++n) {
        const Node& node = c.nodes[n];
        std::uint32_t links[LinkCount] = {checkedCount(channels_.size(), "channel entries"), 0, 0, 0};
        // A rail is never walked from, so its own entries are not needed.
        for (std::uint32_t ti : n > SupplyNode ? node.channels : std::vector<std::uint32_t>{}) {
            const Transistor& t = c.transistors[checkTransistor(ti)];
            const std::uint32_t other = otherEnd(t, n);
            if (other == InvalidIndex) continue;
            ++endingStart_[ti + 1];
            if (other == GroundNode)
                links[GroundOn] += t.on;
            else if (other == SupplyNode)
                links[SupplyOn] += t.on;
            else {
                channels_.push_back(other * 2 + (t.on ? 1 : 0));
                links[SignalOn] += t.on;
            }
        }
        links_.insert(links_.end(), links, links + LinkCount);
        Effects effects;
        effects.gates = checkedCount(lists_.size(), "list entries");
        for (std::uint32_t ti : node.gates) lists_.push_back(checkTransistor(ti));
        effects.fall = checkedCount(lists_.size(), "list entries");
        appendNodes(node.dependent);
        effects.rise = checkedCount(lists_.size(), "list entries");
        appendNodes(node.left_dependent);
        effects_.push_back(effects);
    }
    links_.insert(links_.end(), {checkedCount(channels_.size(), "channel entries"), 0, 0, 0});
    effects_.push_back({checkedCount(lists_.size(), "list entries"), 0, 0});

    // Where each transistor's entries are, so that switching it updates them and their counts.
    for (std::size_t t = 0; t < transistorCount; ++t) endingStart_[t + 1] += endingStart_[t];
    endings_.resize(endingStart_[transistorCount]);
    std::vector<std::uint32_t> fill(endingStart_.begin(), endingStart_.end() - 1);
    std::uint32_t pos = 0;
    for (std::size_t n = SupplyNode + 1; n < nodeCount; ++n) {
        for (std::uint32_t ti : c.nodes[n].channels) {
            const std::uint32_t other = otherEnd(c.transistors[ti], n);
            if (other == InvalidIndex) continue;
            Ending& e = endings_[fill[ti]++];
            e.counter = static_cast<std::uint32_t>(n * LinkCount) + (other == GroundNode   ? GroundOn
                                                                     : other == SupplyNode ? SupplyOn
                                                                                           : SignalOn);
            e.entry = other <= SupplyNode ? NoEntry : pos++;
        }
    }
    changeStamp_ = c.changeStamp();
    transistorCount_ = transistorCount;
}

void Simulation::checkNode(std::uint32_t node) const {
    if (node >= queued.size())
        throw std::out_of_range("node " + std::to_string(node) + " is not in the simulated circuit (" +
                                std::to_string(queued.size()) + " nodes)");
}

inline void Simulation::prepare() {
    // The passes index the circuit's nodes by the sizes taken at construction.
    if (circuit->nodes.size() != queued.size())
        throw std::logic_error("the simulated circuit's node count changed under its simulation");
    if (circuit->changeStamp() != changeStamp_ || circuit->transistors.size() != transistorCount_) rewire();
}

inline void Simulation::enqueue(std::uint32_t node) {
    std::uint8_t& mark = queued[node];
    if (mark) return;
    mark = 1;
    next.push_back(node);
}

void Simulation::queueNode(std::uint32_t node) {
    checkNode(node);
    enqueue(node);
}

// Depth-first walk over conducting transistors in `channels` order. The explicit stack visits
// nodes in exactly the order a recursive walk would (a long pass-transistor chain must not
// exhaust the call stack), and that order is the order in which members are recomputed. The stack
// holds only the nodes above the current one, so a group of one node never touches it.
void Simulation::collect(std::uint32_t start) {
    if (start <= SupplyNode) {
        level = std::max(level, static_cast<GroupLevel>(railRank(start)));
        return;
    }
    if (inGroup[start]) return;

    const Node* const nodes = circuit->nodes.data();
    const std::uint32_t* const channels = channels_.data();
    const std::uint32_t* const links = links_.data();
    std::uint8_t* const marks = inGroup.data();
    int rank = static_cast<int>(level);
    // A member's own rank and its rails.
    const auto join = [&](std::uint32_t n) {
        group.push_back(n);
        marks[n] = 1;
        const std::uint32_t* const l = links + n * LinkCount;
        rank = std::max(rank, std::max(ownRank(nodes[n]), railsRank(l[GroundOn], l[SupplyOn])));
    };

    join(start);
    std::uint32_t node = start;
    // A node's entries; none to read when none of them conducts.
    const auto entries = [&](std::uint32_t n, std::uint32_t& from, std::uint32_t& to) {
        const std::uint32_t* const l = links + n * LinkCount;
        from = l[ChannelsAt];
        to = l[SignalOn] ? l[LinkCount + ChannelsAt] : from;
    };
    std::uint32_t pos;
    std::uint32_t end;
    entries(start, pos, end);
    for (;;) {
        while (pos < end) {
            const std::uint32_t entry = channels[pos++];
            if (!(entry & 1)) continue; // not conducting
            const std::uint32_t other = entry >> 1;
            if (marks[other]) continue;
            walk_.push_back({node, pos});
            node = other;
            join(node);
            entries(node, pos, end);
        }
        if (walk_.empty()) break;
        node = walk_.back().node;
        pos = walk_.back().channel;
        end = links[(node + 1) * LinkCount + ChannelsAt];
        walk_.pop_back();
    }
    level = static_cast<GroupLevel>(rank);
}

inline void Simulation::collectGroup(std::uint32_t node) {
    // Only the previous members are marked, so clearing them is the same as clearing every mark.
    for (std::uint32_t m : group) inGroup[m] = 0;
    group.clear();
    level = GroupLevel::Nothing;
    collect(node);
}

inline void Simulation::switchTransistor(std::uint32_t ti, bool on) {
    std::uint32_t* const counters = links_.data();
    const std::uint32_t delta = on ? 1u : ~0u; // +1 or -1 in unsigned arithmetic
    for (std::uint32_t k = endingStart_[ti]; k < endingStart_[ti + 1]; ++k) {
        const Ending e = endings_[k];
        counters[e.counter] += delta;
        if (e.entry != NoEntry) channels_[e.entry] = (channels_[e.entry] & ~1u) | (on ? 1u : 0u);
    }
}

inline void Simulation::apply(std::uint32_t m, bool v) {
    Node& member = circuit->nodes[m];
    if (member.value == v) return;
    member.value = v;
    Transistor* const transistors = circuit->transistors.data();
    const std::uint32_t* const lists = lists_.data();
    const Effects& fx = effects_[m];
    for (std::uint32_t i = fx.gates; i < fx.fall; ++i) {
        const std::uint32_t ti = lists[i];
        Transistor& t = transistors[ti];
        const bool on = v != t.pmos;
        if (t.on == on) continue;
        t.on = on;
        switchTransistor(ti, on);
    }
    const std::uint32_t from = v ? fx.rise : fx.fall;
    const std::uint32_t to = v ? effects_[m + 1].gates : fx.rise;
    for (std::uint32_t i = from; i < to; ++i) enqueue(lists[i]);
}

inline void Simulation::recompute(std::uint32_t node) {
    if (node <= SupplyNode) return; // a rail's group is empty
    const std::uint32_t* const own = links_.data() + node * LinkCount;
    if (own[SignalOn] == 0) {
        // A group of its own: the walk would find nothing else. `group`, `inGroup` and `level`
        // are left as they are (they stay in step with each other).
        const bool v =
            rankValue(std::max(railsRank(own[GroundOn], own[SupplyOn]), ownRank(circuit->nodes[node])));
        apply(node, v);
        return;
    }
    collectGroup(node);
    const bool v = groupValue();
    for (std::uint32_t m : group) apply(m, v);
}

void Simulation::addToGroup(std::uint32_t node) {
    checkNode(node);
    prepare();
    collect(node);
}

void Simulation::computeGroup(std::uint32_t node) {
    checkNode(node);
    prepare();
    collectGroup(node);
}

void Simulation::recomputeNode(std::uint32_t node) {
    checkNode(node);
    prepare();
    collectGroup(node); // keeps `group` and `level` as they always were after a recomputation
    recompute(node);
}

bool Simulation::groupValue() const {
    return rankValue(static_cast<int>(level));
}

void Simulation::settle() {
    prepare();
    for (int pass = 0; pass < MaxPasses; ++pass) {
        current.swap(next);
        if (current.empty()) {
            // `next` holds the nodes of the previous pass, whose marks are already clear.
            next.clear();
            return;
        }
        next.clear();
        // Exactly the nodes of `current` are marked, so this clears every mark.
        for (std::uint32_t n : current) queued[n] = 0;
        for (std::uint32_t n : current) recompute(n);
    }
    // The circuit did not become quiet: keep the values of the last pass and drop what is still
    // queued, clearing its marks so that a later queueNode of those nodes is not ignored.
    for (std::uint32_t n : next) queued[n] = 0;
    next.clear();
}

void Simulation::stabilize() {
    const auto count = static_cast<std::uint32_t>(queued.size());
    for (std::uint32_t n = 0; n < count; ++n) enqueue(n);
    settle();
}

} // namespace morl::mos
