/*
 * Asks the processor through the cpuid instruction when the build targets x86 and answers false on
 * other targets. The cached forms work out their answer once, through a function-local static.
 */
#include "imaging/CpuFeatures.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define QUORVANE_HAVE_CPUID 1
#endif

bool IsGenuineIntel()
{
#ifdef QUORVANE_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return false;
    // Leaf 0 gives the vendor name in EBX, EDX and ECX, in that order: twelve characters with no
    // terminator, so the comparison is a 12-byte memcmp.
    char vendor[12];
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    return std::memcmp(vendor, "GenuineIntel", 12) == 0;
#else
    return false;
#endif
}

bool HasCpuFeature(uint32_t bit)
{
#ifdef QUORVANE_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    return (d & bit) != 0;
#else
    (void)bit;
    return false;
#endif
}

bool IsGenuineIntelCached()
{
    static const bool answer = IsGenuineIntel();
    return answer;
}

bool HasSSE2Cached()
{
    // The same bit that the header lists for SSE2.
    static const bool answer = HasCpuFeature(0x4000000);
    return answer;
}
