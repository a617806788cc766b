// Listing and unique naming over a large folder, and the bounded reader's throughput.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "platform/ByteStream.h"
#include "platform/FileOps.h"

namespace {

// Makes a new folder under /tmp holding the given number of one-byte files named IMG_0.jpg,
// IMG_1.jpg and so on; the caller removes it when done.
std::string makeFolder(int files)
{
    char pattern[] = "/tmp/quorvane-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    for (int i = 0; i < files; ++i)
        std::ofstream(dir + "/IMG_" + std::to_string(i) + ".jpg") << "x";
    return dir;
}

void BM_ListDirectory(benchmark::State& state)
{
    const std::string dir = makeFolder(int(state.range(0)));
    // The folder is built before the timed loop, so each iteration lists the same names and only
    // the listing is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::listDirectory(dir, platform::ListFlags::Files, "*.jpg"));
    // Every file made ends in .jpg and matches the pattern, so each iteration counts the full file
    // count as items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListDirectory)->Arg(1000)->Arg(10000);

void BM_ByteReaderRecords(benchmark::State& state)
{
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    // Builds 100,000 records once; each holds an i32, an i64, an f32 and the same path text.
    for (int i = 0; i < 100000; ++i) {
        w.i32(i);
        w.i64(i * 3);
        w.f32(1.5f);
        w.text("C:/Pictures/Trip/BlueRibbon/IMG_0001.jpg");
    }
    const std::vector<uint8_t> bytes = sink.take();
    for (auto _ : state) {
        platform::ByteReader r{std::span<const uint8_t>(bytes)};
        int64_t sum = 0;
        // Reads whole records until the bytes run out or the reader stops reporting ok; the sum
        // goes to DoNotOptimize so that the reads are not dropped.
        while (r.remaining() > 0 && r.ok()) {
            sum += r.i32();
            sum += r.i64();
            sum += int64_t(r.f32());
            sum += int64_t(r.text().size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ByteReaderRecords);

}  // namespace

BENCHMARK_MAIN();
