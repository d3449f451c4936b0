// Settling a switch-level circuit: group collection, recomputation and the pass loop.
//
// The passes recompute exactly the nodes, in exactly the order, that the per-node lists of the
// circuit ask for (with the source rule of driven inputs, see Simulation); what is faster is how
// they get there. The lists are copied into flat arrays, a
// node's channel entries carry the other end and the conduction of their transistor, and each node
// counts its conducting entries to signal nodes and to each rail: so a group's rails are known
// without visiting its rail entries, and a node without a conducting signal entry is a group of its
// own without visiting any; two nodes joined by their only conducting entries are a pair found
// without a walk. Most recomputations in a real chip are of such groups.
#include "morl/mos.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace morl::mos {

namespace {

constexpr int NothingRank = static_cast<int>(GroupLevel::Nothing);
constexpr int PulledUpRank = static_cast<int>(GroupLevel::PulledUp);
constexpr int PulledDownRank = static_cast<int>(GroupLevel::PulledDown);
constexpr int DrivenHighRank = static_cast<int>(GroupLevel::DrivenHigh);
constexpr int DrivenLowRank = static_cast<int>(GroupLevel::DrivenLow);
constexpr int GroundRank = static_cast<int>(GroupLevel::Ground);
constexpr int SupplyRank = static_cast<int>(GroupLevel::Supply);
static_assert(static_cast<int>(GroupLevel::WasHigh) == 1 && NothingRank == 0,
              "a node's value is its rank when nothing stronger holds it");

int railRank(std::uint32_t rail) {
    return rail == GroundNode ? GroundRank : SupplyRank;
}

// Bit r is the value of a group of rank r: high for WasHigh, PulledUp, DrivenHigh and Supply.
constexpr unsigned HighRanks = (1u << static_cast<int>(GroupLevel::WasHigh)) | (1u << PulledUpRank) |
                               (1u << DrivenHighRank) | (1u << SupplyRank);

// The rank a member gives its group, indexed by bit 0 pulled down, bit 1 pulled up, bit 2 high,
// bit 3 driven (only an input is: see Node::hold; a source never joins a group), bit 4 conducting to
// ground, bit 5 conducting to the supply.
constexpr std::array<std::int8_t, 64> MemberRank = [] {
    std::array<std::int8_t, 64> rank{};
    for (unsigned i = 0; i < 64; ++i)
        rank[i] = static_cast<std::int8_t>((i & 16)         ? GroundRank
                                           : (i & 32)       ? SupplyRank
                                           : (i & 9) == 9   ? DrivenLowRank
                                           : (i & 10) == 10 ? DrivenHighRank
                                           : (i & 1)        ? PulledDownRank
                                           : (i & 2)        ? PulledUpRank
                                                            : static_cast<int>((i >> 2) & 1));
    return rank;
}();

// A node's pulldown, pullup, value and driven, read as one word: they are consecutive bytes (driven
// the lowest bit of the fourth, where GCC and Clang put the first bit-field after them), so on a
// little-endian machine they are its bits 0, 8, 16 and 24, which the product gathers into bits
// 24-27 without carries.
static_assert(offsetof(Node, pullup) == offsetof(Node, pulldown) + 1 &&
                  offsetof(Node, value) == offsetof(Node, pulldown) + 2 &&
                  offsetof(Node, pulldown) + 4 <= sizeof(Node) && sizeof(bool) == 1,
              "a node's pulls, value and drive are read as one word");
unsigned ownBits(const Node& node) {
#if defined(__GNUC__)
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, reinterpret_cast<const unsigned char*>(&node) + offsetof(Node, pulldown), 4);
        return ((word & 0x01010101u) * 0x01020408u) >> 24;
    }
#endif
    return unsigned{node.pulldown} | unsigned{node.pullup} << 1 | unsigned{node.value} << 2 |
           unsigned{node.driven} << 3;
}

bool rankValue(int rank) {
    return rank >= 0 && rank < 32 && ((HighRanks >> rank) & 1u);
}

// The same for a rank the passes computed, which is always one of the eight.
bool knownRankValue(int rank) {
    return (HighRanks >> rank) & 1u;
}

// The rank a drive from outside gives an input: DrivenLow pulled down (or both ways), DrivenHigh
// pulled up; 0 while it is not driven, or driven without a pull (a script's doing).
int driveRank(const Node& node) {
    if (!node.driven) return 0;
    return node.pulldown ? DrivenLowRank : node.pullup ? DrivenHighRank : 0;
}

// How many places ahead of the node being recomputed the passes fetch records.
constexpr std::size_t LookAhead = 6;

// Node numbers are stored doubled in the channel entries; counts and list positions leave room for
// the spare entry and the last record's fields.
constexpr std::size_t MaxNodes = 0x7FFFFFFF;
constexpr std::size_t MaxEntries = 0xFFFFFFEF;

std::uint32_t checkedCount(std::size_t value, const char* what) {
    if (value > MaxEntries) throw std::out_of_range(std::string("the circuit has too many ") + what);
    return static_cast<std::uint32_t>(value);
}

// A new stamp; when the counter wraps, every stamp is cleared first so none can be mistaken.
template <class Clear>
std::uint32_t nextStamp(std::uint32_t& counter, Clear clear) {
    if (++counter == 0) {
        clear();
        counter = 1;
    }
    return counter;
}

