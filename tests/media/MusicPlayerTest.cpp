/*
 * Drives the single global music player through MediaOpen, MediaRun, MediaPause and MediaClose,
 * and inspects it through currentMusic(). Positions are checked against the shared test clock,
 * which moves only when a test advances it. Each test that opens music holds a CloseMusic guard,
 * so the player is closed again however the test ends. The tests cover calls made before any open,
 * the Stopped, Playing and Paused states, failed opens that also drop the previous player,
 * replacing one tune with another, the sound track of a video, and MediaGetDuration reading other
 * files without disturbing what plays.
 */
#include <gtest/gtest.h>

#include <string>

#include "Fakes.h"
#include "MediaFixtures.h"
#include "TestEnv.h"
#include "imaging/MediaPlayback.h"
#include "platform/media/AudioPlayer.h"

using imaging::currentMusic;
using State = platform::AudioPlayer::State;
using testsupport::makeTempFolder;

namespace {

// The destructor calls MediaClose even when an ASSERT leaves the test body early, so the next test
// starts with no player.
struct CloseMusic {
    ~CloseMusic() { MediaClose(); }
};

}  // namespace

// With nothing open, these calls must not create a player, so currentMusic() stays null.
TEST(MusicPlayer, RunAndPauseBeforeAnyOpenDoNothing)
{
    MediaRun();
    MediaPause();
    MediaClose();
    EXPECT_EQ(currentMusic(), nullptr);
}

TEST(MusicPlayer, OpenRunPauseRunCloseOnAWav)
{
    CloseMusic closing;
    auto& clock = testsupport::clock();
    // A 1.5 s tone. A fresh open leaves the player Stopped at its start.
    ASSERT_TRUE(MediaOpen(mediatest::writeWav(makeTempFolder("music") + "/tune.wav", 1.5)));
    ASSERT_NE(currentMusic(), nullptr);
    EXPECT_EQ(currentMusic()->state(), State::Stopped);

    MediaRun();
    // The clock moves only on advance, so the position is exactly the time advanced, hence the
    // 1e-9 tolerance.
    clock.advance(0.5);
    EXPECT_EQ(currentMusic()->state(), State::Playing);
    EXPECT_NEAR(currentMusic()->position(), 0.5, 1e-9);
    MediaPause();
    // The half second spent paused does not count, so the position stays at 0.5.
    clock.advance(0.5);
    EXPECT_EQ(currentMusic()->state(), State::Paused);
    EXPECT_NEAR(currentMusic()->position(), 0.5, 1e-9);
    MediaRun();
    // Playing resumes from 0.5, and 0.5 + 0.25 gives 0.75.
    clock.advance(0.25);
    EXPECT_EQ(currentMusic()->state(), State::Playing);
    EXPECT_NEAR(currentMusic()->position(), 0.75, 1e-9);
    MediaClose();
    EXPECT_EQ(currentMusic(), nullptr);
    MediaRun();  // closed again: nothing to run
    EXPECT_EQ(currentMusic(), nullptr);
}

TEST(MusicPlayer, WhatCannotPlayLeavesThePlayerClosed)
{
    CloseMusic closing;
    const std::string dir = makeTempFolder("unplayable");
    testsupport::writeFile(dir + "/notes.txt", "not music at all\n");
    const std::string silentVideo = mediatest::writeCounterVideo(dir + "/silent.mp4");
    const std::string tune = mediatest::writeWav(dir + "/tune.wav", 1.0);
    // Four things that cannot play: a missing file, plain text, a video without sound, and an
    // empty path. Before each one a playing tune is opened, to show that the failure clears it.
    for (const std::string& path : {dir + "/missing.wav", dir + "/notes.txt", silentVideo, std::string()}) {
        // A failed open also closes what played before.
        ASSERT_TRUE(MediaOpen(tune));
        MediaRun();
        EXPECT_FALSE(MediaOpen(path)) << path;
        EXPECT_EQ(currentMusic(), nullptr) << path;
    }
}

TEST(MusicPlayer, OpeningMusicWhileMusicPlaysReplacesIt)
{
    CloseMusic closing;
    auto& clock = testsupport::clock();
    const std::string dir = makeTempFolder("replace");
    ASSERT_TRUE(MediaOpen(mediatest::writeWav(dir + "/first.wav", 1.0)));
    MediaRun();
    clock.advance(0.5);
    // Opening the second tune replaces the first: it starts Stopped at 0 with its own 2.0 s
    // length, not the 0.5 s the first had reached.
    ASSERT_TRUE(MediaOpen(mediatest::writeWav(dir + "/second.wav", 2.0)));
    ASSERT_NE(currentMusic(), nullptr);
    EXPECT_EQ(currentMusic()->state(), State::Stopped);
    EXPECT_NEAR(currentMusic()->duration(), 2.0, 0.01);
    EXPECT_EQ(currentMusic()->position(), 0.0);
}

TEST(MusicPlayer, PlaysOnlyTheSoundOfAVideo)
{
    CloseMusic closing;
    mediatest::VideoSpec spec;
    spec.container = platform::MediaWriterSettings::Container::Avi;
    spec.frames = 10;
    spec.bFrames = 0;
    spec.soundSeconds = 1.0;
    // An AVI of 10 frames with 1 s of sound. Its duration is the sound's, and it plays.
    ASSERT_TRUE(MediaOpen(mediatest::writeCounterVideo(makeTempFolder("video") + "/both.avi", spec)));
    EXPECT_NEAR(currentMusic()->duration(), 1.0, 0.01);
    MediaRun();
    EXPECT_EQ(currentMusic()->state(), State::Playing);
}

TEST(MusicPlayer, DurationLeavesThePlayerAlone)
{
    CloseMusic closing;
    auto& clock = testsupport::clock();
    const std::string dir = makeTempFolder("duration");
    ASSERT_TRUE(MediaOpen(mediatest::writeWav(dir + "/tune.wav", 1.5)));
    MediaRun();
    clock.advance(0.25);
    // A file that is not open can be measured, and the open one can be measured by its path. A
    // missing file gives 0.0.
    EXPECT_NEAR(MediaGetDuration(mediatest::writeWav(dir + "/other.wav", 0.75)), 0.75, 0.01);
    EXPECT_NEAR(MediaGetDuration(dir + "/tune.wav"), 1.5, 0.01);
    EXPECT_EQ(MediaGetDuration(dir + "/missing.wav"), 0.0);
    // After the three duration reads, the open tune is still playing at the 0.25 s the clock gave
    // it.
    EXPECT_EQ(currentMusic()->state(), State::Playing);
    EXPECT_NEAR(currentMusic()->position(), 0.25, 1e-9);
}
