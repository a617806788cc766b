#include "platform/Memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kSmallAlignment = 64;

}  // namespace

void* allocateBlock(size_t bytes, bool zeroed)
{
    if (bytes == 0)
        bytes = 1;
    const size_t alignment = bytes >= kHugePage ? kHugePage : kSmallAlignment;
    if (bytes > SIZE_MAX - alignment)
        return nullptr;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (!p)
        return nullptr;
    // Advice only: without transparent huge pages the block simply uses small ones.
    if (alignment == kHugePage)
        ::madvise(p, rounded, MADV_HUGEPAGE);
    if (zeroed)
        std::memset(p, 0, rounded);
    return p;
}

void freeBlock(void* block) { std::free(block); }

}  // namespace platform
