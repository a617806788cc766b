/*
 * Tests CMainAssetDB, mostly through the global g_mainDB that dbtests::DbTest provides. It covers
 * adding items and finding them by GUID or path, listing topics, and the nearest-colour search. It
 * also covers the fillers that build bucket lists by topic, rank, search text, or date and colour
 * nearness, along with save, load, text dump and on-demand thumbnails. Items come from
 * dbtests::picture and video, and their GUID first word is the number the tests compare. guidsOf
 * reads those words back in list order and checks each entry's stored database index against its
 * GUID.
 */
#include <gtest/gtest.h>

#include <climits>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CGizmoBucketDB.h"
#include "DbFixtures.h"

using dbtests::guidOf;
using dbtests::picture;
using dbtests::video;

namespace {

class MainAssetDBTest : public dbtests::DbTest {
protected:
    // Most tests act on the shared global database. The local databases (lone, empty, flat,
    // loaded, fresh) stand apart from it.
    CMainAssetDB& db() { return *g_mainDB; }
};

// The GUID words of a list's items, in list order; each is checked against its database index.
std::vector<int> guidsOf(const CAssetBucketDB& list)
{
    std::vector<int> words;
    for (int p = 0; p < list.GetCount(); ++p) {
        words.push_back(int(list.GetAt(p)->guid.data1));
        // This catches a filler that records the wrong database index for an item whose GUID is
        // right.
        EXPECT_EQ(g_mainDB->GetAt(list.GetDbIndex(p))->guid, list.GetAt(p)->guid) << "position " << p;
    }
    return words;
}

}  // namespace

TEST_F(MainAssetDBTest, AddFindAndTopics)
{
    EXPECT_EQ(db().Add(picture(1, "Trip", 0, 0, 0, "/c/Trip/a.jpg")), 0);
    EXPECT_EQ(db().Add(picture(2, "trip", 0, 0, 0, "/c/Trip/A.jpg")), 1);
    // Add does not reject repeats: this item shares both GUID and path with index 0 and still gets
    // a new index.
    EXPECT_EQ(db().Add(picture(1, "Zoo", 0, 0, 0, "/c/Trip/a.jpg")), 2);
    EXPECT_EQ(db().AddCopy(*video(3, "Trip", 0)), 3);
    // A null item returns -1 and adds nothing, so the count stays at 4.
    EXPECT_EQ(db().Add(nullptr), -1);
    EXPECT_EQ(db().GetCount(), 4);
    EXPECT_EQ(db().GetAt(4), nullptr);
    EXPECT_EQ(db().GetAt(-1), nullptr);

    EXPECT_EQ(db().FindByGuid(guidOf(1)), 2) << "the later of two equal GUIDs";
    EXPECT_EQ(db().FindByGuid(guidOf(2)), 1);
    EXPECT_EQ(db().FindByGuid(guidOf(9)), -1);
    EXPECT_EQ(db().FindByGuid(AssetGuid{}), -1);
    // Indices 0 and 2 both hold this path, and the later one, 2, is returned.
    EXPECT_EQ(db().FindByPath("/c/Trip/a.jpg"), 2);
    EXPECT_EQ(db().FindByPath("/c/Trip/A.jpg"), 1) << "paths compare exactly";
    EXPECT_EQ(db().FindByPath("/c/TRIP/a.jpg"), -1);

    std::vector<std::string> topics{"stale"};
    // GetTopics replaces the vector's contents, dropping "stale", and returns the count. "Trip"
    // and "trip" stay distinct, the video's repeated "Trip" is listed once, and order follows
    // first appearance.
    EXPECT_EQ(db().GetTopics(topics), 3);
    EXPECT_EQ(topics, (std::vector<std::string>{"Trip", "trip", "Zoo"}));

    // CheckedIndex keeps a hint whose item has the given GUID. Otherwise it searches by GUID, as
    // the next two lines show.
    EXPECT_EQ(db().CheckedIndex(1, *picture(2, "", 0)), 1);
    EXPECT_EQ(db().CheckedIndex(0, *picture(2, "", 0)), 1) << "a stale index is found by GUID";
    // The out-of-range hint 7 falls back to the GUID search and finds index 3.
    EXPECT_EQ(db().CheckedIndex(7, *picture(3, "", 0)), 3);
    EXPECT_EQ(db().CheckedIndex(0, *picture(8, "", 0)), -1);
    // A negative hint gives -1 even though GUID 2 is present.
    EXPECT_EQ(db().CheckedIndex(-1, *picture(2, "", 0)), -1);
}

