/*
 * Drives the ranking screen CRankDlg end to end on files written into the collection's "_New"
 * folder. Each test writes pictures, films or sounds there, opens the screen and waits until
 * loading has ended. It then sends keys, mouse clicks and DoAction calls and checks the three
 * boxes (waiting source, the show box, the judged destination), the panels, pixels on the drawn
 * surface, and, after OnDestroy, what stands on disk and in the stored main database. The fixture
 * empties the waiting folder and resets the screen openers before each test; afterwards it
 * destroys the screen, stops all animations and resets the openers again. Test fakes record
 * message boxes, sounds, file pickers and shell calls, and answers queued on them reply to the
 * questions the screen asks.
 */
#include <gtest/gtest.h>

#include <optional>

#include <csignal>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QPushButton>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "Fakes.h"
#include "choose/CRankDlg.h"
#include "choose/ChooseOpener.h"
#include "choose/EditorOpeners.h"
#include "choose/TopicText.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/MainDbFile.h"
#include "collection/ShowFile.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "platform/TerminationSignals.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/COptionsDlg.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CTavinApp.h"
#include "shell/CUIAnim.h"
#include "shell/CUIBar.h"
#include "shell/Look.h"
#include "shell/ScreenOpeners.h"
#include "tests/collection/CameraFixtures.h"
#include "tests/collection/DbFixtures.h"
#include "tests/media/MediaFixtures.h"

namespace fs = std::filesystem;

namespace {

// The two halves writeJpeg paints; pixel checks compare against these with near() rather than for
// equality.
constexpr uint32_t kTopRed = 0xE01010;
constexpr uint32_t kBottomBlue = 0x1010E0;

// JPEG and resampling move colours a little.
bool near(uint32_t a, uint32_t b)
{
    // Only the three low bytes are compared, one channel at a time, and any difference over 40
    // fails. For 0xE01010 against 0xC82A10 the top compared byte differs by 24, the middle by 26
    // and the low by 0, so they count as near.
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40)
            return false;
    }
    return true;
}

class RankDlgTest : public dbtests::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // directory_iterator throws filesystem_error if this folder is missing, so the clearing
        // loop below needs it to exist by now.
        waiting = root + "/_New";
        // The first run's sample pictures are not this test's.
        for (const auto& entry : fs::directory_iterator(waiting))
            fs::remove_all(entry.path());
        // Tests that install editor openers must not leave them for the next test, so the
        // default-constructed set is restored here and again in TearDown.
        shell::screenOpeners() = shell::ScreenOpeners{};
    }

    void TearDown() override
    {
        // The screen is destroyed first, while the animation list and the database fixture still
        // stand.
        screen.reset();
        CUIAnimList::StopAll();
        shell::screenOpeners() = shell::ScreenOpeners{};
        DbTest::TearDown();
    }

    // A JPEG of width x height, red above and blue below, dated `age` seconds before the others'.
    std::string writeJpeg(const std::string& folder, const std::string& name, int age, int width = 64, int height = 48)
    {
        Img32 img;
        EXPECT_TRUE(img.Create(width, height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                img.setPixel(x, y, y < height / 2 ? kTopRed : kBottomBlue);
        }
        fs::create_directories(folder);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(img.SaveAs(path, Img32::kFormatJpeg)) << path;
        img.Free();
        // utimbuf is {access time, modification time}. Ages below a common base fix the load
        // order, oldest first: age 300 gives 999999700, older than age 100's 999999900.
        const utimbuf times{1000000000 - age, 1000000000 - age};
        ::utime(path.c_str(), &times);
        return path;
    }

    // "_New" with a.jpg, b.jpg, c.jpg (oldest first) and "thumbs.db".
    void waitingABC()
    {
        // a.jpg is the oldest, so it is shown first and b, c wait in that order.
        writeJpeg(waiting, "a.jpg", 300);
        writeJpeg(waiting, "b.jpg", 200);
        writeJpeg(waiting, "c.jpg", 100);
        // A file of no item kind sits among the pictures, so tests can check it is neither loaded
        // nor moved.
        testsupport::writeFile(waiting + "/thumbs.db", "thumbnails");
    }

    // The screen, shown, with its waiting files loaded.
    CRankDlg& open()
    {
        // The screen is built fresh on each call, replacing and destroying any previous one held
        // in screen.
        screen = std::make_unique<CRankDlg>();
        screen->show();
        // Showing starts the loading; keys and actions are sent only once contentLoaded is set and
        // loading is clear.
        settleUntil([&] { return screen->contentLoaded && !screen->loading; });
        return *screen;
    }

    // Pumps events in 10 ms slices until done() holds or ms run out (60 s by default), then
    // asserts done() once more so a timeout fails the test. An ASSERT in a helper returns only
    // from the helper, so the calling test keeps running after such a failure.
    template <typename Done>
    static void settleUntil(Done done, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done());
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to the screen widget itself, not to whatever child has focus, so the
        // screen's own key handling sees it.
        QTest::keyClick(screen.get(), k, modifiers);
    }

    void keys(std::initializer_list<Qt::Key> sequence)
    {
        for (Qt::Key k : sequence)
            key(k);
    }

    std::vector<std::string> namesIn(const std::string& folder) const
    {
        // Only files are listed, so subfolders of the waiting folder do not count in the name
        // checks.
        return platform::listDirectory(folder, platform::ListFlags::Files);
    }

    // The path of the item at the front of the show box; the tests call it only while an item is
    // on show.
    const std::string& showPath() const { return screen->showBox()->GetAt(0)->path; }

    // Runs the action on the next modal dialog once it stands (from inside its own run).
    template <typename Action>
    static void onNextModal(Action action)
    {
        // A modal dialog's run blocks its caller, so the action is armed beforehand on a 10 ms
        // timer that fires from inside the dialog's own event loop. The poll skips ticks until a
        // visible QDialog is the active modal widget, then stops, schedules its own deletion and
        // runs the action once; the timer has no parent, so deleteLater is what frees it.
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, action] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            action(*dialog);
        });
        poll->start();
    }

    // The dialog's button with this text.
    static QPushButton* buttonOf(const QDialog& dialog, const char* text)
    {
        // Matches on exact text; ADD_FAILURE records a miss without aborting the test, and the
        // null return lets the caller skip its click.
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->text() == QString::fromLatin1(text))
                return b;
        }
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }

    // A point of a bar's fill: inside its rounded shape, clear of its label.
    static QPoint fillPoint(const CUIBar& bar) { return QPoint(bar.bounds.left + 3, (bar.bounds.top + bar.bounds.bottom) / 2); }

    std::string waiting;
    // Held here so TearDown can destroy the screen; looping tests reset it between cases.
    std::unique_ptr<CRankDlg> screen;
};

TEST_F(RankDlgTest, JudgingWithKeysFilesEachItemUnderItsRankAndLeavesNothingBehind)
{
    waitingABC();
    CRankDlg& dlg = open();
    ASSERT_EQ(dlg.showBox()->GetCount(), 1);
    // The ages given in waitingABC decide this order, not the names.
    EXPECT_EQ(fs::path(showPath()).filename(), "a.jpg") << "the oldest file comes first";
    EXPECT_EQ(dlg.sourceBox()->GetCount(), 2) << "thumbs.db is no item";

    // The keys 3, 4 and Delete rank a, b and c in turn, each followed by Space to pass the item to
    // the judged box; the folders checked below show which rank each key gave.
    keys({Qt::Key_3, Qt::Key_Space, Qt::Key_4, Qt::Key_Space, Qt::Key_Delete, Qt::Key_Space});
    EXPECT_EQ(dlg.destBox()->GetCount(), 3);
    EXPECT_EQ(dlg.showBox()->GetCount(), 0);
    dlg.DoAction(CRankDlg::kActionMainScreen);
    EXPECT_EQ(dlg.nextMode, CTavinApp::kModeMain);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "nothing waits: no question";
    // The disk and database checks follow OnDestroy, after which the files stand in their rank
    // folders.
    dlg.OnDestroy();

    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/ThreeStars/a.jpg"));
    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/BlueRibbon/b.jpg"));
    EXPECT_TRUE(fs::exists(root + "/_Delete/c.jpg"));
    EXPECT_EQ(namesIn(waiting), std::vector<std::string>{"thumbs.db"});
    // Two items are stored: c.jpg went to "_Delete" and is not among them.
    const assetdb::MainDbContents stored = assetdb::loadMainDb(dataFile("maindb.kvd"), root);
    ASSERT_TRUE(stored.loaded);
    EXPECT_EQ(stored.items.size(), 2u);
}

