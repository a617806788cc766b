// The photo mosaic over a 100,000-picture collection: a 1280 x 1024 target at tile size 10
// (13,107 tiles).
//  - Side by side with metapixel (the photo-mosaic tool), each doing the whole job in a fresh
//    process, one after the other in every iteration (counter vs_metapixel, time over time):
//    ours starts, reads the collection database from its file, decodes the PNG target, matches
//    every tile, reads each tile's picture from the thumbnail file, draws the mosaic and writes
//    it as a PNG; metapixel starts, reads the tables of a library it prepared of as many pictures
//    as the collection holds, decodes the same PNG target, matches every tile, reads each tile's
//    picture, draws the mosaic and writes it as a PNG. metapixel runs on one core; ours on one
//    core, and on every core. The library is prepared once, untimed, as our collection is made
//    once; without metapixel installed that benchmark is skipped.
//  - Parts of ours alone, in this process: matching every tile by the linear scan
//    (CMainAssetDB::FindNearestColour, as the mosaic once did, one tile after another) and by
//    the colour index, on one core and on all; and the mosaic drawn into a picture with the
//    database already in memory.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchCollectionRoot.h"
#include "ChildProcess.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/IconDbFile.h"
#include "collection/MainDbFile.h"
#include "imaging/Img32.h"
#include "platform/FileHandle.h"
#include "platform/Parallel.h"
#include "platform/Services.h"
#include "mosaic/ColourMatcher.h"
#include "mosaic/MosaicPlan.h"
#include "mosaic/MosaicRender.h"

namespace {

constexpr int kPictures = 100000;
constexpr int kCanvasWidth = 1280;
constexpr int kCanvasHeight = 1024;
constexpr int kTileSize = 10;

// A fixed random source, so every run asks the same colours.
class SeededRandom final : public platform::RandomService {
public:
    void seed(uint32_t value) override { m_engine.seed(value); }
    int next() override { return int(m_engine() % 32768u); }

private:
    std::mt19937 m_engine{4242};
};

// Average colours as photographs have them: most near a few dull tones (skies, foliage, skin,
// interiors), the rest anywhere.
uint32_t photoColour(std::mt19937& random)
{
    static const int kTones[][3] = {{120, 140, 170}, {70, 90, 60}, {170, 130, 110}, {90, 80, 70}, {200, 200, 205}};
    std::normal_distribution<float> spread(0.0f, 22.0f);
    if (random() % 10 < 7) {
        const int* tone = kTones[random() % 5];
        uint32_t c = 0;
        for (int k = 0; k < 3; ++k)
            c = c << 8 | uint32_t(std::clamp(int(float(tone[k]) + spread(random)), 0, 255));
        return c;
    }
    return random() & 0xFFFFFF;
}

// A target with large smooth areas and detail: gradients, a disc and fine stripes.
Img32 targetPicture()
{
    Img32 img;
    img.Create(kCanvasWidth, kCanvasHeight);
    for (int y = 0; y < kCanvasHeight; ++y) {
        for (int x = 0; x < kCanvasWidth; ++x) {
            const int dx = x - 800, dy = y - 400;
            const bool disc = dx * dx + dy * dy < 250 * 250;
            const uint32_t r = disc ? 230 : uint32_t(40 + x * 150 / kCanvasWidth);
            const uint32_t g = disc ? 200 : uint32_t(60 + y * 120 / kCanvasHeight);
            const uint32_t b = uint32_t(((x / 7 + y / 5) % 4) * 40 + 50);
            img.setPixel(x, y, r << 16 | g << 8 | b);
        }
    }
    return img;
}

struct Fixture {
    Fixture()
    {
        std::mt19937 random(20040105);
        for (int i = 0; i < kPictures; ++i) {
            auto picture = std::make_unique<CAssetImage>();
            picture->averageColour = int32_t(photoColour(random));
            picture->guid = AssetGuid::fromWords(uint32_t(i), random(), random(), random());
            picture->editedWidth = i % 3 ? 4000 : 3000;
            picture->editedHeight = i % 3 ? 3000 : 4000;
            picture->topic = "Holiday";
            picture->path = home.root() + "/Holiday/IMG_" + std::to_string(i) + ".jpg";
            db.Add(std::move(picture));
        }
        // Saved where the program keeps it, for the whole runs to read.
        if (!db.Save(assetdb::MainDbPath()))
            std::abort();
        writeThumbnails(random);

        Img32 target = targetPicture();
        targetPath = home.root() + "/target.bmp";
        if (!target.SaveAs(targetPath, Img32::kFormatBmp))
            std::abort();
        target.Free();
        targetItem = std::make_unique<CAssetImage>(targetPath);
        targetItem->guid = AssetGuid::fromWords(0xFFFFFFFF, 1, 2, 3);

        options.canvasWidth = kCanvasWidth;
        options.canvasHeight = kCanvasHeight;
        options.tileSize = kTileSize;
        options.targetAreaOnly = false;
        const mosaic::ColourMatcher matcher = mosaic::ColourMatcher::fromDatabase(db, targetItem.get());
        SeededRandom seeded;
        if (!plan.Make(*targetItem, options, matcher, seeded))
            std::abort();
        for (const mosaic::MosaicTile& tile : plan.tiles())
            asked.push_back(tile.jittered);
    }

