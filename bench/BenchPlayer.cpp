// The player at the size of a full-HD screen, each case beside a peer doing the same work in
// the same run, with the same cores. The machine may be shared: each round runs ours and the
// peer back to back, and the ratios reported are the medians over the rounds.
//  - Cross-fade (one core, as the player runs it): a step drawn into the player's frame buffer
//    and presented in its window, against a plain loop that blends two 1920 x 1080 32-bit
//    buffers into a third and copies that into a window surface (counter vs_plain_loop).
//  - Video (on 1 core, 2 cores and all the cores the run has): a phone-like 1080p H.264 video
//    (with sound, its pictures starting a moment after it) decoded, converted to 32 bits and
//    presented in the full-screen player, every frame, against
//    `ffmpeg -i clip -f rawvideo -pix_fmt bgr0 -y /dev/null` on the same cores, which decodes
//    the same frames, converts them and copies each into its output as the player copies each
//    into its window (counter vs_ffmpeg_bgr0, speed over speed: above 1 is faster than
//    ffmpeg; also vs_own_rate, against the video's own frame rate). Each side picks its threads
//    for the cores it has. Measure with the whole run held to a set of cores
//    (`taskset -c 0-7 bench_player`): "all" is that set.
//  - Video at 200 % (BM_FullHdVideoAtRatio2, on 2 cores and all): the same 1080p video over the
//    whole of a 3840 x 2160 screen at a device pixel ratio of 2, as the player plays it: the
//    workers make every frame at the screen's device pixels and the window copies it (counter
//    vs_own_rate, at least 1.0: it keeps up with its 30 frames a second), beside
//    `ffmpeg -i clip -vf scale=3840:2160 -pix_fmt bgr0 -f rawvideo /dev/null` on the same cores
//    (vs_ffmpeg_4k_bgr0).
//  - Slide timing (BM_SlideTiming, at ratios 1 and 2): a show of 24-megapixel photos, each on
//    screen for 2.00 s after a 0.5 s cross-fade, played by the player on its own clock as the
//    main program plays it; the time from one slide coming in to the next, over the time the
//    show sets (counter vs_set_time, at most 1.02).
//  - Turned phone video (BM_TurnedPhoneVideo, and BM_TurnedPhoneVideoHevc, on 1 core, 2 cores
//    and all): a 4K H.264 (HEVC) video recorded upright (stored 3840 x 2160 on its side, its
//    display matrix turning it a quarter) played at its own size, 2160 x 3840, every frame
//    decoded, converted, turned and presented in a player of that size, against the same ffmpeg
//    command, which turns it as its display matrix says (counter vs_ffmpeg_bgr0).
// Needs the ffmpeg tool with libx264 and libx265 (scripts/install-deps.sh). The run has two screens (offscreen):
// a 1920 x 1080 one at a ratio of 1 and a 3840 x 2160 one at 200 %.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetVideo.h"
#include "imaging/Anim.h"
#include "platform/Services.h"
#include "platform/media/VideoPlayback.h"
#include "platform/media/VideoReader.h"
#include "shell/CBucketDisplay.h"
#include "shows/CPlayerDlg.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kFadeSeconds = 2.0f;
constexpr int kFadeFramesPerRound = 200;
constexpr int kVideoFrames = 480;
constexpr int kVideoRate = 30;
// A phone's video often starts its pictures a little after its sound.
constexpr double kPicturesStartAfter = 0.2;
constexpr double kLongestNap = 0.005;  // as the player waits between frames

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point start)
{
    return std::max(1e-9, std::chrono::duration<double>(SteadyClock::now() - start).count());
}

// Processor seconds this process (every thread) or its finished children have used.
double processorSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Holds the calling thread, and what it starts from then on, to the first `count` cores of
// those it has; the cores it had come back at the end of the scope.
class PinnedCores {
public:
    explicit PinnedCores(int count)
    {
        ::sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (int cpu = 0; cpu < CPU_SETSIZE && m_cores < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &chosen);
                ++m_cores;
            }
        }
        ::sched_setaffinity(0, sizeof chosen, &chosen);
    }
    ~PinnedCores() { ::sched_setaffinity(0, sizeof m_before, &m_before); }
    PinnedCores(const PinnedCores&) = delete;
    PinnedCores& operator=(const PinnedCores&) = delete;
    int cores() const { return m_cores; }

