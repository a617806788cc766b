// The theme's icons: simple strokes on a 24-unit grid, scaled into the box they are drawn in.

#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "Theme.h"

namespace datagen::theme {

namespace {

using Draw = std::function<void(QPainter&)>;

// Draws a chevron pointing right around the grid's centre (12,12), and the rotation turns it. Qt's
// y axis grows downward, so 90 points down, 180 points left and 270 points up. The save and
// restore keep the translate and rotate from reaching later strokes or the caller's painter.
void chevron(QPainter& p, double angleDegrees)
{
    p.save();
    p.translate(12, 12);
    p.rotate(angleDegrees);
    // The open V has its tip at (3,0), three units right of the centre, and arms reaching seven
    // units up and down.
    p.drawPolyline(QPolygonF({QPointF(-4, -7), QPointF(3, 0), QPointF(-4, 7)}));
    p.restore();
}

// Builds ten points that alternate between an outer radius of 9.5 and an inner radius of 4.2,
// stepping 36 degrees from straight up. The even indices are the five tips. For example, i=0 gives
// angle -π/2 and r=9.5, so the top tip is at (12, 3.3). The centre sits 0.8 below the grid centre.
void star(QPainter& p)
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? 9.5 : 4.2;
        const double a = -M_PI / 2 + i * M_PI / 5;
        points << QPointF(12 + r * std::cos(a), 12.8 + r * std::sin(a));
    }
    p.drawPolygon(points);
}

