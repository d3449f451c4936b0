// The styled-box cache: box and shadow images pixel by pixel, the keys that share them, the direct
// gradient path, where shadows land, the size caps and the life of the textures on the renderer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "quad_renderer.h"
#include "wyui/style_box_cache.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::StateStyle;
using ui::StyleBoxCache;

// Opaque, and different in each channel, so a swapped channel or a border painted where the fill
// belongs changes the compared pixel.
constexpr Color kFill{30, 60, 90, 255};
constexpr Color kBorder{200, 100, 50, 255};
// Zero in the colour too: a comparison with it also fails for a pixel that is invisible but still
// carries a colour.
constexpr Color kClear{0, 0, 0, 0};

// Lengths are in unscaled units; the cache multiplies them by its scale, so a border of 1 at scale
// 2 is 2 pixels wide. Both backgrounds are equal, and fields not set here keep their StateStyle
// defaults.
StateStyle boxStyle(std::int32_t border, std::int32_t radius) {
    StateStyle s;
    s.background = s.background2 = kFill;
    s.borderColor = kBorder;
    s.borderWidth = border;
    s.radiusTopLeft = s.radiusTopRight = s.radiusBottomRight = s.radiusBottomLeft = radius;
    return s;
}

// The texture's size and pixels as created.
struct Image {
    int width = 0, height = 0;
    // Borrowed from the renderer's createdPixels, so an Image must not outlive the renderer. It
    // stays null in the empty image that a failed lookup returns, and at() needs it set.
    const std::vector<std::uint8_t>* pixels = nullptr;
    Color at(int x, int y) const {
        // Rows are packed without padding, four bytes per pixel in the order r, g, b, a. In a
        // 20-pixel-wide image, (10, 1) starts at byte (1 × 20 + 10) × 4 = 120. There is no range
        // check: x and y must lie inside the image.
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
        return {(*pixels)[i], (*pixels)[i + 1], (*pixels)[i + 2], (*pixels)[i + 3]};
    }
};

// The size comes from the recorded createTexture call and the bytes from createdPixels, both found
// by the texture handle. An unknown handle fails the test without stopping it.
Image imageOf(const QuadRenderer& renderer, TextureHandle texture) {
    for (const RendererCall& c : renderer.only("createTexture"))
        if (c.texture == texture) return {int(c.width), int(c.height), &renderer.createdPixels.at(texture)};
    ADD_FAILURE() << "no texture " << texture;
    return {};
}

// The box drawn by the cache's nine-patch: the smallest rectangle holding its quads.
struct Extent {
    float x0, y0, x1, y1;
};
Extent extentOf(const std::vector<QuadRenderer::Quad>& quads) {
    // Starts inside out, so the first quad replaces all four limits. With no quads it stays that
    // way and its width is negative, which no expected size matches.
    Extent e{1e9f, 1e9f, -1e9f, -1e9f};
    for (const QuadRenderer::Quad& q : quads) {
        e.x0 = std::min(e.x0, q.x);
        e.y0 = std::min(e.y0, q.y);
        e.x1 = std::max(e.x1, q.x + q.w);
        e.y1 = std::max(e.y1, q.y + q.h);
    }
    return e;
}

