// The collection scan: the verify that finds items whose files are gone, the import that takes
// in files that appeared in the folder tree, the counts, and the moves back to the folders to
// search. Users change the tree by hand, so every step expects to meet anything there: a file
// that cannot be moved stays where it is and the scan goes on; nothing replaces a file.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/CameraTurn.h"
#include "collection/FileKinds.h"
#include "collection/ImportPipeline.h"
#include "collection/PathIndex.h"
#include "collection/Rank.h"
#include "collection/ScanProgress.h"
#include "collection/TakenDate.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"

namespace {

// Below this many items a collection is too small to tell a lost drive from a cleared folder.
constexpr int kMissingGuardMinimum = 10;

void sendProgress(ScanProgress* window, int value, int phase)
{
    if (window)
        window->onProgress(value, phase);
}

void sendPhase(ScanProgress* window, int state)
{
    if (window)
        window->onPhase(state);
}

bool cancelled(const int* state) { return state && *state == kScanCancelled; }

enum class EntryKind { Folder, File, Other };

// Folders are real folders only: a linked folder is never entered, so the scan stays inside
// the tree. A file may be reached through a link (moving it moves the link). Anything else
// (pipes, devices, dangling links) is left alone.
EntryKind kindOf(const std::string& path, int64_t* mtime = nullptr)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return EntryKind::Other;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        return EntryKind::Other;
    if (!S_ISREG(st.st_mode))
        return EntryKind::Other;
    if (mtime)
        *mtime = int64_t(st.st_mtime);
    return EntryKind::File;
}

bool canSearch(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

// Removes the folder only when it is empty.
void removeEmptyFolder(const std::string& folder) { ::rmdir(folder.c_str()); }

// The subfolder of that name whatever its case (so "unranked" is the topic's "Unranked"), made
// when there is none; "" when it can be neither found nor made.
std::string subfolder(const std::string& parent, const std::string& name)
{
    for (const std::string& entry : platform::listDirectory(parent, platform::ListFlags::Folders)) {
        if (platform::equalNoCase(entry, name))
            return parent + "/" + entry;
    }
    const std::string path = parent + "/" + name;
    if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && kindOf(path) == EntryKind::Folder))
        return path;
    return {};
}

// An entry of a folder as a scan walks it.
struct Listed {
    std::string name;
    EntryKind kind;
};

// The folder's entries but hidden ones, in the order of a listing, each told as kindOf tells
// it: from the listing's own type where that says (a folder or a plain file), from the file
// system where it does not (links, and file systems that give no types). False when the
// folder cannot be listed.
bool listEntries(const std::string& folder, std::vector<Listed>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        EntryKind kind = EntryKind::Other;
        if (e->d_type == DT_DIR)
            kind = EntryKind::Folder;
        else if (e->d_type == DT_REG)
            kind = EntryKind::File;
        else
            kind = kindOf(folder + "/" + e->d_name);
        entries.push_back({e->d_name, kind});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const Listed& a, const Listed& b) { return platform::lessNoCase(a.name, b.name); });
    return true;
}

// What the verify finds for each path: whether it exists, and whether a later path is the very
// same one (names are case-sensitive here, so only the very same path is a repeat). Of the
// records of one file the newest, the last, is the one that stays: it holds the user's latest
// judgement of it.
struct PathCheck {
    std::vector<char> exists;
    std::vector<char> repeat;
};

