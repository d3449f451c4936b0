// The toolkit renderer and backing store on a real GL context: texture slots and handles, the
// gradient fill, the backing store's present, and the order of teardown.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"

#include <glad/gl.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using gltest::pixelNear;
using gltest::rgba;

// The background differs in blue from transparent black, so a pixel that nobody drew can be told
// from one that a zero-filled texture overwrote with blending off.
constexpr std::uint32_t kClear = rgba(0, 0, 64);
constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kGreen = rgba(0, 255, 0);
constexpr std::uint32_t kWhite = rgba(255, 255, 255);
// A handle holds the generation in its upper 32 bits and the slot, counted from 1, in the lower
// ones. Slot 1 in its first generation is 0x100000001. As slots start at 1, no texture's handle
// equals the 0 that a refused creation returns.
constexpr std::uint64_t kGeneration = std::uint64_t{1} << 32;

class WyuiRendererGl : public gltest::GlTest {
protected:
    // Begins a side × side target cleared to kClear, as the toolkit begins a frame.
    void beginTarget(int side) {
        target = render::RenderTarget(float(side), float(side));
        ASSERT_FALSE(target.empty());
        target.begin();
        renderer.beginFrame(side, side);
        render::clearWithColor(kClear);
    }
    core::Image finish() { return gltest::finishFrame(target); }
    // A fatal assertion can leave a test before finish(), with the target still begun. It is ended
    // here, ahead of the base class's own teardown.
    void TearDown() override {
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    // The fixture's members are destroyed after TearDown has run, in reverse order: the renderer
    // first, then the target it drew into.
    render::RenderTarget target;
    uikit::WyuiRenderer renderer;
};

// A destroyed slot is handed out again under the next generation, so an old handle keeps its slot
// number but no longer matches. The test tries the old handle with each call that takes one here:
// destroy, update, draw and lookup.
TEST_F(WyuiRendererGl, HandlesCarrySlotAndGeneration) {
    beginTarget(32);
    const std::vector<std::uint32_t> green(4, kGreen), red(4, kRed);
    const wy::TextureHandle first = renderer.createTexture(2, 2, red.data(), false);
    EXPECT_EQ(first, kGeneration | 1);
    EXPECT_EQ(renderer.createTexture(2, 2, red.data(), false), kGeneration | 2);
    renderer.destroyTexture(first);
    renderer.destroyTexture(first); // stale: ignored
    const wy::TextureHandle reused = renderer.createTexture(2, 2, green.data(), false);
    // Generation 2, not 3: the second destroy with the same handle did not advance the slot again.
    EXPECT_EQ(reused, 2 * kGeneration | 1);

    // The stale handle neither updates nor draws the slot's new texture.
    renderer.updateTexture(first, 0, 0, 2, 2, red.data());
    render::resetStats();
    renderer.drawTexture(first, kWhite, 0, 0, 16, 16, 0, 0, 1, 1);
    // Looked at before anything flushes, because a flush would empty the batch too and hide a quad
    // queued by the stale handle.
    EXPECT_TRUE(render::probe::openBatch().vertices.empty());
    render::setBlendMode(render::kBlendNone);
    renderer.drawTexture(reused, kWhite, 16, 0, 16, 16, 0, 0, 1, 1);
    renderer.drawImage(reused, rgba(255, 255, 255, 255), 16, 16, 16, 16, 0, 0, 1, 1);
    const core::Image frame = finish();
    // The centres of three 16 × 16 squares: where the stale handle would have drawn, at (0, 0),
    // then the reused texture through drawTexture at (16, 0) and through drawImage at (16, 16).
    EXPECT_TRUE(pixelNear(frame, 8, 8, kClear));
    EXPECT_TRUE(pixelNear(frame, 24, 8, kGreen));
    EXPECT_TRUE(pixelNear(frame, 24, 24, kGreen));
    EXPECT_EQ(renderer.texture(first), nullptr);
    ASSERT_NE(renderer.texture(reused), nullptr);
    EXPECT_EQ(renderer.texture(reused)->width(), 2);
}

// Nearest-filtered textures up to half a page side share a page, so drawing them one after another is
// one draw call; linear ones and larger ones keep a texture of their own.
TEST_F(WyuiRendererGl, SmallNearestTexturesShareAPage) {
    beginTarget(32);
    const std::vector<std::uint32_t> red(4, kRed), green(9, kGreen);
    const wy::TextureHandle a = renderer.createTexture(2, 2, red.data(), false);
    const wy::TextureHandle b = renderer.createTexture(3, 3, green.data(), false);
    // A square exactly at the limit still goes into a page; the limit is inclusive.
    const wy::TextureHandle page = renderer.createTexture(uikit::WyuiRenderer::kMaxPagedSide,
                                                          uikit::WyuiRenderer::kMaxPagedSide, nullptr, false);
    const wy::TextureHandle smooth = renderer.createTexture(2, 2, red.data(), true);
    // One texel over on a single side is enough to be kept out, however small the other side is.
    const wy::TextureHandle wide =
        renderer.createTexture(uikit::WyuiRenderer::kMaxPagedSide + 1, 1, nullptr, false);
    int ax = 0, ay = 0, bx = 0, by = 0, px = 0, py = 0, x = 0, y = 0;
    ASSERT_TRUE(renderer.pageRegion(a, ax, ay));
    ASSERT_TRUE(renderer.pageRegion(b, bx, by));
    ASSERT_TRUE(renderer.pageRegion(page, px, py));
    EXPECT_FALSE(renderer.pageRegion(smooth, x, y));
    EXPECT_FALSE(renderer.pageRegion(wide, x, y));
    // Both lie on a page, so equal corners would mean that one upload overwrote the other.
    EXPECT_NE(std::pair(ax, ay), std::pair(bx, by));
    EXPECT_EQ(renderer.texture(a)->name(), renderer.texture(page)->name());
    EXPECT_EQ(renderer.texture(b)->width(), 3);

    render::setBlendMode(render::kBlendNone);
    // Counting starts after the uploads, so that the numbers below come from the draws alone.
    render::resetStats();
    renderer.drawTexture(a, kWhite, 0, 0, 8, 8, 0, 0, 1, 1);
    renderer.drawTexture(b, kWhite, 8, 0, 8, 8, 0, 0, 1, 1);
    renderer.drawTexture(page, kWhite, 16, 0, 8, 8, 0, 0, 1, 1);
    renderer.drawTexture(a, kWhite, 24, 0, 8, 8, 0, 0, 1, 1);
    renderer.flush();
    // The order a, b, page, a goes back to an earlier texture, which would split the batch if each
    // had its own GL texture. Sharing one page keeps the four quads in a single call. The flush is
    // needed first, since queued quads are not counted until they are sent.
    EXPECT_EQ(render::stats().drawCalls, 1u);
    renderer.drawTexture(smooth, kWhite, 0, 8, 8, 8, 0, 0, 1, 1);
    renderer.flush();
    EXPECT_EQ(render::stats().drawCalls, 2u);

    // A part of a paged texture: its own coordinates, not the page's.
    const std::uint32_t texels[4] = {kRed, kGreen, kWhite, kRed};
    const wy::TextureHandle quarters = renderer.createTexture(2, 2, texels, false);
    renderer.drawTexture(quarters, kWhite, 0, 16, 8, 8, 0.5f, 0, 1, 0.5f); // the top right texel
    renderer.drawTexture(quarters, kWhite, 8, 16, 8, 8, 0, 0.5f, 0.5f, 1); // the bottom left texel
    renderer.drawTexture(quarters, kWhite, 16, 16, 16, 16, 0, 0, 1, 1);    // all four
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 4, 4, kRed));
    EXPECT_TRUE(pixelNear(frame, 12, 4, kGreen));
    EXPECT_TRUE(pixelNear(frame, 20, 4, rgba(0, 0, 0, 0))); // zero-filled
    EXPECT_TRUE(pixelNear(frame, 28, 4, kRed));
    EXPECT_TRUE(pixelNear(frame, 4, 12, kRed));
    EXPECT_TRUE(pixelNear(frame, 4, 20, kGreen));
    EXPECT_TRUE(pixelNear(frame, 12, 20, kWhite));
    // The whole texture on 16 × 16 pixels gives each texel an 8 × 8 block from (16, 16), and these
    // four points are the middles of the blocks.
    EXPECT_TRUE(pixelNear(frame, 20, 20, kRed));
    EXPECT_TRUE(pixelNear(frame, 28, 20, kGreen));
    EXPECT_TRUE(pixelNear(frame, 20, 28, kWhite));
    EXPECT_TRUE(pixelNear(frame, 28, 28, kRed));
}

