#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/RankBadges.h"
#include "Fakes.h"
#include "PictureBombs.h"
#include "imaging/XForm.h"
#include "imaging/Img16.h"
#include "ItemFixtures.h"
#include "platform/DeviceContext.h"
#include "imaging/formats/JpegCodec.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "tests/imaging/ImageFixtures.h"

using platform::Rect;

namespace {

using testsupport::makeImage;

// A picture with detail everywhere and no black in it.
Img32 texturedPicture(int width, int height)
{
    return makeImage(width, height, [](int x, int r) {
        return uint32_t(0x40 + (x * 3) % 160) << 16 | uint32_t(0x40 + (r * 5) % 160) << 8 | 0x60u;
    });
}

// Red above, blue below: which way up a picture is can be told at every size.
Img32 uprightFixture(int width, int height)
{
    return makeImage(width, height, [height](int, int r) { return r < height / 2 ? 0x00E00000u : 0x000000E0u; });
}

std::vector<uint32_t> pixelsOf(const Img32& img)
{
    if (!img.hasPixels())
        return {};
    return {img.pixels(), img.pixels() + img.pixelCount()};
}

bool reddish(uint32_t p) { return ((p >> 16) & 0xFF) > 0xA0 && (p & 0xFF) < 0x40; }
bool bluish(uint32_t p) { return (p & 0xFF) > 0xA0 && ((p >> 16) & 0xFF) < 0x40; }

// The rows in which two pictures of one size differ.
std::vector<int> changedRows(const Img32& a, const Img32& b)
{
    std::vector<int> rows;
    for (int r = 0; r < a.height(); ++r) {
        if (!std::equal(a.row(r), a.row(r) + a.width(), b.row(r)))
            rows.push_back(r);
    }
    return rows;
}

class ItemRenderTest : public itemtests::CollectionTest {
protected:
    void TearDown() override
    {
        rankbadges::FreeRankBadges();
        CollectionTest::TearDown();
    }

    // Writes the picture as a lossless file and returns an item for it.
    std::unique_ptr<CAssetImage> pictureFile(const Img32& picture, const std::string& name = "picture.png")
    {
        const std::string file = root + "/_New/" + name;
        EXPECT_TRUE(picture.SaveAs(file, Img32::kFormatPng));
        return std::make_unique<CAssetImage>(file);
    }
};

}  // namespace

TEST_F(ItemRenderTest, PictureWithoutEditsRendersAsRenderFromItsFullImage)
{
    auto item = pictureFile(texturedPicture(400, 300));
    ASSERT_TRUE(item->PrepareDisplay(120, 120));
    EXPECT_FALSE(item->fullImage().hasPixels());
    EXPECT_EQ(item->editedWidth, 400);
    EXPECT_EQ(item->editedHeight, 300);
    EXPECT_EQ(item->cropRect, (Rect{0, 0, 400, 300}));
    const auto rendered = pixelsOf(item->displayImage);
    const int32_t colour = item->averageColour;
    EXPECT_NE(colour, 0);

    ASSERT_TRUE(item->LoadFull());
    item->RenderFrom(120, 120, item->fullImage());
    EXPECT_EQ(pixelsOf(item->displayImage), rendered);
    EXPECT_EQ(item->averageColour, colour);
    // Letterboxed: 400 x 300 fits 120 x 90, rows 15 to 104.
    EXPECT_EQ(item->displayImage.pixel(60, 14), 0u);
    EXPECT_NE(item->displayImage.pixel(60, 15), 0u);
    EXPECT_EQ(item->displayImage.pixel(60, 105), 0u);
}

TEST_F(ItemRenderTest, RenderAtTheSourceSizeIsACopy)
{
    const Img32 source = texturedPicture(64, 48);
    CAssetImage item;
    item.editedWidth = 64;
    item.editedHeight = 48;
    item.RenderFrom(64, 48, source);
    EXPECT_EQ(pixelsOf(item.displayImage), pixelsOf(source));
    item.RenderPlain(64, 48, source);
    EXPECT_EQ(pixelsOf(item.displayImage), pixelsOf(source));
}

