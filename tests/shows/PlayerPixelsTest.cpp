// At a device pixel ratio of 1 (the offscreen platform's own screen) the player draws exactly
// what it always drew: the slide's display image at the view's size, one window pixel each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "Fakes.h"
#include "FinePhoto.h"
#include "ShowsFixtures.h"
#include "TestEnv.h"
#include "collection/CAssetBucketDB.h"
#include "shell/CBucketDisplay.h"
#include "shows/CPlayerDlg.h"
#include "tests/collection/ItemFixtures.h"

namespace {

// Adds nothing to the collection fixture; the name only groups these tests.
class PlayerPixelsTest : public itemtests::CollectionTest {};

}  // namespace

TEST_F(PlayerPixelsTest, AtARatioOfOneTheSlideIsItsDisplayImagePixelForPixel)
{
    // The same check runs windowed and full screen.
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "windowed");
        // A fresh 1500 × 1000 photo is written in each round.
        const std::string photo =
            testsupport::writeFinePhoto(testsupport::makeTempFolder("photo") + "/fine.jpg", 1500, 1000);
        CBucketDisplay strip;
        showtests::oneSlideThatStays(strip, photo);
        // A windowed frame 642 × 481 at (60, 40).
        const platform::Rect windowed{60, 40, 60 + 642, 40 + 481};
        CPlayerDlg player;
        player.Setup(&strip, false, full ? nullptr : &windowed, full);
        // The show starts from Restart below, not from a first paint.
        player.firstPaint = false;
        player.PlayManager()->Restart();

        // Equal sizes mean a device pixel ratio of 1: one surface pixel to each window pixel.
        ASSERT_EQ(player.surface().size(), player.size()) << "one surface pixel to each window pixel";
        ASSERT_EQ(player.FrameBuffer()->width(), player.viewRect.width());
        const QImage shown = player.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), player.size());
        CAssetBase& slide = *player.ShowDisplay()->GetAt(0);
        const platform::Rect view = player.viewRect;
        // The slide's display image is prepared at the view's size as the reference.
        ASSERT_TRUE(slide.PrepareDisplay(view.width(), view.height()));
        int differing = 0;
        // Compares every view pixel with the display image, RGB only, with alpha masked off; a
        // single difference fails the test.
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                differing += (shown.pixel(view.left + x, view.top + y) & 0xFFFFFF) !=
                             (slide.displayImage.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(differing, 0);
        // Releases the slide's images before the next round.
        slide.FreeAll();
    }
}
