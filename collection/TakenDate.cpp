#include "collection/TakenDate.h"

#include <ctime>
#include <string_view>
#include <vector>

#include "imaging/CExif.h"

namespace takendate {

namespace {

constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kDateTimeDigitizedTag = 0x9004;
constexpr uint16_t kTypeAscii = 2;

// "YYYY:MM:DD HH:MM:SS", as the EXIF standard writes it.
constexpr std::string_view kShape = "dddd:dd:dd dd:dd:dd";

// The digits at text[at] on, which the shape check has seen to be digits.
int number(std::string_view text, size_t at, size_t length)
{
    int out = 0;
    for (size_t i = at; i < at + length; ++i)
        out = out * 10 + (text[i] - '0');
    return out;
}

std::optional<int64_t> parse(std::string_view text)
{
    if (text.size() < kShape.size())
        return std::nullopt;
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i])
            return std::nullopt;  // blanks for an unknown time, other separators, stray bytes
    }
    const int year = number(text, 0, 4);
    const int month = number(text, 5, 2);
    const int day = number(text, 8, 2);
    const int hour = number(text, 11, 2);
    const int minute = number(text, 14, 2);
    const int second = number(text, 17, 2);
    // "0000:00:00 00:00:00" is a camera whose clock was never set.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // whatever the zone's rule was on that day
    std::tm asked = local;
    const std::time_t seconds = std::mktime(&local);
    // mktime moves a 31st of April on to the 1st of May: such a date was no date.
    if (seconds == std::time_t(-1) || local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon)
        return std::nullopt;
    return int64_t(seconds);
}

}  // namespace

std::optional<int64_t> fromExif(const std::string& path)
{
    CExif exif;
    if (!exif.LoadFile(path) || exif.GetRawHeaderSize() == 0 || !exif.Parse())
        return std::nullopt;
    const std::vector<TAGSTRUCT>& tags = exif.SubIfdTags();
    const std::vector<IMAGEDATAITEM>& items = exif.SubIfdItems();
    for (uint16_t wanted : {kDateTimeOriginalTag, kDateTimeDigitizedTag}) {
        // Items are decoded in the order of their entries, as far as the text budget reached.
        for (size_t i = 0; i < tags.size() && i < items.size(); ++i) {
            if (tags[i].tag != wanted || tags[i].type != kTypeAscii)
                continue;
            if (std::optional<int64_t> seconds = parse(items[i].value))
                return seconds;
        }
    }
    return std::nullopt;
}

int64_t itemDate(const std::string& path, int64_t fileTime) { return fromExif(path).value_or(fileTime); }

}  // namespace takendate
