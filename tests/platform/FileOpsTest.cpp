#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/FileOps.h"
#include "TestEnv.h"

using namespace platform;
using testsupport::makeTempFolder;
using testsupport::readFileText;
using testsupport::writeFile;

namespace {

struct RenameHookReset {
    ~RenameHookReset() { setRenameFunctionForTesting(nullptr); }
};

}  // namespace

TEST(FileOps, UniquePathRule)
{
    struct Case {
        const char* name;
        std::vector<std::string> taken;
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"free path unchanged", {}, "a.jpg", "a.jpg"},
        {"taken gets _2", {"a.jpg"}, "a.jpg", "a_2.jpg"},
        {"then _3", {"a.jpg", "a_2.jpg"}, "a.jpg", "a_3.jpg"},
        {"trailing digits continue", {"a_5.jpg"}, "a_5.jpg", "a_6.jpg"},
        {"x_9 to x_10", {"x_9.jpg"}, "x_9.jpg", "x_10.jpg"},
        {"bare underscore counts from 0", {"b_.jpg"}, "b_.jpg", "b_0.jpg"},
        {"no extension", {"notes"}, "notes", "notes_2"},
        {"dot in folder is not an extension", {"Trip.2020/img"}, "Trip.2020/img", "Trip.2020/img_2"},
        {"last dot only", {"a.b.jpg"}, "a.b.jpg", "a.b_2.jpg"},
    };
    for (const Case& c : cases) {
        const std::string dir = makeTempFolder("unique");
        for (const std::string& t : c.taken)
            writeFile(dir + "/" + t, "x");
        EXPECT_EQ(makeUniquePath(dir + "/" + c.path), dir + "/" + c.expected) << c.name;
    }
}

TEST(FileOps, ListingIsSortedWithoutCaseAndSkipsHidden)
{
    const std::string dir = makeTempFolder("list");
    for (const char* name : {"b.jpg", "A.JPG", "c.png", ".hidden.jpg", "a2.jpg"})
        writeFile(dir + "/" + name, "x");
    std::filesystem::create_directory(dir + "/Sub");
    EXPECT_EQ(listDirectory(dir, ListFlags::Files), (std::vector<std::string>{"A.JPG", "a2.jpg", "b.jpg", "c.png"}));
    EXPECT_EQ(listDirectory(dir, ListFlags::Folders), (std::vector<std::string>{"Sub"}));
    EXPECT_EQ(listDirectory(dir, ListFlags::Files, "*.jpg"), (std::vector<std::string>{"A.JPG", "a2.jpg", "b.jpg"}));
    EXPECT_TRUE(listDirectory(dir + "/missing").empty());
}

TEST(FileOps, WildcardMatchesWithoutCase)
{
    EXPECT_TRUE(wildcardMatch("*.jpg", "photo.JPG"));
    EXPECT_TRUE(wildcardMatch("IMG_????.jpg", "img_0001.jpg"));
    EXPECT_FALSE(wildcardMatch("*.jpg", "photo.jpeg"));
    EXPECT_TRUE(wildcardMatch("*", ""));
    EXPECT_FALSE(wildcardMatch("a*b", "acbd"));
}

TEST(FileOps, ExistenceIsExact)
{
    const std::string dir = makeTempFolder("exact");
    writeFile(dir + "/X.jpg", "x");
    EXPECT_TRUE(pathExists(dir + "/X.jpg"));
    EXPECT_FALSE(pathExists(dir + "/x.jpg"));
    EXPECT_FALSE(pathExists(dir + "/*.jpg"));
}

TEST(FileOps, MoveOntoTakenNameKeepsBothFiles)
{
    const std::string dir = makeTempFolder("move");
    writeFile(dir + "/from/IMG.jpg", "new");
    writeFile(dir + "/to/IMG.jpg", "old");
    auto moved = moveNoReplace(dir + "/from/IMG.jpg", dir + "/to/IMG.jpg");
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_EQ(*moved, dir + "/to/IMG_2.jpg");
    EXPECT_EQ(readFileText(dir + "/to/IMG.jpg"), "old");
    EXPECT_EQ(readFileText(dir + "/to/IMG_2.jpg"), "new");
    EXPECT_FALSE(pathExists(dir + "/from/IMG.jpg"));
}

TEST(FileOps, MoveRetriesWhenNameIsTakenMeanwhile)
{
    const std::string dir = makeTempFolder("race");
    writeFile(dir + "/a.jpg", "mine");
    RenameHookReset reset;
    int calls = 0;
    setRenameFunctionForTesting([&](const std::string& from, const std::string& to) {
        if (++calls == 1) {  // another program takes the name between our check and the rename
            writeFile(to, "theirs");
            errno = EEXIST;
            return -1;
        }
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    });
    auto moved = moveNoReplace(dir + "/a.jpg", dir + "/b.jpg");
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(*moved, dir + "/b_2.jpg");
    EXPECT_EQ(readFileText(dir + "/b.jpg"), "theirs");
    EXPECT_EQ(readFileText(dir + "/b_2.jpg"), "mine");
}

