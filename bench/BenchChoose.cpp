// Entering the CHOOSE screen with 200 and with 1,000 camera-like 12-megapixel JPEGs (5 to 6 MB,
// quality 92 with grain) waiting in "_New", to the last display image of the waiting strip ready (and the first waiting picture
// in the show box), side by side with vipsthumbnail making 120 x 120 thumbnails of the same
// files with the same cores (one vipsthumbnail process per core through xargs). Both run as
// fresh processes, one after the other in each iteration; the screen's peak memory is its
// process's largest resident set, which must not grow much with the number of photos waiting.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchCollectionRoot.h"
#include "BenchPhotos.h"
#include "ChildProcess.h"
#include "choose/CRankDlg.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "platform/Parallel.h"
#include "shell/CBucketDisplay.h"

namespace fs = std::filesystem;

namespace {

constexpr char kChildFlag[] = "--choose-child";

// The child: a fresh collection whose "_New" holds the photos (linked); the CHOOSE screen opens
// over it and loads them. Prints the items loaded and the seconds from opening the screen to
// the end of its loading.
int chooseChild(int argc, char** argv, const std::string& folder, int photos)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QUORVANE_SYSTEM_DIR", QUORVANE_BENCH_DATA_DIR, 1);
    BenchCollectionRoot home;
    QApplication application(argc, argv);
    const std::string waiting = home.root() + "/_New";
    for (const auto& entry : fs::directory_iterator(waiting))
        fs::remove_all(entry.path());
    for (const std::string& photo : photosIn(folder))
        fs::create_symlink(photo, waiting + "/" + fs::path(photo).filename().string());
    g_muteSoundEffects = true;
    g_logger = new CLogger;
    g_mainDB = new CMainAssetDB;
    int loaded = 0;
    double seconds = 0;
    {
        const auto start = std::chrono::steady_clock::now();
        CRankDlg screen;
        screen.show();
        while (!screen.contentLoaded || screen.loading)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        loaded = screen.sourceBox()->GetCount() + screen.showBox()->GetCount();
    }
    delete g_mainDB;
    g_mainDB = nullptr;
    delete g_logger;
    g_logger = nullptr;
    std::printf("%d %f\n", loaded, seconds);
    return loaded == photos ? 0 : 1;
}

void BM_EnterChooseWithWaitingPhotos(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string folder = cameraPhotoFolder(4000, 3000, count);
    const std::vector<std::string> photos = photosIn(folder);
    const std::string vipsOut = "/tmp/quorvane-bench-vips-choose";
    const int cores = platform::processorCores();
    double ours = 0, theirs = 0, screenSeconds = 0, peak = 0;
    for (auto _ : state) {
        const ChildRun choose = runChild({selfPath(), kChildFlag, folder, std::to_string(count)});
        const ChildRun vips = runVips(photos, vipsOut, cores);
        if (!choose.ok || !vips.ok) {
            state.SkipWithError(choose.ok ? "vipsthumbnail failed (is libvips-tools installed?)" : "CHOOSE failed");
            break;
        }
        state.SetIterationTime(choose.seconds);
        ours += choose.seconds;
        theirs += vips.seconds;
        int items = 0;
        double seconds = 0;
        if (std::sscanf(choose.output.c_str(), "%d %lf", &items, &seconds) == 2)
            screenSeconds += seconds;
        peak = std::max(peak, choose.peakMB);
    }
    fs::remove_all(vipsOut);
    if (theirs > 0) {
        state.counters["vs_vipsthumbnail"] = ours / theirs;
        state.counters["screen_vs_vipsthumbnail"] = screenSeconds / theirs;
    }
    state.counters["peak_MB"] = peak;
    state.counters["photos"] = count;
    state.counters["cores"] = cores;
    state.counters["file_MB"] = meanFileMB(photos);
}
BENCHMARK(BM_EnterChooseWithWaitingPhotos)
    ->ArgName("photos")
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0)
        return chooseChild(argc, argv, argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