// The style's radius 4 and border 1 become 8 and 2 pixels. The image side is 2 × 8 + 4 = 20,
// whatever the size of the box, and each inset is 8 + 1 = 9, which leaves two middle pixels to
// stretch.
TEST(StyleBoxCache, ABoxAtScaleTwoIsATwentyPixelImageOfItsCorners) {
    QuadRenderer renderer;
    StyleBoxCache cache(2.0f);
    cache.drawBox(renderer, boxStyle(1, 4), 0, 0, 100, 30);
    ASSERT_EQ(renderer.only("createTexture").size(), 1u);
    ASSERT_EQ(cache.boxes.size(), 1u);
    const ui::CachedPatch& entry = cache.boxes.begin()->second;
    const Image image = imageOf(renderer, entry.texture);
    EXPECT_EQ(std::make_pair(image.width, image.height), std::make_pair(20, 20));
    EXPECT_FALSE(renderer.linearFiltering.at(entry.texture));
    const NinePatch& p = entry.patch;
    EXPECT_EQ(
        std::make_tuple(p.texture, p.textureWidth, p.textureHeight, p.srcX, p.srcY, p.srcWidth, p.srcHeight),
        std::make_tuple(entry.texture, 20, 20, 0, 0, 20, 20));
    EXPECT_EQ(std::make_tuple(p.left, p.top, p.right, p.bottom), std::make_tuple(9, 9, 9, 9));

    EXPECT_EQ(image.at(0, 0), kClear); // outside the rounded corner
    EXPECT_EQ(image.at(0, 10), kBorder);
    EXPECT_EQ(image.at(1, 10), kBorder);
    EXPECT_EQ(image.at(2, 10), kFill);
    EXPECT_EQ(image.at(10, 10), kFill);
    EXPECT_EQ(image.at(10, 1), kBorder);
    EXPECT_EQ(image.at(19, 19), kClear);
    // The pixel's centre (3.5, 1.5) lies about 7.9 from the corner's centre (8, 8), just within
    // the radius of 8, so the outline cuts through the pixel.
    const Color edge = image.at(3, 1); // on the curve: partly covered, border colour
    EXPECT_GT(edge.a, 0);
    EXPECT_LT(edge.a, 255);

    // Drawn as nine pieces in opaque white: 9-pixel corners, stretched edges.
    ASSERT_EQ(renderer.quads.size(), 9u);
    for (const QuadRenderer::Quad& q : renderer.quads) EXPECT_EQ(q.tint, 0xffffffffu);
    EXPECT_EQ(std::make_tuple(renderer.quads[0].w, renderer.quads[0].h), std::make_tuple(9.f, 9.f));
    // Quad 4 is the middle piece: 100 - 9 - 9 = 82 wide and 30 - 9 - 9 = 12 high. The box
    // rectangle is not scaled, only the style's lengths are.
    EXPECT_EQ(std::make_tuple(renderer.quads[4].x, renderer.quads[4].w), std::make_tuple(9.f, 82.f));
    EXPECT_EQ(std::make_tuple(renderer.quads[4].y, renderer.quads[4].h), std::make_tuple(9.f, 12.f));
}

// The largest corner sizes the image, 2 × 8 + 4 = 20, and each corner is then cut by its own
// radius. The two corners left at 0 stay square and filled right to the edge.
TEST(StyleBoxCache, RadiiAreTakenPerCorner) {
    StateStyle s = boxStyle(0, 0);
    s.radiusTopLeft = 8;
    s.radiusBottomRight = 3;
    QuadRenderer renderer;
    StyleBoxCache cache;
    cache.drawBox(renderer, s, 0, 0, 50, 50);
    const Image image = imageOf(renderer, cache.boxes.begin()->second.texture);
    ASSERT_EQ(image.width, 20);
    EXPECT_EQ(image.at(0, 0), kClear);
    EXPECT_EQ(image.at(19, 0), kFill);
    EXPECT_EQ(image.at(0, 19), kFill);
    EXPECT_EQ(image.at(19, 19).a, 0);
    // Just inside the bottom-right curve, whose centre is (17, 17) with radius 3. Had the top-left
    // radius of 8 been used here, its centre would be (12, 12) and this pixel would still be close
    // to the curve; the corner pixel above is the one 3 already cuts off.
    EXPECT_EQ(image.at(17, 17), kFill);
}

