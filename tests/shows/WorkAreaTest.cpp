// At 1024 x 768 with a panel: on an X server of the test's own (tests/support/OwnScreen.sh) whose
// root window names a work area 40 pixels short of the screen's bottom, as a desktop with a
// panel there does (_NET_WORKAREA, which window managers set from their panels), every window
// of the programs stands inside that work area.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <string>

#include "Fakes.h"
#include "platform/Settings.h"
#include "shell/CTavinApp.h"
#include "shell/CTavinDlg.h"
#include "shell/ProgramOptions.h"
#include "shell/ScreenOpeners.h"
#include "shows/CPlayerDlg.h"
#include "shows/CTileGameDlg.h"
#include "tests/shell/MainScreenFixture.h"
#include "tests/support/XAtoms.h"

namespace {

const QRect kWorkArea(0, 0, 1024, 728);

// The panel's work area, named on the root window before the application connects. The
// connection stays open for the whole run: the server forgets the root's properties once its
// last client goes.
[[maybe_unused]] const bool g_panel = [] {
    static xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t area[4] = {uint32_t(kWorkArea.x()), uint32_t(kWorkArea.y()), uint32_t(kWorkArea.width()),
                              uint32_t(kWorkArea.height())};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root->root, testsupport::atomNamed(connection, "_NET_WORKAREA"),
                        XCB_ATOM_CARDINAL, 32, 4, area);
    const xcb_atom_t supported = testsupport::atomNamed(connection, "_NET_WORKAREA");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root->root, testsupport::atomNamed(connection, "_NET_SUPPORTED"),
                        XCB_ATOM_ATOM, 32, 1, &supported);
    xcb_flush(connection);
    return true;
}();

::testing::AssertionResult insideWorkArea(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    if (kWorkArea.contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << frame.width() << " x " << frame.height() << " at (" << frame.x() << ", "
                                         << frame.y() << ") runs out of the work area";
}

// Shows the window and waits until the window system has it where the program put it.
void showAndSettle(QWidget& window)
{
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class WorkAreaTest : public shelltests::MainScreenFixture {
protected:
    WorkAreaTest() : MainScreenFixture("workarea") {}
};

}  // namespace

TEST_F(WorkAreaTest, EveryWindowStandsInsideTheWorkAreaOfA1024By768ScreenWithAPanel)
{
    ASSERT_TRUE(g_panel) << "no X server";
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kWorkArea);

    {
        SCOPED_TRACE("the main screen, 1024 x 740, drawn to fit the 728 rows");
        CTavinApp app;
        CTavinDlg screen;
        screen.OnInitDialog();
        showAndSettle(screen);
        EXPECT_TRUE(insideWorkArea(screen));
        EXPECT_EQ(screen.height(), kWorkArea.height());
        EXPECT_EQ(screen.logicalSize(), QSize(1024, 740));
        screen.hide();
    }
    {
        SCOPED_TRACE("the stand-alone player, remembered over the whole screen");
        platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
        profile.writeInt(CPlayerDlg::kWindowLeft, 0);
        profile.writeInt(CPlayerDlg::kWindowTop, 0);
        profile.writeInt(CPlayerDlg::kWindowRight, 1024);
        profile.writeInt(CPlayerDlg::kWindowBottom, 768);
        profile.writeInt(CPlayerDlg::kFullScreenValue, 0);
        CPlayerDlg player;
        player.SetPlayList({}, 0);
        player.SetupPlayList();
        showAndSettle(player);
        EXPECT_TRUE(insideWorkArea(player));
        player.hide();
    }
    {
        SCOPED_TRACE("the tile game");
        CTileGameDlg game(nullptr, CTileGameDlg::Variant::Main);
        showAndSettle(game);
        EXPECT_TRUE(insideWorkArea(game));
        game.hide();
    }
}
