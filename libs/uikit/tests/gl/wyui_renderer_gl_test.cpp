// The toolkit renderer and backing store on a real GL context: texture slots and handles, the
// gradient fill, the backing store's present, and the order of teardown.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"

#include <glad/gl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using gltest::pixelNear;
using gltest::rgba;

constexpr std::uint32_t kClear = rgba(0, 0, 64);
constexpr std::uint32_t kRed = rgba(255, 0, 0);
constexpr std::uint32_t kGreen = rgba(0, 255, 0);
constexpr std::uint32_t kWhite = rgba(255, 255, 255);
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
    void TearDown() override {
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    render::RenderTarget target;
    uikit::WyuiRenderer renderer;
};

TEST_F(WyuiRendererGl, HandlesCarrySlotAndGeneration) {
    beginTarget(32);
    const std::vector<std::uint32_t> green(4, kGreen), red(4, kRed);
    const wy::TextureHandle first = renderer.createTexture(2, 2, red.data(), false);
    EXPECT_EQ(first, kGeneration | 1);
    EXPECT_EQ(renderer.createTexture(2, 2, red.data(), false), kGeneration | 2);
    renderer.destroyTexture(first);
    renderer.destroyTexture(first); // stale: ignored
    const wy::TextureHandle reused = renderer.createTexture(2, 2, green.data(), false);
    EXPECT_EQ(reused, 2 * kGeneration | 1);

    // The stale handle neither updates nor draws the slot's new texture.
    renderer.updateTexture(first, 0, 0, 2, 2, red.data());
    render::resetStats();
    renderer.drawTexture(first, kWhite, 0, 0, 16, 16, 0, 0, 1, 1);
    EXPECT_TRUE(render::probe::openBatch().vertices.empty());
    render::setBlendMode(render::kBlendNone);
    renderer.drawTexture(reused, kWhite, 16, 0, 16, 16, 0, 0, 1, 1);
    renderer.drawImage(reused, rgba(255, 255, 255, 255), 16, 16, 16, 16, 0, 0, 1, 1);
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 8, 8, kClear));
    EXPECT_TRUE(pixelNear(frame, 24, 8, kGreen));
    EXPECT_TRUE(pixelNear(frame, 24, 24, kGreen));
    EXPECT_EQ(renderer.texture(first), nullptr);
    ASSERT_NE(renderer.texture(reused), nullptr);
    EXPECT_EQ(renderer.texture(reused)->width(), 2);
}

TEST_F(WyuiRendererGl, CreateTextureRefusesWhatGlCannotHold) {
    EXPECT_EQ(renderer.createTexture(0, 5, nullptr, false), 0u);
    EXPECT_EQ(renderer.createTexture(5, -1, nullptr, false), 0u);
    EXPECT_EQ(renderer.createTexture(render::maxTextureSize() + 1, 1, nullptr, false), 0u);
    EXPECT_EQ(renderer.createTexture(1, 1 << 30, nullptr, false), 0u);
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
    renderer.fillRoundedRect(kRed, 40, 40, 10, 10, 20);
    const float tri[] = {2, 60, 10, 60, 2, 56};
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
    renderer.fillRect(kGreen, 0, 0, 32, 32);
    renderer.popClip();
    const core::Image frame = finish();
    EXPECT_TRUE(pixelNear(frame, 4, 4, kGreen));
    EXPECT_TRUE(pixelNear(frame, 20, 20, kRed));
}

TEST_F(WyuiRendererGl, BackingStoreResizesPaintsAndPresentsUpright) {
    std::unique_ptr<wy::IBackingStore> store = renderer.createBackingStore();
    EXPECT_FALSE(store->resize(0, 5));
    EXPECT_TRUE(store->resize(64, 64));
    EXPECT_FALSE(store->resize(64, 64));
    EXPECT_TRUE(store->resize(32, 48));
    EXPECT_TRUE(store->resize(64, 64));

    store->beginPaint(renderer);
    renderer.clear(kWhite);
    renderer.fillRect(kRed, 0, 0, 64, 1);
    renderer.flush();
    store->endPaint();

    beginTarget(64);
    target.end();
    const std::array<int, 4> viewport = [] {
        std::array<int, 4> v{};
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }();
    render::pushTransform();
    render::resetStats();
    store->present(renderer, 0, 0, 64);
    store->present(renderer, 0, 64, -1);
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
    EXPECT_TRUE(pixelNear(frame, 16, 2, kGreen));
    EXPECT_TRUE(pixelNear(frame, 15, 15, kRed));
    EXPECT_TRUE(pixelNear(frame, 15, 16, kWhite));
}

// Records, at releaseResources, whether its texture still existed in GL.
struct ProbeClient : wy::IRenderer::ResourceClient {
    void releaseResources() override {
        textureAliveAtRelease = glIsTexture(name) == GL_TRUE;
        ++released;
    }
    void invalidateResources() override {}
    std::uint32_t name = 0;
    bool textureAliveAtRelease = false;
    int released = 0;
};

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
    renderer.destroyTexture(handles[30]);
    renderer.destroyTexture(handles[3]);
    // The lowest free slot first.
    EXPECT_EQ(renderer.createTexture(1, 1, nullptr, false), 2 * kGeneration | 4);
    EXPECT_EQ(renderer.createTexture(1, 1, nullptr, false), 2 * kGeneration | 31);
    EXPECT_EQ(renderer.createTexture(1, 1, nullptr, false), kGeneration | 46);
}

} // namespace
