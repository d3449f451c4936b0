// The sprite atlas (frame counts, shelf packing, the page texture, frame drawing) and the nine-patch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/image.h"
#include "quad_renderer.h"
#include "test_support/temp_dir.h"
#include "wyui/nine_patch.h"
#include "wyui/sprite_atlas.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Writes a strip of one colour (0xAABBGGRR) and returns its path.
std::string writeStrip(const test_support::TempDir& dir, const std::string& name, int width, int height,
                       std::uint32_t colour = 0xff0000ffu) {
    const std::string path = dir.file(name);
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A failed save is
    // reported and the test carries on.
    EXPECT_TRUE(core::Image({width, height}, colour).savePng(path));
    return path;
}

// The page pixel at (x, y) as 0xAABBGGRR.
std::uint32_t pagePixel(const SpriteAtlas& atlas, int x, int y) {
    // Rows are tightly packed, four bytes per pixel. On a page 12 wide, (1, 1) starts at byte (12
    // + 1) * 4 = 52.
    const std::size_t i = (std::size_t(y) * std::size_t(atlas.atlasWidth) + std::size_t(x)) * 4;
    // Red is the lowest byte and alpha the highest, so 0xff0000ff is opaque red. Widening each
    // byte to uint32_t first keeps the shift by 24 out of the sign bit of an int.
    return std::uint32_t(atlas.pixels[i]) | std::uint32_t(atlas.pixels[i + 1]) << 8 |
           std::uint32_t(atlas.pixels[i + 2]) << 16 | std::uint32_t(atlas.pixels[i + 3]) << 24;
}

TEST(SpriteAtlas, FrameCountFromTheFileName) {
    struct Case {
        const char* path;
        int frames;
    };
    // The count is the digits between the last underscore of the file name and its extension. Both
    // slash kinds end a folder, so dir_3 does not count. No underscore, no digits, a stray letter
    // or a zero all give 1, and a number too large for an int saturates.
    const Case cases[] = {
        {"a0_4.png", 4},
        {"a2_24.png", 24},
        {"checkbox_12.png", 12},
        {"button_9p_4.png", 4},
        {"h4.png", 1},
        {"strip_8b.png", 1},
        {"strip_0.png", 1},
        {"strip_.png", 1},
        {"Sprites/PushButton/a1_8.png", 8},
        {"dir_3/strip.png", 1},
        {"skin\\LineEdit\\h1_2.png", 2},
        {"noext_7", 7},
        {"a.b_6.png", 6},
        {"strip_05.png", 5},
        {"strip_99999999999.png", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SpriteAtlas::frameCountFromName(c.path), c.frames);
    }
}

TEST(SpriteAtlas, CollectsThenPacksOnceOnShelves) {
    test_support::TempDir dir;
    SpriteAtlas atlas;
    const std::string strip = writeStrip(dir, "a1_8.png", 16, 2);
    EXPECT_EQ(atlas.addSprite(strip, 0), 0);
    // Adding the same path again makes a second, separate strip. A count of 0 takes the number
    // from the name (8 here), while 3 overrides it.
    EXPECT_EQ(atlas.addSprite(strip, 3), 1);
    // While collecting, the records hold their initial values.
    EXPECT_EQ(atlas.frameCount(0), 1);
    EXPECT_EQ(atlas.frameWidth(0), 0);
    atlas.pack();
    EXPECT_EQ(atlas.frameCount(0), 8);
    EXPECT_EQ(atlas.frameWidth(0), 2);
    EXPECT_EQ(atlas.frameCount(1), 3);
    // 16 / 3 rounds down to 5, so the last pixel column belongs to no frame.
    EXPECT_EQ(atlas.frameWidth(1), 5);
    EXPECT_EQ(atlas.frameHeight(1), 2);
    EXPECT_EQ(atlas.sprites[1].x, 18); // 1 + 16 + 1
    // An index outside the list answers 0, even for the frame count, which is 1 for a strip not
    // yet packed.
    EXPECT_EQ(atlas.frameWidth(2), 0);
    EXPECT_EQ(atlas.frameCount(-1), 0);
    // The page is fixed: a later strip is refused and a second pack changes nothing.
    EXPECT_EQ(atlas.addSprite(strip, 0), -1);
    EXPECT_EQ(atlas.stripCount(), 2u);
    // A copy, so that a second pack that rebuilt the page differently would show.
    const std::vector<std::uint8_t> page = atlas.pixels;
    atlas.pack();
    EXPECT_EQ(atlas.pixels, page);
    // The width is 1 + 16 + 1 + 16 + 1 and the height 1 + 2 + 1: one clear pixel around and
    // between the strips.
    EXPECT_EQ(std::make_pair(atlas.atlasWidth, atlas.atlasHeight), std::make_pair(35, 4));
}

