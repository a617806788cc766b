// Handing working lists back to the collection database, and the purge that drops
// thrown-away records.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/MainDbFile.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Services.h"

namespace {

constexpr char kNoGuidMessage[] = "CMainAssetDB::StoreProcessedFromAssetBucket - no guid defined";
// What the user hears of a database that could not be saved: what, where and why.
std::string notSavedMessage(const std::string& file, const std::string& reason)
{
    return "Your collection could not be saved to\n" + file + "\n(" + reason +
           ").\n\nThe ranks, topics and edits of this session are kept and saved again with your next "
           "change and when the program closes. Make room on the disk or make the folder writable.";
}

}  // namespace

int CMainAssetDB::StoreProcessedFromAssetBucket(CAssetBucketDB& list, bool fileNewItems, IconSpool* madeThumbnails)
{
    int added = 0;
    for (int position = 0; position < list.GetCount(); ++position) {
        CAssetBase* item = list.GetAt(position);
        if (!item)
            continue;
        const int index = CheckedIndex(list.GetDbIndex(position), *item);
        if (index < 0) {
            if (item->rank == kRankThrowAway) {
                const int stored = FindByGuid(item->guid);
                ThrowAwayFile(*item, stored);
                if (stored >= 0)
                    m_items[size_t(stored)]->rank = kRankThrowAway;
            } else if (item->guid.isNull()) {
                platform::messageBox(nullptr, kNoGuidMessage, constants::kTitleMain);
            } else if (const int stored = FindByGuid(item->guid); stored >= 0) {
                UpdateRecord(stored, *item);
            } else {
                StoreNew(list, position, *item, fileNewItems, madeThumbnails, added);
            }
        } else if (item->rank == kRankThrowAway) {
            ThrowAwayFile(*item, index);
            m_items[size_t(index)]->rank = kRankThrowAway;
        } else {
            UpdateRecord(index, *item);
        }
    }
    // A failure is logged with its reason by WriteIcons; the thumbnails stay in memory.
    WriteIcons();
    return added;
}

void CMainAssetDB::StoreNew(CAssetBucketDB& list, int position, CAssetBase& item, bool fileNewItems,
                            IconSpool* madeThumbnails, int& added)
{
    if (fileNewItems && g_dirTree)
        g_dirTree->FileAssetIntoFolder(&item);
    const int index = AddCopy(item);
    if (index < 0)
        return;
    list.SetDbIndex(position, index);
    ++added;
    const int planned = madeThumbnails ? madeThumbnails->PlannedIndex(position) : -1;
    if (planned >= 0 && planned == index && madeThumbnails->Written(index)) {
        // Its thumbnail is in the file already, where it is read from when asked for.
        m_items[size_t(index)]->FreeAll();
        return;
    }
    Img16 made = planned >= 0 ? madeThumbnails->Take(position) : Img16();
    if (made.width() == kIconSide && made.height() == kIconSide) {
        iconSlot(index) = std::move(made);
        m_items[size_t(index)]->FreeAll();
    } else {
        MakeRecordIcon(index);
    }
}

void CMainAssetDB::UpdateRecord(int index, const CAssetBase& item)
{
    m_items[size_t(index)]->CopyFrom(item);
    MakeRecordIcon(index);
}

void CMainAssetDB::MakeRecordIcon(int index)
{
    CAssetBase& record = *m_items[size_t(index)];
    record.MakeIcon(kIconSide, kIconSide, iconSlot(index));
    // The thumbnail is what the database shows; a record keeps no pictures of its own.
    record.FreeAll();
}

void CMainAssetDB::ThrowAwayFile(CAssetBase& item, int index)
{
    if (!item.managedFile || !g_dirTree)
        return;
    const std::string oldPath = item.path;
    const std::string newPath = g_dirTree->MoveToDeleteFolder(oldPath);
    if (newPath.empty())
        return;
    item.path = newPath;
    if (CAssetBase* record = GetAt(index); record && record->path == oldPath)
        record->path = newPath;
}

bool CMainAssetDB::HasThrowAway() const
{
    for (const auto& item : m_items) {
        if (item->rank == kRankThrowAway)
            return true;
    }
    return false;
}

bool CMainAssetDB::PurgeAndSave()
{
    if (!g_mainDB)
        return false;
    const bool saved = purgeAndSaveOnce();
    g_mainDB->tellUnsavedOnce();
    return saved;
}

bool CMainAssetDB::SaveUnsavedChanges()
{
    if (!g_mainDB || !g_mainDB->HasUnsavedChanges())
        return true;
    purgeAndSaveOnce();
    return !g_mainDB->HasUnsavedChanges();
}

