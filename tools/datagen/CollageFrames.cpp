// "TOCGalleryFrames.bmp": the main screen's collage, four empty picture frames hung on the
// screen's ground, and the program's window icon "quorvane.png".
//
// Each frame is drawn around the shape its picture takes inside the frame's opening: the
// main screen maps a picture into the opening through the same corner coordinates
// (shell/CollageFrames.h), so a frame seen at an angle hugs its slanted picture.

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Generator.h"
#include "Theme.h"
#include "shell/CollageFrames.h"
#include "shell/Look.h"

namespace datagen {

namespace {

struct Unit {
    double u, v;
};

// The picture's unit point that the mapping puts at the pixel position (x, y), continued
// beyond the opening.
Unit unitAt(const shell::CollageFrame& frame, double x, double y)
{
    const platform::Rect& r = frame.opening;
    const double s = (x - r.left) / r.width();
    const double t = (y - r.top) / r.height();
    const auto& c = frame.corners;
    const double topU = c[0][0] + (c[1][0] - c[0][0]) * s;
    const double topV = c[0][1] + (c[1][1] - c[0][1]) * s;
    const double bottomU = c[3][0] + (c[2][0] - c[3][0]) * s;
    const double bottomV = c[3][1] + (c[2][1] - c[3][1]) * s;
    return {topU + (bottomU - topU) * t, topV + (bottomV - topV) * t};
}

enum class Part { Wall, Moulding, MouldingInner, Picture };

// What a point of a frame's neighbourhood is: its picture, its moulding (whose innermost
// pixel is lit) or the wall around it. The moulding's width is measured in pixels along each
// axis, so it keeps its thickness at any angle.
Part partAt(const shell::CollageFrame& frame, double x, double y, double border)
{
    const Unit p = unitAt(frame, x, y);
    const double du = border / frame.opening.width();
    const double dv = border / frame.opening.height();
    if (p.u >= 0 && p.u <= 1 && p.v >= 0 && p.v <= 1)
        return Part::Picture;
    if (p.u < -du || p.u > 1 + du || p.v < -dv || p.v > 1 + dv)
        return Part::Wall;
    const double inner = 1.2;
    const double iu = inner / frame.opening.width();
    const double iv = inner / frame.opening.height();
    if (p.u >= -iu && p.u <= 1 + iu && p.v >= -iv && p.v <= 1 + iv)
        return Part::MouldingInner;
    return Part::Moulding;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                  int(std::lround(a.green() + (b.green() - a.green()) * t)),
                  int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

void drawFrame(QImage& image, const shell::CollageFrame& frame)
{
    const QColor moulding(0x4E, 0x56, 0x61);
    const QColor mouldingLit(0x7A, 0x84, 0x90);
    const QColor empty = look::qColour(look::kPanel);
    const double border = std::clamp(std::min(frame.opening.width(), frame.opening.height()) * 0.05, 3.0, 4.5);
    const double shadow = 7;
    const platform::Rect& r = frame.opening;
    const int margin = int(border + shadow + 24);
    const int x0 = std::max(0, r.left - margin);
    const int x1 = std::min(image.width(), r.right + margin);
    const int y0 = std::max(0, r.top - margin);
    const int y1 = std::min(image.height(), r.bottom + margin);
    constexpr int kSamples = 4;
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            double red = 0, green = 0, blue = 0;
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSamples;
                    const double py = y + (sy + 0.5) / kSamples;
                    QColor c;
                    switch (partAt(frame, px, py, border)) {
                    case Part::Picture: c = empty; break;
                    case Part::MouldingInner: c = mouldingLit; break;
                    case Part::Moulding: c = moulding; break;
                    case Part::Wall: {
                        // A soft shadow below the frame: the wall darkens near the moulding.
                        double nearest = shadow;
                        for (double d = 1; d <= shadow; d += 1) {
                            if (partAt(frame, px, py - d * 0.8, border + d * 0.35) != Part::Wall) {
                                nearest = d;
                                break;
                            }
                        }
                        const QColor here = QColor(row[x]);
                        c = mix(here, QColor(0x12, 0x14, 0x18), 0.55 * (1.0 - nearest / shadow));
                        break;
                    }
                    }
                    red += c.red();
                    green += c.green();
                    blue += c.blue();
                    ++covered;
                }
            }
            row[x] = qRgb(int(red / covered), int(green / covered), int(blue / covered));
        }
    }
    // An empty frame shows a faint picture sign, so that it reads as waiting for a picture.
    const double side = std::min(r.width(), r.height()) * 0.4;
    if (side >= 14) {
        QPainter p(&image);
        const QPointF centre((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
        theme::drawIcon(p, "picture", QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side),
                        look::qColour(look::kSeparator).lighter(125));
    }
}

QImage drawWindowIcon(int side)
{
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(look::qColour(look::kAccentFill));
    p.drawRoundedRect(QRectF(side * 0.06, side * 0.06, side * 0.88, side * 0.88), side * 0.2, side * 0.2);
    theme::drawIcon(p, "logo", QRectF(side * 0.16, side * 0.16, side * 0.68, side * 0.68), Qt::white);
    return icon;
}

}  // namespace

bool makeCollageFrames(const QString& systemFolder)
{
    QImage image(shell::kCollageWidth, shell::kCollageHeight, QImage::Format_RGB32);
    image.fill(look::qColour(look::kGround));
    for (const shell::CollageFrame& frame : shell::kCollageFrames)
        drawFrame(image, frame);
    // Uncompressed 24-bit, as the plain bitmap reader takes it; the picture is stored the way
    // it is seen (its top row first as the file shows it).
    const QString path = systemFolder + "/TOCGalleryFrames.bmp";
    if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    const QString iconPath = systemFolder + "/quorvane.png";
    if (!drawWindowIcon(256).save(iconPath, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(iconPath));
        return false;
    }
    return true;
}

}  // namespace datagen
