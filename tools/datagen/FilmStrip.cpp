// The film-strip frame that video items are drawn in: a strip of dark film with a row of
// sprocket holes along its top and bottom edges and an empty middle where the video's first
// frame goes. Video items stretch it to their display size, so it is drawn square and large
// enough to stay crisp at full-screen sizes. Written as an uncompressed 24-bit bitmap.

#include <QImage>
#include <QPainter>

#include <cstdio>

#include "Generator.h"

namespace datagen {

namespace {

constexpr int kSide = 512;
// A 4:3 frame fitted into the square leaves an eighth of the height above and below it.
constexpr int kBand = kSide / 8;
constexpr int kHoles = 8;

void drawHoles(QPainter& p, int bandTop)
{
    const double pitch = double(kSide) / kHoles;
    const double holeWidth = pitch * 0.5;
    const double holeHeight = kBand * 0.42;
    const double top = bandTop + (kBand - holeHeight) / 2;
    for (int i = 0; i < kHoles; ++i)
        p.drawRoundedRect(QRectF(i * pitch + (pitch - holeWidth) / 2, top, holeWidth, holeHeight), 6, 6);
}

QImage paintFilmStrip()
{
    QImage img(kSide, kSide, QImage::Format_RGB32);
    img.fill(QColor(22, 20, 18));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The edges of the film, a shade lighter than the picture area between them.
    p.fillRect(0, 0, kSide, kBand, QColor(38, 34, 30));
    p.fillRect(0, kSide - kBand, kSide, kBand, QColor(38, 34, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 232, 220));
    drawHoles(p, 0);
    drawHoles(p, kSide - kBand);
    p.end();
    return img;
}

}  // namespace

bool makeFilmStrip(const QString& systemFolder)
{
    const QString path = systemFolder + "/filmstrip.bmp";
    if (!paintFilmStrip().convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace datagen
