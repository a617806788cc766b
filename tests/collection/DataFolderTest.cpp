#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/MainDbFile.h"
#include "DbFixtures.h"
#include "imaging/CExif.h"
#include "imaging/Img32.h"
#include "ItemFixtures.h"
#include "platform/FileOps.h"

using testsupport::HangGuard;
using testsupport::LogCapture;
using testsupport::readFileText;
using testsupport::writeFile;

namespace {

class DataFolderTest : public itemtests::CollectionTest {
protected:
    std::string dataFile(const char* name) const { return tree->dataFolder + "/" + name; }

    // A database of one picture, as the file a link could point to would hold.
    std::string oneItemDatabase() const
    {
        const std::string path = testsupport::makeTempFolder("db") + "/maindb.kvd";
        assetdb::AssetList items;
        items.push_back(std::make_unique<CAssetImage>(root + "/Trip/Unranked/a.jpg"));
        EXPECT_TRUE(assetdb::saveMainDb(path, items));
        return readFileText(path);
    }
};

}  // namespace

// The collection's own files kept in a folder of the user's and linked into the data folder (a
// database on another disk, settings in a dotfiles folder) are read and written through their
// links: what is read is the linked file, what is written replaces the linked file, and the link
// stays a link. A link to a file not made yet is made through; reading it finds nothing.
TEST_F(DataFolderTest, TheCollectionsOwnFilesAreUsedThroughTheirLinks)
{
    struct Case {
        const char* file;
        std::string linkedContents;
        // Reads the file as the program does: what it found ("" for nothing).
        std::function<std::string()> read;
        // Writes the file as the program does.
        std::function<bool()> write;
        // What the linked file holds after the write.
        std::function<bool(const std::string&)> written;
    };
    const std::string movedTo = root + "/More";
    const Case cases[] = {
        {"maindb.kvd", oneItemDatabase(),
         [] {
             CMainAssetDB db;
             return db.Load() && db.GetCount() > 0 ? db.GetAt(0)->path : std::string();
         },
         [this] {
             CMainAssetDB db;
             db.Load();
             db.Add(std::make_unique<CAssetImage>(root + "/Trip/Unranked/b.jpg"));
             return db.Save();
         },
         [this](const std::string& text) { return text.find(root + "/Trip/Unranked/b.jpg") != std::string::npos; }},
        {"maindb.txt", "precious", [] { return std::string(); }, [] { return CMainAssetDB().DumpText(); },
         [](const std::string& text) { return text.rfind("Version = 11\r\n", 0) == 0; }},
        {"icondb.kvi", "precious",
         [] {
             CMainAssetDB db;
             return db.OpenIconFile() ? std::string("opened") : std::string();
         },
         [] {
             CMainAssetDB db;
             db.Add(std::make_unique<CAssetImage>("/nowhere/a.jpg"));
             db.GetIcon(0)->CopyTo(dbtests::flatIcon(0x1234));
             return db.WriteIcons();
         },
         [](const std::string& text) { return text.size() == 28800 && text[0] == 0x34 && text[1] == 0x12; }},
        {"Unproc.txt", "/elsewhere/folder,",
         [] {
             CDirTree again;
             return again.unprocessedFolders.size() > 1 ? again.unprocessedFolders[1] : std::string();
         },
         [&movedTo] {
             auto again = std::make_unique<CDirTree>();
             again->AddUnprocessedFolder(movedTo);
             again.reset();  // writes the list back
             return true;
         },
         [&movedTo](const std::string& text) { return text.find(movedTo + ",") != std::string::npos; }},
        {"VexaLog.txt", "precious", [] { return std::string(); },
         [] {
             CLogger logger;
             logger.Log(7, "a record");
             return true;
         },
         [](const std::string& text) { return text.find("a record\n") != std::string::npos; }},
    };
    const std::map<std::string, std::string> readThroughLink = {
        {"maindb.kvd", root + "/Trip/Unranked/a.jpg"}, {"icondb.kvi", "opened"}, {"Unproc.txt", "/elsewhere/folder"}};
    for (const Case& c : cases) {
        for (const bool dangling : {false, true}) {
            const std::string what = std::string(c.file) + (dangling ? " dangling" : "");
            const std::string target = testsupport::makeTempFolder("target") + "/" + c.file;
            if (!dangling)
                writeFile(target, c.linkedContents);
            const std::string name = dataFile(c.file);
            ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0) << what;
            const auto found = readThroughLink.find(c.file);
            if (!dangling && found != readThroughLink.end())
                EXPECT_EQ(c.read(), found->second) << what;
            EXPECT_TRUE(c.write()) << what;
            EXPECT_TRUE(platform::isSymbolicLink(name)) << what << ": the link stays";
            EXPECT_TRUE(c.written(readFileText(target))) << what << ": " << readFileText(target).substr(0, 80);
            ASSERT_TRUE(platform::removeFile(name));
        }
    }
}

TEST_F(DataFolderTest, ReadersDoNotWaitOnANamedPipe)
{
    HangGuard guard;
    const std::string pipes = testsupport::makeTempFolder("pipes");
    const auto pipe = [&](const std::string& path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    };
    pipe(dataFile("maindb.kvd"));
    pipe(dataFile("icondb.kvi"));
    pipe(dataFile("Unproc.txt"));

    CMainAssetDB db;
    EXPECT_FALSE(db.Load());
    EXPECT_FALSE(db.OpenIconFile());
    CDirTree again;
    EXPECT_EQ(again.unprocessedFolders.size(), 1u);

    const std::string show = pipe(pipes + "/show.qvr");
    EXPECT_FALSE(CAssetBucketDB().ReadPackage(show));
    EXPECT_FALSE(CAssetBucketDB().ReadSlideShowList(show));
    const std::string picture = pipe(pipes + "/photo.jpg");
    Img32 image;
    EXPECT_FALSE(image.LoadAny(picture));
    EXPECT_FALSE(image.LoadScaled(picture, 64, 64));
    EXPECT_FALSE(CExif().LoadFile(picture));
    CAssetVideo video(pipe(pipes + "/clip.avi"));
    EXPECT_FALSE(video.LoadFull());
}
