#pragma once

#include <cstdint>

// Processor tests for choosing vector paths. A processor that cannot answer counts as "no".
bool IsGenuineIntel();
// A feature bit of the standard feature flags (EDX of leaf 1): 0x800000 MMX, 0x4000000 SSE2.
bool HasCpuFeature(uint32_t bit);
// Each test runs once and its answer is kept for the run.
bool IsGenuineIntelCached();
bool HasSSE2Cached();
