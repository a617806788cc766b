#include "collection/CMainAssetDB.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/ImportPipeline.h"
#include "collection/MainDbFile.h"
#include "imaging/Constants.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"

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
    // The version read (or that there was none): a save replaces only that one without a word.
    m_stampedFile = file;
    m_stamp = platform::fileStamp(file);
    if (!contents.loaded)
        return false;
    m_items = std::move(contents.items);
    if (path.empty()) {
        // Only the main program writes the collection's files, and so only it ends what its own
        // purge left half done.
        if (platform::programKind() == platform::ProgramKind::Main) {
            if (const std::string done = assetdb::finishInterruptedPurge(m_items); !done.empty())
                CLogger::Note(done);
        }
        checkIconFile();
    }
    return true;
}

void CMainAssetDB::checkIconFile()
{
    // Records past the database's last one mean the file is not this database's: a purge that
    // was cut short between its two files, or thumbnails written for a hand-back whose database
    // was never saved. Which records still belong to which item cannot be told then.
    const int64_t bytes = platform::fileSize(assetdb::IconDbPath());
    m_iconsTrusted = bytes <= int64_t(GetCount()) * IconDbFile::kRecordBytes;
    if (!m_iconsTrusted)
        CLogger::Note("Thumbnails not used: " + assetdb::IconDbPath() + " holds " + std::to_string(bytes) +
                      " bytes for " + std::to_string(GetCount()) + " items.");
}

bool CMainAssetDB::RemakeIcons(const std::function<void()>& idle)
{
    const std::string path = assetdb::IconDbPath();
    platform::AtomicFile file(path);
    if (!file.open()) {
        noteFailure("Thumbnails not made again: " + path + ": " + file.errorString());
        return false;
    }
    std::vector<ImportJob> jobs;
    jobs.reserve(m_items.size());
    for (const auto& item : m_items)
        jobs.push_back(ImportJob{{}, CAssetBase::CopyByKind(*item), false});
    ImportPipeline pipeline(kIconSide, kIconSide);
    std::vector<uint8_t> record(static_cast<size_t>(IconDbFile::kRecordBytes));
    bool written = true;
    ImportPipeline::Handlers handlers;
    handlers.ready = [&](ImportResult& result) {
        Img16 icon;
        if (result.item && result.rendered)
            result.item->MakeIcon(kIconSide, kIconSide, icon);
        std::fill(record.begin(), record.end(), uint8_t(0));
        if (icon.pixels() && icon.width() == kIconSide && icon.height() == kIconSide) {
            const uint16_t* pixels = icon.pixels();
            for (size_t i = 0; i < record.size() / 2; ++i) {
                record[2 * i] = uint8_t(pixels[i]);
                record[2 * i + 1] = uint8_t(pixels[i] >> 8);
            }
        }
        written = file.writeBytes(record.data(), record.size());
        return written;
    };
    handlers.idle = idle;
    const int made = pipeline.run(std::move(jobs), handlers);
    if (!written || made != GetCount() || !file.commit()) {
        noteFailure("Thumbnails not made again: " + path + ": " +
                    (file.errorString().empty() ? std::string("stopped") : file.errorString()));
        file.cancel();
        return false;
    }
    m_icons.clear();
    m_iconsTrusted = true;
    CLogger::Note("Thumbnails made again from the pictures.");
    return true;
}

void CMainAssetDB::keepVersionWrittenElsewhere(const std::string& file)
{
    if (file != m_stampedFile)
        return;
    const platform::FileStamp now = platform::fileStamp(file);
    if (!now.exists || now == m_stamp)
        return;
    // Another program saved the collection since this one read it (or the user put a backup in
    // its place): that version is kept beside it, and the user hears where.
    const platform::Result<std::string> kept = platform::moveNoReplace(file, file + ".other");
    const std::string where = kept ? *kept : std::string();
    noteFailure("Database changed on disk since it was read: " + file +
                (kept ? " (that version kept as " + where + ")" : " (" + kept.error() + ")"));
    if (!kept)
        return;
    platform::messageBox(nullptr,
                         "Your collection file\n" + file +
                             "\nwas changed by another program since Quorvane read it.\n\nThat version is kept as\n" +
                             where + "\nand this session's collection is saved in its place.",
                         constants::kTitleMain, platform::Buttons::Ok, platform::Icon::Warning);
}

bool CMainAssetDB::Save(const std::string& path)
{
    const std::string file = orDefault(path, assetdb::MainDbPath);
    if (file.empty())
        return false;
    keepVersionWrittenElsewhere(file);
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
    m_stampedFile = file;
    m_stamp = platform::fileStamp(file);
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
    if (index < 0 || index >= GetCount() || !m_iconsTrusted)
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

CMainAssetDB::IconSpool::IconSpool(const CMainAssetDB& db)
    : m_path(g_dirTree ? assetdb::IconDbPath() : std::string()), m_first(db.GetCount())
{
}

CMainAssetDB::IconSpool::~IconSpool()
{
    if (m_kept || !m_touched || m_path.empty())
        return;
    // The records written for items that were never stored go: the file is as it was found.
    if (m_sizeBefore < 0) {
        platform::removeFile(m_path);
        return;
    }
    if (auto file = platform::openForUpdate(m_path); file && !file->resize(uint64_t(m_sizeBefore)))
        CLogger::Note("Thumbnails of a cancelled import not removed.");
}

void CMainAssetDB::IconSpool::Plan(int position, Img16&& icon)
{
    if (position < 0)
        return;
    if (size_t(position) >= m_indexOf.size())
        m_indexOf.resize(size_t(position) + 1, -1);
    const int index = m_first + m_planned++;
    m_indexOf[size_t(position)] = index;
    m_written.push_back(0);
    if (!icon.pixels())
        return;
    m_waiting.push_back({index, std::move(icon)});
    if (m_waiting.size() >= size_t(kBatch))
        Flush();
}

void CMainAssetDB::IconSpool::Flush()
{
    if (m_waiting.empty() || m_path.empty())
        return;
    if (!m_touched) {
        m_sizeBefore = platform::fileSize(m_path);
        m_touched = true;
    }
    IconDbFile file;
    if (!file.open(m_path))
        return;
    std::vector<Waiting> kept;
    for (Waiting& w : m_waiting) {
        if (file.writeRecord(w.index, w.index + 1, w.icon))
            m_written[size_t(w.index - m_first)] = 1;
        else
            kept.push_back(std::move(w));
    }
    m_waiting = std::move(kept);
}

int CMainAssetDB::IconSpool::PlannedIndex(int position) const
{
    return position >= 0 && size_t(position) < m_indexOf.size() ? m_indexOf[size_t(position)] : -1;
}

bool CMainAssetDB::IconSpool::Written(int index) const
{
    const int at = index - m_first;
    return at >= 0 && size_t(at) < m_written.size() && m_written[size_t(at)];
}

Img16 CMainAssetDB::IconSpool::Take(int position)
{
    const int index = PlannedIndex(position);
    Img16 icon;
    if (index < 0)
        return icon;
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (it->index == index) {
            icon = std::move(it->icon);
            m_waiting.erase(it);
            return icon;
        }
    }
    if (Written(index)) {
        IconDbFile file;
        if (file.open(m_path))
            file.readRecord(index, index + 1, icon);
    }
    return icon;
}
