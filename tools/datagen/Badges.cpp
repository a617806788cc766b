// The twelve rank badges drawn over thumbnails: a plain and a selected variant for each rank
// that has one. Black (0) is transparent where a badge is drawn, so every painted pixel has
// some colour: outlines are 0x010101, and nothing is antialiased into the black around them.
// Written as uncompressed 24-bit bitmaps, bottom row first.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstdio>

#include "Generator.h"
#include "shell/Look.h"

namespace datagen {

namespace {

// Every symbol is placed relative to the centre, x 24 and y 10.
constexpr int kWidth = 48;
constexpr int kHeight = 20;
// One step above black, so outlines are not taken for the transparent colour.
const QColor kOutline(1, 1, 1);

// The rank's own mark colour, as every screen shows it.
QColor rankColour(int rank)
{
    // rank indexes look::kRankColours directly. The symbols use indices 0, 1, 2, 3, 4 and 6.
    return look::qColour(look::kRankColours[rank]);
}

enum class Symbol { None, Stars1, Stars2, Stars3, Ribbon, Trash };

struct Badge {
    const char* name;
    Symbol symbol;
};

// Six badges, each written in a plain and a selected variant, make the twelve files.
const Badge kBadges[] = {
    {"RankNone", Symbol::None},       {"RankOneStar", Symbol::Stars1},    {"RankTwoStars", Symbol::Stars2},
    {"RankThreeStars", Symbol::Stars3}, {"RankBlueRibbon", Symbol::Ribbon}, {"RankTrash", Symbol::Trash},
};

// Ten points, alternating between the outer radius and 0.45 of it, starting straight up (-pi/2)
// and stepping 36 degrees.
QPolygonF star(double cx, double cy, double outer)
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? outer : outer * 0.45;
        const double a = -M_PI / 2 + i * M_PI / 5;
        points << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return points;
}

void drawSymbol(QPainter& p, Symbol symbol)
{
    p.setPen(kOutline);
    const double cy = kHeight / 2.0;
    switch (symbol) {
    case Symbol::None:
        p.setBrush(rankColour(0));
        p.drawEllipse(QPointF(kWidth / 2.0, cy), 7, 7);
        p.setBrush(QColor(90, 90, 90));
        p.drawEllipse(QPointF(kWidth / 2.0, cy), 2, 2);
        break;
    case Symbol::Stars1:
    case Symbol::Stars2:
    case Symbol::Stars3: {
        const int count = symbol == Symbol::Stars1 ? 1 : symbol == Symbol::Stars2 ? 2 : 3;
        p.setBrush(rankColour(count));
        const double step = 14;
        // The stars are centred as a row 14 apart. For three: first = 24 - 14 = 10, giving stars
        // at 10, 24 and 38, whose 7.5 radius stays inside the 48-pixel width.
        const double first = kWidth / 2.0 - step * (count - 1) / 2.0;
        for (int i = 0; i < count; ++i)
            p.drawPolygon(star(first + i * step, cy + 0.5, 7.5));
        break;
    }
    case Symbol::Ribbon: {
        p.setBrush(rankColour(4));
        const double cx = kWidth / 2.0;
        // Two tails run from the centre down to the bottom row, and the medal circle is then drawn
        // over where they meet.
        p.drawPolygon(QPolygonF({QPointF(cx - 5, cy), QPointF(cx - 9, kHeight - 1), QPointF(cx - 5, kHeight - 4),
                                 QPointF(cx - 1, kHeight - 1), QPointF(cx, cy)}));
        p.drawPolygon(QPolygonF({QPointF(cx, cy), QPointF(cx + 1, kHeight - 1), QPointF(cx + 5, kHeight - 4),
                                 QPointF(cx + 9, kHeight - 1), QPointF(cx + 5, cy)}));
        p.drawEllipse(QPointF(cx, cy - 2), 7, 7);
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(QPointF(cx, cy - 2), 3, 3);
        break;
    }
    case Symbol::Trash: {
        const int cx = kWidth / 2;
        p.setBrush(rankColour(6));
        // Body, lid and handle, then three vertical lines at x 21, 24 and 27.
        p.drawRect(cx - 6, 6, 12, 12);
        p.drawRect(cx - 8, 3, 16, 3);
        p.drawRect(cx - 2, 1, 4, 2);
        for (int x = cx - 3; x <= cx + 3; x += 3)
            p.drawLine(x, 8, x, 15);
        break;
    }
    }
}

QImage paintBadge(Symbol symbol, bool selected)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(0);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (selected) {
        p.setPen(kOutline);
        // The current choice, in the accent.
        p.setBrush(look::qColour(look::kAccent));
        // The selected frame spans 0 to 47 by 0 to 19, the whole image, so the pen outlines its
        // edge.
        p.drawRoundedRect(0, 0, kWidth - 1, kHeight - 1, 5, 5);
    }
    drawSymbol(p, symbol);
    return img;
}

// Little-endian, as the bitmap format stores its fields.
void put16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void put32(QByteArray& b, uint32_t v)
{
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}

QByteArray bmp24(const QImage& img)
{
    const int w = img.width();
    const int h = img.height();
    // Each row is padded to a multiple of four bytes. At 48 pixels a row is 144 bytes, so badges
    // get no padding.
    const int rowBytes = (w * 3 + 3) & ~3;
    QByteArray b;
    b.append("BM");
    // For a badge: 54 + 144 * 20 = 2934 bytes.
    put32(b, uint32_t(54 + rowBytes * h));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(w));
    put32(b, uint32_t(h));  // positive: bottom row first
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);  // uncompressed
    put32(b, uint32_t(rowBytes * h));
    // 2835 pixels per metre is about 72 dots per inch.
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Bytes go out in blue, green, red order.
            b.append(char(qBlue(line[x])));
            b.append(char(qGreen(line[x])));
            b.append(char(qRed(line[x])));
        }
        b.append(QByteArray(rowBytes - w * 3, '\0'));
    }
    return b;
}

}  // namespace

bool makeRankBadges(const QString& systemFolder)
{
    bool ok = true;
    for (const Badge& badge : kBadges) {
        for (bool selected : {false, true}) {
            // For example "RankOneStar.bmp" and its selected "RankOneStars.bmp".
            const QString name = QString::fromLatin1(badge.name) + (selected ? "s" : "") + ".bmp";
            QFile file(systemFolder + "/" + name);
            const QByteArray bytes = bmp24(paintBadge(badge.symbol, selected));
            // A failed open, short write or failed flush is reported and the loop goes on. The
            // result is false if any badge failed.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace datagen
