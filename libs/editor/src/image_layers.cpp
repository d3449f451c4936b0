// The document's reference images and the layer mask that shows or hides them: bit 0 the drawing,
// bit i + 1 image layer i.
#include "editor/document.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace editor {

namespace {

// The one is 64 bits wide before the shift, so k may go up to 63; bit(3) is 8.
constexpr std::uint64_t bit(std::uint32_t k) {
    return std::uint64_t{1} << k;
}

// Bits 1 to 15: the image layers.
constexpr std::uint64_t imageBits = 0xfffeu;

// What the document's image layers leave of their pixel budget.
std::int64_t pixelsLeft(const std::vector<ImageLayer>& layers) {
    // The width is widened to 64 bits before the product, so a large image cannot overflow int.
    // The sum is taken afresh from the layers at each call, so there is no stored total to keep in
    // step.
    std::int64_t left = Document::imagePixelBudget;
    for (const ImageLayer& layer : layers) left -= std::int64_t{layer.image.width} * layer.image.height;
    return left;
}

} // namespace

std::uint32_t Document::addImageLayer(const std::string& fname, core::Image image, core::Vec2 pos,
                                      float scale) {
    // All refusals come before the first change: on InvalidIndex the layers and the mask are as
    // they were. The budget test counts only the layers already held, so the new image must fit in
    // what they leave.
    if (imageLayers.size() >= maxImageLayers || image.width == 0 || image.height == 0 ||
        std::int64_t{image.width} * image.height > pixelsLeft(imageLayers))
        return InvalidIndex;
    ImageLayer layer;
    layer.fname = fname;
    layer.alpha = 0.5f;
    // The comparison is false for zero, negative and NaN scales alike, and all of them become 1.
    layer.scale = scale > 0.0f ? scale : 1.0f;
    layer.pos = pos;
    layer.image = std::move(image);
    // Inserting at the front raises the index of every older layer by one, so the mask has to
    // shift with them and all layers are touched below.
    imageLayers.insert(imageLayers.begin(), std::move(layer));

    // Bits 1-14 move up one (the old bit 15 is lost); the new layer's bit 1 is set.
    const std::uint64_t shifted = ((layerMask & 0x7ffeu) << 1) & imageBits;
    // With mask 0x5 (the drawing and layer 1), the shift gives 0x8 and the result is 0xb: the
    // drawing, the new layer 0 and the old layer 1, now layer 2. Bits outside 1 to 15 are kept.
    layerMask = (layerMask & ~imageBits) | shifted | bit(1);
    touchImageLayers(0, static_cast<std::uint32_t>(imageLayers.size()));
    return 0;
}

std::uint32_t Document::addImageLayer(const std::string& fname) {
    core::Image image;
    if (!image.load(fname, nullptr, pixelsLeft(imageLayers)) || image.width == 0 || image.height == 0)
        return InvalidIndex;
    // The new layer takes the place and scale of the present front layer, copied out here before
    // the insertion puts another layer in front.
    const core::Vec2 pos = imageLayers.empty() ? core::Vec2{} : imageLayers.front().pos;
    const float scale = imageLayers.empty() ? 1.0f : imageLayers.front().scale;
    return addImageLayer(fname, std::move(image), pos, scale);
}

std::uint32_t Document::addImageLayer(const std::string& fname, core::Vec2 pos, float scale) {
    core::Image image;
    // An image without pixels needs no test here, because the overload called next refuses it.
    if (!image.load(fname, nullptr, pixelsLeft(imageLayers))) return InvalidIndex;
    return addImageLayer(fname, std::move(image), pos, scale);
}

bool Document::removeImageLayer(std::uint32_t r) {
    if (r >= imageLayers.size()) return false;
    imageLayers.erase(imageLayers.begin() + r);
    // Bits 0 to r stay; bit k takes bit k + 1 above; bit 15 clears.
    const std::uint64_t keep = bit(r + 1) - 1;
    // Example: mask 0xb (bits 0, 1 and 3) with r = 1 gives keep = 3 and above = 4, so the result
    // is 7: layer 0 stays shown and the old layer 2 is shown as layer 1. The last factor stops a
    // bit 16 from sliding down into bit 15.
    const std::uint64_t above = (layerMask >> 1) & imageBits & ~keep & (bit(15) - 1);
    layerMask = (layerMask & ~imageBits) | (layerMask & keep & imageBits) | above;
    // Only the layers from r on have a new index. After removal of the last layer the range is
    // empty.
    touchImageLayers(r, static_cast<std::uint32_t>(imageLayers.size()));
    return true;
}

