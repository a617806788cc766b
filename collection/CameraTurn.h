#pragma once

#include <string>

class CAssetBase;

// The turn a camera asks for. Cameras and phones store the pixels as the sensor lay and name
// the turn that makes the picture upright in the EXIF "Orientation" entry. The collection
// keeps the file as it is and gives a new picture item that turn as its first edit, the edit
// the strips' turn buttons make, so every screen, export and show shows it upright and "Undo
// edits" gives the stored pixels back.
namespace cameraturn {

// The turn in the rotate edit's degrees (counter-clockwise as seen): 0, 90, 180 or 270. 0 for
// a file without EXIF data, for orientation 1, for the mirrored orientations (2, 4, 5, 7) and
// for values outside 1 to 8.
int degreesFor(const std::string& path);

// Adds the turn to a picture item without edits; other items and items that carry edits
// already (their own or the collection's) are left as they are.
void applyTo(CAssetBase& item);

}  // namespace cameraturn