TEST_F(ItemRenderTest, QuarterTurnGivesAnUprightSizeAndBandsInTheIcon)
{
    auto item = pictureFile(texturedPicture(400, 300));
    item->AddEdit(std::make_unique<CXFormRotateCCW>());

    Img16 icon;
    item->MakeIcon(120, 120, icon);
    EXPECT_EQ(item->editedWidth, 300);
    EXPECT_EQ(item->editedHeight, 400);
    EXPECT_EQ(item->cropRect, (Rect{0, 0, 300, 400}));
    EXPECT_FALSE(item->fullImage().hasPixels());
    EXPECT_FALSE(item->displayImage.hasPixels());
    ASSERT_EQ(icon.width(), 120);
    ASSERT_EQ(icon.height(), 120);
    for (int r = 0; r < 120; ++r) {
        for (int x = 0; x < 120; ++x) {
            const bool band = x < 15 || x >= 105;
            ASSERT_EQ(icon.pixel(x, r) == 0, band) << x << "," << r;
        }
    }

    // From a display image the icon gets the same bands.
    ASSERT_TRUE(item->PrepareDisplay(240, 240));
    Img16 fromDisplay;
    item->MakeIcon(120, 120, fromDisplay);
    EXPECT_EQ(fromDisplay.pixel(14, 60), 0);
    EXPECT_NE(fromDisplay.pixel(16, 60), 0);
    EXPECT_EQ(fromDisplay.pixel(105, 60), 0);

    ASSERT_TRUE(item->LoadFull());
    item->RenderEdited();
    EXPECT_EQ(item->renderedImage().width(), 300);
    EXPECT_EQ(item->renderedImage().height(), 400);
}

TEST_F(ItemRenderTest, UprightFixtureStaysUprightInDisplayIconAndSavedJpeg)
{
    auto item = pictureFile(uprightFixture(200, 100));
    ASSERT_TRUE(item->PrepareDisplay(200, 100));
    EXPECT_TRUE(reddish(item->displayImage.pixel(100, 10)));
    EXPECT_TRUE(bluish(item->displayImage.pixel(100, 90)));

    Img16 icon;
    item->MakeIcon(120, 120, icon);
    // 200 x 100 fits 120 x 60 at rows 30 to 89.
    EXPECT_TRUE(reddish(unpack565(icon.pixel(60, 35))));
    EXPECT_TRUE(bluish(unpack565(icon.pixel(60, 84))));

    const std::string jpeg = root + "/_Export/saved.jpg";
    ASSERT_TRUE(item->SaveRenderedJpeg(100, 100, jpeg, 4));
    Img32 saved;
    ASSERT_TRUE(saved.LoadAny(jpeg));
    EXPECT_EQ(saved.width(), 100);
    EXPECT_EQ(saved.height(), 50);
    EXPECT_TRUE(reddish(saved.pixel(50, 5)));
    EXPECT_TRUE(bluish(saved.pixel(50, 45)));
    // The display image is rendered again at the size it had.
    EXPECT_EQ(item->displayImage.width(), 200);
    EXPECT_TRUE(reddish(item->displayImage.pixel(100, 10)));
}

TEST_F(ItemRenderTest, ItemOfUnknownSizeFailsToRender)
{
    CAssetImage missing(root + "/_New/none.jpg");
    missing.displayImage.Create(2, 2);
    missing.displayImage.Fill(0x123456);
    EXPECT_FALSE(missing.PrepareDisplay(120, 120));
    EXPECT_EQ(missing.displayImage.pixel(1, 1), 0x123456u);
    missing.displayImage.Free();

    Img16 icon;
    icon.Allocate(120, 120);
    icon.pixels()[0] = 0xBEEF;
    missing.MakeIcon(120, 120, icon);
    EXPECT_EQ(icon.pixels()[0], 0xBEEF);

    // Never loaded, and a record that holds no size: nothing to fit a saved picture to.
    EXPECT_FALSE(missing.SaveRenderedJpeg(100, 100, root + "/_Export/x.jpg", 4));
    EXPECT_FALSE(platform::pathExists(root + "/_Export/x.jpg"));
    missing.RenderEdited();
    EXPECT_FALSE(missing.renderedImage().hasPixels());
    CAssetImage empty;
    empty.RenderFrom(100, 100, Img32());
    EXPECT_FALSE(empty.displayImage.hasPixels());
}

TEST_F(ItemRenderTest, OnlyTheFirstZoomTurnMoveEditShapesThePicture)
{
    auto one = pictureFile(texturedPicture(160, 120));
    auto srt = std::make_unique<CXFormSRT>();
    srt->scale = 2.0f;
    srt->offsetX = 0.1f;
    one->AddEdit(std::move(srt));
    ASSERT_TRUE(one->PrepareDisplay(80, 60));
    const auto first = pixelsOf(one->displayImage);

    auto second = std::make_unique<CXFormSRT>();
    second->angle = 1.0f;
    one->AddEdit(std::move(second));
    ASSERT_TRUE(one->PrepareDisplay(80, 60));
    EXPECT_EQ(pixelsOf(one->displayImage), first);

    // Doubling the scale shows the picture's middle: the corner pixel is no longer the source's.
    auto plain = pictureFile(texturedPicture(160, 120), "plain.png");
    ASSERT_TRUE(plain->PrepareDisplay(80, 60));
    EXPECT_NE(pixelsOf(plain->displayImage), first);
}

