#include "platform/FileFaults.h"

#include <unistd.h>

#include <atomic>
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

int injected(FileStep step, const std::string& path)
{
    if (!active())
        return 0;
    return hook()(step, path);
}

int injected(FileStep step, int fd)
{
    if (!active())
        return 0;
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return hook()(step, n > 0 ? std::string(target, size_t(n)) : std::string());
}

}  // namespace filefaults

}  // namespace platform