    // The thumbnail file at its full size (100,000 records, 2.9 GB) as a sparse file: every
    // 25th record written with a picture, the others read back as zeros from the holes, which
    // costs the reader the same copy from the kernel as a cached record.
    void writeThumbnails(std::mt19937& random)
    {
        auto file = platform::openForUpdate(assetdb::IconDbPath());
        if (!file || !file.value().resize(uint64_t(kPictures) * IconDbFile::kRecordBytes))
            std::abort();
        std::vector<uint8_t> record(static_cast<size_t>(IconDbFile::kRecordBytes));
        for (int i = 0; i < kPictures; i += 25) {
            const uint16_t base = uint16_t(random());
            for (size_t p = 0; p < record.size(); p += 2) {
                const uint16_t v = uint16_t(base + p / 240);
                record[p] = uint8_t(v);
                record[p + 1] = uint8_t(v >> 8);
            }
            if (!file.value().writeAt(record.data(), record.size(), uint64_t(i) * IconDbFile::kRecordBytes))
                std::abort();
        }
    }

    BenchCollectionRoot home;
    CMainAssetDB db;
    std::string targetPath;
    std::unique_ptr<CAssetImage> targetItem;
    mosaic::MosaicOptions options;
    mosaic::MosaicPlan plan;
    std::vector<uint32_t> asked;  // every tile's jittered colour
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void reportTiles(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fixture().asked.size()));
    state.counters["tiles"] = double(fixture().asked.size());
}

void BM_MatchAllTiles_LinearScan(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        for (uint32_t colour : f.asked)
            benchmark::DoNotOptimize(f.db.FindNearestColour(colour, f.targetItem.get(), nullptr));
    }
    reportTiles(state);
}
BENCHMARK(BM_MatchAllTiles_LinearScan)->Unit(benchmark::kMillisecond)->Iterations(2);

// The scan spread over every core: what threads alone would buy.
void BM_MatchAllTiles_LinearScanAllCores(benchmark::State& state)
{
    const Fixture& f = fixture();
    std::vector<int> found(f.asked.size());
    for (auto _ : state) {
        platform::parallelFor(int64_t(f.asked.size()), 64, [&](int64_t begin, int64_t end) {
            for (int64_t i = begin; i < end; ++i)
                found[size_t(i)] = f.db.FindNearestColour(f.asked[size_t(i)], f.targetItem.get(), nullptr);
        });
        benchmark::DoNotOptimize(found.data());
    }
    reportTiles(state);
}
BENCHMARK(BM_MatchAllTiles_LinearScanAllCores)->Unit(benchmark::kMillisecond)->Iterations(3);

// The index as the mosaic uses it: built from the collection, then every tile looked up.
void matchIndexed(benchmark::State& state)
{
    const Fixture& f = fixture();
    std::vector<int> found(f.asked.size());
    for (auto _ : state) {
        const mosaic::ColourMatcher matcher = mosaic::ColourMatcher::fromDatabase(f.db, f.targetItem.get());
        platform::parallelFor(int64_t(f.asked.size()), 256, [&](int64_t begin, int64_t end) {
            for (int64_t i = begin; i < end; ++i)
                found[size_t(i)] = matcher.find(f.asked[size_t(i)]);
        });
        benchmark::DoNotOptimize(found.data());
    }
    reportTiles(state);
}

void BM_MatchAllTiles_Index(benchmark::State& state) { matchIndexed(state); }
BENCHMARK(BM_MatchAllTiles_Index)->Unit(benchmark::kMillisecond);

void BM_MatchAllTiles_IndexOneCore(benchmark::State& state)
{
    platform::SerialScope oneCore;
    matchIndexed(state);
}
BENCHMARK(BM_MatchAllTiles_IndexOneCore)->Unit(benchmark::kMillisecond);

