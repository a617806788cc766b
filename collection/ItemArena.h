#pragma once

#include <cstddef>
#include <cstdint>

// Where a load of the collection database puts its items: a few large blocks taken from the
// system at once instead of one small allocation an item, packed back to back, so that a
// program that has just started pays the fewest page faults for them: the pages a scope's hint
// expects are made present in one call when its first block is mapped, instead of one fault a
// page. (Huge pages were tried: on a busy machine the kernel takes far longer to find and clear
// them than the small ones.) Items are made and deleted as usual (CAssetBase routes its new and
// delete here); a block goes back to the system when its last item is deleted.
class ItemArena {
public:
    // While one exists on a thread, items made on that thread come from arena blocks; the
    // expected size is a hint for the first block (the blocks grow as needed).
    class Scope {
    public:
        explicit Scope(size_t expectedBytes);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        void* m_previous;
    };

    // Memory for an item: from the thread's arena while a scope is open, else the heap.
    static void* allocate(size_t bytes);
    // Gives back what allocate returned, to whichever of the two it came from.
    static void release(void* p) noexcept;
};
