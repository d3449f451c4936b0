// The wire batch without GL: which segments are listed, how they are tiled, when the batch is rebuilt,
// and the runs of tiles a view draws.
#include "quorrel_test/editor_driver.h"
#include "wire_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using editor::Context;
using editor::WireBatch;
using editor::WorldViewRect;
using quorrel_test::EditorDriver;

std::uint32_t point(Context& c, core::Vec2 p) {
    const std::uint32_t v = c.addVertex();
    c.vertices[v].pos = p;
    return v;
}

std::uint32_t wire(Context& c, core::Vec2 a, core::Vec2 b) {
    return c.connectVertices(point(c, a), point(c, b));
}

// Every run a view asks for, with the segments it holds in instance order.
struct WireRun {
    std::uint64_t first = 0, end = 0;
    std::vector<std::uint32_t> segments;
};

std::vector<WireRun> runs(WireBatch& batch, const WorldViewRect& view) {
    std::vector<WireRun> out;
    batch.forEachRun(
        view,
        [](std::uint32_t s) {
            return render::SegmentColors{s, s};
        },
        [&](std::uint64_t first, std::uint64_t end) {
            WireRun run{first, end, {}};
            for (std::uint64_t k = first; k < end; ++k) run.segments.push_back(batch.colours[k - first].a);
            out.push_back(run);
        });
    return out;
}

class WireBatchTest : public ::testing::Test {
protected:
    Context& ctx() { return *driver.ed().current; }

    EditorDriver driver;
    WireBatch batch;
};

