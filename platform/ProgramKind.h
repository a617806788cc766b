#pragma once

namespace platform {

// Which of the four programs is running. Set once at start; it selects the work folder,
// the screen-saver input rules, the sound rules and cursor balancing.
enum class ProgramKind { Main, Gallery, ScreenSaver, Player };

void setProgramKind(ProgramKind kind);
ProgramKind programKind();

}  // namespace platform
