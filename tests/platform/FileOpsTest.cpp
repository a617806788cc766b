#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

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

namespace {

// Makes every rename of the source fail with EXDEV, as if it lay on another file system, and
// runs meanwhile between the copy and the removal of the source: the moment the copy is put
// in place under the target's name.
void crossFileSystemWith(const std::string& source, std::function<void()> meanwhile)
{
    setRenameFunctionForTesting([source, meanwhile](const std::string& from, const std::string& to) {
        if (from == source) {
            errno = EXDEV;
            return -1;
        }
        const int r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (r == 0 && meanwhile)
            meanwhile();
        return r;
    });
}

// Another program saving a new version the usual way: written aside, renamed over the name.
void saveNewVersion(const std::string& path, const std::string& text)
{
    writeFile(path + ".new", text);
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
}

}  // namespace

TEST(FileOps, CrossFileSystemMoveNeverLosesAVersion)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& source)> meanwhile;
        bool moved;
        const char* sourceAfter;  // null: the source is gone
        const char* targetAfter;
    };
    const Case cases[] = {
        {"untouched source is removed", nullptr, true, nullptr, "old"},
        {"replaced source stays beside the copy", [](const std::string& s) { saveNewVersion(s, "new"); }, false,
         "new", "old"},
        {"source written in place stays beside the copy", [](const std::string& s) { writeFile(s, "old and more"); },
         false, "old and more", "old"},
        {"vanished source leaves the copy as the file", [](const std::string& s) { ::unlink(s.c_str()); }, true,
         nullptr, "old"},
    };
    for (const Case& c : cases) {
        const std::string dir = makeTempFolder("versions");
        const std::string source = dir + "/src/photo.jpg";
        writeFile(source, "old");
        std::filesystem::create_directory(dir + "/dst");
        RenameHookReset reset;
        crossFileSystemWith(source, c.meanwhile ? std::function<void()>([&] { c.meanwhile(source); }) : nullptr);

        auto moved = moveNoReplace(source, dir + "/dst/photo.jpg");
        EXPECT_EQ(moved.ok(), c.moved) << c.name;
        if (c.sourceAfter)
            EXPECT_EQ(readFileText(source), c.sourceAfter) << c.name;
        else
            EXPECT_FALSE(pathExists(source)) << c.name;
        EXPECT_EQ(readFileText(dir + "/dst/photo.jpg"), c.targetAfter) << c.name;
        EXPECT_EQ(listDirectory(dir + "/dst", ListFlags::All), (std::vector<std::string>{"photo.jpg"})) << c.name;
        if (moved)
            EXPECT_EQ(*moved, dir + "/dst/photo.jpg") << c.name;
    }
}

TEST(FileOps, CopyRemovesOnlyTemporariesOfProcessesThatAreGone)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a process id that no longer runs

    const std::string dir = makeTempFolder("stale");
    const std::string dead = ".qv-move-" + std::to_string(child) + "-1";
    const std::string mine = ".qv-move-" + std::to_string(::getpid()) + "-900";
    const std::string running = ".qv-move-1-3";  // init runs as long as the machine does
    const std::string deadLink = ".qv-move-" + std::to_string(child) + "-2";
    for (const std::string& name : {dead, mine, running, std::string(".qv-move-x-1"), std::string(".qv-moved")})
        writeFile(dir + "/dst/" + name, std::string(1000, 't'));
    ASSERT_EQ(::symlink((dir + "/dst/" + mine).c_str(), (dir + "/dst/" + deadLink).c_str()), 0);
    writeFile(dir + "/photo.jpg", "p");

    ASSERT_TRUE(copyFile(dir + "/photo.jpg", dir + "/dst/photo.jpg", false).ok());
    EXPECT_FALSE(pathExists(dir + "/dst/" + dead));
    for (const std::string& name : {mine, running, deadLink, std::string(".qv-move-x-1"), std::string(".qv-moved")})
        EXPECT_TRUE(pathExists(dir + "/dst/" + name)) << name;
    EXPECT_EQ(readFileText(dir + "/dst/photo.jpg"), "p");

    // A move across file systems into a folder cleans it the same way.
    writeFile(dir + "/dst2/" + dead, "left by a killed move");
    writeFile(dir + "/dst2/" + mine, "being written");
    const std::string source = dir + "/src.jpg";
    writeFile(source, "s");
    RenameHookReset reset;
    crossFileSystemWith(source, nullptr);
    ASSERT_TRUE(moveNoReplace(source, dir + "/dst2/src.jpg").ok());
    EXPECT_FALSE(pathExists(dir + "/dst2/" + dead));
    EXPECT_TRUE(pathExists(dir + "/dst2/" + mine));
}

