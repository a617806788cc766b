/*
 * Tests CExif's parsing of Exif headers built with ExifBlockBuilder. It covers decoded texts in
 * both byte orders, resolution units, missing or misplaced sub-directories, offsets and counts
 * that run outside the data, per-value and per-parse text limits, and header faults. parse() is
 * the common path: SetBuffer, then Parse, then both item lists. A second group writes whole JPEG
 * files with other segments ahead of the Exif one and checks, through LoadFile, SetBuffer,
 * GetRawHeaderSize and CopyRawHeader, which bytes CExif keeps as its raw header. The last tests
 * cover every truncation of a block, loading from a large file, tag names and IntToText.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ExifBlockBuilder.h"
#include "TestEnv.h"
#include "imaging/CExif.h"
#include "imaging/IntToText.h"

using testsupport::ExifBlockBuilder;

namespace {

// TIFF field type codes, as passed to the builder and to CExif::ItemSize.
enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSLong = 9, kSRational = 10 };

// ok holds Parse's result; main and sub are the decoded items of the main directory and the Exif
// sub-directory.
struct ParsedBlock {
    bool ok = false;
    std::vector<IMAGEDATAITEM> main;
    std::vector<IMAGEDATAITEM> sub;
};

// Both lists are read whatever Parse returned.
ParsedBlock parse(const std::vector<uint8_t>& block)
{
    CExif exif;
    exif.SetBuffer(block.data(), block.size());
    ParsedBlock p;
    p.ok = exif.Parse();
    p.main = exif.Ifd0Items();
    p.sub = exif.SubIfdItems();
    return p;
}

// Returns the first item with that exact name, or nullptr. The pointer points into items, so it is
// only valid while that vector lives.
const IMAGEDATAITEM* find(const std::vector<IMAGEDATAITEM>& items, const std::string& name)
{
    for (const auto& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}

// A camera-like block: the same values in either byte order.
ExifBlockBuilder cameraBlock(bool intel)
{
    ExifBlockBuilder b(intel);
    // Texts of six bytes and the three shorts of 0x8827 exceed four bytes and go to the data area,
    // while "AB\0" and the two shorts of 0xA433 fit the value field. Negative values are passed as
    // their 32-bit two's-complement words.
    b.mainText(0x010F, std::string("Canon", 6))
        .mainText(0x0110, std::string("Nikon", 6))
        .main(0x0112, kShort, {6})
        .main(0x011A, kRational, {72, 1})
        .main(0x011B, kRational, {300, 7})
        .main(0x0128, kShort, {2})
        .main(0xA433, kShort, {1, 2})
        .mainText(0x0131, std::string("AB\0", 3))
        .sub(0x829A, kRational, {1, 60})
        .sub(0x829D, kRational, {10, 1})
        .sub(0x9000, kUndefined, {'0', '2', '2', '0'})
        .sub(0x9204, kSRational, {uint32_t(-2), 3})
        .sub(0x8827, kShort, {100, 200, 400})
        .sub(0xA002, kLong, {4000})
        .sub(0x9209, kSLong, {uint32_t(-5)})
        .sub(0xA300, kByte, {3, 250});
    return b;
}

}  // namespace

TEST(Exif, DecodesTheSameTextsInIntelAndMotorolaOrder)
{
    struct Expect {
        bool inMain;
        const char* name;
        const char* value;
    };
    // Rationals whose denominator is not 1 show "n/d " with a trailing space. Byte and UNDEFINED
    // items run together as decimals, so '0','2','2','0' shows as 48 50 50 48 with no separators.
    const Expect expected[] = {
        {true, "Make", "Canon"},                // ASCII past the value field, terminator removed
        {true, "Model", "Nikon"},
        {true, "Orientation", "6"},
        {true, "X Resolution", "72"},           // denominator 1: no fraction
        {true, "Y Resolution", "300/7 "},
        {true, "Rez Unit", "inches"},
        {true, "Unknown: a433", "12"},          // two shorts inside the value field
        {true, "Software", "AB"},               // ASCII inside the value field
        {false, "Exposure Time", "1/60 "},
        {false, "F-stop", "10"},
        {false, "Exif Version", "48505048"},    // UNDEFINED bytes run together
        {false, "Exposure Bias", "-2/3 "},
        {false, "ISO Speed", "100200400"},      // three shorts: stored at an offset
        {false, "Width", "4000"},
        {false, "Flash", "-5"},
        {false, "Source", "3250"},
    };
    for (bool intel : {true, false}) {
        SCOPED_TRACE(intel ? "Intel order" : "Motorola order");
        const ParsedBlock p = parse(cameraBlock(intel).build());
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.main.size(), 9u);  // eight tags and the sub-directory entry
        // The eight sub() entries of cameraBlock.
        EXPECT_EQ(p.sub.size(), 8u);
        for (const Expect& e : expected) {
            const IMAGEDATAITEM* item = find(e.inMain ? p.main : p.sub, e.name);
            ASSERT_NE(item, nullptr) << e.name;
            EXPECT_EQ(item->value, e.value) << e.name;
        }
        // The sub-directory pointer itself shows up in the main list under this name.
        EXPECT_NE(find(p.main, "EXifIFD"), nullptr);
    }
}

TEST(Exif, ResolutionUnitBecomesItsMeaning)
{
    const struct {
        uint64_t unit;
        const char* text;
    } cases[] = {{1, ""}, {2, "inches"}, {3, "cm"}, {7, "inches"}};
    for (const auto& c : cases) {
        const ParsedBlock p = parse(ExifBlockBuilder(true).main(0x0128, kShort, {c.unit}).build());
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.main.size(), 1u);
        EXPECT_EQ(p.main[0].value, c.text) << c.unit;
    }
}

TEST(Exif, BlockWithoutSubDirectoryParses)
{
    // Motorola order with no sub entries: no pointer entry is built, and the parse still succeeds
    // with an empty sub list.
    const ParsedBlock p = parse(ExifBlockBuilder(false).main(0x0112, kShort, {1}).build());
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.main.size(), 1u);
    EXPECT_TRUE(p.sub.empty());
}

TEST(Exif, SubDirectoryOutsideTheDataFailsTheParse)
{
    // A sub-directory pointer far outside the data fails the whole parse, whereas a bad value
    // offset only empties that one value.
    const ParsedBlock p = parse(ExifBlockBuilder(true).main(0x0112, kShort, {1}).subDirectoryAt(0x7FFFFFF0).build());
    EXPECT_FALSE(p.ok);
}

TEST(Exif, ValueOffsetOutsideTheDataGivesAnEmptyValue)
{
    // Neither a far offset nor one that wraps a 32-bit sum may read anything.
    for (uint32_t offset : {0x00100000u, 0xFFFFFFF0u}) {
        // mainAt stores nothing at the offset, so the 20-byte ASCII value must come out empty
        // while the following short keeps its own value.
        const ParsedBlock p = parse(ExifBlockBuilder(false)
                                        .mainAt(0x010F, kAscii, 20, offset)
                                        .main(0x0112, kShort, {3})
                                        .build());
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.main.size(), 2u);
        EXPECT_EQ(p.main[0].value, "") << offset;
        EXPECT_EQ(p.main[1].value, "3") << "the next entry is read from its own place";
    }
}

TEST(Exif, AValueOnlyPartlyPresentShowsNothing)
{
    // A block cut short (as records kept it once): the value at its end would show a wrong text.
    std::vector<uint8_t> block = ExifBlockBuilder(true).main(0x0112, kShort, {1}).mainText(0x010F, "ABCDEFGH").build();
    // Dropping three bytes leaves only five of the eight text bytes at the end of the data area.
    // The value is shown empty, but its size still reports the declared 8.
    block.resize(block.size() - 3);
    const ParsedBlock p = parse(block);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.main.size(), 2u);
    EXPECT_EQ(p.main[0].value, "1");
    EXPECT_EQ(p.main[1].value, "");
    EXPECT_EQ(p.main[1].size, 8u);

    // A huge count is neither allocated nor formatted beyond the data.
    const ParsedBlock huge = parse(ExifBlockBuilder(true).mainAt(0x829A, kRational, 0xFFFFFFFF, 8).build());
    ASSERT_TRUE(huge.ok);
    ASSERT_EQ(huge.main.size(), 1u);
    EXPECT_EQ(huge.main[0].size, 0xFFFFFFFFull * 8);
    EXPECT_EQ(huge.main[0].value, "");
}

TEST(Exif, ValuesStopAtTheirShareOfText)
{
    // The limits these checks expect: 64 KiB of text per value and 1 MiB across one parse.
    constexpr size_t kValueShare = 64 * 1024;
    constexpr size_t kParseShare = 1024 * 1024;
    // One long text and one long run of bytes: each value stops at its own share.
    const std::string longText(100000, 'A');
    // 30000 bytes of 250 would format as 90000 characters, so this value is also cut at 64 KiB.
    const std::vector<uint64_t> manyBytes(30000, 250);
    const ParsedBlock p = parse(ExifBlockBuilder(true).mainText(0x010E, longText).main(0x9286, kByte, manyBytes).build());
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.main.size(), 2u);
    EXPECT_EQ(p.main[0].value, longText.substr(0, kValueShare));
    EXPECT_EQ(p.main[1].value.size(), kValueShare);
    EXPECT_EQ(p.main[1].value.substr(0, 9), "250250250");

    // A hundred entries whose values all cover most of a large block: the whole parse stops at
    // its share, where each would otherwise format the block anew.
    ExifBlockBuilder bomb(true);
    // Every short run starts at offset 8 and covers 100000 bytes of directory and text. At 64 KiB
    // each, sixteen full values already make the 1 MiB share.
    bomb.mainText(0x010E, std::string(120000, 'B'));
    for (uint16_t tag = 1; tag <= 100; ++tag)
        bomb.mainAt(tag, kShort, 50000, 8);
    const ParsedBlock b = parse(bomb.build());
    ASSERT_TRUE(b.ok);
    size_t total = 0;
    for (const IMAGEDATAITEM& item : b.main) {
        EXPECT_LE(item.value.size(), kValueShare) << item.name;
        total += item.value.size();
    }
    EXPECT_EQ(total, kParseShare);
    EXPECT_LT(b.main.size(), 101u) << "entries past the share are not decoded";
}

TEST(Exif, HeaderFaultsFailTheParse)
{
    const std::vector<uint8_t> good = ExifBlockBuilder(true).main(0x0112, kShort, {1}).build();
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    // Byte 1 is the second byte of start of image, byte 3 turns the APP1 marker into APP0, and
    // byte 7 lies inside "Exif".
    const Case cases[] = {
        {"no start of image", 1, 0xD9},
        {"no APP1 marker anywhere", 3, 0xE0},
        {"no Exif signature", 7, 'X'},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = good;
        block[c.at] = c.value;
        EXPECT_FALSE(parse(block).ok) << c.name;
    }
    EXPECT_FALSE(parse({}).ok) << "nothing held";
}

namespace {

// Marker, then a big-endian length that counts its own two bytes plus the payload.
std::vector<uint8_t> segment(uint8_t marker, const std::string& payload)
{
    const size_t length = payload.size() + 2;
    std::vector<uint8_t> bytes = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

const std::string kJfif("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
// An APP1 payload that starts with another signature and is padded to 3000 bytes more, so it
// cannot be taken for the Exif segment.
const std::string kXmp = std::string("http://ns.adobe.com/xap/1.0/", 29) + std::string(3000, 'x');
const std::string kFrameHeader("\x08\0\x10\0\x10\x01\x01\x11\0", 9);

}  // namespace

TEST(Exif, TheKeptBlockIsTheWholeExifSegmentWhereverItStandsBeforeThePicture)
{
    // The last value in the block's data area is a rational: a block cut short loses it first.
    const std::vector<uint8_t> block = cameraBlock(false).sub(0x920A, kRational, {35, 10}).build();
    // Drops the two start-of-image bytes, so the segment can follow other segments in a built
    // file.
    const std::vector<uint8_t> exifSegment(block.begin() + 2, block.end());
    const ParsedBlock original = parse(block);
    ASSERT_TRUE(original.ok);
    ASSERT_EQ(find(original.sub, "Focal Length")->value, "35/10 ");

    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> segmentsBefore;
    };
    // Cases: Exif right after start of image, behind APP0, APP1 and comment segments, and behind
    // 0xFF fill bytes, which JPEG allows before a marker.
    const Case cases[] = {
        {"EXIF first", {}},
        {"a JFIF segment first", {segment(0xE0, kJfif)}},
        {"an XMP APP1 first", {segment(0xE1, kXmp)}},
        {"JFIF, a comment and XMP first", {segment(0xE0, kJfif), segment(0xFE, "made by hand"), segment(0xE1, kXmp)}},
        {"fill bytes before the marker", {{0xFF, 0xFF}}},
    };
    const std::string dir = testsupport::makeTempFolder("layouts");
    for (const Case& c : cases) {
        std::vector<uint8_t> file = {0xFF, 0xD8};
        for (const auto& before : c.segmentsBefore)
            file.insert(file.end(), before.begin(), before.end());
        file.insert(file.end(), exifSegment.begin(), exifSegment.end());
        const std::vector<uint8_t> frame = segment(0xC0, kFrameHeader);
        file.insert(file.end(), frame.begin(), frame.end());
        file.resize(file.size() + 5000, 0x5A);
        testsupport::writeFile(dir + "/p.jpg", std::string(file.begin(), file.end()));

        CExif e;
        ASSERT_TRUE(e.LoadFile(dir + "/p.jpg")) << c.name;
        ASSERT_TRUE(e.Parse()) << c.name;
        EXPECT_EQ(find(e.SubIfdItems(), "Focal Length")->value, "35/10 ") << c.name;
        // The kept header is start of image plus the Exif segment alone, so it equals the built
        // block whatever came before it in the file.
        ASSERT_EQ(e.GetRawHeaderSize(), block.size()) << c.name;
        std::vector<uint8_t> kept(e.GetRawHeaderSize());
        e.CopyRawHeader(kept.data());
        EXPECT_EQ(kept, block) << c.name;

        // The kept bytes must parse on their own to the same values as the original block.
        const ParsedBlock again = parse(kept);
        ASSERT_TRUE(again.ok) << c.name;
        ASSERT_EQ(again.main.size(), original.main.size()) << c.name;
        ASSERT_EQ(again.sub.size(), original.sub.size()) << c.name;
        for (size_t i = 0; i < original.sub.size(); ++i)
            EXPECT_EQ(again.sub[i].value, original.sub[i].value) << c.name << ": " << original.sub[i].name;
    }
}

TEST(Exif, NoExifSegmentBeforeThePictureKeepsNoBlock)
{
    const std::vector<uint8_t> block = cameraBlock(true).build();
    const std::vector<uint8_t> exifSegment(block.begin() + 2, block.end());
    const std::vector<uint8_t> frame = segment(0xC0, kFrameHeader);
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> segments;
    };
    // Only a complete Exif segment ahead of the frame header counts; anything else leaves the raw
    // header size at 0.
    const Case cases[] = {
        {"EXIF only after the frame header", {frame, exifSegment}},
        {"an APP1 that is not EXIF", {segment(0xE1, kXmp), frame}},
        {"a JFIF segment only", {segment(0xE0, kJfif), frame}},
        {"the EXIF segment cut off", {std::vector<uint8_t>(exifSegment.begin(), exifSegment.end() - 1)}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = {0xFF, 0xD8};
        for (const auto& s : c.segments)
            file.insert(file.end(), s.begin(), s.end());
        CExif e;
        e.SetBuffer(file.data(), file.size());
        // SetBuffer alone is enough to find the raw header; Parse is not called.
        EXPECT_EQ(e.GetRawHeaderSize(), 0u) << c.name;
    }
}

TEST(Exif, RawHeaderSizeIsTheStartOfImageAndTheWholeSegment)
{
    struct Case {
        const char* name;
        uint8_t lengthHigh, lengthLow;
        size_t total;
        uint32_t expected;
    };
    // The kept size is the APP1 length plus 4 for the start-of-image and marker bytes: 0x1234 + 4
    // = 0x1238, and 0xFFFF + 4 = 0x10003 must not wrap. A length of 7 is below the 2 + 6 that the
    // length bytes and signature need.
    const Case cases[] = {
        {"APP1 of length 0x1234", 0x12, 0x34, 0x1238, 0x1238},
        {"file longer than the block", 0x12, 0x34, 0x2000, 0x1238},
        {"file one byte shorter than the block", 0x12, 0x34, 0x1237, 0},
        {"longest segment, no 16-bit wrap", 0xFF, 0xFF, 0x10003, 0x10003},
        {"a length too small for the signature", 0x00, 0x07, 0x100, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = {0xFF, 0xD8, 0xFF, 0xE1, c.lengthHigh, c.lengthLow, 'E', 'x', 'i', 'f', 0, 0};
        // Pads with filler, so only the length field decides how much is kept.
        data.resize(c.total, 0xAB);
        CExif e;
        e.SetBuffer(data.data(), data.size());
        EXPECT_EQ(e.GetRawHeaderSize(), c.expected) << c.name;
        if (c.expected > 0) {
            std::vector<uint8_t> copy(c.expected);
            e.CopyRawHeader(copy.data());
            EXPECT_TRUE(std::equal(copy.begin(), copy.end(), data.begin())) << c.name;
        }
    }
}

TEST(Exif, EveryTruncationOfABlockParsesWithoutFault)
{
    for (bool intel : {true, false}) {
        const std::vector<uint8_t> block = cameraBlock(intel).build();
        // Start of image 2, marker 2, length 2 and a 6-byte signature put the TIFF header at byte
        // 12.
        const size_t tiffBase = 12;
        for (size_t length = 0; length <= block.size(); ++length) {
            const std::vector<uint8_t> cut(block.begin(), block.begin() + std::ptrdiff_t(length));
            CExif e;
            e.SetBuffer(cut.data(), cut.size());
            const bool ok = e.Parse();
            // The header ends with the first directory's offset; without it there is no parse.
            if (length < tiffBase + 8) {
                EXPECT_FALSE(ok) << length;
            } else if (length == block.size()) {
                EXPECT_TRUE(ok);
            }
            // Whatever the cut, no main value may show more than 64 characters, which is more than
            // any value in cameraBlock formats to.
            for (const auto& item : e.Ifd0Items())
                EXPECT_LE(item.value.size(), 64u) << length;
        }
    }
}

TEST(Exif, LoadFileReadsOnlyTheHeadOfALargeFile)
{
    const std::vector<uint8_t> block = cameraBlock(true).build();
    std::string file(block.begin(), block.end());
    // Pads the file to 600 KiB after the block; the size reported back is still the full file
    // size.
    file.resize(600 * 1024, '\x55');
    const std::string path = testsupport::makeTempFolder("exif") + "/photo.jpg";
    testsupport::writeFile(path, file);

    CExif e;
    int64_t size = 0;
    ASSERT_TRUE(e.LoadFile(path, &size));
    EXPECT_EQ(size, int64_t(file.size()));
    // The kept block is the start of image and the whole segment: L + 4 bytes, L being the
    // APP1 length field.
    const uint32_t length = uint32_t(block[4]) << 8 | block[5];
    EXPECT_EQ(e.GetRawHeaderSize(), length + 4);
    ASSERT_TRUE(e.Parse());
    EXPECT_EQ(find(e.Ifd0Items(), "Make")->value, "Canon");

    std::vector<uint8_t> kept(e.GetRawHeaderSize());
    e.CopyRawHeader(kept.data());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), block.begin()));

    // A failed load also drops the header kept from the previous load.
    EXPECT_FALSE(e.LoadFile(path + ".missing", &size));
    EXPECT_EQ(e.GetRawHeaderSize(), 0u);
}

TEST(Exif, TagNamesComeFromTheTableOrAsHex)
{
    // Known tags give their table text as it stands. Unknown tags give "Unknown: " and lowercase
    // hex without leading zeros, so 0x0001 gives "Unknown: 1".
    EXPECT_EQ(CExif::TagName(0x9003), "Date & Time Original.");
    EXPECT_EQ(CExif::TagName(0x9202), "Aperature");
    EXPECT_EQ(CExif::TagName(0xA433), "Unknown: a433");
    EXPECT_EQ(CExif::TagName(0x0001), "Unknown: 1");
    EXPECT_EQ(CExif::TagName(0x0000), "Unknown: 0");
}

TEST(IntToText, WritesDecimalWithSign)
{
    EXPECT_EQ(IntToText(-42), "-42");
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(INT_MAX), "2147483647");
    // INT_MIN is included because its magnitude has no positive int value.
    EXPECT_EQ(IntToText(INT_MIN), "-2147483648");
}