TEST_F(ItemRenderTest, StripsChangeExactlyTheirRows)
{
    // 400 x 200 in a 400 x 400 display: the picture lies in rows 100 to 299.
    auto item = pictureFile(makeImage(400, 200, [](int, int) { return 0x00606060u; }));
    item->caption = "Lake";
    item->titleText() = "Summer";
    item->date = 1073304000;
    ASSERT_TRUE(item->PrepareDisplay(400, 400));
    const Img32 plain(item->displayImage);

    const struct {
        const char* name;
        bool CAssetBase::*flag;
        int first;
        int last;
    } kStrips[] = {
        {"title", &CAssetBase::showTitle, 40, 69},
        {"caption", &CAssetBase::showCaption, 230, 259},
        {"date", &CAssetBase::showDate, 260, 289},
    };
    for (const auto& strip : kStrips) {
        (*item).*strip.flag = true;
        ASSERT_TRUE(item->PrepareDisplay(400, 400));
        (*item).*strip.flag = false;
        const auto rows = changedRows(plain, item->displayImage);
        ASSERT_FALSE(rows.empty()) << strip.name;
        EXPECT_GE(rows.front(), strip.first) << strip.name;
        EXPECT_LE(rows.back(), strip.last) << strip.name;
        for (int r : rows) {
            for (int x = 0; x < 400; ++x)
                ASSERT_EQ(item->displayImage.pixel(x, r) >> 24, 0u) << strip.name;
        }
    }
}

TEST_F(ItemRenderTest, StripTextIsUprightWithItsShadowBelowRight)
{
    auto item = pictureFile(makeImage(400, 300, [](int, int) { return 0x00606060u; }));
    item->titleText() = "T";
    item->showTitle = true;
    ASSERT_TRUE(item->PrepareDisplay(400, 300));
    auto white = [](uint32_t p) { return (p & 0xF0F0F0) == 0xF0F0F0; };
    auto black = [](uint32_t p) { return (p & 0xF0F0F0) == 0; };
    int whiteTop = INT_MAX, whiteBottom = -1, whiteRight = -1, blackBottom = -1, blackRight = -1;
    int widestRow = -1, widest = 0;
    for (int r = 40; r < 70; ++r) {
        int count = 0;
        for (int x = 0; x < 400; ++x) {
            const uint32_t p = item->displayImage.pixel(x, r);
            if (white(p)) {
                ++count;
                whiteTop = std::min(whiteTop, r);
                whiteBottom = std::max(whiteBottom, r);
                whiteRight = std::max(whiteRight, x);
            } else if (black(p)) {
                blackBottom = std::max(blackBottom, r);
                blackRight = std::max(blackRight, x);
            }
        }
        if (count > widest) {
            widest = count;
            widestRow = r;
        }
    }
    ASSERT_GE(whiteBottom, 0);
    // The bar of the T is at its top, as the picture's top is row 0.
    EXPECT_LT(widestRow, (whiteTop + whiteBottom) / 2);
    EXPECT_GT(blackBottom, whiteBottom);
    EXPECT_GT(blackRight, whiteRight);
}

TEST_F(ItemRenderTest, DateTheLibraryCannotShowLeavesItsStripEmpty)
{
    auto item = pictureFile(makeImage(200, 200, [](int, int) { return 0x00606060u; }));
    ASSERT_TRUE(item->PrepareDisplay(200, 200));
    const auto plain = pixelsOf(item->displayImage);
    item->showDate = true;
    item->date = INT64_MAX;
    ASSERT_TRUE(item->PrepareDisplay(200, 200));
    EXPECT_EQ(pixelsOf(item->displayImage), plain);
}

