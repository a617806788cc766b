// The player at the size of a full-HD screen, each beside FFmpeg's own command-line tool doing
// the same job on one core in the same run:
//  - a cross-fade step drawn into the player's frame buffer and presented in its window,
//    against FFmpeg's xfade filter blending two 1920 x 1080 pictures (counter vs_ffmpeg_xfade);
//  - a 1920 x 1080 video decoded ahead and presented in the full-screen player, every frame,
//    against FFmpeg decoding the same file to nothing (vs_ffmpeg_decode), and against the
//    video's own rate (vs_own_rate).
// The whole program runs on one core. Needs the ffmpeg tool (scripts/install-deps.sh).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "ChildProcess.h"
#include "imaging/Anim.h"
#include "platform/Services.h"
#include "platform/media/VideoPlayback.h"
#include "shows/CPlayerDlg.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kFadeSeconds = 2.0f;
constexpr int kVideoFrames = 240;
constexpr int kVideoRate = 30;

// A counter the benchmark sets: the transition stays half-way, the video's clock is where the
// benchmark puts it.
class SetClock final : public platform::ClockService {
public:
    int64_t now() override { return 0; }
    double counterSeconds() override { return seconds; }
    double seconds = 100.0;
};

SetClock& installClock()
{
    auto owned = std::make_unique<SetClock>();
    SetClock* clock = owned.get();
    platform::Services::setClock(std::move(owned));
    return *clock;
}

class PictureSlide final : public AnimSlide {
public:
    PictureSlide()
    {
        m_picture.Create(kWidth, kHeight);
        std::mt19937 rng(7);
        for (int64_t k = 0; k < m_picture.pixelCount(); ++k)
            m_picture.pixels()[k] = rng() & 0x00FFFFFF;
    }
    ~PictureSlide() override { m_picture.Free(); }
    bool IsVideoSlide() const override { return false; }
    const Img32& SlidePicture(int, int) override { return m_picture; }

private:
    Img32 m_picture;
};

// A player window whose view is exactly 1920 x 1080 (embedded: no room taken for bars).
std::unique_ptr<CPlayerDlg> fullHdPlayer()
{
    auto player = std::make_unique<CPlayerDlg>();
    const platform::Rect rect{0, 0, kWidth + 1, kHeight + 1};
    player->Setup(nullptr, true, &rect, false);
    return player;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::max(1e-9, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

std::string workFolder()
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/quorvane-bench-player";
    std::filesystem::create_directories(folder);
    return folder;
}

// Frames per second of an ffmpeg run that makes the frames, or 0 when the tool cannot be run.
double ffmpegFramesPerSecond(const std::vector<std::string>& arguments, int frames)
{
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-filter_threads", "1"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ChildRun run = runChild(argv, {}, true);
    return run.ok && run.seconds > 0 ? frames / run.seconds : 0.0;
}

void BM_CrossFadeThroughPlayer(benchmark::State& state)
{
    SetClock& clock = installClock();
    auto player = fullHdPlayer();
    Img32& frame = *player->FrameBuffer();
    PictureSlide slide;
    CAnimCrossFade fade(&slide, kFadeSeconds);
    fade.Start(frame.pixels(), kWidth, kHeight);
    clock.seconds += kFadeSeconds / 2;
    fade.Step(frame.pixels(), kWidth, kHeight);  // from here on every step is half-way
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fade.Step(frame.pixels(), kWidth, kHeight);
        player->PresentFrameBuffer();
        benchmark::ClobberMemory();
    }
    const double ours = double(state.iterations()) / secondsSince(started);
    fade.FreeBuffers();
    state.counters["frames/s"] = ours;

    // FFmpeg blending two full-HD pictures for 10 seconds of 60 frames a second.
    const int frames = 600;
    const double anchor = ffmpegFramesPerSecond(
        {"-f", "lavfi", "-i", "color=c=red:s=1920x1080:r=60:d=11", "-f", "lavfi", "-i",
         "color=c=blue:s=1920x1080:r=60:d=11", "-filter_complex",
         "[0:v][1:v]xfade=transition=fade:duration=10:offset=0,format=bgr0", "-frames:v", std::to_string(frames),
         "-f", "null", "-"},
        frames);
    state.counters["ffmpeg_xfade_frames/s"] = anchor;
    state.counters["vs_ffmpeg_xfade"] = anchor > 0 ? ours / anchor : 0.0;
    platform::Services::setClock(nullptr);
}
BENCHMARK(BM_CrossFadeThroughPlayer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

std::string fullHdVideo()
{
    const std::string path = workFolder() + "/fullhd.avi";
    if (std::filesystem::exists(path))
        return path;
    const ChildRun made = runChild({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc2=s=1920x1080:r=" + std::to_string(kVideoRate) + ":d=" +
                                        std::to_string(kVideoFrames / kVideoRate),
                                    "-c:v", "mpeg4", "-q:v", "3", path});
    return made.ok ? path : std::string();
}

void BM_FullHdVideoFullScreen(benchmark::State& state)
{
    const std::string video = fullHdVideo();
    if (video.empty()) {
        state.SkipWithError("ffmpeg is needed to make the video");
        return;
    }
    SetClock& clock = installClock();
    auto player = fullHdPlayer();
    int presented = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto opened = platform::VideoPlayback::open(video, platform::VideoPlayback::Options{4, false});
        if (!opened) {
            state.SkipWithError("the video does not open");
            break;
        }
        platform::VideoPlayback& playback = *opened.value();
        clock.seconds = 100.0;
        playback.start();
        platform::VideoFrame32 frame;
        // Every frame is presented: the clock moves to the next frame's time once one is shown.
        for (int k = 0;;) {
            const auto taken = playback.takeDue(frame);
            if (taken == platform::VideoPlayback::Take::Ended)
                break;
            if (taken == platform::VideoPlayback::Take::Wait) {
                std::this_thread::yield();
                continue;
            }
            player->PresentFrame(frame, 0, 0, player->StageRect(VideoStage::Place::Screen));
            ++presented;
            ++k;
            clock.seconds = 100.0 + double(k) / kVideoRate;
        }
    }
    const double ours = double(presented) / secondsSince(started);
    const double anchor = ffmpegFramesPerSecond({"-i", video, "-f", "null", "-"}, kVideoFrames);
    state.counters["frames/s"] = ours;
    state.counters["ffmpeg_decode_frames/s"] = anchor;
    state.counters["vs_ffmpeg_decode"] = anchor > 0 ? ours / anchor : 0.0;
    state.counters["vs_own_rate"] = ours / kVideoRate;
    platform::Services::setClock(nullptr);
}
BENCHMARK(BM_FullHdVideoFullScreen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The figures are for one core: the decoding worker and the presenting thread share it.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
    ::sched_setaffinity(0, sizeof one, &one);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
