// The slide transitions at the size of a full-HD screen: one step of each kind, half-way through,
// against a plain copy of one frame. A step should cost no more than a few frame copies.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "imaging/Anim.h"
#include "platform/Services.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kDuration = 2.0f;

// A counter that stands still, so that every step lands at the same moment of the transition.
class StillClock final : public platform::ClockService {
public:
    int64_t now() override { return 0; }
    double counterSeconds() override { return seconds; }
    double seconds = 100.0;
};

Img32 noisePicture(uint32_t seed)
{
    Img32 img;
    img.Create(kWidth, kHeight);
    std::mt19937 rng(seed);
    for (int64_t k = 0; k < img.pixelCount(); ++k)
        img.pixels()[k] = rng() & 0x00FFFFFF;
    return img;
}

class PictureSlide final : public AnimSlide {
public:
    PictureSlide() : m_picture(noisePicture(1)) {}
    bool IsVideoSlide() const override { return false; }
    const Img32& SlidePicture(int, int) override { return m_picture; }

private:
    Img32 m_picture;
};

void reportFrames(benchmark::State& state)
{
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_CopyFrame(benchmark::State& state)
{
    const Img32 source = noisePicture(2);
    Img32 frame = noisePicture(3);
    for (auto _ : state) {
        std::memcpy(frame.pixels(), source.pixels(), size_t(frame.pixelCount()) * 4);
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond);

void BM_TransitionStep(benchmark::State& state)
{
    auto owned = std::make_unique<StillClock>();
    StillClock* clock = owned.get();
    platform::Services::setClock(std::move(owned));

    PictureSlide slide;
    Img32 frame = noisePicture(3);
    std::unique_ptr<CAnimBase> anim = CreateAnim(int32_t(state.range(0)), &slide);
    anim->SetDuration(kDuration);
    anim->Start(frame.pixels(), kWidth, kHeight);
    clock->seconds += kDuration / 2;
    anim->Step(frame.pixels(), kWidth, kHeight);  // from here on every step is half-way
    for (auto _ : state) {
        anim->Step(frame.pixels(), kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    anim->FreeBuffers();
    platform::Services::setClock(nullptr);
    reportFrames(state);
}
BENCHMARK(BM_TransitionStep)
    ->ArgName("kind")
    ->DenseRange(kAnimWipe, kAnimReveal)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