TEST_F(MainAssetDBTest, FindNearestColour)
{
    db().Add(picture(0, "", 0, 0, 0x102030));
    db().Add(picture(1, "", 0, 0, 0x102030));
    db().Add(picture(2, "", 0, 0, 0x405060));
    db().Add(video(3, "", 0));  // average colour 0 would be nearest to black, but it is no picture
    db().Add(picture(4, "", 0, 0, 0x405062));
    db().Add(picture(5, "", 0, 0, 0x40505E));

    struct Case {
        const char* name;
        uint32_t colour;
        int skip;  // GUID word of the item to skip, -1 for none
        int expected;
        ColourDifferences diffs;
    };
    // Differences are the query minus the picture, per channel: dB from the low byte and dR from
    // the high byte. In the last case, query 0x415161 gives {-1, 1, 1} against index 4 (0x405062)
    // and {1, 1, 1} against index 2. The two tie and the higher index, 4, wins. Index 5 (0x40505E)
    // is further off at {3, 1, 1}.
    const Case cases[] = {
        {"exact match: the later of two equal pictures", 0x102030, -1, 1, {0, 0, 0}},
        {"exact match of the skipped GUID falls to the earlier one", 0x102030, 1, 0, {0, 0, 0}},
        {"equal distances: the higher index", 0x405060, 2, 5, {2, 0, 0}},
        {"black is nearest to the darkest picture, never the video", 0x000000, -1, 1, {-0x30, -0x20, -0x10}},
        {"nearest by channel sum", 0x415161, -1, 4, {-1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The sentinel 99s show that FindNearestColour overwrites every channel.
        ColourDifferences diffs{99, 99, 99};
        // The skip item is a fresh object with only the GUID set, so skipping matches by GUID
        // rather than by address.
        const auto skip = c.skip >= 0 ? picture(uint32_t(c.skip), "", 0) : nullptr;
        EXPECT_EQ(db().FindNearestColour(c.colour, skip.get(), &diffs), c.expected) << c.name;
        EXPECT_EQ(diffs.dB, c.diffs.dB) << c.name;
        EXPECT_EQ(diffs.dG, c.diffs.dG) << c.name;
        EXPECT_EQ(diffs.dR, c.diffs.dR) << c.name;
    }

    CMainAssetDB lone;
    lone.Add(picture(7, "", 0, 0, 0x123456));
    lone.Add(video(8, "", 0));
    // With its only picture skipped and the video never a candidate, lone has nothing to return.
    EXPECT_EQ(lone.FindNearestColour(0x123456, picture(7, "", 0).get(), nullptr), -1);
    // A lone picture is chosen however far its colour is from the query.
    EXPECT_EQ(lone.FindNearestColour(0xFFFFFF, nullptr, nullptr), 0);
}

TEST_F(MainAssetDBTest, ListFillers)
{
    // GUID word = index.
    db().Add(picture(0, "Trip", kRankUnranked));
    db().Add(picture(1, "trip", kRankThreeStars));
    db().Add(video(2, "TRIP", kRankBlueRibbon));
    db().Add(picture(3, "Trip", kRankOldFiveStars));
    db().Add(picture(4, "Zoo", kRankBlueRibbon));
    db().Add(std::make_unique<CAssetSlideShow>());
    db().GetAt(5)->guid = guidOf(5);
    db().GetAt(5)->topic = "Trip";
    db().GetAt(5)->rank = kRankOneStar;
    db().Add(picture(6, "Trip", kRankThrowAway));
    db().Add(picture(7, "Trip", -3));

    struct Case {
        const char* name;
        uint32_t mask;
        bool pictures, shows, videos;
        std::vector<int> expected;
    };
    // Results run from the highest index down, and the topic matches regardless of case. Items 3,
    // 6 and 7 never appear, even with every mask bit set, and the Zoo item 4 never matches.
    const Case filtered[] = {
        {"ThreeStars and BlueRibbon, never old_FiveStars", 0x18, true, true, true, {2, 1}},
        {"every real rank", 0xFFFFFFFF, true, true, true, {5, 2, 1, 0}},
        {"pictures only", 0xFFFFFFFF, true, false, false, {1, 0}},
        {"slide shows only", 0xFFFFFFFF, false, true, false, {5}},
        {"videos only", 0x10, false, false, true, {2}},
        {"no kind", 0xFFFFFFFF, false, false, false, {}},
    };
    for (const Case& c : filtered) {
        CAssetBucketDB list;
        // The return is the number of entries found, which is also the size of the list built from
        // empty.
        EXPECT_EQ(db().FillBucketFiltered(list, "trip", c.mask, c.pictures, c.shows, c.videos),
                  int(c.expected.size()))
            << c.name;
        EXPECT_EQ(guidsOf(list), c.expected) << c.name;
    }

    CAssetBucketDB ranked;
    ranked.Add(picture(9, "", 0), 0, nullptr);  // fillers append to what is there
    // The preset entry is given index 4 and GUID 4, so guidsOf's index check also holds for it.
    ranked.SetDbIndex(0, 4);
    ranked.GetAt(0)->guid = guidOf(4);
    // The preset entry stays first, and items 5, 2 and 1 are appended. The return is the list's
    // count afterwards, 4, not the three appended.
    EXPECT_EQ(db().FillBucketByTopicAndRank(ranked, "TRIP", kRankOneStar), 4);
    EXPECT_EQ(guidsOf(ranked), (std::vector<int>{4, 5, 2, 1}));

    CGizmoBucketDB picker;
    picker.Add(picture(4, "", 0), 4, nullptr);
    // Unlike the plain bucket, this list is rebuilt. The Zoo entry is dropped, and every Trip item
    // of any rank, including 6 and 7, is listed from the highest index down.
    EXPECT_EQ(db().FillBucketByTopic(picker, "Trip"), 7);
    EXPECT_EQ(guidsOf(picker), (std::vector<int>{7, 6, 5, 3, 2, 1, 0}));
    // Entries placed by FillBucketByTopic carry age -1.
    EXPECT_EQ(picker.GetRelation(0).age, -1);
}

TEST_F(MainAssetDBTest, FillBucketBySearch)
{
    db().Add(picture(0, "Summer trip", 0));
    db().Add(picture(1, "Garden", 0));
    db().GetAt(1)->caption = "roses in the summer";
    db().Add(picture(2, "Winter", 0));
    db().Add(picture(0, "SUMMER again", 0));  // the same GUID as item 0

    CAssetBucketDB list;
    // The text matches topic or caption, regardless of case. Index 3 comes first, and index 0 is
    // then skipped because GUID 0 is already listed.
    EXPECT_EQ(db().FillBucketBySearch(list, "sUmMeR"), 2);
    EXPECT_EQ(guidsOf(list), (std::vector<int>{0, 1})) << "each GUID once, the later record first";
    EXPECT_EQ(list.GetDbIndex(0), 3);
    // A second search adds nothing, and the return is still the list's count of 2.
    EXPECT_EQ(db().FillBucketBySearch(list, "summer"), 2) << "nothing already in the list again";

    CAssetBucketDB all;
    // Empty text matches every item, but the two records with GUID 0 count once.
    EXPECT_EQ(db().FillBucketBySearch(all, ""), 3);
    EXPECT_EQ(db().FillBucketBySearch(all, "nowhere"), 3);
}

TEST_F(MainAssetDBTest, FillGizmoNearestKeepsOnlyWhatItPicksAgain)
{
    // Ten pictures a day apart, all of one colour; the query date picks by date alone.
    const int64_t day = 86400;
    for (uint32_t i = 0; i < 10; ++i)
        db().Add(picture(i, "", 0, 1000000000 + int64_t(i) * day, 0x808080));

    CGizmoBucketDB list;
    EXPECT_EQ(db().FillGizmoNearest(list, 1000000000 + 2 * day, 0x808080, 5), 5);
    // FillGizmoNearest returns the picks plus the entries it removes. With an empty list that is
    // just the 5 picks, each entered at age 0.
    ASSERT_EQ(list.GetCount(), 5);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(list.GetRelation(p).age, 0);

    // Near day 3 the picks are days 3, 4 (a tie with 2 goes to the later item) and 2, all
    // in the list already; days 0 and 1 leave it.
    list.Sort(true);
    // Three picks plus two removals (days 0 and 1) gives 5.
    EXPECT_EQ(db().FillGizmoNearest(list, 1000000000 + 3 * day, 0x808080, 3), 3 + 2);
    std::vector<std::pair<int, int>> rows;
    for (int p = 0; p < list.GetCount(); ++p)
        rows.emplace_back(int(list.GetAt(p)->guid.data1), list.GetRelation(p).age);
    // Entries picked again age by one and keep their place in the list.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {4, 1}}));
}

TEST_F(MainAssetDBTest, FillGizmoNearestScoresDateAndColour)
{
    db().Add(picture(0, "", 0, 1000, 0x000000));
    db().Add(picture(1, "", 0, 2000, 0xFFFFFF));
    db().Add(video(2, "", 0, 3000));
    db().Add(picture(3, "", 0, 5000, 0x804020));

    CGizmoBucketDB list;
    EXPECT_EQ(db().FillGizmoNearest(list, 2000, 0xFFFFFF, 4), 4);
    struct Row {
        int guid, datePercent, colourPercent;
    };
    // Picked in order of nearness; the spans are 1000 back and 3000 forward.
    const Row expected[] = {{1, 0, 100}, {2, 33, 100}, {0, -100, 0}, {3, 100, int32_t(100.0 - 541 / 765.0 * 100.0)}};
    ASSERT_EQ(list.GetCount(), 4);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(int(list.GetAt(p)->guid.data1), expected[p].guid) << p;
        EXPECT_EQ(list.GetRelation(p).datePercent, expected[p].datePercent) << p;
        EXPECT_EQ(list.GetRelation(p).colourPercent, expected[p].colourPercent) << p;
    }

    // Asking for more than the collection holds picks every item once.
    EXPECT_EQ(db().FillGizmoNearest(list, 2000, 0xFFFFFF, 10), 4);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(list.GetRelation(p).age, 1) << p;

    // A count of 0 returns 0 and leaves the list as it was.
    EXPECT_EQ(db().FillGizmoNearest(list, 2000, 0xFFFFFF, 0), 0);
    CMainAssetDB empty;
    EXPECT_EQ(empty.FillGizmoNearest(list, 2000, 0xFFFFFF, 3), 0);
    EXPECT_EQ(list.GetCount(), 4) << "a query that cannot run ages nothing";
}

TEST_F(MainAssetDBTest, FillGizmoNearestFiveRowsThreePicksTwoAgain)
{
    for (uint32_t i = 0; i < 8; ++i)
        db().Add(picture(i, "", 0, int64_t(i) * 100, 0x808080));
    CGizmoBucketDB list;
    for (int i = 0; i < 5; ++i) {
        list.AddCopy(*db().GetAt(i), i, nullptr);
        list.RelationAt(i)->age = 0;
    }
    // Near 420 the picks are 4 and 3 (in the list) and 5 (new); 0, 1 and 2 leave.
    EXPECT_EQ(db().FillGizmoNearest(list, 420, 0x808080, 3), 6);
    std::vector<std::pair<int, int>> rows;
    for (int p = 0; p < list.GetCount(); ++p)
        rows.emplace_back(int(list.GetAt(p)->guid.data1), list.GetRelation(p).age);
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{3, 1}, {4, 1}, {5, 0}}));
}

