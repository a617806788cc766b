// The main screen over a collection of the test's own and the shipped program data.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fakes.h"
#include "ScreenFixture.h"
#include "TestEnv.h"
#include "tests/shell/MainScreenFixture.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "shell/CAboutDlg.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CInterModeDlg.h"
#include "shell/COptionsDlg.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CTavinApp.h"
#include "shell/CTavinDlg.h"
#include "shell/CUIBar.h"
#include "shell/CollageFrames.h"
#include "shell/Look.h"
#include "shell/ProgramOptions.h"
#include "shell/ScreenOpeners.h"

namespace fs = std::filesystem;

namespace {

// The main screen's world: the folder-and-settings object over a collection root of the
// test's own (its first run put the ten samples into "_New"), the shipped system folder, the
// log, an empty collection database and the application object. The purge replaces the
// database object: the test holds it only through the pointer.
class MainScreenTest : public shelltests::MainScreenFixture {
protected:
    MainScreenTest() : MainScreenFixture("main") {}

    // TheStartTipTellsWhetherFilesWait points g_helpSystem at a CHelpSystem on its own stack.
    // Clearing the global here keeps later tests from reaching that object after it is gone.
    void TearDown() override
    {
        g_helpSystem = nullptr;
        MainScreenFixture::TearDown();
    }

    // Removes only the plain files directly in _New (ListFlags::Files), which takes away the
    // samples the first run left there; subfolders stay.
    void emptyWaitingFolder()
    {
        for (const std::string& name : platform::listDirectory(root + "/_New", platform::ListFlags::Files))
            fs::remove(root + "/_New/" + name);
    }

    // A picture item of the collection over a 24-bit file of the picture.
    void addPicture(const QImage& picture, int rank)
    {
        // The file name uses the current item count, so each call writes a new file. The guid's
        // first word, count + 1, likewise differs per item. The folder is always ThreeStars,
        // whatever rank is passed: the rank lives only on the record.
        const std::string path = root + "/Trip/ThreeStars/p" + std::to_string(g_mainDB->GetCount()) + ".bmp";
        fs::create_directories(fs::path(path).parent_path());
        // Converting to RGB888 makes the BMP 24-bit. A failed save stops the test here.
        ASSERT_TRUE(picture.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "BMP"));
        auto item = std::make_unique<CAssetImage>(path);
        item->guid = AssetGuid::fromWords(uint32_t(g_mainDB->GetCount() + 1), 7, 7, 7);
        item->rank = rank;
        g_mainDB->Add(std::move(item));
    }

    // Keeps only each played sound's file name, in play order, so tests can compare names without
    // the system folder path.
    static std::vector<std::string> playedSounds()
    {
        std::vector<std::string> names;
        for (const auto& [path, asynchronous] : testsupport::sounds().played)
            names.push_back(fs::path(path).filename().string());
        return names;
    }

    // What the window shows at a point of the frames picture.
    static uint32_t collagePixel(const CTavinDlg& screen, int x, int y)
    {
        // shell::kCollageLeft/Top place the frames picture in the window. x and y here are the
        // picture's own coordinates, the same ones used to read TOCGalleryFrames.bmp.
        return screen.pixel(shell::kCollageLeft + x, shell::kCollageTop + y);
    }

    static platform::Point centreOf(const platform::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Sends a mouse move with no button straight to the window. sendEvent delivers it before
    // returning, so the window's handler has run when moveTo returns.
    static void moveTo(QWidget& window, const QPoint& point)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(point), window.mapToGlobal(QPointF(point)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
    }

    // The centre of a bar's bounds in window coordinates, used as the click point for QTest and as
    // the hover point.
    static QPoint barCentre(const CTavinDlg& screen, int index)
    {
        const platform::Rect& r = screen.bars().at(size_t(index))->bounds;
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    CTavinApp m_app;
};

// Closes the modal dialog of the given type that opens next, with the result; notes that it
// was seen.
template <typename Dialog>
void closeNextModal(int result, bool* seen, std::function<void(Dialog&)> before = {})
{
    // singleShot(0) runs the lambda once the event loop turns, which for a modal dialog is inside
    // the dialog's own loop. Call this before the call that opens the dialog. If the active modal
    // widget is not a Dialog, seen becomes false and the lambda returns. Otherwise `before` runs
    // on the dialog and done() ends it with the result.
    QTimer::singleShot(0, [=] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        *seen = dialog != nullptr;
        if (!dialog)
            return;
        if (before)
            before(*dialog);
        dialog->done(result);
    });
}

}  // namespace

