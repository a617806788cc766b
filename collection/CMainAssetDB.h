#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collection/CAssetBase.h"
#include "collection/IconDbFile.h"
#include "platform/FileOps.h"
#include "imaging/Img16.h"

class CAssetBucketDB;
class CGizmoBucketDB;

// What FindNearestColour found: the reference colour's components minus the chosen picture's.
struct ColourDifferences {
    int32_t dB = 0;
    int32_t dG = 0;
    int32_t dR = 0;
};

// The collection database in memory: every stored item, in database order, and a thumbnail per
// item (loaded from "icondb.kvi" when first asked for). An item's position is its database
// index; indices hold until PurgeAndSave rebuilds the database. Screens never edit records
// directly: they work on copies in working lists and hand them back through
// StoreProcessedFromAssetBucket.
//
// The process-wide object is g_mainDB. PurgeAndSave may replace it, so nobody keeps its
// address across that call.
//
// Implemented in CMainAssetDB.cpp (records, thumbnails, files), CMainAssetDBQueries.cpp (the
// list fillers and searches) and CMainAssetDBStore.cpp (storing lists back, the purge).
class CMainAssetDB {
public:
    static constexpr int kIconSide = IconDbFile::kSide;

    CMainAssetDB();
    virtual ~CMainAssetDB();
    CMainAssetDB(const CMainAssetDB&) = delete;
    CMainAssetDB& operator=(const CMainAssetDB&) = delete;

    // Deletes every item and thumbnail.
    virtual void Clear();

    int GetCount() const { return int(m_items.size()); }
    // Appends the item (taking it over) with an empty thumbnail; returns its index.
    int Add(std::unique_ptr<CAssetBase> item);
    // Appends a copy of the same kind; -1 for a kind other than picture, video or slide show.
    int AddCopy(const CAssetBase& item);
    CAssetBase* GetAt(int index) const;

    // The highest index whose item has the GUID (all 16 bytes), or -1.
    int FindByGuid(const AssetGuid& guid) const;
    // The highest index whose item has exactly this path, or -1. Linux names are case-sensitive:
    // two files that differ in case are two items.
    int FindByPath(const std::string& path) const;
    // The distinct topics in database order (exact comparison); returns their number.
    int GetTopics(std::vector<std::string>& topics) const;
    // A list item's record: its index when the record there has the item's GUID, otherwise
    // wherever the GUID is now (indices held by lists go stale when a purge rebuilds the
    // database), or -1.
    int CheckedIndex(int index, const CAssetBase& item) const;

    // The picture whose average colour is nearest (sum of the channel distances) to colour
    // 0x00RRGGBB, skipping the item with skip's GUID. An exact match ends the backward scan;
    // among equal distances the highest index wins. -1 when there is no other picture.
    int FindNearestColour(uint32_t colour, const CAssetBase* skip, ColourDifferences* differences) const;

    // The list fillers append copies with the list's AddCopy (each with its database index),
    // scanning from the last item to the first; they return the list's item count. Topics
    // compare without regard to case.
    // Items of the topic whose rank r satisfies minimumRank <= r < 5.
    int FillBucketByTopicAndRank(CAssetBucketDB& list, const std::string& topic, int minimumRank) const;
    // Empties the picker's list first, then appends every item of the topic.
    int FillBucketByTopic(CGizmoBucketDB& list, const std::string& topic) const;
    // Items of an enabled kind and the topic whose rank (at most 4) has its bit in rankMask.
    int FillBucketFiltered(CAssetBucketDB& list, const std::string& topic, uint32_t rankMask, bool pictures,
                           bool slideShows, bool videos) const;
    // Items whose topic or caption contains the text (ASCII case folded), each GUID once.
    int FillBucketBySearch(CAssetBucketDB& list, const std::string& text) const;
    // The picker's query for the count items nearest to a date and a colour; returns the number
    // of relation rows added, refreshed or removed.
    int FillGizmoNearest(CGizmoBucketDB& list, int64_t date, uint32_t colour, int count) const;

    // The database file (an empty path means the data folder's "maindb.kvd"). Load replaces
    // the contents; false when there is no readable version-11 file.
    bool Load(const std::string& path = {});
    // Writes aside and renames over the old file, then logs "Database Saved.". A failure is
    // logged with its reason and leaves the old file whole; the records stay as they are and
    // count as unsaved until a save succeeds.
    bool Save(const std::string& path = {});
    // The text dump "maindb.txt" (an empty path means the data folder's); a failure is logged.
    bool DumpText(const std::string& path = {});
    // Whether the last save failed, so that the file lacks what the records hold; where it was
    // to be saved and why it was not.
    bool HasUnsavedChanges() const { return m_unsaved; }
    const std::string& UnsavedFile() const { return m_unsavedFile; }
    const std::string& UnsavedReason() const { return m_unsavedReason; }

    // Thumbnails of the new items a list will add, made before the list is handed back (the
    // import makes them as it renders) and handed to the thumbnail file in batches as they come,
    // each at the index its item will be stored under: the database's count on, in list order.
    // So a long import holds a batch of thumbnails at most, and the database holds none of
    // them afterwards (they are read from the file when asked for). Until Keep, a spool that
    // ends cuts the file back to what it was: an import cancelled before it stored its list
    // leaves the thumbnail file as it found it.
    class IconSpool {
    public:
        static constexpr int kBatch = 64;

        // For new items of this database, in its default thumbnail file.
        explicit IconSpool(const CMainAssetDB& db);
        ~IconSpool();
        IconSpool(const IconSpool&) = delete;
        IconSpool& operator=(const IconSpool&) = delete;

