// The screens' bar pictures, drawn from their descriptions at the sizes the layouts give them.

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <map>

#include "BarPictures.h"
#include "Theme.h"

namespace datagen {

namespace {

// Any stored pixel equal to this colour is read as not drawn, so keyed() must keep drawn pixels
// off it.
const QRgb kKey = qRgb(255, 0, 255);  // the key colour: never drawn by a bar

// Only the look, size, colour and label reach the theme; the bar's name and kind do not change how
// it is drawn.
theme::Bar themeBar(const BarDescription& bar) { return theme::Bar{bar.look, bar.size, bar.colour, bar.label}; }

// A picture as the screens read it: the bar's own pixels, exact magenta where it is not drawn.
// A drawn pixel that happens to be magenta is moved off it, so it is not taken for the key.
QImage keyed(const QImage& face)
{
    // Each row of the face is read as 32-bit QRgb values, so the face must come in a 32-bit
    // format; its alpha alone decides drawn or not drawn.
    QImage out(face.size(), QImage::Format_RGB32);
    for (int y = 0; y < face.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(face.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < face.width(); ++x) {
            // A fully transparent pixel becomes the key, and any other pixel is made opaque with
            // its colour bits kept, e.g. 0x80102030 becomes 0xFF102030.
            QRgb p = qAlpha(in[x]) == 0 ? kKey : (in[x] | 0xFF000000u);
            // A drawn pure magenta is shifted to (255, 1, 255), which looks the same but no longer
            // matches the key.
            if (qAlpha(in[x]) != 0 && (p & 0xFFFFFF) == (kKey & 0xFFFFFF))
                p = qRgb(255, 1, 255);
            row[x] = p;
        }
    }
    return out;
}

bool save(const QImage& image, const QString& path)
{
    // 24 bits, uncompressed, bottom row first: what every reader takes.
    if (image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
        return true;
    // The failure is reported here and returned; callers go on writing the bar's other files.
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// One parsed description line; collectBars sets used when a layout places the bar, so bars left
// unused are the unplaced ones.
struct Described {
    QString look;
    QColor colour;
    QString label;
    QSize size;
    bool used = false;
};

// A missing file is not an error: the map stays empty and every layout bar takes its kind's look.
// Each line needs two to five fields, e.g. "Ok~button" gives no colour, no label and an invalid
// size.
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
        // Trimming removes spaces at the ends of the line, so a label ending in spaces loses them.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = line.split('~');
        const QString where = file + ":" + QString::number(lineNumber);
        // With '~' as the separator, six or more fields are rejected, so a label cannot contain
        // '~'.
        if (fields.size() < 2 || fields.size() > 5 || fields[0].isEmpty()) {
            error = where + ": expected name~look~colour~label~size";
            return false;
        }
        Described d;
        d.look = fields[1];
        if (!theme::knownLook(d.look)) {
            error = where + ": unknown look " + d.look;
            return false;
        }
        QString colourError;
        if (fields.size() > 2 && !theme::parseColour(fields[2], d.colour, colourError)) {
            error = where + ": " + colourError;
            return false;
        }
        if (fields.size() > 3)
            d.label = fields[3];
        if (fields.size() > 4 && !fields[4].isEmpty()) {
            const auto m = QRegularExpression("^(\\d{1,4})x(\\d{1,4})$").match(fields[4]);
            // Both sides must be 1 to 4 digits and nonzero: "0x20" and "12345x4" are both
            // rejected.
            if (!m.hasMatch() || m.captured(1).toInt() == 0 || m.captured(2).toInt() == 0) {
                error = where + ": bad size " + fields[4];
                return false;
            }
            d.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        }
        // The name is checked only after the line has parsed, so a bad look or size on a repeated
        // name is reported first.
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
    // The byte-order mark is dropped so the first record's keyword compares equal to "BUTTON",
    // "ART" or "TEXT".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Records are split on any whitespace, so a record cannot contain spaces; a word starting with
    // '#' is skipped alone, and the words after it on the same line are still read.
    const QStringList words = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (word.startsWith('#'))
            continue;
        const QStringList fields = word.split('~');
        const QString keyword = fields[0];
        const int kind = keyword == "BUTTON" ? 1 : keyword == "ART" ? 2 : keyword == "TEXT" ? 3 : 0;
        if (kind == 0 || fields.size() < 6)
            continue;
        // Everything from the sixth field on is the name, rejoined, so layout names may contain
        // '~'.
        const QString name = fields.mid(5).join('~');
        if (name.isEmpty())
            continue;
        // Width is right minus left, height bottom minus top: BUTTON~10~20~110~45~OK gives 100x25.
        // A non-numeric coordinate counts as 0.
        const QSize size(fields[3].toInt() - fields[1].toInt(), fields[4].toInt() - fields[2].toInt());
        if (size.width() <= 0 || size.height() <= 0) {
            error = file + ": " + name + " has an empty rectangle";
            return false;
        }
        // Look, colour and label stay empty here; collectBars fills them from the descriptions or
        // the kind.
        bars.push_back(BarDescription{name, kind, size, {}, {}, {}});
    }
    return true;
}

}  // namespace

BarFace drawBar(const BarDescription& bar)
{
    const theme::Bar look = themeBar(bar);
    BarFace face;
    face.up = keyed(theme::drawFace(look, theme::State::Up));
    // Art bars (kind 2) leave hover, pressed and mask null, and writeBarPictures uses the null
    // mask to skip those files.
    if (bar.kind == 1 || bar.kind == 3) {
        face.over = keyed(theme::drawFace(look, theme::State::Over));
        face.down = keyed(theme::drawFace(look, theme::State::Down));
        face.mask = theme::drawMask(look);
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
    // Layouts are read in name order, so the first placement of a repeated bar is the same on
    // every run.
    const QStringList layouts = QDir(layoutFolder).entryList({"*Mode.txt"}, QDir::Files, QDir::Name);
    for (const QString& layout : layouts) {
        if (!readLayoutBars(layoutFolder + "/" + layout, placed, error))
            return false;
    }

    // Maps a name to its index in bars, the output list, where the first placement of that name
    // was stored.
    std::map<QString, size_t> byName;
    for (BarDescription& bar : placed) {
        const auto seen = byName.find(bar.name);
        if (seen != byName.end()) {
            const BarDescription& first = bars[seen->second];
            // Only the sizes are compared; a later record of the same name and size is dropped
            // even if its kind differs, so the first layout's kind stands.
            if (first.size != bar.size) {
                error = bar.name + " is placed at two sizes";
                return false;
            }
            continue;  // the same bar in another layout
        }
        const auto d = described.find(bar.name);
        if (d != described.end()) {
            // A placed bar's description may leave out the size, but a size it does give must
            // match the layout's.
            if (d->second.size.isValid() && d->second.size != bar.size) {
                error = bar.name + ": the description's size differs from the layout's";
                return false;
            }
            bar.look = d->second.look;
            bar.colour = d->second.colour;
            bar.label = d->second.label;
            d->second.used = true;
        } else {
            bar.look = theme::lookForKind(bar.kind);
            // An undescribed button is labelled with its own name; art and text bars get no label,
            // and the colour stays an invalid QColor.
            bar.label = bar.kind == 1 ? bar.name : QString();
        }
        byName[bar.name] = bars.size();
        bars.push_back(bar);
    }
    // Bars that no layout places: panels whose rectangle the program sets.
    for (const auto& [name, d] : described) {
        if (d.used)
            continue;
        // A default QSize is invalid, so a description without a size cannot stand for a bar no
        // layout places.
        if (!d.size.isValid()) {
            error = name + " is in no layout and has no size";
            return false;
        }
        bars.push_back(BarDescription{name, theme::kindForLook(d.look), d.size, d.look, d.colour,
                                      d.label});
    }
    // A label that cannot be read at the bar's size is a fault of the description, found here
    // rather than on a screen.
    for (const BarDescription& bar : bars) {
        QString labelError;
        // Every bar is checked, placed or not, and collection stops at the first unreadable label.
        if (!theme::checkLabel(theme::Bar{bar.look, bar.size, bar.colour, bar.label}, labelError)) {
            error = bar.name + ": " + labelError;
            return false;
        }
    }
    return true;
}

bool writeBarPictures(const QString& systemFolder, const BarDescription& bar)
{
    const BarFace face = drawBar(bar);
    const QString base = systemFolder + "/" + bar.name;
    // Visible pictures are stored upside down: the bar shows its files mirrored top to bottom.
    bool ok = save(face.up.mirrored(false, true), base + "_up.dat");
    // A mask exists only for buttons and text bars, so art bars get just the _up file.
    if (!face.mask.isNull()) {
        // Each save is run before "&& ok" so that one failed file does not stop the others being
        // written.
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
    // Nothing is written unless every description and layout has been read and checked.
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
