#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ChildRun.h"
#include "Fakes.h"
#include "FileSaves.h"
#include "TestEnv.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "platform/Cursor.h"
#include "platform/FileOps.h"
#include "platform/FullScreen.h"
#include "platform/ProgramKind.h"
#include "platform/Settings.h"
#include "platform/media/AudioPlayer.h"
#include "shell/CBucketDisplay.h"
#include "shell/ScreenOpeners.h"
#include "shell/CUIBar.h"
#include "shell/Look.h"
#include "shows/CPlayerDlg.h"
#include "tests/collection/ItemFixtures.h"
#include "tests/media/MediaFixtures.h"

using platform::Rect;

namespace {

// A counter that moves on at every reading: transitions and waits run through at once. A test
// may have something happen once the counter has moved on by a given time, so that it happens
// at a known point of a show whatever the machine's speed.
class SteppingClock final : public platform::ClockService {
public:
    int64_t now() override { return 1073304000; }
    double counterSeconds() override
    {
        m_counter += step;
        // The actions due run once each, in the order they were given; an action may give more.
        std::vector<std::function<void()>> due;
        for (auto pending = m_actions.begin(); pending != m_actions.end();) {
            if (m_counter >= pending->first) {
                due.push_back(std::move(pending->second));
                pending = m_actions.erase(pending);
            } else {
                ++pending;
            }
        }
        for (auto& action : due)
            action();
        if (onReading)
            onReading();
        return m_counter;
    }
    // Runs the action once the counter has moved on by the seconds from now.
    void after(double seconds, std::function<void()> action) { m_actions.emplace_back(m_counter + seconds, std::move(action)); }
    // Drops the actions still waiting (they may refer to a window that is gone).
    void forget() { m_actions.clear(); }
    double step = 0.01;
    // Runs at every reading, after the actions due.
    std::function<void()> onReading;

private:
    double m_counter = 100.0;
    std::vector<std::pair<double, std::function<void()>>> m_actions;
};

// Queues a key event for the window, as the desktop would.
void postKey(QWidget& window, QEvent::Type type, Qt::Key key)
{
    QCoreApplication::postEvent(&window, new QKeyEvent(type, key, Qt::NoModifier));
}

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

void sendKey(QWidget& window, QEvent::Type type, Qt::Key key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

void sendMouse(QWidget& window, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(window.mapToGlobal(local)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

void click(QWidget& window, QPoint local)
{
    sendMouse(window, QEvent::MouseButtonPress, local, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, local, Qt::NoButton);
}

// A click on the bar at its place in the frame, as the user gives it: the bar must be there.
void clickBar(CPlayerDlg& player, int index)
{
    const platform::Rect r = player.bars.at(size_t(index))->bounds;
    ASSERT_FALSE(r.isEmpty()) << "bar " << index << " has no place in the frame";
    click(player, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

bool nearColour(uint32_t a, uint32_t b, int tolerance = 12)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// Where the full-screen bar (8) lies in the frame the window's size asks for: the bottom-left
// corner, at its picture's size.
QPoint fullScreenBarPlace(const CPlayerDlg& player)
{
    const Img32& picture = player.bars[8]->upPicture;
    return QPoint(picture.width() / 2, player.height() - picture.height() / 2);
}

// The window shows one layout: the bars at the window's edges and off the picture, the frame
// painted round the view when the pointer shows, the picture (green) in the view and nowhere
// else. What an earlier layout drew is gone.
void expectOneLayout(const CPlayerDlg& player, const std::string& state)
{
    SCOPED_TRACE(state);
    const Rect window{0, 0, player.width(), player.height()};
    const Rect view = player.viewRect;
    const bool frameShown = !(player.fullScreen && player.cursorHidden);
    EXPECT_EQ(view == window, !frameShown) << "the view fills the window only while the frame is away";
    EXPECT_EQ(player.bars[6]->bounds.left, 0) << "the title row at the top left";
    EXPECT_EQ(player.bars[6]->bounds.top, 0);
    EXPECT_EQ(player.bars[5]->bounds.right, window.right) << "close at the top right";
    EXPECT_EQ(player.bars[8]->bounds.left, 0) << "full screen at the bottom left";
    EXPECT_EQ(player.bars[8]->bounds.bottom, window.bottom);
    EXPECT_EQ(player.bars[3]->bounds.right, window.right) << "the resize corner at the bottom right";
    EXPECT_EQ(player.bars[3]->bounds.bottom, window.bottom);
    if (frameShown) {
        for (size_t i = 0; i < player.bars.size(); ++i) {
            const Rect bounds = player.bars[i]->bounds;
            EXPECT_TRUE(bounds.intersected(view).isEmpty()) << "bar " << i << " lies on the picture";
            EXPECT_TRUE(bounds.isEmpty() || bounds.intersected(window) == bounds) << "bar " << i << " off the window";
        }
    }
    int pictureOutside = 0;
    int blackOutside = 0;
    for (int y = 0; y < window.bottom; y += 2) {
        for (int x = 0; x < window.right; x += 2) {
            if (view.contains(platform::Point{x, y}))
                continue;
            const uint32_t shown = player.pixel(x, y);
            pictureOutside += nearColour(shown, kGreen, 40);
            blackOutside += shown == 0;
        }
    }
    EXPECT_EQ(pictureOutside, 0) << "the picture shows outside the view";
    EXPECT_EQ(blackOutside, 0) << "the frame has holes";
    EXPECT_TRUE(nearColour(player.pixel((view.left + view.right) / 2, (view.top + view.bottom) / 2), kGreen))
        << "the picture is in the view";
}

class PlayerTest : public itemtests::CollectionTest {
protected:
    void SetUp() override
    {
        CollectionTest::SetUp();
        auto clock = std::make_unique<SteppingClock>();
        m_clock = clock.get();
        platform::Services::setClock(std::move(clock));
        g_muteSoundEffects = false;
    }

    void TearDown() override
    {
        m_clock->onReading = nullptr;
        shell::screenOpeners().player = nullptr;
        CollectionTest::TearDown();
    }

    std::string picture(const std::string& name, uint32_t top, uint32_t bottom)
    {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(bottom));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x)
                image.setPixel(x, y, top | 0xFF000000u);
        const std::string path = root + "/../pictures/" + name;
        std::filesystem::create_directories(root + "/../pictures");
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        return path;
    }

    // A strip holding pictures of the colours, with a transition of the type and times.
    void fillStrip(CBucketDisplay& strip, std::initializer_list<uint32_t> colours, int transitionType,
                   int transitionMs, int displayMs)
    {
        int n = 0;
        for (uint32_t colour : colours)
            strip.AddFile(picture("slide" + std::to_string(n++) + ".bmp", colour, colour), false);
        CAssetBucketDB& list = *strip.GetBucket();
        list.settings[CAssetBucketDB::kTransitionType] = transitionType;
        list.settings[CAssetBucketDB::kTransitionTime] = transitionMs;
        list.settings[CAssetBucketDB::kDisplayTime] = displayMs;
        list.settings[CAssetBucketDB::kShowTitles] = 0;
        list.settings[CAssetBucketDB::kShowCaptions] = 0;
        list.settings[CAssetBucketDB::kShowPhotoDates] = 0;
    }

    // A packaged show file at the path of pictures of the colours, with a 20 ms transition of
    // type 3 and the display time; false when it could not be written.
    bool writeShowFile(const std::string& path, std::initializer_list<uint32_t> colours, int displayMs)
    {
        CBucketDisplay show;
        fillStrip(show, colours, 3, 20, displayMs);
        return show.GetBucket()->SavePackage(64, 48, path);
    }

    // The colour in the middle of the frame buffer.
    static uint32_t shownColour(const CPlayerDlg& player)
    {
        const Img32* frame = player.FrameBuffer();
        return frame->pixel(frame->width() / 2, frame->height() / 2) & 0xFFFFFF;
    }

    static void tick(CPlayerDlg& player) { static_cast<platform::WindowSurface&>(player).onTimer(0); }

    // A one-show play list of a green picture that stays for minutes, in a stand-alone player
    // started windowed or full screen, shown; the test's steps run as the show waits.
    void playFrameSteps(bool startFullScreen, const std::vector<std::function<void(CPlayerDlg&)>>& steps)
    {
        const std::string path = testsupport::makeTempFolder("frame") + "/stays.qvr";
        ASSERT_TRUE(writeShowFile(path, {kGreen}, 600000));
        platform::SettingsStore(platform::SettingsStore::Scope::Profile)
            .writeInt(CPlayerDlg::kFullScreenValue, startFullScreen ? 1 : 0);
        CPlayerDlg player;
        player.SetPlayList({path}, 0);
        player.SetupPlayList();
        player.startPlayListOnPaint = false;
        player.show();
        QCoreApplication::processEvents();
        size_t done = 0;
        // A step a second of the show's clock, then the window closes.
        std::function<void()> next = [&] {
            if (done == steps.size()) {
                player.CloseLater(1);
                return;
            }
            steps[done++](player);
            m_clock->after(1.0, next);
        };
        player.onShowStarted = [&](const std::string&) { m_clock->after(1.0, next); };
        player.PlayList();
        m_clock->forget();
        EXPECT_EQ(done, steps.size()) << "every step ran";
    }

    const Rect kWindowed{100, 80, 100 + 642, 80 + 481};
    SteppingClock* m_clock = nullptr;
};

}  // namespace

TEST_F(PlayerTest, TheClientWidthIsAMultipleOfFourAndTheViewLeavesRoomAsItsKindSays)
{
    EXPECT_EQ(CPlayerDlg::ClientWidthFor(641), 640);
    EXPECT_EQ(CPlayerDlg::ClientWidthFor(644), 644);
    EXPECT_EQ(CPlayerDlg::ClientWidthFor(647), 644);

    CPlayerDlg windowed;
    windowed.Setup(nullptr, false, &kWindowed, false);
    EXPECT_FALSE(windowed.fullScreen);
    EXPECT_EQ(windowed.viewRect, (Rect{14, 48, 640 - 10, 480 - 32})) << "641 wide is taken as 640";
    EXPECT_EQ(windowed.FrameBuffer()->width(), 640 - 24);

    CPlayerDlg embedded;
    embedded.Setup(nullptr, true, &kWindowed, false);
    EXPECT_EQ(embedded.viewRect, (Rect{0, 0, 640, 480}));

    const QRect desk = platform::FullScreenHost::primaryScreenRect();
    CPlayerDlg full;
    full.Setup(nullptr, false, nullptr, true);
    EXPECT_TRUE(full.fullScreen);
    EXPECT_EQ(full.viewRect, (Rect{20, 40, desk.width() - 20, desk.height() - 40}));
    full.HideCursor();
    EXPECT_EQ(full.viewRect, (Rect{0, 0, desk.width(), desk.height()})) << "no room for a pointer that is hidden";
    EXPECT_EQ(full.FrameBuffer()->width(), desk.width());
    full.ShowCursorAgain();
    EXPECT_EQ(full.viewRect.left, 20);
}

TEST_F(PlayerTest, LeavingFullScreenLeavesThePointerShownExactlyOnce)
{
    for (int start : {-3, 0, 2}) {
        SCOPED_TRACE(start);
        while (platform::cursorCounter() < start)
            platform::showCursor(true);
        while (platform::cursorCounter() > start)
            platform::showCursor(false);
        CPlayerDlg player;
        player.Setup(nullptr, false, nullptr, true);
        EXPECT_EQ(testsupport::screenSaver().active.size(), 1u) << "no screen saver over a show";
        player.LeaveFullScreen();
        EXPECT_TRUE(testsupport::screenSaver().active.empty());
        EXPECT_EQ(platform::cursorCounter(), 0);
        EXPECT_FALSE(player.fullScreen);
    }
}

TEST_F(PlayerTest, ResizingStopsAtTheSmallestWindowWithThePointerOnTheCorner)
{
    CPlayerDlg player;
    player.Setup(nullptr, false, &kWindowed, false);
    player.show();
    QCoreApplication::processEvents();
    player.firstPaint = false;
    const QPoint corner(player.width() - 5, player.height() - 5);
    sendMouse(player, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    const QSize before = player.size();
    sendMouse(player, QEvent::MouseMove, corner + QPoint(-100, -50), Qt::LeftButton);
    EXPECT_EQ(player.size(), before - QSize(100, 50));
    sendMouse(player, QEvent::MouseMove, corner + QPoint(-1000, -1000), Qt::LeftButton);
    EXPECT_EQ(player.width(), CPlayerDlg::kMinimumWidth);
    EXPECT_EQ(player.height(), CPlayerDlg::kMinimumHeight);
    sendMouse(player, QEvent::MouseButtonRelease, corner, Qt::NoButton);
    EXPECT_EQ(player.viewRect, (Rect{14, 48, 324 - 10, 200 - 32}));
    const platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    EXPECT_EQ(*profile.readInt(CPlayerDlg::kWindowRight) - *profile.readInt(CPlayerDlg::kWindowLeft), 325)
        << "the profile remembers the window";
}

// A window that is dragged, resized or moved by the window manager writes its place once, when
// the move ends, not at every event of it: a drag that saved the profile four times an event
// stuttered.
TEST_F(PlayerTest, TheWindowsPlaceIsWrittenOnceWhenAMoveEnds)
{
    const platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    const auto stored = [&profile] {
        return Rect{profile.readInt(CPlayerDlg::kWindowLeft).value_or(-1),
                    profile.readInt(CPlayerDlg::kWindowTop).value_or(-1),
                    profile.readInt(CPlayerDlg::kWindowRight).value_or(-1),
                    profile.readInt(CPlayerDlg::kWindowBottom).value_or(-1)};
    };
    const auto place = [](const QWidget& window) {
        const QRect g = window.geometry();
        return Rect{g.left(), g.top(), g.left() + g.width() + 1, g.top() + g.height() + 1};
    };
    // The window shown, and the place it was shown at written once it has rested.
    const auto showAndRest = [this](CPlayerDlg& player) {
        player.Setup(nullptr, false, &kWindowed, false);
        player.show();
        QCoreApplication::processEvents();
        player.firstPaint = false;
        QTest::qWait(CPlayerDlg::kWindowPlaceRestMs + 200);
    };
    struct Case {
        const char* name;
        QPoint pressed;  // in the window; (-1, -1) for the bottom-right corner
        QPoint step;
    };
    const Case cases[] = {{"a drag", QPoint(200, 200), QPoint(7, 5)}, {"a resize", QPoint(-1, -1), QPoint(6, 4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerDlg player;
        showAndRest(player);
        testsupport::FileSaves saves(profile.filePath());
        // The window manager has just moved it (its place waits to be written) when the button
        // goes down, and the user holds it a while before moving.
        player.move(player.pos() + QPoint(2, 1));
        QCoreApplication::processEvents();
        const QPoint at = c.pressed.x() < 0 ? QPoint(player.width() - 5, player.height() - 5) : c.pressed;
        sendMouse(player, QEvent::MouseButtonPress, at, Qt::LeftButton);
        QTest::qWait(CPlayerDlg::kWindowPlaceRestMs + 200);
        const Rect before = place(player);
        // The events of the drag carry the start's global point: the window moves under them.
        QPoint global = player.mapToGlobal(at);
        for (int n = 0; n < 12; ++n) {
            global += c.step;
            QMouseEvent move(QEvent::MouseMove, QPointF(player.mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&player, &move);
            QCoreApplication::processEvents();
        }
        ASSERT_NE(place(player), before) << "the window followed the pointer";
        EXPECT_EQ(saves.count(), 0) << "nothing is written while the button is down";
        sendMouse(player, QEvent::MouseButtonRelease, player.mapFromGlobal(global), Qt::NoButton);
        EXPECT_EQ(saves.count(), 1);
        EXPECT_EQ(stored(), place(player));
        QTest::qWait(CPlayerDlg::kWindowPlaceRestMs + 200);
        EXPECT_EQ(saves.count(), 1) << "the place stored is not written again";
    }

    // Moves the window manager makes: written once they have rested, or when the window closes.
    for (const bool closedAtOnce : {false, true}) {
        SCOPED_TRACE(closedAtOnce ? "closed at once" : "rested");
        Rect last;
        testsupport::FileSaves saves(profile.filePath());
        {
            CPlayerDlg player;
            showAndRest(player);
            saves.reset();
            for (int n = 1; n <= 10; ++n) {
                player.move(player.pos() + (closedAtOnce ? QPoint(4, 1) : QPoint(3, 2)));
                QCoreApplication::processEvents();
            }
            player.resize(player.size() + QSize(8, 8));
            QCoreApplication::processEvents();
            last = place(player);
            EXPECT_EQ(saves.count(), 0) << "the moves have not rested yet";
            if (!closedAtOnce) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return saves.count() > 0; }, 5000));
                QTest::qWait(CPlayerDlg::kWindowPlaceRestMs + 200);
            }
        }
        EXPECT_EQ(saves.count(), 1);
        EXPECT_EQ(stored(), last);
    }

    // A player that was never moved writes nothing: full screen, in a caller's rectangle, or
    // windowed at the place the profile gave it.
    testsupport::FileSaves saves(profile.filePath());
    for (const int kind : {0, 1, 2}) {
        CPlayerDlg player;
        if (kind == 2) {
            player.SetPlayList({}, 0);
            player.SetupPlayList();
        } else {
            player.Setup(nullptr, kind == 1, kind == 0 ? nullptr : &kWindowed, kind == 0);
        }
        player.show();
        QCoreApplication::processEvents();
        player.firstPaint = false;
    }
    EXPECT_EQ(saves.count(), 0);
}

TEST_F(PlayerTest, AShowThatEndsReturnsOkAndPlayModalReportsIt)
{
    shell::screenOpeners().player = &shows::RunPlayer;
    CBucketDisplay strip;
    fillStrip(strip, {kRed, kGreen}, 3, 100, 200);
    EXPECT_EQ(strip.PlayModal(nullptr, false), 0);
    EXPECT_TRUE(testsupport::sounds().played.empty());
}

// Full screen from the start or switched during the show, the player is the modal window: the
// program's other windows take no input while it plays, and switching never ends the show.
TEST_F(PlayerTest, TheFullScreenPlayerIsModalAndSwitchingTheFrameKeepsItPlaying)
{
    m_clock->step = 0;  // the first transition never ends: the show plays until closed
    CBucketDisplay strip;
    fillStrip(strip, {kRed, kGreen}, 3, 100, 200);
    const QRect screen = platform::FullScreenHost::primaryScreenRect();
    QPushButton other(QStringLiteral("Other"));
    other.setGeometry(10, 10, 80, 30);
    other.show();
    int clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    // A click as the desktop delivers it, to the window: modality applies there.
    const auto clickOther = [&] { QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(40, 15)); };

    bool sawFullScreen = false;
    bool sawModal = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* player = dynamic_cast<CPlayerDlg*>(window);
            if (!player || !player->isVisible() || player->closeCode() != CPlayerDlg::kCloseNone)
                continue;
            sawFullScreen = player->geometry() == screen;
            sawModal = QApplication::activeModalWidget() == player;
            clickOther();
            player->CloseLater(1);
        }
    });
    driver.start(5);
    shell::PlayRequest request;
    request.source = &strip;
    const shell::PlayResult played = shows::RunPlayer(request);
    driver.stop();
    EXPECT_EQ(played.result, 1);
    EXPECT_TRUE(sawFullScreen);
    EXPECT_TRUE(sawModal) << "the full-screen player is the active modal window";
    EXPECT_EQ(clicks, 0) << "the window below takes no click";
    clickOther();
    EXPECT_EQ(clicks, 1) << "and takes it once the player is gone";

    // The full-screen bar (8) during the show, in and out again.
    CPlayerDlg player;
    player.Setup(&strip, false, &kWindowed, false);
    std::vector<QRect> places;
    int modalSteps = 0;
    QTimer::singleShot(20, &player, [&] {
        player.OnBarClicked(8);
        places.push_back(player.geometry());
        QTimer::singleShot(20, &player, [&] {
            modalSteps += QApplication::activeModalWidget() == &player && player.isVisible();
            player.OnBarClicked(8);
            places.push_back(player.geometry());
            QTimer::singleShot(20, &player, [&] {
                modalSteps += QApplication::activeModalWidget() == &player && player.isVisible();
                player.CloseLater(1);
            });
        });
    });
    EXPECT_EQ(player.exec(), 1) << "the show ends only when closed";
    EXPECT_EQ(modalSteps, 2);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], screen);
    EXPECT_EQ(places[1], QRect(100, 80, 641, 480));
}

