#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/LogHook.h"
#include "platform/Parallel.h"

using namespace platform;

namespace {

constexpr int64_t kItems = 64;

// A job big enough to be split in as many chunks as the machine has cores (at least two).
bool splits() { return parallelChunks(kItems, 1) > 1; }

}  // namespace

TEST(ParallelFor, AFailingChunkReachesTheCallerAfterEveryOtherChunkRan)
{
    if (!splits())
        GTEST_SKIP() << "one core: every chunk runs on the calling thread";
    // Every chunk but the first runs on a helper thread; the last one throws.
    std::vector<std::atomic<int>> done(kItems);
    try {
        parallelFor(kItems, 1, [&](int64_t begin, int64_t end) {
            for (int64_t i = begin; i < end; ++i)
                done[size_t(i)] = 1;
            if (end == kItems)
                throw std::runtime_error("disk full");
        });
        ADD_FAILURE() << "the failure was not handed back";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
    for (int64_t i = 0; i < kItems; ++i)
        EXPECT_EQ(done[size_t(i)], 1) << i;
}

TEST(ParallelFor, WithoutThreadsEveryChunkRunsOnTheCallingThread)
{
    if (!splits())
        GTEST_SKIP() << "one core: every chunk runs on the calling thread";
    refuseHelperThreads(true);
    std::vector<int> covered(kItems, 0);
    std::vector<std::thread::id> threads;
    parallelFor(kItems, 1, [&](int64_t begin, int64_t end) {
        threads.push_back(std::this_thread::get_id());  // only ever this thread: no race
        for (int64_t i = begin; i < end; ++i)
            ++covered[size_t(i)];
    });
    refuseHelperThreads(false);
    EXPECT_EQ(covered, std::vector<int>(kItems, 1)) << "each item once";
    EXPECT_EQ(int(threads.size()), parallelChunks(kItems, 1));
    for (std::thread::id id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// Held to some of the machine's cores (taskset, a container's cpuset), long work splits into as
// many pieces as it has cores, not as many as the machine has; and it follows a new hold.
TEST(Cores, TheCountIsOfTheCoresThisThreadMayRunOn)
{
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cores = CPU_COUNT(&allowed);
    EXPECT_EQ(processorCores(), cores);
    for (int held = 1; held <= std::min(cores, 3); ++held) {
        SCOPED_TRACE("held to " + std::to_string(held));
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < held; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        ASSERT_EQ(::sched_setaffinity(0, sizeof chosen, &chosen), 0);
        EXPECT_EQ(processorCores(), held);
        EXPECT_LE(usableCores(), held);
        EXPECT_LE(parallelChunks(kItems, 1), held);
    }
    ::sched_setaffinity(0, sizeof allowed, &allowed);
}

TEST(LogHook, ClearingWaitsForACallInFlight)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> inside{false};
    setLogHook([&](const std::string&) {
        inside = true;
        entered.set_value();
        released.wait();
        inside = false;
    });
    std::thread logger([] { logLine("from another thread"); });
    entered.get_future().wait();

    std::atomic<bool> cleared{false};
    std::thread clearer([&] {
        setLogHook({});
        cleared = true;
        EXPECT_FALSE(inside) << "cleared while a call was still inside the hook";
    });
    // The clearing must still be waiting; no time is long enough to prove it, this one shows
    // a clearing that does not wait at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(cleared);
    release.set_value();
    logger.join();
    clearer.join();
    EXPECT_TRUE(cleared);
    logLine("nobody listens");  // no hook: goes nowhere
}

TEST(LogHook, AHookMayReplaceItselfWithoutWaitingForItsOwnCall)
{
    int calls = 0;
    setLogHook([&](const std::string&) {
        ++calls;
        setLogHook({});
    });
    logLine("one");
    logLine("two");
    EXPECT_EQ(calls, 1);
}
