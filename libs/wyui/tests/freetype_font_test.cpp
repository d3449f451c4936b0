// The FreeType font on the shipped DejaVu Sans: pixel sizes, the missing-glyph box, the glyph cache,
// page packing and the page texture's uploads.
#include "wyui/font.h"

#include "wyui_test/recording_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

const std::string kFace = std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/Fonts/DejaVuSans.ttf";
constexpr std::uint32_t kPrivateUse = 0xE000;
const wy::Color kWhite{255, 255, 255, 255};

bool faceHas(std::uint32_t codePoint) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool has = false;
    if (FT_Init_FreeType(&library) == 0) {
        if (FT_New_Face(library, kFace.c_str(), 0, &face) == 0) {
            has = FT_Get_Char_Index(face, codePoint) != 0;
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    return has;
}

// The page's alpha at a pixel.
int alphaAt(const wy::FreetypeFont& font, int x, int y) {
    return font.atlas()[(std::size_t(y) * wy::FreetypeFont::kPageSide + std::size_t(x)) * 4 + 3];
}

TEST(FreetypeFont, PixelSizes) {
    wy::FreetypeFont font;
    ASSERT_TRUE(font.load(kFace, 13, 2.0f));
    EXPECT_EQ(font.pixelSize(), 26);
    EXPECT_GT(font.lineHeight(), 26);
    EXPECT_LT(font.inkTop(), 0);    // capitals rise above the baseline
    EXPECT_GE(font.inkBottom(), 0); // and 'J' and 'Q' may reach below it
    font.setPixelSize(0, 1.0f);
    EXPECT_EQ(font.pixelSize(), 1);
    font.setPixelSize(5, 2.5f); // 12.5 rounds away from zero
    EXPECT_EQ(font.pixelSize(), 13);
    font.setPixelSize(16, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(font.pixelSize(), 1);

    // A reload that fails leaves no face, even with glyphs of the old one cached.
    wy::FreetypeFont none;
    ASSERT_TRUE(none.load(kFace, 16, 1));
    EXPECT_GT(none.textWidth("abc"), 0);
    EXPECT_FALSE(none.load(kFace + ".missing", 16, 1));
    EXPECT_FALSE(none.hasFace());
    EXPECT_EQ(none.textWidth("abc"), 0);
    wy::test::RecordingRenderer r;
    none.drawText(r, {0, 0}, "abc", 0, 0, kWhite);
    EXPECT_TRUE(r.calls.empty());
}

TEST(FreetypeFont, MissingGlyphBox) {
    ASSERT_FALSE(faceHas(kPrivateUse));
    const struct {
        int size;
        int width, height, border, bearing, advance;
    } cases[] = {{16, 7, 10, 1, 2, 11}, {40, 17, 25, 2, 5, 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        wy::FreetypeFont font;
        ASSERT_TRUE(font.load(kFace, c.size, 1.0f));
        const wy::FreetypeFont::Glyph& g = font.glyph(kPrivateUse);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.offsetX, c.bearing);
        EXPECT_EQ(g.offsetY, -c.height);
        EXPECT_EQ(g.advance, c.advance);
        ASSERT_FALSE(g.notInAtlas);
        EXPECT_EQ(&font.glyph(wy::FreetypeFont::kMissingGlyph), &g);
        // A hollow rectangle on the page: `border` rows and columns of full coverage around nothing.
        const int x0 = int(g.uMin * 1024), y0 = int(g.vMin * 1024);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const bool edge =
                    x < c.border || y < c.border || x >= g.width - c.border || y >= g.height - c.border;
                EXPECT_EQ(alphaAt(font, x0 + x, y0 + y), edge ? 255 : 0) << x << "," << y;
            }
    }
}

TEST(FreetypeFont, SizesShareTheCache) {
    wy::test::RecordingRenderer r; // outlives the font, which leaves it when destroyed
    wy::FreetypeFont font;
    ASSERT_TRUE(font.load(kFace, 26, 1.0f));
    font.drawText(r, {0, 40}, "Quorrel 26", 0, 0, kWhite);
    const int width26 = font.textWidth("Quorrel 26");
    font.setPixelSize(16, 1.0f);
    const std::size_t after16 = font.rasterised();
    EXPECT_LT(font.textWidth("Quorrel 26"), width26);
    font.setPixelSize(26, 1.0f);
    const std::size_t before = font.rasterised();
    EXPECT_GT(before, after16);
    font.drawText(r, {0, 40}, "Quorrel 26", 0, 0, kWhite);
    EXPECT_EQ(font.textWidth("Quorrel 26"), width26);
    EXPECT_EQ(font.rasterised(), before); // nothing rasterised again
}

TEST(FreetypeFont, PageTextureIsCreatedThenUpdatedByDirtyRectangle) {
    wy::test::RecordingRenderer r;
    wy::FreetypeFont font;
    ASSERT_TRUE(font.load(kFace, 16, 1.0f));
    EXPECT_EQ(font.textWidth(""), 0);
    font.drawText(r, {0, 0}, "", 0, 0, kWhite); // nothing to draw, but the page goes up whole
    ASSERT_EQ(r.only("createTexture").size(), 1u);
    EXPECT_EQ(r.only("createTexture")[0].width, 1024);
    EXPECT_EQ(r.only("createTexture")[0].height, 1024);
    EXPECT_EQ(r.resourceClients(), std::vector<wy::IRenderer::ResourceClient*>{&font});

    // Measuring packs the new glyphs; the next draw sends just their rectangle.
    font.textWidth("xyz");
    int x0 = 1024, y0 = 1024, x1 = 0, y1 = 0;
    for (char c : std::string("xyz")) {
        const wy::FreetypeFont::Glyph& g = font.glyph(std::uint32_t(c));
        x0 = std::min(x0, int(g.uMin * 1024));
        y0 = std::min(y0, int(g.vMin * 1024));
        x1 = std::max(x1, int(g.uMax * 1024));
        y1 = std::max(y1, int(g.vMax * 1024));
    }
    font.drawText(r, {0, 0}, "xyz", 0, 0, kWhite);
    std::vector<wy::test::RendererCall> updates = r.only("updateTexture");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].x, x0);
    EXPECT_EQ(updates[0].y, y0);
    EXPECT_EQ(updates[0].width, x1 - x0);
    EXPECT_EQ(updates[0].height, y1 - y0);
    EXPECT_EQ(r.only("drawTexture").size(), 3u);
    font.drawText(r, {0, 0}, "xyz", 0, 0, kWhite);
    EXPECT_EQ(r.only("updateTexture").size(), 1u); // nothing new

    // After invalidateResources the whole page is made again in the same renderer.
    font.invalidateResources();
    font.drawText(r, {0, 0}, "x", 0, 0, kWhite);
    EXPECT_EQ(r.only("createTexture").size(), 2u);
    EXPECT_EQ(r.resourceClients().size(), 1u);
}

