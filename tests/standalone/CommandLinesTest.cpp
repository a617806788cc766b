/*
 * Checks the command-line readers of the two stand-alone programs against tables of cases. The
 * screen saver's one-line form goes through ParseCommandLineMode, and its argument-list form
 * through ParseLullenArguments together with the host window named in the environment.
 * ParseWindowId reads a window id on its own. The show player's path comes from
 * RovettaPathFromCommandLine or RovettaPathFromArguments. Each table runs in a loop that streams
 * the case's line or name into a failing expectation, so a failure names its case.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "standalone/CommandLines.h"

namespace {

// Short names for the modes most cases use; the test and password-change modes are named in full
// where they appear.
constexpr int kConfigure = LullenCommand::kConfigure;
constexpr int kPreview = LullenCommand::kPreview;
constexpr int kRun = LullenCommand::kRun;

}  // namespace

TEST(LullenCommandLine, TheSwitchFormSelectsTheModeAndTheParentWindow)
{
    struct Case {
        const char* line;
        // The mode and the window id the whole line should give, compared as one value; a line
        // naming no window expects id 0.
        LullenCommand expected;
    } const cases[] = {
        {"lullen.scr /p 1234", {kPreview, 1234}},
        {"lullen.scr /P:1234", {kPreview, 1234}},
        {"lullen.scr /c", {kConfigure, 0}},
        {"lullen.scr /c:5678", {kConfigure, 5678}},
        {"lullen.scr", {kConfigure, 0}},
        {"lullen.scr ", {kConfigure, 0}},
        {"lullen.scr /s", {kRun, 0}},
        {"lullen.scr /x 99", {kRun, 0}},
        {"lullen.scr -S", {kRun, 0}},
        {"lullen.scr /t", {LullenCommand::kTest, 0}},
        {"lullen.scr /a 77", {LullenCommand::kPasswordChange, 77}},
        // The program name is skipped up to its closing quote, and a slash inside it is no switch.
        {"\"/opt/my savers/lullen\" /p 42", {kPreview, 42}},
        {"\"/opt/lullen\"", {kConfigure, 0}},
        // A switch with no letter after it is any other letter.
        {"lullen /", {kRun, 0}},
        // Digits that do not fit in a window id name no window.
        {"lullen /p 99999999999999999999999", {kPreview, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommandLineMode(c.line), c.expected) << c.line;
}

TEST(LullenCommandLine, SwitchesAndWindowIdsReadTheSameUnderATurkishLocale)
{
    testsupport::TurkishLocale turkish;
    EXPECT_EQ(ParseCommandLineMode("lullen.scr /C"), (LullenCommand{kConfigure, 0}));
    EXPECT_EQ(ParseCommandLineMode("lullen.scr -p 12"), (LullenCommand{kPreview, 12}));
    // Upper case in both the 0X prefix and the digits: 0XAbC reads as 0xABC, which is 2748.
    EXPECT_EQ(ParseWindowId("0XAbC"), 0xABCu);
}

TEST(LullenCommandLine, TheDesktopFormsPreviewIntoAWindowOrRun)
{
    struct Case {
        const char* name;
        // The arguments after the program name, as the desktop passes them; the program name
        // itself is not in the list.
        std::vector<std::string> arguments;
        std::string hostWindow;  // XSCREENSAVER_WINDOW
        LullenCommand expected;
    } const cases[] = {
        {"a host's window in hexadecimal", {"-window-id", "0x3e00007"}, "", {kPreview, 0x3e00007}},
        {"in decimal", {"-window-id", "65011719"}, "", {kPreview, 65011719}},
        {"no id after it", {"-window-id"}, "", {kPreview, 0}},
        {"an id that is no number", {"-window-id", "0x12zz"}, "", {kPreview, 0}},
        {"-root runs", {"-root"}, "", {kRun, 0}},
        {"Windows' run switch", {"/s"}, "", {kRun, 0}},
        {"configure", {"-c"}, "", {kConfigure, 0}},
        {"no argument configures", {}, "", {kConfigure, 0}},
        {"a preview switch with its window", {"/p", "1234"}, "", {kPreview, 1234}},
        // Running inside a host's window.
        {"-root with a window id runs in it", {"-root", "-window-id", "0X1F"}, "", {kRun, 0x1f}},
        {"the id before -root", {"-window-id", "4660", "-root"}, "", {kRun, 4660}},
        {"XScreenSaver's window with -root", {"-root"}, "0x3E00007", {kRun, 0x3e00007}},
        {"its window with Windows' run switch", {"/s"}, "0x3e00007", {kRun, 0x3e00007}},
        {"-window-id wins over the environment", {"-root", "-window-id", "0x20"}, "0x3e00007", {kRun, 0x20}},
        {"a bad id in the environment runs full screen", {"-root"}, "0x3e0zz", {kRun, 0}},
        {"a bad -window-id falls back to the environment", {"-root", "-window-id", "zz"}, "0x10", {kRun, 0x10}},
        {"configure ignores the environment", {"-c"}, "0x3e00007", {kConfigure, 0}},
        {"a preview keeps its own window", {"-window-id", "0x20"}, "0x3e00007", {kPreview, 0x20}},
    };
    // Taken together, the cases fix an order: an id after -window-id beats the environment's, a
    // bad one falls back to it, and a configure line ignores it.
    for (const Case& c : cases)
        EXPECT_EQ(ParseLullenArguments(c.arguments, c.hostWindow), c.expected) << c.name;
}

TEST(RovettaCommandLine, ThePathIsTheRestWithOnePairOfQuotesRemoved)
{
    // The whole line, program name included; path is what should remain once the name is skipped
    // and one surrounding pair of quotes is removed.
    struct Case {
        const char* line;
        const char* path;
    } const cases[] = {
        {"rovetta \"/home/ann/My Shows/trip.qvr\"", "/home/ann/My Shows/trip.qvr"},
        {"rovetta /home/ann/trip.qvr", "/home/ann/trip.qvr"},
        {"\"/opt/quorvane/bin/rovetta\" \"/home/ann/a b.qvr\"", "/home/ann/a b.qvr"},
        {"rovetta", ""},
        {"rovetta ", ""},
        {"rovetta \"\"", ""},
        {"rovetta \"only a leading quote", "only a leading quote"},
        {"rovetta \"\"two\"\"", "\"two\""},
    };
    // An unmatched opening quote is still dropped, and of doubled quotes only the outer ones go,
    // so the doubled-quote case keeps one quote on each side of two.
    for (const Case& c : cases)
        EXPECT_EQ(RovettaPathFromCommandLine(c.line), c.path) << c.line;

    // The list form: no argument gives an empty path, quotes round one argument are removed, and
    // several arguments are joined with one blank between them.
    EXPECT_EQ(RovettaPathFromArguments({}), "");
    EXPECT_EQ(RovettaPathFromArguments({"/home/ann/My Shows/trip.qvr"}), "/home/ann/My Shows/trip.qvr");
    EXPECT_EQ(RovettaPathFromArguments({"\"/home/ann/trip.qvr\""}), "/home/ann/trip.qvr");
    // A launcher that split a path at its blanks: the Windows line read the rest as one path.
    EXPECT_EQ(RovettaPathFromArguments({"/home/ann/My", "Shows/trip.qvr"}), "/home/ann/My Shows/trip.qvr");
}
