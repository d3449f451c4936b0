// How many bytes an image file needs to hold the picture its header claims, and how much memory the
// decoder holds at once for a 16-bit or floating-point picture: the checks that keep a small file from
// making the decoder allocate and fill a huge picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core::detail {

// Pictures of at most this many pixels pass the size check whatever their file's size: they take at
// most 64 MiB as 8-bit RGBA.
constexpr std::int64_t kUncheckedPixels = std::int64_t{4096} * 4096;

// The fewest bytes in which a file of its format can hold a picture of width × height pixels, from the
// format's largest expansion of data into pixels; 0 where the format sets no bound or the decoder
// refuses the file anyway. `hazard` receives the reason when the decoder must not read the file at all
// (an HDR file ending inside a run-length scanline, where the decoder loops for ever).
std::uint64_t bytesNeeded(std::string_view file, int width, int height, std::string& hazard);

// Why the decoder must not inflate a PNG file's image data, or an empty text: data that inflates to
// more than twice the rows of the picture its header claims (the decoder keeps inflating into a
// buffer that doubles without bound). A stream the decoder would refuse anyway may pass.
std::string inflateHazard(std::string_view file, int width, int height);

// What the decoder holds at once, intermediate buffers and the 8-bit RGBA result together, to decode a
// 16-bit PNG or a floating-point (HDR) picture; `bytes` is 0 for every other picture.
struct DecoderPeak {
    std::uint64_t bytes = 0;
    const char* kind = ""; // "16-bit" or "floating-point"
};
DecoderPeak decoderPeak(std::string_view file, int width, int height);

} // namespace core::detail