// The windowless mosaic in this process, the database already in memory: target decoded and
// fitted, order, averages, jitter, matches, and every tile read from the thumbnail file,
// letterboxed and drawn into the picture. A figure of ours only; the whole run below is what
// compares with metapixel.
void drawMosaic(benchmark::State& state)
{
    Fixture& f = fixture();
    Img32 picture;
    for (auto _ : state) {
        SeededRandom seeded;
        if (mosaic::drawMosaic(f.db, *f.targetItem, f.options, picture, {}, &seeded) != mosaic::MosaicOutcome::Done)
            state.SkipWithError("the mosaic was not drawn");
    }
    picture.Free();
    reportTiles(state);
}

void BM_DrawMosaicIntoPicture(benchmark::State& state) { drawMosaic(state); }
BENCHMARK(BM_DrawMosaicIntoPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one core.
void BM_DrawMosaicIntoPictureOneCore(benchmark::State& state)
{
    platform::SerialScope serial;
    drawMosaic(state);
}
BENCHMARK(BM_DrawMosaicIntoPictureOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// metapixel's library: one small picture per collection item in the item's average colour (with
// the gentle shading a thumbnail has), prepared by metapixel itself at the tile size into as
// many library folders as there are cores (each folder's table written by one process only).
struct MetapixelLibrary {
    bool installed = false;
    bool ready = false;
    std::string targetPng;
    std::vector<std::string> folders;
    std::string outPng;
};

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    return false;
}

Img32 libraryPicture(const CAssetImage& item)
{
    const bool portrait = item.editedHeight > item.editedWidth;
    Img32 tile;
    tile.Create(portrait ? 12 : 16, portrait ? 16 : 12);
    const uint32_t c = uint32_t(item.averageColour) & 0xFFFFFF;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            const int shade = (y - tile.height() / 2) * 2;
            const auto channel = [&](int shift) { return uint32_t(std::clamp(int((c >> shift) & 0xFF) - shade, 0, 255)); };
            tile.setPixel(x, y, channel(16) << 16 | channel(8) << 8 | channel(0));
        }
    }
    return tile;
}

