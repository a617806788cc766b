/*
 * A QDialog that is also a WindowSurface: painting and resizing go to the surface, and every event
 * passes through its handleEvent. It ends a modal run without returning from exec() under a loop
 * that pumps events: accept, reject and a frame close go through the close code and a one-shot
 * timer while PumpScope reports a loop. It also draws a screen made for a design size scaled into
 * a smaller window: fitInto computes the fitted size, and while drawnToFit() holds, deliverFitted
 * carries pointer positions into design coordinates before QDialog sees them.
 */
#include "platform/SurfaceDialog.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/HostWindow.h"
#include "platform/PumpScope.h"

namespace platform {

SurfaceDialog::SurfaceDialog(QWidget* parent) : QDialog(parent), WindowSurface(this)
{
    // Qt does not erase the background before each paint, which leaves the whole area to
    // paintSurface.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SurfaceDialog::endWithCode(int code)
{
    // The code is stored even while an end is pending, so the last call decides:
    // endWithCode(kCloseNormal) and then endWithCode(kCloseCancelled) before the tick end with
    // kResultCancel.
    m_closeCode = code;
    if (m_ending)
        return;
    // Only one timer is ever pending; later calls just change the code it reads.
    m_ending = true;
    // A single-shot of our own, not an id of the window's table, so it never collides with
    // the ids the screens use.
    QTimer::singleShot(1, this, [this] {
        m_ending = false;
        // Only kCloseCancelled gives Cancel; every other code, kCloseNone included, gives OK.
        done(m_closeCode == kCloseCancelled ? kResultCancel : kResultOk);
    });
}

void SurfaceDialog::reject()
{
    // A depth above zero means a loop is on the stack; calling done() now would return from exec()
    // under it.
    if (PumpScope::depth() > 0)
        endWithCode(kCloseCancelled);
    else
        done(kResultCancel);
}

void SurfaceDialog::accept()
{
    if (PumpScope::depth() > 0)
        endWithCode(kCloseNormal);
    else
        done(kResultOk);
}

void SurfaceDialog::setVisible(bool visible)
{
    // While a host's window is attached a top-level screen shows inside it: beside it, it
    // would be out of sight (a screen-saver host covers everything with its own) and would
    // take input the host means to have.
    if (visible && isWindow()) {
        if (const HostWindow* host = HostWindow::current())
            host->embed(*this);
    }
    QDialog::setVisible(visible);
}

void SurfaceDialog::setDesignSize(QSize size, bool fixedSize)
{
    m_designSize = size;
    m_fittedSize = size;
    m_fixedSize = fixedSize;
    restoreDesignSize();
}

void SurfaceDialog::fitInto(QSize room)
{
    if (m_designSize.isEmpty())
        return;
    // Taken before m_fittedSize changes, so it compares against the previous fit.
    const bool atDesign = size() == m_fittedSize;
    QSize fitted = m_designSize;
    // Design 800x600 in a room of 640x600: fit = min(0.8, 1.0) = 0.8, giving 640x480. A room with
    // a side of 0 or less, or one that already holds the design, keeps the design size.
    if (room.width() > 0 && room.height() > 0 &&
        (m_designSize.width() > room.width() || m_designSize.height() > room.height())) {
        // One scale for both sides, so the screen keeps its shape.
        const double fit = std::min(double(room.width()) / m_designSize.width(),
                                    double(room.height()) / m_designSize.height());
        fitted = QSize(std::clamp(int(std::floor(m_designSize.width() * fit)), 1, room.width()),
                       std::clamp(int(std::floor(m_designSize.height() * fit)), 1, room.height()));
    }
    m_fittedSize = fitted;
    // A screen at another size (full screen) keeps it; the fit waits for its return.
    if (atDesign)
        restoreDesignSize();
}

void SurfaceDialog::restoreDesignSize()
{
    if (m_designSize.isEmpty())
        return;
    if (m_fixedSize)
        setFixedSize(m_fittedSize);
    else
        resize(m_fittedSize);
}

bool SurfaceDialog::drawnToFit() const
{
    // True only when the fit is smaller than the design, the window is at that fitted size, and it
    // is neither full screen nor maximized.
    return !m_designSize.isEmpty() && m_fittedSize != m_designSize && size() == m_fittedSize &&
           !(windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized));
}

// While fitted, the surface keeps drawing in design coordinates.
QSize SurfaceDialog::drawingSize() const { return drawnToFit() ? m_designSize : size(); }

bool SurfaceDialog::deliverFitted(QEvent* event)
{
    // Design over window per axis: 800 / 640 = 1.25, so a window point (320, 240) reaches the
    // screen as (400, 300). max(1, …) keeps a zero-width window from dividing by zero.
    const double sx = double(m_designSize.width()) / std::max(1, width());
    const double sy = double(m_designSize.height()) / std::max(1, height());
    const auto toDesign = [sx, sy](QPointF p) { return QPointF(p.x() * sx, p.y() * sy); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPointF at = toDesign(e->position());
        // Only the local position is mapped; the global position stays as the system gave it.
        QMouseEvent mapped(e->type(), at, at, e->globalPosition(), e->button(), e->buttons(), e->modifiers(),
                           e->pointingDevice());
        mapped.setTimestamp(e->timestamp());
        mapped.setAccepted(e->isAccepted());
        const bool handled = QDialog::event(&mapped);
        // The acceptance of the mapped copy is carried back, so whoever sent the original sees
        // whether it was taken.
        event->setAccepted(mapped.isAccepted());
        return handled;
    }
    case QEvent::Wheel: {
        const auto* e = static_cast<QWheelEvent*>(event);
        const QPointF at = toDesign(e->position());
        QWheelEvent mapped(at, e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(),
                           e->phase(), e->inverted(), e->source(), e->pointingDevice());
        mapped.setTimestamp(e->timestamp());
        const bool handled = QDialog::event(&mapped);
        event->setAccepted(mapped.isAccepted());
        return handled;
    }
    case QEvent::ContextMenu: {
        const auto* e = static_cast<QContextMenuEvent*>(event);
        // This event takes an integer point, so the mapped position is rounded.
        QContextMenuEvent mapped(e->reason(), toDesign(e->pos()).toPoint(), e->globalPos(), e->modifiers());
        const bool handled = QDialog::event(&mapped);
        event->setAccepted(mapped.isAccepted());
        return handled;
    }
    default:
        return QDialog::event(event);
    }
}

bool SurfaceDialog::event(QEvent* event)
{
    // handleEvent is given the delivery to use, which maps pointer input only while the screen is
    // drawn to fit.
    return handleEvent(event, [this](QEvent* e) { return drawnToFit() ? deliverFitted(e) : QDialog::event(e); });
}

void SurfaceDialog::paintEvent(QPaintEvent* event) { paintSurface(event); }

void SurfaceDialog::resizeEvent(QResizeEvent*) { resizeSurface(); }

void SurfaceDialog::closeEvent(QCloseEvent* event)
{
    // Ignored so Qt neither closes nor hides the window; reject() then chooses between ending now
    // and ending through the close code.
    event->ignore();
    reject();
}

}  // namespace platform
