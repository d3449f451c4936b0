// The FreeType font: glyph cache, shelf-packed page, dirty-rectangle upload.
#include "wyui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>

namespace wy {

namespace {

// FreeType sizes a face to at most this many pixels per em.
constexpr double kMaxPixelSize = 65535;
// A start value no glyph offset comes near; used with both signs, it leaves bottom below top until
// a glyph has been taken.
constexpr int kInkStart = 1 << 30;
// The missing-glyph box, in fractions of the pixel size.
constexpr float kBoxHeight = 0.62f;
constexpr float kBoxWidth = 0.42f;
constexpr float kBoxBearing = 0.12f;
// Compared with the rounded row count, before the minimum height of 6 is applied.
constexpr long kThickBorderFrom = 24; // rows of box at which the border grows past 1 px

// Tab, line feed, carriage return and space. glyph() loads these even when the face has no index
// for them, so they are not shown as the missing-glyph box on that account.
bool alwaysLoaded(std::uint32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
}

} // namespace

FreetypeFont::~FreetypeFont() {
    // The face must go before the library, since FT_Done_FreeType also destroys the faces that
    // still belong to it.
    page_.dropTexture();
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
}

void FreetypeFont::releaseResources() {
    page_.releaseResources();
}

void FreetypeFont::invalidateResources() {
    page_.invalidateResources();
}

bool FreetypeFont::load(const std::string& path, int size, float scale) {
    // The library is set up once and kept across reloads; after a failure the pointer is null
    // again, so a later load() can retry.
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return false;
    }
    // The old face is given up before the new one is opened, so a failed load leaves no face at
    // all, which the measuring and drawing methods check for.
    if (face_ != nullptr) {
        FT_Done_Face(face_);
        face_ = nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) return false;
    face_ = face;
    path_ = path;
    // Must come before setPixelSize(), which already rasterises glyphs for the ink band. Cache
    // keys hold only size and character, so glyphs of the previous face would otherwise be found.
    reset();
    setPixelSize(size, scale);
    return true;
}

void FreetypeFont::reset() {
    cache_.clear();
    page_.reset();
    rasterised_ = 0;
}

void FreetypeFont::setPixelSize(int size, float scale) {
    if (face_ == nullptr) return;
    // Rounded half away from zero; a product that is not a number or beyond FreeType's range is clamped.
    const double wanted = double(size) * double(scale);
    // 13 at a scale of 1.5 is 19.5 and becomes 20. A NaN fails the comparison and gives 1.
    pixelSize_ = wanted >= 1 ? int(std::lround(std::min(wanted, kMaxPixelSize))) : 1;
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixelSize_));
    const FT_Size_Metrics& m = face_->size->metrics;
    // FreeType metrics are in 1/64 pixel, hence the shifts: 1216 becomes 19.
    ascent_ = int(m.ascender >> 6);
    const long height = m.height >> 6;
    // The descender is negative below the baseline, so subtracting it adds: an ascent of 19 and a
    // descender of -5 make 24.
    lineHeight_ = height >= 1 ? int(height) : int(ascent_ - (m.descender >> 6));
    computeInkBand();
}

// Measures capitals and digits by way of glyph(), so each change of size also puts them into the
// cache and the page.
void FreetypeFont::computeInkBand() {
    int top = kInkStart, bottom = -kInkStart;
    const auto take = [&](std::uint32_t c) {
        const Glyph& g = glyph(c);
        if (g.notInAtlas || g.height == 0) return;
        top = std::min(top, g.offsetY);
        bottom = std::max(bottom, g.offsetY + g.height);
    };
    for (std::uint32_t c = 'A'; c <= 'Z'; ++c) take(c);
    for (std::uint32_t c = '0'; c <= '9'; ++c) take(c);
    inkTop_ = top;
    inkBottom_ = bottom;
    if (bottom < top) {
        inkTop_ = 0;
        inkBottom_ = lineHeight_;
    }
}

