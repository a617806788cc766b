/*
 * Case-blind helpers built on asciiLower and asciiUpper. The conversions copy the text and then
 * map each byte in place. The compares fold each byte before comparing it, so only A to Z and a to
 * z are treated alike.
 */
#include "platform/AsciiCase.h"

#include <algorithm>

namespace platform {

std::string toLowerAscii(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

std::string toUpperAscii(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
    return out;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool lessNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(asciiLower(a[i]));
        const auto y = static_cast<unsigned char>(asciiLower(b[i]));
        if (x != y)
            return x < y;
    }
    // Folded, one name begins the other, so the shorter sorts first: "ab" comes before "ABC".
    if (a.size() != b.size())
        return a.size() < b.size();
    // Equal once folded, as "ABC" and "abc" are: raw bytes decide, and 'A' (0x41) sorts before 'a'
    // (0x61).
    return a < b;
}

}  // namespace platform