TEST(StyleBoxCache, KeysShareImagesUnlessTheBoxLimitsTheRadiusOrTheGradientHeightDiffers) {
    QuadRenderer renderer;
    StyleBoxCache cache;
    const StateStyle round = boxStyle(1, 10);
    // Half the shorter side limits the radius: 6 / 2 = 3 cuts 10 down to 3, while 100 / 2 = 50
    // leaves it alone. The two boxes therefore need different corner images.
    cache.drawBox(renderer, round, 0, 0, 6, 6);
    cache.drawBox(renderer, round, 0, 0, 100, 100);
    ASSERT_EQ(cache.boxes.size(), 2u);
    EXPECT_NE(cache.boxKey(round, 6, 3), cache.boxKey(round, 100, 50));
    EXPECT_EQ(cache.boxKey(round, 6, 3).radiusTopLeft, 3u);
    EXPECT_EQ(cache.boxKey(round, 6, 0).radiusTopLeft, 10u); // 0: no limit
    const auto calls = renderer.only("createTexture");
    EXPECT_EQ(calls[0].width, 10.f); // radius 3: 2 × 3 + 4
    EXPECT_EQ(calls[1].width, 24.f);

    // Sizes that do not limit the radius share one texture.
    cache.drawBox(renderer, round, 5, 5, 120, 40);
    // Half of 30 is 15, still above the radius of 10. The fill is solid, so the differing heights
    // do not enter the key either.
    cache.drawBox(renderer, round, 5, 5, 30, 90);
    EXPECT_EQ(cache.boxes.size(), 2u);

    // A vertical gradient covers the whole height: one image per height.
    StateStyle gradient = boxStyle(0, 4);
    gradient.gradient = true;
    gradient.background = {0, 0, 0, 255};
    gradient.background2 = {200, 100, 29, 255};
    cache.drawBox(renderer, gradient, 0, 0, 50, 30);
    // A height of 30.4 rounds to 30 and the width is not part of the key, so this shares the image
    // of the draw before. Only heights 30 and 40 add entries, making 2 + 2 = 4.
    cache.drawBox(renderer, gradient, 0, 0, 80, 30.4f);
    cache.drawBox(renderer, gradient, 0, 0, 50, 40);
    EXPECT_EQ(cache.boxes.size(), 4u);
    const ui::CachedPatch& tall = cache.boxes.at(cache.boxKey(gradient, 30, 15));
    const Image image = imageOf(renderer, tall.texture);
    EXPECT_EQ(std::make_pair(image.width, image.height), std::make_pair(12, 30));
    // The insets meet, 15 + 15 = 30, so no row is left to stretch and each gradient row lands on
    // one row of the box.
    EXPECT_EQ(std::make_pair(tall.patch.top, tall.patch.bottom), std::make_pair(15, 15));
    EXPECT_EQ(image.at(6, 0), (Color{0, 0, 0, 255}));
    EXPECT_EQ(image.at(6, 15), (Color{103, 51, 15, 255})); // 200 × 15 / 29 = 103.4, fraction dropped
    // The divisor is the height less one, so the last row reaches the second colour exactly. Blue
    // runs from 0 to 29 and so equals the row number.
    EXPECT_EQ(image.at(6, 29), (Color{200, 100, 29, 255}));
}

