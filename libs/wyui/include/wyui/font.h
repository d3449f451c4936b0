// The toolkit's text faces: the strict UTF-8 rule both share, the bitmap font (one page image and a
// binary descriptor placing each glyph), and the FreeType font (glyphs rasterised on first use into one
// 1024 × 1024 page). Both draw one textured quad per glyph through wy::IRenderer and hold their page
// texture as a resource client of the renderer they last drew with.
//
// Alignment: halign 0 left, 1 centred, 2 (the FreeType font: any other non-zero value) right of the
// text's width; valign 0 puts inkTop at pos.y, 1 centres the ink band on pos.y, 2 puts inkBottom there.
#pragma once

#include "wyui/atlas_page.h"
#include "wyui/geometry.h"
#include "wyui/renderer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace wy {

inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// The code point at `pos`, moving `pos` past it. A bad lead byte, a sequence cut by the end, a bad
// continuation byte, an overlong form, a surrogate or a value above U+10FFFF gives U+FFFD and moves one
// byte only. 0x00 is a code point like any other. `pos` must be below text.size().
std::uint32_t nextCodePoint(const std::string& text, std::size_t& pos);

// ---- bitmap font ---------------------------------------------------------------------------------------
class Font final : public IRenderer::ResourceClient {
public:
    struct Glyph {
        float uMin = 0, vMin = 0, uMax = 0, vMax = 0; // the glyph's rectangle on the page, 0..1
        int width = 0, height = 0;                    // quad size in pixels
        int advance = 0;                              // pen advance in pixels
        int offsetX = 0, offsetY = 0;                 // quad's top-left relative to the pen
    };

    Font() = default;
    // Destroys the page texture in its renderer and leaves that renderer's client list.
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    void releaseResources() override;
    void invalidateResources() override;

    // Loads the page (the toolkit's PNG reader) and then the descriptor; false with a "font: " line on
    // standard error when the page cannot be read (font unchanged), the descriptor cannot be opened or is
    // under 36 bytes (the page is already taken over). Loading again overwrites records of the same code
    // points and keeps the others.
    bool load(const std::string& descriptorPath, const std::string& pagePath);
    int textWidth(const std::string& text) const;
    void drawText(IRenderer& renderer, Pos pos, const std::string& text, int halign, int valign,
                  const Color& colour);
    // The page texture in `renderer`, made on demand (moved from the renderer it lived in); 0 without a page.
    TextureHandle texture(IRenderer& renderer);
    const Glyph* glyph(std::uint32_t codePoint) const;
    // The glyph text shows for a code point: its own, else U+FFFD's so that nothing vanishes unmarked;
    // null for a tab, a line break or a carriage return without a glyph, and when U+FFFD has none either.
    const Glyph* shownGlyph(std::uint32_t codePoint) const;

    int lineHeight() const { return lineHeight_; }
    int inkTop() const { return inkTop_; }
    int inkBottom() const { return inkBottom_; }
    float spaceAdvance() const { return spaceAdvance_; }
    int pixelSize() const { return pixelSize_; }
    int declaredLineHeight() const { return declaredLineHeight_; }
    int pageWidth() const { return pageWidth_; }
    int pageHeight() const { return pageHeight_; }

private:
    std::vector<std::uint8_t> pixels_;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    TextureHandle texture_ = 0;
    IRenderer* renderer_ = nullptr;
    std::map<std::uint32_t, Glyph> glyphs_;
    int pixelSize_ = 0;
    int declaredLineHeight_ = 0;
    int lineHeight_ = 0;
    int inkTop_ = 0;
    int inkBottom_ = 0;
    float spaceAdvance_ = 0;
};

// ---- FreeType font -------------------------------------------------------------------------------------
class FreetypeFont final : public IRenderer::ResourceClient {
public:
    struct Glyph {
        float uMin = 0, vMin = 0, uMax = 0, vMax = 0; // on the page
        int width = 0, height = 0;                    // bitmap size in pixels
        int offsetX = 0;                              // left bearing
        int offsetY = 0;         // minus the top bearing: the quad's top is baseline + offsetY
        int advance = 0;         // whole pixels
        bool notInAtlas = false; // nothing to draw: empty bitmap, page full or no face
    };
    struct GlyphKey {
        int pixelSize = 0;
        std::uint32_t codePoint = 0;
        friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
    };
    struct GlyphKeyHash {
        std::size_t operator()(const GlyphKey& k) const {
            return std::size_t(std::uint64_t(std::int64_t(k.pixelSize)) * 1000003u ^ k.codePoint);
        }
    };

    static constexpr int kPageSide = AtlasPage::kSide;
    // The key the missing-glyph box is cached under, at each pixel size.
    static constexpr std::uint32_t kMissingGlyph = 0x7FFFFFFF;

    FreetypeFont() = default;
    ~FreetypeFont();
    FreetypeFont(const FreetypeFont&) = delete;
    FreetypeFont& operator=(const FreetypeFont&) = delete;

    void releaseResources() override;
    void invalidateResources() override;

    // Opens the face at size × scale pixels (rounded); false, without a message, when FreeType cannot
    // start or the file is no face. Empties the page and the glyph cache.
    bool load(const std::string& path, int size, float scale);
    // size × scale pixels, rounded, at least 1. Glyphs of earlier sizes stay cached and on the page.
    void setPixelSize(int size, float scale);
    int textWidth(const std::string& text);
    void drawText(IRenderer& renderer, Pos pos, const std::string& text, int halign, int valign,
                  const Color& colour);
    // The glyph at the current pixel size, rasterised and packed on a miss.
    const Glyph& glyph(std::uint32_t codePoint);

    int lineHeight() const { return lineHeight_; }
    int ascent() const { return ascent_; }
    int inkTop() const { return inkTop_; }
    int inkBottom() const { return inkBottom_; }
    int pixelSize() const { return pixelSize_; }
    bool hasFace() const { return face_ != nullptr; }
    // The page: (255, 255, 255, coverage) where glyphs are packed, 0 elsewhere; empty before load.
    const std::vector<std::uint8_t>& atlas() const { return page_.pixels(); }
    TextureHandle texture() const { return page_.texture(); }
    // How many glyphs FreeType has rasterised since load (the missing box counts once per size).
    std::size_t rasterised() const { return rasterised_; }

private:
    void reset();
    void computeInkBand();
    const Glyph& missingGlyph();
    // Packs a w × h coverage bitmap; false when the page is full or the bitmap larger than the page.
    bool pack(Glyph& glyph, const std::uint8_t* coverage, int pitch, int w, int h, bool mono);

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    std::string path_;
    int pixelSize_ = 0;
    AtlasPage page_{this};
    std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> cache_;
    int lineHeight_ = 0, ascent_ = 0, inkTop_ = 0, inkBottom_ = 0;
    std::size_t rasterised_ = 0;
};

} // namespace wy
