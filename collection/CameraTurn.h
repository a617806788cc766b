#pragma once

#include <string>

class CAssetBase;

// The turn a camera asks for. Cameras and phones store the pixels as the sensor lay and name
// the turn that makes the picture upright in the EXIF "Orientation" entry. The collection
// keeps the file as it is and gives a new picture item that turn as its first edits (the
// mirror edit where the camera mirrored, then the rotate edit the strips' turn buttons make),
// so every screen, export and show shows it upright and "Undo edits" gives the stored pixels
// back. Only new items take it: an item the collection holds carries its own edits, which may
// be the user's undoing of the turn.
namespace cameraturn {

struct Turn {
    // A left-right mirror, made first.
    bool mirrored = false;
    // Then the rotate edit's degrees (counter-clockwise as seen): 0, 90, 180 or 270.
    int degrees = 0;

    bool none() const { return !mirrored && degrees == 0; }
    bool operator==(const Turn&) const = default;
};

// The turn the picture's file names: all eight orientations, the mirrored ones (2, 4, 5, 7) as
// a mirror and a turn. None for orientation 1 and every value outside 1 to 8, for a file
// without EXIF data, for an EXIF segment that runs past the end of the file or whose
// directories cannot be read, and for an orientation entry that is not one short.
Turn turnFor(const std::string& path);

// Gives a new picture item the turn its file names. Other items and items that carry edits
// already (their own or the collection's) are left as they are.
void applyTo(CAssetBase& item);

}  // namespace cameraturn
