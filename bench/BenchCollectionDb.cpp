// The collection database at 100,000 items: loading and saving "maindb.kvd" (against reading
// the file's bytes, both in a fresh process and warm in this one), the mosaic's nearest-colour
// lookup, the content picker's nearest-item query and the filtered fill of a working list.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchCollectionRoot.h"
#include "ChildProcess.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "collection/CDirTree.h"
#include "collection/CGizmoBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "imaging/XForm.h"
#include "platform/FileOps.h"

namespace {

constexpr int kItems = 100000;
constexpr int kTopics = 50;

std::string topicName(int t) { return "Topic " + std::to_string(t); }

// A collection shaped like a real one: mostly pictures, some videos and shows, fifty topics,
// every rank, twenty years of dates, a caption on every fifth item and an edit on every tenth.
std::unique_ptr<CMainAssetDB> makeCollection(const std::string& root)
{
    auto db = std::make_unique<CMainAssetDB>();
    std::mt19937 random(20040105);
    for (int i = 0; i < kItems; ++i) {
        const int kind = i % 20;
        std::unique_ptr<CAssetBase> item;
        if (kind < 16) {
            auto picture = std::make_unique<CAssetImage>();
            picture->averageColour = int32_t(random() & 0xFFFFFF);
            item = std::move(picture);
        } else if (kind < 19) {
            auto video = std::make_unique<CAssetVideo>();
            video->frameWidth = 640;
            video->frameHeight = 480;
            item = std::move(video);
        } else {
            item = std::make_unique<CAssetSlideShow>();
        }
        item->guid = AssetGuid::fromWords(uint32_t(i), random(), random(), random());
        item->topic = topicName(int(random() % kTopics));
        item->rank = int(random() % 7);
        item->date = 946684800 + int64_t(random() % (20u * 365 * 86400));
        item->path = root + "/" + item->topic + "/" + RankName(item->rank) + "/IMG_" +
                     std::to_string(i) + (kind < 16 ? ".jpg" : kind < 19 ? ".avi" : ".qvr");
        if (i % 5 == 0)
            item->caption = "Caption of item " + std::to_string(i);
        if (i % 10 == 0)
            item->AddEdit(std::make_unique<CXFormMirror>());
        item->sourceFileSize = 2500000;
        item->editedWidth = 3000;
        item->editedHeight = 2000;
        db->Add(std::move(item));
    }
    return db;
}

// One collection and its saved file for every benchmark of the run, in a collection root of
// the run's own (as in the programs, the folder-and-settings object exists: loading tells the
// collection's own files by it).
// Freed memory stays with the process between iterations, so that the figures are those of
// the code and not of the system handing out fresh pages (which on a loaded virtual machine can
// cost more than the load itself). It must be said before the first thread starts.
bool keepFreedMemory()
{
    return mallopt(M_MMAP_THRESHOLD, 1 << 30) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
}

struct Fixture {
    Fixture()
    {
        path = home.tree().dataFolder + "/maindb.kvd";
        db = makeCollection(home.root());
        if (!db->Save(path))
            std::abort();
    }
    bool keepingMemory = keepFreedMemory();
    BenchCollectionRoot home;
    std::string path;
    std::unique_ptr<CMainAssetDB> db;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadMainDbBytes(benchmark::State& state)
{
    const std::string& path = fixture().path;
    for (auto _ : state) {
        auto bytes = platform::readFile(path, uint64_t(1) << 32);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * platform::fileSize(path));
}
BENCHMARK(BM_ReadMainDbBytes)->Unit(benchmark::kMillisecond);

// The load warm in this process, and in every iteration beside it a read of the file's bytes,
// just as warm: the ratio shows the parsing alone, with no fresh pages on either side.
void BM_LoadMainDb(benchmark::State& state)
{
    const std::string& path = fixture().path;
    double load = 0, read = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto db = std::make_unique<CMainAssetDB>();
        if (!db->Load(path) || db->GetCount() != kItems)
            state.SkipWithError("load failed");
        const auto loaded = std::chrono::steady_clock::now();
        // A program loads its collection once, into an empty database; letting it go is
        // not part of the load.
        db.reset();
        const auto readStart = std::chrono::steady_clock::now();
        auto bytes = platform::readFile(path, uint64_t(1) << 32);
        benchmark::DoNotOptimize(bytes);
        const auto readEnd = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(loaded - start).count();
        state.SetIterationTime(seconds);
        load += seconds;
        read += std::chrono::duration<double>(readEnd - readStart).count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
    state.SetBytesProcessed(int64_t(state.iterations()) * platform::fileSize(path));
    if (read > 0)
        state.counters["vs_warm_read"] = load / read;
}
BENCHMARK(BM_LoadMainDb)->UseManualTime()->Unit(benchmark::kMillisecond);

// A program loads its collection once, in a process that has just started: memory it takes
// is fresh from the system. Each run is a child process of its own that reads the file's bytes
// or loads the database and says how long that took.
constexpr char kReadChild[] = "--read-child";
constexpr char kLoadChild[] = "--load-child";
// Writes the benchmark's collection to a file and exits: a load child can then be run by hand
// under a profiler.
constexpr char kWriteDb[] = "--write-db";

int timedChild(const char* what, const std::string& path)
{
    BenchCollectionRoot home;
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (std::strcmp(what, kReadChild) == 0) {
        auto bytes = platform::readFile(path, uint64_t(1) << 32);
        ok = bytes && !bytes->empty();
    } else {
        auto db = std::make_unique<CMainAssetDB>();
        ok = db->Load(path) && db->GetCount() == kItems;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.9f\n", seconds);
        std::fflush(stdout);
        // Letting it go is not part of the load; the process ends here.
        std::_Exit(ok ? 0 : 1);
    }
    std::printf("%.9f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return ok ? 0 : 1;
}

// Runs pairs of children, the load with the environment given, and reports the load against
// reading the bytes.
void loadInFreshProcesses(benchmark::State& state, const std::vector<std::pair<std::string, std::string>>& env)
{
    const std::string& path = fixture().path;
    double load = 0, read = 0;
    for (auto _ : state) {
        const ChildRun bytes = runChild({selfPath(), kReadChild, path});
        const ChildRun loaded = runChild({selfPath(), kLoadChild, path}, env);
        if (!bytes.ok || !loaded.ok) {
            state.SkipWithError("child failed");
            break;
        }
        const double seconds = std::stod(loaded.output);
        state.SetIterationTime(seconds);
        load += seconds;
        read += std::stod(bytes.output);
    }
    if (read > 0)
        state.counters["vs_read_bytes"] = load / read;
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}

// As a program starts: the load may use the cores the machine has.
void BM_LoadMainDbFreshProcess(benchmark::State& state) { loadInFreshProcesses(state, {}); }
BENCHMARK(BM_LoadMainDbFreshProcess)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same load held to one thread (what a one-core machine sees).
void BM_LoadMainDbFreshProcessOneThread(benchmark::State& state)
{
    loadInFreshProcesses(state, {{"QUORVANE_THREADS", "1"}});
}
BENCHMARK(BM_LoadMainDbFreshProcessOneThread)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveMainDb(benchmark::State& state)
{
    const std::string path = fixture().home.tree().dataFolder + "/saved.kvd";
    for (auto _ : state) {
        if (!fixture().db->Save(path))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_SaveMainDb)->Unit(benchmark::kMillisecond);

void BM_FindNearestColour(benchmark::State& state)
{
    const CMainAssetDB& db = *fixture().db;
    std::mt19937 random(7);
    const CAssetBase* skip = db.GetAt(123);
    for (auto _ : state) {
        ColourDifferences differences;
        benchmark::DoNotOptimize(db.FindNearestColour(random() & 0xFFFFFF, skip, &differences));
    }
}
BENCHMARK(BM_FindNearestColour)->Unit(benchmark::kMicrosecond);

// One query of the picker: count items near a date and colour, into a list that holds the
// previous query's rows.
void BM_FillGizmoNearest(benchmark::State& state)
{
    const CMainAssetDB& db = *fixture().db;
    std::mt19937 random(11);
    CGizmoBucketDB list;
    for (auto _ : state) {
        const int64_t date = 946684800 + int64_t(random() % (20u * 365 * 86400));
        benchmark::DoNotOptimize(db.FillGizmoNearest(list, date, random() & 0xFFFFFF, int(state.range(0))));
    }
}
BENCHMARK(BM_FillGizmoNearest)->Arg(15)->Arg(100)->Unit(benchmark::kMillisecond);

// A topic's ThreeStars and BlueRibbon items of every kind, copied into a new list.
void BM_FillBucketFiltered(benchmark::State& state)
{
    const CMainAssetDB& db = *fixture().db;
    int topic = 0;
    int64_t copied = 0;
    for (auto _ : state) {
        CAssetBucketDB list;
        copied += db.FillBucketFiltered(list, topicName(topic++ % kTopics), 0x18, true, true, true);
    }
    state.counters["items per fill"] = benchmark::Counter(double(copied) / double(state.iterations()));
}
BENCHMARK(BM_FillBucketFiltered)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], kReadChild) == 0 || std::strcmp(argv[1], kLoadChild) == 0))
        return timedChild(argv[1], argv[2]);
    if (argc == 3 && std::strcmp(argv[1], kWriteDb) == 0) {
        BenchCollectionRoot home;
        return makeCollection(home.root())->Save(argv[2]) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
