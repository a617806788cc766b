/*
 * Holds the running program's kind in one process-wide variable, Main until set.
 */
#include "platform/ProgramKind.h"

namespace platform {

namespace {
ProgramKind g_kind = ProgramKind::Main;
}

void setProgramKind(ProgramKind kind) { g_kind = kind; }
ProgramKind programKind() { return g_kind; }

}  // namespace platform
