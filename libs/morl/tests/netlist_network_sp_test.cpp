// Series-parallel decomposition of channel groups: trees, expressions, orientation, working parts, and
// agreement with a plain restart-after-every-merge reduction.
#include "morl/netlist/network.h"

#include "network_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

using namespace morl::netlist;
using namespace network_test;

namespace {

using Indices = std::vector<std::uint64_t>;
using Names = std::vector<std::string>;
using Nodes = std::vector<SpNode>;

// A leaf stands for one transistor, named by its index in the definition, and has no children.
SpNode leaf(std::uint64_t t) {
    return {SpKind::Leaf, t, {}};
}
// A composite node holds 0 in its transistor field, the value combineNodes leaves there too, so
// trees written by hand compare equal to computed ones. The children are positions in the same
// node vector, not transistor indices.
SpNode series(std::vector<std::uint32_t> children) {
    return {SpKind::Series, 0, std::move(children)};
}
SpNode parallel(std::vector<std::uint32_t> children) {
    return {SpKind::Parallel, 0, std::move(children)};
}

// Every transistor of the definition in one group, with its channel nets (the decomposition itself reads
// only the indices).
ChannelGroup allOf(const Definition& d) {
    ChannelGroup g;
    // Transistors go in by ascending index. Their nets are collected twice over, once per channel
    // end, then sorted and stripped of duplicates; with canonical names GND and gnd end up as one
    // entry.
    for (std::uint64_t i = 0; i < d.transistors.size(); ++i) {
        g.transistors.push_back(i);
        g.nets.push_back(canonicalNetName(d.transistors[i].c1, RailNames{}));
        g.nets.push_back(canonicalNetName(d.transistors[i].c2, RailNames{}));
    }
    std::sort(g.nets.begin(), g.nets.end());
    g.nets.erase(std::unique(g.nets.begin(), g.nets.end()), g.nets.end());
    return g;
}

// The reduction exactly as first described: after every merge, start again with the parallel pass at
// the first net; a series merge only when no parallel merge is left anywhere.
SpResult restartingReduction(const Definition& d, const ChannelGroup& group, const Names& terminals,
                             const RailNames& rails) {
    // The result starts as a failure with no nodes and root 0. Those fields change only if the
    // reduction ends in one edge between the two terminals.
    SpResult r;
    for (const std::string& t : terminals) r.terminals.push_back(canonicalNetName(t, rails));
    std::sort(r.terminals.begin(), r.terminals.end());
    r.terminals.erase(std::unique(r.terminals.begin(), r.terminals.end()), r.terminals.end());
    // The binary search relies on the sort just above, and on the names being canonical on both
    // sides: graph nets pass through canonicalNetName as well.
    auto isTerminal = [&](const std::string& n) {
        return std::binary_search(r.terminals.begin(), r.terminals.end(), n);
    };

    // The graph refers to this vector while it grows. addEdge checks the node index against it, so
    // each leaf must be pushed before its edge is added.
    Nodes work;
    SpGraph graph(work);
    for (std::uint64_t t : group.transistors) {
        // A group index beyond the definition throws std::out_of_range here, as the function under
        // test is expected to do.
        const Transistor& tr = d.transistors.at(t);
        work.push_back(leaf(t));
        // A transistor with both channel ends on one net adds no edge. Its leaf stays in the
        // working vector, but nothing refers to it, so the canonical copy leaves it out.
        graph.addEdge(canonicalNetName(tr.c1, rails), canonicalNetName(tr.c2, rails),
                      static_cast<std::uint32_t>(work.size() - 1));
    }
    // Returns a copy of the name, which stays valid after the edge it came from has been removed.
    auto otherEnd = [](const SpEdge& e, const std::string& n) { return e.a == n ? e.b : e.a; };
    // Each turn makes at most one merge. A merge takes out two edges and puts in one, so a graph
    // of n edges settles after at most n - 1 merges.
    for (bool merged = true; merged;) {
        merged = false;
        for (const auto& [net, ids] : graph.incident) {
            // Maps each neighbouring net to the first edge found that leads there. A second edge
            // to the same neighbour shares both ends with the first, which makes the two parallel.
            std::map<std::string, std::uint32_t> seen;
            for (std::uint32_t e : ids) {
                std::string other = otherEnd(graph.edges.at(e), net);
                auto it = seen.find(other);
                if (it == seen.end()) {
                    seen.emplace(other, e);
                    continue;
                }
                // Everything still needed is copied out before the edges go, because removing and
                // adding them changes the id set that this loop is walking. For the same reason
                // both loops are left right after the merge.
                std::string n = net;
                std::uint32_t p = it->second;
                SpEdge pe = graph.removeEdge(p);
                SpEdge ee = graph.removeEdge(e);
                graph.addEdge(n, other, combineNodes(work, SpKind::Parallel, pe.node, ee.node));
                merged = true;
                break;
            }
            if (merged) break;
        }
        // Going back to the top lets the parallel pass run again before any series merge, which is
        // the order this reference is meant to keep.
        if (merged) continue;
        for (const auto& [net, ids] : graph.incident) {
            // A series merge removes the net between two edges, so that net must touch exactly two
            // and must not be a terminal. A dangling net has one edge and stays, which is why a
            // loose transistor keeps edgesLeft above 1.
            if (isTerminal(net) || ids.size() != 2) continue;
            std::uint32_t h = *ids.begin();
            std::uint32_t k = *std::next(ids.begin());
            std::string x = otherEnd(graph.edges.at(h), net);
            std::string y = otherEnd(graph.edges.at(k), net);
            // Two edges leading to the same net would join into a self-loop, which addEdge drops,
            // and both would be lost. Such a pair belongs to the parallel pass.
            if (x == y) continue;
            SpEdge he = graph.removeEdge(h);
            SpEdge ke = graph.removeEdge(k);
            graph.addEdge(x, y, combineNodes(work, SpKind::Series, he.node, ke.node));
            merged = true;
            break;
        }
    }
    // Counted once no merge applies. A bridge of five transistors has no parallel pair, and with
    // its two ends as terminals each inner net touches three edges, so all 5 edges are left.
    r.edgesLeft = graph.edges.size();
    // One remaining edge is not enough: it must also join the two terminals. A chain from y to gnd
    // with gnd as its single terminal shrinks to one edge and is still rejected.
    if (r.terminals.size() == 2 && graph.edges.size() == 1) {
        const SpEdge& last = graph.edges.begin()->second;
        // The ends of an edge come in either order while the terminals are sorted, so the ends are
        // sorted before the comparison.
        std::string a = std::min(last.a, last.b);
        std::string b = std::max(last.a, last.b);
        if (a == r.terminals[0] && b == r.terminals[1]) {
            // The canonical copy hides the order in which merges were made. Without it, two
            // correct reductions could number the same tree differently.
            r.root = copyCanonical(work, last.node, r.nodes);
            r.seriesParallel = true;
        }
    }
    return r;
}

// Nodes are compared position by position, so the numbering and the order of children must match
// as well as the shape of the tree.
void expectSameResult(const SpResult& got, const SpResult& want) {
    EXPECT_EQ(got.seriesParallel, want.seriesParallel);
    EXPECT_EQ(got.nodes, want.nodes);
    EXPECT_EQ(got.root, want.root);
    EXPECT_EQ(got.terminals, want.terminals);
    EXPECT_EQ(got.edgesLeft, want.edgesLeft);
}

// Two nets joined by a random series-parallel network; returns nothing, appends transistors to `d`.
void randomNetwork(Definition& d, std::mt19937& rng, const std::string& from, const std::string& to,
                   int budget, int& netCounter) {
    // An explicit work list keeps the generator flat, like the code under test.
    struct Job {
        std::string from, to;
        // The number of transistors this part of the network still has to receive.
        int budget;
    };
    std::vector<Job> jobs{{from, to, budget}};
    while (!jobs.empty()) {
        // The job is copied because pop_back destroys the element, and the pushes below may move
        // the vector's storage.
        Job j = jobs.back();
        jobs.pop_back();
        if (j.budget <= 1) {
            auto kind = static_cast<TransistorKind>(rng() % 4);
            // Channel ends are swapped at random, so a reduction that depended on which end is c1
            // would be caught.
            if (rng() % 2) std::swap(j.from, j.to);
            d.transistors.push_back(device(kind, "g" + std::to_string(rng() % 6), j.from, j.to));
            continue;
        }
        // Both parts get at least one transistor: a budget of 5 gives left between 1 and 4 and
        // leaves 5 - left for the other part. A call therefore appends exactly `budget`
        // transistors when budget is 1 or more.
        int left = 1 + static_cast<int>(rng() % static_cast<std::uint32_t>(j.budget - 1));
        if (rng() % 2) {
            // The counter belongs to the caller and is never reset here, so a second network added
            // to the same definition gets middle nets of its own.
            std::string mid = "m" + std::to_string(netCounter++);
            jobs.push_back({j.from, mid, left});
            jobs.push_back({mid, j.to, j.budget - left});
        } else {
            jobs.push_back({j.from, j.to, left});
            jobs.push_back({j.from, j.to, j.budget - left});
        }
    }
}

} // namespace

