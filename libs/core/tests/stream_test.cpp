// Byte streams.
#include "core/stream.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Exercises two byte streams with the same cursor rules: StreamData, which also writes and grows,
// and StreamReader, which is only read from. A read that does not fit sets the eof flag and
// changes neither the destination nor the position, and smaller reads after it can still succeed.
// The flag outlasts reads and writes; rewind clears it, and seek sets it afresh according to
// whether the target lies past the end.
TEST(StreamData, EmptyStreamFailsReadsUntilRewind) {
    core::StreamData s;
    std::uint8_t b = 7;
    s.read(b);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(b, 7);
    EXPECT_EQ(s.tell(), 0u);
    s.rewind();
    EXPECT_FALSE(s.eof());
}

TEST(StreamData, LittleEndianWriteAndRead) {
    core::StreamData s;
    // 16909060 is 0x01020304, stored lowest byte first. Reading two bytes back gives 0x0304, which
    // is 772.
    s.write(std::uint32_t{16909060});
    EXPECT_EQ(s.bytes, (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(s.tell(), 4u);
    s.rewind();
    std::uint16_t v = 0;
    s.read(v);
    EXPECT_EQ(v, 772);
    EXPECT_EQ(s.tell(), 2u);

    core::StreamData all;
    all.write(std::int8_t{-2}).write(std::int16_t{-3}).write(1.5f).write(-2.25).write(std::uint64_t{1} << 40);
    // The sum leaves no room for type tags or padding, so a reader must ask for the same types in
    // the same order.
    EXPECT_EQ(all.size(), 1u + 2 + 4 + 8 + 8);
    all.rewind();
    std::int8_t a = 0;
    std::int16_t b = 0;
    float c = 0;
    double d = 0;
    std::uint64_t e = 0;
    all.read(a).read(b).read(c).read(d).read(e);
    EXPECT_FALSE(all.eof());
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(e, std::uint64_t{1} << 40);
    EXPECT_EQ(all.str().size(), all.size());
}

TEST(StreamData, OverwriteInPlaceAndWriteAfterSeekPastTheEnd) {
    core::StreamData s(Bytes{1, 2, 3, 4});
    s.seek(1);
    s.write(std::uint8_t{9});
    EXPECT_EQ(s.bytes, (Bytes{1, 9, 3, 4}));
    EXPECT_FALSE(s.eof());

    // Seeking past the end sets the flag but keeps position 10. The write then fills bytes 4 to 9
    // with zeros and puts its own byte at index 10, giving 11 bytes.
    s.seek(10);
    EXPECT_TRUE(s.eof());
    s.write(std::uint8_t{0xAB});
    EXPECT_EQ(s.bytes, (Bytes{1, 9, 3, 4, 0, 0, 0, 0, 0, 0, 0xAB}));
    EXPECT_EQ(s.tell(), 11u);
    EXPECT_TRUE(s.eof()) << "a write does not clear the flag";
}

TEST(StreamData, SeekResizeAndClear) {
    core::StreamData s(Bytes{1, 2, 3, 4});
    s.seek(4);
    EXPECT_FALSE(s.eof()) << "the end itself is a valid position";
    std::uint8_t b = 0;
    s.read(b);
    EXPECT_TRUE(s.eof());
    // Shrinking pulls the position from 4 back to the new end and clears the flag.
    s.resize(2);
    EXPECT_EQ(s.tell(), 2u);
    EXPECT_FALSE(s.eof());
    EXPECT_EQ(s.bytes, (Bytes{1, 2}));
    s.resize(3);
    EXPECT_EQ(s.bytes, (Bytes{1, 2, 0}));
    s.clear();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.tell(), 0u);
}

TEST(StreamData, RunsOfBytesAndCopies) {
    const char text[] = "hello";
    core::StreamData s(text, 5);
    char out[3] = {'x', 'x', 'x'};
    EXPECT_TRUE(s.read(out, 3));
    EXPECT_EQ(std::string(out, 3), "hel");
    // Two bytes are left and three are asked for: the read fails as a whole and does not hand over
    // the two.
    EXPECT_FALSE(s.read(out, 3));
    EXPECT_EQ(std::string(out, 3), "hel") << "a failed read leaves the destination";
    EXPECT_EQ(s.tell(), 3u);
    // Writing continues at position 3, replacing "lo" with "p!".
    s.write("p!", 2);
    EXPECT_EQ(s.str(), "help!");
}

TEST(StreamData, WriteAtAnAbsurdPositionFailsLikeAnAllocation) {
    core::StreamData s;
    // Four bytes from here would end beyond the largest position, and the wrapped sum would be 2.
    // The write must throw before it touches the buffer.
    s.seek(std::numeric_limits<std::uint64_t>::max() - 1);
    EXPECT_THROW(s.write(std::uint32_t{1}), std::length_error);
    EXPECT_EQ(s.size(), 0u);
}

TEST(StreamReader, BoundedReads) {
    const Bytes bytes{0x01, 0x02, 0x03};
    core::StreamReader r(bytes);
    std::uint32_t big = 99;
    r.read(big);
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(big, 99u);
    EXPECT_EQ(r.tell(), 0u);
    std::uint16_t small = 0;
    r.read(small);
    EXPECT_EQ(small, 0x0201);
    EXPECT_EQ(r.tell(), 2u);
    EXPECT_TRUE(r.eof()) << "the flag stays until rewind";
    r.rewind();
    EXPECT_FALSE(r.eof());
    r.seek(4);
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.size(), 3u);
    r.seek(std::numeric_limits<std::uint64_t>::max());
    r.rewind();
    r.seek(3);
    // 3 plus the largest size wraps to 2, which would look in range for 3 bytes. The length has to
    // be compared with what is left, not added to the position.
    EXPECT_FALSE(r.read(&small, std::numeric_limits<std::size_t>::max()));
}

