#pragma once

#include <cstddef>

namespace platform {

// Memory for pictures and tables: aligned to 64 bytes, and blocks of 2 MB and more to 2 MB and
// backed by huge pages where the kernel has them, so a 12-megapixel picture costs a few dozen
// page faults instead of thousands. Null when the memory cannot be had.
void* allocateBlock(size_t bytes, bool zeroed);
// Frees what allocateBlock returned (null is fine).
void freeBlock(void* block);

}  // namespace platform
