// Lays out the program data the build makes: sample pictures, sound effects and rank badges.
// Hand-written text files come from data/ and are copied beside them by the build.

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

#include "Generator.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvane-datagen <system folder>\n");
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
    return ok ? 0 : 1;
}
