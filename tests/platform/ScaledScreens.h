#pragma once

#include <cstdlib>

// The screens of a scaled desktop (ScaledScreens.json), given to the offscreen platform before
// the application object exists: a 1280 x 720 screen at a device pixel ratio of 2 (the primary:
// a 2560 x 1440 panel at 200 %, too low for a 1024 x 740 screen) and a 1024 x 768 one at 1.5 to
// its right. The test program defines QUORVANE_SCALED_SCREENS as the file's path.
namespace testsupport {

[[maybe_unused]] static const bool g_scaledScreens = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVANE_SCALED_SCREENS, 1);
    return true;
}();

}  // namespace testsupport