// b is the index the layer has afterwards, counted with the layer already taken out: moving 0 to 2
// in A, B, C gives B, C, A. Equal or out-of-range indices change nothing and return false.
bool Document::moveImageLayer(std::uint32_t a, std::uint32_t b) {
    const std::size_t n = imageLayers.size();
    if (a >= n || b >= n || a == b) return false;
    ImageLayer moved = std::move(imageLayers[a]);
    imageLayers.erase(imageLayers.begin() + a);
    imageLayers.insert(imageLayers.begin() + b, std::move(moved));

    // The flags go through the same erase and insert as the layers, so each layer keeps its
    // visibility. Layers past bit 15 have no flag and read as hidden.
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
    // Only layers between the two positions change index: a = 4 and b = 1 touch the four layers 1
    // to 4.
    touchImageLayers(lo, std::max(a, b) - lo + 1);
    return true;
}

std::uint32_t Document::layerBitForDigit(std::uint32_t digit) const {
    if (digit == 0) return 0;
    const auto n = static_cast<std::uint32_t>(imageLayers.size());
    if (digit > 9 || digit > n) return InvalidIndex;
    // Digits count from the back of the list: with three layers, digit 1 is bit 3 (layer 2) and
    // digit 3 is bit 1 (layer 0).
    const std::uint32_t b = n - digit + 1;
    return b >= 16 ? InvalidIndex : b;
}

std::uint32_t Document::digitForLayerBit(std::uint32_t b) const {
    if (b == 0) return 0;
    const auto n = static_cast<std::uint32_t>(imageLayers.size());
    if (b > n) return InvalidIndex;
    // The same count from the back: with 12 layers, bit 4 has digit 9, while bits 1 to 3 would
    // need 10 to 12 and get InvalidIndex.
    const std::uint32_t digit = n - b + 1;
    return digit < 10 ? digit : InvalidIndex;
}

void Document::touchImageLayers(std::uint32_t first, std::uint32_t count) {
    // The sum is made in 64 bits so that it cannot wrap, then cut to the number of layers; a range
    // past the end touches nothing.
    const std::size_t end = std::min<std::uint64_t>(std::uint64_t{first} + count, imageLayers.size());
    for (std::size_t i = first; i < end; ++i) imageLayers[i].generation = nextImageGeneration();
}

} // namespace editor

