// The checks Image::load makes before stb_image sees a file: binary PGM and PPM files that decoder
// gets wrong, and PNG and JPEG structures that would make it write or read past its tables or allocate
// by a length the file does not hold.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core::detail {

constexpr int kEnd = -1;

// Reading the file's bytes in order; past the end, next() gives kEnd and byte() 0, as the decoder
// reads.
class Bytes {
public:
    explicit Bytes(std::string_view file, std::size_t at = 0) : file_(file), at_(at) {}

    int next() { return at_ < file_.size() ? static_cast<unsigned char>(file_[at_++]) : kEnd; }
    int byte() {
        const int c = next();
        return c == kEnd ? 0 : c;
    }
    unsigned big16() {
        const unsigned high = static_cast<unsigned>(byte());
        return high << 8 | static_cast<unsigned>(byte());
    }
    std::uint32_t big32() {
        const std::uint32_t high = big16();
        return high << 16 | big16();
    }
    unsigned little16() {
        const unsigned low = static_cast<unsigned>(byte());
        return low | static_cast<unsigned>(byte()) << 8;
    }
    std::uint32_t little32() {
        const std::uint32_t low = little16();
        return low | static_cast<std::uint32_t>(little16()) << 16;
    }
    void skip(std::uint64_t count) { at_ += std::min<std::uint64_t>(count, file_.size() - at_); }
    void seek(std::uint64_t at) { at_ = static_cast<std::size_t>(std::min<std::uint64_t>(at, file_.size())); }
    std::size_t position() const { return at_; }
    bool atEnd() const { return at_ >= file_.size(); }

private:
    std::string_view file_;
    std::size_t at_;
};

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
