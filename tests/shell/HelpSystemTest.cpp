/*
 * Tests CHelpSystem from parsing its contents through to drawing tips and opening links. The
 * free-standing tests feed text straight to ParseContents. The fixture tests write
 * HelpContents.txt, and HelpData.txt when asked, into the test tree and then construct a
 * CHelpSystem, which reads both files on construction and writes HelpData.txt when destroyed.
 * PickItem moves the current tip into previousItem as it picks. ShowTip draws the current tip in
 * the CStatusInfoBar that SetTipRect gave the window. Random picks run on SequenceRandom, a seeded
 * real sequence, or on the test support's fixed values when a test needs to force particular
 * draws.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <climits>
#include <filesystem>
#include <memory>
#include <random>
#include <set>

#include "Fakes.h"
#include "ScreenFixture.h"
#include "TestEnv.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "shell/CHelpSystem.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CUIAnim.h"
#include "shell/ModeLayout.h"

using platform::Rect;

namespace {

using Item = CHelpSystem::HlpContentItem;

// A record of 21 fields with the given text, colour fields, picture, link and flags.
std::string record(const std::string& text, int flags, const std::string& link = "", const std::string& picture = "",
                   const std::string& rgb = "~~")
{
    // Builds the 21 fields in order: text, four numbers, an empty font face, font size 0, three
    // colour channels (empty with the default rgb, whose two tildes make three fields), x and y,
    // the picture, the picture rectangle 5, 6, 105, 86, TRUE, the link, the flags and 9. The
    // text's literal \n separates the heading from the body.
    return text + "~1~2~3~4~~0~" + rgb + "~x~y~" + picture + "~5~6~105~86~TRUE~" + link + "~" + std::to_string(flags) +
           "~9";
}

// One parse case: the input, how many records it must yield, and the heading, body and flags
// expected of the first.
struct ParseCase {
    const char* name;
    std::string text;
    size_t count;
    std::string heading;
    std::string body;
    int flags;
};

// The random source of the C runtime stands behind rand(): a real sequence here.
class SequenceRandom final : public platform::RandomService {
public:
    void seed(uint32_t value) override { m_engine.seed(value); }
    // Cuts each 32-bit draw to 0..32767; the fixed seed 12345 gives the same sequence on every run
    // unless seed() is called.
    int next() override { return int(m_engine() % 32768u); }

private:
    std::mt19937 m_engine{12345};
};

class HelpSystemTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A fresh tree may lack the data folder, and removing any HelpData.txt left behind makes
        // each system start without saved data unless make writes one.
        std::filesystem::create_directories(m_tree->dataFolder);
        std::filesystem::remove(m_tree->dataFolder + "/HelpData.txt");
    }

    void TearDown() override
    {
        // Clears the global set by the tip-drawing tests, so that it doesn't outlive the help
        // system it points to.
        g_helpSystem = nullptr;
        ScreenTest::TearDown();
    }

    // A help system over the given contents, with "HelpData.txt" as given (none when empty).
    std::unique_ptr<CHelpSystem> make(const std::string& contents, const std::string& data = {})
    {
        writeText("HelpContents.txt", contents);
        // An empty data string writes no file, so the new system has no saved counts or remembered
        // tips to read.
        if (!data.empty())
            testsupport::writeFile(m_tree->dataFolder + "/HelpData.txt", data);
        return std::make_unique<CHelpSystem>();
    }

    static std::string threeCategories()
    {
        // Six tips by index: 0 and 1 are the start tips with flags 0x20 and 0x40, 2 to 4 are "a",
        // "b" and "c" with flag 4, and 5 is "use one" with flag 2. The random tests set
        // currentItem and previousItem by these indices.
        return record("Start\\nfiles wait", 0x20) + "\n" + record("Start\\nnone wait", 0x40) + "\n" +
               record("a", 4) + "\n" + record("b", 4) + "\n" + record("c", 4) + "\n" + record("use one", 2) + "\n";
    }
};

}  // namespace

TEST(HelpContents, RecordsParseFromEveryLayout)
{
    const std::string one = record("Rank\\npictures", 4);
    // A run of line breaks ends one field, so a record written one field per line spells out
    // every field, the defaults included.
    const std::string perLine =
        "Rank\\npictures\n1\n2\n3\n4\nLiberation Sans\n10\n58\n55\n36\nx\ny\nz\n5\n6\n105\n86\nTRUE\nlink\n4\n9";
    // The per-line record with every LF turned into CR LF, so that CR LF runs are shown to end
    // fields just as LF runs do.
    std::string crlf;
    for (char c : perLine)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ParseCase cases[] = {
        {"one line, heading and text", one, 1, "Rank", "pictures", 4},
        {"one field per line", perLine + "\n", 1, "Rank", "pictures", 4},
        {"line breaks as CR LF runs", crlf + "\r\n\r\n", 1, "Rank", "pictures", 4},
        {"a trailing ~ at the end", one + "~\n", 1, "Rank", "pictures", 4},
        {"a comment before the record", "# tips\n" + one + "\n", 1, "Rank", "pictures", 4},
        {"no heading", record("plain text", 2) + "\n", 1, "", "plain text", 2},
        {"two records", one + "\n" + record("second", 8) + "\n", 2, "Rank", "pictures", 4},
        {"a comment with too little after it ends the file", one + "\n#\nab", 1, "Rank", "pictures", 4},
        {"only a comment", "# nothing\n", 0, "", "", 0},
        {"empty", "", 0, "", "", 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = CHelpSystem::ParseContents(c.text);
        ASSERT_EQ(items.size(), c.count);
        // An empty result has no first item; every other case is built so that its first record
        // parses to the same default fields checked below.
        if (c.count == 0)
            continue;
        const Item& item = *items[0];
        EXPECT_EQ(item.heading, c.heading);
        EXPECT_EQ(item.text, c.body);
        EXPECT_EQ(item.flags, c.flags);
        // record() leaves the face empty, the size 0 and the colour fields empty, and these must
        // come back as the defaults; the per-line case spells the defaults out and must agree.
        EXPECT_EQ(item.fontFace, CHelpSystem::kDefaultFont);
        EXPECT_EQ(item.fontSize, 10);
        EXPECT_EQ(item.colour, CHelpSystem::kDefaultColour);
        EXPECT_EQ(item.pictureRect, (Rect{5, 6, 105, 86}));
        // numbers[3] is the fourth number field, which is 4 in every record here.
        EXPECT_EQ(item.numbers[3], 4);
        EXPECT_TRUE(item.trueFlag);
        EXPECT_EQ(item.last, 9);
    }
}

TEST(HelpContents, FontSizeColourAndAFieldCutByTheEndOfTheFile)
{
    // The first record sets its own face, size and colour, with a blue of 300 held to 255, and
    // "false" clears trueFlag. The second record ends after three fields, so its flags come back 0
    // and its link empty.
    const auto items = CHelpSystem::ParseContents(
        "tip~0~0~0~0~Georgia~14~10~20~300~~~Fade.txt~1~2~3~4~false~Quorvane.html~2~0\nshort~0~0");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->fontFace, "Georgia");
    EXPECT_EQ(items[0]->fontSize, 14);
    EXPECT_EQ(items[0]->colour, platform::colourRef(10, 20, 255)) << "channels stay within 0 to 255";
    EXPECT_EQ(items[0]->picture, "Fade.txt");
    EXPECT_EQ(items[0]->link, "Quorvane.html");
    EXPECT_FALSE(items[0]->trueFlag);
    EXPECT_EQ(items[1]->text, "short");
    EXPECT_EQ(items[1]->flags, 0);
    EXPECT_EQ(items[1]->link, "");
}

TEST_F(HelpSystemTest, HelpDataIsWrittenExactlyAndReadBack)
{
    auto help = make(record("first", 4) + "\n" + record("second", 4) + "\n");
    // Counts of 3, 12 and -2 at ids 0, kSortRankOneStar and 35; the expected text assumes
    // kSortRankOneStar is 2, and a negative count is written as it stands.
    help->actionCounts[0] = 3;
    help->actionCounts[CHelpSystem::kSortRankOneStar] = 12;
    help->actionCounts[35] = -2;
    help->currentItem = 1;
    help->previousItem = 0;

    std::string expected = "# Help system data\n\nCount of each type of action:\n\n";
    for (int id = 0; id < CHelpSystem::kActionCount; ++id) {
        // Every action id gets a tab-indented name line and a count line, with zero for each id
        // not set above.
        const int count = id == 0 ? 3 : id == 2 ? 12 : id == 35 ? -2 : 0;
        expected += std::string("\t") + CHelpSystem::GetActionName(id) + "\n\t" + std::to_string(count) + "\n";
    }
    // Tips are remembered by text, not index: MRU holds currentItem's text (index 1, "second") and
    // MRU2 holds previousItem's ("first").
    expected += "\n\nMRU\nsecond\n\n\nMRU2\nfirst\n\n\n";
    EXPECT_EQ(help->HelpDataText(), expected);
    EXPECT_NE(expected.find("\tSort_RankOneStar\n\t12\n"), std::string::npos);

    // Destroying the system writes the file, and the new system reads it back, turning the MRU
    // texts into indices 1 and 0 again.
    help.reset();  // writes the file
    EXPECT_EQ(testsupport::readFileText(m_tree->dataFolder + "/HelpData.txt"), expected);
    auto again = std::make_unique<CHelpSystem>();
    EXPECT_EQ(again->actionCounts[0], 3);
    EXPECT_EQ(again->actionCounts[2], 12);
    EXPECT_EQ(again->actionCounts[35], -2);
    EXPECT_EQ(again->currentItem, 1);
    EXPECT_EQ(again->previousItem, 0);
}

TEST_F(HelpSystemTest, HelpDataReadsNamesInAnyCaseAndForgetsTipsThatAreGone)
{
    // Names match in any case and lines may end in CR LF. The 11-digit count cannot fit an int32,
    // the tab-indented MRU text matches "Kept tip" in another case, and the MRU2 text names no
    // tip.
    auto help = make(record("Kept tip", 4) + "\n",
                     "\tsort_rankonestar\r\n\t7\r\n\tSHOW_NOTHING\n\t5\n\tSShow_Reset\n\t99999999999\n"
                     "MRU\r\n\tkept TIP\r\n\n\nMRU2\nA tip that was removed\n");
    EXPECT_EQ(help->actionCounts[CHelpSystem::kSortRankOneStar], 7);
    EXPECT_EQ(help->actionCounts[CHelpSystem::kSShowReset], INT32_MAX) << "a count past the range stops there";
    EXPECT_EQ(help->currentItem, 0) << "the tip is found whatever its case";
    // The MRU2 text matches no tip, so previousItem stays -1.
    EXPECT_EQ(help->previousItem, -1);
    // "InvalidAction" comes back for -1 and for 36, one past the id 35 counted above.
    EXPECT_EQ(CHelpSystem::GetActionName(36), std::string("InvalidAction"));
    EXPECT_EQ(CHelpSystem::GetActionName(-1), std::string("InvalidAction"));
}

TEST_F(HelpSystemTest, CountersSaturateAndATipWithoutTextIsNotRemembered)
{
    auto help = make(record("", 4) + "\n" + record("named", 4) + "\n");
    help->actionCounts[5] = INT32_MAX - 1;
    // Adding 10 to INT32_MAX - 1 stops at INT32_MAX instead of wrapping.
    help->CountAction(5, 10);
    EXPECT_EQ(help->actionCounts[5], INT32_MAX);
    // Tip 0 has empty text, so only previousItem's name, "named", can be written.
    help->currentItem = 0;
    help->previousItem = 1;
    const std::string text = help->HelpDataText();
    EXPECT_EQ(text.find("MRU\n"), std::string::npos) << "an empty name would read back as the next line";
    EXPECT_NE(text.find("MRU2\nnamed\n"), std::string::npos);
}

TEST_F(HelpSystemTest, StartTipsAndChosenTips)
{
    auto help = make(threeCategories());
    // Construction picks out the start tips: the body of the 0x20 tip becomes
    // startTipFilesWaiting, and the index of the 0x40 tip becomes startTipNoFilesIndex.
    EXPECT_EQ(help->startTipFilesWaiting, "files wait");
    EXPECT_EQ(help->startTipNoFilesIndex, 1);
    EXPECT_EQ(help->PickItem(0, 0x20), "files wait");
    EXPECT_EQ(help->currentItem, 0);
    EXPECT_EQ(help->PickItem(0, 0x40), "none wait");
    EXPECT_EQ(help->previousItem, 0);
    EXPECT_EQ(help->PickItem(0, 0), "none wait") << "no start flag keeps the current tip";
    EXPECT_EQ(help->currentItem, 1);
    // An explicit index picks that record directly: index 3 is the fourth record, "b".
    EXPECT_EQ(help->PickItem(3, 0), "b");
    EXPECT_EQ(help->PickItem(99, 0), "") << "an index past the tips shows nothing";

    auto none = make("");
    EXPECT_EQ(none->PickItem(0, 0x20), "");
    // With no tips, every pick returns empty text and currentItem stays -1, meaning that no tip is
    // current.
    EXPECT_EQ(none->PickItem(-1, 4), "");
    EXPECT_EQ(none->currentItem, -1);
}

TEST_F(HelpSystemTest, RandomTipsNeverRepeatTheLastTwoOfTheirScreen)
{
    platform::Services::setRandom(std::make_unique<SequenceRandom>());
    auto help = make(threeCategories());
    const std::set<std::string> chooseTips = {"a", "b", "c"};
    // Ten thousand seeded picks among "a", "b" and "c": each must differ from both the current tip
    // and the previous one, and with three candidates that leaves exactly one. previousItem then
    // takes the old current tip.
    for (int i = 0; i < 10000; ++i) {
        const int current = help->currentItem;
        const int previous = help->previousItem;
        const std::string text = help->PickItem(-1, CHelpSystem::kFlagChooseScreen);
        ASSERT_EQ(chooseTips.count(text), 1u) << text;
        ASSERT_NE(help->currentItem, current) << "pick " << i;
        ASSERT_NE(help->currentItem, previous) << "pick " << i;
        ASSERT_EQ(help->previousItem, current);
    }
}

TEST_F(HelpSystemTest, ARandomPickWhoseDrawsAllMissStillChoosesAnEligibleTip)
{
    auto help = make(threeCategories());
    help->currentItem = 2;  // "a"
    help->previousItem = 3;  // "b"
    // With indices 2 and 3 both excluded and every draw returning 2, the pick must still end on
    // the only tip left, index 4.
    testsupport::random().values = {2};  // every draw lands on the current tip
    EXPECT_EQ(help->PickItem(-1, CHelpSystem::kFlagChooseScreen), "c");

    // With only two tips of any kind, the current one may come again.
    auto two = make(record("x", 4) + "\n" + record("y", 4) + "\n");
    two->currentItem = 0;
    testsupport::random().values = {0};
    EXPECT_EQ(two->PickItem(-1, CHelpSystem::kFlagChooseScreen), "x");
}

TEST_F(HelpSystemTest, ATipShowsInItsWindowsPanelOnly)
{
    // A filmstrip file: its first line names the kind, and each following line names a frame
    // picture and a number.
    writeText("Strip.txt", "PlayFilmstrip\nstrip0.bmp,0.5\nstrip1.bmp,0.5\n");
    writePicture("strip0.bmp", testsupport::solidImage(20, 20, 0xFF0000));
    writePicture("strip1.bmp", testsupport::solidImage(20, 20, 0x00FF00));
    // One tip whose text splits at each \n into a heading and two lines, with font size 12,
    // Strip.txt shown at 4, 4, 24, 24, and flags 4.
    auto help = make("Heading\\nfirst line\\nsecond line~0~0~0~0~~12~~~~~~Strip.txt~4~4~24~24~~~4~0\n");
    g_helpSystem = help.get();

    platform::SurfaceWidget other;
    other.resize(200, 150);
    // Before SetTipRect the window has no panel, so ShowTip has nowhere to draw.
    help->ShowTip(&m_window);
    EXPECT_EQ(help->FindTipBar(&m_window), nullptr) << "a window without a tip rectangle gets no panel";

    help->SetTipRect(Rect{10, 10, 190, 140}, &m_window);
    // Grey 202 is 0xCACACA, the colour checked at (185, 135), inside the panel that spans 10 to
    // 190 and 10 to 140.
    help->SetTipColor(&m_window, 202, 202, 202);
    help->ShowTip(&m_window);
    CStatusInfoBar* panel = help->FindTipBar(&m_window);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->lines, (std::vector<std::string>{"Heading", "first line", "second line"}));
    EXPECT_EQ(panel->font.face, CHelpSystem::kDefaultFont) << "a tip without a font of its own takes the screens' typeface";
    EXPECT_EQ(m_window.pixel(185, 135), 0xCACACAu) << "the panel is drawn in its colour";
    EXPECT_EQ(panel->textColour, CHelpSystem::kDefaultColour) << "a tip colour that reads on its panel is kept";
    EXPECT_NE(panel->filmstripId, -1) << "the tip's filmstrip plays beside it";
    EXPECT_EQ(help->FindTipBar(&other), nullptr);

    // A window that goes takes its panel along: a later window never receives it.
    auto transient = std::make_unique<platform::SurfaceWidget>();
    transient->resize(100, 100);
    help->SetTipRect(Rect{0, 0, 50, 50}, transient.get());
    ASSERT_NE(help->FindTipBar(transient.get()), nullptr);
    // The next window is made just after this one is destroyed; ShowTip on it must find no panel
    // and leave its black fill, pixel 0, untouched.
    transient.reset();
    auto next = std::make_unique<platform::SurfaceWidget>();
    next->resize(100, 100);
    next->surface().fill(Qt::black);
    help->ShowTip(next.get());
    EXPECT_EQ(help->FindTipBar(next.get()), nullptr);
    EXPECT_EQ(next->pixel(10, 10), 0u);
}

TEST_F(HelpSystemTest, LinksOpenWebPagesAndHelpPagesOnly)
{
    // Only this help page exists; a plain file name in a link is looked up in the system's Help
    // folder.
    testsupport::writeFile(m_system + "/Help/Quorvane.html", "<html></html>");
    struct LinkCase {
        const char* link;
        const char* opened;  // null: refused
    };
    const std::string helpPage = m_system + "/Help/Quorvane.html";
    // http and https links in any letter case open unchanged, and an existing Help page opens by
    // its full path. Missing pages, paths that climb out of the folder or pass through another
    // one, absolute paths, other schemes and an empty link are refused.
    const LinkCase cases[] = {
        {"https://quorvane.example/tips", "https://quorvane.example/tips"},
        {"HTTP://quorvane.example", "HTTP://quorvane.example"},
        {"HTTPS://QUORVANE.EXAMPLE/TIPS", "HTTPS://QUORVANE.EXAMPLE/TIPS"},
        {"Quorvane.html", helpPage.c_str()},
        {"missing.html", nullptr},
        {"../../../etc/passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"Help/../Quorvane.html", nullptr},
        {"", nullptr},
    };
    testsupport::TurkishLocale turkish;  // the link's scheme folds as ASCII whatever the locale
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.link);
        auto help = make(record("tip", 4, c.link) + "\n");
        // Flag 4 matches the only tip, which makes it current so that OpenCurrentItemLink has a
        // link to try.
        help->PickItem(-1, 4);
        // Cleared for each case, so each check sees only this case's call.
        testsupport::shell().opened.clear();
        EXPECT_EQ(help->OpenCurrentItemLink(), c.opened != nullptr);
        if (c.opened)
            EXPECT_EQ(testsupport::shell().opened, std::vector<std::string>{c.opened});
        else
            EXPECT_TRUE(testsupport::shell().opened.empty());
    }
}

namespace {

// The tip panels of the bitmap screens as the shipped layouts place them, and the tips each
// shows: its own screen's, and those of the editors opened over it until it picks its next
// one. The main screen shows whatever tip was current when it comes back.
struct TipPanel {
    const char* layout;
    const char* box;
    int flags;
};
const TipPanel kTipPanels[] = {
    {"TOCMode.txt", "TOCtextboxHELPCONTENTBOX", 0x7E},
    {"RankMode.txt", "ranktextboxHELPCONTENTBOX", CHelpSystem::kFlagChooseScreen | CHelpSystem::kFlagImageEditor |
                                                      CHelpSystem::kFlagVideoEditor},
    {"AuthorMode.txt", "authortextboxHELPCONTENTBOX", CHelpSystem::kFlagUseScreen | CHelpSystem::kFlagImageEditor |
                                                          CHelpSystem::kFlagVideoEditor},
};

}  // namespace

TEST_F(HelpSystemTest, EveryShippedTipFitsEveryPanelItShowsIn)
{
    const std::string shipped = testsupport::systemDataFolder();
    // Read with a cap of 1 << 20 bytes; an empty result fails the assertion below.
    const auto contents = platform::readFile(shipped + "/HelpContents.txt", 1 << 20);
    ASSERT_TRUE(contents);
    auto help = make(std::string(contents.value().begin(), contents.value().end()));
    // Requiring more than 30 tips makes sure the shipped file was read, since with too few the
    // loop below would check little or nothing.
    ASSERT_GT(help->ItemCount(), 30);
    m_window.resize(1024, 740);
    for (const TipPanel& place : kTipPanels) {
        Rect rect;
        // The last layout record carrying the box's name gives the panel's rectangle; if none
        // does, the rect stays empty and the assertion names the layout.
        for (const ModeLayoutItem& record : shell::readLayoutFile(shipped + "/" + place.layout)) {
            if (record.name == place.box)
                rect = Rect{record.left, record.top, record.right, record.bottom};
        }
        ASSERT_FALSE(rect.isEmpty()) << place.layout;
        help->SetTipRect(rect, &m_window);
        for (int i = 0; i < help->ItemCount(); ++i) {
            const CHelpSystem::HlpContentItem& item = *help->Item(i);
            // A tip belongs to a panel when its flags share any bit with the panel's mask.
            if (!(item.flags & place.flags))
                continue;
            SCOPED_TRACE(std::string(place.layout) + ": " + item.heading);
            help->currentItem = i;
            help->ShowTip(&m_window);
            const CStatusInfoBar& panel = *help->FindTipBar(&m_window);
            EXPECT_TRUE(panel.TextFits());
            if (item.picture.empty())
                continue;
            // PictureRect is relative to the panel, so it is shifted by the panel's top-left
            // corner before it is tested against TextArea in window coordinates.
            const Rect picture = CHelpSystem::PictureRect(item, panel);
            EXPECT_EQ(picture, item.pictureRect) << "the picture fits as the tip places it";
            EXPECT_TRUE(picture.translated(rect.left, rect.top).intersected(panel.TextArea()).isEmpty())
                << "no text under the picture";
        }
    }
}

TEST_F(HelpSystemTest, AChangedTipClearsThePanelAndNothingSpillsBelowIt)
{
    constexpr uint32_t kGround = 0x101820;
    constexpr uint32_t kFrame = 0xE02020;
    writeText("Strip.txt", "PlayFilmstrip\nstrip0.bmp,30\n");
    // The 100 x 75 frame is taller than the panel's 64 rows (10 to 74), so any part drawn past the
    // panel would show as kFrame outside it.
    writePicture("strip0.bmp", testsupport::solidImage(100, 75, kFrame));
    // A picture taller than the panel it shows in, and a tip without one.
    auto help = make(record("Pictured\\nA tip beside its picture.", 2, "", "Strip.txt") + "\n" +
                     record("Plain\\nA tip of words only, across the whole panel.", 2) + "\n");
    ASSERT_EQ(help->ItemCount(), 2);
    const Rect panelRect{10, 10, 250, 74};
    const auto showIn = [&](platform::SurfaceWidget& window, int tip) {
        window.resize(300, 160);
        window.surface().fill(QColor::fromRgb(kGround));
        help->SetTipRect(panelRect, &window);
        help->SetTipColor(&window, 202, 202, 202);
        help->currentItem = tip;
        help->ShowTip(&window);
    };
    showIn(m_window, 0);
    const Rect picture = CHelpSystem::PictureRect(*help->Item(0), *help->FindTipBar(&m_window));
    // The filmstrip starts on its own schedule, so qWaitFor keeps events running for up to 60
    // seconds until the pixel 2 in from the picture's corner turns kFrame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.pixel(panelRect.left + picture.left + 2, panelRect.top + picture.top + 2) == kFrame; }, 60000))
        << "the picture shows";
    // Every pixel outside the panel must still be the ground fill: nothing of the tall picture or
    // of the text may spill out.
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (!panelRect.contains({x, y}))
                ASSERT_EQ(m_window.pixel(x, y), kGround) << "outside the panel at " << x << ", " << y;
        }
    }

    // The next tip: the picture stops and the panel shows that tip alone, as a fresh window would.
    help->currentItem = 1;
    help->ShowTip(&m_window);
    // -1 means the panel has no filmstrip, so the previous tip's picture was stopped.
    EXPECT_EQ(help->FindTipBar(&m_window)->filmstripId, -1);
    EXPECT_EQ(CUIAnimList::Count(), 0u) << "no picture is left playing over the new tip";
    platform::SurfaceWidget fresh;
    showIn(fresh, 1);
    // Compares the reused window with a fresh one showing tip 1 alone; any leftover of tip 0's
    // picture or text would make the two differ.
    EXPECT_EQ(m_window.surface().copy(0, 0, 300, 160), fresh.surface().copy(0, 0, 300, 160));
}
