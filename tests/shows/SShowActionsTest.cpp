// The USE screen's actions over a collection of the test's own and the shipped program data:
// the bars, the hand-offs to other screens and programs, and picked icons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fakes.h"
#include "UseFixtures.h"
#include "collection/CGizmoBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "collection/ShowFile.h"
#include "imaging/Constants.h"
#include "platform/Cursor.h"
#include "platform/DeviceContext.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "shell/CBucketDisplay.h"
#include "shell/CIconDisplay.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CTavinApp.h"
#include "shell/COptionsDlg.h"
#include "shell/CUIBar.h"
#include "shell/MosaicSettings.h"
#include "shell/ScreenOpeners.h"
#include "shell/Wallpaper.h"
#include "shows/CDlgAddSShowToDB.h"
#include "shows/CEffectDlg.h"
#include "shows/CGizmoControl.h"
#include "shows/CSShowDlg.h"
#include "shows/CSShowSettingsDlg.h"
#include "shows/CTileGameDlg.h"

namespace {

namespace fs = std::filesystem;
using platform::Point;
using platform::Rect;

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1'400'000'000;
// What the loading's progress text stands on.
constexpr uint32_t kProgressGround = 0xC5EAEE;

// Answers every question with the scripted answer and notes the next-mode code at that moment.
class CodeWatchingBox final : public platform::MessageBoxService {
public:
    CodeWatchingBox(CTavinApp& app, platform::Answer answer) : m_app(app), m_answer(answer) {}
    platform::Answer show(QWidget*, const std::string& text, const std::string&, platform::Buttons,
                          platform::Icon) override
    {
        texts.push_back(text);
        codes.push_back(m_app.nextMode);
        return m_answer;
    }
    std::vector<std::string> texts;
    std::vector<int> codes;

private:
    CTavinApp& m_app;
    platform::Answer m_answer;
};

// A launcher that looks at the show it is handed while the "gallery" runs.
class LookingLauncher final : public platform::ProcessLaunchService {
public:
    int runAndWait(const std::string& executable, const std::vector<std::string>& argv) override
    {
        launches.push_back(argv);
        if (argv.size() > 1) {
            existed = fs::is_regular_file(argv[1]);
            CAssetBucketDB read;
            if (showfiles::readVersion(argv[1]) >= 0 && read.ReadPackage(argv[1]))
                itemsInShow = read.GetCount();
        }
        return 0;
    }
    std::vector<std::vector<std::string>> launches;
    bool existed = false;
    int itemsInShow = -1;
};

class UseActionsTest : public usetests::UseScreenFixture {
protected:
    void SetUp() override
    {
        UseScreenFixture::SetUp();
        app.nextMode = CTavinApp::kModeUse;
        g_mosaicSettings = MosaicSettings{};
    }

    void TearDown() override
    {
        UseScreenFixture::TearDown();
        g_mosaicSettings = MosaicSettings{};
    }

