#include "standalone/CDlgPreview.h"

#include <QPainter>

#include "collection/CDirTree.h"
#include "imaging/Constants.h"

CDlgPreview::CDlgPreview(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

CDlgPreview::~CDlgPreview() { m_picture.Free(); }

void CDlgPreview::LoadPicture()
{
    m_loaded = true;
    if (g_dirTree)
        m_picture.LoadAny(g_dirTree->systemFolder + "/" + constants::kScreenSaverPicture);
}

void CDlgPreview::paintEvent(QPaintEvent*)
{
    if (!m_loaded)
        LoadPicture();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_picture.hasPixels())
        return;
    // Row 0 is the picture's top row.
    const QImage view(reinterpret_cast<const uchar*>(m_picture.pixels()), m_picture.width(), m_picture.height(),
                      m_picture.width() * 4, QImage::Format_RGB32);
    // The picture is made for the whole screen: the host's small window shows all of it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), view);
}
