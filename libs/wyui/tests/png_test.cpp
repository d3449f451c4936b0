// The toolkit's PNG reader on hand-built files (tests/data/png, written by make_fixtures.py there).
#include "wyui/png.h"

#include "core/image.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kDir = std::string(QUORREL_TEST_DATA) + "/png/";

// Loads a fixture and returns what went to standard error.
wy::PngImage load(const std::string& name, std::string* messages = nullptr) {
    ::testing::internal::CaptureStderr();
    wy::PngImage image = wy::loadPng(kDir + name);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (messages) *messages = err;
    return image;
}

std::vector<std::uint8_t> rgba(std::initializer_list<int> bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The image of filters.png and dynamic.png, as the fixture script computes it.
int known(int x, int y, int c) {
    return (x * 37 + y * 101 + c * 59 + x * y * 13) & 0xff;
}

// A refused file: one exact line on standard error (%s stands for its path) and an empty image.
void expectRefused(const char* file, const char* message) {
    SCOPED_TRACE(file);
    std::string err;
    const wy::PngImage image = load(file, &err);
    std::string expected = message;
    expected.replace(expected.find("%s"), 2, kDir + file);
    EXPECT_EQ(err, expected);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());
}

TEST(PngReader, FailuresWriteOneExactLine) {
    const struct {
        const char* file;
        const char* message; // %s is the path
    } cases[] = {
        {"signature_only.png", "png: unsupported header (0x0 depth 0) %s\n"},
        {"depth16.png", "png: unsupported header (1x1 depth 16) %s\n"},
        {"color_type1.png", "png: unsupported color type 1 %s\n"},
        {"missing.png", "png: cannot open %s\n"},
        {"five_bytes.png", "png: bad signature %s\n"},
        {"btype3.png", "png: inflate failed %s\n"},
        {"truncated_rows.png", "png: truncated scanlines %s\n"},
        {"distance_beyond.png", "png: inflate failed %s\n"},
        {"huge_width.png", "png: unsupported header (2147483647x1 depth 8) %s\n"},
        {"huge_area.png", "png: unsupported header (32768x32768 depth 8) %s\n"},
        {"inflate_bomb.png", "png: inflate failed %s\n"},
    };
    for (const auto& c : cases) expectRefused(c.file, c.message);
}

TEST(PngReader, ReadsWhatTheImageWriterWrites) {
    test_support::TempDir dir;
    core::Image source(core::SizeT<int>{3, 2});
    const std::uint32_t colours[6] = {0xff0000ffu, 0x8000ff00u, 0x00ff0000u,
                                      0xffffffffu, 0x01020304u, 0xfe7f3f1fu};
    std::copy(colours, colours + 6, source.pixels.begin());
    const std::string path = dir.file("written.png");
    ASSERT_TRUE(source.savePng(path));
    const wy::PngImage image = wy::loadPng(path);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    ASSERT_EQ(image.pixels.size(), 24u);
    EXPECT_EQ(std::memcmp(image.pixels.data(), source.pixels.data(), 24), 0);
}

TEST(PngReader, FiltersZeroToFourAndSevenAndDynamicCodes) {
    std::string err;
    const wy::PngImage filters = load("filters.png", &err);
    EXPECT_EQ(err, "");
    ASSERT_EQ(filters.width, 4);
    ASSERT_EQ(filters.height, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const std::uint8_t* p = filters.pixels.data() + 4 * (y * 4 + x);
            // Row 5 has filter type 7: its stored bytes are the image's bytes unchanged.
            EXPECT_EQ(p[0], known(x, y, 0));
            EXPECT_EQ(p[1], known(x, y, 1));
            EXPECT_EQ(p[2], known(x, y, 2));
            EXPECT_EQ(p[3], 255);
        }

    const wy::PngImage dynamic = load("dynamic.png", &err);
    EXPECT_EQ(err, "");
    ASSERT_EQ(dynamic.width, 16);
    ASSERT_EQ(dynamic.height, 16);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c)
                wrong += dynamic.pixels[std::size_t(4 * (y * 16 + x) + c)] != (c < 3 ? known(x, y, c) : 255);
    EXPECT_EQ(wrong, 0);
}

TEST(PngReader, ColourTypesExpandToRgba) {
    const struct {
        const char* file;
        int width;
        std::vector<std::uint8_t> pixels;
    } cases[] = {
        {"grey.png", 2, rgba({10, 10, 10, 255, 200, 200, 200, 255})},
        {"grey_alpha.png", 2, rgba({10, 10, 10, 20, 200, 200, 200, 255})},
        {"rgb_trns.png", 1, rgba({1, 2, 3, 255})}, // tRNS ignored
        // A short tRNS leaves the later entries opaque; index 5 lies beyond the palette.
        {"palette.png", 4, rgba({255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255})},
        {"palette_no_plte.png", 3, rgba({0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 255})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string err;
        const wy::PngImage image = load(c.file, &err);
        EXPECT_EQ(err, "");
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.pixels, c.pixels);
    }
}

