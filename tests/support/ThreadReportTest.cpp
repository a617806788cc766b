// The threads build leaves out what the libraries that are not built with ThreadSanitizer do
// among themselves (the test main's suppressions). This test proves that it still reports a
// race in our own code wherever that code runs: on a thread of ours, on a thread Qt started,
// in a slot that Qt's event loop calls, or through a C-library call our code makes. Each race
// runs in a child process of this program, since a report ends the process.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sanitizers.h"
#include "TestEnv.h"

extern char** environ;

// The racing memory, visible outside this file so that the compiler keeps every write.
namespace racetarget {
int g_shared = 0;
char g_block[4096];
size_t g_blockBytes = sizeof g_block;  // not a constant, so the copies stay calls of the C library
}  // namespace racetarget

namespace {

using racetarget::g_block;
using racetarget::g_blockBytes;
using racetarget::g_shared;

using testsupport::kThreadSanitizer;

// Names the race a child process runs; the child's one test exists only where it is set.
constexpr const char* kChildVariable = "QUORVANE_RACE_CHILD";

// Says that the first write is done. Relaxed on purpose: it orders nothing, so the second
// write races the first.
std::atomic<bool> g_firstDone{false};

void waitForTheFirstWrite()
{
    while (!g_firstDone.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

[[gnu::noinline]] void writeSharedFirst()
{
    g_shared = 1;
    g_firstDone.store(true, std::memory_order_relaxed);
}

[[gnu::noinline]] void writeSharedSecond()
{
    waitForTheFirstWrite();
    g_shared = 2;
}

[[gnu::noinline]] void copyIntoBlockFirst()
{
    static const char text[sizeof g_block] = "first";
    std::memcpy(g_block, text, g_blockBytes);
    g_firstDone.store(true, std::memory_order_relaxed);
}

[[gnu::noinline]] void copyIntoBlockSecond()
{
    waitForTheFirstWrite();
    static const char text[sizeof g_block] = "second";
    std::memcpy(g_block, text, g_blockBytes);
}

void raceBetweenTwoThreadsOfOurs()
{
    std::thread first(writeSharedFirst);
    writeSharedSecond();
    first.join();
}

void raceOnAThreadQtStarted()
{
    std::unique_ptr<QThread> first(QThread::create(writeSharedFirst));
    first->start();
    writeSharedSecond();
    first->wait();
}

void raceInASlotRunByTheEventLoop()
{
    std::thread first(writeSharedFirst);
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] {
        writeSharedSecond();
        loop.quit();
    });
    loop.exec();
    first.join();
}

void raceThroughACLibraryCallOfOurs()
{
    std::thread first(copyIntoBlockFirst);
    copyIntoBlockSecond();
    first.join();
}

struct Race {
    const char* name;
    void (*run)();
    const char* racingFunction;  // one of the report's frames
};

constexpr Race kRaces[] = {
    {"BetweenTwoThreadsOfOurs", raceBetweenTwoThreadsOfOurs, "writeSharedSecond"},
    {"OnAThreadQtStarted", raceOnAThreadQtStarted, "writeSharedFirst"},
    {"InASlotRunByTheEventLoop", raceInASlotRunByTheEventLoop, "writeSharedSecond"},
    {"ThroughACLibraryCallOfOurs", raceThroughACLibraryCallOfOurs, "copyIntoBlockSecond"},
};

class RaceInChild : public testing::Test {
public:
    explicit RaceInChild(void (*run)()) : m_run(run) {}
    void TestBody() override { m_run(); }

private:
    void (*m_run)();
};

// In the child only: its one test runs the race it was started for.
[[maybe_unused]] const bool g_childTestRegistered = [] {
    const char* wanted = std::getenv(kChildVariable);
    if (!wanted)
        return false;
    for (const Race& race : kRaces) {
        if (std::strcmp(race.name, wanted) == 0) {
            testing::RegisterTest("DeliberateRace", race.name, nullptr, nullptr, __FILE__, __LINE__,
                                  [run = race.run]() -> testing::Test* { return new RaceInChild(run); });
            return true;
        }
    }
    return false;
}();

struct ChildResult {
    int status = -1;
    std::string output;
};

// Runs this program on one race, its output going into a file. Started with posix_spawn: the
// runtime's own handling of a clone made inside Qt (QProcess) fails its checks in a process
// where Qt's calls are left out.
ChildResult runRaceInChild(const Race& race)
{
    const std::string log = testsupport::makeTempFolder("race-child") + "/output.txt";
    std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::string filter = std::string("--gtest_filter=DeliberateRace.") + race.name;
    char* argv[] = {program.data(), filter.data(), nullptr};
    std::string wanted = std::string(kChildVariable) + "=" + race.name;
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.push_back(*variable);
    environment.push_back(wanted.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ChildResult result;
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.output = std::string("posix_spawn: ") + std::strerror(error);
        return result;
    }
    while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    result.output = testsupport::readFileText(log);
    return result;
}

}  // namespace

TEST(ThreadSanitizer, ReportsARaceInOurCodeWhereverItRuns)
{
    if (!kThreadSanitizer)
        GTEST_SKIP() << "built without ThreadSanitizer";
    for (const Race& race : kRaces) {
        SCOPED_TRACE(race.name);
        const ChildResult child = runRaceInChild(race);
        const bool failed = !WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0;
        EXPECT_TRUE(failed) << "the race did not fail the child:\n" << child.output;
        EXPECT_NE(child.output.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << child.output;
        EXPECT_NE(child.output.find(race.racingFunction), std::string::npos) << child.output;
    }
}
