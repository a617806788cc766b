/*
 * Tests the platform services layer by driving the real implementations. Each test that uses an
 * injectable service first passes null to its setter, so the real service is used. The tests cover
 * turning Windows file filters into Qt name filters, the width of the message box, the random
 * sequence, launching and waiting for programs, feeding a file to a program's input, and opening
 * files and folders through an opener found on PATH. They also cover setting the wallpaper through
 * a stub gsettings and parsing WAV headers. Tests that change PATH or the desktop variable put
 * them back through a local struct's destructor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DesktopWallpaper.h"
#include "platform/Services.h"
#include "platform/Sound.h"
#include "TestEnv.h"

// The input is label|patterns pairs ended by "||". Semicolons between patterns become spaces, and
// the label's own parenthesised list is replaced by the patterns in Qt's form, so "(*.bmp; *.jpg)"
// shows as "(*.bmp *.jpg)".
TEST(Services, WindowsFiltersBecomeQtNameFilters)
{
    // Each label names its patterns once, in Qt's form.
    EXPECT_EQ(platform::qtNameFilters("Image file types... (*.bmp; *.jpg)|*.bmp; *.jpg|All Files (*.*)|*.*||"),
              (std::vector<std::string>{"Image file types... (*.bmp *.jpg)", "All Files (*.*)"}));
    EXPECT_EQ(platform::qtNameFilters("Image file types...(*.bmp)|*.bmp|Notes (read me)|*.txt||"),
              (std::vector<std::string>{"Image file types... (*.bmp)", "Notes (read me) (*.txt)"}))
        << "a label without room before its patterns, and one whose parentheses are no patterns";
    // An empty filter string gives no filters at all, not one empty entry.
    EXPECT_TRUE(platform::qtNameFilters("").empty());
}

// A short message under a long title: the box is wide enough for the window manager to show
// the whole title beside its buttons, never "Video Pr...p Maker".
TEST(Services, AMessageBoxIsWideEnoughForItsTitle)
{
    platform::Services::setMessageBox(nullptr);  // the real box
    const std::string title = "Video Preview and Clip Maker - Quorvane";
    int width = 0;
    int titleWidth = 0;
    // messageBox blocks in the box's own event loop, so only a timer polling from inside that loop
    // can measure the box and close it. The poll stops at the first visible box, so Ok is clicked
    // once.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        width = box->width();
        QFont bold = box->font();
        bold.setBold(true);
        // The title is measured in a bold form of the box's own font, and that width is the floor
        // the box's width is checked against.
        titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    // The poll's click on Ok ends the modal loop, so the call returns Answer::Ok with the width
    // already recorded.
    EXPECT_EQ(platform::messageBox(nullptr, "Saved.", title), platform::Answer::Ok);
    EXPECT_GT(titleWidth, 0);
    EXPECT_GE(width, titleWidth + 120) << "the title and the title bar's buttons";
}

TEST(Services, RealRandomFollowsTheCRuntimeSequence)
{
    platform::Services::setRandom(nullptr);  // the real generator
    auto& random = platform::Services::random();
    // Seeding first makes the values checked independent of any earlier use of the shared
    // generator.
    random.seed(1);
    // The first values of the classic linear congruential generator seeded with 1.
    EXPECT_EQ(random.next(), 41);
    EXPECT_EQ(random.next(), 18467);
    EXPECT_EQ(random.next(), 6334);
}

TEST(Services, ALaunchedProgramGetsItsArgumentsAsTheyAreAndIsWaitedFor)
{
    platform::Services::setProcessLaunch(nullptr);  // the real launcher
    auto& launcher = platform::Services::processLaunch();
    // No shell reads the arguments: blanks, quotes and a semicolon arrive in one argument.
    const std::string tricky = "My Shows/a \"b\"; touch c";
    // Under sh -c, "sh" becomes $0 and the two copies of the string become $1 and $2. The script
    // exits 7 only when both arrive identical, and runAndWait returns that exit code as it is.
    EXPECT_EQ(launcher.runAndWait("/bin/sh", {"sh", "-c", "test \"$1\" = \"$2\" && exit 7", "sh", tricky, tricky}), 7);
    // With only the script given, $# is 0, so the launcher appends no empty argument of its own.
    EXPECT_EQ(launcher.runAndWait("/bin/sh", {"sh", "-c", "test $# -eq 0"}), 0) << "no argument for none given";
    // A program that cannot start and one killed by a signal both come back as -1 rather than as
    // an exit code.
    EXPECT_EQ(launcher.runAndWait("/nonexistent/gallery", {"gallery"}), -1) << "a program that cannot start";
    EXPECT_EQ(launcher.runAndWait("/bin/sh", {"sh", "-c", "kill -KILL $$"}), -1) << "a program killed";
}

TEST(Services, AProgramGivenAFileReadsItAsItsInput)
{
    const std::string folder = testsupport::makeTempFolder("input");
    testsupport::writeFile(folder + "/message.txt", "To: a@x.org\n\nhello\n");
    // The script reads three lines from standard input, so the blank second line must arrive as an
    // empty variable. It exits 4 only if all three match the file's lines.
    const std::string script = "read to; read blank; read body; test \"$to|$blank|$body\" = 'To: a@x.org||hello' && exit 4";
    EXPECT_EQ(platform::runProgramWithInput("/bin/sh", {"sh", "-c", script}, folder + "/message.txt"), 4);
    EXPECT_EQ(platform::runProgramWithInput("/bin/sh", {"sh", "-c", "exit 0"}, folder + "/missing.txt"), -1)
        << "an input that cannot be opened: the program does not start";
}

TEST(Services, AnOpenerThatFindsNothingToOpenWithIsReportedWhenItEnds)
{
    // The desktop's opener here starts, writes down what it was given and finds no program,
    // as xdg-open does on a machine without a browser.
    const std::string bin = testsupport::makeTempFolder("opener");
    // The stub opener records its argument count and first argument in said.txt, then exits 3 to
    // stand for a failed open.
    const std::string said = bin + "/said.txt";
    testsupport::writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + said + "'\nexit 3\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    // PathKept copies PATH before it is replaced and restores it in its destructor, so the stub
    // opener is gone for later tests even when an assertion returns early.
    struct PathKept {
        std::string value = std::getenv("PATH") ? std::getenv("PATH") : "";
        ~PathKept() { ::setenv("PATH", value.c_str(), 1); }
    } kept;
    ::setenv("PATH", bin.c_str(), 1);
    // The space in "My Help" shows how the file's address is encoded: the stub must receive
    // "My%20Help".
    const std::string page = bin + "/My Help/index.html";
    testsupport::writeFile(page, "<html></html>");

    platform::Services::setShell(nullptr);  // the real service
    int reports = 0;
    // openOrReport returns while the opener still runs. The report comes from the event loop once
    // the opener ends with failure, which is why the test waits for it with a 60 second bound.
    platform::Services::shell().openOrReport(page, [&] { ++reports; });
    EXPECT_EQ(reports, 0) << "the opener has started: its end tells";
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports == 1; }, 60000));
    EXPECT_EQ(testsupport::readFileText(said), "1|file://" + bin + "/My%20Help/index.html")
        << "one argument, the file's address";

    // A missing file is reported inside the call itself, so the count is already 2 when it
    // returns.
    platform::Services::shell().openOrReport(bin + "/missing.html", [&] { ++reports; });
    EXPECT_EQ(reports, 2) << "a file that is not there is reported at once";
}

TEST(Services, AFolderIsReportedWhenNoFileManagerShowsIt)
{
    const std::string bin = testsupport::makeTempFolder("folder-opener");
    const std::string said = bin + "/said.txt";
    // This stub records only its first argument and exits 4, a failure the folder call must
    // report.
    testsupport::writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + said + "'\nexit 4\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    struct PathKept {
        std::string value = std::getenv("PATH") ? std::getenv("PATH") : "";
        ~PathKept() { ::setenv("PATH", value.c_str(), 1); }
    } kept;
    ::setenv("PATH", bin.c_str(), 1);

    platform::Services::setShell(nullptr);  // the real service
    int reports = 0;
    platform::Services::shell().openFolderOrReport(bin, [&] { ++reports; });
    EXPECT_EQ(reports, 0) << "the opener has started: its end tells";
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports == 1; }, 60000));
    EXPECT_EQ(testsupport::readFileText(said), "file://" + bin);

    // A folder that does not exist is reported synchronously, without starting the opener.
    platform::Services::shell().openFolderOrReport(bin + "/gone", [&] { ++reports; });
    EXPECT_EQ(reports, 2) << "a folder that is not there is reported at once";
}

TEST(Services, AWallpaperCountsAsSetOnlyWhenTheDesktopsStoreHoldsIt)
{
    // No portal here: GNOME's setting, through a gsettings of the test's own. One keeps what it
    // is given in a file, as the desktop's store does; the other accepts every value and keeps
    // none, as gsettings does where it finds no desktop (its memory store).
    const std::string bin = testsupport::makeTempFolder("gsettings");
    const std::string store = bin + "/store";
    const std::string picture = bin + "/wallpaper.bmp";
    testsupport::writeFile(picture, "BM");
    // The desktop variable may be absent or set to an empty value. The struct records which case
    // held, and unsets the variable again if it was absent.
    struct EnvironmentKept {
        std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        std::string desktopValue = desktop ? desktop : "";
        ~EnvironmentKept()
        {
            ::setenv("PATH", path.c_str(), 1);
            if (desktop)
                ::setenv("XDG_CURRENT_DESKTOP", desktopValue.c_str(), 1);
            else
                ::unsetenv("XDG_CURRENT_DESKTOP");
        }
    } kept;
    ::setenv("PATH", bin.c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    platform::Services::setShell(nullptr);

    // Each install overwrites the gsettings stub, so every phase below runs against a different
    // behaviour.
    const auto install = [&](const std::string& script) {
        testsupport::writeFile(bin + "/gsettings", "#!/bin/sh\n" + script);
        ::chmod((bin + "/gsettings").c_str(), 0755);
    };
    // The stub switches on "$1 $3": a set of picture-uri stores "$4" in quotes in the store file,
    // and a get prints the store back. setWallpaper succeeds only when the value read back is the
    // one it wrote.
    install("case \"$1 $3\" in\n"
            "  'set picture-uri') printf \"'%s'\" \"$4\" > '" + store + "' ;;\n"
            "  'get picture-uri') /bin/cat '" + store + "' ;;\n"
            "esac\nexit 0\n");
    EXPECT_TRUE(platform::Services::shell().setWallpaper(picture));
    EXPECT_EQ(testsupport::readFileText(store), "'file://" + picture + "'");

    // Another desktop (Openbox, say) does not read GNOME's setting: written, it would read back
    // as set and change nothing on screen. It is not written, and the wallpaper is not set.
    for (const char* desktop : {"", "Openbox", "XFCE", "KDE"}) {
        SCOPED_TRACE(desktop);
        // The store is reset to a marker value, so any write for these desktops would show as a
        // change.
        testsupport::writeFile(store, "'unchanged'");
        ::setenv("XDG_CURRENT_DESKTOP", desktop, 1);
        EXPECT_FALSE(platform::Services::shell().setWallpaper(picture));
        EXPECT_EQ(testsupport::readFileText(store), "'unchanged'");
    }
    // A colon-separated desktop list that contains GNOME counts, and so does Unity; X-Cinnamon
    // does not.
    EXPECT_TRUE(platform::wallpaper::readsGnomeBackground("GNOME-Classic:GNOME"));
    EXPECT_TRUE(platform::wallpaper::readsGnomeBackground("Unity"));
    EXPECT_FALSE(platform::wallpaper::readsGnomeBackground("X-Cinnamon"));
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);

    // This stub accepts every set and answers each get with an empty quoted string, so the
    // read-back differs from what was written and the wallpaper does not count as set.
    install("case \"$1\" in get) printf \"''\" ;; esac\nexit 0\n");
    EXPECT_FALSE(platform::Services::shell().setWallpaper(picture)) << "a write that went nowhere";

    ::setenv("PATH", "/nonexistent", 1);
    // With no gsettings on PATH and no portal, setWallpaper returns false rather than failing in
    // some other way.
    EXPECT_FALSE(platform::Services::shell().setWallpaper(picture)) << "no way at all";
}

namespace {

// Counts the mouse presses that actually reach the widget.
class PressCounter final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The event is made on the heap because postEvent takes ownership of it and deletes it once it has
// been delivered.
QMouseEvent* press()
{
    return new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
}

}  // namespace

TEST(Services, WhileALaunchedProgramRunsEventsGoOnButInputIsDropped)
{
    platform::Services::setProcessLaunch(nullptr);
    PressCounter window;
    bool timerRan = false;
    // The timer fires 50 ms into the 0.4 s wait and posts a press to the window during the wait.
    QTimer::singleShot(50, [&] {
        timerRan = true;
        QCoreApplication::postEvent(&window, press());
    });
    EXPECT_EQ(platform::Services::processLaunch().runAndWait("/bin/sh", {"sh", "-c", "sleep 0.4"}), 0);
    EXPECT_TRUE(timerRan) << "the program's own events were served while it waited";
    // Any press held back during the wait would be delivered here, so a count of 0 shows that it
    // was discarded.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.presses, 0) << "a click meant for the waiting window is dropped, not kept for later";
    // A press posted after the wait has ended is delivered normally.
    QCoreApplication::postEvent(&window, press());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.presses, 1) << "and input reaches it again afterwards";
}

TEST(Services, AProgramThatEndsWhileTheWaitServesOtherEventsIsSeenToHaveEnded)
{
    // A handler that runs a loop of its own while the program ends (a dialog, a pump) lets the
    // process note its end there: the wait must still see that it is over.
    platform::Services::setProcessLaunch(nullptr);
    testsupport::HangGuard guard;
    // 20 ms in, a nested 1.5 s wait starts and outlasts the 0.3 s program, so the process ends
    // while the nested loop runs. runAndWait must still return the exit code 5 once that loop
    // returns.
    QTimer::singleShot(20, [] { QTest::qWait(1500); });
    EXPECT_EQ(platform::Services::processLaunch().runAndWait("/bin/sh", {"sh", "-c", "sleep 0.3; exit 5"}), 5);
}

namespace {

// Builds a 44-byte WAV header: a RIFF size of 36 plus dataBytes, a 16-byte fmt chunk, and a data
// chunk followed by dataBytes zero bytes. Its declared length may differ from the bytes that
// actually follow.
std::vector<uint8_t> wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes,
                         uint32_t declared)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(rate, 4);
    // The byte rate is rate times channels times bits over 8; for 22050 Hz, mono and 16 bit that
    // is 44100.
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(declared, 4);
    out.resize(out.size() + dataBytes);
    return out;
}

}  // namespace

TEST(Services, WavReaderAcceptsPcmAndRefusesTheRest)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
        double seconds;
    };
    // The duration is the data bytes divided by the byte rate: 66150 / 44100 = 1.5 s. In the
    // clipped case 0xFFFFFFF0 bytes are declared but only 200 follow, and 200 / 2000 = 0.1 s, so
    // the reader counts only the bytes present. A non-PCM format, 24 bit and a zero rate are all
    // refused.
    const Case cases[] = {
        {"1.5 s mono 16 bit", wav(1, 1, 22050, 16, 66150, 66150), true, 1.5},
        {"stereo 8 bit", wav(1, 2, 8000, 8, 16000, 16000), true, 1.0},
        {"short data chunk is clipped", wav(1, 1, 1000, 16, 200, 0xFFFFFFF0u), true, 0.1},
        {"compressed format", wav(2, 1, 22050, 4, 100, 100), false, 0},
        {"24 bit", wav(1, 1, 22050, 24, 300, 300), false, 0},
        {"zero rate", wav(1, 1, 0, 16, 100, 100), false, 0},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0},
        {"empty", {}, false, 0},
    };
    for (const Case& c : cases) {
        auto parsed = platform::parseWav(c.file);
        EXPECT_EQ(parsed.ok(), c.ok) << c.name;
        // The duration is checked only for files that parse, since a refused file has no value.
        if (parsed.ok())
            EXPECT_DOUBLE_EQ(parsed->seconds(), c.seconds) << c.name;
    }
}
