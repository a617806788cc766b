#include "standalone/CDlgBackground.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "collection/CAssetBucketDB.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "imaging/MediaPlayback.h"
#include "platform/Cursor.h"
#include "platform/FileOps.h"
#include "platform/HostWindow.h"
#include "platform/Services.h"
#include "shell/CBucketDisplay.h"
#include "shows/CEffectDlg.h"
#include "shows/CPlayerDlg.h"
#include "shows/CTileGameDlg.h"
#include "mosaic/MosaicRender.h"
#include "standalone/ShowFolder.h"
#include "standalone/ShowSchedule.h"

namespace {

using Played = CDlgBackground::Played;

Played fromResult(bool finished) { return finished ? Played::Finished : Played::EndedByInput; }

CDlgBackground::Players realPlayers()
{
    CDlgBackground::Players players;
    players.slideShow = [](CBucketDisplay& show, QWidget* owner) {
        shell::PlayRequest request;
        request.source = &show;
        request.owner = owner;
        request.loop = false;
        const shell::PlayResult played = shows::RunPlayer(request);
        return fromResult(played.result == 1 && !played.escaped);
    };
    players.tileGame = [](CAssetBucketDB& show, QWidget* owner) {
        CTileGameDlg game(owner, CTileGameDlg::Variant::ScreenSaver);
        game.SetPicture(false, true, &show);
        return fromResult(game.exec() == platform::SurfaceDialog::kResultOk);
    };
    players.mosaics = [](CAssetBucketDB& show, QWidget* owner) {
        return fromResult(runMosaicSeries(show, CEffectDlg::Variant::ScreenSaver, owner) ==
                          platform::SurfaceDialog::kResultOk);
    };
    players.fallback = [](QWidget* owner) {
        CPlayerDlg player(owner);
        player.Setup(nullptr, false, nullptr, true);
        player.exec();
    };
    return players;
}

bool hasPicture(const CAssetBucketDB& show)
{
    for (int i = 0; i < show.GetCount(); ++i) {
        if (show.GetAt(i)->GetType() == CAssetBase::kTypeImage)
            return true;
    }
    return false;
}

}  // namespace

CDlgBackground::CDlgBackground(std::string showPath, QWidget* parent)
    : SurfaceDialog(parent), players(realPlayers()), m_showPath(std::move(showPath)),
      m_display(std::make_unique<CBucketDisplay>())
{
    surface().fill(Qt::black);
}

CDlgBackground::~CDlgBackground()
{
    timers().killAll();
    MediaClose();
    DropUnpacked();
    if (m_cursorHidden)
        platform::showCursor(true);
    if (m_fullScreen.active())
        m_fullScreen.leave(*this);
}

void CDlgBackground::showEvent(QShowEvent* event)
{
    SurfaceDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The rotation starts once the window is up, never inside its set-up.
    QTimer::singleShot(0, this, [this] { StartRotation(); });
}

int CDlgBackground::exec()
{
    m_fullScreen.enter(*this);
    return SurfaceDialog::exec();
}

QWidget* CDlgBackground::ShowOwner()
{
    // Inside a host's window this one is a child window there, and only a top-level window
    // can own another: the shows open on their own, into the host beside it.
    return platform::HostWindow::current() ? nullptr : this;
}

void CDlgBackground::StartRotation()
{
    surface().fill(Qt::black);
    invalidate();
    platform::showCursor(false);
    m_cursorHidden = true;
    const ShowFolderList shows = ListShowsBeside(m_showPath);
    m_list = shows.paths;
    m_index = shows.start;
    Step();
}

void CDlgBackground::Step()
{
    if (m_endRequested || m_list.empty()) {
        Finish();
        return;
    }
    const bool goOn = PlayAt(m_index);
    m_index = (m_index + 1) % int(m_list.size());
    ++m_tried;
    if (!goOn || m_endRequested) {
        m_endedByInput = m_endedByInput || !goOn;
        Finish();
        return;
    }
    if (!m_played && m_tried >= int(m_list.size())) {
        Finish();
        return;
    }
    QTimer::singleShot(0, this, [this] { Step(); });
}

bool CDlgBackground::PlayAt(int index)
{
    const std::string& path = m_list[size_t(index)];
    CAssetBucketDB& show = *m_display->GetBucket();
    show.Clear();
    DropUnpacked();
    // The reader checks every count and length against the file: a damaged or hostile file
    // yields no items and is passed over.
    m_display->LoadBucketFile(path, &m_unpackFolder);
    if (onShowRead)
        onShowRead(path, show.GetCount());
    Played played = Played::NotStarted;
    if (show.GetCount() > 0 && schedule::PlaysOn(show, schedule::LocalDate(platform::Services::clock().now()))) {
        const bool music = !show.musicPath.empty() && MediaOpen(show.musicPath);
        if (music)
            MediaRun();
        played = PlayByKind(show);
        MediaClose();
    }
    show.Clear();
    DropUnpacked();
    if (played != Played::NotStarted)
        m_played = true;
    return played != Played::EndedByInput;
}

Played CDlgBackground::PlayByKind(CAssetBucketDB& show)
{
    switch (show.showKind) {
    case kShowTileGame: return players.tileGame ? players.tileGame(show, ShowOwner()) : Played::NotStarted;
    case kShowMosaic: return PlayMosaics(show);
    default: return players.slideShow ? players.slideShow(*m_display, ShowOwner()) : Played::NotStarted;
    }
}

Played CDlgBackground::PlayMosaics(CAssetBucketDB& show)
{
    // The collection's pictures are the mosaic's tiles. It is read once for the whole run,
    // even when it turns out empty.
    if (g_mainDB && g_mainDB->GetCount() == 0 && !m_databaseLoaded) {
        m_databaseLoaded = true;
        g_mainDB->Load();
    }
    // A mosaic would stop the screen saver with a message box where it cannot be built.
    if (!g_mainDB || mosaic::countPictures(*g_mainDB) < 2 || !hasPicture(show) || !players.mosaics)
        return Played::NotStarted;
    return players.mosaics(show, ShowOwner());
}

void CDlgBackground::Finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    if (!m_played && !m_endRequested) {
        m_fallbackShown = true;
        if (players.fallback)
            players.fallback(ShowOwner());
    }
    timers().set(kEndTimer, 1);
}

void CDlgBackground::EndRotation()
{
    m_endRequested = true;
    // What plays now is a modal window over this one: closing it ends its show.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && window->isModal())
            window->close();
    }
    if (!m_started || m_finishing || m_list.empty())
        timers().set(kEndTimer, 1);
}

void CDlgBackground::onTimer(int id)
{
    if (id != kEndTimer)
        return;
    timers().kill(kEndTimer);
    if (m_cursorHidden) {
        platform::showCursor(true);
        m_cursorHidden = false;
    }
    done(kResultOk);
}

void CDlgBackground::keyPressEvent(QKeyEvent*)
{
    // Between two shows a key still ends the screen saver (and never closes it as Escape
    // would, under a show that is about to start).
    EndRotation();
}

void CDlgBackground::DropUnpacked()
{
    if (m_unpackFolder.empty())
        return;
    platform::removeTree(m_unpackFolder);
    m_unpackFolder.clear();
}