    static QPoint centre(const Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    void clickBar(int index)
    {
        QTest::mouseClick(screen.get(), Qt::LeftButton, Qt::NoModifier, centre(screen->Bar(index)->bounds));
    }

    CAssetBucketDB& workList() { return *screen->workArea()->GetBucket(); }
    CGizmoBucketDB& stripList() { return *screen->iconStrip()->GetList(); }

    std::vector<int64_t> workDates()
    {
        std::vector<int64_t> dates;
        for (int i = 0; i < workList().GetCount(); ++i)
            dates.push_back(workList().GetAt(i)->date);
        return dates;
    }

    // Offers the collection's items at the indices in the icon strip, in that order.
    void offer(const std::vector<int>& indices)
    {
        stripList().RemoveAll();
        for (const int i : indices)
            stripList().AddCopy(*g_mainDB->GetAt(i), i, nullptr);
        screen->iconStrip()->Redraw();
    }

    // Clicks the icon strip's item at the position, as the user would.
    void pickIcon(int position)
    {
        screen->show();
        const std::vector<Rect>& pictures = screen->iconStrip()->PictureRects();
        ASSERT_LT(size_t(position), pictures.size());
        const Rect box = screen->iconStrip()->GetRect();
        const QPoint at = centre(pictures[size_t(position)]) + QPoint(box.left, box.top);
        QTest::mouseClick(screen.get(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A packaged show of pictures the collection does not know (unless known is given).
    std::string writePackage(const std::string& name, int pictures, const std::vector<int>& known = {})
    {
        CAssetBucketDB show;
        for (int i = 0; i < pictures; ++i) {
            auto item = pictureAt(writeQuarters("pkg" + std::to_string(i) + ".bmp", 40, 30), uint32_t(9000 + i));
            item->topic = "Elsewhere";
            item->date = kStart + i;
            show.AddCopy(*item, -1, nullptr);
        }
        for (const int i : known)
            show.AddCopy(*g_mainDB->GetAt(i), i, nullptr);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(show.SavePackage(640, 480, path));
        return path;
    }

    // A show item of the collection for the file.
    int addShowItem(const std::string& path, int rank)
    {
        const int index = addItem("Shows", kStart + 50 * kDay, rank, kShow);
        g_mainDB->GetAt(index)->path = path;
        return index;
    }
};

// --- Leaving ---

// Both leave bars set their code before the question: answered No, the screen stays, and a
// later close of the window goes where the bar said instead of quitting the program.
TEST_F(UseActionsTest, TheLeaveBarsSetTheirCodeBeforeTheQuestionAndACloseThenGoesThere)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    struct Case {
        int bar;
        CTavinApp::NextMode code;
    };
    for (const Case c : {Case{CSShowDlg::kBarChoose, CTavinApp::kModeChoose},
                         Case{CSShowDlg::kBarMainScreen, CTavinApp::kModeMain}}) {
        SCOPED_TRACE(c.bar);
        auto box = std::make_unique<CodeWatchingBox>(app, platform::Answer::No);
        CodeWatchingBox& answers = *box;
        platform::Services::setMessageBox(std::move(box));
        app.nextMode = CTavinApp::kModeQuit;  // as the mode loop leaves it for an open screen
        open(1).show();

        clickBar(c.bar);
        ASSERT_EQ(answers.codes.size(), 1u);
        EXPECT_EQ(answers.codes[0], c.code) << "set before the question";
        EXPECT_EQ(answers.texts[0], CSShowDlg::kLeaveQuestion);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(app.nextMode, c.code) << "No keeps the code";

        // The window's close asks again, now whether to leave (not to quit); Yes goes there.
        auto yes = std::make_unique<CodeWatchingBox>(app, platform::Answer::Yes);
        CodeWatchingBox& closing = *yes;
        platform::Services::setMessageBox(std::move(yes));
        screen->close();
        ASSERT_EQ(closing.texts.size(), 1u);
        EXPECT_EQ(closing.texts[0], CSShowDlg::kLeaveQuestion);
        EXPECT_FALSE(screen->isVisible());
        EXPECT_EQ(app.nextMode, c.code) << "the close goes where the bar said, never to quitting";
    }
    ASSERT_FALSE(testsupport::sounds().played.empty());
    EXPECT_EQ(testsupport::sounds().played.back().first, tree->systemFolder + "/08.wav");
}

// --- The work area ---

TEST_F(UseActionsTest, AddAllPutsEverythingButShowsAfterTheCurrentItem)
{
    const int first = addItem("Alps", kStart + kDay, kRankBlueRibbon);
    const int second = addItem("Alps", kStart, kRankBlueRibbon);
    const int picture = addItem("Sea", kStart + 10 * kDay, kRankOneStar, kPicture);
    const int show = addItem("Sea", kStart + 11 * kDay, kRankOneStar, kShow);
    const int video = addItem("Sea", kStart + 12 * kDay, kRankOneStar, kVideo);
    open(0);
    screen->workArea()->Add(*g_mainDB->GetAt(first));
    screen->workArea()->Add(*g_mainDB->GetAt(second));
    screen->workArea()->insertionCursor = 0;
    offer({picture, show, video});

    clickBar(CSShowDlg::kBarAddAll);
    EXPECT_EQ(workDates(), (std::vector<int64_t>{kStart + kDay, kStart + 10 * kDay, kStart + 12 * kDay, kStart}));
    EXPECT_EQ(screen->workArea()->insertionCursor, 2) << "the video is current";
    EXPECT_EQ(workList().GetAt(2)->GetType(), CAssetBase::kTypeVideo);
    EXPECT_TRUE(workList().GetAt(1)->displayImage.hasPixels());
    EXPECT_EQ(screen->countPanel()->lines.front(), "4 slides");
}

TEST_F(UseActionsTest, WorkAreaBarsMoveDeleteAndEmptyTheShow)
{
    for (int i = 0; i < 4; ++i)
        addItem("Alps", kStart + i * kDay, kRankBlueRibbon);
    open(1);
    // The last topic's best come newest first.
    const int64_t d0 = kStart + 3 * kDay, d1 = kStart + 2 * kDay, d2 = kStart + kDay, d3 = kStart;
    ASSERT_EQ(workDates(), (std::vector<int64_t>{d0, d1, d2, d3}));
    CBucketDisplay& area = *screen->workArea();
    struct Step {
        int bar;
        std::vector<int64_t> dates;
        int cursor;
    };
    area.insertionCursor = 1;
    const Step steps[] = {
        {CSShowDlg::kBarMoveRight, {d0, d2, d1, d3}, 2},
        {CSShowDlg::kBarMoveRight, {d0, d2, d3, d1}, 3},
        {CSShowDlg::kBarMoveRight, {d0, d2, d3, d1}, 3},  // the last stays last
        {CSShowDlg::kBarMoveLeft, {d0, d2, d1, d3}, 2},
        {CSShowDlg::kBarCursorFirst, {d0, d2, d1, d3}, 0},
        {CSShowDlg::kBarMoveLeft, {d0, d2, d1, d3}, 0},  // the first stays first
        {CSShowDlg::kBarCursorPrevious, {d0, d2, d1, d3}, 0},
        {CSShowDlg::kBarCursorNext, {d0, d2, d1, d3}, 1},
        {CSShowDlg::kBarCursorLast, {d0, d2, d1, d3}, 3},
        {CSShowDlg::kBarCursorNext, {d0, d2, d1, d3}, 3},
        {CSShowDlg::kBarDelete, {d0, d2, d1}, 2},
    };
    for (const Step& step : steps) {
        clickBar(step.bar);
        EXPECT_EQ(workDates(), step.dates) << step.bar;
        EXPECT_EQ(area.insertionCursor, step.cursor) << step.bar;
    }
    EXPECT_EQ(testsupport::sounds().played.size(), 5u) << "each move plays its sound, stuck ones too";

    workList().SetName("Old title");
    clickBar(CSShowDlg::kBarNewShow);
    EXPECT_EQ(area.GetCount(), 0);
    EXPECT_EQ(workList().GetName(), "");
    EXPECT_EQ(screen->countPanel()->lines.front(), "0 slides");
    // On an empty work area the item actions do nothing.
    // (The tile game says why it does not start: TheTileGameOpensForAPictureAndSaysWhyItDoesNot.)
    for (const int bar : {CSShowDlg::kBarMoveRight, CSShowDlg::kBarDelete, CSShowDlg::kBarPreview, CSShowDlg::kBarMosaic,
                          CSShowDlg::kBarEdit, CSShowDlg::kBarSaveAndShare, CSShowDlg::kBarPrint})
        clickBar(bar);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

// --- The picker's filters and paint mode ---

TEST_F(UseActionsTest, FilterBarsToggleThePickerButStayOnInPaintMode)
{
    for (int i = 0; i < 5; ++i)
        addItem("Alps", kStart + i * kDay, i % 5);
    open(0).show();
    CGizmoControl& picker = *screen->picker();

    clickBar(CSShowDlg::kBarTwoStars);
    EXPECT_EQ(picker.RankMask(), CGizmoControl::kAllRanks & ~CGizmoControl::kRankTwoStars);
    EXPECT_FALSE(screen->Bar(CSShowDlg::kBarTwoStars)->toggleState);
    clickBar(CSShowDlg::kBarVideos);
    EXPECT_FALSE(picker.Videos());
    clickBar(CSShowDlg::kBarSlideShows);
    EXPECT_FALSE(picker.SlideShows());
    EXPECT_TRUE(picker.Pictures());

    clickBar(CSShowDlg::kBarPaint);
    ASSERT_TRUE(picker.PaintMode());
    for (const int bar : {0, 1, 2, 13, 44, 23, 55, 60})
        EXPECT_TRUE(screen->Bar(bar)->toggleState) << bar << " switched on for painting";
    const uint32_t mask = picker.RankMask();
    for (const int bar : {CSShowDlg::kBarOneStar, CSShowDlg::kBarBlueRibbon, CSShowDlg::kBarPictures}) {
        clickBar(bar);
        EXPECT_TRUE(screen->Bar(bar)->toggleState) << bar;
    }
    EXPECT_EQ(picker.RankMask(), mask);
    EXPECT_TRUE(picker.Pictures());

    // Paint mode off: the bars show the filters as they were.
    clickBar(CSShowDlg::kBarPaint);
    EXPECT_FALSE(picker.PaintMode());
    EXPECT_FALSE(screen->Bar(CSShowDlg::kBarTwoStars)->toggleState);
    EXPECT_FALSE(screen->Bar(CSShowDlg::kBarVideos)->toggleState);
    EXPECT_FALSE(screen->Bar(CSShowDlg::kBarSlideShows)->toggleState);
    EXPECT_TRUE(screen->Bar(CSShowDlg::kBarOneStar)->toggleState);
    EXPECT_EQ(picker.TextFilter(), "");

    // Select everything: every filter on again.
    clickBar(CSShowDlg::kBarSelectAll);
    EXPECT_EQ(picker.RankMask(), CGizmoControl::kAllRanks);
    EXPECT_TRUE(picker.Videos() && picker.SlideShows() && picker.Pictures());
    EXPECT_TRUE(screen->Bar(CSShowDlg::kBarTwoStars)->toggleState);
    EXPECT_EQ(stripList().GetCount(), 5);
    // Clear the selection: no topic, an empty strip.
    clickBar(CSShowDlg::kBarClearSelection);
    EXPECT_EQ(stripList().GetCount(), 0);
    for (const auto& topic : picker.Topics())
        EXPECT_EQ(topic.selected, 0) << topic.name;
}

TEST_F(UseActionsTest, PaintModePicksNearTheLastPictureOrAtRandom)
{
    struct Case {
        int items;
        int picks;
    };
    for (const Case c : {Case{10, 7}, Case{24, 14}}) {
        SCOPED_TRACE(c.items);
        TearDown();
        SetUp();
        for (int i = 0; i < c.items; ++i)
            addItem("Alps", kStart + i * kDay, kRankBlueRibbon);
        const int video = addItem("Sea", kStart + 100 * kDay, kRankUnranked, kVideo);
        std::deque<int> draws;
        for (int i = 0; i < 20; ++i)
            draws.push_back(i);
        testsupport::random().values = draws;
        open(0);
        // A work area that ends in a video: a random pick.
        screen->workArea()->Add(*g_mainDB->GetAt(0));
        screen->workArea()->Add(*g_mainDB->GetAt(video));
        clickBar(CSShowDlg::kBarPaint);
        EXPECT_EQ(stripList().GetCount(), c.picks);
    }
    // A work area that ends in a picture: the items nearest to it.
    clickBar(CSShowDlg::kBarPaint);
    screen->workArea()->Add(*g_mainDB->GetAt(3));
    clickBar(CSShowDlg::kBarPaint);
    EXPECT_EQ(stripList().GetCount(), CGizmoControl::kNearestCount);
    EXPECT_EQ(screen->picker()->PaintMode(), true);
}

TEST_F(UseActionsTest, SearchAndIconSize)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    addItem("Harbour", kStart + kDay, kRankBlueRibbon);
    open(0);
    screen->Bar(CSShowDlg::kBarSearchText)->text = "harb";
    clickBar(CSShowDlg::kBarSearch);
    EXPECT_EQ(screen->picker()->TextFilter(), "harb");
    ASSERT_EQ(stripList().GetCount(), 1);
    EXPECT_EQ(stripList().GetAt(0)->topic, "Harbour");

    const bool full = screen->iconStrip()->FullSize();
    clickBar(CSShowDlg::kBarIconSize);
    EXPECT_EQ(screen->iconStrip()->FullSize(), !full);
    uint32_t stored = 7;
    EXPECT_TRUE(tree->ReadRegDword(stored, constants::kRegAuthorFullSizeThumbs));
    EXPECT_EQ(stored, full ? 0u : 1u);
}

// The search as a user starts it: a click into the search box, the letters typed into it, and
// Enter. Enter elsewhere searches nothing.
TEST_F(UseActionsTest, EnterInTheSearchBoxStartsTheSearch)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    addItem("Harbour", kStart + kDay, kRankBlueRibbon);
    open(0).show();
    ASSERT_EQ(stripList().GetCount(), 0);
    QTest::keyClick(screen.get(), Qt::Key_Return);
    EXPECT_EQ(screen->picker()->TextFilter(), "") << "Enter outside the box searches nothing";
    EXPECT_EQ(stripList().GetCount(), 0);

    clickBar(CSShowDlg::kBarSearchText);
    ASSERT_TRUE(screen->Bar(CSShowDlg::kBarSearchText)->focus);
    QTest::keyClicks(screen.get(), "harb");
    EXPECT_EQ(screen->Bar(CSShowDlg::kBarSearchText)->text, "HARB") << "the box takes letters as its keys name them";
    EXPECT_EQ(screen->picker()->TextFilter(), "") << "typing alone does not search";
    EXPECT_EQ(stripList().GetCount(), 0);
    QTest::keyClick(screen.get(), Qt::Key_Return);
    EXPECT_EQ(screen->picker()->TextFilter(), "HARB");
    ASSERT_EQ(stripList().GetCount(), 1) << "found whatever the case";
    EXPECT_EQ(stripList().GetAt(0)->topic, "Harbour");
    EXPECT_FALSE(screen->Bar(CSShowDlg::kBarSearchText)->focus) << "and ends the typing";
}

TEST_F(UseActionsTest, AfterAnOptionsRunTheScreenOffersOnlyWhatTheCollectionHolds)
{
    // Alps is filed in its topic folder; Sea stays where it is.
    const std::string rankFolder = tree->assetRoot + "/Alps/ThreeStars";
    fs::create_directories(rankFolder);
    std::vector<int> alps;
    for (int i = 0; i < 3; ++i) {
        alps.push_back(addItem("Alps", kStart + i * kDay));
        CAssetBase& item = *g_mainDB->GetAt(alps.back());
        const std::string filed = rankFolder + "/" + fs::path(item.path).filename().string();
        fs::rename(item.path, filed);
        item.path = filed;
    }
    const int sea = addItem("Sea", kStart + 10 * kDay);
    ASSERT_TRUE(g_mainDB->Save());
    if (tree->unprocessedFolders.empty())
        tree->unprocessedFolders.push_back(tree->assetRoot + "/_New");
    open(0).show();
    // The work area holds one Alps picture and the Sea picture; the strip offers them all.
    screen->workArea()->Add(*g_mainDB->GetAt(alps[0]));
    screen->workArea()->Add(*g_mainDB->GetAt(sea));
    clickBar(CSShowDlg::kBarSelectAll);
    ASSERT_EQ(stripList().GetCount(), 4);

    // "Unprocess" Alps in the options: its files go back to the folder to search.
    showtests::ModalDriver driver([](QWidget* modal) {
        auto* options = dynamic_cast<COptionsDlg*>(modal);
        if (!options || !options->isVisible())
            return;
        options->findChild<QLineEdit*>("1072")->setText("Alps");
        options->findChild<QPushButton*>("1117")->click();
        options->findChild<QPushButton*>("1")->click();
    });
    clickBar(CSShowDlg::kBarOptions);
    ASSERT_FALSE(fs::exists(rankFolder));
    ASSERT_EQ(g_mainDB->GetCount(), 1) << "only Sea is left in the collection";
    // The screen hears of the change in its own turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workList().GetCount() == 1; }, 60000));

    for (int p = 0; p < stripList().GetCount(); ++p) {
        EXPECT_EQ(stripList().GetAt(p)->topic, "Sea");
        EXPECT_TRUE(fs::exists(stripList().GetAt(p)->path));
    }
    for (const auto& topic : screen->picker()->Topics())
        EXPECT_NE(topic.name, "Alps") << "the picker knows the collection as it is now";
    ASSERT_EQ(workList().GetCount(), 1) << "the show keeps no slide whose file has gone";
    EXPECT_EQ(workList().GetAt(0)->topic, "Sea");
    EXPECT_EQ(screen->countPanel()->lines.front(), "1 slide");

    // Add all takes only what the strip offers now.
    clickBar(CSShowDlg::kBarSelectAll);
    clickBar(CSShowDlg::kBarAddAll);
    for (int p = 0; p < workList().GetCount(); ++p)
        EXPECT_TRUE(fs::exists(workList().GetAt(p)->path)) << p;
}

TEST_F(UseActionsTest, AShowNeverTakesAnItemWhoseFileHasGone)
{
    const int kept = addItem("Alps", kStart);
    const int gone = addItem("Alps", kStart + kDay);
    const int goneVideo = addItem("Alps", kStart + 2 * kDay, kRankBlueRibbon, kVideo);
    open(0).show();
    offer({kept, gone, goneVideo});
    ASSERT_TRUE(fs::remove(g_mainDB->GetAt(gone)->path));
    ASSERT_TRUE(fs::remove(g_mainDB->GetAt(goneVideo)->path));
    clickBar(CSShowDlg::kBarAddAll);
    ASSERT_EQ(workList().GetCount(), 1);
    EXPECT_EQ(workList().GetAt(0)->guid, g_mainDB->GetAt(kept)->guid);
    pickIcon(1);
    EXPECT_EQ(workList().GetCount(), 1) << "nor a picked one";
    EXPECT_EQ(screen->countPanel()->lines.front(), "1 slide");
}

// --- Picked icons ---

TEST_F(UseActionsTest, APickedItemGoesAfterTheCurrentOne)
{
    const int first = addItem("Alps", kStart + kDay, kRankBlueRibbon);
    const int second = addItem("Alps", kStart, kRankBlueRibbon);
    const int other = addItem("Sea", kStart + 5 * kDay, kRankOneStar);
    open(0);
    screen->workArea()->Add(*g_mainDB->GetAt(first));
    screen->workArea()->Add(*g_mainDB->GetAt(second));
    screen->workArea()->insertionCursor = 0;
    offer({other});
    pickIcon(0);
    EXPECT_EQ(workDates(), (std::vector<int64_t>{kStart + kDay, kStart + 5 * kDay, kStart}));
    EXPECT_EQ(screen->workArea()->insertionCursor, 1);
    EXPECT_EQ(screen->iconStrip()->pressedIndex, -1);
    EXPECT_EQ(testsupport::sounds().played.back().first, tree->systemFolder + "/24.wav");
}

TEST_F(UseActionsTest, APackageWithNewItemsJoinsTheCollectionUnderItsName)
{
    const int known = addItem("Alps", kStart, kRankBlueRibbon);
    const std::string path = writePackage("Beach Trip.qvr", 2, {known});
    const int showIndex = addShowItem(path, kRankTwoStars);
    const int before = g_mainDB->GetCount();
    open(0);
    // A copy of a collection picture that only the show holds (edited for it alone): it
    // points at the collection's file, which must stay where it is.
    auto showOnly = CAssetBase::CopyByKind(*g_mainDB->GetAt(known));
    showOnly->guid = AssetGuid::create();
    const std::string knownFile = showOnly->path;
    screen->workArea()->Add(*showOnly);
    offer({showIndex});

    int asked = 0;
    showtests::ModalDriver driver([&](QWidget* modal) {
        if (auto* question = dynamic_cast<CDlgAddSShowToDB*>(modal)) {
            ++asked;
            question->findChild<QPushButton*>("1")->click();
        }
    });
    pickIcon(0);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(workList().GetCount(), 4);
    EXPECT_EQ(g_mainDB->GetCount(), before + 2);
    EXPECT_TRUE(fs::is_regular_file(knownFile));
    EXPECT_EQ(workList().GetAt(0)->path, knownFile);
    const std::string rankFolder = tree->assetRoot + "/BEACH TRIP/TwoStars";
    int filed = 0;
    for (int i = 0; i < g_mainDB->GetCount(); ++i) {
        const CAssetBase& item = *g_mainDB->GetAt(i);
        if (item.topic != "BEACH TRIP")
            continue;
        ++filed;
        EXPECT_EQ(item.rank, kRankTwoStars);
        EXPECT_EQ(fs::path(item.path).parent_path().string(), rankFolder);
        EXPECT_TRUE(fs::is_regular_file(item.path)) << item.path;
    }
    EXPECT_EQ(filed, 2);
    // The collection's own item keeps its topic and rank.
    const int stillKnown = g_mainDB->FindByGuid(AssetGuid::fromWords(5000, 0x1111, 0x2222, 0x3333));
    ASSERT_GE(stillKnown, 0);
    EXPECT_EQ(g_mainDB->GetAt(stillKnown)->topic, "Alps");
    EXPECT_EQ(g_mainDB->GetAt(stillKnown)->rank, kRankBlueRibbon);
    // Stored on disk.
    CMainAssetDB reloaded;
    ASSERT_TRUE(reloaded.Load(tree->dataFolder + "/maindb.kvd"));
    EXPECT_EQ(reloaded.GetCount(), before + 2);
    // New boxes stand in the old ones' places.
    ASSERT_NE(screen->iconStrip(), nullptr);
    ASSERT_NE(screen->picker(), nullptr);
    EXPECT_EQ(screen->picker()->IconStrip(), screen->iconStrip());
    EXPECT_EQ(screen->workArea()->currentIndex, 0);
    EXPECT_EQ(screen->workArea()->insertionCursor, 0);
}

TEST_F(UseActionsTest, CancellingTheQuestionLoadsNothing)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    const std::string path = writePackage("Beach Trip.qvr", 2);
    const int showIndex = addShowItem(path, kRankTwoStars);
    const int before = g_mainDB->GetCount();
    open(1);
    const int shown = workList().GetCount();
    offer({showIndex});
    showtests::ModalDriver driver([&](QWidget* modal) {
        if (auto* question = dynamic_cast<CDlgAddSShowToDB*>(modal))
            question->findChild<QPushButton*>("2")->click();
    });
    pickIcon(0);
    EXPECT_EQ(workList().GetCount(), shown);
    EXPECT_EQ(g_mainDB->GetCount(), before);
    EXPECT_FALSE(fs::exists(tree->assetRoot + "/BEACH TRIP"));
}

TEST_F(UseActionsTest, KnownPackagesAndListsAppendWithoutAskingAndBrokenFilesLoadNothing)
{
    const int a = addItem("Alps", kStart, kRankBlueRibbon);
    const int b = addItem("Alps", kStart + kDay, kRankBlueRibbon);
    // A package of known items only.
    const std::string package = writePackage("Known.qvr", 0, {a, b});
    // A list file of the same two.
    CAssetBucketDB listShow;
    listShow.AddCopy(*g_mainDB->GetAt(b), b, nullptr);
    listShow.SetName("Listed");
    const std::string list = folder + "/Listed.qvr";
    ASSERT_TRUE(listShow.SaveSlideShowList(list));
    // Files too short for a head, and one that is not there.
    const std::string shortFile = folder + "/Short.qvr";
    testsupport::writeFile(shortFile, "\x0b\x00");
    const std::string headOnly = folder + "/HeadOnly.qvr";
    testsupport::writeFile(headOnly, std::string("\xf3\x03\x00\x00\x00", 5));
    const int shows[] = {addShowItem(package, kRankOneStar), addShowItem(list, kRankOneStar),
                         addShowItem(shortFile, kRankOneStar), addShowItem(headOnly, kRankOneStar),
                         addShowItem(folder + "/Gone.qvr", kRankOneStar)};
    open(0);
    ASSERT_EQ(workList().GetCount(), 0);

    offer({shows[0]});
    pickIcon(0);
    EXPECT_EQ(workList().GetCount(), 2);
    offer({shows[1]});
    pickIcon(0);
    EXPECT_EQ(workList().GetCount(), 3);
    EXPECT_EQ(workList().GetName(), "Listed") << "the list's head replaces the show's";
    EXPECT_EQ(workList().GetDbIndex(2), b);
    for (int s = 2; s < 5; ++s) {
        offer({shows[s]});
        pickIcon(0);
        EXPECT_EQ(workList().GetCount(), 3) << s;
    }
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

TEST_F(UseActionsTest, APickedShowStartsWithItsFirstItemBetweenTheMarkers)
{
    constexpr uint32_t kFirst = 0xE02020;
    constexpr uint32_t kOthers = 0x2040E0;
    const int a = addItem("Alps", kStart, kRankBlueRibbon, kPicture, kFirst);
    const int b = addItem("Alps", kStart + kDay, kRankBlueRibbon, kPicture, kOthers);
    const int c = addItem("Alps", kStart + 2 * kDay, kRankBlueRibbon, kPicture, kOthers);
    const int show = addShowItem(writePackage("Known.qvr", 0, {a, b, c}), kRankOneStar);
    open(0).show();
    CBucketDisplay& area = *screen->workArea();
    // What the window shows midway between the two markers, and where that is.
    const auto framed = [&](Point& at) {
        const int y = (area.itemArea.top + area.itemArea.bottom) / 2;
        std::vector<int> markers;
        for (int x = area.itemArea.left; x < area.itemArea.right; ++x) {
            const bool marker = screen->pixel(x, y) == 0xB7AFAC;
            if (marker && (markers.empty() || markers.back() != x - 1))
                markers.push_back(x);
            else if (marker)
                markers.back() = x;
        }
        EXPECT_EQ(markers.size(), 2u);
        at = {markers.empty() ? 0 : (markers.front() + markers.back()) / 2, y};
        return screen->pixel(at.x, at.y);
    };
    // The cursor of a work area stepped on while empty stands before it.
    for (const int bar : {CSShowDlg::kBarCursorNext, CSShowDlg::kBarCursorPrevious}) {
        SCOPED_TRACE(bar);
        clickBar(CSShowDlg::kBarNewShow);
        clickBar(bar);
        offer({show});
        pickIcon(0);
        ASSERT_EQ(workList().GetCount(), 3);
        EXPECT_EQ(area.insertionCursor, 0);
        Point at;
        EXPECT_EQ(framed(at), kFirst) << "the markers frame item 0";
        EXPECT_TRUE(screen->CurrentItemZone().contains(at)) << "the right-click menu opens over it";
        // Space goes on to item 1.
        showtests::pressKey(*screen, Qt::Key_Space);
        EXPECT_EQ(area.insertionCursor, 1);
        EXPECT_EQ(framed(at), kOthers);
    }
}

// What the window paints of a rectangle, at every paint.
class PaintWatch final : public QObject {
public:
    PaintWatch(CSShowDlg& screen, const QRect& area) : m_screen(screen), m_area(area) { screen.installEventFilter(this); }
    ~PaintWatch() override { m_screen.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            frames.push_back(m_screen.surface().copy(m_area));
        return false;
    }
    std::vector<QImage> frames;

private:
    CSShowDlg& m_screen;
    QRect m_area;
};

// --- Hand-offs ---

TEST_F(UseActionsTest, PreviewLoopsOnlyWhenAsked)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    std::vector<bool> loops;
    shell::screenOpeners().player = [&](const shell::PlayRequest& request) {
        loops.push_back(request.loop);
        return shell::PlayResult{1, false};
    };
    open(1);
    clickBar(CSShowDlg::kBarPreview);
    tree->WriteRegDword(constants::kRegLoopInPreview, 1);
    clickBar(CSShowDlg::kBarPreview);
    tree->WriteRegDword(constants::kRegLoopInPreview, 0);
    clickBar(CSShowDlg::kBarPreview);
    EXPECT_EQ(loops, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(testsupport::sounds().played.back().first, tree->systemFolder + "/08.wav");
}

TEST_F(UseActionsTest, TheGalleryGetsTheShowInAFolderOfItsOwnWhichGoesAfterwards)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    addItem("Alps", kStart + kDay, kRankBlueRibbon);
    auto launcher = std::make_unique<LookingLauncher>();
    LookingLauncher& looked = *launcher;
    platform::Services::setProcessLaunch(std::move(launcher));
    open(1);
    clickBar(CSShowDlg::kBarGallery);
    ASSERT_EQ(looked.launches.size(), 1u);
    ASSERT_EQ(looked.launches[0].size(), 2u);
    EXPECT_EQ(looked.launches[0][0], "gallery");
    const std::string show = looked.launches[0][1];
    EXPECT_EQ(fs::path(show).filename(), "forgallery.qvr");
    EXPECT_EQ(fs::path(show).parent_path().parent_path().string(), platform::WorkFolders::base());
    EXPECT_TRUE(looked.existed);
    EXPECT_EQ(looked.itemsInShow, 2);
    EXPECT_FALSE(fs::exists(fs::path(show).parent_path())) << "the show's folder is gone";
    EXPECT_TRUE(fs::is_directory(platform::WorkFolders::base())) << "and nothing else";
    EXPECT_TRUE(testsupport::filePicker().requests.empty());

    // An empty work area: the file dialog; cancelled, nothing starts.
    clickBar(CSShowDlg::kBarNewShow);
    clickBar(CSShowDlg::kBarGallery);
    ASSERT_EQ(testsupport::filePicker().requests.size(), 1u);
    EXPECT_EQ(testsupport::filePicker().requests[0].filter,
              "Select Slideshow to Load... (*.qvr)|*.qvr|All Files (*.*)|*.*||");
    EXPECT_EQ(testsupport::filePicker().requests[0].startFolder, tree->assetRoot + "/_Slideshow");
    EXPECT_EQ(looked.launches.size(), 1u);
    // Chosen: the gallery gets that file.
    testsupport::filePicker().results.push_back({true, {"/shows/Chosen.qvr"}, "/shows"});
    clickBar(CSShowDlg::kBarGallery);
    ASSERT_EQ(looked.launches.size(), 2u);
    EXPECT_EQ(looked.launches[1], (std::vector<std::string>{"gallery", "/shows/Chosen.qvr"}));
}

TEST_F(UseActionsTest, AnEmptyCollectionStartsNoGallery)
{
    open(0);
    clickBar(CSShowDlg::kBarGallery);
    EXPECT_TRUE(testsupport::launcher().launches.empty());
    EXPECT_TRUE(testsupport::filePicker().requests.empty());
}

TEST_F(UseActionsTest, TheMosaicRefusesVideosAndKeepsThePointerBalanced)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    const int video = addItem("Alps", kStart + kDay, kRankBlueRibbon, kVideo);
    open(0);
    screen->workArea()->Add(*g_mainDB->GetAt(video));
    screen->workArea()->insertionCursor = 0;
    clickBar(CSShowDlg::kBarMosaic);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "Mosaics cannot be made from video clips.");