TEST_F(WireBatchTest, SegmentsLiveInTheTileOfTheirMinimumCorner) {
    wire(ctx(), {0, 0}, {3000, 0});
    wire(ctx(), {5000, 5000}, {5010, 5000});
    batch.rebuild(ctx());

    EXPECT_EQ(batch.originX, 0.0f);
    EXPECT_EQ(batch.originY, 0.0f);
    EXPECT_EQ(batch.columns, 5u);
    EXPECT_EQ(batch.rows, 5u);
    EXPECT_EQ(batch.spanX, 3u);
    EXPECT_EQ(batch.spanY, 1u);
    EXPECT_EQ(batch.tileSide, 1024.0);
    ASSERT_EQ(batch.tiles.size(), 25u);
    EXPECT_EQ(batch.segments, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(batch.uploaded, 2u);
    std::uint32_t total = 0;
    for (std::size_t t = 0; t < batch.tiles.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(batch.tiles[t].first, total) << "prefix sums";
        EXPECT_EQ(batch.tiles[t].count, t == 0 || t == 24 ? 1u : 0u);
        total += batch.tiles[t].count;
    }
    EXPECT_EQ(batch.tiles[0].x1, 3000.0f) << "a tile's bounds hold its segments' far ends";
    EXPECT_EQ(batch.tiles[24].x0, 5000.0f);
    EXPECT_EQ(batch.tiles[3].x0, std::numeric_limits<float>::max()) << "an empty tile keeps empty bounds";
}

// drawRange writes only the stretch of a run whose colours differ from what the buffer holds.
TEST_F(WireBatchTest, ARunRewritesOnlyTheColoursThatChanged) {
    for (int k = 0; k < 5; ++k) wire(ctx(), {float(k) * 10, 0}, {float(k) * 10 + 5, 0});
    batch.sync(ctx());
    ASSERT_EQ(batch.uploadedColours.size(), 5u);
    EXPECT_EQ(batch.uploadedColours[2].a, 0u) << "a new buffer holds transparent colours";
    std::vector<std::uint32_t> want(5, 0);
    auto frame = [&] {
        batch.forEachRun(
            WorldViewRect{},
            [&](std::uint32_t s) {
                return render::SegmentColors{want[s], want[s] + 1};
            },
            [&](std::uint64_t first, std::uint64_t end) { batch.drawRange(first, end); });
    };
    const struct {
        const char* change;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> colours; // (segment, new colour)
        std::uint64_t writes;                                         // the instances written by the frame
    } cases[] = {
        {"every colour differs from the transparent buffer", {}, 5},
        {"the same colours again", {}, 0},
        {"one wire", {{3, 7}}, 1},
        {"the first and the last: all between are written", {{0, 9}, {4, 9}}, 5},
        {"a change back", {{3, 0}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        for (const auto& [segment, colour] : c.colours) want[segment] = colour;
        const std::uint64_t before = batch.colourWrites;
        frame();
        EXPECT_EQ(batch.colourWrites - before, c.writes);
        for (std::uint32_t k = 0; k < 5; ++k) {
            const render::SegmentColors& held = batch.uploadedColours[batch.instanceOf[k]];
            EXPECT_EQ(held.a, want[k]) << k;
            EXPECT_EQ(held.b, want[k] + 1) << k;
        }
    }

    // A rebuild gives a new, transparent buffer: every colour goes up again.
    wire(ctx(), {100, 0}, {105, 0});
    want.push_back(3);
    batch.sync(ctx());
    ASSERT_EQ(batch.patches, 0u);
    EXPECT_EQ(batch.uploadedColours.size(), 6u);
    const std::uint64_t before = batch.colourWrites;
    frame();
    EXPECT_EQ(batch.colourWrites - before, 6u);
}

TEST_F(WireBatchTest, UnusableSegmentsAreLeftOut) {
    Context& c = ctx();
    const std::uint32_t kept = wire(c, {0, 0}, {10, 0});
    const std::uint32_t freed = wire(c, {0, 5}, {10, 5});
    const std::uint32_t dangling = wire(c, {0, 9}, {10, 9});
    const std::uint32_t infinite = wire(c, {0, 20}, {10, 20});
    const std::uint32_t nan = wire(c, {0, 30}, {10, 30});
    c.segments[freed]._index = InvalidIndex;
    c.segments[dangling].b = static_cast<std::uint32_t>(c.vertices.size());
    c.vertices[c.segments[infinite].b].pos.x = std::numeric_limits<float>::infinity();
    c.vertices[c.segments[nan].a].pos.y = std::numeric_limits<float>::quiet_NaN();
    batch.rebuild(c);
    EXPECT_EQ(batch.segments, std::vector<std::uint32_t>{kept});
    EXPECT_EQ(batch.columns, 1u) << "the bounds are those of the listed segment only";
    EXPECT_EQ(batch.rows, 1u);
}

TEST_F(WireBatchTest, NoSegmentUploadsNothingAndDrawsNothing) {
    wire(ctx(), {0, 0}, {10, 0});
    batch.rebuild(ctx());
    ctx().segments[0]._index = InvalidIndex;
    batch.rebuild(ctx());
    EXPECT_EQ(batch.uploaded, 0u);
    EXPECT_TRUE(batch.segments.empty());
    EXPECT_TRUE(batch.tiles.empty());
    EXPECT_EQ(batch.columns, 0u);
    EXPECT_TRUE(runs(batch, WorldViewRect{}).empty());
}

TEST_F(WireBatchTest, SyncRebuildsOnANewRevisionOrAnotherContextOnly) {
    Context& a = ctx();
    wire(a, {0, 0}, {10, 0});
    batch.sync(a);
    EXPECT_EQ(batch.rebuilds, 1u);
    batch.sync(a);
    EXPECT_EQ(batch.rebuilds, 1u) << "same revision and serial";

    a.vertices[0].pos = {5, 5};
    a.bumpRevision();
    batch.sync(a);
    EXPECT_EQ(batch.rebuilds, 2u);
    EXPECT_EQ(batch.tiles[0].y1, 5.0f) << "the new positions are tiled";

    Context& b = *driver.ed().contexts[driver.ed().addContext(0)];
    b.revision = a.revision;
    batch.sync(b);
    EXPECT_EQ(batch.rebuilds, 3u) << "equal revision, another serial";
    EXPECT_TRUE(batch.segments.empty());
    batch.sync(b);
    EXPECT_EQ(batch.rebuilds, 3u);
}

TEST_F(WireBatchTest, AFarStrayVertexDoesNotBlowUpTheGrid) {
    wire(ctx(), {0, 0}, {10, 0});
    wire(ctx(), {1e7f, 1e7f}, {1e7f + 10, 1e7f});
    batch.rebuild(ctx());
    EXPECT_LE(std::uint64_t{batch.columns} * batch.rows, WireBatch::kMinTileBudget);
    EXPECT_GT(batch.tileSide, 1024.0);
    ASSERT_EQ(batch.tiles.size(), std::size_t{batch.columns} * batch.rows);
    EXPECT_EQ(batch.tiles.front().count, 1u);
    EXPECT_EQ(batch.tiles.back().count, 1u);
    // Each end of the drawing alone in view still finds its segment.
    EXPECT_EQ(runs(batch, WorldViewRect{-5, -5, 20, 5, true}).at(0).segments, std::vector<std::uint32_t>{0});
    EXPECT_EQ(runs(batch, WorldViewRect{1e7f - 5, 1e7f - 5, 1e7f + 20, 1e7f + 5, true}).at(0).segments,
              std::vector<std::uint32_t>{1});
}

TEST_F(WireBatchTest, ManySegmentsMayUseFourTilesEach) {
    // 40,000 wires spread over 1000 × 98 tiles of 1024: more than 65,536 tiles, but within four per
    // segment, so the side stays.
    for (int i = 0; i < 40000; ++i) {
        const float x = float(i % 1000) * 1024.0f, y = float(i / 1000) * 2560.0f;
        wire(ctx(), {x, y}, {x + 1, y});
    }
    batch.rebuild(ctx());
    EXPECT_EQ(batch.tileSide, 1024.0);
    EXPECT_GT(std::uint64_t{batch.columns} * batch.rows, WireBatch::kMinTileBudget);
    EXPECT_LE(std::uint64_t{batch.columns} * batch.rows, 160000u);
}

TEST_F(WireBatchTest, TheViewReachesBackByTheSpan) {
    wire(ctx(), {0, 0}, {3000, 0});
    batch.rebuild(ctx());
    // The view's left edge is in column 2; the wire lives in column 0 and reaches x 3000.
    const std::vector<WireRun> seen = runs(batch, WorldViewRect{2100, -10, 2900, 10, true});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].segments, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(runs(batch, WorldViewRect{3100, -10, 3900, 10, true}).empty()) << "beyond its end";
    EXPECT_TRUE(runs(batch, WorldViewRect{-900, -10, -100, 10, true}).empty()) << "before its start";
}

TEST_F(WireBatchTest, AnyViewFitsTheTileRange) {
    wire(ctx(), {0, 0}, {3000, 0});
    batch.rebuild(ctx());
    const float big = std::numeric_limits<float>::max();
    const struct {
        WorldViewRect view;
        bool empty; // no tile range at all
        bool drawn; // the wire's run
    } cases[] = {
        {WorldViewRect{}, false, true}, // not valid: the ±1e18 view
        {WorldViewRect{-big, -big, big, big, true}, false, true},
        // Right of the grid the range clamps to the last column, whose tile lies out of view.
        {WorldViewRect{big / 2, 0, big, 1, true}, false, false},
        {WorldViewRect{-big, -big, -big / 2, 0, true}, true, false},
        {WorldViewRect{std::nanf(""), 0, 10, 10, true}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view.x0);
        const WireBatch::TileRange range = batch.tileRange(c.view);
        EXPECT_EQ(range.empty, c.empty);
        if (!range.empty) {
            EXPECT_LT(range.j1, batch.columns);
            EXPECT_LT(range.i1, batch.rows);
            EXPECT_LE(range.j0, range.j1);
        }
        EXPECT_EQ(runs(batch, c.view).size(), c.drawn ? 1u : 0u);
    }
}

TEST_F(WireBatchTest, RunsGoOnOverEmptyTilesAndRowEndsAndBreakWhereATileIsLeftOut) {
    // Row 0: tiles 0, 1 and 3 hold wires, tile 2 none; row 1: tile 0.
    wire(ctx(), {10, 10}, {20, 10});       // 0, tile 0
    wire(ctx(), {1100, 500}, {1110, 500}); // 1, tile 1
    wire(ctx(), {1200, 520}, {1210, 520}); // 2, tile 1
    wire(ctx(), {3100, 10}, {3110, 10});   // 3, tile 3
    wire(ctx(), {10, 1100}, {20, 1100});   // 4, tile (0, 1)
    batch.rebuild(ctx());
    ASSERT_EQ(batch.columns, 4u);
    ASSERT_EQ(batch.rows, 2u);

    // Instances follow the tiles: the empty tile 2 and the row's end leave no gap, so one call draws all.
    std::vector<WireRun> seen = runs(batch, WorldViewRect{});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].segments, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seen[0].first, 0u);
    EXPECT_EQ(seen[0].end, 5u);

    // Tile 1's wires lie at y 500 and below: a view above them leaves the tile out and splits the run.
    seen = runs(batch, WorldViewRect{0, 0, 4000, 12, true});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].segments, std::vector<std::uint32_t>{0});
    EXPECT_EQ(seen[1].segments, std::vector<std::uint32_t>{3});
    EXPECT_EQ(seen[1].first, 3u);
    EXPECT_GE(batch.colours.size(), 3u) << "the staging area keeps its size";

    // A view of column 0 alone: the row's other tiles are outside the range, and their wires lie
    // between the two rows' instances.
    seen = runs(batch, WorldViewRect{0, 0, 30, 1200, true});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].segments, std::vector<std::uint32_t>{0});
    EXPECT_EQ(seen[1].segments, std::vector<std::uint32_t>{4});
}

