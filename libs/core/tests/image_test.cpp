// Tests of the raster image: construction and limits, pixel access, lines, compositing, premultiplied
// alpha, the resampler against the plain two-pass method, and PNG files.
#include "core/image.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <set>

namespace {

using core::Image;
using core::ResampleFilter;
using Size = core::SizeT<int>;

std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

std::string imageData(const std::string& name) {
    return std::string(QUORREL_TEST_DATA) + "/image/" + name;
}

// A string literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

Image randomImage(int w, int h, std::mt19937& rng, bool opaque) {
    Image image(Size{w, h});
    std::uniform_int_distribution<std::uint32_t> any(0, 0xffffffffu);
    for (auto& p : image.pixels) p = any(rng) | (opaque ? 0xff000000u : 0u);
    return image;
}

TEST(Image, Construction) {
    const Image black(Size{3, 2});
    EXPECT_EQ(black.width, 3);
    EXPECT_EQ(black.height, 2);
    EXPECT_EQ(black.pixels, std::vector<std::uint32_t>(6, 0xff000000u));

    const Image filled(Size{2, 2}, 0x12345678u);
    EXPECT_EQ(filled.pixels, std::vector<std::uint32_t>(4, 0x12345678u));

    const Image flat(Size{0, 5});
    EXPECT_EQ(flat.width, 0);
    EXPECT_EQ(flat.height, 5);
    EXPECT_TRUE(flat.pixels.empty());

    const Image none;
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    EXPECT_TRUE(none.pixels.empty());

    EXPECT_EQ(Image(Size{Image::kMaxDimension, 1}).pixels.size(), 32768u);
}

TEST(Image, ConstructionRefusesBadSizesBeforeAllocating) {
    const std::vector<Size> sizes = {
        {-1, 5},
        {-1, -1},
        {5, -3},
        {Image::kMaxDimension + 1, 1},
        {1, Image::kMaxDimension + 1},
        {Image::kMaxDimension, 8193}, // just above 1 GiB of pixels
        {2147483647, 2147483647},
    };
    for (const Size size : sizes) {
        SCOPED_TRACE(std::to_string(size.wid) + " x " + std::to_string(size.hei));
        EXPECT_THROW(Image{size}, std::length_error);
        EXPECT_THROW((Image{size, 0u}), std::length_error);
    }
}

TEST(Image, PixelAccess) {
    Image image(Size{2, 3});
    image.setPixel(1, 2, 0x11223344u);
    image.setPixel(-1, 0, 1);
    image.setPixel(2, 0, 1);
    image.setPixel(0, 3, 1);
    EXPECT_EQ(image.pixel(1, 2, 0), 0x11223344u);
    EXPECT_EQ(image.pixel(0, 0, 0), 0xff000000u);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0xff000000u), 5);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {2, 0}, {0, 3}})
        EXPECT_EQ(image.pixel(x, y, 7u), 7u);

    Image broken(Size{2, 2});
    broken.width = 3; // fields set inconsistently: nothing is touched
    broken.setPixel(2, 1, 1);
    EXPECT_EQ(broken.pixel(2, 1, 9u), 9u);
    EXPECT_FALSE(broken.savePng("/nonexistent/never.png"));
}

std::set<std::pair<int, int>> drawnPoints(const Image& image, std::uint32_t colour) {
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixel(x, y, 0) == colour) points.emplace(x, y);
    return points;
}

