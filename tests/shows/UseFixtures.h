#pragma once

#include <memory>
#include <string>

#include "ShowsFixtures.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "collection/Rank.h"
#include "shell/CTavinApp.h"
#include "shell/ScreenOpeners.h"
#include "shows/CSShowDlg.h"

namespace usetests {

// The USE screen's world: the shows fixture's collection root and database, with items of a
// topic, date, rank and kind added in one call. Every item gets a file of its own (a small
// picture, an empty video or show), so lists that drop missing files keep them.
class UseTest : public showtests::ShowsTest {
protected:
    enum Kind { kPicture, kVideo, kShow };

    int addItem(const std::string& topic, int64_t date, int rank = kRankThreeStars, Kind kind = kPicture,
                uint32_t average = 0x808080)
    {
        const int n = g_mainDB->GetCount();
        std::unique_ptr<CAssetBase> item;
        if (kind == kPicture) {
            auto picture = std::make_unique<CAssetImage>(writeSolid("item" + std::to_string(n) + ".bmp", 16, 12, average));
            picture->averageColour = int32_t(average);
            picture->editedWidth = 16;
            picture->editedHeight = 12;
            item = std::move(picture);
        } else if (kind == kVideo) {
            item = std::make_unique<CAssetVideo>(folder + "/clip" + std::to_string(n) + ".avi");
            testsupport::writeFile(item->path, "");
        } else {
            item = std::make_unique<CAssetSlideShow>(folder + "/show" + std::to_string(n) + ".qvr");
            testsupport::writeFile(item->path, "");
        }
        item->guid = AssetGuid::fromWords(uint32_t(5000 + n), 0x1111, 0x2222, 0x3333);
        item->topic = topic;
        item->date = date;
        item->rank = rank;
        return g_mainDB->Add(std::move(item));
    }
};

// The USE screen itself over that world, beside the application object it reports to. The
// screen and the screen openers a test set go at its end.
class UseScreenFixture : public UseTest {
protected:
    void TearDown() override
    {
        screen.reset();
        shell::screenOpeners() = {};
        UseTest::TearDown();
    }

    // The screen as the mode loop opens it, its boxes made and drawn.
    CSShowDlg& open(int makeShow)
    {
        screen = std::make_unique<CSShowDlg>(nullptr, nullptr, makeShow);
        screen->OnInitDialog();
        screen->DrawScreen();
        return *screen;
    }

    CTavinApp app;
    std::unique_ptr<CSShowDlg> screen;
};

}  // namespace usetests