TEST_F(ItemRenderTest, UpperCaseBmpNameThatIsNoBitmapLoadsThroughTheGeneralLoaderKeepingItsExif)
{
    // A JPEG whose first segment is an APP1 block, under a bitmap's name.
    const std::string plain = root + "/_New/plain.jpg";
    ASSERT_TRUE(texturedPicture(40, 30).SaveAs(plain, Img32::kFormatJpeg));
    auto jpeg = *platform::readFile(plain, 1 << 20);
    const std::vector<uint8_t> app1 = {0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M'};
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    const std::string file = root + "/_New/camera.BMP";
    ASSERT_TRUE(platform::saveFileAtomically(file, jpeg));

    CAssetImage item(file);
    ASSERT_TRUE(item.LoadFull());
    EXPECT_EQ(item.fullImage().width(), 40);
    EXPECT_EQ(item.editedHeight, 30);
    EXPECT_EQ(item.sourceFileSize, int32_t(jpeg.size()));
    ASSERT_EQ(item.exifSize(), 2 + 2 + 0x0A);  // the start of image and the whole EXIF segment
    EXPECT_TRUE(std::equal(item.exifBlock.begin(), item.exifBlock.end(), jpeg.begin()));

    // A real bitmap reads through the bitmap reader and keeps what the item had.
    const std::string bmp = root + "/_New/plain.bmp";
    ASSERT_TRUE(texturedPicture(20, 10).SaveAs(bmp, Img32::kFormatBmp));
    CAssetImage bitmap(bmp);
    bitmap.sourceFileSize = 5;
    ASSERT_TRUE(bitmap.LoadFull());
    EXPECT_EQ(bitmap.editedWidth, 20);
    EXPECT_EQ(bitmap.sourceFileSize, 5);
}

TEST_F(ItemRenderTest, ShippedBadgesAreUncompressedBitmapsWithTransparentCorners)
{
    const char* kNames[] = {"RankNone",       "RankOneStar",     "RankTwoStars", "RankThreeStars",
                            "RankBlueRibbon", "RankTrash"};
    for (const char* base : kNames) {
        for (const char* suffix : {"", "s"}) {
            const std::string file = tree->systemFolder + "/" + base + suffix + ".bmp";
            const auto bytes = platform::readFile(file, 1 << 20);
            ASSERT_TRUE(bytes) << file;
            ASSERT_GT(bytes->size(), 54u);
            EXPECT_EQ((*bytes)[28], 24) << file;  // bits per pixel
            EXPECT_EQ((*bytes)[30], 0) << file;   // no compression
            Img32 badge;
            ASSERT_TRUE(badge.LoadBmp(file)) << file;
            EXPECT_EQ(badge.pixel(0, 0), 0u) << file;
            EXPECT_EQ(badge.pixel(badge.width() - 1, badge.height() - 1), 0u) << file;
            int painted = 0;
            for (int64_t i = 0; i < badge.pixelCount(); ++i)
                painted += badge.pixels()[i] != 0;
            EXPECT_GT(painted, 20) << file;
            badge.Free();
        }
    }
}

TEST_F(ItemRenderTest, RankBadgeOperationsDrawOnlyBadgePixelsInsideTheBuffer)
{
    CAssetImage item;
    item.rank = kRankBlueRibbon;
    const Img32* badge = rankbadges::badgeFor(kRankBlueRibbon, false);
    ASSERT_TRUE(badge);
    const int bw = badge->width();
    const int bh = badge->height();

    // At the origin: badge pixels where the badge has colour, the buffer elsewhere.
    std::vector<uint32_t> buffer(size_t(bw) * bh, 0x00123456);
    item.DrawRankBadgeAtOrigin(buffer.data(), bw, bh);
    for (int r = 0; r < bh; ++r) {
        for (int x = 0; x < bw; ++x) {
            const uint32_t b = badge->pixel(x, r);
            ASSERT_EQ(buffer[size_t(r) * bw + x], b ? b : 0x00123456u);
        }
    }
    // DrawRankBadge asks for room beyond the badge.
    std::vector<uint32_t> exact(size_t(bw) * bh, 0x00123456);
    item.DrawRankBadge(platform::Point{0, 0}, exact.data(), bw, bh);
    EXPECT_TRUE(std::all_of(exact.begin(), exact.end(), [](uint32_t p) { return p == 0x00123456; }));

    // Near the corner of a larger buffer: what lies outside is cut, never wrapped or overrun.
    const int w = bw + 20, h = bh + 10;
    std::vector<uint32_t> guarded(size_t(w) * (h + 4), 0x00123456);
    item.DrawRankBadge(platform::Point{w - 5, h - 3}, guarded.data(), w, h);
    for (int r = 0; r < h + 4; ++r) {
        for (int x = 0; x < w; ++x) {
            const bool inside = r >= h - 3 && r < h && x >= w - 5;
            if (!inside)
                ASSERT_EQ(guarded[size_t(r) * w + x], 0x00123456u) << x << "," << r;
        }
    }
    item.DrawRankBadge(platform::Point{-bw / 2, -bh / 2}, guarded.data(), w, h);

    // Rank 5 has no badge at all.
    item.rank = kRankOldFiveStars;
    std::vector<uint32_t> none(size_t(w) * h, 0x00123456);
    item.DrawRankBadge(platform::Point{1, 1}, none.data(), w, h);
    item.DrawRankBadgeAtOrigin(none.data(), w, h);
    Img32 canvas;
    canvas.Create(w, h);
    canvas.Fill(0x00123456);
    item.BlitWithBadge(*canvas.GetDC(), 0, 0, false, true);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint32_t p) { return p == 0x00123456; }));
    EXPECT_TRUE(std::all_of(canvas.pixels(), canvas.pixels() + canvas.pixelCount(),
                            [](uint32_t p) { return (p & 0x00FFFFFF) == 0x00123456; }));
    canvas.Free();
}