TEST(Image, DrawLine) {
    struct Case {
        const char* name;
        Size size, from, to;
        std::set<std::pair<int, int>> expected;
    };
    const std::vector<Case> cases = {
        {"clipped horizontal", {2, 2}, {-2, 1}, {2, 1}, {{0, 1}, {1, 1}}},
        {"single point", {3, 3}, {1, 1}, {1, 1}, {{1, 1}}},
        {"shallow", {4, 2}, {0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"shallow reversed", {4, 2}, {3, 1}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"steep", {2, 4}, {0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"anti-diagonal", {3, 3}, {2, 0}, {0, 2}, {{2, 0}, {1, 1}, {0, 2}}},
        {"vertical upwards", {1, 4}, {0, 3}, {0, 0}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"wholly outside", {2, 2}, {-5, -5}, {-1, -9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(c.size);
        image.drawLine(c.from, c.to, 0xff00ffffu);
        EXPECT_EQ(drawnPoints(image, 0xff00ffffu), c.expected);
    }
}

TEST(Image, BlendPixel) {
    struct Case {
        const char* name;
        std::uint32_t source, destination, expected;
    };
    const std::vector<Case> cases = {
        {"half red over opaque blue", rgba(255, 0, 0, 128), rgba(0, 0, 255, 255), rgba(128, 0, 127, 255)},
        {"opaque replaces", rgba(1, 2, 3, 255), rgba(9, 9, 9, 0), rgba(1, 2, 3, 255)},
        {"transparent keeps", rgba(200, 100, 50, 0), rgba(9, 8, 7, 6), rgba(9, 8, 7, 6)},
        {"over transparent", rgba(255, 255, 255, 1), rgba(0, 0, 0, 0), rgba(1, 1, 1, 1)},
        {"faint over opaque", rgba(100, 0, 0, 254), rgba(0, 0, 0, 255), rgba(100, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image destination(Size{1, 1}, c.destination);
        destination.blend(Image(Size{1, 1}, c.source), {0, 0}, {0, 0}, {1, 1});
        EXPECT_EQ(destination.pixels[0], c.expected);
    }
}

// The compositing loop exactly as documented: every pair of the rectangle, skipping pairs outside.
void plainBlend(Image& target, const Image& source, Size destination, Size origin, Size size) {
    for (int sy = origin.hei; sy < origin.hei + size.hei; ++sy) {
        for (int sx = origin.wid; sx < origin.wid + size.wid; ++sx) {
            const int dx = destination.wid + (sx - origin.wid);
            const int dy = destination.hei + (sy - origin.hei);
            if (sx < 0 || sy < 0 || dx < 0 || dy < 0 || sx >= source.width || sy >= source.height ||
                dx >= target.width || dy >= target.height)
                continue;
            const std::uint32_t s = source.pixel(sx, sy, 0);
            const std::uint32_t d = target.pixel(dx, dy, 0);
            const std::uint32_t a = s >> 24;
            if (a == 255) {
                target.setPixel(dx, dy, s);
            } else if (a != 0) {
                std::uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t sc = (s >> (8 * c)) & 255, dc = (d >> (8 * c)) & 255;
                    out |= ((sc * a + dc * (255 - a) + 127) / 255) << (8 * c);
                }
                out |= (a + ((d >> 24) * (255 - a) + 127) / 255) << 24;
                target.setPixel(dx, dy, out);
            }
        }
    }
}

TEST(Image, BlendRectanglesMatchThePlainLoop) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-6, 8);
    std::uniform_int_distribution<int> extent(-1, 9);
    std::uniform_int_distribution<int> alphaKind(0, 2);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Image source = randomImage(5, 4, rng, false);
        for (auto& p : source.pixels) {
            const int kind = alphaKind(rng); // plenty of the two special alphas
            if (kind == 0) p |= 0xff000000u;
            if (kind == 1) p &= 0x00ffffffu;
        }
        Image target = randomImage(6, 5, rng, false);
        const Size destination{coord(rng), coord(rng)}, origin{coord(rng), coord(rng)},
            size{extent(rng), extent(rng)};

        Image expected = target;
        plainBlend(expected, source, destination, origin, size);
        Image actual = target;
        actual.blend(source, destination, origin, size);
        EXPECT_EQ(actual.pixels, expected.pixels);

        // Onto itself: overlapping reads see the pixels already written, in the same order.
        Image selfExpected = source;
        plainBlend(selfExpected, selfExpected, destination, origin, size);
        Image selfActual = source;
        selfActual.blend(selfActual, destination, origin, size);
        EXPECT_EQ(selfActual.pixels, selfExpected.pixels);
    }
}

TEST(Image, BlendFarOutsideTouchesNothing) {
    Image target(Size{4, 4}, 0x01020304u);
    const Image source(Size{4, 4}, 0xffffffffu);
    const int big = 2147483647;
    target.blend(source, {big, big}, {0, 0}, {big, big});
    target.blend(source, {0, 0}, {-big - 1, -big - 1}, {big, big});
    target.blend(source, {-big - 1, 0}, {big, 0}, {big, big});
    EXPECT_EQ(target.pixels, std::vector<std::uint32_t>(16, 0x01020304u));
}

TEST(Image, PremultiplyAndUnpremultiply) {
    struct Case {
        std::uint32_t in, premultiplied, unpremultiplied;
    };
    const std::vector<Case> cases = {
        {rgba(255, 255, 255, 0), rgba(0, 0, 0, 0), rgba(0, 0, 0, 0)},
        {rgba(10, 20, 30, 0), rgba(0, 0, 0, 0), rgba(0, 0, 0, 0)},
        {rgba(255, 128, 0, 128), rgba(128, 64, 0, 128), rgba(255, 255, 0, 128)},
        {rgba(200, 1, 100, 100), rgba(78, 0, 39, 100), rgba(255, 3, 255, 100)},
        {rgba(7, 8, 9, 255), rgba(7, 8, 9, 255), rgba(7, 8, 9, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Image a(Size{1, 1}, c.in);
        a.premultiply();
        EXPECT_EQ(a.pixels[0], c.premultiplied);
        Image b(Size{1, 1}, c.in);
        b.unpremultiply();
        EXPECT_EQ(b.pixels[0], c.unpremultiplied);
    }
}

TEST(Image, ResampleKernel) {
    struct Case {
        ResampleFilter filter;
        float x, radius, expected;
    };
    const std::vector<Case> cases = {
        {ResampleFilter::Box, 0.5f, 3, 1},
        {ResampleFilter::Box, 0.51f, 3, 0},
        {ResampleFilter::Box, -0.5f, 3, 1},
        {ResampleFilter::Triangle, 1, 3, 0},
        {ResampleFilter::Triangle, -0.25f, 3, 0.75f},
        {ResampleFilter::Lanczos, 0, 3, 1},
        {ResampleFilter::Lanczos, 3, 3, 0},
        {ResampleFilter::Lanczos, -3.5f, 3, 0},
        {ResampleFilter::Lanczos, 1, 3, 0},
        {ResampleFilter::Lanczos, 0.5f, 0, 0},
        {static_cast<ResampleFilter>(7), 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.filter)) + " at " + std::to_string(c.x));
        EXPECT_NEAR(core::resampleKernel(c.filter, c.x, c.radius), c.expected, 1e-6f);
    }
    // sinc(0.5) · sinc(0.5 / 3)
    const float pi = 3.1415927f;
    const float expected = (std::sin(pi * 0.5f) / (pi * 0.5f)) * (std::sin(pi / 6) / (pi / 6));
    EXPECT_FLOAT_EQ(core::resampleKernel(ResampleFilter::Lanczos, 0.5f, 3), expected);
}

// The documented two-pass method, written plainly: the whole dw × sh float buffer, weights computed
// for every sample.
Image plainResample(const Image& src, Size size, ResampleFilter filter, bool premultiplied, float radius) {
    const int sw = src.width, sh = src.height, dw = size.wid, dh = size.hei;
    if (sw == 0 || sh == 0) return Image(size);
    if (dw == 0 || dh == 0) return Image(size);
    Image copy = src;
    if (!premultiplied) copy.premultiply();
    const float fx = float(dw) / float(sw), fy = float(dh) / float(sh);
    const float kx = fx < 1 ? 1 / fx : 1, ky = fy < 1 ? 1 / fy : 1;
    const float base = filter == ResampleFilter::Box       ? 0.5f
                       : filter == ResampleFilter::Lanczos ? radius
                                                           : 1.0f;
    const float rx = base * kx, ry = base * ky;
    std::vector<float> buffer(std::size_t(dw) * sh * 4, 0.0f);
    for (int row = 0; row < sh; ++row) {
        for (int x = 0; x < dw; ++x) {
            const float c = (x + 0.5f) / fx - 0.5f;
            const int first = int(std::ceil(c - rx)), last = int(std::floor(c + rx));
            if (last < first) continue;
            float sum[4] = {0, 0, 0, 0}, wsum = 0;
            for (int i = first; i <= last; ++i) {
                const float w = core::resampleKernel(filter, (float(i) - c) / kx, radius);
                if (w == 0) continue;
                wsum += w;
                const std::uint32_t p = copy.pixel(std::clamp(i, 0, sw - 1), row, 0);
                for (int ch = 0; ch < 4; ++ch) sum[ch] += w * float((p >> (8 * ch)) & 255);
            }
            if (wsum != 0)
                for (int ch = 0; ch < 4; ++ch) buffer[(std::size_t(row) * dw + x) * 4 + ch] = sum[ch] / wsum;
        }
    }
    Image out(size);
    for (int y = 0; y < dh; ++y) {
        const float c = (y + 0.5f) / fy - 0.5f;
        const int first = int(std::ceil(c - ry)), last = int(std::floor(c + ry));
        for (int x = 0; x < dw; ++x) {
            if (last < first) continue;
            float sum[4] = {0, 0, 0, 0}, wsum = 0;
            for (int i = first; i <= last; ++i) {
                const float w = core::resampleKernel(filter, (float(i) - c) / ky, radius);
                if (w == 0) continue;
                wsum += w;
                const std::size_t at = (std::size_t(std::clamp(i, 0, sh - 1)) * dw + x) * 4;
                for (int ch = 0; ch < 4; ++ch) sum[ch] += w * buffer[at + ch];
            }
            if (wsum == 0) continue;
            std::uint32_t p = 0;
            for (int ch = 0; ch < 4; ++ch) {
                const float v = std::clamp(sum[ch] / wsum + 0.5f, 0.0f, 255.0f);
                p |= std::uint32_t(v) << (8 * ch);
            }
            out.setPixel(x, y, p);
        }
    }
    if (!premultiplied) out.unpremultiply();
    return out;
}

TEST(Image, ResampledMatchesThePlainTwoPassMethod) {
    std::mt19937 rng(11);
    const std::vector<std::pair<Size, Size>> sizes = {
        {{1, 1}, {5, 3}},   {{5, 3}, {1, 1}},   {{7, 5}, {7, 5}},  {{16, 12}, {5, 4}}, {{5, 4}, {16, 13}},
        {{40, 3}, {3, 40}}, {{3, 40}, {40, 3}}, {{2, 64}, {9, 5}}, {{9, 9}, {10, 8}},  {{64, 48}, {7, 31}},
    };
    const std::vector<std::pair<ResampleFilter, float>> filters = {
        {ResampleFilter::Box, 0},     {ResampleFilter::Triangle, 0},   {ResampleFilter::Lanczos, 3},
        {ResampleFilter::Lanczos, 1}, {ResampleFilter::Lanczos, 0.4f}, {ResampleFilter::Lanczos, 0},
    };
    for (const auto& [from, to] : sizes) {
        const Image source = randomImage(from.wid, from.hei, rng, false);
        for (const auto& [filter, radius] : filters) {
            for (const bool premultiplied : {false, true}) {
                SCOPED_TRACE(std::to_string(from.wid) + "x" + std::to_string(from.hei) + " to " +
                             std::to_string(to.wid) + "x" + std::to_string(to.hei) + " filter " +
                             std::to_string(static_cast<int>(filter)) + " radius " + std::to_string(radius) +
                             (premultiplied ? " premultiplied" : ""));
                const Image expected = plainResample(source, to, filter, premultiplied, radius);
                const Image actual = source.resampled(to, filter, premultiplied, radius);
                EXPECT_EQ(actual.width, to.wid);
                EXPECT_EQ(actual.height, to.hei);
                EXPECT_EQ(actual.pixels, expected.pixels);
            }
        }
    }
}

TEST(Image, ResampledEdgeCases) {
    std::mt19937 rng(3);
    const Image opaque = randomImage(6, 5, rng, true);
    EXPECT_EQ(opaque.resampled({6, 5}, ResampleFilter::Box, false, 0).pixels, opaque.pixels);
    const Image any = randomImage(6, 5, rng, false);
    EXPECT_EQ(any.resampled({6, 5}, ResampleFilter::Box, true, 0).pixels, any.pixels);

    const Image uniform(Size{9, 7}, rgba(10, 200, 30, 255));
    const Image small = uniform.resampled({4, 3}, ResampleFilter::Lanczos, false, 3);
    EXPECT_EQ(small.pixels, std::vector<std::uint32_t>(12, rgba(10, 200, 30, 255)));

    const Image fromEmpty = Image().resampled({4, 4}, ResampleFilter::Lanczos, false, 3);
    EXPECT_EQ(fromEmpty.width, 4);
    EXPECT_EQ(fromEmpty.pixels, std::vector<std::uint32_t>(16, 0xff000000u));
    EXPECT_EQ(Image(Size{0, 3}).resampled({2, 2}, ResampleFilter::Box, false, 0).pixels.size(), 4u);

    for (const Size size : {Size{0, 4}, Size{4, 0}, Size{0, 0}}) {
        const Image none = opaque.resampled(size, ResampleFilter::Triangle, false, 0);
        EXPECT_EQ(none.width, size.wid);
        EXPECT_EQ(none.height, size.hei);
        EXPECT_TRUE(none.pixels.empty());
    }
    // A radius of 0 gives every weight 0, hence opaque black.
    EXPECT_EQ(opaque.resampled({3, 3}, ResampleFilter::Lanczos, false, 0).pixels,
              std::vector<std::uint32_t>(9, 0xff000000u));
    for (const float radius : {NAN, INFINITY, 65.0f})
        EXPECT_THROW(opaque.resampled({3, 3}, ResampleFilter::Lanczos, false, radius), std::invalid_argument);
    EXPECT_NO_THROW(opaque.resampled({3, 3}, ResampleFilter::Box, false, NAN));
    EXPECT_THROW(opaque.resampled({-1, 3}, ResampleFilter::Box, false, 0), std::length_error);
}

TEST(ImageFile, SaveAndLoad) {
    test_support::TempDir dir;
    const std::string path = dir.file("one.png");
    Image one(Size{1, 1}, rgba(12, 34, 56, 78));
    ASSERT_TRUE(one.savePng(path));
    Image back(path);
    EXPECT_EQ(back.width, 1);
    EXPECT_EQ(back.height, 1);
    EXPECT_EQ(back.pixels, one.pixels);

    std::mt19937 rng(5);
    const Image random = randomImage(7, 5, rng, false);
    ASSERT_TRUE(random.savePng(dir.file("random.png")));
    Image loaded;
    std::string error = "untouched";
    ASSERT_TRUE(loaded.load(dir.file("random.png"), &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(loaded.pixels, random.pixels);

    // The largest accepted width round-trips.
    Image wide(Size{Image::kMaxDimension, 1}, rgba(1, 2, 3, 4));
    wide.pixels.back() = rgba(5, 6, 7, 8);
    ASSERT_TRUE(wide.savePng(dir.file("wide.png")));
    ASSERT_TRUE(loaded.load(dir.file("wide.png")));
    EXPECT_EQ(loaded.pixels, wide.pixels);
}

TEST(ImageFile, SaveRefusals) {
    test_support::TempDir dir;
    EXPECT_FALSE(Image(Size{0, 5}).savePng(dir.file("flat.png")));
    EXPECT_FALSE(core::fileExists(dir.file("flat.png")));
    EXPECT_FALSE(Image().savePng(dir.file("empty.png")));
    EXPECT_FALSE(Image(Size{1, 1}).savePng(dir.file("missing/folder/x.png")));

    // A failed save leaves an existing file whole.
    core::writeFile(dir.file("keep.png"), "old");
    EXPECT_FALSE(Image(Size{1, 1}).savePng(dir.file("keep.png/x")));
    EXPECT_EQ(core::readFile(dir.file("keep.png")), "old");
}

TEST(ImageFile, LoadDecodesRgbaAndGray) {
    Image image;
    ASSERT_TRUE(image.load(imageData("rgba_3x2.png")));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels,
              (std::vector<std::uint32_t>{rgba(255, 0, 0, 255), rgba(0, 255, 0, 128), rgba(0, 0, 255, 0),
                                          rgba(1, 2, 3, 4), rgba(255, 255, 255, 255), rgba(0, 0, 0, 255)}));
    ASSERT_TRUE(image.load(imageData("gray_2x1.png")));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xff404040u, 0xffc0c0c0u}));
}

