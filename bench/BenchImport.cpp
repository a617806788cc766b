// The import of camera-like photos (12 megapixels of 5 to 6 MB and 24 of 10 to 12, quality 92
// with grain) into a fresh collection (items, thumbnails, the thumbnail file and the database),
// side by side with vipsthumbnail making 120 x 120 thumbnails of the same files: on one core, and
// with every core (vipsthumbnail eight-wide through xargs -P8). Both run as fresh processes, one
// after the other in each iteration; the import's peak memory is its process's largest resident
// set, which must not grow with the number of photos.
//
// BM_ImportInOptionsDialog is the import as a user runs it in the program: a process with Qt's
// application, the process-wide objects and the options dialog, whose "Clean db and add assets"
// checks the collection and takes in 10,000 photos (smaller ones, so that the run stays short:
// the thumbnails the import makes are what grows with the count). Its peak is the whole
// program's.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchCollectionRoot.h"
#include "BenchPhotos.h"
#include "ChildProcess.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "shell/COptionsDlg.h"

namespace fs = std::filesystem;

namespace {

constexpr char kChildFlag[] = "--import-child";
constexpr char kDialogChildFlag[] = "--dialog-child";

// A fresh collection whose topic "Photos" holds the photos (linked) in its Unranked folder.
void linkPhotos(BenchCollectionRoot& home, const std::string& folder)
{
    const std::string unranked = home.root() + "/Photos/Unranked";
    fs::create_directories(unranked);
    for (const std::string& photo : photosIn(folder))
        fs::create_symlink(photo, unranked + "/" + fs::path(photo).filename().string());
}

// The child: the photos imported once. Prints the number of items made.
int importChild(const std::string& folder, int photos)
{
    BenchCollectionRoot home;
    linkPhotos(home, folder);
    g_mainDB = new CMainAssetDB;
    const int changes = home.tree().ImportNewFiles();
    const int items = g_mainDB->GetCount();
    delete g_mainDB;
    g_mainDB = nullptr;
    std::printf("%d %d\n", changes, items);
    return items == photos ? 0 : 1;
}

// The child: the program's objects and the options dialog, whose update with import takes the
// photos in.
int dialogChild(int argc, char** argv, const std::string& folder, int photos)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QUORVANE_SYSTEM_DIR", QUORVANE_BENCH_DATA_DIR, 1);
    BenchCollectionRoot home;
    linkPhotos(home, folder);
    QApplication application(argc, argv);
    g_muteSoundEffects = true;
    g_logger = new CLogger;
    g_mainDB = new CMainAssetDB;
    g_mainDB->Load();
    int items = 0;
    {
        COptionsDlg dialog;
        dialog.show();
        QApplication::processEvents();
        dialog.OnCleanAndAdd();
        items = g_mainDB->GetCount();
    }
    delete g_mainDB;
    g_mainDB = nullptr;
    delete g_logger;
    g_logger = nullptr;
    std::printf("%d\n", items);
    return items == photos ? 0 : 1;
}

void BM_ImportPhotos(benchmark::State& state)
{
    const int megapixels = int(state.range(0));
    const bool allCores = state.range(1) != 0;
    const int count = int(state.range(2));
    const std::string folder = megapixels == 24 ? cameraPhotoFolder(6000, 4000, count) : cameraPhotoFolder(4000, 3000, count);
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
    state.counters["file_MB"] = meanFileMB(photos);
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

// The whole program's peak while the options dialog imports, beside vipsthumbnail on the same
// files with the same cores.
void BM_ImportInOptionsDialog(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string folder = cameraPhotoFolder(1600, 1200, count);
    const std::vector<std::string> photos = photosIn(folder);
    const std::string vipsOut = "/tmp/quorvane-bench-vips-dialog";
    double ours = 0, theirs = 0, peak = 0;
    for (auto _ : state) {
        const ChildRun import = runChild({selfPath(), kDialogChildFlag, folder, std::to_string(count)});
        const ChildRun vips = runVips(photos, vipsOut, 8);
        if (!import.ok || !vips.ok) {
            state.SkipWithError(import.ok ? "vipsthumbnail failed (is libvips-tools installed?)" : "import failed");
            break;
        }
        state.SetIterationTime(import.seconds);
        ours += import.seconds;
        theirs += vips.seconds;
        peak = std::max(peak, import.peakMB);
    }
    fs::remove_all(vipsOut);
    if (theirs > 0)
        state.counters["vs_vipsthumbnail"] = ours / theirs;
    state.counters["peak_MB"] = peak;
    state.counters["photos"] = count;
    state.counters["file_MB"] = meanFileMB(photos);
}
BENCHMARK(BM_ImportInOptionsDialog)
    ->ArgName("photos")
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0)
        return importChild(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], kDialogChildFlag) == 0)
        return dialogChild(argc, argv, argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
