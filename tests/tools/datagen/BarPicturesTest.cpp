/*
 * Tests datagen's bar pictures, from layout text files through to what a CUIBar shows on screen.
 * SetUp writes two layout files and a looks file into a temporary folder, and collect() runs
 * datagen::collectBars over them. The tests then hand chosen descriptions to writeBarPictures,
 * drawBar or the theme functions and check the result. Checks cover how descriptions are read and
 * refused, the header fields of the written bitmaps, how a bar drawn from those files looks and
 * hit-tests on the fixture's window, and the three states, label contrast and icons of each look.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <vector>

#include "BarPictures.h"
#include "Theme.h"
#include "Fakes.h"
#include "ScreenFixture.h"
#include "TestEnv.h"
#include "shell/CUIBar.h"

using platform::Rect;
using datagen::BarDescription;
using platform::Point;

namespace {

// The window's fill before any bar is drawn: any pixel that differs from it counts as drawn by a
// bar, so it must not match a colour a bar leaves on screen.
constexpr uint32_t kBackground = 0x00101010;

class BarPicturesTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_window.surface().fill(QColor::fromRgb(kBackground));
        m_layouts = testsupport::makeTempFolder("layouts");
        // Records are split by whitespace and fields by '~': kind, left, top, right, bottom, name.
        // The expected count of six bars (play, logo, topic, up, rankart, helpbkgd) leaves out the
        // SOURCEBOX record.
        testsupport::writeFile(m_layouts + "/TOCMode.txt",
                               "# a test screen\nBUTTON~10~20~70~50~play ART~0~0~40~20~logo\n"
                               "TEXT~0~60~100~84~topic BUTTON~120~10~150~40~up SOURCEBOX~0~0~9~9~box\n");
        // The file starts with a UTF-8 byte-order mark and ends its lines with CRLF. play comes
        // again at 200,20 to 260,50, which is 60x30 as in TOCMode, so it merges with the first
        // play.
        testsupport::writeFile(m_layouts + "/RankMode.txt",
                               "\xEF\xBB\xBF" "ART~0~0~8~6~rankart\r\nBUTTON~200~20~260~50~play\r\n");
        // Fields are name, look, colour, label and size. helpbkgd is in no layout, so its 64x32
        // must be given here, and up has no label.
        testsupport::writeFile(m_layouts + "/Looks.txt",
                               "# looks\nplay~button~#3a6ea5~PLAY\nup~arrowup~#2a8a4a\nhelpbkgd~panel~#cacaca~~64x32\n");
    }

    // A failure is reported with collectBars' error text, but whatever bars were filled in are
    // still returned.
    std::vector<BarDescription> collect()
    {
        std::vector<BarDescription> bars;
        QString error;
        EXPECT_TRUE(datagen::collectBars(QString::fromStdString(m_layouts),
                                         QString::fromStdString(m_layouts + "/Looks.txt"), bars, error))
            << error.toStdString();
        return bars;
    }

    // Returns a pointer into the caller's vector, which is valid only while that vector lives.
    // Several tests dereference the result without checking it for nullptr.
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
    // From play's TOCMode rectangle: 70 - 10 = 60 wide and 50 - 20 = 30 high.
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
    // Each case is a whole looks file that must be refused on its own, read against the layouts
    // that SetUp wrote.
    const std::pair<const char*, const char*> cases[] = {
        {"a line of one field", "play\n"},
        {"an unknown look", "play~bevel\n"},
        {"a bad colour", "play~button~#zz0000\n"},
        {"a colour the palette does not name", "play~button~mauve\n"},
        {"an unknown icon", "play~button~~@sparkles PLAY\n"},
        {"a label that cannot be read at the bar's size", "play~button~~Play the whole show now\n"},
        {"a bad size", "helpbkgd~panel~~~64by32\n"},
        {"a bar described twice", "up~arrowup\nup~arrowdown\n"},
        {"a size that differs from the layout's", "play~button~~~61x30\n"},
        {"a bar in no layout without a size", "loose~panel\n"},
    };
    // Looks.txt is rewritten on each pass, and bars and error are made new, so one case's result
    // cannot carry into the next.
    for (const auto& [name, looks] : cases) {
        testsupport::writeFile(m_layouts + "/Looks.txt", looks);
        std::vector<BarDescription> bars;
        QString error;
        EXPECT_FALSE(datagen::collectBars(QString::fromStdString(m_layouts),
                                          QString::fromStdString(m_layouts + "/Looks.txt"), bars, error))
            << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    // An empty looks file, plus a third layout that gives play 10x10 against its 60x30 elsewhere;
    // the error text must name the conflict.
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
    // Each of the four state and mask files must be a plain bitmap.
    for (const char* suffix : {"_up.dat", "_over.dat", "_down.dat", "_mask.dat"}) {
        const std::string bytes = testsupport::readFileText(m_system + "/up" + suffix);
        // 54 bytes is the 14-byte file header plus the 40-byte info header. The bits-per-pixel
        // field sits at offset 28 and the compression field at offset 30.
        ASSERT_GT(bytes.size(), 54u) << suffix;
        EXPECT_EQ(bytes.substr(0, 2), "BM") << suffix;
        EXPECT_EQ(uint8_t(bytes[28]), 24u) << suffix << ": bits per pixel";
        EXPECT_EQ(uint8_t(bytes[30]), 0u) << suffix << ": compression";
    }
    Img32 up;
    ASSERT_TRUE(up.LoadAny(m_system + "/up_up.dat"));
    // up's layout rectangle, 120,10 to 150,40, is 30 pixels each way.
    EXPECT_EQ(up.width(), 30);
    EXPECT_EQ(up.height(), 30);
    // Rounded: the corners are left to the key colour, exactly, and the middle of an edge is
    // drawn.
    for (const auto& [x, y] : {std::pair{0, 0}, {29, 0}, {0, 29}, {29, 29}})
        EXPECT_EQ(up.pixel(x, y) & 0x00FFFFFF, 0x00FF00FFu) << x << "," << y;
    EXPECT_NE(up.pixel(15, 0) & 0x00FFFFFF, 0x00FF00FFu);
    EXPECT_NE(up.pixel(15, 29) & 0x00FFFFFF, 0x00FF00FFu);
    up.Free();
    // logo has the art look: its up picture is written, but no mask.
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
    // Rounded corners stay the window's; the middle of each edge is drawn.
    EXPECT_EQ(m_window.pixel(120, 10), kBackground);
    EXPECT_EQ(m_window.pixel(149, 39), kBackground);
    EXPECT_NE(m_window.pixel(135, 10), kBackground);
    // Across all 900 pixels of the 30x30 rectangle, a hit must match exactly where the bar drew.
    // More than 800 hits keeps the undrawn rounded corners small.
    int hits = 0;
    for (int y = 10; y < 40; ++y) {
        for (int x = 120; x < 150; ++x) {
            const bool drawn = m_window.pixel(x, y) != kBackground;
            EXPECT_EQ(arrow.HitTest(Point{x, y}), drawn) << x << "," << y;
            hits += drawn;
        }
    }
    EXPECT_GT(hits, 800);

    // The chevron points up: its stroke crosses the middle column above the centre, and the
    // column below the chevron is plain fill.
    const uint32_t fill = m_window.pixel(123, 25);
    // Column 135 is the bar's middle (120 + 15). Rows 14 to 24 lie above its centre row of 25, and
    // the fill is sampled at the left edge, at (123, 25).
    bool strokeAbove = false;
    for (int y = 14; y < 25; ++y)
        strokeAbove = strokeAbove || m_window.pixel(135, y) != fill;
    EXPECT_TRUE(strokeAbove);
    // Row 34, below the chevron, must still be plain fill.
    EXPECT_EQ(m_window.pixel(135, 34), fill);

    // A button's lighter edge runs along its top as seen, not along its bottom.
    CUIBar play;
    play.Create(Rect{10, 20, 70, 50}, &m_window, kLayoutButton, "play", true);
    play.Draw();
    const auto lightness = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    // Lightness is the sum of the three channels. The top row must be more than 30 lighter than
    // two rows in, while the bottom row matches the row two above it.
    EXPECT_GT(lightness(m_window.pixel(40, 20)), lightness(m_window.pixel(40, 22)) + 30);
    EXPECT_EQ(m_window.pixel(40, 49), m_window.pixel(40, 47));
    // Creating and drawing the bars must not have shown any message box.
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

namespace {

// Sums the three channels, giving 0 to 765.
int lightness(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p); }

// The first row (from the top) in which a pixel differs from the bar's fill at its left
// edge: where the label begins.
int firstLabelRow(const QImage& face, int fillX)
{
    // Rows and columns two pixels in from each edge are skipped. The fill is taken again in each
    // row, so a vertical gradient does not count as a label. Returns -1 when no row has a label.
    for (int y = 2; y < face.height() - 2; ++y) {
        const QRgb fill = face.pixel(fillX, y);
        for (int x = fillX + 1; x < face.width() - fillX; ++x) {
            if (face.pixel(x, y) != fill)
                return y;
        }
    }
    return -1;
}

}  // namespace

TEST_F(BarPicturesTest, TheThreeStatesOfAButtonAreClearlyApart)
{
    using datagen::theme::State;
    // Each look gets a 120x32 bar labelled "Apply", sampled at (8, 24), which lies left of the
    // label.
    for (const char* lookName : {"button", "menu", "accent", "arrowleft", "tool", "close"}) {
        const BarDescription bar{"b", 1, QSize(120, 32), lookName, {}, "Apply"};
        const datagen::BarFace face = datagen::drawBar(bar);
        const QRgb up = face.up.pixel(8, 24);
        const QRgb over = face.over.pixel(8, 24);
        const QRgb down = face.down.pixel(8, 24);
        // For tool and close, the states only have to differ from one another; the other looks
        // must also get lighter on hover and darker when pressed.
        if (std::string(lookName) == "tool" || std::string(lookName) == "close") {
            EXPECT_NE(over, up) << lookName << ": hover shows the button";
            EXPECT_NE(down, over) << lookName;
        } else {
            EXPECT_GT(lightness(over), lightness(up) + 15) << lookName << ": hover is lighter";
            EXPECT_LT(lightness(down), lightness(up) - 10) << lookName << ": pressed is darker";
        }
        EXPECT_EQ(firstLabelRow(face.down, 8), firstLabelRow(face.up, 8) + 1)
            << lookName << ": the pressed label sits one pixel lower";
    }
    // A field shows hover and focus by its ring, keeping the colour behind the text.
    const BarDescription field{"f", 3, QSize(120, 28), "text", {}, {}};
    const datagen::BarFace face = datagen::drawBar(field);
    // The field's middle keeps its colour when pressed. Row 0 tells up from over, and row 1 tells
    // over from down.
    EXPECT_EQ(face.up.pixel(60, 14), face.down.pixel(60, 14));
    EXPECT_NE(face.up.pixel(60, 0), face.over.pixel(60, 0));
    EXPECT_NE(face.over.pixel(60, 1), face.down.pixel(60, 1));
}

TEST_F(BarPicturesTest, ASwitchShowsOnInTheAccentWithoutMovingItsLabel)
{
    // A switched-on bar shows its pressed picture: it must read as "on", not as "held down".
    const BarDescription bar{"t", 1, QSize(120, 32), "toggle", {}, "Videos"};
    const datagen::BarFace face = datagen::drawBar(bar);
    const QColor off = QColor::fromRgb(face.up.pixel(8, 24));
    const QColor on = QColor::fromRgb(face.down.pixel(8, 24));
    // Blue minus red must rise by more than 30 from up to down, so the pressed picture leans
    // toward a blue accent.
    EXPECT_GT(on.blue() - on.red(), off.blue() - off.red() + 30) << "on leans to the accent";
    EXPECT_GT(lightness(face.over.pixel(8, 24)), lightness(face.up.pixel(8, 24)) + 15) << "hover is lighter";
    EXPECT_EQ(firstLabelRow(face.down, 8), firstLabelRow(face.up, 8)) << "the label stays where it is";
}

TEST_F(BarPicturesTest, EveryLookKeepsItsLabelReadableInEveryState)
{
    using datagen::theme::State;
    // Every look in every state must reach a label-to-fill contrast ratio of 4.5 to 1.
    for (const char* lookName :
         {"button", "menu", "accent", "toggle", "tool", "close", "text", "art", "titlebar", "heading"}) {
        for (State state : {State::Up, State::Over, State::Down}) {
            const datagen::theme::Bar bar{lookName, QSize(160, 40), {}, "Label"};
            const double ratio =
                datagen::theme::contrast(datagen::theme::labelColourOn(bar, state), datagen::theme::fillOf(bar, state));
            EXPECT_GE(ratio, 4.5) << lookName << " in state " << int(state);
        }
    }
    // A layout's own colour still gets a label colour that reads on it.
    for (const char* colour : {"#F0F0F0", "#101010", "#3A6EA5", "#FFD000"}) {
        // The layout's colour is passed as the bar's own fill: a light, a dark, a blue and a
        // yellow.
        const datagen::theme::Bar bar{"button", QSize(160, 40), QColor::fromString(colour), "Label"};
        EXPECT_GE(datagen::theme::contrast(datagen::theme::labelColourOn(bar, State::Up),
                                           datagen::theme::fillOf(bar, State::Up)),
                  4.5)
            << colour;
    }
}

TEST_F(BarPicturesTest, LabelsNameIconsAndASecondLine)
{
    // '@' names an icon up to the space, and '|' splits the text from its second line.
    const datagen::theme::Label both = datagen::theme::parseLabel("@star Choose|Rate and sort");
    EXPECT_EQ(both.icon, "star");
    EXPECT_EQ(both.text, "Choose");
    EXPECT_EQ(both.second, "Rate and sort");
    const datagen::theme::Label iconOnly = datagen::theme::parseLabel("@close");
    EXPECT_EQ(iconOnly.icon, "close");
    EXPECT_TRUE(iconOnly.text.isEmpty());
    EXPECT_EQ(datagen::theme::parseLabel("Plain").text, "Plain");
    // Each icon is drawn in a 24x24 box at (8, 8). Counting allows a two-pixel margin around the
    // box (6 to 33 each way) for the pen's width. At least 20 pixels must be painted inside and
    // none outside.
    for (const QString& name : datagen::theme::iconNames()) {
        // Every icon draws something inside its box, and nothing outside it.
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        datagen::theme::drawIcon(p, name, QRectF(8, 8, 24, 24), Qt::white);
        p.end();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                (x >= 6 && x < 34 && y >= 6 && y < 34 ? inside : outside) += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inside, 20) << name.toStdString();
        EXPECT_EQ(outside, 0) << name.toStdString();
    }
}
