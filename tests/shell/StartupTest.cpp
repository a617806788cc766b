#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "collection/CDirTree.h"
#include "collection/CAssetImage.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "Fakes.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "shell/CHelpSystem.h"
#include "shell/CTavinApp.h"
#include "shell/MosaicSettings.h"
#include "TestEnv.h"

using platform::SettingsStore;

TEST(Startup, FirstStartWithNoSettings)
{
    SettingsStore product(SettingsStore::Scope::Product);
    ASSERT_FALSE(product.contains(constants::kRegAssetRootFolder));
    const std::string root = platform::defaultCollectionRoot();

    bool ranScreen = false;
    CTavinApp app;
    app.runMainScreen = [&] {
        ranScreen = true;
        EXPECT_NE(g_dirTree, nullptr);
        EXPECT_NE(g_logger, nullptr);
        EXPECT_NE(g_mainDB, nullptr);
        EXPECT_NE(g_helpSystem, nullptr);
        EXPECT_GT(g_helpSystem->ItemCount(), 0) << "the shipped tips are read at start";
        EXPECT_EQ(app.nextMode, 7);
        EXPECT_EQ(app.makeShow, 0);
        EXPECT_FALSE(app.autoReconcile);
        EXPECT_FALSE(g_muteSoundEffects);
        EXPECT_EQ(g_mosaicSettings.tileSize, 32);
        EXPECT_EQ(g_mosaicSettings.frameCount, 16.0f);
        EXPECT_TRUE(g_mosaicSettings.randomOrder);
        return 1;
    };
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ranScreen);
    EXPECT_EQ(g_dirTree, nullptr);
    EXPECT_EQ(g_logger, nullptr);
    EXPECT_EQ(g_mainDB, nullptr);
    EXPECT_EQ(g_helpSystem, nullptr);

    EXPECT_EQ(product.readString(constants::kRegAssetRootFolder), root);
    EXPECT_EQ(product.readString(constants::kRegSystemRootFolder), platform::defaultSystemFolder());
    for (const char* folder : {"", "/_Data", "/_Delete", "/_Export", "/_Slideshow", "/_New"})
        EXPECT_TRUE(platform::isDirectory(root + folder)) << folder;
    EXPECT_EQ(platform::listDirectory(root + "/_New", platform::ListFlags::Files, "sample??.jpg").size(), 10u);
    EXPECT_EQ(testsupport::readFileText(root + "/_Data/Unproc.txt"), root + "/_New,");
    EXPECT_EQ(testsupport::readFileText(root + "/_Data/VexaLog.txt"), "App Started.\nApp Exited.\n");
}

TEST(Startup, OptionsAreReadFromTheProductKey)
{
    SettingsStore product(SettingsStore::Scope::Product);
    product.writeString(constants::kRegAssetRootFolder, testsupport::makeTempFolder("opts") + "/KVT");
    product.writeDword(constants::kRegAutoReconcile, 1);
    product.writeDword(constants::kRegMuteSoundEffects, 1);
    CTavinApp app;
    bool mutedDuringRun = false;
    app.runMainScreen = [&] {
        mutedDuringRun = g_muteSoundEffects;
        return 2;
    };
    app.InitInstance();
    EXPECT_TRUE(app.autoReconcile);
    EXPECT_TRUE(mutedDuringRun);
    g_muteSoundEffects = false;
}

TEST(Startup, LogIsClosedBeforeTheListFileIsWritten)
{
    SettingsStore product(SettingsStore::Scope::Product);
    const std::string root = testsupport::makeTempFolder("order") + "/KVT";
    product.writeString(constants::kRegAssetRootFolder, root);
    CTavinApp app;
    app.runMainScreen = [] { return 1; };
    app.InitInstance();
    const std::string log = testsupport::readFileText(root + "/_Data/VexaLog.txt");
    EXPECT_EQ(log.substr(log.size() - 12), "App Exited.\n");
    // The log closes first, then the help system writes its usage, then the folder list.
    auto written = [&](const char* name) {
        struct stat st {};
        EXPECT_EQ(::stat((root + "/_Data/" + name).c_str(), &st), 0) << name;
        return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    };
    EXPECT_LE(written("VexaLog.txt"), written("HelpData.txt"));
    EXPECT_LE(written("HelpData.txt"), written("Unproc.txt"));
}

TEST(Startup, HelpUsageSurvivesTheRun)
{
    SettingsStore product(SettingsStore::Scope::Product);
    const std::string root = testsupport::makeTempFolder("help") + "/KVT";
    product.writeString(constants::kRegAssetRootFolder, root);
    {
        CTavinApp app;
        app.runMainScreen = [] {
            g_helpSystem->CountAction(CHelpSystem::kSShowPreview, 4);
            return 1;
        };
        app.InitInstance();
    }
    int count = -1;
    CTavinApp app;
    app.runMainScreen = [&] {
        count = g_helpSystem->actionCounts[CHelpSystem::kSShowPreview];
        return 1;
    };
    app.InitInstance();
    EXPECT_EQ(count, 4);
}

