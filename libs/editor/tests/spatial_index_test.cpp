// The spatial grid index: when grids are built, their shape, the candidates queries return, when the
// index rebuilds, and coordinates that are not finite.
#include "editor/spatial_index.h"
#include "editor/workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using editor::ComponentType;
using editor::Context;
using editor::Workspace;

// Fixture for the grid tests: it edits a real context through `ctx`, and queries see those edits
// once `update()` has run. `ws` has to stay declared before `ctx`, because members are initialised
// in declaration order and the reference binds to what `ws.current` points at.
struct SpatialTest : ::testing::Test {
    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    // The position is written after `addVertex()` with no revision step of its own. An `update()`
    // between the two would take in the old position and then regard the index as current.
    std::uint32_t vertexAt(float x, float y) {
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {x, y};
        return v;
    }
    // n vertices on a square lattice filling [0, side] × [0, side] (n must be a square of at least 4).
    void lattice(std::uint32_t n, float side) {
        // Rounding guards against a square root that lands just below the whole number. The
        // divisions by k - 1 below are why n must be at least 4.
        const auto k = static_cast<std::uint32_t>(std::lround(std::sqrt(static_cast<double>(n))));
        // Index i goes to column i % k and row i / k. With n = 100 and side = 900, k is 10 and
        // vertex 37 lies at (700, 300).
        for (std::uint32_t i = 0; i < n; ++i) {
            vertexAt(side * static_cast<float>(i % k) / static_cast<float>(k - 1),
                     side * static_cast<float>(i / k) / static_cast<float>(k - 1));
        }
    }
    // Appends to the vector directly, so the bookkeeping is done by hand: the index is the size
    // before the push, and the revision has to rise or the next `update()` would keep the earlier
    // grids.
    std::uint32_t componentAt(ComponentType type, float x, float y) {
        editor::Component c;
        c._index = static_cast<std::uint32_t>(ctx.components.size());
        c.type = type;
        c.pos = {x, y};
        ctx.components.push_back(c);
        ++ctx.revision;
        return c._index;
    }
    void update() { ctx.spatial.update(ctx, ctx.revision); }
    // Returns candidates, not exact hits: whole cells are listed, so vertices outside the
    // rectangle may be among them. It reads the index as last updated.
    std::vector<std::uint32_t> vertices(core::Vec2 min, core::Vec2 max) const {
        std::vector<std::uint32_t> out;
        ctx.spatial.queryVertices(out, min, max);
        return out;
    }
};

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST_F(SpatialTest, NoGridBelowSixtyFourElementsOrWithoutArea) {
    // The y values differ and x is spread by i * 7 % 100, so the bounds have area and the count of
    // 63 is what keeps the grid from being built.
    for (std::uint32_t i = 0; i < 63; ++i) vertexAt(static_cast<float>(i * 7 % 100), static_cast<float>(i));
    update();
    EXPECT_TRUE(ctx.spatial.computed);
    EXPECT_FALSE(ctx.spatial.hasVertexGrid());
    EXPECT_FALSE(ctx.spatial.anyGrid);
    vertexAt(50, 50);
    update();
    EXPECT_TRUE(ctx.spatial.hasVertexGrid());
    EXPECT_TRUE(ctx.spatial.anyGrid);
    EXPECT_FALSE(ctx.spatial.hasSegmentGrid());
    EXPECT_FALSE(ctx.spatial.hasComponentGrid());

    ctx.removeVertex(0); // 63 valid vertices again: free slots do not count
    update();
    EXPECT_FALSE(ctx.spatial.hasVertexGrid());
}

TEST_F(SpatialTest, NoGridForALine) {
    // The count is well above 64, but with y fixed at 5 the bounds have no height and therefore no
    // area to divide into cells.
    for (std::uint32_t i = 0; i < 100; ++i) vertexAt(static_cast<float>(i) * 10.0f, 5.0f);
    update();
    EXPECT_FALSE(ctx.spatial.hasVertexGrid());
    // The 42 is there before the query, which shows that a query appends to the caller's list and
    // does not clear it.
    std::vector<std::uint32_t> out{42};
    ctx.spatial.queryVertices(out, {-inf, -inf}, {inf, inf});
    EXPECT_EQ(out, std::vector<std::uint32_t>{42}) << "an unbuilt grid appends nothing";
}

