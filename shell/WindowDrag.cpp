/*
 * Drags a frameless window. start first asks the window system to move it. Only if that fails does
 * it grab the mouse, so that follow moves the window by each pointer offset until end releases the
 * grab.
 */
#include "shell/WindowDrag.h"

#include <QWidget>
#include <QWindow>

namespace shell {

void WindowDrag::start(QWidget& window, QPoint at)
{
    QWindow* handle = window.windowHandle();
    if (handle && handle->startSystemMove())
        return;
    m_following = true;
    m_start = at;
    window.grabMouse();
}

void WindowDrag::follow(QWidget& window, QPoint at, bool leftHeld) const
{
    if (m_following && leftHeld)
        window.move(window.pos() + at - m_start);
}

void WindowDrag::end(QWidget& window)
{
    if (!m_following)
        return;
    m_following = false;
    window.releaseMouse();
}

}  // namespace shell