private:
    cpu_set_t m_before;
    int m_cores = 0;
};

// Runs a tool to its end: wall seconds and the processor seconds of all its threads. Started
// with posix_spawn, which does not fork this process: after a fork every page of ours would be
// copy-on-write, and the first write to each (the player's surface, the frames) would fault
// while our side is being timed.
struct ToolRun {
    bool ok = false;
    double seconds = 0.0;
    double processorSeconds = 0.0;
};

ToolRun runTool(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ToolRun run;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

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

void fillRandom(uint32_t* pixels, size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    for (size_t k = 0; k < count; ++k)
        pixels[k] = rng() & 0x00FFFFFF;
}

class PictureSlide final : public AnimSlide {
public:
    PictureSlide()
    {
        m_picture.Create(kWidth, kHeight);
        fillRandom(m_picture.pixels(), size_t(m_picture.pixelCount()), 7);
    }
    ~PictureSlide() override { m_picture.Free(); }
    bool IsVideoSlide() const override { return false; }
    const Img32& SlidePicture(int, int) override { return m_picture; }

private:
    Img32 m_picture;
};

// A player window whose view is exactly width x height (embedded: no room taken for bars).
std::unique_ptr<CPlayerDlg> playerOfSize(int width, int height)
{
    auto player = std::make_unique<CPlayerDlg>();
    const platform::Rect rect{0, 0, width + 1, height + 1};
    player->Setup(nullptr, true, &rect, false);
    return player;
}

std::unique_ptr<CPlayerDlg> fullHdPlayer() { return playerOfSize(kWidth, kHeight); }

// The peer of the cross-fade: what a programmer would write first. Each channel is
// (wo x departing + wi x arriving) >> 8; the frame then goes row by row into the surface.
class PlainCrossFade {
public:
    PlainCrossFade()
        : m_departing(size_t(kWidth) * kHeight), m_arriving(size_t(kWidth) * kHeight),
          m_frame(size_t(kWidth) * kHeight), m_surface(kWidth, kHeight, QImage::Format_RGB32)
    {
        fillRandom(m_departing.data(), m_departing.size(), 8);
        fillRandom(m_arriving.data(), m_arriving.size(), 7);
    }

    void step(uint32_t wo, uint32_t wi)
    {
        const uint32_t* from = m_departing.data();
        const uint32_t* to = m_arriving.data();
        uint32_t* out = m_frame.data();
        for (size_t k = 0, n = m_frame.size(); k < n; ++k) {
            const uint32_t a = from[k];
            const uint32_t b = to[k];
            const uint32_t red = ((a >> 16 & 0xFF) * wo + (b >> 16 & 0xFF) * wi) >> 8;
            const uint32_t green = ((a >> 8 & 0xFF) * wo + (b >> 8 & 0xFF) * wi) >> 8;
            const uint32_t blue = ((a & 0xFF) * wo + (b & 0xFF) * wi) >> 8;
            out[k] = (b & 0xFF000000u) | red << 16 | green << 8 | blue;
        }
        for (int row = 0; row < kHeight; ++row)
            std::memcpy(m_surface.scanLine(row), out + size_t(row) * kWidth, size_t(kWidth) * 4);
        benchmark::DoNotOptimize(m_surface.constBits());
    }

private:
    std::vector<uint32_t> m_departing;
    std::vector<uint32_t> m_arriving;
    std::vector<uint32_t> m_frame;
    QImage m_surface;
};

void BM_CrossFade(benchmark::State& state)
{
    const PinnedCores pinned(1);
    SetClock& clock = installClock();
    auto player = fullHdPlayer();
    Img32& frame = *player->FrameBuffer();
    PictureSlide slide;
    CAnimCrossFade fade(&slide, kFadeSeconds);
    fade.Start(frame.pixels(), kWidth, kHeight);
    clock.seconds += kFadeSeconds / 2;
    fade.Step(frame.pixels(), kWidth, kHeight);  // from here on every step is half-way
    PlainCrossFade plain;

    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> ratios;
    for (auto _ : state) {
        auto started = SteadyClock::now();
        for (int k = 0; k < kFadeFramesPerRound; ++k) {
            fade.Step(frame.pixels(), kWidth, kHeight);
            player->PresentFrameBuffer();
            benchmark::ClobberMemory();
        }
        ours.push_back(kFadeFramesPerRound / secondsSince(started));
        started = SteadyClock::now();
        for (int k = 0; k < kFadeFramesPerRound; ++k)
            plain.step(128, 128);
        peer.push_back(kFadeFramesPerRound / secondsSince(started));
        ratios.push_back(ours.back() / peer.back());
    }
    fade.FreeBuffers();
    state.counters["frames/s"] = median(ours);
    state.counters["plain_loop_frames/s"] = median(peer);
    state.counters["vs_plain_loop"] = median(ratios);
    platform::Services::setClock(nullptr);
}
BENCHMARK(BM_CrossFade)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

std::string workFolder()
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/quorvane-bench-player";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string fullHdVideo()
{
    const std::string path = workFolder() + "/phone-1080p-" + std::to_string(kVideoFrames) + ".mp4";
    if (std::filesystem::exists(path))
        return path;
    const std::string made = path + ".part.mp4";
    const std::string seconds = std::to_string(kVideoFrames / kVideoRate);
    const ChildRun run = runChild({"ffmpeg", "-nostdin", "-v", "error", "-y",
                                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds,
                                   "-itsoffset", std::to_string(kPicturesStartAfter),
                                   "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=" + std::to_string(kVideoRate) + ":d=" + seconds,
                                   "-map", "1:v", "-map", "0:a", "-fps_mode", "passthrough",
                                   "-c:v", "libx264", "-preset", "medium", "-crf", "20", "-pix_fmt", "yuv420p",
                                   "-c:a", "aac", "-b:a", "128k", made});
    std::error_code error;
    if (run.ok)
        std::filesystem::rename(made, path, error);
    return run.ok && !error ? path : std::string();
}

// Frames per second, and processor milliseconds per frame over every thread.
struct Speed {
    double framesPerSecond = 0.0;
    double processorMs = 0.0;
};

// Where the frames go: at the video's own size onto the screen's corner, or made at the device
// pixels of the place the player gives a video slide on its stage and copied there, as
// CAssetVideo::PlayInWindow does.
enum class Placement { OwnSize, Stage };

// Plays the video through as the player does, presenting every frame: whenever no frame is
// due the clock moves on to the next one decoded, so every frame comes due in turn whatever
// time the video starts at. Its start is left out as ffmpeg's is: measured from the first frame
// shown to the last, per frame after the first.
Speed playThrough(const std::string& video, int cores, CPlayerDlg& player, SetClock& clock, int frames = kVideoFrames,
                  Placement placement = Placement::OwnSize)
{
    platform::VideoPlayback::Options options;
    options.sound = false;
    options.cores = cores;
    options.fourthByte = platform::FourthByte::Opaque;
    auto opened = platform::VideoPlayback::open(video, options);
    if (!opened)
        return {};
    platform::VideoPlayback& playback = *opened.value();
    platform::Rect place{0, 0, playback.width(), playback.height()};
    platform::Rect clip = player.StageRect(VideoStage::Place::Screen);
    if (placement == Placement::Stage) {
        place = CAssetVideo::FrameRect(player, playback.width(), playback.height());
        clip = player.DevicePixels(player.VideoClip());
        playback.setFrameSize(place.width(), place.height());
    }
    clock.seconds = 100.0;
    playback.start();
    platform::VideoFrame32 frame;
    int presented = 0;
    SteadyClock::time_point first;
    double firstProcessor = 0.0;
    for (;;) {
        const auto taken = playback.takeDue(frame);
        if (taken == platform::VideoPlayback::Take::Ended)
            break;
        if (taken == platform::VideoPlayback::Take::Wait) {
            const double ahead = playback.secondsToNext();
            if (ahead > 0.0)
                clock.seconds += ahead;
            else
                playback.waitForNext(kLongestNap);
            continue;
        }
        if (frame.width != place.width() || frame.height != place.height())
            return {};
        player.PresentFrame(frame, place.left, place.top, clip);
        if (++presented == 1) {
            first = SteadyClock::now();
            firstProcessor = processorSeconds(RUSAGE_SELF);
        }
    }
    if (presented != frames)
        return {};
    return {(presented - 1) / secondsSince(first),
            (processorSeconds(RUSAGE_SELF) - firstProcessor) * 1000 / (presented - 1)};
}

// One run of `ffmpeg -i clip -f rawvideo -pix_fmt bgr0 -y /dev/null` over the first `frames`
// frames, on the cores the caller holds, with the threads ffmpeg picks for them. Every frame is
// written as it comes (no frame added or dropped to keep a rate).
ToolRun ffmpegBgr0(const std::string& video, int frames)
{
    return runTool({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-an", "-fps_mode", "passthrough",
                    "-frames:v", std::to_string(frames), "-f", "rawvideo", "-pix_fmt", "bgr0", "-y", "/dev/null"});
}

// ffmpeg's side, its start left out as ours is: each round runs it over every frame and over the
// first alone; a round's speed is its run over every frame less the median run over the first
// (one slow start on a busy machine must not spoil a round), per frame after the first.
struct PeerRuns {
    int frames = kVideoFrames;
    // The peer's run over the video's first so many frames.
    std::function<ToolRun(const std::string& video, int frames)> tool = ffmpegBgr0;
    std::vector<ToolRun> all;
    std::vector<ToolRun> first;

    bool add(const std::string& video)
    {
        first.push_back(tool(video, 1));
        all.push_back(tool(video, frames));
        return first.back().ok && all.back().ok;
    }
    // The speed of each round; 0 for a round that ran faster than a start alone (noise).
    std::vector<Speed> speeds() const
    {
        std::vector<double> startSeconds;
        std::vector<double> startProcessor;
        for (const ToolRun& run : first) {
            startSeconds.push_back(run.seconds);
            startProcessor.push_back(run.processorSeconds);
        }
        const double start = median(startSeconds);
        const double startCpu = median(startProcessor);
        std::vector<Speed> out;
        for (const ToolRun& run : all) {
            if (run.seconds <= start)
                out.push_back({});
            else
                out.push_back({(frames - 1) / (run.seconds - start),
                               (run.processorSeconds - startCpu) * 1000 / (frames - 1)});
        }
        return out;
    }
};

// Each round plays the video through ours (play), then through the peer on the same cores. False,
// with the state told why, when either does not run through.
template <typename Play>
bool runRounds(benchmark::State& state, const std::string& video, const Play& play, PeerRuns& peer,
               std::vector<Speed>& ours)
{
    for (auto _ : state) {
        const Speed own = play();
        if (own.framesPerSecond <= 0) {
            state.SkipWithError("the video does not play through");
            return false;
        }
        ours.push_back(own);
        if (!peer.add(video)) {
            state.SkipWithError("ffmpeg does not run");
            return false;
        }
    }
    return true;
}

// Medians over the rounds: the speeds, and ours over the peer's round by round. Returns our
// median frames per second.
double report(benchmark::State& state, const std::string& name, const std::vector<Speed>& ours,
              const std::vector<Speed>& peer)
{
    std::vector<double> ownFramesPerSecond;
    std::vector<double> ownProcessorMs;
    for (const Speed& speed : ours) {
        ownFramesPerSecond.push_back(speed.framesPerSecond);
        ownProcessorMs.push_back(speed.processorMs);
    }
    state.counters["frames/s"] = median(ownFramesPerSecond);
    state.counters["cpu_ms/frame"] = median(ownProcessorMs);

    std::vector<double> framesPerSecond;
    std::vector<double> processorMs;
    std::vector<double> ratios;
    for (size_t k = 0; k < peer.size() && k < ours.size(); ++k) {
        if (peer[k].framesPerSecond <= 0)
            continue;
        framesPerSecond.push_back(peer[k].framesPerSecond);
        processorMs.push_back(peer[k].processorMs);
        ratios.push_back(ours[k].framesPerSecond / peer[k].framesPerSecond);
    }
    state.counters[name + "_frames/s"] = median(framesPerSecond);
    state.counters[name + "_cpu_ms/frame"] = median(processorMs);
    state.counters["vs_" + name] = median(ratios);
    return median(ownFramesPerSecond);
}

// A video benchmark's runs: on one core, two, and every core the run has (0).
void onOneTwoAndEveryCore(benchmark::internal::Benchmark* run)
{
    run->Arg(1)->Arg(2)->Arg(0)->ArgName("cores")->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_FullHdVideo(benchmark::State& state)
{
    const std::string video = fullHdVideo();
    if (video.empty()) {
        state.SkipWithError("ffmpeg with libx264 is needed to make the video");
        return;
    }
    // 0: every core the run has.
    const PinnedCores pinned(state.range(0) > 0 ? int(state.range(0)) : CPU_SETSIZE);
    SetClock& clock = installClock();
    auto player = fullHdPlayer();
    std::vector<Speed> ours;
    PeerRuns sameCores;
    const auto play = [&] { return playThrough(video, pinned.cores(), *player, clock); };
    if (runRounds(state, video, play, sameCores, ours)) {
        state.counters["cores"] = pinned.cores();
        state.counters["decoding_threads"] = platform::VideoReader::decodingThreads(pinned.cores());
        // ffmpeg on the same cores, with the threads it picks for them.
        state.counters["vs_own_rate"] = report(state, "ffmpeg_bgr0", ours, sameCores.speeds()) / kVideoRate;
    }
    platform::Services::setClock(nullptr);
}
BENCHMARK(BM_FullHdVideo)->Apply(onOneTwoAndEveryCore)->Iterations(9);

// The screen at 200 %, and a player window covering it whole (embedded: no room taken for
// bars), as a full-screen player is once the pointer hides.
QScreen* screenAtRatio2()
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == 2.0)
            return screen;
    }
    return nullptr;
}

