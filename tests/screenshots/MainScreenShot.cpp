// The main screen over the fixture collection: its bars, the collage of four collection
// pictures, the statistics and the start tip; and the same screen with a button under the
// pointer and one held down.

#include "Screenshots.h"

#include <QTest>

#include "shell/CHelpSystem.h"
#include "shell/CTavinDlg.h"
#include "shell/ProgramOptions.h"

namespace {

// The help tips live from start-up to teardown in the program; here for one shot.
struct ShotHelpSystem {
    ShotHelpSystem() { g_helpSystem = &help; }
    ~ShotHelpSystem() { g_helpSystem = nullptr; }
    CHelpSystem help;
};

QImage shootMainScreen(screenshots::ShotContext& context)
{
    // No intro show in a picture of the screen.
    g_introVideoOnStart = false;
    ShotHelpSystem tips;
    CTavinDlg screen;
    screen.OnInitDialog();
    return context.capture(screen, 300);
}

QImage shootMainScreenStates(screenshots::ShotContext& context)
{
    g_introVideoOnStart = false;
    ShotHelpSystem tips;
    CTavinDlg screen;
    screen.OnInitDialog();
    context.capture(screen, 300);
    // Hover over "Use", press "Choose" and hold it.
    QTest::mouseMove(&screen, QPoint(100, 164));
    context.settle(50);
    QTest::mousePress(&screen, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&screen, QPoint(102, 100));
    return context.capture(screen, 100);
}

}  // namespace

QUORVANE_SCREENSHOT("main-screen", shootMainScreen);
QUORVANE_SCREENSHOT("main-screen-states", shootMainScreenStates);
