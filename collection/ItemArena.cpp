#include "collection/ItemArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

namespace {

constexpr size_t kAlignment = 16;
constexpr size_t kPageRound = size_t(2) << 20;
constexpr size_t kMinBlock = size_t(8) << 20;
// A hint from a file's counts is only believed this far.
constexpr size_t kMaxBlock = size_t(512) << 20;

// One block: its items are carved off the front; it goes when it is closed (no scope adds to
// it any more) and its last item is gone. Only the scope's thread carves (used), without the
// mutex; live counts the items carved and not yet deleted, which may happen on any thread.
struct Block {
    char* base = nullptr;
    size_t size = 0;
    size_t used = 0;
    std::atomic<size_t> live{0};
    // Changed with the mutex held.
    bool open = true;
};

// Every block by its base address, so that release can tell arena memory from heap memory.
// Items may be deleted on any thread.
std::mutex g_mutex;
std::map<uintptr_t, Block*>& blocks()
{
    static std::map<uintptr_t, Block*> map;
    return map;
}

// The state of one open scope.
struct ScopeState {
    Block* current = nullptr;
    size_t nextSize = kMinBlock;
    // The bytes the scope's hint still expects, made present with the next block.
    size_t expected = 0;
};

thread_local ScopeState* t_scope = nullptr;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A block, of which the first `expected` bytes are made present at once: a load that knows
// how many items it will make takes their pages in one call instead of one fault a page,
// which costs many times more on a virtual machine. What the hint does not cover comes as
// it is touched.
Block* newBlock(size_t size, size_t expected)
{
    size = roundUp(std::clamp(size, kMinBlock, kMaxBlock), kPageRound);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_POPULATE_WRITE
    if (expected > 0)
        ::madvise(p, roundUp(std::min(expected, size), size_t(4096)), MADV_POPULATE_WRITE);  // a hint: failure is harmless
#endif
    auto* block = new Block;
    block->base = static_cast<char*>(p);
    block->size = size;
    std::lock_guard lock(g_mutex);
    blocks().emplace(reinterpret_cast<uintptr_t>(p), block);
    return block;
}

// Called with the mutex held. An open block stays, whatever its count says: its scope may
// still carve from it.
void dropIfDone(Block* block)
{
    if (block->open || block->live.load(std::memory_order_acquire) > 0)
        return;
    blocks().erase(reinterpret_cast<uintptr_t>(block->base));
    ::munmap(block->base, block->size);
    delete block;
}

}  // namespace

ItemArena::Scope::Scope(size_t expectedBytes) : m_previous(t_scope)
{
    auto* state = new ScopeState;
    state->nextSize = std::clamp(expectedBytes + expectedBytes / 8, kMinBlock, kMaxBlock);
    state->expected = std::min(expectedBytes, kMaxBlock);
    t_scope = state;
}

ItemArena::Scope::~Scope()
{
    ScopeState* state = t_scope;
    t_scope = static_cast<ScopeState*>(m_previous);
    if (state->current) {
        std::lock_guard lock(g_mutex);
        state->current->open = false;
        dropIfDone(state->current);
    }
    delete state;
}

void* ItemArena::allocate(size_t bytes)
{
    ScopeState* state = t_scope;
    if (!state)
        return ::operator new(bytes);
    bytes = roundUp(std::max<size_t>(bytes, 1), kAlignment);
    Block* block = state->current;
    if (!block || block->size - block->used < bytes) {
        if (block) {
            std::lock_guard lock(g_mutex);
            block->open = false;
            dropIfDone(block);
        }
        block = newBlock(std::max(state->nextSize, bytes), state->expected);
        state->expected = 0;
        state->current = block;
        state->nextSize = std::min(state->nextSize * 2, kMaxBlock);
        if (!block)
            throw std::bad_alloc();
    }
    void* p = block->base + block->used;
    block->used += bytes;
    block->live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void ItemArena::release(void* p) noexcept
{
    if (!p)
        return;
    {
        std::lock_guard lock(g_mutex);
        auto& map = blocks();
        if (!map.empty()) {
            const auto address = reinterpret_cast<uintptr_t>(p);
            auto it = map.upper_bound(address);
            if (it != map.begin()) {
                Block* block = std::prev(it)->second;
                if (address < reinterpret_cast<uintptr_t>(block->base) + block->size) {
                    block->live.fetch_sub(1, std::memory_order_acq_rel);
                    dropIfDone(block);
                    return;
                }
            }
        }
    }
    ::operator delete(p);
}
