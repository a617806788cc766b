// The USE screen over a collection of the test's own and the shipped program data.

#include <gtest/gtest.h>

#include <optional>

#include <csignal>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "Fakes.h"
#include "UseFixtures.h"
#include "collection/CGizmoBucketDB.h"
#include "imaging/Constants.h"
#include "platform/Settings.h"
#include "platform/TerminationSignals.h"
#include "shell/CBucketDisplay.h"
#include "shell/CIconDisplay.h"
#include "shell/CInterModeDlg.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CTavinApp.h"
#include "shell/CTavinDlg.h"
#include "shell/CUIBar.h"
#include "shell/ModeLayout.h"
#include "shell/ScreenOpeners.h"
#include "shows/CGizmoControl.h"
#include "shows/CSShowDlg.h"

namespace {

namespace fs = std::filesystem;
using platform::Point;
using platform::Rect;

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1'400'000'000;

class UseScreenTest : public usetests::UseScreenFixture {
protected:
    void SetUp() override
    {
        UseScreenFixture::SetUp();
        // Sets the next-mode code to quit before each test, as the mode loop does before it opens
        // the screen; the closing tests compare against this value.
        app.nextMode = CTavinApp::kModeQuit;
    }

    // Each test item gets its own date, so the dates in position order identify which items the
    // work area holds and in what order.
    std::vector<int64_t> workAreaDates() const
    {
        std::vector<int64_t> dates;
        for (int p = 0; p < screen->workArea()->GetCount(); ++p)
            dates.push_back(screen->workArea()->GetAt(p)->date);
        return dates;
    }

    // The CHOOSE screen's hand-off: the listed collection items, in order.
    void writeHandOff(const std::vector<int>& indices)
    {
        // Copies each listed collection item with its collection index into a list and saves it to
        // the temporary slide-show path, the file the screen reads as the CHOOSE screen's
        // hand-off.
        CAssetBucketDB list;
        for (const int i : indices)
            list.AddCopy(*g_mainDB->GetAt(i), i, nullptr);
        // ASSERT_TRUE in a void helper only returns from the helper, so a failed save is reported
        // but the calling test goes on.
        ASSERT_TRUE(list.SaveSlideShowList(tree->GetTempSlideShowPath()));
    }