// Answers from one listing of each folder instead of one lstat a file: the index holds the
// paths by folder, so each folder's listing is looked up name by name. An entry of a listing
// exists as lstat sees it (a dangling link too). Folders that cannot be listed whole, and
// loose paths (no folder part to list), are asked of the file system directly.
PathCheck checkPaths(PathIndex& index, std::span<const std::string_view> paths)
{
    PathCheck check{std::vector<char>(paths.size(), 0), std::vector<char>(paths.size(), 0)};
    enum : char { kNotFound, kFound, kAsked };
    // By the first of equal paths.
    std::vector<char> found(paths.size(), kNotFound);
    std::vector<char> unlisted;
    const bool indexed = index.build(paths);
    if (indexed) {
        unlisted.assign(size_t(index.folderCount()), 0);
        for (int32_t f = 0; f < index.folderCount(); ++f) {
            const std::string folder = index.folder(f);
            DIR* dir = ::opendir(folder.c_str());
            if (!dir) {
                // No folder, no files in it; one that is there but cannot be read is asked
                // about path by path.
                unlisted[size_t(f)] = errno != ENOENT && errno != ENOTDIR;
                continue;
            }
            // A listing cut short by an error would make files look missing: it counts as none.
            for (;;) {
                errno = 0;
                const dirent* e = ::readdir(dir);
                if (!e)
                    break;
                const int32_t first = index.find(f, e->d_name);
                if (first != PathIndex::kNone)
                    found[size_t(first)] = kFound;
            }
            unlisted[size_t(f)] = errno != 0;
            ::closedir(dir);
        }
    }
    // Last to first, so that the last of equal paths is the one that is not a repeat.
    std::vector<char> laterSeen(indexed ? paths.size() : 0, 0);
    for (size_t i = paths.size(); i-- > 0;) {
        if (!indexed) {
            // Names past what an index holds: every path on its own, and no repeats told.
            check.exists[i] = !paths[i].empty() && platform::pathExists(std::string(paths[i]));
            continue;
        }
        const int32_t first = index.firstOf(i);
        if (first == PathIndex::kNone)
            continue;
        const int32_t folder = index.folderOf(i);
        char& state = found[size_t(first)];
        if ((folder == PathIndex::kNone || unlisted[size_t(folder)]) && state == kNotFound)
            state = platform::pathExists(std::string(paths[i])) ? kFound : kAsked;
        check.exists[i] = state == kFound;
        check.repeat[i] = laterSeen[size_t(first)];
        laterSeen[size_t(first)] = 1;
    }
    return check;
}

// The views of the database's paths (empty for an empty slot), valid while it is unchanged.
std::vector<std::string_view> storedPaths()
{
    const int n = g_mainDB ? g_mainDB->GetCount() : 0;
    std::vector<std::string_view> paths(static_cast<size_t>(n));
    // The path's string lies past the item's first cache line: that line is the one asked for.
    constexpr int kAhead = 16;
    for (int i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            if (const CAssetBase* ahead = g_mainDB->GetAt(i + kAhead))
                __builtin_prefetch(&ahead->path);
        }
        if (const CAssetBase* item = g_mainDB->GetAt(i))
            paths[size_t(i)] = item->path;
    }
    return paths;
}

}  // namespace

void CDirTree::RunCollectionUpdate(ScanRequest& caller)
{
    caller.state = kScanVerifying;
    sendPhase(caller.window, kScanVerifying);
    const bool importing = caller.import || caller.takeInFiled;
    int r = VerifyDatabaseFiles(!importing, caller.window, &caller.state);
    if (r >= 0 && importing) {
        caller.state = kScanImporting;
        sendPhase(caller.window, kScanImporting);
        r = ImportNewFiles(caller.window, &caller.state, caller.import ? ImportScope::Everything : ImportScope::FiledOnly);
    }
    if (r < -1) {
        caller.state = kScanCancelled;
    } else {
        sendProgress(caller.window, 100, kScanPhaseFinal);
        caller.state = kScanDone;
    }
    sendPhase(caller.window, caller.state);
    // The pointer is never set to a busy shape here, so there is none to put back.
}

