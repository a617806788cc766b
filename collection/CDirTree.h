#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "collection/CollectionLock.h"
#include "collection/PathIndex.h"
#include "platform/ProgramKind.h"
#include "platform/Result.h"

class CAssetBase;
class CAssetBucketDB;
class ScanProgress;
struct ImportJob;
struct ScanRequest;

// The process-wide folder-and-settings object: where the collection, its data and the program
// data live, the folders to search for new files, the product's settings and the small shell
// services the screens share. Created first at start-up, deleted last.
//
// Implemented in CDirTree.cpp (folders, settings, the file cursor, shell services),
// CDirTreeScan.cpp (the collection scan), CDirTreeFiling.cpp (filing and throwing away) and
// CDirTreeWallpaper.cpp.
class CDirTree {
public:
    // The special folders by their place in specialFolders (GetFolderName takes the same
    // numbers). Every other folder directly under the root is a topic folder.
    enum SpecialFolder : int {
        kRootFolder = 0,       // "KVT": the collection folder's own default name
        kDataFolder = 1,       // "_Data": the databases, "Unproc.txt", the log
        kDeleteFolder = 2,     // "_Delete": files of thrown-away items
        kExportFolder = 3,     // "_Export": exports and the wallpaper picture
        kSlideshowFolder = 4,  // "_Slideshow": show files
        kNewFolder = 5,        // "_New": where new files wait; always the first folder to search
    };
    static constexpr int kSpecialFolderCount = 7;  // the last one is ""
    static constexpr int kStatCount = 28;
    // Where CountCollection puts its counts in stats; the by-rank blocks hold ranks 0 to 6.
    static constexpr int kStatWaitingFiles = 0;
    static constexpr int kStatDeletedFiles = 1;
    static constexpr int kStatExportedFiles = 2;
    static constexpr int kStatTopicFolders = 3;
    static constexpr int kStatImages = 4;
    static constexpr int kStatSlideShows = 5;
    static constexpr int kStatVideos = 6;
    static constexpr int kStatImagesByRank = 7;
    static constexpr int kStatVideosByRank = 14;
    static constexpr int kStatSlideShowsByRank = 21;

    explicit CDirTree(platform::ProgramKind kind = platform::programKind());
    virtual ~CDirTree();
    CDirTree(const CDirTree&) = delete;
    CDirTree& operator=(const CDirTree&) = delete;

    const std::string& GetFolderName(int index) const;

    // Settings under the product key. The key path and root flag name another key; no caller
    // of this system passes them, and both land in the product key. A write that fails (a full
    // disk) keeps what was stored, is logged with its reason and gives false.
    bool WriteRegString(const std::string& name, const std::string& text, const std::string& keyPath = {},
                        bool machineRoot = false);
    std::string ReadRegString(const std::string& name, const std::string& keyPath = {}, bool machineRoot = false);
    bool WriteRegDword(const std::string& name, uint32_t value, const std::string& keyPath = {},
                       bool machineRoot = false);
    bool ReadRegDword(uint32_t& value, const std::string& name, const std::string& keyPath = {},
                      bool machineRoot = false);
    // Why the last setting that could not be written failed ("<file>: No space left on
    // device"), until cleared; empty when none failed.
    const std::string& LastSettingsError() const { return m_settingsError; }
    void ClearSettingsError() { m_settingsError.clear(); }

    // Appends the folder unless it is listed already (compared without regard to case); true
    // when appended. Any folder can be listed: "Unproc.txt" keeps one with commas in its name
    // quoted, so that it reads back whole.
    bool AddUnprocessedFolder(const std::string& folder);
    void RemoveUnprocessedFolder(const std::string& folder);
    // The files waiting in the folders to search that CHOOSE takes: pictures, videos and shows.
    int CountUnprocessedFiles();
    std::string FirstUnprocessedFile();
    std::string NextUnprocessedFile();
    std::string FindFirstInFolder(const std::string& folder, const std::string& pattern = "*.*");
    std::string FindNextInFolder();
    bool FileExists(const std::string& path) const;
    bool IsSpecialFolder(const std::string& name) const;
    int CountTopicFolders() const;
    void MakeUniquePath(std::string& path) const;
    void RenameLegacySlideShows(const std::string& folder = {});
    std::string GetImageFilter(bool shortForm) const;
    std::string GetAudioFilter(bool shortForm) const;
    std::string GetVideoFilter(bool shortForm) const;
    std::string GetDefaultBrowseFolder() const;
    // The show file the CHOOSE screen hands to the USE screen: "temp1.qvr" in the data folder.
    std::string GetTempSlideShowPath() const;
    std::string GetInitialAudioFolder();
    void SetInitialAudioFolder(const std::string& folder);
    // Opens the program's help pages in the browser. When nothing opens them (no browser, no
    // handler), the user is told where the help file is, so it can be opened by hand.
    void ShowHelpFile();
    std::string HelpFilePath() const;
    bool OpenDocument(const std::string& page);
    // Shows the folder that holds the file in the desktop's file manager; tells the user when
    // the folder is not there or nothing showed it. False when that was clear at once.
    bool ExploreFolderOf(const std::string& path);
    // Renders a picture item with its edits into "_Export"/wallpaper.bmp and makes that the
    // desktop wallpaper; false for other kinds, or when the file or the desktop fails.
    bool SetAsWallpaper(CAssetBase& item);
    // The first half of SetAsWallpaper: the rendered picture written to WallpaperPath(); false
    // for other kinds, or when the picture cannot be read or the file written.
    bool SaveWallpaperPicture(CAssetBase& item);
    // Where the wallpaper picture is saved: "wallpaper.bmp" in "_Export".
    std::string WallpaperPath() const;
    void PlaySoundFile(const std::string& name, bool asynchronous);