    // Integer midpoint of a rectangle: the picker's Rect{430, 64, 970, 296} gives (700, 180).
    static QPoint centre(const Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    void clickBar(int index)
    {
        // The click goes to the bar's centre on the open screen, so the bar must have bounds laid
        // out by the screen's layout.
        const QPoint at = centre(screen->Bar(index)->bounds);
        QTest::mouseClick(screen.get(), Qt::LeftButton, Qt::NoModifier, at);
    }

    std::string line(CStatusInfoBar* panel) const
    {
        // A missing panel or an empty panel yields "(none)", so the comparison fails instead of
        // dereferencing null or reading an empty vector.
        return panel && !panel->lines.empty() ? panel->lines.front() : std::string("(none)");
    }
};

TEST_F(UseScreenTest, TheLayoutGivesEveryBarAndBoxAndTheTogglesTheirFirstStates)
{
    // The icon-size setting is written as 0 before the screen opens, so the icon-size toggle and
    // the strip's full-size flag are checked below against a known stored value.
    platform::SettingsStore(platform::SettingsStore::Scope::Product).writeDword(constants::kRegAuthorFullSizeThumbs, 0);
    CSShowDlg& use = open(0);
    ASSERT_TRUE(use.layoutLoaded());
    ASSERT_GE(use.BarCount(), int(CSShowDlg::kBarsNeeded));
    EXPECT_EQ(use.windowTitle().toStdString(), "USE - Quorvane");
    EXPECT_EQ(use.Bar(CSShowDlg::kBarSearchText)->kind, kLayoutText);
    // These bars are toggles that must start switched on; bars 0, 1, 2 and 13 are also the ones
    // the digit keys 1 to 4 switch in the input manager's test.
    for (const int bar : {0, 1, 2, 13, 44, 23, 55, 60}) {
        EXPECT_TRUE(use.Bar(bar)->toggleMode) << bar;
        EXPECT_TRUE(use.Bar(bar)->toggleState) << bar << " starts on";
    }
    EXPECT_TRUE(use.Bar(CSShowDlg::kBarPaint)->toggleMode);
    EXPECT_FALSE(use.Bar(CSShowDlg::kBarPaint)->toggleState);
    EXPECT_FALSE(use.Bar(CSShowDlg::kBarIconSize)->toggleState) << "the stored icon size";
    EXPECT_FALSE(use.iconStrip()->FullSize());
    // The picker's buttons sit beside its box as the picker expects them.
    EXPECT_EQ(use.picker()->GetRect(), (Rect{430, 64, 970, 296}));
    EXPECT_EQ(use.Bar(CSShowDlg::kBarZoomOut)->bounds, CGizmoControl::kZoomOutZone);
    EXPECT_EQ(use.Bar(CSShowDlg::kBarZoomIn)->bounds, CGizmoControl::kZoomInZone);
    ASSERT_NE(use.countPanel(), nullptr);
    ASSERT_NE(use.runTimePanel(), nullptr);
    ASSERT_NE(use.sizePanel(), nullptr);
    EXPECT_TRUE(use.boxesCreated());
    // The fast timer is already running once the screen has opened.
    EXPECT_TRUE(use.timers().isActive(CSShowDlg::kFastTimer));
}

TEST_F(UseScreenTest, TheHandOffKeepsTheBestRankedInReverseOrder)
{
    // Items 2, 4 and 5 are blue ribbons, item 1 has three stars, and items 0 and 3 rank lower.
    const int ranks[] = {kRankOneStar, kRankThreeStars, kRankBlueRibbon, kRankTwoStars, kRankBlueRibbon, kRankBlueRibbon};
    for (int i = 0; i < 6; ++i)
        addItem("Alps", kStart + i * kDay, ranks[i]);
    writeHandOff({0, 1, 2, 3, 4, 5});
    // Removing the sixth item's file leaves it in the collection and in the hand-off, but the
    // screen drops it when it reads the list.
    fs::remove(g_mainDB->GetAt(5)->path);  // its file is gone: it is dropped

    CSShowDlg& use = open(1);
    // Of the six, item 5 is missing and items 0 and 3 rank below three stars; the remaining 4, 2
    // and 1 come back in descending index order, so their dates are kStart plus 4, 2 and 1 days.
    EXPECT_EQ(workAreaDates(), (std::vector<int64_t>{kStart + 4 * kDay, kStart + 2 * kDay, kStart + kDay}))
        << "the fifth, the third and the second item";
    EXPECT_EQ(use.workArea()->currentIndex, 0);
    EXPECT_EQ(use.workArea()->insertionCursor, 0);
    // The work area's first entry points back to collection index 4, found again by GUID.
    EXPECT_EQ(use.workArea()->GetBucket()->GetDbIndex(0), 4) << "indices found again by GUID";
    EXPECT_TRUE(use.workArea()->GetAt(0)->displayImage.hasPixels());
    // The picker selects the work area's topics and offers them.
    EXPECT_EQ(use.picker()->Topics()[0].selected, 1);
    // The icon strip still lists all six collection items, whatever the hand-off dropped.
    EXPECT_EQ(use.iconStrip()->GetList()->GetCount(), 6);
}

TEST_F(UseScreenTest, ANewShowWithoutAHandOffTakesTheLastTopicsBest)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    addItem("Bays", kStart + kDay, kRankOneStar);
    addItem("Bays", kStart + 2 * kDay, kRankThreeStars);
    // Bays is the last topic added; of its four items only the three-star and the blue-ribbon one
    // should enter the new show, and the Alps blue ribbon should not.
    addItem("Bays", kStart + 3 * kDay, kRankBlueRibbon);
    addItem("Bays", kStart + 4 * kDay, kRankUnranked);
    open(1);
    std::vector<int64_t> dates = workAreaDates();
    // Only which items are present is checked, not their order, so the dates are sorted first.
    std::sort(dates.begin(), dates.end());
    EXPECT_EQ(dates, (std::vector<int64_t>{kStart + 2 * kDay, kStart + 3 * kDay}));

