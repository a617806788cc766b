#include "platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <cstdlib>
#include <thread>
#include <vector>

namespace platform {

namespace {

thread_local bool t_serial = false;
std::atomic<bool> g_refuseThreads{false};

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

void refuseHelperThreads(bool refuse) { g_refuseThreads = refuse; }

void parallelFor(int64_t count, int64_t minPerChunk, const std::function<void(int64_t, int64_t)>& work)
{
    if (count <= 0)
        return;
    const int chunks = parallelChunks(count, minPerChunk);
    if (chunks == 1) {
        work(0, count);
        return;
    }
    // Made before any thread starts, so nothing below allocates while helpers run.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(chunks));
    std::vector<char> started(static_cast<size_t>(chunks), 0);
    auto run = [&](int i) {
        try {
            work(count * i / chunks, count * (i + 1) / chunks);
        } catch (...) {
            failures[size_t(i)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < chunks; ++i) {
            try {
                if (g_refuseThreads)
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                helpers.emplace_back(run, i);
                started[size_t(i)] = 1;
            } catch (...) {
                // No thread to be had (or no room to keep one): the chunk runs here instead.
            }
        }
        run(0);
        for (int i = 1; i < chunks; ++i) {
            if (!started[size_t(i)])
                run(i);
        }
    }  // the helpers are joined here
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

}  // namespace platform
