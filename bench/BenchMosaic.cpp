// The photo mosaic over a 100,000-picture collection: a 1280 x 1024 target at tile size 10
// (13,107 tiles). Matching every tile by the linear scan (CMainAssetDB::FindNearestColour, as the
// mosaic once did, one tile after another) against the colour index, on one core and on all;
// and the whole mosaic drawn into a picture from the thumbnail file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchCollectionRoot.h"
#include "collection/CAssetImage.h"
#include "collection/CMainAssetDB.h"
#include "collection/IconDbFile.h"
#include "collection/MainDbFile.h"
#include "imaging/Img32.h"
#include "platform/FileHandle.h"
#include "platform/Parallel.h"
#include "platform/Services.h"
#include "shows/ColourMatcher.h"
#include "shows/MosaicPlan.h"
#include "shows/MosaicRender.h"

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
            db.Add(std::move(picture));
        }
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
        const shows::ColourMatcher matcher = shows::ColourMatcher::fromDatabase(db, targetItem.get());
        SeededRandom seeded;
        if (!plan.Make(*targetItem, options, matcher, seeded))
            std::abort();
        for (const shows::MosaicTile& tile : plan.tiles())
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
    shows::MosaicOptions options;
    shows::MosaicPlan plan;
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
        const shows::ColourMatcher matcher = shows::ColourMatcher::fromDatabase(f.db, f.targetItem.get());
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

// The whole windowless mosaic: target decoded and fitted, order, averages, jitter, matches, and
// every tile read from the thumbnail file, letterboxed and drawn into the picture.
void BM_DrawMosaicIntoPicture(benchmark::State& state)
{
    Fixture& f = fixture();
    Img32 picture;
    for (auto _ : state) {
        SeededRandom seeded;
        if (shows::drawMosaic(f.db, *f.targetItem, f.options, picture, {}, &seeded) != shows::MosaicOutcome::Done)
            state.SkipWithError("the mosaic was not drawn");
    }
    picture.Free();
    reportTiles(state);
}
BENCHMARK(BM_DrawMosaicIntoPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
