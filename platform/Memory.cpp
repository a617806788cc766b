#include "platform/Memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kSmallAlignment = 64;

// Every block carries a small record just before it: how it was had, so that freeBlock gives
// it back the same way.
struct BlockHead {
    void* base;     // what malloc or mmap returned
    size_t length;  // the mapping's length; 0 for a block from malloc
    size_t bytes;   // what was asked for
};
static_assert(sizeof(BlockHead) <= kSmallAlignment);

BlockHead* headOf(void* block) { return static_cast<BlockHead*>(block) - 1; }

// Under AddressSanitizer a block shows it exactly the bytes asked for: the slack before and after
// it is poisoned (the head is opened only while freeBlock reads it), and a large block's mapping
// ends in a page that cannot be touched at all, so an overrun of a picture stops at its first
// byte as one past a plain malloc would. Without the sanitizer this costs nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void poisonAround(uintptr_t from, void* block, size_t bytes, uintptr_t to)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(from), start - from);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(start + bytes), to - start - bytes);
}

uintptr_t alignUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

std::atomic<int64_t> g_inUse{0};
std::atomic<int64_t> g_peak{0};

void count(int64_t bytes)
{
    const int64_t now = g_inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Small blocks come from malloc at their exact size plus one alignment step, aligned by hand:
// aligned_alloc leaves its alignment slack as a free chunk just too small for the next block of
// the same size, so a thread decoding picture after picture grew its heap by one block each time.
void* allocateSmall(size_t bytes, bool zeroed)
{
    if (bytes > SIZE_MAX - 3 * kSmallAlignment)
        return nullptr;
    const size_t rounded = alignUp(bytes, kSmallAlignment);
    void* base = std::malloc(rounded + 2 * kSmallAlignment);
    if (!base)
        return nullptr;
    auto* block = reinterpret_cast<void*>(alignUp(reinterpret_cast<uintptr_t>(base) + sizeof(BlockHead), kSmallAlignment));
    *headOf(block) = BlockHead{base, 0, bytes};
    if (zeroed)
        std::memset(block, 0, bytes);
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    poisonAround(start, block, bytes, start + rounded + 2 * kSmallAlignment);
    return block;
}

// Large blocks are mappings of their own, aligned to a huge page: they go back to the system the
// moment they are freed, and come zero-filled by the kernel.
void* allocateLarge(size_t bytes)
{
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    if (bytes > SIZE_MAX - 2 * kHugePage)
        return nullptr;
    const size_t guard = kAddressSanitizer ? page : 0;
    const size_t length = alignUp(bytes, page) + kHugePage + page + guard;
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    // The block starts on a huge page boundary with at least one page before it for its head.
    const uintptr_t block = alignUp(start + page, kHugePage);
    const uintptr_t keepFrom = block - page;
    const uintptr_t keepTo = alignUp(block + bytes, page) + guard;
    if (keepFrom > start)
        ::munmap(mapped, keepFrom - start);
    if (start + length > keepTo)
        ::munmap(reinterpret_cast<void*>(keepTo), start + length - keepTo);
    // Advice only: without transparent huge pages the block simply uses small ones.
    ::madvise(reinterpret_cast<void*>(block), keepTo - guard - block, MADV_HUGEPAGE);
    if (guard > 0 && ::mprotect(reinterpret_cast<void*>(keepTo - guard), guard, PROT_NONE) != 0) {
        ::munmap(reinterpret_cast<void*>(keepFrom), keepTo - keepFrom);
        return nullptr;
    }
    void* p = reinterpret_cast<void*>(block);
    *headOf(p) = BlockHead{reinterpret_cast<void*>(keepFrom), keepTo - keepFrom, bytes};
    poisonAround(keepFrom, p, bytes, keepTo - guard);
    return p;
}

}  // namespace

void* allocateBlock(size_t bytes, bool zeroed)
{
    if (bytes == 0)
        bytes = 1;
    void* p = bytes >= kHugePage ? allocateLarge(bytes) : allocateSmall(bytes, zeroed);
    if (p)
        count(int64_t(bytes));
    return p;
}

void freeBlock(void* block)
{
    if (!block)
        return;
    ASAN_UNPOISON_MEMORY_REGION(headOf(block), sizeof(BlockHead));
    const BlockHead head = *headOf(block);
    count(-int64_t(head.bytes));
    if (head.length > 0) {
        // The sanitizer's picture of the pages goes with them, for whatever is mapped there next.
        ASAN_UNPOISON_MEMORY_REGION(head.base, head.length);
        ::munmap(head.base, head.length);
    } else {
        std::free(head.base);
    }
}

int64_t blockBytesInUse() { return g_inUse.load(std::memory_order_relaxed); }

int64_t blockBytesPeak() { return g_peak.load(std::memory_order_relaxed); }

void resetBlockBytesPeak() { g_peak.store(blockBytesInUse(), std::memory_order_relaxed); }

}  // namespace platform