TEST_F(MainScreenTest, TheLayoutGivesTheScreenItsBarsAndBothPanels)
{
    CTavinDlg screen;
    screen.OnInitDialog();
    // The bar table has 20 actions, and the listed indices are the ones laid out as buttons.
    // framesLoaded and an empty message-box list show that the frames picture and every mask
    // loaded without a complaint.
    ASSERT_EQ(screen.bars().size(), 20u) << "every action of the bar table has its bar";
    EXPECT_EQ(screen.windowTitle(), "Quorvane");
    EXPECT_EQ(screen.size(), QSize(1024, 740));
    EXPECT_TRUE(screen.windowFlags() & Qt::FramelessWindowHint);
    for (int action : {0, 1, 4, 5, 6, 7, 8, 9, 12, 13, 14, 19})
        EXPECT_EQ(screen.bars()[size_t(action)]->kind, kLayoutButton) << action;
    ASSERT_NE(screen.statsBox(), nullptr);
    EXPECT_TRUE(screen.framesLoaded());
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "every mask was found";

    // The pictures lie under the buttons: the navigation panel is drawn first, so the CHOOSE
    // button shows on it in its own colours.
    screen.show();
    const QPoint choose = barCentre(screen, CTavinDlg::kBarChoose);
    // The pixel 80 to the left of the CHOOSE bar's centre is read three times: before hover,
    // during hover, and after the pointer moves off to (600, 140).
    const uint32_t up = screen.pixel(choose.x() - 80, choose.y());
    moveTo(screen, choose);
    EXPECT_NE(screen.pixel(choose.x() - 80, choose.y()), up) << "hover is drawn";
    moveTo(screen, QPoint(600, 140));
    EXPECT_EQ(screen.pixel(choose.x() - 80, choose.y()), up) << "and taken back";
}

TEST_F(MainScreenTest, TheStatisticsOfAKnownTreeByteForByte)
{
    // The PNG counts as CHOOSE files it; the music and the notes are no items.
    for (const char* file : {"Trip/BlueRibbon/a.jpg", "Trip/BlueRibbon/b.gif", "Trip/ThreeStars/c.jpg",
                             "Trip/ThreeStars/v.avi", "Home/Unranked/d.jpg", "Home/Unranked/e.png",
                             "Home/Unranked/f.mov", "Home/Unranked/song.mp3", "Home/Unranked/notes.txt",
                             "_Slideshow/stray.qvr", "_Delete/gone.jpg"})
        testsupport::writeFile(root + "/" + file, "x");
    // The shows are the collection's, as USE offers them under "_SLIDESHOW": the quick save's in
    // "_Slideshow", an export's and an e-mail's in "_Export". A file no show item names is none.
    struct Show {
        const char* file;
        int rank;
    };
    for (const Show show : {Show{"_Slideshow/Trip.qvr", kRankUnranked}, Show{"_Export/slideshow.qvr", kRankUnranked},
                            Show{"_Export/slideshow_2.qvr", kRankBlueRibbon}}) {
        const std::string path = root + "/" + show.file;
        testsupport::writeFile(path, "x");
        auto item = std::make_unique<CAssetSlideShow>(path);
        item->guid = AssetGuid::fromWords(uint32_t(200 + g_mainDB->GetCount()), 2, 2, 2);
        item->topic = "_SLIDESHOW";
        item->rank = show.rank;
        g_mainDB->Add(std::move(item));
    }
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    ASSERT_NE(screen.statsBox(), nullptr);
    // The counts add up as follows. Blue Ribbon: a.jpg, b.gif and the blue-ribbon show make 3.
    // Three Star: c.jpg and v.avi make 2. Unranked: d, e, f and two shows make 5. Three shows and
    // seven files give 10 in all. The song, the notes, stray.qvr, _Delete and the samples in _New
    // add nothing.
    EXPECT_EQ(screen.statsBox()->lines, (std::vector<std::string>{"Total assets in collection folders:  10",
                                                                  "Blue Ribbon assets: 3   Three Star assets: 2",
                                                                  "Unranked assets: 5    Slideshows: 3"}));

    // Counted when the screen comes back from another screen, not on every drawing.
    testsupport::writeFile(root + "/Trip/BlueRibbon/new.jpg", "x");
    // update and processEvents repaint, but the count stays at 10. Only ShowMainScreen recounts,
    // picking up new.jpg as the eleventh item and the fourth Blue Ribbon.
    screen.update();
    QApplication::processEvents();
    EXPECT_EQ(screen.statsBox()->lines[0], "Total assets in collection folders:  10");
    screen.ShowMainScreen();
    EXPECT_EQ(screen.statsBox()->lines[0], "Total assets in collection folders:  11");
    EXPECT_EQ(screen.statsBox()->lines[1], "Blue Ribbon assets: 4   Three Star assets: 2");
}

TEST_F(MainScreenTest, TheFirstDrawingPlaysTheSoundOfWaitingFilesOnce)
{
    {
        // The inner block destroys the first screen before the second is built. Show, hide and
        // show again still give one sound, because the sound belongs to the first drawing only.
        // With the samples waiting it is 01_09.wav; after _New is emptied, a new screen plays
        // 09.wav.
        CTavinDlg screen;
        screen.OnInitDialog();
        screen.show();
        screen.hide();
        screen.show();
        EXPECT_EQ(playedSounds(), std::vector<std::string>{"01_09.wav"}) << "ten samples wait in _New";
        // The second member of each played pair is the asynchronous flag.
        EXPECT_TRUE(testsupport::sounds().played[0].second) << "played without waiting";
    }
    testsupport::sounds().played.clear();
    emptyWaitingFolder();
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"09.wav"});
}