// A settle's state between two passes is the node values, the transistors' conduction and the
// queue of the next pass: nothing else decides what the passes do. Past its watched pass a settle
// keeps a hash of the first two as the exclusive-or of the keys of every node and transistor that
// changed an odd number of times since (so none need be read to start it); the queue's length and
// its hash in order complete it, the hash taken only where the rest already matches. Keys from the
// splitmix64 finaliser: distinct and well spread.
constexpr std::uint64_t spread(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}
constexpr std::uint64_t nodeKey(std::uint32_t n) {
    return spread(n);
}
constexpr std::uint64_t transistorKey(std::uint32_t t) {
    return spread(std::uint64_t{t} | std::uint64_t{1} << 32);
}
std::uint64_t queueHash(const std::uint32_t* queue, std::size_t count) {
    std::uint64_t h = count;
    for (std::size_t i = 0; i < count; ++i) h = (h ^ queue[i]) * 0x100000001B3u;
    return spread(h);
}

struct SettleState {
    std::uint64_t changes;
    std::size_t count;
    std::uint64_t queue;
};

// The queueing of a watched pass: as `queue` does, and every change's key toggled in `changes`.
template <class Queue>
struct WatchedQueue {
    Queue queue;
    std::uint64_t* changes;
    void operator()(std::uint32_t n) const { queue(n); }
    void changed(std::uint64_t key) const { *changes ^= key; }
};
template <class Enqueue>
concept Watching = requires(const Enqueue& e) {
    e.changed(std::uint64_t{});
};

// After a settle that was cut: the values of the last pass stay, and what it queued is
// recomputed first by the next settle, or a node whose input changed in the last pass would keep a
// stale value for good. Out of line, away from the passes' loop.
[[gnu::cold, gnu::noinline]] void keepQueued(Simulation& sim, const std::uint32_t* queue, std::size_t count) {
    ++sim.cutSettles;
    for (std::size_t i = 0; i < count; ++i) {
        sim.queued[queue[i]] = 1;
        sim.next.push_back(queue[i]);
    }
}

} // namespace

// The hot part of settling, over raw views of the circuit records, the adjacency and the scratch,
// so that the compiler keeps them in registers across the byte stores of values and conduction.
class Simulation::Passes {
public:
    explicit Passes(Simulation& s)
        : nodes(s.circuit->nodes.data()), transistors(s.circuit->transistors.data()),
          links(s.links_.data()->field), channels(s.channels_.data()), lists(s.lists_.data()),
          switches(s.transistorLinks_.data()), states(s.switchStates_.data()),
          extraStart(s.extraStart_.data()), extraEndings(s.extraEndings_.data()), marks(s.walkMarks_.data()),
          members(s.members_.data()), frames(s.frames_.data()), pinKinds(s.pinKinds_.data()),
          pairs(s.pairsSymmetric_), sim(s) {}

    // The rank a member gives its group: its conducting rails, else its pulls, else its value.
    // Looked up rather than tested in turn: which of these hold varies from node to node without a
    // pattern, so a chain of branches would mostly be guessed wrong.
    [[gnu::always_inline]] int rankOf(std::uint32_t n) const {
        const std::uint32_t* const l = links + n * FieldCount;
        return MemberRank[ownBits(nodes[n]) | unsigned{l[GroundOn] != 0} << 4 |
                          unsigned{l[SupplyOn] != 0} << 5];
    }

    // The rank of a source (DrivenLow or DrivenHigh), or 0 for any other node: a source pin is a
    // source only while it is driven.
    int sourceRank(std::uint32_t n) const {
        if (__builtin_expect(pinKinds[n] != SourcePin, 1)) return 0;
        return driveRank(nodes[n]);
    }

