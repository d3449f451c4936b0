// Loading image files through stb_image and saving PNG files through stb_image_write.
#include "core/image.h"

#include "core/files.h"

#include "image_formats.h"
#include "image_limits.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stb_image.h>
#include <stb_image_write.h>

namespace core {

namespace {

// The decoder writes R, G, B, A bytes; a pixel word holds R in its lowest byte.
static_assert(std::endian::native == std::endian::little);

constexpr int kRgba = 4;
constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
constexpr int kPngCompressionLevel = 8; // the writer's default
constexpr int kPngFilterPerRow = -1;    // the writer's default: the best filter for each row

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct StbFree {
    void operator()(stbi_uc* data) const { stbi_image_free(data); }
};

bool withinLimits(int width, int height) {
    return width <= Image::kMaxDimension && height <= Image::kMaxDimension &&
           std::int64_t{width} * height * kRgba <= Image::kMaxBytes;
}

// The writer's settings are process-wide; this holds them at their defaults for one call and then
// puts back what another part of the program may have chosen.
class DefaultPngSettings {
public:
    DefaultPngSettings() : level_(stbi_write_png_compression_level), filter_(stbi_write_force_png_filter) {
        stbi_write_png_compression_level = kPngCompressionLevel;
        stbi_write_force_png_filter = kPngFilterPerRow;
        // There is no way to read the flip flag back; unset is the only state anyone may leave it in.
        stbi_flip_vertically_on_write(0);
    }
    ~DefaultPngSettings() {
        stbi_write_png_compression_level = level_;
        stbi_write_force_png_filter = filter_;
    }
    DefaultPngSettings(const DefaultPngSettings&) = delete;
    DefaultPngSettings& operator=(const DefaultPngSettings&) = delete;

private:
    int level_;
    int filter_;
};

struct PngBuffer {
    std::string bytes;
    bool failed = false;
};

// Called from C: must not throw.
void appendPng(void* context, void* data, int size) {
    auto* buffer = static_cast<PngBuffer*>(context);
    try {
        buffer->bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    } catch (...) {
        buffer->failed = true;
    }
}

// The whole file; false when it cannot be read or is larger than the decoder's int sizes.
bool readImageFile(std::FILE* file, std::string& bytes) {
    constexpr std::size_t kMaxFileBytes = INT_MAX;
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    struct stat st;
    if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) return false;
        bytes.reserve(static_cast<std::size_t>(st.st_size) + kChunk); // the last read fits
    }
    for (;;) {
        const std::size_t held = bytes.size();
        if (held > kMaxFileBytes) return false;
        bytes.resize(held + kChunk);
        const std::size_t n = std::fread(bytes.data() + held, 1, kChunk, file);
        bytes.resize(held + n);
        if (n < kChunk) return !std::ferror(file) && bytes.size() <= kMaxFileBytes;
    }
}

std::string decoderReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown error";
}

} // namespace