TEST_F(MainScreenTest, TheStartTipTellsWhetherFilesWait)
{
    CHelpSystem help;
    // The start tip is chosen in OnInitDialog, before the screen is shown. Its panel gets its text
    // at the first drawing.
    g_helpSystem = &help;
    ASSERT_GE(help.startTipFilesWaitingIndex, 0);
    ASSERT_GE(help.startTipNoFilesIndex, 0);
    {
        CTavinDlg screen;
        screen.OnInitDialog();
        EXPECT_EQ(help.currentItem, help.startTipFilesWaitingIndex);
        screen.show();
        CStatusInfoBar* tip = help.FindTipBar(&screen);
        ASSERT_NE(tip, nullptr) << "the layout's tip panel";
        EXPECT_FALSE(tip->lines.empty()) << "shown at the first drawing";
        // A point 2 pixels in from the tip panel's bottom-right corner must show the panel colour.
        // The tip's text colour must reach a contrast of at least 4.5 against that colour.
        EXPECT_EQ(screen.pixel(tip->bounds.right - 2, tip->bounds.bottom - 2), look::kPanel) << "on its panel";
        EXPECT_GE(look::contrast(platform::pixelFromColourRef(tip->textColour), look::kPanel), 4.5)
            << "the tip's dark default colour gives way to one that reads on the dark panel";
    }
    // Files CHOOSE never takes are not waiting for it.
    emptyWaitingFolder();
    // Only an mp3 and a text file wait in _New. CHOOSE takes neither, so the no-files tip and
    // 09.wav follow, just as with an empty folder.
    testsupport::writeFile(root + "/_New/song.mp3", "ID3 music");
    testsupport::writeFile(root + "/_New/notes.txt", "shopping list");
    CTavinDlg screen;
    screen.OnInitDialog();
    EXPECT_EQ(help.currentItem, help.startTipNoFilesIndex);
    screen.show();
    EXPECT_EQ(playedSounds().back(), "09.wav");
}

// The start's check throws away the items whose files are gone, and takes in what lies filed in a
// topic's rank folder without a record (what a save lost at a crash or on a full disk left) with
// that topic and rank. Nothing else moves: a file loose in a topic folder or in the root, a show,
// a file in a folder named like the thrown-away rank, and empty folders stay as they are.
TEST_F(MainScreenTest, TheStartupCheckVerifiesAndTakesInWhatLiesFiledWithoutARecord)
{
    // The collection starts with p0.bmp in Trip/ThreeStars, recorded as OneStar, and a record for
    // gone.jpg, whose file is never written.
    addPicture(testsupport::solidImage(8, 8, 0x00808080), kRankOneStar);
    auto gone = std::make_unique<CAssetImage>(root + "/Trip/OneStar/gone.jpg");
    gone->guid = AssetGuid::fromWords(99, 9, 9, 9);
    g_mainDB->Add(std::move(gone));
    const QImage picture = testsupport::solidImage(16, 12, 0x00C04020).convertToFormat(QImage::Format_RGB888);
    const std::vector<std::string> untouched = {"Trip/loose.bmp", "dropped.bmp", "Trip/ThrowAway/mine.bmp",
                                                "_Slideshow/later.bmp"};
    // Seven files are written. Three sit in a topic's rank folder with no record. The four in
    // untouched lie loose in a topic folder, in the root, in a ThrowAway folder and in _Slideshow.
    for (const std::string& name : std::vector<std::string>{"Trip/TwoStars/filed.bmp", "Beach/BlueRibbon/sun.bmp",
                                                            "Beach/Unranked/sea.bmp", "Trip/loose.bmp", "dropped.bmp",
                                                            "Trip/ThrowAway/mine.bmp", "_Slideshow/later.bmp"}) {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        ASSERT_TRUE(picture.save(QString::fromStdString(root + "/" + name), "BMP")) << name;
    }
    // An empty rank folder must survive the check.
    fs::create_directories(root + "/Empty topic/TwoStars");
    CTavinDlg screen;
    screen.OnInitDialog();
    EXPECT_EQ(screen.lastScanPhase(), kScanDone);
    // Two records, minus the one with no file, plus three taken-in files, make 4.
    ASSERT_EQ(g_mainDB->GetCount(), 4) << "the missing item is thrown away, the three filed files come in";
    // The existing record keeps its OneStar rank although its file sits in ThreeStars. Only
    // taken-in files get a rank from their folder.
    EXPECT_EQ(g_mainDB->GetAt(0)->rank, kRankOneStar);
    struct Filed {
        std::string path;
        std::string topic;
        int rank;
    };
    // Each taken-in file gets its topic from the first folder and its rank from the second. It
    // also gets a non-null guid and a thumbnail with pixels.
    for (const Filed& f : {Filed{root + "/Beach/BlueRibbon/sun.bmp", "Beach", kRankBlueRibbon},
                           Filed{root + "/Beach/Unranked/sea.bmp", "Beach", kRankUnranked},
                           Filed{root + "/Trip/TwoStars/filed.bmp", "Trip", kRankTwoStars}}) {
        const int index = g_mainDB->FindByPath(f.path);
        ASSERT_GE(index, 0) << f.path;
        EXPECT_EQ(g_mainDB->GetAt(index)->topic, f.topic) << f.path;
        EXPECT_EQ(g_mainDB->GetAt(index)->rank, f.rank) << f.path;
        EXPECT_FALSE(g_mainDB->GetAt(index)->guid.isNull()) << f.path;
        ASSERT_NE(g_mainDB->GetIcon(index), nullptr);
        EXPECT_TRUE(g_mainDB->GetIcon(index)->pixels()) << f.path << ": its thumbnail is made";
    }
    for (const std::string& name : untouched) {
        EXPECT_TRUE(fs::exists(root + "/" + name)) << name;
        EXPECT_LT(g_mainDB->FindByPath(root + "/" + name), 0) << name;
    }
    EXPECT_TRUE(fs::is_directory(root + "/Empty topic/TwoStars"));
    // A fresh CMainAssetDB loaded from disk holds the 4 items, so the check saved its changes.
    CMainAssetDB saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetCount(), 4) << "and the collection is saved";

    // A second start finds nothing more to take in.
    CTavinDlg again;
    // The second check runs over the same files and finds them all recorded, so it adds nothing.
    again.OnInitDialog();
    EXPECT_EQ(g_mainDB->GetCount(), 4);
}

