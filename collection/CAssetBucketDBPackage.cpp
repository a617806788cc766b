// The packaged slide show (".qvr"): the head, the music file, every picture rendered with its
// edits as a JPEG file and every video file, then the transitions. Reading unpacks the files
// into a fresh folder of this read's own (one of the program's work folders).

#include "collection/CAssetBase.h"
#include "collection/CMainAssetDB.h"
#include "collection/PackagePayload.h"
#include "collection/ShowFile.h"
#include "collection/ShowPackage.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"

namespace {

bool writePackage(CAssetBucketDB& list, int maxWidth, int maxHeight, platform::ByteWriter& out,
                  const CAssetBucketDB::SaveProgress& progress)
{
    const std::vector<int> positions = showfiles::storedPositions(list);
    if (positions.size() > size_t(showpackage::kMaxEntries))
        return false;  // no reader would take the file
    ShowHeader header = showfiles::headerOf(list, showfiles::kPackageVersion);
    header.musicPath = showfiles::storedFileName(header.musicPath);
    showfiles::writeHeader(out, header);
    if (list.musicPath.empty())
        out.i32(0);
    else
        showfiles::writeFilePayload(out, list.musicPath);

    out.i32(int32_t(positions.size()));
    const int total = int(positions.size());
    for (int done = 0; done < total; ++done) {
        // The caller may deliver events there (its window keeps painting), but must keep the
        // list as it is: the positions were taken before the first entry.
        if (progress && !progress(done, total))
            return false;
        CAssetBase* item = list.GetAt(positions[size_t(done)]);
        if (!item)
            return false;
        if (item->GetType() == CAssetBase::kTypeImage)
            item->ExportPackaged(maxWidth, maxHeight, out, Img32::kFormatJpeg);
        else
            item->ExportPackagedVideo(out);
        if (!out.ok())
            return false;
    }
    showfiles::writeTransitions(out, list, positions);
    return out.ok();
}

// The files of a package go where the read asked: all of them, those of the items a cover
// draws, or none (the records are all that is wanted). made counts the items read before.
bool unpacks(showpackage::Unpack what, int made)
{
    switch (what) {
    case showpackage::Unpack::Everything: return true;
    case showpackage::Unpack::Cover: return made < showpackage::kCoverItems;
    case showpackage::Unpack::Nothing: return false;
    }
    return false;
}

// The music, then the entries: pictures and videos unpack their files; any other id makes
// nothing and consumes nothing more.
bool readPackageBody(platform::ByteReader& in, showpackage::Unpack what, const std::string& folder,
                     ShowHeader& header, showfiles::ReadEntries& entries)
{
    const std::string musicName = what == showpackage::Unpack::Everything
                                      ? showfiles::unpackedMusicName(header.musicPath)
                                      : std::string();
    header.musicPath = showfiles::unpackPayload(in, musicName.empty() ? std::string() : folder, musicName);
    const int32_t count = in.i32();
    if (count > showpackage::kMaxEntries)
        return in.fail("more entries than a package may hold");
    if (!entries.begin(in, count))
        return false;
    int made = 0;
    for (int32_t n = 0; n < count && in.ok(); ++n) {
        const int32_t type = in.i32();
        std::unique_ptr<CAssetBase> item;
        if (type == CAssetBase::kTypeImage || type == CAssetBase::kTypeVideo) {
            item = CAssetBase::CreateOfType(type);
            item->ImportPackaged(in, int(n), unpacks(what, made) ? folder : std::string());
            ++made;
        }
        entries.add(std::move(item));
    }
    return in.ok() && entries.readTransitions(in);
}

}  // namespace

bool CAssetBucketDB::SavePackage(int maxWidth, int maxHeight, const std::string& path, const SaveProgress& progress)
{
    const std::string file = path.empty() ? DefaultSlideShowListPath() : path;
    if (file.empty())
        return false;
    return platform::writeFileAtomically(
        file, [&](platform::ByteWriter& out) { return writePackage(*this, maxWidth, maxHeight, out, progress); });
}

bool showpackage::readPackage(CAssetBucketDB& list, const std::string& path, Unpack what, std::string* folderOut)
{
    ShowHeader header;
    auto in = showfiles::openShow(path, showfiles::isPackageVersion, header);
    if (!in)
        return false;
    const std::string folder = what == Unpack::Nothing ? std::string() : platform::WorkFolders::newUnpackFolder();
    if (what != Unpack::Nothing && folder.empty())
        return false;
    showfiles::ReadEntries entries;
    if (!readPackageBody(*in, what, folder, header, entries)) {
        // Nothing of a failed read stays behind.
        if (!folder.empty())
            platform::removeTree(folder);
        return false;
    }
    showfiles::applyHeader(header, list);
    entries.appendTo(list);
    if (folderOut)
        *folderOut = folder;
    return true;
}

bool CAssetBucketDB::ReadPackage(const std::string& path)
{
    return showpackage::readPackage(*this, path, showpackage::Unpack::Everything, nullptr);
}

bool CAssetBucketDB::LoadPackage(const std::string& path)
{
    if (!ReadPackage(path))
        return false;
    if (!g_mainDB)
        return true;
    for (int i = 0; i < GetCount(); ++i) {
        if (GetDbIndex(i) >= 0)
            continue;
        const int j = g_mainDB->FindByGuid(GetAt(i)->guid);
        if (j < 0)
            continue;
        // The collection's own item (its file, rank, topic and edits) behind a transition of
        // the same kind and settings.
        InsertCopyAt(i, *g_mainDB->GetAt(j), j, GetTransition(i));
        RemoveAt(i + 1);
    }
    return true;
}

bool PackageHasUnknownItems(const std::string& path)
{
    if (!g_mainDB)
        return false;
    // Only the records count here: no file of the package needs to be unpacked to tell.
    CAssetBucketDB list;
    if (!showpackage::readPackage(list, path, showpackage::Unpack::Nothing, nullptr))
        return false;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetDbIndex(i) < 0 && g_mainDB->FindByGuid(list.GetAt(i)->guid) < 0)
            return true;
    }
    return false;
}
