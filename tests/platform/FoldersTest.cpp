#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/ProgramKind.h"
#include "TestEnv.h"

using namespace platform;

TEST(Folders, FollowTheXdgFolders)
{
    // Each test has a home folder of its own under the test root.
    EXPECT_EQ(homeFolder(), std::string(std::getenv("HOME")));
    EXPECT_EQ(homeFolder().rfind(testsupport::testRoot() + "/home/", 0), 0u);
    EXPECT_EQ(defaultCollectionRoot(), homeFolder() + "/Pictures/KVT");
    EXPECT_EQ(defaultSystemFolder(), std::string(QUORVANE_TEST_DATA_DIR));
}

TEST(Folders, WorkFolderFollowsProgramKind)
{
    const std::string cache = testsupport::testRoot() + "/cache/quorvane/";
    setProgramKind(ProgramKind::Main);
    EXPECT_EQ(WorkFolders::base(), cache + "temp");
    setProgramKind(ProgramKind::ScreenSaver);
    EXPECT_EQ(WorkFolders::base(), cache + "tempss");
    setProgramKind(ProgramKind::Main);
}

TEST(Folders, UnpackFoldersAreFreshAndOnlyOwnAreRemoved)
{
    setProgramKind(ProgramKind::Main);
    const std::string a = WorkFolders::newUnpackFolder();
    const std::string b = WorkFolders::newUnpackFolder();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(listDirectory(a).empty());
    testsupport::writeFile(a + "/IMG.jpg", "x");

    // A folder of a process that no longer runs, one of a running process, and a stranger.
    const std::string base = WorkFolders::base();
    testsupport::writeFile(base + "/p4194300-1/x.jpg", "x");
    testsupport::writeFile(base + "/p1-1/x.jpg", "x");
    testsupport::writeFile(base + "/notes/x.txt", "x");
    WorkFolders::cleanStale();
    EXPECT_FALSE(pathExists(base + "/p4194300-1"));
    EXPECT_TRUE(pathExists(base + "/p1-1")) << "pid 1 always runs";
    EXPECT_TRUE(pathExists(base + "/notes"));
    EXPECT_TRUE(pathExists(a));

    WorkFolders::removeOwn();
    EXPECT_FALSE(pathExists(a));
    EXPECT_FALSE(pathExists(b));
    EXPECT_TRUE(pathExists(base + "/p1-1"));
}

// The work folder itself goes when the last program of ours using it leaves it: a folder of a
// program still running keeps it, and a folder wanted after it went is made again.
TEST(Folders, TheWorkFolderGoesWhenNoRunningProgramUsesIt)
{
    for (const ProgramKind kind : {ProgramKind::Main, ProgramKind::ScreenSaver}) {
        SCOPED_TRACE(kind == ProgramKind::Main ? "temp" : "tempss");
        setProgramKind(kind);
        const std::string base = WorkFolders::base();
        removeTree(base);  // what earlier tests left
        const std::string mine = WorkFolders::newUnpackFolder();
        ASSERT_FALSE(mine.empty());
        testsupport::writeFile(mine + "/party_3.mpg", "x");
        WorkFolders::scratchFolder();
        testsupport::writeFile(base + "/p1-1/x.jpg", "x");  // pid 1 always runs
        WorkFolders::removeOwn();
        EXPECT_TRUE(pathExists(base)) << "another running program still uses it";

        removeTree(base + "/p1-1");
        testsupport::writeFile(base + "/p4194300-1/x.jpg", "x");  // a program that ended
        WorkFolders::cleanStale();
        EXPECT_FALSE(pathExists(base)) << "an empty work folder stays at start";

        const std::string again = WorkFolders::newUnpackFolder();
        EXPECT_TRUE(pathExists(again)) << "made again when needed";
        WorkFolders::removeOwn();
        EXPECT_FALSE(pathExists(base)) << "an empty work folder stays at the end";
    }
    setProgramKind(ProgramKind::Main);
}
