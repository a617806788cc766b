#include "collection/CMainAssetDB.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/MainDbFile.h"

CMainAssetDB* g_mainDB = nullptr;

namespace {

// The given path, or the data folder's file when it is empty; "" when there is no data folder.
std::string orDefault(const std::string& path, std::string (*defaultPath)())
{
    if (!path.empty())
        return path;
    return g_dirTree ? defaultPath() : std::string();
}

}  // namespace

CMainAssetDB::CMainAssetDB() = default;

CMainAssetDB::~CMainAssetDB() { CMainAssetDB::Clear(); }

void CMainAssetDB::Clear()
{
    m_items.clear();
    m_icons.clear();
}

int CMainAssetDB::Add(std::unique_ptr<CAssetBase> item)
{
    if (!item)
        return -1;
    m_items.push_back(std::move(item));
    return int(m_items.size()) - 1;
}

int CMainAssetDB::AddCopy(const CAssetBase& item)
{
    auto copy = CAssetBase::CopyByKind(item);
    return copy ? Add(std::move(copy)) : -1;
}

CAssetBase* CMainAssetDB::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[size_t(index)].get() : nullptr;
}

int CMainAssetDB::FindByGuid(const AssetGuid& guid) const
{
    // A zero GUID is no identity: it never names a record, not even another one without.
    if (guid.isNull())
        return -1;
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (m_items[size_t(i)]->guid == guid)
            return i;
    }
    return -1;
}

int CMainAssetDB::FindByPath(const std::string& path) const
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (m_items[size_t(i)]->path == path)
            return i;
    }
    return -1;
}

int CMainAssetDB::GetTopics(std::vector<std::string>& topics) const
{
    topics.clear();
    for (const auto& item : m_items) {
        if (std::find(topics.begin(), topics.end(), item->topic) == topics.end())
            topics.push_back(item->topic);
    }
    return int(topics.size());
}

int CMainAssetDB::CheckedIndex(int index, const CAssetBase& item) const
{
    if (index < 0)
        return -1;
    if (const CAssetBase* record = GetAt(index); record && record->guid == item.guid)
        return index;
    return FindByGuid(item.guid);
}

bool CMainAssetDB::Load(const std::string& path)
{
    Clear();
    const std::string file = orDefault(path, assetdb::MainDbPath);
    if (file.empty())
        return false;
    const std::string root = g_dirTree ? g_dirTree->assetRoot : std::string();
    assetdb::MainDbContents contents = assetdb::loadMainDb(file, root);
    if (!contents.problem.empty())
        CLogger::Note("Database not read whole: " + contents.problem +
                      (contents.keptAside.empty() ? std::string() : " (kept as " + contents.keptAside + ")"));
    if (!contents.loaded)
        return false;
    m_items = std::move(contents.items);
    return true;
}

bool CMainAssetDB::Save(const std::string& path)
{
    const std::string file = orDefault(path, assetdb::MainDbPath);
    if (file.empty())
        return false;
    const platform::Status saved = assetdb::saveMainDb(file, m_items);
    if (!saved) {
        // The records stay in memory as they are; the next save writes them all again.
        m_unsaved = true;
        m_unsavedFile = file;
        m_unsavedReason = saved.error();
        noteFailure("Database not saved: " + file + ": " + saved.error());
        return false;
    }
    m_unsaved = false;
    m_failureTold = false;
    CLogger::Note("Database Saved.");
    return true;
}

bool CMainAssetDB::DumpText(const std::string& path)
{
    const std::string file = orDefault(path, assetdb::MainDbTextPath);
    if (file.empty())
        return false;
    const platform::Status saved = assetdb::saveMainDbText(file, m_items);
    if (!saved)
        noteFailure("Database text not saved: " + file + ": " + saved.error());
    return saved.ok();
}

void CMainAssetDB::noteFailure(const std::string& line)
{
    CLogger::Note(line);
    // The log lies in the data folder, which is often what cannot be written.
    std::fprintf(stderr, "%s\n", line.c_str());
}

Img16& CMainAssetDB::iconSlot(int index)
{
    // Made for every item at once, so that a thumbnail stays where it is while others are
    // asked for (until items are added).
    if (size_t(index) >= m_icons.size())
        m_icons.resize(std::max(m_items.size(), size_t(index) + 1));
    return m_icons[size_t(index)];
}

bool CMainAssetDB::holdsIcon(int index) const
{
    return size_t(index) < m_icons.size() && m_icons[size_t(index)].pixels();
}

bool CMainAssetDB::OpenIconFile(const std::string& path)
{
    const std::string file = orDefault(path, assetdb::IconDbPath);
    return !file.empty() && m_iconFile.open(file);
}

void CMainAssetDB::CloseIconFile() { m_iconFile.close(); }

bool CMainAssetDB::ReadIcon(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    return m_iconFile.readRecord(index, GetCount(), iconSlot(index));
}

bool CMainAssetDB::WriteIcon(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    return m_iconFile.writeRecord(index, GetCount(), iconSlot(index));
}

bool CMainAssetDB::WriteIcons()
{
    if (!OpenIconFile())
        return false;
    // All or nothing past the file's end: a disk that fills up part way keeps the file as it
    // was, and the thumbnails stay in memory for the next write.
    const int64_t before = m_iconFile.size();
    bool ok = before >= 0;
    for (int i = 0; i < GetCount() && ok; ++i) {
        if (holdsIcon(i))
            ok = WriteIcon(i);
    }
    if (ok)
        ok = m_iconFile.sync();
    const int error = errno;
    if (!ok && m_iconFile.size() > before)
        m_iconFile.cutTo(before);
    CloseIconFile();
    if (!ok)
        noteFailure("Thumbnails not saved: " + assetdb::IconDbPath() + ": " + std::strerror(error));
    return ok;
}

Img16* CMainAssetDB::GetIcon(int index)
{
    if (index < 0 || index >= GetCount()) {
        CLogger::Note("Icon not found.");
        return nullptr;
    }
    Img16& icon = iconSlot(index);
    if (!icon.pixels() && OpenIconFile()) {
        const bool loaded = ReadIcon(index);
        CloseIconFile();
        CLogger::Note(loaded ? "Icon loaded." : "Icon not found.");
    }
    return &icon;
}
