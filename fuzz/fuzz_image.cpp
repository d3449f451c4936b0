// Fuzz target: image loading through a file in memory. A load either fails and leaves an empty image
// with a reason, or gives an image within the limits whose pixel count matches its size. Run it with
// -rss_limit_mb=1024: no small file may make the decoder allocate the picture it merely claims.
#include "fuzz_support.h"

#include "core/image.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    core::Image image;
    std::string error;
    if (!image.load(file.hold(fuzz::text(data, size)), &error)) {
        fuzz::check(image.width == 0 && image.height == 0 && image.pixels.empty(),
                    "a failed load left pixels");
        fuzz::check(!error.empty(), "a failed load without a reason");
        return 0;
    }
    fuzz::check(image.width > 0 && image.height > 0 && image.width <= core::Image::kMaxDimension &&
                    image.height <= core::Image::kMaxDimension,
                "a loaded image outside the limits");
    fuzz::check(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height,
                "the pixel count does not match the size");
    return 0;
}
