// The thumbnail strip's operations on its list as a whole: loading, adding files, handing the
// list to the collection, saving and reading show files.

#include <QGuiApplication>
#include <QWidget>

#include <sys/stat.h>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/FileDialogs.h"
#include "collection/FileKinds.h"
#include "collection/ShowFile.h"
#include "collection/ShowPackage.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/Cursor.h"
#include "platform/DeviceContext.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "platform/WindowSurface.h"
#include "shell/CBucketDisplay.h"
#include "shell/ScreenOpeners.h"

using platform::Rect;

namespace {

// The largest picture size for SaveAsSlideShowFile, which takes no size from its caller.
constexpr int kPackageWidth = 1280;
constexpr int kPackageHeight = 960;
// The side of the square given to PrepareDisplay for items that have no display pixels yet.
constexpr int kMissingRenderSide = 120;
// The topic given to the collection entry that is recorded for each saved show.
constexpr char kShowTopic[] = "_SLIDESHOW";

// The file's modification time in seconds, or 0 when stat fails, for example for a missing file.
int64_t lastWriteTime(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
}

}  // namespace

// Builds the progress callback for LoadDisplayImagesWithProgress; a null window gives an empty
// function. Each call draws the text for item index of count straight onto the window surface and
// then brings only the covered rectangle to the screen.
std::function<void(int, int)> shell::windowProgress(platform::WindowSurface* window)
{
    if (!window)
        return {};
    return [window](int index, int count) {
        // A window without a surface skips the step instead of drawing.
        if (window->surface().isNull())
            return;
        Rect covered;
        {
            // A context for each text: events between items may resize the window.
            platform::DeviceContext dc(window->surface());
            covered = CAssetBucketDB::DrawLoadingProgress(dc, index, count);
        }
        // Every step shows as it is written: a step quicker than the window's next update would
        // otherwise never be seen, the last one among them.
        const QRect area(covered.left, covered.top, covered.width(), covered.height());
        QWidget* widget = window->widget();
        // repaint paints at once, but it must not be called from inside painting and does nothing
        // useful on a hidden widget. In those cases the area is only marked for the next update.
        if (widget && widget->isVisible() && !platform::paintInProgress())
            widget->repaint(area);
        else
            window->invalidate(area);
    };
}

// An empty path is ignored. The bucket imports the path or wildcard and the current position is
// reset, but no display images are loaded; the callers reload afterwards.
void CBucketDisplay::AddFile(const std::string& pathOrWildcard, bool managed)
{
    if (pathOrWildcard.empty())
        return;
    GetBucket()->ImportFiles(pathOrWildcard, managed);
    ResetCurrent();
}

// Cancelling the dialog clears the remembered browse folder. Chosen files of kind None are not
// imported but named in one message at the end. The others are added as unmanaged files.
void CBucketDisplay::AddFilesViaDialog(platform::WindowSurface* progressWindow)
{
    if (!g_dirTree)
        return;
    const std::string filter = filekinds::addFilesFilter(g_dirTree->GetImageFilter(true), g_dirTree->GetVideoFilter(true));
    CImportFileDialog dialog(filter, owner ? owner->widget() : nullptr);
    dialog.startFolder = g_dirTree->GetDefaultBrowseFolder();
    if (dialog.DoModal() != 1) {
        g_dirTree->browseFolder.clear();
        return;
    }
    const int before = GetCount();
    std::vector<std::string> leftOut;
    {
        // The wait cursor is scoped to this block, so it is gone before the reload, which shows
        // its own progress.
        const platform::WaitCursor wait(owner ? owner->widget() : nullptr);
        const std::vector<std::string>& files = dialog.GetFiles();
        for (const std::string& file : files) {
            if (filekinds::kindOf(file) == filekinds::FileKind::None)
                leftOut.push_back(file);
            else
                AddFile(file, false);
        }
        // The next browse starts in the first chosen file's folder, or in the dialog's folder when
        // no files came back.
        g_dirTree->browseFolder = files.empty() ? dialog.currentFolder : platform::folderOf(files.front());
    }
    // Nothing chosen leaves the list, and its display images, as they were.
    if (GetCount() != before)
        Reload(progressWindow);
    if (!leftOut.empty())
        platform::messageBox(owner ? owner->widget() : nullptr, filekinds::leftOutText(leftOut), constants::kTitleMain);
}

