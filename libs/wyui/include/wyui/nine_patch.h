// A texture region drawn over a rectangle as nine pieces: the corners keep their size, the edges stretch
// along one axis and the centre along both.
#pragma once

#include "wyui/geometry.h"
#include "wyui/renderer.h"

namespace wy {

struct NinePatch {
    TextureHandle texture = 0;
    int textureWidth = 0; // the texture's size in pixels
    int textureHeight = 0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0; // the region on the texture
    // The fixed border inside the region, in source pixels.
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Draws the patch over (x, y, w, h), every piece tinted by `color`; nothing without a texture or with an
// empty source or texture size. When the target is narrower (lower) than the left and right (top and
// bottom) insets together, both shrink in proportion; pieces of zero width or height are not drawn.
void drawNinePatch(IRenderer& renderer, const NinePatch& patch, const Color& color, float x, float y, float w,
                   float h);

} // namespace wy
