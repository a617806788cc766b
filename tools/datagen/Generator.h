#pragma once

#include <QString>

// Each part of the program data the build makes writes its files into the system folder.
namespace datagen {

bool makeSamplePictures(const QString& systemFolder);
bool makeSoundEffects(const QString& systemFolder);
bool makeRankBadges(const QString& systemFolder);
// The bar pictures of every bar the layouts in layoutFolder place or the description file names.
bool makeBarPictures(const QString& systemFolder, const QString& layoutFolder, const QString& descriptionFile);
// The frames the transition preview scripts show, in the "Filmstrip" folder.
bool makeFilmstripFrames(const QString& systemFolder);
bool makeFilmStrip(const QString& systemFolder);
// The cursor of the thumbnail strips.
bool makeStripCursor(const QString& systemFolder);
// The gallery's meshes, textures and walk map, in the "Model" folder.
bool makeGalleryModel(const QString& systemFolder);
// The main screen's collage frames "TOCGalleryFrames.bmp" and the window icon "quorvane.png".
bool makeCollageFrames(const QString& systemFolder);
// The picture the USE screen's content picker ripples in paint mode, "paint_image.dat".
bool makePaintPicture(const QString& systemFolder);
// The desktop's icons of the programs and show files ("icons/"), and "ScreenSaver.bmp".
bool makeProgramIcons(const QString& systemFolder);
// The print dialog's layout pictures, in the "Print" folder.
bool makeLayoutPictures(const QString& systemFolder);

}  // namespace datagen