TEST(SpriteAtlas, ShelfPlacement) {
    test_support::TempDir dir;
    struct Strip {
        int width, height;
        int x, y; // expected place
    };
    struct Case {
        const char* name;
        std::vector<Strip> strips;
        int pageWidth, pageHeight;
    };
    // The page ends one pixel past its widest shelf and its lowest strip. For two shelves, the
    // second starts at y 1 + 3 + 1 = 5 and the page is 5 + 5 + 1 = 11 high. Side by side, the
    // taller strip sets the height: 1 + 5 + 1 = 7.
    const Case cases[] = {
        {"one strip", {{10, 10, 1, 1}}, 12, 12},
        // 1 + 2000 + 1 + 100 reaches 2048: the second strip opens the next shelf.
        {"two shelves", {{2000, 3, 1, 1}, {100, 5, 1, 5}}, 2002, 11},
        {"side by side", {{1944, 3, 1, 1}, {100, 5, 1946, 1}}, 2047, 7},
        // A first strip that does not fit starts a new shelf at once, one row lower.
        {"wide first strip", {{2100, 2, 1, 2}}, 2102, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteAtlas atlas;
        // Each strip gets its own opaque colour, so strips copied to each other's places would be
        // noticed. The names are reused and rewritten by every case, and the explicit count of 1
        // leaves them no influence.
        for (std::size_t i = 0; i < c.strips.size(); ++i)
            atlas.addSprite(writeStrip(dir, "s" + std::to_string(i) + ".png", c.strips[i].width,
                                       c.strips[i].height, 0xff000000u | std::uint32_t(i + 1)),
                            1);
        atlas.pack();
        EXPECT_EQ(atlas.atlasWidth, c.pageWidth);
        EXPECT_EQ(atlas.atlasHeight, c.pageHeight);
        // Stops the test here if the size is wrong, because the pixel checks below index into this
        // buffer.
        ASSERT_EQ(atlas.pixels.size(), std::size_t(c.pageWidth) * std::size_t(c.pageHeight) * 4);
        for (std::size_t i = 0; i < c.strips.size(); ++i) {
            const Strip& s = c.strips[i];
            EXPECT_EQ(atlas.sprites[i].x, s.x);
            EXPECT_EQ(atlas.sprites[i].y, s.y);
            // The strip's pixels are copied to its place; the gap around it stays clear.
            EXPECT_EQ(pagePixel(atlas, s.x, s.y), 0xff000000u | std::uint32_t(i + 1));
            EXPECT_EQ(pagePixel(atlas, s.x + s.width - 1, s.y + s.height - 1),
                      0xff000000u | std::uint32_t(i + 1));
            EXPECT_EQ(pagePixel(atlas, s.x - 1, s.y), 0u);
            EXPECT_EQ(pagePixel(atlas, s.x + s.width, s.y + s.height - 1), 0u);
        }
    }
}

TEST(SpriteAtlas, AStripThatCannotBeReadPacksAsAPlaceholder) {
    test_support::TempDir dir;
    SpriteAtlas atlas;
    const std::string missing = dir.file("gone_4.png");
    // Capture starts before addSprite, which reads the file at once and reports the failure there,
    // not in pack.
    testing::internal::CaptureStderr();
    EXPECT_EQ(atlas.addSprite(missing, 0), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The middle of the message is the reader's own reason, so only its start and end are pinned.
    EXPECT_THAT(err, testing::StartsWith("png: "));
    EXPECT_THAT(err, testing::EndsWith("\natlas: failed to load " + missing + "\n"));
    EXPECT_EQ(atlas.addSprite(writeStrip(dir, "b.png", 4, 4), 1), 1);
    atlas.pack();
    // The count still comes from the name, although the placeholder is a single clear pixel.
    EXPECT_EQ(atlas.frameCount(0), 4);
    EXPECT_EQ(atlas.frameWidth(0), 0); // 1 / 4
    EXPECT_EQ(atlas.frameHeight(0), 1);
    EXPECT_EQ(pagePixel(atlas, 1, 1), 0u);
    // The placeholder takes up room like any other strip: 1 + 1 + 1 = 3. Later strips keep their
    // indices.
    EXPECT_EQ(atlas.sprites[1].x, 3);

    SpriteAtlas empty;
    empty.pack();
    // With no strips the page is still 1 x 2, which makes 8 clear bytes, so there is never a page
    // of zero size.
    EXPECT_EQ(std::make_pair(empty.atlasWidth, empty.atlasHeight), std::make_pair(1, 2));
    EXPECT_EQ(empty.pixels, std::vector<std::uint8_t>(8, 0));
}

TEST(SpriteAtlas, APageTooLargeToHoldIsRefusedNotAllocated) {
    // Two strips as the reader could hand them over (each within its limits), stacked past the page
    // limit; their pixels are never read, so none are given.
    SpriteAtlas atlas;
    for (int i = 0; i < 2; ++i) {
        atlas.pending.push_back({"tall_2.png", 2, PngImage{2000, 20000, {}}});
        // pending and sprites are matched by index, so both must grow together.
        atlas.sprites.push_back({});
    }
    testing::internal::CaptureStderr();
    atlas.pack();
    // The strips cannot share a shelf, since 2002 + 2000 passes 2048. Stacked, they need 1 + 20000
    // + 1 + 20000 + 1 = 40003 rows.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "atlas: the packed page of 2002x40003 pixels is too large\n");
    // A refused page falls back to the same small page as an empty atlas.
    EXPECT_EQ(std::make_pair(atlas.atlasWidth, atlas.atlasHeight), std::make_pair(1, 2));
    EXPECT_EQ(atlas.frameWidth(1), 0);
    EXPECT_TRUE(atlas.pending.empty());
    QuadRenderer renderer;
    // Drawing a strip of the refused page is still allowed: it yields one quad, but of zero width.
    atlas.drawFrame(renderer, 1, 0, {255, 255, 255, 255}, 0, 0);
    ASSERT_EQ(renderer.quads.size(), 1u);
    EXPECT_EQ(renderer.quads[0].w, 0.0f); // nothing visible
}

TEST(SpriteAtlas, DrawsClampedFramesFromThePage) {
    test_support::TempDir dir;
    QuadRenderer renderer; // outlives the atlas, which destroys its texture there
    SpriteAtlas atlas;
    atlas.addSprite(writeStrip(dir, "a1_8.png", 16, 2), 0);
    const Color tint{10, 20, 30, 40};
    atlas.drawFrame(renderer, 0, 0, tint, 5, 6);
    EXPECT_THAT(renderer.calls, IsEmpty()); // no page before pack
    atlas.pack();                           // page 18 × 4, the strip at (1, 1), frames 2 wide

    struct Case {
        int frame;
        int shownFrame;
    };
    // Frames below 0 show the first and frames past 7 show the last.
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{3, 3}, Case{7, 7}, Case{9, 7}}) {
        SCOPED_TRACE(c.frame);
        renderer.quads.clear();
        atlas.drawFrame(renderer, 0, c.frame, tint, 5, 6);
        ASSERT_EQ(renderer.quads.size(), 1u);
        const QuadRenderer::Quad& q = renderer.quads[0];
        EXPECT_EQ(q.tint, packColor(tint));
        EXPECT_EQ(std::make_tuple(q.x, q.y, q.w, q.h), std::make_tuple(5.f, 6.f, 2.f, 2.f));
        // Frame 3 starts at 1 + 2 * 3 = 7 on the page, so it samples from 7/18 to 9/18. The
        // leading 1 is the clear border.
        const float fx = 1.0f + 2.0f * float(c.shownFrame);
        EXPECT_FLOAT_EQ(q.s0, fx / 18);
        EXPECT_FLOAT_EQ(q.s1, (fx + 2) / 18);
        EXPECT_FLOAT_EQ(q.t0, 1.0f / 4);
        EXPECT_FLOAT_EQ(q.t1, 3.0f / 4);
    }
    renderer.quads.clear();
    // The two scales multiply the frame size of 2 x 2 to give 3 x 4; the texture coordinates are
    // not part of this check.
    atlas.drawFrame(renderer, 0, 1, tint, 0, 0, 1.5f, 2.0f);
    ASSERT_EQ(renderer.quads.size(), 1u);
    EXPECT_EQ(std::make_pair(renderer.quads[0].w, renderer.quads[0].h), std::make_pair(3.f, 4.f));
    // Unlike a frame, a strip index out of range is not clamped: nothing is drawn, so the count
    // stays at 1.
    atlas.drawFrame(renderer, 1, 0, tint, 0, 0);
    atlas.drawFrame(renderer, -1, 0, tint, 0, 0);
    EXPECT_EQ(renderer.quads.size(), 1u);
    // One texture, made with the page's pixels.
    ASSERT_EQ(renderer.only("createTexture").size(), 1u);
    EXPECT_EQ(renderer.createdPixels.at(renderer.quads[0].texture), atlas.pixels);
}