// The rectangle of a destroyed texture is taken by the next one that fits; its old pixels do not
// show through a texture made without pixels.
TEST_F(WyuiRendererGl, DestroyedPageRectanglesAreReused) {
    beginTarget(16);
    const std::vector<std::uint32_t> red(16, kRed);
    // A live neighbour on the same terms as the one destroyed. It is drawn at the end to show that
    // reusing the freed rectangle left its pixels alone.
    const wy::TextureHandle keep = renderer.createTexture(4, 4, red.data(), false);
    const wy::TextureHandle gone = renderer.createTexture(4, 4, red.data(), false);
    int gx = 0, gy = 0, x = 0, y = 0;
    ASSERT_TRUE(renderer.pageRegion(gone, gx, gy));
    renderer.destroyTexture(gone);
    const wy::TextureHandle reused = renderer.createTexture(3, 3, nullptr, false);
    ASSERT_TRUE(renderer.pageRegion(reused, x, y));
    // The 3 × 3 texture starts at the corner of the 4 × 4 one that went, so a freed rectangle need
    // not match in size to be taken.
    EXPECT_EQ(std::pair(x, y), std::pair(gx, gy));
    // Out of the texture's own 3 × 3, though inside the rectangle it took over: ignored.
    renderer.updateTexture(reused, 3, 0, 1, 1, red.data());
    renderer.updateTexture(reused, 2, 2, 1, 1, red.data());
    render::setBlendMode(render::kBlendNone);
    renderer.drawTexture(reused, kWhite, 0, 0, 12, 12, 0, 0, 1, 1);
    renderer.drawTexture(keep, kWhite, 12, 12, 4, 4, 0, 0, 1, 1);
    const core::Image frame = finish();
    // Three texels over 12 pixels make blocks of 4. Pixels (2, 2) and (10, 2) show texels (0, 0)
    // and (2, 0), still zero although the rectangle held red before; pixel (10, 10) shows texel
    // (2, 2), the one written.
    EXPECT_TRUE(pixelNear(frame, 2, 2, rgba(0, 0, 0, 0)));
    EXPECT_TRUE(pixelNear(frame, 10, 2, rgba(0, 0, 0, 0)));
    EXPECT_TRUE(pixelNear(frame, 10, 10, kRed));
    EXPECT_TRUE(pixelNear(frame, 14, 14, kRed));
}

