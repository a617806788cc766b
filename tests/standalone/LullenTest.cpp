/*
 * Tests for the screen-saver program, covering the application object's configure, message and run
 * modes and the background window's rotation over a folder of show files. LullenAppTest gives each
 * test a fresh asset root in Product scope before any application object exists. RotationTest
 * builds on the program fixture for the screen-saver kind, and recordPlays swaps the background
 * window's players for recorders, so a test checks which shows were read and played without real
 * playback. Tests that need real modal windows use a ModalDriver whose callback receives a window,
 * and from there advance the test clock, press keys or raise a signal. File-picker requests,
 * message-box texts and the settings profile are shared test state, and the case loops clear them
 * before each case.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <csignal>
#include <filesystem>
#include <set>

#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Constants.h"
#include "platform/Cursor.h"
#include "platform/Settings.h"
#include "shell/CBucketDisplay.h"
#include "shows/CEffectDlg.h"
#include "shows/CPlayerDlg.h"
#include "standalone/CDlgBackground.h"
#include "standalone/CLullenApp.h"
#include "StandaloneFixtures.h"

using standalonetests::ShowSpec;

namespace {

// Sends only a key press, with no release, through sendEvent, so the widget's handler has run
// before this returns.
void pressKey(QWidget& w, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

// The screen saver's per-profile store, where CLullenApp keeps the configured show file and its
// folder.
platform::SettingsStore saverProfile()
{
    return platform::SettingsStore(platform::SettingsStore::Scope::Profile, platform::ProgramKind::ScreenSaver);
}

// The whole program: the application object makes and deletes the process-wide objects.
class LullenAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A temporary folder per test, so the expected default dialog folder root + "/_Slideshow"
        // never points into another test's data.
        root = testsupport::makeTempFolder("saver") + "/KVT";
        platform::SettingsStore(platform::SettingsStore::Scope::Product)
            .writeString(constants::kRegAssetRootFolder, root);
    }
    std::string root;
};

// The rotation: the background window over the show files of a folder.
class RotationTest : public standalonetests::ProgramTest {
protected:
    RotationTest() : ProgramTest(platform::ProgramKind::ScreenSaver) {}

    // Players that only record what they were given; the slide-show player ends the rotation
    // after the given number of shows.
    void recordPlays(CDlgBackground& background, int stopAfter)
    {
        // Each player call goes through here; when the count of plays reaches stopAfter it ends
        // the rotation. With stopAfter 4, the fourth play calls EndRotation. Every play returns
        // Finished, so only this call stops the rotation.
        auto record = [this, &background, stopAfter](const std::string& what) {
            played.push_back(what);
            if (int(played.size()) == stopAfter)
                background.EndRotation();
            return CDlgBackground::Played::Finished;
        };
        background.players.slideShow = [record](CBucketDisplay& show, QWidget*) {
            // A show read with no items, such as a damaged package, must be passed over and never
            // reach this player.
            EXPECT_GT(show.GetCount(), 0) << "only a show with items plays";
            return record("slides");
        };
        background.players.tileGame = [record](CAssetBucketDB&, QWidget*) { return record("tiles"); };
        background.players.mosaics = [record](CAssetBucketDB&, QWidget*) { return record("mosaics"); };
        // Counts fallback calls instead of showing the picture; the tests expect at most one per
        // run.
        background.players.fallback = [this](QWidget*) { ++fallbacks; };
        // Records the file name, marked " (empty)" when no items were read, and the number of
        // work-folder entries at that moment. The tests use those counts to check that at most one
        // show is unpacked at a time.
        background.onShowRead = [this](const std::string& path, int items) {
            read.push_back(platform::fileNameOf(path) + (items > 0 ? "" : " (empty)"));
            unpackedWhileRead.push_back(int(workFolderEntries().size()));
        };
    }

    std::vector<std::string> played;
    std::vector<std::string> read;
    std::vector<int> unpackedWhileRead;
    int fallbacks = 0;
};

}  // namespace

TEST_F(LullenAppTest, ConfigureWritesTheShowAndItsFolderOnlyWhenAShowIsChosen)
{
    // One configure run: the folder stored beforehand, the file the picker returns, and the
    // expected start folder and stored values afterwards.
    struct Case {
        const char* name;
        const char* storedFolder;   // "LullenFolder" before, "" for none
        const char* chosen;         // "" cancels
        const char* startFolder;    // where the dialog opens; "*" for the collection's show folder
        const char* showAfter;
        const char* folderAfter;
    } const cases[] = {
        {"cancelled", "/home/ann/Old/", "", "/home/ann/Old/", "/home/ann/Old/x.qvr", "/home/ann/Old/"},
        {"chosen", "/home/ann/Old/", "/home/ann/Trips/b.qvr", "/home/ann/Old/", "/home/ann/Trips/b.qvr",
         "/home/ann/Trips/"},
        {"first time", "", "/media/shows/a.qvr", "*", "/media/shows/a.qvr", "/media/shows/"},
    };
    for (const Case& c : cases) {
        auto profile = saverProfile();
        // Clears the previous case's folder. The show-file value is left alone, so in "first time"
        // the start folder falls back to the collection's show folder even though a show file is
        // still stored, which shows the start folder comes from the folder value.
        profile.remove(CLullenApp::kFolderValue);
        if (*c.storedFolder) {
            profile.writeString(CLullenApp::kFolderValue, c.storedFolder);
            profile.writeString(CLullenApp::kShowFileValue, std::string(c.storedFolder) + "x.qvr");
        }
        auto& picker = testsupport::filePicker();
        picker.requests.clear();
        if (*c.chosen)
            picker.results.push_back(platform::FileDialogResult{true, {c.chosen}, ""});

        CLullenApp app;
        // In "-c" mode InitInstance returns false, so the program never goes on to run a show.
        EXPECT_FALSE(app.InitInstance(ParseLullenArguments({"-c"})));

        ASSERT_EQ(picker.requests.size(), 1u) << c.name;
        EXPECT_EQ(picker.requests[0].filter, constants::kShowFileFilter) << c.name;
        const std::string start = std::string(c.startFolder) == "*" ? root + "/_Slideshow" : c.startFolder;
        EXPECT_EQ(picker.requests[0].startFolder, start) << c.name;
        EXPECT_EQ(saverProfile().readString(CLullenApp::kShowFileValue).value_or(""), c.showAfter) << c.name;
        EXPECT_EQ(saverProfile().readString(CLullenApp::kFolderValue).value_or(""), c.folderAfter) << c.name;
        // The app creates the process-wide folder object for configuring and deletes it again
        // before InitInstance returns.
        EXPECT_EQ(g_dirTree, nullptr) << c.name << ": the folder-and-settings object is gone again";
        // A choice is confirmed with the show and its folder; a cancel says nothing.
        std::vector<std::string> told;
        if (*c.chosen) {
            const std::string chosen = c.chosen;
            // Expected confirmation: kConfiguredStart, the name after the last '/', ":\n" and the
            // folder. "/home/ann/Trips/b.qvr" gives "b.qvr:\n/home/ann/Trips/".
            told.push_back(CLullenApp::kConfiguredStart + chosen.substr(chosen.rfind('/') + 1) + ":\n" +
                           c.folderAfter);
        }
        EXPECT_EQ(testsupport::messageBoxes().texts, told) << c.name;
        testsupport::messageBoxes().texts.clear();
    }
}

TEST_F(LullenAppTest, TheMessageModesAndAPreviewWithoutAWindow)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> messages;
    } const cases[] = {
        {{"/t"}, {"Test"}},
        {{"/a", "123"}, {"PasswordChange"}},
        {{"/p"}, {"failed", "failed dlg"}},
        {{"-window-id", "nonsense"}, {"failed", "failed dlg"}},
    };
    for (const Case& c : cases) {
        testsupport::messageBoxes().texts.clear();
        CLullenApp app;
        app.InitInstance(ParseLullenArguments(c.arguments));
        EXPECT_EQ(testsupport::messageBoxes().texts, c.messages) << c.arguments[0];
        // None of these modes may open the file picker; only "-c" does.
        EXPECT_TRUE(testsupport::filePicker().requests.empty()) << "no mode but configure asks for a file";
    }
}

TEST_F(RotationTest, TheRotationStartsAtTheConfiguredShowAndWrapsRound)
{
    for (const char* name : {"a.qvr", "B.qvr", "c.qvr"})
        writeShow(name, ShowSpec{});
    // Written like a show but skipped by its extension, so showList holds three entries.
    writeShow("notes.txt", ShowSpec{});  // not a show file by its name
    const int before = int(workFolderEntries().size());

    CDlgBackground background(showsFolder + "/B.qvr");
    recordPlays(background, 4);
    EXPECT_EQ(background.exec(), 1);

    // The order a, B, c with the rotation starting at B gives B, c, a, B. That order places "B"
    // between "a" and "c", so the list is sorted ignoring case.
    EXPECT_EQ(read, (std::vector<std::string>{"B.qvr", "c.qvr", "a.qvr", "B.qvr"}));
    EXPECT_EQ(played.size(), 4u);
    EXPECT_EQ(background.showList().size(), 3u);
    EXPECT_EQ(fallbacks, 0);
    // One show is unpacked at a time, and nothing is left of any afterwards.
    for (int entries : unpackedWhileRead)
        EXPECT_LE(entries, before + 1);
    // Each show's unpacked files are removed before the next one is read, and after the last one
    // as well.
    EXPECT_EQ(int(workFolderEntries().size()), before);
}

TEST_F(RotationTest, WithNothingToPlayTheFallbackPictureShowsAfterExactlyOnePass)
{
    ShowSpec neverPlays;
    neverPlays.everyDay = false;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, ShowSpec>> files;
        std::string configured;  // inside the shows folder, or "" for no configured show at all
        std::vector<std::string> read;
    } const cases[] = {
        {"every show unscheduled", {{"a.qvr", neverPlays}, {"b.qvr", neverPlays}, {"c.qvr", neverPlays}}, "c.qvr",
         {"c.qvr", "a.qvr", "b.qvr"}},
        {"no show configured", {{"a.qvr", ShowSpec{}}}, "", {}},
        {"an empty folder", {}, "gone.qvr", {}},
    };
    for (const Case& c : cases) {
        for (const std::string& name : platform::listDirectory(showsFolder, platform::ListFlags::Files))
            std::remove((showsFolder + "/" + name).c_str());
        for (const auto& [name, spec] : c.files)
            writeShow(name, spec);
        read.clear();
        played.clear();
        fallbacks = 0;
        CDlgBackground background(c.configured.empty() ? std::string() : showsFolder + "/" + c.configured);
        recordPlays(background, 100);
        EXPECT_EQ(background.exec(), 1) << c.name;
        EXPECT_EQ(read, c.read) << c.name;
        EXPECT_TRUE(played.empty()) << c.name;
        EXPECT_EQ(fallbacks, 1) << c.name;
        EXPECT_FALSE(background.playedSomething()) << c.name;
    }
}

TEST_F(RotationTest, ADamagedShowFileIsPassedOverAndTheOthersPlayByTheirKind)
{
    writeShow("a.qvr", ShowSpec{kShowTileGame});
    // A package whose item count claims far more than the file holds.
    const std::string damaged = writeShow("b.qvr", ShowSpec{});
    std::string bytes = testsupport::readFileText(damaged);
    // Cuts the package to at most 200 bytes; a shorter file stays as it is. Its header then claims
    // more items than it holds, and the read yields zero items.
    bytes.resize(std::min<size_t>(bytes.size(), 200));
    testsupport::writeFile(damaged, bytes);
    writeShow("c.qvr", ShowSpec{});

    CDlgBackground background(showsFolder + "/a.qvr");
    // Only plays count toward the limit, so the skipped b.qvr does not bring the stop forward: the
    // sequence is a tiles, c slides, a tiles.
    recordPlays(background, 3);
    background.exec();
    EXPECT_EQ(read, (std::vector<std::string>{"a.qvr", "b.qvr (empty)", "c.qvr", "a.qvr"}));
    EXPECT_EQ(played, (std::vector<std::string>{"tiles", "slides", "tiles"}));
}

TEST_F(RotationTest, MosaicShowsReadTheCollectionOnceAndNeedTwoPicturesInIt)
{
    // The collection on disk is empty when the first mosaic show comes up.
    g_mainDB->Clear();
    writeShow("a.qvr", ShowSpec{kShowMosaic});
    writeShow("b.qvr", ShowSpec{kShowMosaic, {0x101010, 0x202020}});
    CDlgBackground background(showsFolder + "/a.qvr");
    recordPlays(background, 100);
    // Replaces the recorder from recordPlays, so read holds plain names with no " (empty)" marks.
    background.onShowRead = [&](const std::string& path, int) {
        read.push_back(platform::fileNameOf(path));
        // Pictures arrive in the collection's file after the first read: reading it again
        // would find them.
        if (read.size() == 2) {
            std::filesystem::create_directories(g_dirTree->dataFolder);
            CMainAssetDB grown;
            for (int i = 0; i < 5; ++i) {
                auto item = pictureAt(folder + "/late" + std::to_string(i) + ".jpg", uint32_t(900 + i));
                grown.Add(std::move(item));
            }
            ASSERT_TRUE(grown.Save());
        }
    };
    EXPECT_EQ(background.exec(), 1);
    EXPECT_TRUE(background.databaseLoaded());
    // The count stays 0, so the collection loaded for a.qvr was not read again for b.qvr even
    // though the file on disk now has five pictures.
    EXPECT_EQ(g_mainDB->GetCount(), 0) << "the collection is read at most once";
    EXPECT_TRUE(played.empty()) << "no mosaic without two pictures in the collection";
    EXPECT_EQ(read, (std::vector<std::string>{"a.qvr", "b.qvr"})) << "one pass, then the fallback";
    EXPECT_EQ(fallbacks, 1);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "the screen saver shows no message box";
}

TEST_F(RotationTest, AKeyDuringTheSecondOfThreeMosaicsEndsTheRotation)
{
    for (int i = 0; i < 20; ++i)
        addPicture(0x808080, 0xF80000, 0x0000F8, 120, 120, uint32_t(100 + i));
    writeThumbnails();
    writeShow("m.qvr", ShowSpec{kShowMosaic, {0xC02020, 0x20C020, 0x2020C0}});
    writeShow("n.qvr", ShowSpec{});

    CDlgBackground background(showsFolder + "/m.qvr");
    // recordPlays is not used here, so only these two players are replaced and the mosaics run in
    // the real effect dialog.
    int slideShows = 0;
    int fallbacks = 0;
    background.players.slideShow = [&](CBucketDisplay&, QWidget*) {
        ++slideShows;
        return CDlgBackground::Played::Finished;
    };
    background.players.fallback = [&](QWidget*) { ++fallbacks; };
    std::vector<const QWidget*> mosaics;
    showtests::ModalDriver driver([&](QWidget* w) {
        // Every driver call moves the test clock one second, so the mosaics advance without real
        // waiting.
        testsupport::clock().advance(1.0);
        auto* mosaic = dynamic_cast<CEffectDlg*>(w);
        if (!mosaic || mosaic->property("seen").toBool())
            return;
        // The "seen" property makes each mosaic dialog count once, however often the driver is
        // called while it is up.
        mosaic->setProperty("seen", true);
        mosaics.push_back(mosaic);
        EXPECT_EQ(mosaic->options().tileSize, 64) << "each mosaic takes the show's settings";
        if (mosaics.size() == 2)
            pressKey(*mosaic, Qt::Key_A);
    });
    EXPECT_EQ(background.exec(), 1);
    EXPECT_EQ(mosaics.size(), 2u) << "the third mosaic never starts";
    EXPECT_TRUE(background.endedByInput());
    EXPECT_EQ(slideShows, 0) << "nothing plays after the key";
    EXPECT_EQ(fallbacks, 0);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "20 pictures, yet no few-pictures box";
    // The run hides the cursor, and the counter must be balanced again when it ends.
    EXPECT_EQ(platform::cursorCounter(), 0) << "the cursor is back once the screen saver ends";
}

TEST_F(RotationTest, TheFallbackPlayerShowsTheScreenSaverPictureUntilAKey)
{
    CPlayerDlg player;
    player.Setup(nullptr, false, nullptr, true);
    Img32 picture;
    ASSERT_TRUE(picture.LoadAny(g_dirTree->systemFolder + "/" + constants::kScreenSaverPicture));
    // The reference is the file's pixel at (2, 2) without the top byte, compared later with the
    // pixel the player drew there.
    const uint32_t corner = picture.pixel(2, 2) & 0xFFFFFF;
    picture.Free();
    bool looked = false;
    // The player goes full screen before its modal run, so the driver looks at it directly.
    showtests::ModalDriver driver([&](QWidget*) {
        // Waits until the player is visible and has finished its first paint before comparing
        // pixels.
        if (looked || player.firstPaint || !player.isVisible())
            return;
        if (player.pixel(2, 2) != corner)
            return;  // not drawn yet
        looked = true;
        // Stretched over the whole screen: the middle is the picture's middle, not black.
        EXPECT_NE(player.pixel(player.width() / 2, player.height() / 2), 0u);
        // Any key, even Shift alone, ends the fallback player's modal run.
        pressKey(player, Qt::Key_Shift);
    });
    player.exec();
    EXPECT_TRUE(looked);
}

TEST_F(LullenAppTest, SigtermDuringAShowEndsItInOrderAndEmptiesTheWorkFolder)
{
    platform::setProgramKind(platform::ProgramKind::ScreenSaver);
    standalonetests::installSteppingClock();
    // A show of long slides, written with a folder-and-settings object of its own.
    const std::string showsFolder = testsupport::makeTempFolder("sigterm");
    {
        // The show is written with a temporary folder object that exists only in this block,
        // because the application object creates and deletes its own later.
        auto tree = std::make_unique<CDirTree>();
        g_dirTree = tree.get();
        CAssetBucketDB show;
        Img32 img;
        ASSERT_TRUE(img.Create(64, 48));
        img.Fill(0x3060C0);
        ASSERT_TRUE(img.SaveAs(showsFolder + "/slide.bmp", 1));
        img.Free();
        auto item = std::make_unique<CAssetImage>(showsFolder + "/slide.bmp");
        item->guid = AssetGuid::fromWords(77, 1, 2, 3);
        show.Add(std::move(item), -1, nullptr);
        // A display time of 600000 keeps the single slide up for the whole test, and the seven day
        // flags from kPlayMonday on let the show play on any weekday.
        show.settings[CAssetBucketDB::kDisplayTime] = 600000;
        for (int i = 0; i < 7; ++i)
            show.settings[CAssetBucketDB::kPlayMonday + i] = 1;
        ASSERT_TRUE(show.SavePackage(64, 48, showsFolder + "/long.qvr"));
        // Cleared before the unique_ptr frees the tree at the end of the block, so the global
        // never points at a freed object.
        g_dirTree = nullptr;
    }
    saverProfile().writeString(CLullenApp::kShowFileValue, showsFolder + "/long.qvr");

    bool raised = false;
    size_t unpackedDuringShow = 0;
    showtests::ModalDriver driver([&](QWidget*) {
        if (raised)
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* player = dynamic_cast<CPlayerDlg*>(window);
            if (!player || !player->isVisible() || player->firstPaint)
                continue;
            raised = true;
            unpackedDuringShow = platform::listDirectory(platform::WorkFolders::base()).size();
            // Raised once, while the player is visible and has painted, so the signal arrives in
            // the middle of a running show.
            std::raise(SIGTERM);
            return;
        }
    });
    CLullenApp app;
    // The run would lower this test's own thread for the rest of the program.
    int lowered = 0;
    // Counts the call instead of lowering the priority, since that would slow the rest of the test
    // run.
    app.lowerPriority = [&lowered] { ++lowered; };
    app.InitInstance(ParseLullenArguments({"-root"}));

    EXPECT_EQ(lowered, 1) << "the screen saver yields to every other program for its run";
    EXPECT_TRUE(raised);
    EXPECT_EQ(app.endingSignal(), SIGTERM);
    // The show's files were in the work folder while it played, and the checks below require that
    // folder to be "tempss" and empty after the signal.
    EXPECT_GE(unpackedDuringShow, 1u) << "the show was unpacked into tempss";
    EXPECT_TRUE(platform::WorkFolders::base().ends_with("/tempss"));
    EXPECT_TRUE(platform::listDirectory(platform::WorkFolders::base()).empty());
    EXPECT_EQ(g_dirTree, nullptr);
    EXPECT_EQ(g_logger, nullptr);
    EXPECT_EQ(g_mainDB, nullptr);
    // The handlers are the default ones again once the application object is done.
    struct sigaction now = {};
    sigaction(SIGTERM, nullptr, &now);
    // The app restored the default SIGTERM action when it finished.
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(RotationTest, SlideShowsThatEndOnTheirOwnLetTheRotationGoOnInTheRealPlayer)
{
    standalonetests::installSteppingClock();
    writeShow("a.qvr", ShowSpec{});
    writeShow("b.qvr", ShowSpec{});
    CDlgBackground background(showsFolder + "/a.qvr");
    // Keeps the real slide-show player so that each show plays and ends on its own under the
    // stepping clock.
    const auto realPlayer = background.players.slideShow;
    std::vector<std::string> shown;
    background.players.slideShow = [&](CBucketDisplay& show, QWidget* owner) {
        const CDlgBackground::Played played = realPlayer(show, owner);
        EXPECT_EQ(played, CDlgBackground::Played::Finished);
        // Records the show by its first item's file name; with a and b the sequence runs a, b, a
        // before the third call ends the rotation.
        shown.push_back(platform::fileNameOf(show.GetBucket()->GetAt(0)->path));
        if (shown.size() == 3)
            background.EndRotation();
        return played;
    };
    EXPECT_EQ(background.exec(), 1);
    ASSERT_EQ(shown.size(), 3u) << "the window stays up from one show to the next";
    // The rotation ended through EndRotation, not through input, so endedByInput stays false.
    EXPECT_FALSE(background.endedByInput());
}
