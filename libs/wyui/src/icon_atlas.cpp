#include "wyui/icon_atlas.h"

namespace wy {

IconAtlas::IconAtlas(const IconLibrary& library) : library_(library) {}

IconAtlas::~IconAtlas() {
    destroyTextures();
}

void IconAtlas::releaseResources() {
    textures_.clear();
    renderer_ = nullptr;
}

void IconAtlas::invalidateResources() {
    textures_.clear();
}

void IconAtlas::destroyTextures() {
    if (renderer_ == nullptr) return;
    for (const auto& [key, handle] : textures_) renderer_->destroyTexture(handle);
    textures_.clear();
    renderer_->removeResourceClient(this);
    renderer_ = nullptr;
}

TextureHandle IconAtlas::textureFor(IRenderer& renderer, const std::string& name, int width, int height) {
    if (renderer_ != &renderer) {
        destroyTextures();
        renderer_ = &renderer;
        renderer.addResourceClient(this);
    }
    const auto key = std::make_tuple(name, width, height);
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;
    const TextureHandle handle = renderer.createTexture(width, height, nullptr, true);
    if (handle != 0) textures_.emplace(key, handle);
    return handle;
}

void IconAtlas::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) {
    drawIcon(renderer, name, rect, color, color);
}

void IconAtlas::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill,
                         Color stroke) {
    (void)stroke; // a blank texture has no stroke layers yet
    if (rect.width <= 0 || rect.height <= 0 || !library_.contains(name)) return;
    const TextureHandle texture = textureFor(renderer, name, rect.width, rect.height);
    if (texture == 0) return;
    renderer.drawTexture(texture, packColor(fill), static_cast<float>(rect.x), static_cast<float>(rect.y),
                         static_cast<float>(rect.width), static_cast<float>(rect.height), 0, 0, 1, 1);
}

} // namespace wy
