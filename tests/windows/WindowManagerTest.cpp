// The programs' windows on a real X server, as a desktop's window manager handles them: CTest
// runs this program under Openbox and on a bare server (tests/support/OwnScreen.sh). What the
// test reads back from the screen is what the user would see, stacked as the window manager
// stacks the windows; every check holds both ways, and the keys a window manager binds are
// checked where one runs.
//
// A sanitized program on a loaded machine is slow: every wait polls with a long deadline.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMargins>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Fakes.h"
#include "choose/CVidEdit.h"
#include "choose/CVidEditDlg.h"
#include "collection/CAssetVideo.h"
#include "platform/FullScreen.h"
#include "platform/Settings.h"
#include "platform/SurfaceDialog.h"
#include "platform/WindowSurface.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIBar.h"
#include "shows/CPlayerDlg.h"
#include "tests/media/MediaFixtures.h"
#include "tests/shows/UseFixtures.h"
#include "tests/support/XAtoms.h"

namespace {

constexpr int kDeadlineMs = 60000;
constexpr uint32_t kPanelColour = 0xD02020;
constexpr uint32_t kFullScreenColour = 0x20B040;

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether a window manager runs: it names its check window on the root window.
bool windowManagerRuns()
{
    xcb_connection_t* connection = xConnection();
    if (!connection)
        return false;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name), nullptr);
    const xcb_atom_t check = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    if (check == XCB_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = property && xcb_get_property_value_length(property) == 4;
    std::free(property);
    return runs;
}

xcb_atom_t atomNamed(const char* name) { return testsupport::atomNamed(xConnection(), name); }

// Whether the window manager holds the window in its full-screen state, as the window's
// _NET_WM_STATE says.
bool inFullScreenState(const QWidget& window)
{
    xcb_connection_t* connection = xConnection();
    const xcb_atom_t state = atomNamed("_NET_WM_STATE");
    const xcb_atom_t full = atomNamed("_NET_WM_STATE_FULLSCREEN");
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, xcb_window_t(window.winId()), state, XCB_ATOM_ATOM, 0, 32),
        nullptr);
    bool found = false;
    if (property) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
        const int count = xcb_get_property_value_length(property) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            found = found || atoms[i] == full;
    }
    std::free(property);
    return found;
}

// The frame the window manager put around the window, as its _NET_FRAME_EXTENTS say (left,
// right, top, bottom); none until the window manager has taken the window in. Read from the
// server each time: what Qt caches of a frame may stem from before the window manager framed it.
std::optional<QMargins> frameExtents(const QWidget& window)
{
    xcb_connection_t* connection = xConnection();
    const xcb_atom_t extents = atomNamed("_NET_FRAME_EXTENTS");
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, xcb_window_t(window.winId()), extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    std::optional<QMargins> found;
    if (property && xcb_get_property_value_length(property) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(property));
        found = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(property);
    return found;
}

// The pixel the screen shows at the point (0x00RRGGBB).
uint32_t screenPixel(QPoint at)
{
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return shown.isNull() ? 0xFFFFFFFFu : shown.pixel(0, 0) & 0x00FFFFFFu;
}

// A window of one colour.
class ColourWindow : public platform::SurfaceWidget {
public:
    explicit ColourWindow(uint32_t colour) : m_colour(colour) { surface().fill(QColor::fromRgb(colour)); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        SurfaceWidget::resizeEvent(event);
        surface().fill(QColor::fromRgb(m_colour));
    }

private:
    uint32_t m_colour;
};

// Notes a Shift key let go in any window of the program.
class ShiftSeen : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

class WindowManagerTest : public usetests::UseScreenFixture {
protected:
    const QRect screen = platform::FullScreenHost::primaryScreenRect();
};

// A panel, which window managers keep above plain windows, stays below a full-screen window: it
// is in the window manager's full-screen state, not only frameless over the whole screen (some
// window managers, Openbox among them, take a frameless window of the screen's size for a
// full-screen one; others keep their panels above it).
TEST_F(WindowManagerTest, AFullScreenWindowCoversAPanelThatStaysOnTop)
{
    const bool managed = windowManagerRuns();
    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kPanelColour));
    panel.setPalette(palette);
    panel.setGeometry(screen.left(), screen.bottom() - 39, screen.width(), 40);
    panel.show();
    const QPoint onPanel(screen.center().x(), screen.bottom() - 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenPixel(onPanel) == kPanelColour; }, kDeadlineMs));

    ColourWindow full(kFullScreenColour);
    full.setGeometry(100, 100, 300, 200);
    full.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&full, kDeadlineMs));
    platform::FullScreenHost host;
    host.enter(full);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenPixel(onPanel) == kFullScreenColour; }, kDeadlineMs))
        << "the panel still shows over the full-screen window";
    EXPECT_EQ(screenPixel(screen.center()), kFullScreenColour);
    if (managed) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return inFullScreenState(full); }, kDeadlineMs))
            << "the window manager was not asked for its full-screen state";
    }
    host.leave(full);
    if (managed) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !inFullScreenState(full); }, kDeadlineMs))
            << "the window manager's full-screen state is given back";
    }
}