TEST_F(ItemRenderTest, BlitWithBadgeOverlaysTheBadgeTransparently)
{
    CAssetImage item;
    item.rank = kRankTwoStars;
    const Img32* badge = rankbadges::badgeFor(kRankTwoStars, true);
    ASSERT_TRUE(badge);
    const int bw = badge->width(), bh = badge->height();
    for (bool flip : {false, true}) {
        Img32 canvas;
        canvas.Create(100, 60);
        canvas.Fill(0x00123456);
        const int x = 10, y = 7;
        item.BlitWithBadge(*canvas.GetDC(), x, y, flip, true);
        // The context's row y is memory row height - 1 - y: the badge's rows land reversed
        // unless flip turns them back.
        for (int r = 0; r < bh; ++r) {
            const int memoryRow = canvas.height() - y - bh + r;
            for (int c = 0; c < bw; ++c) {
                const uint32_t b = badge->pixel(c, flip ? bh - 1 - r : r);
                ASSERT_EQ(canvas.pixel(x + c, memoryRow) & 0x00FFFFFF, b ? b : 0x00123456u)
                    << flip << " " << c << "," << r;
            }
        }
        canvas.Free();
    }
    // A context smaller than the badge: clipped.
    Img32 tiny;
    tiny.Create(3, 3);
    item.BlitWithBadge(*tiny.GetDC(), -2, -2, false, false);
    tiny.Free();
}

TEST_F(ItemRenderTest, CopiesAndBlitsOfTheDisplayImage)
{
    CAssetImage item;
    item.editedWidth = 40;
    item.editedHeight = 20;
    std::vector<uint32_t> buffer(40 * 20, 7);
    item.CopyDisplay(buffer.data(), 40, 20);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint32_t p) { return p == 0; }));
    std::fill(buffer.begin(), buffer.end(), 7u);
    item.CopyDisplayRect(Rect{5, 5, 10, 10}, buffer.data(), 40, 20);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint32_t p) { return p == 0; }));

    item.SetDisplayImage(texturedPicture(40, 20));
    item.CopyDisplay(buffer.data(), 40, 20);
    EXPECT_EQ(buffer, pixelsOf(item.displayImage));
    std::vector<uint32_t> half(20 * 10, 0);
    item.CopyDisplay(half.data(), 20, 10);
    EXPECT_EQ(half[0], item.displayImage.pixel(0, 0));
    EXPECT_EQ(half[20 * 9 + 19], item.displayImage.pixel(38, 18));
    std::fill(buffer.begin(), buffer.end(), 7u);
    item.CopyDisplayRect(Rect{-20, 10, 20, 30}, buffer.data(), 40, 20);
    EXPECT_EQ(buffer[0], 7u);
    EXPECT_EQ(buffer[size_t(10) * 40], item.displayImage.pixel(20, 0));

    Img32 canvas;
    canvas.Create(60, 40);
    item.BlitDisplay(*canvas.GetDC(), 10, 5);
    // Context row 5 is memory row 34; the display image's memory row 19 lands on it.
    EXPECT_EQ(canvas.pixel(10, 34) & 0x00FFFFFF, item.displayImage.pixel(0, 19));
    EXPECT_EQ(canvas.pixel(49, 15) & 0x00FFFFFF, item.displayImage.pixel(39, 0));
    EXPECT_EQ(canvas.pixel(9, 34), 0u);
    item.BlitDisplay(*canvas.GetDC(), 50, 35);
    item.BlitDisplayFit(*canvas.GetDC(), -30, -15);
    canvas.Free();
}

// A fitted picture is blitted as exactly its own rows, upright, where BlitDisplay would put
// them: no row of the margin above or below comes along, whether the margins are even or one
// row apart, and whichever sides they are on.
TEST_F(ItemRenderTest, AFittedBlitShowsExactlyThePicturesOwnRowsUpright)
{
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight;
        int displayWidth, displayHeight;
    };
    constexpr Case kCases[] = {
        {"even margins above and below", 400, 300, 120, 120},
        {"margins one row apart", 400, 300, 120, 121},
        {"no margin", 400, 300, 160, 120},
        {"margins left and right", 300, 400, 120, 120},
    };
    constexpr uint32_t kMarker = 0x00123456;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Red bands at the top, blue at the bottom, grey between: the fitted first and last
        // rows show which way up the picture came.
        const int band = c.pictureHeight / 10;
        auto item = pictureFile(makeImage(c.pictureWidth, c.pictureHeight, [&](int, int r) {
            return r < band ? 0x00E00000u : r >= c.pictureHeight - band ? 0x000000E0u : 0x00808080u;
        }));
        ASSERT_TRUE(item->PrepareDisplay(c.displayWidth, c.displayHeight));
        const Img32& display = item->displayImage;
        const Rect fit = item->FitRect(display.width(), display.height());

        Img32 canvas;
        ASSERT_TRUE(canvas.Create(200, 180));
        canvas.Fill(kMarker);
        const int x = 20;
        const int y = 30;
        item->BlitDisplayFit(*canvas.GetDC(), x, y);
        // Context row y is memory row height - 1 - y: display row r lands on this canvas row.
        const int firstRow = canvas.height() - display.height() - y;
        for (int row = 0; row < canvas.height(); ++row) {
            const int r = row - firstRow;
            for (int col = 0; col < canvas.width(); ++col) {
                const int c2 = col - x;
                const bool inside = r >= fit.top && r < fit.bottom && c2 >= fit.left && c2 < fit.right;
                const uint32_t want = inside ? display.pixel(c2, r) : kMarker;
                ASSERT_EQ(canvas.pixel(col, row) & 0x00FFFFFF, want) << "canvas column " << col << ", row " << row;
            }
        }
        const int middle = x + (fit.left + fit.right) / 2;
        EXPECT_TRUE(reddish(canvas.pixel(middle, firstRow + fit.top))) << "the picture's top row on top";
        EXPECT_TRUE(bluish(canvas.pixel(middle, firstRow + fit.bottom - 1))) << "its bottom row at the bottom";
        canvas.Free();
    }
}

