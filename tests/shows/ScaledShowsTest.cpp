// The player and the tile game on a 3840 x 2160 screen at 200 % (tests/support/Screen4k200.json):
// their photos are drawn at the screen's own pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Fakes.h"
#include "FinePhoto.h"
#include "ShowsFixtures.h"
#include "TestEnv.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "imaging/Img32.h"
#include "platform/Services.h"
#include "shell/CBucketDisplay.h"
#include "shows/CPlayerDlg.h"
#include "shows/CTileGameDlg.h"
#include "tests/collection/ItemFixtures.h"
#include "tests/media/MediaFixtures.h"

namespace {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

// A counter that moves on at every reading: transitions and videos run through at once.
class SteppingClock final : public platform::ClockService {
public:
    int64_t now() override { return 1073304000; }
    double counterSeconds() override { return m_counter += 0.005; }

private:
    double m_counter = 100.0;
};

class ScaledShowsTest : public itemtests::CollectionTest {
protected:
    void SetUp() override
    {
        CollectionTest::SetUp();
        platform::Services::setClock(std::make_unique<SteppingClock>());
    }
};

// The device pixels of the window's view, as the window shows them now.
QRect viewPixels(const CPlayerDlg& player)
{
    const platform::Rect view = player.viewRect;
    return player.deviceRect(QRect(view.left, view.top, view.width(), view.height()));
}

// A player that looks at the third frame of a video as it shows it: whether the frame came as
// large as the device pixels of the video's place let it be, and whether the window shows it
// one to one (frame and window pixels given in the window's device pixels).
class FrameWatchingPlayer final : public CPlayerDlg {
public:
    void PresentFrame(const platform::VideoFrame32& frame, int x, int y, const platform::Rect& clip) override
    {
        CPlayerDlg::PresentFrame(frame, x, y, clip);
        if (++frames != 3)
            return;
        // A full-screen video has the whole screen; one in a window, the view.
        const platform::Rect place = fullScreen ? platform::Rect{0, 0, width(), height()} : viewRect;
        const QRect room = deviceRect(QRect(place.left, place.top, place.width(), place.height()));
        const QRect placed(x, y, frame.width, frame.height);
        fills = room.contains(placed) && (frame.width == room.width() || frame.height == room.height());
        if (!surface().rect().contains(placed))
            return;
        for (int row = 4; row < frame.height - 4; row += 3) {
            const auto* line = reinterpret_cast<const uint32_t*>(surface().constScanLine(y + row)) + x;
            for (int column = 4; column < frame.width - 4; column += 3)
                differing += (line[column] & 0xFFFFFF) != (frame.row(row)[column] & 0xFFFFFF);
        }
        compared = true;
    }
    int frames = 0;
    bool fills = false;
    bool compared = false;
    int differing = 0;
};

}  // namespace

