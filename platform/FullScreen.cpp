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
    changeFlags(window, m_savedFlags);
    window.setGeometry(m_savedGeometry);
}

}  // namespace platform
