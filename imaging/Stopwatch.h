#pragma once

#include <cstdint>

// Elapsed time on the high-resolution counter. The counter is the clock service's, so tests
// drive every animation with a fake clock; it counts kFrequency steps a second.
struct Stopwatch {
    static constexpr int64_t kFrequency = 10'000'000;

    // The counter now, in counts.
    static int64_t Counter();

    // Elapsed 0, last = the counter now.
    void Reset();
    // Adds the counts since the last update to elapsed. A counter that reads lower than last has
    // wrapped at 2^63 - 1.
    void Update();
    // Update, then the elapsed time in seconds.
    float Seconds();

    int64_t frequency = kFrequency;
    int64_t elapsed = 0;
    int64_t last = 0;
};
