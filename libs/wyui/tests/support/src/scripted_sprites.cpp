/*
 * Simulates a sprite skin without reading image files: strips get their frame count from the file
 * name, their size from `newFrameSize` and their place from the strips added before. Atlas work is
 * logged in `atlasLog` and frame draws in `spriteDraws`, while the renderer is left untouched.
 * addSpriteStrip returns the index that the sprite queries take.
 */
#include "wyui_test/scripted_sprites.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace wy::test {

// Takes the number after the last underscore of the file name: "art/btn_4.png" becomes "btn_4" and
// gives 4. Without an underscore, or with anything but one to six digits after it, the result is
// 1, and "btn_0" is raised to 1.
int ScriptedSpriteSkin::framesFromName(const std::string& path) {
    // The folder is cut off first so that a dot or underscore in a folder name cannot be taken for
    // the file's own.
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) return 1;
    const std::string digits = name.substr(underscore + 1);
    // Six digits at most keep std::stoi within int, so it cannot throw here.
    if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return 1;
    return std::max(1, std::stoi(digits));
}

int ScriptedSpriteSkin::addSpriteStrip(const std::string& path) {
    atlasLog.push_back("add " + path);
    Strip s;
    s.path = path;
    s.frames = framesFromName(path);
    s.frameWidth = newFrameSize.width;
    s.frameHeight = newFrameSize.height;
    // Side by side with a one-pixel gap, as a packer without row wrapping would place them.
    std::int64_t x = 0;
    // After strips of 4 and 2 frames, both 16 wide, the next starts at 65 + 33 = 98. The sum is
    // 64-bit and is capped at 1 << 30 below, so the cast to 32 bits cannot overflow.
    for (const Strip& other : strips) x += std::int64_t{other.frames} * other.frameWidth + 1;
    s.position = {static_cast<std::int32_t>(std::min<std::int64_t>(x, 1 << 30)), 0};
    strips.push_back(s);
    return static_cast<int>(strips.size()) - 1;
}

bool ScriptedSpriteSkin::loadBitmapFont(const std::string& descriptorPath, const std::string& imagePath) {
    atlasLog.push_back("font " + descriptorPath + " " + imagePath);
    return fontResult;
}

void ScriptedSpriteSkin::packSpriteAtlas() {
    atlasLog.push_back("pack");
}

// Returns null for an index out of range, which the queries turn into 0 or an empty position. The
// pointer is good until the next addSpriteStrip, which may reallocate the vector.
const ScriptedSpriteSkin::Strip* ScriptedSpriteSkin::strip(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= strips.size()) return nullptr;
    return &strips[static_cast<std::size_t>(index)];
}

int ScriptedSpriteSkin::spriteFrameWidth(int index) const {
    const Strip* s = strip(index);
    return s != nullptr ? s->frameWidth : 0;
}

int ScriptedSpriteSkin::spriteFrameHeight(int index) const {
    const Strip* s = strip(index);
    return s != nullptr ? s->frameHeight : 0;
}

int ScriptedSpriteSkin::spriteFrameCount(int index) const {
    const Strip* s = strip(index);
    return s != nullptr ? s->frames : 0;
}

Pos ScriptedSpriteSkin::spriteStripPosition(int index) const {
    const Strip* s = strip(index);
    return s != nullptr ? s->position : Pos{};
}

Size ScriptedSpriteSkin::spritePageSize() const {
    return page;
}

TextureHandle ScriptedSpriteSkin::spritePageTexture(IRenderer&) const {
    return pageTexture;
}

void ScriptedSpriteSkin::drawSpriteFrame(IRenderer&, int index, int frame, float x, float y) const {
    spriteDraws.push_back({index, frame, x, y, 1, 1, false});
}

// The final true marks the scaling overload, so a test can tell a call with scale 1 from one to
// the plain overload.
void ScriptedSpriteSkin::drawSpriteFrame(IRenderer&, int index, int frame, float x, float y, float sx,
                                         float sy) const {
    spriteDraws.push_back({index, frame, x, y, sx, sy, true});
}

// Changes the existing strips but not their positions, nor `newFrameSize`, which later strips
// still use.
void ScriptedSpriteSkin::setAllFrameSizes(Size size) {
    for (Strip& s : strips) {
        s.frameWidth = size.width;
        s.frameHeight = size.height;
    }
}

std::vector<SpriteDraw> ScriptedSpriteSkin::drawsOf(int index) const {
    std::vector<SpriteDraw> out;
    for (const SpriteDraw& d : spriteDraws)
        if (d.strip == index) out.push_back(d);
    return out;
}

} // namespace wy::test
