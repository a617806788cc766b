#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <signal.h>

#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Constants.h"
#include "platform/Settings.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIBar.h"
#include "shows/CEffectDlg.h"
#include "shows/CPlayerDlg.h"
#include "shows/CTileGameDlg.h"
#include "standalone/CHowToPlayDlg.h"
#include "standalone/CRovettaApp.h"
#include "standalone/ShowFolder.h"
#include "StandaloneFixtures.h"
#include "tests/shows/TileGameDriving.h"

using platform::Rect;
using standalonetests::ShowSpec;

namespace {

platform::SettingsStore playerProfile()
{
    return platform::SettingsStore(platform::SettingsStore::Scope::Profile, platform::ProgramKind::Player);
}

using showtests::pressKey;

// The stand-alone player over its own collection (the fixture's database stays in the
// fixture's hands: tests of the whole program run the application object without it).
class RovettaTest : public standalonetests::ProgramTest {
protected:
    RovettaTest() : ProgramTest(platform::ProgramKind::Player) {}

    // Runs the whole program while the fixture's process-wide objects step aside.
    void runProgram(CRovettaApp& app, const std::string& commandLinePath)
    {
        CMainAssetDB* fixtureDb = g_mainDB;
        CDirTree* fixtureTree = g_dirTree;
        g_mainDB = nullptr;
        // The run lowers its thread, here the test's own, which would then crawl beside other
        // busy programs for every test that follows.
        int lowered = 0;
        app.lowerPriority = [&lowered] { ++lowered; };
        app.InitInstance(commandLinePath);
        EXPECT_EQ(lowered, 1) << "the player yields to other programs for its whole run";
        EXPECT_EQ(g_dirTree, nullptr) << "everything the run made is gone";
        EXPECT_EQ(g_logger, nullptr);
        EXPECT_EQ(g_mainDB, nullptr);
        g_mainDB = fixtureDb;
        g_dirTree = fixtureTree;
    }
};

}  // namespace

TEST_F(RovettaTest, AFolderStartedOnItsSecondShowPlaysOnOrRepeatsIt)
{
    for (const char* name : {"1.qvr", "2.qvr", "3.qvr"})
        writeShow(name, ShowSpec{});
    standalonetests::installSteppingClock();
    for (bool loop : {false, true}) {
        playerProfile().writeInt(CPlayerDlg::kLoopValue, loop ? 1 : 0);
        CRovettaApp app;
        // The box closed by its close button: the slide show, the choice it starts with.
        app.runHowToPlay = [](CHowToPlayDlg& dialog) {
            dialog.show();
            dialog.close();
        };
        std::vector<std::string> started;
        app.runPlayer = [&](CPlayerDlg& player) {
            EXPECT_EQ(player.loopRequest, loop);
            player.onShowStarted = [&](const std::string& path) {
                started.push_back(platform::fileNameOf(path));
                if (started.size() == 4)
                    player.CloseLater(1);
            };
            player.PlayList();
        };
        runProgram(app, showsFolder + "/2.qvr");
        EXPECT_EQ(app.choice, CHowToPlayDlg::kSlideShow);
        const std::vector<std::string> expected = loop ? std::vector<std::string>{"2.qvr", "2.qvr", "2.qvr", "2.qvr"}
                                                       : std::vector<std::string>{"2.qvr", "3.qvr", "1.qvr", "2.qvr"};
        EXPECT_EQ(started, expected) << "loop " << loop;
    }
}

