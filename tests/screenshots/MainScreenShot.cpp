// The main screen over the fixture collection: its bars, the collage of four collection
// pictures, the statistics and the start tip; and the same screen with a button under the
// pointer, and with one held down.

#include "Screenshots.h"

#include <QApplication>
#include <QMouseEvent>

#include "shell/CHelpSystem.h"
#include "shell/CInterModeDlg.h"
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

void moveTo(QWidget& window, const QPoint& point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), window.mapToGlobal(QPointF(point)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
}

// "Use" under the pointer, and "New collage" too, each in its hover state.
QImage shootMainScreenHover(screenshots::ShotContext& context)
{
    g_introVideoOnStart = false;
    ShotHelpSystem tips;
    CTavinDlg screen;
    screen.OnInitDialog();
    context.capture(screen, 300);
    moveTo(screen, QPoint(100, 164));
    return context.capture(screen, 50);
}

// "Choose" held down.
QImage shootMainScreenPressed(screenshots::ShotContext& context)
{
    g_introVideoOnStart = false;
    ShotHelpSystem tips;
    CTavinDlg screen;
    screen.OnInitDialog();
    context.capture(screen, 300);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), screen.mapToGlobal(QPointF(100, 100)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&screen, &press);
    return context.capture(screen, 50);
}

// The window that stands in front while the next screen loads.
QImage shootInterMode(screenshots::ShotContext& context)
{
    CInterModeDlg window;
    return context.capture(window);
}

}  // namespace

QUORVANE_SCREENSHOT("inter-mode-window", shootInterMode);
QUORVANE_SCREENSHOT("main-screen", shootMainScreen);
QUORVANE_SCREENSHOT("main-screen-hover", shootMainScreenHover);
QUORVANE_SCREENSHOT("main-screen-pressed", shootMainScreenPressed);
