// Nets: the flood of one net, rail merging, names, the net table and the rail summary.
#include "editor/context.h"
#include "editor/workspace.h"

#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

using drawing::addComponent;
using drawing::addPin;
using drawing::addVertexAt;
using drawing::addWire;
using editor::ComponentType;
using editor::Context;
using editor::Net;
using editor::NetMerge;
using editor::NetTable;
using editor::Workspace;
using U = std::vector<std::uint32_t>;

// The workspace is declared before ctx because members are built in that order, and ctx is bound
// once to the context that is current then. Each test gets a fixture of its own, so the tests can
// count indices from 0 for the first vertex, wire and component they make.
struct NetsTest : ::testing::Test {
    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    // A chain of new wire vertices joined by wires, starting at `from` when given.
    U chain(std::uint32_t n, std::uint32_t from = InvalidIndex) {
        U vs;
        if (from != InvalidIndex) vs.push_back(from);
        // The start vertex is counted on top of n: chain(2) returns two new vertices joined by one
        // wire, while chain(2, pin) returns three entries, the pin first, joined by two wires.
        while (vs.size() < n + (from != InvalidIndex ? 1 : 0)) {
            vs.push_back(ctx.addVertex());
            // With no start vertex the first round has nothing to join to, so the wire waits until
            // two vertices are there. The earlier vertex is passed first, which makes it end a of
            // the wire; the segment test relies on that.
            if (vs.size() > 1) addWire(ctx, vs[vs.size() - 2], vs.back());
        }
        return vs;
    }
};

// The lists are compared element by element, so a net with the right members in another order
// fails too. EXPECT and not ASSERT lets one run report every field that differs.
void expectSameNet(const Net& got, const Net& want) {
    EXPECT_EQ(got.vertices, want.vertices);
    EXPECT_EQ(got.segments, want.segments);
    EXPECT_EQ(got.components, want.components);
    EXPECT_EQ(got.nameVertex, want.nameVertex);
    EXPECT_EQ(got.name, want.name);
}

// Having no net is answered by a default Net, so the name and nameVertex must be at their defaults
// as well as the lists being empty.
void expectEmpty(const Net& net) {
    expectSameNet(net, Net{});
}

TEST_F(NetsTest, EmptyContextHasNoNets) {
    const NetTable table = ctx.netTable(NetMerge::MergeRails);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(table.vertices.empty());
    EXPECT_TRUE(table.segments.empty());
    EXPECT_TRUE(table.components.empty());
    // Vertex 0 is already out of range here, since the context holds no vertices.
    expectEmpty(ctx.net(0, NetMerge::Separate));
    EXPECT_TRUE(ctx.nets().empty());
    EXPECT_TRUE(ctx.namedNets().empty());
}

TEST_F(NetsTest, OutOfRangeAndFreeVerticesHaveNoNet) {
    const U vs = chain(3);
    // A name on a live net serves as a witness: a setNetName call for an index without a net must
    // not touch it.
    ctx.vertices[vs[0]].name = "a";
    // The chain takes 0 to 2, so this vertex is 3. Once removed, its slot stays in the vector:
    // index 3 is in range but free, while 99 and InvalidIndex lie past the end.
    const std::uint32_t freed = ctx.addVertex();
    ctx.removeVertex(freed);
    for (const std::uint32_t v : {freed, 99u, InvalidIndex}) {
        SCOPED_TRACE(v);
        expectEmpty(ctx.net(v, NetMerge::Separate));
        expectEmpty(ctx.net(v, NetMerge::MergeRails));
        EXPECT_EQ(ctx.netName(v), "");
        // Read before the call, so that a name set on no net is shown to change nothing, not even
        // the revision.
        const std::uint64_t revision = ctx.revision;
        ctx.setNetName(v, "x");
        EXPECT_EQ(ctx.revision, revision);
        EXPECT_EQ(ctx.vertices[vs[0]].name, "a");
        // New bits for each index, so an empty result comes from the index itself and not from an
        // earlier visit.
        std::vector<bool> visited;
        expectEmpty(ctx.floodNet(v, visited));
    }
    EXPECT_EQ(ctx.vertices[freed].name, "");
}

