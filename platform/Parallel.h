#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Runs work(begin, end) over [0, count) in contiguous chunks on the machine's cores and returns
// when all are done. Chunks hold at least minPerChunk items, so small jobs stay on the calling
// thread. The chunks must be independent: each writes only what its own range owns.
// The environment variable QUORVANE_THREADS caps the number of cores used.
// A chunk for which no thread can be started runs on the calling thread. When a chunk throws,
// the others still run to their end, and then the first failure is thrown to the caller.
void parallelFor(int64_t count, int64_t minPerChunk, const std::function<void(int64_t begin, int64_t end)>& work);

// For tests: while set, no helper thread can be started, as on a system out of threads.
void refuseHelperThreads(bool refuse);

// The number of chunks parallelFor would use for such a job (1 for small ones, and 1 on a thread
// inside a SerialScope).
int parallelChunks(int64_t count, int64_t minPerChunk);

// The cores this process may run on now (its affinity: `taskset -c 0 quorvane` gives it one), not
// the machine's: threads beyond them only wait for each other and hold their memory. Every
// count of cores in the programs comes from here.
int processorCores();

// The number of threads long work may use: processorCores(), capped by QUORVANE_THREADS.
int usableCores();

// While one exists on a thread, parallelFor on that thread runs its work itself: a worker of a
// pool that already keeps every core busy must not start threads of its own.
class SerialScope {
public:
    SerialScope();
    ~SerialScope();
    SerialScope(const SerialScope&) = delete;
    SerialScope& operator=(const SerialScope&) = delete;

private:
    bool m_wasSerial;
};

}  // namespace platform
