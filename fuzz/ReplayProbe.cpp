// A fuzz target that only counts what it is given, for the replay's own test (ReplayCheck.sh).

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t size)
{
    std::printf("input of %zu bytes\n", size);
    return 0;
}