std::unique_ptr<CPlayerDlg> playerCovering(QScreen* screen)
{
    auto player = std::make_unique<CPlayerDlg>();
    player->setScreen(screen);
    const QRect g = screen->geometry();
    const platform::Rect rect{g.left(), g.top(), g.left() + g.width() + 1, g.top() + g.height() + 1};
    player->Setup(nullptr, true, &rect, false);
    return player;
}

// ffmpeg doing the same work: decoding, scaling to the screen's device pixels and converting.
ToolRun ffmpegScaledBgr0(const std::string& video, int frames, int width, int height)
{
    return runTool({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-an", "-fps_mode", "passthrough",
                    "-frames:v", std::to_string(frames), "-vf",
                    "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=bilinear", "-f",
                    "rawvideo", "-pix_fmt", "bgr0", "-y", "/dev/null"});
}

void BM_FullHdVideoAtRatio2(benchmark::State& state)
{
    const std::string video = fullHdVideo();
    if (video.empty()) {
        state.SkipWithError("ffmpeg with libx264 is needed to make the video");
        return;
    }
    QScreen* screen = screenAtRatio2();
    if (!screen) {
        state.SkipWithError("no screen at 200 %");
        return;
    }
    // 0: every core the run has.
    const PinnedCores pinned(state.range(0) > 0 ? int(state.range(0)) : CPU_SETSIZE);
    SetClock& clock = installClock();
    auto player = playerCovering(screen);
    const QSize device = player->surface().size();
    std::vector<Speed> ours;
    PeerRuns peer;
    peer.tool = [&](const std::string& path, int frames) {
        return ffmpegScaledBgr0(path, frames, device.width(), device.height());
    };
    const auto play = [&] { return playThrough(video, pinned.cores(), *player, clock, kVideoFrames, Placement::Stage); };
    if (runRounds(state, video, play, peer, ours)) {
        state.counters["cores"] = pinned.cores();
        state.counters["screen_width"] = device.width();
        state.counters["screen_height"] = device.height();
        state.counters["vs_own_rate"] = report(state, "ffmpeg_4k_bgr0", ours, peer.speeds()) / kVideoRate;
    }
    platform::Services::setClock(nullptr);
}
BENCHMARK(BM_FullHdVideoAtRatio2)->Arg(2)->Arg(0)->ArgName("cores")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;
constexpr int kShowPhotos = 8;
constexpr int kDisplayMs = 2000;
constexpr int kTransitionMs = 500;

