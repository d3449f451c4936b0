// The switch-level circuit (nodes joined by transistors, two rails), its settling, and truth tables.
//
// Index:
//   Transistor, Node, Circuit   the circuit records; scripts see these field and method names
//   GroupLevel                  what a channel-connected group holds, weakest to strongest
//   Simulation                  the settling state over one circuit
//   TruthTable                  outputs per input combination; computeTruthTable builds one
#pragma once

#include "core/invalid_index.h"

#include <cstddef>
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
    bool pulldown = false;              // weak pulls: the node's own, or its drive while `driven`
    bool pullup = false;
    bool value = false; // settled logic value, true = high
    // Set while an input is driven from outside (drive below: a proxy write, a truth table's row).
    // The pulls then hold the drive, and the two own-pull flags the pulls the circuit gave the node
    // itself (a netlist pull, a pull resistor), which release puts back. Pulls written on the record
    // while the node is not driven are its own. Bit-fields, so that the record keeps its size.
    bool driven : 1 = false;
    bool ownPulldown : 1 = false;
    bool ownPullup : 1 = false;
    // Set while a node that is not an input is written from outside (hold below): its pulls hold the
    // write with the strength of pulls, as before, and only `driven` ranks a node above them.
    bool held : 1 = false;
    std::vector<std::uint32_t> gates;          // transistors gated by this node
    std::vector<std::uint32_t> channels;       // transistors with a channel end here (twice if both)
    std::vector<std::uint32_t> dependent;      // nodes to recompute when this node falls
    std::vector<std::uint32_t> left_dependent; // nodes to recompute when this node rises

    // Drives an input: pulled up for high, down for low; the first drive keeps its own pulls aside.
    void drive(bool high) {
        keepOwnPulls();
        driven = true;
        pullup = high;
        pulldown = !high;
    }
    // The same for a node that is not an input, which keeps the strength of a pull.
    void hold(bool high) {
        keepOwnPulls();
        held = true;
        pullup = high;
        pulldown = !high;
    }
    // Ends a drive or a hold: the node takes its own pulls again. Nothing for a node that is
    // neither driven nor held.
    void release() {
        if (!driven && !held) return;
        pulldown = ownPulldown;
        pullup = ownPullup;
        driven = false;
        held = false;
    }

private:
    // The first drive or hold keeps the node's own pulls aside.
    void keepOwnPulls() {
        if (driven || held) return;
        ownPulldown = pulldown;
        ownPullup = pullup;
    }
};

// Node 0 is the ground rail, node 1 the supply rail. An entry of `inputs` or `outputs` may be
// InvalidIndex (a port without a node).
struct Circuit {
    std::vector<Transistor> transistors;
    std::vector<Node> nodes;
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> outputs;

    Circuit() = default;
    // Copies and moves take a new changeStamp (the source of a move too), so a Simulation over the
    // target or the source copies the new contents.
    Circuit(const Circuit& other);
    Circuit(Circuit&& other) noexcept;
    Circuit& operator=(const Circuit& other);
    Circuit& operator=(Circuit&& other) noexcept;
    ~Circuit() = default;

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

    // A new number (never reused in the process) whenever one of the four methods above runs or the
    // circuit is assigned, so that a Simulation sees a circuit re-wired or reset by them.
    std::uint64_t changeStamp() const { return changeStamp_; }

private:
    void changed();

    std::uint64_t changeStamp_ = 0;
};

// Ranked from weakest to strongest; a group takes the highest rank among its members.
// A driven input (see Simulation) ranks between the pulls and the rails, driven low above driven
// high as a pull-down is above a pull-up.
enum class GroupLevel : std::int32_t {
    Nothing = 0,
    WasHigh = 1, // a member was high before this recomputation (stored charge)
    PulledUp = 2,
    PulledDown = 3,
    DrivenHigh = 4,
    DrivenLow = 5,
    Supply = 6,
    Ground = 7,
};

