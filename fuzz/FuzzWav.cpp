/*
 * Parses arbitrary bytes as WAV data and, when that succeeds, asks for its seconds.
 */
#include <cstdint>
#include <vector>

#include "platform/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    auto wav = platform::parseWav(file);
    if (wav)
        (void)wav->seconds();
    return 0;
}