TEST_F(RankDlgTest, AFileAlreadyInTheRankFolderKeepsItsBytesAndTheNewOneGetsAFreeName)
{
    waitingABC();
    const std::string taken = root + "/NO TOPIC/ThreeStars/a.jpg";
    // A file already takes the target name, so the moved a.jpg must not overwrite it.
    testsupport::writeFile(taken, "older picture");
    // The bytes are read before opening, to compare with the renamed file after filing.
    const auto moved = dbtests::fileBytes(waiting + "/a.jpg");
    CRankDlg& dlg = open();
    keys({Qt::Key_3, Qt::Key_Space});
    // Yes answers the leave question, which is asked since b and c still wait.
    testsupport::messageBoxes().answers.push_back(platform::Answer::Yes);
    dlg.DoAction(CRankDlg::kActionMainScreen);
    dlg.OnDestroy();
    EXPECT_EQ(testsupport::readFileText(taken), "older picture");
    // The free name puts _2 before the extension and holds exactly the bytes of the picture that
    // was waiting.
    EXPECT_EQ(dbtests::fileBytes(root + "/NO TOPIC/ThreeStars/a_2.jpg"), moved);
}

TEST_F(RankDlgTest, MakeShowHandsTheJudgedPicturesToUseWithoutShows)
{
    waitingABC();
    CRankDlg& dlg = open();
    keys({Qt::Key_3, Qt::Key_Space, Qt::Key_4, Qt::Key_Space});
    // A slide show item is slipped between the two judged pictures; the hand-off list below must
    // still hold only the two images.
    CAssetSlideShow show(root + "/_Slideshow/old.qvr");
    show.guid = AssetGuid::create();
    dlg.destBox()->InsertAt(show, 1);
    ASSERT_EQ(dlg.destBox()->GetCount(), 3);

    testsupport::messageBoxes().answers.push_back(platform::Answer::Yes);  // c.jpg still waits
    dlg.DoAction(CRankDlg::kActionMakeShow);
    EXPECT_EQ(dlg.nextMode, CTavinApp::kModeUseNew);
    EXPECT_EQ(dlg.makeShowFlag, 1);
    dlg.OnDestroy();

    // The judged pictures reach the next mode through the tree's temporary slide show file, read
    // back here as a slide show list.
    const std::string handOff = tree->GetTempSlideShowPath();
    EXPECT_EQ(showfiles::readVersion(handOff), 11);
    CAssetBucketDB list;
    ASSERT_TRUE(list.ReadSlideShowList(handOff));
    EXPECT_EQ(list.showKind, kShowSlideShow);
    ASSERT_EQ(list.GetCount(), 2);
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetAt(i)->GetType(), CAssetBase::kTypeImage);
    // The list names the filed locations, so its paths exist once OnDestroy has moved the files.
    EXPECT_TRUE(fs::exists(list.GetAt(0)->path)) << "the list names the filed pictures: " << list.GetAt(0)->path;
}

TEST_F(RankDlgTest, LeavingAsksWhileWaitingItemsOrAJudgementInTheShowBoxWouldStayBehind)
{
    struct Case {
        const char* name;
        std::vector<Qt::Key> before;
        bool asked;
    };
    // Two Spaces pass a and b on, leaving c shown with nothing waiting; a third passes c too. In
    // the middle case 2 ranks c without passing it on, and that alone still makes leaving ask.
    const Case cases[] = {
        {"items still waiting", {}, true},
        {"the last item judged but not moved on", {Qt::Key_Space, Qt::Key_Space, Qt::Key_2}, true},
        {"everything moved on", {Qt::Key_Space, Qt::Key_Space, Qt::Key_Space}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waitingABC();
        testsupport::messageBoxes().texts.clear();
        CRankDlg& dlg = open();
        for (Qt::Key k : c.before)
            key(k);
        // No is queued in every case; where no question comes it stays unused and is cleared
        // below.
        testsupport::messageBoxes().answers.push_back(platform::Answer::No);
        dlg.DoAction(CRankDlg::kActionMainScreen);
        if (c.asked) {
            ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
            EXPECT_EQ(testsupport::messageBoxes().texts[0], CRankDlg::kLeaveQuestion);
            EXPECT_EQ(dlg.nextMode, CTavinApp::kModeQuit) << "No stays on the screen";
        } else {
            EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
            EXPECT_EQ(dlg.nextMode, CTavinApp::kModeMain);
        }
        testsupport::messageBoxes().answers.clear();
        dlg.destBox()->ClearBucket();  // nothing is filed between the cases
        // Each case opens a new screen on the three files written again by waitingABC.
        screen.reset();
    }
}

// The question says what answering Yes does: closing the window (Alt+F4, the window manager's
// close button) and the quit bars end the program, the main-screen bar leaves for the main
// screen.
TEST_F(RankDlgTest, TheLeaveQuestionSaysWhetherTheProgramEnds)
{
    // The window case closes the screen directly; the other cases click a bar by its action
    // number.
    struct Case {
        const char* name;
        int action;  // -1: the window is closed
        const char* question;
    };
    const Case cases[] = {
        {"the window closed", -1, CRankDlg::kQuitQuestion},
        {"the quit bar", CRankDlg::kActionQuit, CRankDlg::kQuitQuestion},
        {"the other quit bar", CRankDlg::kActionQuitToo, CRankDlg::kQuitQuestion},
        {"the main-screen bar", CRankDlg::kActionMainScreen, CRankDlg::kLeaveQuestion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waitingABC();
        testsupport::messageBoxes().texts.clear();
        // A single No answers the one question each case expects, so the screen must still be
        // visible afterwards.
        testsupport::messageBoxes().answers = {platform::Answer::No};
        CRankDlg& dlg = open();
        if (c.action < 0) {
            // close() delivers a close event, the same route the window manager's close button
            // takes.
            dlg.close();
        } else {
            // The click lands on the bar's centre in the screen's own coordinates: for bounds from
            // (0, 0) to (40, 40) that is (20, 20).
            const platform::Rect r = dlg.bar(c.action)->bounds;
            QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier,
                              QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        }
        ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
        EXPECT_EQ(testsupport::messageBoxes().texts[0], c.question);
        EXPECT_TRUE(dlg.isVisible()) << "No stays on the screen";
        testsupport::messageBoxes().answers.clear();
        screen.reset();
    }
}

// A program ending on a signal (a logout) closes the screen without its question, since nobody
// may be there to answer, and keeps every rank given: the judged items are filed and stored as on
// quitting, the one on show that was ranked but not passed on yet too. The screen runs as the
// program runs it, and the signal closes it.
TEST_F(RankDlgTest, ASignalLeavesWithoutTheQuestionAndKeepsEveryRankGiven)
{
    waitingABC();
    // The app receives the signal through EndFromSignal below and keeps which signal ended it.
    CTavinApp app;
    // installed() must hold, or the SIGTERM raised below would take its default action and end the
    // test process.
    platform::TerminationSignals endings;
    ASSERT_TRUE(endings.installed());
    QObject::connect(&endings, &platform::TerminationSignals::received, [&app](int n) { app.EndFromSignal(n); });
    bool raised = false;
    // runChooseScreen blocks while the screen runs, so the keys and the signal come from a timer
    // polling inside its loop until the screen is shown and loaded.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&raised, poll] {
        auto* dlg = dynamic_cast<CRankDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || !dlg->contentLoaded || dlg->loading)
            return;
        poll->stop();
        poll->deleteLater();
        // a: three stars and passed on; b: two stars, still on show; c: waits.
        for (Qt::Key k : {Qt::Key_3, Qt::Key_Space, Qt::Key_2})
            QTest::keyClick(dlg, k);
        // Something unjudged still waits, so an ordinary leave would ask; the signal must close
        // the screen regardless.
        EXPECT_EQ(dlg->sourceBox()->GetCount(), 1) << "c.jpg still waits: leaving would ask";
        EXPECT_EQ(dlg->showBox()->GetAt(0)->rank, kRankTwoStars);
        raised = true;
        // The TerminationSignals object turns the signal into its received signal, which the
        // connection above hands to the app's EndFromSignal.
        std::raise(SIGTERM);
    });
    // Should the signal leave the screen open, the test ends it after half a minute and fails.
    std::optional<testsupport::ModalDeadline> deadline(30000);
    poll->start();
    // The screen runs with no parent, as it would when the program starts it, and returns only
    // once it closes.
    choose::runChooseScreen(nullptr, nullptr);
    const bool endedByTest = deadline->endedByTest();
    deadline.reset();
    ASSERT_TRUE(raised);
    EXPECT_FALSE(endedByTest) << "the signal left the screen open";
    EXPECT_EQ(app.endingSignal(), SIGTERM);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/ThreeStars/a.jpg"));
    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/TwoStars/b.jpg")) << "the rank given to the picture on show is kept";
    const assetdb::MainDbContents stored = assetdb::loadMainDb(dataFile("maindb.kvd"), root);
    ASSERT_EQ(stored.items.size(), 2u);
    for (const auto& item : stored.items) {
        // Each stored item is checked against the rank its file was given: three stars for a, two
        // for b.
        const int given = fs::path(item->path).filename() == "a.jpg" ? kRankThreeStars : kRankTwoStars;
        EXPECT_EQ(item->rank, given) << item->path;
    }
    EXPECT_TRUE(fs::exists(waiting + "/c.jpg")) << "what was not judged waits on";
}

