// The GL 2D renderer and its GPU resources on a real 3.3 core context, checked by reading pixels back.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"

#include <glad/gl.h>

#include <gtest/gtest.h>

#include <array>

namespace {

using gltest::pixelNear;
using gltest::rgba;

// A dark blue rather than black, so a pixel nobody drew differs from one drawn black, and the
// blending test has a destination value to mix in.
constexpr std::uint32_t kClear = rgba(0, 0, 64);
constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kWhite = rgba(255, 255, 255);

// Each case draws into a 64 × 64 target with setOrtho(0, 64, 64, 0), cleared to kClear.
class RenderGl : public gltest::GlTest {
protected:
    // The base set-up runs first, and the target is begun before the clear so that the clear lands
    // in it and not in whatever framebuffer was bound before.
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_FALSE(target.empty());
        target.begin();
        render::clearWithColor(kClear);
    }
    // Ends the target (once), reads it back and keeps the frame.
    core::Image finish() { return gltest::finishFrame(target); }
    void TearDown() override {
        // Many cases have already ended the target, through finish() or directly, so it is ended
        // here only if still active. This also covers a case that stopped early on a fatal
        // assertion.
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    render::RenderTarget target{64, 64};
};

// The viewport as GL itself holds it, in the order x, y, width, height, so a check does not depend
// on the renderer's own record.
std::array<int, 4> glViewport4() {
    std::array<int, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// Fixes the half-open pixel rule: a rectangle from 8 to 24 covers pixels 8 to 23 on both axes.
// Pixel 8 is therefore red, while 7 and 24 keep the clear colour.
TEST_F(RenderGl, FilledRectWithoutBlending) {
    render::setBlendMode(render::kBlendNone);
    render::setColor(kRed);
    render::drawRect(false, 8, 8, 24, 24);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 16, 16, kRed));
    EXPECT_TRUE(pixelNear(frame, 8, 8, kRed));
    EXPECT_TRUE(pixelNear(frame, 24, 24, kClear)); // the far corner is exclusive
    EXPECT_TRUE(pixelNear(frame, 7, 16, kClear));
}

// With a = 128/255, red becomes 255 · a = 128 and blue 64 · (1 − a), about 32. The tolerance of 2
// leaves room for rounding. No blend mode is set here, so the case relies on alpha blending being
// in force already.
TEST_F(RenderGl, AlphaBlendingKeepsDestinationAlphaOpaque) {
    render::setColor(rgba(255, 0, 0, 128));
    render::drawRect(false, 0, 0, 32, 32);
    const core::Image frame = finish();
    // Colour: src·a + dst·(1 − a); alpha: 1 + dst·(1 − a), so an opaque target stays opaque.
    EXPECT_TRUE(pixelNear(frame, 16, 16, rgba(128, 0, 32, 255), 2));
}

// The expected matrix is column-major and maps the unit square to the whole viewport with y
// downwards: x goes to 2x − 1 and y to 1 − 2y, so (0, 0) lands at (−1, 1), the top left, and (1,
// 1) at (1, −1). The target is ended first, because the renderer is shut down and started again
// underneath it.
TEST_F(RenderGl, DefaultProjectionAfterInitRenderer) {
    target.end();
    render::shutdownRenderer();
    render::initRenderer();
    render::Matrix expected{};
    expected[0] = 2;
    expected[5] = -2;
    expected[10] = -1;
    expected[12] = -1;
    expected[13] = 1;
    expected[15] = 1;
    EXPECT_EQ(render::probe::projection(), expected);
}