    // Reopening with 0 instead of 1 builds no new show, so the work area starts empty even though
    // the collection has items.
    open(0);
    EXPECT_EQ(screen->workArea()->GetCount(), 0) << "no new show: the work area starts empty";
}

TEST_F(UseScreenTest, AnEmptyCollectionLeavesTheWorkAreaEmpty)
{
    open(1);
    EXPECT_EQ(screen->workArea()->GetCount(), 0);
    EXPECT_EQ(line(screen->countPanel()), "0 slides");
    EXPECT_EQ(line(screen->runTimePanel()), "Running time: 0:00");
    EXPECT_EQ(line(screen->sizePanel()), "Size: 0 KB");
}

TEST_F(UseScreenTest, TheStatusCountsSlidesRunningTimeAndSize)
{
    for (int i = 0; i < 2; ++i)
        addItem("Alps", kStart + i * kDay);
    CSShowDlg& use = open(0);
    CAssetBucketDB& list = *use.workArea()->GetBucket();
    // A two-second transition and a five-second display per slide, in milliseconds.
    list.settings[CAssetBucketDB::kTransitionTime] = 2000;
    list.settings[CAssetBucketDB::kDisplayTime] = 5000;

    use.workArea()->Add(*g_mainDB->GetAt(0));
    use.UpdateStatus();
    EXPECT_EQ(line(use.countPanel()), "1 slide");
    // One slide has no transition: 5000 ms gives 0:05.
    EXPECT_EQ(line(use.runTimePanel()), "Running time: 0:05");

    use.workArea()->Add(*g_mainDB->GetAt(1));
    use.UpdateStatus();
    EXPECT_EQ(line(use.countPanel()), "2 slides");
    // Two slides: 2 × 5000 + 1 × 2000 = 12000 ms, shown as 0:12.
    EXPECT_EQ(line(use.runTimePanel()), "Running time: 0:12") << "one transition and two displays";
    // The expected size is built with FormatSize, so this checks the byte total of two items at
    // 0x37000 each, not the size format itself.
    EXPECT_EQ(line(use.sizePanel()), "Size: " + CStatusInfoBar::FormatSize(2 * 0x37000));
    // What the panel says is what the window shows: its text is drawn in its rectangle.
    const Rect r = use.countPanel()->bounds;
    bool drawn = false;
    // Scans the panel's middle row and stops at the first pixel that differs from the panel
    // colour, which shows that text was drawn there.
    for (int x = r.left; x < r.right && !drawn; ++x)
        drawn = use.pixel(x, (r.top + r.bottom) / 2) != look::kPanel;
    EXPECT_TRUE(drawn);
}

TEST_F(UseScreenTest, EveryStatusTextFitsItsPanel)
{
    // The settings allow up to an hour a slide and a minute a transition.
    struct Case {
        int slides;
        int displayMs, transitionMs;
        const char* runningTime;  // null: not looked at
    };
    // Worked totals: 3 × 1 h + 2 × 1.5 s = 3:00:03; 3 × 1 h + 2 × 1 min = 3:02:00; 12 h + 11 min =
    // 12:11:00; 250 h + 249 min = 254:09:00.
    const Case cases[] = {
        {0, 0, 0, "Running time: 0:00"},
        {1, 5000, 2000, "Running time: 0:05"},
        {3, 3600000, 1500, "Running time: 3:00:03"},
        {3, 3600000, 60000, "Running time: 3:02:00"},
        {12, 3600000, 60000, "Running time: 12:11:00"},
        {250, 3600000, 60000, "Running time: 254:09:00"},
        {9999, 3600000, 60000, nullptr},
    };
    addItem("Alps", kStart);
    CSShowDlg& use = open(0);
    CAssetBucketDB& list = *use.workArea()->GetBucket();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slides) + " slides of " + std::to_string(c.displayMs) + " ms");
        // Each case refills the work area's list with copies of the one collection item, so the
        // slide count is exact.
        list.Clear();
        for (int i = 0; i < c.slides; ++i)
            list.AddCopy(*g_mainDB->GetAt(0), 0, nullptr);
        list.settings[CAssetBucketDB::kDisplayTime] = c.displayMs;
        list.settings[CAssetBucketDB::kTransitionTime] = c.transitionMs;
        use.UpdateStatus();
        if (c.runningTime)
            EXPECT_EQ(line(use.runTimePanel()), c.runningTime);
        for (const CStatusInfoBar* panel : {use.countPanel(), use.runTimePanel(), use.sizePanel()})
            EXPECT_TRUE(panel->TextFits()) << panel->lines.front();
    }

    // The longest running time the format makes fits as well.
    CStatusInfoBar& time = *use.runTimePanel();
    // The largest float goes through the time format, which gives the longest running-time text it
    // can make; it must still fit the panel.
    time.lines = {"Running time: " + CStatusInfoBar::FormatTime(std::numeric_limits<float>::max())};
    EXPECT_TRUE(time.TextFits()) << time.lines.front();
}