TEST_F(RankDlgTest, OnlyTheMappedKeysJudge)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int rank;
    };
    const Case cases[] = {
        {"3", Qt::Key_3, Qt::NoModifier, kRankThreeStars},
        {"1", Qt::Key_1, Qt::NoModifier, kRankOneStar},
        {"5 is no rank", Qt::Key_5, Qt::NoModifier, kRankUnranked},
        {"keypad 3", Qt::Key_3, Qt::KeypadModifier, kRankUnranked},
        {"Qt's '.' is not Delete", Qt::Key_Period, Qt::NoModifier, kRankUnranked},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, kRankThrowAway},
    };
    waitingABC();
    CRankDlg& dlg = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case works on the same shown item; its rank is reset before each key, so a key
        // that judges nothing leaves kRankUnranked.
        dlg.showBox()->GetAt(0)->rank = kRankUnranked;
        key(c.key, c.modifiers);
        EXPECT_EQ(dlg.showBox()->GetAt(0)->rank, c.rank);
    }
    // The judged box is emptied so nothing is filed when the screen goes.
    dlg.destBox()->ClearBucket();
}

TEST_F(RankDlgTest, HoldingSpaceDownMovesOnce)
{
    waitingABC();
    CRankDlg& dlg = open();
    // sendEvent delivers each event straight to the screen, carrying the autorepeat flag given.
    auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
        QApplication::sendEvent(&dlg, &event);
    };
    // One real press, five autorepeat release and press pairs as a held key produces, then the
    // real release; a single move must leave one item judged, one shown and one waiting.
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 5; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(dlg.destBox()->GetCount(), 1);
    EXPECT_EQ(dlg.sourceBox()->GetCount(), 1);
    dlg.destBox()->ClearBucket();
}

TEST_F(RankDlgTest, AKeyPressedWhileLoadingOnlyStopsTheLoading)
{
    waitingABC();
    screen = std::make_unique<CRankDlg>();
    screen->show();
    // Delete is pressed and let go once the loading runs (its first pump takes the timer).
    QTimer::singleShot(0, screen.get(), [&] {
        // Posted, not sent, so both events queue and are handled once the loading is running.
        QCoreApplication::postEvent(screen.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        QCoreApplication::postEvent(screen.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier));
    });
    settleUntil([&] { return screen->contentLoaded; });
    QApplication::processEvents();
    // With three items written, fewer than three across the waiting and show boxes means the
    // loading ended early.
    EXPECT_LT(screen->sourceBox()->GetCount() + screen->showBox()->GetCount(), 3) << "the loading stopped";
    if (const CAssetBase* shown = screen->showBox()->GetAt(0))
        EXPECT_EQ(shown->rank, kRankUnranked) << "the key threw nothing away";
    EXPECT_EQ(screen->destBox()->GetCount(), 0);
    screen->OnDestroy();
    // Four names: the three pictures and thumbs.db, none moved.
    EXPECT_EQ(namesIn(waiting).size(), 4u) << "the files not judged stay waiting";
    EXPECT_TRUE(namesIn(root + "/_Delete").empty());
}

TEST_F(RankDlgTest, BackspaceUndoesTheLastMoveAndNothingWaitingStillCountsAMove)
{
    waitingABC();
    CHelpSystem help;
    // The screen counts actions on the global help system, so it points at a local one here and is
    // set back to null before help goes out of scope.
    g_helpSystem = &help;
    CRankDlg& dlg = open();
    key(Qt::Key_3);
    key(Qt::Key_Space);
    EXPECT_EQ(fs::path(showPath()).filename(), "b.jpg");
    key(Qt::Key_Backspace);
    EXPECT_EQ(fs::path(showPath()).filename(), "a.jpg");
    // Backspace undoes the last move: a returns to the show box with its three stars, and b
    // returns to the front of the waiting strip.
    EXPECT_EQ(dlg.showBox()->GetAt(0)->rank, kRankThreeStars) << "the judgement comes back with the item";
    EXPECT_EQ(dlg.destBox()->GetCount(), 0);
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 2);
    EXPECT_EQ(fs::path(dlg.sourceBox()->GetAt(0)->path).filename(), "b.jpg") << "back at the front of the waiting";
    EXPECT_EQ(dlg.sourceBox()->GetAt(0)->displayImage.width(), 120) << "a strip cell again";

    keys({Qt::Key_Space, Qt::Key_Space, Qt::Key_Space});
    // Three Spaces pass a, b and c on, leaving nothing shown or waiting; the sounds are cleared so
    // back() below is the fourth Space's.
    testsupport::sounds().played.clear();
    const int movesBefore = help.actionCounts[CHelpSystem::kSortMoveAssetForward];
    key(Qt::Key_Space);
    EXPECT_EQ(dlg.destBox()->GetCount(), 3);
    // The fourth Space moves nothing, yet still counts one move and plays the nothing-left sound.
    EXPECT_EQ(help.actionCounts[CHelpSystem::kSortMoveAssetForward], movesBefore + 1);
    ASSERT_FALSE(testsupport::sounds().played.empty());
    EXPECT_EQ(fs::path(testsupport::sounds().played.back().first).filename(), constants::kSoundNothingLeft);
    dlg.destBox()->ClearBucket();
    screen.reset();
    g_helpSystem = nullptr;
}

TEST_F(RankDlgTest, TheMoveAnimationsEndAndTheirTimerStops)
{
    waitingABC();
    CRankDlg& dlg = open();
    key(Qt::Key_Space);
    // -1 means no animation; one Space starts one on each side and runs the animation timer.
    EXPECT_NE(dlg.manager().sourceAnimation, -1);
    EXPECT_NE(dlg.manager().destAnimation, -1);
    EXPECT_TRUE(dlg.timers().isActive(CRankMgr::kAnimationTimer));
    // The animations take their start time at their first step, then the clock runs past them.
    QTest::qWait(50);
    // The wait lets each animation take its first step and start time; advancing the test clock a
    // second then puts both past their end.
    testsupport::clock().advance(1.0);
    settleUntil([&] { return !dlg.timers().isActive(CRankMgr::kAnimationTimer); });
    EXPECT_EQ(dlg.manager().sourceAnimation, -1);
    EXPECT_EQ(dlg.manager().destAnimation, -1);
    // The judged strip shows the item where its animation ended: red above blue, as the file.
    const platform::Rect b = CRankMgr::kPreviewB;
    EXPECT_TRUE(near(dlg.pixel(b.left + 60, b.top + 30), kTopRed));
    EXPECT_TRUE(near(dlg.pixel(b.left + 60, b.bottom - 30), kBottomBlue));
    dlg.destBox()->ClearBucket();
}

TEST_F(RankDlgTest, TheShowBoxShowsThePictureUprightAtItsOwnSize)
{
    // The display image takes the item area's width, and 20 px in from top and bottom the upright
    // picture shows red above blue; a sideways picture would not.
    writeJpeg(waiting, "big.jpg", 10, 1600, 1200);
    CRankDlg& dlg = open();
    const CAssetBase* shown = dlg.showBox()->GetAt(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->displayImage.width(), dlg.showBox()->ItemAreaWidth());
    const platform::Rect area = dlg.showBox()->itemArea;
    EXPECT_TRUE(near(dlg.pixel(area.left + area.width() / 2, area.top + 20), kTopRed));
    EXPECT_TRUE(near(dlg.pixel(area.left + area.width() / 2, area.bottom - 20), kBottomBlue));
}