// Walks the folder's names until an empty one comes back. Thumbnail database files and anything
// that is not a regular file, such as subfolders, are skipped. Files found this way are added as
// managed.
void CBucketDisplay::AddFolder(const std::string& folder, platform::WindowSurface* progressWindow)
{
    if (!g_dirTree)
        return;
    const int before = GetCount();
    for (std::string name = g_dirTree->FindFirstInFolder(folder); !name.empty();
         name = g_dirTree->FindNextInFolder()) {
        const std::string path = folder + "/" + name;
        if (filekinds::isThumbsDb(name) || !platform::isRegularFile(path))
            continue;
        AddFile(path, true);
    }
    if (GetCount() != before)
        Reload(progressWindow);
}

// Unlike Reload, display images load with an empty progress callback, so nothing is drawn while
// they load.
void CBucketDisplay::AddByWildcard(const std::string& pattern)
{
    GetBucket()->ImportFiles(pattern, true);
    ResetCurrent();
    GetBucket()->LoadDisplayImagesWithProgress({});
    FreeFullPicturesButCurrent();
    Layout();
}

// The list is emptied first, so without the main collection it stays empty. The current position
// is reset after loading here, not before as in Reload.
void CBucketDisplay::FillFromTopic(const std::string& topic, int rankLimit)
{
    GetBucket()->Clear();
    if (g_mainDB)
        g_mainDB->FillBucketByTopicAndRank(*GetBucket(), topic, rankLimit);
    GetBucket()->LoadDisplayImagesWithProgress({});
    ResetCurrent();
    Layout();
}

void CBucketDisplay::Reload(platform::WindowSurface* progressWindow)
{
    ResetCurrent();
    GetBucket()->LoadDisplayImagesWithProgress(shell::windowProgress(progressWindow));
    FreeFullPicturesButCurrent();
    Layout();
}

// Only image items give up their full picture. The current item keeps it because the editor
// applies its edits to that picture.
void CBucketDisplay::FreeFullPicturesButCurrent()
{
    const CAssetBase* current = GetCurrentItem();
    for (int i = 0; i < GetCount(); ++i) {
        CAssetBase* item = GetAt(i);
        if (item != current && item->GetType() == CAssetBase::kTypeImage)
            item->FreeFull();
    }
}

void CBucketDisplay::RenderMissing()
{
    ResetCurrent();
    for (int i = 0; i < GetCount(); ++i) {
        CAssetBase* item = GetAt(i);
        if (!item->displayImage.hasPixels())
            item->PrepareDisplay(kMissingRenderSide, kMissingRenderSide);
    }
    Layout();
}

// A cell size of zero or below leaves the bucket's display size unchanged.
void CBucketDisplay::MakeThumbnails()
{
    int width = 0;
    int height = 0;
    CellDisplaySize(width, height);
    if (width > 0 && height > 0)
        GetBucket()->SetDisplaySize(width, height);
}

// The order is fixed: store, purge and save, find the items again by GUID, and only then remove
// the throw-away items.
void CBucketDisplay::StoreProcessed(bool fileNewItems)
{
    if (!g_mainDB)
        return;
    g_mainDB->StoreProcessedFromAssetBucket(*GetBucket(), fileNewItems);
    CMainAssetDB::PurgeAndSave();
    // The purge renumbers the records: every item is found again by its GUID.
    GetBucket()->ResolveIcons();
    RemoveThrowAway();
}

// This path always throws away an older entry for the same file and writes in place rather than
// through writeNewFile.
bool CBucketDisplay::SaveAsSlideShowFile(const std::string& path, const ShowHeader* fields)
{
    return !SaveShow(kPackageWidth, kPackageHeight, path, fields, true, false, {}).empty();
}

bool CBucketDisplay::SaveAsSlideShowFileSized(int maxWidth, int maxHeight, const std::string& path,
                                              const ShowHeader* fields)
{
    return !SaveShow(maxWidth, maxHeight, path, fields, false, false, {}).empty();
}

// Returns the path writeNewFile reports, which is also the path recorded in the collection. An
// empty string means nothing was written.
std::string CBucketDisplay::ExportSlideShowFile(int maxWidth, int maxHeight, const std::string& path,
                                                bool throwAwayOld, const SaveProgress& progress)
{
    return SaveShow(maxWidth, maxHeight, path, nullptr, throwAwayOld, true, progress);
}