// A show played again and again (loop on, or its turn on the play list coming round) is unpacked
// once: every pass plays the same copy, one copy is on the disk at a time, and none is left at
// the end. A show saved anew between two passes is read anew. Each pass unpacked a copy of its
// own before, and all of them stayed until the player closed: a show looping all evening filled
// the disk.
TEST_F(RovettaTest, AShowPlayedAgainIsUnpackedOnceAndNothingIsLeftAtTheEnd)
{
    const std::string party = writeShow("party.qvr", ShowSpec{kShowSlideShow, {0xC03030, 0x30C030, 0x3030C0}});
    standalonetests::installSteppingClock();
    const std::vector<std::string> before = workFolderEntries();
    struct Pass {
        std::string show;
        std::string folder;  // where its pictures were unpacked
        int slides = 0;
        size_t workFolders = 0;
    };
    // Rovetta on the party's show until so many passes have started, each noted as it starts
    // (and then told to onPass, with the count so far).
    const auto playPasses = [&](size_t count, const std::function<void(size_t)>& onPass = {}) {
        CRovettaApp app;
        app.runHowToPlay = [](CHowToPlayDlg&) {};
        std::vector<Pass> passes;
        app.runPlayer = [&](CPlayerDlg& player) {
            player.onShowStarted = [&](const std::string& path) {
                const CAssetBucketDB& list = *player.ShowDisplay()->GetBucket();
                passes.push_back({platform::fileNameOf(path), platform::folderOf(list.GetAt(0)->path),
                                  list.GetCount(), workFolderEntries().size()});
                if (onPass)
                    onPass(passes.size());
                if (passes.size() == count)
                    player.CloseLater(1);
            };
            player.PlayList();
        };
        runProgram(app, party);
        return passes;
    };
    struct Case {
        const char* name;
        bool loop;
        const char* other;  // a second show in the folder, or none
        std::vector<std::string> shows;
    } const cases[] = {
        {"looping", true, nullptr, {"party.qvr", "party.qvr", "party.qvr", "party.qvr", "party.qvr"}},
        {"two shows in turn", false, "quiz.qvr", {"party.qvr", "quiz.qvr", "party.qvr", "quiz.qvr", "party.qvr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.other)
            writeShow(c.other, ShowSpec{kShowSlideShow, {0x808080, 0x404040}});
        playerProfile().writeInt(CPlayerDlg::kLoopValue, c.loop ? 1 : 0);
        const std::vector<Pass> passes = playPasses(5);
        ASSERT_EQ(passes.size(), 5u);
        std::vector<std::string> shows;
        for (const Pass& pass : passes) {
            shows.push_back(pass.show);
            EXPECT_EQ(pass.workFolders, before.size() + 1) << pass.show << ": one unpacked copy at a time";
            EXPECT_EQ(pass.slides, pass.show == "party.qvr" ? 3 : 2);
        }
        EXPECT_EQ(shows, c.shows);
        if (c.loop) {
            for (const Pass& pass : passes)
                EXPECT_EQ(pass.folder, passes[0].folder) << "every pass plays the first pass's copy";
        }
        EXPECT_EQ(workFolderEntries(), before) << "nothing unpacked is left at the end";
        if (c.other)
            std::filesystem::remove(showsFolder + "/" + c.other);
    }

    // Saved anew while it loops: the next pass plays the new show, from a copy of its own.
    playerProfile().writeInt(CPlayerDlg::kLoopValue, 1);
    const std::vector<Pass> passes = playPasses(3, [&](size_t started) {
        if (started == 2)
            writeShow("party.qvr", ShowSpec{kShowSlideShow, {0x101010, 0x202020, 0x303030, 0x404040}});
    });
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[1].slides, 3);
    EXPECT_EQ(passes[2].slides, 4);
    EXPECT_NE(passes[2].folder, passes[1].folder);
    EXPECT_EQ(passes[2].workFolders, before.size() + 1);
    EXPECT_EQ(workFolderEntries(), before);
}

TEST_F(RovettaTest, ThePlayListIsTheFolderSortedWithoutCaseAndAlwaysHoldsTheChosenFile)
{
    for (const char* name : {"b.qvr", "A.qvr", "c.QVR", "d.txt"})
        testsupport::writeFile(showsFolder + "/" + name, "x");
    struct Case {
        const char* chosen;
        std::vector<std::string> names;
        int start;
    } const cases[] = {
        {"b.qvr", {"A.qvr", "b.qvr", "c.QVR"}, 1},
        {"c.QVR", {"A.qvr", "b.qvr", "c.QVR"}, 2},
        {"d.txt", {"d.txt", "A.qvr", "b.qvr", "c.QVR"}, 0},
    };
    for (const Case& c : cases) {
        const ShowFolderList list = CRovettaApp::PlayListFor(showsFolder + "/" + c.chosen);
        std::vector<std::string> names;
        for (const std::string& path : list.paths)
            names.push_back(platform::fileNameOf(path));
        EXPECT_EQ(names, c.names) << c.chosen;
        EXPECT_EQ(list.start, c.start) << c.chosen;
    }
    EXPECT_TRUE(ListShowsBeside("").paths.empty()) << "no path: no list, never the current directory";
    EXPECT_TRUE(ListShowsBeside("show.qvr").paths.empty());
}

TEST_F(RovettaTest, TheMosaicIsOfferedFromTenItemsAndTheBoxStartsOnTheSlideShow)
{
    struct Case {
        int items;
        bool mosaic;
    } const cases[] = {{9, false}, {10, true}, {-1, false}};
    for (const Case& c : cases) {
        CHowToPlayDlg dialog(c.items);
        EXPECT_EQ(dialog.windowTitle(), "How to play file");
        dialog.show();
        EXPECT_GE(dialog.width(), CHowToPlayDlg::TitleBarWidth(dialog.windowTitle()))
            << "wide enough for the window manager to write the whole title";
        EXPECT_EQ(dialog.button(CHowToPlayDlg::kIdMosaic)->isEnabled(), c.mosaic) << c.items;
        EXPECT_TRUE(dialog.button(CHowToPlayDlg::kIdSlideShow)->isChecked());
        EXPECT_EQ(dialog.choice, CHowToPlayDlg::kSlideShow);
        EXPECT_EQ(dialog.button(CHowToPlayDlg::kIdMosaic)->text(), "Play file as a Photo Mosaic");
        EXPECT_EQ(dialog.button(CHowToPlayDlg::kIdTileGame)->text(), "Play file as a Tile Game");
        EXPECT_EQ(dialog.button(CHowToPlayDlg::kIdSlideShow)->text(), "Play file as a Slideshow");
        dialog.button(CHowToPlayDlg::kIdTileGame)->click();
        EXPECT_EQ(dialog.choice, CHowToPlayDlg::kTileGame);
        dialog.button(CHowToPlayDlg::kIdMosaic)->click();
        EXPECT_EQ(dialog.choice, c.mosaic ? CHowToPlayDlg::kPhotoMosaic : CHowToPlayDlg::kTileGame)
            << "a disabled button chooses nothing";
    }
}

TEST_F(RovettaTest, WithoutAPathTheDialogAsksAndACancelTearsEverythingDown)
{
    const std::string chosen = writeShow("trip.qvr", ShowSpec{});
    struct Case {
        const char* name;
        const char* storedFolder;
        bool pick;
        const char* folderAfter;
    } const cases[] = {
        {"cancelled in the remembered folder", "/home/ann/Shows/", false, "/home/ann/Shows/"},
        {"cancelled, nothing remembered", "", false, ""},
        {"chosen", "/home/ann/Shows/", true, ""},
    };
    for (const Case& c : cases) {
        auto profile = playerProfile();
        profile.remove(CRovettaApp::kFolderValue);
        if (*c.storedFolder)
            profile.writeString(CRovettaApp::kFolderValue, c.storedFolder);
        auto& picker = testsupport::filePicker();
        picker.requests.clear();
        if (c.pick)
            picker.results.push_back(platform::FileDialogResult{true, {chosen}, ""});
        CRovettaApp app;
        bool played = false;
        app.runPlayer = [&](CPlayerDlg&) { played = true; };
        app.runHowToPlay = [](CHowToPlayDlg&) {};
        runProgram(app, "");

        ASSERT_EQ(picker.requests.size(), 1u) << c.name;
        EXPECT_EQ(picker.requests[0].filter, constants::kShowFileFilter);
        const std::string start = *c.storedFolder ? c.storedFolder : g_dirTree->assetRoot + "/_Slideshow";
        EXPECT_EQ(picker.requests[0].startFolder, start) << c.name;
        EXPECT_EQ(app.ending, c.pick ? CRovettaApp::Ending::Played : CRovettaApp::Ending::NoShowChosen) << c.name;
        EXPECT_EQ(played, c.pick) << c.name;
        const std::string folderAfter = c.pick ? showsFolder + "/" : c.folderAfter;
        EXPECT_EQ(playerProfile().readString(CRovettaApp::kFolderValue).value_or(""), folderAfter) << c.name;
    }
}

TEST_F(RovettaTest, ARelativePathOnTheCommandLinePlaysFromItsFolder)
{
    writeShow("here.qvr", ShowSpec{});
    writeShow("next.qvr", ShowSpec{});
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(showsFolder)));
    CRovettaApp app;
    app.runHowToPlay = [](CHowToPlayDlg&) {};
    std::vector<std::string> list;
    app.runPlayer = [&](CPlayerDlg& player) { list = player.playList; };
    runProgram(app, "here.qvr");
    QDir::setCurrent(before);
    EXPECT_EQ(list, (std::vector<std::string>{showsFolder + "/here.qvr", showsFolder + "/next.qvr"}));
    EXPECT_TRUE(testsupport::filePicker().requests.empty());
}

