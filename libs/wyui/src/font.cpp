// The UTF-8 rule and the bitmap font.
#include "wyui/font.h"

#include "wyui/png.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace wy {

namespace {

// Records start directly after these bytes, so a file shorter than this is refused before any
// header field is read.
constexpr std::size_t kHeaderBytes = 36;
// The stride between records. The fields read from each one end at byte 34; the rest is skipped.
constexpr std::size_t kRecordBytes = 38;
// The ink band's running minimum starts here, as far below any real offset as it needs to be.
constexpr int kInkTopStart = 1048576;
constexpr float kDefaultSpaceAdvance = 4.0f;

// Builds the value byte by byte, lowest first, so neither the machine's byte order nor the
// pointer's alignment matters. FE FF FF FF gives -2.
std::int32_t readI32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}
std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(readI32(p));
}
float readF32(const std::uint8_t* p) {
    const std::uint32_t bits = readU32(p);
    float f = 0;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
std::int16_t readI16(const std::uint8_t* p) {
    // The bytes are joined as int and then cut to 16 bits, so FE FF becomes -2; glyph offsets may
    // be negative.
    return std::int16_t(std::uint16_t(p[0] | p[1] << 8));
}

// Truncation toward zero; a value that is not a number or outside int counts as 0 (converting it is
// undefined).
int truncated(float f) {
    // Written as a negated range test because a NaN fails both comparisons and so has to land in
    // the return.
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
    return static_cast<int>(f);
}

} // namespace

// Needs pos < text.size(), and moves pos by at least one byte, so loops over a text always end.
// Malformed input uses up one byte and yields the replacement character: E2 82 41 gives two
// replacements and then 'A', so the good letter is not swallowed.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    std::uint32_t value = 0, minimum = 0;
    // The lead byte's top bits give the length and the remaining bits start the value. A stray
    // continuation byte or a lead of F8 and above matches no branch, leaving length 0, which
    // counts as invalid.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    bool valid = length != 0 && text.size() - pos >= std::size_t(length);
    for (int i = 1; valid && i < length; ++i) {
        const std::uint8_t b = byte(pos + std::size_t(i));
        if ((b & 0xC0) != 0x80) valid = false;
        // Each continuation byte adds six bits: E2 82 AC goes 2, then 2 * 64 + 2 = 130, then 130 *
        // 64 + 44 = 8364, which is U+20AC.
        value = value << 6 | (b & 0x3F);
    }
    // The minimum rejects overlong forms, such as C0 80 for 0; surrogates and values past the
    // Unicode limit are refused as well.
    if (valid && (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)) valid = false;
    if (!valid) {
        ++pos;
        return kReplacementCharacter;
    }
    pos += std::size_t(length);
    return value;
}

// ---- Font
// ---------------------------------------------------------------------------------------------------

Font::~Font() {
    // Unregistering keeps the renderer from calling back into a destroyed font.
    if (renderer_ != nullptr) {
        if (texture_ != 0) renderer_->destroyTexture(texture_);
        renderer_->removeResourceClient(this);
    }
}

// Forgets the texture without destroying it, and forgets the renderer too; the next texture() call
// starts afresh from pixels_.
void Font::releaseResources() {
    texture_ = 0;
    renderer_ = nullptr;
}

// Only the handle is dropped; the renderer is kept, and texture() uploads the page again on the
// next draw.
void Font::invalidateResources() {
    texture_ = 0;
}

bool Font::load(const std::string& descriptorPath, const std::string& pagePath) {
    PngImage page = loadPng(pagePath);
    if (page.width < 1 || page.height < 1) {
        std::fprintf(stderr, "font: cannot load image %s\n", pagePath.c_str());
        return false;
    }
    pixels_ = std::move(page.pixels);
    pageWidth_ = page.width;
    pageHeight_ = page.height;

    std::FILE* f = std::fopen(descriptorPath.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "font: cannot open %s\n", descriptorPath.c_str());
        return false;
    }
    // A failed seek or ftell() leaves -1, which the minimum-size test below turns away together
    // with short files.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < long(kHeaderBytes) || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        std::fputs("font: descriptor too small\n", stderr);
        return false;
    }
    std::vector<std::uint8_t> bytes(std::size_t(size), 0);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    (void)got; // what cannot be read stays zero
    std::fclose(f);

    pixelSize_ = readI32(&bytes[8]);
    declaredLineHeight_ = readI32(&bytes[16]);
    spaceAdvance_ = readF32(&bytes[28]);
    const std::uint32_t count = readU32(&bytes[32]);

    if (count != 0) {
        int maxHeight = 0;
        int inkMin = kInkTopStart, inkMax = 0;
        // The file's own count is not enough: a record is read only if it fits completely. A file
        // of 112 bytes holds two at most (36 + 2 * 38), whatever count says.
        for (std::size_t i = 0; i < count && kHeaderBytes + (i + 1) * kRecordBytes <= bytes.size(); ++i) {
            const std::uint8_t* r = &bytes[kHeaderBytes + i * kRecordBytes];
            Glyph g;
            const std::uint32_t cp = readU32(r);
            g.uMin = readF32(r + 4);
            g.vMin = readF32(r + 8);
            g.uMax = readF32(r + 12);
            g.vMax = readF32(r + 16);
            g.width = truncated(readF32(r + 20));
            g.height = truncated(readF32(r + 24));
            g.advance = readI16(r + 28);
            g.offsetX = readI16(r + 30);
            g.offsetY = readI16(r + 32);
            maxHeight = std::max(maxHeight, g.height);
            // A repeated code point replaces the earlier glyph, though both have counted toward
            // maxHeight.
            glyphs_[cp] = g;
            // Only capitals and digits shape the ink band, so descenders and accents do not shift
            // vertically aligned text.
            const bool inkGlyph = (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
            if (inkGlyph && g.width > 0 && g.height > 0) {
                inkMin = std::min(inkMin, g.offsetY);
                inkMax = std::max(inkMax, g.offsetY + g.height);
            }
        }
        lineHeight_ = declaredLineHeight_ >= 1 ? declaredLineHeight_ : maxHeight;
        inkTop_ = inkMin;
        inkBottom_ = inkMax;
        // With no inked capital or digit the start values remain, minimum above maximum, and the
        // whole line height serves as the band.
        if (!(inkMin < inkMax)) {
            inkTop_ = 0;
            inkBottom_ = lineHeight_;
        }
    } else {
        lineHeight_ = declaredLineHeight_ > 0 ? declaredLineHeight_ : 0;
        inkBottom_ = lineHeight_;
        inkTop_ = 0;
    }
    // The negated test also catches NaN. A pixel size of 15 then gives an advance of 7, as the
    // halving is done on integers.
    if (!(spaceAdvance_ > 0)) spaceAdvance_ = pixelSize_ > 0 ? float(pixelSize_ / 2) : kDefaultSpaceAdvance;
    return true;
}

