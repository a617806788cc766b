#include "shell/HandCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace shell {

namespace {

constexpr int kSide = 32;

// A hand seen from the back, in simple strokes: a palm and four fingers (stretched out when
// open, curled into knuckles when closed) and a thumb, white with a dark outline.
QPixmap drawHand(bool closed)
{
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPen outline(QColor(0x1F, 0x23, 0x29), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(outline);
    p.setBrush(Qt::white);

    const int fingerTop = closed ? 11 : 4;
    const int fingerHeight = closed ? 9 : 16;
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(8.5 + i * 4.5, fingerTop, 4.5, fingerHeight), 2.2, 2.2);
    if (closed)
        p.drawRoundedRect(QRectF(3.5, 15, 7, 5), 2.5, 2.5);
    else
        p.drawRoundedRect(QRectF(2.5, 13, 6, 11), 3, 3);
    QPainterPath palm;
    palm.addRoundedRect(QRectF(7.5, 16, 19, 12), 5, 5);
    p.drawPath(palm);
    // The palm covers the fingers' lower ends; redraw the gaps between them as short strokes.
    p.setPen(QPen(QColor(0x1F, 0x23, 0x29), 1.0));
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(8.5 + i * 4.5, 16.5), QPointF(8.5 + i * 4.5, 19.5));
    return pixmap;
}

}  // namespace

QCursor handCursor(bool closed)
{
    // Made each time: a cursor kept in a static would outlive the application object.
    return QCursor(drawHand(closed), kSide / 2, kSide / 2);
}

}  // namespace shell