TEST_F(UseScreenTest, EnterAndEscapeNeverCloseTheScreen)
{
    addItem("Alps", kStart);
    CSShowDlg& use = open(0);
    use.show();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // Each key is sent to the shown screen; none may hide it.
        QTest::keyClick(&use, key);
        EXPECT_TRUE(use.isVisible()) << key;
    }
    // The keys must not raise any message box either.
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "and ask nothing";
}

TEST_F(UseScreenTest, ClosingWithItemsAsksAndNoKeepsTheScreen)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    // The code the mode loop set before it opened the screen (quit), or one a leave bar
    // answered No left: the question says where Yes goes.
    struct Case {
        CTavinApp::NextMode code;
        const char* question;
    };
    // With an item in the work area, closing asks the quit question when the code is quit and the
    // leave question when the code is CHOOSE.
    for (const Case& c : {Case{CTavinApp::kModeQuit, CSShowDlg::kQuitQuestion},
                          Case{CTavinApp::kModeChoose, CSShowDlg::kLeaveQuestion}}) {
        SCOPED_TRACE(c.code);
        // The fake's recorded texts are cleared so the count below covers only this case.
        testsupport::messageBoxes().texts.clear();
        app.nextMode = c.code;
        CSShowDlg& use = open(1);
        ASSERT_EQ(use.workArea()->GetCount(), 1);
        use.show();
        // The fake answers the questions in order: the first close gets No, the second gets Yes.
        testsupport::messageBoxes().answers = {platform::Answer::No, platform::Answer::Yes};
        use.close();
        EXPECT_TRUE(use.isVisible()) << "No keeps it open";
        ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
        EXPECT_EQ(testsupport::messageBoxes().texts[0], c.question);
        use.close();
        EXPECT_FALSE(use.isVisible()) << "Yes closes it";
        // Neither close changes the code the case set.
        EXPECT_EQ(app.nextMode, c.code) << "the system's close leaves the next mode as it was";
    }

    // An empty work area closes without a question.
    testsupport::messageBoxes().texts.clear();
    // open(0) builds no show, so the work area is empty and closing asks nothing.
    open(0).show();
    screen->close();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

// A program ending on a signal closes the screen without its question: nobody may be there. The
// screen runs as the program runs it, and the signal closes it.
TEST_F(UseScreenTest, ASignalClosesTheScreenWithoutItsQuestion)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    platform::TerminationSignals endings;
    ASSERT_TRUE(endings.installed());
    // The signal's handler forwards the signal number to the app, which records it and ends the
    // screen.
    QObject::connect(&endings, &platform::TerminationSignals::received, [this](int n) { app.EndFromSignal(n); });
    app.nextMode = CTavinApp::kModeUse;
    bool raised = false;
    // runUseScreen blocks in the screen's modal loop, so a 10 ms timer polls from inside that loop
    // for the screen to become the visible modal widget.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&raised, poll] {
        auto* use = dynamic_cast<CSShowDlg*>(QApplication::activeModalWidget());
        if (!use || !use->isVisible())
            return;
        poll->stop();
        // The timer is stopped and deleted later because it cannot be deleted inside its own
        // timeout handler.
        poll->deleteLater();
        // One blue-ribbon item is in the work area, so an ordinary close would ask the quit
        // question; the signal path must skip it.
        EXPECT_EQ(use->workArea()->GetCount(), 1) << "leaving would ask";
        raised = true;
        std::raise(SIGTERM);
    });
    // Should the signal leave the screen open, the test ends it after half a minute and fails.
    std::optional<testsupport::ModalDeadline> deadline(30000);
    poll->start();
    // Returns only when the screen has ended, by the signal or by the deadline.
    shows::runUseScreen(nullptr, nullptr, 1);
    const bool endedByTest = deadline->endedByTest();
    deadline.reset();
    ASSERT_TRUE(raised);
    EXPECT_FALSE(endedByTest) << "the signal left the screen open";
    EXPECT_EQ(app.endingSignal(), SIGTERM);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
    // Ending on a signal sets the next mode to quit.
    EXPECT_EQ(app.nextMode, CTavinApp::kModeQuit);
}

