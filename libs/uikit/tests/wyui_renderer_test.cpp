// The toolkit renderer's geometry without GL: what each fill and outline puts into the GL 2D
// renderer's batch.
#include "uikit/wyui_renderer.h"

#include "platform/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBlack = 0xff000000u;
constexpr std::uint32_t kWhite = 0xffffffffu;

// Before initRenderer a flush discards the batch, so each case starts empty.
class WyuiGeometry : public ::testing::Test {
protected:
    void SetUp() override { render::flush(); }
    void TearDown() override { render::flush(); }
    static std::vector<render::Vertex> batch() { return render::probe::openBatch().vertices; }
    uikit::WyuiRenderer renderer;
};

TEST_F(WyuiGeometry, RoundedRectAndCircleVertexCounts) {
    const struct {
        const char* shape;
        float size;
        std::size_t vertices;
    } cases[] = {
        {"rounded", 1, 30},    // 2 steps per corner: 12 outline points, 10 fan triangles
        {"rounded", 0, 30},    // radius 0: still 2 steps, collapsed onto the corners
        {"rounded", 100, 198}, // 16 steps: 68 points
        {"rounded", 10, 78},   // ceil(6) = 6 steps: 28 points
        {"circle", 3, 18},     // 8 segments
        {"circle", 5, 30},     // 12
        {"circle", 30, 186},   // 64
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.size));
        render::flush();
        if (std::string(c.shape) == "rounded")
            renderer.fillRoundedRect(kWhite, 10, 10, 300, 300, c.size);
        else
            renderer.fillCircle(kWhite, 50, 50, c.size);
        EXPECT_EQ(batch().size(), c.vertices);
    }
}

TEST_F(WyuiGeometry, LargeRadiusMakesHalfCircleEnds) {
    renderer.fillRoundedRect(kWhite, 0, 0, 100, 20, 50); // radius clamped to 10
    const std::vector<render::Vertex> v = batch();
    ASSERT_FALSE(v.empty());
    for (const render::Vertex& p : v) {
        EXPECT_GE(p.x, -1e-3f);
        EXPECT_LE(p.x, 100 + 1e-3f);
        EXPECT_GE(p.y, -1e-3f);
        EXPECT_LE(p.y, 20 + 1e-3f);
        // Every point lies on the stadium: within 10 of the segment (10,10)-(90,10).
        const float cx = std::clamp(p.x, 10.0f, 90.0f);
        EXPECT_LE(std::hypot(p.x - cx, p.y - 10), 10 + 1e-3f);
    }
}

TEST_F(WyuiGeometry, DegenerateShapesDrawNothing) {
    const float triangle[] = {0, 0, 10, 0, 5, 5};
    renderer.fillRect(kWhite, 0, 0, 0, 10);
    renderer.fillRect(kWhite, 0, 0, 10, -1);
    renderer.fillRoundedRect(kWhite, 0, 0, -1, 10, 2);
    renderer.fillRoundedRectGradient(kBlack, kWhite, 0, 0, 0, 10, 0, 2);
    renderer.strokeRoundedRect(kWhite, 0, 0, 10, 10, 2, 0);
    renderer.fillCircle(kWhite, 5, 5, 0);
    renderer.strokeCircle(kWhite, 5, 5, 4, 0);
    renderer.strokeCircle(kWhite, 5, 5, -1, 2);
    renderer.fillPolygon(triangle, 2, kWhite);
    renderer.fillPolygon(nullptr, 3, kWhite);
    EXPECT_TRUE(batch().empty());
    renderer.fillPolygon(triangle, 3, kWhite);
    EXPECT_EQ(batch().size(), 3u);
}

TEST_F(WyuiGeometry, StrokesAreRingsOfQuads) {
    renderer.strokeRoundedRect(kWhite, 0, 0, 40, 40, 5, 2); // 3 steps: 16 points per outline
    EXPECT_EQ(batch().size(), 16u * 6);
    render::flush();
    // Thicker than half the size: the inner outline degenerates but the ring is still drawn.
    renderer.strokeRoundedRect(kWhite, 0, 0, 10, 10, 1, 8);
    EXPECT_EQ(batch().size(), 12u * 6);
    render::flush();
    renderer.strokeCircle(kWhite, 0, 0, 30, 2);
    EXPECT_EQ(batch().size(), 64u * 6);
}

