#include "platform/FullScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/HostWindow.h"

namespace platform {

namespace {

// New flags for a window without showing or hiding it.
void changeFlags(QWidget& window, Qt::WindowFlags flags)
{
    if (window.windowFlags() == flags)
        return;
    if (window.isVisible() && window.windowHandle()) {
        window.overrideWindowFlags(flags);
        window.windowHandle()->setFlags(flags);
    } else {
        window.setWindowFlags(flags);
    }
}

}  // namespace

QRect FullScreenHost::primaryScreenRect()
{
    if (const HostWindow* host = HostWindow::current())
        return host->area();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 640, 480);
}

void FullScreenHost::enter(QWidget& window)
{
    if (m_active)
        return;
    m_savedGeometry = window.geometry();
    m_savedFlags = window.windowFlags();
    changeFlags(window, m_savedFlags | Qt::FramelessWindowHint);
    window.setGeometry(primaryScreenRect());
    // A window manager keeps its panels above a plain frameless window; in its full-screen
    // state the window covers them. The state comes after the geometry, which would clear it.
    // A window laid into a host's window is no window of the window manager's, and its host's
    // area is not the screen.
    if (!HostWindow::current())
        window.setWindowState(window.windowState() | Qt::WindowFullScreen);
    // A host's window keeps the keyboard for itself.
    if (window.isVisible() && !HostWindow::current()) {
        window.raise();
        window.activateWindow();
    }
    m_active = true;
}

void FullScreenHost::leave(QWidget& window)
{
    if (!m_active)
        return;
    m_active = false;
    // A change of geometry since clears the widget's own record of the state, not the window's.
    if (window.windowState() & Qt::WindowFullScreen)
        window.setWindowState(window.windowState() & ~Qt::WindowFullScreen);
    if (QWindow* handle = window.windowHandle(); handle && (handle->windowStates() & Qt::WindowFullScreen))
        handle->setWindowStates(handle->windowStates() & ~Qt::WindowFullScreen);
    changeFlags(window, m_savedFlags);
    window.setGeometry(m_savedGeometry);
}

}  // namespace platform
