#include "wyui/nine_patch.h"

namespace wy {

void drawNinePatch(IRenderer& renderer, const NinePatch& patch, Color color, float x, float y, float w,
                   float h) {
    if (patch.texture == 0 || patch.srcW <= 0 || patch.srcH <= 0) return;
    if (patch.pageWidth <= 0 || patch.pageHeight <= 0 || w <= 0 || h <= 0) return;
    const float pw = static_cast<float>(patch.pageWidth);
    const float ph = static_cast<float>(patch.pageHeight);
    renderer.drawTexture(patch.texture, packColor(color), x, y, w, h, static_cast<float>(patch.srcX) / pw,
                         static_cast<float>(patch.srcY) / ph,
                         static_cast<float>(patch.srcX + patch.srcW) / pw,
                         static_cast<float>(patch.srcY + patch.srcH) / ph);
}

} // namespace wy