// ---- decomposition ---------------------------------------------------------------------------------

TEST(NetlistNetworkSp, Examples) {
    const RailNames rails;
    // When seriesParallel is false the expected nodes are empty and root is 0, but edgesLeft still
    // tells how far the reduction got.
    struct Case {
        const char* what;
        Definition definition;
        Names terminals;
        bool seriesParallel;
        Nodes nodes;
        std::uint32_t root;
        std::uint64_t edgesLeft;
    };
    // Expected trees list children before their parent and order siblings by their smallest
    // transistor. In the chain of three, the series node {1, 2, 3} has smallest transistor 1, so
    // it comes after t0 and before t4. That gives nodes 0 to 3 for the leaves t0 to t3, node 4 for
    // the series, node 5 for t4 and node 6 for the root.
    std::vector<Case> cases = {
        {"one transistor from vcc to the output",
         withTransistors({pmos("a", "vcc", "out")}),
         {"vcc", "out"},
         true,
         {leaf(0)},
         0,
         1},
        {"a series pair",
         withTransistors({nmos("a", "out", "m"), nmos("b", "m", "gnd")}),
         {"gnd", "out"},
         true,
         {leaf(0), leaf(1), series({0, 1})},
         2,
         1},
        {"a parallel pair",
         withTransistors({pmos("a", "vcc", "out"), pmos("b", "out", "vcc")}),
         {"vcc", "out"},
         true,
         {leaf(0), leaf(1), parallel({0, 1})},
         2,
         1},
        // t0 and t4 span the chain t3 (at y), t1, t2 (at gnd), whose numbering runs against its order.
        {"a chain of three with two in parallel to it",
         withTransistors({nmos("a", "y", "gnd"), nmos("b", "p", "q"), nmos("c", "q", "gnd"),
                          nmos("d", "y", "p"), nmos("e", "gnd", "y")}),
         {"gnd", "y"},
         true,
         {leaf(0), leaf(1), leaf(2), leaf(3), series({1, 2, 3}), leaf(4), parallel({0, 4, 5})},
         6,
         1},
        {"nested: no composite under one of its kind",
         withTransistors({nmos("a", "y", "m"), nmos("b", "m", "gnd"), nmos("c", "m", "gnd"),
                          nmos("d", "y", "k"), nmos("e", "k", "gnd")}),
         {"gnd", "y"},
         true,
         {leaf(0), leaf(1), leaf(2), parallel({1, 2}), series({0, 3}), leaf(3), leaf(4), series({5, 6}),
          parallel({4, 7})},
         8,
         1},
        {"a bridge of five",
         withTransistors({nmos("a", "y", "l"), nmos("b", "y", "r"), nmos("c", "l", "gnd"),
                          nmos("d", "r", "gnd"), nmos("e", "l", "r")}),
         {"gnd", "y"},
         false,
         {},
         0,
         5},
        {"a chain whose middle is a terminal",
         withTransistors({nmos("a", "y", "m"), nmos("b", "m", "gnd")}),
         {"gnd", "m", "y"},
         false,
         {},
         0,
         2},
        {"a single terminal",
         withTransistors({nmos("a", "y", "m"), nmos("b", "m", "gnd")}),
         {"gnd"},
         false,
         {},
         0,
         1},
        {"a p-group reaching both rails",
         withTransistors({pmos("a", "vcc", "y"), pmos("b", "y", "gnd")}),
         {"gnd", "vcc", "y"},
         false,
         {},
         0,
         2},
        {"a lone transistor across the rails",
         withTransistors({nmos("a", "gnd", "vcc")}),
         {"vcc", "gnd"},
         true,
         {leaf(0)},
         0,
         1},
        {"a transistor on one net adds no edge",
         withTransistors({nmos("a", "y", "y"), nmos("b", "y", "gnd"), nmos("c", "Gnd", "GND")}),
         {"gnd", "y"},
         true,
         {leaf(1)},
         0,
         1},
        {"only transistors on one net",
         withTransistors({nmos("a", "y", "y"), nmos("b", "gnd", "GND")}),
         {"gnd", "y"},
         false,
         {},
         0,
         0},
        {"a dangling transistor",
         withTransistors({nmos("a", "y", "gnd"), nmos("b", "y", "loose")}),
         {"gnd", "y"},
         false,
         {},
         0,
         2},
        {"GND and gnd are one terminal",
         withTransistors({nmos("a", "y", "GND")}),
         {"gnd", "GND", "y"},
         true,
         {leaf(0)},
         0,
         1},
        {"terminals need not be in the group",
         withTransistors({nmos("a", "y", "gnd")}),
         {"y", "elsewhere"},
         false,
         {},
         0,
         1},
        {"a series merge keeps a terminal",
         withTransistors({nmos("a", "y", "m"), nmos("b", "m", "gnd"), nmos("c", "y", "gnd")}),
         {"gnd", "m", "y"},
         false,
         {},
         0,
         3},
        {"no transistors", Definition{}, {"gnd", "y"}, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpResult r = decomposeSeriesParallel(c.definition, allOf(c.definition), c.terminals, rails);
        EXPECT_EQ(r.seriesParallel, c.seriesParallel);
        EXPECT_EQ(r.nodes, c.nodes);
        EXPECT_EQ(r.root, c.root);
        EXPECT_EQ(r.edgesLeft, c.edgesLeft);
        // The reference must agree with the hand-written cases too; otherwise the random
        // comparison further down would prove little.
        expectSameResult(r, restartingReduction(c.definition, allOf(c.definition), c.terminals, rails));
    }
}

TEST(NetlistNetworkSp, TerminalsOfTheResult) {
    Definition d = withTransistors({pmos("a", "vcc", "out")});
    // The terminals are given unsorted, repeated and in mixed case. They must come back canonical,
    // sorted and without duplicates, since success depends on there being exactly two.
    SpResult r = decomposeSeriesParallel(d, allOf(d), {"out", "VCC", "vcc", "out"}, RailNames{});
    EXPECT_EQ(r.terminals, (Names{"out", "vcc"}));
    EXPECT_TRUE(r.seriesParallel);

    // analyzeSeriesParallel takes the terminals from the definition: out drives a gate.
    d.transistors.push_back(nmos("out", "z", "gnd"));
    // The group holds only transistor 0. The new transistor lies outside it, yet its gate on out
    // is what makes out a terminal.
    ChannelGroup first{{0}, {"out", "vcc"}};
    SpResult a = analyzeSeriesParallel(d, first, RailNames{});
    EXPECT_EQ(a.terminals, (Names{"out", "vcc"}));
    EXPECT_TRUE(a.seriesParallel);
    // A chain whose middle net drives a gate elsewhere is no longer a plain chain.
    Definition chained = withTransistors({nmos("a", "y", "m"), nmos("b", "m", "gnd"), nmos("m", "w", "gnd")});
    chained.outputs = {"y"};
    // Net m has just the two edges of the chain, but as a terminal it may not be merged away.
    // Three terminals also rule out a series-parallel result.
    SpResult c = analyzeSeriesParallel(chained, {{0, 1}, {"gnd", "m", "y"}}, RailNames{});
    EXPECT_EQ(c.terminals, (Names{"gnd", "m", "y"}));
    EXPECT_FALSE(c.seriesParallel);
}

TEST(NetlistNetworkSp, RenumberingGivesTheSameTree) {
    // The same network listed in two orders: the trees match once the indices are mapped.
    std::vector<Transistor> parts = {nmos("a", "y", "m"), nmos("b", "m", "gnd"), nmos("c", "m", "gnd"),
                                     nmos("d", "y", "gnd")};
    Definition forward = withTransistors(parts);
    // Index i becomes 3 - i, so a turns from transistor 0 into 3 and d from 3 into 0.
    Definition backward = withTransistors({parts[3], parts[2], parts[1], parts[0]});
    SpResult f = decomposeSeriesParallel(forward, allOf(forward), {"gnd", "y"}, RailNames{});
    SpResult b = decomposeSeriesParallel(backward, allOf(backward), {"gnd", "y"}, RailNames{});
    ASSERT_TRUE(f.seriesParallel && b.seriesParallel);
    // Siblings are ordered by smallest transistor. Forward, the series part contains transistor 0
    // and comes before d; backward, d is transistor 0 and comes first. The two texts differ in
    // order only, not in meaning.
    EXPECT_EQ(conductionExpression(f.nodes, forward.transistors, f.root), "((a & (b | c)) | d)");
    EXPECT_EQ(conductionExpression(b.nodes, backward.transistors, b.root), "(d | ((c | b) & a))");
    EXPECT_EQ(leafTransistors(b.nodes, b.root), (Indices{0, 1, 2, 3}));
}

TEST(NetlistNetworkSp, MatchesTheRestartingReductionOnRandomGroups) {
    // The fixed seed makes the sequence of rounds repeatable, so a failing round number can be
    // reproduced.
    std::mt19937 rng(1213);
    const RailNames rails;
    int seriesParallelSeen = 0;
    const int rounds = 2000;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Definition d;
        int netCounter = 0;
        Names terminals;
        switch (round % 4) {
        case 0: // a series-parallel network between two rails or nets, maybe with extra terminals
        {
            std::string to = rng() % 2 ? "y" : "Vcc";
            randomNetwork(d, rng, "gnd", to, 1 + static_cast<int>(rng() % 14), netCounter);
            terminals = {"GND", to};
            // Any third terminal forces a negative verdict, whether or not the net occurs in the
            // network. It also keeps an existing middle net from being merged, which tests
            // edgesLeft.
            if (rng() % 3 == 0) terminals.push_back("m" + std::to_string(rng() % 4));
            break;
        }
        case 1: { // arbitrary small multigraphs, with self-loops and rails in any case
            const char* named[] = {"gnd", "GND", "vcc", "y", "n0", "n1", "n2", "n3", "n4"};
            // Between 0 and 11 transistors, so the empty group is covered as well.
            const std::size_t count = rng() % 12;
            for (std::size_t i = 0; i < count; ++i)
                d.transistors.push_back(nmos("g", named[rng() % 9], named[rng() % 9]));
            // Each name is taken with an even chance, which gives anything from no terminals to
            // four.
            for (const char* t : {"gnd", "y", "n0", "vcc"})
                if (rng() % 2) terminals.push_back(t);
            break;
        }
        case 2: // two series-parallel networks joined into one that may not be
            randomNetwork(d, rng, "gnd", "y", 1 + static_cast<int>(rng() % 8), netCounter);
            // The second network starts at a middle net of the first. The first may have none, for
            // instance with a single transistor, and std::max then keeps the modulo from dividing
            // by zero.
            randomNetwork(d, rng, "m" + std::to_string(rng() % std::max(netCounter, 1)), "y",
                          1 + static_cast<int>(rng() % 6), netCounter);
            terminals = {"gnd", "y"};
            break;
        default: // groups large enough for the hashed graph, series-parallel or joined across
            randomNetwork(d, rng, "gnd", "y", 25 + static_cast<int>(rng() % 30), netCounter);
            if (rng() % 2)
                randomNetwork(d, rng, "m" + std::to_string(rng() % std::max(netCounter, 1)),
                              "m" + std::to_string(rng() % std::max(netCounter, 1)),
                              1 + static_cast<int>(rng() % 4), netCounter);
            terminals = {"gnd", "y"};
            break;
        }
        // A random subset of the transistors, in a shuffled order, is the group.
        ChannelGroup group = allOf(d);
        // Both reductions get the same shuffled list. After the shuffle, dropping the last entry
        // removes a random transistor; the group's nets are not updated, which is harmless because
        // the decomposition reads only the indices.
        std::shuffle(group.transistors.begin(), group.transistors.end(), rng);
        if (rng() % 4 == 0 && !group.transistors.empty()) group.transistors.pop_back();
        SpResult fast = decomposeSeriesParallel(d, group, terminals, rails);
        expectSameResult(fast, restartingReduction(d, group, terminals, rails));
        if (fast.seriesParallel) ++seriesParallelSeen;
        // Stops at the first failing round, so that one mismatch does not repeat through the
        // remaining rounds.
        if (HasFailure()) break;
    }
    // Both verdicts are well represented.
    EXPECT_GT(seriesParallelSeen, rounds / 4);
    // With 2000 rounds the count must lie strictly between 500 and 1500. A generator that drifted
    // towards one verdict would otherwise weaken the comparison unnoticed.
    EXPECT_LT(seriesParallelSeen, rounds * 3 / 4);
}

