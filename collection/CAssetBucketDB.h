#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collection/CAssetBase.h"

class CAnimBase;
namespace platform {
class DeviceContext;
}

// Transitions are made and destroyed by the transition module; a list only holds them. A
// std::unique_ptr<CAnimBase> converts into a TransitionPtr.
struct TransitionDeleter {
    constexpr TransitionDeleter() noexcept = default;
    constexpr TransitionDeleter(std::default_delete<CAnimBase>) noexcept {}
    void operator()(CAnimBase* transition) const;
};
using TransitionPtr = std::unique_ptr<CAnimBase, TransitionDeleter>;

// A new transition of the template's kind (wipe to reveal) with its settings, for the slide;
// null for any other kind, or when there is no template or no slide.
TransitionPtr MakeTransitionFrom(const CAnimBase* templ, CAssetBase* slide);

// The show file used when a caller passes an empty path: "slideshow.kvs" in the data folder.
std::string DefaultSlideShowListPath();
// True when the package holds an item whose GUID the collection database does not hold.
bool PackageHasUnknownItems(const std::string& path);

// What a list plays as.
enum ShowKind : int32_t { kShowSlideShow = 0, kShowTileGame = 1, kShowMosaic = 2 };

// The ordered working list every screen works on, and at the same time a slide show: copies of
// items (never the database's own records), each with the database index of the record it came
// from (-1 when not stored) and the transition that leads into it, plus the show's kind, title,
// music and settings. No position holds an empty item.
//
// Implemented in CAssetBucketDB.cpp (entries, sorting, copying, importing files),
// CAssetBucketDBIcons.cpp (display images from the collection's thumbnails),
// CAssetBucketDBProgress.cpp (loading them with progress), CAssetBucketDBShowList.cpp and
// CAssetBucketDBPackage.cpp (the two show-file forms), CAssetBucketDBPlay.cpp (PrepareForPlay)
// and CAssetBucketDBTransitions.cpp (TransitionDeleter, MakeTransitionFrom).
class CAssetBucketDB {
public:
    // One position of the list. The transition is declared last, so it goes before the item it
    // may still point at.
    struct Entry {
        std::unique_ptr<CAssetBase> item;
        int32_t dbIndex = -1;
        TransitionPtr transition;
    };

    static constexpr int kSettingCount = 21;
    // The show settings, in the order show files store them.
    enum Setting {
        kTransitionTime = 0,  // milliseconds
        kDisplayTime,         // milliseconds per slide
        kTransitionType,      // 0-7
        kShowTitles,
        kShowCaptions,
        kShowPhotoDates,
        kBeginMonth,  // the schedule, -1 when not set
        kBeginDay,
        kEndMonth,
        kEndDay,
        kPlayMonday,  // seven weekday flags, Monday to Sunday
        kPlaySunday = kPlayMonday + 6,
        kMosaicTileSize,
        kMosaicNoise,
        kMosaicFrames,
        kMosaicRandomOrder,
    };
    static constexpr int kDefaultDisplaySide = 180;

    CAssetBucketDB();
    virtual ~CAssetBucketDB();
    CAssetBucketDB(const CAssetBucketDB&) = delete;
    CAssetBucketDB& operator=(const CAssetBucketDB&) = delete;

    // The stored defaults, the first six overridden by the product key's values of those names.
    void InitSettings();

    // Inserts the three values before position 0 <= position < count, taking them over;
    // returns false (and deletes them) for any other position: Add appends.
    virtual bool InsertAt(int position, std::unique_ptr<CAssetBase> item, int dbIndex, TransitionPtr transition);
    // Appends the three values; returns the new position, or -1 (nothing added) for no item.
    virtual int Add(std::unique_ptr<CAssetBase> item, int dbIndex, TransitionPtr transition);
    // A copy of the item inserted at the position (appended at the count), with a transition
    // of the template's kind; returns the position or -1.
    virtual int InsertCopyAt(int position, const CAssetBase& item, int dbIndex, const CAnimBase* templ);
    // InsertCopyAt, then the copy's display image from the collection's thumbnail.
    virtual int InsertCopyAtWithIcon(int position, const CAssetBase& item, int dbIndex, const CAnimBase* templ);
    // An appended copy with a transition of the template's kind; -1 for a kind other than
    // picture, video or slide show.
    virtual int AddCopy(const CAssetBase& item, int dbIndex, const CAnimBase* templ);
    virtual int AddCopyWithIcon(const CAssetBase& item, int dbIndex, const CAnimBase* templ);
    // Deletes the item and its transition; nothing for a position outside the list.
    virtual void RemoveAt(int position);
    // Flag 0: newest first; any other: oldest first. Items of one date keep their order.
    virtual void SortByDate(int flag);
    // By the upper-cased file name: flag non-zero ascending, 0 descending.
    virtual void SortByName(int flag);
    // Deletes every item and transition; settings, texts and display size stay.
    virtual void Clear();

    // Clear, then copies of the other list's items with their indices and transitions, and
    // its display size, kind, music, settings, timespan flag and title.
    void CopyFrom(const CAssetBucketDB& other);

