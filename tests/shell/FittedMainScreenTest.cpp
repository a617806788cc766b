// The main screen on a 1920 x 1080 laptop screen at 150 %: 1280 x 720 logical pixels, lower than
// the screen's 740 (tests/support/Laptop150.json).

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <string>
#include <vector>

#include "Fakes.h"
#include "tests/shell/MainScreenFixture.h"
#include "shell/CTavinApp.h"
#include "shell/CTavinDlg.h"
#include "shell/CUIBar.h"
#include "shell/ProgramOptions.h"
#include "shell/ScreenOpeners.h"

namespace {

class FittedMainScreenTest : public shelltests::MainScreenFixture {
protected:
    FittedMainScreenTest() : MainScreenFixture("fitted") {}

    // Where the middle of a bar shows in the window: its place in the screen's 1024 x 740
    // carried to the window's size.
    static QPoint shownCentre(const CTavinDlg& screen, int index)
    {
        const platform::Rect& r = screen.bars().at(size_t(index))->bounds;
        const double fx = double(screen.width()) / 1024.0;
        const double fy = double(screen.height()) / 740.0;
        return QPoint(int((r.left + r.right) / 2 * fx), int((r.top + r.bottom) / 2 * fy));
    }

    CTavinApp m_app;
};

}  // namespace

TEST_F(FittedMainScreenTest, TheScreenLiesWholeOnTheWorkAreaAndItsControlsAnswerWhereTheyAreDrawn)
{
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    const QRect area = screen.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(screen.frameGeometry())) << screen.width() << " x " << screen.height() << " at "
                                                       << screen.x() << ", " << screen.y();
    EXPECT_EQ(screen.logicalSize(), QSize(1024, 740)) << "the screen still draws at its own size";

    // The whole screen is drawn: its last row and column hold the screen's drawing, at the
    // screen's own device pixels.
    const QImage shown = screen.grab().toImage();
    EXPECT_EQ(shown.size(), screen.surface().size());
    EXPECT_NEAR(shown.width(), screen.width() * 1.5, 1);

    // Hovering the CHOOSE button lights it where it is drawn.
    const platform::Rect choose = screen.bars().at(CTavinDlg::kBarChoose)->bounds;
    const uint32_t up = screen.pixel(choose.left + 4, (choose.top + choose.bottom) / 2);
    QTest::mouseMove(&screen, shownCentre(screen, CTavinDlg::kBarChoose));
    EXPECT_NE(screen.pixel(choose.left + 4, (choose.top + choose.bottom) / 2), up) << "hover is drawn";

    // A click on the quit button, where it shows, quits.
    QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, shownCentre(screen, CTavinDlg::kBarQuit));
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(m_app.nextMode, CTavinApp::kModeQuit);
}
