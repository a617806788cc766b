// The screen saver inside a screen-saver host's window, on an X server of the test's own (no
// window manager, so what the test grabs from the screen is what the windows drew): the test
// makes the host's window and runs the real lullen program against it, as XScreenSaver does
// (the window named in XSCREENSAVER_WINDOW, or given with -window-id, and -root).
//
// A sanitized program on a loaded machine starts slowly: every wait polls with a long deadline.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "platform/FullScreen.h"
#include "platform/HostWindow.h"
#include "platform/Settings.h"
#include "platform/SurfaceDialog.h"
#include "standalone/CLullenApp.h"
#include "StandaloneFixtures.h"

namespace {

constexpr uint32_t kHostColour = 0x304050;
constexpr uint32_t kShowColour = 0xE08020;
constexpr uint32_t kDialogColour = 0x20C060;
const QRect kHostPlace(40, 40, 320, 240);
constexpr int kDeadlineSeconds = 120;

constexpr uint32_t kDesktopColour = 0x808890;
constexpr uint32_t kBlack = 0x000000;

// A window in one colour (the desktop, or the host's window), and a count of the pointer moves
// that reach it.
class ColourWindow : public QRasterWindow {
public:
    ColourWindow(QRect place, uint32_t colour) : m_colour(colour)
    {
        setGeometry(place);
        show();
    }
    int moves = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor::fromRgb(m_colour));
    }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }

private:
    uint32_t m_colour;
};

// What the screen shows at a point of the desktop, as 0x00RRGGBB.
uint32_t screenPixel(QPoint at)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return shot.isNull() ? 0xFFFFFFFFu : shot.pixel(0, 0) & 0xFFFFFFu;
}

bool near(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6)
            return false;
    }
    return true;
}

struct Pixel {
    QPoint at;
    uint32_t colour;
};

bool shows(const std::vector<Pixel>& pixels)
{
    for (const Pixel& pixel : pixels) {
        if (!near(screenPixel(pixel.at), pixel.colour))
            return false;
    }
    return true;
}

std::string describe(const std::vector<Pixel>& pixels)
{
    std::string text = "the screen shows";
    for (const Pixel& pixel : pixels)
        text += QStringLiteral(" (%1,%2): %3 for %4;")
                    .arg(pixel.at.x())
                    .arg(pixel.at.y())
                    .arg(screenPixel(pixel.at), 6, 16, QLatin1Char('0'))
                    .arg(pixel.colour, 6, 16, QLatin1Char('0'))
                    .toStdString();
    return text;
}

// A program the test started ends with the test, whatever way the test leaves.
class EndsWithTheTest {
public:
    explicit EndsWithTheTest(QProcess& process) : m_process(process) {}
    ~EndsWithTheTest()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    EndsWithTheTest(const EndsWithTheTest&) = delete;
    EndsWithTheTest& operator=(const EndsWithTheTest&) = delete;

private:
    QProcess& m_process;
};

// Runs the event loop until the condition holds or the seconds have passed.
bool waitFor(const std::function<bool()>& condition, int seconds = kDeadlineSeconds)
{
    return QTest::qWaitFor(condition, seconds * 1000);
}

// Runs the event loop for the milliseconds; false as soon as the condition fails.
bool holdsFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (!condition())
            return false;
        QTest::qWait(50);
    }
    return condition();
}

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether this program can take the keyboard as a screen-saver host does: it cannot while
// another program holds it.
bool keyboardGrabbable()
{
    xcb_connection_t* connection = xConnection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    return grabbed;
}

// The windows inside an X window, and whether one of them has the keyboard focus.
std::vector<xcb_window_t> childrenOf(xcb_window_t window)
{
    xcb_connection_t* connection = xConnection();
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        children.assign(first, first + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return children;
}

// Whether the keyboard's focus lies on a window laid into the window (the host's own window may
// hold it: a window manager gives it to the window it maps).
bool focusInsideChildOf(xcb_window_t window)
{
    xcb_connection_t* connection = xConnection();
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focused = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    for (xcb_window_t child : childrenOf(window)) {
        if (child == focused)
            return true;
    }
    return false;
}

class LullenHostTest : public standalonetests::ProgramTest {
protected:
    LullenHostTest() : ProgramTest(platform::ProgramKind::ScreenSaver) {}

    // One show of one picture in the show colour that stays on screen for minutes.
    void configureShow()
    {
        standalonetests::ShowSpec spec;
        spec.colours = {kShowColour};
        spec.displayMs = 600000;
        const std::string path = writeShow("stays.qvr", spec);
        platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
        profile.writeString(CLullenApp::kShowFileValue, path);
        profile.sync();
    }

    void start(QProcess& lullen, const QStringList& arguments, const QString& hostWindow,
               const QStringList& settings = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
        for (const QString& setting : settings)
            environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        if (!hostWindow.isEmpty())
            environment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), hostWindow);
        lullen.setProcessEnvironment(environment);
        lullen.setProcessChannelMode(QProcess::ForwardedChannels);
        lullen.start(QStringLiteral(QUORVANE_LULLEN), arguments);
        ASSERT_TRUE(lullen.waitForStarted(30000));
    }
};