TEST_F(MainScreenTest, NineItemsLeaveTheFramesAsDrawn)
{
    // With nine items no collage is hung; the tests below hang one from ten. Every third pixel in
    // each direction is compared with TOCGalleryFrames.bmp, whose top byte is masked off because
    // the window pixel has none.
    for (int i = 0; i < 9; ++i)
        addPicture(testsupport::solidImage(32, 32, 0x00FF0000), kRankBlueRibbon);
    Img32 file;
    ASSERT_TRUE(file.LoadBmp(tree->systemFolder + "/TOCGalleryFrames.bmp"));
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    for (int y = 0; y < shell::kCollageHeight; y += 3)
        for (int x = 0; x < shell::kCollageWidth; x += 3)
            ASSERT_EQ(collagePixel(screen, x, y), file.pixel(x, y) & 0x00FFFFFF) << x << "," << y;
    file.Free();
}

TEST_F(MainScreenTest, TenRankedItemsFillEachFrameWithADistinctItem)
{
    std::set<uint32_t> colours;
    for (int i = 0; i < 12; ++i) {
        // Each step adds 0x14, 0x0A and 0x05 to red, green and blue. After 11 steps red is 0x10 +
        // 0xDC = 0xEC, so no channel carries over and all twelve colours differ.
        const uint32_t colour = 0x00102030u + uint32_t(i) * 0x00140A05u;
        colours.insert(colour);
        addPicture(testsupport::solidImage(40, 40, colour), kRankThreeStars);
    }
    // The draws repeat 5 many times. The four frames still show four different colours from the
    // set, so an item that is already hanging is not hung a second time.
    testsupport::random().values = {5, 5, 5, 5, 5, 5, 11, 2};
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    std::set<uint32_t> shown;
    // Sampled at each opening's centre, where a solid picture shows its colour.
    for (const shell::CollageFrame& frame : shell::kCollageFrames) {
        const platform::Point c = centreOf(frame.opening);
        const uint32_t pixel = collagePixel(screen, c.x, c.y);
        EXPECT_EQ(colours.count(pixel), 1u) << std::hex << pixel;
        shown.insert(pixel);
    }
    EXPECT_EQ(shown.size(), 4u) << "no item hangs in two frames";
    EXPECT_FALSE(testsupport::random().seeds.empty()) << "seeded from the clock";

    // Bar 4 hangs a new collage at once, with its sound.
    testsupport::random().values = {0};
    screen.OnBarClicked(CTavinDlg::kBarNewCollage);
    EXPECT_EQ(playedSounds().back(), "tinklelow.wav");
    const platform::Point first = centreOf(shell::kCollageFrames[0].opening);
    EXPECT_EQ(collagePixel(screen, first.x, first.y), 0x00102030u) << "random draws of 0 choose the first item";
}

TEST_F(MainScreenTest, TheCollageTakesThreeStarsOrBetterWhenADrawHitsOne)
{
    // Ten pictures of two stars, but for a Three Star one at 5 and a Blue Ribbon one at 7.
    const auto colourOf = [](int i) { return 0x00102030u + uint32_t(i) * 0x00140A05u; };
    for (int i = 0; i < 10; ++i)
        addPicture(testsupport::solidImage(40, 40, colourOf(i)),
                   i == 5 ? kRankThreeStars : i == 7 ? kRankBlueRibbon : kRankTwoStars);
    // The draws: 5, then 7, then 2 for ever (two stars: refused, so the first pictures in the
    // collection's order that hang nowhere yet fill the last two frames).
    testsupport::random().values = {5, 7, 2};
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    const uint32_t expected[4] = {colourOf(5), colourOf(7), colourOf(0), colourOf(1)};
    for (int f = 0; f < 4; ++f) {
        const platform::Point c = centreOf(shell::kCollageFrames[f].opening);
        EXPECT_EQ(collagePixel(screen, c.x, c.y), expected[f]) << "frame " << f + 1;
    }
}

