#include "platform/FullScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

QRect FullScreenHost::primaryScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 640, 480);
}

void FullScreenHost::enter(QWidget& window)
{
    if (m_active)
        return;
    m_savedGeometry = window.geometry();
    m_savedFlags = window.windowFlags();
    m_wasVisible = window.isVisible();
    // Changing the flags hides the window; it is shown again in its new place.
    window.setWindowFlags(m_savedFlags | Qt::FramelessWindowHint);
    window.setGeometry(primaryScreenRect());
    window.show();
    window.raise();
    window.activateWindow();
    m_active = true;
}

void FullScreenHost::leave(QWidget& window)
{
    if (!m_active)
        return;
    m_active = false;
    window.setWindowFlags(m_savedFlags);
    window.setGeometry(m_savedGeometry);
    if (m_wasVisible)
        window.show();
}

}  // namespace platform
