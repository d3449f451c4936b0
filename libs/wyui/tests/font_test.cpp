// The UTF-8 rule and the bitmap font, measured and drawn into the recording renderer.
#include "wyui/font.h"

#include "core/image.h"
#include "test_support/temp_dir.h"
#include "wyui_test/recording_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Record {
    std::uint32_t codePoint = 0;
    float width = 0, height = 0;
    int advance = 0, offsetX = 0, offsetY = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// A descriptor in the font's file format; `truncateTo` cuts the file to that many bytes.
std::vector<std::uint8_t> descriptor(int pixelSize, int declaredLineHeight, float spaceAdvance,
                                     std::uint32_t count, const std::vector<Record>& records) {
    std::vector<std::uint8_t> out(36 + 38 * records.size(), 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    const auto putF = [&](std::size_t at, float f) {
        std::uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        put32(at, v);
    };
    const auto put16 = [&](std::size_t at, int v) {
        out[at] = std::uint8_t(v & 0xff);
        out[at + 1] = std::uint8_t((v >> 8) & 0xff);
    };
    put32(8, std::uint32_t(pixelSize));
    put32(16, std::uint32_t(declaredLineHeight));
    putF(28, spaceAdvance);
    put32(32, count);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const std::size_t at = 36 + 38 * i;
        put32(at, r.codePoint);
        putF(at + 4, r.u0);
        putF(at + 8, r.v0);
        putF(at + 12, r.u1);
        putF(at + 16, r.v1);
        putF(at + 20, r.width);
        putF(at + 24, r.height);
        put16(at + 28, r.advance);
        put16(at + 30, r.offsetX);
        put16(at + 32, r.offsetY);
    }
    return out;
}

class BitmapFont : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(core::Image(core::SizeT<int>{8, 4}, 0xffffffffu).savePng(page())); }
    std::string page() const { return dir.file("page.png"); }
    std::string write(const std::vector<std::uint8_t>& bytes, std::size_t size = std::string::npos) {
        const std::string path = dir.file("font" + std::to_string(files++) + ".font");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   std::streamsize(std::min(size, bytes.size())));
        return path;
    }
    // Loads a font from the descriptor bytes (cut to `size`) and the 8 × 4 page.
    void load(wy::Font& font, const std::vector<std::uint8_t>& bytes, std::size_t size = std::string::npos) {
        ASSERT_TRUE(font.load(write(bytes, size), page()));
    }
    test_support::TempDir dir;
    int files = 0;
};

