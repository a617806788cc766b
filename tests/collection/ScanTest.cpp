/*
 * Tests the collection scan of CDirTree against a temporary collection root and the main database
 * g_mainDB, both set up by the DbTest fixture. ScanTest builds files with make, all stamped with
 * one known time, adds records with store, and runs RunCollectionUpdate through runUpdate. A
 * RecordingProgress can be attached to log every report and to set the request's state to
 * cancelled. Results are checked through records(), which reduces the database to sorted (relative
 * path, type, topic, rank) tuples so whole databases compare in one assertion. SetUp empties
 * "_New" first, so that what a first run leaves there never enters a scan under test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetSlideShow.h"
#include "collection/ScanProgress.h"
#include "CameraFixtures.h"
#include "DbFixtures.h"
#include "imaging/formats/JpegCodec.h"
#include "platform/ByteStream.h"
#include "platform/Memory.h"
#include "tests/imaging/ImageFixtures.h"

using dbtests::picture;
using namespace std::string_literals;

namespace {

// Given to every file by make as both access and modification time, so an imported item's date can
// be checked against it exactly.
constexpr int64_t kFileTime = 1000000000;  // 2001-09-09

// A photograph-like JPEG whose colours follow the seed.
void writeJpeg(const std::string& path, int width, int height, int seed)
{
    // Each channel is 40 plus a value taken modulo 180, so it stays in 40..219. The seed shifts
    // the red and green gradients and sets a flat blue, so each seed gives different bytes. For
    // example, seed 1 gives blue 40 + 7 = 47.
    Img32 img = testsupport::makeImage(width, height, [seed](int x, int r) {
        return uint32_t(40 + (x * 3 + seed * 17) % 180) << 16 | uint32_t(40 + (r * 5 + seed * 29) % 180) << 8 |
               uint32_t(40 + seed * 7 % 180);
    });
    // The pixels are freed as soon as the encoder has run, before the assertion. ASSERT_TRUE
    // returns from this void function on failure, so no file is written then.
    auto bytes = imaging::encodeJpeg(img.pixels(), width, height);
    img.Free();
    ASSERT_TRUE(bytes);
    testsupport::writeFile(path, std::string(bytes->begin(), bytes->end()));
}

// Records every report in order and may cancel at a chosen one.
class RecordingProgress final : public ScanProgress {
public:
    // The report is stored before the cancel check, so the report that cancels is always the last
    // 'p' entry; the cancel tests compare against that tail.
    void onProgress(int value, int phase) override
    {
        reports.emplace_back('p', value, phase);
        cancelIfAt(value, phase);
    }
    // A phase change goes into the same list with 0 as its third field, so one vector keeps the
    // true order of phases and progress values.
    void onPhase(int state) override { reports.emplace_back('s', state, 0); }
    // Counts idle calls. With cancelOnIdle set, the first idle call cancels, which is how a test
    // stops a scan while pictures render.
    void onIdle() override
    {
        ++idles;
        if (state && cancelOnIdle)
            *state = kScanCancelled;
    }

    // Does nothing until runUpdate binds state. The default target {-1, -1} matches no real
    // report, so without a chosen target nothing is cancelled.
    void cancelIfAt(int value, int phase)
    {
        if (state && cancelAt == std::make_pair(value, phase))
            *state = kScanCancelled;
    }

    // Tuples of kind ('p' progress or 's' phase), value and phase, in arrival order.
    std::vector<std::tuple<char, int, int>> reports;
    // Points at the running request's state. It is null when the object is not attached to a scan.
    int* state = nullptr;
    std::pair<int, int> cancelAt{-1, -1};
    bool cancelOnIdle = false;
    int idles = 0;
};

using Reports = std::vector<std::tuple<char, int, int>>;

// What a database record says about its item, for comparing whole databases.
struct Record {
    // Relative to the root when the item lies under it; otherwise the full path as stored.
    std::string path;  // under the root
    int type;
    std::string topic;
    int rank;
    // Ordering uses only the path, which is enough for records() to sort. Equality compares every
    // field, so a wrong type, topic or rank still fails a comparison.
    friend bool operator<(const Record& a, const Record& b) { return a.path < b.path; }
    friend bool operator==(const Record&, const Record&) = default;
};

// Lets gtest print a readable Record when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Record& r)
{
    return out << "{" << r.path << ", type " << r.type << ", '" << r.topic << "', rank " << r.rank << "}";
}

class ScanTest : public dbtests::DbTest {
protected:
    // The base SetUp must run first, because it provides root, tree and the database used here.
    void SetUp() override
    {
        DbTest::SetUp();
        // A first run leaves the sample pictures waiting in "_New".
        tree->DeleteFolderTree(root + "/_New/", false);
    }

    // A file under the root: "pic" a small picture, "empty" no bytes, any other text as it is.
    // A name ending in '/' is a folder. Every file gets the same known time.
    void make(const std::string& relative, const std::string& content = "pic")
    {
        // A trailing '/' means a folder: it is only created, and gets no time stamp.
        const std::string path = root + "/" + relative;
        if (relative.back() == '/') {
            std::filesystem::create_directories(path);
            return;
        }
        // "pic" writes a real 4x4 picture through the fixture, so image detection succeeds on its
        // content.
        if (content == "pic")
            dbtests::writePicture(path, 4, 4, 0x336699);
        else
            testsupport::writeFile(path, content == "empty" ? std::string() : content);
        // Both timestamps are set. A failure stops the test, because date checks depend on this
        // time.
        const timeval times[2] = {{kFileTime, 0}, {kFileTime, 0}};
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }

    // A stored picture record pointing at a path under the root.
    void store(const std::string& relative, const std::string& topic = "Old", int rank = kRankTwoStars)
    {
        // The static counter keeps ids unique across every call in the test program; the first id
        // given is 101.
        static uint32_t next = 100;
        g_mainDB->Add(picture(++next, topic, rank, 0, 0, root + "/" + relative));
    }

    bool exists(const std::string& relative) const { return platform::pathExists(root + "/" + relative); }

    // A null g_mainDB gives an empty list instead of a crash. Sorting makes the result independent
    // of database order.
    std::vector<Record> records() const
    {
        std::vector<Record> out;
        for (int i = 0; g_mainDB && i < g_mainDB->GetCount(); ++i) {
            const CAssetBase* item = g_mainDB->GetAt(i);
            std::string path = item->path;
            // rfind with start 0 is a starts-with test: only paths under "root/" lose that prefix.
            if (path.rfind(root + "/", 0) == 0)
                path = path.substr(root.size() + 1);
            out.push_back({path, item->GetType(), item->topic, item->rank});
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Binding progress->state to request.state lets the progress callbacks cancel this very scan.
    // The returned state is the scan's final one, kScanDone or kScanCancelled.
    int runUpdate(bool import, RecordingProgress* progress = nullptr)
    {
        ScanRequest request;
        request.window = progress;
        request.import = import;
        if (progress)
            progress->state = &request.state;
        tree->RunCollectionUpdate(request);
        return request.state;
    }
};

}  // namespace

// Table-driven: each case starts from an empty root and a new database, runs one import, then
// checks the whole database and which paths exist or are gone.
TEST_F(ScanTest, ImportScenariosOverATemporaryCollection)
{
    struct File {
        const char* path;
        std::string content;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        // Paths given to store before the scan. They come back with topic "Old" and two stars,
        // which marks them apart from imported items.
        std::vector<const char*> stored;  // records made before the scan
        std::vector<Record> expected;     // the whole database afterwards
        std::vector<const char*> present;
        std::vector<const char*> gone;
    };
    const int image = CAssetBase::kTypeImage;
    // Two of the cases, traced. A root-level beach.jpg goes into "_New"; because "_New/beach.jpg"
    // already exists, it becomes "beach_2.jpg", and nothing waiting in "_New" becomes a record. A
    // loose "Trip/a.jpg" moves under "Trip/Unranked" and is imported with topic "Trip" and no
    // rank. When "Trip/unranked/a.jpg" already exists, the loose one becomes "a_2.jpg" in that
    // existing lower-case folder, and no "Unranked" folder is created.
    const std::vector<Case> cases = {
        {"a picture in the root waits in _New under a free name",
         {{"beach.jpg", "pic"}, {"_New/beach.jpg", "pic"}}, {}, {},
         {"_New/beach.jpg", "_New/beach_2.jpg"}, {"beach.jpg"}},
        {"a loose picture is filed as unranked and imported",
         {{"Trip/a.jpg", "pic"}}, {}, {{"Trip/Unranked/a.jpg", image, "Trip", kRankUnranked}},
         {"Trip/Unranked/a.jpg"}, {"Trip/a.jpg"}},
        {"a loose picture never replaces one in Unranked",
         {{"Trip/a.jpg", "pic"}, {"Trip/unranked/a.jpg", "pic"}}, {},
         {{"Trip/unranked/a.jpg", image, "Trip", kRankUnranked},
          {"Trip/unranked/a_2.jpg", image, "Trip", kRankUnranked}},
         {}, {"Trip/Unranked"}},
        {"a picture in BlueRibbon gets rank 4",
         {{"Trip/BlueRibbon/b.jpg", "pic"}}, {}, {{"Trip/BlueRibbon/b.jpg", image, "Trip", kRankBlueRibbon}}, {}, {}},
        {"a stored picture is not imported again",
         {{"Trip/BlueRibbon/b.jpg", "pic"}}, {"Trip/BlueRibbon/b.jpg"},
         {{"Trip/BlueRibbon/b.jpg", image, "Old", kRankTwoStars}}, {}, {}},
        {"a show file in _Slideshow becomes a show item",
         {{"_Slideshow/s.qvr", "not really a show"}}, {},
         {{"_Slideshow/s.qvr", CAssetBase::kTypeSlideShow, "", kRankUnranked}}, {}, {}},
        {"a zero-byte picture is dropped and stays on disk",
         {{"Trip/Unranked/z.jpg", "empty"}}, {}, {}, {"Trip/Unranked/z.jpg"}, {}},
        {"a deleted file's item is purged",
         {{"Trip/Unranked/kept.jpg", "pic"}}, {"Trip/Unranked/kept.jpg", "Trip/Unranked/gone.jpg"},
         {{"Trip/Unranked/kept.jpg", image, "Old", kRankTwoStars}}, {}, {}},
        {"names that differ in case are two items",
         {{"a/OneStar/X.jpg", "pic"}, {"a/OneStar/x.jpg", "pic"}}, {},
         {{"a/OneStar/X.jpg", image, "a", kRankOneStar}, {"a/OneStar/x.jpg", image, "a", kRankOneStar}}, {}, {}},
        {"stored names that differ in case are both kept",
         {{"a/OneStar/X.jpg", "pic"}, {"a/OneStar/x.jpg", "pic"}}, {"a/OneStar/X.jpg", "a/OneStar/x.jpg"},
         {{"a/OneStar/X.jpg", image, "Old", kRankTwoStars}, {"a/OneStar/x.jpg", image, "Old", kRankTwoStars}}, {}, {}},
        {"a repeated record of one path is dropped",
         {{"a/OneStar/x.jpg", "pic"}}, {"a/OneStar/x.jpg", "a/OneStar/x.jpg"},
         {{"a/OneStar/x.jpg", image, "Old", kRankTwoStars}}, {}, {}},
        {"other files and the user's own folders stay where they are",
         {{"Trip/notes.txt", "text"}, {"Trip/Thumbs.db", "x"}, {"Trip/Misc/c.jpg", "pic"}, {"Trip/.hidden.jpg", "pic"}},
         {}, {}, {"Trip/notes.txt", "Trip/Thumbs.db", "Trip/Misc/c.jpg", "Trip/.hidden.jpg"}, {"Trip/Unranked"}},
        {"RIFF films and sounds are items, other RIFF files are not",
         {{"Trip/OneStar/sound.wav", "RIFF\x10\0\0\0WAVEfmt "s}, {"Trip/OneStar/clip", "RIFF\x10\0\0\0AVI LIST"s},
          {"Trip/OneStar/cursor.ani", "RIFF\x10\0\0\0ACONanih"s}}, {},
         {{"Trip/OneStar/clip", CAssetBase::kTypeVideo, "Trip", kRankOneStar},
          {"Trip/OneStar/sound.wav", CAssetBase::kTypeVideo, "Trip", kRankOneStar}}, {"Trip/OneStar/cursor.ani"}, {}},
        {"a loose PNG is filed as unranked and imported, as CHOOSE would file it",
         {{"Trip/p.png", "pic"}, {"Trip/TwoStars/q.PNG", "pic"}}, {},
         {{"Trip/TwoStars/q.PNG", image, "Trip", kRankTwoStars}, {"Trip/Unranked/p.png", image, "Trip", kRankUnranked}},
         {"Trip/Unranked/p.png"}, {"Trip/p.png"}},
        {"a picture in ThrowAway goes to _Delete, not away",
         {{"Trip/ThrowAway/t.jpg", "pic"}}, {}, {}, {"_Delete/t.jpg"}, {"Trip/ThrowAway/t.jpg"}},
        {"topic and rank folders left empty are removed",
         {{"Empty/Unranked/", ""}, {"Trip/OneStar/", ""}, {"Trip/TwoStars/k.jpg", "pic"}},
         {}, {{"Trip/TwoStars/k.jpg", image, "Trip", kRankTwoStars}}, {"Trip/TwoStars"}, {"Empty", "Trip/OneStar"}},
    };

    // Each case removes the whole root and replaces the database, so no files or records carry
    // over. The four special folders are recreated because the scan expects them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::removeTree(root);
        delete g_mainDB;
        g_mainDB = new CMainAssetDB;
        for (const char* special : {"_New", "_Delete", "_Slideshow", "_Data"})
            make(std::string(special) + "/");
        for (const File& f : c.files)
            make(f.path, f.content);
        for (const char* s : c.stored)
            store(s);

        EXPECT_EQ(runUpdate(true), kScanDone);
        EXPECT_EQ(records(), c.expected);
        for (const char* p : c.present)
            EXPECT_TRUE(exists(p)) << p;
        for (const char* p : c.gone)
            EXPECT_FALSE(exists(p)) << p;

        // Imported items carry their file's time and an identity of their own.
        std::set<std::string> guids;
        for (int i = 0; i < g_mainDB->GetCount(); ++i) {
            const CAssetBase* item = g_mainDB->GetAt(i);
            if (item->topic == "Old")
                continue;
            EXPECT_EQ(item->date, kFileTime) << item->path;
            EXPECT_FALSE(item->guid.isNull());
            EXPECT_TRUE(guids.insert(item->guid.toText()).second);
        }

        // A second scan finds nothing new.
        const std::vector<Record> once = records();
        // A second import over the result must leave the records unchanged, which shows that
        // filing and importing settle after one pass.
        EXPECT_EQ(runUpdate(true), kScanDone);
        EXPECT_EQ(records(), once);
    }
}

TEST_F(ScanTest, AnImportedPictureIsDatedWhenItWasTakenAndAStoredOneKeepsItsDate)
{
    // Copied off the card without their times: every file says 2001, the camera said 2021.
    for (const char* name : {"Trip/Unranked/new.jpg", "Trip/Unranked/stored.jpg"}) {
        // Both files carry a camera time block, but their file times are then set to kFileTime.
        // The new item must take its date from the block, not from the file.
        cameratests::writeCameraJpeg(root + "/" + name, 1, cameratests::takenBlock("2021:07:14 15:30:05"));
        const timeval times[2] = {{kFileTime, 0}, {kFileTime, 0}};
        ASSERT_EQ(::utimes((root + "/" + name).c_str(), times), 0);
    }
    store("Trip/Unranked/stored.jpg");
    // GetAt(0) is the one stored record at this point. Its date is set to a value no file carries,
    // so keeping it shows the scan did not re-date a stored record.
    g_mainDB->GetAt(0)->date = 42;

    EXPECT_EQ(runUpdate(true), kScanDone);
    ASSERT_EQ(g_mainDB->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CAssetBase* item = g_mainDB->GetAt(i);
        // Topic "Old" identifies the stored record; the other item was created by the import.
        EXPECT_EQ(item->date, item->topic == "Old" ? 42 : 1626276605) << item->path;
    }
}

// The three counted files are notes.txt, song.mp3 and readme.txt. stray.txt moves to "_New",
// Thumbs.db is skipped, and "Misc" is not entered.
TEST_F(ScanTest, TheImportCountsTheFilesItLeavesWhereTheyAre)
{
    make("Trip/notes.txt", "text");              // loose in a topic folder
    make("Trip/OneStar/song.mp3", "ID3 music");  // in a rank folder
    make("Trip/OneStar/a.jpg");
    make("_Slideshow/readme.txt", "text");
    make("stray.txt", "text");       // waits in _New: not left out
    make("Trip/Thumbs.db", "x");     // never counted
    make("Trip/Misc/c.txt", "text"); // the user's own folder: not looked into

    EXPECT_EQ(runUpdate(true), kScanDone);
    EXPECT_EQ(tree->leftOutFiles, 3);
    EXPECT_TRUE(exists("Trip/notes.txt") && exists("Trip/OneStar/song.mp3") && exists("_Slideshow/readme.txt"));
    EXPECT_EQ(runUpdate(true), kScanDone);
    // leftOutFiles must be reset at each import; otherwise the second run would report 6.
    EXPECT_EQ(tree->leftOutFiles, 3) << "each import counts afresh";
}

TEST_F(ScanTest, VerifyWithoutImportPurgesMissingItemsAndSavesTheDatabase)
{
    make("Trip/Unranked/kept.jpg");
    store("Trip/Unranked/kept.jpg");
    store("Trip/Unranked/gone.jpg");
    store("Trip/Unranked/also gone.jpg");

    // A verify without purge returns the number of missing files and lists them in missingFiles in
    // database order, but keeps every record.
    EXPECT_EQ(tree->VerifyDatabaseFiles(false), 2);
    EXPECT_EQ(g_mainDB->GetCount(), 3) << "no purge asked";
    EXPECT_EQ(tree->missingFiles,
              (std::vector<std::string>{root + "/Trip/Unranked/gone.jpg", root + "/Trip/Unranked/also gone.jpg"}));

    // An update without import purges the two missing records and saves. Loading a fresh
    // CMainAssetDB from disk shows the purge was written, not only held in memory.
    EXPECT_EQ(runUpdate(false), kScanDone);
    EXPECT_EQ(records(), (std::vector<Record>{{"Trip/Unranked/kept.jpg", 1, "Old", kRankTwoStars}}));
    CMainAssetDB saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetCount(), 1);
}

// The cases set the guard against a lost drive. Records are kept when the root itself is missing,
// or when at least half of a collection of ten or more are missing together with their topic
// folder. Records are purged when their folder is still there, when fewer than half are missing,
// or when the collection has fewer than ten items.
TEST_F(ScanTest, AGoneDriveDoesNotEmptyTheCollectionButFilesDeletedByHandGo)
{
    enum Where { InTopicFolderThatIsThere, InTopicFolderThatIsGone, UnderAGoneRoot };
    struct Case {
        const char* name;
        int items;
        int missing;
        Where where;
        bool import;
        int left;
    };
    const Case cases[] = {
        {"half of ten gone with their topic folder: kept", 10, 5, InTopicFolderThatIsGone, false, 10},
        {"all gone with their topic folder, on import: kept", 12, 12, InTopicFolderThatIsGone, true, 12},
        {"the root gone, however small the collection: kept", 3, 3, UnderAGoneRoot, false, 3},
        {"half of ten deleted by hand beside the rest: purged", 10, 5, InTopicFolderThatIsThere, false, 5},
        {"fewer than half gone with their topic folder: purged", 10, 4, InTopicFolderThatIsGone, false, 6},
        {"a small collection is purged", 9, 9, InTopicFolderThatIsGone, false, 0},
    };
    const std::string realRoot = root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::removeTree(realRoot + "/Trip");
        platform::removeTree(realRoot + "/Gone");
        g_mainDB->Clear();
        // For UnderAGoneRoot the scan root points at a folder that does not exist. Those records
        // are added directly with that root, because store always uses the real one.
        tree->assetRoot = c.where == UnderAGoneRoot ? realRoot + "/unplugged" : realRoot;
        for (int i = 0; i < c.items; ++i) {
            const bool missing = i < c.missing;
            const std::string topic = missing && c.where == InTopicFolderThatIsGone ? "Gone" : "Trip";
            const std::string path = topic + "/Unranked/p" + std::to_string(i) + ".jpg";
            if (!missing)
                make(path);
            if (c.where == UnderAGoneRoot)
                g_mainDB->Add(picture(uint32_t(500 + i), "Old", kRankTwoStars, 0, 0, tree->assetRoot + "/" + path));
            else
                store(path);
        }
        // Makes sure "Trip/Unranked" exists, so in this case the missing files sit beside present
        // ones in a folder that is there.
        if (c.where == InTopicFolderThatIsThere)
            make("Trip/Unranked/");
        // The message names the missing and total counts, e.g. "5 of 10". Counting it before and
        // after the run isolates this run's log output.
        const std::string line = "Collection check: " + std::to_string(c.missing) + " of " +
                                 std::to_string(c.items) +
                                 " files not found; their items are kept (is the collection's drive there?).";
        const int before = countInLog(line);
        EXPECT_EQ(runUpdate(c.import), kScanDone);
        EXPECT_EQ(g_mainDB->GetCount(), c.left);
        EXPECT_EQ(int(tree->missingFiles.size()), c.missing);
        // The kept-items message is logged exactly once when the records survive, and never when
        // they are purged.
        EXPECT_EQ(countInLog(line) - before, c.left == c.items ? 1 : 0);
    }
    // Restores the real root so later steps in this test use the real collection again.
    tree->assetRoot = realRoot;
}

TEST_F(ScanTest, ProgressSequences)
{
    // No database: the verify start, the closing 100 and done.
    {
        // With no database at all, the scan only opens phase 1, reports 100 and closes with phase
        // 3. The database is restored afterwards for the later steps.
        delete g_mainDB;
        g_mainDB = nullptr;
        RecordingProgress progress;
        EXPECT_EQ(runUpdate(true, &progress), kScanDone);
        EXPECT_EQ(progress.reports, (Reports{{'s', 1, 0}, {'p', 100, 0}, {'s', 3, 0}}));
        g_mainDB = new CMainAssetDB;
    }
    // Scanning switched off behaves the same.
    {
        // Turning scanning off must give the very same three reports as having no database.
        tree->scanEnabled = false;
        RecordingProgress progress;
        EXPECT_EQ(runUpdate(true, &progress), kScanDone);
        EXPECT_EQ(progress.reports, (Reports{{'s', 1, 0}, {'p', 100, 0}, {'s', 3, 0}}));
        tree->scanEnabled = true;
    }
    for (int i = 0; i < 20; ++i) {
        make("Trip/Unranked/p" + std::to_string(i) + ".jpg");
        store("Trip/Unranked/p" + std::to_string(i) + ".jpg");
    }
    // The verify reports for 20 stored items, all present: phase 1, then progress values in phase
    // 1 rising by tens up to 90.
    const Reports verify = {{'s', 1, 0},  {'p', 0, 1},  {'p', 0, 1},  {'p', 10, 1}, {'p', 20, 1}, {'p', 30, 1},
                            {'p', 40, 1}, {'p', 50, 1}, {'p', 60, 1}, {'p', 70, 1}, {'p', 80, 1}, {'p', 90, 1}};
    {
        RecordingProgress progress;
        EXPECT_EQ(runUpdate(false, &progress), kScanDone);
        Reports expected = verify;
        expected.insert(expected.end(), {{'p', 100, 0}, {'s', 3, 0}});
        EXPECT_EQ(progress.reports, expected);
    }
    // With import, over two topics (t = 2): each topic's start, and its rank folders while t <= 10.
    make("Trip/BlueRibbon/b.jpg");
    make("Trip/OneStar/c.jpg");
    make("Zoo/TwoStars/d.jpg");
    {
        RecordingProgress progress;
        EXPECT_EQ(runUpdate(true, &progress), kScanDone);
        Reports expected = verify;
        // With t topic folders, each topic's start reports at least 1 and each rank folder reports
        // in tenths while t is at most 10. The final 100 in phase 2 closes the import, and 100 in
        // phase 0 closes the run.
        expected.insert(expected.end(), {{'s', 2, 0},
                                         {'p', 1, 2},    // Trip starts: max(1, (0 - 100) / 2)
                                         {'p', 10, 2},   // BlueRibbon: 100 / 10 + 0
                                         {'p', 20, 2},   // OneStar: 200 / 10 + 0
                                         {'p', 1, 2},    // Zoo starts: max(1, (100 - 100) / 2)
                                         {'p', 60, 2},   // TwoStars: 100 / 10 + 100 / 2
                                         {'p', 100, 2},
                                         {'p', 100, 0},
                                         {'s', 3, 0}});
        EXPECT_EQ(progress.reports, expected);
        // 23 is the 20 stored items plus the three new pictures in the rank folders.
        EXPECT_EQ(g_mainDB->GetCount(), 23);
    }
}

TEST_F(ScanTest, CancelLeavesTheDatabaseAndTheFilesAsTheyWere)
{
    // 21 records in all: 20 whose files do not exist and one that does. A finished verify would
    // purge the 20, so a count of 21 afterwards shows that cancelling skipped the purge.
    for (int i = 0; i < 20; ++i)
        store("Trip/Unranked/gone" + std::to_string(i) + ".jpg");
    make("Trip/Unranked/kept.jpg");
    store("Trip/Unranked/kept.jpg");
    make("Trip/BlueRibbon/new.jpg");
    make("Trip/loose.jpg");

    struct Case {
        const char* name;
        std::pair<int, int> cancelAt;
        bool import;
        Reports tail;  // the reports from the cancelling one on
    };
    // The verify target 80 in phase 1 is the report made after 17 of the 21 items. The import
    // target is the first topic's start report.
    const Case cases[] = {
        {"in the verify", {80, 1}, false, {{'p', 80, 1}, {'s', 4, 0}}},  // 100 * 17 / 21
        {"in the import", {1, 2}, true, {{'p', 1, 2}, {'s', 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProgress progress;
        progress.cancelAt = c.cancelAt;
        EXPECT_EQ(runUpdate(c.import, &progress), kScanCancelled);
        ASSERT_GE(progress.reports.size(), c.tail.size());
        // Only the last reports are compared: the cancelling report, followed by the closing
        // phase.
        EXPECT_EQ(Reports(progress.reports.end() - std::ptrdiff_t(c.tail.size()), progress.reports.end()), c.tail);
        EXPECT_EQ(g_mainDB->GetCount(), 21);
        // Neither the new rank-folder picture nor the loose picture is moved, so a cancelled
        // import leaves the files as they were.
        EXPECT_TRUE(exists("Trip/BlueRibbon/new.jpg"));
        EXPECT_TRUE(exists("Trip/loose.jpg"));
    }
}

TEST_F(ScanTest, CancelWhileTheNewPicturesRenderStoresNothing)
{
    store("Trip/Unranked/kept.jpg");
    make("Trip/Unranked/kept.jpg");
    for (int i = 0; i < 6; ++i)
        writeJpeg(root + "/Trip/OneStar/big" + std::to_string(i) + ".jpg", 1600, 1200, i);
    const std::vector<uint8_t> databaseBefore = dbtests::fileBytes(dataFile("maindb.kvd"));

    RecordingProgress progress;
    progress.cancelOnIdle = true;
    EXPECT_EQ(runUpdate(true, &progress), kScanCancelled);
    // At least one idle call must have happened, so the cancel really came from onIdle.
    EXPECT_GE(progress.idles, 1);
    EXPECT_EQ(progress.reports.back(), std::make_tuple('s', int(kScanCancelled), 0));
    EXPECT_EQ(g_mainDB->GetCount(), 1);
    // The saved database must match its bytes from before the scan, and no thumbnail file may be
    // written: a cancel here stores nothing.
    EXPECT_EQ(dbtests::fileBytes(dataFile("maindb.kvd")), databaseBefore);
    EXPECT_FALSE(platform::pathExists(dataFile("icondb.kvi")));
    EXPECT_TRUE(exists("Trip/OneStar/big5.jpg"));
}

TEST_F(ScanTest, ImportGivesTheSameCollectionOnOneThreadAndOnEight)
{
    // What the database and the thumbnail file hold after an import, with the fields that are
    // new at every import (identities, times) left out.
    struct Outcome {
        // Each record saved through Save after its identity and date are cleared, so runs compare
        // byte for byte.
        std::vector<std::vector<uint8_t>> records;
        std::vector<uint8_t> icons;
    };
    auto importWith = [&](int threads) {
        platform::removeTree(root);
        delete g_mainDB;
        g_mainDB = new CMainAssetDB;
        for (const char* special : {"_New", "_Delete", "_Slideshow", "_Data"})
            make(std::string(special) + "/");
        for (int i = 0; i < 16; ++i) {
            // Pictures are spread by i % 3 over a rank folder, a loose topic folder (filed as
            // unranked) and another rank folder. Each picture has its own size and colours.
            const std::string folder = i % 3 == 0 ? "Trip/BlueRibbon/" : i % 3 == 1 ? "Home/" : "Home/TwoStars/";
            writeJpeg(root + "/" + folder + "p" + std::to_string(i) + ".jpg", 300 + 8 * i, 200 + 4 * i, i);
        }
        make("_Slideshow/s.qvr", "not really a show");
        tree->importThreads = threads;
        EXPECT_EQ(runUpdate(true), kScanDone);
        Outcome outcome;
        for (int i = 0; i < g_mainDB->GetCount(); ++i) {
            CAssetBase* item = g_mainDB->GetAt(i);
            item->guid = {};
            item->date = 0;
            platform::MemorySink sink;
            platform::ByteWriter out(sink);
            item->Save(out);
            outcome.records.push_back(sink.take());
        }
        outcome.icons = dbtests::fileBytes(dataFile("icondb.kvi"));
        return outcome;
    };
    const Outcome one = importWith(1);
    const Outcome eight = importWith(8);
    // 17 records: the 16 pictures plus the show file in "_Slideshow".
    EXPECT_EQ(one.records.size(), 17u);
    EXPECT_EQ(one.records, eight.records);
    // One fixed-size thumbnail entry per record, 17 in all. With eight threads the file must hold
    // the same entries in the same order.
    EXPECT_EQ(one.icons.size(), 17u * 28800);
    EXPECT_EQ(one.icons, eight.icons);
}

// The pictures an import holds at once are those of its workers: a new item keeps its thumbnail,
// never its decoded or display picture, until the database stores it. So the most picture
// memory held does not grow with the number of photos.
TEST_F(ScanTest, PictureMemoryOfAnImportDoesNotGrowWithThePhotos)
{
    auto peakFor = [&](int photos) {
        platform::removeTree(root);
        delete g_mainDB;
        g_mainDB = new CMainAssetDB;
        for (const char* special : {"_New", "_Delete", "_Slideshow", "_Data"})
            make(std::string(special) + "/");
        for (int i = 0; i < photos; ++i)
            writeJpeg(root + "/Trip/OneStar/p" + std::to_string(i) + ".jpg", 320, 240, i);
        // One worker keeps at most two pictures in flight, whatever the timing.
        tree->importThreads = 1;
        // The peak is reset just before the import and measured from the bytes in use at that
        // moment, so earlier allocations do not count.
        platform::resetBlockBytesPeak();
        const int64_t before = platform::blockBytesInUse();
        EXPECT_EQ(runUpdate(true), kScanDone);
        EXPECT_EQ(g_mainDB->GetCount(), photos);
        return platform::blockBytesPeak() - before;
    };
    const int64_t few = peakFor(6);
    const int64_t many = peakFor(60);
    // The pictures in flight may peak differently in the two runs; 54 more display images kept
    // would be over three megabytes more.
    constexpr int64_t kDisplayImage = int64_t(CMainAssetDB::kIconSide) * CMainAssetDB::kIconSide * 4;
    EXPECT_LT(many - few, 12 * kDisplayImage) << "6 photos held " << few / 1024 << " KB of pictures at most, 60 held "
                                              << many / 1024 << " KB";
}

// The verify lists each folder once; what it finds must be what lstat finds, file by file.
TEST_F(ScanTest, VerifyFindsExactlyTheFilesLstatFinds)
{
    make("Trip/OneStar/here.jpg");
    make("Trip/OneStar/Case.jpg");
    make("Trip/OneStar/folder.jpg/");
    // A link that points at a missing file: lstat still finds the link itself.
    ASSERT_EQ(::symlink((root + "/nowhere.jpg").c_str(), (root + "/Trip/OneStar/dangling.jpg").c_str()), 0);
    struct Case {
        std::string path;
        bool missing;
    };
    const std::vector<Case> cases = {
        {root + "/Trip/OneStar/here.jpg", false},
        {root + "/Trip/OneStar/gone.jpg", true},
        {root + "/Trip/OneStar/case.jpg", true},  // names are case-sensitive
        {root + "/Trip/OneStar/Case.jpg", false},
        {root + "/Trip/OneStar/dangling.jpg", false},  // a link is there, wherever it points
        {root + "/Trip/OneStar/folder.jpg", false},
        {root + "/Trip/TwoStars/here.jpg", true},  // a folder that is not there
        {root + "/Trip/OneStar/../OneStar/here.jpg", false},
        {root + "/Trip/OneStar/", false},
        {"relative/name.jpg", true},
        {"", true},
    };
    // Ids follow the current count, so each added record gets a distinct id.
    for (const Case& c : cases)
        g_mainDB->Add(picture(uint32_t(g_mainDB->GetCount() + 1), "T", 1, 0, 0, c.path));
    // Few enough items that the missing ones are not taken for a lost drive; nothing purged.
    EXPECT_GE(tree->VerifyDatabaseFiles(false), 0);
    std::set<std::string> missing(tree->missingFiles.begin(), tree->missingFiles.end());
    for (const Case& c : cases) {
        EXPECT_EQ(missing.count(c.path), c.missing ? 1u : 0u) << c.path;
        // Each expected result is checked against pathExists too, so the table agrees with what
        // the file system reports.
        EXPECT_EQ(platform::pathExists(c.path), !c.missing) << c.path;
    }
}

TEST_F(ScanTest, FilesAreTypedByExtensionThenByTheirFirstBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool image;
        bool video;
        bool show;
    };
    // An extension alone decides, whatever the content: "a.png" filled with zeros is still an
    // image. Without a known extension, the first bytes decide.
    const std::string tenZeros(10, '\0');
    // Content checks need enough bytes: "short" and "cut" are too short to match. "notes.txt" is
    // an image because of its first bytes. A RIFF header is accepted in lower case too ("film").
    // ".jpg" has no name before its dot and is not typed at all.
    const Case cases[] = {
        {"a.JPG", "", true, false, false},
        {"a.tiff", "", true, false, false},
        {"a.jpe", "", true, false, false},
        {"a.png", tenZeros, true, false, false},
        {"noext", "\xFF\xD8" + tenZeros, true, false, false},
        {"noext.dat", "BM" + tenZeros, true, false, false},
        {"short", "\xFF\xD8\xFF", false, false, false},
        {"a.MOV", "", false, true, false},
        {"a.wmv", "", false, true, false},
        {"film", "riff\x10\0\0\0AVI "s + tenZeros, false, true, false},
        {"sound.wav", "RIFF\x10\0\0\0WAVEfmt "s, false, true, false},
        {"cut", "RIFF\x10\0\0\0AV"s, false, false, false},
        {"Show.QVR", "", false, false, true},
        {".jpg", "", false, false, false},
        {"notes.txt", "BMP is a format", true, false, false},
    };
    for (const Case& c : cases) {
        const std::string path = root + "/types/" + c.name;
        testsupport::writeFile(path, c.bytes);
        EXPECT_EQ(CDirTree::IsImageFile(path), c.image) << c.name;
        EXPECT_EQ(CDirTree::IsVideoFile(path), c.video) << c.name;
        EXPECT_EQ(CDirTree::IsSlideShowFile(path), c.show) << c.name;
    }
    EXPECT_FALSE(CDirTree::IsImageFile(root + "/types/missing"));
}

TEST_F(ScanTest, CountCollectionFillsTheStatistics)
{
    for (const char* f : {"_New/w1.jpg", "_New/w2.txt", "_New/thumbs.db", "_Delete/d.jpg", "_Export/e1.bmp",
                          "_Export/e2.bmp", "_Slideshow/s.qvr", "_Slideshow/s2.qvr", "Trip/Unranked/a.jpg",
                          "Trip/Unranked/b.avi", "Trip/BlueRibbon/c.jpg", "Trip/BlueRibbon/d.qvr",
                          "Trip/BlueRibbon/notes.txt", "Trip/BlueRibbon/Thumbs.db", "Trip/loose.jpg",
                          "Trip/Misc/f.jpg", "zoo/onestar/e.jpg", "zoo/ThrowAway/t.mpg", "_Data/x.jpg"})
        make(f, "x");
    make("Empty/");

    tree->CountCollection();
    // Expected statistics, indexed by kind plus rank for the per-rank blocks. Slide shows count 3:
    // the two in "_Slideshow" (unranked) and d.qvr in BlueRibbon. Images count a.jpg, c.jpg and
    // e.jpg from the lower-case "onestar" folder. Files that are loose, in "Misc" or in "_Data"
    // are not counted.
    int expected[CDirTree::kStatCount] = {};
    expected[CDirTree::kStatWaitingFiles] = 1;  // the notes wait for nobody: CHOOSE never takes them
    expected[CDirTree::kStatDeletedFiles] = 1;
    expected[CDirTree::kStatExportedFiles] = 2;
    expected[CDirTree::kStatTopicFolders] = 3;
    expected[CDirTree::kStatImages] = 3;
    expected[CDirTree::kStatSlideShows] = 3;
    expected[CDirTree::kStatVideos] = 2;
    expected[CDirTree::kStatImagesByRank + kRankUnranked] = 1;
    expected[CDirTree::kStatImagesByRank + kRankBlueRibbon] = 1;
    expected[CDirTree::kStatImagesByRank + kRankOneStar] = 1;
    expected[CDirTree::kStatVideosByRank + kRankUnranked] = 1;
    expected[CDirTree::kStatVideosByRank + kRankThrowAway] = 1;
    expected[CDirTree::kStatSlideShowsByRank + kRankUnranked] = 2;
    expected[CDirTree::kStatSlideShowsByRank + kRankBlueRibbon] = 1;
    EXPECT_EQ(std::vector<int>(std::begin(tree->stats), std::end(tree->stats)),
              std::vector<int>(std::begin(expected), std::end(expected)));

    EXPECT_EQ(tree->CountFolder(root + "/Trip/BlueRibbon", true, 0), 3) << "plain counts every file but thumbs.db";

    // Counting a missing root must reset every statistic to zero, not keep the previous counts.
    platform::removeTree(root);
    tree->CountCollection();
    EXPECT_EQ(std::count(std::begin(tree->stats), std::end(tree->stats), 0), CDirTree::kStatCount);
}

TEST_F(ScanTest, DeleteFolderTreeNeverFollowsLinks)
{
    const std::string outside = testsupport::makeTempFolder("outside");
    testsupport::writeFile(outside + "/precious.jpg", "x");
    const std::string work = root + "/work";
    for (const char* f : {"a.jpg", ".hidden", "sub/b.jpg", "sub/deeper/c.jpg"})
        testsupport::writeFile(work + "/" + f, "x");
    ASSERT_EQ(::symlink(outside.c_str(), (work + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/precious.jpg").c_str(), (work + "/sub/file-link").c_str()), 0);
    // A read-only subfolder must still be emptied.
    ASSERT_EQ(::chmod((work + "/sub/deeper").c_str(), 0555), 0);

    int counter = 0;
    tree->DeleteFolderTree(work + "/", false, &counter);
    // The six deletions are a.jpg, .hidden, b.jpg, c.jpg and the two links, which are removed as
    // links and never followed.
    EXPECT_EQ(counter, 6) << "four files and two links";
    EXPECT_TRUE(platform::isDirectory(work));
    EXPECT_TRUE(platform::listDirectory(work).empty());
    EXPECT_TRUE(platform::pathExists(outside + "/precious.jpg"));

    testsupport::writeFile(work + "/x/y.jpg", "x");
    // With true the folder itself goes too, not only its contents.
    tree->DeleteFolderTree(work + "/", true);
    EXPECT_FALSE(platform::pathExists(work));

    // A relative path and a file path are both rejected, so nothing outside a real folder is
    // touched.
    tree->DeleteFolderTree(std::string("relative/"), true);
    tree->DeleteFolderTree(outside + "/precious.jpg", true);
    EXPECT_TRUE(platform::pathExists(outside + "/precious.jpg")) << "a file is no folder to empty";
}

TEST_F(ScanTest, ReturnAllToUnprocessedMovesTopicAndShowFilesBack)
{
    for (const char* f : {"root.jpg", "_New/a.jpg", "_Slideshow/s.qvr", "_Delete/d.jpg", "Trip/a.jpg",
                          "Trip/Unranked/a.jpg", "Trip/BlueRibbon/b.jpg", "Trip/BlueRibbon/Thumbs.DB",
                          "Trip/Misc/deep/kept.jpg", "Zoo/OneStar/z.avi"})
        make(f, "x");

    // Every "a.jpg" arrives in "_New" under a free name: the one already there stays, the next two
    // become a_2 and a_3. Show files go back too, but the "_Slideshow" folder remains.
    tree->ReturnAllToUnprocessed();
    EXPECT_EQ(platform::listDirectory(root + "/_New"),
              (std::vector<std::string>{"a.jpg", "a_2.jpg", "a_3.jpg", "b.jpg", "root.jpg", "s.qvr", "z.avi"}));
    EXPECT_TRUE(exists("_Slideshow"));
    EXPECT_TRUE(exists("_Delete/d.jpg"));
    EXPECT_TRUE(exists("Trip/Misc/deep/kept.jpg")) << "files deeper than a rank folder stay";
    EXPECT_FALSE(exists("Trip/BlueRibbon"));
    EXPECT_FALSE(exists("Zoo"));

    // thumbs.db in any case is deleted, not moved; a missing file fails.
    make("_Export/THUMBS.db", "x");
    // MoveFileTo returns 0 when it deletes a thumbs.db in any case of letters, -1 when the file is
    // missing, and 1 when it moves a file.
    EXPECT_EQ(tree->MoveFileTo("THUMBS.db", root + "/_New", root + "/_Export"), 0);
    EXPECT_FALSE(exists("_Export/THUMBS.db"));
    EXPECT_EQ(tree->MoveFileTo("Thumbs.db", root + "/_New", root + "/_Export"), -1);
    EXPECT_EQ(tree->MoveFileTo("nothing.jpg", root + "/_New", root + "/_Export"), -1);
    make("_Export/e.jpg", "x");
    // An empty target folder moves the file into "_New".
    EXPECT_EQ(tree->MoveFileTo("e.jpg", {}, root + "/_Export"), 1);
    EXPECT_TRUE(exists("_New/e.jpg"));
}

TEST_F(ScanTest, ImportFolderOutsideAScanAsksTheDatabase)
{
    make("Trip/BlueRibbon/new.jpg");
    make("Trip/BlueRibbon/stored.jpg");
    make("Trip/BlueRibbon/notes.txt", "text");
    make("Trip/BlueRibbon/thumbs.db", "x");
    store("Trip/BlueRibbon/stored.jpg");

    CAssetBucketDB collector;
    int seen = 0;
    // The return value counts new items only (1). The seen counter counts three files: new, stored
    // and notes, with thumbs.db left out. A stored picture is found through the database and is
    // not added again.
    EXPECT_EQ(tree->ImportFolder(collector, {}, "Trip", kRankBlueRibbon, &seen), 1);
    EXPECT_EQ(seen, 3);
    ASSERT_EQ(collector.GetCount(), 1);
    EXPECT_EQ(collector.GetAt(0)->path, root + "/Trip/BlueRibbon/new.jpg");
    EXPECT_EQ(collector.GetAt(0)->rank, kRankBlueRibbon);
    // -1 marks an item that has no index in the main database yet.
    EXPECT_EQ(collector.GetDbIndex(0), -1);

    // A rank without a folder addresses no folder at all, not the topic's own files.
    make("Trip/loose.jpg");
    // kRankUnknown has no folder, so nothing is imported, not even the topic's loose picture.
    EXPECT_EQ(tree->ImportFolder(collector, {}, "Trip", kRankUnknown), 0);
    EXPECT_EQ(collector.GetCount(), 1);
}

TEST_F(ScanTest, ANewCameraPictureIsStoodUprightOnceAndAStoredOneKeepsItsOwnEdits)
{
    using cameratests::editsOf;
    using Edits = std::vector<std::string>;
    // Writes a camera JPEG whose orientation tag is the given value, so a new import must add
    // turns or mirrors to stand it upright.
    const auto camera = [this](const std::string& relative, int orientation) {
        cameratests::writeCameraJpeg(root + "/" + relative, orientation, cameratests::orientationBlock(orientation));
    };
    make("Trip/BlueRibbon/");
    camera("Trip/BlueRibbon/sideways.jpg", 6);
    camera("Trip/loose.jpg", 7);
    camera("Trip/BlueRibbon/stored.jpg", 6);
    store("Trip/BlueRibbon/stored.jpg");
    const auto editsAt = [this](const std::string& relative) {
        // FindByPath gives a negative index for a path with no record; "no record" then makes a
        // failed lookup visible in the comparison.
        const int index = g_mainDB->FindByPath(root + "/" + relative);
        return index < 0 ? Edits{"no record"} : editsOf(*g_mainDB->GetAt(index));
    };

    EXPECT_EQ(runUpdate(true), kScanDone);
    EXPECT_EQ(editsAt("Trip/BlueRibbon/sideways.jpg"), (Edits{"turn 270"}));
    EXPECT_EQ(editsAt("Trip/Unranked/loose.jpg"), (Edits{"mirror", "turn 270"})) << "filed as unranked, then turned";
    EXPECT_EQ(editsAt("Trip/BlueRibbon/stored.jpg"), Edits{}) << "a stored picture comes as its record";

    // The user undoes one turn ("Undo edits"); rescans leave every record as it stands.
    g_mainDB->GetAt(g_mainDB->FindByPath(root + "/Trip/BlueRibbon/sideways.jpg"))->ClearEdits();
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        EXPECT_EQ(runUpdate(true), kScanDone);
        EXPECT_EQ(editsAt("Trip/BlueRibbon/sideways.jpg"), Edits{});
        EXPECT_EQ(editsAt("Trip/Unranked/loose.jpg"), (Edits{"mirror", "turn 270"}));
        EXPECT_EQ(editsAt("Trip/BlueRibbon/stored.jpg"), Edits{});
    }

    // A folder imported outside a scan turns its new pictures just the same.
    camera("Cam/OneStar/new.jpg", 8);
    CAssetBucketDB collector;
    // ImportFolder outside a scan adds the upright-making edits to its new picture just as a scan
    // would.
    EXPECT_EQ(tree->ImportFolder(collector, {}, "Cam", kRankOneStar), 1);
    ASSERT_EQ(collector.GetCount(), 1);
    EXPECT_EQ(editsOf(*collector.GetAt(0)), (Edits{"turn 90"}));
}
