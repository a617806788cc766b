/*
 * Checks AudioDecoder and AudioPlayer against WAV and video files written by the media fixtures,
 * whose samples follow the ramp given by mediatest::sampleValue. readAll drains a decoder in
 * chunks, and mismatches counts samples that leave the ramp, so decoding, seeking and taking the
 * sound out of a video are compared sample for sample. The player runs on the test clock with no
 * audio device, stepping through play, pause, seek, end and stop. A WAV with its sample-rate field
 * rewritten must be refused at open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fakes.h"
#include "MediaFixtures.h"
#include "TestEnv.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioPlayer.h"

using platform::AudioDecoder;
using platform::AudioPlayer;
using testsupport::makeTempFolder;

namespace {

// Every sample of the rest of a sound.
std::vector<int16_t> readAll(AudioDecoder& decoder)
{
    std::vector<int16_t> all;
    // There is room for 1000 frames of interleaved samples. read reports whole frames, so the copy
    // multiplies its count by the channel count.
    std::vector<int16_t> chunk(1000 * size_t(decoder.channels()));
    for (;;) {
        auto got = decoder.read(chunk);
        EXPECT_TRUE(got.ok());
        // A read of zero frames marks the end; a failed read also ends the loop so that it can't
        // spin.
        if (!got.ok() || *got == 0)
            break;
        all.insert(all.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(*got * size_t(decoder.channels())));
    }
    return all;
}

// How many samples from `first` on differ from the test ramp.
size_t mismatches(const std::vector<int16_t>& samples, int channels, size_t first)
{
    size_t bad = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        bad += samples[i] != mediatest::sampleValue(first + i / size_t(channels), int(i % size_t(channels)));
    return bad;
}

}  // namespace

TEST(AudioDecoder, GivesBackEverySampleWritten)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
    };
    constexpr Case kCases[] = {{"mono 8 kHz", 8000, 1}, {"stereo 44.1 kHz", 44100, 2}};
    const std::string dir = makeTempFolder("samples");
    for (const Case& c : kCases) {
        auto decoder = AudioDecoder::open(mediatest::writeWav(dir + "/" + c.name + ".wav", 1.5, c.rate, c.channels));
        ASSERT_TRUE(decoder.ok()) << c.name;
        EXPECT_EQ((*decoder)->sampleRate(), c.rate) << c.name;
        EXPECT_EQ((*decoder)->channels(), c.channels) << c.name;
        const std::vector<int16_t> all = readAll(**decoder);
        // 1.5 s at rate r is r * 3 / 2 frames. That is 12000 samples at 8 kHz mono, and 66150
        // frames or 132300 samples at 44.1 kHz stereo.
        EXPECT_EQ(all.size(), size_t(c.rate * 3 / 2 * c.channels)) << c.name;
        EXPECT_EQ(mismatches(all, c.channels, 0), 0u) << c.name;
    }
}

TEST(AudioDecoder, SeekStartsAtTheTimeAskedFor)
{
    const std::string dir = makeTempFolder("seek");
    // The default tone has 12000 samples, as the sizes below expect. Seeking to t must leave 12000
    // - t * 8000 of them, starting on the ramp at sample t * 8000.
    auto decoder = AudioDecoder::open(mediatest::writeWav(dir + "/tone.wav", 1.5));
    ASSERT_TRUE(decoder.ok());
    // The seeks go back from 1.0 to 0.25 and then to the start, each after reading to the end.
    for (double at : {1.0, 0.25, 0.0}) {
        ASSERT_TRUE((*decoder)->seek(at).ok());
        const std::vector<int16_t> rest = readAll(**decoder);
        const auto first = size_t(at * 8000);
        EXPECT_EQ(rest.size(), 12000 - first) << at;
        EXPECT_EQ(mismatches(rest, 1, first), 0u) << at;
    }
}

TEST(AudioDecoder, TakesOnlyTheSoundOfAVideo)
{
    const std::string dir = makeTempFolder("videosound");
    mediatest::VideoSpec spec;
    spec.container = platform::MediaWriterSettings::Container::Avi;
    spec.bFrames = 0;
    spec.soundSeconds = 1.0;
    // Of the AVI's video and its 1 s of sound, the decoder must yield only the 8000 sound samples.
    auto decoder = AudioDecoder::open(mediatest::writeCounterVideo(dir + "/both.avi", spec));
    ASSERT_TRUE(decoder.ok()) << decoder.error();
    const std::vector<int16_t> all = readAll(**decoder);
    EXPECT_EQ(all.size(), 8000u);
    EXPECT_EQ(mismatches(all, 1, 0), 0u);

    // An MP4 with no sound track cannot be opened as audio.
    EXPECT_FALSE(AudioDecoder::open(mediatest::writeCounterVideo(dir + "/silent.mp4")).ok());
}

TEST(AudioPlayer, RunsOnTheClockWithoutADevice)
{
    auto opened = AudioPlayer::open(mediatest::writeWav(makeTempFolder("clock") + "/tone.wav", 1.5));
    ASSERT_TRUE(opened.ok());
    AudioPlayer& player = **opened;
    // The shared test clock, not wall time, moves the player's position.
    auto& clock = testsupport::clock();
    EXPECT_FALSE(player.onDevice());
    EXPECT_NEAR(player.duration(), 1.5, 0.01);

    struct Step {
        const char* what;
        void (*act)(AudioPlayer&);
        double advance;
        AudioPlayer::State state;
        double position;
    };
    // Each step acts, then the clock moves on by advance, and then state and position are read. A
    // pause holds 0.5 through two seconds, a second play while playing changes nothing, the
    // position stops at the 1.5 s duration, and stop returns it to 0.
    const Step steps[] = {
        {"opened, waiting", [](AudioPlayer&) {}, 0.3, AudioPlayer::State::Stopped, 0.0},
        {"playing", [](AudioPlayer& p) { p.play(); }, 0.5, AudioPlayer::State::Playing, 0.5},
        {"paused", [](AudioPlayer& p) { p.pause(); }, 2.0, AudioPlayer::State::Paused, 0.5},
        {"resumed", [](AudioPlayer& p) { p.play(); }, 0.25, AudioPlayer::State::Playing, 0.75},
        {"played again", [](AudioPlayer& p) { p.play(); }, 0.25, AudioPlayer::State::Playing, 1.0},
        {"sought back", [](AudioPlayer& p) { p.seek(0.2); }, 0.1, AudioPlayer::State::Playing, 0.3},
        {"at the end", [](AudioPlayer&) {}, 5.0, AudioPlayer::State::Ended, 1.5},
        {"stopped", [](AudioPlayer& p) { p.stop(); }, 1.0, AudioPlayer::State::Stopped, 0.0},
        {"from the start", [](AudioPlayer& p) { p.play(); }, 0.4, AudioPlayer::State::Playing, 0.4},
    };
    for (const Step& step : steps) {
        step.act(player);
        clock.advance(step.advance);
        EXPECT_EQ(player.state(), step.state) << step.what;
        EXPECT_NEAR(player.position(), step.position, 1e-9) << step.what;
    }
}

TEST(AudioDecoder, RefusesSampleRatesNoSoundHas)
{
    // The resampler's set-up grows with the ratio of the rates: a WAV that claims a gigahertz
    // would keep it busy for seconds.
    const std::string dir = makeTempFolder("rates");
    const std::string good = testsupport::readFileText(mediatest::writeWav(dir + "/tone.wav", 0.1));
    // The fmt chunk starts at byte 12, which puts its sample-rate field at bytes 24 to 27.
    ASSERT_EQ(good.substr(12, 4), "fmt ");
    for (uint32_t rate : {1140861713u, 500u}) {
        std::string bytes = good;
        // Each byte of the rate is written least significant first, into the little-endian rate
        // field.
        for (int i = 0; i < 4; ++i)
            bytes[24 + size_t(i)] = char(rate >> (8 * i));
        const std::string path = dir + "/rate-" + std::to_string(rate) + ".wav";
        testsupport::writeFile(path, bytes);
        auto decoder = AudioDecoder::open(path);
        EXPECT_FALSE(decoder.ok()) << rate;
    }
}
