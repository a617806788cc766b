#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

// The one visual theme of the bitmap-drawn screens: how each look of bar is drawn in each of
// its states, from the palette, typeface and measures of shell/Look.h. Every bar picture the
// generator writes comes from here, so a layout gets the look by naming a look, never by
// drawing or choosing colours of its own.
//
// Looks (the second field of a bar description):
//   button   a raised rounded button: lighter top edge, label centred
//   menu     the same with its icon and label at the left, for a column of actions
//   accent   the same in the accent colour, for the one main action of a group
//   toggle   a button that stays on or off: raised while off, filled with the accent while on
//            (a switched-on bar shows its pressed picture)
//   tool     a flat button on a panel (title-bar icons); its hover shows the button shape
//   close    a tool button whose hover warns in the danger colour (quit, close)
//   text     a light field the user types into; focused (pressed) it gets an accent ring
//   arrowup, arrowdown, arrowleft, arrowright   buttons with a chevron
//   art      a flat area of its colour, label left
//   panel    a rounded panel with a heading at its top left
//   titlebar the strip along a screen's top: label (and logo) left, separator below
//   heading  secondary text on its colour, left
//   separator a thin line across the middle of its rectangle; the rest is not drawn
//
// Labels: "[@icon ]text[|second line]". An icon alone draws only the icon; a second line is
// drawn dimmer under the first, both left of centre after the icon.
namespace datagen::theme {

enum class State { Up, Over, Down };

bool knownLook(const QString& look);
// The look a layout bar without a description gets: button, art or text.
QString lookForKind(int kind);
// Kinds a look's pictures are made for: 1 button (up, hover, pressed and mask), 2 art (up).
int kindForLook(const QString& look);

// Colours in descriptions: a palette name (ground, panel, raised, separator, accent, danger,
// field, text, textdim, rank0 .. rank6) or #RRGGBB. Empty stays invalid (the look's own).
bool parseColour(const QString& text, QColor& out, QString& error);

struct Label {
    QString icon;  // empty: none
    QString text;
    QString second;
};
Label parseLabel(const QString& label);
bool knownIcon(const QString& name);
QStringList iconNames();

// Draws a stroke icon into the box.
void drawIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& colour);

// A bar's whole description as the theme needs it.
struct Bar {
    QString look;
    QSize size;
    QColor colour;  // invalid: the look's own
    QString label;
};

// Checks that the label can be drawn inside the bar at a readable size (never below the
// smallest text size) and names only known icons; false with the reason.
bool checkLabel(const Bar& bar, QString& error);

// One picture of the bar as it is seen (upright), ARGB: transparent where the bar is not
// drawn. Edges are hard (alpha 0 or 255), so the key colour and the mask can follow them
// exactly; text and icons are smoothed against the bar's own fill.
QImage drawFace(const Bar& bar, State state);
// White where the bar is drawn (and hit), black elsewhere.
QImage drawMask(const Bar& bar);

// The colour a label is drawn in on a fill, and the fill of a look in a state; exposed so the
// contrast of every look can be checked.
QColor fillOf(const Bar& bar, State state);
QColor labelColourOn(const Bar& bar, State state);

// WCAG contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b);

}  // namespace datagen::theme