TEST_F(RovettaTest, TileGamesSolvedUnaidedAreCongratulatedAndSolveIsNot)
{
    showtests::installSpreadRandom();
    const std::string show = writeShow("tiles.qvr", ShowSpec{kShowSlideShow, {0xC03030, 0x3030C0}});
    const size_t workEntries = workFolderEntries().size();
    struct Case {
        const char* name;
        bool useSolve;
        std::vector<std::string> messages;
    } const cases[] = {
        {"N 4 then N 16, both unaided", false, {"Congratulations!  You have solved the hardest Level!"}},
        {"Solve in the second", true, {}},
    };
    for (const Case& c : cases) {
        testsupport::messageBoxes().texts.clear();
        int game = 0;
        showtests::ModalDriver driver(showtests::eachTileGame([&](CTileGameDlg& dlg) {
            EXPECT_EQ(dlg.variant(), CTileGameDlg::Variant::Player);
            if (game++ == 0) {
                EXPECT_EQ(dlg.tilesPerSide(), 4);
                pressKey(dlg, Qt::Key_Space);  // scrambled
            } else {
                pressKey(dlg, Qt::Key_I);  // 8 a side
                pressKey(dlg, Qt::Key_I);  // 16 a side
                EXPECT_EQ(dlg.tilesPerSide(), 16);
                if (c.useSolve) {
                    dlg.RunAction(CTileGameDlg::kSolve);
                    return;
                }
            }
            showtests::solveByHand(dlg);
        }));
        CRovettaApp app;
        EXPECT_EQ(app.PlayTileGames(show), 1) << c.name;
        EXPECT_EQ(game, 2) << c.name;
        EXPECT_EQ(testsupport::messageBoxes().texts, c.messages) << c.name;
    }
    EXPECT_EQ(workFolderEntries().size(), workEntries) << "the show's unpacked files go after the games";
}

