/*
 * Works out the name an item is exported under and writes the item's file into a folder, either as
 * a JPEG rendered from a private copy of the item or as a plain copy of its file. Both writers
 * take the wanted path, and the result holds the path actually written or the error.
 */
#include "output/Exports.h"

#include <QDir>
#include <QString>

#include "collection/CAssetBase.h"
#include "collection/SafeNames.h"
#include "imaging/Img32.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"

namespace output {

namespace {

std::string withoutExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // A dot at position 0 is not an extension, so a name made only of ".jpg" is kept whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool hasJpegExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // The extension keeps its dot and is compared without regard to case, so "A.JPEG" keeps its
    // name.
    const std::string extension = name.substr(dot);
    return platform::equalNoCase(extension, ".jpg") || platform::equalNoCase(extension, ".jpeg");
}

}  // namespace

std::string exportFileName(const CAssetBase& item, bool asJpeg)
{
    std::string name = safenames::cleanEntryName(item.path);
    // Leading dots are stripped so that no exported file is hidden.
    while (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    if (asJpeg && !name.empty() && !hasJpegExtension(name))
        name = withoutExtension(name) + ".jpg";
    if (name.empty() || name == ".jpg")
        name = asJpeg ? "picture.jpg" : (item.GetType() == CAssetBase::kTypeVideo ? "video" : "item");
    return name;
}

platform::Result<std::string> exportPictureAsJpeg(const CAssetBase& item, int maxWidth, int maxHeight,
                                                  const std::string& folder)
{
    if (item.GetType() != CAssetBase::kTypeImage)
        return platform::fail(item.path + " is no picture");
    if (maxWidth <= 0 || maxHeight <= 0)
        return platform::fail("no size to render " + item.path + " at");
    std::unique_ptr<CAssetBase> copy = CAssetBase::CreateOfType(item.GetType());
    copy->CopyFrom(item);
    // The copy renders pictures of its own: the item's shared ones stay with the item.
    copy->displayImage = Img32();
    copy->fullImage() = Img32();
    // An item whose size after its edits is not known yet learns it from one render.
    if (!copy->hasKnownSize()) {
        copy->PrepareDisplay(maxWidth, maxHeight);
        copy->displayImage.Free();
    }
    platform::Result<std::string> written = platform::writeNewFileWith(
        folder + "/" + exportFileName(item, true), [&](const std::string& temporary) {
            // The renderer writes into the temporary path it is handed, at the same maximum size
            // as the measuring render.
            return copy->SaveRendered(maxWidth, maxHeight, temporary, Img32::kFormatJpeg);
        });
    // The copy's pictures are freed before the result is returned.
    copy->FreeAll();
    return written;
}

platform::Result<std::string> exportFileCopy(const CAssetBase& item, const std::string& folder)
{
    return platform::copyFile(item.path, folder + "/" + exportFileName(item, false), false);
}

bool ensureFolder(const std::string& folder)
{
    // An empty folder name fails at once; mkpath also succeeds when the folder already exists.
    return !folder.empty() && QDir().mkpath(QString::fromStdString(folder));
}

}  // namespace output