TEST_F(ItemRenderTest, WallpaperIsTheRenderedPictureInTheExportFolder)
{
    auto item = pictureFile(uprightFixture(64, 48));
    ASSERT_TRUE(item->LoadFull());
    item->FreeFull();
    EXPECT_TRUE(tree->SetAsWallpaper(*item));
    const std::string file = root + "/_Export/wallpaper.bmp";
    EXPECT_EQ(testsupport::shell().wallpapers, std::vector<std::string>{file});
    Img32 saved;
    ASSERT_TRUE(saved.LoadAny(file));
    EXPECT_EQ(saved.width(), 64);
    EXPECT_TRUE(reddish(saved.pixel(30, 2)));
    saved.Free();

    testsupport::shell().answer = false;
    EXPECT_FALSE(tree->SetAsWallpaper(*item));
    CAssetVideo video(item->path);
    video.editedWidth = 64;
    video.editedHeight = 48;
    EXPECT_FALSE(tree->SetAsWallpaper(video));
    EXPECT_EQ(testsupport::shell().wallpapers.size(), 2u);
}

namespace {

// A collection picture of the file, its size what the file claims (as its record keeps it).
std::unique_ptr<CAssetImage> itemClaiming(const std::string& path, int width, int height)
{
    auto item = std::make_unique<CAssetImage>(path);
    item->editedWidth = width;
    item->editedHeight = height;
    return item;
}

}  // namespace

// The wallpaper is the picture at its own size: a small file that claims a huge picture is
// refused before anything is decoded, and a camera's photograph is saved whole.
TEST_F(ItemRenderTest, WallpaperOfAPictureBombIsRefusedAndOfALargePhotoIsWhole)
{
    const std::string file = root + "/_Export/wallpaper.bmp";
    for (const std::string& bomb : {testsupport::flatPngBombPath(), testsupport::gifBombPath()}) {
        const bool gif = bomb == testsupport::gifBombPath();
        const int side = gif ? testsupport::kGifBombSide : testsupport::kFlatBombSide;
        auto item = itemClaiming(bomb, side, side);
        testsupport::PictureMemoryProbe probe;
        EXPECT_FALSE(tree->SetAsWallpaper(*item)) << bomb;
        EXPECT_FALSE(platform::pathExists(file)) << bomb;
        EXPECT_LT(probe.peakBytes(), int64_t(8) << 20) << bomb;
    }
    EXPECT_TRUE(testsupport::shell().wallpapers.empty());

    auto photo = itemClaiming(testsupport::largePhotoPath(), testsupport::kLargePhotoWidth,
                              testsupport::kLargePhotoHeight);
    ASSERT_TRUE(tree->SetAsWallpaper(*photo));
    Img32 saved;
    ASSERT_TRUE(saved.LoadBmp(file));
    EXPECT_EQ(saved.width(), testsupport::kLargePhotoWidth);
    EXPECT_EQ(saved.height(), testsupport::kLargePhotoHeight);
    EXPECT_GT(testsupport::stripeContrast(saved.pixels(), saved.width(), saved.height(), testsupport::kStripesLeft,
                                          testsupport::kStripesTop),
              150);
    saved.Free();
}

// A picture with edits is decoded at its own size, for the edits work on its own pixels: a
// bomb is refused there, while the same bomb without edits comes out small.
TEST_F(ItemRenderTest, APictureBombWithEditsIsRefusedAndWithoutComesOutSmall)
{
    auto edited = itemClaiming(testsupport::flatPngBombPath(), testsupport::kFlatBombSide, testsupport::kFlatBombSide);
    edited->AddEdit(std::make_unique<CXFormSharpen>());
    {
        testsupport::PictureMemoryProbe probe;
        EXPECT_FALSE(edited->PrepareDisplay(1920, 1080));
        EXPECT_FALSE(edited->LoadFull());
        EXPECT_LT(probe.peakBytes(), int64_t(8) << 20);
    }
    auto plain = itemClaiming(testsupport::flatPngBombPath(), testsupport::kFlatBombSide, testsupport::kFlatBombSide);
    testsupport::PictureMemoryProbe probe;
    ASSERT_TRUE(plain->PrepareDisplay(1920, 1080));
    EXPECT_EQ(plain->displayImage.pixel(960, 540), testsupport::kFlatBombColour);
    EXPECT_EQ(plain->editedWidth, testsupport::kFlatBombSide) << "the item keeps its own size";
    // Twice the fitted 1080 x 1080 at a scale of a half: 2500 x 2500.
    EXPECT_LE(probe.largestDecodeBytes(), int64_t(2500) * 2500 * 4);
    plain->FreeAll();
}

