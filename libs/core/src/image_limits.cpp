// The bytes a file needs for the picture it claims, format by format, and the decoder's peak memory
// for 16-bit and floating-point pictures. Each format is recognised by the same test the decoder
// applies, in the decoder's order.
#include "image_limits.h"

#include "image_formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace core::detail {

namespace {

using U64 = std::uint64_t;

U64 ceilDiv(U64 a, U64 b) {
    return (a + b - 1) / b;
}

bool startsWith(std::string_view file, std::string_view magic) {
    return file.substr(0, magic.size()) == magic;
}

enum class Format { Other, Png, Bmp, Gif, Psd, Pic, Jpeg, Pnm, Hdr, Tga };

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::size_t kPicHeader = 104; // the header before the packet list
constexpr std::size_t kTgaHeader = 18;

bool isBmp(std::string_view file) {
    Bytes in(file);
    if (in.next() != 'B' || in.next() != 'M') return false;
    in.skip(12); // file size, reserved, data offset
    const std::uint32_t header = in.little32();
    return header == 12 || header == 40 || header == 56 || header == 108 || header == 124;
}

bool isGif(std::string_view file) {
    return file.size() >= 6 && startsWith(file, "GIF8") && (file[4] == '7' || file[4] == '9') &&
           file[5] == 'a';
}

bool isJpeg(std::string_view file) {
    Bytes in(file);
    if (in.next() != 0xff) return false;
    int c = in.next();
    while (c == 0xff) c = in.next();
    return c == 0xd8;
}

bool isTga(std::string_view file) {
    Bytes in(file, 1);
    const int colourMap = in.byte();
    const int type = in.byte();
    if (colourMap > 1) return false;
    if (colourMap == 1) {
        if (type != 1 && type != 9) return false;
        in.skip(4);
        const int entryBits = in.byte();
        if (entryBits != 8 && entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
            return false;
        in.skip(4);
    } else {
        if (type != 2 && type != 3 && type != 10 && type != 11) return false;
        in.skip(9);
    }
    if (in.little16() < 1 || in.little16() < 1) return false;
    const int bits = in.byte();
    if (colourMap == 1 && bits != 8 && bits != 16) return false;
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

Format formatOf(std::string_view file) {
    if (startsWith(file, kPngSignature)) return Format::Png;
    if (isBmp(file)) return Format::Bmp;
    if (isGif(file)) return Format::Gif;
    if (startsWith(file, "8BPS")) return Format::Psd;
    if (startsWith(file, "\x53\x80\xf6\x34") && file.size() >= 92 && file.substr(88, 4) == "PICT")
        return Format::Pic;
    if (isJpeg(file)) return Format::Jpeg;
    if (isBinaryPnm(file)) return Format::Pnm;
    if (startsWith(file, "#?RADIANCE\n") || startsWith(file, "#?RGBE\n")) return Format::Hdr;
    if (isTga(file)) return Format::Tga;
    return Format::Other;
}

// ---- PNG --------------------------------------------------------------------------------------------

// Deflate codes a match of 258 bytes in 2 bits at best.
constexpr U64 kDeflateMaxRatio = 1032;

struct PngInfo {
    bool header = false;
    int depth = 0;
    int colour = 0;
    bool interlaced = false;
    bool transparency = false; // a tRNS chunk before the image data
    U64 imageData = 0;         // the IDAT chunks' bytes within the file
    U64 firstImageChunk = 0;
};

PngInfo readPng(std::string_view file) {
    constexpr std::uint32_t kIhdr = 0x49484452, kIdat = 0x49444154, kIend = 0x49454e44, kTrns = 0x74524e53;
    PngInfo png;
    Bytes in(file, kPngSignature.size());
    while (in.position() + 8 <= file.size()) {
        const U64 length = in.big32();
        const std::uint32_t type = in.big32();
        const U64 start = in.position();
        const U64 held = std::min<U64>(length, file.size() - start);
        if (type == kIend) break;
        if (type == kIhdr && !png.header && length == 13) {
            png.header = true;
            in.skip(8); // width, height
            png.depth = in.byte();
            png.colour = in.byte();
            in.skip(2); // compression, filter
            png.interlaced = in.byte() == 1;
        } else if (type == kIdat) {
            if (png.imageData == 0) png.firstImageChunk = held;
            png.imageData += held;
        } else if (type == kTrns && png.imageData == 0) {
            png.transparency = true;
        }
        in.seek(start + length + 4); // the data and the CRC
    }
    return png;
}

int pngChannels(int colour) {
    switch (colour) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1; // gray, or palette indices
    }
}

// The filtered rows the image data inflates to: per row a filter byte and the packed samples, for each
// of the seven passes of an interlaced picture.
U64 pngRawBytes(const PngInfo& png, U64 width, U64 height) {
    const U64 bitsPerPixel = static_cast<U64>(pngChannels(png.colour)) * static_cast<U64>(png.depth);
    const auto rows = [&](U64 w, U64 h) {
        return w == 0 || h == 0 ? 0 : h * (1 + ceilDiv(w * bitsPerPixel, 8));
    };
    if (!png.interlaced) return rows(width, height);
    constexpr std::array<U64, 7> xOrigin{0, 4, 0, 2, 0, 1, 0}, yOrigin{0, 0, 4, 0, 2, 0, 1};
    constexpr std::array<U64, 7> xStep{8, 8, 4, 4, 2, 2, 1}, yStep{8, 8, 8, 4, 4, 2, 2};
    U64 total = 0;
    for (std::size_t p = 0; p < 7; ++p) {
        const U64 w = width > xOrigin[p] ? ceilDiv(width - xOrigin[p], xStep[p]) : 0;
        const U64 h = height > yOrigin[p] ? ceilDiv(height - yOrigin[p], yStep[p]) : 0;
        total += rows(w, h);
    }
    return total;
}

U64 pngBytesNeeded(std::string_view file, U64 width, U64 height) {
    const PngInfo png = readPng(file);
    if (!png.header) return 0;
    return file.size() - png.imageData + ceilDiv(pngRawBytes(png, width, height), kDeflateMaxRatio);
}

// ---- Inflating PNG image data ------------------------------------------------------------------------

// The IDAT chunks' data, in order, as far as the file holds it; `header` is false for the headerless
// deflate data of a file with a CgBI chunk.
struct PngStream {
    std::vector<std::string_view> parts;
    bool header = true;
};

PngStream pngStream(std::string_view file) {
    constexpr std::uint32_t kIdat = 0x49444154, kIend = 0x49454e44, kCgbi = 0x43674249;
    PngStream stream;
    Bytes in(file, kPngSignature.size());
    while (in.position() + 8 <= file.size()) {
        const U64 length = in.big32();
        const std::uint32_t type = in.big32();
        const std::size_t start = in.position();
        if (type == kIend) break;
        if (type == kCgbi) stream.header = false;
        if (type == kIdat) stream.parts.push_back(file.substr(start, static_cast<std::size_t>(length)));
        in.seek(start + length + 4);
    }
    return stream;
}

// Deflate data read least significant bit first across the parts. Past the end it reads zero bits and
// remembers that it did.
class BitReader {
public:
    explicit BitReader(const std::vector<std::string_view>& parts) : parts_(parts) {}

    std::uint32_t take(int n) {
        fill(n);
        const std::uint32_t v = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
        bits_ >>= n;
        count_ -= n;
        return v;
    }
    std::uint32_t peek(int n) {
        fill(n);
        return static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
    }
    void drop(int n) {
        bits_ >>= n;
        count_ -= n;
    }
    void alignToByte() { drop(count_ % 8); }
    // Skips whole bytes; false when the data ends first.
    bool skipBytes(U64 n) {
        while (n > 0 && count_ >= 8) {
            drop(8);
            --n;
        }
        while (n > 0 && part_ < parts_.size()) {
            const U64 step = std::min<U64>(n, parts_[part_].size() - at_);
            at_ += static_cast<std::size_t>(step);
            n -= step;
            if (at_ == parts_[part_].size()) {
                ++part_;
                at_ = 0;
            }
        }
        return n == 0;
    }
    // True once more bits were taken than the data holds.
    bool overrun() const { return padding_ > count_; }

private:
    void fill(int n) {
        if (count_ >= n) return;
        // Whole bytes while the current part has them: one refill serves several codes.
        if (part_ < parts_.size()) {
            const std::string_view part = parts_[part_];
            while (count_ <= 56 && at_ < part.size()) {
                bits_ |= std::uint64_t{static_cast<unsigned char>(part[at_++])} << count_;
                count_ += 8;
            }
        }
        while (count_ < n) {
            while (part_ < parts_.size() && at_ == parts_[part_].size()) {
                ++part_;
                at_ = 0;
            }
            std::uint64_t b = 0;
            if (part_ < parts_.size()) {
                b = static_cast<unsigned char>(parts_[part_][at_++]);
            } else {
                padding_ += 8;
            }
            bits_ |= b << count_;
            count_ += 8;
        }
    }

    const std::vector<std::string_view>& parts_;
    std::size_t part_ = 0;
    std::size_t at_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    int padding_ = 0; // zero bits added past the end, still in bits_ when padding_ <= count_
};

// A canonical Huffman code: codes of up to kFastBits bits by one table look-up, longer ones bit by bit.
class Huffman {
public:
    static constexpr int kMaxBits = 15;

    // False for an over-subscribed set of lengths, which the decoder refuses.
    bool build(const std::uint8_t* lengths, int n) {
        counts_.fill(0);
        fast_.fill(0);
        for (int i = 0; i < n; ++i) ++counts_[lengths[i]];
        counts_[0] = 0;
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left = left * 2 - counts_[len];
            if (left < 0) return false;
        }
        std::array<int, kMaxBits + 2> offsets{};
        for (int len = 1; len <= kMaxBits; ++len) offsets[len + 1] = offsets[len] + counts_[len];
        for (int i = 0; i < n; ++i)
            if (lengths[i] != 0) symbols_[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
        // The fast table, indexed by the next kFastBits bits: codes are sent from their first bit on.
        int code = 0;
        int index = 0;
        for (int len = 1; len <= kFastBits; ++len) {
            for (int k = 0; k < counts_[len]; ++k, ++code, ++index) {
                int reversed = 0;
                for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
                for (int fill = reversed; fill < (1 << kFastBits); fill += 1 << len)
                    fast_[static_cast<std::size_t>(fill)] =
                        static_cast<std::uint16_t>(symbols_[index] | len << 12);
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or -1 for bits that are no code.
    int decode(BitReader& in) const {
        const std::uint16_t entry = fast_[in.peek(kFastBits)];
        if (entry != 0) {
            in.drop(entry >> 12);
            return entry & 0xfff;
        }
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>(in.take(1));
            const int count = counts_[len];
            if (code - first < count) return symbols_[static_cast<std::size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    static constexpr int kFastBits = 9;
    std::array<int, kMaxBits + 1> counts_{};
    std::array<std::uint16_t, 320> symbols_{};
    std::array<std::uint16_t, 1 << kFastBits> fast_{};
};

// The bytes the deflate data inflates to, counted without inflating it; counting stops once past
// `limit`, or where the data stops making sense (the decoder then fails too).
U64 inflatedBytes(const PngStream& stream, U64 limit) {
    static constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                               67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr std::array<std::uint8_t, 19> kLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    constexpr int kDistances = 30;
    BitReader in(stream.parts);
    if (stream.header) {
        const std::uint32_t method = in.take(8);
        const std::uint32_t flags = in.take(8);
        if ((method & 15) != 8 || (method << 8 | flags) % 31 != 0 || (flags & 32) != 0) return 0;
    }
    Huffman literals;
    Huffman distances;
    U64 total = 0;
    for (bool last = false; !last;) {
        last = in.take(1) != 0;
        const std::uint32_t type = in.take(2);
        if (type == 0) {
            in.alignToByte();
            const std::uint32_t length = in.take(16);
            if ((length ^ 0xffff) != in.take(16) || !in.skipBytes(length) || in.overrun()) return total;
            total += length;
            if (total > limit) return total;
            continue;
        }
        std::array<std::uint8_t, 320> lengths{};
        int literalCount = 288;
        int distanceCount = 32;
        if (type == 1) {
            std::fill(lengths.begin(), lengths.begin() + 144, 8);
            std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
            std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
            std::fill(lengths.begin() + 280, lengths.begin() + 288, 8);
            std::fill(lengths.begin() + 288, lengths.begin() + 320, 5); // the distances follow the literals
        } else if (type == 2) {
            literalCount = static_cast<int>(in.take(5)) + 257;
            distanceCount = static_cast<int>(in.take(5)) + 1;
            const int codeLengthCount = static_cast<int>(in.take(4)) + 4;
            std::array<std::uint8_t, 19> codeLengths{};
            for (int i = 0; i < codeLengthCount; ++i)
                codeLengths[kLengthOrder[static_cast<std::size_t>(i)]] =
                    static_cast<std::uint8_t>(in.take(3));
            Huffman codeLengthCode;
            if (!codeLengthCode.build(codeLengths.data(), 19)) return total;
            for (int i = 0; i < literalCount + distanceCount;) {
                const int symbol = codeLengthCode.decode(in);
                if (symbol < 0 || in.overrun()) return total;
                if (symbol < 16) {
                    lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(symbol);
                    continue;
                }
                if (symbol == 16 && i == 0) return total;
                const std::uint8_t value = symbol == 16 ? lengths[static_cast<std::size_t>(i - 1)] : 0;
                const int repeat = symbol == 16   ? 3 + static_cast<int>(in.take(2))
                                   : symbol == 17 ? 3 + static_cast<int>(in.take(3))
                                                  : 11 + static_cast<int>(in.take(7));
                if (i + repeat > literalCount + distanceCount) return total;
                for (int k = 0; k < repeat; ++k) lengths[static_cast<std::size_t>(i++)] = value;
            }
        } else {
            return total;
        }
        if (!literals.build(lengths.data(), literalCount) ||
            !distances.build(lengths.data() + literalCount, distanceCount))
            return total;
        for (;;) {
            const int symbol = literals.decode(in);
            if (symbol < 0 || in.overrun()) return total;
            if (symbol < 256) {
                ++total;
            } else if (symbol == 256) {
                break;
            } else {
                const std::size_t code = static_cast<std::size_t>(symbol - 257);
                if (code >= kLengthBase.size()) return total;
                total += kLengthBase[code] + in.take(kLengthExtra[code]);
                const int distance = distances.decode(in);
                if (distance < 0 || distance >= kDistances) return total;
                in.take(distance < 4 ? 0 : distance / 2 - 1);
            }
            if (total > limit) return total;
        }
    }
    return total;
}

// A 16-bit picture passes through these buffers, each stage holding the ones named together: the
// image data gathered in a buffer that doubles, with the inflated rows; the inflated rows with the
// 16-bit pixels (and, interlaced, the whole picture with its largest pass); the 16-bit pixels with
// their 4-channel copy; that copy with the 8-bit result.
U64 png16PeakBytes(std::string_view file, U64 width, U64 height) {
    const PngInfo png = readPng(file);
    if (!png.header || png.depth != 16) return 0;
    constexpr U64 kFirstBuffer = 4096;
    const U64 pixels = width * height;
    const U64 channels = static_cast<U64>(pngChannels(png.colour));
    // A colour picture is unfiltered straight to four channels, as the result asks; a tRNS chunk adds
    // the alpha channel too.
    const U64 out = png.transparency ? channels + 1 : channels == 3 ? 4 : channels;
    // The decoder's buffer for the inflated rows starts at its guess and doubles when the data holds
    // more (at most once: see inflateHazard).
    const U64 guess = width * 2 * channels * height + height;
    const U64 inflated = inflatedBytes(pngStream(file), guess) > guess ? 2 * guess : guess;
    U64 gathered = std::max(png.firstImageChunk, kFirstBuffer);
    while (gathered < png.imageData) gathered *= 2;
    const U64 unfiltered = pixels * out * 2;
    const U64 largestPass = png.interlaced ? width * (height / 2) * out * 2 : 0;
    const U64 stages[] = {
        gathered + inflated,
        inflated + unfiltered + (png.interlaced ? unfiltered + largestPass : 0),
        out != 4 ? unfiltered + pixels * 8 : 0,
        pixels * 8 + pixels * 4,
    };
    return *std::max_element(std::begin(stages), std::end(stages));
}

// ---- BMP --------------------------------------------------------------------------------------------

U64 bmpBytesNeeded(std::string_view file, U64 width, U64 height) {
    constexpr std::uint32_t kRgb = 0, kBitFields = 3;
    Bytes in(file, 10);
    const U64 offset = in.little32();
    const std::uint32_t header = in.little32();
    unsigned bits = 0;
    if (header == 12) {
        in.skip(6); // width, height, planes
        bits = in.little16();
    } else {
        in.skip(10); // width, height, planes
        bits = in.little16();
        const std::uint32_t compression = in.little32();
        // The decoder refuses run-length and embedded JPEG or PNG data.
        if (compression != kRgb && compression != kBitFields) return 0;
    }
    // Rows are padded to 4 bytes; the last row's padding may be missing.
    const U64 row = ceilDiv(width * bits, 8);
    const U64 stride = ceilDiv(row, 4) * 4;
    return offset + stride * (height - 1) + row;
}

// ---- GIF --------------------------------------------------------------------------------------------

// A GIF's logical screen may be larger than its frames, and LZW has no simple lower bound, so a fixed
// bound: a code of 12 bits names a string of at most 8192 pixels in the decoder's table.
constexpr U64 kGifPixelsPerByte = 8192 * 8 / 12;

// ---- PSD --------------------------------------------------------------------------------------------

U64 psdBytesNeeded(std::string_view file, U64 width, U64 height) {
    constexpr U64 kPackBitsRun = 128; // a two-byte PackBits packet repeats one byte at most 128 times
    Bytes in(file, 12);
    const U64 channels = std::max(in.big16(), 1u); // a real file holds at least one channel
    in.skip(8);                                    // height, width
    const U64 sampleBytes = in.big16() == 16 ? 2 : 1;
    in.skip(2);                   // colour mode
    for (int i = 0; i < 3; ++i) { // colour mode data, image resources, layers and masks
        const U64 length = in.big32();
        in.skip(length);
    }
    const U64 offset = static_cast<U64>(in.position()) + 2;
    const unsigned compression = in.big16();
    const U64 samples = width * height * sampleBytes;
    if (compression == 0) return offset + channels * samples;
    // A byte count per row and channel, then each channel's PackBits data.
    return offset + 2 * height * channels + channels * 2 * ceilDiv(samples, kPackBitsRun);
}

// ---- PIC --------------------------------------------------------------------------------------------

// Each row holds every packet's data for that row: raw samples, runs of at most 255 pixels (count and
// value), or mixed packets whose runs cost a count and a value for 128 pixels or a count, a 16-bit
// length and a value for 65535.
U64 picBytesNeeded(std::string_view file, U64 width, U64 height) {
    constexpr int kMaxPackets = 10;
    Bytes in(file, kPicHeader);
    U64 row = 0;
    int packets = 0;
    bool chained = true;
    while (chained && packets < kMaxPackets) {
        chained = in.byte() != 0;
        in.byte(); // bits per sample
        const int type = in.byte();
        const U64 channels = std::max(std::popcount(static_cast<unsigned>(in.byte() & 0xf0)), 1);
        ++packets;
        // The decoder fills the whole picture before it reads a packet of another type and fails, so
        // such a packet costs what the cheapest one does.
        if (type == 0)
            row += width * channels;
        else if (type == 1)
            row += ceilDiv(width, 255) * (1 + channels);
        else
            row += std::min(ceilDiv(width, 128) * (1 + channels), ceilDiv(width, 65535) * (3 + channels));
    }
    return kPicHeader + 4 * static_cast<U64>(packets) + height * row;
}

// ---- HDR --------------------------------------------------------------------------------------------

// Skips one header line as the decoder reads it; true when the line is empty.
bool skipHdrLine(Bytes& in) {
    int c = in.next();
    const bool empty = c == kEnd || c == '\n' || in.atEnd();
    while (c != kEnd && c != '\n') c = in.next();
    return empty;
}

// Walks the scanlines as the decoder reads them. A run-length scanline that ends with the file makes
// the decoder read zero counts for ever; a scanline without the run-length header turns the rest of the
// picture into flat 4-byte pixels, from the first pixel again.
U64 hdrBytesNeeded(std::string_view file, U64 width, U64 height, std::string& hazard) {
    constexpr U64 kPixelBytes = 4;
    constexpr U64 kMinRunWidth = 8, kMaxRunWidth = 32768;
    constexpr int kRun = 128;
    Bytes in(file);
    skipHdrLine(in); // the signature
    while (!skipHdrLine(in)) {}
    skipHdrLine(in); // the size
    const U64 flat = kPixelBytes * width * height;
    if (width < kMinRunWidth || width >= kMaxRunWidth) return in.position() + flat;
    for (U64 y = 0; y < height; ++y) {
        const U64 start = in.position();
        const int c1 = in.byte(), c2 = in.byte(), high = in.byte();
        if (c1 != 2 || c2 != 2 || (high & 0x80) != 0) return start + flat;
        if ((static_cast<U64>(high) << 8 | static_cast<U64>(in.byte())) != width) return 0; // refused
        for (int channel = 0; channel < 4; ++channel) {
            for (U64 x = 0; x < width;) {
                const int count = in.next();
                if (count == kEnd) {
                    hazard = "the HDR file ends inside a run-length scanline";
                    return 0;
                }
                const U64 n = static_cast<U64>(count > kRun ? count - kRun : count);
                if (n > width - x) return 0; // the decoder refuses it
                in.skip(count > kRun ? 1 : n);
                x += n;
            }
        }
    }
    return in.position();
}

// ---- JPEG -------------------------------------------------------------------------------------------

// Every 8 × 8 block of every component is coded: a sequential scan spends at least a 1-bit DC code and
// a 1-bit end-of-block code on it. A progressive file codes each block's DC coefficient in at least
// one bit; its AC scans can cover tens of thousands of blank blocks with one end-of-band run, so they
// add nothing to the bound.
U64 jpegBytesNeeded(std::string_view file, U64 width, U64 height) {
    constexpr int kMaxComponents = 4;
    constexpr int kMaxSampling = 4;
    Bytes in(file);
    for (int c = in.next(); c != 0xd8; c = in.next()) {
        if (c == kEnd) return 0;
    }
    for (;;) {
        int c = in.next();
        while (c != 0xff) { // stray bytes between segments
            if (c == kEnd) return 0;
            c = in.next();
        }
        while (c == 0xff) c = in.next();
        const int marker = c;
        if (marker == kEnd) return 0;
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) {
            const U64 bitsPerBlock = marker == 0xc2 ? 1 : 2;
            in.skip(7); // length, precision, height, width
            const int count = in.byte();
            if (count < 1 || count > kMaxComponents) return 0;
            std::array<U64, kMaxComponents> h{}, v{};
            U64 hMax = 1, vMax = 1;
            for (int i = 0; i < count; ++i) {
                in.byte(); // id
                const int sampling = in.byte();
                h[i] = static_cast<U64>(sampling >> 4);
                v[i] = static_cast<U64>(sampling & 15);
                in.byte(); // quantization table
                if (h[i] < 1 || h[i] > kMaxSampling || v[i] < 1 || v[i] > kMaxSampling) return 0;
                hMax = std::max(hMax, h[i]);
                vMax = std::max(vMax, v[i]);
            }
            U64 blocks = 0;
            for (int i = 0; i < count; ++i)
                blocks += ceilDiv(ceilDiv(width * h[i], hMax), 8) * ceilDiv(ceilDiv(height * v[i], vMax), 8);
            return ceilDiv(blocks * bitsPerBlock, 8);
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9)) continue; // no length
        const unsigned length = in.big16();
        if (length < 2) return 0;
        in.skip(length - 2);
    }
}

// ---- TGA --------------------------------------------------------------------------------------------

U64 tgaBytesNeeded(std::string_view file, U64 width, U64 height) {
    constexpr U64 kLongestRun = 128; // a run packet: one header byte and one pixel for 128 pixels
    Bytes in(file);
    const U64 idLength = static_cast<U64>(in.byte());
    const bool indexed = in.byte() != 0;
    const bool runLength = in.byte() >= 8;
    const U64 paletteStart = in.little16();
    const U64 paletteLength = in.little16();
    const U64 entryBytes = ceilDiv(static_cast<U64>(in.byte()), 8);
    in.skip(8); // origin, width, height
    const U64 pixelBytes = ceilDiv(static_cast<U64>(in.byte()), 8);
    const U64 offset = kTgaHeader + idLength + (indexed ? paletteStart + paletteLength * entryBytes : 0);
    const U64 pixels = width * height;
    if (runLength) return offset + ceilDiv(pixels, kLongestRun) * (1 + pixelBytes);
    return offset + pixels * pixelBytes;
}

} // namespace

std::uint64_t bytesNeeded(std::string_view file, int width, int height, std::string& hazard) {
    if (width <= 0 || height <= 0) return 0;
    const U64 w = static_cast<U64>(width);
    const U64 h = static_cast<U64>(height);
    switch (formatOf(file)) {
    case Format::Png:
        return pngBytesNeeded(file, w, h);
    case Format::Bmp:
        return bmpBytesNeeded(file, w, h);
    case Format::Gif:
        return ceilDiv(w * h, kGifPixelsPerByte);
    case Format::Psd:
        return psdBytesNeeded(file, w, h);
    case Format::Pic:
        return picBytesNeeded(file, w, h);
    case Format::Jpeg:
        return jpegBytesNeeded(file, w, h);
    case Format::Pnm: {
        PnmHeader header;
        if (!readPnmHeader(file, header).empty()) return 0;
        const U64 sampleBytes = header.maxValue > 255 ? 2 : 1;
        return header.dataOffset + static_cast<U64>(header.channels) * w * h * sampleBytes;
    }
    case Format::Hdr:
        return hdrBytesNeeded(file, w, h, hazard);
    case Format::Tga:
        return tgaBytesNeeded(file, w, h);
    case Format::Other:
        return 0;
    }
    return 0;
}

std::string inflateHazard(std::string_view file, int width, int height) {
    if (width <= 0 || height <= 0 || formatOf(file) != Format::Png) return {};
    const PngInfo png = readPng(file);
    if (!png.header) return {};
    // The decoder's first guess at the inflated size: its buffer starts there and doubles as needed.
    const U64 w = static_cast<U64>(width);
    const U64 h = static_cast<U64>(height);
    const U64 guess =
        ceilDiv(w * static_cast<U64>(png.depth), 8) * h * static_cast<U64>(pngChannels(png.colour)) + h;
    const U64 limit = 2 * std::max(guess, pngRawBytes(png, w, h));
    if (png.imageData * kDeflateMaxRatio <= limit) return {}; // it cannot
    if (inflatedBytes(pngStream(file), limit) > limit)
        return "the PNG image data inflates to more than twice the " +
               std::to_string(pngRawBytes(png, w, h)) + " bytes of its picture";
    return {};
}

DecoderPeak decoderPeak(std::string_view file, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const U64 w = static_cast<U64>(width);
    const U64 h = static_cast<U64>(height);
    switch (formatOf(file)) {
    case Format::Png:
        return {png16PeakBytes(file, w, h), "16-bit"};
    case Format::Hdr: {
        // Four floats per pixel and one scanline while decoding, then the 8-bit result beside the floats.
        constexpr U64 kFloatPixel = 16, kScanlinePixel = 4, kResultPixel = 4;
        return {std::max(w * h * kFloatPixel + w * kScanlinePixel, w * h * (kFloatPixel + kResultPixel)),
                "floating-point"};
    }
    default:
        return {};
    }
}

} // namespace core::detail
