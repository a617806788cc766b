#include "collection/CameraTurn.h"

#include <memory>

#include "collection/CAssetBase.h"
#include "imaging/CExif.h"
#include "imaging/XForm.h"

namespace cameraturn {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

}  // namespace

int degreesFor(const std::string& path)
{
    CExif exif;
    if (!exif.LoadFile(path) || !exif.Parse())
        return 0;
    for (const TAGSTRUCT& entry : exif.Ifd0Tags()) {
        if (entry.tag != kOrientationTag || entry.type != kTypeShort || entry.count != 1)
            continue;
        // A short held in the entry itself: its first item in the low bits.
        switch (entry.value & 0xFFFF) {
        case 3: return 180;
        case 6: return 270;  // the top row lies at the right: a quarter turn clockwise
        case 8: return 90;
        default: return 0;
        }
    }
    return 0;
}

void applyTo(CAssetBase& item)
{
    if (item.GetType() != CAssetBase::kTypeImage || !item.edits.empty())
        return;
    const int degrees = degreesFor(item.path);
    if (degrees == 0)
        return;
    auto turn = std::make_unique<CXFormRotateCCW>();
    turn->SetAngle(degrees);
    item.AddEdit(std::move(turn));
}

}  // namespace cameraturn
