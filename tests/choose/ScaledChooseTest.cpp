// CHOOSE on a 3840 x 2160 screen at 200 % (tests/support/Screen4k200.json): the photo being
// judged shows at the screen's own pixels, in the show box and full screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <memory>

#include "Fakes.h"
#include "FinePhoto.h"
#include "choose/CRankDlg.h"
#include "collection/CAssetBase.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIAnim.h"
#include "shell/ScreenOpeners.h"
#include "tests/collection/DbFixtures.h"

namespace fs = std::filesystem;

namespace {

class ScaledChooseTest : public dbtests::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const auto& entry : fs::directory_iterator(root + "/_New"))
            fs::remove_all(entry.path());
        shell::screenOpeners() = shell::ScreenOpeners{};
    }

    void TearDown() override
    {
        screen.reset();
        CUIAnimList::StopAll();
        DbTest::TearDown();
    }

    // The picture the show box holds, as the window shows it: every device pixel of the box's
    // picture is the display image's, made at the box's device pixels, and no column repeats.
    static void expectDevicePixels(CRankDlg& dlg, const std::string& where)
    {
        SCOPED_TRACE(where);
        const CBucketDisplay& box = *dlg.showBox();
        const CAssetBase& item = *box.GetAt(0);
        const QRect area = dlg.deviceRect(
            QRect(box.itemArea.left, box.itemArea.top, box.itemArea.width(), box.itemArea.height()));
        ASSERT_EQ(item.displayImage.width(), area.width()) << "rendered at the box's device pixels";
        ASSERT_EQ(item.displayImage.height(), area.height());
        const platform::Rect fit = item.FitRect(area.width(), area.height());
        // Clear of the picture's edges, of the badge in its corner and of the key help over it.
        const QRect picture = QRect(area.left() + fit.left, area.top() + fit.top, fit.width(), fit.height())
                                  .adjusted(80, 80, -8, -64);
        const QImage shown = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(testsupport::repeatedColumns(shown, picture), 0);
        EXPECT_EQ(testsupport::differingFrom(shown, picture, item.displayImage, area.topLeft()), 0);
    }

    std::unique_ptr<CRankDlg> screen;
};

}  // namespace

TEST_F(ScaledChooseTest, ThePhotoBeingJudgedShowsAtTheScreensOwnPixelsInTheBoxAndFullScreen)
{
    testsupport::writeFinePhoto(root + "/_New/fine.jpg", 4000, 3000);
    screen = std::make_unique<CRankDlg>();
    screen->show();
    QElapsedTimer timer;
    timer.start();
    while (!(screen->contentLoaded && !screen->loading) && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(screen->contentLoaded);
    ASSERT_EQ(screen->showBox()->GetCount(), 1);
    ASSERT_DOUBLE_EQ(screen->scale(), 2.0);
    expectDevicePixels(*screen, "in the show box");

    QTest::keyClick(screen.get(), Qt::Key_F);
    ASSERT_TRUE(screen->fullScreen);
    expectDevicePixels(*screen, "full screen");
    QTest::keyClick(screen.get(), Qt::Key_F);
    EXPECT_FALSE(screen->fullScreen);
}
