#pragma once

#include <QIcon>
#include <QPointF>
#include <QProxyStyle>

class QPainter;

// The small pictures of the dialogs: the signs of the message boxes (information, warning,
// error, question) and the icons of the dialog buttons (OK, Cancel, Yes, No, Retry, ...). Qt's
// own are bitmaps of a few sizes, soft once a 150 % or 200 % screen enlarges them; these are
// drawn by the program at whatever size and device pixel ratio they are asked for, as simple
// strokes in the dialogs' palette.
namespace shell {

// The dialog picture for one of Qt's standard pixmaps, or a null icon for one this program does
// not draw.
QIcon dialogIcon(QStyle::StandardPixmap picture);

// An arc of the circle round centre with an arrow head at its end (angles in degrees,
// counter-clockwise from three o'clock, as QPainterPath takes them), in the painter's pen. The
// head, headSize times the radius long, is filled in the pen's colour and outlined by the pen
// when asked; the painter is left as it was.
void drawArcArrow(QPainter& p, QPointF centre, double radius, double startDeg, double sweepDeg, double headSize,
                  bool outlinedHead);

// A style over another (Fusion) that gives the dialogs these pictures.
class DialogStyle final : public QProxyStyle {
public:
    explicit DialogStyle(QStyle* base);
    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace shell
