#include "platform/WindowSurface.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform {

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_surface = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    m_surface.fill(0);
}

uint32_t SurfaceWidget::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_surface.width() || y >= m_surface.height())
        return 0;
    return m_surface.pixel(x, y) & 0x00FFFFFFu;
}

void SurfaceWidget::invalidate(const QRect& rect)
{
    if (!m_painting)
        update(rect);
}

void SurfaceWidget::invalidate()
{
    if (!m_painting)
        update();
}

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    m_painting = true;
    QPainter p(this);
    p.drawImage(event->rect(), m_surface, event->rect());
    m_painting = false;
}

void SurfaceWidget::resizeEvent(QResizeEvent*)
{
    if (m_surface.size() == size() || width() <= 0 || height() <= 0)
        return;
    QImage grown(size(), QImage::Format_RGB32);
    grown.fill(0);
    QPainter p(&grown);
    p.drawImage(0, 0, m_surface);
    p.end();
    m_surface = std::move(grown);
}

}  // namespace platform
