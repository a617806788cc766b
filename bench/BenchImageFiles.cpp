// Loading a 12-megapixel photograph at full size, and scaled down while decoding to a
// thumbnail and to a screen.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "imaging/Img32.h"
#include "imaging/formats/JpegCodec.h"

namespace {

// Smooth light and colour with fine grain, as a photograph compresses; made once per run.
const std::string& photoPath()
{
    // The picture is built, encoded and written only on the first call; later calls return the
    // same path, so its cost stays out of the timed loops.
    static const std::string path = [] {
        constexpr int kWidth = 4000, kHeight = 3000;
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> grain(-6, 6);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Light ranges from 0.15 to 0.85; at x = 0, y = 0 both sine terms are zero, giving
                // 0.5.
                const double light = 0.5 + 0.25 * std::sin(x * 0.004) * std::cos(y * 0.003) + 0.1 * std::sin((x + y) * 0.05);
                auto channel = [&](double tint) {
                    // Each channel is light times its tint on a 0 to 255 scale, plus grain of -6
                    // to 6, clamped; at light 0.5 the red tint 1.1 gives 140, so grain leaves it
                    // between 134 and 146.
                    return uint32_t(std::clamp(int(255 * light * tint) + grain(random), 0, 255));
                };
                pixels[size_t(y) * kWidth + size_t(x)] = channel(1.1) << 16 | channel(0.9) << 8 | channel(0.7);
            }
        }
        const std::vector<uint8_t> jpeg = imaging::encodeJpeg(pixels.data(), kWidth, kHeight).value();
        const std::string file = std::filesystem::temp_directory_path() / "quorvane-bench-photo.jpg";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        return file;
    }();
    return path;
}

void BM_LoadAny(benchmark::State& state)
{
    const std::string& path = photoPath();
    for (auto _ : state) {
        Img32 img;
        // The image is freed at the end of every iteration, so each load pays for its own pixel
        // memory.
        if (!img.LoadAny(path))
            state.SkipWithError("LoadAny failed");
        benchmark::DoNotOptimize(img.pixels());
        img.Free();
    }
}
BENCHMARK(BM_LoadAny)->Unit(benchmark::kMillisecond);

void BM_LoadScaled(benchmark::State& state)
{
    const std::string& path = photoPath();
    // The two argument pairs ask for a 120 x 120 thumbnail and a 1024 x 768 screen.
    const int width = int(state.range(0)), height = int(state.range(1));
    for (auto _ : state) {
        Img32 img;
        if (!img.LoadScaled(path, width, height))
            state.SkipWithError("LoadScaled failed");
        benchmark::DoNotOptimize(img.pixels());
        img.Free();
    }
}
BENCHMARK(BM_LoadScaled)->Args({120, 120})->Args({1024, 768})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
