// Circuit state classification: channel groups, feedback between them, and charge storage.
#include "morl/classify.h"

#include <algorithm>
#include <numeric>

namespace morl::mos {

namespace {

// Cap on (members + transistors + 1) * 2^k, the work of enumerating one group.
constexpr std::uint64_t MaxEnumerationWork = std::uint64_t{1} << 24;
// Inputs from which the cap is exceeded whatever the group's size (a group has a member, so its
// factor is at least 2); testing it first keeps the shift below defined.
constexpr std::uint32_t MaxEnumeratedInputs = 23;

// False for both rails and also for InvalidIndex, which lies beyond the node array. A node that
// passes can be used as an index into any per-node vector here.
bool isSignal(const Circuit& c, std::uint32_t node) {
    return node > SupplyNode && node < c.nodes.size();
}

bool counts(const Transistor& t, bool includeIgnored) {
    return !t.ignore || includeIgnored;
}

// Union-find with path halving.
std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    // Each step links x to its grandparent before moving there. With the chain 3, 2, 1, 0, a
    // search from 3 links 3 to 1 and returns 0, leaving a shorter path for the next search.
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// The smaller root wins, so a parent is never larger than its child. The root is therefore the
// smallest member of its set, whatever the order of the unions.
void unite(std::vector<std::uint32_t>& parent, std::uint32_t a, std::uint32_t b) {
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

// A directed graph in compressed rows: the successors of v are targets[start[v]] to
// targets[start[v + 1] - 1], ascending and distinct.
struct Digraph {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> targets;

    std::uint32_t begin(std::uint32_t v) const { return start[v]; }
    std::uint32_t end(std::uint32_t v) const { return start[v + 1]; }
};

// Builds the graph of influence between channel groups: an edge leads from the group holding a
// transistor's gate to the group of its channel. Gates on a rail or unconnected give no edge,
// since they never change. A gate that lies in the same group as its channel gives an edge from
// the group to itself.
Digraph groupGraph(const Circuit& c, const std::vector<std::uint32_t>& groupOf, std::uint32_t groupCount,
                   bool includeIgnored) {
    std::vector<std::uint64_t> edges;
    for (const Transistor& t : c.transistors) {
        if (!counts(t, includeIgnored) || !isSignal(c, t.gate)) continue;
        const std::uint64_t from = std::uint64_t{groupOf[t.gate]} << 32;
        if (isSignal(c, t.c1)) edges.push_back(from | groupOf[t.c1]);
        if (isSignal(c, t.c2)) edges.push_back(from | groupOf[t.c2]);
    }
    // The source group sits in the upper 32 bits, so a plain sort orders the edges by source and
    // then by target. That yields the ascending rows the binary search in hasEdge relies on, and
    // puts duplicates side by side for removal.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    Digraph g;
    g.start.assign(std::size_t{groupCount} + 1, 0);
    g.targets.reserve(edges.size());
    for (std::uint64_t e : edges) {
        ++g.start[(e >> 32) + 1];
        g.targets.push_back(static_cast<std::uint32_t>(e));
    }
    // Counts were stored one slot up, so summing turns them into row starts. For three groups with
    // the edges 0 to 1, 0 to 2 and 2 to 0, the counts 0, 2, 0, 1 become 0, 2, 2, 3: group 1 has an
    // empty row and group 2 owns only the last target.
    for (std::size_t v = 0; v < groupCount; ++v) g.start[v + 1] += g.start[v];
    return g;
}

bool hasEdge(const Digraph& g, std::uint32_t from, std::uint32_t to) {
    return std::binary_search(g.targets.begin() + g.begin(from), g.targets.begin() + g.end(from), to);
}

// Strongly connected components by Tarjan's method with an explicit call stack, so that a deep
// graph cannot overflow the program's stack. Each component's members are sorted ascending.
std::vector<std::vector<std::uint32_t>> stronglyConnected(const Digraph& g, std::uint32_t count) {
    struct Frame {
        std::uint32_t v;
        std::uint32_t next; // position of the next successor to look at
    };
    // InvalidIndex marks a group not visited yet.
    std::vector<std::uint32_t> index(count, InvalidIndex);
    std::vector<std::uint32_t> low(count, 0);
    std::vector<std::uint8_t> onStack(count, 0);
    std::vector<std::uint32_t> stack;
    std::vector<Frame> calls;
    std::vector<std::vector<std::uint32_t>> components;
    std::uint32_t counter = 0;

    const auto enter = [&](std::uint32_t v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack[v] = 1;
        calls.push_back({v, g.begin(v)});
    };

    for (std::uint32_t root = 0; root < count; ++root) {
        if (index[root] != InvalidIndex) continue;
        enter(root);
        while (!calls.empty()) {
            const std::uint32_t v = calls.back().v;
            if (calls.back().next < g.end(v)) {
                // The frame's position is advanced before `enter` runs, because `enter` can grow
                // `calls` and move its frames. `v` is a copy for the same reason.
                const std::uint32_t w = g.targets[calls.back().next++];
                if (index[w] == InvalidIndex)
                    enter(w);
                else if (onStack[w])
                    low[v] = std::min(low[v], index[w]);
                // Goes back to the top of `calls`, which is now the successor if one was entered;
                // `v` resumes at its next successor once that one is finished.
                continue;
            }
            calls.pop_back();
            if (!calls.empty()) {
                const std::uint32_t parent = calls.back().v;
                // Does what the return from a recursive call would do. When v closes a component
                // of its own, low[v] equals index[v], which is larger than the parent's index, so
                // the parent is not affected.
                low[parent] = std::min(low[parent], low[v]);
            }
            // Only the first visited group of a component keeps low equal to its index. Everything
            // above it on `stack` belongs to the same component and is taken off with it; clearing
            // `onStack` stops later edges into this finished component from lowering another
            // group's `low`.
            if (low[v] != index[v]) continue;
            std::vector<std::uint32_t> members;
            std::uint32_t w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack[w] = 0;
                members.push_back(w);
            } while (w != v);
            // Callers take members[0] as the smallest group.
            std::sort(members.begin(), members.end());
            components.push_back(std::move(members));
        }
    }
    return components;
}

// One cycle through `start` inside its component (marked by `componentOf` == `component`): a
// breadth-first search in ascending successor order until a group leads back to `start`.
std::vector<std::uint32_t> findCycle(const Digraph& g, std::uint32_t start, std::uint32_t component,
                                     const std::vector<std::uint32_t>& componentOf,
                                     std::vector<std::uint32_t>& seen, std::vector<std::uint32_t>& pred) {
    // A self edge is already the shortest possible cycle.
    if (hasEdge(g, start, start)) return {start};
    std::vector<std::uint32_t> queue{start};
    // `seen` is stamped with the component number instead of a flag. Components share no groups,
    // so the caller can pass the same vectors for each of them without clearing.
    seen[start] = component;
    std::uint32_t last = InvalidIndex;
    for (std::size_t head = 0; head < queue.size() && last == InvalidIndex; ++head) {
        const std::uint32_t v = queue[head];
        // The edge back to `start` is looked for before v is expanded, so the first group found
        // with one closes a shortest cycle. With edges 0 to 1, 0 to 2, 1 to 3, 2 to 0 and 3 to 0,
        // the search from 0 stops at 2 and gives 0, 2 rather than 0, 1, 3.
        for (std::uint32_t e = g.begin(v); e < g.end(v); ++e) {
            if (g.targets[e] == start) {
                last = v;
                break;
            }
        }
        if (last != InvalidIndex) break;
        for (std::uint32_t e = g.begin(v); e < g.end(v); ++e) {
            const std::uint32_t w = g.targets[e];
            if (componentOf[w] != component || seen[w] == component) continue;
            seen[w] = component;
            pred[w] = v;
            queue.push_back(w);
        }
    }
    // Does not happen for the components findFeedback passes, since in a strongly connected
    // component of two or more groups some path leads back to `start`.
    if (last == InvalidIndex) return {start};
    std::vector<std::uint32_t> cycle;
    // The predecessors lead backwards from the last group, hence the reversal: the result begins
    // with `start`, and each group drives the next.
    for (std::uint32_t v = last; v != start; v = pred[v]) cycle.push_back(v);
    cycle.push_back(start);
    std::reverse(cycle.begin(), cycle.end());
    return cycle;
}

// Feedback is a strongly connected component of two or more groups, or a single group with a self
// edge. Two cross-coupled gates, each output gating the other's transistors, form two groups with
// edges both ways and so one component.
void findFeedback(const Circuit& c, const ClassifyOptions& options, const ChannelGroups& cg,
                  ClassifyResult& r) {
    const auto groupCount = static_cast<std::uint32_t>(cg.groups.size());
    const Digraph g = groupGraph(c, cg.groupOf, groupCount, options.includeIgnored);

    std::vector<std::vector<std::uint32_t>> cyclic;
    for (std::vector<std::uint32_t>& members : stronglyConnected(g, groupCount))
        if (members.size() >= 2 || hasEdge(g, members[0], members[0])) cyclic.push_back(std::move(members));
    // Components arrive in the order in which the search finished them. Sorting by smallest group
    // makes the reported order follow the node numbers.
    std::sort(cyclic.begin(), cyclic.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    r.feedbackComponents = static_cast<std::uint32_t>(cyclic.size());
    if (cyclic.empty()) return;

    // Groups outside any feedback component keep InvalidIndex, which matches no component number
    // and so keeps findCycle from leaving its component.
    std::vector<std::uint32_t> componentOf(groupCount, InvalidIndex);
    for (std::uint32_t i = 0; i < cyclic.size(); ++i)
        for (std::uint32_t group : cyclic[i]) componentOf[group] = i;
    std::vector<std::uint32_t> seen(groupCount, InvalidIndex);
    std::vector<std::uint32_t> pred(groupCount, InvalidIndex);

    for (std::uint32_t i = 0; i < cyclic.size(); ++i) {
        for (std::uint32_t group : cyclic[i])
            r.feedbackNodes.insert(r.feedbackNodes.end(), cg.groups[group].begin(), cg.groups[group].end());
        // A limit of 0 means no limit. Past the limit the loop continues instead of ending,
        // because the nodes of the remaining components still have to be collected.
        if (options.maxCycles != 0 && r.cycles.size() >= options.maxCycles) continue;
        std::vector<std::uint32_t> cycle = findCycle(g, cyclic[i][0], i, componentOf, seen, pred);
        // Cycles are reported as nodes, with the smallest member standing for its group.
        for (std::uint32_t& group : cycle) group = cg.groups[group][0];
        r.cycles.push_back(std::move(cycle));
    }
    // Groups share no nodes, so there are no duplicates to remove, but their numbers can
    // interleave: groups {2, 9} and {3} arrive as 2, 9, 3.
    std::sort(r.feedbackNodes.begin(), r.feedbackNodes.end());
}

// A transistor of a group as the enumeration sees it, ends as positions among the group's members.
struct GroupDevice {
    bool internal;      // both ends are members; otherwise a rail device with its member end in `a`
    bool variable;      // gated by a signal node: input bit `bit` of the combination
    bool conductsAtOne; // for a variable gate: conducts when the bit is 1 (n-channel)
    bool fixedOn;       // for a fixed gate: conducts for every combination
    // Meaningful only for a variable device.
    std::uint32_t bit;
    std::uint32_t a;
    // Read only for an internal device.
    std::uint32_t b;
};

// Looks for nodes that can hold a charge. For each group it tries every combination of the signals
// gating it and marks which members have a path to a driver. A member that is driven in some
// combinations, floating in others and read by something is reported. Take an n-channel transistor
// from input d to node s, with s gating another transistor: gate 0 leaves s floating and gate 1
// drives it, so s is reported. The gating signals are treated as independent, so combinations the
// rest of the circuit never produces count as well.
void findStorage(const Circuit& c, const ClassifyOptions& options, const ChannelGroups& cg,
                 ClassifyResult& r) {
    const std::size_t nodeCount = c.nodes.size();
    std::vector<std::uint8_t> driven(nodeCount, 0);
    std::vector<std::uint8_t> observed(nodeCount, 0);
    // A pulled node or a circuit input has a value of its own, whichever transistors conduct.
    for (std::size_t n = 0; n < nodeCount; ++n) driven[n] = c.nodes[n].pullup || c.nodes[n].pulldown;
    for (std::uint32_t m : c.inputs)
        if (isSignal(c, m)) driven[m] = 1;
    // Charge matters only where it is read: on the gate of a transistor or at an output.
    for (const Transistor& t : c.transistors)
        if (counts(t, options.includeIgnored) && isSignal(c, t.gate)) observed[t.gate] = 1;
    for (std::uint32_t m : c.outputs)
        if (isSignal(c, m)) observed[m] = 1;

    // The transistors of each group, in compressed rows; a transistor belongs to the group of c1,
    // or of c2 when c1 is no signal node.
    const std::size_t groupCount = cg.groups.size();
    // One owner is enough: when both ends are signal nodes, channelGroups has already put them in
    // the same group under the same `includeIgnored` setting.
    const auto ownerOf = [&](const Transistor& t) -> std::uint32_t {
        if (!counts(t, options.includeIgnored)) return InvalidIndex;
        if (isSignal(c, t.c1)) return cg.groupOf[t.c1];
        if (isSignal(c, t.c2)) return cg.groupOf[t.c2];
        return InvalidIndex;
    };
    std::vector<std::uint32_t> start(groupCount + 1, 0);
    for (const Transistor& t : c.transistors)
        if (const std::uint32_t g = ownerOf(t); g != InvalidIndex) ++start[g + 1];
    for (std::size_t g = 0; g < groupCount; ++g) start[g + 1] += start[g];
    std::vector<std::uint32_t> owned(start.back());
    {
        // Write cursors, one per group; the closing entry of `start` is left out as it begins no
        // row.
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::uint32_t i = 0; i < c.transistors.size(); ++i)
            if (const std::uint32_t g = ownerOf(c.transistors[i]); g != InvalidIndex) owned[fill[g]++] = i;
    }

    // Not cleared between groups. Only the entries of the current group's members are read, and
    // those are rewritten first.
    std::vector<std::uint32_t> localOf(nodeCount, InvalidIndex);
    std::vector<std::uint32_t> gateInputs;
    std::vector<GroupDevice> devices;
    std::vector<std::uint32_t> parent;
    std::vector<std::uint8_t> rootDriven;
    std::vector<std::uint8_t> drivenSome;
    std::vector<std::uint8_t> floatingSome;

    for (std::uint32_t g = 0; g < groupCount; ++g) {
        const std::vector<std::uint32_t>& members = cg.groups[g];
        const std::uint32_t first = start[g];
        const std::uint32_t last = start[g + 1];

        gateInputs.clear();
        for (std::uint32_t i = first; i < last; ++i) {
            const std::uint32_t gate = c.transistors[owned[i]].gate;
            if (isSignal(c, gate)) gateInputs.push_back(gate);
        }
        std::sort(gateInputs.begin(), gateInputs.end());
        // Transistors gated by the same node must share one input bit, or the enumeration would
        // let them disagree.
        gateInputs.erase(std::unique(gateInputs.begin(), gateInputs.end()), gateInputs.end());
        const auto k = static_cast<std::uint32_t>(gateInputs.size());
        // The work limit itself is still accepted. With 11 members and 20 transistors the factor
        // is 32, so 19 inputs give exactly 2^24 and run, while 20 inputs give 2^25 and the group
        // is skipped, provided `maxGroupInputs` lets them get this far.
        if (k > options.maxGroupInputs || k > MaxEnumeratedInputs ||
            ((std::uint64_t{members.size()} + (last - first) + 1) << k) > MaxEnumerationWork) {
            ++r.skippedGroups;
            continue;
        }

        const auto m = static_cast<std::uint32_t>(members.size());
        for (std::uint32_t i = 0; i < m; ++i) localOf[members[i]] = i;
        devices.clear();
        for (std::uint32_t i = first; i < last; ++i) {
            const Transistor& t = c.transistors[owned[i]];
            // Starts with all fields zero, so the branches below set only what applies; a rail
            // device stays not internal.
            GroupDevice d{};
            d.variable = isSignal(c, t.gate);
            if (d.variable) {
                // The gate is certain to be found, since the list was gathered from these same
                // transistors.
                d.bit = static_cast<std::uint32_t>(
                    std::lower_bound(gateInputs.begin(), gateInputs.end(), t.gate) - gateInputs.begin());
                d.conductsAtOne = !t.pmos;
            } else {
                // An n-channel device conducts when gated by the supply, a p-channel one unless it
                // is; an unconnected gate counts as low.
                d.fixedOn = (t.gate == SupplyNode) != t.pmos;
            }
            const bool s1 = isSignal(c, t.c1);
            const bool s2 = isSignal(c, t.c2);
            if (s1 && s2) {
                d.internal = true;
                d.a = localOf[t.c1];
                d.b = localOf[t.c2];
            } else if (s1 && t.c2 <= SupplyNode) {
                d.a = localOf[t.c1];
            } else if (s2 && t.c1 <= SupplyNode) {
                d.a = localOf[t.c2];
            } else {
                continue; // the other end is unconnected: the device joins nothing
            }
            devices.push_back(d);
        }

        drivenSome.assign(m, 0);
        floatingSome.assign(m, 0);
        std::uint32_t settled = 0; // members seen both driven and floating: nothing more to learn
        const std::uint64_t combinations = std::uint64_t{1} << k;
        // Stops early once every member has been seen in both conditions, because further
        // combinations cannot change the report.
        for (std::uint64_t combo = 0; combo < combinations && settled < m; ++combo) {
            parent.resize(m);
            std::iota(parent.begin(), parent.end(), 0u);
            const auto conducts = [combo](const GroupDevice& d) {
                // For combination 2, bit 1 is one and bit 0 is zero: an n-channel device on bit 1
                // conducts, and so does a p-channel device on bit 0.
                return d.variable ? (((combo >> d.bit) & 1) != 0) == d.conductsAtOne : d.fixedOn;
            };
            for (const GroupDevice& d : devices)
                if (d.internal && conducts(d)) unite(parent, d.a, d.b);
            // Roots are marked only after all the unions of this combination. A later union could
            // turn a marked root into an ordinary member, and its mark would be lost.
            rootDriven.assign(m, 0);
            for (std::uint32_t i = 0; i < m; ++i)
                if (driven[members[i]]) rootDriven[findRoot(parent, i)] = 1;
            // A conducting device to a rail drives everything joined to its member end.
            for (const GroupDevice& d : devices)
                if (!d.internal && conducts(d)) rootDriven[findRoot(parent, d.a)] = 1;
            for (std::uint32_t i = 0; i < m; ++i) {
                std::uint8_t& flag = rootDriven[findRoot(parent, i)] ? drivenSome[i] : floatingSome[i];
                if (!flag) {
                    flag = 1;
                    // Reached at most once per member, when the second of its two flags is set, so
                    // `settled` counts members and not events.
                    if (drivenSome[i] && floatingSome[i]) ++settled;
                }
            }
        }

        StorageReport report;
        for (std::uint32_t i = 0; i < m; ++i)
            if (observed[members[i]] && drivenSome[i] && floatingSome[i]) report.nodes.push_back(members[i]);
        if (report.nodes.empty()) continue;
        ++r.storageGroups;
        // `storageGroups` counts every group found, while the list stops at the limit; 0 means no
        // limit.
        if (options.maxStorageReports == 0 || r.storage.size() < options.maxStorageReports) {
            // Copied rather than moved, because the next group reuses the vector.
            report.inputs = gateInputs;
            r.storage.push_back(std::move(report));
        }
    }
}

} // namespace

// Rails never join nodes here. Otherwise almost every gate would fall into one group through the
// supply and ground, and no feedback between groups could be told apart.
ChannelGroups channelGroups(const Circuit& circuit, bool includeIgnored) {
    const std::size_t n = circuit.nodes.size();
    ChannelGroups cg;
    cg.groupOf.assign(n, InvalidIndex);
    // With only the rails present there is nothing to group; rails keep InvalidIndex in `groupOf`
    // in larger circuits too.
    if (n <= 2) return cg;

    // Channel-connected components; numbering them while scanning the nodes in ascending order
    // numbers the groups by their smallest member and fills each member list in ascending order.
    std::vector<std::uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    for (const Transistor& t : circuit.transistors)
        if (counts(t, includeIgnored) && isSignal(circuit, t.c1) && isSignal(circuit, t.c2))
            unite(parent, t.c1, t.c2);
    std::vector<std::uint32_t> groupOfRoot(n, InvalidIndex);
    for (std::uint32_t node = 2; node < n; ++node) {
        const std::uint32_t root = findRoot(parent, node);
        if (groupOfRoot[root] == InvalidIndex) {
            groupOfRoot[root] = static_cast<std::uint32_t>(cg.groups.size());
            cg.groups.emplace_back();
        }
        cg.groupOf[node] = groupOfRoot[root];
        cg.groups[groupOfRoot[root]].push_back(node);
    }
    return cg;
}

// Runs the feedback search and, if asked, the storage search over the same channel groups, then
// takes the strongest finding as the state.
ClassifyResult classifyCircuit(const Circuit& circuit, const ClassifyOptions& options) {
    ClassifyResult r;
    r.groupOf.assign(circuit.nodes.size(), InvalidIndex);
    if (circuit.nodes.empty()) return r;

    const ChannelGroups cg = channelGroups(circuit, options.includeIgnored);
    r.groupOf = cg.groupOf;
    r.groupCount = static_cast<std::uint32_t>(cg.groups.size());
    if (cg.groups.empty()) return r;

    findFeedback(circuit, options, cg, r);
    // Without this search no group is counted as storing or skipped, so the state rests on
    // feedback alone.
    if (options.checkStorage) findStorage(circuit, options, cg, r);

    // The order ranks the evidence. Feedback outweighs possible charge storage, and a skipped
    // group makes the answer unknown only when nothing was found elsewhere. If none of the three
    // applies, `state` keeps its initial value.
    if (r.feedbackComponents != 0)
        r.state = CircuitState::Sequential;
    else if (r.storageGroups != 0)
        r.state = CircuitState::PossiblySequential;
    else if (r.skippedGroups != 0)
        r.state = CircuitState::Unknown;
    return r;
}

} // namespace morl::mos
