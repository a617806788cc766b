#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection/CollectionLock.h"
#include "collection/ProcessObjects.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "TestEnv.h"

using platform::ProgramKind;
using platform::SettingsStore;

// The gallery, the screen saver and the player start through ProcessObjects: each removes what
// a kill at the final rename of a save left in the data folder, whichever program it was (its
// owner no longer runs), and leaves the main program's purge file, a save in progress of a
// program that runs and the user's own files alone.
TEST(ProcessObjects, EveryProgramsStartRemovesWhatKilledSavesLeft)
{
    for (const ProgramKind kind : {ProgramKind::Gallery, ProgramKind::ScreenSaver, ProgramKind::Player}) {
        SCOPED_TRACE(int(kind));
        SettingsStore product(SettingsStore::Scope::Product);
        const std::string root = testsupport::makeTempFolder("killed") + "/KVT";
        product.writeString(constants::kRegAssetRootFolder, root);
        const std::string data = root + "/_Data";
        testsupport::writeFile(data + "/Unproc.txt", root + "/_New\n");
        testsupport::writeFile(data + "/maindb.kvd", "");
        const std::string ownLeftover = testsupport::leaveAsideOfAKilledSave(data + "/Unproc.txt", "a\nb\n");
        const std::string mainLeftover = testsupport::leaveAsideOfAKilledSave(data + "/maindb.kvd", "db");
        const std::vector<std::string> stay = {"newicondb.kvi", "maindb.kvd.backup",
                                               ".qv-save-" + std::to_string(::getppid()) + "-1"};
        for (const std::string& name : stay)
            testsupport::writeFile(data + "/" + name, "x");
        // The last one is a save in progress: its program holds it locked.
        const int held = ::open((data + "/" + stay.back()).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        ASSERT_FALSE(ownLeftover.empty());
        ASSERT_FALSE(mainLeftover.empty());

        {
            ProcessObjects objects(kind);
            EXPECT_FALSE(platform::pathExists(ownLeftover));
            EXPECT_FALSE(platform::pathExists(mainLeftover));
            for (const std::string& name : stay)
                EXPECT_TRUE(platform::pathExists(data + "/" + name)) << name;
        }
        ::close(held);
    }
}

// While the main program keeps the collection, the other programs leave its files alone: a
// changed list of folders to search is not written over the main program's, and a show folder's
// old-style names are not renamed under it. Once nobody keeps it, a changed list is written, and a
// list they did not change never is (the main program may have changed the file meanwhile).
TEST(ProcessObjects, TheOtherProgramsLeaveTheCollectionAloneWhileTheMainProgramKeepsIt)
{
    for (const ProgramKind kind : {ProgramKind::Gallery, ProgramKind::ScreenSaver, ProgramKind::Player}) {
        SCOPED_TRACE(int(kind));
        SettingsStore product(SettingsStore::Scope::Product);
        const std::string root = testsupport::makeTempFolder("alone") + "/KVT";
        product.writeString(constants::kRegAssetRootFolder, root);
        const std::string data = root + "/_Data";
        const std::string list = root + "/_New,/media/card,";
        testsupport::writeFile(data + "/Unproc.txt", list);
        {
            std::filesystem::create_directories(data);
            const int held = ::open((data + "/" + CollectionLock::kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
            {
                ProcessObjects objects(kind);
                g_dirTree->AddUnprocessedFolder("/media/phone");
            }
            EXPECT_EQ(testsupport::readFileText(data + "/Unproc.txt"), list) << "left alone while kept";
            ::close(held);
        }
        {
            ProcessObjects objects(kind);
            // The main program changes the list while this program runs.
            testsupport::writeFile(data + "/Unproc.txt", list + "/media/usb,");
        }
        EXPECT_EQ(testsupport::readFileText(data + "/Unproc.txt"), list + "/media/usb,") << "an unchanged list is not written";
        {
            ProcessObjects objects(kind);
            g_dirTree->AddUnprocessedFolder("/media/phone");
        }
        EXPECT_NE(testsupport::readFileText(data + "/Unproc.txt").find("/media/phone,"), std::string::npos);
    }
}

// Started before the main program ever ran (no folder list yet, no data folder), the other
// programs write no list and say nothing: they start from the list the main program begins
// with, and nothing changed it.
TEST(ProcessObjects, WithoutAFolderListTheOtherProgramsWriteNone)
{
    for (const ProgramKind kind : {ProgramKind::Gallery, ProgramKind::ScreenSaver, ProgramKind::Player}) {
        SCOPED_TRACE(int(kind));
        SettingsStore product(SettingsStore::Scope::Product);
        const std::string root = testsupport::makeTempFolder("first") + "/KVT";
        product.writeString(constants::kRegAssetRootFolder, root);
        testing::internal::CaptureStderr();
        {
            ProcessObjects objects(kind);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(platform::pathExists(root + "/_Data/Unproc.txt"));
        EXPECT_EQ(said.find("Unproc.txt"), std::string::npos) << said;
    }
}
