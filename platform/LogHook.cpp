#include "platform/LogHook.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex;
LogHook g_hook;

}  // namespace

void setLogHook(LogHook hook)
{
    std::lock_guard lock(g_mutex);
    g_hook = std::move(hook);
}

void logLine(const std::string& line)
{
    LogHook hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_hook;
    }
    if (hook)
        hook(line);
}

}  // namespace platform
