// The GL 2D renderer without a GL context: how primitives expand into the open batch, what set-up
// says when GL is missing, and the projection arithmetic.
#include "platform/gpu.h"
#include "platform/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Before initRenderer a flush discards the batch, so each case starts empty.
class RenderBatch : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs before and after each case because drawing state outlives a case: a colour, width or
    // texture left over from one would change the vertices or the batch key of the next.
    static void reset() {
        render::flush();
        render::setColor(0xffffffffu);
        render::setPointSize(1);
        render::setLineWidth(1);
        render::setSmooth(false);
        render::setBlendMode(render::kBlendAlpha);
        render::setTexture(nullptr);
    }
    // Returns its own copy, so a later flush or draw does not change a list already taken.
    static std::vector<render::Vertex> vertices() { return render::probe::openBatch().vertices; }
};

struct Extent {
    float minX, minY, maxX, maxY;
};

// Bounding box of `count` vertices from `first`. `v[first]` is read before the loop, so it must
// exist even when `count` is 0.
Extent extentOf(const std::vector<render::Vertex>& v, std::size_t first, std::size_t count) {
    // Seeded from a real vertex, not from zero, so a box far from the origin is not stretched to
    // reach it.
    Extent e{v[first].x, v[first].y, v[first].x, v[first].y};
    for (std::size_t i = first; i < first + count; ++i) {
        e.minX = std::min(e.minX, v[i].x);
        e.minY = std::min(e.minY, v[i].y);
        e.maxX = std::max(e.maxX, v[i].x);
        e.maxY = std::max(e.maxY, v[i].y);
    }
    return e;
}

TEST_F(RenderBatch, LineLoopClosesOnlyAboveTwoVertices) {
    const struct {
        int vertices;
        // Each segment becomes two triangles, 6 vertices. One point has no segment; two give a
        // single one, since closing would retrace it; three give 2 segments plus the closing one,
        // 3 * 6 = 18; four give 4 * 6 = 24.
        std::size_t expected;
    } cases[] = {{1, 0}, {2, 6}, {3, 18}, {4, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        // The size checked below is that of the whole open batch, so the previous case's vertices
        // must go first.
        render::flush();
        render::begin(render::kLineLoop);
        for (int i = 0; i < c.vertices; ++i) render::vertex(float(i * 10), float(i % 2) * 10);
        render::end();
        EXPECT_EQ(vertices().size(), c.expected);
    }
}

TEST_F(RenderBatch, IncompleteLinesAndQuadsAreDroppedAtTheNextBegin) {
    render::begin(render::kLines);
    render::vertex(0, 0);
    render::vertex(10, 0);
    render::vertex(20, 0); // odd: no partner
    render::end();
    render::begin(render::kLines);
    render::vertex(30, 0); // would pair with (20, 0) if it had survived
    render::end();
    // Only (0, 0) to (10, 0) is expanded. Had the odd vertex survived, a second segment would make
    // this 12.
    EXPECT_EQ(vertices().size(), 6u);

    render::flush();
    render::begin(render::kQuads);
    render::vertex(100, 100);
    render::vertex(110, 100);
    render::vertex(110, 110); // three corners only
    // No end() comes before this begin, so begin itself has to drop the three pending corners.
    // Otherwise (0, 0) would complete their quad and the first x below would be 100.
    render::begin(render::kQuads);
    render::vertex(0, 0);
    render::vertex(1, 0);
    render::vertex(1, 1);
    render::vertex(0, 1);
    render::end();
    const std::vector<render::Vertex> v = vertices();
    ASSERT_EQ(v.size(), 6u);
    // 0, 1, 2, 0, 2, 3 of the complete quad only.
    const float xs[] = {0, 1, 1, 0, 1, 0};
    const float ys[] = {0, 0, 1, 0, 1, 1};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, xs[i]) << i;
        EXPECT_EQ(v[i].y, ys[i]) << i;
    }
}

TEST_F(RenderBatch, LineQuadCornersLocalsAndColours) {
    constexpr std::uint32_t kP = 0xff0000ffu, kQ = 0xff00ff00u;
    // Half the width is 1, and the quad grows by that much past both ends as well as to each side:
    // x runs from -1 to 11 and y from -1 to 1.
    render::setLineWidth(2);
    render::begin(render::kLines);
    // The colour is taken when a vertex is given, so the corners at each end carry that end's
    // colour: A and D the first, B and C the second.
    render::setColor(kP);
    render::vertex(0, 0);
    render::setColor(kQ);
    render::vertex(10, 0);
    render::end();
    const std::vector<render::Vertex> v = vertices();
    ASSERT_EQ(v.size(), 6u);
    // A, B, C, A, C, D
    const struct {
        // localY runs from -1 to 1 across the line, with -1 on the y = 1 side here. localX stays 0
        // along it.
        float x, y, localY;
        std::uint32_t color;
    } expected[] = {{-1, 1, -1, kP}, {11, 1, -1, kQ}, {11, -1, 1, kQ},
                    {-1, 1, -1, kP}, {11, -1, 1, kQ}, {-1, -1, 1, kP}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(v[i].y, expected[i].y);
        EXPECT_EQ(v[i].localX, 0.0f);
        EXPECT_EQ(v[i].localY, expected[i].localY);
        EXPECT_EQ(v[i].color, expected[i].color);
    }
    EXPECT_EQ(render::probe::openBatch().coverage, 2);
}