TEST_F(NetsTest, UnwiredPinIsANetOfItsOwn) {
    const std::uint32_t t = addComponent(ctx, ComponentType::Nmos);
    const U& pins = ctx.components[t].connected;
    const Net net = ctx.net(pins[1], NetMerge::Separate);
    EXPECT_EQ(net.vertices, U{pins[1]});
    EXPECT_TRUE(net.segments.empty());
    EXPECT_EQ(net.components, U{t});
    // The flood never passes through a component: three pins, three nets.
    EXPECT_EQ(ctx.netTable(NetMerge::Separate).rows.size(), 3u);
}

TEST_F(NetsTest, WiresSharingAVertexAreOneNetWhateverTheirLayers) {
    const U vs = {ctx.addVertex(), ctx.addVertex(), ctx.addVertex(), ctx.addVertex()};
    // Both wires have vs[1] as their first end, so the flood from vs[2] must cross s1 from b to a
    // and then s0 from a to b. It has to work in both directions to reach vs[0].
    const std::uint32_t s0 = addWire(ctx, vs[1], vs[0], 0);
    const std::uint32_t s1 = addWire(ctx, vs[1], vs[2], 1);
    addWire(ctx, vs[3], vs[3], 2); // a self-loop is a net of one vertex with its wire
    const Net net = ctx.net(vs[2], NetMerge::Separate);
    EXPECT_EQ(net.vertices, (U{vs[0], vs[1], vs[2]}));
    EXPECT_EQ(net.segments, (U{s0, s1}));
    // The shared vertex carries wires of layers 0 and 1 without being a via: a common vertex alone
    // decides what belongs to a net.
    EXPECT_FALSE(ctx.vertices[vs[1]].via);
    const Net loop = ctx.net(vs[3], NetMerge::Separate);
    EXPECT_EQ(loop.vertices, U{vs[3]});
    // Both ends of this wire are the same vertex, which may therefore meet it twice; it still has
    // to be listed once.
    EXPECT_EQ(loop.segments.size(), 1u);
}

TEST_F(NetsTest, ParallelWiresAndReachingBothEndsListEachOnce) {
    // A ring with a double wire: every vertex and wire is reached along two ways.
    const U vs = {ctx.addVertex(), ctx.addVertex(), ctx.addVertex()};
    addWire(ctx, vs[0], vs[1]);
    addWire(ctx, vs[1], vs[0]);
    addWire(ctx, vs[1], vs[2]);
    addWire(ctx, vs[2], vs[0]);
    const Net net = ctx.net(vs[0], NetMerge::Separate);
    EXPECT_EQ(net.vertices, vs);
    // The four wires are the first of a fresh context, so they are numbered 0 to 3 in the order
    // they were added.
    EXPECT_EQ(net.segments, (U{0, 1, 2, 3}));
}

// Two ground nets, two supply nets, one net each with a pull-down and a pull-up, and a plain net.
struct RailsTest : NetsTest {
    // Except in plain, element 0 of each list is the component's pin and the rest are wire
    // vertices. vcc2 is a bare pin with no wire, so merging must also find a rail net that
    // consists of one vertex.
    U gnd1, gnd2, vcc1, vcc2, pullDown, pullUp, plain;
    void SetUp() override {
        // The order of these calls fixes the indices the tests depend on: the vertices of gnd1
        // come first, and the components are numbered 0 and 1 for ground, 2 and 3 for supply, then
        // the two pulls.
        gnd1 = chain(2, addPin(ctx, ComponentType::Gnd));
        gnd2 = chain(1, addPin(ctx, ComponentType::Gnd));
        vcc1 = chain(2, addPin(ctx, ComponentType::Vcc));
        vcc2 = {addPin(ctx, ComponentType::Vcc)};
        pullDown = chain(1, addPin(ctx, ComponentType::GndR));
        pullUp = chain(1, addPin(ctx, ComponentType::VccR));
        plain = chain(2);
    }
    static U joined(std::initializer_list<U> parts) {
        U all;
        for (const U& p : parts) all.insert(all.end(), p.begin(), p.end());
        // Nets list their vertices in ascending order, so the expected list is sorted whatever
        // order the parts are given in. Duplicates are kept, so the parts must not overlap.
        std::sort(all.begin(), all.end());
        return all;
    }
};