int CDirTree::VerifyDatabaseFiles(bool purge, ScanProgress* window, int* state)
{
    if (!g_mainDB || !scanEnabled)
        return -1;
    missingFiles.clear();
    sendProgress(window, 0, kScanPhaseVerify);

    const int n = g_mainDB->GetCount();
    const std::vector<std::string_view> paths = storedPaths();
    const PathCheck check = checkPaths(m_storedPaths, paths);
    // p is 100 * i / n, counted up rather than divided for every item; only the items whose
    // files were not found are read again.
    int p = 0;
    int64_t nextPercent = n;
    for (int i = 0; i < n; ++i) {
        while (int64_t(100) * i >= nextPercent) {
            ++p;
            nextPercent += n;
        }
        if (p % 10 == 0)
            sendProgress(window, p, kScanPhaseVerify);
        if (cancelled(state))
            return -3;
        if (!check.exists[size_t(i)]) {
            if (const CAssetBase* item = g_mainDB->GetAt(i))
                missingFiles.push_back(item->path);
        }
    }

    // Two records of one file: the older ones go.
    bool repeated = false;
    for (int i = 0; i < n; ++i) {
        if (check.repeat[size_t(i)]) {
            g_mainDB->GetAt(i)->rank = kRankThrowAway;
            repeated = true;
        }
    }
    if (repeated)
        CMainAssetDB::PurgeAndSave();
    if (purge)
        PurgeMissing();
    return int(missingFiles.size());
}

// The folder a file was filed in: its topic folder when it lies below the root, else its own.
std::string CDirTree::filingFolderOf(const std::string& path) const
{
    const std::string prefix = assetRoot + "/";
    if (path.rfind(prefix, 0) == 0) {
        const size_t slash = path.find('/', prefix.size());
        if (slash != std::string::npos)
            return path.substr(0, slash);
        return assetRoot;
    }
    return platform::folderOf(path);
}

// The collection's drive is not there: the root is missing, or half or more of a collection
// large enough to tell are missing and not one of their folders is there. Files the user
// deleted by hand leave their folders behind, and their records go.
bool CDirTree::collectionLooksUnmounted(const std::vector<std::string>& vanished) const
{
    if (!platform::isDirectory(assetRoot))
        return true;
    const int n = g_mainDB ? g_mainDB->GetCount() : 0;
    if (n < kMissingGuardMinimum || int64_t(vanished.size()) * 2 < n)
        return false;
    std::unordered_set<std::string> folders;
    for (const std::string& path : vanished) {
        std::string folder = filingFolderOf(path);
        if (!folders.count(folder) && platform::isDirectory(folder))
            return false;
        folders.insert(std::move(folder));
    }
    return true;
}

void CDirTree::PurgeMissing()
{
    // What the program itself moved away is gone for certain; the guard below is only for
    // files that vanished with their drive.
    std::unordered_set<std::string> movedAway;
    movedAway.swap(m_movedAway);
    if (!g_mainDB || missingFiles.empty())
        return;
    std::vector<std::string> vanished;
    for (const std::string& path : missingFiles) {
        if (!movedAway.count(path))
            vanished.push_back(path);
    }
    // An unmounted drive or a renamed root must not empty the collection: the records are all
    // that would remain of those items.
    if (!vanished.empty() && collectionLooksUnmounted(vanished)) {
        CLogger::Note("Collection check: " + std::to_string(vanished.size()) + " of " +
                      std::to_string(g_mainDB->GetCount()) +
                      " files not found; their items are kept (is the collection's drive there?).");
        if (vanished.size() == missingFiles.size())
            return;
        std::erase_if(missingFiles, [&](const std::string& path) { return !movedAway.count(path); });
    }
    // Each path throws away the last item that has it.
    std::unordered_set<std::string_view> pending(missingFiles.begin(), missingFiles.end());
    for (int i = g_mainDB->GetCount() - 1; i >= 0 && !pending.empty(); --i) {
        CAssetBase* item = g_mainDB->GetAt(i);
        if (item && pending.erase(item->path) > 0)
            item->rank = kRankThrowAway;
    }
    CMainAssetDB::PurgeAndSave();
}