// Colour and line width travel with the vertices, so changing them keeps the batch: three lines of
// 6 vertices each make 18 in one draw call. A change of blend mode or texture does split it.
TEST_F(RenderGl, DrawCallsBreakOnKeyChangesOnly) {
    render::resetStats();
    render::setColor(kRed);
    render::drawLine(0, 4, 20, 4);
    render::setColor(kWhite);
    render::setLineWidth(3);
    render::drawLine(0, 10, 20, 10);
    render::setLineWidth(1);
    render::drawLine(0, 20, 20, 20);
    render::flush();
    EXPECT_EQ(render::stats().drawCalls, 1u);
    EXPECT_EQ(render::stats().vertices, 18u);

    render::resetStats();
    render::drawRect(false, 0, 0, 4, 4);
    // The first rectangle was queued with the earlier blend mode, so the two cannot share a draw
    // call.
    render::setBlendMode(render::kBlendAdditive);
    render::drawRect(false, 10, 0, 14, 4);
    render::flush();
    EXPECT_EQ(render::stats().drawCalls, 2u);
    render::setBlendMode(render::kBlendAlpha);

    // A texture chosen inside begin/end belongs to the next begin.
    const render::Texture texture(core::Image(core::SizeT<int>{2, 2}, kWhite), false);
    render::resetStats();
    render::begin(render::kQuads);
    render::setTexture(&texture);
    render::vertex(0, 30);
    render::vertex(4, 30);
    render::vertex(4, 34);
    render::vertex(0, 34);
    render::end();
    // The quad is still queued after end(), and it is untextured: the texture set between begin
    // and end did not reach the batch that was already open.
    EXPECT_EQ(render::probe::openBatch().texture, nullptr);
    EXPECT_EQ(render::stats().drawCalls, 0u);
    render::drawTexturedRect(10, 30, 14, 34);
    EXPECT_EQ(render::stats().drawCalls, 1u); // the untextured quad went out at that begin
    render::flush();
    render::setTexture(nullptr);
    EXPECT_EQ(render::stats().drawCalls, 2u);
    finish();
}

// A pop with nothing to pop must leave the queue alone: the rectangle's 6 vertices, two triangles,
// are still waiting afterwards. A matched push and pop of the transform does flush, and exactly
// once, since nothing is queued after that.
TEST_F(RenderGl, PopsOnEmptyStacksDoNotFlush) {
    target.end(); // the target's begin pushed a projection: outside it both stacks are empty
    render::resetStats();
    render::drawRect(false, 0, 0, 4, 4);
    render::popClip();
    render::popTransform();
    EXPECT_EQ(render::stats().flushes, 0u);
    EXPECT_EQ(render::probe::openBatch().vertices.size(), 6u);
    render::pushTransform();
    render::popTransform();
    EXPECT_EQ(render::stats().flushes, 1u);
}

// Covers three clip rules in one frame: coordinates count from the top left, a nested clip is cut
// down to its parent, and a negative size means that nothing shows.
TEST_F(RenderGl, ClipIsTopLeftIntersectedAndEmptyWhenNegative) {
    render::setBlendMode(render::kBlendNone);
    render::setColor(kRed);
    render::pushClip(0, 0, 16, 16);
    render::drawRect(false, 0, 0, 64, 64);
    render::popClip();

    render::setColor(kWhite);
    render::pushClip(32, 32, 32, 32);
    // On x, 32 to 64 meets 48 to 80 and leaves 48 to 64; on y, 32 to 64 meets 20 to 40 and leaves
    // 32 to 40. The white checks below probe inside this box, left of it at x 40 and below it at y
    // 45.
    render::pushClip(48, 20, 32, 20); // intersection: (48, 32) 16 × 8
    render::drawRect(false, 0, 0, 64, 64);
    // The negative width still pushes an entry, so hasClip() stays true and this clip needs its
    // own pop. That makes three pops for the three pushes before the stack is empty again.
    render::pushClip(0, 0, -5, 10);
    EXPECT_TRUE(render::hasClip());
    render::setColor(rgba(0, 255, 0));
    render::drawRect(false, 0, 0, 64, 64); // hidden entirely
    render::popClip();
    render::popClip();
    render::popClip();
    EXPECT_FALSE(render::hasClip());
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 8, 8, kRed));
    EXPECT_TRUE(pixelNear(frame, 8, 40, kClear)); // the scissor's y is flipped, not taken as is
    EXPECT_TRUE(pixelNear(frame, 40, 8, kClear));
    EXPECT_TRUE(pixelNear(frame, 50, 35, kWhite));
    EXPECT_TRUE(pixelNear(frame, 40, 35, kClear));
    EXPECT_TRUE(pixelNear(frame, 50, 45, kClear));
    for (int y = 0; y < 64; y += 4)
        for (int x = 0; x < 64; x += 4) EXPECT_FALSE(pixelNear(frame, x, y, rgba(0, 255, 0)));
}