// The cursor operations are one piece of code; both streams must show the same behaviour through it.
template <typename Stream>
class StreamCursorTest : public testing::Test {};
using Streams = testing::Types<core::StreamData, core::StreamReader>;
// Each typed test below runs once per stream type, with TypeParam naming the stream.
TYPED_TEST_SUITE(StreamCursorTest, Streams);

TYPED_TEST(StreamCursorTest, SeekReadAndTheFailureFlag) {
    const Bytes bytes{0x01, 0x02, 0x03, 0x04, 0x05};
    TypeParam s(bytes.data(), bytes.size());
    std::uint8_t b = 0;
    std::uint16_t h = 0;
    EXPECT_EQ(&s.read(b).read(h), &s) << "reads chain";
    EXPECT_EQ(b, 0x01);
    EXPECT_EQ(h, 0x0302);
    EXPECT_EQ(s.tell(), 3u);
    std::uint32_t w = 9;
    s.read(w);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(w, 9u);
    EXPECT_EQ(s.tell(), 3u);
    // Two bytes remain at position 3, so this fits although the flag is still set from the failed
    // four-byte read.
    EXPECT_TRUE(s.read(&h, 2)) << "a failure does not block later reads";
    EXPECT_TRUE(s.eof());
    // At the very end a read of nothing still succeeds.
    EXPECT_TRUE(s.read(&h, 0));

    s.seek(5);
    EXPECT_FALSE(s.eof()) << "seeking to the end is allowed";
    EXPECT_FALSE(s.read(&b, 1));
    s.rewind();
    EXPECT_FALSE(s.eof());
    s.seek(std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(s.eof());
    // The position is kept as given and not clamped to the end, so adding 1 to it would wrap to 0
    // and seem readable.
    EXPECT_FALSE(s.read(&b, 1)) << "no overflow past the largest position";
    EXPECT_EQ(s.tell(), std::numeric_limits<std::uint64_t>::max());
}

TEST(StreamData, EmptyReadOfAnEmptyBufferSucceeds) {
    core::StreamData s;
    std::uint8_t b = 0;
    EXPECT_TRUE(s.read(&b, 0)) << "a buffer always has bytes to read from, if none are asked for";
    EXPECT_FALSE(s.eof());
}

TEST(StreamReader, WithoutDataEveryReadFails) {
    core::StreamReader r;
    std::uint8_t b = 5;
    r.read(b);
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(b, 5);
    EXPECT_FALSE(r.read(&b, 0)) << "even an empty read, as there are no bytes at all";
}

} // namespace
