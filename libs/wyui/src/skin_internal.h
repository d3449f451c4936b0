// What the skin's sources share: the style-unit rounding and the owner of the knob textures.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "layout_util.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace detail {

// lroundf(value × scale), clamped into int32: sheet values may be any int32 and sums reach beyond it.
inline std::int32_t scaledRound(std::int64_t value, float scale) {
    const float p = static_cast<float>(value) * scale;
    if (std::isnan(p)) return 0;
    if (p >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (p <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lroundf(p));
}

} // namespace detail

// Holds the knob textures as a resource client of the renderer they were made on: when that renderer
// goes away or drops its textures the skin forgets the handles, and the skin's end destroys them.
class Skin::KnobTextureOwner final : public IRenderer::ResourceClient {
public:
    explicit KnobTextureOwner(const Skin& skin) : skin_(skin) {}
    ~KnobTextureOwner() { destroy(); }
    KnobTextureOwner(const KnobTextureOwner&) = delete;
    KnobTextureOwner& operator=(const KnobTextureOwner&) = delete;

    void releaseResources() override {
        renderer = nullptr;
        forget();
    }
    void invalidateResources() override { forget(); }

    // Destroys the textures on their renderer and leaves its client list.
    void destroy() {
        if (renderer == nullptr) return;
        if (skin_.discTexture != 0) renderer->destroyTexture(skin_.discTexture);
        if (skin_.ringTexture != 0) renderer->destroyTexture(skin_.ringTexture);
        renderer->removeResourceClient(this);
        renderer = nullptr;
        forget();
    }

    IRenderer* renderer = nullptr;

private:
    void forget() {
        skin_.discTexture = 0;
        skin_.ringTexture = 0;
        skin_.knobTexturesReady = false;
    }

    const Skin& skin_;
};

} // namespace wy::ui
