// The icons of an icon library drawn at any pixel size: each layer rasterized once per target size, packed
// into one 1024 × 1024 RGBA page held as a texture of the renderer that drew last, and drawn as a quad
// tinted with the layer's colour.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "wyui/atlas_page.h"
#include "wyui/geometry.h"
#include "wyui/icon_library.h"
#include "wyui/renderer.h"

namespace wy {

class IconAtlas final : public IRenderer::ResourceClient {
public:
    static constexpr int kPageSide = AtlasPage::kSide;

    // A target size, icon number and layer. Width and height are compared apart, so sizes that share a
    // packed value never share an entry.
    struct LayerKey {
        LayerKey(int width, int height, int icon, int layer);
        int packedSize;
        int width, height;
        int icon;
        int layer;
        bool operator==(const LayerKey& o) const {
            return width == o.width && height == o.height && icon == o.icon && layer == o.layer;
        }
    };
    struct LayerKeyHash {
        std::size_t operator()(const LayerKey& key) const;
    };

    struct LayerEntry {
        float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
        int offsetX = 0, offsetY = 0; // the bitmap's top-left in the fitted icon box
        int bitmapWidth = 0, bitmapHeight = 0;
        int fitWidth = 0, fitHeight = 0; // the view box fitted into the target size
        bool notInAtlas = false;         // nothing to draw
    };

    // The library must outlive the atlas.
    explicit IconAtlas(const IconLibrary& library);
    // Destroys the texture on its renderer and leaves its client list (through the page).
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

    // The icon's number, given on first use as 1, 2, 3, … and never reused.
    int idOf(const std::string& name);
    // The cached entry of the layer at w × h, rasterized and packed on a miss.
    const LayerEntry& layerEntry(const std::string& name, int number, int layer, int w, int h);

    TextureHandle texture() const { return page_.texture(); }
    // The RGBA page, empty until the first layer is packed.
    const std::vector<std::uint8_t>& page() const { return page_.pixels(); }

private:
    void draw(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill, Color stroke,
              bool twoColors);
    bool pack(LayerEntry& entry, const std::uint8_t* coverage, int w, int h);

    const IconLibrary& library_;
    AtlasPage page_{this};
    std::unordered_map<std::string, int> numbers_;
    std::unordered_map<LayerKey, LayerEntry, LayerKeyHash> cache_;
    IconLibrary::LayerBitmap scratch_;
};

} // namespace wy
