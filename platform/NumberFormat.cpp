#include "platform/NumberFormat.h"

#include <charconv>
#include <cmath>

namespace platform {

void appendInt(std::string& out, int64_t value)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void appendFixed(std::string& out, double value, int decimals)
{
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The largest double has 309 digits before the point.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec == std::errc())
        out.append(buf, res.ptr);
}

std::string formatInt(int64_t value)
{
    std::string s;
    appendInt(s, value);
    return s;
}

std::string formatFixed(double value, int decimals)
{
    std::string s;
    appendFixed(s, value, decimals);
    return s;
}

}  // namespace platform