TEST_F(PlayerTest, EscapeDuringATransitionCancelsWithItsSoundUnlessMuted)
{
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted);
        g_muteSoundEffects = muted;
        testsupport::sounds().played.clear();
        CBucketDisplay strip;
        fillStrip(strip, {kRed, kGreen}, 6, 60000, 200);
        CPlayerDlg player;
        player.Setup(&strip, false, &kWindowed, false);
        m_clock->after(1.0, [&] { postKey(player, QEvent::KeyPress, Qt::Key_Escape); });
        EXPECT_EQ(player.exec(), 2);
        EXPECT_TRUE(player.PlayManager()->escaped);
        const bool played = !testsupport::sounds().played.empty() &&
                            testsupport::sounds().played[0].first == tree->systemFolder + "/29.wav" &&
                            !testsupport::sounds().played[0].second;
        EXPECT_EQ(played, !muted);
    }
    g_muteSoundEffects = false;
}

TEST_F(PlayerTest, LeftAndRightAndUpActOnTheSlideClock)
{
    CBucketDisplay strip;
    fillStrip(strip, {kRed, kGreen, kBlue}, 3, 50, 6000);
    CPlayerDlg player;
    player.Setup(&strip, false, &kWindowed, false);
    CPlayMgr& manager = *player.PlayManager();
    manager.Restart();
    EXPECT_EQ(shownColour(player), kRed);
    EXPECT_EQ(manager.position, 1);

    // Left during the first slide's wait shows the first slide again.
    sendKey(player, QEvent::KeyRelease, Qt::Key_Left);
    tick(player);
    EXPECT_EQ(manager.position, 1);
    EXPECT_EQ(shownColour(player), kRed);

    // Up three times: 6300 ms, from the next wait on.
    for (int i = 0; i < 3; ++i)
        sendKey(player, QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_EQ(manager.displayTimeMs, 6300);
    EXPECT_FLOAT_EQ(player.displaySeconds, 6.0f);
    sendKey(player, QEvent::KeyRelease, Qt::Key_Right);
    tick(player);
    EXPECT_EQ(shownColour(player), kGreen);
    EXPECT_FLOAT_EQ(player.displaySeconds, 6.3f);

    // The wait itself ends when the time is up: the clock moves 10 ms a reading.
    for (int i = 0; i < 1000 && manager.position == 2; ++i)
        tick(player);
    EXPECT_EQ(shownColour(player), kBlue);
}

TEST_F(PlayerTest, RightDuringATransitionStopsItAndTheNextSlideComesAtTheFirstTick)
{
    CBucketDisplay strip;
    fillStrip(strip, {kRed, kGreen, kBlue}, 3, 60000, 60000);
    CPlayerDlg player;
    player.Setup(&strip, false, &kWindowed, false);
    m_clock->after(1.0, [&] { postKey(player, QEvent::KeyRelease, Qt::Key_Right); });
    player.PlayManager()->Restart();
    EXPECT_NE(shownColour(player), kRed) << "the minute-long fade was stopped early";
    EXPECT_TRUE(player.nextRequest);
    tick(player);
    EXPECT_EQ(player.PlayManager()->position, 2);
    EXPECT_FALSE(player.nextRequest);
}

TEST_F(PlayerTest, PreviousDuringATransitionGoesBackOneSlide)
{
    CBucketDisplay strip;
    fillStrip(strip, {kRed, kGreen, kBlue}, 3, 50, 6000);
    CPlayerDlg player;
    player.Setup(&strip, false, &kWindowed, false);
    CPlayMgr& manager = *player.PlayManager();
    manager.Restart();
    sendKey(player, QEvent::KeyRelease, Qt::Key_Right);
    tick(player);  // slide 1 (green)
    ASSERT_EQ(shownColour(player), kGreen);
    manager.position = 2;
    CAssetBucketDB& list = *player.ShowDisplay()->GetBucket();
    list.GetTransition(2)->SetDuration(60);
    m_clock->after(1.0, [&] { postKey(player, QEvent::KeyRelease, Qt::Key_Left); });
    player.nextRequest = true;
    tick(player);  // slide 2's transition, stopped by Left
    EXPECT_TRUE(player.nextRequest) << "the wait after a stopped transition ends at its first tick";
    tick(player);
    EXPECT_EQ(shownColour(player), kGreen) << "slide k - 1 of the stopped slide k";
}

TEST_F(PlayerTest, ALoopingShowStartsAgainFromBlack)
{
    CBucketDisplay strip;
    fillStrip(strip, {kRed, kBlue}, 5, 50, 100);
    CPlayerDlg player;
    player.Setup(&strip, false, &kWindowed, false);
    CPlayMgr& manager = *player.PlayManager();
    manager.loop = true;
    manager.Restart();
    for (int i = 0; i < 1000 && manager.position < 2; ++i)
        tick(player);
    ASSERT_EQ(shownColour(player), kBlue);
    // Slide 0 comes back through a fade out and in that lasts a minute: what fades out is the
    // black the frame was cleared to, not the blue slide.
    player.ShowDisplay()->GetBucket()->GetTransition(0)->SetDuration(60);
    m_clock->after(1.0, [&] { player.CloseLater(2); });
    for (int i = 0; i < 1000 && manager.position == 2; ++i)
        tick(player);
    EXPECT_EQ(shownColour(player), 0u);
    EXPECT_EQ(player.closeCode(), 2);
}

TEST_F(PlayerTest, AFinishedFadeShowsTheSlideUprightInTheWindow)
{
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        CBucketDisplay strip;
        strip.AddFile(picture("upright.bmp", kRed, kBlue), false);
        fillStrip(strip, {}, 3, 100, 60000);
        CPlayerDlg player;
        player.Setup(&strip, false, full ? nullptr : &kWindowed, full);
        player.firstPaint = false;  // the show starts here, not from a paint
        player.PlayManager()->Restart();
        const Rect view = player.viewRect;
        CAssetBase& slide = *player.ShowDisplay()->GetAt(0);
        ASSERT_TRUE(slide.PrepareDisplay(view.width(), view.height()));
        int differing = 0;
        for (int y = 0; y < view.height(); y += 7)
            for (int x = 0; x < view.width(); x += 7)
                differing += player.pixel(view.left + x, view.top + y) != (slide.displayImage.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(differing, 0) << "the window shows the slide's display image";
        const int middle = view.left + view.width() / 2;
        EXPECT_EQ(player.pixel(middle, view.top + view.height() / 4), kRed);
        EXPECT_EQ(player.pixel(middle, view.top + view.height() * 3 / 4), kBlue);
        slide.FreeAll();
    }
}

TEST_F(PlayerTest, APlayListMovesThroughItsFolderOrRepeatsOneShow)
{
    const std::string folder = testsupport::makeTempFolder("shows");
    std::vector<std::string> paths;
    for (const char* name : {"a", "b", "c"}) {
        paths.push_back(folder + "/" + name + ".qvr");
        ASSERT_TRUE(writeShowFile(paths.back(), {kGreen}, 50));
    }
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        CPlayerDlg player;
        player.SetPlayList(paths, 1);
        player.SetupPlayList();
        player.loopRequest = loop;
        std::vector<std::string> started;
        player.onShowStarted = [&](const std::string& path) {
            started.push_back(platform::fileNameOf(path));
            if (started.size() == 4)
                player.CloseLater(1);
        };
        player.PlayList();
        const std::vector<std::string> expected =
            loop ? std::vector<std::string>{"b.qvr", "b.qvr", "b.qvr", "b.qvr"}
                 : std::vector<std::string>{"b.qvr", "c.qvr", "a.qvr", "b.qvr"};
        EXPECT_EQ(started, expected);
    }
}

