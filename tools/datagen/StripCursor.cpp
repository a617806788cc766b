// The cursor the thumbnail strips show while the left button is held over them: a closed hand
// holding a picture card, 64 x 64, on exact magenta where the cursor is see-through.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "Generator.h"

namespace datagen {

namespace {

constexpr int kSide = 64;
const QColor kKey(255, 0, 255);
const QColor kOutline(20, 22, 26);
const QColor kHand(236, 238, 241);
const QColor kCard(61, 139, 253);

QImage paintStripCursor()
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(kKey);
    QPainter p(&image);
    // No antialiasing: every pixel is either the key or a colour of the cursor.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kOutline, 2));

    // The card the hand holds, tilted a little.
    p.save();
    p.translate(32, 20);
    p.rotate(-8);
    p.setBrush(kCard);
    p.drawRect(-14, -10, 28, 20);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPoint(-6, -3), 3, 3);
    p.restore();

    // Four folded fingers over the card's lower edge, then the palm and the thumb.
    p.setBrush(kHand);
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(16 + i * 8, 26, 8, 12, 3, 3);
    QPainterPath palm;
    palm.moveTo(16, 36);
    palm.lineTo(48, 36);
    palm.lineTo(46, 52);
    palm.quadTo(32, 58, 20, 52);
    palm.closeSubpath();
    p.drawPath(palm);
    p.drawRoundedRect(10, 34, 10, 8, 3, 3);
    return image;
}

}  // namespace

bool makeStripCursor(const QString& systemFolder)
{
    const QString path = systemFolder + "/StripCursor.bmp";
    if (!paintStripCursor().convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace datagen
