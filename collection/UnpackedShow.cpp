// A show file read for play again and again: one unpacked copy of a package, reused by every
// pass of its show.

#include "collection/CAssetBucketDB.h"
#include "collection/ShowFile.h"
#include "collection/ShowPackage.h"
#include "platform/FileOps.h"

namespace showpackage {

UnpackedShow::UnpackedShow() = default;

UnpackedShow::~UnpackedShow() { drop(); }

void UnpackedShow::drop()
{
    // The list goes before the files its items name.
    m_read.reset();
    if (!m_folder.empty())
        platform::removeTree(m_folder);
    m_folder.clear();
    m_path.clear();
    m_stamp = {};
}

bool UnpackedShow::readInto(CAssetBucketDB& list, const std::string& path)
{
    const platform::FileStamp stamp = platform::fileStamp(path);
    // The same file as it was when it was unpacked: its copy serves.
    const bool unchanged = m_read && path == m_path && stamp.exists && stamp == m_stamp;
    if (!unchanged || !platform::isDirectory(m_folder)) {
        drop();
        const int32_t version = showfiles::readVersion(path);
        if (version < 0)
            return false;
        // A list-form file unpacks nothing: it is read as it stands.
        if (version < showfiles::kFirstPackageVersion)
            return list.ReadSlideShowList(path);
        auto read = std::make_unique<CAssetBucketDB>();
        std::string folder;
        if (!readPackage(*read, path, Unpack::Everything, &folder))
            return false;
        m_read = std::move(read);
        m_folder = folder;
        m_path = path;
        m_stamp = stamp;
    }
    for (int i = 0; i < m_read->GetCount(); ++i)
        list.AddCopy(*m_read->GetAt(i), m_read->GetDbIndex(i), m_read->GetTransition(i));
    showfiles::applyHeader(showfiles::headerOf(*m_read, showfiles::kPackageVersion), list);
    return true;
}

}  // namespace showpackage
