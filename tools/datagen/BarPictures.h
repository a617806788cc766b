#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// The pictures of the screens' bars, made from descriptions.
//
// A bar's sizes come from the screens' layout files (each BUTTON, ART or TEXT record with a
// name); its look comes from the bar description file, one line per bar:
//
//     name~look~#RRGGBB~label~WIDTHxHEIGHT
//
// where the look is button, art, text, panel or arrowup/arrowdown/arrowleft/arrowright, the
// colour and label may be empty, and the size is given only for bars that no layout places.
// A layout bar without a description gets the look of its kind. Lines beginning with "#" are
// comments.
//
// Every picture is an uncompressed 24-bit bitmap at the bar's exact size: visible pictures are
// stored upside down (a bar shows its files mirrored), masks upright, and where a bar is not
// drawn its visible pictures hold exact magenta.
namespace datagen {

struct BarDescription {
    QString name;
    int kind = 1;  // as in layout files: 1 button, 2 art, 3 text
    QSize size;
    QString look;
    QColor colour;
    QString label;
};

// The pictures of one bar as the window shows them, upright; the mask is white where the bar
// hits. Hover, pressed and mask are made for buttons and text bars only.
struct BarFace {
    QImage up, over, down, mask;
};

BarFace drawBar(const BarDescription& bar);

// Reads the description file and every "*Mode.txt" layout of the folder. Fails (with the
// reason) on a malformed line, an unknown look, or a bar that would need two sizes.
bool collectBars(const QString& layoutFolder, const QString& descriptionFile, std::vector<BarDescription>& bars,
                 QString& error);

// Writes <name>_up.dat and, for buttons and text bars, _over.dat, _down.dat and _mask.dat.
bool writeBarPictures(const QString& systemFolder, const BarDescription& bar);

}  // namespace datagen
