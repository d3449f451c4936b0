// The RGBA raster image: construction, pixel access, lines, compositing and premultiplied alpha.
#include "core/image.h"

#include <algorithm>
#include <stdexcept>

namespace core {

namespace {

constexpr std::uint32_t kChannelMax = 255;

std::uint32_t channel(std::uint32_t pixel, int index) {
    return (pixel >> (8 * index)) & 0xffu;
}

// The pixel count of an image of `size`, refused before anything is allocated when it is negative or
// beyond the limits.
std::size_t checkedPixelCount(SizeT<int> size) {
    if (size.wid < 0 || size.hei < 0)
        throw std::length_error("image size " + std::to_string(size.wid) + " x " + std::to_string(size.hei) +
                                " is negative");
    const std::int64_t count = std::int64_t{size.wid} * size.hei;
    if (size.wid > Image::kMaxDimension || size.hei > Image::kMaxDimension || count * 4 > Image::kMaxBytes)
        throw std::length_error("image of " + std::to_string(size.wid) + " x " + std::to_string(size.hei) +
                                " pixels is too large");
    return static_cast<std::size_t>(count);
}

} // namespace

Image::Image(SizeT<int> size) : Image(size, kOpaqueBlack) {}

Image::Image(SizeT<int> size, std::uint32_t colour)
    : width(size.wid), height(size.hei), pixels(checkedPixelCount(size), colour) {}

Image::Image(const std::string& path) {
    load(path);
}

bool Image::consistent() const {
    return width >= 0 && height >= 0 &&
           pixels.size() == static_cast<std::size_t>(std::int64_t{width} * std::int64_t{height});
}

std::uint32_t Image::pixel(int x, int y, std::uint32_t fallback) const {
    if (x < 0 || y < 0 || x >= width || y >= height || !consistent()) return fallback;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
}

void Image::setPixel(int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height || !consistent()) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
        colour;
}

void Image::drawLine(SizeT<int> from, SizeT<int> to, std::uint32_t colour) {
    if (!consistent()) return;
    // 64-bit, so that ends far apart cannot overflow the differences or the error term.
    std::int64_t x = from.wid;
    std::int64_t y = from.hei;
    const std::int64_t x1 = to.wid;
    const std::int64_t y1 = to.hei;
    const std::int64_t dx = x1 > x ? x1 - x : x - x1;
    const std::int64_t dy = -(y1 > y ? y1 - y : y - y1);
    const std::int64_t sx = x < x1 ? 1 : -1;
    const std::int64_t sy = y < y1 ? 1 : -1;
    std::int64_t e = dx + dy;
    for (;;) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y * width + x)] = colour;
        if (x == x1 && y == y1) break;
        const std::int64_t e2 = 2 * e;
        if (e2 >= dy) {
            e += dy;
            x += sx;
        }
        if (e2 <= dx) {
            e += dx;
            y += sy;
        }
    }
}

namespace {

// The offsets t in [0, count) for which both origin + t lies in [0, sourceExtent) and
// destination + t lies in [0, destinationExtent); empty when begin >= end.
struct Span {
    std::int64_t begin;
    std::int64_t end;
};

Span overlap(std::int64_t count, std::int64_t origin, std::int64_t sourceExtent, std::int64_t destination,
             std::int64_t destinationExtent) {
    const std::int64_t begin = std::max({std::int64_t{0}, -origin, -destination});
    const std::int64_t end = std::min({count, sourceExtent - origin, destinationExtent - destination});
    return {begin, end};
}

std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = channel(s, 3);
    const std::uint32_t keep = kChannelMax - a;
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= ((channel(s, c) * a + channel(d, c) * keep + 127) / kChannelMax) << (8 * c);
    return out | ((a + (channel(d, 3) * keep + 127) / kChannelMax) << 24);
}

} // namespace

void Image::blend(const Image& source, SizeT<int> destination, SizeT<int> origin, SizeT<int> size) {
    if (!consistent() || !source.consistent()) return;
    // Only the part of the rectangle inside both images is walked, in the same row and column order
    // as the whole rectangle would be (which matters when `source` is this image).
    const Span rows = overlap(size.hei, origin.hei, source.height, destination.hei, height);
    const Span cols = overlap(size.wid, origin.wid, source.width, destination.wid, width);
    for (std::int64_t ty = rows.begin; ty < rows.end; ++ty) {
        const std::int64_t sy = origin.hei + ty;
        const std::int64_t dy = destination.hei + ty;
        for (std::int64_t tx = cols.begin; tx < cols.end; ++tx) {
            const std::uint32_t s =
                source.pixels[static_cast<std::size_t>(sy * source.width + origin.wid + tx)];
            std::uint32_t& d = pixels[static_cast<std::size_t>(dy * width + destination.wid + tx)];
            const std::uint32_t a = channel(s, 3);
            if (a == kChannelMax)
                d = s;
            else if (a != 0)
                d = over(s, d);
        }
    }
}

void Image::premultiply() {
    for (std::uint32_t& p : pixels) {
        const std::uint32_t a = channel(p, 3);
        std::uint32_t out = a << 24;
        for (int c = 0; c < 3; ++c) out |= ((channel(p, c) * a + 127) / kChannelMax) << (8 * c);
        p = out;
    }
}

void Image::unpremultiply() {
    for (std::uint32_t& p : pixels) {
        const std::uint32_t a = channel(p, 3);
        std::uint32_t out = a << 24;
        if (a != 0) {
            for (int c = 0; c < 3; ++c)
                out |= std::min(kChannelMax, (channel(p, c) * kChannelMax + a / 2) / a) << (8 * c);
        }
        p = out;
    }
}

} // namespace core