TEST(StyleBoxCache, BorderStylesAndTransparentFills) {
    QuadRenderer renderer;
    StyleBoxCache cache;
    // Clearing first leaves the new image as the only entry, which is what makes begin() the right
    // one. Read each result before the next call, whose draw destroys the previous texture.
    const auto imageFor = [&](const StateStyle& s) {
        cache.clear();
        cache.drawBox(renderer, s, 0, 0, 50, 50);
        return imageOf(renderer, cache.boxes.begin()->second.texture);
    };

    StateStyle none = boxStyle(3, 0);
    none.borderStyle = ui::BorderStyle::None;
    Image image = imageFor(none);
    // The width of 3 still sizes the image, 2 × 3 + 4 = 10, even though style None paints no
    // border.
    ASSERT_EQ(image.width, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image.at(x, y), kFill) << x << "," << y;

    // Top and left are lightened by 40 and bottom and right darkened by 40: 100 becomes 140 and
    // 60. The image is 2 × 2 + 4 = 8 wide, so index 7 is its last row and column.
    StateStyle outset = boxStyle(2, 0);
    outset.borderColor = {100, 100, 100, 255};
    outset.borderStyle = ui::BorderStyle::Outset;
    image = imageFor(outset);
    EXPECT_EQ(image.at(4, 0), (Color{140, 140, 140, 255}));
    EXPECT_EQ(image.at(0, 3), (Color{140, 140, 140, 255}));
    EXPECT_EQ(image.at(4, 7), (Color{60, 60, 60, 255}));
    EXPECT_EQ(image.at(7, 4), (Color{60, 60, 60, 255}));
    // The light and dark sides meet across this corner: (6 × 140 + 10 × 60) / 16 = 90.
    EXPECT_EQ(image.at(7, 0), (Color{90, 90, 90, 255})); // 6 of 16 samples on the top-left side
    outset.borderStyle = ui::BorderStyle::Inset;
    image = imageFor(outset);
    EXPECT_EQ(image.at(4, 0), (Color{60, 60, 60, 255}));
    EXPECT_EQ(image.at(4, 7), (Color{140, 140, 140, 255}));

    StateStyle clear = boxStyle(1, 0);
    clear.background = clear.background2 = {10, 20, 30, 0};
    image = imageFor(clear);
    // The fill's 10, 20, 30 is dropped along with its alpha; a fully transparent fill is stored as
    // zeros.
    EXPECT_EQ(image.at(4, 4), kClear);
    EXPECT_EQ(image.at(0, 4), kBorder);

    // A half-transparent border over a transparent fill keeps its colour and alpha.
    clear.borderColor = {200, 100, 50, 128};
    image = imageFor(clear);
    EXPECT_EQ(image.at(0, 4), (Color{200, 100, 50, 128}));
}

TEST(StyleBoxCache, HorizontalAndDiagonalGradientsAreFilledDirectly) {
    StateStyle s = boxStyle(2, 0);
    s.radiusTopLeft = 2;
    s.radiusTopRight = 9;
    s.gradient = true;
    s.gradientDirection = ui::GradientDirection::Diagonal;
    s.background2 = {1, 2, 3, 255};
    QuadRenderer renderer;
    StyleBoxCache cache(1.5f);
    // One radius serves all four corners here, the largest, so 9 wins over 2. The fill must come
    // before the stroke, or it would cover the border.
    cache.drawBox(renderer, s, 3, 4, 40, 12);
    EXPECT_THAT(renderer.ops(), ElementsAre("fillRoundedRectGradient", "strokeRoundedRect"));
    ASSERT_EQ(renderer.gradients.size(), 1u);
    const QuadRenderer::Gradient& g = renderer.gradients[0];
    EXPECT_EQ(
        std::make_tuple(g.from, g.to, g.direction),
        std::make_tuple(packColor(kFill), packColor({1, 2, 3, 255}), int(ui::GradientDirection::Diagonal)));
    EXPECT_EQ(std::make_tuple(g.x, g.y, g.w, g.h), std::make_tuple(3.f, 4.f, 40.f, 12.f));
    EXPECT_EQ(g.radius, 6.f); // 9 × 1.5 = 14 limited to half of 12
    EXPECT_EQ(renderer.only("strokeRoundedRect")[0].color, packColor(kBorder));
    EXPECT_EQ(renderer.strokeRadius, 6.f);
    EXPECT_EQ(renderer.strokeThickness, 3.f);
    // The direct path leaves no image behind, so nothing has to be retired for it later.
    EXPECT_TRUE(cache.boxes.empty());

    renderer.calls.clear();
    s.borderStyle = ui::BorderStyle::None;
    s.gradientDirection = ui::GradientDirection::Horizontal;
    // Only the call list was emptied, not the recorded gradients, hence back() below. Half of this
    // box is 0.5, which must give a radius of 0; it must not turn into the "no limit" that 0 means
    // to boxKey.
    cache.drawBox(renderer, s, 0, 0, 1, 1);
    EXPECT_THAT(renderer.ops(), ElementsAre("fillRoundedRectGradient"));
    EXPECT_EQ(renderer.gradients.back().radius, 0.f); // a box too small for any radius
}