MetapixelLibrary& metapixelLibrary()
{
    static MetapixelLibrary library = [] {
        MetapixelLibrary lib;
        lib.installed = onPath("metapixel");
        if (!lib.installed)
            return lib;
        Fixture& f = fixture();
        const std::string root = f.home.root() + "/metapixel";
        const std::string sources = root + "/sources";
        std::filesystem::create_directories(sources);
        lib.targetPng = root + "/target.png";
        lib.outPng = root + "/mosaic.png";
        Img32 target = targetPicture();
        const bool targetSaved = target.SaveAs(lib.targetPng, Img32::kFormatPng);
        target.Free();
        if (!targetSaved)
            return lib;
        const int workers = platform::processorCores();
        for (int w = 0; w < workers; ++w) {
            lib.folders.push_back(root + "/library" + std::to_string(w));
            std::filesystem::create_directories(lib.folders.back());
        }
        // The small pictures are written here; metapixel prepares them from one small shell per
        // folder, since starting it 100,000 times from this large process would cost more in
        // forks than metapixel's own work.
        const int count = f.db.GetCount();
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                for (int i = w; i < count && !failed; i += workers) {
                    Img32 tile = libraryPicture(*static_cast<const CAssetImage*>(f.db.GetAt(i)));
                    if (!tile.SaveAs(sources + "/p" + std::to_string(i) + ".png", Img32::kFormatPng))
                        failed = true;
                    tile.Free();
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        threads.clear();
        const char* prepare =
            "i=$4; while [ \"$i\" -lt \"$6\" ]; do "
            "metapixel --width=$3 --height=$3 --prepare \"$1/p$i.png\" \"$2/p$i.png\" \"$2/tables.mxt\" >/dev/null "
            "|| exit 1; i=$((i + $5)); done";
        for (int w = 0; w < workers && !failed; ++w) {
            threads.emplace_back([&, w] {
                if (!runChild({"sh", "-c", prepare, "sh", sources, lib.folders[size_t(w)], std::to_string(kTileSize),
                               std::to_string(w), std::to_string(workers), std::to_string(count)})
                         .ok)
                    failed = true;
            });
        }
        for (std::thread& t : threads)
            t.join();
        lib.ready = !failed;
        return lib;
    }();
    return library;
}

// The whole run of ours, in a process of its own (this program started with kRunChild): the
// collection's folders found from the settings the benchmark's root left, the database read
// from its file, the PNG target decoded, the mosaic drawn with every tile read from the
// thumbnail file, and written as a PNG.
constexpr char kRunChild[] = "--mosaic-run";

int mosaicRun(const std::string& targetPng, const std::string& outPng)
{
    CDirTree tree(platform::ProgramKind::Main);
    g_dirTree = &tree;
    CMainAssetDB db;
    if (!db.Load(assetdb::MainDbPath()) || db.GetCount() != kPictures)
        return 1;
    CAssetImage target(targetPng);
    target.guid = AssetGuid::fromWords(0xFFFFFFFF, 1, 2, 3);
    mosaic::MosaicOptions options;
    options.canvasWidth = kCanvasWidth;
    options.canvasHeight = kCanvasHeight;
    options.tileSize = kTileSize;
    options.targetAreaOnly = false;
    SeededRandom seeded;
    Img32 picture;
    if (mosaic::drawMosaic(db, target, options, picture, {}, &seeded) != mosaic::MosaicOutcome::Done)
        return 1;
    const bool saved = picture.SaveAs(outPng, Img32::kFormatPng);
    g_dirTree = nullptr;
    // Letting the database go is not part of the run; the process ends here.
    std::fflush(stdout);
    std::_Exit(saved ? 0 : 1);
}

// Ours and metapixel each making the mosaic of the same target at the same tile size, 13,107
// tiles from 100,000 pictures, in fresh processes one after the other in every iteration (the
// order alternating). metapixel is held to one core, where it runs anyway; ours to one core, or
// given every core.
void BM_MosaicRunBesideMetapixel(benchmark::State& state)
{
    const bool allCores = state.range(0) != 0;
    MetapixelLibrary& lib = metapixelLibrary();
    if (!lib.installed) {
        state.SkipWithError("metapixel is not installed (scripts/install-deps.sh installs it)");
        return;
    }
    if (!lib.ready) {
        state.SkipWithError("metapixel could not prepare its library");
        return;
    }
    const std::string size = std::to_string(kTileSize);
    std::vector<std::string> theirs{"metapixel", "--width=" + size, "--height=" + size};
    for (const std::string& folder : lib.folders)
        theirs.push_back("--library=" + folder);
    theirs.insert(theirs.end(), {"--metapixel", lib.targetPng, lib.outPng});
    const std::string ourPng = fixture().home.root() + "/mosaic.png";
    const std::vector<std::string> ours{selfPath(), kRunChild, lib.targetPng, ourPng};
    std::vector<std::pair<std::string, std::string>> env;
    if (!allCores)
        env.emplace_back("QUORVANE_THREADS", "1");
    double ourSeconds = 0, theirSeconds = 0, ourPeak = 0, theirPeak = 0;
    int round = 0;
    for (auto _ : state) {
        ChildRun own, peer;
        if (round++ % 2 == 0) {
            own = runChild(ours, env, !allCores);
            peer = runChild(theirs, {}, true);
        } else {
            peer = runChild(theirs, {}, true);
            own = runChild(ours, env, !allCores);
        }
        if (!own.ok || !peer.ok) {
            state.SkipWithError(own.ok ? "metapixel failed" : "our mosaic run failed");
            return;
        }
        state.SetIterationTime(own.seconds);
        ourSeconds += own.seconds;
        theirSeconds += peer.seconds;
        ourPeak = std::max(ourPeak, own.peakMB);
        theirPeak = std::max(theirPeak, peer.peakMB);
    }
    Img32 ourMosaic, theirMosaic;
    if (!ourMosaic.LoadAny(ourPng) || !theirMosaic.LoadAny(lib.outPng)) {
        state.SkipWithError("a mosaic was not written");
        return;
    }
    state.counters["width"] = ourMosaic.width();
    state.counters["height"] = ourMosaic.height();
    state.counters["metapixel_width"] = theirMosaic.width();
    state.counters["metapixel_height"] = theirMosaic.height();
    ourMosaic.Free();
    theirMosaic.Free();
    state.counters["metapixel_s"] = theirSeconds / double(state.iterations());
    state.counters["vs_metapixel"] = ourSeconds / theirSeconds;
    state.counters["peak_MB"] = ourPeak;
    state.counters["metapixel_peak_MB"] = theirPeak;
    state.SetLabel(std::string("ours on ") + (allCores ? "every core" : "one core") +
                   ": start, database of 100,000 read, PNG target decoded, tiles matched and read from the "
                   "thumbnail file, mosaic drawn, PNG written | metapixel on one core: start, library tables "
                   "read, PNG target decoded, tiles matched and read, mosaic drawn, PNG written");
    reportTiles(state);
}
BENCHMARK(BM_MosaicRunBesideMetapixel)
    ->ArgName("all_cores")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kRunChild) == 0)
        return mosaicRun(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
