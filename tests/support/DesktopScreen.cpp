// Linked into the test programs of the bitmap screens (the main screen, CHOOSE, USE): their
// windows are 1024 x 740, and the offscreen platform's own screen (800 x 600) would draw them
// scaled down to fit. This gives the offscreen platform a 1024 x 768 screen instead, before
// the application object exists, so those tests click and read the screens at their own size.
// The tests of screens drawn to fit use scaled screens of their own (tests/platform/ScaledScreens.h).

#include <cstdlib>

namespace {

[[maybe_unused]] const bool g_desktopScreen = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVANE_DESKTOP_SCREEN, 1);
    return true;
}();

}  // namespace
