#include "platform/SurfaceDialog.h"

#include <QCloseEvent>
#include <QTimer>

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
