// Handing working lists back to the collection database, and the purge that drops
// thrown-away records.

#include <cstdio>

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

int CMainAssetDB::StoreProcessedFromAssetBucket(CAssetBucketDB& list, bool fileNewItems,
                                                std::vector<Img16>* madeThumbnails)
{
    int added = 0;
    for (int position = 0; position < list.GetCount(); ++position) {
        CAssetBase* item = list.GetAt(position);
        if (!item)
            continue;
        Img16* made = madeThumbnails && size_t(position) < madeThumbnails->size() ? &(*madeThumbnails)[size_t(position)]
                                                                                  : nullptr;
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
                StoreNew(list, position, *item, fileNewItems, made, added);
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
                            Img16* madeThumbnail, int& added)
{
    if (fileNewItems && g_dirTree)
        g_dirTree->FileAssetIntoFolder(&item);
    const int index = AddCopy(item);
    if (index < 0)
        return;
    list.SetDbIndex(position, index);
    ++added;
    if (madeThumbnail && madeThumbnail->width() == kIconSide && madeThumbnail->height() == kIconSide) {
        iconSlot(index) = std::move(*madeThumbnail);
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
    PurgeAndSave();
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
    // database is saved, so the two files on disk always belong together.
    const std::string newIconPath = assetdb::NewIconDbPath();
    std::unique_ptr<CMainAssetDB> purged = g_mainDB->WithoutThrowAway(newIconPath);
    if (!purged || !purged->Save()) {
        std::remove(newIconPath.c_str());
        CLogger::Note("Database not purged.");
        // What the hand-backs changed is kept all the same, with the thumbnails it matches.
        g_mainDB->Save();
        g_mainDB->DumpText();
        return false;
    }
    const platform::Status iconsPlaced = platform::renameDurably(newIconPath, assetdb::IconDbPath());
    if (!iconsPlaced)
        CLogger::Note("Thumbnails not replaced: " + iconsPlaced.error());
    delete g_mainDB;
    g_mainDB = purged.release();
    return g_mainDB->DumpText() && iconsPlaced.ok();
}

std::unique_ptr<CMainAssetDB> CMainAssetDB::WithoutThrowAway(const std::string& iconPath)
{
    // A file left by an earlier run that stopped half-way would lend its records to this one.
    std::remove(iconPath.c_str());
    auto purged = std::make_unique<CMainAssetDB>();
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
        else if (oldFileOpen)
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
