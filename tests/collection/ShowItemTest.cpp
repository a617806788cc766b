/*
 * Tests, with gtest, how a slide show item made from a saved list behaves, and how a list is
 * prepared for play. The fixture writes one-coloured bitmap pictures under the test root, gathers
 * them into a CAssetBucketDB and saves it as a plain list or as a package. A CAssetSlideShow then
 * reads that file with LoadFull, draws a cover of stacked cards with PrepareDisplay or Render, and
 * exposes the list it read. Other tests call PrepareForPlay on a list directly and check the title
 * slide's collage, each slide's flags and the transitions chosen from the list's settings, with
 * the fake random source and clock fixed beforehand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetSlideShow.h"
#include "DbFixtures.h"
#include "Fakes.h"
#include "imaging/Anim.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "tests/media/MediaFixtures.h"

using platform::Rect;

namespace {

// Background of a cover wherever no card is drawn, and the whole cover when a show could not be
// read.
constexpr uint32_t kGrey = 0x007F7F7F;

// Gives each picture index its own colour by stepping the three low bytes at different rates: 0
// gives 0x00102030, 1 gives 0x00243038, 2 gives 0x00384040. No channel carries into the next for i
// up to 11, and the top byte stays zero.
uint32_t colourOf(int i) { return 0x00102030u + uint32_t(i) * 0x00141008u; }

// A short MJPEG video of one colour.
std::string writeOneColourVideo(const std::string& path, uint32_t colour)
{
    // Every pixel of both 32 x 24 frames gets the same colour. The path is returned so that
    // callers can store it straight into an item.
    EXPECT_TRUE(mediatest::writeStillVideo(path, {.width = 32, .height = 24, .frames = 2, .quality = 2},
                                           [colour](int, int) { return colour; }));
    // Returned even when writing failed; the EXPECT above records the failure without stopping the
    // test.
    return path;
}

// Within a few steps in every channel (pictures that went through a JPEG file).
bool near(uint32_t a, uint32_t b)
{
    // Only the three low bytes are compared, so the top byte never matters. For example,
    // 0x00102030 and 0x00112033 differ by 1, 0 and 3, which counts as near.
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3)
            return false;
    }
    return true;
}

// Inherits root, the folder every test writes under, from dbtests::DbTest.
class ShowItemTest : public dbtests::DbTest {
protected:
    // A picture item whose file is a bitmap of one colour.
    std::unique_ptr<CAssetImage> pictureFile(int i, int width, int height)
    {
        // Pictures share one folder and are told apart by index, so reusing an index in one test
        // overwrites the same file.
        const std::string path = root + "/Trip/ThreeStars/p" + std::to_string(i) + ".bmp";
        dbtests::writePicture(path, width, height, colourOf(i));
        // The guid is 100 + i, so the pictures within one test never share a guid.
        auto item = dbtests::picture(uint32_t(100 + i), "Trip", 3, 0, colourOf(i), path);
        // The edited size is set to the file's size. The full-image test reads these values back
        // from the show.
        item->editedWidth = width;
        item->editedHeight = height;
        return item;
    }

    // A list of n one-coloured pictures (picture i in colourOf(i)).
    void fill(CAssetBucketDB& list, int n, int width = 8, int height = 8)
    {
        for (int i = 0; i < n; ++i)
            list.Add(pictureFile(i, width, height), -1, nullptr);
    }

    std::string showFile(CAssetBucketDB& list, bool packaged)
    {
        // A package goes to ".qvr" through SavePackage and a plain list goes to ".kvs" through
        // SaveSlideShowList. The path is returned even when saving failed, so that the failure
        // shows up later in the test.
        const std::string path = root + "/_Slideshow/show" + (packaged ? ".qvr" : ".kvs");
        EXPECT_TRUE(packaged ? list.SavePackage(64, 64, path) : list.SaveSlideShowList(path));
        return path;
    }
};

// The collage of a prepared list's title slide.
Img32 collageOf(const CAssetBucketDB& list)
{
    // After PrepareForPlay, item 0 is the title slide, and its path is the collage bitmap.
    Img32 collage;
    EXPECT_TRUE(collage.LoadBmp(list.GetAt(0)->path));
    return collage;
}

}  // namespace

TEST_F(ShowItemTest, TheCoverStacksTheFirstThreePicturesAndOutlinesTheFrontTwo)
{
    struct Case {
        const char* name;
        int pictures;
        bool packaged;
    };
    // Four pictures check that a fourth card is never drawn. The two-picture case also covers the
    // packaged form.
    for (const Case c : {Case{"one picture, list form", 1, false}, Case{"two pictures, package", 2, true},
                         Case{"four pictures, list form", 4, false}}) {
        CAssetBucketDB list;
        fill(list, c.pictures);
        CAssetSlideShow show(showFile(list, c.packaged));
        ASSERT_TRUE(show.PrepareDisplay(180, 180)) << c.name;
        const Img32& d = show.displayImage;
        ASSERT_EQ(d.width(), 180);
        ASSERT_EQ(d.height(), 180);
        // Cards of 120 x 120, each 30 further right and down; the front one whole, outlined.
        EXPECT_TRUE(near(d.pixel(60, 60), colourOf(0))) << c.name;
        // Black outline pixels: the front card's left edge, its top edge and its bottom-right
        // corner.
        EXPECT_EQ(d.pixel(0, 60), 0u) << c.name;
        EXPECT_EQ(d.pixel(60, 0), 0u) << c.name;
        EXPECT_EQ(d.pixel(119, 119), 0u) << c.name;
        // These two corners lie outside all three card positions, so they stay grey whatever the
        // count.
        EXPECT_EQ(d.pixel(170, 5), kGrey) << c.name;
        EXPECT_EQ(d.pixel(5, 170), kGrey) << c.name;
        if (c.pictures == 1) {
            // With one card, the second card's place at (30, 30) to (149, 149) stays grey.
            EXPECT_EQ(d.pixel(150, 150), kGrey) << c.name;
            continue;
        }
        // The second card, outlined, behind the first.
        EXPECT_TRUE(near(d.pixel(130, 130), colourOf(1))) << c.name;
        // The second card's own outline, at its bottom-right corner.
        EXPECT_EQ(d.pixel(149, 149), 0u) << c.name;
        if (c.pictures == 2) {
            EXPECT_EQ(d.pixel(165, 165), kGrey) << c.name;
            continue;
        }
        // The third card at the back, lowest and furthest right, without an outline.
        EXPECT_EQ(d.pixel(165, 165), colourOf(2)) << c.name;
        EXPECT_EQ(d.pixel(179, 179), colourOf(2)) << c.name;
    }
}

TEST_F(ShowItemTest, TheFullImageIsTheFirstPictureWithAMarkAndTheListIsReadAfresh)
{
    CAssetBucketDB list;
    fill(list, 2, 200, 150);
    CAssetSlideShow show(showFile(list, false));
    ASSERT_TRUE(show.LoadFull());
    EXPECT_EQ(show.fullImage().width(), 200);
    EXPECT_EQ(show.editedWidth, 200);
    EXPECT_EQ(show.editedHeight, 150);
    // A white disc of radius 50 with a black rim at the centre; the picture around it.
    EXPECT_EQ(show.fullImage().pixel(100, 75), 0x00FFFFFFu);
    EXPECT_EQ(show.fullImage().pixel(5, 5), colourOf(0));
    int rim = 0;
    // With radius 50, the disc's edge on row 75 falls at x = 50. Scanning x from 40 to 59
    // therefore crosses the rim, and at least one pixel must be dark in all three channels.
    for (int x = 40; x < 60; ++x) {
        const uint32_t p = show.fullImage().pixel(x, 75);
        rim += (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40;
    }
    EXPECT_GT(rim, 0);
    // The top byte of the disc's centre pixel is zero.
    EXPECT_EQ(show.fullImage().pixel(100, 75) >> 24, 0u);
    EXPECT_EQ(show.EmbeddedList().GetCount(), 2);

    // Every read starts from an empty list.
    ASSERT_TRUE(show.LoadFull());
    // Still 2 and not 4, so the second LoadFull did not append to the list from the first.
    EXPECT_EQ(show.EmbeddedList().GetCount(), 2);
    // A copy carries the list.
    CAssetSlideShow copy(show);
    EXPECT_EQ(copy.EmbeddedList().GetCount(), 2);
}

TEST_F(ShowItemTest, ACoverUnpacksTheFirstThreeItemsVideosIncluded)
{
    // Two videos first: the cover draws them, so their files must be there.
    CAssetBucketDB list;
    for (int i = 0; i < 2; ++i) {
        auto video = dbtests::video(uint32_t(200 + i), "Trip", 1);
        // Videos 0 and 1 use colourOf(5) and colourOf(6), so they differ from the two pictures'
        // colours.
        video->path = writeOneColourVideo(root + "/_New/clip" + std::to_string(i) + ".avi", colourOf(5 + i));
        list.Add(std::move(video), -1, nullptr);
    }
    list.Add(pictureFile(0, 8, 8), -1, nullptr);
    list.Add(pictureFile(1, 8, 8), -1, nullptr);
    list.musicPath = root + "/song.mp3";
    testsupport::writeFile(list.musicPath, "music");
    CAssetSlideShow show(showFile(list, true));

    ASSERT_TRUE(show.LoadFull()) << "the first item, a video, gives the full image";
    const CAssetBucketDB& read = show.EmbeddedList();
    ASSERT_EQ(read.GetCount(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(platform::isRegularFile(read.GetAt(i)->path)) << i;
    EXPECT_EQ(read.GetAt(3)->path, "") << "the fourth item is not drawn";
    EXPECT_EQ(read.musicPath, "");
    const std::string folder = platform::folderOf(read.GetAt(0)->path);
    // The folder holds exactly those three files; the fourth item and the music file are not
    // unpacked there.
    EXPECT_EQ(platform::listDirectory(folder).size(), 3u);
    EXPECT_GT(show.fullImage().width(), 0);

    ASSERT_TRUE(show.PrepareDisplay(180, 180));
    const Img32& d = show.displayImage;
    EXPECT_NE(d.pixel(60, 60), kGrey) << "the front card shows the first video";
    EXPECT_NE(d.pixel(130, 130), kGrey) << "the second card shows the second video";
    // The back card is the third item, which is the first picture, so it shows colourOf(0).
    EXPECT_TRUE(near(d.pixel(175, 175), colourOf(0))) << "the back card shows the first picture";

    // The next read and the item's end take the unpacked files away.
    ASSERT_TRUE(show.LoadFull());
    EXPECT_FALSE(platform::pathExists(folder));
    const std::string second = platform::folderOf(show.EmbeddedList().GetAt(0)->path);
    {
        // A second show read from the same file unpacks into a folder of its own. Its destruction
        // at the end of this block leaves the first show's folder in place.
        CAssetSlideShow gone(show.path);
        ASSERT_TRUE(gone.LoadFull());
        const std::string itsOwn = platform::folderOf(gone.EmbeddedList().GetAt(0)->path);
        EXPECT_NE(itsOwn, second);
        EXPECT_TRUE(platform::isDirectory(itsOwn));
    }
    EXPECT_TRUE(platform::isDirectory(second));
}

TEST_F(ShowItemTest, AnEmptyOrUnreadableShowKeepsThePreviousDisplay)
{
    CAssetBucketDB empty;
    struct Case {
        const char* name;
        std::string path;
    };
    // The length 11 is given explicitly because the bytes contain zeros, and a constructor given
    // only a char pointer would stop at the first one.
    testsupport::writeFile(root + "/_Slideshow/broken.qvr", std::string("\xf3\x03\0\0garbage", 11));
    const Case cases[] = {
        {"empty show", showFile(empty, true)},
        {"missing file", root + "/_Slideshow/missing.qvr"},
        {"broken package", root + "/_Slideshow/broken.qvr"},
    };
    for (const Case& c : cases) {
        CAssetSlideShow show(c.path);
        Img32 before;
        before.Create(4, 4);
        before.Fill(0x00ABCDEF);
        // Gives the display a known 4 x 4 picture, so the test can check that a failed read keeps
        // it.
        show.SetDisplayImage(std::move(before));
        EXPECT_FALSE(show.LoadFull()) << c.name;
        EXPECT_FALSE(show.PrepareDisplay(180, 180)) << c.name;
        EXPECT_EQ(show.displayImage.pixel(0, 0), 0x00ABCDEFu) << c.name;
        EXPECT_EQ(show.EmbeddedList().GetCount(), 0) << c.name;
        // Rendered all the same, the cover is plain grey.
        show.Render(30, 30);
        EXPECT_EQ(show.displayImage.pixel(15, 15), kGrey) << c.name;
    }
}

TEST_F(ShowItemTest, TheTitleCollageTilesSitWhereTheyBelong)
{
    // Four pictures exactly the tiles' sizes, so that each fills its tile.
    CAssetBucketDB list;
    // The tile rects below span these sizes exactly: 409 − 102 = 307 wide, 391 − 46 = 345 high,
    // and 756 − 410 = 346 high for the lower row.
    list.Add(pictureFile(0, 307, 345), -1, nullptr);
    list.Add(pictureFile(1, 307, 345), -1, nullptr);
    list.Add(pictureFile(2, 307, 346), -1, nullptr);
    list.Add(pictureFile(3, 307, 346), -1, nullptr);
    list.displayWidth = 1024;
    list.displayHeight = 768;
    list.title = "Summer";
    list.PrepareForPlay();
    // Four pictures plus the title slide that PrepareForPlay puts first.
    ASSERT_EQ(list.GetCount(), 5);
    const Img32 collage = collageOf(list);
    ASSERT_EQ(collage.width(), 1024);
    ASSERT_EQ(collage.height(), 768);
    // Every pixel outside the four rects must be black (0), not only the gaps between them.
    const Rect tiles[4] = {{102, 46, 409, 391}, {614, 46, 921, 391}, {102, 410, 409, 756}, {614, 410, 921, 756}};
    for (int r = 0; r < 768; ++r) {
        for (int x = 0; x < 1024; ++x) {
            uint32_t expected = 0;
            for (int t = 0; t < 4; ++t) {
                if (tiles[t].contains({x, r}))
                    expected = colourOf(t);
            }
            ASSERT_EQ(collage.pixel(x, r), expected) << x << " " << r;
        }
    }
    const CAssetBase* title = list.GetAt(0);
    EXPECT_TRUE(title->showTitle);
    EXPECT_EQ(title->titleText(), "Summer");
    EXPECT_FALSE(title->showCaption);
    EXPECT_FALSE(title->showDate);
    // The title slide has no database index.
    EXPECT_EQ(list.GetDbIndex(0), -1);
}

TEST_F(ShowItemTest, TheCollageTakesTheFirstTheLastAndTwoBetween)
{
    struct Case {
        int n;
        int tiles[4];
    };
    // Tile 0 always holds item 0 and tile 3 always holds item n − 1; the middle two come from the
    // table, for example 4 and 6 when there are 9 items.
    for (const Case c : {Case{1, {0, 0, 0, 0}}, Case{2, {0, 1, 1, 1}}, Case{3, {0, 1, 1, 2}}, Case{4, {0, 1, 2, 3}},
                         Case{5, {0, 2, 4, 4}}, Case{6, {0, 3, 4, 5}}, Case{7, {0, 3, 5, 6}}, Case{9, {0, 4, 6, 8}}}) {
        CAssetBucketDB list;
        fill(list, c.n);
        list.displayWidth = 1024;
        list.displayHeight = 768;
        list.PrepareForPlay();
        ASSERT_EQ(list.GetCount(), c.n + 1);
        const Img32 collage = collageOf(list);
        // The centres of the four tile rects from the previous test, for example ((102 + 409) / 2,
        // (46 + 391) / 2) = (255, 218).
        const int centres[4][2] = {{255, 218}, {767, 218}, {255, 583}, {767, 583}};
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(collage.pixel(centres[t][0], centres[t][1]), colourOf(c.tiles[t])) << c.n << " items, tile " << t;
    }
}

TEST_F(ShowItemTest, SlidesGetStripsAndTransitionsByTheSettings)
{
    struct Case {
        const char* name;
        int type;
        int32_t kind;  // of every slide's transition; 0 none; -1 each keeps its own
        float seconds;
    };
    // Setting 0 gives every slide a zero-length fade-in. Setting 1 and the unknown value 9 keep
    // each slide's own transition. Settings 2 to 7 give every slide the named kind, lasting
    // kTransitionTime / 1000 = 1.5 seconds.
    const Case cases[] = {
        {"cut", 0, kAnimFadeIn, 0.0f},   {"keep", 1, -1, 0.0f},        {"wipe", 2, kAnimWipe, 1.5f},
        {"fade in", 3, kAnimFadeIn, 1.5f}, {"fade out", 4, kAnimFadeOut, 1.5f}, {"fade out in", 5, kAnimFadeOutIn, 1.5f},
        {"cross", 6, kAnimCrossFade, 1.5f}, {"reveal", 7, kAnimReveal, 1.5f}, {"unknown", 9, -1, 0.0f},
    };
    for (const Case& c : cases) {
        CAssetBucketDB list;
        fill(list, 3);
        // Only slide 1 has a transition of its own, so only the keeping cases should still show it
        // afterwards.
        list.SetTransition(1, TransitionPtr(new CAnimFadeOut(nullptr, 0.75f)));
        // With titles turned off, no title slide is added; the count stays 3, and the stale title
        // set on item 0 is cleared.
        list.settings[CAssetBucketDB::kShowTitles] = 0;
        list.settings[CAssetBucketDB::kShowCaptions] = 1;
        list.settings[CAssetBucketDB::kShowPhotoDates] = 1;
        list.settings[CAssetBucketDB::kTransitionTime] = 1500;
        list.settings[CAssetBucketDB::kTransitionType] = c.type;
        list.GetAt(0)->showTitle = true;
        list.GetAt(0)->titleText() = "stale";
        // The fake hands out 5, 2 and 7 in turn. A directed transition takes its value modulo 4,
        // so slides 0, 1 and 2 face directions 1, 2 and 3.
        testsupport::random().values = {5, 2, 7};
        list.PrepareForPlay();
        ASSERT_EQ(list.GetCount(), 3) << c.name;
        for (int i = 0; i < 3; ++i) {
            const CAssetBase* item = list.GetAt(i);
            EXPECT_FALSE(item->showTitle) << c.name;
            EXPECT_EQ(item->titleText(), "") << c.name;
            EXPECT_TRUE(item->showCaption) << c.name;
            EXPECT_TRUE(item->showDate) << c.name;
            const CAnimBase* t = list.GetTransition(i);
            if (c.kind < 0) {
                EXPECT_EQ(t ? t->GetType() : 0, i == 1 ? kAnimFadeOut : 0) << c.name;
                continue;
            }
            ASSERT_TRUE(t) << c.name;
            EXPECT_EQ(t->GetType(), c.kind) << c.name;
            EXPECT_EQ(t->Duration(), c.seconds) << c.name;
            EXPECT_EQ(t->Slide(), item) << c.name;
            if (const auto* directed = dynamic_cast<const CAnimDirected*>(t))
                EXPECT_EQ(directed->Direction(), (i == 0 ? 5 : i == 1 ? 2 : 7) % 4) << c.name;
        }
    }
}

TEST_F(ShowItemTest, TheRandomSourceIsSeededOnceFromTheClock)
{
    CAssetBucketDB list;
    fill(list, 2);
    list.settings[CAssetBucketDB::kShowTitles] = 0;
    list.settings[CAssetBucketDB::kTransitionType] = 2;
    list.PrepareForPlay();
    // The second PrepareForPlay must not reseed, so the fake records exactly one seed: the fake
    // clock's value cut to 32 bits.
    list.PrepareForPlay();
    ASSERT_EQ(testsupport::random().seeds.size(), 1u);
    EXPECT_EQ(testsupport::random().seeds[0], uint32_t(testsupport::clock().nowValue));
}

TEST_F(ShowItemTest, TransitionTimesFromAFileAreBroughtIntoRange)
{
    // A negative time gives 0 seconds, and an enormous one is held at 60 seconds.
    for (const auto& [milliseconds, seconds] : {std::pair{-4000, 0.0f}, std::pair{2000000000, 60.0f}}) {
        CAssetBucketDB list;
        fill(list, 1);
        list.settings[CAssetBucketDB::kShowTitles] = 0;
        // Setting 6 is the cross fade, which gets a timed transition.
        list.settings[CAssetBucketDB::kTransitionType] = 6;
        list.settings[CAssetBucketDB::kTransitionTime] = milliseconds;
        list.PrepareForPlay();
        EXPECT_EQ(list.GetTransition(0)->Duration(), seconds) << milliseconds;
    }
}

TEST_F(ShowItemTest, WithoutAWorkFolderTheShowPlaysWithoutATitleSlide)
{
    // The cache folder cannot be made under a plain file.
    const std::string blocker = root + "/blocker";
    testsupport::writeFile(blocker, "a file, not a folder");
    ::setenv("XDG_CACHE_HOME", (blocker + "/cache").c_str(), 1);
    CAssetBucketDB list;
    fill(list, 2);
    list.GetAt(0)->showCaption = false;
    list.GetAt(0)->showTitle = true;
    list.settings[CAssetBucketDB::kShowCaptions] = 1;
    list.PrepareForPlay();
    // No title slide is added, so the count stays at the two pictures.
    EXPECT_EQ(list.GetCount(), 2);
    // The first item keeps the flags it had; the others follow the settings.
    EXPECT_TRUE(list.GetAt(0)->showTitle);
    EXPECT_FALSE(list.GetAt(0)->showCaption);
    EXPECT_TRUE(list.GetAt(1)->showCaption);
}

TEST_F(ShowItemTest, PreparingAnEmptyListDoesNothingAndAOnePictureShowPlaysTwoSlides)
{
    CAssetBucketDB empty;
    empty.PrepareForPlay();
    // An empty list gets no title slide either.
    EXPECT_EQ(empty.GetCount(), 0);

    CAssetBucketDB list;
    fill(list, 1);
    list.settings[CAssetBucketDB::kShowCaptions] = 0;
    list.settings[CAssetBucketDB::kShowPhotoDates] = 1;
    list.PrepareForPlay();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.GetAt(0)->showTitle);
    EXPECT_FALSE(list.GetAt(1)->showCaption);
    EXPECT_TRUE(list.GetAt(1)->showDate);
    // The default transition (5) comes before both slides.
    EXPECT_EQ(list.GetTransition(0)->GetType(), kAnimFadeOutIn);
    EXPECT_EQ(list.GetTransition(1)->GetType(), kAnimFadeOutIn);
    // With no kTransitionTime set, the duration defaults to 2 seconds.
    EXPECT_EQ(list.GetTransition(1)->Duration(), 2.0f);
}
