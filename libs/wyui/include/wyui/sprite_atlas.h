// Sprite strips (PNG images of equally wide frames) packed into one atlas page.
//
// For now strips are recorded blank (no frames to measure or draw); loading and packing come with the
// sprite skin.
#pragma once

#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/renderer.h"

namespace wy {

class SpriteAtlas {
public:
    // Adds a strip and returns its index; frames ≤ 0 takes the count from the file name.
    int addSprite(const std::string& path, int frames);
    // The size of one frame; 0 for an index out of range.
    int frameWidth(int strip) const;
    int frameHeight(int strip) const;
    // The number of frames; 0 for an index out of range.
    int frameCount(int strip) const;
    // Where the strip's first frame lies on the page; (0, 0) for an index out of range.
    Pos stripPosition(int strip) const;
    // The page's size in pixels; 0 × 0 before packing.
    Size pageSize() const;
    // Frame `frame` (clamped) at its natural size, or scaled by (sx, sy); nothing for a bad index.
    void drawFrame(IRenderer& renderer, int strip, int frame, Color color, float x, float y);
    void drawFrame(IRenderer& renderer, int strip, int frame, Color color, float x, float y, float sx,
                   float sy);
    // Only the first call does anything.
    void pack();
    // The page texture on this renderer; 0 while the page has no pixels.
    TextureHandle texture(IRenderer& renderer);

    std::size_t stripCount() const { return strips_.size(); }

private:
    struct Strip {
        std::string path;
        int frames = 1;
        int frameWidth = 0;
        int frameHeight = 0;
    };
    std::vector<Strip> strips_;
    bool packed_ = false;
};

} // namespace wy
