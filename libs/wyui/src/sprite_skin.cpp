// The skin's sprite mode: loading and packing the sprite set, the strip boxes drawn from it, and the
// default access to the sprite atlas.
#include <algorithm>
#include <array>
#include <cstdint>

#include "skin_internal.h"
#include "wyui/nine_patch.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr Color kWhite{0xff, 0xff, 0xff, 0xff};

// A frame index in 64 bits, clamped into int32: the atlas clamps it into the strip in any case.
int frameIndex(std::int64_t frame) {
    return detail::clampToInt(frame);
}

} // namespace

// ---- sprite atlas access
// -----------------------------------------------------------------------------------

int Skin::addSpriteStrip(const std::string& path) {
    // A count of 0 makes the atlas take the number of frames from the file name.
    return spriteAtlas.addSprite(path, 0);
}

bool Skin::loadBitmapFont(const std::string& descriptorPath, const std::string& imagePath) {
    return bitmapFont.load(descriptorPath, imagePath);
}

void Skin::packSpriteAtlas() {
    // Ends the loading stage: addSpriteStrip() returns -1 once the atlas is packed.
    spriteAtlas.pack();
}

int Skin::spriteFrameWidth(int strip) const {
    return spriteAtlas.frameWidth(strip);
}

int Skin::spriteFrameHeight(int strip) const {
    return spriteAtlas.frameHeight(strip);
}

int Skin::spriteFrameCount(int strip) const {
    return spriteAtlas.frameCount(strip);
}

Pos Skin::spriteStripPosition(int strip) const {
    return spriteAtlas.stripPosition(strip);
}

Size Skin::spritePageSize() const {
    return spriteAtlas.pageSize();
}

TextureHandle Skin::spritePageTexture(IRenderer& renderer) const {
    return spriteAtlas.texture(renderer);
}

void Skin::drawSpriteFrame(IRenderer& renderer, int strip, int frame, float x, float y) const {
    spriteAtlas.drawFrame(renderer, strip, frame, kWhite, x, y);
}

void Skin::drawSpriteFrame(IRenderer& renderer, int strip, int frame, float x, float y, float sx,
                           float sy) const {
    spriteAtlas.drawFrame(renderer, strip, frame, kWhite, x, y, sx, sy);
}

// ---- loading and packing
// -----------------------------------------------------------------------------------

bool Skin::loadSpriteSkin(const std::string& dir) {
    // Paths are joined by plain concatenation, so dir must end with a separator. Strips that fail
    // to load don't affect the result, which reports the font alone.
    const std::string base = dir + "skin_default/Sprites/";
    buttonCentreSprite = addSpriteStrip(base + "PushButton/a0_4.png");
    buttonSideSprite = addSpriteStrip(base + "PushButton/a1_8.png");
    // The frame counts follow the grouping in drawStripBox(): 6 edge frames, 2 side frames and 1
    // centre frame per group make 24, 8 and 4 for the four button states. The panel strips, with 6
    // and 2, hold a single group.
    buttonEdgeSprite = addSpriteStrip(base + "PushButton/a2_24.png");
    buttonNinePatchSprite = addSpriteStrip(base + "PushButton/button_9p_4.png");
    panelSideSprite = addSpriteStrip(base + "Layout/a1_2.png");
    panelEdgeSprite = addSpriteStrip(base + "Layout/a2_6.png");
    // The files are named h1 (left), h2 (right), h3 (middle), and load in that order.
    lineEditLeftSprite = addSpriteStrip(base + "LineEdit/h1_2.png");
    lineEditRightSprite = addSpriteStrip(base + "LineEdit/h2_2.png");
    lineEditMiddleSprite = addSpriteStrip(base + "LineEdit/h3_2.png");
    lineEditExtraSprite = addSpriteStrip(base + "LineEdit/h4.png");
    checkBoxSprite = addSpriteStrip(base + "CheckBox/checkbox_12.png");
    // The fonts lie next to skin_default/, not inside it.
    return loadBitmapFont(dir + "Fonts/standard.font", dir + "Fonts/standard.png");
}

void Skin::packSprites() {
    if (styled) return;
    // Must run after the strips are added and before the queries below, since frame sizes and
    // positions are set only by packing.
    packSpriteAtlas();
    if (buttonNinePatchSprite < 0) return;
    const int frames = spriteFrameCount(buttonNinePatchSprite);
    if (frames < 1) return;
    const int frameWidth = spriteFrameWidth(buttonNinePatchSprite);
    const int frameHeight = spriteFrameHeight(buttonNinePatchSprite);
    const Pos origin = spriteStripPosition(buttonNinePatchSprite);
    for (std::size_t k = 0; k < buttonNinePatches.size(); ++k) {
        // If the strip has fewer frames than there are patches, the last frame serves the rest:
        // with 2 frames, k = 0 gives frame 0 and k = 1, 2 and 3 all give frame 1.
        const int frame = std::min(frames, static_cast<int>(k) + 1) - 1;
        ButtonNinePatch& patch = buttonNinePatches[k];
        // Starting from a fresh record returns the insets to their defaults; only the source
        // rectangle is filled in here.
        patch = ButtonNinePatch{};
        patch.x = detail::clampToInt(std::int64_t{origin.x} + std::int64_t{frame} * frameWidth);
        patch.y = origin.y;
        patch.width = frameWidth;
        patch.height = frameHeight;
    }
}

// ---- strip drawing
// -----------------------------------------------------------------------------------------

Size Skin::usableFrameSize(int strip) const {
    const int w = spriteFrameWidth(strip);
    const int h = spriteFrameHeight(strip);
    // If either side is missing, both come back as zero. Callers can then test the width alone
    // before they divide by width or height.
    if (w <= 0 || h <= 0) return {};
    return {w, h};
}

