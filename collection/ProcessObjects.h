#pragma once

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/MainDbFile.h"
#include "platform/ProgramKind.h"

// The process-wide objects a run needs, made in order and deleted in reverse on every way out,
// a cancelled start included: the folder-and-settings object of the program, and unless asked
// not to, the log and an empty collection database (the caller loads it where it needs it).
// What saves and moves left when an earlier run was killed goes first.
class ProcessObjects {
public:
    explicit ProcessObjects(platform::ProgramKind kind, bool withLogAndDatabase = true)
    {
        g_dirTree = new CDirTree(kind);
        assetdb::removeLeftovers(*g_dirTree, kind);
        if (withLogAndDatabase) {
            g_logger = new CLogger;
            g_mainDB = new CMainAssetDB;
        }
    }
    ~ProcessObjects()
    {
        delete g_mainDB;
        g_mainDB = nullptr;
        delete g_logger;
        g_logger = nullptr;
        delete g_dirTree;
        g_dirTree = nullptr;
    }
    ProcessObjects(const ProcessObjects&) = delete;
    ProcessObjects& operator=(const ProcessObjects&) = delete;
};
