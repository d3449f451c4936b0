// Binary PGM and PPM decoding, and the PNG and JPEG structure checks made before stb_image decodes.
#include "image_formats.h"

#include <algorithm>
#include <array>
#include <vector>

namespace core::detail {

namespace {

// ---- PGM and PPM ------------------------------------------------------------------------------------

bool isPnmSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips blanks and comments ('#' to the end of its line) from `c` on; returns the first other byte.
int skipPnmSpace(Bytes& in, int c) {
    for (;;) {
        while (isPnmSpace(c)) c = in.next();
        if (c != '#') return c;
        while (c != kEnd && c != '\n' && c != '\r') c = in.next();
    }
}

// A decimal number starting at `c`; false for no digit or a value above `limit`. `c` ends on the
// byte after the number.
bool readPnmNumber(Bytes& in, int& c, int limit, int& value) {
    if (c < '0' || c > '9') return false;
    long long v = 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (v > limit) return false;
        c = in.next();
    }
    value = static_cast<int>(v);
    return true;
}

// ---- PNG --------------------------------------------------------------------------------------------

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::uint32_t kIend = 0x49454e44; // "IEND"

// The decoder allocates an IDAT chunk's length before reading it; every chunk before IEND must lie
// within the file, or the decoder fails anyway.
std::string pngHazard(std::string_view file) {
    constexpr std::uint64_t kChunkFrame = 12; // length, type and CRC
    Bytes in(file, kPngSignature.size());
    for (std::uint64_t at = kPngSignature.size(); at + 8 <= file.size();) {
        const std::uint32_t length = in.big32();
        const std::uint32_t type = in.big32();
        if (type == kIend) return {};
        if (at + kChunkFrame + length > file.size()) return "a PNG chunk runs past the end of the file";
        in.skip(length + 4);
        at += kChunkFrame + length;
    }
    return {};
}

// ---- JPEG -------------------------------------------------------------------------------------------

constexpr int kMaxHuffmanCodes = 256;

bool isRestart(int marker) {
    return marker >= 0xd0 && marker <= 0xd7;
}

// Follows the markers as the decoder does (skipping stray bytes between segments, segments by their
// lengths, entropy-coded data up to the next marker other than a restart) and checks the tables. The
// decoder writes a Huffman table's code lengths and values into 256-entry arrays without checking the
// count, and decodes a scan with whatever memory a Huffman or quantization table that was never
// defined holds: it indexes its arrays with the one and scales pixels by the other. Stops where the
// decoder stops or fails. `in` is after the start-of-image marker.
std::string jpegHazard(Bytes& in) {
    constexpr int kTables = 4;          // per class: DC tables 0 to 3, AC tables 0 to 3
    unsigned defined = 0;               // bit (class × 4 + id)
    unsigned quantizers = 0;            // bit per quantization table defined
    std::array<int, 256> quantizerOf{}; // the frame's components: id → quantization table + 1
    std::vector<int> frameIds;          // the frame's component ids, in order
    std::vector<bool> coded;            // per frame component: a scan has set all its coefficients
    bool progressive = false;
    int pending = kEnd; // the marker that ended entropy-coded data
    for (;;) {
        int marker = pending;
        pending = kEnd;
        if (marker == kEnd) {
            int c = in.next();
            while (c != 0xff) {
                if (c == kEnd) return {};
                c = in.next();
            }
            while (c == 0xff) c = in.next(); // fill bytes
            marker = c;
        }
        if (marker == 0xc4) { // Huffman tables
            int left = static_cast<int>(in.big16()) - 2;
            while (left > 0) {
                const int kind = in.byte();
                if ((kind >> 4) > 1 || (kind & 15) >= kTables) return {}; // the decoder refuses it
                int codes = 0;
                for (int i = 0; i < 16; ++i) codes += in.byte();
                if (codes > kMaxHuffmanCodes) return "a JPEG Huffman table holds more than 256 codes";
                in.skip(static_cast<std::uint64_t>(codes));
                left -= 17 + codes;
                defined |= 1u << ((kind >> 4) * kTables + (kind & 15));
            }
            if (left != 0) return {}; // the decoder refuses it
        } else if (marker == 0xda) {  // start of scan: its header, then entropy-coded data
            const int length = static_cast<int>(in.big16());
            const int components = in.byte();
            unsigned dc = 0; // bit per DC table, and per AC table, that the scan's components name
            unsigned ac = 0;
            unsigned scaled = 0; // the quantization tables of the scan's components
            std::vector<int> scanIds;
            for (int i = 0; i < components; ++i) {
                const int id = in.byte();
                scanIds.push_back(id);
                const int tables = in.byte();
                if ((tables >> 4) >= kTables || (tables & 15) >= kTables) return {}; // refused
                if (quantizerOf[static_cast<std::size_t>(id)] == 0) return {};       // no such component
                dc |= 1u << (tables >> 4);
                ac |= 1u << (tables & 15);
                scaled |= 1u << (quantizerOf[static_cast<std::size_t>(id)] - 1);
            }
            const int spectralStart = in.byte();
            in.byte(); // spectral end
            const int approximation = in.byte();
            if (length != 6 + 2 * components) return {}; // the decoder refuses it
            // A baseline scan decodes with both tables of each component; a progressive scan with
            // the DC tables when it starts the DC coefficients, with the AC tables when it holds
            // AC coefficients, else with none.
            unsigned used = 0;
            if (!progressive || (spectralStart == 0 && (approximation >> 4) == 0)) used |= dc;
            if (!progressive || spectralStart > 0) used |= ac << kTables;
            if ((used & ~defined) != 0) return "a JPEG scan uses a Huffman table that was never defined";
            if ((scaled & ~quantizers) != 0)
                return "a JPEG scan uses a quantization table that was never defined";
            // A sequential scan writes every block of its components; a progressive one clears them
            // when it starts their DC coefficients. The decoder finds a scan's component by the first
            // frame component of its id.
            if (!progressive || (spectralStart == 0 && (approximation >> 4) == 0)) {
                for (const int id : scanIds) {
                    const auto first = std::find(frameIds.begin(), frameIds.end(), id);
                    if (first != frameIds.end())
                        coded[static_cast<std::size_t>(first - frameIds.begin())] = true;
                }
            }
            while (pending == kEnd) {
                int c = in.next();
                if (c == kEnd) return {};
                if (c != 0xff) continue;
                do c = in.next();
                while (c == 0xff);
                if (c == kEnd) return {};
                if (c != 0 && !isRestart(c)) pending = c; // 0 is a stuffed 0xff byte
            }
        } else if (marker == 0xdb) { // quantization tables
            int left = static_cast<int>(in.big16()) - 2;
            while (left > 0) {
                const int kind = in.byte();
                if ((kind >> 4) > 1 || (kind & 15) >= kTables) return {}; // the decoder refuses it
                const int size = (kind >> 4) == 0 ? 64 : 128;
                in.skip(static_cast<std::uint64_t>(size));
                left -= 1 + size;
                quantizers |= 1u << (kind & 15);
            }
            if (left != 0) return {};                                    // the decoder refuses it
        } else if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) { // frame header
            progressive = marker == 0xc2;
            const int length = static_cast<int>(in.big16());
            in.skip(5); // precision, height, width
            const int components = in.byte();
            if (length != 8 + 3 * components) return {}; // the decoder refuses it
            quantizerOf.fill(0);
            frameIds.clear();
            coded.assign(static_cast<std::size_t>(components), false);
            for (int i = 0; i < components; ++i) {
                const int id = in.byte();
                frameIds.push_back(id);
                in.byte(); // sampling factors
                const int quantizer = in.byte();
                if (quantizer >= kTables) return {}; // the decoder refuses it
                // The decoder finds a scan's component by the first frame component of its id.
                if (quantizerOf[static_cast<std::size_t>(id)] == 0)
                    quantizerOf[static_cast<std::size_t>(id)] = quantizer + 1;
            }
        } else if (marker == 0xdc) { // number of lines: a fixed four bytes
            in.skip(4);
        } else if (marker == 0xdd || (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe) {
            // Restart interval, application data, comment.
            const unsigned length = in.big16();
            if (length < 2) return {};
            in.skip(length - 2);
        } else if (marker == 0xd9) { // the end of the image
            // The decoder would turn the uninitialised memory of a component no scan set into pixels.
            if (std::find(coded.begin(), coded.end(), false) != coded.end())
                return "a JPEG image component is never coded";
            return {};
        } else {
            return {}; // a marker the decoder refuses
        }
    }
}

} // namespace

