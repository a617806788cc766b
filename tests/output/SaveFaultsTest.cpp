#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "collection/CAssetBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "collection/MainDbFile.h"
#include "imaging/Img32.h"
#include "output/Exports.h"
#include "platform/FileFaults.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "platform/media/ClipExport.h"
#include "shell/CHelpSystem.h"
#include "tests/collection/DbFixtures.h"
#include "tests/media/MediaFixtures.h"
#include "TestEnv.h"

using platform::FileStep;

namespace {

// A step of the file layer that fails, as a file system reports it.
struct Fault {
    const char* name;
    FileStep step;
    int error;
};

constexpr Fault kFaults[] = {
    {"write EIO", FileStep::Write, EIO},
    {"write ENOSPC", FileStep::Write, ENOSPC},
    {"sync ENOSPC", FileStep::Sync, ENOSPC},
    {"sync EIO", FileStep::Sync, EIO},
    {"rename EIO", FileStep::Rename, EIO},
    {"folder sync EIO", FileStep::SyncFolder, EIO},
};

// One kind of file the programs save: where it lies, how it is saved (the save's failure, "" when
// it reported success), and whether a failed folder sync may leave the new file in place (the
// rename has happened; the failure is told all the same).
struct FileKind {
    std::string name;
    std::string path;
    std::function<std::string()> save;
};

// Failure text of a save that reports only true or false.
std::string failedIf(bool ok) { return ok ? std::string() : "failed"; }

class SaveFaultsTest : public dbtests::DbTest {
protected:
    void TearDown() override
    {
        platform::setFileFaultHookForTesting({});
        DbTest::TearDown();
    }

    // A collection of two pictures with thumbnails, saved, and one of them thrown away.
    void makeCollection()
    {
        delete g_mainDB;
        g_mainDB = new CMainAssetDB;
        for (uint32_t i = 0; i < 2; ++i) {
            const std::string path = root + "/Trip/OneStar/" + std::to_string(i) + ".bmp";
            dbtests::writePicture(path, 64, 48, 0x204080 * (i + 1));
            g_mainDB->Add(dbtests::picture(i, "Trip", kRankOneStar, 0, 0, path));
            g_mainDB->GetIcon(int(i))->CopyTo(dbtests::flatIcon(uint16_t(0x1000 + i)));
        }
        ASSERT_TRUE(g_mainDB->WriteIcons());
        ASSERT_TRUE(g_mainDB->Save());
        ASSERT_TRUE(g_mainDB->DumpText());
    }
};

}  // namespace

