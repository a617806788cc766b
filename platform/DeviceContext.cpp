/*
 * Draws into a 32-bit pixel buffer that the context wraps without copying, either a bottom-up
 * buffer or a QImage surface. The selected colours, pen, brush and font are plain state, and each
 * select or set returns the old value so a caller can restore it. Pixels, plain fills, thin frames
 * and blits write the buffer directly. Wide or styled strokes, ellipses, lines and text go through
 * one QPainter on a QImage view of the same memory. That painter is made on first need and ended
 * by flush. The QFont is built lazily and cached until the next selectFont.
 */
#include "platform/DeviceContext.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/AsciiCase.h"

namespace platform {

namespace {

// A fresh context's font: a cell 16 pixels high.
constexpr int kDefaultCellHeight = 16;

// ColourRef stores blue in its high byte; the channels are read out separately, so the order is
// right here.
QColor toQColor(ColourRef c) { return QColor(c.red(), c.green(), c.blue()); }

// The system's face names, as they resolve here (metric-compatible where one exists).
QStringList familiesFor(const std::string& face)
{
    const QString name = QString::fromStdString(face).trimmed();
    const QString lower = QString::fromStdString(toLowerAscii(name.toStdString()));
    // Face names are matched after trimming and ASCII lower-casing, so "  Arial " and "ARIAL" map
    // alike; an empty face gets the sans family.
    if (lower.isEmpty() || lower == "arial" || lower == "arial black" || lower == "helvetica" ||
        lower == "ms sans serif" || lower == "system")
        return {"Liberation Sans", "Arial"};
    if (lower == "times new roman" || lower == "times")
        return {"Liberation Serif", "Times New Roman"};
    if (lower == "courier new" || lower == "courier")
        return {"Liberation Mono", "Courier New"};
    if (lower == "verdana" || lower == "tahoma")
        return {"DejaVu Sans", "Verdana", "Liberation Sans"};
    // An unknown face is tried first as given, with Liberation Sans behind it.
    return {name, "Liberation Sans"};
}

}  // namespace

// A buffer given with only its size is bottom-up with rows packed width pixels apart.
DeviceContext::DeviceContext(uint32_t* pixels, int width, int height)
    : m_pixels(pixels),
      m_width(width),
      m_height(height),
      m_stride(width),
      m_bottomUp(true),
      m_view(reinterpret_cast<uchar*>(pixels), width, height, qsizetype(width) * 4, QImage::Format_RGB32)
{
}

// Rows are bytesPerLine apart, counted in 4-byte pixels; the surface must outlive this context.
DeviceContext::DeviceContext(QImage& surface)
    : m_pixels(reinterpret_cast<uint32_t*>(surface.bits())),
      m_width(surface.width()),
      m_height(surface.height()),
      m_stride(surface.bytesPerLine() / 4),
      m_bottomUp(false),
      m_view(surface.bits(), surface.width(), surface.height(), surface.bytesPerLine(), QImage::Format_RGB32)
{
    Q_ASSERT(surface.format() == QImage::Format_RGB32);
}

// The stride is in pixels; the view's byte stride is stride * 4.
DeviceContext::DeviceContext(uint32_t* pixels, int width, int height, int64_t stride, bool bottomUp)
    : m_pixels(pixels),
      m_width(width),
      m_height(height),
      m_stride(stride),
      m_bottomUp(bottomUp),
      m_view(reinterpret_cast<uchar*>(pixels), width, height, qsizetype(stride) * 4, QImage::Format_RGB32)
{
}

DeviceContext::~DeviceContext() = default;

ColourRef DeviceContext::setTextColour(ColourRef colour) { return std::exchange(m_textColour, colour); }

ColourRef DeviceContext::setBackgroundColour(ColourRef colour) { return std::exchange(m_backgroundColour, colour); }

BackgroundMode DeviceContext::setBackgroundMode(BackgroundMode mode) { return std::exchange(m_backgroundMode, mode); }

Pen DeviceContext::selectPen(const Pen& pen) { return std::exchange(m_pen, pen); }

Brush DeviceContext::selectBrush(const Brush& brush) { return std::exchange(m_brush, brush); }

FontSpec DeviceContext::selectFont(const FontSpec& font)
{
    // The cached QFont belongs to the old spec, so it is dropped and rebuilt on next use.
    m_qfont.reset();
    return std::exchange(m_font, font);
}

const QFont& DeviceContext::currentFont() const
{
    // Built on first use after each selectFont; the cache is mutable so const measuring can fill
    // it.
    if (!m_qfont)
        m_qfont = toQFont(m_font);
    return *m_qfont;
}

QFont DeviceContext::toQFont(const FontSpec& spec)
{
    QFont f;
    f.setFamilies(familiesFor(spec.face));
    // Weight 0 or below means 400; others are clamped to 100..900, so 1000 gives 900.
    f.setWeight(QFont::Weight(std::clamp(spec.weight <= 0 ? 400 : spec.weight, 100, 900)));
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeOut);
    f.setStyleStrategy(spec.antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    // A negative height is the character height itself: -12 gives a 12-pixel font.
    if (spec.height < 0) {
        f.setPixelSize(-spec.height);
    } else {
        // A cell height: scale the character height so ascent plus descent comes out at it.
        const int cell = spec.height == 0 ? kDefaultCellHeight : spec.height;
        f.setPixelSize(cell);
        const int measured = QFontMetrics(f).height();
        if (measured > 0)
            f.setPixelSize(std::max(1, int(std::lround(double(cell) * cell / measured))));
    }
    return f;
}

uint32_t DeviceContext::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    // The top byte is masked off, so only 0x00RRGGBB comes back; outside the buffer the result is
    // 0.
    return rowPointer(y)[x] & 0x00FFFFFF;
}