// Binary PGM and PPM files of 8 bits per sample, gray and colour, widened to RGBA by the decoder.
TEST(ImageFile, LoadReadsPgmAndPpm) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::uint32_t> pixels;
    };
    const std::vector<Case> cases = {
        {"8-bit gray", bytes("P5\n2 1\n255\n\x40\xc0"), {0xff404040u, 0xffc0c0c0u}},
        {"8-bit colour, comments",
         bytes("P6\n# comment\n1 # more\n2\n255\n\x01\x02\x03\xfa\xfb\xfc"),
         {rgba(1, 2, 3, 255), rgba(250, 251, 252, 255)}},
        {"samples are not scaled", bytes("P5 1 1 15\n\x0f"), {0xff0f0f0fu}},
        {"bytes after the pixels", bytes("P5 1 1 255\n\x07\x08\x09"), {0xff070707u}},
    };
    test_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::writeFile(dir.file("image.pnm"), c.content);
        Image image;
        std::string error;
        ASSERT_TRUE(image.load(dir.file("image.pnm"), &error)) << error;
        EXPECT_EQ(image.width * image.height, static_cast<int>(c.pixels.size()));
        EXPECT_EQ(image.pixels, c.pixels);
    }
}

// Files the decoder mishandles are refused before it sees them, with the reason in the error text.
TEST(ImageFile, LoadRefusesWhatTheDecoderMishandles) {
    const std::string png = core::readFile(imageData("rgba_3x2.png"));
    const std::string header = png.substr(0, 33); // signature and IHDR
    const Image colours(Size{32, 16}, rgba(200, 100, 50, 255));
    std::string jpeg;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    ASSERT_TRUE(
        stbi_write_jpg_to_func(append, &jpeg, colours.width, colours.height, 4, colours.pixels.data(), 90));
    // The first component of the scan takes DC table 3 and AC table 3, which the file never defines.
    std::string undefinedTable = jpeg;
    const std::size_t scan = undefinedTable.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    undefinedTable[scan + 6] = '\x33';
    // The frame's first component takes quantization table 3, which the file never defines.
    std::string undefinedQuantizer = jpeg;
    const std::size_t frame = undefinedQuantizer.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    undefinedQuantizer[frame + 12] = '\x03';
    struct Case {
        const char* name;
        std::string content;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"PNM without its last sample", bytes("P5 2 1 255\n\x40"), "(PNM file truncated)"},
        // The decoder converts 16-bit samples with its 8-bit code and reads past its buffer.
        {"16-bit PGM", bytes("P5 2 1 65535\n\x12\x34\xfe\x01"),
         "(16-bit PGM and PPM samples are not supported)"},
        {"16-bit PPM", bytes("P6 1 1 256\n\x01\x02\x03\x04\x05\x06"),
         "(16-bit PGM and PPM samples are not supported)"},
        {"PNM number beyond an int", bytes("P5 99999999999 1 255\n"), "(bad PNM width)"},
        {"PNM maximum 0", bytes("P5 1 1 0\n\x01"), "(bad PNM maximum value)"},
        {"PNM maximum above 16 bits", bytes("P5 1 1 65536\n\x01\x01"), "(bad PNM maximum value)"},
        {"PNM without a blank after the header", bytes("P5 1 1 255"), "(bad PNM header)"},
        {"PNM without pixels", bytes("P6 0 5 255\n"), "the image has no pixels"},
        {"PNM too wide", bytes("P5 32769 1 255\n"), "32769 x 1 pixels"},
        // The decoder would allocate the claimed 2 GB for the image data before reading it.
        {"PNG chunk past the end", header + bytes("\x7f\xff\xff\xf0IDAT\x78\x9c"),
         "(a PNG chunk runs past the end of the file)"},
        // 510 codes in one table: the decoder would write past its 256-entry arrays.
        {"JPEG Huffman table of 510 codes",
         bytes("\xff\xd8\xff\xc4\x00\x13\x00\xff\xff\0\0\0\0\0\0\0\0\0\0\0\0\0\0"),
         "(a JPEG Huffman table holds more than 256 codes)"},
        // Read from an open file, the decoder's JPEG test ran over the 0xff bytes and its next test
        // read from the wrong offset: a PPM of 16-bit samples, decoded past the end of its buffer.
        {"0xff bytes before a PPM header", std::string(128, '\xff') + bytes("P6 1 1 65535\n\1\2\3\4\5\6"),
         "(unknown image type)"},
        // The decoder would index its arrays with whatever memory the undefined table holds.
        {"JPEG scan with an undefined Huffman table", undefinedTable,
         "(a JPEG scan uses a Huffman table that was never defined)"},
        // The decoder would read zero run counts for ever.
        {"HDR ending inside a run-length scanline",
         bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n\x02\x02\x00\x08"),
         "(the HDR file ends inside a run-length scanline)"},
        // The decoder would turn the memory it never wrote into pixels.
        {"sequential JPEG without a scan", jpeg.substr(0, scan) + "\xff\xd9",
         "(a JPEG image component is never coded)"},
        {"progressive JPEG without a scan",
         bytes("\xff\xd8\xff\xdb\x00\x43\x00") + std::string(64, '\x01') +
             bytes("\xff\xc2\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00\xff\xd9"),
         "(a JPEG image component is never coded)"},
        // The decoder would scale the pixels by whatever memory the undefined table holds.
        {"JPEG scan with an undefined quantization table", undefinedQuantizer,
         "(a JPEG scan uses a quantization table that was never defined)"},
    };
    test_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::writeFile(dir.file("image"), c.content);
        Image image(Size{1, 1});
        std::string error;
        EXPECT_FALSE(image.load(dir.file("image"), &error));
        EXPECT_THAT(error, testing::HasSubstr(c.error));
        EXPECT_TRUE(image.pixels.empty());
    }

    // What the decoder reads correctly still loads: an IEND chunk with a wrong length (nothing after
    // IEND is read), and a JPEG.
    std::string badEnd = png;
    badEnd[badEnd.size() - 10] = '\x10';
    core::writeFile(dir.file("end.png"), badEnd);
    Image image;
    EXPECT_TRUE(image.load(dir.file("end.png")));
    EXPECT_EQ(image.width, 3);
    core::writeFile(dir.file("image.jpg"), jpeg);
    EXPECT_TRUE(image.load(dir.file("image.jpg")));
    EXPECT_EQ(image.width, 32);
}