TEST_F(MainScreenTest, TheCollageStandsUpright)
{
    // Each picture is red above and blue below. Sampling a quarter of the opening's height from
    // the top and from the bottom would show the colours swapped if a picture were flipped.
    for (int i = 0; i < 10; ++i)
        addPicture(testsupport::halvesImage(40, 40, 0x00FF0000, 0x000000FF), kRankBlueRibbon);
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    for (const shell::CollageFrame& frame : shell::kCollageFrames) {
        const platform::Rect& r = frame.opening;
        const int x = (r.left + r.right) / 2;
        EXPECT_EQ(collagePixel(screen, x, r.top + r.height() / 4), 0x00FF0000u) << r.left << ": red at the top";
        EXPECT_EQ(collagePixel(screen, x, r.bottom - r.height() / 4), 0x000000FFu) << r.left << ": blue below";
    }
}

TEST_F(MainScreenTest, FewerThanFourPicturesFillOnlyThatManyFrames)
{
    // Ten items in all, two of them pictures: an Unranked green one and a OneStar yellow one. The
    // eight shows have files, so the start check keeps them and they count toward ten, yet they
    // hang in no frame.
    addPicture(testsupport::solidImage(40, 40, 0x0000FF00), kRankUnranked);
    addPicture(testsupport::solidImage(40, 40, 0x00FFFF00), kRankOneStar);
    for (int i = 0; i < 8; ++i) {
        // Shows whose files are there (the start-up check purges items whose files are gone).
        const std::string path = root + "/_Slideshow/s" + std::to_string(i) + ".qvr";
        testsupport::writeFile(path, "no show in here");
        auto show = std::make_unique<CAssetSlideShow>(path);
        show->guid = AssetGuid::fromWords(uint32_t(100 + i), 1, 1, 1);
        show->rank = kRankBlueRibbon;
        g_mainDB->Add(std::move(show));
    }
    Img32 file;
    ASSERT_TRUE(file.LoadBmp(tree->systemFolder + "/TOCGalleryFrames.bmp"));
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    // The zeros in expected are never read: frames after the second are compared with the frames
    // picture.
    const uint32_t expected[4] = {0x0000FF00, 0x00FFFF00, 0, 0};
    for (int f = 0; f < 4; ++f) {
        const platform::Point c = centreOf(shell::kCollageFrames[f].opening);
        const uint32_t want = f < 2 ? expected[f] : file.pixel(c.x, c.y) & 0x00FFFFFF;
        EXPECT_EQ(collagePixel(screen, c.x, c.y), want) << "frame " << f + 1;
    }
    file.Free();
}

TEST_F(MainScreenTest, AfterAnOptionsRunEmptiesTheCollectionTheFramesAreEmptyToo)
{
    // Twelve Three Star pictures, enough for a full collage.
    for (int i = 0; i < 12; ++i)
        addPicture(testsupport::solidImage(40, 40, 0x00FF0000), kRankThreeStars);
    Img32 file;
    ASSERT_TRUE(file.LoadBmp(tree->systemFolder + "/TOCGalleryFrames.bmp"));
    const auto framesShowTheFile = [&](const CTavinDlg& screen) {
        for (const shell::CollageFrame& frame : shell::kCollageFrames) {
            const platform::Point c = centreOf(frame.opening);
            if (collagePixel(screen, c.x, c.y) != (file.pixel(c.x, c.y) & 0x00FFFFFF))
                return false;
        }
        return true;
    };
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    ASSERT_FALSE(framesShowTheFile(screen)) << "the collage hangs the collection's pictures";

    bool seen = false;
    // Inside the options dialog, the button is clicked first, and then the dialog is closed with
    // result 1.
    closeNextModal<COptionsDlg>(1, &seen, [](COptionsDlg& options) {
        options.findChild<QPushButton*>("1023")->click();  // "Unprocess All Items"
    });
    screen.OnBarClicked(CTavinDlg::kBarOptions);
    ASSERT_TRUE(seen);
    // qWaitFor keeps handling events and retries for up to 60000 ms until every frame centre
    // matches the file again. The statistics must then show an empty collection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return framesShowTheFile(screen); }, 60000))
        << "no picture that left the collection stays in a frame";
    EXPECT_EQ(screen.statsBox()->lines[0], "Total assets in collection folders:  0");
    file.Free();
}

