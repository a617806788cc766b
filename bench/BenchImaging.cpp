// The imaging core at the sizes it meets: a 12-megapixel photo resampled into a thumbnail and a
// display image through its summed-area table, turned into a 1024 x 768 display, and every edit
// applied to it. Figures are megapixels per second ("MP/s") of the picture each step walks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#include "imaging/ImgSAT32.h"
#include "imaging/Img32.h"
#include "imaging/XForm.h"

namespace {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;

// A photo-like picture: smooth gradients with noise, so histograms and neighbourhoods are varied.
const Img32& photo()
{
    static const Img32 picture = [] {
        Img32 img;
        img.Create(kPhotoWidth, kPhotoHeight);
        std::mt19937 rng(42);
        for (int r = 0; r < kPhotoHeight; ++r) {
            uint32_t* row = img.row(r);
            for (int x = 0; x < kPhotoWidth; ++x) {
                const uint32_t noise = rng() & 0x1F1F1F;
                const uint32_t base = uint32_t((x * 200 / kPhotoWidth) << 16 | (r * 200 / kPhotoHeight) << 8 |
                                               ((x + r) * 100 / (kPhotoWidth + kPhotoHeight)));
                row[x] = base + noise;
            }
        }
        // Touch a table's worth of memory once, so the first timed build does not pay for the
        // process's first use of that much memory.
        ImgSAT32 warm;
        warm.Build(img);
        return img;
    }();
    return picture;
}

void reportMegapixels(benchmark::State& state, int64_t pixelsPerIteration)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(pixelsPerIteration) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Table build plus resample into a target of the given size (source megapixels per second).
void BM_SatBuildAndResample(benchmark::State& state)
{
    Img32 target;
    target.Create(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        ImgSAT32 sat;
        sat.Build(photo());
        sat.ResampleTo(target);
        benchmark::DoNotOptimize(target.pixels());
    }
    reportMegapixels(state, photo().pixelCount());
    target.Free();
}
BENCHMARK(BM_SatBuildAndResample)->Args({120, 120})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SatBuild(benchmark::State& state)
{
    for (auto _ : state) {
        ImgSAT32 sat;
        sat.Build(photo());
        benchmark::DoNotOptimize(&sat);
    }
    reportMegapixels(state, photo().pixelCount());
}
BENCHMARK(BM_SatBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The resample alone from a built table (target megapixels per second).
void BM_ResampleOnly(benchmark::State& state)
{
    ImgSAT32 sat;
    sat.Build(photo());
    Img32 target;
    target.Create(1024, 768);
    for (auto _ : state) {
        sat.ResampleTo(target);
        benchmark::DoNotOptimize(target.pixels());
    }
    reportMegapixels(state, target.pixelCount());
    target.Free();
}
BENCHMARK(BM_ResampleOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Turning by 0.3 radians into a 1024 x 768 display from a built table (target megapixels per second).
void BM_DrawTransformed(benchmark::State& state)
{
    ImgSAT32 sat;
    sat.Build(photo());
    Img32 target;
    target.Create(1024, 768);
    for (auto _ : state) {
        sat.DrawTransformed(target, 0.3f);
        benchmark::DoNotOptimize(target.pixels());
    }
    reportMegapixels(state, target.pixelCount());
    target.Free();
}
BENCHMARK(BM_DrawTransformed)->Unit(benchmark::kMillisecond)->UseRealTime();

// One edit applied to a fresh copy of the 12-megapixel picture each time (the copy is not timed).
void BM_Edit(benchmark::State& state)
{
    const int id = int(state.range(0));
    std::unique_ptr<CXFormBase> edit = CreateXForm(id);
    if (auto* r = dynamic_cast<CXFormRotate*>(edit.get()))
        r->angle = 0.3f;
    if (auto* z = dynamic_cast<CXFormZoomWindow*>(edit.get()))
        z->rect = {1000, 750, 3000, 2250};
    if (auto* e = dynamic_cast<CXFormRedEye*>(edit.get()))
        e->point = {2000, 1500};
    state.SetLabel(XFormDumpName(id)[0] ? XFormDumpName(id) : id == kXFormSepia ? "Sepia" : "RedEye");
    Img32 work;
    work.Create(kPhotoWidth, kPhotoHeight);
    for (auto _ : state) {
        state.PauseTiming();
        work.Free();
        work.CopyFromImage(photo());
        state.ResumeTiming();
        edit->Apply(work);
        benchmark::DoNotOptimize(work.pixels());
    }
    reportMegapixels(state, photo().pixelCount());
    work.Free();
}
BENCHMARK(BM_Edit)
    ->ArgName("kind")
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int id : {kXFormBrightness, kXFormContrast, kXFormDesaturate, kXFormSepia, kXFormHistEq,
                       kXFormHistAdjust, kXFormSharpen, kXFormBritContr, kXFormDespeckle, kXFormRedEye, kXFormMirror,
                       kXFormRotateCCW, kXFormRotate, kXFormZoomWindow})
            b->Arg(id);
    })
    ->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