// The state a view reads: what a patch must leave exactly as a rebuild would.
void expectSameBatch(const WireBatch& got, const WireBatch& want) {
    EXPECT_EQ(got.segments, want.segments);
    EXPECT_EQ(got.columns, want.columns);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.originX, want.originX);
    EXPECT_EQ(got.originY, want.originY);
    EXPECT_EQ(got.tileSide, want.tileSide);
    EXPECT_EQ(got.spanX, want.spanX);
    EXPECT_EQ(got.spanY, want.spanY);
    ASSERT_EQ(got.tiles.size(), want.tiles.size());
    for (std::size_t t = 0; t < got.tiles.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(got.tiles[t].first, want.tiles[t].first);
        EXPECT_EQ(got.tiles[t].count, want.tiles[t].count);
        EXPECT_EQ(got.tiles[t].x0, want.tiles[t].x0);
        EXPECT_EQ(got.tiles[t].y0, want.tiles[t].y0);
        EXPECT_EQ(got.tiles[t].x1, want.tiles[t].x1);
        EXPECT_EQ(got.tiles[t].y1, want.tiles[t].y1);
    }
    ASSERT_EQ(got.records.size(), want.records.size());
    for (std::size_t k = 0; k < got.records.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got.records[k].x0, want.records[k].x0);
        EXPECT_EQ(got.records[k].y0, want.records[k].y0);
        EXPECT_EQ(got.records[k].x1, want.records[k].x1);
        EXPECT_EQ(got.records[k].y1, want.records[k].y1);
    }
}

