// A texture region drawn with fixed corners and stretched edges and centre.
#pragma once

#include "wyui/geometry.h"
#include "wyui/renderer.h"

namespace wy {

struct NinePatch {
    TextureHandle texture = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
};

// Draws the source region over (x, y, w, h) multiplied by the colour; nothing without a texture or with an
// empty source. For now the region is stretched as a whole; the corner-keeping split comes with the
// styled-box rasterizer that needs it.
void drawNinePatch(IRenderer& renderer, const NinePatch& patch, Color color, float x, float y, float w,
                   float h);

} // namespace wy