TEST_F(RovettaTest, MosaicsFollowEachOtherWithTheShowsSettingsAndTheLastStays)
{
    for (int i = 0; i < 60; ++i)
        addPicture(0x808080, 0xF80000, 0x0000F8, 120, 120, uint32_t(100 + i));
    writeThumbnails();
    const std::string show = writeShow("m.qvr", ShowSpec{kShowMosaic, {0xC02020, 0x2020C0}});
    int mosaics = 0;
    showtests::ModalDriver driver([&](QWidget* w) {
        testsupport::clock().advance(1.0);
        auto* d = dynamic_cast<CEffectDlg*>(w);
        if (!d)
            return;
        if (!d->property("seen").toBool()) {
            d->setProperty("seen", true);
            ++mosaics;
            EXPECT_EQ(d->options().tileSize, 64);
        }
        // The first ends by itself once built; the last stays until cancelled.
        if (mosaics == 2 && !d->building() && d->tileTotal() > 0 && d->tilesStarted() == d->tileTotal())
            d->reject();
    });
    CRovettaApp app;
    EXPECT_EQ(app.PlayMosaics(show), 2);
    EXPECT_EQ(mosaics, 2);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

TEST(PlayerWindowPlace, TheRememberedWindowIsKeptOnTheScreen)
{
    const Rect desk{0, 0, 1280, 1024};
    struct Case {
        const char* name;
        Rect remembered;
        Rect kept;
    } const cases[] = {
        {"inside stays", {100, 80, 740, 560}, {100, 80, 740, 560}},
        {"off to the right comes back", {2000, 80, 2640, 560}, {640, 80, 1280, 560}},
        {"above the top comes down", {100, -400, 740, 80}, {100, 0, 740, 480}},
        {"larger than the screen shrinks to it", {-50, -50, 3000, 2000}, {0, 0, 1280, 1024}},
        {"too small grows to the least size", {10, 10, 20, 20}, {10, 10, 10 + 324, 10 + 200}},
        {"upside down becomes the default", {500, 500, 100, 100}, {320, 272, 960, 752}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPlayerDlg::KeepOnScreen(c.remembered, desk), c.kept) << c.name;
}

// The player's window has a bitmap frame of its own (title, window buttons, menu, transport):
// the window manager's frame would stand over it, a second title bar with a second close
// button. It stays frameless windowed, full screen and windowed again, however it started.
TEST_F(RovettaTest, ThePlayersWindowWearsItsOwnFrameOnly)
{
    for (const bool startFullScreen : {false, true}) {
        SCOPED_TRACE(startFullScreen ? "started full screen" : "started windowed");
        playerProfile().writeInt(CPlayerDlg::kFullScreenValue, startFullScreen ? 1 : 0);
        CPlayerDlg player;
        player.SetPlayList({}, 0);
        player.SetupPlayList();
        player.startPlayListOnPaint = false;
        player.show();
        QCoreApplication::processEvents();
        if (startFullScreen)
            player.ShowCursorAgain();
        // The full-screen bar, clicked where it is drawn, out and in again.
        for (int click = 0; click < 2; ++click) {
            EXPECT_TRUE(player.windowFlags() & Qt::FramelessWindowHint) << "full screen " << player.fullScreen;
            player.RelayoutBars();
            const Rect bar = player.bars.size() > 8 ? player.bars[8]->bounds : Rect{};
            ASSERT_FALSE(bar.isEmpty());
            const bool wasFullScreen = player.fullScreen;
            QTest::mouseClick(&player, Qt::LeftButton, Qt::NoModifier,
                              QPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
            ASSERT_NE(player.fullScreen, wasFullScreen) << "the click switched it";
        }
        EXPECT_TRUE(player.windowFlags() & Qt::FramelessWindowHint) << "full screen " << player.fullScreen;
        player.CloseLater(1);
    }
}

namespace {

// Whether the process catches the signal (its handler is installed), from /proc.
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1u;
    }
    return false;
}

// The test's own end to a run that a signal should have ended: once the deadline passes it
// closes the modal windows (again every 20 ms, as a series opens the next), so a signal that
// closes nothing fails its case instead of leaving the test waiting for ever. The program
// catches the ending signals itself, so nothing outside would end the wait but a kill.
class CloseDeadline {
public:
    explicit CloseDeadline(std::chrono::milliseconds limit)
    {
        m_timer.setSingleShot(false);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_passed = true;
            m_timer.setInterval(20);
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->isModal())
                    window->close();
            }
        });
        m_timer.start(limit);
    }
    bool passed() const { return m_passed; }

