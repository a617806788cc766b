/*
 * Reads a RIFF/WAVE byte buffer through a ByteReader and returns its PCM format and raw sample
 * bytes, from which seconds() derives the length. parseWav checks the 12-byte header, then walks
 * the chunks in order: a "fmt " chunk must come before the first "data" chunk, and parsing ends at
 * that data chunk.
 */
#include "platform/Sound.h"

#include <span>

#include "platform/ByteStream.h"

namespace platform {

double WavData::seconds() const
{
    // Bytes per frame, e.g. 2 channels of 16 bits give 4; 176400 sample bytes at 44100 Hz are
    // 44100 frames, 1.0 s. A partial trailing frame is dropped by the integer division.
    const int frameBytes = channels * (bitsPerSample / 8);
    // A default WavData (all zeros) gives 0 instead of dividing by zero.
    if (frameBytes <= 0 || sampleRate <= 0)
        return 0.0;
    return double(samples.size() / size_t(frameBytes)) / sampleRate;
}

Result<WavData> parseWav(const std::vector<uint8_t>& file)
{
    ByteReader r{std::span<const uint8_t>(file)};
    char riff[4], wave[4];
    r.bytes(riff, 4);
    // The RIFF size is read and ignored; the chunk walk goes by the bytes that remain instead.
    r.u32();
    r.bytes(wave, 4);
    if (!r.ok() || std::string(riff, 4) != "RIFF" || std::string(wave, 4) != "WAVE")
        return fail("not a WAV file");

    WavData wav;
    bool haveFormat = false;
    // A chunk header needs 8 bytes; fewer trailing bytes end the walk with "no sample data".
    while (r.ok() && r.remaining() >= 8) {
        char id[4];
        r.bytes(id, 4);
        const uint32_t size = r.u32();
        const std::string chunk(id, 4);
        if (chunk == "fmt ") {
            if (size < 16 || !r.canRead(size, 1))
                return fail("bad format chunk");
            const uint16_t format = r.u16();
            wav.channels = r.u16();
            wav.sampleRate = static_cast<int>(r.u32());
            r.u32();
            r.u16();
            wav.bitsPerSample = r.u16();
            // Skips the extension bytes plus the pad byte of an odd size: size 18 skips 2, size 17
            // skips 1 + 1 = 2.
            r.skip(size - 16 + (size & 1));
            if (format != 1 || (wav.channels != 1 && wav.channels != 2)
                || (wav.bitsPerSample != 8 && wav.bitsPerSample != 16) || wav.sampleRate <= 0
                || wav.sampleRate > 384000)
                return fail("unsupported WAV format");
            haveFormat = true;
        } else if (chunk == "data") {
            if (!haveFormat)
                return fail("data before format");
            // A data chunk claiming 1000 bytes with 600 left yields 600 sample bytes.
            const uint64_t n = std::min<uint64_t>(size, r.remaining());  // tolerate a short last chunk
            wav.samples.resize(static_cast<size_t>(n));
            r.bytes(wav.samples.data(), wav.samples.size());
            if (!r.ok())
                return fail(r.error());
            return wav;
        } else {
            // Other chunks are skipped with their pad byte; a skip past the end stops the walk.
            if (!r.skip(size + (size & 1)))
                break;
        }
    }
    return fail("no sample data");
}

}  // namespace platform