TEST(ImageFile, FlipFlagsLeftSetElsewhereAreIgnored) {
    test_support::TempDir dir;
    stbi_set_flip_vertically_on_load(1);
    stbi_flip_vertically_on_write(1);
    stbi_write_png_compression_level = 0;

    Image image(imageData("rgba_3x2.png"));
    EXPECT_EQ(image.pixel(0, 0, 0), rgba(255, 0, 0, 255)); // top row first
    stbi_flip_vertically_on_write(1);
    ASSERT_TRUE(image.savePng(dir.file("again.png")));
    EXPECT_EQ(stbi_write_png_compression_level, 0); // another part's setting is put back

    stbi_set_flip_vertically_on_load(0);
    stbi_write_png_compression_level = 8;
    int w = 0, h = 0, n = 0;
    stbi_uc* raw = stbi_load(dir.file("again.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[0], 255); // red still on the top row
    EXPECT_EQ(raw[3], 255);
    stbi_image_free(raw);
}

TEST(ImageFile, LoadFailuresLeaveTheImageEmpty) {
    struct Case {
        const char* name;
        std::string path;
        std::string errorPart;
    };
    const std::string missing = imageData("no_such_file.png");
    const std::vector<Case> cases = {
        {"missing file", missing, "cannot open image file " + missing},
        {"not an image", imageData("not_an_image.png"), "cannot decode the image"},
        // Only regular files are read: a folder, a device or a pipe could block or never end.
        {"a folder", imageData(""), "(not a regular file)"},
        {"a device", "/dev/zero", "cannot open image file /dev/zero (not a regular file)"},
        // stb itself refuses this header; nothing is decoded either way
        {"100000 x 100000", imageData("claims_100000x100000.png"), "cannot decode the image"},
        // Headers stb would go on to decode; the limits refuse them first.
        {"1.6 GB of pixels", imageData("claims_20000x20000_gray.png"),
         "20000 x 20000 pixels; at most 32768 x 32768"},
        {"too wide", imageData("claims_40000x10_rgb.png"), "40000 x 10 pixels"},
        {"one too wide", imageData("claims_32769x1.png"), "32769 x 1 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(Size{2, 2});
        std::string error;
        EXPECT_FALSE(image.load(c.path, &error));
        EXPECT_THAT(error, testing::HasSubstr(c.errorPart));
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_FALSE(image.load(c.path)); // without an error text
        const Image constructed(c.path);
        EXPECT_EQ(constructed.width, 0);
        EXPECT_TRUE(constructed.pixels.empty());
    }

    // A caller's pixel budget is checked from the header, before anything is decoded.
    Image image;
    std::string error;
    EXPECT_FALSE(image.load(imageData("rgba_3x2.png"), &error, 5));
    EXPECT_THAT(error, testing::HasSubstr(
                           "rgba_3x2.png: the image is 3 x 2 pixels, more than the 5 pixels of room left"));
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_TRUE(image.load(imageData("rgba_3x2.png"), &error, 6));
}

// ---- Files that claim more pixels than they hold --------------------------------------------------------

void little16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8 & 0xff);
}
void little32(std::string& s, std::uint32_t v) {
    little16(s, v & 0xffff);
    little16(s, v >> 16);
}
void big16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v >> 8 & 0xff);
    s += static_cast<char>(v & 0xff);
}
void big32(std::string& s, std::uint32_t v) {
    big16(s, v >> 16);
    big16(s, v & 0xffff);
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// A TGA header: `type` 3 is raw gray, 10 run-length colour; rows from the top.
std::string tgaHeader(int type, int bits, int w, int h) {
    std::string s(18, '\0');
    s[2] = static_cast<char>(type);
    s[12] = static_cast<char>(w & 0xff);
    s[13] = static_cast<char>(w >> 8);
    s[14] = static_cast<char>(h & 0xff);
    s[15] = static_cast<char>(h >> 8);
    s[16] = static_cast<char>(bits);
    s[17] = 0x20;
    return s;
}

// Run packets of 128 pixels (the last one shorter), 24 bits per pixel.
std::string tgaRunLength(int w, int h) {
    std::string s = tgaHeader(10, 24, w, h);
    for (std::uint64_t left = std::uint64_t(w) * h; left > 0;) {
        const std::uint64_t n = std::min<std::uint64_t>(left, 128);
        s += static_cast<char>(0x80 | (n - 1));
        s += "\x30\x20\x10";
        left -= n;
    }
    return s;
}

// One bit per pixel, two palette entries; rows padded to 4 bytes except the last.
std::string bmpOneBit(int w, int h) {
    const std::uint32_t offset = 14 + 40 + 8;
    const std::uint32_t row = (static_cast<std::uint32_t>(w) + 7) / 8;
    const std::uint32_t stride = (row + 3) / 4 * 4;
    std::string s = "BM";
    little32(s, 0);
    little32(s, 0);
    little32(s, offset);
    little32(s, 40);
    little32(s, static_cast<std::uint32_t>(w));
    little32(s, static_cast<std::uint32_t>(h));
    little16(s, 1);
    little16(s, 1);
    for (int i = 0; i < 6; ++i) little32(s, i == 4 ? 2 : 0); // compression, ..., colours used
    s += bytes("\0\0\0\0\xff\xff\xff\0");
    s.append(std::size_t(stride) * (h - 1) + row, '\x55');
    return s;
}

// One 8-bit channel of an RGB document, raw or as PackBits runs of 128.
std::string psd(int w, int h, bool packBits) {
    std::string s = "8BPS";
    big16(s, 1);
    s.append(6, '\0');
    big16(s, 1);
    big32(s, static_cast<std::uint32_t>(h));
    big32(s, static_cast<std::uint32_t>(w));
    big16(s, 8);
    big16(s, 3);
    big32(s, 0);
    big32(s, 0);
    big32(s, 0);
    big16(s, packBits ? 1 : 0);
    const std::uint64_t pixels = std::uint64_t(w) * h;
    if (!packBits) return s + std::string(pixels, '\x40');
    s.append(2 * std::size_t(h), '\0'); // the row byte counts, unused
    for (std::uint64_t left = pixels; left > 0;) {
        const std::uint64_t n = std::min<std::uint64_t>(left, 128);
        s += static_cast<char>(257 - n);
        s += '\x40';
        left -= n;
    }
    return s;
}

std::string pgm(int w, int h) {
    return "P5 " + std::to_string(w) + " " + std::to_string(h) + " 255\n" +
           std::string(std::size_t(w) * h, '\x40');
}

// A 1 × 1 frame on a w × h screen, padded with a comment to `size` bytes.
std::string gif(int w, int h, std::size_t size) {
    std::string head = "GIF89a";
    little16(head, static_cast<std::uint32_t>(w));
    little16(head, static_cast<std::uint32_t>(h));
    head += bytes("\x80\0\0"); // a global table of two colours
    head += bytes("\0\0\0\xff\xff\xff");
    std::string frame = bytes("\x2c\0\0\0\0\x01\0\x01\0\0");
    frame += bytes("\x02\x02\x44\x01\0"); // clear, colour 0, end
    frame += ';';
    const std::size_t fixed = head.size() + frame.size() + 3; // the comment's introducer and terminator
    std::size_t payload = 0; // sub-blocks of at most 255 bytes, each after its length byte
    while (fixed + payload + ceilDiv(payload, 255) < size) ++payload;
    std::string comment = bytes("\x21\xfe");
    for (std::size_t left = payload; left > 0;) {
        const std::size_t n = std::min<std::size_t>(left, 255);
        comment += static_cast<char>(n);
        comment.append(n, 'c');
        left -= n;
    }
    comment += '\0';
    return head + comment + frame;
}

// One mixed packet of red, green and blue: each row is one long run.
std::string pic(int w, int h) {
    std::string s = bytes("\x53\x80\xf6\x34");
    s.append(84, '\0');
    s += "PICT";
    big16(s, static_cast<std::uint32_t>(w));
    big16(s, static_cast<std::uint32_t>(h));
    s.append(8, '\0'); // ratio, fields, padding
    s += bytes("\0\x08\x02\xe0");
    for (int y = 0; y < h; ++y) {
        s += '\x80';
        big16(s, static_cast<std::uint32_t>(w));
        s += "\x10\x20\x30";
    }
    return s;
}

// Run-length scanlines of runs of 127 in each of the four channels, for `rows` of the h claimed.
std::string hdr(int w, int h, int rows) {
    std::string s =
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n";
    for (int y = 0; y < rows; ++y) {
        s += bytes("\x02\x02");
        big16(s, static_cast<std::uint32_t>(w));
        for (int channel = 0; channel < 4; ++channel) {
            for (int left = w; left > 0;) {
                const int n = std::min(left, 127);
                s += static_cast<char>(128 + n);
                s += '\x80';
                left -= n;
            }
        }
    }
    return s;
}

std::string pngChunk(const char* type, const std::string& data) {
    std::string s;
    big32(s, static_cast<std::uint32_t>(data.size()));
    return s + type + data + std::string(4, '\0'); // the decoder ignores the CRC
}

// A PNG whose image data is `idat` bytes that do not inflate.
std::string png(int w, int h, int depth, int colour, bool interlaced, std::size_t idat) {
    std::string header;
    big32(header, static_cast<std::uint32_t>(w));
    big32(header, static_cast<std::uint32_t>(h));
    header += static_cast<char>(depth);
    header += static_cast<char>(colour);
    header += bytes("\0\0");
    header += static_cast<char>(interlaced ? 1 : 0);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", std::string(idat, '\0')) + pngChunk("IEND", "");
}

// A one-component JPEG of `size` bytes with one scan whose blocks are all zero bits, each a 1-bit DC
// code and, when sequential, a 1-bit end of block; a progressive scan holds the DC coefficients only.
std::string jpeg(int w, int h, bool progressive, std::size_t size) {
    std::string s = bytes("\xff\xd8\xff\xdb\x00\x43\x00") + std::string(64, '\x01');
    s += bytes("\xff\xc4\x00\x14\x00\x01") + std::string(15, '\0') + '\0';
    if (!progressive) s += bytes("\xff\xc4\x00\x14\x10\x01") + std::string(15, '\0') + '\0';
    s += progressive ? bytes("\xff\xc2\x00\x0b\x08") : bytes("\xff\xc0\x00\x0b\x08");
    big16(s, static_cast<std::uint32_t>(h));
    big16(s, static_cast<std::uint32_t>(w));
    s += bytes("\x01\x01\x11\x00");
    s += progressive ? bytes("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00")
                     : bytes("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00");
    s.append(size - s.size() - 2, '\0');
    return s + "\xff\xd9";
}

// For each format, a file holding exactly the fewest bytes its picture needs loads, or at least passes
// to the decoder, and the same file one byte short, or claiming one row more, is refused with the
// reason. Every picture is just over the size that is never checked.
constexpr int kClaimedWidth = 4100, kClaimedHeight = 4100;
constexpr std::uint64_t kClaimedPixels = std::uint64_t(kClaimedWidth) * kClaimedHeight;

std::string claims(int w, int h, std::size_t size) {
    return "image claims " + std::to_string(w) + " \u00d7 " + std::to_string(h) + " pixels, more than its " +
           std::to_string(size) + " bytes can hold";
}

std::string shorter(std::string s) {
    s.pop_back();
    return s;
}

struct ClaimCase {
    const char* name;
    std::string content;
    std::string error; // empty: the image loads
};

void expectClaimsChecked(const std::vector<ClaimCase>& cases) {
    test_support::TempDir dir;
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        core::writeFile(dir.file("image"), c.content);
        Image image;
        std::string error;
        const bool loaded = image.load(dir.file("image"), &error);
        if (c.error.empty()) {
            EXPECT_TRUE(loaded) << error;
            EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height);
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_THAT(error, testing::HasSubstr(c.error));
            if (c.error == "cannot decode the image") {
                EXPECT_THAT(error, testing::Not(testing::HasSubstr("claims")));
            }
        }
    }
}