// The video editor runs modally over CHOOSE or USE; its "Fullscreen" stands above both.
TEST_F(WindowManagerTest, TheVideoEditorsFullScreenStandsAboveTheEditorAndItsScreen)
{
    const std::string video = mediatest::writeCounterVideo(folder + "/counter.mp4");
    CAssetVideo item(video);
    platform::SurfaceDialog owner;
    owner.setWindowTitle(QStringLiteral("CHOOSE - Quorvane"));
    owner.resize(900, 600);
    owner.surface().fill(QColor::fromRgb(kPanelColour));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, kDeadlineMs));

    CVidEditDlg editor(&item, video, &owner);
    bool ran = false;
    QTimer::singleShot(0, &editor, [&] {
        ran = true;
        CVidEdit* player = editor.Player();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player && player->HasVideo(); }, kDeadlineMs));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor, kDeadlineMs));
        QTest::keyClick(editor.windowHandle(), Qt::Key_F);
        ASSERT_TRUE(player->fullScreen);
        auto* full = dynamic_cast<platform::WindowSurface*>(player->FullScreenWindow());
        ASSERT_NE(full, nullptr);
        // What the full-screen window shows, in the middle of the screen.
        const auto ownPixel = [&] {
            const QImage& own = full->surface();
            return own.isNull() ? 0xFFFFFFFFu : own.pixel(own.width() / 2, own.height() / 2) & 0x00FFFFFFu;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return screenPixel(screen.center()) == ownPixel(); }, kDeadlineMs))
            << "the editor or its screen stands over the full-screen video";
        QTest::keyClick(full->widget()->windowHandle(), Qt::Key_F);
        EXPECT_FALSE(player->fullScreen);
        editor.reject();
    });
    editor.exec();
    EXPECT_TRUE(ran);
}

// The stand-alone player's window is framed by its own bars: a window manager adds no frame.
TEST_F(WindowManagerTest, TheStandAlonePlayersWindowHasNoFrameButItsOwn)
{
    // A plain dialog beside it shows when the window manager has framed its windows.
    QDialog framed;
    framed.resize(200, 100);
    framed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&framed, kDeadlineMs));
    const bool managed = windowManagerRuns();
    if (managed)
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<QMargins> frame = frameExtents(framed);
                return frame && frame->top() > 0;
            },
            kDeadlineMs))
            << "the window manager framed a plain dialog";

    platform::SettingsStore(platform::SettingsStore::Scope::Profile).writeInt(CPlayerDlg::kFullScreenValue, 0);
    CPlayerDlg player;
    player.SetPlayList({}, 0);
    player.SetupPlayList();
    player.startPlayListOnPaint = false;
    player.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&player, kDeadlineMs));
    if (managed) {
        // Once the window manager has taken it in, it says what frame it gave it: none.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frameExtents(player).has_value(); }, kDeadlineMs))
            << "the window manager took the player in";
        EXPECT_EQ(*frameExtents(player), QMargins()) << "a second title bar over the player's own";
    }
    EXPECT_EQ(player.frameGeometry(), player.geometry()) << "a second title bar over the player's own";
    player.CloseLater(1);
}

// Alt+F4, the window manager's close, ends the program from the USE screen: the question says so.
TEST_F(WindowManagerTest, AltF4OnTheUseScreenAsksWhetherToQuit)
{
    if (!windowManagerRuns())
        GTEST_SKIP() << "no window manager binds Alt+F4 here";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    ASSERT_FALSE(xdotool.isEmpty()) << "xdotool types the keys (scripts/install-deps.sh installs it)";
    addItem("Alps", 1'400'000'000, kRankBlueRibbon);
    app.nextMode = CTavinApp::kModeQuit;  // as the mode loop opens the screen
    CSShowDlg& use = open(1);
    ASSERT_EQ(use.workArea()->GetCount(), 1);
    use.show();
    use.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&use, kDeadlineMs));
    // The window manager closes the window it has focused, which on a busy machine may come a
    // while after Qt calls the screen active: the keys wait until it names the screen.
    const QByteArray screenId = "0x" + QByteArray::number(qulonglong(use.winId()), 16);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QProcess active;
            active.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
            return active.waitForFinished(kDeadlineMs) && active.readAllStandardOutput().trimmed().endsWith(screenId);
        },
        kDeadlineMs))
        << "the window manager focused the screen";
    const auto type = [&](const QString& key) {
        QProcess keys;
        keys.start(xdotool, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
        return keys.waitForFinished(kDeadlineMs) && keys.exitCode() == 0;
    };
    // The first keys typed through the test's own keyboard switch the fresh server over to it,
    // and every client reads the keyboard again: a window manager may drop keys while it does.
    // A Shift, which the screen ignores, goes first, and the close waits until the screen had it.
    ShiftSeen shift;
    qApp->installEventFilter(&shift);
    ASSERT_TRUE(type(QStringLiteral("shift")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shift.seen; }, kDeadlineMs)) << "the screen had the keyboard";
    qApp->removeEventFilter(&shift);
    // Should the window manager still have been reading the keyboard, the user presses again.
    testsupport::messageBoxes().answers = {platform::Answer::No, platform::Answer::No};
    QElapsedTimer pressing;
    pressing.start();
    bool asked = false;
    while (!asked && pressing.elapsed() < kDeadlineMs) {
        ASSERT_TRUE(type(QStringLiteral("alt+F4")));
        asked = QTest::qWaitFor([] { return !testsupport::messageBoxes().texts.empty(); }, 10000);
    }
    ASSERT_TRUE(asked) << "the window manager's close reached the screen";
    EXPECT_EQ(testsupport::messageBoxes().texts.front(), CSShowDlg::kQuitQuestion);
    EXPECT_TRUE(use.isVisible()) << "No keeps the screen";
}

}  // namespace