TEST_F(PlayerTest, OpeningAnotherShowStopsTheOneOnScreenAndStartsThere)
{
    const std::string folder = testsupport::makeTempFolder("open");
    std::vector<std::string> paths;
    for (const char* name : {"a", "b", "c"}) {
        paths.push_back(folder + "/" + name + ".qvr");
        ASSERT_TRUE(writeShowFile(paths.back(), {kGreen, kRed}, 60000));
    }
    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.files = {paths[2]};
    testsupport::filePicker().results.push_back(chosen);

    CPlayerDlg player;
    player.SetPlayList({paths[0]}, 0);
    player.SetupPlayList();
    std::vector<std::string> started;
    player.onShowStarted = [&](const std::string& path) {
        started.push_back(platform::fileNameOf(path));
        if (started.size() == 1)
            clickBar(player, 16);
        else
            player.CloseLater(1);
    };
    player.PlayList();  // a.qvr stops at once: its minute-long slides never finish
    ASSERT_EQ(testsupport::filePicker().requests.size(), 1u);
    EXPECT_EQ(testsupport::filePicker().requests[0].filter,
              "Select Slideshow to Load... (*.qvr)|*.qvr|All Files (*.*)|*.*||");
    EXPECT_EQ(player.playList.size(), 3u);
    EXPECT_EQ(player.playIndex, 2);
    EXPECT_TRUE(player.startPlayListOnPaint);
    player.startPlayListOnPaint = false;
    player.PlayList();
    EXPECT_EQ(started, (std::vector<std::string>{"a.qvr", "c.qvr"}));
}

