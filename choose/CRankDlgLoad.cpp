// The CHOOSE screen's loading: the files waiting in the folders to search become items of the
// waiting strip. Pictures are rendered on every core by the import pipeline and join the strip
// one by one, in order, while the window keeps painting and a key stops the loading.

#include <sys/stat.h>

#include <QComboBox>

#include <string>
#include <unordered_set>
#include <vector>

#include "choose/CRankDlg.h"
#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/FileKinds.h"
#include "collection/ImportPipeline.h"
#include "collection/TakenDate.h"
#include "imaging/Constants.h"
#include "platform/DeviceContext.h"
#include "platform/PumpScope.h"
#include "shell/BitmapScreen.h"
#include "shell/CBucketDisplay.h"
#include "shell/Look.h"

namespace {

// Where the progress stands, from the show box's top-left corner.
constexpr int kProgressX = 180;
constexpr int kProgressY = 200;
constexpr int kStopHintY = 220;
constexpr int kProgressPixels = 14;

int64_t lastWriteTime(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
}

void note(const std::string& text)
{
    if (g_logger)
        g_logger->Log(CLogger::kNote, text);
}

}  // namespace

void CRankDlg::LoadContent()
{
    note("Loading Bucket Displays");
    CreateBoxes();
    std::vector<std::string> waiting;
    if (g_dirTree) {
        for (std::string path = g_dirTree->FirstUnprocessedFile(); !path.empty(); path = g_dirTree->NextUnprocessedFile())
            waiting.push_back(std::move(path));
    }
    // The screen shows its own progress from here on.
    if (m_waitingWindow)
        m_waitingWindow->hide();
    const int loaded = LoadFiles(NotShown(waiting), true);
    if (loaded > 0)
        shell::playSound(constants::kSoundStripsLoaded, false);

    // The first waiting item comes into an empty show box; one being judged stays there.
    if (m_show && m_show->GetCount() == 0)
        m_manager.MoveToDestination(false, false);
    contentLoaded = true;
    DrawScreen();
    EndTopicEditing();
    note("BucketDisplays Loaded");
}

std::vector<std::string> CRankDlg::NotShown(const std::vector<std::string>& paths) const
{
    std::unordered_set<std::string> shown;
    for (CBucketDisplay* box : {m_source.get(), m_show.get(), m_dest.get()}) {
        for (int i = 0; box && i < box->GetCount(); ++i)
            shown.insert(box->GetAt(i)->path);
    }
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        if (shown.insert(path).second)
            out.push_back(path);
    }
    return out;
}

int CRankDlg::LoadFiles(const std::vector<std::string>& paths, bool managed)
{
    if (!m_source || paths.empty())
        return 0;
    // The strip takes what the collection takes (collection/FileKinds): pictures, videos and
    // shows. Other files stay where they are.
    std::vector<ImportJob> jobs;
    for (const std::string& path : paths) {
        if (std::unique_ptr<CAssetBase> item = filekinds::makeItem(filekinds::kindOf(path), path)) {
            // A new picture stands as its camera took it; a stored one is rendered with its
            // record's edits, which may be the user's undoing of that turn.
            const int stored = g_mainDB ? g_mainDB->FindByPath(path) : -1;
            if (stored >= 0)
                item->CopyFrom(*g_mainDB->GetAt(stored));
            jobs.emplace_back();
            jobs.back().cameraTurn = stored < 0;
            jobs.back().item = std::move(item);
        }
    }
    if (jobs.empty())
        return 0;
    const int total = m_source->GetCount() + int(jobs.size());
    int loaded = 0;
    loading = true;
    {
        platform::PumpScope scope(platform::PumpPolicy::SwallowKeys);
        const CAssetBucketDB& list = *m_source->GetBucket();
        ImportPipeline pipeline(list.displayWidth, list.displayHeight, g_dirTree ? g_dirTree->importThreads : 0);

        // A key pressed meanwhile stops the loading and does nothing else: its press is taken
        // away here, and its release finds no press on the screen.
        auto stopped = [&] { return scope.keySeen() || closeCode() != kCloseNone; };
        ImportPipeline::Handlers handlers;
        handlers.before = [&](int, int) {
            ShowProgress(m_source->GetCount(), total);
            scope.pumpOnce();
            return !stopped();
        };
        handlers.idle = [&] {
            scope.pumpOnce();
            if (stopped())
                pipeline.cancel();
        };
        handlers.ready = [&](ImportResult& result) {
            if (result.item) {
                AddWaitingItem(std::move(result.item), managed);
                ++loaded;
            }
            ShowProgress(m_source->GetCount(), total);
            return !stopped();
        };
        pipeline.run(std::move(jobs), handlers);
    }
    loading = false;
    return loaded;
}

void CRankDlg::AddWaitingItem(std::unique_ptr<CAssetBase> item, bool managed)
{
    CAssetBucketDB& list = *m_source->GetBucket();
    const std::string path = item->path;
    const int stored = g_mainDB ? g_mainDB->FindByPath(path) : -1;
    if (stored >= 0) {
        // A file the collection holds already comes as its record, which keeps its identity.
        Img32 display = std::move(item->displayImage);
        item->CopyFrom(*g_mainDB->GetAt(stored));
        item->SetDisplayImage(std::move(display));
    } else {
        item->guid = AssetGuid::create();
        item->date = takendate::itemDate(path, lastWriteTime(path));
    }
    item->managedFile = managed || stored >= 0;
    list.Add(std::move(item), stored, nullptr);
    list.SortByDate(1);
    m_source->currentIndex = m_source->currentGoesFirst ? 0 : list.GetCount() - 1;
    m_source->Layout();
    m_source->Draw();
}

void CRankDlg::ShowProgress(int loaded, int total)
{
    if (surface().isNull() || fullScreen)
        return;
    const platform::Rect& show = m_show ? m_show->area : kDefaultShow;
    {
        platform::DeviceContext dc(surface());
        platform::FontSpec font;
        font.face = look::kTypeface;
        font.height = -kProgressPixels;
        dc.selectFont(font);
        dc.setTextColour(platform::colourRef(look::red(look::kText), look::green(look::kText), look::blue(look::kText)));
        dc.setBackgroundMode(platform::BackgroundMode::Opaque);
        dc.setBackgroundColour(platform::colourRefFromPixel(CBucketDisplay::kStripBackground));
        dc.textOut(show.left + kProgressX, show.top + kProgressY,
                   "Loading Content: " + std::to_string(loaded) + " of " + std::to_string(total));
        dc.textOut(show.left + kProgressX, show.top + kStopHintY, std::string("Hit any key to STOP"));
    }
    invalidate();
}
