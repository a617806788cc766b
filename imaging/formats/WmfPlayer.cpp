/*
 * Draws a Windows metafile into a 32-bit pixel buffer through QPainter. WmfPlayer::open checks the
 * optional placeable header and the standard header, then finds the frame from the placeable
 * rectangle or, failing that, from the first window origin and extent records. play wraps the
 * target's pixels in a QImage and builds a Playback whose object table is sized by the header's
 * count. It maps the frame over the whole target and feeds each record a RecordCursor yields.
 * decodeWmf runs open, the size check, allocation, clearing to black and play, in that order.
 */
#include "imaging/formats/WmfPlayer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

#include "platform/ByteStream.h"
#include "platform/Colour.h"

namespace imaging {

namespace {

// The first little-endian word of a placeable metafile; with any other value the standard header
// is read from offset 0.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// Bytes that a placeable header puts before the standard header; the first record follows both
// headers.
constexpr int kPlaceableSize = 22;
constexpr int kHeaderSize = 18;
// Converts the placeable frame's logical units to pixels: a frame 1440 units wide at 1440 units
// per inch becomes 96 pixels.
constexpr int kScreenDpi = 96;

// Record functions.
enum : uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kSetBkMode = 0x0102,
    kSetPolyFillMode = 0x0106,
    kRestoreDc = 0x0127,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kCreatePenIndirect = 0x02FA,
    kCreateBrushIndirect = 0x02FC,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
};

struct Record {
    uint16_t function;
    std::span<const uint8_t> params;

    // Little-endian word of the parameters; an index past the record's end reads as 0, so a short
    // record sees its missing parameters as zero instead of reading beyond it.
    int16_t s16(size_t index) const
    {
        return index * 2 + 1 < params.size() ? int16_t(params[index * 2] | params[index * 2 + 1] << 8) : 0;
    }
    uint16_t u16(size_t index) const { return uint16_t(s16(index)); }
    uint32_t u32(size_t index) const { return uint32_t(u16(index)) | uint32_t(u16(index + 1)) << 16; }
    // An odd trailing byte is not counted.
    size_t words() const { return params.size() / 2; }
};

// Walks the records after the header; stops at the end record or at the first record that
// does not fit in the file.
class RecordCursor {
public:
    RecordCursor(std::span<const uint8_t> bytes, size_t at) : m_bytes(bytes), m_at(at) {}

