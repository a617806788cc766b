#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Memory.h"

namespace {

bool allZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

}  // namespace

TEST(Memory, BlocksAreAlignedZeroFilledAndWholeAtEverySize)
{
    struct Case {
        const char* name;
        size_t bytes;
        uintptr_t alignment;
    };
    constexpr Case kCases[] = {
        {"one byte", 1, 64},
        {"a thumbnail", 120 * 120 * 4, 64},
        {"just under a huge page", (size_t(2) << 20) - 1, 64},
        {"a huge page", size_t(2) << 20, size_t(2) << 20},
        {"a 12-megapixel picture", size_t(4000) * 3000 * 4, size_t(2) << 20},
    };
    for (const Case& c : kCases) {
        for (int round = 0; round < 2; ++round) {
            auto* p = static_cast<uint8_t*>(platform::allocateBlock(c.bytes, true));
            ASSERT_NE(p, nullptr) << c.name;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.name;
            EXPECT_TRUE(allZero(p, c.bytes)) << c.name << ": a block asked for zeroed is zero in every byte";
            // Dirtied before it goes, so the second round shows that a reused block is cleared.
            std::memset(p, 0xA5, c.bytes);
            platform::freeBlock(p);
        }
    }
    platform::freeBlock(nullptr);
}

namespace {

constexpr size_t kFourK = size_t(3840) * 2160 * 4;  // a 4K display image

// Minor page faults this process has taken so far: a page touched for the first time is one.
long pageFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// True when the page holding the address is mapped.
bool mapped(const void* address)
{
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) / page * page);
    return ::mincore(start, page, &resident) == 0;
}

}  // namespace

// A freed large block serves the next picture of about its size: the kernel neither maps nor
// zeroes its pages again, so writing the whole picture takes no page faults. One asked for
// zeroed is zero all the same, and one of another size does not take it.
TEST(Memory, AFreedLargeBlockServesTheNextPictureOfItsSize)
{
    // Several rounds: a block freed by the first round's picture is there for the second.
    for (const bool zeroed : {false, true}) {
        SCOPED_TRACE(zeroed ? "zeroed" : "as it was");
        auto* first = static_cast<uint8_t*>(platform::allocateBlock(kFourK, false));
        ASSERT_NE(first, nullptr);
        std::memset(first, 0xA5, kFourK);
        platform::freeBlock(first);

        const long before = pageFaults();
        auto* second = static_cast<uint8_t*>(platform::allocateBlock(kFourK, zeroed));
        ASSERT_NE(second, nullptr);
        std::memset(second, 0x5A, kFourK / 2);
        EXPECT_LE(pageFaults() - before, 2) << "the pages were mapped afresh";
        EXPECT_EQ(second, first);
        if (zeroed)
            EXPECT_TRUE(allZero(second + kFourK / 2, kFourK / 2));
        platform::freeBlock(second);
    }
    // Far larger than the block kept: a mapping of its own, whole and zero.
    auto* larger = static_cast<uint8_t*>(platform::allocateBlock(kFourK * 3, true));
    ASSERT_NE(larger, nullptr);
    EXPECT_TRUE(allZero(larger, kFourK * 3));
    platform::freeBlock(larger);
}

// What is kept is bounded: of many large pictures freed at once, most go back to the system.
TEST(Memory, FreedLargeBlocksKeptAreBounded)
{
    const int64_t inUse = platform::blockBytesInUse();
    constexpr int kPictures = 24;
    std::vector<uint8_t*> pictures;
    for (int i = 0; i < kPictures; ++i) {
        auto* p = static_cast<uint8_t*>(platform::allocateBlock(kFourK, false));
        ASSERT_NE(p, nullptr);
        std::memset(p, 1, kFourK);
        pictures.push_back(p);
    }
    for (uint8_t* p : pictures)
        platform::freeBlock(p);
    int stillMapped = 0;
    for (uint8_t* p : pictures)
        stillMapped += mapped(p + kFourK / 2);
    EXPECT_GT(stillMapped, 0) << "none kept";
    EXPECT_LE(int64_t(stillMapped) * int64_t(kFourK), platform::kKeptBlockBytes);
    EXPECT_EQ(platform::blockBytesInUse(), inUse) << "kept blocks are not in use";
}