TEST_F(PlayerTest, ClosingTheWindowEndsABlockingPlayAndOnlyItsOwnFilesGo)
{
    const std::string folder = testsupport::makeTempFolder("close");
    const std::string path = folder + "/long.qvr";
    ASSERT_TRUE(writeShowFile(path, {kGreen}, 600000));
    // Someone else's read of the same file keeps its folder.
    CBucketDisplay other;
    std::string othersFolder;
    ASSERT_TRUE(other.LoadBucketFile(path, &othersFolder));
    ASSERT_TRUE(platform::isDirectory(othersFolder));

    std::string playersFolder;
    {
        CPlayerDlg player;
        player.SetPlayList({path}, 0);
        player.SetupPlayList();
        player.onShowStarted = [&](const std::string&) {
            playersFolder = platform::folderOf(player.ShowDisplay()->GetAt(0)->path);
            m_clock->after(1.0, [&] { QCoreApplication::postEvent(&player, new QCloseEvent); });
        };
        player.PlayList();
        EXPECT_EQ(player.closeCode(), 2) << "closing the window ends the show it plays";
        ASSERT_FALSE(playersFolder.empty());
        EXPECT_TRUE(platform::isDirectory(playersFolder));
    }
    EXPECT_FALSE(platform::isDirectory(playersFolder));
    EXPECT_TRUE(platform::isDirectory(othersFolder));
}

namespace {

// The player, counting the video frames it shows: their times, those of them that land outside
// their place or do not fit it as they should, and the sounds playing while they show. A
// full-screen video has the whole screen, less the rows of the frame's bars while they show; a
// video in a window has the view. (At a ratio of 1 the window's device pixels are its own.)
class CountingPlayer final : public CPlayerDlg {
public:
    void PresentFrame(const platform::VideoFrame32& frame, int x, int y, const Rect& clip) override
    {
        seconds.push_back(frame.seconds);
        CPlayerDlg::PresentFrame(frame, x, y, clip);
        const uint32_t colour = frame.row(frame.height / 2)[frame.width / 2] & 0xFFFFFF;
        const Rect window{0, 0, width(), height()};
        const Rect place = fullScreen ? window : viewRect;
        const Rect rows = FrameRows();
        const Rect visible = !fullScreen || cursorHidden
                                 ? place
                                 : Rect{rows.left, rows.top, window.right - rows.right, window.bottom - rows.bottom};
        const Rect placed = Rect{x, y, x + frame.width, y + frame.height};
        const Rect onWindow = placed.intersected(window);
        for (int row = onWindow.top; row < onWindow.bottom; row += 3) {
            for (int column = onWindow.left; column < onWindow.right; column += 3)
                pixelsOutside += !visible.contains(platform::Point{column, row}) && pixel(column, row) == colour;
        }
        // Shown whole in its place and centred; as large as the place lets it be, never larger
        // than the video, in the video's shape.
        const bool whole = placed.intersected(place) == placed;
        const bool centred = std::abs((placed.left - place.left) - (place.right - placed.right)) <= 1 &&
                             std::abs((placed.top - place.top) - (place.bottom - placed.bottom)) <= 1;
        const bool fills = frame.width == std::min(videoWidth, place.width()) ||
                           frame.height == std::min(videoHeight, place.height());
        const bool shaped = std::abs(int64_t(frame.width) * videoHeight - int64_t(frame.height) * videoWidth) <=
                            int64_t(std::max(videoWidth, videoHeight));
        framesMisplaced += !(whole && centred && fills && shaped);
        // What the window shows of the frame: its middle, where the frame's rows are visible.
        const platform::Point middle{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2};
        if (visible.contains(middle))
            framesNotShown += !nearColour(pixel(middle.x, middle.y), colour, 24);
        loudest = std::max(loudest, platform::AudioPlayer::playingNow());
        if (onFrame)
            onFrame(int(seconds.size()));
    }
    // The video's shown size.
    int videoWidth = 0;
    int videoHeight = 0;
    std::vector<double> seconds;
    int pixelsOutside = 0;
    int framesMisplaced = 0;
    int framesNotShown = 0;
    // The most sounds playing at once while a frame showed.
    int loudest = 0;
    std::function<void(int framesShown)> onFrame;
};

// Bars that are not drawn where they lie: drawing one again would change its pixels.
std::vector<size_t> barsNotShown(CPlayerDlg& player)
{
    std::vector<size_t> missing;
    QImage& window = player.surface();
    for (size_t i = 0; i < player.bars.size(); ++i) {
        const Rect bounds = player.bars[i]->bounds.intersected(Rect{0, 0, window.width(), window.height()});
        if (bounds.isEmpty())
            continue;
        const QRect area(bounds.left, bounds.top, bounds.width(), bounds.height());
        const QImage before = window.copy(area);
        player.bars[i]->Draw();
        if (window.copy(area) != before)
            missing.push_back(i);
    }
    return missing;
}

// A video of the size and frames, with a second of sound.
std::string writeVideoWithSound(const std::string& path, int width, int height, int frames)
{
    mediatest::VideoSpec spec;
    spec.frames = frames;
    spec.width = width;
    spec.height = height;
    spec.soundSeconds = 1.0;
    spec.container = platform::MediaWriterSettings::Container::Avi;
    return mediatest::writeCounterVideo(path, spec);
}

}  // namespace