// Every byte of the picture, or runs of the longest length a packet can encode.
TEST(ImageFile, LoadRefusesRawAndRunLengthFilesClaimingMoreThanTheyHold) {
    constexpr int w = kClaimedWidth, h = kClaimedHeight;
    const std::string tgaRaw = tgaHeader(3, 8, w, h) + std::string(kClaimedPixels, '\x40');
    const std::string tgaRle = tgaRunLength(w, h);
    const std::string bmp = bmpOneBit(w + 1, h);
    const std::string psdRaw = psd(w, h, false);
    const std::string psdRle = psd(w, h, true);
    const std::string pnm = pgm(w, h);
    expectClaimsChecked({
        {"raw TGA", tgaRaw, ""},
        {"raw TGA one byte short", shorter(tgaRaw), claims(w, h, tgaRaw.size() - 1)},
        {"run-length TGA", tgaRle, ""},
        {"run-length TGA one byte short", shorter(tgaRle), claims(w, h, tgaRle.size() - 1)},
        {"BMP without the last row's padding", bmp, ""},
        {"BMP one byte short", shorter(bmp), claims(w + 1, h, bmp.size() - 1)},
        {"raw PSD", psdRaw, ""},
        {"raw PSD one byte short", shorter(psdRaw), claims(w, h, psdRaw.size() - 1)},
        {"PackBits PSD", psdRle, ""},
        {"PackBits PSD one byte short", shorter(psdRle), claims(w, h, psdRle.size() - 1)},
        {"PGM", pnm, ""},
        {"PGM one byte short", shorter(pnm), claims(w, h, pnm.size() - 1)},
    });
}