// Decoding and showing a 24-megapixel photo takes a second or two under the sanitizers: the
// detail the test looks for exists only at that size.
TEST_F(ScaledShowsTest, AFullScreenSlideOfA24MegapixelPhotoShowsEveryDevicePixel)
{
    const std::string photo =
        testsupport::writeFinePhoto(testsupport::makeTempFolder("photo") + "/fine.jpg", kPhotoWidth, kPhotoHeight);
    CBucketDisplay strip;
    showtests::oneSlideThatStays(strip, photo);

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

// A slide in a window (the intro over the main screen, a show played in a window, the
// stand-alone player's window) is drawn at the window's device pixels, as a full-screen one is.
TEST_F(ScaledShowsTest, ASlideInAWindowShowsEveryDevicePixel)
{
    const std::string photo =
        testsupport::writeFinePhoto(testsupport::makeTempFolder("photo") + "/fine.jpg", 3000, 2000);
    const std::string showFile = testsupport::makeTempFolder("show") + "/fine.qvr";
    {
        CBucketDisplay show;
        showtests::oneSlideThatStays(show, photo);
        ASSERT_TRUE(show.GetBucket()->SavePackage(3000, 2000, showFile));
    }
    struct Case {
        const char* name;
        bool embedded;
        bool playList;
    } const cases[] = {
        {"in its caller's rectangle, as the intro plays", true, false},
        {"in a window of its own", false, false},
        {"in the stand-alone player's window", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
        profile.writeInt(CPlayerDlg::kFullScreenValue, 0);
        profile.writeInt(CPlayerDlg::kWindowLeft, 100);
        profile.writeInt(CPlayerDlg::kWindowTop, 80);
        profile.writeInt(CPlayerDlg::kWindowRight, 100 + 901);
        profile.writeInt(CPlayerDlg::kWindowBottom, 80 + 641);
        CBucketDisplay strip;
        showtests::oneSlideThatStays(strip, photo);
        CPlayerDlg player;
        QImage shown;
        QRect view;
        if (c.playList) {
            player.SetPlayList({showFile}, 0);
            player.SetupPlayList();
            player.startPlayListOnPaint = false;
            player.show();
            QCoreApplication::processEvents();
            player.onShowStarted = [&](const std::string&) {
                QTimer::singleShot(50, &player, [&] {
                    view = viewPixels(player);
                    shown = player.grab().toImage().convertToFormat(QImage::Format_RGB32);
                    player.CloseLater(1);
                });
            };
            player.PlayList();
        } else {
            const platform::Rect rect{100, 80, 100 + 901, 80 + 641};
            player.Setup(&strip, c.embedded, &rect, false);
            // The first paint starts the show, which comes in at once and waits.
            player.show();
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            view = viewPixels(player);
            shown = player.grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        ASSERT_DOUBLE_EQ(player.devicePixelRatioF(), 2.0);
        ASSERT_FALSE(shown.isNull());
        ASSERT_EQ(QSize(player.FrameBuffer()->width(), player.FrameBuffer()->height()), view.size())
            << "the frame buffer holds the view's device pixels";
        // Inside the photo, clear of its edges.
        const platform::Rect fit = FitRectKeepAspect(platform::Rect{0, 0, view.width(), view.height()}, 3000, 2000);
        const QRect inside =
            QRect(view.left() + fit.left, view.top() + fit.top, fit.width(), fit.height()).adjusted(8, 8, -8, -8);
        ASSERT_TRUE(shown.rect().contains(inside));
        EXPECT_EQ(testsupport::repeatedColumns(shown, inside), 0) << "of " << inside.width() << " columns";
    }
    std::filesystem::remove(photo);
}

// The intro show plays in the main screen's window, which at 200 % has twice its pixels each
// way: it carries the sample pictures at their own size, not fitted to the window's logical size
// (which would show every second column twice).
TEST_F(ScaledShowsTest, TheIntroShowCarriesItsPicturesAtTheirOwnSize)
{
    CBucketDisplay intro;
    ASSERT_TRUE(intro.LoadBucketFile(g_dirTree->systemFolder + "/startup.qvr"));
    ASSERT_GT(intro.GetCount(), 0);
    for (int i = 0; i < intro.GetCount(); ++i) {
        CAssetBase& item = *intro.GetAt(i);
        SCOPED_TRACE(item.path);
        ASSERT_TRUE(item.LoadFull());
        EXPECT_EQ(item.fullImage().width(), 1600);
        EXPECT_EQ(item.fullImage().height(), 1200);
        item.FreeAll();
    }
}

// A video's frames are made at the device pixels of their place (on the decoding side) and
// shown one to one, in a window and full screen.
TEST_F(ScaledShowsTest, AVideosFramesFillTheViewsDevicePixels)
{
    const std::string folder = testsupport::makeTempFolder("video");
    mediatest::StillVideo spec;
    spec.width = 1600;
    spec.height = 1200;
    spec.frames = 8;
    spec.quality = 2;
    const std::string video = folder + "/fine.avi";
    ASSERT_TRUE(mediatest::writeStillVideo(video, spec, [](int x, int row) {
        const uint32_t red = uint32_t(x * 37 + row * 11) & 0xFF;
        const uint32_t green = uint32_t(x * 13 + row * 29) & 0xFF;
        return (red << 16) | (green << 8) | (uint32_t((x ^ row) * 7) & 0xFF);
    }));
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "in a window");
        CBucketDisplay strip;
        showtests::oneSlideThatStays(strip, video);
        FrameWatchingPlayer player;
        const platform::Rect rect{100, 80, 100 + 901, 80 + 641};
        player.Setup(&strip, false, full ? nullptr : &rect, full);
        player.firstPaint = false;  // the show starts here, not from a paint
        player.PlayManager()->Restart();
        ASSERT_DOUBLE_EQ(player.devicePixelRatioF(), 2.0);
        ASSERT_GE(player.frames, 3) << "the video played";
        EXPECT_TRUE(player.fills) << "the frame is as large as its place's device pixels";
        EXPECT_TRUE(player.compared) << "the frame lies on the window";
        EXPECT_EQ(player.differing, 0) << "the window shows the frame's own pixels";
        player.CloseLater(1);
    }
}
