// What Image::load does itself instead of handing a file to stb_image: binary PGM and PPM files,
// which that decoder gets wrong, and checks of PNG and JPEG structures that would make it write past
// a table or allocate by a length the file does not hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace core::detail {

// The header of a binary PGM ("P5") or PPM ("P6") file.
struct PnmHeader {
    int width = 0;
    int height = 0;
    int channels = 0;    // 1 (gray) or 3 (RGB)
    int maxValue = 0;    // 1 to 65535; above 255 every sample is 16 bits, big-endian
    long dataOffset = 0; // the first sample's byte
};

// True when the file starts with "P5" or "P6". Reads from the file's start and rewinds it.
bool isBinaryPnm(std::FILE* file);
// Reads the header from the file's start; on failure the reason, else an empty text.
std::string readPnmHeader(std::FILE* file, PnmHeader& header);
// Reads the samples of `header` into `pixels` (width × height RGBA words, allocated here): gray is
// repeated into R, G and B, alpha is 255, a 16-bit sample gives its high byte, and samples are not
// scaled by the maximum value. A file that ends early is refused. The reason on failure, else "".
std::string readPnmPixels(std::FILE* file, const PnmHeader& header, std::vector<std::uint32_t>& pixels);

// Why the file must not reach the decoder, or an empty text: a PNG chunk before IEND that runs past
// the end of the file, a JPEG Huffman table of more than 256 codes, or a JPEG scan that decodes with a
// Huffman table never defined. Files the decoder would refuse anyway may pass. Reads from the file's
// start and rewinds it.
std::string decoderHazard(std::FILE* file);

} // namespace core::detail
