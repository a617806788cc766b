#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Memory for pictures and tables: aligned to 64 bytes, and blocks of 2 MB and more to 2 MB and
// backed by huge pages where the kernel has them, so a 12-megapixel picture costs a few dozen
// page faults instead of thousands. Those large blocks are mappings of their own. A freed one is
// kept for the next block of about its size (a player's or a screen's pictures come one after
// another at one size), so the kernel need not map and zero its pages again; what is kept is
// bounded (kKeptBlocks, kKeptBlockBytes), the oldest going back to the system first. Smaller
// blocks reuse the heap without leaving slack behind, so threads that decode one picture after
// another keep a heap of the same size. Null when the memory cannot be had. Under
// AddressSanitizer no byte outside the size asked for can be touched unreported, nor any byte
// of a freed block.
void* allocateBlock(size_t bytes, bool zeroed);
// Frees what allocateBlock returned (null is fine).
void freeBlock(void* block);

// The most freed large blocks kept at once, and the most bytes they may hold together.
inline constexpr int kKeptBlocks = 8;
inline constexpr int64_t kKeptBlockBytes = int64_t(128) << 20;

// The bytes of the blocks held now, and the most held at once since the last reset: what the
// pictures and tables of the whole process take, however many threads made them.
int64_t blockBytesInUse();
int64_t blockBytesPeak();
void resetBlockBytesPeak();

// Asks for huge pages under the whole 2 MB pages of a range not touched yet (memory that is not
// a block of ours, such as a video frame's): advice, which a kernel without them ignores.
void adviseHugePages(void* start, size_t bytes);

}  // namespace platform
