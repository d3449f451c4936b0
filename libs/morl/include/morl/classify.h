// Whether a switch-level circuit can hold state, decided without simulating it: feedback through
// gates between channel-connected groups, or nodes that some inputs drive and others leave floating.
//
// Index:
//   CircuitState      the verdict
//   ClassifyOptions   what to include and how much to enumerate and keep
//   StorageReport     the storage nodes of one group and the group's gate inputs
//   ClassifyResult    verdict, counts and examples
//   ChannelGroups     signal nodes joined through transistor channels (never through a rail)
//   classifyCircuit, channelGroups
//
// A node number is followed only when it is below the node count (so never InvalidIndex); nodes 0
// and 1 are the rails and belong to no group.
#pragma once

#include "morl/mos.h"

#include <cstdint>
#include <vector>

namespace morl::mos {

enum class CircuitState : std::int32_t {
    Combinational = 0,
    Sequential = 1,         // some feedback loop exists
    PossiblySequential = 2, // no feedback, but some observed node can keep charge
    Unknown = 3,            // nothing found, but some group was too large to enumerate
};

struct ClassifyOptions {
    bool includeIgnored = false;          // transistors flagged `ignore` count too
    std::uint32_t maxCycles = 32;         // example cycles kept; 0 keeps all
    bool checkStorage = true;             // run the charge-storage enumeration
    std::uint32_t maxStorageReports = 32; // storage reports kept; 0 keeps all
    // A group with more distinct gate inputs is not enumerated; 0 admits only groups without any.
    std::uint32_t maxGroupInputs = 12;
};

struct StorageReport {
    std::vector<std::uint32_t> nodes;  // storage nodes of one group, ascending
    std::vector<std::uint32_t> inputs; // the group's gate inputs, ascending
};

struct ClassifyResult {
    CircuitState state = CircuitState::Combinational;
    // Example feedback cycles: one representative (smallest) node per group along the cycle, the
    // component's smallest group first; the closing edge back to it is implied.
    std::vector<std::vector<std::uint32_t>> cycles;
    std::uint32_t feedbackComponents = 0;     // cyclic strongly connected components
    std::vector<std::uint32_t> feedbackNodes; // every node of every group on a cycle, ascending
    std::vector<std::uint32_t> groupOf;       // per node; InvalidIndex for the rails
    std::uint32_t groupCount = 0;
    std::vector<StorageReport> storage; // in group order, at most maxStorageReports unless 0
    std::uint32_t storageGroups = 0;    // groups with a storage node, counted beyond the reports
    std::uint32_t skippedGroups = 0;    // groups too large to enumerate
};

struct ChannelGroups {
    std::vector<std::uint32_t> groupOf;             // per node; InvalidIndex for the rails
    std::vector<std::vector<std::uint32_t>> groups; // members ascending; numbered by smallest member
};

// Reads only the transistors' gate, c1, c2, pmos and ignore, the nodes' count and pulls, and the
// input and output lists, so the circuit need not be cross-referenced or settled. Linear in the
// circuit for the feedback search; the storage enumeration is bounded per group.
ClassifyResult classifyCircuit(const Circuit& circuit, const ClassifyOptions& options);

ChannelGroups channelGroups(const Circuit& circuit, bool includeIgnored);

} // namespace morl::mos
