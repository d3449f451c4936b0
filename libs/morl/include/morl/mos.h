// The switch-level circuit (nodes joined by transistors, two rails), its settling, and truth tables.
//
// Index:
//   Transistor, Node, Circuit   the circuit records; scripts see these field and method names
//   GroupLevel                  what a channel-connected group holds, weakest to strongest
//   Simulation                  the settling state over one circuit
//   TruthTable                  outputs per input combination; computeTruthTable builds one
#pragma once

#include "core/invalid_index.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace morl::mos {

// Node numbers of the two rails; every higher number is a signal node.
inline constexpr std::uint32_t GroundNode = 0;
inline constexpr std::uint32_t SupplyNode = 1;

// A switch between `c1` and `c2` (alike: no source or drain) controlled by the node `gate`.
struct Transistor {
    std::uint32_t gate = InvalidIndex;
    std::uint32_t c1 = InvalidIndex;
    std::uint32_t c2 = InvalidIndex;
    bool pmos = false;   // conducts when its gate is low
    bool on = false;     // kept equal to the gate's value xor `pmos` by the settling
    bool ignore = false; // left out of every node's lists: never conducts, never switched
};

struct Node {
    std::uint32_t index = InvalidIndex; // its own position in the node vector (informational)
    bool pulldown = false;              // weak pulls; inputs are driven through them
    bool pullup = false;
    bool value = false;                        // settled logic value, true = high
    std::vector<std::uint32_t> gates;          // transistors gated by this node
    std::vector<std::uint32_t> channels;       // transistors with a channel end here (twice if both)
    std::vector<std::uint32_t> dependent;      // nodes to recompute when this node falls
    std::vector<std::uint32_t> left_dependent; // nodes to recompute when this node rises
};

// Node 0 is the ground rail, node 1 the supply rail. An entry of `inputs` or `outputs` may be
// InvalidIndex (a port without a node).
struct Circuit {
    std::vector<Transistor> transistors;
    std::vector<Node> nodes;
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> outputs;

    // Appends every transistor that is not ignored to its gate's `gates` and its channel ends'
    // `channels`, skipping InvalidIndex ends. Does not empty the lists first. A node number beyond
    // `nodes` throws std::out_of_range (earlier transistors stay listed).
    void crossReferenceTransistors();
    // Fills `dependent` and `left_dependent` from each node's `gates` list; appends only numbers
    // not yet listed, so it may run again. A p-channel transistor lists both signal channel ends
    // in `left_dependent`, because it turns off when its gate rises and splits its group.
    void setupNodesDependent();
    // Empties `gates` and `channels` of every node; the dependent lists stay.
    void clearReferenceTransistors();
    // Every node low and every transistor in the state of its gate, except that the supply rail is
    // high: a rail is never recomputed, so its value must be set here, or an output tied to the supply
    // would read low and a transistor gated by it would never conduct.
    void resetValues();
};

// Ranked from weakest to strongest; a group takes the highest rank among its members.
enum class GroupLevel : std::int32_t {
    Nothing = 0,
    WasHigh = 1, // a member was high before this recomputation (stored charge)
    PulledUp = 2,
    PulledDown = 3,
    Supply = 4,
    Ground = 5,
};

// The settling state over a circuit. The circuit is borrowed: it must outlive the simulation and
// its node count must not change meanwhile. Invariants between calls: `queued[n]` is 1 exactly for
// the nodes in `next`, and `inGroup[n]` is 1 exactly for the nodes in `group`.
class Simulation {
public:
    // Passes run by one `settle` at most; an oscillating circuit keeps the values of the last one.
    static constexpr int MaxPasses = 100;

    explicit Simulation(Circuit& circuit);

    // Queues a node for the next settle unless it is queued already; std::out_of_range for a node
    // number outside the circuit.
    void queueNode(std::uint32_t node);
    // Recomputes queued nodes pass by pass until nothing changes or MaxPasses passes have run.
    // Nodes still queued after the last pass are dropped (and may be queued again). Allocates
    // nothing once the vectors have grown.
    void settle();
    // Queues every node, rails included, and settles.
    void stabilize();

    // The steps of a pass, public for tools and tests. Each throws std::out_of_range for a node
    // number outside the circuit.
    void recomputeNode(std::uint32_t node);
    void computeGroup(std::uint32_t node);
    void addToGroup(std::uint32_t node);
    bool groupValue() const;

    Circuit* circuit;
    std::vector<std::uint32_t> current; // nodes recomputed in this pass
    std::vector<std::uint32_t> next;    // nodes queued for the next pass
    std::vector<std::uint8_t> queued;   // per node: 1 while in `next`
    std::vector<std::uint32_t> group;   // the group being collected, in depth-first order
    std::vector<std::uint8_t> inGroup;  // per node: 1 for members of `group`
    GroupLevel level = GroupLevel::Nothing;

private:
    struct WalkFrame {
        std::uint32_t node;
        std::uint32_t channel; // next position in the node's `channels`
    };

    void checkNode(std::uint32_t node) const;
    void enqueue(std::uint32_t node);
    void recompute(std::uint32_t node);
    void collectGroup(std::uint32_t node);
    void collect(std::uint32_t node);

    std::vector<WalkFrame> walk_; // explicit stack of the depth-first group walk
};

// Bit j of `rows[i]` is output j's settled value for the input combination i (input j = bit j of i).
// The empty table (0 inputs, 0 outputs, no rows) stands for "no table".
struct TruthTable {
    static constexpr std::uint32_t MaxOutputs = 32;
    static constexpr std::uint32_t MaxInputs = 30;

    TruthTable() = default;
    // rows sized to 2^inputs, all 0. More than MaxOutputs outputs throws std::runtime_error
    // "ThruthTable is limited to 32 outputs"; more than MaxInputs inputs throws std::runtime_error.
    TruthTable(std::uint32_t inputs, std::uint32_t outputs);

    bool empty() const { return inputs == 0 && outputs == 0 && rows.empty(); }

    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    std::vector<std::uint32_t> rows;
};

bool operator==(const TruthTable& a, const TruthTable& b);
// One line per row ("<input bits, most significant first>:<output bits, output 0 first>"), lines
// separated by a line feed, none after the last.
std::ostream& operator<<(std::ostream& out, const TruthTable& table);

// The seed of computeTruthTable's random check when none is given: the time in seconds.
std::uint32_t truthTableClockSeed();

// Settles the circuit for every input combination (input j pulled up for bit j set, down for
// clear), then re-drives 4^n random combinations (none from 16 inputs on) from wherever the circuit
// is and returns the empty table when any of them disagrees: the circuit then holds state. Leaves
// the circuit in the state of its last step. Throws std::out_of_range for an input or output that
// is not a node, std::runtime_error for a table that cannot be built.
TruthTable computeTruthTable(Circuit& circuit, std::uint32_t seed = truthTableClockSeed());

} // namespace morl::mos
