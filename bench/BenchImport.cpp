// The import of 96 photo-like JPEGs into a fresh collection (items, thumbnails, the thumbnail
// file and the database), side by side with vipsthumbnail making 120 x 120 thumbnails of the
// same files: on one core, and with every core (vipsthumbnail eight-wide through xargs -P8).
// Both run as fresh processes, one after the other in each iteration; the import's peak memory
// is its process's largest resident set.
//
// The photos (12 and 24 megapixels) are made once by ImageMagick's plasma fractal, softened and
// saved at quality 90, and kept in /tmp between runs; without ImageMagick, by our own encoder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchCollectionRoot.h"
#include "ChildProcess.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Img32.h"
#include "imaging/formats/JpegCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 96;
constexpr int kDistinctPhotos = 8;
constexpr char kChildFlag[] = "--import-child";

std::string imageMagick()
{
    for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert-im7.q16", "/usr/bin/magick"}) {
        if (::access(candidate, X_OK) == 0)
            return candidate;
    }
    return {};
}

// Our own stand-in when ImageMagick is missing: smooth light and colour with fine grain.
bool encodeOwnPhoto(const std::string& path, int width, int height, int seed)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::mt19937 random{uint32_t(seed)};
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double light = 0.5 + 0.25 * std::sin(x * 0.004 + seed) * std::cos(y * 0.003) + 0.1 * std::sin((x + y) * 0.05);
            auto channel = [&](double tint) { return uint32_t(std::clamp(int(255 * light * tint) + grain(random), 0, 255)); };
            pixels[size_t(y) * size_t(width) + size_t(x)] = channel(1.1) << 16 | channel(0.9) << 8 | channel(0.7);
        }
    }
    auto jpeg = imaging::encodeJpeg(pixels.data(), width, height);
    if (!jpeg)
        return false;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
    return true;
}

// The folder of kPhotos photos of width x height, made on first use.
std::string photoFolder(int width, int height)
{
    const std::string folder = "/tmp/quorvane-bench-photos-" + std::to_string(width) + "x" + std::to_string(height);
    auto name = [&](int i) { return folder + "/photo" + std::to_string(100 + i) + ".jpg"; };
    if (fs::exists(name(kPhotos - 1)))
        return folder;
    fs::create_directories(folder);
    const std::string magick = imageMagick();
    for (int i = 0; i < kDistinctPhotos; ++i) {
        const std::string base = folder + "/base" + std::to_string(i) + ".jpg";
        const bool made = !magick.empty()
            ? runChild({magick, "-size", std::to_string(width) + "x" + std::to_string(height), "-seed",
                        std::to_string(11 + i), "plasma:fractal", "-blur", "0x1.5", "-quality", "90", base})
                  .ok
            : encodeOwnPhoto(base, width, height, i);
        if (!made)
            std::abort();
    }
    for (int i = 0; i < kPhotos; ++i)
        fs::copy_file(folder + "/base" + std::to_string(i % kDistinctPhotos) + ".jpg", name(i),
                      fs::copy_options::overwrite_existing);
    for (int i = 0; i < kDistinctPhotos; ++i)
        fs::remove(folder + "/base" + std::to_string(i) + ".jpg");
    return folder;
}

std::vector<std::string> photosIn(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(folder))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The child: a fresh collection whose topic "Photos" holds the photos (linked) in its
// Unranked folder, imported once. Prints the number of items made.
int importChild(const std::string& folder)
{
    BenchCollectionRoot home;
    const std::string unranked = home.root() + "/Photos/Unranked";
    fs::create_directories(unranked);
    for (const std::string& photo : photosIn(folder))
        fs::create_symlink(photo, unranked + "/" + fs::path(photo).filename().string());
    g_mainDB = new CMainAssetDB;
    const int changes = home.tree().ImportNewFiles();
    const int items = g_mainDB->GetCount();
    delete g_mainDB;
    g_mainDB = nullptr;
    std::printf("%d %d\n", changes, items);
    return items == kPhotos ? 0 : 1;
}

// vipsthumbnail over the same files: one process on one core, or eight processes of twelve
// files each through xargs.
ChildRun runVips(const std::vector<std::string>& photos, const std::string& out, bool allCores)
{
    fs::remove_all(out);
    fs::create_directories(out);
    if (!allCores) {
        std::vector<std::string> argv = {"vipsthumbnail", "-s", "120x120", "-o", out + "/%s.jpg"};
        argv.insert(argv.end(), photos.begin(), photos.end());
        return runChild(argv, {{"VIPS_CONCURRENCY", "1"}}, true);
    }
    const std::string list = out + "/list.txt";
    {
        std::ofstream file(list);
        for (const std::string& p : photos)
            file << p << "\n";
    }
    return runChild({"xargs", "-a", list, "-P8", "-n", std::to_string(kPhotos / 8), "vipsthumbnail", "-s", "120x120",
                     "-o", out + "/%s.jpg"});
}

void BM_ImportPhotos(benchmark::State& state)
{
    const int megapixels = int(state.range(0));
    const bool allCores = state.range(1) != 0;
    const std::string folder = megapixels == 24 ? photoFolder(6000, 4000) : photoFolder(4000, 3000);
    const std::vector<std::string> photos = photosIn(folder);
    const std::string vipsOut = "/tmp/quorvane-bench-vips-out";
    double ours = 0, theirs = 0, peak = 0, theirPeak = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> env;
        if (!allCores)
            env.emplace_back("QUORVANE_THREADS", "1");
        const ChildRun import = runChild({selfPath(), kChildFlag, folder}, env, !allCores);
        const ChildRun vips = runVips(photos, vipsOut, allCores);
        if (!import.ok || !vips.ok) {
            state.SkipWithError(import.ok ? "vipsthumbnail failed (is libvips-tools installed?)" : "import failed");
            break;
        }
        state.SetIterationTime(import.seconds);
        ours += import.seconds;
        theirs += vips.seconds;
        peak = std::max(peak, import.peakMB);
        theirPeak = std::max(theirPeak, vips.peakMB);
    }
    fs::remove_all(vipsOut);
    if (theirs > 0)
        state.counters["vs_vipsthumbnail"] = ours / theirs;
    state.counters["peak_MB"] = peak;
    state.counters["vips_peak_MB"] = theirPeak;
    state.counters["photos"] = kPhotos;
}
BENCHMARK(BM_ImportPhotos)
    ->ArgNames({"megapixels", "all_cores"})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0)
        return importChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