int CDirTree::ImportNewFiles(ScanProgress* window, int* state, ImportScope scope)
{
    const bool everything = scope == ImportScope::Everything;
    std::vector<Listed> rootEntries;
    const bool rootListed = listEntries(assetRoot, rootEntries);
    int topics = 0;
    for (const Listed& entry : rootEntries)
        topics += entry.kind == EntryKind::Folder && !IsSpecialFolder(entry.name);
    topics = std::max(1, topics);
    int finished = 0;
    int changes = 0;
    leftOutFiles = 0;
    CAssetBucketDB collector;

    {
        const std::vector<std::string_view> paths = storedPaths();
        m_storedPathsReady = m_storedPaths.build(paths);
    }
    std::vector<ImportJob> waiting;
    m_waitingImports = &waiting;
    // The index describes this database only; a purge may replace it, and cancels return early.
    struct Done {
        CDirTree& tree;
        ~Done()
        {
            tree.m_storedPathsReady = false;
            tree.m_storedPaths.clear();
            tree.m_waitingImports = nullptr;
        }
    } done{*this};

    for (const Listed& entry : rootListed ? rootEntries : std::vector<Listed>{}) {
        const std::string& name = entry.name;
        const std::string path = assetRoot + "/" + name;
        if (entry.kind == EntryKind::File) {
            if (filekinds::isThumbsDb(name) || !everything)
                continue;
            // A file dropped into the root waits in "_New" for the user to take it in.
            const std::string newFolder = assetRoot + "/" + specialFolders[kNewFolder];
            ::mkdir(newFolder.c_str(), 0777);
            if (platform::moveNoReplace(path, newFolder + "/" + name))
                ++changes;
            ++finished;
        } else if (entry.kind == EntryKind::Folder && IsSpecialFolder(name)) {
            if (everything && platform::equalNoCase(name, specialFolders[kSlideshowFolder]))
                changes += ImportFolder(collector, path, {}, kRankUnknown);
        } else if (entry.kind == EntryKind::Folder) {
            if (cancelled(state))
                return -2;
            sendProgress(window, std::max(1, (100 * finished - 100) / topics), kScanPhaseImport);
            if (!canSearch(path)) {
                if (everything)
                    removeEmptyFolder(path);
                continue;
            }
            if (!importTopicFolder(collector, name, topics, finished, window, state, changes, scope))
                return -2;
            ++finished;
        }
    }
    if (!closeImport(collector, changes, window, state))
        return -2;
    sendProgress(window, 100, kScanPhaseImport);
    return changes;
}

// One topic folder: its rank folders' new files, and loose pictures, videos and shows put into
// its "Unranked" folder. Subfolders that are no rank's are the user's own and stay untouched.
// False when cancelled.
bool CDirTree::importTopicFolder(CAssetBucketDB& collector, const std::string& name, int topics, int finished,
                                 ScanProgress* window, const int* state, int& changes, ImportScope scope)
{
    const bool everything = scope == ImportScope::Everything;
    const std::string topicFolder = assetRoot + "/" + name;
    std::vector<Listed> entries;
    listEntries(topicFolder, entries);

    // The unranked files go first, as the loose files join them below.
    std::vector<std::string> emptyUnranked;
    for (const Listed& entry : entries) {
        if (entry.kind == EntryKind::Folder && RankFromName(entry.name) == kRankUnranked) {
            const std::string path = topicFolder + "/" + entry.name;
            int seen = 0;
            changes += ImportFolder(collector, path, name, kRankUnranked, &seen);
            if (seen == 0)
                emptyUnranked.push_back(path);
        }
    }

    int progress = 0;
    for (const Listed& entry : entries) {
        if (cancelled(state))
            return false;
        const std::string path = topicFolder + "/" + entry.name;
        const int rank = RankFromName(entry.name);
        if (entry.kind == EntryKind::Folder && rank == kRankUnranked) {
            if (everything && std::find(emptyUnranked.begin(), emptyUnranked.end(), path) != emptyUnranked.end())
                removeEmptyFolder(path);
        } else if (entry.kind == EntryKind::Folder && rank != kRankUnknown) {
            // A thrown-away file goes to "_Delete", never into a rank folder: one found in a
            // folder of that name is the user's, and taking it in would send it there.
            if (!everything && rank == kRankThrowAway)
                continue;
            int seen = 0;
            changes += ImportFolder(collector, path, name, rank, &seen);
            progress += 100;
            if (window && topics <= 10)
                sendProgress(window, progress / (5 * topics) + 100 * finished / topics, kScanPhaseImport);
            if (everything && seen == 0)
                removeEmptyFolder(path);
        } else if (everything && entry.kind == EntryKind::File && !filekinds::isThumbsDb(entry.name)) {
            // Only what the collection can hold is filed; other files are the user's business.
            int64_t mtime = 0;
            if (kindOf(path, &mtime) != EntryKind::File)
                continue;
            if (filekinds::kindOf(path) == filekinds::FileKind::None) {
                ++leftOutFiles;
                continue;
            }
            const std::string unranked = subfolder(topicFolder, RankName(kRankUnranked));
            if (unranked.empty())
                continue;
            platform::Result<std::string> moved = platform::moveNoReplace(path, unranked + "/" + entry.name);
            if (!moved) {
                CLogger::Note("File not moved: " + moved.error());
                continue;
            }
            ++changes;
            ImportFile(collector, *moved, name, kRankUnranked, mtime);
        }
    }
    if (everything)
        removeEmptyFolder(topicFolder);
    return true;
}