// The settling state over a circuit. The circuit is borrowed: it must outlive the simulation and
// its node count must not change meanwhile. Invariants between calls: `queued[n]` is 1 exactly for
// the nodes in `next`, and `inGroup[n]` is 1 exactly for the nodes in `group`.
//
// What the simulation reads, and when. Node values and pulls live in the node records and are read
// and written there at every step, so changing them through the public fields between steps (a
// script flipping a pull or forcing a value) takes effect exactly as it would without any copy.
// The wiring (each node's `channels`, `gates`, `dependent` and `left_dependent` lists, and the
// transistors' `c1` and `c2` as seen from those lists) and the transistors' conduction (`on`, and
// `pmos`) are copied into a compact adjacency when the simulation is constructed, and copied again
// at the next step whenever the circuit's changeStamp or its transistor count differs from the
// copy's. The settling writes every change of `on` through to the transistor records, so they can
// always be read. So the circuit's own methods (a builder cross-referencing, a script re-wiring,
// a cold reset) are seen without further ado; writing the lists, a transistor's ends, `on` or
// `pmos` directly needs a call of rewire() before the next step. Lists edited by hand are followed
// exactly as they stand, also when they are not symmetric (a transistor listed at one end only):
// the short cuts that rely on the builder's symmetric lists are then not taken.
//
// Driven inputs. An input (a node of the circuit's `inputs`) is driven from outside while its
// `driven` flag is set (Node::drive; the proxy's writes of inputs and the truth table drive through
// it; a write elsewhere only holds a node with the strength of a pull, Node::hold), and
// then ranks DrivenLow or DrivenHigh by its pulls (pulled down, or both pulls, is low). When no
// driver of its own reaches it (below), the circuit cannot drive its pin, so it is a source: it keeps
// its driven value, does not join any group, and a group that reaches it through a conducting
// transistor stops there and takes its rank. Nothing in the circuit changes a source, so no pass
// queues one: a transistor at a source that switches gets the node on its other side recomputed
// instead (also where the source is its c1 and the rising dependents name only c1), and a source
// that is recomputed (queued from outside, its drive changed) recomputes in the same pass the groups
// it conducts to. A hop through a source so costs one pass, as a hop through a rail does. An input
// that a driver of its own reaches is a pin the circuit drives itself: one whose net a rail reaches
// through a chain of switches, channel to channel, whose nodes between carry no pull, are no inputs
// and are not reached from both rails (each rail's reach taken through switches that may conduct,
// not through inputs), as a bus driver, an open-drain line or a tristate driver reaches it; an input
// that pass switches join to a gate's output stays a source. A pin joins its group with its driven
// rank, above the pulls, so that only the circuit's own conducting rail beats it. A switch that can
// never conduct (one that no signal node gates and that is off) joins nothing. An input with no
// channel to another node and no switch that may conduct to a rail only gates. An input that is not driven
// (never driven, or released) is an ordinary node with its own pulls. Which inputs are sources, pins or
// gate-only is taken with the wiring copy, so `inputs` edited by hand needs rewire() as the lists do.
//
// Before the first group walk of a settle, every driven input in the queue takes its value and
// switches its transistors (takeDrives): first every source and every gate-only input its drive,
// then every pin the value its group gives it once those have switched, each pin found before any
// is given. So no walk reaches through an input whose gates still hold its old value, and no pin is
// found through another input's gate in its old state, whatever the order in which the inputs are
// listed or queued.
class Simulation {
public:
    // A settle that has run as many passes as the circuit has nodes, at least MinWatchedPass, is
    // crossing nodes again or oscillating: from there on it looks for a state it has been in before.
    static constexpr std::size_t MinWatchedPass = 64;
    // Its bound, in passes per node (counted as above): a change that crossed every node this often
    // and still moves is taken for an oscillation too long to be recognised.
    static constexpr std::size_t PassesPerNode = 100;

    // Copies the circuit's wiring and conduction; std::out_of_range when a list names a node or
    // transistor that does not exist.
    explicit Simulation(Circuit& circuit);

    // Queues a node for the next settle unless it is queued already; std::out_of_range for a node
    // number outside the circuit.
    void queueNode(std::uint32_t node);
    // The pass from which a settle watches for a state it has been in: the node count, at least
    // MinWatchedPass. A change travels at least one node further per pass, so most circuits are
    // quiet well within it.
    std::size_t watchedPass() const {
        return queued.size() > MinWatchedPass ? queued.size() : MinWatchedPass;
    }
    // Passes one `settle` runs at most: PassesPerNode times watchedPass.
    std::size_t passLimit() const { return PassesPerNode * watchedPass(); }