TEST_F(WyuiRendererGl, CreateTextureRefusesWhatGlCannotHold) {
    EXPECT_EQ(renderer.createTexture(0, 5, nullptr, false), 0u);
    EXPECT_EQ(renderer.createTexture(5, -1, nullptr, false), 0u);
    EXPECT_EQ(renderer.createTexture(render::maxTextureSize() + 1, 1, nullptr, false), 0u);
    EXPECT_EQ(renderer.createTexture(1, 1 << 30, nullptr, false), 0u);
    // The first texture that succeeds gets slot 1 in generation 1, so the four refusals above used
    // up no slot.
    EXPECT_EQ(renderer.createTexture(1, 1, nullptr, true), kGeneration | 1);
}

TEST_F(WyuiRendererGl, NullPixelsAreTransparentBlackAndUpdatesLand) {
    beginTarget(32);
    const wy::TextureHandle t = renderer.createTexture(2, 2, nullptr, false);
    ASSERT_NE(t, 0u);
    const std::uint32_t white = kWhite;
    renderer.updateTexture(t, 1, 1, 1, 1, &white);
    renderer.updateTexture(t, 2, 2, 1, 1, &white); // outside: ignored
    render::setBlendMode(render::kBlendNone);
    renderer.drawTexture(t, kWhite, 0, 0, 32, 32, 0, 0, 1, 1);
    const core::Image frame = finish();
    // Two texels over 32 pixels make 16 × 16 blocks, and the white texel (1, 1) fills the bottom
    // right one. The point (24, 8) checks that the update did not spill into the texel above it.
    EXPECT_TRUE(pixelNear(frame, 8, 8, rgba(0, 0, 0, 0)));
    EXPECT_TRUE(pixelNear(frame, 24, 24, kWhite));
    EXPECT_TRUE(pixelNear(frame, 24, 8, rgba(0, 0, 0, 0)));
}

TEST_F(WyuiRendererGl, GradientSquareTopToBottom) {
    beginTarget(100);
    renderer.fillRoundedRectGradient(rgba(0, 0, 0), kWhite, 0, 0, 0, 100, 100, 0);
    const core::Image frame = finish();
    for (int x : {1, 50, 98}) {
        SCOPED_TRACE(x);
        // A linear ramp over 100 rows, taken at pixel centres, gives 255 × 0.005 = 1.3 in row 0
        // and 253.7 in row 99, hence the bounds 3 and 252. Row 50 gives 128.8, near the 128
        // expected below.
        EXPECT_LE(gltest::channel(frame, x, 0, 0), 3);
        EXPECT_GE(gltest::channel(frame, x, 99, 0), 252);
    }
    EXPECT_TRUE(pixelNear(frame, 50, 50, rgba(128, 128, 128), 3));
    EXPECT_TRUE(pixelNear(frame, 10, 50, rgba(128, 128, 128), 3)); // the same row, the same grey
}

