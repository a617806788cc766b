#include "TestEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/LogHook.h"
#include "platform/WindowSurface.h"

namespace testsupport {

std::string makeTempFolder(const std::string& name)
{
    static std::atomic<int> counter{0};
    const std::string path = testRoot() + "/t" + std::to_string(++counter) + "-" + name;
    std::filesystem::create_directories(path);
    return path;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string readFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint32_t surfacePixel(const platform::WindowSurface& window, int x, int y) { return window.pixel(x, y); }

LogCapture::LogCapture()
{
    platform::setLogHook([this](const std::string& line) { lines.push_back(line); });
}

LogCapture::~LogCapture() { platform::setLogHook({}); }

bool LogCapture::mentions(const std::string& text) const
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

HangGuard::HangGuard() { ::alarm(20); }

HangGuard::~HangGuard() { ::alarm(0); }

}  // namespace testsupport