    int GetCount() const { return int(m_entries.size()); }
    CAssetBase* GetAt(int position) const;
    // -1 outside the list.
    int GetDbIndex(int position) const;
    void SetDbIndex(int position, int dbIndex);
    CAnimBase* GetTransition(int position) const;
    // Stores the transition at a position inside the list and hands back the one it replaces
    // (outside the list the given one comes back).
    TransitionPtr SetTransition(int position, TransitionPtr transition);
    // The first position whose item has the GUID, or -1.
    int FindByGuid(const AssetGuid& guid) const;

    std::string GetName() const { return title; }
    void SetName(const std::string& name) { title = name; }
    std::string GetAudioFile() const { return musicPath; }
    void SetAudioFile(const std::string& path) { musicPath = path; }

    // Every position's index becomes where the collection keeps the item's GUID now (or -1).
    void ResolveIcons();
    // Removes the items whose files are gone.
    void DropMissingFiles();
    // Removes every thrown-away item.
    void RemoveThrowAway();
    // Removes the items from the position to the end.
    void TruncateFrom(int position);

    // Re-renders every display image at the new size, from the thumbnail where it is large
    // enough, else from the item's file.
    void SetDisplaySize(int width, int height);
    // Every display image from its thumbnail (shrunk to the display size, never enlarged);
    // false when an item has no thumbnail (it is left alone).
    bool DisplayImagesFromIcons();
    // The item's display image at the display size: from the collection's thumbnail when it is
    // at least that size both ways, else rendered from the item's file.
    void LoadDisplayImage(int position);
    // LoadDisplayImage for every item in order, pictures rendered on every core by the import
    // pipeline. showProgress (when given) runs before each item: the screens write
    // DrawLoadingProgress into their window there. A key pressed meanwhile drops the items not
    // loaded yet. Events are delivered between items, so the list may change under the loop:
    // it is checked before each item, and a changed list is loaded one item after the other
    // from there. 1 when it went through, 0 when a key stopped it.
    using ProgressShow = std::function<void(int index, int count)>;
    int LoadDisplayImagesWithProgress(const ProgressShow& showProgress);
    // "Loading Content: index of count" and "Hit any key to STOP" where the screens show them;
    // returns the rectangle the two lines cover, for the window to show at once and to draw
    // anew once the loading is over.
    static platform::Rect DrawLoadingProgress(platform::DeviceContext& dc, int index, int count);

    // Adds the file at the path, or every file matching the path's last component as a
    // wildcard pattern ('*', '?') when no entry has that name. Pictures, videos and show files
    // are taken by extension; a file already in the collection comes as its stored record
    // with its index, a new picture with its camera's turn. Returns the number of items added.
    int ImportFiles(const std::string& pattern, bool managed);

    // Show files (an empty path means DefaultSlideShowListPath()). Saving writes aside and
    // renames, so a failed save leaves the old file; a read that fails anywhere leaves the list
    // as it was. Reads append items and transitions and replace the head (kind, music,
    // settings, timespan flag, title).
    //
    // The list form: item records pointing at the collection's files (pictures and videos).
    bool SaveSlideShowList(const std::string& path);
    bool ReadSlideShowList(const std::string& path);
    // ReadSlideShowList, then the database index of every item the collection holds.
    bool LoadSlideShowList(const std::string& path);
    // The packaged form: pictures rendered into JPEG files fitted into the maximum size, and
    // the videos and music as their files. Reading unpacks them into a fresh folder of its own.
    // Progress, when given, is told before each entry (entries done, entries in all); false from
    // it stops the save, and the file is left as it was.
    using SaveProgress = std::function<bool(int done, int total)>;
    bool SavePackage(int maxWidth, int maxHeight, const std::string& path, const SaveProgress& progress = {});
    bool ReadPackage(const std::string& path);
    // ReadPackage, then every item the collection knows replaced by a copy of the stored item.
    bool LoadPackage(const std::string& path);

    // Before playing: the title slide and each slide's strips and transition, by the settings.
    void PrepareForPlay();

    int32_t showKind = kShowSlideShow;
    std::string title;
    std::string musicPath;
    int32_t settings[kSettingCount] = {};
    // Play only between the schedule's begin and end dates.
    int32_t timespanFlag = 0;
    // The size at which the list's items keep their display images.
    int32_t displayWidth = kDefaultDisplaySide;
    int32_t displayHeight = kDefaultDisplaySide;
    // Device pixels per logical pixel of the window the list plays in: its slides' strips are
    // drawn that much larger (PrepareForPlay gives it to every item).
    double displayScale = 1.0;

protected:
    // Puts the positions in the new order: position i receives the old order[i]. Lists that
    // keep more per item move it along.
    virtual void Reorder(const std::vector<int>& order);

private:
    // The position's database index when the record there is still the item's (else where
    // the item's GUID is now, remembered); -1 when the item is not stored.
    int IconIndex(int position);
    // Whether the collection's thumbnail of the position's item is at least the display size.
    bool HasUsableIcon(int position);
    // The copy's display image from the collection's thumbnail where it serves, refreshing
    // the thumbnail from a display image of thumbnail size on the way.
    void DisplayFromIcon(int position);
    // The item's display image from a thumbnail at least the display size in both directions.
    void DisplayFromLargerIcon(CAssetBase& item, const Img16& icon) const;
    void StoreTransitionFrom(int position, const CAnimBase* templ);

    std::vector<Entry> m_entries;
};