        // The item at list position will be added: it takes the next index, and its
        // thumbnail (none when empty) waits for the next batch.
        void Plan(int position, Img16&& icon);
        // Writes the waiting thumbnails; those the file does not take stay in memory.
        void Flush();
        // The index planned for the list position, or -1.
        int PlannedIndex(int position) const;
        // The thumbnail planned for a position, back in memory (from the file when it was
        // written); empty when it had none.
        Img16 Take(int position);
        // The thumbnail planned for index is in the file.
        bool Written(int index) const;
        // The list was stored: the records written belong to the database now.
        void Keep() { m_kept = true; }
        // Thumbnails in memory, waiting or not taken by the file.
        int Held() const { return int(m_waiting.size()); }

    private:
        struct Waiting {
            int index;
            Img16 icon;
        };
        std::string m_path;
        int m_first;
        int m_planned = 0;
        int64_t m_sizeBefore = -1;  // -1: there was no file
        bool m_touched = false;
        bool m_kept = false;
        std::vector<int> m_indexOf;      // by list position, -1 where nothing is planned
        std::vector<char> m_written;     // by index - m_first
        std::vector<Waiting> m_waiting;  // not (yet) in the file
    };

    // Hands a working list back: new items are stored (and with fileNewItems their files
    // filed into topic and rank folders), stored ones updated, thrown-away ones marked and
    // their files moved to "_Delete". The list's indices of new items are set. Thumbnails a
    // spool holds for new items are taken over by their records instead of being rendered
    // again. Returns the number of items added.
    int StoreProcessedFromAssetBucket(CAssetBucketDB& list, bool fileNewItems, IconSpool* madeThumbnails = nullptr);
    // Drops thrown-away records from the process-wide database (replacing the object when any
    // was dropped, with a thumbnail file rebuilt to match) and saves it with its dump. False
    // when there is no database or a file could not be written. When the database itself
    // could not be saved, the user is told (once, until a save succeeds again) what could not
    // be saved, where and why; the changes stay in memory for the next save.
    static bool PurgeAndSave();
    // At the end of a run: saves once more when the last save failed, telling nobody (the
    // caller asks the user what to do while it fails). True when nothing is left unsaved.
    static bool SaveUnsavedChanges();

    // The thumbnail file (an empty path means the data folder's "icondb.kvi"), held open only
    // between OpenIconFile and CloseIconFile.
    bool OpenIconFile(const std::string& path = {});
    void CloseIconFile();
    bool ReadIcon(int index);
    bool WriteIcon(int index);
    // Every thumbnail held in memory into the default file; false when it cannot be opened or
    // a record cannot be written.
    bool WriteIcons();
    // The thumbnail of the item, loaded from the file when not held yet; null for an index
    // outside the database. It may hold no pixels when the file has no record for it.
    Img16* GetIcon(int index);

    // Whether the thumbnail file belongs to this database: a file with records past the last
    // item's (a crash between the database and its thumbnails) is never read, found so when the
    // default database is loaded; its thumbnails then come from the pictures.
    bool IconsTrusted() const { return m_iconsTrusted; }
    // Makes every thumbnail again from the items' pictures (rendered on every core) into a new
    // thumbnail file that replaces the old one whole; idle is called while the workers render.
    // False, with the old file kept, when it cannot be written.
    bool RemakeIcons(const std::function<void()>& idle = {});

private:
    // A thrown-away item's file goes to "_Delete" when it is the collection's own; the item
    // (and the record at index, when there is one) follows it there.
    void ThrowAwayFile(CAssetBase& item, int index);
    void StoreNew(CAssetBucketDB& list, int position, CAssetBase& item, bool fileNewItems, IconSpool* madeThumbnails,
                  int& added);
    void UpdateRecord(int index, const CAssetBase& item);
    // The record's thumbnail made anew from the item's picture; the record keeps no images.
    void MakeRecordIcon(int index);
    bool HasThrowAway() const;
    // A copy of the database without thrown-away records, its thumbnails written into a new
    // file at iconPath; null when that file cannot be written.
    std::unique_ptr<CMainAssetDB> WithoutThrowAway(const std::string& iconPath);
    // Before a purge builds its thumbnail file: a file of that name left by a purge of ours goes,
    // any other is moved aside.
    static platform::Status clearWayForNewIcons(const std::string& newIconPath);

    static bool purgeAndSaveOnce();
    void checkIconFile();
    // Before a save over file: when another program replaced the version this object read or
    // last wrote, that version is moved aside (never written over) and the user told.
    void keepVersionWrittenElsewhere(const std::string& file);
    void noteFailure(const std::string& line);
    void tellUnsavedOnce();

    std::vector<std::unique_ptr<CAssetBase>> m_items;
    // The thumbnail held for an index, its slot made when first needed.
    Img16& iconSlot(int index);
    bool holdsIcon(int index) const;

    // m_icons[i] is the thumbnail of m_items[i]. It is made when a thumbnail is first asked
    // for or made, not by a load, and indices past its end hold none.
    std::vector<Img16> m_icons;
    IconDbFile m_iconFile;
    bool m_iconsTrusted = true;

    // The last save of the database file failed: where and why. The user hears of it once
    // until a save succeeds again.
    bool m_unsaved = false;
    std::string m_unsavedFile;
    std::string m_unsavedReason;
    bool m_failureTold = false;
    // The database file as this object last read or wrote it (or found it missing).
    std::string m_stampedFile;
    platform::FileStamp m_stamp;
};

extern CMainAssetDB* g_mainDB;
