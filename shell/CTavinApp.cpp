#include "shell/CTavinApp.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <string>

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/MainDbFile.h"
#include "collection/RankBadges.h"
#include "imaging/Constants.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"
#include "platform/TerminationSignals.h"
#include "shell/CHelpSystem.h"
#include "shell/MosaicSettings.h"

CTavinApp* g_app = nullptr;
MosaicSettings g_mosaicSettings;

namespace {

// How often the window in front is closed again while the run ends: a screen that closes may
// open another window (a message of its own, the main screen's next turn).
constexpr int kCloseAgainMs = 20;

const char* signalName(int number)
{
    switch (number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

std::string alreadyOpenMessage(const std::string& root)
{
    return "The collection in\n" + root +
           "\nis already open in another Quorvane window.\n\nOnly one Quorvane keeps a collection at a time: "
           "please go on in the window that is open.";
}

// What the user is asked when the collection cannot be saved as the program closes.
std::string notSavedAtQuitMessage(const std::string& file, const std::string& reason)
{
    return "Your collection could not be saved to\n" + file + "\n(" + reason +
           ").\n\nMake room on the disk or make the folder writable, then choose Retry.\n\nCancel quits without "
           "saving: the pictures filed in this session are taken in again with their topics and ranks at the next "
           "start, but their dates, captions and edits are lost.";
}

// The log lies in the data folder, which is often what cannot be written: the line goes to the
// standard error too.
void noteNotSaved(const std::string& line)
{
    CLogger::Note(line);
    std::fprintf(stderr, "Quorvane: %s\n", line.c_str());
}

}  // namespace

CTavinApp::CTavinApp() { g_app = this; }

bool CTavinApp::SaveBeforeQuitting()
{
    while (!CMainAssetDB::SaveUnsavedChanges()) {
        const std::string reason = g_mainDB ? g_mainDB->UnsavedReason() : std::string();
        const std::string file = g_mainDB ? g_mainDB->UnsavedFile() : std::string();
        // Nobody may be there to answer when a logout or a shutdown ends the run.
        if (m_endingSignal != 0) {
            noteNotSaved("Ending without saving the collection: " + reason);
            return false;
        }
        const platform::Answer answer = platform::messageBox(nullptr, notSavedAtQuitMessage(file, reason),
                                                             constants::kTitleMain, platform::Buttons::RetryCancel,
                                                             platform::Icon::Warning);
        if (answer != platform::Answer::Retry) {
            noteNotSaved("Quit without saving the collection: " + reason);
            return false;
        }
    }
    return true;
}

CTavinApp::~CTavinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

int CTavinApp::g_appEndingSignal() { return g_app ? g_app->m_endingSignal : 0; }

void CTavinApp::EndFromSignal(int signalNumber)
{
    if (m_endingSignal == 0)
        CLogger::Note(std::string("Ending on ") + signalName(signalNumber) + ".");
    m_endingSignal = signalNumber;
    nextMode = kModeQuit;
    CloseWindowInFront();
    if (!m_closer) {
        m_closer = std::make_unique<QTimer>();
        QObject::connect(m_closer.get(), &QTimer::timeout, [this] {
            // A screen that ends sets where to go next; the run goes nowhere but out.
            nextMode = kModeQuit;
            CloseWindowInFront();
        });
        m_closer->start(kCloseAgainMs);
    }
}

void CTavinApp::CloseWindowInFront()
{
    // Closing is what the window's own close button does: a dialog cancels, a box takes its
    // escape answer, a screen with a loop sets its close code and ends once the loop returned.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        modal->close();
}

bool CTavinApp::PreInit()
{
    platform::setProgramKind(platform::ProgramKind::Main);
    g_dirTree = new CDirTree(platform::ProgramKind::Main);
    if (!g_dirTree->ownsCollection()) {
        // Two programs saving one collection would each write their own records over the
        // other's: this one ends before it writes anything.
        std::fprintf(stderr, "Quorvane: the collection in %s is already open in another Quorvane.\n",
                     g_dirTree->assetRoot.c_str());
        platform::messageBox(nullptr, alreadyOpenMessage(g_dirTree->assetRoot), constants::kTitleMain,
                             platform::Buttons::Ok, platform::Icon::Information);
        delete g_dirTree;
        g_dirTree = nullptr;
        m_exitStatus = kExitNotSaved;
        return false;
    }
    g_helpSystem = new CHelpSystem;
    g_logger = new CLogger;
    // Saves and moves cut short by the end of an earlier run left their temporaries.
    assetdb::removeLeftovers(*g_dirTree, platform::ProgramKind::Main);
    // A database that cannot be read stays empty (a damaged file has been put aside by the
    // loader), and the program starts all the same.
    g_mainDB = new CMainAssetDB;
    g_mainDB->Load();

    nextMode = kModeQuit;
    makeShow = 0;
    g_mosaicSettings.tileSize = 32;
    g_mosaicSettings.frameCount = 16.0f;
    g_mosaicSettings.randomOrder = true;

    if (g_dirTree) {
        uint32_t value = 0;
        autoReconcile = g_dirTree->ReadRegDword(value, constants::kRegAutoReconcile) && value != 0;
        value = 0;
        g_muteSoundEffects = g_dirTree->ReadRegDword(value, constants::kRegMuteSoundEffects) && value != 0;
    }
    return true;
}

bool CTavinApp::InitInstance()
{
    // Handled from the first moment: a signal that comes while the program starts is taken up
    // once the main screen's event loop runs.
    m_signals = std::make_unique<platform::TerminationSignals>();
    QObject::connect(m_signals.get(), &platform::TerminationSignals::received,
                     [this](int number) { EndFromSignal(number); });
    if (!PreInit()) {
        m_signals.reset();
        return false;
    }

    if (runMainScreen)
        runMainScreen();

    rankbadges::FreeRankBadges();
    // A save that failed during the run is tried once more before the records go.
    if (!SaveBeforeQuitting())
        m_exitStatus = kExitNotSaved;
    delete g_mainDB;
    g_mainDB = nullptr;
    delete g_logger;
    g_logger = nullptr;
    delete g_helpSystem;
    g_helpSystem = nullptr;
    delete g_dirTree;
    g_dirTree = nullptr;
    m_closer.reset();
    m_signals.reset();
    return false;
}