TEST_F(MainScreenTest, ANewCollageOfFewerPicturesLeavesTheOtherFramesEmpty)
{
    for (int i = 0; i < 10; ++i)
        addPicture(testsupport::solidImage(40, 40, 0x00FF0000), kRankThreeStars);
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    const platform::Point last = centreOf(shell::kCollageFrames[3].opening);
    ASSERT_EQ(collagePixel(screen, last.x, last.y), 0x00FF0000u);

    // Ten items now, two of them pictures: the new collage fills two frames, the others are empty.
    delete g_mainDB;
    // A new, empty database goes in through the global and is then filled with two blue pictures
    // and eight shows that have no rank set.
    g_mainDB = new CMainAssetDB;
    addPicture(testsupport::solidImage(40, 40, 0x000000FF), kRankThreeStars);
    addPicture(testsupport::solidImage(40, 40, 0x000000FF), kRankThreeStars);
    for (int i = 0; i < 8; ++i) {
        const std::string path = root + "/_Slideshow/s" + std::to_string(i) + ".qvr";
        testsupport::writeFile(path, "no show in here");
        auto show = std::make_unique<CAssetSlideShow>(path);
        show->guid = AssetGuid::fromWords(uint32_t(100 + i), 1, 1, 1);
        g_mainDB->Add(std::move(show));
    }
    screen.OnBarClicked(CTavinDlg::kBarNewCollage);
    Img32 file;
    ASSERT_TRUE(file.LoadBmp(tree->systemFolder + "/TOCGalleryFrames.bmp"));
    // The fourth frame, red before the click, shows the frames picture again, so the new collage
    // empties the frames it does not fill.
    EXPECT_EQ(collagePixel(screen, last.x, last.y), file.pixel(last.x, last.y) & 0x00FFFFFF);
    file.Free();
}

TEST_F(MainScreenTest, HelpOpensThePagesOrSaysWhereTheyAre)
{
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    const std::string page = tree->systemFolder + "/Help/Quorvane.html";
    // Both help bars are clicked at their centres. When the shell stub answers true, the page path
    // is handed to it and no message shows. When it answers false, one message box appears and its
    // text holds the page path.
    for (int bar : {CTavinDlg::kBarHelp, CTavinDlg::kBarHelpToo}) {
        SCOPED_TRACE(bar);
        testsupport::shell().opened.clear();
        testsupport::messageBoxes().texts.clear();
        testsupport::shell().answer = true;
        QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, barCentre(screen, bar));
        EXPECT_EQ(testsupport::shell().opened, std::vector<std::string>{page});
        EXPECT_TRUE(testsupport::messageBoxes().texts.empty());

        // Nothing here opens the pages: the user learns where they are.
        testsupport::shell().answer = false;
        QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, barCentre(screen, bar));
        ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
        EXPECT_NE(testsupport::messageBoxes().texts[0].find(page), std::string::npos) << testsupport::messageBoxes().texts[0];
    }
}

TEST_F(MainScreenTest, EnterAndEscapeDoNothingAndBothQuitBarsEndTheProgram)
{
    // A new screen is built for each quit bar. Escape, Return and keypad Enter all leave it
    // visible.
    for (int bar : {CTavinDlg::kBarQuit, CTavinDlg::kBarQuitToo}) {
        testsupport::sounds().played.clear();
        CTavinDlg screen;
        screen.OnInitDialog();
        screen.show();
        QTest::keyClick(&screen, Qt::Key_Escape);
        QTest::keyClick(&screen, Qt::Key_Return);
        QTest::keyClick(&screen, Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_TRUE(screen.isVisible()) << "no key closes the main screen";
        // The click hides the screen with result 1, sets quit as the next mode, and plays
        // shutdown.wav with the asynchronous flag false.
        QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, barCentre(screen, bar));
        EXPECT_FALSE(screen.isVisible()) << bar;
        EXPECT_EQ(screen.result(), 1) << bar;
        EXPECT_EQ(m_app.nextMode, CTavinApp::kModeQuit);
        ASSERT_FALSE(testsupport::sounds().played.empty());
        EXPECT_EQ(playedSounds().back(), "shutdown.wav");
        EXPECT_FALSE(testsupport::sounds().played.back().second) << "the program waits for its last sound";
    }
}