// The table is a function-local static, built on the first call and shared by every later call.
// Each entry draws in 24-unit grid coordinates with the pen, brush and transform already set by
// drawIcon. Being a std::map, it keeps its keys sorted.
const std::map<QString, Draw>& icons()
{
    static const std::map<QString, Draw> table = {
        // Moving through things.
        {"chevronright", [](QPainter& p) { chevron(p, 0); }},
        {"chevrondown", [](QPainter& p) { chevron(p, 90); }},
        {"chevronleft", [](QPainter& p) { chevron(p, 180); }},
        {"chevronup", [](QPainter& p) { chevron(p, 270); }},
        {"play", [](QPainter& p) { p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(19, 12), QPointF(7, 20)})); }},
        {"pause",
         [](QPainter& p) {
             p.drawLine(QPointF(8, 5), QPointF(8, 19));
             p.drawLine(QPointF(16, 5), QPointF(16, 19));
         }},
        {"stop", [](QPainter& p) { p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5); }},
        {"next",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(5, 5), QPointF(15, 12), QPointF(5, 19)}));
             // The bar at x 19 stands four units past the triangle's tip at x 15.
             p.drawLine(QPointF(19, 5), QPointF(19, 19));
         }},
        {"previous",
         [](QPainter& p) {
             // Mirrors "next" about x = 12: each x becomes 24 - x, so 5, 15 and 19 become 19, 9
             // and 5.
             p.drawPolygon(QPolygonF({QPointF(19, 5), QPointF(9, 12), QPointF(19, 19)}));
             p.drawLine(QPointF(5, 5), QPointF(5, 19));
         }},
        // The window.
        {"close",
         [](QPainter& p) {
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
        {"minimise", [](QPainter& p) { p.drawLine(QPointF(6, 17), QPointF(18, 17)); }},
        {"grip",
         [](QPainter& p) {
             // The corner a window is resized by: three strokes across it.
             p.drawLine(QPointF(20, 8), QPointF(8, 20));
             p.drawLine(QPointF(20, 13), QPointF(13, 20));
             p.drawLine(QPointF(20, 18), QPointF(18, 20));
         }},
        {"help",
         [](QPainter& p) {
             // A radius of 9.5 around the centre spans 2.5 to 21.5, leaving a 2.5-unit margin
             // inside the grid.
             p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             QPainterPath hook;
             hook.moveTo(9.2, 9.5);
             hook.cubicTo(9.2, 5.8, 15, 5.8, 15, 9.3);
             hook.cubicTo(15, 11.6, 12, 11.8, 12, 14.2);
             p.drawPath(hook);
             // With the round-cap pen, the point comes out as a dot as wide as the pen.
             p.drawPoint(QPointF(12, 17.4));
         }},
        {"info",
         [](QPainter& p) {
             p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             p.drawLine(QPointF(12, 11), QPointF(12, 17));
             p.drawPoint(QPointF(12, 7.5));
         }},
        {"power",
         [](QPainter& p) {
             // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock.
             // Starting at 120° and sweeping 300° ends at 60°, so the gap is centred straight up,
             // where the line at x 12 runs.
             p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, 300 * 16);
             p.drawLine(QPointF(12, 3), QPointF(12, 12));
         }},
        {"options",
         [](QPainter& p) {
             // Three slider rows sit at y 6, 12 and 18, with the middle knob at x 15 and the
             // others at x 8. Each line stops 2.5 short of the knob's centre, the knob's radius,
             // so it meets the circle's edge instead of crossing it.
             for (int i = 0; i < 3; ++i) {
                 const double y = 6 + i * 6;
                 const double knob = i == 1 ? 15 : 8;
                 p.drawLine(QPointF(4, y), QPointF(knob - 2.5, y));
                 p.drawLine(QPointF(knob + 2.5, y), QPointF(20, y));
                 p.drawEllipse(QPointF(knob, y), 2.5, 2.5);
             }
         }},
        // The collection.
        {"star", [](QPainter& p) { star(p); }},
        {"film",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2, 2);
             p.drawPolygon(QPolygonF({QPointF(10, 9), QPointF(15, 12), QPointF(10, 15)}));
         }},
        {"gallery",
         [](QPainter& p) {
             // Two pictures hanging on the walls of a room, seen in perspective.
             p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(10, 8), QPointF(10, 16), QPointF(3, 19)}));
             p.drawPolygon(QPolygonF({QPointF(21, 5), QPointF(14, 8), QPointF(14, 16), QPointF(21, 19)}));
         }},
        {"picture",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2, 2);
             p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(9.5, 11.5), QPointF(13, 15), QPointF(15, 13),
                                       QPointF(20, 18)}));
             p.drawEllipse(QPointF(15.5, 9), 1.3, 1.3);
         }},
        {"shuffle",
         [](QPainter& p) {
             // Two arrows chasing each other round a circle: make anew.
             p.drawArc(QRectF(4.5, 4.5, 15, 15), 30 * 16, 140 * 16);
             // With the arc above, the two 140° arcs run from 30° to 170° and from 210° to 350°,
             // leaving 40° gaps at right and left.
             p.drawArc(QRectF(4.5, 4.5, 15, 15), 210 * 16, 140 * 16);
             // The arrowhead's corner (18.6, 8.3) is the first arc's 30° end, about (18.5, 8.25)
             // on the circle of radius 7.5 around (12, 12). The next line mirrors it at the second
             // arc's 210° end.
             p.drawPolyline(QPolygonF({QPointF(15.5, 3.5), QPointF(18.6, 8.3), QPointF(13.4, 9.2)}));
             p.drawPolyline(QPolygonF({QPointF(8.5, 20.5), QPointF(5.4, 15.7), QPointF(10.6, 14.8)}));
         }},
        {"plus",
         [](QPainter& p) {
             p.drawLine(QPointF(12, 5), QPointF(12, 19));
             p.drawLine(QPointF(5, 12), QPointF(19, 12));
         }},
        {"minus", [](QPainter& p) { p.drawLine(QPointF(5, 12), QPointF(19, 12)); }},
        {"check", [](QPainter& p) { p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)})); }},
        {"trash",
         [](QPainter& p) {
             p.drawLine(QPointF(4, 7), QPointF(20, 7));
             p.drawPolyline(QPolygonF({QPointF(9, 7), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(15, 7)}));
             p.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(7, 20), QPointF(17, 20), QPointF(18, 7)}));
         }},
        {"edit",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(5, 19), QPointF(6, 15), QPointF(16, 5), QPointF(19, 8), QPointF(9, 18)}));
         }},
        {"save",
         [](QPainter& p) {
             p.drawLine(QPointF(12, 4), QPointF(12, 15));
             p.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
             p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
         }},
        {"print",
         [](QPainter& p) {
             p.drawRect(QRectF(7, 4, 10, 5));
             p.drawRoundedRect(QRectF(4, 9, 16, 8), 1.5, 1.5);
             p.drawRect(QRectF(7, 14, 10, 6));
         }},
        {"mail",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(3.5, 6, 17, 12), 1.5, 1.5);
             p.drawPolyline(QPolygonF({QPointF(4, 7), QPointF(12, 13), QPointF(20, 7)}));
         }},
        {"folder",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(3.5, 6), QPointF(9, 6), QPointF(11, 8.5), QPointF(20.5, 8.5),
                                      QPointF(20.5, 19), QPointF(3.5, 19)}));
         }},
        {"bulb",
         [](QPainter& p) {
             // The arc runs from -40° to 220°, leaving a 100° opening at the bottom. The neck
             // lines at x 9.5 and 14.5 hang down to y 17 from there.
             p.drawArc(QRectF(6, 3, 12, 12), -40 * 16, 260 * 16);
             p.drawLine(QPointF(9.5, 14), QPointF(9.5, 17));
             p.drawLine(QPointF(14.5, 14), QPointF(14.5, 17));
             p.drawLine(QPointF(9.5, 17), QPointF(14.5, 17));
             p.drawLine(QPointF(10.5, 20), QPointF(13.5, 20));
         }},
        // The screen saver's mark: a crescent moon over a picture's hills.
        {"moon",
         [](QPainter& p) {
             QPainterPath crescent;
             crescent.addEllipse(QPointF(11, 9), 6.5, 6.5);
             QPainterPath bite;
             bite.addEllipse(QPointF(14.5, 6.5), 5.5, 5.5);
             // subtracted keeps the part of the first disc outside the second. Only that
             // crescent's outline is stroked, because drawIcon sets no brush.
             p.drawPath(crescent.subtracted(bite));
             p.drawPolyline(QPolygonF({QPointF(3, 21.5), QPointF(9, 18), QPointF(13, 20.5), QPointF(16, 18.5),
                                       QPointF(21, 21.5)}));
         }},
        // The product's mark: a picture with a sun over hills.
        {"logo",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
             p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(9, 12), QPointF(12.5, 15.5), QPointF(15, 13),
                                       QPointF(20, 18)}));
             p.drawEllipse(QPointF(15.5, 8.5), 1.8, 1.8);
         }},
    };
    return table;
}

}  // namespace