// The painter culls wires by the end points the runs hand it rather than by reading the vertices: after
// a sync, patched or rebuilt, they are the context's current positions of each run's segments.
TEST_F(WireBatchTest, RunsHandEachSegmentItsCurrentEndPoints) {
    Context& c = ctx();
    for (int i = 0; i < 6; ++i) wire(c, {float(i) * 400, 10}, {float(i) * 400 + 300, 10});
    batch.sync(c);
    const struct {
        const char* edit;
        void (*apply)(Context&);
        std::uint64_t patches; // so far, after the edit
    } cases[] = {
        {"nothing moved (patched)", [](Context&) {}, 1},
        {"one end moved within its tile (patched)",
         [](Context& k) {
             k.vertices[3].pos = {650, 10};
         },
         2},
        {"a new wire (rebuilt)",
         [](Context& k) {
             wire(k, {100, 100}, {120, 130});
         },
         2},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(e.edit);
        e.apply(c);
        c.bumpRevision();
        batch.sync(c);
        EXPECT_EQ(batch.patches, e.patches);
        std::size_t seen = 0;
        batch.forEachRun(
            WorldViewRect{},
            [&](std::uint32_t s, const render::Segment& ends) {
                ++seen;
                const core::Vec2 a = c.vertices[c.segments[s].a].pos, b = c.vertices[c.segments[s].b].pos;
                EXPECT_EQ(ends.x0, a.x) << s;
                EXPECT_EQ(ends.y0, a.y) << s;
                EXPECT_EQ(ends.x1, b.x) << s;
                EXPECT_EQ(ends.y1, b.y) << s;
                return render::SegmentColors{};
            },
            [](std::uint64_t, std::uint64_t) {});
        EXPECT_EQ(seen, c.countSegments());
    }
}

