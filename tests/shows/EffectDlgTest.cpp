/*
 * Tests the mosaic dialog CEffectDlg and the two entry points that run it, runMosaicSeries for a
 * show and RunMosaicIntoPicture for a caller's picture. The fixture fills the database with
 * pictures whose thumbnails are red in one part and blue in another, makes a 400 x 300 target, and
 * pins the global mosaic settings, putting them back and checking the cursor count afterwards. A
 * test either drives the dialog by hand with Start and StepFrame, or runs it modally through
 * runFast, whose driver moves the fake clock on each tick so every arrival is due at once. Results
 * are read from pixels, from status and progress lines compared with a fresh redraw, from message
 * box texts and from exec's code, which in these tests is 1 for a finished run and 2 for a
 * rejected one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include "collection/CAssetBucketDB.h"
#include "platform/Cursor.h"
#include "shell/MosaicSettings.h"
#include "shows/CEffectDlg.h"
#include "shows/MosaicOpener.h"
#include "mosaic/MosaicRender.h"
#include "ShowsFixtures.h"

using platform::Rect;

namespace {

// The two thumbnail colours passed to addPicture; pixel checks compare window and picture pixels
// with these values directly.
constexpr uint32_t kRed = 0xF80000;
constexpr uint32_t kBlue = 0x0000F8;

using showtests::pressKey;

class EffectTest : public showtests::ShowsTest {
protected:
    // Pins the global settings so tile counts and frame timing are known: 40-pixel tiles, four
    // frames per arrival, no noise, random order.
    void SetUp() override
    {
        ShowsTest::SetUp();
        // Saved before any change so that TearDown can restore the globals whatever a test sets.
        saved = g_mosaicSettings;
        g_mosaicSettings.tileSize = 40;
        g_mosaicSettings.frameCount = 4;
        g_mosaicSettings.noise = 0;
        g_mosaicSettings.randomOrder = true;
        // The target is item 1, backed by a 400 x 300 file; the collection-message cases reuse the
        // number 1 for pictures meant to be the target itself.
        target = pictureAt(writeQuarters("target.bmp", 400, 300), 1);
        // TearDown expects the same count again, so every cursor change made during a test must be
        // undone by its end.
        cursorBefore = platform::cursorCounter();
    }

    void TearDown() override
    {
        EXPECT_EQ(platform::cursorCounter(), cursorBefore) << "the cursor count stays balanced";
        // Restored before the base teardown so the next test starts from the saved settings.
        g_mosaicSettings = saved;
        ShowsTest::TearDown();
    }

    void addPictures(int count)
    {
        // Alternating the first argument gives the collection two kinds of picture, half with
        // kTopLeft and half with kBottomRight.
        for (int i = 0; i < count; ++i)
            addPicture(i % 2 ? showtests::kTopLeft : showtests::kBottomRight, kRed, kBlue);
        // Thumbnails are written once, after all pictures are added, rather than per picture.
        writeThumbnails();
    }

    // A mosaic into the caller's picture: 400 x 300 in tiles of 20, over the whole canvas.
    static void intoCallersPicture(CEffectDlg& dialog, Img32& picture)
    {
        dialog.SetCallerPicture(&picture);
        // With 20-pixel tiles the 400 x 300 canvas holds 20 x 15 = 300 tiles, the total the
        // progress tests expect.
        dialog.SetCanvasSize(400, 300);
        dialog.SetTileSize(20);
        dialog.SetTargetAreaOnly(false);
    }

    // Runs the dialog with a driver that moves the fake clock on by a second every tick, so
    // arrivals are due at once; the step may act on the dialog too.
    int runFast(CEffectDlg& dialog, std::function<void(CEffectDlg&)> step = {})
    {
        // The driver ignores the widget it is given and acts on the captured dialog; without the
        // clock advance, arrivals would wait on real time.
        showtests::ModalDriver driver([&](QWidget*) {
            testsupport::clock().advance(1.0);
            if (step)
                step(dialog);
        });
        return dialog.exec();
    }

    // A line of the window shows the text as it is drawn there afresh: the count is read where
    // the user reads it, not from a field beside it.
    template <typename Draw>
    static bool lineShows(CEffectDlg& dialog, const QRect& line, const std::string& text, Draw draw)
    {
        // The expected image is the current surface with the line drawn again by the dialog's own
        // function, so only the line's pixels can differ.
        QImage expected = dialog.surface().copy();
        draw(expected, line, text);
        const QRect device = dialog.deviceRect(line);
        // An empty line fails, so a missing status or progress area cannot pass by comparing two
        // empty copies.
        return !line.isEmpty() && dialog.surface().copy(device) == expected.copy(device);
    }
    static bool statusShows(CEffectDlg& dialog, const std::string& text)
    {
        // Both must hold: the stored text and what is actually on screen in the status rectangle.
        return dialog.statusText() == text &&
               lineShows(dialog, dialog.statusRect(), text, &CEffectDlg::drawStatusLine);
    }

    // Copy of the globals taken in SetUp, restored in TearDown.
    MosaicSettings saved;
    std::unique_ptr<CAssetImage> target;
    int cursorBefore = 0;
};

// The exact building status text; building(0, 300) gives "Building the mosaic: 0 of 300 tiles.
// Press Escape to stop."
std::string building(int started, int total)
{
    return "Building the mosaic: " + std::to_string(started) + " of " + std::to_string(total) +
           " tiles. Press Escape to stop.";
}

}  // namespace

TEST_F(EffectTest, OnScreenTheMosaicIsBuiltThenStaysWithoutStepsUntilCancelled)
{
    addPictures(60);
    CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
    dialog.SetTargetPicture(target.get());
    bool sawBuilt = false;
    const int result = runFast(dialog, [&](CEffectDlg& d) {
        // The build is complete when nothing is building and every tile has started; sawBuilt
        // makes the checks run once, since the step runs on every tick.
        if (!d.building() && d.tileTotal() > 0 && d.tilesStarted() == d.tileTotal() && !sawBuilt) {
            sawBuilt = true;
            // Full screen: frameless over the primary screen, in the window manager's state.
            EXPECT_EQ(d.geometry(), platform::FullScreenHost::primaryScreenRect());
            EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
            EXPECT_TRUE(d.windowHandle()->windowStates() & Qt::WindowFullScreen);
            // Once built, the step timer must be off, so the completed screen uses no frames until
            // it is closed.
            EXPECT_FALSE(d.timers().isActive(CEffectDlg::kStepTimer)) << "nothing spins after completion";
            EXPECT_FALSE(platform::cursorHidden());
            // Rejecting is how this variant leaves a finished mosaic, which is why the expected
            // result is 2.
            d.reject();
        }
    });
    EXPECT_TRUE(sawBuilt);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "60 pictures: no warning";

    // What arrived on screen is the mosaic drawMosaic draws from the same plan.
    Img32 drawn;
    // An independent render of the same plan from the database; its pixel three in from each
    // tile's corner must match the dialog's background.
    ASSERT_EQ(mosaic::drawPlan(*g_mainDB, dialog.plan(), drawn), mosaic::MosaicOutcome::Done);
    ASSERT_EQ(drawn.width(), dialog.background().width());
    for (const mosaic::MosaicTile& t : dialog.plan().tiles())
        EXPECT_EQ(dialog.background().pixel(t.square.left + 3, t.square.top + 3),
                  drawn.pixel(t.square.left + 3, t.square.top + 3));
    // Upright on the window: each tile's thumbnail red above, blue below.
    const mosaic::MosaicTile& first = dialog.plan().tiles().front();
    // With 40-pixel tiles, 20 across is the tile's middle column; red near its top and blue near
    // its bottom show the thumbnail is not upside down.
    EXPECT_EQ(dialog.pixel(first.square.left + 20, first.square.top + 2), kRed);
    EXPECT_EQ(dialog.pixel(first.square.left + 20, first.square.bottom - 3), kBlue);
    // Img32 buffers are released by hand.
    drawn.Free();
}

TEST_F(EffectTest, ATileShrinksFrom120IntoItsSquareOverTheFrameCount)
{
    struct Case {
        const char* name;
        int tileSize;
        float frames;
        // Each list has frames + 1 entries: the start side plus one per frame; the tile is placed
        // on the step after the last.
        std::vector<int> sides;  // the arriving tile's side after frames 0, 1, ...
    } const cases[] = {
        {"32 over 16 frames: 5 a frame, 32 at the last", 32, 16,
         {120, 115, 110, 105, 100, 95, 90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 32}},
        {"above 120: 120 until the last frame", 150, 3, {120, 120, 120, 150}},
    };
    addPictures(60);
    for (const Case& c : cases) {
        // The settings are set per case before constructing the dialog, so each case's options
        // come from them.
        g_mosaicSettings.tileSize = c.tileSize;
        g_mosaicSettings.frameCount = c.frames;
        CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
        dialog.SetTargetPicture(target.get());
        dialog.Start();
        ASSERT_TRUE(dialog.building()) << c.name;
        // One step before the loop makes the first tile arrive, at frame 0 with side 120.
        dialog.StepFrame();
        for (size_t frame = 0; frame < c.sides.size(); ++frame) {
            ASSERT_TRUE(dialog.arrivingRect().has_value()) << c.name;
            EXPECT_EQ(dialog.arrivalFrame(), int(frame)) << c.name;
            EXPECT_EQ(dialog.arrivingRect()->width(), c.sides[frame]) << c.name << ", frame " << frame;
            EXPECT_EQ(dialog.arrivingRect()->height(), c.sides[frame]) << c.name << ", frame " << frame;
            dialog.StepFrame();
        }
        // After the final listed side, one more StepFrame leaves no tile arriving.
        EXPECT_FALSE(dialog.arrivingRect().has_value()) << c.name << ": placed after its last frame";
        dialog.reject();
    }
}

// The first paint queues a Start while an explicit Start has already run; the queued one must find
// the mosaic finished and not begin again.
TEST_F(EffectTest, AFinishedMosaicIsNotStartedOverByTheStartItsFirstPaintQueued)
{
    addPictures(60);
    CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
    dialog.SetTargetPicture(target.get());
    dialog.show();
    dialog.grab();  // the first paint queues the start
    dialog.Start();    // ... which a caller has already made
    // Stepping by hand until the build ends, so the whole mosaic is made before the queued start
    // is delivered.
    while (dialog.building())
        dialog.StepFrame();
    const mosaic::MosaicTile& first = dialog.plan().tiles().front();
    ASSERT_EQ(dialog.pixel(first.square.left + 20, first.square.top + 2), kRed);

    // Delivers the start that the first paint queued.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.building()) << "the queued start finds the mosaic made and leaves it";
    EXPECT_EQ(dialog.tilesStarted(), dialog.tileTotal());
    EXPECT_EQ(dialog.pixel(first.square.left + 20, first.square.top + 2), kRed) << "the canvas is not cleared";
    dialog.reject();
}

// Escape while a tile is still arriving must stop the build and put that tile at its final square,
// not leave it part-way.
TEST_F(EffectTest, EscapeStopsTheBuildAndLeavesNoTileHalfWay)
{
    addPictures(60);
    CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
    dialog.SetTargetPicture(target.get());
    dialog.Start();
    for (int i = 0; i < 3; ++i)
        dialog.StepFrame();
    ASSERT_TRUE(dialog.arrivingRect().has_value());
    // The first tile's square, read before Escape, so its background pixel can be checked
    // afterwards.
    const Rect square = dialog.plan().tiles().front().square;
    pressKey(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.building());
    EXPECT_FALSE(dialog.arrivingRect().has_value());
    // The background, not just the window, holds the finished tile's red.
    EXPECT_EQ(dialog.background().pixel(square.left + 20, square.top + 2), kRed) << "the arriving tile is placed";
    EXPECT_FALSE(dialog.cancelled()) << "Escape stops the build, it does not cancel";
    // Fewer tiles than the total have started, so the build stopped rather than ran to its end.
    EXPECT_LT(dialog.tilesStarted(), dialog.tileTotal());
}

// The first Escape stops the build, the second closes the screen: the status line at the
// screen's foot says how far the build is and what Escape does now, over the tiles under it.
TEST_F(EffectTest, TheStatusLineSaysHowFarTheBuildIsAndWhatEscapeDoes)
{
    addPictures(60);
    CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
    dialog.SetTargetPicture(target.get());
    dialog.Start();
    const int total = dialog.tileTotal();
    // More than 20 tiles ensures the 20 steps below cannot finish the build.
    ASSERT_GT(total, 20);
    EXPECT_TRUE(statusShows(dialog, building(0, total)));
    const QRect line = dialog.statusRect();
    EXPECT_EQ(line.left(), CEffectDlg::kStatusMargin);
    // The rectangle sits kStatusMargin in from the left and its bottom edge kStatusMargin above
    // the foot.
    EXPECT_EQ(line.bottom() + 1, dialog.logicalSize().height() - CEffectDlg::kStatusMargin) << "at the foot";
    for (int i = 0; i < 20; ++i)
        dialog.StepFrame();
    dialog.StepFrames();  // what is due is drawn, the line with it
    const int started = dialog.tilesStarted();
    ASSERT_GT(started, 1);
    EXPECT_TRUE(statusShows(dialog, building(started, total)));

    pressKey(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.building());
    // The first Escape stops the build but leaves the dialog open.
    EXPECT_EQ(dialog.closeCode(), CEffectDlg::kCloseNone) << "the first Escape only stops the build";
    EXPECT_TRUE(statusShows(dialog, "Mosaic stopped at " + std::to_string(started) + " of " + std::to_string(total) +
                                        " tiles. Press Escape to close it."));
    pressKey(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.cancelled()) << "the second closes it";

    // A tile arriving under the line, frame after frame while the count stays: the line stays
    // whole on top of it. Then built to the end.
    CEffectDlg whole(nullptr, CEffectDlg::Variant::Main);
    whole.SetTargetPicture(target.get());
    whole.Start();
    bool underLine = false;
    int lastStarted = -1;
    while (whole.building() && !underLine) {
        whole.StepFrame();
        whole.StepFrames();
        const std::optional<Rect> arriving = whole.arrivingRect();
        // A repaint with an unchanged count and an arriving tile over the line is the case where
        // the tile could cover the text.
        if (arriving && whole.tilesStarted() == lastStarted &&
            QRect(arriving->left, arriving->top, arriving->width(), arriving->height()).intersects(whole.statusRect())) {
            underLine = true;
            EXPECT_TRUE(statusShows(whole, building(whole.tilesStarted(), whole.tileTotal())));
        }
        lastStarted = whole.tilesStarted();
    }
    EXPECT_TRUE(underLine) << "the target fills the screen: tiles arrive under the line";
    // Finishes the build by hand before the finished status is checked.
    while (whole.building())
        whole.StepFrame();
    EXPECT_TRUE(statusShows(whole, "Mosaic finished: " + std::to_string(whole.tileTotal()) +
                                       " tiles. Press Escape to close it."));
    whole.reject();

    // The screen saver shows no line: nobody reads it.
    CEffectDlg saver(nullptr, CEffectDlg::Variant::ScreenSaver);
    // The screen saver variant is given a series, as runMosaicSeries runs it.
    saver.SetSeries(true);
    saver.SetTargetPicture(target.get());
    saver.Start();
    // The saver variant keeps no status text at all.
    EXPECT_EQ(saver.statusText(), "");
    saver.reject();
}

TEST_F(EffectTest, EveryModeEndsItsOwnWay)
{
    addPictures(60);
    struct Case {
        const char* name;
        CEffectDlg::Variant variant;
        bool series;
        bool keyDuringBuild;
        int result;
    } const cases[] = {
        {"a series ends once its mosaic is built", CEffectDlg::Variant::Main, true, false, 1},
        {"the screen saver ends when every tile has arrived", CEffectDlg::Variant::ScreenSaver, true, false, 1},
        {"a key ends the screen saver's mosaic", CEffectDlg::Variant::ScreenSaver, true, true, 2},
        {"the player's series ends once built", CEffectDlg::Variant::Player, true, false, 1},
    };
    for (const Case& c : cases) {
        CEffectDlg dialog(nullptr, c.variant);
        dialog.SetSeries(c.series);
        dialog.SetTargetPicture(target.get());
        const int result = runFast(dialog, [&](CEffectDlg& d) {
            // The key is pressed only after more than two tiles have started, so the saver is
            // mid-build when it ends.
            if (c.keyDuringBuild && d.building() && d.tilesStarted() > 2)
                pressKey(d, Qt::Key_A);
        });
        EXPECT_EQ(result, c.result) << c.name;
        // Only a finished run is checked for every tile started and none still arriving.
        if (c.result == 1) {
            EXPECT_EQ(dialog.tilesStarted(), dialog.tileTotal()) << c.name;
            EXPECT_FALSE(dialog.arrivingRect().has_value()) << c.name << ": the last tile is finished";
        }
    }
}

TEST_F(EffectTest, IntoACallersPictureWithProgressAndTheExtraFlip)
{
    addPictures(60);
    for (bool flip : {false, true}) {
        Img32 picture;
        CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
        intoCallersPicture(dialog, picture);
        // With the flip, each tile's red and blue rows swap places in the caller's picture.
        dialog.SetExtraFlip(flip);
        dialog.SetTargetPicture(target.get());
        // No driver is used here; the run into a caller's picture returns 1 on its own.
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_FALSE(dialog.windowState() & Qt::WindowFullScreen) << "a small progress window";
        EXPECT_FALSE(dialog.windowFlags() & Qt::FramelessWindowHint);
        ASSERT_EQ(picture.width(), 400);
        ASSERT_EQ(picture.height(), 300);
        EXPECT_EQ(dialog.progressText(), "300 tiles out of 300 completed.");
        // Random order is off for a caller's picture even though SetUp turned it on globally.
        EXPECT_FALSE(dialog.options().randomOrder) << "a caller's picture needs no order";
        // Tile rows red above blue, or the other way round when the caller asked for the flip.
        EXPECT_EQ(picture.pixel(5, 2), flip ? kBlue : kRed);
        EXPECT_EQ(picture.pixel(5, 17), flip ? kRed : kBlue);
        picture.Free();
    }
    Img32 cancelled;
    CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
    dialog.SetCallerPicture(&cancelled);
    dialog.SetTargetPicture(target.get());
    // A zero-delay shot rejects the dialog as soon as its loop runs, before the mosaic can finish.
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(dialog.exec(), 2);
    cancelled.Free();
}

// The progress window's counts, read where they are drawn each time the window shows them:
// from 0 to the whole, never more, in the line of the window that holds them.
TEST_F(EffectTest, TheProgressWindowCountsTheTilesAsTheyAreDrawn)
{
    addPictures(60);
    Img32 picture;
    CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
    intoCallersPicture(dialog, picture);
    dialog.SetTargetPicture(target.get());
    std::vector<std::string> seen;
    bool drawnAsSaid = true;
    QTimer watch;
    // A zero-interval timer fires on each pass of exec's event loop, so every progress text the
    // window shows is seen.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string text = dialog.progressText();
        // Only changes are recorded; an empty text means no progress is shown yet.
        if (text.empty() || (!seen.empty() && seen.back() == text))
            return;
        seen.push_back(text);
        // Once a mismatch is seen, drawnAsSaid stays false for the rest of the run.
        drawnAsSaid = drawnAsSaid && lineShows(dialog, dialog.progressRect(), text, &CEffectDlg::drawProgressLine);
    });
    watch.start(0);
    EXPECT_EQ(dialog.exec(), 1);
    watch.stop();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "0 tiles out of 300 completed.");
    EXPECT_EQ(seen.back(), "300 tiles out of 300 completed.");
    int last = -1;
    for (const std::string& text : seen) {
        // stoi reads the leading count and stops at the first space.
        const int count = std::stoi(text);
        EXPECT_GE(count, last) << text;
        EXPECT_LE(count, 300) << text;
        // The text round-trips exactly, so no other format slips past the number check.
        EXPECT_EQ(text, std::to_string(count) + " tiles out of 300 completed.");
        last = count;
    }
    EXPECT_TRUE(drawnAsSaid) << "each count shows in the window as it is said";
    picture.Free();
}

TEST_F(EffectTest, TheCollectionMessages)
{
    struct Case {
        const char* name;
        int pictures;
        bool allAreTheTarget;
        int result;
        std::vector<std::string> messages;
    } const cases[] = {
        {"one picture", 1, false, 2, {"You do not have enough pictures to use."}},
        {"ten pictures", 10, false, 1,
         {"You have only 10 in your database.\nThis may not result in a high-quality Mosaic."}},
        {"only the target itself", 3, true, 1,
         {"You have only 3 in your database.\nThis may not result in a high-quality Mosaic.",
          "Could not find any pictures to use."}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty database.
        g_mainDB->Clear();
        for (int i = 0; i < c.pictures; ++i)
            addPicture(0x808080, kRed, kBlue, 120, 120, c.allAreTheTarget ? 1 : uint32_t(100 + i));
        // Cleared so only this case's message boxes are compared.
        testsupport::messageBoxes().texts.clear();
        CEffectDlg dialog(nullptr, CEffectDlg::Variant::Main);
        dialog.SetSeries(true);
        dialog.SetTargetPicture(target.get());
        EXPECT_EQ(runFast(dialog), c.result) << c.name;
        EXPECT_EQ(testsupport::messageBoxes().texts, c.messages) << c.name;
        // Only the one-picture case hides the dialog without building anything.
        EXPECT_EQ(dialog.hidden(), c.pictures < 2) << c.name;
    }
}

TEST_F(EffectTest, AShowsSeriesWarnsOnceAndUsesTheShowsSettings)
{
    addPictures(20);
    CAssetBucketDB show;
    // Two pictures in the show make two mosaics, one for each.
    show.Add(pictureAt(writeQuarters("a.bmp", 200, 150), 501), -1, nullptr);
    show.Add(pictureAt(writeQuarters("b.bmp", 150, 200), 502), -1, nullptr);
    show.settings[CAssetBucketDB::kMosaicTileSize] = 64;
    show.settings[CAssetBucketDB::kMosaicNoise] = 0;
    // Show settings differ from SetUp's globals, 64 and 2 against 40 and 4, so the options show
    // which source was used.
    show.settings[CAssetBucketDB::kMosaicFrames] = 2;
    show.settings[CAssetBucketDB::kMosaicRandomOrder] = 0;
    int mosaics = 0;
    showtests::ModalDriver driver([&](QWidget* w) {
        testsupport::clock().advance(1.0);
        auto* d = dynamic_cast<CEffectDlg*>(w);
        // A dynamic property marks each dialog once, since the driver runs on every tick of every
        // dialog.
        if (d && !d->property("seen").toBool()) {
            d->setProperty("seen", true);
            ++mosaics;
            EXPECT_EQ(d->options().tileSize, 64);
            EXPECT_EQ(d->options().frameCount, 2);
        }
    });
    // The saver series ends by itself with 1 after both mosaics.
    EXPECT_EQ(runMosaicSeries(show, CEffectDlg::Variant::ScreenSaver), 1);
    EXPECT_EQ(mosaics, 2);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty()) << "the screen saver plays unattended: no box";

    // The stand-alone player warns once per job; its last mosaic stays until cancelled.
    mosaics = 0;
    showtests::ModalDriver playerDriver([&](QWidget* w) {
        auto* d = dynamic_cast<CEffectDlg*>(w);
        if (d && !d->property("counted").toBool()) {
            d->setProperty("counted", true);
            ++mosaics;
        }
        // Only the second player mosaic is rejected, once it is fully built; the first ends on its
        // own.
        if (d && mosaics == 2 && !d->building() && d->tileTotal() > 0 && d->tilesStarted() == d->tileTotal())
            d->reject();
    });
    EXPECT_EQ(runMosaicSeries(show, CEffectDlg::Variant::Player), 2);
    EXPECT_EQ(mosaics, 2);
    // With 20 pictures the few-pictures warning is shown, but only once for the two mosaics.
    EXPECT_EQ(testsupport::messageBoxes().texts.size(), 1u) << "the few-pictures warning shows once per job";
}

TEST_F(EffectTest, AShowFilesTileSizeIsNeverBelowWhatItsSettingsDialogTakes)
{
    // Show files arrive from anywhere: a tile size under 10 (which the settings dialog never
    // writes) plays at 10; the poster preview's small tiles are the print dialog's alone.
    addPictures(20);
    CAssetBucketDB show;
    show.Add(pictureAt(writeQuarters("a.bmp", 200, 150), 501), -1, nullptr);
    show.settings[CAssetBucketDB::kMosaicFrames] = 1;
    // Below 10, zero and negative sizes must all play at 10.
    for (int tile : {3, 0, -7}) {
        show.settings[CAssetBucketDB::kMosaicTileSize] = tile;
        int seen = 0;
        showtests::ModalDriver driver([&](QWidget* w) {
            testsupport::clock().advance(1.0);
            if (auto* d = dynamic_cast<CEffectDlg*>(w)) {
                seen = d->options().tileSize;
                // Rejected as soon as the options are read; nothing beyond the tile size is
                // checked.
                d->reject();
            }
        });
        runMosaicSeries(show, CEffectDlg::Variant::ScreenSaver);
        EXPECT_EQ(seen, 10) << tile;
    }
}

TEST_F(EffectTest, ThePlayersSpaceCancelsFromItsSecondPress)
{
    addPictures(60);
    CEffectDlg first(nullptr, CEffectDlg::Variant::Player);
    first.SetTargetPicture(target.get());
    bool pressed = false;
    const int result = runFast(first, [&](CEffectDlg& d) {
        if (!pressed && !d.building() && d.tilesStarted() == d.tileTotal() && d.tileTotal() > 0) {
            pressed = true;
            // Space is pressed twice only after the build is complete; the second press cancels
            // and exec returns 2.
            pressKey(d, Qt::Key_Space);  // the run's first Space is only remembered
            EXPECT_FALSE(d.cancelled());
            pressKey(d, Qt::Key_Space);
        }
    });
    EXPECT_EQ(result, 2);
}

TEST_F(EffectTest, TheOpenerDrawsFromACallersTargetAndEndsWhenNothingCanBeDrawn)
{
    addPictures(60);
    // The item's file is missing: a target the caller drew is all the mosaic has.
    const std::unique_ptr<CAssetImage> missing = pictureAt(folder + "/gone.bmp", 7);
    Img32 drawn = showtests::solidPicture(200, 100, showtests::kTopLeft);
    Img32 picture;
    shell::MosaicPictureRequest request;
    request.target = missing.get();
    request.targetPicture = &drawn;
    request.picture = &picture;
    request.canvasWidth = 200;
    request.canvasHeight = 100;
    // 200 x 100 in 20-pixel tiles is 10 x 5 = 50 tiles.
    request.tileSize = 20;
    request.warnFewPictures = false;
    EXPECT_EQ(shows::RunMosaicIntoPicture(request), 1);
    ASSERT_EQ(picture.width(), 200);
    // x = 10 and x = 190 fall in the first and last tile columns; red on row 2 means both are
    // placed and upright.
    for (int x : {10, 190})
        EXPECT_EQ(picture.pixel(x, 2), kRed) << "every tile placed, upright";
    picture.Free();

    // Without it the mosaic cannot be drawn, and its window ends instead of waiting.
    bool stuck = false;
    // The guard fires after 20 seconds only if the run is stuck; it rejects the modal window so
    // the test still ends.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        stuck = true;
        if (QWidget* w = QApplication::activeModalWidget())
            static_cast<QDialog*>(w)->reject();
    });
    guard.start(20000);
    request.targetPicture = nullptr;
    // Without a target picture the run ends with 2, leaves the caller's picture empty and shows no
    // message box.
    EXPECT_EQ(shows::RunMosaicIntoPicture(request), 2);
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(picture.hasPixels());
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
    drawn.Free();
}
