// The layer check: missing layers, bad vias and layers meeting without a via.
#include "editor/workspace.h"

#include "drawing_fixture.h"

#include <gtest/gtest.h>

namespace {

using drawing::addWire;
using editor::Context;
using editor::LayerIssue;
using editor::LayerIssueKind;
using editor::Workspace;
using U = std::vector<std::uint32_t>;

// ws has to stay declared before ctx, because members are initialised in that order and ctx refers
// into ws.
struct LayerCheckTest : ::testing::Test {
    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    void SetUp() override {
        // The layers get the indexes 0 to 2. The blank name makes messages fall back to "layer 1",
        // and 3 is the first index that counts as missing.
        for (const char* name : {"metal", "", "poly"}) ws.trace_layers.push_back({name});
    }
    // A vertex with one new wire on each of the layers; the via flag as given.
    std::uint32_t junction(const U& layers, bool via = false) {
        // The vertex itself is made first, then one far vertex and one wire for each entry, so
        // wires are numbered in the order of the list. The expected segment numbers in the tests
        // rely on this. A far vertex has a single wire and no via, so it adds no issue of its own.
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].via = via;
        for (const std::uint32_t layer : layers) addWire(ctx, v, ctx.addVertex(), layer);
        return v;
    }
};

// The expected fields of one issue. A missing layer is reported on a segment and the other kinds
// on a vertex; the field that doesn't apply holds InvalidIndex.
struct Want {
    LayerIssueKind kind;
    std::uint32_t context;
    std::uint32_t vertex;
    std::uint32_t segment;
    U layers;
    std::string message;
};

void expectIssues(const std::vector<LayerIssue>& got, const std::vector<Want>& want) {
    // A fatal check, as the loop below indexes both lists by the size of want. It leaves only this
    // helper, not the calling test.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].context, want[i].context);
        EXPECT_EQ(got[i].vertex, want[i].vertex);
        EXPECT_EQ(got[i].segment, want[i].segment);
        EXPECT_EQ(got[i].layers, want[i].layers);
        EXPECT_EQ(got[i].message, want[i].message);
    }
}

// Covers what must stay silent: several wires on one layer, a lone wire, the unnamed layer, and
// two layers joined by a via.
TEST_F(LayerCheckTest, ACleanTracingGivesNothing) {
    junction({0, 0});
    junction({2});
    junction({1, 1, 1});
    junction({0, 1}, true);
    EXPECT_TRUE(ws.checkLayers().empty());
}

TEST_F(LayerCheckTest, VerticesWhereLayersMeetWithoutAVia) {
    const std::uint32_t two = junction({1, 0});
    // Given as 2, 0, 1, 0 and expected as 0, 1, 2: the layers of an issue are sorted and each is
    // listed once.
    const std::uint32_t three = junction({2, 0, 1, 0});
    junction({0, 3}); // layer 3 is one past the list: its wire is reported, the vertex is not
    const std::uint32_t named = junction({0, 1});
    ctx.vertices[named].name = "named"; // names play no part
    // The wires are numbered 0 and 1 at the first vertex, 2 to 5 at the second, then 6 and 7, so
    // the wire on layer 3 is segment 7. Its issue comes before those of the vertices, although two
    // of them were drawn earlier.
    expectIssues(ws.checkLayers(), {
                                       {LayerIssueKind::MissingLayer,
                                        0,
                                        InvalidIndex,
                                        7,
                                        {3},
                                        "1 wire names layer 3, which this document does not have"},
                                       {LayerIssueKind::MeetWithoutVia,
                                        0,
                                        two,
                                        InvalidIndex,
                                        {0, 1},
                                        "metal and layer 1 meet with no via"},
                                       {LayerIssueKind::MeetWithoutVia,
                                        0,
                                        three,
                                        InvalidIndex,
                                        {0, 1, 2},
                                        "metal, layer 1 and poly meet with no via"},
                                       {LayerIssueKind::MeetWithoutVia,
                                        0,
                                        named,
                                        InvalidIndex,
                                        {0, 1},
                                        "metal and layer 1 meet with no via"},
                                   });
}

