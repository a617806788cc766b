/*
 * Gives database tests a fixture and item builders. DbTest sets up the inherited collection, then
 * installs a fresh logger and an empty CMainAssetDB through the globals g_logger and g_mainDB, and
 * removes them in reverse order after each test. The helpers build picture and video items that
 * carry the fields queries read, write one-colour bitmap files and flat thumbnails, and read whole
 * files. They also read back the log that the logger writes in the data folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Img16.h"
#include "imaging/Img32.h"
#include "ItemFixtures.h"
#include "platform/FileOps.h"
#include "TestEnv.h"

namespace dbtests {

// A collection root with its folder-and-settings object, the log and an empty process-wide
// database, all of the test's own.
class DbTest : public itemtests::CollectionTest {
protected:
    using CollectionTest::CollectionTest;

    void SetUp() override
    {
        // The base runs first so that tree and root exist. The logger is published before the
        // database is made, so g_logger is set for the whole life of g_mainDB.
        CollectionTest::SetUp();
        logger = std::make_unique<CLogger>();
        g_logger = logger.get();
        g_mainDB = new CMainAssetDB;
    }

    void TearDown() override
    {
        // This is the reverse of SetUp: the database is deleted while g_logger still names a live
        // logger, and both globals are nulled so no later test sees a freed object.
        delete g_mainDB;
        g_mainDB = nullptr;
        g_logger = nullptr;
        logger.reset();
        CollectionTest::TearDown();
    }

    std::string dataFile(const std::string& name) const { return tree->dataFolder + "/" + name; }

    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::readFileText(dataFile("VexaLog.txt")));
        // getline splits on newlines, so a final newline yields no empty last line.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    int countInLog(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : logLines())
            n += l == line;
        return n;
    }

    std::unique_ptr<CLogger> logger;
};

inline AssetGuid guidOf(uint32_t n) { return AssetGuid::fromWords(n, 0x1111, 0x2222, 0x3333); }

// A picture item with the fields the database's queries look at.
inline std::unique_ptr<CAssetImage> picture(uint32_t guid, const std::string& topic, int rank, int64_t date = 0,
                                            uint32_t colour = 0, const std::string& path = {})
{
    auto item = std::make_unique<CAssetImage>(path);
    item->guid = guidOf(guid);
    item->topic = topic;
    item->rank = rank;
    item->date = date;
    item->averageColour = int32_t(colour);
    return item;
}

inline std::unique_ptr<CAssetVideo> video(uint32_t guid, const std::string& topic, int rank, int64_t date = 0)
{
    auto item = std::make_unique<CAssetVideo>();
    item->guid = guidOf(guid);
    item->topic = topic;
    item->rank = rank;
    item->date = date;
    return item;
}

// A bitmap file of one colour (0x00RRGGBB) at the path, its folder made.
inline void writePicture(const std::string& path, int width, int height, uint32_t colour)
{
    Img32 img;
    ASSERT_TRUE(img.Create(width, height));
    img.Fill(colour);
    // The empty write makes the folder, and SaveAs then replaces the file. A failed ASSERT here
    // returns only from this helper, so the calling test carries on.
    testsupport::writeFile(path, "");
    ASSERT_TRUE(img.SaveAs(path, Img32::kFormatBmp)) << path;
    img.Free();
}

// A 120 x 120 thumbnail of one 5-6-5 value.
inline Img16 flatIcon(uint16_t value)
{
    Img16 icon;
    icon.Allocate(CMainAssetDB::kIconSide, CMainAssetDB::kIconSide);
    std::fill(icon.pixels(), icon.pixels() + icon.width() * icon.height(), value);
    return icon;
}

inline std::vector<uint8_t> fileBytes(const std::string& path)
{
    // Reads at most 1 << 30 bytes. When readFile yields nothing, an empty vector comes back, so a
    // missing file looks like an empty one.
    auto bytes = platform::readFile(path, uint64_t(1) << 30);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

}  // namespace dbtests