TEST_F(WireBatchTest, AnEditPatchesInPlaceOnlyWhenTheResultIsWhatARebuildMakes) {
    const struct {
        const char* edit;
        void (*apply)(Context&);
        bool patched;
        std::uint64_t uploaded; // instances written by the patch
    } cases[] = {
        {"nothing moved", [](Context&) {}, true, 0},
        {"a move inside the tile",
         [](Context& c) {
             c.vertices[2].pos = {40, 30};
         },
         true, 1},
        // Vertex 4 ends wires 2 and 3: both instances move.
        {"a shared vertex",
         [](Context& c) {
             c.vertices[4].pos = {1150, 600};
         },
         true, 2},
        {"a longer reach",
         [](Context& c) {
             c.vertices[3].pos = {2500, 20};
         },
         true, 1},
        {"into another tile",
         [](Context& c) {
             c.vertices[2].pos = {1030, 20};
             c.vertices[3].pos = {1040, 20};
         },
         false, 0},
        {"past the grid's extent",
         [](Context& c) {
             c.vertices[8].pos = {3200, 2100};
         },
         false, 0},
        {"a new wire",
         [](Context& c) {
             wire(c, {50, 50}, {60, 50});
         },
         false, 0},
        {"a freed wire", [](Context& c) { c.segments[1]._index = InvalidIndex; }, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        EditorDriver fresh;
        Context& context = *fresh.ed().current;
        wire(context, {0, 0}, {5, 0});                                // 0: the near corner, vertices 0, 1
        wire(context, {20, 20}, {30, 20});                            // 1: vertices 2, 3
        const std::uint32_t shared = point(context, {1100, 500});     // vertex 4
        context.connectVertices(shared, point(context, {1110, 500})); // 2
        context.connectVertices(shared, point(context, {1100, 520})); // 3
        wire(context, {3000, 2000}, {3100, 2000});                    // 4: the far corner, vertices 7, 8
        WireBatch patched;
        patched.sync(context);
        c.apply(context);
        context.bumpRevision();
        patched.sync(context);
        EXPECT_EQ(patched.rebuilds, 2u);
        EXPECT_EQ(patched.patches, c.patched ? 1u : 0u);
        if (c.patched) {
            EXPECT_EQ(patched.uploaded, c.uploaded);
        }
        WireBatch rebuilt;
        rebuilt.rebuild(context);
        expectSameBatch(patched, rebuilt);
    }
}

} // namespace