// An outer shadow grows the box by its blur on each side and then moves it; an inner shadow keeps
// the size and only moves. Offsets 2 and -1 scale to 3 and -1.5, so the outer one starts at (98.5,
// 44).
TEST(StyleBoxCache, ShadowsLandAroundAndInsideTheBox) {
    StateStyle s = boxStyle(1, 0);
    s.boxShadow = {true, 2, -1, 3, {10, 20, 30, 200}};
    s.innerShadow = {true, 4, 6, 3, {10, 20, 30, 200}};
    QuadRenderer renderer;
    StyleBoxCache cache(1.5f);
    cache.drawBoxShadow(renderer, s, 100, 50, 40, 20);
    // b = 3 × 1.5 = 4.5, not rounded; the offsets are scaled.
    Extent e = extentOf(renderer.quads);
    EXPECT_FLOAT_EQ(e.x0, 100 - 4.5f + 3);
    EXPECT_FLOAT_EQ(e.y0, 50 - 4.5f - 1.5f);
    EXPECT_FLOAT_EQ(e.x1 - e.x0, 40 + 9);
    EXPECT_FLOAT_EQ(e.y1 - e.y0, 20 + 9);
    ASSERT_EQ(cache.boxShadows.size(), 1u);
    const ui::CachedPatch& outer = cache.boxShadows.begin()->second;
    // Box images are not filtered linearly, but shadows are: they can start between pixels, and
    // here an image made for a blur of 5 is drawn with 4.5.
    EXPECT_TRUE(renderer.linearFiltering.at(outer.texture));
    Image image = imageOf(renderer, outer.texture);
    // B = round(4.5) = 5: a 14-pixel image with insets 6.
    EXPECT_EQ(std::make_pair(image.width, image.height), std::make_pair(14, 14));
    EXPECT_EQ(outer.patch.left, 6);
    EXPECT_EQ(image.at(7, 7), (Color{10, 20, 30, 200}));
    // Unlike in box images, the colour stays where alpha is 0. Linear filtering mixes neighbouring
    // pixels, and zeros here would darken the fading edge.
    EXPECT_EQ(image.at(0, 0), (Color{10, 20, 30, 0}));
    EXPECT_GT(image.at(3, 7).a, 0); // fading between the shape and the image edge
    EXPECT_LT(image.at(3, 7).a, 200);

    // Quads pile up over draws; without this the extent would also take in the outer shadow.
    renderer.quads.clear();
    cache.drawInnerShadow(renderer, s, 100, 50, 40, 20);
    e = extentOf(renderer.quads);
    // Offsets 4 and 6 scale to 6 and 9, giving 100 + 6 here and 50 + 9 below.
    EXPECT_FLOAT_EQ(e.x0, 106);
    EXPECT_FLOAT_EQ(e.y0, 59);
    EXPECT_FLOAT_EQ(e.x1 - e.x0, 40);
    EXPECT_FLOAT_EQ(e.y1 - e.y0, 20);
    image = imageOf(renderer, cache.innerShadows.begin()->second.texture);
    EXPECT_EQ(image.width, 14);
    EXPECT_EQ(image.at(7, 7).a, 0); // deeper than the blur
    EXPECT_GT(image.at(0, 7).a, 150);

    // Nothing for a blur of 0, a disabled shadow or an invisible colour.
    renderer.calls.clear();
    for (const ui::ShadowSpec& none :
         {ui::ShadowSpec{true, 1, 1, 0, {0, 0, 0, 255}}, ui::ShadowSpec{false, 1, 1, 4, {0, 0, 0, 255}},
          ui::ShadowSpec{true, 1, 1, 4, {0, 0, 0, 0}}}) {
        s.boxShadow = s.innerShadow = none;
        cache.drawBoxShadow(renderer, s, 0, 0, 10, 10);
        cache.drawInnerShadow(renderer, s, 0, 0, 10, 10);
    }
    // The calls include texture creation, so a shadow that cannot be seen must not cost an image
    // either.
    EXPECT_THAT(renderer.calls, IsEmpty());
}