// A clip change does not end the batch: shapes that lie inside their clip are drawn without the
// scissor, and only a shape its clip cuts gets a draw call under that clip's scissor box.
TEST_F(RenderGl, ClipChangesKeepOneBatchUnlessAClipCuts) {
    // Each of the first three rectangles lies within its clip, one of them filling it exactly, so
    // no scissor is needed and all go out in one draw call despite three pushes and pops.
    render::setBlendMode(render::kBlendNone);
    render::resetStats();
    render::setColor(kRed);
    render::pushClip(0, 0, 16, 16);
    render::drawRect(false, 0, 0, 16, 16); // exactly the clip
    render::pushClip(4, 4, 8, 8);
    render::drawRect(false, 5.5f, 5.5f, 10.5f, 10.5f);
    render::popClip();
    render::popClip();
    render::setColor(kWhite);
    render::pushClip(32, 0, 16, 16);
    render::drawRect(false, 32, 0, 48, 16);
    render::popClip();
    render::flush();
    EXPECT_EQ(render::stats().flushes, 1u);
    EXPECT_EQ(render::stats().drawCalls, 1u);

    // Cut shapes: each group of runs needs its own scissor; the order of the shapes is kept.
    render::resetStats();
    // Four draw calls are expected: green without a scissor, red under the first clip, blue under
    // the second, and white without one. White cannot join green, because it must come after blue
    // to lie on top of it.
    const std::uint32_t green = rgba(0, 255, 0), blue = rgba(0, 0, 255);
    render::setColor(green);
    render::drawRect(false, 0, 24, 64, 40); // unclipped, under everything below
    render::pushClip(8, 28, 8, 8);
    render::setColor(kRed);
    render::drawRect(false, 0, 24, 64, 40); // cut to 8 × 8
    render::popClip();
    render::pushClip(40, 28, 8, 8);
    render::setColor(blue);
    render::drawRect(false, 0, 24, 64, 40); // another clip: a draw call of its own
    render::popClip();
    render::setColor(kWhite);
    render::drawRect(false, 44, 30, 60, 34); // unclipped again, over the blue square
    render::flush();
    EXPECT_EQ(render::stats().flushes, 1u);
    EXPECT_EQ(render::stats().drawCalls, 4u);

    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 2, 2, kRed));
    EXPECT_TRUE(pixelNear(frame, 15, 15, kRed));
    EXPECT_TRUE(pixelNear(frame, 16, 8, kClear));
    EXPECT_TRUE(pixelNear(frame, 40, 8, kWhite));
    EXPECT_TRUE(pixelNear(frame, 50, 8, kClear));
    EXPECT_TRUE(pixelNear(frame, 4, 30, green));
    // The corners of the cut red square: 8 to 16 across and 28 to 36 down, so (8, 28) and (15, 35)
    // are red while (16, 30) and (8, 36) already show the green beneath.
    EXPECT_TRUE(pixelNear(frame, 8, 28, kRed));
    EXPECT_TRUE(pixelNear(frame, 15, 35, kRed));
    EXPECT_TRUE(pixelNear(frame, 16, 30, green));
    EXPECT_TRUE(pixelNear(frame, 8, 36, green));
    EXPECT_TRUE(pixelNear(frame, 40, 28, blue));
    EXPECT_TRUE(pixelNear(frame, 47, 35, blue));
    EXPECT_TRUE(pixelNear(frame, 39, 30, green));
    // White spans 44 to 60 and blue 40 to 48, so x 45 lies where both were drawn and proves the
    // order; x 52 lies over green alone.
    EXPECT_TRUE(pixelNear(frame, 45, 31, kWhite));
    EXPECT_TRUE(pixelNear(frame, 52, 31, kWhite));
    EXPECT_TRUE(pixelNear(frame, 52, 36, green));
}

