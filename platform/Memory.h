#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Memory for pictures and tables: aligned to 64 bytes, and blocks of 2 MB and more to 2 MB and
// backed by huge pages where the kernel has them, so a 12-megapixel picture costs a few dozen
// page faults instead of thousands. Those large blocks are mappings of their own, given back to
// the system when they are freed; smaller ones reuse the heap without leaving slack behind, so
// threads that decode one picture after another keep a heap of the same size. Null when the
// memory cannot be had. Under AddressSanitizer no byte outside the size asked for can be touched
// unreported.
void* allocateBlock(size_t bytes, bool zeroed);
// Frees what allocateBlock returned (null is fine).
void freeBlock(void* block);

// The bytes of the blocks held now, and the most held at once since the last reset: what the
// pictures and tables of the whole process take, however many threads made them.
int64_t blockBytesInUse();
int64_t blockBytesPeak();
void resetBlockBytesPeak();

}  // namespace platform
