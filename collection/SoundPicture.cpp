#include "collection/SoundPicture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "imaging/Img32.h"

namespace soundpicture {

bool draw(Img32& picture)
{
    if (!picture.Create(kWidth, kHeight))
        return false;
    {
        QImage view(reinterpret_cast<uchar*>(picture.pixels()), kWidth, kHeight, qsizetype(kWidth) * 4,
                    QImage::Format_RGB32);
        view.fill(QColor::fromRgb(kGround));
        QPainter painter(&view);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = QColor::fromRgb(kInk);
        // The magnet and the cone, facing right, left of the middle.
        QPainterPath body;
        body.addRect(96, 96, 32, 48);
        body.addPolygon(QPolygonF({QPointF(128, 96), QPointF(168, 60), QPointF(168, 180), QPointF(128, 144)}));
        painter.fillPath(body.simplified(), ink);
        // Two waves in front of it.
        painter.setPen(QPen(ink, 10, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(148, 80, 60, 80), -50 * 16, 100 * 16);
        painter.drawArc(QRectF(140, 50, 110, 140), -50 * 16, 100 * 16);
    }
    // The painter marks what it touched in the fourth byte; pixels carry colour only.
    for (int r = 0; r < kHeight; ++r) {
        uint32_t* row = picture.row(r);
        for (int x = 0; x < kWidth; ++x)
            row[x] &= 0x00FFFFFF;
    }
    return true;
}

}  // namespace soundpicture
