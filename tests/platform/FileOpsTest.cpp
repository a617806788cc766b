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
#include <algorithm>
#include <cstring>
#include <iostream>

#include "ChildRun.h"
#include "platform/FileFaults.h"
#include "platform/FileOps.h"
#include "SmallDisk.h"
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

// A copy into a folder first removes the temporaries killed copies and saves left there, whoever
// left them: a process that is gone, one whose id now runs something else (init), this process's
// own id (a sandbox that gives every run the same one). What is being written is locked and stays,
// and so do names that only look like ours, and links.
TEST(FileOps, CopyRemovesTemporariesThatNobodyHolds)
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
    const std::string held = ".qv-move-" + std::to_string(child) + "-4";
    const std::string deadLink = ".qv-move-" + std::to_string(child) + "-2";
    for (const std::string& name : {dead, mine, running, held, std::string(".qv-move-x-1"), std::string(".qv-moved")})
        writeFile(dir + "/dst/" + name, std::string(1000, 't'));
    ASSERT_EQ(::symlink((dir + "/dst/" + held).c_str(), (dir + "/dst/" + deadLink).c_str()), 0);
    const int lock = ::open((dir + "/dst/" + held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    writeFile(dir + "/photo.jpg", "p");

    ASSERT_TRUE(copyFile(dir + "/photo.jpg", dir + "/dst/photo.jpg", false).ok());
    for (const std::string& name : {dead, mine, running})
        EXPECT_FALSE(pathExists(dir + "/dst/" + name)) << name;
    for (const std::string& name : {held, deadLink, std::string(".qv-move-x-1"), std::string(".qv-moved")})
        EXPECT_TRUE(pathExists(dir + "/dst/" + name)) << name;
    EXPECT_EQ(readFileText(dir + "/dst/photo.jpg"), "p");

    // A move across file systems into a folder cleans it the same way.
    writeFile(dir + "/dst2/" + dead, "left by a killed move");
    writeFile(dir + "/dst2/" + held, "being written");
    const int lock2 = ::open((dir + "/dst2/" + held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock2, LOCK_EX), 0);
    const std::string source = dir + "/src.jpg";
    writeFile(source, "s");
    RenameHookReset reset;
    crossFileSystemWith(source, nullptr);
    ASSERT_TRUE(moveNoReplace(source, dir + "/dst2/src.jpg").ok());
    EXPECT_FALSE(pathExists(dir + "/dst2/" + dead));
    EXPECT_TRUE(pathExists(dir + "/dst2/" + held));
    ::close(lock);
    ::close(lock2);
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

// A writer that goes back to fill in a length (as the video muxers do) finds what it wrote,
// buffered or not, where it left it, and the file holds the last word at each place.
TEST(FileOps, AtomicSaveGoesBackToFillInALength)
{
    const std::string dir = makeTempFolder("atomicseek");
    const std::string path = dir + "/clip.avi";
    writeFile(path, "old");
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.writeBytes("LEN=????;", 9));
    const std::string body(100000, 'b');
    ASSERT_TRUE(file.writeBytes(body.data(), body.size()));
    EXPECT_EQ(file.position(), 100009);
    EXPECT_EQ(file.size(), 100009);
    ASSERT_TRUE(file.seek(4));
    ASSERT_TRUE(file.writeBytes("1000", 4));
    EXPECT_EQ(file.position(), 8);
    EXPECT_EQ(file.size(), 100009);
    EXPECT_FALSE(file.seek(-1));
    EXPECT_EQ(readFileText(path), "old") << "nothing in place before the commit";
    EXPECT_FALSE(file.commit()) << "a refused seek fails the file";
    EXPECT_EQ(readFileText(path), "old");

    AtomicFile again(path);
    ASSERT_TRUE(again.open());
    ASSERT_TRUE(again.writeBytes("LEN=????;", 9));
    ASSERT_TRUE(again.writeBytes(body.data(), body.size()));
    ASSERT_TRUE(again.seek(4));
    ASSERT_TRUE(again.writeBytes("1000", 4));
    ASSERT_TRUE(again.seek(again.size()));
    ASSERT_TRUE(again.writeBytes("END", 3));
    ASSERT_TRUE(again.commit()) << again.errorString();
    EXPECT_EQ(readFileText(path), "LEN=1000;" + body + "END");
}

namespace {

// Every step a save takes, in order, with the path it concerns.
struct StepRecorder {
    std::vector<std::pair<FileStep, std::string>> steps;
    std::function<int(FileStep, const std::string&)> failWith;
    StepRecorder()
    {
        setFileFaultHookForTesting([this](FileStep step, const std::string& path) {
            steps.emplace_back(step, path);
            return failWith ? failWith(step, path) : 0;
        });
    }
    ~StepRecorder() { setFileFaultHookForTesting({}); }
    StepRecorder(const StepRecorder&) = delete;
    StepRecorder& operator=(const StepRecorder&) = delete;
    // The paths of the steps of one kind, in order.
    std::vector<std::string> pathsOf(FileStep kind) const
    {
        std::vector<std::string> paths;
        for (const auto& [step, path] : steps) {
            if (step == kind)
                paths.push_back(path);
        }
        return paths;
    }
};

}  // namespace

// A file kept in a folder of the user's own and linked into place (a dotfiles folder, a database
// on another disk) is saved through the link: the file it names is replaced, its aside file
// beside it, and the link stays a link. Chains of links and relative links are followed; a link
// to nothing yet makes its file; a loop fails and says so.
TEST(FileOps, AtomicSaveWritesThroughALink)
{
    const std::string dir = makeTempFolder("atomiclink");
    writeFile(dir + "/dotfiles/Quorvane.conf", "old");
    std::filesystem::create_directories(dir + "/config/Zentrova");
    ASSERT_EQ(::symlink("../../dotfiles/Quorvane.conf", (dir + "/config/Zentrova/Quorvane.conf").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/config/Zentrova/Quorvane.conf").c_str(), (dir + "/config/again.conf").c_str()), 0);
    const std::vector<uint8_t> fresh = {'n', 'e', 'w'};
    {
        StepRecorder recorder;
        ASSERT_TRUE(saveFileAtomically(dir + "/config/again.conf", fresh).ok());
        ASSERT_EQ(recorder.pathsOf(FileStep::Rename).size(), 1u);
        EXPECT_EQ(recorder.pathsOf(FileStep::Rename)[0], dir + "/config/Zentrova/../../dotfiles/Quorvane.conf");
        for (const std::string& synced : recorder.pathsOf(FileStep::Sync))
            EXPECT_EQ(folderOf(synced), dir + "/dotfiles") << "the aside file lies beside the file it replaces";
    }
    EXPECT_EQ(readFileText(dir + "/dotfiles/Quorvane.conf"), "new");
    EXPECT_TRUE(isSymbolicLink(dir + "/config/Zentrova/Quorvane.conf"));
    EXPECT_TRUE(isSymbolicLink(dir + "/config/again.conf"));
    EXPECT_EQ(listDirectory(dir + "/dotfiles"), std::vector<std::string>{"Quorvane.conf"});

    ASSERT_EQ(::symlink((dir + "/data/maindb.kvd").c_str(), (dir + "/config/maindb.kvd").c_str()), 0);
    std::filesystem::create_directories(dir + "/data");
    ASSERT_TRUE(saveFileAtomically(dir + "/config/maindb.kvd", fresh).ok());
    EXPECT_EQ(readFileText(dir + "/data/maindb.kvd"), "new");
    EXPECT_TRUE(isSymbolicLink(dir + "/config/maindb.kvd"));

    ASSERT_EQ(::symlink((dir + "/loop-b").c_str(), (dir + "/loop-a").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/loop-a").c_str(), (dir + "/loop-b").c_str()), 0);
    const Status looped = saveFileAtomically(dir + "/loop-a", fresh);
    ASSERT_FALSE(looped.ok());
    EXPECT_NE(looped.error().find("Too many levels of symbolic links"), std::string::npos) << looped.error();
}

// A write-protected file stays as it is, even though its folder would let a rename replace it:
// the save fails and says why.
TEST(FileOps, AtomicSaveRefusesAWriteProtectedFileAndSaysWhy)
{
    const std::string dir = makeTempFolder("readonly");
    const std::string path = dir + "/maindb.kvd";
    writeFile(path, "kept");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const testsupport::LogCapture log;
    const Status saved = saveFileAtomically(path, std::vector<uint8_t>{'n'});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "the file is write-protected");
    EXPECT_EQ(readFileText(path), "kept");
    EXPECT_EQ(listDirectory(dir).size(), 1u) << "no aside file is left";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(path), std::string::npos);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(saveFileAtomically(path, std::vector<uint8_t>{'n'}).ok());
    EXPECT_EQ(readFileText(path), "n");
}

// The order that makes a save survive a crash: every byte written and synced before the rename,
// the folder synced after it.
TEST(FileOps, ASaveSyncsItsFileBeforeTheRenameAndItsFolderAfter)
{
    const std::string dir = makeTempFolder("order");
    const std::string path = dir + "/maindb.kvd";
    writeFile(path, "old");
    StepRecorder recorder;
    ASSERT_TRUE(saveFileAtomically(path, std::vector<uint8_t>(200000, 'n')).ok());
    std::vector<FileStep> order;
    for (const auto& [step, where] : recorder.steps) {
        if (order.empty() || order.back() != step)
            order.push_back(step);
        if (step == FileStep::Write || step == FileStep::Sync)
            EXPECT_EQ(folderOf(where), dir) << where;
    }
    EXPECT_EQ(order, (std::vector<FileStep>{FileStep::Write, FileStep::Sync, FileStep::Rename, FileStep::SyncFolder}));
    EXPECT_EQ(recorder.pathsOf(FileStep::Rename), std::vector<std::string>{path});
    EXPECT_EQ(recorder.pathsOf(FileStep::SyncFolder), std::vector<std::string>{dir});
}

namespace {

struct FailingStep {
    const char* name;
    FileStep step;
    int error;
    bool replaced;  // the new file is in place all the same (only its folder's sync failed)
};

constexpr FailingStep kFailingSteps[] = {
    {"a write fails (a network share)", FileStep::Write, EIO, false},
    {"a write finds no room", FileStep::Write, ENOSPC, false},
    {"the sync finds no room (late allocation)", FileStep::Sync, ENOSPC, false},
    {"the sync fails", FileStep::Sync, EIO, false},
    {"the rename fails", FileStep::Rename, EIO, false},
    {"the folder's sync fails", FileStep::SyncFolder, EIO, true},
};

}  // namespace

// Every step of a save, a copy over a file and a new file that fails, fails the whole and says
// why in the system's words; the old file stays byte for byte (only a failed sync of the folder
// leaves the new file in place, and is told all the same), and nothing is left beside it.
TEST(FileOps, EveryFailingStepFailsTheWriteAndKeepsTheOldFile)
{
    for (const FailingStep& c : kFailingSteps) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempFolder("failing");
        const std::string path = dir + "/show.qvr";
        writeFile(path, "old");
        writeFile(dir + "/source.jpg", "new");
        const std::string why = std::strerror(c.error);
        StepRecorder recorder;
        recorder.failWith = [&](FileStep step, const std::string&) { return step == c.step ? c.error : 0; };

        const Status saved = saveFileAtomically(path, std::vector<uint8_t>{'n', 'e', 'w'});
        ASSERT_FALSE(saved.ok());
        EXPECT_NE(saved.error().find(why), std::string::npos) << saved.error();
        EXPECT_EQ(readFileText(path), c.replaced ? "new" : "old");

        writeFile(path, "old");
        const Result<std::string> copied = copyFile(dir + "/source.jpg", path, true);
        ASSERT_FALSE(copied.ok());
        EXPECT_NE(copied.error().find(why), std::string::npos) << copied.error();
        EXPECT_EQ(readFileText(path), c.replaced ? "new" : "old");

        const Result<std::string> made = writeNewFileWith(dir + "/export.jpg", [](const std::string& temporary) {
            return saveFileAtomically(temporary, std::vector<uint8_t>{'x'});
        });
        ASSERT_FALSE(made.ok());
        EXPECT_NE(made.error().find(why), std::string::npos) << made.error();

        recorder.failWith = nullptr;
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"show.qvr", "source.jpg"}));
    }
}

