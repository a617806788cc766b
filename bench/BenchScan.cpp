// The collection scan at 100,000 items whose files all exist, in a collection tree as the
// program files it: topics, each with its five rank folders. The verify (existence of every
// file and the search for repeated paths) and an import that finds nothing new (every file of
// the tree looked up among the stored paths) both list each folder once and look names up:
// their honest peer is a bare listing of the same folders, which each iteration times beside
// them. A stat of every file is timed too, as the floor a per-file check would have.

#include <benchmark/benchmark.h>
#include <dirent.h>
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
constexpr int kRanks = 5;  // "Unranked" to "BlueRibbon"

// A collection root of the run's own: kTopics topics, each with its kRanks rank folders, the
// files dealt over all of them, one stored picture record per file. The files are empty: only
// their existence is asked.
struct Fixture {
    Fixture()
    {
        const std::string root = home.root();
        for (int topic = 0; topic < kTopics; ++topic) {
            for (int rank = 0; rank < kRanks; ++rank) {
                folders.push_back(root + "/Topic " + std::to_string(topic) + "/" + RankName(rank));
                std::filesystem::create_directories(folders.back());
            }
        }
        g_mainDB = new CMainAssetDB;
        paths.reserve(kItems);
        for (int i = 0; i < kItems; ++i) {
            const int topic = i % kTopics;
            const int rank = (i / kTopics) % kRanks;
            const std::string path = folders[size_t(topic * kRanks + rank)] + "/IMG_" + std::to_string(i) + ".jpg";
            if (!platform::createNewFile(path, 0644))
                std::abort();
            auto item = std::make_unique<CAssetImage>(path);
            item->guid = AssetGuid::create();
            item->topic = "Topic " + std::to_string(topic);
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
    std::vector<std::string> folders;  // every topic's rank folders
    std::vector<std::string> paths;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The peer: every folder of the tree listed once, every name read, nothing else.
int listEveryFolder(const std::vector<std::string>& folders)
{
    int names = 0;
    for (const std::string& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return -1;
        while (const dirent* e = ::readdir(dir))
            names += e->d_name[0] != '.';
        ::closedir(dir);
    }
    return names;
}

int statEveryFile(const std::vector<std::string>& paths)
{
    int found = 0;
    for (const std::string& path : paths) {
        struct stat st {};
        found += ::stat(path.c_str(), &st) == 0;
    }
    return found;
}

void BM_ListEveryFolder(benchmark::State& state)
{
    const std::vector<std::string>& folders = fixture().folders;
    for (auto _ : state) {
        if (listEveryFolder(folders) != kItems)
            state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_ListEveryFolder)->Unit(benchmark::kMillisecond);

void BM_StatEveryFile(benchmark::State& state)
{
    const std::vector<std::string>& paths = fixture().paths;
    for (auto _ : state) {
        if (statEveryFile(paths) != kItems)
            state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_StatEveryFile)->Unit(benchmark::kMillisecond);

// Times work and, in every iteration beside it, the bare listing of the same folders; reports
// the work against the listing.
template <typename Work>
void againstListing(benchmark::State& state, Work work)
{
    const std::vector<std::string>& folders = fixture().folders;
    double worked = 0, listed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!work())
            state.SkipWithError("the scan found something it should not");
        const auto done = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(listEveryFolder(folders));
        const auto listedAt = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(done - start).count();
        state.SetIterationTime(seconds);
        worked += seconds;
        listed += std::chrono::duration<double>(listedAt - done).count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
    if (listed > 0)
        state.counters["vs_listing"] = worked / listed;
}

void BM_VerifyDatabaseFiles(benchmark::State& state)
{
    CDirTree& tree = fixture().home.tree();
    againstListing(state, [&] { return tree.VerifyDatabaseFiles(false) == 0 && g_mainDB->GetCount() == kItems; });
}
BENCHMARK(BM_VerifyDatabaseFiles)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every topic and rank folder listed, every file typed by its name and found stored.
void BM_ImportNothingNew(benchmark::State& state)
{
    CDirTree& tree = fixture().home.tree();
    againstListing(state, [&] { return tree.ImportNewFiles() == 0 && g_mainDB->GetCount() == kItems; });
}
BENCHMARK(BM_ImportNothingNew)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