// What is queued is drawn with the clips it was made under, while a clear after it already honours
// the clip pushed since.
TEST_F(RenderGl, QueuedShapesKeepTheirClipAcrossAClippedClear) {
    // The red rectangle may still be queued when its clip is popped and another pushed, so it has
    // to carry its own clip along. The white clear must stay within 48 to 56 on both axes and must
    // not wipe the red quarter.
    render::setBlendMode(render::kBlendNone);
    render::setColor(kRed);
    render::pushClip(0, 0, 32, 32);
    render::drawRect(false, 0, 0, 64, 64); // cut to the top-left quarter
    render::popClip();
    render::pushClip(48, 48, 8, 8);
    render::clearWithColor(kWhite);
    render::popClip();
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 20, 20, kRed));
    EXPECT_TRUE(pixelNear(frame, 40, 20, kClear));
    EXPECT_TRUE(pixelNear(frame, 50, 50, kWhite));
    EXPECT_TRUE(pixelNear(frame, 40, 50, kClear));
}

TEST_F(RenderGl, ClearWithColorRestoresTheClearColour) {
    // These values are exact in binary floating point, so the colour read back can be compared
    // without a tolerance. They also differ from the red used for the clear, so a missing restore
    // would show.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    render::clearWithColor(kRed);
    std::array<float, 4> after{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, after.data());
    EXPECT_EQ(after, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 0, 0, kRed));
    EXPECT_TRUE(pixelNear(frame, 63, 63, kRed));
}

// Size 20 gives a radius of 10 around (32, 32). Measured from pixel centres, (23, 32) lies about
// 8.5 away and is full, while (23, 23) lies about 12 away and is clear, though a square point
// would cover it.
TEST_F(RenderGl, SmoothPointIsARoundDisc) {
    render::setBlendMode(render::kBlendAlpha);
    render::SmoothScope smooth(true);
    render::setColor(kWhite);
    render::setPointSize(20);
    render::drawPoint(32, 32);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 32, 32, kWhite, 2));
    EXPECT_TRUE(pixelNear(frame, 23, 32, kWhite, 2));
    EXPECT_TRUE(pixelNear(frame, 23, 23, kClear, 2)); // the square's corner lies outside the disc
    // The rim is blended, neither clear nor full.
    const int rim = gltest::channel(frame, 22, 32, 0);
    EXPECT_GT(rim, 0);
    EXPECT_LT(rim, 255);
}

// ---- render targets ----

TEST_F(RenderGl, TargetSizesTruncateAndTinyOnesAreEmpty) {
    // The fraction is dropped, not rounded: 10.9 gives 10, where rounding would give 11.
    const render::RenderTarget a(10.9f, 20.2f);
    EXPECT_EQ(a.width(), 10);
    EXPECT_EQ(a.height(), 20);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a.readPixels().width, 10);
    // Sizes that leave no usable target: 0.5 truncates to 0, then a zero, a negative, a value far
    // beyond int, and NaN, which compares false with everything and so slips past a plain "less
    // than 1" test.
    const struct {
        float w, h;
    } empties[] = {{0.5f, 100}, {100, 0}, {-3, 5}, {1e30f, 4}, {std::numeric_limits<float>::quiet_NaN(), 4}};
    for (const auto& e : empties) {
        SCOPED_TRACE(e.w);
        render::RenderTarget t(e.w, e.h);
        EXPECT_TRUE(t.empty());
        EXPECT_TRUE(t.colorTexture().empty());
        EXPECT_TRUE(t.readPixels().pixels.empty());
        t.begin(); // does nothing
        EXPECT_FALSE(t.active());
    }
}