// Every kind of file the programs write, through every step of the file layer failing as a
// network share or a late-allocating file system fails it: the save says it failed, and the old
// file stays byte for byte (a failed sync of the folder after the rename leaves the new file in
// place, and is told all the same). The table is printed for the record.
TEST_F(SaveFaultsTest, EveryFileKindKeepsItsOldFileAndTellsWhenAStepFails)
{
    makeCollection();
    const std::string folder = testsupport::makeTempFolder("kinds");
    const std::string video = mediatest::writeCounterVideo(folder + "/source.mp4");
    Img32 picture;
    ASSERT_TRUE(picture.Create(40, 30));
    picture.Fill(0x336699);
    CAssetBucketDB show;
    show.Add(dbtests::picture(5, "Trip", kRankBlueRibbon, 0, 0, root + "/Trip/OneStar/0.bmp"), -1, nullptr);
    platform::SettingsStore settings(platform::SettingsStore::Scope::Product);
    ASSERT_TRUE(settings.writeString("SShowTitles", "1"));
    CHelpSystem help;
    // Each save changes something, so that none is skipped as saved already.
    int n = 0;

    const std::vector<FileKind> kinds = {
        {"collection database", dataFile("maindb.kvd"),
         [] {
             g_mainDB->GetAt(0)->caption = "changed";
             return g_mainDB->Save() ? std::string() : g_mainDB->UnsavedReason();
         }},
        {"database text", dataFile("maindb.txt"), [] { return failedIf(g_mainDB->DumpText()); }},
        {"thumbnails", dataFile("icondb.kvi"),
         [&] {
             const int at = g_mainDB->Add(dbtests::picture(uint32_t(100 + ++n), "Trip", kRankOneStar));
             g_mainDB->GetIcon(at)->CopyTo(dbtests::flatIcon(uint16_t(0x2000 + n)));
             return failedIf(g_mainDB->WriteIcons());
         }},
        {"purged database and thumbnails", dataFile("icondb.kvi"),
         [&] {
             const int at = g_mainDB->Add(dbtests::picture(uint32_t(100 + ++n), "Trip", kRankThrowAway));
             g_mainDB->GetIcon(at)->CopyTo(dbtests::flatIcon(uint16_t(0x2000 + n)));
             return failedIf(CMainAssetDB::PurgeAndSave());
         }},
        {"folders to search", dataFile("Unproc.txt"),
         [&] {
             tree->AddUnprocessedFolder("/media/card" + std::to_string(++n));
             const platform::Status saved = tree->SaveUnprocessedList();
             return saved ? std::string() : saved.error();
         }},
        {"help usage", dataFile("HelpData.txt"),
         [&] {
             help.CountAction(3, 5);
             return failedIf(help.SaveHelpData(dataFile("HelpData.txt")));
         }},
        {"settings", settings.filePath(),
         [&] {
             const platform::Status saved = settings.writeString("SShowTitles", std::to_string(++n));
             return saved ? std::string() : saved.error();
         }},
        {"packaged show", root + "/_Slideshow/Trip.qvr",
         [&show, this] { return failedIf(show.SavePackage(320, 240, root + "/_Slideshow/Trip.qvr")); }},
        {"show list", dataFile("temp1.qvr"), [&show, this] { return failedIf(show.SaveSlideShowList(dataFile("temp1.qvr"))); }},
        {"saved picture", folder + "/mosaic.bmp",
         [&picture, folder] { return failedIf(picture.SaveAs(folder + "/mosaic.bmp", Img32::kFormatBmp)); }},
        {"exported picture", root + "/_Export/0.jpg",
         [this] {
             const platform::Result<std::string> made =
                 output::exportPictureAsJpeg(*g_mainDB->GetAt(0), 32, 32, root + "/_Export");
             return made ? std::string() : made.error();
         }},
        {"clip", folder + "/clip.avi",
         [video, folder] {
             const platform::ClipExportResult clip = platform::exportClip(video, folder + "/clip.avi", 0, 1);
             return clip.written() ? std::string() : clip.error;
         }},
    };

    std::vector<std::string> table;
    for (const FileKind& kind : kinds) {
        std::string row = kind.name + ":";
        for (const Fault& fault : kFaults) {
            SCOPED_TRACE(kind.name + ", " + fault.name);
            makeCollection();
            std::filesystem::create_directories(platform::folderOf(kind.path));
            // An old file where the save goes (the export makes a new file beside it).
            const bool existed = platform::pathExists(kind.path);
            if (!existed)
                testsupport::writeFile(kind.path, "the old file");
            platform::setFileFaultHookForTesting(nullptr);
            ASSERT_TRUE(kind.save().empty()) << "a save goes through without a fault";
            const std::string old = testsupport::readFileText(kind.path);

            bool reached = false;
            platform::setFileFaultHookForTesting([&](FileStep step, const std::string&) {
                reached |= step == fault.step;
                return step == fault.step ? fault.error : 0;
            });
            const std::string failure = kind.save();
            platform::setFileFaultHookForTesting(nullptr);
            if (!reached) {
                // A file written in place (the thumbnails) is never renamed.
                EXPECT_TRUE(fault.step == FileStep::Rename || fault.step == FileStep::SyncFolder);
                row += std::string(" | ") + fault.name + ": no such step";
                continue;
            }

            const bool told = !failure.empty();
            const bool kept = testsupport::readFileText(kind.path) == old;
            EXPECT_TRUE(told) << "the save reported success";
            if (fault.step != FileStep::SyncFolder)
                EXPECT_TRUE(kept) << "the old file was changed";
            if (told && failure != "failed")
                EXPECT_NE(failure.find(std::strerror(fault.error)), std::string::npos) << failure;
            row += std::string(" | ") + fault.name + ": " + (kept ? "kept" : "new in place") + ", " +
                   (told ? "told" : "SILENT");
        }
        table.push_back(row);
    }
    for (const std::string& row : table)
        std::cout << "[ faults ] " << row << "\n";
}
