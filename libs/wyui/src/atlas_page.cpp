// The shelf-packed page shared by the font and the icon atlas.
#include "wyui/atlas_page.h"

#include <algorithm>

namespace wy {

// Starts an empty, fully transparent page. It needs no dirty area, because dropping the texture
// makes the next syncTexture upload everything.
void AtlasPage::reset() {
    dropTexture();
    pixels_.assign(std::size_t(kSide) * kSide * 4, 0);
    dirty_ = false;
    dirtyX0_ = dirtyY0_ = dirtyX1_ = dirtyY1_ = 0;
    shelfHeight_ = 0;
    penX_ = penY_ = gap_;
}

// Fills shelves left to right and never returns to an earlier one. With a gap of 1, a 10 × 12
// bitmap lands at (1, 1) and the next at (12, 1); a new shelf would start at y = 14. On failure x
// and y stay unwritten.
bool AtlasPage::place(int w, int h, int& x, int& y) {
    if (pixels_.empty()) return false;
    // A bitmap wider or taller than the page never fits, on any shelf.
    if (w <= 0 || h <= 0 || std::int64_t(w) + 2 * gap_ > kSide || std::int64_t(h) + 2 * gap_ > kSide)
        return false;
    if (std::int64_t(penX_) + w + gap_ > kSide) {
        penY_ += shelfHeight_ + gap_;
        penX_ = gap_;
        shelfHeight_ = 0;
    }
    shelfHeight_ = std::max(shelfHeight_, h);
    if (std::int64_t(penY_) + h + gap_ > kSide) return false;
    x = penX_;
    y = penY_;
    penX_ += w + gap_;
    return true;
}

// Keeps one bounding box with exclusive right and bottom edges: 10 × 12 at (1, 1) and 5 × 5 at
// (12, 1) give x 1 to 17, y 1 to 13.
void AtlasPage::markWritten(int x, int y, int w, int h) {
    if (dirty_) {
        dirtyX0_ = std::min(dirtyX0_, x);
        dirtyY0_ = std::min(dirtyY0_, y);
        dirtyX1_ = std::max(dirtyX1_, x + w);
        dirtyY1_ = std::max(dirtyY1_, y + h);
    } else {
        dirtyX0_ = x;
        dirtyY0_ = y;
        dirtyX1_ = x + w;
        dirtyY1_ = y + h;
        dirty_ = true;
    }
}

void AtlasPage::syncTexture(IRenderer& renderer) {
    if (pixels_.empty()) return;
    if (!uploaded_ || texture_ == 0 || renderer_ != &renderer) {
        // The old texture belongs to the previous renderer, so it must be destroyed there before
        // the handle is overwritten.
        if (renderer_ != nullptr && renderer_ != &renderer) {
            if (texture_ != 0) renderer_->destroyTexture(texture_);
            renderer_->removeResourceClient(owner_);
        }
        texture_ = renderer.createTexture(kSide, kSide, pixels_.data(), false);
        renderer_ = &renderer;
        renderer.addResourceClient(owner_);
        uploaded_ = true;
        // The full upload already carried the pending writes.
        dirty_ = false;
        return;
    }
    if (!dirty_) return;
    const int w = dirtyX1_ - dirtyX0_, h = dirtyY1_ - dirtyY0_;
    // The rows of the dirty box lie a whole page width apart, so they are packed together for the
    // update.
    std::vector<std::uint8_t> buffer(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(texel(dirtyX0_, dirtyY0_ + y), std::size_t(w) * 4,
                    buffer.data() + std::size_t(y) * std::size_t(w) * 4);
    renderer.updateTexture(texture_, dirtyX0_, dirtyY0_, w, h, buffer.data());
    dirty_ = false;
}

void AtlasPage::dropTexture() {
    if (renderer_ != nullptr) {
        if (texture_ != 0) renderer_->destroyTexture(texture_);
        renderer_->removeResourceClient(owner_);
    }
    texture_ = 0;
    renderer_ = nullptr;
    uploaded_ = false;
}

// Unlike dropTexture, this only forgets the handle and the renderer, without calling into the
// renderer.
void AtlasPage::releaseResources() {
    texture_ = 0;
    renderer_ = nullptr;
    uploaded_ = false;
}

// Keeps the renderer; the cleared flag makes the next syncTexture create the texture again from
// the pixels.
void AtlasPage::invalidateResources() {
    texture_ = 0;
    uploaded_ = false;
}

} // namespace wy
