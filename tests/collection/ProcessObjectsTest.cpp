#include <gtest/gtest.h>

#include <string>

#include "collection/ProcessObjects.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "TestEnv.h"

using platform::ProgramKind;
using platform::SettingsStore;

// The gallery, the screen saver and the player start through ProcessObjects: each removes what
// a kill at the final rename of a save of its own files left ("Unproc.txt", which every program
// writes back), and leaves the main program's files alone.
TEST(ProcessObjects, EveryProgramsStartRemovesWhatAKilledSaveOfItsOwnFilesLeft)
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
        ASSERT_FALSE(ownLeftover.empty());

        {
            ProcessObjects objects(kind);
            EXPECT_FALSE(platform::pathExists(ownLeftover));
            EXPECT_TRUE(platform::pathExists(mainLeftover)) << "only the main program writes the database";
        }
    }
}