TEST(Utf8, StrictDecoding) {
    const struct {
        std::string text;
        std::vector<std::uint32_t> codePoints;
    } cases[] = {
        {"A", {'A'}},
        {std::string("\0B", 2), {0, 'B'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"A\xC3", {'A', 0xFFFD}},                               // cut by the end
        {"\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},             // overlong
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                         // overlong 2-byte
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},             // surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // above U+10FFFF
        {"\x80"
         "A",
         {0xFFFD, 'A'}}, // continuation as lead
        {"\xFF", {0xFFFD}},
        {"\xC3(", {0xFFFD, '('}}, // bad continuation: only the lead is consumed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        std::vector<std::uint32_t> got;
        for (std::size_t pos = 0; pos < c.text.size();) got.push_back(wy::nextCodePoint(c.text, pos));
        EXPECT_EQ(got, c.codePoints);
    }
}

TEST_F(BitmapFont, HeaderOnlyAndShortDescriptors) {
    wy::Font a;
    load(a, descriptor(0, 12, 0, 0, {}));
    EXPECT_EQ(a.lineHeight(), 12);
    EXPECT_EQ(a.inkTop(), 0);
    EXPECT_EQ(a.inkBottom(), 12);

    // 36 to 73 bytes with records promised: none is read.
    const std::vector<std::uint8_t> one = descriptor(0, 12, 0, 3, {{'A', 5, 9, 6, 0, -9}});
    for (std::size_t size : {std::size_t(36), std::size_t(50), std::size_t(73)}) {
        SCOPED_TRACE(size);
        wy::Font f;
        load(f, one, size);
        EXPECT_EQ(f.glyph('A'), nullptr);
        EXPECT_EQ(f.lineHeight(), 12);
        EXPECT_EQ(f.inkTop(), 0);
        EXPECT_EQ(f.inkBottom(), 12);
    }
    wy::Font whole;
    load(whole, one, 74); // one whole record of the three promised
    ASSERT_NE(whole.glyph('A'), nullptr);
    EXPECT_EQ(whole.inkTop(), -9);
    EXPECT_EQ(whole.inkBottom(), 0);
}

TEST_F(BitmapFont, InkBandFromCapitalsAndDigitsOnly) {
    wy::Font lower;
    load(lower, descriptor(0, 0, 0, 2, {{'a', 5, 7, 6, 0, 4}, {'g', 5, 11, 6, 0, 4}}));
    EXPECT_EQ(lower.lineHeight(), 11); // the tallest record
    EXPECT_EQ(lower.inkTop(), 0);
    EXPECT_EQ(lower.inkBottom(), 11);

    wy::Font mixed;
    load(mixed, descriptor(0, 16, 0, 5,
                           {{'A', 5, 10, 6, 0, 3},
                            {'7', 5, 9, 6, 0, 5},
                            {'g', 5, 14, 6, 0, 5}, // lower case: no part in the band
                            {'B', 0, 20, 6, 0, 0}, // no width: no part
                            {'C', std::numeric_limits<float>::quiet_NaN(), 30, 6, 0, 0}}));
    EXPECT_EQ(mixed.inkTop(), 3);
    EXPECT_EQ(mixed.inkBottom(), 14);
    // A width that is not a number reads as 0, as do sizes beyond int.
    EXPECT_EQ(mixed.glyph('C')->width, 0);
    wy::Font huge;
    load(huge, descriptor(0, 16, 0, 1, {{'A', 1e20f, -1e20f, 6, 0, 0}}));
    EXPECT_EQ(huge.glyph('A')->width, 0);
    EXPECT_EQ(huge.glyph('A')->height, 0);
}

TEST_F(BitmapFont, SpaceAdvanceAndWidths) {
    const struct {
        int pixelSize;
        float spaceAdvance;
        int expected;
    } cases[] = {
        {13, 0, 6}, {0, 0, 4}, {13, 7.9f, 7}, {13, -3, 6}, {0, std::numeric_limits<float>::quiet_NaN(), 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixelSize);
        wy::Font f;
        // A glyph for 0x20 is never used for a space.
        load(f, descriptor(c.pixelSize, 10, c.spaceAdvance, 1, {{' ', 3, 3, 99, 0, 0}}));
        EXPECT_EQ(f.textWidth(" "), c.expected);
        EXPECT_EQ(f.textWidth("  "), 2 * c.expected);
    }

    wy::Font plain;
    load(plain, descriptor(13, 10, 0, 1, {{'A', 5, 9, 7, 0, 0}}));
    EXPECT_EQ(plain.textWidth(""), 0);
    EXPECT_EQ(plain.textWidth("A\xC3"), 7); // no U+FFFD glyph: it adds nothing
    EXPECT_EQ(plain.textWidth("AzA"), 14);
    wy::Font withReplacement;
    load(withReplacement, descriptor(13, 10, 0, 2, {{'A', 5, 9, 7, 0, 0}, {0xFFFD, 5, 9, 5, 0, 0}}));
    EXPECT_EQ(withReplacement.textWidth("A\xC3"), 12);
    EXPECT_EQ(withReplacement.textWidth("\xE0\x80\xAF"), 15);
}

TEST_F(BitmapFont, AlignmentMovesThePen) {
    // 'A' 7 wide: text width 7.
    const auto drawnAt = [&](int inkTop, int inkBottom, int halign, int valign) {
        wy::test::RecordingRenderer r; // outlives the font, which leaves it when destroyed
        wy::Font f;
        // Two capitals set the band: offsetY inkTop with height 1, and a bottom at inkBottom.
        load(f, descriptor(0, 16, 0, 2,
                           {{'A', 5, 1, 7, 1, inkTop}, {'B', 5, float(inkBottom - inkTop), 0, 0, inkTop}}));
        f.drawText(r, {100, 50}, "A", halign, valign, {255, 255, 255, 255});
        const std::vector<wy::test::RendererCall> draws = r.only("drawTexture");
        EXPECT_EQ(draws.size(), 1u);
        // The quad sits at the pen plus the glyph's offsets.
        return draws.empty() ? std::pair<float, float>{0, 0}
                             : std::pair<float, float>{draws[0].x - 1, draws[0].y - float(inkTop)};
    };
    EXPECT_EQ(drawnAt(0, 10, 0, 0), (std::pair<float, float>{100, 50}));
    EXPECT_EQ(drawnAt(0, 10, 1, 0).first, 97); // 7 / 2 = 3
    EXPECT_EQ(drawnAt(0, 10, 2, 0).first, 93);
    EXPECT_EQ(drawnAt(2, 11, 0, 1).second, 43);  // (13 + 1) / 2 = 7 up
    EXPECT_EQ(drawnAt(-11, 2, 0, 1).second, 55); // (-9 - 1) / 2 = -5: 5 down
    EXPECT_EQ(drawnAt(2, 11, 0, 2).second, 39);
    EXPECT_EQ(drawnAt(2, 11, 0, 0).second, 48);
}

TEST_F(BitmapFont, DrawsOneQuadPerGlyphWithTheTint) {
    wy::test::RecordingRenderer r;
    wy::Font f;
    load(f, descriptor(0, 16, 4, 2, {{'A', 5, 9, 7, 1, 2, 0.25f, 0.5f, 0.75f, 1.0f}, {'B', 6, 9, 8, 0, 2}}));
    f.drawText(r, {10, 20}, "A B?", 0, 0, {1, 2, 3, 4});
    const std::vector<wy::test::RendererCall> draws = r.only("drawTexture");
    ASSERT_EQ(draws.size(), 2u); // the space and the unknown '?' draw nothing
    EXPECT_EQ(draws[0].x, 11);
    EXPECT_EQ(draws[0].width, 5);
    EXPECT_EQ(draws[0].height, 9);
    EXPECT_EQ(draws[0].color, wy::packColor({1, 2, 3, 4}));
    EXPECT_EQ(draws[1].x, 10 + 7 + 4);
    // The page went up once, nearest-sampled, with its pixels.
    ASSERT_EQ(r.createdPixels.size(), 1u);
    EXPECT_EQ(r.createdPixels.begin()->second.size(), 8u * 4 * 4);
    EXPECT_EQ(r.createdPixels.begin()->second[3], 255);
}

TEST_F(BitmapFont, AMissingGlyphShowsTheReplacement) {
    // 'A' and U+FFFD (its own cell of the page, 5 wide): every other code point but a tab, a line feed
    // or a carriage return is drawn and measured as U+FFFD.
    wy::test::RecordingRenderer r;
    wy::Font f;
    load(f, descriptor(0, 16, 4, 2, {{'A', 5, 9, 7, 0, 0}, {0xFFFD, 5, 9, 6, 0, 0, 0.5f, 0, 1, 1}}));
    const struct {
        const char* text;
        std::vector<float> quadsAt; // x of each quad drawn from pen 0
        int width;
    } cases[] = {
        {"A?A", {0, 7, 13}, 20},
        {"A\xC3\x97"
         "A",
         {0, 7, 13},
         20},             // U+00D7, two bytes, one mark
        {"\xC3", {0}, 6}, // a sequence cut short is U+FFFD itself
        {"A\tA\nA\r", {0, 7, 14}, 21},
        {"A \x01", {0, 11}, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        r.calls.clear();
        f.drawText(r, {0, 0}, c.text, 0, 0, {255, 255, 255, 255});
        std::vector<float> at;
        for (const wy::test::RendererCall& call : r.only("drawTexture")) at.push_back(call.x);
        EXPECT_EQ(at, c.quadsAt);
        EXPECT_EQ(f.textWidth(c.text), c.width);
    }
    r.calls.clear();
    f.drawText(r, {0, 0}, "?", 0, 0, {255, 255, 255, 255});
    ASSERT_EQ(r.only("drawTexture").size(), 1u);
    EXPECT_EQ(r.only("drawTexture")[0].s0, 0.5f) << "the replacement's own cell";
}

TEST_F(BitmapFont, TextureMovesBetweenRenderers) {
    wy::test::RecordingRenderer first, second;
    wy::Font f;
    load(f, descriptor(0, 16, 4, 1, {{'A', 5, 9, 7, 0, 0}}));
    const wy::TextureHandle a = f.texture(first);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(f.texture(first), a); // made once
    EXPECT_EQ(first.resourceClients().size(), 1u);
    f.drawText(second, {0, 0}, "A", 0, 0, {255, 255, 255, 255});
    ASSERT_EQ(first.only("destroyTexture").size(), 1u);
    EXPECT_EQ(first.only("destroyTexture")[0].texture, a);
    EXPECT_TRUE(first.resourceClients().empty());
    EXPECT_EQ(second.only("createTexture").size(), 1u);
    EXPECT_EQ(second.resourceClients(), std::vector<wy::IRenderer::ResourceClient*>{&f});

    // After invalidateResources the texture is made again in the same renderer.
    f.invalidateResources();
    f.texture(second);
    EXPECT_EQ(second.only("createTexture").size(), 2u);
    EXPECT_EQ(second.resourceClients().size(), 1u);
}

TEST_F(BitmapFont, DestructionLeavesTheRenderer) {
    wy::test::RecordingRenderer r;
    {
        wy::Font f;
        load(f, descriptor(0, 16, 4, 0, {}));
        f.texture(r);
    }
    EXPECT_EQ(r.only("destroyTexture").size(), 1u);
    EXPECT_TRUE(r.resourceClients().empty());
    // A released font forgets its renderer: dying touches it no more (the sanitizer sees any call).
    {
        wy::Font f;
        load(f, descriptor(0, 16, 4, 0, {}));
        {
            wy::test::RecordingRenderer other;
            f.texture(other);
            EXPECT_EQ(other.resourceClients().size(), 1u);
        } // the renderer goes first and releases the font
        EXPECT_EQ(f.texture(r), f.texture(r));
    }
    EXPECT_EQ(r.only("destroyTexture").size(), 2u);
}

TEST_F(BitmapFont, LoadFailures) {
    wy::Font f;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(f.load(write(descriptor(0, 12, 0, 0, {})), dir.file("none.png")));
    // The reader's own line comes first.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "png: cannot open " + dir.file("none.png") +
                                                            "\nfont: cannot load image " +
                                                            dir.file("none.png") + "\n");
    EXPECT_EQ(f.pageWidth(), 0); // unchanged

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(f.load(dir.file("none.font"), page()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "font: cannot open " + dir.file("none.font") + "\n");
    EXPECT_EQ(f.pageWidth(), 8); // the page is taken over

    wy::Font g;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(g.load(write(descriptor(0, 12, 0, 0, {}), 35), page()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "font: descriptor too small\n");
    EXPECT_EQ(g.pageHeight(), 4);
}

TEST_F(BitmapFont, ShippedStandardFont) {
    const std::string fonts = std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/Fonts/";
    wy::Font f;
    ASSERT_TRUE(f.load(fonts + "standard.font", fonts + "standard.png"));
    EXPECT_EQ(f.pixelSize(), 13);
    EXPECT_GT(f.lineHeight(), 12);
    for (char c = '!'; c <= '~'; ++c) EXPECT_NE(f.glyph(std::uint32_t(c)), nullptr) << c;
    EXPECT_NE(f.glyph(0xFFFD), nullptr);
    EXPECT_GT(f.inkBottom() - f.inkTop(), 8);
    EXPECT_EQ(f.textWidth("AB"), f.glyph('A')->advance + f.glyph('B')->advance);
}

} // namespace