    // A record's size word counts 16-bit words and includes its own 6-byte header. A record of 5
    // words has 4 parameter bytes, and the cursor moves 10 bytes. The check is done in 64 bits, so
    // a huge size cannot wrap. A size under 3, a record running past the file, or the end record
    // ends the walk.
    std::optional<Record> next()
    {
        if (m_at + 6 > m_bytes.size())
            return std::nullopt;
        const uint8_t* p = m_bytes.data() + m_at;
        const uint64_t sizeWords = uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
        const uint16_t function = uint16_t(p[4] | p[5] << 8);
        if (sizeWords < 3 || sizeWords * 2 > m_bytes.size() - m_at || function == kEof)
            return std::nullopt;
        const Record r{function, m_bytes.subspan(m_at + 6, size_t(sizeWords * 2 - 6))};
        m_at += size_t(sizeWords * 2);
        return r;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at;
};

// Metafile records store colour references (0x00BBGGRR).
QColor colourOf(platform::ColourRef c) { return QColor(c.red(), c.green(), c.blue()); }

// Parameters are style, width, an unread word, then the colour in words 3 and 4. Width 0 gives a
// cosmetic pen, one pixel wide however the window is scaled.
QPen penOf(const Record& r)
{
    const uint16_t style = r.u16(0);
    if ((style & 0x0F) == 5)  // null pen
        return QPen(Qt::NoPen);
    QPen pen(colourOf(platform::ColourRef(r.u32(3))));
    pen.setWidth(std::abs(r.s16(1)));
    pen.setCosmetic(r.s16(1) == 0);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Style 1 is hollow; every other style, hatches included, is drawn as a solid brush of the colour
// in words 1 and 2.
QBrush brushOf(const Record& r)
{
    if (r.u16(0) == 1)  // hollow brush
        return QBrush(Qt::NoBrush);
    return QBrush(colourOf(platform::ColourRef(r.u32(1))));
}

using GdiObject = std::variant<std::monostate, QPen, QBrush>;

// The count is clamped to the point pairs the record holds: with 7 words and firstWord 1, at most
// 3 points come back, whatever the count word says.
QPolygonF pointsAt(const Record& r, size_t firstWord, size_t count)
{
    QPolygonF polygon;
    const size_t available = r.words() > firstWord ? (r.words() - firstWord) / 2 : 0;
    count = std::min(count, available);
    polygon.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i)
        polygon << QPointF(r.s16(firstWord + 2 * i), r.s16(firstWord + 2 * i + 1));
    return polygon;
}

// Rectangle records give bottom, right, top, left (the reverse of their order in the call).
QRectF boxOf(const Record& r, size_t first)
{
    const qreal bottom = r.s16(first), right = r.s16(first + 1), top = r.s16(first + 2), left = r.s16(first + 3);
    // normalized() turns a box given with swapped corners into one of positive size.
    return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

class Playback {
public:
    // The table gets one slot per object the header declares. A pen or brush is drawn black and
    // white until a record selects another.
    Playback(QPainter& painter, int objectCount, const QRect& viewport)
        : m_painter(painter), m_objects(size_t(objectCount)), m_viewport(viewport)
    {
        m_painter.setPen(QPen(Qt::black));
        m_painter.setBrush(QBrush(Qt::white));
    }

    void setWindow(int left, int top, int width, int height)
    {
        m_window = QRect(left, top, width, height);
        applyTransform();
    }

    void run(const Record& r)
    {
        switch (r.function) {
        // These records store y before x, hence word 1 for x.
        case kSetWindowOrg: m_window.moveTopLeft(QPoint(r.s16(1), r.s16(0))); applyTransform(); break;
        case kSetWindowExt: m_window.setSize(QSize(r.s16(1), r.s16(0))); applyTransform(); break;
        // Mode 2 is winding; any other value falls back to alternate (odd-even) filling.
        case kSetPolyFillMode: m_fillRule = r.u16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case kCreatePenIndirect: store(penOf(r)); break;
        case kCreateBrushIndirect: store(brushOf(r)); break;
        case kSelectObject: select(r.u16(0)); break;
        case kDeleteObject:
            // The freed slot becomes the lowest free one again for the next store.
            if (r.u16(0) < m_objects.size())
                m_objects[r.u16(0)] = std::monostate{};
            break;
        case kSaveDc: m_painter.save(); ++m_saved; break;
        // Restores beyond the saves counted here are ignored, so the painter never restores state
        // that was saved before playback.
        case kRestoreDc:
            if (m_saved > 0) {
                m_painter.restore();
                --m_saved;
            }
            break;
        case kMoveTo: m_position = QPointF(r.s16(1), r.s16(0)); break;
        case kLineTo: {
            const QPointF to(r.s16(1), r.s16(0));
            m_painter.drawLine(m_position, to);
            m_position = to;
            break;
        }
        case kRectangle: m_painter.drawRect(boxOf(r, 0)); break;
        case kEllipse: m_painter.drawEllipse(boxOf(r, 0)); break;
        // Words 0 and 1 give the corner ellipse's height and width; halving them turns diameters
        // into the radii Qt takes.
        case kRoundRect: m_painter.drawRoundedRect(boxOf(r, 2), r.s16(1) / 2.0, r.s16(0) / 2.0); break;
        // Word 0 is the point count; the points follow as x, y pairs.
        case kPolygon: m_painter.drawPolygon(pointsAt(r, 1, r.u16(0)), m_fillRule); break;
        case kPolyline: m_painter.drawPolyline(pointsAt(r, 1, r.u16(0))); break;
        case kPolyPolygon: polyPolygon(r); break;
        default: break;  // records a drawing of ours does not use
        }
    }

private:
    // Maps the window onto the viewport: window (0, 0, 200, 100) on a 400 x 200 target scales by
    // 2. A negative extent flips the axis. A zero extent leaves the previous transform in place.
    void applyTransform()
    {
        if (m_window.width() == 0 || m_window.height() == 0)
            return;
        QTransform t;
        t.translate(m_viewport.left(), m_viewport.top());
        t.scale(qreal(m_viewport.width()) / m_window.width(), qreal(m_viewport.height()) / m_window.height());
        t.translate(-m_window.left(), -m_window.top());
        m_painter.setTransform(t);
    }

    // A new object takes the lowest free slot of the table; with none free it is dropped.
    void store(GdiObject object)
    {
        for (auto& slot : m_objects) {
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(object);
                return;
            }
        }
    }

    void select(uint16_t index)
    {
        if (index >= m_objects.size())
            return;
        if (const auto* pen = std::get_if<QPen>(&m_objects[index]))
            m_painter.setPen(*pen);
        else if (const auto* brush = std::get_if<QBrush>(&m_objects[index]))
            m_painter.setBrush(*brush);
    }

    // Word 0 is the polygon count, then one point-count word per polygon, then all points in
    // order. at moves two words per point, and pointsAt clamps any polygon that runs past the
    // record.
    void polyPolygon(const Record& r)
    {
        const size_t polygons = r.u16(0);
        if (polygons + 1 > r.words())
            return;
        QPainterPath path;
        path.setFillRule(m_fillRule);
        size_t at = 1 + polygons;
        for (size_t i = 0; i < polygons; ++i) {
            const size_t count = r.u16(1 + i);
            const QPolygonF polygon = pointsAt(r, at, count);
            path.addPolygon(polygon);
            path.closeSubpath();
            at += 2 * count;
        }
        m_painter.drawPath(path);
    }

    QPainter& m_painter;
    std::vector<GdiObject> m_objects;
    QRect m_viewport;
    QRect m_window;
    QPointF m_position;
    Qt::FillRule m_fillRule = Qt::OddEvenFill;
    int m_saved = 0;
};

}  // namespace

platform::Result<WmfPlayer> WmfPlayer::open(std::span<const uint8_t> bytes)
{
    WmfPlayer p;
    p.m_bytes = bytes;
    platform::ByteReader in(bytes);
    size_t header = 0;
    bool placeable = false;
    // The frame and units per inch come right after the key and handle.
    if (in.u32() == kPlaceableKey) {
        placeable = true;
        in.u16();  // handle
        const int16_t left = int16_t(in.u16()), top = int16_t(in.u16());
        const int16_t right = int16_t(in.u16()), bottom = int16_t(in.u16());
        const uint16_t inch = in.u16();
        // Units per inch and the frame's sides divide below, so a zero one is refused.
        if (!in.ok() || inch == 0 || right == left || bottom == top)
            return platform::fail("metafile frame unusable");
        p.m_frameLeft = std::min(left, right);
        p.m_frameTop = std::min(top, bottom);
        p.m_frameWidth = std::abs(right - left);
        p.m_frameHeight = std::abs(bottom - top);
        // max(1, …) keeps a frame narrower than one pixel at 96 dpi from giving a zero size.
        p.m_width = std::max(1, int(int64_t(p.m_frameWidth) * kScreenDpi / inch));
        p.m_height = std::max(1, int(int64_t(p.m_frameHeight) * kScreenDpi / inch));
        header = kPlaceableSize;
    }
    in.seek(header);
    const uint16_t type = in.u16(), headerWords = in.u16(), version = in.u16();
    in.u32();  // size
    p.m_objectCount = in.u16();
    // The type, the header length in words and the version must be among the values checked here,
    // or the bytes are taken for something else.
    if (!in.ok() || (type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return platform::fail("not a metafile");
    p.m_firstRecord = header + kHeaderSize;

    if (!placeable) {
        // Without a placeable header the window set by the records is the frame.
        RecordCursor cursor(bytes, p.m_firstRecord);
        // An origin may come before the extent; the scan stops at the first extent, so records
        // after it do not change the frame. A negative extent is kept for the transform, and its
        // absolute value becomes the size.
        while (auto r = cursor.next()) {
            if (r->function == kSetWindowOrg) {
                p.m_frameLeft = r->s16(1);
                p.m_frameTop = r->s16(0);
            } else if (r->function == kSetWindowExt) {
                p.m_frameWidth = r->s16(1);
                p.m_frameHeight = r->s16(0);
                break;
            }
        }
        if (p.m_frameWidth == 0 || p.m_frameHeight == 0)
            return platform::fail("metafile without a frame");
        p.m_width = std::abs(p.m_frameWidth);
        p.m_height = std::abs(p.m_frameHeight);
    }
    return p;
}

platform::Status WmfPlayer::play(const PixelView& target) const
{
    if (!target)
        return platform::fail("no target");
    // The QImage draws straight into the caller's pixels without owning them.
    QImage view(reinterpret_cast<uchar*>(target.pixels), target.width, target.height, qsizetype(target.width) * 4,
                QImage::Format_RGB32);
    {
        // The painter's block ends before the fourth bytes are cleared, so every drawing call has
        // finished by then.
        QPainter painter(&view);
        if (!painter.isActive())
            return platform::fail("cannot draw the metafile");
        // The viewport is the whole target, so the frame is stretched over it whatever the
        // target's size.
        Playback playback(painter, m_objectCount, QRect(0, 0, target.width, target.height));
        playback.setWindow(m_frameLeft, m_frameTop, m_frameWidth, m_frameHeight);
        RecordCursor cursor(m_bytes, m_firstRecord);
        while (auto r = cursor.next())
            playback.run(*r);
    }
    clearFourthBytes(target.pixels, int64_t(target.width) * target.height);
    return {};
}

platform::Status decodeWmf(std::span<const uint8_t> bytes, const PixelAllocator& allocate)
{
    auto player = WmfPlayer::open(bytes);
    if (!player)
        return platform::Status(platform::fail(player.error()));
    if (!pictureSizeAllowed(player->width(), player->height()))
        return platform::fail("metafile too large");
    const PixelView target = allocate(player->width(), player->height());
    if (!target)
        return platform::fail("no memory for the picture");
    // A metafile draws only what its records say; the rest of the picture is black.
    for (int y = 0; y < target.height; ++y)
        std::fill(target.row(y), target.row(y) + target.width, 0u);
    return player->play(target);
}

}  // namespace imaging
