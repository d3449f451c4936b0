// The checks Image::load makes before stb_image sees a file: binary PGM and PPM files that decoder
// gets wrong, and PNG and JPEG structures that would make it write or read past its tables or allocate
// by a length the file does not hold.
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
// Why a binary PNM file with this header must not reach the decoder, or an empty text: the decoder
// converts 16-bit samples with its 8-bit code (reading past its buffer) and leaves the missing pixels
// of a short file uninitialised, so both are refused.
std::string pnmHazard(std::string_view file, const PnmHeader& header);

// Why the file must not reach the decoder, or an empty text: a PNG chunk before IEND that runs past
// the end of the file, a JPEG Huffman table of more than 256 codes, or a JPEG scan that decodes with a
// Huffman or quantization table never defined. Files the decoder would refuse anyway may pass.
std::string decoderHazard(std::string_view file);

} // namespace core::detail