    // Before the first walk of a settle, every driven input queued for it takes its value and
    // switches its transistors, in two rounds. First every source and every input that only gates
    // takes its drive. Then every other input (a pin) takes the value its group has as those
    // switches leave it; all of those are found before any is given, so that none is found through
    // another's old gates, nor through a gate still in its old state: the order of the inputs does
    // not matter. In two steps, as the settle needs them: a gather while the queue is read,
    // takeDrives once the first pass can take what they queue. Between them drivenPins_ holds the
    // first round, each input as its number times 2 plus its drive, and memberPins_ the pins.
    //
    // With sources: the driven inputs for which queued(n) holds, in input order.
    template <class Queued>
    void gatherSourceDrives(Queued queued) const {
        sim.drivenPins_.clear();
        sim.memberPins_.clear();
        for (const std::uint32_t n : sim.pins_)
            if (queued(n) && nodes[n].driven) gatherDrive(n);
    }
    // Without sources, as the queue `from` is read (each node's queue mark cleared): every node but
    // a driven input alone in its group goes to keep(n); such an input takes its value before the
    // first pass, which need not recompute it. Queue order, as the pass would have taken them.
    template <class Keep>
    void gatherPinDrives(const std::uint32_t* from, std::size_t count, Keep keep) const {
        sim.drivenPins_.clear();
        sim.memberPins_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t n = from[i];
            sim.queued[n] = 0;
            if (pinKinds[n] == 0 || !nodes[n].driven) {
                keep(n);
                continue;
            }
            gatherDrive(n);
            if (links[n * FieldCount + SignalOn] != 0) keep(n);
        }
    }
    void gatherDrive(std::uint32_t n) const {
        if (pinKinds[n] == MemberPin) {
            sim.memberPins_.push_back(n);
        } else if (pinKinds[n] == GatePin) {
            sim.drivenPins_.push_back(n * 2 + (knownRankValue(rankOf(n)) ? 1u : 0u));
        } else if (const int rank = sourceRank(n)) {
            sim.drivenPins_.push_back(n * 2 + (knownRankValue(rank) ? 1u : 0u));
        }
    }
    template <bool Sources, class Enqueue>
    void takeDrives(Enqueue enqueue) const {
        for (const std::uint32_t input : sim.drivenPins_) apply(input >> 1, (input & 1u) != 0, enqueue);
        sim.drivenPins_.clear();
        std::vector<std::uint32_t>& pins = sim.memberPins_;
        std::size_t changing = 0;
        for (const std::uint32_t n : pins)
            if (const bool v = valueOfGroup<Sources>(n); v != nodes[n].value)
                pins[changing++] = n * 2 + (v ? 1u : 0u);
        for (std::size_t k = 0; k < changing; ++k) apply(pins[k] >> 1, (pins[k] & 1u) != 0, enqueue);
        pins.clear();
    }

    // The value of the group of signal node n, which is not a source, as it stands; nothing changes.
    template <bool Sources>
    bool valueOfGroup(std::uint32_t n) const {
        if (links[n * FieldCount + SignalOn] == 0) return knownRankValue(rankOf(n));
        const std::uint32_t stamp =
            nextStamp(sim.walkStamp_, [&] { std::fill(sim.walkMarks_.begin(), sim.walkMarks_.end(), 0); });
        marks[n] = stamp;
        return knownRankValue(walk<Sources>(n, NothingRank, frames, [&](std::uint32_t m) {
            if (marks[m] == stamp) return false;
            marks[m] = stamp;
            return true;
        }));
    }

    // A source recomputed: it takes its driven value, then every group it conducts to that is not
    // a source is recomputed, each once, in the order of its entries: a group walk does not enter
    // a source, so a change of its drive reaches them only so.
    template <class Enqueue>
    void recomputeSource(std::uint32_t n, int rank, Enqueue enqueue) const {
        apply(n, knownRankValue(rank), enqueue);
        std::uint32_t* const reachMarks = sim.reachMarks_.data();
        const std::uint32_t reached =
            nextStamp(sim.reachStamp_, [&] { std::fill(sim.reachMarks_.begin(), sim.reachMarks_.end(), 0); });
        const std::uint32_t end = links[(n + 1) * FieldCount + ChannelsAt];
        // Recomputing a group may switch transistors at the source: each entry is read as it is now.
        for (std::uint32_t pos = links[n * FieldCount + ChannelsAt]; pos < end; ++pos) {
            if (!(channels[pos] & 1)) continue;
            const std::uint32_t other = channels[pos] >> 1;
            if (reachMarks[other] == reached || sourceRank(other) != 0) continue;
            recomputeGroup<true>(other, enqueue, [&](std::uint32_t m) { reachMarks[m] = reached; });
        }
    }

    // Recomputes the group of signal node n, which is not a source, and gives its value to every
    // member, each of which `visit` sees.
    template <bool Sources, class Enqueue, class Visit>
    void recomputeGroup(std::uint32_t n, Enqueue enqueue, Visit visit) const {
        const std::uint32_t signalOn = links[n * FieldCount + SignalOn];
        if (signalOn == 0) {
            // A group of its own: the walk would find nothing else.
            apply(n, knownRankValue(rankOf(n)), enqueue);
            visit(n);
            return;
        }
        if (signalOn == 1 && pairs) {
            // One conducting entry, to m: when m has only that one too (the same transistor seen
            // from its other end), the group is the pair, in the walk's order n, m.
            std::uint32_t pos = links[n * FieldCount + ChannelsAt];
            while (!(channels[pos] & 1)) ++pos;
            const std::uint32_t m = channels[pos] >> 1;
            if (links[m * FieldCount + SignalOn] == 1 && (!Sources || sourceRank(m) == 0)) {
                const bool v = knownRankValue(std::max(rankOf(n), rankOf(m)));
                apply(n, v, enqueue);
                apply(m, v, enqueue);
                visit(n);
                visit(m);
                return;
            }
        }
        const std::uint32_t stamp =
            nextStamp(sim.walkStamp_, [&] { std::fill(sim.walkMarks_.begin(), sim.walkMarks_.end(), 0); });
        std::size_t memberCount = 0;
        const auto join = [&](std::uint32_t m) {
            if (marks[m] == stamp) return false;
            marks[m] = stamp;
            members[memberCount++] = m;
            return true;
        };
        join(n);
        const bool v = knownRankValue(walk<Sources>(n, NothingRank, frames, join));
        for (std::size_t k = 0; k < memberCount; ++k) {
            apply(members[k], v, enqueue);
            visit(members[k]);
        }
    }

    // The depth-first walk over conducting entries from `start`, which join(start) has just made a
    // member; join(n) makes n a member and returns true, or returns false for a member. Members
    // join in exactly the order of a recursive walk in `channels` order (the order in which they
    // are given their value); the explicit stack holds the nodes above the current one, so a long
    // pass-transistor chain cannot exhaust the call stack. Returns the highest rank met, at least
    // `rank`. With Sources, a source met on the way adds its rank and is not entered.
    template <bool Sources, class Join>
    int walk(std::uint32_t start, int rank, WalkFrame* frames, Join join) const {
        std::uint32_t node = start;
        rank = std::max(rank, rankOf(node));
        std::uint32_t pos = links[node * FieldCount + ChannelsAt];
        // None of a node's entries need reading when none of them conducts.
        std::uint32_t end =
            links[node * FieldCount + SignalOn] ? links[(node + 1) * FieldCount + ChannelsAt] : pos;
        std::size_t depth = 0;
        for (;;) {
            while (pos < end) {
                const std::uint32_t entry = channels[pos++];
                if (!(entry & 1)) continue; // not conducting
                const std::uint32_t other = entry >> 1;
                if constexpr (Sources) {
                    if (const int driven = sourceRank(other)) {
                        rank = std::max(rank, driven);
                        continue;
                    }
                }
                if (!join(other)) continue;
                frames[depth++] = {node, pos};
                node = other;
                rank = std::max(rank, rankOf(node));
                pos = links[node * FieldCount + ChannelsAt];
                end = links[node * FieldCount + SignalOn] ? links[(node + 1) * FieldCount + ChannelsAt] : pos;
            }
            if (depth == 0) return rank;
            --depth;
            node = frames[depth].node;
            pos = frames[depth].channel;
            end = links[(node + 1) * FieldCount + ChannelsAt];
        }
    }

    // The public steps' queueing: into `next` for the next pass, a source never (nothing in the
    // circuit changes one).
    void queueNext(std::uint32_t n) const {
        if (sim.queued[n] || sourceRank(n) != 0) return;
        sim.queued[n] = 1;
        sim.next.push_back(n);
    }

    // Gives a member of a recomputed group the group's value: switches the transistors it gates and
    // queues its dependents through `enqueue` when that changes it.
    template <class Enqueue>
    [[gnu::always_inline]] void apply(std::uint32_t m, bool v, Enqueue enqueue) const {
        Node& member = nodes[m];
        // Most recomputations of a real chip change nothing.
        if (__builtin_expect(member.value == v, 1)) return;
        member.value = v;
        if constexpr (Watching<Enqueue>) enqueue.changed(nodeKey(m));
        const std::uint32_t* const l = links + m * FieldCount;
        const std::uint32_t fall = l[Fall];
        const std::uint32_t rise = l[Rise];
        for (std::uint32_t i = l[Gates]; i < fall; ++i) {
            const bool switched = switchTransistor(lists[i], v);
            if constexpr (Watching<Enqueue>) {
                if (switched) enqueue.changed(transistorKey(lists[i]));
            }
        }
        const std::uint32_t from = v ? rise : fall;
        const std::uint32_t to = v ? l[FieldCount + Gates] : rise;
        for (std::uint32_t i = from; i < to; ++i) enqueue(lists[i]);
    }

    // A transistor whose gate took value v: when that changes its conduction, the change goes to
    // its record, its channel entries and their counters. Returns whether it switched.
    [[gnu::always_inline]] bool switchTransistor(std::uint32_t ti, bool v) const {
        const std::uint16_t state = states[ti];
        // Already in its new state only when listed under two gates, or when its `on` did not
        // follow its gate.
        if (__builtin_expect((state & GateHigh) == unsigned{v}, 0)) return false;
        const bool on = v != ((state & PChannel) != 0);
        states[ti] = state ^ GateHigh;
        transistors[ti].on = on;
        const std::uint32_t delta = on ? 1u : ~0u; // +1 or -1 in unsigned arithmetic
        const TransistorLinks& t = switches[ti];
        links[t.counter[0]] += delta;
        links[t.counter[1]] += delta;
        channels[t.entry[0]] ^= 1u;
        channels[t.entry[1]] ^= 1u;
        if (state & MoreEntries) {
            for (std::uint32_t k = extraStart[ti]; k < extraStart[ti + 1]; ++k) {
                links[extraEndings[k].counter] += delta;
                channels[extraEndings[k].entry] ^= 1u;
            }
        }
        return true;
    }

    Node* const nodes;
    Transistor* const transistors;
    std::uint32_t* const links; // the NodeLinks records as one array
    std::uint32_t* const channels;
    const std::uint32_t* const lists;
    const TransistorLinks* const switches;
    std::uint16_t* const states;
    const std::uint32_t* const extraStart;
    const Ending* const extraEndings;
    std::uint32_t* const marks;
    std::uint32_t* const members;
    WalkFrame* const frames;
    const std::uint8_t* const pinKinds;
    const bool pairs;
    Simulation& sim; // for the stamps and the rarely used scratch
};