TEST(FreetypeFont, FullPageKeepsAdvancesAndDrawsNothing) {
    wy::test::RecordingRenderer r;
    wy::FreetypeFont font;
    ASSERT_TRUE(font.load(kFace, 300, 1.0f)); // the ink band's 36 glyphs alone overflow the page
    const wy::FreetypeFont::Glyph& w = font.glyph('W');
    ASSERT_TRUE(font.glyph('Z').notInAtlas);
    const wy::FreetypeFont::Glyph& m = font.glyph('m');
    EXPECT_TRUE(m.notInAtlas);
    EXPECT_GT(m.advance, 100);
    EXPECT_FALSE(w.notInAtlas);
    font.drawText(r, {0, 400}, "mWm", 0, 0, kWhite);
    const std::vector<wy::test::RendererCall> draws = r.only("drawTexture");
    ASSERT_EQ(draws.size(), 1u); // only W, after the first m's advance
    EXPECT_EQ(draws[0].x, float(m.advance + w.offsetX));
}

// A glyph wider than the page is never packed: it keeps its advance and draws nothing, and the page's
// bytes stay the page's (without the check the rows ran past its end).
TEST(FreetypeFont, AGlyphLargerThanThePageDrawsNothing) {
    wy::test::RecordingRenderer r;
    wy::FreetypeFont font;
    ASSERT_TRUE(font.load(kFace, 1600, 1.0f));
    const wy::FreetypeFont::Glyph& w = font.glyph('W');
    EXPECT_GT(w.width, wy::FreetypeFont::kPageSide);
    EXPECT_TRUE(w.notInAtlas);
    EXPECT_GT(w.advance, wy::FreetypeFont::kPageSide);
    EXPECT_EQ(font.atlas().size(),
              std::size_t(wy::FreetypeFont::kPageSide) * wy::FreetypeFont::kPageSide * 4);
    font.drawText(r, {0, 0}, "W", 0, 0, kWhite);
    EXPECT_TRUE(r.only("drawTexture").empty());
}

TEST(FreetypeFont, AlignmentAndDestruction) {
    wy::test::RecordingRenderer r;
    {
        wy::FreetypeFont font;
        ASSERT_TRUE(font.load(kFace, 16, 1.0f));
        const int width = font.textWidth("AB");
        const wy::FreetypeFont::Glyph& a = font.glyph('A');
        const struct {
            int halign, valign;
            int x, y;
        } cases[] = {{0, 0, 100, 50 - font.inkTop()},
                     {1, 0, 100 - width / 2, 50 - font.inkTop()},
                     {5, 2, 100 - width, 50 - font.inkBottom()}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.halign);
            r.calls.clear();
            font.drawText(r, {100, 50}, "AB", c.halign, c.valign, kWhite);
            const std::vector<wy::test::RendererCall> draws = r.only("drawTexture");
            ASSERT_EQ(draws.size(), 2u);
            EXPECT_EQ(draws[0].x, float(c.x + a.offsetX));
            EXPECT_EQ(draws[0].y, float(c.y + a.offsetY));
        }
    }
    EXPECT_EQ(r.only("destroyTexture").size(), 1u);
    EXPECT_TRUE(r.resourceClients().empty());
}

} // namespace
