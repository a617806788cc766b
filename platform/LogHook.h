#pragma once

#include <functional>
#include <string>

namespace platform {

// Lets the layers below the log writer leave a line in the program's log. The log writer
// installs itself while it exists; without it the lines go nowhere.
using LogHook = std::function<void(const std::string& line)>;

// Replaces the hook. Returns only when no other thread is still inside the hook it replaced, so
// the object behind a cleared hook may go away at once. (A hook that replaces the hook itself
// does not wait for its own call.)
void setLogHook(LogHook hook);
// Hands the line to the hook; any thread may call it.
void logLine(const std::string& line);

}  // namespace platform
