#include "platform/Parallel.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

thread_local bool t_serial = false;
std::atomic<bool> g_refuseThreads{false};

// QUORVANE_THREADS, read once: 0 when it is not set (or not a count).
int threadsFromEnvironment()
{
    const char* limit = std::getenv("QUORVANE_THREADS");
    return limit ? std::max(0, std::atoi(limit)) : 0;
}

}  // namespace

// Read at every call: a process can be moved to other cores while it runs (taskset -p), and the
// threads it starts from then on should fit where it is.
int processorCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    // Only a machine with more processors than a set can name refuses: it may use them all.
    return int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

int usableCores()
{
    static const int asked = threadsFromEnvironment();
    const int cores = processorCores();
    return asked > 0 ? std::min(cores, asked) : cores;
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
