#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class WindowSurface;
}
class QTimer;

namespace testsupport {

// The temporary folder that holds this test process's HOME and XDG folders.
const std::string& testRoot();

// A fresh empty folder under the test root for one test's files.
std::string makeTempFolder(const std::string& name);

// Writes bytes (or text) to a file, creating its folder; fails the test on error.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFileText(const std::string& path);

// Saves over the file (which must exist) in a child process, written aside as every save of the
// program's files is, and has the kernel kill the child as it renames the aside file into place:
// what a kill at the final rename leaves beside the file. Returns the aside file's path (the one
// new entry of the folder); fails the test when the child left none.
std::string leaveAsideOfAKilledSave(const std::string& path, const std::string& bytes);

// The pixel a window shows at (x, y), read from its surface, as 0x00RRGGBB.
uint32_t surfacePixel(const platform::WindowSurface& window, int x, int y);

// The log notes written while it lives.
struct LogCapture {
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Whether a note holds the text.
    bool mentions(const std::string& text) const;
    std::vector<std::string> lines;
};

// An open that waits on a pipe would hang the test: while it lives, an alarm ends the process
// after 20 seconds instead.
struct HangGuard {
    HangGuard();
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

// The C library's locale (every category) set to one whose letters fold as no ASCII rule does:
// Turkish, where tolower('I') is not 'i' and toupper('i') is not 'I'. The locale before comes
// back when it ends. The test fails when scripts/install-deps.sh has not made the locale.
struct TurkishLocale {
    TurkishLocale();
    ~TurkishLocale();
    TurkishLocale(const TurkishLocale&) = delete;
    TurkishLocale& operator=(const TurkishLocale&) = delete;
    bool inForce = false;

private:
    std::string m_before;  // the locale in force before, put back at the end
};

// For a test that waits for something to close a modal screen (a signal, a key): should it
// leave the screen open, the screen is ended after the deadline, and endedByTest() tells so.
class ModalDeadline {
public:
    explicit ModalDeadline(int milliseconds);
    ~ModalDeadline();
    ModalDeadline(const ModalDeadline&) = delete;
    ModalDeadline& operator=(const ModalDeadline&) = delete;
    bool endedByTest() const { return m_ended; }

private:
    std::unique_ptr<QTimer> m_timer;
    bool m_ended = false;
};

}  // namespace testsupport