// GL counts framebuffer rows from the bottom, so the rows have to be turned over for the first row
// read to be the top one drawn. Checking row 63 as well catches an image that came back upside
// down.
TEST_F(RenderGl, TopRowDrawnIsFirstRowRead) {
    render::setBlendMode(render::kBlendNone);
    render::setColor(kRed);
    render::drawRect(false, 0, 0, 64, 1);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 10, 0, kRed));
    EXPECT_TRUE(pixelNear(frame, 10, 1, kClear));
    EXPECT_TRUE(pixelNear(frame, 10, 63, kClear));
}

// Beginning a target inside another must be undone completely by its end: framebuffer binding,
// viewport and projection. The red square drawn afterwards shows that drawing really reaches the
// outer target again, not just that the queried values match.
TEST_F(RenderGl, NestedTargetRestoresOuterViewportAndProjection) {
    const render::Matrix outerProjection = render::probe::projection();
    GLint outerFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outerFramebuffer);
    {
        // The block destroys the inner target before the outer state is checked, so its destructor
        // is covered along with end().
        render::RenderTarget inner(16, 8);
        inner.begin();
        EXPECT_EQ(glViewport4(), (std::array<int, 4>{0, 0, 16, 8}));
        render::clearWithColor(kWhite);
        inner.end();
        EXPECT_TRUE(pixelNear(inner.readPixels(), 3, 3, kWhite));
    }
    EXPECT_EQ(glViewport4(), (std::array<int, 4>{0, 0, 64, 64}));
    EXPECT_EQ(render::probe::projection(), outerProjection);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, outerFramebuffer);
    render::setBlendMode(render::kBlendNone);
    render::setColor(kRed);
    render::drawRect(false, 40, 40, 50, 50);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 45, 45, kRed));
    EXPECT_TRUE(pixelNear(frame, 5, 5, kClear)); // the inner clear stayed in the inner target
}

// ---- segments ----

render::SegmentColors both(std::uint32_t c) {
    return {c, c};
}

// A segment without length has no direction, yet it must still give a disc of the line width.
// Width 8 means radius 4: pixel (19, 16) has its centre about 3.5 away and is filled, (19, 19)
// about 4.9 away and is not.
TEST_F(RenderGl, ZeroLengthSegmentIsARoundDot) {
    render::setBlendMode(render::kBlendNone);
    render::setLineWidth(8);
    render::SegmentBatch batch;
    const render::Segment dots[] = {{16, 16, 16, 16}, {48, 16, 48, 16}};
    batch.upload(dots, 2);
    const render::SegmentColors colours[] = {both(kWhite), both(rgba(0, 255, 0, 0))};
    batch.updateColors(colours, 0, 2);
    render::resetStats();
    batch.draw(0, 2);
    EXPECT_EQ(render::stats().drawCalls, 1u);
    // Instances count in full: 6 vertices for each of the 2 segments, although both go out in one
    // draw call.
    EXPECT_EQ(render::stats().vertices, 12u);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 16, 16, kWhite));
    EXPECT_TRUE(pixelNear(frame, 19, 16, kWhite));
    EXPECT_TRUE(pixelNear(frame, 16, 21, kClear));
    EXPECT_TRUE(pixelNear(frame, 19, 19, kClear)); // inside the square, outside the disc
    EXPECT_TRUE(pixelNear(frame, 48, 16, kClear)); // alpha 0 draws nothing, even with blending off
}

