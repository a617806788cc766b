#pragma once

#include <functional>
#include <string>

namespace platform {

// Lets the layers below the log writer leave a line in the program's log. The log writer
// installs itself while it exists; without it the lines go nowhere.
using LogHook = std::function<void(const std::string& line)>;

void setLogHook(LogHook hook);
void logLine(const std::string& line);

}  // namespace platform