TEST_F(RankDlgTest, ATopicTypedWithForbiddenCharactersIsCleanedWithOneMessage)
{
    waitingABC();
    CRankDlg& dlg = open();
    key(Qt::Key_T);
    // T opens the topic field; from here on the keystrokes go to the line edit, not the screen.
    ASSERT_TRUE(dlg.topicBoxActive);
    QLineEdit* field = dlg.topicBox()->lineEdit();
    field->selectAll();
    // After "ab", Home and Right put the cursor between a and b, so the colon typed there is
    // forbidden and becomes a space, with one message.
    QTest::keyClicks(field, "ab");
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_Colon, Qt::ShiftModifier);
    EXPECT_EQ(field->text().toStdString(), "a b");
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], choose::forbiddenTopicMessage());

    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Question, Qt::ShiftModifier);
    EXPECT_EQ(field->text().toStdString(), "a b") << "a last forbidden character is cut off";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(dlg.topicBoxActive);
    EXPECT_EQ(dlg.showBox()->GetAt(0)->topic, "a b");

    // The topic goes along to the next item, and files it.
    key(Qt::Key_4);
    // 4 ranks a and Space passes it on; b arrives shown with the same topic, which stays current.
    key(Qt::Key_Space);
    EXPECT_EQ(dlg.showBox()->GetAt(0)->topic, "a b");
    testsupport::messageBoxes().answers.push_back(platform::Answer::Yes);
    dlg.DoAction(CRankDlg::kActionMainScreen);
    dlg.OnDestroy();
    // The topic names the top folder the item is filed under, where NO TOPIC stood before.
    EXPECT_TRUE(fs::exists(root + "/a b/BlueRibbon/a.jpg"));
}

TEST_F(RankDlgTest, FilingReloadsOnlyFilesNotOnTheScreen)
{
    waitingABC();
    CRankDlg& dlg = open();
    keys({Qt::Key_3, Qt::Key_Space});
    // FileJudged files the judged box at once without leaving the screen; with b and c still
    // waiting it tells so.
    dlg.DoAction(CRankDlg::kActionFileJudged);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], CRankDlg::kItemsLeftMessage);
    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/ThreeStars/a.jpg")) << "the judged items are filed all the same";
    EXPECT_EQ(dlg.destBox()->GetCount(), 0);

    keys({Qt::Key_3, Qt::Key_Space});  // b judged, c in the show box, nothing waiting
    // d.jpg appears after loading. When filing reloads, c is in the show box and a and b are
    // filed, so only d.jpg comes back as waiting.
    writeJpeg(waiting, "d.jpg", 0);
    dlg.DoAction(CRankDlg::kActionFileJudged);
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 1);
    EXPECT_EQ(fs::path(dlg.sourceBox()->GetAt(0)->path).filename(), "d.jpg");
    EXPECT_EQ(fs::path(showPath()).filename(), "c.jpg") << "the item being judged stays";
    EXPECT_EQ(dlg.destBox()->GetCount(), 0);
}

// Backspace sends the item being judged back to the waiting strip with its rank: it is no
// unprocessed item, and "File judged" counts what waits as the statistics count it. It says
// nothing of items left while the statistics show none, and the item stays where it is.
TEST_F(RankDlgTest, FilingAfterBackspaceCountsWhatWaitsAsTheStatisticsDo)
{
    waitingABC();
    CRankDlg& dlg = open();
    // After a and b are passed on, 2 ranks c and Backspace brings b back; c returns to waiting
    // with its two stars, so nothing counts as unprocessed.
    keys({Qt::Key_3, Qt::Key_Space, Qt::Key_4, Qt::Key_Space, Qt::Key_2, Qt::Key_Backspace});
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 1);
    EXPECT_EQ(fs::path(dlg.sourceBox()->GetAt(0)->path).filename(), "c.jpg");
    EXPECT_EQ(fs::path(showPath()).filename(), "b.jpg");
    ASSERT_NE(dlg.statsPanel(), nullptr);
    // The third statistics line is the unprocessed count.
    EXPECT_EQ(dlg.statsPanel()->lines[2], "Unprocessed assets: 0");

    // Filing takes a; b is on show and c waits ranked, so no message is expected.
    dlg.DoAction(CRankDlg::kActionFileJudged);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "the statistics show nothing waiting";
    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/ThreeStars/a.jpg"));
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 1) << "the ranked item waits once, not loaded again";
    EXPECT_EQ(dlg.sourceBox()->GetAt(0)->rank, kRankTwoStars);
    EXPECT_EQ(fs::path(showPath()).filename(), "b.jpg");

    // An unranked item that waits is what the message is about.
    keys({Qt::Key_Space, Qt::Key_Backspace});
    // Space and Backspace leave c waiting once more; its rank is cleared directly, so the
    // statistics are refreshed by hand before filing.
    dlg.sourceBox()->GetAt(0)->rank = kRankUnranked;
    dlg.UpdateStatistics();
    EXPECT_EQ(dlg.statsPanel()->lines[2], "Unprocessed assets: 1");
    dlg.DoAction(CRankDlg::kActionFileJudged);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], CRankDlg::kItemsLeftMessage);
    dlg.destBox()->ClearBucket();
}

// What waits keeps its order through a long run: 61 pictures (some taken in bursts within one
// second), judged with ranks, turns, topic changes, full-screen viewing and steps back between
// the moves. Each Space brings the picture the waiting strip shows next, oldest first.
TEST_F(RankDlgTest, ALongRunKeepsTheOrderOfWhatWaitsThroughTopicsTurnsAndRanks)
{
    constexpr int kCount = 61;
    std::vector<std::string> names;
    for (int i = 1; i <= kCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
        names.push_back(name);
        // Age 10000 - 10 * (i / 3): i = 1 and 2 share one time, 3 to 5 the next, and a higher i is
        // always younger, so the files wait in number order.
        writeJpeg(waiting, name, 10000 - 10 * (i / 3));  // three at a time share their second
    }
    CRankDlg& dlg = open();
    ASSERT_EQ(dlg.sourceBox()->GetCount() + dlg.showBox()->GetCount(), kCount);
    const auto shownName = [&] { return fs::path(showPath()).filename().string(); };
    const auto nextName = [&] {
        // The waiting strip's first cell (the one nearest the show box) and its current item.
        const CBucketDisplay& source = *dlg.sourceBox();
        EXPECT_EQ(source.currentIndex, 0);
        return fs::path(source.GetAt(0)->path).filename().string();
    };
    ASSERT_EQ(shownName(), names[0]);
    for (int i = 1; i < kCount; ++i) {
        SCOPED_TRACE(names[size_t(i)]);
        // Actions mix in on fixed remainders: a rank key from 1 to 4, e.g. i = 6 gives Key_1 + 2,
        // the key 3; a turn; a new topic; full screen on and off; and a step back.
        if (i % 5 == 1)
            key(Qt::Key(Qt::Key_1 + i % 4));
        // Odd i turns left, even i turns right.
        if (i % 7 == 2)
            key(i % 2 ? Qt::Key_Left : Qt::Key_Right);
        if (i % 11 == 3) {
            key(Qt::Key_T);
            ASSERT_TRUE(dlg.topicBoxActive);
            QLineEdit* field = dlg.topicBox()->lineEdit();
            field->selectAll();
            QTest::keyClicks(field, "Trip " + QString::number(i));
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_FALSE(dlg.topicBoxActive);
        }
        // F twice enters and leaves full-screen viewing.
        if (i % 13 == 4)
            keys({Qt::Key_F, Qt::Key_F});
        if (i % 9 == 5) {
            // A step back and forward again: the picture being judged waits first once more.
            key(Qt::Key_Backspace);
            // The picture just passed on is again the first to wait.
            EXPECT_EQ(nextName(), names[size_t(i - 1)]);
            key(Qt::Key_Space);
            ASSERT_EQ(shownName(), names[size_t(i - 1)]);
        }
        // nextName also checks the strip's current index is 0, the cell next to the show box.
        ASSERT_EQ(nextName(), names[size_t(i)]) << "the strip shows the next picture in order";
        key(Qt::Key_Space);
        ASSERT_EQ(shownName(), names[size_t(i)]) << "and Space brings that one";
    }
    EXPECT_EQ(dlg.sourceBox()->GetCount(), 0);
    dlg.destBox()->ClearBucket();
}