    // Files the item into root/topic/rank under a free name: a managed file is moved, an
    // unmanaged one copied (the copy then belongs to the collection); the item's path becomes
    // the new one. An empty topic becomes "NO TOPIC". 0 done, -1 no item, -3 the topic folder
    // or -4 the rank folder cannot be made (or the rank has none), -5 the file could not be
    // moved or copied: the item keeps its path.
    int FileAssetIntoFolder(CAssetBase* item);
    // Moves the file into "_Delete" under a free name; returns its new path, or "" when the file
    // stays where it is.
    std::string MoveToDeleteFolder(const std::string& path);

    // The collection scan (CDirTreeScan.cpp): keeps the database and the folder tree in
    // agreement. No move ever replaces a file; a file that cannot be moved stays where it is.
    //
    // Verify, then (with the request's import flag) import, reporting to the request's window.
    void RunCollectionUpdate(ScanRequest& caller);
    // Notes the items whose files are gone in missingFiles and throws away items that repeat an
    // earlier item's path; with purge, the missing items are thrown away too. The number of
    // missing files; -1 without a database or while scanning is off; -3 when cancelled.
    int VerifyDatabaseFiles(bool purge, ScanProgress* window = nullptr, int* state = nullptr);
    // What an import takes in: everything new (the options' update), or only the files that lie
    // filed in a topic's rank folders without a record, with that topic and rank (the start's
    // check: a save that was lost, at a crash or on a full disk, costs no judgement). Files only
    // filed in rank folders are touched by the second: nothing is moved, no folder removed.
    enum class ImportScope { Everything, FiledOnly };
    // Takes in the files that appeared in the topic, rank and show folders, sends files dropped
    // into the root to "_New" and purges what the verify found missing. The number of files
    // taken in or moved; -2 when cancelled.
    int ImportNewFiles(ScanProgress* window = nullptr, int* state = nullptr, ImportScope scope = ImportScope::Everything);
    // Imports the folder's files the database does not hold (an empty folder means the rank's
    // folder of the topic; rank kRankUnknown keeps each item's own). The counter, when given,
    // receives every file seen. Returns the number of items made.
    int ImportFolder(CAssetBucketDB& collector, const std::string& folder, const std::string& topic, int rank,
                     int* counter = nullptr);
    // A new item for a picture, video or show file, with a fresh GUID and the time the picture
    // was taken (its EXIF time, else the file's); false (nothing added, one more file left
    // out) for any other file. Inside ImportNewFiles the item waits for the import pipeline,
    // which renders it, before it joins the collector.
    bool ImportFile(CAssetBucketDB& collector, const std::string& path, const std::string& topic, int rank,
                    int64_t fileTime);
    // Throws away the items listed in missingFiles, unless so many are missing that the
    // collection's drive is more likely gone than its files. Files the program itself moved
    // away (MoveFileTo: Unprocess) are gone for certain: their items always go.
    void PurgeMissing();
    static bool IsImageFile(const std::string& path);
    static bool IsVideoFile(const std::string& path);
    static bool IsSlideShowFile(const std::string& path);
    // Deletes everything below the folder, descending into subfolders but never through a
    // link; with removeFolder the folder goes too. Each deleted file adds one to the counter.
    void DeleteFolderTree(const std::string& folder, bool removeFolder, int* counter = nullptr);
    // Fills stats.
    void CountCollection();
    // The folder's plain files but "thumbs.db"; unless plain, each typed file is added to stats
    // under its kind and the rank.
    int CountFolder(const std::string& folder, bool plain, int rank);
    // Moves every topic file and show file back to the target (empty: the first folder to
    // search) and removes the topic and rank folders left empty.
    void ReturnAllToUnprocessed(const std::string& target = {});
    int MoveFolderFiles(const std::string& folder, const std::string& target, bool removeFolder);
    // 1 moved, 0 a "thumbs.db" deleted instead, -1 failed (the file stays).
    int MoveFileTo(const std::string& name, const std::string& target, const std::string& source);

