// Ten photo-like sample pictures: a sky, a sun or moon, hills, water and a few objects,
// each with its own palette and layout, grain added so they compress like photographs.

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Generator.h"

namespace datagen {

namespace {

// sunX and sunY are fractions of the picture's width and height, but sunRadius is in pixels and
// does not grow with the picture; objects counts the trees, rocks or houses, and water chooses a
// water band with streaks instead of a plain ground strip.
struct Scene {
    QColor skyTop, skyBottom, sun, hillNear, hillFar, ground;
    double sunX, sunY, sunRadius;
    int objects;
    bool water;
};

// paintScene indexes this by picture number, so makeSamplePictures' loop over 0 to 9 has to stay
// within these ten rows, each giving the six colours in field order, then sun place, sun radius,
// object count and water.
const Scene kScenes[10] = {
    {{30, 80, 170}, {160, 200, 240}, {255, 240, 180}, {40, 110, 50}, {90, 140, 110}, {70, 120, 40}, 0.75, 0.2, 70, 3, false},
    {{250, 120, 40}, {255, 210, 120}, {255, 250, 200}, {90, 50, 40}, {150, 90, 70}, {120, 80, 40}, 0.3, 0.45, 110, 2, true},
    {{10, 20, 60}, {60, 70, 140}, {240, 240, 255}, {20, 30, 40}, {40, 50, 80}, {30, 40, 30}, 0.8, 0.15, 45, 5, true},
    {{120, 180, 230}, {230, 240, 250}, {255, 255, 230}, {200, 200, 210}, {160, 170, 190}, {240, 240, 245}, 0.2, 0.18, 60, 4, false},
    {{90, 40, 120}, {240, 130, 150}, {255, 220, 120}, {60, 30, 70}, {110, 60, 110}, {80, 50, 60}, 0.55, 0.4, 90, 2, true},
    {{60, 130, 200}, {200, 230, 255}, {255, 255, 210}, {200, 170, 90}, {220, 200, 130}, {230, 210, 150}, 0.5, 0.12, 80, 6, false},
    {{40, 60, 60}, {150, 170, 160}, {230, 230, 200}, {30, 70, 40}, {60, 100, 70}, {40, 80, 50}, 0.15, 0.3, 50, 8, false},
    {{200, 60, 30}, {250, 180, 60}, {255, 230, 150}, {50, 30, 20}, {100, 60, 40}, {60, 40, 25}, 0.65, 0.5, 130, 3, true},
    {{20, 100, 140}, {140, 210, 220}, {255, 255, 240}, {20, 120, 110}, {60, 160, 150}, {210, 200, 160}, 0.4, 0.22, 65, 4, true},
    {{100, 100, 110}, {200, 200, 205}, {250, 250, 250}, {80, 90, 80}, {120, 130, 125}, {110, 115, 100}, 0.85, 0.25, 55, 5, false},
};

// Shared generator state for rnd: a linear congruential step that wraps at 2^32, whose top 24 bits
// over 2^24 give a value in [0, 1). A picture is reproducible only while its draws keep their
// order and count: water streaks, then objects, then grain.
uint32_t g_seed = 1;
double rnd()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return double(g_seed >> 8) / double(1u << 24);
}

// Closed shape under a wavy ridge, sampled every 8 pixels, as fractions of h; each harmonic k has
// amplitude / k, so the far hills (0.55, 0.06, four waves) swing at most 0.06 × (1 + 1/2 + 1/3 +
// 1/4) = 0.125, keeping their top between 0.425 h and 0.675 h.
QPainterPath hills(int w, int h, double base, double amplitude, double phase, int waves)
{
    QPainterPath path;
    path.moveTo(0, h);
    for (int x = 0; x <= w; x += 8) {
        const double t = double(x) / w;
        double y = base;
        for (int k = 1; k <= waves; ++k)
            y += amplitude / k * std::sin(t * M_PI * 2 * k + phase * k);
        path.lineTo(x, y * h);
    }
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

// Painted back to front: sky, glow, sun, far hills, near hills, water or ground, objects, then
// grain over the finished pixels.
QImage paintScene(int index, int w, int h)
{
    const Scene& s = kScenes[index];
    // The seed depends only on the index, so pictures can be made in any order; picture 2 starts
    // from 1234567 + 2 × 7919 = 1250405.
    g_seed = 1234567u + uint32_t(index) * 7919u;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, h * 0.7);
    sky.setColorAt(0, s.skyTop);
    sky.setColorAt(1, s.skyBottom);
    p.fillRect(img.rect(), sky);

    const QPointF sunCentre(s.sunX * w, s.sunY * h);
    // The halo is three times the sun's radius, fading from alpha 160 to clear; the hills drawn
    // later hide whatever falls low.
    QRadialGradient glow(sunCentre, s.sunRadius * 3);
    glow.setColorAt(0, QColor(s.sun.red(), s.sun.green(), s.sun.blue(), 160));
    glow.setColorAt(1, QColor(s.sun.red(), s.sun.green(), s.sun.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sunCentre, s.sunRadius * 3, s.sunRadius * 3);
    p.setBrush(s.sun);
    p.drawEllipse(sunCentre, s.sunRadius, s.sunRadius);

    p.setBrush(s.hillFar);
    p.drawPath(hills(w, h, 0.55, 0.06, index * 0.7, 4));
    p.setBrush(s.hillNear);
    p.drawPath(hills(w, h, 0.68, 0.05, index * 1.3 + 2, 3));

    if (s.water) {
        QLinearGradient water(0, h * 0.78, 0, h);
        water.setColorAt(0, s.skyBottom.darker(130));
        water.setColorAt(1, s.skyTop.darker(160));
        p.setBrush(water);
        p.drawRect(QRectF(0, h * 0.78, w, h * 0.22));
        p.setPen(QPen(QColor(255, 255, 255, 60), 2));
        // Forty faint streaks between 0.8 h and 0.99 h, 40 to 120 pixels long; the pen is cleared
        // afterwards so later shapes get no outline.
        for (int i = 0; i < 40; ++i) {
            const double y = h * (0.8 + 0.19 * rnd());
            const double x = w * rnd();
            p.drawLine(QPointF(x, y), QPointF(x + 40 + 80 * rnd(), y));
        }
        p.setPen(Qt::NoPen);
    } else {
        p.setBrush(s.ground);
        p.drawRect(QRectF(0, h * 0.8, w, h * 0.2));
    }

    // Trees, rocks or houses: a few objects standing on the near hills.
    for (int i = 0; i < s.objects; ++i) {
        // An object stands 8 % to 92 % across, its foot at 0.72 h to 0.78 h, its size 0.06 h to
        // 0.16 h; kind cycles tree, rock, house by index + i.
        const double x = w * (0.08 + 0.84 * rnd());
        const double baseY = h * (0.72 + 0.06 * rnd());
        const double size = h * (0.06 + 0.1 * rnd());
        const int kind = (index + i) % 3;
        if (kind == 0) {
            p.setBrush(QColor(80, 55, 30));
            p.drawRect(QRectF(x - size * 0.06, baseY - size * 0.5, size * 0.12, size * 0.5));
            p.setBrush(s.hillNear.darker(140 + i * 5));
            p.drawEllipse(QPointF(x, baseY - size * 0.75), size * 0.35, size * 0.45);
        } else if (kind == 1) {
            p.setBrush(QColor(120 + i * 10, 115, 110));
            p.drawEllipse(QPointF(x, baseY), size * 0.4, size * 0.22);
        } else {
            p.setBrush(QColor(200 - i * 12, 80 + i * 15, 60));
            p.drawRect(QRectF(x - size * 0.3, baseY - size * 0.5, size * 0.6, size * 0.5));
            QPolygonF roof;
            roof << QPointF(x - size * 0.38, baseY - size * 0.5) << QPointF(x, baseY - size * 0.85)
                 << QPointF(x + size * 0.38, baseY - size * 0.5);
            p.setBrush(QColor(90, 40, 30));
            p.drawPolygon(roof);
        }
    }
    // The painter is finished before the pixels are rewritten directly below.
    p.end();

    // Grain, as a camera sensor would leave it.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // n runs from -6 to 6 and shifts all three channels alike, so the grain changes
            // brightness, not hue.
            const int n = int(rnd() * 13) - 6;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                          std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

}  // namespace

// Writes sample01.jpg to sample10.jpg at 1600 x 1200, JPEG quality 88, the names and size the
// intro show packages; a failed picture is reported and the rest are still written.
bool makeSamplePictures(const QString& systemFolder)
{
    bool ok = true;
    for (int i = 0; i < 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/sample%02d.jpg", i + 1);
        const QImage img = paintScene(i, 1600, 1200);
        if (!img.save(systemFolder + QString::fromLatin1(name), "JPG", 88)) {
            std::fprintf(stderr, "cannot write %s\n", name);
            ok = false;
        }
    }
    return ok;
}

}  // namespace datagen