TEST_F(RankDlgTest, FilesAddedFromElsewhereAreCopiedAndSkippedWhenShownAlready)
{
    writeJpeg(waiting, "a.jpg", 300);
    const std::string outside = root + "/../outside";
    const std::string picked = writeJpeg(outside, "trip.jpg", 50);
    CRankDlg& dlg = open();
    platform::FileDialogResult result;
    result.accepted = true;
    // Picked files come from outside the waiting folder; a.jpg is picked too, although it is
    // already on show.
    result.files = {picked, waiting + "/a.jpg"};
    testsupport::filePicker().results.push_back(result);
    dlg.DoAction(CRankDlg::kActionAddFiles);
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 1) << "a.jpg is in the show box already";
    EXPECT_EQ(dlg.sourceBox()->GetAt(0)->path, picked);

    // 2 and Space pass a on, then trip.jpg arrives and gets the same rank.
    keys({Qt::Key_2, Qt::Key_Space, Qt::Key_2, Qt::Key_Space});
    dlg.DoAction(CRankDlg::kActionMainScreen);
    dlg.OnDestroy();
    EXPECT_TRUE(fs::exists(picked)) << "a file from elsewhere is copied, never moved";
    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/TwoStars/trip.jpg"));
    const assetdb::MainDbContents stored = assetdb::loadMainDb(dataFile("maindb.kvd"), root);
    // Both stored items are marked as managed files, the copied one included.
    ASSERT_EQ(stored.items.size(), 2u);
    for (const auto& item : stored.items)
        EXPECT_TRUE(item->managedFile) << item->path;
}

TEST_F(RankDlgTest, ANewCameraPictureComesUprightAndAStoredOneAsItsRecordSays)
{
    // Three pictures lying on their side as the camera stored them: a new one waiting, and two
    // the collection holds, picked with "Add files": one whose record has the turn, one whose
    // turn the user undid.
    using cameratests::editsOf;
    using Edits = std::vector<std::string>;
    const auto camera = [](const std::string& path) {
        // Each file is written with a camera orientation block, so it lies on its side as the
        // camera stored it.
        cameratests::writeCameraJpeg(path, 6, cameratests::orientationBlock(6));
        return path;
    };
    camera(waiting + "/new.jpg");
    const std::string turned = camera(root + "/Trip/BlueRibbon/turned.jpg");
    const std::string undone = camera(root + "/Trip/BlueRibbon/undone.jpg");
    auto record = dbtests::picture(41, "Trip", kRankBlueRibbon, 0, 0, turned);
    // The first record carries a turn edit of 270; the second, whose turn was undone, carries
    // none.
    auto turn = std::make_unique<CXFormRotateCCW>();
    turn->SetAngle(270);
    record->AddEdit(std::move(turn));
    g_mainDB->Add(std::move(record));
    g_mainDB->Add(dbtests::picture(42, "Trip", kRankBlueRibbon, 0, 0, undone));

    CRankDlg& dlg = open();
    ASSERT_EQ(dlg.showBox()->GetCount(), 1);
    // The new waiting file gets its turn from the camera's orientation when loaded, and shows
    // upright as RG/BB.
    EXPECT_EQ(editsOf(*dlg.showBox()->GetAt(0)), Edits{"turn 270"});
    EXPECT_EQ(cameratests::seenIn(dlg.showBox()->GetAt(0)->displayImage), "RG/BB");

    platform::FileDialogResult result;
    result.accepted = true;
    result.files = {turned, undone};
    testsupport::filePicker().results.push_back(result);
    dlg.DoAction(CRankDlg::kActionAddFiles);
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CAssetBase& item = *dlg.sourceBox()->GetAt(i);
        SCOPED_TRACE(item.path);
        const bool hasTurn = item.path == turned;
        // Each picked file keeps the edits its record holds, none being added from the camera's
        // orientation.
        EXPECT_EQ(editsOf(item), hasTurn ? Edits{"turn 270"} : Edits{});
        // The strip shows what the record renders: the undone one as the camera stored it.
        EXPECT_EQ(cameratests::seenIn(item.displayImage) == "RG/BB", hasTurn) << cameratests::seenIn(item.displayImage);
    }
}

TEST_F(RankDlgTest, PngPicturesWaitingOrPickedAreJudgedAndFiledLikeTheOthers)
{
    // The picker offers PNG pictures and the collection keeps them: waiting or picked, they
    // reach the strip. A file of no kind the collection holds stays where it is.
    const auto writePng = [](const std::string& path) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
        return path;
    };
    writePng(waiting + "/screen.png");
    testsupport::writeFile(waiting + "/notes.txt", "a shopping list");
    // The extension is in capitals, and the file is still taken as a picture.
    const std::string picked = writePng(root + "/../outside/drawing.PNG");
    CRankDlg& dlg = open();
    ASSERT_EQ(dlg.showBox()->GetCount(), 1);
    EXPECT_EQ(fs::path(showPath()).filename(), "screen.png");
    // The text file stays in the waiting folder and is no item.
    EXPECT_EQ(dlg.sourceBox()->GetCount(), 0) << "the text file is no item";

    platform::FileDialogResult result;
    result.accepted = true;
    result.files = {picked};
    testsupport::filePicker().results.push_back(result);
    dlg.DoAction(CRankDlg::kActionAddFiles);
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 1);
    EXPECT_EQ(dlg.sourceBox()->GetAt(0)->path, picked);

    keys({Qt::Key_4, Qt::Key_Space, Qt::Key_4, Qt::Key_Space});
    dlg.DoAction(CRankDlg::kActionMainScreen);
    dlg.OnDestroy();
    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/BlueRibbon/screen.png"));
    EXPECT_TRUE(fs::exists(root + "/NO TOPIC/BlueRibbon/drawing.PNG"));
    EXPECT_EQ(namesIn(waiting), std::vector<std::string>{"notes.txt"});
    const assetdb::MainDbContents stored = assetdb::loadMainDb(dataFile("maindb.kvd"), root);
    EXPECT_EQ(stored.items.size(), 2u);
}

TEST_F(RankDlgTest, AWaitingPictureIsDatedAndFiledWhenItWasTaken)
{
    // Copied off the card without its time: the file says 2001, the camera said 2021.
    cameratests::writeCameraJpeg(waiting + "/beach.jpg", 1, cameratests::takenBlock("2021:07:14 15:30:05"));
    // The file time is set apart from the time the camera recorded, so the expected date can come
    // only from the picture's own record.
    const utimbuf times{1000000000, 1000000000};
    ::utime((waiting + "/beach.jpg").c_str(), &times);
    CRankDlg& dlg = open();
    ASSERT_EQ(dlg.showBox()->GetCount(), 1);
    EXPECT_EQ(dlg.showBox()->GetAt(0)->date, 1626276605);

    keys({Qt::Key_3, Qt::Key_Space});
    dlg.DoAction(CRankDlg::kActionMainScreen);
    dlg.OnDestroy();
    const assetdb::MainDbContents stored = assetdb::loadMainDb(dataFile("maindb.kvd"), root);
    ASSERT_EQ(stored.items.size(), 1u);
    EXPECT_EQ(stored.items[0]->date, 1626276605);
}

