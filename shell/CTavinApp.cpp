#include "shell/CTavinApp.h"

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/MainDbFile.h"
#include "collection/RankBadges.h"
#include "imaging/Constants.h"
#include "platform/ProgramKind.h"
#include "shell/CHelpSystem.h"
#include "shell/MosaicSettings.h"

CTavinApp* g_app = nullptr;
MosaicSettings g_mosaicSettings;

CTavinApp::CTavinApp() { g_app = this; }

CTavinApp::~CTavinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

void CTavinApp::PreInit()
{
    platform::setProgramKind(platform::ProgramKind::Main);
    g_dirTree = new CDirTree(platform::ProgramKind::Main);
    g_helpSystem = new CHelpSystem;
    g_logger = new CLogger;
    // Saves of the data folder's files cut short by the end of an earlier run left aside files.
    assetdb::removeLeftovers(g_dirTree->dataFolder, platform::ProgramKind::Main);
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
