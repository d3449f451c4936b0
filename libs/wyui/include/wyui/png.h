// The toolkit's own PNG reader for the bitmap font page and sprite strips: 8-bit samples, colour types
// 0, 2, 3, 4 and 6, plain or Adam7-interlaced, with its own zlib/DEFLATE inflater. Integrity data (CRCs, the
// zlib header, Adler-32) is never checked. Every failure writes one "png: " line on standard error and gives
// the empty image; bad input never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wy {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // R, G, B, A per pixel, rows top-down; width × height × 4 bytes
};

// Reads the file whole and decodes it; a failure gives width and height 0 and no pixels.
PngImage loadPng(const std::string& path);
// Decodes a PNG held in memory; `name` stands for the file in the messages.
PngImage decodePng(const std::uint8_t* data, std::size_t size, const std::string& name);

} // namespace wy
