// The frames of the transition previews: two small scenes and the steps between them for a
// fade through black, a cross-fade, a slide-in and a wipe. The scripts that time them are
// written by hand in data/ ("Fade.txt", "Crossfade.txt", "Slide in.txt", "Wipe.txt").

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

#include "Generator.h"

namespace datagen {

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;
// Frames between the two scenes, the scenes themselves not counted.
constexpr int kSteps = 8;

// An evening: orange sky, a low sun, dark hills.
QImage sceneA()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(230, 110, 40));
    sky.setColorAt(1, QColor(255, 205, 120));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 190));
    p.drawEllipse(QPointF(62, 40), 11, 11);
    QPainterPath hills;
    hills.moveTo(0, kHeight);
    hills.cubicTo(20, 38, 45, 60, 60, 48);
    hills.cubicTo(75, 38, 88, 50, kWidth, 44);
    hills.lineTo(kWidth, kHeight);
    p.setBrush(QColor(70, 40, 45));
    p.drawPath(hills);
    return img;
}

// A summer day: blue sky, green meadow, a tree.
QImage sceneB()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight * 0.65);
    sky.setColorAt(0, QColor(40, 100, 200));
    sky.setColorAt(1, QColor(170, 210, 245));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 160, 60));
    p.drawRect(QRectF(0, kHeight * 0.65, kWidth, kHeight * 0.35));
    p.setBrush(QColor(95, 65, 35));
    p.drawRect(QRectF(24, 30, 5, 20));
    p.setBrush(QColor(40, 110, 45));
    p.drawEllipse(QPointF(26.5, 26), 12, 13);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(66, 14), 12, 5);
    p.drawEllipse(QPointF(74, 12), 9, 5);
    return img;
}

QImage blend(const QImage& from, const QImage& to, double t)
{
    QImage out(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(to.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const auto mix = [t](int u, int v) { return int(u + (v - u) * t + 0.5); };
            o[x] = qRgb(mix(qRed(a[x]), qRed(b[x])), mix(qGreen(a[x]), qGreen(b[x])), mix(qBlue(a[x]), qBlue(b[x])));
        }
    }
    return out;
}

QImage fadeThroughBlack(const QImage& a, const QImage& b, double t)
{
    QImage black(kWidth, kHeight, QImage::Format_RGB32);
    black.fill(Qt::black);
    return t < 0.5 ? blend(a, black, t * 2) : blend(black, b, t * 2 - 1);
}

// The new scene slides in from the right over the old one.
QImage slideIn(const QImage& a, const QImage& b, double t)
{
    QImage out = a.copy();
    QPainter p(&out);
    p.drawImage(QPointF(kWidth * (1 - t), 0), b);
    return out;
}

// The new scene is uncovered in place from the left.
QImage wipe(const QImage& a, const QImage& b, double t)
{
    QImage out = a.copy();
    QPainter p(&out);
    const int w = int(kWidth * t + 0.5);
    p.drawImage(QRect(0, 0, w, kHeight), b, QRect(0, 0, w, kHeight));
    return out;
}

struct Strip {
    const char* prefix;
    QImage (*step)(const QImage&, const QImage&, double);
};

}  // namespace

bool makeFilmstripFrames(const QString& systemFolder)
{
    const QString folder = systemFolder + "/Filmstrip";
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return false;
    }
    const QImage a = sceneA();
    const QImage b = sceneB();
    const Strip strips[] = {{"Fade", fadeThroughBlack}, {"Crossfade", blend}, {"SlideIn", slideIn}, {"Wipe", wipe}};
    bool ok = true;
    for (const Strip& s : strips) {
        // Frame 0 is the old scene, frame kSteps + 1 the new one.
        for (int i = 0; i <= kSteps + 1; ++i) {
            const double t = double(i) / (kSteps + 1);
            const QImage frame = i == 0 ? a : i == kSteps + 1 ? b : s.step(a, b, t);
            const QString path = QString("%1/%2%3.bmp").arg(folder, s.prefix).arg(i, 2, 10, QChar('0'));
            if (!frame.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace datagen
