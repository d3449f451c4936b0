// Text through the toolkit renderer on a real GL context: the ink lands inside the text's box, and the
// missing-glyph box (or the bitmap font's U+FFFD) is drawn exactly where its glyph record places it.
#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_renderer.h"
#include "wyui/font.h"
#include "wyui/png.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gltest::pixelNear;
using gltest::rgba;

const std::string kFonts = std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/";
constexpr std::uint32_t kBlack = rgba(0, 0, 0);
constexpr std::uint32_t kWhiteRgba = rgba(255, 255, 255);
const wy::Color kWhite{255, 255, 255, 255};
constexpr wy::Pos kPen{8, 40};

class TextGl : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_FALSE(target.empty());
        target.begin();
        renderer.beginFrame(target.width(), target.height());
        render::clearWithColor(kBlack);
    }
    core::Image finish() {
        renderer.flush();
        return gltest::finishFrame(target);
    }
    void TearDown() override {
        if (target.active()) target.end();
        GlTest::TearDown();
    }
    // Every pixel outside the box (1 px margin) is black; some inside are lit.
    static void expectInkInside(const core::Image& frame, int x0, int y0, int x1, int y1) {
        int outside = 0, lit = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const bool inBox = x >= x0 - 1 && x < x1 + 1 && y >= y0 - 1 && y < y1 + 1;
                const bool black = frame.pixel(x, y, 0) == kBlack;
                if (!inBox && !black) ++outside;
                if (inBox && !black) ++lit;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(lit, (x1 - x0) * (y1 - y0) / 8);
    }
    render::RenderTarget target{256, 64};
    uikit::WyuiRenderer renderer;
};

TEST_F(TextGl, FreetypeTextAndMissingGlyphBox) {
    wy::FreetypeFont font;
    ASSERT_TRUE(font.load(kFonts + "DejaVuSans.ttf", 16, 1.0f));
    const std::string text = "QUORREL 03\xEE\x80\x80"; // ends in U+E000, which the face lacks
    const int width = font.textWidth(text);
    font.drawText(renderer, kPen, text, 0, 0, kWhite);
    const core::Image frame = finish();
    expectInkInside(frame, kPen.x, kPen.y, kPen.x + width, kPen.y + font.inkBottom() - font.inkTop());

    // The box stands on the baseline at the pen after the other glyphs, from its glyph record.
    const wy::FreetypeFont::Glyph& box = font.glyph(0xE000);
    const int x0 = kPen.x + font.textWidth("QUORREL 03") + box.offsetX;
    const int y0 = kPen.y - font.inkTop() + box.offsetY;
    ASSERT_EQ(box.width, 7);
    ASSERT_EQ(box.height, 10);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const bool border = x == 0 || y == 0 || x == box.width - 1 || y == box.height - 1;
            EXPECT_TRUE(pixelNear(frame, x0 + x, y0 + y, border ? kWhiteRgba : kBlack)) << x << "," << y;
        }
}

TEST_F(TextGl, ShippedBitmapFontDrawsInsideItsBox) {
    wy::Font font;
    ASSERT_TRUE(font.load(kFonts + "standard.font", kFonts + "standard.png"));
    font.drawText(renderer, kPen, "AB", 0, 0, kWhite);
    const core::Image frame = finish();
    expectInkInside(frame, kPen.x, kPen.y, kPen.x + font.textWidth("AB"),
                    kPen.y + font.inkBottom() - font.inkTop());
}

// A character the bitmap font lacks (the multiplication sign) shows as its U+FFFD, pixel for pixel the
// replacement's cell of the page, between the glyphs around it.
TEST_F(TextGl, BitmapFontMarksAMissingGlyph) {
    wy::Font font;
    ASSERT_TRUE(font.load(kFonts + "standard.font", kFonts + "standard.png"));
    ASSERT_EQ(font.glyph(0xD7), nullptr);
    const wy::Font::Glyph* mark = font.glyph(wy::kReplacementCharacter);
    ASSERT_NE(mark, nullptr);
    const std::string before = "24 ";
    font.drawText(renderer, kPen, before + "\xC3\x97 24", 0, 0, kWhite);
    const core::Image frame = finish();
    EXPECT_EQ(font.textWidth("24 \xC3\x97 24"), font.textWidth("24  24") + mark->advance);

    const wy::PngImage page = wy::loadPng(kFonts + "standard.png");
    ASSERT_GT(page.width, 0);
    const int u0 = static_cast<int>(mark->uMin * static_cast<float>(page.width) + 0.5f);
    const int v0 = static_cast<int>(mark->vMin * static_cast<float>(page.height) + 0.5f);
    const int x0 = kPen.x + font.textWidth(before) + mark->offsetX;
    const int y0 = kPen.y - font.inkTop() + mark->offsetY;
    int ink = 0, wrong = 0;
    for (int y = 0; y < mark->height; ++y)
        for (int x = 0; x < mark->width; ++x) {
            const bool inked =
                page.pixels[static_cast<std::size_t>(4 * ((v0 + y) * page.width + u0 + x) + 3)] > 127;
            const bool lit = gltest::channel(frame, x0 + x, y0 + y, 0) > 127;
            ink += inked;
            wrong += inked != lit;
        }
    EXPECT_GT(ink, mark->width * mark->height / 6) << "the replacement has ink of its own";
    EXPECT_EQ(wrong, 0);
}

} // namespace