TEST_F(MainAssetDBTest, FillGizmoNearestSurvivesExtremeDates)
{
    db().Add(picture(0, "", 0, LLONG_MIN, 0));
    db().Add(picture(1, "", 0, LLONG_MAX, 0));
    db().Add(picture(2, "", 0, 0, 0));
    CGizmoBucketDB list;
    // Spans computed from LLONG_MIN to LLONG_MAX must not overflow.
    EXPECT_EQ(db().FillGizmoNearest(list, LLONG_MAX, 0, 3), 3);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(int(list.GetAt(0)->guid.data1), 1);
    EXPECT_EQ(int(list.GetAt(1)->guid.data1), 2);
    EXPECT_EQ(int(list.GetAt(2)->guid.data1), 0);
    EXPECT_EQ(list.GetRelation(0).datePercent, 0) << "an empty span gives 0";
    // Date 0 lies 2^63-1 back along a back span of 2^64-1, just under half, so it truncates to
    // -49.
    EXPECT_EQ(list.GetRelation(1).datePercent, -49);
    EXPECT_EQ(list.GetRelation(2).datePercent, -100);

    // One date for the whole collection: both spans are empty.
    CMainAssetDB flat;
    flat.Add(picture(5, "", 0, 777, 0));
    flat.Add(picture(6, "", 0, 777, 0));
    CGizmoBucketDB rows;
    // Both spans are empty, so every date score is 0.
    EXPECT_EQ(flat.FillGizmoNearest(rows, 777, 0, 2), 2);
    EXPECT_EQ(rows.GetRelation(0).datePercent, 0);
    EXPECT_EQ(rows.GetRelation(1).datePercent, 0);
}

