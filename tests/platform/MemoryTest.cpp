#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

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

// A large picture's memory goes back to the system the moment it is freed, also when a picture
// of that size was had and freed before: a heap keeps what it once grew to.
TEST(Memory, LargeBlocksGoBackToTheSystemWhenFreed)
{
    constexpr size_t kBytes = size_t(3000) * 2000 * 4;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    for (int round = 0; round < 3; ++round) {
        auto* p = static_cast<uint8_t*>(platform::allocateBlock(kBytes, false));
        ASSERT_NE(p, nullptr);
        std::memset(p, 1, kBytes);
        platform::freeBlock(p);
        unsigned char resident = 0;
        void* middle = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + kBytes / 2) / page * page);
        errno = 0;
        EXPECT_EQ(::mincore(middle, page, &resident), -1) << "round " << round << ": still mapped";
        EXPECT_EQ(errno, ENOMEM) << "round " << round;
    }
}