// Camera-size photos with a camera's grain (so that decoding them costs what a camera's does),
// made once by ffmpeg into the work folder.
std::vector<std::string> cameraPhotos()
{
    std::vector<std::string> photos;
    for (int n = 0; n < kShowPhotos; ++n) {
        const std::string path = workFolder() + "/camera-" + std::to_string(n) + ".jpg";
        if (!std::filesystem::exists(path)) {
            const ChildRun run = runChild(
                {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                 "testsrc2=s=" + std::to_string(kPhotoWidth) + "x" + std::to_string(kPhotoHeight) +
                     ",hue=h=" + std::to_string(n * 45) + ",noise=alls=24:allf=u",
                 "-frames:v", "1", "-q:v", "3", path + ".part.jpg"});
            std::error_code error;
            if (run.ok)
                std::filesystem::rename(path + ".part.jpg", path, error);
            if (!run.ok || error)
                return {};
        }
        photos.push_back(path);
    }
    return photos;
}

// The show played by the player on its own clock (the main program's way), in a window covering
// the screen of the ratio: the seconds from each slide coming in to the next.
std::vector<double> slidePeriods(const std::vector<std::string>& photos, QScreen* screen)
{
    CBucketDisplay strip;
    for (const std::string& photo : photos)
        strip.AddFile(photo, false);
    CAssetBucketDB& list = *strip.GetBucket();
    list.settings[CAssetBucketDB::kTransitionType] = kAnimCrossFade;
    list.settings[CAssetBucketDB::kTransitionTime] = kTransitionMs;
    list.settings[CAssetBucketDB::kDisplayTime] = kDisplayMs;
    list.settings[CAssetBucketDB::kShowTitles] = 0;
    list.settings[CAssetBucketDB::kShowCaptions] = 0;
    list.settings[CAssetBucketDB::kShowPhotoDates] = 0;
    CPlayerDlg player;
    player.setScreen(screen);
    const QRect g = screen->geometry();
    const platform::Rect rect{g.left(), g.top(), g.left() + g.width() + 1, g.top() + g.height() + 1};
    player.Setup(&strip, true, &rect, false);
    std::vector<SteadyClock::time_point> shown;
    player.onSlideShown = [&](int) { shown.push_back(SteadyClock::now()); };
    player.exec();
    std::vector<double> periods;
    for (size_t k = 1; k < shown.size(); ++k)
        periods.push_back(std::chrono::duration<double>(shown[k] - shown[k - 1]).count());
    return periods;
}

