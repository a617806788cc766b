/*
 * Checks how CAssetBucketDB writes and reads its two show formats, the list file and the package,
 * by comparing saved files with bytes laid out by hand and by feeding the readers hand-made, cut
 * short or damaged files. The helpers build a head for a given version, serialize items and
 * transitions the way the writers do, and count files and unpack folders. With these, each test
 * can show that a failed read left the list as holdOne made it and created nothing. Package tests
 * also follow how pictures, videos and music are unpacked into a fresh folder under
 * WorkFolders::base() on each read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetSlideShow.h"
#include "collection/MainDbFile.h"
#include "collection/ShowFile.h"
#include "DbFixtures.h"
#include "imaging/Anim.h"
#include "imaging/XForm.h"
#include "platform/ByteStream.h"
#include "platform/Folders.h"

using dbtests::fileBytes;
using dbtests::guidOf;
using itemtests::Bytes;

namespace {

// The 21 settings a fresh list writes: the golden-file tests match a new list's saved bytes
// against a head built from these.
constexpr int32_t kDefaults[21] = {2000, 6000, 5, 1, 1, 0, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 32, 40, 16, 1};
// Differs from kDefaults in most positions, so a reader that kept any default setting instead of
// the file's would fail the comparison.
constexpr int32_t kCustom[21] = {1500, 9000, 2, 0, 1, 1, 3, 14, 4, 2, 1, 0, 1, 0, 1, 0, 1, 16, 10, 8, 0};

// A show file's head by hand, with the fields the version holds.
Bytes headBytes(int32_t version, int32_t kind, const std::string& music, const int32_t (&settings)[21],
                int32_t timespan, const std::string& title)
{
    Bytes b;
    // Version, show kind and music name, then the 21 settings as 32-bit values, in file order.
    b.i32(version).i32(kind).text(music);
    for (int32_t v : settings)
        b.i32(v);
    // Lists use versions 9 to 11 and packages 1009 to 1011, so the last three digits pick the
    // optional fields. For example, 1009 gives revision 9 and a head with neither timespan nor
    // title, while 11 and 1011 give both.
    const int revision = version % 1000;
    if (revision >= 10)
        b.i32(timespan);
    if (revision >= 11)
        b.text(title);
    return b;
}

// Returns the same builder so that appends can be nested and chained with further i32 and raw
// calls.
Bytes& append(Bytes& b, const std::vector<uint8_t>& more)
{
    for (uint8_t v : more)
        b.raw({v});
    return b;
}

// Serializes through a memory sink, giving the same bytes Save writes into a file, so expected
// files can be assembled from real records.
std::vector<uint8_t> saved(const CAssetBase& item)
{
    platform::MemorySink sink;
    platform::ByteWriter out(sink);
    item.Save(out);
    return sink.take();
}

std::vector<uint8_t> saved(const CAnimBase& anim)
{
    platform::MemorySink sink;
    platform::ByteWriter out(sink);
    anim.Save(out);
    return sink.take();
}

// Copies the fixed settings array into a vector so gtest can compare two lists' settings and print
// any difference.
std::vector<int32_t> settingsOf(const CAssetBucketDB& list) { return {std::begin(list.settings), std::end(list.settings)}; }

// Every regular file under a folder.
std::set<std::string> filesUnder(const std::string& folder)
{
    // A walk error stops the loop and returns what was gathered so far. Tests compare the set
    // before and after a read to find every file the read created.
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file())
            files.insert(it->path().string());
    }
    return files;
}

// Counts only the folders directly under the work base, which is where each package read unpacks
// (see the package test). Equal counts before and after a failed read show that nothing was
// unpacked.
size_t unpackFolderCount()
{
    const std::string base = platform::WorkFolders::base();
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(base, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        n += it->is_directory();
    return n;
}

class ShowFileTest : public dbtests::DbTest {
protected:
    // Every show file in these tests goes into the _Slideshow folder under the fixture's root.
    std::string file(const std::string& name) { return root + "/_Slideshow/" + name; }

    std::unique_ptr<CAssetImage> pictureAt(uint32_t guid, const std::string& path, int width, int height,
                                           uint32_t colour)
    {
        // Writes a real picture file of the given size and colour first, so a package save has
        // pixels to render. The edited size is then set to match that file.
        dbtests::writePicture(path, width, height, colour);
        auto item = dbtests::picture(guid, "Trip", 3, 1073304000, colour, path);
        item->editedWidth = width;
        item->editedHeight = height;
        return item;
    }

    std::unique_ptr<CAssetVideo> videoAt(uint32_t guid, const std::string& path, const std::string& bytes)
    {
        // The video's file holds the given bytes unchanged, so the package test can check that
        // they come back byte for byte. The 640×480 frame size is also checked after unpacking.
        testsupport::writeFile(path, bytes);
        auto item = dbtests::video(guid, "Trip", 2, 1073304000);
        item->path = path;
        item->frameWidth = 640;
        item->frameHeight = 480;
        return item;
    }

    // A list holding one item already, so that a read that fails can be seen to leave it alone.
    static void holdOne(CAssetBucketDB& list)
    {
        // A successful read appends after this item, which stays at index 0 with db index 5, as
        // the list test shows. A failed read must leave the count at 1 and the title as "before".
        list.Add(dbtests::picture(99, "", 0), 5, nullptr);
        list.title = "before";
    }
};

}  // namespace

TEST_F(ShowFileTest, AnEmptyListWritesTheGoldenFileAndReadsBack)
{
    CAssetBucketDB list;
    ASSERT_TRUE(list.SaveSlideShowList(file("empty.kvs")));
    // The head with no music and no title, then zero entries and zero transitions. The head is 100
    // bytes (see the package test's seek), so the file is 108 bytes.
    const Bytes expected = headBytes(11, 0, "", kDefaults, 0, "").i32(0).i32(0);
    EXPECT_EQ(expected.bytes().size(), 108u);
    EXPECT_EQ(fileBytes(file("empty.kvs")), expected.bytes());

    CAssetBucketDB back;
    // Changes one setting first, so the comparison proves the reader overwrote the settings and
    // did not just happen to hold the defaults.
    back.settings[0] = 1;
    ASSERT_TRUE(back.ReadSlideShowList(file("empty.kvs")));
    EXPECT_EQ(back.GetCount(), 0);
    EXPECT_EQ(settingsOf(back), settingsOf(list));
}

TEST_F(ShowFileTest, AnEmptyPackageWritesTheGoldenFile)
{
    CAssetBucketDB list;
    ASSERT_TRUE(list.SavePackage(1280, 960, file("empty.qvr")));
    // A package head takes version 1011 and, after it, one more value than a list: the music
    // length, before the entry and transition counts. That makes 100 + 4 + 4 + 4 = 112 bytes.
    const Bytes expected = headBytes(1011, 0, "", kDefaults, 0, "").i32(0).i32(0).i32(0);
    EXPECT_EQ(expected.bytes().size(), 112u);
    EXPECT_EQ(fileBytes(file("empty.qvr")), expected.bytes());
    CAssetBucketDB back;
    EXPECT_TRUE(back.ReadPackage(file("empty.qvr")));
    EXPECT_EQ(back.GetCount(), 0);
}

TEST_F(ShowFileTest, EveryReaderVersionTakesItsFieldsAndDefaultsTheRest)
{
    struct Case {
        const char* name;
        int32_t version;
        int32_t timespan;
        const char* title;
    };
    const Case cases[] = {
        {"list 9", 9, 0, ""},     {"list 10", 10, 1, ""},     {"list 11", 11, 1, "Summer"},
        {"package 1009", 1009, 0, ""}, {"package 1010", 1010, 1, ""}, {"package 1011", 1011, 1, "Summer"},
    };
    for (const Case& c : cases) {
        // Timespan 1 and title "Summer" are always passed in, but headBytes leaves them out for
        // older revisions, so each case's file holds only what its version has.
        Bytes b = headBytes(c.version, 2, "", kCustom, 1, "Summer");
        // Only packages carry a music length after the head. Zero means the file holds no music
        // bytes.
        if (c.version > 1000)
            b.i32(0);  // no music
        b.i32(0).i32(0);
        testsupport::writeFile(file("hand.qvr"), b.str());
        CAssetBucketDB list;
        // Values unlike anything in the files, so the expected 0 and "" for older versions prove
        // the reader resets missing fields rather than keeping old ones.
        list.timespanFlag = 7;
        list.title = "old";
        const bool read = c.version > 1000 ? list.ReadPackage(file("hand.qvr")) : list.ReadSlideShowList(file("hand.qvr"));
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(list.showKind, 2) << c.name;
        EXPECT_EQ(settingsOf(list), std::vector<int32_t>(std::begin(kCustom), std::end(kCustom))) << c.name;
        EXPECT_EQ(list.timespanFlag, c.timespan) << c.name;
        EXPECT_EQ(list.title, c.title) << c.name;
    }
}

TEST_F(ShowFileTest, OtherVersionsAndShortFilesAreNotRead)
{
    // 8, 12, 1008 and 1012 lie outside both readers. 1011 is a valid package but not a list, and
    // 11 the reverse, so each of those two is offered only to the reader that must refuse it.
    for (int32_t version : {8, 12, 1008, 1012, 1011, 11}) {
        testsupport::writeFile(file("other"), headBytes(version, 0, "", kDefaults, 0, "").i32(0).i32(0).i32(0).str());
        // Each reader takes its own form only.
        CAssetBucketDB list;
        holdOne(list);
        if (version != 11)
            EXPECT_FALSE(list.ReadSlideShowList(file("other"))) << version;
        if (version != 1011)
            EXPECT_FALSE(list.ReadPackage(file("other"))) << version;
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.title, "before");
    }
    // An empty file and one of three bytes are both too short to hold the 4-byte version, so both
    // readers fail and readVersion reports -1.
    for (const std::string& bytes : {std::string(), std::string("\x0b\0\0", 3)}) {
        testsupport::writeFile(file("short"), bytes);
        CAssetBucketDB list;
        EXPECT_FALSE(list.ReadSlideShowList(file("short")));
        EXPECT_FALSE(list.ReadPackage(file("short")));
        EXPECT_EQ(showfiles::readVersion(file("short")), -1);
    }
    CAssetBucketDB list;
    EXPECT_FALSE(list.ReadSlideShowList(file("missing.kvs")));
}

TEST_F(ShowFileTest, AListFileKeepsPicturesVideosAndTheirTransitionsAndLeavesShowsOut)
{
    CAssetBucketDB list;
    list.title = "Trip";
    auto picture = dbtests::picture(1, "Trip", 3, 1073304000, 0x123456, root + "/Trip/a.jpg");
    picture->caption = "On the hill";
    auto turn = std::make_unique<CXFormRotateCCW>();
    turn->SetAngle(90);
    picture->AddEdit(std::move(turn));
    list.Add(std::move(picture), 4, TransitionPtr(new CAnimWipe(nullptr, 1.5f, 3)));
    auto show = std::make_unique<CAssetSlideShow>(root + "/_Slideshow/inner.qvr");
    show->guid = guidOf(3);
    // A saved show entry with db index -1 and a fade-in. The saved list file must leave out both
    // the show and its fade-in.
    list.Add(std::move(show), -1, TransitionPtr(new CAnimFadeIn(nullptr, 1.0f)));
    list.Add(dbtests::video(2, "Trip", 1), 7, nullptr);
    ASSERT_TRUE(list.SaveSlideShowList(file("trip.kvs")));

    // Two entries and two transition records follow the head.
    Bytes expected = headBytes(11, 0, "", kDefaults, 0, "Trip").i32(2);
    append(expected, saved(*list.GetAt(0)));
    append(expected, saved(*list.GetAt(2)));
    append(expected.i32(2), saved(CAnimWipe(nullptr, 1.5f, 3))).i32(0);
    EXPECT_EQ(fileBytes(file("trip.kvs")), expected.bytes());

    CAssetBucketDB back;
    holdOne(back);
    ASSERT_TRUE(back.ReadSlideShowList(file("trip.kvs")));
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetAt(0)->guid, guidOf(99));
    // The held item keeps its db index. The read items come back with -1 whatever index they were
    // saved with, because ReadSlideShowList does not look them up (LoadSlideShowList does).
    EXPECT_EQ(back.GetDbIndex(0), 5);
    const CAssetBase* p = back.GetAt(1);
    EXPECT_EQ(p->GetType(), CAssetBase::kTypeImage);
    EXPECT_EQ(p->guid, guidOf(1));
    EXPECT_EQ(p->path, root + "/Trip/a.jpg");
    EXPECT_TRUE(p->managedFile) << "a file inside the collection root is the collection's";
    EXPECT_EQ(p->caption, "On the hill");
    EXPECT_EQ(p->edits.size(), 1u);
    EXPECT_EQ(back.GetDbIndex(1), -1);
    const auto* wipe = dynamic_cast<const CAnimWipe*>(back.GetTransition(1));
    ASSERT_TRUE(wipe);
    EXPECT_EQ(wipe->Duration(), 1.5f);
    EXPECT_EQ(wipe->Direction(), 3);
    // The wipe was written with no slide. On reading, the reader binds each transition to the item
    // it follows.
    EXPECT_EQ(wipe->Slide(), back.GetAt(1));
    EXPECT_EQ(back.GetAt(2)->GetType(), CAssetBase::kTypeVideo);
    EXPECT_EQ(back.GetTransition(2), nullptr);
    EXPECT_EQ(back.title, "Trip");
}

TEST_F(ShowFileTest, TransitionsFollowTheEntriesTheyBelongTo)
{
    const CAssetImage picture = *dbtests::picture(1, "", 0);
    const CAssetVideo video = *dbtests::video(2, "", 0);
    CAssetSlideShow show;
    show.guid = guidOf(3);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> entriesAndTransitions;
        std::vector<int32_t> expectedKinds;  // per item read; 0 for none
    };
    const Case cases[] = {
        {"a saved show's record is read and dropped with its transition",
         [&](Bytes& b) {
             // Three entries with the saved show in the middle, and three transition records. The
             // reveal that belongs to the show is read and dropped with it, so the picture gets
             // the fade-in and the video the cross-fade.
             append(append(append(b.i32(3), saved(picture)), saved(show)), saved(video));
             append(append(append(b.i32(3), saved(CAnimFadeIn(nullptr, 2.0f))), saved(CAnimReveal(nullptr, 1, 1))),
                    saved(CAnimCrossFade(nullptr, 0.75f)));
         },
         {kAnimFadeIn, kAnimCrossFade}},
        {"no transition count gives every item none",
         [&](Bytes& b) { append(append(b.i32(2), saved(picture)), saved(video)).i32(0); },
         {0, 0}},
        {"records past the entries are read and left out",
         [&](Bytes& b) {
             append(b.i32(1), saved(picture));
             // One entry but two records: the second must still be consumed so the read succeeds,
             // but it is attached to nothing.
             append(append(b.i32(2), saved(CAnimFadeOut(nullptr, 1.0f))), saved(CAnimWipe(nullptr, 1.0f, 0)));
         },
         {kAnimFadeOut}},
        {"too few records leave the last items without",
         [&](Bytes& b) { append(append(append(b.i32(2), saved(picture)), saved(video)).i32(1), saved(CAnimFadeOutIn(nullptr, 2.0f))); },
         {kAnimFadeOutIn, 0}},
        {"a zero record and an unknown id give none and consume nothing more",
         [&](Bytes& b) {
             append(append(append(b.i32(3), saved(picture)), saved(video)), saved(picture));
             // Record 0 and id 42 each stand for no transition and take no further bytes, so the
             // fade-in that follows lines up with the third entry.
             append(b.i32(3).i32(0).i32(42), saved(CAnimFadeIn(nullptr, 1.0f)));
         },
         {0, 0, kAnimFadeIn}},
    };
    // Each case reads on top of holdOne's item, so read items start at index 1. Hence the +1 in
    // the count and in the indices below.
    for (const Case& c : cases) {
        Bytes b = headBytes(11, 0, "", kDefaults, 0, "");
        c.entriesAndTransitions(b);
        testsupport::writeFile(file("hand.kvs"), b.str());
        CAssetBucketDB list;
        holdOne(list);
        ASSERT_TRUE(list.ReadSlideShowList(file("hand.kvs"))) << c.name;
        ASSERT_EQ(list.GetCount(), int(c.expectedKinds.size()) + 1) << c.name;
        for (size_t i = 0; i < c.expectedKinds.size(); ++i) {
            const CAnimBase* t = list.GetTransition(int(i) + 1);
            EXPECT_EQ(t ? t->GetType() : 0, c.expectedKinds[i]) << c.name << " item " << i;
            if (t)
                EXPECT_EQ(t->Slide(), list.GetAt(int(i) + 1)) << c.name;
        }
    }
}

TEST_F(ShowFileTest, LoadSlideShowListFindsTheStoredItems)
{
    // The database holds guid 50 at index 0 and guid 2 at index 1. Loading the list finds the
    // video by its guid 2, while picture guid 1 has no match.
    g_mainDB->Add(dbtests::picture(50, "", 0));
    g_mainDB->Add(dbtests::video(2, "", 0));
    CAssetBucketDB list;
    list.Add(dbtests::picture(1, "", 0), -1, nullptr);
    list.Add(dbtests::video(2, "", 0), -1, nullptr);
    ASSERT_TRUE(list.SaveSlideShowList(file("ids.kvs")));
    CAssetBucketDB back;
    ASSERT_TRUE(back.LoadSlideShowList(file("ids.kvs")));
    EXPECT_EQ(back.GetDbIndex(0), -1);
    EXPECT_EQ(back.GetDbIndex(1), 1);
}

TEST_F(ShowFileTest, AnEmptyPathMeansTheDefaultShowFile)
{
    CAssetBucketDB list;
    list.title = "Default";
    // An empty path selects slideshow.kvs in the tree's data folder for both saving and reading.
    ASSERT_TRUE(list.SaveSlideShowList(""));
    EXPECT_TRUE(platform::isRegularFile(tree->dataFolder + "/slideshow.kvs"));
    CAssetBucketDB back;
    ASSERT_TRUE(back.ReadSlideShowList(""));
    EXPECT_EQ(back.title, "Default");
    EXPECT_EQ(tree->GetTempSlideShowPath(), tree->dataFolder + "/temp1.qvr");
}

TEST_F(ShowFileTest, APackageCarriesPicturesAndVideosButNoSavedShows)
{
    CAssetBucketDB list;
    list.Add(pictureAt(1, root + "/Trip/ThreeStars/sea.bmp", 40, 30, 0x00306090), -1,
             TransitionPtr(new CAnimReveal(nullptr, 0.5f, 1)));
    list.Add(videoAt(2, root + "/Trip/TwoStars/walk.avi", "video bytes as they are"), -1, nullptr);
    auto show = std::make_unique<CAssetSlideShow>(root + "/_Slideshow/inner.qvr");
    // A saved show added to a package list. The package must leave it out, so the entry count read
    // below is 2.
    list.Add(std::move(show), -1, nullptr);
    ASSERT_TRUE(list.SavePackage(1280, 960, file("trip.qvr")));

    // The head, no music, then two entries.
    const std::vector<uint8_t> bytes = fileBytes(file("trip.qvr"));
    platform::ByteReader in(bytes);
    // Skips the 100-byte head and the 4-byte zero music length to reach the entry count.
    ASSERT_TRUE(in.seek(100 + 4));
    EXPECT_EQ(in.i32(), 2);
    // Path fields name the files only, never the sender's folders.
    const std::string text(bytes.begin(), bytes.end());
    // Searching the raw bytes for the root folder proves that no absolute path went into the
    // package, while the bare file name did.
    EXPECT_EQ(text.find(root), std::string::npos);
    EXPECT_NE(text.find("walk.avi"), std::string::npos);

    CAssetBucketDB back;
    ASSERT_TRUE(back.ReadPackage(file("trip.qvr")));
    ASSERT_EQ(back.GetCount(), 2);
    const std::string folder = platform::folderOf(back.GetAt(0)->path);
    EXPECT_EQ(platform::folderOf(folder), platform::WorkFolders::base());
    // Unpacked files are named from the stem plus the entry's position. sea.bmp at position 0
    // comes back as sea_0.jpg, re-encoded, while the video at position 1 keeps its own extension
    // as walk_1.avi.
    EXPECT_EQ(platform::fileNameOf(back.GetAt(0)->path), "sea_0.jpg");
    EXPECT_EQ(back.GetAt(1)->path, folder + "/walk_1.avi");
    EXPECT_EQ(testsupport::readFileText(back.GetAt(1)->path), "video bytes as they are");
    EXPECT_EQ(static_cast<CAssetVideo*>(back.GetAt(1))->frameWidth, 640);
    // Unpacked files lie outside the collection root, so unlike the list test's picture they are
    // not the collection's own.
    EXPECT_FALSE(back.GetAt(0)->managedFile);
    ASSERT_TRUE(back.GetAt(0)->LoadFull());
    // The 40×30 source comes back at 1280×960, the size given to SavePackage. Pictures are stored
    // rendered to that size, not as their original files.
    EXPECT_EQ(back.GetAt(0)->fullImage().width(), 1280);
    EXPECT_EQ(back.GetAt(0)->fullImage().height(), 960);
    ASSERT_TRUE(dynamic_cast<CAnimReveal*>(back.GetTransition(0)));
    EXPECT_EQ(back.GetTransition(1), nullptr);
}

TEST_F(ShowFileTest, APictureIsStoredTurnedAndComesBackWithoutEdits)
{
    CAssetBucketDB list;
    auto picture = pictureAt(1, root + "/Trip/ThreeStars/tall.bmp", 400, 300, 0x00C08040);
    auto turn = std::make_unique<CXFormRotateCCW>();
    turn->SetAngle(90);
    picture->AddEdit(std::move(turn));
    list.Add(std::move(picture), -1, nullptr);
    // Prepares a 180-pixel display image before saving, so the test can show that rendering for
    // the package leaves the item's own image as it was.
    list.GetAt(0)->PrepareDisplay(180, 180);
    ASSERT_TRUE(list.SavePackage(1280, 960, file("turned.qvr")));
    // The item's own display image is as it was.
    EXPECT_EQ(list.GetAt(0)->displayImage.width(), 180);
    EXPECT_TRUE(list.GetAt(0)->displayImage.hasPixels());

    CAssetBucketDB back;
    ASSERT_TRUE(back.ReadPackage(file("turned.qvr")));
    CAssetBase* item = back.GetAt(0);
    // The rotation is already in the stored pixels, so the unpacked item carries no edits.
    EXPECT_TRUE(item->edits.empty());
    ASSERT_TRUE(item->LoadFull());
    // 400×300 turned by 90 degrees is 300×400. Fitting that within 1280×960 scales by 960/400 =
    // 2.4, giving 720×960.
    EXPECT_EQ(item->fullImage().width(), 720);
    EXPECT_EQ(item->fullImage().height(), 960);
    Img32 probe;
    ASSERT_TRUE(probe.LoadAny(item->path));
    const uint32_t middle = probe.pixel(360, 480);
    // The top and bottom colour bytes of 0x00C08040 must survive at the centre within a small
    // tolerance, which also shows the picture was turned and not just resized.
    EXPECT_NEAR(int((middle >> 16) & 0xFF), 0xC0, 6);
    EXPECT_NEAR(int(middle & 0xFF), 0x40, 6);
    probe.Free();
}

TEST_F(ShowFileTest, TwoPicturesOfOneNameUnpackUnderTheirPositions)
{
    CAssetBucketDB list;
    list.Add(pictureAt(1, root + "/Trip/ThreeStars/IMG.jpg", 8, 6, 0x00FF0000), -1, nullptr);
    list.Add(pictureAt(2, root + "/Home/ThreeStars/IMG.jpg", 8, 6, 0x000000FF), -1, nullptr);
    ASSERT_TRUE(list.SavePackage(64, 48, file("same.qvr")));
    CAssetBucketDB back;
    ASSERT_TRUE(back.ReadPackage(file("same.qvr")));
    // Both source files are named IMG.jpg. The position suffixes _0 and _1 keep them apart in the
    // one unpack folder.
    EXPECT_EQ(platform::fileNameOf(back.GetAt(0)->path), "IMG_0.jpg");
    EXPECT_EQ(platform::fileNameOf(back.GetAt(1)->path), "IMG_1.jpg");
    EXPECT_EQ(platform::folderOf(back.GetAt(0)->path), platform::folderOf(back.GetAt(1)->path));

    // Each read unpacks into a folder of its own.
    CAssetBucketDB again;
    ASSERT_TRUE(again.ReadPackage(file("same.qvr")));
    EXPECT_NE(platform::folderOf(again.GetAt(0)->path), platform::folderOf(back.GetAt(0)->path));
}

TEST_F(ShowFileTest, MusicOfAnyTypeTravelsWithThePackageAndKeepsItsName)
{
    // A 240-character stem: the unpacked name keeps only 160 characters of it, plus the extension.
    const std::string longStem(240, 's');
    struct Case {
        const char* name;
        std::string file;
        std::string unpacked;
    };
    const Case cases[] = {
        {"mp3", "song.mp3", "song.mp3"},
        {"ogg", "song.ogg", "song.ogg"},
        {"flac", "Concert.FLAC", "Concert.FLAC"},
        {"m4a", "track 01.m4a", "track 01.m4a"},
        {"no extension", "tune", "tune"},
        {"overlong name", longStem + ".opus", std::string(160, 's') + ".opus"},
    };
    for (const Case& c : cases) {
        const std::string music = root + "/Music/" + c.file;
        testsupport::writeFile(music, "not really music");
        CAssetBucketDB list;
        list.musicPath = music;
        ASSERT_TRUE(list.SavePackage(64, 48, file("music.qvr"))) << c.name;
        CAssetBucketDB back;
        ASSERT_TRUE(back.ReadPackage(file("music.qvr"))) << c.name;
        EXPECT_EQ(platform::fileNameOf(back.musicPath), c.unpacked) << c.name;
        EXPECT_EQ(testsupport::readFileText(back.musicPath), "not really music") << c.name;
        // Music unpacks into the same kind of per-read folder directly under the work base,
        // keeping its name and extension whatever the type.
        EXPECT_EQ(platform::folderOf(platform::folderOf(back.musicPath)), platform::WorkFolders::base()) << c.name;
    }
    CAssetBucketDB list;

    // Music that cannot be read travels as no music.
    list.musicPath = root + "/Music/gone.mp3";
    ASSERT_TRUE(list.SavePackage(64, 48, file("nomusic.qvr")));
    CAssetBucketDB none;
    ASSERT_TRUE(none.ReadPackage(file("nomusic.qvr")));
    EXPECT_EQ(none.musicPath, "");
}

TEST_F(ShowFileTest, LoadPackageGivesBackTheCollectionsOwnItems)
{
    auto stored = pictureAt(7, root + "/Trip/ThreeStars/known.bmp", 40, 30, 0x00406080);
    auto turn = std::make_unique<CXFormRotateCCW>();
    turn->SetAngle(180);
    stored->AddEdit(std::move(turn));
    // The collection holds this picture, with its 180-degree edit, at index 0. Picture 8 below is
    // not in the collection.
    g_mainDB->AddCopy(*stored);
    CAssetBucketDB list;
    list.AddCopy(*stored, 0, nullptr);
    list.SetTransition(0, TransitionPtr(new CAnimFadeOut(nullptr, 0.25f)));
    list.Add(pictureAt(8, root + "/Trip/ThreeStars/new.bmp", 40, 30, 0x00804020), -1, nullptr);
    ASSERT_TRUE(list.SavePackage(64, 48, file("known.qvr")));

    CAssetBucketDB back;
    ASSERT_TRUE(back.LoadPackage(file("known.qvr")));
    ASSERT_EQ(back.GetCount(), 2);
    // LoadPackage swaps a known entry for the collection's own item: its original path, its edit
    // and db index 0. The transition is kept and bound to that item.
    EXPECT_EQ(back.GetAt(0)->path, root + "/Trip/ThreeStars/known.bmp");
    EXPECT_EQ(back.GetAt(0)->edits.size(), 1u);
    EXPECT_EQ(back.GetDbIndex(0), 0);
    const CAnimBase* t = back.GetTransition(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetType(), kAnimFadeOut);
    EXPECT_EQ(t->Duration(), 0.25f);
    EXPECT_EQ(t->Slide(), back.GetAt(0));
    // The unknown picture is unpacked like any package entry. Its position 1 gives the _1 suffix.
    EXPECT_EQ(platform::fileNameOf(back.GetAt(1)->path), "new_1.jpg");
    EXPECT_EQ(back.GetDbIndex(1), -1);

    EXPECT_TRUE(PackageHasUnknownItems(file("known.qvr")));
    CAssetBucketDB onlyKnown;
    onlyKnown.AddCopy(*stored, 0, nullptr);
    ASSERT_TRUE(onlyKnown.SavePackage(64, 48, file("onlyknown.qvr")));
    // Counted only after the save, so the check that follows is shown to create no unpack folder
    // when every entry is already known.
    const size_t folders = unpackFolderCount();
    EXPECT_FALSE(PackageHasUnknownItems(file("onlyknown.qvr")));
    EXPECT_EQ(unpackFolderCount(), folders);
}

TEST_F(ShowFileTest, AVideoOfTwoGibibytesOrMoreTravelsAsNoFile)
{
    const std::string big = root + "/Trip/big.avi";
    testsupport::writeFile(big, "");
    // Extends the empty file to 2^31 bytes, exactly 2 GiB, without writing data, which is the
    // smallest size the export must refuse.
    ASSERT_EQ(::truncate(big.c_str(), off_t(1) << 31), 0);
    CAssetVideo video(big);
    platform::MemorySink sink;
    platform::ByteWriter out(sink);
    EXPECT_FALSE(video.ExportPackagedVideo(out));
    EXPECT_TRUE(out.ok());
    const std::vector<uint8_t>& bytes = sink.bytes();
    ASSERT_GE(bytes.size(), 4u);
    // The export fails, but the writer stays usable and the last four bytes written are zero, a
    // zero length standing for no file.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0}));

    CAssetVideo empty(root + "/Trip/empty.avi");
    testsupport::writeFile(empty.path, "");
    platform::MemorySink sink2;
    platform::ByteWriter out2(sink2);
    EXPECT_FALSE(empty.ExportPackagedVideo(out2));
}

TEST_F(ShowFileTest, HostileNamesNeverLeaveTheUnpackFolder)
{
    const std::string names[] = {"../x", "a/../../x", "C:evil", "\\", "..\\..\\evil", "/etc/passwd", ".", ".."};
    const CAssetImage base = *dbtests::picture(1, "", 0);
    for (const std::string& name : names) {
        for (bool asMusic : {false, true}) {
            // Each hostile name is tried once as the picture's stored path and once as the music's
            // name. The music case carries five bytes of content.
            Bytes b = headBytes(1011, 0, asMusic ? name + ".mp3" : "", kDefaults, 0, "");
            if (asMusic)
                b.i32(5).raw({'m', 'u', 's', 'i', 'c'});
            else
                b.i32(0);
            CAssetImage entry(base);
            entry.path = name;
            platform::MemorySink sink;
            platform::ByteWriter out(sink);
            // In these hand-made packages, 1 comes before each picture entry and 2 before each
            // video entry. The zero that follows is the average colour, as the edits test notes.
            out.i32(1);
            out.i32(0);
            entry.WriteRecordNoEdits(out);
            // One entry, then four bytes for the picture's file, then no transitions.
            append(b.i32(1), sink.take()).i32(4).raw({1, 2, 3, 4}).i32(0);
            testsupport::writeFile(file("hostile.qvr"), b.str());

            // Any file the read creates must sit in the one unpack folder, which itself must sit
            // directly under the work base.
            const std::set<std::string> before = filesUnder(testsupport::testRoot());
            CAssetBucketDB list;
            ASSERT_TRUE(list.ReadPackage(file("hostile.qvr"))) << name;
            const std::string folder = platform::folderOf(list.GetAt(0)->path);
            ASSERT_EQ(platform::folderOf(folder), platform::WorkFolders::base()) << name;
            for (const std::string& created : filesUnder(testsupport::testRoot())) {
                if (!before.count(created))
                    EXPECT_EQ(platform::folderOf(created), folder) << name << " made " << created;
            }
            if (!list.musicPath.empty())
                EXPECT_EQ(platform::folderOf(list.musicPath), folder) << name;
        }
    }
}

TEST_F(ShowFileTest, AbsurdCountsFailTheReadBeforeAnythingIsMade)
{
    const CAssetImage picture = *dbtests::picture(1, "", 0);
    auto entry = [&](Bytes& b) {
        platform::MemorySink sink;
        platform::ByteWriter out(sink);
        out.i32(1);
        out.i32(0);
        picture.WriteRecordNoEdits(out);
        append(b, sink.take());
    };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> body;  // after the head
    };
    // The largest 32-bit count. Each case declares more of something than the file holds, and the
    // read must fail before any folder is made.
    constexpr int32_t kHuge = 0x7FFFFFFF;
    const Case cases[] = {
        {"music bytes", [](Bytes& b) { b.i32(kHuge).raw({1, 2, 3}); }},
        {"negative music bytes", [](Bytes& b) { b.i32(-5).i32(0).i32(0); }},
        {"item count", [](Bytes& b) { b.i32(0).i32(kHuge).i32(1); }},
        {"picture bytes", [&](Bytes& b) { entry(b.i32(0).i32(1)); b.i32(kHuge).raw({1, 2}); }},
        {"transition count", [&](Bytes& b) { entry(b.i32(0).i32(1)); b.i32(2).raw({1, 2}).i32(kHuge).i32(3); }},
        {"edit count", [](Bytes& b) {
             // A picture record laid out by hand field by field, up to its edit count, so that
             // count can be set to any value.
             b.i32(0).i32(1).i32(1).i32(0).raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).i32(0).i64(0);
             b.text("a.jpg").text("").text("").i32(kHuge).i32(1);
         }},
        {"EXIF size", [](Bytes& b) {
             b.i32(0).i32(1).i32(1).i32(0).raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).i32(0).i64(0);
             // The same record with no edits, reaching the EXIF size field that follows.
             b.text("a.jpg").text("").text("").i32(0).i32(kHuge).raw({1, 2, 3});
         }},
        // No writer makes a negative count: it is damage, never an empty show.
        {"negative item count", [](Bytes& b) { b.i32(0).i32(-3).i32(0); }},
        {"negative transition count", [&](Bytes& b) { entry(b.i32(0).i32(1)); b.i32(0).i32(-1); }},
        {"negative edit count", [](Bytes& b) {
             b.i32(0).i32(1).i32(1).i32(0).raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).i32(0).i64(0);
             b.text("a.jpg").text("").text("").i32(-1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
         }},
    };
    for (const Case& c : cases) {
        Bytes b = headBytes(1011, 0, "", kDefaults, 0, "");
        c.body(b);
        testsupport::writeFile(file("huge.qvr"), b.str());
        const size_t folders = unpackFolderCount();
        CAssetBucketDB list;
        holdOne(list);
        EXPECT_FALSE(list.ReadPackage(file("huge.qvr"))) << c.name;
        EXPECT_EQ(list.GetCount(), 1) << c.name;
        EXPECT_EQ(list.title, "before") << c.name;
        EXPECT_EQ(unpackFolderCount(), folders) << c.name;
    }

    // The list reader must refuse a huge entry count, a huge transition count and a negative entry
    // count just as the package reader does.
    Bytes listFile = headBytes(11, 0, "", kDefaults, 0, "").i32(kHuge).i32(1);
    testsupport::writeFile(file("huge.kvs"), listFile.str());
    CAssetBucketDB list;
    EXPECT_FALSE(list.ReadSlideShowList(file("huge.kvs")));
    Bytes transitions = headBytes(11, 0, "", kDefaults, 0, "").i32(0).i32(kHuge).i32(3);
    testsupport::writeFile(file("huge.kvs"), transitions.str());
    EXPECT_FALSE(list.ReadSlideShowList(file("huge.kvs")));
    Bytes negative = headBytes(11, 0, "", kDefaults, 0, "").i32(INT32_MIN).i32(0);
    testsupport::writeFile(file("huge.kvs"), negative.str());
    EXPECT_FALSE(list.ReadSlideShowList(file("huge.kvs")));
}

TEST_F(ShowFileTest, ItemsMayCarryAThousandEditsAndNoMore)
{
    // The same record reader serves the database, the list form and the package, whose entries
    // our writers store without edits but whose reader takes them all the same.
    struct Case {
        int edits;
        bool read;
    };
    for (const Case c : {Case{1000, true}, Case{1001, false}}) {
        CAssetImage item(*dbtests::picture(1, "", 0));
        for (int i = 0; i < c.edits; ++i)
            item.edits.push_back(std::make_unique<CXFormMirror>());

        Bytes db;
        // Wraps the item as a one-item main database file, showing that the database reader
        // applies the same 1000-edit cap.
        append(db.i32(11).i32(1), saved(item));
        platform::ByteReader in(db.bytes());
        const assetdb::MainDbContents contents = assetdb::readMainDb(in, root);
        EXPECT_EQ(contents.problem.empty(), c.read) << c.edits;
        EXPECT_EQ(contents.items.size(), c.read ? 1u : 0u) << c.edits;

        platform::MemorySink record;
        platform::ByteWriter out(record);
        out.i32(1);
        out.i32(0);  // average colour
        // Unlike WriteRecordNoEdits, this writes every edit, which is the only way to put more
        // than the cap into a package.
        item.WriteRecord(out);
        Bytes package = headBytes(1011, 0, "", kDefaults, 0, "");
        append(package.i32(0).i32(1), record.take()).i32(0).i32(0);  // no picture bytes, no transitions
        testsupport::writeFile(file("edits.qvr"), package.str());
        CAssetBucketDB list;
        holdOne(list);
        EXPECT_EQ(list.ReadPackage(file("edits.qvr")), c.read) << c.edits;
        // On success the read item comes after the held one. On failure the held one stays alone.
        ASSERT_EQ(list.GetCount(), c.read ? 2 : 1) << c.edits;
        if (c.read)
            EXPECT_EQ(list.GetAt(1)->edits.size(), 1000u);
    }

    // Adding an edit past the cap is refused, so nothing saved is beyond it.
    CAssetImage item(*dbtests::picture(1, "", 0));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(item.AddEdit(std::make_unique<CXFormMirror>()), i);
    EXPECT_EQ(item.AddEdit(std::make_unique<CXFormMirror>()), -1);
    EXPECT_EQ(item.edits.size(), 1000u);
}

TEST_F(ShowFileTest, APackageHoldsTenThousandEntriesAndNoMore)
{
    // Entries of an id that names no kind consume nothing more: the cheapest entries a file can hold.
    for (const int32_t count : {10000, 10001}) {
        Bytes b = headBytes(1011, 0, "", kDefaults, 0, "");
        b.i32(0).i32(count);
        for (int32_t i = 0; i < count; ++i)
            b.i32(0);
        // Zero transitions after the entries.
        b.i32(0);
        testsupport::writeFile(file("many.qvr"), b.str());
        const size_t folders = unpackFolderCount();
        CAssetBucketDB list;
        holdOne(list);
        EXPECT_EQ(list.ReadPackage(file("many.qvr")), count == 10000) << count;
        // Entries of id 0 add no items, so even the accepted 10000 leave only the held item.
        EXPECT_EQ(list.GetCount(), 1) << count;
        if (count > 10000)
            EXPECT_EQ(unpackFolderCount(), folders) << "refused before anything is unpacked";
    }

    // A show with more entries than a package may hold is not written as one.
    CAssetBucketDB list;
    // 10001 entries: one past the package limit. The save must fail and must leave no file behind.
    for (int i = 0; i < 10001; ++i)
        list.Add(dbtests::picture(uint32_t(i + 1), "", 3), -1, nullptr);
    EXPECT_FALSE(list.SavePackage(1280, 960, file("big.qvr")));
    EXPECT_FALSE(platform::pathExists(file("big.qvr")));
}

TEST_F(ShowFileTest, ATruncatedShowFileFailsCleanlyAtEveryLength)
{
    // A package made by hand with tiny files in it, and a list file of the same items.
    const CAssetImage picture = *dbtests::picture(1, "T", 1, 0, 0, "p.jpg");
    const CAssetVideo video = *dbtests::video(2, "T", 1);
    // Music named m.mp3 with three bytes of content, then two entries. Every field of every kind
    // appears at least once, so a cut can land in any of them.
    Bytes package = headBytes(1011, 0, "m.mp3", kDefaults, 0, "").i32(3).raw({'a', 'b', 'c'}).i32(2);
    {
        platform::MemorySink sink;
        platform::ByteWriter out(sink);
        out.i32(1);
        out.i32(0);
        picture.WriteRecordNoEdits(out);
        out.i32(4);
        out.bytes("jpeg", 4);
        out.i32(2);
        out.i32(64);
        out.i32(48);
        video.WriteRecordNoEdits(out);
        out.i32(3);
        out.bytes("vid", 3);
        append(package, sink.take());
    }
    append(append(package.i32(2), saved(CAnimWipe(nullptr, 1.0f, 1))), saved(CAnimFadeIn(nullptr, 1.0f)));
    testsupport::writeFile(file("whole.qvr"), package.str());
    Bytes listFile = headBytes(11, 0, "", kDefaults, 0, "").i32(2);
    append(append(listFile, saved(picture)), saved(video));
    append(append(listFile.i32(2), saved(CAnimWipe(nullptr, 1.0f, 1))), saved(CAnimFadeIn(nullptr, 1.0f)));
    testsupport::writeFile(file("whole.kvs"), listFile.str());

    for (const std::string& name : {std::string("whole.qvr"), std::string("whole.kvs")}) {
        const bool isPackage = name == "whole.qvr";
        CAssetBucketDB whole;
        ASSERT_TRUE(isPackage ? whole.ReadPackage(file(name)) : whole.ReadSlideShowList(file(name)));
        ASSERT_EQ(whole.GetCount(), 2);
        const std::vector<uint8_t> bytes = fileBytes(file(name));
        // Counted after the whole read, whose own unpack folder is expected. No cut read may add
        // another.
        const size_t folders = unpackFolderCount();
        // Tries every prefix from zero bytes to one byte short. Each must fail and leave holdOne's
        // item and title as they were.
        for (size_t length = 0; length < bytes.size(); ++length) {
            testsupport::writeFile(file("cut"), std::string(bytes.begin(), bytes.begin() + long(length)));
            CAssetBucketDB list;
            holdOne(list);
            ASSERT_FALSE(isPackage ? list.ReadPackage(file("cut")) : list.ReadSlideShowList(file("cut")))
                << name << " cut at " << length;
            ASSERT_EQ(list.GetCount(), 1);
            ASSERT_EQ(list.title, "before");
        }
        EXPECT_EQ(unpackFolderCount(), folders) << name;
    }
}

TEST_F(ShowFileTest, SavingWhereNoFileCanBeMadeFails)
{
    CAssetBucketDB list;
    // The missing parent folders are not created: both saves fail and nothing appears under no.
    EXPECT_FALSE(list.SaveSlideShowList(root + "/no/such/folder/show.kvs"));
    EXPECT_FALSE(list.SavePackage(64, 48, root + "/no/such/folder/show.qvr"));
    EXPECT_FALSE(platform::pathExists(root + "/no"));
}
