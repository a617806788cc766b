// The list form of a slide-show file: the head, every picture and video as its collection
// record (pointing at its file in the collection), and the transitions.

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/ShowFile.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"

std::string DefaultSlideShowListPath() { return g_dirTree ? g_dirTree->dataFolder + "/slideshow.kvs" : std::string(); }

bool CAssetBucketDB::SaveSlideShowList(const std::string& path)
{
    const std::string file = path.empty() ? DefaultSlideShowListPath() : path;
    if (file.empty())
        return false;
    return platform::writeFileAtomically(file, [&](platform::ByteWriter& out) {
        showfiles::writeHeader(out, showfiles::headerOf(*this, showfiles::kListVersion));
        const std::vector<int> positions = showfiles::storedPositions(*this);
        out.i32(int32_t(positions.size()));
        for (int position : positions)
            GetAt(position)->Save(out);
        showfiles::writeTransitions(out, *this, positions);
        return true;
    });
}

namespace {

// The entries of a list file: pictures and videos with their records; a saved show's record is
// read and dropped; any other id makes nothing and consumes nothing more.
bool readListEntries(platform::ByteReader& in, showfiles::ReadEntries& entries, const std::string& collectionRoot)
{
    const int32_t count = in.i32();
    if (!entries.begin(in, count))
        return false;
    for (int32_t n = 0; n < count && in.ok(); ++n) {
        const int32_t type = in.i32();
        std::unique_ptr<CAssetBase> item = CAssetBase::CreateOfType(type);
        if (item && !item->Load(in))
            return false;
        if (item)
            item->markManagedIn(collectionRoot);
        if (item && type == CAssetBase::kTypeSlideShow)
            item.reset();
        entries.add(std::move(item));
    }
    return in.ok();
}

}  // namespace

bool CAssetBucketDB::ReadSlideShowList(const std::string& path)
{
    ShowHeader header;
    auto in = showfiles::openShow(path, showfiles::isListVersion, header);
    if (!in)
        return false;
    showfiles::ReadEntries entries;
    const std::string root = g_dirTree ? g_dirTree->assetRoot : std::string();
    if (!readListEntries(*in, entries, root) || !entries.readTransitions(*in))
        return false;
    showfiles::applyHeader(header, *this);
    entries.appendTo(*this);
    return true;
}

bool CAssetBucketDB::LoadSlideShowList(const std::string& path)
{
    if (!ReadSlideShowList(path))
        return false;
    if (g_mainDB) {
        for (int i = 0; i < GetCount(); ++i) {
            if (GetDbIndex(i) < 0)
                SetDbIndex(i, g_mainDB->FindByGuid(GetAt(i)->guid));
        }
    }
    return true;
}
