// Textures made from images, rebuilt when the image's generation changes.
#include "texture_cache.h"

#include <utility>

namespace editor {

render::Texture* TextureCache::get(std::uint32_t index, const core::Image& image, std::uint32_t generation) {
    if (index >= entries.size()) entries.resize(std::size_t{index} + 1);
    Entry& entry = entries[index];
    if (entry.valid && entry.generation == generation) return &entry.texture;
    // The old texture is deleted by the move.
    entry.texture = render::Texture(image, mipmaps);
    entry.texture.setMinFilter(minFilter);
    entry.texture.setMagFilter(linearMag);
    entry.generation = generation;
    entry.valid = true;
    ++builds;
    return &entry.texture;
}

} // namespace editor
