// The collection scan at 100,000 items whose files all exist: the verify (existence of every
// file and the search for repeated paths) against a bare stat of every file, and an import
// that finds nothing new (every file of the tree looked up among the stored paths).

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchCollectionRoot.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/Rank.h"
#include "platform/FileHandle.h"

namespace {

constexpr int kItems = 100000;
constexpr int kTopics = 100;

// A collection root of the run's own: kTopics topics, files spread over their rank folders,
// one stored picture record per file. The files are empty: only their existence is asked.
struct Fixture {
    Fixture()
    {
        const std::string root = home.root();
        g_mainDB = new CMainAssetDB;
        paths.reserve(kItems);
        for (int i = 0; i < kItems; ++i) {
            const int rank = i % 5;
            const std::string rankFolder =
                root + "/Topic " + std::to_string(i % kTopics) + "/" + RankName(rank);
            if (i < kTopics * 5)
                std::filesystem::create_directories(rankFolder);
            const std::string path = rankFolder + "/IMG_" + std::to_string(i) + ".jpg";
            if (!platform::createNewFile(path, 0644))
                std::abort();
            auto item = std::make_unique<CAssetImage>(path);
            item->guid = AssetGuid::create();
            item->topic = "Topic " + std::to_string(i % kTopics);
            item->rank = rank;
            g_mainDB->Add(std::move(item));
            paths.push_back(path);
        }
    }
    ~Fixture()
    {
        delete g_mainDB;
        g_mainDB = nullptr;
    }

    BenchCollectionRoot home;
    std::vector<std::string> paths;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The floor: one stat call per file, nothing else.
void BM_StatEveryFile(benchmark::State& state)
{
    const std::vector<std::string>& paths = fixture().paths;
    for (auto _ : state) {
        int found = 0;
        for (const std::string& path : paths) {
            struct stat st {};
            found += ::stat(path.c_str(), &st) == 0;
        }
        if (found != kItems)
            state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_StatEveryFile)->Unit(benchmark::kMillisecond);

// The verify, and beside it in every iteration the bare stat of every file it stands against.
void BM_VerifyDatabaseFiles(benchmark::State& state)
{
    CDirTree& tree = fixture().home.tree();
    const std::vector<std::string>& paths = fixture().paths;
    double verify = 0, stats = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (tree.VerifyDatabaseFiles(false) != 0 || g_mainDB->GetCount() != kItems)
            state.SkipWithError("verify found missing or repeated files");
        const auto verified = std::chrono::steady_clock::now();
        int found = 0;
        for (const std::string& path : paths) {
            struct stat st {};
            found += ::stat(path.c_str(), &st) == 0;
        }
        benchmark::DoNotOptimize(found);
        const auto statted = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(verified - start).count();
        state.SetIterationTime(seconds);
        verify += seconds;
        stats += std::chrono::duration<double>(statted - verified).count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
    if (stats > 0)
        state.counters["vs_stat"] = verify / stats;
}
BENCHMARK(BM_VerifyDatabaseFiles)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every topic and rank folder listed, every file typed by its name and found stored.
void BM_ImportNothingNew(benchmark::State& state)
{
    CDirTree& tree = fixture().home.tree();
    for (auto _ : state) {
        if (tree.ImportNewFiles() != 0 || g_mainDB->GetCount() != kItems)
            state.SkipWithError("the import changed something");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_ImportNothingNew)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
