// The sound effects: short, distinct 16-bit mono WAV files, one small melody each.

#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Generator.h"
#include "imaging/Constants.h"

namespace datagen {

namespace {

// Samples per second: written into the WAV header and used by melodyFor to turn note lengths into
// sample counts.
constexpr int kRate = 22050;

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

// A 44-byte header before the samples: the RIFF size counts everything after its first eight bytes
// (36 + data), then a 16-byte format chunk for uncompressed PCM, one channel, kRate, kRate × 2
// bytes a second, 2 bytes a frame, 16 bits. Fields and samples are little-endian.
std::vector<uint8_t> wavFile(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    for (int16_t s : samples)
        put16(out, uint16_t(s));
    return out;
}

// Notes of a sound chosen from its name, so every effect sounds different.
std::vector<int16_t> melodyFor(const std::string& name, int index)
{
    // A 32-bit hash of the name (xor each byte, then multiply, wrapping) picks every feature: 1 to
    // 4 notes, each 0.06 to 0.15 s long.
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 16777619u;
    const int notes = 1 + int(h % 4);
    const double noteSeconds = 0.06 + 0.03 * double((h >> 4) % 4);
    std::vector<int16_t> samples;
    for (int n = 0; n < notes; ++n) {
        // Five bits per note pick a semitone from -6 to 17 around 440 Hz, raised by index % 5, so
        // from about 311 Hz up to about 1480 Hz.
        const int semitone = int((h >> (8 + n * 5)) % 24) - 6 + index % 5;
        const double freq = 440.0 * std::pow(2.0, semitone / 12.0);
        const int count = int(noteSeconds * kRate);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / kRate;
            // A 200-sample rise, then decay to e^-4 of full by the note's end; with the overtone
            // the peak is 1.3 × 9000 = 11700, inside int16.
            const double envelope = std::min(1.0, i / 200.0) * std::exp(-4.0 * t / noteSeconds);
            const double v = std::sin(2 * M_PI * freq * t) + 0.3 * std::sin(4 * M_PI * freq * t);
            samples.push_back(int16_t(v * envelope * 9000));
        }
    }
    return samples;
}

}  // namespace

// Each sound in kAllSounds is written under its own name with its position as index; a failure is
// reported and the rest are still written.
bool makeSoundEffects(const QString& systemFolder)
{
    bool ok = true;
    int index = 0;
    for (const char* name : constants::kAllSounds) {
        const std::vector<uint8_t> bytes = wavFile(melodyFor(name, index++));
        QFile f(systemFolder + "/" + QString::fromLatin1(name));
        if (!f.open(QIODevice::WriteOnly)
            || f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
            std::fprintf(stderr, "cannot write %s\n", name);
            ok = false;
        }
    }
    return ok;
}

}  // namespace datagen