TEST_F(LullenHostTest, ShowsPlayInTheHostsWindowUntilTheHostEndsThemOrFullScreenWithoutOne)
{
    enum class Expect { InHost, FullScreen, Nothing };
    enum class End { Sigterm, HostDestroysItsWindow, PointerMove, ByItself };
    struct Case {
        const char* name;
        bool hostInEnvironment;
        bool hostOnCommandLine;
        const char* deadHost;  // a window id no window has
        Expect expect;
        End end;
    } const cases[] = {
        {"XScreenSaver's window in the environment, ended by its signal", true, false, nullptr, Expect::InHost,
         End::Sigterm},
        {"the window given with -window-id, destroyed by the host", false, true, nullptr, Expect::InHost,
         End::HostDestroysItsWindow},
        {"no host: a full-screen window of its own that input ends", false, false, nullptr, Expect::FullScreen,
         End::PointerMove},
        {"a host window that is gone: nothing plays", false, false, "0x3fffff1", Expect::Nothing, End::ByItself},
    };
    configureShow();
    // The desktop in a colour of its own, so that the player's black shows where it lies.
    ColourWindow desktop(QRect(0, 0, 640, 480), kDesktopColour);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktop));
    const QPoint hostCentre = kHostPlace.center();
    const QPoint outside(kHostPlace.right() + 60, kHostPlace.bottom() + 60);
    // What the test itself keeps in the work folder (the show writer's scratch folder).
    const std::vector<std::string> ownFolders = workFolderEntries();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = std::make_unique<ColourWindow>(kHostPlace, kHostColour);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        const QString hostId = QStringLiteral("0x%1").arg(host->winId(), 0, 16);
        ASSERT_TRUE(waitFor([&] {
            return shows({{hostCentre, kHostColour}, {outside, kDesktopColour}, {QPoint(3, 3), kDesktopColour}});
        }));

        QStringList arguments{QStringLiteral("-root")};
        if (c.hostOnCommandLine)
            arguments << QStringLiteral("-window-id") << hostId;
        QProcess lullen;
        const EndsWithTheTest guard(lullen);
        start(lullen, arguments,
              c.hostInEnvironment ? hostId : c.deadHost ? QString::fromLatin1(c.deadHost) : QString());

        if (c.expect == Expect::Nothing) {
            // Full screen instead would play until input, and never end here.
            EXPECT_TRUE(waitFor([&] { return lullen.state() == QProcess::NotRunning; })) << "it ends by itself";
            EXPECT_EQ(lullen.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(lullen.exitCode(), 0);
            EXPECT_EQ(workFolderEntries(), ownFolders) << "no show was unpacked";
            EXPECT_TRUE(shows({{hostCentre, kHostColour}, {outside, kDesktopColour}}));
            continue;
        }
        // The player covers the host's window in black, or without a host the whole screen, and
        // shows the picture in the middle once its transition has run.
        const std::vector<Pixel> playing =
            c.expect == Expect::InHost
                ? std::vector<Pixel>{{hostCentre, kShowColour},
                                     {kHostPlace.topLeft() + QPoint(2, 2), kBlack},
                                     {kHostPlace.bottomRight() - QPoint(2, 2), kBlack},
                                     {kHostPlace.topLeft() - QPoint(2, 2), kDesktopColour},
                                     {kHostPlace.bottomRight() + QPoint(2, 2), kDesktopColour},
                                     {outside, kDesktopColour}}
                : std::vector<Pixel>{{QPoint(320, 240), kShowColour}, {QPoint(2, 2), kBlack}, {QPoint(637, 477), kBlack}};
        EXPECT_TRUE(waitFor([&] { return shows(playing); })) << describe(playing);
        EXPECT_GT(workFolderEntries().size(), ownFolders.size()) << "the show was unpacked into tempss";

        // Moves the pointer a step on each call, round a small square.
        int step = 0;
        const auto movePointer = [&](QPoint around) {
            QCursor::setPos(around + QPoint((step % 4) * 15, (step % 4) * 10));
            ++step;
        };
        if (c.expect == Expect::InHost) {
            // The host keeps the input: the pointer's moves over the show reach the host's
            // window, the keyboard is the host's to take, and the show goes on.
            EXPECT_TRUE(waitFor([&] {
                movePointer(hostCentre);
                return host->moves > 0;
            })) << "the pointer's moves reach the host";
            EXPECT_TRUE(keyboardGrabbable()) << "the screen saver holds no grab of the keyboard";
            EXPECT_FALSE(focusInsideChildOf(xcb_window_t(host->winId()))) << "nor the focus";
            EXPECT_TRUE(holdsFor(
                [&] {
                    movePointer(hostCentre);
                    return lullen.state() == QProcess::Running && shows({playing.front()});
                },
                1500))
                << "input over the host's window does not end the show";
        }

        switch (c.end) {
        case End::Sigterm: lullen.terminate(); break;
        case End::HostDestroysItsWindow: host->destroy(); break;
        case End::PointerMove:
        case End::ByItself: break;
        }
        // A move made while the picture arrives counts from where the slide's wait begins: the
        // pointer goes on moving until the show ends.
        EXPECT_TRUE(waitFor([&] {
            if (c.end == End::PointerMove)
                movePointer(outside);
            return lullen.state() == QProcess::NotRunning;
        }));
        EXPECT_EQ(lullen.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(lullen.exitCode(), 0);
        EXPECT_EQ(workFolderEntries(), ownFolders) << "nothing unpacked stays behind";
        std::vector<Pixel> after{{QPoint(2, 2), kDesktopColour}, {outside, kDesktopColour}};
        if (c.end != End::HostDestroysItsWindow)
            after.push_back({hostCentre, kHostColour});
        EXPECT_TRUE(waitFor([&] { return shows(after); })) << "the host and the desktop show again: " << describe(after);
    }
}

