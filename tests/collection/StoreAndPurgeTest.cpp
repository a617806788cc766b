#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "collection/CAssetBucketDB.h"
#include "collection/MainDbFile.h"
#include "DbFixtures.h"
#include "Fakes.h"
#include "imaging/Constants.h"
#include "platform/FileFaults.h"
#include "platform/ProgramKind.h"

using dbtests::guidOf;
using dbtests::picture;

namespace {

class StoreTest : public dbtests::DbTest {
protected:
    CMainAssetDB& db() { return *g_mainDB; }

    // A new picture file in "_New" (a red 160 x 120 bitmap) and an item for it.
    std::unique_ptr<CAssetImage> newPicture(uint32_t guid, const std::string& name, const std::string& topic,
                                            int rank)
    {
        const std::string path = root + "/_New/" + name;
        dbtests::writePicture(path, 160, 120, 0xE00000);
        return picture(guid, topic, rank, 1073304000, 0, path);
    }

    // Record i of the thumbnail file, pixel (x, row).
    uint16_t iconFilePixel(int index, int x, int row)
    {
        const auto bytes = dbtests::fileBytes(dataFile("icondb.kvi"));
        const size_t at = size_t(index) * 28800 + size_t(row * 120 + x) * 2;
        return at + 1 < bytes.size() ? uint16_t(bytes[at] | bytes[at + 1] << 8) : 0;
    }
};

}  // namespace

TEST_F(StoreTest, NewItemsAreFiledAndGetAThumbnailAtTheirIndex)
{
    db().Add(picture(100, "Old", 0));
    db().Add(picture(101, "Old", 0));
    CAssetBucketDB list;
    list.Add(newPicture(1, "IMG_0001.bmp", "Trip", kRankThreeStars), -1, nullptr);

    EXPECT_EQ(db().StoreProcessedFromAssetBucket(list, true), 1);
    const std::string filed = root + "/Trip/ThreeStars/IMG_0001.bmp";
    EXPECT_TRUE(platform::isRegularFile(filed));
    EXPECT_FALSE(platform::pathExists(root + "/_New/IMG_0001.bmp"));
    ASSERT_EQ(db().GetCount(), 3);
    EXPECT_EQ(list.GetDbIndex(0), 2);
    EXPECT_EQ(db().GetAt(2)->path, filed);
    EXPECT_EQ(list.GetAt(0)->path, filed);
    EXPECT_FALSE(db().GetAt(2)->displayImage.hasPixels()) << "a record keeps only its thumbnail";

    // The thumbnail: the 4:3 picture fitted into 120 x 120 with black bands above and below.
    EXPECT_EQ(dbtests::fileBytes(dataFile("icondb.kvi")).size(), 3u * 28800);
    EXPECT_EQ(iconFilePixel(2, 60, 60), 0xE000);
    EXPECT_EQ(iconFilePixel(2, 60, 2), 0);

    // Handing the same list back again updates the record instead of adding one.
    list.GetAt(0)->caption = "Sunset";
    EXPECT_EQ(db().StoreProcessedFromAssetBucket(list, true), 0);
    EXPECT_EQ(db().GetCount(), 3);
    EXPECT_EQ(db().GetAt(2)->caption, "Sunset");
    EXPECT_TRUE(platform::isRegularFile(filed)) << "an update moves no file";
}

TEST_F(StoreTest, WithoutFilingFilesStayWhereTheyAre)
{
    CAssetBucketDB list;
    list.Add(newPicture(1, "a.bmp", "Trip", kRankOneStar), -1, nullptr);
    EXPECT_EQ(db().StoreProcessedFromAssetBucket(list, false), 1);
    EXPECT_EQ(db().GetAt(0)->path, root + "/_New/a.bmp");
    EXPECT_TRUE(platform::isRegularFile(root + "/_New/a.bmp"));
}

