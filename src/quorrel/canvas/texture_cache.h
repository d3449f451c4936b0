// GPU textures made from images the document keeps in memory (reference images, icons, group
// thumbnails), rebuilt only when an image's generation number changes.
#pragma once

#include "platform/gpu.h"

#include "core/image.h"

#include <cstdint>
#include <vector>

namespace editor {

class TextureCache {
public:
    struct Entry {
        render::Texture texture;
        std::uint32_t generation = 0; // of the image the texture was made from
        bool valid = false;
    };

    // The filters every texture of this cache gets; minFilter takes render::Texture::setMinFilter's
    // modes (1 linear, 2 linear between mipmap levels).
    TextureCache(bool withMipmaps, int minification, bool linearMagnification)
        : mipmaps(withMipmaps), minFilter(minification), linearMag(linearMagnification) {}

    // The texture of the image at `index` in its list, made anew when the entry is new or was made
    // from another generation; the cache compares numbers only, never pixels. Grows the entries to
    // index + 1. The pointer stays valid until the next get with a higher index.
    render::Texture* get(std::uint32_t index, const core::Image& image, std::uint32_t generation);

    bool mipmaps = false;
    int minFilter = 1;
    bool linearMag = true;
    std::vector<Entry> entries; // by the image's position in its list
    std::uint64_t builds = 0;   // textures made so far (for tests)
};

} // namespace editor
