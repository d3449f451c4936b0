// The RGBA raster image: construction, loading common image files, saving PNG, pixel access, a line,
// compositing, premultiplied alpha and a separable resampler.
//
// Pixels are 32-bit words holding the bytes R, G, B, A in memory order (R in the lowest byte, so
// 0xAABBGGRR); a new pixel is opaque black 0xff000000. Points and sizes are core::SizeT<int> pairs
// (wid = x or width, hei = y or height).
#pragma once

#include "core/geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace core {

enum class ResampleFilter : int { Box = 0, Triangle = 1, Lanczos = 2 };

// The filter's weight at the distance x (its sign is ignored); `radius` is used by Lanczos only.
float resampleKernel(ResampleFilter filter, float x, float radius);

class Image {
public:
    // Every image is at most this wide and high and its pixels take at most kMaxBytes, so that any
    // image that exists can be saved and loaded back, and no file can demand a huge allocation.
    static constexpr int kMaxDimension = 32768;
    static constexpr std::int64_t kMaxBytes = std::int64_t{1} << 30;
    static constexpr std::uint32_t kOpaqueBlack = 0xff000000u;
    static constexpr float kMaxLanczosRadius = 64.0f;

    Image() = default;
    // size.wid × size.hei opaque black pixels (none when a dimension is 0). Throws std::length_error
    // for a negative dimension or a size above the limits.
    explicit Image(SizeT<int> size);
    Image(SizeT<int> size, std::uint32_t colour);
    // An empty image, then load(path).
    explicit Image(const std::string& path);

    // Decodes a PNG, JPEG, BMP, GIF, ... file into 8-bit RGBA. Only a regular file is read (a device or
    // a pipe could block or never end). The header is checked against the limits, and against
    // `maxPixels` (a caller's own budget), before anything is decoded. On failure the image becomes
    // empty, the result is false and, when `error` is given, it receives a line naming the path and the
    // reason. Never throws.
    bool load(const std::string& path, std::string* error = nullptr, std::int64_t maxPixels = kMaxBytes / 4);

    // Writes an 8-bit RGBA PNG, replacing the file atomically. False for an image without pixels, when
    // encoding runs out of memory, or when the file cannot be written. Never throws.
    bool savePng(const std::string& path) const;

    // The pixel at column x, row y, or `fallback` outside the image.
    std::uint32_t pixel(int x, int y, std::uint32_t fallback) const;
    // Writes one pixel; points outside the image are ignored.
    void setPixel(int x, int y, std::uint32_t colour);

    // Sets every pixel of the Bresenham line from `from` to `to`, both ends included (no blending).
    void drawLine(SizeT<int> from, SizeT<int> to, std::uint32_t colour);

    // Composites the rectangle of `source` at `origin` of `size` onto this image at `destination`:
    // alpha 255 copies, alpha 0 keeps, otherwise blends in integer arithmetic ("over"). Pairs of points
    // outside either image are skipped.
    void blend(const Image& source, SizeT<int> destination, SizeT<int> origin, SizeT<int> size);

    // c = (c·A + 127) / 255 for R, G and B.
    void premultiply();
    // c = min(255, (c·255 + A/2) / A) for R, G and B; all three 0 where A is 0.
    void unpremultiply();

    // A new image of `size` computed with a separable filter in single precision. An empty source
    // gives opaque black; a size with a zero dimension gives no pixels. The pixels are premultiplied
    // for filtering and unpremultiplied afterwards, unless `premultiplied` says they already are (and
    // stay so). `radius` is the Lanczos radius in source pixels (3 is usual); for Lanczos it must be
    // finite and at most kMaxLanczosRadius, else std::invalid_argument.
    Image resampled(SizeT<int> size, ResampleFilter filter, bool premultiplied, float radius) const;

    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width × height, row-major from the top row

private:
    // True when the fields agree with each other; operations on an image whose public fields were
    // set inconsistently touch nothing.
    bool consistent() const;
};

} // namespace core