TEST(PngReader, IntegrityDataIsNeverChecked) {
    for (const char* file : {"wrong_crc.png", "zlib_header_arbitrary.png", "no_adler.png", "bad_nlen.png"}) {
        SCOPED_TRACE(file);
        std::string err;
        const wy::PngImage image = load(file, &err);
        EXPECT_EQ(err, "");
        EXPECT_EQ(image.pixels, rgba({7, 8, 9, 10}));
    }
}

TEST(PngReader, ChunkWalk) {
    // The IDAT data on both sides of an unknown critical chunk is joined; chunks after IEND are not read.
    wy::PngImage image = load("split_idat.png");
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, rgba({1, 2, 3, 4, 5, 6, 7, 8}));
    // A final stored block cut by the end of the file reads zeros for the missing bytes.
    image = load("cut_stored.png");
    EXPECT_EQ(image.pixels, rgba({5, 5, 5, 255, 6, 6, 6, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST(PngReader, BackReferenceAsFarAsTheWholeOutput) {
    // Literals 0, 11, 0, 22, then 10 bytes from distance 4: the copy overlaps itself and repeats.
    const wy::PngImage image = load("distance_equal.png");
    ASSERT_EQ(image.height, 7);
    const int expected[7] = {11, 22, 11, 22, 11, 22, 11};
    for (int y = 0; y < 7; ++y) EXPECT_EQ(image.pixels[std::size_t(4 * y)], expected[y]) << y;
}

TEST(PngReader, AChunkClaimingGigabytesAllocatesNoGigabytes) {
    // The IDAT claims 4 GiB past a complete stream: padding it whole would abort under the sanitizer.
    std::string err;
    const wy::PngImage image = load("huge_chunk.png", &err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(image.pixels, rgba({1, 1, 1, 255}));
}

TEST(PngReader, InterlacedFilesDecodeToThePlainFilesPixels) {
    // Each picture plain and interlaced, with filter types 0 to 4 on the rows of each pass; at 1 × 1 and
    // 3 × 5 some passes are empty and have no rows at all.
    const struct {
        const char* kind;
        int alpha; // -1: the fourth channel of the known image
    } kinds[] = {{"grey", 255}, {"rgb", 255}, {"rgba", -1}, {"palette", 0}};
    for (const auto& k : kinds) {
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 5}, std::pair{9, 9}}) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            SCOPED_TRACE(std::string(k.kind) + " " + size);
            std::string err;
            const wy::PngImage plain = load(std::string("plain_") + k.kind + "_" + size + ".png", &err);
            const wy::PngImage interlaced = load(std::string("adam7_") + k.kind + "_" + size + ".png", &err);
            EXPECT_EQ(err, "");
            ASSERT_EQ(interlaced.width, w);
            ASSERT_EQ(interlaced.height, h);
            EXPECT_EQ(interlaced.pixels, plain.pixels);
            // The plain file itself against the fixture script's picture.
            if (std::string(k.kind) == "palette") continue;
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = plain.pixels.data() + 4 * (y * w + x);
                    const int grey = known(x, y, 0);
                    const bool isGrey = std::string(k.kind) == "grey";
                    wrong += p[0] != grey || p[1] != (isGrey ? grey : known(x, y, 1)) ||
                             p[2] != (isGrey ? grey : known(x, y, 2)) ||
                             p[3] != (k.alpha < 0 ? known(x, y, 3) : k.alpha);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
    // A palette picture: index (3x + 5y) mod 7, the first three entries with alpha 0, 128 and 255.
    const wy::PngImage palette = load("adam7_palette_9x9.png");
    ASSERT_EQ(palette.width, 9);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 3}, std::pair{8, 8}}) {
        const int index = (3 * x + 5 * y) % 7;
        const std::uint8_t* p = palette.pixels.data() + 4 * (y * 9 + x);
        EXPECT_EQ(p[0], known(index, 7, 0)) << x << "," << y;
        EXPECT_EQ(p[2], known(index, 7, 2)) << x << "," << y;
        EXPECT_EQ(p[3], index == 0 ? 0 : index == 1 ? 128 : 255) << x << "," << y;
    }
}

TEST(PngReader, InterlaceRefusals) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"interlace2.png", "png: unsupported interlace method 2 %s\n"},
        {"adam7_truncated.png", "png: truncated scanlines %s\n"},
    };
    for (const auto& c : cases) expectRefused(c.file, c.message);
}

TEST(PngReader, MemoryFormNamesTheCallersSource) {
    std::ifstream in(kDir + "grey.png", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(wy::decodePng(bytes.data(), bytes.size(), "mem").width, 2);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(wy::decodePng(bytes.data(), 7, "mem").width, 0);
    EXPECT_EQ(wy::decodePng(nullptr, 0, "none").width, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "png: bad signature mem\npng: bad signature none\n");
}

} // namespace