bool CDirTree::closeImport(CAssetBucketDB& collector, int changes, ScanProgress* window, const int* state)
{
    // The new items' thumbnails are rendered on every core; they join the collector in the
    // order they were found. Each item keeps no picture: its thumbnail goes to the thumbnail
    // file with the next batch, at the index the item will be stored under, so that a long
    // import holds a batch of thumbnails at most. A cancel here stores nothing, as a cancel
    // during the walk: the spool then leaves the thumbnail file as it was.
    std::optional<CMainAssetDB::IconSpool> spool;
    if (g_mainDB)
        spool.emplace(*g_mainDB);
    // Whether the database will add the item as a new record (and so give it the next index).
    auto willBeAdded = [](const CAssetBase& item) {
        return item.rank != kRankThrowAway && !item.guid.isNull() && g_mainDB->FindByGuid(item.guid) < 0;
    };
    for (int i = 0; spool && i < collector.GetCount(); ++i) {
        if (willBeAdded(*collector.GetAt(i)))
            spool->Plan(i, Img16());
    }
    if (m_waitingImports && !m_waitingImports->empty()) {
        ImportPipeline pipeline(CMainAssetDB::kIconSide, CMainAssetDB::kIconSide, importThreads);
        ImportPipeline::Handlers handlers;
        handlers.ready = [&](ImportResult& result) {
            // An empty file is never taken in; it stays where it is.
            if (!result.item || platform::fileSize(result.item->path) == 0)
                return true;
            Img16 thumbnail;
            if (result.rendered) {
                result.item->MakeIcon(CMainAssetDB::kIconSide, CMainAssetDB::kIconSide, thumbnail);
                result.item->FreeAll();
            }
            const bool added = spool && willBeAdded(*result.item);
            const int position = collector.Add(std::move(result.item), -1, nullptr);
            if (added && position >= 0)
                spool->Plan(position, std::move(thumbnail));
            return true;
        };
        handlers.idle = [&] {
            if (window)
                window->onIdle();
            if (cancelled(state))
                pipeline.cancel();
        };
        pipeline.run(std::move(*m_waitingImports), handlers);
        m_waitingImports->clear();
        if (pipeline.cancelled() || cancelled(state))
            return false;
    }
    if (changes > 0 && g_mainDB) {
        spool->Flush();
        g_mainDB->StoreProcessedFromAssetBucket(collector, false, &*spool);
        spool->Keep();
        CMainAssetDB::PurgeAndSave();
        collector.RemoveThrowAway();
    }
    PurgeMissing();
    return true;
}

