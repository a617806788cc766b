// The threads build leaves out what the libraries that are not built with ThreadSanitizer do
// among themselves (the test main's suppressions). This test proves that it still reports a
// race in our own code wherever that code runs: on a thread of ours, on a thread Qt started,
// in a slot that Qt's event loop calls, or through a C-library call our code makes. Each race
// runs in a child process of this program, since a report ends the process.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <thread>

#include "ChildRun.h"
#include "Sanitizers.h"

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

// In the child only: its one test runs the race it was started for.
[[maybe_unused]] const bool g_childTestRegistered = [] {
    bool registered = false;
    for (const Race& race : kRaces)
        registered |= testsupport::registerChildCase(kChildVariable, "DeliberateRace", race.name, race.run);
    return registered;
}();

}  // namespace

TEST(ThreadSanitizer, ReportsARaceInOurCodeWhereverItRuns)
{
    if (!kThreadSanitizer)
        GTEST_SKIP() << "built without ThreadSanitizer";
    for (const Race& race : kRaces) {
        SCOPED_TRACE(race.name);
        const testsupport::ChildRun child = testsupport::runChildCase(kChildVariable, "DeliberateRace", race.name);
        EXPECT_TRUE(child.failed()) << "the race did not fail the child:\n" << child.output;
        EXPECT_NE(child.output.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << child.output;
        EXPECT_NE(child.output.find(race.racingFunction), std::string::npos) << child.output;
    }
}
