/*
 * Forwards each surface event to the owner callback set for it. Pointer, timer and message events
 * with no callback go nowhere. A resize always reaches the base widget first. A key press goes to
 * the base widget only when no key callback is set.
 */
#include "choose/InputSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace choose {

// Mouse tracking makes move events arrive even while no button is held, so the owner can follow
// hovering.
InputSurface::InputSurface(QWidget* parent) : platform::SurfaceWidget(parent) { setMouseTracking(true); }

void InputSurface::onTimer(int id)
{
    if (timerTicked)
        timerTicked(id);
}

void InputSurface::onMessage(const platform::WindowMessage& message)
{
    if (messageArrived)
        messageArrived(message);
}

void InputSurface::mousePressEvent(QMouseEvent* event)
{
    if (pressed)
        pressed(event);
}

void InputSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (moved)
        moved(event);
}

void InputSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (released)
        released(event);
}

void InputSurface::resizeEvent(QResizeEvent* event)
{
    // The base handles the resize first, so the callback sees the surface at its new size.
    platform::SurfaceWidget::resizeEvent(event);
    if (resized)
        resized();
}

void InputSurface::keyPressEvent(QKeyEvent* event)
{
    // A set key callback takes the key; the base widget never sees it.
    if (keyPressed)
        keyPressed(event);
    else
        platform::SurfaceWidget::keyPressEvent(event);
}

}  // namespace choose