Simulation::Simulation(Circuit& c) : circuit(&c), queued(c.nodes.size(), 0), inGroup(c.nodes.size(), 0) {
    // Every node is in a pass's queue at most once and in a group at most once, so these sizes are
    // never exceeded and settling never allocates.
    const std::size_t n = c.nodes.size();
    current.reserve(n);
    next.reserve(n);
    group.reserve(n);
    // Room for the nodes the passes look ahead at beyond the last one; every entry ever written is a
    // node number, so what lies beyond a queue's end can always be looked at.
    queues_[0].assign(n + LookAhead, 0);
    queues_[1].assign(n + LookAhead, 0);
    queuedFor_.assign(n, 0);
    members_.resize(n);
    walkMarks_.assign(n, 0);
    frames_.resize(n);
    reachMarks_.assign(n, 0);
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

    classifyPins();

    // Reused, so that copying again after a cold reset allocates nothing.
    links_.clear();
    channels_.clear();
    lists_.clear();
    std::vector<std::uint32_t> endingCount(transistorCount, 0);
    if ((nodeCount + 1) * FieldCount > MaxEntries) throw std::out_of_range("the circuit has too many nodes");
    for (std::size_t n = 0; n < nodeCount; ++n) {
        const Node& node = c.nodes[n];
        NodeLinks links{};
        links.field[ChannelsAt] = checkedCount(channels_.size(), "channel entries");
        // A rail is never walked from, so its own entries are not needed.
        for (std::uint32_t ti : n > SupplyNode ? node.channels : std::vector<std::uint32_t>{}) {
            const Transistor& t = c.transistors[checkTransistor(ti)];
            const std::uint32_t other = otherEnd(t, n);
            if (other == InvalidIndex) continue;
            ++endingCount[ti];
            if (other == GroundNode)
                links.field[GroundOn] += t.on;
            else if (other == SupplyNode)
                links.field[SupplyOn] += t.on;
            else {
                channels_.push_back(other * 2 + (t.on ? 1 : 0));
                links.field[SignalOn] += t.on;
            }
        }
        links.field[Gates] = checkedCount(lists_.size(), "list entries");
        for (std::uint32_t ti : node.gates) lists_.push_back(checkTransistor(ti));
        links.field[Fall] = checkedCount(lists_.size(), "list entries");
        appendNodes(node.dependent);
        links.field[Rise] = checkedCount(lists_.size(), "list entries");
        appendNodes(node.left_dependent);
        if (hasSourcePins_) addSwitchedEnds(node, lists_.size() - node.left_dependent.size());
        links_.push_back(links);
    }
    NodeLinks end{};
    end.field[ChannelsAt] = checkedCount(channels_.size(), "channel entries");
    end.field[Gates] = checkedCount(lists_.size(), "list entries");
    links_.push_back(end);

    // Where each transistor's entries are, so that switching it updates them and their counts. The
    // spare counter is a field the passes never read (the last record's SignalOn); the spare
    // entry lies beyond every node's entries.
    const std::uint32_t spareCounter = static_cast<std::uint32_t>(nodeCount * FieldCount + SignalOn);
    const std::uint32_t spareEntry = checkedCount(channels_.size(), "channel entries");
    channels_.push_back(0);
    transistorLinks_.assign(transistorCount, {{spareCounter, spareCounter}, {spareEntry, spareEntry}});
    switchStates_.resize(transistorCount);
    extraStart_.assign(transistorCount + 1, 0);
    for (std::size_t t = 0; t < transistorCount; ++t) {
        const Transistor& tr = c.transistors[t];
        switchStates_[t] =
            static_cast<std::uint16_t>((tr.on != tr.pmos ? GateHigh : 0) | (tr.pmos ? PChannel : 0) |
                                       (endingCount[t] > 2 ? MoreEntries : 0));
        extraStart_[t + 1] = extraStart_[t] + (endingCount[t] > 2 ? endingCount[t] - 2 : 0);
    }
    extraEndings_.resize(extraStart_[transistorCount]);
    std::fill(endingCount.begin(), endingCount.end(), 0);
    std::uint32_t pos = 0;
    for (std::size_t n = SupplyNode + 1; n < nodeCount; ++n) {
        for (std::uint32_t ti : c.nodes[n].channels) {
            const std::uint32_t other = otherEnd(c.transistors[ti], n);
            if (other == InvalidIndex) continue;
            const std::uint32_t counter =
                static_cast<std::uint32_t>(n * FieldCount) + (other == GroundNode   ? GroundOn
                                                              : other == SupplyNode ? SupplyOn
                                                                                    : SignalOn);
            const std::uint32_t entry = other <= SupplyNode ? spareEntry : pos++;
            const std::uint32_t k = endingCount[ti]++;
            if (k < 2) {
                transistorLinks_[ti].counter[k] = counter;
                transistorLinks_[ti].entry[k] = entry;
            } else {
                extraEndings_[extraStart_[ti] + k - 2] = {counter, entry};
            }
        }
    }
    // A pair of nodes joined by one conducting transistor, neither with another conducting signal
    // entry, is a whole group only when each transistor's signal entries are the two ends seen from
    // each other; lists edited by hand need not be, and then every such group is walked.
    pairsSymmetric_ = true;
    for (std::size_t t = 0; t < transistorCount && pairsSymmetric_; ++t) {
        const TransistorLinks& tl = transistorLinks_[t];
        const auto isSignal = [&](std::uint32_t k) { return tl.entry[k] != spareEntry; };
        if (switchStates_[t] & MoreEntries) {
            pairsSymmetric_ = false;
        } else if (isSignal(0) || isSignal(1)) {
            pairsSymmetric_ = isSignal(0) && isSignal(1) &&
                              channels_[tl.entry[0]] >> 1 == tl.counter[1] / FieldCount &&
                              channels_[tl.entry[1]] >> 1 == tl.counter[0] / FieldCount;
        }
    }
    changeStamp_ = c.changeStamp();
    transistorCount_ = transistorCount;
    inputCount_ = c.inputs.size();
}