// In every way of playing (full screen or in a window, on the slide clock as the main program
// and the screen saver play, or in the stand-alone player's blocking play), a video slide
// plays its pictures in its place: full screen the whole screen from its first frame, with the
// pointer and the bars shown or not (the bars lie over it), in a window the view; the whole
// frame, centred, made smaller to fit a place smaller than it and never enlarged, in time-stamp
// order; its own sound stays silent. It does not play when the user moved on during its
// transition. (Seven short plays of a second's video: a few seconds under the sanitizers.)
TEST_F(PlayerTest, AVideoSlidePlaysItsPicturesInItsPlaceInEveryWayOfPlaying)
{
    const std::string large = writeVideoWithSound(root + "/../large.avi", 800, 600, 10);
    const std::string small = writeVideoWithSound(root + "/../small.avi", 64, 48, 10);
    const std::string playListFolder = testsupport::makeTempFolder("videoshows");
    struct Case {
        const char* name;
        bool blocking;
        bool full;
        bool screenSaver;
        bool skip;
        bool largeVideo;
    };
    const Case cases[] = {
        {"main program, full screen", false, true, false, false, true},
        {"main program, in a window", false, false, false, false, true},
        {"main program, skipped", false, true, false, true, true},
        {"screen saver", false, true, true, false, true},
        {"stand-alone player, windowed", true, false, false, false, true},
        {"stand-alone player, full screen", true, true, false, false, true},
        {"stand-alone player, a small video", true, false, false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::setProgramKind(c.screenSaver ? platform::ProgramKind::ScreenSaver
                                 : c.blocking  ? platform::ProgramKind::Player
                                               : platform::ProgramKind::Main);
        const std::string& video = c.largeVideo ? large : small;
        CountingPlayer player;
        player.videoWidth = c.largeVideo ? 800 : 64;
        player.videoHeight = c.largeVideo ? 600 : 48;
        if (c.blocking) {
            const std::string path = playListFolder + "/video" + std::to_string(n++) + ".qvr";
            {
                CBucketDisplay show;
                show.AddFile(video, false);
                fillStrip(show, {}, 3, 20, 50);
                ASSERT_TRUE(show.GetBucket()->SavePackage(64, 48, path));
            }
            platform::SettingsStore(platform::SettingsStore::Scope::Profile).writeInt(CPlayerDlg::kFullScreenValue, c.full);
            player.SetPlayList({path}, 0);
            player.SetupPlayList();
            int shows = 0;
            player.onShowStarted = [&](const std::string&) {
                // The pointer shows: the frame lies round the view.
                player.ShowCursorAgain();
                if (++shows == 2)
                    player.CloseLater(1);
            };
            player.PlayList();
            ASSERT_EQ(shows, 2) << "the show ran through its video";
        } else {
            CBucketDisplay strip;
            strip.AddFile(video, false);
            fillStrip(strip, {}, 3, 50, 100);
            ASSERT_EQ(strip.GetCount(), 1);
            player.Setup(&strip, false, c.full ? nullptr : &kWindowed, c.full);
            player.firstPaint = false;  // the show starts here, not from a paint
            if (c.skip)
                player.nextRequest = true;
            player.PlayManager()->Restart();
        }
        EXPECT_EQ(player.seconds.empty(), c.skip) << "frames were shown";
        for (size_t i = 1; i < player.seconds.size(); ++i)
            EXPECT_LT(player.seconds[i - 1], player.seconds[i]);
        EXPECT_EQ(player.pixelsOutside, 0);
        EXPECT_EQ(player.framesMisplaced, 0);
        EXPECT_EQ(player.framesNotShown, 0);
        EXPECT_EQ(player.loudest, 0) << "the video's own sound is heard";
    }
}

// The show's music goes on under a video, and only the music: the video's sound stays silent.
TEST_F(PlayerTest, UnderAVideoOnlyTheShowsMusicPlays)
{
    const std::string video = writeVideoWithSound(root + "/../clip.avi", 64, 48, 10);
    const std::string path = testsupport::makeTempFolder("music") + "/music.qvr";
    {
        CBucketDisplay show;
        show.AddFile(video, false);
        fillStrip(show, {}, 3, 20, 50);
        show.GetBucket()->SetAudioFile(mediatest::writeWav(root + "/../music.wav", 5.0));
        ASSERT_TRUE(show.GetBucket()->SavePackage(64, 48, path));
    }
    CountingPlayer player;
    player.videoWidth = 64;
    player.videoHeight = 48;
    player.SetPlayList({path}, 0);
    player.SetupPlayList();
    ASSERT_TRUE(player.soundRequest);
    int shows = 0;
    player.onShowStarted = [&](const std::string&) {
        if (++shows == 2)
            player.CloseLater(1);
    };
    player.PlayList();
    ASSERT_FALSE(player.seconds.empty());
    EXPECT_EQ(player.loudest, 1) << "the music, and nothing beside it";
}

// Whatever changes the window's size while a video plays (the resize corner, the full-screen
// bar either way, the pointer hiding in full screen and coming back), the window is drawn
// anew at once: every bar of the frame shows where it lies, and the video goes on in its new
// place, fitted to it and shown there; for a landscape AVI, a phone's upright video (stored on
// its side, turned by its display matrix) and a Matroska file. (Each video is a few seconds
// long, so that it outlasts five changes with frames shown between them however fast the
// machine decodes: a few seconds of work each.)
TEST_F(PlayerTest, AVideoGoesOnFittedToItsPlaceAfterEveryChangeOfSize)
{
    const std::string folder = testsupport::makeTempFolder("barsvideo");
    const std::string avi = writeVideoWithSound(folder + "/long.avi", 800, 600, 80);
    mediatest::StillVideo upright;
    upright.container = platform::MediaWriterSettings::Container::Mp4;
    upright.codec = platform::MediaWriterSettings::VideoCodec::Mpeg4;
    upright.width = 640;
    upright.height = 360;
    upright.frames = 80;
    upright.turn = 90;
    ASSERT_TRUE(mediatest::writeStillVideo(folder + "/upright.mp4", upright, [&](int x, int row) {
        return mediatest::quarterColour(x, row, upright.width, upright.height);
    }));
    // Matroska as the ffmpeg tool makes it from the same pictures.
    const std::string mkv = folder + "/long.mkv";
    const testsupport::ChildRun remuxed =
        testsupport::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-fflags", "+genpts", "-i", avi, "-c", "copy", mkv});
    ASSERT_EQ(remuxed.status, 0) << "ffmpeg (scripts/install-deps.sh installs it): " << remuxed.output
                                 << remuxed.errors;
    struct Case {
        const char* name;
        std::string video;
        int width;
        int height;
    } const cases[] = {
        {"landscape AVI", avi, 800, 600},
        {"upright phone video", folder + "/upright.mp4", 360, 640},
        {"Matroska", mkv, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + std::string(c.name) + ".qvr";
        {
            CBucketDisplay show;
            show.AddFile(c.video, false);
            fillStrip(show, {}, 3, 20, 50);
            ASSERT_TRUE(show.GetBucket()->SavePackage(64, 48, path));
        }
        // Each video starts in the same window (the resize corner of the one before made it smaller).
        platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
        profile.writeInt(CPlayerDlg::kFullScreenValue, 0);
        profile.writeInt(CPlayerDlg::kWindowLeft, kWindowed.left);
        profile.writeInt(CPlayerDlg::kWindowTop, kWindowed.top);
        profile.writeInt(CPlayerDlg::kWindowRight, kWindowed.right);
        profile.writeInt(CPlayerDlg::kWindowBottom, kWindowed.bottom);
        CountingPlayer player;
        player.videoWidth = c.width;
        player.videoHeight = c.height;
        player.SetPlayList({path}, 0);
        player.SetupPlayList();
        player.startPlayListOnPaint = false;
        player.show();
        QCoreApplication::processEvents();
        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"the resize corner", [&] {
                 const QPoint corner(player.width() - 5, player.height() - 5);
                 sendMouse(player, QEvent::MouseButtonPress, corner, Qt::LeftButton);
                 sendMouse(player, QEvent::MouseMove, corner + QPoint(-120, -60), Qt::LeftButton);
                 sendMouse(player, QEvent::MouseButtonRelease, corner + QPoint(-120, -60), Qt::NoButton);
             }},
            {"into full screen", [&] { click(player, fullScreenBarPlace(player)); }},
            {"the pointer hides", [&] { player.HideCursor(); }},
            {"the pointer comes back", [&] { player.ShowCursorAgain(); }},
            {"out of full screen", [&] { click(player, fullScreenBarPlace(player)); }},
        };
        // A change every few frames, and a look two frames after each.
        constexpr int kFramesApart = 4;
        size_t looked = 0;
        player.onFrame = [&](int shown) {
            if (shown % kFramesApart != 0 || looked >= changes.size())
                return;
            const size_t k = size_t(shown / kFramesApart) - 1;
            if (k % 2 == 0 && k / 2 < changes.size()) {
                QTimer::singleShot(0, &player, changes[k / 2].second);
                return;
            }
            if (k % 2 == 1) {
                SCOPED_TRACE(changes[k / 2].first);
                // Without the pointer in full screen the picture takes the whole screen, bars and all.
                const bool barsShown = !(player.fullScreen && player.cursorHidden);
                EXPECT_EQ(player.viewRect == (Rect{0, 0, player.width(), player.height()}), !barsShown);
                if (barsShown)
                    EXPECT_EQ(barsNotShown(player), std::vector<size_t>{}) << "bars gone";
                ++looked;
            }
        };
        int shows = 0;
        player.onShowStarted = [&](const std::string&) {
            if (++shows == 2)
                player.CloseLater(1);
        };
        player.PlayList();
        EXPECT_EQ(looked, changes.size()) << "the video lasted for every change";
        EXPECT_EQ(player.framesMisplaced, 0);
        EXPECT_EQ(player.framesNotShown, 0);
        EXPECT_EQ(player.pixelsOutside, 0);
    }
}

