// The PNG reader: chunk walk, zlib/DEFLATE inflater, unfiltering (with Adam7 passes) and expansion to RGBA.
#include "wyui/png.h"

#include "core/image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace wy {

namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint32_t chunkType(const char (&t)[5]) {
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3]));
}
constexpr std::uint32_t kIHDR = chunkType("IHDR");
constexpr std::uint32_t kPLTE = chunkType("PLTE");
constexpr std::uint32_t kTRNS = chunkType("tRNS");
constexpr std::uint32_t kIDAT = chunkType("IDAT");
constexpr std::uint32_t kIEND = chunkType("IEND");
// tRNS of an indexed image has at most one byte per palette entry.
constexpr std::uint64_t kMaxTransparency = 256;
// The inflated data may run past the rows by this much before inflating gives up.
constexpr std::uint64_t kInflateSlack = 32 * 1024;
// The longest stored block with its header.
constexpr std::uint64_t kStoredBlockBytes = 65535 + 5;
constexpr int kMaxCodeBits = 15;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// A canonical Huffman code: the number of codes per length and the symbols ordered by length, then value.
struct Huffman {
    std::array<std::uint16_t, kMaxCodeBits + 1> count{};
    std::vector<std::uint16_t> symbol;

    void build(const std::uint8_t* lengths, int n) {
        count.fill(0);
        for (int s = 0; s < n; ++s) ++count[lengths[s]];
        std::array<std::uint16_t, kMaxCodeBits + 2> offset{};
        for (int len = 1; len <= kMaxCodeBits; ++len)
            offset[len + 1] = std::uint16_t(offset[len] + count[len]);
        symbol.assign(std::size_t(n), 0);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) symbol[offset[lengths[s]]++] = std::uint16_t(s);
    }
};

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Inflates a zlib stream whose bytes past `real` read as zeros up to `size` (a chunk cut by the end of
// the file). The output is also the back-reference window.
class Inflater {
public:
    Inflater(const std::vector<std::uint8_t>& in, std::uint64_t size, std::uint64_t outLimit)
        : in_(in), size_(size), outLimit_(outLimit) {}

    bool run(std::vector<std::uint8_t>& out) {
        if (size_ < 2) return false;
        pos_ = 2; // CMF and FLG are not examined
        int final = 0;
        do {
            int type = 0;
            if (!bits(1, final) || !bits(2, type)) return false;
            bool ok = false;
            if (type == 0)
                ok = stored(out);
            else if (type == 1)
                ok = fixed(out);
            else if (type == 2)
                ok = dynamic(out);
            if (!ok) return false;
        } while (final == 0);
        return true;
    }

private:
    std::uint8_t byteAt(std::uint64_t i) const { return i < in_.size() ? in_[std::size_t(i)] : 0; }

    bool bits(int need, int& value) {
        std::uint32_t v = bitBuf_;
        while (bitCount_ < need) {
            if (pos_ >= size_) return false;
            v |= std::uint32_t(byteAt(pos_++)) << bitCount_;
            bitCount_ += 8;
        }
        bitBuf_ = v >> need;
        bitCount_ -= need;
        value = int(v & ((1u << need) - 1));
        return true;
    }

    bool stored(std::vector<std::uint8_t>& out) {
        bitBuf_ = 0;
        bitCount_ = 0;
        if (size_ - pos_ < 4) return false;
        const std::uint64_t len = std::uint64_t(byteAt(pos_)) | std::uint64_t(byteAt(pos_ + 1)) << 8;
        pos_ += 4; // NLEN is not compared
        if (size_ - pos_ < len) return false;
        if (out.size() + len > outLimit_) return false;
        for (std::uint64_t i = 0; i < len; ++i) out.push_back(byteAt(pos_ + i));
        pos_ += len;
        return true;
    }

    // The symbol of the next code, or -1 when no code of up to 15 bits matches or the input ends.
    int decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            int b = 0;
            if (!bits(1, b)) return -1;
            code |= b;
            const int count = h.count[std::size_t(len)];
            if (code - count < first) return h.symbol[std::size_t(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }

    bool codes(std::vector<std::uint8_t>& out, const Huffman& lit, const Huffman& dist) {
        for (;;) {
            const int sym = decode(lit);
            if (sym < 0) return false;
            if (sym < 256) {
                out.push_back(std::uint8_t(sym));
            } else if (sym == 256) {
                return true;
            } else {
                if (sym > 285) return false;
                int extra = 0;
                if (!bits(kLengthExtra[sym - 257], extra)) return false;
                const std::size_t len = std::size_t(kLengthBase[sym - 257] + extra);
                const int dsym = decode(dist);
                if (dsym < 0 || dsym > 29) return false;
                if (!bits(kDistanceExtra[dsym], extra)) return false;
                const std::size_t distance = std::size_t(kDistanceBase[dsym] + extra);
                if (distance > out.size()) return false;
                // Byte by byte: an overlapping copy repeats what it has just written.
                for (std::size_t i = 0; i < len; ++i) out.push_back(out[out.size() - distance]);
            }
            if (out.size() > outLimit_) return false;
        }
    }

    bool fixed(std::vector<std::uint8_t>& out) {
        if (!fixedBuilt_) {
            std::uint8_t lengths[288];
            std::fill(lengths, lengths + 144, 8);
            std::fill(lengths + 144, lengths + 256, 9);
            std::fill(lengths + 256, lengths + 280, 7);
            std::fill(lengths + 280, lengths + 288, 8);
            fixedLit_.build(lengths, 288);
            std::fill(lengths, lengths + 30, 5);
            fixedDist_.build(lengths, 30);
            fixedBuilt_ = true;
        }
        return codes(out, fixedLit_, fixedDist_);
    }

    bool dynamic(std::vector<std::uint8_t>& out) {
        int nlen = 0, ndist = 0, ncode = 0;
        if (!bits(5, nlen) || !bits(5, ndist) || !bits(4, ncode)) return false;
        nlen += 257;
        ndist += 1;
        ncode += 4;
        std::uint8_t codeLengths[19] = {};
        for (int i = 0; i < ncode; ++i) {
            int v = 0;
            if (!bits(3, v)) return false;
            codeLengths[kCodeLengthOrder[i]] = std::uint8_t(v);
        }
        Huffman lencode;
        lencode.build(codeLengths, 19);
        const int needed = nlen + ndist;
        std::vector<std::uint8_t> lengths(std::size_t(needed), 0);
        int index = 0;
        while (index < needed) {
            const int sym = decode(lencode);
            if (sym < 0) return false;
            if (sym < 16) {
                lengths[std::size_t(index++)] = std::uint8_t(sym);
                continue;
            }
            int repeat = 0, value = 0;
            std::uint8_t len = 0;
            if (sym == 16) {
                if (index == 0) return false;
                len = lengths[std::size_t(index - 1)];
                if (!bits(2, value)) return false;
                repeat = 3 + value;
            } else if (sym == 17) {
                if (!bits(3, value)) return false;
                repeat = 3 + value;
            } else {
                if (!bits(7, value)) return false;
                repeat = 11 + value;
            }
            // Lengths beyond the needed count are dropped; a repeat may cross into the distance lengths.
            for (; repeat > 0 && index < needed; --repeat) lengths[std::size_t(index++)] = len;
        }
        Huffman lit, dist;
        lit.build(lengths.data(), nlen);
        dist.build(lengths.data() + nlen, ndist);
        return codes(out, lit, dist);
    }

    const std::vector<std::uint8_t>& in_;
    std::uint64_t size_;
    std::uint64_t outLimit_;
    std::uint64_t pos_ = 0;
    std::uint32_t bitBuf_ = 0;
    int bitCount_ = 0;
    bool fixedBuilt_ = false;
    Huffman fixedLit_, fixedDist_;
};

int channelsOf(int colourType) {
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return std::uint8_t(a);
    if (pb <= pc) return std::uint8_t(b);
    return std::uint8_t(c);
}

// One pass of the image: its first pixel, its steps between pixels, and its size in pixels.
struct Pass {
    std::size_t x0, y0, dx, dy;
    int width, height;
};

// The seven passes of Adam7 interlacing; a pass may be empty in a small image.
std::vector<Pass> adam7Passes(int width, int height) {
    static constexpr std::size_t kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static constexpr std::size_t kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    const auto count = [](int size, std::size_t start, std::size_t step) {
        return std::size_t(size) > start ? int((std::size_t(size) - start + step - 1) / step) : 0;
    };
    std::vector<Pass> passes;
    for (int i = 0; i < 7; ++i)
        passes.push_back({kStart[i][0], kStart[i][1], kStep[i][0], kStep[i][1],
                          count(width, kStart[i][0], kStep[i][0]), count(height, kStart[i][1], kStep[i][1])});
    return passes;
}

// Filter bytes and samples of a pass's rows.
std::uint64_t passBytes(const Pass& p, int channels) {
    if (p.width == 0 || p.height == 0) return 0;
    return std::uint64_t(p.height) * (std::uint64_t(channels) * std::uint64_t(p.width) + 1);
}

// Reconstructs `rows` rows of `stride` bytes that start at `offset` of the inflated data, each after its
// filter byte; false when the data ends first.
bool unfilter(const std::vector<std::uint8_t>& inflated, std::size_t offset, std::size_t rows,
              std::size_t stride, std::size_t bpp, std::uint8_t* out) {
    for (std::size_t y = 0; y < rows; ++y) {
        const std::size_t start = offset + y * (stride + 1);
        if (start + 1 + stride > inflated.size()) return false;
        const int filter = inflated[start];
        const std::uint8_t* src = inflated.data() + start + 1;
        std::uint8_t* row = out + y * stride;
        const std::uint8_t* up = y > 0 ? row - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= bpp) ? up[i - bpp] : 0;
            int v = src[i];
            switch (filter) {
            case 1:
                v += a;
                break;
            case 2:
                v += b;
                break;
            case 3:
                v += (a + b) / 2;
                break;
            case 4:
                v += paeth(a, b, c);
                break;
            default: // 0, and 5 to 255 taken as 0
                break;
            }
            row[i] = std::uint8_t(v);
        }
    }
    return true;
}

