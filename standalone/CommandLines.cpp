/*
 * Parses the two programs' command lines. ParseCommandLineMode reads a single line: the first "/"
 * or "-" after the program name picks the screen saver's mode by the letter that follows it. For
 * A, C and P, the first decimal number after that letter becomes the window id.
 * ParseLullenArguments maps the -window-id and -root arguments onto the same result, and otherwise
 * falls back on the single-line parse and on the host's window id text. For the player, the path
 * is whatever follows the program name, with outer quotes removed.
 */
#include "standalone/CommandLines.h"

#include <limits>

#include "platform/AsciiCase.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the text after the program name starts: past a quoted name's closing quote, or past
// an unquoted name up to its first blank, then one more blank when there is one.
size_t afterProgramName(const std::string& line)
{
    size_t i = 0;
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        // A quote that never closes makes the whole line the name, leaving nothing after it.
        i = close == std::string::npos ? line.size() : close + 1;
    } else {
        const size_t blank = line.find(' ');
        i = blank == std::string::npos ? line.size() : blank;
    }
    // Only one blank is skipped, so any further blanks stay in the rest.
    if (i < line.size() && line[i] == ' ')
        ++i;
    return i;
}

// The decimal number at the position; 0 when it does not fit.
uint64_t decimalAt(const std::string& text, size_t i)
{
    uint64_t value = 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const uint64_t digit = uint64_t(text[i] - '0');
        // This rejects the step that would pass the maximum. For example, "18446744073709551615"
        // parses whole, while "18446744073709551616" gives 0.
        if (value > (kMax - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

std::string joined(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += arguments[i];
    }
    return line;
}

}  // namespace

LullenCommand ParseCommandLineMode(const std::string& line)
{
    LullenCommand command;
    const size_t rest = afterProgramName(line);
    // For example, in "ss /p 1234" the switch is the "/" and its letter is P.
    const size_t sw = line.find_first_of("/-", rest);
    if (sw == std::string::npos)
        return command;
    // A switch as the last character gives '\0', which falls to the default case and means run.
    const char letter = sw + 1 < line.size() ? platform::asciiUpper(line[sw + 1]) : '\0';
    switch (letter) {
    case 'A': command.mode = LullenCommand::kPasswordChange; break;
    case 'C': command.mode = LullenCommand::kConfigure; break;
    case 'P': command.mode = LullenCommand::kPreview; break;
    // T and any unknown letter return without reading a window id.
    case 'T': command.mode = LullenCommand::kTest; return command;
    default: command.mode = LullenCommand::kRun; return command;
    }
    size_t digit = sw + 2;
    // Any non-digits are skipped, so "/p:1234" and "/c 1234" both give 1234. With no digits, the
    // id is 0.
    while (digit < line.size() && !isDigit(line[digit]))
        ++digit;
    command.parentWindow = decimalAt(line, digit);
    return command;
}

uint64_t ParseWindowId(const std::string& text)
{
    // "0x1A" gives 26. "0x" alone is too short for this branch and fails the decimal check below,
    // giving 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t value = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const char c = platform::asciiLower(text[i]);
            const int digit = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            // A value above max >> 4 would lose bits on the shift, so an id longer than 16 hex
            // digits gives 0.
            if (digit < 0 || value > (std::numeric_limits<uint64_t>::max() >> 4))
                return 0;
            value = value << 4 | uint64_t(digit);
        }
        return value;
    }
    if (text.empty())
        return 0;
    // Any non-digit, as in "12a", makes the whole id 0.
    for (const char c : text) {
        if (!isDigit(c))
            return 0;
    }
    return decimalAt(text, 0);
}

LullenCommand ParseLullenArguments(const std::vector<std::string>& arguments, const std::string& hostWindow)
{
    bool windowGiven = false;
    bool root = false;
    uint64_t window = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-window-id" || arguments[i] == "--window-id") {
            windowGiven = true;
            // The next argument is consumed even when it is not a number. A missing or bad id
            // leaves windowGiven set with window 0.
            window = i + 1 < arguments.size() ? ParseWindowId(arguments[i + 1]) : 0;
            ++i;
        } else if (arguments[i] == "-root" || arguments[i] == "--root") {
            root = true;
        }
    }
    LullenCommand command;
    // -window-id without -root means preview; with -root, the run draws into the given window.
    if (windowGiven && !root) {
        command.mode = LullenCommand::kPreview;
        command.parentWindow = window;
        return command;
    }
    // The "lullen " prefix stands in the program name's place, so afterProgramName skips exactly
    // that.
    command = windowGiven ? LullenCommand{LullenCommand::kRun, window} : ParseCommandLineMode("lullen " + joined(arguments));
    // A host running the screen saver names the window to draw into in its environment.
    if (command.mode == LullenCommand::kRun && command.parentWindow == 0)
        command.parentWindow = ParseWindowId(hostWindow);
    return command;
}

std::string RovettaPathFromCommandLine(const std::string& line)
{
    // For example, rovetta "a b.qvr" gives a b.qvr. Only one leading and one trailing quote are
    // removed, each on its own.
    std::string path = line.substr(afterProgramName(line));
    if (!path.empty() && path.front() == '"')
        path.erase(0, 1);
    if (!path.empty() && path.back() == '"')
        path.pop_back();
    return path;
}

std::string RovettaPathFromArguments(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return {};
    // Arguments are joined with single blanks, so ["a", "b"] becomes the path "a b".
    return RovettaPathFromCommandLine("rovetta " + joined(arguments));
}