// Inside the program: a host's window is the screen while it is attached, and a bitmap screen
// that shows goes into it, deaf to input and without the focus.
TEST_F(LullenHostTest, ABitmapScreenShowsInsideTheAttachedHostAndCoversIt)
{
    ColourWindow host(kHostPlace, kHostColour);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_FALSE(platform::HostWindow(0x3fffff1).attached()) << "no such window";
    EXPECT_FALSE(platform::HostWindow(0).attached());

    {
        platform::HostWindow attached(host.winId());
        ASSERT_TRUE(attached.attached());
        EXPECT_EQ(platform::HostWindow::current(), &attached);
        EXPECT_FALSE(platform::HostWindow(host.winId()).attached()) << "one host at a time";
        EXPECT_EQ(platform::FullScreenHost::primaryScreenRect(), QRect(QPoint(0, 0), kHostPlace.size()));

        platform::SurfaceDialog screen;
        screen.surface().fill(QColor::fromRgb(kDialogColour));
        platform::FullScreenHost full;
        full.enter(screen);
        bool inHost = false;
        bool covered = false;
        QTimer::singleShot(0, &screen, [&] {
            inHost = screen.windowHandle() && screen.windowHandle()->parent() &&
                     screen.windowHandle()->parent()->winId() == host.winId();
            covered = waitFor([&] {
                return near(screenPixel(kHostPlace.topLeft() + QPoint(2, 2)), kDialogColour) &&
                       near(screenPixel(kHostPlace.bottomRight() - QPoint(2, 2)), kDialogColour);
            });
            screen.done(platform::SurfaceDialog::kResultOk);
        });
        EXPECT_EQ(screen.exec(), platform::SurfaceDialog::kResultOk);
        EXPECT_TRUE(inHost);
        EXPECT_TRUE(covered) << "the screen fills the host's window";
        EXPECT_TRUE(screen.windowFlags() & Qt::WindowTransparentForInput);
        EXPECT_TRUE(screen.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_EQ(screen.geometry(), QRect(QPoint(0, 0), kHostPlace.size()));
        EXPECT_NE(screenPixel(kHostPlace.topLeft() - QPoint(5, 5)), kDialogColour) << "and nothing outside it";
    }
    EXPECT_EQ(platform::HostWindow::current(), nullptr) << "detached when it goes";
    EXPECT_NE(platform::FullScreenHost::primaryScreenRect(), QRect(QPoint(0, 0), kHostPlace.size()));
}

// The host ending the screen saver by destroying its window is seen, from the event loop.
TEST_F(LullenHostTest, AHostDestroyingItsWindowIsReported)
{
    ColourWindow host(kHostPlace, kHostColour);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    platform::HostWindow attached(host.winId());
    ASSERT_TRUE(attached.attached());
    int reports = 0;
    attached.onGone = [&] { ++reports; };
    EXPECT_FALSE(attached.gone());
    host.destroy();
    EXPECT_TRUE(waitFor([&] { return reports > 0; }));
    EXPECT_TRUE(attached.gone());
    EXPECT_EQ(reports, 1);
}

// A preview in a settings dialog's small monitor: the real program draws the screen-saver
// picture into the window it is given and ends once that window is destroyed, as a dialog does
// when it closes or shows another screen saver; nothing else shows.
TEST_F(LullenHostTest, APreviewFillsItsHostsWindowAndEndsWhenTheHostDestroysIt)
{
    const QImage picture(QString::fromStdString(g_dirTree->systemFolder + "/" + constants::kScreenSaverPicture));
    ASSERT_FALSE(picture.isNull());
    const uint32_t corner = picture.pixel(0, 0) & 0xFFFFFFu;
    ASSERT_FALSE(near(corner, kHostColour));
    ColourWindow desktop(QRect(0, 0, 640, 480), kDesktopColour);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktop));
    auto host = std::make_unique<ColourWindow>(kHostPlace, kHostColour);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    const QString hostId = QStringLiteral("0x%1").arg(host->winId(), 0, 16);

    QProcess lullen;
    const EndsWithTheTest guard(lullen);
    start(lullen, {QStringLiteral("-window-id"), hostId}, QString());
    const std::vector<Pixel> previewing{{kHostPlace.topLeft() + QPoint(3, 3), corner},
                                        {kHostPlace.bottomRight() - QPoint(3, 3), corner},
                                        {kHostPlace.topLeft() - QPoint(3, 3), kDesktopColour},
                                        {QPoint(3, 3), kDesktopColour}};
    EXPECT_TRUE(waitFor([&] { return shows(previewing); })) << describe(previewing);
    EXPECT_EQ(lullen.state(), QProcess::Running) << "the preview stays while its window does";

    host->destroy();
    EXPECT_TRUE(waitFor([&] { return lullen.state() == QProcess::NotRunning; })) << "the preview ends with its window";
    EXPECT_EQ(lullen.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lullen.exitCode(), 0);
}

