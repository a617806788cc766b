/*
 * Shows a frameless, unfocusable dock window along the bottom edge of the primary screen. It
 * reserves its rows through X properties, then polls the event loop until the application sees a
 * smaller work area. The panel's native window must exist before the properties are written, and
 * they must be flushed before it is shown. On failure it returns null and fills error.
 */
#include "ShotPanel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <string>

#include "tests/support/XAtoms.h"

namespace screenshots {

namespace {

// A panel's colour: a step darker than the screens' ground.
constexpr QRgb kPanelColour = 0x15181C;

}  // namespace

std::unique_ptr<QWidget> showPanel(int devicePixels, std::string& error)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!connection || !screen) {
        error = "a panel needs an X server";
        return nullptr;
    }
    const QRect whole = screen->geometry();
    const double scale = screen->devicePixelRatio();
    // Device size is the logical size times the scale, rounded: 1920 logical at 1.5 gives 2880;
    // the height only feeds the error text.
    const int deviceWidth = int(whole.width() * scale + 0.5);
    const int deviceHeight = int(whole.height() * scale + 0.5);

    auto panel = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    panel->setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    panel->setWindowTitle(QStringLiteral("Panel"));
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, QColor(kPanelColour));
    panel->setPalette(colours);
    panel->setAutoFillBackground(true);
    // The requested device rows in logical pixels, rounded: 48 at scale 1.5 gives 32.
    const int logicalHeight = int(devicePixels / scale + 0.5);
    // QRect::bottom() is the last row, so bottom()+1 minus the height puts the panel's last row on
    // the screen's: 1080 high gives y 1048 for 32 rows.
    panel->setGeometry(whole.left(), whole.bottom() + 1 - logicalHeight, whole.width(), logicalHeight);
    // Forces the native X window to exist so the properties below have a window id.
    panel->winId();

    // Left, right, top and bottom, then the start and end of each edge's run.
    const uint32_t strut[12] = {0, 0, 0, uint32_t(devicePixels), 0, 0, 0, 0, 0, 0, 0, uint32_t(deviceWidth - 1)};
    // Bottom strut of devicePixels rows spanning device columns 0 to deviceWidth-1.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(panel->winId()),
                        testsupport::atomNamed(connection, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
    const uint32_t plain[4] = {0, 0, 0, uint32_t(devicePixels)};
    // The four-value form is written as well, for window managers that read only it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(panel->winId()),
                        testsupport::atomNamed(connection, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, plain);
    xcb_flush(connection);
    panel->show();

    QElapsedTimer timer;
    timer.start();
    // Waits in 20 ms slices, for up to 5 seconds, for the window manager to shrink the available
    // height.
    while (screen->availableGeometry().height() == whole.height() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (screen->availableGeometry().height() == whole.height()) {
        error = "the window manager left the work area as it was (" + std::to_string(deviceHeight) +
                " rows): it takes no panels";
        return nullptr;
    }
    return panel;
}

}  // namespace screenshots