// The formats with codes or packets of their own: GIF, PIC, HDR, PNG and JPEG.
TEST(ImageFile, LoadRefusesCodedFilesClaimingMoreThanTheyHold) {
    constexpr int w = kClaimedWidth, h = kClaimedHeight;
    const std::string gifAtBound = gif(w, h, ceilDiv(kClaimedPixels, 8192 * 8 / 12));
    const std::string picture = pic(w, h);
    const std::string radiance = hdr(w, h, h);
    // Gray 8-bit rows: a filter byte and w samples; deflate gives at most 1032 bytes per byte.
    const std::size_t grayIdat = ceilDiv(std::uint64_t(h) * (1 + w), 1032);
    // Interlaced 16-bit RGB: the seven passes' rows.
    std::uint64_t interlacedRaw = 0;
    for (const auto& [x0, y0, dx, dy] : std::vector<std::array<int, 4>>{{0, 0, 8, 8},
                                                                        {4, 0, 8, 8},
                                                                        {0, 4, 4, 8},
                                                                        {2, 0, 4, 4},
                                                                        {0, 2, 2, 4},
                                                                        {1, 0, 2, 2},
                                                                        {0, 1, 1, 2}})
        interlacedRaw += ceilDiv(h - y0, dy) * (1 + 6 * ceilDiv(w - x0, dx));
    const std::size_t interlacedIdat = ceilDiv(interlacedRaw, 1032);
    // One component of 8 × 8 blocks.
    const std::uint64_t blocks = ceilDiv(w, 8) * ceilDiv(h, 8);
    const std::string sequential = jpeg(w, h, false, ceilDiv(2 * blocks, 8));
    const std::string progressive = jpeg(w, h, true, ceilDiv(blocks, 8));
    expectClaimsChecked({
        {"GIF", gifAtBound, ""},
        {"GIF one byte short", gif(w, h, gifAtBound.size() - 1), claims(w, h, gifAtBound.size() - 1)},
        {"PIC", picture, ""},
        {"PIC one byte short", shorter(picture), claims(w, h, picture.size() - 1)},
        // The decoder fills the picture before it fails on the packet's type.
        {"PIC with a packet of no known type", picture.substr(0, 112).replace(106, 1, "\x07"),
         claims(w, h, 112)},
        {"HDR", radiance, ""},
        // Without its last run the scanline ends with the file, where the decoder would read zero counts
        // for ever. (Without only the run's value byte it repeats a zero and loads.)
        {"HDR without its last run", shorter(shorter(radiance)),
         "(the HDR file ends inside a run-length scanline)"},
        {"HDR one row more", hdr(w, h + 1, h), claims(w, h + 1, radiance.size())},
        // The image data does not inflate: past the check, the decoder refuses it.
        {"PNG", png(w, h, 8, 0, false, grayIdat), "cannot decode the image"},
        {"PNG one byte short", png(w, h, 8, 0, false, grayIdat - 1), claims(w, h, 57 + grayIdat - 1)},
        {"interlaced 16-bit PNG", png(w, h, 16, 2, true, interlacedIdat), "cannot decode the image"},
        {"interlaced 16-bit PNG one byte short", png(w, h, 16, 2, true, interlacedIdat - 1),
         claims(w, h, 57 + interlacedIdat - 1)},
        {"sequential JPEG", sequential, ""},
        {"sequential JPEG one byte short", jpeg(w, h, false, sequential.size() - 1),
         claims(w, h, sequential.size() - 1)},
        {"progressive JPEG", progressive, ""},
        {"progressive JPEG one byte short", jpeg(w, h, true, progressive.size() - 1),
         claims(w, h, progressive.size() - 1)},
    });
}