bool Image::load(const std::string& path, std::string* error, std::int64_t maxPixels) {
    *this = Image();
    auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    try {
        // Opened without waiting (a pipe without a writer would block) and read only when regular.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return fail("cannot open image file " + path);
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return fail("cannot open image file " + path + " (" + kNotRegularFile + ")");
        }
        std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
        if (!file) {
            ::close(fd);
            return fail("cannot open image file " + path);
        }

        const auto undecodable = [&](const std::string& reason) {
            return fail(path + ": cannot decode the image (" + reason + ")");
        };
        const auto tooLarge = [&](int w, int h) {
            return fail(path + ": the image is " + std::to_string(w) + " x " + std::to_string(h) +
                        " pixels; at most " + std::to_string(kMaxDimension) + " x " +
                        std::to_string(kMaxDimension) + " pixels and 1 GiB are accepted");
        };

        // The decoder works on the whole file in memory: reading from an open file, it rewinds only
        // within its first 128 bytes, so a format test that reads further (a JPEG test over a long run
        // of 0xff bytes) leaves the next test reading from the wrong offset, where a PGM header may
        // then reach the faulty decoder below.
        std::string bytes;
        if (!readImageFile(file.get(), bytes))
            return undecodable("the file cannot be read, or is over 2 GiB");
        const std::string_view content(bytes);

        // A file may claim a picture far larger than its bytes can encode, which the decoder would
        // allocate and fill all the same.
        const auto claimsTooMuch = [&](int w, int h) {
            return fail(path + " claims " + std::to_string(w) + " \u00d7 " + std::to_string(h) +
                        " pixels, more than its " + std::to_string(bytes.size()) + " bytes can hold");
        };
        const auto holdsTooLittle = [&](int w, int h, std::uint64_t needed) {
            return std::int64_t{w} * h > detail::kUncheckedPixels && needed > bytes.size();
        };

        // Binary PGM and PPM files the decoder mishandles are refused: it garbles 16-bit samples (it
        // converts their channels with its 8-bit code, reading past its buffer) and leaves a short
        // file's missing pixels uninitialised. Its header numbers could overflow, so the header is read
        // here first.
        if (detail::isBinaryPnm(content)) {
            detail::PnmHeader header;
            std::string reason = detail::readPnmHeader(content, header);
            if (!reason.empty()) return undecodable(reason);
            if (header.width == 0 || header.height == 0) return fail(path + ": the image has no pixels");
            if (!withinLimits(header.width, header.height)) return tooLarge(header.width, header.height);
            std::string ignored;
            if (holdsTooLittle(header.width, header.height,
                               detail::bytesNeeded(content, header.width, header.height, ignored)))
                return claimsTooMuch(header.width, header.height);
            reason = detail::pnmHazard(content, header);
            if (!reason.empty()) return undecodable(reason);
        }
        const std::string hazard = detail::decoderHazard(content);
        if (!hazard.empty()) return undecodable(hazard);

        const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
        const int size = static_cast<int>(bytes.size());
        // The flag is process-wide; another part of the program may have left it set.
        stbi_set_flip_vertically_on_load(0);
        // The header alone decides whether the picture may be decoded at all.
        int w = 0;
        int h = 0;
        int channels = 0;
        if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return undecodable(decoderReason());
        if (w <= 0 || h <= 0) return fail(path + ": the image has no pixels");
        if (!withinLimits(w, h)) return tooLarge(w, h);
        if (std::int64_t{w} * h > maxPixels)
            return fail(path + ": the image is " + std::to_string(w) + " x " + std::to_string(h) +
                        " pixels, more than the " + std::to_string(std::max<std::int64_t>(maxPixels, 0)) +
                        " pixels of room left");
        std::string scanHazard;
        if (holdsTooLittle(w, h, detail::bytesNeeded(content, w, h, scanHazard))) return claimsTooMuch(w, h);
        if (!scanHazard.empty()) return undecodable(scanHazard);
        const std::string inflateHazard = detail::inflateHazard(content, w, h);
        if (!inflateHazard.empty()) return undecodable(inflateHazard);
        const detail::DecoderPeak peak = detail::decoderPeak(content, w, h);
        if (peak.bytes > static_cast<std::uint64_t>(kMaxBytes))
            return fail(path + ": decoding this " + peak.kind + " picture of " + std::to_string(w) + " x " +
                        std::to_string(h) + " pixels takes " +
                        std::to_string((peak.bytes + kMebibyte - 1) / kMebibyte) + " MiB at once; at most " +
                        std::to_string(kMaxBytes / kMebibyte) + " MiB are accepted");

        int x = 0;
        int y = 0;
        std::unique_ptr<stbi_uc, StbFree> decodedBytes(
            stbi_load_from_memory(data, size, &x, &y, &channels, kRgba));
        if (!decodedBytes) return undecodable(decoderReason());
        if (x != w || y != h) return fail(path + ": the image's size changed while decoding");

        // The decoder's buffer comes from malloc, aligned for any type; one RGBA pixel is one word.
        const auto* first = reinterpret_cast<const std::uint32_t*>(decodedBytes.get());
        std::vector<std::uint32_t> decoded(first,
                                           first + static_cast<std::size_t>(x) * static_cast<std::size_t>(y));
        width = x;
        height = y;
        pixels = std::move(decoded);
        return true;
    } catch (const std::exception& e) {
        *this = Image();
        return fail(path + ": " + e.what());
    }
}

bool Image::savePng(const std::string& path) const {
    if (width <= 0 || height <= 0 || width > INT_MAX / kRgba || !consistent()) return false;
    PngBuffer png;
    {
        DefaultPngSettings settings;
        if (!stbi_write_png_to_func(appendPng, &png, width, height, kRgba, pixels.data(), width * kRgba))
            return false;
    }
    if (png.failed) return false;
    try {
        writeFile(path, png.bytes);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace core
