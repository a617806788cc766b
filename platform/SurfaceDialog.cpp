#include "platform/SurfaceDialog.h"

#include <QCloseEvent>
#include <QTimer>

#include "platform/HostWindow.h"
#include "platform/PumpScope.h"

namespace platform {

SurfaceDialog::SurfaceDialog(QWidget* parent) : QDialog(parent), WindowSurface(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SurfaceDialog::endWithCode(int code)
{
    m_closeCode = code;
    if (m_ending)
        return;
    m_ending = true;
    // A single-shot of our own, not an id of the window's table, so it never collides with
    // the ids the screens use.
    QTimer::singleShot(1, this, [this] {
        m_ending = false;
        done(m_closeCode == kCloseCancelled ? kResultCancel : kResultOk);
    });
}

void SurfaceDialog::reject()
{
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

bool SurfaceDialog::event(QEvent* event)
{
    return handleEvent(event, [this](QEvent* e) { return QDialog::event(e); });
}

void SurfaceDialog::paintEvent(QPaintEvent* event) { paintSurface(event); }

void SurfaceDialog::resizeEvent(QResizeEvent*) { resizeSurface(); }

void SurfaceDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

}  // namespace platform