TEST_F(LayerCheckTest, BadVias) {
    const std::uint32_t bare = junction({}, true);
    // Two wires on the same layer still make one layer, so the via joins nothing.
    const std::uint32_t oneLayer = junction({1, 1}, true);
    const std::uint32_t named = junction({2}, true);
    const std::uint32_t missing = junction({9}, true); // labelled by its index, not the first layer's name
    junction({9, 12}, true);                           // two layers joined: fine even when missing
    // The wires are 0 and 1 on layer 1, 2 on poly, 3 and 4 on layer 9, and 5 on layer 12. Layer 9
    // therefore gets one issue with a count of 2 that points to its first wire, 3, even though the
    // two wires sit at different vertices. The vertex with no wires reports an empty layer list.
    expectIssues(
        ws.checkLayers(),
        {
            {LayerIssueKind::MissingLayer,
             0,
             InvalidIndex,
             3,
             {9},
             "2 wires name layer 9, which this document does not have"},
            {LayerIssueKind::MissingLayer,
             0,
             InvalidIndex,
             5,
             {12},
             "1 wire names layer 12, which this document does not have"},
            {LayerIssueKind::BadVia, 0, bare, InvalidIndex, {}, "via on a vertex with no wires"},
            {LayerIssueKind::BadVia, 0, oneLayer, InvalidIndex, {1}, "via where only layer 1 is present"},
            {LayerIssueKind::BadVia, 0, named, InvalidIndex, {2}, "via where only poly is present"},
            {LayerIssueKind::BadVia, 0, missing, InvalidIndex, {9}, "via where only layer 9 is present"},
        });
}

// Wires that name the same missing layer are gathered into one issue for each context, placed by
// the first such wire rather than by layer number.
TEST_F(LayerCheckTest, MissingLayersAreCountedPerContextInTheOrderMet) {
    const std::uint32_t other = ws.addContext(0);
    Context& second = *ws.contexts[other];
    junction({0, 0}); // segments 0 and 1
    for (int i = 0; i < 3; ++i) addWire(ctx, ctx.addVertex(), ctx.addVertex(), 9);
    addWire(ctx, ctx.addVertex(), ctx.addVertex(), 4);
    const std::uint32_t freed = addWire(ctx, ctx.addVertex(), ctx.addVertex(), 9);
    ctx.removeSegment(freed);
    // Written after the removal so that the slot holds a missing layer again; if free slots were
    // read, the count for layer 9 would be 4 instead of 3.
    ctx.segments[freed].layer = 9; // a free slot is skipped whatever it holds
    // Segments are numbered separately in each context, so this wire is segment 0 there, and its
    // layer is counted afresh instead of joining the three above.
    addWire(second, second.addVertex(), second.addVertex(), 9);
    // Layer 9 is first met at segment 2 and layer 4 at segment 5, hence 9 before 4; the issues of
    // the other context follow.
    expectIssues(ws.checkLayers(), {
                                       {LayerIssueKind::MissingLayer,
                                        0,
                                        InvalidIndex,
                                        2,
                                        {9},
                                        "3 wires name layer 9, which this document does not have"},
                                       {LayerIssueKind::MissingLayer,
                                        0,
                                        InvalidIndex,
                                        5,
                                        {4},
                                        "1 wire names layer 4, which this document does not have"},
                                       {LayerIssueKind::MissingLayer,
                                        other,
                                        InvalidIndex,
                                        0,
                                        {9},
                                        "1 wire names layer 9, which this document does not have"},
                                   });
}

// Layer 0 is no exception: with an empty list it is missing like the rest. The vertex joins wires
// on two layers without a via, yet no MeetWithoutVia is expected, because layers outside the list
// don't count as meeting. For a via they do count, as BadVias shows with layers 9 and 12.
TEST_F(LayerCheckTest, WithoutTraceLayersEveryWireIsOnAMissingLayer) {
    ws.trace_layers.clear();
    junction({0, 1});
    expectIssues(ws.checkLayers(), {
                                       {LayerIssueKind::MissingLayer,
                                        0,
                                        InvalidIndex,
                                        0,
                                        {0},
                                        "1 wire names layer 0, which this document does not have"},
                                       {LayerIssueKind::MissingLayer,
                                        0,
                                        InvalidIndex,
                                        1,
                                        {1},
                                        "1 wire names layer 1, which this document does not have"},
                                   });
}

} // namespace