TEST_F(StoreTest, ThrownAwayFilesAllSurviveInDelete)
{
    const std::string stored = root + "/Trip/Unranked/IMG_0001.jpg";
    testsupport::writeFile(stored, "stored");
    const int j = db().Add(picture(7, "Trip", 0, 0, 0, stored));
    testsupport::writeFile(root + "/_New/a/IMG_0001.jpg", "new a");
    testsupport::writeFile(root + "/_New/b/IMG_0001.jpg", "new b");
    const std::string keep = testsupport::makeTempFolder("mine") + "/IMG_0001.jpg";
    testsupport::writeFile(keep, "not the collection's");

    CAssetBucketDB list;
    list.Add(picture(1, "", kRankThrowAway, 0, 0, root + "/_New/a/IMG_0001.jpg"), -1, nullptr);
    list.Add(picture(2, "", kRankThrowAway, 0, 0, root + "/_New/b/IMG_0001.jpg"), -1, nullptr);
    list.Add(picture(7, "Trip", kRankThrowAway, 0, 0, stored), j, nullptr);
    auto unmanaged = picture(3, "", kRankThrowAway, 0, 0, keep);
    unmanaged->managedFile = false;
    list.Add(std::move(unmanaged), -1, nullptr);

    EXPECT_EQ(db().StoreProcessedFromAssetBucket(list, true), 0);
    EXPECT_EQ(db().GetCount(), 1) << "thrown-away new items are not stored";
    const auto names = platform::listDirectory(root + "/_Delete", platform::ListFlags::Files);
    // A taken name counts on from its own "_digits": IMG_0001 is followed by IMG_1.
    EXPECT_EQ(names, (std::vector<std::string>{"IMG_0001.jpg", "IMG_1.jpg", "IMG_2.jpg"}));
    EXPECT_EQ(testsupport::readFileText(root + "/_Delete/IMG_0001.jpg"), "new a");
    EXPECT_EQ(testsupport::readFileText(root + "/_Delete/IMG_1.jpg"), "new b");
    EXPECT_EQ(testsupport::readFileText(root + "/_Delete/IMG_2.jpg"), "stored");
    EXPECT_EQ(testsupport::readFileText(keep), "not the collection's");

    // The stored record is marked and follows its file.
    EXPECT_EQ(db().GetAt(j)->rank, kRankThrowAway);
    EXPECT_EQ(db().GetAt(j)->path, root + "/_Delete/IMG_2.jpg");
}

TEST_F(StoreTest, ThrowingAwayACopyMarksTheStoredRecordOfItsGuid)
{
    const int j = db().Add(picture(5, "Trip", kRankTwoStars, 0, 0, root + "/Trip/TwoStars/p.jpg"));
    CAssetBucketDB list;
    auto copy = picture(5, "Trip", kRankThrowAway, 0, 0, root + "/Trip/TwoStars/p.jpg");
    copy->managedFile = false;
    list.Add(std::move(copy), -1, nullptr);
    EXPECT_EQ(db().StoreProcessedFromAssetBucket(list, true), 0);
    EXPECT_EQ(db().GetAt(j)->rank, kRankThrowAway);

    // An item without identity marks nothing, even a record without one.
    db().Add(std::make_unique<CAssetImage>());
    CAssetBucketDB nameless;
    auto anonymous = std::make_unique<CAssetImage>();
    anonymous->rank = kRankThrowAway;
    anonymous->managedFile = false;
    nameless.Add(std::move(anonymous), -1, nullptr);
    db().StoreProcessedFromAssetBucket(nameless, true);
    EXPECT_EQ(db().GetAt(1)->rank, kRankUnranked);
}

TEST_F(StoreTest, AFailedMoveKeepsTheOldPath)
{
    const std::string stored = root + "/Trip/OneStar/s.jpg";
    testsupport::writeFile(stored, "stored");
    const int j = db().Add(picture(9, "Trip", kRankOneStar, 0, 0, stored));

    CAssetBucketDB list;
    list.Add(newPicture(1, "n.bmp", "Trip", kRankTwoStars), -1, nullptr);
    list.Add(picture(9, "Trip", kRankThrowAway, 0, 0, stored), j, nullptr);
    platform::setRenameFunctionForTesting([](const std::string&, const std::string&) {
        errno = EACCES;
        return -1;
    });
    EXPECT_EQ(db().StoreProcessedFromAssetBucket(list, true), 1);
    platform::setRenameFunctionForTesting({});

    ASSERT_EQ(db().GetCount(), 2);
    EXPECT_EQ(db().GetAt(1)->path, root + "/_New/n.bmp") << "the new record points at its file";
    EXPECT_TRUE(platform::isRegularFile(root + "/_New/n.bmp"));
    EXPECT_EQ(db().GetAt(j)->path, stored);
    EXPECT_EQ(db().GetAt(j)->rank, kRankThrowAway);
    EXPECT_TRUE(platform::isRegularFile(stored));
}

