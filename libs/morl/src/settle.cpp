// Settling a switch-level circuit: group collection, recomputation and the pass loop.
#include "morl/mos.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace morl::mos {

namespace {

GroupLevel ownRank(const Node& node) {
    if (node.pulldown) return GroupLevel::PulledDown;
    if (node.pullup) return GroupLevel::PulledUp;
    return node.value ? GroupLevel::WasHigh : GroupLevel::Nothing;
}

GroupLevel railRank(std::uint32_t rail) {
    return rail == GroundNode ? GroupLevel::Ground : GroupLevel::Supply;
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
}

void Simulation::checkNode(std::uint32_t node) const {
    if (node >= queued.size())
        throw std::out_of_range("node " + std::to_string(node) + " is not in the simulated circuit (" +
                                std::to_string(queued.size()) + " nodes)");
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
// exhaust the call stack), and that order is the order in which members are recomputed.
void Simulation::collect(std::uint32_t start) {
    if (start <= SupplyNode) {
        level = std::max(level, railRank(start));
        return;
    }
    if (inGroup[start]) return;

    Node* const nodes = circuit->nodes.data();
    const Transistor* const transistors = circuit->transistors.data();
    const std::size_t nodeCount = inGroup.size();

    group.push_back(start);
    inGroup[start] = 1;
    level = std::max(level, ownRank(nodes[start]));
    walk_.push_back({start, 0});
    while (!walk_.empty()) {
        WalkFrame& frame = walk_.back();
        const std::vector<std::uint32_t>& channels = nodes[frame.node].channels;
        const auto count = static_cast<std::uint32_t>(channels.size());
        std::uint32_t other = InvalidIndex;
        while (frame.channel < count) {
            const Transistor& t = transistors[channels[frame.channel++]];
            if (!t.on) continue;
            const std::uint32_t end = t.c1 == frame.node ? t.c2 : t.c1;
            if (end <= SupplyNode) {
                level = std::max(level, railRank(end));
                continue;
            }
            // An unconnected end (InvalidIndex) joins nothing.
            if (end >= nodeCount || inGroup[end]) continue;
            other = end;
            break;
        }
        if (other == InvalidIndex) {
            walk_.pop_back();
            continue;
        }
        group.push_back(other);
        inGroup[other] = 1;
        level = std::max(level, ownRank(nodes[other]));
        walk_.push_back({other, 0}); // invalidates `frame`
    }
}

inline void Simulation::collectGroup(std::uint32_t node) {
    // Only the previous members are marked, so clearing them is the same as clearing every mark.
    for (std::uint32_t m : group) inGroup[m] = 0;
    group.clear();
    level = GroupLevel::Nothing;
    collect(node);
}

inline void Simulation::recompute(std::uint32_t node) {
    collectGroup(node);
    const bool v = groupValue();
    Node* const nodes = circuit->nodes.data();
    Transistor* const transistors = circuit->transistors.data();
    for (std::uint32_t m : group) {
        Node& member = nodes[m];
        if (member.value == v) continue;
        member.value = v;
        for (std::uint32_t t : member.gates) transistors[t].on = v != transistors[t].pmos;
        for (std::uint32_t d : v ? member.left_dependent : member.dependent) enqueue(d);
    }
}

void Simulation::addToGroup(std::uint32_t node) {
    checkNode(node);
    collect(node);
}

void Simulation::computeGroup(std::uint32_t node) {
    checkNode(node);
    collectGroup(node);
}

void Simulation::recomputeNode(std::uint32_t node) {
    checkNode(node);
    recompute(node);
}

bool Simulation::groupValue() const {
    return level == GroupLevel::WasHigh || level == GroupLevel::PulledUp || level == GroupLevel::Supply;
}

void Simulation::settle() {
    // The passes index the circuit's nodes by the sizes taken at construction.
    if (circuit->nodes.size() != queued.size())
        throw std::logic_error("the simulated circuit's node count changed under its simulation");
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