int CDirTree::ImportFolder(CAssetBucketDB& collector, const std::string& folder, const std::string& topic, int rank,
                           int* counter)
{
    const std::string source = folder.empty() ? assetRoot + "/" + topic + "/" + RankName(rank) : folder;
    // Without a rank name that would be the topic folder itself, whose files are not a rank's.
    if (folder.empty() && RankName(rank).empty())
        return 0;
    DIR* dir = ::opendir(source.c_str());
    if (!dir)
        return 0;
    // Stored files are told by name from the listing: most of a folder is stored, and asking
    // the file system about each of them would cost many times the listing. Only new names
    // are looked at closer, in the order of a listing.
    const int32_t storedFolder = m_storedPathsReady ? m_storedPaths.findFolder(source) : PathIndex::kNone;
    std::vector<std::string> fresh;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.' || filekinds::isThumbsDb(e->d_name))
            continue;
        const bool stored = m_storedPathsReady
                                ? storedFolder != PathIndex::kNone && m_storedPaths.find(storedFolder, e->d_name) >= 0
                                : g_mainDB && g_mainDB->FindByPath(source + "/" + e->d_name) >= 0;
        if (!stored) {
            fresh.emplace_back(e->d_name);
        } else if (counter && e->d_type != DT_DIR) {
            // A stored file is seen; what a link or an entry of unknown type is matters only
            // for new files.
            ++*counter;
        }
    }
    ::closedir(dir);
    std::sort(fresh.begin(), fresh.end(), [](const std::string& a, const std::string& b) { return platform::lessNoCase(a, b); });
    int count = 0;
    for (const std::string& name : fresh) {
        const std::string path = source + "/" + name;
        int64_t mtime = 0;
        if (kindOf(path, &mtime) != EntryKind::File)
            continue;
        if (counter)
            ++*counter;
        if (ImportFile(collector, path, topic, rank, mtime))
            ++count;
    }
    return count;
}

bool CDirTree::ImportFile(CAssetBucketDB& collector, const std::string& path, const std::string& topic, int rank,
                          int64_t fileTime)
{
    std::unique_ptr<CAssetBase> item = filekinds::makeItem(filekinds::kindOf(path), path);
    if (!item) {
        ++leftOutFiles;
        return false;
    }
    if (rank != kRankUnknown)
        item->rank = rank;
    if (!topic.empty())
        item->topic = topic;
    item->date = takendate::itemDate(path, fileTime);
    item->guid = AssetGuid::create();
    // A new picture stands as its camera took it; the stored ones never come here.
    if (m_waitingImports) {
        m_waitingImports->push_back(ImportJob{{}, std::move(item), true});
        return true;
    }
    cameraturn::applyTo(*item);
    return collector.Add(std::move(item), -1, nullptr) >= 0;
}

bool CDirTree::IsImageFile(const std::string& path) { return filekinds::isPicture(path); }

bool CDirTree::IsVideoFile(const std::string& path) { return filekinds::isVideo(path); }

bool CDirTree::IsSlideShowFile(const std::string& path) { return filekinds::isShow(path); }

void CDirTree::DeleteFolderTree(const std::string& folder, bool removeFolder, int* counter)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // A relative path or the file system's root is never what a caller means to empty.
    if (path.empty() || path[0] != '/' || path == "/")
        return;
    const int removed = platform::removeFolderContents(path);
    if (removed < 0)
        return;
    if (counter)
        *counter += removed;
    if (removeFolder)
        ::rmdir(path.c_str());
}

void CDirTree::CountCollection()
{
    std::fill(std::begin(stats), std::end(stats), 0);
    if (!canSearch(assetRoot))
        return;
    stats[kStatWaitingFiles] = CountUnprocessedFiles();
    for (const std::string& name : platform::listDirectory(assetRoot, platform::ListFlags::Folders)) {
        const std::string folder = assetRoot + "/" + name;
        if (kindOf(folder) != EntryKind::Folder)
            continue;
        if (platform::equalNoCase(name, specialFolders[kDeleteFolder])) {
            stats[kStatDeletedFiles] += CountFolder(folder, true, 0);
        } else if (platform::equalNoCase(name, specialFolders[kExportFolder])) {
            stats[kStatExportedFiles] += CountFolder(folder, true, 0);
        } else if (platform::equalNoCase(name, specialFolders[kSlideshowFolder])) {
            const int n = CountFolder(folder, true, 0);
            stats[kStatSlideShows] += n;
            stats[kStatSlideShowsByRank + kRankUnranked] += n;
        } else if (!IsSpecialFolder(name)) {
            ++stats[kStatTopicFolders];
            for (const std::string& sub : platform::listDirectory(folder, platform::ListFlags::Folders)) {
                const int rank = RankFromName(sub);
                if (rank != kRankUnknown)
                    CountFolder(folder + "/" + sub, false, rank);
            }
        }
    }
}