// Must advance by the same rules as drawText(), which aligns by this result. The sum is kept in 64
// bits and clamped, so a very long text cannot overflow.
int Font::textWidth(const std::string& text) const {
    std::int64_t width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::uint32_t cp = nextCodePoint(text, pos);
        // A space uses the header's advance even when the font has a glyph for it.
        if (cp == ' ') {
            width += truncated(spaceAdvance_);
        } else if (const Glyph* g = shownGlyph(cp)) {
            width += g->advance;
        }
    }
    return int(std::clamp<std::int64_t>(width, INT_MIN, INT_MAX));
}

void Font::drawText(IRenderer& renderer, Pos pos, const std::string& text, int halign, int valign,
                    const Color& colour) {
    const TextureHandle page = texture(renderer);
    if (page == 0) return;
    std::int64_t x = pos.x, y = pos.y;
    if (halign == 1)
        x -= textWidth(text) / 2;
    else if (halign == 2)
        x -= textWidth(text);
    if (valign == 1) {
        const std::int64_t d = std::int64_t(inkTop_) + inkBottom_;
        // Puts the middle of the ink band on pos.y, with halves rounded away from zero: a band
        // from 3 to 12 sums to 15 and moves the text up by 16 / 2 = 8.
        y -= d >= 0 ? (d + 1) / 2 : (d - 1) / 2;
    } else if (valign == 2) {
        y -= inkBottom_;
    } else {
        // Top alignment places the top of the ink, not of the line, on pos.y.
        y -= inkTop_;
    }
    const std::uint32_t tint = packColor(colour);
    for (std::size_t p = 0; p < text.size();) {
        const std::uint32_t cp = nextCodePoint(text, p);
        if (cp == ' ') {
            x += truncated(spaceAdvance_);
            continue;
        }
        const Glyph* g = shownGlyph(cp);
        // With neither its own glyph nor a replacement, a character takes no room, as in
        // textWidth().
        if (g == nullptr) continue;
        renderer.drawTexture(page, tint, float(x + g->offsetX), float(y + g->offsetY), float(g->width),
                             float(g->height), g->uMin, g->vMin, g->uMax, g->vMax);
        x += g->advance;
    }
}

// Creates the texture on first use and reuses it while the renderer stays the same. A font serves
// one renderer at a time: drawing with another destroys the old texture and unregisters there
// first. Returns 0 without a loaded page.
TextureHandle Font::texture(IRenderer& renderer) {
    if (pixels_.empty() || pageWidth_ <= 0 || pageHeight_ <= 0) return 0;
    if (renderer_ == &renderer && texture_ != 0) return texture_;
    if (renderer_ != nullptr && renderer_ != &renderer) {
        if (texture_ != 0) renderer_->destroyTexture(texture_);
        renderer_->removeResourceClient(this);
        texture_ = 0;
    }
    // pixels_ is kept after the upload, since a lost texture or a change of renderer needs it
    // again.
    texture_ = renderer.createTexture(pageWidth_, pageHeight_, pixels_.data(), false);
    renderer_ = &renderer;
    renderer.addResourceClient(this);
    return texture_;
}

const Font::Glyph* Font::glyph(std::uint32_t codePoint) const {
    const auto it = glyphs_.find(codePoint);
    return it == glyphs_.end() ? nullptr : &it->second;
}

// The order is the character's own glyph, then nothing for layout characters, then the replacement
// glyph; the result is null if the font lacks that too.
const Font::Glyph* Font::shownGlyph(std::uint32_t codePoint) const {
    if (const Glyph* own = glyph(codePoint)) return own;
    // Layout characters move the pen or end a line; they are never marked.
    if (codePoint == '\t' || codePoint == '\n' || codePoint == '\r') return nullptr;
    return glyph(kReplacementCharacter);
}

} // namespace wy