void DeviceContext::setPixel(int x, int y, ColourRef colour)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    // Points outside the buffer are ignored; the colour is stored in pixel order.
    rowPointer(y)[x] = pixelFromColourRef(colour);
}

void DeviceContext::fillRect(const Rect& rect, ColourRef colour)
{
    // Clipped to the buffer first, so the row loop never leaves it; right and bottom are
    // exclusive.
    const Rect r = rect.intersected(Rect{0, 0, m_width, m_height});
    if (r.isEmpty())
        return;
    const uint32_t value = pixelFromColourRef(colour);
    for (int y = r.top; y < r.bottom; ++y)
        std::fill_n(rowPointer(y) + r.left, r.width(), value);
}

void DeviceContext::fillRect(const Rect& rect, const Brush& brush)
{
    if (!brush.hollow)
        fillRect(rect, brush.colour);
}

void DeviceContext::frameRect(const Rect& r, ColourRef colour)
{
    if (r.isEmpty())
        return;
    // Four one-pixel edges inside r; corners are painted twice with the same colour.
    fillRect(Rect{r.left, r.top, r.right, r.top + 1}, colour);
    fillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fillRect(Rect{r.left, r.top, r.left + 1, r.bottom}, colour);
    fillRect(Rect{r.right - 1, r.top, r.right, r.bottom}, colour);
}

