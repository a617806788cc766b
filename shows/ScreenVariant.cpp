/*
 * Maps the running program's kind to a show screen variant; any kind other than screen saver or
 * player gets Main.
 */
#include "shows/ScreenVariant.h"

#include "platform/ProgramKind.h"

namespace shows {

ScreenVariant variantForProgram()
{
    switch (platform::programKind()) {
    case platform::ProgramKind::ScreenSaver: return ScreenVariant::ScreenSaver;
    case platform::ProgramKind::Player: return ScreenVariant::Player;
    default: return ScreenVariant::Main;
    }
}

}  // namespace shows