void Simulation::classifyPins() {
    const Circuit& c = *circuit;
    const std::size_t nodeCount = c.nodes.size();
    const std::size_t transistorCount = c.transistors.size();
    pinKinds_.assign(nodeCount, 0);
    hasSourcePins_ = false;
    pins_.clear();
    drivenPins_.clear();
    memberPins_.clear();
    for (const std::uint32_t n : c.inputs) {
        if (n <= SupplyNode || n >= nodeCount || pinKinds_[n] != 0) continue;
        pinKinds_[n] = MemberPin;
        pins_.push_back(n);
    }
    drivenPins_.reserve(pins_.size());
    memberPins_.reserve(pins_.size());
    if (pins_.empty()) return;

    const auto transistor = [&](std::uint32_t t) -> const Transistor& {
        if (t >= transistorCount)
            throw std::out_of_range("transistor " + std::to_string(t) +
                                    " is listed but not in the circuit (" + std::to_string(transistorCount) +
                                    " transistors)");
        return c.transistors[t];
    };
    // The end the walk takes from node n, or InvalidIndex when it can never join anything.
    const auto otherEnd = [&](const Transistor& t, std::uint32_t n) {
        const std::uint32_t other = t.c1 == n ? t.c2 : t.c1;
        return other > SupplyNode && (other >= nodeCount || other == n) ? InvalidIndex : other;
    };
    // A switch may conduct when a signal node gates it (the passes switch it) or when it conducts
    // now; any other never changes, and one that is off joins nothing, ever.
    std::vector<std::uint8_t> mayConduct(transistorCount, 0);
    for (std::size_t t = 0; t < transistorCount; ++t) mayConduct[t] = c.transistors[t].on;
    for (std::size_t n = SupplyNode + 1; n < nodeCount; ++n)
        for (const std::uint32_t ti : c.nodes[n].gates) {
            transistor(ti);
            mayConduct[ti] = 1;
        }
    // Marks beside the pin kinds, on nodes that are no inputs: reached from ground, from the supply
    // (through switches that may conduct, not through inputs), and a driver's node (reached from a
    // rail through nodes that carry no pull and that only one rail reaches).
    constexpr std::uint8_t FromGround = 8;
    constexpr std::uint8_t FromSupply = 16;
    constexpr std::uint8_t Driver = 32;
    const auto isPin = [&](std::uint32_t n) {
        return (pinKinds_[n] & (SourcePin | MemberPin | GatePin)) != 0;
    };
    const auto pulled = [&](std::uint32_t n) {
        const Node& node = c.nodes[n];
        return node.driven || node.held ? node.ownPullup || node.ownPulldown : node.pullup || node.pulldown;
    };
    // Who lists whom: for each signal node, the nodes that are no inputs with a switch that may
    // conduct to it in their own lists, which a group walk follows from them to it.
    std::vector<std::uint32_t> listedByAt(nodeCount + 1, 0);
    std::vector<std::uint32_t> listedBy;
    const auto forEachLink = [&](auto visit) {
        for (std::uint32_t n = SupplyNode + 1; n < nodeCount; ++n) {
            if (isPin(n)) continue;
            for (const std::uint32_t ti : c.nodes[n].channels) {
                const std::uint32_t other = otherEnd(transistor(ti), n);
                if (mayConduct[ti] && other != InvalidIndex && other > SupplyNode) visit(n, other);
            }
        }
    };
    forEachLink([&](std::uint32_t, std::uint32_t other) { ++listedByAt[other + 1]; });
    for (std::size_t n = 0; n < nodeCount; ++n) listedByAt[n + 1] += listedByAt[n];
    listedBy.resize(listedByAt[nodeCount]);
    std::vector<std::uint32_t> filled(listedByAt.begin(), listedByAt.end() - 1);
    forEachLink([&](std::uint32_t n, std::uint32_t other) { listedBy[filled[other]++] = n; });
    std::vector<std::uint32_t> open;
    // Marks with `mark` every node that is no input and whose group walk could reach `rail` (either
    // rail when it is InvalidIndex) through switches that may conduct and over nodes that `passes`
    // lets through, itself one of them.
    const auto reach = [&](std::uint32_t rail, std::uint8_t mark, auto passes) {
        for (std::uint32_t n = SupplyNode + 1; n < nodeCount; ++n) {
            if (isPin(n) || !passes(n)) continue;
            for (const std::uint32_t ti : c.nodes[n].channels) {
                const std::uint32_t other = otherEnd(transistor(ti), n);
                if (!mayConduct[ti] || other > SupplyNode || (rail != InvalidIndex && other != rail))
                    continue;
                pinKinds_[n] |= mark;
                open.push_back(n);
                break;
            }
        }
        while (!open.empty()) {
            const std::uint32_t n = open.back();
            open.pop_back();
            for (std::uint32_t k = listedByAt[n]; k < listedByAt[n + 1]; ++k) {
                const std::uint32_t m = listedBy[k];
                if ((pinKinds_[m] & mark) || !passes(m)) continue;
                pinKinds_[m] |= mark;
                open.push_back(m);
            }
        }
    };
    const auto anyNode = [](std::uint32_t) { return true; };
    reach(GroundNode, FromGround, anyNode);
    reach(SupplyNode, FromSupply, anyNode);
    reach(InvalidIndex, Driver, [&](std::uint32_t n) {
        return !pulled(n) && (pinKinds_[n] & (FromGround | FromSupply)) != (FromGround | FromSupply);
    });
    // A pin with a switch that may conduct to a rail or to a driver's node is a member of its
    // group; one with other signal switches a source while driven; one with none only gates, and
    // its value is its drive.
    for (const std::uint32_t n : pins_) {
        bool toRail = false;
        bool toSignal = false;
        for (const std::uint32_t ti : c.nodes[n].channels) {
            const std::uint32_t other = otherEnd(transistor(ti), n);
            if (other == InvalidIndex) continue;
            toSignal = toSignal || other > SupplyNode;
            toRail = toRail || (mayConduct[ti] &&
                                (other <= SupplyNode || (!isPin(other) && (pinKinds_[other] & Driver) != 0)));
        }
        pinKinds_[n] = toRail ? MemberPin : toSignal ? SourcePin : GatePin;
        hasSourcePins_ = hasSourcePins_ || pinKinds_[n] == SourcePin;
    }
    for (std::uint32_t n = SupplyNode + 1; n < nodeCount; ++n)
        if (!isPin(n)) pinKinds_[n] = 0;
}