TEST_F(PlayerTest, TheFramesBarsDoWhatTheirPlacesSay)
{
    CPlayerDlg player;
    player.SetPlayList({}, 0);
    player.SetupPlayList();
    ASSERT_TRUE(player.layoutLoaded);
    ASSERT_EQ(player.bars.size(), 27u);
    EXPECT_TRUE(player.bars[13]->toggleMode) << "loop";
    EXPECT_TRUE(player.bars[23]->toggleMode) << "sound";
    player.RelayoutBars();
    EXPECT_EQ(player.bars[6]->bounds.left, 0) << "the move area at the top left";
    EXPECT_EQ(player.bars[5]->bounds.right, player.width()) << "close at the top right";
    EXPECT_EQ(player.bars[3]->bounds.right, player.width()) << "the resize corner at the bottom right";
    EXPECT_EQ(player.bars[8]->bounds.bottom, player.height());
    EXPECT_TRUE(player.bars[17]->bounds.isEmpty()) << "options has no place in the frame";
    EXPECT_TRUE(player.bars[0]->bounds.isEmpty());

    const platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    const bool loop = player.loopRequest;
    clickBar(player, 13);
    EXPECT_EQ(player.loopRequest, !loop);
    EXPECT_EQ(profile.readInt(CPlayerDlg::kLoopValue), loop ? 0 : 1);
    clickBar(player, 23);
    EXPECT_FALSE(player.soundRequest);
    EXPECT_EQ(profile.readInt(CPlayerDlg::kSoundValue), 0);
    clickBar(player, 7);
    clickBar(player, 20);
    clickBar(player, 15);
    clickBar(player, 18);
    EXPECT_TRUE(player.nextRequest && player.previousRequest && player.stopRequest && player.pauseRequest);
    clickBar(player, 26);
    EXPECT_EQ(testsupport::shell().opened, std::vector<std::string>{"https://quorvane.example"});
    clickBar(player, 5);
    EXPECT_EQ(player.closeCode(), 2);
}

// The windowed frame is finished: every pixel round the picture is painted in the theme, the
// bars lie on the frame beside each other and none of them covers the picture.
TEST_F(PlayerTest, TheWindowedFrameIsPaintedAllRoundThePictureInTheTheme)
{
    CPlayerDlg player;
    player.Setup(nullptr, false, &kWindowed, false);
    ASSERT_TRUE(player.LoadPlayerLayout());
    player.RelayoutBars();
    player.DrawBars();
    const QImage& window = player.surface();
    const Rect view = player.viewRect;
    int unpainted = 0;
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            if (!view.contains(platform::Point{x, y}) && (window.pixel(x, y) & 0x00FFFFFF) == 0)
                ++unpainted;
        }
    }
    EXPECT_EQ(unpainted, 0) << "the frame round the picture has black holes";

    const auto pixelAt = [&](int x, int y) { return uint32_t(window.pixel(x, y) & 0x00FFFFFF); };
    const Rect title = player.bars[6]->bounds;
    const Rect minimise = player.bars[14]->bounds;
    const Rect loop = player.bars[13]->bounds;
    const Rect corner = player.bars[3]->bounds;
    const int gapX = (title.right + minimise.left) / 2;
    EXPECT_EQ(pixelAt(gapX, 8), look::kPanel) << "between the title and the window's buttons";
    EXPECT_EQ(pixelAt(gapX, title.bottom - 1), look::kSeparator) << "the title row's rule runs on";
    EXPECT_EQ(pixelAt(minimise.left + 2, title.bottom - 1), look::kSeparator) << "under the window's buttons too";
    EXPECT_EQ(pixelAt(view.right - 20, view.top - 4), look::kPanel) << "the menu row past its last item";
    EXPECT_EQ(pixelAt((loop.right + corner.left) / 2, window.height() - 4), look::kPanel)
        << "the button row past its last button";
    EXPECT_EQ(pixelAt(2, (view.top + view.bottom) / 2), look::kPanel) << "the left edge";

    std::vector<Rect> placed;
    for (size_t i = 0; i < player.bars.size(); ++i) {
        const Rect bounds = player.bars[i]->bounds;
        if (bounds.isEmpty())
            continue;
        EXPECT_TRUE(bounds.intersected(view).isEmpty()) << "bar " << i << " covers the picture";
        for (const Rect& other : placed)
            EXPECT_TRUE(bounds.intersected(other).isEmpty()) << "bar " << i << " overlaps another bar";
        placed.push_back(bounds);
    }
    EXPECT_EQ(placed.size(), 15u) << "every bar with a place in the frame";
}

TEST_F(PlayerTest, AnIdlePointerHidesInFullScreenAndComesBackWhenMoved)
{
    CPlayerDlg player;
    player.Setup(nullptr, false, nullptr, true);
    player.firstPaint = false;
    const int shown = platform::cursorCounter();
    const QPoint middle(player.width() / 2, player.height() / 2);
    QCursor::setPos(player.mapToGlobal(middle));
    player.CheckIdleCursor();
    player.idleStopwatch.Reset();
    for (int i = 0; i < 500; ++i)
        player.CheckIdleCursor();
    EXPECT_FALSE(player.cursorHidden) << "five seconds are not enough";
    for (int i = 0; i < 600 && !player.cursorHidden; ++i)
        player.CheckIdleCursor();
    EXPECT_TRUE(player.cursorHidden);
    EXPECT_EQ(platform::cursorCounter(), shown - 1);
    EXPECT_EQ(player.viewRect.left, 0) << "the picture takes the room the pointer had";

    QCursor::setPos(player.mapToGlobal(middle + QPoint(3, 0)));
    player.CheckIdleCursor();
    EXPECT_FALSE(player.cursorHidden) << "a move of 3 pixels brings it back";
    EXPECT_EQ(platform::cursorCounter(), shown);

    sendMouse(player, QEvent::MouseMove, QPoint(3, 4), Qt::NoButton);
    EXPECT_TRUE(player.cursorHidden) << "the top-left corner hides it at once";
}

TEST_F(PlayerTest, InTheScreenSaverTheSecondMoveOrAnyKeyEndsTheShow)
{
    platform::setProgramKind(platform::ProgramKind::ScreenSaver);
    CBucketDisplay strip;
    fillStrip(strip, {kRed, kGreen}, 3, 50, 60000);
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        CPlayerDlg player;
        player.Setup(&strip, false, &kWindowed, false);
        player.firstPaint = false;
        player.PlayManager()->Restart();
        player.RememberPointer();
        const QPoint at = player.mapFromGlobal(player.lastCursor);
        if (byKey) {
            sendKey(player, QEvent::KeyRelease, Qt::Key_A);
        } else {
            sendMouse(player, QEvent::MouseMove, at + QPoint(3, 0), Qt::NoButton);
            EXPECT_EQ(player.closeCode(), 0) << "4 pixels or less is no move";
            sendMouse(player, QEvent::MouseMove, at + QPoint(10, 0), Qt::NoButton);
            EXPECT_EQ(player.closeCode(), 0) << "the first move only settles the pointer";
            sendMouse(player, QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton);
        }
        EXPECT_EQ(player.closeCode(), 2);
        EXPECT_TRUE(player.PlayManager()->escaped);
    }
    EXPECT_TRUE(testsupport::sounds().played.empty()) << "the screen saver plays no sounds";
}

// A picture that waits while the window changes size is drawn again at the new size, on the
// slide clock as in the stand-alone player's blocking play; it never goes black.
TEST_F(PlayerTest, AWaitingPictureIsShownAgainAtTheNewSizeWhenTheWindowIsResized)
{
    const std::string folder = testsupport::makeTempFolder("resize");
    const std::string path = folder + "/one.qvr";
    ASSERT_TRUE(writeShowFile(path, {kGreen}, 600000));
    for (bool playList : {true, false}) {
        SCOPED_TRACE(playList ? "stand-alone player" : "on the slide clock");
        CBucketDisplay strip;
        CPlayerDlg player;
        int widthAfter = 0;
        uint32_t colourAfter = 0;
        const auto resizeSoon = [&] {
            m_clock->after(1.0, [&] {
                player.resize(500, 400);
                m_clock->after(1.0, [&] {
                    widthAfter = player.FrameBuffer()->width();
                    colourAfter = shownColour(player);
                    player.CloseLater(1);
                });
            });
        };
        if (playList) {
            player.SetPlayList({path}, 0);
            player.SetupPlayList();
            player.startPlayListOnPaint = false;
            player.show();
            QCoreApplication::processEvents();
            player.onShowStarted = [&](const std::string&) { resizeSoon(); };
            player.PlayList();
        } else {
            fillStrip(strip, {kGreen}, 3, 50, 600000);
            player.Setup(&strip, false, &kWindowed, false);
            resizeSoon();
            player.exec();
        }
        m_clock->forget();
        const int insets = playList ? 14 + 10 : CPlayerDlg::kWindowedInsets.left + CPlayerDlg::kWindowedInsets.right;
        EXPECT_EQ(widthAfter, 500 - insets) << "the frame buffer follows the window";
        // The package keeps its pictures as JPEG: the green comes back within a level or two.
        EXPECT_LT(std::abs(int((colourAfter >> 8) & 0xFF) - 0xFF), 8) << "the picture is drawn again, not left black";
        EXPECT_LT(int(colourAfter >> 16), 8);
        EXPECT_LT(int(colourAfter & 0xFF), 8);
    }
}

