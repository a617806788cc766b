#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ProgramKind.h"

class CAssetBase;

// The process-wide folder-and-settings object: where the collection, its data and the program
// data live, the folders to search for new files, the product's settings and the small shell
// services the screens share. Created first at start-up, deleted last.
class CDirTree {
public:
    static constexpr int kSpecialFolderCount = 7;
    static constexpr int kStatCount = 28;

    explicit CDirTree(platform::ProgramKind kind = platform::programKind());
    virtual ~CDirTree();
    CDirTree(const CDirTree&) = delete;
    CDirTree& operator=(const CDirTree&) = delete;

    const std::string& GetFolderName(int index) const;

    // Settings under the product key. The key path and root flag name another key; no caller
    // of this system passes them, and both land in the product key.
    void WriteRegString(const std::string& name, const std::string& text, const std::string& keyPath = {},
                        bool machineRoot = false);
    std::string ReadRegString(const std::string& name, const std::string& keyPath = {}, bool machineRoot = false);
    void WriteRegDword(const std::string& name, uint32_t value, const std::string& keyPath = {},
                       bool machineRoot = false);
    bool ReadRegDword(uint32_t& value, const std::string& name, const std::string& keyPath = {},
                      bool machineRoot = false);

    bool AddUnprocessedFolder(const std::string& folder);
    void RemoveUnprocessedFolder(const std::string& folder);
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
    void ShowHelpFile();
    bool OpenDocument(const std::string& page);
    bool ExploreFolderOf(const std::string& path);
    // Renders a picture item with its edits into "_Export"/wallpaper.bmp and makes that the
    // desktop wallpaper; false for other kinds, or when the file or the desktop fails.
    bool SetAsWallpaper(CAssetBase& item);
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

    // The maker's web site address (a setting) with a path appended.
    std::string MakerWebPage(const std::string& path) const;

    std::string productName;
    std::string assetRoot;
    std::string dataFolder;
    std::string systemFolder;
    bool scanEnabled = true;
    std::string specialFolders[kSpecialFolderCount];
    std::vector<std::string> missingFiles;
    bool firstRun = false;
    int cursorFolder = 0;
    std::vector<std::string> unprocessedFolders;
    std::string browseFolder;
    int stats[kStatCount] = {};

private:
    void readRootFolders();
    bool testFirstRun() const;
    void createFolders();
    void copySamples();
    void readUnprocessedList();
    void writeUnprocessedList() const;
    std::string nextCursorFile();
    std::string filter(const char* shortFormat, const char* fullFormat, const char* patterns, bool shortForm) const;

    platform::ProgramKind m_kind;
    // The open directory search of FindFirstInFolder / FindNextInFolder, and of the file cursor.
    std::vector<std::string> m_findNames;
    size_t m_findIndex = 0;
    std::vector<std::string> m_cursorNames;
    size_t m_cursorIndex = 0;
    bool m_cursorOpen = false;
};

extern CDirTree* g_dirTree;
extern bool g_muteSoundEffects;
// The help-tip interval in milliseconds, from "HelpDuration" when it is set.
extern int g_helpDuration;