void BM_SlideTiming(benchmark::State& state)
{
    const std::vector<std::string> photos = cameraPhotos();
    if (photos.empty()) {
        state.SkipWithError("ffmpeg is needed to make the photos");
        return;
    }
    QScreen* screen = state.range(0) == 2 ? screenAtRatio2() : QGuiApplication::primaryScreen();
    if (!screen) {
        state.SkipWithError("no screen at that ratio");
        return;
    }
    platform::Services::setClock(nullptr);  // the player's own clock
    std::vector<double> periods;
    for (auto _ : state) {
        const std::vector<double> run = slidePeriods(photos, screen);
        if (run.size() + 1 != photos.size()) {
            state.SkipWithError("the show did not play through");
            break;
        }
        periods.insert(periods.end(), run.begin(), run.end());
    }
    const double set = (kDisplayMs + kTransitionMs) / 1000.0;
    state.counters["ratio"] = screen->devicePixelRatio();
    state.counters["set_period_s"] = set;
    state.counters["period_s"] = median(periods);
    state.counters["longest_period_s"] = periods.empty() ? 0.0 : *std::max_element(periods.begin(), periods.end());
    state.counters["vs_set_time"] = median(periods) / set;
}
BENCHMARK(BM_SlideTiming)->Arg(1)->Arg(2)->ArgName("ratio")->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// Two offscreen screens side by side: a 1920 x 1080 one at a ratio of 1 (the primary) and a
// 3840 x 2160 one at 200 %. The description goes into the work folder.
std::string offscreenScreens()
{
    const std::string path = workFolder() + "/screens.json";
    std::ofstream out(path, std::ios::trunc);
    out << R"({"screens": [)"
        << R"({"name": "1080p", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
        << R"({"name": "4K at 200 %", "x": 1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})";
    return path;
}