TEST_F(SpatialTest, GridShapeFollowsTheBounds) {
    // 200 vertices whose bounds are exactly 1000 × 1000: c = sqrt(2 · 1000 · 1000 / 200) = 100.
    vertexAt(0, 0);
    // The two opposite corners fix the bounds, so the random vertices that follow cannot change
    // the expected shape.
    vertexAt(1000, 1000);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> coord(0.0f, 1000.0f);
    for (int i = 0; i < 198; ++i) vertexAt(coord(rng), coord(rng));
    update();
    const editor::Grid& g = ctx.spatial.vertexGrid;
    ASSERT_TRUE(g.built);
    EXPECT_EQ(g.cellSize, 100.0f);
    // floor(1000 / 100) + 1 = 11: the extra column takes points lying exactly on the upper bound.
    EXPECT_EQ(g.columns, 11);
    EXPECT_EQ(g.rows, 11);
    EXPECT_EQ(g.originX, 0.0f);
    EXPECT_EQ(g.originY, 0.0f);
    // One entry more than there are cells, so that cell k is the range from `cellStart[k]` up to
    // `cellStart[k + 1]` in `items`, even for the last cell.
    ASSERT_EQ(g.cellStart.size(), 11u * 11u + 1u);
    EXPECT_EQ(g.cellStart.front(), 0u);
    EXPECT_EQ(g.cellStart.back(), 200u) << "a point lies in exactly one cell";
    for (std::size_t k = 0; k + 1 < g.cellStart.size(); ++k) {
        EXPECT_TRUE(std::is_sorted(g.items.begin() + g.cellStart[k], g.items.begin() + g.cellStart[k + 1]))
            << "cell " << k;
    }
    // The corner vertex (1000, 1000) is in the last cell.
    EXPECT_EQ(g.items.back(), 1u);
}

TEST_F(SpatialTest, QueriesClampToTheGrid) {
    lattice(100, 900); // a 10 × 10 lattice 100 apart
    update();
    ASSERT_TRUE(ctx.spatial.hasVertexGrid());
    EXPECT_TRUE(vertices({-500, 0}, {-10, 900}).empty()) << "wholly to the left";
    // The last row reaches past the bounds (rows = floor(h / c) + 1): start below it.
    const editor::Grid& g = ctx.spatial.vertexGrid;
    // The cell size is sqrt(2 · 900 · 900 / 100), about 127.3, which gives 8 rows reaching to
    // about 1018. A query starting at 901 would still meet the last row.
    const float below = g.originY + static_cast<float>(g.rows) * g.cellSize + 1.0f;
    EXPECT_TRUE(vertices({0, below}, {900, below + 1000}).empty()) << "wholly below";
    // 800 falls in cell 6 and 100 in cell 0, so the range of cells is empty in both directions.
    EXPECT_TRUE(vertices({800, 800}, {100, 100}).empty()) << "min cells above max cells";

    // Overlapping the bounds on the left: the clamped cells of column 0.
    std::vector<std::uint32_t> out = vertices({-500, -500}, {1, 1});
    EXPECT_NE(std::find(out.begin(), out.end(), 0u), out.end());
    std::vector<std::uint32_t> all = vertices({-inf, -inf}, {inf, inf});
    // Results come in cell order: the first cell holds vertices 0, 1, 10 and 11, ahead of vertex
    // 2. Sorting makes the comparison independent of that.
    std::sort(all.begin(), all.end());
    std::vector<std::uint32_t> expected(100);
    for (std::uint32_t i = 0; i < 100; ++i) expected[i] = i;
    EXPECT_EQ(all, expected);
    EXPECT_TRUE(vertices({nan, 0}, {900, 900}).empty());
    EXPECT_TRUE(vertices({0, 0}, {900, nan}).empty());
    // These bounds are finite, yet divided by the cell size they are far beyond the range of an
    // int. They have to be clamped before conversion, since converting such a float to int is
    // undefined in C++.
    EXPECT_EQ(vertices({-1e30f, -1e30f}, {1e30f, 1e30f}).size(), 100u);
}

