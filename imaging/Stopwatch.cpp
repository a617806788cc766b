#include "imaging/Stopwatch.h"

#include <cmath>
#include <limits>

#include "platform/Services.h"

namespace {

constexpr int64_t kCounterMax = std::numeric_limits<int64_t>::max();

}  // namespace

int64_t Stopwatch::Counter()
{
    const double counts = platform::Services::clock().counterSeconds() * double(kFrequency);
    // A counter outside what 63 bits hold (or not a number) reads as its nearest end.
    if (!(counts > 0))
        return 0;
    if (counts >= 9.2e18)
        return kCounterMax;
    return std::llround(counts);
}

void Stopwatch::Reset()
{
    elapsed = 0;
    last = Counter();
}

void Stopwatch::Update()
{
    const int64_t now = Counter();
    // Unsigned sums: the wrap case and a long run may pass 2^63, where the total saturates.
    const uint64_t step = now >= last ? uint64_t(now) - uint64_t(last) : uint64_t(kCounterMax - last) + uint64_t(now);
    const uint64_t room = uint64_t(kCounterMax - elapsed);
    elapsed = step > room ? kCounterMax : elapsed + int64_t(step);
    last = now;
}

float Stopwatch::Seconds()
{
    Update();
    return float(elapsed) / float(frequency);
}
