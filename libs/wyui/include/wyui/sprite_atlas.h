// Sprite strips (PNG images holding equally wide frames side by side) packed into one RGBA page, and
// single frames of them drawn as textured quads.
//
// Two phases: while collecting, strips are added and their indices known, but the records keep their
// initial values (1 frame, size 0) and nothing draws; pack() places every strip once and frees the loaded
// images. The page texture is made on the first draw, in the renderer drawn with, and follows the
// renderer as a resource client (nearest-neighbour sampling).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/png.h"
#include "wyui/renderer.h"

namespace wy {

class SpriteAtlas : public IRenderer::ResourceClient {
public:
    struct Sprite {
        int frames = 1;
        int frameWidth = 0;
        int frameHeight = 0;
        int x = 0; // the strip's top-left corner on the page
        int y = 0;
    };
    struct PendingSprite {
        std::string path;
        int frames = 1;
        PngImage image;
    };

    SpriteAtlas() = default;
    // Destroys the texture in its renderer and leaves that renderer's client list.
    ~SpriteAtlas();
    SpriteAtlas(const SpriteAtlas&) = delete;
    SpriteAtlas& operator=(const SpriteAtlas&) = delete;

    void releaseResources() override;
    void invalidateResources() override;

    // The frame count a strip's file name gives: the decimal digits after the stem's last "_"
    // ("a1_8.png" 8); 1 without them or for 0.
    static int frameCountFromName(const std::string& path);

    // Loads the strip and queues it; returns its sprite index (0, 1, 2, … in order). `frames` ≤ 0 takes
    // the count from the file name. A strip that cannot be read ("atlas: failed to load <path>" on standard
    // error after the reader's own line) keeps its index and packs as a 1 × 1 transparent placeholder.
    // After pack() nothing is added and the result is −1: the page is fixed by then.
    int addSprite(const std::string& path, int frames);
    // Places the queued strips on shelves of a page at most about 2048 wide, 1 pixel apart; only the
    // first call does anything.
    void pack();
    // The page texture in this renderer (made, or moved from another renderer, on demand); 0 without a
    // page.
    TextureHandle texture(IRenderer& renderer);

    // The sprite's record; 0 for an index out of range.
    int frameWidth(int sprite) const;
    int frameHeight(int sprite) const;
    int frameCount(int sprite) const;
    // Where the strip's first frame lies on the page; (0, 0) for an index out of range.
    Pos stripPosition(int sprite) const;
    // The page's size in pixels; 0 × 0 before packing.
    Size pageSize() const { return {atlasWidth, atlasHeight}; }

    // Frame `frame` (clamped to the strip) of the sprite with its top-left at (x, y), at its natural size
    // or scaled by (sx, sy); nothing for a bad index or before pack().
    void drawFrame(IRenderer& renderer, int sprite, int frame, Color color, float x, float y);
    void drawFrame(IRenderer& renderer, int sprite, int frame, Color color, float x, float y, float sx,
                   float sy);

    std::size_t stripCount() const { return sprites.size(); }

    // The page: RGBA rows top-down, atlasWidth × atlasHeight pixels once packed.
    std::vector<std::uint8_t> pixels;
    int atlasWidth = 0;
    int atlasHeight = 0;
    // One record per added strip, in the order of addition.
    std::vector<Sprite> sprites;
    // Strips waiting for pack().
    std::vector<PendingSprite> pending;
    bool packed = false;

private:
    const Sprite* spriteAt(int index) const;
    void dropTexture();

    TextureHandle texture_ = 0;
    IRenderer* renderer_ = nullptr;
};

} // namespace wy