// Every element whose box meets the rectangle is among the candidates, whatever the rectangle.
TEST_F(SpatialTest, CandidatesHoldEveryElementInTheRectangle) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-3000.0f, 5000.0f);
    for (int i = 0; i < 2000; ++i) vertexAt(coord(rng), coord(rng) * 0.25f);
    for (int i = 0; i < 1500; ++i) ctx.connectVertices(rng() % 2000, rng() % 2000);
    for (int i = 0; i < 300; ++i) componentAt(ComponentType::Nmos, coord(rng), coord(rng));
    update();
    ASSERT_TRUE(ctx.spatial.hasVertexGrid());
    ASSERT_TRUE(ctx.spatial.hasSegmentGrid());
    ASSERT_TRUE(ctx.spatial.hasComponentGrid());
    // Half the side of a transistor's box, the same default extent that ComponentHalfExtents
    // expects.
    const float half = 2.0f * ws.unit;
    for (int q = 0; q < 300; ++q) {
        SCOPED_TRACE(q);
        const float x = coord(rng), y = coord(rng) * 0.25f;
        const float w = std::abs(coord(rng)) * 0.05f, h = std::abs(coord(rng)) * 0.05f;
        const core::Vec2 min{x, y}, max{x + w, y + h};
        std::vector<std::uint32_t> vs, ss, cs;
        ctx.spatial.queryVertices(vs, min, max);
        ctx.spatial.querySegments(ss, min, max);
        ctx.spatial.queryComponents(cs, min, max);
        const std::set<std::uint32_t> vset(vs.begin(), vs.end()), sset(ss.begin(), ss.end()),
            cset(cs.begin(), cs.end());
        // A plain scan over the elements serves as the reference. The check goes one way: what
        // meets the rectangle must be a candidate, while extra candidates are allowed.
        for (std::uint32_t i = 0; i < ctx.vertices.size(); ++i) {
            const core::Vec2 p = ctx.vertices[i].pos;
            if (p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y) {
                ASSERT_TRUE(vset.count(i)) << i;
            }
        }
        for (std::uint32_t i = 0; i < ctx.segments.size(); ++i) {
            // The box around the two ends is tested, not the line itself, so a diagonal passing
            // beside the rectangle still has to be a candidate if its box meets it.
            const core::Vec2 a = ctx.vertices[ctx.segments[i].a].pos, b = ctx.vertices[ctx.segments[i].b].pos;
            const bool meets = std::min(a.x, b.x) <= max.x && std::max(a.x, b.x) >= min.x &&
                               std::min(a.y, b.y) <= max.y && std::max(a.y, b.y) >= min.y;
            if (meets) {
                ASSERT_TRUE(sset.count(i)) << i;
            }
        }
        for (std::uint32_t i = 0; i < ctx.components.size(); ++i) {
            const core::Vec2 p = ctx.components[i].pos;
            const bool meets =
                p.x - half <= max.x && p.x + half >= min.x && p.y - half <= max.y && p.y + half >= min.y;
            if (meets) {
                ASSERT_TRUE(cset.count(i)) << i;
            }
        }
        // Callers use candidates as subscripts, so an index past the end of its vector would be an
        // error even where extras are allowed.
        for (std::uint32_t i : vs) ASSERT_LT(i, ctx.vertices.size());
        for (std::uint32_t i : ss) ASSERT_LT(i, ctx.segments.size());
        for (std::uint32_t i : cs) ASSERT_LT(i, ctx.components.size());
    }
}

TEST_F(SpatialTest, ASegmentComesBackOncePerCell) {
    lattice(100, 900);
    const std::uint32_t a = vertexAt(50, 450);
    const std::uint32_t b = vertexAt(350, 450);
    const std::uint32_t s = ctx.connectVertices(a, b);
    // Enough other wires for a grid: short ones inside single cells.
    for (std::uint32_t i = 0; i < 70; ++i) {
        const std::uint32_t v = vertexAt(10.0f + static_cast<float>(i % 9) * 100.0f, 810.0f + (i / 9));
        ctx.connectVertices(v, i);
    }
    update();
    ASSERT_TRUE(ctx.spatial.hasSegmentGrid());
    const editor::Grid& g = ctx.spatial.segmentGrid;
    std::vector<std::uint32_t> out;
    ctx.spatial.querySegments(out, {50, 450}, {350, 450});
    // The grid's own mapping from a coordinate to a column, repeated here to work out the expected
    // count from the shape actually built.
    const auto cellOf = [&](float x) { return static_cast<int>(std::floor((x - g.originX) / g.cellSize)); };
    // The wire and the query are both flat at y = 450, so they share one row and the columns alone
    // give the count.
    const long expected = cellOf(350) - cellOf(50) + 1;
    // With a wire inside a single cell, a query that removed duplicates would pass as well; three
    // cells or more tell the two apart.
    ASSERT_GE(expected, 3);
    EXPECT_EQ(std::count(out.begin(), out.end(), s), expected);
}