TEST_F(StoreTest, StoredItemsAreUpdatedThroughTheirCheckedIndex)
{
    const std::string path = root + "/Trip/Unranked/u.bmp";
    dbtests::writePicture(path, 120, 120, 0x0000E0);
    db().Add(picture(1, "Trip", 0, 0, 0, root + "/Trip/Unranked/other.jpg"));
    const int mine = db().Add(picture(2, "Trip", 0, 0, 0, path));

    CAssetBucketDB list;
    auto edited = picture(2, "Trip", kRankBlueRibbon, 0, 0, path);
    edited->caption = "new caption";
    list.Add(std::move(edited), 0, nullptr);  // stale: index 0 holds another item now
    EXPECT_EQ(db().StoreProcessedFromAssetBucket(list, true), 0);

    EXPECT_EQ(db().GetAt(0)->caption, "");
    EXPECT_EQ(db().GetAt(0)->rank, kRankUnranked);
    EXPECT_EQ(db().GetAt(mine)->caption, "new caption");
    EXPECT_EQ(db().GetAt(mine)->rank, kRankBlueRibbon);
    EXPECT_EQ(db().GetAt(mine)->path, path) << "a rank change moves no file";
    EXPECT_TRUE(platform::isRegularFile(path));
    EXPECT_EQ(iconFilePixel(mine, 60, 60), 0x001C);
    EXPECT_EQ(iconFilePixel(0, 60, 60), 0);
}

TEST_F(StoreTest, AnItemWithoutIdentityIsRefusedWithAMessage)
{
    CAssetBucketDB list;
    auto anonymous = newPicture(0, "z.bmp", "Trip", kRankOneStar);
    anonymous->guid = AssetGuid{};
    list.Add(std::move(anonymous), -1, nullptr);
    list.Add(newPicture(4, "y.bmp", "Trip", kRankOneStar), -1, nullptr);
    EXPECT_EQ(db().StoreProcessedFromAssetBucket(list, true), 1);
    EXPECT_EQ(testsupport::messageBoxes().texts,
              (std::vector<std::string>{"CMainAssetDB::StoreProcessedFromAssetBucket - no guid defined"}));
    EXPECT_EQ(list.GetDbIndex(0), -1);
    EXPECT_EQ(list.GetDbIndex(1), 0);
    EXPECT_TRUE(platform::isRegularFile(root + "/_New/z.bmp"));
}

