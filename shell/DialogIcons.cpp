/*
 * Draws dialog icons in code instead of taking them from the platform style. pictureFor maps Qt
 * standard pixmaps to a small set of pictures; DrawnIcon paints one afresh at whatever size is
 * asked, the message-box signs as filled shapes with white marks and the button marks as strokes
 * in the palette's button text colour. DialogStyle hands these out for the mapped kinds and leaves
 * the rest to its base style. drawArcArrow is shared with other painters and draws the retry arrow
 * here.
 */
#include "shell/DialogIcons.h"

#include <QFont>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "shell/Look.h"

namespace shell {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The warning sign's colour: the amber of the rank marks.
constexpr uint32_t kWarningFill = 0xE0B43A;

// None marks a standard pixmap that is not drawn here.
enum class Picture { None, Information, Warning, Error, Question, Accept, Reject, Again, Help };

// Several button kinds share one picture: OK, Yes, Apply and Save all show the tick.
Picture pictureFor(QStyle::StandardPixmap standard)
{
    switch (standard) {
    case QStyle::SP_MessageBoxInformation: return Picture::Information;
    case QStyle::SP_MessageBoxWarning: return Picture::Warning;
    case QStyle::SP_MessageBoxCritical: return Picture::Error;
    case QStyle::SP_MessageBoxQuestion: return Picture::Question;
    case QStyle::SP_DialogOkButton:
    case QStyle::SP_DialogYesButton:
    case QStyle::SP_DialogApplyButton:
    case QStyle::SP_DialogSaveButton: return Picture::Accept;
    case QStyle::SP_DialogCancelButton:
    case QStyle::SP_DialogNoButton:
    case QStyle::SP_DialogCloseButton:
    case QStyle::SP_DialogDiscardButton:
    case QStyle::SP_DialogAbortButton: return Picture::Reject;
    case QStyle::SP_DialogRetryButton:
    case QStyle::SP_DialogResetButton: return Picture::Again;
    case QStyle::SP_DialogHelpButton: return Picture::Help;
    default: return Picture::None;
    }
}

// A glyph of the typeface set in the middle of the square.
void centredGlyph(QPainter& p, const QRectF& square, const QString& glyph, const QColor& ink)
{
    // The glyph is 0.68 of the square's height, at least 1 pixel: a 32-pixel square gives
    // lround(21.76) = 22.
    QFont font(QString::fromLatin1(look::kTypeface));
    font.setBold(true);
    font.setPixelSize(std::max(1, int(std::lround(square.height() * 0.68))));
    p.setFont(font);
    p.setPen(ink);
    p.drawText(square, Qt::AlignCenter, glyph);
}

// The signs of the message boxes: a filled shape with a mark in it.
void drawSign(QPainter& p, Picture picture, const QRectF& r)
{
    // Every measure is a fraction of the square's side s: at s = 32 the sign's circle has radius
    // 14.72.
    const double s = r.width();
    const QPointF c = r.center();
    const QColor white(255, 255, 255);
    p.setPen(Qt::NoPen);
    switch (picture) {
    case Picture::Information:
        p.setBrush(look::qColour(look::kAccentFill));
        p.drawEllipse(c, s * 0.46, s * 0.46);
        p.setBrush(white);
        p.drawEllipse(QPointF(c.x(), r.top() + s * 0.28), s * 0.07, s * 0.07);
        p.drawRoundedRect(QRectF(c.x() - s * 0.065, r.top() + s * 0.40, s * 0.13, s * 0.36), s * 0.05, s * 0.05);
        break;
    case Picture::Question:
        p.setBrush(look::qColour(look::kAccentFill));
        p.drawEllipse(c, s * 0.46, s * 0.46);
        centredGlyph(p, r, QStringLiteral("?"), white);
        break;
    case Picture::Error: {
        p.setBrush(look::qColour(look::kDanger));
        p.drawEllipse(c, s * 0.46, s * 0.46);
        p.setPen(QPen(white, s * 0.11, Qt::SolidLine, Qt::RoundCap));
        const double a = s * 0.17;
        p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
        p.drawLine(c + QPointF(a, -a), c + QPointF(-a, a));
        break;
    }
    case Picture::Warning: {
        const QColor amber = look::qColour(kWarningFill);
        QPolygonF triangle;
        // Apex 0.10 below the top, base at 0.88; the wide round-join outline rounds the triangle's
        // corners.
        triangle << QPointF(c.x(), r.top() + s * 0.10) << QPointF(r.left() + s * 0.93, r.top() + s * 0.88)
                 << QPointF(r.left() + s * 0.07, r.top() + s * 0.88);
        p.setPen(QPen(amber, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(amber);
        p.drawPolygon(triangle);
        const QColor ink = look::qColour(look::kGround);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(c.x() - s * 0.055, r.top() + s * 0.36, s * 0.11, s * 0.29), s * 0.04, s * 0.04);
        p.drawEllipse(QPointF(c.x(), r.top() + s * 0.75), s * 0.06, s * 0.06);
        break;
    }
    default: break;
    }
}

// The buttons' icons: strokes in the button text's colour.
void drawMark(QPainter& p, Picture picture, const QRectF& r, const QColor& ink)
{
    const double s = r.width();
    // Maps unit coordinates into the square, (0,0) its top-left corner.
    const auto at = [&r, s](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // Strokes are at least 1.5 pixels wide, so a 10-pixel icon gets 1.5 rather than 1.2.
    p.setPen(QPen(ink, std::max(1.5, s * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (picture) {
    case Picture::Accept: p.drawPolyline(QPolygonF({at(0.16, 0.54), at(0.40, 0.78), at(0.86, 0.26)})); break;
    case Picture::Reject:
        p.drawLine(at(0.24, 0.24), at(0.76, 0.76));
        p.drawLine(at(0.76, 0.24), at(0.24, 0.76));
        break;
    // Starts at 200 degrees and sweeps 260 clockwise in Qt's angles, ending at -60 with a filled
    // head 0.6 of the radius.
    case Picture::Again: drawArcArrow(p, at(0.5, 0.54), s * 0.30, 200, -260, 0.6, false); break;
    case Picture::Help: centredGlyph(p, r, QStringLiteral("?"), ink); break;
    default: break;
    }
}

bool isSign(Picture picture)
{
    return picture == Picture::Information || picture == Picture::Warning || picture == Picture::Error ||
           picture == Picture::Question;
}

// Draws its picture afresh at every size it is asked for, so it has the pixels of any screen.
class DrawnIcon final : public QIconEngine {
public:
    explicit DrawnIcon(Picture picture) : m_picture(picture) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The largest centred square: a 40 × 24 rect gives side 24 set 8 pixels in from the left.
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        const QRectF square(rect.left() + (rect.width() - side) / 2.0, rect.top() + (rect.height() - side) / 2.0,
                            side, side);
        // Saved and restored so the render hints and opacity do not leak into the caller's
        // painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        if (isSign(m_picture)) {
            // Signs dim through opacity when disabled; marks take the disabled palette colour
            // instead.
            if (mode == QIcon::Disabled)
                painter->setOpacity(0.5);
            drawSign(*painter, m_picture, square);
        } else {
            const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
            drawMark(*painter, m_picture, square, QGuiApplication::palette().color(group, QPalette::ButtonText));
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Filled transparent first so only the drawn shape covers anything beneath it.
        QPixmap drawn(size);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return drawn;
    }

    QIconEngine* clone() const override { return new DrawnIcon(m_picture); }
    QString key() const override { return QStringLiteral("QuorvaneDrawnIcon"); }

private:
    Picture m_picture;
};

}  // namespace

void drawArcArrow(QPainter& p, QPointF centre, double radius, double startDeg, double sweepDeg, double headSize,
                  bool outlinedHead)
{
    QPainterPath arc;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, sweepDeg);
    p.drawPath(arc);
    // Angles follow Qt: degrees, 0 at three o'clock, positive counterclockwise; the sine is
    // subtracted because screen y grows downward.
    const double end = (startDeg + sweepDeg) * kPi / 180.0;
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    // The tangent at the end, in the direction of travel.
    const double dir = sweepDeg > 0 ? 1.0 : -1.0;
    // The derivative of (cos, −sin) is (−sin, −cos), flipped for a clockwise sweep; normal is
    // perpendicular to it.
    const QPointF tangent(-std::sin(end) * dir, -std::cos(end) * dir);
    const QPointF normal(tangent.y(), -tangent.x());
    const double head = radius * headSize;
    QPolygonF arrow;
    // The head's point lies 0.9 head ahead of the tip, its base corners 0.55 head to either side.
    arrow << tip + tangent * head * 0.9 << tip + normal * head * 0.55 << tip - normal * head * 0.55;
    p.save();
    // The head is filled with the pen's colour; without outlinedHead the pen is removed so the
    // head is fill only.
    p.setBrush(p.pen().color());
    if (!outlinedHead)
        p.setPen(Qt::NoPen);
    p.drawPolygon(arrow);
    p.restore();
}

QIcon dialogIcon(QStyle::StandardPixmap standard)
{
    const Picture picture = pictureFor(standard);
    // A null icon tells DialogStyle to fall back to its base style.
    return picture == Picture::None ? QIcon() : QIcon(new DrawnIcon(picture));
}

DialogStyle::DialogStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DialogStyle::standardIcon(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const
{
    QIcon drawn = dialogIcon(picture);
    return drawn.isNull() ? QProxyStyle::standardIcon(picture, option, widget) : drawn;
}

}  // namespace shell
