#include <gtest/gtest.h>

#include <QSize>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixtures.h"
#include "Fakes.h"
#include "TestEnv.h"
#include "platform/Services.h"
#include "platform/media/VideoPlayback.h"

namespace {

// A counter that moves on by a fixed step at every reading, so a playback that polls it runs
// through its video at once.
class SteppingClock final : public platform::ClockService {
public:
    explicit SteppingClock(double step) : m_step(step) {}
    int64_t now() override { return 1073304000; }
    double counterSeconds() override { return m_counter += m_step; }

private:
    double m_step;
    double m_counter = 100.0;
};

// A size asked for while a video plays, and the size of the frames that must follow.
struct SizeStep {
    int askedWidth;
    int askedHeight;
    int width;
    int height;
};

// Plays the video (its shown size given) on one core and on four; at each step asks for a size
// (fitInside or setFrameSize) and checks that the next frame handed over has the step's size
// and shows the whole picture, its quarters as given: the workers have frames of the earlier
// size queued, and the next one handed over must fit all the same.
void checkFrameSizes(const std::string& path, QSize shown, const std::vector<SizeStep>& steps,
                     void (platform::VideoPlayback::*ask)(int, int), const std::string& quarters)
{
    for (const int cores : {1, 4}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        platform::VideoPlayback::Options options;
        options.sound = false;
        options.cores = cores;
        auto opened = platform::VideoPlayback::open(path, options);
        ASSERT_TRUE(opened) << opened.error();
        platform::VideoPlayback& playback = *opened.value();
        ASSERT_EQ(playback.width(), shown.width());
        ASSERT_EQ(playback.height(), shown.height());
        playback.start();
        platform::VideoFrame32 frame;
        for (const SizeStep& step : steps) {
            SCOPED_TRACE(std::to_string(step.askedWidth) + " x " + std::to_string(step.askedHeight));
            (playback.*ask)(step.askedWidth, step.askedHeight);
            platform::VideoPlayback::Take taken = platform::VideoPlayback::Take::Wait;
            for (int i = 0; i < 60000 && taken != platform::VideoPlayback::Take::Frame; ++i) {
                taken = playback.takeDue(frame);
                if (taken == platform::VideoPlayback::Take::Wait)
                    playback.waitForNext(0.001);
            }
            ASSERT_EQ(taken, platform::VideoPlayback::Take::Frame);
            EXPECT_EQ(frame.width, step.width);
            EXPECT_EQ(frame.height, step.height);
            EXPECT_EQ(mediatest::quartersOf(frame), quarters) << "the whole picture, upright";
            testsupport::clock().advance(0.1);
        }
    }
}

}  // namespace

TEST(VideoPlayback, FramesComeInTimeStampOrderUntilTheEnd)
{
    const std::string path = mediatest::writeCounterVideo(testsupport::makeTempFolder("play") + "/clip.mp4");
    platform::Services::setClock(std::make_unique<SteppingClock>(0.02));
    auto opened = platform::VideoPlayback::open(path);
    ASSERT_TRUE(opened) << opened.error();
    platform::VideoPlayback& playback = *opened.value();
    EXPECT_EQ(playback.width(), 64);
    EXPECT_EQ(playback.height(), 48);
    EXPECT_FALSE(playback.hasSound());

    playback.start();
    std::vector<int> shown;
    double last = -1;
    platform::VideoFrame32 frame;
    for (int guard = 0; guard < 300000; ++guard) {  // a minute at the least
        const auto taken = playback.takeDue(frame);
        if (taken == platform::VideoPlayback::Take::Ended)
            break;
        if (taken != platform::VideoPlayback::Take::Frame) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        ASSERT_GT(frame.seconds, last) << "frames go forward";
        last = frame.seconds;
        shown.push_back(mediatest::frameIndexOf(frame));
    }
    ASSERT_FALSE(shown.empty()) << playback.error();
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1], shown[i]);
    EXPECT_EQ(shown.back(), 29) << "the last frame is shown";
    EXPECT_EQ(playback.error(), "");
}

// The player moves its clock on by one frame each time it has shown one, as a player that
// presents every frame would: on one core (one worker decoding and converting), on two and on
// four (frame threads, and a worker converting apart), and in either fourth byte, every frame
// comes once, in order, to the last.
TEST(VideoPlayback, EveryFrameComesInOrderOnAnyNumberOfCores)
{
    const std::string dir = testsupport::makeTempFolder("everyframe");
    const std::string path = mediatest::writeCounterVideo(dir + "/clip.mp4");  // 30 frames, with B-frames
    for (const int cores : {1, 2, 4}) {
        for (const auto fourth : {platform::FourthByte::Zero, platform::FourthByte::Opaque}) {
            const uint32_t fourthByte = fourth == platform::FourthByte::Opaque ? 0xFFu : 0u;
            SCOPED_TRACE(std::to_string(cores) + " cores, fourth byte " + std::to_string(fourthByte));
            platform::VideoPlayback::Options options;
            options.sound = false;
            options.cores = cores;
            options.fourthByte = fourth;
            options.queueDepth = 2;
            auto opened = platform::VideoPlayback::open(path, options);
            ASSERT_TRUE(opened) << opened.error();
            platform::VideoPlayback& playback = *opened.value();
            playback.start();
            std::vector<int> shown;
            int wrongFourth = 0;
            platform::VideoFrame32 frame;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < deadline) {
                const auto taken = playback.takeDue(frame);
                if (taken == platform::VideoPlayback::Take::Ended)
                    break;
                if (taken == platform::VideoPlayback::Take::Wait) {
                    playback.waitForNext(0.05);
                    continue;
                }
                shown.push_back(mediatest::frameIndexOf(frame));
                EXPECT_NEAR(frame.seconds, (shown.size() - 1) / 10.0, 1e-6);
                for (int y = 0; y < frame.height; ++y)
                    for (int x = 0; x < frame.width; ++x)
                        wrongFourth += (frame.pixel(x, y) >> 24) != fourthByte;
                testsupport::clock().advance(0.1);
            }
            std::vector<int> expected(30);
            for (int i = 0; i < 30; ++i)
                expected[size_t(i)] = i;
            EXPECT_EQ(shown, expected) << shown.size() << " frames";
            EXPECT_EQ(wrongFourth, 0);
            EXPECT_EQ(playback.error(), "");
        }
    }
}