TEST_F(WyuiGeometry, GradientColoursPerVertex) {
    renderer.fillRoundedRectGradient(kBlack, kWhite, 0, 0, 0, 10, 10, 0);
    const std::vector<render::Vertex> v = batch();
    ASSERT_EQ(v.size(), 3u * 12); // one triangle per outline edge
    const auto grey = [](const render::Vertex& p) { return p.color & 0xffu; };
    for (std::size_t i = 0; i < v.size(); i += 3) {
        EXPECT_EQ(grey(v[i]), 128u); // the centre: (0 + 255 × 0.5 + 0.5)
        EXPECT_EQ(v[i].color >> 24, 255u);
        for (std::size_t k = 1; k < 3; ++k) {
            if (v[i + k].y == 0) {
                EXPECT_EQ(grey(v[i + k]), 0u);
            }
            if (v[i + k].y == 10) {
                EXPECT_EQ(grey(v[i + k]), 255u);
            }
        }
    }
    // Left to right: the outline's left edge is black, the right edge white.
    render::flush();
    renderer.fillRoundedRectGradient(kBlack, kWhite, 1, 0, 0, 10, 10, 0);
    for (const render::Vertex& p : batch()) {
        if (p.x == 0) {
            EXPECT_EQ(grey(p), 0u);
        }
        if (p.x == 10) {
            EXPECT_EQ(grey(p), 255u);
        }
    }
}

TEST_F(WyuiGeometry, InterfaceGradientDefaultFillsTheMean) {
    renderer.wy::IRenderer::fillRoundedRectGradient(kBlack, kWhite, 0, 0, 0, 10, 10, 3);
    const std::vector<render::Vertex> v = batch();
    ASSERT_FALSE(v.empty());
    for (const render::Vertex& p : v) EXPECT_EQ(p.color, 0xff7f7f7fu);
}

TEST_F(WyuiGeometry, TexturesNeedGl) {
    // Without a GL context no texture can be made, and handle 0 draws nothing.
    EXPECT_EQ(renderer.createTexture(4, 4, nullptr, false), 0u);
    renderer.drawTexture(0, kWhite, 0, 0, 10, 10, 0, 0, 1, 1);
    renderer.drawImage(std::uint64_t{1} << 32 | 1, kWhite, 0, 0, 10, 10, 0, 0, 1, 1);
    renderer.updateTexture(std::uint64_t{1} << 32 | 1, 0, 0, 1, 1, nullptr);
    renderer.destroyTexture(std::uint64_t{1} << 32 | 1);
    EXPECT_TRUE(batch().empty());
    EXPECT_EQ(renderer.texture(0), nullptr);
}

TEST_F(WyuiGeometry, BackingStoreWithoutGlHasNoSurface) {
    std::unique_ptr<wy::IBackingStore> store = renderer.createBackingStore();
    EXPECT_FALSE(store->resize(64, 64));
    store->beginPaint(renderer);
    store->endPaint();
    store->present(renderer, 0, 64, 64);
    EXPECT_TRUE(batch().empty());
}

struct CountingClient : wy::IRenderer::ResourceClient {
    void releaseResources() override { ++released; }
    void invalidateResources() override { ++invalidated; }
    int released = 0;
    int invalidated = 0;
};

TEST_F(WyuiGeometry, ClientsAreListedOnceAndReleasedOnce) {
    CountingClient a, b;
    {
        uikit::WyuiRenderer dying;
        dying.addResourceClient(&a);
        dying.addResourceClient(&b);
        dying.addResourceClient(&a);
        EXPECT_EQ(dying.resourceClients().size(), 2u);
        dying.removeResourceClient(&b);
        EXPECT_EQ(dying.resourceClients(), std::vector<wy::IRenderer::ResourceClient*>{&a});
    }
    EXPECT_EQ(a.released, 1);
    EXPECT_EQ(b.released, 0);
    EXPECT_EQ(a.invalidated, 0);
}

} // namespace
