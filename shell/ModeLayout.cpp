/*
 * Turns a screen layout file into records. readLayoutFile reads at most a megabyte and hands the
 * bytes to parseLayoutText, which splits the text at blanks, drops words that start with '#' or
 * are too long, and parses each other word with parseLayoutRecord. A word's keyword picks its kind
 * from a fixed table, and a word with no known keyword is left out. layoutBars then keeps the
 * BUTTON, ART and TEXT records, whose order gives the action numbers.
 */
#include "shell/ModeLayout.h"

#include <cstdint>

#include "platform/AsciiCase.h"
#include "platform/FileOps.h"

namespace shell {

namespace {

// Layout files are a few kilobytes; anything far larger is not one.
constexpr uint64_t kLayoutFileMax = 1u << 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Keywords match only in exact case, except TEXTBOX, which matches in any case: "button" gives
// kLayoutIgnored, while "TextBox" gives kLayoutTextBox.
int kindOf(std::string_view keyword)
{
    struct Keyword {
        std::string_view text;
        int kind;
    };
    static constexpr Keyword kKeywords[] = {
        {"BUTTON", kLayoutButton},           {"ART", kLayoutArt},
        {"TEXT", kLayoutText},               {"SHOWBOX", kLayoutShowBox},
        {"SOURCEBOX", kLayoutSourceBox},     {"DESTBOX", kLayoutDestBox},
        {"INFOBOX", kLayoutInfoBox},         {"GIZMODISPLAYBOX", kLayoutGizmoDisplayBox},
        {"GIZMOCONTROLBOX", kLayoutGizmoControlBox},
    };
    for (const Keyword& k : kKeywords) {
        if (keyword == k.text)
            return k.kind;
    }
    return platform::equalNoCase(keyword, "TEXTBOX") ? kLayoutTextBox : kLayoutIgnored;
}

// atoi, saturating instead of overflowing: optional blanks, a sign, digits up to the first
// other character.
int layoutNumber(std::string_view s)
{
    // "12x" gives 12, "-7" gives -7, and a string with no digits gives 0. "99999999999" stops at
    // its tenth digit, where 9999999999 exceeds the limit, and gives 1,000,000,000. The check
    // comes before the next multiplication, so the int64 never overflows.
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > kLayoutNumberLimit) {
            value = kLayoutNumberLimit;
            break;
        }
    }
    return int(negative ? -value : value);
}

}  // namespace

ModeLayoutItem parseLayoutRecord(std::string_view record)
{
    ModeLayoutItem item;
    // A word with no '~' is all keyword, and a known one alone gives a record with a zero
    // rectangle, an empty name and flag 1.
    const size_t cut = record.find('~');
    item.kind = kindOf(record.substr(0, cut));
    if (item.kind == kLayoutIgnored)
        return item;
    std::string_view rest = cut == std::string_view::npos ? std::string_view() : record.substr(cut + 1);
    int* const numbers[] = {&item.left, &item.top, &item.right, &item.bottom};
    // "BUTTON~10~20~110~60~Play" fills 10, 20, 110 and 60 and names the record "Play".
    // "ART~5~6~pic" stops after top, so it is named "pic". Anything after the fourth number stays
    // in the name, '~' included.
    for (int* number : numbers) {
        const size_t end = rest.find('~');
        if (end == std::string_view::npos)
            break;  // the remaining numbers stay 0 and the rest is the name
        *number = layoutNumber(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    item.name = std::string(rest);
    item.flag = 1;
    return item;
}

std::vector<ModeLayoutItem> parseLayoutText(std::string_view text)
{
    // A byte-order mark is no part of the first word.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<ModeLayoutItem> records;
    size_t i = 0;
    // Each pass takes one word. A '#' skips only its own word, not the rest of the line, and a
    // name can never hold a blank.
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        const std::string_view word = text.substr(start, i - start);
        // The continue is safe because i has already moved past the word; an empty word only
        // happens at the end of the text.
        if (word.empty() || word.front() == '#' || word.size() > kLayoutWordMax)
            continue;
        ModeLayoutItem item = parseLayoutRecord(word);
        if (item.kind != kLayoutIgnored)
            records.push_back(std::move(item));
    }
    return records;
}

std::vector<ModeLayoutItem> readLayoutFile(const std::string& path)
{
    platform::Result<std::vector<uint8_t>> bytes = platform::readFile(path, kLayoutFileMax);
    // A failed read gives an empty list, the same as a file with no records.
    if (!bytes)
        return {};
    return parseLayoutText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::vector<ModeLayoutItem> layoutBars(const std::vector<ModeLayoutItem>& records)
{
    std::vector<ModeLayoutItem> bars;
    for (const ModeLayoutItem& r : records) {
        if (r.isBar())
            bars.push_back(r);
    }
    return bars;
}

}  // namespace shell