namespace {

// Light and colour that change smoothly, with fine grain, as in a photograph.
Img32 photoLike(int width, int height)
{
    return makeImage(width, height, [](int x, int r) {
        const double light = 0.55 + 0.25 * std::sin(x * 0.011) * std::cos(r * 0.008) + 0.1 * std::sin((x + r) * 0.05);
        const int grain = int((uint32_t(x) * 2654435761u ^ uint32_t(r) * 40503u) >> 29) - 4;
        auto channel = [&](double tint) { return uint32_t(std::clamp(int(255 * light * tint) + grain, 0, 255)); };
        return channel(1.1) << 16 | channel(0.9) << 8 | channel(0.7);
    });
}

// The largest difference of the 5-6-5 channels of two thumbnails.
int largestStep(const Img16& a, const Img16& b)
{
    int most = 0;
    for (int r = 0; r < a.height(); ++r) {
        for (int x = 0; x < a.width(); ++x) {
            const uint16_t p = a.pixel(x, r), q = b.pixel(x, r);
            most = std::max({most, std::abs((p >> 11) - (q >> 11)), std::abs(((p >> 5) & 0x3F) - ((q >> 5) & 0x3F)),
                             std::abs((p & 0x1F) - (q & 0x1F))});
        }
    }
    return most;
}

}  // namespace

// Thumbnails and display images come from the picture decoded at a reduced scale (a JPEG by
// its decoder, a PNG reduced as it is read); they must not be told from those of the full
// picture, keep its own size and stay upright.
TEST_F(ItemRenderTest, ReducedDecodeGivesTheFullPicturesThumbnail)
{
    struct Case {
        const char* name;
        int format;  // Img32::SaveAs numbers: 4 JPEG, 5 PNG
        int width, height;
    };
    constexpr Case kCases[] = {
        {"photo.jpg", 4, 1600, 1200},
        {"tall.jpg", 4, 900, 1700},
        {"photo.png", 5, 1000, 700},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = root + "/_New/" + c.name;
        Img32 picture = photoLike(c.width, c.height);
        ASSERT_TRUE(picture.SaveAs(file, c.format));
        picture.Free();

        // The decode really is reduced, and reports the picture's own size.
        Img32 reduced;
        int ownWidth = 0, ownHeight = 0;
        ASSERT_TRUE(reduced.LoadForBox(file, 120, 120, &ownWidth, &ownHeight));
        EXPECT_EQ(ownWidth, c.width);
        EXPECT_EQ(ownHeight, c.height);
        EXPECT_LT(reduced.width(), c.width / 2);
        const Rect fit = FitRectKeepAspect(Rect{0, 0, 120, 120}, c.width, c.height);
        EXPECT_GE(reduced.width(), 2 * fit.width());
        EXPECT_GE(reduced.height(), 2 * fit.height());
        reduced.Free();

        CAssetImage full(file);
        ASSERT_TRUE(full.LoadFull());
        Img16 fromFull;
        full.MakeIcon(120, 120, fromFull);
        full.FreeFull();

        CAssetImage item(file);
        Img16 fromReduced;
        item.MakeIcon(120, 120, fromReduced);
        ASSERT_EQ(fromReduced.width(), 120);
        EXPECT_LE(largestStep(fromFull, fromReduced), 1);
        EXPECT_EQ(item.editedWidth, c.width);
        EXPECT_EQ(item.editedHeight, c.height);
        EXPECT_EQ(item.cropRect, (Rect{0, 0, c.width, c.height}));
        EXPECT_FALSE(item.fullImage().hasPixels());
        // The average colour may move by a level in a channel, no more.
        for (int shift : {0, 8, 16})
            EXPECT_LE(std::abs(int((item.averageColour >> shift) & 0xFF) - int((full.averageColour >> shift) & 0xFF)), 1);

        // The display image is fitted by the picture's own size.
        ASSERT_TRUE(item.PrepareDisplay(200, 200));
        const Rect shown = FitRectKeepAspect(Rect{0, 0, 200, 200}, c.width, c.height);
        EXPECT_EQ(item.displayImage.pixel(shown.left, shown.top) != 0, true);
        if (shown.top > 0)
            EXPECT_EQ(item.displayImage.pixel(100, shown.top - 1), 0u);
        if (shown.left > 0)
            EXPECT_EQ(item.displayImage.pixel(shown.left - 1, 100), 0u);
    }

    // An upright fixture stays upright through the reduced decode.
    const std::string upright = root + "/_New/upright.jpg";
    Img32 fixture = uprightFixture(1600, 800);
    ASSERT_TRUE(fixture.SaveAs(upright, 4));
    fixture.Free();
    CAssetImage item(upright);
    Img16 icon;
    item.MakeIcon(120, 120, icon);
    // 1600 x 800 fits 120 x 60 at rows 30 to 89.
    EXPECT_TRUE(reddish(unpack565(icon.pixel(60, 35))));
    EXPECT_TRUE(bluish(unpack565(icon.pixel(60, 84))));
}

