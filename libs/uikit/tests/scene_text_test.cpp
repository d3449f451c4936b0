// In-scene text: which font it holds, what it stores, and how it lays lines out.
#include "uikit/scene_text.h"

#include "wyui_test/recording_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Built from the source directory, so these tests do not depend on the working directory.
const std::string kFonts = std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/";
const std::string kFace = kFonts + "DejaVuSans.ttf";
const wy::Color kWhite{255, 255, 255, 255};

class SceneTextTest : public ::testing::Test {
protected:
    bool loadBitmap() { return text.loadBitmapFont(kFonts + "standard.font", kFonts + "standard.png"); }
    // The y of each glyph quad drawn, in order.
    std::vector<float> quadYs() const {
        std::vector<float> ys;
        for (const wy::test::RendererCall& c : renderer.only("drawTexture")) ys.push_back(c.y);
        return ys;
    }
    wy::test::RecordingRenderer renderer; // outlives the fonts, which leave it when destroyed
    uikit::SceneText text;
};

// The text holds one font at a time: a successful load of either kind drops the other. It is ready
// once it has both a font and a renderer, in whichever order they come. Without a font the line
// height is 16.
TEST_F(SceneTextTest, FontsReplaceEachOther) {
    EXPECT_EQ(text.lineHeight(), 16);
    EXPECT_FALSE(text.ready());
    ASSERT_TRUE(loadBitmap());
    EXPECT_FALSE(text.ready()); // no renderer yet
    text.setRenderer(&renderer);
    EXPECT_TRUE(text.ready());
    EXPECT_EQ(text.lineHeight(), float(text.bitmapFont()->lineHeight()));

    ASSERT_TRUE(text.loadFreetype(kFace, 16, 1.0f));
    EXPECT_EQ(text.bitmapFont(), nullptr);
    ASSERT_NE(text.truetypeFont(), nullptr);
    EXPECT_EQ(text.lineHeight(), float(text.truetypeFont()->lineHeight()));

    ASSERT_TRUE(loadBitmap());
    EXPECT_EQ(text.truetypeFont(), nullptr);
    EXPECT_NE(text.bitmapFont(), nullptr);

    // A bitmap font that fails leaves the loaded one.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(text.loadBitmapFont(kFonts + "none.font", kFonts + "none.png"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.bitmapFont(), nullptr);
}

// There are two kinds of failure. An empty path or a size of 0 is turned away before anything is
// stored, so size and scale stay 16 and 1. A face that cannot be opened fails later, with the new
// values already kept.
TEST_F(SceneTextTest, LoadFreetypeStoresSizeAndScaleFirst) {
    EXPECT_FALSE(text.loadFreetype("", 20, 2.0f));
    EXPECT_FALSE(text.loadFreetype(kFace, 0, 2.0f));
    EXPECT_EQ(text.pixelSize(), 16);
    EXPECT_EQ(text.scale(), 1.0f);

    EXPECT_FALSE(text.loadFreetype(kFace + ".missing", 20, 2.0f));
    EXPECT_EQ(text.pixelSize(), 20);
    EXPECT_EQ(text.scale(), 2.0f);
    EXPECT_EQ(text.truetypeFont(), nullptr);

    ASSERT_TRUE(text.loadFreetype(kFace, 10, -1.0f)); // scale not above 0: 1
    EXPECT_EQ(text.scale(), 1.0f);
    EXPECT_EQ(text.truetypeFont()->pixelSize(), 10);
    text.setScale(2.0f);
    // The loaded face follows the scale: size 10 at scale 2 gives 20 pixels. Here a scale of 0 is
    // ignored and 2 stays, whereas loadFreetype turned -1 into 1.
    EXPECT_EQ(text.truetypeFont()->pixelSize(), 20);
    text.setScale(0);
    EXPECT_EQ(text.scale(), 2.0f);
}

TEST_F(SceneTextTest, LinesGoOneLineHeightDown) {
    text.setRenderer(&renderer);
    ASSERT_TRUE(loadBitmap());
    const float h = text.lineHeight();
    const wy::Font::Glyph& a = *text.bitmapFont()->glyph('A');
    const wy::Font::Glyph& b = *text.bitmapFont()->glyph('B');
    const float top = float(text.bitmapFont()->inkTop());
    // In the second case the empty line still takes its height, so B is two lines below A. In the
    // third the newline at the end draws nothing.
    const struct {
        std::string text;
        float bLines; // B's line below A's
    } cases[] = {{"A\r\nB", 1}, {"A\n\nB", 2}, {"A\nB\n", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        renderer.calls.clear();
        text.drawText(c.text, 0, kWhite, 10.7f, 20.2f);
        const std::vector<float> ys = quadYs();
        ASSERT_EQ(ys.size(), 2u); // the carriage return draws nothing
        // The given 20.2 is cut to 20, and inkTop is taken off so that the ink, not the line box,
        // starts there. The glyph's own offset comes on top.
        EXPECT_EQ(ys[0], 20 - top + float(a.offsetY));
        EXPECT_EQ(ys[1], 20 - top + float(b.offsetY) + c.bLines * h);
    }
    renderer.calls.clear();
    text.drawText("", 0, kWhite, 0, 0);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(SceneTextTest, CentredLinesCentreEachOnItsOwnPoint) {
    text.setRenderer(&renderer);
    ASSERT_TRUE(loadBitmap());
    const wy::Font& font = *text.bitmapFont();
    text.drawText("AAAA\nA", 1, kWhite, 100, 50);
    const std::vector<wy::test::RendererCall> quads = renderer.only("drawTexture");
    ASSERT_EQ(quads.size(), 5u);
    const float offsetX = float(font.glyph('A')->offsetX);
    // Quads 0 to 3 are the first line and quad 4 is the second. Each line starts half its own
    // width left of 100, so the short line is not aligned with the start of the long one.
    EXPECT_EQ(quads[0].x, float(100 - font.textWidth("AAAA") / 2) + offsetX);
    EXPECT_EQ(quads[4].x, float(100 - font.textWidth("A") / 2) + offsetX);
}

TEST_F(SceneTextTest, DrawLineNeedsARendererAndAFont) {
    text.drawLine("A", 0, kWhite, 0, 0); // neither
    ASSERT_TRUE(loadBitmap());
    text.drawLine("A", 0, kWhite, 0, 0); // no renderer
    uikit::SceneText fontless;
    fontless.setRenderer(&renderer);
    fontless.drawLine("A", 0, kWhite, 0, 0);
    fontless.drawText("A", 0, kWhite, 0, 0);
    // Nothing at all may reach the renderer up to here. Further down just the quads are counted,
    // since a font may also make other calls on its renderer.
    EXPECT_TRUE(renderer.calls.empty());
    text.setRenderer(&renderer);
    text.drawLine("A", 0, kWhite, std::numeric_limits<float>::quiet_NaN(), 0); // no pixel for it
    EXPECT_TRUE(renderer.only("drawTexture").empty());
    // Drawing still works after the NaN, with one quad for one glyph.
    text.drawLine("A", 0, kWhite, 3, 4);
    EXPECT_EQ(renderer.only("drawTexture").size(), 1u);
}

} // namespace