// Equal end points give no direction to extend along, yet the quad must not collapse: half the
// width, 2, on every side of (10, 10) gives 8 to 12.
TEST_F(RenderBatch, ZeroLengthLineIsASquareOfItsWidth) {
    render::setLineWidth(4);
    render::drawLine(10, 10, 10, 10);
    const std::vector<render::Vertex> v = vertices();
    ASSERT_EQ(v.size(), 6u);
    const Extent e = extentOf(v, 0, 6);
    EXPECT_EQ(e.minX, 8);
    EXPECT_EQ(e.minY, 8);
    EXPECT_EQ(e.maxX, 12);
    EXPECT_EQ(e.maxY, 12);
}

TEST_F(RenderBatch, PointIsAQuadOfItsSizeWithCornerLocals) {
    render::setPointSize(6);
    // Half the size, 3, to each side of the centre: x from 17 to 23, y from 27 to 33.
    render::drawPoint(20, 30);
    const std::vector<render::Vertex> v = vertices();
    ASSERT_EQ(v.size(), 6u);
    const Extent e = extentOf(v, 0, 6);
    EXPECT_EQ(e.minX, 17);
    EXPECT_EQ(e.maxX, 23);
    EXPECT_EQ(e.minY, 27);
    EXPECT_EQ(e.maxY, 33);
    for (const render::Vertex& p : v) {
        EXPECT_EQ(std::abs(p.localX), 1.0f);
        EXPECT_EQ(std::abs(p.localY), 1.0f);
        // The corner's local coordinates point the way it lies from the centre.
        EXPECT_EQ(p.localX < 0, p.x < 20);
        EXPECT_EQ(p.localY < 0, p.y < 30);
    }
    EXPECT_EQ(render::probe::openBatch().coverage, 1);
}