TEST(FileOps, CrossFileSystemMoveCopiesVerifiesAndKeepsTime)
{
    const std::string dir = makeTempFolder("exdev");
    const std::string source = dir + "/src/photo.jpg";
    writeFile(source, std::string(300000, 'p'));
    const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    std::filesystem::create_directory(dir + "/dst");

    RenameHookReset reset;
    setRenameFunctionForTesting([&](const std::string& from, const std::string& to) {
        if (from == source) {  // the source lies on another file system
            errno = EXDEV;
            return -1;
        }
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    });
    auto moved = moveNoReplace(source, dir + "/dst/photo.jpg");
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_FALSE(pathExists(source));
    EXPECT_EQ(fileSize(*moved), 300000);
    struct stat st {};
    ASSERT_EQ(::stat(moved->c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(listDirectory(dir + "/dst", ListFlags::All), (std::vector<std::string>{"photo.jpg"}))
        << "no temporary file is left behind";
}

TEST(FileOps, FailedCrossFileSystemMoveKeepsSource)
{
    const std::string dir = makeTempFolder("exdevfail");
    const std::string source = dir + "/photo.jpg";
    writeFile(source, "data");
    RenameHookReset reset;
    setRenameFunctionForTesting([](const std::string&, const std::string&) {
        errno = EXDEV;
        return -1;
    });
    auto moved = moveNoReplace(source, dir + "/missing-folder/photo.jpg");
    EXPECT_FALSE(moved.ok());
    EXPECT_EQ(readFileText(source), "data");
}

TEST(FileOps, RemoveTreeRefusesUnsafeBasesAndNeverFollowsLinks)
{
    EXPECT_FALSE(removeTree(""));
    EXPECT_FALSE(removeTree("relative/folder"));
    EXPECT_FALSE(removeTree("/"));
    EXPECT_FALSE(removeTree("//"));

    const std::string dir = makeTempFolder("tree");
    writeFile(dir + "/keep/precious.jpg", "x");
    writeFile(dir + "/gone/a/b.txt", "x");
    ASSERT_EQ(::symlink((dir + "/keep").c_str(), (dir + "/gone/link").c_str()), 0);
    EXPECT_TRUE(removeTree(dir + "/gone"));
    EXPECT_FALSE(pathExists(dir + "/gone"));
    EXPECT_TRUE(pathExists(dir + "/keep/precious.jpg"));
}

TEST(FileOps, AtomicSaveReplacesOnlyOnSuccess)
{
    const std::string dir = makeTempFolder("atomic");
    const std::string path = dir + "/db.kvd";
    writeFile(path, "old contents");
    const std::string fresh = "new contents";
    ASSERT_TRUE(saveFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size())).ok());
    EXPECT_EQ(readFileText(path), fresh);

    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        file.writeBytes("partial", 7);
        // dropped without commit: the old file stays
    }
    EXPECT_EQ(readFileText(path), fresh);
    EXPECT_FALSE(saveFileAtomically(dir + "/no/such/folder/x", {}).ok());
}

TEST(FileOps, KeepAsideMovesUnreadableFileOutOfTheWay)
{
    const std::string dir = makeTempFolder("aside");
    writeFile(dir + "/maindb.kvd", "garbage");
    auto kept = keepAside(dir + "/maindb.kvd");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(*kept, dir + "/maindb.kvd.unreadable");
    EXPECT_FALSE(pathExists(dir + "/maindb.kvd"));
    writeFile(dir + "/maindb.kvd", "garbage again");
    EXPECT_EQ(*keepAside(dir + "/maindb.kvd"), dir + "/maindb.kvd_2.unreadable");
}

TEST(FileOps, CopyWithoutReplaceKeepsTarget)
{
    const std::string dir = makeTempFolder("copy");
    writeFile(dir + "/a.jpg", "A");
    writeFile(dir + "/b.jpg", "B");
    EXPECT_EQ(*copyFile(dir + "/a.jpg", dir + "/b.jpg", false), dir + "/b_2.jpg");
    EXPECT_EQ(readFileText(dir + "/b.jpg"), "B");
    EXPECT_EQ(*copyFile(dir + "/a.jpg", dir + "/b.jpg", true), dir + "/b.jpg");
    EXPECT_EQ(readFileText(dir + "/b.jpg"), "A");
    EXPECT_FALSE(copyFile(dir + "/missing.jpg", dir + "/c.jpg", false).ok());
}