    // A picture: the mosaic runs over it; the pointer is shown as often as it was hidden.
    screen->workArea()->Add(*g_mainDB->GetAt(0));
    screen->workArea()->insertionCursor = 1;
    const int cursorBefore = platform::cursorCounter();
    std::set<QWidget*> mosaics;
    showtests::ModalDriver driver([&](QWidget* modal) {
        if (auto* mosaic = dynamic_cast<CEffectDlg*>(modal); mosaic && mosaics.insert(mosaic).second)
            mosaic->reject();
    });
    clickBar(CSShowDlg::kBarMosaic);
    EXPECT_EQ(mosaics.size(), 1u);
    EXPECT_EQ(platform::cursorCounter(), cursorBefore);
}

// The work area's cells stand where its insertion cursor puts them (the cursor's between the
// markers) and reach the strip's right edge: no part of the strip is left empty while items
// follow, and no cell shows as a sliver of a few pixels at an edge.
TEST_F(UseActionsTest, TheWorkAreaShowsWholeCellsToItsRightEdge)
{
    constexpr uint32_t kColours[] = {0x803020, 0x208030, 0x203080, 0x808020, 0x208080,
                                     0x802080, 0xA06040, 0x40A060, 0x6040A0, 0x60A0A0};
    for (int i = 0; i < 10; ++i)
        addItem("Alps", kStart + i * kDay, kRankBlueRibbon, kPicture, kColours[i]);
    open(0).show();
    CBucketDisplay& area = *screen->workArea();
    for (int i = 0; i < 10; ++i)
        area.Add(*g_mainDB->GetAt(i));
    area.RenderMissing();
    area.insertionCursor = 4;
    area.Layout();
    area.Draw();
    const int width = area.ItemAreaWidth();
    ASSERT_EQ(width, 932) << "the layout's work area";
    // Window pixels of the strip's middle row, x from the item area's left edge.
    const auto at = [&](int x) { return screen->pixel(area.itemArea.left + x, area.itemArea.top + 60); };
    // The cursor's cell stands where the strip shows buffer column 532, between the markers.
    const int cursor = CBucketDisplay::kCentredCellX - area.StripSourceX();
    constexpr int kPitch = CBucketDisplay::kCellPitch;
    EXPECT_EQ(at(cursor + 60), kColours[4]) << "the cursor's cell";
    EXPECT_NE(at(cursor - 4), kColours[4]) << "the marker before it";
    for (int k = -3; k <= 3; ++k)
        EXPECT_EQ(at(cursor + k * kPitch + 60), kColours[4 + k]) << "cell " << 4 + k;
    EXPECT_LE(cursor + 3 * kPitch + CBucketDisplay::kCellSide, width) << "the last whole cell is inside";
    EXPECT_GT(cursor + 3 * kPitch + 60, width - kPitch) << "in the last H + 12 columns, which once stayed empty";
    // The next cell would reach past the edge with a few pixels only: none of it shows.
    for (int x = cursor + 4 * kPitch; x < width; ++x)
        EXPECT_NE(at(x), kColours[8]) << "no sliver of the cell at " << x;
    for (int x = 0; x < cursor - 3 * kPitch; ++x)
        EXPECT_NE(at(x), kColours[0]) << "nor of the one before the first at " << x;
}

