#pragma once

#include <string>
#include <string_view>

namespace platform {

// Names compared without regard to case, the one way the programs do it: file, folder, topic,
// rank and keyword names. Only the ASCII letters fold; every other byte (the bytes of UTF-8
// names among them) stands for itself, whatever the locale (the C library's case-blind
// compare and std::tolower follow the locale, and fold such bytes or not depending on it).

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);

bool equalNoCase(std::string_view a, std::string_view b);

// The order of directory listings: by the names' lower-case forms, byte by byte (unsigned); a
// name before a longer one it begins; names that differ only in case in plain byte order, so
// the order is total.
bool lessNoCase(std::string_view a, std::string_view b);

}  // namespace platform