void Simulation::addSwitchedEnds(const Node& node, std::size_t from) {
    // A rising gate names c1 only, which as a source is never queued: the other side of each switch
    // it closes follows c1's entry, where it stands when c1 is a rail.
    const Circuit& c = *circuit;
    const std::size_t nodeCount = c.nodes.size();
    risers_.assign(lists_.begin() + static_cast<std::ptrdiff_t>(from), lists_.end());
    lists_.resize(from);
    for (const std::uint32_t d : risers_) {
        lists_.push_back(d);
        if (pinKinds_[d] != SourcePin) continue;
        for (const std::uint32_t ti : node.gates) {
            const Transistor& t = c.transistors[ti];
            if (t.c1 == d && t.c2 > SupplyNode && t.c2 < nodeCount && t.c2 != d) lists_.push_back(t.c2);
        }
    }
}

namespace {

// Out of line, so that the check inlined into every queueing stays a compare and a branch.
[[gnu::cold, gnu::noinline]] void throwNodeOutOfRange(std::uint32_t node, std::size_t nodeCount) {
    throw std::out_of_range("node " + std::to_string(node) + " is not in the simulated circuit (" +
                            std::to_string(nodeCount) + " nodes)");
}

} // namespace

inline void Simulation::checkNode(std::uint32_t node) const {
    if (__builtin_expect(node >= queued.size(), 0)) throwNodeOutOfRange(node, queued.size());
}

