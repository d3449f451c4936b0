// Network analysis of a definition: canonical names, channel-connected groups, and gate networks.
#include "morl/netlist/network.h"

#include "network_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace morl::netlist;
using namespace network_test;

namespace {

using Indices = std::vector<std::uint64_t>;
using Names = std::vector<std::string>;

NetworkOptions defaults() {
    return NetworkOptions{};
}

// Groups by naive flooding: repeatedly join two groups that share a non-rail channel net.
std::vector<ChannelGroup> floodGroups(const Definition& d, bool pType, const NetworkOptions& o) {
    // Both vectors are indexed by group and must change together: every push and erase on one is
    // mirrored on the other.
    std::vector<ChannelGroup> groups;
    std::vector<std::set<std::string>> signalNets;
    for (std::size_t i = 0; i < d.transistors.size(); ++i) {
        const Transistor& t = d.transistors[i];
        // A transistor with an empty name at either channel end is dropped completely, so it forms
        // no group even when its other end is a real net.
        if ((t.ignore && !o.includeIgnored) || t.isP() != pType || t.c1.empty() || t.c2.empty()) continue;
        ChannelGroup g;
        g.transistors = {i};
        // The listed nets include rails in their canonical spelling, while the set used for
        // joining leaves rails out. Two pull-downs therefore both list gnd without being joined
        // through it. A transistor with both ends on one net lists that net twice until the final
        // clean-up.
        g.nets = {canonicalNetName(t.c1, o), canonicalNetName(t.c2, o)};
        std::set<std::string> signal;
        for (const std::string& n : {t.c1, t.c2})
            if (!o.isRail(n)) signal.insert(n);
        groups.push_back(g);
        signalNets.push_back(signal);
    }
    // Each merge restarts the scan, because the erase shifts later indices and the enlarged group
    // may now share a net with one already passed over. With groups on {x}, {y} and {x, y}, the
    // first pass joins the first and third, and only the next pass finds that the result also
    // touches y.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t a = 0; a < groups.size() && !merged; ++a) {
            for (std::size_t b = a + 1; b < groups.size() && !merged; ++b) {
                bool share = std::any_of(signalNets[b].begin(), signalNets[b].end(),
                                         [&](const std::string& n) { return signalNets[a].count(n) > 0; });
                if (!share) continue;
                // The data of group b is copied into a before b is erased. Since b is greater than
                // a, the erase leaves a at its index.
                groups[a].transistors.insert(groups[a].transistors.end(), groups[b].transistors.begin(),
                                             groups[b].transistors.end());
                groups[a].nets.insert(groups[a].nets.end(), groups[b].nets.begin(), groups[b].nets.end());
                signalNets[a].insert(signalNets[b].begin(), signalNets[b].end());
                groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(b));
                signalNets.erase(signalNets.begin() + static_cast<std::ptrdiff_t>(b));
                merged = true;
            }
        }
    }
    // Merging appends in the order groups were found, so the lists are sorted here to compare
    // equal with the expected ascending order. The sort also has to come before unique, which
    // removes only neighbouring duplicates.
    for (ChannelGroup& g : groups) {
        std::sort(g.transistors.begin(), g.transistors.end());
        std::sort(g.nets.begin(), g.nets.end());
        g.nets.erase(std::unique(g.nets.begin(), g.nets.end()), g.nets.end());
    }
    // The first transistor is the smallest after the sort above. Each group starts with one
    // transistor and each transistor is in one group, so the front element exists and no two
    // groups tie.
    std::sort(groups.begin(), groups.end(), [](const ChannelGroup& l, const ChannelGroup& r) {
        return l.transistors[0] < r.transistors[0];
    });
    return groups;
}

// The size assertion guards the indexing below. A fatal failure returns only from this helper, so
// the calling test goes on to its next case.
void expectGroups(const std::vector<ChannelGroup>& got, const std::vector<ChannelGroup>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("group " + std::to_string(i));
        EXPECT_EQ(got[i].transistors, want[i].transistors);
        EXPECT_EQ(got[i].nets, want[i].nets);
    }
}

