/*
 * Tests the asset item classes: rank names and lookups, the GUID's word layout and text form,
 * copying between items, the edits list, and fitting an item into a box. The copy tests start from
 * pictureWithEverything, whose fields all differ from a default item, so a field a copy leaves
 * behind shows up as a mismatch. Copies are checked as deep: edits and display pixels must be new
 * objects, not shared with the source.
 */
#include <gtest/gtest.h>

#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "imaging/XForm.h"
#include "ItemFixtures.h"

using platform::Rect;

namespace {

// Sets every stored field, adds a rotate edit then a brightness edit, and fills a 4x3 display
// image with one colour, so copies can be compared field by field and pixel by pixel.
std::unique_ptr<CAssetImage> pictureWithEverything()
{
    auto item = std::make_unique<CAssetImage>("/photos/a.jpg");
    item->guid = AssetGuid::create();
    item->topic = "Trip";
    item->caption = "At the lake";
    item->rank = kRankThreeStars;
    item->date = 1073304000;
    item->exifBlock = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x02};
    item->sourceFileSize = 4096;
    item->editedWidth = 400;
    item->editedHeight = 300;
    item->managedFile = false;
    item->showCaption = true;
    item->titleText() = "Title";
    item->cropRect = Rect{0, 0, 400, 300};
    item->averageColour = 0x336699;
    item->AddEdit(std::make_unique<CXFormRotateCCW>());
    item->AddEdit(std::make_unique<CXFormBrightness>());
    item->displayImage.Create(4, 3);
    item->displayImage.Fill(0x112233);
    return item;
}

}  // namespace

TEST(RankNames, NamesAndLookupAsTheTextsUseThem)
{
    // Lookup ignores case ("blueribbon" and "BLUErIBBON" both give 4). A misspelled name, a name
    // with a space or an empty name gives kRankUnknown.
    const struct {
        const char* name;
        int rank;
    } kLookups[] = {
        {"BlueRibbon", 4}, {"blueribbon", 4}, {"BLUErIBBON", 4}, {"Unranked", 0},     {"ThrowAway", 6},
        {"old_FiveStars", 5}, {"", kRankUnknown}, {"Unprocesseed", kRankUnknown}, {"Blue Ribbon", kRankUnknown},
    };
    for (const auto& c : kLookups)
        EXPECT_EQ(RankFromName(c.name), c.rank) << c.name;
    EXPECT_EQ(RankName(5), "old_FiveStars");
    EXPECT_EQ(RankName(0), "Unranked");
    // Ranks outside the named range, such as 9 or -1, give an empty name, and GetRankName does the
    // same for an item ranked 7.
    EXPECT_EQ(RankName(9), "");
    EXPECT_EQ(RankName(-1), "");
    CAssetImage item;
    item.rank = 7;
    EXPECT_EQ(item.GetRankName(), "");
}

TEST(AssetGuidLayout, WordsAndTextFollowTheStoredLayout)
{
    // The second word 0xdef09abc splits into data2 = 0x9abc (low half) and data3 = 0xdef0 (high
    // half). The last two words, 0x04030201 and 0x08070605, print lowest byte first, as 01 02 03
    // 04 05 06 07 08.
    const AssetGuid g = AssetGuid::fromWords(0x12345678, 0xdef09abc, 0x04030201, 0x08070605);
    EXPECT_EQ(g.data1, 0x12345678u);
    EXPECT_EQ(g.data2, 0x9abc);
    EXPECT_EQ(g.data3, 0xdef0);
    EXPECT_EQ(g.toText(), "12345678-9abc-def0-0102-030405060708");
    // Same split with small values: 0x000a0000 gives data2 0000 and data3 000a, and every group is
    // zero-padded to full width.
    EXPECT_EQ(AssetGuid::fromWords(0x1234, 0x000a0000, 0, 0).toText(), "00001234-0000-000a-0000-000000000000");
    EXPECT_TRUE(AssetGuid{}.isNull());
    const AssetGuid a = AssetGuid::create();
    EXPECT_FALSE(a.isNull());
    // Two successive create() calls must give different GUIDs.
    EXPECT_NE(a, AssetGuid::create());
}