inline void Simulation::prepare() {
    // The passes index the circuit's nodes by the sizes taken at construction.
    if (circuit->nodes.size() != queued.size())
        throw std::logic_error("the simulated circuit's node count changed under its simulation");
    if (circuit->changeStamp() != changeStamp_ || circuit->transistors.size() != transistorCount_ ||
        circuit->inputs.size() != inputCount_)
        rewire();
}

void Simulation::queueNode(std::uint32_t node) {
    checkNode(node);
    if (queued[node]) return;
    queued[node] = 1;
    next.push_back(node);
}

void Simulation::collect(std::uint32_t node) {
    if (node <= SupplyNode) {
        level = std::max(level, static_cast<GroupLevel>(railRank(node)));
        return;
    }
    if (inGroup[node]) return;
    const auto join = [this](std::uint32_t n) {
        if (inGroup[n]) return false;
        inGroup[n] = 1;
        group.push_back(n);
        return true;
    };
    join(node);
    const Passes passes(*this);
    if (const int driven = passes.sourceRank(node)) {
        level = std::max(level, static_cast<GroupLevel>(driven));
        return;
    }
    level = static_cast<GroupLevel>(passes.walk<true>(node, static_cast<int>(level), frames_.data(), join));
}

void Simulation::addToGroup(std::uint32_t node) {
    checkNode(node);
    prepare();
    collect(node);
}

void Simulation::computeGroup(std::uint32_t node) {
    checkNode(node);
    prepare();
    // Only the previous members are marked, so clearing them is the same as clearing every mark.
    for (std::uint32_t m : group) inGroup[m] = 0;
    group.clear();
    level = GroupLevel::Nothing;
    collect(node);
}

void Simulation::recomputeNode(std::uint32_t node) {
    computeGroup(node);
    const bool v = groupValue();
    const Passes passes(*this);
    const auto enqueue = [&passes](std::uint32_t n) { passes.queueNext(n); };
    const std::uint32_t source = group.size() == 1 ? group[0] : InvalidIndex;
    if (const int rank = source == InvalidIndex ? 0 : passes.sourceRank(source)) {
        // As a pass does; the groups around the source are walked with the settle's scratch.
        passes.recomputeSource(source, rank, enqueue);
        return;
    }
    for (std::uint32_t m : group) passes.apply(m, v, enqueue);
}

void Simulation::takeDrives(std::vector<std::uint32_t>& nodes) {
    for (const std::uint32_t n : nodes) checkNode(n);
    prepare();
    // The nodes are marked with the marks of the groups around a source, which nothing here uses
    // (the walks below take marks of their own).
    const std::uint32_t listed =
        nextStamp(reachStamp_, [&] { std::fill(reachMarks_.begin(), reachMarks_.end(), 0); });
    for (const std::uint32_t n : nodes) reachMarks_[n] = listed;
    const Passes passes(*this);
    const auto isListed = [&](std::uint32_t n) { return reachMarks_[n] == listed; };
    const auto queue = [&passes](std::uint32_t n) { passes.queueNext(n); };
    if (hasSourcePins_) {
        passes.gatherSourceDrives(isListed);
        passes.takeDrives<true>(queue);
        return;
    }
    std::size_t kept = 0;
    passes.gatherPinDrives(nodes.data(), nodes.size(), [&](std::uint32_t n) { nodes[kept++] = n; });
    nodes.resize(kept);
    passes.takeDrives<false>(queue);
}

bool Simulation::groupValue() const {
    return rankValue(static_cast<int>(level));
}