// The item panel keeps every line on one line of its own: a long file name is shortened in its
// middle (its start and its extension show), a long topic and caption at their end, and a
// film's running time, its last line, stays inside the panel. A sound has no dimensions.
TEST_F(RankDlgTest, TheItemPanelFitsALongNamedFilmWholeAndGivesASoundNoDimensions)
{
    const std::string film =
        mediatest::writeCounterVideo(waiting + "/VID_20231003_183512_harbour_walk_with_the_children_2023-10-03.mp4", {});
    const std::string voice = mediatest::writeWav(waiting + "/voice.wav", 0.5);
    // The film is made older than the voice, so it is shown first.
    for (const auto& [path, age] : {std::pair{film, 200}, std::pair{voice, 100}}) {
        const utimbuf times{1000000000 - age, 1000000000 - age};
        ::utime(path.c_str(), &times);
    }
    CRankDlg& dlg = open();
    ASSERT_EQ(showPath(), film);
    CStatusInfoBar& panel = *dlg.itemPanel();
    CAssetBase& shown = *dlg.showBox()->GetAt(0);
    shown.caption = "The whole family on the harbour wall at sunset, just before the rain came in";
    shown.topic = "Summer holidays in the north with grandmother";
    dlg.UpdateItemStatus();
    // Seven lines for a film, the running time last.
    ASSERT_EQ(panel.lines.size(), 7u);
    const std::string& name = panel.lines[0];
    // The shortened name keeps its start and .mp4 and holds an ellipsis, U+2026, where the middle
    // was cut.
    EXPECT_EQ(name.rfind("File name: VID_", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".mp4") << name;
    EXPECT_NE(name.find("\u2026"), std::string::npos) << name;
    EXPECT_EQ(panel.lines[3], "Dimensions: 64 x 48");
    EXPECT_EQ(panel.lines[6].rfind("Running time: ", 0), 0u);
    EXPECT_TRUE(panel.TextFits()) << "every line, the running time last, inside the panel";

    key(Qt::Key_Space);
    ASSERT_EQ(showPath(), voice);
    for (const std::string& line : panel.lines)
        EXPECT_EQ(line.rfind("Dimensions", 0), std::string::npos) << "a sound has no dimensions: " << line;
    EXPECT_EQ(panel.lines.back(), "Running time: 0:00");
    EXPECT_TRUE(panel.TextFits());
}

TEST_F(RankDlgTest, TheItemPanelShowsTheSizeAsTurned)
{
    writeJpeg(waiting, "wide.jpg", 100, 64, 48);
    CRankDlg& dlg = open();
    const auto dimensions = [&] {
        for (const std::string& line : dlg.itemPanel()->lines) {
            if (line.rfind("Dimensions: ", 0) == 0)
                return line;
        }
        return std::string("no dimensions");
    };
    ASSERT_EQ(dimensions(), "Dimensions: 64 x 48");
    // Left and the turn-left action each add a quarter turn, so two bring back 64 x 48; turn-right
    // takes one off, and R drops every edit.
    key(Qt::Key_Left);
    EXPECT_EQ(dimensions(), "Dimensions: 48 x 64") << "a quarter turn with the key";
    dlg.DoAction(CRankDlg::kActionTurnLeft);
    EXPECT_EQ(dimensions(), "Dimensions: 64 x 48") << "and one more with the button";
    dlg.DoAction(CRankDlg::kActionTurnRight);
    EXPECT_EQ(dimensions(), "Dimensions: 48 x 64");
    key(Qt::Key_R);
    EXPECT_EQ(dimensions(), "Dimensions: 64 x 48") << "every edit undone";
}

TEST_F(RankDlgTest, PhoneFilmsAndSoundsArriveAndWhatIsLeftOutIsTold)
{
    // A phone's film and a recorded voice wait beside a song; a film, music and notes are
    // picked by hand.
    mediatest::writeCounterVideo(waiting + "/phone.mp4", {});
    mediatest::writeWav(waiting + "/voice.wav", 0.5);
    testsupport::writeFile(waiting + "/song.mp3", "ID3 music");
    const std::string outside = root + "/../outside";
    fs::create_directories(outside);
    const std::string film = mediatest::writeCounterVideo(outside + "/holiday.MKV", {});
    testsupport::writeFile(outside + "/tune.ogg", "OggS music");
    testsupport::writeFile(outside + "/notes.txt", "a shopping list");

    CRankDlg& dlg = open();
    // song.mp3 waits but is no film or sound the screen takes, so only two items load.
    ASSERT_EQ(dlg.showBox()->GetCount() + dlg.sourceBox()->GetCount(), 2) << "the film and the voice, not the song";
    for (const CBucketDisplay* box : {dlg.showBox(), dlg.sourceBox()}) {
        const CAssetBase& item = *box->GetAt(0);
        EXPECT_EQ(item.GetType(), CAssetBase::kTypeVideo) << item.path;
        EXPECT_TRUE(item.displayImage.hasPixels()) << item.path << ": no empty cell";
    }
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "waiting files CHOOSE does not take are not its news";

    platform::FileDialogResult result;
    result.accepted = true;
    result.files = {film, outside + "/tune.ogg", outside + "/notes.txt"};
    testsupport::filePicker().results.push_back(result);
    dlg.DoAction(CRankDlg::kActionAddFiles);
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 2);
    // The film may sit in either cell of the strip.
    EXPECT_TRUE(dlg.sourceBox()->GetAt(0)->path == film || dlg.sourceBox()->GetAt(1)->path == film);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    // The message counts and names each file left out; the film is kept.
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "2 files were left out: not pictures or videos:\ntune.ogg\nnotes.txt")
        << "the files are named";
    // The dialog offers every kind CHOOSE takes, the voice among them, each kind named once.
    const std::vector<std::string> filters = platform::qtNameFilters(testsupport::filePicker().requests.back().filter);
    EXPECT_TRUE(std::any_of(filters.begin(), filters.end(), [](const std::string& f) {
        return f == "Sound file types... (*.wav)";
    }));
}

TEST_F(RankDlgTest, AJudgedItemWhoseFileWentAwayIsNotFiled)
{
    waitingABC();
    CRankDlg& dlg = open();
    keys({Qt::Key_3, Qt::Key_Space, Qt::Key_3, Qt::Key_Space});
    // a.jpg is removed after it was judged; filing then skips it and stores only b.
    fs::remove(waiting + "/a.jpg");
    testsupport::messageBoxes().answers.push_back(platform::Answer::Yes);
    dlg.DoAction(CRankDlg::kActionMainScreen);
    dlg.OnDestroy();
    const assetdb::MainDbContents stored = assetdb::loadMainDb(dataFile("maindb.kvd"), root);
    ASSERT_EQ(stored.items.size(), 1u);
    EXPECT_EQ(fs::path(stored.items[0]->path).filename(), "b.jpg");
}

TEST_F(RankDlgTest, TheEditorsChangeTheItemOnlyOnOk)
{
    struct Case {
        const char* name;
        int result;
        const char* topic;
        int rank;
    };
    // Result 2 is Cancel and 1 is OK. The fake editor changes topic and rank through the request
    // in both cases, so only OK may leave them on the shown item.
    const Case cases[] = {{"Cancel", 2, "NO TOPIC", kRankUnranked}, {"OK", 1, "Trip", kRankBlueRibbon}};
    waitingABC();
    CRankDlg& dlg = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int opened = 0;
        // Installed as the image editor that E opens; it counts each opening and checks the screen
        // marks an editor as open meanwhile.
        shell::screenOpeners().imageEditor = [&](const shell::EditRequest& request) {
            ++opened;
            EXPECT_TRUE(dlg.editorOpen) << "a second editor cannot open meanwhile";
            request.item->topic = "Trip";
            request.item->rank = kRankBlueRibbon;
            return shell::EditResult{c.result, false};
        };
        key(Qt::Key_E);
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(dlg.editorOpen);
        ASSERT_EQ(dlg.showBox()->GetCount(), 1);
        EXPECT_EQ(dlg.showBox()->GetAt(0)->topic, c.topic);
        EXPECT_EQ(dlg.showBox()->GetAt(0)->rank, c.rank);
    }
    // After OK the edited topic also becomes the screen's current topic and the topic box's text.
    EXPECT_EQ(dlg.currentTopic, "Trip");
    EXPECT_EQ(dlg.topicBox()->currentText().toStdString(), "Trip");
    dlg.showBox()->GetAt(0)->rank = kRankUnranked;
}

TEST_F(RankDlgTest, KeysWorkWithAShortLayoutOrNone)
{
    struct Case {
        const char* name;
        const char* layout;  // null: no layout file
        int messages;
    };
    // Three bars and no boxes place the boxes at their defaults without a message; with no layout
    // file at all, one message is shown.
    const Case cases[] = {
        {"three bars, no boxes", "ART~0~0~40~40~ChooseClose ART~0~0~1024~40~ChooseTitleBar ART~0~40~100~60~ChooseTopic", 0},
        {"no layout file", nullptr, 1},
    };
    waitingABC();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string system = testsupport::makeTempFolder(c.layout ? "short" : "none");
        if (c.layout)
            testsupport::writeFile(system + "/RankMode.txt", c.layout);
        // Pointing systemFolder at a fresh folder makes the screen read RankMode.txt from there,
        // or find none.
        tree->systemFolder = system;
        testsupport::messageBoxes().texts.clear();
        CRankDlg& dlg = open();
        EXPECT_EQ(int(testsupport::messageBoxes().texts.size()), c.messages);
        EXPECT_EQ(dlg.sourceBox()->area, CRankDlg::kDefaultSource);
        EXPECT_EQ(dlg.showBox()->area, CRankDlg::kDefaultShow);
        EXPECT_EQ(dlg.destBox()->area, CRankDlg::kDefaultDest);
        keys({Qt::Key_3, Qt::Key_Space});
        ASSERT_EQ(dlg.destBox()->GetCount(), 1);
        EXPECT_EQ(dlg.destBox()->GetAt(0)->rank, kRankThreeStars);
        dlg.destBox()->ClearBucket();
        screen.reset();
    }
}