TEST_F(UseScreenTest, TheLeaveBarsSetTheNextModeAndEndTheScreen)
{
    struct Case {
        int bar;
        CTavinApp::NextMode mode;
        const char* sound;  // null: none
    };
    const Case cases[] = {
        {CSShowDlg::kBarChoose, CTavinApp::kModeChoose, nullptr},
        {CSShowDlg::kBarMainScreen, CTavinApp::kModeMain, constants::kSoundModeSwitch},
        {CSShowDlg::kBarQuit, CTavinApp::kModeQuit, constants::kSoundShutdown},
        {CSShowDlg::kBarQuitToo, CTavinApp::kModeQuit, constants::kSoundShutdown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        // Each case starts from the USE code, so the code after the click comes from the bar
        // alone.
        app.nextMode = CTavinApp::kModeUse;
        testsupport::sounds().played.clear();
        open(0).show();
        clickBar(c.bar);
        EXPECT_FALSE(screen->isVisible());
        EXPECT_EQ(app.nextMode, c.mode);
        if (c.sound)
            EXPECT_EQ(testsupport::sounds().played.back().first, tree->systemFolder + "/" + c.sound);
    }

    // With a show in the work area the user is asked whether to leave, or to quit where Yes
    // ends the program; No keeps the screen and, for quitting, the code as it was.
    addItem("Alps", kStart, kRankBlueRibbon);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        testsupport::messageBoxes().texts.clear();
        // The fake answers No to the one question each bar raises.
        testsupport::messageBoxes().answers = {platform::Answer::No};
        app.nextMode = CTavinApp::kModeUse;
        open(1).show();
        clickBar(c.bar);
        EXPECT_TRUE(screen->isVisible());
        ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
        EXPECT_EQ(testsupport::messageBoxes().texts[0],
                  c.mode == CTavinApp::kModeQuit ? CSShowDlg::kQuitQuestion : CSShowDlg::kLeaveQuestion);
        // For the quit bars, No leaves the code at kModeUse; the leave bars' code after No is not
        // checked here.
        if (c.mode == CTavinApp::kModeQuit)
            EXPECT_EQ(app.nextMode, CTavinApp::kModeUse);
    }
}

TEST_F(UseScreenTest, KeysReachTheInputManagerOnlyWhileNoTextBarHasTheFocus)
{
    addItem("Alps", kStart);
    CSShowDlg& use = open(0);
    use.show();
    CUIBar& search = *use.Bar(CSShowDlg::kBarSearchText);
    // Clicking the search bar gives it the focus, so keys now go to its text.
    clickBar(CSShowDlg::kBarSearchText);
    ASSERT_TRUE(search.focus);
    QTest::keyClick(&use, Qt::Key_7);
    // While the text bar has the focus the input record's digit stays at -1.
    EXPECT_EQ(use.inputRecord().digitKey, -1) << "typing into the search box drives nothing";
    EXPECT_EQ(search.text, "7") << "the selected text was replaced";
    // The screen's current topic follows the search text as it is typed.
    EXPECT_EQ(use.currentTopic(), "7");

    QTest::keyClick(&use, Qt::Key_Return);
    // Enter takes the focus from the search bar.
    EXPECT_FALSE(search.focus) << "Enter ends the entry";
    QTest::keyClick(&use, Qt::Key_7);
    // With no text bar focused, '7' reaches the manager and is recorded as 6, as in the manager's
    // own test; the search text stays unchanged.
    EXPECT_EQ(use.inputRecord().digitKey, 6) << "now the manager has the key";
    EXPECT_EQ(search.text, "7");
}