void DeviceContext::rectangle(const Rect& r)
{
    if (r.isEmpty())
        return;
    if (m_pen.style == PenStyle::None) {
        // Without a pen the fill stops one short on the right and bottom.
        fillRect(Rect{r.left, r.top, r.right - 1, r.bottom - 1}, m_brush);
        return;
    }
    if (m_pen.style == PenStyle::Solid && m_pen.width <= 1) {
        // A thin solid pen: the brush fills the inside and the frame draws over the outermost
        // pixels, with no painter needed.
        fillRect(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, m_brush);
        frameRect(r, m_pen.colour);
        return;
    }
    // Wide, dashed or dotted pens are drawn by the painter.
    QPainter& p = painterFor(Drawing::Strokes);
    applyPen(p);
    p.setBrush(m_brush.hollow ? QBrush(Qt::NoBrush) : QBrush(toQColor(m_brush.colour)));
    // QRect takes width - 1 so that its one-pixel outline ends on r.right - 1 and r.bottom - 1.
    p.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

void DeviceContext::ellipse(const Rect& r)
{
    if (r.isEmpty())
        return;
    QPainter& p = painterFor(Drawing::Strokes);
    applyPen(p);
    p.setBrush(m_brush.hollow ? QBrush(Qt::NoBrush) : QBrush(toQColor(m_brush.colour)));
    p.drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

void DeviceContext::moveTo(int x, int y) { m_position = {x, y}; }

void DeviceContext::lineTo(int x, int y)
{
    // With no pen nothing is drawn, but the current position still moves.
    if (m_pen.style != PenStyle::None) {
        QPainter& p = painterFor(Drawing::Strokes);
        applyPen(p);
        p.drawLine(m_position.x, m_position.y, x, y);
    }
    m_position = {x, y};
}

void DeviceContext::applyPen(QPainter& p) const
{
    if (m_pen.style == PenStyle::None) {
        p.setPen(Qt::NoPen);
        return;
    }
    QPen pen(toQColor(m_pen.colour));
    // Width 0 or below draws one pixel wide; flat caps keep a line from reaching past its end
    // points.
    pen.setWidth(std::max(1, m_pen.width));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (m_pen.style == PenStyle::Dash)
        pen.setStyle(Qt::DashLine);
    else if (m_pen.style == PenStyle::Dot)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
}

Point DeviceContext::textExtent(const QString& s) const
{
    const QFontMetrics fm(currentFont());
    return {fm.horizontalAdvance(s), fm.height()};
}

void DeviceContext::textOut(int x, int y, const QString& s)
{
    const QFont& font = currentFont();
    const QFontMetrics fm(font);
    // An opaque background fills the text's advance by its cell height before the glyphs are
    // drawn.
    if (m_backgroundMode == BackgroundMode::Opaque)
        fillRect(Rect{x, y, x + fm.horizontalAdvance(s), y + fm.height()}, m_backgroundColour);
    QPainter& p = painter();
    p.setFont(font);
    p.setPen(toQColor(m_textColour));
    // Qt draws at the baseline, so y + ascent puts the top of the cell at y.
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

int DeviceContext::drawText(const QString& s, Rect& rect, unsigned flags)
{
    const QFont& font = currentFont();
    int qtFlags = 0;
    // Center wins over Right when both are set; with neither, the text is left-aligned.
    qtFlags |= (flags & text::Center) ? Qt::AlignHCenter : (flags & text::Right) ? Qt::AlignRight : Qt::AlignLeft;
    // As on the desktop the screens were made for, vertical placement needs a single line.
    if (flags & text::SingleLine) {
        qtFlags |= Qt::TextSingleLine;
        qtFlags |= (flags & text::VCenter) ? Qt::AlignVCenter : (flags & text::Bottom) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        qtFlags |= Qt::AlignTop;
        if (flags & text::WordBreak)
            qtFlags |= Qt::TextWordWrap;
    }
    const QRect box(rect.left, rect.top, rect.width(), rect.height());

    if (flags & text::CalcRect) {
        // Wrapped text keeps the rectangle's width; a single line takes what it needs.
        const bool wraps = (qtFlags & Qt::TextWordWrap) != 0;
        // 1 << 20 serves as an unlimited width, so a single line is measured unbroken.
        const int wide = wraps ? std::max(rect.width(), 1) : 1 << 20;
        const int layout = Qt::AlignLeft | Qt::AlignTop | (qtFlags & (Qt::TextSingleLine | Qt::TextWordWrap));
        const QRect need = QFontMetrics(font).boundingRect(QRect(0, 0, wide, 1 << 20), layout, s);
        // Only right and bottom change; left and top stay as given.
        rect.right = rect.left + need.width();
        rect.bottom = rect.top + need.height();
        return need.height();
    }

    QPainter& p = painter();
    p.setFont(font);
    const QRect bounds = p.boundingRect(box, qtFlags, s);
    if (m_backgroundMode == BackgroundMode::Opaque) {
        // With NoClip, the fill covers all of the text's bounds; otherwise only the part inside
        // the box.
        const QRect fill = (flags & text::NoClip) ? bounds : bounds.intersected(box);
        fillRect(Rect{fill.left(), fill.top(), fill.left() + fill.width(), fill.top() + fill.height()},
                 m_backgroundColour);
    }
    if (!(flags & text::NoClip))
        p.setClipRect(box);
    p.setPen(toQColor(m_textColour));
    p.drawText(box, qtFlags, s);
    // Clipping is turned off again so that later painter drawing is not held to this box.
    p.setClipping(false);
    return bounds.height();
}

void DeviceContext::bitBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy)
{
    // Equal extents on both sides, so each pixel maps one to one.
    blit(x, y, w, h, source, sx, sy, w, h, false, 0);
}

void DeviceContext::stretchBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw, int sh)
{
    blit(x, y, w, h, source, sx, sy, sw, sh, false, 0);
}

void DeviceContext::transparentBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw,
                                   int sh, ColourRef key)
{
    // The key is turned into pixel order to match the stored pixels.
    blit(x, y, w, h, source, sx, sy, sw, sh, true, pixelFromColourRef(key));
}

