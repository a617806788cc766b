#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "platform/Folders.h"
#include "platform/FileOps.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"
#include "../shows/ShowsFixtures.h"

namespace standalonetests {

// A counter that moves on at every reading, so transitions and slide waits run through at once;
// the date is 2004-01-05, a Monday.
class SteppingClock final : public platform::ClockService {
public:
    int64_t now() override { return 1073304000; }
    double counterSeconds() override { return m_counter += 0.05; }

private:
    double m_counter = 100.0;
};

inline void installSteppingClock() { platform::Services::setClock(std::make_unique<SteppingClock>()); }

// What a show file is made of.
struct ShowSpec {
    int kind = kShowSlideShow;
    std::vector<uint32_t> colours{0x20A040};  // one picture of each colour
    bool everyDay = true;                      // all seven weekday flags, else none
    int displayMs = 40;
    // The pictures' size.
    int width = 96;
    int height = 72;
};

// The collection fixture of the show tests, for a program of the given kind, and a folder of
// show files written by the program's own writer.
class ProgramTest : public showtests::ShowsTest {
protected:
    explicit ProgramTest(platform::ProgramKind kind) : m_kind(kind) {}

    void SetUp() override
    {
        platform::setProgramKind(m_kind);
        ShowsTest::SetUp();
        // The screen saver and the player make no data folder of their own; the collection's
        // thumbnails live there.
        std::filesystem::create_directories(g_dirTree->dataFolder);
        showsFolder = testsupport::makeTempFolder("showfiles");
    }

    std::string writeShow(const std::string& name, const ShowSpec& spec)
    {
        CAssetBucketDB show;
        int n = 0;
        for (uint32_t colour : spec.colours) {
            const std::string picture =
                writeSolid(name + "-" + std::to_string(n) + ".bmp", spec.width, spec.height, colour);
            show.Add(pictureAt(picture, uint32_t(7000 + n++)), -1, nullptr);
        }
        show.showKind = spec.kind;
        show.settings[CAssetBucketDB::kDisplayTime] = spec.displayMs;
        show.settings[CAssetBucketDB::kTransitionTime] = 20;
        show.settings[CAssetBucketDB::kShowTitles] = 0;
        for (int i = 0; i < 7; ++i)
            show.settings[CAssetBucketDB::kPlayMonday + i] = spec.everyDay ? 1 : 0;
        show.timespanFlag = 0;
        show.settings[CAssetBucketDB::kMosaicTileSize] = 64;
        show.settings[CAssetBucketDB::kMosaicNoise] = 0;
        show.settings[CAssetBucketDB::kMosaicFrames] = 2;
        const std::string path = showsFolder + "/" + name;
        EXPECT_TRUE(show.SavePackage(spec.width, spec.height, path)) << path;
        return path;
    }

    // The folders unpacked shows left in this program's work folder.
    static std::vector<std::string> workFolderEntries()
    {
        return platform::listDirectory(platform::WorkFolders::base(), platform::ListFlags::All);
    }

    std::string showsFolder;

private:
    platform::ProgramKind m_kind;
};

}  // namespace standalonetests
