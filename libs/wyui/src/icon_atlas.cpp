// The icon atlas: layer entries per target size, a shelf-packed page and one texture upload per draw.
#include "wyui/icon_atlas.h"

#include <algorithm>

namespace wy {

IconAtlas::LayerKey::LayerKey(int w, int h, int number, int layerIndex)
    : packedSize(static_cast<int>((static_cast<std::uint32_t>(w) << 16) |
                                  (static_cast<std::uint32_t>(h) & 0xFFFFu))),
      width(w), height(h), icon(number), layer(layerIndex) {}

std::size_t IconAtlas::LayerKeyHash::operator()(const LayerKey& key) const {
    const auto wide = [](int v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); };
    std::uint64_t h = wide(key.packedSize) * 1000003u;
    h ^= wide(key.icon) * 9176u + 0x9E3779B9u + (h << 6) + (h >> 2);
    h ^= wide(key.layer) + 0x9E3779B9u + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

IconAtlas::IconAtlas(const IconLibrary& library) : library_(library) {}

IconAtlas::~IconAtlas() {
    dropTexture();
}

void IconAtlas::releaseResources() {
    texture_ = 0;
    renderer_ = nullptr;
    uploaded_ = false;
}

void IconAtlas::invalidateResources() {
    texture_ = 0;
    uploaded_ = false;
}

void IconAtlas::dropTexture() {
    if (renderer_ != nullptr) {
        if (texture_ != 0) renderer_->destroyTexture(texture_);
        renderer_->removeResourceClient(this);
    }
    texture_ = 0;
    renderer_ = nullptr;
    uploaded_ = false;
}

int IconAtlas::idOf(const std::string& name) {
    const auto [it, inserted] = numbers_.try_emplace(name, 0);
    if (inserted) it->second = static_cast<int>(numbers_.size());
    return it->second;
}

const IconAtlas::LayerEntry& IconAtlas::layerEntry(const std::string& name, int number, int layer, int w,
                                                   int h) {
    const LayerKey key(w, h, number, layer);
    const auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    LayerEntry entry;
    if (!library_.rasterizeLayer(name, layer, w, h, scratch_)) {
        entry.notInAtlas = true;
    } else {
        entry.offsetX = scratch_.left;
        entry.offsetY = scratch_.top;
        entry.bitmapWidth = scratch_.width;
        entry.bitmapHeight = scratch_.height;
        entry.fitWidth = scratch_.iconWidth;
        entry.fitHeight = scratch_.iconHeight;
        if (!pack(entry, scratch_.coverage.data(), scratch_.width, scratch_.height)) entry.notInAtlas = true;
    }
    return cache_.emplace(key, entry).first->second;
}

bool IconAtlas::pack(LayerEntry& entry, const std::uint8_t* coverage, int w, int h) {
    if (atlas_.empty()) {
        // The page is made on the first pack; a texture of an earlier page cannot hold it.
        atlas_.assign(std::size_t(kPageSide) * kPageSide * 4, 0);
        dropTexture();
        shelfHeight_ = 0;
        penX_ = penY_ = gap_;
        dirty_ = false;
    }
    // A bitmap wider or taller than the page never fits, on any shelf.
    if (w <= 0 || h <= 0 || std::int64_t(w) + 2 * gap_ > kPageSide || std::int64_t(h) + 2 * gap_ > kPageSide)
        return false;
    if (std::int64_t(penX_) + w + gap_ > kPageSide) {
        penY_ += shelfHeight_ + gap_;
        penX_ = gap_;
        shelfHeight_ = 0;
    }
    shelfHeight_ = std::max(shelfHeight_, h);
    if (std::int64_t(penY_) + h + gap_ > kPageSide) return false;
    const int x0 = penX_, y0 = penY_;
    penX_ += w + gap_;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = coverage + std::size_t(y) * std::size_t(w);
        std::uint8_t* out = atlas_.data() + (std::size_t(y0 + y) * kPageSide + std::size_t(x0)) * 4;
        for (int x = 0; x < w; ++x, out += 4) {
            out[0] = out[1] = out[2] = 255;
            out[3] = row[x];
        }
    }
    if (dirty_) {
        dirtyX0_ = std::min(dirtyX0_, x0);
        dirtyY0_ = std::min(dirtyY0_, y0);
        dirtyX1_ = std::max(dirtyX1_, x0 + w);
        dirtyY1_ = std::max(dirtyY1_, y0 + h);
    } else {
        dirtyX0_ = x0;
        dirtyY0_ = y0;
        dirtyX1_ = x0 + w;
        dirtyY1_ = y0 + h;
        dirty_ = true;
    }
    entry.uMin = float(x0) / kPageSide;
    entry.vMin = float(y0) / kPageSide;
    entry.uMax = float(x0 + w) / kPageSide;
    entry.vMax = float(y0 + h) / kPageSide;
    return true;
}

void IconAtlas::syncTexture(IRenderer& renderer) {
    if (atlas_.empty()) return;
    if (!uploaded_ || texture_ == 0 || renderer_ != &renderer) {
        if (renderer_ != nullptr && renderer_ != &renderer) {
            if (texture_ != 0) renderer_->destroyTexture(texture_);
            renderer_->removeResourceClient(this);
        }
        texture_ = renderer.createTexture(kPageSide, kPageSide, atlas_.data(), false);
        renderer_ = &renderer;
        renderer.addResourceClient(this);
        uploaded_ = true;
        dirty_ = false;
        return;
    }
    if (!dirty_) return;
    const int w = dirtyX1_ - dirtyX0_, h = dirtyY1_ - dirtyY0_;
    std::vector<std::uint8_t> buffer(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(atlas_.data() + (std::size_t(dirtyY0_ + y) * kPageSide + std::size_t(dirtyX0_)) * 4,
                    std::size_t(w) * 4, buffer.data() + std::size_t(y) * std::size_t(w) * 4);
    renderer.updateTexture(texture_, dirtyX0_, dirtyY0_, w, h, buffer.data());
    dirty_ = false;
}

void IconAtlas::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) {
    draw(renderer, name, rect, color, color, false);
}

void IconAtlas::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill,
                         Color stroke) {
    draw(renderer, name, rect, fill, stroke, true);
}

void IconAtlas::draw(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill, Color stroke,
                     bool twoColors) {
    if (rect.width <= 0 || rect.height <= 0 || !library_.contains(name)) return;
    const int number = idOf(name);
    const int count = library_.layerCount(name);
    if (count <= 0) {
        syncTexture(renderer);
        return;
    }
    // Every layer is packed before the page is sent, so one upload covers the whole icon.
    for (int layer = 0; layer < count; ++layer) layerEntry(name, number, layer, rect.width, rect.height);
    syncTexture(renderer);
    for (int layer = 0; layer < count; ++layer) {
        const LayerEntry& e = layerEntry(name, number, layer, rect.width, rect.height);
        if (e.notInAtlas) continue;
        Color color{255, 255, 255, 255};
        const bool known = twoColors ? library_.layerColor(name, layer, fill, stroke, color)
                                     : library_.layerColor(name, layer, fill, color);
        if (!known) continue;
        const float x = (float(rect.width) - float(e.fitWidth)) * 0.5f + float(rect.x) + float(e.offsetX);
        const float y = (float(rect.height) - float(e.fitHeight)) * 0.5f + float(rect.y) + float(e.offsetY);
        renderer.drawTexture(texture_, packColor(color), x, y, float(e.bitmapWidth), float(e.bitmapHeight),
                             e.uMin, e.vMin, e.uMax, e.vMax);
    }
}

} // namespace wy
