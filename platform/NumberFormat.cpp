#include "platform/NumberFormat.h"

#include <algorithm>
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

std::string formatSignificant(double value, int digits)
{
    if (!std::isfinite(value))
        return formatFixed(value);
    if (value == 0)
        return "0.";
    digits = std::clamp(digits, 1, 17);
    // Every digit that can decide the rounding: d.ddd...e+XX, whatever the locale.
    char buffer[128];
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, 60);
    std::string mantissa;
    const char* p = buffer;
    for (; p != printed.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            mantissa.push_back(*p);
    }
    int exponent = 0;  // the first digit's place: 10^exponent
    if (p != printed.ptr)
        std::from_chars(p + (p[1] == '+' ? 2 : 1), printed.ptr, exponent);

    // A whole part longer than the digits asked for is kept whole.
    const int asked = digits;
    digits = std::max(asked, std::min(exponent + 1, int(mantissa.size()) - 1));

    // Half away from zero: a fifth digit or more past the last one kept rounds up.
    const bool up = mantissa[size_t(digits)] >= '5';
    mantissa.resize(size_t(digits));
    if (up) {
        int i = digits - 1;
        for (; i >= 0 && mantissa[size_t(i)] == '9'; --i)
            mantissa[size_t(i)] = '0';
        if (i >= 0) {
            ++mantissa[size_t(i)];
        } else {
            mantissa.insert(mantissa.begin(), '1');  // 9.96 to two digits is 10.
            ++exponent;
            if (int(mantissa.size()) > std::max(asked, exponent + 1))
                mantissa.pop_back();
        }
    }
    digits = int(mantissa.size());

    std::string text = value < 0 ? "-" : "";
    if (exponent < 0) {
        text += "0." + std::string(size_t(-exponent - 1), '0') + mantissa;
    } else if (exponent + 1 >= digits) {
        text += mantissa + std::string(size_t(exponent + 1 - digits), '0') + ".";
    } else {
        text += mantissa.substr(0, size_t(exponent) + 1) + "." + mantissa.substr(size_t(exponent) + 1);
    }
    while (text.back() == '0')
        text.pop_back();  // only fraction digits can end the text: a whole number ends in "."
    return text;
}

}  // namespace platform