TEST_F(MainScreenTest, SwitchingScreensTenTimesComesBackWithoutGrowingTheStack)
{
    std::vector<std::string> order;
    std::vector<const void*> frames;
    int switches = 0;
    bool hiddenWhileOpen = true;
    bool interModeShown = true;
    CTavinDlg screen;
    // next alternates between screens: after a choose screen it asks for USE, and after a use
    // screen for CHOOSE, until the 11th switch asks for kModeMain. The first click opens CHOOSE,
    // so order holds choose at indices 0, 2 … 10 and use at 1, 3 … 9.
    auto next = [&] {
        m_app.nextMode = ++switches < 11 ? (order.back() == "choose" ? CTavinApp::kModeUse : CTavinApp::kModeChoose)
                                         : CTavinApp::kModeMain;
    };
    shell::screenOpeners().chooseScreen = [&](QWidget* owner, CInterModeDlg* interMode) {
        // __builtin_frame_address(0), a GCC and Clang builtin, gives this lambda's stack frame.
        // Equal addresses across calls mean each screen was opened from the same stack depth.
        frames.push_back(__builtin_frame_address(0));
        order.push_back("choose");
        // The flags stay true only if every call sees the main screen as owner and hidden, and the
        // inter-mode window shown.
        hiddenWhileOpen = hiddenWhileOpen && owner == &screen && !owner->isVisible();
        interModeShown = interModeShown && interMode && interMode->isVisible();
        EXPECT_EQ(m_app.nextMode, CTavinApp::kModeQuit) << "every opener sets quit before its screen runs";
        next();
        return 1;
    };
    shell::screenOpeners().useScreen = [&](QWidget* owner, CInterModeDlg* interMode, int) {
        frames.push_back(__builtin_frame_address(0));
        order.push_back("use");
        hiddenWhileOpen = hiddenWhileOpen && !owner->isVisible();
        interModeShown = interModeShown && interMode && interMode->isVisible();
        next();
        return 1;
    };
    // Sounds are cleared after show, so only the switch sounds remain. The one click drives all
    // eleven screens before mouseClick returns.
    screen.OnInitDialog();
    screen.show();
    testsupport::sounds().played.clear();
    QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, barCentre(screen, CTavinDlg::kBarChoose));

    ASSERT_EQ(order.size(), 11u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i % 2 == 0 ? "choose" : "use") << i;
    // Each opener is reached from one place of the loop: with the stack growing, every call of
    // it would lie deeper than the one before.
    std::set<const void*> chooseFrames;
    std::set<const void*> useFrames;
    for (size_t i = 0; i < frames.size(); ++i)
        (i % 2 == 0 ? chooseFrames : useFrames).insert(frames[i]);
    EXPECT_EQ(chooseFrames.size(), 1u) << "every CHOOSE screen opens at one depth";
    EXPECT_EQ(useFrames.size(), 1u) << "every USE screen opens at one depth";
    EXPECT_TRUE(hiddenWhileOpen);
    EXPECT_TRUE(interModeShown);
    // After kModeMain the main screen is visible again, the inter-mode window is absent or hidden,
    // and nextMode is back at quit.
    EXPECT_TRUE(screen.isVisible()) << "code 8 comes back to the main screen";
    EXPECT_FALSE(screen.interModeWindow() && screen.interModeWindow()->isVisible());
    EXPECT_EQ(m_app.nextMode, CTavinApp::kModeQuit) << "and sets quit for the next screen that sets nothing";
    // One 08.wav per switch, eleven in all.
    EXPECT_EQ(playedSounds(), std::vector<std::string>(11, "08.wav"));
}

TEST_F(MainScreenTest, ComingBackFromAScreenKeepsTheModalRunGoingUntilQuit)
{
    // The main screen hides while a screen runs; hiding a modal dialog ends its run, which
    // must not end the program when the screen sends the user back to the main screen.
    CTavinDlg screen;
    // The USE stub counts its runs and sends the user back to the main screen each time.
    int useRuns = 0;
    bool visibleAfterUse = false;
    shell::screenOpeners().useScreen = [&](QWidget*, CInterModeDlg*, int) {
        ++useRuns;
        m_app.nextMode = CTavinApp::kModeMain;
        return 1;
    };
    // The nested timers queue three steps, one after another, inside the loop DoModal runs: USE,
    // then a visibility check followed by USE again, then Quit. DoModal returns, with 1, only when
    // Quit ends the run.
    QTimer::singleShot(0, &screen, [&] {
        screen.OnBarClicked(CTavinDlg::kBarUse);
        QTimer::singleShot(0, &screen, [&] {
            visibleAfterUse = screen.isVisible();
            screen.OnBarClicked(CTavinDlg::kBarUse);
            QTimer::singleShot(0, &screen, [&] { screen.OnBarClicked(CTavinDlg::kBarQuit); });
        });
    });
    EXPECT_EQ(screen.DoModal(), 1);
    EXPECT_TRUE(visibleAfterUse);
    EXPECT_EQ(useRuns, 2) << "the main screen took the second click: it was still running";
    EXPECT_EQ(m_app.nextMode, CTavinApp::kModeQuit);
}

TEST_F(MainScreenTest, TheModeCodesScreensLeaveDecideWhatFollows)
{
    int useMakeShow = -1;
    // CHOOSE asks to go on to USE with makeShow 1. The USE stub gets that value as its argument
    // while m_app.makeShow is already back at 0.
    shell::screenOpeners().chooseScreen = [&](QWidget*, CInterModeDlg*) {
        m_app.nextMode = CTavinApp::kModeUseNew;
        m_app.makeShow = 1;
        return 1;
    };
    shell::screenOpeners().useScreen = [&](QWidget*, CInterModeDlg*, int makeShow) {
        useMakeShow = makeShow;
        EXPECT_EQ(m_app.makeShow, 0) << "the flag goes to the screen and is reset";
        return 1;  // sets no code: the program quits
    };
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    screen.OnBarClicked(CTavinDlg::kBarChoose);
    // USE set no mode, so the program quits: the screen is hidden with result 1.
    EXPECT_EQ(useMakeShow, 1);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(screen.result(), 1);

    // A USE screen that cannot be made leaves quit as well.
    shell::screenOpeners().useScreen = [](QWidget*, CInterModeDlg*, int) { return -1; };
    CTavinDlg second;
    second.OnInitDialog();
    second.show();
    second.OnBarClicked(CTavinDlg::kBarUse);
    EXPECT_FALSE(second.isVisible());
}

