/*
 * Tests the list of assets that a show is built from. The list holds each position's item,
 * database index and transition in step, and also handles stored settings, sorting, copying,
 * importing files and display images made from database thumbnails. Each test works on the DbTest
 * fixture, whose global main database (g_mainDB) and folder-and-settings object (g_dirTree) the
 * list consults. Test items come from dbtests::picture and video, whose first argument is the GUID
 * word. Most tests pass that same word as the database index, so guidsOf can check the order and
 * also that indices moved with their items. Transitions are made from animation templates or
 * passed in already built.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetSlideShow.h"
#include "CameraFixtures.h"
#include "DbFixtures.h"
#include "imaging/Anim.h"
#include "imaging/Constants.h"
#include "imaging/XForm.h"
#include "platform/Settings.h"

using dbtests::guidOf;
using dbtests::picture;
using dbtests::video;

namespace {

class AssetBucketTest : public dbtests::DbTest {
protected:
    // Every position's GUID word, in list order: shows both the order and that the arrays
    // moved together (the database index of each test item is its GUID word).
    static std::vector<int> guidsOf(const CAssetBucketDB& list)
    {
        std::vector<int> words;
        for (int p = 0; p < list.GetCount(); ++p) {
            words.push_back(int(list.GetAt(p)->guid.data1));
            // This check holds only where Add was given the GUID word as the index, as in every
            // test that calls guidsOf.
            EXPECT_EQ(list.GetDbIndex(p), int(list.GetAt(p)->guid.data1)) << "position " << p;
        }
        return words;
    }
};

// Copies the whole settings array into a vector, so one assertion covers all 21 values.
std::vector<int32_t> settingsOf(const CAssetBucketDB& list)
{
    return {std::begin(list.settings), std::end(list.settings)};
}

}  // namespace

TEST_F(AssetBucketTest, FreshListHasStoredDefaults)
{
    CAssetBucketDB list;
    EXPECT_EQ(settingsOf(list),
              (std::vector<int32_t>{2000, 6000, 5, 1, 1, 0, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 32, 40, 16, 1}));
    EXPECT_EQ(list.timespanFlag, 0);
    EXPECT_EQ(list.showKind, kShowSlideShow);
    EXPECT_EQ(list.displayWidth, 180);
    EXPECT_EQ(list.displayHeight, 180);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetName(), "");
    EXPECT_EQ(list.GetAudioFile(), "");
}

TEST_F(AssetBucketTest, ProductValuesOverrideTheFirstSixSettingsOnly)
{
    // The product values are written before the list exists, because construction is when the list
    // reads them.
    platform::SettingsStore product(platform::SettingsStore::Scope::Product);
    product.writeDword(constants::kRegSShowTransitionTime, 1500);
    product.writeDword(constants::kRegSShowDisplayTime, 9000);
    product.writeDword(constants::kRegSShowTransitionType, 2);
    product.writeDword(constants::kRegSShowTitles, 0);
    product.writeDword(constants::kRegSShowCaptions, 0);
    product.writeDword(constants::kRegSShowPhotoDates, 1);
    CAssetBucketDB list;
    EXPECT_EQ(settingsOf(list),
              (std::vector<int32_t>{1500, 9000, 2, 0, 0, 1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 32, 40, 16, 1}));

    // Without the folder-and-settings object nothing is read.
    g_dirTree = nullptr;
    CAssetBucketDB bare;
    EXPECT_EQ(bare.settings[CAssetBucketDB::kTransitionTime], 2000);
    g_dirTree = tree.get();
}

TEST_F(AssetBucketTest, InsertionsKeepTheThreeArraysInStep)
{
    CAssetBucketDB list;
    EXPECT_EQ(list.Add(picture(0, "", 0), 0, nullptr), 0);
    EXPECT_EQ(list.Add(picture(2, "", 0), 2, nullptr), 1);
    // A null item is refused with -1, and nothing is added.
    EXPECT_EQ(list.Add(nullptr, 9, nullptr), -1);

    // InsertAt only inserts before an existing position.
    EXPECT_TRUE(list.InsertAt(1, picture(1, "", 0), 1, nullptr));
    // After the insert at 1 the count is 3, so 3 is past the last position and is refused, as is
    // -1.
    EXPECT_FALSE(list.InsertAt(3, picture(7, "", 0), 7, nullptr));
    EXPECT_FALSE(list.InsertAt(-1, picture(7, "", 0), 7, nullptr));
    EXPECT_EQ(guidsOf(list), (std::vector<int>{0, 1, 2}));

    // A copy inserted at the count is appended; beyond it nothing happens.
    const auto three = picture(3, "", 0);
    // InsertCopyAt accepts 0 through the count. 3 equals the count, so the copy is appended, while
    // 9 and -1 return -1.
    EXPECT_EQ(list.InsertCopyAt(3, *three, 3, nullptr), 3);
    EXPECT_EQ(list.InsertCopyAt(9, *three, 3, nullptr), -1);
    EXPECT_EQ(list.InsertCopyAt(-1, *three, 3, nullptr), -1);
    const auto four = picture(4, "", 0);
    // Inserting at 0 shifts everything, giving 4, 0, 1, 2, 3.
    EXPECT_EQ(list.InsertCopyAt(0, *four, 4, nullptr), 0);
    EXPECT_EQ(guidsOf(list), (std::vector<int>{4, 0, 1, 2, 3}));
    EXPECT_NE(list.GetAt(4), three.get()) << "the list holds its own copy";

    // Each item was added with a null template, so no position has a transition.
    for (int p = 0; p < list.GetCount(); ++p)
        EXPECT_EQ(list.GetTransition(p), nullptr);
    // Position 5 is one past the end, so GetAt returns null and GetDbIndex returns -1.
    EXPECT_EQ(list.GetAt(5), nullptr);
    EXPECT_EQ(list.GetDbIndex(5), -1);

    // Removing position 1 drops item 0. Position 7 is out of range and changes nothing.
    // TruncateFrom(2) then keeps positions 0 and 1.
    list.RemoveAt(1);
    list.RemoveAt(7);
    EXPECT_EQ(guidsOf(list), (std::vector<int>{4, 1, 2, 3}));
    list.TruncateFrom(2);
    EXPECT_EQ(guidsOf(list), (std::vector<int>{4, 1}));
}

TEST_F(AssetBucketTest, AddCopyTakesOnlyTheThreeKinds)
{
    // This class implements only Load and Save and is none of the accepted kinds, so AddCopy
    // refuses it. The final count of 2 confirms nothing was added for it.
    class Plain final : public CAssetBase {
    public:
        bool Load(platform::ByteReader&) override { return false; }
        bool Save(platform::ByteWriter&) const override { return false; }
    };
    CAssetBucketDB list;
    EXPECT_EQ(list.AddCopy(Plain(), 0, nullptr), -1);
    EXPECT_EQ(list.AddCopy(CAssetSlideShow("/x.qvr"), 0, nullptr), 0);
    EXPECT_EQ(list.AddCopy(*video(1, "", 0), 1, nullptr), 1);
    EXPECT_EQ(list.GetAt(0)->GetType(), CAssetBase::kTypeSlideShow);
    EXPECT_EQ(list.GetAt(1)->GetType(), CAssetBase::kTypeVideo);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(AssetBucketTest, SortsKeepEachPositionsValuesTogether)
{
    struct Case {
        const char* name;
        bool byName;
        int flag;
        std::vector<int> expected;
    };
    // Items 0, 1, 2: dated 2001, 1999, 2005 and named b.jpg, A.jpg, c.jpg.
    const Case cases[] = {
        {"newest first", false, 0, {2, 0, 1}},
        {"oldest first", false, 1, {1, 0, 2}},
        {"names ascending, case ignored", true, 1, {1, 0, 2}},
        {"names descending", true, 0, {2, 0, 1}},
    };
    // By full path the folders would sort 2001, aa, zz and give 0, 2, 1. The expected name orders
    // therefore show that only the file name counts. Ignoring case, A < b < c gives 1, 0, 2
    // ascending. Flag 1 means oldest first or ascending, and flag 0 means newest first or
    // descending.
    for (const Case& c : cases) {
        CAssetBucketDB list;
        list.Add(picture(0, "", 0, 978307200, 0, "/p/2001/b.jpg"), 0, nullptr);
        list.Add(picture(1, "", 0, 915148800, 0, "/p/zz/A.jpg"), 1, nullptr);
        list.Add(picture(2, "", 0, 1104537600, 0, "/p/aa/c.jpg"), 2, nullptr);
        if (c.byName)
            list.SortByName(c.flag);
        else
            list.SortByDate(c.flag);
        EXPECT_EQ(guidsOf(list), c.expected) << c.name;
    }
}

TEST_F(AssetBucketTest, FindRemoveAndCopy)
{
    CAssetBucketDB list;
    list.Add(picture(0, "", kRankThrowAway), 0, nullptr);
    list.Add(picture(1, "", kRankOneStar), 1, nullptr);
    list.Add(picture(2, "", kRankThrowAway), 2, nullptr);
    list.Add(picture(3, "", kRankThrowAway), 3, nullptr);
    auto twin = picture(1, "", kRankBlueRibbon);
    // A second item with GUID 1 goes to position 4. FindByGuid must return position 1, the earlier
    // match.
    list.Add(std::move(twin), 1, nullptr);
    EXPECT_EQ(list.FindByGuid(guidOf(1)), 1) << "the first of two";
    EXPECT_EQ(list.FindByGuid(guidOf(9)), -1);

    CAssetBucketDB copy;
    copy.SetName("Summer");
    copy.Add(picture(8, "", 0), 8, nullptr);
    list.SetName("Trip");
    list.SetAudioFile("/music/a.mp3");
    list.showKind = kShowTileGame;
    list.timespanFlag = 1;
    list.settings[CAssetBucketDB::kMosaicNoise] = 12;
    list.displayWidth = 64;
    // CopyFrom replaces the target's own item 8 and its name. It takes the items, name, audio
    // file, show kind, flag, settings and display size.
    copy.CopyFrom(list);
    EXPECT_EQ(guidsOf(copy), (std::vector<int>{0, 1, 2, 3, 1}));
    EXPECT_EQ(copy.GetName(), "Trip");
    EXPECT_EQ(copy.GetAudioFile(), "/music/a.mp3");
    EXPECT_EQ(copy.showKind, kShowTileGame);
    EXPECT_EQ(copy.timespanFlag, 1);
    EXPECT_EQ(copy.settings[CAssetBucketDB::kMosaicNoise], 12);
    EXPECT_EQ(copy.displayWidth, 64);
    // The copy holds its own item objects, not the source's pointers.
    EXPECT_NE(copy.GetAt(0), list.GetAt(0));

    // Items 0, 2 and 3 are ranked throw-away and are removed, leaving both GUID-1 items.
    list.RemoveThrowAway();
    EXPECT_EQ(guidsOf(list), (std::vector<int>{1, 1}));
    list.GetAt(0)->rank = kRankThrowAway;
    list.GetAt(1)->rank = kRankThrowAway;
    list.RemoveThrowAway();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetName(), "Trip") << "Clear and removals keep the show's fields";
}

TEST_F(AssetBucketTest, DropMissingFilesComparesPathsExactly)
{
    const std::string folder = testsupport::makeTempFolder("drop");
    testsupport::writeFile(folder + "/Here.jpg", "x");
    CAssetBucketDB list;
    list.Add(picture(0, "", 0, 0, 0, folder + "/Here.jpg"), 0, nullptr);
    list.Add(picture(1, "", 0, 0, 0, folder + "/here.jpg"), 1, nullptr);
    list.Add(picture(2, "", 0, 0, 0, folder + "/gone.jpg"), 2, nullptr);
    // Only Here.jpg exists on disk. here.jpg differs from it only in case, and gone.jpg is absent,
    // so both of those are dropped.
    list.DropMissingFiles();
    EXPECT_EQ(guidsOf(list), (std::vector<int>{0}));
}

TEST_F(AssetBucketTest, ResolveIconsFindsWhereTheCollectionKeepsEachItem)
{
    // The main database holds item 5 at index 0 and item 6 at index 1.
    g_mainDB->Add(picture(5, "", 0));
    g_mainDB->Add(picture(6, "", 0));
    CAssetBucketDB list;
    list.Add(picture(6, "", 0), 0, nullptr);
    list.Add(picture(7, "", 0), 1, nullptr);
    list.Add(std::make_unique<CAssetImage>(), 0, nullptr);
    // Item 6 is found at 1. GUID 7 is not stored, so it gets -1. The default image has no GUID, so
    // it also gets -1 although it was added with index 0, which belongs to item 5.
    list.ResolveIcons();
    EXPECT_EQ(list.GetDbIndex(0), 1);
    EXPECT_EQ(list.GetDbIndex(1), -1);
    EXPECT_EQ(list.GetDbIndex(2), -1) << "an item without identity is never a stored one";
}

TEST_F(AssetBucketTest, ImportFilesTypesFilesByExtension)
{
    const std::string folder = testsupport::makeTempFolder("import");
    for (const char* name : {"x.JPG", "y.txt", "z.avi", "show.QVR", "noext"})
        testsupport::writeFile(folder + "/" + name, "data");
    // The modification time of x.JPG is read so the import's date can be compared with it.
    struct stat st {};
    ::stat((folder + "/x.JPG").c_str(), &st);

    CAssetBucketDB list;
    // Three of the five files are taken; y.txt and noext are left out. The three are typed by
    // extension without regard to case.
    EXPECT_EQ(list.ImportFiles(folder + "/*", true), 3);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0)->path, folder + "/show.QVR");
    EXPECT_EQ(list.GetAt(0)->GetType(), CAssetBase::kTypeSlideShow);
    EXPECT_EQ(list.GetAt(1)->path, folder + "/x.JPG");
    EXPECT_EQ(list.GetAt(1)->GetType(), CAssetBase::kTypeImage);
    EXPECT_EQ(list.GetAt(1)->date, int64_t(st.st_mtime));
    EXPECT_EQ(list.GetAt(2)->GetType(), CAssetBase::kTypeVideo);
    for (int p = 0; p < 3; ++p) {
        // Each import gets its own new GUID, takes the managed flag from the argument and is not
        // linked to a stored record.
        EXPECT_FALSE(list.GetAt(p)->guid.isNull());
        EXPECT_TRUE(list.GetAt(p)->managedFile);
        EXPECT_EQ(list.GetDbIndex(p), -1);
    }
    EXPECT_NE(list.GetAt(0)->guid, list.GetAt(1)->guid);

    // A pattern matches without regard to case; an unmanaged import says so on its items.
    CAssetBucketDB some;
    EXPECT_EQ(some.ImportFiles(folder + "/*.jpg", false), 1);
    EXPECT_FALSE(some.GetAt(0)->managedFile);
}

TEST_F(AssetBucketTest, ImportFilesTakesAnExistingPathLiterally)
{
    // '*' and '?' are ordinary characters in Linux names: a file so named is that file, not a
    // pattern that would also take its neighbours.
    const std::string folder = testsupport::makeTempFolder("literal");
    testsupport::writeFile(folder + "/what?.jpg", "a");
    testsupport::writeFile(folder + "/whatX.jpg", "b");
    testsupport::writeFile(folder + "/star*.png", "c");
    CAssetBucketDB list;
    // The literal file is taken on its own. whatX.jpg, which the '?' pattern would also match, is
    // left out.
    EXPECT_EQ(list.ImportFiles(folder + "/what?.jpg", true), 1);
    EXPECT_EQ(list.ImportFiles(folder + "/star*.png", true), 1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->path, folder + "/what?.jpg");
    EXPECT_EQ(list.GetAt(1)->path, folder + "/star*.png");
    // A name that exists nowhere and holds no wildcard adds nothing.
    EXPECT_EQ(list.ImportFiles(folder + "/missing.jpg", true), 0);
}

TEST_F(AssetBucketTest, ImportFilesOfAStoredFileYieldsTheStoredRecord)
{
    const std::string path = root + "/Trip/BlueRibbon/lake.jpg";
    testsupport::writeFile(path, "jpeg");
    // The unrelated record fills index 0, so the stored record's index, 1, differs from the list
    // position.
    g_mainDB->Add(picture(1, "Other", 0));
    auto stored = picture(42, "Trip", kRankBlueRibbon, 1073304000, 0x336699, path);
    stored->caption = "At the lake";
    stored->AddEdit(std::make_unique<CXFormMirror>());
    g_mainDB->Add(std::move(stored));

    CAssetBucketDB list;
    // The stored record's GUID, rank, topic, caption, date, edits and average colour replace
    // anything read from the file.
    ASSERT_EQ(list.ImportFiles(path, false), 1);
    const auto& item = static_cast<const CAssetImage&>(*list.GetAt(0));
    EXPECT_EQ(list.GetDbIndex(0), 1);
    EXPECT_EQ(item.guid, guidOf(42));
    EXPECT_EQ(item.rank, kRankBlueRibbon);
    EXPECT_EQ(item.topic, "Trip");
    EXPECT_EQ(item.caption, "At the lake");
    EXPECT_EQ(item.date, 1073304000);
    ASSERT_EQ(item.edits.size(), 1u);
    EXPECT_EQ(item.averageColour, 0x336699);
    EXPECT_TRUE(item.managedFile) << "the stored record's flag replaces the argument";

    // Another case of the same name is another file.
    testsupport::writeFile(root + "/Trip/BlueRibbon/LAKE.jpg", "jpeg");
    CAssetBucketDB other;
    // LAKE.jpg differs from lake.jpg only in case. It therefore gets no database index and a fresh
    // GUID.
    ASSERT_EQ(other.ImportFiles(root + "/Trip/BlueRibbon/LAKE.jpg", false), 1);
    EXPECT_EQ(other.GetDbIndex(0), -1);
    EXPECT_NE(other.GetAt(0)->guid, guidOf(42));
}

TEST_F(AssetBucketTest, ImportFilesTurnsANewCameraPictureButNotAStoredOne)
{
    // Both lie on their side; the stored one's record holds no edits (the user undid its turn).
    const std::string folder = root + "/Trip/BlueRibbon";
    // Both files carry the same orientation block. The new one gets the turn the test expects,
    // while the stored one takes its record's empty edit list.
    for (const char* name : {"new.jpg", "stored.jpg"})
        cameratests::writeCameraJpeg(folder + "/" + name, 6, cameratests::orientationBlock(6));
    g_mainDB->Add(picture(42, "Trip", kRankBlueRibbon, 0, 0, folder + "/stored.jpg"));

    CAssetBucketDB list;
    ASSERT_EQ(list.ImportFiles(folder + "/*.jpg", false), 2);
    ASSERT_EQ(list.GetAt(0)->path, folder + "/new.jpg");
    EXPECT_EQ(cameratests::editsOf(*list.GetAt(0)), std::vector<std::string>{"turn 270"});
    EXPECT_EQ(cameratests::editsOf(*list.GetAt(1)), std::vector<std::string>{});
}

TEST_F(AssetBucketTest, ImportFilesDatesANewPictureWhenItWasTakenAndAStoredOneAsStored)
{
    const std::string folder = root + "/Trip/BlueRibbon";
    for (const char* name : {"new.jpg", "stored.jpg"})
        cameratests::writeCameraJpeg(folder + "/" + name, 1, cameratests::takenBlock("2021:07:14 15:30:05"));
    g_mainDB->Add(picture(42, "Trip", kRankBlueRibbon, 1073304000, 0, folder + "/stored.jpg"));

    CAssetBucketDB list;
    ASSERT_EQ(list.ImportFiles(folder + "/*.jpg", false), 2);
    ASSERT_EQ(list.GetAt(0)->path, folder + "/new.jpg");
    EXPECT_EQ(list.GetAt(0)->date, 1626276605) << "2021-07-14 15:30:05, as the camera said";
    EXPECT_EQ(list.GetAt(1)->date, 1073304000);
}

TEST_F(AssetBucketTest, AddCopyWithIconUsesTheThumbnailWithoutOpeningTheFile)
{
    // The file does not exist: a display image can only have come from the thumbnail.
    const int j = g_mainDB->Add(picture(1, "Trip", 0, 0, 0, root + "/Trip/Unranked/none.jpg"));
    // The thumbnail is filled with the 16-bit value 0xF800, which the display image is expected to
    // show widened to 0xF80000.
    g_mainDB->GetIcon(j)->CopyTo(dbtests::flatIcon(0xF800));

    struct Case {
        const char* name;
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // 120 is the thumbnail's size, so the first case uses the thumbnail as is and the second
    // shrinks it.
    const Case cases[] = {
        {"thumbnail size", 120, 120, 120, 120},
        {"smaller: shrunk", 60, 60, 60, 60},
    };
    for (const Case& c : cases) {
        CAssetBucketDB list;
        list.displayWidth = c.width;
        list.displayHeight = c.height;
        // The index is given as -1, yet the list finds the stored item by GUID and records j.
        ASSERT_EQ(list.AddCopyWithIcon(*g_mainDB->GetAt(j), -1, nullptr), 0) << c.name;
        EXPECT_EQ(list.GetDbIndex(0), j) << c.name << ": found by GUID";
        const Img32& shown = list.GetAt(0)->displayImage;
        ASSERT_TRUE(shown.hasPixels()) << c.name;
        EXPECT_EQ(shown.width(), c.expectedWidth) << c.name;
        EXPECT_EQ(shown.height(), c.expectedHeight) << c.name;
        EXPECT_EQ(shown.pixel(c.expectedWidth / 2, c.expectedHeight / 2), 0xF80000u) << c.name;
    }

    // Larger than the thumbnail: the item renders from its file, which is missing.
    CAssetBucketDB large;
    ASSERT_EQ(large.AddCopyWithIcon(*g_mainDB->GetAt(j), j, nullptr), 0);
    EXPECT_FALSE(large.GetAt(0)->displayImage.hasPixels());
}

TEST_F(AssetBucketTest, AWorkingCopysDisplayImageRefreshesTheThumbnail)
{
    const int j = g_mainDB->Add(picture(1, "Trip", 0));
    g_mainDB->GetIcon(j)->CopyTo(dbtests::flatIcon(0xF800));
    auto edited = picture(1, "Trip", 0);
    Img32 shown;
    shown.Create(240, 240);
    shown.Fill(0x0000FF);
    edited->SetDisplayImage(std::move(shown));

    CAssetBucketDB list;
    list.displayWidth = list.displayHeight = 120;
    // The working copy's 240 x 240 display image is written back into the stored 16-bit thumbnail,
    // where 0x0000FF becomes 0x001F. The list's 120 display image then reads 0x0000F8, because the
    // low bits are lost in the round trip.
    ASSERT_EQ(list.AddCopyWithIcon(*edited, j, nullptr), 0);
    EXPECT_EQ(g_mainDB->GetIcon(j)->pixel(60, 60), 0x001F);
    EXPECT_EQ(list.GetAt(0)->displayImage.pixel(60, 60), 0x0000F8u);
}

TEST_F(AssetBucketTest, DisplayImagesComeFromThumbnailsNeverEnlarged)
{
    const int a = g_mainDB->Add(picture(1, "", 0));
    g_mainDB->Add(picture(2, "", 0));
    g_mainDB->GetIcon(a)->CopyTo(dbtests::flatIcon(0x07E0));

    CAssetBucketDB list;
    list.Add(picture(1, "", 0), a, nullptr);
    list.Add(picture(2, "", 0), 1, nullptr);  // no thumbnail in memory or file
    list.Add(picture(3, "", 0), -1, nullptr);
    // 300 is larger than the 120 thumbnail. Item 0 is left at 120 rather than enlarged, items 1
    // and 2 get no image, and the call returns false.
    list.displayWidth = list.displayHeight = 300;
    EXPECT_FALSE(list.DisplayImagesFromIcons());
    EXPECT_EQ(list.GetAt(0)->displayImage.width(), 120);
    EXPECT_EQ(list.GetAt(0)->displayImage.pixel(3, 3), 0x00FC00u);
    EXPECT_FALSE(list.GetAt(1)->displayImage.hasPixels());

    list.RemoveAt(2);
    list.RemoveAt(1);
    list.displayWidth = 90;
    list.displayHeight = 60;
    // With only item 0 left, a 90 x 60 size fits within the thumbnail. The call succeeds and
    // scales the image to exactly 90 x 60.
    EXPECT_TRUE(list.DisplayImagesFromIcons());
    EXPECT_EQ(list.GetAt(0)->displayImage.width(), 90);
    EXPECT_EQ(list.GetAt(0)->displayImage.height(), 60);

    // SetDisplaySize stores the new size and redraws the display images at once.
    list.SetDisplaySize(40, 40);
    EXPECT_EQ(list.displayWidth, 40);
    EXPECT_EQ(list.GetAt(0)->displayImage.width(), 40);
    EXPECT_EQ(list.GetAt(0)->displayImage.pixel(20, 20), 0x00FC00u);
}

TEST_F(AssetBucketTest, SetDisplaySizeRendersFromTheFileWhenTheThumbnailIsTooSmall)
{
    const std::string path = root + "/Trip/Unranked/red.bmp";
    dbtests::writePicture(path, 400, 400, 0xE00000);
    const int j = g_mainDB->Add(picture(1, "Trip", 0, 0, 0, path));
    g_mainDB->GetIcon(j)->CopyTo(dbtests::flatIcon(0x07E0));
    CAssetBucketDB list;
    list.Add(picture(1, "Trip", 0, 0, 0, path), j, nullptr);
    // 200 is larger than the 120 thumbnail, so the image is rendered from the 400 x 400 file and
    // shows the file's colour, not the thumbnail's.
    list.SetDisplaySize(200, 200);
    ASSERT_TRUE(list.GetAt(0)->displayImage.hasPixels());
    EXPECT_EQ(list.GetAt(0)->displayImage.width(), 200);
    EXPECT_EQ(list.GetAt(0)->displayImage.pixel(100, 100), 0xE00000u);
}

TEST_F(AssetBucketTest, AStaleIndexIsNotTrustedForAThumbnail)
{
    // After a purge the database moved: index 0 now holds another item.
    const int other = g_mainDB->Add(picture(7, "", 0));
    const int mine = g_mainDB->Add(picture(1, "", 0));
    g_mainDB->GetIcon(other)->CopyTo(dbtests::flatIcon(0x07E0));
    g_mainDB->GetIcon(mine)->CopyTo(dbtests::flatIcon(0xF800));
    CAssetBucketDB list;
    list.Add(picture(1, "", 0), other, nullptr);
    list.displayWidth = list.displayHeight = 120;
    // The item came with index `other` but has GUID 1. The call checks the GUID, corrects the
    // index to `mine`, and draws from mine's thumbnail, so 0xF800 appears widened to 0xF80000.
    EXPECT_TRUE(list.DisplayImagesFromIcons());
    EXPECT_EQ(list.GetDbIndex(0), mine);
    EXPECT_EQ(list.GetAt(0)->displayImage.pixel(5, 5), 0xF80000u);
}

TEST_F(AssetBucketTest, TransitionsComeFromTemplatesForTheirSlide)
{
    std::unique_ptr<CAnimBase> templ = CreateAnim(kAnimReveal, nullptr);
    templ->SetDuration(1.25f);
    static_cast<CAnimDirected&>(*templ).SetDirection(1);
    CAssetImage slide;
    // The template's kind, duration and direction are copied into a new transition bound to the
    // given slide. A null template or a null slide gives null.
    TransitionPtr made = MakeTransitionFrom(templ.get(), &slide);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), kAnimReveal);
    EXPECT_EQ(made->Slide(), &slide);
    EXPECT_FLOAT_EQ(made->Duration(), 1.25f);
    EXPECT_EQ(static_cast<const CAnimDirected&>(*made).Direction(), 1);

    EXPECT_EQ(MakeTransitionFrom(nullptr, &slide), nullptr);
    EXPECT_EQ(MakeTransitionFrom(templ.get(), nullptr), nullptr);
}

TEST_F(AssetBucketTest, CopiesGetTransitionsOfTheTemplatesKindForThemselves)
{
    const AnimType kinds[] = {kAnimWipe, kAnimFadeIn, kAnimFadeOut, kAnimFadeOutIn, kAnimCrossFade, kAnimReveal};
    CAssetBucketDB list;
    const auto item = picture(1, "", 0);
    for (const AnimType kind : kinds) {
        std::unique_ptr<CAnimBase> templ = CreateAnim(kind, nullptr);
        templ->SetDuration(0.75f);
        // The six kinds fill positions 0 to 5. Each transition is made from its template for the
        // list's own copy, not for `item`.
        const int p = list.AddCopy(*item, 1, templ.get());
        ASSERT_NE(list.GetTransition(p), nullptr) << kind;
        EXPECT_EQ(list.GetTransition(p)->GetType(), kind);
        EXPECT_EQ(list.GetTransition(p)->Slide(), list.GetAt(p)) << kind << ": made for the list's own copy";
        EXPECT_FLOAT_EQ(list.GetTransition(p)->Duration(), 0.75f) << kind;
    }
    std::unique_ptr<CAnimBase> wipe = CreateAnim(kAnimWipe, nullptr);
    // The insert at 2 makes seven items, so the plain AddCopy after it lands at 7 with no
    // transition.
    EXPECT_EQ(list.InsertCopyAt(2, *item, 1, wipe.get()), 2);
    EXPECT_EQ(list.GetTransition(2)->Slide(), list.GetAt(2));
    EXPECT_EQ(list.AddCopy(*item, 1, nullptr), 7);
    EXPECT_EQ(list.GetTransition(7), nullptr);

    // A copied list carries transitions of the same kinds, each for its own items.
    CAssetBucketDB copy;
    // CopyFrom builds fresh transitions of the same kinds, each bound to the copy's own item at
    // that position.
    copy.CopyFrom(list);
    ASSERT_EQ(copy.GetCount(), 8);
    for (int p = 0; p < 8; ++p) {
        if (!list.GetTransition(p)) {
            EXPECT_EQ(copy.GetTransition(p), nullptr) << p;
            continue;
        }
        ASSERT_NE(copy.GetTransition(p), nullptr) << p;
        EXPECT_EQ(copy.GetTransition(p)->GetType(), list.GetTransition(p)->GetType()) << p;
        EXPECT_EQ(copy.GetTransition(p)->Slide(), copy.GetAt(p)) << p;
    }
}

TEST_F(AssetBucketTest, TheListOwnsItsTransitions)
{
    CAssetBucketDB list;
    std::unique_ptr<CAnimBase> wipe = CreateAnim(kAnimWipe, nullptr);
    CAnimBase* first = wipe.get();
    // The list takes over the first transition. The items are dated 200, 100 and 300 so that the
    // date sort below reorders them.
    list.Add(picture(0, "", 0, 200), 0, std::move(wipe));
    list.Add(picture(1, "", 0, 100), 1, CreateAnim(kAnimCrossFade, nullptr));
    list.Add(picture(2, "", 0, 300), 2, nullptr);
    EXPECT_EQ(list.GetTransition(0), first);
    EXPECT_EQ(list.GetTransition(3), nullptr);

    // Replacing a transition hands the old one back; outside the list the new one comes back.
    TransitionPtr old = list.SetTransition(0, CreateAnim(kAnimFadeIn, nullptr));
    EXPECT_EQ(old.get(), first);
    EXPECT_EQ(list.GetTransition(0)->GetType(), kAnimFadeIn);
    // Position 3 is out of range, so the list hands back the transition it was given instead of
    // taking it.
    TransitionPtr refused = list.SetTransition(3, CreateAnim(kAnimReveal, nullptr));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->GetType(), kAnimReveal);

    // Oldest first (100, 200, 300) gives 1, 0, 2, and each transition moves with its item.
    list.SortByDate(1);
    EXPECT_EQ(guidsOf(list), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(list.GetTransition(0)->GetType(), kAnimCrossFade);
    EXPECT_EQ(list.GetTransition(1)->GetType(), kAnimFadeIn);
    EXPECT_EQ(list.GetTransition(2), nullptr);
    // Removing a position and clearing the list delete their transitions (the leak checker
    // of the test build sees any that stays).
    list.RemoveAt(0);
    EXPECT_EQ(list.GetTransition(0)->GetType(), kAnimFadeIn);
    list.Clear();
}
