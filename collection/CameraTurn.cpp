#include "collection/CameraTurn.h"

#include <memory>

#include "collection/CAssetBase.h"
#include "imaging/CExif.h"
#include "imaging/XForm.h"

namespace cameraturn {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

Turn forOrientation(int orientation)
{
    // The orientation says where the stored first row and first column lie in the upright
    // picture; the mirror (when there is one) comes first, so a turn button pressed later
    // turns the picture as seen.
    switch (orientation) {
    case 2: return {true, 0};     // mirrored
    case 3: return {false, 180};  // upside down
    case 4: return {true, 180};   // mirrored top to bottom
    case 5: return {true, 90};    // rows and columns swapped
    case 6: return {false, 270};  // the top row lies at the right: a quarter turn clockwise
    case 7: return {true, 270};   // swapped and turned half way
    case 8: return {false, 90};   // the top row lies at the left
    default: return {};
    }
}

}  // namespace

Turn turnFor(const std::string& path)
{
    // A segment that runs past the end of the file is damaged: nothing in it is trusted.
    CExif exif;
    if (!exif.LoadFile(path) || exif.GetRawHeaderSize() == 0 || !exif.Parse())
        return {};
    for (const TAGSTRUCT& entry : exif.Ifd0Tags()) {
        if (entry.tag != kOrientationTag)
            continue;
        // One short, held in the entry itself: its item in the low bits. A first entry of
        // another shape is garbled, and the picture stays as it is stored.
        if (entry.type != kTypeShort || entry.count != 1)
            return {};
        return forOrientation(int(entry.value & 0xFFFF));
    }
    return {};
}

void applyTo(CAssetBase& item)
{
    if (item.GetType() != CAssetBase::kTypeImage || !item.edits.empty())
        return;
    const Turn turn = turnFor(item.path);
    if (turn.mirrored)
        item.AddEdit(std::make_unique<CXFormMirror>());
    if (turn.degrees != 0) {
        auto rotate = std::make_unique<CXFormRotateCCW>();
        rotate->SetAngle(turn.degrees);
        item.AddEdit(std::move(rotate));
    }
}

}  // namespace cameraturn