TEST_F(SpatialTest, RebuildsOnlyForANewRevisionOrAfterInvalidate) {
    lattice(100, 900);
    update();
    ASSERT_TRUE(ctx.spatial.hasVertexGrid());
    EXPECT_EQ(ctx.spatial.builtRevision, ctx.revision);
    // Move a vertex without a revision rise: the cache keeps the old place.
    ctx.vertices[0].pos = {850, 850};
    // The revision equals `builtRevision`, so this call leaves the grid as it is and vertex 0
    // stays listed in the cell at (0, 0).
    update();
    std::vector<std::uint32_t> out = vertices({845, 845}, {855, 855});
    EXPECT_EQ(std::count(out.begin(), out.end(), 0u), 0);
    // Drops the cached state, so the next `update()` builds even though the revision is unchanged.
    ctx.spatial.invalidate();
    update();
    out = vertices({845, 845}, {855, 855});
    EXPECT_EQ(std::count(out.begin(), out.end(), 0u), 1);

    // This write does not raise the revision either; the `addVertex()` below does, and the one
    // `update()` after it takes in both positions.
    ctx.vertices[0].pos = {0, 0};
    const std::uint32_t added = ctx.addVertex();
    ctx.vertices[added].pos = {450, 450};
    update();
    EXPECT_EQ(ctx.spatial.builtRevision, ctx.revision);
    out = vertices({0, 0}, {1, 1});
    EXPECT_EQ(std::count(out.begin(), out.end(), 0u), 1);
    out = vertices({449, 449}, {451, 451});
    EXPECT_EQ(std::count(out.begin(), out.end(), added), 1);
}

TEST_F(SpatialTest, ComponentHalfExtents) {
    // 63 transistors in [0, 1000]², and a Group at (-1000, -1000) whose box decides the origin.
    for (std::uint32_t i = 0; i < 63; ++i) {
        componentAt(ComponentType::Nmos, static_cast<float>(i % 8) * 140.0f,
                    static_cast<float>(i / 8) * 140.0f);
    }
    const std::uint32_t group = componentAt(ComponentType::Group, -1000, -1000);
    update();
    ASSERT_TRUE(ctx.spatial.hasComponentGrid());
    // The origin is the group's centre less its half extent. The default of two units is 64 here,
    // so a unit is 32.
    EXPECT_EQ(ctx.spatial.componentGrid.originX, -1000.0f - 64.0f) << "no definition: (2s, 2s)";
    EXPECT_EQ(ctx.spatial.componentGrid.originY, -1000.0f - 64.0f);

    // The definition is measured in units: 5 · 32 = 160 across and 2 · 32 = 64 down, which are the
    // offsets expected below.
    const std::uint32_t def = ws.addGroupDef();
    ws.group_defs[def].x1 = -5;
    ws.group_defs[def].y1 = -2;
    ws.group_defs[def].x2 = 5;
    ws.group_defs[def].y2 = 2;
    ctx.components[group].group_index = def;
    // Neither the definition nor `group_index` raises the revision when written directly, so it is
    // raised by hand.
    ++ctx.revision;
    update();
    // One changed box: the cells keep their layout, the index knows the one a build would choose.
    EXPECT_EQ(ctx.spatial.componentGrid.shape.originX, -1000.0f - 160.0f);
    EXPECT_EQ(ctx.spatial.componentGrid.shape.originY, -1000.0f - 64.0f);
    std::vector<std::uint32_t> out;
    // x = -1155 is inside the new box, which starts at -1160, but left of the old one, which
    // started at -1064 and set the origin of the cells. The group is found there through its
    // changed box, and just once.
    ctx.spatial.queryComponents(out, {-1155, -1000}, {-1155, -1000});
    EXPECT_EQ(out, std::vector<std::uint32_t>{group});

    ws.group_defs[def].x1 = 0.5f; // smaller than 2s: the default extent holds
    ws.group_defs[def].x2 = 1.0f;
    // The larger of the two sides counts for both: `y1` is still -2, yet `y2` = 3 moves the upper
    // edge out to 3 · 32 = 96.
    ws.group_defs[def].y2 = 3.0f;
    // The revision has not risen, so `update()` alone would keep the old boxes. A whole build also
    // makes `originX` and `originY` current, not just `shape`.
    ctx.spatial.invalidate();
    update();
    EXPECT_EQ(ctx.spatial.componentGrid.originX, -1000.0f - 64.0f);
    EXPECT_EQ(ctx.spatial.componentGrid.originY, -1000.0f - 96.0f);
}