namespace {

// A process id that no longer runs.
pid_t deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

// Only what a killed save or move of ours leaves goes: the hidden temporaries of our exact name
// form that no save holds, whatever process id they carry, and the unfinished files the caller
// names. Files a user named like ours stay, and so do names that only begin like ours.
TEST(FileOps, LeftoverCleaningRemovesOnlyWhatKilledSavesLeft)
{
    const std::string dead = std::to_string(deadProcess());
    const std::string dir = makeTempFolder("leftovers");
    const std::vector<std::string> gone = {".qv-save-" + dead + "-1", ".qv-save-" + dead + "-27",
                                           ".qv-move-" + dead + "-3", "newicondb.kvi", ".qv-save-1-4" /* init runs */,
                                           ".qv-save-" + std::to_string(::getppid()) + "-2",
                                           ".qv-save-" + std::to_string(::getpid()) + "-99999"};
    const std::vector<std::string> kept = {
        "maindb.kvd", "maindb.kvd.backup", "maindb.kvd.before", "icondb.kvi.2024v1", "maindb.kvd.Ab3xQz",
        "Unproc.txt.000000", ".qv-save-x-1", ".qv-save-" + dead, ".qv-saved", "qv-save-" + dead + "-1", "photo.jpg",
        ".qv-save-" + dead + "-1.bak", ".qv-save-" + dead + "-1x", ".qv-save-" + dead + "-", ".qv-save--1",
        ".qv-move-12345678-1", ".qv-move-" + dead + "-1-2", " .qv-save-" + dead + "-1", ".qv-save-" + dead + "-1 "};
    for (const std::string& name : gone)
        writeFile(dir + "/" + name, "x");
    for (const std::string& name : kept)
        writeFile(dir + "/" + name, "x");
    ASSERT_EQ(::symlink((dir + "/photo.jpg").c_str(), (dir + "/.qv-save-" + dead + "-9").c_str()), 0);
    std::filesystem::create_directory(dir + "/.qv-save-" + dead + "-8");

    EXPECT_EQ(removeLeftovers(dir, {"newicondb.kvi", "no such file"}), int(gone.size()));
    for (const std::string& name : gone)
        EXPECT_FALSE(pathExists(dir + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(pathExists(dir + "/" + name)) << name;
    EXPECT_TRUE(isSymbolicLink(dir + "/.qv-save-" + dead + "-9"));
    EXPECT_TRUE(isDirectory(dir + "/.qv-save-" + dead + "-8"));
}

namespace {

constexpr char kCleanerVariable[] = "QUORVANE_TEST_CLEAN_FOLDER";

// In a process of its own: what another program's start does to the folder.
void cleanTheFolderAsAnotherProgram()
{
    std::cout << "removed " << removeStaleTemporaries(std::getenv("QUORVANE_CLEAN_FOLDER")) << "\n";
}

[[maybe_unused]] const bool g_cleanerRegistered =
    testsupport::registerChildCase(kCleanerVariable, "OtherProgram", "CleansTheFolder", cleanTheFolderAsAnotherProgram);

}  // namespace

// Another program's start cleans the folder a save is writing into, in the middle of the save: the
// save's aside file is locked, so it stays, and the save goes through whole. The same cleaning
// after the save finds nothing to remove.
TEST(FileOps, AnotherProgramsCleaningLeavesASaveInProgressAlone)
{
    const std::string dir = makeTempFolder("cleaning");
    const std::string path = dir + "/maindb.kvd";
    writeFile(path, "old");
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.writeBytes(std::string(200000, 'n').data(), 200000));
    ASSERT_GT(file.size(), 0);
    const testsupport::ChildRun cleaner = testsupport::runChildCase(
        kCleanerVariable, "OtherProgram", "CleansTheFolder", {"QUORVANE_CLEAN_FOLDER=" + dir});
    ASSERT_FALSE(cleaner.failed()) << cleaner.output << cleaner.errors;
    EXPECT_NE(cleaner.output.find("removed 0"), std::string::npos) << cleaner.output;
    ASSERT_TRUE(file.commit()) << file.errorString();
    EXPECT_EQ(readFileText(path), std::string(200000, 'n'));
}

// A kill at the final rename of a save leaves the aside file; cleaning removes it, but not an
// aside file that a save in progress holds locked (a program in another process namespace,
// whose owner cannot be seen running).
TEST(FileOps, LeftoverCleaningRemovesAKilledSavesFileButNotOneInProgress)
{
    const std::string dir = makeTempFolder("saving");
    writeFile(dir + "/Unproc.txt", "old");
    const std::string killed = testsupport::leaveAsideOfAKilledSave(dir + "/Unproc.txt", std::string(70000, 'k'));
    ASSERT_FALSE(killed.empty());
    EXPECT_EQ(readFileText(killed), std::string(70000, 'k'));
    const std::string inProgress = dir + "/.qv-save-" + std::to_string(deadProcess()) + "-5";
    writeFile(inProgress, "being written");
    const int held = ::open(inProgress.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(removeLeftovers(dir), 1);
    EXPECT_FALSE(pathExists(killed));
    EXPECT_TRUE(pathExists(inProgress));
    EXPECT_EQ(readFileText(dir + "/Unproc.txt"), "old");

    ::close(held);  // the save ended without renaming it: now it is a leftover too
    EXPECT_EQ(removeLeftovers(dir), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

// A save leaves nothing beside the file, whether it commits, fails or is dropped; it keeps the
// file's permissions; and a save into a folder clears what killed saves left there.
TEST(FileOps, AtomicSaveLeavesNothingBesideTheFile)
{
    const std::string dir = makeTempFolder("besides");
    const std::string path = dir + "/show.qvr";
    writeFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string stray = dir + "/.qv-save-" + std::to_string(deadProcess()) + "-1";
    writeFile(stray, "left by a killed save");
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    };

    ASSERT_TRUE(saveFileAtomically(path, std::vector<uint8_t>(200000, 'n')).ok());
    EXPECT_EQ(entries(), std::vector<std::string>{"show.qvr"});
    EXPECT_EQ(fileSize(path), 200000);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    {
        AtomicFile dropped(path);
        ASSERT_TRUE(dropped.open());
        EXPECT_EQ(entries().size(), 2u) << "the aside file while it is written";
        dropped.writeBytes("half", 4);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"show.qvr"});
    EXPECT_FALSE(saveFileAtomicallyWith(path, [](ByteWriter& out) {
                     out.i32(1);
                     return false;
                 }).ok());
    EXPECT_EQ(entries(), std::vector<std::string>{"show.qvr"});
    EXPECT_EQ(fileSize(path), 200000);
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

namespace {

// One result row of a full-disk save: what the test saw, as a line that crosses the process.
std::string row(uint64_t overshoot, bool kept, bool told, bool clean, const std::string& why)
{
    return std::to_string(overshoot) + " " + (kept ? "kept" : "LOST") + " " + (told ? "told" : "SILENT") + " " +
           (clean ? "clean" : "LITTER") + " " + why;
}

}  // namespace

// A save that does not fit on the disk fails, says so in the system's words, leaves the old file
// byte for byte and nothing beside it: for every overshoot from one byte to 32 KB past the free
// room. A save that just fits goes through. (Each save is one child process's loop over the
// overshoots on its own small file system.)
TEST(FileOps, ASaveThatRunsOutOfRoomFailsAndKeepsTheOldFile)
{
    const std::string dir = makeTempFolder("fulldisk");
    constexpr uint64_t kRoom = 8 * testsupport::SmallDisk::kPage;
    std::string skipped;
    const std::vector<std::string> lines =
        testsupport::onSmallDisk(dir, 256 << 10, [&](testsupport::SmallDisk& disk, std::vector<std::string>& out) {
            const std::string path = disk.folder() + "/maindb.kvd";
            const std::string old(20000, 'o');
            const auto others = [&] {
                int n = 0;
                for (const auto& e : std::filesystem::directory_iterator(disk.folder()))
                    n += e.path().filename() != "maindb.kvd";
                return n;
            };
            std::vector<int64_t> cases = {0, -1};
            for (uint64_t d : testsupport::overshoots())
                cases.push_back(int64_t(d));
            for (const int64_t d : cases) {
                disk.freeRoom();
                writeFile(path, old);
                if (!disk.leaveRoom(kRoom)) {
                    out.push_back("no room to leave");
                    return;
                }
                const Status saved = saveFileAtomically(path, std::vector<uint8_t>(size_t(int64_t(kRoom) + d), 'n'));
                disk.freeRoom();
                const std::string now = readFileText(path);
                if (d <= 0) {
                    out.push_back(std::string("fit ") + (saved.ok() && now == std::string(size_t(int64_t(kRoom) + d), 'n') ? "saved" : "FAILED " + (saved.ok() ? std::string() : saved.error())));
                    continue;
                }
                out.push_back(row(uint64_t(d), now == old, !saved.ok() && saved.error() == disk.fullMessage(), others() == 0,
                                  saved.ok() ? "reported saved" : saved.error()));
            }
        }, &skipped);
    ASSERT_FALSE(lines.empty()) << skipped;
    std::cout << "[ full disk ] " << lines.front() << "\n";
    int overshootRows = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("fit ", 0) == 0) {
            EXPECT_EQ(line, "fit saved");
            continue;
        }
        ++overshootRows;
        EXPECT_NE(line.find(" kept told clean "), std::string::npos) << line;
    }
    EXPECT_EQ(overshootRows, int(testsupport::overshoots().size()));
}

// A new file is made by a writer that fills the temporary it is given in place (as the print
// run's PDF is copied into it) or saves a file of its own over it (as pictures and mail are):
// either way the file takes its name, never over another, and nothing is left beside it.
TEST(FileOps, ANewFileIsMadeByAWriterThatFillsOrReplacesItsTemporary)
{
    const std::string dir = makeTempFolder("newfile");
    writeFile(dir + "/page.pdf", "the user's own");
    const Result<std::string> filled = writeNewFile(dir + "/page.pdf", [](const std::string& temporary) {
        Result<FileHandle> file = openForUpdate(temporary);
        return file && file->write("%PDF", 4) && file->sync();
    });
    ASSERT_TRUE(filled.ok()) << filled.error();
    EXPECT_EQ(*filled, dir + "/page_2.pdf");
    EXPECT_EQ(readFileText(*filled), "%PDF");
    const Result<std::string> replaced = writeNewFile(dir + "/mail.eml", [](const std::string& temporary) {
        return saveFileAtomically(temporary, std::vector<uint8_t>{'m'}).ok();
    });
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(readFileText(dir + "/mail.eml"), "m");
    EXPECT_FALSE(writeNewFile(dir + "/none.jpg", [](const std::string&) { return false; }).ok());
    EXPECT_EQ(listDirectory(dir), (std::vector<std::string>{"mail.eml", "page.pdf", "page_2.pdf"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3)
        << "no hidden temporary is left";
}