namespace {

// A real JPEG of 16 x 16 whose frame header claims width x height: its data ends long before.
std::string claimingJpeg(int width, int height)
{
    std::vector<uint32_t> pixels(16 * 16, 0x00808080);
    auto jpeg = imaging::encodeJpeg(pixels.data(), 16, 16).value();
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    }
    return std::string(jpeg.begin(), jpeg.end());
}

}  // namespace

// A picture that came in a show file (it lies in a work folder) is held to the show files'
// budget of about 42 megapixels; the same file in the collection only to the program's.
TEST_F(ItemRenderTest, PicturesFromShowFilesKeepToTheirOwnBudget)
{
    const std::string unpacked = platform::WorkFolders::newUnpackFolder();
    ASSERT_FALSE(unpacked.empty());
    struct Case {
        const char* name;
        int width, height;
        bool inShow;
        bool drawn;
    };
    constexpr Case kCases[] = {
        {"large claim in the collection", 7000, 7000, false, true},
        {"large claim in a show file", 7000, 7000, true, false},
        {"camera size in a show file", 6000, 4000, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = (c.inShow ? unpacked : root + "/_New") + "/claim" + std::to_string(c.width) + ".jpg";
        testsupport::writeFile(file, claimingJpeg(c.width, c.height));
        CAssetImage item(file);
        EXPECT_EQ(item.PrepareDisplay(192, 108), c.drawn);
        if (c.drawn)
            EXPECT_EQ(item.editedWidth, c.width);
        Img16 icon;
        item.MakeIcon(120, 120, icon);
        EXPECT_EQ(icon.pixels() != nullptr, c.drawn);
        // One that carries edits is held to the same budget when it came in a show file.
        if (c.inShow) {
            item.AddEdit(std::make_unique<CXFormMirror>());
            EXPECT_EQ(item.PrepareDisplay(192, 108), c.drawn);
        }
        item.FreeAll();
    }
    platform::removeTree(unpacked);
}

// A picture from a show file renders its edits from a reduced decode; what it stores as its
// edited size is still the whole picture's after those edits, whatever size was drawn last, so
// an export at the original size comes out whole.
TEST_F(ItemRenderTest, EditedSizeIsTheWholePicturesAfterAReducedRender)
{
    const std::string unpacked = platform::WorkFolders::newUnpackFolder();
    ASSERT_FALSE(unpacked.empty());
    const std::string file = unpacked + "/picture.jpg";
    Img32 picture = photoLike(640, 480);
    ASSERT_TRUE(picture.SaveAs(file, Img32::kFormatJpeg));
    picture.Free();

    struct Case {
        const char* name;
        std::vector<int> quarterTurns;  // degrees of each turn edit, a mirror before them
        int width, height;
    };
    const Case kCases[] = {
        {"quarter turn", {90}, 480, 640},
        {"three quarters", {270}, 480, 640},
        {"half turn", {180}, 640, 480},
        {"two quarter turns", {90, 90}, 640, 480},
        {"mirror only", {}, 640, 480},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CAssetImage item(file);
        item.AddEdit(std::make_unique<CXFormMirror>());
        for (int degrees : c.quarterTurns) {
            auto turn = std::make_unique<CXFormRotateCCW>();
            turn->SetAngle(degrees);
            item.AddEdit(std::move(turn));
        }
        // A strip cell, then a display of another size: each leaves the whole size behind.
        for (int side : {120, 200}) {
            ASSERT_TRUE(item.PrepareDisplay(side, side));
            EXPECT_EQ(item.editedWidth, c.width);
            EXPECT_EQ(item.editedHeight, c.height);
            EXPECT_EQ(item.cropRect, (Rect{0, 0, c.width, c.height}));
        }
        Img16 icon;
        item.MakeIcon(120, 120, icon);
        EXPECT_EQ(item.editedWidth, c.width);

        // "Original image size" asks for the stored size and gets the whole picture.
        const std::string exported = unpacked + "/export.jpg";
        ASSERT_TRUE(item.SaveRenderedJpeg(item.editedWidth, item.editedHeight, exported, Img32::kFormatJpeg));
        Img32 out;
        ASSERT_TRUE(out.LoadAny(exported));
        EXPECT_EQ(out.width(), c.width);
        EXPECT_EQ(out.height(), c.height);
        out.Free();
        item.FreeAll();
    }
    platform::removeTree(unpacked);
}
