/*
 * Tests the collection database in its binary form: reading and writing records byte for byte,
 * loading from disk with damaged files set aside, the managed-file test on paths, and the text and
 * dump forms of a record. A hand-built golden byte image from goldenDatabase feeds both the
 * in-memory reader readBytes and the on-disk tests. Fixture tests write to dbPath inside the
 * fixture's data folder. Loading a file is compared with readMainDb over the same bytes, so both
 * routes must give the same items and the same problem text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <span>

#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "collection/MainDbFile.h"
#include "imaging/XForm.h"
#include "ItemFixtures.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"

using assetdb::AssetList;
using itemtests::Bytes;

namespace {

// Shared by the golden record and by the text-dump expectation, which shows it verbatim.
constexpr char kPath[] = "/photos/lake.jpg";

// The one-picture database of the golden file, field by field.
Bytes goldenDatabase()
{
    Bytes b;
    // Header: version 11, then a record count of 1, each a little-endian 32-bit integer. Other
    // tests patch bytes 0-1, 4 and 7 of this header.
    b.i32(11).i32(1);
    // Record kind 1, a picture as GetType confirms, then its one kind field, read back as
    // averageColour.
    b.i32(1).i32(0x336699);
    // The 16 GUID bytes: per the expected text, the first four read little-endian as 12345678, the
    // next two pairs as 9abc and def0, and the last eight in order.
    b.raw({0x78, 0x56, 0x34, 0x12, 0xbc, 0x9a, 0xf0, 0xde, 1, 2, 3, 4, 5, 6, 7, 8});
    // Rank 4 reads back as kRankBlueRibbon; the 64-bit date is in seconds and prints as January 05
    // 2004 in the text form.
    b.i32(4).i64(1073304000);
    // Path, topic and caption texts; the empty caption is still written as its own field.
    b.text(kPath).text("Trip").text("");
    b.i32(1).i32(1).i32(90).i32(0);  // one RotateCCW 90 edit: type, degrees, strength
    b.i32(0);                        // no EXIF block
    // Source file size, then edited width and height.
    b.i32(4096).i32(300).i32(400);
    return b;
}

// Uses "/collection" as the root, so the golden path under /photos lies outside it.
assetdb::MainDbContents readBytes(const std::vector<uint8_t>& bytes)
{
    platform::ByteReader in(bytes);
    return assetdb::readMainDb(in, "/collection");
}

std::vector<uint8_t> fileBytes(const std::string& path)
{
    // Reads at most 1 << 24 bytes; a failed read gives an empty vector, so a comparison fails
    // instead of dereferencing nothing.
    auto bytes = platform::readFile(path, 1 << 24);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

class MainDbFileTest : public itemtests::CollectionTest {
protected:
    std::string dbPath() const { return tree->dataFolder + "/maindb.kvd"; }
};

}  // namespace

TEST_F(MainDbFileTest, GoldenDatabaseReadsAndWritesBackIdentically)
{
    const Bytes golden = goldenDatabase();
    auto db = readBytes(golden.bytes());
    ASSERT_TRUE(db.loaded);
    EXPECT_EQ(db.problem, "");
    ASSERT_EQ(db.items.size(), 1u);
    // The cast relies on the record kind being 1, checked on the next line.
    const auto& item = static_cast<const CAssetImage&>(*db.items[0]);
    EXPECT_EQ(item.GetType(), 1);
    EXPECT_EQ(item.averageColour, 0x336699);
    EXPECT_EQ(item.guid.toText(), "12345678-9abc-def0-0102-030405060708");
    EXPECT_EQ(item.rank, kRankBlueRibbon);
    EXPECT_EQ(item.date, 1073304000);
    EXPECT_EQ(item.path, kPath);
    EXPECT_EQ(item.topic, "Trip");
    EXPECT_EQ(item.caption, "");
    ASSERT_EQ(item.edits.size(), 1u);
    EXPECT_EQ(item.edits[0]->GetType(), 1);
    EXPECT_TRUE(item.exifBlock.empty());
    EXPECT_EQ(item.sourceFileSize, 4096);
    EXPECT_EQ(item.editedWidth, 300);
    EXPECT_EQ(item.editedHeight, 400);

    // Writing back must reproduce the golden image exactly, the zero EXIF count and empty caption
    // included.
    ASSERT_TRUE(assetdb::saveMainDb(dbPath(), db.items));
    EXPECT_EQ(fileBytes(dbPath()), golden.bytes());

    // Text form: CRLF line ends, comma-separated fields, the rank by name, the date as month, day
    // and year, and each edit as its name and values.
    EXPECT_EQ(assetdb::mainDbText(db.items),
              "Version = 11\r\n"
              "Number of Assets = 1\r\n"
              "12345678-9abc-def0-0102-030405060708,/photos/lake.jpg,Trip,,BlueRibbon,January 05 2004, RotateCCW90 0 \r\n");
    // MainDbTextPath must point at maindb.txt in the same data folder, as the comparison reads
    // from there.
    ASSERT_TRUE(assetdb::saveMainDbText(assetdb::MainDbTextPath(), db.items));
    EXPECT_EQ(testsupport::readFileText(tree->dataFolder + "/maindb.txt"), assetdb::mainDbText(db.items));
}

// Covers all three kinds, several edits, a UTF-8 caption, an EXIF block, frame sizes and a date
// before the epoch.
TEST_F(MainDbFileTest, SaveLoadSaveGivesIdenticalBytesForEveryKind)
{
    AssetList items;
    auto picture = std::make_unique<CAssetImage>(root + "/Trip/OneStar/a.jpg");
    picture->guid = AssetGuid::create();
    picture->caption = "Caf\xC3\xA9";
    picture->exifBlock = {0xFF, 0xD8, 0xFF, 0xE1, 0, 4, 'E', 'x'};
    picture->AddEdit(std::make_unique<CXFormSRT>());
    picture->AddEdit(std::make_unique<CXFormRedEye>());
    picture->AddEdit(std::make_unique<CXFormZoomWindow>());
    items.push_back(std::move(picture));
    auto video = std::make_unique<CAssetVideo>("/videos/party.mpg");
    video->guid = AssetGuid::create();
    video->frameWidth = 640;
    video->frameHeight = 480;
    video->rank = kRankThrowAway;
    items.push_back(std::move(video));
    auto show = std::make_unique<CAssetSlideShow>(root + "/_Slideshow/trip.qvr");
    show->guid = AssetGuid::create();
    // One day before the epoch, so a negative 64-bit date must survive the round trip.
    show->date = -86400;
    items.push_back(std::move(show));

    ASSERT_TRUE(assetdb::saveMainDb(dbPath(), items));
    const auto first = fileBytes(dbPath());
    // A second save of the loaded items must equal the first file, so nothing changes on the way
    // through load.
    auto db = assetdb::loadMainDb(dbPath(), root);
    ASSERT_TRUE(db.loaded);
    ASSERT_EQ(db.items.size(), 3u);
    EXPECT_EQ(db.keptAside, "");
    EXPECT_EQ(static_cast<CAssetVideo&>(*db.items[1]).frameHeight, 480);
    EXPECT_EQ(db.items[0]->edits.size(), 3u);
    EXPECT_EQ(db.items[0]->exifSize(), 8);
    ASSERT_TRUE(assetdb::saveMainDb(dbPath(), db.items));
    EXPECT_EQ(fileBytes(dbPath()), first);

    // A database written after items were removed holds exactly the remaining records.
    db.items.erase(db.items.begin());
    ASSERT_TRUE(assetdb::saveMainDb(dbPath(), db.items));
    auto shorter = assetdb::loadMainDb(dbPath(), root);
    ASSERT_EQ(shorter.items.size(), 2u);
    // With the picture dropped the video comes first, kind 2, and the file shrinks by the
    // picture's record.
    EXPECT_EQ(shorter.items[0]->GetType(), 2);
    EXPECT_LT(fileBytes(dbPath()).size(), first.size());
}

TEST_F(MainDbFileTest, ManagedFileFollowsWhereTheFileLies)
{
    // ".." steps are resolved lexically. A path that leaves the root and re-enters it by name
    // counts as inside; the root itself, its parent, a sibling whose name only starts like the
    // root's, and relative or foreign paths do not.
    const struct {
        std::string path;
        bool managed;
    } kCases[] = {
        {root + "/Trip/OneStar/a.jpg", true},
        {root + "/_New/b.jpg", true},
        {root + "/../elsewhere/c.jpg", false},
        {root + "/./Trip/.hidden/..a/g.jpg", true},
        {root + "//Trip/h.jpg", true},
        {root + "/Trip/../../KVT/i.jpg", true},
        {root + "/Trip/../../KVT2/j.jpg", false},
        {root + "/Trip/..", false},
        {root + "/Trip/.", true},
        {root + "X/d.jpg", false},
        {root, false},
        {"/media/camera/e.jpg", false},
        {"relative/f.jpg", false},
    };
    for (const auto& c : kCases) {
        assetdb::AssetList one;
        one.push_back(std::make_unique<CAssetImage>(c.path));
        // Set to the opposite of the expected answer, so a pass shows loadMainDb decided it from
        // the path and did not carry this value over.
        one[0]->managedFile = !c.managed;
        ASSERT_TRUE(assetdb::saveMainDb(dbPath(), one));
        auto db = assetdb::loadMainDb(dbPath(), root);
        ASSERT_EQ(db.items.size(), 1u) << c.path;
        EXPECT_EQ(db.items[0]->managedFile, c.managed) << c.path;
    }
}

// Checks markManagedIn against std::filesystem's lexically_normal on a large generated set of
// paths.
TEST(ManagedFile, AgreesWithNormalisingEveryPath)
{
    // Every short tail of slashes, dots and a letter, placed at every offset of the sixteen
    // places the path scan looks at together, against the paths normalised one by one.
    const std::string root = "/home/someone/Pictures/KVT";
    // Tails grow breadth-first. Each round appends '/', '.' and 'a' to every tail of the previous
    // length, and begin and end mark that round. Lengths 0 to 6 give 1 + 3 + 9 + 27 + 81 + 243 +
    // 729 = 1093 tails.
    std::vector<std::string> tails{""};
    for (size_t begin = 0, length = 0; length < 6; ++length) {
        const size_t end = tails.size();
        for (size_t t = begin; t < end; ++t) {
            for (char c : {'/', '.', 'a'})
                tails.push_back(tails[t] + c);
        }
        begin = end;
    }
    const std::string normalRoot = std::filesystem::path(root).lexically_normal().string();
    int checked = 0;
    // Zero to fifteen 'x' bytes before each tail shift it across every alignment, 16 × 1093 =
    // 17488 paths in all.
    for (int shift = 0; shift < 16; ++shift) {
        for (const std::string& tail : tails) {
            const std::string file = root + "/" + std::string(size_t(shift), 'x') + tail;
            const std::string normal = std::filesystem::path(file).lexically_normal().string();
            // Inside means longer than the root plus a slash, starting with the root, with '/'
            // right after it. So "root/" normalises to exactly root size plus one and counts as
            // outside.
            const bool inside = normal.size() > normalRoot.size() + 1 &&
                                normal.compare(0, normalRoot.size(), normalRoot) == 0 && normal[normalRoot.size()] == '/';
            CAssetImage item(file);
            item.markManagedIn(root);
            ASSERT_EQ(item.managedFile, inside) << file;
            // Counted so the final check can show some generated paths really land inside.
            checked += inside ? 1 : 0;
        }
    }
    // The tails lead out of the root as well as inside it.
    EXPECT_GT(checked, 0);
}

TEST(MainDbReader, RecordFieldsAsStored)
{
    Bytes b;
    b.i32(11).i32(3);
    // Unknown kind 9 still uses up one of the three counted records.
    b.i32(9);  // an unknown kind: no item, nothing more consumed, still counted
    b.i32(3);
    // Kind 3 has no kind fields; the GUID, rank 2 and date 5 follow the kind directly.
    b.raw({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).i32(2).i64(5);
    // The 16-bit length 5 takes all five bytes, even though the path stops at the zero byte; the
    // next fields read correctly only if all five are consumed.
    b.u16(5).raw({'a', 'b', 0, 'c', 'd'});  // the text ends at its zero byte
    b.text("").text("cap");
    // The count of 3 is used up by id 6 (one int), Mirror 13 with value 100 (two ints) and 42 (one
    // int). Only the Mirror edit remains, and the EXIF count comes next.
    b.i32(3).i32(6).i32(13).i32(100).i32(42);  // id 6 names no edit; Mirror follows; then 42 is not an edit id
    // The source size reads as 10; the width of -5 and height of 40000 both read back as 0.
    b.i32(0).i32(10).i32(-5).i32(40000);       // no EXIF; sizes no picture can have read as unknown
    // Second record: kind 2, a video, whose two kind fields are the frame width and height.
    b.i32(2).i32(640).i32(480);
    b.raw({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).i32(1).i64(7).text("/v.mpg").text("").text("");
    // No edits, a 3-byte EXIF block, then source size 1 and edited size 640 by 480.
    b.i32(0).i32(3).raw({9, 8, 7}).i32(1).i32(640).i32(480);
    auto db = readBytes(b.bytes());
    ASSERT_TRUE(db.loaded);
    EXPECT_EQ(db.problem, "");
    ASSERT_EQ(db.items.size(), 2u);
    const CAssetBase& show = *db.items[0];
    EXPECT_EQ(show.GetType(), 3);
    EXPECT_EQ(show.path, "ab");
    EXPECT_EQ(show.topic, "");
    EXPECT_EQ(show.caption, "cap");
    ASSERT_EQ(show.edits.size(), 1u);
    EXPECT_EQ(show.edits[0]->GetType(), 13);
    EXPECT_EQ(show.sourceFileSize, 10);
    EXPECT_EQ(show.editedWidth, 0);
    EXPECT_EQ(show.editedHeight, 0);
    const auto& video = static_cast<const CAssetVideo&>(*db.items[1]);
    EXPECT_EQ(video.frameWidth, 640);
    EXPECT_EQ(video.exifBlock, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(video.editedHeight, 480);
}

TEST(MainDbReader, StopsAtTheEndOfTheDataWhateverTheCountsSay)
{
    const std::vector<uint8_t> golden = goldenDatabase().bytes();
    // Every cut of the golden file keeps no half record.
    for (size_t cut = 8; cut < golden.size(); ++cut) {
        auto db = readBytes({golden.begin(), golden.begin() + long(cut)});
        EXPECT_TRUE(db.loaded);
        EXPECT_TRUE(db.items.empty()) << cut;
        EXPECT_NE(db.problem, "") << cut;
    }
    Bytes huge;
    // A count of INT32_MAX before one truncated record must end at the data, not on the count.
    huge.i32(11).i32(INT32_MAX).i32(1).i32(0);
    EXPECT_TRUE(readBytes(huge.bytes()).items.empty());

    Bytes exif;
    exif.i32(11).i32(1).i32(3).raw({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).i32(0).i64(0);
    // An EXIF length of INT32_MAX with only three bytes behind it gives no item.
    exif.text("").text("").text("").i32(0).i32(INT32_MAX).raw({1, 2, 3});
    EXPECT_TRUE(readBytes(exif.bytes()).items.empty());
}

TEST(MainDbReader, AnotherVersionLoadsNothing)
{
    // Each version is written into the low two bytes of the little-endian version field; 1011
    // needs both. The rest of the golden image is unchanged.
    for (int version : {10, 12, 1011}) {
        std::vector<uint8_t> bytes = goldenDatabase().bytes();
        bytes[0] = uint8_t(version);
        bytes[1] = uint8_t(version >> 8);
        auto db = readBytes(bytes);
        EXPECT_FALSE(db.loaded) << version;
        EXPECT_TRUE(db.items.empty());
    }
    EXPECT_FALSE(readBytes({}).loaded);
}

TEST_F(MainDbFileTest, AnEditValueThatIsNoNumberCostsNoRecord)
{
    // Our own writer once stored such values: the file reads whole and is not put aside.
    std::vector<uint8_t> bytes = goldenDatabase().bytes();
    // Byte 4 is the low byte of the record count, so the header now claims two records.
    bytes[4] = 2;  // two records
    Bytes b;
    b.i32(1).i32(0x112233);
    b.raw({0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 9});
    b.i32(2).i64(1073304000);
    b.text("/photos/turned.jpg").text("Trip").text("");
    // One edit, id 8; the test checks it as CXFormRotate, with the NaN bit pattern as its angle
    // and 100 after it.
    b.i32(1).i32(8).i32(0x7FC00000).i32(100);  // Rotate by an angle that is not a number
    b.i32(0);
    b.i32(4096).i32(300).i32(400);
    const std::vector<uint8_t> second = b.bytes();
    bytes.insert(bytes.end(), second.begin(), second.end());
    ASSERT_TRUE(platform::saveFileAtomically(dbPath(), bytes));

    auto db = assetdb::loadMainDb(dbPath(), root);
    EXPECT_TRUE(db.loaded);
    EXPECT_EQ(db.problem, "");
    EXPECT_EQ(db.keptAside, "");
    ASSERT_EQ(db.items.size(), 2u);
    EXPECT_EQ(db.items[0]->path, kPath);
    ASSERT_EQ(db.items[1]->edits.size(), 1u);
    // The angle that is no number reads back as 0, and the record is kept.
    EXPECT_EQ(static_cast<const CXFormRotate&>(*db.items[1]->edits[0]).angle, 0.0f);
}

TEST_F(MainDbFileTest, DamagedDatabaseIsKeptAsideBeforeAnythingWritesOverIt)
{
    const std::vector<uint8_t> golden = goldenDatabase().bytes();
    // A thousand good records behind a count whose top bit is set, or behind the right count
    // with bytes after them: damage, never an empty or a whole collection.
    AssetList thousand;
    for (int i = 0; i < 1000; ++i)
        thousand.push_back(std::make_unique<CAssetImage>("/photos/p" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(assetdb::saveMainDb(dbPath(), thousand));
    const std::vector<uint8_t> good = fileBytes(dbPath());
    std::vector<uint8_t> topBit = good;
    // Byte 7 is the top byte of the little-endian count; setting its high bit makes the count
    // negative.
    topBit[7] |= 0x80;
    std::vector<uint8_t> leftover = good;
    leftover.insert(leftover.end(), {1, 0, 0, 0});
    // Version 11, count 0, and one stray byte after the header.
    std::vector<uint8_t> noneButBytes = {11, 0, 0, 0, 0, 0, 0, 0, 0x20};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loaded;
        size_t items;
    } kCases[] = {
        {"cut short", {golden.begin(), golden.end() - 3}, true, 0},
        {"other version", {12, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"empty", {}, false, 0},
        {"a negative count before a thousand records", topBit, true, 0},
        {"a byte past the thousandth record", leftover, true, 1000},
        {"a byte behind a count of none", noneButBytes, true, 0},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(platform::saveFileAtomically(dbPath(), c.bytes)) << c.name;
        platform::ByteReader in(c.bytes);
        // Each case also yields a problem from readMainDb over the same bytes in memory.
        EXPECT_NE(assetdb::readMainDb(in, root).problem, "") << c.name;
        auto db = assetdb::loadMainDb(dbPath(), root);
        EXPECT_EQ(db.loaded, c.loaded) << c.name;
        EXPECT_EQ(db.items.size(), c.items) << c.name;
        EXPECT_NE(db.problem, "") << c.name;
        // loadMainDb moves the damaged file aside: the database path no longer exists and the kept
        // file holds the exact bytes.
        ASSERT_NE(db.keptAside, "") << c.name;
        EXPECT_FALSE(platform::pathExists(dbPath())) << c.name;
        EXPECT_EQ(fileBytes(db.keptAside), c.bytes) << c.name;
        // A later save writes a new database and leaves the kept-aside copy unchanged.
        ASSERT_TRUE(assetdb::saveMainDb(dbPath(), db.items));
        EXPECT_EQ(fileBytes(db.keptAside), c.bytes) << c.name;
    }
    // No file at all is an empty collection, not damage; a folder in its place is left alone.
    std::remove(dbPath().c_str());
    // A folder where the database should be gives a problem, but nothing is moved.
    ASSERT_TRUE(std::filesystem::create_directory(dbPath()));
    auto folder = assetdb::loadMainDb(dbPath(), root);
    EXPECT_FALSE(folder.loaded);
    EXPECT_NE(folder.problem, "");
    EXPECT_EQ(folder.keptAside, "");
    EXPECT_TRUE(platform::isDirectory(dbPath()));
    std::filesystem::remove(dbPath());
    // A missing file is an empty collection: not loaded, yet no problem.
    auto none = assetdb::loadMainDb(dbPath(), root);
    EXPECT_FALSE(none.loaded);
    EXPECT_EQ(none.problem, "");
    EXPECT_EQ(none.keptAside, "");
}

TEST_F(MainDbFileTest, SaveReportsFailureAndLeavesTheOldFile)
{
    AssetList items;
    items.push_back(std::make_unique<CAssetImage>("/a.jpg"));
    // A save into a folder that doesn't exist fails and leaves no file behind.
    EXPECT_FALSE(assetdb::saveMainDb(root + "/missing-folder/maindb.kvd", items));
    EXPECT_FALSE(platform::pathExists(root + "/missing-folder/maindb.kvd"));
    EXPECT_FALSE(assetdb::saveMainDbText(root + "/missing-folder/maindb.txt", items));
}

TEST(AssetRecordText, LongTextsAreCappedOnACharacterBoundary)
{
    std::string caption;
    // The loop stops at 23334 characters, 70002 bytes, well past the 65535-byte cap.
    while (caption.size() < 70000)
        caption += "\xE2\x82\xAC";  // three bytes each: 65535 would cut one in half
    CAssetSlideShow item;
    item.caption = caption;
    platform::MemorySink sink;
    platform::ByteWriter out(sink);
    ASSERT_TRUE(item.WriteRecord(out));
    platform::ByteReader in(sink.bytes());
    CAssetSlideShow loaded;
    ASSERT_TRUE(loaded.ReadRecord(in));
    // The expected length is the largest multiple of three not above 65535, so only whole
    // characters are kept.
    EXPECT_EQ(loaded.caption.size(), 65535u - 65535u % 3);
    EXPECT_EQ(loaded.caption, caption.substr(0, loaded.caption.size()));
}

TEST(AssetRecordText, RecordWithoutEditsWritesCountZero)
{
    CAssetImage item("/a.jpg");
    item.AddEdit(std::make_unique<CXFormMirror>());
    platform::MemorySink with;
    platform::ByteWriter w1(with);
    item.WriteRecord(w1);
    platform::MemorySink without;
    platform::ByteWriter w2(without);
    item.WriteRecordNoEdits(w2);
    // The one Mirror edit costs 8 bytes, its id and one value, so the edit count of zero is still
    // written.
    EXPECT_EQ(with.bytes().size(), without.bytes().size() + 8);
    platform::ByteReader in(without.bytes());
    CAssetImage loaded;
    ASSERT_TRUE(loaded.ReadRecord(in));
    EXPECT_TRUE(loaded.edits.empty());
    EXPECT_EQ(loaded.path, "/a.jpg");
}

TEST(AssetDumpLine, FieldsAsPeopleReadThem)
{
    const struct {
        const char* name;
        int rank;
        int64_t date;
        const char* line;
    } kCases[] = {
        {"unranked", 0, 0, "00001234-0000-000a-0000-000000000000,/p.jpg,T,C,Unprocesseed,January 01 1970,"},
        {"unknown rank", 7, 86400 * 40, "00001234-0000-000a-0000-000000000000,/p.jpg,T,C,,February 10 1970,"},
        {"throw away", 6, 1073304000, "00001234-0000-000a-0000-000000000000,/p.jpg,T,C,ThrowAway,January 05 2004,"},
        {"no such date", 1, INT64_MAX, "00001234-0000-000a-0000-000000000000,/p.jpg,T,C,OneStar,,"},
    };
    for (const auto& c : kCases) {
        CAssetVideo item("/p.jpg");
        // The expected text shows the second word's low half before its high half.
        item.SetGuid(0x1234, 0x000a0000, 0, 0);
        item.topic = "T";
        item.caption = "C";
        item.rank = c.rank;
        item.date = c.date;
        std::string line;
        item.Dump(line);
        EXPECT_EQ(line, c.line) << c.name;
    }
}

TEST(AssetDumpLine, EditsFollowWithTheirNames)
{
    CAssetImage item("/p.jpg");
    item.AddEdit(std::make_unique<CXFormSRT>());
    item.AddEdit(std::make_unique<CXFormSepia>());
    auto brightness = std::make_unique<CXFormBrightness>();
    brightness->delta = -40;
    item.AddEdit(std::move(brightness));
    std::string line;
    item.Dump(line);
    // Each edit follows the date field, written as its name and its values with spaces around
    // them.
    EXPECT_EQ(line.substr(line.find("1970,") + 5), " SRT1.000000 0.000000 0.000000 0.000000 100  0  Brightness-40 100 ");
}

namespace {

// Records by the thousand, of every kind, with EXIF blocks larger than the loader reads from
// the file at a time (the last record among them), so that records run across its reads.
AssetList assortedItems(const std::string& root)
{
    AssetList items;
    for (int i = 0; i < 3000; ++i) {
        std::unique_ptr<CAssetBase> item;
        // i % 7 == 3 gives a video and i % 11 == 5 a slideshow unless already a video; all other
        // records are pictures.
        if (i % 7 == 3) {
            auto video = std::make_unique<CAssetVideo>();
            video->frameWidth = 640 + i;
            video->frameHeight = 480;
            item = std::move(video);
        } else if (i % 11 == 5) {
            item = std::make_unique<CAssetSlideShow>();
        } else {
            auto picture = std::make_unique<CAssetImage>();
            picture->averageColour = 0x010203 * (i % 80);
            item = std::move(picture);
        }
        item->guid = AssetGuid::fromWords(uint32_t(i), 7, 8, 9);
        // Every thirteenth path lies outside the root, so its loaded managedFile must be false.
        item->path = (i % 13 == 0 ? "/media/card/" : root + "/Trip/OneStar/") + std::to_string(i) + ".jpg";
        item->topic = "Topic " + std::to_string(i % 40);
        if (i % 5 == 0)
            item->caption = "A caption long enough to leave the string's own room " + std::to_string(i);
        item->rank = i % 7;
        item->date = 1073304000 + i;
        if (i % 10 == 0)
            item->AddEdit(std::make_unique<CXFormMirror>());
        // Records 100, 1500 and 2999 carry large EXIF blocks and every fiftieth a small one; the
        // cut and damage cases below aim at these three.
        const size_t exif = i == 100 ? 70000 : i == 1500 ? 300000 : i == 2999 ? 600000 : i % 50 == 0 ? 5000 : 0;
        item->exifBlock.resize(exif);
        for (size_t k = 0; k < exif; ++k)
            item->exifBlock[k] = uint8_t(k * 31 + size_t(i));
        item->sourceFileSize = 1000 + i;
        item->editedWidth = 300;
        item->editedHeight = 200;
        items.push_back(std::move(item));
    }
    return items;
}

// Every item's entry as the database stores it, one after the other.
std::vector<uint8_t> entryBytes(const AssetList& items)
{
    // Concatenated Save output, used to compare item lists byte for byte.
    platform::MemorySink sink;
    platform::ByteWriter out(sink);
    for (const auto& item : items)
        item->Save(out);
    return sink.take();
}

}  // namespace

TEST_F(MainDbFileTest, LoadingTheFileGivesWhatReadingItsBytesGives)
{
    const AssetList made = assortedItems(root);
    ASSERT_TRUE(assetdb::saveMainDb(dbPath(), made));
    const std::vector<uint8_t> bytes = fileBytes(dbPath());

    // Where each entry starts in the file, to cut and damage it there.
    std::vector<size_t> starts{8};
    // Starting from the 8-byte header, each record's Save size is added. The final total must
    // equal the file size, so the file is exactly the header plus these records.
    for (const auto& item : made) {
        platform::MemorySink sink;
        platform::ByteWriter out(sink);
        item->Save(out);
        starts.push_back(starts.back() + sink.bytes().size());
    }
    ASSERT_EQ(starts.back(), bytes.size());

    auto whole = assetdb::loadMainDb(dbPath(), root);
    ASSERT_TRUE(whole.loaded);
    EXPECT_EQ(whole.problem, "");
    ASSERT_EQ(whole.items.size(), made.size());
    EXPECT_EQ(entryBytes(whole.items), entryBytes(made));
    for (size_t i = 0; i < made.size(); ++i)
        ASSERT_EQ(whole.items[i]->managedFile, i % 13 != 0) << i;

    // Files cut inside or beside the large records, damaged far from their end, or holding
    // entries of a kind no item has, load as their bytes read from memory do: the same
    // complete entries and the same problem.
    enum Change { kCut, kDamage, kUnknownKind };
    const struct {
        const char* name;
        size_t at;
        Change change;
    } kCases[] = {
        {"cut in the first entry", starts[0] + 10, kCut},
        {"cut before a large record", starts[100], kCut},
        {"cut inside a large record", starts[100] + 40000, kCut},
        {"cut after a large record", starts[101], kCut},
        {"cut inside the largest record", starts[1500] + 250000, kCut},
        {"cut inside the last record", starts[2999] + 500000, kCut},
        {"cut one byte short", bytes.size() - 1, kCut},
        {"damaged early", starts[40], kDamage},
        {"damaged before a large record", starts[1500], kDamage},
        {"damaged near the end", starts[2998], kDamage},
        {"unknown kinds early and late", starts[7], kUnknownKind},
    };
    for (const auto& c : kCases) {
        std::vector<uint8_t> changed = bytes;
        if (c.change == kDamage) {
            // An edit count no item may carry. It follows the type, kind fields, GUID, rank,
            // date and three texts.
            platform::ByteReader entry(std::span<const uint8_t>(changed).subspan(c.at));
            // Skips the kind fields (4 bytes for a picture, 8 for a video, none for a slideshow),
            // then GUID 16, rank 4 and date 8, then three texts, to reach the edit count.
            const int32_t type = entry.i32();
            entry.skip(type == 1 ? 4 : type == 2 ? 8 : 0);
            entry.skip(16 + 4 + 8);
            for (int t = 0; t < 3; ++t)
                entry.text();
            ASSERT_TRUE(entry.ok()) << c.name;
            // Offset 3 is the top byte of the little-endian edit count; 0x7F there makes it huge
            // but positive.
            changed[c.at + entry.position() + 3] = 0x7F;
        } else if (c.change == kUnknownKind) {
            // Each stands for an entry of its own that makes no item.
            const std::vector<uint8_t> unknown{9, 0, 0, 0};
            // The later offset is inserted first so that c.at, which is earlier, still points at
            // an entry start.
            changed.insert(changed.begin() + long(starts[2500]), unknown.begin(), unknown.end());
            changed.insert(changed.begin() + long(c.at), unknown.begin(), unknown.end());
            // 3000 is 0x0BB8, so adding 2 to its low byte raises the count to 3002 without a
            // carry.
            changed[4] += 2;
        } else {
            changed.resize(c.at);
        }
        ASSERT_TRUE(platform::saveFileAtomically(dbPath(), changed)) << c.name;
        auto fromFile = assetdb::loadMainDb(dbPath(), root);
        platform::ByteReader in(changed);
        auto fromMemory = assetdb::readMainDb(in, root);
        EXPECT_TRUE(fromFile.loaded) << c.name;
        // Only the unknown-kind case reads with no problem, and only it is not set aside.
        EXPECT_EQ(fromFile.problem == "", c.change == kUnknownKind) << c.name;
        EXPECT_EQ(fromFile.problem, fromMemory.problem) << c.name;
        EXPECT_EQ(fromFile.keptAside == "", c.change == kUnknownKind) << c.name;
        ASSERT_EQ(fromFile.items.size(), fromMemory.items.size()) << c.name;
        EXPECT_EQ(entryBytes(fromFile.items), entryBytes(fromMemory.items)) << c.name;
        if (c.change == kUnknownKind)
            EXPECT_EQ(entryBytes(fromFile.items), entryBytes(made)) << c.name;
        // Deletes the kept-aside copy so each case starts without leftovers.
        std::remove(fromFile.keptAside.c_str());
    }
}
