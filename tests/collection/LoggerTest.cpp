/*
 * Tests CLogger, which writes to VexaLog.txt in the fixture's data folder. Creating a logger
 * truncates any earlier log and writes "App Started.", each Log call appends one line, and
 * destroying the logger appends "App Exited.". If the folder cannot be written, records are
 * dropped without error.
 */
#include <gtest/gtest.h>

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "ItemFixtures.h"
#include "TestEnv.h"

namespace {

struct LoggerFixture : itemtests::CollectionTest {
    LoggerFixture() : CollectionTest("log") {}
};

}  // namespace

TEST_F(LoggerFixture, RecordsAndKinds)
{
    const std::string path = tree->dataFolder + "/VexaLog.txt";
    testsupport::writeFile(path, "old run\n");
    {
        CLogger logger;
        EXPECT_EQ(logger.logPath, path);
        EXPECT_EQ(testsupport::readFileText(path), "App Started.\n") << "a new log starts afresh";
        logger.Log(CLogger::kKeyUp, "VK_1");
        logger.Log(CLogger::kNote, "Database Saved.");
        // An empty note still appends a line, which shows up as the blank line before "App
        // Exited.".
        logger.Log(CLogger::kNote, "");
    }
    // Key-up records get a "KeyUp " prefix. Notes are written exactly as given.
    EXPECT_EQ(testsupport::readFileText(path), "App Started.\nKeyUp VK_1\nDatabase Saved.\n\nApp Exited.\n");
}

TEST_F(LoggerFixture, UnwritableFolderLosesTheLogSilently)
{
    tree->dataFolder = "/proc/no-such-folder";
    CLogger logger;
    logger.Log(CLogger::kNote, "lost");
    // The path under /proc cannot be created, so reading it back gives nothing and Log does not
    // throw.
    EXPECT_EQ(testsupport::readFileText(logger.logPath), "");
}