bool isBinaryPnm(std::string_view file) {
    return file.size() >= 2 && file[0] == 'P' && (file[1] == '5' || file[1] == '6');
}

std::string readPnmHeader(std::string_view file, PnmHeader& header) {
    constexpr int kMaxNumber = 1000000000;
    constexpr int kMaxSample = 65535;
    Bytes in(file, 1);
    header.channels = in.next() == '6' ? 3 : 1;
    int c = skipPnmSpace(in, in.next());
    if (!readPnmNumber(in, c, kMaxNumber, header.width)) return "bad PNM width";
    c = skipPnmSpace(in, c);
    if (!readPnmNumber(in, c, kMaxNumber, header.height)) return "bad PNM height";
    c = skipPnmSpace(in, c);
    if (!readPnmNumber(in, c, kMaxSample, header.maxValue) || header.maxValue == 0)
        return "bad PNM maximum value";
    // Exactly one blank ends the header.
    if (!isPnmSpace(c)) return "bad PNM header";
    header.dataOffset = in.position();
    return {};
}

std::string pnmHazard(std::string_view file, const PnmHeader& header) {
    if (header.maxValue > 255) return "16-bit PGM and PPM samples are not supported";
    const std::uint64_t need = static_cast<std::uint64_t>(header.channels) *
                               static_cast<std::uint64_t>(header.width) *
                               static_cast<std::uint64_t>(header.height);
    if (file.size() - header.dataOffset < need) return "PNM file truncated";
    return {};
}

std::string decoderHazard(std::string_view file) {
    if (file.substr(0, kPngSignature.size()) == kPngSignature) return pngHazard(file);
    // The decoder takes a file for a JPEG when it starts with 0xff, any fill bytes 0xff, then 0xd8.
    Bytes in(file);
    if (in.next() != 0xff) return {};
    int c = in.next();
    while (c == 0xff) c = in.next();
    return c == 0xd8 ? jpegHazard(in) : std::string();
}

} // namespace core::detail
