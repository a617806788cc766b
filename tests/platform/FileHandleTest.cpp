/*
 * Checks that the platform's file opens hand out only regular files, follow or refuse symbolic
 * links as asked, and leave nothing behind through a link. The `Entries` fixture gives each test a
 * folder holding a plain file, a named pipe, a subfolder, a link to a file outside and a link to a
 * path that does not exist. The tests then assert that no open wrote through a link or made the
 * missing file. Further tests cover positioned reads and writes, moving a handle, and emptying a
 * folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/ByteStream.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "TestEnv.h"

using namespace platform;
using testsupport::makeTempFolder;
using testsupport::HangGuard;
using testsupport::LogCapture;
using testsupport::readFileText;
using testsupport::writeFile;

namespace {

// A folder with one of each kind of entry a name can stand for.
struct Entries {
    // The victim is written before the links are made so that "link" resolves. "dangling" names
    // `missing`, which nothing here ever creates.
    Entries()
    {
        writeFile(victim, "precious");
        writeFile(dir + "/plain", "abc");
        EXPECT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
        std::filesystem::create_directory(dir + "/folder");
        EXPECT_EQ(::symlink(victim.c_str(), (dir + "/link").c_str()), 0);
        EXPECT_EQ(::symlink(missing.c_str(), (dir + "/dangling").c_str()), 0);
    }
    // `victim` and `missing` are built from `outside`, so `outside` must stay declared first.
    // `dir` is only used in the constructor body, which runs after every member is initialised.
    const std::string outside = makeTempFolder("outside");
    const std::string victim = outside + "/victim";
    const std::string missing = outside + "/made-through-a-link";
    const std::string dir = makeTempFolder("entries");
};

}  // namespace

TEST(FileHandle, OpeningForReadingHandsOutRegularFilesOnlyAndNeverWaits)
{
    HangGuard guard;
    const Entries e;
    struct Case {
        const char* name;
        std::string path;
        Links links;
        const char* contents;  // null: refused
        bool logged;
    };
    // A refused link is the only case expected to be logged. Opening a FIFO for reading normally
    // blocks until a writer appears, so the pipe case would hang if it were opened plainly.
    const Case cases[] = {
        {"plain file", e.dir + "/plain", Links::Follow, "abc", false},
        {"plain file, links refused", e.dir + "/plain", Links::Refuse, "abc", false},
        {"named pipe", e.dir + "/pipe", Links::Follow, nullptr, false},
        {"folder", e.dir + "/folder", Links::Follow, nullptr, false},
        {"device", "/dev/zero", Links::Follow, nullptr, false},
        {"missing", e.dir + "/none", Links::Refuse, nullptr, false},
        {"link followed", e.dir + "/link", Links::Follow, "precious", false},
        {"link refused", e.dir + "/link", Links::Refuse, nullptr, true},
        {"dangling link refused", e.dir + "/dangling", Links::Refuse, nullptr, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Result<FileHandle> file = openForReading(c.path, c.links);
        // Stops at the first mismatch so that `file->` is never used on a refused open.
        ASSERT_EQ(file.ok(), c.contents != nullptr) << c.name;
        if (c.contents) {
            // 16 bytes is more than the longest expected text ("precious", 8 bytes), so one read
            // takes it all and the resize trims the string to the count read.
            std::string text(16, '\0');
            text.resize(file->read(text.data(), text.size()));
            EXPECT_EQ(text, c.contents) << c.name;
        }
        EXPECT_EQ(log.mentions(c.path), c.logged) << c.name;
        // The readers built on it answer the same way.
        EXPECT_EQ(readFile(c.path, 1 << 20, c.links).ok(), c.contents != nullptr) << c.name;
        EXPECT_EQ(ByteReader::openFile(c.path, c.links).ok(), c.contents != nullptr) << c.name;
    }
    // Proves that no case made a file through the dangling link.
    EXPECT_FALSE(pathExists(e.missing));
}

// The opens that write take a regular file only: a pipe or a folder in its place is refused. A
// link is followed to the file it names (a thumbnail file or a log kept elsewhere and linked into
// the data folder), except by the open that makes a new file, which never goes through one.
TEST(FileHandle, WritingOpensTakeRegularFilesAndFollowLinksButCreateNever)
{
    HangGuard guard;
    const Entries e;
    using Open = std::function<Result<FileHandle>(const std::string&)>;
    struct Kind {
        const char* name;
        Open open;
        bool followsLinks;
        const char* linkedFileAfter;  // after a write of "P" at offset 0 through the link
    };
    // Update writes "P" over byte 0, giving "Precious". Append lands at the end whatever the
    // offset, giving "preciousP". Create refuses the link, so the victim stays "precious".
    const Kind kinds[] = {
        {"update", [](const std::string& p) { return openForUpdate(p); }, true, "Precious"},
        {"create", [](const std::string& p) { return createNewFile(p); }, false, "precious"},
        {"append", [](const std::string& p) { return openForAppend(p, false); }, true, "preciousP"},
    };
    for (const Kind& k : kinds) {
        for (const char* name : {"/pipe", "/folder"})
            EXPECT_FALSE(k.open(e.dir + name).ok()) << k.name << name;
        Result<FileHandle> linked = k.open(e.dir + "/link");
        EXPECT_EQ(linked.ok(), k.followsLinks) << k.name;
        if (linked)
            EXPECT_TRUE(linked->writeAt("P", 1, 0)) << k.name;
        EXPECT_EQ(readFileText(e.victim), k.linkedFileAfter) << k.name;
        // Restores the victim so that each kind starts from the same contents.
        writeFile(e.victim, "precious");

        // Each kind gets its own fresh name, so create never meets a name a previous kind has
        // already made.
        const std::string fresh = e.dir + "/" + k.name;
        Result<FileHandle> made = k.open(fresh);
        ASSERT_TRUE(made.ok()) << k.name << ": a missing file is made";
        EXPECT_TRUE(made->write("xy", 2));
    }
    EXPECT_FALSE(createNewFile(e.dir + "/dangling").ok()) << "create never goes through a link";
    EXPECT_FALSE(pathExists(e.missing));

    // `errno` is cleared first, so the check shows the failing call itself set EEXIST.
    errno = 0;
    EXPECT_FALSE(createNewFile(e.dir + "/plain").ok());
    EXPECT_EQ(errno, EEXIST) << "a taken name tells the caller to pick another";
    EXPECT_EQ(readFileText(e.dir + "/plain"), "abc");

    ASSERT_TRUE(openForAppend(e.dir + "/plain", false)->write("d", 1));
    EXPECT_EQ(readFileText(e.dir + "/plain"), "abcd");
    // With true, the append open empties the file first: "abcd" becomes "e".
    ASSERT_TRUE(openForAppend(e.dir + "/plain", true)->write("e", 1));
    EXPECT_EQ(readFileText(e.dir + "/plain"), "e");
    ASSERT_TRUE(openForUpdate(e.dir + "/plain").ok());
    EXPECT_EQ(readFileText(e.dir + "/plain"), "e") << "opening for update keeps the contents";
}

TEST(FileHandle, PositionedReadsAndWritesAreWhole)
{
    const std::string path = makeTempFolder("positioned") + "/records";
    Result<FileHandle> file = openForUpdate(path);
    ASSERT_TRUE(file.ok());
    // Writing 4 bytes at offset 10 of an empty file makes it 10 + 4 = 14 bytes.
    ASSERT_TRUE(file->writeAt("tail", 4, 10));
    EXPECT_EQ(file->size(), 14);
    char bytes[14] = {};
    ASSERT_TRUE(file->readAt(bytes, 14, 0));
    EXPECT_EQ(std::string(bytes, 10), std::string(10, '\0')) << "the gap reads as zeros";
    EXPECT_EQ(std::string(bytes + 10, 4), "tail");
    // 10 + 5 = 15 runs past the 14-byte size. The next line asks for 1 byte at offset 14, which is
    // exactly the end.
    EXPECT_FALSE(file->readAt(bytes, 5, 10)) << "a range that runs past the end is not read";
    EXPECT_FALSE(file->readAt(bytes, 1, 14));
    ASSERT_TRUE(file->resize(2));
    EXPECT_EQ(file->size(), 2);

    // Moving the handle out of the Result leaves the source handle closed.
    FileHandle moved = std::move(file.value());
    EXPECT_FALSE(file->isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_TRUE(moved.close());
    EXPECT_FALSE(moved.isOpen());
}

TEST(FileHandle, RemovingAFoldersContentsCountsTheFilesAndNeverFollowsLinks)
{
    const std::string outside = makeTempFolder("keep");
    writeFile(outside + "/precious.jpg", "x");
    const std::string dir = makeTempFolder("contents");
    for (const char* name : {"/a.jpg", "/sub/b.jpg", "/sub/deeper/c.jpg", "/.hidden"})
        writeFile(dir + name, "x");
    ASSERT_EQ(::symlink(outside.c_str(), (dir + "/sub/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    // Makes sub/deeper unwritable, yet the expected count below still includes c.jpg inside it.
    ASSERT_EQ(::chmod((dir + "/sub/deeper").c_str(), 0500), 0);

    // The six entries are a.jpg, b.jpg, c.jpg, .hidden, the link and the pipe.
    EXPECT_EQ(removeFolderContents(dir), 6) << "four files, the link and the pipe; folders are not counted";
    EXPECT_TRUE(isDirectory(dir));
    EXPECT_TRUE(listDirectory(dir).empty());
    EXPECT_FALSE(pathExists(dir + "/.hidden"));
    // The link pointed at the `outside` folder, and that folder's file survives.
    EXPECT_EQ(readFileText(outside + "/precious.jpg"), "x");
    // A missing folder, and a path that names a file rather than a folder, both give -1.
    EXPECT_EQ(removeFolderContents(dir + "/missing"), -1);
    EXPECT_EQ(removeFolderContents(outside + "/precious.jpg"), -1);
}
