// The icon atlas over a library that counts its rasterizations, drawing into a recording renderer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wyui/icon_atlas.h"
#include "wyui/icon_library.h"
#include "wyui_test/recording_renderer.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using wy::Color;
using wy::IconAtlas;
using wy::IconLibrary;
using wy::packColor;
using wy::test::RecordingRenderer;

class CountingLibrary : public IconLibrary {
public:
    struct Call {
        std::string name;
        int layer, w, h;
    };
    bool rasterizeLayer(const std::string& name, int layer, int w, int h, LayerBitmap& out) const override {
        calls.push_back({name, layer, w, h});
        return IconLibrary::rasterizeLayer(name, layer, w, h, out);
    }
    mutable std::vector<Call> calls;
};

constexpr Color kWhite{255, 255, 255, 255};

struct AtlasTest : testing::Test {
    void load(const std::string& text) { library.loadText(text, {24, 24}); }
    std::vector<wy::test::RendererCall> draws() const { return renderer.only("drawTexture"); }

    RecordingRenderer renderer; // outlives the atlas, whose page it holds
    CountingLibrary library;
    IconAtlas atlas{library};
};

TEST_F(AtlasTest, EachSizeIsRasterizedOnce) {
    load("icon a { layer: fill; shape: rect 0 0 24 24; layer: stroke 2; shape: rect 2 2 20 20; }");
    atlas.drawIcon(renderer, "a", {0, 0, 24, 24}, kWhite);
    EXPECT_EQ(library.calls.size(), 2u);
    atlas.drawIcon(renderer, "a", {40, 0, 32, 32}, kWhite);
    EXPECT_EQ(library.calls.size(), 4u);
    EXPECT_EQ(library.calls[3].w, 32);
    atlas.drawIcon(renderer, "a", {80, 10, 24, 24}, kWhite);
    EXPECT_EQ(library.calls.size(), 4u);
    // One page made with the first pack, one update for the second size, none for the cached one.
    EXPECT_THAT(renderer.ops(), ElementsAre("createTexture", "drawTexture", "drawTexture", "updateTexture",
                                            "drawTexture", "drawTexture", "drawTexture", "drawTexture"));
    const auto created = renderer.only("createTexture").at(0);
    EXPECT_EQ(created.width, IconAtlas::kPageSide);
    EXPECT_FALSE(created.linear);
    // The cached draw lands where the first did, moved by the rectangle.
    for (const int layer : {0, 1}) {
        EXPECT_FLOAT_EQ(draws()[4 + layer].x - draws()[layer].x, 80);
        EXPECT_FLOAT_EQ(draws()[4 + layer].y - draws()[layer].y, 10);
        EXPECT_FLOAT_EQ(draws()[4 + layer].s0, draws()[layer].s0);
    }
}

TEST_F(AtlasTest, LayersAreCentredAndPlacedByTheirOffsets) {
    load("icon wide { viewbox: 24 12; layer: fill; shape: rect 0 0 24 12; layer: stroke 2; shape: rect 0 0 "
         "24 12; }");
    atlas.drawIcon(renderer, "wide", {10, 20, 24, 24}, kWhite);
    ASSERT_EQ(draws().size(), 2u);
    const auto fill = draws()[0];
    EXPECT_FLOAT_EQ(fill.x, 10);
    EXPECT_FLOAT_EQ(fill.y, 20 + 6); // half the 12 pixels left free
    EXPECT_FLOAT_EQ(fill.width, 24);
    EXPECT_FLOAT_EQ(fill.height, 12);
    const auto stroke = draws()[1];
    EXPECT_FLOAT_EQ(stroke.x, 9);
    EXPECT_FLOAT_EQ(stroke.y, 25);
    EXPECT_FLOAT_EQ(stroke.width, 26);
    // The page holds the coverage in its alpha, under white, where the texture coordinates say.
    const std::vector<std::uint8_t>& page = atlas.page();
    const auto texel = [&](float u, float v, int dx, int dy) {
        const std::size_t x = std::size_t(u * IconAtlas::kPageSide) + std::size_t(dx);
        const std::size_t y = std::size_t(v * IconAtlas::kPageSide) + std::size_t(dy);
        return &page.at((y * IconAtlas::kPageSide + x) * 4);
    };
    EXPECT_EQ(texel(fill.s0, fill.t0, 0, 0)[3], 255);
    EXPECT_EQ(texel(fill.s0, fill.t0, 0, 0)[0], 255);
    EXPECT_FLOAT_EQ((fill.s1 - fill.s0) * IconAtlas::kPageSide, 24);
    EXPECT_EQ(texel(stroke.s0, stroke.t0, 13, 6)[3], 0); // the stroke's hollow middle
    // Half a pixel of centring stays a float.
    atlas.drawIcon(renderer, "wide", {0, 0, 24, 25}, kWhite);
    EXPECT_FLOAT_EQ(draws()[2].y, 6.5f);
}

TEST_F(AtlasTest, ColoursComeFromTheLibrary) {
    load("icon two { layer: fill #fff opacity 0.5 stroke 1 currentColor; shape: rect 2 2 20 20; }");
    const Color fill{10, 20, 30, 255}, stroke{40, 50, 60, 255};
    atlas.drawIcon(renderer, "two", {0, 0, 24, 24}, fill, stroke);
    atlas.drawIcon(renderer, "two", {0, 0, 24, 24}, fill);
    ASSERT_EQ(draws().size(), 4u);
    EXPECT_EQ(draws()[0].color, packColor({255, 255, 255, 128}));
    EXPECT_EQ(draws()[1].color, packColor(stroke));
    EXPECT_EQ(draws()[3].color, packColor(fill));
}