int CDirTree::CountFolder(const std::string& folder, bool plain, int rank)
{
    int visited = 0;
    for (const std::string& name : platform::listDirectory(folder, platform::ListFlags::Files)) {
        const std::string path = folder + "/" + name;
        if (filekinds::isThumbsDb(name) || kindOf(path) != EntryKind::File)
            continue;
        ++visited;
        if (plain || rank < 0 || rank >= kRankCount)
            continue;
        if (IsImageFile(path)) {
            ++stats[kStatImages];
            ++stats[kStatImagesByRank + rank];
        } else if (IsVideoFile(path)) {
            ++stats[kStatVideos];
            ++stats[kStatVideosByRank + rank];
        } else if (IsSlideShowFile(path)) {
            ++stats[kStatSlideShows];
            ++stats[kStatSlideShowsByRank + rank];
        }
    }
    return visited;
}

void CDirTree::ReturnAllToUnprocessed(const std::string& target)
{
    if (unprocessedFolders.empty())
        return;
    const std::string to = target.empty() ? unprocessedFolders.front() : target;
    std::vector<std::string> rankFolders;
    std::vector<std::string> topicFolders;
    for (const std::string& name : platform::listDirectory(assetRoot)) {
        const std::string path = assetRoot + "/" + name;
        const EntryKind kind = kindOf(path);
        if (kind == EntryKind::File) {
            MoveFileTo(name, to, assetRoot);
        } else if (kind != EntryKind::Folder) {
            continue;
        } else if (platform::equalNoCase(name, specialFolders[kSlideshowFolder])) {
            MoveFolderFiles(path, to, false);
        } else if (!IsSpecialFolder(name)) {
            topicFolders.push_back(path);
            for (const std::string& sub : platform::listDirectory(path)) {
                const std::string subPath = path + "/" + sub;
                const EntryKind subKind = kindOf(subPath);
                if (subKind == EntryKind::Folder) {
                    rankFolders.push_back(subPath);
                    MoveFolderFiles(subPath, to, false);
                } else if (subKind == EntryKind::File) {
                    MoveFileTo(sub, to, path);
                }
            }
        }
    }
    for (const std::string& folder : rankFolders)
        removeEmptyFolder(folder);
    for (const std::string& folder : topicFolders)
        removeEmptyFolder(folder);
}

int CDirTree::MoveFolderFiles(const std::string& folder, const std::string& target, bool removeFolder)
{
    const std::string to = target.empty() && !unprocessedFolders.empty() ? unprocessedFolders.front() : target;
    for (const std::string& name : platform::listDirectory(folder, platform::ListFlags::Files)) {
        if (kindOf(folder + "/" + name) == EntryKind::File)
            MoveFileTo(name, to, folder);
    }
    if (removeFolder)
        removeEmptyFolder(folder);
    return 1;
}

int CDirTree::MoveFileTo(const std::string& name, const std::string& target, const std::string& source)
{
    const std::string from = source + "/" + name;
    if (filekinds::isThumbsDb(name))
        return ::unlink(from.c_str()) == 0 ? 0 : -1;
    const std::string to = target.empty() && !unprocessedFolders.empty() ? unprocessedFolders.front() : target;
    if (to.empty())
        return -1;
    platform::Result<std::string> moved = platform::moveNoReplace(from, to + "/" + name);
    if (!moved) {
        CLogger::Note("File not moved: " + moved.error());
        return -1;
    }
    m_movedAway.insert(from);
    return 1;
}