TEST_F(WyuiRendererGl, FillsAndStrokesCoverTheirShapes) {
    beginTarget(64);
    renderer.fillRect(kRed, 2, 2, 10, 10);
    renderer.fillCircle(kGreen, 40, 12, 8);
    renderer.strokeCircle(kWhite, 12, 44, 10, 2);
    renderer.strokeRoundedRect(kWhite, 30, 30, 30, 30, 6, 3);
    // A radius of 20 does not fit a side of 10 and is cut to 5, which makes a circle about (45,
    // 45). The centre of pixel (40, 40) is 6.4 away from there, so it stays clear.
    renderer.fillRoundedRect(kRed, 40, 40, 10, 10, 20);
    const float tri[] = {2, 60, 10, 60, 2, 56};
    // The count is in points, not floats: three points, six numbers.
    renderer.fillPolygon(tri, 3, kGreen);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 6, 6, kRed));
    EXPECT_TRUE(pixelNear(frame, 40, 12, kGreen));
    EXPECT_TRUE(pixelNear(frame, 33, 5, kClear));  // outside the circle, inside its box
    EXPECT_TRUE(pixelNear(frame, 12, 35, kWhite)); // on the ring
    EXPECT_TRUE(pixelNear(frame, 12, 44, kClear)); // inside the ring
    EXPECT_TRUE(pixelNear(frame, 45, 31, kWhite)); // the outline's top edge
    EXPECT_TRUE(pixelNear(frame, 36, 36, kClear)); // inside the outline
    EXPECT_TRUE(pixelNear(frame, 45, 45, kRed));
    EXPECT_TRUE(pixelNear(frame, 40, 40, kClear)); // the corner a circle of radius 5 leaves out
    EXPECT_TRUE(pixelNear(frame, 3, 59, kGreen));
}

TEST_F(WyuiRendererGl, ClearAndClipThroughTheInterface) {
    beginTarget(32);
    renderer.clear(kRed);
    renderer.pushClip(0, 0, 8, 8);
    // The fill covers the whole target, yet just the 8 × 8 clip may turn green. The test does not
    // flush before popClip, so the quad has to keep the clip it was queued under.
    renderer.fillRect(kGreen, 0, 0, 32, 32);
    renderer.popClip();
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 4, 4, kGreen));
    EXPECT_TRUE(pixelNear(frame, 20, 20, kRed));
}

// resize answers whether the store changed: false for an empty size and for the size it already
// has, true for a new one, larger or smaller.
TEST_F(WyuiRendererGl, BackingStoreResizesPaintsAndPresentsUpright) {
    std::unique_ptr<wy::IBackingStore> store = renderer.createBackingStore();
    EXPECT_FALSE(store->resize(0, 5));
    EXPECT_TRUE(store->resize(64, 64));
    EXPECT_FALSE(store->resize(64, 64));
    EXPECT_TRUE(store->resize(32, 48));
    EXPECT_TRUE(store->resize(64, 64));

    store->beginPaint(renderer);
    renderer.clear(kWhite);
    // One red row at the top makes the picture uneven from top to bottom. GL counts rows from the
    // bottom, so a missing flip would show red in row 63 instead of row 0.
    renderer.fillRect(kRed, 0, 0, 64, 1);
    renderer.flush();
    store->endPaint();

    beginTarget(64);
    target.end();
    // The viewport is saved here and the transform by the push below. Both are put back, with
    // framebuffer 0 bound again, before the target is read.
    const std::array<int, 4> viewport = [] {
        std::array<int, 4> v{};
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }();
    render::pushTransform();
    render::resetStats();
    store->present(renderer, 0, 0, 64);
    store->present(renderer, 0, 64, -1);
    // A width of 0 and a height of -1 must both return without drawing.
    EXPECT_EQ(render::stats().drawCalls, 0u);
    store->present(renderer, target.framebuffer(), 64, 64);
    EXPECT_EQ(render::stats().drawCalls, 1u);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    render::popTransform();
    render::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 30, 0, kRed));
    EXPECT_TRUE(pixelNear(frame, 30, 1, kWhite));
    EXPECT_TRUE(pixelNear(frame, 30, 63, kWhite));
}

