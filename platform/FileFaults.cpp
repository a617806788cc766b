/*
 * Holds one process-wide fault hook and an atomic flag that mirrors whether it is set, so callers
 * skip the hook cheaply when none is installed; a nonzero hook result becomes errno and a failure.
 */
#include "platform/FileFaults.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace platform {

namespace {

FileFaultHook& hook()
{
    static FileFaultHook installed;
    return installed;
}

std::atomic<bool> g_active{false};

}  // namespace

void setFileFaultHookForTesting(FileFaultHook fn)
{
    hook() = std::move(fn);
    g_active.store(bool(hook()));
}

namespace filefaults {

bool active() { return g_active.load(std::memory_order_relaxed); }

bool fails(FileStep step, const std::string& path)
{
    if (!active())
        return false;
    const int error = hook()(step, path);
    if (error == 0)
        return false;
    errno = error;
    return true;
}

bool fails(FileStep step, int fd)
{
    if (!active())
        return false;
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    // A failed readlink still asks the hook, with an empty path.
    return fails(step, n > 0 ? std::string(target, size_t(n)) : std::string());
}

}  // namespace filefaults

}  // namespace platform