// The caps apply after scaling: 1000 × 2 = 2000 pixels is cut to 512 for borders and radii and to
// 256 for blurs. The limit of 0 passed to boxKey keeps the box itself from limiting the radius
// first.
TEST(StyleBoxCache, SizesAreCappedInPixels) {
    QuadRenderer renderer;
    StyleBoxCache cache(2.0f);
    StateStyle s = boxStyle(1000, 1000);
    const ui::StyleBoxKey key = cache.boxKey(s, 0, 0);
    EXPECT_EQ(key.borderWidth, 512u);
    EXPECT_EQ(key.radiusTopLeft, 512u);
    s.boxShadow = {true, 0, 0, 1000, {0, 0, 0, 255}};
    // Square corners, so that the blur alone decides the image size checked below.
    s.radiusTopLeft = s.radiusTopRight = s.radiusBottomRight = s.radiusBottomLeft = 0;
    EXPECT_EQ(cache.shadowKey(s.boxShadow, s).blur, 256u);

    cache.drawBoxShadow(renderer, s, 0, 0, 100, 100);
    const Image image = imageOf(renderer, cache.boxShadows.begin()->second.texture);
    EXPECT_EQ(image.width, 516); // 2 × 256 + 4, not 4004
    const Extent e = extentOf(renderer.quads);
    // The drawn rectangle grows by the capped blur as well, 0 - 256 and 100 + 256, so it agrees
    // with the image.
    EXPECT_FLOAT_EQ(e.x0, -256);
    EXPECT_FLOAT_EQ(e.x1, 356);
}

TEST(StyleBoxCache, RetiredTexturesAreDestroyedAtTheNextDraw) {
    QuadRenderer renderer;
    StyleBoxCache cache;
    StateStyle s = boxStyle(1, 2);
    s.boxShadow = {true, 0, 0, 2, {0, 0, 0, 255}};
    // The same values as the outer shadow, yet each kind has its own map and its own image, so one
    // round makes three textures.
    s.innerShadow = s.boxShadow;
    const auto drawAll = [&] {
        cache.drawBoxShadow(renderer, s, 0, 0, 20, 20);
        cache.drawBox(renderer, s, 0, 0, 20, 20);
        cache.drawInnerShadow(renderer, s, 0, 0, 20, 20);
    };
    drawAll();
    drawAll();
    EXPECT_EQ(renderer.only("createTexture").size(), 3u);
    EXPECT_THAT(renderer.resourceClients(), ElementsAre(&cache));

    // clear() is given no renderer, so it only moves the handles to the retired list. The next
    // draw destroys them.
    cache.clear();
    EXPECT_TRUE(cache.boxes.empty() && cache.boxShadows.empty() && cache.innerShadows.empty());
    EXPECT_THAT(cache.retired, testing::UnorderedElementsAre(1u, 2u, 3u));
    EXPECT_THAT(renderer.only("destroyTexture"), IsEmpty());
    drawAll();
    std::vector<TextureHandle> destroyed;
    for (const RendererCall& c : renderer.only("destroyTexture")) destroyed.push_back(c.texture);
    EXPECT_THAT(destroyed, testing::UnorderedElementsAre(1u, 2u, 3u));
    EXPECT_TRUE(cache.retired.empty());
    EXPECT_EQ(renderer.only("createTexture").size(), 6u);

    // A new scale retires everything; the same scale keeps it.
    cache.setScale(1.0f);
    EXPECT_TRUE(cache.retired.empty());
    cache.setScale(2.0f);
    // These are the three textures of the last drawAll. Their pixels were made for scale 1 and no
    // longer fit any key.
    EXPECT_EQ(cache.retired.size(), 3u);
    EXPECT_TRUE(cache.boxes.empty());
}