TEST_F(StoreTest, PurgeDropsThrownAwayRecordsAndTheirThumbnails)
{
    for (uint32_t i = 0; i < 5; ++i) {
        db().Add(picture(i, "Trip", kRankOneStar, 0, 0, root + "/Trip/OneStar/" + std::to_string(i) + ".jpg"));
        db().GetIcon(int(i))->CopyTo(dbtests::flatIcon(uint16_t(0x1000 + i)));
    }
    ASSERT_TRUE(db().WriteIcons());
    ASSERT_TRUE(db().Save());
    // A database as loaded: thumbnails stay in the file until asked for, except one.
    delete g_mainDB;
    g_mainDB = new CMainAssetDB;
    ASSERT_TRUE(g_mainDB->Load());
    ASSERT_NE(g_mainDB->GetIcon(4)->pixels(), nullptr);
    g_mainDB->GetAt(2)->rank = kRankThrowAway;
    const int savedBefore = countInLog("Database Saved.");
    const CMainAssetDB* before = g_mainDB;

    ASSERT_TRUE(CMainAssetDB::PurgeAndSave());
    EXPECT_NE(g_mainDB, before);
    ASSERT_EQ(g_mainDB->GetCount(), 4);
    const auto bytes = dbtests::fileBytes(dataFile("icondb.kvi"));
    EXPECT_EQ(bytes.size(), 4u * 28800);
    for (int k = 0; k < 4; ++k) {
        const uint32_t old = uint32_t(k < 2 ? k : k + 1);
        EXPECT_EQ(g_mainDB->GetAt(k)->guid, guidOf(old)) << k;
        EXPECT_EQ(iconFilePixel(k, 7, 7), 0x1000 + old) << "record " << k;
        EXPECT_EQ(g_mainDB->GetIcon(k)->pixel(7, 7), 0x1000 + old) << "record " << k;
    }
    EXPECT_FALSE(platform::pathExists(dataFile("newicondb.kvi")));
    EXPECT_EQ(countInLog("Database Saved."), savedBefore + 1);

    CMainAssetDB reloaded;
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetCount(), 4);
    EXPECT_EQ(reloaded.GetAt(2)->guid, guidOf(3));
    EXPECT_NE(testsupport::readFileText(dataFile("maindb.txt")).find("Number of Assets = 4\r\n"), std::string::npos);
}

TEST_F(StoreTest, PurgeWithoutThrowAwayKeepsTheObjectAndStillWritesBothFiles)
{
    db().Add(picture(1, "Trip", kRankOneStar));
    const CMainAssetDB* before = g_mainDB;
    ASSERT_TRUE(CMainAssetDB::PurgeAndSave());
    EXPECT_EQ(g_mainDB, before);
    EXPECT_TRUE(platform::isRegularFile(dataFile("maindb.kvd")));
    EXPECT_TRUE(platform::isRegularFile(dataFile("maindb.txt")));
    EXPECT_EQ(countInLog("Database Saved."), 1);

    delete g_mainDB;
    g_mainDB = nullptr;
    EXPECT_FALSE(CMainAssetDB::PurgeAndSave());
}

TEST_F(StoreTest, APurgeThatCannotWriteKeepsEverything)
{
    db().Add(picture(1, "Trip", kRankOneStar));
    db().Add(picture(2, "Trip", kRankThrowAway));
    db().GetIcon(0)->CopyTo(dbtests::flatIcon(0x2222));
    db().GetIcon(1)->CopyTo(dbtests::flatIcon(0x3333));
    ASSERT_TRUE(db().WriteIcons());
    // A folder (not empty) where the new thumbnail file would go: it cannot be written.
    testsupport::writeFile(dataFile("newicondb.kvi") + "/in the way", "");
    const CMainAssetDB* before = g_mainDB;
    EXPECT_FALSE(CMainAssetDB::PurgeAndSave());
    EXPECT_EQ(g_mainDB, before);
    EXPECT_EQ(g_mainDB->GetCount(), 2);
    EXPECT_EQ(dbtests::fileBytes(dataFile("icondb.kvi")).size(), 2u * 28800);
    // The unpurged database is saved all the same: it matches the thumbnail file it kept.
    EXPECT_EQ(countInLog("Database Saved."), 1);
    CMainAssetDB reloaded;
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetCount(), 2);
}

namespace {

// A way for the data folder to become unwritable while the program runs, and its undoing.
struct Breakage {
    const char* name;
    void (*breakIt)(const std::string& data);
    void (*mend)(const std::string& data);
    const char* reason;  // as the system says it
};

// A full disk: no file may grow past 64 KB (writes past it fail with EFBIG instead of a signal).
constexpr rlim_t kFullDiskBytes = 64 * 1024;
struct rlimit g_fileSizeLimit;
void (*g_fileSizeSignal)(int) = SIG_DFL;

const Breakage kBreakages[] = {
    {"the data folder renamed away", [](const std::string& data) { std::filesystem::rename(data, data + " moved"); },
     [](const std::string& data) { std::filesystem::rename(data + " moved", data); }, "No such file or directory"},
    {"a file in the data folder's place",
     [](const std::string& data) {
         std::filesystem::rename(data, data + " moved");
         testsupport::writeFile(data, "not a folder");
     },
     [](const std::string& data) {
         std::filesystem::remove(data);
         std::filesystem::rename(data + " moved", data);
     },
     "Not a directory"},
    {"a full disk",
     [](const std::string&) {
         ::getrlimit(RLIMIT_FSIZE, &g_fileSizeLimit);
         g_fileSizeSignal = ::signal(SIGXFSZ, SIG_IGN);
         const struct rlimit full = {kFullDiskBytes, g_fileSizeLimit.rlim_max};
         ::setrlimit(RLIMIT_FSIZE, &full);
     },
     [](const std::string&) {
         ::setrlimit(RLIMIT_FSIZE, &g_fileSizeLimit);
         ::signal(SIGXFSZ, g_fileSizeSignal);
     },
     "File too large"},
};

}  // namespace

