// Items inside packaged shows: pictures travel rendered with their edits as JPEG files, videos
// as their own files. A package records only the file name of each item, never the folders of
// the machine it was made on.

#include <cstdio>

#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/PackagePayload.h"
#include "platform/ByteStream.h"
#include "platform/Folders.h"

using platform::Rect;

bool CAssetBase::ExportPackaged(int, int, platform::ByteWriter&, int) { return false; }

bool CAssetBase::ExportPackagedVideo(platform::ByteWriter&) { return false; }

bool CAssetBase::ImportPackaged(platform::ByteReader&, int, const std::string&) { return false; }

namespace {

// The picture rendered with its edits at its fitted size into a scratch file of the format;
// false when no file could be made. The display image is put back as it was.
bool renderToFile(CAssetImage& item, int maxWidth, int maxHeight, int format, const std::string& file)
{
    const bool hadDisplay = item.displayImage.hasPixels();
    const int oldWidth = item.displayImage.width();
    const int oldHeight = item.displayImage.height();
    // An item whose size after its edits is not known yet learns it from one render.
    if (!item.hasKnownSize())
        item.PrepareDisplay(maxWidth, maxHeight);
    const Rect fit = item.FitRect(maxWidth, maxHeight);
    const bool saved = !fit.isEmpty() && item.PrepareDisplay(fit.width(), fit.height()) &&
                       item.displayImage.SaveAs(file, format);
    if (hadDisplay)
        item.PrepareDisplay(oldWidth, oldHeight);
    else
        item.displayImage.Free();
    return saved;
}

}  // namespace

bool CAssetImage::ExportPackaged(int maxWidth, int maxHeight, platform::ByteWriter& out, int format)
{
    out.i32(kTypeImage);
    out.i32(averageColour);
    WriteRecordNoEdits(out, showfiles::storedFileName(path));
    const std::string scratch = platform::WorkFolders::scratchFolder() + "/packaged.tmp";
    if (renderToFile(*this, maxWidth, maxHeight, format, scratch))
        showfiles::writeFilePayload(out, scratch);
    else
        out.i32(0);
    std::remove(scratch.c_str());
    return true;
}

namespace {

// The entry's file after its record (already read into the item), unpacked under the name the
// stored path gives it. An unpacked copy belongs to the show being read, never to the
// collection's folders.
bool unpackEntryFile(CAssetBase& item, bool recordRead, platform::ByteReader& in, int index,
                     const std::string& folder, const char* extension)
{
    const std::string stored = item.path;
    item.path.clear();
    item.managedFile = false;
    if (!recordRead)
        return false;
    item.path = showfiles::unpackPayload(in, folder, showfiles::unpackedName(stored, index, extension));
    return !item.path.empty();
}

}  // namespace

bool CAssetImage::ImportPackaged(platform::ByteReader& in, int index, const std::string& folder)
{
    return unpackEntryFile(*this, Load(in), in, index, folder, ".jpg");
}

bool CAssetVideo::ExportPackagedVideo(platform::ByteWriter& out)
{
    out.i32(kTypeVideo);
    out.i32(frameWidth);
    out.i32(frameHeight);
    WriteRecordNoEdits(out, showfiles::storedFileName(path));
    return showfiles::writeFilePayload(out, path);
}

bool CAssetVideo::ImportPackaged(platform::ByteReader& in, int index, const std::string& folder)
{
    return unpackEntryFile(*this, Load(in), in, index, folder, nullptr);
}