// The stand-alone player's frame follows the window into full screen and back, the pointer
// hiding and coming back, as the user clicks and moves: one layout each time, and clicks land
// where the bars show.
TEST_F(PlayerTest, TheFrameFollowsFullScreenAndThePointerAndClicksLandOnTheBarsShown)
{
    const QRect screen = platform::FullScreenHost::primaryScreenRect();
    QPoint windowedSound;
    playFrameSteps(false, {
        [&](CPlayerDlg& player) {
            expectOneLayout(player, "windowed");
            const Rect sound = player.bars[23]->bounds;
            windowedSound = QPoint((sound.left + sound.right) / 2, (sound.top + sound.bottom) / 2);
            click(player, fullScreenBarPlace(player));
        },
        [&](CPlayerDlg& player) {
            EXPECT_EQ(player.geometry(), screen);
            EXPECT_TRUE(player.fullScreen);
            // Where "Sound" lay in the window, the pointer is over the picture now.
            sendMouse(player, QEvent::MouseMove, windowedSound, Qt::NoButton);
            expectOneLayout(player, "full screen, pointer shown");
            EXPECT_GE(player.viewRect.top, player.bars[16]->bounds.bottom) << "the menu row stays whole";
            player.HideCursor();
        },
        [&](CPlayerDlg& player) {
            expectOneLayout(player, "full screen, pointer hidden");
            player.ShowCursorAgain();
        },
        [&](CPlayerDlg& player) {
            expectOneLayout(player, "full screen, pointer back");
            click(player, fullScreenBarPlace(player));
        },
        [&](CPlayerDlg& player) {
            EXPECT_FALSE(player.fullScreen) << "the click at the bar shown left full screen";
            expectOneLayout(player, "windowed again");
        },
    });

    // Started full screen from the profile, the frame is there once the pointer shows.
    playFrameSteps(true, {
        [&](CPlayerDlg& player) {
            EXPECT_TRUE(player.cursorHidden);
            expectOneLayout(player, "started full screen");
            player.ShowCursorAgain();
        },
        [&](CPlayerDlg& player) {
            expectOneLayout(player, "started full screen, pointer shown");
            click(player, fullScreenBarPlace(player));
        },
        [&](CPlayerDlg& player) { expectOneLayout(player, "windowed from full screen"); },
    });
}