TEST(AssetCopy, CopyConstructorCopiesEverythingDeeply)
{
    auto source = pictureWithEverything();
    CAssetImage copy(*source);
    EXPECT_EQ(copy.guid, source->guid);
    EXPECT_EQ(copy.path, "/photos/a.jpg");
    EXPECT_EQ(copy.topic, "Trip");
    EXPECT_EQ(copy.caption, "At the lake");
    EXPECT_EQ(copy.rank, kRankThreeStars);
    EXPECT_EQ(copy.date, 1073304000);
    EXPECT_EQ(copy.exifBlock, source->exifBlock);
    EXPECT_EQ(copy.sourceFileSize, 4096);
    EXPECT_EQ(copy.editedWidth, 400);
    EXPECT_FALSE(copy.managedFile);
    EXPECT_TRUE(copy.showCaption);
    EXPECT_EQ(copy.titleText(), "Title");
    EXPECT_EQ(copy.averageColour, 0x336699);
    EXPECT_EQ(copy.cropRect, (Rect{0, 0, 400, 300}));
    ASSERT_EQ(copy.edits.size(), 2u);
    // Different pointers show the edits were cloned, not shared; the second edit keeps its place
    // and type.
    EXPECT_NE(copy.edits[0].get(), source->edits[0].get());
    EXPECT_EQ(copy.edits[1]->GetType(), 15);
    ASSERT_TRUE(copy.displayImage.hasPixels());
    // The copy owns its own pixels; (3, 2) is the last pixel of the 4x3 image.
    EXPECT_FALSE(copy.displayImage.sharesPixelsWith(source->displayImage));
    EXPECT_EQ(copy.displayImage.pixel(3, 2), 0x112233u);

    // Changing the copy's edit leaves the source's alone.
    static_cast<CXFormRotateCCW&>(*copy.edits[0]).degrees = 270;
    // The source's rotate edit keeps its 90 degrees after the copy's is set to 270.
    EXPECT_EQ(static_cast<CXFormRotateCCW&>(*source->edits[0]).degrees, 90);
}

TEST(AssetCopy, CopyFromReplacesExifEditsAndImages)
{
    auto source = pictureWithEverything();
    source->exifBlock.clear();
    CAssetImage target("/elsewhere.jpg");
    target.exifBlock.assign(1000, 7);
    target.AddEdit(std::make_unique<CXFormMirror>());
    target.fullImage().Create(8, 8);
    // CopyFrom replaces, not merges: the target's 1000-byte EXIF block, its mirror edit and its
    // 8x8 full image all give way to the source's empty block, two edits and missing full image.
    target.CopyFrom(*source);
    EXPECT_TRUE(target.exifBlock.empty());
    ASSERT_EQ(target.edits.size(), 2u);
    EXPECT_EQ(target.edits[0]->GetType(), 1);
    EXPECT_FALSE(target.fullImage().hasPixels());
    EXPECT_EQ(target.displayImage.pixel(0, 0), 0x112233u);
    EXPECT_EQ(target.path, "/photos/a.jpg");
}

TEST(AssetCopy, CopyFromBetweenKindsCarriesTheKindsOwnStoredFields)
{
    auto source = pictureWithEverything();
    CAssetImage picture;
    picture.averageColour = 0x010203;
    // Between items of the same kind, the kind's own fields (colour, crop, frame size) are copied
    // as well.
    picture.CopyFrom(*source);
    EXPECT_EQ(picture.averageColour, 0x336699);
    EXPECT_EQ(picture.cropRect, (Rect{0, 0, 400, 300}));

    CAssetVideo video;
    video.frameWidth = 640;
    CAssetVideo other;
    other.frameWidth = 320;
    other.frameHeight = 240;
    video.CopyFrom(other);
    EXPECT_EQ(video.frameWidth, 320);
    EXPECT_EQ(video.frameHeight, 240);

    // Across kinds only the common fields move.
    video.CopyFrom(*source);
    // After copying from a picture, the video keeps the frame width it had (320).
    EXPECT_EQ(video.frameWidth, 320);
    EXPECT_EQ(video.topic, "Trip");

    CAssetImage print;
    print.freeSatAfterRender = true;
    source->freeSatAfterRender = false;
    // CopyPrintInfo carries freeSatAfterRender (false over true) and the average colour from
    // source to target.
    CAssetImage::CopyPrintInfo(*source, print);
    EXPECT_FALSE(print.freeSatAfterRender);
    EXPECT_EQ(print.averageColour, 0x336699);
}