    // Recomputes queued nodes pass by pass until nothing changes. A settle is cut only when the
    // circuit comes back to a state it was in during this settle (node values, conduction and the
    // queue of the next pass: it oscillates, and `oscillates` is set), or when passLimit passes have
    // run without either (`oscillates` false). A cut settle keeps the values of the last pass, sets
    // `quiet` false and counts itself in `cutSettles`; the nodes still queued stay in `next`, so the
    // next settle recomputes them first. Allocates nothing once the vectors have grown (a re-wired
    // circuit aside).
    // std::logic_error when the circuit's node count changed; std::out_of_range, with nothing
    // changed, when `next` (filled by hand) names a node outside the circuit or holds more entries
    // than it has nodes. Leaves `group`, `inGroup` and `level` as they were: it walks with scratch
    // of its own.
    void settle();
    // Queues every node, rails included, and settles.
    void stabilize();
    // Copies the circuit's wiring and conduction again (see above); std::out_of_range as for the
    // constructor, after which every step tries again.
    void rewire();
    // What settle does before its first pass, for tools that step through the passes themselves:
    // every driven input among `nodes` (the first pass's nodes) takes its value and switches its
    // transistors, the dependents of those that change are queued for the next pass as
    // recomputeNode queues them, and the inputs whose recomputation that was are taken out of
    // `nodes`. std::out_of_range for a node number outside the circuit.
    void takeDrives(std::vector<std::uint32_t>& nodes);

    // The steps of a pass, public for tools and tests; they work on `group`, `inGroup` and `level`.
    // Each throws std::out_of_range for a node number outside the circuit.
    void recomputeNode(std::uint32_t node);
    void computeGroup(std::uint32_t node);
    void addToGroup(std::uint32_t node);
    bool groupValue() const;

    Circuit* circuit;
    std::vector<std::uint32_t> current; // nodes recomputed in this pass
    std::vector<std::uint32_t> next;    // nodes queued for the next pass
    std::vector<std::uint8_t> queued;   // per node: 1 while in `next`
    // The group last collected by computeGroup, addToGroup or recomputeNode, in depth-first order,
    // its marks and its level.
    std::vector<std::uint32_t> group;
    std::vector<std::uint8_t> inGroup; // per node: 1 for members of `group`
    GroupLevel level = GroupLevel::Nothing;
    // The last settle became quiet; false when it was cut (see settle).
    bool quiet = true;
    // The last settle was cut because the circuit came back to a state it had been in: it
    // oscillates. False for a settle that became quiet or ran passLimit passes.
    bool oscillates = false;
    // Settles cut; whoever reports them sets it back to 0.
    std::uint32_t cutSettles = 0;

private:
    // A node's hot record, 32 bytes and aligned so that none straddles two cache lines: where its
    // signal channel entries start in `channels_` (they end where the next node's start); how many
    // of its channel entries conduct now, to a signal node, to the ground rail and to the supply
    // rail; which of the node's own bits rank it (pulled down, up, high, driven: the drive only for
    // an input that is not a source pin, a member of its group); then where its gates, dependent
    // (fall) and left_dependent (rise) lists start in `lists_` (the rise list ends where the next
    // node's gates start; after each left_dependent entry that is a source pin it names the c2 of
    // every transistor the node gates with that pin as c1). A node none of whose signal entries
    // conducts is a group of its own, found without reading them; a node that changes finds its
    // lists in the record already read for its group.
    enum Field : std::uint32_t {
        ChannelsAt = 0,
        SignalOn = 1,
        GroundOn = 2,
        SupplyOn = 3,
        Spare = 4,
        Gates = 5,
        Fall = 6,
        Rise = 7,
        FieldCount = 8
    };
    struct alignas(32) NodeLinks {
        std::uint32_t field[FieldCount];
    };
    // A transistor as switching sees it: the counters its first two channel entries add to while it
    // conducts (a node's SignalOn, GroundOn or SupplyOn, as indices into `links_` read as uint32)
    // and the positions of those entries in `channels_`. A spare counter and a spare entry, which
    // nothing reads, stand in for a missing entry and for the entry of an end on a rail, so that
    // switching does not branch. Entries beyond the first two (a transistor listed more than once
    // at a node) are in `extraEndings_`.
    struct TransistorLinks {
        std::uint32_t counter[2];
        std::uint32_t entry[2];
    };
    struct Ending {
        std::uint32_t counter;
        std::uint32_t entry;
    };
    // Per transistor in `switchStates_`, 16 bits wide rather than a byte: a store through a
    // character type may alias anything, and would make the compiler reload the passes' records.
    static constexpr std::uint16_t GateHigh = 1; // the gate value its conduction follows now
    static constexpr std::uint16_t PChannel = 2;
    static constexpr std::uint16_t MoreEntries = 4; // it has entries in extraEndings_
    struct WalkFrame {
        std::uint32_t node;
        std::uint32_t channel; // where to resume in channels_
    };
    class Passes;

