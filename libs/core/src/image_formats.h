// What Image::load does itself instead of leaving it to stb_image: binary PGM and PPM files, which that
// decoder gets wrong, and checks of PNG and JPEG structures that would make it write or read past its
// tables or allocate by a length the file does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core::detail {

// The header of a binary PGM ("P5") or PPM ("P6") file.
struct PnmHeader {
    int width = 0;
    int height = 0;
    int channels = 0;           // 1 (gray) or 3 (RGB)
    int maxValue = 0;           // 1 to 65535; above 255 every sample is 16 bits, big-endian
    std::size_t dataOffset = 0; // the first sample's byte
};

// True when the file starts with "P5" or "P6".
bool isBinaryPnm(std::string_view file);
// On failure the reason, else an empty text.
std::string readPnmHeader(std::string_view file, PnmHeader& header);
// The samples of `header` as width × height RGBA words in `pixels`: gray is repeated into R, G and B,
// alpha is 255, a 16-bit sample gives its high byte, and samples are not scaled by the maximum value.
// A file that ends early is refused. On failure the reason, else an empty text.
std::string readPnmPixels(std::string_view file, const PnmHeader& header, std::vector<std::uint32_t>& pixels);

// Why the file must not reach the decoder, or an empty text: a PNG chunk before IEND that runs past
// the end of the file, a JPEG Huffman table of more than 256 codes, or a JPEG scan that decodes with a
// Huffman or quantization table never defined. Files the decoder would refuse anyway may pass.
std::string decoderHazard(std::string_view file);

} // namespace core::detail
