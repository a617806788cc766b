#include "platform/Memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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

size_t pageSize() { return size_t(::sysconf(_SC_PAGESIZE)); }

BlockHead* headOf(void* block) { return static_cast<BlockHead*>(block) - 1; }

// Under AddressSanitizer a block shows it exactly the bytes asked for: the slack before and after
// it is poisoned (the head is opened only while freeBlock reads it), and a large block ends in
// pages that cannot be touched at all, so an overrun of a picture stops at its first byte as one
// past a plain malloc would, and so does a write into a large block freed and kept. Without the
// sanitizer this costs nothing.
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

// A large block is a mapping of its own: a page for its head, the block from a huge page
// boundary on, and under AddressSanitizer a last page that cannot be touched. Its room is the
// mapping up to that page, the bytes asked for rounded up to whole pages when it was made.
size_t guardBytes() { return kAddressSanitizer ? pageSize() : 0; }

uintptr_t roomEnd(const BlockHead& head)
{
    return reinterpret_cast<uintptr_t>(head.base) + head.length - guardBytes();
}

size_t roomOf(const BlockHead& head, const void* block) { return roomEnd(head) - reinterpret_cast<uintptr_t>(block); }

// Gives a mapping back; the sanitizer's picture of its pages goes with it, for whatever is
// mapped there next.
void unmap(const BlockHead& head)
{
    ASAN_UNPOISON_MEMORY_REGION(head.base, head.length);
    ::munmap(head.base, head.length);
}

// Under AddressSanitizer a block shows exactly its bytes: past them it is poisoned, and the
// whole pages past them cannot be touched, as if the mapping ended there. Without the sanitizer
// this does nothing.
void fitRoomTo(void* block, const BlockHead& head)
{
    if (!kAddressSanitizer)
        return;
    const uintptr_t end = alignUp(reinterpret_cast<uintptr_t>(block) + head.bytes, pageSize());
    if (roomEnd(head) > end)
        ::mprotect(reinterpret_cast<void*>(end), roomEnd(head) - end, PROT_NONE);
    poisonAround(reinterpret_cast<uintptr_t>(head.base), block, head.bytes, roomEnd(head));
}

// Large blocks are mappings of their own, aligned to a huge page, and come zero-filled by the
// kernel.
void* mapLarge(size_t bytes)
{
    const size_t page = pageSize();
    if (bytes > SIZE_MAX - 2 * kHugePage)
        return nullptr;
    const size_t guard = guardBytes();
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

// A freed large block, as it was freed (its own head may be out of reach while it is kept).
struct KeptBlock {
    void* block = nullptr;
    BlockHead head{};
    size_t room = 0;
};

// The large blocks freed and kept for the next ones, oldest first. A kept block serves a block
// that needs at least three quarters of its room, the closest fit first; one that would pass
// the bounds sends the oldest back to the system. Under AddressSanitizer a kept block cannot be
// touched at all, so a write through a pointer kept past the free is reported.
class KeptBlocks {
public:
    // A block for so many bytes; none (a null block) when no kept block fits.
    KeptBlock take(size_t bytes)
    {
        const size_t needed = alignUp(bytes, pageSize());
        std::lock_guard lock(m_mutex);
        auto best = m_kept.end();
        for (auto k = m_kept.begin(); k != m_kept.end(); ++k) {
            if (k->room >= needed && k->room / 4 * 3 <= needed && (best == m_kept.end() || k->room < best->room))
                best = k;
        }
        if (best == m_kept.end())
            return {};
        const KeptBlock found = *best;
        m_kept.erase(best);
        m_bytes -= found.room;
        return found;
    }

    // False when the block is larger than all that may be kept.
    bool keep(void* block, const BlockHead& head)
    {
        const KeptBlock kept{block, head, roomOf(head, block)};
        if (kept.room > size_t(kKeptBlockBytes))
            return false;
        if (kAddressSanitizer) {
            ASAN_POISON_MEMORY_REGION(block, kept.room);
            ::mprotect(head.base, head.length, PROT_NONE);
        }
        std::vector<BlockHead> evicted;
        {
            std::lock_guard lock(m_mutex);
            m_kept.push_back(kept);
            m_bytes += kept.room;
            while (int(m_kept.size()) > kKeptBlocks || m_bytes > size_t(kKeptBlockBytes)) {
                evicted.push_back(m_kept.front().head);
                m_bytes -= m_kept.front().room;
                m_kept.erase(m_kept.begin());
            }
        }
        for (const BlockHead& old : evicted)
            unmap(old);
        return true;
    }

private:
    std::mutex m_mutex;
    std::vector<KeptBlock> m_kept;
    size_t m_bytes = 0;
};

// Never destroyed: blocks may be freed while the program ends.
KeptBlocks& keptBlocks()
{
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

void* allocateLarge(size_t bytes, bool zeroed)
{
    KeptBlock kept = keptBlocks().take(bytes);
    if (!kept.block)
        return mapLarge(bytes);
    if (kAddressSanitizer)
        ::mprotect(kept.head.base, kept.head.length - guardBytes(), PROT_READ | PROT_WRITE);
    kept.head.bytes = bytes;
    ASAN_UNPOISON_MEMORY_REGION(headOf(kept.block), sizeof(BlockHead));
    *headOf(kept.block) = kept.head;
    ASAN_UNPOISON_MEMORY_REGION(kept.block, bytes);
    fitRoomTo(kept.block, kept.head);
    if (zeroed)
        std::memset(kept.block, 0, bytes);
    return kept.block;
}

}  // namespace

void* allocateBlock(size_t bytes, bool zeroed)
{
    if (bytes == 0)
        bytes = 1;
    void* p = bytes >= kHugePage ? allocateLarge(bytes, zeroed) : allocateSmall(bytes, zeroed);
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
    if (head.length == 0) {
        std::free(head.base);
        return;
    }
    if (!keptBlocks().keep(block, head))
        unmap(head);
}

void adviseHugePages(void* start, size_t bytes)
{
    const uintptr_t from = alignUp(reinterpret_cast<uintptr_t>(start), kHugePage);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) / kHugePage * kHugePage;
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

int64_t blockBytesInUse() { return g_inUse.load(std::memory_order_relaxed); }

int64_t blockBytesPeak() { return g_peak.load(std::memory_order_relaxed); }

void resetBlockBytesPeak() { g_peak.store(blockBytesInUse(), std::memory_order_relaxed); }

}  // namespace platform