private:
    QTimer m_timer;
    bool m_passed = false;
};

}  // namespace

// SIGTERM, SIGINT or SIGHUP while the stand-alone player plays, asks how to play or runs a tile
// game: what is on screen closes, nothing more opens, the show's unpacked files go and the
// process-wide objects are torn down; the signals' own handling is back afterwards.
TEST_F(RovettaTest, AnEndingSignalClosesWhatIsOnScreenAndLeavesNothingBehind)
{
    const std::string show = writeShow("long.qvr", ShowSpec{kShowSlideShow, {0xC03030, 0x3030C0}, true, 600000});
    const std::vector<std::string> before = workFolderEntries();
    enum class Where { Playing, HowToPlay, TileGame };
    struct Case {
        const char* name;
        Where where;
        int signalNumber;
    } const cases[] = {
        {"SIGTERM while the slide show plays", Where::Playing, SIGTERM},
        {"SIGINT in the how-to-play box", Where::HowToPlay, SIGINT},
        {"SIGHUP during a tile game", Where::TileGame, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messageBoxes().texts.clear();
        CRovettaApp app;
        bool raised = false;
        size_t unpackedMeanwhile = 0;
        const auto raiseOnce = [&] {
            if (raised)
                return;
            raised = true;
            unpackedMeanwhile = workFolderEntries().size();
            std::raise(c.signalNumber);
        };
        showtests::ModalDriver driver([&](QWidget* modal) {
            auto* player = dynamic_cast<CPlayerDlg*>(modal);
            if ((c.where == Where::Playing && player && player->inBlockingPlay) ||
                (c.where == Where::HowToPlay && dynamic_cast<CHowToPlayDlg*>(modal)) ||
                (c.where == Where::TileGame && dynamic_cast<CTileGameDlg*>(modal)))
                raiseOnce();
        });
        bool played = false;
        if (c.where != Where::HowToPlay) {
            app.runHowToPlay = [&](CHowToPlayDlg& dialog) {
                if (c.where == Where::TileGame)
                    dialog.button(CHowToPlayDlg::kIdTileGame)->click();
            };
        }
        const auto realPlayer = app.runPlayer;
        app.runPlayer = [&](CPlayerDlg& player) {
            played = true;
            realPlayer(player);
        };
        {
            // A run takes a few seconds under the sanitizers, the signal early in it; on a loaded
            // machine the same run took up to 82 s. The three cases stay inside CTest's 300 s.
            CloseDeadline deadline(std::chrono::seconds(90));
            runProgram(app, show);
            EXPECT_FALSE(deadline.passed()) << "the signal left windows open: the test closed them after 90 s";
        }

        EXPECT_TRUE(raised);
        EXPECT_EQ(app.endingSignal(), c.signalNumber);
        EXPECT_EQ(app.ending, CRovettaApp::Ending::Signalled);
        EXPECT_EQ(played, c.where == Where::Playing) << "nothing plays after the signal";
        if (c.where != Where::HowToPlay)
            EXPECT_GT(unpackedMeanwhile, before.size()) << "the show was unpacked";
        EXPECT_EQ(workFolderEntries(), before) << "what the run unpacked is gone";
        EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible()) << "a window stays open";
        struct sigaction now = {};
        sigaction(c.signalNumber, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

// The program itself ends normally, with status 0, on each of the three signals, and leaves
// no empty work folder behind (one that an earlier run left empty goes too, and so does the show
// a run that was killed left unpacked).
TEST_F(RovettaTest, TheProgramEndsWithStatusZeroOnEachEndingSignal)
{
    const std::string show = writeShow("one.qvr", ShowSpec{});
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const QString cache = QString::fromStdString(testsupport::makeTempFolder("rovettacache"));
        const QString workFolder = cache + "/quorvane/temp";
        ASSERT_TRUE(QDir().mkpath(workFolder));
        testsupport::writeFile(workFolder.toStdString() + "/p4194300-1/party_0.jpg", "a killed run's");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        QProcess rovetta;
        rovetta.setProcessEnvironment(environment);
        rovetta.setProcessChannelMode(QProcess::ForwardedChannels);
        rovetta.start(QStringLiteral(QUORVANE_ROVETTA), {QString::fromStdString(show)});
        ASSERT_TRUE(rovetta.waitForStarted(30000));
        // Once the program handles the signal it waits in the how-to-play box.
        EXPECT_TRUE(QTest::qWaitFor([&] { return catches(rovetta.processId(), signalNumber); }, 60000));
        ::kill(pid_t(rovetta.processId()), signalNumber);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rovetta.state() == QProcess::NotRunning; }, 60000));
        if (rovetta.state() != QProcess::NotRunning) {
            rovetta.kill();
            rovetta.waitForFinished(30000);
        }
        EXPECT_EQ(rovetta.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(rovetta.exitCode(), 0);
        EXPECT_FALSE(QDir(workFolder).exists()) << "the empty work folder stays";
    }
}
