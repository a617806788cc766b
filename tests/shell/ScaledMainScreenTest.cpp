// The main screen on a 3840 x 2160 screen at 200 % (tests/support/Screen4k200.json): the
// collage's frames and the photos hung in them are drawn at the screen's own pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FinePhoto.h"
#include "collection/CAssetImage.h"
#include "collection/CMainAssetDB.h"
#include "collection/Rank.h"
#include "shell/CTavinApp.h"
#include "shell/CTavinDlg.h"
#include "shell/CollageFrames.h"
#include "tests/shell/MainScreenFixture.h"

namespace fs = std::filesystem;

namespace {

// How much the pixels of the area differ from their right neighbours, against how much from the
// pixels two to their right: near 1 for a photo's grain at its own pixels; near a half where the
// picture was enlarged from fewer pixels, each one between two a blend of them.
double neighbourDetail(const QImage& shown, const QRect& area)
{
    const auto apart = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    double neighbours = 0;
    double twoApart = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x + 2 <= area.right(); ++x) {
            neighbours += apart(shown.pixel(x, y), shown.pixel(x + 1, y));
            twoApart += apart(shown.pixel(x, y), shown.pixel(x + 2, y));
        }
    }
    return twoApart > 0 ? neighbours / twoApart : 0.0;
}

class ScaledMainScreenTest : public shelltests::MainScreenFixture {
protected:
    ScaledMainScreenTest() : MainScreenFixture("scaled-main") {}

    // The ten pictures the collage needs, each a photo with a camera's fine grain.
    void addFinePhotos()
    {
        fs::create_directories(root + "/Trip/ThreeStars");
        for (int i = 0; i < 10; ++i) {
            const std::string path = root + "/Trip/ThreeStars/fine" + std::to_string(i) + ".jpg";
            testsupport::writeFinePhoto(path, 1600 + 40 * i, 1200);
            auto item = std::make_unique<CAssetImage>(path);
            item->guid = AssetGuid::fromWords(uint32_t(i + 1), 7, 7, 7);
            item->rank = kRankThreeStars;
            g_mainDB->Add(std::move(item));
        }
    }

    CTavinApp m_app;
};

}  // namespace

TEST_F(ScaledMainScreenTest, TheCollageShowsEveryDevicePixelOfItsFramesAndPhotos)
{
    addFinePhotos();
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    QApplication::processEvents();
    ASSERT_DOUBLE_EQ(screen.devicePixelRatioF(), 2.0);

    // The frames picture holds the collage's device pixels, and the window shows it pixel for
    // pixel (turned over for display, as a bitmap is shown).
    const Img32& frames = screen.framesPicture();
    ASSERT_EQ(QSize(frames.width(), frames.height()), QSize(2 * shell::kCollageWidth, 2 * shell::kCollageHeight));
    const QImage shown = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect collage(2 * shell::kCollageLeft, 2 * shell::kCollageTop, frames.width(), frames.height());
    Img32 upright;
    ASSERT_TRUE(upright.CopyFromImage(frames));
    upright.FlipVertical();
    EXPECT_EQ(testsupport::differingFrom(shown, collage, upright, collage.topLeft()), 0);
    upright.Free();

    // In the two frames large enough to look into, well inside the slanted photo: the photo
    // rendered for those pixels and mapped at them, not enlarged from a picture made for the
    // collage's logical size.
    for (const int f : {0, 1}) {
        SCOPED_TRACE(f);
        const platform::Rect& opening = shell::kCollageFrames[f].opening;
        const QRect inside(collage.left() + 2 * opening.left, collage.top() + 2 * opening.top, 2 * opening.width(),
                           2 * opening.height());
        const QRect middle = inside.adjusted(inside.width() / 6, inside.height() / 6, -inside.width() / 6,
                                             -inside.height() / 6);
        EXPECT_EQ(testsupport::repeatedColumns(shown, middle), 0) << "of " << middle.width() << " columns";
        EXPECT_GT(neighbourDetail(shown, middle), 0.7) << "the grain between neighbouring pixels is the photo's own";
    }
}