// True only for an exact key in the table; QString comparison is case-sensitive.
bool knownIcon(const QString& name) { return icons().count(name) != 0; }

// The names come out in the map's ascending QString order, not the order the table is written in.
QStringList iconNames()
{
    QStringList names;
    for (const auto& entry : icons())
        names << entry.first;
    return names;
}

// An unknown name or an empty box returns without drawing. Otherwise the save and restore leave
// the caller's pen, brush, transform and render hints as they were.
void drawIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& colour)
{
    const auto found = icons().find(name);
    if (found == icons().end() || box.isEmpty())
        return;
    // The shorter side sets the scale so the square grid fits, and the translation centres it in
    // the box. For example, a 48×32 box at the origin gives a scale of 32/24 ≈ 1.33 and a
    // translation of (24 - 16, 16 - 16) = (8, 0), so the icon fills x 8..40 and y 0..32.
    const double scale = std::min(box.width(), box.height()) / 24.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(box.center().x() - 12 * scale, box.center().y() - 12 * scale);
    p.scale(scale, scale);
    // Strokes stay near two pixels wide whatever the icon's size.
    QPen pen(colour);
    // The width is in grid units, so on screen it is multiplied by scale. Between scales 0.83 and
    // 1.67 this gives 2 px. At scale 0.5 it clamps to 2.4 units, which is 1.2 px. At scale 4 it
    // clamps to 1.2 units, which is 4.8 px.
    pen.setWidthF(std::clamp(2.0 / scale, 1.2, 2.4));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Every closed shape, such as play, star and the circles, is drawn as an outline only, because
    // of this setting.
    p.setBrush(Qt::NoBrush);
    // A draw's own save and restore, as in chevron, nests inside the one above, so its transform
    // ends before the restore below.
    found->second(p);
    p.restore();
}

}  // namespace datagen::theme
