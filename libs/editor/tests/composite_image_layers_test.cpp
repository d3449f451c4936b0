// The reference images rendered into one raster over a drawing rectangle: the raster's size, the
// blending of the layers in list order, the visibility bits and the cap on the longer side.
#include "editor/document.h"

#include "document_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using editor::Document;

constexpr std::uint32_t kRed = 0xff0000ffu;
constexpr std::uint32_t kBlue = 0xffff0000u;

std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

struct Composite : testing::Test {
    docfix::Base base;
    std::unique_ptr<Document> doc = base.open();

    // Appends a shown layer of one colour at the back of the list (the top of the drawing order).
    void layer(int width, int height, std::uint32_t colour, core::Vec2 pos, float scale, float alpha) {
        editor::ImageLayer l;
        l.fname = std::to_string(doc->imageLayers.size());
        l.image = core::Image({width, height}, colour);
        l.pos = pos;
        l.scale = scale;
        l.alpha = alpha;
        doc->imageLayers.push_back(std::move(l));
        doc->layerMask |= std::uint64_t{1} << doc->imageLayers.size();
    }
    void expectAll(const core::Image& out, std::uint32_t colour) {
        for (std::size_t i = 0; i < out.pixels.size(); ++i) {
            SCOPED_TRACE("pixel " + std::to_string(i));
            ASSERT_EQ(out.pixels[i], colour);
        }
    }
};

TEST_F(Composite, OneLayerAtItsOwnResolution) {
    layer(4, 4, kRed, {0, 0}, 1, 1);
    core::Image out;
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {4, 4}));
    ASSERT_EQ(out.width, 4);
    ASSERT_EQ(out.height, 4);
    expectAll(out, kRed);

    doc->imageLayers[0].alpha = 0.5f;
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {4, 4}));
    expectAll(out, rgba(255, 0, 0, 128));
}

TEST_F(Composite, LaterLayersCoverEarlierOnesAndHiddenOnesAreLeftOut) {
    layer(4, 4, kRed, {0, 0}, 1, 1);
    layer(4, 4, kBlue, {0, 0}, 1, 0.5f);
    core::Image out;
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {4, 4}));
    expectAll(out, rgba(127, 0, 127, 255));

    doc->layerMask &= ~std::uint64_t{0b100}; // the blue one, at position 1
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {4, 4}));
    expectAll(out, kRed);
}

TEST_F(Composite, UncoveredPixelsStayTransparentAndNearestSamplesAreTaken) {
    // A 2 × 1 image of scale 2 at (2, 0): red then blue, each 2 units wide; the rectangle 8 × 2 units.
    core::Image picture({2, 1}, kRed);
    picture.setPixel(1, 0, kBlue);
    editor::ImageLayer l;
    l.image = picture;
    l.pos = {2, 0};
    l.scale = 2;
    doc->imageLayers.push_back(l);
    doc->layerMask = 0b11;
    core::Image out;
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {8, 2}));
    ASSERT_EQ(out.width, 4) << "one pixel per 2 units";
    ASSERT_EQ(out.height, 1);
    EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0u, kRed, kBlue, 0u}));

    EXPECT_FALSE(doc->compositeImageLayers(out, {100, 100}, {108, 102})) << "no layer under the rectangle";
    EXPECT_EQ(out.width, 4);
    EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>(4, 0u))) << "the raster, written by nothing";
}

TEST_F(Composite, TheSmallestShownScaleSetsTheResolutionAndTheLongerSideIsCapped) {
    layer(4, 4, kRed, {0, 0}, 1, 1);
    core::Image out;
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {4096, 2048}));
    EXPECT_EQ(out.width, 1024);
    EXPECT_EQ(out.height, 512);

    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {3000, 1}));
    EXPECT_EQ(out.width, 1024);
    EXPECT_EQ(out.height, 1) << "a side that becomes 0 is raised to 1";

    layer(2, 2, kBlue, {0, 0}, 0.5f, 1);
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {4, 2}));
    EXPECT_EQ(out.width, 8);
    EXPECT_EQ(out.height, 4);
    doc->layerMask &= ~std::uint64_t{0b100};
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {4, 2}));
    EXPECT_EQ(out.width, 4) << "a hidden layer's scale does not count";

    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {0.25f, 0.25f}));
    EXPECT_EQ(out.width, 1) << "less than a pixel is one pixel";
    EXPECT_EQ(out.height, 1);
}

TEST_F(Composite, NothingToDraw) {
    core::Image out({3, 3}, kBlue);
    const auto untouched = [&] { return out.width == 3 && out.pixels[0] == kBlue; };
    EXPECT_FALSE(doc->compositeImageLayers(out, {0, 0}, {4, 4})) << "no layers";
    EXPECT_TRUE(untouched());

    layer(4, 4, kRed, {0, 0}, 1, 1);
    EXPECT_FALSE(doc->compositeImageLayers(out, {4, 0}, {4, 4})) << "no width";
    EXPECT_FALSE(doc->compositeImageLayers(out, {0, 4}, {4, 0})) << "negative height";
    doc->layerMask = 1;
    EXPECT_FALSE(doc->compositeImageLayers(out, {0, 0}, {4, 4})) << "all hidden";
    EXPECT_TRUE(untouched());

    // A layer at position 15 is never drawn, whatever the mask says.
    doc->imageLayers.clear();
    doc->layerMask = 0;
    for (int i = 0; i < 16; ++i) layer(4, 4, kRed, {0, 0}, 1, 1);
    doc->layerMask = std::uint64_t{1} << 16;
    EXPECT_FALSE(doc->compositeImageLayers(out, {0, 0}, {4, 4}));
    EXPECT_TRUE(untouched());
}

// w / g as an int overflowed for a tiny scale; the sizes are now capped before any conversion.
TEST_F(Composite, ATinyScaleUnderAHugeRectangleStaysWithinTheCap) {
    layer(4, 4, kRed, {0, 0}, 1e-30f, 1);
    core::Image out;
    EXPECT_FALSE(doc->compositeImageLayers(out, {0, 0}, {1e6f, 5e5f})) << "the image covers almost nothing";
    EXPECT_EQ(out.width, 1024);
    EXPECT_EQ(out.height, 512);

    // 2.048e9 × 1.024e9 pixels before the cap, beyond an int; the image sits under the centre of the first
    // output pixel, (976.5625, 976.5625).
    doc->imageLayers[0].scale = 1.0f / 1024;
    doc->imageLayers[0].pos = {976.56f, 976.56f};
    ASSERT_TRUE(doc->compositeImageLayers(out, {0, 0}, {2e6f, 1e6f}));
    EXPECT_EQ(out.width, 1024);
    EXPECT_EQ(out.height, 512);
    EXPECT_EQ(out.pixels[0], kRed);
    EXPECT_EQ(out.pixels[1], 0u);
}

} // namespace