void Simulation::settle() {
    prepare();
    // The queue moves to the settle's own buffers, where the pass stamps stand for `queued`.
    std::uint32_t* queue = queues_[0].data();
    std::uint32_t* following = queues_[1].data();
    std::size_t count = next.size();
    // `next` is public: a tool may have filled it by hand. What the buffers cannot hold is refused
    // before anything changes.
    const std::size_t nodeCount = queued.size();
    if (count > nodeCount)
        throw std::out_of_range(std::to_string(count) + " queued nodes, more than the circuit's " +
                                std::to_string(nodeCount));
    for (std::uint32_t n : next) checkNode(n);
    // The first pass's driven inputs take their values before its first walk (runPasses); they are
    // gathered here, while the queue is read.
    const Passes passes(*this);
    if (!hasSourcePins_ && !pins_.empty()) {
        std::size_t kept = 0;
        passes.gatherPinDrives(next.data(), count, [&](std::uint32_t n) { queue[kept++] = n; });
        // The pass still runs to take the drives, if only over a rail, which it passes by.
        if (kept == 0) queue[kept++] = GroundNode;
        count = kept;
    } else {
        if (hasSourcePins_) passes.gatherSourceDrives([this](std::uint32_t n) { return queued[n] != 0; });
        for (std::size_t i = 0; i < count; ++i) {
            queue[i] = next[i];
            queued[next[i]] = 0;
        }
    }
    next.clear();
    current.clear();
    if (hasSourcePins_)
        runPasses<true>(queue, following, count);
    else
        runPasses<false>(queue, following, count);
}

template <bool Sources, bool Watch>
[[gnu::always_inline]] inline std::size_t Simulation::runPass(bool first, const std::uint32_t* queue,
                                                              std::size_t count, std::uint32_t* following,
                                                              std::uint64_t& changes) {
    // A view of its own, so that the compiler keeps its pointers in registers across the byte stores
    // of values and conduction.
    const Passes passes(*this);
    const Node* const nodes = passes.nodes;
    const std::uint32_t* const links = passes.links;
    const std::uint32_t stamp =
        nextStamp(passStamp_, [&] { std::fill(queuedFor_.begin(), queuedFor_.end(), 0); });
    std::size_t followingCount = 0;
    const auto queueNext = [&](std::uint32_t n) {
        // Nothing in the circuit changes a source: the lists' other entries cover what switched
        // at one.
        if constexpr (Sources) {
            if (passes.sourceRank(n) != 0) return;
        }
        std::uint32_t& queuedFor = queuedFor_[n];
        if (queuedFor == stamp) return;
        queuedFor = stamp;
        following[followingCount++] = n;
    };
    const auto enqueue = [&] {
        if constexpr (Watch)
            return WatchedQueue<decltype(queueNext)>{queueNext, &changes};
        else
            return queueNext;
    }();
    if (first && (!drivenPins_.empty() || !memberPins_.empty())) passes.template takeDrives<Sources>(enqueue);
    for (std::size_t i = 0; i < count; ++i) {
        // The records of the nodes a few places ahead are fetched while this one is worked on.
        __builtin_prefetch(&nodes[queue[i + LookAhead]]);
        __builtin_prefetch(links + queue[i + LookAhead] * FieldCount);
        const std::uint32_t n = queue[i];
        if (n <= SupplyNode) continue; // a rail's group is empty
        if constexpr (Sources) {
            // Only queued from outside: its drive may have changed.
            if (const int rank = passes.sourceRank(n)) {
                passes.recomputeSource(n, rank, enqueue);
                continue;
            }
        }
        // A group of its own, as recomputeGroup would find it: most recomputations are, and
        // this short cut leaves the loop's values in registers.
        if (links[n * FieldCount + SignalOn] == 0) {
            passes.apply(n, knownRankValue(passes.rankOf(n)), enqueue);
            continue;
        }
        passes.template recomputeGroup<Sources>(n, enqueue, [](std::uint32_t) {});
    }
    return followingCount;
}

template <bool Sources>
void Simulation::runPasses(std::uint32_t* queue, std::uint32_t* following, std::size_t count) {
    std::uint64_t changes = 0;
    const std::size_t watched = watchedPass();
    const std::size_t limit = passLimit();
    std::size_t pass = 0;
    for (; pass < watched && count > 0; ++pass) {
        count = runPass<Sources, false>(pass == 0, queue, count, following, changes);
        std::swap(queue, following);
    }
    // Past the watched pass, Brent's cycle search: the state is compared with the one kept at the
    // last power of two passes since, so that a cycle of any length is found within about twice its
    // length (and the passes before it), for a comparison per pass.
    bool repeated = false;
    if (count > 0 && pass < limit) {
        SettleState kept{changes, count, queueHash(queue, count)};
        std::size_t power = 1;
        std::size_t since = 0;
        while (pass < limit) {
            count = runPass<Sources, true>(false, queue, count, following, changes);
            std::swap(queue, following);
            ++pass;
            if (count == 0) break;
            if (changes == kept.changes && count == kept.count && queueHash(queue, count) == kept.queue) {
                repeated = true;
                break;
            }
            if (++since == power) {
                kept = {changes, count, queueHash(queue, count)};
                power *= 2;
                since = 0;
            }
        }
    }
    quiet = count == 0;
    oscillates = repeated;
    if (!quiet) keepQueued(*this, queue, count);
}

void Simulation::stabilize() {
    const auto count = static_cast<std::uint32_t>(queued.size());
    for (std::uint32_t n = 0; n < count; ++n) queueNode(n);
    settle();
}

} // namespace morl::mos
