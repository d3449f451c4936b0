#include "wyui/sprite_atlas.h"

namespace wy {

int SpriteAtlas::addSprite(const std::string& path, int frames) {
    strips_.push_back({path, frames > 0 ? frames : 1, 0, 0});
    return static_cast<int>(strips_.size()) - 1;
}

int SpriteAtlas::frameWidth(int strip) const {
    if (strip < 0 || static_cast<std::size_t>(strip) >= strips_.size()) return 0;
    return strips_[static_cast<std::size_t>(strip)].frameWidth;
}

int SpriteAtlas::frameHeight(int strip) const {
    if (strip < 0 || static_cast<std::size_t>(strip) >= strips_.size()) return 0;
    return strips_[static_cast<std::size_t>(strip)].frameHeight;
}

int SpriteAtlas::frameCount(int strip) const {
    if (strip < 0 || static_cast<std::size_t>(strip) >= strips_.size()) return 0;
    return strips_[static_cast<std::size_t>(strip)].frames;
}

Pos SpriteAtlas::stripPosition(int) const {
    return {};
}

Size SpriteAtlas::pageSize() const {
    return {};
}

void SpriteAtlas::drawFrame(IRenderer&, int, int, Color, float, float) {}

void SpriteAtlas::drawFrame(IRenderer&, int, int, Color, float, float, float, float) {}

void SpriteAtlas::pack() {
    packed_ = true;
}

TextureHandle SpriteAtlas::texture(IRenderer&) {
    return 0;
}

} // namespace wy
