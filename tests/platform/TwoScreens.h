#pragma once

#include <cstdlib>

// The screens a placement test puts its windows on: a 1280 x 1024 screen (the primary) and a
// 1024 x 768 one to its right (TwoScreens.json), given to the offscreen platform before the
// application object exists. The test program defines QUORVANE_TWO_SCREENS as the file's path.
namespace testsupport {

[[maybe_unused]] static const bool g_twoScreens = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVANE_TWO_SCREENS, 1);
    return true;
}();

}  // namespace testsupport
