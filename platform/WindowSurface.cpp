#include "platform/WindowSurface.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "platform/WindowMessages.h"

namespace platform {

namespace {

thread_local int t_paintDepth = 0;

constexpr uint32_t kRgbMask = 0x00FFFFFFu;
// Qt keeps 0xFF in the fourth byte of an opaque picture.
constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

bool paintInProgress() { return t_paintDepth > 0; }

WindowSurface::WindowSurface(QWidget* self)
    : m_self(self),
      m_timers(new WindowTimers(self, [this](int id) { onTimer(id); }))
{
    m_surface = QImage(std::max(1, self->width()), std::max(1, self->height()), QImage::Format_RGB32);
    m_surface.fill(0);
}

WindowSurface::~WindowSurface() = default;

QImage& WindowSurface::surface()
{
    resizeSurface();
    return m_surface;
}

const QImage& WindowSurface::surface() const
{
    resizeSurface();
    return m_surface;
}

uint32_t WindowSurface::pixel(int x, int y) const
{
    resizeSurface();
    if (x < 0 || y < 0 || x >= m_surface.width() || y >= m_surface.height())
        return 0;
    return m_surface.pixel(x, y) & kRgbMask;
}

void WindowSurface::invalidate(const QRect& rect)
{
    if (!m_painting)
        m_self->update(rect);
}

void WindowSurface::invalidate()
{
    if (!m_painting)
        m_self->update();
}

void WindowSurface::blitDib(int x, int y, const uint32_t* pixels, int width, int height, RowOrder order,
                            std::optional<uint32_t> key)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    resizeSurface();
    const int x0 = std::max(x, 0);
    const int x1 = std::min<int64_t>(int64_t(x) + width, m_surface.width());
    if (x0 >= x1)
        return;
    const uint32_t keyRgb = key ? (*key & kRgbMask) : 0;
    for (int k = 0; k < height; ++k) {
        const int64_t sy = int64_t(y) + k;
        if (sy < 0 || sy >= m_surface.height())
            continue;
        // Row k from the top shows block row height-1-k of a bottom-up block, row k of a top-down one.
        const int blockRow = order == RowOrder::TopDown ? k : height - 1 - k;
        const uint32_t* src = pixels + size_t(blockRow) * size_t(width) + (x0 - x);
        auto* dst = reinterpret_cast<uint32_t*>(m_surface.scanLine(int(sy))) + x0;
        if (key) {
            for (int i = 0; i < x1 - x0; ++i) {
                if ((src[i] & kRgbMask) != keyRgb)
                    dst[i] = src[i] | kOpaque;
            }
        } else {
            for (int i = 0; i < x1 - x0; ++i)
                dst[i] = src[i] | kOpaque;
        }
    }
    invalidate(QRect(x, y, width, height));
}

void WindowSurface::grabDib(const QRect& rect, uint32_t* pixels) const
{
    if (!pixels || rect.width() <= 0 || rect.height() <= 0)
        return;
    resizeSurface();
    const int w = rect.width();
    const int h = rect.height();
    for (int k = 0; k < h; ++k) {
        uint32_t* dst = pixels + size_t(h - 1 - k) * size_t(w);
        const int64_t sy = int64_t(rect.y()) + k;
        const bool rowInside = sy >= 0 && sy < m_surface.height();
        const auto* src = rowInside ? reinterpret_cast<const uint32_t*>(m_surface.constScanLine(int(sy))) : nullptr;
        for (int i = 0; i < w; ++i) {
            const int64_t sx = int64_t(rect.x()) + i;
            dst[i] = (src && sx >= 0 && sx < m_surface.width()) ? (src[sx] & kRgbMask) : 0;
        }
    }
}

void WindowSurface::paintSurface(QPaintEvent* event)
{
    resizeSurface();
    QPainter p(m_self);
    p.drawImage(event->rect(), m_surface, event->rect());
}

bool WindowSurface::isPaint(const QEvent* event) { return event->type() == QEvent::Paint; }

void WindowSurface::beginPaint()
{
    m_painting = true;
    ++t_paintDepth;
}

void WindowSurface::endPaint()
{
    --t_paintDepth;
    m_painting = false;
}

void WindowSurface::resizeSurface() const
{
    const QSize size = m_self->size();
    if (m_surface.size() == size || size.width() <= 0 || size.height() <= 0)
        return;
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(0);
    QPainter p(&grown);
    p.drawImage(0, 0, m_surface);
    p.end();
    m_surface = std::move(grown);
}

bool WindowSurface::dispatchOwnEvent(QEvent* event)
{
    if (event->type() != WindowMessage::eventType())
        return false;
    onMessage(static_cast<const WindowMessage&>(*event));
    return true;
}

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent), WindowSurface(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool SurfaceWidget::event(QEvent* event)
{
    return handleEvent(event, [this](QEvent* e) { return QWidget::event(e); });
}

void SurfaceWidget::paintEvent(QPaintEvent* event) { paintSurface(event); }

void SurfaceWidget::resizeEvent(QResizeEvent*) { resizeSurface(); }

}  // namespace platform