TEST_F(MainScreenTest, AScreenTheProgramDoesNotHaveLeavesTheMainScreenStanding)
{
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    // This test sets no screen openers. Clicking CHOOSE and USE leaves the screen up, plays
    // nothing and keeps quit as the next mode.
    testsupport::sounds().played.clear();
    screen.OnBarClicked(CTavinDlg::kBarChoose);
    screen.OnBarClicked(CTavinDlg::kBarUse);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(testsupport::sounds().played.empty());
    EXPECT_EQ(m_app.nextMode, CTavinApp::kModeQuit);
}

TEST_F(MainScreenTest, TheGalleryStartsBesideTheProgramWithItsPathAsOneArgument)
{
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    // The bar launches the gallery with no argument. LaunchGallery passes the show path as a
    // single argv entry after "gallery". Both launches run the gallery executable in the
    // application's own folder.
    screen.OnBarClicked(CTavinDlg::kBarGallery);
    screen.LaunchGallery("/home/Ann/My Shows/Trip\\2004.QVR");
    const auto& launches = testsupport::launcher().launches;
    ASSERT_EQ(launches.size(), 2u);
    const std::string beside = QCoreApplication::applicationDirPath().toStdString() + "/gallery";
    EXPECT_EQ(launches[0].executable, beside);
    EXPECT_EQ(launches[0].argv, std::vector<std::string>{"gallery"});
    EXPECT_EQ(launches[1].executable, beside);
    EXPECT_EQ(launches[1].argv, (std::vector<std::string>{"gallery", "/home/Ann/My Shows/Trip\\2004.QVR"}))
        << "the path is neither lower-cased nor cut";

    // The launcher stub's next result is -1. The failure goes to the log with the executable path,
    // and the main screen stays up.
    testsupport::launcher().results = {-1};
    screen.OnBarClicked(CTavinDlg::kBarGallery);
    EXPECT_NE(testsupport::readFileText(logger->logPath).find("The gallery could not be started: " + beside),
              std::string::npos);
    EXPECT_TRUE(screen.isVisible());
}

TEST_F(MainScreenTest, TheIntroShowPlaysInTheWindowUnlessSwitchedOff)
{
    // The player stub records each request and the item count of its source.
    std::vector<shell::PlayRequest> requests;
    int items = 0;
    shell::screenOpeners().player = [&](const shell::PlayRequest& request) {
        requests.push_back(request);
        items = request.source ? request.source->GetCount() : 0;
        return shell::PlayResult{1, false};
    };
    // Setting the global here keeps the first half from relying on a value an earlier test left.
    g_introVideoOnStart = true;
    {
        CTavinDlg screen;
        screen.OnInitDialog();
        // OnInitDialog plays the intro once. Its source holds ten items, it covers the whole 1024
        // by 740 window, the screen owns it, and it does not loop. The intro bar plays it again.
        ASSERT_EQ(requests.size(), 1u) << "on by default";
        EXPECT_EQ(items, 10) << "the shipped intro show";
        ASSERT_TRUE(requests[0].rect.has_value());
        EXPECT_EQ(*requests[0].rect, (platform::Rect{0, 0, 1024, 740})) << "the whole main window";
        EXPECT_EQ(requests[0].owner, &screen);
        EXPECT_FALSE(requests[0].loop);
        screen.OnBarClicked(CTavinDlg::kBarIntroShow);
        EXPECT_EQ(requests.size(), 2u);
    }
    // With the stored setting at 0, OnInitDialog loads false into g_introVideoOnStart and plays no
    // intro. The intro bar then plays nothing either, so requests stays at 2.
    tree->WriteRegDword(constants::kRegIntroVideoOnStart, 0);
    CTavinDlg screen;
    screen.OnInitDialog();
    EXPECT_FALSE(g_introVideoOnStart) << "the setting is loaded at start";
    screen.OnBarClicked(CTavinDlg::kBarIntroShow);
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(MainScreenTest, TheOptionsAndTheAboutBoxOpenOverTheScreen)
{
    CTavinDlg screen;
    screen.OnInitDialog();
    screen.show();
    testsupport::sounds().played.clear();
    bool optionsSeen = false;
    // The options dialog is closed with result 2 as soon as it opens. The screen stays visible and
    // only 08.wav plays.
    closeNextModal<COptionsDlg>(2, &optionsSeen);
    screen.OnBarClicked(CTavinDlg::kBarOptions);
    EXPECT_TRUE(optionsSeen);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"08.wav"});

    bool aboutSeen = false;
    // If the About dialog has button 1007, it is clicked before the dialog closes, and the shell
    // stub then records one opened address.
    closeNextModal<CAboutDlg>(1, &aboutSeen, [](CAboutDlg& about) {
        if (auto* link = about.findChild<QPushButton*>("1007"))
            link->click();
    });
    screen.OnBarClicked(CTavinDlg::kBarAbout);
    EXPECT_TRUE(aboutSeen);
    EXPECT_EQ(testsupport::shell().opened, std::vector<std::string>{"https://quorvane.example/About"});
    EXPECT_TRUE(screen.isVisible());
}
