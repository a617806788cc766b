// Held to fewer cores than the machine has (taskset, a container's cpuset), the player starts
// the threads those cores can run, not the machine's.

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <string>

#include "MediaFixtures.h"
#include "TestEnv.h"
#include "platform/media/VideoPlayback.h"
#include "platform/media/VideoReader.h"

namespace {

// Holds the calling thread (and the threads it starts) to the first `count` of its cores for
// its lifetime.
class HeldToCores {
public:
    explicit HeldToCores(int count)
    {
        ::sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        ::sched_setaffinity(0, sizeof chosen, &chosen);
    }
    ~HeldToCores() { ::sched_setaffinity(0, sizeof m_before, &m_before); }
    HeldToCores(const HeldToCores&) = delete;
    HeldToCores& operator=(const HeldToCores&) = delete;

private:
    cpu_set_t m_before;
};

int threadsOfThisProcess()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

}  // namespace

TEST(DecodingThreads, HeldToOneCoreThePlayerDecodesAndConvertsOnOneThread)
{
    cpu_set_t allowed;
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "this machine has one core";
    const std::string path = mediatest::writeCounterVideo(testsupport::makeTempFolder("onecore") + "/clip.mp4");
    const HeldToCores oneCore(1);
    EXPECT_EQ(platform::VideoReader::decodingThreads(), 1);
    const int before = threadsOfThisProcess();
    platform::VideoPlayback::Options options;
    options.sound = false;
    auto playback = platform::VideoPlayback::open(path, options);
    ASSERT_TRUE(playback) << playback.error();
    (*playback)->start();
    // One worker, and no frame threads of FFmpeg's.
    EXPECT_EQ(threadsOfThisProcess() - before, 1);
}
