#include <gtest/gtest.h>

#include <QFile>

#include <vector>

#include "BarPictures.h"
#include "Fakes.h"
#include "ScreenFixture.h"
#include "TestEnv.h"
#include "shell/CUIBar.h"

using platform::Rect;
using datagen::BarDescription;
using platform::Point;

namespace {

constexpr uint32_t kBackground = 0x00101010;

class BarPicturesTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_window.surface().fill(QColor::fromRgb(kBackground));
        m_layouts = testsupport::makeTempFolder("layouts");
        testsupport::writeFile(m_layouts + "/TOCMode.txt",
                               "# a test screen\nBUTTON~10~20~70~50~play ART~0~0~40~20~logo\n"
                               "TEXT~0~60~100~84~topic BUTTON~120~10~150~40~up SOURCEBOX~0~0~9~9~box\n");
        testsupport::writeFile(m_layouts + "/RankMode.txt",
                               "\xEF\xBB\xBF" "ART~0~0~8~6~rankart\r\nBUTTON~200~20~260~50~play\r\n");
        testsupport::writeFile(m_layouts + "/Looks.txt",
                               "# looks\nplay~button~#3a6ea5~PLAY\nup~arrowup~#2a8a4a\nhelpbkgd~panel~#cacaca~~64x32\n");
    }

    std::vector<BarDescription> collect()
    {
        std::vector<BarDescription> bars;
        QString error;
        EXPECT_TRUE(datagen::collectBars(QString::fromStdString(m_layouts),
                                         QString::fromStdString(m_layouts + "/Looks.txt"), bars, error))
            << error.toStdString();
        return bars;
    }

    const BarDescription* find(const std::vector<BarDescription>& bars, const char* name)
    {
        for (const BarDescription& b : bars)
            if (b.name == name)
                return &b;
        return nullptr;
    }

    std::string m_layouts;
};

}  // namespace

TEST_F(BarPicturesTest, BarsTakeTheirSizesFromTheLayoutsAndTheirLooksFromTheDescriptions)
{
    const auto bars = collect();
    ASSERT_EQ(bars.size(), 6u) << "play appears in two layouts at one size and is made once";
    const BarDescription* play = find(bars, "play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->size, QSize(60, 30));
    EXPECT_EQ(play->label, "PLAY");
    EXPECT_EQ(find(bars, "logo")->look, "art");
    EXPECT_EQ(find(bars, "topic")->look, "text");
    EXPECT_EQ(find(bars, "up")->look, "arrowup");
    EXPECT_EQ(find(bars, "helpbkgd")->size, QSize(64, 32));
    ASSERT_NE(find(bars, "rankart"), nullptr) << "a byte-order mark is no part of the first record";
    EXPECT_EQ(find(bars, "rankart")->size, QSize(8, 6));
}

TEST_F(BarPicturesTest, BadDescriptionsAreRefusedWithTheirReason)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a line of one field", "play\n"},
        {"an unknown look", "play~bevel\n"},
        {"a bad colour", "play~button~#zz0000\n"},
        {"a bad size", "helpbkgd~panel~~~64by32\n"},
        {"a bar described twice", "up~arrowup\nup~arrowdown\n"},
        {"a size that differs from the layout's", "play~button~~~61x30\n"},
        {"a bar in no layout without a size", "loose~panel\n"},
    };
    for (const auto& [name, looks] : cases) {
        testsupport::writeFile(m_layouts + "/Looks.txt", looks);
        std::vector<BarDescription> bars;
        QString error;
        EXPECT_FALSE(datagen::collectBars(QString::fromStdString(m_layouts),
                                          QString::fromStdString(m_layouts + "/Looks.txt"), bars, error))
            << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    testsupport::writeFile(m_layouts + "/Looks.txt", "");
    testsupport::writeFile(m_layouts + "/AuthorMode.txt", "BUTTON~0~0~10~10~play\n");
    std::vector<BarDescription> bars;
    QString error;
    EXPECT_FALSE(datagen::collectBars(QString::fromStdString(m_layouts), QString::fromStdString(m_layouts + "/Looks.txt"),
                                      bars, error));
    EXPECT_TRUE(error.contains("two sizes"));
}

TEST_F(BarPicturesTest, FilesAreUncompressedBitmapsWithExactMagenta)
{
    const auto bars = collect();
    ASSERT_TRUE(datagen::writeBarPictures(QString::fromStdString(m_system), *find(bars, "up")));
    for (const char* suffix : {"_up.dat", "_over.dat", "_down.dat", "_mask.dat"}) {
        const std::string bytes = testsupport::readFileText(m_system + "/up" + suffix);
        ASSERT_GT(bytes.size(), 54u) << suffix;
        EXPECT_EQ(bytes.substr(0, 2), "BM") << suffix;
        EXPECT_EQ(uint8_t(bytes[28]), 24u) << suffix << ": bits per pixel";
        EXPECT_EQ(uint8_t(bytes[30]), 0u) << suffix << ": compression";
    }
    Img32 up;
    ASSERT_TRUE(up.LoadAny(m_system + "/up_up.dat"));
    EXPECT_EQ(up.width(), 30);
    EXPECT_EQ(up.height(), 30);
    // Stored upside down: the last row is the top as seen, where the arrow's point leaves the
    // corners to the key colour, exactly.
    EXPECT_EQ(up.pixel(0, 29) & 0x00FFFFFF, 0x00FF00FFu);
    EXPECT_NE(up.pixel(0, 0) & 0x00FFFFFF, 0x00FF00FFu);
    up.Free();
    ASSERT_TRUE(datagen::writeBarPictures(QString::fromStdString(m_system), *find(bars, "logo")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(m_system + "/logo_up.dat")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_system + "/logo_mask.dat"))) << "art is never clicked";
}

TEST_F(BarPicturesTest, ABarShowsItsPicturesUprightAndHitsExactlyWhereItIsDrawn)
{
    const auto bars = collect();
    ASSERT_TRUE(datagen::writeBarPictures(QString::fromStdString(m_system), *find(bars, "up")));
    ASSERT_TRUE(datagen::writeBarPictures(QString::fromStdString(m_system), *find(bars, "play")));

    CUIBar arrow;
    arrow.Create(Rect{120, 10, 150, 40}, &m_window, kLayoutButton, "up", true);
    ASSERT_TRUE(arrow.HasMask());
    arrow.Draw();
    // The arrow points up: drawn at the middle of its top row, not at the top corners.
    EXPECT_NE(m_window.pixel(135, 11), kBackground);
    EXPECT_EQ(m_window.pixel(121, 11), kBackground);
    EXPECT_NE(m_window.pixel(121, 39), kBackground);
    int hits = 0;
    for (int y = 10; y < 40; ++y) {
        for (int x = 120; x < 150; ++x) {
            const bool drawn = m_window.pixel(x, y) != kBackground;
            EXPECT_EQ(arrow.HitTest(Point{x, y}), drawn) << x << "," << y;
            hits += drawn;
        }
    }
    EXPECT_GT(hits, 300);

    // A button is lit from above: lighter at its top than at its bottom.
    CUIBar play;
    play.Create(Rect{10, 20, 70, 50}, &m_window, kLayoutButton, "play", true);
    play.Draw();
    const auto lightness = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    EXPECT_GT(lightness(m_window.pixel(15, 23)), lightness(m_window.pixel(15, 46)) + 60);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}