TEST_F(UseActionsTest, TheTileGameOpensForAPictureAndSaysWhyItDoesNot)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    const int video = addItem("Alps", kStart + kDay, kRankBlueRibbon, kVideo);
    open(0).show();
    std::set<QWidget*> games;
    showtests::ModalDriver driver([&](QWidget* modal) {
        if (auto* game = dynamic_cast<CTileGameDlg*>(modal); game && games.insert(game).second)
            game->close();
    });
    // No current slide: an empty work area, then a video under the cursor. Each time the user
    // is told, from the bar and from its key alike.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "T" : "the bar");
        const auto start = [&] {
            if (byKey)
                QTest::keyClick(screen.get(), Qt::Key_T);
            else
                clickBar(CSShowDlg::kBarTileGame);
        };
        screen->workArea()->ClearBucket();
        testsupport::messageBoxes().texts.clear();
        start();
        screen->workArea()->Add(*g_mainDB->GetAt(video));
        screen->workArea()->insertionCursor = 0;
        start();
        EXPECT_TRUE(games.empty());
        EXPECT_EQ(testsupport::messageBoxes().texts,
                  std::vector<std::string>(2, CSShowDlg::kNoTileGamePicture));
    }
    screen->workArea()->Add(*g_mainDB->GetAt(0));
    screen->workArea()->insertionCursor = 1;
    testsupport::messageBoxes().texts.clear();
    clickBar(CSShowDlg::kBarTileGame);
    EXPECT_EQ(games.size(), 1u);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