TEST(NetlistNetworkSp, LargeAndDeepGroupsNeedNoRecursion) {
    // A 100,000-transistor chain, and a ladder that alternates series and parallel 100,000 times, so
    // that its tree is 100,000 levels deep.
    constexpr std::size_t count = 100000;
    Definition longChain = chain(count);
    SpResult c = analyzeSeriesParallel(longChain, allOf(longChain), RailNames{});
    ASSERT_TRUE(c.seriesParallel);
    // One leaf per transistor plus a single series node: the merges must flatten into one list of
    // children rather than nest.
    EXPECT_EQ(c.nodes.size(), count + 1);
    EXPECT_EQ(c.nodes[c.root].children.size(), count);
    EXPECT_EQ(leafTransistors(c.nodes, c.root).size(), count);

    Definition ladder;
    std::string top = "gnd";
    for (std::size_t i = 0; i < count; ++i) {
        // Even steps extend the ladder by a new net and odd steps bridge it back to gnd: t0 joins
        // l0 to gnd, t1 lies parallel to it, t2 joins l2 to l0, t3 lies parallel to all of that,
        // and so on.
        if (i % 2 == 0) {
            std::string next = "l" + std::to_string(i);
            ladder.transistors.push_back(nmos("g", next, top));
            top = next;
        } else {
            ladder.transistors.push_back(nmos("g", "gnd", top));
        }
    }
    SpResult l = decomposeSeriesParallel(ladder, allOf(ladder), {"gnd", top}, RailNames{});
    ASSERT_TRUE(l.seriesParallel);
    // Every transistor after the first adds one composite node of the other kind, so nothing
    // flattens: 100,000 leaves and 99,999 composites.
    EXPECT_EQ(l.nodes.size(), count + count - 1);
    EXPECT_EQ(leafTransistors(l.nodes, l.root).size(), count);
    std::string expression = conductionExpression(l.nodes, ladder.transistors, l.root);
    // Transistor 0 sits at the deepest level and is the smallest everywhere, so at each level the
    // nested part is written first and the text opens with brackets.
    EXPECT_EQ(expression.substr(0, 4), "((((");
    std::vector<SpNode> oriented = orientSeries(l.nodes, l.root, ladder.transistors, top, RailNames{});
    // The root is the parallel node of the last step, and its nested series part stays first. Seen
    // from top, that part begins with the last transistor added in series, at index 99,998.
    EXPECT_EQ(leafTransistors(oriented, l.root).front(), count - 2);
}

