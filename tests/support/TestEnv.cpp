#include "TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace testsupport