TEST_F(UseActionsTest, AWallpaperTheDesktopRefusesIsToldWithWhereThePictureIs)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    open(0);
    screen->workArea()->Add(*g_mainDB->GetAt(0));
    screen->workArea()->insertionCursor = 0;
    const std::string wallpaper = g_dirTree->assetRoot + "/_Export/wallpaper.bmp";
    struct Case {
        const char* name;
        bool pictureThere;
        bool desktopTakesIt;
        size_t desktopAsked;  // times in all
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"taken", true, true, 1, {}},
        {"refused", true, false, 2,
         {shell::kNotTold + wallpaper + "."}},
        // The earlier wallpaper file is still there, but it is not this picture.
        {"the picture cannot be read", false, true, 2, {"The picture could not be saved for the wallpaper."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.pictureThere)
            ASSERT_TRUE(platform::removeFile(screen->workArea()->GetAt(0)->path));
        testsupport::shell().answer = c.desktopTakesIt;
        testsupport::messageBoxes().texts.clear();
        screen->OnMenuCommand(CSShowDlg::kCommandSetWallpaper);
        ASSERT_EQ(testsupport::shell().wallpapers.size(), c.desktopAsked);
        EXPECT_EQ(testsupport::shell().wallpapers.back(), wallpaper);
        EXPECT_EQ(testsupport::messageBoxes().texts, c.told);
    }
}

