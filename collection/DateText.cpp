/*
 * Converts seconds to local time and formats them with strftime_l under a C locale created once;
 * if creating it fails, plain strftime uses the process locale instead.
 */
#include "collection/DateText.h"

#include <locale.h>
#include <time.h>

#include <limits>

namespace {

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

}  // namespace

std::string formatLocalDate(int64_t seconds, const char* pattern)
{
    if (seconds < std::numeric_limits<time_t>::min() || seconds > std::numeric_limits<time_t>::max())
        return {};
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    if (!localtime_r(&t, &parts))
        return {};
    char text[256];
    const size_t n = cLocale() ? strftime_l(text, sizeof text, pattern, &parts, cLocale())
                               : strftime(text, sizeof text, pattern, &parts);
    // strftime returns 0 when the result would exceed 256 bytes, so such a pattern yields empty
    // text.
    return std::string(text, n);
}
