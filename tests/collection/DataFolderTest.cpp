#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/MainDbFile.h"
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

// A link in place of one of the collection's own files would send writes to whatever it points
// to, and a dangling one would have even a read create its target.
TEST_F(DataFolderTest, TheCollectionsOwnFilesAreNeverUsedThroughALink)
{
    struct Case {
        const char* file;
        std::string linkedContents;
        // Runs what uses the file; true when it went through the link.
        std::function<bool()> usedLink;
        bool logged;
    };
    const Case cases[] = {
        {"maindb.kvd", oneItemDatabase(),
         [] {
             CMainAssetDB db;
             db.Load();
             return db.GetCount() > 0;
         },
         true},
        {"maindb.kvd", "precious",
         [this] {
             CMainAssetDB db;
             db.Add(std::make_unique<CAssetImage>(root + "/Trip/Unranked/b.jpg"));
             return db.Save();
         },
         true},
        {"maindb.txt", "precious", [] { return CMainAssetDB().DumpText(); }, true},
        {"icondb.kvi", "precious", [] { return CMainAssetDB().OpenIconFile(); }, true},
        {"Unproc.txt", "/elsewhere/folder,",
         [this] {
             auto again = std::make_unique<CDirTree>();
             const bool read = again->unprocessedFolders.size() > 1;
             again->AddUnprocessedFolder(root + "/More");
             again.reset();  // writes the list back
             return read;
         },
         true},
        {"VexaLog.txt", "precious",
         [] {
             CLogger logger;
             logger.Log(7, "a record");
             return false;
         },
         false},
    };
    for (const Case& c : cases) {
        for (const bool dangling : {false, true}) {
            const std::string target = testsupport::makeTempFolder("target") + "/" + c.file;
            if (!dangling)
                writeFile(target, c.linkedContents);
            const std::string name = dataFile(c.file);
            ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0) << c.file;
            const std::string what = std::string(c.file) + (dangling ? " dangling" : "");
            {
                LogCapture log;
                EXPECT_FALSE(c.usedLink()) << what;
                EXPECT_EQ(log.mentions(name), c.logged) << what;
            }
            if (dangling)
                EXPECT_FALSE(platform::pathExists(target)) << what;
            else
                EXPECT_EQ(readFileText(target), c.linkedContents) << what;
            // An unreadable database is put aside (the link itself), anything else stays a link.
            if (platform::isSymbolicLink(name))
                ASSERT_TRUE(platform::removeFile(name));
            else
                ASSERT_TRUE(platform::isSymbolicLink(name + ".unreadable")) << what;
            platform::removeFile(name + ".unreadable");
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
