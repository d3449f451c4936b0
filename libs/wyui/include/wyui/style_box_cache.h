// The styled-box cache the skin draws role boxes and shadows through. Radii, border widths and shadow
// numbers are style units scaled by the cache's own scale.
//
// For now boxes are drawn straight through the renderer's rounded-rectangle operations and no texture is
// cached; the rasterized nine-patches come with the styled-box rasterizer. The operations are virtual so
// tests can record what the skin asks for.
#pragma once

#include <vector>

#include "wyui/renderer.h"
#include "wyui/style.h"

namespace wy::ui {

class StyleBoxCache {
public:
    explicit StyleBoxCache(float scale = 1.0f);
    // Destroys every texture it still holds on the renderer that made them.
    virtual ~StyleBoxCache();
    StyleBoxCache(const StyleBoxCache&) = delete;
    StyleBoxCache& operator=(const StyleBoxCache&) = delete;

    float scale() const { return scale_; }
    virtual void setScale(float scale);

    // Nothing unless the shadow is enabled, its alpha is not 0 and its blur is at least 1: the box moved
    // by the scaled offsets and grown by the scaled blur on each side.
    virtual void drawBoxShadow(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                               float h);
    // Background or gradient, rounded corners limited to half the smaller side, and the border.
    virtual void drawBox(IRenderer& renderer, const StateStyle& style, float x, float y, float w, float h);
    // Nothing unless the inner shadow is enabled, visible and blurred; the box moved by its offsets.
    virtual void drawInnerShadow(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                                 float h);
    // Empties the caches; their textures wait in `retired` for release.
    virtual void clear();
    // Destroys every cached and retired texture through the renderer that holds them.
    virtual void releaseTextures();

    std::vector<TextureHandle> retired;

protected:
    float scale_ = 1.0f;
    IRenderer* renderer_ = nullptr;
};

} // namespace wy::ui