TEST(SpriteAtlas, ThePageTextureFollowsItsRenderer) {
    test_support::TempDir dir;
    QuadRenderer first, second;
    {
        SpriteAtlas atlas;
        EXPECT_EQ(atlas.texture(first), 0u); // no page yet
        atlas.addSprite(writeStrip(dir, "a.png", 3, 3), 1);
        atlas.pack();
        const TextureHandle t = atlas.texture(first);
        EXPECT_NE(t, 0u);
        // Asking again with the same renderer returns the same handle and does not upload the page
        // again.
        EXPECT_EQ(atlas.texture(first), t);
        EXPECT_THAT(first.resourceClients(), ElementsAre(&atlas));
        // Makes the atlas forget its handle, so the next call has to create a texture anew.
        atlas.invalidateResources();
        EXPECT_NE(atlas.texture(first), t);
        EXPECT_EQ(first.only("createTexture").size(), 2u);

        // Moving to another renderer releases the texture on the old one, unregisters there and
        // registers with the new one.
        atlas.texture(second);
        // Two textures were created on this renderer but only one destroy is expected, so
        // invalidateResources and the move must not both issue one.
        EXPECT_THAT(first.only("destroyTexture"), testing::SizeIs(1));
        EXPECT_THAT(first.resourceClients(), IsEmpty());
        EXPECT_THAT(second.resourceClients(), ElementsAre(&atlas));
    }
    // The atlas has gone out of scope by now; its destructor released the texture and
    // unregistered.
    EXPECT_THAT(second.only("destroyTexture"), testing::SizeIs(1));
    EXPECT_THAT(second.resourceClients(), IsEmpty());

    // A renderer that went away is never called again (the sanitizer sees any call).
    SpriteAtlas atlas;
    atlas.addSprite(writeStrip(dir, "b.png", 3, 3), 1);
    atlas.pack();
    auto gone = std::make_unique<QuadRenderer>();
    atlas.texture(*gone);
    // The renderer dies while the atlas is still registered with it. The atlas must drop its
    // pointer then, or the next call would try to release the old texture through it.
    gone.reset();
    EXPECT_NE(atlas.texture(first), 0u);
    EXPECT_THAT(first.resourceClients(), ElementsAre(&atlas));
}

