// A TestSkin whose sprite atlas is scripted: strips get the frame size a test chooses, every atlas call is
// logged and every frame drawn is recorded, so the sprite skin can be checked without image files.
#pragma once

#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {

struct SpriteDraw {
    int strip = -1;
    int frame = 0;
    float x = 0, y = 0;
    float sx = 1, sy = 1; // 1 and 1 for a frame at its natural size
    bool scaled = false;  // drawn by the scaling form

    friend bool operator==(const SpriteDraw&, const SpriteDraw&) = default;
};

class ScriptedSpriteSkin : public TestSkin {
public:
    struct Strip {
        std::string path;
        int frames = 1; // from the file name, as the atlas counts them
        int frameWidth = 0, frameHeight = 0;
        Pos position; // on the page
    };

    // The frame size every new strip gets; tests change strips afterwards as they need.
    Size newFrameSize{16, 16};
    std::vector<Strip> strips;
    // "add <path>", "font <descriptor> <image>", "pack", in call order.
    std::vector<std::string> atlasLog;
    bool fontResult = true;
    TextureHandle pageTexture = 0; // 0: the page has no pixels
    Size page{256, 256};
    mutable std::vector<SpriteDraw> spriteDraws;

    int addSpriteStrip(const std::string& path) override;
    bool loadBitmapFont(const std::string& descriptorPath, const std::string& imagePath) override;
    void packSpriteAtlas() override;
    int spriteFrameWidth(int strip) const override;
    int spriteFrameHeight(int strip) const override;
    int spriteFrameCount(int strip) const override;
    Pos spriteStripPosition(int strip) const override;
    Size spritePageSize() const override;
    TextureHandle spritePageTexture(IRenderer& renderer) const override;
    void drawSpriteFrame(IRenderer& renderer, int strip, int frame, float x, float y) const override;
    void drawSpriteFrame(IRenderer& renderer, int strip, int frame, float x, float y, float sx,
                         float sy) const override;

    // Every strip gets this frame size.
    void setAllFrameSizes(Size size);
    // The frames drawn from one strip.
    std::vector<SpriteDraw> drawsOf(int strip) const;

    // The frame count the atlas reads from a file name: the digits after the last '_' of the name
    // without extension, at least 1; 1 without them.
    static int framesFromName(const std::string& path);

private:
    const Strip* strip(int index) const;
};

} // namespace wy::test