TEST_F(WyuiRendererGl, PresentScalesWithNearestFiltering) {
    uikit::WyuiBackingStore store(renderer);
    ASSERT_TRUE(store.resize(2, 2));
    store.beginPaint(renderer);
    render::setBlendMode(render::kBlendNone);
    renderer.fillRect(kRed, 0, 0, 1, 1);
    renderer.fillRect(kGreen, 1, 0, 1, 1);
    renderer.fillRect(kWhite, 0, 1, 2, 1);
    store.endPaint();
    beginTarget(32);
    target.end();
    render::pushTransform();
    store.present(renderer, target.framebuffer(), 32, 32);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    render::popTransform();
    const core::Image frame = finish();
    // Nearest: each texel is a sharp 16 × 16 block, even next to the seams.
    EXPECT_TRUE(pixelNear(frame, 15, 2, kRed));
    // Pixel 15 lies at 15.5 / 16 = 0.97 in texels, where linear filtering would mix in almost half
    // of the neighbour. A pure colour on both sides of the seam therefore proves nearest
    // filtering.
    EXPECT_TRUE(pixelNear(frame, 16, 2, kGreen));
    EXPECT_TRUE(pixelNear(frame, 15, 15, kRed));
    EXPECT_TRUE(pixelNear(frame, 15, 16, kWhite));
}

// Records, at releaseResources, whether its texture still existed in GL.
struct ProbeClient : wy::IRenderer::ResourceClient {
    void releaseResources() override {
        // Asked inside the callback because GL reports a deleted name as no texture. With name
        // still 0 the answer would be false as well, so a forgotten name cannot pass the test.
        textureAliveAtRelease = glIsTexture(name) == GL_TRUE;
        ++released;
    }
    void invalidateResources() override {}
    std::uint32_t name = 0;
    bool textureAliveAtRelease = false;
    // A count rather than a flag, so that a second release would show.
    int released = 0;
};

// The inner scope ends the renderer while the client lives on. Its destructor must call the client
// first and delete the GL textures afterwards; the checks after the scope see both halves.
TEST_F(WyuiRendererGl, ClientsAreReleasedBeforeTexturesAreDeleted) {
    ProbeClient client;
    {
        uikit::WyuiRenderer dying;
        const wy::TextureHandle t = dying.createTexture(4, 4, nullptr, false);
        ASSERT_NE(dying.texture(t), nullptr);
        client.name = dying.texture(t)->name();
        dying.addResourceClient(&client);
    }
    EXPECT_EQ(client.released, 1);
    EXPECT_TRUE(client.textureAliveAtRelease);
    EXPECT_EQ(glIsTexture(client.name), GL_FALSE);
}

// The open batch belongs to render, not to a renderer, so it outlives the one that queued into it.
// The destructor therefore has to send the queued quad while the texture still exists.
TEST_F(WyuiRendererGl, DyingRendererLeavesNoBatchOnItsTextures) {
    beginTarget(16);
    {
        uikit::WyuiRenderer dying;
        const std::vector<std::uint32_t> red(4, kRed);
        const wy::TextureHandle t = dying.createTexture(2, 2, red.data(), false);
        dying.drawTexture(t, kWhite, 0, 0, 8, 8, 0, 0, 1, 1); // queued, keyed by the slot's texture
    }
    // Flushing now would bind a texture inside the dead renderer's slots (a use after free).
    EXPECT_TRUE(render::probe::openBatch().vertices.empty());
    render::flush();
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 4, 4, kRed)); // drawn before the texture went
}

TEST_F(WyuiRendererGl, SlotsGrowPastABlock) {
    std::vector<wy::TextureHandle> handles;
    for (int i = 0; i < 45; ++i) handles.push_back(renderer.createTexture(1, 1, nullptr, false));
    for (int i = 0; i < 45; ++i) EXPECT_EQ(handles[std::size_t(i)], kGeneration | std::uint64_t(i + 1));
    // Slot 31 is freed before slot 4. Getting 4 back first shows that slots are not handed out in
    // the order they were freed. With both taken again, the next texture opens slot 46 in
    // generation 1.
    renderer.destroyTexture(handles[30]);
    renderer.destroyTexture(handles[3]);
    // The lowest free slot first.
    EXPECT_EQ(renderer.createTexture(1, 1, nullptr, false), 2 * kGeneration | 4);
    EXPECT_EQ(renderer.createTexture(1, 1, nullptr, false), 2 * kGeneration | 31);
    EXPECT_EQ(renderer.createTexture(1, 1, nullptr, false), kGeneration | 46);
}

} // namespace