TEST_F(SpatialTest, ElementsThatAreNotFiniteAreLeftOut) {
    lattice(1024, 1000);
    const std::uint32_t bad = 500;
    ctx.vertices[bad].pos = {nan, 10};
    ctx.vertices[7].pos = {inf, 10};
    const std::uint32_t s = ctx.connectVertices(bad, 3);
    // Wires 6–7 and 7–8 end at the infinite vertex, which leaves 78 with finite ends, still enough
    // for a grid.
    for (std::uint32_t i = 0; i < 80; ++i) ctx.connectVertices(i, i + 1);
    // Pushed directly to get an end beyond the 1024 vertices. The components added below raise the
    // revision, so the update takes it in.
    ctx.segments.push_back(
        {0, 5000, 0, 0, static_cast<std::uint32_t>(ctx.segments.size())}); // end out of range
    // First component in the context, hence index 0 in the last check.
    componentAt(ComponentType::Gnd, nan, nan);
    for (int i = 0; i < 70; ++i) componentAt(ComponentType::Vcc, static_cast<float>(i) * 10.0f, 5.0f * i);
    update();
    ASSERT_TRUE(ctx.spatial.hasVertexGrid());
    ASSERT_TRUE(ctx.spatial.hasSegmentGrid());
    ASSERT_TRUE(ctx.spatial.hasComponentGrid());
    // Had the NaN or infinite positions entered the bounds, the origin would not be 0.
    EXPECT_EQ(ctx.spatial.vertexGrid.originX, 0.0f);
    std::vector<std::uint32_t> vs, ss, cs;
    ctx.spatial.queryVertices(vs, {-inf, -inf}, {inf, inf});
    ctx.spatial.querySegments(ss, {-inf, -inf}, {inf, inf});
    ctx.spatial.queryComponents(cs, {-inf, -inf}, {inf, inf});
    EXPECT_EQ(std::count(vs.begin(), vs.end(), bad), 0);
    EXPECT_EQ(std::count(vs.begin(), vs.end(), 7u), 0);
    // 1024 less the two vertices that are not finite. The set removes repeats before counting.
    EXPECT_EQ(std::set<std::uint32_t>(vs.begin(), vs.end()).size(), 1022u);
    EXPECT_EQ(std::count(ss.begin(), ss.end(), s), 0);
    EXPECT_EQ(std::count(ss.begin(), ss.end(), static_cast<std::uint32_t>(ctx.segments.size() - 1)), 0);
    EXPECT_EQ(std::count(cs.begin(), cs.end(), 0u), 0);
}

TEST_F(SpatialTest, FarApartElementsNeverDemandAHugeGrid) {
    // Bounds 1e6 wide and 1e-6 high would need millions of columns: no grid.
    for (int i = 0; i < 64; ++i) vertexAt(static_cast<float>(i) * 15625.0f, (i % 2) * 1e-6f);
    update();
    EXPECT_FALSE(ctx.spatial.hasVertexGrid());
    // Extremes of the float range: the extent overflows a float, the grid stays unbuilt or small.
    for (int i = 0; i < 64; ++i) vertexAt(i % 2 ? 3e38f : -3e38f, i % 3 ? 3e38f : -3e38f);
    update();
    const editor::Grid& g = ctx.spatial.vertexGrid;
    if (g.built) {
        // Widened before multiplying, so that the product cannot overflow an int and slip under
        // the limit.
        EXPECT_LE(static_cast<std::int64_t>(g.columns) * g.rows, 4194304);
    }
    // Both outcomes are accepted, but they must be consistent: a built grid lists the 64 + 64
    // vertices, an unbuilt one returns nothing.
    EXPECT_EQ(vertices({-inf, -inf}, {inf, inf}).size(), g.built ? 128u : 0u);
}

} // namespace

namespace {

TEST_F(SpatialTest, ManyLongDiagonalsLeaveTheSegmentGridUnbuilt) {
    // A diagonal's box covers every cell; 8000 of them over about 10000 cells would list 80 million
    // entries. The grid gives up and the callers scan instead.
    lattice(10000, 10000);
    // These are mostly wires between lattice neighbours. They bring the count to 20000, which
    // makes the cell size sqrt(2 · 10000 · 10000 / 20000) = 100 and the grid 101 × 101 cells.
    for (std::uint32_t i = 0; i < 12000; ++i) ctx.connectVertices(i % 10000, (i + 1) % 10000);
    // Vertices 0 and 9999 are opposite corners of the lattice, so the box of such a wire spans the
    // whole grid.
    for (std::uint32_t i = 0; i < 8000; ++i) ctx.connectVertices(0, 9999);
    update();
    EXPECT_FALSE(ctx.spatial.hasSegmentGrid());
    // Giving up must leave no partial listing behind.
    EXPECT_TRUE(ctx.spatial.segmentGrid.items.empty());
    // The vertex grid is decided separately: a point takes one cell, so long wires do not affect
    // it.
    EXPECT_TRUE(ctx.spatial.hasVertexGrid());
}

} // namespace
