/*
 * Checks the little-endian byte writer and reader against each other, and against exact byte
 * lists. Each test feeds a MemorySink or a file to a ByteReader and checks the values read, the
 * failure flag and the remaining count. Once a read fails, the reader stays failed and returns
 * zeros.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "platform/ByteStream.h"
#include "platform/FileOps.h"
#include "TestEnv.h"

using platform::ByteReader;
using platform::ByteWriter;
using platform::MemorySink;

TEST(ByteStream, WritesLittleEndianFieldsWithoutPadding)
{
    MemorySink sink;
    ByteWriter w(sink);
    w.i32(0x01020304);
    w.u16(0xA1B2);
    w.i64(-2);
    w.f32(1.0f);
    w.text("ab");
    // A 16-bit length comes before the text's bytes, so "ab" ends as 02 00 'a' 'b'; -2 is FE then
    // seven FF, and 1.0f is 00 00 80 3F.
    const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0xB2, 0xA1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x02, 0x00, 'a',  'b'};
    EXPECT_EQ(sink.bytes(), expected);
    EXPECT_EQ(w.written(), expected.size());

    ByteReader r{std::span<const uint8_t>(sink.bytes())};
    EXPECT_EQ(r.i32(), 0x01020304);
    EXPECT_EQ(r.u16(), 0xA1B2);
    EXPECT_EQ(r.i64(), -2);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_EQ(r.text(), "ab");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteStream, ReadPastEndFailsAndSticks)
{
    const std::vector<uint8_t> bytes = {1, 2, 3};
    ByteReader r{std::span<const uint8_t>(bytes)};
    // Four bytes are asked for and three remain, so the read yields 0 and leaves the reader
    // failed.
    EXPECT_EQ(r.i32(), 0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0) << "a failed reader hands out nothing more";
    EXPECT_FALSE(r.error().empty());
}

TEST(ByteStream, TextLongerThanRemainingFailsWithoutAllocating)
{
    const std::vector<uint8_t> bytes = {0xFF, 0xFF, 'x'};
    ByteReader r{std::span<const uint8_t>(bytes)};
    // The length field says 65535 bytes, but only one byte follows.
    EXPECT_EQ(r.text(), "");
    EXPECT_FALSE(r.ok());
}

TEST(ByteStream, CanReadGuardsCountsAgainstOverflow)
{
    const std::vector<uint8_t> bytes(100);
    ByteReader r{std::span<const uint8_t>(bytes)};
    // 25 items of 4 bytes fill exactly the 100 bytes; 26 need 104.
    EXPECT_TRUE(r.canRead(25, 4));
    EXPECT_FALSE(r.canRead(26, 4));
    EXPECT_FALSE(r.canRead(0x7FFFFFFF, 28800));
    // This count times 2 overflows 64 bits, so a plain product would wrap to a small number.
    EXPECT_FALSE(r.canRead(UINT64_MAX, 2));
}

TEST(ByteStream, TextCapNeverCutsUtf8Sequence)
{
    struct Case {
        const char* name;
        std::string text;
        size_t cap;
        size_t expected;
    };
    const Case cases[] = {
        {"ascii fits", "abc", 5, 3},
        {"ascii cut", "abcdef", 4, 4},
        {"two-byte char kept whole", "a\xC3\xA9", 3, 3},
        {"two-byte char dropped", "a\xC3\xA9", 2, 1},
        {"three-byte char dropped", "ab\xE2\x82\xAC", 4, 2},
        {"four-byte char dropped", "\xF0\x9F\x98\x80z", 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::utf8SafeLength(c.text, c.cap), c.expected) << c.name;

    std::string longText(65534, 'x');
    // 65534 bytes plus the three-byte character make 65537, so the character is dropped whole and
    // 65534 bytes remain.
    longText += "\xE2\x82\xAC";  // crosses the 65535-byte limit
    MemorySink sink;
    ByteWriter w(sink);
    w.text(longText);
    ByteReader r{std::span<const uint8_t>(sink.bytes())};
    EXPECT_EQ(r.text().size(), 65534u);
}

TEST(ByteStream, FileReaderCopiesPayloadInChunks)
{
    const std::string dir = testsupport::makeTempFolder("bytes");
    std::string payload(200000, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    // The first four bytes read little-endian as 0x00030D40, which is 200000, the payload's
    // length.
    testsupport::writeFile(dir + "/in.bin", std::string("\x40\x0D\x03\x00", 4) + payload);

    auto reader = ByteReader::openFile(dir + "/in.bin");
    ASSERT_TRUE(reader.ok());
    const int32_t n = reader->i32();
    ASSERT_EQ(n, 200000);
    MemorySink out;
    ASSERT_TRUE(reader->copyTo(out, uint64_t(n)));
    EXPECT_EQ(std::string(out.bytes().begin(), out.bytes().end()), payload);
    EXPECT_FALSE(reader->copyTo(out, 1)) << "nothing remains";
}
