// The styled-box cache: keys, the box and shadow rasterisers, and the textures' life on the renderer.
#include "wyui/style_box_cache.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>

namespace wy::ui {

namespace {

// The colours are already in the pixels, so patches are drawn with a plain white that adds none of
// its own.
constexpr Color kOpaqueWhite{255, 255, 255, 255};
// Outset and inset borders lighten one half and darken the other by this much.
constexpr int kBorderShade = 40;
// 4 × 4 samples a pixel.
constexpr int kSamplesPerAxis = 4;
// 16 samples a pixel, so coverage comes in steps of one sixteenth.
constexpr int kSampleCount = kSamplesPerAxis * kSamplesPerAxis;

// Rounds half away from zero into [lo, hi]; NaN gives lo.
int roundClamped(float value, int lo, int hi) {
    // Written as a negated comparison because any comparison with NaN is false: NaN takes this
    // return instead of reaching lround.
    if (!(value > static_cast<float>(lo))) return lo;
    // Tested before the conversion so that a huge or infinite value never reaches an int. INT_MAX
    // as a float is 2147483648, and any smaller float fits.
    if (value >= static_cast<float>(hi)) return hi;
    return std::clamp(static_cast<int>(std::lround(value)), lo, hi);
}

// A length in style units as pixels at `scale`, in [lo, hi].
int scaledPixels(std::int32_t units, float scale, int lo, int hi) {
    // 3 units at scale 1.5 are 4.5 and give 5 pixels. A negative length ends at lo.
    return roundClamped(static_cast<float>(units) * scale, lo, hi);
}

// Multiplies, then xors in the next field, so the order of the fields counts and equal values in
// swapped places hash differently. Overflow wraps, which is well defined for unsigned numbers. At
// least one field is needed, as fields[0] is read first.
std::size_t hashFields(const std::uint32_t* fields, std::size_t count) {
    std::uint64_t h = fields[0];
    for (std::size_t i = 1; i < count; ++i) h = h * 1000003u ^ fields[i];
    return static_cast<std::size_t>(h);
}

// A shadow without blur is not drawn at all, even with an offset; the fade also divides by the
// blur.
bool visible(const ShadowSpec& s) {
    return s.enabled && s.color.a != 0 && s.blur > 0;
}

// Signed distance from (px, py) to a rounded rectangle with centre (cx, cy), half size (hx, hy) and
// corner radius r: negative inside.
double roundedRectDistance(double px, double py, double cx, double cy, double hx, double hy, double r) {
    // Measured from the corner circle's centre: for half size 10, radius 4 and a point 12 to the
    // right of the centre, qx is 6 and qy is -6, so the result is 6 + 0 - 4 = 2, two pixels
    // outside. At the centre both are -6 and the result is -6 - 4 = -10.
    const double qx = std::fabs(px - cx) - (hx - r);
    const double qy = std::fabs(py - cy) - (hy - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// The radius of the quadrant a sample lies in, the image being w × h.
struct Radii {
    // The order runs clockwise from the top left, and the brace initialisers below depend on it.
    double topLeft, topRight, bottomRight, bottomLeft;
    // A point exactly on a centre line counts as right or bottom.
    double at(double x, double y, double w, double h) const {
        const bool left = x < w / 2;
        const bool top = y < h / 2;
        if (left) return top ? topLeft : bottomLeft;
        return top ? topRight : bottomRight;
    }
};

// A sample lies at most 0.53 pixel from its pixel's centre (0.375 along each axis, so its x + y at most
// 0.75 from the centre's), and a distance to a shape changes no faster than the point moves. A pixel in
// one quadrant whose centre is farther than this from an edge (or from the diagonal that splits a border)
// has all its samples on one side of it: one evaluation stands for sixteen, with the same result.
constexpr double kUniformMargin = 0.8;

// Eases from 0 to 1 with a slope of zero at both ends, so a shadow starts and stops without a
// visible edge. A t of 0.25 gives 0.0625 × 2.5 = 0.156.
double smoothstep(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t * t * (3 - 2 * t);
}

// Drops the fraction, so a caller that wants rounding must round first, as alphaAt does.
std::uint8_t byteOf(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// The source is the whole texture; left, top, right and bottom are the widths of the fixed
// margins, and what remains between them is the part that stretches.
NinePatch patchOver(TextureHandle texture, int width, int height, int left, int top, int right, int bottom) {
    NinePatch p;
    p.texture = texture;
    p.textureWidth = width;
    p.textureHeight = height;
    p.srcWidth = width;
    p.srcHeight = height;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    return p;
}

} // namespace

// A field left out here would only cause more collisions, but one that equality ignores must not
// be added: equal keys have to hash alike.
std::size_t StyleBoxKeyHash::operator()(const StyleBoxKey& k) const {
    const std::uint32_t fields[] = {
        k.background,    k.background2,    k.borderColor,       k.borderWidth,      k.borderStyle,
        k.radiusTopLeft, k.radiusTopRight, k.radiusBottomRight, k.radiusBottomLeft, k.gradientHeight};
    return hashFields(fields, std::size(fields));
}

std::size_t ShadowKeyHash::operator()(const ShadowKey& k) const {
    const std::uint32_t fields[] = {
        k.blur, k.radiusTopLeft, k.radiusTopRight, k.radiusBottomRight, k.radiusBottomLeft, k.color};
    return hashFields(fields, std::size(fields));
}

Color shadeColor(Color color, int delta) {
    // The sum is an int, so it is clamped and does not wrap: 240 + 40 gives 255, and 20 - 40 gives
    // 0. Alpha is passed through unchanged.
    const auto shade = [delta](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::clamp(c + delta, 0, 255));
    };
    return {shade(color.r), shade(color.g), shade(color.b), color.a};
}

// ---- life of the textures ---------------------------------------------------------------------------------

StyleBoxCache::StyleBoxCache(float scale) : scale_(scale) {}

// Calls the renderer if one is still attached, so the renderer must be alive at this point unless
// releaseResources() has already detached it.
StyleBoxCache::~StyleBoxCache() {
    destroyAll();
}

// Drops the handles without destroying the textures and forgets the renderer without unregistering
// from it. The next draw attaches to a renderer afresh.
void StyleBoxCache::releaseResources() {
    boxes.clear();
    boxShadows.clear();
    innerShadows.clear();
    retired.clear();
    renderer_ = nullptr;
}

// Unlike releaseResources() this keeps the renderer, so the registration stands and the next draw
// simply rasterises again. Retired handles go too, as destroying them later would pass on handles
// that no longer count.
void StyleBoxCache::invalidateResources() {
    boxes.clear();
    boxShadows.clear();
    innerShadows.clear();
    retired.clear();
}

void StyleBoxCache::setScale(float scale) {
    // Keys hold scaled pixel sizes, so entries of the old scale would mostly linger unused. They
    // are retired here, not destroyed, and setting the same scale again keeps the cache.
    if (scale != scale_) retireAll();
    scale_ = scale;
}

void StyleBoxCache::clear() {
    // Only queues the textures; they are destroyed when the next drawing call runs useRenderer().
    retireAll();
}

void StyleBoxCache::releaseTextures() {
    // Destroys at once and also detaches from the renderer, which clear() does not.
    destroyAll();
}

// Moves every handle to the retired list and empties the maps, with no call to the renderer.
// Handle 0 stands for no texture and is not queued.
void StyleBoxCache::retireAll() {
    // The two shadow maps share a type and one loop; boxes has another key type and needs its own.
    for (auto* map : {&boxShadows, &innerShadows})
        for (const auto& [key, entry] : *map)
            if (entry.texture != 0) retired.push_back(entry.texture);
    for (const auto& [key, entry] : boxes)
        if (entry.texture != 0) retired.push_back(entry.texture);
    boxes.clear();
    boxShadows.clear();
    innerShadows.clear();
}

// Retires first, so that one list holds live and waiting handles alike. With no renderer attached
// the handles are just dropped.
void StyleBoxCache::destroyAll() {
    retireAll();
    if (renderer_ != nullptr) {
        for (TextureHandle t : retired) renderer_->destroyTexture(t);
        // Done while renderer_ still points at the renderer the cache registered with; after the
        // next line it could no longer be reached.
        renderer_->removeResourceClient(this);
        renderer_ = nullptr;
    }
    retired.clear();
}

// Every drawing call starts here, before any lookup, so the maps only hold textures of the
// renderer being drawn on.
void StyleBoxCache::useRenderer(IRenderer& renderer) {
    if (renderer_ != &renderer) {
        // Must precede the assignment: the old textures have to be destroyed by the renderer that
        // made them.
        destroyAll();
        renderer_ = &renderer;
        renderer.addResourceClient(this);
    }
    // Here the textures queued by clear() and setScale() finally go, a point where a renderer is
    // certain to be at hand.
    for (TextureHandle t : retired) renderer.destroyTexture(t);
    retired.clear();
}

// ---- drawing ----------------------------------------------------------------------------------------------

void StyleBoxCache::drawBox(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                            float h) {
    useRenderer(renderer);
    // The smaller side in whole pixels; a negative or NaN size becomes 0. A 30 × 17 box gives 17
    // and a largest radius of 8, so two corners never overlap. In boxKey a maxRadius of 0 means no
    // cap.
    const int m = roundClamped(std::min(w, h), 0, std::numeric_limits<int>::max());
    const int maxRadius = m > 1 ? m / 2 : 0;
    // A gradient that runs along the width cannot live in an image whose middle is stretched
    // sideways, so the renderer draws such boxes directly and nothing is cached.
    if (style.gradient && style.gradientDirection != GradientDirection::Vertical) {
        const int largest = std::max(
            {style.radiusTopLeft, style.radiusTopRight, style.radiusBottomRight, style.radiusBottomLeft});
        // The direct calls take a single radius, so the largest of the four is used for every
        // corner. Scaling comes before the cap.
        const int radius = std::min(scaledPixels(largest, scale_, 0, kMaxBoxPixels), maxRadius);
        renderer.fillRoundedRectGradient(packColor(style.background), packColor(style.background2),
                                         style.gradientDirection, x, y, w, h, static_cast<float>(radius));
        if (style.borderWidth > 0 && style.borderStyle != BorderStyle::None)
            renderer.strokeRoundedRect(
                packColor(style.borderColor), x, y, w, h, static_cast<float>(radius),
                static_cast<float>(scaledPixels(style.borderWidth, scale_, 0, kMaxBoxPixels)));
        return;
    }
    // A vertical gradient is rasterised at the box's own height, so each height gets its own image
    // while boxes of different widths can share one.
    const int gradientHeight = roundClamped(h, 0, std::numeric_limits<int>::max());
    if (const NinePatch* patch = boxPatch(renderer, style, gradientHeight, maxRadius))
        drawNinePatch(renderer, *patch, kOpaqueWhite, x, y, w, h);
}

void StyleBoxCache::drawBoxShadow(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                                  float h) {
    // Called even when the shadow turns out to be invisible, so retired textures are released all
    // the same.
    useRenderer(renderer);
    const ShadowSpec& s = style.boxShadow;
    if (!visible(s)) return;
    // Not rounded, but capped as the image's blur is.
    const float b = std::min(static_cast<float>(s.blur) * scale_, static_cast<float>(kMaxBlurPixels));
    // The rectangle grows by the blur on every side and then moves by the scaled offset. With blur
    // 10, offset (0, 4) and scale 1.5, b is 15: a 100 wide box gets a 130 wide shadow that starts
    // at x - 15 and y - 9.
    if (const NinePatch* patch = boxShadowPatch(renderer, style))
        drawNinePatch(renderer, *patch, kOpaqueWhite, x - b + static_cast<float>(s.offsetX) * scale_,
                      y - b + static_cast<float>(s.offsetY) * scale_, w + 2 * b, h + 2 * b);
}

void StyleBoxCache::drawInnerShadow(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                                    float h) {
    useRenderer(renderer);
    const ShadowSpec& s = style.innerShadow;
    if (!visible(s)) return;
    // The rectangle keeps the box's size, because this shadow fades inwards; the offset shifts the
    // image as a whole.
    if (const NinePatch* patch = innerShadowPatch(renderer, style))
        drawNinePatch(renderer, *patch, kOpaqueWhite, x + static_cast<float>(s.offsetX) * scale_,
                      y + static_cast<float>(s.offsetY) * scale_, w, h);
}

// ---- keys and lookups -------------------------------------------------------------------------------------

StyleBoxKey StyleBoxCache::boxKey(const StateStyle& style, int gradientHeight, int maxRadius) const {
    // Scales first and caps second: 20 units at 1.5 are 30 pixels, and a maxRadius of 8 makes them
    // 8. Boxes small enough to hit the cap therefore get keys of their own.
    const auto radius = [&](std::int32_t units) {
        const int r = scaledPixels(units, scale_, 0, kMaxBoxPixels);
        return static_cast<std::uint32_t>(maxRadius > 0 ? std::min(r, maxRadius) : r);
    };
    StyleBoxKey key;
    key.background = packColor(style.background);
    // Without a gradient the second colour has no effect on the image, so it is replaced by the
    // first; otherwise styles that look alike would be cached twice.
    key.background2 = packColor(style.gradient ? style.background2 : style.background);
    key.borderColor = packColor(style.borderColor);
    key.borderWidth = static_cast<std::uint32_t>(scaledPixels(style.borderWidth, scale_, 0, kMaxBoxPixels));
    key.borderStyle = static_cast<std::uint32_t>(style.borderStyle);
    key.radiusTopLeft = radius(style.radiusTopLeft);
    key.radiusTopRight = radius(style.radiusTopRight);
    key.radiusBottomRight = radius(style.radiusBottomRight);
    key.radiusBottomLeft = radius(style.radiusBottomLeft);
    // 0 for flat boxes, so that one image serves all their heights. The lower bound keeps a
    // negative height from wrapping in the cast.
    key.gradientHeight = style.gradient ? static_cast<std::uint32_t>(std::max(gradientHeight, 0)) : 0;
    return key;
}

// The offset is left out because it only moves the finished image, and the radii are not capped to
// the box because its size is unknown here.
ShadowKey StyleBoxCache::shadowKey(const ShadowSpec& shadow, const StateStyle& style) const {
    const auto radius = [&](std::int32_t units) {
        return static_cast<std::uint32_t>(scaledPixels(units, scale_, 0, kMaxBoxPixels));
    };
    ShadowKey key;
    // At least 1, since the fade divides by the blur: a blur of 1 at scale 0.25 would otherwise
    // round to 0.
    key.blur = static_cast<std::uint32_t>(scaledPixels(shadow.blur, scale_, 1, kMaxBlurPixels));
    key.radiusTopLeft = radius(style.radiusTopLeft);
    key.radiusTopRight = radius(style.radiusTopRight);
    key.radiusBottomRight = radius(style.radiusBottomRight);
    key.radiusBottomLeft = radius(style.radiusBottomLeft);
    key.color = packColor(shadow.color);
    return key;
}

const NinePatch* StyleBoxCache::boxPatch(IRenderer& renderer, const StateStyle& style, int gradientHeight,
                                         int maxRadius) {
    // rasterizeBox derives the same key again from the same arguments, so both calls must be given
    // identical values, or an image would be filed under a key it does not match.
    const StyleBoxKey key = boxKey(style, gradientHeight, maxRadius);
    auto it = boxes.find(key);
    if (it == boxes.end())
        it = boxes.emplace(key, rasterizeBox(renderer, style, gradientHeight, maxRadius)).first;
    // Points into the map, so it is meant for immediate use; clearing or retiring the entries ends
    // its life.
    return &it->second.patch;
}

const NinePatch* StyleBoxCache::boxShadowPatch(IRenderer& renderer, const StateStyle& style) {
    const ShadowKey key = shadowKey(style.boxShadow, style);
    auto it = boxShadows.find(key);
    if (it == boxShadows.end()) it = boxShadows.emplace(key, rasterizeBoxShadow(renderer, style)).first;
    return &it->second.patch;
}

const NinePatch* StyleBoxCache::innerShadowPatch(IRenderer& renderer, const StateStyle& style) {
    // Kept in a map apart from the box shadows: the same ShadowKey describes a different image
    // here, one that fades inwards.
    const ShadowKey key = shadowKey(style.innerShadow, style);
    auto it = innerShadows.find(key);
    if (it == innerShadows.end()) it = innerShadows.emplace(key, rasterizeInnerShadow(renderer, style)).first;
    return &it->second.patch;
}

// ---- rasterisers ------------------------------------------------------------------------------------------

CachedPatch StyleBoxCache::rasterizeBox(IRenderer& renderer, const StateStyle& style, int gradientHeight,
                                        int maxRadius) {
    // The key holds exactly the pixel values the image is made of.
    const StyleBoxKey key = boxKey(style, gradientHeight, maxRadius);
    const int bw = static_cast<int>(key.borderWidth);
    const Radii outer{double(key.radiusTopLeft), double(key.radiusTopRight), double(key.radiusBottomRight),
                      double(key.radiusBottomLeft)};
    // The inner edge runs parallel to the outer one, so its radius is smaller by the border.
    // Radius 6 with border 2 leaves 4, while radius 4 with border 6 leaves a square inner corner.
    const Radii inner{std::max(outer.topLeft - bw, 0.0), std::max(outer.topRight - bw, 0.0),
                      std::max(outer.bottomRight - bw, 0.0), std::max(outer.bottomLeft - bw, 0.0)};
    const int corner = static_cast<int>(std::max({key.borderWidth, key.radiusTopLeft, key.radiusTopRight,
                                                  key.radiusBottomRight, key.radiusBottomLeft}));
    // Each side keeps corner + 1 fixed pixels, which leaves 2 in the middle to stretch. Radius 4
    // and border 2 give corner 4 and width 12, split into 5, 2 and 5.
    const int width = 2 * corner + 4;
    const int g = static_cast<int>(key.gradientHeight);
    // The lower bound keeps the corners whole in a low gradient box. For width 12 it is 11, whose
    // half, 5, still holds the 4 pixel corner and one more row. A gradient of height 0 gets the
    // square size.
    const int height = style.gradient && g > 0 ? std::max(g, width - 1) : width;

    // Either condition alone means no border: the whole shape is then fill, and the inner shape is
    // never evaluated.
    const bool plainFill = bw == 0 || style.borderStyle == BorderStyle::None;
    Color topLeftBorder = style.borderColor;
    Color bottomRightBorder = style.borderColor;
    if (style.borderStyle == BorderStyle::Outset) {
        // Outset is lit from the top left and Inset is its reverse, so the two use the same
        // amounts with the signs swapped.
        topLeftBorder = shadeColor(style.borderColor, kBorderShade);
        bottomRightBorder = shadeColor(style.borderColor, -kBorderShade);
    } else if (style.borderStyle == BorderStyle::Inset) {
        topLeftBorder = shadeColor(style.borderColor, -kBorderShade);
        bottomRightBorder = shadeColor(style.borderColor, kBorderShade);
    }
    // The weights and means are whole-number ratios, so they are taken in integers: the fractions are
    // dropped exactly, with no rounding error from floating point.
    const int borderAlpha = style.borderColor.a;
    const double w = width, h = height;
    const double cx = w / 2, cy = h / 2;
    // Starts fully transparent; pixels that no sample covers are skipped below and stay so.
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0);
    for (int j = 0; j < height; ++j) {
        Color fill = style.background;
        if (style.gradient) {
            const auto mix = [&](std::uint8_t a, std::uint8_t b) {
                // Never 0, as the height is at least 3. Row 0 gives exactly the first colour and
                // the last row exactly the second. For 49 to 40 over 30 rows, row 14 gives (49 ×
                // 29 - 9 × 14) / 29 = 44.
                const std::int64_t span = height - 1;
                return static_cast<std::uint8_t>((a * span + (std::int64_t(b) - a) * j) / span);
            };
            fill = {
                mix(style.background.r, style.background2.r), mix(style.background.g, style.background2.g),
                mix(style.background.b, style.background2.b), mix(style.background.a, style.background2.a)};
        }
        // With an odd height the horizontal centre line runs through this row's pixels.
        const bool straddlingRow = height % 2 != 0 && j == height / 2;
        for (int i = 0; i < width; ++i) {
            int fillSamples = 0, borderSamples = 0, topLeftSamples = 0;
            const auto sampleAll = [&] {
                for (int b = 0; b < kSamplesPerAxis; ++b)
                    for (int a = 0; a < kSamplesPerAxis; ++a) {
                        // Places the samples at 0.125, 0.375, 0.625 and 0.875 of the pixel, evenly
                        // spaced and symmetric about its centre.
                        const double sx = i + (2 * a + 1) / 8.0;
                        const double sy = j + (2 * b + 1) / 8.0;
                        if (roundedRectDistance(sx, sy, cx, cy, cx, cy, outer.at(sx, sy, w, h)) > 0) continue;
                        // The inner shape is the outer one pulled in by the border width. Inside
                        // it a sample is fill, between the two shapes it is border.
                        if (plainFill || roundedRectDistance(sx, sy, cx, cy, cx - bw, cy - bw,
                                                             inner.at(sx, sy, w, h)) <= 0) {
                            ++fillSamples;
                        } else {
                            ++borderSamples;
                            // The dividing line rises at 45 degrees through the image's centre.
                            // Samples above and to the left of it take the top-left shade, those
                            // on it the other one.
                            if (sx + sy < cx + cy) ++topLeftSamples;
                        }
                    }
            };
            const double px = i + 0.5, py = j + 0.5;
            const double outside =
                straddlingRow ? 0.0 : roundedRectDistance(px, py, cx, cy, cx, cy, outer.at(px, py, w, h));
            // Near the outer edge the centre alone does not decide, so the samples are counted.
            // Pixels farther out than the margin match no branch and keep zero samples.
            if (straddlingRow || std::fabs(outside) <= kUniformMargin) {
                sampleAll();
            } else if (outside < 0) {
                // Without a border the -1 is only a filler, since the test below looks at
                // plainFill first.
                const double inside =
                    plainFill ? -1.0
                              : roundedRectDistance(px, py, cx, cy, cx - bw, cy - bw, inner.at(px, py, w, h));
                const double diagonal = px + py - (cx + cy);
                if (plainFill || inside < -kUniformMargin) {
                    fillSamples = kSampleCount;
                } else if (inside > kUniformMargin && std::fabs(diagonal) > kUniformMargin) {
                    borderSamples = kSampleCount;
                    topLeftSamples = diagonal < 0 ? kSampleCount : 0;
                } else {
                    sampleAll();
                }
            }
            // Weights in units of 1/(255 × 16).
            const int fillWeight = fill.a * fillSamples;
            const int borderWeight = borderAlpha * borderSamples;
            const int total = fillWeight + borderWeight;
            // Nothing visible here; leaving now also keeps the division by total away from 0.
            if (total <= 0) continue;
            // A mean weighted by coverage and alpha. With 8 opaque fill samples of 40 and 4 opaque
            // border samples of 100 the weights are 2040 and 1020, giving 183600 / 3060 = 60. The
            // 4 empty samples lower only the alpha, to 3060 / 16 = 191; they do not darken the
            // colour.
            const auto channel = [&](std::uint8_t f, std::uint8_t tl, std::uint8_t br) {
                const int border =
                    borderSamples > 0
                        ? (tl * topLeftSamples + br * (borderSamples - topLeftSamples)) / borderSamples
                        : 0;
                return static_cast<std::uint8_t>(
                    std::min(255, (f * fillWeight + border * borderWeight) / total));
            };
            std::uint8_t* p = &pixels[(std::size_t(j) * std::size_t(width) + std::size_t(i)) * 4];
            p[0] = channel(fill.r, topLeftBorder.r, bottomRightBorder.r);
            p[1] = channel(fill.g, topLeftBorder.g, bottomRightBorder.g);
            p[2] = channel(fill.b, topLeftBorder.b, bottomRightBorder.b);
            p[3] = static_cast<std::uint8_t>(std::min(255, total / kSampleCount));
        }
    }
    const TextureHandle texture = renderer.createTexture(width, height, pixels.data(), false);
    int top = corner + 1;
    int bottom = corner + 1;
    if (style.gradient) {
        // The gradient runs over the whole height: nothing stretches vertically.
        top = height / 2;
        bottom = height - top;
    }
    return {texture, patchOver(texture, width, height, corner + 1, top, corner + 1, bottom)};
}

CachedPatch StyleBoxCache::rasterizeBoxShadow(IRenderer& renderer, const StateStyle& style) {
    return rasterizeShadow(renderer, style.boxShadow, style, false);
}

CachedPatch StyleBoxCache::rasterizeInnerShadow(IRenderer& renderer, const StateStyle& style) {
    return rasterizeShadow(renderer, style.innerShadow, style, true);
}

CachedPatch StyleBoxCache::rasterizeShadow(IRenderer& renderer, const ShadowSpec& shadow,
                                           const StateStyle& style, bool inner) {
    const ShadowKey key = shadowKey(shadow, style);
    const int blur = static_cast<int>(key.blur);
    const Radii radii{double(key.radiusTopLeft), double(key.radiusTopRight), double(key.radiusBottomRight),
                      double(key.radiusBottomLeft)};
    const int corner = static_cast<int>(
        std::max({key.radiusTopLeft, key.radiusTopRight, key.radiusBottomRight, key.radiusBottomLeft}));
    // As for boxes, with the blur added to each margin. Radius 6 and blur 10 give side 36, fixed
    // margins of 17 and 2 pixels in between.
    const int side = 2 * (corner + blur) + 4;
    const double n = side, centre = n / 2;
    // The outer shadow's shape is inset by the blur, which it fades over; the inner one fills the image
    // and fades inwards.
    const double half = inner ? centre : centre - blur;
    // Full strength lies at the shape's edge in both kinds. With blur 10 the outer shadow is at
    // half strength for d = 5 and gone at 10; the inner one is at half for d = -5, gone at -10,
    // and nothing outside the edge.
    const auto contribution = [&](double d) {
        if (inner) return d <= 0 ? smoothstep(d / blur + 1) : 0.0;
        return smoothstep(1 - d / blur);
    };
    // The sum of a pixel whose samples all lie where the contribution is constant.
    const auto uniformSum = [&](double d) -> std::optional<double> {
        if (inner) {
            if (d > kUniformMargin || d < -blur - kUniformMargin)
                return 0.0; // outside, or deeper than the blur
        } else {
            if (d < -kUniformMargin) return double(kSampleCount); // inside
            if (d > blur + kUniformMargin) return 0.0;            // beyond the blur
        }
        return std::nullopt;
    };
    const auto alphaAt = [&](int i, int j) {
        const double px = i + 0.5, py = j + 0.5;
        // One evaluation at the centre settles the flat areas; only the pixels in the fade cost
        // sixteen.
        std::optional<double> sum =
            uniformSum(roundedRectDistance(px, py, centre, centre, half, half, radii.at(px, py, n, n)));
        if (!sum) {
            // Summed in mirrored pairs, columns 0 + 3 and 1 + 2 and rows likewise, so that a pixel and its
            // mirror image across a centre line add the same numbers in the same order.
            double c[kSamplesPerAxis][kSamplesPerAxis];
            for (int b = 0; b < kSamplesPerAxis; ++b)
                for (int a = 0; a < kSamplesPerAxis; ++a) {
                    const double sx = i + (2 * a + 1) / 8.0;
                    const double sy = j + (2 * b + 1) / 8.0;
                    c[b][a] = contribution(
                        roundedRectDistance(sx, sy, centre, centre, half, half, radii.at(sx, sy, n, n)));
                }
            double row[kSamplesPerAxis];
            for (int b = 0; b < kSamplesPerAxis; ++b) row[b] = (c[b][0] + c[b][3]) + (c[b][1] + c[b][2]);
            sum = (row[0] + row[3]) + (row[1] + row[2]);
        }
        // The mean strength times the shadow's alpha: a sum of 8 with alpha 100 gives 50. Rounding
        // comes first because byteOf cuts off fractions.
        return byteOf(std::round(*sum / kSampleCount * shadow.color.a));
    };

    // The quadrants, each drawn with its own radius; one whose radius an earlier quadrant had is that
    // quadrant's mirror image (the side is even, so no pixel straddles a centre line).
    const int halfSide = side / 2;
    std::vector<std::uint8_t> alpha(std::size_t(side) * std::size_t(side), 0);
    const auto at = [&](int i, int j) -> std::uint8_t& {
        return alpha[std::size_t(j) * std::size_t(side) + std::size_t(i)];
    };
    // The flags tell which half of the image the quadrant takes on each axis.
    struct Quadrant {
        bool right, bottom;
        double radius;
    };
    // Listed row by row, so the bottom left comes before the bottom right, unlike in Radii.
    const Quadrant quadrants[] = {{false, false, radii.topLeft},
                                  {true, false, radii.topRight},
                                  {false, true, radii.bottomLeft},
                                  {true, true, radii.bottomRight}};
    for (std::size_t q = 0; q < std::size(quadrants); ++q) {
        const Quadrant& here = quadrants[q];
        const Quadrant* twin = nullptr;
        // Looks only at earlier quadrants, whose pixels are already filled in. The radii are whole
        // numbers held as doubles, so comparing them with == is exact. With four equal radii only
        // the first quadrant is computed.
        for (std::size_t e = 0; e < q && twin == nullptr; ++e)
            if (quadrants[e].radius == here.radius) twin = &quadrants[e];
        const int i0 = here.right ? halfSide : 0, j0 = here.bottom ? halfSide : 0;
        for (int j = j0; j < j0 + halfSide; ++j)
            for (int i = i0; i < i0 + halfSide; ++i) {
                if (twin == nullptr) {
                    at(i, j) = alphaAt(i, j);
                } else {
                    // Mirrors only along the axis on which the two quadrants differ. With side 36,
                    // column 20 on the right is read from column 15 on the left.
                    const int ti = twin->right == here.right ? i : side - 1 - i;
                    const int tj = twin->bottom == here.bottom ? j : side - 1 - j;
                    at(i, j) = at(ti, tj);
                }
            }
    }
    std::vector<std::uint8_t> pixels(std::size_t(side) * std::size_t(side) * 4, 0);
    for (std::size_t k = 0; k < alpha.size(); ++k) {
        // The colour is written even where alpha is 0, so alpha is the only thing that varies
        // across the image.
        pixels[k * 4] = shadow.color.r;
        pixels[k * 4 + 1] = shadow.color.g;
        pixels[k * 4 + 2] = shadow.color.b;
        pixels[k * 4 + 3] = alpha[k];
    }
    const TextureHandle texture = renderer.createTexture(side, side, pixels.data(), true);
    // Covers the fade, the corner and one pixel more, so that only the uniform middle strips are
    // stretched.
    const int inset = corner + blur + 1;
    return {texture, patchOver(texture, side, side, inset, inset, inset, inset)};
}

} // namespace wy::ui