// The phone videos: 4K, stored on their side, in H.264 (main profile) or HEVC.
constexpr int kPhoneWidth = 3840;
constexpr int kPhoneHeight = 2160;
constexpr int kPhoneFrames = 180;

// The video with a display matrix that turns it a quarter: true when the reader finds the turn.
bool turnedAQuarter(const std::string& path)
{
    auto reader = platform::VideoReader::open(path);
    return reader && ((*reader)->turn() == 90 || (*reader)->turn() == 270);
}

// Made once and kept in the work folder; "" when ffmpeg cannot make it.
std::string turnedPhoneVideo(const std::string& codec)
{
    const std::string path = workFolder() + "/phone-4k-upright-" + codec + "-" + std::to_string(kPhoneFrames) + ".mp4";
    if (std::filesystem::exists(path))
        return path;
    const std::string stored = path + ".stored.mp4";
    const std::string seconds = std::to_string(kPhoneFrames / kVideoRate);
    std::vector<std::string> make = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=s=" + std::to_string(kPhoneWidth) + "x" + std::to_string(kPhoneHeight)
                                         + ":r=" + std::to_string(kVideoRate) + ":d=" + seconds};
    if (codec == "hevc")
        make.insert(make.end(), {"-c:v", "libx265", "-preset", "faster", "-crf", "24", "-tag:v", "hvc1"});
    else
        make.insert(make.end(), {"-c:v", "libx264", "-profile:v", "main", "-preset", "fast", "-crf", "20"});
    make.insert(make.end(), {"-pix_fmt", "yuv420p", stored});
    if (!runChild(make).ok)
        return {};
    // The turn goes into the display matrix without coding the pictures again: through the
    // input option of FFmpeg 6 and later, or the rotate tag that the MP4 writer of 5.1 reads.
    const std::string turned = path + ".part.mp4";
    bool ok = runChild({"ffmpeg", "-nostdin", "-v", "error", "-y", "-display_rotation", "-90", "-i", stored, "-c",
                        "copy", turned})
                  .ok
           && turnedAQuarter(turned);
    if (!ok)
        ok = runChild({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", stored, "-c", "copy", "-metadata:s:v:0",
                       "rotate=90", turned})
                 .ok
          && turnedAQuarter(turned);
    std::error_code error;
    std::filesystem::remove(stored, error);
    if (ok)
        std::filesystem::rename(turned, path, error);
    return ok && !error ? path : std::string();
}