    // The maker's web site address (a setting) with a path appended.
    std::string MakerWebPage(const std::string& path) const;

    std::string productName;
    std::string assetRoot;
    std::string dataFolder;
    std::string systemFolder;
    bool scanEnabled = true;
    std::string specialFolders[kSpecialFolderCount];
    std::vector<std::string> missingFiles;
    // Files the last import found in the topic, rank and show folders and left where they
    // were, since they are no pictures, videos or shows.
    int leftOutFiles = 0;
    // Threads the import renders new items on; 0 means one per usable core.
    int importThreads = 0;
    bool firstRun = false;
    // Writes the folders to search to "Unproc.txt" (aside and renamed into place); a failure
    // keeps the old file and carries the system's reason. The destructor calls it too.
    platform::Status SaveUnprocessedList() const;
    // The destructor writes the folders to search back to "Unproc.txt" unless this is cleared
    // (a program that ends before it started its work leaves the file as it was). The main
    // program writes them while it keeps the collection; the others only a list they changed,
    // and only while no other program keeps the collection.
    bool saveListOnExit = true;
    // Whether this main program keeps the collection: it holds the collection's lock from its
    // creation to its end (CollectionLock). False when another main program keeps it: nothing is
    // written into the collection then, and the program ends. The other programs keep none.
    bool ownsCollection() const { return m_lock && m_lock->held(); }
    int cursorFolder = 0;
    std::vector<std::string> unprocessedFolders;
    std::string browseFolder;
    int stats[kStatCount] = {};

private:
    void readRootFolders();
    // Whether this program may write into the collection now: the main program when it keeps
    // it, another while no program keeps it (the lock is taken for as long as lock lives).
    bool mayWriteCollection(std::unique_ptr<CollectionLock>& lock);
    bool testFirstRun() const;
    void createFolders();
    void copySamples();
    void readUnprocessedList();
    bool settingWritten(const std::string& name, const platform::Status& written);
    std::string nextCursorFile();
    std::string filter(const char* shortFormat, const char* fullFormat, const char* patterns, bool shortForm) const;
    bool importTopicFolder(CAssetBucketDB& collector, const std::string& name, int topics, int finished,
                           ScanProgress* window, const int* state, int& changes, ImportScope scope);
    // Renders the waiting items into the collector and stores them; false when cancelled
    // (nothing is stored then).
    bool closeImport(CAssetBucketDB& collector, int changes, ScanProgress* window, const int* state);
    std::string filingFolderOf(const std::string& path) const;
    bool collectionLooksUnmounted(const std::vector<std::string>& vanished) const;

    platform::ProgramKind m_kind;
    // The main program's hold on the collection, for its whole run.
    std::unique_ptr<CollectionLock> m_lock;
    // The folders to search as "Unproc.txt" held them at start (with no file yet, the list
    // begun with): another program writes back only a list that differs.
    std::vector<std::string> m_listAsRead;
    // The open directory search of FindFirstInFolder / FindNextInFolder, and of the file cursor.
    std::vector<std::string> m_findNames;
    size_t m_findIndex = 0;
    std::vector<std::string> m_cursorNames;
    size_t m_cursorIndex = 0;
    bool m_cursorOpen = false;
    // The database's paths while an import runs, so that every file is looked up by name in
    // its folder's listing instead of in every record.
    PathIndex m_storedPaths;
    bool m_storedPathsReady = false;
    // The items ImportFile made while an import runs, in order, waiting to be rendered.
    std::vector<ImportJob>* m_waitingImports = nullptr;
    std::string m_settingsError;
    // Files MoveFileTo took out of the collection since the last purge of missing items: their
    // records go at the next verify with purge whatever the guard for a vanished drive says.
    std::unordered_set<std::string> m_movedAway;
};

extern CDirTree* g_dirTree;
extern bool g_muteSoundEffects;
// The help-tip interval in milliseconds, from "HelpDuration" when it is set. An interval outside
// one second to one day would make tips flicker or never change; the options dialog keeps to it.
extern int g_helpDuration;
constexpr int kMinHelpDuration = 1000;
constexpr int kMaxHelpDuration = 86400 * 1000;