TEST(ImageFile, LoadRefusesATinyFileClaimingAHugePictureAtOnce) {
    test_support::TempDir dir;
    const std::string path = dir.file("image.tga");
    core::writeFile(path, tgaHeader(10, 24, 17272, 14854) + bytes("\x81\x01\x02\x03\x81\x01\x02"));
    Image image;
    std::string error;
    // The best of a few tries, so that a busy machine's scheduling does not count.
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(image.load(path, &error));
        fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_EQ(error, path + " claims 17272 \u00d7 14854 pixels, more than its 25 bytes can hold");
    EXPECT_LT(fastest, std::chrono::milliseconds(10));

    // Every picture of at most 4096 × 4096 pixels passes whatever the file's size: this one decodes
    // from its 25 bytes.
    core::writeFile(path, tgaHeader(10, 24, 4096, 4096) + bytes("\x81\x01\x02\x03\x81\x01\x02"));
    EXPECT_TRUE(image.load(path, &error)) << error;
    EXPECT_EQ(image.pixels.size(), 4096u * 4096u);
}

// The same PNG with the picture size in its header replaced.
std::string withPngSize(std::string png, int w, int h) {
    std::string size;
    big32(size, static_cast<std::uint32_t>(w));
    big32(size, static_cast<std::uint32_t>(h));
    return png.replace(16, 8, size);
}