TEST(VideoPlayback, APausedClockHoldsTheNextFrame)
{
    const std::string path = mediatest::writeCounterVideo(testsupport::makeTempFolder("pause") + "/clip.mp4");
    // The fake clock moves only when told.
    auto opened = platform::VideoPlayback::open(path);
    ASSERT_TRUE(opened);
    platform::VideoPlayback& playback = *opened.value();
    playback.start();
    platform::VideoFrame32 frame;
    // Frame 0 is due at once; wait for the worker to have decoded it.
    platform::VideoPlayback::Take taken = platform::VideoPlayback::Take::Wait;
    for (int i = 0; i < 60000 && taken != platform::VideoPlayback::Take::Frame; ++i) {
        taken = playback.takeDue(frame);
        if (taken == platform::VideoPlayback::Take::Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(taken, platform::VideoPlayback::Take::Frame);
    EXPECT_EQ(mediatest::frameIndexOf(frame), 0);
    EXPECT_EQ(playback.takeDue(frame), platform::VideoPlayback::Take::Wait) << "frame 1 is 0.1 s away";
    playback.pause();
    testsupport::clock().advance(5.0);
    EXPECT_EQ(playback.takeDue(frame), platform::VideoPlayback::Take::Wait) << "paused time does not count";
    EXPECT_DOUBLE_EQ(playback.position(), 0.0);
    playback.start();
    testsupport::clock().advance(0.25);
    // Let the worker fill its queue, so both due frames are there to choose from.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Frames 1 and 2 came due: the later one is shown, the other dropped.
    for (int i = 0; i < 60000 && playback.takeDue(frame) != platform::VideoPlayback::Take::Frame; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(mediatest::frameIndexOf(frame), 2);
}

// Frames come no larger than the box they are to show in, in the video's shown shape, and a
// new box takes effect at once, for frames made before it too; a box larger than the video
// never enlarges it.
TEST(VideoPlayback, FramesFitTheBoxTheyShowIn)
{
    const std::string path = testsupport::makeTempFolder("fit") + "/wide.mp4";
    // 720 x 576 made for a 16:9 screen: shown 1024 x 576.
    mediatest::StillVideo spec{.container = platform::MediaWriterSettings::Container::Mp4,
                               .codec = platform::MediaWriterSettings::VideoCodec::Mpeg4,
                               .width = 720,
                               .height = 576,
                               .frames = 30,
                               .quality = 4,
                               .framesPerSecond = 10,
                               .aspectNumerator = 64,
                               .aspectDenominator = 45};
    ASSERT_TRUE(mediatest::writeStillVideo(path, spec, [](int x, int row) {
        return mediatest::quarterColour(x, row, 720, 576);
    }));
    const std::vector<SizeStep> steps = {
        {640, 480, 640, 360},    // wider than the box: the width meets it
        {300, 100, 178, 100},    // lower than the box is wide: the height meets it
        {4000, 3000, 1024, 576}, // never enlarged
        {0, 0, 1024, 576},       // no box: the shown size
    };
    checkFrameSizes(path, {1024, 576}, steps, &platform::VideoPlayback::fitInside, "RG/BW");
}

// A frame size asked for is the size frames come at, larger than the video too (a screen at
// 200 % shows twice the pixels of its logical size: the workers scale, once), in the video's
// turn: a phone's upright video comes upright at every size.
TEST(VideoPlayback, FramesComeAtTheSizeAskedForTurnedAsTheVideoIs)
{
    const std::string path = testsupport::makeTempFolder("exact") + "/upright.mp4";
    mediatest::StillVideo spec{.container = platform::MediaWriterSettings::Container::Mp4,
                               .codec = platform::MediaWriterSettings::VideoCodec::Mpeg4,
                               .width = 320,
                               .height = 180,
                               .frames = 30,
                               .quality = 4,
                               .framesPerSecond = 10,
                               .turn = 90};
    ASSERT_TRUE(mediatest::writeStillVideo(path, spec, [](int x, int row) {
        return mediatest::quarterColour(x, row, 320, 180);
    }));
    const std::vector<SizeStep> steps = {
        {360, 640, 360, 640},  // twice its own size
        {90, 160, 90, 160},    // half
        {0, 0, 180, 320},      // its own size
    };
    checkFrameSizes(path, {180, 320}, steps, &platform::VideoPlayback::setFrameSize, "BR/WG");
}

TEST(VideoPlayback, AFileThatIsNoVideoDoesNotOpen)
{
    const std::string path = testsupport::makeTempFolder("none") + "/note.mp4";
    testsupport::writeFile(path, "not a video at all");
    EXPECT_FALSE(platform::VideoPlayback::open(path));
    EXPECT_FALSE(platform::VideoPlayback::open(path + ".missing"));
}