TEST(AssetCopy, ByKindMakesTheSameKindAndNothingForOthers)
{
    auto picture = pictureWithEverything();
    CAssetVideo video("/v.mpg");
    video.frameWidth = 640;
    CAssetSlideShow show("/s.qvr");
    const CAssetBase* kinds[] = {picture.get(), &video, &show};
    for (const CAssetBase* item : kinds) {
        // CopyByKind must give a non-null copy of the same type and path for each of the three
        // kinds.
        auto copy = CAssetBase::CopyByKind(*item);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetType(), item->GetType());
        EXPECT_EQ(copy->path, item->path);
    }
    EXPECT_EQ(static_cast<CAssetVideo&>(*CAssetBase::CopyByKind(video)).frameWidth, 640);
    // Types 1 to 3 are built; 0 and 4 give no item.
    for (int type : {1, 2, 3})
        EXPECT_EQ(CAssetBase::CreateOfType(type)->GetType(), type);
    EXPECT_FALSE(CAssetBase::CreateOfType(0));
    EXPECT_FALSE(CAssetBase::CreateOfType(4));
}

TEST(AssetEditsList, AddFindAndClear)
{
    CAssetImage item;
    // AddEdit returns the new edit's index in the list: 0 for the first, 1 for the second.
    EXPECT_EQ(item.AddEdit(std::make_unique<CXFormRotateCCW>()), 0);
    auto second = std::make_unique<CXFormRotateCCW>();
    CXFormRotateCCW* last = second.get();
    EXPECT_EQ(item.AddEdit(std::move(second)), 1);
    // FindEdit(1) must give the edit added second; FindEdit(11) finds nothing.
    EXPECT_EQ(item.FindEdit(1), last);
    EXPECT_EQ(item.FindEdit(11), nullptr);
    item.ClearEdits();
    EXPECT_TRUE(item.edits.empty());
}

TEST(AssetFitting, FitRectAndSidesByKind)
{
    CAssetImage landscape;
    landscape.editedWidth = 400;
    landscape.editedHeight = 300;
    // A 400x300 picture scaled into 400x400 stays 300 high and is centred: top = (400 - 300) / 2 =
    // 50, bottom = 350.
    EXPECT_EQ(landscape.FitRect(400, 400), (Rect{0, 50, 400, 350}));
    // The expected FitSide values are 2 for a box taller in proportion than the picture, 1 for a
    // wider one (800x300), and 0 for the same proportions.
    EXPECT_EQ(landscape.FitSide(400, 400), 2);
    EXPECT_EQ(landscape.FitSide(800, 300), 1);
    EXPECT_EQ(landscape.FitSide(400, 300), 0);

    CAssetVideo video;
    video.editedWidth = 400;
    video.editedHeight = 300;
    // Videos and slide shows take the whole box, whatever their size.
    EXPECT_EQ(video.FitRect(400, 400), (Rect{0, 0, 400, 400}));
    CAssetSlideShow show;
    EXPECT_EQ(show.FitRect(180, 120), (Rect{0, 0, 180, 120}));

    // A picture whose size is unknown has no place to fit into.
    CAssetImage unknown;
    EXPECT_TRUE(unknown.FitRect(400, 400).isEmpty());
    // With no known size, FitSide also gives 0.
    EXPECT_EQ(unknown.FitSide(400, 400), 0);
}