TEST(Startup, TheCollectionDatabaseIsLoadedForTheWholeRun)
{
    SettingsStore product(SettingsStore::Scope::Product);
    const std::string root = testsupport::makeTempFolder("db") + "/KVT";
    product.writeString(constants::kRegAssetRootFolder, root);
    const std::string picture = root + "/Trips/Unranked/beach.jpg";
    {
        CTavinApp app;
        app.runMainScreen = [&] {
            EXPECT_EQ(g_mainDB->GetCount(), 0);
            g_mainDB->Add(std::make_unique<CAssetImage>(picture));
            EXPECT_TRUE(g_mainDB->Save());
            return 1;
        };
        app.InitInstance();
    }
    CTavinApp app;
    int count = -1;
    std::string path;
    app.runMainScreen = [&] {
        count = g_mainDB->GetCount();
        if (count > 0)
            path = g_mainDB->GetAt(0)->path;
        return 1;
    };
    app.InitInstance();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(path, picture);
    EXPECT_EQ(g_mainDB, nullptr);
}

TEST(Startup, LeftoversOfSavesCutShortAreRemovedBeforeTheDatabaseLoads)
{
    SettingsStore product(SettingsStore::Scope::Product);
    const std::string root = testsupport::makeTempFolder("leftovers") + "/KVT";
    product.writeString(constants::kRegAssetRootFolder, root);
    const std::string data = root + "/_Data";
    const std::vector<std::string> leftovers = {"maindb.kvd.q7Rt2x", "maindb.txt.AAAAAA", "icondb.kvi.k9k9k9",
                                                "Unproc.txt.Zz0Zz0", "newicondb.kvi"};
    for (const std::string& name : leftovers)
        testsupport::writeFile(data + "/" + name, std::string(4096, 'x'));
    testsupport::writeFile(data + "/notes.txt.q7Rt2x", "not ours");
    // And the one a kill at the database save's final rename leaves.
    testsupport::writeFile(data + "/maindb.kvd", "");
    const std::string killed = testsupport::leaveAsideOfAKilledSave(data + "/maindb.kvd", std::string(100000, 'd'));
    ASSERT_FALSE(killed.empty());

    CTavinApp app;
    std::vector<std::string> atRun;
    app.runMainScreen = [&] {
        atRun = platform::listDirectory(data);
        return 1;
    };
    app.InitInstance();
    for (const std::string& name : leftovers)
        EXPECT_EQ(std::count(atRun.begin(), atRun.end(), name), 0) << name;
    EXPECT_FALSE(platform::pathExists(killed));
    EXPECT_TRUE(platform::pathExists(data + "/notes.txt.q7Rt2x"));
}

// The collection's folder is swapped for a file while the program runs: the save of a change
// fails (logged, the user told once), and the save at the end, with the folder back, writes it.
TEST(Startup, AChangeThatCouldNotBeSavedIsSavedAtTheEnd)
{
    SettingsStore product(SettingsStore::Scope::Product);
    const std::string root = testsupport::makeTempFolder("unsaved") + "/KVT";
    product.writeString(constants::kRegAssetRootFolder, root);
    const std::string data = root + "/_Data";

    CTavinApp app;
    app.runMainScreen = [&] {
        auto item = std::make_unique<CAssetImage>(root + "/Trip/OneStar/a.jpg");
        item->guid = AssetGuid::fromWords(7, 7, 7, 7);
        g_mainDB->Add(std::move(item));
        std::filesystem::rename(data, root + "/_Data moved");
        testsupport::writeFile(data, "a file in the folder's place");
        EXPECT_FALSE(CMainAssetDB::PurgeAndSave());
        EXPECT_FALSE(CMainAssetDB::PurgeAndSave());
        std::filesystem::remove(data);
        std::filesystem::rename(root + "/_Data moved", data);
        return 1;
    };
    app.InitInstance();

    const auto& boxes = testsupport::messageBoxes().texts;
    ASSERT_EQ(boxes.size(), 1u) << "told once";
    EXPECT_NE(boxes[0].find(data + "/maindb.kvd"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Not a directory"), std::string::npos) << boxes[0];
    CMainAssetDB saved;
    ASSERT_TRUE(saved.Load(data + "/maindb.kvd"));
    ASSERT_EQ(saved.GetCount(), 1);
    EXPECT_EQ(saved.GetAt(0)->guid, AssetGuid::fromWords(7, 7, 7, 7));
}
