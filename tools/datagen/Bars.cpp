// The screens' bar pictures, drawn from their descriptions at the sizes the layouts give them.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegularExpression>

#include <cstdio>
#include <map>

#include "BarPictures.h"

namespace datagen {

namespace {

const QColor kKey(255, 0, 255);  // the key colour: never drawn by a bar
const QColor kDefaultColour(58, 110, 165);

QColor lighter(const QColor& c, int percent) { return c.lighter(100 + percent); }
QColor darker(const QColor& c, int percent) { return c.darker(100 + percent); }

// A colour near the key would be taken for it on screen.
QColor awayFromKey(QColor c)
{
    if (c.red() > 240 && c.green() < 15 && c.blue() > 240)
        c.setGreen(40);
    return c;
}

QImage blank(const QSize& size, const QColor& fill)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// The shape of a bar, drawn without smoothing so that its edge never mixes with the key.
QPainterPath shapeOf(const BarDescription& bar)
{
    const int w = bar.size.width();
    const int h = bar.size.height();
    QPainterPath path;
    if (bar.look == "button") {
        const int radius = std::max(1, std::min({h / 3, w / 3, 10}));
        path.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    } else if (bar.look.startsWith("arrow")) {
        QPolygonF triangle;
        if (bar.look == "arrowup")
            triangle << QPointF(w / 2.0, 0) << QPointF(w, h) << QPointF(0, h);
        else if (bar.look == "arrowdown")
            triangle << QPointF(0, 0) << QPointF(w, 0) << QPointF(w / 2.0, h);
        else if (bar.look == "arrowleft")
            triangle << QPointF(0, h / 2.0) << QPointF(w, 0) << QPointF(w, h);
        else
            triangle << QPointF(0, 0) << QPointF(w, h / 2.0) << QPointF(0, h);
        path.addPolygon(triangle);
        path.closeSubpath();
    } else {
        path.addRect(QRectF(0, 0, w, h));
    }
    return path;
}

void drawLabel(QPainter& p, const QRect& area, const QString& label, const QColor& face, int pixelSize,
               Qt::Alignment align)
{
    if (label.isEmpty())
        return;
    QFont font("Liberation Sans");
    font.setPixelSize(std::max(6, pixelSize));
    font.setBold(true);
    p.setFont(font);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(face.lightness() > 140 ? QColor(20, 20, 30) : QColor(250, 250, 245));
    p.drawText(area, int(align) | Qt::TextSingleLine, label);
}

enum class State { Up, Over, Down };

// One visible picture, as seen. The face is lit from above: lighter at the top, darker at the
// bottom, so a picture stored the wrong way up would show at once.
QImage drawFace(const BarDescription& bar, State state)
{
    const QSize size = bar.size;
    const QColor base = bar.colour.isValid() ? bar.colour : kDefaultColour;
    QColor face = state == State::Over ? lighter(base, 25) : state == State::Down ? darker(base, 25) : base;
    face = awayFromKey(face);
    const QPainterPath shape = shapeOf(bar);
    QImage image = blank(size, kKey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipPath(shape);

    const int h = size.height();
    const int w = size.width();
    if (bar.look == "text") {
        const QColor field = state == State::Down ? QColor(255, 252, 220) : QColor(248, 248, 244);
        p.fillRect(QRect(0, 0, w, h), field);
        p.setPen(state == State::Over ? lighter(base, 40) : base);
        p.drawRect(QRect(0, 0, w - 1, h - 1));
        p.setPen(darker(field, 15));
        p.drawLine(1, 1, w - 2, 1);  // an inner shadow along the top
        return image;
    }

    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0, awayFromKey(lighter(face, 45)));
    gradient.setColorAt(0.5, face);
    gradient.setColorAt(1, awayFromKey(darker(face, 35)));
    p.fillPath(shape, gradient);
    if (bar.look == "art" || bar.look == "panel") {
        p.setPen(darker(face, 30));
        p.drawRect(QRect(0, 0, w - 1, h - 1));
        drawLabel(p, QRect(8, 0, w - 16, h), bar.label, face, std::min(h * 2 / 3, 28), Qt::AlignLeft | Qt::AlignVCenter);
        return image;
    }
    if (bar.look == "button") {
        p.setPen(darker(face, 60));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        const int shift = state == State::Down ? 1 : 0;
        drawLabel(p, QRect(shift, shift, w, h), bar.label, face, std::min(h / 2, 18), Qt::AlignCenter);
    }
    return image;  // arrows are their shape alone
}

QImage drawMask(const BarDescription& bar)
{
    QImage mask = blank(bar.size, Qt::black);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(shapeOf(bar), Qt::white);
    return mask;
}

bool knownLook(const QString& look)
{
    static const QStringList kLooks = {"button", "art", "text", "panel", "arrowup", "arrowdown", "arrowleft",
                                       "arrowright"};
    return kLooks.contains(look);
}

QString lookForKind(int kind) { return kind == 2 ? "art" : kind == 3 ? "text" : "button"; }

bool save(const QImage& image, const QString& path)
{
    // 24 bits, uncompressed, bottom row first: what every reader takes.
    if (image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

struct Described {
    QString look;
    QColor colour;
    QString label;
    QSize size;
    bool used = false;
};

bool readDescriptions(const QString& file, std::map<QString, Described>& out, QString& error)
{
    QFile f(file);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = "cannot read " + file;
        return false;
    }
    int lineNumber = 0;
    while (!f.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = line.split('~');
        const QString where = file + ":" + QString::number(lineNumber);
        if (fields.size() < 2 || fields.size() > 5 || fields[0].isEmpty()) {
            error = where + ": expected name~look~colour~label~size";
            return false;
        }
        Described d;
        d.look = fields[1];
        if (!knownLook(d.look)) {
            error = where + ": unknown look " + d.look;
            return false;
        }
        if (fields.size() > 2 && !fields[2].isEmpty()) {
            d.colour = QColor::fromString(fields[2]);
            if (!d.colour.isValid()) {
                error = where + ": bad colour " + fields[2];
                return false;
            }
        }
        if (fields.size() > 3)
            d.label = fields[3];
        if (fields.size() > 4 && !fields[4].isEmpty()) {
            const auto m = QRegularExpression("^(\\d{1,4})x(\\d{1,4})$").match(fields[4]);
            if (!m.hasMatch() || m.captured(1).toInt() == 0 || m.captured(2).toInt() == 0) {
                error = where + ": bad size " + fields[4];
                return false;
            }
            d.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        }
        if (out.count(fields[0])) {
            error = where + ": " + fields[0] + " described twice";
            return false;
        }
        out[fields[0]] = d;
    }
    return true;
}

// The BUTTON, ART and TEXT records of a layout file: keyword~left~top~right~bottom~name.
bool readLayoutBars(const QString& file, std::vector<BarDescription>& bars, QString& error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = "cannot read " + file;
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList words = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (word.startsWith('#'))
            continue;
        const QStringList fields = word.split('~');
        const QString keyword = fields[0];
        const int kind = keyword == "BUTTON" ? 1 : keyword == "ART" ? 2 : keyword == "TEXT" ? 3 : 0;
        if (kind == 0 || fields.size() < 6)
            continue;
        const QString name = fields.mid(5).join('~');
        if (name.isEmpty())
            continue;
        const QSize size(fields[3].toInt() - fields[1].toInt(), fields[4].toInt() - fields[2].toInt());
        if (size.width() <= 0 || size.height() <= 0) {
            error = file + ": " + name + " has an empty rectangle";
            return false;
        }
        bars.push_back(BarDescription{name, kind, size, {}, {}, {}});
    }
    return true;
}

}  // namespace

BarFace drawBar(const BarDescription& bar)
{
    BarFace face;
    face.up = drawFace(bar, State::Up);
    if (bar.kind == 1 || bar.kind == 3) {
        face.over = drawFace(bar, State::Over);
        face.down = drawFace(bar, State::Down);
        face.mask = drawMask(bar);
    }
    return face;
}

bool collectBars(const QString& layoutFolder, const QString& descriptionFile, std::vector<BarDescription>& bars,
                 QString& error)
{
    std::map<QString, Described> described;
    if (!readDescriptions(descriptionFile, described, error))
        return false;

    std::vector<BarDescription> placed;
    const QStringList layouts = QDir(layoutFolder).entryList({"*Mode.txt"}, QDir::Files, QDir::Name);
    for (const QString& layout : layouts) {
        if (!readLayoutBars(layoutFolder + "/" + layout, placed, error))
            return false;
    }

    std::map<QString, size_t> byName;
    for (BarDescription& bar : placed) {
        const auto seen = byName.find(bar.name);
        if (seen != byName.end()) {
            const BarDescription& first = bars[seen->second];
            if (first.size != bar.size) {
                error = bar.name + " is placed at two sizes";
                return false;
            }
            continue;  // the same bar in another layout
        }
        const auto d = described.find(bar.name);
        if (d != described.end()) {
            if (d->second.size.isValid() && d->second.size != bar.size) {
                error = bar.name + ": the description's size differs from the layout's";
                return false;
            }
            bar.look = d->second.look;
            bar.colour = d->second.colour;
            bar.label = d->second.label;
            d->second.used = true;
        } else {
            bar.look = lookForKind(bar.kind);
            bar.label = bar.kind == 1 ? bar.name : QString();
        }
        byName[bar.name] = bars.size();
        bars.push_back(bar);
    }
    // Bars that no layout places: panels whose rectangle the program sets.
    for (const auto& [name, d] : described) {
        if (d.used)
            continue;
        if (!d.size.isValid()) {
            error = name + " is in no layout and has no size";
            return false;
        }
        bars.push_back(BarDescription{name, d.look == "text" ? 3 : d.look == "art" ? 2 : 1, d.size, d.look, d.colour,
                                      d.label});
    }
    return true;
}

bool writeBarPictures(const QString& systemFolder, const BarDescription& bar)
{
    const BarFace face = drawBar(bar);
    const QString base = systemFolder + "/" + bar.name;
    // Visible pictures are stored upside down: the bar shows its files mirrored top to bottom.
    bool ok = save(face.up.mirrored(false, true), base + "_up.dat");
    if (!face.mask.isNull()) {
        ok = save(face.over.mirrored(false, true), base + "_over.dat") && ok;
        ok = save(face.down.mirrored(false, true), base + "_down.dat") && ok;
        ok = save(face.mask, base + "_mask.dat") && ok;  // upright
    }
    return ok;
}

bool makeBarPictures(const QString& systemFolder, const QString& layoutFolder, const QString& descriptionFile)
{
    std::vector<BarDescription> bars;
    QString error;
    if (!collectBars(layoutFolder, descriptionFile, bars, error)) {
        std::fprintf(stderr, "bar pictures: %s\n", qPrintable(error));
        return false;
    }
    bool ok = true;
    for (const BarDescription& bar : bars)
        ok = writeBarPictures(systemFolder, bar) && ok;
    return ok;
}

}  // namespace datagen