// A width of 0.5 is drawn as 1. Centred on y 30.5, the line then covers exactly row 30, which is
// why the rows on both sides must stay clear.
TEST_F(RenderGl, SegmentWidthBelowOneDrawsOnePixel) {
    render::setBlendMode(render::kBlendNone);
    render::setLineWidth(0.5f);
    render::SegmentBatch batch;
    const render::Segment s{10, 30.5f, 40, 30.5f};
    batch.upload(&s, 1);
    const render::SegmentColors c = both(kWhite);
    batch.updateColors(&c, 0, 1);
    batch.draw(0, 1);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 20, 30, kWhite));
    EXPECT_TRUE(pixelNear(frame, 20, 29, kClear));
    EXPECT_TRUE(pixelNear(frame, 20, 31, kClear));
}

// The view maps a coordinate as (value + 5) · 2, so 0 becomes 10 and 10 becomes 30. Zooming first
// would put the line from (5, 5) to (25, 5) instead, and the checks along row 10 would fail.
TEST_F(RenderGl, SegmentViewOffsetComesBeforeZoom) {
    render::setBlendMode(render::kBlendNone);
    render::setLineWidth(2);
    render::setSegmentView(5, 5, 2);
    render::SegmentBatch batch;
    const render::Segment s{0, 0, 10, 0};
    batch.upload(&s, 1);
    const render::SegmentColors c = both(kWhite);
    batch.updateColors(&c, 0, 1);
    render::resetStats();
    // The batch holds one segment. A range that reaches past it is refused whole, not shortened to
    // what exists, so even the request starting at 0 adds no draw call.
    batch.draw(0, 2); // past the count
    batch.draw(1, 1);
    EXPECT_EQ(render::stats().drawCalls, 0u);
    batch.draw(0, 1);
    const core::Image frame = finish();
    // (0,0)-(10,0) → (10,10)-(30,10); the width of 2 is not zoomed, ends reach 1 further.
    for (int x : {9, 12, 20, 28, 30}) {
        EXPECT_TRUE(pixelNear(frame, x, 10, kWhite)) << x;
        EXPECT_TRUE(pixelNear(frame, x, 9, kWhite)) << x;
        EXPECT_TRUE(pixelNear(frame, x, 11, kClear)) << x;
    }
    EXPECT_TRUE(pixelNear(frame, 7, 10, kClear));
    EXPECT_TRUE(pixelNear(frame, 32, 10, kClear));
}

// A run that starts at 1 must read both positions and colours from the second segment on. If the
// start were ignored, the line at y 10 would appear and the one at y 50 would be missing.
TEST_F(RenderGl, SegmentRunsDrawFromTheirFirstInstance) {
    render::setBlendMode(render::kBlendNone);
    render::setLineWidth(2);
    render::SegmentBatch batch;
    const render::Segment segments[] = {{4, 10, 60, 10}, {4, 30, 60, 30}, {4, 50, 60, 50}};
    batch.upload(segments, 3);
    const render::SegmentColors colours[] = {both(kRed), both(kWhite), both(kRed)};
    batch.updateColors(colours, 0, 3);
    const render::SegmentColors green = both(rgba(0, 255, 0));
    // Replaces the third segment's colours alone; the line at y 50 must turn green while the one
    // at y 30 stays white.
    batch.updateColors(&green, 2, 1);
    batch.updateColors(&green, 3, 1); // past the end: ignored
    batch.draw(1, 2);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 30, 10, kClear));
    EXPECT_TRUE(pixelNear(frame, 30, 30, kWhite));
    EXPECT_TRUE(pixelNear(frame, 30, 50, rgba(0, 255, 0)));
    batch.release();
    EXPECT_EQ(batch.count(), 0u);
}

