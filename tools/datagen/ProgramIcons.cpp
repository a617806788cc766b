// The icons the desktop shows for the four programs and for show files, and the picture the
// screen saver shows when it has nothing to play (and in its preview).

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "Generator.h"
#include "Theme.h"
#include "shell/Look.h"

namespace datagen {

namespace {

constexpr int kIconSide = 256;

// A rounded tile of the colour with the theme's stroke icon on it.
QImage drawProgramIcon(const QColor& fill, const QString& icon)
{
    QImage image(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const double side = kIconSide;
    p.drawRoundedRect(QRectF(side * 0.06, side * 0.06, side * 0.88, side * 0.88), side * 0.2, side * 0.2);
    theme::drawIcon(p, icon, QRectF(side * 0.16, side * 0.16, side * 0.68, side * 0.68), Qt::white);
    return image;
}

// A show file: a sheet with a folded corner and the play mark.
QImage drawShowFileIcon()
{
    QImage image(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(look::qColour(look::kText));
    const QPolygonF sheet({QPointF(48, 16), QPointF(168, 16), QPointF(216, 64), QPointF(216, 240), QPointF(48, 240)});
    p.drawPolygon(sheet);
    p.setBrush(look::qColour(look::kTextDim));
    p.drawPolygon(QPolygonF({QPointF(168, 16), QPointF(216, 64), QPointF(168, 64)}));
    p.setBrush(look::qColour(look::kAccentFill));
    p.drawRoundedRect(QRectF(72, 96, 120, 112), 16, 16);
    theme::drawIcon(p, "play", QRectF(92, 112, 80, 80), Qt::white);
    return image;
}

// The screen saver's own picture: calm, dark, the product's mark and name in the middle.
QImage drawScreenSaverPicture()
{
    QImage image(1024, 768, QImage::Format_RGB32);
    image.fill(look::qColour(look::kGround));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(look::qColour(look::kPanel));
    p.drawRoundedRect(QRectF(384, 216, 256, 256), 48, 48);
    theme::drawIcon(p, "moon", QRectF(424, 256, 176, 176), look::qColour(look::kText));
    QFont font(QString::fromLatin1(look::kTypeface));
    font.setPixelSize(44);
    p.setFont(font);
    p.setPen(look::qColour(look::kText));
    p.drawText(QRectF(0, 500, 1024, 60), Qt::AlignCenter, QStringLiteral("Quorvane"));
    return image;
}

bool save(const QImage& image, const QString& path, const char* format)
{
    if (image.save(path, format))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

bool makeProgramIcons(const QString& systemFolder)
{
    const QString folder = systemFolder + "/icons";
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return false;
    }
    const QColor accent = look::qColour(look::kAccentFill);
    const QColor night = look::qColour(look::kRaised);
    bool ok = save(drawProgramIcon(accent, "logo"), folder + "/quorvane.png", "PNG");
    ok = save(drawProgramIcon(accent, "gallery"), folder + "/quorvane-gallery.png", "PNG") && ok;
    ok = save(drawProgramIcon(night, "moon"), folder + "/quorvane-lullen.png", "PNG") && ok;
    ok = save(drawProgramIcon(accent, "play"), folder + "/quorvane-rovetta.png", "PNG") && ok;
    ok = save(drawShowFileIcon(), folder + "/application-x-quorvane-show.png", "PNG") && ok;
    // Uncompressed 24-bit, as the plain bitmap reader takes it.
    ok = save(drawScreenSaverPicture().convertToFormat(QImage::Format_RGB888), systemFolder + "/ScreenSaver.bmp",
              "BMP") && ok;
    return ok;
}

}  // namespace datagen