// Image data may inflate to at most twice the rows of the picture the header claims (the decoder
// takes rows from its start and ignores the rest): deflate streams of every block type, at the bound
// and just past it.
TEST(ImageFile, LoadRefusesPngDataInflatingFarBeyondThePicture) {
    // A stored block of `n` zero bytes for a 1 × 1 gray picture, whose single row is 2 bytes.
    const auto stored = [](std::size_t n) {
        std::string data = bytes("\x78\x01\x01");
        little16(data, static_cast<std::uint32_t>(n));
        little16(data, static_cast<std::uint32_t>(n ^ 0xffff));
        data.append(n, '\0');
        return png(1, 1, 8, 0, false, 0).replace(33, 12, pngChunk("IDAT", data));
    };
    // Fixed Huffman codes, as this writer makes them: 1024 rows of 1025 bytes.
    std::string fixed;
    std::vector<std::uint8_t> samples(std::size_t(1024) * 1024, 0x40);
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    ASSERT_TRUE(stbi_write_png_to_func(append, &fixed, 1024, 1024, 1, samples.data(), 1024));
    // Dynamic Huffman codes (zlib): 8192 rows of 8193 bytes.
    const std::string dynamic = core::readFile(imageData("blank_8192x8192_gray.png"));
    const std::string inflates = "(the PNG image data inflates to more than twice the ";
    struct Case {
        const char* name;
        std::string content;
        std::string error; // empty: the image loads
    };
    const std::vector<Case> cases = {
        {"stored, twice the rows", stored(4), ""},
        {"stored, one byte more", stored(5), inflates + "2 bytes of its picture)"},
        {"fixed, twice the rows", withPngSize(fixed, 1024, 512), ""},
        {"fixed, one row less", withPngSize(fixed, 1024, 511),
         inflates + std::to_string(511 * 1025) + " bytes"},
        {"dynamic, twice the rows", withPngSize(dynamic, 8192, 4096), ""},
        {"dynamic, one row less", withPngSize(dynamic, 8192, 4095),
         inflates + std::to_string(4095 * 8193) + " bytes"},
    };
    test_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::writeFile(dir.file("image.png"), c.content);
        Image image;
        std::string error;
        const bool loaded = image.load(dir.file("image.png"), &error);
        if (c.error.empty()) {
            EXPECT_TRUE(loaded) << error;
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_THAT(error, testing::HasSubstr(c.error));
        }
    }
}

// A 16-bit or floating-point picture is decoded only when the decoder's buffers and the 8-bit result
// fit in 1 GiB together: 16 bytes a pixel for 16-bit RGBA PNG (inflated rows and unfiltered pixels),
// 20 for HDR (four floats and the result).
TEST(ImageFile, LoadRefusesPicturesWhoseDecoderBuffersExceedTheLimit) {
    const auto rgba16Idat = [](int w, int h) {
        return ceilDiv(std::uint64_t(h) * (1 + 8 * std::uint64_t(w)), 1032);
    };
    std::string badScanline = hdr(7326, 7328, 0);
    badScanline += bytes("\x02\x02\x00\x08"); // a scanline of the wrong width
    struct Case {
        const char* name;
        std::string content;
        std::string error;
    };
    const std::vector<Case> cases = {
        // The image data does not inflate: past the checks, the decoder refuses it.
        {"16-bit PNG at the limit", png(8191, 8192, 16, 6, false, rgba16Idat(8191, 8192)),
         "cannot decode the image"},
        {"16-bit PNG one column more", png(8192, 8192, 16, 6, false, rgba16Idat(8192, 8192)),
         "image: decoding this 16-bit picture of 8192 x 8192 pixels takes 1025 MiB at once; at most 1024 MiB "
         "are "
         "accepted"},
        {"HDR at the limit", badScanline, "cannot decode the image"},
        {"HDR one column more", hdr(7327, 7328, 7328),
         "image: decoding this floating-point picture of 7327 x 7328 pixels takes 1025 MiB at once"},
    };
    test_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::writeFile(dir.file("image"), c.content);
        Image image;
        std::string error;
        EXPECT_FALSE(image.load(dir.file("image"), &error));
        EXPECT_THAT(error, testing::HasSubstr(c.error));
        EXPECT_THAT(error, testing::Not(testing::HasSubstr("claims")));
        if (c.error == "cannot decode the image") {
            EXPECT_THAT(error, testing::Not(testing::HasSubstr("MiB")));
        }
    }
}

// Files written by real encoders at their best compression still load, unchanged: blank pictures
// (zlib at level 9) and a 16-bit picture whose low bytes are noise, as in a photograph.
TEST(ImageFile, LoadKeepsWhatRealEncodersWrite) {
    struct Case {
        const char* name;
        int width, height;
        std::uint32_t pixel;
    };
    const std::vector<Case> cases = {
        {"blank_4096x4096.png", 4096, 4096, 0xffffffffu},
        {"blank_8192x8192_gray.png", 8192, 8192, 0xff808080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string error;
        ASSERT_TRUE(image.load(imageData(c.name), &error)) << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), c.pixel),
                  std::int64_t(c.width) * c.height);
    }

    // Red, green and blue shade along x, y and the diagonal in the high bytes, which are what remain.
    Image shaded;
    std::string error;
    ASSERT_TRUE(shaded.load(imageData("shaded_128x96_rgb16.png"), &error)) << error;
    ASSERT_EQ(shaded.width, 128);
    ASSERT_EQ(shaded.height, 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(shaded.pixel(x, y, 0), rgba(std::uint32_t(x * 255 / 127), std::uint32_t(y * 255 / 95),
                                                  std::uint32_t((x + y) * 255 / 222), 255))
                << x << ", " << y;
}

// cjpeg -progressive of a white 8192 × 8192 picture: its AC scans cover the blocks with end-of-band runs.
TEST(ImageFile, LoadKeepsAProgressiveJpegOfABlankPicture) {
    Image image;
    std::string error;
    ASSERT_TRUE(image.load(imageData("blank_8192x8192_progressive.jpg"), &error)) << error;
    EXPECT_EQ(image.width, 8192);
    EXPECT_EQ(image.height, 8192);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0xffffffffu), std::int64_t(8192) * 8192);
}

} // namespace