// Positions and colours are stored apart: moving the second segment from y 30 to y 50 leaves its
// white in place without another colour upload.
TEST_F(RenderGl, SegmentsRewrittenInPlaceDrawWhereTheyWent) {
    render::setBlendMode(render::kBlendNone);
    render::setLineWidth(2);
    render::SegmentBatch batch;
    const render::Segment segments[] = {{4, 10, 60, 10}, {4, 30, 60, 30}};
    batch.upload(segments, 2);
    const render::SegmentColors colours[] = {both(kRed), both(kWhite)};
    batch.updateColors(colours, 0, 2);
    const render::Segment moved{4, 50, 60, 50};
    batch.updateSegments(&moved, 1, 1);
    batch.updateSegments(&moved, 2, 1); // past the end: ignored
    batch.draw(0, 2);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 30, 10, kRed)) << "the first stays";
    EXPECT_TRUE(pixelNear(frame, 30, 30, kClear));
    EXPECT_TRUE(pixelNear(frame, 30, 50, kWhite)) << "keeping its colours";
}

// ---- filling the viewport by a clear ----

// Draws a red square and a translucent white one, then the case's fill into `target`: the clear when
// `byClear`, else the quad; returns what fillViewportRect answered (false for the quad).
struct FillCase {
    const char* name;
    render::BlendMode blend;
    std::uint32_t colour;
    // Two opposite corners in the coordinates of the current projection; either may come first.
    float x0, y0, x1, y1;
    bool insetViewport; // the viewport is the target's middle 32 × 32
    bool clip;
    // Also steers the reference image: the quad is drawn there only when this is true, so a
    // refused fill is compared with no fill at all.
    bool cleared; // fillViewportRect takes it
};

// Both runs share everything except the fill itself, so a difference in pixels can only come from
// it. The squares drawn beforehand give the fill something other than a flat background to cover
// or to leave alone.
bool drawFill(render::RenderTarget& target, const FillCase& c, bool byClear) {
    target.begin();
    render::clearWithColor(kClear);
    if (c.insetViewport) {
        // The margin is 16 on all four sides, so the checks do not depend on which edge y is
        // counted from.
        render::setViewport(16, 16, 32, 32);
        render::setOrtho(0, 32, 32, 0);
    }
    render::setBlendMode(render::kBlendAlpha);
    render::setColor(kRed);
    render::drawRect(false, 2, 2, 20, 20);
    render::setColor(rgba(255, 255, 255, 100));
    render::drawRect(false, 10, 10, 30, 30);
    // This clip spans the whole target and cuts nothing, yet the fill is expected to be refused
    // while it is in force.
    if (c.clip) render::pushClip(0, 0, 64, 64);
    render::setBlendMode(c.blend);
    render::setColor(c.colour);
    bool taken = false;
    if (byClear)
        taken = render::fillViewportRect(c.x0, c.y0, c.x1, c.y1);
    else if (c.cleared)
        render::drawRect(false, c.x0, c.y0, c.x1, c.y1);
    if (c.clip) render::popClip();
    render::flush();
    target.end();
    // Puts alpha blending back, so the mode of this case does not carry over into what is drawn
    // next.
    render::setBlendMode(render::kBlendAlpha);
    return taken;
}

