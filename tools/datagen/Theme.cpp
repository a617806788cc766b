// The theme: how every look of bar is drawn, from the palette of shell/Look.h.

#include "Theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>

#include "shell/Look.h"

namespace datagen::theme {

namespace {

// Built once; parseColour lowercases its text before looking it up here, so names match in any
// case.
const std::map<QString, uint32_t>& paletteNames()
{
    static const std::map<QString, uint32_t> names = {
        {"ground", look::kGround},   {"panel", look::kPanel},     {"raised", look::kRaised},
        {"separator", look::kSeparator}, {"accent", look::kAccent}, {"danger", look::kDanger},
        {"field", look::kField},     {"text", look::kText},       {"textdim", look::kTextDim},
        {"rank0", look::kRankColours[0]}, {"rank1", look::kRankColours[1]}, {"rank2", look::kRankColours[2]},
        {"rank3", look::kRankColours[3]}, {"rank4", look::kRankColours[4]}, {"rank5", look::kRankColours[5]},
        {"rank6", look::kRankColours[6]},
    };
    return names;
}

// The looks knownLook accepts. Every other function tells looks apart by string comparison, so a
// look added only here falls to the defaults: a plain rectangle in the panel fill, kind 2.
const QStringList& looks()
{
    static const QStringList names = {"button", "menu", "accent", "toggle", "tool", "close", "text", "arrowup",
                                      "arrowdown", "arrowleft", "arrowright", "art", "panel", "titlebar",
                                      "heading", "separator"};
    return names;
}

// Any name beginning with "arrow" counts, not just the four arrows listed in looks.
bool isButtonLike(const QString& lookName)
{
    return lookName == "button" || lookName == "menu" || lookName == "accent" || lookName == "toggle" ||
           lookName.startsWith("arrow");
}

bool isTool(const QString& lookName) { return lookName == "tool" || lookName == "close"; }

// An explicit bar colour wins over every look's default, the accent's included.
QColor baseFill(const Bar& bar)
{
    if (bar.colour.isValid())
        return bar.colour;
    if (bar.look == "accent")
        return look::qColour(look::kAccentFill);
    if (isButtonLike(bar.look))
        return look::qColour(look::kRaised);
    if (bar.look == "text")
        return look::qColour(look::kField);
    return look::qColour(look::kPanel);
}

// The shape a bar is drawn in and hit on.
QPainterPath shapeOf(const Bar& bar)
{
    // Rectangle at the origin; radii are capped at half the shorter side, so a 16 pixel high bar
    // never gets a corner radius above 8 and becomes a pill at worst.
    const QRectF r(0, 0, bar.size.width(), bar.size.height());
    const double shortSide = std::min(r.width(), r.height());
    QPainterPath path;
    auto rounded = [&](double radius) {
        radius = std::min(radius, shortSide / 2);
        path.addRoundedRect(r, radius, radius);
    };
    if (isButtonLike(bar.look) || isTool(bar.look))
        rounded(look::kButtonRadius);
    else if (bar.look == "panel")
        rounded(look::kPanelRadius);
    else if (bar.look == "text")
        rounded(look::kFieldRadius);
    else if (bar.look == "separator") {
        // A 1 pixel line along the longer direction, floored onto a whole pixel row or column: a
        // 100 x 5 bar gets row 2; a square bar gets the horizontal line.
        if (r.width() >= r.height())
            path.addRect(QRectF(0, std::floor(r.height() / 2), r.width(), 1));
        else
            path.addRect(QRectF(std::floor(r.width() / 2), 0, 1, r.height()));
    } else
        path.addRect(r);
    return path;
}

// Both fits and drawLabel build their fonts here, so measuring and drawing use the same font.
QFont fontOf(int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(look::kTypeface));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// How a label sits in its bar: sizes, weights and where it starts.
struct LabelPlan {
    // textPixels and secondPixels are the first and second line sizes that fits shrinks; iconSide
    // 0 means no icon; leftAligned false means the label is centred.
    int textPixels = look::kTextLabel;
    int secondPixels = look::kTextSmall;
    bool bold = true;
    bool leftAligned = false;
    double leftMargin = 0;
    double iconSide = 0;
};

// Looks not named in the branches, and labels without a second line, stay centred in bold. The
// icon size is h minus two grids, or minus a grid and a half when the icon stands alone, clamped
// to 12..24 either way.
LabelPlan planFor(const Bar& bar, const Label& label)
{
    LabelPlan plan;
    const int h = bar.size.height();
    if (bar.look == "titlebar") {
        plan.textPixels = look::kTextTitle;
        plan.leftAligned = true;
        plan.leftMargin = look::kGrid * 2;
    } else if (bar.look == "heading") {
        plan.textPixels = look::kTextTitle;
        plan.secondPixels = look::kTextHeading;
        plan.leftAligned = true;
    } else if (bar.look == "panel" || bar.look == "art") {
        plan.textPixels = bar.look == "art" ? look::kTextLabel : look::kTextHeading;
        plan.leftAligned = true;
        plan.leftMargin = look::kGrid * 2;
    } else if (bar.look == "text") {
        plan.bold = false;
        plan.leftAligned = true;
        plan.leftMargin = look::kGrid;
    } else if (!label.second.isEmpty() || bar.look == "menu") {
        plan.leftAligned = true;
        plan.leftMargin = look::kGrid * 1.5;
    }
    if (!label.icon.isEmpty())
        plan.iconSide = std::clamp(h - 2.0 * look::kGrid, 12.0, 24.0);
    if (!label.icon.isEmpty() && label.text.isEmpty())
        plan.iconSide = std::clamp(h - 1.5 * look::kGrid, 12.0, 24.0);
    return plan;
}

// The box of the first line (and the second under it), after the icon.
QRectF textArea(const Bar& bar, const LabelPlan& plan)
{
    // Left-aligned labels start past the icon and a gap; centred ones count the icon in their
    // width instead, in fits and drawLabel, and keep 6 pixels from each side. A panel gets a
    // heading band 1.5 grids down, 1.4 × textPixels high, fixed from the size the plan enters
    // with.
    const double w = bar.size.width();
    const double h = bar.size.height();
    double left = plan.leftMargin;
    if (plan.iconSide > 0 && plan.leftAligned)
        left += plan.iconSide + look::kGrid * 1.25;
    const double right = plan.leftAligned ? w - std::max(plan.leftMargin, double(look::kGrid)) : w - 6;
    if (bar.look == "panel")
        return QRectF(left, look::kGrid * 1.5, right - left, plan.textPixels * 1.4);
    return QRectF(plan.leftAligned ? left : 6, 0, right - (plan.leftAligned ? left : 6), h);
}

// Shrinks both sizes one pixel a round, never below kTextMin, until the label fits, leaving the
// chosen sizes in plan, or stopping at the minimum with false. A single line always passes the
// height test, so it is limited only by width.
bool fits(const Bar& bar, const Label& label, LabelPlan& plan)
{
    const QRectF area = textArea(bar, plan);
    for (;;) {
        const QFontMetricsF first(fontOf(plan.textPixels, plan.bold));
        const QFontMetricsF second(fontOf(plan.secondPixels, false));
        double width = first.horizontalAdvance(label.text);
        if (!plan.leftAligned && plan.iconSide > 0 && !label.text.isEmpty())
            width += plan.iconSide + look::kGrid;
        width = std::max(width, label.second.isEmpty() ? 0.0 : second.horizontalAdvance(label.second));
        const double height = first.height() + (label.second.isEmpty() ? 0 : second.height() + 2);
        if (width <= area.width() && height <= std::max(area.height(), first.height()))
            return true;
        if (plan.textPixels <= look::kTextMin && plan.secondPixels <= look::kTextMin)
            return false;
        plan.textPixels = std::max(look::kTextMin, plan.textPixels - 1);
        plan.secondPixels = std::max(look::kTextMin, plan.secondPixels - 1);
    }
}

// Fill and text colours of the tool looks follow their state only through the fill.
QColor stateFill(const Bar& bar, State state)
{
    // The order of tests matters: text fields first, then tools, then non-buttons, and only then
    // the button states, so a toggle's hover goes through the general lighter fill.
    const QColor base = baseFill(bar);
    if (bar.look == "text")
        return base;  // a field keeps its colour; its ring shows hover and focus
    if (isTool(bar.look)) {
        if (state == State::Up)
            return base;
        if (bar.look == "close")
            return state == State::Over ? look::qColour(look::kDanger) : look::qColour(look::kDanger).darker(125);
        return state == State::Over ? look::qColour(look::kRaised).lighter(115) : look::qColour(look::kRaised).darker(120);
    }
    if (!isButtonLike(bar.look))
        return base;
    // A switch shows its pressed picture while it is on: filled with the accent, as the
    // current choice is everywhere.
    if (bar.look == "toggle" && state == State::Down) {
        // Half way from the raised fill to the accent: on at a glance, calm in a row of them.
        const QColor raised = look::qColour(look::kRaised);
        const QColor accent = look::qColour(look::kAccentFill);
        // For example, a raised fill of (40, 40, 40) and an accent of (0, 120, 240) give (20, 80,
        // 140).
        return QColor((raised.red() + accent.red()) / 2, (raised.green() + accent.green()) / 2,
                      (raised.blue() + accent.blue()) / 2);
    }
    if (state == State::Over)
        return base.lighter(bar.look == "accent" ? 112 : 122);
    if (state == State::Down)
        return base.darker(bar.look == "accent" ? 120 : 115);
    return base;
}

// An arrow without a label of its own shows its chevron.
Label labelOf(const Bar& bar)
{
    // "arrowup" with an empty label becomes "@chevronup": icon chevronup, no text.
    if (bar.label.isEmpty() && bar.look.startsWith("arrow"))
        return parseLabel("@chevron" + bar.look.mid(5));
    return parseLabel(bar.label);
}

void drawLabel(QPainter& p, const Bar& bar, State state)
{
    const Label label = labelOf(bar);
    if (label.icon.isEmpty() && label.text.isEmpty())
        return;
    LabelPlan plan = planFor(bar, label);
    fits(bar, label, plan);  // checked before drawing: this only picks the size
    const QColor ink = labelColourOn(bar, state);
    // dim colours only the second line; a text field uses its ink for both.
    const QColor dim = bar.look == "text" ? ink : (isButtonLike(bar.look) && bar.look != "accent")
                                                      ? look::qColour(look::kTextDim).lighter(state == State::Over ? 115 : 100)
                                                      : look::qColour(look::kTextDim);
    // Pressed buttons and tools move their label down a pixel; a toggle does not, matching
    // drawBody, which does not sink it.
    const double shift =
        state == State::Down && bar.look != "toggle" && (isButtonLike(bar.look) || isTool(bar.look)) ? 1 : 0;
    const QRectF area = textArea(bar, plan).translated(0, shift);
    const QFont first = fontOf(plan.textPixels, plan.bold);
    const QFont second = fontOf(plan.secondPixels, false);
    const QFontMetricsF m1(first);
    const QFontMetricsF m2(second);
    const double h = bar.size.height();
    p.setRenderHint(QPainter::TextAntialiasing, true);

    if (label.text.isEmpty()) {  // an icon alone, centred
        const double side = plan.iconSide;
        drawIcon(p, label.icon, QRectF((bar.size.width() - side) / 2, (h - side) / 2 + shift, side, side), ink);
        return;
    }
    const bool panelHeading = bar.look == "panel";
    const double blockHeight = m1.height() + (label.second.isEmpty() ? 0 : m2.height() + 2);
    // Panels hang the block from their heading band; other looks centre the one or two lines
    // vertically.
    const double top = panelHeading ? area.top() : (h - blockHeight) / 2 + shift;
    double textLeft = area.left();
    if (!plan.leftAligned) {
        const double width = m1.horizontalAdvance(label.text) + (plan.iconSide > 0 ? plan.iconSide + look::kGrid : 0);
        // A centred label's width includes the icon and gap, rounded to a whole pixel so the text
        // starts on one.
        textLeft = std::round((bar.size.width() - width) / 2);
    }
    if (plan.iconSide > 0) {
        // For left-aligned labels the icon sits at the margin; textArea already put the text past
        // it.
        const double iconLeft = plan.leftAligned ? plan.leftMargin : textLeft;
        const double iconTop = panelHeading ? top + (m1.height() - plan.iconSide) / 2 : (h - plan.iconSide) / 2 + shift;
        drawIcon(p, label.icon, QRectF(iconLeft, iconTop, plan.iconSide, plan.iconSide),
                 bar.look == "titlebar" ? look::qColour(look::kAccent) : ink);
        if (!plan.leftAligned)
            textLeft += plan.iconSide + look::kGrid;
    }
    p.setFont(first);
    p.setPen(panelHeading ? look::qColour(look::kTextDim) : ink);
    // Baselines are rounded to whole pixels.
    p.drawText(QPointF(textLeft, std::round(top + m1.ascent())), label.text);
    if (!label.second.isEmpty()) {
        p.setFont(second);
        p.setPen(dim);
        p.drawText(QPointF(textLeft, std::round(top + m1.height() + 2 + m2.ascent())), label.second);
    }
}

void drawBody(QPainter& p, const Bar& bar, State state)
{
    const QPainterPath shape = shapeOf(bar);
    const QColor fill = fillOf(bar, state);
    const double w = bar.size.width();
    const double h = bar.size.height();
    // No antialiasing, so every body pixel is opaque or untouched, which hardEdged relies on.
    p.setRenderHint(QPainter::Antialiasing, false);

    if (isButtonLike(bar.look)) {
        // A lighter top edge lifts the button off its panel; pressed, a darker one sinks it.
        const bool sunk = state == State::Down && bar.look != "toggle";
        const QColor edge = sunk ? fill.darker(130) : fill.lighter(bar.look == "accent" || bar.look == "toggle" ? 125 : 135);
        // The whole shape takes the edge colour, then the fill shifted down a pixel and clipped
        // covers all but the top row: a light top row lifts the button, a dark one sinks it.
        p.fillPath(shape, edge);
        p.save();
        p.setClipPath(shape);
        p.fillPath(shape.translated(0, 1), fill);
        p.restore();
    } else if (isTool(bar.look)) {
        // Flat on its panel; hover and press show the button's shape.
        p.fillRect(QRectF(0, 0, w, h), baseFill(bar));
        if (state != State::Up)
            p.fillPath(shape, fill);
    } else if (bar.look == "text") {
        const QColor ring = state == State::Down ? look::qColour(look::kAccent)
                            : state == State::Over ? look::qColour(look::kTextDim)
                                                   : look::qColour(look::kSeparator).lighter(150);
        p.fillPath(shape, ring);
        // The ring is the shape's outer band: 1 pixel wide, 2 when Down, inside a rounded
        // rectangle with a radius one pixel smaller.
        const double inset = state == State::Down ? 2 : 1;
        QPainterPath inner;
        inner.addRoundedRect(QRectF(inset, inset, w - 2 * inset, h - 2 * inset), look::kFieldRadius - 1,
                             look::kFieldRadius - 1);
        p.fillPath(inner, fill);
    } else if (bar.look == "panel") {
        p.fillPath(shape, look::qColour(look::kSeparator));
        QPainterPath inner;
        inner.addRoundedRect(QRectF(1, 1, w - 2, h - 2), look::kPanelRadius - 1, look::kPanelRadius - 1);
        p.fillPath(inner, fill);
    } else if (bar.look == "titlebar") {
        p.fillRect(QRectF(0, 0, w, h), fill);
        p.fillRect(QRectF(0, h - 1, w, 1), look::qColour(look::kSeparator));
    } else if (bar.look == "separator") {
        // A separator ignores the state fill and uses its own colour or the separator colour.
        p.fillPath(shape, bar.colour.isValid() ? bar.colour : look::qColour(look::kSeparator));
    } else {
        p.fillPath(shape, fill);
    }
}

// Hard edges: every pixel is either the bar's (opaque) or not drawn at all (transparent), so
// the key colour and the mask follow the same outline.
QImage hardEdged(const QImage& drawn)
{
    // ARGB32 holds colours unpremultiplied, so forcing alpha to 255 keeps each pixel's colour;
    // pixels below alpha 128 become fully clear.
    QImage out = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = qAlpha(row[x]) >= 128 ? (row[x] | 0xFF000000u) : 0u;
    }
    return out;
}

// Linearises each 0..255 channel and weights green most, giving 0 for black and 1 for white.
double relativeLuminance(const QColor& c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

bool knownLook(const QString& lookName) { return looks().contains(lookName); }

// Kind 2 is art, 3 is text, any other kind a button. kindForLook maps back: 1, 2 and 3 round-trip,
// but a look such as panel gives 2, which maps back to art.
QString lookForKind(int kind) { return kind == 2 ? "art" : kind == 3 ? "text" : "button"; }

int kindForLook(const QString& lookName)
{
    if (lookName == "text")
        return 3;
    if (isButtonLike(lookName) || isTool(lookName))
        return 1;
    return 2;
}

// Empty text is accepted as no colour, left invalid so baseFill falls back to the look. Besides
// palette names, only the seven-character #RRGGBB form is tried; error is set only on failure.
bool parseColour(const QString& text, QColor& out, QString& error)
{
    out = QColor();
    if (text.isEmpty())
        return true;
    const auto named = paletteNames().find(text.toLower());
    if (named != paletteNames().end()) {
        out = look::qColour(named->second);
        return true;
    }
    if (text.startsWith('#') && text.size() == 7) {
        out = QColor::fromString(text);
        if (out.isValid())
            return true;
    }
    error = "bad colour " + text + " (a palette name or #RRGGBB)";
    return false;
}

// The syntax is "@icon rest": the first space ends the icon name, and the rest splits at its first
// '|'. "@play Start|now" gives icon play, text Start, second now; "@moon" gives only an icon;
// later '|' stay in the second line.
Label parseLabel(const QString& text)
{
    Label label;
    QString rest = text;
    if (rest.startsWith('@')) {
        const qsizetype space = rest.indexOf(' ');
        label.icon = rest.mid(1, space < 0 ? -1 : space - 1);
        rest = space < 0 ? QString() : rest.mid(space + 1);
    }
    const qsizetype bar = rest.indexOf('|');
    label.text = bar < 0 ? rest : rest.left(bar);
    label.second = bar < 0 ? QString() : rest.mid(bar + 1);
    return label;
}

// An icon alone, or an empty label, always passes; a label with text must fit at kTextMin.
bool checkLabel(const Bar& bar, QString& error)
{
    const Label label = labelOf(bar);
    if (!label.icon.isEmpty() && !knownIcon(label.icon)) {
        error = "unknown icon " + label.icon;
        return false;
    }
    if (label.text.isEmpty() && label.second.isEmpty())
        return true;
    LabelPlan plan = planFor(bar, label);
    if (!fits(bar, label, plan)) {
        error = "the label \"" + bar.label + "\" does not fit its bar even at " + QString::number(look::kTextMin) +
                " pixels";
        return false;
    }
    return true;
}

QColor fillOf(const Bar& bar, State state) { return stateFill(bar, state); }

// The accent, a hovered or pressed close, and a toggle that is on always use the text colour for
// the accent. Otherwise a colour is kept only at a contrast of 4.5 or more, trying the dim text
// for an off toggle, then the better of the two theme texts, else white or black, whichever stands
// out more.
QColor labelColourOn(const Bar& bar, State state)
{
    if (bar.look == "text")
        return look::qColour(look::kFieldText);
    const QColor fill = stateFill(bar, state);
    if (bar.look == "accent" || (bar.look == "close" && state != State::Up) ||
        (bar.look == "toggle" && state == State::Down))
        return look::qColour(look::kTextOnAccent);
    // A switch that is off says so with dimmer text.
    if (bar.look == "toggle" && state != State::Down && contrast(look::qColour(look::kTextDim), fill) >= 4.5)
        return look::qColour(look::kTextDim);
    // The theme's own text colours where they read well; on a middle tone of a layout's own
    // colour, white or black.
    const QColor light = look::qColour(look::kText);
    const QColor dark = look::qColour(look::kFieldText);
    const QColor best = contrast(light, fill) >= contrast(dark, fill) ? light : dark;
    if (contrast(best, fill) >= 4.5)
        return best;
    return contrast(Qt::white, fill) >= contrast(Qt::black, fill) ? QColor(Qt::white) : QColor(Qt::black);
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Symmetric in its arguments, from 1 for equal colours to (1 + 0.05) / (0 + 0.05) = 21 for
    // black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage drawFace(const Bar& bar, State state)
{
    QImage image(bar.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // Each painter lives in its own block so it is finished before hardEdged replaces the
        // image it painted on.
        QPainter p(&image);
        drawBody(p, bar, state);
    }
    // The outline is set here; the label is painted after, clipped to the shape over the opaque
    // fill, and the second pass makes any partly covered pixel opaque or clear.
    image = hardEdged(image);
    {
        // Text and icons are smoothed against the fill they lie on, inside the hard outline.
        QPainter p(&image);
        p.setClipPath(shapeOf(bar));
        if (bar.look != "separator")
            drawLabel(p, bar, state);
    }
    return hardEdged(image);
}

QImage drawMask(const Bar& bar)
{
    // The Up face decides the mask: white where it has pixels, black elsewhere, so the mask
    // follows the face's hard outline exactly.
    const QImage face = drawFace(bar, State::Up);
    QImage mask(bar.size, QImage::Format_RGB32);
    for (int y = 0; y < mask.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(face.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            out[x] = qAlpha(in[x]) ? 0xFFFFFFFFu : 0xFF000000u;
    }
    return mask;
}

}  // namespace datagen::theme