TEST_F(RailsTest, MergeJoinsNetsOfOneRailType) {
    EXPECT_EQ(ctx.net(gnd1[1], NetMerge::Separate).vertices, gnd1);
    EXPECT_EQ(ctx.net(gnd1[1], NetMerge::MergeRails).vertices, joined({gnd1, gnd2}));
    EXPECT_EQ(ctx.net(gnd2[0], NetMerge::MergeRails).vertices, joined({gnd1, gnd2}));
    EXPECT_EQ(ctx.net(vcc2[0], NetMerge::MergeRails).vertices, joined({vcc1, vcc2}));
    // Pull resistors merge nothing, and no rail pulls them in.
    EXPECT_EQ(ctx.net(pullDown[1], NetMerge::MergeRails).vertices, pullDown);
    EXPECT_EQ(ctx.net(pullUp[0], NetMerge::MergeRails).vertices, pullUp);
    EXPECT_EQ(ctx.net(plain[0], NetMerge::MergeRails).vertices, plain);

    const NetTable table = ctx.netTable(NetMerge::MergeRails);
    // Seven separate nets become five: the two ground nets count as one and so do the two supply
    // nets, while the two pulls and the plain net stay apart.
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(table.net(0).vertices, joined({gnd1, gnd2}));
    EXPECT_EQ(table.net(1).vertices, joined({vcc1, vcc2}));
    EXPECT_EQ(table.net(2).vertices, pullDown);
    EXPECT_EQ(table.net(3).vertices, pullUp);
    EXPECT_EQ(table.net(4).vertices, plain);
    EXPECT_EQ(ctx.netTable(NetMerge::Separate).rows.size(), 7u);
}

TEST_F(RailsTest, ANetWithBothRailsJoinsEveryRailNet) {
    // A wire from a supply net to a ground net (a short): every rail net becomes one.
    addWire(ctx, gnd2[1], vcc1[2]);
    const U all = joined({gnd1, gnd2, vcc1, vcc2});
    // One start in each of the four original rail nets: the merged net must not depend on where
    // the query begins.
    for (const std::uint32_t start : {gnd1[0], gnd2[1], vcc1[1], vcc2[0]}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(ctx.net(start, NetMerge::MergeRails).vertices, all);
    }
    const NetTable table = ctx.netTable(NetMerge::MergeRails);
    // The short turns seven nets into six, and merging folds the four original rail nets into one
    // row. That row, the two pulls and the plain net make four.
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.net(0).vertices, all);
    EXPECT_EQ(table.net(0).components, (U{0, 1, 2, 3}));
    const editor::RailFlags flags = ctx.railFlags(table.net(0));
    EXPECT_TRUE(flags.vcc);
    EXPECT_TRUE(flags.gnd);
    EXPECT_FALSE(flags.pull);
}

TEST_F(RailsTest, ASupplyReachedThroughAGroundNetIsFollowedInASecondPass) {
    // The queried net only touches ground; a ground net further on touches the supply.
    addWire(ctx, gnd2[1], vcc2[0]);
    // From gnd1 only ground is known, which brings in gnd2. Its new wire leads on to the pin of
    // vcc2, and only then is supply known, which brings in vcc1. Deciding the rails once, from the
    // first flood, would leave vcc1 out.
    EXPECT_EQ(ctx.net(gnd1[0], NetMerge::MergeRails).vertices, joined({gnd1, gnd2, vcc1, vcc2}));
}