namespace {

// The far view's batch: in a tile, wires shorter than the cell are merged per cell and layer into the
// diagonal of their bounds, standing for the last of them; longer ones and lone ones stay as they are.
TEST_F(WireBatchTest, AFarViewMergesShortWiresPerCellAndLayer) {
    const std::uint32_t longOne = wire(ctx(), {0, 0}, {900, 0});
    wire(ctx(), {10, 10}, {20, 10});                             // cell (0, 0), layer 0
    const std::uint32_t last = wire(ctx(), {30, 40}, {25, 15});  // cell (0, 0), layer 0
    const std::uint32_t other = wire(ctx(), {12, 12}, {18, 12}); // cell (0, 0), layer 1
    ctx().segments[other].layer = 1;
    const std::uint32_t lone = wire(ctx(), {450, 80}, {410, 60}); // cell (4, 0), alone
    const std::uint32_t farAway = wire(ctx(), {5000, 5000}, {5010, 5000});
    batch.rebuild(ctx());
    WireBatch far;
    far.coarsen(batch, ctx(), 100.0);

    EXPECT_EQ(far.columns, batch.columns);
    EXPECT_EQ(far.rows, batch.rows);
    EXPECT_EQ(far.coarseCell, 100.0);
    EXPECT_EQ(far.revision, batch.revision);
    ASSERT_EQ(far.segments, (std::vector<std::uint32_t>{longOne, last, other, lone, farAway}));
    const render::Segment merged = far.records[1];
    EXPECT_EQ((std::vector<float>{merged.x0, merged.y0, merged.x1, merged.y1}),
              (std::vector<float>{10, 10, 30, 40}))
        << "the diagonal of the merged wires' bounds";
    const render::Segment kept = far.records[3];
    EXPECT_EQ((std::vector<float>{kept.x0, kept.y0, kept.x1, kept.y1}),
              (std::vector<float>{450, 80, 410, 60}))
        << "a lone wire keeps its direction";
    EXPECT_EQ(far.tiles.front().count, 4u);
    EXPECT_EQ(far.tiles.back().first, 4u);

    // Each tile's instances follow on: the whole view is one run, and one that misses the first tile
    // finds only the far wire.
    std::vector<WireRun> seen = runs(far, WorldViewRect{});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].end, 5u);
    seen = runs(far, WorldViewRect{4900, 4900, 5100, 5100, true});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].segments, std::vector<std::uint32_t>{farAway});
}

} // namespace

namespace {

// A far view's wires along a row of cells: merged per colour and row where they overlap or come within
// a cell, drawn along the row's middle; the commoner colour first, so that the rarer one lies on top.
TEST(WireSpans, MergePerColourAndRowWhereTheyMeet) {
    using editor::detail::WireSpan;
    constexpr std::uint32_t kGrey = 0xff505050u, kOrange = 0xff0080ffu;
    std::vector<WireSpan> spans = {
        {kGrey, 0, 3, 0, 100},   {kGrey, 0, 3, 50, 150}, // overlapping
        {kGrey, 0, 3, 159, 200},                         // within a cell (10) of the last end
        {kGrey, 0, 3, 211, 300},                         // beyond it
        {kOrange, 0, 3, 20, 40},                         // another colour, same row
        {kGrey, 0, 4, 0, 100},                           // another row
        {kGrey, 1, 3, 0, 100},                           // a column, not a row
    };
    std::vector<render::Segment> records;
    std::vector<render::SegmentColors> colours;
    editor::detail::mergeSpans(spans, 1000.0, 2000.0, 10.0, records, colours);
    ASSERT_EQ(records.size(), 5u);
    auto flat = [](const render::Segment& r) { return std::vector<float>{r.x0, r.y0, r.x1, r.y1}; };
    EXPECT_EQ(flat(records[0]), (std::vector<float>{0, 2035, 200, 2035})) << "row 3's middle, 2000 + 35";
    EXPECT_EQ(flat(records[1]), (std::vector<float>{211, 2035, 300, 2035}));
    EXPECT_EQ(flat(records[2]), (std::vector<float>{0, 2045, 100, 2045}));
    EXPECT_EQ(flat(records[3]), (std::vector<float>{1035, 0, 1035, 100})) << "column 3's middle";
    EXPECT_EQ(flat(records[4]), (std::vector<float>{20, 2035, 40, 2035})) << "the rarer colour last";
    EXPECT_EQ(colours[0].a, kGrey);
    EXPECT_EQ(colours[4].a, kOrange);
    EXPECT_EQ(colours[4].b, kOrange);
}

} // namespace
