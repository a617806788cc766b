#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "collection/CDirTree.h"
#include "collection/CollectionLock.h"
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

// What killed saves left goes before the database loads: their hidden aside files in the data
// folder, the show folder and the settings folder. Nothing of the user's goes, however much its
// name looks like a save's (a backup of the database, a copy of the thumbnails, a file named like
// a purge's thumbnails that no purge of ours names), nor what a program still running is writing.
TEST(Startup, StartRemovesWhatKilledSavesLeftAndNothingOfTheUsers)
{
    SettingsStore product(SettingsStore::Scope::Product);
    const std::string root = testsupport::makeTempFolder("leftovers") + "/KVT";
    product.writeString(constants::kRegAssetRootFolder, root);
    const std::string data = root + "/_Data";
    const std::vector<std::string> users = {"maindb.kvd.backup", "maindb.kvd.before", "icondb.kvi.2024v1",
                                            "maindb.kvd.q7Rt2x", "Unproc.txt.Zz0Zz0", "notes.txt",
                                            "newicondb.kvi", ".qv-save-" + std::to_string(::getppid()) + "-3"};
    for (const std::string& name : users)
        testsupport::writeFile(data + "/" + name, std::string(4096, 'u'));
    // The last one is a save in progress: its program holds it locked.
    const int held = ::open((data + "/" + users.back()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    testsupport::writeFile(data + "/maindb.kvd", "");
    testsupport::writeFile(root + "/_Slideshow/Trip.qvr", "show");
    const std::vector<std::string> killed = {
        testsupport::leaveAsideOfAKilledSave(data + "/maindb.kvd", std::string(100000, 'd')),
        testsupport::leaveAsideOfAKilledSave(root + "/_Slideshow/Trip.qvr", "a show saved again"),
        testsupport::leaveAsideOfAKilledSave(product.filePath(), "[General]\n"),
    };

    CTavinApp app;
    std::vector<std::string> atRun;
    app.runMainScreen = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(data))
            atRun.push_back(entry.path().filename().string());
        return 1;
    };
    app.InitInstance();
    for (const std::string& path : killed) {
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(platform::pathExists(path)) << path;
    }
    for (const std::string& name : users) {
        EXPECT_EQ(std::count(atRun.begin(), atRun.end(), name), 1) << name;
        EXPECT_TRUE(platform::pathExists(data + "/" + name)) << name;
    }
    ::close(held);
    EXPECT_EQ(testsupport::readFileText(root + "/_Slideshow/Trip.qvr"), "show");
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

namespace {

std::vector<std::string> logLinesOf(const std::string& data)
{
    std::vector<std::string> lines;
    std::istringstream in(testsupport::readFileText(data + "/VexaLog.txt"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Whether the process catches the signal (its handler is installed), from /proc.
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1u;
    }
    return false;
}

}  // namespace

// SIGTERM, SIGINT or SIGHUP while a dialog stands over a screen: the dialog closes, then the
// screen, and the run ends as quitting ends it: the folders added in the run are written, the
// log ends with "App Exited.", and the signals' own handling is back afterwards.
TEST(Startup, AnEndingSignalEndsTheRunAsQuittingDoes)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        SettingsStore product(SettingsStore::Scope::Product);
        const std::string root = testsupport::makeTempFolder("signal") + "/KVT";
        product.writeString(constants::kRegAssetRootFolder, root);
        std::vector<std::string> closed;
        CTavinApp app;
        app.runMainScreen = [&] {
            g_dirTree->AddUnprocessedFolder("/media/card, 2024");
            QDialog screen;
            QTimer::singleShot(0, &screen, [&] {
                QDialog over(&screen);
                QTimer::singleShot(50, [signalNumber] { std::raise(signalNumber); });
                over.exec();
                closed.push_back("dialog");
            });
            screen.exec();
            closed.push_back("screen");
            EXPECT_EQ(app.nextMode, CTavinApp::kModeQuit);
            return 1;
        };
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.endingSignal(), signalNumber);
        EXPECT_EQ(closed, (std::vector<std::string>{"dialog", "screen"}));
        EXPECT_EQ(testsupport::readFileText(root + "/_Data/Unproc.txt"), root + "/_New,\"/media/card, 2024\",");
        const std::vector<std::string> log = logLinesOf(root + "/_Data");
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find("App Exited."), std::string::npos) << log.back();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("Ending on SIG") != std::string::npos; }));
        struct sigaction now = {};
        sigaction(signalNumber, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

// The program itself ends normally, with status 0, on the signal a logout sends, and writes
// what its end writes. (One start, about three seconds under the sanitizers; the three signals
// are handled alike, as the test above shows in this process.)
TEST(Startup, TheProgramEndsWithStatusZeroOnAnEndingSignal)
{
    for (const int signalNumber : {SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        SettingsStore product(SettingsStore::Scope::Product);
        const std::string root = testsupport::makeTempFolder("program") + "/KVT";
        product.writeString(constants::kRegAssetRootFolder, root);
        product.writeDword(constants::kRegIntroVideoOnStart, 0);
        QProcess quorvane;
        quorvane.setProcessChannelMode(QProcess::ForwardedChannels);
        quorvane.start(QStringLiteral(QUORVANE_QUORVANE), {});
        ASSERT_TRUE(quorvane.waitForStarted(30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return catches(quorvane.processId(), signalNumber); }, 60000));
        // Started and showing its main screen, whose start-up check logs nothing more.
        EXPECT_TRUE(QTest::qWaitFor([&] { return platform::pathExists(root + "/_Data/VexaLog.txt"); }, 60000));
        ::kill(pid_t(quorvane.processId()), signalNumber);
        EXPECT_TRUE(QTest::qWaitFor([&] { return quorvane.state() == QProcess::NotRunning; }, 60000));
        if (quorvane.state() != QProcess::NotRunning) {
            quorvane.kill();
            quorvane.waitForFinished(30000);
        }
        EXPECT_EQ(quorvane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(quorvane.exitCode(), 0);
        const std::vector<std::string> log = logLinesOf(root + "/_Data");
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find("App Exited."), std::string::npos) << log.back();
        EXPECT_EQ(testsupport::readFileText(root + "/_Data/Unproc.txt"), root + "/_New,");
    }
}

namespace {

// Holds the collection's lock as another program does: its own open of the lock file.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::string& data)
    {
        std::filesystem::create_directories(data);
        m_fd = ::open((data + "/" + CollectionLock::kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~LockHeldElsewhere() { ::close(m_fd); }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

private:
    int m_fd = -1;
};

// Whether some process holds the collection's lock.
bool lockIsHeld(const std::string& data)
{
    const int fd = ::open((data + "/" + CollectionLock::kFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// A collection of one stored picture and the files a run writes, with their bytes.
struct CollectionOnDisk {
    std::string root;
    std::string data;
    std::map<std::string, std::string> files;

    explicit CollectionOnDisk(const char* name)
    {
        root = testsupport::makeTempFolder(name) + "/KVT";
        data = root + "/_Data";
        SettingsStore(SettingsStore::Scope::Product).writeString(constants::kRegAssetRootFolder, root);
        CTavinApp first;
        first.runMainScreen = [&] {
            auto item = std::make_unique<CAssetImage>(root + "/Trip/OneStar/a.jpg");
            item->guid = AssetGuid::fromWords(1, 2, 3, 4);
            g_mainDB->Add(std::move(item));
            EXPECT_TRUE(CMainAssetDB::PurgeAndSave());
            return 1;
        };
        first.InitInstance();
        for (const char* file : {"maindb.kvd", "maindb.txt", "VexaLog.txt", "Unproc.txt", "HelpData.txt"})
            files[file] = testsupport::readFileText(data + "/" + file);
    }
    // The files as they were when the collection was made.
    void expectUnchanged() const
    {
        for (const auto& [file, bytes] : files)
            EXPECT_EQ(testsupport::readFileText(data + "/" + file), bytes) << file;
    }
};

}  // namespace

// A second main program started on a collection another one keeps (a second click on the menu
// entry, a second login) says so and ends before it writes anything: the first one's database,
// log, folder list and help usage stay as they are, and its status says it did not run.
TEST(Startup, ASecondProgramOnTheCollectionSaysSoAndWritesNothing)
{
    const CollectionOnDisk collection("second");
    const LockHeldElsewhere first(collection.data);
    CTavinApp second;
    bool ran = false;
    second.runMainScreen = [&] {
        ran = true;
        return 1;
    };
    EXPECT_FALSE(second.InitInstance());
    EXPECT_FALSE(ran);
    EXPECT_EQ(second.exitStatus(), CTavinApp::kExitNotSaved);
    EXPECT_EQ(g_dirTree, nullptr);
    EXPECT_EQ(g_mainDB, nullptr);
    EXPECT_EQ(g_logger, nullptr);
    const auto& boxes = testsupport::messageBoxes().texts;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("already open"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(collection.root), std::string::npos) << boxes[0];
    collection.expectUnchanged();
}

// The lock is the running program's: the real program holds it while it runs, a second start
// is refused meanwhile, and a program that is killed leaves no lock behind.
TEST(Startup, TheRunningProgramHoldsTheCollectionAndAKillLeavesNoLock)
{
    const CollectionOnDisk collection("killed");
    SettingsStore(SettingsStore::Scope::Product).writeDword(constants::kRegIntroVideoOnStart, 0);
    QProcess quorvane;
    quorvane.setProcessChannelMode(QProcess::ForwardedChannels);
    quorvane.start(QStringLiteral(QUORVANE_QUORVANE), {});
    ASSERT_TRUE(quorvane.waitForStarted(30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lockIsHeld(collection.data); }, 60000));
    {
        CTavinApp second;
        second.runMainScreen = [] { return 1; };
        second.InitInstance();
        EXPECT_EQ(second.exitStatus(), CTavinApp::kExitNotSaved) << "refused while the program runs";
    }
    ::kill(pid_t(quorvane.processId()), SIGKILL);
    quorvane.waitForFinished(30000);
    EXPECT_FALSE(lockIsHeld(collection.data));

    CTavinApp next;
    bool ran = false;
    next.runMainScreen = [&] {
        ran = true;
        EXPECT_EQ(g_mainDB->GetCount(), 1);
        return 1;
    };
    next.InitInstance();
    EXPECT_TRUE(ran) << "no stale lock keeps the next start out";
    EXPECT_EQ(next.exitStatus(), 0);
}

namespace {

// Makes the data folder unwritable for saves (a file in its place) and back.
struct DataFolderGone {
    std::string data;
    explicit DataFolderGone(std::string folder) : data(std::move(folder))
    {
        std::filesystem::rename(data, data + " moved");
        testsupport::writeFile(data, "a file in the folder's place");
    }
    void comeBack()
    {
        if (!std::filesystem::is_directory(data + " moved"))
            return;
        std::filesystem::remove(data);
        std::filesystem::rename(data + " moved", data);
    }
};

}  // namespace

// The collection cannot be saved when the program closes (a full disk, a folder gone): the user
// is asked, and Retry after making room saves it. Cancel quits without saving and the program's
// status says so; on a signal nobody is asked.
TEST(Startup, ASaveThatFailsAtQuittingAsksAndSavesOnRetry)
{
    enum class Way { RetryAfterRoom, Cancel, Signal };
    for (const Way way : {Way::RetryAfterRoom, Way::Cancel, Way::Signal}) {
        SCOPED_TRACE(int(way));
        testsupport::installFakes();
        const std::string root = testsupport::makeTempFolder("quitting") + "/KVT";
        SettingsStore(SettingsStore::Scope::Product).writeString(constants::kRegAssetRootFolder, root);
        const std::string data = root + "/_Data";
        std::optional<DataFolderGone> gone;
        auto& boxes = testsupport::messageBoxes();
        boxes.whileShown = [&](const std::string& text) {
            if (text.find("Retry") != std::string::npos && way == Way::RetryAfterRoom)
                gone->comeBack();
        };
        boxes.answers = {platform::Answer::Ok, way == Way::Cancel ? platform::Answer::Cancel : platform::Answer::Retry};
        CTavinApp app;
        app.runMainScreen = [&] {
            auto item = std::make_unique<CAssetImage>(root + "/Trip/OneStar/a.jpg");
            item->guid = AssetGuid::fromWords(7, 7, 7, 7);
            g_mainDB->Add(std::move(item));
            gone.emplace(data);
            EXPECT_FALSE(CMainAssetDB::PurgeAndSave());
            if (way == Way::Signal) {
                QDialog screen;
                QTimer::singleShot(10, [] { std::raise(SIGTERM); });
                screen.exec();
            }
            return 1;
        };
        app.InitInstance();
        gone->comeBack();
        const std::vector<std::string> shown = boxes.texts;
        ASSERT_EQ(shown.size(), way == Way::Signal ? 1u : 2u) << "told during the run, asked at the end";
        if (way != Way::Signal) {
            EXPECT_NE(shown[1].find(data + "/maindb.kvd"), std::string::npos) << shown[1];
            EXPECT_NE(shown[1].find("Not a directory"), std::string::npos) << shown[1];
        }
        CMainAssetDB saved;
        if (way == Way::RetryAfterRoom) {
            EXPECT_EQ(app.exitStatus(), 0);
            ASSERT_TRUE(saved.Load(data + "/maindb.kvd"));
            ASSERT_EQ(saved.GetCount(), 1);
            EXPECT_EQ(saved.GetAt(0)->guid, AssetGuid::fromWords(7, 7, 7, 7));
        } else {
            EXPECT_EQ(app.exitStatus(), CTavinApp::kExitNotSaved);
            EXPECT_FALSE(saved.Load(data + "/maindb.kvd"));
        }
    }
}
