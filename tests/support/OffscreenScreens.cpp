// Linked into a test program that runs on offscreen screens of its own: the JSON file named by
// QUORVANE_OFFSCREEN_SCREENS (screens' sizes and device pixel ratios), given to the offscreen
// platform before the application object exists. See quorvane_offscreen_screens in
// tests/CMakeLists.txt.

#include <cstdlib>

namespace {

[[maybe_unused]] const bool g_offscreenScreens = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVANE_OFFSCREEN_SCREENS, 1);
    return true;
}();

}  // namespace