TEST_F(UseActionsTest, SaveAndPrintReachTheirDialogsThroughTheTable)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    open(1);
    // Without the dialogs in the table the bars do nothing.
    clickBar(CSShowDlg::kBarSaveAndShare);
    clickBar(CSShowDlg::kBarPrint);
    std::vector<std::string> opened;
    shell::screenOpeners().saveAndShare = [&](CBucketDisplay* area, QWidget* owner) {
        EXPECT_EQ(area, screen->workArea());
        EXPECT_EQ(owner, screen.get());
        opened.push_back("save");
        return 1;
    };
    shell::screenOpeners().printDialog = [&](const shell::PrintRequest& request) {
        EXPECT_EQ(request.source, screen->workArea());
        opened.push_back("print");
        return 2;
    };
    clickBar(CSShowDlg::kBarSaveAndShare);
    clickBar(CSShowDlg::kBarPrint);
    EXPECT_EQ(opened, (std::vector<std::string>{"save", "print"}));
}

// Filter bars switched off, and the filters a picker made anew must then hold.
struct FilterCase {
    const char* name;
    std::vector<int> barsOff;
    uint32_t mask;
    bool pictures, slideShows, videos;
};
const FilterCase kFilterCases[] = {
    {"one star off", {CSShowDlg::kBarOneStar}, CGizmoControl::kAllRanks & ~CGizmoControl::kRankOneStar, true, true, true},
    {"unrated and best off",
     {CSShowDlg::kBarUnranked, CSShowDlg::kBarBlueRibbon},
     CGizmoControl::kAllRanks & ~(CGizmoControl::kRankUnranked | CGizmoControl::kRankBlueRibbon),
     true,
     true,
     true},
    {"two and three stars off",
     {CSShowDlg::kBarTwoStars, CSShowDlg::kBarThreeStars},
     CGizmoControl::kAllRanks & ~(CGizmoControl::kRankTwoStars | CGizmoControl::kRankThreeStars),
     true,
     true,
     true},
    {"pictures off", {CSShowDlg::kBarPictures}, CGizmoControl::kAllRanks, false, true, true},
    {"videos off", {CSShowDlg::kBarVideos}, CGizmoControl::kAllRanks, true, true, false},
    {"shows off", {CSShowDlg::kBarSlideShows}, CGizmoControl::kAllRanks, true, false, true},
};

class UseFiltersTest : public UseActionsTest {
protected:
    // A topic with an item of every rank and kind; the work area holds one of them, so the
    // topic is selected.
    void fill()
    {
        for (int rank = kRankUnranked; rank <= kRankBlueRibbon; ++rank)
            addItem("Alps", kStart + rank * kDay, rank);
        addItem("Alps", kStart + 10 * kDay, kRankBlueRibbon, kVideo);
        addItem("Alps", kStart + 11 * kDay, kRankBlueRibbon, kShow);
        addItem("Alps", kStart + 12 * kDay, kRankOneStar, kVideo);
    }

    void expectFilters(const FilterCase& c)
    {
        const CGizmoControl& picker = *screen->picker();
        EXPECT_EQ(picker.RankMask(), c.mask);
        EXPECT_EQ(picker.Pictures(), c.pictures);
        EXPECT_EQ(picker.SlideShows(), c.slideShows);
        EXPECT_EQ(picker.Videos(), c.videos);
        EXPECT_EQ(picker.IconStrip(), screen->iconStrip());
    }

    // Every item the strip offers passes the filters, and every item of the topic that passes
    // them is offered.
    void expectOffered(const FilterCase& c)
    {
        int passing = 0;
        for (int i = 0; i < g_mainDB->GetCount(); ++i) {
            const CAssetBase& item = *g_mainDB->GetAt(i);
            const int type = item.GetType();
            const bool kind = type == CAssetBase::kTypeImage ? c.pictures
                              : type == CAssetBase::kTypeVideo ? c.videos
                                                               : c.slideShows;
            const bool passes = item.topic == "Alps" && kind && (c.mask & (1u << item.rank));
            passing += passes ? 1 : 0;
            EXPECT_EQ(stripList().FindByGuid(item.guid) >= 0, passes) << i;
        }
        EXPECT_EQ(stripList().GetCount(), passing);
    }

