// The main of every test program: each test process gets its own temporary HOME and XDG
// folders, TZ=UTC, LC_ALL=C and the offscreen platform, and a fresh set of service fakes
// before every test.

#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "Fakes.h"
#include "TestEnv.h"

namespace {

std::string g_root;

void setUpEnvironment()
{
    char pattern[] = "/tmp/quorvane-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    g_root = made;
    for (const char* sub : {"home", "config", "cache", "data", "runtime"})
        std::filesystem::create_directories(g_root + "/" + sub);
    std::filesystem::permissions(g_root + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", (g_root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (g_root + "/runtime").c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("QUORVANE_SYSTEM_DIR", QUORVANE_TEST_DATA_DIR, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::tzset();
}

class FreshFakes : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { testsupport::installFakes(); }
};

}  // namespace

namespace testsupport {

const std::string& testRoot() { return g_root; }

}  // namespace testsupport

int main(int argc, char** argv)
{
    setUpEnvironment();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    testing::UnitTest::GetInstance()->listeners().Append(new FreshFakes);
    testsupport::installFakes();
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
    return result;
}