TEST_F(MainAssetDBTest, SaveLoadAndDump)
{
    db().Add(picture(1, "Trip", kRankTwoStars, 1073304000, 0x112233, root + "/Trip/TwoStars/a.jpg"));
    db().Add(video(2, "Zoo", kRankBlueRibbon, 1073304000));
    ASSERT_TRUE(db().Save());
    ASSERT_TRUE(db().DumpText());
    EXPECT_EQ(countInLog("Database Saved."), 1);
    const std::string dump = testsupport::readFileText(dataFile("maindb.txt"));
    // The text dump starts with a version line and an item count, using CRLF line endings.
    EXPECT_EQ(dump.rfind("Version = 11\r\nNumber of Assets = 2\r\n", 0), 0u);

    CMainAssetDB loaded;
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(static_cast<const CAssetImage&>(*loaded.GetAt(0)).averageColour, 0x112233);
    EXPECT_EQ(loaded.GetAt(1)->topic, "Zoo");
    // Loading gives each item a thumbnail record, even though the pixels may not be read yet.
    EXPECT_NE(loaded.GetIcon(1), nullptr) << "a thumbnail record for every item";

    // Load replaces what was there; a missing file or one of another version loads nothing.
    EXPECT_FALSE(loaded.Load(dataFile("absent.kvd")));
    EXPECT_EQ(loaded.GetCount(), 0);
    testsupport::writeFile(dataFile("old.kvd"), std::string("\x0a\0\0\0\0\0\0\0", 8));
    // An eight-byte file with a different header is also rejected.
    EXPECT_FALSE(loaded.Load(dataFile("old.kvd")));

    // Without a data folder the default paths name nothing, and nothing is written.
    g_dirTree = nullptr;
    // With g_dirTree null there is no data folder, so both default-path calls fail.
    EXPECT_FALSE(db().Save());
    EXPECT_FALSE(db().Load());
    // The tree is put back so the rest of the test uses real paths again.
    g_dirTree = tree.get();
    EXPECT_FALSE(db().Save(root + "/no/such/folder/maindb.kvd"));
    // Failed saves do not log "Database Saved.", so the count stays at 1.
    EXPECT_EQ(countInLog("Database Saved."), 1);
}