    void switchOff(const FilterCase& c)
    {
        for (const int bar : c.barsOff)
            clickBar(bar);
    }

    // Runs the settings dialog, leaving it with the button.
    void runSettings(const char* button)
    {
        int runs = 0;
        showtests::ModalDriver driver([&](QWidget* modal) {
            if (auto* settings = dynamic_cast<CSShowSettingsDlg*>(modal); settings && settings->isVisible()) {
                ++runs;
                settings->findChild<QPushButton*>(button)->click();
            }
        });
        clickBar(CSShowDlg::kBarSettings);
        EXPECT_EQ(runs, 1);
    }

    // Picks a package of pictures the collection does not know, answering OK.
    // With newIconsAside, a strip made anew while painting scatters its icons away from the
    // pointer, which then hovers over none of them.
    void addPackage(int pictures = 2, bool newIconsAside = false)
    {
        const std::string path = writePackage("Beach Trip.qvr", pictures);
        const int showIndex = addShowItem(path, kRankTwoStars);
        // A scattered strip puts each icon where two draws of the random source say (its
        // place is then mirrored in height): these keep it in the middle of the box.
        testsupport::random().values.clear();
        for (int i = 0; i < 50; ++i)
            testsupport::random().values.insert(testsupport::random().values.end(), {320, 200});
        offer({showIndex});
        if (newIconsAside)
            testsupport::random().values.assign(100, 0);
        showtests::ModalDriver driver([&](QWidget* modal) {
            if (auto* question = dynamic_cast<CDlgAddSShowToDB*>(modal))
                question->findChild<QPushButton*>("1")->click();
        });
        pickIcon(0);
    }

    void expectPainting(bool painting)
    {
        EXPECT_EQ(screen->picker()->PaintMode(), painting);
        EXPECT_EQ(screen->Bar(CSShowDlg::kBarPaint)->toggleState, painting) << "bar 39 shows the mode";
        EXPECT_EQ(screen->iconStrip()->gridLayout, !painting) << "the strip is scattered only while painting";
        EXPECT_EQ(screen->picker()->Ripple().running(), painting);
    }
};

TEST_F(UseFiltersTest, AfterTheSettingsThePickerHasTheFiltersTheBarsShow)
{
    // Every case left with OK; Cancel makes the picker anew the same way.
    std::vector<std::pair<const FilterCase*, const char*>> runs;
    for (const FilterCase& c : kFilterCases)
        runs.emplace_back(&c, "1");
    runs.emplace_back(&kFilterCases[4], "2");
    for (const auto& [filters, button] : runs) {
        const FilterCase& c = *filters;
        {
            SCOPED_TRACE(std::string(c.name) + (button[0] == '1' ? ", OK" : ", Cancel"));
            TearDown();
            SetUp();
            fill();
            open(1).show();
            switchOff(c);
            // A topic filed while the dialog is up: only a picker built afresh knows it (the
            // old one's address may come back for the new one, so the pointer proves nothing).
            showtests::ModalDriver filing([&](QWidget* modal) {
                if (dynamic_cast<CSShowSettingsDlg*>(modal) && g_mainDB->GetCount() == 8)
                    addItem("Beach", kStart + 20 * kDay, kRankBlueRibbon);
            });
            runSettings(button);
            EXPECT_EQ(screen->picker()->Topics().size(), 2u);
            expectFilters(c);
            expectOffered(c);
            for (const int bar : c.barsOff)
                EXPECT_FALSE(screen->Bar(bar)->toggleState) << bar;
            expectPainting(false);
        }
    }
}

TEST_F(UseFiltersTest, PaintModeOutlivesTheSettingsAndGivesBackTheFiltersAtItsEnd)
{
    const FilterCase& c = kFilterCases[2];  // two and three stars off
    for (const char* button : {"1", "2"}) {
        SCOPED_TRACE(button[0] == '1' ? "OK" : "Cancel");
        TearDown();
        SetUp();
        fill();
        open(1).show();
        switchOff(c);
        clickBar(CSShowDlg::kBarVideos);
        FilterCase saved = c;
        saved.videos = false;
        clickBar(CSShowDlg::kBarPaint);
        ASSERT_TRUE(screen->picker()->PaintMode());

        runSettings(button);
        expectPainting(true);
        for (const int bar : {0, 1, 2, 13, 44, 23, 55, 60})
            EXPECT_TRUE(screen->Bar(bar)->toggleState) << bar << " stays on while painting";
        expectFilters(saved);

        // Painting ends as it would have without the dialog: the user's filters come back.
        clickBar(CSShowDlg::kBarPaint);
        expectPainting(false);
        expectFilters(saved);
        expectOffered(saved);
        for (const int bar : {CSShowDlg::kBarTwoStars, CSShowDlg::kBarThreeStars, CSShowDlg::kBarVideos})
            EXPECT_FALSE(screen->Bar(bar)->toggleState) << bar;
        EXPECT_TRUE(screen->Bar(CSShowDlg::kBarOneStar)->toggleState);
    }
}

TEST_F(UseFiltersTest, AShowJoiningTheCollectionKeepsTheFiltersAndTheMode)
{
    for (const bool painting : {false, true}) {
        SCOPED_TRACE(painting ? "painting" : "chart");
        TearDown();
        SetUp();
        fill();
        open(1).show();
        const FilterCase& c = kFilterCases[0];  // one star off
        switchOff(c);
        if (painting)
            clickBar(CSShowDlg::kBarPaint);
        addPackage();
        ASSERT_GE(g_mainDB->FindByGuid(AssetGuid::fromWords(9000, 0x5151, 0x7272, 0x9393)), 0) << "the show joined";
        expectPainting(painting);
        expectFilters(c);
        if (painting) {
            EXPECT_GT(stripList().GetCount(), 0) << "picks for the new strip";
            clickBar(CSShowDlg::kBarPaint);
            expectPainting(false);
            expectFilters(c);
            EXPECT_FALSE(screen->Bar(CSShowDlg::kBarOneStar)->toggleState);
        }
        for (int p = 0; p < stripList().GetCount(); ++p)
            EXPECT_NE(stripList().GetAt(p)->rank, kRankOneStar) << "the one-star filter holds";
    }
}

// The topics the user chose on the chart are the picker's state as much as its filters: the
// settings dialog and a show joining the collection make the picker anew, painting or not.
TEST_F(UseFiltersTest, TheChosenTopicsOutliveTheSettingsAndAShowJoining)
{
    // The topics of the items the icon strip offers.
    const auto offeredTopics = [&] {
        std::set<std::string> topics;
        for (int p = 0; p < stripList().GetCount(); ++p)
            topics.insert(stripList().GetAt(p)->topic);
        return topics;
    };
    const auto chosenTopics = [&] {
        std::set<std::string> topics;
        for (const CGizmoControl::TopicRec& topic : screen->picker()->Topics())
            if (topic.selected)
                topics.insert(topic.name);
        return topics;
    };
    const std::set<std::string> sea{"Sea"};
    for (const bool joining : {false, true}) {
        for (const bool painting : {false, true}) {
            SCOPED_TRACE(std::string(joining ? "a show joins" : "the settings") + (painting ? ", painting" : ""));
            TearDown();
            SetUp();
            for (int i = 0; i < 3; ++i) {
                addItem("Alps", kStart + i * kDay);
                addItem("Sea", kStart + (10 + i) * kDay);
                addItem("Garden", kStart + (20 + i) * kDay);
            }
            // Random picks across the whole collection.
            testsupport::random().values = {0, 1, 2, 3, 4, 5, 6, 7, 8};
            open(0).show();
            // The user clicks the "Sea" label of the chart.
            const CGizmoControl& chart = *screen->picker();
            const auto label = std::find_if(chart.Topics().begin(), chart.Topics().end(),
                                            [](const CGizmoControl::TopicRec& t) { return t.name == "Sea"; });
            ASSERT_NE(label, chart.Topics().end());
            ASSERT_FALSE(label->labelRect.isEmpty()) << "the label is drawn";
            QTest::mouseClick(screen.get(), Qt::LeftButton, Qt::NoModifier,
                              centre(label->labelRect) + QPoint(chart.GetRect().left, chart.GetRect().top));
            ASSERT_EQ(offeredTopics(), sea);
            ASSERT_EQ(stripList().GetCount(), 3);
            if (painting) {
                clickBar(CSShowDlg::kBarPaint);
                ASSERT_TRUE(screen->picker()->PaintMode());
                ASSERT_GT(offeredTopics().size(), 1u) << "painting offers picks from every topic";
            }

            if (joining)
                addPackage();
            else
                runSettings("1");
            EXPECT_EQ(chosenTopics(), sea);
            if (painting) {
                expectPainting(true);
                clickBar(CSShowDlg::kBarPaint);
            }
            expectPainting(false);
            EXPECT_EQ(chosenTopics(), sea);
            EXPECT_EQ(offeredTopics(), sea);
            EXPECT_EQ(stripList().GetCount(), 3);
        }
    }
}

