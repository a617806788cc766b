// The image editor and CHOOSE on desktops whose scale leaves little room
// (tests/support/ScaledDesktops.json): the editor whole on its screen with every control where a
// click reaches it, and CHOOSE's full-screen key help whole across the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "Fakes.h"
#include "ScaledDesktops.h"
#include "choose/CEditDlg.h"
#include "choose/CRankDlg.h"
#include "collection/CAssetImage.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CUIAnim.h"
#include "shell/DialogLook.h"
#include "shell/Look.h"
#include "shell/ScreenOpeners.h"
#include "tests/collection/DbFixtures.h"

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

// The key help's text colour (the shadow under it is darker).
constexpr QRgb kKeyHelpText = 0xFFFFC8;

class ScaledDesktopsTest : public dbtests::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 4) << "the offscreen platform did not take ScaledDesktops.json";
        shell::applyDialogLook();
        for (const auto& entry : fs::directory_iterator(root + "/_New"))
            fs::remove_all(entry.path());
        shell::screenOpeners() = shell::ScreenOpeners{};
    }

    void TearDown() override
    {
        CUIAnimList::StopAll();
        DbTest::TearDown();
    }

    // A landscape picture of one dark colour, in which no text colour turns up by chance.
    std::string writePicture(const std::string& path)
    {
        Img32 img;
        EXPECT_TRUE(img.Create(800, 600));
        img.Fill(0x304050);
        testsupport::writeFile(path, "");
        EXPECT_TRUE(img.SaveAs(path, Img32::kFormatBmp));
        img.Free();
        return path;
    }
};

}  // namespace

TEST_F(ScaledDesktopsTest, TheImageEditorLiesInsideTheWorkAreaWithItsTipAndEveryControlInReach)
{
    CAssetImage item(writePicture(root + "/../pictures/landscape.bmp"));
    item.guid = dbtests::guidOf(5);
    // The tips' panel is part of what must fit.
    CHelpSystem help;
    g_helpSystem = &help;
    for (const int screen : {kFullHd150Panel, kFullHd175, kLaptop125, kSxga150}) {
        SCOPED_TRACE(desktopName(screen));
        const std::unique_ptr<QWidget> chooseScreen = ownerFilling(screen);
        CEditDlg editor(&item, chooseScreen.get());
        editor.show();
        QApplication::processEvents();
        EXPECT_EQ(editor.screen(), desktopScreen(screen));
        EXPECT_TRUE(wholeInArea(editor, screen));

        EXPECT_GE(expectNumberedControlsInReach(editor, screen, look::kTextMin), 25) << "every control of the editor is looked at";
        for (const char* part : {"helpTip", "pictureView"}) {
            const auto* shown = editor.findChild<QWidget*>(QString::fromLatin1(part));
            ASSERT_NE(shown, nullptr) << part;
            EXPECT_TRUE(withinReach(*shown, screen)) << part;
        }
        const QSize view = editor.findChild<QWidget*>(QStringLiteral("pictureView"))->size();
        EXPECT_GE(view.width(), 400);
        EXPECT_GE(view.height(), 300);
    }
    g_helpSystem = nullptr;
}

TEST_F(ScaledDesktopsTest, ChoosesFullScreenKeyHelpEndsInsideTheScreen)
{
    // The primary screen, where full screen goes: 1280 x 1024 at 150 %, 853 pixels across.
    writePicture(root + "/_New/dark.bmp");
    CRankDlg screen;
    screen.show();
    QElapsedTimer timer;
    timer.start();
    while (!(screen.contentLoaded && !screen.loading) && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(screen.contentLoaded);
    QTest::keyClick(&screen, Qt::Key_F);
    ASSERT_TRUE(screen.fullScreen);
    ASSERT_EQ(screen.geometry(), desktopScreen(kSxga150)->geometry());

    // The columns the key help's two lines reach, from the window's device pixels.
    const QImage shown = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double scale = shown.devicePixelRatio();
    const auto reach = [&](int fromY, int toY) {
        int left = shown.width();
        int right = -1;
        for (int y = int(fromY * scale); y < int(toY * scale) && y < shown.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                if ((row[x] & 0xFFFFFF) == kKeyHelpText) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair{left, right};
    };
    const int h = screen.height();
    for (const auto& [name, lines, startX] : {std::tuple{"the upper line", reach(0, 40), 100},
                                              std::tuple{"the lower line", reach(h - 40, h), 10}}) {
        SCOPED_TRACE(name);
        ASSERT_GE(lines.second, 0) << "the line is drawn";
        EXPECT_LE(std::abs(lines.first - int(startX * scale)), int(4 * scale)) << "it starts where it stands";
        // It ends at least as far from the right edge as the lower line starts from the left.
        EXPECT_LE(lines.second, shown.width() - int(10 * scale)) << "of " << shown.width() << " columns";
    }
    QTest::keyClick(&screen, Qt::Key_F);
    EXPECT_FALSE(screen.fullScreen);
}
