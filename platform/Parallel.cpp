#include "platform/Parallel.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace platform {

namespace {

thread_local bool t_serial = false;

int coresFromEnvironment()
{
    int cores = std::max(1, int(std::thread::hardware_concurrency()));
    if (const char* limit = std::getenv("QUORVANE_THREADS")) {
        const int asked = std::atoi(limit);
        if (asked > 0)
            cores = std::min(cores, asked);
    }
    return cores;
}

}  // namespace

// The machine's cores, or fewer when QUORVANE_THREADS asks (for measuring one core's speed).
int usableCores()
{
    static const int cores = coresFromEnvironment();
    return cores;
}

SerialScope::SerialScope() : m_wasSerial(t_serial) { t_serial = true; }

SerialScope::~SerialScope() { t_serial = m_wasSerial; }

int parallelChunks(int64_t count, int64_t minPerChunk)
{
    if (count <= 0 || t_serial)
        return 1;
    const int64_t bySize = count / std::max<int64_t>(minPerChunk, 1);
    return int(std::clamp<int64_t>(bySize, 1, usableCores()));
}

void parallelFor(int64_t count, int64_t minPerChunk, const std::function<void(int64_t, int64_t)>& work)
{
    if (count <= 0)
        return;
    const int chunks = parallelChunks(count, minPerChunk);
    if (chunks == 1) {
        work(0, count);
        return;
    }
    auto bound = [&](int i) { return count * i / chunks; };
    std::vector<std::jthread> helpers;
    helpers.reserve(size_t(chunks - 1));
    for (int i = 1; i < chunks; ++i)
        helpers.emplace_back([&work, b = bound(i), e = bound(i + 1)] { work(b, e); });
    work(0, bound(1));
}

}  // namespace platform