// A clear overwrites, so it can replace the quad only where blending would overwrite too: an
// opaque colour under alpha blending, or no blending. Alpha 254 and additive mode both depend on
// what lies beneath, and an edge at 63.5 leaves part of the viewport uncovered.
TEST_F(RenderGl, AViewportFillByClearWritesWhatTheQuadWouldOrNothing) {
    const std::uint32_t grey = rgba(63, 63, 63);
    const FillCase cases[] = {
        {"alpha blending, opaque, the viewport exactly", render::kBlendAlpha, grey, 0, 0, 64, 64, false,
         false, true},
        {"no blending, beyond every edge", render::kBlendNone, rgba(10, 200, 30), -5, -5, 80, 70, false,
         false, true},
        {"corners given the other way round", render::kBlendAlpha, grey, 64, 64, 0, 0, false, false, true},
        {"a viewport inside the target", render::kBlendAlpha, grey, 0, 0, 32, 32, true, false, true},
        {"translucent", render::kBlendAlpha, rgba(63, 63, 63, 254), 0, 0, 64, 64, false, false, false},
        {"additive", render::kBlendAdditive, grey, 0, 0, 64, 64, false, false, false},
        {"short of the right edge", render::kBlendAlpha, grey, 0, 0, 63.5f, 64, false, false, false},
        {"under a clip", render::kBlendAlpha, grey, 0, 0, 64, 64, false, true, false},
    };
    render::RenderTarget filled(64, 64), reference(64, 64);
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawFill(filled, c, true), c.cleared);
        drawFill(reference, c, false);
        const core::Image got = filled.readPixels(), want = reference.readPixels();
        EXPECT_EQ(got.pixels, want.pixels) << "the same pixels as the quad (or as no fill when refused)";
        if (c.insetViewport) {
            EXPECT_TRUE(pixelNear(got, 20, 20, grey));
            // A GL clear ignores the viewport and is limited only by the scissor, so this margin
            // would be filled if the clear were not confined.
            EXPECT_TRUE(pixelNear(got, 8, 8, kClear)) << "outside the viewport";
        }
    }
    // The fixture's target has been active since SetUp and each fill was nested inside it; it ends
    // here because the kept frame comes from another target, which holds the last case.
    target.end();
    gltest::saveScreen(filled.readPixels());
}

// ---- textures ----

TEST_F(RenderGl, TextureUpdatesInsideOnlyAndEmptyImages) {
    core::Image image(core::SizeT<int>{4, 4}, kRed);
    render::Texture texture(image, false);
    ASSERT_FALSE(texture.empty());
    texture.setFilter(0, false);
    GLint bound = 0;
    // The binding is noted before the updates, since each has to bind the texture to write to it
    // and must then put the earlier one back.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const std::uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
    // An update that does not fit is dropped whole, not trimmed: 1 + 4 is 5 columns in a texture
    // of 4. Trimming would turn texels 1 to 3 of that row white, which the checks at (12, 12) and
    // (28, 12) would notice.
    texture.update(1, 1, 4, 1, white); // one past the right edge
    texture.update(0, 3, 1, 2, white); // one past the bottom edge
    texture.update(-1, 0, 1, 1, white);
    texture.update(3, 0, 1, 1, white); // the top-right texel
    GLint boundAfter = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundAfter);
    EXPECT_EQ(boundAfter, bound);

    render::setBlendMode(render::kBlendNone);
    render::setTexture(&texture);
    render::drawTexturedRect(0, 0, 32, 32); // 8 × 8 pixels per texel
    render::flush();
    render::setTexture(nullptr);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 28, 4, kWhite));
    EXPECT_TRUE(pixelNear(frame, 12, 12, kRed));
    EXPECT_TRUE(pixelNear(frame, 28, 12, kRed));
    EXPECT_TRUE(pixelNear(frame, 4, 28, kRed));

    // An image without area gives an empty texture with width 0 and no mipmaps, although they were
    // asked for, and releasing it changes nothing.
    render::Texture none(core::Image(core::SizeT<int>{0, 5}), true);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.width(), 0);
    EXPECT_FALSE(none.mipmaps());
    none.release();
    EXPECT_TRUE(none.empty());
}

TEST_F(RenderGl, TextureViewNeverDeletesTheName) {
    render::Texture owner(core::Image(core::SizeT<int>{2, 2}, kRed), false);
    {
        // Built from a bare name, this object only refers to the texture, so leaving the block
        // must not delete it.
        render::Texture view(owner.name(), owner.width(), owner.height());
        EXPECT_FALSE(view.owned());
    }
    EXPECT_EQ(glIsTexture(owner.name()), GL_TRUE);
    // The name is kept aside because the move empties owner. Ownership passes to the new object,
    // whose release then really deletes the texture.
    const std::uint32_t name = owner.name();
    render::Texture moved = std::move(owner);
    EXPECT_TRUE(owner.empty());
    moved.release();
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

} // namespace