// The database cannot be saved: the failure is logged with its reason, the user hears once what
// could not be saved where and why, the old file stays whole, and the changes stay in memory
// until a later save can write them. After a save that succeeded, a new failure is told again.
TEST_F(StoreTest, ASaveThatFailsSaysSoOnceAndTheNextSaveWritesTheChanges)
{
    // Big enough that the database passes the full disk's limit.
    for (uint32_t i = 0; i < 3; ++i) {
        db().Add(picture(i, "Trip", kRankOneStar));
        db().GetAt(int(i))->caption = std::string(30000, char('a' + i));
    }
    ASSERT_TRUE(CMainAssetDB::PurgeAndSave());
    int count = 3;
    for (const Breakage& way : kBreakages) {
        SCOPED_TRACE(way.name);
        testsupport::messageBoxes().texts.clear();
        db().GetAt(0)->rank = db().GetAt(0)->rank == kRankBlueRibbon ? kRankOneStar : kRankBlueRibbon;
        const int rankBefore = db().GetAt(0)->rank == kRankBlueRibbon ? kRankOneStar : kRankBlueRibbon;
        db().Add(picture(uint32_t(100 + count), "Trip", kRankTwoStars));

        const std::string data = tree->dataFolder;
        const std::string dbFile = dataFile("maindb.kvd");
        way.breakIt(data);
        testing::internal::CaptureStderr();
        const bool firstSave = CMainAssetDB::PurgeAndSave();
        const bool secondSave = CMainAssetDB::PurgeAndSave();
        const std::string errors = testing::internal::GetCapturedStderr();
        way.mend(data);

        EXPECT_FALSE(firstSave);
        EXPECT_FALSE(secondSave);
        EXPECT_TRUE(db().HasUnsavedChanges());
        EXPECT_NE(errors.find("Database not saved: " + dbFile + ": " + way.reason), std::string::npos) << errors;
        const auto& boxes = testsupport::messageBoxes().texts;
        ASSERT_EQ(boxes.size(), 1u) << "told once";
        EXPECT_NE(boxes[0].find(dbFile), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(way.reason), std::string::npos) << boxes[0];
        CMainAssetDB onDisk;
        ASSERT_TRUE(onDisk.Load(dbFile)) << "the old file stays whole";
        EXPECT_EQ(onDisk.GetCount(), count);
        EXPECT_EQ(onDisk.GetAt(0)->rank, rankBefore);

        ASSERT_TRUE(CMainAssetDB::PurgeAndSave());
        EXPECT_FALSE(db().HasUnsavedChanges());
        ASSERT_TRUE(onDisk.Load(dbFile));
        ASSERT_EQ(onDisk.GetCount(), count + 1);
        EXPECT_EQ(onDisk.GetAt(0)->rank, db().GetAt(0)->rank);
        EXPECT_EQ(onDisk.GetAt(count)->guid, guidOf(uint32_t(100 + count)));
        EXPECT_EQ(boxes.size(), 1u);
        ++count;
    }
}

