#include "shell/CTavinApp.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/MainDbFile.h"
#include "collection/RankBadges.h"
#include "imaging/Constants.h"
#include "platform/ProgramKind.h"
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

}  // namespace

CTavinApp::CTavinApp() { g_app = this; }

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

void CTavinApp::PreInit()
{
    platform::setProgramKind(platform::ProgramKind::Main);
    g_dirTree = new CDirTree(platform::ProgramKind::Main);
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
}

bool CTavinApp::InitInstance()
{
    // Handled from the first moment: a signal that comes while the program starts is taken up
    // once the main screen's event loop runs.
    m_signals = std::make_unique<platform::TerminationSignals>();
    QObject::connect(m_signals.get(), &platform::TerminationSignals::received,
                     [this](int number) { EndFromSignal(number); });
    PreInit();

    if (runMainScreen)
        runMainScreen();

    rankbadges::FreeRankBadges();
    // A save that failed during the run is tried once more before the records go.
    CMainAssetDB::SaveUnsavedChanges();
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