std::string CBucketDisplay::SaveShow(int maxWidth, int maxHeight, const std::string& path, const ShowHeader* fields,
                                     bool throwAwayOld, bool newFile, const SaveProgress& progress)
{
    CAssetBucketDB& list = *GetBucket();
    // An empty list writes nothing and returns an empty string, the same result as a failed save.
    if (list.GetCount() == 0)
        return {};
    if (fields)
        showfiles::applyHeader(*fields, list);

    // A show that mixes collection items with new ones gives the collection items new
    // identities inside the file, so that whoever imports the file gets new items throughout.
    auto inCollection = [](const CAssetBase& item) { return g_mainDB && g_mainDB->FindByGuid(item.guid) >= 0; };
    bool mixed = false;
    // mixed turns true at the first item not found in the collection. Only then do the collection
    // items get fresh GUIDs. With A and C in the collection and B new, kept holds (0, A) and (2,
    // C).
    for (int i = 0; i < list.GetCount() && !mixed; ++i)
        mixed = !inCollection(*list.GetAt(i));
    std::vector<std::pair<int, AssetGuid>> kept;
    if (mixed) {
        for (int i = 0; i < list.GetCount(); ++i) {
            CAssetBase& item = *list.GetAt(i);
            if (!inCollection(item))
                continue;
            kept.emplace_back(i, item.guid);
            item.guid = AssetGuid::create();
        }
    }
    std::string written;
    if (newFile) {
        platform::Result<std::string> placed = platform::writeNewFile(
            path, [&](const std::string& temporary) { return list.SavePackage(maxWidth, maxHeight, temporary, progress); });
        if (placed)
            written = *placed;
    } else if (list.SavePackage(maxWidth, maxHeight, path, progress)) {
        written = path;
    }
    // The original GUIDs are restored whether or not the save worked, so the items in memory keep
    // their collection identity.
    for (const auto& [position, guid] : kept)
        list.GetAt(position)->guid = guid;
    // A failed save changes nothing in the collection: the old entry still names a good file.
    if (written.empty() || !g_mainDB)
        return written;

    // The older entry with the same path is ranked throw-away before the new show entry is stored,
    // so both exist until the throw-away items are purged.
    if (throwAwayOld) {
        if (const int old = g_mainDB->FindByPath(written); old >= 0)
            g_mainDB->GetAt(old)->rank = kRankThrowAway;
    }
    // The new entry is dated by the file's modification time and gets a fresh GUID. It reaches the
    // collection through a one-item bucket, with fileNewItems false.
    auto show = std::make_unique<CAssetSlideShow>(written);
    if (platform::isRegularFile(written))
        show->date = lastWriteTime(written);
    show->topic = kShowTopic;
    show->guid = AssetGuid::create();
    CAssetBucketDB single;
    single.Add(std::move(show), -1, nullptr);
    g_mainDB->StoreProcessedFromAssetBucket(single, false);
    return written;
}

bool CBucketDisplay::LoadBucketFile(const std::string& path, std::string* unpackFolder)
{
    // Cleared first, so a plain list or an unreadable version leaves the caller's folder empty.
    if (unpackFolder)
        unpackFolder->clear();
    const int32_t version = showfiles::readVersion(path);
    // A negative version means the file could not be read as a show.
    if (version < 0)
        return false;
    if (!IsPackagedShow(version))
        return GetBucket()->ReadSlideShowList(path);
    return showpackage::readPackage(*GetBucket(), path, showpackage::Unpack::Everything, unpackFolder);
}

bool CBucketDisplay::IsPackagedShow(int32_t firstValue) { return firstValue >= showfiles::kFirstPackageVersion; }

// Gives 1 when no player is registered, when the player's result is not 1, or when playback was
// escaped. Only a result of 1 without escape gives 0.
int CBucketDisplay::PlayModal(QWidget* ownerWindow, bool loop)
{
    const auto& player = shell::screenOpeners().player;
    if (!player)
        return 1;
    shell::PlayRequest request;
    request.source = this;
    request.owner = ownerWindow;
    request.loop = loop;
    const shell::PlayResult played = player(request);
    return played.result != 1 || played.escaped ? 1 : 0;
}

// The player's result is ignored: the answer is always 1, and the show never loops.
int CBucketDisplay::PlayModalFrom(const Rect& rect, QWidget* ownerWindow)
{
    const auto& player = shell::screenOpeners().player;
    if (!player)
        return 1;
    shell::PlayRequest request;
    request.source = this;
    request.owner = ownerWindow;
    request.rect = rect;
    request.loop = false;
    player(request);
    return 1;
}