TEST_F(RankDlgTest, FullScreenViewingTurnsTipsOffAndOnAgain)
{
    std::filesystem::create_directories(tree->dataFolder);
    CHelpSystem help;
    g_helpSystem = &help;
    waitingABC();
    CRankDlg& dlg = open();
    key(Qt::Key_F);
    EXPECT_TRUE(dlg.fullScreen);
    EXPECT_TRUE(dlg.showBox()->fullScreen);
    EXPECT_FALSE(help.tipsEnabled);
    EXPECT_EQ(help.actionCounts[CHelpSystem::kSortFullScreen], 1);
    key(Qt::Key_3);
    EXPECT_EQ(dlg.showBox()->GetAt(0)->rank, kRankThreeStars) << "the keys still judge";
    key(Qt::Key_F);
    EXPECT_FALSE(dlg.fullScreen);
    EXPECT_TRUE(help.tipsEnabled);
    // Leaving full screen puts the show box back at showRect.
    EXPECT_EQ(dlg.showBox()->area, dlg.showRect());
    dlg.showBox()->GetAt(0)->rank = kRankUnranked;
    screen.reset();
    g_helpSystem = nullptr;
}

TEST_F(RankDlgTest, TheMagnifierShowsThePictureUnderItsCentreAndGoesAway)
{
    writeJpeg(waiting, "big.jpg", 10, 1600, 1200);
    CRankDlg& dlg = open();
    const platform::Rect area = dlg.showBox()->itemArea;
    // A point whose magnifier centre lies in the picture's red upper half.
    const QPoint at(area.left + 300, area.top + 150);
    // The pixel just up and left of the press lies under the magnifier; it is kept to check it
    // comes back.
    const uint32_t before = dlg.pixel(at.x() - 1, at.y() - 1);
    QTest::mousePress(&dlg, Qt::LeftButton, Qt::NoModifier, at);
    const platform::Rect shown = dlg.magnifierRect();
    // The magnifier is a 90 x 90 square whose bottom-right corner is the pressed point, so its
    // centre lies 45 px up and left of it, still in the red half.
    EXPECT_EQ(shown, (platform::Rect{at.x() - 90, at.y() - 90, at.x(), at.y()}));
    EXPECT_EQ(dlg.pixel(shown.left, shown.top + 40), 0u) << "framed in black";
    EXPECT_TRUE(near(dlg.pixel(shown.left + 45, shown.top + 45), kTopRed));
    QTest::mouseRelease(&dlg, Qt::LeftButton, Qt::NoModifier, at);
    // A move with no button after the release takes the magnifier away.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), dlg.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move);
    EXPECT_TRUE(dlg.magnifierRect().isEmpty());
    EXPECT_EQ(dlg.pixel(at.x() - 1, at.y() - 1), before);
}

TEST_F(RankDlgTest, AfterAnOptionsRunNoBoxKeepsAnItemWhoseFileMovedAndTheMovedFilesWait)
{
    // A picture of the collection picked with "Add files" waits beside the new files; the
    // options then send every collection file back to "_New".
    waitingABC();
    const std::string stored = writeJpeg(root + "/Trip/ThreeStars", "t.jpg", 50);
    g_mainDB->Add(dbtests::picture(41, "Trip", kRankThreeStars, 0, 0, stored));
    CRankDlg& dlg = open();
    platform::FileDialogResult result;
    result.accepted = true;
    result.files = {stored};
    testsupport::filePicker().results.push_back(result);
    dlg.DoAction(CRankDlg::kActionAddFiles);
    keys({Qt::Key_3, Qt::Key_Space});  // a.jpg judged
    ASSERT_EQ(dlg.sourceBox()->GetCount(), 2);

    // COptionsDlg runs modally inside DoAction, so this single-shot fires from its loop and clicks
    // the buttons named 1023, then 1.
    QTimer::singleShot(0, [] {
        auto* options = dynamic_cast<COptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        options->findChild<QPushButton*>("1023")->click();  // "Unprocess All Items"
        options->findChild<QPushButton*>("1")->click();
    });
    dlg.DoAction(CRankDlg::kActionOptions);
    ASSERT_FALSE(fs::exists(stored));
    const std::string moved = waiting + "/t.jpg";
    ASSERT_TRUE(fs::exists(moved));

    const auto paths = [&] {
        std::vector<std::string> all;
        for (CBucketDisplay* box : {dlg.sourceBox(), dlg.showBox(), dlg.destBox()})
            for (int i = 0; i < box->GetCount(); ++i)
                all.push_back(box->GetAt(i)->path);
        return all;
    };
    // The moved file reaches a box later, through events; the test waits until some box holds it.
    settleUntil([&] {
        const auto all = paths();
        return std::find(all.begin(), all.end(), moved) != all.end();
    });
    for (const std::string& path : paths())
        EXPECT_TRUE(fs::exists(path)) << "no box keeps an item whose file is gone: " << path;
    ASSERT_EQ(dlg.destBox()->GetCount(), 1);
    EXPECT_EQ(dlg.destBox()->GetAt(0)->rank, kRankThreeStars) << "the judgement stays where its file stayed";
    EXPECT_EQ(fs::path(showPath()).filename(), "b.jpg");
    dlg.destBox()->ClearBucket();
}

TEST_F(RankDlgTest, TheRankButtonsLightTheItemsRankOnly)
{
    struct RankButton {
        int action;
        int rank;
    };
    const RankButton buttons[] = {{CRankDlg::kActionOneStar, kRankOneStar},
                                  {CRankDlg::kActionTwoStars, kRankTwoStars},
                                  {CRankDlg::kActionThreeStars, kRankThreeStars},
                                  {CRankDlg::kActionBlueRibbon, kRankBlueRibbon},
                                  {CRankDlg::kActionThrowAway, kRankThrowAway}};
    waitingABC();
    CRankDlg& dlg = open();
    // An unranked item lights none: every button shows the plain fill of "1".
    std::map<int, uint32_t> unlit;
    // Each button's fill is sampled while the item is unranked; all must match the 1 button's.
    const uint32_t plain = dlg.pixel(fillPoint(*dlg.bar(CRankDlg::kActionOneStar)).x(),
                                     fillPoint(*dlg.bar(CRankDlg::kActionOneStar)).y());
    for (const RankButton& b : buttons) {
        // fillPoint lies 3 px inside the left edge at mid height: for bounds left 10, top 100,
        // bottom 140 that is (13, 120).
        const QPoint at = fillPoint(*dlg.bar(b.action));
        unlit[b.action] = dlg.pixel(at.x(), at.y());
        EXPECT_EQ(unlit[b.action], plain) << "button " << b.action << " is not lit for an unranked item";
    }
    // A button counts as lit when its fill pixel differs from its unlit sample.
    const auto litButtons = [&] {
        std::vector<int> lit;
        for (const RankButton& b : buttons) {
            const QPoint at = fillPoint(*dlg.bar(b.action));
            if (dlg.pixel(at.x(), at.y()) != unlit[b.action])
                lit.push_back(b.action);
        }
        return lit;
    };

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<int> lit;
    };
    const auto click = [&](int action) {
        const platform::Rect r = dlg.bar(action)->bounds;
        QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    };
    // Clicking Blue ribbon twice keeps it lit, so the button sets the rank rather than toggling
    // it. Space shows b, unranked, and Backspace brings a back with its three stars.
    const Step steps[] = {
        {"key 4", [&] { key(Qt::Key_4); }, {CRankDlg::kActionBlueRibbon}},
        {"key 1", [&] { key(Qt::Key_1); }, {CRankDlg::kActionOneStar}},
        {"the Blue ribbon button", [&] { click(CRankDlg::kActionBlueRibbon); }, {CRankDlg::kActionBlueRibbon}},
        {"the Blue ribbon button again", [&] { click(CRankDlg::kActionBlueRibbon); }, {CRankDlg::kActionBlueRibbon}},
        {"Delete", [&] { key(Qt::Key_Delete); }, {CRankDlg::kActionThrowAway}},
        {"the 3 button", [&] { click(CRankDlg::kActionThreeStars); }, {CRankDlg::kActionThreeStars}},
        {"the next, unranked item", [&] { key(Qt::Key_Space); }, {}},
        {"back to the judged one", [&] { key(Qt::Key_Backspace); }, {CRankDlg::kActionThreeStars}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(litButtons(), step.lit);
    }
    const QPoint at = fillPoint(*dlg.bar(CRankDlg::kActionThreeStars));
    // look::contrast against the accent: a lit fill is closer to kAccent than the plain one.
    EXPECT_LT(look::contrast(dlg.pixel(at.x(), at.y()), look::kAccent), look::contrast(plain, look::kAccent))
        << "lit is toward the accent";
    dlg.showBox()->GetAt(0)->rank = kRankUnranked;
}