void CMainAssetDB::tellUnsavedOnce()
{
    if (!m_unsaved || m_failureTold)
        return;
    m_failureTold = true;
    platform::messageBox(nullptr, notSavedMessage(m_unsavedFile, m_unsavedReason), constants::kTitleMain,
                         platform::Buttons::Ok, platform::Icon::Warning);
}

bool CMainAssetDB::purgeAndSaveOnce()
{
    if (!g_mainDB->HasThrowAway() || !g_dirTree) {
        const bool saved = g_mainDB->Save();
        return g_mainDB->DumpText() && saved;
    }

    // The new thumbnail file is built aside and takes the old one's place only once the purged
    // database is saved. The purge's mark says at every step which files belong together, so
    // that the start after a crash finishes or undoes what was cut short (finishInterruptedPurge).
    const std::string newIconPath = assetdb::NewIconDbPath();
    std::unique_ptr<CMainAssetDB> purged;
    platform::Status step = clearWayForNewIcons(newIconPath);
    if (step)
        step = assetdb::savePurgeMark({});
    if (step) {
        purged = g_mainDB->WithoutThrowAway(newIconPath);
        if (!purged)
            step = platform::fail("the thumbnails could not be written to " + newIconPath);
    }
    if (step) {
        assetdb::PurgeMark built;
        built.complete = true;
        built.count = purged->GetCount();
        built.guids = assetdb::guidsDigest(purged->m_items);
        built.iconBytes = platform::fileSize(newIconPath);
        step = assetdb::savePurgeMark(built);
    }
    if (!step || !purged->Save()) {
        std::remove(newIconPath.c_str());
        platform::removeFile(assetdb::PurgeMarkPath());
        CLogger::Note("Database not purged." + (step ? std::string() : " " + step.error()));
        // What the hand-backs changed is kept all the same, with the thumbnails it matches.
        g_mainDB->Save();
        g_mainDB->DumpText();
        return false;
    }
    const platform::Status iconsPlaced = platform::renameDurably(newIconPath, assetdb::IconDbPath());
    if (iconsPlaced)
        platform::removeFile(assetdb::PurgeMarkPath());
    else
        // The mark stays: the next start puts the new thumbnails in place. Until then the old
        // file does not fit the purged database, which therefore reads none of it.
        CLogger::Note("Thumbnails not replaced: " + iconsPlaced.error());
    purged->m_iconsTrusted = iconsPlaced.ok();
    delete g_mainDB;
    g_mainDB = purged.release();
    return g_mainDB->DumpText() && iconsPlaced.ok();
}

platform::Status CMainAssetDB::clearWayForNewIcons(const std::string& newIconPath)
{
    if (!platform::pathExists(newIconPath))
        return {};
    if (!platform::isRegularFile(newIconPath) || platform::isSymbolicLink(newIconPath))
        return platform::fail(newIconPath + " is in the way");
    // Only a purge of ours whose mark names the file may drop it; any other file of that name is
    // kept beside, never written over.
    if (assetdb::readPurgeMark()) {
        if (std::remove(newIconPath.c_str()) != 0)
            return platform::fail("cannot remove " + newIconPath + ": " + std::strerror(errno));
        return {};
    }
    const platform::Result<std::string> kept = platform::moveNoReplace(newIconPath, newIconPath + ".other");
    if (!kept)
        return platform::fail(kept.error());
    CLogger::Note("A file that was not ours stood at " + newIconPath + ": kept as " + *kept + ".");
    return {};
}

std::unique_ptr<CMainAssetDB> CMainAssetDB::WithoutThrowAway(const std::string& iconPath)
{
    auto purged = std::make_unique<CMainAssetDB>();
    // The purged database replaces the version of the file this one knows.
    purged->m_stampedFile = m_stampedFile;
    purged->m_stamp = m_stamp;
    if (!purged->OpenIconFile(iconPath))
        return nullptr;
    const bool oldFileOpen = OpenIconFile();
    bool ok = true;
    for (int j = 0; j < GetCount() && ok; ++j) {
        const CAssetBase& record = *m_items[size_t(j)];
        if (record.rank == kRankThrowAway)
            continue;
        const int k = purged->AddCopy(record);
        if (k < 0)
            continue;
        // Thumbnails held in memory stay there; the others only pass through on their way to
        // the new file, so a purge never loads the whole thumbnail file into memory.
        Img16& target = purged->iconSlot(k);
        const bool held = holdsIcon(j);
        if (held)
            target.CopyTo(m_icons[size_t(j)]);
        else if (oldFileOpen && m_iconsTrusted)
            m_iconFile.readRecord(j, GetCount(), target);
        ok = purged->WriteIcon(k);
        if (!held)
            target.FreePixels();
    }
    CloseIconFile();
    // On the disk before it can take the old file's place.
    ok = ok && purged->m_iconFile.sync();
    purged->CloseIconFile();
    if (!ok)
        return nullptr;
    return purged;
}
