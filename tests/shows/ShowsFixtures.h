#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "Fakes.h"
#include "imaging/Constants.h"
#include "imaging/Img16.h"
#include "imaging/Img32.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "shell/CBucketDisplay.h"
#include "TestEnv.h"
#include "tests/collection/ItemFixtures.h"

namespace showtests {

// A list of one picture that stays for a minute, as it comes in: at once, with no words over it.
inline void oneSlideThatStays(CBucketDisplay& strip, const std::string& path)
{
    strip.AddFile(path, false);
    CAssetBucketDB& list = *strip.GetBucket();
    list.settings[CAssetBucketDB::kTransitionType] = 0;
    list.settings[CAssetBucketDB::kDisplayTime] = 60000;
    list.settings[CAssetBucketDB::kShowTitles] = 0;
    list.settings[CAssetBucketDB::kShowCaptions] = 0;
    list.settings[CAssetBucketDB::kShowPhotoDates] = 0;
}

// Colours of the quarters fixture: each corner its own, so a picture turned or mirrored
// anywhere on its way to the window shows.
inline constexpr uint32_t kTopLeft = 0xE02020;
inline constexpr uint32_t kTopRight = 0x20C040;
inline constexpr uint32_t kBottomLeft = 0x2040E0;
inline constexpr uint32_t kBottomRight = 0xE0C020;

// A collection root, the folder-and-settings object (its system folder is the build's program
// data) and an empty process-wide database, all of the test's own. Pictures are written into
// the folder that holds the root.
class ShowsTest : public itemtests::CollectionTest {
protected:
    ShowsTest() : CollectionTest("shows") {}

    void SetUp() override
    {
        CollectionTest::SetUp();
        g_mainDB = new CMainAssetDB;
    }

    void TearDown() override
    {
        delete g_mainDB;
        g_mainDB = nullptr;
        CollectionTest::TearDown();
    }

    // A BMP of four coloured quarters; its top row is the file's top row.
    std::string writeQuarters(const std::string& name, int width, int height) const
    {
        Img32 img;
        EXPECT_TRUE(img.Create(width, height));
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) {
                const bool top = r < height / 2;
                const bool left = x < width / 2;
                img.setPixel(x, r, top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight));
            }
        }
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(img.SaveAs(path, 1));
        img.Free();
        return path;
    }

    std::string writeSolid(const std::string& name, int width, int height, uint32_t colour) const
    {
        Img32 img;
        EXPECT_TRUE(img.Create(width, height));
        img.Fill(colour);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(img.SaveAs(path, 1));
        img.Free();
        return path;
    }

    static std::unique_ptr<CAssetImage> pictureAt(const std::string& path, uint32_t guid = 1)
    {
        auto item = std::make_unique<CAssetImage>(path);
        item->guid = AssetGuid::fromWords(guid, 0x5151, 0x7272, 0x9393);
        return item;
    }

    // A picture of the collection with the average colour and a thumbnail of a top and a bottom
    // colour (0x00RRGGBB, best exact in 5-6-5: low bits 0); a square picture unless its size is
    // given. Thumbnails reach the file with writeThumbnails().
    int addPicture(uint32_t average, uint32_t top, uint32_t bottom, int width = 120, int height = 120,
                   uint32_t guid = 0)
    {
        auto item = pictureAt(folder + "/p" + std::to_string(g_mainDB->GetCount()) + ".jpg",
                              guid ? guid : uint32_t(1000 + g_mainDB->GetCount()));
        item->averageColour = int32_t(average);
        item->editedWidth = width;
        item->editedHeight = height;
        const int index = g_mainDB->Add(std::move(item));
        Img16* icon = g_mainDB->GetIcon(index);
        icon->Allocate(CMainAssetDB::kIconSide, CMainAssetDB::kIconSide);
        const platform::Rect fit = g_mainDB->GetAt(index)->FitRect(CMainAssetDB::kIconSide, CMainAssetDB::kIconSide);
        for (int r = 0; r < icon->height(); ++r) {
            for (int x = 0; x < icon->width(); ++x) {
                const bool inside = fit.contains({x, r});
                icon->pixels()[r * icon->width() + x] = inside ? pack565(r < icon->height() / 2 ? top : bottom) : 0;
            }
        }
        return index;
    }

    void writeThumbnails() { ASSERT_TRUE(g_mainDB->WriteIcons()); }
};

// An Img32 of one colour.
inline Img32 solidPicture(int width, int height, uint32_t colour)
{
    Img32 img;
    img.Create(width, height);
    img.Fill(colour);
    return img;
}

// A random source with a real spread (the scripted fake repeats its last value).
class SpreadRandom final : public platform::RandomService {
public:
    void seed(uint32_t value) override { m_engine.seed(value); }
    int next() override { return int(m_engine() % 32768u); }

private:
    std::mt19937 m_engine{12345};
};

inline void installSpreadRandom() { platform::Services::setRandom(std::make_unique<SpreadRandom>()); }

// A key pressed and released on the widget.
inline void pressKey(QWidget& w, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

// Runs the step on every tick of a short repeating timer while a modal dialog runs, so a test
// can drive a screen that exec() is showing. The step gets the active modal widget (or null).
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> step) : m_step(std::move(step))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_step(QApplication::activeModalWidget()); });
        m_timer.start(5);
    }

private:
    std::function<void(QWidget*)> m_step;
    QTimer m_timer;
};

}  // namespace showtests