TEST_F(RankDlgTest, TheKeysTurnUndoFixSetTheWallpaperAddFilesAndOpenTheHelp)
{
    cameratests::writeCameraJpeg(waiting + "/a.jpg", 1, {});  // red and green above blue
    CRankDlg& dlg = open();
    const auto seen = [&] { return cameratests::seenIn(dlg.showBox()->GetAt(0)->displayImage); };
    ASSERT_EQ(seen(), "RG/BB");
    struct Step {
        const char* name;
        Qt::Key key;
        const char* seen;
        std::vector<std::string> edits;
    };
    // seenIn reads the picture's corners, top row then bottom. Turns add up: two lefts give turn
    // 180, and Right after R gives turn 270. A adds an edit without changing the look.
    const Step steps[] = {
        {"Left turns a quarter to the left", Qt::Key_Left, "GB/RB", {"turn 90"}},
        {"Left again", Qt::Key_Left, "BB/GR", {"turn 180"}},
        {"R drops every edit", Qt::Key_R, "RG/BB", {}},
        {"Right turns a quarter to the right", Qt::Key_Right, "BR/BG", {"turn 270"}},
        {"R again", Qt::Key_R, "RG/BB", {}},
        {"A corrects automatically", Qt::Key_A, "RG/BB", {"other"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        key(step.key);
        EXPECT_EQ(seen(), step.seen);
        EXPECT_EQ(cameratests::editsOf(*dlg.showBox()->GetAt(0)), step.edits);
    }

    // None of the remaining keys ranks the item or moves anything, as the checks at the end show.
    key(Qt::Key_W);
    EXPECT_EQ(testsupport::shell().wallpapers.size(), 1u) << "W sets the picture as the wallpaper";
    key(Qt::Key_I);
    EXPECT_EQ(testsupport::filePicker().requests.size(), 1u) << "I picks files to add";
    key(Qt::Key_F1);
    EXPECT_EQ(testsupport::shell().opened, std::vector<std::string>{tree->HelpFilePath()}) << "F1 opens the help";
    EXPECT_EQ(dlg.showBox()->GetAt(0)->rank, kRankUnranked);
    EXPECT_EQ(dlg.showBox()->GetCount(), 1);
    EXPECT_EQ(dlg.input().lastKey, -1) << "F1 leaves nothing for the judging";
}

TEST_F(RankDlgTest, ThePopupMenuSetsTheWallpaperAndOpensTheFolder)
{
    waitingABC();
    CRankDlg& dlg = open();
    const platform::Rect area = dlg.showBox()->itemArea;
    const QPoint inside((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    for (const char* command : {"Set Image as Wallpaper", "Open enclosing Folder..."}) {
        SCOPED_TRACE(command);
        // Opening the popup runs its own loop, so the command is triggered from a single-shot
        // fired inside it; the menu is closed afterwards so the press returns.
        QTimer::singleShot(0, [command] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->text() == QString::fromLatin1(command))
                    action->trigger();
            }
            menu->close();
        });
        QTest::mousePress(&dlg, Qt::RightButton, Qt::NoModifier, inside);
        QTest::mouseRelease(&dlg, Qt::RightButton, Qt::NoModifier, inside);
    }
    EXPECT_EQ(testsupport::shell().wallpapers.size(), 1u);
    // The folder opened is the waiting folder, where the shown a.jpg sits.
    EXPECT_EQ(testsupport::shell().folders, std::vector<std::string>{waiting});
}

TEST_F(RankDlgTest, AfterEitherEditorTheScreenShowsTheItemItsPanelsAndTheirCounts)
{
    // A picture, then a video, each edited in the real editor and closed with Cancel, then with
    // OK after choosing "Blue".
    writeJpeg(waiting, "a.jpg", 300);
    mediatest::VideoSpec spec;
    spec.container = platform::MediaWriterSettings::Container::Avi;
    spec.codec = platform::MediaWriterSettings::VideoCodec::Mjpeg;
    spec.frames = 10;
    mediatest::writeCounterVideo(waiting + "/clip.avi", spec);
    // The clip's time is later than a.jpg's, so the picture is shown first and the video second.
    const utimbuf later{1000000000, 1000000000};
    ::utime((waiting + "/clip.avi").c_str(), &later);
    // The real editors replace the fakes; onNextModal drives their buttons.
    shell::screenOpeners().imageEditor = &choose::runImageEditor;
    shell::screenOpeners().videoEditor = &choose::runVideoEditor;
    CRankDlg& dlg = open();

    // What the screen shows where the faults were: the show box's picture and the two panels.
    const auto region = [&](const platform::Rect& r) { return dlg.surface().copy(r.left, r.top, r.width(), r.height()); };
    // The show box's centre pixel stands for the item drawn there; the panels are compared as
    // whole copied regions.
    const auto showBoxCentre = [&] {
        const platform::Rect a = dlg.showBox()->itemArea;
        return dlg.pixel((a.left + a.right) / 2, (a.top + a.bottom) / 2);
    };
    int blueRibbons = 0;
    for (const char* kind : {"picture", "video"}) {
        SCOPED_TRACE(kind);
        const uint32_t centre = showBoxCentre();
        // The centre must show the item, not the panel colour, or the comparisons below would
        // prove nothing.
        ASSERT_NE(centre, look::kPanel);
        const QImage itemPanel = region(dlg.itemPanel()->bounds);
        const QImage statsPanel = region(dlg.statsPanel()->bounds);

        // Cancel must leave the show box, the item panel and the statistics unchanged pixel for
        // pixel.
        onNextModal([](QDialog& editor) {
            if (QPushButton* cancel = buttonOf(editor, "Cancel"))
                cancel->click();
        });
        key(Qt::Key_E);
        EXPECT_EQ(showBoxCentre(), centre) << "Cancel";
        EXPECT_EQ(region(dlg.itemPanel()->bounds), itemPanel) << "Cancel";
        EXPECT_EQ(region(dlg.statsPanel()->bounds), statsPanel) << "Cancel";

        // The radio button named 1032 is the Blue choice, then OK.
        onNextModal([](QDialog& editor) {
            if (auto* blue = editor.findChild<QRadioButton*>("1032"))
                blue->click();
            if (QPushButton* ok = buttonOf(editor, "OK"))
                ok->click();
        });
        key(Qt::Key_E);
        EXPECT_EQ(dlg.showBox()->GetAt(0)->rank, kRankBlueRibbon) << "OK";
        EXPECT_EQ(showBoxCentre(), centre) << "OK";
        EXPECT_EQ(region(dlg.itemPanel()->bounds), itemPanel) << "OK";
        // The count rises per round: the picture passed on keeps its Blue Ribbon, so the video's
        // OK makes it 2.
        EXPECT_EQ(dlg.statsPanel()->lines[0], "Blue Ribbon assets: " + std::to_string(++blueRibbons))
            << "the counts follow the editor's rank";
        EXPECT_NE(region(dlg.statsPanel()->bounds), statsPanel) << "and show";
        // Space passes the item on and shows the video for the next round.
        key(Qt::Key_Space);
    }
    dlg.destBox()->ClearBucket();
}

TEST_F(RankDlgTest, TheStatisticsCountRanksOverAllThreeBoxes)
{
    waitingABC();
    CRankDlg& dlg = open();
    // a passed on as Blue Ribbon, b shown with three stars, c waiting unranked: one of each line,
    // counted over all three boxes.
    keys({Qt::Key_4, Qt::Key_Space, Qt::Key_3});
    ASSERT_NE(dlg.statsPanel(), nullptr);
    EXPECT_EQ(dlg.statsPanel()->lines,
              (std::vector<std::string>{"Blue Ribbon assets: 1", "Three Star assets: 1", "Unprocessed assets: 1"}));
    dlg.destBox()->ClearBucket();
    // The judged box is emptied and b's rank cleared, so nothing judged is filed when the screen
    // goes.
    dlg.showBox()->GetAt(0)->rank = kRankUnranked;
}

}  // namespace