PngImage fail(const char* format, const std::string& name) {
    std::fprintf(stderr, format, name.c_str());
    return PngImage();
}

} // namespace

PngImage loadPng(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return fail("png: cannot open %s\n", path);
    std::vector<std::uint8_t> bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes.assign(std::size_t(size), 0); // what cannot be read stays zero
            const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
            (void)got;
        }
    }
    std::fclose(f);
    return decodePng(bytes.data(), bytes.size(), path);
}

PngImage decodePng(const std::uint8_t* data, std::size_t size, const std::string& name) {
    if (data == nullptr || size < 8 || !std::equal(kSignature, kSignature + 8, data))
        return fail("png: bad signature %s\n", name);

    int width = 0, height = 0, depth = 0, colourType = 0, interlace = 0;
    bool headerCut = false;
    std::vector<std::uint8_t> transparency;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> stream;
    std::uint64_t streamZeros = 0; // declared IDAT bytes past the end of the file
    std::uint64_t pos = 8;
    for (;;) {
        if (size - pos < 8) break;
        const std::uint64_t length = be32(data + pos);
        const std::uint32_t type = be32(data + pos + 4);
        pos += 8;
        std::uint64_t dataEnd = 0;
        if (type == kIHDR) {
            // Taken as 13 bytes whatever its declared length.
            if (size - pos < 4) {
                headerCut = true;
                break;
            }
            width = int(be32(data + pos));
            if (size - pos < 8) {
                headerCut = true;
                break;
            }
            height = int(be32(data + pos + 4));
            if (size - pos < 9) {
                headerCut = true;
                break;
            }
            depth = data[pos + 8];
            if (size - pos < 10) break;
            colourType = data[pos + 9];
            if (size - pos < 13) break;
            interlace = data[pos + 12];
            dataEnd = pos + 13;
        } else {
            const std::uint64_t available = std::min<std::uint64_t>(length, size - pos);
            const std::uint8_t* p = data + pos;
            if (type == kPLTE) {
                // Bytes past the file would read as zeros, as bytes past the palette do.
                palette.assign(p, p + available);
            } else if (type == kTRNS) {
                transparency.assign(p, p + available);
                if (available < length)
                    transparency.resize(
                        std::size_t(std::min(length, std::max<std::uint64_t>(available, kMaxTransparency))),
                        0);
            } else if (type == kIDAT) {
                stream.insert(stream.end(), p, p + available);
                streamZeros = length - available;
            } else if (type == kIEND) {
                break;
            }
            dataEnd = pos + length;
        }
        // The CRC is skipped; the walk goes on only when it and one more byte are there.
        if (dataEnd > size || size - dataEnd < 5) break;
        pos = dataEnd + 4;
    }

    // Sizes in 64 bits, and no header beyond what an image may hold.
    const bool tooLarge = width > core::Image::kMaxDimension || height > core::Image::kMaxDimension ||
                          std::int64_t(width) * height * 4 > core::Image::kMaxBytes;
    if (headerCut || width <= 0 || height <= 0 || depth != 8 || tooLarge) {
        std::fprintf(stderr, "png: unsupported header (%dx%d depth %d) %s\n", width, height, depth,
                     name.c_str());
        return PngImage();
    }
    const int channels = channelsOf(colourType);
    if (channels == 0) {
        std::fprintf(stderr, "png: unsupported color type %d %s\n", colourType, name.c_str());
        return PngImage();
    }

    if (interlace != 0 && interlace != 1) {
        std::fprintf(stderr, "png: unsupported interlace method %d %s\n", interlace, name.c_str());
        return PngImage();
    }
    const std::vector<Pass> passes =
        interlace == 1 ? adam7Passes(width, height) : std::vector<Pass>{{0, 0, 1, 1, width, height}};
    std::uint64_t rowsBytes = 0;
    for (const Pass& p : passes) rowsBytes += passBytes(p, channels);
    const std::uint64_t outLimit = rowsBytes + kInflateSlack;
    // Zeros past the end of the file can change the outcome only this far: a final stored block, or a
    // final Huffman block's zero code repeated until the output limit; beyond it every path has failed.
    const std::uint64_t zeros = std::min(streamZeros, kStoredBlockBytes + 2 * outLimit);
    std::vector<std::uint8_t> inflated;
    if (!Inflater(stream, stream.size() + zeros, outLimit).run(inflated))
        return fail("png: inflate failed %s\n", name);

    const std::size_t w = std::size_t(width), h = std::size_t(height);
    const std::size_t bpp = std::size_t(channels);
    std::vector<std::uint8_t> samples(h * w * bpp);
    // Each pass is a small image of its own rows, filtered on its own; the seven of an interlaced image
    // are then spread over the grid.
    const bool whole = interlace == 0;
    std::size_t offset = 0;
    std::vector<std::uint8_t> reduced;
    for (const Pass& p : passes) {
        if (p.width == 0 || p.height == 0) continue; // an empty pass has no rows, not even filter bytes
        const std::size_t pw = std::size_t(p.width), ph = std::size_t(p.height), st = pw * bpp;
        if (!whole) reduced.assign(ph * st, 0);
        if (!unfilter(inflated, offset, ph, st, bpp, whole ? samples.data() : reduced.data()))
            return fail("png: truncated scanlines %s\n", name);
        offset += ph * (st + 1);
        if (whole) continue;
        for (std::size_t y = 0; y < ph; ++y)
            for (std::size_t x = 0; x < pw; ++x)
                std::copy_n(reduced.data() + (y * pw + x) * bpp, bpp,
                            samples.data() + ((p.y0 + y * p.dy) * w + p.x0 + x * p.dx) * bpp);
    }

    PngImage image;
    image.pixels.resize(w * h * 4);
    std::uint8_t* out = image.pixels.data();
    for (std::size_t i = 0; i < w * h; ++i, out += 4) {
        const std::uint8_t* s = samples.data() + i * bpp;
        switch (colourType) {
        case 0:
            out[0] = out[1] = out[2] = s[0];
            out[3] = 255;
            break;
        case 2:
            out[0] = s[0];
            out[1] = s[1];
            out[2] = s[2];
            out[3] = 255;
            break;
        case 3: {
            const std::size_t index = s[0];
            for (std::size_t k = 0; k < 3; ++k)
                out[k] = 3 * index + k < palette.size() ? palette[3 * index + k] : 0;
            out[3] = index < transparency.size() ? transparency[index] : 255;
            break;
        }
        case 4:
            out[0] = out[1] = out[2] = s[0];
            out[3] = s[1];
            break;
        default:
            out[0] = s[0];
            out[1] = s[1];
            out[2] = s[2];
            out[3] = s[3];
            break;
        }
    }
    image.width = width;
    image.height = height;
    return image;
}

} // namespace wy