// An id that names no window: "failed" and "failed dlg", and the preview ends at once without
// a window of its own anywhere.
TEST_F(LullenHostTest, APreviewForAWindowThatIsNotThereFailsAndShowsNothing)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    } const cases[] = {
        {"-window-id with no such window", {"-window-id", "0xdeadbeef"}},
        {"/p with no such window", {"/p", "3735928559"}},
    };
    CDirTree* const fixtureTree = g_dirTree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messageBoxes().texts.clear();
        bool strayWindow = false;
        // A window that shows anyway is ended as the host's signal would end it.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                strayWindow = strayWindow || window->isVisible();
            if (strayWindow)
                std::raise(SIGTERM);
        });
        watch.start(20);
        CLullenApp app;
        app.lowerPriority = [] {};  // the test's own thread keeps its priority
        app.InitInstance(ParseLullenArguments(c.arguments));
        watch.stop();
        g_dirTree = fixtureTree;
        EXPECT_FALSE(strayWindow);
        EXPECT_EQ(testsupport::messageBoxes().texts, (std::vector<std::string>{"failed", "failed dlg"}));
    }
}

// The extent of a colour along a line: the first and the last place where it shows, as
// fractions of the line's length (-1 when it does not show).
struct Extent {
    double first = -1;
    double last = -1;
};

Extent extentOf(const std::function<uint32_t(int)>& pixelAt, int length, uint32_t colour)
{
    Extent extent;
    for (int i = 0; i < length; ++i) {
        if (!near(pixelAt(i), colour))
            continue;
        if (extent.first < 0)
            extent.first = double(i) / length;
        extent.last = double(i) / length;
    }
    return extent;
}