// A CMOS inverter from `in` to `out`: pull-up first.
void addInverter(Definition& d, const std::string& in, const std::string& out) {
    // Each call appends two transistors, so in a definition built only from inverters the pull-ups
    // have even indices and the pull-downs odd ones.
    d.transistors.push_back(pmos(in, out, "vcc"));
    d.transistors.push_back(nmos(in, out, "gnd"));
}

std::vector<std::string> outputsOf(const std::vector<GateNetworks>& gates) {
    std::vector<std::string> names;
    for (const GateNetworks& g : gates) names.push_back(g.output);
    return names;
}

} // namespace

// ---- canonical names and groups -------------------------------------------------------------------

TEST(NetlistNetwork, CanonicalNetName) {
    const RailNames standard;
    const RailNames upper{"VSS", "VDD"};
    // These two rails differ only in case, so a name such as RAIL matches both. The expected
    // result Rail shows that the ground rail is tried first.
    const RailNames sameIgnoringCase{"Rail", "rAIL"};
    struct Case {
        const RailNames* rails;
        const char* name;
        const char* canonical;
    } cases[] = {
        {&standard, "gnd", "gnd"},
        {&standard, "GND", "gnd"},
        {&standard, "Vcc", "vcc"},
        {&standard, "out", "out"},
        {&standard, "Out", "Out"},
        {&standard, "", ""},
        {&standard, "gnd ", "gnd "},
        {&upper, "vss", "VSS"},
        {&upper, "vdd", "VDD"},
        {&upper, "gnd", "gnd"},
        {&sameIgnoringCase, "RAIL", "Rail"},
    };
    // Only rail names are folded: Out keeps its capital, and "gnd " with a trailing space is no
    // rail because the whole name must match. Under the VSS and VDD rails, gnd is an ordinary name
    // and comes back unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonicalNetName(c.name, *c.rails), c.canonical);
    }
}

