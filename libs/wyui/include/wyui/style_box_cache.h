// The styled-box cache the skin draws role boxes and shadows through. Each distinct box or shadow is
// rasterised once on the CPU (4 × 4 samples a pixel) into a small image of its corners, uploaded as a
// texture and drawn as a nine-patch, so boxes of equal look share one texture.
//
// Index: keys · CachedPatch · shadeColor · StyleBoxCache.
//
// Radii, border widths and shadow numbers are style units: pixels are round(value × scale), rounding half
// away from zero. In pixels, border widths and radii are capped at kMaxBoxPixels and blurs at
// kMaxBlurPixels, so that a stray sheet cannot make images that take seconds to rasterise. Coordinates
// and sizes given to the drawing operations are pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "wyui/nine_patch.h"
#include "wyui/renderer.h"
#include "wyui/style.h"

namespace wy::ui {

inline constexpr int kMaxBoxPixels = 512;
inline constexpr int kMaxBlurPixels = 256;

// What shapes a box image; colours packed as the renderer's 32-bit colour.
struct StyleBoxKey {
    std::uint32_t background = 0;
    std::uint32_t background2 = 0; // the background again when gradient is off
    std::uint32_t borderColor = 0;
    std::uint32_t borderWidth = 0; // pixels
    std::uint32_t borderStyle = 0;
    std::uint32_t radiusTopLeft = 0; // pixels, limited to the box's maximum radius
    std::uint32_t radiusTopRight = 0;
    std::uint32_t radiusBottomRight = 0;
    std::uint32_t radiusBottomLeft = 0;
    std::uint32_t gradientHeight = 0; // the box height in pixels with a vertical gradient, else 0

    friend bool operator==(const StyleBoxKey&, const StyleBoxKey&) = default;
};

// What shapes a shadow image; the outer-shadow map keys boxShadow, the inner one innerShadow.
struct ShadowKey {
    std::uint32_t blur = 0;          // pixels
    std::uint32_t radiusTopLeft = 0; // pixels, not limited by any box
    std::uint32_t radiusTopRight = 0;
    std::uint32_t radiusBottomRight = 0;
    std::uint32_t radiusBottomLeft = 0;
    std::uint32_t color = 0;

    friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
};

// h = first field, then h = h × 1000003 XOR field for each following one, in 64 bits.
struct StyleBoxKeyHash {
    std::size_t operator()(const StyleBoxKey& key) const;
};
struct ShadowKeyHash {
    std::size_t operator()(const ShadowKey& key) const;
};

// A texture and the nine-patch over all of it. The handle may be 0 when the renderer made none; the
// entry then draws nothing until the maps are emptied.
struct CachedPatch {
    TextureHandle texture = 0;
    NinePatch patch;
};

// Adds delta to red, green and blue, each clamped to 0..255; alpha unchanged.
Color shadeColor(Color color, int delta);

class StyleBoxCache : public IRenderer::ResourceClient {
public:
    explicit StyleBoxCache(float scale = 1.0f);
    // Destroys every texture it still holds on the renderer that made them.
    virtual ~StyleBoxCache();
    StyleBoxCache(const StyleBoxCache&) = delete;
    StyleBoxCache& operator=(const StyleBoxCache&) = delete;

    // The renderer is going away: forget its handles without calling it.
    void releaseResources() override;
    // The handles are gone: forget them; the next draws rasterise again.
    void invalidateResources() override;

    float scale() const { return scale_; }
    // A scale other than the current one retires every entry: the images were made for the old one.
    virtual void setScale(float scale);

    // Nothing unless boxShadow is enabled with a visible colour and a blur above 0: the shadow is the box
    // moved by the scaled offsets and grown by the scaled blur on every side.
    virtual void drawBoxShadow(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                               float h);
    // Background (or gradient) and border with per-corner radii limited to half the smaller side. A
    // horizontal or diagonal gradient is filled directly through the renderer (border drawn solid).
    virtual void drawBox(IRenderer& renderer, const StateStyle& style, float x, float y, float w, float h);
    // Nothing unless innerShadow is enabled, visible and blurred: over the box's own size moved by the
    // offsets, not clipped to the box.
    virtual void drawInnerShadow(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                                 float h);
    // Moves the textures of all entries into `retired` and empties the maps; the next draw destroys them.
    virtual void clear();
    // Destroys every cached and retired texture through the renderer that holds them.
    virtual void releaseTextures();

    // The cached nine-patch of the style, rasterised and inserted on a miss; `maxRadius` 0 is no limit.
    const NinePatch* boxPatch(IRenderer& renderer, const StateStyle& style, int gradientHeight,
                              int maxRadius);
    const NinePatch* boxShadowPatch(IRenderer& renderer, const StateStyle& style);
    const NinePatch* innerShadowPatch(IRenderer& renderer, const StateStyle& style);

    StyleBoxKey boxKey(const StateStyle& style, int gradientHeight, int maxRadius) const;
    ShadowKey shadowKey(const ShadowSpec& shadow, const StateStyle& style) const;

    // Make an image and its texture on the renderer; the caller owns the result.
    CachedPatch rasterizeBox(IRenderer& renderer, const StateStyle& style, int gradientHeight, int maxRadius);
    CachedPatch rasterizeBoxShadow(IRenderer& renderer, const StateStyle& style);
    CachedPatch rasterizeInnerShadow(IRenderer& renderer, const StateStyle& style);

    std::unordered_map<StyleBoxKey, CachedPatch, StyleBoxKeyHash> boxes;
    std::unordered_map<ShadowKey, CachedPatch, ShadowKeyHash> boxShadows;
    std::unordered_map<ShadowKey, CachedPatch, ShadowKeyHash> innerShadows;
    // Textures of dropped entries, destroyed at the next draw.
    std::vector<TextureHandle> retired;

protected:
    float scale_ = 1.0f;
    // The renderer the textures live in; null before the first draw.
    IRenderer* renderer_ = nullptr;

private:
    // Adopts the renderer of a draw: textures of another renderer are destroyed there, retired ones here.
    void useRenderer(IRenderer& renderer);
    void retireAll();
    void destroyAll();
    CachedPatch rasterizeShadow(IRenderer& renderer, const ShadowSpec& shadow, const StateStyle& style,
                                bool inner);
};

} // namespace wy::ui