TEST_F(UseScreenTest, ARightClickOnTheCursorsItemOffersTheMenu)
{
    // The two items have distinct colours so the pixel check can tell which one is drawn at the
    // zone.
    addItem("Alps", kStart, kRankBlueRibbon, kPicture, 0xC03020);
    addItem("Alps", kStart + kDay, kRankBlueRibbon, kPicture, 0x2040C0);
    CSShowDlg& use = open(1);
    use.show();
    ASSERT_EQ(use.workArea()->GetCount(), 2);
    use.workArea()->insertionCursor = 1;
    // Layout and Draw after moving the cursor, so the item zone and the window's pixels match the
    // new cursor.
    use.workArea()->Layout();
    use.workArea()->Draw();
    const Rect zone = use.CurrentItemZone();
    ASSERT_FALSE(zone.isEmpty());
    const QPoint inside = centre(zone);
    // Which item sits at position 1 is read from its date, so the expected colour holds whichever
    // order the work area has.
    EXPECT_EQ(use.pixel(inside.x(), inside.y()) & 0xFFFFFF, uint32_t(use.workArea()->GetAt(1)->date == kStart + kDay ? 0x2040C0 : 0xC03020))
        << "the zone is where the cursor's item is drawn";

    bool menuSeen = false;
    // A zero-delay single shot runs in the menu's own event loop while the right click is still
    // inside the menu, so it can see the menu and close it, letting the click return.
    QTimer::singleShot(0, &use, [&] {
        menuSeen = use.openMenu() != nullptr;
        if (use.openMenu())
            use.openMenu()->close();
    });
    QTest::mouseClick(&use, Qt::RightButton, Qt::NoModifier, inside);
    EXPECT_TRUE(menuSeen);

    // Without a menu no loop runs the check: run it here, so it has looked before we do.
    menuSeen = false;
    bool looked = false;
    QTimer::singleShot(0, &use, [&] {
        looked = true;
        menuSeen = use.openMenu() != nullptr;
        if (use.openMenu())
            use.openMenu()->close();
    });
    // A point 140 pixels right of the zone's right edge, on the same row.
    QTest::mouseClick(&use, Qt::RightButton, Qt::NoModifier, QPoint(zone.right + 140, inside.y()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(looked);
    EXPECT_FALSE(menuSeen) << "elsewhere no menu";

    // Each entry, clicked where the menu shows it, does what it says.
    const auto choose = [&](const char* entry) {
        bool clicked = false;
        QTimer::singleShot(0, &use, [&] {
            QMenu* menu = use.openMenu();
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->text() == QString::fromLatin1(entry)) {
                    clicked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                }
            }
            if (!clicked)
                menu->close();
        });
        QTest::mouseClick(&use, Qt::RightButton, Qt::NoModifier, inside);
        return clicked;
    };
    ASSERT_TRUE(choose("Open enclosing Folder..."));
    // The fake shell records the folder it was asked to open: the parent folder of the cursor's
    // item.
    ASSERT_EQ(testsupport::shell().folders.size(), 1u);
    EXPECT_EQ(testsupport::shell().folders[0], fs::path(use.workArea()->GetCurrentItem()->path).parent_path().string());
    EXPECT_TRUE(testsupport::shell().wallpapers.empty());
    // The wallpaper entry records one wallpaper and opens no further folder.
    ASSERT_TRUE(choose("Set Image as Wallpaper"));
    EXPECT_EQ(testsupport::shell().wallpapers.size(), 1u);
    EXPECT_EQ(testsupport::shell().folders.size(), 1u);
}

TEST_F(UseScreenTest, TheModeLoopOpensTheScreenForBothHandOffCodes)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    // Installs the real USE screen as the opener the mode loop calls.
    shell::screenOpeners().useScreen = &shows::runUseScreen;
    for (const CTavinApp::NextMode code : {CTavinApp::kModeUseNew, CTavinApp::kModeUse}) {
        SCOPED_TRACE(code);
        app.nextMode = code;
        // The make-show flag is 1 only for the new-show code.
        app.makeShow = code == CTavinApp::kModeUseNew ? 1 : 0;
        int seenItems = -1;
        showtests::ModalDriver driver([&](QWidget* active) {
            auto* use = dynamic_cast<CSShowDlg*>(active);
            // The driver sees every active widget; it acts once, when the USE screen's boxes
            // exist, and seenItems ≥ 0 stops it from acting again.
            if (!use || !use->boxesCreated() || seenItems >= 0)
                return;
            seenItems = use->workArea()->GetCount();
            // Queued Yes answers the leave question the CHOOSE bar asks when the work area holds
            // the item.
            testsupport::messageBoxes().answers = {platform::Answer::Yes};
            QTest::mouseClick(use, Qt::LeftButton, Qt::NoModifier, centre(use->Bar(CSShowDlg::kBarChoose)->bounds));
        });
        // CHOOSE is not part of this test's program: the loop comes back to the main screen.
        CTavinDlg mainScreen;
        // Runs the mode loop from the main screen; it opens the USE screen and returns once the
        // loop is back on the main screen.
        mainScreen.DispatchNextMode();
        EXPECT_EQ(seenItems, code == CTavinApp::kModeUseNew ? 1 : 0) << "the make-show flag reached the screen";
        // The make-show flag is cleared again by the time the loop returns.
        EXPECT_EQ(app.makeShow, 0);
    }
}

}  // namespace
