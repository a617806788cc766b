// The picture the USE screen's content picker shows under water in paint mode: a soft field of
// every hue, light above and deep below, with a few floating leaves, so wherever the user
// splashes there is colour to ripple.

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

#include "Generator.h"

namespace datagen {

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 248;

QImage paintPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double depth = double(y) / (kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            // Hue runs across the picture; it bends with a slow wave so the bands are not ruled.
            const double hue = std::fmod(double(x) / kWidth * 300.0 + 20.0 * std::sin(y * 0.03) + 190.0, 360.0);
            const double value = 0.92 - 0.45 * depth;
            const double saturation = 0.35 + 0.35 * depth;
            row[x] = QColor::fromHsvF(float(hue / 360.0), float(saturation), float(value)).rgb();
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    struct Leaf {
        double x, y, r;
    };
    const Leaf leaves[] = {{80, 170, 26}, {210, 90, 18}, {330, 190, 30}, {450, 70, 22}, {500, 200, 16}};
    for (const Leaf& leaf : leaves) {
        QRadialGradient shade(leaf.x - leaf.r / 3, leaf.y - leaf.r / 3, leaf.r * 1.4);
        shade.setColorAt(0, QColor(120, 170, 90));
        shade.setColorAt(1, QColor(40, 90, 50));
        p.setBrush(shade);
        p.setPen(Qt::NoPen);
        // A leaf is a flattened disc with a narrow notch cut to its centre.
        p.drawPie(QRectF(leaf.x - leaf.r, leaf.y - leaf.r * 0.7, 2 * leaf.r, 1.4 * leaf.r), 40 * 16, 340 * 16);
    }
    return image;
}

}  // namespace

bool makePaintPicture(const QString& systemFolder)
{
    const QString path = systemFolder + "/paint_image.dat";
    if (!paintPicture().convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace datagen