TEST_F(RailsTest, AComponentOnSeveralMergedNetsIsListedOnce) {
    // A transistor whose channel joins both ground nets, and whose gate sits on a supply net.
    const std::uint32_t t = addComponent(ctx, ComponentType::Nmos);
    const U pins = ctx.components[t].connected;
    addWire(ctx, pins[1], gnd1[2]);
    addWire(ctx, pins[2], gnd2[1]);
    addWire(ctx, pins[0], vcc1[1]);
    const Net net = ctx.net(gnd1[0], NetMerge::MergeRails);
    // The transistor has a pin on each ground net, so simply appending one net's components to the
    // other's would list it twice.
    EXPECT_EQ(std::count(net.components.begin(), net.components.end(), t), 1);
    EXPECT_TRUE(std::is_sorted(net.components.begin(), net.components.end()));
    const NetTable table = ctx.netTable(NetMerge::MergeRails);
    // Row 0 is the ground net because gnd1 holds the lowest vertices of the drawing.
    const U ground = table.net(0).components;
    EXPECT_EQ(std::count(ground.begin(), ground.end(), t), 1);
    EXPECT_EQ(ground, net.components);
}

TEST_F(RailsTest, TheNameIsTheLowestNamedVertexAlsoAfterMerging) {
    // The names are chosen so that the text cannot decide: "late" sorts before "later" but sits on
    // the vertex with the higher index, so the merged net must be called "later".
    ctx.vertices[gnd2[1]].name = "late";
    ctx.vertices[gnd1[2]].name = "later";
    EXPECT_EQ(ctx.netName(gnd1[0]), "later");
    EXPECT_EQ(ctx.net(gnd2[0], NetMerge::Separate).name, "late");
    // gnd1[2] was made before gnd2[1], so it has the lower index.
    ASSERT_LT(gnd1[2], gnd2[1]);
    const Net merged = ctx.net(gnd2[0], NetMerge::MergeRails);
    EXPECT_EQ(merged.nameVertex, gnd1[2]);
    EXPECT_EQ(merged.name, "later");
    const NetTable table = ctx.netTable(NetMerge::MergeRails);
    EXPECT_EQ(table.rows[0].nameVertex, gnd1[2]);
    EXPECT_EQ(table.rows[0].name, "later");
    // This vertex lies below gnd1[2] and so takes over as the name of the merged net, also when
    // the query starts in the other ground net.
    ctx.vertices[gnd1[0]].name = "first";
    EXPECT_EQ(ctx.net(gnd2[1], NetMerge::MergeRails).name, "first");
    EXPECT_EQ(ctx.netTable(NetMerge::MergeRails).rows[0].name, "first");
}

TEST_F(NetsTest, SetNetNameKeepsOneNameOnTheGivenVertex) {
    const U vs = chain(4);
    const U other = chain(2);
    // Two names on one net, written straight into the vertices, are a state that setNetName must
    // tidy up: both have to go when the new name is set.
    ctx.vertices[vs[0]].name = "a";
    ctx.vertices[vs[3]].name = "b";
    ctx.vertices[other[0]].name = "elsewhere";
    const std::uint64_t revision = ctx.revision;
    ctx.setNetName(vs[2], "clk");
    // Clearing two names and setting a third counts as a single change.
    EXPECT_EQ(ctx.revision, revision + 1);
    EXPECT_EQ(ctx.netName(vs[0]), "clk");
    for (const std::uint32_t v : vs) EXPECT_EQ(ctx.vertices[v].name, v == vs[2] ? "clk" : "") << v;
    EXPECT_EQ(ctx.vertices[other[0]].name, "elsewhere");

    // An empty name clears the whole net, even though the vertex passed here is not the one that
    // holds the name.
    ctx.setNetName(vs[1], "");
    EXPECT_EQ(ctx.revision, revision + 2);
    for (const std::uint32_t v : vs) EXPECT_EQ(ctx.vertices[v].name, "") << v;
    EXPECT_EQ(ctx.net(vs[1], NetMerge::Separate).nameVertex, InvalidIndex);
}