// Pixel k of an extent lies at origin + k (or origin - k for a negative extent). Target pixel k
// takes source pixel k * |source extent| / |target extent|.
void DeviceContext::blit(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, int sw, int sh,
                         bool keyed, uint32_t key)
{
    // A zero extent on either side, or a missing buffer, draws nothing.
    if (w == 0 || h == 0 || sw == 0 || sh == 0 || !m_pixels || !src.m_pixels)
        return;
    if (&src == this) {
        // Within one context the areas may overlap: copy from a snapshot, as if all was read first.
        std::vector<uint32_t> snapshot(m_pixels, m_pixels + m_stride * m_height);
        const DeviceContext before(snapshot.data(), m_width, m_height, m_stride, m_bottomUp);
        blit(x, y, w, h, before, sx, sy, sw, sh, keyed, key);
        return;
    }
    const int dirX = w < 0 ? -1 : 1, dirY = h < 0 ? -1 : 1;
    const int dirSX = sw < 0 ? -1 : 1, dirSY = sh < 0 ? -1 : 1;
    const int64_t aw = std::abs(int64_t(w)), ah = std::abs(int64_t(h));
    const int64_t asw = std::abs(int64_t(sw)), ash = std::abs(int64_t(sh));
    // Same width, no key and both directions forward: each row is one memmove instead of a pixel
    // loop.
    const bool straightRows = !keyed && aw == asw && dirX == 1 && dirSX == 1;

    for (int64_t k = 0; k < ah; ++k) {
        const int64_t ty = y + k * dirY;
        // With ah 4 and ash 2, rows k = 0..3 read source rows sy, sy, sy + 1, sy + 1.
        const int64_t srcY = sy + (k * ash / ah) * dirSY;
        if (ty < 0 || ty >= m_height || srcY < 0 || srcY >= src.m_height)
            continue;
        uint32_t* out = rowPointer(int(ty));
        const uint32_t* in = src.rowPointer(int(srcY));
        if (straightRows) {
            // Columns are clipped on both buffers: x = -3 skips the first 3, and last stops at
            // either buffer's right edge.
            const int64_t first = std::max({int64_t(0), -int64_t(x), -int64_t(sx)});
            const int64_t last = std::min({aw, int64_t(m_width) - x, int64_t(src.m_width) - sx});
            if (last > first)
                std::memmove(out + x + first, in + sx + first, size_t(last - first) * 4);
            continue;
        }
        for (int64_t j = 0; j < aw; ++j) {
            const int64_t tx = x + j * dirX;
            const int64_t srcX = sx + (j * asw / aw) * dirSX;
            if (tx < 0 || tx >= m_width || srcX < 0 || srcX >= src.m_width)
                continue;
            const uint32_t p = in[srcX];
            // Only the colour bits are compared, so a source pixel with the key's colour is
            // skipped whatever its top byte.
            if (!keyed || ((p ^ key) & 0x00FFFFFF) != 0)
                out[tx] = p;
        }
    }
}

QPainter& DeviceContext::painter() { return painterFor(Drawing::Areas); }

// The flip maps row y to row height - 1 - y. Areas (text, fills) cover [y, y + 1) and flip about
// the height; aliased strokes are placed on whole pixel rows and flip about height - 1.
QPainter& DeviceContext::painterFor(Drawing kind)
{
    if (!m_painter) {
        // One painter lives until flush; aliased drawing with smoothed text.
        m_painter = std::make_unique<QPainter>(&m_view);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
    if (m_bottomUp)
        m_painter->setTransform(QTransform(1, 0, 0, -1, 0, kind == Drawing::Strokes ? m_height - 1 : m_height));
    return *m_painter;
}

// Ends the painter; the next painter call begins a new one with default settings.
void DeviceContext::flush() { m_painter.reset(); }

}  // namespace platform