TEST(FileOps, MoveOntoAnotherRealFileSystem)
{
    // Where the machine has a tmpfs beside the test folder, the move meets a real EXDEV.
    const std::string dir = makeTempFolder("realexdev");
    struct stat here {}, shm {};
    if (::stat(dir.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev
        || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to move onto";
    const std::string other = "/dev/shm/qv-test-" + std::to_string(::getpid());
    std::filesystem::create_directory(other);
    struct Cleanup {
        std::string path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup{other};

    writeFile(dir + "/photo.jpg", std::string(200000, 'r'));
    writeFile(other + "/photo.jpg", "taken");
    auto moved = moveNoReplace(dir + "/photo.jpg", other + "/photo.jpg");
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_EQ(*moved, other + "/photo_2.jpg");
    EXPECT_EQ(fileSize(*moved), 200000);
    EXPECT_EQ(readFileText(other + "/photo.jpg"), "taken");
    EXPECT_FALSE(pathExists(dir + "/photo.jpg"));
    EXPECT_EQ(listDirectory(other, ListFlags::All).size(), 2u);

    // And back, where a link in place of the source is not copied.
    ASSERT_EQ(::symlink((other + "/photo.jpg").c_str(), (other + "/link.jpg").c_str()), 0);
    EXPECT_FALSE(moveNoReplace(other + "/link.jpg", dir + "/link.jpg").ok());
    EXPECT_TRUE(pathExists(other + "/link.jpg"));
    EXPECT_FALSE(pathExists(dir + "/link.jpg"));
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

TEST(FileOps, AtomicSaveRefusesALinkInPlaceOfTheFile)
{
    const std::string dir = makeTempFolder("atomiclink");
    writeFile(dir + "/elsewhere.kvd", "precious");
    ASSERT_EQ(::symlink((dir + "/elsewhere.kvd").c_str(), (dir + "/maindb.kvd").c_str()), 0);
    const testsupport::LogCapture log;
    const std::vector<uint8_t> fresh = {'n', 'e', 'w'};
    EXPECT_FALSE(saveFileAtomically(dir + "/maindb.kvd", fresh).ok());
    EXPECT_FALSE(writeFileAtomically(dir + "/maindb.kvd", [](ByteWriter& out) {
        out.i32(11);
        return true;
    }));
    EXPECT_EQ(readFileText(dir + "/elsewhere.kvd"), "precious");
    EXPECT_TRUE(isSymbolicLink(dir + "/maindb.kvd"));
    EXPECT_EQ(listDirectory(dir).size(), 2u) << "no aside file is left";
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find(dir + "/maindb.kvd"), std::string::npos);
}

TEST(FileOps, LeftoverAsideFilesOfTheNamedFilesAreRemoved)
{
    const std::string dir = makeTempFolder("leftovers");
    const std::vector<std::string> gone = {"maindb.kvd.Ab3xQz", "icondb.kvi.000000"};
    const std::vector<std::string> kept = {"maindb.kvd", "maindb.kvd.unreadable", "maindb.kvd.Ab3xQ", "maindb.kvd.Ab3xQz1",
                                           "maindb.kvd.Ab-xQz", "other.kvd.Ab3xQz", "photo.jpg"};
    for (const std::string& name : gone)
        writeFile(dir + "/" + name, "x");
    for (const std::string& name : kept)
        writeFile(dir + "/" + name, "x");
    ASSERT_EQ(::symlink((dir + "/photo.jpg").c_str(), (dir + "/maindb.kvd.Link00").c_str()), 0);
    std::filesystem::create_directory(dir + "/maindb.kvd.Fold00");

    EXPECT_EQ(removeLeftoverAsides(dir, {"maindb.kvd", "icondb.kvi"}), 2);
    for (const std::string& name : gone)
        EXPECT_FALSE(pathExists(dir + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(pathExists(dir + "/" + name)) << name;
    EXPECT_TRUE(pathExists(dir + "/maindb.kvd.Link00"));
    EXPECT_TRUE(isDirectory(dir + "/maindb.kvd.Fold00"));
}

// A kill at the final rename of a save leaves the aside file; cleaning removes it, but not an
// aside file that a save in progress holds (on a file system without unnamed files the save
// writes into it all along).
TEST(FileOps, LeftoverCleaningRemovesAKilledSavesFileButNotOneInProgress)
{
    const std::string dir = makeTempFolder("saving");
    writeFile(dir + "/Unproc.txt", "old");
    const std::string killed = testsupport::leaveAsideOfAKilledSave(dir + "/Unproc.txt", std::string(70000, 'k'));
    ASSERT_FALSE(killed.empty());
    EXPECT_EQ(readFileText(killed), std::string(70000, 'k'));
    writeFile(dir + "/Unproc.txt.InPrg0", "being written");
    const int held = ::open((dir + "/Unproc.txt.InPrg0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(removeLeftoverAsides(dir, {"Unproc.txt"}), 1);
    EXPECT_FALSE(pathExists(killed));
    EXPECT_TRUE(pathExists(dir + "/Unproc.txt.InPrg0"));
    EXPECT_EQ(readFileText(dir + "/Unproc.txt"), "old");

    ::close(held);  // the save ended without renaming it: now it is a leftover too
    EXPECT_EQ(removeLeftoverAsides(dir, {"Unproc.txt"}), 1);
    EXPECT_EQ(listDirectory(dir), (std::vector<std::string>{"Unproc.txt"}));
}

// A save that fails says why, as the system gives it, and keeps the old file whole.
TEST(FileOps, AFailedSaveCarriesItsReason)
{
    const std::string dir = makeTempFolder("reasons");
    writeFile(dir + "/in the way", "a file where a folder should be");
    const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
    const Status intoAFile = saveFileAtomically(dir + "/in the way/maindb.kvd", bytes);
    ASSERT_FALSE(intoAFile.ok());
    EXPECT_NE(intoAFile.error().find("Not a directory"), std::string::npos) << intoAFile.error();
    const Status gone = saveFileAtomicallyWith(dir + "/gone/maindb.kvd", [](ByteWriter& out) {
        out.i32(11);
        return true;
    });
    ASSERT_FALSE(gone.ok());
    EXPECT_NE(gone.error().find("No such file or directory"), std::string::npos) << gone.error();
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
