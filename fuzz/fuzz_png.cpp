// Fuzz target: the toolkit's PNG reader, from memory. A decode either fails with the empty image or
// gives a positive size whose pixel bytes match it. Inputs with a header of more than 1024 pixels a side
// are skipped, so that every run stays fast (a small stream may inflate to a gigabyte-sized picture).
#include "fuzz_support.h"

#include "wyui/png.h"

#include <cstring>

namespace {

constexpr std::uint32_t kMaxSide = 1024;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

bool claimsLargeImage(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 12 <= size; ++i)
        if (std::memcmp(data + i, "IHDR", 4) == 0 &&
            (be32(data + i + 4) > kMaxSide || be32(data + i + 8) > kMaxSide))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (claimsLargeImage(data, size)) return 0;
    const wy::PngImage image = wy::decodePng(data, size, "fuzz.png");
    if (image.width == 0 || image.height == 0) {
        fuzz::check(image.width == 0 && image.height == 0 && image.pixels.empty(),
                    "a failed decode left pixels");
        return 0;
    }
    fuzz::check(image.width > 0 && image.height > 0, "a negative size");
    fuzz::check(image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * 4,
                "the pixel bytes do not match the size");
    return 0;
}
