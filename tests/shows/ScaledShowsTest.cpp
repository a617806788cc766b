// The player and the tile game on a 3840 x 2160 screen at 200 % (tests/support/Screen4k200.json):
// their photos are drawn at the screen's own pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Fakes.h"
#include "FinePhoto.h"
#include "TestEnv.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "imaging/Img32.h"
#include "shell/CBucketDisplay.h"
#include "shows/CPlayerDlg.h"
#include "shows/CTileGameDlg.h"
#include "tests/collection/ItemFixtures.h"

namespace {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

class ScaledShowsTest : public itemtests::CollectionTest {};

}  // namespace

// Decoding and showing a 24-megapixel photo takes a second or two under the sanitizers: the
// detail the test looks for exists only at that size.
TEST_F(ScaledShowsTest, AFullScreenSlideOfA24MegapixelPhotoShowsEveryDevicePixel)
{
    const std::string photo =
        testsupport::writeFinePhoto(testsupport::makeTempFolder("photo") + "/fine.jpg", kPhotoWidth, kPhotoHeight);
    CBucketDisplay strip;
    strip.AddFile(photo, false);
    CAssetBucketDB& list = *strip.GetBucket();
    list.settings[CAssetBucketDB::kTransitionType] = 0;
    list.settings[CAssetBucketDB::kDisplayTime] = 60000;
    list.settings[CAssetBucketDB::kShowTitles] = 0;
    list.settings[CAssetBucketDB::kShowCaptions] = 0;
    list.settings[CAssetBucketDB::kShowPhotoDates] = 0;

    CPlayerDlg player;
    player.Setup(&strip, false, nullptr, true);
    player.firstPaint = false;  // the show starts here, not from a paint
    player.PlayManager()->Restart();
    ASSERT_DOUBLE_EQ(player.devicePixelRatioF(), 2.0);

    // What the screen shows: the window painted at its device pixels.
    const QImage shown = player.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(3840, 2160));
    // The photo fills the view's height; the test looks inside it, clear of its edges.
    const platform::Rect view = player.viewRect;
    const QPoint middle((view.left + view.right), (view.top + view.bottom));
    const int halfHeight = view.height() - 8;
    const int halfWidth = halfHeight * kPhotoWidth / kPhotoHeight;
    const QRect inside(middle.x() - halfWidth, middle.y() - halfHeight, 2 * halfWidth, 2 * halfHeight);
    ASSERT_TRUE(shown.rect().contains(inside));
    EXPECT_EQ(testsupport::repeatedColumns(shown, inside), 0) << "of " << inside.width() << " columns";

    // And every pixel is the photo's own at that size: the slide was rendered from the file at
    // the view's device pixels, not enlarged from a smaller one.
    CAssetBase& slide = *player.ShowDisplay()->GetAt(0);
    const QRect viewPixels(2 * view.left, 2 * view.top, 2 * view.width(), 2 * view.height());
    ASSERT_TRUE(slide.PrepareDisplay(viewPixels.width(), viewPixels.height()));
    EXPECT_EQ(testsupport::differingFrom(shown, inside, slide.displayImage, viewPixels.topLeft()), 0);
    slide.FreeAll();
    std::filesystem::remove(photo);
}

TEST_F(ScaledShowsTest, TheTileGamesBoardShowsThePhotoAtTheScreensOwnPixels)
{
    const std::string photo =
        testsupport::writeFinePhoto(testsupport::makeTempFolder("photo") + "/fine.jpg", 3000, 2000);
    CAssetImage item(photo);
    CTileGameDlg game(nullptr, CTileGameDlg::Variant::Main);
    game.SetPictureItem(&item);
    game.SetPicture(false, false, nullptr);
    game.resize(1024, 768);
    game.show();
    QApplication::processEvents();
    ASSERT_TRUE(game.IsSolved()) << "the game opens on the whole picture";

    const platform::Rect area = game.board().playArea();
    const QRect device = game.deviceRect(QRect(area.left, area.top, area.width(), area.height()));
    const Img32& board = game.boardPicture();
    ASSERT_EQ(QSize(board.width(), board.height()), device.size()) << "the board holds the screen's pixels";
    const QImage shown = game.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inside = device.adjusted(4, 4, -4, -4);
    EXPECT_EQ(testsupport::repeatedColumns(shown, inside), 0);
    EXPECT_EQ(testsupport::differingFrom(shown, inside, board, device.topLeft()), 0);
    std::filesystem::remove(photo);
}
