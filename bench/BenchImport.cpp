// The import of 100 and of 1,000 photo-like JPEGs into a fresh collection (items, thumbnails,
// the thumbnail file and the database), side by side with vipsthumbnail making 120 x 120
// thumbnails of the same files: on one core, and with every core (vipsthumbnail eight-wide
// through xargs -P8). Both run as fresh processes, one after the other in each iteration; the
// import's peak memory is its process's largest resident set, which must not grow with the
// number of photos.
//
// The photos (12 and 24 megapixels) are made once by ImageMagick's plasma fractal, softened and
// saved at quality 90, and kept in /tmp between runs; without ImageMagick, by our own encoder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchCollectionRoot.h"
#include "BenchPhotos.h"
#include "ChildProcess.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Img32.h"
#include "imaging/formats/JpegCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr char kChildFlag[] = "--import-child";

// The child: a fresh collection whose topic "Photos" holds the photos (linked) in its
// Unranked folder, imported once. Prints the number of items made.
int importChild(const std::string& folder, int photos)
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
    return items == photos ? 0 : 1;
}

void BM_ImportPhotos(benchmark::State& state)
{
    const int megapixels = int(state.range(0));
    const bool allCores = state.range(1) != 0;
    const int count = int(state.range(2));
    const std::string folder = megapixels == 24 ? photoFolder(6000, 4000, count) : photoFolder(4000, 3000, count);
    const std::vector<std::string> photos = photosIn(folder);
    const std::string vipsOut = "/tmp/quorvane-bench-vips-out";
    double ours = 0, theirs = 0, peak = 0, theirPeak = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> env;
        if (!allCores)
            env.emplace_back("QUORVANE_THREADS", "1");
        const ChildRun import = runChild({selfPath(), kChildFlag, folder, std::to_string(count)}, env, !allCores);
        const ChildRun vips = runVips(photos, vipsOut, allCores ? 8 : 1);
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
    state.counters["photos"] = count;
}
BENCHMARK(BM_ImportPhotos)
    ->ArgNames({"megapixels", "all_cores", "photos"})
    ->Args({12, 0, 100})
    ->Args({12, 1, 100})
    ->Args({24, 0, 100})
    ->Args({24, 1, 100})
    ->Args({12, 0, 1000})
    ->Args({12, 1, 1000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0)
        return importChild(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