namespace editor {

namespace {

constexpr double kMaxCompositeSide = 1024.0;

// The raster size of one axis: the whole number of pixels of `pixels` (at least 1).
double rasterSide(double pixels) {
    return pixels > 1.0 ? std::floor(pixels) : 1.0;
}

} // namespace

bool Document::compositeImageLayers(core::Image& out, core::Vec2 min, core::Vec2 max) const {
    const double w = static_cast<double>(max.x) - min.x;
    const double h = static_cast<double>(max.y) - min.y;
    // The negated comparisons also turn away NaN. Up to here and through the test of g, a false
    // return leaves out untouched.
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h) || imageLayers.empty())
        return false;

    const auto takesPart = [&](std::size_t p) {
        const ImageLayer& layer = imageLayers[p];
        return p < maxImageLayers && (layerMask & bit(static_cast<std::uint32_t>(p) + 1)) != 0 &&
               layer.image.width > 0 && layer.image.height > 0;
    };
    // g becomes the smallest scale among the shown layers, so the finest layer sets the size of a
    // raster pixel. Zero stands for none found yet.
    double g = 0.0;
    for (std::size_t p = 0; p < imageLayers.size(); ++p)
        if (takesPart(p) && imageLayers[p].scale > 0.0f && (g == 0.0 || imageLayers[p].scale < g))
            g = imageLayers[p].scale;
    if (g == 0.0) return false;

    // In double and then 64-bit integers: w / g overflows an int for a tiny scale or a huge rectangle.
    double cols = rasterSide(w / g);
    double rows = rasterSide(h / g);
    const double m = std::max(cols, rows);
    if (m > kMaxCompositeSide) {
        constexpr double kExactLimit = 9007199254740992.0; // 2^53: whole numbers in double stay exact
        if (m < kExactLimit) {
            const auto cap = [&](double side) {
                // Both sides shrink by the same ratio, in whole numbers: 2048 by 1000 becomes 1024
                // by 500. A side below 2^53 times 1024 stays below 2^63, so the product fits.
                return static_cast<double>(static_cast<std::uint64_t>(side) * 1024u /
                                           static_cast<std::uint64_t>(m));
            };
            cols = cap(cols);
            rows = cap(rows);
        } else {
            cols = std::floor(cols / m * kMaxCompositeSide);
            rows = std::floor(rows / m * kMaxCompositeSide);
        }
        // A very thin rectangle can round down to nothing: 4096 by 1 gives 1 * 1024 / 4096 = 0,
        // which is raised to one pixel.
        cols = std::max(cols, 1.0);
        rows = std::max(rows, 1.0);
    }
    const int width = static_cast<int>(cols);
    const int height = static_cast<int>(rows);

    core::Image raster(core::SizeT<int>{width, height}, 0u);
    bool wrote = false;
    // Layers are blended in index order, each over the result so far, so the last layer ends on
    // top.
    for (std::size_t p = 0; p < imageLayers.size(); ++p) {
        if (!takesPart(p)) continue;
        const ImageLayer& layer = imageLayers[p];
        if (!(layer.alpha > 0.0f) || !(layer.scale > 0.0f)) continue;
        const core::Image& src = layer.image;
        for (int k = 0; k < height; ++k) {
            // The centre of the raster row is mapped into the rectangle, then into the layer's own
            // rows. With height 4, h = 8, min.y = 0, pos.y = 2 and scale 2, row 1 gives (3 - 2) /
            // 2 = 0.5, source row 0; row 0 gives -0.5 and is skipped.
            const double r = ((k + 0.5) / height * h + min.y - layer.pos.y) / layer.scale;
            // The range is tested before the cast, since truncation would turn -0.5 into row 0.
            if (!(r >= 0.0) || !(r < src.height)) continue;
            const int sr = static_cast<int>(r);
            for (int l = 0; l < width; ++l) {
                const double c = ((l + 0.5) / width * w + min.x - layer.pos.x) / layer.scale;
                if (!(c >= 0.0) || !(c < src.width)) continue;
                const std::uint32_t s =
                    src.pixels[static_cast<std::size_t>(sr) * src.width + static_cast<int>(c)];
                const double a = ((s >> 24) & 0xffu) / 255.0 * layer.alpha;
                if (!(a > 0.0)) continue;
                std::uint32_t& dst = raster.pixels[static_cast<std::size_t>(k) * width + l];
                const double d = ((dst >> 24) & 0xffu) / 255.0;
                const double A = d * (1.0 - a) + a;
                if (!(A > 0.0)) continue;
                std::uint32_t blended = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const double dc = (dst >> shift) & 0xffu;
                    const double sc = (s >> shift) & 0xffu;
                    // Colours are stored without their alpha multiplied in, hence the division by
                    // A. An opaque 100 under a 200 with a = 0.5 gives (50 + 100) / 1 = 150.
                    const double v = std::clamp((dc * d * (1.0 - a) + sc * a) / A, 0.0, 255.0);
                    blended |= static_cast<std::uint32_t>(v) << shift;
                }
                const double alpha = std::clamp(A * 255.0 + 0.5, 0.0, 255.0);
                dst = blended | static_cast<std::uint32_t>(alpha) << 24;
                wrote = true;
            }
        }
    }
    // From here out is replaced even if no layer left a mark; it then holds a fully clear raster
    // and the result is false.
    out = std::move(raster);
    return wrote;
}

} // namespace editor