TEST(NinePatch, CornersKeepTheirSizeAndTextureCoordinatesComeFromTheUnscaledInsets) {
    NinePatch patch;
    patch.texture = 7;
    patch.textureWidth = 64;
    patch.textureHeight = 32;
    patch.srcX = 10;
    patch.srcY = 4;
    patch.srcWidth = 20;
    patch.srcHeight = 12;
    patch.left = 3;
    patch.top = 2;
    patch.right = 5;
    patch.bottom = 4;
    QuadRenderer renderer;
    const Color tint{1, 2, 3, 4};
    drawNinePatch(renderer, patch, tint, 100, 50, 40, 30);
    // Worked from the insets: 100 + 3 = 103 and 140 - 5 = 135 across, 50 + 2 = 52 and 80 - 4 = 76
    // down. The texture edges use the same insets inside the source area, 10 + 3 = 13 and 30 - 5 =
    // 25, divided by the full texture size.
    const float xs[] = {100, 103, 135, 140}, ys[] = {50, 52, 76, 80};
    const float ss[] = {10.f / 64, 13.f / 64, 25.f / 64, 30.f / 64},
                ts[] = {4.f / 32, 6.f / 32, 12.f / 32, 16.f / 32};
    ASSERT_EQ(renderer.quads.size(), 9u);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            // Pieces arrive row by row from the top, left to right within a row.
            const QuadRenderer::Quad& q = renderer.quads[std::size_t(j * 3 + i)];
            EXPECT_EQ(q.texture, 7u);
            EXPECT_EQ(q.tint, packColor(tint));
            EXPECT_FLOAT_EQ(q.x, xs[i]);
            EXPECT_FLOAT_EQ(q.w, xs[i + 1] - xs[i]);
            EXPECT_FLOAT_EQ(q.y, ys[j]);
            EXPECT_FLOAT_EQ(q.h, ys[j + 1] - ys[j]);
            EXPECT_FLOAT_EQ(q.s0, ss[i]);
            EXPECT_FLOAT_EQ(q.s1, ss[i + 1]);
            EXPECT_FLOAT_EQ(q.t0, ts[j]);
            EXPECT_FLOAT_EQ(q.t1, ts[j + 1]);
        }
}

