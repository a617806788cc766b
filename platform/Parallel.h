#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Runs work(begin, end) over [0, count) in contiguous chunks on the machine's cores and returns
// when all are done. Chunks hold at least minPerChunk items, so small jobs stay on the calling
// thread. The chunks must be independent: each writes only what its own range owns.
// The environment variable QUORVANE_THREADS caps the number of cores used.
void parallelFor(int64_t count, int64_t minPerChunk, const std::function<void(int64_t begin, int64_t end)>& work);

// The number of chunks parallelFor would use for such a job (1 for small ones).
int parallelChunks(int64_t count, int64_t minPerChunk);

}  // namespace platform
