// The document's reference images and the layer mask that shows or hides them: bit 0 the drawing,
// bit i + 1 image layer i.
#include "editor/document.h"

#include <algorithm>
#include <utility>

namespace editor {

namespace {

constexpr std::uint64_t bit(std::uint32_t k) {
    return std::uint64_t{1} << k;
}

// Bits 1 to 15: the image layers.
constexpr std::uint64_t imageBits = 0xfffeu;

} // namespace

std::uint32_t Document::addImageLayer(const std::string& fname, core::Image image, core::Vec2 pos,
                                      float scale) {
    if (imageLayers.size() >= maxImageLayers || image.width == 0 || image.height == 0) return InvalidIndex;
    ImageLayer layer;
    layer.fname = fname;
    layer.alpha = 0.5f;
    layer.scale = scale > 0.0f ? scale : 1.0f;
    layer.pos = pos;
    layer.image = std::move(image);
    imageLayers.insert(imageLayers.begin(), std::move(layer));

    // Bits 1-14 move up one (the old bit 15 is lost); the new layer's bit 1 is set.
    const std::uint64_t shifted = ((layerMask & 0x7ffeu) << 1) & imageBits;
    layerMask = (layerMask & ~imageBits) | shifted | bit(1);
    touchImageLayers(0, static_cast<std::uint32_t>(imageLayers.size()));
    return 0;
}

std::uint32_t Document::addImageLayer(const std::string& fname) {
    core::Image image;
    if (!image.load(fname) || image.width == 0 || image.height == 0) return InvalidIndex;
    const core::Vec2 pos = imageLayers.empty() ? core::Vec2{} : imageLayers.front().pos;
    const float scale = imageLayers.empty() ? 1.0f : imageLayers.front().scale;
    return addImageLayer(fname, std::move(image), pos, scale);
}

std::uint32_t Document::addImageLayer(const std::string& fname, core::Vec2 pos, float scale) {
    core::Image image;
    if (!image.load(fname)) return InvalidIndex;
    return addImageLayer(fname, std::move(image), pos, scale);
}

bool Document::removeImageLayer(std::uint32_t r) {
    if (r >= imageLayers.size()) return false;
    imageLayers.erase(imageLayers.begin() + r);
    // Bits 0 to r stay; bit k takes bit k + 1 above; bit 15 clears.
    const std::uint64_t keep = bit(r + 1) - 1;
    const std::uint64_t above = (layerMask >> 1) & imageBits & ~keep & (bit(15) - 1);
    layerMask = (layerMask & ~imageBits) | (layerMask & keep & imageBits) | above;
    touchImageLayers(r, static_cast<std::uint32_t>(imageLayers.size()));
    return true;
}

bool Document::moveImageLayer(std::uint32_t a, std::uint32_t b) {
    const std::size_t n = imageLayers.size();
    if (a >= n || b >= n || a == b) return false;
    ImageLayer moved = std::move(imageLayers[a]);
    imageLayers.erase(imageLayers.begin() + a);
    imageLayers.insert(imageLayers.begin() + b, std::move(moved));

    std::vector<bool> shown(n);
    for (std::size_t k = 0; k < n; ++k)
        shown[k] = k + 1 <= 15 && (layerMask & bit(static_cast<std::uint32_t>(k + 1)));
    const bool flag = shown[a];
    shown.erase(shown.begin() + a);
    shown.insert(shown.begin() + b, flag);
    for (std::size_t k = 0; k < n && k + 1 <= 15; ++k) {
        const std::uint64_t m = bit(static_cast<std::uint32_t>(k + 1));
        layerMask = shown[k] ? (layerMask | m) : (layerMask & ~m);
    }
    const std::uint32_t lo = std::min(a, b);
    touchImageLayers(lo, std::max(a, b) - lo + 1);
    return true;
}

std::uint32_t Document::layerBitForDigit(std::uint32_t digit) const {
    if (digit == 0) return 0;
    const auto n = static_cast<std::uint32_t>(imageLayers.size());
    if (digit > 9 || digit > n) return InvalidIndex;
    const std::uint32_t b = n - digit + 1;
    return b >= 16 ? InvalidIndex : b;
}

std::uint32_t Document::digitForLayerBit(std::uint32_t b) const {
    if (b == 0) return 0;
    const auto n = static_cast<std::uint32_t>(imageLayers.size());
    if (b > n) return InvalidIndex;
    const std::uint32_t digit = n - b + 1;
    return digit < 10 ? digit : InvalidIndex;
}

void Document::touchImageLayers(std::uint32_t first, std::uint32_t count) {
    const std::size_t end = std::min<std::uint64_t>(std::uint64_t{first} + count, imageLayers.size());
    for (std::size_t i = first; i < end; ++i) imageLayers[i].generation = nextImageGeneration();
}

} // namespace editor