// On a desktop scaled to 150 %, the screen saver inside a host's window fills that window and
// no more: the window's size, which the X server gives in device pixels, is taken as such, for
// the preview (the screen-saver picture scaled to the window, its logo where it lies in the
// picture) and for a show played full screen in it (a 2:1 picture between black bands above and
// below, as in a 4:3 window it should be).
TEST_F(LullenHostTest, AtAScaleThePreviewAndTheShowsFitTheHostsWindow)
{
    const QStringList scaled{QStringLiteral("QT_SCALE_FACTOR=1.5")};
    const QImage picture = QImage(QString::fromStdString(g_dirTree->systemFolder + "/" + constants::kScreenSaverPicture))
                               .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    // The logo's panel, a shade apart from the ground, crossed through its middle row and column.
    const QPoint inPanel(picture.width() * 39 / 100, picture.height() * 39 / 100);
    const uint32_t panel = picture.pixel(inPanel) & 0xFFFFFFu;
    ASSERT_FALSE(near(panel, picture.pixel(2, 2) & 0xFFFFFFu));
    const Extent panelAcross = extentOf([&](int x) { return picture.pixel(x, inPanel.y()) & 0xFFFFFFu; },
                                        picture.width(), panel);
    const Extent panelDown = extentOf([&](int y) { return picture.pixel(inPanel.x(), y) & 0xFFFFFFu; },
                                      picture.height(), panel);
    ColourWindow desktop(QRect(0, 0, 640, 480), kDesktopColour);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktop));

    {
        SCOPED_TRACE("the preview");
        auto host = std::make_unique<ColourWindow>(kHostPlace, kHostColour);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        QProcess lullen;
        const EndsWithTheTest guard(lullen);
        start(lullen, {QStringLiteral("-window-id"), QStringLiteral("0x%1").arg(host->winId(), 0, 16)}, QString(),
              scaled);
        const auto rowAt = [&](int y) {
            return [&, y](int x) { return screenPixel(kHostPlace.topLeft() + QPoint(x, y)); };
        };
        const auto columnAt = [&](int x) {
            return [&, x](int y) { return screenPixel(kHostPlace.topLeft() + QPoint(x, y)); };
        };
        const int row = int(inPanel.y() * kHostPlace.height() / double(picture.height()));
        const int column = int(inPanel.x() * kHostPlace.width() / double(picture.width()));
        EXPECT_TRUE(waitFor([&] { return near(screenPixel(kHostPlace.topLeft() + QPoint(column, row)), panel); }))
            << "the logo's panel where it lies in the picture";
        const Extent across = extentOf(rowAt(row), kHostPlace.width(), panel);
        const Extent down = extentOf(columnAt(column), kHostPlace.height(), panel);
        // Within two pixels of the host's window, however the picture was scaled.
        const double slackAcross = 2.0 / kHostPlace.width();
        const double slackDown = 2.0 / kHostPlace.height();
        EXPECT_NEAR(across.first, panelAcross.first, slackAcross);
        EXPECT_NEAR(across.last, panelAcross.last, slackAcross);
        EXPECT_NEAR(down.first, panelDown.first, slackDown);
        EXPECT_NEAR(down.last, panelDown.last, slackDown);
        EXPECT_TRUE(near(screenPixel(kHostPlace.bottomRight() - QPoint(3, 3)), picture.pixel(picture.width() - 3,
                                                                                            picture.height() - 3)))
            << "the picture's corner in the window's corner";
        host->destroy();
        EXPECT_TRUE(waitFor([&] { return lullen.state() == QProcess::NotRunning; }));
    }
    {
        SCOPED_TRACE("a show");
        standalonetests::ShowSpec spec;
        spec.colours = {kShowColour};
        spec.displayMs = 600000;
        spec.width = 96;
        spec.height = 48;
        platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
        profile.writeString(CLullenApp::kShowFileValue, writeShow("wide.qvr", spec));
        profile.sync();
        auto host = std::make_unique<ColourWindow>(kHostPlace, kHostColour);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        QProcess lullen;
        const EndsWithTheTest guard(lullen);
        start(lullen, {QStringLiteral("-root"), QStringLiteral("-window-id"),
                       QStringLiteral("0x%1").arg(host->winId(), 0, 16)},
              QString(), scaled);
        // In the middle of the 320 x 240 window (213 x 160 logical pixels), with room for a
        // pointer or without: rows 60 to 180, or 40 to 200. Either way black above and below.
        const int middle = kHostPlace.center().x();
        const std::vector<Pixel> playing{{QPoint(middle, kHostPlace.top() + 120), kShowColour},
                                         {QPoint(middle, kHostPlace.top() + 65), kShowColour},
                                         {QPoint(middle, kHostPlace.top() + 175), kShowColour},
                                         {QPoint(middle, kHostPlace.top() + 36), kBlack},
                                         {QPoint(middle, kHostPlace.top() + 205), kBlack},
                                         {QPoint(kHostPlace.right() - 2, kHostPlace.bottom() - 2), kBlack}};
        EXPECT_TRUE(waitFor([&] { return shows(playing); })) << describe(playing);
        lullen.terminate();
        EXPECT_TRUE(waitFor([&] { return lullen.state() == QProcess::NotRunning; }));
    }
}

}  // namespace