TEST_F(NetsTest, NamedNetsOnePerNetWithANamedVertex) {
    const U a = chain(3);
    chain(2); // an unnamed net between them
    const U c = chain(2);
    ctx.vertices[a[2]].name = "a2";
    // The net has two named vertices but must appear once. a[1] has the lower index, so its name
    // is the one reported.
    ctx.vertices[a[1]].name = "a1";
    ctx.vertices[c[1]].name = "c";
    const std::vector<Net> named = ctx.namedNets();
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].vertices, a);
    EXPECT_EQ(named[0].name, "a1");
    EXPECT_EQ(named[1].vertices, c);
    EXPECT_EQ(named[1].name, "c");
}

TEST_F(NetsTest, SegmentNetIsTheNetOfEndA) {
    const U vs = chain(3);
    const U other = chain(2);
    // The first chain made wires 0 and 1 and the second made wire 2, so segment 1 runs from vs[1]
    // to vs[2].
    expectSameNet(ctx.segmentNet(1), ctx.net(vs[1], NetMerge::Separate));
    expectSameNet(ctx.segmentNet(2), ctx.net(other[0], NetMerge::Separate));
    // Afterwards index 2 is a free slot within the vector, while 50 is past its end; both give an
    // empty net.
    ctx.removeSegment(2);
    expectEmpty(ctx.segmentNet(2));
    expectEmpty(ctx.segmentNet(50));
}

TEST_F(NetsTest, RailFlagsSummariseRailsAndPulls) {
    const std::uint32_t gnd = addComponent(ctx, ComponentType::Gnd);
    const std::uint32_t vcc = addComponent(ctx, ComponentType::Vcc);
    const std::uint32_t down = addComponent(ctx, ComponentType::GndR);
    const std::uint32_t up = addComponent(ctx, ComponentType::VccR);
    const std::uint32_t nmos = addComponent(ctx, ComponentType::Nmos);
    const std::uint32_t freed = addComponent(ctx, ComponentType::Vcc);
    ASSERT_TRUE(ctx.removeComponent(freed));
    ctx.components[freed].type = ComponentType::Vcc; // a stale type in a free slot does not count
    struct Case {
        U list;
        bool vcc, gnd, pull;
    };
    // A pull counts as its rail and as a pull at once, so the pull-down sets gnd and pull. Freed,
    // unknown and invalid indices are passed over without hiding the valid ones in the same list.
    const Case cases[] = {
        {{}, false, false, false},
        {{gnd, vcc}, true, true, false},
        {{down}, false, true, true},
        {{up}, true, false, true},
        {{nmos, freed, 77, InvalidIndex}, false, false, false},
        {{nmos, gnd}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.list));
        const editor::RailFlags flags = ctx.railFlags(c.list.begin(), c.list.end());
        EXPECT_EQ(flags.vcc, c.vcc);
        EXPECT_EQ(flags.gnd, c.gnd);
        EXPECT_EQ(flags.pull, c.pull);
    }
}

TEST_F(NetsTest, TableRowsFollowTheLowestVertexAndSegmentsFollowEndA) {
    // Net of vertices 2 and 5 comes after the nets starting at 0 and 1.
    for (int i = 0; i < 6; ++i) ctx.addVertex();
    // The first wire joins the two vertices of the last row, so wire order and row order differ:
    // read row by row, the segments are 1, 2, 0.
    addWire(ctx, 5, 2);
    addWire(ctx, 0, 4);
    addWire(ctx, 3, 1);
    const NetTable table = ctx.netTable(NetMerge::Separate);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.net(0).vertices, (U{0, 4}));
    EXPECT_EQ(table.net(1).vertices, (U{1, 3}));
    EXPECT_EQ(table.net(2).vertices, (U{2, 5}));
    EXPECT_EQ(table.net(0).segments, U{1});
    EXPECT_EQ(table.net(1).segments, U{2});
    EXPECT_EQ(table.net(2).segments, U{0});
    // There are rows 0 to 2; asking for one past the last gives an empty net.
    expectEmpty(table.net(3));
}

