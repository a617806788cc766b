/*
 * Draws the editors' button pictures and tool pointers with QPainter on transparent pixmaps, and
 * turns rank badges into icons. paint lays an optional light halo and then the strokes of
 * drawPicture at one side length. toolIcon and toolCursor call paint at fixed sizes and colours,
 * while rankIcon copies a badge's pixels into an image.
 */
#include "choose/EditorArt.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

#include "collection/RankBadges.h"
#include "imaging/Img32.h"
#include "shell/DialogIcons.h"

namespace choose {

namespace {

void drawPicture(QPainter& p, ToolPicture picture, double s, const QColor& ink)
{
    // Every coordinate is a fraction of the side s, so one drawing serves every size; the pen is
    // s/12 wide but at least 1.5, so a 20-pixel icon gets 1.67 and a 40-pixel one 3.33.
    QPen pen(ink, std::max(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (picture) {
    case ToolPicture::Zoom: {
        const QPointF c(s * 0.42, s * 0.42);
        p.drawEllipse(c, s * 0.26, s * 0.26);
        p.drawLine(QPointF(s * 0.61, s * 0.61), QPointF(s * 0.88, s * 0.88));
        p.drawLine(QPointF(s * 0.30, s * 0.42), QPointF(s * 0.54, s * 0.42));
        p.drawLine(QPointF(s * 0.42, s * 0.30), QPointF(s * 0.42, s * 0.54));
        break;
    }
    case ToolPicture::Rotate:
        shell::drawArcArrow(p, QPointF(s * 0.5, s * 0.52), s * 0.30, 110, -280, 0.55, true);
        break;
    case ToolPicture::Move: {
        const double m = s * 0.5;
        const double a = s * 0.40;
        const double h = s * 0.13;
        p.drawLine(QPointF(m - a, m), QPointF(m + a, m));
        p.drawLine(QPointF(m, m - a), QPointF(m, m + a));
        // Each pass draws one arrowhead: k 0 to 3 picks right, left, down and up, and both barbs
        // run back from the tip; for k 0 the tip is (m+a, m) and the barbs end at (m+a-h, m+h) and
        // (m+a-h, m-h).
        for (int k = 0; k < 4; ++k) {
            const double dx = k == 0 ? 1 : k == 1 ? -1 : 0;
            const double dy = k == 2 ? 1 : k == 3 ? -1 : 0;
            const QPointF tip(m + dx * a, m + dy * a);
            p.drawLine(tip, tip + QPointF(-dx * h + dy * h, -dy * h + dx * h));
            p.drawLine(tip, tip + QPointF(-dx * h - dy * h, -dy * h - dx * h));
        }
        break;
    }
    case ToolPicture::RedEye: {
        QPainterPath eye;
        eye.moveTo(s * 0.08, s * 0.5);
        eye.quadTo(s * 0.5, s * 0.08, s * 0.92, s * 0.5);
        eye.quadTo(s * 0.5, s * 0.92, s * 0.08, s * 0.5);
        p.drawPath(eye);
        // The pupil is filled red with the pen off, so it gets no outline in the ink colour.
        p.setBrush(QColor(214, 40, 40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.15, s * 0.15);
        break;
    }
    case ToolPicture::TurnLeft:
        shell::drawArcArrow(p, QPointF(s * 0.5, s * 0.55), s * 0.30, -20, 220, 0.55, true);
        break;
    case ToolPicture::TurnRight:
        shell::drawArcArrow(p, QPointF(s * 0.5, s * 0.55), s * 0.30, 200, -220, 0.55, true);
        break;
    case ToolPicture::Play:
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(s * 0.30, s * 0.20), QPointF(s * 0.80, s * 0.50), QPointF(s * 0.30, s * 0.80)}));
        break;
    case ToolPicture::Stop:
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(s * 0.25, s * 0.25, s * 0.50, s * 0.50), s * 0.06, s * 0.06);
        break;
    case ToolPicture::Pause:
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(s * 0.26, s * 0.20, s * 0.16, s * 0.60), s * 0.04, s * 0.04);
        p.drawRoundedRect(QRectF(s * 0.58, s * 0.20, s * 0.16, s * 0.60), s * 0.04, s * 0.04);
        break;
    }
}

QPixmap paint(ToolPicture picture, int side, const QColor& ink, const QColor* halo)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (halo) {
        // A light outline under the dark strokes keeps the pointer visible on any picture.
        p.save();
        // The outline is painted without a halo, so the recursion stops after one level; it is
        // stamped at the eight one-pixel offsets around the centre before the dark strokes go on
        // top.
        QPixmap outline = paint(picture, side, *halo, nullptr);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx || dy)
                    p.drawPixmap(dx, dy, outline);
            }
        }
        p.restore();
    }
    drawPicture(p, picture, double(side), ink);
    return pixmap;
}

}  // namespace

QIcon toolIcon(ToolPicture picture)
{
    const QColor ink = QGuiApplication::palette().color(QPalette::Active, QPalette::ButtonText);
    QIcon icon;
    // Two sizes let QIcon pick the closer one for the size a button asks for.
    icon.addPixmap(paint(picture, 20, ink, nullptr));
    icon.addPixmap(paint(picture, 40, ink, nullptr));
    return icon;
}

QCursor toolCursor(ToolPicture picture)
{
    const QColor white(255, 255, 255);
    const QPixmap pixmap = paint(picture, 32, QColor(0, 0, 0), &white);
    // The zoom pointer's hot spot is the glass's centre; the others point with their middle.
    const int hot = picture == ToolPicture::Zoom ? 13 : 16;
    return QCursor(pixmap, hot, hot);
}

QIcon rankIcon(int rank)
{
    const Img32* badge = rankbadges::badgeFor(rank, false);
    if (!badge || !badge->hasPixels())
        return {};
    QImage image(badge->width(), badge->height(), QImage::Format_ARGB32);
    for (int y = 0; y < badge->height(); ++y) {
        const uint32_t* row = badge->row(y);
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < badge->width(); ++x) {
            // The badge's top byte is dropped: a pixel whose colour is zero becomes fully
            // transparent and every other one fully opaque, so 0x00336699 gives 0xFF336699 and
            // 0x7F000000 gives 0.
            const uint32_t pixel = row[x] & 0x00FFFFFFu;
            out[x] = pixel == 0 ? 0u : (0xFF000000u | pixel);
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace choose
