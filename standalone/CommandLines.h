#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command lines of the screen saver and the stand-alone player, as pure functions.

// What the screen saver is asked to do.
struct LullenCommand {
    enum Mode : int { kConfigure = 0, kPreview = 1, kRun = 2, kTest = 3, kPasswordChange = 4 };
    int mode = kConfigure;
    // The window to draw into (preview, or a run inside a host's window) or to be parented to;
    // 0 for none.
    uint64_t parentWindow = 0;

    bool operator==(const LullenCommand&) const = default;
};

// A whole command line, program name first, in the screen saver's switch form: a slash or
// hyphen followed by a letter; C (or no switch at all) configures, P previews, T tests,
// A changes the password and any other letter runs. For A, C and P the first decimal number
// after the letter is the parent window ("/p 1234", "/P:1234").
LullenCommand ParseCommandLineMode(const std::string& line);

// The arguments after the program name as a desktop passes them: "-window-id N" (decimal, or
// hexadecimal after 0x, as screen-saver hosts give a window to draw into) previews into that
// window, and together with "-root" runs in it; everything else is read as the switch form
// above, so "-root" and "/s" run. A run given no window of its own runs in hostWindow, the
// window a host names in XSCREENSAVER_WINDOW (empty when it names none).
LullenCommand ParseLullenArguments(const std::vector<std::string>& arguments, const std::string& hostWindow = {});

// A window id as hosts write it: decimal, or hexadecimal after "0x"; 0 when it is neither
// or does not fit.
uint64_t ParseWindowId(const std::string& text);

// The show path of the stand-alone player's whole command line: the program name is skipped
// (a quoted name up to its closing quote, otherwise up to the first blank, then one blank);
// the rest, with one leading and one trailing double quote removed.
std::string RovettaPathFromCommandLine(const std::string& line);

// The same for the arguments after the program name, joined by single blanks as one line.
std::string RovettaPathFromArguments(const std::vector<std::string>& arguments);
