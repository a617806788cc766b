#pragma once

#include <QString>

// Each part of the program data the build makes writes its files into the system folder.
namespace datagen {

bool makeSamplePictures(const QString& systemFolder);
bool makeSoundEffects(const QString& systemFolder);
bool makeRankBadges(const QString& systemFolder);

}  // namespace datagen
