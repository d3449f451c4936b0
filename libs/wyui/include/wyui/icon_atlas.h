// The textures of the icons drawn from an icon library, one per icon and size, held on the renderer that
// drew them last (a resource client of it).
//
// For now an icon's texture is made blank at the requested size: the layers are rasterized once the
// library reads the shape language. The resource protocol (textures created, moved between renderers and
// destroyed with the atlas) is already the final one.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "wyui/geometry.h"
#include "wyui/icon_library.h"
#include "wyui/renderer.h"

namespace wy {

class IconAtlas final : public IRenderer::ResourceClient {
public:
    // The library must outlive the atlas.
    explicit IconAtlas(const IconLibrary& library);
    // Destroys the textures on their renderer and leaves its client list.
    ~IconAtlas();
    IconAtlas(const IconAtlas&) = delete;
    IconAtlas& operator=(const IconAtlas&) = delete;

    void releaseResources() override;
    void invalidateResources() override;

    // The icon centred in the rectangle, layers using the current colour painted in `color`; nothing for
    // an empty rectangle or a name the library does not hold.
    void drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color);
    // Fill layers take `fill`, stroke layers `stroke`.
    void drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill, Color stroke);

    // The number of textures held.
    std::size_t textureCount() const { return textures_.size(); }

private:
    TextureHandle textureFor(IRenderer& renderer, const std::string& name, int width, int height);
    void destroyTextures();

    const IconLibrary& library_;
    IRenderer* renderer_ = nullptr;
    std::map<std::tuple<std::string, int, int>, TextureHandle> textures_;
};

} // namespace wy