void Skin::drawStripBox(IRenderer& renderer, int centre, int side, int edge, Pos pos, Size size,
                        int group) const {
    const float x = static_cast<float>(pos.x);
    const float y = static_cast<float>(pos.y);
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    const Size e = usableFrameSize(edge);
    const Size s = usableFrameSize(side);
    // A negative centre index means a box without a fill; only its border is drawn.
    const Size c = centre >= 0 ? usableFrameSize(centre) : Size{};
    const float ew = static_cast<float>(e.width);
    const float eh = static_cast<float>(e.height);
    const float sw = static_cast<float>(s.width);
    const float sh = static_cast<float>(s.height);
    // Widened before the multiplications by 6 and 2 below, so a large group can't overflow; the
    // result is clamped to int afterwards.
    const std::int64_t g = group;

    if (c.width > 0) {
        // The scale is the inner size divided by the frame size: a box 100 wide with sides of 10
        // and a centre frame 20 wide is stretched by 80 / 20 = 4.
        drawSpriteFrame(renderer, centre, group, x + sw, y + eh, (w - 2 * sw) / static_cast<float>(c.width),
                        (h - 2 * eh) / static_cast<float>(c.height));
    }
    if (e.width > 0) {
        // In each group of six edge frames, 0 to 2 are the top left corner, top and top right
        // corner, and 3 to 5 the same along the bottom. Only the middle ones, 1 and 4, are
        // stretched, between the corners.
        const float stretch = (w - 2 * ew) / ew;
        drawSpriteFrame(renderer, edge, frameIndex(6 * g + 1), x + ew, y, stretch, 1);
        drawSpriteFrame(renderer, edge, frameIndex(6 * g + 4), x + ew, y + h - eh, stretch, 1);
    }
    if (s.width > 0) {
        // The two side frames, left then right, stretch only vertically and fill the height
        // between the top and bottom edges.
        const float stretch = (h - 2 * eh) / sh;
        drawSpriteFrame(renderer, side, frameIndex(2 * g), x, y + eh, 1, stretch);
        drawSpriteFrame(renderer, side, frameIndex(2 * g + 1), x + w - sw, y + eh, 1, stretch);
    }
    if (e.width > 0) {
        // The corners keep their natural size and come last, so they lie over the stretched pieces
        // wherever these overlap.
        drawSpriteFrame(renderer, edge, frameIndex(6 * g), x, y);
        drawSpriteFrame(renderer, edge, frameIndex(6 * g + 2), x + w - ew, y);
        drawSpriteFrame(renderer, edge, frameIndex(6 * g + 3), x, y + h - eh);
        drawSpriteFrame(renderer, edge, frameIndex(6 * g + 5), x + w - ew, y + h - eh);
    }
}

// The ends keep their natural width and the middle fills what remains: 100 wide with ends of 4
// leaves 92. An end that is missing counts as 0, so the middle takes its room. Height isn't
// stretched; size.height plays no part.
void Skin::drawLineEditStrip(IRenderer& renderer, Pos pos, Size size, int frame) const {
    const Size left = usableFrameSize(lineEditLeftSprite);
    const Size middle = usableFrameSize(lineEditMiddleSprite);
    const Size right = usableFrameSize(lineEditRightSprite);
    const float x = static_cast<float>(pos.x);
    const float y = static_cast<float>(pos.y);
    const float w = static_cast<float>(size.width);
    const float lw = static_cast<float>(left.width);
    const float rw = static_cast<float>(right.width);
    if (left.width > 0) drawSpriteFrame(renderer, lineEditLeftSprite, frame, x, y);
    if (middle.width > 0)
        drawSpriteFrame(renderer, lineEditMiddleSprite, frame, x + lw, y,
                        (w - lw - rw) / static_cast<float>(middle.width), 1);
    if (right.width > 0) drawSpriteFrame(renderer, lineEditRightSprite, frame, x + w - rw, y);
}

void Skin::drawPushButton(IRenderer& renderer, Pos pos, Size size, int widgetState,
                          const std::string& objectKey) const {
    // A styled skin draws by role and never reaches the sprites, which matches packSprites()
    // leaving the atlas unpacked in that mode.
    if (styled) {
        drawRole(renderer, "PushButton", styleStateOf(widgetState), pos, size, objectKey);
        return;
    }
    // The state picks both the patch and the strip group, so it is held to the four that exist.
    const int group = std::clamp(widgetState, 0, 3);
    const ButtonNinePatch& patch = buttonNinePatches[static_cast<std::size_t>(group)];
    // The patch is empty if its strip failed to load or packing hasn't run; the button is then
    // built from the separate strips at the end of the function.
    if (patch.width > 0 && patch.height > 0) {
        const TextureHandle page = spritePageTexture(renderer);
        if (page != 0) {
            const Size pageSize = spritePageSize();
            NinePatch nine;
            nine.texture = page;
            nine.textureWidth = pageSize.width;
            nine.textureHeight = pageSize.height;
            // The source rectangle is in pixels of the whole page, not of the strip, which is why
            // the page size goes along with it.
            nine.srcX = patch.x;
            nine.srcY = patch.y;
            nine.srcWidth = patch.width;
            nine.srcHeight = patch.height;
            nine.left = patch.insetLeft;
            nine.top = patch.insetTop;
            nine.right = patch.insetRight;
            nine.bottom = patch.insetBottom;
            drawNinePatch(renderer, nine, kWhite, static_cast<float>(pos.x), static_cast<float>(pos.y),
                          static_cast<float>(size.width), static_cast<float>(size.height));
            return;
        }
    }
    drawStripBox(renderer, buttonCentreSprite, buttonSideSprite, buttonEdgeSprite, pos, size, group);
}

} // namespace wy::ui
