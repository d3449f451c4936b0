// Cross-referencing a switch-level circuit: the per-node transistor lists and dependent lists.
#include "morl/mos.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace morl::mos {

namespace {

bool isSignalNode(std::uint32_t n) {
    return n > SupplyNode && n != InvalidIndex;
}

// Appends values to a list only when they are not in it yet. Membership of node numbers is kept
// in a stamp vector (stamp == owner + 1 means "listed for this owner"), so a node that gates
// thousands of transistors is not searched linearly for every one of them; numbers outside the
// node range (only possible in hand-built circuits) fall back to a search.
class DistinctAppender {
public:
    explicit DistinctAppender(std::size_t nodeCount) : stamps_(nodeCount, 0) {}

    void start(std::vector<std::uint32_t>& list, std::uint32_t owner) {
        list_ = &list;
        stamp_ = owner + 1;
        for (std::uint32_t n : list)
            if (n < stamps_.size()) stamps_[n] = stamp_;
    }

    void add(std::uint32_t n) {
        if (n < stamps_.size()) {
            if (stamps_[n] == stamp_) return;
            stamps_[n] = stamp_;
        } else if (std::find(list_->begin(), list_->end(), n) != list_->end()) {
            return;
        }
        list_->push_back(n);
    }

private:
    std::vector<std::uint32_t> stamps_;
    std::vector<std::uint32_t>* list_ = nullptr;
    std::uint32_t stamp_ = 0;
};

// Stamps are unique in the process, so two circuits copied from different sources never share one.
std::atomic<std::uint64_t> lastChangeStamp{0};

} // namespace

void Circuit::changed() {
    changeStamp_ = ++lastChangeStamp;
}

Circuit::Circuit(const Circuit& other)
    : transistors(other.transistors), nodes(other.nodes), inputs(other.inputs), outputs(other.outputs) {
    changed();
}

Circuit::Circuit(Circuit&& other) noexcept
    : transistors(std::move(other.transistors)), nodes(std::move(other.nodes)),
      inputs(std::move(other.inputs)), outputs(std::move(other.outputs)) {
    changed();
    other.changed();
}

Circuit& Circuit::operator=(const Circuit& other) {
    if (this != &other) {
        transistors = other.transistors;
        nodes = other.nodes;
        inputs = other.inputs;
        outputs = other.outputs;
    }
    changed();
    return *this;
}

Circuit& Circuit::operator=(Circuit&& other) noexcept {
    if (this != &other) {
        transistors = std::move(other.transistors);
        nodes = std::move(other.nodes);
        inputs = std::move(other.inputs);
        outputs = std::move(other.outputs);
        other.changed();
    }
    changed();
    return *this;
}

void Circuit::crossReferenceTransistors() {
    // Before the first change: a throw part-way through still leaves changed lists behind.
    changed();
    for (std::size_t i = 0; i < transistors.size(); ++i) {
        const Transistor& t = transistors[i];
        if (t.ignore) continue;
        const auto index = static_cast<std::uint32_t>(i);
        if (t.gate != InvalidIndex) nodes.at(t.gate).gates.push_back(index);
        if (t.c1 != InvalidIndex) nodes.at(t.c1).channels.push_back(index);
        if (t.c2 != InvalidIndex) nodes.at(t.c2).channels.push_back(index);
    }
}

void Circuit::setupNodesDependent() {
    changed();
    DistinctAppender dependents(nodes.size());
    DistinctAppender risers(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        Node& node = nodes[n];
        const auto owner = static_cast<std::uint32_t>(n);
        dependents.start(node.dependent, owner);
        risers.start(node.left_dependent, owner);
        for (std::uint32_t ti : node.gates) {
            const Transistor& t = transistors.at(ti);
            // A falling gate may open an n-channel switch: both sides must be recomputed.
            if (isSignalNode(t.c1)) dependents.add(t.c1);
            if (isSignalNode(t.c2)) dependents.add(t.c2);
            // A rising gate closes an n-channel switch, joining both sides into one group, so
            // recomputing one end is enough.
            if (isSignalNode(t.c1))
                risers.add(t.c1);
            else if (t.c2 != InvalidIndex)
                risers.add(t.c2);
            // A rising gate opens a p-channel switch and splits its group: each side needs its
            // own recomputation, or the far side keeps a value it no longer has a reason for.
            if (t.pmos) {
                if (isSignalNode(t.c1)) risers.add(t.c1);
                if (isSignalNode(t.c2)) risers.add(t.c2);
            }
        }
    }
}

void Circuit::resetValues() {
    changed();
    for (Node& node : nodes) node.value = false;
    if (nodes.size() > SupplyNode) nodes[SupplyNode].value = true;
    for (Transistor& t : transistors) t.on = (t.gate == SupplyNode) != t.pmos;
}

void Circuit::clearReferenceTransistors() {
    changed();
    for (Node& node : nodes) {
        node.gates.clear();
        node.channels.clear();
    }
}

} // namespace morl::mos