TEST(NinePatch, ShrinksInsetsThatDoNotFitAndSkipsEmptyPieces) {
    NinePatch patch{1, 20, 20, 0, 0, 20, 20, 8, 8, 8, 8};
    QuadRenderer renderer;
    // The insets need 8 + 8 = 16 across but only 10 are there; down, 16 fit into 40 and leave 24
    // for the middle row.
    drawNinePatch(renderer, patch, {255, 255, 255, 255}, 0, 0, 10, 40);
    // Left and right shrink to 5 each, so there is no middle column; top and bottom keep 8.
    ASSERT_EQ(renderer.quads.size(), 6u);
    for (const QuadRenderer::Quad& q : renderer.quads) EXPECT_FLOAT_EQ(q.w, 5.0f);
    EXPECT_FLOAT_EQ(renderer.quads[0].h, 8.0f);
    // With two columns left, index 2 is the left piece of the middle row.
    EXPECT_FLOAT_EQ(renderer.quads[2].h, 24.0f);
    EXPECT_FLOAT_EQ(renderer.quads[1].s0, 12.0f / 20); // the right column still samples its 8 pixels
    EXPECT_FLOAT_EQ(renderer.quads[1].x, 5.0f);

    renderer.quads.clear();
    // Zero insets leave only the centre, stretched over the whole target. It samples 2/20 to 18/20
    // of the texture.
    drawNinePatch(renderer, {1, 20, 20, 2, 2, 16, 16, 0, 0, 0, 0}, {255, 255, 255, 255}, 3, 4, 30, 40);
    ASSERT_EQ(renderer.quads.size(), 1u);
    const QuadRenderer::Quad& centre = renderer.quads[0];
    EXPECT_EQ(std::make_tuple(centre.x, centre.y, centre.w, centre.h), std::make_tuple(3.f, 4.f, 30.f, 40.f));
    EXPECT_EQ(std::make_tuple(centre.s0, centre.t0, centre.s1, centre.t1),
              std::make_tuple(0.1f, 0.1f, 0.9f, 0.9f));

    renderer.quads.clear();
    // In turn: no texture, a source of zero width, one of negative height, and a texture of zero
    // width, by which the coordinates would otherwise be divided.
    for (const NinePatch& nothing :
         {NinePatch{0, 20, 20, 0, 0, 20, 20, 1, 1, 1, 1}, NinePatch{1, 20, 20, 0, 0, 0, 20, 1, 1, 1, 1},
          NinePatch{1, 20, 20, 0, 0, 20, -1, 1, 1, 1, 1}, NinePatch{1, 0, 20, 0, 0, 20, 20, 1, 1, 1, 1}})
        drawNinePatch(renderer, nothing, {255, 255, 255, 255}, 0, 0, 30, 30);
    EXPECT_THAT(renderer.quads, IsEmpty());
}

} // namespace
} // namespace wy::test