// Plays the turned video through in a player of its shown size, beside ffmpeg on the same cores.
void measureTurned(benchmark::State& state, const std::string& codec)
{
    const std::string video = turnedPhoneVideo(codec);
    if (video.empty()) {
        state.SkipWithError("ffmpeg with libx264 and libx265 is needed to make the video");
        return;
    }
    const PinnedCores pinned(state.range(0) > 0 ? int(state.range(0)) : CPU_SETSIZE);
    SetClock& clock = installClock();
    // The frames come at the video's shown size, turned: a player as large as that.
    auto player = playerOfSize(kPhoneHeight, kPhoneWidth);
    std::vector<Speed> ours;
    PeerRuns sameCores;
    sameCores.frames = kPhoneFrames;
    const auto play = [&] { return playThrough(video, pinned.cores(), *player, clock, kPhoneFrames); };
    if (runRounds(state, video, play, sameCores, ours)) {
        state.counters["cores"] = pinned.cores();
        report(state, "ffmpeg_bgr0", ours, sameCores.speeds());
    }
    platform::Services::setClock(nullptr);
}

void BM_TurnedPhoneVideo(benchmark::State& state) { measureTurned(state, "h264"); }
BENCHMARK(BM_TurnedPhoneVideo)->Apply(onOneTwoAndEveryCore)->Iterations(5);

void BM_TurnedPhoneVideoHevc(benchmark::State& state) { measureTurned(state, "hevc"); }
BENCHMARK(BM_TurnedPhoneVideoHevc)->Apply(onOneTwoAndEveryCore)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + offscreenScreens()).c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