// Enter ends the player with OK and Escape with Cancel, whether a slide waits on the slide
// clock or a blocking play (the stand-alone player's) runs its transition or its wait; Escape
// stops a transition with the stop sound.
TEST_F(PlayerTest, EnterEndsThePlayerWithOkAndEscapeWithCancelHoweverItPlays)
{
    const std::string path = testsupport::makeTempFolder("keys") + "/stays.qvr";
    ASSERT_TRUE(writeShowFile(path, {kGreen, kRed}, 600000));
    struct Case {
        const char* name;
        bool blocking;
        bool inTransition;
        Qt::Key key;
        int result;
        bool stopSound;
    } const cases[] = {
        {"Enter while a slide waits on the clock", false, false, Qt::Key_Return, 1, false},
        {"Escape while a slide waits on the clock", false, false, Qt::Key_Escape, 2, false},
        {"Enter during a blocking play's wait", true, false, Qt::Key_Return, 1, false},
        {"keypad Enter during a blocking play's transition", true, true, Qt::Key_Enter, 1, false},
        {"Escape during a blocking play's transition", true, true, Qt::Key_Escape, 2, true},
        {"Escape during a blocking play's wait", true, false, Qt::Key_Escape, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::sounds().played.clear();
        CBucketDisplay strip;
        CPlayerDlg player;
        bool outwaited = false;
        const auto pressSoon = [&] {
            m_clock->after(1.0, [&] { postKey(player, QEvent::KeyPress, c.key); });
            // A key that does nothing leaves the show to this, long before it would end.
            m_clock->after(30.0, [&] {
                outwaited = true;
                player.CloseLater(CPlayerDlg::kCloseCancelled);
            });
        };
        if (c.blocking) {
            player.SetPlayList({path}, 0);
            player.SetupPlayList();
            player.onShowStarted = [&](const std::string&) {
                if (c.inTransition)
                    player.ShowDisplay()->GetBucket()->GetTransition(0)->SetDuration(600);
                pressSoon();
            };
        } else {
            fillStrip(strip, {kGreen, kRed}, 3, c.inTransition ? 600000 : 50, 600000);
            player.Setup(&strip, false, &kWindowed, false);
            pressSoon();
        }
        EXPECT_EQ(player.exec(), c.result);
        m_clock->forget();
        EXPECT_FALSE(outwaited) << "the key was not acted on";
        const auto& played = testsupport::sounds().played;
        const bool stopSound = !played.empty() && played[0].first == tree->systemFolder + "/29.wav";
        EXPECT_EQ(stopSound, c.stopSound);
    }
}

// Escape closes a dialog opened over a playing show (the player's options) and only that: the
// show plays on.
TEST_F(PlayerTest, EscapeInADialogOverTheShowClosesOnlyTheDialog)
{
    const std::string path = testsupport::makeTempFolder("options") + "/stays.qvr";
    ASSERT_TRUE(writeShowFile(path, {kGreen}, 600000));
    CPlayerDlg player;
    player.SetPlayList({path}, 0);
    player.SetupPlayList();
    int optionsResult = -1;
    int closeCodeAfterOptions = -1;
    player.onShowStarted = [&](const std::string&) {
        m_clock->after(1.0, [&] {
            QTimer::singleShot(0, &player, [&] {
                QWidget* options = QApplication::activeModalWidget();
                ASSERT_NE(options, &player);
                QTimer::singleShot(60000, options, [options] { options->close(); });
                postKey(*options, QEvent::KeyPress, Qt::Key_Escape);
            });
            optionsResult = 0;
            player.OnBarClicked(17);
            optionsResult = 1;
            m_clock->after(1.0, [&] {
                closeCodeAfterOptions = player.closeCode();
                player.CloseLater(1);
            });
        });
    };
    player.PlayList();
    m_clock->forget();
    EXPECT_EQ(optionsResult, 1) << "the options dialog came and went";
    EXPECT_EQ(closeCodeAfterOptions, CPlayerDlg::kCloseNone) << "the show plays on";
    EXPECT_EQ(player.closeCode(), 1);
}

// The window changes its size at every frame of every kind of transition and of a video, in
// every way it can: the pointer hiding (by the top-left corner) and coming back (the idle
// check sees it move), the full-screen bar either way, the resize corner. Whatever a step draws
// goes into the frame buffer the window has at that moment (AddressSanitizer stops the test at
// the first byte written past a buffer), and the show goes on to its end at the size the window
// has then. A change comes as the desktop brings it, between two steps; the idle check runs
// between them too.
TEST_F(PlayerTest, ChangesOfSizeAtEveryFrameLeaveNoStepWritingIntoAnotherSize)
{
    const std::string video = writeVideoWithSound(root + "/../sized.avi", 320, 240, 6);
    struct Case {
        const char* name;
        bool blocking;
        bool full;
    } const cases[] = {
        {"stand-alone player, full screen", true, true},
        {"stand-alone player, in its window", true, false},
        {"main program, full screen", false, true},
    };
    const std::string folder = testsupport::makeTempFolder("sizes");
    int n = 0;
    for (const Case& c : cases) {
        for (int type : {2, 3, 4, 5, 6, 7}) {
            SCOPED_TRACE(std::string(c.name) + ", transition " + std::to_string(type));
            platform::setProgramKind(c.blocking ? platform::ProgramKind::Player : platform::ProgramKind::Main);
            CBucketDisplay strip;
            strip.AddFile(picture("red.bmp", kRed, kRed), false);
            strip.AddFile(video, false);
            strip.AddFile(picture("green.bmp", kGreen, kGreen), false);
            strip.AddFile(picture("blue.bmp", kBlue, kBlue), false);
            fillStrip(strip, {}, type, 1000, 50);
            m_clock->step = 0.02;  // fifty frames to a transition
            CPlayerDlg player;
            int changes = 0;
            bool pending = false;
            int turn = 0;
            QPoint pointer(300, 300);
            // At every reading of the clock (every step of a transition reads it), one change is
            // asked for, to come between this step and the next.
            m_clock->onReading = [&] {
                if (pending)
                    return;
                if (c.blocking && player.fullScreen && player.cursorHidden) {
                    // The pointer moves during a transition: the next idle check brings it back,
                    // and the frame. Between transitions it rests: the next one starts without it.
                    if (player.inTransition) {
                        pointer += QPoint(4, (turn++ % 2) ? 4 : -4);
                        QCursor::setPos(pointer);
                        ++changes;
                    }
                    return;
                }
                pending = true;
                QTimer::singleShot(0, &player, [&] {
                    pending = false;
                    ++changes;
                    const bool second = turn++ % 2;
                    if (!player.fullScreen && second)
                        player.resize(player.width() + (turn % 4 == 0 ? 37 : -37), player.height() + 11);
                    else if (!player.fullScreen || (c.blocking && second && player.inTransition))
                        click(player, fullScreenBarPlace(player));
                    else if (player.cursorHidden)
                        player.ShowCursorAgain();
                    else
                        sendMouse(player, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton);
                });
            };
            if (c.blocking) {
                const std::string path = folder + "/show" + std::to_string(n++) + ".qvr";
                ASSERT_TRUE(strip.GetBucket()->SavePackage(160, 120, path));
                platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
                profile.writeInt(CPlayerDlg::kFullScreenValue, c.full ? 1 : 0);
                profile.writeInt(CPlayerDlg::kLoopValue, 1);
                player.SetPlayList({path}, 0);
                player.SetupPlayList();
                player.startPlayListOnPaint = false;
                player.show();
                QCoreApplication::processEvents();
                int shows = 0;
                player.onShowStarted = [&](const std::string&) {
                    if (++shows == 2)
                        player.CloseLater(1);
                };
                player.PlayList();
                EXPECT_EQ(shows, 2) << "the show ran to its end";
            } else {
                player.Setup(&strip, false, nullptr, true);
                EXPECT_EQ(player.exec(), 1) << "the show ran to its end";
            }
            m_clock->onReading = nullptr;
            m_clock->forget();
            EXPECT_GE(changes, 8) << "the size changed while each slide came in";
            // What the window shows is the frame buffer of its present view.
            const platform::Rect view = player.viewRect;
            EXPECT_EQ(player.FrameBuffer()->width(), view.width());
            EXPECT_EQ(player.FrameBuffer()->height(), view.height());
            QCoreApplication::processEvents();
        }
    }
}

// The busy pointer shows while the player sets itself up; once the show plays in a window (on
// the slide clock, as a show played in a window from the main program, or in the stand-alone
// player's window) the pointer is the arrow again, for as long as the show plays.
TEST_F(PlayerTest, ThePointerIsTheArrowWhileAShowPlaysInAWindow)
{
    const std::string path = testsupport::makeTempFolder("pointer") + "/stays.qvr";
    ASSERT_TRUE(writeShowFile(path, {kGreen, kRed}, 600000));
    for (bool playList : {false, true}) {
        SCOPED_TRACE(playList ? "stand-alone player" : "on the slide clock");
        platform::SettingsStore(platform::SettingsStore::Scope::Profile).writeInt(CPlayerDlg::kFullScreenValue, 0);
        CBucketDisplay strip;
        CPlayerDlg player;
        EXPECT_EQ(player.cursor().shape(), Qt::WaitCursor) << "busy while it sets up";
        Qt::CursorShape whilePlaying = Qt::WaitCursor;
        const auto lookLater = [&] {
            m_clock->after(5.0, [&] {
                whilePlaying = player.cursor().shape();
                player.CloseLater(1);
            });
        };
        if (playList) {
            player.SetPlayList({path}, 0);
            player.SetupPlayList();
            player.onShowStarted = [&](const std::string&) { lookLater(); };
        } else {
            fillStrip(strip, {kGreen, kRed}, 3, 50, 600000);
            player.Setup(&strip, false, &kWindowed, false);
            lookLater();
        }
        EXPECT_EQ(player.exec(), 1);
        m_clock->forget();
        EXPECT_EQ(whilePlaying, Qt::ArrowCursor);
    }
}

// A sound in a show (a WAV) plays as its slide: its loudspeaker is shown while it is heard, for
// its length, and the next slide follows. In a window, as in the stand-alone player, the sound
// ends on Next, Previous and (in the stand-alone player) Stop, and the slide they ask for comes.
TEST_F(PlayerTest, ASoundSlidePlaysItsSoundUntilItEndsOrTheUserMovesOn)
{
    const std::string sound = mediatest::writeWav(root + "/../voice.wav", 3.0);
    const std::string folder = testsupport::makeTempFolder("sounds");
    enum class Act { None, Next, Previous, Stop };
    struct Case {
        const char* name;
        bool playList;
        Act act;
    } const cases[] = {
        {"on the slide clock, heard to its end", false, Act::None},
        {"on the slide clock, Next", false, Act::Next},
        {"on the slide clock, Previous", false, Act::Previous},
        {"stand-alone player, heard to its end", true, Act::None},
        {"stand-alone player, Next", true, Act::Next},
        {"stand-alone player, Previous", true, Act::Previous},
        {"stand-alone player, Stop", true, Act::Stop},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::setProgramKind(c.playList ? platform::ProgramKind::Player : platform::ProgramKind::Main);
        platform::SettingsStore(platform::SettingsStore::Scope::Profile).writeInt(CPlayerDlg::kFullScreenValue, 0);
        platform::SettingsStore(platform::SettingsStore::Scope::Profile).writeInt(CPlayerDlg::kLoopValue, 0);
        // Red for a second, the sound, then green for a minute.
        CBucketDisplay strip;
        strip.AddFile(picture("red.bmp", kRed, kRed), false);
        strip.AddFile(sound, false);
        strip.AddFile(picture("green.bmp", kGreen, kGreen), false);
        fillStrip(strip, {}, 3, 100, 1000);
        CPlayerDlg player;
        const std::string path = folder + "/show" + std::to_string(n++) + ".qvr";
        if (c.playList) {
            ASSERT_TRUE(strip.GetBucket()->SavePackage(64, 48, path));
            player.SetPlayList({path}, 0);
            player.SetupPlayList();
        } else {
            player.Setup(&strip, false, &kWindowed, false);
        }
        // The sound slide has come in 1.2 s of the show's clock after it starts.
        int heard = -1;
        int heardAfter = -1;
        uint32_t shownAfter = 0;
        bool stillPlayingAfter = false;
        const auto script = [&] {
            m_clock->after(1.8, [&] {
                heard = platform::AudioPlayer::playingNow();
                QTimer::singleShot(0, &player, [&] {
                    switch (c.act) {
                    case Act::Next: sendKey(player, QEvent::KeyRelease, Qt::Key_Right); break;
                    case Act::Previous: sendKey(player, QEvent::KeyRelease, Qt::Key_Left); break;
                    case Act::Stop: player.OnBarClicked(15); break;
                    case Act::None: break;
                    }
                    // Well before the sound would end by itself, or after, when left alone.
                    m_clock->after(c.act == Act::None ? 4.0 : 0.5, [&] {
                        heardAfter = platform::AudioPlayer::playingNow();
                        shownAfter = shownColour(player);
                        stillPlayingAfter = player.closeCode() == CPlayerDlg::kCloseNone;
                        player.CloseLater(1);
                    });
                });
            });
        };
        if (c.playList)
            player.onShowStarted = [&](const std::string&) { script(); };
        else
            script();
        player.exec();
        m_clock->forget();
        EXPECT_EQ(heard, 1) << "the sound is heard while its slide shows";
        EXPECT_EQ(heardAfter, 0) << "and not after it";
        switch (c.act) {
        case Act::None:
        case Act::Next: EXPECT_TRUE(nearColour(shownAfter, kGreen)) << std::hex << shownAfter; break;
        case Act::Previous: EXPECT_TRUE(nearColour(shownAfter, kRed)) << std::hex << shownAfter; break;
        case Act::Stop: EXPECT_TRUE(stillPlayingAfter) << "the window stays when its show stops"; break;
        }
    }
}

namespace {

// The player, comparing the first video frame it shows with what the window showed just before:
// the picture the transition brought in.
class HandOverPlayer final : public CPlayerDlg {
public:
    void PresentFrame(const platform::VideoFrame32& frame, int x, int y, const Rect& clip) override
    {
        if (frames++ == 0) {
            const Rect view = viewRect;
            for (int row = view.top + 2; row < view.bottom - 2; row += 5) {
                for (int column = view.left + 2; column < view.right - 2; column += 5) {
                    if (column < x || row < y || column >= x + frame.width || row >= y + frame.height)
                        continue;
                    ++compared;
                    differing += !nearColour(pixel(column, row), frame.row(row - y)[column - x] & 0xFFFFFF, 40);
                }
            }
        }
        CPlayerDlg::PresentFrame(frame, x, y, clip);
    }
    int frames = 0;
    int compared = 0;
    int differing = 0;
};

}  // namespace

// A full-screen video comes in at the size it then plays at, although the pointer's room makes
// the view smaller than the screen: the first frame played takes over from the picture the
// transition brought in without a jump (stripes 40 pixels apart stay where they were).
TEST_F(PlayerTest, AFullScreenVideoComesInAtTheSizeItPlaysAt)
{
    const QRect screen = platform::FullScreenHost::primaryScreenRect();
    mediatest::StillVideo spec;
    spec.width = screen.width();
    spec.height = screen.height();
    spec.frames = 4;
    spec.quality = 2;
    const std::string video = root + "/../stripes.avi";
    ASSERT_TRUE(mediatest::writeStillVideo(video, spec, [](int x, int) { return (x / 40) % 2 ? 0xF0F0F0u : 0x2030C0u; }));
    CBucketDisplay strip;
    strip.AddFile(video, false);
    fillStrip(strip, {}, 3, 100, 100);
    HandOverPlayer player;
    player.Setup(&strip, false, nullptr, true);
    ASSERT_FALSE(player.viewRect == (Rect{0, 0, screen.width(), screen.height()})) << "room for the pointer";
    player.firstPaint = false;  // the show starts here, not from a paint
    player.PlayManager()->Restart();
    ASSERT_GT(player.frames, 0);
    ASSERT_GT(player.compared, 1000);
    EXPECT_LT(player.differing, player.compared / 50) << "of " << player.compared;
}