TEST(NetlistNetwork, PartitionExamples) {
    struct Case {
        const char* what;
        Definition definition;
        // 1 selects p-type transistors and any other value selects n-type, as the case with 7
        // shows.
        int polarity;
        NetworkOptions options;
        std::vector<ChannelGroup> groups;
    };
    NetworkOptions withIgnored;
    withIgnored.includeIgnored = true;
    // Transistor 0 is marked ignored and transistor 1 is not. Two cases share this definition and
    // differ only in the option, so the group of transistor 0 appears in one and not in the other.
    Definition ignored =
        withTransistors({device(TransistorKind::nmos, "a", "x", "gnd", true), nmos("b", "y", "gnd")});
    // Group members are indices into the whole definition, not positions among the transistors of
    // one polarity. In the chain case the n-type transistors are 1 and 3; they share mid, so the
    // one group is {1, 3}, with its nets sorted by name.
    std::vector<Case> cases = {
        {"no transistors", Definition{}, 0, defaults(), {}},
        {"no transistor of the polarity", withTransistors({pmos("a", "y", "vcc")}), 0, defaults(), {}},
        {"chain numbered against its order",
         withTransistors({pmos("a", "out", "vcc"), nmos("b", "out", "mid"), pmos("c", "out", "vcc"),
                          nmos("d", "mid", "gnd")}),
         0,
         defaults(),
         {{{1, 3}, {"gnd", "mid", "out"}}}},
        {"groups ordered by their smallest transistor",
         withTransistors({nmos("a", "x", "gnd"), nmos("b", "y", "gnd"), nmos("c", "x", "z")}),
         0,
         defaults(),
         {{{0, 2}, {"gnd", "x", "z"}}, {{1}, {"gnd", "y"}}}},
        {"the shared ground joins nothing",
         withTransistors({pmos("a", "y1", "vcc"), nmos("a", "y1", "gnd"), pmos("b", "y2", "vcc"),
                          nmos("b", "y2", "gnd")}),
         0,
         defaults(),
         {{{1}, {"gnd", "y1"}}, {{3}, {"gnd", "y2"}}}},
        {"rails in any case are listed as the record holds them",
         withTransistors({pmos("a", "y", "Vcc"), pmos("b", "VCC", "y"), pmos("c", "y", "GND")}),
         1,
         defaults(),
         {{{0, 1, 2}, {"gnd", "vcc", "y"}}}},
        {"each transistor between rails is a group of its own",
         withTransistors({nmos("a", "gnd", "vcc"), nmos("b", "VCC", "Gnd"), nmos("c", "x", "gnd")}),
         0,
         defaults(),
         {{{0}, {"gnd", "vcc"}}, {{1}, {"gnd", "vcc"}}, {{2}, {"gnd", "x"}}}},
        {"a rail of either polarity",
         withTransistors({pmos("a", "gnd", "vcc")}),
         1,
         defaults(),
         {{{0}, {"gnd", "vcc"}}}},
        {"both ends on one net", withTransistors({nmos("a", "x", "x")}), 0, defaults(), {{{0}, {"x"}}}},
        {"net names compare byte for byte",
         withTransistors({nmos("a", "out", "gnd"), nmos("b", "Out", "gnd")}),
         0,
         defaults(),
         {{{0}, {"gnd", "out"}}, {{1}, {"Out", "gnd"}}}},
        {"empty channel names",
         withTransistors({nmos("a", "", "gnd"), nmos("b", "x", ""), nmos("c", "", "")}),
         0,
         defaults(),
         {}},
        {"ignored transistors are left out", ignored, 0, defaults(), {{{1}, {"gnd", "y"}}}},
        {"ignored transistors included on request",
         ignored,
         0,
         withIgnored,
         {{{0}, {"gnd", "x"}}, {{1}, {"gnd", "y"}}}},
        {"pass devices group like the others",
         withTransistors({device(TransistorKind::npass, "a", "x", "y"),
                          device(TransistorKind::ppass, "b", "y", "z"), nmos("c", "y", "gnd")}),
         0,
         defaults(),
         {{{0, 2}, {"gnd", "x", "y"}}}},
        {"any polarity but 1 is n-type",
         withTransistors({pmos("a", "y", "vcc"), device(TransistorKind::npass, "b", "y", "gnd")}),
         7,
         defaults(),
         {{{1}, {"gnd", "y"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectGroups(partitionChannelGroups(c.definition, c.polarity, c.options), c.groups);
    }
}

TEST(NetlistNetwork, PartitionRailNamesFromTheOptions) {
    NetworkOptions o;
    o.gnd = "VSS";
    o.vcc = "VDD";
    // gnd is an ordinary net under these rails and joins the two transistors.
    Definition d = withTransistors({nmos("a", "x", "gnd"), nmos("b", "gnd", "vss"), nmos("c", "y", "Vss")});
    // Transistors 0 and 1 meet on gnd and form one group. Transistors 1 and 2 both reach the
    // ground rail, spelled vss and Vss, which joins nothing but is listed as VSS.
    expectGroups(partitionChannelGroups(d, 0, o), {{{0, 1}, {"VSS", "gnd", "x"}}, {{2}, {"VSS", "y"}}});
}

TEST(NetlistNetwork, PartitionMatchesFloodingOnRandomDefinitions) {
    // The seed is fixed so that a failing round number can be reproduced with the same build.
    std::mt19937 rng(20261213);
    const char* rails[] = {"gnd", "vcc", "GND", "Vcc"};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // At most 12 private nets for up to 24 transistors makes shared nets common, so chains of
        // merges occur as well as isolated groups.
        const int netCount = 1 + static_cast<int>(rng() % 12);
        auto net = [&]() -> std::string {
            // The range is four wider than the net count: 0 to 3 pick a rail spelling and the rest
            // become n0 upwards. With netCount 1, r runs from 0 to 4 and the only ordinary net is
            // n0.
            std::uint32_t r = rng() % (static_cast<std::uint32_t>(netCount) + 4);
            if (r < 4) return rails[r];
            return "n" + std::to_string(r - 4);
        };
        Definition d;
        const std::size_t count = rng() % 25;
        for (std::size_t i = 0; i < count; ++i) {
            auto kind = static_cast<TransistorKind>(rng() % 4);
            d.transistors.push_back(device(kind, "g", net(), net(), rng() % 8 == 0));
        }
        // Each definition is checked four ways, for both polarities with and without ignored
        // transistors, against the slow but direct flooding.
        for (int polarity : {0, 1}) {
            for (bool includeIgnored : {false, true}) {
                NetworkOptions o;
                o.includeIgnored = includeIgnored;
                expectGroups(partitionChannelGroups(d, polarity, o), floodGroups(d, polarity == 1, o));
            }
        }
    }
}

TEST(NetlistNetwork, NetworkTerminals) {
    // y is an output, a drives a gate (of an ignored p-type transistor only), q is an io net (a driver
    // of it drives the world outside); inner nets are no boundary.
    Definition d = withTransistors({nmos("b", "y", "m"), nmos("c", "m", "a"), nmos("e", "a", "GND"),
                                    nmos("f", "q", "gnd"), nmos("g", "q", "Gnd"),
                                    device(TransistorKind::pmos, "a", "z", "vcc", true)});
    d.outputs = {"y"};
    d.io = {"q"};
    // The groups are written by hand, so this test depends on the terminal rules alone and not on
    // the partition.
    ChannelGroup chain{{0, 1, 2}, {"a", "gnd", "m", "y"}};
    // Here m joins transistors 0 and 1 but is neither listed nor a gate, so it stays inside. The
    // rail gnd counts as a terminal, and a counts although the transistor it drives is ignored.
    EXPECT_EQ(networkTerminals(d, chain, RailNames{}), (Names{"a", "gnd", "y"}));
    ChannelGroup ioOnly{{3, 4}, {"gnd", "q"}};
    EXPECT_EQ(networkTerminals(d, ioOnly, RailNames{}), (Names{"gnd", "q"}));
    // Listing m as an input makes it a boundary. The group itself is unchanged, since terminals
    // are worked out from the definition at each call.
    d.inputs = {"m"};
    EXPECT_EQ(networkTerminals(d, chain, RailNames{}), (Names{"a", "gnd", "m", "y"}));
}

// ---- gate networks ---------------------------------------------------------------------------------

TEST(NetlistNetwork, GatesOfAnInverter) {
    Definition d;
    addInverter(d, "a", "y");
    d.outputs = {"y"};
    auto gates = analyzeGates(d, defaults());
    // The count is asserted fatally because the next line indexes the vector.
    ASSERT_EQ(gates.size(), 1u);
    const GateNetworks& g = gates[0];
    EXPECT_EQ(g.output, "y");
    ASSERT_TRUE(g.hasPullUp);
    ASSERT_TRUE(g.hasPullDown);
    EXPECT_EQ(g.pullUp.side, 1);
    EXPECT_EQ(g.pullUp.rail, "vcc");
    EXPECT_EQ(g.pullUp.output, "y");
    EXPECT_TRUE(g.pullUp.seriesParallel);
    // A network of one transistor is a single leaf holding that transistor's index in the
    // definition, with no children.
    EXPECT_EQ(g.pullUp.nodes, (std::vector<SpNode>{{SpKind::Leaf, 0, {}}}));
    EXPECT_EQ(g.pullUp.transistors, (Indices{0}));
    EXPECT_EQ(g.pullUp.nets, (Names{"vcc", "y"}));
    EXPECT_EQ(g.pullDown.side, 0);
    EXPECT_EQ(g.pullDown.rail, "gnd");
    EXPECT_TRUE(g.pullDown.seriesParallel);
    // The leaf says 1, the index in the definition, although this is the only transistor of the
    // pull-down network. That is why conductionExpression is given the full transistor list
    // elsewhere in these tests.
    EXPECT_EQ(g.pullDown.nodes, (std::vector<SpNode>{{SpKind::Leaf, 1, {}}}));
    EXPECT_EQ(g.pullDown.root, 0u);
}

TEST(NetlistNetwork, GateOrder) {
    struct Case {
        const char* what;
        Names outputs;
        Names order;
    } cases[] = {
        {"outputs first, in their order, then by name", {"y", "x"}, {"y", "x", "a"}},
        {"a name listed twice gives its gate once", {"x", "y", "x"}, {"x", "y", "a"}},
        {"names that are no gate's output are passed over", {"nothing", "a"}, {"a", "x", "y"}},
        {"no outputs", {}, {"a", "x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The inverters form a chain in, x, y, a, so there are three gates with outputs x, y and
        // a. Nothing is driven by a, yet it still gives a gate when it is not listed as an output.
        Definition d;
        addInverter(d, "in", "x");
        addInverter(d, "x", "y");
        addInverter(d, "y", "a");
        d.outputs = c.outputs;
        EXPECT_EQ(outputsOf(analyzeGates(d, defaults())), c.order);
    }
    EXPECT_TRUE(analyzeGates(Definition{}, defaults()).empty());
}

TEST(NetlistNetwork, GateOfANand) {
    Definition d = withTransistors(
        {pmos("a", "y", "vcc"), pmos("b", "vcc", "y"), nmos("a", "y", "m"), nmos("b", "m", "gnd")});
    d.outputs = {"y"};
    auto gates = analyzeGates(d, defaults());
    ASSERT_EQ(gates.size(), 1u);
    const GateNetworks& g = gates[0];
    // Both networks must exist before their nodes are indexed by root; a network that is not
    // series-parallel has no nodes to index.
    ASSERT_TRUE(g.hasPullUp && g.hasPullDown);
    ASSERT_TRUE(g.pullUp.seriesParallel);
    EXPECT_EQ(g.pullUp.nodes[g.pullUp.root].kind, SpKind::Parallel);
    // P-type transistors conduct on a low gate, hence the negations. The second pull-up is written
    // with its ends swapped, from vcc to y, and must still count as parallel to the first.
    EXPECT_EQ(conductionExpression(g.pullUp.nodes, d.transistors, g.pullUp.root), "(~a | ~b)");
    ASSERT_TRUE(g.pullDown.seriesParallel);
    EXPECT_EQ(g.pullDown.nodes[g.pullDown.root].kind, SpKind::Series);
    // The series terms run from the output towards the rail: a sits between y and m, and b between
    // m and gnd.
    EXPECT_EQ(conductionExpression(g.pullDown.nodes, d.transistors, g.pullDown.root), "(a & b)");
    // The network's nets include the inner net m, which networkTerminals would leave out.
    EXPECT_EQ(g.pullDown.nets, (Names{"gnd", "m", "y"}));
}

TEST(NetlistNetwork, GatesWithoutOneSide) {
    // An n-only gate with its pull-up as a pull flag; a pass transistor between two nets that drive
    // gates elsewhere; a transistor across the rails.
    Definition d = withTransistors({nmos("a", "y", "gnd"), device(TransistorKind::npass, "clk", "b", "a"),
                                    nmos("y", "w", "gnd"), nmos("b", "w", "gnd"), pmos("q", "vcc", "gnd")});
    // A pull flag is not a transistor, so it creates no pull-up network and hasPullUp stays false
    // for y and w.
    d.pulls["y"] = Pull{true, false};
    d.pulls["w"] = Pull{true, false};
    d.outputs = {"w"};
    auto gates = analyzeGates(d, defaults());
    // The listed output w comes first and the others follow by name. The p-type transistor across
    // the rails has no net to serve as output and so gives no gate.
    ASSERT_EQ(outputsOf(gates), (Names{"w", "a", "y"}));

    // Both ends of the pass transistor are terminals, since a and b each drive a gate. The output
    // is a, the first of the two by name.
    const GateNetworks& pass = gates[1];
    EXPECT_FALSE(pass.hasPullUp);
    EXPECT_EQ(pass.pullUp, PullNetwork{});
    ASSERT_TRUE(pass.hasPullDown);
    // The rail records the side being analysed, not a net the group reaches: this network touches
    // only a and b, yet its rail is gnd.
    EXPECT_EQ(pass.pullDown.rail, "gnd");
    EXPECT_TRUE(pass.pullDown.seriesParallel);
    EXPECT_EQ(pass.pullDown.nets, (Names{"a", "b"}));
    EXPECT_EQ(pass.pullDown.transistors, (Indices{1}));

    const GateNetworks& nOnly = gates[2];
    EXPECT_FALSE(nOnly.hasPullUp);
    EXPECT_TRUE(nOnly.hasPullDown);
    EXPECT_EQ(nOnly.pullDown.transistors, (Indices{0}));
}

TEST(NetlistNetwork, OutputNetChoice) {
    // A pull-down chain whose top drives nothing (a spare gate): only gnd is a terminal, and the output
    // is the chain's far end, not its middle net, which sorts first.
    Definition d = withTransistors({nmos("a", "zz", "mid"), nmos("b", "mid", "gnd")});
    // The group's nets are gnd, mid and zz. The same group is used again after the outputs change,
    // which is valid because channel grouping does not depend on the outputs.
    auto groups = partitionChannelGroups(d, 0, defaults());
    ASSERT_EQ(groups.size(), 1u);
    PullNetwork n = buildPullNetwork(d, groups[0], 0, "gnd", RailNames{});
    EXPECT_EQ(n.output, "zz");
    EXPECT_TRUE(n.seriesParallel);
    ASSERT_FALSE(n.nodes.empty());
    EXPECT_EQ(n.nodes[n.root].kind, SpKind::Series);
    // The full analysis must choose the same output as the single-group call.
    EXPECT_EQ(outputsOf(analyzeGates(d, defaults())), (Names{"zz"}));

    // A fork that drives nothing has no far end: the first net by name, not series-parallel.
    Definition fork =
        withTransistors({nmos("a", "mid", "gnd"), nmos("b", "mid", "x"), nmos("c", "mid", "y")});
    // All three transistors meet at mid, leaving x and y as two loose ends besides gnd, so there
    // is no single far end to choose.
    auto forkGroup = partitionChannelGroups(fork, 0, defaults());
    PullNetwork forked = buildPullNetwork(fork, forkGroup[0], 0, "gnd", RailNames{});
    EXPECT_EQ(forked.output, "mid");
    EXPECT_FALSE(forked.seriesParallel);
    EXPECT_TRUE(forked.nodes.empty());
    // The root is 0 here even though there are no nodes, so callers must check seriesParallel
    // before using it as an index.
    EXPECT_EQ(forked.root, 0u);

    // A terminal wins over a smaller inner name.
    d.outputs = {"zz"};
    EXPECT_EQ(buildPullNetwork(d, groups[0], 0, "gnd", RailNames{}).output, "zz");

    // The rail recorded is the one given; the output skips rails in any case.
    Definition rails = withTransistors({nmos("a", "GND", "VCC")});
    // Both ends are rails, so the transistor forms a group of its own.
    auto railGroup = partitionChannelGroups(rails, 0, defaults());
    PullNetwork across = buildPullNetwork(rails, railGroup[0], 0, "Gnd", RailNames{});
    // The rail is stored exactly as passed, without being brought to its canonical spelling.
    // Callers that want canonical names have to pass them.
    EXPECT_EQ(across.rail, "Gnd");
    // An empty output means that the group has no net other than rails, and such a network yields
    // no gate.
    EXPECT_EQ(across.output, "");
    EXPECT_TRUE(across.seriesParallel);
    EXPECT_TRUE(analyzeGates(rails, defaults()).empty());
}

TEST(NetlistNetwork, GatesUseTheOptionsRails) {
    NetworkOptions o;
    o.gnd = "VSS";
    o.vcc = "VDD";
    Definition d = withTransistors({pmos("a", "y", "vdd"), nmos("a", "y", "vss")});
    d.outputs = {"y"};
    auto gates = analyzeGates(d, o);
    ASSERT_EQ(gates.size(), 1u);
    // The definition spells its rails in lower case, while the results carry the spelling from the
    // options, both as the recorded rail and in the net list.
    EXPECT_EQ(gates[0].pullUp.rail, "VDD");
    EXPECT_EQ(gates[0].pullDown.rail, "VSS");
    EXPECT_EQ(gates[0].pullDown.nets, (Names{"VSS", "y"}));
    EXPECT_TRUE(gates[0].pullDown.seriesParallel);
}

TEST(NetlistNetwork, BadInputIsAnalysedQuietly) {
    Definition d =
        withTransistors({nmos("", "", ""), nmos("", "x", ""), nmos("a", "gnd", "vcc"),
                         pmos("a", "GND", "gnd"), device(TransistorKind::nmos, "a", "y", "gnd", true),
                         nmos("", "q", "gnd"), device(static_cast<TransistorKind>(9), "a", "r", "gnd")});
    d.outputs = {"", "q"};
    // The first two transistors have an empty channel name, the next two connect only rails, and
    // the fifth is ignored, so none of them gives a gate. The empty entry in the outputs matches
    // no gate and is passed over.
    auto gates = analyzeGates(d, defaults());
    // q drives nothing and is an output; r (an unknown kind counts as n-type) drives nothing either and
    // is the far end of its one transistor from gnd.
    ASSERT_EQ(outputsOf(gates), (Names{"q", "r"}));
    EXPECT_TRUE(gates[0].pullDown.seriesParallel);
    EXPECT_TRUE(gates[1].pullDown.seriesParallel);
}

namespace {

// analyzeGates spelled out from the public single-group functions: every group through
// buildPullNetwork, pull-ups first, gates merged by output name, listed outputs first, then by name.
std::vector<GateNetworks> composedGates(const Definition& d, const NetworkOptions& o) {
    // The ordered map supplies the by-name order for the gates that are not listed as outputs.
    std::map<std::string, GateNetworks> byOutput;
    for (int side : {1, 0}) {
        for (const ChannelGroup& group : partitionChannelGroups(d, side, o)) {
            PullNetwork n = buildPullNetwork(d, group, side, side == 1 ? o.vcc : o.gnd, o);
            if (n.output.empty()) continue;
            // The lookup creates the gate on first use and finds it again for the other side,
            // which is how a pull-up and a pull-down with the same output become one gate. Within
            // one side nothing is overwritten, because a non-rail net belongs to a single group
            // per polarity.
            GateNetworks& g = byOutput[n.output];
            g.output = n.output;
            (side == 1 ? g.hasPullUp : g.hasPullDown) = true;
            (side == 1 ? g.pullUp : g.pullDown) = std::move(n);
        }
    }
    std::vector<GateNetworks> gates;
    // Removing each gate as it is emitted makes a repeated output name find nothing the second
    // time, and leaves only the unlisted gates for the loop after this one.
    for (const std::string& name : d.outputs) {
        auto it = byOutput.find(name);
        if (it == byOutput.end()) continue;
        gates.push_back(std::move(it->second));
        byOutput.erase(it);
    }
    for (auto& [name, gate] : byOutput) gates.push_back(std::move(gate));
    return gates;
}

} // namespace

TEST(NetlistNetwork, GatesMatchTheSingleGroupFunctionsOnRandomDefinitions) {
    // Random CMOS gates and devices over a few shared nets and many private ones (more names
    // than transistors, so the name table grows), with rails in any case, empty and ignored devices.
    std::mt19937 rng(27);
    // With rails that are equal when case is ignored, every spelling of either one becomes Rail,
    // even for the p-type side, whose rail is passed as rAIL.
    NetworkOptions sameRails;
    sameRails.gnd = "Rail";
    sameRails.vcc = "rAIL";
    NetworkOptions renamed;
    renamed.gnd = "VSS";
    renamed.vcc = "VDD";
    std::size_t gatesSeen = 0, seriesParallelSeen = 0, notSeriesParallelSeen = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Out of every five rounds, three use the standard rails, one the rails that differ only
        // in case, and one the renamed rails.
        NetworkOptions o = round % 5 == 3 ? sameRails : round % 5 == 4 ? renamed : NetworkOptions{};
        o.includeIgnored = rng() % 3 == 0;
        // The table mixes the names of all three rail sets, so under any one of them some entries
        // are ordinary nets. The last entry is the empty name.
        const char* rails[] = {"gnd", "GND", "vcc", "Vcc", "vss", "VDD", "rail", ""};
        const std::uint32_t shared = 1 + rng() % 8;
        auto net = [&]() -> std::string {
            // Of the 16 values, 4 give an entry from the rail table, 6 a shared net and 6 one of
            // 400 private nets. The shared nets tie groups together, while the private ones mostly
            // leave loose ends.
            std::uint32_t r = rng() % 16;
            if (r < 4) return rails[rng() % 8];
            if (r < 10) return "s" + std::to_string(rng() % shared);
            return "p" + std::to_string(rng() % 400);
        };
        Definition d;
        // Small gates: two devices in series or in parallel from a rail to an output, per side.
        for (int g = static_cast<int>(rng() % 12); g > 0; --g) {
            const std::string y = "y" + std::to_string(rng() % 20);
            const std::string mid = "m" + std::to_string(rng() % 20);
            for (bool pType : {true, false}) {
                auto kind = pType ? TransistorKind::pmos : TransistorKind::nmos;
                const std::string rail = pType ? o.vcc : o.gnd;
                const std::string a = net(), b = net();
                // The series branch goes from y through mid to the rail. The parallel branch puts
                // both devices between y and the rail, the second with its ends reversed, so
                // orientation is varied too. The same y or mid may recur in other gates and merge
                // them into larger groups.
                if (rng() % 2) {
                    d.transistors.push_back(device(kind, a, y, mid));
                    d.transistors.push_back(device(kind, b, mid, rail));
                } else {
                    d.transistors.push_back(device(kind, a, y, rail));
                    d.transistors.push_back(device(kind, b, rail, y));
                }
            }
            if (rng() % 2) d.outputs.push_back(y);
        }
        const std::size_t count = rng() % 60;
        for (std::size_t i = 0; i < count; ++i) {
            auto kind = static_cast<TransistorKind>(rng() % 4);
            std::string gate = rng() % 2 ? net() : "g" + std::to_string(rng() % 1000);
            d.transistors.push_back(device(kind, gate, net(), net(), rng() % 10 == 0));
        }
        // These extra outputs may be rails, empty, repeated or names of no gate, so the rules for
        // passing over entries are exercised as well. The random inputs turn some inner nets into
        // terminals.
        for (int i = static_cast<int>(rng() % 4); i > 0; --i) d.outputs.push_back(net());
        for (int i = static_cast<int>(rng() % 3); i > 0; --i) d.inputs.push_back(net());

        const std::vector<GateNetworks> got = analyzeGates(d, o);
        const std::vector<GateNetworks> want = composedGates(d, o);
        // The names are compared fatally first, so that both vectors have the same length and
        // order before they are indexed together.
        ASSERT_EQ(outputsOf(got), outputsOf(want));
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("gate " + got[i].output);
            EXPECT_EQ(got[i], want[i]);
            for (const PullNetwork* n : {&got[i].pullUp, &got[i].pullDown}) {
                // A side without a network has no transistors and is skipped, so the two counters
                // cover only networks that were really built.
                if (n->transistors.empty()) continue;
                ++(n->seriesParallel ? seriesParallelSeen : notSeriesParallelSeen);
            }
        }
        gatesSeen += got.size();
        // Stopping at the first failing round keeps the output short; the trace names the round.
        if (HasFailure()) break;
    }
    // The circuits give many gates, with networks of both verdicts.
    EXPECT_GT(gatesSeen, 3000u);
    // These lower bounds keep the comparison meaningful: if a change to the generator produced
    // almost only one kind of network, the test would fail instead of passing with little checked.
    EXPECT_GT(seriesParallelSeen, 1000u);
    EXPECT_GT(notSeriesParallelSeen, 1000u);
}
