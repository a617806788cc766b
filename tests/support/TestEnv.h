#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class WindowSurface;
}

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

}  // namespace testsupport
