#include "platform/Priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool lowerToLowestPriority()
{
    // On Linux a nice value belongs to a thread, and threads inherit it when they are made:
    // the thread's own id lowers this thread only, and whatever it starts later.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, thread, 19) == 0;
}

}  // namespace platform