TEST(StyleBoxCache, TexturesFollowTheRendererAndDieWithTheCache) {
    // Declared outside the blocks because a cache still calls its renderer when it is destroyed.
    QuadRenderer first, second;
    const StateStyle s = boxStyle(1, 2);
    {
        StyleBoxCache cache;
        cache.drawBox(first, s, 0, 0, 20, 20);
        // A cache holds textures on one renderer at a time. Drawing on another destroys those on
        // the first and leaves its client list before creating new ones.
        cache.drawBox(second, s, 0, 0, 20, 20);
        EXPECT_EQ(first.only("destroyTexture").size(), 1u);
        EXPECT_THAT(first.resourceClients(), IsEmpty());
        EXPECT_THAT(second.resourceClients(), ElementsAre(&cache));
        cache.clear();
    }
    EXPECT_EQ(second.only("destroyTexture").size(), 1u); // the retired one, when the cache went
    EXPECT_THAT(second.resourceClients(), IsEmpty());

    // A renderer that went away is never called again (the sanitizer sees any call), and one that lost
    // its textures is not asked to destroy them.
    {
        StyleBoxCache cache;
        auto gone = std::make_unique<QuadRenderer>();
        cache.drawBox(*gone, s, 0, 0, 20, 20);
        // The cache is registered as a client of the renderer, so the renderer's end empties it.
        // Its handles must be forgotten, not retired, or the next draw would pass them to a
        // different renderer.
        gone.reset();
        EXPECT_TRUE(cache.boxes.empty());
        cache.drawBox(first, s, 0, 0, 20, 20);
        // The textures are already lost, so the entries go without any destroy call. Had this one
        // been destroyed too, the count at the end would be 3.
        cache.invalidateResources();
        EXPECT_TRUE(cache.boxes.empty());
        cache.drawBox(first, s, 0, 0, 20, 20);
    }
    EXPECT_EQ(first.only("destroyTexture").size(), 2u); // the first cache's, then the last draw's
}

TEST(StyleBoxCache, AnEntryWithoutATextureDrawsNothingUntilCleared) {
    QuadRenderer renderer;
    StyleBoxCache cache;
    renderer.refuseTextures = true;
    const StateStyle s = boxStyle(1, 2);
    cache.drawBox(renderer, s, 0, 0, 20, 20);
    // The failed entry stays in the map, so this draw finds it and does not ask again. Without
    // that, each repaint would build the image and be refused once more.
    cache.drawBox(renderer, s, 0, 0, 20, 20);
    EXPECT_EQ(renderer.only("createTexture").size(), 1u);
    EXPECT_THAT(renderer.quads, IsEmpty());
    renderer.refuseTextures = false;
    cache.clear();
    EXPECT_TRUE(cache.retired.empty()); // nothing to destroy
    cache.drawBox(renderer, s, 0, 0, 20, 20);
    EXPECT_EQ(renderer.quads.size(), 9u);
}

// Alpha is left alone: it stays 7 even when 1000 is added. 250 + 40 stops at 255 and 10 - 40 at 0
// instead of wrapping round in a byte.
TEST(StyleBoxCache, ShadeColorClampsEachChannel) {
    const Color c{250, 10, 100, 7};
    EXPECT_EQ(ui::shadeColor(c, 40), (Color{255, 50, 140, 7}));
    EXPECT_EQ(ui::shadeColor(c, -40), (Color{210, 0, 60, 7}));
    EXPECT_EQ(ui::shadeColor(c, 1000), (Color{255, 255, 255, 7}));
}

} // namespace
} // namespace wy::test
