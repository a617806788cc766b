/*
 * Runs the stand-alone player. Run sets up the process-wide objects and loads the collection
 * database. It lowers the thread's priority, takes a show path from ChooseShow, asks how to play
 * it, and then dispatches to the slide-show player, the tile-game series or the mosaic series. A
 * termination signal records its number and closes the visible modal windows. It also starts a
 * repeating timer that keeps closing modal windows that open later, until InitInstance drops the
 * timer after Run returns. WorkShow ties a loaded show list to the folder it unpacked into, so
 * both go when the series ends.
 */
#include "standalone/CRovettaApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/ProcessObjects.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"
#include "platform/Priority.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/TerminationSignals.h"
#include "shell/CBucketDisplay.h"
#include "shows/CEffectDlg.h"
#include "shows/CPlayerDlg.h"
#include "shows/CTileGameDlg.h"
#include "standalone/CHowToPlayDlg.h"
#include "standalone/ShowFolder.h"

namespace {

// How often windows that open after a signal are closed again.
constexpr int kCloseAgainMs = 20;

// A show read into a work list of its own; what it unpacked goes with it.
class WorkShow {
public:
    // m_unpackFolder receives the folder this load unpacked into; it stays empty when there is
    // nothing to remove.
    explicit WorkShow(const std::string& path) { m_display.LoadBucketFile(path, &m_unpackFolder); }
    ~WorkShow()
    {
        // The list is emptied first, then the unpacked tree is removed, but only when the load
        // named one.
        m_display.GetBucket()->Clear();
        if (!m_unpackFolder.empty())
            platform::removeTree(m_unpackFolder);
    }
    // Copying is deleted because two copies would clear the same list and remove the same folder
    // twice.
    WorkShow(const WorkShow&) = delete;
    WorkShow& operator=(const WorkShow&) = delete;
    const CAssetBucketDB& list() const { return *m_display.GetBucket(); }

private:
    CBucketDisplay m_display;
    std::string m_unpackFolder;
};

}  // namespace

CRovettaApp::CRovettaApp()
{
    runHowToPlay = [](CHowToPlayDlg& dialog) { dialog.exec(); };
    runPlayer = [](CPlayerDlg& player) { player.exec(); };
    lowerPriority = [] { platform::lowerToLowestPriority(); };
}

CRovettaApp::~CRovettaApp() = default;

bool CRovettaApp::InitInstance(const std::string& commandLinePath)
{
    platform::setProgramKind(platform::ProgramKind::Player);
    m_signals = std::make_unique<platform::TerminationSignals>();
    QObject::connect(m_signals.get(), &platform::TerminationSignals::received,
                     [this](int number) { EndFromSignal(number); });
    Run(commandLinePath);
    // A signal overrides whatever Run recorded, whether Played or NoShowChosen.
    if (m_endingSignal != 0)
        ending = Ending::Signalled;
    // The closer timer stops here, so after the run nothing more is closed.
    m_closer.reset();
    m_signals.reset();
    return false;
}

void CRovettaApp::Run(const std::string& commandLinePath)
{
    ProcessObjects objects(platform::ProgramKind::Player);
    g_mainDB->Load();
    // The player yields to every other program for its whole run.
    lowerPriority();
    const std::string showPath = ChooseShow(commandLinePath);
    if (showPath.empty()) {
        ending = Ending::NoShowChosen;
        return;
    }
    // Played is recorded before the box opens, and a signal arriving later turns it into Signalled
    // in InitInstance.
    ending = Ending::Played;
    // Passing -1 when there is no database disables the mosaic choice.
    CHowToPlayDlg howToPlay(g_mainDB ? g_mainDB->GetCount() : -1);
    if (m_endingSignal == 0)
        runHowToPlay(howToPlay);
    // A box closed by a signal chooses nothing.
    if (m_endingSignal != 0)
        return;
    choice = howToPlay.choice;
    // Any value other than mosaic or tile game, including the slide-show value, plays a slide
    // show.
    switch (choice) {
    case CHowToPlayDlg::kPhotoMosaic: PlayMosaics(showPath); break;
    case CHowToPlayDlg::kTileGame: PlayTileGames(showPath); break;
    default: PlaySlideShow(showPath); break;
    }
}

void CRovettaApp::EndFromSignal(int signalNumber)
{
    m_endingSignal = signalNumber;
    CloseModalWindows();
    // A series opens its next window once the one on screen has closed: that one closes too.
    if (!m_closer) {
        m_closer = std::make_unique<QTimer>();
        QObject::connect(m_closer.get(), &QTimer::timeout, [] { CloseModalWindows(); });
        m_closer->start(kCloseAgainMs);
    }
}

void CRovettaApp::CloseModalWindows()
{
    // Closing is a cancel: a player's loops see its close code and return, a dialog ends
    // cancelled, and each window removes what it unpacked as it goes.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only windows that are both visible and modal close; hidden or modeless windows stay.
        if (window->isVisible() && window->isModal())
            window->close();
    }
}

std::string CRovettaApp::ChooseShow(const std::string& commandLinePath)
{
    // A relative path is resolved against the current directory, and its existence is not checked
    // here.
    if (!commandLinePath.empty())
        return QFileInfo(QString::fromStdString(commandLinePath)).absoluteFilePath().toStdString();
    platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::OpenOne;
    request.filter = constants::kShowFileFilter;
    request.startFolder = profile.readString(kFolderValue).value_or("");
    // Without a remembered folder, the dialog starts in the collection's show folder, but only
    // when the folder-and-settings object exists.
    if (request.startFolder.empty() && g_dirTree)
        request.startFolder = g_dirTree->assetRoot + "/" + g_dirTree->specialFolders[CDirTree::kSlideshowFolder];
    const platform::FileDialogResult chosen = platform::Services::filePicker().run(nullptr, request);
    if (!chosen.accepted || chosen.files.empty())
        return {};
    const std::string& path = chosen.files.front();
    const std::string folder = FolderOf(path);
    // The folder is remembered only when FolderOf yields one.
    if (!folder.empty())
        profile.writeString(kFolderValue, folder);
    return path;
}

ShowFolderList CRovettaApp::PlayListFor(const std::string& showPath)
{
    ShowFolderList list = ListShowsBeside(showPath);
    // A file opened under another name than "*.qvr" still plays first.
    bool listed = false;
    // The comparison ignores ASCII case, so "A.QVR" matches "a.qvr".
    for (const std::string& path : list.paths)
        listed = listed || platform::equalNoCase(path, showPath);
    // An unlisted file goes first and playing starts there. For example, a file missing from a
    // three-show list gives four paths with start 0. An empty path is never added.
    if (!listed && !showPath.empty()) {
        list.paths.insert(list.paths.begin(), showPath);
        list.start = 0;
    }
    return list;
}

void CRovettaApp::PlaySlideShow(const std::string& showPath)
{
    const ShowFolderList list = PlayListFor(showPath);
    CPlayerDlg player;
    // The list and start index are set, then SetupPlayList prepares them, before the player runs.
    player.SetPlayList(list.paths, list.start);
    player.SetupPlayList();
    runPlayer(player);
}

int CRovettaApp::PlayTileGames(const std::string& showPath)
{
    // The WorkShow lives until the series returns, so its unpacked files last through every game
    // and are removed afterwards.
    const WorkShow show(showPath);
    return runTileGameSeries(show.list());
}

int CRovettaApp::PlayMosaics(const std::string& showPath)
{
    const WorkShow show(showPath);
    return runMosaicSeries(show.list(), CEffectDlg::Variant::Player);
}