namespace {

// The thumbnail a record shows, as its centre pixel (0 when it has none).
uint16_t shownThumbnail(CMainAssetDB& db, int index)
{
    const Img16* icon = db.GetIcon(index);
    return icon && icon->pixels() ? icon->pixel(60, 60) : 0;
}

// Kills this process at the given step of its writes (and counts them all).
struct KillAtStep {
    int step;
    int seen = 0;
    explicit KillAtStep(int at) : step(at)
    {
        platform::setFileFaultHookForTesting([this](platform::FileStep, const std::string&) {
            if (seen++ == step)
                ::kill(::getpid(), SIGKILL);
            return 0;
        });
    }
    ~KillAtStep() { platform::setFileFaultHookForTesting({}); }
};

}  // namespace

// A crash or power cut at any step of a purge (every write, sync, rename and folder sync of the
// purged database, its thumbnails, its text and the purge's own mark) never leaves the database
// and its thumbnails disagreeing: the next start finishes the purge or undoes it, and every record
// shows its own picture's thumbnail, never another item's. A thumbnail file the start cannot
// match to the database is not read, and is made again from the pictures.
TEST_F(StoreTest, APurgeKilledAtAnyStepLeavesEveryRecordItsOwnThumbnail)
{
    constexpr uint32_t kItems = 6;
    constexpr uint32_t kThrownAway = 2;
    std::map<AssetGuid, uint16_t, bool (*)(const AssetGuid&, const AssetGuid&)> own(
        [](const AssetGuid& a, const AssetGuid& b) { return a.data1 < b.data1; });
    const auto makeCollection = [&] {
        delete g_mainDB;
        g_mainDB = new CMainAssetDB;
        for (const char* file : {"maindb.kvd", "icondb.kvi", "newicondb.kvi", assetdb::kPurgeMarkName})
            platform::removeFile(dataFile(file));
        for (uint32_t i = 0; i < kItems; ++i) {
            const std::string path = root + "/Trip/OneStar/" + std::to_string(i) + ".bmp";
            dbtests::writePicture(path, 160, 120, 0x200000 * (i + 1) + 0x40 * i);
            db().Add(picture(i, "Trip", kRankOneStar, 0, 0, path));
        }
        CAssetBucketDB all;
        ASSERT_TRUE(db().WriteIcons());
        for (int i = 0; i < int(kItems); ++i) {
            db().GetAt(i)->MakeIcon(120, 120, *db().GetIcon(i));
            own[db().GetAt(i)->guid] = shownThumbnail(db(), i);
        }
        ASSERT_TRUE(db().WriteIcons());
        ASSERT_TRUE(db().Save());
    };
    const std::string before = testsupport::readFileText(dataFile("VexaLog.txt"));
    int killedAt = 0;
    for (;; ++killedAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killedAt));
        makeCollection();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const struct rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            KillAtStep kill(killedAt);
            db().GetAt(int(kThrownAway))->rank = kRankThrowAway;
            CMainAssetDB::PurgeAndSave();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ASSERT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));

        // The next start of the main program.
        platform::setProgramKind(platform::ProgramKind::Main);
        delete g_mainDB;
        g_mainDB = new CMainAssetDB;
        ASSERT_TRUE(db().Load());
        ASSERT_TRUE(db().GetCount() == int(kItems) || db().GetCount() == int(kItems) - 1);
        EXPECT_FALSE(platform::pathExists(dataFile(assetdb::kPurgeMarkName)));
        EXPECT_FALSE(platform::pathExists(dataFile("newicondb.kvi")));
        if (!db().IconsTrusted())
            ASSERT_TRUE(db().RemakeIcons());
        for (int i = 0; i < db().GetCount(); ++i)
            EXPECT_EQ(shownThumbnail(db(), i), own[db().GetAt(i)->guid]) << "record " << i;
        if (finished)
            break;
    }
    EXPECT_GT(killedAt, 10) << "every step of the purge was tried";
}