// The progress of a show's loading stands over the icon strip while it loads: the screen paints
// every count up to the last item's, and nothing of it stays once the show is in.
TEST_F(UseFiltersTest, AJoiningShowsLoadingCountsToItsLastItemAndLeavesNothingBehind)
{
    constexpr int kItems = 4;
    for (const bool painting : {false, true}) {
        SCOPED_TRACE(painting ? "painting" : "chart");
        TearDown();
        SetUp();
        fill();
        open(0).show();
        QCoreApplication::processEvents();  // the screen's first drawing, queued by its showing
        if (painting)
            clickBar(CSShowDlg::kBarPaint);

        // The progress texts as the screen writes them: a text's cells show it whatever lies
        // under them.
        const QImage& surface = screen->surface();
        const QPoint at(580, 400);
        std::vector<QImage> expected;
        std::vector<QRect> lines;
        for (int i = 0; i <= kItems; ++i) {
            QImage text(surface.size(), surface.format());
            text.fill(Qt::black);
            platform::DeviceContext dc(text);
            CAssetBucketDB::DrawLoadingProgress(dc, i, kItems);
            const Point extent = dc.textExtent(QString("Loading Content: %1 of %2").arg(i).arg(kItems));
            lines.emplace_back(at, QSize(extent.x, extent.y));
            dc.flush();
            expected.push_back(text.copy(lines.back()));
        }
        // Both lines and the edges of their glyphs.
        const QRect covered = QRect(at, QSize(lines.back().width(), 40)).adjusted(-2, -2, 40, 4);

        PaintWatch watch(*screen, covered);
        addPackage(kItems, true);
        ASSERT_EQ(workList().GetCount(), kItems);
        std::vector<int> shown;
        for (const QImage& frame : watch.frames) {
            for (int i = 0; i <= kItems; ++i) {
                const QRect line = lines[size_t(i)].translated(-covered.topLeft());
                if (frame.copy(line) == expected[size_t(i)] && (shown.empty() || shown.back() != i))
                    shown.push_back(i);
            }
        }
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4})) << "\"Loading Content: 0 of 4\" to \"4 of 4\", as painted";

        // Nothing of it stays: no pixel of its ground is left under the strip's icons.
        int progressGround = 0;
        for (int y = covered.top(); y <= covered.bottom(); ++y)
            for (int x = covered.left(); x <= covered.right(); ++x)
                progressGround += screen->pixel(x, y) == kProgressGround ? 1 : 0;
        EXPECT_EQ(progressGround, 0);
    }
}

// --- The editors ---

TEST_F(UseActionsTest, AnEditedPictureReplacesTheOldOneInTheShowAndTheCollection)
{
    addItem("Alps", kStart, kRankBlueRibbon);
    const int second = addItem("Alps", kStart + kDay, kRankBlueRibbon);
    bool copyOnly = false;
    int editorRuns = 0;
    shell::screenOpeners().imageEditor = [&](const shell::EditRequest& request) {
        ++editorRuns;
        EXPECT_TRUE(request.copyOnlyRequest);
        request.item->topic = "Mountains";
        request.item->caption = "edited";
        return shell::EditResult{1, copyOnly};
    };
    open(1);
    offer({second});
    screen->workArea()->insertionCursor = 0;
    const AssetGuid guid = workList().GetAt(0)->guid;

    clickBar(CSShowDlg::kBarEdit);
    ASSERT_EQ(editorRuns, 1);
    ASSERT_EQ(workList().GetCount(), 2);
    EXPECT_EQ(workList().GetAt(0)->guid, guid);
    EXPECT_EQ(workList().GetAt(0)->caption, "edited");
    EXPECT_TRUE(workList().GetAt(0)->displayImage.hasPixels());
    const int stored = g_mainDB->FindByGuid(guid);
    ASSERT_GE(stored, 0);
    EXPECT_EQ(g_mainDB->GetAt(stored)->caption, "edited");
    EXPECT_EQ(stripList().GetAt(0)->caption, "edited") << "the icon strip shows the stored item";
    EXPECT_EQ(screen->currentTopic(), "Mountains");

    // "Apply to Work Area copy only": a new item of the show, the collection's stays.
    copyOnly = true;
    shell::screenOpeners().imageEditor = [&](const shell::EditRequest& request) {
        request.item->caption = "only here";
        return shell::EditResult{1, true};
    };
    clickBar(CSShowDlg::kBarEdit);
    EXPECT_NE(workList().GetAt(0)->guid, guid);
    EXPECT_EQ(workList().GetAt(0)->caption, "only here");
    EXPECT_EQ(g_mainDB->GetAt(g_mainDB->FindByGuid(guid))->caption, "edited");

    // The show's own copy is not the collection's to edit: no box offered, nothing stored.
    const int records = g_mainDB->GetCount();
    shell::screenOpeners().imageEditor = [&](const shell::EditRequest& request) {
        EXPECT_FALSE(request.copyOnlyRequest);
        request.item->caption = "show only, again";
        return shell::EditResult{1, false};
    };
    clickBar(CSShowDlg::kBarEdit);
    EXPECT_EQ(workList().GetAt(0)->caption, "show only, again");
    EXPECT_EQ(g_mainDB->GetCount(), records);

    // Cancel changes nothing.
    shell::screenOpeners().imageEditor = [&](const shell::EditRequest& request) {
        request.item->caption = "cancelled";
        return shell::EditResult{2, false};
    };
    clickBar(CSShowDlg::kBarEdit);
    EXPECT_EQ(workList().GetAt(0)->caption, "show only, again");
}

TEST_F(UseActionsTest, AnEditedVideoIsStoredWithTheShow)
{
    const int video = addItem("Alps", kStart, kRankBlueRibbon, kVideo);
    int runs = 0;
    shell::screenOpeners().videoEditor = [&](const shell::EditRequest& request) {
        ++runs;
        request.item->rank = kRankTwoStars;
        return shell::EditResult{1, false};
    };
    open(0);
    screen->workArea()->Add(*g_mainDB->GetAt(video));
    screen->workArea()->insertionCursor = 0;
    clickBar(CSShowDlg::kBarEdit);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(g_mainDB->GetAt(g_mainDB->FindByGuid(workList().GetAt(0)->guid))->rank, kRankTwoStars);
}

}  // namespace