// One box per pixel size, cached under its own key and shared by all characters the face lacks.
const FreetypeFont::Glyph& FreetypeFont::missingGlyph() {
    const GlyphKey key{pixelSize_, kMissingGlyph};
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    const float s = float(pixelSize_);
    // At size 20 the box is 8 by 12 with a bearing of 2, an advance of 12 and a 1-pixel border; at
    // size 40 it has 25 rows and a border of 25 / 12 = 2. The minimums keep it a visible frame at
    // tiny sizes.
    const long rows = std::lround(s * kBoxHeight);
    const int h = int(std::max(6L, rows));
    const int w = int(std::max(4L, std::lround(s * kBoxWidth)));
    const int bearing = int(std::max(1L, std::lround(s * kBoxBearing)));
    const int t = rows < kThickBorderFrom ? 1 : h / 12;
    std::vector<std::uint8_t> box(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < t || y >= h - t || x < t || x >= w - t)
                box[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 255;
    Glyph g;
    g.width = w;
    g.height = h;
    g.offsetX = bearing;
    g.offsetY = -h;
    g.advance = w + 2 * bearing;
    // If the page has no room the glyph is still cached with its advance, so text keeps its
    // spacing and the packing is not tried again.
    if (!pack(g, box.data(), w, w, h, false)) g.notInAtlas = true;
    ++rasterised_;
    return cache_.emplace(key, g).first->second;
}

// Finds or rasterises a glyph at the current size. A character without an index, or one that fails
// to load, yields the shared box.
const FreetypeFont::Glyph& FreetypeFont::glyph(std::uint32_t c) {
    const GlyphKey key{pixelSize_, c};
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (face_ == nullptr) {
        Glyph empty;
        empty.notInAtlas = true;
        return cache_.emplace(key, empty).first->second;
    }
    if (FT_Get_Char_Index(face_, c) == 0 && !alwaysLoaded(c)) return missingGlyph();
    if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) return missingGlyph();
    ++rasterised_;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    Glyph g;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.offsetX = slot->bitmap_left;
    // FreeType counts bitmap_top upward from the baseline, while offsets here grow downward.
    g.offsetY = -slot->bitmap_top;
    g.advance = int(slot->advance.x >> 6);
    // A blank glyph such as a space has no bitmap: it takes no room on the page but keeps its
    // advance.
    if (g.width != 0 && g.height != 0) {
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        const bool known = mono || bm.pixel_mode == FT_PIXEL_MODE_GRAY;
        if (!known || bm.buffer == nullptr || !pack(g, bm.buffer, bm.pitch, g.width, g.height, mono))
            g.notInAtlas = true;
    } else {
        g.notInAtlas = true;
    }
    return cache_.emplace(key, g).first->second;
}

// Copies a coverage bitmap into the page and sets the glyph's texture coordinates. Returns false,
// with the glyph unchanged, when no place is found.
bool FreetypeFont::pack(Glyph& g, const std::uint8_t* coverage, int pitch, int w, int h, bool mono) {
    int x0 = 0, y0 = 0;
    if (!page_.place(w, h, x0, y0)) return false;
    for (int y = 0; y < h; ++y) {
        // A negative pitch stores the rows bottom-up.
        const std::uint8_t* row = pitch >= 0 ? coverage + std::ptrdiff_t(y) * pitch
                                             : coverage + std::ptrdiff_t(h - 1 - y) * -std::ptrdiff_t(pitch);
        std::uint8_t* out = page_.texel(x0, y0 + y);
        for (int x = 0; x < w; ++x, out += 4) {
            // Mono rows hold eight pixels per byte, leftmost in the highest bit: x = 10 is bit 5
            // of byte 1. Gray rows hold one byte per pixel.
            const std::uint8_t v = mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
            // The colour is plain white and the coverage goes into alpha, so one stored glyph
            // serves every text colour.
            out[0] = out[1] = out[2] = 255;
            out[3] = v;
        }
    }
    page_.markWritten(x0, y0, w, h);
    g.uMin = float(x0) / kPageSide;
    g.vMin = float(y0) / kPageSide;
    g.uMax = float(x0 + w) / kPageSide;
    g.vMax = float(y0 + h) / kPageSide;
    return true;
}

int FreetypeFont::textWidth(const std::string& text) {
    // A failed reload leaves glyphs of the old face cached; without a face nothing measures.
    if (face_ == nullptr) return 0;
    std::int64_t width = 0;
    // Measuring rasterises any glyph not yet cached, which is why this method is not const.
    for (std::size_t pos = 0; pos < text.size();) width += glyph(nextCodePoint(text, pos)).advance;
    return int(std::clamp<std::int64_t>(width, INT_MIN, INT_MAX));
}

void FreetypeFont::drawText(IRenderer& renderer, Pos pos, const std::string& text, int halign, int valign,
                            const Color& colour) {
    if (face_ == nullptr) return;
    // Every glyph is packed before the page is sent, so one upload covers the whole text.
    std::vector<std::uint32_t> codePoints;
    // Summed in the packing loop, so alignment needs no second pass through textWidth().
    std::int64_t width = 0;
    for (std::size_t p = 0; p < text.size();) {
        codePoints.push_back(nextCodePoint(text, p));
        width += glyph(codePoints.back()).advance;
    }
    // Has to follow the loop above; a glyph packed later would be missing from the texture used
    // below.
    page_.syncTexture(renderer);
    std::int64_t x = pos.x, y = pos.y;
    if (halign == 1)
        x -= width / 2;
    else if (halign != 0)
        x -= width;
    if (valign == 1) {
        const std::int64_t d = std::int64_t(inkTop_) + inkBottom_;
        y -= d >= 0 ? (d + 1) / 2 : (d - 1) / 2;
    } else if (valign == 2) {
        y -= inkBottom_;
    } else {
        y -= inkTop_;
    }
    const std::uint32_t tint = packColor(colour);
    for (const std::uint32_t c : codePoints) {
        const Glyph& g = glyph(c);
        // Glyphs without a place on the page are not drawn, but the pen still moves by their
        // advance.
        if (!g.notInAtlas && g.width > 0 && g.height > 0)
            renderer.drawTexture(page_.texture(), tint, float(x + g.offsetX), float(y + g.offsetY),
                                 float(g.width), float(g.height), g.uMin, g.vMin, g.uMax, g.vMax);
        x += g.advance;
    }
}

} // namespace wy
