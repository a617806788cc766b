/*
 * Tests IconDbFile, which keeps thumbnails as fixed-size records of 120 by 120 sixteen-bit pixels,
 * one record per database index. A write past the file's end grows the file and fills the gap with
 * zero records. A read succeeds only for an index inside both the database count and the file, and
 * a failed read leaves the image without pixels. A record cut short reads as its stored bytes
 * followed by black. Images of the wrong size are refused, and an empty image counts as nothing to
 * write.
 */
#include <gtest/gtest.h>

#include "collection/IconDbFile.h"
#include "imaging/Img16.h"
#include "platform/FileOps.h"
#include "TestEnv.h"

namespace {

// 120 x 120 pixels at two bytes each gives 28,800 bytes per record.
constexpr int64_t kRecord = 28800;

Img16 patternIcon(uint16_t seed)
{
    Img16 icon;
    icon.Allocate(120, 120);
    // The value wraps at 16 bits. Records made from different seeds differ in every pixel, so a
    // record read from the wrong place shows.
    for (int i = 0; i < 120 * 120; ++i)
        icon.pixels()[i] = uint16_t(seed + i * 7);
    return icon;
}

// Reads at most 16 MiB and expects the read to succeed, since the result is used without a check.
std::vector<uint8_t> fileBytes(const std::string& path) { return *platform::readFile(path, 1 << 24); }

}  // namespace

TEST(IconDbFile, RecordPastTheEndGrowsTheFileWithZeroRecords)
{
    const std::string path = testsupport::makeTempFolder("icons") + "/icondb.kvi";
    // Three existing records, all 0xAB, so that any overwrite of them would show.
    std::vector<uint8_t> three(3 * kRecord, 0xAB);
    ASSERT_TRUE(platform::saveFileAtomically(path, three));

    IconDbFile file;
    ASSERT_TRUE(file.open(path));
    const Img16 icon = patternIcon(3);
    // Record 5 of a six-record database: the file grows from 3 records to 6, records 3 and 4
    // become zero bytes, and the first three stay as they were.
    ASSERT_TRUE(file.writeRecord(5, 6, icon));
    file.close();

    const auto bytes = fileBytes(path);
    ASSERT_EQ(int64_t(bytes.size()), 6 * kRecord);
    for (int64_t i = 0; i < 3 * kRecord; ++i)
        ASSERT_EQ(bytes[i], 0xAB) << i;
    for (int64_t i = 3 * kRecord; i < 5 * kRecord; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // Little-endian 5-6-5 words, rows in the buffer's order.
    EXPECT_EQ(bytes[5 * kRecord], uint8_t(icon.pixels()[0]));
    // The first pixel is stored low byte first. The record's last byte is the high byte of its
    // last pixel, so the whole record lies in place.
    EXPECT_EQ(bytes[5 * kRecord + 1], uint8_t(icon.pixels()[0] >> 8));
    EXPECT_EQ(bytes[6 * kRecord - 1], uint8_t(icon.pixels()[120 * 120 - 1] >> 8));
}

TEST(IconDbFile, ReadsBackWhatWasWrittenAndOnlyRecordsThatExist)
{
    const std::string path = testsupport::makeTempFolder("icons") + "/icondb.kvi";
    IconDbFile file;
    ASSERT_TRUE(file.open(path));  // created when missing
    ASSERT_TRUE(platform::pathExists(path));
    ASSERT_TRUE(file.writeRecord(0, 3, patternIcon(1)));
    ASSERT_TRUE(file.writeRecord(1, 3, patternIcon(2)));

    Img16 icon;
    // Record 1 of a three-record database must give back exactly the pixels written from seed 2,
    // at the full 120 width.
    ASSERT_TRUE(file.readRecord(1, 3, icon));
    ASSERT_EQ(icon.width(), 120);
    const Img16 expected = patternIcon(2);
    EXPECT_TRUE(std::equal(icon.pixels(), icon.pixels() + 120 * 120, expected.pixels()));

    // Index 2 with count 3 is in the database but starts at the file's end, which holds two
    // records. Index 1 with count 1 is in the file but outside the database. Each case must fail
    // and leave no pixels.
    const struct {
        const char* name;
        int index;
        int count;
    } kMissing[] = {
        {"record at the file's end", 2, 3},
        {"index outside the database", 1, 1},
        {"negative index", -1, 3},
    };
    for (const auto& c : kMissing) {
        Img16 none;
        EXPECT_FALSE(file.readRecord(c.index, c.count, none)) << c.name;
        EXPECT_EQ(none.pixels(), nullptr) << c.name;
    }
    // An index equal to the count is refused, and the file stays two records long.
    EXPECT_FALSE(file.writeRecord(3, 3, patternIcon(1)));
    EXPECT_EQ(int64_t(fileBytes(path).size()), 2 * kRecord);
}

TEST(IconDbFile, RecordCutShortKeepsItsBytesAndOddSizesAreNotWritten)
{
    // The second record holds its first 101 bytes: 50 whole pixels and the low byte of one more.
    const std::string path = testsupport::makeTempFolder("icons") + "/icondb.kvi";
    // One whole record plus 101 bytes of a second, every byte 0x21.
    ASSERT_TRUE(platform::saveFileAtomically(path, std::vector<uint8_t>(kRecord + 101, 0x21)));
    IconDbFile file;
    ASSERT_TRUE(file.open(path));
    Img16 icon;
    EXPECT_TRUE(file.readRecord(0, 3, icon));
    ASSERT_TRUE(file.readRecord(1, 3, icon));
    ASSERT_NE(icon.pixels(), nullptr);
    EXPECT_EQ(icon.width(), 120);
    // 101 bytes are 50 whole pixels (100 bytes) of 0x2121 plus a low byte 0x21, so pixel 50 reads
    // 0x0021 and every pixel after it is zero: 51 lit in all.
    for (int i = 0; i < 52; ++i)
        EXPECT_EQ(icon.pixels()[i], i < 50 ? 0x2121 : i == 50 ? 0x0021 : 0) << i;
    int lit = 0;
    for (int i = 0; i < 120 * 120; ++i)
        lit += icon.pixels()[i] != 0;
    EXPECT_EQ(lit, 51) << "the rest of the record is black";
    // This read uses the same image that was just filled; the failure must also clear its pixels,
    // not leave the previous record's.
    EXPECT_FALSE(file.readRecord(2, 3, icon)) << "a record that starts at the file's end is missing";
    EXPECT_EQ(icon.pixels(), nullptr);

    Img16 small;
    small.Allocate(60, 60);
    // A 60 x 60 image is refused without writing. An empty image succeeds without writing, so the
    // file keeps its odd length of one record plus 101 bytes.
    EXPECT_FALSE(file.writeRecord(0, 3, small));
    EXPECT_TRUE(file.writeRecord(1, 3, Img16()));  // nothing to write
    EXPECT_EQ(int64_t(fileBytes(path).size()), kRecord + 101);
}