TEST_F(MainAssetDBTest, ThumbnailsLoadOnDemandAndWriteBack)
{
    for (uint32_t i = 0; i < 3; ++i)
        db().Add(picture(i, "", 0));
    db().GetIcon(0)->CopyTo(dbtests::flatIcon(0x1234));
    db().GetIcon(2)->CopyTo(dbtests::flatIcon(0xABCD));
    ASSERT_TRUE(db().WriteIcons());
    const auto bytes = dbtests::fileBytes(dataFile("icondb.kvi"));
    // Each record is 28800 bytes, that is 120 by 120 sixteen-bit pixels, with one record per item
    // in index order.
    ASSERT_EQ(bytes.size(), 3u * 28800);
    // Pixels are stored low byte first, so 0x1234 is written as 0x34 then 0x12.
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    EXPECT_EQ(bytes[28800], 0) << "a record without a thumbnail is zero-filled";
    // Record 2 starts at byte 57600, and its first pixel's high byte is 0xAB.
    EXPECT_EQ(bytes[2 * 28800 + 1], 0xAB);

    CMainAssetDB fresh;
    for (uint32_t i = 0; i < 4; ++i)
        fresh.Add(picture(i, "", 0));
    const int before = countInLog("Icon loaded.");
    const Img16* icon = fresh.GetIcon(2);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->pixels(), nullptr);
    EXPECT_EQ(icon->pixel(119, 119), 0xABCD);
    EXPECT_EQ(countInLog("Icon loaded."), before + 1);
    // The same pointer comes back, and the log shows no second read.
    EXPECT_EQ(fresh.GetIcon(2), icon);
    EXPECT_EQ(countInLog("Icon loaded."), before + 1) << "a held thumbnail is not read again";

    const int missing = countInLog("Icon not found.");
    EXPECT_EQ(fresh.GetIcon(3)->pixels(), nullptr) << "past the file's end";
    EXPECT_EQ(fresh.GetIcon(4), nullptr);
    EXPECT_EQ(fresh.GetIcon(-1), nullptr);
    // The three misses are index 3 (past the file's end) and the out-of-range indices 4 and -1.
    EXPECT_EQ(countInLog("Icon not found."), missing + 3);
    EXPECT_EQ(fresh.GetIcon(2), icon) << "a held thumbnail stays where it is while others are asked for";

    // Items added after thumbnails were held have slots of their own; the held ones keep theirs.
    fresh.Add(picture(4, "", 0));
    ASSERT_NE(fresh.GetIcon(4), nullptr);
    // The new item gets an empty slot, and adding it leaves the held thumbnail of item 2 intact.
    EXPECT_EQ(fresh.GetIcon(4)->pixels(), nullptr);
    EXPECT_EQ(fresh.GetIcon(2)->pixel(119, 119), 0xABCD);
}
