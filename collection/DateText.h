#pragma once

#include <cstdint>
#include <string>

// A date (seconds since 1970 UTC) in local time through a strftime pattern, with the C
// locale's English month and day names whatever the process locale is. Empty when the C
// library cannot represent the date.
std::string formatLocalDate(int64_t seconds, const char* pattern);
