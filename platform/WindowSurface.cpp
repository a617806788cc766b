/*
 * Keeps each window's client area as an RGB32 picture in device pixels, and carries out drawing
 * into it, reading from it and copying it to the screen. Every accessor calls resizeSurface first,
 * so the picture, its logical size and the screen ratio it was built for (mutable state shared by
 * all methods) follow the window's current size even when no resize event has come. The blit and
 * restore methods write into the picture and then call invalidate. paintSurface only copies the
 * picture out. handleEvent sends the programs' own messages to onMessage and counts paints on the
 * thread.
 */
#include "platform/WindowSurface.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/WindowMessages.h"

namespace platform {

namespace {

// Counts the paints running on this thread: beginPaint raises it, endPaint lowers it, and
// paintInProgress reads it.
thread_local int t_paintDepth = 0;

// Clears the fourth byte so pixels are compared and returned as 0x00RRGGBB.
constexpr uint32_t kRgbMask = 0x00FFFFFFu;
// Qt keeps 0xFF in the fourth byte of an opaque picture.
constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

bool paintInProgress() { return t_paintDepth > 0; }

WindowSurface::WindowSurface(QWidget* self)
    : m_self(self),
      m_timers(new WindowTimers(self, [this](int id) { onTimer(id); }))
{
    // Starts at no less than 1x1 so a window that has no size yet still has a valid picture;
    // resizeSurface then rebuilds it at the screen's ratio.
    m_surface = QImage(std::max(1, self->width()), std::max(1, self->height()), QImage::Format_RGB32);
    m_surface.fill(0);
    m_logicalSize = m_surface.size();
    resizeSurface();
}

WindowSurface::~WindowSurface() = default;

// Each accessor resizes first, so callers never see a picture made for an older size or ratio.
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

QSize WindowSurface::logicalSize() const
{
    resizeSurface();
    return m_logicalSize;
}

double WindowSurface::scale() const
{
    resizeSurface();
    return m_surface.devicePixelRatio();
}

PixelScale WindowSurface::pixelScale() const
{
    resizeSurface();
    return PixelScale::between(m_logicalSize, m_surface.size());
}

QRect WindowSurface::deviceRect(const QRect& logical) const { return pixelScale().deviceRect(logical); }

QSize WindowSurface::drawingSize() const { return m_self->size(); }

double WindowSurface::screenRatio() const
{
    const double ratio = m_self->devicePixelRatioF();
    // A ratio of zero or less is treated as 1.
    return ratio > 0 ? ratio : 1.0;
}

uint32_t WindowSurface::pixel(int x, int y) const
{
    resizeSurface();
    if (x < 0 || y < 0 || x >= m_logicalSize.width() || y >= m_logicalSize.height())
        return 0;
    // The clamps keep a mapped coordinate that lands past the last device column or row inside the
    // picture.
    const PixelScale s = PixelScale::between(m_logicalSize, m_surface.size());
    const int dx = std::min(s.devicePixelX(x), m_surface.width() - 1);
    const int dy = std::min(s.devicePixelY(y), m_surface.height() - 1);
    return m_surface.pixel(dx, dy) & kRgbMask;
}

// Scales by window size over logical size, flooring the start and ceiling the end so partly
// covered pixels are included. Example: window 300 wide, logical 200, sx 1.5; a rectangle at left
// 3 width 3 gives left floor(4.5) = 4, right ceil(9) = 9, width 5.
QRect WindowSurface::toWindow(const QRect& logical) const
{
    resizeSurface();
    const QSize own = m_self->size();
    // When the window draws at its own size, logical and window coordinates are the same.
    if (own == m_logicalSize)
        return logical;
    const double sx = double(own.width()) / m_logicalSize.width();
    const double sy = double(own.height()) / m_logicalSize.height();
    const int left = int(std::floor(logical.left() * sx));
    const int top = int(std::floor(logical.top() * sy));
    const int right = int(std::ceil((logical.left() + logical.width()) * sx));
    const int bottom = int(std::ceil((logical.top() + logical.height()) * sy));
    return QRect(left, top, right - left, bottom - top);
}

QPoint WindowSurface::globalFromLogical(QPoint logical) const
{
    // A 1x1 rectangle is mapped so the point lands on the top-left of the window pixel it scales
    // to.
    return m_self->mapToGlobal(toWindow(QRect(logical, QSize(1, 1))).topLeft());
}

void WindowSurface::invalidate(const QRect& rect)
{
    // While a paint runs, update would only queue another paint of what is being drawn now, so it
    // is skipped.
    if (!m_painting)
        m_self->update(toWindow(rect));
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
    const PixelScale scaled = PixelScale::between(m_logicalSize, m_surface.size());
    // At any scale other than 1:1 the block is resampled into the device rectangle its logical
    // rectangle covers; the key and the bottom-up flag are passed through.
    if (!scaled.identity()) {
        const PixelRows block{const_cast<uint32_t*>(pixels), width, height, width};
        const PixelRows target{reinterpret_cast<uint32_t*>(m_surface.bits()), m_surface.width(), m_surface.height(),
                               m_surface.bytesPerLine() / 4};
        resamplePixels(block, QRect(0, 0, width, height), target, scaled.deviceRect(QRect(x, y, width, height)),
                       Sampling::Smooth, false, order == RowOrder::BottomUp, key, true);
        invalidate(QRect(x, y, width, height));
        return;
    }
    // x0..x1 is the block's column span clipped to the surface; the 64-bit sum keeps a large x
    // plus width from overflowing. Example: x = -3, width 10, surface width 5 gives x0 = 0, x1 =
    // 5, and each row reads from block column 3.
    const int x0 = std::max(x, 0);
    const int x1 = std::min<int64_t>(int64_t(x) + width, m_surface.width());
    if (x0 >= x1)
        return;
    // Only the key's red, green and blue take part in the comparison.
    const uint32_t keyRgb = key ? (*key & kRgbMask) : 0;
    for (int k = 0; k < height; ++k) {
        const int64_t sy = int64_t(y) + k;
        // Rows above or below the surface are skipped one by one, so a partly visible block still
        // draws its visible rows.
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
    // Invalidates the whole requested rectangle, clipped or not.
    invalidate(QRect(x, y, width, height));
}

void WindowSurface::blitDeviceDib(const QRect& rect, const uint32_t* pixels, int width, int height, RowOrder order)
{
    // An empty target rectangle or an empty block draws nothing and schedules no repaint.
    if (!pixels || width <= 0 || height <= 0 || rect.isEmpty())
        return;
    resizeSurface();
    const PixelRows block{const_cast<uint32_t*>(pixels), width, height, width};
    const PixelRows target{reinterpret_cast<uint32_t*>(m_surface.bits()), m_surface.width(), m_surface.height(),
                           m_surface.bytesPerLine() / 4};
    // No key is passed: every pixel of the block is written, stretched over deviceRect(rect).
    resamplePixels(block, QRect(0, 0, width, height), target, deviceRect(rect), Sampling::Smooth, false,
                   order == RowOrder::BottomUp, std::nullopt, true);
    invalidate(rect);
}

void WindowSurface::grabDib(const QRect& rect, uint32_t* pixels) const
{
    if (!pixels || rect.width() <= 0 || rect.height() <= 0)
        return;
    resizeSurface();
    const int w = rect.width();
    const int h = rect.height();
    const PixelScale s = PixelScale::between(m_logicalSize, m_surface.size());
    // Writes bottom-up: row k of the rectangle goes to block row h-1-k, so blitDib with
    // RowOrder::BottomUp puts it back. Example: h = 3 puts the top row in block row 2.
    for (int k = 0; k < h; ++k) {
        uint32_t* dst = pixels + size_t(h - 1 - k) * size_t(w);
        const int64_t ly = int64_t(rect.y()) + k;
        const bool rowInside = ly >= 0 && ly < m_logicalSize.height();
        // A row outside the logical area gets sy = -1 and a null src, so each of its pixels reads
        // 0.
        const int64_t sy = rowInside ? std::min(s.devicePixelY(int(ly)), m_surface.height() - 1) : -1;
        const auto* src = rowInside ? reinterpret_cast<const uint32_t*>(m_surface.constScanLine(int(sy))) : nullptr;
        for (int i = 0; i < w; ++i) {
            const int64_t lx = int64_t(rect.x()) + i;
            const bool inside = src && lx >= 0 && lx < m_logicalSize.width();
            dst[i] = inside ? (src[std::min(s.devicePixelX(int(lx)), m_surface.width() - 1)] & kRgbMask) : 0;
        }
    }
}

QImage WindowSurface::grabDevice(const QRect& rect) const
{
    resizeSurface();
    // Clipped to the surface by QImage::copy; the ratio is reset so the copy's size reads as plain
    // device pixels.
    QImage grabbed = m_surface.copy(deviceRect(rect));
    grabbed.setDevicePixelRatio(1.0);
    return grabbed;
}

void WindowSurface::restoreDevice(const QRect& rect, const QImage& grabbed)
{
    if (grabbed.isNull() || rect.isEmpty())
        return;
    // Converted to RGB32 so its rows can be read as 32-bit words; rows owns the pixels that block
    // points into and must outlive the resample.
    const QImage rows = grabbed.format() == QImage::Format_RGB32 ? grabbed : grabbed.convertToFormat(QImage::Format_RGB32);
    resizeSurface();
    const PixelRows block{const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(rows.constBits())), rows.width(),
                          rows.height(), rows.bytesPerLine() / 4};
    const PixelRows target{reinterpret_cast<uint32_t*>(m_surface.bits()), m_surface.width(), m_surface.height(),
                           m_surface.bytesPerLine() / 4};
    // A grab of the same rectangle at the same scale fills deviceRect(rect) exactly and comes back
    // pixel for pixel.
    resamplePixels(block, rows.rect(), target, deviceRect(rect), Sampling::Smooth, false, false, std::nullopt, true);
    invalidate(rect);
}

void WindowSurface::paintSurface(QPaintEvent* event)
{
    resizeSurface();
    QPainter p(m_self);
    // Fast path: when the picture matches the window one to one, the event's rectangle is copied
    // straight across.
    if (m_surface.size() == m_self->size() && m_surface.devicePixelRatio() == 1.0) {
        p.drawImage(event->rect(), m_surface, event->rect());
        return;
    }
    // Device pixels go to the screen one to one: the picture is shown at the window's own
    // ratio, each piece at the place its first device pixel stands for.
    const double ratio = m_ratio;
    // The event rectangle is scaled to device pixels, flooring its start and ceiling its end.
    // Example at ratio 1.5: window columns 1..2 give device columns floor(1.5) = 1 to ceil(4.5) -
    // 1 = 4.
    const QRect device = event->rect().isEmpty()
                             ? QRect()
                             : QRect(QPoint(int(std::floor(event->rect().left() * ratio)),
                                            int(std::floor(event->rect().top() * ratio))),
                                     QPoint(int(std::ceil((event->rect().right() + 1) * ratio)) - 1,
                                            int(std::ceil((event->rect().bottom() + 1) * ratio)) - 1))
                                   .intersected(m_surface.rect());
    if (device.isEmpty())
        return;
    // A view over the same bits, given the screen ratio so each device pixel goes to one screen
    // pixel.
    QImage view(m_surface.constBits(), m_surface.width(), m_surface.height(), m_surface.bytesPerLine(),
                m_surface.format());
    view.setDevicePixelRatio(ratio);
    p.drawImage(QPointF(device.left() / ratio, device.top() / ratio), view, QRectF(device));
}

bool WindowSurface::isPaint(const QEvent* event) { return event->type() == QEvent::Paint; }

// m_painting stops invalidate during this window's paint; the thread-wide depth covers
// paintInProgress.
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

// Rebuilds the picture when the window's size, its screen ratio or the drawing size changes. A
// window of zero width or height keeps the picture it has.
void WindowSurface::resizeSurface() const
{
    const QSize size = m_self->size();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const double ratio = screenRatio();
    const QSize logical = drawingSize().expandedTo(QSize(1, 1));
    // Device size is the window size times the ratio, rounded and at least 1. Example: 301x201 at
    // 1.25 gives 376x251.
    const QSize device = ratio == 1.0 ? size
                                      : QSize(std::max(1, int(std::lround(size.width() * ratio))),
                                              std::max(1, int(std::lround(size.height() * ratio))));
    // Nothing changed: the existing picture is kept as it is.
    if (m_surface.size() == device && m_logicalSize == logical && m_ratio == ratio)
        return;
    QImage grown(device, QImage::Format_RGB32);
    grown.fill(0);
    // The picture's device pixel ratio is device over logical width, so a painter on it draws in
    // logical coordinates. Example: 400 device pixels over an 800-wide design size gives 0.5.
    const double scale = double(device.width()) / logical.width();
    grown.setDevicePixelRatio(scale);
    setLogicalSize(grown, logical);
    QPainter p(&grown);
    // Old pixels are copied unscaled when both pictures are 1:1; otherwise they are drawn smoothly
    // at the old picture's own device-to-logical ratio, so they cover the same logical area.
    if (scale == 1.0 && m_surface.devicePixelRatio() == 1.0) {
        p.drawImage(0, 0, m_surface);
    } else {
        // What was drawn at another scale stays in place until its owner draws it anew.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage before = m_surface;
        before.setDevicePixelRatio(double(m_surface.width()) / std::max(1, m_logicalSize.width()));
        p.drawImage(QPointF(0, 0), before);
    }
    p.end();
    // State is replaced only once the new picture is complete; the members are mutable so const
    // accessors can call this.
    m_surface = std::move(grown);
    m_logicalSize = logical;
    m_ratio = ratio;
}

bool WindowSurface::dispatchOwnEvent(QEvent* event)
{
    // Only events of the registered WindowMessage type are taken; any other goes back to the
    // caller.
    if (event->type() != WindowMessage::eventType())
        return false;
    onMessage(static_cast<const WindowMessage&>(*event));
    return true;
}

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent), WindowSurface(this)
{
    // The paint covers every pixel, so Qt need not erase the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool SurfaceWidget::event(QEvent* event)
{
    // handleEvent delivers the programs' own messages and brackets paints; everything else goes to
    // QWidget::event.
    return handleEvent(event, [this](QEvent* e) { return QWidget::event(e); });
}

void SurfaceWidget::paintEvent(QPaintEvent* event) { paintSurface(event); }

// Rebuilds the picture right away, so it already has the new size before the next paint.
void SurfaceWidget::resizeEvent(QResizeEvent*) { resizeSurface(); }

}  // namespace platform