TEST_F(AtlasTest, EmptyRectanglesAndUnknownNamesDrawAndNumberNothing) {
    load("icon a { layer: fill; shape: rect 0 0 24 24; } icon b { layer: stroke; shape: rect 0 0 4 4; }"
         " icon c { }");
    atlas.drawIcon(renderer, "a", {0, 0, 0, 24}, kWhite);
    atlas.drawIcon(renderer, "a", {0, 0, 24, -1}, kWhite);
    atlas.drawIcon(renderer, "missing", {0, 0, 24, 24}, kWhite);
    EXPECT_THAT(renderer.calls, IsEmpty());
    EXPECT_THAT(library.calls, IsEmpty());
    // Numbers in the order of first draw, also for an icon whose layers fail, or that has none.
    atlas.drawIcon(renderer, "b", {0, 0, 24, 24}, kWhite);
    atlas.drawIcon(renderer, "c", {0, 0, 24, 24}, kWhite);
    atlas.drawIcon(renderer, "a", {0, 0, 24, 24}, kWhite);
    EXPECT_EQ(atlas.idOf("b"), 1);
    EXPECT_EQ(atlas.idOf("c"), 2);
    EXPECT_EQ(atlas.idOf("a"), 3);
    EXPECT_EQ(atlas.idOf("later"), 4);
    EXPECT_TRUE(atlas.layerEntry("b", 1, 0, 24, 24).notInAtlas);
    // The failing layer was not asked again: it is cached as nothing to draw.
    atlas.drawIcon(renderer, "b", {0, 0, 24, 24}, kWhite);
    EXPECT_EQ(library.calls.size(), 2u);
    EXPECT_EQ(draws().size(), 1u);
}

TEST_F(AtlasTest, AFullPageKeepsWhatItHolds) {
    load("icon a { layer: fill; shape: rect 0 0 24 24; }");
    atlas.drawIcon(renderer, "a", {0, 0, 24, 24}, kWhite);
    // Shelves of 500: two on the first after the 24, two on the second, and no room for a third.
    for (int side : {500, 501, 502}) atlas.drawIcon(renderer, "a", {0, 0, side, side}, kWhite);
    const std::size_t before = draws().size();
    EXPECT_EQ(before, 4u);
    atlas.drawIcon(renderer, "a", {0, 0, 503, 503}, kWhite);
    EXPECT_EQ(draws().size(), before);
    EXPECT_TRUE(atlas.layerEntry("a", 1, 0, 503, 503).notInAtlas);
    atlas.drawIcon(renderer, "a", {0, 0, 24, 24}, kWhite);
    atlas.drawIcon(renderer, "a", {0, 0, 501, 501}, kWhite);
    EXPECT_EQ(draws().size(), before + 2);
    // A bitmap wider than the page never lands on it.
    atlas.drawIcon(renderer, "a", {0, 0, 2000, 2000}, kWhite);
    EXPECT_EQ(draws().size(), before + 2);
}

TEST_F(AtlasTest, KeysCompareTheirSizesApart) {
    // 65537 packs like 1: the packed size is for the hash only.
    const IconAtlas::LayerKey narrow(1, 2, 3, 4), wide(1 + 65536, 2, 3, 4);
    EXPECT_EQ(narrow.packedSize, wide.packedSize);
    EXPECT_FALSE(narrow == wide);
    EXPECT_FALSE(narrow == IconAtlas::LayerKey(1, 2, 3, 5));
    EXPECT_EQ(narrow.packedSize, (1 << 16) | 2);
    EXPECT_EQ(IconAtlas::LayerKey(40000, 7, 0, 0).packedSize, static_cast<int>(40000u << 16 | 7u));
    // The hash mixes the three fields as written: equal keys agree.
    EXPECT_EQ(IconAtlas::LayerKeyHash{}(narrow), IconAtlas::LayerKeyHash{}(IconAtlas::LayerKey(1, 2, 3, 4)));
    const std::uint64_t h0 = std::uint64_t(std::int64_t((1 << 16) | 2)) * 1000003u;
    std::uint64_t h = h0;
    h ^= 3u * 9176u + 0x9E3779B9u + (h << 6) + (h >> 2);
    h ^= 4u + 0x9E3779B9u + (h << 6) + (h >> 2);
    EXPECT_EQ(IconAtlas::LayerKeyHash{}(narrow), h);
}

TEST_F(AtlasTest, TheRendererGoingAwayOrLosingItsTexturesIsFollowed) {
    load("icon a { layer: fill; shape: rect 0 0 24 24; }");
    atlas.drawIcon(renderer, "a", {0, 0, 24, 24}, kWhite);
    const auto first = renderer.only("createTexture").back().texture;
    atlas.invalidateResources();
    atlas.drawIcon(renderer, "a", {0, 0, 24, 24}, kWhite);
    EXPECT_EQ(renderer.only("createTexture").size(), 2u);
    EXPECT_NE(renderer.only("createTexture").back().texture, first);
    EXPECT_EQ(draws().back().texture, renderer.only("createTexture").back().texture);
    {
        RecordingRenderer shortLived;
        atlas.drawIcon(shortLived, "a", {0, 0, 24, 24}, kWhite);
        EXPECT_THAT(renderer.resourceClients(), IsEmpty());
    }
    // The dead renderer released the atlas: nothing is destroyed on it, and the next draw starts afresh.
    atlas.drawIcon(renderer, "a", {0, 0, 24, 24}, kWhite);
    EXPECT_EQ(renderer.only("createTexture").size(), 3u);
    EXPECT_THAT(renderer.resourceClients(), ElementsAre(&atlas));
}

} // namespace