    void checkNode(std::uint32_t node) const;
    void prepare();
    // The pass loop; with Sources false no node can be a source and the checks are left out.
    template <bool Sources>
    void runPasses(std::uint32_t* queue, std::uint32_t* following, std::size_t count);
    // One pass over `queue`, queueing into `following`; returns how many it queued. With Watch,
    // every change of a node value or of a transistor's conduction toggles its key in `changes`.
    template <bool Sources, bool Watch>
    std::size_t runPass(bool first, const std::uint32_t* queue, std::size_t count, std::uint32_t* following,
                        std::uint64_t& changes);
    // computeGroup's and addToGroup's collection into `group`.
    void collect(std::uint32_t node);
    // rewire's rise list of `node`, copied into lists_ from `from` on, gains after each source pin
    // the other ends of the switches that the node closes at it.
    void addSwitchedEnds(const Node& node, std::size_t from);
    // rewire's pinKinds_ and pins_, from the circuit's inputs, channel and gate lists.
    void classifyPins();

    std::vector<NodeLinks> links_; // one per node, and one more
    // Every node's channel entries to signal nodes, node after node, in `channels` order: the
    // other end times 2, plus 1 while the transistor conducts. Entries that can never join
    // anything (an unconnected end, both ends on the node itself) are left out; entries to a rail
    // are only counted in `links_`.
    std::vector<std::uint32_t> channels_;
    std::vector<std::uint32_t> lists_;      // every node's gates, dependent and rise lists
    std::vector<std::uint32_t> risers_;     // rewire's scratch
    std::vector<std::uint32_t> pins_;       // every input that is a signal node, once, in input order
    std::vector<std::uint32_t> drivenPins_; // what the gather of drives leaves for takeDrives: the
    std::vector<std::uint32_t> memberPins_; // inputs that take their drive, and the pins
    // Per node: SourcePin for an input with signal channels that no driver of its own reaches (see
    // Driven inputs above), a source while driven; MemberPin for a pin, a member of its group;
    // GatePin for an input that only gates; 0 for every other node. Apart from the records, so that the check
    // of every queued node reads a byte the cache holds.
    static constexpr std::uint8_t SourcePin = 1;
    static constexpr std::uint8_t MemberPin = 2;
    static constexpr std::uint8_t GatePin = 4;
    std::vector<std::uint8_t> pinKinds_;
    std::vector<TransistorLinks> transistorLinks_;
    std::vector<std::uint16_t> switchStates_;
    std::vector<std::uint32_t> extraStart_; // per transistor, and one more: its entries in extraEndings_
    std::vector<Ending> extraEndings_;
    bool pairsSymmetric_ = false;     // every transistor's signal entries are its two ends, each once
    bool hasSourcePins_ = false;      // some node is a source pin
    std::size_t inputCount_ = 0;      // the circuit's input count when the copy was taken
    std::uint64_t changeStamp_ = 0;   // the circuit's stamp when the copy was taken
    std::size_t transistorCount_ = 0; // and its transistor count

    // A settle's own scratch, sized to the node count: the nodes of the running and of the
    // following pass (a node is queued for the following pass while its queuedFor_ equals the
    // running pass's stamp), the members of the walk under way with their marks (a node is a member while
    // its mark equals walkStamp_), and the open nodes of the walk.
    std::vector<std::uint32_t> queues_[2];
    std::vector<std::uint32_t> queuedFor_; // per node: the stamp of the pass it is queued for
    std::uint32_t passStamp_ = 0;
    std::vector<std::uint32_t> members_;
    std::vector<std::uint32_t> walkMarks_;
    std::uint32_t walkStamp_ = 0;
    std::vector<WalkFrame> frames_;
    // The groups a recomputed source has recomputed around it: a node is in one while its mark
    // equals reachStamp_.
    std::vector<std::uint32_t> reachMarks_;
    std::uint32_t reachStamp_ = 0;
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
