#include "platform/LogHook.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex g_mutex;
std::condition_variable g_released;
// Every call in flight holds a copy of the pointer to the hook it runs; all copies are made
// and dropped under the mutex, so its use count says how many calls are inside that hook.
std::shared_ptr<const LogHook> g_hook;
thread_local int t_callsOnThisThread = 0;

}  // namespace

void setLogHook(LogHook hook)
{
    std::unique_lock lock(g_mutex);
    std::shared_ptr<const LogHook> old =
        std::exchange(g_hook, hook ? std::make_shared<const LogHook>(std::move(hook)) : nullptr);
    if (!old)
        return;
    // Ours, and those of calls further up this thread's stack, which cannot end while we wait.
    const long own = 1 + t_callsOnThisThread;
    g_released.wait(lock, [&] { return old.use_count() <= own; });
}

void logLine(const std::string& line)
{
    // Holds this call's copy of the hook, and gives it back however the call ends.
    struct InFlight {
        std::shared_ptr<const LogHook> hook;
        ~InFlight()
        {
            if (!hook)
                return;
            --t_callsOnThisThread;
            {
                std::lock_guard lock(g_mutex);
                hook.reset();
            }
            g_released.notify_all();
        }
    } call;
    {
        std::lock_guard lock(g_mutex);
        call.hook = g_hook;
    }
    if (!call.hook)
        return;
    ++t_callsOnThisThread;
    (*call.hook)(line);
}

}  // namespace platform
