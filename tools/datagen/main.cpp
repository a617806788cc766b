// Lays out the program data the build makes: sample pictures, sound effects, rank badges, bar
// pictures, the frames of the transition previews and the film strip video items are drawn in.
// Hand-written text files come from data/ and are copied beside them by the build.

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

#include "Generator.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: quorvane-datagen <system folder> [<layout folder> <bar descriptions>]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    ok = datagen::makeSamplePictures(out) && ok;
    ok = datagen::makeSoundEffects(out) && ok;
    ok = datagen::makeRankBadges(out) && ok;
    ok = datagen::makeFilmStrip(out) && ok;
    ok = datagen::makeFilmstripFrames(out) && ok;
    ok = datagen::makeStripCursor(out) && ok;
    ok = datagen::makeGalleryModel(out) && ok;
    ok = datagen::makeCollageFrames(out) && ok;
    ok = datagen::makePaintPicture(out) && ok;
    ok = datagen::makeProgramIcons(out) && ok;
    ok = datagen::makeLayoutPictures(out) && ok;
    if (argc == 4)
        ok = datagen::makeBarPictures(out, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) && ok;
    return ok ? 0 : 1;
}