// ---- tree operations -------------------------------------------------------------------------------

TEST(NetlistNetworkSp, LeavesAndExpressions) {
    Definition d =
        withTransistors({nmos("a", "x", "y"), pmos("b", "x", "y"), device(TransistorKind::ppass, "c", "", ""),
                         device(TransistorKind::npass, "d", "", "")});
    // (d | (a & ~b) | ~c), children stored out of index order.
    Nodes nodes = {leaf(3), leaf(0), leaf(1), series({1, 2}), leaf(2), parallel({0, 3, 4})};
    // Leaves come in stored child order, from left to right, and are not sorted by index.
    EXPECT_EQ(leafTransistors(nodes, 5), (Indices{3, 0, 1, 2}));
    EXPECT_EQ(leafTransistors(nodes, 3), (Indices{0, 1}));
    EXPECT_EQ(leafTransistors(nodes, 4), (Indices{2}));
    EXPECT_EQ(conductionExpression(nodes, d.transistors, 5), "(d | (a & ~b) | ~c)");
    EXPECT_EQ(conductionExpression(nodes, d.transistors, 2), "~b");
    // The minimum is taken over the whole subtree; the first leaf here is transistor 3, but the
    // answer is 0.
    EXPECT_EQ(smallestTransistor(nodes, 5), 0u);
    EXPECT_EQ(smallestTransistor(nodes, 0), 3u);
    Nodes empty = {series({})};
    // A composite without children yields the largest value, so it sorts after any real
    // transistor.
    EXPECT_EQ(smallestTransistor(empty, 0), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(conductionExpression(empty, d.transistors, 0), "()");
    EXPECT_TRUE(leafTransistors(empty, 0).empty());
}

TEST(NetlistNetworkSp, CombineAndCopy) {
    Nodes nodes = {leaf(5), leaf(2), leaf(9), leaf(1)};
    std::uint32_t s = combineNodes(nodes, SpKind::Series, 0, 1);
    EXPECT_EQ(nodes[s], series({0, 1}));
    // Children of the same kind are taken in place of the node, on either side.
    std::uint32_t s2 = combineNodes(nodes, SpKind::Series, 2, s);
    // Node s is of the same kind, so its children 0 and 1 take its place, after node 2 because s
    // was the right-hand argument.
    EXPECT_EQ(nodes[s2], series({2, 0, 1}));
    std::uint32_t p = combineNodes(nodes, SpKind::Parallel, s2, 3);
    // A child of the other kind is kept whole, as node 5, the series node s2.
    EXPECT_EQ(nodes[p], parallel({5, 3}));
    std::uint32_t p2 = combineNodes(nodes, SpKind::Parallel, p, p);
    EXPECT_EQ(nodes[p2], parallel({5, 3, 5, 3}));

    // The copy sorts children by their smallest transistor and writes them before their parent.
    Nodes copy = {leaf(77)};
    std::uint32_t root = copyCanonical(nodes, p, copy);
    // Transistor 1 is the smallest and is copied first, to index 1. The series part follows with
    // its leaves sorted to 2, 5, 9 at indices 2 to 4 and itself at 5, so the root lands at 6.
    EXPECT_EQ(root, 6u);
    EXPECT_EQ(copy,
              (Nodes{leaf(77), leaf(1), leaf(2), leaf(5), leaf(9), series({2, 3, 4}), parallel({1, 5})}));
    // A target vector that already holds nodes keeps them; indices follow on.
    EXPECT_EQ(smallestTransistor(copy, root), 1u);
}

TEST(NetlistNetworkSp, GraphWorkingParts) {
    Nodes work = {leaf(0), leaf(1)};
    SpGraph g(work);
    g.addEdge("x", "x", 0);
    EXPECT_TRUE(g.edges.empty());
    EXPECT_TRUE(g.incident.empty());
    // A self-loop uses up no id either, so the next edge still gets id 0.
    EXPECT_EQ(g.nextId, 0u);
    g.addEdge("x", "y", 0);
    g.addEdge("y", "z", 1);
    EXPECT_EQ(g.nextId, 2u);
    EXPECT_EQ(g.edges.at(1), (SpEdge{1, "y", "z", 1}));
    EXPECT_EQ(g.incident.at("y"), (std::set<std::uint32_t>{0, 1}));
    SpEdge removed = g.removeEdge(0);
    EXPECT_EQ(removed, (SpEdge{0, "x", "y", 0}));
    EXPECT_EQ(g.edges.size(), 1u);
    // An emptied set keeps its entry.
    ASSERT_EQ(g.incident.count("x"), 1u);
    // Code that walks the incident map must therefore expect nets without edges; the reference
    // reduction above passes over them because it asks for exactly two.
    EXPECT_TRUE(g.incident.at("x").empty());
    EXPECT_EQ(g.incident.at("y"), (std::set<std::uint32_t>{1}));
    try {
        g.removeEdge(0);
        FAIL() << "removing a missing edge must throw";
    } catch (const std::out_of_range& e) {
        // The text is compared exactly, so a container whose at() words its error differently
        // would fail here even with the right exception type.
        EXPECT_STREQ(e.what(), "map::at");
    }
    // The working vector holds two nodes, so index 2 is the first one out of range.
    EXPECT_THROW(g.addEdge("a", "b", 2), std::out_of_range);
}

TEST(NetlistNetworkSp, IndicesAreChecked) {
    Definition d = withTransistors({nmos("a", "y", "gnd")});
    // Node 1 names transistor 4 of a definition that has one, and node 2 names child 7 of a vector
    // that has three. Index 3 is just past the end.
    Nodes nodes = {leaf(0), leaf(4), series({0, 7})};
    EXPECT_THROW(leafTransistors(nodes, 3), std::out_of_range);
    EXPECT_THROW(leafTransistors(nodes, 2), std::out_of_range);
    EXPECT_THROW(conductionExpression(nodes, d.transistors, 1), std::out_of_range);
    EXPECT_THROW(conductionExpression(nodes, d.transistors, 9), std::out_of_range);
    EXPECT_THROW(smallestTransistor(nodes, 3), std::out_of_range);
    EXPECT_THROW(combineNodes(nodes, SpKind::Series, 0, 3), std::out_of_range);
    Nodes target;
    EXPECT_THROW(copyCanonical(nodes, 3, target), std::out_of_range);
    EXPECT_THROW(decomposeSeriesParallel(d, ChannelGroup{{0, 1}, {}}, {"gnd", "y"}, RailNames{}),
                 std::out_of_range);
    // A node below itself is refused rather than walked for ever.
    Nodes cycle = {leaf(0), series({0, 1})};
    // Every index in this tree is valid, so the cycle is reported as std::invalid_argument and not
    // as std::out_of_range.
    EXPECT_THROW(leafTransistors(cycle, 1), std::invalid_argument);
}

// ---- orientation along the chain -------------------------------------------------------------------

TEST(NetlistNetworkSp, OrientSeriesFollowsTheStack) {
    // Pull-down y - t3 - m, then between m and gnd: t0 alone in parallel with the chain m - t2 - k - t1 -
    // gnd. Numbering runs from ground upwards, against the order in which the stack is drawn from y.
    Definition d = withTransistors(
        {nmos("a", "gnd", "m"), nmos("b", "GND", "k"), nmos("c", "m", "k"), nmos("d", "y", "m")});
    d.outputs = {"y"};
    SpResult r = analyzeSeriesParallel(d, allOf(d), RailNames{});
    ASSERT_TRUE(r.seriesParallel);
    // The canonical tree orders by index only, so d, the transistor nearest to y, is written last.
    EXPECT_EQ(conductionExpression(r.nodes, d.transistors, r.root), "((a | (b & c)) & d)");

    Nodes fromOutput = orientSeries(r.nodes, r.root, d.transistors, "y", RailNames{});
    EXPECT_EQ(conductionExpression(fromOutput, d.transistors, r.root), "(d & (a | (c & b)))");
    // From y the stack runs through t3 to m. The parallel part keeps t0 before the inner chain,
    // and that chain is turned round to t2, t1 because it is now entered at m.
    EXPECT_EQ(leafTransistors(fromOutput, r.root), (Indices{3, 0, 2, 1}));
    // The start net is matched by its canonical name, so GND works for gnd. From this end the
    // canonical order already follows the stack.
    Nodes fromGround = orientSeries(r.nodes, r.root, d.transistors, "GND", RailNames{});
    EXPECT_EQ(leafTransistors(fromGround, r.root), (Indices{0, 1, 2, 3}));
    // Only child lists of Series nodes change; the node vector keeps its size and indices.
    ASSERT_EQ(fromOutput.size(), r.nodes.size());
    for (std::size_t i = 0; i < r.nodes.size(); ++i) {
        EXPECT_EQ(fromOutput[i].kind, r.nodes[i].kind);
        EXPECT_EQ(fromOutput[i].transistor, r.nodes[i].transistor);
    }

    // Each consecutive pair of a series chain meets on a net, from y to gnd.
    const Nodes& o = fromOutput;
    const SpNode& top = o[r.root];
    ASSERT_EQ(top.kind, SpKind::Series);
    EXPECT_EQ(o[top.children[0]].transistor, 3u);
    // The second child of the root is the parallel part, and the second child of that is the inner
    // chain from m through k to gnd.
    const SpNode& inner = o[o[top.children[1]].children[1]];
    ASSERT_EQ(inner.kind, SpKind::Series);
    EXPECT_EQ(leafTransistors(o, inner.children[0]), (Indices{2}));
    EXPECT_EQ(leafTransistors(o, inner.children[1]), (Indices{1}));

    // The start must be one of the two ends of the whole tree. Net m is in the network but lies
    // inside it, so it is refused just like an unknown name.
    EXPECT_THROW(orientSeries(r.nodes, r.root, d.transistors, "m", RailNames{}), std::invalid_argument);
    EXPECT_THROW(orientSeries(r.nodes, r.root, d.transistors, "nowhere", RailNames{}), std::invalid_argument);
    // Two leaves that do not meet are no chain.
    Definition apart = withTransistors({nmos("a", "p", "q"), nmos("b", "r", "s")});
    Nodes broken = {leaf(0), leaf(1), series({0, 1})};
    // Net p is a valid end of the first leaf, but q touches neither r nor s, so the chain cannot
    // continue.
    EXPECT_THROW(orientSeries(broken, 2, apart.transistors, "p", RailNames{}), std::invalid_argument);
}

TEST(NetlistNetworkSp, OrientSeriesOnRandomNetworks) {
    // Walking an oriented tree from its start net, every leaf joins the net reached so far to the next.
    std::mt19937 rng(77);
    const RailNames rails;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Definition d;
        int netCounter = 0;
        // At most 16 transistors, so the recursive walk below stays shallow. The network is
        // series-parallel by construction, and the decomposition must succeed in every round.
        randomNetwork(d, rng, "y", "gnd", 1 + static_cast<int>(rng() % 16), netCounter);
        SpResult r = decomposeSeriesParallel(d, allOf(d), {"gnd", "y"}, rails);
        ASSERT_TRUE(r.seriesParallel);
        Nodes o = orientSeries(r.nodes, r.root, d.transistors, "y", rails);
        // Walks from an entry net and returns the exit net; a Series node passes each child's exit on.
        std::function<std::string(std::uint32_t, const std::string&)> walk = [&](std::uint32_t n,
                                                                                 const std::string& entry) {
            const SpNode& node = o[n];
            if (node.kind == SpKind::Leaf) {
                const Transistor& t = d.transistors[node.transistor];
                std::string c1 = canonicalNetName(t.c1, rails);
                std::string c2 = canonicalNetName(t.c2, rails);
                EXPECT_TRUE(c1 == entry || c2 == entry) << "leaf " << node.transistor << " misses " << entry;
                // Leaving by the other channel end gives the net that the next element of the
                // chain must touch.
                return c1 == entry ? c2 : c1;
            }
            if (node.kind == SpKind::Parallel) {
                std::string exit;
                // Every branch of a parallel node is entered from the same net, so each one is
                // checked against the same entry.
                for (std::uint32_t c : node.children) exit = walk(c, entry);
                return exit;
            }
            // Each child starts where the one before it ended. A chain stored in the wrong order
            // therefore shows up as a leaf that misses its entry net.
            std::string at = entry;
            for (std::uint32_t c : node.children) at = walk(c, at);
            return at;
        };
        EXPECT_EQ(walk(r.root, "y"), "gnd");
        if (HasFailure()) break;
    }
}
