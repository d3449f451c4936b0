// Writes the toolkit's fallback bitmap font: a page PNG and its binary descriptor, rasterised by FreeType
// from a TrueType face. Built on request only (ninja -C build make_bitmap_font), not part of the program.
//
// Usage: make_bitmap_font FACE.ttf PIXEL_SIZE OUT.font OUT.png
// Glyphs: 0x21 to 0x7E and U+FFFD when the face has it, white with the coverage in alpha. Each glyph's
// offsetY is measured from the top of the line (the face's ascender), so the pen y is the line's top.
#include "core/image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPageWidth = 256;
// Empty pixels around each glyph, also at the page border, so that filtered sampling does not pick
// up a neighbour.
constexpr int kGap = 1;
constexpr std::size_t kHeaderBytes = 36;
constexpr std::size_t kRecordBytes = 38;

// Coverage holds width * height bytes, row after row without padding. The offsets run from the pen
// to the bitmap's top left corner.
struct Glyph {
    std::uint32_t codePoint = 0;
    int width = 0, height = 0, advance = 0, offsetX = 0, offsetY = 0;
    int x = 0, y = 0; // on the page
    std::vector<std::uint8_t> coverage;
};

// Least significant byte first whatever the host's order: 0xFFFD is stored as FD FF 00 00.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
// Stores the float's bit pattern, copied with memcpy because a pointer cast would break the
// aliasing rules.
void putF(std::vector<std::uint8_t>& out, std::size_t at, float f) {
    std::uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    put32(out, at, v);
}
// Keeps the low 16 bits, so negative offsets come out in two's complement: -1 is stored as FF FF.
void put16(std::vector<std::uint8_t>& out, std::size_t at, int v) {
    out[at] = std::uint8_t(v & 0xff);
    out[at + 1] = std::uint8_t((v >> 8) & 0xff);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_bitmap_font FACE.ttf PIXEL_SIZE OUT.font OUT.png\n");
        return 2;
    }
    // Text that is not a number gives 0, which the check below rejects.
    const int pixelSize = std::atoi(argv[2]);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (pixelSize <= 0 || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "make_bitmap_font: cannot open %s at %s px\n", argv[1], argv[2]);
        return 1;
    }
    // A width of 0 means the same as the height. The size must be set before the metrics are read,
    // as they are scaled by it.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // FreeType metrics are in 1/64 pixel, so the shift rounds down to whole pixels: 850 becomes
    // 13.
    const int ascent = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int(face->size->metrics.height >> 6);
    // The space gets no glyph record; only its advance is kept, for the header.
    FT_Load_Char(face, ' ', FT_LOAD_DEFAULT);
    const float spaceAdvance = float(face->glyph->advance.x >> 6);

    std::vector<std::uint32_t> codePoints;
    for (std::uint32_t c = 0x21; c <= 0x7E; ++c) codePoints.push_back(c);
    // Index 0 means the face lacks the character. FT_Load_Char would not fail then but load the
    // face's missing-glyph shape.
    if (FT_Get_Char_Index(face, 0xFFFD) != 0) codePoints.push_back(0xFFFD);

    std::vector<Glyph> glyphs;
    int penX = kGap, penY = kGap, shelf = 0;
    for (const std::uint32_t c : codePoints) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        // The next FT_Load_Char overwrites this bitmap, so the coverage is copied out below.
        const FT_Bitmap& bm = face->glyph->bitmap;
        Glyph g;
        g.codePoint = c;
        g.width = int(bm.width);
        g.height = int(bm.rows);
        g.advance = int(face->glyph->advance.x >> 6);
        g.offsetX = face->glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline. With an ascent of 13 and a top of 10, the
        // glyph starts 3 pixels below the line's top.
        g.offsetY = ascent - face->glyph->bitmap_top;
        // Glyphs are packed on shelves from left to right. At penX 250 a glyph 8 wide would need
        // 259 pixels, so it opens a new shelf below the tallest glyph of the current one.
        if (penX + g.width + kGap > kPageWidth) {
            penY += shelf + kGap;
            penX = kGap;
            shelf = 0;
        }
        g.x = penX;
        g.y = penY;
        penX += g.width + kGap;
        shelf = std::max(shelf, g.height);
        // Rows in the FreeType bitmap are pitch bytes apart, which can exceed the width; the copy
        // drops the padding.
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) g.coverage.push_back(bm.buffer[y * bm.pitch + x]);
        glyphs.push_back(std::move(g));
    }
    // The last shelf has not been added to penY yet. The height is final only here, and the page
    // and the texture coordinates both depend on it.
    const int pageHeight = penY + shelf + kGap;

    core::Image page(core::SizeT<int>{kPageWidth, pageHeight}, 0u);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                page.setPixel(g.x + x, g.y + y,
                              0x00ffffffu | std::uint32_t(g.coverage[std::size_t(y * g.width + x)]) << 24);
    // The page is written first, so if it fails the descriptor is not touched.
    if (!page.savePng(argv[4])) {
        std::fprintf(stderr, "make_bitmap_font: cannot write %s\n", argv[4]);
        return 1;
    }

    // Zero-filled, so header and record bytes that are not set below are written as zeros.
    std::vector<std::uint8_t> out(kHeaderBytes + kRecordBytes * glyphs.size(), 0);
    put32(out, 8, std::uint32_t(pixelSize));
    put32(out, 16, std::uint32_t(lineHeight));
    putF(out, 28, spaceAdvance);
    put32(out, 32, std::uint32_t(glyphs.size()));
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        // Records follow the header without gaps: the first is at byte 36, the second at 74.
        const std::size_t at = kHeaderBytes + i * kRecordBytes;
        put32(out, at, g.codePoint);
        // Texture coordinates are fractions of the page: x 64 on a page 256 wide is 0.25.
        putF(out, at + 4, float(g.x) / kPageWidth);
        putF(out, at + 8, float(g.y) / float(pageHeight));
        putF(out, at + 12, float(g.x + g.width) / kPageWidth);
        putF(out, at + 16, float(g.y + g.height) / float(pageHeight));
        putF(out, at + 20, float(g.width));
        putF(out, at + 24, float(g.height));
        put16(out, at + 28, g.advance);
        put16(out, at + 30, g.offsetX);
        put16(out, at + 32, g.offsetY);
    }
    std::FILE* f = std::fopen(argv[3], "wb");
    // fclose is checked too, because buffered bytes may reach the disk only then and a full disk
    // would show up there.
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_bitmap_font: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%zu glyphs, page %dx%d, line height %d, space %.0f\n", glyphs.size(), kPageWidth, pageHeight,
                lineHeight, double(spaceAdvance));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
