// The nine-patch: destination edges from the (possibly shrunk) insets, texture edges from the unscaled ones.
#include "wyui/nine_patch.h"

namespace wy {

// Cuts the target into a 3 by 3 grid: corners keep their inset size, borders stretch along one
// axis and the middle along both.
void drawNinePatch(IRenderer& renderer, const NinePatch& patch, const Color& color, float x, float y, float w,
                   float h) {
    if (patch.texture == 0 || patch.srcWidth <= 0 || patch.srcHeight <= 0) return;
    if (patch.textureWidth <= 0 || patch.textureHeight <= 0) return;
    float l = static_cast<float>(patch.left);
    float r = static_cast<float>(patch.right);
    float t = static_cast<float>(patch.top);
    float b = static_cast<float>(patch.bottom);
    // Insets too wide for the target shrink in proportion: 30 and 10 in a width of 20 give k =
    // 0.5, so 15 and 5, and the middle column vanishes. The second test avoids dividing by zero.
    if (l + r > w && l + r > 0) {
        const float k = w / (l + r);
        l *= k;
        r *= k;
    }
    if (t + b > h && t + b > 0) {
        const float k = h / (t + b);
        t *= k;
        b *= k;
    }
    const float xs[4] = {x, x + l, (x + w) - r, x + w};
    const float ys[4] = {y, y + t, (y + h) - b, y + h};
    const float tw = static_cast<float>(patch.textureWidth);
    const float th = static_cast<float>(patch.textureHeight);
    // Sums in float: the ints of a patch may be anything a caller stored.
    const auto f = [](int v) { return static_cast<float>(v); };
    // Texture coordinates are fractions of the texture size: srcX 8, srcWidth 24 and insets of 8
    // in a width of 32 give 0.25, 0.5, 0.75 and 1.
    const float ss[4] = {f(patch.srcX) / tw, (f(patch.srcX) + f(patch.left)) / tw,
                         (f(patch.srcX) + f(patch.srcWidth) - f(patch.right)) / tw,
                         (f(patch.srcX) + f(patch.srcWidth)) / tw};
    const float ts[4] = {f(patch.srcY) / th, (f(patch.srcY) + f(patch.top)) / th,
                         (f(patch.srcY) + f(patch.srcHeight) - f(patch.bottom)) / th,
                         (f(patch.srcY) + f(patch.srcHeight)) / th};
    const std::uint32_t tint = packColor(color);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const float pw = xs[i + 1] - xs[i];
            const float ph = ys[j + 1] - ys[j];
            // Cells without area, as from a zero inset, are skipped.
            if (pw > 0 && ph > 0)
                renderer.drawTexture(patch.texture, tint, xs[i], ys[j], pw, ph, ss[i], ts[j], ss[i + 1],
                                     ts[j + 1]);
        }
}

} // namespace wy
