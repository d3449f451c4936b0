// One 1024 × 1024 RGBA page that coverage bitmaps are shelf-packed into, as (255, 255, 255, coverage),
// kept as a texture of the renderer that drew last and brought up to date through the rectangle written
// since the last upload. The font and the icon atlas each own one.
#pragma once

#include <cstdint>
#include <vector>

#include "wyui/renderer.h"

namespace wy {

class AtlasPage {
public:
    static constexpr int kSide = 1024;

    // `owner` is the resource client the renderer calls back; it forwards to releaseResources and
    // invalidateResources below.
    explicit AtlasPage(IRenderer::ResourceClient* owner) : owner_(owner) {}
    ~AtlasPage() { dropTexture(); }
    AtlasPage(const AtlasPage&) = delete;
    AtlasPage& operator=(const AtlasPage&) = delete;

    // A blank page, empty shelves; a texture of the earlier page cannot hold it and is destroyed.
    void reset();
    bool empty() const { return pixels_.empty(); }

    // Room for a w × h bitmap, at (x, y) on the page; false when the page is empty or full, or the
    // bitmap is wider or taller than the page. The caller writes the texels, then marks them.
    bool place(int w, int h, int& x, int& y);
    // The texel at (x, y): four bytes.
    std::uint8_t* texel(int x, int y) {
        return pixels_.data() + (std::size_t(y) * kSide + std::size_t(x)) * 4;
    }
    // Texels written since the last upload.
    void markWritten(int x, int y, int w, int h);

    // Creates the texture on this renderer (destroying one on another) or uploads what was written.
    void syncTexture(IRenderer& renderer);
    void dropTexture();
    void releaseResources();
    void invalidateResources();

    TextureHandle texture() const { return texture_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    IRenderer::ResourceClient* owner_;
    TextureHandle texture_ = 0;
    IRenderer* renderer_ = nullptr;
    bool uploaded_ = false;
    std::vector<std::uint8_t> pixels_;
    int gap_ = 1, penX_ = 1, penY_ = 1, shelfHeight_ = 0;
    bool dirty_ = false;
    int dirtyX0_ = 0, dirtyY0_ = 0, dirtyX1_ = 0, dirtyY1_ = 0;
};

} // namespace wy
