#include "wyui/style_box_cache.h"

#include <algorithm>

namespace wy::ui {

namespace {

bool visible(const ShadowSpec& s) {
    return s.enabled && s.color.a != 0 && s.blur >= 1;
}

float limitedRadius(const StateStyle& s, float scale, float w, float h) {
    // One radius for the whole box: the renderer's rounded rectangle has no per-corner radii.
    const float r = static_cast<float>(std::max(
                        {s.radiusTopLeft, s.radiusTopRight, s.radiusBottomRight, s.radiusBottomLeft, 0})) *
                    scale;
    return std::min(r, 0.5f * std::min(w, h));
}

} // namespace

StyleBoxCache::StyleBoxCache(float scale) : scale_(scale) {}

StyleBoxCache::~StyleBoxCache() {
    // Not virtual dispatch: the base's own release runs here.
    StyleBoxCache::releaseTextures();
}

void StyleBoxCache::setScale(float scale) {
    scale_ = scale;
}

void StyleBoxCache::drawBoxShadow(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                                  float h) {
    const ShadowSpec& s = style.boxShadow;
    if (!visible(s) || w <= 0 || h <= 0) return;
    const float b = static_cast<float>(s.blur) * scale_;
    renderer.fillRoundedRect(packColor(s.color), x - b + static_cast<float>(s.offsetX) * scale_,
                             y - b + static_cast<float>(s.offsetY) * scale_, w + 2 * b, h + 2 * b,
                             limitedRadius(style, scale_, w, h) + b);
}

void StyleBoxCache::drawBox(IRenderer& renderer, const StateStyle& style, float x, float y, float w,
                            float h) {
    if (w <= 0 || h <= 0) return;
    const float r = limitedRadius(style, scale_, w, h);
    if (style.gradient)
        renderer.fillRoundedRectGradient(packColor(style.background), packColor(style.background2),
                                         style.gradientDirection, x, y, w, h, r);
    else
        renderer.fillRoundedRect(packColor(style.background), x, y, w, h, r);
    const float border = static_cast<float>(style.borderWidth) * scale_;
    if (style.borderStyle != BorderStyle::None && border > 0)
        renderer.strokeRoundedRect(packColor(style.borderColor), x, y, w, h, r,
                                   std::min(border, 0.5f * std::min(w, h)));
}

void StyleBoxCache::drawInnerShadow(IRenderer&, const StateStyle& style, float, float, float w, float h) {
    // Nothing to draw until shadows are rasterized: a plain fill would cover the box.
    (void)style;
    (void)w;
    (void)h;
}

void StyleBoxCache::clear() {}

void StyleBoxCache::releaseTextures() {
    if (renderer_ != nullptr)
        for (TextureHandle t : retired) renderer_->destroyTexture(t);
    retired.clear();
}

} // namespace wy::ui
