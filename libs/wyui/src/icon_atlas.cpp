// The icon atlas: layer entries per target size, a shelf-packed page and one texture upload per draw.
#include "wyui/icon_atlas.h"

#include <algorithm>

namespace wy {

// Puts the width in the upper 16 bits and the height in the lower 16: 24 by 16 gives 24 × 65536 +
// 16 = 1572880. Larger sizes lose bits there, so the full width and height are kept beside it.
IconAtlas::LayerKey::LayerKey(int w, int h, int number, int layerIndex)
    : packedSize(static_cast<int>((static_cast<std::uint32_t>(w) << 16) |
                                  (static_cast<std::uint32_t>(h) & 0xFFFFu))),
      width(w), height(h), icon(number), layer(layerIndex) {}

// Mixes the packed size, icon number and layer. Sizes that pack alike hash alike, so the hash
// alone does not identify a key.
std::size_t IconAtlas::LayerKeyHash::operator()(const LayerKey& key) const {
    const auto wide = [](int v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); };
    std::uint64_t h = wide(key.packedSize) * 1000003u;
    h ^= wide(key.icon) * 9176u + 0x9E3779B9u + (h << 6) + (h >> 2);
    h ^= wide(key.layer) + 0x9E3779B9u + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

IconAtlas::IconAtlas(const IconLibrary& library) : library_(library) {}

IconAtlas::~IconAtlas() = default;

void IconAtlas::releaseResources() {
    page_.releaseResources();
}

void IconAtlas::invalidateResources() {
    page_.invalidateResources();
}

// The size is read after the insertion, so the first name gets 1, the second 2, and a known name
// keeps its number.
int IconAtlas::idOf(const std::string& name) {
    const auto [it, inserted] = numbers_.try_emplace(name, 0);
    if (inserted) it->second = static_cast<int>(numbers_.size());
    return it->second;
}

// Rasterizes a layer the first time it is asked for at this exact size and answers from the cache
// afterwards. Failures are stored as well, whether the library could not rasterize it or the page
// had no room, so they are not tried again on every draw.
const IconAtlas::LayerEntry& IconAtlas::layerEntry(const std::string& name, int number, int layer, int w,
                                                   int h) {
    const LayerKey key(w, h, number, layer);
    const auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    LayerEntry entry;
    if (!library_.rasterizeLayer(name, layer, w, h, scratch_)) {
        entry.notInAtlas = true;
    } else {
        // Copied out because scratch_ is reused for the next layer.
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
    // The page is made on the first pack.
    if (page_.empty()) page_.reset();
    int x0 = 0, y0 = 0;
    if (!page_.place(w, h, x0, y0)) return false;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = coverage + std::size_t(y) * std::size_t(w);
        std::uint8_t* out = page_.texel(x0, y0 + y);
        for (int x = 0; x < w; ++x, out += 4) {
            // White with the coverage as alpha leaves the colour to the draw call, so one packed
            // layer serves any tint.
            out[0] = out[1] = out[2] = 255;
            out[3] = row[x];
        }
    }
    page_.markWritten(x0, y0, w, h);
    // Texture coordinates are fractions of the page side; they are set only when the layer was
    // placed.
    entry.uMin = float(x0) / kPageSide;
    entry.vMin = float(y0) / kPageSide;
    entry.uMax = float(x0 + w) / kPageSide;
    entry.vMax = float(y0 + h) / kPageSide;
    return true;
}

void IconAtlas::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) {
    draw(renderer, name, rect, color, color, false);
}

void IconAtlas::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill,
                         Color stroke) {
    draw(renderer, name, rect, fill, stroke, true);
}

// An empty rectangle or unknown name is turned away before it takes a number. The second loop
// finds its entries in the cache filled by the first.
void IconAtlas::draw(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill, Color stroke,
                     bool twoColors) {
    if (rect.width <= 0 || rect.height <= 0 || !library_.contains(name)) return;
    const int number = idOf(name);
    const int count = library_.layerCount(name);
    if (count <= 0) {
        page_.syncTexture(renderer);
        return;
    }
    // Every layer is packed before the page is sent, so one upload covers the whole icon.
    for (int layer = 0; layer < count; ++layer) layerEntry(name, number, layer, rect.width, rect.height);
    page_.syncTexture(renderer);
    for (int layer = 0; layer < count; ++layer) {
        const LayerEntry& e = layerEntry(name, number, layer, rect.width, rect.height);
        // A layer that could not be packed is left out while the others are still drawn.
        if (e.notInAtlas) continue;
        Color color{255, 255, 255, 255};
        const bool known = twoColors ? library_.layerColor(name, layer, fill, stroke, color)
                                     : library_.layerColor(name, layer, fill, color);
        if (!known) continue;
        // Centres the fitted icon in the rectangle, then adds the bitmap's offset within the icon.
        // For a rectangle at 100, 30 wide, with a fitted width of 24 and an offset of 2, x is 3 +
        // 100 + 2 = 105.
        const float x = (float(rect.width) - float(e.fitWidth)) * 0.5f + float(rect.x) + float(e.offsetX);
        const float y = (float(rect.height) - float(e.fitHeight)) * 0.5f + float(rect.y) + float(e.offsetY);
        renderer.drawTexture(page_.texture(), packColor(color), x, y, float(e.bitmapWidth),
                             float(e.bitmapHeight), e.uMin, e.vMin, e.uMax, e.vMax);
    }
}

} // namespace wy