// Records past the database's last one (a crash after the thumbnails of a hand-back were written
// and before its database was): the file is not read, and is made again from the pictures.
TEST_F(StoreTest, AThumbnailFileLongerThanTheDatabaseIsMadeAgain)
{
    for (uint32_t i = 0; i < 3; ++i) {
        const std::string path = root + "/Trip/OneStar/" + std::to_string(i) + ".bmp";
        dbtests::writePicture(path, 160, 120, 0x300000 * (i + 1));
        db().Add(picture(i, "Trip", kRankOneStar, 0, 0, path));
        db().GetIcon(int(i))->CopyTo(dbtests::flatIcon(uint16_t(0x1000 + i)));
    }
    ASSERT_TRUE(db().WriteIcons());
    ASSERT_TRUE(db().Save());
    auto bytes = dbtests::fileBytes(dataFile("icondb.kvi"));
    bytes.resize(bytes.size() + 28800, 0x55);
    testsupport::writeFile(dataFile("icondb.kvi"), std::string(bytes.begin(), bytes.end()));

    delete g_mainDB;
    g_mainDB = new CMainAssetDB;
    ASSERT_TRUE(db().Load());
    EXPECT_FALSE(db().IconsTrusted());
    EXPECT_EQ(shownThumbnail(db(), 0), 0) << "no record of that file is read";
    ASSERT_TRUE(db().RemakeIcons());
    EXPECT_TRUE(db().IconsTrusted());
    EXPECT_EQ(dbtests::fileBytes(dataFile("icondb.kvi")).size(), 3u * 28800);
    for (int i = 0; i < 3; ++i) {
        Img16 fromPicture;
        db().GetAt(i)->MakeIcon(120, 120, fromPicture);
        EXPECT_EQ(shownThumbnail(db(), i), fromPicture.pixel(60, 60)) << i;
        EXPECT_NE(shownThumbnail(db(), i), 0x1000 + i) << i;
    }
}

// A file that only has the name of a purge's thumbnail file is nobody's leftover: the start
// leaves it, and a purge moves it aside before it builds its own.
TEST_F(StoreTest, ANewIconFileNoPurgeNamesIsKept)
{
    testsupport::writeFile(dataFile("newicondb.kvi"), "mine");
    platform::setProgramKind(platform::ProgramKind::Main);
    db().Add(picture(1, "Trip", kRankOneStar));
    db().Add(picture(2, "Trip", kRankThrowAway));
    ASSERT_TRUE(db().Save());
    ASSERT_TRUE(db().Load());
    EXPECT_EQ(testsupport::readFileText(dataFile("newicondb.kvi")), "mine");
    ASSERT_TRUE(CMainAssetDB::PurgeAndSave());
    EXPECT_EQ(g_mainDB->GetCount(), 1);
    EXPECT_EQ(testsupport::readFileText(dataFile("newicondb.kvi.other")), "mine");
}

// Another program (or the user, restoring a backup) replaced the database file since this one
// read it: the save keeps that version beside it and says where, instead of writing over it.
TEST_F(StoreTest, ASaveKeepsADatabaseThatChangedOnDiskSinceItWasRead)
{
    db().Add(picture(1, "Trip", kRankOneStar));
    ASSERT_TRUE(db().Save());
    ASSERT_TRUE(db().Load());
    assetdb::AssetList theirs;
    theirs.push_back(picture(50, "Theirs", kRankBlueRibbon));
    theirs.push_back(picture(51, "Theirs", kRankBlueRibbon));
    ASSERT_TRUE(assetdb::saveMainDb(dataFile("maindb.kvd"), theirs));
    const std::string theirBytes = testsupport::readFileText(dataFile("maindb.kvd"));

    db().Add(picture(2, "Trip", kRankOneStar));
    ASSERT_TRUE(db().Save());
    EXPECT_EQ(testsupport::readFileText(dataFile("maindb.kvd.other")), theirBytes);
    const auto& boxes = testsupport::messageBoxes().texts;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(dataFile("maindb.kvd.other")), std::string::npos) << boxes[0];
    CMainAssetDB mine;
    ASSERT_TRUE(mine.Load(dataFile("maindb.kvd")));
    EXPECT_EQ(mine.GetCount(), 2);

    // Its own saves since are its own business: nothing more is kept aside.
    ASSERT_TRUE(db().Save());
    EXPECT_FALSE(platform::pathExists(dataFile("maindb_2.kvd.other")));
    EXPECT_EQ(boxes.size(), 1u);
}