// On random drawings with free slots: the table keeps its invariants, its rows are the nets that
// `net` floods one by one (with and without merging), and `nets` equals flooding every net apart.
TEST_F(NetsTest, TableAgreesWithSingleFloodsOnRandomDrawings) {
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        // Each seed gets a workspace of its own, so the drawings do not pile up on one another.
        Workspace w{QUORREL_REPO_ROOT};
        Context& c = *w.current;
        std::mt19937 rng(seed);
        drawing::addRandomDrawing(c, rng, 300, 260, 60);
        for (const NetMerge merge : {NetMerge::Separate, NetMerge::MergeRails}) {
            SCOPED_TRACE(static_cast<int>(merge));
            const NetTable table = c.netTable(merge);
            std::set<std::uint32_t> listed;
            std::uint32_t previousLowest = 0;
            for (std::uint32_t r = 0; r < table.rows.size(); ++r) {
                const editor::NetRow& row = table.rows[r];
                if (r > 0) {
                    // Rows are half-open ranges into three shared lists, and each must start where
                    // the one before it ended, leaving no gap and no overlap.
                    EXPECT_EQ(row.firstVertex, table.rows[r - 1].endVertex);
                    EXPECT_EQ(row.firstSegment, table.rows[r - 1].endSegment);
                    EXPECT_EQ(row.firstComponent, table.rows[r - 1].endComponent);
                    EXPECT_GT(table.vertices[row.firstVertex], previousLowest);
                }
                ASSERT_LT(row.firstVertex, row.endVertex);
                previousLowest = table.vertices[row.firstVertex];
                const Net fromTable = table.net(r);
                listed.insert(fromTable.vertices.begin(), fromTable.vertices.end());
                expectSameNet(fromTable, c.net(fromTable.vertices[0], merge));
                // One broken row tends to upset those after it, so the first failure ends the
                // test.
                if (::testing::Test::HasFailure()) return;
            }
            EXPECT_EQ(table.rows.back().endVertex, table.vertices.size());
            EXPECT_EQ(table.rows.back().endSegment, table.segments.size());
            EXPECT_EQ(table.rows.back().endComponent, table.components.size());
            // The set drops duplicates, so equal sizes mean that no vertex is in two rows, and the
            // next check that every live vertex is in one. Components get no such count, since one
            // component may touch several nets.
            EXPECT_EQ(listed.size(), table.vertices.size());
            EXPECT_EQ(listed.size(), c.countVertices());
            EXPECT_EQ(table.segments.size(), c.countSegments());
        }
        const std::vector<Net> all = c.nets();
        const NetTable separate = c.netTable(NetMerge::Separate);
        ASSERT_EQ(all.size(), separate.rows.size());
        for (std::uint32_t r = 0; r < all.size(); ++r) {
            // Cleared for each net, so every flood stands alone and cannot lean on bits left by
            // the one before.
            std::vector<bool> visited;
            expectSameNet(all[r], c.floodNet(separate.vertices[separate.rows[r].firstVertex], visited));
        }
        // Merging only ever joins whole nets.
        EXPECT_LE(c.netTable(NetMerge::MergeRails).rows.size(), separate.rows.size());
    }
}

TEST_F(NetsTest, FloodNetSharesTheCallersVisitedBits) {
    const U a = chain(3);
    const U b = chain(2);
    std::vector<bool> visited; // shorter than the vertices: grown by the flood
    EXPECT_EQ(ctx.floodNet(a[1], visited).vertices, a);
    EXPECT_EQ(visited.size(), ctx.vertices.size());
    expectEmpty(ctx.floodNet(a[0], visited)); // already visited
    // The first flood marked only the vertices of a, so b can still be flooded with the same bits.
    EXPECT_EQ(ctx.floodNet(b[1], visited).vertices, b);
}

TEST_F(NetsTest, ALongChainFloodsWithoutDeepRecursion) {
    // A flood that called itself for each neighbour would nest about 100000 calls deep in either
    // direction from the middle, enough to risk exhausting the stack.
    const U vs = chain(200000);
    EXPECT_EQ(ctx.net(vs[100000], NetMerge::Separate).vertices.size(), vs.size());
    EXPECT_EQ(ctx.netTable(NetMerge::Separate).rows.size(), 1u);
}

} // namespace
