#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {

// A PCM WAV file's format and samples, as read from the file.
struct WavData {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<uint8_t> samples;

    double seconds() const;
};

// Reads an uncompressed PCM WAV (8 or 16 bits, 1 or 2 channels). Every chunk size is checked
// against what remains; a file that is not such a WAV fails.
Result<WavData> parseWav(const std::vector<uint8_t>& file);

}  // namespace platform