TEST_F(RenderBatch, DashedLineDashes) {
    const struct {
        // Dashes are 6 long with gaps of 5, so they start at 0, 11 and 22. At length 15 the second
        // is cut short at 15; at 20 it ends whole at 17 and the third would start past the end. A
        // length near zero gives no dash at all.
        float length;
        std::vector<std::pair<float, float>> dashes;
    } cases[] = {{15, {{0, 6}, {11, 15}}}, {20, {{0, 6}, {11, 17}}}, {0.0005f, {}}, {6, {{0, 6}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        render::flush();
        render::begin(render::kLines);
        render::dashedLine(0, 5, c.length, 5);
        render::end();
        const std::vector<render::Vertex> v = vertices();
        // Stops the case on a wrong count, because the loop below indexes 6 vertices for each
        // expected dash.
        ASSERT_EQ(v.size(), 6 * c.dashes.size());
        for (std::size_t i = 0; i < c.dashes.size(); ++i) {
            const Extent e = extentOf(v, 6 * i, 6);
            // Width 1: each dash's quad reaches half a unit past both ends.
            EXPECT_NEAR(e.minX + 0.5f, c.dashes[i].first, 1e-4);
            EXPECT_NEAR(e.maxX - 0.5f, c.dashes[i].second, 1e-4);
        }
    }
}

TEST_F(RenderBatch, DashedRectRunsThroughPixelCentres) {
    render::begin(render::kLines);
    // Each coordinate moves to the centre of its pixel: 2.7 to 2.5, 8.9 to 8.5, 3.2 to 3.5 and 9.0
    // to 9.5, which makes both sides 6 long.
    render::drawDashedRect(2.7f, 3.2f, 8.9f, 9.0f); // one dash per side: each side is 6 long
    render::end();
    const std::vector<render::Vertex> v = vertices();
    ASSERT_EQ(v.size(), 24u);
    // The top side is emitted first, so its dash is the first 6 of the 24 vertices.
    const Extent top = extentOf(v, 0, 6);
    EXPECT_FLOAT_EQ(top.minX, 2.0f); // 2.5 less half the width
    EXPECT_FLOAT_EQ(top.maxX, 9.0f); // 8.5 plus half the width
    EXPECT_FLOAT_EQ((top.minY + top.maxY) / 2, 3.5f);
}

TEST_F(RenderBatch, CoverageFollowsTheMode) {
    const struct {
        render::PrimitiveMode mode;
        int coverage;
    } cases[] = {{render::kPoints, 1},    {render::kLines, 2}, {render::kLineLoop, 2},
                 {render::kTriangles, 0}, {render::kQuads, 0}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Beginning a mode is enough to set the coverage; no vertex has to follow.
        render::begin(c.mode);
        render::end();
        EXPECT_EQ(render::probe::openBatch().coverage, c.coverage);
    }
}

TEST_F(RenderBatch, KeyIsFixedAtBegin) {
    const render::Texture texture; // only its address matters here
    render::begin(render::kTriangles);
    // These three changes come between begin and end, so the open batch keeps the values reset()
    // left, and the next begin picks up the new ones.
    render::setTexture(&texture);
    render::setBlendMode(render::kBlendAdditive);
    render::setSmooth(true);
    render::vertex(0, 0);
    render::end();
    render::probe::Batch batch = render::probe::openBatch();
    EXPECT_EQ(batch.texture, nullptr);
    EXPECT_EQ(batch.blend, render::kBlendAlpha);
    EXPECT_FALSE(batch.smooth);
    render::begin(render::kTriangles);
    batch = render::probe::openBatch();
    EXPECT_EQ(batch.texture, &texture);
    EXPECT_EQ(batch.blend, render::kBlendAdditive);
    EXPECT_TRUE(batch.smooth);
    // The renderer holds the address of a local, and TearDown runs only after that local is
    // destroyed, so it is let go here.
    render::setTexture(nullptr);
}

TEST_F(RenderBatch, ScopesRestoreBlendModeAndSmoothing) {
    {
        render::BlendModeScope blend(render::kBlendPremultiplied);
        render::SmoothScope smooth(true);
        EXPECT_EQ(render::blendMode(), render::kBlendPremultiplied);
        EXPECT_TRUE(render::smooth());
    }
    EXPECT_EQ(render::blendMode(), render::kBlendAlpha);
    EXPECT_FALSE(render::smooth());
}

TEST_F(RenderBatch, WithoutGlSetUpReportsAndChangesNothing) {
    // The rest of the case means nothing once GL is up, so it stops here if another test in the
    // process has initialised it.
    ASSERT_FALSE(render::glReady());
    const render::Matrix before = render::probe::projection();
    ::testing::internal::CaptureStderr();
    render::initRenderer();
    // Both messages land in one capture, so the order of these two calls is the order of the
    // expected text.
    render::initSegmentBatch();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "render: initRenderer called before initGl\nrender: initSegmentBatch called before initGl\n");
    EXPECT_EQ(render::probe::projection(), before);

    // Drawing is accepted and silently discarded.
    render::resetStats();
    ::testing::internal::CaptureStderr();
    render::drawRect(false, 0, 0, 10, 10);
    render::drawLine(0, 0, 5, 5);
    render::flush();
    render::clear();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(vertices().empty());
    // A discarded flush is not counted, although the rectangle and the line had been drawn before
    // it.
    EXPECT_EQ(render::stats().flushes, 0u);
    EXPECT_EQ(render::stats().drawCalls, 0u);

    // GPU resources stay empty.
    EXPECT_TRUE(render::RenderTarget(10, 10).empty());
    // The image has real pixels and the target above a real size, so the missing context alone
    // leaves them empty.
    EXPECT_TRUE(render::Texture(core::Image(core::SizeT<int>{2, 2}), false).empty());
}

TEST_F(RenderBatch, OrthoMatrixAndEmptyRangesKeepTheProjection) {
    // Bottom is 64 and top 0, so y points down: (0, 0) maps to (-1, 1) and (64, 64) to (1, -1).
    render::setOrtho(0, 64, 64, 0);
    const render::Matrix m = render::probe::projection();
    // Column by column, with the translation in the last four. For x = 16 this gives 16 * 2 / 64 -
    // 1 = -0.5.
    const render::Matrix expected = {2.0f / 64, 0, 0, 0, 0, -2.0f / 64, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    EXPECT_EQ(m, expected);
    // Equal left and right would divide by zero, so the call leaves the earlier matrix in place;
    // the same holds for equal bottom and top below.
    render::setOrtho(5, 5, 64, 0);
    EXPECT_EQ(render::probe::projection(), expected);
    render::setOrtho(0, 64, 7, 7);
    EXPECT_EQ(render::probe::projection(), expected);
}

TEST_F(RenderBatch, ClipStackWithoutGl) {
    EXPECT_FALSE(render::hasClip());
    // This pop must not count against the push that follows, or hasClip would be wrong after it.
    render::popClip(); // empty: nothing
    render::pushClip(0, 0, 10, 10);
    EXPECT_TRUE(render::hasClip());
    render::popClip();
    EXPECT_FALSE(render::hasClip());
}

} // namespace
